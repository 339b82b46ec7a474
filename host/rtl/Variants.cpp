/*
 * Implements Variant's conversions and comparison, Currency's construction from a float, and a
 * proleptic Gregorian calendar in which a TDateTime counts days from 1899-12-30, with the time of
 * day as the fraction. Each Variant accessor switches on the kind given by the variant's index,
 * and most numeric conversions go through AsFloat. Dates are encoded through DayNumber less Epoch
 * and decoded by walking 400-year cycles, years and months. Text is parsed by a fixed-layout digit
 * fast path first, then by a general sscanf path.
 */
#include "Variants.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace vela {

Currency Currency::FromDouble(long double V)
{
    // Scaling by 10000 keeps four decimal places: 1.23456 becomes 12345.6 before Round. The 9.2e18
    // bound stays just under INT64_MAX (about 9.22e18), so the rounded value fits in int64_t.
    const long double Scaled = V * 10000.0L;
    if (!std::isfinite(Scaled) || std::fabs(Scaled) >= 9.2e18L)
        throw EConvertError("Value " + FloatToStr(V) + " is out of the range of a currency");
    return Currency{Round(Scaled)};
}

Variant Variant::FromDate(TDateTime V)
{
    Variant R;
    R.FValue = DateBox{V};
    return R;
}

// The cast holds only while TVarType's ordinals follow the order of FValue's alternatives;
// reordering either one breaks every switch below.
TVarType Variant::VarType() const { return static_cast<TVarType>(FValue.index()); }

bool Variant::IsNumeric() const
{
    // A date counts as numeric because a TDateTime is a day count; booleans and strings do not.
    switch (VarType()) {
    case TVarType::varInteger:
    case TVarType::varDouble:
    case TVarType::varCurrency:
    case TVarType::varDate: return true;
    default: return false;
    }
}

std::string Variant::AsString() const
{
    switch (VarType()) {
    case TVarType::varNull: return "";
    case TVarType::varInteger: return IntToStr(std::get<int64_t>(FValue));
    case TVarType::varDouble: return FloatToStr(std::get<double>(FValue));
    case TVarType::varCurrency: return FloatToStr(std::get<Currency>(FValue).ToDouble());
    case TVarType::varDate: return DateTimeToStr(std::get<DateBox>(FValue).Value);
    case TVarType::varBoolean: return std::get<bool>(FValue) ? "True" : "False";
    case TVarType::varString: return std::get<std::string>(FValue);
    }
    // Reached only when the index matches none of the cases.
    return "";
}

long double Variant::AsFloat() const
{
    switch (VarType()) {
    case TVarType::varNull: return 0;
    case TVarType::varInteger: return static_cast<long double>(std::get<int64_t>(FValue));
    case TVarType::varDouble: return std::get<double>(FValue);
    case TVarType::varCurrency: return std::get<Currency>(FValue).ToDouble();
    case TVarType::varDate: return std::get<DateBox>(FValue).Value;
    case TVarType::varBoolean: return std::get<bool>(FValue) ? 1 : 0;
    case TVarType::varString: return StrToFloat(std::get<std::string>(FValue));
    }
    return 0;
}

int64_t Variant::AsInteger() const
{
    // Integers are returned exactly, without a round trip through long double. Strings go to
    // StrToInt rather than being rounded.
    switch (VarType()) {
    case TVarType::varInteger: return std::get<int64_t>(FValue);
    case TVarType::varString: return StrToInt(std::get<std::string>(FValue));
    default: {
        const long double F = AsFloat();
        // The same bound as Currency keeps Round's result inside int64_t. Null gives 0, and a
        // double 2.6 goes through Round(2.6).
        if (!std::isfinite(F) || std::fabs(F) >= 9.2e18L)
            throw EConvertError("Value " + AsString() + " is out of the range of an integer");
        return Round(F);
    }
    }
}

