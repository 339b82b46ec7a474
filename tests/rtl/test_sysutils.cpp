/*
 * Checks the SysUtils number and text routines against fixed expectations. FormatFloat gets a
 * parameterised table of format, value and expected text, separate checks for non-finite and
 * extreme values, a digit-by-digit comparison with printf at 15 significant digits, and a
 * random-format loop. FloatToStr, IntToStr, StrToInt, StrToFloat, the ASCII and Unicode case and
 * trim helpers, and Trunc and Round are each pinned by literal inputs and outputs. The tests share
 * no state, and the random loop always produces the same formats because its seed is fixed.
 */
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>
#include <limits>

using namespace vela;

namespace {

// One table row: the format, the value to format and the exact text expected. Value is long double
// so rows such as 1e20L reach FormatFloat at full precision.
struct TFormatCase {
    const char* Format;
    long double Value;
    const char* Expected;
};

// gtest finds this PrintTo by argument-dependent lookup in the same namespace and uses it to name
// a failing row; without it the row would be shown as raw bytes. The value is narrowed to double
// only for display.
void PrintTo(const TFormatCase& C, std::ostream* Os)
{
    *Os << "FormatFloat(\"" << C.Format << "\", " << static_cast<double>(C.Value) << ")";
}

// The fixture is empty and only carries the parameter type, so every row of each instantiation
// below becomes its own test.
class FormatFloatTable : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(FormatFloatTable, GivesExpectedText)
{
    const TFormatCase& C = GetParam();
    // The returned std::string is compared with the expected char pointer by content, not by
    // address.
    EXPECT_EQ(FormatFloat(C.Format, C.Value), C.Expected);
}

// Each format with 1234, -1234, 0.5 and 0.
INSTANTIATE_TEST_SUITE_P(
    Basic, FormatFloatTable,
    ::testing::Values(
        TFormatCase{"0", 1234, "1234"}, TFormatCase{"0", -1234, "-1234"}, TFormatCase{"0", 0.5, "1"},
        TFormatCase{"0", 0, "0"}, TFormatCase{"0.00", 1234, "1234.00"}, TFormatCase{"0.00", -1234, "-1234.00"},
        TFormatCase{"0.00", 0.5, "0.50"}, TFormatCase{"0.00", 0, "0.00"}, TFormatCase{"#.##", 1234, "1234"},
        TFormatCase{"#.##", -1234, "-1234"}, TFormatCase{"#.##", 0.5, ".5"}, TFormatCase{"#.##", 0, ""},
        TFormatCase{"#,##0.00", 1234, "1,234.00"}, TFormatCase{"#,##0.00", -1234, "-1,234.00"},
        TFormatCase{"#,##0.00", 0.5, "0.50"}, TFormatCase{"#,##0.00", 0, "0.00"},
        TFormatCase{"#,##0.00;(#,##0.00)", 1234, "1,234.00"}, TFormatCase{"#,##0.00;(#,##0.00)", -1234, "(1,234.00)"},
        TFormatCase{"#,##0.00;(#,##0.00)", 0.5, "0.50"}, TFormatCase{"#,##0.00;(#,##0.00)", 0, "0.00"},
        TFormatCase{"#,##0.00;;Zero", 1234, "1,234.00"}, TFormatCase{"#,##0.00;;Zero", -1234, "-1,234.00"},
        TFormatCase{"#,##0.00;;Zero", 0.5, "0.50"}, TFormatCase{"#,##0.00;;Zero", 0, "Zero"},
        TFormatCase{"0.000E+00", 1234, "1.234E+03"}, TFormatCase{"0.000E+00", -1234, "-1.234E+03"},
        TFormatCase{"0.000E+00", 0.5, "5.000E-01"}, TFormatCase{"0.000E+00", 0, "0.000E+00"},
        TFormatCase{"#.###E-0", 1234, "1.234E3"}, TFormatCase{"#.###E-0", -1234, "-1.234E3"},
        TFormatCase{"#.###E-0", 0.5, "5E-1"}, TFormatCase{"#.###E-0", 0, "0E0"}));

// Rows that pin edge cases. For "0.00" with 1.005, the double just below 1.005 becomes
// 1.00500000000000 at 15 digits and then rounds half away from zero to "1.01". For
// "0;(0);Z;extra", the fourth section leaves the first three in effect: 0 gives "Z" and 5 gives
// "5".
INSTANTIATE_TEST_SUITE_P(
    Extra, FormatFloatTable,
    ::testing::Values(
        // Padding, literals, placement of digits between literals.
        TFormatCase{"000", 7, "007"}, TFormatCase{"'Page '0", 3, "Page 3"}, TFormatCase{"\"<\"0\">\"", 12, "<12>"},
        TFormatCase{"00-00", 1234, "12-34"}, TFormatCase{"0 kg", 12345, "12345 kg"},
        TFormatCase{"#,##0", 1234567, "1,234,567"}, TFormatCase{"#,##0", 123, "123"}, TFormatCase{"0,000", 7, "0,007"},
        TFormatCase{".00", 12.5, "12.50"}, TFormatCase{"0.0#0", 1.5, "1.500"}, TFormatCase{"0.##", 1.5, "1.5"},
        TFormatCase{"0.##", 2, "2"},
        // Large values print every integer digit.
        TFormatCase{"0", 1e15L, "1000000000000000"}, TFormatCase{"0", 1e20L, "100000000000000000000"},
        TFormatCase{"#,##0", 1e15L, "1,000,000,000,000,000"},
        // Rounding half away from zero on the 15-digit decimal value.
        TFormatCase{"0.00", 1.005, "1.01"}, TFormatCase{"0.00", 0.125, "0.13"}, TFormatCase{"0.00", -0.125, "-0.13"},
        TFormatCase{"0", 2.5, "3"}, TFormatCase{"0", -2.5, "-3"}, TFormatCase{"0", 1.4999, "1"},
        TFormatCase{"0.0", 9.96, "10.0"}, TFormatCase{"0.00", 0.005, "0.01"}, TFormatCase{"0.0000", 1.0 / 3, "0.3333"},
        TFormatCase{"0.00000000000000000000", 1.0 / 3, "0.33333333333333300000"},
        // Scientific forms.
        TFormatCase{"00.00E+00", 1234, "12.34E+02"}, TFormatCase{"0.00e-00", 1234, "1.23e03"},
        TFormatCase{"0.00E+00", 9.996, "1.00E+01"}, TFormatCase{"0.0E+0", 1.5e-300, "1.5E-300"},
        TFormatCase{"0.00E+00 'units'", 1234, "1.23E+03 units"},
        // Value that rounds to zero: no minus sign, and the zero section when there is one.
        TFormatCase{"0.00", -0.001, "0.00"}, TFormatCase{"0", -0.4, "0"}, TFormatCase{"0.000", -0.001, "-0.001"},
        TFormatCase{"0.00;(0.00)", -0.001, "0.00"}, TFormatCase{"0.00;(0.00);Zero", -0.001, "Zero"},
        TFormatCase{"0.00;;Zero", 0.001, "Zero"}, TFormatCase{"0.00;0.0000;Zero", -0.001, "0.0010"},
        TFormatCase{"0.00", -0.0, "0.00"},
        // Empty sections fall back to the first; an empty first section to the general form.
        TFormatCase{"0;;", -5, "-5"}, TFormatCase{"0;(0);", 0, "0"}, TFormatCase{";(0)", 5, "5"},
        TFormatCase{";(0)", -5, "(5)"}, TFormatCase{";", 1.5, "1.5"}, TFormatCase{"", 1234.5, "1234.5"},
        // Malformed formats.
        TFormatCase{"0'abc", 5, "5abc"}, TFormatCase{"0'a;b", -5, "-5a;b"}, TFormatCase{"'abc", 5, "abc"},
        TFormatCase{"abc", 5, "abc"}, TFormatCase{"abc", -5, "abc"}, TFormatCase{"0;;n.a.", 0, "n.a."},
        TFormatCase{"0.0.0", 1.25, "1.25"}, TFormatCase{"0..", 1.5, "2"}, TFormatCase{"0.0E+", 1234, "1.2E+3"},
        TFormatCase{"0E+E+", 1234, "1E+3E+"}, TFormatCase{"E+0", 12, "E+12"}, TFormatCase{"0E+00#0x", 5, "5E+00x"},
        TFormatCase{"0;(0);Z;extra", 0, "Z"}, TFormatCase{"0;(0);Z;extra", 5, "5"}));

// The format strings tried range from empty to three sections to an unclosed quote, and NaN and
// the infinities give the same fixed texts for every one of them.
TEST(FormatFloat, NonFiniteValuesIgnoreTheFormat)
{
    const long double Inf = std::numeric_limits<long double>::infinity();
    for (const char* Format : {"", "0.00", "#,##0;(#,##0);Zero", "'x"}) {
        EXPECT_EQ(FormatFloat(Format, std::numeric_limits<long double>::quiet_NaN()), "NAN") << Format;
        EXPECT_EQ(FormatFloat(Format, Inf), "INF") << Format;
        EXPECT_EQ(FormatFloat(Format, -Inf), "-INF") << Format;
    }
}

// The largest long double printed with "0" must show every integer digit: the first 15 significant
// digits and then only zeros.
TEST(FormatFloat, ExtremeMagnitudesDoNotBreak)
{
    const long double Max = std::numeric_limits<long double>::max();
    const std::string Text = FormatFloat("0", Max);
    EXPECT_EQ(Text.size(), 4933u);
    EXPECT_EQ(Text.substr(0, 15), "118973149535723");
    EXPECT_EQ(Text.find_first_not_of('0', 15), std::string::npos);
    // A denormal rounds to zero in fixed notation, but the scientific form still finds its
    // exponent and keeps the sign.
    EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<long double>::denorm_min()), "0.00");
    EXPECT_EQ(FormatFloat("0.0E+0", -std::numeric_limits<long double>::denorm_min()), "-3.6E-4951");
}

