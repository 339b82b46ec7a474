#include <gtest/gtest.h>

#include "RecordedPage.h"
#include "UVelaUtil.h"

using namespace vela;

namespace {

struct TLineCase {
    int X1, Y1, X2, Y2;
    const char* Expected;  // the operations recorded
};

TEST(CanvasLine, LineWhenASideHasNoThicknessElseAFillInThePenColour)
{
    const TLineCase Cases[] = {
        {10, 20, 10, 80, "line 10 20 10 80 #ff0000 3 psDash\n"},  // no width
        {10, 20, 90, 20, "line 10 20 90 20 #ff0000 3 psDash\n"},  // no height
        {10, 20, 10, 20, "line 10 20 10 20 #ff0000 3 psDash\n"},  // a point is still a line
        {90, 80, 90, 20, "line 90 80 90 20 #ff0000 3 psDash\n"},  // not reordered
        {10, 20, 11, 80, "fill 10 20 11 80 #ff0000 bsSolid\n"},   // one pixel wide: filled
        {10, 20, 90, 26, "fill 10 20 90 26 #ff0000 bsSolid\n"},
    };
    for (const TLineCase& C : Cases) {
        auto Styles = std::make_shared<TPageStyles>();
        TRecordedPage Page(200, 200, 254, Styles);
        TCanvas Canvas;
        Canvas.SetPage(&Page);
        Canvas.Pen().SetColor(clRed);
        Canvas.Pen().SetWidth(3);
        Canvas.Pen().SetStyle(psDash);
        Canvas.Brush().SetColor(clLime);
        Canvas.Brush().SetStyle(bsDiagCross);  // a hatched brush does not leak into the fill
        CanvasLine(Canvas, C.X1, C.Y1, C.X2, C.Y2);
        EXPECT_EQ(Page.OpsText(), std::string("page 1 200 200 254\n") + C.Expected);
        // What the routine leaves: the brush as before, the pen unchanged.
        EXPECT_EQ(Canvas.Brush().Color(), clLime);
        EXPECT_EQ(Canvas.Brush().Style(), bsDiagCross);
        EXPECT_EQ(Canvas.Pen().Color(), clRed);
        EXPECT_EQ(Canvas.Pen().Width(), 3);
        EXPECT_EQ(Canvas.Pen().Style(), psDash);
        const bool IsLine = C.X1 == C.X2 || C.Y1 == C.Y2;
        if (IsLine) {
            EXPECT_EQ(Canvas.PenPos(), (TPoint{C.X2, C.Y2}));
        }
    }
}

TEST(CanvasLine, AlignmentValuesAndNames)
{
    EXPECT_EQ(static_cast<int>(tvTop), 0);
    EXPECT_EQ(static_cast<int>(tvBottom), 1);
    EXPECT_EQ(static_cast<int>(tvCenter), 2);
    EXPECT_EQ(sizeof(TVAlignment), 1u);
    EXPECT_EQ(VAlignmentInfo().Values, (std::vector<std::string>{"tvTop", "tvBottom", "tvCenter"}));
}

}  // namespace
