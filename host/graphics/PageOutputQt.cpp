// The output of recorded pages through Qt: the replay onto a QPainter, PDF, PNG, SVG and
// printers.
#include "PageOutput.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>
#include <QThreadPool>

#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <set>
#include <thread>
#include <utility>

#include "GraphicsQt.h"
#include "PageGeometry.h"
#include "PdfWriter.h"
#include "Pictures.h"
#include "PngEncoder.h"

namespace vela {

namespace fs = std::filesystem;

// ---- replay ---------------------------------------------------------------------------------

namespace {

QColor ToQColor(TColor C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

QRectF PixelRect(int L, int T, int R, int B)
{
    return QRectF(std::min(L, R), std::min(T, B), std::abs(R - L), std::abs(B - T));
}

// The outline through the outermost pixels of a rectangle: from pixel centre to pixel centre.
QRectF OutlineRect(int L, int T, int R, int B)
{
    const QRectF F = PixelRect(L, T, R, B);
    return QRectF(F.left() + 0.5, F.top() + 0.5, std::max(0.0, F.width() - 1), std::max(0.0, F.height() - 1));
}

using graphics_detail::DashPattern;
using graphics_detail::HasBDiagonal;
using graphics_detail::HasFDiagonal;
using graphics_detail::HasHorizontal;
using graphics_detail::HasVertical;
using graphics_detail::THatch;

// The device pixels of a raster output (the screen, an image) that the page is drawn on at a
// scale. One rule maps a page coordinate to a device pixel edge: the nearest edge, a half
// rounding up. A fill or a side covers the device pixels from the edge of its left (top) side
// to the edge of its right (bottom) side, and at least one: a side with thickness shows at every
// scale, two sides that meet on the page meet on the device, and sides at the same place on the
// page lie on the same device pixels wherever they are. A hairline is the one device pixel at
// the edge of its page pixel. A printer's pixels are its dots at the resolution it is driven at
// (Qt hands the job over as PDF, but the printer puts it on those dots). PDF files, pictures and
// SVG keep the page's own geometry: they have no pixels of their own to snap to, and a viewer
// draws a stroke at least one pixel wide where it would thin a fill away.
class TPixelGrid {
public:
    TPixelGrid() = default;
    explicit TPixelGrid(const QPainter& P)
    {
        const QPaintEngine* Engine = P.paintEngine();
        if (!Engine) return;
        const bool Printer = P.device() && P.device()->devType() == QInternal::Printer;
        switch (Engine->type()) {
        case QPaintEngine::Pdf:
        case QPaintEngine::Picture:
        case QPaintEngine::SVG:
        case QPaintEngine::MacPrinter:
            if (!Printer) return;
            break;
        default: break;
        }
        const QTransform D = P.deviceTransform();
        if (D.type() > QTransform::TxScale || D.m11() <= 0 || D.m22() <= 0) return;
        bool Invertible = false;
        FToWorld = D.inverted(&Invertible);
        if (!Invertible) return;
        FOn = true;
        FSx = D.m11();
        FSy = D.m22();
        FDx = D.dx();
        FDy = D.dy();
    }

    bool On() const { return FOn; }
    // The device pixel edge of a page coordinate.
    int EdgeX(double X) const { return Edge(X * FSx + FDx); }
    int EdgeY(double Y) const { return Edge(Y * FSy + FDy); }
    // The device pixels of the page area [L, R) x [T, B): from edge to edge, at least one pixel
    // each way, starting at the left (top) edge.
    QRect Area(double L, double T, double R, double B) const
    {
        const int X0 = EdgeX(L), Y0 = EdgeY(T);
        return QRect(QPoint(X0, Y0), QPoint(std::max(EdgeX(R), X0 + 1) - 1, std::max(EdgeY(B), Y0 + 1) - 1));
    }
    // The same for a hairline's page pixels: exactly one device pixel across (Vertical: across
    // is x), from edge to edge along.
    QRect Hairline(double L, double T, double R, double B, bool Vertical) const
    {
        QRect A = Area(L, T, R, B);
        if (Vertical)
            A.setWidth(1);
        else
            A.setHeight(1);
        return A;
    }
    // Device pixels in the painter's world (page) coordinates, for drawing.
    QRectF World(const QRect& Device) const { return FToWorld.mapRect(QRectF(Device)); }
    QPointF World(QPointF Device) const { return FToWorld.map(Device); }

private:
    static int Edge(double V) { return static_cast<int>(std::floor(V + 0.5)); }

    bool FOn = false;
    double FSx = 1, FSy = 1, FDx = 0, FDy = 0;
    QTransform FToWorld;
};

class TReplayer {
public:
    TReplayer(const TRecordedPage& Page, QPainter& Painter, qreal Scale)
        : FPage(Page), FStyles(Page.Styles()), FP(Painter), FScale(Scale), FHatch(Page.Dpi())
    {
    }

    void Run()
    {
        FP.save();
        if (FScale != 1.0) FP.scale(FScale, FScale);
        FBase = FP.worldTransform();
        FGrid = TPixelGrid(FP);
        // A clip the caller set (a widget's paint region) holds for every operation.
        FCallerClipped = FP.hasClipping();
        if (FCallerClipped) FCallerClip = FP.clipPath();
        FP.setRenderHint(QPainter::Antialiasing, false);
        FP.setRenderHint(QPainter::TextAntialiasing, true);
        FP.setBackgroundMode(Qt::TransparentMode);
        FP.setBrush(Qt::NoBrush);
        for (const TPageOp& Op : FPage.Ops()) Draw(Op);
        FP.restore();
    }

private:
    void Draw(const TPageOp& Op)
    {
        if (Op.Kind() == TPageOpKind::Text && Op.Clip >= 0) {
            // A text whose ink lies inside its clip loses nothing without it (and a PDF printer
            // is spared a clip path a label).
            SetClip(graphics_detail::TextInkInsideClip(FPage, Op, FScale) ? -1 : Op.Clip);
        } else {
            SetClip(Op.Clip);
        }
        switch (Op.Kind()) {
        case TPageOpKind::Fill: {
            const TRect B = Op.Box();
            Fill(FStyles.Brush(Op.Brush), FillArea(B), false);
            return;
        }
        case TPageOpKind::Line: {
            if (!UsePen(Op.Pen)) return;
            const TPoint A = Op.From(), B = Op.To();
            const TPenState& S = FStyles.Pen(Op.Pen);
            if (FGrid.On() && (A.X == B.X || A.Y == B.Y)) return GridLine(A, B, S);
            QPointF From(A.X + 0.5, A.Y + 0.5), To(B.X + 0.5, B.Y + 0.5);
            if (S.Width > 1 && S.Style == psSolid) {
                // Square ends, drawn as a flat-ended line half the width longer at each end
                // (PDF strokes such a line natively, a square-capped one only as an outline).
                const double Dx = To.x() - From.x(), Dy = To.y() - From.y(), Len = std::hypot(Dx, Dy);
                const double H = S.Width / 2.0;
                if (Len == 0) {
                    FP.fillRect(QRectF(From.x() - H, From.y() - H, S.Width, S.Width), ToQColor(S.Color));
                    return;
                }
                From -= QPointF(Dx / Len * H, Dy / Len * H);
                To += QPointF(Dx / Len * H, Dy / Len * H);
            }
            FP.drawLine(From, To);
            return;
        }
        case TPageOpKind::Rect:
        case TPageOpKind::Ellipse: {
            const bool IsEllipse = Op.Kind() == TPageOpKind::Ellipse;
            const TRect B = Op.Box();
            if (IsEllipse) FP.setRenderHint(QPainter::Antialiasing, true);
            Fill(FStyles.Brush(Op.Brush), IsEllipse ? PixelRect(B.Left, B.Top, B.Right, B.Bottom) : FillArea(B),
                 IsEllipse);
            if (UsePen(Op.Pen)) {
                const TPenState& S = FStyles.Pen(Op.Pen);
                if (!IsEllipse && FGrid.On() && S.Style == psSolid && B.Right != B.Left && B.Bottom != B.Top)
                    GridOutline(B, S);
                else if (IsEllipse)
                    FP.drawEllipse(OutlineRect(B.Left, B.Top, B.Right, B.Bottom));
                else
                    FP.drawRect(OutlineRect(B.Left, B.Top, B.Right, B.Bottom));
            }
            if (IsEllipse) FP.setRenderHint(QPainter::Antialiasing, false);
            return;
        }
        case TPageOpKind::Text: {
            const TFontState& F = FStyles.Font(Op.Font);
            const auto& Face = graphics_detail::FontFace(F.Name, F.Style);
            const double K =
                F.Size * static_cast<double>(FPage.Dpi()) / 72.0 / graphics_detail::TFontFace::ReferencePixels;
            FP.setPen(ToQColor(Op.Color));
            FCurrentPen = -1;
            if (&Face != FCurrentFace) {
                FP.setFont(Face.Font);
                FCurrentFace = &Face;
            }
            const TPoint Pos = Op.TextPos();
            const std::string_view Text = FPage.Text(Op);
            FP.setWorldTransform(QTransform(K, 0, 0, K, Pos.X, Pos.Y + Face.Ascent * K) * FBase);
            if (graphics_detail::TFontFace::NeedsShaping(Text)) {
                // Laid out as it was measured: shaped where the script needs it.
                QTextLayout Layout;
                const QTextLine Line = Face.LayOut(Text, Layout);
                if (Line.isValid()) Layout.draw(&FP, QPointF(0, -Line.ascent()));
            } else {
                FP.drawText(QPointF(0, 0), QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())));
            }
            FP.setWorldTransform(FBase);
            return;
        }
        case TPageOpKind::Picture:
            // On the same device pixels as a fill of its box.
            graphics_detail::DrawPicture(FP, FillArea(Op.Box()), *FStyles.Picture(Op.PictureIndex()));
            return;
        }
    }

