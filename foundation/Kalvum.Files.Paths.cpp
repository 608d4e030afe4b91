/*
 * Maps upper-case template names to path lists and fills them in a fixed order. Add sets the date
 * lists, lets each registered filler report into the table through DoPathFound, and then derives
 * the quick-launch and Mozilla profile lists from the APPDATA and COMMONAPPDATA lists. Solve
 * refreshes the dates and replaces each bracketed template name by the first path of its list.
 * PathTemplates creates and fills one process-wide table on first use, and the finalisation frees
 * it.
 */
#include "Kalvum.Files.Paths.h"

#include "Kalvum.Browsers.Mozilla.Profiles.h"
#include "Kalvum.Files.Paths.Fillers.h"
#include "Platform.StrUtils.h"

// Indexed by TPathSource, so its order follows the enum's.
const std::array<std::string_view, 5> SPathSource = {"CLSID", "WinAPI", "Environment",
                                                     "Adjusted Copy", "Custom"};

namespace {

constexpr char PathDelim = '/';
const std::string QuickLaunchSuffix = "/Microsoft/Internet Explorer/Quick Launch";

std::unique_ptr<TPathTemplates> GPathTemplates;

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
    // The root folder keeps its only delimiter.
    if (path.size() > 1 && path.back() == PathDelim)
        return path.substr(0, path.size() - 1);
    return path;
}

// Every occurrence of `pattern` in `text` replaced by `by`; the inserted text is not searched.
std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& by,
                       bool ignoreCase) {
    // An empty pattern would be found at every position without moving on, so the text comes back
    // unchanged.
    if (pattern.empty())
        return text;
    // Positions found in the upper-cased copies are used to index the original text, so UpperCase
    // must keep each byte in its place.
    const std::string haystack = ignoreCase ? UpperCase(text) : text;
    const std::string needle = ignoreCase ? UpperCase(pattern) : pattern;
    std::string result;
    size_t from = 0;
    // Example: text "a<$X>b<$X>", pattern "<$X>", by "P": the matches at 1 and 6 append "aP" and
    // then "bP", from ends at 10, and the result is "aPbP".
    for (size_t at; (at = haystack.find(needle, from)) != std::string::npos;
         from = at + needle.size())
        result.append(text, from, at - from).append(by);
    return result.append(text, from, std::string::npos);
}

} // namespace

// Only the first item is replaced; later items stay, so the list's value changes but its other
// paths remain.
TPathItem* TPathList::SetPath(const std::string& path, TPathSource source) {
    if (path.empty())
        return nullptr;
    if (FItems.empty())
        FItems.push_back(std::make_unique<TPathItem>());
    TPathItem* item = FItems.front().get();
    item->Path = ExcludeTrailingPathDelimiter(path);
    item->Sources = TPathSources::Of(source);
    return item;
}

TPathItem* TPathList::UpdatePath(const std::string& path, TPathSource source) {
    if (path.empty())
        return nullptr;
    const std::string bare = ExcludeTrailingPathDelimiter(path);
    for (const auto& item : FItems)
        if (SameText(item->Path, bare)) {
            item->Sources.Include(source);
            return item.get();
        }
    FItems.push_back(std::make_unique<TPathItem>(TPathItem{bare, TPathSources::Of(source)}));
    return FItems.back().get();
}

TPathList& TPathTemplates::GetPaths(const std::string& name) {
    // A new key gets an empty pointer, which is filled next with the name as first asked, so
    // asking for "AppData" gives the placeholder "<$AppData>".
    auto& list = FLists[UpperCase(name)];
    if (!list)
        list = std::make_unique<TPathList>(name);
    return *list;
}

void TPathTemplates::DoPathFound(const std::string& templateName, const std::string& path,
                                 TPathSource source) {
    // The name is upper-cased first, so lists created by a filler are named in upper case and
    // their placeholders read "<$NAME>".
    GetPaths(UpperCase(templateName)).UpdatePath(path, source);
}

void TPathTemplates::RefreshDates() {
    GetPaths("DATE").SetPath(FormatDateTime("yy-mm-dd", ReadClock()), psCustom);
    GetPaths("TIME").SetPath(FormatDateTime("hh-nn-ss", ReadClock()), psCustom);
    GetPaths("DATETIME").SetPath(FormatDateTime("yy-mm-dd_hh-nn-ss", ReadClock()), psCustom);
}

void TPathTemplates::Add() {
    RefreshDates();

    auto& fillers = TCustomPathTemplateFillers::Instance();
    for (size_t i = 0; i < fillers.Count(); ++i) {
        auto& filler = fillers.Items(i);
        filler.OnPathFound = [this](const std::string& templateName, const std::string& path,
                                    TPathSource source) {
            DoPathFound(templateName, path, source);
        };
        filler.ReportPaths();
    }

    // Copies of the lists' paths, so adding to one list never disturbs the loop over another.
    auto pathsOf = [this](const std::string& name) {
        std::vector<std::string> paths;
        const TPathList& list = GetPaths(name);
        for (size_t i = 0; i < list.Count(); ++i)
            paths.push_back(list.GetPath(i)->Path);
        return paths;
    };

    TPathList& quickLaunch = GetPaths("QUICKLAUNCH");
    for (const auto& path : pathsOf("APPDATA"))
        quickLaunch.UpdatePath(ExcludeTrailingPathDelimiter(path) + QuickLaunchSuffix, psCopy);

    TPathList& mozillaProfile = GetPaths("MOZILLAPROFILE");
    // One vector gathers the profiles of every APPDATA path; UpdatePath then merges repeated
    // profiles, case ignored.
    std::vector<std::string> profiles;
    for (const auto& path : pathsOf("APPDATA"))
        DetectMozillaProfilePaths(path, profiles);
    for (const auto& profile : profiles)
        mozillaProfile.UpdatePath(ExcludeTrailingPathDelimiter(profile), psCopy);

    TPathList& commonQuickLaunch = GetPaths("COMMONQUICKLAUNCH");
    for (const auto& path : pathsOf("COMMONAPPDATA"))
        commonQuickLaunch.UpdatePath(ExcludeTrailingPathDelimiter(path) + QuickLaunchSuffix,
                                     psCopy);
}

std::string TPathTemplates::Solve(const std::string& templateText, bool ignoreCase) {
    RefreshDates();
    std::string result = templateText;
    // Replacements run in key order on the growing result, so a path that holds a later template's
    // placeholder has it replaced as well.
    for (const auto& [key, list] : FLists)
        if (list->Count() > 0)
            result = ReplaceAll(result, list->GetBracketedTemplateName(), list->GetPath(0)->Path,
                                ignoreCase);
    return result;
}

void TPathTemplates::Clear() {
    while (!FLists.empty())
        FLists.erase(std::prev(FLists.end()));
}

TPathTemplates& PathTemplates() {
    // Add runs only on creation; later calls see the table as it was filled then, apart from the
    // dates, which Solve refreshes.
    if (!GPathTemplates) {
        GPathTemplates = std::make_unique<TPathTemplates>();
        GPathTemplates->Add();
    }
    return *GPathTemplates;
}

void InitializeKalvumFilesPaths() {
    PathTemplates();
}

void FinalizeKalvumFilesPaths() {
    // The next PathTemplates call builds and fills a new table.
    GPathTemplates.reset();
}
