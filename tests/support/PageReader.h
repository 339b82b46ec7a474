// Reading recorded pages in tests, through the operations' accessors: each operation resolved into
// a TOp (its geometry, pen, brush, font, colour, text and clip), the ops a test expects made the
// same way, and the questions tests ask of a page: its texts in order, where they are, the ops of
// a kind, the op that draws a text, what lies inside a box. Tests of the text form itself compare
// the text form (docs/recorded-pages.md); every other test reads pages through this.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RecordedPage.h"

namespace vela {

// An operation as it draws. The fields of its kind are set; the others keep their defaults.
// Two ops are equal when they draw the same: the same kind, and the same values in the fields of
// that kind and the clip, which is what their lines of the text form show (a font's charset is
// not compared, as the text form leaves it out).
struct TOp {
    TPageOpKind Kind = TPageOpKind::Fill;
    TRect Box;                  // Fill, Rect, Ellipse, Picture
    TPoint From, To;            // Line
    TPoint Pos;                 // Text: the top left of its cell
    TSize Size;                 // Text: its measured width and height
    TPenState Pen;              // Line, Rect, Ellipse
    TBrushState Brush;          // Fill, Rect, Ellipse
    TFontState Font;            // Text
    TColor Color = 0;           // Text: its colour, resolved
    std::string Text;           // Text
    std::string PictureFormat;  // Picture: "png", "jpeg", "svg"
    uint64_t PictureHash = 0;   // Picture: the digest of its bytes
    std::optional<TRect> Clip;

    // The same op, clipped to R.
    TOp ClippedTo(const TRect& R) const;
    friend bool operator==(const TOp& A, const TOp& B);
};

// The ops a test expects.
TOp FillOp(const TRect& Box, const TBrushState& Brush);
TOp LineOp(TPoint From, TPoint To, const TPenState& Pen);
TOp RectOp(const TRect& Box, const TPenState& Pen, const TBrushState& Brush);
TOp EllipseOp(const TRect& Box, const TPenState& Pen, const TBrushState& Brush);
TOp TextOp(TPoint Pos, TSize Size, std::string Text, const TFontState& Font, TColor Color);
TOp PictureOp(const TRect& Box, const TPictureData& Picture);

// The op's line in the text form, for failure messages.
std::string OpLine(const TOp& Op);
void PrintTo(const TOp& Op, std::ostream* Out);
void PrintTo(TPageOpKind Kind, std::ostream* Out);

// ---- reading a page -------------------------------------------------------------------------

TOp ReadOp(const TRecordedPage& Page, const TPageOp& Op);
// Every op of the page, in the order it was drawn.
std::vector<TOp> ReadOps(const TRecordedPage& Page);
std::vector<TOp> OpsOfKind(const TRecordedPage& Page, TPageOpKind Kind);
std::vector<TPageOpKind> OpKinds(const TRecordedPage& Page);

// The texts drawn on the page, in order.
std::vector<std::string> PageTexts(const TRecordedPage& Page);

// A text and the top left of its cell.
struct TPlacedText {
    TPoint Pos;
    std::string Text;
    friend bool operator==(const TPlacedText&, const TPlacedText&) = default;
};
void PrintTo(const TPlacedText& T, std::ostream* Out);
std::vector<TPlacedText> PlacedTexts(const TRecordedPage& Page);

// The first op that draws Text; std::runtime_error naming the text when none does.
TOp OpDrawing(const TRecordedPage& Page, std::string_view Text);

// The ops of the given kinds (all kinds when none are given) that lie inside Box, its right and
// bottom edges included, where the right and bottom sides of a frame are drawn: a box by its
// rectangle, a line by its two ends, a text by its cell.
std::vector<TOp> OpsInside(const TRecordedPage& Page, const TRect& Box, std::vector<TPageOpKind> Kinds = {});

}  // namespace vela