    // The area a fill covers, in page coordinates: on a raster output its device pixels by the
    // grid's rule (at least one each way); else the page's pixels. Nothing for an empty box.
    QRectF FillArea(const TRect& B) const
    {
        const QRectF R = PixelRect(B.Left, B.Top, B.Right, B.Bottom);
        if (!FGrid.On() || R.isEmpty()) return R;
        return FGrid.World(FGrid.Area(R.left(), R.top(), R.right(), R.bottom()));
    }

    // A solid line or an outline side as the strip of page area its pen covers: a hairline's
    // page pixels, or a wider pen's width centred on the pixels' centres, with square ends.
    // Vertical strips run down, horizontal ones across.
    struct TStrip {
        double L, T, R, B;
        bool Vertical;
    };

    TStrip PenStrip(double X1, double Y1, double X2, double Y2, int Width) const
    {
        const bool Vertical = X1 == X2 && Y1 != Y2;
        if (X1 > X2) std::swap(X1, X2);
        if (Y1 > Y2) std::swap(Y1, Y2);
        if (Width <= 1) return TStrip{X1, Y1, X2 + 1, Y2 + 1, Vertical};
        const double H = Width / 2.0;
        return TStrip{X1 + 0.5 - H, Y1 + 0.5 - H, X2 + 0.5 + H, Y2 + 0.5 + H, Vertical};
    }

