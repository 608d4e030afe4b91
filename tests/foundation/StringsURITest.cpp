/*
 * Checks PercentEncode and EscapeURL. PercentEncode writes every byte its predicate rejects as %XX
 * with upper-case hex digits and reads bytes as unsigned. EscapeURL escapes spaces, zero bytes and
 * a bare percent sign, and leaves the URL's delimiters as they are.
 */
#include "Kalvum.Downloader.h"
#include "Kalvum.Strings.URI.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(PercentEncodeTest, EncodesEveryByteThePredicateRejects) {
    const auto unreserved = [](unsigned char c) { return IsURIUnreserved(c); };
    struct Case {
        std::string Text, Encoded;
    } cases[] = {
        {"", ""},
        {"aZ09-._~", "aZ09-._~"},
        {"a b/c", "a%20b%2Fc"},
        {"\xC3\xA9\xFF\x7F", "%C3%A9%FF%7F"}, // upper-case digits, bytes above 0x7F unsigned
        {"x\0y"s, "x%00y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentEncode(c.Text, unreserved), c.Encoded) << c.Encoded;
    EXPECT_EQ(PercentEncode("a b", [](unsigned char) { return true; }), "a b");
}

TEST(PercentEncodeTest, EscapeUrlKeepsTheShapeOfTheUrl) {
    EXPECT_EQ(EscapeURL("https://h.example/p q?a=1&b=%#f"), "https://h.example/p%20q?a=1&b=%25#f");
    // The s suffix makes a std::string that keeps the zero byte and the text after it. A plain
    // literal would stop at the zero.
    EXPECT_EQ(EscapeURL("/a\0b"s), "/a%00b");
}
