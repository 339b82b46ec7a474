// Number and date formatting over any format and value: text always, never a crash; and the
// general form of a number reads back as the same number to 15 significant digits.
#include <cmath>
#include <cstring>

#include "DateUtils.h"
#include "FuzzSupport.h"
#include "SysUtils.h"

using namespace vela;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // The first eight bytes are the value (a double, any bit pattern); the rest is the format.
    if (Size < 8) return 0;
    double Value;
    std::memcpy(&Value, Data, 8);
    const std::string Format = InputText(Data + 8, Size - 8);

    const std::string Number = FormatFloat(Format, Value);
    const std::string Date = FormatDateTime(Format, Value);
    FUZZ_CHECK(Number.size() < Format.size() * 64 + 4096, "a formatted number stays in proportion to its format");
    FUZZ_CHECK(Date.size() < Format.size() * 16 + 64, "a formatted date stays in proportion to its format");

    const std::string General = FloatToStr(Value);
    if (std::isfinite(Value)) {
        long double Back = 0;
        try {
            Back = StrToFloat(General);
        } catch (const EConvertError& E) {
            std::fprintf(stderr, "FloatToStr gave '%s', which does not read: %s\n", General.c_str(), E.what());
            FUZZ_CHECK(false, "the general form of a number reads back");
        }
        // 15 significant digits: the text of the number read back is the same text.
        FUZZ_CHECK(FloatToStr(Back) == General, "the general form reads back to the same number");
    }
    return 0;
}