    // Draws a strip on the device pixels the grid gives it (a hairline: one pixel across).
    void DrawStrip(const TStrip& S, bool Hairline, const QColor& Color)
    {
        const QRect D = Hairline ? FGrid.Hairline(S.L, S.T, S.R, S.B, S.Vertical) : FGrid.Area(S.L, S.T, S.R, S.B);
        FP.fillRect(FGrid.World(D), Color);
    }

    // A horizontal or vertical line on a raster output: solid ones as their strip of device
    // pixels; dashed ones through the centre of those pixels across, as the pen draws them.
    void GridLine(TPoint A, TPoint B, const TPenState& S)
    {
        const TStrip Strip = PenStrip(A.X, A.Y, B.X, B.Y, S.Width);
        const bool Hairline = S.Width <= 1;
        if (S.Style == psSolid) return DrawStrip(Strip, Hairline, ToQColor(S.Color));
        const QRect D = Hairline ? FGrid.Hairline(Strip.L, Strip.T, Strip.R, Strip.B, Strip.Vertical)
                                 : FGrid.Area(Strip.L, Strip.T, Strip.R, Strip.B);
        const QPointF Centre = FGrid.World(QPointF(D.left() + D.width() / 2.0, D.top() + D.height() / 2.0));
        if (Strip.Vertical)
            FP.drawLine(QPointF(Centre.x(), A.Y + 0.5), QPointF(Centre.x(), B.Y + 0.5));
        else
            FP.drawLine(QPointF(A.X + 0.5, Centre.y()), QPointF(B.X + 0.5, Centre.y()));
    }

    // A rectangle's solid outline on a raster output: its four sides as strips, each centred on
    // the centres of the outermost pixels inside the rectangle.
    void GridOutline(const TRect& Box, const TPenState& S)
    {
        const double L = std::min(Box.Left, Box.Right), R = std::max(Box.Left, Box.Right) - 1;
        const double T = std::min(Box.Top, Box.Bottom), B = std::max(Box.Top, Box.Bottom) - 1;
        const bool Hairline = S.Width <= 1;
        const QColor Color = ToQColor(S.Color);
        DrawStrip(PenStrip(L, T, L, B, S.Width), Hairline, Color);
        DrawStrip(PenStrip(L, T, R, T, S.Width), Hairline, Color);
        DrawStrip(PenStrip(R, T, R, B, S.Width), Hairline, Color);
        DrawStrip(PenStrip(L, B, R, B, S.Width), Hairline, Color);
    }