bool Variant::AsBoolean() const
{
    switch (VarType()) {
    case TVarType::varNull: return false;
    case TVarType::varBoolean: return std::get<bool>(FValue);
    case TVarType::varString: {
        const std::string& S = std::get<std::string>(FValue);
        // Only True or False, in any letter case, are accepted; text such as "1" throws.
        if (SameText(S, "True")) return true;
        if (SameText(S, "False")) return false;
        throw EConvertError("'" + S + "' is not a valid boolean value");
    }
    // Integer, double, currency and date are true when non-zero.
    default: return AsFloat() != 0;
    }
}

TDateTime Variant::AsDateTime() const
{
    // Strings are parsed as dates; every other kind is read as a day count through AsFloat.
    if (VarType() == TVarType::varString) return StrToDateTime(std::get<std::string>(FValue));
    return static_cast<TDateTime>(AsFloat());
}

Currency Variant::AsCurrency() const
{
    if (VarType() == TVarType::varCurrency) return std::get<Currency>(FValue);
    return Currency::FromDouble(AsFloat());
}

TVariantRelationship VarCmp(const Variant& A, const Variant& B)
{
    // Null equals only null and is never ordered against anything. A string or boolean met with a
    // different kind is likewise only vrNotEqual.
    if (A.IsNull() || B.IsNull()) return A.IsNull() && B.IsNull() ? vrEqual : vrNotEqual;
    const TVarType TA = A.VarType(), TB = B.VarType();
    if (TA == TVarType::varString || TB == TVarType::varString) {
        if (TA != TB) return vrNotEqual;
        // The byte-wise, case-sensitive comparison of std::string.
        const int C = A.AsString().compare(B.AsString());
        return C == 0 ? vrEqual : C < 0 ? vrLessThan : vrGreaterThan;
    }
    if (TA == TVarType::varBoolean || TB == TVarType::varBoolean) {
        if (TA != TB) return vrNotEqual;
        const bool X = A.AsBoolean(), Y = B.AsBoolean();
        // False orders before true.
        return X == Y ? vrEqual : (!X ? vrLessThan : vrGreaterThan);
    }
    // Two currencies compare on their scaled integers, so no precision is lost to floating point.
    if (TA == TVarType::varCurrency && TB == TVarType::varCurrency) {
        const int64_t X = A.AsCurrency().Scaled, Y = B.AsCurrency().Scaled;
        return X == Y ? vrEqual : X < Y ? vrLessThan : vrGreaterThan;
    }
    if (TA == TVarType::varInteger && TB == TVarType::varInteger) {
        const int64_t X = A.AsInteger(), Y = B.AsInteger();
        return X == Y ? vrEqual : X < Y ? vrLessThan : vrGreaterThan;
    }
    // Mixed numeric kinds compare as long double, and a NaN on either side makes them unordered.
    const long double X = A.AsFloat(), Y = B.AsFloat();
    if (std::isnan(X) || std::isnan(Y)) return vrNotEqual;
    return X == Y ? vrEqual : X < Y ? vrLessThan : vrGreaterThan;
}

// ---- calendar -------------------------------------------------------------------------------

namespace {

// 1900 is not a leap year (divisible by 100 but not 400); 2000 is.
bool IsLeap(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }

int DaysInMonth(int Y, int M)
{
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // M must be 1 to 12, since it indexes Days as M - 1.
    return M == 2 && IsLeap(Y) ? 29 : Days[M - 1];
}

// Days from 0001-01-01 (day 1) to the given date, proleptic Gregorian.
int64_t DayNumber(int Y, int M, int D)
{
    int64_t N = 0;
    const int64_t Y1 = Y - 1;
    // Counts every day of the whole years before Y, leap days included. For Y = 2, Y1 = 1 gives
    // 365, so January 1 of year 2 is day 366.
    N = Y1 * 365 + Y1 / 4 - Y1 / 100 + Y1 / 400;
    for (int I = 1; I < M; ++I) N += DaysInMonth(Y, I);
    return N + D;
}

// TDateTime 0 is this date, and EncodeDate subtracts it; earlier dates come out negative.
const int64_t Epoch = DayNumber(1899, 12, 30);

}  // namespace

