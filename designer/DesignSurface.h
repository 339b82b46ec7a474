// The design surface: the report's page at a zoom, its margins and grid, the bands stacked in
// print order, every component drawn by its own Paint, and the selection with its handles;
// placing, moving and sizing with the mouse and the keys.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "DesignModel.h"
#include "RecordedPage.h"

namespace vela {

class TDesignSurface : public QWidget {
public:
    explicit TDesignSurface(TDesignModel& Model, QWidget* Parent = nullptr);
    ~TDesignSurface() override;

    int Zoom() const { return FZoom; }
    // 25 to 400 per cent.
    void SetZoom(int Percent);
    // The class a click or a drag on a band places (nullptr: the mouse selects).
    const TClassInfo* PlaceClass() const { return FPlaceClass; }
    void SetPlaceClass(const TClassInfo* Class) { FPlaceClass = Class; }
    // Told when a component was placed (the palette goes back to selecting).
    std::function<void()> OnPlaced;
    // Told after the page was drawn anew from the components (their Paint may change them).
    std::function<void()> OnRedrawn;
    // Told of an error of an action taken with the mouse or the keys.
    std::function<void(const std::string&)> OnError;
    // Makes a data-field text for a field dropped on a band: the class to use.
    std::function<const TClassInfo*()> FieldTextClass;

    // The document changed: draw it anew.
    void Refresh();

    // Page coordinates (design pixels) and widget coordinates.
    QPoint ToWidget(TPoint PagePoint) const;
    TPoint ToPage(QPoint WidgetPoint) const;
    // Where a control lies on the page (a band at its place in the stack).
    TRect PageRect(const TControl& Control) const;
    TQRCustomBand* BandAt(TPoint PagePoint) const;
    // The page as drawn for the screen at zoom 100 (the components' Paint and the bands' labels).
    const TRecordedPage* Page();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    enum class TDrag { None, Move, Resize, Rubber, Place, BandHeight };
    TControl* ControlAt(TPoint PagePoint) const;
    int HandleAt(QPoint WidgetPoint) const;  // -1, or 0..7 of the first selected control
    std::vector<QRect> Handles(const TControl& Control) const;
    void Rebuild();
    void UpdateSize();
    void Guarded(const std::function<void()>& Fn);
    TRect Dragged(const TControl& Control, TPoint Delta) const;

    TDesignModel& FModel;
    int FZoom = 100;
    const TClassInfo* FPlaceClass = nullptr;
    std::unique_ptr<TRecordedPage> FPage;
    std::vector<TBandPlace> FBands;
    bool FDirty = true;

    TDrag FDrag = TDrag::None;
    TPoint FDragStart;
    TPoint FDragNow;
    int FHandle = -1;
};

}  // namespace vela
