// Pictures: telling PNG, JPEG and SVG data apart, decoding them through Qt (QtSvg for SVG), and
// the decoded images the outputs draw.
#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <sstream>
#include <utility>

#include "GraphicsQt.h"
#include "Pictures.h"

namespace vela {

// Maps each format to the lower-case name used in the page text form; the return after the switch
// covers values outside the enumeration.
const char* PictureFormatName(TPictureFormat Format)
{
    switch (Format) {
    case TPictureFormat::Png: return "png";
    case TPictureFormat::Jpeg: return "jpeg";
    case TPictureFormat::Svg: return "svg";
    case TPictureFormat::Unknown: return "unknown";
    }
    return "unknown";
}

namespace {

// 64-bit hash: each byte is XORed into the state, which is then multiplied by a fixed prime, so
// byte order matters as well as content. The image cache and the style table use it only as a
// first key, confirming a match by length or by the bytes themselves.
uint64_t Fnv1a(std::string_view Bytes)
{
    uint64_t H = 1469598103934665603ull;
    for (const char C : Bytes) H = (H ^ static_cast<unsigned char>(C)) * 1099511628211ull;
    return H;
}

// Big-endian readers with no bounds check: callers make sure I + 1 (Be16) or I + 3 (Be32) lies
// inside S.
unsigned Byte(std::string_view S, size_t I) { return static_cast<unsigned char>(S[I]); }
unsigned Be16(std::string_view S, size_t I) { return Byte(S, I) << 8 | Byte(S, I + 1); }
uint32_t Be32(std::string_view S, size_t I) { return uint32_t(Be16(S, I)) << 16 | Be16(S, I + 2); }

// Only leading bytes decide: the PNG and JPEG signatures at offset 0, otherwise text starting with
// '<' after an optional byte-order mark and white space. The "<svg" may sit anywhere in the first
// 4096 bytes, so a prolog, comment or doctype may come before it; an svg element starting later
// gives Unknown.
TPictureFormat FormatOf(std::string_view B)
{
    if (B.size() >= 8 && B.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8)) return TPictureFormat::Png;
    if (B.size() >= 3 && B.substr(0, 3) == "\xFF\xD8\xFF") return TPictureFormat::Jpeg;
    // SVG: XML text (a UTF-8 byte-order mark and white space may come first) with an svg element
    // near the start.
    size_t I = B.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (I < B.size() && (B[I] == ' ' || B[I] == '\t' || B[I] == '\r' || B[I] == '\n')) ++I;
    if (I < B.size() && B[I] == '<' && B.substr(0, 4096).find("<svg") != std::string_view::npos)
        return TPictureFormat::Svg;
    return TPictureFormat::Unknown;
}

// The resolution a PNG's pHYs chunk gives (in pixels a metre), or 0.
int PngDpi(std::string_view B)
{
    // Walks chunks from after the 8-byte signature; each chunk is a 4-byte length, a 4-byte type,
    // the data and a 4-byte CRC, hence the step of 12 + Length. The walk stops at the image data
    // or the end chunk.
    for (size_t I = 8; I + 12 <= B.size();) {
        const uint32_t Length = Be32(B, I);
        const std::string_view Type = B.substr(I + 4, 4);
        if (Type == "IDAT" || Type == "IEND") break;
        // Unit byte 1 means metres, and pixels per metre times 0.0254 gives dots per inch,
        // rounded: 3780 gives 96.01 + 0.5, so 96. Any other unit gives 0.
        if (Type == "pHYs" && Length == 9 && I + 17 <= B.size() && Byte(B, I + 16) == 1)
            return static_cast<int>(Be32(B, I + 8) * 0.0254 + 0.5);
        // Keeps a huge length from wrapping the addition below; the loop test then rejects a chunk
        // that runs past the end.
        if (Length > B.size()) break;
        I += 12 + size_t{Length};
    }
    return 0;
}

// The resolution a JPEG's JFIF segment gives, or 0.
int JpegDpi(std::string_view B)
{
    // Only a JFIF APP0 segment right after the start-of-image marker counts; its units byte sits
    // at offset 13 and the horizontal density at offsets 14 and 15.
    if (B.size() < 18 || Byte(B, 2) != 0xFF || Byte(B, 3) != 0xE0 || B.substr(6, 5) != std::string_view("JFIF\0", 5))
        return 0;
    const unsigned Units = Byte(B, 13), X = Be16(B, 14);
    if (Units == 1) return static_cast<int>(X);
    // Units 2 are dots per centimetre: 118 gives 299.72 + 0.5, so 300.
    if (Units == 2) return static_cast<int>(X * 2.54 + 0.5);
    return 0;
}

QByteArray Bytes(std::string_view S) { return QByteArray(S.data(), static_cast<qsizetype>(S.size())); }

// The first reference of an SVG to anything outside it (an image file), or an empty string: Qt's
// renderer would read such files, so a picture from a form or a database could put any picture
// file of the machine into a report. References within the document (#id) and data: URIs are
// fine.
std::string SvgOutsideReference(const QByteArray& Data)
{
    // QXmlStreamAttribute::name() is the local name, so href under any prefix, such as xlink:href,
    // is checked. A parse error makes atEnd() true and ends the scan.
    QXmlStreamReader Xml(Data);
    while (!Xml.atEnd()) {
        if (Xml.readNext() != QXmlStreamReader::StartElement) continue;
        for (const QXmlStreamAttribute& A : Xml.attributes()) {
            if (A.name() != QLatin1String("href")) continue;
            const QString Ref = A.value().trimmed().toString();
            // Surrounding space is ignored; the data: test ignores case, while '#' must be the
            // first character.
            if (!Ref.startsWith('#') && !Ref.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                return Ref.toStdString();
        }
    }
    return "";
}

// The reader is told the format FormatOf found instead of guessing from content; Error, when
// given, gets Qt's message only if decoding fails.
QImage DecodeRaster(const TPictureData& P, std::string* Error)
{
    QByteArray Data = Bytes(P.Bytes);
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer, P.Format == TPictureFormat::Png ? "png" : "jpeg");
    QImage Image = Reader.read();
    if (Image.isNull() && Error) *Error = Reader.errorString().toStdString();
    return Image;
}

// The last pictures decoded, by their data (whose bytes tell them apart; the pointer alone could
// be reused for other data once freed).
class TImageCache {
public:
    // Keeps at most MaxItems images, most recently used first. A hit needs the same hash, byte
    // length and requested size, and moves to the front. A miss decodes while holding the lock, so
    // other callers wait, and even a null result is stored, so failing data is not decoded again
    // until it drops off the end.
    QImage Get(const TPictureData& P, QSize Size)
    {
        std::lock_guard<std::mutex> Lock(FLock);
        for (auto It = FItems.begin(); It != FItems.end(); ++It)
            if (It->Hash == P.Hash && It->Size == Size && It->Bytes == P.Bytes.size()) {
                FItems.splice(FItems.begin(), FItems, It);
                return It->Image;
            }
        QImage Image;
        if (P.Format == TPictureFormat::Svg) {
            QSvgRenderer Renderer(Bytes(P.Bytes));
            if (Renderer.isValid()) {
                // An empty size, which PictureImage passes for every raster, renders an SVG at its
                // own default size; an SVG with no usable size yields a null image.
                const QSize S = Size.isEmpty() ? Renderer.defaultSize() : Size;
                if (!S.isEmpty()) {
                    // Filled transparent so areas the SVG leaves unpainted stay see-through when
                    // the image is drawn.
                    Image = QImage(S, QImage::Format_ARGB32_Premultiplied);
                    Image.fill(Qt::transparent);
                    QPainter Painter(&Image);
                    Renderer.render(&Painter);
                }
            }
        } else if (P.Format != TPictureFormat::Unknown) {
            // Rasters ignore Size: they are decoded at their own pixel size and scaled when drawn.
            Image = DecodeRaster(P, nullptr);
        }
        FItems.push_front(TItem{P.Hash, P.Bytes.size(), Size, Image});
        if (FItems.size() > MaxItems) FItems.pop_back();
        return Image;
    }

private:
    static constexpr size_t MaxItems = 16;
    struct TItem {
        uint64_t Hash;
        size_t Bytes;
        QSize Size;
        QImage Image;
    };
    std::mutex FLock;
    std::list<TItem> FItems;
};

TImageCache& ImageCache()
{
    // One cache for the process; the static is initialised once, even when several threads make
    // the first call together.
    static TImageCache Cache;
    return Cache;
}

}  // namespace

