/*
 * Shows the report's page at a zoom inside a fixed-size widget and turns mouse, key and drop
 * events into calls on the design model. Rebuild records the report and its bands once, at zoom
 * 100 in page pixels, and fixes the band stack in FBands; paintEvent replays that recording scaled
 * and then draws the grid, the handles and a dashed preview of the drag on top. Refresh only sets
 * FDirty, and Page, a press, a drag move and a drop rebuild first, so that hit tests and PageRect
 * use the current bands. A left press picks the kind of drag in FDrag, moves only repaint, and the
 * release commits the drag to the model inside Guarded, which passes a thrown std::exception to
 * OnError.
 */
#include "DesignSurface.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "DBTables.h"
#include "GraphicsQt.h"
#include "QRLabels.h"

namespace vela {

namespace {

constexpr int Margin = 24;     // grey around the page, in widget pixels
constexpr int HandleSize = 6;  // a selection handle's side, in widget pixels

// Half-open test: a point on the Right or Bottom edge is outside, so a rect 10 wide at Left 0
// holds X 0 to 9.
bool Contains(const TRect& R, TPoint P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }

// Corners may come in any order: (30,5) and (10,20) give Left 10, Top 5, Right 30, Bottom 20, so a
// box dragged up or left still has a positive size.
TRect Normalised(TPoint A, TPoint B)
{
    return Rect(std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y));
}

}  // namespace

TDesignSurface::TDesignSurface(TDesignModel& Model, QWidget* Parent) : QWidget(Parent), FModel(Model)
{
    // StrongFocus lets the arrow keys and Escape reach keyPressEvent; mousePressEvent also takes
    // focus on every click.
    setFocusPolicy(Qt::StrongFocus);
    // Needed for fields dragged in from the field tree; dragEnterEvent then filters by MIME type.
    setAcceptDrops(true);
    // Without tracking, move events arrive only while a button is held, which is all
    // mouseMoveEvent needs.
    setMouseTracking(false);
    setAutoFillBackground(false);
    // Sizes the widget before the first paint; with no report yet the page area is 400 by 300 plus
    // the margins.
    UpdateSize();
}

TDesignSurface::~TDesignSurface() = default;

void TDesignSurface::SetZoom(int Percent)
{
    // Out-of-range values are held at the ends: the zoom-in step from 400 asks for 500 and stays
    // at 400, and 10 becomes 25.
    FZoom = std::clamp(Percent, 25, 400);
    UpdateSize();
    update();
}

void TDesignSurface::Refresh()
{
    // Only marks the recording stale; the size is updated at once from the report, while the
    // rebuild waits for the next Page, press or drag, so several changes cost one rebuild.
    FDirty = true;
    UpdateSize();
    update();
}

void TDesignSurface::UpdateSize()
{
    const TCustomQuickRep* R = FModel.Doc().Report();
    const double S = FZoom / 100.0;
    // A page beyond what a widget can be (a report given a width of millions) is shown cut.
    const double Most = QWIDGETSIZE_MAX - 2 * Margin;
    // For example, a report 794 wide at 150 % gives ceil(1191) = 1191 pixels; a report of width 0
    // still gets at least 1 pixel.
    const int W = R ? static_cast<int>(std::clamp(std::ceil(R->Width() * S), 1.0, Most)) : 400;
    const int H = R ? static_cast<int>(std::clamp(std::ceil(R->Height() * S), 1.0, Most)) : 300;
    // A fixed size lets the enclosing scroll area scroll over the whole page and its margins.
    setFixedSize(W + 2 * Margin, H + 2 * Margin);
}

