#include "Kalvum.Date.h"

#include "Platform.Exceptions.h"

#include <gtest/gtest.h>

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

TEST(IsoDate, ImpossibleDatesAndTimesRaise) {
    const char* cases[] = {
        "2015-13-01",          "2015-00-10", "2015-02-29",          "2015-10-32",
        "-015-10-20",          "0000-01-01", "2015-10-20T24:00:00", "2015-10-20T23:60:00",
        "2015-10-20T23:59:60", "2015-1-20"}; // read by position: month "1-", day "0"
    for (const char* text : cases)
        EXPECT_THROW(ISO_8601_2004_DateTime(text, false), EConvertError) << text;
}

} // namespace