    // Fills a rectangle or the ellipse in it with a brush; the painter's brush stays empty.
    void Fill(const TBrushState& B, const QRectF& R, bool IsEllipse)
    {
        if (B.Style == bsClear || R.isEmpty()) return;
        if (B.Style == bsSolid) {
            if (!IsEllipse) {
                FP.fillRect(R, ToQColor(B.Color));
                return;
            }
            FP.setPen(Qt::NoPen);
            FCurrentPen = -1;
            FP.setBrush(ToQColor(B.Color));
            FP.drawEllipse(R);
            FP.setBrush(Qt::NoBrush);
            return;
        }
        // Hatches are lines, so that they look alike in every output (pattern brushes do not
        // scale in PDF).
        FP.save();
        QPainterPath Shape;
        if (IsEllipse)
            Shape.addEllipse(R);
        else
            Shape.addRect(R);
        FP.setClipPath(Shape, FP.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        QPen Pen(ToQColor(B.Color), FHatch.Width);
        Pen.setCapStyle(Qt::FlatCap);
        if (FHatch.Width * FScale < 1) {
            Pen.setWidthF(1);
            Pen.setCosmetic(true);
        }
        FP.setPen(Pen);
        const double S = FHatch.Spacing, Half = FHatch.Width / 2;
        const double L = R.left(), T = R.top(), Rt = R.right(), Bt = R.bottom();
        if (HasHorizontal(B.Style))
            for (double Y = std::floor(T / S) * S + Half; Y < Bt + Half; Y += S)
                FP.drawLine(QPointF(L, Y), QPointF(Rt, Y));
        if (HasVertical(B.Style))
            for (double X = std::floor(L / S) * S + Half; X < Rt + Half; X += S)
                FP.drawLine(QPointF(X, T), QPointF(X, Bt));
        if (HasFDiagonal(B.Style))  // x - y = C
            for (double C = std::floor((L - Bt) / S) * S; C < Rt - T + S; C += S)
                FP.drawLine(QPointF(T + C - Half, T - Half), QPointF(Bt + C + Half, Bt + Half));
        if (HasBDiagonal(B.Style))  // x + y = C
            for (double C = std::floor((L + T) / S) * S; C < Rt + Bt + S; C += S)
                FP.drawLine(QPointF(C - T + Half, T - Half), QPointF(C - Bt - Half, Bt + Half));
        FP.restore();  // clip, pen and brush as they were
    }

    void SetClip(int32_t Clip)
    {
        if (Clip == FCurrentClip) return;
        FCurrentClip = Clip;
        if (FCallerClipped)
            FP.setClipPath(FCallerClip);
        else if (Clip < 0)
            FP.setClipping(false);
        if (Clip < 0) return;
        TPageOp Probe;
        Probe.Clip = Clip;
        const TRect& R = *FPage.Clip(Probe);
        QRectF Area(R.Left, R.Top, std::max(0, R.Width()), std::max(0, R.Height()));
        if (FGrid.On()) {
            // The clip's edges on the same device pixel edges as the fills' (without their
            // minimum of a pixel).
            const int L = FGrid.EdgeX(Area.left()), T = FGrid.EdgeY(Area.top());
            const int W = std::max(0, FGrid.EdgeX(Area.right()) - L), H = std::max(0, FGrid.EdgeY(Area.bottom()) - T);
            Area = FGrid.World(QRect(L, T, W, H));
            if (W == 0 || H == 0) Area = QRectF(Area.topLeft(), QSizeF(0, 0));
        }
        FP.setClipRect(Area, FCallerClipped ? Qt::IntersectClip : Qt::ReplaceClip);
    }

    // Sets the op's pen; false when it draws nothing.
    bool UsePen(uint32_t Index)
    {
        const TPenState& S = FStyles.Pen(Index);
        if (S.Style == psClear) return false;
        if (FCurrentPen == static_cast<int64_t>(Index)) return true;
        FCurrentPen = Index;
        FP.setPen(MakePen(S));
        return true;
    }

    QPen MakePen(const TPenState& S) const
    {
        QPen P(ToQColor(S.Color));
        P.setJoinStyle(Qt::MiterJoin);
        if (S.Width <= 1 || S.Width * FScale < 1) {
            // A hairline is one device pixel at any scale: a cosmetic pen of width 1 (never 0,
            // which PDF viewers draw as thin as they like). PDF gets "1 w" at the page's
            // resolution. So is a wider line that the scale makes thinner than one device pixel
            // (a preview zoomed out, a PNG below the page's resolution): drawn to scale it would
            // be a faint grey, or vanish.
            P.setWidthF(1.0);
            P.setCosmetic(true);
            P.setCapStyle(Qt::SquareCap);
        } else {
            P.setWidthF(S.Width);
            P.setCosmetic(false);
            P.setCapStyle(Qt::FlatCap);  // lines are lengthened instead (see Draw)
        }
        if (S.Style != psSolid) {
            const std::vector<double> Dashes = DashPattern(S, FPage.Dpi());
            // Qt counts a pattern in pen widths: device pixels for a cosmetic pen.
            const double QtUnit = P.isCosmetic() ? 1.0 / FScale : P.widthF();
            QList<qreal> Pattern;
            for (double V : Dashes) Pattern.append(V / QtUnit);
            P.setDashPattern(Pattern);
            P.setCapStyle(Qt::FlatCap);
        }
        return P;
    }

    const TRecordedPage& FPage;
    const TPageStyles& FStyles;
    QPainter& FP;
    qreal FScale;
    THatch FHatch;
    QTransform FBase;
    TPixelGrid FGrid;
    bool FCallerClipped = false;
    QPainterPath FCallerClip;
    int32_t FCurrentClip = -1;
    int64_t FCurrentPen = -1;
    const graphics_detail::TFontFace* FCurrentFace = nullptr;
};

}  // namespace

void graphics_qt::ReplayPage(const TRecordedPage& Page, QPainter& Painter, qreal Scale)
{
    if (!(Scale > 0)) throw EInvalidGraphicOperation("A replay scale must be positive");
    TReplayer(Page, Painter, Scale).Run();
}

// ---- files ----------------------------------------------------------------------------------

namespace graphics_detail {

// Encodes page images as PNG and writes them on a thread of its own, one image at a time
// while the next page is drawn. An error of a write is raised by the next Write or by Finish.
class TPageImageWriter {
public:
    TPageImageWriter() = default;
    ~TPageImageWriter() { Wait(); }
    TPageImageWriter(const TPageImageWriter&) = delete;
    TPageImageWriter& operator=(const TPageImageWriter&) = delete;

