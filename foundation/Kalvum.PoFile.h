#pragma once
// Reader for gettext .po catalogues. An entry is found by one of its identifiers (the words
// of its "#:" reference lines and its msgctxt, compared in lower case) or by its msgid.
// Fuzzy, plural, obsolete and untranslated entries and the header are left out.

#include <string>
#include <unordered_map>
#include <vector>

struct TPOFileItem {
    std::vector<std::string> Identifiers; // lower case
    std::string Original;                 // msgid
    std::string Translation;              // msgstr
};

class TPOFile {
public:
    // Reads the whole catalogue; false (and nothing kept) when the file is missing, unreadable or
    // malformed, so a bad file never applies half of its entries.
    bool LoadFromFile(const std::string& fileName);
    bool LoadFromString(const std::string& text);

    const std::vector<TPOFileItem>& Items() const { return FItems; }
    // The translation for a resource string, by identifier first and by original text second;
    // nullptr when the catalogue has none.
    const std::string* Find(const std::string& identifier, const std::string& original) const;

private:
    bool Parse(const std::string& text);

    std::vector<TPOFileItem> FItems;
    std::unordered_map<std::string, size_t> FByIdentifier;
    std::unordered_map<std::string, size_t> FByOriginal;
};
