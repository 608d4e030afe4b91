// The recorded list of all breaches and a recorded account answer, read into records, against a
// table of every field's value as the records of the first release read them
// (tests/data/hibp/record_values.txt, one line a record). BRELVO_RECORD_VALUES_OUT names a file to
// write the table to instead of comparing.

#include "Kalvum.API.HaveIBeenPawned.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadData(const std::string& relative) {
    std::ifstream file(std::string(BRELVO_TEST_DATA_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Control characters, the separator and bytes above 0x7E as escapes, so a line stays one line.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const unsigned char c : text) {
        if (c < 0x20 || c >= 0x7F || c == '|' || c == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The description by its length and an FNV-1a hash: the table stays small.
std::string Digest(std::string_view text) {
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ULL;
    }
    char out[48];
    std::snprintf(out, sizeof out, "%zu:%016llx", text.size(),
                  static_cast<unsigned long long>(hash));
    return out;
}

std::string Line(const char* source, const THaveIBeenPawnedBreachedAccount& r) {
    char dates[96];
    std::snprintf(dates, sizeof dates, "%.17g|%.17g|%.17g", r.BreachDate, r.AddedDate,
                  r.ModifiedDate);
    std::string classes;
    for (const std::string& c : r.DataClasses)
        classes += Escaped(c) + ";";
    return std::string(source) + "|" + Escaped(r.Name) + "|" + Escaped(r.Title) + "|" +
           Escaped(r.Domain) + "|" + dates + "|" + std::to_string(r.PwnCount) + "|" +
           Escaped(r.LogoType) + "|" + classes + "|" + (r.IsVerified ? "V" : "-") +
           (r.IsFabricated ? "F" : "-") + (r.IsSensitive ? "S" : "-") + (r.IsSpamList ? "L" : "-") +
           "|" + Digest(r.Description.str());
}

std::vector<std::string> ReadRecordLines() {
    std::vector<std::string> lines;
    THaveIBeenPawnedBreachedSites sites("http://unused.invalid");
    std::stringstream list(ReadData("hibp/breaches_v3_2025-02-25_escaped.json"));
    EXPECT_EQ(sites.ParseData(list), lbsSuccess) << sites.LastError;
    for (const auto& r : sites.Records())
        lines.push_back(Line("list", *r));
    THaveIBeenPawnedBreachedAccounts account("http://unused.invalid");
    EXPECT_TRUE(account.LoadFromFile(std::string(BRELVO_TEST_DATA_DIR) +
                                     "/hibp/breachedaccount_derived_5.json"));
    for (const auto& r : account.Records())
        lines.push_back(Line("account", *r));
    return lines;
}

TEST(BreachRecordValues, EveryFieldReadsAsBefore) {
    const std::vector<std::string> lines = ReadRecordLines();
    if (const char* out = std::getenv("BRELVO_RECORD_VALUES_OUT"); out && *out) {
        std::ofstream file(out, std::ios::binary);
        for (const std::string& line : lines)
            file << line << '\n';
        GTEST_SKIP() << "table written to " << out;
    }
    std::vector<std::string> expected;
    std::istringstream table(ReadData("hibp/record_values.txt"));
    for (std::string line; std::getline(table, line);)
        expected.push_back(line);
    ASSERT_EQ(lines.size(), expected.size());
    ASSERT_EQ(lines.size(), 871u + 5u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "record " << i;
}

} // namespace
