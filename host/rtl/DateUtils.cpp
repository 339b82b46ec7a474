/*
 * Formats a TDateTime by scanning the pattern left to right. The value is decoded once up front
 * into its parts, the weekday and the hour to show. At each position, a quoted run, an am/pm or
 * a/p marker, or a run of one specifier letter is consumed and its text appended. RunLength sets
 * how many characters a specifier consumes, and Pad zero-fills the numbers.
 */
#include "DateUtils.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace vela {

namespace {

const char* const MonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
const char* const DayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string Pad(int Value, int Width)
{
    char Buf[16];
    // For example, Pad(5, 2) gives "05", and a width of 1 leaves "12" as it is.
    std::snprintf(Buf, sizeof Buf, "%0*d", Width, Value);
    return Buf;
}

// How many times the letter at Pos repeats (case-insensitive), at most Max.
size_t RunLength(const std::string& F, size_t Pos, size_t Max)
{
    // Requires Pos < F.size(), because F[Pos] is read before the loop.
    const char C = static_cast<char>(std::tolower(static_cast<unsigned char>(F[Pos])));
    size_t N = 0;
    while (Pos + N < F.size() && N < Max && std::tolower(static_cast<unsigned char>(F[Pos + N])) == C) ++N;
    return N;
}

// Word must be in lower case, since each format character is lowered before the comparison.
bool StartsWithNoCase(const std::string& F, size_t Pos, const char* Word)
{
    for (size_t I = 0; Word[I]; ++I)
        if (Pos + I >= F.size() || std::tolower(static_cast<unsigned char>(F[Pos + I])) != Word[I]) return false;
    return true;
}

}  // namespace

std::string FormatDateTime(const std::string& Format, TDateTime Value)
{
    if (Format.empty() || !IsValidDateTime(Value)) return DateTimeToStr(Value);
    int Year, Month, Day, Hour, Min, Sec, MSec;
    DecodeDate(Value, Year, Month, Day);
    DecodeTime(Value, Hour, Min, Sec, MSec);
    // 1899-12-30 (day 0) was a Saturday.
    const long long DayNumber = static_cast<long long>(std::floor(Value));
    // Day 0 gives (0+6)%7 = 6, Saturday. The second modulo keeps negative days in range: day -8
    // gives (-2+7)%7 = 5, Friday. floor puts a negative fraction on the earlier day.
    const int WeekDay = static_cast<int>(((DayNumber + 6) % 7 + 7) % 7);

    // An am/pm marker anywhere in the format switches the hours to a 12-hour clock.
    bool Twelve = false;
    for (size_t I = 0; I < Format.size(); ++I)
        if (StartsWithNoCase(Format, I, "am/pm") || StartsWithNoCase(Format, I, "a/p")) Twelve = true;
    // Hours 0 and 12 show as 12, and 13 shows as 1.
    const int ShownHour = Twelve ? (Hour % 12 == 0 ? 12 : Hour % 12) : Hour;

    std::string Out;
    size_t I = 0;
    while (I < Format.size()) {
        const char C = Format[I];
        const char L = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
        if (C == '\'' || C == '"') {
            size_t End = Format.find(C, I + 1);
            if (End == std::string::npos) End = Format.size();
            Out += Format.substr(I + 1, End - I - 1);
            I = End + 1;
            continue;
        }
        if (StartsWithNoCase(Format, I, "am/pm")) {
            // Only the first letter sets the case, so "Am/pm" gives "AM" or "PM".
            const bool Upper = std::isupper(static_cast<unsigned char>(Format[I])) != 0;
            Out += Hour < 12 ? (Upper ? "AM" : "am") : (Upper ? "PM" : "pm");
            I += 5;
            continue;
        }
        if (StartsWithNoCase(Format, I, "a/p")) {
            const bool Upper = std::isupper(static_cast<unsigned char>(Format[I])) != 0;
            Out += Hour < 12 ? (Upper ? "A" : "a") : (Upper ? "P" : "p");
            I += 3;
            continue;
        }
        size_t N = 1;
        switch (L) {
        case 'y':
            N = RunLength(Format, I, 4);
            // A run of 3 also gives four digits, and a run of 1 gives two. A longer run splits:
            // "yyyyy" on 2024 gives "2024" followed by "24".
            Out += N >= 3 ? Pad(Year, 4) : Pad(Year % 100, 2);
            break;
        case 'm':
            N = RunLength(Format, I, 4);
            // Runs of 1 and 2 become the pad width. Month comes from DecodeDate, so the index is
            // Month - 1.
            Out += N == 4   ? std::string(MonthNames[Month - 1])
                   : N == 3 ? std::string(MonthNames[Month - 1], 3)
                            : Pad(Month, static_cast<int>(N));
            break;
        case 'd':
            N = RunLength(Format, I, 4);
            Out += N == 4   ? std::string(DayNames[WeekDay])
                   : N == 3 ? std::string(DayNames[WeekDay], 3)
                            : Pad(Day, static_cast<int>(N));
            break;
        case 'h':
            // Runs are capped at 2, so "hhh" is read as "hh" followed by "h".
            N = RunLength(Format, I, 2);
            Out += Pad(ShownHour, static_cast<int>(N));
            break;
        case 'n':
            N = RunLength(Format, I, 2);
            Out += Pad(Min, static_cast<int>(N));
            break;
        case 's':
            N = RunLength(Format, I, 2);
            Out += Pad(Sec, static_cast<int>(N));
            break;
        case 'z':
            N = RunLength(Format, I, 3);
            // Any run shorter than 3 is consumed whole and gives the number unpadded: "zz" with 7
            // ms gives "7".
            Out += N == 3 ? Pad(MSec, 3) : Pad(MSec, 1);
            break;
        // Other characters are copied one at a time, because N stays 1.
        default: Out += C; break;
        }
        I += N;
    }
    return Out;
}

}  // namespace vela
