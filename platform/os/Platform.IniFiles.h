#pragma once
// An INI file held in memory: loaded when opened, written back on demand. Section and key
// names compare without regard to case; a section name may contain any character but "]"
// (a backslash is an ordinary character). Lines starting with ";" or "#" are comments. Keys
// and values are read without leading and trailing blanks and control characters, as INI
// readers do ("AutoCheck = 1" holds "1").
//
// Loading takes time linear in the file's size, and the parsed file is shared between objects
// while the file's identity, size and modification time stay the same, so a program that opens
// the file for every setting it reads parses it once.
//
// UpdateFile re-reads the file under an exclusive lock on `file` + ".lock", applies the writes
// made through this object and replaces the file atomically, so changes that another writer
// made in between survive. Every line that the writes did not touch is written back exactly as
// it was read (comments, blank lines, odd lines such as "=[x]", line ends). UpdateFile raises
// EInOutError, writing nothing, when the lock cannot be taken within a few seconds or when the
// file is there but cannot be read, and when the file would grow longer than the reader accepts
// (MaxStoreFileSize; EFBIG, as a file-size limit does).

#include "Platform.DateUtils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMemIniFile {
public:
    explicit TMemIniFile(const std::string& fileName);

    const std::string& FileName() const { return FFileName; }
    // The file is there but could not be read: it reads as empty and UpdateFile refuses.
    bool Unreadable() const { return !FReadError.empty(); }

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const; // key names

    // The default is returned when the key is missing or its text is empty; for numbers and
    // dates also when the text does not convert. A Boolean is true exactly when its text
    // begins with "1". Numbers never depend on the C library's locale.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    int32_t ReadInteger(const std::string& section, const std::string& key,
                        int32_t defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    TDateTime ReadDateTime(const std::string& section, const std::string& key,
                           TDateTime defaultValue) const;

    // Raises EIniFileException for a value with a line break, which the format cannot hold.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void WriteDateTime(const std::string& section, const std::string& key, TDateTime value);
    // Changes a value in place: `change` gets the value (empty when missing) and returns whether
    // it changed it. It runs now on what this object holds, and again at UpdateFile on the value
    // as the file holds it under the lock, so a change another writer made before is kept.
    // Raises EIniFileException, there or at UpdateFile (which then writes nothing), when the
    // value comes out with a line break.
    void ModifyString(const std::string& section, const std::string& key,
                      const std::function<bool(std::string&)>& change);
    void DeleteKey(const std::string& section, const std::string& key);
    void EraseSection(const std::string& section);

    void UpdateFile();

    struct TEntry {
        std::string Key, Value; // Key empty: a comment, blank or odd line, kept in Raw only
        std::string Raw;        // the line as read, with its line end; empty once written
    };
    struct TSection {
        std::string Name;
        std::string Raw; // the header line as read; empty for a new section
        std::vector<TEntry> Entries;
    };
    struct TContent;

private:
    TContent& Mutable();
    static const TEntry* FindEntry(const TContent& content, const std::string& section,
                                   const std::string& key);

    std::string FFileName;
    std::string FReadError;
    std::shared_ptr<const TContent> FContent;
    bool FOwned = false; // FContent is this object's own copy
    std::vector<std::function<void(TContent&)>> FChanges;
};
