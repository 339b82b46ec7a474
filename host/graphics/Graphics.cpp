/*
 * Implements rectangle intersection, colour conversion and naming, the font, pen and brush
 * objects, and a canvas that records drawing into a page. Fonts, pens and brushes raise a version
 * and fire OnChange on each real change. The canvas compares those versions with its TStyleCache,
 * so a style is added to the page's shared table only after a change, and a font face is looked up
 * only when the font, the resolution or the font generation changes. Drawing calls do nothing
 * without a page. With a page, they shift coordinates by the origin, attach the clip as an index
 * and append an operation. SetPage resets the pen position, origin and clip, so these must be set
 * after it.
 */
#include "Graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "GraphicsQt.h"
#include "RecordedPage.h"

namespace vela {

TRect IntersectRect(const TRect& A, const TRect& B)
{
    // The overlap takes the larger near edges and the smaller far edges, and an empty result
    // becomes the all-zero rect. Example: (0,0,10,10) and (5,5,20,20) give (5,5,10,10).
    TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
    if (R.IsEmpty()) return TRect{};
    return R;
}

// ---- colours --------------------------------------------------------------------------------

TColor ColorToRGB(TColor Color)
{
    // A negative value is resolved by its low byte. Only the two cases listed get their own RGB;
    // any other negative value becomes black.
    if (Color < 0) {
        switch (Color & 0xFF) {
        case 5: return clWhite;    // clWindow
        case 15: return 0xF0F0F0;  // clBtnFace
        default: return clBlack;   // clWindowText, clBtnText and the others
        }
    }
    // A non-negative value loses its top byte and keeps its 24 RGB bits.
    return Color & 0xFFFFFF;
}

std::string ColorToHtml(TColor Color)
{
    const TColor C = ColorToRGB(Color);
    char Buf[8];
    // Red sits in the low byte, so the bytes are printed from low to high; for example, 0x0000FF
    // prints as "#ff0000".
    std::snprintf(Buf, sizeof Buf, "#%02x%02x%02x", C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
    return Buf;
}

const TIdentMap& ColorIdents()
{
    static const TIdentMap Map{{{"clBlack", clBlack},
                                {"clMaroon", clMaroon},
                                {"clGreen", clGreen},
                                {"clOlive", clOlive},
                                {"clNavy", clNavy},
                                {"clPurple", clPurple},
                                {"clTeal", clTeal},
                                {"clGray", clGray},
                                {"clSilver", clSilver},
                                {"clRed", clRed},
                                {"clLime", clLime},
                                {"clYellow", clYellow},
                                {"clBlue", clBlue},
                                {"clFuchsia", clFuchsia},
                                {"clAqua", clAqua},
                                {"clWhite", clWhite},
                                {"clWindowText", clWindowText},
                                {"clWindow", clWindow},
                                {"clBtnFace", clBtnFace},
                                {"clBtnText", clBtnText},
                                {"clNone", clNone}},
                               true,
                               "TColor"};
    return Map;
}

std::string ColorToString(TColor Color)
{
    std::string Ident;
    // A named colour comes out as its identifier. Any other colour comes out as "$" and eight hex
    // digits of its 32-bit pattern, so 0x123456 gives "$00123456".
    if (ColorIdents().ToIdent(Color, Ident)) return Ident;
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "$%08X", static_cast<uint32_t>(Color));
    return Buf;
}

TColor StringToColor(const std::string& S)
{
    int64_t V = 0;
    // Identifiers are tried before numbers. The conversion error from StrToInt is replaced with a
    // colour message.
    if (ColorIdents().ToInt(S, V)) return static_cast<TColor>(V);
    try {
        V = StrToInt(S);
    } catch (const EConvertError&) {
        throw EConvertError("'" + S + "' is not a colour");
    }
    // Values from the int32 minimum to the uint32 maximum are accepted and then reinterpreted as
    // 32 bits, so 4294967295 and -1 give the same colour.
    if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<uint32_t>::max())
        throw EConvertError("'" + S + "' is not a colour");
    return static_cast<TColor>(static_cast<uint32_t>(V));
}

