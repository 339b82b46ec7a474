/*
 * Checks the variant and calendar routines through table-driven and single-call expectations.
 * Equality cases are rows of two values and the expected answer, each run through VarSameValue
 * with its label. The other tests pin ordering, copy independence, conversions in both directions
 * and the failures they raise, and date text that must survive a round trip or be rejected with
 * EConvertError.
 */
#include <gtest/gtest.h>

#include "Variants.h"

using namespace vela;

namespace {

// One row of the equality table: What is streamed into the failure message, so a failing row names
// itself.
struct TEqualityCase {
    const char* What;
    Variant A, B;
    bool Equal;
};

TEST(Variants, EqualityFollowsTheDataAccessRules)
{
    // A leap day, so the date case only holds if EncodeDate accepts 29 February in a leap year.
    const TDateTime Day = EncodeDate(2024, 2, 29);
    const TEqualityCase Cases[] = {
        {"null = null", Null, Null, true},
        {"null <> empty string", Null, "", false},
        {"null <> 0", Null, 0, false},
        {"0 <> null", 0, Null, false},
        {"strings by characters", "abc", "abc", true},
        {"strings are case-sensitive", "abc", "ABC", false},
        {"a trailing blank counts", "abc", "abc ", false},
        {"integers by value", 5, int64_t(5), true},
        {"integer and double by value", 5, 5.0, true},
        {"doubles exactly", 2.5, 2.5, true},
        {"doubles without tolerance", 0.1 + 0.2, 0.3, false},
        {"currency by value", Currency{12345000}, Currency{12345000}, true},
        {"currency and double", Currency{12345000}, 1234.5, true},
        {"currency differs", Currency{12345000}, Currency{12345001}, false},
        {"dates by value", Variant::FromDate(Day), Variant::FromDate(Day), true},
        {"booleans", true, true, true},
        {"booleans differ", true, false, false},
        {"boolean is not a number", true, 1, false},
        {"string is not a number", "5", 5, false},
    };
    // Every row runs even after one fails, because EXPECT_EQ does not stop the loop.
    for (const auto& C : Cases) EXPECT_EQ(VarSameValue(C.A, C.B), C.Equal) << C.What;
}

TEST(Variants, OrderAndCopy)
{
    EXPECT_EQ(VarCmp(1, 2), vrLessThan);
    EXPECT_EQ(VarCmp("b", "a"), vrGreaterThan);
    // A string and an integer are expected to be unordered (vrNotEqual), not compared by text or
    // by number.
    EXPECT_EQ(VarCmp("1", 1), vrNotEqual);
    // Reassigning Original after the copy must leave Copy's text and type untouched.
    Variant Original = std::string("text");
    Variant Copy = VarCopy(Original);
    Original = 7;
    EXPECT_EQ(Copy.AsString(), "text");
    EXPECT_EQ(Copy.VarType(), TVarType::varString);
}

TEST(Variants, Conversions)
{
    EXPECT_EQ(Variant(Null).AsString(), "");
    EXPECT_EQ(Variant(42).AsString(), "42");
    EXPECT_EQ(Variant(2.5).AsString(), "2.5");
    EXPECT_EQ(Variant(true).AsString(), "True");
    // Currency holds a scaled integer: 15000 shows as 1.5, and the equality table pairs 12345000
    // with 1234.5, so one unit is 10000.
    EXPECT_EQ(Variant(Currency{15000}).AsString(), "1.5");
    EXPECT_EQ(Variant("12").AsInteger(), 12);
    // 2.5 is expected to become 3, so the conversion rounds rather than truncates.
    EXPECT_EQ(Variant(2.5).AsInteger(), 3);
    EXPECT_TRUE(Variant("true").AsBoolean());
    EXPECT_THROW(Variant("abc").AsInteger(), EConvertError);
    EXPECT_THROW(Variant("maybe").AsBoolean(), EConvertError);
    // 1e300 is too large for the scaled currency integer, so the conversion must raise rather than
    // wrap.
    EXPECT_THROW(Variant(1e300).AsCurrency(), EConvertError);
}

TEST(Variants, CalendarRoundTrips)
{
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    // 2000-02-28 to 2000-03-01 spans 29 February, so the difference is 2 days, not 1.
    EXPECT_EQ(EncodeDate(2000, 3, 1) - EncodeDate(2000, 2, 28), 2.0);  // 2000 is a leap year
    // Includes the extreme years 0001 and 9999, and 1850, which falls before day 0.
    for (const char* Text : {"1999-12-31", "2024-02-29", "0001-01-01", "9999-12-31", "1850-06-15"})
        EXPECT_EQ(DateToStr(StrToDateTime(Text)), Text);
    EXPECT_EQ(DateTimeToStr(StrToDateTime("2024-05-06 07:08:09")), "2024-05-06 07:08:09");
    // A time alone parses, and its text gains zero seconds.
    EXPECT_EQ(TimeToStr(StrToDateTime("13:45")), "13:45:00");
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(StrToDateTime("2024-13-01"), EConvertError);
    EXPECT_THROW(StrToDateTime("yesterday"), EConvertError);
    // Stored forms with and without digits where digits are looked for directly.
    for (const auto& [Text, Shown] :
         std::initializer_list<std::pair<const char*, const char*>>{{"2024-05-06T07:08:09", "2024-05-06 07:08:09"},
                                                                    {" 2024-05-06 07:08:09 ", "2024-05-06 07:08:09"},
                                                                    {"2024-05-06 07:08:09.5", "2024-05-06 07:08:09"},
                                                                    {"2024-05-06 7:08", "2024-05-06 07:08:00"},
                                                                    {"2024-5-06 07:08:09", nullptr},
                                                                    {"2024-02-30", nullptr},
                                                                    {"2024-05-06 24:00:00", nullptr},
                                                                    {"2024-05-06 07:60:00", nullptr},
                                                                    {"2024-05-0x", nullptr},
                                                                    {"2024-05-06 07:08:0x", nullptr}}) {
        // A null Shown marks text that must be rejected. Accepted forms include a T separator,
        // surrounding blanks, a dropped fraction and a one-digit hour. A one-digit month, 30
        // February, hour 24 and minute 60 must all fail.
        if (Shown)
            EXPECT_EQ(DateTimeToStr(StrToDateTime(Text)), Shown) << Text;
        else
            EXPECT_THROW(StrToDateTime(Text), EConvertError) << Text;
    }
}

}  // namespace
