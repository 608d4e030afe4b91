// The German catalogues shipped with the program: every translatable text of the sources has a
// translation, and every translation keeps the placeholders of its original.

#include "Kalvum.PoFile.h"
#include "TestSupport.TempHome.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

fs::path SourceRoot() {
    // The source tree lies two levels above the test data folder.
    return fs::weakly_canonical(fs::path(TestDataPath("")) / ".." / "..");
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Lower(std::string s) {
    // Lowercases byte by byte. Keys are compared in lowercase on both sides.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A resource-string name: "rs" or "rc" and more word characters.
bool IsTextName(std::string_view name) {
    // The bare "rs" or "rc" is rejected because its length is 2. "rsText" is accepted.
    return name.size() > 2 && name[0] == 'r' && (name[1] == 's' || name[1] == 'c') &&
           std::all_of(name.begin(), name.end(), IsWordChar);
}

// Keys of the translatable texts, with the file that names them: literal keys
// ("Unit.Name.rsText") and keys a unit's macro builds from its file name (MACRO_RS(rsText, ...)).
std::map<std::string, std::string> SourceKeys() {
    std::map<std::string, std::string> keys;
    for (const char* folder : {"platform", "foundation", "breach", "controls", "shell", "product"})
        for (const auto& entry : fs::recursive_directory_iterator(SourceRoot() / folder)) {
            const fs::path& path = entry.path();
            if (path.extension() != ".cpp" && path.extension() != ".h")
                continue;
            const std::string text = ReadFile(path);
            const std::string file = path.filename().string();
            // Every string literal whose last dotted part names a text.
            for (size_t open = text.find('"'); open != std::string::npos;) {
                // Each quote is paired with the next quote in the text, and the scan resumes after
                // the closing one.
                const size_t close = text.find('"', open + 1);
                if (close == std::string::npos)
                    break;
                const std::string literal = text.substr(open + 1, close - open - 1);
                const size_t dot = literal.rfind('.');
                const size_t lineStart = text.rfind('\n', open);
                // The literal is skipped when "//" appears between the start of its line and its
                // opening quote.
                const bool inComment =
                    text.substr(lineStart == std::string::npos ? 0 : lineStart, open - lineStart)
                        .find("//") != std::string::npos;
                // "Unit.Name.rsText" passes: the dot is not first, the last part is a text name,
                // and there are no spaces. It is stored as "unit.name.rstext" with the file's
                // name.
                if (!inComment && dot != std::string::npos && dot > 0 &&
                    IsTextName(Lower(literal.substr(dot + 1))) &&
                    literal.find(' ') == std::string::npos)
                    keys.emplace(Lower(literal), file);
                open = text.find('"', close + 1);
            }
            for (size_t at = text.find("RS("); at != std::string::npos;
                 at = text.find("RS(", at + 3)) {
                // "MACRO_RS(" and "XRS(" are kept, while a lowercase letter or a digit before
                // "RS(" marks some other word and is skipped.
                if (at > 0 && IsWordChar(text[at - 1]) &&
                    !std::isupper(static_cast<unsigned char>(text[at - 1])) && text[at - 1] != '_')
                    continue;
                size_t begin = at + 3;
                while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin])))
                    ++begin;
                size_t end = begin;
                while (end < text.size() && IsWordChar(text[end]))
                    ++end;
                const std::string name = text.substr(begin, end - begin);
                // The name must be followed directly by a comma. In Foo.cpp, MACRO_RS(rsText, ...)
                // yields the key "foo.rstext".
                if (IsTextName(Lower(name)) && end < text.size() && text[end] == ',')
                    keys.emplace(Lower(path.stem().string() + "." + name), file);
            }
        }
    return keys;
}

// The placeholders of a format text as (argument index, kind); "%%" is none.
std::set<std::pair<int, char>> Placeholders(const std::string& text) {
    std::set<std::pair<int, char>> result;
    // Unindexed placeholders take the next index after the previous one. "%1:s %s" gives (1, 's')
    // and (2, 's').
    int next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        size_t j = i + 1;
        if (j < text.size() && text[j] == '%') {
            i = j;
            continue;
        }
        size_t digits = j;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
            ++digits;
        // Digits count as an index only when a ":" follows. Otherwise they are part of the width,
        // which the next loop skips.
        if (digits > j && digits < text.size() && text[digits] == ':') {
            next = std::stoi(text.substr(j, digits - j));
            j = digits + 1;
        }
        while (j < text.size() && (text[j] == '-' || text[j] == '.' ||
                                   std::isdigit(static_cast<unsigned char>(text[j]))))
            ++j;
        // A "%" at the very end, or followed only by flags, adds nothing.
        if (j < text.size())
            result.emplace(next++,
                           static_cast<char>(std::tolower(static_cast<unsigned char>(text[j]))));
        i = j;
    }
    return result;
}

TPOFile LoadCatalogue(const std::string& name) {
    TPOFile catalogue;
    // A failed load is recorded as a test failure, but the empty catalogue is still returned.
    EXPECT_TRUE(catalogue.LoadFromFile((SourceRoot() / "resources" / "locale" / name).string()))
        << name;
    return catalogue;
}

} // namespace

TEST(LocalizeCatalogues, GermanCataloguesTranslateEveryTextOfTheSources) {
    const TPOFile library = LoadCatalogue("lclstrconsts.de.po");
    const TPOFile program = LoadCatalogue("Brelvo3Helmvane.de.po");
    const auto keys = SourceKeys();
    // Guards against a scan that matches almost nothing, which would make the loop below pass
    // trivially.
    ASSERT_GT(keys.size(), 20u) << "the scan of the sources found too little";
    for (const auto& [key, file] : keys) {
        // Keys starting with "lclstrconsts." are looked up in the library catalogue, and all
        // others in the program's.
        const bool libraryText = key.rfind("lclstrconsts.", 0) == 0;
        const TPOFile& catalogue = libraryText ? library : program;
        // A key counts as translated when any item lists it among its identifiers.
        const bool found = std::any_of(
            catalogue.Items().begin(), catalogue.Items().end(), [&key](const TPOFileItem& item) {
                return std::find(item.Identifiers.begin(), item.Identifiers.end(), key) !=
                       item.Identifiers.end();
            });
        EXPECT_TRUE(found) << key << " (" << file << ") has no German translation: add an entry "
                           << "\"#: " << key << "\" with msgid and msgstr to resources/locale/"
                           << (libraryText ? "lclstrconsts.de.po" : "Brelvo3Helmvane.de.po");
    }
}

TEST(LocalizeCatalogues, TranslationsKeepThePlaceholdersOfTheirOriginal) {
    for (const char* name : {"lclstrconsts.de.po", "Brelvo3Helmvane.de.po"}) {
        const TPOFile catalogue = LoadCatalogue(name);
        EXPECT_FALSE(catalogue.Items().empty()) << name;
        for (const TPOFileItem& item : catalogue.Items()) {
            EXPECT_FALSE(item.Translation.empty()) << item.Original;
            // Comparing sets ignores order and repeats, so "%0:s %1:s" matches "%1:s %0:s", but a
            // changed kind or index does not.
            EXPECT_EQ(Placeholders(item.Translation), Placeholders(item.Original))
                << name << ": " << item.Original << " -> " << item.Translation;
        }
    }
}
