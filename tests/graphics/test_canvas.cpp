// The canvas and the display list it records: what each operation records, the text form,
// and text metrics from the real font.
#include <gtest/gtest.h>

#include <QFontInfo>

#include <sstream>

#include "Graphics.h"
#include "GraphicsQt.h"
#include "PageOutput.h"
#include "RecordedPage.h"

using namespace vela;

namespace {

// Splits on newlines; getline yields no empty last element when the text ends in a newline, so
// each entry is one recorded line.
std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> R;
    std::istringstream S(Text);
    for (std::string L; std::getline(S, L);) R.push_back(L);
    return R;
}

// Fixture: a 1000 x 800 page at 254 pixels per inch, with the canvas recording into it from
// construction onwards.
class Recording : public ::testing::Test {
protected:
    Recording() : Page(1000, 800, 254) { Canvas.SetPage(&Page); }
    // The text form without its page line.
    std::vector<std::string> Ops() const
    {
        auto L = Lines(Page.OpsText());
        // The first line of the text form is always the page line, so dropping it leaves only the
        // operations.
        L.erase(L.begin());
        return L;
    }
    TRecordedPage Page;
    TCanvas Canvas;
};

// Colours are set as 0x00BBGGRR and recorded as #rrggbb, so 0x00336699 appears as #996633; the
// style column reads BS for bold with strikeout and - for none.
TEST_F(Recording, EveryOperationRecordsWhatItWasGiven)
{
    EXPECT_EQ(Canvas.Resolution(), 254);  // the page's
    Canvas.Brush().SetColor(clYellow);
    Canvas.FillRect(Rect(10, 20, 110, 70));
    Canvas.Brush().SetStyle(bsFDiagonal);
    Canvas.Brush().SetColor(0x00336699);
    Canvas.FillRect(Rect(0, 0, 5, 5));
    Canvas.Pen().SetColor(clNavy);
    Canvas.Pen().SetWidth(3);
    Canvas.Pen().SetStyle(psDash);
    Canvas.MoveTo(1, 2);
    Canvas.LineTo(300, 2);
    Canvas.Pen().SetWidth(0);
    Canvas.Pen().SetStyle(psSolid);
    Canvas.Brush().SetStyle(bsClear);
    Canvas.Rectangle(5, 6, 50, 60);
    Canvas.Pen().SetStyle(psDashDotDot);
    Canvas.Brush().SetStyle(bsCross);
    Canvas.Brush().SetColor(clBtnFace);
    Canvas.Ellipse(Rect(-4, -3, 40, 30));
    Canvas.Font().SetName("Arial");
    Canvas.Font().SetSize(12);
    Canvas.Font().SetStyle({fsBold, fsStrikeOut});
    Canvas.Font().SetColor(clRed);
    Canvas.TextOut(100, 200, "Total");
    // Widths are measured after drawing with the same font the text was recorded with, so W1 is
    // taken under bold and W2 under the plain style, while one height H serves both.
    const std::string W1 = std::to_string(Canvas.TextWidth("Total"));
    Canvas.Font().SetStyle({});
    Canvas.Font().SetColor(clWindowText);
    // TextRect records its drawing point (95, 195), not the rectangle's corner, and puts the
    // rectangle in a clip= suffix.
    Canvas.TextRect(Rect(90, 190, 150, 240), 95, 195, "Clipped");
    const std::string W2 = std::to_string(Canvas.TextWidth("Clipped"));
    const std::string H = std::to_string(Canvas.TextHeight("X"));
    EXPECT_EQ(Ops(), (std::vector<std::string>{
                         "fill 10 20 110 70 #ffff00 bsSolid",
                         "fill 0 0 5 5 #996633 bsFDiagonal",
                         "line 1 2 300 2 #000080 3 psDash",
                         "rect 5 6 50 60 #000080 0 psSolid #996633 bsClear",
                         "ellipse -4 -3 40 30 #000080 0 psDashDotDot #f0f0f0 bsCross",
                         "text 100 200 " + W1 + " " + H + " #ff0000 \"Arial\" 12 BS \"Total\"",
                         "text 95 195 " + W2 + " " + H + " #000000 \"Arial\" 12 - \"Clipped\" clip=90,190,150,240",
                     }));
    // OpsText takes the page number for the page line; without it, the number is 1.
    EXPECT_EQ(Lines(Page.OpsText(7)).front(), "page 7 1000 800 254");
}

