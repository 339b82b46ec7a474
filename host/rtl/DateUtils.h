// Formatting dates and times.
#pragma once

#include <string>

#include "Variants.h"

namespace vela {

// Formats a date and time by a pattern. Specifiers (letters in any case):
//   yyyy  year, four digits          yy  year, last two digits
//   mmmm  month name (January)       mmm month abbreviation (Jan)
//   mm    month, two digits          m   month
//   dddd  day name (Monday)          ddd day abbreviation (Mon)
//   dd    day, two digits            d   day
//   hh    hour, two digits           h   hour
//   nn    minute, two digits         n   minute
//   ss    second, two digits         s   second
//   zzz   milliseconds, three digits z   milliseconds
//   am/pm the hour on a 12-hour clock followed by "am" or "pm" in the case written ("AM/PM" gives
//         "AM"); a/p likewise gives "a" or "p"
// 'm' always means the month and 'n' the minute. Text in single or double quotes is copied
// without its quotes; every other character is copied as it is. An empty format gives
// DateTimeToStr(Value), and so does a value outside the calendar (its raw number). Names are English. Never throws for
// a malformed format: an unterminated quote runs to the end of the format.
std::string FormatDateTime(const std::string& Format, TDateTime Value);

}  // namespace vela
