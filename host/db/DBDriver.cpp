#include "DBDriver.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#include "DateUtils.h"

namespace vela::dbdriver {

namespace {

std::string_view TrimView(std::string_view S)
{
    while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
    while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
    return S;
}

bool ParseFloat(const std::string& S, double& Out)
{
    try {
        Out = static_cast<double>(StrToFloat(S));
        return std::isfinite(Out);
    } catch (const EConvertError&) {
        return false;
    }
}

}  // namespace

namespace {

bool CurrencyFromDouble(double D, int64_t& Scaled)
{
    if (!std::isfinite(D)) return false;
    char Buf[64];
    const auto [Ptr, Err] = std::to_chars(Buf, Buf + sizeof Buf, D);  // the shortest exact text
    if (Err != std::errc()) return false;
    return ParseCurrencyText(std::string_view(Buf, static_cast<size_t>(Ptr - Buf)), Scaled);
}

constexpr double FirstDay = -693593.0;         // 0001-01-01
constexpr double AfterLastDay = 2958466.0;     // 10000-01-01
constexpr double JulianDayOfZero = 2415018.5;  // 1899-12-30 00:00
constexpr double UnixDayOfZero = 25569.0;      // 1970-01-01 in days from 1899-12-30

bool FitDate(TFieldType Type, double D, Variant& Out)
{
    if (!std::isfinite(D) || D < FirstDay || D >= AfterLastDay) return false;
    if (Type == ftDate) D = std::floor(D);
    if (Type == ftTime) {
        // Rebuilt from its parts, so it equals EncodeTime of the same time to the millisecond.
        int H, M, S, Ms;
        DecodeTime(D, H, M, S, Ms);
        D = EncodeTime(H, M, S, Ms);
    }
    Out = Variant::FromDate(D);
    return true;
}

}  // namespace

// ---- declared column types ------------------------------------------------------------------

TFieldType FieldTypeOfDeclared(const std::string& Declared)
{
    const std::string T = UpperCase(Declared);
    auto Has = [&T](const char* Word) { return T.find(Word) != std::string::npos; };
    if (Has("MONEY") || Has("CURRENCY")) return ftCurrency;
    if (Has("DATETIME") || Has("TIMESTAMP")) return ftDateTime;
    if (Has("DATE")) return ftDate;
    if (Has("TIME")) return ftTime;
    if (Has("BOOL")) return ftBoolean;
    if (Has("MEMO") || Has("CLOB")) return ftMemo;
    if (Has("SMALLINT") || Has("TINYINT")) return ftSmallint;
    if (Has("FIXEDCHAR")) return ftFixedChar;
    if (Has("WIDESTRING") || Has("NCHAR") || Has("NVARCHAR")) return ftWideString;
    if (Has("INT")) return ftInteger;
    if (Has("CHAR") || Has("TEXT")) return ftString;
    if (Has("REAL") || Has("FLOA") || Has("DOUB") || Has("NUMERIC") || Has("DECIMAL")) return ftFloat;
    if (Has("BLOB")) return ftBlob;
    return ftString;
}

// ---- reading stored values ------------------------------------------------------------------

bool ParseInteger(std::string_view S, int64_t& Out)
{
    S = TrimView(S);
    if (!S.empty() && S.front() == '+') S.remove_prefix(1);
    if (S.empty()) return false;
    const auto [Ptr, Err] = std::from_chars(S.data(), S.data() + S.size(), Out);
    return Err == std::errc() && Ptr == S.data() + S.size();
}

// Decimal text (sign, digits, '.', exponent) to an amount times 10,000, rounded half away from
// zero at the fourth decimal, exactly (no binary floating point on the way).
bool ParseCurrencyText(std::string_view S, int64_t& Scaled)
{
    S = TrimView(S);
    size_t I = 0;
    bool Negative = false;
    if (I < S.size() && (S[I] == '+' || S[I] == '-')) Negative = S[I++] == '-';
    std::string Digits;        // significant digits, leading zeros dropped
    long long PointShift = 0;  // value = Digits × 10^PointShift
    bool AnyDigit = false, SeenPoint = false;
    for (; I < S.size(); ++I) {
        const char C = S[I];
        if (C >= '0' && C <= '9') {
            AnyDigit = true;
            if (!(Digits.empty() && C == '0')) Digits += C;
            if (SeenPoint) --PointShift;
        } else if (C == '.' && !SeenPoint) {
            SeenPoint = true;
        } else {
            break;
        }
    }
    if (!AnyDigit) return false;
    if (I < S.size() && (S[I] == 'e' || S[I] == 'E')) {
        ++I;
        int64_t Exp = 0;
        std::string_view Rest = S.substr(I);
        if (!Rest.empty() && Rest.front() == '+') Rest.remove_prefix(1);
        const auto [Ptr, Err] = std::from_chars(Rest.data(), Rest.data() + Rest.size(), Exp);
        if (Err != std::errc() || Ptr != Rest.data() + Rest.size()) return false;
        if (Exp > 100000 || Exp < -100000) {
            if (Exp > 0 && !Digits.empty()) return false;
            Exp = Exp > 0 ? 100000 : -100000;
        }
        PointShift += Exp;
        I = S.size();
    }
    if (I != S.size()) return false;
    const long long Shift = PointShift + 4;  // scaled = Digits × 10^Shift
    uint64_t Magnitude = 0;
    bool RoundUp = false;
    const long long Kept = static_cast<long long>(Digits.size()) + (Shift < 0 ? Shift : 0);
    for (long long K = 0; K < Kept; ++K) {
        if (__builtin_mul_overflow(Magnitude, uint64_t(10), &Magnitude) ||
            __builtin_add_overflow(Magnitude, uint64_t(Digits[static_cast<size_t>(K)] - '0'), &Magnitude))
            return false;
    }
    if (Shift < 0) {
        if (Kept >= 0 && Kept < static_cast<long long>(Digits.size()))
            RoundUp = Digits[static_cast<size_t>(Kept)] >= '5';
    } else {
        for (long long K = 0; K < Shift && Magnitude != 0; ++K)
            if (__builtin_mul_overflow(Magnitude, uint64_t(10), &Magnitude)) return false;
    }
    if (RoundUp && __builtin_add_overflow(Magnitude, uint64_t(1), &Magnitude)) return false;
    if (Magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    Scaled = Negative ? -static_cast<int64_t>(Magnitude) : static_cast<int64_t>(Magnitude);
    return true;
}

bool ParseBoolean(std::string_view S, bool& Out)
{
    const std::string T(TrimView(S));
    for (const char* W : {"true", "t", "yes", "y", "1"})
        if (SameText(T, W)) {
            Out = true;
            return true;
        }
    for (const char* W : {"false", "f", "no", "n", "0"})
        if (SameText(T, W)) {
            Out = false;
            return true;
        }
    return false;
}

Variant ReadStoredInteger(int64_t V, TFieldType Type)
{
    Variant Out;
    switch (Type) {
    case ftSmallint:
    case ftInteger: return int64_t(V);
    case ftFloat: return double(V);
    case ftCurrency:
        if (V >= -922337203685477LL && V <= 922337203685477LL) return Currency{int64_t(V) * 10000};
        return int64_t(V);
    case ftBoolean: return V != 0;
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (FitDate(Type, UnixDayOfZero + double(V) / 86400.0, Out)) return Out;
        return int64_t(V);
    default: return IntToStr(V);
    }
}

Variant ReadStoredReal(double V, TFieldType Type)
{
    Variant Out;
    int64_t Scaled = 0;
    switch (Type) {
    case ftSmallint:
    case ftInteger:
        if (std::isfinite(V) && V == std::floor(V) && std::fabs(V) < 9.2e18) return int64_t(V);
        return V;
    case ftFloat: return V;
    case ftCurrency:
        if (CurrencyFromDouble(V, Scaled)) return Currency{Scaled};
        return V;
    case ftBoolean: return V != 0;
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (FitDate(Type, V - JulianDayOfZero, Out)) return Out;
        return V;
    default: return FloatToStr(V);
    }
}

Variant ReadStoredText(std::string S, TFieldType Type)
{
    Variant Out;
    int64_t I = 0;
    double D = 0;
    bool B = false;
    switch (Type) {
    case ftSmallint:
    case ftInteger:
        if (ParseInteger(S, I)) return I;
        if (ParseFloat(S, D) && D == std::floor(D) && std::fabs(D) < 9.2e18) return int64_t(D);
        break;
    case ftFloat:
        if (ParseFloat(S, D)) return D;
        break;
    case ftCurrency:
        if (ParseCurrencyText(S, I)) return Currency{I};
        break;
    case ftBoolean:
        if (ParseBoolean(S, B)) return B;
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        try {
            if (FitDate(Type, StrToDateTime(S), Out)) return Out;
        } catch (const EConvertError&) {
        }
        break;
    default: break;
    }
    return S;
}

// ---- parameters -----------------------------------------------------------------------------

namespace {

bool IsNameStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsNameChar(char C) { return IsNameStart(C) || (C >= '0' && C <= '9'); }

// The end of a quoted run that starts at I with Quote (a doubled quote stays inside; with
// Backslash, a backslash escapes the next character). The text's end when it is not closed.
size_t SkipQuoted(const std::string& S, size_t I, char Quote, bool Backslash)
{
    for (++I; I < S.size(); ++I) {
        if (Backslash && S[I] == '\\') {
            ++I;
        } else if (S[I] == Quote) {
            if (I + 1 < S.size() && S[I + 1] == Quote)
                ++I;
            else
                return I + 1;
        }
    }
    return S.size();
}

}  // namespace

TParsedSql ParseParams(const std::string& Sql, char Marker)
{
    const bool Postgres = Marker == '$';
    TParsedSql Out;
    const std::string& S = Sql;
    size_t I = 0;
    auto Copy = [&](size_t End) {
        Out.Sql.append(S, I, End - I);
        I = End;
    };
    while (I < S.size()) {
        const char C = S[I];
        const char N = I + 1 < S.size() ? S[I + 1] : '\0';
        if (C == '\'') {
            // E'...' takes backslash escapes in PostgreSQL.
            const bool Escapes =
                Postgres && I > 0 && (S[I - 1] == 'E' || S[I - 1] == 'e') && (I < 2 || !IsNameChar(S[I - 2]));
            Copy(SkipQuoted(S, I, '\'', Escapes));
        } else if (C == '"' || (!Postgres && C == '`')) {
            Copy(SkipQuoted(S, I, C, false));
        } else if (!Postgres && C == '[') {
            const size_t End = S.find(']', I);
            Copy(End == std::string::npos ? S.size() : End + 1);
        } else if (C == '-' && N == '-') {
            const size_t End = S.find('\n', I);
            Copy(End == std::string::npos ? S.size() : End);
        } else if (C == '/' && N == '*') {
            // PostgreSQL's block comments nest.
            size_t J = I + 2;
            int Depth = 1;
            while (J < S.size() && Depth > 0) {
                if (Postgres && S[J] == '/' && J + 1 < S.size() && S[J + 1] == '*') {
                    ++Depth;
                    J += 2;
                } else if (S[J] == '*' && J + 1 < S.size() && S[J + 1] == '/') {
                    --Depth;
                    J += 2;
                } else {
                    ++J;
                }
            }
            Copy(J);
        } else if (Postgres && C == '$' && (I == 0 || !IsNameChar(S[I - 1]))) {
            // $tag$ ... $tag$ (the tag may be empty); $1 and the like are left alone.
            size_t J = I + 1;
            while (J < S.size() && IsNameChar(S[J]) && !(J == I + 1 && S[J] >= '0' && S[J] <= '9')) ++J;
            if (J < S.size() && S[J] == '$') {
                const std::string Tag = S.substr(I, J - I + 1);
                const size_t End = S.find(Tag, J + 1);
                Copy(End == std::string::npos ? S.size() : End + Tag.size());
            } else {
                Copy(I + 1);
            }
        } else if (C == ':' && N == ':') {
            Copy(I + 2);
        } else if (C == ':' && IsNameStart(N)) {
            size_t J = I + 1;
            while (J < S.size() && IsNameChar(S[J])) ++J;
            const std::string Name = S.substr(I + 1, J - I - 1);
            size_t Number = 0;
            while (Number < Out.Names.size() && !SameText(Out.Names[Number], Name)) ++Number;
            if (Number == Out.Names.size()) Out.Names.push_back(Name);
            Out.Sql += Postgres ? '$' : '?';
            Out.Sql += std::to_string(Number + 1);
            I = J;
        } else {
            Copy(I + 1);
        }
    }
    return Out;
}

std::string MaskPassword(const std::string& Uri)
{
    const size_t Scheme = Uri.find("://");
    if (Scheme == std::string::npos) return Uri;
    const size_t Start = Scheme + 3;
    const size_t End = Uri.find_first_of("/?", Start);
    const size_t At = Uri.rfind('@', End == std::string::npos ? std::string::npos : End);
    std::string Out = Uri;
    if (At != std::string::npos && At >= Start) {
        const size_t Colon = Uri.find(':', Start);
        if (Colon != std::string::npos && Colon < At) Out = Uri.substr(0, Colon + 1) + "***" + Uri.substr(At);
    }
    // A password given as a query parameter (?password=...).
    const size_t Query = Out.find('?');
    if (Query != std::string::npos) {
        size_t P = Query;
        while ((P = Out.find("password=", P)) != std::string::npos) {
            if (Out[P - 1] != '?' && Out[P - 1] != '&') {
                P += 9;
                continue;
            }
            const size_t V = P + 9;
            const size_t E = Out.find('&', V);
            Out = Out.substr(0, V) + "***" + (E == std::string::npos ? std::string() : Out.substr(E));
            P = V + 3;
        }
    }
    return Out;
}

}  // namespace vela::dbdriver
