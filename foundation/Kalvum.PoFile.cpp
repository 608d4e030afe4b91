/*
 * Parses gettext catalogues line by line into items, rejecting the whole input on the first
 * malformed line, then indexes the items by lower-case identifier and by msgid. Parse builds one
 * entry at a time in a TEntry, with a field state naming the keyword that a quoted continuation
 * line extends; the finish step checks and stores that entry and resets the state. Both loaders
 * reset the object to empty on failure, so it never holds part of a catalogue.
 */
#include "Kalvum.PoFile.h"

#include "Platform.Files.h"
#include "Platform.StrUtils.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

namespace {

std::string LowerAscii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool StartsWith(const std::string& s, const char* prefix) {
    // rfind starting at position 0 can only match at the very start, so this is a prefix test.
    return s.rfind(prefix, 0) == 0;
}

std::string TrimLeft(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : s.substr(first);
}

// Decodes one quoted string with C escapes; nothing when the line is not exactly one.
std::optional<std::string> ReadQuoted(const std::string& s) {
    const std::string text = TrimLeft(s);
    // The closing quote must be the last non-blank character and not the opening one, so a lone
    // `"` followed by blanks fails.
    size_t end = text.find_last_not_of(" \t");
    if (text.size() < 2 || text[0] != '"' || end == std::string::npos || text[end] != '"' ||
        end == 0)
        return std::nullopt;
    std::string result;
    for (size_t i = 1; i < end; ++i) {
        char c = text[i];
        if (c == '"')
            return std::nullopt; // an unescaped quote inside
        if (c != '\\') {
            result += c;
            continue;
        }
        if (++i >= end)
            return std::nullopt; // the closing quote was escaped
        c = text[i];
        switch (c) {
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        case 'a':
            result += '\a';
            break;
        case 'b':
            result += '\b';
            break;
        case 'f':
            result += '\f';
            break;
        case 'v':
            result += '\v';
            break;
        case 'x': {
            int value = 0, digits = 0;
            // At most two hex digits are read, so "\x41B" gives 'A' and then a plain 'B'; "\x"
            // with no digit fails.
            while (i + 1 < end && digits < 2 && HexDigit(text[i + 1]) >= 0) {
                value = value * 16 + HexDigit(text[++i]);
                ++digits;
            }
            if (digits == 0)
                return std::nullopt;
            result += static_cast<char>(value);
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                int value = c - '0';
                // Up to three octal digits: "\101" gives 65; "\777" is 511, and the mask keeps
                // 255.
                for (int digits = 1;
                     digits < 3 && i + 1 < end && text[i + 1] >= '0' && text[i + 1] <= '7';
                     ++digits)
                    value = value * 8 + (text[++i] - '0');
                result += static_cast<char>(value & 0xFF);
            } else {
                result += c; // \" \\ \' \? and anything else stand for themselves
            }
        }
    }
    return result;
}

// One entry being read: Identifiers collects "#:" words, HasId and HasStr record whether msgid and
// msgstr were seen, Plural whether msgid_plural was.
struct TEntry {
    std::vector<std::string> Identifiers;
    bool Fuzzy = false;
    bool Plural = false;
    bool HasId = false, HasStr = false;
    std::string Id, Str;
};

// Which part of the entry the next quoted continuation line is appended to.
enum class TField { None, Context, Id, IdPlural, Str, StrPlural };

} // namespace

bool TPOFile::LoadFromFile(const std::string& fileName) {
    std::string text;
    if (!ReadFileToString(fileName, text)) {
        *this = TPOFile();
        return false;
    }
    return LoadFromString(text);
}

bool TPOFile::LoadFromString(const std::string& input) {
    if (!Parse(input)) {
        *this = TPOFile();
        return false;
    }
    return true;
}

