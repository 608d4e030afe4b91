/*
 * Tests splitting and joining comma text, date encoding, decoding and formatting, and file-path
 * normalization. Dates are day counts starting at 0 on 1899-12-30.
 */
#include "Platform.CommaText.h"
#include "Platform.DateUtils.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"

#include <gtest/gtest.h>

namespace {

// A blank separates items just as a comma does, and blanks around items are dropped. Quotes keep
// blanks and commas inside an item, and a doubled quote stands for one quote.
TEST(CommaText, Reading) {
    struct Case {
        const char* Text;
        std::vector<std::string> Items;
    } cases[] = {
        {"", {}},
        {"a@b.example,c@d.example", {"a@b.example", "c@d.example"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"a b", {"a", "b"}},
        {"  a , b  ", {"a", "b"}},
        {"\"with blank\",\"quote \"\"q\"\"\",x", {"with blank", "quote \"q\"", "x"}},
        {"\"\"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadCommaText(c.Text), c.Items) << c.Text;
}

// Only items holding a blank, comma or quote get quoted. A trailing empty item leaves a trailing
// comma, which reads back as "".
TEST(CommaText, WritingRoundTrips) {
    const std::vector<std::string> items = {"plain", "with blank", "comma,inside", "q\"uote", ""};
    EXPECT_EQ(WriteCommaText(items),
              "plain,\"with blank\",\"comma,inside\",\"q\"\"uote\",");
    EXPECT_EQ(ReadCommaText(WriteCommaText(items)), items);
    EXPECT_EQ(WriteCommaText({}), "");
}

TEST(DateUtils, EncodeDecodeAndFormat) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    // 1970-01-01 falls 25569 days after 1899-12-30.
    EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
    EXPECT_EQ(EncodeDate(2000, 3, 1), 36586.0);
    // 2015 is not a leap year, so February 29 is rejected, while 2016 is a leap year and accepts
    // it.
    EXPECT_THROW(EncodeDate(2015, 2, 29), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2016, 2, 29));
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    const TDateTime t = EncodeDateTime(2026, 1, 5, 7, 8, 9, 10);
    const TDateTimeParts p = DecodeDateTime(t);
    EXPECT_EQ(p.Year, 2026);
    EXPECT_EQ(p.Month, 1);
    EXPECT_EQ(p.Day, 5);
    EXPECT_EQ(p.Hour, 7);
    EXPECT_EQ(p.MSec, 10);
    // Single-letter codes are not padded, so month 1 shows as "1" and day 5 as "5".
    EXPECT_EQ(FormatDateTime("Y-m-d hh:nn:ss", t), "26-1-5 07:08:09");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", t), "2026-01-05 07:08");
    // Seven d's give the long date with the month's full name.
    EXPECT_EQ(FormatDateTime("ddddddd", t), "5 January 2026");
    EXPECT_EQ(FormatDateTime("yy-mm-dd", t), "26-01-05");
    // Every field padded to its width, from one digit to four.
    const TDateTime early = EncodeDateTime(7, 3, 4, 0, 5, 6, 7);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", early), "0007-03-04 00:05:06.007");
    EXPECT_EQ(FormatDateTime("ddddd", early), "0007-03-04");
    // "yy" keeps the last two digits of 9999.
    EXPECT_EQ(FormatDateTime("yy", EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)), "99");
    EXPECT_EQ(FormatDateTime("yyyy z", EncodeDateTime(1000, 1, 1, 0, 0, 0, 120)), "1000 120");
}

TEST(Files, ExpandFileName) {
    // ".." drops the segment before it, and a trailing slash is kept.
    EXPECT_EQ(ExpandFileName("/opt/app/../Data/"), "/opt/Data/");
    // Backslashes are treated as separators and written out as slashes.
    EXPECT_EQ(ExpandFileName("/opt/app\\..\\Data\\x"), "/opt/Data/x");
    EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
}

} // namespace
