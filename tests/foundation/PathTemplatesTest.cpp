/*
 * Tests TPathTemplates, a set of named path lists, looked up ignoring case, whose paths Solve
 * substitutes for "<$NAME>" placeholders. Add fills the date and time templates from a clock set
 * with SetClock. It also asks the fillers registered with TCustomPathTemplateFillers for folders,
 * and derives the quick-launch and profile templates from them. The remaining tests cover adding
 * and updating path items and sources, and the init and finalise functions of the path units.
 */
#include "Brelvo3.FileNames.h"
#include "Kalvum.Files.Paths.Fillers.h"
#include "Kalvum.Files.Paths.h"
#include "Platform.Process.h"
#include "TestSupport.TempHome.h"

#include <gtest/gtest.h>

namespace {

// 10 December 2026, 09:05:03.
TDateTime FixedClock() {
    return EncodeDateTime(2026, 12, 10, 9, 5, 3, 0);
}

// The clock is set before Add so the date templates come from FixedClock.
std::unique_ptr<TPathTemplates> FilledTemplates() {
    auto templates = std::make_unique<TPathTemplates>();
    templates->SetClock(&FixedClock);
    templates->Add();
    return templates;
}

// With no filler registered, the folder templates exist but stay empty, shown as "-". Keys come
// out in sorted order, dates as two-digit year-month-day and times as hour-minute-second.
TEST(PathTemplates, AddFillsDatesAndEmptyFolderTemplates) {
    const auto templates = FilledTemplates();
    std::vector<std::string> keys;
    for (const auto& [key, list] : templates->Lists())
        keys.push_back(key + "=" + (list->Count() ? list->GetPath(0)->Path : "-"));
    EXPECT_EQ(keys,
              (std::vector<std::string>{"APPDATA=-", "COMMONAPPDATA=-", "COMMONQUICKLAUNCH=-",
                                        "DATE=26-12-10", "DATETIME=26-12-10_09-05-03",
                                        "MOZILLAPROFILE=-", "QUICKLAUNCH=-", "TIME=09-05-03"}));
    // Date and time values are marked as psCustom.
    EXPECT_EQ(templates->GetPaths("TIME").GetPath(0)->Sources, TPathSources::Of(psCustom));
}

TEST(PathTemplates, Solve) {
    auto templates = FilledTemplates();
    // A and B name each other. One pass in key order turns "<$A>" into "/a/<$B>" and then into
    // "/a//b/<$A>", and stops there instead of looping.
    templates->GetPaths("A").SetPath("/a/<$B>", psCustom);
    templates->GetPaths("B").SetPath("/b/<$A>", psCustom);
    struct Case {
        const char* Template;
        bool IgnoreCase;
        const char* Result;
    } cases[] = {
        {"<$DATE>", false, "26-12-10"},
        {"<$date>", false, "<$date>"},
        {"<$date>", true, "26-12-10"},
        {"log-<$DATETIME>.txt", false, "log-26-12-10_09-05-03.txt"},
        {"<$TIME>/<$TIME>", false, "09-05-03/09-05-03"},
        {"/plain/Brelvo3.ini", true, "/plain/Brelvo3.ini"},
        {"<$APPDATA>/x", true, "<$APPDATA>/x"}, // no path: stays
        {"<$UNKNOWN>", true, "<$UNKNOWN>"},
        {"<$DATE", false, "<$DATE"},
        {"", true, ""},
        // Templates apply in key order, so a path inserted by A is solved by B but not back.
        {"<$A>", false, "/a//b/<$A>"},
        {"<$B>", false, "/b/<$A>"},
    };
    // A placeholder that is unknown, has no path or lacks its closing ">" is left as written.
    // Lower-case names match only with IgnoreCase set.
    for (const auto& c : cases)
        EXPECT_EQ(templates->Solve(c.Template, c.IgnoreCase), c.Result) << c.Template;
}

TEST(PathTemplates, SolveReadsTheClockAnew) {
    TDateTime now = EncodeDate(2026, 12, 10);
    TPathTemplates templates;
    // Captures now by reference, so the clock returns whatever now holds when Solve runs.
    templates.SetClock([&now] { return now; });
    templates.Add();
    // Changed after Add, yet Solve returns the new date, so the clock is read while solving.
    now = EncodeDate(2027, 1, 2);
    EXPECT_EQ(templates.Solve("<$DATE>", false), "27-01-02");
}

TEST(PathTemplates, ListsAndItems) {
    TPathTemplates templates;
    TPathList& list = templates.GetPaths("Date");
    // Both spellings reach the same list object.
    EXPECT_EQ(&list, &templates.GetPaths("DATE"));
    // The list keeps the spelling it was first asked for.
    EXPECT_EQ(list.Name(), "Date");
    EXPECT_EQ(list.GetBracketedTemplateName(), "<$Date>");

    // An empty path is refused with nullptr and adds no item.
    EXPECT_EQ(list.SetPath("", psCustom), nullptr);
    EXPECT_EQ(list.UpdatePath("", psCustom), nullptr);
    EXPECT_EQ(list.Count(), 0u);

    // The trailing separator is dropped from the stored path.
    TPathItem* first = list.SetPath("/home/User/", psEnvironment);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Path, "/home/User");
    // UpdatePath finds the existing item ignoring case and adds its source instead of adding an
    // item.
    EXPECT_EQ(list.UpdatePath("/HOME/user/", psCopy), first);
    EXPECT_TRUE(first->Sources.Contains(psEnvironment));
    EXPECT_TRUE(first->Sources.Contains(psCopy));
    // The two sources together give 0b1100, so they occupy bits 2 and 3 of Bits.
    EXPECT_EQ(first->Sources.Bits, 0b1100u);
    EXPECT_EQ(list.UpdatePath("/other", psCLSID)->Path, "/other");
    ASSERT_EQ(list.Count(), 2u);