void TDesignSurface::Rebuild()
{
    // Cleared before the checks, so a report with no area leaves no page and no bands: Page then
    // returns null and paintEvent shows a message.
    FDirty = false;
    FPage.reset();
    FBands.clear();
    TCustomQuickRep* R = FModel.Doc().Report();
    if (!R || R->Width() <= 0 || R->Height() <= 0) return;
    // The band stack is laid out before painting, because each band is painted at its origin in
    // that stack.
    FBands = BandLayout(*R);
    // Recorded at zoom 100 and 96 per inch in page pixels; the zoom is applied only when
    // paintEvent replays the page.
    FPage = std::make_unique<TRecordedPage>(R->Width(), R->Height(), 96);
    TCanvas Canvas;
    Canvas.SetPage(FPage.get());
    // Right and Bottom are one past the report's width and height, so under half-open rules the
    // report's last column and row are inside.
    const TRect Paper = Rect(0, 0, R->Width() + 1, R->Height() + 1);
    // The report is painted first at the page origin and each band after it at its stacked origin,
    // so band drawing lands over the report's own.
    PaintControl(Canvas, *R, TPoint{0, 0}, Paper, false);
    for (const TBandPlace& P : FBands) PaintControl(Canvas, *P.Band, P.Origin, Paper, true);
    // The canvas lets go of FPage before it is destroyed.
    Canvas.SetPage(nullptr);
    // Called after FPage is in place and FDirty is cleared, so a handler that calls Page does not
    // rebuild again.
    if (OnRedrawn) OnRedrawn();
}

const TRecordedPage* TDesignSurface::Page()
{
    // Lazy: the recording is made only when someone needs it after a change.
    if (FDirty) Rebuild();
    return FPage.get();
}

QPoint TDesignSurface::ToWidget(TPoint P) const
{
    const double S = FZoom / 100.0;
    // Scale first, then shift by the margin: at 150 % the page point (10, 0) maps to the widget
    // point (39, 24).
    return QPoint(Margin + static_cast<int>(std::lround(P.X * S)), Margin + static_cast<int>(std::lround(P.Y * S)));
}

TPoint TDesignSurface::ToPage(QPoint P) const
{
    const double S = FZoom / 100.0;
    // Inverse of ToWidget, rounded down, so points in the margin give negative page coordinates;
    // at 150 % widget x 40 gives floor(16 / 1.5) = 10.
    return TPoint{static_cast<int>(std::floor((P.x() - Margin) / S)),
                  static_cast<int>(std::floor((P.y() - Margin) / S))};
}

TRect TDesignSurface::PageRect(const TControl& Control) const
{
    // The report spans the page from its origin.
    if (dynamic_cast<const TCustomQuickRep*>(&Control)) return Rect(0, 0, Control.Width(), Control.Height());
    // Only bands in FBands and controls whose parent is one of them are found, so the result
    // follows the stack of the last Rebuild.
    for (const TBandPlace& P : FBands) {
        if (P.Band == &Control) return Bounds(P.Origin.X, P.Origin.Y, Control.Width(), Control.Height());
        // A control's Left and Top are relative to its band, so the band's origin in the stack is
        // added.
        if (Control.Parent() == P.Band)
            return Bounds(P.Origin.X + Control.Left(), P.Origin.Y + Control.Top(), Control.Width(), Control.Height());
    }
    // Anything else gets an empty rect at the origin, which no point is inside.
    return Rect(0, 0, 0, 0);
}

TQRCustomBand* TDesignSurface::BandAt(TPoint P) const
{
    // A band of height 0 is treated as 1 high so it can still be clicked; the first band in stack
    // order that holds the point wins.
    for (const TBandPlace& B : FBands)
        if (Contains(Bounds(B.Origin.X, B.Origin.Y, B.Band->Width(), std::max(B.Band->Height(), 1)), P)) return B.Band;
    return nullptr;
}

TControl* TDesignSurface::ControlAt(TPoint P) const
{
    TQRCustomBand* Band = BandAt(P);
    if (!Band) return nullptr;
    // Searched from the last control back, so where controls overlap the one later in the band's
    // list is picked.
    for (int I = Band->ControlCount() - 1; I >= 0; --I) {
        TControl* C = Band->Controls(I);
        if (Contains(PageRect(*C), P)) return C;
    }
    // A point on the band but on none of its controls hits the band itself.
    return Band;
}

