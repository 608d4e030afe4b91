/*
 * Keeps a moment as a double: whole days since 1899-12-30, plus the time of day as a fraction of a
 * day. Encoding counts days from 0001-01-01 and subtracts DateDelta. DecodeDateTime reverses this
 * through the 400-, 100-, 4- and 1-year cycles. FormatDateTime and TryStrToDateTime both read and
 * write values only through these parts. For a negative date the time is laid away from zero, so
 * the fraction always gives the time of day.
 */
#include "Platform.DateUtils.h"

#include "Platform.Exceptions.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Days from 0001-01-01 to 1899-12-30.
constexpr int64_t DateDelta = 693594;

const char* const LongMonthNames[] = {"January", "February", "March",     "April",
                                      "May",     "June",     "July",      "August",
                                      "September", "October", "November", "December"};

// Zero-padded to `width` digits. By hand: lists format thousands of dates, and printf's
// parsing of its format costs several times the digits themselves.
std::string Pad(int value, int width) {
    // Sixteen chars hold any int of up to ten digits. A negative value or a wider width goes to
    // snprintf. The output is padded, never cut: Pad(7,3) is "007" and Pad(12345,2) is "12345".
    char buffer[16];
    if (value < 0 || width > 10) {
        std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
        return buffer;
    }
    char* const end = buffer + sizeof buffer;
    char* start = end;
    do {
        *--start = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (end - start < width)
        *--start = '0';
    return std::string(start, end);
}

} // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; it indexes the table unchecked.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    // Days before each month in a common year; a leap year adds one from March on.
    static constexpr int DaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int64_t days = day + DaysBefore[month - 1] + (month > 2 && IsLeapYear(year) ? 1 : 0);
    const int64_t y = year - 1;
    // Adds the leap days of the full years before. For example 1899-12-30 gives 364 + 30 +
    // 1898*365 + 474 - 18 + 4 = 693594, and minus DateDelta that is 0.
    days += y * 365 + y / 4 - y / 100 + y / 400;
    result = static_cast<double>(days - DateDelta);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        return false;
    result = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError("Invalid date: " + std::to_string(year) + "-" + std::to_string(month) +
                            "-" + std::to_string(day));
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime result;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        throw EConvertError("Invalid time: " + std::to_string(hour) + ":" + std::to_string(minute) +
                            ":" + std::to_string(second) + "." + std::to_string(msec));
    return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, minute, second, msec);
    // Date -1 with 06:00 gives -1.25, not -0.75, so the magnitude's fraction is still the time.
    return date >= 0 ? date + time : date - time;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
    TDateTimeParts parts;
    // Round to whole milliseconds first so 23:59:59.9996 does not show as second 60.
    const int64_t totalMs = static_cast<int64_t>(std::llround(std::fabs(value) * MSecsPerDay));
    // The day is taken from the magnitude and its sign put back afterwards, so the milliseconds of
    // the day never go negative.
    int64_t dayNumber = totalMs / 86400000;
    int64_t msOfDay = totalMs % 86400000;
    if (value < 0)
        dayNumber = -dayNumber;
    parts.Hour = static_cast<int>(msOfDay / 3600000);
    parts.Minute = static_cast<int>(msOfDay / 60000 % 60);
    parts.Second = static_cast<int>(msOfDay / 1000 % 60);
    parts.MSec = static_cast<int>(msOfDay % 1000);

    // Day 0 gives ((-1 % 7) + 7) % 7 + 1 = 7 and day 1 gives 1. The result is kept in 1..7 for
    // negative days too.
    parts.DayOfWeek = static_cast<int>(((dayNumber - 1) % 7 + 7) % 7) + 1;
    int64_t d = dayNumber + DateDelta - 1; // days since 0001-01-01
    // Days before 0001-01-01 leave the date fields as TDateTimeParts starts them.
    if (d < 0)
        return parts;
    int64_t y = 1;
    // 146097 days make 400 years, 36524 make 100, 1461 make 4 and 365 make 1. A quotient of 4
    // happens only on the last day of a leap year, which the clamp keeps there. For example d =
    // 1460 in a 4-year cycle gives 4, clamped to 3, leaving d = 365: the 31st of December of the
    // fourth year.
    int64_t n400 = d / 146097;
    d %= 146097;
    int64_t n100 = d / 36524;
    if (n100 == 4)
        n100 = 3;
    d -= n100 * 36524;
    int64_t n4 = d / 1461;
    d %= 1461;
    int64_t n1 = d / 365;
    if (n1 == 4)
        n1 = 3;
    d -= n1 * 365;
    y += n400 * 400 + n100 * 100 + n4 * 4 + n1;
    int month = 1;
    // Here d is the 0-based day of the year; whole months are taken off it.
    while (d >= DaysInMonth(static_cast<int>(y), month)) {
        d -= DaysInMonth(static_cast<int>(y), month);
        ++month;
    }
    parts.Year = static_cast<int>(y);
    parts.Month = month;
    parts.Day = static_cast<int>(d) + 1;
    return parts;
}

