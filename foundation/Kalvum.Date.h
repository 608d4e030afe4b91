#pragma once
// Dates of the breach service: "2015-10-20" or "2015-10-25T13:57:41Z".

#include "Platform.DateUtils.h"

#include <string_view>

// Reads the fields by their fixed positions; a missing or unreadable field takes its default
// (year 1899, month 1, day 1, time 0). Any zone after the seconds is ignored and the clock time
// used as it stands. `Flag` changes nothing. Raises EConvertError for a date or time that does
// not exist.
TDateTime ISO_8601_2004_DateTime(std::string_view Text, bool Flag = false);
