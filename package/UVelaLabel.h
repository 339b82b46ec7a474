// The framed label, and the framed print that the three framed text components share.
#pragma once

#include <functional>
#include <string>

#include "QRLabels.h"
#include "QRReport.h"
#include "UVelaUtil.h"

namespace vela {

class TQRPrinter;

// What a framed print measures of the text it places (printer pixels): its height th, and
// whether the text must be printed from the top of the box instead (the fallback).
struct TVelaTextMeasure {
    int TextHeight = 0;
    bool Fallback = false;
};

// The fallback rule for a text measured on one line: a word-wrapped text wider than the box,
// a text holding a carriage return (or a line feed), or a text at least as high as the box.
bool VelaTextNeedsFallback(const std::string& Text, int TextHeight, int TextWidth, int BoxHeight, int BoxWidth,
                           bool WordWrap);

// The points where the framed label, data-field text and expression text differ.
struct TVelaFramedPrintParts {
    TQRCustomLabel& Control;
    bool UseVelaFrame;
    bool UseVelaAutoResize;
    TVAlignment VAlignment;
    // The library's own print of the component.
    std::function<void(int OffsetX, int OffsetY)> InheritedPrint;
    // Measures the text on the printer canvas, which holds the component's font at the time.
    std::function<TVelaTextMeasure(TCanvas& Canvas, const TQRPrinter& Printer)> Measure;
    // The label calls its OnPrint handler itself and prints the text it hands back; the others
    // leave the handler to the library's print.
    bool HandlesCaption = false;
};

// The framed print: the component's box is narrowed and moved by the thickness of each drawn
// frame side (Frame.Width design pixels, in report units by the component's own ratio of Size to
// design bounds), a one-line text is placed at the top, bottom or centre of the space inside the
// frame, the library's print draws the text, and the sides are drawn as strips (hairlines when
// they have no thickness). Every property changed on the way is put back, also when an error
// passes through. A component of zero design size or zero height, or with UseVelaFrame off,
// prints through the library's print unchanged.
void VelaFramedPrint(const TVelaFramedPrintParts& Parts, int OffsetX, int OffsetY);

// A label that can print its own frame.
class TVelaLabel : public TQRLabel {
    VELA_CLASS(TVelaLabel)
public:
    explicit TVelaLabel(TComponent* AOwner);
    ~TVelaLabel() override;

    bool UseVelaFrame() const { return FUseVelaFrame; }
    void SetUseVelaFrame(bool Value);
    bool UseVelaAutoResize() const { return FUseVelaAutoResize; }
    void SetUseVelaAutoResize(bool Value);
    TVAlignment VAlignment() const { return FVAlignment; }
    void SetVAlignment(TVAlignment Value);