const TIdentMap& CharsetIdents()
{
    static const TIdentMap Map{{{"ANSI_CHARSET", 0},
                                {"DEFAULT_CHARSET", 1},
                                {"SYMBOL_CHARSET", 2},
                                {"MAC_CHARSET", 77},
                                {"SHIFTJIS_CHARSET", 128},
                                {"HANGEUL_CHARSET", 129},
                                {"JOHAB_CHARSET", 130},
                                {"GB2312_CHARSET", 134},
                                {"CHINESEBIG5_CHARSET", 136},
                                {"GREEK_CHARSET", 161},
                                {"TURKISH_CHARSET", 162},
                                {"VIETNAMESE_CHARSET", 163},
                                {"HEBREW_CHARSET", 177},
                                {"ARABIC_CHARSET", 178},
                                {"BALTIC_CHARSET", 186},
                                {"RUSSIAN_CHARSET", 204},
                                {"THAI_CHARSET", 222},
                                {"EASTEUROPE_CHARSET", 238},
                                {"OEM_CHARSET", 255}},
                               false,
                               "TFontCharset"};
    return Map;
}

const TEnumInfo& FontStyleInfo()
{
    static const TEnumInfo Info{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
    return Info;
}

const TEnumInfo& PenStyleInfo()
{
    static const TEnumInfo Info{"TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear"}};
    return Info;
}

const TEnumInfo& BrushStyleInfo()
{
    static const TEnumInfo Info{
        "TBrushStyle",
        {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}};
    return Info;
}

// ---- fonts, pens, brushes -------------------------------------------------------------------

const TClassInfo& TGraphicsObject::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TGraphicsObject>("TGraphicsObject", &TPersistent::StaticClass());
    return Info;
}

void TGraphicsObject::Changed()
{
    // The version rises on each real change, so caches compare versions instead of values.
    // OnChange runs after the increase, so handlers see the new version.
    ++FVersion;
    if (OnChange) OnChange(this);
}

const TClassInfo& TFont::StaticClass()
{
    using T = TFont;
    static const TClassInfo Info =
        TClassBuilder<T>("TFont", &TGraphicsObject::StaticClass())
            .Int(
                "Charset", [](const T& F) { return int(F.Charset()); },
                [](T& F, int V) {
                    // Values outside 0..255 are rejected before the cast.
                    if (V < 0 || V > 255) throw EConvertError("a character set is 0 to 255, not " + IntToStr(V));
                    F.SetCharset(static_cast<TFontCharset>(V));
                },
                DEFAULT_CHARSET, &CharsetIdents())
            .Int("Color", &T::Color, &T::SetColor, clWindowText, &ColorIdents())
            .Int("Height", &T::Height, &T::SetHeight, DefaultHeight)
            .Str("Name", &T::Name, &T::SetName, std::string(DefaultName))
            .Int("Size", &T::Size, &T::SetSize)
            .StoredIf([](const T&) { return false; }, "never (Height is written instead)")
            .SetOf(
                "Style", FontStyleInfo(), [](const T& F) { return TSetValue{F.Style().Bits()}; },
                [](T& F, TSetValue V) { F.SetStyle(TFontStyles::FromBits(V.Bits)); });
    return Info;
}

void TFont::SetName(const std::string& Value)
{
    if (Value == FName) return;
    FName = Value;
    Changed();
}

void TFont::SetHeight(int Value)
{
    if (Value == FHeight) return;
    FHeight = Value;
    Changed();
}

// Size is derived from Height. Example: Height -13 at 96 pixels per inch gives 13×72/96 = 9.75,
// which rounds to 10.
int TFont::Size() const { return static_cast<int>(Round(-static_cast<long double>(FHeight) * 72 / FPixelsPerInch)); }

void TFont::SetSize(int Value)
{
    // SetSize stores a negative Height. Example: Size 10 at 96 gives -Round(13.33) = -13, and Size
    // then reads back as 10.
    SetHeight(static_cast<int>(-Round(static_cast<long double>(Value) * FPixelsPerInch / 72)));
}

