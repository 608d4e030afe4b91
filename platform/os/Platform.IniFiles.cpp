#include "Platform.IniFiles.h"

#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.StrUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

} // namespace

TMemIniFile::TMemIniFile(const std::string& fileName) : FFileName(fileName) {
    std::string content;
    if (ReadFileToString(fileName, content))
        Load(content);
}

void TMemIniFile::Load(const std::string& content) {
    FSections.clear();
    TSection* current = nullptr;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty())
            continue;
        if (trimmed.front() == '[' && trimmed.back() == ']') {
            const std::string name = trimmed.substr(1, trimmed.size() - 2);
            current = FindSection(name);
            if (!current) {
                FSections.push_back({name, {}});
                current = &FSections.back();
            }
            continue;
        }
        if (!current) {
            FSections.push_back({"", {}});
            current = &FSections.back();
        }
        if (trimmed.front() == ';' || trimmed.front() == '#') {
            current->Entries.push_back({"", trimmed});
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            current->Entries.push_back({Trim(line), ""});
        else
            current->Entries.push_back({Trim(line.substr(0, eq)), line.substr(eq + 1)});
    }
}

std::string TMemIniFile::Serialize() const {
    std::string text;
    bool first = true;
    for (const auto& section : FSections) {
        if (!first)
            text += '\n';
        first = false;
        if (!section.Name.empty() || &section != &FSections.front())
            text += '[' + section.Name + "]\n";
        for (const auto& entry : section.Entries)
            text += entry.Key.empty() ? entry.Value + '\n' : entry.Key + '=' + entry.Value + '\n';
    }
    return text;
}

TMemIniFile::TSection* TMemIniFile::FindSection(const std::string& section) {
    for (auto& s : FSections)
        if (SameText(s.Name, section))
            return &s;
    return nullptr;
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const std::string& section) const {
    return const_cast<TMemIniFile*>(this)->FindSection(section);
}

const TMemIniFile::TEntry* TMemIniFile::FindEntry(const std::string& section,
                                                  const std::string& key) const {
    const TSection* s = FindSection(section);
    if (!s)
        return nullptr;
    for (const auto& entry : s->Entries)
        if (!entry.Key.empty() && SameText(entry.Key, key))
            return &entry;
    return nullptr;
}

bool TMemIniFile::SectionExists(const std::string& section) const {
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FindEntry(section, key) != nullptr;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const auto& s : FSections)
        names.push_back(s.Name);
    return names;
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    if (const TSection* s = FindSection(section))
        for (const auto& entry : s->Entries)
            if (!entry.Key.empty())
                keys.push_back(entry.Key);
    return keys;
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
    const TEntry* entry = FindEntry(section, key);
    return entry && !entry->Value.empty() ? entry->Value : defaultValue;
}

int32_t TMemIniFile::ReadInteger(const std::string& section, const std::string& key,
                                 int32_t defaultValue) const {
    const std::string text = Trim(ReadString(section, key, ""));
    if (text.empty())
        return defaultValue;
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || number < INT32_MIN || number > INT32_MAX)
        return defaultValue;
    return static_cast<int32_t>(number);
}

bool TMemIniFile::ReadBool(const std::string& section, const std::string& key,
                           bool defaultValue) const {
    const std::string text = ReadString(section, key, "");
    return text.empty() ? defaultValue : text[0] == '1';
}

TDateTime TMemIniFile::ReadDateTime(const std::string& section, const std::string& key,
                                    TDateTime defaultValue) const {
    TDateTime value;
    return TryStrToDateTime(Trim(ReadString(section, key, "")), value) ? value : defaultValue;
}

void TMemIniFile::SetValue(const std::string& section, const std::string& key,
                           const std::string& value) {
    TSection* s = FindSection(section);
    if (!s) {
        FSections.push_back({section, {}});
        s = &FSections.back();
    }
    for (auto& entry : s->Entries)
        if (!entry.Key.empty() && SameText(entry.Key, key)) {
            entry.Value = value;
            return;
        }
    s->Entries.push_back({key, value});
}

void TMemIniFile::RemoveKey(const std::string& section, const std::string& key) {
    if (TSection* s = FindSection(section))
        std::erase_if(s->Entries,
                      [&](const TEntry& e) { return !e.Key.empty() && SameText(e.Key, key); });
}

void TMemIniFile::RemoveSection(const std::string& section) {
    std::erase_if(FSections, [&](const TSection& s) { return SameText(s.Name, section); });
}

void TMemIniFile::WriteString(const std::string& section, const std::string& key,
                              const std::string& value) {
    if (value.find_first_of("\r\n") != std::string::npos)
        throw EIniFileException("A value written to an INI file cannot hold a line break");
    SetValue(section, key, value);
    FChanges.push_back([=](TMemIniFile& ini) { ini.SetValue(section, key, value); });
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
    // day count so it reads back unchanged.
    std::string text = DateTimeToStr(value);
    TDateTime back;
    if (!TryStrToDateTime(text, back) || back != value) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        text = buffer;
    }
    WriteString(section, key, text);
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& key) {
    RemoveKey(section, key);
    FChanges.push_back([=](TMemIniFile& ini) { ini.RemoveKey(section, key); });
}

void TMemIniFile::EraseSection(const std::string& section) {
    RemoveSection(section);
    FChanges.push_back([=](TMemIniFile& ini) { ini.RemoveSection(section); });
}

void TMemIniFile::UpdateFile() {
    const std::string folder = ExtractFilePath(FFileName);
    if (!folder.empty())
        ForceDirectories(folder);
    TFileLock lock(FFileName);
    std::string content;
    TMemIniFile fresh(*this);
    fresh.FChanges.clear();
    if (ReadFileToString(FFileName, content))
        fresh.Load(content);
    else
        fresh.FSections.clear();
    for (const auto& change : FChanges)
        change(fresh);
    WriteFileAtomic(FFileName, fresh.Serialize());
    FSections = std::move(fresh.FSections);
    FChanges.clear();
}
