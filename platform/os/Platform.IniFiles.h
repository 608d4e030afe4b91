#pragma once
// An INI file held in memory: loaded when opened, written back on demand. Section and key
// names compare without regard to case; a section name may contain any character but "]"
// (a backslash is an ordinary character). Lines starting with ";" or "#" are comments.
//
// UpdateFile re-reads the file under an exclusive lock on `file` + ".lock", applies the writes
// made through this object and replaces the file atomically, so changes that another writer
// made in between survive.

#include "Platform.DateUtils.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TMemIniFile {
public:
    explicit TMemIniFile(const std::string& fileName);

    const std::string& FileName() const { return FFileName; }

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const; // key names

    // The default is returned when the key is missing or its text is empty; for numbers and
    // dates also when the text does not convert. A Boolean is true exactly when its text
    // begins with "1".
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    int32_t ReadInteger(const std::string& section, const std::string& key,
                        int32_t defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    TDateTime ReadDateTime(const std::string& section, const std::string& key,
                           TDateTime defaultValue) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void WriteDateTime(const std::string& section, const std::string& key, TDateTime value);
    void DeleteKey(const std::string& section, const std::string& key);
    void EraseSection(const std::string& section);

    // Raises EInOutError when the file cannot be written.
    void UpdateFile();

    struct TEntry {
        std::string Key, Value; // a comment line keeps its text in Value, Key empty
    };
    struct TSection {
        std::string Name;
        std::vector<TEntry> Entries;
    };

private:
    void Load(const std::string& content);
    std::string Serialize() const;
    TSection* FindSection(const std::string& section);
    const TSection* FindSection(const std::string& section) const;
    const TEntry* FindEntry(const std::string& section, const std::string& key) const;
    void SetValue(const std::string& section, const std::string& key, const std::string& value);
    void RemoveKey(const std::string& section, const std::string& key);
    void RemoveSection(const std::string& section);

    std::string FFileName;
    std::vector<TSection> FSections;
    std::vector<std::function<void(TMemIniFile&)>> FChanges;
};
