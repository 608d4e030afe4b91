/*
 * Keeps an INI file as sections of entries that carry each line as it was read, so untouched lines
 * serialize back byte for byte. Parsed contents are shared through a process-wide cache, keyed by
 * file name and checked against a TFileStamp. A TMemIniFile points at one shared content and
 * copies it on its first write. Each write is applied at once to that copy and also recorded as a
 * closure in FChanges. UpdateFile takes the file lock, reloads the file, replays the closures in
 * order on a fresh copy, and writes and caches the result only when the text differs.
 */
#include "Platform.IniFiles.h"

#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.StrUtils.h"

#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

// Sections keep file order. Index maps a lower-cased name to its position and must be rebuilt
// whenever positions shift.
struct TMemIniFile::TContent {
    std::vector<TSection> Sections;
    std::unordered_map<std::string, size_t> Index; // lower-case name -> position

    TSection* Find(const std::string& name) {
        auto it = Index.find(LowerCase(name));
        return it == Index.end() ? nullptr : &Sections[it->second];
    }
    const TSection* Find(const std::string& name) const {
        // Reuses the non-const lookup; nothing is changed through the cast.
        return const_cast<TContent*>(this)->Find(name);
    }
    TSection& Add(const std::string& name, std::string raw) {
        // The returned reference is valid only until the next Add, which may reallocate Sections.
        Index.emplace(LowerCase(name), Sections.size());
        Sections.push_back({name, std::move(raw), {}});
        return Sections.back();
    }
    void Reindex() {
        // Needed after an erase, since every later section has moved.
        Index.clear();
        for (size_t i = 0; i < Sections.size(); ++i)
            Index.emplace(LowerCase(Sections[i].Name), i);
    }

    void Load(const std::string& content);
    std::string Serialize() const;
    void SetValue(const std::string& section, const std::string& key, const std::string& value);
    void RemoveKey(const std::string& section, const std::string& key);
    void RemoveSection(const std::string& section);
};

namespace {

// Lines before the first header belong to a section without a name and without a header line.
constexpr size_t NoHeader = 0;

// A parsed file and the stamp it was read under. Cached content is never changed, so any number of
// objects may share it.
struct TCacheEntry {
    TFileStamp Stamp;
    std::shared_ptr<const TMemIniFile::TContent> Content;
};

std::mutex GCacheLock;

std::map<std::string, TCacheEntry>& Cache() {
    // Allocated once and never freed, so the cache outlives static destruction.
    static auto* cache = new std::map<std::string, TCacheEntry>;
    return *cache;
}

// The parsed file, shared while it does not change; empty when missing. `error` receives the
// reason when the file is there but cannot be read.
std::shared_ptr<const TMemIniFile::TContent> LoadContent(const std::string& fileName,
                                                         std::string& error) {
    error.clear();
    // The stamp is taken before the read. If the file changes during the read, the cached stamp is
    // older than the file's, and the next load reads the file again instead of keeping stale text.
    const TFileStamp stamp = GetFileStamp(fileName);
    {
        std::lock_guard guard(GCacheLock);
        auto it = Cache().find(fileName);
        if (it != Cache().end() && it->second.Stamp == stamp)
            return it->second.Content;
    }
    auto content = std::make_shared<TMemIniFile::TContent>();
    std::string text;
    switch (ReadFileContent(fileName, text, &error, 0, MaxStoreFileSize)) {
    // A missing or unreadable file gives empty content that is not cached, so the next load tries
    // the file again.
    case TReadResult::rrMissing:
        return content;
    case TReadResult::rrFailed:
        if (error.empty())
            error = "unknown error";
        return content;
    case TReadResult::rrRead:
        content->Load(text);
        break;
    }
    std::lock_guard guard(GCacheLock);
    Cache()[fileName] = {stamp, content};
    return content;
}

void Remember(const std::string& fileName, std::shared_ptr<const TMemIniFile::TContent> content) {
    std::lock_guard guard(GCacheLock);
    // Caches what was just written under the new file's stamp, so the next open parses nothing.
    // UpdateFile calls this while holding the lock, so no writer using the same lock changes the
    // file in between.
    Cache()[fileName] = {GetFileStamp(fileName), std::move(content)};
}

} // namespace

