/*
 * Tests FormatDateTime's format letters, quoting and twelve-hour clock, the empty format, dates
 * before the epoch, and how every date text and decoder treats values outside years 1 to 9999.
 * Each table is looped with the format or value as trace text, so a failure names its case.
 */
#include <gtest/gtest.h>

#include <limits>

#include "DateUtils.h"

using namespace vela;

namespace {

struct TFormatCase {
    const char* Format;
    const char* Expected;
};

// 2024-03-05 14:07:09.045, a Tuesday.
TDateTime Afternoon() { return EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45); }

TEST(FormatDateTime, Specifiers)
{
    // From 14:07:09.045: doubled letters pad to two digits, zzz to three (45 gives 045), single
    // letters do not pad, and am/pm keeps the case it is written in.
    const TFormatCase Cases[] = {
        {"yyyy-mm-dd", "2024-03-05"},
        {"d/m/yy", "5/3/24"},
        {"dd.mm.yyyy hh:nn:ss", "05.03.2024 14:07:09"},
        {"h:n:s.zzz", "14:7:9.045"},
        {"YYYY-MM-DD HH:NN", "2024-03-05 14:07"},  // letters in any case
        {"mmmm d, yyyy", "March 5, 2024"},
        {"ddd dd mmm", "Tue 05 Mar"},
        {"dddd", "Tuesday"},
        {"hh:nn am/pm", "02:07 pm"},
        {"h AM/PM", "2 PM"},
        {"h a/p", "2 p"},
        {"'Date:' yyyy \"at\" hh", "Date: 2024 at 14"},  // quoted text, both quotes
        {"yyyy 'open", "2024 open"},                     // unterminated quote runs to the end
        {"[yyyy]#", "[2024]#"},                          // other characters are copied
    };
    for (const auto& C : Cases) EXPECT_EQ(FormatDateTime(C.Format, Afternoon()), C.Expected) << C.Format;
}

TEST(FormatDateTime, TwelveHourClockAtMidnightAndNoon)
{
    const TDateTime Day = EncodeDate(2000, 1, 1);
    // On the twelve-hour clock hour 0 shows as 12 am and hour 12 as 12 pm; hh without am/pm keeps
    // the 24-hour 00.
    EXPECT_EQ(FormatDateTime("h:nn am/pm", Day), "12:00 am");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", Day + EncodeTime(12, 0, 0, 0)), "12:00 pm");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", Day + EncodeTime(23, 59, 0, 0)), "11:59 pm");
    EXPECT_EQ(FormatDateTime("hh:nn", Day + EncodeTime(0, 5, 0, 0)), "00:05");
}

TEST(FormatDateTime, EmptyFormatAndDatesBeforeTheEpoch)
{
    // With no format, a zero time part gives the date alone; a time adds it as hh:nn:ss.
    EXPECT_EQ(FormatDateTime("", EncodeDate(2024, 5, 6)), "2024-05-06");
    EXPECT_EQ(FormatDateTime("", EncodeDate(2024, 5, 6) + EncodeTime(8, 30, 0, 0)), "2024-05-06 08:30:00");
    // Negative day numbers: the week day and the calendar still hold.
    EXPECT_EQ(FormatDateTime("dddd yyyy-mm-dd", EncodeDate(1815, 6, 18)), "Sunday 1815-06-18");
}

// Values outside the calendar (years 1 to 9999) have no date: the texts give the raw number, and
// decoding says why it cannot.
TEST(FormatDateTime, ValuesOutsideTheCalendarShowTheirNumber)
{
    const double Inf = std::numeric_limits<double>::infinity();
    const struct {
        TDateTime Value;
        const char* Text;
    } Cases[] = {
        {1e300, "1E300"}, {-1e300, "-1E300"}, {2958466.0, "2958466"}, {-693594.0, "-693594"}, {Inf, "INF"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        // Every formatter gives the same raw number whatever the format, large values in exponent
        // form with a capital E.
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd", C.Value), C.Text);
        EXPECT_EQ(FormatDateTime("", C.Value), C.Text);
        EXPECT_EQ(DateToStr(C.Value), C.Text);
        EXPECT_EQ(TimeToStr(C.Value), C.Text);
        EXPECT_EQ(DateTimeToStr(C.Value), C.Text);
        int Y, M, D;
        EXPECT_THROW(DecodeDate(C.Value, Y, M, D), EConvertError);
        // Y is passed twice only as a scratch output.
        EXPECT_THROW(DecodeTime(C.Value, Y, M, D, Y), EConvertError);
    }
    EXPECT_FALSE(IsValidDateTime(std::numeric_limits<double>::quiet_NaN()));
    // The calendar's ends still decode.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 0, 0)),
              "9999-12-31 23:59");
    // Year 1 pads to four digits.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", EncodeDate(1, 1, 1)), "0001-01-01");
}

}  // namespace
