// The demonstration's frames on the screen: its pages replayed as the preview window replays them,
// at the zooms a user meets, show every frame side of every cell of both halves whole, and sides
// that meet on the page meet in the image.
//
// The sides come from the recorded pages: the package's sides with thickness are black fills,
// the standard components' sides and the package's width-0 frames are pen lines. Each is
// expected on the device pixels docs/recorded-pages.md gives it (edges at the nearest device
// pixel edge, at least one pixel from the left or top edge; a hairline the one pixel at its page
// pixel's edge), so a side that vanishes, breaks, jogs or moves shows as a pixel left white.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Forms.h"
#include "GraphicsQt.h"
#include "PageReader.h"
#include "UFQR.h"

using namespace vela;

namespace {

// A frame side as the page has it: the page area its fill or its pen covers.
struct TSide {
    double L, T, R, B;
    bool Hairline;  // a pen of width 0 or 1: one device pixel across at every zoom
    bool Vertical;
    std::string What;  // its op's line, for messages
};

std::vector<TSide> FrameSides(const TRecordedPage& Page)
{
    std::vector<TSide> Sides;
    for (const TOp& Op : ReadOps(Page)) {
        if (Op.Kind == TPageOpKind::Fill && Op.Brush.Style == bsSolid && Op.Brush.Color == clBlack) {
            const TRect& B = Op.Box;
            Sides.push_back({double(B.Left), double(B.Top), double(B.Right), double(B.Bottom), false,
                             B.Bottom - B.Top > B.Right - B.Left, OpLine(Op)});
        } else if (Op.Kind == TPageOpKind::Line && Op.Pen.Style == psSolid &&
                   (Op.From.X == Op.To.X || Op.From.Y == Op.To.Y)) {
            // Through the centres of the pixels at both ends; a wider pen centred on them, with
            // square ends.
            const double X1 = std::min(Op.From.X, Op.To.X), X2 = std::max(Op.From.X, Op.To.X);
            const double Y1 = std::min(Op.From.Y, Op.To.Y), Y2 = std::max(Op.From.Y, Op.To.Y);
            const bool Hairline = Op.Pen.Width <= 1;
            const double H = Hairline ? 0.5 : Op.Pen.Width / 2.0;
            Sides.push_back({X1 + 0.5 - H, Y1 + 0.5 - H, X2 + 0.5 + H, Y2 + 0.5 + H, Hairline, X1 == X2, OpLine(Op)});
        }
    }
    return Sides;
}

// Device pixels [X0, X1) x [Y0, Y1).
struct TPixels {
    int X0, Y0, X1, Y1;
};

// Where a side is expected at Scale device pixels a page pixel, the page's corner at (Offset,
// Offset): each edge at the nearest device pixel edge, at least one pixel from the left or top
// edge; a hairline exactly one pixel across.
TPixels Expected(const TSide& S, double Scale, int Offset)
{
    auto Edge = [&](double V) { return static_cast<int>(std::floor(V * Scale + Offset + 0.5)); };
    TPixels P{Edge(S.L), Edge(S.T), Edge(S.R), Edge(S.B)};
    P.X1 = std::max(P.X1, P.X0 + 1);
    P.Y1 = std::max(P.Y1, P.Y0 + 1);
    if (S.Hairline && S.Vertical) P.X1 = P.X0 + 1;
    if (S.Hairline && !S.Vertical) P.Y1 = P.Y0 + 1;
    return P;
}

bool Meet(double A0, double A1, double B0, double B1) { return A0 <= B1 && B0 <= A1; }

class DemonstrationFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        Application->CreateForm(FQR);
        ASSERT_NE(FQR, nullptr);
        SetQRPreviewHandler([this](TCustomQuickRep& R) { Pages = R.TakeQRPrinter(); });
        FQR->QR->Preview();  // 600 dpi, as a user previews it
        ASSERT_TRUE(Pages);
        ASSERT_EQ(Pages->PageCount(), 2);
    }
    void TearDown() override
    {
        SetQRPreviewHandler(nullptr);
        Pages.reset();
        DoneApplication();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FQR = nullptr;
    }
    std::unique_ptr<TQRPrinter> Pages;
};

TEST_F(DemonstrationFrames, EverySideShowsWholeAndMeetsItsNeighboursAtEveryZoom)
{
    constexpr int Offset = 12;        // the grey margin around the paper in the preview
    constexpr double ScreenDpi = 96;  // the logical resolution of the screen the tests run on
    for (int Number = 1; Number <= 2; ++Number) {
        const TRecordedPage& Page = Pages->Page(Number);
        const std::vector<TSide> Sides = FrameSides(Page);
        // Both halves: the package's strips and hairlines, the standard components' pens.
        ASSERT_GT(std::count_if(Sides.begin(), Sides.end(), [](const TSide& S) { return !S.Hairline; }), 100);
        ASSERT_GT(std::count_if(Sides.begin(), Sides.end(), [](const TSide& S) { return S.Hairline; }), 20);
        for (int Zoom : {10, 25, 33, 50, 67, 82, 100, 150, 196, 400}) {
            SCOPED_TRACE("page " + std::to_string(Number) + " at " + std::to_string(Zoom) + " %");
            const double Scale = Zoom / 100.0 * ScreenDpi / Page.Dpi();
            QImage Image(static_cast<int>(std::ceil(Page.Width() * Scale)) + 2 * Offset,
                         static_cast<int>(std::ceil(Page.Height() * Scale)) + 2 * Offset, QImage::Format_RGB32);
            Image.fill(Qt::white);
            {
                QPainter P(&Image);
                P.translate(Offset, Offset);
                graphics_qt::ReplayPage(Page, P, Scale);
            }
            int Faults = 0;
            for (const TSide& S : Sides) {
                const TPixels E = Expected(S, Scale, Offset);
                int White = 0;
                for (int Y = E.Y0; Y < E.Y1; ++Y)
                    for (int X = E.X0; X < E.X1; ++X) White += qGray(Image.pixel(X, Y)) >= 128;
                if (White > 0 && Faults++ < 10)
                    ADD_FAILURE() << S.What << ": " << White << " of its " << (E.X1 - E.X0) * (E.Y1 - E.Y0)
                                  << " pixels at " << E.X0 << "," << E.Y0 << " to " << E.X1 << "," << E.Y1
                                  << " are white";
            }
            // Sides that meet on the page (touch or overlap) meet on the screen.
            for (size_t I = 0; I < Sides.size(); ++I)
                for (size_t J = I + 1; J < Sides.size(); ++J) {
                    const TSide &A = Sides[I], &B = Sides[J];
                    if (!Meet(A.L, A.R, B.L, B.R) || !Meet(A.T, A.B, B.T, B.B)) continue;
                    const TPixels PA = Expected(A, Scale, Offset), PB = Expected(B, Scale, Offset);
                    if ((!Meet(PA.X0, PA.X1, PB.X0, PB.X1) || !Meet(PA.Y0, PA.Y1, PB.Y0, PB.Y1)) && Faults++ < 10)
                        ADD_FAILURE() << A.What << " and " << B.What << " meet on the page, not on the screen";
                }
            EXPECT_EQ(Faults, 0);
        }
    }
}

}  // namespace
