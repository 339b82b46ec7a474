// Strings, numbers and the exception classes of the run-time library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vela {

// Base of every error the host layer raises. Message is UTF-8.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& Msg) : std::runtime_error(Msg) {}
    std::string Message() const { return what(); }
};

// A value could not be converted (bad number text, variant of the wrong kind, ...).
class EConvertError : public Exception {
    using Exception::Exception;
};
// A form file could not be read (the message names the line and the token).
class EReadError : public Exception {
    using Exception::Exception;
};
// A form file or stream could not be written.
class EWriteError : public Exception {
    using Exception::Exception;
};
// Component model misuse: duplicate names, duplicate class registration, ...
class EComponentError : public Exception {
    using Exception::Exception;
};
// Errors of data sets, fields and tables.
class EDatabaseError : public Exception {
    using Exception::Exception;
};
// An operating-system level failure (a file that cannot be opened, a library that cannot be loaded).
class EOSError : public Exception {
    using Exception::Exception;
};

// Formats Value by the number-format language: '0' and '#' digit placeholders, '.', ',' thousands
// separator, E+ E- e+ e- scientific notation, quoted literals, up to three ';' sections
// (positive; negative; zero). An empty format gives the general form of the number. Digits are
// taken at 15 significant digits and rounded half away from zero at the last shown digit.
// Never throws for a malformed format.
std::string FormatFloat(const std::string& Format, long double Value);

// The shortest general form of a number ("1234", "0.5", "1E20", "-3.25"), 15 significant digits.
std::string FloatToStr(long double Value);

std::string IntToStr(int64_t Value);
// Converts decimal (or $hex) text to an integer; EConvertError when it is not one.
int64_t StrToInt(const std::string& S);
// Converts text with '.' as decimal point to a number; EConvertError when it is not one.
long double StrToFloat(const std::string& S);

// Letters a-z to A-Z, every other byte unchanged (so a byte position in the result is the same
// position in the argument).
std::string UpperCase(const std::string& S);
// Letters A-Z to a-z, every other byte unchanged.
std::string LowerCase(const std::string& S);
// Unicode case mapping of UTF-8 text, the same in every locale: full mappings ("ß" upper-cases
// to "SS"), and a capital sigma that ends a word lower-cases to the final "ς". Bytes that are not
// valid UTF-8 are kept as they are.
std::string AnsiUpperCase(const std::string& S);
std::string AnsiLowerCase(const std::string& S);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& S, uint32_t Code);
// Case-insensitive comparison of ASCII letters; true when equal.
bool SameText(const std::string& A, const std::string& B);
// Leading and trailing spaces and control characters removed.
std::string Trim(const std::string& S);

// Truncates toward zero.
int64_t Trunc(long double Value);
// Rounds to the nearest integer, halves away from zero.
int64_t Round(long double Value);

}  // namespace vela