void TFont::SetPixelsPerInch(int Value)
{
    // A value of zero would divide by zero in Size, so any value of zero or below throws.
    if (Value <= 0) throw EInvalidGraphicOperation("A font's pixels per inch must be positive, not " + IntToStr(Value));
    if (Value == FPixelsPerInch) return;
    FPixelsPerInch = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value)
{
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TFont::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TFont::SetCharset(TFontCharset Value)
{
    if (Value == FCharset) return;
    FCharset = Value;
    Changed();
}

bool TFont::SameAs(const TFont& O) const
{
    // The comparison covers every field, including pixels per inch, so Assign skips a source only
    // when copying it would change nothing.
    return FName == O.FName && FHeight == O.FHeight && FPixelsPerInch == O.FPixelsPerInch && FStyle == O.FStyle &&
           FColor == O.FColor && FCharset == O.FCharset;
}

void TFont::Assign(const TPersistent& Source)
{
    const auto* F = dynamic_cast<const TFont*>(&Source);
    if (!F) return TPersistent::Assign(Source);
    // All fields are copied before a single Changed call. OnChange fires once per Assign and not
    // at all when nothing differs.
    if (F == this || SameAs(*F)) return;
    FName = F->FName;
    FHeight = F->FHeight;
    FPixelsPerInch = F->FPixelsPerInch;
    FStyle = F->FStyle;
    FColor = F->FColor;
    FCharset = F->FCharset;
    Changed();
}

const TClassInfo& TPen::StaticClass()
{
    using T = TPen;
    static const TClassInfo Info = TClassBuilder<T>("TPen", &TGraphicsObject::StaticClass())
                                       .Int("Color", &T::Color, &T::SetColor, clBlack, &ColorIdents())
                                       .Enum<TPenStyle>("Style", PenStyleInfo(), &T::Style, &T::SetStyle, psSolid)
                                       .Int("Width", &T::Width, &T::SetWidth, 1);
    return Info;
}

void TPen::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value)
{
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TPen::SetWidth(int Value)
{
    // Negative widths clamp to 0, so -3 and 0 are the same setting.
    Value = std::max(Value, 0);
    if (Value == FWidth) return;
    FWidth = Value;
    Changed();
}

void TPen::Assign(const TPersistent& Source)
{
    const auto* P = dynamic_cast<const TPen*>(&Source);
    if (!P) return TPersistent::Assign(Source);
    // Pen and brush Assign follow the font's pattern: one Changed call, and none when every field
    // already matches.
    if (P == this || (P->FColor == FColor && P->FStyle == FStyle && P->FWidth == FWidth)) return;
    FColor = P->FColor;
    FStyle = P->FStyle;
    FWidth = P->FWidth;
    Changed();
}

const TClassInfo& TBrush::StaticClass()
{
    using T = TBrush;
    static const TClassInfo Info = TClassBuilder<T>("TBrush", &TGraphicsObject::StaticClass())
                                       .Int("Color", &T::Color, &T::SetColor, clWhite, &ColorIdents())
                                       .Enum<TBrushStyle>("Style", BrushStyleInfo(), &T::Style, &T::SetStyle, bsSolid);
    return Info;
}

void TBrush::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value)
{
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TBrush::Assign(const TPersistent& Source)
{
    const auto* B = dynamic_cast<const TBrush*>(&Source);
    if (!B) return TPersistent::Assign(Source);
    if (B == this || (B->FColor == FColor && B->FStyle == FStyle)) return;
    FColor = B->FColor;
    FStyle = B->FStyle;
    Changed();
}

// ---- canvas ---------------------------------------------------------------------------------

// What the canvas derived from its font, pen and brush, valid while their versions hold.
struct TCanvas::TStyleCache {
    // Invalid is all ones, so the first comparison with a lower object version fails and forces
    // the entry to be filled.
    static constexpr uint64_t Invalid = ~uint64_t(0);
    // Style indices in the table whose Id is Styles (0: none).
    uint64_t Styles = 0;
    // These are the versions the cached Pen, Brush and Font indices were made from.
    uint64_t PenVersion = Invalid, BrushVersion = Invalid, FontVersion = Invalid;
    uint32_t Pen = 0, Brush = 0, Font = 0;
    // Measurement.
    uint64_t FaceVersion = Invalid;
    uint64_t FaceGeneration = 0;
    int FaceDpi = 0;
    const graphics_detail::TFontFace* Face = nullptr;
    double Em = 0;  // em of the font at the canvas's resolution, in pixels
    int DrawSize = 0;
};

// A non-positive resolution throws from the constructor, so no canvas exists with one.
TCanvas::TCanvas(int Dpi) : FDpi(Dpi), FCache(std::make_unique<TStyleCache>())
{
    if (Dpi <= 0) throw EInvalidGraphicOperation("A canvas's resolution must be positive, not " + IntToStr(Dpi));
}

TCanvas::~TCanvas() = default;

void TCanvas::SetResolution(int Dpi)
{
    if (Dpi <= 0) throw EInvalidGraphicOperation("A canvas's resolution must be positive, not " + IntToStr(Dpi));
    // A canvas that records a page must keep that page's resolution; only the same value passes.
    if (FPage && Dpi != FPage->Dpi())
        throw EInvalidGraphicOperation("The canvas records a page at " + IntToStr(FPage->Dpi()) +
                                       " dpi; its resolution cannot be " + IntToStr(Dpi));
    FDpi = Dpi;
}

void TCanvas::SetPage(TRecordedPage* Page)
{
    FPage = Page;
    // A new page restarts the pen position and origin at 0,0 and drops the clip. The style cache
    // is left alone, because SyncStyles notices a different style table by its Id.
    if (Page) FDpi = Page->Dpi();
    FPenPos = TPoint{};
    FOrigin = TPoint{};
    FHasClip = false;
}

void TCanvas::SetClipRect(const TRect& R)
{
    FClip = R;
    FHasClip = true;
}

const graphics_detail::TFontFace& TCanvas::Face() const
{
    TStyleCache& C = *FCache;
    // The face is reloaded on first use and whenever the font version, the resolution or the
    // global font generation changes. Em converts DrawSize in points to pixels: 10 at 96 dpi gives
    // 13.33.
    if (C.FaceVersion != FFont.Version() || C.FaceDpi != FDpi ||
        C.FaceGeneration != graphics_detail::FontGeneration() || !C.Face) {
        C.Face = &graphics_detail::FontFace(FFont.Name(), FFont.Style());
        C.DrawSize = FontDrawSize(FFont);
        C.Em = C.DrawSize * static_cast<double>(FDpi) / 72.0;
        C.FaceVersion = FFont.Version();
        C.FaceDpi = FDpi;
        C.FaceGeneration = graphics_detail::FontGeneration();  // after FontFace, which may start a generation
    }
    return *C.Face;
}

int TCanvas::TextWidth(const std::string& Text) const
{
    // Empty text measures 0 without loading a face.
    if (Text.empty()) return 0;
    const auto& F = Face();
    // The advance is measured at the face's ReferencePixels em, scaled to this canvas's em and
    // rounded to whole pixels.
    return static_cast<int>(std::lround(F.Advance(Text) * FCache->Em / graphics_detail::TFontFace::ReferencePixels));
}

int TCanvas::TextHeight(const std::string&) const
{
    // The text is ignored: the result is ascent plus descent scaled the same way, so any string,
    // even an empty one, gets one line's height.
    const auto& F = Face();
    return static_cast<int>(
        std::lround((F.Ascent + F.Descent) * FCache->Em / graphics_detail::TFontFace::ReferencePixels));
}

void TCanvas::SyncStyles()
{
    TStyleCache& C = *FCache;
    // If the page's style table differs from the one the cached indices belong to, all three are
    // dropped, and the next draw adds its styles to the new table.
    if (C.Styles == FPage->Styles().Id()) return;
    C.Styles = FPage->Styles().Id();
    C.PenVersion = C.BrushVersion = C.FontVersion = TStyleCache::Invalid;
}

uint32_t TCanvas::PenIndex()
{
    TStyleCache& C = *FCache;
    SyncStyles();
    if (C.PenVersion != FPen.Version()) {
        // A pen whose colour is clNone is recorded with psClear.
        TPenState S{ColorToRGB(FPen.Color()), FPen.Width(), FPen.Color() == clNone ? psClear : FPen.Style()};
        C.Pen = FPage->SharedStyles()->AddPen(S);
        C.PenVersion = FPen.Version();
    }
    return C.Pen;
}

uint32_t TCanvas::BrushIndex()
{
    TStyleCache& C = *FCache;
    SyncStyles();
    if (C.BrushVersion != FBrush.Version()) {
        TBrushState S{ColorToRGB(FBrush.Color()), FBrush.Color() == clNone ? bsClear : FBrush.Style()};
        C.Brush = FPage->SharedStyles()->AddBrush(S);
        C.BrushVersion = FBrush.Version();
    }
    return C.Brush;
}

uint32_t TCanvas::FontIndex()
{
    TStyleCache& C = *FCache;
    SyncStyles();
    if (C.FontVersion != FFont.Version()) {
        // Face() runs first because it fills C.DrawSize, which the font state needs.
        Face();
        TFontState S{FFont.Name(), C.DrawSize, FFont.Style(), FFont.Charset()};
        C.Font = FPage->SharedStyles()->AddFont(S);
        C.FontVersion = FFont.Version();
    }
    return C.Font;
}

int32_t TCanvas::ClipIndex(const TRect* Extra)
{
    // -1 records no clip for the operation.
    if (!FHasClip && !Extra) return -1;
    TRect R = Extra ? *Extra : FClip;
    // An Extra rect is narrowed by the canvas clip, and the result is then shifted into page
    // coordinates. Example: origin (10,20), clip (0,0,50,50) and Extra (30,30,80,80) record
    // (40,50,60,70).
    if (Extra && FHasClip) R = IntersectRect(*Extra, FClip);
    R.Left += FOrigin.X;
    R.Right += FOrigin.X;
    R.Top += FOrigin.Y;
    R.Bottom += FOrigin.Y;
    return FPage->AddClip(R);
}

void TCanvas::AddShape(TPageOpKind Kind, int Left, int Top, int Right, int Bottom)
{
    // A Line uses the box's two corners as its end points, so it keeps its direction even when
    // Right is less than Left.
    const TRect Box = Rect(Left + FOrigin.X, Top + FOrigin.Y, Right + FOrigin.X, Bottom + FOrigin.Y);
    TPageOp Op;
    switch (Kind) {
    case TPageOpKind::Fill: Op = TPageOp::Fill(Box, BrushIndex()); break;
    case TPageOpKind::Line:
        Op = TPageOp::Line(TPoint{Box.Left, Box.Top}, TPoint{Box.Right, Box.Bottom}, PenIndex());
        break;
    case TPageOpKind::Rect:
    case TPageOpKind::Ellipse: {
        const uint32_t Pen = PenIndex();
        const uint32_t Brush = BrushIndex();
        Op = Kind == TPageOpKind::Rect ? TPageOp::Rect(Box, Pen, Brush) : TPageOp::Ellipse(Box, Pen, Brush);
        break;
    }
    case TPageOpKind::Text:
    // Text and pictures are recorded by AddText and StretchDraw, not here.
    case TPageOpKind::Picture: throw EInvalidGraphicOperation("Not a shape");
    }
    Op.Clip = ClipIndex(nullptr);
    FPage->Add(Op);
}

void TCanvas::LineTo(int X, int Y)
{
    // The pen moves even without a page, so a sequence of MoveTo and LineTo calls keeps its
    // position either way.
    const TPoint From = FPenPos;
    FPenPos = TPoint{X, Y};
    if (FPage) AddShape(TPageOpKind::Line, From.X, From.Y, X, Y);
}

void TCanvas::FillRect(const TRect& R)
{
    if (FPage) AddShape(TPageOpKind::Fill, R.Left, R.Top, R.Right, R.Bottom);
}

void TCanvas::Rectangle(int Left, int Top, int Right, int Bottom)
{
    if (FPage) AddShape(TPageOpKind::Rect, Left, Top, Right, Bottom);
}

void TCanvas::Ellipse(int Left, int Top, int Right, int Bottom)
{
    if (FPage) AddShape(TPageOpKind::Ellipse, Left, Top, Right, Bottom);
}

void TCanvas::AddText(const TRect* Clip, int X, int Y, const std::string& Text)
{
    // Nothing is recorded without a page, for empty text, or when the font colour is clNone. The
    // text is measured only after these checks.
    if (!FPage || Text.empty() || FFont.Color() == clNone) return;
    const TSize Size{TextWidth(Text), TextHeight(Text)};
    // The measured size travels with the text. The colour is stored next to the font index because
    // the font state holds no colour.
    TPageOp Op = TPageOp::Text(TPoint{X + FOrigin.X, Y + FOrigin.Y}, Size, FontIndex(), ColorToRGB(FFont.Color()));
    Op.Clip = ClipIndex(Clip);
    FPage->AddText(Op, Text);
}

void TCanvas::TextOut(int X, int Y, const std::string& Text) { AddText(nullptr, X, Y, Text); }

// R narrows the clip only, on top of the canvas clip. X and Y still place the text.
void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) { AddText(&R, X, Y, Text); }

void TCanvas::StretchDraw(const TRect& R, const TPicture& Picture)
{
    // Invalid pictures and empty rects record nothing. Otherwise the picture's data is added to
    // the shared table and referenced by index.
    if (!FPage || !Picture.Valid() || R.IsEmpty()) return;
    const TRect Box = Rect(R.Left + FOrigin.X, R.Top + FOrigin.Y, R.Right + FOrigin.X, R.Bottom + FOrigin.Y);
    TPageOp Op = TPageOp::Picture(Box, FPage->SharedStyles()->AddPicture(Picture.Data()));
    Op.Clip = ClipIndex(nullptr);
    FPage->Add(Op);
}

}  // namespace vela