    void Paint(TCanvas& Canvas) override;
    void Print(int OffsetX, int OffsetY) override;
    // Its own framed print takes the whole box: it prints in parts only without the frame.
    bool PrintsInParts() const override { return !FUseVelaFrame && TQRLabel::PrintsInParts(); }

private:
    bool FUseVelaFrame = false;
    bool FUseVelaAutoResize = false;
    TVAlignment FVAlignment = tvTop;
};

// What the framed data-field and expression texts add to their library class: the frame settings,
// kept together with AutoSize, and the new-value test around the print.
template <class Base> class TVelaDataText : public Base {
public:
    using Base::Base;

    bool UseVelaFrame() const { return FUseVelaFrame; }
    // True switches AutoSize off; False switches UseVelaAutoResize off.
    void SetUseVelaFrame(bool Value)
    {
        if (Value == FUseVelaFrame) return;
        FUseVelaFrame = Value;
        if (Value)
            this->StoreAutoSize(false);
        else
            FUseVelaAutoResize = false;
        this->Invalidate();
    }
    bool UseVelaAutoResize() const { return FUseVelaAutoResize; }
    // True switches the frame on.
    void SetUseVelaAutoResize(bool Value)
    {
        if (Value == FUseVelaAutoResize) return;
        FUseVelaAutoResize = Value;
        if (Value && !FUseVelaFrame) SetUseVelaFrame(true);
        this->Invalidate();
    }
    TVAlignment VAlignment() const { return FVAlignment; }
    void SetVAlignment(TVAlignment Value)
    {
        if (Value == FVAlignment) return;
        FVAlignment = Value;
        this->Invalidate();
    }
    bool NewValueOnly() const { return FNewValueOnly; }
    // Not shown on a design surface: no repaint.
    void SetNewValueOnly(bool Value) { FNewValueOnly = Value; }
    int32_t LastPage() const { return FLastPage; }
    // Its own framed print takes the whole box, and a hidden repeated value is decided once a
    // print: it prints in parts only without the frame and without NewValueOnly.
    bool PrintsInParts() const override { return !FUseVelaFrame && !FNewValueOnly && Base::PrintsInParts(); }

    // A component whose AutoSize is on loses its frame settings first.
    void Paint(TCanvas& Canvas) override
    {
        if (this->AutoSize()) {
            FUseVelaFrame = false;
            FUseVelaAutoResize = false;
        }
        Base::Paint(Canvas);
    }

protected:
    template <class C> static void AddProperties(TClassBuilder<C>& B)
    {
        B.Bool("UseVelaFrame", &C::UseVelaFrame, &C::SetUseVelaFrame)
            .Bool("UseVelaAutoResize", &C::UseVelaAutoResize, &C::SetUseVelaAutoResize)
            .template Enum<TVAlignment>("VAlignment", VAlignmentInfo(), &C::VAlignment, &C::SetVAlignment, tvTop)
            .Bool("NewValueOnly", &C::NewValueOnly, &C::SetNewValueOnly);
    }

    // The parent report's record and page numbers (0 without a report).
    int64_t RecordNumber() const
    {
        const TCustomQuickRep* R = this->ParentReport();
        return R ? R->GetRecordNumber() : 0;
    }
    int32_t PageNumber() const
    {
        const TCustomQuickRep* R = this->ParentReport();
        return R ? R->PageNumber() : 0;
    }

    // The print: with NewValueOnly on, IsRepeated (which remembers a new value) decides whether
    // the text is drawn in the background colour; then the framed print with the component's
    // own Measure; then the closing step on every path out of the printing: the font colour put
    // back and the page remembered. SavedColor is the font colour noted at the start.
    // Framed is false where the frame cannot be placed (a data-field text with no data set).
    void PrintFramed(int OffsetX, int OffsetY, TColor SavedColor, const std::function<bool()>& IsRepeated,
                     const std::function<TVelaTextMeasure(TCanvas&, const TQRPrinter&)>& Measure, bool Framed = true)
    {
        const bool ParentFontBefore = this->ParentFont();
        if (FNewValueOnly && IsRepeated() && FLastPage == PageNumber()) this->Font().SetColor(this->Color());
        auto Close = [&] {
            if (!FNewValueOnly) return;
            this->Font().SetColor(SavedColor);
            // The colour change was for this print only: the font still follows its parent's.
            if (ParentFontBefore) this->SetParentFont(true);
            FLastPage = PageNumber();
        };
        const TVelaFramedPrintParts Parts{*this,
                                          FUseVelaFrame && Framed,
                                          FUseVelaAutoResize,
                                          FVAlignment,
                                          [this](int X, int Y) { Base::Print(X, Y); },
                                          Measure,
                                          false};
        try {
            VelaFramedPrint(Parts, OffsetX, OffsetY);
        } catch (...) {
            Close();
            throw;
        }
        Close();
    }

    // The measure of a text that may take the fallback (a plain string).
    TVelaTextMeasure MeasureString(TCanvas& Canvas, const TQRPrinter& Printer, const std::string& Text) const
    {
        TVelaTextMeasure M;
        M.TextHeight = Canvas.TextHeight(Text);
        M.Fallback =
            VelaTextNeedsFallback(Text, M.TextHeight, Canvas.TextWidth(Text), Printer.YSize(this->Size().Height()),
                                  Printer.XSize(this->Size().Width()), this->WordWrap());
        return M;
    }

    int32_t FLastPage = 0;

private:
    bool FUseVelaFrame = false;
    bool FUseVelaAutoResize = false;
    TVAlignment FVAlignment = tvTop;
    bool FNewValueOnly = false;
};

}  // namespace vela
