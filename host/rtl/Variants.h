// Variant: the value type of the data-access layer and of expression results.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "SysUtils.h"

namespace vela {

// Days since 1899-12-30, the time of day as the fraction.
using TDateTime = double;

// A fixed-point money value: the amount times 10,000.
struct Currency {
    int64_t Scaled = 0;
    static Currency FromDouble(long double V);
    long double ToDouble() const { return static_cast<long double>(Scaled) / 10000.0L; }
    friend bool operator==(Currency A, Currency B) { return A.Scaled == B.Scaled; }
};

enum class TVarType : uint8_t { varNull, varInteger, varDouble, varCurrency, varDate, varBoolean, varString };

// Tag type of the Null value: `Variant V = Null;`.
struct TNullValue {};
inline constexpr TNullValue Null{};

class Variant {
public:
    Variant() = default;
    Variant(TNullValue) {}
    Variant(int V) : FValue(int64_t(V)) {}
    Variant(int64_t V) : FValue(V) {}
    Variant(double V) : FValue(V) {}
    Variant(long double V) : FValue(double(V)) {}
    Variant(Currency V) : FValue(V) {}
    Variant(bool V) : FValue(V) {}
    Variant(const char* V) : FValue(std::string(V)) {}
    Variant(std::string V) : FValue(std::move(V)) {}
    static Variant FromDate(TDateTime V);

    TVarType VarType() const;
    bool IsNull() const { return std::holds_alternative<std::monostate>(FValue); }
    bool IsNumeric() const;  // integer, double, currency or date

    // Conversions; EConvertError when the value has no such form (Null gives "" / 0 / False).
    std::string AsString() const;
    int64_t AsInteger() const;
    long double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    Currency AsCurrency() const;

private:
    struct DateBox {
        TDateTime Value;
    };
    std::variant<std::monostate, int64_t, double, Currency, DateBox, bool, std::string> FValue;
};

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

// Compares two variants. Null equals Null and nothing else; strings compare by their characters,
// case-sensitive; integers, doubles, currency and dates compare by numeric value; Booleans equal
// Booleans of the same value. Values of kinds that cannot be compared are vrNotEqual.
TVariantRelationship VarCmp(const Variant& A, const Variant& B);
inline bool VarSameValue(const Variant& A, const Variant& B) { return VarCmp(A, B) == vrEqual; }
// An independent copy of the value.
inline Variant VarCopy(const Variant& V) { return V; }
inline bool VarIsNull(const Variant& V) { return V.IsNull(); }
inline std::string VarToStr(const Variant& V) { return V.AsString(); }

// Calendar helpers for TDateTime. The calendar runs from 0001-01-01 to 9999-12-31; a value
// outside it (or not a number) cannot be decoded: DecodeDate and DecodeTime raise EConvertError,
// and the texts below (and FormatDateTime) give the raw number instead (FloatToStr).
bool IsValidDateTime(TDateTime D);
TDateTime EncodeDate(int Year, int Month, int Day);          // EConvertError for an invalid date
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);  // EConvertError for an invalid time
void DecodeDate(TDateTime D, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime D, int& Hour, int& Min, int& Sec, int& MSec);
std::string DateToStr(TDateTime D);      // yyyy-mm-dd
std::string TimeToStr(TDateTime D);      // hh:nn:ss
std::string DateTimeToStr(TDateTime D);  // yyyy-mm-dd hh:nn:ss, or the date alone at midnight
// Parses "yyyy-mm-dd", "hh:nn[:ss[.zzz]]" and "yyyy-mm-dd[ T]hh:nn[:ss[.zzz]]"; EConvertError otherwise.
TDateTime StrToDateTime(const std::string& S);

}  // namespace vela