TEST_F(Recording, LineToDrawsFromThePenPositionAndMovesIt)
{
    Canvas.MoveTo(10, 10);
    Canvas.LineTo(20, 10);
    Canvas.LineTo(20, 30);
    EXPECT_EQ(Canvas.PenPos(), (TPoint{20, 30}));
    // Setting the pen position records nothing; only the LineTo after it adds a line, from 0,0.
    Canvas.SetPenPos(TPoint{0, 0});
    Canvas.LineTo(-5, 7);
    EXPECT_EQ(Ops(), (std::vector<std::string>{
                         "line 10 10 20 10 #000000 1 psSolid",
                         "line 20 10 20 30 #000000 1 psSolid",
                         "line 0 0 -5 7 #000000 1 psSolid",
                     }));
    // A new page starts at the origin.
    TRecordedPage Next(1000, 800, 254, Page.SharedStyles());
    // Both pages share one style table, yet switching pages still resets the pen position to 0,0.
    Canvas.SetPage(&Next);
    EXPECT_EQ(Canvas.PenPos(), (TPoint{0, 0}));
}

TEST_F(Recording, AssigningAFontPenOrBrushCopiesIt)
{
    TFont F;
    F.SetName("Times New Roman");
    F.SetSize(20);
    TPen P;
    P.SetColor(clGreen);
    P.SetWidth(4);
    TBrush B;
    B.SetColor(clAqua);
    Canvas.SetFont(F);
    Canvas.SetPen(P);
    Canvas.SetBrush(B);
    // These changes come after the assignments, so the recorded rectangle keeps green, width 4 and
    // aqua: the canvas holds copies.
    F.SetName("Courier New");
    P.SetColor(clRed);
    B.SetColor(clRed);
    Canvas.Rectangle(0, 0, 10, 10);
    Canvas.TextOut(0, 0, "x");
    const auto L = Ops();
    ASSERT_EQ(L.size(), 2u);
    EXPECT_EQ(L[0], "rect 0 0 10 10 #008000 4 psSolid #00ffff bsSolid");
    EXPECT_NE(L[1].find("\"Times New Roman\" 20 -"), std::string::npos) << L[1];
    EXPECT_EQ(Canvas.Font().Name(), "Times New Roman");
    // And the canvas's own objects can be changed in place.
    Canvas.Pen().SetColor(clPurple);
    Canvas.Rectangle(0, 0, 10, 10);
    EXPECT_EQ(Ops().back(), "rect 0 0 10 10 #800080 4 psSolid #00ffff bsSolid");
}

TEST_F(Recording, EmptyTextAndNoColourRecordNothingHarmful)
{
    Canvas.TextOut(10, 10, "");
    Canvas.TextRect(Rect(0, 0, 50, 50), 10, 10, "");
    Canvas.Font().SetColor(clNone);
    Canvas.TextOut(10, 10, "invisible");
    // Empty text, in TextOut and in TextRect, and text in the colour clNone add no operation at
    // all.
    EXPECT_EQ(Page.OpCount(), 0u);
    EXPECT_EQ(Canvas.TextWidth(""), 0);
    // An empty string has no width, but it still has the height of a line.
    EXPECT_GT(Canvas.TextHeight(""), 0);
    Canvas.Pen().SetColor(clNone);
    Canvas.Brush().SetColor(clNone);
    Canvas.Rectangle(0, 0, 10, 10);
    // A pen or brush in clNone is recorded as white, with its style turned to psClear or bsClear.
    EXPECT_EQ(Ops(), (std::vector<std::string>{"rect 0 0 10 10 #ffffff 1 psClear #ffffff bsClear"}));
}

