#include <gtest/gtest.h>

#include <functional>

#include "ReportFixture.h"
#include "Streaming.h"
#include "UVelaLabel.h"

using namespace vela;

namespace {

// What the framed labels here draw: their text (Arial 10, black) clipped to the text box, and
// their sides in the frame's colour (black), as fills or as hairlines of width 0.
TOp Text(int X, int Y, int W, int H, const std::string& S, int CL, int CT, int CR, int CB)
{
    return TextOp({X, Y}, {W, H}, S, {"Arial", 10, {}}, clBlack).ClippedTo(Rect(CL, CT, CR, CB));
}

TOp Fill(int L, int T, int R, int B, TColor Colour = clBlack) { return FillOp(Rect(L, T, R, B), {Colour, bsSolid}); }

TOp Line(int X1, int Y1, int X2, int Y2, TPenStyle Style = psSolid)
{
    return LineOp({X1, Y1}, {X2, Y2}, {clBlack, 1, Style});
}

// A framed label on a band at 254 dpi (one report unit, one pixel): design bounds 100 x 40 at
// the band's top, Size (Height 80, Left 10, Top 20, Width 300): kx = 3, ky = 2. Printed at the
// offsets (100, 200): the box is 110..410 x 220..300.
class FramedLabel : public ::testing::Test {
protected:
    TReportRig Rig;
    TQRBand* Band = Rig.AddBand(rbDetail, 254);
    TVelaLabel* L = nullptr;
    int th = 0, tw = 0;

    void SetUp() override
    {
        Band->SetBounds(0, 0, 718, 100);
        L = MakeLabel<TVelaLabel>();
        TCanvas Measure(254);
        Measure.SetFont(L->Font());
        th = Measure.TextHeight("Ab");
        tw = Measure.TextWidth("Ab");
    }

    template <class T> T* MakeLabel()
    {
        auto* Label = Rig.Add<T>(Band, 10, 20, 300, 80);
        Label->SetBounds(4, 0, 100, 40);
        Label->SetCaption("Ab");
        Label->SetTransparent(true);
        if constexpr (std::is_same_v<T, TVelaLabel>) Label->SetUseVelaFrame(true);
        return Label;
    }

    void Sides(TQRCustomLabel* Label, bool Top, bool Bottom, bool Left, bool Right, int Width)
    {
        Label->Frame().SetDrawTop(Top);
        Label->Frame().SetDrawBottom(Bottom);
        Label->Frame().SetDrawLeft(Left);
        Label->Frame().SetDrawRight(Right);
        Label->Frame().SetWidth(Width);
    }

