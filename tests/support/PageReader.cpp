/*
 * Turns a recorded page's operations into self-contained TOp values so tests can compare and print
 * them. ReadOp resolves each operation's pen, brush, font or picture index through the page's
 * style table, then attaches its clip. The Page query functions all walk Page.Ops() in drawing
 * order and filter or collect from there. Test-built ops come from the same *Op builders that
 * ReadOp uses, so both sides fill identical fields. OpLine renders any op as one text line for
 * gtest's PrintTo.
 */
#include "PageReader.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace vela {

namespace {

// Charset is left out, so two fonts differing only in charset compare equal.
bool SameFont(const TFontState& A, const TFontState& B)
{
    return A.Name == B.Name && A.Size == B.Size && A.Style == B.Style;
}

// Prints the low byte first, then the next two, as "#" plus six hex digits; this fits Buf[8] with
// its terminator.
std::string Hex(TColor C)
{
    char Buf[8];
    std::snprintf(Buf, sizeof Buf, "#%02x%02x%02x", C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
    return Buf;
}

std::string Coords(int A, int B, int C, int D)
{
    return std::to_string(A) + " " + std::to_string(B) + " " + std::to_string(C) + " " + std::to_string(D);
}

std::string PenText(const TPenState& P)
{
    return Hex(P.Color) + " " + std::to_string(P.Width) + " " + PenStyleName(P.Style);
}

std::string BrushText(const TBrushState& B) { return Hex(B.Color) + " " + BrushStyleName(B.Style); }

std::string StyleLetters(TFontStyles Style)
{
    std::string S;
    static const char Letters[] = {'B', 'I', 'U', 'S'};
    for (int I = 0; I < 4; ++I)
        if (Style.Contains(static_cast<TFontStyle>(I))) S += Letters[I];
    return S.empty() ? "-" : S;
}

// The rectangle an op covers: a box normalised, a line's ends, a text's cell.
TRect Extent(const TOp& Op)
{
    // A line from (10,5) to (2,8) gives 2,5,10,8. A text cell is its position plus its measured
    // size. Every other kind uses its Box with swapped edges put in order.
    switch (Op.Kind) {
    case TPageOpKind::Line:
        return Rect(std::min(Op.From.X, Op.To.X), std::min(Op.From.Y, Op.To.Y), std::max(Op.From.X, Op.To.X),
                    std::max(Op.From.Y, Op.To.Y));
    case TPageOpKind::Text: return Bounds(Op.Pos.X, Op.Pos.Y, Op.Size.cx, Op.Size.cy);
    default:
        return Rect(std::min(Op.Box.Left, Op.Box.Right), std::min(Op.Box.Top, Op.Box.Bottom),
                    std::max(Op.Box.Left, Op.Box.Right), std::max(Op.Box.Top, Op.Box.Bottom));
    }
}

}  // namespace

// Replaces any clip the op already had.
TOp TOp::ClippedTo(const TRect& R) const
{
    TOp Op = *this;
    Op.Clip = R;
    return Op;
}

// Kind and clip are checked before the per-kind fields, so fields a kind doesn't use never affect
// the result. Pictures compare by format name and hash, not by their bytes.
bool operator==(const TOp& A, const TOp& B)
{
    if (A.Kind != B.Kind || A.Clip != B.Clip) return false;
    switch (A.Kind) {
    case TPageOpKind::Fill: return A.Box == B.Box && A.Brush == B.Brush;
    case TPageOpKind::Line: return A.From == B.From && A.To == B.To && A.Pen == B.Pen;
    case TPageOpKind::Rect:
    case TPageOpKind::Ellipse: return A.Box == B.Box && A.Pen == B.Pen && A.Brush == B.Brush;
    case TPageOpKind::Text:
        return A.Pos == B.Pos && A.Size == B.Size && A.Color == B.Color && SameFont(A.Font, B.Font) && A.Text == B.Text;
    case TPageOpKind::Picture:
        return A.Box == B.Box && A.PictureFormat == B.PictureFormat && A.PictureHash == B.PictureHash;
    }
    // Reached only by a kind value outside the listed cases.
    return false;
}

TOp FillOp(const TRect& Box, const TBrushState& Brush)
{
    TOp Op;
    Op.Kind = TPageOpKind::Fill;
    Op.Box = Box;
    Op.Brush = Brush;
    return Op;
}

TOp LineOp(TPoint From, TPoint To, const TPenState& Pen)
{
    TOp Op;
    Op.Kind = TPageOpKind::Line;
    Op.From = From;
    Op.To = To;
    Op.Pen = Pen;
    return Op;
}

TOp RectOp(const TRect& Box, const TPenState& Pen, const TBrushState& Brush)
{
    TOp Op;
    Op.Kind = TPageOpKind::Rect;
    Op.Box = Box;
    Op.Pen = Pen;
    Op.Brush = Brush;
    return Op;
}

// Built through RectOp so both kinds fill the same Box, Pen and Brush fields, then relabelled.
TOp EllipseOp(const TRect& Box, const TPenState& Pen, const TBrushState& Brush)
{
    TOp Op = RectOp(Box, Pen, Brush);
    Op.Kind = TPageOpKind::Ellipse;
    return Op;
}

TOp TextOp(TPoint Pos, TSize Size, std::string Text, const TFontState& Font, TColor Color)
{
    TOp Op;
    Op.Kind = TPageOpKind::Text;
    Op.Pos = Pos;
    Op.Size = Size;
    Op.Text = std::move(Text);
    Op.Font = Font;
    Op.Color = Color;
    return Op;
}

// Keeps only the format's name and the hash, which is all operator== and OpLine read of a picture.
TOp PictureOp(const TRect& Box, const TPictureData& Picture)
{
    TOp Op;
    Op.Kind = TPageOpKind::Picture;
    Op.Box = Box;
    Op.PictureFormat = PictureFormatName(Picture.Format);
    Op.PictureHash = Picture.Hash;
    return Op;
}

std::string OpLine(const TOp& Op)
{
    std::string S = PageOpKindName(Op.Kind);
    S += ' ';
    switch (Op.Kind) {
    case TPageOpKind::Fill:
        S += Coords(Op.Box.Left, Op.Box.Top, Op.Box.Right, Op.Box.Bottom) + " " + BrushText(Op.Brush);
        break;
    case TPageOpKind::Line: S += Coords(Op.From.X, Op.From.Y, Op.To.X, Op.To.Y) + " " + PenText(Op.Pen); break;
    case TPageOpKind::Rect:
    case TPageOpKind::Ellipse:
        S += Coords(Op.Box.Left, Op.Box.Top, Op.Box.Right, Op.Box.Bottom) + " " + PenText(Op.Pen) + " " +
             BrushText(Op.Brush);
        break;
    case TPageOpKind::Text:
        // The font name and the text are escaped inside their quotes, so embedded quotes or
        // control characters keep the line on one line.
        S += Coords(Op.Pos.X, Op.Pos.Y, Op.Size.cx, Op.Size.cy) + " " + Hex(Op.Color) + " \"" +
             EscapeOpText(Op.Font.Name) + "\" " + std::to_string(Op.Font.Size) + " " + StyleLetters(Op.Font.Style) +
             " \"" + EscapeOpText(Op.Text) + "\"";
        break;
    case TPageOpKind::Picture: {
        // Sixteen zero-padded hex digits plus the terminator.
        char Hash[17];
        std::snprintf(Hash, sizeof Hash, "%016llx", static_cast<unsigned long long>(Op.PictureHash));
        S += Coords(Op.Box.Left, Op.Box.Top, Op.Box.Right, Op.Box.Bottom) + " " + Op.PictureFormat + " " + Hash;
        break;
    }
    }
    // The clip suffix appears only when a clip is set, matching operator==, which treats an absent
    // clip as different from any rectangle.
    if (Op.Clip)
        S += " clip=" + std::to_string(Op.Clip->Left) + "," + std::to_string(Op.Clip->Top) + "," +
             std::to_string(Op.Clip->Right) + "," + std::to_string(Op.Clip->Bottom);
    return S;
}

void PrintTo(const TOp& Op, std::ostream* Out) { *Out << OpLine(Op); }

void PrintTo(TPageOpKind Kind, std::ostream* Out) { *Out << PageOpKindName(Kind); }

void PrintTo(const TPlacedText& T, std::ostream* Out)
{
    *Out << "(" << T.Pos.X << ", " << T.Pos.Y << ") \"" << EscapeOpText(T.Text) << "\"";
}

// Pen, Brush, Font and the picture index are indices into the page's style table, resolved here
// into full values. Color for text is taken from the op as is.
TOp ReadOp(const TRecordedPage& Page, const TPageOp& Op)
{
    const TPageStyles& Styles = Page.Styles();
    TOp R;
    switch (Op.Kind()) {
    case TPageOpKind::Fill: R = FillOp(Op.Box(), Styles.Brush(Op.Brush)); break;
    case TPageOpKind::Line: R = LineOp(Op.From(), Op.To(), Styles.Pen(Op.Pen)); break;
    case TPageOpKind::Rect: R = RectOp(Op.Box(), Styles.Pen(Op.Pen), Styles.Brush(Op.Brush)); break;
    case TPageOpKind::Ellipse: R = EllipseOp(Op.Box(), Styles.Pen(Op.Pen), Styles.Brush(Op.Brush)); break;
    case TPageOpKind::Text:
        R = TextOp(Op.TextPos(), Op.TextSize(), std::string(Page.Text(Op)), Styles.Font(Op.Font), Op.Color);
        break;
    case TPageOpKind::Picture: R = PictureOp(Op.Box(), *Styles.Picture(Op.PictureIndex())); break;
    }
    if (const TRect* Clip = Page.Clip(Op)) R.Clip = *Clip;
    return R;
}

std::vector<TOp> ReadOps(const TRecordedPage& Page)
{
    std::vector<TOp> Ops;
    // One TOp is pushed per page op, so the reserve avoids regrowth.
    Ops.reserve(Page.OpCount());
    for (const TPageOp& Op : Page.Ops()) Ops.push_back(ReadOp(Page, Op));
    return Ops;
}

// Non-matching ops are never resolved, so their styles are not looked up.
std::vector<TOp> OpsOfKind(const TRecordedPage& Page, TPageOpKind Kind)
{
    std::vector<TOp> Ops;
    for (const TPageOp& Op : Page.Ops())
        if (Op.Kind() == Kind) Ops.push_back(ReadOp(Page, Op));
    return Ops;
}

std::vector<TPageOpKind> OpKinds(const TRecordedPage& Page)
{
    std::vector<TPageOpKind> Kinds;
    for (const TPageOp& Op : Page.Ops()) Kinds.push_back(Op.Kind());
    return Kinds;
}

std::vector<std::string> PageTexts(const TRecordedPage& Page)
{
    std::vector<std::string> Texts;
    for (const TPageOp& Op : Page.Ops())
        if (Op.Kind() == TPageOpKind::Text) Texts.emplace_back(Page.Text(Op));
    return Texts;
}

std::vector<TPlacedText> PlacedTexts(const TRecordedPage& Page)
{
    std::vector<TPlacedText> Texts;
    for (const TPageOp& Op : Page.Ops())
        if (Op.Kind() == TPageOpKind::Text) Texts.push_back({Op.TextPos(), std::string(Page.Text(Op))});
    return Texts;
}

// Exact, case-sensitive match on the whole text; the earliest op in drawing order wins.
TOp OpDrawing(const TRecordedPage& Page, std::string_view Text)
{
    for (const TPageOp& Op : Page.Ops())
        if (Op.Kind() == TPageOpKind::Text && Page.Text(Op) == Text) return ReadOp(Page, Op);
    throw std::runtime_error("no op draws the text \"" + EscapeOpText(Text) + "\" on the page");
}

// Kind filtering happens before ReadOp, so skipped ops are not resolved. Edges are inclusive: with
// Box 0,0,100,50, a line from (10,5) to (100,50) counts as inside.
std::vector<TOp> OpsInside(const TRecordedPage& Page, const TRect& Box, std::vector<TPageOpKind> Kinds)
{
    std::vector<TOp> Ops;
    for (const TPageOp& Op : Page.Ops()) {
        if (!Kinds.empty() && std::find(Kinds.begin(), Kinds.end(), Op.Kind()) == Kinds.end()) continue;
        TOp R = ReadOp(Page, Op);
        const TRect E = Extent(R);
        if (E.Left >= Box.Left && E.Top >= Box.Top && E.Right <= Box.Right && E.Bottom <= Box.Bottom)
            Ops.push_back(std::move(R));
    }
    return Ops;
}

}  // namespace vela
