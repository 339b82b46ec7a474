/*
 * Records a page as a display list for later output. Each TPageOp holds coordinates plus indexes
 * into a TPageStyles table of pens, brushes, fonts and pictures; the table may be shared between
 * pages and stores each distinct style once. Text goes into one page buffer that ops point into by
 * start and length, and clips into a list of rectangles. Pictures in the table stay in memory up
 * to a byte budget; the least recently asked-for ones move to a temporary file and are read back
 * on demand under a mutex. A page can be written as one text line per op, or saved to and loaded
 * from a deflated binary copy of its arrays.
 */
#include "RecordedPage.h"

#include <libdeflate.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>

namespace vela {

// ---- style table ----------------------------------------------------------------------------

TPageStyles::TPageStyles()
{
    // Each table takes the next number from a process-wide counter starting at 1, so tables built
    // one after another get distinct ids.
    static uint64_t Next = 0;
    FId = ++Next;
}

uint32_t TPageStyles::AddPen(const TPenState& Pen)
{
    // Width is clamped to 0..0x0FFFFFFF to fit the key's low 28 bits, with the style above it and
    // the colour in the upper 32 bits; the stored pen keeps the clamped width, so a negative width
    // becomes 0. Example: colour 0xFF, style 1, width 3 give key 0x000000FF10000003.
    const uint64_t Width = static_cast<uint64_t>(std::min(std::max(Pen.Width, 0), 0x0FFFFFFF));
    const uint64_t Key = (uint64_t(static_cast<uint32_t>(Pen.Color)) << 32) | (uint64_t(Pen.Style) << 28) | Width;
    // try_emplace inserts only for a new key, so an equal pen gets back the index it was first
    // given and the vector grows only when New.
    auto [It, New] = FPenIndex.try_emplace(Key, static_cast<uint32_t>(FPens.size()));
    if (New) FPens.push_back(TPenState{Pen.Color, static_cast<int>(Width), Pen.Style});
    return It->second;
}

uint32_t TPageStyles::AddBrush(const TBrushState& Brush)
{
    // Colour above the low byte, style in it; equal brushes share one index as pens do.
    const uint64_t Key = (uint64_t(static_cast<uint32_t>(Brush.Color)) << 8) | Brush.Style;
    auto [It, New] = FBrushIndex.try_emplace(Key, static_cast<uint32_t>(FBrushes.size()));
    if (New) FBrushes.push_back(Brush);
    return It->second;
}

uint32_t TPageStyles::AddFont(const TFontState& Font)
{
    // NUL separators keep the fields apart: name "A1" with size 2 and name "A" with size 12 give
    // different keys. Style bits and charset take one character each.
    std::string Key = Font.Name;
    Key += '\0';
    Key += std::to_string(Font.Size);
    Key += '\0';
    Key += static_cast<char>('0' + Font.Style.Bits());
    Key += static_cast<char>(Font.Charset);
    auto [It, New] = FFontIndex.try_emplace(std::move(Key), static_cast<uint32_t>(FFonts.size()));
    if (New) FFonts.push_back(Font);
    return It->second;
}

TPageStyles::~TPageStyles()
{
    // Closing a tmpfile stream also removes the file.
    if (FPictureFile) std::fclose(FPictureFile);
}

uint32_t TPageStyles::AddPicture(std::shared_ptr<const TPictureData> Picture)
{
    if (!Picture) throw EInvalidGraphicOperation("No picture to add");
    std::lock_guard<std::mutex> Lock(FPictureLock);
    // The hash only narrows the search: a candidate must also match in length and in every byte,
    // which may mean reading its bytes back from the temporary file.
    const auto [First, Last] = FPictureIndex.equal_range(Picture->Hash);
    for (auto It = First; It != Last; ++It)
        if (FPictures[It->second].Size == Picture->Bytes.size() && LoadPicture(It->second)->Bytes == Picture->Bytes) {
            // The comparison may have pulled bytes back into memory, so the budget is enforced
            // again before the existing index is returned.
            KeepPictureMemory();
            return It->second;
        }
    const uint32_t Index = static_cast<uint32_t>(FPictures.size());
    TPictureEntry E;
    // The entry keeps metadata without bytes; the bytes live only in the shared Data, the caller's
    // own object.
    E.Meta = *Picture;
    E.Meta.Bytes.clear();
    E.Meta.Bytes.shrink_to_fit();
    E.Size = Picture->Bytes.size();
    E.Data = std::move(Picture);
    // The new picture goes to the back of FHeld, the most recently used end, and counts toward the
    // budget at once.
    E.Held = FHeld.insert(FHeld.end(), Index);
    FHeldBytes += E.Size;
    FPictures.push_back(std::move(E));
    // The index is the entry's position in FPictures; no method here removes an entry, so an index
    // handed out keeps pointing at the same picture.
    FPictureIndex.emplace(FPictures.back().Meta.Hash, Index);
    KeepPictureMemory();
    return Index;
}

std::shared_ptr<const TPictureData> TPageStyles::Picture(uint32_t Index) const
{
    std::lock_guard<std::mutex> Lock(FPictureLock);
    // The returned pointer keeps the bytes alive even if the budget check just after drops the
    // entry's own reference.
    std::shared_ptr<const TPictureData> P = LoadPicture(Index);
    KeepPictureMemory();
    return P;
}

std::shared_ptr<const TPictureData> TPageStyles::LoadPicture(uint32_t Index) const
{
    // Callers hold FPictureLock. at() throws std::out_of_range for an index the table never gave.
    TPictureEntry& E = FPictures.at(Index);
    if (E.Data) {
        // Moving to the back makes this picture the last candidate for writing out.
        FHeld.splice(FHeld.end(), FHeld, E.Held);  // asked for last
        return E.Data;
    }
    // Not in memory, so the entry was written out before: its bytes are read back from Offset into
    // a fresh TPictureData built from the stored metadata. The file copy stays, so a later
    // eviction need not write it again.
    auto P = std::make_shared<TPictureData>(E.Meta);
    P->Bytes.resize(E.Size);
    if (std::fseek(FPictureFile, E.Offset, SEEK_SET) != 0 ||
        std::fread(P->Bytes.data(), 1, E.Size, FPictureFile) != E.Size)
        throw EInvalidGraphicOperation("A picture cannot be read back from the temporary file it waits in");
    E.Data = std::move(P);
    E.Held = FHeld.insert(FHeld.end(), Index);
    FHeldBytes += E.Size;
    return E.Data;
}

void TPageStyles::KeepPictureMemory() const
{
    // Evicts from the front of FHeld, the least recently used end, while over budget, but keeps at
    // least one picture, so a picture larger than the budget stays in memory. Example: a 10 MB
    // budget holding 4, 4 and 4 MB writes out the first picture and stops at 8 MB.
    while (FHeldBytes > FPictureMemory && FHeld.size() > 1 && !FNoPictureFile) {
        TPictureEntry& E = FPictures[FHeld.front()];
        // A negative Offset marks a picture not yet in the file; one already there is only dropped
        // from memory.
        if (E.Offset < 0) {
            // The file is created on first need and reused for every picture; if it cannot be
            // created, the loop test stops all later evictions.
            if (!FPictureFile && !(FPictureFile = std::tmpfile())) {
                FNoPictureFile = true;  // held in memory, as a table without a budget would
                return;
            }
            if (std::fseek(FPictureFile, 0, SEEK_END) != 0)
                throw EInvalidGraphicOperation("Cannot write a picture to a temporary file");
            // Each picture is appended at the end, and ftell gives the offset LoadPicture later
            // seeks to.
            const long At = std::ftell(FPictureFile);
            if (At < 0 || std::fwrite(E.Data->Bytes.data(), 1, E.Size, FPictureFile) != E.Size)
                throw EInvalidGraphicOperation("Cannot write a picture to a temporary file (is the disk full?)");
            E.Offset = At;
        }
        E.Data.reset();
        FHeldBytes -= E.Size;
        FHeld.pop_front();
    }
}

void TPageStyles::SetPictureMemory(size_t Bytes)
{
    std::lock_guard<std::mutex> Lock(FPictureLock);
    // Lowering the budget evicts at once; raising it reads nothing back.
    FPictureMemory = Bytes;
    KeepPictureMemory();
}

size_t TPageStyles::PictureBytesHeld() const
{
    std::lock_guard<std::mutex> Lock(FPictureLock);
    return FHeldBytes;
}

// ---- operations -----------------------------------------------------------------------------

const char* PageOpKindName(TPageOpKind Kind)
{
    switch (Kind) {
    case TPageOpKind::Fill: return "fill";
    case TPageOpKind::Line: return "line";
    case TPageOpKind::Rect: return "rect";
    case TPageOpKind::Ellipse: return "ellipse";
    case TPageOpKind::Text: return "text";
    case TPageOpKind::Picture: return "picture";
    }
    return "?";
}

TPageOp TPageOp::Fill(const TRect& Box, uint32_t Brush)
{
    TPageOp Op(TPageOpKind::Fill, Box.Left, Box.Top, Box.Right, Box.Bottom);
    Op.Brush = Brush;
    return Op;
}

TPageOp TPageOp::Line(TPoint From, TPoint To, uint32_t Pen)
{
    TPageOp Op(TPageOpKind::Line, From.X, From.Y, To.X, To.Y);
    Op.Pen = Pen;
    return Op;
}

TPageOp TPageOp::Rect(const TRect& Box, uint32_t Pen, uint32_t Brush)
{
    TPageOp Op(TPageOpKind::Rect, Box.Left, Box.Top, Box.Right, Box.Bottom);
    Op.Pen = Pen;
    Op.Brush = Brush;
    return Op;
}

TPageOp TPageOp::Ellipse(const TRect& Box, uint32_t Pen, uint32_t Brush)
{
    // An ellipse is stored exactly like a rectangle apart from its kind.
    TPageOp Op = Rect(Box, Pen, Brush);
    Op.FKind = TPageOpKind::Ellipse;
    return Op;
}

TPageOp TPageOp::Text(TPoint Pos, TSize Size, uint32_t Font, TColor Color)
{
    // The position goes into the first two coordinates and the size into the last two; AddText
    // attaches the string.
    TPageOp Op(TPageOpKind::Text, Pos.X, Pos.Y, Size.cx, Size.cy);
    Op.Font = Font;
    Op.Color = Color;
    return Op;
}

TPageOp TPageOp::Picture(const TRect& Box, uint32_t Picture)
{
    TPageOp Op(TPageOpKind::Picture, Box.Left, Box.Top, Box.Right, Box.Bottom);
    // Picture ops reuse the Font field for the picture's index in the style table.
    Op.Font = Picture;
    return Op;
}

void TPageOp::WrongKind(const char* Accessor) const
{
    // Thrown when an accessor is used on an op whose kind lacks that field; the message names
    // both.
    throw EInvalidGraphicOperation(std::string(Accessor) + " of a " + PageOpKindName(FKind) + " operation");
}

// ---- page -----------------------------------------------------------------------------------

TRecordedPage::TRecordedPage(int Width, int Height, int Dpi, std::shared_ptr<TPageStyles> Styles)
    : FWidth(Width), FHeight(Height), FDpi(Dpi), FStyles(Styles ? std::move(Styles) : std::make_shared<TPageStyles>())
{
    // A null Styles has already given the page a table of its own. Dpi must be positive because
    // the paper size in millimetres divides by it.
    if (Dpi <= 0) throw EInvalidGraphicOperation("A page's resolution must be positive, not " + IntToStr(Dpi));
    if (Width < 0 || Height < 0)
        throw EInvalidGraphicOperation("A page's size cannot be negative (" + IntToStr(Width) + " x " +
                                       IntToStr(Height) + ")");
}

double TRecordedPage::PaperWidthMM() const { return FPaperWidthMM > 0 ? FPaperWidthMM : FWidth * 25.4 / FDpi; }

double TRecordedPage::PaperHeightMM() const { return FPaperHeightMM > 0 ? FPaperHeightMM : FHeight * 25.4 / FDpi; }

void TRecordedPage::SetPaperSizeMM(double Width, double Height)
{
    // Written as !(x > 0) so NaN is rejected along with zero and negatives.
    if (!(Width > 0) || !(Height > 0)) throw EInvalidGraphicOperation("A paper size must be positive");
    FPaperWidthMM = Width;
    FPaperHeightMM = Height;
}

void TRecordedPage::Add(const TPageOp& Op) { FOps.push_back(Op); }

void TRecordedPage::AddText(TPageOp Op, std::string_view Text)
{
    // Start and length are 32-bit, so the page's whole text may not pass that range. The start is
    // the buffer size before appending: adding "ab" to 10 bytes gives start 10, length 2.
    if (FText.size() + Text.size() > std::numeric_limits<uint32_t>::max())
        throw EInvalidGraphicOperation("Too much text on one page");
    Op.TextStart = static_cast<uint32_t>(FText.size());
    Op.TextLength = static_cast<uint32_t>(Text.size());
    FText.append(Text);
    FOps.push_back(Op);
}

int32_t TRecordedPage::AddClip(const TRect& R)
{
    // Only a repeat of the last clip is reused, so a run of ops under one clip shares one entry;
    // an equal clip after a different one is added again.
    if (!FClips.empty() && FClips.back() == R) return static_cast<int32_t>(FClips.size() - 1);
    FClips.push_back(R);
    return static_cast<int32_t>(FClips.size() - 1);
}

void TRecordedPage::Clear()
{
    // Size, resolution, paper size and style table stay; styles and pictures added for the cleared
    // ops remain in the table.
    FOps.clear();
    FClips.clear();
    FText.clear();
}

// ---- text form ------------------------------------------------------------------------------

const char* PenStyleName(TPenStyle Style)
{
    static const char* Names[] = {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear"};
    // Values past the last name print as the solid style instead of reading outside the array.
    return Style <= psClear ? Names[Style] : "psSolid";
}

const char* BrushStyleName(TBrushStyle Style)
{
    static const char* Names[] = {"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                  "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};
    return Style <= bsDiagCross ? Names[Style] : "bsSolid";
}

std::string EscapeOpText(std::string_view Text)
{
    std::string R;
    R.reserve(Text.size());
    for (const char Ch : Text) {
        const unsigned char C = static_cast<unsigned char>(Ch);
        switch (C) {
        case '"': R += "\\\""; break;
        case '\\': R += "\\\\"; break;
        case '\r': R += "\\r"; break;
        case '\n': R += "\\n"; break;
        default:
            // Other control bytes and DEL become \xNN with two lower-case hex digits (Buf holds
            // those four characters and the NUL); bytes from 0x80 up are copied unchanged.
            if (C < 0x20 || C == 0x7F) {
                char Buf[5];
                std::snprintf(Buf, sizeof Buf, "\\x%02x", C);
                R += Buf;
            } else {
                R += Ch;
            }
        }
    }
    return R;
}

namespace {

// Appends words to one string, adding a space before each except at the very start or right after
// a newline.
class TLine {
public:
    explicit TLine(std::string& S) : FS(S) {}
    TLine& Word(std::string_view W)
    {
        if (!FS.empty() && FS.back() != '\n') FS += ' ';
        FS += W;
        return *this;
    }
    TLine& Int(int64_t V)
    {
        char Buf[24];
        // 24 bytes cover any int64_t, whose longest form, with its sign, is 20 characters.
        auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, V);
        return Word(std::string_view(Buf, static_cast<size_t>(End - Buf)));
    }
    TLine& Color(TColor C)
    {
        static const char* Hex = "0123456789abcdef";
        char Buf[7] = {'#'};
        // Bytes are written low byte first: 0x00FF8000 becomes "#0080ff".
        const uint32_t RGB[3] = {uint32_t(C) & 0xFF, (uint32_t(C) >> 8) & 0xFF, (uint32_t(C) >> 16) & 0xFF};
        for (int I = 0; I < 3; ++I) {
            Buf[1 + 2 * I] = Hex[RGB[I] >> 4];
            Buf[2 + 2 * I] = Hex[RGB[I] & 15];
        }
        return Word(std::string_view(Buf, 7));
    }
    TLine& Quoted(std::string_view S) { return Word("\"" + EscapeOpText(S) + "\""); }

private:
    std::string& FS;
};

}  // namespace

// Builds the whole text in one string and writes it to Out once: a "page" line with number, width,
// height and dpi, then one line per op in recording order, each starting with the kind name and
// ending with " clip=l,t,r,b" when the op has a clip.
void TRecordedPage::WriteOps(std::ostream& Out, int Number) const
{
    std::string S;
    S.reserve(64 * (FOps.size() + 1));
    TLine L(S);
    L.Word("page").Int(Number).Int(FWidth).Int(FHeight).Int(FDpi);
    // After the newline, the next Word adds no leading space.
    S += '\n';
    for (const TPageOp& Op : FOps) {
        L.Word(PageOpKindName(Op.Kind()));
        switch (Op.Kind()) {
        case TPageOpKind::Fill: {
            const TRect R = Op.Box();
            const TBrushState& B = FStyles->Brush(Op.Brush);
            L.Int(R.Left).Int(R.Top).Int(R.Right).Int(R.Bottom).Color(B.Color).Word(BrushStyleName(B.Style));
            break;
        }
        case TPageOpKind::Line: {
            const TPoint From = Op.From(), To = Op.To();
            const TPenState& P = FStyles->Pen(Op.Pen);
            L.Int(From.X).Int(From.Y).Int(To.X).Int(To.Y).Color(P.Color).Int(P.Width).Word(PenStyleName(P.Style));
            break;
        }
        case TPageOpKind::Rect:
        case TPageOpKind::Ellipse: {
            const TRect R = Op.Box();
            const TPenState& P = FStyles->Pen(Op.Pen);
            const TBrushState& B = FStyles->Brush(Op.Brush);
            L.Int(R.Left).Int(R.Top).Int(R.Right).Int(R.Bottom);
            L.Color(P.Color).Int(P.Width).Word(PenStyleName(P.Style)).Color(B.Color).Word(BrushStyleName(B.Style));
            break;
        }
        case TPageOpKind::Text: {
            const TPoint Pos = Op.TextPos();
            const TSize Size = Op.TextSize();
            const TFontState& F = FStyles->Font(Op.Font);
            std::string Styles;
            // Letters follow TFontStyle values 0 to 3, so styles 0 and 2 print "BU"; "-" keeps the
            // field from being empty.
            static const char Letters[] = {'B', 'I', 'U', 'S'};
            for (int I = 0; I < 4; ++I)
                if (F.Style.Contains(static_cast<TFontStyle>(I))) Styles += Letters[I];
            if (Styles.empty()) Styles = "-";
            L.Int(Pos.X).Int(Pos.Y).Int(Size.cx).Int(Size.cy).Color(Op.Color).Quoted(F.Name).Int(F.Size).Word(Styles);
            L.Quoted(Text(Op));
            break;
        }
        case TPageOpKind::Picture: {
            const TRect R = Op.Box();
            // The lookup may read the picture's bytes back from the temporary file even though
            // only its format, size and hash are printed.
            const TPictureData& P = *FStyles->Picture(Op.PictureIndex());
            char Hash[17];
            std::snprintf(Hash, sizeof Hash, "%016llx", static_cast<unsigned long long>(P.Hash));
            L.Int(R.Left).Int(R.Top).Int(R.Right).Int(R.Bottom).Word(PictureFormatName(P.Format));
            L.Int(P.Width).Int(P.Height).Word(Hash);
            break;
        }
        }
        if (const TRect* C = Clip(Op)) {
            // Appended directly rather than through Word, with its own leading space.
            S += " clip=";
            S += std::to_string(C->Left) + "," + std::to_string(C->Top) + "," + std::to_string(C->Right) + "," +
                 std::to_string(C->Bottom);
        }
        S += '\n';
    }
    Out << S;
}

std::string TRecordedPage::OpsText(int Number) const
{
    std::ostringstream S;
    WriteOps(S, Number);
    return S.str();
}

// ---- the compact binary form ----------------------------------------------------------------

namespace {

constexpr char SavedMagic[4] = {'V', 'P', 'G', '1'};

// Copied byte for byte, as are TPageOp and TRect, so saved data only reads back where these types
// have the same layout, padding and byte order.
struct TSavedHeader {
    char Magic[4];
    int32_t Width, Height, Dpi;
    double PaperWidthMM, PaperHeightMM;
    uint32_t Ops, Clips, TextBytes;
};

// One compressor and decompressor a thread, kept: pages are stored and read back one after
// another while a report is produced or exported.
libdeflate_compressor* PageCompressor()
{
    // Each thread allocates its own level-1 compressor on first use and frees it at thread exit,
    // so no locking is needed; a failed allocation gives null, which Save checks.
    thread_local std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> C(
        libdeflate_alloc_compressor(1), libdeflate_free_compressor);
    return C.get();
}

libdeflate_decompressor* PageDecompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> D(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    return D.get();
}

template <class T> void Append(std::string& S, const T* Data, size_t Count)
{
    // A count of 0 skips the append, since an empty vector's data() may be null.
    if (Count > 0) S.append(reinterpret_cast<const char*>(Data), Count * sizeof(T));
}

// Copies Count items from P (an empty vector's data may be null).
template <class T> const char* Take(std::vector<T>& To, const char* P, size_t Count)
{
    To.resize(Count);
    if (Count > 0) std::memcpy(To.data(), P, Count * sizeof(T));
    return P + Count * sizeof(T);
}

}  // namespace

// Header, ops, clips and text are laid out back to back as raw memory and then deflated.
std::string TRecordedPage::Save() const
{
    TSavedHeader H{};
    std::copy(std::begin(SavedMagic), std::end(SavedMagic), H.Magic);
    H.Width = FWidth;
    H.Height = FHeight;
    H.Dpi = FDpi;
    H.PaperWidthMM = FPaperWidthMM;
    H.PaperHeightMM = FPaperHeightMM;
    H.Ops = static_cast<uint32_t>(FOps.size());
    H.Clips = static_cast<uint32_t>(FClips.size());
    H.TextBytes = static_cast<uint32_t>(FText.size());
    std::string Raw;
    Raw.reserve(sizeof H + FOps.size() * sizeof(TPageOp) + FClips.size() * sizeof(TRect) + FText.size());
    Append(Raw, &H, 1);
    Append(Raw, FOps.data(), FOps.size());
    Append(Raw, FClips.data(), FClips.size());
    Raw += FText;
    // Deflated at the fastest level: display lists shrink to a sixth or so, at hundreds of
    // megabytes a second.
    libdeflate_compressor* C = PageCompressor();
    if (!C) throw EInvalidGraphicOperation("Not enough memory to store a page");
    // The result is the raw size as a 4-byte native-order integer followed by the deflate stream;
    // the buffer is sized by the compressor's bound, then cut to what was written.
    std::string Out(sizeof(uint32_t) + libdeflate_deflate_compress_bound(C, Raw.size()), '\0');
    const uint32_t RawSize = static_cast<uint32_t>(Raw.size());
    std::memcpy(Out.data(), &RawSize, sizeof RawSize);
    const size_t N = libdeflate_deflate_compress(C, Raw.data(), Raw.size(), Out.data() + sizeof RawSize,
                                                 Out.size() - sizeof RawSize);
    Out.resize(sizeof RawSize + N);
    return Out;
}

std::unique_ptr<TRecordedPage> TRecordedPage::Load(std::string_view Data, std::shared_ptr<TPageStyles> Styles)
{
    const auto Bad = [] { return EInvalidGraphicOperation("A stored page is damaged"); };
    uint32_t RawSize = 0;
    if (Data.size() < sizeof RawSize) throw Bad();
    std::memcpy(&RawSize, Data.data(), sizeof RawSize);
    // The buffer is exactly the stored raw size, and passing no actual-size pointer makes
    // libdeflate fail unless the data inflates to exactly that many bytes.
    std::string Raw(RawSize, '\0');
    libdeflate_decompressor* D = PageDecompressor();
    if (!D) throw EInvalidGraphicOperation("Not enough memory to read a stored page");
    const libdeflate_result R = libdeflate_deflate_decompress(
        D, Data.data() + sizeof RawSize, Data.size() - sizeof RawSize, Raw.data(), Raw.size(), nullptr);
    TSavedHeader H{};
    if (R != LIBDEFLATE_SUCCESS || Raw.size() < sizeof H) throw Bad();
    std::memcpy(&H, Raw.data(), sizeof H);
    // The header's counts must add up to the inflated size exactly, so a body that is too short or
    // too long is rejected before any copy.
    const size_t Need = sizeof H + size_t{H.Ops} * sizeof(TPageOp) + size_t{H.Clips} * sizeof(TRect) + H.TextBytes;
    if (!std::equal(std::begin(SavedMagic), std::end(SavedMagic), H.Magic) || Need != Raw.size()) throw Bad();
    // The constructor validates width, height and dpi again and throws for bad ones. The ops'
    // style indexes only make sense with the table the page was recorded against.
    auto Page = std::make_unique<TRecordedPage>(H.Width, H.Height, H.Dpi, std::move(Styles));
    // Set directly rather than through SetPaperSizeMM, so a stored non-positive size still means
    // the size comes from pixels and resolution.
    Page->FPaperWidthMM = H.PaperWidthMM;
    Page->FPaperHeightMM = H.PaperHeightMM;
    const char* P = Raw.data() + sizeof H;
    // Read in the order Save wrote them: ops, clips, then text.
    P = Take(Page->FOps, P, H.Ops);
    P = Take(Page->FClips, P, H.Clips);
    Page->FText.assign(P, H.TextBytes);
    return Page;
}

}  // namespace vela