TEST_F(Recording, TextIsEscapedAndClipsIntersect)
{
    Canvas.Font().SetName("Say \"hi\"");
    Canvas.SetClipRect(Rect(0, 0, 100, 100));
    Canvas.TextOut(1, 2, "a\"b\\c\r\nd\te\x01 \xC3\xA9t\xC3\xA9");
    Canvas.TextRect(Rect(50, 50, 200, 200), 60, 60, "q");
    Canvas.ResetClipRect();
    Canvas.TextRect(Rect(300, 300, 200, 200), 60, 60, "r");  // an empty rectangle: clipped away
    Canvas.FillRect(Rect(0, 0, 1, 1));
    const auto L = Ops();
    ASSERT_EQ(L.size(), 4u);
    EXPECT_NE(L[0].find("\"Say \\\"hi\\\"\""), std::string::npos) << L[0];
    // Quotes and backslashes are escaped, CR and LF become \r and \n, other control bytes become
    // \xNN (a tab is \x09), and UTF-8 bytes pass through unchanged.
    EXPECT_NE(L[0].find(" \"a\\\"b\\\\c\\r\\nd\\x09e\\x01 \xC3\xA9t\xC3\xA9\" clip=0,0,100,100"), std::string::npos)
        << L[0];
    // A TextRect inside a clip rectangle records their intersection: 0,0,100,100 with
    // 50,50,200,200 gives 50,50,100,100.
    EXPECT_NE(L[1].find("\"q\" clip=50,50,100,100"), std::string::npos) << L[1];
    // After ResetClipRect, an inverted rectangle is recorded as given, not dropped, so its text
    // draws nowhere.
    EXPECT_NE(L[2].find("\"r\" clip=300,300,200,200"), std::string::npos) << L[2];
    EXPECT_EQ(L[3], "fill 0 0 1 1 #ffffff bsSolid");
}

TEST_F(Recording, OriginMovesEveryOperationItsClipAndNothingElse)
{
    Canvas.Font().SetName("Arial");
    Canvas.SetClipRect(Rect(0, 0, 50, 40));
    // The origin is added to the coordinates of each operation and to its clip (0,0,50,40 becomes
    // 100,200,150,240), but not to PenPos or ClipRect.
    Canvas.SetOrigin(TPoint{100, 200});
    Canvas.MoveTo(1, 2);
    Canvas.LineTo(3, 4);
    EXPECT_EQ(Canvas.PenPos(), (TPoint{3, 4}));        // the pen position stays relative
    EXPECT_EQ(Canvas.ClipRect(), Rect(0, 0, 50, 40));  // and so does the clip rectangle
    Canvas.FillRect(Rect(-10, -20, 10, 20));
    Canvas.Rectangle(5, 6, 7, 8);
    Canvas.Ellipse(5, 6, 7, 8);
    Canvas.TextRect(Rect(10, 10, 100, 100), 12, 13, "t");
    Canvas.SetOrigin(TPoint{-5, 0});
    Canvas.ResetClipRect();
    Canvas.TextOut(7, 8, "u");
    Canvas.TextRect(Rect(60, 60, 50, 50), 0, 0, "v");  // empty stays empty
    const auto L = Ops();
    ASSERT_EQ(L.size(), 7u);
    EXPECT_EQ(L[0], "line 101 202 103 204 #000000 1 psSolid clip=100,200,150,240");
    EXPECT_EQ(L[1], "fill 90 180 110 220 #ffffff bsSolid clip=100,200,150,240");
    EXPECT_EQ(L[2].substr(0, 16), "rect 105 206 107");
    EXPECT_EQ(L[3].substr(0, 19), "ellipse 105 206 107");
    EXPECT_EQ(L[4].substr(0, 13), "text 112 213 ");
    // The TextRect rectangle 10,10,100,100 shifted to 110,210,200,300 and meeting the shifted clip
    // 100,200,150,240 gives 110,210,150,240.
    EXPECT_NE(L[4].find("\"t\" clip=110,210,150,240"), std::string::npos) << L[4];
    EXPECT_EQ(L[5].substr(0, 9), "text 2 8 ");
    EXPECT_EQ(L[5].find("clip="), std::string::npos) << L[5];
    // With the origin at -5,0, the empty rectangle 60,60,50,50 becomes 55,60,45,50 and stays
    // empty.
    EXPECT_NE(L[6].find("clip=55,60,45,50"), std::string::npos) << L[6];
    // A new page starts at the origin again.
    TRecordedPage Other(100, 100, 254);
    Canvas.SetPage(&Other);
    EXPECT_EQ(Canvas.Origin(), (TPoint{0, 0}));
}

