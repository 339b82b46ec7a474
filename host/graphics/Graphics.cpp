#include "Graphics.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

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
    TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
    if (R.IsEmpty()) return TRect{};
    return R;
}

// ---- colours --------------------------------------------------------------------------------

TColor ColorToRGB(TColor Color)
{
    if (Color < 0) {
        switch (Color & 0xFF) {
        case 5: return clWhite;    // clWindow
        case 15: return 0xF0F0F0;  // clBtnFace
        default: return clBlack;   // clWindowText, clBtnText and the others
        }
    }
    return Color & 0xFFFFFF;
}

std::string ColorToHtml(TColor Color)
{
    const TColor C = ColorToRGB(Color);
    char Buf[8];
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
    if (ColorIdents().ToIdent(Color, Ident)) return Ident;
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "$%08X", static_cast<uint32_t>(Color));
    return Buf;
}

TColor StringToColor(const std::string& S)
{
    int64_t V = 0;
    if (ColorIdents().ToInt(S, V)) return static_cast<TColor>(V);
    try {
        V = StrToInt(S);
    } catch (const EConvertError&) {
        throw EConvertError("'" + S + "' is not a colour");
    }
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

int TFont::Size() const { return static_cast<int>(Round(-static_cast<long double>(FHeight) * 72 / FPixelsPerInch)); }

void TFont::SetSize(int Value)
{
    SetHeight(static_cast<int>(-Round(static_cast<long double>(Value) * FPixelsPerInch / 72)));
}

void TFont::SetPixelsPerInch(int Value)
{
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
    return FName == O.FName && FHeight == O.FHeight && FPixelsPerInch == O.FPixelsPerInch && FStyle == O.FStyle &&
           FColor == O.FColor && FCharset == O.FCharset;
}

void TFont::Assign(const TPersistent& Source)
{
    const auto* F = dynamic_cast<const TFont*>(&Source);
    if (!F) return TPersistent::Assign(Source);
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
    Value = std::max(Value, 0);
    if (Value == FWidth) return;
    FWidth = Value;
    Changed();
}

void TPen::Assign(const TPersistent& Source)
{
    const auto* P = dynamic_cast<const TPen*>(&Source);
    if (!P) return TPersistent::Assign(Source);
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

// ---- Qt: the application and fonts ----------------------------------------------------------

namespace {

// Font caches live as long as the application they were made under: they are dropped when it
// goes, and FontGeneration tells holders of pointers into them.
struct TFontCaches {
    std::unordered_map<std::string, QString> Families;  // by lower-case name
    std::unordered_map<std::string, std::unique_ptr<graphics_detail::TFontFace>> Faces;
};

TFontCaches*& FontCachesPtr()
{
    static TFontCaches* Caches = nullptr;
    return Caches;
}

uint64_t& FontGeneration()
{
    static uint64_t Generation = 1;
    return Generation;
}

void DropFontCaches()
{
    delete FontCachesPtr();
    FontCachesPtr() = nullptr;
    ++FontGeneration();
}

TFontCaches& FontCaches()
{
    graphics_qt::EnsureGuiApplication();
    if (!FontCachesPtr()) {
        FontCachesPtr() = new TFontCaches;
        qAddPostRoutine(DropFontCaches);
    }
    return *FontCachesPtr();
}

std::string LowerName(const std::string& Name) { return LowerCase(Trim(Name)); }

}  // namespace

namespace graphics_qt {

void EnsureGuiApplication()
{
    QCoreApplication* App = QCoreApplication::instance();
    if (App) {
        if (!qobject_cast<QGuiApplication*>(App))
            throw EInvalidGraphicOperation(
                "Fonts and drawing need a QGuiApplication, but the program runs a QCoreApplication");
        return;
    }
    // The graphics layer never shows a window: unless told otherwise, it runs on the offscreen
    // platform, so that it works without a display (and with an unreachable one).
    static int Argc = 1;
    static char Arg0[] = "vela";
    static char Arg1[] = "-platform";
    static char Arg2[] = "offscreen";
    static char* Argv[] = {Arg0, Arg1, Arg2, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) Argc = 3;
    // Lives until the process ends: static destruction order would make deleting it unsafe.
    new QGuiApplication(Argc, Argv);
}

QString ResolveFamily(const std::string& Name)
{
    TFontCaches& Caches = FontCaches();
    const std::string Key = LowerName(Name);
    auto It = Caches.Families.find(Key);
    if (It != Caches.Families.end()) return It->second;

    static const std::array<std::pair<const char*, const char*>, 16> Aliases{{
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},
        {"segoe ui", "Liberation Sans"},
        {"system", "Liberation Sans"},
        {"arial narrow", "Liberation Sans Narrow"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"lucida console", "Liberation Mono"},
    }};
    QString Family;
    for (const auto& [From, To] : Aliases)
        if (Key == From && QFontDatabase::hasFamily(QString::fromLatin1(To))) Family = QString::fromLatin1(To);
    if (Family.isEmpty() && !Key.empty() && QFontDatabase::hasFamily(QString::fromUtf8(Trim(Name).c_str())))
        Family = QString::fromUtf8(Trim(Name).c_str());
    if (Family.isEmpty()) {
        if (QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
            Family = QStringLiteral("Liberation Sans");
        else
            Family = QFontInfo(QFont()).family();
    }
    Caches.Families.emplace(Key, Family);
    return Family;
}

QFont QtFont(const TFont& Font, int Dpi)
{
    if (Dpi <= 0) throw EInvalidGraphicOperation("A resolution must be positive, not " + IntToStr(Dpi));
    QFont F = graphics_detail::FontFace(Font.Name(), Font.Style()).Font;
    F.setPixelSize(std::max(1, static_cast<int>(std::lround(FontDrawSize(Font) * Dpi / 72.0))));
    return F;
}

}  // namespace graphics_qt

std::string ResolveFontFamily(const std::string& Name) { return graphics_qt::ResolveFamily(Name).toStdString(); }

namespace graphics_detail {

namespace {

// Characters that lay out one by one (no shaping needed): sums of their advances are the
// advance of the text. Other scripts are measured by Qt as a whole.
bool IsSimpleChar(char32_t C)
{
    if (C < 0x0300) return true;
    if (C < 0x0370) return false;                                        // combining marks
    if (C < 0x0590) return C < 0x0483 || C > 0x0489;                     // Greek, Cyrillic (not its combining marks)
    if (C >= 0x1E00 && C < 0x2C00) return !(C >= 0x20D0 && C < 0x2100);  // Latin/Greek extended, punctuation, symbols
    if (C >= 0x3000 && C < 0xA000) return !(C >= 0x302A && C < 0x3030) && !(C >= 0x3099 && C < 0x309B);  // CJK
    if (C >= 0xAC00 && C < 0xD7A4) return true;  // Hangul syllables
    if (C >= 0xFF00 && C < 0xFFF0) return true;  // half- and full-width forms
    return false;
}

// Decodes the next character; malformed bytes give U+FFFD.
char32_t NextChar(std::string_view S, size_t& I)
{
    const unsigned char B = static_cast<unsigned char>(S[I++]);
    if (B < 0x80) return B;
    int Extra = 0;
    char32_t C = 0;
    if ((B & 0xE0) == 0xC0) {
        Extra = 1;
        C = B & 0x1F;
    } else if ((B & 0xF0) == 0xE0) {
        Extra = 2;
        C = B & 0x0F;
    } else if ((B & 0xF8) == 0xF0) {
        Extra = 3;
        C = B & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int K = 0; K < Extra; ++K) {
        if (I >= S.size() || (static_cast<unsigned char>(S[I]) & 0xC0) != 0x80) return 0xFFFD;
        C = (C << 6) | (static_cast<unsigned char>(S[I++]) & 0x3F);
    }
    return C;
}

}  // namespace

double TFontFace::Advance(std::string_view Utf8) const
{
    double Sum = 0;
    size_t I = 0;
    while (I < Utf8.size()) {
        const char32_t C = NextChar(Utf8, I);
        if (!IsSimpleChar(C)) {
            const QString S = QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()));
            return QFontMetricsF(Font).horizontalAdvance(S);
        }
        auto It = Advances.find(C);
        if (It == Advances.end()) {
            const char32_t One[1] = {C};
            const double A = QFontMetricsF(Font).horizontalAdvance(QString::fromUcs4(One, 1));
            It = Advances.emplace(C, A).first;
        }
        Sum += It->second;
    }
    return Sum;
}

bool TFontFace::InkBounds(std::string_view Utf8, QRectF& Box) const
{
    Box = QRectF();
    double X = 0;
    size_t I = 0;
    while (I < Utf8.size()) {
        const size_t Start = I;
        const char32_t C = NextChar(Utf8, I);
        if (!IsSimpleChar(C)) return false;
        auto It = Inks.find(C);
        if (It == Inks.end()) {
            const char32_t One[1] = {C};
            It = Inks.emplace(C, QFontMetricsF(Font).tightBoundingRect(QString::fromUcs4(One, 1))).first;
        }
        if (!It->second.isEmpty()) Box = Box.united(It->second.translated(X, 0));
        X += Advance(Utf8.substr(Start, I - Start));
    }
    return true;
}

const TFontFace& FontFace(const std::string& Name, TFontStyles Style)
{
    TFontCaches& Caches = FontCaches();
    std::string Key = LowerName(Name);
    Key += '\0';
    Key += static_cast<char>('0' + Style.Bits());
    auto It = Caches.Faces.find(Key);
    if (It != Caches.Faces.end()) return *It->second;

    auto Face = std::make_unique<TFontFace>();
    QFont& F = Face->Font;
    F.setFamily(graphics_qt::ResolveFamily(Name));
    F.setPixelSize(TFontFace::ReferencePixels);
    F.setHintingPreference(QFont::PreferNoHinting);
    // Characters advance by their own widths, as the layouts this draws were designed with.
    F.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    F.setKerning(false);
    F.setBold(Style.Contains(fsBold));
    F.setItalic(Style.Contains(fsItalic));
    F.setUnderline(Style.Contains(fsUnderline));
    F.setStrikeOut(Style.Contains(fsStrikeOut));
    const QFontMetricsF M(F);
    Face->Ascent = M.ascent();
    Face->Descent = M.descent();
    return *Caches.Faces.emplace(std::move(Key), std::move(Face)).first->second;
}

}  // namespace graphics_detail

