// The graphics layer's Qt side: the application object, font faces and text measurement, and
// what Qt has to say, passed to the program's handler.
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>
#include <QTextLayout>
#include <QtGlobal>

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>

#include "Graphics.h"
#include "GraphicsQt.h"
#include "PageGeometry.h"

namespace vela {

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

uint64_t& Generation()
{
    static uint64_t G = 1;
    return G;
}

void DropFontCaches()
{
    delete FontCachesPtr();
    FontCachesPtr() = nullptr;
    ++Generation();
}

// A font file (TrueType or OpenType) with its family called Family: its naming table replaced
// by one that names only the family, the style (Regular) and the full and PostScript names.
// Empty when the file has no naming table to replace.
QByteArray WithFamilyName(QByteArray Font, const QString& Family)
{
    auto Get16 = [&](qsizetype At) {
        return static_cast<unsigned>(static_cast<uint8_t>(Font[At]) << 8 | static_cast<uint8_t>(Font[At + 1]));
    };
    auto Put16 = [](QByteArray& To, unsigned V) {
        To.append(static_cast<char>((V >> 8) & 0xFF));
        To.append(static_cast<char>(V & 0xFF));
    };
    auto Set32 = [&](qsizetype At, uint32_t V) {
        for (int K = 0; K < 4; ++K) Font[At + K] = static_cast<char>((V >> (24 - 8 * K)) & 0xFF);
    };
    if (Font.size() < 12) return {};
    const unsigned Tables = Get16(4);
    qsizetype Entry = -1;
    for (unsigned I = 0; I < Tables && 12 + 16 * (I + 1) <= static_cast<unsigned>(Font.size()); ++I)
        if (Font.mid(12 + 16 * I, 4) == "name") Entry = 12 + 16 * I;
    if (Entry < 0) return {};
    QString PostScript = Family;
    PostScript.remove(QLatin1Char(' '));
    const std::array<std::pair<unsigned, QString>, 4> Names{
        {{1, Family}, {2, QStringLiteral("Regular")}, {4, Family}, {6, PostScript}}};
    // Format 0, the records (Windows, Unicode BMP, US English) in name order, then the strings
    // in UTF-16BE.
    QByteArray Table, Strings;
    Put16(Table, 0);
    Put16(Table, static_cast<unsigned>(Names.size()));
    Put16(Table, static_cast<unsigned>(6 + 12 * Names.size()));
    for (const auto& [Id, Text] : Names) {
        const auto Offset = static_cast<unsigned>(Strings.size());
        for (const QChar C : Text) Put16(Strings, C.unicode());
        for (const unsigned V : {3u, 1u, 0x409u, Id, static_cast<unsigned>(Strings.size()) - Offset, Offset})
            Put16(Table, V);
    }
    Table += Strings;
    // The new table goes at the end; the old one stays, unreferenced.
    while (Font.size() % 4) Font.append('\0');
    Set32(Entry + 8, static_cast<uint32_t>(Font.size()));
    Set32(Entry + 12, static_cast<uint32_t>(Table.size()));
    return Font + Table;
}

// The Hangul of Debian's Droid Sans Fallback (fonts-droid-fallback), as a family of its own.
// The package gives fontconfig a font of that family without the Hangul syllables; its other
// file has them. Registered whole under the same name, it would not be found; registered under
// a name of its own, it would take the Chinese and Japanese from the font that draws them now.
// So only its Hangul is cut out (by HarfBuzz's subsetter) and registered as "Droid Sans Fallback
// Hangul", which Qt's fallback then finds for Hangul and for nothing else. Empty when the file
// is missing or has no Hangul.
QByteArray HangulFallbackFont()
{
    hb_blob_t* File =
        hb_blob_create_from_file_or_fail("/usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf");
    if (!File) return {};
    hb_face_t* Face = hb_face_create(File, 0);
    hb_blob_destroy(File);
    hb_font_t* Probe = hb_font_create(Face);
    hb_codepoint_t Glyph = 0;
    const bool HasHangul = hb_font_get_nominal_glyph(Probe, 0xD55C, &Glyph);  // 한
    hb_font_destroy(Probe);
    QByteArray Result;
    hb_subset_input_t* Input = HasHangul ? hb_subset_input_create_or_fail() : nullptr;
    if (Input) {
        hb_set_t* Chars = hb_subset_input_unicode_set(Input);
        hb_set_add_range(Chars, 0x1100, 0x11FF);  // Jamo
        hb_set_add_range(Chars, 0x3130, 0x318F);  // compatibility Jamo
        hb_set_add_range(Chars, 0xA960, 0xA97F);  // Jamo extended A
        hb_set_add_range(Chars, 0xAC00, 0xD7FF);  // syllables, Jamo extended B
        if (hb_face_t* Subset = hb_subset_or_fail(Face, Input)) {
            hb_blob_t* Blob = hb_face_reference_blob(Subset);
            unsigned Length = 0;
            const char* Data = hb_blob_get_data(Blob, &Length);
            Result = WithFamilyName(QByteArray(Data, static_cast<qsizetype>(Length)),
                                    QStringLiteral("Droid Sans Fallback Hangul"));
            hb_blob_destroy(Blob);
            hb_face_destroy(Subset);
        }
        hb_subset_input_destroy(Input);
    }
    hb_face_destroy(Face);
    return Result;
}

// Fonts that the system has but does not offer Qt for fallback, registered with the running
// application (only where no installed family writes the script).
void RegisterFallbackFonts()
{
    if (QFontDatabase::families(QFontDatabase::Korean).isEmpty()) {
        const QByteArray Hangul = HangulFallbackFont();
        if (!Hangul.isEmpty()) QFontDatabase::addApplicationFontFromData(Hangul);
    }
}

TFontCaches& FontCaches()
{
    graphics_qt::EnsureGuiApplication();
    if (!FontCachesPtr()) {
        RegisterFallbackFonts();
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

bool NeedsShapingChar(char32_t C)
{
    if (C < 0x0590) return false;
    if (C < 0x10A0) return true;                 // Hebrew to Myanmar
    if (C >= 0x1700 && C < 0x18B0) return true;  // Philippine scripts, Khmer, Mongolian
    if (C >= 0x1900 && C < 0x1C50) return true;  // Limbu to Lepcha
    if (C >= 0x1CD0 && C < 0x1D00) return true;  // Vedic extensions
    if (C >= 0xA800 && C < 0xA9E0) return true;  // Syloti Nagri to Javanese
    if (C >= 0xAA00 && C < 0xAB00) return true;  // Cham, Myanmar extended, Tai Viet, Meetei Mayek
    if (C >= 0xFB1D && C < 0xFE00) return true;  // Hebrew and Arabic presentation forms
    if (C >= 0xFE70 && C < 0xFF00) return C != 0xFEFF;
    if (C >= 0x10800 && C < 0x10FFF) return true;  // right-to-left historic scripts
    if (C >= 0x11000 && C < 0x11800) return true;  // Brahmi and the historic Indic scripts
    if (C >= 0x1E900 && C < 0x1EF00) return true;  // Adlam, Arabic mathematical letters
    return false;
}

// A character that belongs to the shaped run before it: a combining mark or a joiner.
bool JoinsRun(char32_t C)
{
    if (C == 0x200C || C == 0x200D) return true;
    switch (QChar::category(C)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

}  // namespace

bool TFontFace::NeedsShaping(char32_t C) { return NeedsShapingChar(C); }

bool TFontFace::NeedsShaping(std::string_view Utf8)
{
    size_t I = 0;
    while (I < Utf8.size()) {
        if (static_cast<unsigned char>(Utf8[I]) < 0x80) {
            ++I;
            continue;
        }
        if (NeedsShapingChar(NextChar(Utf8, I))) return true;
    }
    return false;
}

QTextLine TFontFace::LayOut(std::string_view Utf8, QTextLayout& Layout) const
{
    const QString S = QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()));
    Layout.setText(S);
    Layout.setFont(Font);
    QTextOption Option;
    Option.setWrapMode(QTextOption::NoWrap);
    Layout.setTextOption(Option);
    // The face's font is unshaped; runs that need shaping get the same font with shaping on.
    QList<QTextLayout::FormatRange> Shaped;
    QTextCharFormat Shaping;
    Shaping.setFontStyleStrategy(QFont::PreferOutline);
    bool InRun = false;
    for (qsizetype I = 0; I < S.size();) {
        const qsizetype Len = S.at(I).isHighSurrogate() && I + 1 < S.size() ? 2 : 1;
        const char32_t C = Len == 2 ? QChar::surrogateToUcs4(S.at(I), S.at(I + 1)) : S.at(I).unicode();
        const bool Shape = NeedsShapingChar(C) || (InRun && JoinsRun(C));
        if (Shape && InRun)
            Shaped.back().length += static_cast<int>(Len);
        else if (Shape)
            Shaped.append({static_cast<int>(I), static_cast<int>(Len), Shaping});
        InRun = Shape;
        I += Len;
    }
    Layout.setFormats(Shaped);
    Layout.beginLayout();
    QTextLine Line = Layout.createLine();
    Layout.endLayout();
    return Line;
}

double TFontFace::Advance(std::string_view Utf8) const
{
    double Sum = 0;
    size_t I = 0;
    while (I < Utf8.size()) {
        if (const unsigned char B = static_cast<unsigned char>(Utf8[I]); B < 0x80 && AsciiAdvances[B] >= 0) {
            Sum += AsciiAdvances[B];
            ++I;
            continue;
        }
        const char32_t C = NextChar(Utf8, I);
        if (!IsSimpleChar(C)) {
            if (NeedsShaping(Utf8)) {
                QTextLayout Layout;
                const QTextLine Line = LayOut(Utf8, Layout);
                return Line.isValid() ? Line.horizontalAdvance() : 0.0;
            }
            const QString S = QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()));
            return QFontMetricsF(Font).horizontalAdvance(S);
        }
        auto It = Advances.find(C);
        if (It == Advances.end()) {
            const char32_t One[1] = {C};
            const double A = QFontMetricsF(Font).horizontalAdvance(QString::fromUcs4(One, 1));
            It = Advances.emplace(C, A).first;
            if (C < 0x80) AsciiAdvances[C] = A;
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
    Face->UnderlinePos = M.underlinePos();
    Face->StrikeOutPos = M.strikeOutPos();
    Face->LineWidth = M.lineWidth();
    return *Caches.Faces.emplace(std::move(Key), std::move(Face)).first->second;
}

bool TFontFace::IsSimple(char32_t C) { return IsSimpleChar(C); }

uint64_t FontGeneration() { return Generation(); }

bool TextInkBox(const TRecordedPage& Page, const TPageOp& Op, const TFontFace& Face, double Scale, TInkBox& Box)
{
    const TFontState& F = Page.Styles().Font(Op.Font);
    if (F.Style.Contains(fsUnderline) || F.Style.Contains(fsStrikeOut)) return false;
    const double K = F.Size * static_cast<double>(Page.Dpi()) / 72.0 / TFontFace::ReferencePixels;
    QRectF Ink;
    if (!Face.InkBounds(Page.Text(Op), Ink)) return false;
    const TPoint Pos = Op.TextPos();
    if (Ink.isEmpty()) {
        Box = TInkBox{double(Pos.X), double(Pos.Y), double(Pos.X), double(Pos.Y)};
        return true;
    }
    // Qt's ink boxes are whole reference pixels: one more of them, and a device pixel.
    const double Spare = K + 1.0 / Scale;
    const double Base = Pos.Y + Face.Ascent * K;
    Box = TInkBox{Pos.X + Ink.left() * K - Spare, Base + Ink.top() * K - Spare, Pos.X + Ink.right() * K + Spare,
                  Base + Ink.bottom() * K + Spare};
    return true;
}

bool TextInkInsideClip(const TRecordedPage& Page, const TPageOp& Op, double Scale)
{
    const TRect* Clip = Page.Clip(Op);
    if (!Clip || Op.Kind() != TPageOpKind::Text) return false;
    const TFontState& F = Page.Styles().Font(Op.Font);
    TInkBox Ink;
    return TextInkBox(Page, Op, FontFace(F.Name, F.Style), Scale, Ink) && Ink.Inside(*Clip);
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

// ---- messages -------------------------------------------------------------------------------

namespace {

std::mutex& HandlerLock()
{
    static std::mutex M;
    return M;
}

TGraphicsMessageHandler& Handler()
{
    static TGraphicsMessageHandler H;
    return H;
}

void PassOn(QtMsgType Type, const QMessageLogContext&, const QString& Message)
{
    // Debugging chatter, and the note that a session without XDG_RUNTIME_DIR gets a default one,
    // are nothing a user can act on.
    if (Type == QtDebugMsg || Type == QtInfoMsg || Message.startsWith(QLatin1String("QStandardPaths:"))) return;
    TGraphicsMessageHandler Copy;
    {
        std::lock_guard<std::mutex> Lock(HandlerLock());
        Copy = Handler();
    }
    const TGraphicsMessageKind Kind = Type == QtWarningMsg    ? TGraphicsMessageKind::Warning
                                      : Type == QtCriticalMsg ? TGraphicsMessageKind::Critical
                                                              : TGraphicsMessageKind::Fatal;
    if (Copy) Copy(Kind, Message.toStdString());
    if (Type == QtFatalMsg) std::abort();
}

}  // namespace

void SetGraphicsMessageHandler(TGraphicsMessageHandler H)
{
    const bool Set = static_cast<bool>(H);
    {
        std::lock_guard<std::mutex> Lock(HandlerLock());
        Handler() = std::move(H);
    }
    qInstallMessageHandler(Set ? PassOn : nullptr);
}

}  // namespace vela