TEST_F(Recording, StatesAreStoredOncePerRecording)
{
    TRecordedPage Second(1000, 800, 254, Page.SharedStyles());
    for (int I = 0; I < 100; ++I) {
        Canvas.MoveTo(0, I);
        Canvas.LineTo(10, I);
        Canvas.TextOut(0, I, "row " + std::to_string(I));
    }
    Canvas.SetPage(&Second);
    Canvas.TextOut(0, 0, "next");
    Canvas.Pen().SetWidth(2);
    Canvas.LineTo(1, 1);
    EXPECT_EQ(Page.OpCount(), 200u);
    EXPECT_EQ(Second.OpCount(), 2u);
    // The 200 operations reuse one pen and one font; the width-2 pen drawn on the second page goes
    // into the same shared table, giving two pens.
    EXPECT_EQ(Page.Styles().PenCount(), 2u);
    EXPECT_EQ(Page.Styles().FontCount(), 1u);
    // Op 199 is the last TextOut, and Text returns the string it stored.
    EXPECT_EQ(Page.Text(Page.Op(199)), "row 99");
}

TEST(PageOp, TheGeometryIsReadOnlyThroughTheAccessorsOfItsKind)
{
    const TRect Box = Rect(1, 2, 30, 40);
    const TPoint A{1, 2}, B{30, 40};
    const TSize Size{30, 40};
    const struct {
        TPageOp Op;
        TPageOpKind Kind;
        bool HasBox, HasEnds, HasCell;
        uint32_t Pen, Brush, Font;  // the indices it was made with, 0 for those its kind does not use
    } Cases[] = {
        {TPageOp::Fill(Box, 5), TPageOpKind::Fill, true, false, false, 0, 5, 0},
        {TPageOp::Line(A, B, 6), TPageOpKind::Line, false, true, false, 6, 0, 0},
        {TPageOp::Rect(Box, 6, 5), TPageOpKind::Rect, true, false, false, 6, 5, 0},
        {TPageOp::Ellipse(Box, 6, 5), TPageOpKind::Ellipse, true, false, false, 6, 5, 0},
        {TPageOp::Text(A, Size, 7, clRed), TPageOpKind::Text, false, false, true, 0, 0, 7},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(PageOpKindName(C.Kind));
        const TPageOp& Op = C.Op;
        EXPECT_EQ(Op.Kind(), C.Kind);
        EXPECT_EQ(Op.HasBox(), C.HasBox);
        if (C.HasBox) {
            EXPECT_EQ(Op.Box(), Box);
        } else {
            EXPECT_THROW(Op.Box(), EInvalidGraphicOperation);
        }
        if (C.HasEnds) {
            EXPECT_EQ(Op.From(), A);
            EXPECT_EQ(Op.To(), B);
        } else {
            EXPECT_THROW(Op.From(), EInvalidGraphicOperation);
            EXPECT_THROW(Op.To(), EInvalidGraphicOperation);
        }
        if (C.HasCell) {
            EXPECT_EQ(Op.TextPos(), A);
            EXPECT_EQ(Op.TextSize(), Size);
        } else {
            EXPECT_THROW(Op.TextPos(), EInvalidGraphicOperation);
            EXPECT_THROW(Op.TextSize(), EInvalidGraphicOperation);
        }
        EXPECT_EQ(Op.Pen, C.Pen);
        EXPECT_EQ(Op.Brush, C.Brush);
        EXPECT_EQ(Op.Font, C.Font);
        // A made operation has Clip -1, meaning no clip rectangle.
        EXPECT_EQ(Op.Clip, -1);
    }
    EXPECT_EQ(Cases[4].Op.Color, clRed);
    try {
        Cases[1].Op.Box();
        FAIL() << "a line has no box";
    } catch (const EInvalidGraphicOperation& E) {
        // The message names the accessor and the kind of operation it was called on.
        EXPECT_EQ(E.Message(), "Box of a line operation");
    }
}