// Digits at 15 significant places, correctly rounded, whichever way they are found: checked
// against printf's "%.14Le" for amounts with few decimals (taken from an integer), values near
// the limits of that path, and values with many digits.
TEST(FormatFloat, FifteenSignificantDigitsAgreeWithPrintf)
{
    // The hand-picked values sit where digit finding is hardest. 999999999999999.5 carries into a
    // new leading digit at 15 places, 1e15 and 1e16 lie just past 15 integer digits, and 2.675 and
    // 1.005 have binary values just below a decimal half.
    std::vector<long double> Values = {0.1L,
                                       0.3L,
                                       1.0L / 3,
                                       2.0L / 3,
                                       123456.789L,
                                       1e-5L,
                                       5e-7L,
                                       999999999999999.0L,
                                       999999999999999.5L,
                                       1e15L,
                                       1e16L,
                                       0.5L,
                                       2.675L,
                                       1.005L,
                                       84250.0L,
                                       -0.05L,
                                       -1e-20L,
                                       4e20L,
                                       1234567.1234567L,
                                       0.000001L};
    // Three fixed series of 2000 values each. For K = 1, the first gives 7919 / 100 = 79.19, an
    // amount in cents. The second gives 104729 / 1000000 = 0.104729, with six decimals. The third
    // mixes division by 7 and by 3 to get long digit strings. With K below 2000, every product
    // fits in long long.
    for (long long K = 0; K < 2000; ++K) {
        Values.push_back((K * 7919 % 100003) / 100.0L);                                       // amounts in cents
        Values.push_back((K * 104729 % 10000019) / 1000000.0L);                               // six decimals
        Values.push_back((K * 15485863 % 1000003) / 7.0L + static_cast<long double>(K) / 3);  // many digits
    }
    for (long double V : Values) {
        char Buf[64];
        // "%.14Le" prints one digit before the point and 14 after, 15 significant digits in all,
        // with a lowercase e and an exponent of at least two digits.
        std::snprintf(Buf, sizeof Buf, "%.14Le", V);
        std::string Expected = Buf;
        const size_t E = Expected.find('e');
        const int Exp = std::atoi(Expected.c_str() + E + 1);
        // Rewrites the exponent in the "E+0" style: a capital E, an explicit sign and no leading
        // zeros. So "e+05" becomes "E+5", and exponent 0 gives "E+0" because Exp < 0 is false.
        Expected = Expected.substr(0, E) + "E" + (Exp < 0 ? "-" : "+") + std::to_string(std::abs(Exp));
        // Fourteen zeros after the point match printf's precision digit for digit.
        EXPECT_EQ(FormatFloat("0.00000000000000E+0", V), Expected) << Buf;
    }
}