    std::vector<TOp> PrintOps(TQRPrintable* P, int OffsetX = 100, int OffsetY = 200)
    {
        TQRPrinter& Printer = Rig.StartPrinter();
        P->Print(OffsetX, OffsetY);
        return ReadOps(Printer.Page(1));
    }
};

TEST_F(FramedLabel, VerticalPlacesInsideSolidSides)
{
    Sides(L, true, true, true, true, 2);  // tT = tB = 4, tL = tR = 6
    const int Free = 72 - th;
    const std::vector<TOp> Frame = {Fill(110, 220, 116, 300), Fill(110, 220, 410, 224), Fill(404, 220, 410, 300),
                                    Fill(110, 296, 410, 300)};
    struct TCase {
        TVAlignment Align;
        int Y;
    };
    for (const TCase& C : {TCase{tvTop, 224}, TCase{tvBottom, 296 - th}, TCase{tvCenter, 224 + Free / 2}}) {
        L->SetVAlignment(C.Align);
        std::vector<TOp> Expected = {Text(116, C.Y, tw, th, "Ab", 116, C.Y, 404, 296)};
        Expected.insert(Expected.end(), Frame.begin(), Frame.end());
        EXPECT_EQ(PrintOps(L), Expected) << VAlignmentInfo().NameOf(C.Align);
    }
}

TEST_F(FramedLabel, WidthZeroIsAHairlineOnTheBoxEdges)
{
    Sides(L, true, true, true, true, 0);
    L->Frame().SetStyle(psDot);
    L->SetVAlignment(tvBottom);
    EXPECT_EQ(PrintOps(L), (std::vector<TOp>{Text(110, 300 - th, tw, th, "Ab", 110, 300 - th, 410, 300),
                                             Line(110, 220, 110, 300, psDot), Line(110, 220, 410, 220, psDot),
                                             Line(410, 220, 410, 300, psDot), Line(110, 300, 410, 300, psDot)}));
}

TEST_F(FramedLabel, ALeftSideOnlyNarrowsAndMovesTheTextBox)
{
    Sides(L, false, false, true, false, 2);  // tL = 2 * kx = 6
    EXPECT_EQ(PrintOps(L),
              (std::vector<TOp>{Text(116, 220, tw, th, "Ab", 116, 220, 410, 300), Fill(110, 220, 116, 300)}));
    // A thickness of a fraction: the text moves by whole report units only.
    L->Size().SetWidth(250);  // kx = 2.5: tL = 5, Trunc(100 + 5) = 105
    L->Frame().SetWidth(1);   // tL = 2.5: the text at Trunc(102.5) = 102, the side 110..113 (XPos(112.5))
    EXPECT_EQ(PrintOps(L),
              (std::vector<TOp>{Text(112, 220, tw, th, "Ab", 112, 220, 360, 300), Fill(110, 220, 113, 300)}));
}

TEST_F(FramedLabel, NoFreeSpaceOrTooLittle)
{
    // Free exactly 0: design height 2, one top side of width 1: ky = tT = Hf / 2 = th.
    L->SetBounds(4, 0, 100, 2);
    L->Size().SetHeight(2 * th);
    Sides(L, true, false, false, false, 1);
    for (TVAlignment A : {tvBottom, tvCenter}) {
        L->SetVAlignment(A);
        EXPECT_EQ(PrintOps(L).front(), Text(110, 220 + th, tw, th, "Ab", 110, 220 + th, 410, 220 + 2 * th)) << int(A);
    }
    // Free below 0: higher than the space between the sides, lower than the box: from the top of
    // the box, in the whole height, the sides drawn over it.
    L->SetBounds(4, 0, 100, 10);
    L->Size().SetHeight(th + 10);
    Sides(L, true, true, false, false, 5);
    L->SetVAlignment(tvBottom);
    const auto Ops = PrintOps(L);
    EXPECT_EQ(Ops.front(), Text(110, 220, tw, th, "Ab", 110, 220, 410, 220 + th + 10));
    EXPECT_EQ(Ops.size(), 3u);
}

TEST_F(FramedLabel, FallbackTriggersAndTheirBoundaries)
{
    Sides(L, true, true, false, false, 2);  // tT = tB = 4; no side narrows the width
    L->SetTransparent(false);
    L->SetVAlignment(tvBottom);
    struct TCase {
        const char* What;
        std::string Caption;
        bool WordWrap;
        TReportUnits Width, Height;
        bool Fallback;
    };
    const TCase Cases[] = {
        {"carriage return", "A\rB", false, 300, 80, true},
        {"wrapping text one pixel too wide", "Ab", true, TReportUnits(tw - 1), 80, true},
        {"wrapping text exactly as wide", "Ab", true, TReportUnits(tw), 80, false},
        {"too wide but not wrapping", "Ab", false, TReportUnits(tw - 1), 80, false},
        {"exactly as high as the box", "Ab", false, 300, TReportUnits(th), true},
        {"one pixel lower than the box", "Ab", false, 300, TReportUnits(th + 1), false},
    };
    for (const TCase& C : Cases) {
        L->SetCaption(C.Caption);
        L->SetWordWrap(C.WordWrap);
        L->Size().SetWidth(C.Width);
        L->Size().SetHeight(C.Height);
        const auto Ops = PrintOps(L);
        // The fallback fills no background of its own: only the library's fill comes before the
        // text, which starts at the top of the box.
        size_t Fills = 0;
        while (Fills < Ops.size() && Ops[Fills].Kind == TPageOpKind::Fill) ++Fills;
        ASSERT_LT(Fills, Ops.size()) << C.What;
        EXPECT_EQ(Fills, C.Fallback ? 1u : 2u) << C.What;
        if (C.Fallback) {
            EXPECT_EQ(Ops[Fills].Kind, TPageOpKind::Text) << C.What;
            EXPECT_EQ(Ops[Fills].Pos, (TPoint{110, 220})) << C.What << ": " << OpLine(Ops[Fills]);
        }
        L->SetWordWrap(true);
    }
}

TEST_F(FramedLabel, TheFallbackMovesRightByTheLeftSideAndStillDrawsTheSides)
{
    Sides(L, true, false, true, false, 2);  // tT = 4, tL = 6
    L->SetVAlignment(tvBottom);
    for (const char* Caption : {"A\rB", "A\nB"}) {  // a line feed breaks a line as a carriage return does
        L->SetCaption(Caption);
        const auto Ops = PrintOps(L);
        // Both lines from the top of the box (y 220), the box narrowed and moved by the left side.
        ASSERT_EQ(Ops.size(), 4u) << Caption;
        EXPECT_EQ(Ops[0].Kind, TPageOpKind::Text);
        EXPECT_EQ(Ops[0].Pos, (TPoint{116, 220})) << OpLine(Ops[0]);
        EXPECT_EQ(Ops[1].Kind, TPageOpKind::Text);
        EXPECT_EQ(Ops[1].Pos, (TPoint{116, 220 + th})) << OpLine(Ops[1]);
        EXPECT_EQ(Ops[2], Fill(110, 220, 116, 300));
        EXPECT_EQ(Ops[3], Fill(110, 220, 410, 224));
    }
}

TEST_F(FramedLabel, BackgroundCoversTheInsideOfTheFrame)
{
    Sides(L, true, true, true, true, 2);
    L->SetTransparent(false);
    L->SetColor(clYellow);
    const auto Ops = PrintOps(L);
    ASSERT_GE(Ops.size(), 2u);
    EXPECT_EQ(Ops[0], Fill(116, 224, 404, 296, clYellow));  // inside the four sides, not below the box
    // A disabled label: the background and the sides, no text.
    L->SetEnabled(false);
    const auto Disabled = PrintOps(L);
    EXPECT_EQ(Disabled,
              (std::vector<TOp>{Fill(116, 224, 404, 296, clYellow), Fill(110, 220, 116, 300), Fill(110, 220, 410, 224),
                                Fill(404, 220, 410, 300), Fill(110, 296, 410, 300)}));
}

TEST_F(FramedLabel, AThinTopSideDoesNotMoveATopText)
{
    L->Size().SetHeight(80);
    L->SetBounds(4, 0, 100, 100);  // ky = 0.8
    Sides(L, true, false, false, false, 1);
    // Offset Trunc(200 + 0.8) = 200; the box handed on is 80 - 0.8 high: it ends at YPos(299.2).
    EXPECT_EQ(PrintOps(L).front(), Text(110, 220, tw, th, "Ab", 110, 220, 410, 299));
}

TEST_F(FramedLabel, AutoResizeTrimsOnePixelWhereTheDesignSizeIsOneMoreThanAMultipleOfFour)
{
    L->SetUseVelaAutoResize(true);
    Sides(L, false, true, false, true, 0);       // hairlines on the right and bottom edges show Wf and Hf
    auto* Panel = new TControl(Rig.Form.get());  // a parent that is not a band
    Panel->SetParent(Band);
    Panel->SetBounds(0, 0, 718, 100);
    struct TCase {
        int Width, Height, Top, BandHeight;
        bool OnBand;
        int Right, Bottom;  // where the sides land: 110 + Wf, 220 + Hf
    };
    const TCase Cases[] = {
        {105, 33, 0, 33, true, 110 + 208, 220 + 66},   // bottom on the band's bottom: height kept
        {104, 33, 0, 40, true, 110 + 208, 220 + 64},   // 104 kept, 33 above the bottom trimmed
        {105, 32, 0, 40, true, 110 + 208, 220 + 64},   // 32 kept
        {105, 33, 0, 40, false, 110 + 208, 220 + 66},  // not on a band: height kept, width trimmed
    };
    for (const TCase& C : Cases) {
        L->SetParent(C.OnBand ? static_cast<TControl*>(Band) : Panel);
        Band->SetBounds(0, 0, 718, C.BandHeight);
        L->SetBounds(4, C.Top, C.Width, C.Height);
        L->Size().SetWidth(2 * C.Width);  // kx = ky = 2
        L->Size().SetHeight(2 * C.Height);
        const auto Ops = PrintOps(L);
        ASSERT_EQ(Ops.size(), 3u);
        EXPECT_EQ(Ops[1], Line(C.Right, 220, C.Right, C.Bottom)) << C.Width << "x" << C.Height;
        EXPECT_EQ(L->Size().Width(), 2 * C.Width);  // put back
        EXPECT_EQ(L->Size().Height(), 2 * C.Height);
    }
}

TEST_F(FramedLabel, OnPrintIsCalledOnceAndEverythingIsPutBack)
{
    Sides(L, true, true, true, true, 1);
    int Calls = 0;
    L->OnPrint = [&](TObject* Sender, std::string& S) {
        EXPECT_EQ(Sender, L);
        ++Calls;
        S = S.empty() ? "(empty)" : "<" + S + ">";
    };
    L->OnPrint.MethodName = "LabelPrint";
    const auto Ops = PrintOps(L);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Ops.front().Text, "<Ab>");
    EXPECT_EQ(L->Caption(), "Ab");
    EXPECT_TRUE(L->OnPrint);
    EXPECT_EQ(L->OnPrint.MethodName, "LabelPrint");
    EXPECT_TRUE(L->Frame().DrawTop() && L->Frame().DrawBottom() && L->Frame().DrawLeft() && L->Frame().DrawRight());
    EXPECT_EQ(L->Size().Width(), 300);
    EXPECT_EQ(L->Size().Height(), 80);