namespace {

std::string_view TrimView(std::string_view text) {
    size_t first = 0, last = text.size();
    // Drops bytes up to the space character from both ends, control characters such as "\r"
    // included. Bytes from 0x80 up stay, so UTF-8 text is kept.
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

} // namespace

void TMemIniFile::TContent::Load(const std::string& content) {
    Sections.clear();
    Index.clear();
    TSection* current = nullptr;
    const std::string_view all(content);
    size_t pos = 0;
    // Each raw line keeps its "\n"; the last line may have none.
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        end = end == std::string_view::npos ? all.size() : end + 1;
        const std::string_view raw = all.substr(pos, end - pos);
        pos = end;
        const std::string_view trimmed = TrimView(raw);
        // A header is found on the trimmed line, but the name between the brackets is not trimmed:
        // "[ a ]" names " a ". A header whose name matches an earlier one, without regard to case,
        // adds its lines to that earlier section.
        if (!trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']') {
            const std::string name(trimmed.substr(1, trimmed.size() - 2));
            current = Find(name);
            if (!current)
                current = &Add(name, std::string(raw));
            continue;
        }
        // Lines before any header go to a section with an empty name and empty Raw, which
        // Serialize writes without a header line.
        if (!current)
            current = &Add("", "");
        if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
            current->Entries.push_back({"", "", std::string(raw)});
            continue;
        }
        // The key ends at the first "=", so "a=b=c" holds key "a" and value "b=c". A line without
        // "=" becomes a key with an empty value, which ReadString treats like a missing one.
        const size_t eq = raw.find('=');
        std::string_view key = TrimView(raw.substr(0, eq));
        std::string_view value =
            eq == std::string_view::npos ? std::string_view() : TrimView(raw.substr(eq + 1));
        if (key.empty()) // "=x" names no key; it stays as it was
            value = {};
        current->Entries.push_back({std::string(key), std::string(value), std::string(raw)});
    }
}

std::string TMemIniFile::TContent::Serialize() const {
    std::string text;
    // Ensures the text so far ends with a line break, since the file's last line may have been
    // read without one. For example, "a=1" plus a new key b gives "a=1\nb=2\n".
    auto endLine = [&] {
        if (!text.empty() && text.back() != '\n')
            text += '\n';
    };
    for (size_t i = 0; i < Sections.size(); ++i) {
        const TSection& section = Sections[i];
        // Only the section that Load creates for lines before the first header, or an unnamed new
        // section at position 0, is written without a header.
        const bool headless = i == NoHeader && section.Name.empty() && section.Raw.empty();
        if (!headless) {
            endLine();
            if (!section.Raw.empty()) {
                text += section.Raw;
            } else {
                // A new section is set off by a blank line unless it is the first thing written.
                if (!text.empty())
                    text += '\n';
                text += '[' + section.Name + "]\n";
            }
        }
        for (const auto& entry : section.Entries) {
            endLine();
            // An entry with Raw is copied as it was read; a written entry is rebuilt as key=value
            // with a "\n" end.
            text += entry.Raw.empty() ? entry.Key + '=' + entry.Value + '\n' : entry.Raw;
        }
    }
    return text;
}

