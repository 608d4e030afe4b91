#pragma once
// Dates in the formats of the user's locale (QLocale's default), for the screens. Values are
// formatted as they are stored: no time-zone conversion, and no zone name in the output.

#include "Platform.DateUtils.h"

#include <string>

// The locale's short date, a blank and its long time; only the date at exactly midnight.
std::string FormatLocaleDateTime(TDateTime value);
// The locale's long date, no time.
std::string FormatLocaleLongDate(TDateTime value);