    // Also for an empty caption when framed; not by the library's print, which skips empty texts.
    L->SetCaption("");
    PrintOps(L);
    EXPECT_EQ(Calls, 2);
    L->SetUseVelaFrame(false);
    PrintOps(L);
    EXPECT_EQ(Calls, 2);
    L->SetCaption("x");
    PrintOps(L);
    EXPECT_EQ(Calls, 3);  // once, by the library's print
}

TEST_F(FramedLabel, AnErrorInTheHandlerLeavesNothingChanged)
{
    Sides(L, true, false, true, false, 2);
    L->SetUseVelaAutoResize(true);
    L->SetBounds(4, 0, 105, 33);
    L->OnPrint = [](TObject*, std::string& S) {
        S = "changed";
        throw EComponentError("handler failed");
    };
    TQRPrinter& P = Rig.StartPrinter();
    EXPECT_THROW(L->Print(100, 200), EComponentError);
    EXPECT_EQ(L->Caption(), "Ab");
    EXPECT_TRUE(L->OnPrint);
    EXPECT_TRUE(L->Frame().DrawTop() && L->Frame().DrawLeft());
    EXPECT_EQ(L->Size().Width(), 300);
    EXPECT_EQ(P.Page(1).Ops().size(), 0u);
}

TEST_F(FramedLabel, FrameOffOrNoSizePrintsAsTheLibrarysLabel)
{
    auto* Plain = MakeLabel<TQRLabel>();
    for (TQRCustomLabel* Label : {static_cast<TQRCustomLabel*>(L), static_cast<TQRCustomLabel*>(Plain)}) {
        Sides(Label, true, true, true, false, 2);
        Label->SetTransparent(false);
    }
    L->SetVAlignment(tvCenter);
    L->SetUseVelaAutoResize(true);
    const auto Expected = PrintOps(Plain);
    L->SetUseVelaFrame(false);
    EXPECT_EQ(PrintOps(L), Expected);
    L->SetUseVelaFrame(true);
    for (auto Shrink : std::initializer_list<std::function<void()>>{[&] { L->SetBounds(4, 0, 0, 40); },
                                                                    [&] { L->SetBounds(4, 0, 100, 0); },
                                                                    [&] { L->Size().SetHeight(0); }}) {
        L->SetBounds(4, 0, 100, 40);
        L->Size().SetHeight(80);
        Plain->SetBounds(4, 0, 100, 40);
        Plain->Size().SetHeight(80);
        Shrink();
        if (L->Size().Height() == 0) Plain->Size().SetHeight(0);
        EXPECT_EQ(PrintOps(L), PrintOps(Plain));
    }
}

