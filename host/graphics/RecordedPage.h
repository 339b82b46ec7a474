// A recorded page: the display list of the canvas operations drawn on one page, in device
// pixels, each with the pen, brush, font and clip rectangle it uses. Replayed onto PDF, PNG, SVG,
// a printer or the screen (PageOutput.h), and written as text for tests and debugging (see
// docs/recorded-pages.md).
#pragma once

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "Graphics.h"

namespace vela {

// The pen, brush and font of an operation. Colours are resolved ($00BBGGRR, no system colours);
// a pen or brush of colour clNone is recorded with the clear style.
struct TPenState {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    friend bool operator==(const TPenState&, const TPenState&) = default;
};

struct TBrushState {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    friend bool operator==(const TBrushState&, const TBrushState&) = default;
};

struct TFontState {
    std::string Name;  // as the TFont names it ("Arial")
    int Size = 8;      // the size drawn, in whole points
    TFontStyles Style;
    TFontCharset Charset = DEFAULT_CHARSET;
    friend bool operator==(const TFontState&, const TFontState&) = default;
};

// Pens, brushes, fonts and pictures, each stored once and referred to by index. The pages of one
// recording share one table, so a logo on every page is one picture of the table. Pictures beyond
// a budget of memory wait in a temporary file, so that a report with a photo on every row keeps
// as few in memory as its pages: the ones added or asked for last stay, the others are read back
// when asked for.
class TPageStyles {
public:
    TPageStyles();
    ~TPageStyles();
    TPageStyles(const TPageStyles&) = delete;
    TPageStyles& operator=(const TPageStyles&) = delete;
    // Different for every table made in the process (a canvas tells tables apart by it, as a
    // new table may take the place of a freed one in memory).
    uint64_t Id() const { return FId; }
    uint32_t AddPen(const TPenState& Pen);
    uint32_t AddBrush(const TBrushState& Brush);
    uint32_t AddFont(const TFontState& Font);
    // A picture with the same bytes as one already in the table gets that one's index.
    uint32_t AddPicture(std::shared_ptr<const TPictureData> Picture);
    const TPenState& Pen(uint32_t Index) const { return FPens.at(Index); }
    const TBrushState& Brush(uint32_t Index) const { return FBrushes.at(Index); }
    const TFontState& Font(uint32_t Index) const { return FFonts.at(Index); }
    // The picture at Index (read back from the file when it waits there); std::out_of_range when
    // there is none, EInvalidGraphicOperation when the file cannot be read.
    std::shared_ptr<const TPictureData> Picture(uint32_t Index) const;
    // The most bytes of picture data held in memory (32 MB unless set); the picture added or
    // asked for last is held whatever its size. Pictures past it go to the file at once.
    void SetPictureMemory(size_t Bytes);
    size_t PictureMemory() const { return FPictureMemory; }
    // The bytes of picture data held in memory now.
    size_t PictureBytesHeld() const;
    size_t PenCount() const { return FPens.size(); }
    size_t BrushCount() const { return FBrushes.size(); }
    size_t FontCount() const { return FFonts.size(); }
    size_t PictureCount() const
    {
        std::lock_guard<std::mutex> Lock(FPictureLock);
        return FPictures.size();
    }

private:
    uint64_t FId;
    std::vector<TPenState> FPens;
    std::vector<TBrushState> FBrushes;
    std::vector<TFontState> FFonts;
    std::unordered_map<uint64_t, uint32_t> FPenIndex;
    std::unordered_map<uint64_t, uint32_t> FBrushIndex;
    std::unordered_map<std::string, uint32_t> FFontIndex;
    struct TPictureEntry {
        std::shared_ptr<const TPictureData> Data;  // nullptr while it waits in the file
        TPictureData Meta;                         // all but the bytes
        size_t Size = 0;                           // of the bytes
        long Offset = -1;                          // in the file, once written there
        std::list<uint32_t>::iterator Held;        // in FHeld while Data is held
    };
    // Guarded by FPictureLock (outputs may read pictures on other threads).
    std::shared_ptr<const TPictureData> LoadPicture(uint32_t Index) const;
    void KeepPictureMemory() const;
    mutable std::mutex FPictureLock;
    mutable std::vector<TPictureEntry> FPictures;
    mutable std::list<uint32_t> FHeld;  // the pictures held, the one added or asked for last at the back
    mutable size_t FHeldBytes = 0;
    mutable std::FILE* FPictureFile = nullptr;
    mutable bool FNoPictureFile = false;  // no temporary file could be made: all are held
    size_t FPictureMemory = 32u << 20;
    std::unordered_multimap<uint64_t, uint32_t> FPictureIndex;  // by hash
};

enum class TPageOpKind : uint8_t { Fill, Line, Rect, Ellipse, Text, Picture };

// The word that starts an op's line in the text form: "fill", "line", "rect", "ellipse", "text",
// "picture".
const char* PageOpKindName(TPageOpKind Kind);

// One operation: its kind, where it draws, and what it draws with. An op is made by the function
// of its kind, and its geometry read through the accessors of that kind:
//   Fill, Rect, Ellipse, Picture: Box() (right and bottom just outside it)
//   Line:                From() (the pen position it starts at), To()
//   Text:                TextPos() (the top left of the text's cell), TextSize() (TextWidth,
//                        TextHeight)
// An accessor of another kind raises EInvalidGraphicOperation. Pen is used by Line, Rect and
// Ellipse; Brush by Fill, Rect and Ellipse; Font and Color (the text's colour, resolved) by Text;
// PictureIndex() (an index into the style table's pictures) by Picture.
// Clip is an index into the page's clip rectangles, or -1; TextStart and TextLength place the
// text in the page's buffer (TRecordedPage::AddText sets them). An op is plain data of a fixed
// size: the geometry is four integers whatever the kind, so that a display list stays compact
// and can be copied or written out as it is.
class TPageOp {
public:
    TPageOp() = default;
    static TPageOp Fill(const TRect& Box, uint32_t Brush);
    static TPageOp Line(TPoint From, TPoint To, uint32_t Pen);
    static TPageOp Rect(const TRect& Box, uint32_t Pen, uint32_t Brush);
    static TPageOp Ellipse(const TRect& Box, uint32_t Pen, uint32_t Brush);
    static TPageOp Text(TPoint Pos, TSize Size, uint32_t Font, TColor Color);
    static TPageOp Picture(const TRect& Box, uint32_t Picture);