std::vector<QRect> TDesignSurface::Handles(const TControl& Control) const
{
    const TRect R = PageRect(Control);
    const QPoint A = ToWidget(TPoint{R.Left, R.Top});
    const QPoint B = ToWidget(TPoint{R.Right, R.Bottom});
    // Left, middle and right in widget pixels; the middle is halved with integer division.
    const int Xs[3] = {A.x(), (A.x() + B.x()) / 2, B.x()};
    const int Ys[3] = {A.y(), (A.y() + B.y()) / 2, B.y()};
    // 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7 left
    const int At[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    std::vector<QRect> Result;
    // One HandleSize square centred on each corner and edge middle, in the order of At, so an
    // index from HandleAt names the same point as an At row.
    for (const auto& H : At)
        Result.emplace_back(Xs[H[0]] - HandleSize / 2, Ys[H[1]] - HandleSize / 2, HandleSize, HandleSize);
    return Result;
}

int TDesignSurface::HandleAt(QPoint P) const
{
    // Only the front of the selection has handles that can be grabbed, and the report has none.
    if (FModel.Selection().empty()) return -1;
    auto* C = dynamic_cast<TControl*>(FModel.Selection().front());
    if (!C || dynamic_cast<TCustomQuickRep*>(C)) return -1;
    const std::vector<QRect> H = Handles(*C);
    for (int I = 0; I < 8; ++I)
        if (H[static_cast<size_t>(I)].adjusted(-2, -2, 2, 2).contains(P)) return I;
    return -1;
}

TRect TDesignSurface::Dragged(const TControl& Control, TPoint D) const
{
    const TRect B = Control.BoundsRect();
    // Reads FDrag, which is why mouseReleaseEvent sets it back for the length of each call.
    if (FDrag == TDrag::Resize) {
        TRect R = B;
        const int H = FHandle;
        // Each handle moves only its own edges: handle 4 (bottom-right) with a delta of (5, 3)
        // changes Right and Bottom and leaves Left and Top alone; each moved edge is snapped after
        // the delta is added.
        if (H == 0 || H == 6 || H == 7) R.Left = FModel.Snap(B.Left + D.X);
        if (H == 2 || H == 3 || H == 4) R.Right = FModel.Snap(B.Right + D.X);
        if (H == 0 || H == 1 || H == 2) R.Top = FModel.Snap(B.Top + D.Y);
        if (H == 4 || H == 5 || H == 6) R.Bottom = FModel.Snap(B.Bottom + D.Y);
        // An edge dragged past the opposite one is held one pixel beyond it rather than swapping,
        // so width and height stay at least 1.
        if (R.Right <= R.Left) R.Right = R.Left + 1;
        if (R.Bottom <= R.Top) R.Bottom = R.Top + 1;
        return R;
    }
    // A move snaps only the top-left corner and keeps the size; B is in band terms, so the result
    // is too.
    const int L = FModel.Snap(B.Left + D.X), T = FModel.Snap(B.Top + D.Y);
    return Bounds(L, T, B.Right - B.Left, B.Bottom - B.Top);
}

void TDesignSurface::Guarded(const std::function<void()>& Fn)
{
    // Only std::exception is caught; its text goes to OnError when one is set.
    try {
        Fn();
    } catch (const std::exception& E) {
        if (OnError) OnError(E.what());
    }
}

void TDesignSurface::paintEvent(QPaintEvent* Event)
{
    QPainter P(this);
    // Fills the whole widget grey; the page replay then covers all but the margins.
    P.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    // this-> is needed because the local Page hides the member; the call also rebuilds when the
    // recording is stale.
    const TRecordedPage* Page = this->Page();
    TCustomQuickRep* R = FModel.Doc().Report();
    if (!Page || !R) {
        P.setPen(Qt::white);
        // A null page with a report means Rebuild found a width or height of zero or less.
        P.drawText(rect(), Qt::AlignCenter, R ? "The report has no area" : "The form holds no report");
        return;
    }
    const double S = FZoom / 100.0;
    P.save();
    // The replay draws from the page's top-left, so it is shifted by the margin; restore brings
    // back widget coordinates for ToWidget.
    P.translate(Margin, Margin);
    graphics_qt::ReplayPage(*Page, P, S);
    P.restore();

    // The grid, on the bands, when the report snaps to it and the dots are far enough apart.
    // Only the dots in the part being painted: a band may be far larger than the window.
    if (FModel.Snapping() && FModel.GridSize() * S >= 4) {
        P.setPen(QColor(0x90, 0x90, 0x90));
        const int G = FModel.GridSize();
        // The area being painted, in page coordinates.
        const TPoint From = ToPage(Event->rect().topLeft()), To = ToPage(Event->rect().bottomRight());
        for (const TBandPlace& B : FBands) {
            // First dot: the painted area's offset into the band rounded down to a multiple of G,
            // with 0 as the floor; an offset of 37 with G 8 gives 32. The product is taken in long
            // long.
            const long long X0 = std::max<long long>(0, (From.X - B.Origin.X) / G * static_cast<long long>(G));
            const long long Y0 = std::max<long long>(0, (From.Y - B.Origin.Y) / G * static_cast<long long>(G));
            // One past the painted area's last page column, cut at the band's width, so the dots
            // stop at the band's edge.
            const long long X1 = std::min<long long>(B.Band->Width(), static_cast<long long>(To.X) - B.Origin.X + 1);
            const long long Y1 = std::min<long long>(B.Band->Height(), static_cast<long long>(To.Y) - B.Origin.Y + 1);
            for (long long Y = Y0; Y < Y1; Y += G)
                for (long long X = X0; X < X1; X += G)
                    P.drawPoint(ToWidget(TPoint{B.Origin.X + static_cast<int>(X), B.Origin.Y + static_cast<int>(Y)}));
        }
    }

    // The selection: eight handles on the first, outlined handles on the others.
    bool First = true;
    // Each selected control other than the report gets handles, the first one filled and the rest
    // outlined; First is cleared only after a drawn control, so a skipped item leaves the next one
    // as first.
    for (TComponent* C : FModel.Selection()) {
        auto* Control = dynamic_cast<TControl*>(C);
        if (!Control || dynamic_cast<TCustomQuickRep*>(C)) continue;
        for (const QRect& H : Handles(*Control)) {
            if (First)
                P.fillRect(H, QColor(0, 0, 0x80));
            else
                P.setPen(QColor(0x40, 0x40, 0x40)), P.setBrush(QColor(0xC0, 0xC0, 0xC0)), P.drawRect(H);
        }
        First = false;
    }

    // What a drag would do.
    const TPoint D{FDragNow.X - FDragStart.X, FDragNow.Y - FDragStart.Y};
    // Every preview outline is hollow and dashed.
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(QColor(0, 0, 0x80), 1, Qt::DashLine));
    auto Outline = [&](const TRect& PageBox) {
        const QPoint A = ToWidget(TPoint{PageBox.Left, PageBox.Top});
        const QPoint B = ToWidget(TPoint{PageBox.Right, PageBox.Bottom});
        // QRect's corners are inclusive, so the bottom-right is pulled in by one pixel to match
        // the half-open page box.
        P.drawRect(QRect(A, B - QPoint(1, 1)));
    };
    if (FDrag == TDrag::Move || FDrag == TDrag::Resize) {
        for (TComponent* C : FModel.Selection())
            if (auto* Control = dynamic_cast<TQRPrintable*>(C)) {
                const TRect Now = PageRect(*Control);
                const TRect New = Dragged(*Control, D);
                // New is in band terms; the band's page origin, found as Now less the control's
                // own Left and Top, is added to place it on the page.
                Outline(Bounds(Now.Left - Control->Left() + New.Left, Now.Top - Control->Top() + New.Top,
                               New.Right - New.Left, New.Bottom - New.Top));
            }
    } else if (FDrag == TDrag::Rubber || FDrag == TDrag::Place) {
        // Rubber and place drags both show the box between the press point and the pointer.
        Outline(Normalised(FDragStart, FDragNow));
    } else if (FDrag == TDrag::BandHeight && !FModel.Selection().empty()) {
        if (auto* Band = dynamic_cast<TQRCustomBand*>(FModel.Selection().front())) {
            const TRect Now = PageRect(*Band);
            // Shows the height the release would set: the current height plus the vertical delta,
            // snapped, and at least 1.
            Outline(Rect(Now.Left, Now.Top, Now.Right, Now.Top + std::max(1, FModel.Snap(Band->Height() + D.Y))));
        }
    }
}

