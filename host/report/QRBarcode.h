// Barcodes: the value of an expression printed as a linear or two-dimensional symbol.
#pragma once

#include <string>

#include "QRLabels.h"

namespace vela {

enum TQRBarcodeType : uint8_t {
    bcCode128,
    bcCode39,
    bcEAN8,
    bcEAN13,
    bcUPCA,
    bcInterleaved2of5,
    bcQRCode,
    bcDataMatrix
};
const TEnumInfo& BarcodeTypeInfo();
// The symbology's name for messages: "Code 128", "EAN-13", "QR Code", ...
const char* BarcodeTypeName(TQRBarcodeType Type);

// A barcode of the value of Expression for the current record (its text, as TQRExpr prints it
// without a mask; aggregates accumulate over the report's records), of the symbology BarcodeType,
// encoded by the zint library.
//
// The symbol is drawn as filled rectangles, one a run of dark modules, so it is sharp at any zoom
// and resolution. Each module is a whole number of printer pixels: ModuleSize millimetres
// rounded to printer pixels (at least one), or with ModuleSize 0 the largest size that lets the
// symbol fill the box. QuietZone is the light margin on each side, in modules (-1: the
// symbology's own: 10 modules for Code 128, 11 and 7 for EAN-13, 4 for QR Code, 1 for Data
// Matrix, ...). The symbol (with its quiet zone) is centred in the box; a linear symbol's bars
// take the box's height, less the text's when ShowText prints the human-readable text under them
// in Font. Unless Transparent, the box is filled with Color first (white by default: scanners
// need the light quiet zone).
//
// Data the symbology cannot encode (letters in an EAN-13, a check digit that is wrong, too much
// data) and a symbol that does not fit its box print the empty box, and the report warns naming
// the component and what is wrong. A symbol that does not fit at ModuleSize is drawn with smaller
// modules, with a warning.
class TQRBarcode : public TQRPrintable {
    VELA_CLASS(TQRBarcode)
public:
    explicit TQRBarcode(TComponent* AOwner);

    const std::string& Expression() const { return FExpression.Expression(); }
    void SetExpression(const std::string& Value);
    TQRBarcodeType BarcodeType() const { return FBarcodeType; }
    void SetBarcodeType(TQRBarcodeType Value);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool Value);
    // In millimetres; 0 fits the symbol to the box. Negative values are taken as 0.
    long double ModuleSize() const { return FModuleSize; }
    void SetModuleSize(long double Value);
    // In modules, 0 to 100 (zint's range: more prints the empty box and a warning); -1 the
    // symbology's own.
    int QuietZone() const { return FQuietZone; }
    void SetQuietZone(int Value);

    void Prepare() override;
    // Aggregates in the expression (SUM, COUNT, ...) accumulate over the records as TQRExpr's do.
    void Accumulate() override;
    void Print(int OffsetX, int OffsetY) override;
    void Paint(TCanvas& Canvas) override;

    // Draws the symbol of Data in Box; an empty string when it is drawn, else what is wrong
    // (nothing is drawn then). Module is the module size in pixels, 0 the largest that fits; Smaller (when
    // given) is set when a module of that size does not fit and a smaller one is used.
    std::string DrawSymbol(TCanvas& Canvas, const TRect& Box, const std::string& Data, int Module, bool* Smaller) const;

private:
    TQRPrintableExpression FExpression;
    TQRBarcodeType FBarcodeType = bcCode128;
    bool FShowText = true;
    long double FModuleSize = 0;
    int FQuietZone = -1;
};

}  // namespace vela
