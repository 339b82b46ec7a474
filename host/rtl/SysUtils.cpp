// Number and string routines of the run-time library.
//
// Numbers are turned into text through their decimal digits taken at 15 significant digits
// (TDecimal below); every rounding that a format asks for is then done on those decimal digits,
// half away from zero, so that 1.005 shown with two decimals gives 1.01 although the binary
// value lies a little below 1.005.
#include "SysUtils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace vela {

namespace {

constexpr int SignificantDigits = 15;

// A non-negative number as Value = 0.Digits x 10^Exp. Digits has no trailing zeros; zero is an
// empty Digits with Exp 0.
struct TDecimal {
    std::string Digits;
    int Exp = 0;

    bool IsZero() const { return Digits.empty(); }
};

// The decimal digits of |Value|, a finite number, at 15 significant digits.
TDecimal Decompose(long double Value)
{
    TDecimal D;
    if (Value == 0) return D;
    // Values with few decimals (amounts, quantities: most of what reports show) come straight
    // from an integer: when |Value| * 10^k rounds to a whole N below 10^15, N / 10^k has at most
    // 15 significant digits and lies within 10^-19 of Value, so it is Value rounded to 15
    // digits.
    static constexpr long double Powers[] = {1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L, 100000.0L, 1000000.0L};
    const long double A = std::fabs(Value);
    for (int K = 0; K < 7; ++K) {
        const long double P = A * Powers[K];
        if (P >= 1e15L) break;
        const int64_t N = static_cast<int64_t>(P);
        if (static_cast<long double>(N) != P) continue;
        D.Digits = std::to_string(N);
        D.Exp = static_cast<int>(D.Digits.size()) - K;
        while (D.Digits.back() == '0') D.Digits.pop_back();
        return D;
    }
    char Buf[64];
    // "d.dddddddddddddde[+-]x": correctly rounded to 15 significant digits (as printf's "%.14Le"
    // gives it, at a fraction of its cost).
    const auto [End, Ec] =
        std::to_chars(Buf, Buf + sizeof Buf, std::fabs(Value), std::chars_format::scientific, SignificantDigits - 1);
    const std::string Text(Buf, Ec == std::errc() ? End : Buf);
    const std::size_t EPos = Text.find('e');
    D.Digits = Text.substr(0, 1) + Text.substr(2, EPos - 2);
    D.Exp = std::atoi(Text.c_str() + EPos + 1) + 1;
    while (!D.Digits.empty() && D.Digits.back() == '0') D.Digits.pop_back();
    if (D.Digits.empty()) D.Exp = 0;
    return D;
}

// D rounded half away from zero so that only its first Keep digits remain (Keep may be zero or
// negative: then the number is rounded at a place left of its first digit).
TDecimal RoundDigits(const TDecimal& D, long long Keep)
{
    if (D.IsZero() || Keep >= static_cast<long long>(D.Digits.size())) return D;
    if (Keep < 0) return TDecimal{};
    TDecimal R;
    R.Exp = D.Exp;
    R.Digits = D.Digits.substr(0, static_cast<std::size_t>(Keep));
    if (D.Digits[static_cast<std::size_t>(Keep)] >= '5') {
        // Add one at the last kept digit; a carry out of the first digit adds a digit in front.
        std::size_t I = R.Digits.size();
        while (I > 0 && R.Digits[I - 1] == '9') {
            R.Digits[I - 1] = '0';
            --I;
        }
        if (I == 0) {
            R.Digits.insert(R.Digits.begin(), '1');
            ++R.Exp;
        } else {
            ++R.Digits[I - 1];
        }
    }
    while (!R.Digits.empty() && R.Digits.back() == '0') R.Digits.pop_back();
    if (R.Digits.empty()) R.Exp = 0;
    return R;
}

// The digit of D at Pos, counted from the first digit (0), '0' outside the stored digits.
char DigitAt(const TDecimal& D, long long Pos)
{
    if (Pos < 0 || Pos >= static_cast<long long>(D.Digits.size())) return '0';
    return D.Digits[static_cast<std::size_t>(Pos)];
}

// ---------------------------------------------------------------------------------------------
// The number-format language.
//
// A section is read into a list of items. Its parts, from left to right: the integer part
// (placeholders before the first '.'), the decimal part (placeholders after it) and, for a
// scientific format, the exponent and the text after it.
//
// Choices for formats that say little or too much (none of them throws or loops):
// - Only the first '.' is the decimal point; a later '.' is dropped and the placeholders after
//   it stay decimal placeholders ("0.0.0" shows two decimals).
// - A ',' before the decimal point switches on grouping by three and is not printed itself; a
//   ',' in the decimal part is dropped.
// - E+ E- e+ e- mark the exponent only after at least one digit placeholder, and only the first
//   one does; any other E or e is copied as text. With no '0' after the sign the exponent is
//   printed in as many digits as it needs. Placeholders after the exponent are dropped; other
//   characters there are copied.
// - Grouping does not apply to the mantissa of a scientific format.
// - A quote that is never closed takes the rest of the format, ';' included, as text.
// - A section without any digit placeholder is copied as text ('.', ',' and E included, quotes
//   removed) and the number is not printed, nor its minus sign ("0;;n.a." shows "n.a." for 0).
// - Sections after the third are ignored. A chosen section that is empty falls back to the
//   first; when the first is empty too, the number is shown in its general form (FloatToStr).
// ---------------------------------------------------------------------------------------------

enum class TItemKind { Literal, IntDigit, DecimalPoint, DecDigit, Exponent };

struct TItem {
    TItemKind Kind;
    std::string Text;       // Literal: the text; Exponent: "E" or "e"
    bool Zero = false;      // IntDigit, DecDigit: a '0' placeholder (not '#')
    bool PlusSign = false;  // Exponent: E+ (always print the sign)
    int ExpDigits = 0;      // Exponent: the least number of exponent digits
};

struct TSection {
    std::vector<TItem> Items;
    int IntCount = 0;  // integer placeholders
    int MinInt = 0;    // integer digits always shown (from the first '0' on)
    int DecCount = 0;  // decimal placeholders
    int MinDec = 0;    // decimal digits always shown (up to the last '0')
    bool Grouping = false;
    bool Scientific = false;
    bool HasPlaceholders() const { return IntCount + DecCount > 0; }
};

// Splits Format at the ';' that lie outside quotes; at most three sections are kept.
std::vector<std::string> SplitSections(const std::string& Format)
{
    std::vector<std::string> Sections(1);
    char Quote = 0;
    for (const char C : Format) {
        if (Quote) {
            if (C == Quote) Quote = 0;
        } else if (C == '\'' || C == '"') {
            Quote = C;
        } else if (C == ';') {
            if (Sections.size() == 3) break;
            Sections.emplace_back();
            continue;
        }
        Sections.back() += C;
    }
    return Sections;
}

void AddLiteral(TSection& S, const std::string& Text)
{
    if (Text.empty()) return;
    if (!S.Items.empty() && S.Items.back().Kind == TItemKind::Literal)
        S.Items.back().Text += Text;
    else
        S.Items.push_back({TItemKind::Literal, Text});
}

TSection ParseSection(const std::string& Text)
{
    TSection S;
    enum { IntPart, DecPart, AfterExponent } Part = IntPart;
    int FirstIntZero = -1;
    int LastDecZero = -1;
    const std::size_t N = Text.size();
    std::size_t I = 0;
    while (I < N) {
        const char C = Text[I];
        if (C == '\'' || C == '"') {
            std::size_t End = Text.find(C, I + 1);
            if (End == std::string::npos) End = N;
            AddLiteral(S, Text.substr(I + 1, End - I - 1));
            I = End + 1;
            continue;
        }
        if (C == '0' || C == '#') {
            if (Part == IntPart) {
                if (C == '0' && FirstIntZero < 0) FirstIntZero = S.IntCount;
                ++S.IntCount;
                S.Items.push_back({TItemKind::IntDigit, "", C == '0'});
            } else if (Part == DecPart) {
                if (C == '0') LastDecZero = S.DecCount;
                ++S.DecCount;
                S.Items.push_back({TItemKind::DecDigit, "", C == '0'});
            }
            ++I;
            continue;
        }
        if (C == '.' && Part != AfterExponent) {
            if (Part == IntPart) {
                Part = DecPart;
                S.Items.push_back({TItemKind::DecimalPoint, ""});
            }
            ++I;
            continue;
        }
        if (C == ',' && Part != AfterExponent) {
            if (Part == IntPart) S.Grouping = true;
            ++I;
            continue;
        }
        if ((C == 'E' || C == 'e') && Part != AfterExponent && I + 1 < N &&
            (Text[I + 1] == '+' || Text[I + 1] == '-') && S.HasPlaceholders()) {
            TItem Exp{TItemKind::Exponent, std::string(1, C)};
            Exp.PlusSign = Text[I + 1] == '+';
            I += 2;
            while (I < N && Text[I] == '0') {
                ++Exp.ExpDigits;
                ++I;
            }
            S.Items.push_back(Exp);
            S.Scientific = true;
            Part = AfterExponent;
            continue;
        }
        AddLiteral(S, std::string(1, C));
        ++I;
    }
    S.MinInt = FirstIntZero < 0 ? 0 : S.IntCount - FirstIntZero;
    S.MinDec = LastDecZero + 1;
    return S;
}

// The section's text with every placeholder, separator and quote taken as text.
std::string LiteralText(const std::string& Text)
{
    std::string Out;
    char Quote = 0;
    for (const char C : Text) {
        if (Quote) {
            if (C == Quote)
                Quote = 0;
            else
                Out += C;
        } else if (C == '\'' || C == '"') {
            Quote = C;
        } else {
            Out += C;
        }
    }
    return Out;
}

// The digits of a number as a section shows them.
struct TShown {
    std::string Int;   // integer digits, padded with zeros to the section's minimum
    std::string Frac;  // decimal digits, trailing '#' zeros dropped
    long long Exponent = 0;
    bool IsZero = true;
};

TShown ShowFixed(const TSection& S, const TDecimal& D)
{
    const TDecimal R = RoundDigits(D, static_cast<long long>(D.Exp) + S.DecCount);
    TShown Shown;
    Shown.IsZero = R.IsZero();
    for (long long P = 0; P < R.Exp; ++P) Shown.Int += DigitAt(R, P);
    if (static_cast<int>(Shown.Int.size()) < S.MinInt) Shown.Int.insert(0, S.MinInt - Shown.Int.size(), '0');
    for (int J = 0; J < S.DecCount; ++J) Shown.Frac += DigitAt(R, static_cast<long long>(R.Exp) + J);
    while (static_cast<int>(Shown.Frac.size()) > S.MinDec && Shown.Frac.back() == '0') Shown.Frac.pop_back();
    return Shown;
}

TShown ShowScientific(const TSection& S, const TDecimal& D)
{
    const TDecimal R = RoundDigits(D, S.IntCount + S.DecCount);
    TShown Shown;
    Shown.IsZero = R.IsZero();
    Shown.Exponent = R.IsZero() ? 0 : static_cast<long long>(R.Exp) - S.IntCount;
    for (int P = 0; P < S.IntCount; ++P) Shown.Int += DigitAt(R, P);
    for (int J = 0; J < S.DecCount; ++J) Shown.Frac += DigitAt(R, S.IntCount + J);
    while (static_cast<int>(Shown.Frac.size()) > S.MinDec && Shown.Frac.back() == '0') Shown.Frac.pop_back();
    return Shown;
}

TShown Show(const TSection& S, const TDecimal& D) { return S.Scientific ? ShowScientific(S, D) : ShowFixed(S, D); }

// Writes the section with the shown digits in place of its placeholders. Integer digits are
// matched to the integer placeholders from the right; digits beyond the placeholders all go
// to the first one (or, without integer placeholders, just before the decimal point).
std::string Render(const TSection& S, const TShown& Shown)
{
    const long long L = static_cast<long long>(Shown.Int.size());
    const bool Grouping = S.Grouping && !S.Scientific;
    std::string Out;
    // Appends the integer digits whose places, counted from the right from 0, lie in [Lo, Hi].
    auto EmitInt = [&](long long Hi, long long Lo) {
        for (long long K = std::min(Hi, L - 1); K >= Lo; --K) {
            Out += Shown.Int[static_cast<std::size_t>(L - 1 - K)];
            if (Grouping && K > 0 && K % 3 == 0) Out += ',';
        }
    };
    int IntSeen = 0;
    int DecSeen = 0;
    for (const TItem& Item : S.Items) {
        switch (Item.Kind) {
        case TItemKind::Literal: Out += Item.Text; break;
        case TItemKind::IntDigit: {
            const long long Place = S.IntCount - 1 - IntSeen;
            EmitInt(IntSeen == 0 ? L - 1 : Place, Place);
            ++IntSeen;
            break;
        }
        case TItemKind::DecimalPoint:
            if (S.IntCount == 0) EmitInt(L - 1, 0);
            if (!Shown.Frac.empty()) Out += '.';
            break;
        case TItemKind::DecDigit:
            if (DecSeen < static_cast<int>(Shown.Frac.size())) Out += Shown.Frac[static_cast<std::size_t>(DecSeen)];
            ++DecSeen;
            break;
        case TItemKind::Exponent: {
            Out += Item.Text;
            if (Shown.Exponent < 0)
                Out += '-';
            else if (Item.PlusSign)
                Out += '+';
            std::string Digits = std::to_string(Shown.Exponent < 0 ? -Shown.Exponent : Shown.Exponent);
            if (static_cast<int>(Digits.size()) < Item.ExpDigits) Digits.insert(0, Item.ExpDigits - Digits.size(), '0');
            Out += Digits;
            break;
        }
        }
    }
    return Out;
}

std::string ConvertErrorText(const std::string& S, const char* What) { return "'" + S + "' is not a valid " + What; }

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

char ToLower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

char ToUpper(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

// An integer-valued V converted to int64_t; EConvertError when it lies outside the range.
int64_t ToInt64(long double Whole, long double Value)
{
    // -2^63 and 2^63 are exact in every floating-point type.
    constexpr long double Lo = -9223372036854775808.0L;
    constexpr long double Hi = 9223372036854775808.0L;
    if (!(Whole >= Lo && Whole < Hi))
        throw EConvertError(FloatToStr(Value) + " is out of the range of a 64-bit integer");
    return static_cast<int64_t>(Whole);
}

}  // namespace

// Which section a value uses: a negative value its negative section, zero its zero section,
// each falling back to the first when absent or empty; the first section puts a '-' in front of
// a negative value. A value counts as zero when it shows as zero at the digits of the section
// it would otherwise use (0.001 with "0.00;(0.00);Zero" gives "Zero", -0.001 with "0.00" gives
// "0.00" with no minus sign): the zero section and the absent minus then say the same thing as
// the digits.
std::string FormatFloat(const std::string& Format, long double Value)
{
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
    if (Format.empty()) return FloatToStr(Value);

    // A report formats every value of a field with one format: the last one's sections are kept.
    thread_local std::string LastFormat;
    thread_local std::vector<std::string> Sections;
    thread_local std::vector<std::optional<TSection>> Parsed;
    if (Format != LastFormat) {
        Sections = SplitSections(Format);
        Parsed.assign(Sections.size(), std::nullopt);
        LastFormat = Format;
    }
    const auto ParsedSection = [&](std::size_t Index) -> const TSection& {
        if (!Parsed[Index]) Parsed[Index] = ParseSection(Sections[Index]);
        return *Parsed[Index];
    };
    auto Usable = [&](std::size_t Index) { return Index < Sections.size() && !Sections[Index].empty(); };
    const TDecimal D = Decompose(Value);

    std::size_t Index = 0;
    if (!D.IsZero() && Value < 0 && Usable(1)) Index = 1;
    TSection S = ParsedSection(Index);
    TShown Shown = Show(S, D);
    // Literal-only sections show no digits; they count as showing the value rounded to an integer.
    const bool ShowsZero = S.HasPlaceholders() ? Shown.IsZero : RoundDigits(D, D.Exp).IsZero();
    if (ShowsZero && Index != (Usable(2) ? 2 : 0)) {
        Index = Usable(2) ? 2 : 0;
        S = ParsedSection(Index);
        Shown = Show(S, TDecimal{});
    }
    if (Sections[Index].empty()) return FloatToStr(Value);
    if (!S.HasPlaceholders()) return LiteralText(Sections[Index]);
    const bool Minus = Index == 0 && Value < 0 && !Shown.IsZero;
    return (Minus ? "-" : "") + Render(S, Shown);
}

std::string FloatToStr(long double Value)
{
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
    const TDecimal D = Decompose(Value);
    if (D.IsZero()) return "0";
    std::string Out = Value < 0 ? "-" : "";
    const long long SciExp = static_cast<long long>(D.Exp) - 1;
    if (SciExp >= SignificantDigits || SciExp < -4) {
        Out += D.Digits[0];
        if (D.Digits.size() > 1) Out += "." + D.Digits.substr(1);
        return Out + "E" + std::to_string(SciExp);
    }
    if (D.Exp <= 0) return Out + "0." + std::string(static_cast<std::size_t>(-D.Exp), '0') + D.Digits;
    for (int P = 0; P < D.Exp; ++P) Out += DigitAt(D, P);
    if (static_cast<int>(D.Digits.size()) > D.Exp) Out += "." + D.Digits.substr(static_cast<std::size_t>(D.Exp));
    return Out;
}

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

// Blanks around the number are ignored. After an optional sign comes either decimal digits or
// '$' and hexadecimal digits. The magnitude must fit in an int64_t in both notations (so
// "$FFFFFFFFFFFFFFFF" is out of range, not -1).
int64_t StrToInt(const std::string& S)
{
    const std::string T = Trim(S);
    std::size_t I = 0;
    bool Negative = false;
    if (I < T.size() && (T[I] == '+' || T[I] == '-')) {
        Negative = T[I] == '-';
        ++I;
    }
    int Base = 10;
    if (I < T.size() && T[I] == '$') {
        Base = 16;
        ++I;
    }
    if (I == T.size()) throw EConvertError(ConvertErrorText(S, "integer value"));
    uint64_t Magnitude = 0;
    const char* Begin = T.data() + I;
    const char* End = T.data() + T.size();
    // from_chars would accept a second sign; the digits must start right here.
    if (!IsDigit(*Begin) && !(Base == 16 && std::isxdigit(static_cast<unsigned char>(*Begin))))
        throw EConvertError(ConvertErrorText(S, "integer value"));
    const auto [Ptr, Err] = std::from_chars(Begin, End, Magnitude, Base);
    if (Ptr != End) throw EConvertError(ConvertErrorText(S, "integer value"));
    const uint64_t Limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (Negative ? 1 : 0);
    if (Err == std::errc::result_out_of_range || Magnitude > Limit)
        throw EConvertError(ConvertErrorText(S, "integer value") + " (out of range)");
    return Negative ? static_cast<int64_t>(0 - Magnitude) : static_cast<int64_t>(Magnitude);
}

// Blanks around the number are ignored. The text is an optional sign, digits with an optional
// '.' (at least one digit, before or after it), and an optional exponent: 'E' or 'e', an
// optional sign and digits. The decimal point is always '.', whatever the C locale says.
// A number too large for long double is an error; one too small for it gives zero.
long double StrToFloat(const std::string& S)
{
    const std::string T = Trim(S);
    const std::size_t N = T.size();
    std::size_t I = 0;
    bool Negative = false;
    if (I < N && (T[I] == '+' || T[I] == '-')) {
        Negative = T[I] == '-';
        ++I;
    }
    const std::size_t Start = I;
    std::size_t MantissaDigits = 0;
    long long LeadingZeros = -1;  // mantissa digits before the first nonzero one
    long long IntDigits = 0;
    bool SeenPoint = false;
    for (; I < N && (IsDigit(T[I]) || (T[I] == '.' && !SeenPoint)); ++I) {
        if (T[I] == '.') {
            SeenPoint = true;
            continue;
        }
        ++MantissaDigits;
        if (!SeenPoint) ++IntDigits;
        if (T[I] != '0' && LeadingZeros < 0) LeadingZeros = static_cast<long long>(MantissaDigits) - 1;
    }
    if (MantissaDigits == 0) throw EConvertError(ConvertErrorText(S, "floating point value"));
    if (I < N && (T[I] == 'E' || T[I] == 'e')) {
        std::size_t J = I + 1;
        if (J < N && (T[J] == '+' || T[J] == '-')) ++J;
        if (J == N || !IsDigit(T[J])) throw EConvertError(ConvertErrorText(S, "floating point value"));
        while (J < N && IsDigit(T[J])) ++J;
        I = J;
    }
    if (I != N) throw EConvertError(ConvertErrorText(S, "floating point value"));

    long double Result = 0;
    const auto [Ptr, Err] = std::from_chars(T.data() + Start, T.data() + N, Result);
    if (Err == std::errc::result_out_of_range) {
        // Too large or too small: tell them apart by the decimal magnitude of the text, the
        // number being 0.ddd x 10^Exp10 with a nonzero first d.
        long long Exp10 = IntDigits - LeadingZeros;
        const std::size_t EPos = T.find_first_of("eE", Start);
        if (EPos != std::string::npos) {
            const char* E = T.data() + EPos + 1;
            if (*E == '+') ++E;
            long long Written = 0;
            if (std::from_chars(E, T.data() + N, Written).ec == std::errc::result_out_of_range)
                Written =
                    *E == '-' ? std::numeric_limits<long long>::min() / 2 : std::numeric_limits<long long>::max() / 2;
            Exp10 += Written;
        }
        if (Exp10 > 0) throw EConvertError(ConvertErrorText(S, "floating point value") + " (out of range)");
        Result = 0;
    } else if (Err != std::errc() || Ptr != T.data() + N) {
        throw EConvertError(ConvertErrorText(S, "floating point value"));
    }
    return Negative ? -Result : Result;
}

std::string UpperCase(const std::string& S)
{
    std::string Out = S;
    for (char& C : Out) C = ToUpper(C);
    return Out;
}

std::string LowerCase(const std::string& S)
{
    std::string Out = S;
    for (char& C : Out) C = ToLower(C);
    return Out;
}

void AppendUtf8(std::string& S, uint32_t Code)
{
    if (Code < 0x80) {
        S += static_cast<char>(Code);
    } else if (Code < 0x800) {
        S += static_cast<char>(0xC0 | (Code >> 6));
        S += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        S += static_cast<char>(0xE0 | (Code >> 12));
        S += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        S += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        S += static_cast<char>(0xF0 | (Code >> 18));
        S += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
        S += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        S += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

namespace {

struct TCaseMapping {
    uint32_t From, To;
};
struct TCaseExpansion {
    uint32_t From;
    uint32_t To[3];
};

#include "CaseTables.inc"

// The code point that starts at S[I] and its length in bytes; length 0 when the bytes there are
// not well-formed UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::pair<uint32_t, std::size_t> DecodeUtf8(const std::string& S, std::size_t I)
{
    const auto Byte = [&](std::size_t K) { return static_cast<unsigned char>(S[K]); };
    const unsigned char B0 = Byte(I);
    if (B0 < 0x80) return {B0, 1};
    std::size_t Len = B0 >= 0xF0 ? 4 : B0 >= 0xE0 ? 3 : B0 >= 0xC0 ? 2 : 0;
    if (Len == 0 || B0 > 0xF4 || I + Len > S.size()) return {0, 0};
    uint32_t Code = B0 & (0x7F >> Len);
    for (std::size_t K = 1; K < Len; ++K) {
        if ((Byte(I + K) & 0xC0) != 0x80) return {0, 0};
        Code = (Code << 6) | (Byte(I + K) & 0x3F);
    }
    static constexpr uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Code < Least[Len] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return {0, 0};
    return {Code, Len};
}

template <std::size_t N> const TCaseMapping* FindSingle(const TCaseMapping (&Table)[N], uint32_t Code)
{
    const TCaseMapping* It = std::lower_bound(std::begin(Table), std::end(Table), Code,
                                              [](const TCaseMapping& M, uint32_t C) { return M.From < C; });
    return It != std::end(Table) && It->From == Code ? It : nullptr;
}

template <std::size_t N> const TCaseExpansion* FindMulti(const TCaseExpansion (&Table)[N], uint32_t Code)
{
    const TCaseExpansion* It = std::lower_bound(std::begin(Table), std::end(Table), Code,
                                                [](const TCaseExpansion& M, uint32_t C) { return M.From < C; });
    return It != std::end(Table) && It->From == Code ? It : nullptr;
}

// A letter that has a case: one of the tables maps it, or it is what one maps to.
bool IsCased(uint32_t Code)
{
    if (Code < 0x80) return (Code | 0x20) >= 'a' && (Code | 0x20) <= 'z';
    return FindSingle(UpperSingle, Code) || FindSingle(LowerSingle, Code) || FindMulti(UpperMulti, Code);
}

// Marks and apostrophes that do not end a word for the final sigma.
bool IsCaseIgnorable(uint32_t Code)
{
    return Code == '\'' || Code == 0x2019 || Code == 0xB7 || (Code >= 0x300 && Code <= 0x36F);
}

std::vector<uint32_t> CodePoints(const std::string& S, std::vector<std::size_t>& Lengths)
{
    std::vector<uint32_t> Codes;
    for (std::size_t I = 0; I < S.size();) {
        auto [Code, Len] = DecodeUtf8(S, I);
        Codes.push_back(Len ? Code : 0xFFFFFFFF);  // an invalid byte stands for itself
        Lengths.push_back(Len ? Len : 1);
        I += Len ? Len : 1;
    }
    return Codes;
}

bool IsFinalSigma(const std::vector<uint32_t>& Codes, std::size_t I)
{
    std::size_t B = I;
    while (B > 0 && IsCaseIgnorable(Codes[B - 1])) --B;
    if (B == 0 || !IsCased(Codes[B - 1])) return false;
    std::size_t A = I + 1;
    while (A < Codes.size() && IsCaseIgnorable(Codes[A])) ++A;
    return A == Codes.size() || !IsCased(Codes[A]);
}

template <std::size_t NS, std::size_t NM> std::string MapCase(const std::string& S, const TCaseMapping (&Single)[NS],
                                                              const TCaseExpansion (&Multi)[NM], bool Lower)
{
    std::string Out;
    Out.reserve(S.size());
    std::vector<std::size_t> Lengths;
    const std::vector<uint32_t> Codes = CodePoints(S, Lengths);
    std::size_t Pos = 0;
    for (std::size_t I = 0; I < Codes.size(); Pos += Lengths[I], ++I) {
        const uint32_t Code = Codes[I];
        if (Code == 0xFFFFFFFF) {
            Out += S[Pos];
        } else if (Code < 0x80) {
            Out += static_cast<char>(Lower ? ToLower(static_cast<char>(Code)) : ToUpper(static_cast<char>(Code)));
        } else if (Lower && Code == 0x3A3 && IsFinalSigma(Codes, I)) {
            AppendUtf8(Out, 0x3C2);
        } else if (const TCaseMapping* M = FindSingle(Single, Code)) {
            AppendUtf8(Out, M->To);
        } else if (const TCaseExpansion* E = FindMulti(Multi, Code)) {
            for (uint32_t C : E->To)
                if (C) AppendUtf8(Out, C);
        } else {
            Out.append(S, Pos, Lengths[I]);
        }
    }
    return Out;
}

}  // namespace

std::string AnsiUpperCase(const std::string& S) { return MapCase(S, UpperSingle, UpperMulti, false); }

std::string AnsiLowerCase(const std::string& S) { return MapCase(S, LowerSingle, LowerMulti, true); }

bool SameText(const std::string& A, const std::string& B)
{
    if (A.size() != B.size()) return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (ToLower(A[I]) != ToLower(B[I])) return false;
    return true;
}

// Removes the bytes up to ' ' (space and the control characters) at both ends; bytes of UTF-8
// sequences are never removed.
std::string Trim(const std::string& S)
{
    std::size_t Begin = 0;
    std::size_t End = S.size();
    while (Begin < End && IsBlank(S[Begin])) ++Begin;
    while (End > Begin && IsBlank(S[End - 1])) --End;
    return S.substr(Begin, End - Begin);
}

// NaN, infinities and values whose integer part lies outside the int64_t range raise
// EConvertError naming the value (never clamped: a silently clamped number would print wrong).
int64_t Trunc(long double Value) { return ToInt64(std::trunc(Value), Value); }

// Same range rule as Trunc.
int64_t Round(long double Value) { return ToInt64(std::round(Value), Value); }

}  // namespace vela