void TDesignSurface::mousePressEvent(QMouseEvent* Event)
{
    setFocus();
    if (Event->button() != Qt::LeftButton) return;
    // Hit tests below need the band stack of the current document.
    if (FDirty) Rebuild();
    const TPoint At = ToPage(Event->pos());
    // Start and current point are set together, so a click without a move has a delta of zero.
    FDragStart = FDragNow = At;
    FDrag = TDrag::None;
    const bool Shift = Event->modifiers() & Qt::ShiftModifier;
    if (FPlaceClass) {
        const TClassInfo* Class = FPlaceClass;
        // Printable classes need a band and wait for the release to learn their box; any other
        // class is placed at once, on the band under the click if any, with an empty rect.
        if (Class->InheritsFrom(TQRPrintable::StaticClass())) {
            if (!BandAt(At)) {
                // No drag starts, so the release does nothing.
                if (OnError) OnError(Class->Name + " goes on a band: click or drag on one");
                return;
            }
            FDrag = TDrag::Place;
            return;
        }
        Guarded([&]() {
            FModel.Place(*Class, BandAt(At), Rect(0, 0, 0, 0));
            if (OnPlaced) OnPlaced();
        });
        return;
    }
    const int Handle = HandleAt(Event->pos());
    if (Handle >= 0) {
        // HandleAt found a handle only when the selection is not empty, so front is there.
        auto* First = FModel.Selection().front();
        if (dynamic_cast<TQRPrintable*>(First)) {
            FDrag = TDrag::Resize;
            FHandle = Handle;
            return;
        }
        // A band can be sized only by its bottom handles 4, 5 and 6, which change its height; its
        // other handles fall through to the hit test below.
        if (dynamic_cast<TQRCustomBand*>(First) && (Handle == 4 || Handle == 5 || Handle == 6)) {
            FDrag = TDrag::BandHeight;
            return;
        }
    }
    TControl* Hit = ControlAt(At);
    if (auto* Printable = dynamic_cast<TQRPrintable*>(Hit)) {
        // Shift toggles; a plain click on an unselected control selects only it, and on a selected
        // one keeps the group so all of it moves. The move starts only if the control is still
        // selected, so a shift-click that deselects does not drag.
        if (Shift)
            FModel.ToggleSelected(Printable);
        else if (!FModel.IsSelected(Printable))
            FModel.Select({Printable});
        if (FModel.IsSelected(Printable)) FDrag = TDrag::Move;
    } else {
        // A band, or the report when the click is on no band, becomes the selection unless Shift
        // is held; either way a rubber box starts.
        if (!Shift) FModel.Select({Hit ? static_cast<TComponent*>(Hit) : FModel.Doc().Report()});
        FDrag = TDrag::Rubber;
    }
    update();
}

