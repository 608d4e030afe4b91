/*
 * Tests ISO_8601_2004_DateTime, which reads an ISO 8601 text into a TDateTime day count. Fixed
 * cases are compared against EncodeDate and EncodeDateTime. One test walks every day from year 1
 * to 9999 against the std::chrono calendar. The last test checks that fields out of range raise
 * EConvertError.
 */
#include "Kalvum.Date.h"

#include "Platform.Exceptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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

// Every day of every year the reader accepts, against the standard library's own calendar: the
// day count since 1899-12-30 and the time of day, each from arithmetic the reader does not share.
TEST(IsoDate, EveryDayOfEveryYearAsTheCalendarCountsIt) {
    using namespace std::chrono;
    // Subtracting this epoch turns each sys_days into the expected day count, with 1899-12-30 as
    // day 0.
    const sys_days epoch = sys_days(1899y / December / 30);
    const sys_days last = sys_days(year(9999) / December / 31);
    int mismatches = 0;
    int64_t checked = 0;
    for (sys_days d = sys_days(year(1) / January / 1); d <= last; d += days(1), ++checked) {
        const year_month_day date(d);
        // The time fields cycle with the day counter so that every value occurs. For checked = 24
        // the time is 00:48:35 (24 % 24, 168 % 60, 59 - 24).
        const int hour = static_cast<int>(checked % 24),
                  minute = static_cast<int>(checked * 7 % 60),
                  second = static_cast<int>(59 - checked % 60);
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                      unsigned(date.month()), unsigned(date.day()), hour, minute, second);
        const double expected = static_cast<double>((d - epoch).count()) +
                                (hour * 3600 + minute * 60 + second) / 86400.0;
        const TDateTime read = ISO_8601_2004_DateTime(text, false);
        // Every mismatch is counted, but only the first ten are reported.
        if (std::fabs(read - expected) > 1e-6 && ++mismatches <= 10)
            ADD_FAILURE() << text << " read as " << read << ", the calendar says " << expected;
    }
    // The number of days from 0001-01-01 to 9999-12-31 inclusive.
    EXPECT_EQ(checked, 3652059);
    EXPECT_EQ(mismatches, 0);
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
