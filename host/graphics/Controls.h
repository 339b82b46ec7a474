// Controls: components with design bounds, a parent, a font and a colour, that paint themselves
// on a canvas.
#pragma once

#include <functional>
#include <vector>

#include "Classes.h"
#include "Graphics.h"

namespace vela {

// How far design bounds reach: each of Left, Top, Width and Height lies within ±MaxDesignBound
// pixels (about 277 m at 96 dpi), so that sums of a few of them cannot overflow.
constexpr int MaxDesignBound = 1 << 20;

class TControl : public TComponent {
    VELA_CLASS(TControl)
public:
    explicit TControl(TComponent* AOwner);
    // Leaves its parent and detaches its children (which its owner still destroys).
    ~TControl() override;

    // Design bounds in design pixels.
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    // EConvertError when a value lies beyond ±MaxDesignBound.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // clBtnFace unless a descendant publishes another default.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    // While ParentFont is True the font follows the parent's; changing the font sets ParentFont to
    // False. The font is written to a form only when ParentFont is False.
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value) { FFont.Assign(Value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);

    // The control this one sits in; its children in the order they were placed in it.
    // EComponentError when the new parent is the control itself or one of its children.
    TControl* Parent() const { return FParent; }
    void SetParent(TControl* Value);
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }

    // Asks for a repaint: counts the call and calls the hook (the forms layer's repaint).
    virtual void Invalidate();
    int InvalidateCount() const { return FInvalidateCount; }
    void SetInvalidateHook(std::function<void(TControl*)> Hook) { FInvalidateHook = std::move(Hook); }

    // Draws the control's look on a design surface, the canvas's origin at the control's
    // top-left corner. Draws nothing here.
    virtual void Paint(TCanvas& Canvas);

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override { return FParent; }
    void SetParentComponent(TComponent* Value) override;
    void GetChildren(const std::function<void(TComponent*)>& Proc, const TComponent* Root) const override;
    void Loaded() override;

protected:
    // The font changed (by the program, a form, or as the parent's font).
    virtual void FontChanged();

private:
    void ParentFontChanged();

    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FEnabled = true;
    bool FVisible = true;
    TColor FColor = clBtnFace;
    TFont FFont;
    bool FParentFont = true;
    bool FTakingParentFont = false;
    TControl* FParent = nullptr;
    std::vector<TControl*> FControls;
    int FInvalidateCount = 0;
    std::function<void(TControl*)> FInvalidateHook;
};

// Paints a control as a design surface shows it: on the canvas with the origin at its top-left
// corner (Origin on the canvas), clipped to its box and the pixel row and column just past it
// (where frame sides lie) within ParentClip, with a default pen and brush and its own font; then,
// when Children is set, each child control the same way within the clip of its parent.
void PaintControl(TCanvas& Canvas, TControl& Control, TPoint Origin, const TRect& ParentClip, bool Children = true);

}  // namespace vela