void TDesignSurface::mouseMoveEvent(QMouseEvent* Event)
{
    // Moves with no drag running are ignored.
    if (FDrag == TDrag::None) return;
    FDragNow = ToPage(Event->pos());
    update();
}

void TDesignSurface::mouseReleaseEvent(QMouseEvent* Event)
{
    // Only the left button ends a drag. FDrag is cleared before anything is done, so a throw
    // leaves no drag running.
    if (Event->button() != Qt::LeftButton || FDrag == TDrag::None) return;
    FDragNow = ToPage(Event->pos());
    const TDrag Drag = FDrag;
    FDrag = TDrag::None;
    const TPoint D{FDragNow.X - FDragStart.X, FDragNow.Y - FDragStart.Y};
    const bool Shift = Event->modifiers() & Qt::ShiftModifier;
    switch (Drag) {
    case TDrag::None: break;
    case TDrag::Move:
    case TDrag::Resize: {
        // A click with no movement changes nothing.
        if (D.X == 0 && D.Y == 0) break;
        std::vector<TDesignModel::TPlacement> Moves;
        // Only a move can change band, to the band under the release point; a resize always stays
        // on its band.
        TQRCustomBand* Target = Drag == TDrag::Move ? BandAt(FDragNow) : nullptr;
        for (TComponent* C : FModel.Selection()) {
            auto* Control = dynamic_cast<TQRPrintable*>(C);
            if (!Control) continue;
            // Dragged chooses move or resize by FDrag, which was already cleared above.
            FDrag = Drag;  // Dragged reads the kind of drag
            TRect New = Dragged(*Control, D);
            FDrag = TDrag::None;
            TQRCustomBand* Band = nullptr;
            // Dropped on another band: the same place on the page, in that band's terms.
            if (Target && Control->Parent() != Target) {
                // Dropped on another band: the same place on the page, in that band's terms.
                const TRect Old = PageRect(*Control->Parent());
                const TRect To = PageRect(*Target);
                // A control at Top 5 on a band at page y 100, dragged down 200 onto a band at page
                // y 300, gets New.Top 205 and then 205 + 100 - 300 = 5 before snapping.
                const int L = FModel.Snap(New.Left + Old.Left - To.Left);
                const int T = FModel.Snap(New.Top + Old.Top - To.Top);
                New = Bounds(L, T, New.Right - New.Left, New.Bottom - New.Top);
                Band = Target;
            }
            // A null band keeps the control on its own band.
            Moves.push_back({Control, New, Band});
        }
        // All the moves go to the model in a single Place call.
        Guarded([&]() { FModel.Place(Moves); });
        break;
    }
    case TDrag::BandHeight: {
        auto* Band = dynamic_cast<TQRCustomBand*>(FModel.Selection().front());
        // With no band in front of the selection, or no vertical movement, nothing changes.
        if (!Band || D.Y == 0) break;
        const TRect B = Band->BoundsRect();
        Guarded([&]() {
            // Keeps Left, Top and Right and sets the height to the snapped old height plus the
            // delta, at least 1, matching the preview.
            FModel.Place({{Band, Rect(B.Left, B.Top, B.Right, B.Top + std::max(1, FModel.Snap(Band->Height() + D.Y))),
                           nullptr}});
        });
        break;
    }
    case TDrag::Rubber: {
        const TRect Box = Normalised(FDragStart, FDragNow);
        // A box under 2 pixels both ways counts as a click and keeps the selection made at the
        // press.
        if (Box.Right - Box.Left < 2 && Box.Bottom - Box.Top < 2) break;
        // With Shift the box adds to the current selection.
        std::vector<TComponent*> Picked = Shift ? FModel.Selection() : std::vector<TComponent*>();
        if (!Shift) Picked.clear();
        for (const TBandPlace& B : FBands)
            for (int I = 0; I < B.Band->ControlCount(); ++I) {
                TControl* C = B.Band->Controls(I);
                const TRect R = PageRect(*C);
                // Overlap of half-open rects, so touching edges do not count; every control of
                // every band is tested, not only printables.
                if (R.Left < Box.Right && R.Right > Box.Left && R.Top < Box.Bottom && R.Bottom > Box.Top)
                    Picked.push_back(C);
            }
        // With Shift and nothing caught the selection is left alone; without Shift an empty box
        // clears it.
        if (!Picked.empty() || !Shift) FModel.Select(Picked);
        break;
    }
    case TDrag::Place: {
        // The band under the start point, where the press already found one.
        TQRCustomBand* Band = BandAt(FDragStart);
        if (!Band) break;
        const TRect Where = PageRect(*Band);
        TRect Box = Normalised(FDragStart, FDragNow);
        // The box is made relative to the band and each edge is snapped.
        Box = Rect(FModel.Snap(Box.Left - Where.Left), FModel.Snap(Box.Top - Where.Top),
                   FModel.Snap(Box.Right - Where.Left), FModel.Snap(Box.Bottom - Where.Top));
        // A box under 4 pixels in either direction is passed as a 0 by 0 size at its top-left.
        if (Box.Right - Box.Left < 4 || Box.Bottom - Box.Top < 4) Box = Bounds(Box.Left, Box.Top, 0, 0);
        const TClassInfo* Class = FPlaceClass;
        Guarded([&]() {
            FModel.Place(*Class, Band, Box);
            if (OnPlaced) OnPlaced();
        });
        break;
    }
    }
    // Repaints to take away the drag preview.
    update();
}

