// Colours, fonts, pens, brushes and the canvas.
//
// A TCanvas draws in device pixels at a resolution in dots per inch. Attached to a TRecordedPage
// it records every operation, with the pen, brush and font it uses, into the page's display list;
// with no page it only measures text. Text metrics come from the real font (through Qt, inside
// the implementation) at the canvas's resolution.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "Classes.h"

namespace vela {

// ---- geometry -------------------------------------------------------------------------------

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// A rectangle by its edges; Right and Bottom lie just outside it.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int Left, int Top, int Right, int Bottom) { return TRect{Left, Top, Right, Bottom}; }
inline TRect Bounds(int Left, int Top, int Width, int Height) { return TRect{Left, Top, Left + Width, Top + Height}; }
// The common part of two rectangles; empty (all zero) when they do not overlap.
TRect IntersectRect(const TRect& A, const TRect& B);

// A drawing call that cannot be carried out (a resolution that is not positive, ...).
class EInvalidGraphicOperation : public Exception {
    using Exception::Exception;
};

// ---- colours --------------------------------------------------------------------------------

// A colour: $00BBGGRR (red in the low byte), a system colour (negative: $80000000 or an index)
// or clNone.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// System colours: distinct from every RGB value, resolved by ColorToRGB.
constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnText = clSystemColor | 18;
// No colour: a pen or brush of this colour draws nothing, nor does text in it.
constexpr TColor clNone = 0x1FFFFFFF;

// The $00BBGGRR value a colour is drawn with: system colours resolved (clWindowText and
// clBtnText black, clWindow white, clBtnFace $00F0F0F0, other system colours black); for any
// other value its low 24 bits (clNone gives $00FFFFFF).
TColor ColorToRGB(TColor Color);
// "#rrggbb" of ColorToRGB(Color).
std::string ColorToHtml(TColor Color);
// "clRed", or "$00BBGGRR" for a colour without a name.
std::string ColorToString(TColor Color);
// A colour name or a number ($hex or decimal); EConvertError when it is neither.
TColor StringToColor(const std::string& S);
// Colour names for Color properties (written as $00BBGGRR when unnamed).
const TIdentMap& ColorIdents();

// ---- fonts, pens, brushes -------------------------------------------------------------------

using TFontCharset = uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
// Character set names for Charset properties (ANSI_CHARSET, DEFAULT_CHARSET, ... OEM_CHARSET).
const TIdentMap& CharsetIdents();

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
const TEnumInfo& FontStyleInfo();

// A set of font styles.
class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> Styles)
    {
        for (TFontStyle S : Styles) FBits = static_cast<uint8_t>(FBits | (1u << S));
    }
    static constexpr TFontStyles FromBits(uint64_t Bits)
    {
        TFontStyles R;
        R.FBits = static_cast<uint8_t>(Bits & 0x0F);
        return R;
    }
    constexpr bool Contains(TFontStyle S) const { return (FBits >> S) & 1u; }
    constexpr TFontStyles& Include(TFontStyle S)
    {
        FBits = static_cast<uint8_t>(FBits | (1u << S));
        return *this;
    }
    constexpr TFontStyles& Exclude(TFontStyle S)
    {
        FBits = static_cast<uint8_t>(FBits & ~(1u << S));
        return *this;
    }
    constexpr uint8_t Bits() const { return FBits; }
    constexpr bool Empty() const { return FBits == 0; }
    friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

private:
    uint8_t FBits = 0;
};

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
const TEnumInfo& PenStyleInfo();

enum TBrushStyle : uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
const TEnumInfo& BrushStyleInfo();

// Base of fonts, pens and brushes: tells of every change through OnChange, and counts changes so
// that a canvas can tell cheaply whether what it cached still holds.
class TGraphicsObject : public TPersistent {
    VELA_CLASS(TGraphicsObject)
public:
    explicit TGraphicsObject(TPersistent* AOwner = nullptr) : FOwner(AOwner) {}
    TGraphicsObject(const TGraphicsObject&) = delete;
    TGraphicsObject& operator=(const TGraphicsObject&) = delete;

    // Called after every change of a property (once for an Assign).
    TNotifyEvent OnChange;
    // Grows by one with every change.
    uint32_t Version() const { return FVersion; }
    TPersistent* GetOwner() const override { return FOwner; }

protected:
    void Changed();

private:
    TPersistent* FOwner;
    uint32_t FVersion = 0;
};

// A font. Height is in pixels at PixelsPerInch (negative: the character height, positive: the
// cell height); Size is in points, derived from Height. A canvas draws the font at its Size in
// whole points at the canvas's resolution.
class TFont : public TGraphicsObject {
    VELA_CLASS(TFont)
public:
    static constexpr const char* DefaultName = "MS Sans Serif";
    static constexpr int DefaultHeight = -11;