TEST(Canvas, StatesGoToEachNewTable)
{
    // Each page has a table of its own, often where the last one was in memory.
    TCanvas C;
    C.Pen().SetColor(clRed);
    for (int I = 0; I < 20; ++I) {
        // Each page sits in the same stack slot, often at the same address; the pen count of 1
        // shows the pen is registered in each new table rather than taken as already known.
        TRecordedPage P(100, 100, 96);
        C.SetPage(&P);
        C.LineTo(1, 1);
        ASSERT_EQ(P.Styles().PenCount(), 1u);
        EXPECT_EQ(P.OpsText(), "page 1 100 100 96\nline 0 0 1 1 #ff0000 1 psSolid\n");
        // Detaching before the page is destroyed leaves the canvas with no pointer to a dead page.
        C.SetPage(nullptr);
    }
}

TEST(Canvas, WithoutAPageItOnlyMeasures)
{
    TCanvas C(300);
    // With no page, drawing records nothing, but LineTo still moves the pen and text can still be
    // measured.
    C.Rectangle(0, 0, 10, 10);
    C.LineTo(5, 5);
    EXPECT_EQ(C.PenPos(), (TPoint{5, 5}));
    EXPECT_GT(C.TextWidth("abc"), 0);
    EXPECT_THROW(C.SetResolution(0), EInvalidGraphicOperation);
    EXPECT_THROW(TCanvas(-1), EInvalidGraphicOperation);
    TRecordedPage Page(10, 10, 600);
    C.SetPage(&Page);
    EXPECT_EQ(C.Resolution(), 600);
    // Once a page is attached, the canvas takes the page's resolution and refuses to change it.
    EXPECT_THROW(C.SetResolution(300), EInvalidGraphicOperation);
    EXPECT_THROW(TRecordedPage(10, 10, 0), EInvalidGraphicOperation);
}

// ---- metrics --------------------------------------------------------------------------------