    void Write(const QImage& Image, int Dpi, const std::string& Path, const std::string& Name)
    {
        Finish();
        FWorker = std::thread([this, Image, Dpi, Path, Name] {
            try {
                TPngImage In;
                In.Bits = Image.constBits();
                In.Width = Image.width();
                In.Height = Image.height();
                In.Stride = static_cast<int>(Image.bytesPerLine());
                In.Grey = Image.format() == QImage::Format_Grayscale8;
                In.Dpi = Dpi;
                const std::string& Png = FEncoder.Encode(In);
                std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
                Out.write(Png.data(), static_cast<std::streamsize>(Png.size()));
                Out.close();
                if (!Out) throw EOutputError("Cannot write PNG file \"" + Name + "\"");
            } catch (...) {
                FError = std::current_exception();
            }
        });
    }
    // Waits for the last image; raises what went wrong with it.
    void Finish()
    {
        Wait();
        if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
    }

private:
    void Wait()
    {
        if (FWorker.joinable()) FWorker.join();
    }
    TPngEncoder FEncoder;
    std::thread FWorker;
    std::exception_ptr FError;
};

// Runs Work on a thread of Qt's global thread pool and waits for it. Qt's raster engine splits
// a large fill (the outline of a text at print resolutions is one) over that pool unless it runs
// on one of its threads: at 600 dpi the handing over costs more than the filling. Run inline
// where the pool cannot take it (this is one of its threads already).
void OnPoolThread(const std::function<void()>& Work)
{
    QThreadPool* Pool = QThreadPool::globalInstance();
    if (!Pool || Pool->contains(QThread::currentThread())) return Work();
    std::promise<void> Done;
    Pool->start([&] {
        try {
            Work();
            Done.set_value();
        } catch (...) {
            Done.set_exception(std::current_exception());
        }
    });
    Done.get_future().get();
}

bool IsGrey(TColor C) { return (C & 0xFF) == ((C >> 8) & 0xFF) && (C & 0xFF) == ((C >> 16) & 0xFF); }

// Whether everything the page draws is grey (black and white included): its image can then be
// drawn and written with a byte a pixel.
bool PageIsGrey(const TRecordedPage& Page)
{
    const TPageStyles& S = Page.Styles();
    for (const TPageOp& Op : Page.Ops()) {
        switch (Op.Kind()) {
        case TPageOpKind::Fill:
            if (!IsGrey(S.Brush(Op.Brush).Color)) return false;
            break;
        case TPageOpKind::Line:
            if (!IsGrey(S.Pen(Op.Pen).Color)) return false;
            break;
        case TPageOpKind::Rect:
        case TPageOpKind::Ellipse:
            if (!IsGrey(S.Pen(Op.Pen).Color) || !IsGrey(S.Brush(Op.Brush).Color)) return false;
            break;
        case TPageOpKind::Text:
            if (!IsGrey(Op.Color)) return false;
            break;
        case TPageOpKind::Picture: return false;
        }
    }
    return true;
}

}  // namespace graphics_detail

using graphics_detail::CheckPages;

namespace {

QString QPath(const std::string& S) { return QString::fromUtf8(S.c_str()); }

QPageSize PaperSize(const TRecordedPage& Page, QPageSize::SizeMatchPolicy Policy)
{
    return QPageSize(QSizeF(Page.PaperWidthMM(), Page.PaperHeightMM()), QPageSize::Millimeter, QString(), Policy);
}

}  // namespace

void ExportPdf(TPageSpan Pages, const std::string& FileName, const TPdfOptions& Options)
{
    TOutputFiles Files;
    ExportPdf(Pages, Files, FileName, Options);
    Files.Commit();
}

void ExportPdf(TPageSpan Pages, TOutputFiles& Files, const std::string& FileName, const TPdfOptions& Options)
{
    CheckPages(Pages, "PDF");
    TPageSource Source;
    Source.Count = Pages.size();
    // The span's pages live as long as the export: shared pointers that own nothing.
    Source.Get = [Pages](size_t I) { return std::shared_ptr<const TRecordedPage>(std::shared_ptr<void>(), Pages[I]); };
    ExportPdf(Source, Files, FileName, Options);
}

void ExportPdf(const TPageSource& Pages, TOutputFiles& Files, const std::string& FileName, const TPdfOptions& Options)
{
    graphics_detail::WritePdf(Pages, Files.Add(FileName), FileName, Options);
}

std::vector<std::string> ExportPng(TPageSpan Pages, const std::string& Target, int FirstNumber, int Dpi)
{
    TOutputFiles Files;
    auto Names = ExportPng(Pages, Files, Target, FirstNumber, Dpi);
    Files.Commit();
    return Names;
}

std::vector<std::string> ExportPng(TPageSpan Pages, TOutputFiles& Files, const std::string& Target, int FirstNumber,
                                   int Dpi)
{
    CheckPages(Pages, "PNG");
    if (Dpi < 0) throw EOutputError("A PNG resolution cannot be negative (" + std::to_string(Dpi) + ")");
    graphics_qt::EnsureGuiApplication();
    const std::vector<std::string> Names = PageFileNames(Target, "png", FirstNumber, static_cast<int>(Pages.size()));
    // Pages are drawn here, one after another, and encoded and written on a second thread
    // meanwhile (encoding takes most of the time).
    QImage Images[2];
    graphics_detail::TPageImageWriter Writer;
    for (size_t I = 0; I < Pages.size(); ++I) {
        const TRecordedPage& Page = *Pages[I];
        const int OutDpi = Dpi > 0 ? Dpi : Page.Dpi();
        const double Scale = static_cast<double>(OutDpi) / Page.Dpi();
        const double W = std::ceil(Page.Width() * Scale - 1e-9), H = std::ceil(Page.Height() * Scale - 1e-9);
        const std::string PageName = "Page " + std::to_string(FirstNumber + static_cast<int>(I));
        if (W < 1 || H < 1)
            throw EOutputError(PageName + " has no area at " + std::to_string(OutDpi) + " dpi (\"" + Names[I] + "\")");
        if (W * H > 1.0e9)
            throw EOutputError(PageName + " is too large for a PNG at " + std::to_string(OutDpi) + " dpi (\"" +
                               Names[I] + "\")");
        // Two images take turns, so that a page is drawn while the one before is written.
        QImage& Image = Images[I % 2];
        const QImage::Format Format =
            graphics_detail::PageIsGrey(Page) ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
        if (Image.width() != static_cast<int>(W) || Image.height() != static_cast<int>(H) || Image.format() != Format)
            Image = QImage(static_cast<int>(W), static_cast<int>(H), Format);
        if (Image.isNull()) throw EOutputError("Not enough memory for the PNG \"" + Names[I] + "\"");
        graphics_detail::OnPoolThread([&] {
            Image.fill(Qt::white);
            QPainter Painter(&Image);
            graphics_qt::ReplayPage(Page, Painter, Scale);
        });
        Writer.Write(Image, OutDpi, Files.Add(Names[I], true), Names[I]);
        graphics_detail::PageDone(static_cast<int>(I + 1), static_cast<int>(Pages.size()),
                                  "PNG file \"" + Names[I] + "\"");
    }
    Writer.Finish();
    return Names;
}

namespace {

// ---- SVG ------------------------------------------------------------------------------------
// Written directly rather than through Qt's SVG generator, which drops clipping.

std::string Num(double V)
{
    if (V == std::floor(V) && std::abs(V) < 1e15) return std::to_string(static_cast<long long>(V));
    char Buf[40];
    std::snprintf(Buf, sizeof Buf, "%.4f", V);
    std::string S = Buf;
    while (S.back() == '0') S.pop_back();
    if (S.back() == '.') S.pop_back();
    return S;
}

// Valid UTF-8 XML character data: malformed bytes and control characters XML cannot hold become
// U+FFFD.
std::string XmlText(std::string_view Text)
{
    const QString Q = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    std::string R;
    for (const char Ch : Q.toStdString()) {
        const unsigned char C = static_cast<unsigned char>(Ch);
        switch (C) {
        case '&': R += "&amp;"; break;
        case '<': R += "&lt;"; break;
        case '>': R += "&gt;"; break;
        case '"': R += "&quot;"; break;
        default:
            if (C < 0x20 && C != '\t' && C != '\n' && C != '\r')
                R += "\xEF\xBF\xBD";
            else
                R += Ch;
        }
    }
    return R;
}

std::string SvgColor(TColor C)
{
    char Buf[8];
    std::snprintf(Buf, sizeof Buf, "#%02x%02x%02x", C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
    return Buf;
}

class TSvgWriter {
public:
    TSvgWriter(const TRecordedPage& Page, const std::string& Title)
        : FPage(Page), FStyles(Page.Styles()), FHatch(Page.Dpi()), FTitle(Title)
    {
    }

    std::string Write()
    {
        std::string Body;
        for (const TPageOp& Op : FPage.Ops()) Body += Element(Op);
        std::string S = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        S += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + Num(FPage.PaperWidthMM()) +
             "mm\" height=\"" + Num(FPage.PaperHeightMM()) + "mm\" viewBox=\"0 0 " + std::to_string(FPage.Width()) +
             " " + std::to_string(FPage.Height()) + "\">\n";
        S += "<title>" + XmlText(FTitle) + "</title>\n";
        if (!FDefs.empty()) S += "<defs>\n" + FDefs + "</defs>\n";
        S += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(FPage.Width()) + "\" height=\"" +
             std::to_string(FPage.Height()) + "\" fill=\"#ffffff\"/>\n";
        S += Body;
        S += "</svg>\n";
        return S;
    }

private:
    std::string Element(const TPageOp& Op)
    {
        const std::string Clip = ClipAttr(Op);
        double L = 0, T = 0, W = 0, H = 0;
        if (Op.HasBox()) {
            const TRect B = Op.Box();
            L = std::min(B.Left, B.Right);
            T = std::min(B.Top, B.Bottom);
            W = std::abs(B.Right - B.Left);
            H = std::abs(B.Bottom - B.Top);
        }
        std::string S;
        switch (Op.Kind()) {
        case TPageOpKind::Fill: S += FillElement(FStyles.Brush(Op.Brush), L, T, W, H, false, Clip); break;
        case TPageOpKind::Line: {
            const TPenState& P = FStyles.Pen(Op.Pen);
            if (P.Style == psClear) break;
            const TPoint From = Op.From(), To = Op.To();
            S += "<line x1=\"" + Num(From.X + 0.5) + "\" y1=\"" + Num(From.Y + 0.5) + "\" x2=\"" + Num(To.X + 0.5) +
                 "\" y2=\"" + Num(To.Y + 0.5) + "\" fill=\"none\"" + Stroke(P) + Clip + "/>\n";
            break;
        }
        case TPageOpKind::Rect:
        case TPageOpKind::Ellipse: {
            const bool IsEllipse = Op.Kind() == TPageOpKind::Ellipse;
            S += FillElement(FStyles.Brush(Op.Brush), L, T, W, H, IsEllipse, Clip);
            const TPenState& P = FStyles.Pen(Op.Pen);
            if (P.Style == psClear) break;
            const double OL = L + 0.5, OT = T + 0.5, OW = std::max(0.0, W - 1), OH = std::max(0.0, H - 1);
            if (IsEllipse)
                S += "<ellipse cx=\"" + Num(OL + OW / 2) + "\" cy=\"" + Num(OT + OH / 2) + "\" rx=\"" + Num(OW / 2) +
                     "\" ry=\"" + Num(OH / 2) + "\" fill=\"none\"" + Stroke(P) + Clip + "/>\n";
            else
                S += "<rect x=\"" + Num(OL) + "\" y=\"" + Num(OT) + "\" width=\"" + Num(OW) + "\" height=\"" + Num(OH) +
                     "\" fill=\"none\"" + Stroke(P) + " stroke-linejoin=\"miter\"" + Clip + "/>\n";
            break;
        }
        case TPageOpKind::Text: {
            const TFontState& F = FStyles.Font(Op.Font);
            const auto& Face = graphics_detail::FontFace(F.Name, F.Style);
            const double Em = F.Size * static_cast<double>(FPage.Dpi()) / 72.0;
            const double K = Em / graphics_detail::TFontFace::ReferencePixels;
            const std::string_view Text = FPage.Text(Op);
            const QString Family = Face.Font.family();
            const char* Generic = Family.contains("Mono")                                ? "monospace"
                                  : Family.contains("Serif") && !Family.contains("Sans") ? "serif"
                                                                                         : "sans-serif";
            const TPoint Pos = Op.TextPos();
            S += "<text x=\"" + Num(Pos.X) + "\" y=\"" + Num(Pos.Y + Face.Ascent * K) + "\" font-family=\"'" +
                 XmlText(Family.toStdString()) + "', '" + XmlText(F.Name) + "', " + Generic + "\" font-size=\"" +
                 Num(Em) + "\"";
            if (F.Style.Contains(fsBold)) S += " font-weight=\"bold\"";
            if (F.Style.Contains(fsItalic)) S += " font-style=\"italic\"";
            if (F.Style.Contains(fsUnderline) || F.Style.Contains(fsStrikeOut)) {
                S += " text-decoration=\"";
                if (F.Style.Contains(fsUnderline)) S += "underline";
                if (F.Style.Contains(fsUnderline) && F.Style.Contains(fsStrikeOut)) S += " ";
                if (F.Style.Contains(fsStrikeOut)) S += "line-through";
                S += "\"";
            }
            // The viewer's font may differ: keep the measured width.
            const double Advance = Face.Advance(Text) * K;
            if (Advance > 0) S += " textLength=\"" + Num(Advance) + "\" lengthAdjust=\"spacing\"";
            S += " fill=\"" + SvgColor(Op.Color) + "\" xml:space=\"preserve\"" + Clip + ">" + XmlText(Text) +
                 "</text>\n";
            break;
        }
        case TPageOpKind::Picture: {
            const std::shared_ptr<const TPictureData> Held = FStyles.Picture(Op.PictureIndex());
            const TPictureData& P = *Held;
            if (!P.Valid() || W <= 0 || H <= 0) break;
            const char* Type = P.Format == TPictureFormat::Png    ? "image/png"
                               : P.Format == TPictureFormat::Jpeg ? "image/jpeg"
                                                                  : "image/svg+xml";
            S += "<image x=\"" + Num(L) + "\" y=\"" + Num(T) + "\" width=\"" + Num(W) + "\" height=\"" + Num(H) +
                 "\" preserveAspectRatio=\"none\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:href=\"data:" +
                 Type + ";base64," + graphics_detail::PictureBytes(P).toBase64().toStdString() + "\"" + Clip + "/>\n";
            break;
        }
        }
        return S;
    }

    std::string Stroke(const TPenState& P) const
    {
        const bool Hairline = P.Width <= 1;
        std::string S = " stroke=\"" + SvgColor(P.Color) + "\" stroke-width=\"" + Num(Hairline ? 1 : P.Width) + "\"";
        if (P.Style == psSolid) return S + " stroke-linecap=\"square\"";
        std::string Dashes;
        for (double V : DashPattern(P, FPage.Dpi())) Dashes += (Dashes.empty() ? "" : ",") + Num(V);
        return S + " stroke-linecap=\"butt\" stroke-dasharray=\"" + Dashes + "\"";
    }

    std::string FillElement(const TBrushState& B, double L, double T, double W, double H, bool IsEllipse,
                            const std::string& Clip)
    {
        if (B.Style == bsClear || W <= 0 || H <= 0) return "";
        const std::string Fill = B.Style == bsSolid ? SvgColor(B.Color) : "url(#" + Pattern(B) + ")";
        if (IsEllipse)
            return "<ellipse cx=\"" + Num(L + W / 2) + "\" cy=\"" + Num(T + H / 2) + "\" rx=\"" + Num(W / 2) +
                   "\" ry=\"" + Num(H / 2) + "\" fill=\"" + Fill + "\" stroke=\"none\"" + Clip + "/>\n";
        return "<rect x=\"" + Num(L) + "\" y=\"" + Num(T) + "\" width=\"" + Num(W) + "\" height=\"" + Num(H) +
               "\" fill=\"" + Fill + "\" stroke=\"none\"" + Clip + "/>\n";
    }

    // A hatch pattern, lined up with the page as the painter's hatches are.
    std::string Pattern(const TBrushState& B)
    {
        const std::string Id = "h" + std::to_string(B.Style) + "_" + SvgColor(B.Color).substr(1);
        if (FPatterns.insert(Id).second) {
            const double S = FHatch.Spacing, W = FHatch.Width, Half = W / 2;
            std::string D;
            auto Seg = [&](double X1, double Y1, double X2, double Y2) {
                D += "M" + Num(X1) + "," + Num(Y1) + " L" + Num(X2) + "," + Num(Y2) + " ";
            };
            if (HasHorizontal(B.Style)) Seg(0, Half, S, Half);
            if (HasVertical(B.Style)) Seg(Half, 0, Half, S);
            if (HasFDiagonal(B.Style)) {
                Seg(-W, -W, S + W, S + W);
                Seg(S - W, -W, S + W, W);
                Seg(-W, S - W, W, S + W);
            }
            if (HasBDiagonal(B.Style)) {
                Seg(-W, S + W, S + W, -W);
                Seg(-W, W, W, -W);
                Seg(S - W, S + W, S + W, S - W);
            }
            D.pop_back();
            FDefs += "<pattern id=\"" + Id + "\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"" + Num(S) +
                     "\" height=\"" + Num(S) + "\"><path d=\"" + D + "\" fill=\"none\" stroke=\"" + SvgColor(B.Color) +
                     "\" stroke-width=\"" + Num(W) + "\"/></pattern>\n";
        }
        return Id;
    }

    std::string ClipAttr(const TPageOp& Op)
    {
        const TRect* R = FPage.Clip(Op);
        if (!R) return "";
        const std::string Id = "c" + std::to_string(Op.Clip);
        if (FClips.insert(Op.Clip).second)
            FDefs += "<clipPath id=\"" + Id + "\"><rect x=\"" + Num(R->Left) + "\" y=\"" + Num(R->Top) + "\" width=\"" +
                     Num(std::max(0, R->Width())) + "\" height=\"" + Num(std::max(0, R->Height())) +
                     "\"/></clipPath>\n";
        return " clip-path=\"url(#" + Id + ")\"";
    }

    const TRecordedPage& FPage;
    const TPageStyles& FStyles;
    THatch FHatch;
    std::string FTitle;
    std::string FDefs;
    std::set<std::string> FPatterns;
    std::set<int32_t> FClips;
};

}  // namespace

std::vector<std::string> ExportSvg(TPageSpan Pages, const std::string& Target, int FirstNumber)
{
    TOutputFiles Files;
    auto Names = ExportSvg(Pages, Files, Target, FirstNumber);
    Files.Commit();
    return Names;
}

std::vector<std::string> ExportSvg(TPageSpan Pages, TOutputFiles& Files, const std::string& Target, int FirstNumber)
{
    CheckPages(Pages, "SVG");
    graphics_qt::EnsureGuiApplication();
    const std::vector<std::string> Names = PageFileNames(Target, "svg", FirstNumber, static_cast<int>(Pages.size()));
    for (size_t I = 0; I < Pages.size(); ++I) {
        const std::string Text =
            TSvgWriter(*Pages[I], "Page " + std::to_string(FirstNumber + static_cast<int>(I))).Write();
        const std::string Temp = Files.Add(Names[I], true);
        std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
        if (!Out) throw EOutputError("Cannot create SVG file \"" + Names[I] + "\"");
        Out << Text;
        Out.close();
        if (!Out) throw EOutputError("Cannot write SVG file \"" + Names[I] + "\"");
        graphics_detail::PageDone(static_cast<int>(I + 1), static_cast<int>(Pages.size()),
                                  "SVG file \"" + Names[I] + "\"");
    }
    return Names;
}

// ---- printers -------------------------------------------------------------------------------

std::vector<std::string> PrinterNames()
{
    graphics_qt::EnsureGuiApplication();
    std::vector<std::string> Names;
    for (const QString& N : QPrinterInfo::availablePrinterNames()) Names.push_back(N.toStdString());
    return Names;
}

std::string DefaultPrinterName()
{
    graphics_qt::EnsureGuiApplication();
    return QPrinterInfo::defaultPrinterName().toStdString();
}

void graphics_qt::PrintOnPrinter(TPageSpan Pages, const TPrintOptions& Options)
{
    graphics_qt::EnsureGuiApplication();

    std::unique_ptr<QPrinter> Printer;
    TOutputFiles Files;
    std::string Where;
    if (!Options.OutputFile.empty()) {
        Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        Printer->setOutputFormat(QPrinter::PdfFormat);
        Printer->setOutputFileName(QPath(Files.Add(Options.OutputFile)));
        Where = "file \"" + Options.OutputFile + "\"";
    } else {
        const QPrinterInfo Info = Options.PrinterName.empty() ? QPrinterInfo::defaultPrinter()
                                                              : QPrinterInfo::printerInfo(QPath(Options.PrinterName));
        if (Info.isNull()) {
            std::string Known;
            for (const std::string& N : PrinterNames()) Known += (Known.empty() ? "" : ", ") + N;
            if (Options.PrinterName.empty())
                throw EPrinterError(Known.empty() ? "No printer is installed"
                                                  : "There is no default printer (printers: " + Known + ")");
            throw EPrinterError("Printer \"" + Options.PrinterName + "\" is not available (" +
                                (Known.empty() ? std::string("no printer is installed") : "printers: " + Known) + ")");
        }
        Printer = std::make_unique<QPrinter>(Info, QPrinter::HighResolution);
        Where = "printer \"" + Info.printerName().toStdString() + "\"";
    }
    Printer->setDocName(QPath(Options.DocumentName));
    Printer->setCopyCount(Options.Copies);
    Printer->setCollateCopies(Options.Collate);
    if (Options.PaperSource >= 0 && Options.PaperSource <= QPrinter::Cassette)
        Printer->setPaperSource(static_cast<QPrinter::PaperSource>(Options.PaperSource));
    Printer->setDuplex(Options.Duplex == TDuplexMode::LongSide    ? QPrinter::DuplexLongSide
                       : Options.Duplex == TDuplexMode::ShortSide ? QPrinter::DuplexShortSide
                                                                  : QPrinter::DuplexNone);
    Printer->setFullPage(true);
    Printer->setResolution(Pages.front()->Dpi());
    Printer->setPageSize(PaperSize(*Pages.front(), QPageSize::FuzzyMatch));
    Printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);

    QPainter Painter;
    if (!Painter.begin(Printer.get())) throw EPrinterError("Cannot start printing on " + Where);
    for (size_t I = 0; I < Pages.size(); ++I) {
        if (I > 0) {
            Printer->setPageSize(PaperSize(*Pages[I], QPageSize::FuzzyMatch));
            if (!Printer->newPage()) {
                Painter.end();
                throw EPrinterError("Printing on " + Where + " failed at page " + std::to_string(I + 1));
            }
        }
        graphics_qt::ReplayPage(*Pages[I], Painter, static_cast<qreal>(Printer->resolution()) / Pages[I]->Dpi());
        try {
            graphics_detail::PageDone(static_cast<int>(I + 1), static_cast<int>(Pages.size()), "Printing on " + Where);
        } catch (...) {
            Printer->abort();
            Painter.end();
            throw;
        }
    }
    if (!Painter.end()) throw EPrinterError("Printing on " + Where + " failed");
    Files.Commit();
}

}  // namespace vela