    explicit TFont(TPersistent* AOwner = nullptr) : TGraphicsObject(AOwner) {}

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    // Round(-Height * 72 / PixelsPerInch), halves away from zero.
    int Size() const;
    // Sets Height to -Round(Value * PixelsPerInch / 72).
    void SetSize(int Value);
    // The resolution Height is given at: 96 unless set; not streamed. EInvalidGraphicOperation
    // when not positive.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Kept and streamed; text is drawn in Unicode whatever the character set.
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset Value);

    // Copies name, height, pixels per inch, style, colour and character set of another TFont.
    void Assign(const TPersistent& Source) override;
    bool SameAs(const TFont& Other) const;

private:
    std::string FName = DefaultName;
    int FHeight = DefaultHeight;
    int FPixelsPerInch = 96;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontCharset FCharset = DEFAULT_CHARSET;
};

// A pen: Width in device pixels (0 and 1 draw a hairline, one device pixel wide).
class TPen : public TGraphicsObject {
    VELA_CLASS(TPen)
public:
    explicit TPen(TPersistent* AOwner = nullptr) : TGraphicsObject(AOwner) {}

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    int Width() const { return FWidth; }
    // A negative width is taken as 0 (a hairline).
    void SetWidth(int Value);
    void Assign(const TPersistent& Source) override;

private:
    TColor FColor = clBlack;
    TPenStyle FStyle = psSolid;
    int FWidth = 1;
};

class TBrush : public TGraphicsObject {
    VELA_CLASS(TBrush)
public:
    explicit TBrush(TPersistent* AOwner = nullptr) : TGraphicsObject(AOwner) {}

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    void Assign(const TPersistent& Source) override;

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

// The font family a font name is drawn with: "Arial" and the other common sans names resolve to
// Liberation Sans, "Times New Roman" to Liberation Serif, "Courier New" to Liberation Mono; an
// installed family to itself; any other name to the default family (Liberation Sans when
// installed). Never fails.
std::string ResolveFontFamily(const std::string& Name);

// What the toolkit that draws has to say while it works (a font it cannot load, a page it cannot
// start), for a program to show its own way. Debugging chatter is not passed on; a fatal message
// ends the program after the handler. An empty handler puts back the toolkit's own (standard
// error).
enum class TGraphicsMessageKind { Warning, Critical, Fatal };
using TGraphicsMessageHandler = std::function<void(TGraphicsMessageKind Kind, const std::string& Message)>;
void SetGraphicsMessageHandler(TGraphicsMessageHandler Handler);

// The size in whole points a canvas draws Font at: its Size for a character height; for a cell
// height (Height > 0) the size whose ascent + descent makes that height; a font of Height 0 is
// drawn at 8 points. At least 1.
int FontDrawSize(const TFont& Font);

// ---- pictures -------------------------------------------------------------------------------

// The kinds of picture data a TPicture holds, told by the data's first bytes.
enum class TPictureFormat : uint8_t { Png, Jpeg, Svg, Unknown };
// "png", "jpeg", "svg", "unknown".
const char* PictureFormatName(TPictureFormat Format);

// A picture's data as it came (the bytes of a PNG, JPEG or SVG file), what decoding it found, and
// a digest of the bytes. Made once by TPicture and shared, never changed: the pages of a
// recording keep each distinct picture once however many pages show it.
struct TPictureData {
    std::string Bytes;
    TPictureFormat Format = TPictureFormat::Unknown;
    // 64-bit FNV-1a of Bytes: the same on every machine, so that the text form of pages is.
    uint64_t Hash = 0;
    // The picture's size in its own pixels (an SVG's in CSS pixels, 96 to the inch); 0 x 0 when it
    // cannot be decoded.
    int Width = 0;
    int Height = 0;
    // The resolution the picture says it was made at (PNG pHYs, JPEG JFIF), or 0 when it says
    // none.
    int Dpi = 0;
    // Empty when the whole picture decodes; else what is wrong ("not a PNG, JPEG or SVG picture",
    // "the PNG data is damaged").
    std::string Error;
    bool Valid() const { return Error.empty(); }
};

// A picture: PNG, JPEG or SVG data, decoded once when it is given to find its size and whether
// it can be drawn. Empty until data is given. Copies share the data.
class TPicture {
public:
    TPicture() = default;
    bool Empty() const { return !FData; }
    // Takes the bytes of a picture file; empty bytes make the picture empty. Data that cannot be
    // decoded is kept (a form keeps what it was given) and shows in Error.
    void SetBytes(std::string_view Bytes);
    // Reads a picture file. EInvalidGraphicOperation naming the file when it cannot be read; data
    // that cannot be decoded is taken as SetBytes takes it.
    void LoadFromFile(const std::string& FileName);
    void Clear() { FData.reset(); }

