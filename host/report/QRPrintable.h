// What every printable component of a report has: a frame, a size in report units, and a print
// operation that draws it on the report printer's canvas at its band's offsets.
#pragma once

#include <vector>

#include "Controls.h"

namespace vela {

class TCustomQuickRep;
class TQRCustomBand;
class TQRPrinter;

// Report units: tenths of a millimetre, held in extended precision.
using TReportUnits = long double;

// Design pixels to report units: 96 design pixels make an inch, 254 report units.
constexpr long double ReportUnitsPerDesignPixel = 254.0L / 96.0L;

// The frame of a printable or a band: which sides are drawn, in what colour, pen style and width
// (in design pixels).
class TQRFrame : public TPersistent {
    VELA_CLASS(TQRFrame)
public:
    // Index of each side for GetValue and SetValue.
    enum : int { SideTop = 0, SideBottom = 1, SideLeft = 2, SideRight = 3 };

    explicit TQRFrame(TControl* AOwner = nullptr) : FOwner(AOwner) {}

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    bool DrawTop() const { return FSides[SideTop]; }
    bool DrawBottom() const { return FSides[SideBottom]; }
    bool DrawLeft() const { return FSides[SideLeft]; }
    bool DrawRight() const { return FSides[SideRight]; }
    void SetDrawTop(bool Value) { SetValue(SideTop, Value); }
    void SetDrawBottom(bool Value) { SetValue(SideBottom, Value); }
    void SetDrawLeft(bool Value) { SetValue(SideLeft, Value); }
    void SetDrawRight(bool Value) { SetValue(SideRight, Value); }
    // The side flags by index: 0 DrawTop, 1 DrawBottom, 2 DrawLeft, 3 DrawRight.
    bool GetValue(int Index) const;
    void SetValue(int Index, bool Value);
    bool AnyFrame() const { return FSides[0] || FSides[1] || FSides[2] || FSides[3]; }

    void Assign(const TPersistent& Source) override;
    TPersistent* GetOwner() const override { return FOwner; }

    // Draws the flagged sides as pen lines along the edges of the rectangle (printer pixels), in
    // the frame's colour and style, the pen Round(Width * dpi / 96) pixels wide, at least 1.
    void PaintSides(TCanvas& Canvas, const TRect& Box, int Dpi) const;

private:
    void Changed();

    TControl* FOwner;
    TColor FColor = clBlack;
    TPenStyle FStyle = psSolid;
    int FWidth = 1;
    bool FSides[4] = {false, false, false, false};
};

// A box in report units. A printable's size streams as Values = (Height Left Top Width), a band's
// as Values = (Height Width).
class TQRPrintableSize : public TPersistent {
    VELA_CLASS(TQRPrintableSize)
public:
    // Index of each value for GetValue and SetValue.
    enum : int { ValueHeight = 0, ValueLeft = 1, ValueTop = 2, ValueWidth = 3 };

    explicit TQRPrintableSize(TControl* AOwner = nullptr, bool BandSize = false) : FOwner(AOwner), FBandSize(BandSize)
    {
    }

    TReportUnits GetValue(int Index) const;
    void SetValue(int Index, TReportUnits Value);
    TReportUnits Height() const { return FValues[ValueHeight]; }
    TReportUnits Left() const { return FValues[ValueLeft]; }
    TReportUnits Top() const { return FValues[ValueTop]; }
    TReportUnits Width() const { return FValues[ValueWidth]; }
    void SetHeight(TReportUnits V) { SetValue(ValueHeight, V); }
    void SetLeft(TReportUnits V) { SetValue(ValueLeft, V); }
    void SetTop(TReportUnits V) { SetValue(ValueTop, V); }
    void SetWidth(TReportUnits V) { SetValue(ValueWidth, V); }

    // True once a value has been set (in code or from a form).
    bool Assigned() const { return FAssigned; }
    // The streamed values; EConvertError for a list of the wrong length.
    std::vector<long double> Values() const;
    void SetValues(const std::vector<long double>& Values);
    // Sets every value from design bounds, x 254 / 96 (a band's size: its height and width).
    void SetFromBounds(const TRect& Bounds);

    void Assign(const TPersistent& Source) override;
    TPersistent* GetOwner() const override { return FOwner; }

private:
    TControl* FOwner;
    bool FBandSize;
    bool FAssigned = false;
    TReportUnits FValues[4] = {0, 0, 0, 0};
};

// A component that prints on a band: a label, a data-field text, an expression, a shape.
class TQRPrintable : public TControl {
    VELA_CLASS(TQRPrintable)
public:
    explicit TQRPrintable(TComponent* AOwner);

    TQRFrame& Frame() { return FFrame; }
    const TQRFrame& Frame() const { return FFrame; }
    TQRPrintableSize& Size() { return FSize; }
    const TQRPrintableSize& Size() const { return FSize; }
    bool Transparent() const { return GetTransparent(); }
    virtual bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // Printed across the whole width of its band instead of its own box.
    bool AlignToBand() const { return FAlignToBand; }
    void SetAlignToBand(bool Value);

    // The band this printable sits on and the report that band belongs to (nullptr when none).
    TQRCustomBand* ParentBand() const;
    TCustomQuickRep* ParentReport() const;
    // The parent report's current printer (nullptr when there is none).
    TQRPrinter* QRPrinter() const;

    // Called by the report at the start and at the end of each production.
    virtual void Prepare() {}
    virtual void Unprepare() {}
    // Called by the report once per record of its data loop, before the record's bands print.
    virtual void Accumulate() {}
    // The height the printable needs on its band, in report units (a stretching label: its
    // lines); its Size.Height unless a descendant says otherwise.
    virtual TReportUnits NeededHeight() { return FSize.Height(); }
    // Prints the printable on the parent report's current printer; OffsetX and OffsetY are its
    // band's position on the page in whole report units. Draws the flagged frame sides here.
    virtual void Print(int OffsetX, int OffsetY);

    // Fills Box with a solid brush of Color, unless Transparent.
    void PaintBackground(TCanvas& Canvas, const TRect& Box) const;

    // Derives a size that was never set from the design bounds.
    void Loaded() override;

    // Called by the report around each production: the printable keeps its report for the time
    // of it (ParentReport and QRPrinter are asked for at every print). nullptr ends it.
    void SetProducingReport(TCustomQuickRep* Report) { FProducingReport = Report; }

protected:
    // The box in printer pixels at the offsets: XPos(Left + OffsetX), YPos(Top + OffsetY),
    // XPos(Left + OffsetX + Width), YPos(Top + OffsetY + Height).
    TRect PrintBox(int OffsetX, int OffsetY, TReportUnits Height) const;

private:
    TQRFrame FFrame;
    TQRPrintableSize FSize;
    bool FTransparent = false;
    bool FAlignToBand = false;
    TCustomQuickRep* FProducingReport = nullptr;
};

}  // namespace vela
