// Geometry every output of a recorded page shares (raster replay, SVG, PDF): dash patterns,
// hatch lines, and when a text may go without its clip.
#pragma once

#include <algorithm>
#include <vector>

#include "RecordedPage.h"

namespace vela::graphics_detail {

// Dashes and gaps in page pixels, as long as on a 96-dpi screen whatever the resolution (and
// never shorter than the pen is wide).
inline std::vector<double> DashPattern(const TPenState& S, int Dpi)
{
    const double Unit = std::max(2.0 * Dpi / 96.0, static_cast<double>(std::max(S.Width, 1)));
    std::vector<double> Base;
    switch (S.Style) {
    case psDash: Base = {3, 1}; break;
    case psDot: Base = {1, 1}; break;
    case psDashDot: Base = {3, 1, 1, 1}; break;
    case psDashDotDot: Base = {3, 1, 1, 1, 1, 1}; break;
    default: return {};
    }
    for (double& V : Base) V *= Unit;
    return Base;
}

// Hatch geometry shared by every output: lines of one device pixel at 96 dpi (scaled with the
// resolution), 8 such pixels apart, lined up across the page.
struct THatch {
    double Spacing;  // page pixels between lines
    double Width;    // page pixels
    explicit THatch(int Dpi) : Spacing(8.0 * Dpi / 96.0), Width(std::max(1.0, Dpi / 96.0)) {}
};

inline bool HasHorizontal(TBrushStyle S) { return S == bsHorizontal || S == bsCross; }
inline bool HasVertical(TBrushStyle S) { return S == bsVertical || S == bsCross; }
inline bool HasFDiagonal(TBrushStyle S) { return S == bsFDiagonal || S == bsDiagCross; }  // "\"
inline bool HasBDiagonal(TBrushStyle S) { return S == bsBDiagonal || S == bsDiagCross; }  // "/"

// Whether a clipped text would lose nothing to its clip, drawn at Scale device pixels a page
// pixel: its glyphs' ink, with a device pixel to spare, lies inside the clip rectangle. Outputs
// then draw it without a clip of its own, which makes a page of clipped labels much smaller
// and faster to write. False for a text without a clip.
bool TextInkInsideClip(const TRecordedPage& Page, const TPageOp& Op, double Scale);

// The box a text's ink may cover, in page pixels, with a device pixel to spare at Scale device
// pixels a page pixel: Left, Top, Right, Bottom. False when it is not known (the text is
// underlined or struck out, or its layout gives no ink box); a text without ink gives an empty
// box at its place. Face is the face of the op's font.
struct TInkBox {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Meets(const TInkBox& B) const { return Left < B.Right && B.Left < Right && Top < B.Bottom && B.Top < Bottom; }
    // An empty box (a text without ink) is inside any clip.
    bool Inside(const TRect& R) const
    {
        return (Left == Right && Top == Bottom) ||
               (Left >= R.Left && Right <= R.Right && Top >= R.Top && Bottom <= R.Bottom);
    }
};
struct TFontFace;
bool TextInkBox(const TRecordedPage& Page, const TPageOp& Op, const TFontFace& Face, double Scale, TInkBox& Box);

}  // namespace vela::graphics_detail
