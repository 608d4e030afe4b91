#include "Kalvum.Date.h"

#include <algorithm>
#include <string_view>

namespace {

// A whole field as a signed decimal number, or the default.
int ReadField(std::string_view field, int defaultValue) {
    size_t i = 0;
    const bool negative = !field.empty() && field[0] == '-';
    if (!field.empty() && (field[0] == '-' || field[0] == '+'))
        i = 1;
    if (i == field.size())
        return defaultValue;
    int value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return defaultValue;
        value = value * 10 + (field[i] - '0');
    }
    return negative ? -value : value;
}

// The characters from `pos` on, at most `count`; empty beyond the end.
std::string_view Field(std::string_view text, size_t pos, size_t count) {
    return pos < text.size() ? text.substr(pos, count) : std::string_view();
}

// Reads a two-character time field and drops it with its colon; 0 when fewer than two remain.
int TakeTimeField(std::string_view& rest) {
    if (rest.size() < 2)
        return 0;
    const int value = ReadField(rest.substr(0, 2), 0);
    rest.remove_prefix(std::min<size_t>(3, rest.size()));
    return value;
}

} // namespace

TDateTime ISO_8601_2004_DateTime(std::string_view text, bool /*Flag*/) {
    const int year = ReadField(Field(text, 0, 4), 1899);
    const int month = ReadField(Field(text, 5, 2), 1);
    const int day = ReadField(Field(text, 8, 2), 1);
    std::string_view time = Field(text, 11, std::string_view::npos);
    const int hour = TakeTimeField(time);
    const int minute = TakeTimeField(time);
    const int second = time.size() >= 2 ? ReadField(time.substr(0, 2), 0) : 0;
    // This runs for three dates of every breach read: the checked forms, which throw, only for a
    // date or time that does not exist.
    TDateTime date, dayTime;
    if (TryEncodeDate(year, month, day, date) && TryEncodeTime(hour, minute, second, 0, dayTime))
        return date + dayTime;
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}