TDateTime EncodeDate(int Year, int Month, int Day)
{
    // Validating first keeps Month within the Days table that DayNumber reads.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
        throw EConvertError("Invalid date " + IntToStr(Year) + "-" + IntToStr(Month) + "-" + IntToStr(Day));
    return static_cast<TDateTime>(DayNumber(Year, Month, Day) - Epoch);
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec)
{
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999)
        throw EConvertError("Invalid time " + IntToStr(Hour) + ":" + IntToStr(Min) + ":" + IntToStr(Sec));
    // Noon gives 43200000 / 86400000 = 0.5.
    return (((Hour * 60.0 + Min) * 60.0 + Sec) * 1000.0 + MSec) / 86400000.0;
}

bool IsValidDateTime(TDateTime D)
{
    // 0001-01-01 is day -693593, 10000-01-01 day 2958466.
    return std::isfinite(D) && D >= -693593.0 && D < 2958466.0;
}

namespace {

void CheckDecodable(TDateTime D)
{
    if (!IsValidDateTime(D))
        throw EConvertError("The date " + FloatToStr(D) + " lies outside the calendar (years 1 to 9999)");
}

}  // namespace

void DecodeDate(TDateTime D, int& Year, int& Month, int& Day)
{
    CheckDecodable(D);
    // Uses floor, not truncation: -0.25 lands on day -1 (1899-12-29), and DecodeTime reads its
    // fraction as 0.75, which is 18:00.
    int64_t N = static_cast<int64_t>(std::floor(D)) + Epoch;  // day number from 0001-01-01
    if (N < 1) N = 1;
    // 400-year cycles hold 146097 days.
    int64_t Y = (N - 1) / 146097 * 400 + 1;
    int64_t Rest = (N - 1) % 146097 + 1;
    while (true) {
        const int64_t Len = IsLeap(static_cast<int>(Y)) ? 366 : 365;
        if (Rest <= Len) break;
        Rest -= Len;
        ++Y;
    }
    int M = 1;
    // After the months before it are subtracted, Rest is the day of the month.
    while (Rest > DaysInMonth(static_cast<int>(Y), M)) {
        Rest -= DaysInMonth(static_cast<int>(Y), M);
        ++M;
    }
    Year = static_cast<int>(Y);
    Month = M;
    Day = static_cast<int>(Rest);
}

void DecodeTime(TDateTime D, int& Hour, int& Min, int& Sec, int& MSec)
{
    CheckDecodable(D);
    double Frac = D - std::floor(D);
    int64_t Ms = static_cast<int64_t>(std::llround(Frac * 86400000.0));
    // A fraction that rounds up to a whole day is held at 23:59:59.999 instead of rolling into the
    // next day, which would disagree with the date DecodeDate gives.
    if (Ms >= 86400000) Ms = 86399999;
    Hour = static_cast<int>(Ms / 3600000);
    Min = static_cast<int>(Ms / 60000 % 60);
    Sec = static_cast<int>(Ms / 1000 % 60);
    MSec = static_cast<int>(Ms % 1000);
}

std::string DateToStr(TDateTime D)
{
    // Values outside the calendar are printed as plain numbers rather than throwing.
    if (!IsValidDateTime(D)) return FloatToStr(D);
    int Y, M, Dd;
    DecodeDate(D, Y, M, Dd);
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d", Y, M, Dd);
    return Buf;
}

std::string TimeToStr(TDateTime D)
{
    if (!IsValidDateTime(D)) return FloatToStr(D);
    int H, M, S, Ms;
    DecodeTime(D, H, M, S, Ms);
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%02d:%02d:%02d", H, M, S);
    return Buf;
}

std::string DateTimeToStr(TDateTime D)
{
    if (!IsValidDateTime(D)) return FloatToStr(D);
    int H, M, S, Ms;
    DecodeTime(D, H, M, S, Ms);
    // Only exact midnight drops the time part; 400 ms past midnight still prints " 00:00:00".
    if (H == 0 && M == 0 && S == 0 && Ms == 0) return DateToStr(D);
    return DateToStr(D) + " " + TimeToStr(D);
}

