#include "Kalvum.Date.h"

#include "Platform.Exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(IsoDate, ReadsTheServiceDates) {
    struct Case {
        const char* Text;
        TDateTime Expected;
    } cases[] = {
        {"2015-10-20", EncodeDate(2015, 10, 20)},
        {"2015-10-25T13:57:41Z", EncodeDateTime(2015, 10, 25, 13, 57, 41, 0)},
        {"2015-10-25T13:57:41+02:00", EncodeDateTime(2015, 10, 25, 13, 57, 41, 0)},
        {"2015-10-25T13:57:41.987Z", EncodeDateTime(2015, 10, 25, 13, 57, 41, 0)},
        {"", EncodeDate(1899, 1, 1)},
        {"2015", EncodeDate(2015, 1, 1)},
        {"2015-10", EncodeDate(2015, 10, 1)},
        {"2015-10-20T", EncodeDate(2015, 10, 20)},
        {"2015-10-20T13", EncodeDateTime(2015, 10, 20, 13, 0, 0, 0)},
        {"2015-10-20T1", EncodeDate(2015, 10, 20)},
        {"2015-10-20T1x:05:00", EncodeDateTime(2015, 10, 20, 0, 5, 0, 0)},
        {"2015-10-20T13:57", EncodeDateTime(2015, 10, 20, 13, 57, 0, 0)},
        {"2016-02-29", EncodeDate(2016, 2, 29)},
        {"0001-01-01", EncodeDate(1, 1, 1)},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ISO_8601_2004_DateTime(c.Text, false), c.Expected) << '"' << c.Text << '"';
}

// Every day of a common and a leap year, and the ends of the range, read exactly as the date
// and time the library encodes.
TEST(IsoDate, EveryDayAsTheLibraryEncodesIt) {
    for (const int year : {1, 1900, 2000, 2023, 2024, 9999})
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= DaysInMonth(year, month); ++day) {
                char text[32];
                std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day,
                              day % 24, (day * 7) % 60, 59 - day);
                EXPECT_EQ(ISO_8601_2004_DateTime(text, false),
                          EncodeDate(year, month, day) +
                              EncodeTime(day % 24, (day * 7) % 60, 59 - day, 0))
                    << text;
            }
}

TEST(IsoDate, ImpossibleDatesAndTimesRaise) {
    const char* cases[] = {
        "2015-13-01",          "2015-00-10", "2015-02-29",          "2015-10-32",
        "-015-10-20",          "0000-01-01", "2015-10-20T24:00:00", "2015-10-20T23:60:00",
        "2015-10-20T23:59:60", "2015-1-20"}; // read by position: month "1-", day "0"
    for (const char* text : cases)
        EXPECT_THROW(ISO_8601_2004_DateTime(text, false), EConvertError) << text;
}

} // namespace
