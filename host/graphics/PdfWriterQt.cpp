// The PDF writer: recorded pages to PDF 1.7 in one pass.
//
// Layout of the file: the catalog (object 1), the page tree (2), the document information (3)
// and the resources every page shares (4), then each page's content stream and page object in
// page order, written as they are made, and at the end the fonts, the page tree, the
// resources, the information and the cross-reference table. A page draws in its own device
// pixels: its content starts with a transformation from pixels (y down) to points (y up).
//
// Text is drawn with the glyphs Qt's layout picks for the face that measured it, fallback fonts
// included, at the layout's positions. A font's glyphs are numbered (as CIDs) in the order the
// document first uses them; at the end each font is cut down to those glyphs by HarfBuzz's
// subsetter and embedded with a map from CIDs to the subset's glyphs, its widths, and a
// ToUnicode map.
//
// Pictures are image XObjects, one for each distinct picture of the document whatever the number
// of pages that show it, in the resources all pages share: JPEG data passed through as it is
// (DCTDecode), other pictures decoded and deflated, with a soft mask for their alpha, and SVG
// rendered to an image at the size it is first drawn.
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include <hb-subset.h>
#include <hb.h>
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "GraphicsQt.h"
#include "PageGeometry.h"
#include "PdfWriter.h"
#include "Pictures.h"

namespace vela::graphics_detail {

namespace {

// ---- numbers and strings --------------------------------------------------------------------

// A number as PutNum writes it.
double Rounded(double V) { return std::round(V * 1000) / 1000; }

// A number as PDF writes it: at most Decimals decimals (three, a thousandth of a page pixel, for
// drawing), no trailing zeros, no exponent.
void PutNum(std::string& S, double V, int Decimals = 3)
{
    char Buf[48];
    const double Scale = std::pow(10.0, Decimals);
    const double R = Decimals == 3 ? Rounded(V) : std::round(V * Scale) / Scale;
    if (R == std::trunc(R) && std::abs(R) < 1e15) {
        auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, static_cast<long long>(R));
        S.append(Buf, End);
        return;
    }
    auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, R, std::chars_format::fixed, Decimals);
    while (End[-1] == '0') --End;
    if (End[-1] == '.') --End;
    S.append(Buf, End);
}

void PutInt(std::string& S, long long V)
{
    char Buf[24];
    auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, V);
    S.append(Buf, End);
}

void PutHex4(std::string& S, unsigned V)
{
    static const char Digits[] = "0123456789ABCDEF";
    S += Digits[(V >> 12) & 15];
    S += Digits[(V >> 8) & 15];
    S += Digits[(V >> 4) & 15];
    S += Digits[V & 15];
}

// A text string of the document information: UTF-16BE with its byte order mark, in hex.
std::string TextString(const std::string& Utf8)
{
    std::string S = "<FEFF";
    const QString Q = QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()));
    for (QChar C : Q) PutHex4(S, C.unicode());
    return S + ">";
}

// A PDF name from a font's PostScript name: printable ASCII, delimiters left out.
std::string NameToken(const std::string& Name)
{
    std::string R;
    for (unsigned char C : Name)
        if (C > 32 && C < 127 && !std::strchr("()<>[]{}/%#", C)) R += static_cast<char>(C);
    return R.empty() ? std::string("Font") : R;
}

// ---- fonts ----------------------------------------------------------------------------------

