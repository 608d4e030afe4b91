#pragma once
// Date-time values as days since 1899-12-30, the fraction being the time of day.

#include <cstdint>
#include <string>

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
// Raise EConvertError for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0, MSec = 0;
    int DayOfWeek = 7; // 1 = Sunday
};
TDateTimeParts DecodeDateTime(TDateTime value);

// Local wall-clock time now.
TDateTime Now();
TDateTime UnixToDateTime(int64_t seconds);

// Format patterns, letters in either case: yyyy (four-digit year), yy or y (two-digit year),
// mm / m (month), dd / d (day), hh / h (hour), nn / n (minute), ss / s (second), zzz / z
// (milliseconds), ddddd (short date yyyy-mm-dd), ddddddd (long date "12 December 2026").
// Text in double or single quotes is copied; any other character stands for itself.
std::string FormatDateTime(const std::string& pattern, TDateTime value);

// A text written as "yyyy-mm-dd hh:nn:ss.zzz" (time optional) or a plain day count.
bool TryStrToDateTime(const std::string& text, TDateTime& result);
std::string DateTimeToStr(TDateTime value);