    // The bytes, empty for an empty picture.
    const std::string& Bytes() const;
    TPictureFormat Format() const { return FData ? FData->Format : TPictureFormat::Unknown; }
    int Width() const { return FData ? FData->Width : 0; }
    int Height() const { return FData ? FData->Height : 0; }
    int Dpi() const { return FData ? FData->Dpi : 0; }
    // Empty for an empty picture and one that decodes.
    const std::string& Error() const;
    bool Valid() const { return FData && FData->Valid(); }
    const std::shared_ptr<const TPictureData>& Data() const { return FData; }

private:
    std::shared_ptr<const TPictureData> FData;
};

// ---- canvas ---------------------------------------------------------------------------------

class TRecordedPage;
class TPageStyles;
enum class TPageOpKind : uint8_t;
namespace graphics_detail {
struct TFontFace;
}

// Drawing operations in device pixels. Text is placed by the top of its cell (the top of the
// ascent) and drawn transparently (the brush does not paint behind it); TextHeight is ascent +
// descent. Operations record into the attached page; with no page they do nothing.
class TCanvas {
public:
    explicit TCanvas(int Dpi = 96);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The resolution text is measured and drawn at. EInvalidGraphicOperation when not positive,
    // or when a page is attached (the canvas takes the page's resolution).
    int Resolution() const { return FDpi; }
    void SetResolution(int Dpi);

    // Attaches a page to record into (nullptr: none), taking its resolution. The page must outlive
    // the attachment. The pen position, the clip rectangle and the origin are reset.
    void SetPage(TRecordedPage* Page);
    TRecordedPage* Page() const { return FPage; }

    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    TPen& Pen() { return FPen; }
    const TPen& Pen() const { return FPen; }
    TBrush& Brush() { return FBrush; }
    const TBrush& Brush() const { return FBrush; }
    // Copies the argument (later changes to it do not reach the canvas).
    void SetFont(const TFont& Value) { FFont.Assign(Value); }
    void SetPen(const TPen& Value) { FPen.Assign(Value); }
    void SetBrush(const TBrush& Value) { FBrush.Assign(Value); }

    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(TPoint Value) { FPenPos = Value; }
    void MoveTo(int X, int Y) { FPenPos = TPoint{X, Y}; }
    // A line with the pen from the pen position to (X, Y), which becomes the pen position.
    void LineTo(int X, int Y);
    // Fills the rectangle with the brush (not the pen).
    void FillRect(const TRect& R);
    // Fills the rectangle with the brush and outlines it with the pen; the outline runs through
    // the outermost pixels inside it.
    void Rectangle(int Left, int Top, int Right, int Bottom);
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    // The ellipse inscribed in the rectangle, filled with the brush and outlined with the pen.
    void Ellipse(int Left, int Top, int Right, int Bottom);
    void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
    // Text in the font's colour with the top of its cell at Y. An empty text, or a font of colour
    // clNone, records nothing.
    void TextOut(int X, int Y, const std::string& Text);
    // As TextOut, clipped to R.
    void TextRect(const TRect& R, int X, int Y, const std::string& Text);
    // The picture scaled to fill R exactly (the caller keeps its aspect ratio if it wants it),
    // clipped to the clip rectangle. An empty picture, one that cannot be decoded, and an empty
    // rectangle record nothing.
    void StretchDraw(const TRect& R, const TPicture& Picture);

    int TextWidth(const std::string& Text) const;
    int TextHeight(const std::string& Text) const;
    TSize TextExtent(const std::string& Text) const { return TSize{TextWidth(Text), TextHeight(Text)}; }

    // A clip rectangle for the operations that follow (intersected with TextRect's rectangle).
    void SetClipRect(const TRect& R);
    void ResetClipRect() { FHasClip = false; }
    bool HasClipRect() const { return FHasClip; }
    TRect ClipRect() const { return FClip; }

    // A translation added to every coordinate of the operations that follow when they are
    // recorded: positions, rectangles, the pen position a line starts at, TextRect's rectangle and
    // the clip rectangle. Coordinates given to the canvas (and PenPos, ClipRect) stay relative to
    // the origin, so a control paints itself at (0, 0) wherever it lies on the page. (0, 0) unless
    // set.
    TPoint Origin() const { return FOrigin; }
    void SetOrigin(TPoint Value) { FOrigin = Value; }

private:
    struct TStyleCache;
    const graphics_detail::TFontFace& Face() const;
    void SyncStyles();
    uint32_t PenIndex();
    uint32_t BrushIndex();
    uint32_t FontIndex();
    int32_t ClipIndex(const TRect* Extra);
    void AddShape(TPageOpKind Kind, int Left, int Top, int Right, int Bottom);
    void AddText(const TRect* Clip, int X, int Y, const std::string& Text);

    int FDpi;
    TRecordedPage* FPage = nullptr;
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    TPoint FPenPos;
    TPoint FOrigin;
    bool FHasClip = false;
    TRect FClip;
    std::unique_ptr<TStyleCache> FCache;
};

}  // namespace vela
