// What the framed text components share: where a one-line text sits inside the frame, and the
// routine that draws one side of a frame.
#pragma once

#include <cstdint>

#include "Graphics.h"

namespace vela {

// Where a single line of text sits vertically inside a framed component's frame.
enum TVAlignment : uint8_t {
    tvTop,     // at the inner top edge
    tvBottom,  // at the inner bottom edge
    tvCenter,  // half of the free space above the text, half below
};
const TEnumInfo& VAlignmentInfo();

// Draws one frame side whose rectangle has the corners (X1, Y1) and (X2, Y2), in the canvas's
// pixels. A side with no width or no height (X1 = X2 or Y1 = Y2) is a line with the canvas pen
// from (X1, Y1) to (X2, Y2); any other side is the rectangle filled in the pen's colour, the
// brush left as it was. The pen is never changed.
void CanvasLine(TCanvas& Canvas, int X1, int Y1, int X2, int Y2);

}  // namespace vela