bool TPOFile::Parse(const std::string& input) {
    std::vector<TPOFileItem> items;
    std::string context;
    TEntry entry;
    TField field = TField::None;

    auto finish = [&]() -> bool {
        // A non-plural entry needs both msgid and msgstr; a plural one gets HasStr from msgstr[n].
        if (entry.HasId != entry.HasStr && !entry.Plural)
            return false; // msgid without msgstr or the other way round
        // The msgctxt text is one more identifier of the entry.
        if (!context.empty())
            entry.Identifiers.push_back(LowerAscii(context));
        // Only complete, non-plural, non-fuzzy entries with non-empty msgid and msgstr are kept;
        // the header, whose msgid is empty, drops out here.
        if (entry.HasId && !entry.Plural && !entry.Fuzzy && !entry.Id.empty() && !entry.Str.empty())
            items.push_back(
                {std::move(entry.Identifiers), std::move(entry.Id), std::move(entry.Str)});
        entry = TEntry();
        context.clear();
        field = TField::None;
        return true;
    };

    std::istringstream stream(input);
    std::string line;
    bool firstLine = true;
    while (std::getline(stream, line)) {
        // A UTF-8 byte-order mark is stripped only from the first line.
        if (firstLine && StartsWith(line, "\xEF\xBB\xBF"))
            line.erase(0, 3);
        firstLine = false;
        // Removes the carriage return of a CRLF line ending.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = TrimLeft(line);
        if (trimmed.empty()) {
            continue;
        }
        if (trimmed[0] == '#') {
            // A comment after msgid or msgstr starts the next entry.
            if (field != TField::None && !StartsWith(trimmed, "#~") && !finish())
                return false;
            if (StartsWith(trimmed, "#:")) {
                std::istringstream words(trimmed.substr(2));
                std::string word;
                while (words >> word)
                    entry.Identifiers.push_back(LowerAscii(word));
            } else if (StartsWith(trimmed, "#,")) {
                // Any flags line containing "fuzzy" marks the entry, which finish then leaves out.
                if (trimmed.find("fuzzy") != std::string::npos)
                    entry.Fuzzy = true;
            }
            continue;
        }
        if (trimmed[0] == '"') {
            const auto part = ReadQuoted(trimmed);
            if (!part)
                return false;
            // Plural text lines are checked for quoting but not kept.
            switch (field) {
            case TField::Context:
                context += *part;
                break;
            case TField::Id:
                entry.Id += *part;
                break;
            case TField::Str:
                entry.Str += *part;
                break;
            case TField::IdPlural:
            case TField::StrPlural:
                break;
            case TField::None:
                return false; // a continuation with nothing to continue
            }
            continue;
        }
        // A keyword must be followed by a blank and a quoted value, so a bare "msgid" line fails.
        const size_t blank = trimmed.find_first_of(" \t");
        if (blank == std::string::npos)
            return false;
        const std::string keyword = trimmed.substr(0, blank);
        const auto value = ReadQuoted(trimmed.substr(blank));
        if (!value)
            return false;
        if (keyword == "msgctxt") {
            // msgctxt always closes an entry in progress; after comments alone field is None, so
            // "#:" words read before it stay with the new entry.
            if (field != TField::None && !finish())
                return false;
            field = TField::Context;
            context = *value;
        } else if (keyword == "msgid") {
            // msgid closes the previous entry only after its msgstr; after msgctxt or comments it
            // belongs to the same entry.
            if ((field == TField::Str || field == TField::StrPlural) && !finish())
                return false;
            // A second msgid in one entry, as in "msgid" then "msgid", is malformed.
            if (entry.HasId)
                return false;
            field = TField::Id;
            entry.HasId = true;
            entry.Id = *value;
        } else if (keyword == "msgid_plural") {
            if (field != TField::Id)
                return false;
            field = TField::IdPlural;
            entry.Plural = true;
        } else if (keyword == "msgstr") {
            // msgstr must follow msgid or its continuations, and only once per entry.
            if (field != TField::Id || entry.HasStr)
                return false;
            field = TField::Str;
            entry.HasStr = true;
            entry.Str = *value;
        } else if (StartsWith(keyword, "msgstr[")) {
            // msgstr[n] is accepted only after msgid_plural.
            if (!entry.Plural)
                return false;
            field = TField::StrPlural;
            entry.HasStr = true;
        } else {
            return false;
        }
    }
    // The last entry has no following keyword or comment to close it.
    if ((field != TField::None || entry.HasId) && !finish())
        return false;

    // Indexes are rebuilt only after the whole input parsed.
    FItems = std::move(items);
    FByIdentifier.clear();
    FByOriginal.clear();
    for (size_t i = 0; i < FItems.size(); ++i) {
        // emplace keeps the first index for a key, so with two entries translating msgid "Help"
        // the earlier one wins; the same holds for identifiers.
        for (const std::string& identifier : FItems[i].Identifiers)
            FByIdentifier.emplace(identifier, i);
        FByOriginal.emplace(FItems[i].Original, i);
    }
    return true;
}

const std::string* TPOFile::Find(const std::string& identifier, const std::string& original) const {
    // A match by identifier wins over one by msgid.
    auto byId = FByIdentifier.find(LowerAscii(identifier));
    if (byId != FByIdentifier.end())
        return &FItems[byId->second].Translation;
    auto byOriginal = FByOriginal.find(original);
    if (byOriginal != FByOriginal.end())
        return &FItems[byOriginal->second].Translation;
    return nullptr;
}