void TMemIniFile::TContent::SetValue(const std::string& section, const std::string& key,
                                     const std::string& value) {
    TSection* s = Find(section);
    if (!s)
        s = &Add(section, "");
    for (auto& entry : s->Entries)
        if (!entry.Key.empty() && SameText(entry.Key, key)) {
            if (entry.Value != value) {
                entry.Value = value;
                entry.Raw.clear();
            }
            return;
        }
    // After the section's last entry, before the blank lines that end it.
    auto at = s->Entries.end();
    // Walks back over trailing blank entries, stopping at a comment. Entries a=1, blank, blank get
    // b=2 at position 1, so the blank lines stay between sections.
    while (at != s->Entries.begin() && (at - 1)->Key.empty() && Trim((at - 1)->Raw).empty())
        --at;
    s->Entries.insert(at, {key, value, ""});
}

void TMemIniFile::TContent::RemoveKey(const std::string& section, const std::string& key) {
    // Removes every entry with the key, duplicates included.
    if (TSection* s = Find(section))
        std::erase_if(s->Entries,
                      [&](const TEntry& e) { return !e.Key.empty() && SameText(e.Key, key); });
}

void TMemIniFile::TContent::RemoveSection(const std::string& section) {
    // Every section with that name, in any case, goes. Reindex runs only when one did.
    if (std::erase_if(Sections, [&](const TSection& s) { return SameText(s.Name, section); }))
        Reindex();
}

TMemIniFile::TMemIniFile(const std::string& fileName)
    : FFileName(fileName), FContent(LoadContent(fileName, FReadError)) {}

TMemIniFile::TContent& TMemIniFile::Mutable() {
    // Copy on write: FContent may be shared with the cache and other objects, so the first change
    // copies it. The const_cast strips only the pointer's const, because every TContent is created
    // non-const by make_shared.
    if (!FOwned) {
        FContent = std::make_shared<TContent>(*FContent);
        FOwned = true;
    }
    return const_cast<TContent&>(*FContent);
}

const TMemIniFile::TEntry* TMemIniFile::FindEntry(const TContent& content,
                                                  const std::string& section,
                                                  const std::string& key) {
    const TSection* s = content.Find(section);
    if (!s)
        return nullptr;
    for (const auto& entry : s->Entries)
        if (!entry.Key.empty() && SameText(entry.Key, key))
            return &entry;
    return nullptr;
}

bool TMemIniFile::SectionExists(const std::string& section) const {
    return FContent->Find(section) != nullptr;
}

bool TMemIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FindEntry(*FContent, section, key) != nullptr;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const auto& s : FContent->Sections)
        names.push_back(s.Name);
    return names;
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    if (const TSection* s = FContent->Find(section))
        for (const auto& entry : s->Entries)
            if (!entry.Key.empty())
                keys.push_back(entry.Key);
    return keys;
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
    const TEntry* entry = FindEntry(*FContent, section, key);
    // An empty value counts as missing and gives the default.
    return entry && !entry->Value.empty() ? entry->Value : defaultValue;
}

int32_t TMemIniFile::ReadInteger(const std::string& section, const std::string& key,
                                 int32_t defaultValue) const {
    const std::string text = ReadString(section, key, "");
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars rejects a leading "+", so it is skipped here. The rest must convert whole
    // and fit int32_t: "+12" gives 12, while "12a" and "3000000000" give the default.
    if (first != last && *first == '+')
        ++first;
    int32_t number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    return first == last || error != std::errc() || end != last ? defaultValue : number;
}

bool TMemIniFile::ReadBool(const std::string& section, const std::string& key,
                           bool defaultValue) const {
    const std::string text = ReadString(section, key, "");
    // Only the first character decides: "1" and "10" are true, "true" is false.
    return text.empty() ? defaultValue : text[0] == '1';
}

TDateTime TMemIniFile::ReadDateTime(const std::string& section, const std::string& key,
                                    TDateTime defaultValue) const {
    TDateTime value;
    return TryStrToDateTime(ReadString(section, key, ""), value) ? value : defaultValue;
}

namespace {

void CheckIniValue(const std::string& value) {
    // A line break would start a new line in the serialized file and change what it parses to.
    if (value.find_first_of("\r\n") != std::string::npos)
        throw EIniFileException("A value written to an INI file cannot hold a line break");
}

} // namespace