TDateTime Now() {
    const auto now = std::chrono::system_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Whole seconds go through localtime_r for the local calendar. The milliseconds are added
    // separately.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, static_cast<int>(ms % 1000));
}

// 25569 is the day number of 1970-01-01 (719163 - 693594). The seconds are taken as they are, with
// no local offset.
TDateTime UnixToDateTime(int64_t seconds) { return 25569.0 + static_cast<double>(seconds) / 86400.0; }

std::string FormatDateTime(const std::string& pattern, TDateTime value) {
    const TDateTimeParts p = DecodeDateTime(value);
    std::string out;
    out.reserve(pattern.size() + 8);
    size_t i = 0;
    // Counts how long a run of the same letter is, in either case, from i. The run's length picks
    // the form: yy gives two digits, yyy or more gives four.
    auto run = [&](char lower) {
        size_t n = 0;
        while (i + n < pattern.size() && (pattern[i + n] | 0x20) == lower)
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        const char c = pattern[i];
        const char lower = static_cast<char>(c | 0x20);
        // Text in single or double quotes is copied without them. An unclosed quote copies the
        // rest of the pattern.
        if (c == '"' || c == '\'') {
            const size_t end = pattern.find(c, i + 1);
            const size_t stop = end == std::string::npos ? pattern.size() : end;
            out.append(pattern, i + 1, stop - i - 1);
            i = stop == pattern.size() ? stop : stop + 1;
            continue;
        }
        size_t n = 0;
        switch (lower) {
        case 'y':
            n = run('y');
            out += n >= 3 ? Pad(p.Year, 4) : Pad(p.Year % 100, 2);
            break;
        case 'm':
            n = run('m');
            out += n >= 2 ? Pad(p.Month, 2) : std::to_string(p.Month);
            break;
        case 'd':
            n = run('d');
            // Six or more d give day, month name and year. Five d give year-month-day with zero
            // padding.
            if (n >= 6)
                out += std::to_string(p.Day) + " " + LongMonthNames[p.Month - 1] + " " +
                       std::to_string(p.Year);
            else if (n == 5)
                out += Pad(p.Year, 4) + "-" + Pad(p.Month, 2) + "-" + Pad(p.Day, 2);
            else
                out += n >= 2 ? Pad(p.Day, 2) : std::to_string(p.Day);
            break;
        case 'h':
            n = run('h');
            out += n >= 2 ? Pad(p.Hour, 2) : std::to_string(p.Hour);
            break;
        case 'n':
            n = run('n');
            out += n >= 2 ? Pad(p.Minute, 2) : std::to_string(p.Minute);
            break;
        case 's':
            n = run('s');
            out += n >= 2 ? Pad(p.Second, 2) : std::to_string(p.Second);
            break;
        case 'z':
            n = run('z');
            out += n >= 3 ? Pad(p.MSec, 3) : std::to_string(p.MSec);
            break;
        default:
            // Any other character is copied alone. m always means the month; minutes are n.
            out += c;
            n = 1;
        }
        i += n;
    }
    return out;
}

bool TryStrToDateTime(const std::string& text, TDateTime& result) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    int consumed = 0;
    // Exactly ten characters must make the date, so a one-digit month or day fails the %n check.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) == 3 &&
        consumed == 10) {
        TDateTime date;
        if (!TryEncodeDate(y, mo, d, date))
            return false;
        if (text.size() == 10) {
            result = date;
            return true;
        }
        int tail = 0;
        const char* rest = text.c_str() + 10;
        // The leading blank in the format lets any whitespace, or none, separate date and time.
        if (std::sscanf(rest, " %2d:%2d:%2d%n", &h, &mi, &s, &tail) != 3)
            return false;
        if (rest[tail] == '.' && std::sscanf(rest + tail, ".%3d", &ms) != 1)
            return false;
        TDateTime time;
        if (!TryEncodeTime(h, mi, s, ms, time))
            return false;
        result = date >= 0 ? date + time : date - time;
        return true;
    }
    double number = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // Otherwise the whole text must be one number in from_chars form, taken as the value itself.
    auto [ptr, ec] = std::from_chars(first, last, number);
    if (ec != std::errc() || ptr != last || text.empty())
        return false;
    result = number;
    return true;
}

// This is the pattern FormatDateTime reads as year-month-day, then hours, minutes, seconds and
// milliseconds.
std::string DateTimeToStr(TDateTime value) { return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value); }