void TDesignSurface::keyPressEvent(QKeyEvent* Event)
{
    int DX = 0, DY = 0;
    switch (Event->key()) {
    case Qt::Key_Left: DX = -1; break;
    case Qt::Key_Right: DX = 1; break;
    case Qt::Key_Up: DY = -1; break;
    case Qt::Key_Down: DY = 1; break;
    case Qt::Key_Escape:
        // Escape drops the class being placed and calls OnPlaced so the window resets its palette.
        FPlaceClass = nullptr;
        if (OnPlaced) OnPlaced();
        return;
    // Every other key goes to QWidget.
    default: QWidget::keyPressEvent(Event); return;
    }
    Guarded([&]() {
        // Each press is one pixel; with Shift the step is passed as the last two arguments,
        // without it as the first two.
        if (Event->modifiers() & Qt::ShiftModifier)
            FModel.Nudge(0, 0, DX, DY);
        else
            FModel.Nudge(DX, DY, 0, 0);
    });
}

void TDesignSurface::dragEnterEvent(QDragEnterEvent* Event)
{
    // Only the field MIME type is accepted; the band is checked while the drag moves.
    if (Event->mimeData()->hasFormat("application/x-vela-field")) Event->acceptProposedAction();
}

void TDesignSurface::dragMoveEvent(QDragMoveEvent* Event)
{
    // BandAt needs the band stack of the current document.
    if (FDirty) Rebuild();
    // Accepted only over a band; elsewhere the drop is refused.
    if (Event->mimeData()->hasFormat("application/x-vela-field") && BandAt(ToPage(Event->position().toPoint())))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TDesignSurface::dropEvent(QDropEvent* Event)
{
    if (FDirty) Rebuild();
    // The payload is "Table\nField"; anything that does not split into exactly two parts is
    // dropped without a message.
    const QStringList Parts = QString::fromUtf8(Event->mimeData()->data("application/x-vela-field")).split('\n');
    if (Parts.size() != 2) return;
    const TPoint At = ToPage(Event->position().toPoint());
    TQRCustomBand* Band = BandAt(At);
    TComponent* Root = FModel.Doc().Root();
    // The table is found by name among the root's components; a name that is not a table stops the
    // drop.
    auto* Table = Root ? dynamic_cast<TTable*>(Root->FindComponent(Parts[0].toStdString())) : nullptr;
    if (!Band || !Table) return;
    const TRect Where = PageRect(*Band);
    Guarded([&]() {
        // The window's callback picks the class; with no callback or a null answer TQRDBText is
        // used.
        const TClassInfo* Class = FieldTextClass ? FieldTextClass() : nullptr;
        if (!Class) Class = &TQRDBText::StaticClass();
        // The drop point is made relative to the band.
        FModel.PlaceField(*Class, *Table, Parts[1].toStdString(), *Band, TPoint{At.X - Where.Left, At.Y - Where.Top});
    });
    Event->acceptProposedAction();
}

}  // namespace vela