// The font file of a Qt raw font, put together from its tables (Qt gives tables, not files):
// the tables a PDF's font program can use.
hb_blob_t* FontFileOf(const QRawFont& Raw)
{
    static const char* const Tags[] = {"OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head", "hhea", "hmtx",
                                       "loca", "maxp", "name", "post", "prep", "vhea", "vmtx", "CFF ", "VORG"};
    std::vector<std::pair<std::string, QByteArray>> Tables;
    for (const char* Tag : Tags) {
        QByteArray T = Raw.fontTable(Tag);
        if (!T.isEmpty()) Tables.emplace_back(Tag, std::move(T));
    }
    std::sort(Tables.begin(), Tables.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    std::string F;
    auto U16 = [&](unsigned V) {
        F += static_cast<char>((V >> 8) & 0xFF);
        F += static_cast<char>(V & 0xFF);
    };
    auto U32 = [&](uint32_t V) {
        U16(V >> 16);
        U16(V & 0xFFFF);
    };
    const bool Cff = std::any_of(Tables.begin(), Tables.end(), [](const auto& T) { return T.first == "CFF "; });
    U32(Cff ? 0x4F54544Fu : 0x00010000u);
    const unsigned N = static_cast<unsigned>(Tables.size());
    unsigned Pow = 1, Log = 0;
    while (Pow * 2 <= N) {
        Pow *= 2;
        ++Log;
    }
    U16(N);
    U16(Pow * 16);
    U16(Log);
    U16(N * 16 - Pow * 16);
    uint32_t Offset = 12 + 16 * N;
    for (const auto& [Tag, Data] : Tables) {
        F += Tag;
        uint32_t Sum = 0;
        for (qsizetype I = 0; I < Data.size(); I += 4) {
            uint32_t Word = 0;
            for (qsizetype K = 0; K < 4; ++K)
                Word = (Word << 8) | (I + K < Data.size() ? static_cast<uint8_t>(Data[I + K]) : 0u);
            Sum += Word;
        }
        U32(Sum);
        U32(Offset);
        U32(static_cast<uint32_t>(Data.size()));
        Offset += (static_cast<uint32_t>(Data.size()) + 3) & ~3u;
    }
    for (const auto& [Tag, Data] : Tables) {
        F.append(Data.constData(), static_cast<size_t>(Data.size()));
        F.append((4 - Data.size() % 4) % 4, '\0');
    }
    return hb_blob_create(F.data(), static_cast<unsigned>(F.size()), HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
}

// One font program used by the document, and the glyphs used of it.
struct TPdfFont {
    explicit TPdfFont(const QRawFont& F, int Number) : Raw(F), Index(Number)
    {
        hb_blob_t* File = FontFileOf(Raw);
        Face = hb_face_create(File, 0);
        hb_blob_destroy(File);
        Upem = std::max(1u, hb_face_get_upem(Face));
        hb_blob_t* Glyf = hb_face_reference_table(Face, HB_TAG('g', 'l', 'y', 'f'));
        TrueType = hb_blob_get_length(Glyf) > 0;
        hb_blob_destroy(Glyf);
        CidOfGlyph.assign(hb_face_get_glyph_count(Face), NoCid);
        if (!CidOfGlyph.empty()) CidOfGlyph[0] = 0;
        Font = hb_font_create(Face);
        hb_font_set_scale(Font, static_cast<int>(Upem), static_cast<int>(Upem));
        GlyphOfCid.push_back(0);  // CID 0: the missing glyph
        TextOfCid.emplace_back();
        WidthOfCid.push_back(Width(0));
    }
    ~TPdfFont()
    {
        hb_font_destroy(Font);
        hb_face_destroy(Face);
    }
    TPdfFont(const TPdfFont&) = delete;
    TPdfFont& operator=(const TPdfFont&) = delete;

    // The glyph's width in thousandths of the em, as the widths array gives it.
    double Width(uint32_t Glyph) const
    {
        const double W = hb_font_get_glyph_h_advance(Font, Glyph) * 1000.0 / Upem;
        return std::round(W * 1000) / 1000;
    }

    // The CID that draws a glyph (numbered on first use: in TrueType fonts in order of use, in
    // others the glyph index itself), remembering the text it stands for.
    uint32_t Cid(uint32_t Glyph, const std::u32string& Text)
    {
        if (Glyph >= CidOfGlyph.size()) return 0;  // no such glyph: the missing one
        if (const uint32_t Known = CidOfGlyph[Glyph]; Known != NoCid) {
            // A glyph first met in shaped text, which gives its text whole, learns its own here.
            if (Known != 0 && !Text.empty()) {
                std::u32string& Own = TrueType ? TextOfCid[Known] : OtherCids.at(Known).first;
                if (Own.empty()) Own = Text;
            }
            return Known;
        }
        uint32_t Cid = TrueType ? static_cast<uint32_t>(GlyphOfCid.size()) : Glyph;
        if (Cid > 0xFFFF) Cid = 0;  // more glyphs than two-byte codes hold: draws the missing glyph
        CidOfGlyph[Glyph] = Cid;
        if (Cid == 0) return 0;
        if (TrueType) {
            GlyphOfCid.push_back(Glyph);
            TextOfCid.push_back(Text);
            WidthOfCid.push_back(Width(Glyph));
        } else {
            OtherCids.emplace(Cid, std::make_pair(Text, Width(Glyph)));
        }
        return Cid;
    }

    double CidWidth(uint32_t Cid) const
    {
        if (TrueType || Cid == 0) return WidthOfCid[TrueType ? Cid : 0];
        return OtherCids.at(Cid).second;
    }

    QRawFont Raw;
    int Index;  // the resource name is "F<Index>"
    hb_face_t* Face = nullptr;
    hb_font_t* Font = nullptr;
    unsigned Upem = 1000;
    bool TrueType = true;
    static constexpr uint32_t NoCid = 0xFFFFFFFF;
    std::vector<uint32_t> CidOfGlyph;  // by glyph index
    // TrueType: by CID
    std::vector<uint32_t> GlyphOfCid;
    std::vector<std::u32string> TextOfCid;
    std::vector<double> WidthOfCid;
    // Others (CID = glyph index): text and width by CID
    std::map<uint32_t, std::pair<std::u32string, double>> OtherCids;
};

// One glyph of a laid-out character: the font that draws it, its glyph index, and its x
// offset from the character's start at the face's reference size.
struct TGlyphPlace {
    TPdfFont* Font;
    uint32_t Glyph;
    double X;
    double Y;
};

// ---- content --------------------------------------------------------------------------------

// The graphics state a content stream has set, so that it is set again only when it changes.
struct TGState {
    TColor Fill = 0xFFFFFFFF;  // none set: PDF's default black is never assumed
    TColor Stroke = 0xFFFFFFFF;
    double LineWidth = -1;
    std::vector<double> Dash;
    bool DashSet = true;  // PDF starts solid
    const TPdfFont* Font = nullptr;
    double FontSize = 0;
};

class TPdfDocument;

class TPageWriter {
public:
    TPageWriter(TPdfDocument& Doc, const TRecordedPage& Page)
        : FDoc(Doc), FPage(Page), FStyles(Page.Styles()), FHatch(Page.Dpi())
    {
    }
    std::string Run(double HeightPt);

private:
    void Draw(const TPageOp& Op);
    void Text(const TPageOp& Op);
    const TFontFace& Face(uint32_t Font)
    {
        // Faces by the page's font index: looked up by name once a page, not at every text.
        if (FFaces.size() <= Font) FFaces.resize(Font + 1, nullptr);
        if (!FFaces[Font]) {
            const TFontState& F = FStyles.Font(Font);
            FFaces[Font] = &FontFace(F.Name, F.Style);
        }
        return *FFaces[Font];
    }
    // Texts wait to be written together, in one text object with short moves between them,
    // while the shapes that come after them do not touch their ink: the page looks the same, its
    // texts keep their order (text extraction reads them so), and its content is much smaller.
    // Deferrable: a text whose ink box is known.
    bool Deferrable(const TPageOp& Op, TInkBox& Ink);
    // The box an op other than a deferred text may paint, in page pixels; false when unknown.
    bool PaintBox(const TPageOp& Op, TInkBox& Box);
    void FlushDeferred();
    void Fill(const TBrushState& B, double L, double T, double R, double Bt, bool Ellipse);
    void Hatch(const TBrushState& B, double L, double T, double R, double Bt, bool Ellipse);
    void StrokeLine(const TPageOp& Op);
    void Outline(const TPageOp& Op);
    void Picture(const TPageOp& Op);
    void SetClip(int32_t Clip);
    void EndText();
    void FlushPath();
    void FillColor(TColor C);
    void StrokeColor(TColor C);
    // Sets line width, cap and dash for a pen; false when it draws nothing.
    bool UsePen(const TPenState& S);
    void EllipsePath(double L, double T, double R, double B);
    // A rectangle by its top left corner in page pixels.
    void RectPath(double L, double T, double W, double H)
    {
        PutNum(FOut, L);
        FOut += ' ';
        PutNum(FOut, FHeight - T - H);
        FOut += ' ';
        PutNum(FOut, W);
        FOut += ' ';
        PutNum(FOut, H);
        FOut += " re\n";
    }
    void Point(double X, double Y, const char* Op)
    {
        PutNum(FOut, X);
        FOut += ' ';
        PutNum(FOut, FHeight - Y);
        FOut += Op;
    }
    // Glyph codes as a literal string: two bytes a code, escaped where PDF needs it.
    void PutCode(uint32_t Cid)
    {
        for (const unsigned char B : {static_cast<unsigned char>(Cid >> 8), static_cast<unsigned char>(Cid & 0xFF)}) {
            if (B == '(' || B == ')' || B == '\\') {
                FOut += '\\';
                FOut += static_cast<char>(B);
            } else if (B == '\r') {
                FOut += "\\r";
            } else {
                FOut += static_cast<char>(B);
            }
        }
    }

    TPdfDocument& FDoc;
    const TRecordedPage& FPage;
    const TPageStyles& FStyles;
    THatch FHatch;
    std::string FOut;
    TGState FState;
    TGState FOuterState;  // as it was when the current clip began
    int32_t FClip = -1;
    double FHeight = 0;  // page pixels from the origin up to the page's top edge
    bool FInText = false;
    double FLineX = 0, FLineY = 0;  // where the text line of the open text object starts
    std::vector<const TFontFace*> FFaces;
    struct TDeferred {
        const TPageOp* Op;
        TInkBox Ink;
    };
    std::vector<TDeferred> FDeferred;
    TInkBox FDeferredAll;                      // the union of their ink boxes
    static constexpr size_t MaxDeferred = 64;  // so that an op is checked against few boxes
    // A path of rectangles being gathered for one fill ('f'), or of lines for one stroke ('S').
    char FPending = 0;
};

// Content streams on their way to the file: made by the main thread, compressed and written by
// a second one, in page order.
// A stream object to write, such as a picture's image.
struct TPdfStream {
    uint32_t Obj;
    std::string Dict;
    std::string Data;
    bool Compress;
};

struct TPageJob {
    uint32_t ContentObj, PageObj;
    std::string Content;
    std::string MediaBox;
    std::vector<TPdfStream> Objects;  // written before the page: the pictures it shows first
};

class TPdfDocument {
public:
    TPdfDocument(const std::string& Path, const std::string& Name, const TPdfOptions& Options)
        : FPath(Name), FOptions(Options)
    {
        FFile = std::fopen(Path.c_str(), "wb");
        if (!FFile) throw EOutputError("Cannot create PDF file \"" + Name + "\"");
        std::setvbuf(FFile, nullptr, _IOFBF, 1 << 20);
        FCompressor = libdeflate_alloc_compressor(CompressionLevel);
    }
    ~TPdfDocument()
    {
        if (FWorker.joinable()) {
            {
                std::lock_guard<std::mutex> Lock(FLock);
                FStop = true;
            }
            FWake.notify_all();
            FWorker.join();
        }
        if (FFile) std::fclose(FFile);
        libdeflate_free_compressor(FCompressor);
    }

    // The header and the catalog; starts the second thread.
    void Begin();
    // Makes the page's content here and hands it to the second thread, after the pages before
    // it. False when that thread has stopped on an error (End raises it).
    bool AddPage(const TRecordedPage& Page);
    // Waits for the second thread, then writes what the pages share (fonts, the page tree,
    // resources, information) and the cross-reference table. Raises the second thread's error,
    // or EOutputCancelled when Cancelled, or EOutputError when the file could not be written.
    void End(bool Cancelled = false);
    size_t PageCount() const { return FPageObjs.size(); }
    const std::string& Name() const { return FPath; }

    // The font for a Qt raw font, made on first use.
    TPdfFont& FontFor(const QRawFont& Raw);
    // The glyphs of one character of a face, laid out alone (cached); empty for a character
    // that draws nothing.
    struct TCharGlyphs {
        std::vector<TGlyphPlace> Glyphs;
        double Advance = 0;  // at the reference size, as the face measures it
    };
    const TCharGlyphs& CharGlyphs(const TFontFace& Face, char32_t C);
    // The number of the image XObject (/Im<n>) of a picture, made on first use; Size is the size
    // in page pixels it is drawn at there (an SVG is rendered to an image of that size). 0 when
    // the picture cannot be decoded.
    uint32_t ImageFor(const TPictureData& Picture, QSize Size, int Dpi);
    // Scratch space of the page writers (one at a time), kept to spare allocations.
    std::vector<TGlyphPlace> ScratchGlyphs;
    std::vector<std::u32string> ScratchTexts;
    std::u32string ScratchWhole;
    // Glyphs of a text that needs its whole layout, with the characters of each character's
    // first glyph. Shaped text has glyphs that stand for characters in no way a character at a
    // time can tell (joined forms, ligatures, reordered marks): its glyphs carry no text, and
    // Whole gets the text to give instead (see VisualText); empty for other text.
    void TextGlyphs(const TFontFace& Face, std::string_view Utf8, std::vector<TGlyphPlace>& Glyphs,
                    std::vector<std::u32string>& Texts, std::u32string* Whole = nullptr);

    // Deflate level, by measurement on report pages: level 6 makes content 2 % smaller than
    // level 4 and 20 % smaller than level 1; levels above 6 gain under 0.5 % at twice the time.
    // Compression runs beside the making of the next page, which takes longer.
    static constexpr int CompressionLevel = 6;

private:
    static constexpr uint32_t CatalogObj = 1, PagesObj = 2, InfoObj = 3, ResourcesObj = 4, FirstFreeObj = 5;

    void Put(std::string_view S)
    {
        if (std::fwrite(S.data(), 1, S.size(), FFile) != S.size()) FFailed = true;
        FOffset += S.size();
    }
    void BeginObj(uint32_t N)
    {
        if (FOffsets.size() <= N) FOffsets.resize(N + 1, 0);
        FOffsets[N] = FOffset;
        std::string S;
        PutInt(S, N);
        S += " 0 obj\n";
        Put(S);
    }
    void Obj(uint32_t N, std::string_view Body)
    {
        BeginObj(N);
        Put(Body);
        Put("\nendobj\n");
    }
    // A stream object, compressed unless Raw; Dict holds the stream's own entries.
    void StreamObj(uint32_t N, const std::string& Dict, std::string_view Data, bool Compress = true);
    uint32_t NewObj() { return FNextObj++; }
    void Worker();
    void WritePage(TPageJob& Job);
    void WriteFont(TPdfFont& F);
    std::string PageSizePt(const TRecordedPage& P, double& HeightPt) const;

    std::vector<uint32_t> FPageObjs;  // the page objects, in page order
    std::string FPath;                // the name errors give
    const TPdfOptions FOptions;
    std::FILE* FFile = nullptr;
    bool FFailed = false;
    size_t FOffset = 0;
    std::vector<size_t> FOffsets;
    uint32_t FNextObj = 0;
    libdeflate_compressor* FCompressor = nullptr;
    std::string FCompressed;

    std::vector<std::unique_ptr<TPdfFont>> FFonts;
    std::vector<uint32_t> FFontObjs;  // each font's Type0 object, by its index - 1
    std::map<std::string, TPdfFont*> FFontByKey;
    // By face: ASCII in a table, other characters by a map.
    struct TFaceGlyphs {
        std::array<std::unique_ptr<TCharGlyphs>, 128> Ascii;
        std::unordered_map<char32_t, TCharGlyphs> Others;
    };
    std::unordered_map<const TFontFace*, TFaceGlyphs> FCharGlyphs;
    // Pictures by their two digests and size, each with its image's index (/Im<n>).
    std::map<std::tuple<uint64_t, size_t, size_t>, uint32_t> FImageIndex;
    std::vector<uint32_t> FImageObjs;    // each image's object, by its index - 1
    std::vector<TPdfStream> FNewImages;  // made while the current page was, for its job
    const TFontFace* FLastFace = nullptr;
    TFaceGlyphs* FLastGlyphs = nullptr;

    std::thread FWorker;
    std::mutex FLock;
    std::condition_variable FWake, FRoom;
    std::deque<TPageJob> FJobs;
    bool FStop = false;
    bool FDone = false;
    std::exception_ptr FWorkerError;
};

// ---- fonts and glyphs -----------------------------------------------------------------------

TPdfFont& TPdfDocument::FontFor(const QRawFont& Raw)
{
    std::string Key = Raw.familyName().toStdString();
    Key += '\0';
    Key += Raw.styleName().toStdString();
    Key += '\0';
    Key += std::to_string(Raw.weight()) + '/' + std::to_string(static_cast<int>(Raw.style()));
    auto It = FFontByKey.find(Key);
    if (It != FFontByKey.end()) return *It->second;
    FFonts.push_back(std::make_unique<TPdfFont>(Raw, static_cast<int>(FFonts.size()) + 1));
    FFontByKey.emplace(std::move(Key), FFonts.back().get());
    return *FFonts.back();
}

const TPdfDocument::TCharGlyphs& TPdfDocument::CharGlyphs(const TFontFace& Face, char32_t C)
{
    if (&Face != FLastFace) {
        FLastFace = &Face;
        FLastGlyphs = &FCharGlyphs[&Face];
    }
    TCharGlyphs* Entry = nullptr;
    if (C < 128) {
        auto& Slot = FLastGlyphs->Ascii[C];
        if (Slot) return *Slot;
        Slot = std::make_unique<TCharGlyphs>();
        Entry = Slot.get();
    } else {
        auto It = FLastGlyphs->Others.find(C);
        if (It != FLastGlyphs->Others.end()) return It->second;
        Entry = &FLastGlyphs->Others[C];
    }
    const char32_t One[1] = {C};
    const std::string Utf8 = QString::fromUcs4(One, 1).toStdString();
    std::vector<std::u32string> Texts;
    TextGlyphs(Face, Utf8, Entry->Glyphs, Texts);
    Entry->Advance = Face.Advance(Utf8);
    return *Entry;
}

// The characters of a laid-out line in the order they are drawn, left to right: right-to-left
// runs reversed character by character (marks and the characters of a ligature too). Text
// extraction (poppler's pdftotext, and the viewers built on it) takes what a PDF draws to be in
// this order, and turns right-to-left runs back into logical order by reversing them; given
// logical order, it would reverse it.
std::u32string VisualText(const QTextLayout& Layout, const QTextLine& Line)
{
    struct TPlaced {
        double X;
        bool RightToLeft;
        qsizetype At;
        std::u32string Chars;
    };
    std::vector<TPlaced> Placed;
    const QString S = Layout.text();
    for (qsizetype I = 0; I < S.size();) {
        const qsizetype Len = S.at(I).isHighSurrogate() && I + 1 < S.size() ? 2 : 1;
        const QList<QGlyphRun> Runs = Line.glyphRuns(static_cast<int>(I), static_cast<int>(Len));
        // A character without a glyph of its own (a joiner) goes with the one before it.
        TPlaced P{Placed.empty() ? 0.0 : Placed.back().X, !Placed.empty() && Placed.back().RightToLeft, I,
                  S.mid(I, Len).toStdU32String()};
        if (!Runs.isEmpty() && !Runs.front().positions().isEmpty()) {
            P.X = Runs.front().positions().front().x();
            P.RightToLeft = Runs.front().isRightToLeft();
        }
        Placed.push_back(std::move(P));
        I += Len;
    }
    // Characters on one glyph (a cluster) stay together, in reverse order where right to left.
    std::stable_sort(Placed.begin(), Placed.end(), [](const TPlaced& A, const TPlaced& B) {
        if (A.X != B.X) return A.X < B.X;
        return A.RightToLeft && B.RightToLeft && A.At > B.At;
    });
    std::u32string Visual;
    for (const TPlaced& P : Placed) Visual += P.Chars;
    return Visual;
}

void TPdfDocument::TextGlyphs(const TFontFace& Face, std::string_view Utf8, std::vector<TGlyphPlace>& Glyphs,
                              std::vector<std::u32string>& Texts, std::u32string* Whole)
{
    QTextLayout Layout;
    const QTextLine Line = Face.LayOut(Utf8, Layout);
    if (!Line.isValid()) return;
    const double Base = Line.ascent();
    auto Add = [&](const QGlyphRun& Run, const std::u32string& Chars) {
        // Characters no installed font has come in Qt's box font, which is no font at all: they
        // draw the face's own missing glyph.
        const QRawFont Raw = Run.rawFont();
        const bool Missing = Raw.fontTable("head").isEmpty();
        TPdfFont& Font = FontFor(Missing ? QRawFont::fromFont(Face.Font) : Raw);
        const QList<quint32> Indexes = Run.glyphIndexes();
        const QList<QPointF> Positions = Run.positions();
        for (qsizetype G = 0; G < Indexes.size(); ++G) {
            Glyphs.push_back({&Font, Missing ? 0u : Indexes[G], Positions[G].x(), Positions[G].y() - Base});
            Texts.push_back(G == 0 ? Chars : std::u32string());
        }
    };
    if (Whole && TFontFace::NeedsShaping(Utf8)) {
        for (const QGlyphRun& Run : Line.glyphRuns()) Add(Run, {});
        *Whole = VisualText(Layout, Line);
        return;
    }
    // Character by character, so that each glyph knows the text it stands for.
    const QString S = Layout.text();
    for (qsizetype I = 0; I < S.size();) {
        const qsizetype Len = S.at(I).isHighSurrogate() && I + 1 < S.size() ? 2 : 1;
        std::u32string Chars = S.mid(I, Len).toStdU32String();
        for (const QGlyphRun& Run : Line.glyphRuns(static_cast<int>(I), static_cast<int>(Len))) {
            Add(Run, Chars);
            Chars.clear();
        }
        I += Len;
    }
}

// ---- the document ---------------------------------------------------------------------------

void TPdfDocument::StreamObj(uint32_t N, const std::string& Dict, std::string_view Data, bool Compress)
{
    std::string_view Body = Data;
    if (Compress) {
        FCompressed.resize(libdeflate_zlib_compress_bound(FCompressor, Data.size()));
        const size_t Size =
            libdeflate_zlib_compress(FCompressor, Data.data(), Data.size(), FCompressed.data(), FCompressed.size());
        Body = std::string_view(FCompressed.data(), Size);
    }
    BeginObj(N);
    std::string Head = "<<" + Dict + (Compress ? " /Filter /FlateDecode" : "") + " /Length ";
    PutInt(Head, static_cast<long long>(Body.size()));
    Head += " >>\nstream\n";
    Put(Head);
    Put(Body);
    Put("\nendstream\nendobj\n");
}

std::string TPdfDocument::PageSizePt(const TRecordedPage& P, double& HeightPt) const
{
    const double W = P.PaperWidthMM() * 72 / 25.4;
    HeightPt = P.PaperHeightMM() * 72 / 25.4;
    std::string S = "[0 0 ";
    PutNum(S, W);
    S += ' ';
    PutNum(S, HeightPt);
    return S + "]";
}

void TPdfDocument::WritePage(TPageJob& Job)
{
    for (TPdfStream& S : Job.Objects) {
        StreamObj(S.Obj, S.Dict, S.Data, S.Compress);
        S.Data = std::string();
    }
    StreamObj(Job.ContentObj, "", Job.Content);
    std::string Page = "<< /Type /Page /Parent 2 0 R /MediaBox " + Job.MediaBox + " /Resources 4 0 R /Contents ";
    PutInt(Page, Job.ContentObj);
    Page += " 0 R >>";
    Obj(Job.PageObj, Page);
}

void TPdfDocument::Worker()
{
    try {
        for (;;) {
            TPageJob Job;
            {
                std::unique_lock<std::mutex> Lock(FLock);
                FWake.wait(Lock, [&] { return FStop || FDone || !FJobs.empty(); });
                if (FJobs.empty()) return;
                Job = std::move(FJobs.front());
                FJobs.pop_front();
            }
            FRoom.notify_one();
            WritePage(Job);
        }
    } catch (...) {
        std::lock_guard<std::mutex> Lock(FLock);
        FWorkerError = std::current_exception();
        FStop = true;
        FRoom.notify_all();
    }
}

void TPdfDocument::Begin()
{
    FNextObj = FirstFreeObj;
    Put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    Obj(CatalogObj, "<< /Type /Catalog /Pages 2 0 R >>");
    FWorker = std::thread([this] { Worker(); });
}

bool TPdfDocument::AddPage(const TRecordedPage& Page)
{
    double HeightPt = 0;
    std::string Box = PageSizePt(Page, HeightPt);
    std::string Content = TPageWriter(*this, Page).Run(HeightPt);
    const uint32_t ContentObj = NewObj(), PageObj = NewObj();
    TPageJob Job{ContentObj, PageObj, std::move(Content), std::move(Box), std::exchange(FNewImages, {})};
    std::unique_lock<std::mutex> Lock(FLock);
    FRoom.wait(Lock, [&] { return FStop || FJobs.size() < 4; });
    if (FStop) return false;
    FJobs.push_back(std::move(Job));
    Lock.unlock();
    FWake.notify_one();
    FPageObjs.push_back(PageObj);
    return true;
}

void TPdfDocument::End(bool Cancelled)
{
    {
        std::lock_guard<std::mutex> Lock(FLock);
        FDone = true;
    }
    FWake.notify_all();
    FWorker.join();
    if (FWorkerError) std::rethrow_exception(FWorkerError);
    if (Cancelled) throw EOutputCancelled("PDF file \"" + FPath + "\": cancelled");
    if (FPageObjs.empty()) throw EOutputError("No pages to write to PDF");

    for (auto& F : FFonts) WriteFont(*F);

    std::string Kids = "<< /Type /Pages /Count ";
    PutInt(Kids, static_cast<long long>(FPageObjs.size()));
    Kids += " /Kids [";
    for (size_t I = 0; I < FPageObjs.size(); ++I) {
        if (I) Kids += ' ';
        PutInt(Kids, FPageObjs[I]);
        Kids += " 0 R";
    }
    Obj(PagesObj, Kids + "] >>");

    std::string Res = "<< /ProcSet [/PDF /Text]";
    if (!FFonts.empty()) {
        Res += " /Font <<";
        for (auto& F : FFonts) {
            Res += " /F";
            PutInt(Res, F->Index);
            Res += ' ';
            PutInt(Res, FFontObjs[static_cast<size_t>(F->Index - 1)]);
            Res += " 0 R";
        }
        Res += " >>";
    }
    if (!FImageObjs.empty()) {
        Res += " /XObject <<";
        for (size_t I = 0; I < FImageObjs.size(); ++I) {
            Res += " /Im";
            PutInt(Res, static_cast<long long>(I + 1));
            Res += ' ';
            PutInt(Res, FImageObjs[I]);
            Res += " 0 R";
        }
        Res += " >>";
    }
    Obj(ResourcesObj, Res + " >>");

    const std::time_t Now = std::time(nullptr);
    std::tm Utc{};
    gmtime_r(&Now, &Utc);
    char Date[32];
    std::strftime(Date, sizeof Date, "D:%Y%m%d%H%M%SZ", &Utc);
    std::string Info = "<<";
    if (!FOptions.Title.empty()) Info += " /Title " + TextString(FOptions.Title);
    Info += " /Creator " + TextString(FOptions.Creator.empty() ? std::string("Vela") : FOptions.Creator);
    Info += " /Producer " + TextString("Vela " VELA_VERSION_TEXT);
    Info += " /CreationDate (" + std::string(Date) + ") >>";
    Obj(InfoObj, Info);

    const size_t XRef = FOffset;
    std::string X = "xref\n0 ";
    PutInt(X, FNextObj);
    X += "\n0000000000 65535 f \n";
    FOffsets.resize(FNextObj, 0);
    for (uint32_t N = 1; N < FNextObj; ++N) {
        char Line[24];
        std::snprintf(Line, sizeof Line, "%010zu 00000 n \n", FOffsets[N]);
        X += Line;
    }
    // The file's identifier: a digest of what makes this document (same pages, same name,
    // same moment: same identifier).
    const uint64_t Id = std::hash<std::string>()(FPath + Date + std::to_string(FOffset));
    char IdHex[40];
    std::snprintf(IdHex, sizeof IdHex, "%016llX%016llX", static_cast<unsigned long long>(Id),
                  static_cast<unsigned long long>(Id ^ 0x9E3779B97F4A7C15ull));
    X += "trailer\n<< /Size ";
    PutInt(X, FNextObj);
    X += " /Root 1 0 R /Info 3 0 R /ID [<" + std::string(IdHex) + "> <" + IdHex + ">] >>\nstartxref\n";
    PutInt(X, static_cast<long long>(XRef));
    X += "\n%%EOF\n";
    Put(X);

    const bool Failed = FFailed || std::ferror(FFile);
    const bool Closed = std::fclose(FFile) == 0;
    FFile = nullptr;
    if (Failed || !Closed) throw EOutputError("Cannot write PDF file \"" + FPath + "\"");
}

// A subset tag: six capital letters from the glyphs a subset holds.
std::string SubsetTag(const TPdfFont& F)
{
    uint64_t H = 1469598103934665603ull ^ static_cast<uint64_t>(F.Index);
    for (uint32_t G : F.GlyphOfCid) H = (H ^ G) * 1099511628211ull;
    for (const auto& [Cid, Rest] : F.OtherCids) H = (H ^ Cid) * 1099511628211ull;
    std::string Tag;
    for (int I = 0; I < 6; ++I) {
        Tag += static_cast<char>('A' + H % 26);
        H /= 26;
    }
    return Tag;
}

int16_t Int16At(hb_blob_t* Blob, unsigned Offset)
{
    unsigned Length = 0;
    const char* Data = hb_blob_get_data(Blob, &Length);
    if (Offset + 2 > Length) return 0;
    return static_cast<int16_t>((static_cast<uint8_t>(Data[Offset]) << 8) | static_cast<uint8_t>(Data[Offset + 1]));
}

std::string ToUnicodeCMap(const std::vector<std::pair<uint32_t, std::u32string>>& Entries)
{
    std::string S =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<uint32_t, std::u32string>> Mapped;
    for (const auto& E : Entries)
        if (!E.second.empty()) Mapped.push_back(E);
    for (size_t I = 0; I < Mapped.size(); I += 100) {
        const size_t N = std::min<size_t>(100, Mapped.size() - I);
        PutInt(S, static_cast<long long>(N));
        S += " beginbfchar\n";
        for (size_t K = I; K < I + N; ++K) {
            S += '<';
            PutHex4(S, Mapped[K].first);
            S += "> <";
            for (char32_t C : Mapped[K].second) {
                if (C >= 0x10000) {
                    PutHex4(S, 0xD800 + ((C - 0x10000) >> 10));
                    PutHex4(S, 0xDC00 + ((C - 0x10000) & 0x3FF));
                } else {
                    PutHex4(S, C);
                }
            }
            S += ">\n";
        }
        S += "endbfchar\n";
    }
    return S + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

void TPdfDocument::WriteFont(TPdfFont& F)
{
    // The glyphs to keep, and the subset.
    hb_subset_input_t* Input = hb_subset_input_create_or_fail();
    if (!Input) throw EOutputError("Cannot write PDF file \"" + FPath + "\": out of memory subsetting a font");
    hb_set_t* Glyphs = hb_subset_input_glyph_set(Input);
    for (uint32_t G : F.GlyphOfCid) hb_set_add(Glyphs, G);
    for (const auto& [Cid, Rest] : F.OtherCids) hb_set_add(Glyphs, Cid);
    // Hints are for screens at small sizes; viewers draw these outlines unhinted as Vela does.
    hb_subset_input_set_flags(
        Input, HB_SUBSET_FLAGS_NO_HINTING | (F.TrueType ? HB_SUBSET_FLAGS_DEFAULT : HB_SUBSET_FLAGS_RETAIN_GIDS));
    hb_set_t* Drop = hb_subset_input_set(Input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t T : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                       HB_TAG('k', 'e', 'r', 'n'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'),
                       HB_TAG('M', 'A', 'T', 'H'), HB_TAG('D', 'S', 'I', 'G'), HB_TAG('h', 'd', 'm', 'x'),
                       HB_TAG('L', 'T', 'S', 'H'), HB_TAG('V', 'D', 'M', 'X'), HB_TAG('F', 'F', 'T', 'M')})
        hb_set_add(Drop, T);
    hb_subset_plan_t* Plan = hb_subset_plan_create_or_fail(F.Face, Input);
    hb_subset_input_destroy(Input);
    hb_face_t* Subset = Plan ? hb_subset_plan_execute_or_fail(Plan) : nullptr;
    if (!Subset) {
        hb_subset_plan_destroy(Plan);
        throw EOutputError("Cannot write PDF file \"" + FPath + "\": the font \"" + F.Raw.familyName().toStdString() +
                           "\" cannot be subset");
    }
    const hb_map_t* NewGlyph = hb_subset_plan_old_to_new_glyph_mapping(Plan);
    std::string CidToGid;
    if (F.TrueType) {
        for (uint32_t G : F.GlyphOfCid) {
            const hb_codepoint_t N = hb_map_get(NewGlyph, G);
            const unsigned V = N == HB_MAP_VALUE_INVALID ? 0 : N;
            CidToGid += static_cast<char>(V >> 8);
            CidToGid += static_cast<char>(V & 0xFF);
        }
    }
    hb_subset_plan_destroy(Plan);
    hb_blob_t* Program = hb_face_reference_blob(Subset);
    unsigned ProgramLength = 0;
    const char* ProgramData = hb_blob_get_data(Program, &ProgramLength);

    // Metrics for the descriptor, in thousandths of the em.
    const double K = 1000.0 / F.Upem;
    hb_blob_t* Head = hb_face_reference_table(F.Face, HB_TAG('h', 'e', 'a', 'd'));
    hb_blob_t* Post = hb_face_reference_table(F.Face, HB_TAG('p', 'o', 's', 't'));
    hb_position_t Ascender = 0, Descender = 0, CapHeight = 0;
    hb_ot_metrics_get_position_with_fallback(F.Font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &Ascender);
    hb_ot_metrics_get_position_with_fallback(F.Font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &Descender);
    hb_ot_metrics_get_position_with_fallback(F.Font, HB_OT_METRICS_TAG_CAP_HEIGHT, &CapHeight);
    const double ItalicAngle = Int16At(Post, 4) + static_cast<uint16_t>(Int16At(Post, 6)) / 65536.0;
    std::string BBox = "[";
    for (unsigned Off : {36u, 38u, 40u, 42u}) {
        if (Off != 36) BBox += ' ';
        PutNum(BBox, Int16At(Head, Off) * K);
    }
    BBox += ']';
    hb_blob_destroy(Head);
    hb_blob_destroy(Post);

    char PsName[128] = {};
    unsigned PsLength = sizeof PsName;
    hb_ot_name_get_utf8(F.Face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &PsLength, PsName);
    const std::string BaseName =
        SubsetTag(F) + "+" + NameToken(PsLength ? std::string(PsName) : F.Raw.familyName().toStdString());

    const uint32_t Type0 = NewObj(), CidFont = NewObj(), Descriptor = NewObj(), File = NewObj(), ToUnicode = NewObj();
    const uint32_t CidMap = F.TrueType ? NewObj() : 0;
    FFontObjs.push_back(Type0);

    std::string D =
        "<< /Type /Font /Subtype /Type0 /BaseFont /" + BaseName + " /Encoding /Identity-H /DescendantFonts [";
    PutInt(D, CidFont);
    D += " 0 R] /ToUnicode ";
    PutInt(D, ToUnicode);
    Obj(Type0, D + " 0 R >>");

    std::vector<std::pair<uint32_t, std::u32string>> Texts;
    std::string W = "[";
    if (F.TrueType) {
        W += "0 [";
        for (size_t C = 0; C < F.WidthOfCid.size(); ++C) {
            if (C) W += ' ';
            PutNum(W, F.WidthOfCid[C]);
            Texts.emplace_back(static_cast<uint32_t>(C), F.TextOfCid[C]);
        }
        W += ']';
    } else {
        for (const auto& [Cid, Entry] : F.OtherCids) {
            PutInt(W, Cid);
            W += " [";
            PutNum(W, Entry.second);
            W += "] ";
            Texts.emplace_back(Cid, Entry.first);
        }
    }
    W += ']';
    D = "<< /Type /Font /Subtype /" + std::string(F.TrueType ? "CIDFontType2" : "CIDFontType0") + " /BaseFont /" +
        BaseName + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
    PutInt(D, Descriptor);
    D += " 0 R /DW 0 /W " + W;
    if (F.TrueType) {
        D += " /CIDToGIDMap ";
        PutInt(D, CidMap);
        D += " 0 R";
    }
    Obj(CidFont, D + " >>");

    D = "<< /Type /FontDescriptor /FontName /" + BaseName + " /Flags " + std::string(ItalicAngle != 0 ? "68" : "4") +
        " /FontBBox " + BBox + " /ItalicAngle ";
    PutNum(D, ItalicAngle);
    D += " /Ascent ";
    PutNum(D, Ascender * K);
    D += " /Descent ";
    PutNum(D, Descender * K);
    D += " /CapHeight ";
    PutNum(D, (CapHeight ? CapHeight : Ascender) * K);
    D += " /StemV 80 /" + std::string(F.TrueType ? "FontFile2 " : "FontFile3 ");
    PutInt(D, File);
    Obj(Descriptor, D + " 0 R >>");

    std::string FileDict = " /Length1 ";
    PutInt(FileDict, ProgramLength);
    if (!F.TrueType) FileDict = " /Subtype /OpenType";
    StreamObj(File, FileDict, std::string_view(ProgramData, ProgramLength));
    hb_blob_destroy(Program);
    hb_face_destroy(Subset);
    StreamObj(ToUnicode, "", ToUnicodeCMap(Texts));
    if (F.TrueType) StreamObj(CidMap, "", CidToGid);
}

// ---- a page's content -----------------------------------------------------------------------

std::string TPageWriter::Run(double HeightPt)
{
    FOut.reserve(8192);
    // Page pixels to points. The content gives y upwards from a whole number of pixels below the
    // page's top edge (FHeight), so that whole pixels stay whole numbers and text needs no
    // mirrored text matrix.
    const double S = 72.0 / FPage.Dpi();
    FHeight = std::round(HeightPt / S);
    PutNum(FOut, S, 9);
    FOut += " 0 0 ";
    PutNum(FOut, S, 9);
    FOut += " 0 ";
    PutNum(FOut, HeightPt - FHeight * S, 6);
    FOut += " cm\n";
    for (const TPageOp& Op : FPage.Ops()) {
        TInkBox Box;
        if (Op.Kind() == TPageOpKind::Text && Deferrable(Op, Box)) {
            if (FDeferred.size() == MaxDeferred) FlushDeferred();
            FDeferredAll =
                FDeferred.empty()
                    ? Box
                    : TInkBox{std::min(FDeferredAll.Left, Box.Left), std::min(FDeferredAll.Top, Box.Top),
                              std::max(FDeferredAll.Right, Box.Right), std::max(FDeferredAll.Bottom, Box.Bottom)};
            FDeferred.push_back({&Op, Box});
            continue;
        }
        if (!FDeferred.empty()) {
            if (!PaintBox(Op, Box))
                FlushDeferred();
            else if (Box.Meets(FDeferredAll))
                for (const TDeferred& D : FDeferred)
                    if (D.Ink.Meets(Box)) {
                        FlushDeferred();
                        break;
                    }
        }
        Draw(Op);
    }
    FlushDeferred();
    EndText();
    FlushPath();
    SetClip(-1);
    return std::move(FOut);
}

bool TPageWriter::Deferrable(const TPageOp& Op, TInkBox& Ink)
{
    return !FPage.Text(Op).empty() && TextInkBox(FPage, Op, Face(Op.Font), 1.0, Ink);
}

bool TPageWriter::PaintBox(const TPageOp& Op, TInkBox& Box)
{
    switch (Op.Kind()) {
    case TPageOpKind::Text: return false;  // one that cannot wait: the texts before it go first
    case TPageOpKind::Line: {
        // A line runs through the middle of its pixels, half the pen's width to each side and
        // lengthened by as much at its ends (StrokeLine); and a pixel to spare.
        const TPoint A = Op.From(), B = Op.To();
        const double Spare = std::max(FStyles.Pen(Op.Pen).Width, 1) / 2.0 + 1.0;
        Box = TInkBox{std::min(A.X, B.X) + 0.5 - Spare, std::min(A.Y, B.Y) + 0.5 - Spare,
                      std::max(A.X, B.X) + 0.5 + Spare, std::max(A.Y, B.Y) + 0.5 + Spare};
        return true;
    }
    default: {
        const TRect R = Op.Box();
        const bool Outlined = Op.Kind() == TPageOpKind::Rect || Op.Kind() == TPageOpKind::Ellipse;
        const double Spare = Outlined ? std::max(FStyles.Pen(Op.Pen).Width, 1) + 1.0 : 1.0;
        Box = TInkBox{std::min(R.Left, R.Right) - Spare, std::min(R.Top, R.Bottom) - Spare,
                      std::max(R.Left, R.Right) + Spare, std::max(R.Top, R.Bottom) + Spare};
        return true;
    }
    }
}

void TPageWriter::FlushDeferred()
{
    for (const TDeferred& D : FDeferred) {
        SetClip(D.Op->Clip >= 0 && D.Ink.Inside(*FPage.Clip(*D.Op)) ? -1 : D.Op->Clip);
        Text(*D.Op);
    }
    FDeferred.clear();
}

void TPageWriter::EndText()
{
    if (!FInText) return;
    FOut += "ET\n";
    FInText = false;
}

void TPageWriter::FlushPath()
{
    if (!FPending) return;
    FOut += FPending;
    FOut += '\n';
    FPending = 0;
}

void TPageWriter::SetClip(int32_t Clip)
{
    if (Clip == FClip) return;
    EndText();
    FlushPath();
    if (FClip >= 0) {
        FOut += "Q\n";
        FState = FOuterState;
    }
    FClip = Clip;
    if (Clip < 0) return;
    TPageOp Probe;
    Probe.Clip = Clip;
    const TRect& R = *FPage.Clip(Probe);
    FOuterState = FState;
    FOut += "q\n";
    RectPath(R.Left, R.Top, std::max(0, R.Width()), std::max(0, R.Height()));
    FOut += "W n\n";
}

void PutColor(std::string& S, TColor C, const char* Op)
{
    PutNum(S, (C & 0xFF) / 255.0);
    S += ' ';
    PutNum(S, ((C >> 8) & 0xFF) / 255.0);
    S += ' ';
    PutNum(S, ((C >> 16) & 0xFF) / 255.0);
    S += Op;
}

void TPageWriter::FillColor(TColor C)
{
    if (FState.Fill == C) return;
    FlushPath();
    FState.Fill = C;
    PutColor(FOut, C, " rg\n");
}

void TPageWriter::StrokeColor(TColor C)
{
    if (FState.Stroke == C) return;
    FlushPath();
    FState.Stroke = C;
    PutColor(FOut, C, " RG\n");
}

bool TPageWriter::UsePen(const TPenState& S)
{
    if (S.Style == psClear) return false;
    StrokeColor(S.Color);
    // A hairline is one pixel of the page, as the raster replay draws it at the page's
    // resolution. Ends are flat, PDF's default: solid lines are lengthened instead
    // (StrokeLine).
    const double Width = std::max(S.Width, 1);
    std::vector<double> Dash = DashPattern(S, FPage.Dpi());
    if (FState.LineWidth != Width) {
        FlushPath();
        FState.LineWidth = Width;
        PutNum(FOut, Width);
        FOut += " w\n";
    }
    if (!FState.DashSet || FState.Dash != Dash) {
        FlushPath();
        FOut += '[';
        for (size_t I = 0; I < Dash.size(); ++I) {
            if (I) FOut += ' ';
            PutNum(FOut, Dash[I]);
        }
        FOut += "] 0 d\n";
        FState.Dash = std::move(Dash);
        FState.DashSet = true;
    }
    return true;
}

void TPageWriter::Draw(const TPageOp& Op)
{
    if (Op.Kind() == TPageOpKind::Text) {
        // Only a text whose ink box is not known comes here (the others wait, Deferrable): it
        // keeps its clip.
        SetClip(Op.Clip);
        Text(Op);
        return;
    }
    SetClip(Op.Clip);
    EndText();
    switch (Op.Kind()) {
    case TPageOpKind::Fill: {
        const TRect B = Op.Box();
        Fill(FStyles.Brush(Op.Brush), std::min(B.Left, B.Right), std::min(B.Top, B.Bottom), std::max(B.Left, B.Right),
             std::max(B.Top, B.Bottom), false);
        return;
    }
    case TPageOpKind::Line: StrokeLine(Op); return;
    case TPageOpKind::Rect:
    case TPageOpKind::Ellipse: Outline(Op); return;
    case TPageOpKind::Picture: Picture(Op); return;
    case TPageOpKind::Text: return;
    }
}

void TPageWriter::Picture(const TPageOp& Op)
{
    const TRect B = Op.Box();
    const int L = std::min(B.Left, B.Right), T = std::min(B.Top, B.Bottom);
    const int W = std::abs(B.Right - B.Left), H = std::abs(B.Bottom - B.Top);
    if (W == 0 || H == 0) return;
    const uint32_t Image = FDoc.ImageFor(*FStyles.Picture(Op.PictureIndex()), QSize(W, H), FPage.Dpi());
    if (!Image) return;
    FlushPath();
    FOut += "q\n";
    PutInt(FOut, W);
    FOut += " 0 0 ";
    PutInt(FOut, H);
    FOut += ' ';
    PutInt(FOut, L);
    FOut += ' ';
    PutNum(FOut, FHeight - T - H);
    FOut += " cm\n/Im";
    PutInt(FOut, Image);
    FOut += " Do\nQ\n";
}

// ---- pictures -------------------------------------------------------------------------------

bool HasTransparency(const QImage& Image)
{
    const QImage A = Image.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < A.height(); ++Y) {
        const QRgb* Px = reinterpret_cast<const QRgb*>(A.constScanLine(Y));
        for (int X = 0; X < A.width(); ++X)
            if (qAlpha(Px[X]) != 255) return true;
    }
    return false;
}

uint32_t TPdfDocument::ImageFor(const TPictureData& Picture, QSize Size, int Dpi)
{
    if (!Picture.Valid()) return 0;
    const auto Key = std::make_tuple(Picture.Hash, Picture.Bytes.size(), std::hash<std::string>()(Picture.Bytes));
    if (const auto It = FImageIndex.find(Key); It != FImageIndex.end()) return It->second;

    const auto ImageDict = [](int Width, int Height, const char* ColorSpace) {
        std::string D = " /Type /XObject /Subtype /Image /Width ";
        PutInt(D, Width);
        D += " /Height ";
        PutInt(D, Height);
        D += " /ColorSpace ";
        D += ColorSpace;
        D += " /BitsPerComponent 8";
        return D;
    };
    uint32_t Obj = 0;
    const TJpegFrame Frame = Picture.Format == TPictureFormat::Jpeg ? ReadJpegFrame(Picture.Bytes) : TJpegFrame{};
    if ((Frame.Components == 1 || Frame.Components == 3) && Frame.BitsPerComponent == 8 && Frame.Width > 0 &&
        Frame.Height > 0) {
        // As it is: PDF decodes baseline and progressive JPEG of grey or YCbCr colour itself.
        Obj = NewObj();
        FNewImages.push_back(
            {Obj,
             ImageDict(Frame.Width, Frame.Height, Frame.Components == 1 ? "/DeviceGray" : "/DeviceRGB") +
                 " /Filter /DCTDecode",
             Picture.Bytes, false});
    } else {
        // An SVG as an image at the size it is first drawn at, no smaller than 300 dpi would
        // make it, no larger than 4096 pixels a side.
        QSize Render;
        if (Picture.Format == TPictureFormat::Svg) {
            const QSize Page = Size * std::max(1.0, 300.0 / Dpi);
            Render = Page.boundedTo(QSize(4096, 4096));
        }
        const QImage Source = PictureImage(Picture, Render);
        if (Source.isNull()) return 0;
        Obj = NewObj();
        // A soft mask only for a picture that has transparent parts (an SVG is rendered onto a
        // transparent image whether or not it covers it).
        const bool Alpha = Source.hasAlphaChannel() && HasTransparency(Source);
        const bool Grey = !Alpha && Source.isGrayscale();
        const QImage Image = Source.convertToFormat(Alpha  ? QImage::Format_ARGB32
                                                    : Grey ? QImage::Format_Grayscale8
                                                           : QImage::Format_RGB888);
        const int W = Image.width(), H = Image.height();
        std::string Pixels, Mask;
        Pixels.reserve(size_t(W) * H * (Grey ? 1 : 3));
        if (Alpha) Mask.reserve(size_t(W) * H);
        for (int Y = 0; Y < H; ++Y) {
            const uchar* Line = Image.constScanLine(Y);
            if (!Alpha) {
                Pixels.append(reinterpret_cast<const char*>(Line), size_t(W) * (Grey ? 1 : 3));
                continue;
            }
            const QRgb* Px = reinterpret_cast<const QRgb*>(Line);
            for (int X = 0; X < W; ++X) {
                Pixels += static_cast<char>(qRed(Px[X]));
                Pixels += static_cast<char>(qGreen(Px[X]));
                Pixels += static_cast<char>(qBlue(Px[X]));
                Mask += static_cast<char>(qAlpha(Px[X]));
            }
        }
        std::string Dict = ImageDict(W, H, Grey ? "/DeviceGray" : "/DeviceRGB");
        if (Alpha) {
            const uint32_t MaskObj = NewObj();
            Dict += " /SMask ";
            PutInt(Dict, MaskObj);
            Dict += " 0 R";
            FNewImages.push_back({MaskObj, ImageDict(W, H, "/DeviceGray"), std::move(Mask), true});
        }
        FNewImages.push_back({Obj, std::move(Dict), std::move(Pixels), true});
    }
    FImageObjs.push_back(Obj);
    const uint32_t Index = static_cast<uint32_t>(FImageObjs.size());
    FImageIndex.emplace(Key, Index);
    return Index;
}

void TPageWriter::Fill(const TBrushState& B, double L, double T, double R, double Bt, bool Ellipse)
{
    if (B.Style == bsClear || R <= L || Bt <= T) return;
    if (B.Style != bsSolid) return Hatch(B, L, T, R, Bt, Ellipse);
    FillColor(B.Color);
    if (Ellipse) {
        FlushPath();
        EllipsePath(L, T, R, Bt);
        FOut += "f\n";
        return;
    }
    if (FPending != 'f') FlushPath();
    RectPath(L, T, R - L, Bt - T);
    FPending = 'f';
}

void TPageWriter::Hatch(const TBrushState& B, double L, double T, double R, double Bt, bool Ellipse)
{
    FlushPath();
    const TGState Saved = FState;
    FOut += "q\n";
    if (Ellipse)
        EllipsePath(L, T, R, Bt);
    else
        RectPath(L, T, R - L, Bt - T);
    FOut += "W n\n";
    StrokeColor(B.Color);
    PutNum(FOut, FHatch.Width);
    FOut += " w [] 0 d\n";
    const double S = FHatch.Spacing, Half = FHatch.Width / 2;
    auto Seg = [&](double X1, double Y1, double X2, double Y2) {
        Point(X1, Y1, " m ");
        Point(X2, Y2, " l\n");
    };
    if (HasHorizontal(B.Style))
        for (double Y = std::floor(T / S) * S + Half; Y < Bt + Half; Y += S) Seg(L, Y, R, Y);
    if (HasVertical(B.Style))
        for (double X = std::floor(L / S) * S + Half; X < R + Half; X += S) Seg(X, T, X, Bt);
    if (HasFDiagonal(B.Style))  // x - y = C
        for (double C = std::floor((L - Bt) / S) * S; C < R - T + S; C += S)
            Seg(T + C - Half, T - Half, Bt + C + Half, Bt + Half);
    if (HasBDiagonal(B.Style))  // x + y = C
        for (double C = std::floor((L + T) / S) * S; C < R + Bt + S; C += S)
            Seg(C - T + Half, T - Half, C - Bt - Half, Bt + Half);
    FOut += "S\nQ\n";
    FState = Saved;
}

void TPageWriter::StrokeLine(const TPageOp& Op)
{
    const TPenState& S = FStyles.Pen(Op.Pen);
    if (!UsePen(S)) return;
    const TPoint A = Op.From(), B = Op.To();
    double X1 = A.X + 0.5, Y1 = A.Y + 0.5, X2 = B.X + 0.5, Y2 = B.Y + 0.5;
    // Solid lines have flat ends, half the pen's width further out (a hairline's square end
    // covers its last pixel): across and along the pixel grid their ends stay whole numbers.
    if (S.Style == psSolid) {
        const double Dx = X2 - X1, Dy = Y2 - Y1, Len = std::hypot(Dx, Dy), H = std::max(S.Width, 1) / 2.0;
        if (Len == 0) {
            Fill(TBrushState{S.Color, bsSolid}, X1 - H, Y1 - H, X1 + H, Y1 + H, false);
            return;
        }
        X1 -= Dx / Len * H;
        Y1 -= Dy / Len * H;
        X2 += Dx / Len * H;
        Y2 += Dy / Len * H;
    }
    if (FPending != 'S') FlushPath();
    Point(X1, Y1, " m ");
    Point(X2, Y2, " l\n");
    FPending = 'S';
}

void TPageWriter::Outline(const TPageOp& Op)
{
    const bool Ellipse = Op.Kind() == TPageOpKind::Ellipse;
    const TRect B = Op.Box();
    const double L = std::min(B.Left, B.Right), T = std::min(B.Top, B.Bottom), R = std::max(B.Left, B.Right),
                 Bt = std::max(B.Top, B.Bottom);
    Fill(FStyles.Brush(Op.Brush), L, T, R, Bt, Ellipse);
    const TPenState& S = FStyles.Pen(Op.Pen);
    if (!UsePen(S)) return;
    // Through the outermost pixels: from pixel centre to pixel centre.
    const double OL = L + 0.5, OT = T + 0.5, OR = OL + std::max(0.0, R - L - 1), OB = OT + std::max(0.0, Bt - T - 1);
    FlushPath();
    if (Ellipse)
        EllipsePath(OL, OT, OR, OB);
    else
        RectPath(OL, OT, OR - OL, OB - OT);
    FOut += "S\n";
}

void TPageWriter::EllipsePath(double L, double T, double R, double B)
{
    const double Cx = (L + R) / 2, Cy = (T + B) / 2, Rx = (R - L) / 2, Ry = (B - T) / 2;
    const double K = 0.5522847498;
    Point(Cx + Rx, Cy, " m\n");
    auto Curve = [&](double X1, double Y1, double X2, double Y2, double X3, double Y3) {
        Point(X1, Y1, " ");
        Point(X2, Y2, " ");
        Point(X3, Y3, " c\n");
    };
    Curve(Cx + Rx, Cy + K * Ry, Cx + K * Rx, Cy + Ry, Cx, Cy + Ry);
    Curve(Cx - K * Rx, Cy + Ry, Cx - Rx, Cy + K * Ry, Cx - Rx, Cy);
    Curve(Cx - Rx, Cy - K * Ry, Cx - K * Rx, Cy - Ry, Cx, Cy - Ry);
    Curve(Cx + K * Rx, Cy - Ry, Cx + Rx, Cy - K * Ry, Cx + Rx, Cy);
}

void TPageWriter::Text(const TPageOp& Op)
{
    const std::string_view Utf8 = FPage.Text(Op);
    if (Utf8.empty()) return;
    const TFontState& F = FStyles.Font(Op.Font);
    const TFontFace& Face = this->Face(Op.Font);
    const double Size = F.Size * static_cast<double>(FPage.Dpi()) / 72.0;  // page pixels to the em
    const double K = Size / TFontFace::ReferencePixels;
    const TPoint Pos = Op.TextPos();
    const double Base = Pos.Y + Face.Ascent * K;

    // The glyphs, at reference-size offsets from the text's start on the baseline, with the
    // characters each stands for (on the first glyph of a character).
    std::vector<TGlyphPlace>& Glyphs = FDoc.ScratchGlyphs;
    std::vector<std::u32string>& Texts = FDoc.ScratchTexts;
    Glyphs.clear();
    Texts.clear();
    bool Simple = true;
    {
        size_t I = 0;
        double X = 0;
        while (I < Utf8.size()) {
            const size_t Start = I;
            char32_t C = static_cast<unsigned char>(Utf8[I++]);
            if (C >= 0x80) {
                // Anything beyond ASCII takes the whole layout when it is not one by one.
                while (I < Utf8.size() && (static_cast<unsigned char>(Utf8[I]) & 0xC0) == 0x80) ++I;
                const QString Q = QString::fromUtf8(Utf8.data() + Start, static_cast<qsizetype>(I - Start));
                const std::u32string U = Q.toStdU32String();
                if (U.size() != 1 || !TFontFace::IsSimple(U[0])) {
                    Simple = false;
                    break;
                }
                C = U[0];
            }
            const TPdfDocument::TCharGlyphs& Char = FDoc.CharGlyphs(Face, C);
            bool First = true;
            for (const TGlyphPlace& G : Char.Glyphs) {
                Glyphs.push_back({G.Font, G.Glyph, X + G.X, G.Y});
                Texts.push_back(First ? std::u32string(1, C) : std::u32string());
                First = false;
            }
            X += Char.Advance;
        }
    }
    std::u32string& Whole = FDoc.ScratchWhole;
    Whole.clear();
    if (!Simple) {
        Glyphs.clear();
        Texts.clear();
        FDoc.TextGlyphs(Face, Utf8, Glyphs, Texts, &Whole);
    }

    FlushPath();
    FillColor(Op.Color);
    if (!FInText) {
        FOut += "BT\n";
        FInText = true;
        FLineX = FLineY = 0;
    }
    // Shaped glyphs give their text whole, to extraction and search.
    if (!Whole.empty())
        FOut += "/Span <</ActualText " + TextString(QString::fromStdU32String(Whole).toStdString()) + ">> BDC\n";
    // Runs of glyphs of one font on one baseline: one show-text operator each, positions moved
    // only where they differ from the font's widths.
    size_t I = 0;
    while (I < Glyphs.size()) {
        TPdfFont& Font = *Glyphs[I].Font;
        const double Y = Glyphs[I].Y;
        if (FState.Font != &Font || FState.FontSize != Size) {
            FState.Font = &Font;
            FState.FontSize = Size;
            FOut += "/F";
            PutInt(FOut, Font.Index);
            FOut += ' ';
            PutNum(FOut, Size);
            FOut += " Tf\n";
        }
        // The run's start, as a move from the last one's (rounded as written, so that moves
        // do not add up errors).
        double Cursor = Pos.X + Glyphs[I].X * K;
        const double LineY = FHeight - (Base + Y * K);
        const double Dx = Rounded(Cursor - FLineX), Dy = Rounded(LineY - FLineY);
        PutNum(FOut, Dx);
        FOut += ' ';
        PutNum(FOut, Dy);
        FOut += " Td\n";
        FLineX += Dx;
        FLineY += Dy;
        Cursor = FLineX;
        const size_t ShowAt = FOut.size();
        FOut += "[(";
        bool Adjusted = false;
        for (; I < Glyphs.size() && Glyphs[I].Font == &Font && Glyphs[I].Y == Y; ++I) {
            const TGlyphPlace& G = Glyphs[I];
            const double Shift = Pos.X + G.X * K - Cursor;
            if (std::abs(Shift) * 1000 / Size >= 0.05) {
                // TJ moves left by a positive number, in thousandths of the em.
                const double Adjust = std::round(-Shift * 1000 / Size * 100) / 100;
                FOut += ")";
                PutNum(FOut, Adjust);
                FOut += "(";
                Adjusted = true;
                Cursor -= Adjust * Size / 1000;
            }
            const uint32_t Cid = Font.Cid(G.Glyph, Texts[I]);
            PutCode(Cid);
            Cursor += Font.CidWidth(Cid) * Size / 1000;
        }
        if (Adjusted) {
            FOut += ")]TJ\n";
        } else {
            FOut.erase(ShowAt, 1);  // one string: Tj
            FOut += ")Tj\n";
        }
    }
    if (!Whole.empty()) FOut += "EMC\n";

    // Underline and strike-out, as the font places them.
    if (F.Style.Contains(fsUnderline) || F.Style.Contains(fsStrikeOut)) {
        const double Width = Face.Advance(Utf8) * K;
        const double Thick = std::max(1.0, Face.LineWidth * K);
        EndText();
        if (F.Style.Contains(fsUnderline)) {
            Fill(TBrushState{Op.Color, bsSolid}, Pos.X, Base + Face.UnderlinePos * K - Thick / 2, Pos.X + Width,
                 Base + Face.UnderlinePos * K + Thick / 2, false);
        }
        if (F.Style.Contains(fsStrikeOut)) {
            Fill(TBrushState{Op.Color, bsSolid}, Pos.X, Base - Face.StrikeOutPos * K - Thick / 2, Pos.X + Width,
                 Base - Face.StrikeOutPos * K + Thick / 2, false);
        }
    }
}

}  // namespace

void WritePdf(const TPageSource& Pages, const std::string& Path, const std::string& Name, const TPdfOptions& Options)
{
    if (Pages.Count == 0) throw EOutputError("No pages to write to PDF");
    graphics_qt::EnsureGuiApplication();
    TPdfDocument Doc(Path, Name, Options);
    Doc.Begin();
    // The progress of the caller's TOutputProgressScope, after each page; it may stop the work,
    // which ends once the second thread has.
    bool Cancelled = false;
    for (size_t I = 0; I < Pages.Count; ++I) {
        const std::shared_ptr<const TRecordedPage> Page = Pages.Get(I);
        if (!Page) throw EOutputError("A page to write to PDF is missing");
        if (!Doc.AddPage(*Page)) break;
        if (!PageProgress(static_cast<int>(I + 1), static_cast<int>(Pages.Count))) {
            Cancelled = true;
            break;
        }
    }
    Doc.End(Cancelled);
}

}  // namespace vela::graphics_detail

namespace vela {

struct TPdfPageStream::TState {
    graphics_detail::TPdfDocument Doc;
    bool Stopped = false;
    TState(const std::string& Path, const std::string& Name, const TPdfOptions& Options) : Doc(Path, Name, Options) {}
};

TPdfPageStream::TPdfPageStream(TOutputFiles& Files, const std::string& FileName, const TPdfOptions& Options)
{
    graphics_qt::EnsureGuiApplication();
    F = std::make_unique<TState>(Files.Add(FileName), FileName, Options);
    F->Doc.Begin();
}

TPdfPageStream::~TPdfPageStream() = default;

void TPdfPageStream::AddPage(const TRecordedPage& Page)
{
    if (!F) throw EOutputError("The PDF file is finished: no page can be added");
    // After an error of the second thread, the pages wait for Finish to tell it.
    if (!F->Stopped && !F->Doc.AddPage(Page)) F->Stopped = true;
}

size_t TPdfPageStream::PageCount() const { return F ? F->Doc.PageCount() : 0; }

void TPdfPageStream::Finish()
{
    if (!F) throw EOutputError("The PDF file is finished already");
    const std::unique_ptr<TState> State = std::move(F);
    State->Doc.End();
}

}  // namespace vela
