#include "UVelaUtil.h"

namespace vela {

const TEnumInfo& VAlignmentInfo()
{
    static const TEnumInfo Info{"TVAlignment", {"tvTop", "tvBottom", "tvCenter"}};
    return Info;
}

void CanvasLine(TCanvas& Canvas, int X1, int Y1, int X2, int Y2)
{
    if (X1 == X2 || Y1 == Y2) {
        Canvas.MoveTo(X1, Y1);
        Canvas.LineTo(X2, Y2);
        return;
    }
    const TColor OldColor = Canvas.Brush().Color();
    const TBrushStyle OldStyle = Canvas.Brush().Style();
    Canvas.Brush().SetColor(Canvas.Pen().Color());
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.FillRect(Rect(X1, Y1, X2, Y2));
    Canvas.Brush().SetColor(OldColor);
    Canvas.Brush().SetStyle(OldStyle);
}

}  // namespace vela
