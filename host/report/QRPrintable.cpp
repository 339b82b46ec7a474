/*
 * Implements the frame, the size and the base printable of a report. TQRFrame and TQRPrintableSize
 * each hold a pointer to their owning control and invalidate it when a value changes, so the owner
 * repaints. Their streamed properties come from class info built once, on the first call. A
 * printable finds its report either from the one set for the current production or by walking up
 * its parent chain, and it asks that report for the printer on every call. Print converts its size
 * at the band's offsets to printer pixels and draws the flagged frame sides.
 */
#include "QRPrintable.h"

#include <algorithm>

#include "QRBands.h"
#include "QRPrinter.h"
#include "QRReport.h"

namespace vela {

// ---- TQRFrame -------------------------------------------------------------------------------

const TClassInfo& TQRFrame::StaticClass()
{
    using T = TQRFrame;
    // The class info is a function-local static, so it is built once on first use; the defaults
    // given here (black, solid, width 1) match the field initialisers.
    static const TClassInfo Info = TClassBuilder<T>("TQRFrame", &TPersistent::StaticClass())
                                       .Int("Color", &T::Color, &T::SetColor, clBlack, &ColorIdents())
                                       .Bool("DrawTop", &T::DrawTop, &T::SetDrawTop)
                                       .Bool("DrawBottom", &T::DrawBottom, &T::SetDrawBottom)
                                       .Bool("DrawLeft", &T::DrawLeft, &T::SetDrawLeft)
                                       .Bool("DrawRight", &T::DrawRight, &T::SetDrawRight)
                                       .Enum<TPenStyle>("Style", PenStyleInfo(), &T::Style, &T::SetStyle, psSolid)
                                       .Int("Width", &T::Width, &T::SetWidth, 1);
    return Info;
}

// A frame built without an owner only stores its values and invalidates nothing.
void TQRFrame::Changed()
{
    if (FOwner) FOwner->Invalidate();
}

void TQRFrame::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TQRFrame::SetStyle(TPenStyle Value)
{
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TQRFrame::SetWidth(int Value)
{
    // A negative width is rejected before the equality check, while 0 is accepted; PaintSides
    // still draws a width of 0 at least 1 pixel wide.
    if (Value < 0) throw EConvertError("A frame width cannot be negative (" + IntToStr(Value) + ")");
    if (Value == FWidth) return;
    FWidth = Value;
    Changed();
}

bool TQRFrame::GetValue(int Index) const
{
    if (Index < 0 || Index > 3) throw EConvertError("Frame side index out of range (" + IntToStr(Index) + ")");
    return FSides[Index];
}

void TQRFrame::SetValue(int Index, bool Value)
{
    if (Index < 0 || Index > 3) throw EConvertError("Frame side index out of range (" + IntToStr(Index) + ")");
    if (FSides[Index] == Value) return;
    FSides[Index] = Value;
    Changed();
}

void TQRFrame::Assign(const TPersistent& Source)
{
    // A source that is not a frame falls back to the base Assign. The owner is kept. Unlike the
    // setters, this invalidates once even when every value is already equal.
    const auto* F = dynamic_cast<const TQRFrame*>(&Source);
    if (!F) return TPersistent::Assign(Source);
    FColor = F->FColor;
    FStyle = F->FStyle;
    FWidth = F->FWidth;
    std::copy(F->FSides, F->FSides + 4, FSides);
    Changed();
}

void TQRFrame::PaintSides(TCanvas& Canvas, const TRect& Box, int Dpi) const
{
    // With no side flagged, the canvas pen is left untouched.
    if (!AnyFrame()) return;
    Canvas.Pen().SetColor(FColor);
    Canvas.Pen().SetStyle(FStyle);
    // Converts design pixels to printer pixels. Width 1 at 600 dpi gives 1 * 600 / 96 = 6.25,
    // which rounds to 6 pixels; width 0 gives 0, which is raised to 1.
    Canvas.Pen().SetWidth(std::max<int>(1, static_cast<int>(Round(static_cast<long double>(FWidth) * Dpi / 96.0L))));
    // Each side is drawn as its own line from corner to corner, on the box's Right and Bottom
    // coordinates as given.
    if (DrawLeft()) {
        Canvas.MoveTo(Box.Left, Box.Top);
        Canvas.LineTo(Box.Left, Box.Bottom);
    }
    if (DrawTop()) {
        Canvas.MoveTo(Box.Left, Box.Top);
        Canvas.LineTo(Box.Right, Box.Top);
    }
    if (DrawRight()) {
        Canvas.MoveTo(Box.Right, Box.Top);
        Canvas.LineTo(Box.Right, Box.Bottom);
    }
    if (DrawBottom()) {
        Canvas.MoveTo(Box.Left, Box.Bottom);
        Canvas.LineTo(Box.Right, Box.Bottom);
    }
}

// ---- TQRPrintableSize -----------------------------------------------------------------------

const TClassInfo& TQRPrintableSize::StaticClass()
{
    using T = TQRPrintableSize;
    // Values is written only once the size is assigned; a size that was never written is derived
    // from the design bounds in TQRPrintable::Loaded.
    static const TClassInfo Info = TClassBuilder<T>("TQRPrintableSize", &TPersistent::StaticClass())
                                       .FloatList("Values", &T::Values, &T::SetValues)
                                       .StoredIf([](const T& S) { return S.FAssigned; },
                                                 "once set (in a form, in code, or from the design bounds)");
    return Info;
}

TReportUnits TQRPrintableSize::GetValue(int Index) const
{
    if (Index < 0 || Index > 3) throw EConvertError("Size index out of range (" + IntToStr(Index) + ")");
    return FValues[Index];
}

void TQRPrintableSize::SetValue(int Index, TReportUnits Value)
{
    if (Index < 0 || Index > 3) throw EConvertError("Size index out of range (" + IntToStr(Index) + ")");
    // Any call marks the size assigned, even when the value is unchanged; only a real change
    // invalidates the owner.
    FAssigned = true;
    if (FValues[Index] == Value) return;
    FValues[Index] = Value;
    if (FOwner) FOwner->Invalidate();
}

std::vector<long double> TQRPrintableSize::Values() const
{
    // A band size streams only height and width, in that order; its Left and Top are not streamed.
    if (FBandSize) return {FValues[ValueHeight], FValues[ValueWidth]};
    return {FValues[0], FValues[1], FValues[2], FValues[3]};
}

void TQRPrintableSize::SetValues(const std::vector<long double>& Values)
{
    if (FBandSize) {
        // The length is checked before any value is set, so a list of the wrong length leaves the
        // size unchanged.
        if (Values.size() != 2)
            throw EConvertError("A band's size has 2 values (height width), not " + IntToStr(int64_t(Values.size())));
        SetValue(ValueHeight, Values[0]);
        SetValue(ValueWidth, Values[1]);
        return;
    }
    if (Values.size() != 4)
        throw EConvertError("A size has 4 values (height left top width), not " + IntToStr(int64_t(Values.size())));
    // Each value goes through SetValue, so the owner can be invalidated up to four times.
    for (int I = 0; I < 4; ++I) SetValue(I, Values[static_cast<size_t>(I)]);
}

void TQRPrintableSize::SetFromBounds(const TRect& B)
{
    // For example, 96 design pixels high gives 96 * 254 / 96 = 254 report units (25.4 mm). A band
    // size leaves Left and Top as they were.
    SetValue(ValueHeight, B.Height() * ReportUnitsPerDesignPixel);
    if (FBandSize) {
        SetValue(ValueWidth, B.Width() * ReportUnitsPerDesignPixel);
        return;
    }
    SetValue(ValueLeft, B.Left * ReportUnitsPerDesignPixel);
    SetValue(ValueTop, B.Top * ReportUnitsPerDesignPixel);
    SetValue(ValueWidth, B.Width() * ReportUnitsPerDesignPixel);
}

void TQRPrintableSize::Assign(const TPersistent& Source)
{
    const auto* S = dynamic_cast<const TQRPrintableSize*>(&Source);
    if (!S) return TPersistent::Assign(Source);
    // All four values are copied, including a band's Left and Top; the owner and FBandSize stay
    // this object's own.
    std::copy(S->FValues, S->FValues + 4, FValues);
    FAssigned = S->FAssigned;
    if (FOwner) FOwner->Invalidate();
}

// ---- TQRPrintable ---------------------------------------------------------------------------

const TClassInfo& TQRPrintable::StaticClass()
{
    using T = TQRPrintable;
    static const TClassInfo Info =
        TClassBuilder<T>("TQRPrintable", &TControl::StaticClass())
            .Int("Color", &T::Color, &T::SetColor, clWhite, &ColorIdents())
            .Object("Frame", [](const T& P) { return const_cast<TQRFrame*>(&P.FFrame); })
            .Object("Size", [](const T& P) { return const_cast<TQRPrintableSize*>(&P.FSize); })
            .Bool("AlignToBand", &T::AlignToBand, &T::SetAlignToBand)
            .Bool(
                "Transparent", [](const T& P) { return P.FTransparent; }, &T::SetTransparent);
    return Info;
}

// Frame and size get this control as owner, so changes to them invalidate it; Color starts white
// to match the streamed default.
TQRPrintable::TQRPrintable(TComponent* AOwner) : TControl(AOwner), FFrame(this), FSize(this) { SetColor(clWhite); }

void TQRPrintable::SetTransparent(bool Value)
{
    if (Value == FTransparent) return;
    FTransparent = Value;
    Invalidate();
}

void TQRPrintable::SetAlignToBand(bool Value)
{
    if (Value == FAlignToBand) return;
    FAlignToBand = Value;
    Invalidate();
}

TQRCustomBand* TQRPrintable::ParentBand() const
{
    // Walks up from the direct parent, so the nearest band ancestor is returned.
    for (TControl* P = Parent(); P; P = P->Parent())
        if (auto* Band = dynamic_cast<TQRCustomBand*>(P)) return Band;
    return nullptr;
}

TCustomQuickRep* TQRPrintable::ParentReport() const
{
    // During a production, the report set by SetProducingReport wins over the parent chain.
    if (FProducingReport) return FProducingReport;
    for (TControl* P = Parent(); P; P = P->Parent())
        if (auto* Report = dynamic_cast<TCustomQuickRep*>(P)) return Report;
    return nullptr;
}

TQRPrinter* TQRPrintable::QRPrinter() const
{
    const TCustomQuickRep* Report = ParentReport();
    return Report ? Report->QRPrinter() : nullptr;
}

void TQRPrintable::Loaded()
{
    TControl::Loaded();
    // A size that was streamed is kept even when the design bounds differ from it.
    if (!FSize.Assigned()) FSize.SetFromBounds(BoundsRect());
}

void TQRPrintable::PaintBackground(TCanvas& Canvas, const TRect& Box) const
{
    // Transparent goes through the virtual GetTransparent, so a descendant's answer decides.
    if (Transparent()) return;
    Canvas.Brush().SetColor(Color());
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.FillRect(Box);
}

TRect TQRPrintable::PrintBox(int OffsetX, int OffsetY, TReportUnits Height) const
{
    // Callers need a printer: the result of QRPrinter() is dereferenced without a check.
    const TQRPrinter& P = *QRPrinter();
    // Height is passed in rather than taken from Size, so a caller can ask for a box taller or
    // shorter than Size.Height.
    const TReportUnits L = FSize.Left() + OffsetX, T = FSize.Top() + OffsetY;
    return Rect(P.XPos(L), P.YPos(T), P.XPos(L + FSize.Width()), P.YPos(T + Height));
}

void TQRPrintable::Print(int OffsetX, int OffsetY)
{
    TQRPrinter* P = QRPrinter();
    // Returns before Canvas(), which throws when the printer has no page yet.
    if (!P || !Enabled()) return;
    // The frame uses Size.Height, and its pen is scaled by the printer's resolution.
    FFrame.PaintSides(*P->Canvas(), PrintBox(OffsetX, OffsetY, FSize.Height()), P->Resolution());
}

}  // namespace vela