TEST(VelaLabel, SettersRepaintOnlyOnChangeAndFormsKeepDefaultsOut)
{
    TVelaLabel L(nullptr);
    EXPECT_FALSE(L.UseVelaFrame());
    EXPECT_FALSE(L.UseVelaAutoResize());
    EXPECT_EQ(L.VAlignment(), tvTop);
    const int Before = L.InvalidateCount();
    L.SetUseVelaFrame(false);
    L.SetUseVelaAutoResize(false);
    L.SetVAlignment(tvTop);
    EXPECT_EQ(L.InvalidateCount(), Before);
    L.SetUseVelaFrame(true);
    L.SetUseVelaAutoResize(true);
    L.SetVAlignment(tvCenter);
    EXPECT_EQ(L.InvalidateCount(), Before + 3);
    EXPECT_TRUE(L.UseVelaFrame());  // the label's setters do not depend on each other

    RegisterClass(TVelaLabel::StaticClass());
    L.SetName("VelaLabel1");
    const std::string Text = WriteComponentText(L);
    EXPECT_NE(Text.find("UseVelaFrame = True"), std::string::npos);
    EXPECT_NE(Text.find("VAlignment = tvCenter"), std::string::npos);
    TVelaLabel Fresh(nullptr);
    Fresh.SetName("VelaLabel2");
    const std::string Plain = WriteComponentText(Fresh);
    EXPECT_EQ(Plain.find("UseVela"), std::string::npos);
    EXPECT_EQ(Plain.find("VAlignment"), std::string::npos);
    auto Read = ReadComponentText(Text);
    auto* Back = dynamic_cast<TVelaLabel*>(Read.get());
    ASSERT_NE(Back, nullptr);
    EXPECT_EQ(Back->VAlignment(), tvCenter);
    EXPECT_TRUE(Back->UseVelaAutoResize());
}

}  // namespace