void TMemIniFile::WriteString(const std::string& section, const std::string& key,
                              const std::string& value) {
    // Checked before anything changes, so a refused value leaves both the content and FChanges as
    // they were. The change is applied now for this object's reads and recorded for UpdateFile to
    // replay.
    CheckIniValue(value);
    Mutable().SetValue(section, key, value);
    FChanges.push_back([=](TContent& c) { c.SetValue(section, key, value); });
}

void TMemIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TMemIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TMemIniFile::WriteDateTime(const std::string& section, const std::string& key,
                                TDateTime value) {
    // The readable form keeps milliseconds; a value it cannot carry exactly is written as its
    // day count (shortest form that reads back the same, always with a full stop).
    std::string text = DateTimeToStr(value);
    TDateTime back;
    // The readable text is kept only when parsing it gives back exactly the same value.
    if (!TryStrToDateTime(text, back) || back != value) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text.assign(buffer, result.ptr);
    }
    WriteString(section, key, text);
}

void TMemIniFile::ModifyString(const std::string& section, const std::string& key,
                               const std::function<bool(std::string&)>& change) {
    // Captures copies of section, key and change, so the recorded step does not depend on the
    // caller's objects. It reads the value from whatever content it is given, which at UpdateFile
    // is the file just reloaded. `change` therefore runs twice, and any side effect in it happens
    // twice.
    auto apply = [section, key, change](TContent& content) {
        const TEntry* entry = FindEntry(content, section, key);
        std::string value = entry ? entry->Value : std::string();
        if (!change(value))
            return;
        CheckIniValue(value);
        content.SetValue(section, key, value);
    };
    apply(Mutable());
    // Recorded only after it ran once without throwing, so a rejected value is never replayed.
    FChanges.push_back(apply);
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Mutable().RemoveKey(section, key);
    FChanges.push_back([=](TContent& c) { c.RemoveKey(section, key); });
}

void TMemIniFile::EraseSection(const std::string& section) {
    Mutable().RemoveSection(section);
    FChanges.push_back([=](TContent& c) { c.RemoveSection(section); });
}

void TMemIniFile::UpdateFile() {
    // The lock makes reload, replay and write one step for every writer that uses the same lock
    // file.
    TFileLock lock(FFileName);
    if (!lock.Locked())
        throw EFileLockError("Unable to lock the INI file \"" + FFileName + "\" (" +
                                 std::strerror(lock.Error()) + "); nothing was written to it.",
                             lock.Error());
    std::string error;
    // Usually a cache hit when nobody changed the file since it was last read or written.
    auto current = LoadContent(FFileName, error);
    if (!error.empty())
        throw EUnreadableStoreError("The INI file \"" + FFileName + "\" cannot be read (" + error +
                                    "); nothing was written to it.");
    // `current` may be shared with the cache and other objects, so the changes are replayed on a
    // copy, in the order they were made.
    auto fresh = std::make_shared<TContent>(*current);
    for (const auto& change : FChanges)
        change(*fresh);
    // Values written as they were leave an existing file alone: no write, no flush.
    const std::string text = fresh->Serialize();
    // A missing file is written even when the text is empty, so UpdateFile creates it; otherwise
    // an identical text leaves the file and its stamp untouched. If WriteFileAtomic throws, this
    // object keeps its content and FChanges for a later UpdateFile.
    if (GetFileStamp(FFileName).Size < 0 || text != current->Serialize()) {
        // Never larger than the next start reads: refused, the file stays as it was.
        WriteFileAtomic(FFileName, text, MaxStoreFileSize);
        Remember(FFileName, fresh);
    }
    // This object now sees the file as written, other writers' changes included. `fresh` may sit
    // in the cache, so FOwned turns false and the next write copies again. Emptying FChanges keeps
    // any change from being replayed twice.
    FContent = fresh;
    FOwned = false;
    FReadError.clear();
    FChanges.clear();
}
