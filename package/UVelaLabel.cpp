#include "UVelaLabel.h"

#include "QRPrinter.h"

namespace vela {

bool VelaTextNeedsFallback(const std::string& Text, int TextHeight, int TextWidth, int BoxHeight, int BoxWidth,
                           bool WordWrap)
{
    // A line feed breaks a line here as a carriage return does (texts from files written on this
    // platform end their lines with one), so it sends a text to the fallback too.
    return (WordWrap && TextWidth > BoxWidth) || Text.find_first_of("\r\n") != std::string::npos ||
           TextHeight >= BoxHeight;
}

namespace {

// Puts back what a framed print changes, on every path out of it.
class TFramedPrintState {
public:
    TFramedPrintState(TQRCustomLabel& Control, bool HandlesCaption)
        : FControl(Control), FHandlesCaption(HandlesCaption), FCaption(Control.Caption())
    {
    }

    // Step 2: the handler is called once, here, and detached while the library prints.
    void TakeHandler()
    {
        if (!FHandlesCaption || !FControl.OnPrint) return;
        FHandler = FControl.OnPrint;
        FHandlerTaken = true;
        std::string Text = FControl.Caption();
        FHandler(&FControl, Text);
        FControl.SetCaption(Text);
        FControl.OnPrint = nullptr;
    }

    // Step 3.
    void RememberSizeAndSides()
    {
        FWidth = FControl.Size().Width();
        FHeight = FControl.Size().Height();
        for (int I = 0; I < 4; ++I) FSides[I] = FControl.Frame().GetValue(I);
        FSizeTaken = true;
    }

    bool Side(int Index) const { return FSides[Index]; }

    // Steps 16 to 18.
    void Restore()
    {
        if (FSizeTaken) {
            for (int I : {TQRFrame::SideBottom, TQRFrame::SideLeft, TQRFrame::SideRight, TQRFrame::SideTop})
                FControl.Frame().SetValue(I, FSides[I]);
            FControl.Size().SetWidth(FWidth);
            FControl.Size().SetHeight(FHeight);
            FSizeTaken = false;
        }
        if (FHandlesCaption) FControl.SetCaption(FCaption);
        if (FHandlerTaken) {
            FControl.OnPrint = FHandler;
            FHandlerTaken = false;
        }
        FHandlesCaption = false;
    }