int FontDrawSize(const TFont& Font)
{
    int Size;
    if (Font.Height() < 0) {
        Size = Font.Size();
    } else if (Font.Height() == 0) {
        Size = 8;
    } else {
        // A cell height: the em is that part of it the font's ascent + descent leaves.
        const auto& Face = graphics_detail::FontFace(Font.Name(), Font.Style());
        const double Cell = Face.Ascent + Face.Descent;
        const double Em = Cell > 0 ? Font.Height() * graphics_detail::TFontFace::ReferencePixels / Cell : Font.Height();
        Size = static_cast<int>(std::lround(Em * 72.0 / Font.PixelsPerInch()));
    }
    return std::max(Size, 1);
}

// ---- canvas ---------------------------------------------------------------------------------

// What the canvas derived from its font, pen and brush, valid while their versions hold.
struct TCanvas::TStyleCache {
    static constexpr uint64_t Invalid = ~uint64_t(0);
    // Style indices in the table whose Id is Styles (0: none).
    uint64_t Styles = 0;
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

TCanvas::TCanvas(int Dpi) : FDpi(Dpi), FCache(std::make_unique<TStyleCache>())
{
    if (Dpi <= 0) throw EInvalidGraphicOperation("A canvas's resolution must be positive, not " + IntToStr(Dpi));
}

TCanvas::~TCanvas() = default;

void TCanvas::SetResolution(int Dpi)
{
    if (Dpi <= 0) throw EInvalidGraphicOperation("A canvas's resolution must be positive, not " + IntToStr(Dpi));
    if (FPage && Dpi != FPage->Dpi())
        throw EInvalidGraphicOperation("The canvas records a page at " + IntToStr(FPage->Dpi()) +
                                       " dpi; its resolution cannot be " + IntToStr(Dpi));
    FDpi = Dpi;
}

void TCanvas::SetPage(TRecordedPage* Page)
{
    FPage = Page;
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
    if (C.FaceVersion != FFont.Version() || C.FaceDpi != FDpi || C.FaceGeneration != FontGeneration() || !C.Face) {
        C.Face = &graphics_detail::FontFace(FFont.Name(), FFont.Style());
        C.DrawSize = FontDrawSize(FFont);
        C.Em = C.DrawSize * static_cast<double>(FDpi) / 72.0;
        C.FaceVersion = FFont.Version();
        C.FaceDpi = FDpi;
        C.FaceGeneration = FontGeneration();  // after FontFace, which may start a generation
    }
    return *C.Face;
}

int TCanvas::TextWidth(const std::string& Text) const
{
    if (Text.empty()) return 0;
    const auto& F = Face();
    return static_cast<int>(std::lround(F.Advance(Text) * FCache->Em / graphics_detail::TFontFace::ReferencePixels));
}

int TCanvas::TextHeight(const std::string&) const
{
    const auto& F = Face();
    return static_cast<int>(
        std::lround((F.Ascent + F.Descent) * FCache->Em / graphics_detail::TFontFace::ReferencePixels));
}

void TCanvas::SyncStyles()
{
    TStyleCache& C = *FCache;
    if (C.Styles == FPage->Styles().Id()) return;
    C.Styles = FPage->Styles().Id();
    C.PenVersion = C.BrushVersion = C.FontVersion = TStyleCache::Invalid;
}

uint32_t TCanvas::PenIndex()
{
    TStyleCache& C = *FCache;
    SyncStyles();
    if (C.PenVersion != FPen.Version()) {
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
        Face();
        TFontState S{FFont.Name(), C.DrawSize, FFont.Style(), FFont.Charset()};
        C.Font = FPage->SharedStyles()->AddFont(S);
        C.FontVersion = FFont.Version();
    }
    return C.Font;
}

int32_t TCanvas::ClipIndex(const TRect* Extra)
{
    if (!FHasClip && !Extra) return -1;
    TRect R = Extra ? *Extra : FClip;
    if (Extra && FHasClip) R = IntersectRect(*Extra, FClip);
    R.Left += FOrigin.X;
    R.Right += FOrigin.X;
    R.Top += FOrigin.Y;
    R.Bottom += FOrigin.Y;
    return FPage->AddClip(R);
}

void TCanvas::AddShape(uint8_t Kind, int Left, int Top, int Right, int Bottom)
{
    TPageOp Op;
    Op.Kind = static_cast<TPageOpKind>(Kind);
    Op.A = Left + FOrigin.X;
    Op.B = Top + FOrigin.Y;
    Op.C = Right + FOrigin.X;
    Op.D = Bottom + FOrigin.Y;
    if (Op.Kind != TPageOpKind::Fill) Op.Pen = PenIndex();
    if (Op.Kind != TPageOpKind::Line) Op.Brush = BrushIndex();
    Op.Clip = ClipIndex(nullptr);
    FPage->Add(Op);
}

void TCanvas::LineTo(int X, int Y)
{
    const TPoint From = FPenPos;
    FPenPos = TPoint{X, Y};
    if (FPage) AddShape(static_cast<uint8_t>(TPageOpKind::Line), From.X, From.Y, X, Y);
}

void TCanvas::FillRect(const TRect& R)
{
    if (FPage) AddShape(static_cast<uint8_t>(TPageOpKind::Fill), R.Left, R.Top, R.Right, R.Bottom);
}

void TCanvas::Rectangle(int Left, int Top, int Right, int Bottom)
{
    if (FPage) AddShape(static_cast<uint8_t>(TPageOpKind::Rect), Left, Top, Right, Bottom);
}

void TCanvas::Ellipse(int Left, int Top, int Right, int Bottom)
{
    if (FPage) AddShape(static_cast<uint8_t>(TPageOpKind::Ellipse), Left, Top, Right, Bottom);
}

void TCanvas::AddText(const TRect* Clip, int X, int Y, const std::string& Text)
{
    if (!FPage || Text.empty() || FFont.Color() == clNone) return;
    TPageOp Op;
    Op.Kind = TPageOpKind::Text;
    Op.A = X + FOrigin.X;
    Op.B = Y + FOrigin.Y;
    Op.C = TextWidth(Text);
    Op.D = TextHeight(Text);
    Op.Font = FontIndex();
    Op.Color = ColorToRGB(FFont.Color());
    Op.Clip = ClipIndex(Clip);
    FPage->AddText(Op, Text);
}

void TCanvas::TextOut(int X, int Y, const std::string& Text) { AddText(nullptr, X, Y, Text); }

void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) { AddText(&R, X, Y, Text); }

}  // namespace vela