// ---- TPicture -------------------------------------------------------------------------------

void TPicture::SetBytes(std::string_view Bytes)
{
    // Empty data means no picture: FData is dropped, so Bytes() and Error() then give empty
    // strings.
    if (Bytes.empty()) {
        FData.reset();
        return;
    }
    graphics_qt::EnsureGuiApplication();
    // A new TPictureData on every call, so pointers to the old data held elsewhere, such as by a
    // style table, keep seeing the old bytes.
    auto D = std::make_shared<TPictureData>();
    D->Bytes.assign(Bytes);
    D->Format = FormatOf(Bytes);
    D->Hash = Fnv1a(Bytes);
    switch (D->Format) {
    case TPictureFormat::Png:
    case TPictureFormat::Jpeg: {
        std::string Why;
        // Decoded once here to prove the data readable and learn its size; these pixels are
        // discarded, and drawing decodes again through the cache.
        const QImage Image = DecodeRaster(*D, &Why);
        const char* Name = D->Format == TPictureFormat::Png ? "PNG" : "JPEG";
        if (Image.isNull()) {
            // Failures go into Error instead of being thrown: FData is still set, so the picture
            // keeps its bytes and can report why it cannot be shown.
            D->Error = std::string("the ") + Name + " data cannot be decoded" + (Why.empty() ? "" : ": " + Why);
            break;
        }
        D->Width = Image.width();
        D->Height = Image.height();
        D->Dpi = D->Format == TPictureFormat::Png ? PngDpi(Bytes) : JpegDpi(Bytes);
        break;
    }
    case TPictureFormat::Svg: {
        const QByteArray Data = graphics_detail::PictureBytes(*D);
        // The reference check comes before any QSvgRenderer is built on the data.
        if (const std::string Ref = SvgOutsideReference(Data); !Ref.empty()) {
            D->Error = "the SVG picture refers to a file outside it (\"" + Ref + "\"), which is not read";
            break;
        }
        QSvgRenderer Renderer(Data);
        const QSize Size = Renderer.defaultSize();
        if (!Renderer.isValid() || Size.isEmpty()) {
            D->Error = "the SVG data cannot be read";
            break;
        }
        D->Width = Size.width();
        D->Height = Size.height();
        // SVG pictures get a fixed 96 dpi instead of one read from the data.
        D->Dpi = 96;
        break;
    }
    case TPictureFormat::Unknown: D->Error = "the data is not a PNG, JPEG or SVG picture"; break;
    }
    // Published only at the end; on an error Width, Height and Dpi keep whatever values
    // TPictureData starts with.
    FData = std::move(D);
}