    TPageOpKind Kind() const { return FKind; }
    // Fill, Rect, Ellipse and Picture have a box.
    bool HasBox() const { return FKind != TPageOpKind::Line && FKind != TPageOpKind::Text; }
    TRect Box() const
    {
        if (!HasBox()) WrongKind("Box");
        return TRect{FA, FB, FC, FD};
    }
    TPoint From() const
    {
        if (FKind != TPageOpKind::Line) WrongKind("From");
        return TPoint{FA, FB};
    }
    TPoint To() const
    {
        if (FKind != TPageOpKind::Line) WrongKind("To");
        return TPoint{FC, FD};
    }
    TPoint TextPos() const
    {
        if (FKind != TPageOpKind::Text) WrongKind("TextPos");
        return TPoint{FA, FB};
    }
    TSize TextSize() const
    {
        if (FKind != TPageOpKind::Text) WrongKind("TextSize");
        return TSize{FC, FD};
    }
    uint32_t PictureIndex() const
    {
        if (FKind != TPageOpKind::Picture) WrongKind("PictureIndex");
        return Font;  // a picture has no font: its slot holds the picture's index
    }

    uint32_t Pen = 0;
    uint32_t Brush = 0;
    uint32_t Font = 0;
    TColor Color = 0;
    int32_t Clip = -1;
    uint32_t TextStart = 0;
    uint32_t TextLength = 0;

private:
    TPageOp(TPageOpKind Kind, int32_t A, int32_t B, int32_t C, int32_t D) : FKind(Kind), FA(A), FB(B), FC(C), FD(D) {}
    [[noreturn]] void WrongKind(const char* Accessor) const;

    TPageOpKind FKind = TPageOpKind::Fill;
    int32_t FA = 0, FB = 0, FC = 0, FD = 0;
};

static_assert(sizeof(TPageOp) <= 48 && std::is_trivially_copyable_v<TPageOp>, "an op is small plain data");

class TRecordedPage {
public:
    // A page of Width x Height device pixels at Dpi, its operations using the given style table
    // (a new one when none is given). EInvalidGraphicOperation when Dpi is not positive or a size
    // is negative.
    TRecordedPage(int Width, int Height, int Dpi, std::shared_ptr<TPageStyles> Styles = nullptr);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Dpi() const { return FDpi; }
    // The paper's exact size in millimetres (PDF and printer pages take it); by default the pixel
    // size at the page's resolution.
    double PaperWidthMM() const;
    double PaperHeightMM() const;
    void SetPaperSizeMM(double Width, double Height);

    const std::vector<TPageOp>& Ops() const { return FOps; }
    size_t OpCount() const { return FOps.size(); }
    const TPageOp& Op(size_t Index) const { return FOps.at(Index); }
    const TPageStyles& Styles() const { return *FStyles; }
    const std::shared_ptr<TPageStyles>& SharedStyles() const { return FStyles; }
    std::string_view Text(const TPageOp& Op) const
    {
        return std::string_view(FText).substr(Op.TextStart, Op.TextLength);
    }
    // The op's clip rectangle, or nullptr.
    const TRect* Clip(const TPageOp& Op) const { return Op.Clip < 0 ? nullptr : &FClips[static_cast<size_t>(Op.Clip)]; }

    // Recording (the canvas does this). AddClip returns the index for TPageOp::Clip, reusing the
    // last one when it is the same rectangle.
    void Add(const TPageOp& Op);
    void AddText(TPageOp Op, std::string_view Text);
    int32_t AddClip(const TRect& R);
    void Clear();

    // The text form of the page's operations, headed by "page <Number> <width> <height> <dpi>".
    void WriteOps(std::ostream& Out, int Number) const;

    // The page in a compact binary form (deflated), for a spool file, and a page made again from
    // it. The form holds indexes into the style table, so Load must be given the table the page
    // was recorded with; EInvalidGraphicOperation when the data is damaged.
    std::string Save() const;
    static std::unique_ptr<TRecordedPage> Load(std::string_view Data, std::shared_ptr<TPageStyles> Styles);
    std::string OpsText(int Number = 1) const;

private:
    int FWidth;
    int FHeight;
    int FDpi;
    double FPaperWidthMM = 0;
    double FPaperHeightMM = 0;
    std::shared_ptr<TPageStyles> FStyles;
    std::vector<TPageOp> FOps;
    std::vector<TRect> FClips;
    std::string FText;
};

// C-style escaping as the text form uses it: \" \\ \r \n, other control characters as \xNN;
// bytes of 0x80 and above (UTF-8) unchanged.
std::string EscapeOpText(std::string_view Text);
const char* PenStyleName(TPenStyle Style);
const char* BrushStyleName(TBrushStyle Style);

}  // namespace vela