TDateTime StrToDateTime(const std::string& Text)
{
    const std::string S = Trim(Text);
    int Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, Se = 0, Ms = 0, N = 0;
    // Fail is typed to return TDateTime so that callers can write return Fail(), although it
    // always throws.
    auto Fail = [&]() -> TDateTime { throw EConvertError("'" + Text + "' is not a valid date and time"); };
    auto ParseTime = [&](const char* P) -> TDateTime {
        N = 0;
        int Frac = 0;
        // %n stores how many characters were consumed. Seconds and fraction are optional, so Se
        // and Ms keep their earlier values when they are absent.
        int Count = std::sscanf(P, "%2d:%2d%n", &H, &Mi, &N);
        if (Count < 2) return Fail();
        const char* Q = P + N;
        if (*Q == ':') {
            N = 0;
            if (std::sscanf(Q + 1, "%2d%n", &Se, &N) < 1) return Fail();
            Q += 1 + N;
            if (*Q == '.') {
                N = 0;
                if (std::sscanf(Q + 1, "%3d%n", &Frac, &N) < 1) return Fail();
                // The fraction scales by its digit count: ".5" is 500 ms, ".25" is 250 and ".125"
                // is 125. Digits past the third are skipped, not rounded.
                Ms = N == 1 ? Frac * 100 : N == 2 ? Frac * 10 : Frac;
                Q += 1 + N;
                while (*Q >= '0' && *Q <= '9') ++Q;
            }
        }
        // Any trailing text rejects the whole string.
        if (*Q != '\0') return Fail();
        return EncodeTime(H, Mi, Se, Ms);
    };
    // The forms databases store, "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS" in digits, read directly
    // (a data set converts one for every record); anything else as below.
    auto Digits = [&S](size_t From, size_t Count) {
        int V = 0;
        for (size_t I = From; I < From + Count; ++I) {
            // A non-digit yields -1, which sends the text on to the general path.
            if (S[I] < '0' || S[I] > '9') return -1;
            V = V * 10 + (S[I] - '0');
        }
        return V;
    };
    // Matches only "YYYY-MM-DD" or the 19-character form with a space or 'T' and colons at fixed
    // places. Fractions of a second and shorter fields fall through.
    if ((S.size() == 10 || (S.size() == 19 && (S[10] == ' ' || S[10] == 'T') && S[13] == ':' && S[16] == ':')) &&
        S[4] == '-' && S[7] == '-') {
        Y = Digits(0, 4), Mo = Digits(5, 2), D = Digits(8, 2);
        if (S.size() == 19) H = Digits(11, 2), Mi = Digits(14, 2), Se = Digits(17, 2);
        if (Y >= 0 && Mo >= 0 && D >= 0 && H >= 0 && Mi >= 0 && Se >= 0)
            return S.size() == 10 ? EncodeDate(Y, Mo, D) : EncodeDate(Y, Mo, D) + EncodeTime(H, Mi, Se, 0);
        // Reset so that seconds from a failed fast path cannot leak into ParseTime, which leaves
        // Se untouched when the text has none.
        Y = Mo = D = H = Mi = Se = 0;
    }
    if (S.size() >= 10 && S[4] == '-' && S[7] == '-') {
        // N must be 10, so the date fills exactly the first ten characters.
        if (std::sscanf(S.c_str(), "%4d-%2d-%2d%n", &Y, &Mo, &D, &N) < 3 || N != 10) return Fail();
        const TDateTime Date = EncodeDate(Y, Mo, D);
        if (S.size() == 10) return Date;
        if (S[10] != ' ' && S[10] != 'T') return Fail();
        return Date + ParseTime(S.c_str() + 11);
    }
    // Time-only text yields a fraction below 1, which is a time on the epoch day.
    if (S.size() >= 4 && S.find(':') != std::string::npos) return ParseTime(S.c_str());
    return Fail();
}

}  // namespace vela
