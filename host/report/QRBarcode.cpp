/*
 * Prints the value of an expression as a barcode drawn with the zint library. Print evaluates the
 * expression, turns ModuleSize into printer pixels and paints the background. It then calls
 * DrawSymbol, which maps the type to a zint symbology (checking the digits of EAN and UPC data),
 * picks a module size that fits the box, and fills the dark runs as rectangles before writing the
 * text. DrawSymbol returns what went wrong as a string, which Print turns into a report warning.
 * At design time, Paint draws a fixed sample of the type instead.
 */
#include "QRBarcode.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "QRPrinter.h"
#include "QRReport.h"

namespace vela {

const TEnumInfo& BarcodeTypeInfo()
{
    static const TEnumInfo Info{
        "TQRBarcodeType",
        {"bcCode128", "bcCode39", "bcEAN8", "bcEAN13", "bcUPCA", "bcInterleaved2of5", "bcQRCode", "bcDataMatrix"}};
    return Info;
}

const char* BarcodeTypeName(TQRBarcodeType Type)
{
    static const char* const Names[] = {"Code 128", "Code 39", "EAN-8",   "EAN-13",
                                        "UPC-A",    "ITF",     "QR Code", "Data Matrix"};
    // The bound keeps the index inside Names; a value past the last enumerator gives "?".
    return Type <= bcDataMatrix ? Names[Type] : "?";
}

namespace {

bool IsTwoDimensional(TQRBarcodeType Type) { return Type == bcQRCode || Type == bcDataMatrix; }

bool AllDigits(const std::string& S)
{
    return std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// The zint symbology for data of a type: for the EAN and UPC types by the data's length, with
// or without its check digit (which zint checks). 0 with Error set for data of the wrong form.
int Symbology(TQRBarcodeType Type, const std::string& Data, std::string& Error)
{
    // Example for EAN-13 (Without 12): "590123412345" has 12 digits, so it gives BARCODE_EANX and
    // zint adds the check digit. With 13 digits it gives BARCODE_EANX_CHK and zint verifies the
    // given digit. Any other length, or any non-digit, sets Error and yields 0.
    const auto Digits = [&](size_t Without, int Plain, int Checked) {
        if (AllDigits(Data) && (Data.size() == Without || Data.size() == Without + 1))
            return Data.size() == Without ? Plain : Checked;
        Error =
            "takes " + std::to_string(Without) + " digits, or " + std::to_string(Without + 1) + " with the check digit";
        return 0;
    };
    switch (Type) {
    case bcCode128: return BARCODE_CODE128;
    case bcCode39: return BARCODE_CODE39;
    case bcEAN8: return Digits(7, BARCODE_EANX, BARCODE_EANX_CHK);
    case bcEAN13: return Digits(12, BARCODE_EANX, BARCODE_EANX_CHK);
    case bcUPCA: return Digits(11, BARCODE_UPCA, BARCODE_UPCA_CHK);
    case bcInterleaved2of5: return BARCODE_C25INTER;
    case bcQRCode: return BARCODE_QRCODE;
    case bcDataMatrix: return BARCODE_DATAMATRIX;
    }
    // Reached only for a value outside the enumeration.
    return 0;
}

struct TZintDelete {
    // With this deleter, TSymbol frees the zint symbol on every return path of Encode and
    // DrawSymbol, including when DrawSymbol re-encodes and reassigns S.
    void operator()(zint_symbol* S) const { ZBarcode_Delete(S); }
};
using TSymbol = std::unique_ptr<zint_symbol, TZintDelete>;

// The symbol's vector form in modules (scale 0.5 gives one unit a module). BarHeight in modules
// for linear symbols (0: zint's own); GuardDescent for EAN and UPC guard bars.
TSymbol Encode(int Symbology, const std::string& Data, int QuietZone, bool TwoD, bool Text, float BarHeight,
               float GuardDescent, std::string& Error)
{
    TSymbol S(ZBarcode_Create());
    if (!S) {
        Error = "not enough memory";
        return nullptr;
    }
    S->symbology = Symbology;
    S->input_mode = UNICODE_MODE;
    S->show_hrt = Text ? 1 : 0;
    S->scale = 0.5f;
    if (BarHeight > 0) S->height = BarHeight;
    S->guard_descent = GuardDescent;
    if (Symbology == BARCODE_DATAMATRIX) S->option_3 = DM_SQUARE;  // the common shape; zint may pick oblong ones
    // -1 asks zint for the symbology's own quiet zones. Otherwise they are switched off and
    // QuietZone modules are used at the sides, and also above and below for 2D symbols only, as
    // linear bars take the box's full height.
    if (QuietZone < 0) {
        S->output_options |= BARCODE_QUIET_ZONES;
    } else {
        S->output_options |= BARCODE_NO_QUIET_ZONES;
        S->whitespace_width = QuietZone;
        if (TwoD) S->whitespace_height = QuietZone;
    }
    const int Rc =
        ZBarcode_Encode(S.get(), reinterpret_cast<const unsigned char*>(Data.data()), static_cast<int>(Data.size()));
    // An Rc below ZINT_ERROR is a warning and still encodes; a failed encode, a failed vector
    // build or a missing vector ends here.
    if (Rc >= ZINT_ERROR || ZBarcode_Buffer_Vector(S.get(), 0) >= ZINT_ERROR || !S->vector) {
        Error = S->errtxt[0] ? S->errtxt : "the data cannot be encoded";
        // zint starts its messages with a number ("Error 281: ..."): the text is what says.
        if (const size_t Colon = Error.find(": "); Error.rfind("Error ", 0) == 0 && Colon != std::string::npos)
            Error.erase(0, Colon + 2);
        return nullptr;
    }
    return S;
}

}  // namespace

// ---- TQRBarcode -----------------------------------------------------------------------------

const TClassInfo& TQRBarcode::StaticClass()
{
    using T = TQRBarcode;
    // The defaults given here (bcCode128, -1, true) match the fields' initializers.
    static const TClassInfo Info =
        TClassBuilder<T>("TQRBarcode", &TQRPrintable::StaticClass())
            .Creatable()
            .Enum<TQRBarcodeType>("BarcodeType", BarcodeTypeInfo(), &T::BarcodeType, &T::SetBarcodeType, bcCode128)
            .Str("Expression", &T::Expression, &T::SetExpression)
            .Float("ModuleSize", &T::ModuleSize, &T::SetModuleSize)
            .Int("QuietZone", &T::QuietZone, &T::SetQuietZone, -1)
            .Bool("ShowText", &T::ShowText, &T::SetShowText, true);
    return Info;
}

TQRBarcode::TQRBarcode(TComponent* AOwner) : TQRPrintable(AOwner), FExpression(*this) {}

void TQRBarcode::SetExpression(const std::string& Value)
{
    // Each setter returns on no change, so Invalidate repaints only on a real change.
    if (Value == Expression()) return;
    FExpression.SetExpression(Value);
    Invalidate();
}

void TQRBarcode::SetBarcodeType(TQRBarcodeType Value)
{
    if (Value == FBarcodeType) return;
    FBarcodeType = Value;
    Invalidate();
}

void TQRBarcode::SetShowText(bool Value)
{
    if (Value == FShowText) return;
    FShowText = Value;
    Invalidate();
}

void TQRBarcode::SetModuleSize(long double Value)
{
    // A negative value becomes 0, which means fit to the box; SetQuietZone likewise raises
    // anything below -1 to -1.
    Value = std::max(0.0L, Value);
    if (Value == FModuleSize) return;
    FModuleSize = Value;
    Invalidate();
}

void TQRBarcode::SetQuietZone(int Value)
{
    Value = std::max(-1, Value);
    if (Value == FQuietZone) return;
    FQuietZone = Value;
    Invalidate();
}

void TQRBarcode::Prepare()
{
    TQRPrintable::Prepare();
    // Restarts the expression's aggregates for a new production, after the base class has
    // prepared.
    FExpression.Restart();
}

void TQRBarcode::Accumulate() { FExpression.Accumulate(); }

std::string TQRBarcode::DrawSymbol(TCanvas& C, const TRect& Box, const std::string& Data, int Module,
                                   bool* Smaller) const
{
    const std::string What = std::string("cannot be printed as ") + BarcodeTypeName(FBarcodeType) + ": ";
    std::string Error;
    const int Kind = Symbology(FBarcodeType, Data, Error);
    if (!Kind) return What + Error;
    const bool TwoD = IsTwoDimensional(FBarcodeType);
    C.SetFont(Font());
    // Only linear symbols with ShowText reserve a text zone, as high as a "0" in Font.
    const int TextHeight = FShowText && !TwoD ? C.TextHeight("0") : 0;

    // Once to learn its size in modules, then (a linear one) again with the bars' height.
    TSymbol S = Encode(Kind, Data, FQuietZone, TwoD, false, 0, 0, Error);
    if (!S) return What + Error;
    const double WidthModules = S->vector->width, HeightModules = S->vector->height;
    // Fit is the largest whole pixel count per module that fits the box. Example: a box 300 pixels
    // wide and a symbol 69 modules wide give 300/69 = 4.35, so Fit is 4.
    int Fit = static_cast<int>(Box.Width() / WidthModules);
    if (TwoD) Fit = std::min(Fit, static_cast<int>(Box.Height() / HeightModules));
    // A Module of 0 (fit) or one larger than Fit takes Fit; Smaller is set only when a requested
    // size was too large.
    if (Module <= 0 || Module > Fit) {
        if (Module > Fit && Smaller) *Smaller = true;
        Module = Fit;
    }
    // Fit falls below 1 when the box has fewer pixels than the symbol has modules.
    if (Module < 1)
        return What + "the symbol needs " + std::to_string(static_cast<int>(std::ceil(WidthModules))) + " x " +
               std::to_string(static_cast<int>(std::ceil(HeightModules))) + " modules, more than its box has pixels";
    // Example: a box 100 high, TextHeight 14 and Module 2 give TextZone 16 and BarPixels 84. The
    // bars are then 42 modules high, and Guard is min(5, 16/2) = 5 modules.
    const int TextZone = TextHeight > 0 ? TextHeight + Module : 0;
    const int BarPixels = Box.Height() - TextZone;
    if (!TwoD) {
        if (BarPixels < Module) return What + "its box is too low for the bars";
        const float Guard = std::min(5.0f, static_cast<float>(TextZone) / static_cast<float>(Module));
        S = Encode(Kind, Data, FQuietZone, false, TextHeight > 0, static_cast<float>(BarPixels) / Module, Guard, Error);
        if (!S) return What + Error;
    }
    // Linear symbols are centred only across; their bars start at Box.Top and fill downwards.
    const int Left = Box.Left + (Box.Width() - static_cast<int>(std::lround(S->vector->width * Module))) / 2;
    const int Top =
        TwoD ? Box.Top + (Box.Height() - static_cast<int>(std::lround(S->vector->height * Module))) / 2 : Box.Top;
    const auto X = [&](double V) { return Left + static_cast<int>(std::lround(V * Module)); };
    const auto Y = [&](double V) { return Top + static_cast<int>(std::lround(V * Module)); };
    C.Brush().SetColor(clBlack);
    C.Brush().SetStyle(bsSolid);
    // Only rectangles marked colour -1 are filled. Their bottoms are clipped to Box.Bottom so that
    // rounding cannot spill below the box.
    for (const zint_vector_rect* R = S->vector->rectangles; R; R = R->next)
        if (R->colour == -1)
            C.FillRect(Rect(X(R->x), Y(R->y), X(R->x + R->width), std::min(Box.Bottom, Y(R->y + R->height))));
    if (TextHeight > 0) {
        for (const zint_vector_string* T = S->vector->strings; T; T = T->next) {
            const std::string Text(reinterpret_cast<const char*>(T->text));
            const int W = C.TextWidth(Text);
            const int At = X(T->x);
            // halign 1 puts the text's left edge at At and 2 its right edge; any other value
            // centres the text on At.
            const int TextLeft = T->halign == 1 ? At : T->halign == 2 ? At - W : At - W / 2;
            C.TextOut(TextLeft, Box.Bottom - TextHeight, Text);
        }
    }
    // The empty string is what Print takes as success.
    return "";
}

void TQRBarcode::Print(int OffsetX, int OffsetY)
{
    TQRPrinter* P = QRPrinter();
    if (!P || !Enabled()) return;
    const TQREvResult Result = FExpression.Value();
    const std::string Data = Result.AsText();
    const TRect Box = PrintBox(OffsetX, OffsetY, Size().Height());
    TCanvas& C = *P->Canvas();
    // (Bounded: a module no box holds, not an integer overflow.)
    const long double ModulePixels = std::min(FModuleSize * P->Resolution() / 25.4L, 1.0e6L);
    // A given size keeps at least one pixel; 0 passes through as "fit".
    const int Module = FModuleSize > 0 ? std::max(1, static_cast<int>(std::lround(ModulePixels))) : 0;
    PaintBackground(C, Box);
    // An error result or empty data leaves just the background and the frame, with no warning.
    if (Result.Kind != resError && !Data.empty()) {
        bool Smaller = false;
        const std::string Error = DrawSymbol(C, Box, Data, Module, &Smaller);
        // Warnings need a parent report; long data is cut to its first 40 characters plus "..." in
        // the message.
        if (TCustomQuickRep* Report = ParentReport()) {
            if (!Error.empty())
                Report->Warning(*this, "'" + (Data.size() > 40 ? Data.substr(0, 40) + "..." : Data) + "' " + Error);
            else if (Smaller)
                Report->Warning(*this, "the symbol does not fit its box at ModuleSize " + FloatToStr(FModuleSize) +
                                           " mm; printed smaller");
        }
    }
    Frame().PaintSides(C, Box, P->Resolution());
}

void TQRBarcode::Paint(TCanvas& Canvas)
{
    // A sample of the symbology, as the form's data is not at hand.
    static const char* const Samples[] = {"Code 128",    "CODE 39",  "9638507", "590123412345",
                                          "03600029145", "12345678", "QR Code", "Data Matrix"};
    const TRect Box = Rect(0, 0, Width(), Height());
    PaintBackground(Canvas, Box);
    // When the sample cannot be drawn (for example, the box is too small), the component's name is
    // shown instead.
    if (!DrawSymbol(Canvas, Box, Samples[FBarcodeType], 0, nullptr).empty()) {
        Canvas.SetFont(Font());
        Canvas.TextRect(Box, 2, 2, Name());
    }
    // Passes 96 as the resolution, where Print passes the printer's.
    Frame().PaintSides(Canvas, Box, 96);
}

}  // namespace vela