    // SetPath replaces the first item and its sources.
    EXPECT_EQ(list.SetPath("/new", psWinAPI), first);
    EXPECT_EQ(first->Path, "/new");
    EXPECT_EQ(first->Sources, TPathSources::Of(psWinAPI));
    EXPECT_EQ(list.Count(), 2u);
    // The root path keeps its only separator.
    EXPECT_EQ(list.SetPath("/", psWinAPI)->Path, "/");

    // A name given in any case reaches the same list, and the found path is appended as the third
    // item.
    templates.DoPathFound("date", "/found", psCustom);
    EXPECT_EQ(list.GetPath(2)->Path, "/found");
}

// Reports application-data folders, as a platform filler would.
class TAppDataFiller : public TCustomPathTemplatesFiller {
public:
    explicit TAppDataFiller(std::string folder) : FFolder(std::move(folder)) {}
    // Reports AppData with a trailing slash, so the test can check that it is trimmed.
    void ReportPaths() override {
        OnPathFound("AppData", FFolder + "/", psWinAPI);
        OnPathFound("CommonAppData", "/common", psEnvironment);
    }

private:
    std::string FFolder;
};

class PathTemplatesWithFiller : public TTempHomeTest {
protected:
    // The filler registry is a single shared instance, so fillers are removed to keep other tests
    // from seeing this one.
    void TearDown() override {
        TCustomPathTemplateFillers::Instance().RemoveAll();
        TTempHomeTest::TearDown();
    }
};

TEST_F(PathTemplatesWithFiller, DerivesTemplatesFromReportedFolders) {
    // One profile path is relative to the folder of profiles.ini and one is absolute with a
    // trailing slash.
    WriteTempFile("AppData/Mozilla/Firefox/profiles.ini",
                  "[Profile0]\nIsRelative=1\nPath=Profiles/a\n[Profile1]\nPath=/b/\n");
    const std::string appData = TempDir() + "AppData";
    // The filler must be registered before FilledTemplates, since Add is where fillers report.
    TCustomPathTemplateFillers::Instance().Add(std::make_unique<TAppDataFiller>(appData));
    const auto templates = FilledTemplates();

    auto paths = [&](const std::string& name) {
        std::vector<std::string> result;
        const TPathList& list = templates->GetPaths(name);
        for (size_t i = 0; i < list.Count(); ++i)
            result.push_back(list.GetPath(i)->Path);
        return result;
    };
    EXPECT_EQ(paths("APPDATA"), std::vector<std::string>{appData});
    EXPECT_EQ(paths("QUICKLAUNCH"),
              std::vector<std::string>{appData + "/Microsoft/Internet Explorer/Quick Launch"});
    EXPECT_EQ(paths("COMMONQUICKLAUNCH"),
              std::vector<std::string>{"/common/Microsoft/Internet Explorer/Quick Launch"});
    // The relative profile is joined to the folder holding profiles.ini. The absolute one is kept,
    // minus its slash.
    EXPECT_EQ(paths("MOZILLAPROFILE"),
              (std::vector<std::string>{appData + "/Mozilla/Firefox/Profiles/a", "/b"}));
    // A derived path is marked psCopy, not with the source of the folder it came from.
    EXPECT_EQ(templates->GetPaths("MOZILLAPROFILE").GetPath(0)->Sources, TPathSources::Of(psCopy));
    EXPECT_EQ(templates->Solve("<$MozillaProfile>/prefs.js", true),
              appData + "/Mozilla/Firefox/Profiles/a/prefs.js");
}

TEST(PathTemplatesUnits, InitialiseAndFinalise) {
    // Units are started in this order and finalised in reverse.
    InitializeKalvumFilesPathsFillers();
    InitializeKalvumFilesPaths();
    InitializeBrelvo3FileNames();
    // The global set holds the eight lists also seen after Add.
    EXPECT_EQ(PathTemplates().Lists().size(), 8u);
    EXPECT_EQ(PathTemplates().Solve("/x/Brelvo3.ini", true), "/x/Brelvo3.ini");
    EXPECT_EQ(sBrelvo3FilePathIncludes, ExecutableFolder() + "Includes/");
    FinalizeBrelvo3FileNames();
    FinalizeKalvumFilesPaths();
    FinalizeKalvumFilesPathsFillers();
    // Finalising clears the includes folder.
    EXPECT_EQ(sBrelvo3FilePathIncludes, "");
}

} // namespace