TEST(TextMetrics, ArialIsMeasuredWithLiberationSans)
{
    EXPECT_EQ(ResolveFontFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(ResolveFontFamily("arial"), "Liberation Sans");
    EXPECT_EQ(ResolveFontFamily("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(ResolveFontFamily("MS Sans Serif"), "Liberation Sans");
    // Unknown names and the empty name fall back to Liberation Sans, and matching ignores case.
    EXPECT_EQ(ResolveFontFamily("No Such Font 123"), "Liberation Sans");
    EXPECT_EQ(ResolveFontFamily(""), "Liberation Sans");
    TFont F;
    F.SetName("Arial");
    F.SetSize(10);
    // Asking Qt what it resolved confirms the substitute family is really installed, so the
    // metrics below come from it.
    EXPECT_EQ(QFontInfo(graphics_qt::QtFont(F, 600)).family(), QStringLiteral("Liberation Sans"));
}

TEST(TextMetrics, ComeFromTheFontAndScaleWithTheResolution)
{
    // Liberation Sans: ascent 1854 + descent 434 of 2048 units; "Hello" advances
    // 1479 + 1139 + 455 + 455 + 1139 = 4667 units.
    const struct {
        int Dpi, Height, Width;
    } Cases[] = {
        {96, 15, 30},    // em 13.33 px: 14.9, 30.4
        {254, 39, 80},   // em 35.28 px: 39.4, 80.4
        {300, 47, 95},   // em 41.67 px: 46.5, 94.9
        {600, 93, 190},  // em 83.33 px: 93.1, 189.9
        {1200, 186, 380},
    };
    for (const auto& C : Cases) {
        // A height of -13 is taken as 10 pt at every resolution: at 600 ppi the em is 10 * 600 /
        // 72 = 83.33 px, giving a height of 83.33 * 2288 / 2048 = 93.1, which rounds to 93.
        TCanvas Canvas(C.Dpi);
        Canvas.Font().SetName("Arial");
        Canvas.Font().SetHeight(-13);  // 10 pt at 96 pixels per inch
        EXPECT_EQ(Canvas.TextHeight("Hello"), C.Height) << C.Dpi;
        EXPECT_EQ(Canvas.TextWidth("Hello"), C.Width) << C.Dpi;
        EXPECT_EQ(Canvas.TextExtent("Hello"), (TSize{C.Width, C.Height}));
    }
    // Widths add up character by character: no kerning ("AV" would kern), no ligatures.
    TCanvas Canvas(2048 * 72 / 10);  // em = 2048 px: widths in font units
    Canvas.Font().SetName("Arial");
    Canvas.Font().SetSize(10);
    // Each of A and V advances 1366 units, and the pair measures exactly twice that, so no kerning
    // is applied.
    EXPECT_EQ(Canvas.TextWidth("AV"), 2 * 1366);
    // "office" would form an ffi ligature if shaped; the sum of the single-letter widths shows it
    // is not.
    EXPECT_EQ(Canvas.TextWidth("office"), Canvas.TextWidth("o") + 2 * Canvas.TextWidth("f") + Canvas.TextWidth("i") +
                                              Canvas.TextWidth("c") + Canvas.TextWidth("e"));
    // Text of other scripts is measured as a whole, and never fails.
    EXPECT_GT(Canvas.TextWidth("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), 0);  // Hebrew
    EXPECT_GT(Canvas.TextWidth("e\xCC\x81"), 0);                         // a combining accent
    EXPECT_GT(Canvas.TextWidth("\xFF\xFE bad UTF-8"), 0);
}

TEST(TextMetrics, StylesAndSizesChangeTheMeasure)
{
    TCanvas C(600);
    C.Font().SetName("Arial");
    C.Font().SetSize(10);
    const int Plain = C.TextWidth("Bold text");
    C.Font().SetStyle({fsBold});
    EXPECT_GT(C.TextWidth("Bold text"), Plain);
    C.Font().SetStyle({});
    C.Font().SetSize(20);
    // Doubling the size doubles the width, to within one pixel of rounding.
    EXPECT_NEAR(C.TextWidth("Bold text"), 2 * Plain, 1);
    // A positive height is the cell: ascent + descent.
    C.Font().SetHeight(30);
    EXPECT_EQ(FontDrawSize(C.Font()), 20);  // 30 px cell at 96 ppi: em 26.85 px = 20 pt
    // A height of 0 gives the default of 8 points.
    C.Font().SetHeight(0);
    EXPECT_EQ(FontDrawSize(C.Font()), 8);
    // The smallest negative height still gives 1 point, not 0.
    C.Font().SetHeight(-1);
    EXPECT_EQ(FontDrawSize(C.Font()), 1);
}

}  // namespace