    ~TFramedPrintState() { Restore(); }

private:
    TQRCustomLabel& FControl;
    bool FHandlesCaption;
    std::string FCaption;
    TQRLabelOnPrintEvent FHandler;
    bool FHandlerTaken = false;
    bool FSizeTaken = false;
    TReportUnits FWidth = 0, FHeight = 0;
    bool FSides[4] = {false, false, false, false};
};

bool IsBand(const TControl* Control) { return dynamic_cast<const TQRCustomBand*>(Control) != nullptr; }

}  // namespace

void VelaFramedPrint(const TVelaFramedPrintParts& Parts, int OffsetX, int OffsetY)
{
    TQRCustomLabel& Self = Parts.Control;
    TQRPrintableSize& Size = Self.Size();
    TQRFrame& Frame = Self.Frame();
    TQRPrinter* Printer = Self.QRPrinter();

    // 0. Not framed, or no size to take the frame's scale from: the library's print alone.
    if (!Parts.UseVelaFrame || !Printer || Self.Width() == 0 || Self.Height() == 0 || Size.Height() == 0) {
        Parts.InheritedPrint(OffsetX, OffsetY);
        return;
    }
    TCanvas& Canvas = *Printer->Canvas();
    const TReportUnits ox = OffsetX, oy = OffsetY;

    // 1. Scale: report units per design pixel, printer pixels per report unit.
    const TReportUnits kx = Size.Width() / Self.Width();
    const TReportUnits ky = Size.Height() / Self.Height();
    const TReportUnits py = Printer->YSize(Size.Height()) / Size.Height();

    TFramedPrintState State(Self, Parts.HandlesCaption);
    // 2. Caption and handler.
    State.TakeHandler();
    // 3. Size and sides as they are now.
    State.RememberSizeAndSides();

    // 4. Auto-resize: one design pixel less where the design size is one more than a multiple of 4.
    if (Parts.UseVelaAutoResize) {
        const TControl* Parent = Self.Parent();
        if (Parent && IsBand(Parent) && Self.Top() + Self.Height() < Parent->Height() && (Self.Height() - 1) % 4 == 0)
            Size.SetHeight(Size.Height() - ky);
        if ((Self.Width() - 1) % 4 == 0) Size.SetWidth(Size.Width() - kx);
    }

    // 5. Side thicknesses, report units.
    const int FrameWidth = Frame.Width();
    const TReportUnits tT = State.Side(TQRFrame::SideTop) ? FrameWidth * ky : 0;
    const TReportUnits tL = State.Side(TQRFrame::SideLeft) ? FrameWidth * kx : 0;
    const TReportUnits tB = State.Side(TQRFrame::SideBottom) ? FrameWidth * ky : 0;
    const TReportUnits tR = State.Side(TQRFrame::SideRight) ? FrameWidth * kx : 0;

    // 6. The library's print draws no frame.
    for (int I : {TQRFrame::SideLeft, TQRFrame::SideRight, TQRFrame::SideTop, TQRFrame::SideBottom})
        Frame.SetValue(I, false);

    // 7. The frame box, and the text box narrowed by the left and right sides.
    const TReportUnits Wf = Size.Width(), Hf = Size.Height();
    Size.SetWidth(Wf - tL - tR);

    // 8. Measure in the component's font; the canvas font is put back afterwards.
    TFont CanvasFont;
    CanvasFont.Assign(Canvas.Font());
    Canvas.SetFont(Self.Font());
    TVelaTextMeasure Measure;
    try {
        Measure = Parts.Measure(Canvas, *Printer);
    } catch (...) {
        Canvas.SetFont(CanvasFont);
        throw;
    }
    Canvas.SetFont(CanvasFont);
    const int th = Measure.TextHeight;

    const int TextLeft = static_cast<int>(Trunc(ox + tL));
    if (Measure.Fallback) {
        // 9. From the top of the box, moved right by the left side.
        Parts.InheritedPrint(TextLeft, OffsetY);
    } else {
        // 10. Background: the inside of the frame.
        if (!Self.Transparent()) {
            Canvas.Brush().SetColor(Self.Color());
            Canvas.Brush().SetStyle(bsSolid);
            const TReportUnits L = Size.Left() + ox + tL, T = Size.Top() + oy;
            Canvas.FillRect(Rect(Printer->XPos(L), Printer->YPos(T + tT), Printer->XPos(L + Size.Width()),
                                 Printer->YPos(T + Hf - tB)));
        }
        // 11. Free vertical space inside the frame.
        const TReportUnits Free = Hf - tT - tB - th / py;
        // 12. Place and print.
        if (Free > 0 && Parts.VAlignment == tvBottom) {
            Size.SetHeight(Hf - tT - tB - Free);
            Parts.InheritedPrint(TextLeft, static_cast<int>(Trunc(oy + tT + Free)));
        } else if (Free > 0 && Parts.VAlignment == tvCenter) {
            Size.SetHeight(Hf - tT - tB - Free / 2);
            Parts.InheritedPrint(TextLeft, static_cast<int>(Trunc(oy + tT + Free / 2)));
        } else if (Free >= 0) {
            Size.SetHeight(Hf - tT - tB);
            Parts.InheritedPrint(TextLeft, static_cast<int>(Trunc(oy + tT)));
        } else {
            Parts.InheritedPrint(TextLeft, OffsetY);
        }
    }

    // 13. The frame box again.
    Size.SetWidth(Wf);
    Size.SetHeight(Hf);

    // 14. The pen of the sides: one printer pixel; a strip's thickness comes from its rectangle.
    Canvas.Pen().SetColor(Frame.Color());
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetStyle(Frame.Style());

    // 15. The sides, left, top, right, bottom.
    const TReportUnits Lx = Size.Left() + ox, Ty = Size.Top() + oy;
    auto Side = [&](TReportUnits A, TReportUnits B, TReportUnits C, TReportUnits D) {
        CanvasLine(Canvas, Printer->XPos(A), Printer->YPos(B), Printer->XPos(C), Printer->YPos(D));
    };
    if (State.Side(TQRFrame::SideLeft)) Side(Lx, Ty, Lx + tL, Ty + Hf);
    if (State.Side(TQRFrame::SideTop)) Side(Lx, Ty, Lx + Wf, Ty + tT);
    if (State.Side(TQRFrame::SideRight)) Side(Lx + Wf - tR, Ty, Lx + Wf, Ty + Hf);
    if (State.Side(TQRFrame::SideBottom)) Side(Lx, Ty + Hf - tB, Lx + Wf, Ty + Hf);

    // 16 to 18. Sides, size, caption and handler as they were.
    State.Restore();
}

// ---- TVelaLabel -----------------------------------------------------------------------------

const TClassInfo& TVelaLabel::StaticClass()
{
    using T = TVelaLabel;
    static const TClassInfo Info =
        TClassBuilder<T>("TVelaLabel", &TQRLabel::StaticClass())
            .Creatable()
            .Bool("UseVelaFrame", &T::UseVelaFrame, &T::SetUseVelaFrame)
            .Bool("UseVelaAutoResize", &T::UseVelaAutoResize, &T::SetUseVelaAutoResize)
            .Enum<TVAlignment>("VAlignment", VAlignmentInfo(), &T::VAlignment, &T::SetVAlignment, tvTop);
    return Info;
}

TVelaLabel::TVelaLabel(TComponent* AOwner) : TQRLabel(AOwner) {}

TVelaLabel::~TVelaLabel() = default;

void TVelaLabel::SetUseVelaFrame(bool Value)
{
    if (Value == FUseVelaFrame) return;
    FUseVelaFrame = Value;
    Invalidate();
}

void TVelaLabel::SetUseVelaAutoResize(bool Value)
{
    if (Value == FUseVelaAutoResize) return;
    FUseVelaAutoResize = Value;
    Invalidate();
}

void TVelaLabel::SetVAlignment(TVAlignment Value)
{
    if (Value == FVAlignment) return;
    FVAlignment = Value;
    Invalidate();
}

void TVelaLabel::Paint(TCanvas& Canvas) { TQRLabel::Paint(Canvas); }

void TVelaLabel::Print(int OffsetX, int OffsetY)
{
    TVelaFramedPrintParts Parts{*this,
                                FUseVelaFrame,
                                FUseVelaAutoResize,
                                FVAlignment,
                                [this](int X, int Y) { TQRLabel::Print(X, Y); },
                                [this](TCanvas& Canvas, const TQRPrinter& Printer) {
                                    const std::string& Text = Caption();
                                    TVelaTextMeasure M;
                                    M.TextHeight = Canvas.TextHeight(Text);
                                    M.Fallback = VelaTextNeedsFallback(Text, M.TextHeight, Canvas.TextWidth(Text),
                                                                       Printer.YSize(Size().Height()),
                                                                       Printer.XSize(Size().Width()), WordWrap());
                                    return M;
                                },
                                true};
    VelaFramedPrint(Parts, OffsetX, OffsetY);
}

}  // namespace vela