void TPicture::LoadFromFile(const std::string& FileName)
{
    std::ifstream In(FileName, std::ios::binary);
    std::ostringstream S;
    if (In) S << In.rdbuf();
    // A file that cannot be opened throws here; one that opens but is empty reaches SetBytes with
    // no bytes and clears the picture.
    if (!In || In.bad()) throw EInvalidGraphicOperation("Cannot read the picture file \"" + FileName + "\"");
    SetBytes(S.str());
}

const std::string& TPicture::Bytes() const
{
    // The static empty string gives a reference that stays valid when there is no picture.
    static const std::string None;
    return FData ? FData->Bytes : None;
}

const std::string& TPicture::Error() const
{
    static const std::string None;
    return FData ? FData->Error : None;
}

// ---- for the outputs ------------------------------------------------------------------------

namespace graphics_detail {

QByteArray PictureBytes(const TPictureData& P) { return Bytes(P.Bytes); }

QImage PictureImage(const TPictureData& Picture, QSize Size)
{
    // Only SVG output depends on the size, so all requests for one raster share a single cache
    // entry keyed by an empty size.
    return ImageCache().Get(Picture, Picture.Format == TPictureFormat::Svg ? Size : QSize());
}

void DrawPicture(QPainter& Painter, const QRectF& Target, const TPictureData& Picture)
{
    // An empty target draws nothing, as does a picture whose Valid() is false.
    if (!Picture.Valid() || Target.isEmpty()) return;
    // save and restore keep the render hints set here from leaking into the caller's painter.
    Painter.save();
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    Painter.setRenderHint(QPainter::Antialiasing, true);
    if (Picture.Format == TPictureFormat::Svg) {
        QSvgRenderer Renderer(PictureBytes(Picture));
        // Stretched to fill Target exactly, like drawImage below, and rendered as vectors on every
        // call rather than taken from the image cache.
        Renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
        Renderer.render(&Painter, Target);
    } else {
        const QImage Image = PictureImage(Picture);
        if (!Image.isNull()) Painter.drawImage(Target, Image);
    }
    Painter.restore();
}

// Walks the marker segments after the start-of-image marker to the first start-of-frame, whose
// body holds precision, height, width and component count after the two length bytes. A default
// TJpegFrame comes back if the data ends, a byte is not a marker, or a scan or the end of image
// comes first.
TJpegFrame ReadJpegFrame(std::string_view B)
{
    TJpegFrame F;
    size_t I = 2;
    while (I + 4 <= B.size()) {
        if (Byte(B, I) != 0xFF) return F;
        const unsigned Marker = Byte(B, I + 1);
        if (Marker == 0xFF) {  // fill byte
            ++I;
            continue;
        }
        if (Marker == 0xD9 || Marker == 0xDA) return F;  // end of image, start of scan
        const unsigned Length = Be16(B, I + 2);
        // C0 to CF are start-of-frame codes except C4, C8 and CC, which mark other kinds of
        // segment.
        const bool Sof = Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC;
        if (Sof && I + 10 <= B.size()) {
            F.BitsPerComponent = static_cast<int>(Byte(B, I + 4));
            F.Height = static_cast<int>(Be16(B, I + 5));
            F.Width = static_cast<int>(Be16(B, I + 7));
            F.Components = static_cast<int>(Byte(B, I + 9));
            return F;
        }
        // The length counts its own two bytes but not the marker, hence 2 + Length to the next
        // marker.
        I += 2 + Length;
    }
    return F;
}

}  // namespace graphics_detail

}  // namespace vela