// General form: at most 15 significant digits with trailing zeros dropped, so 0.1 + 0.2 shows
// "0.3". Plain notation covers 0.0001 and 999999999999999, but 1E-5 and 1E15 switch to scientific.
// The exponent has no plus sign and no leading zeros, and negative zero prints "0".
TEST(FloatToStr, ShortestGeneralForm)
{
    const struct {
        long double Value;
        const char* Expected;
    } Cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1234, "1234"},
        {-3.25, "-3.25"},
        {0.5, "0.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {999999999999999.0, "999999999999999"},
        {1e15L, "1E15"},
        {1e20L, "1E20"},
        {123456789012345678.0L, "1.23456789012346E17"},
        {-2.5e-300, "-2.5E-300"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<long double>::infinity(), "-INF"},
    };
    // The value is cast to double only for the failure message.
    for (const auto& C : Cases) EXPECT_EQ(FloatToStr(C.Value), C.Expected) << static_cast<double>(C.Value);
}

TEST(IntToStr, ConvertsWholeRange)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
    // The magnitude of the int64 minimum does not fit in int64_t, so this row checks that its
    // digits still come out right.
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::max()), "9223372036854775807");
}

TEST(StrToInt, AcceptsDecimalAndHex)
{
    // Accepted forms: spaces and tabs around the number, one optional sign, and a '$' prefix for
    // hex with either letter case.
    EXPECT_EQ(StrToInt("123"), 123);
    EXPECT_EQ(StrToInt("  -45\t"), -45);
    EXPECT_EQ(StrToInt("+7"), 7);
    EXPECT_EQ(StrToInt("$ff"), 255);
    // "$8000000000000000" is rejected below, so a hex value is read as a magnitude within the
    // int64 range and not as a bit pattern.
    EXPECT_EQ(StrToInt("-$7FFFFFFFFFFFFFFF"), -std::numeric_limits<int64_t>::max());
    EXPECT_EQ(StrToInt("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(StrToInt("9223372036854775807"), std::numeric_limits<int64_t>::max());
}

TEST(StrToInt, RejectsWhatIsNotAnInteger)
{
    // Rejected: empty or blank text, trailing junk, inner spaces, lone or doubled signs, empty or
    // bad hex, the C "0x" prefix, decimals and exponents, and values one past either end of the
    // range, including a long overflow followed by junk.
    for (const char* Bad :
         {"", "  ", "12a", "1 2", "-", "+-1", "--1", "$", "$g", "0x10", "1.0", "1e3", "9223372036854775808",
          "-9223372036854775809", "$8000000000000000", "99999999999999999999999", "99999999999999999999999x"})
        EXPECT_THROW(StrToInt(Bad), EConvertError) << "'" << Bad << "'";
    try {
        StrToInt("12a");
        FAIL() << "no exception";
    } catch (const EConvertError& E) {
        // The message quotes the input exactly as given.
        EXPECT_EQ(E.Message(), "'12a' is not a valid integer value");
    }
}

TEST(StrToFloat, ParsesPointNotation)
{
    // The point is the decimal separator, and surrounding spaces are trimmed. Digits may be
    // missing on one side of the point, and the exponent sign is optional. Underflow quietly gives
    // 0, and a zero mantissa with a huge exponent is 0, not overflow.
    EXPECT_EQ(StrToFloat("1.5"), 1.5L);
    EXPECT_EQ(StrToFloat(" -2.25 "), -2.25L);
    EXPECT_EQ(StrToFloat("+.5"), 0.5L);
    EXPECT_EQ(StrToFloat("3."), 3.0L);
    EXPECT_EQ(StrToFloat("1e3"), 1000.0L);
    EXPECT_EQ(StrToFloat("2.5E-2"), 0.025L);
    EXPECT_EQ(StrToFloat("1E+2"), 100.0L);
    EXPECT_EQ(StrToFloat("0.1"), 0.1L);
    EXPECT_EQ(StrToFloat("1e-99999"), 0.0L);
    EXPECT_EQ(StrToFloat("0e99999"), 0.0L);
}

TEST(StrToFloat, RejectsWhatIsNotANumber)
{
    // A comma separator, the words inf and nan, hex floats and exponents that overflow are all
    // rejected, unlike the underflow accepted above.
    for (const char* Bad : {"", "x", ".", "-", "1,5", "1.2.3", "1e", "1e+", "e5", "1 2", "inf", "nan", "0x1p3", "--1",
                            "1e99999", "-1e5000", "12a"})
        EXPECT_THROW(StrToFloat(Bad), EConvertError) << "'" << Bad << "'";
    try {
        StrToFloat("x");
        FAIL() << "no exception";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "'x' is not a valid floating point value");
    }
}

// Full Unicode case mapping of UTF-8, where the byte length may change in either direction, and
// four-byte sequences are mapped too.
TEST(CaseAndTrim, UnicodeCaseMappingForExpressions)
{
    struct {
        const char* Text;
        const char* Upper;
        const char* Lower;
    } Cases[] = {
        {"Zoë, Łódź", "ZOË, ŁÓDŹ", "zoë, łódź"},
        {"straße", "STRASSE", "straße"},                      // one letter becomes two
        {"ﬁne", "FINE", "ﬁne"},                               // a ligature expands
        {"Ἀθῆναι Σ", "ἈΘΗ͂ΝΑΙ Σ", "ἀθῆναι σ"},                 // a lone sigma is not a word's end
        {"ΟΔΥΣΣΕΥΣ", "ΟΔΥΣΣΕΥΣ", "οδυσσευς"},                 // the final sigma
        {"Москва", "МОСКВА", "москва"},                       // Cyrillic
        {"İstanbul", "İSTANBUL", "i̇stanbul"},                 // dotted capital I keeps its dot
        {"東京 and カナ", "東京 AND カナ", "東京 and カナ"},  // no case: unchanged
        {"𐐨𐐩", "𐐀𐐁", "𐐨𐐩"},                                   // outside the basic plane
        {"", "", ""},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(AnsiUpperCase(C.Text), C.Upper) << C.Text;
        EXPECT_EQ(AnsiLowerCase(C.Text), C.Lower) << C.Text;
    }
    // Bytes that are not UTF-8 (a lone continuation byte, an overlong '/', a surrogate, a cut
    // sequence) pass through while the letters round them are mapped.
    for (const std::string Bad : {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xC3"})
        EXPECT_EQ(AnsiUpperCase("a" + Bad + "b"), "A" + Bad + "B") << Bad.size();
}

TEST(CaseAndTrim, AsciiOnlyAndBytePositionsKept)
{
    const std::string Utf8 = "Seite \xC3\xA4\xC3\x84 page";  // "Seite äÄ page"
    // UpperCase and LowerCase change only ASCII letters, so multi-byte sequences and the byte
    // length stay as they were. The characters '`', '{', '@' and '[' sit just outside the letter
    // ranges.
    EXPECT_EQ(UpperCase(Utf8), "SEITE \xC3\xA4\xC3\x84 PAGE");
    EXPECT_EQ(LowerCase("PaGe : 1 / Z@["), "page : 1 / z@[");
    EXPECT_EQ(UpperCase("a`z{"), "A`Z{");
    EXPECT_EQ(UpperCase(Utf8).size(), Utf8.size());

    EXPECT_TRUE(SameText("Page", "pAGE"));
    EXPECT_TRUE(SameText("", ""));
    EXPECT_FALSE(SameText("Page", "Pages"));
    EXPECT_FALSE(SameText("\xC3\xA4", "\xC3\x84"));  // ä and Ä differ: only ASCII folds
    // '@' and '`' differ by the same bit as an ASCII case pair but are not letters, so they must
    // not fold.
    EXPECT_FALSE(SameText("@", "`"));

    // Trim drops spaces, tabs, line ends and the control byte 0x01 from both ends, working on
    // single bytes only.
    EXPECT_EQ(Trim("  \t\r\n x y \x01"), "x y");
    EXPECT_EQ(Trim(" \t "), "");
    EXPECT_EQ(Trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");  // UTF-8 bytes stay
}

TEST(TruncAndRound, RoundingRules)
{
    EXPECT_EQ(Trunc(2.9L), 2);
    EXPECT_EQ(Trunc(-2.9L), -2);
    // Round goes half away from zero in both directions, and a value just below one half must
    // round down to 0, not up.
    EXPECT_EQ(Round(2.5L), 3);
    EXPECT_EQ(Round(-2.5L), -3);
    EXPECT_EQ(Round(0.49999999999999994L), 0);
    EXPECT_EQ(Round(-0.4L), 0);
    // The exact int64 limits convert without throwing.
    EXPECT_EQ(Trunc(-9223372036854775808.0L), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Trunc(9223372036854775807.0L), std::numeric_limits<int64_t>::max());
}

TEST(TruncAndRound, OutOfRangeThrows)
{
    const long double Inf = std::numeric_limits<long double>::infinity();
    const long double NaN = std::numeric_limits<long double>::quiet_NaN();
    // Every value here lies outside int64 before any rounding, or is not finite, so Trunc and
    // Round must both throw.
    for (const long double V : {9223372036854775808.0L, -9223372036854775809.0L, 1e20L, Inf, -Inf, NaN}) {
        EXPECT_THROW(Trunc(V), EConvertError) << static_cast<double>(V);
        EXPECT_THROW(Round(V), EConvertError) << static_cast<double>(V);
    }
    // Rounds up past the largest value.
    EXPECT_THROW(Round(9223372036854775807.5L), EConvertError);
}

}  // namespace

namespace {

// Any format gives some text for any value: no exception, no hang.
TEST(FormatFloatRobustness, AnyFormatGivesText)
{
    // The alphabet holds each format metacharacter plus a letter, a space and '%'. Each format is
    // 0 to 11 characters long, the length taken from the seed before it is advanced.
    const std::string Alphabet = "0#.,;Ee+-'\"x %";
    const long double Values[] = {0, -0.0L, 1234.5678L, -0.001L, 1e300L, -1e-300L, 0.5L, 999.995L};
    uint32_t Seed = 99;
    // Inside this loop the name Round refers to the counter, not to the vela function.
    for (int Round = 0; Round < 3000; ++Round) {
        std::string Format;
        for (int N = static_cast<int>(Seed % 12); N > 0; --N) {
            // A linear congruential step on uint32_t, whose wraparound is well defined. Bits from
            // 16 upward are used because the low bits of this generator repeat quickly.
            Seed = Seed * 1103515245u + 12345u;
            Format += Alphabet[(Seed >> 16) % Alphabet.size()];
        }
        Seed = Seed * 1103515245u + 12345u;
        // The values cover signed zero, huge and tiny magnitudes and the rounding edge 999.995. A
        // hang would stall the test, since no check here limits its time.
        for (long double V : Values) EXPECT_NO_THROW((void)FormatFloat(Format, V)) << Format;
    }
}

}  // namespace
