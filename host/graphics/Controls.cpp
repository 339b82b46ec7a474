/*
 * Implements the base control: its design bounds, enabled, visible and colour state, a font that
 * can follow the parent's, the tree of parents and children, and recursive painting. Each change
 * that alters the control calls Invalidate, which counts the call and runs the hook the forms
 * layer installs. Font changes flow down the tree. The font's OnChange runs FontChanged, which
 * asks every child to copy the new font while that child's ParentFont holds. FTakingParentFont
 * tells a copied font from one set directly, and a directly set font clears ParentFont. SetParent
 * and the destructor keep FParent and the parent's FControls list in step.
 */
#include "Controls.h"

#include <algorithm>

namespace vela {

const TClassInfo& TControl::StaticClass()
{
    using T = TControl;
    static const TClassInfo Info = TClassBuilder<T>("TControl", &TComponent::StaticClass())
                                       .Creatable()
                                       .Int("Left", &T::Left, &T::SetLeft)
                                       .NoDefault()
                                       .Int("Top", &T::Top, &T::SetTop)
                                       .NoDefault()
                                       .Int("Width", &T::Width, &T::SetWidth)
                                       .NoDefault()
                                       .Int("Height", &T::Height, &T::SetHeight)
                                       .NoDefault()
                                       .Int("Color", &T::Color, &T::SetColor, clBtnFace, &ColorIdents())
                                       .Bool("Enabled", &T::Enabled, &T::SetEnabled, true)
                                       .Object("Font", [](const T& C) { return const_cast<TFont*>(&C.Font()); })
                                       .StoredIf([](const T& C) { return !C.ParentFont(); }, "when ParentFont is False")
                                       .Bool("ParentFont", &T::ParentFont, &T::SetParentFont, true)
                                       .Bool("Visible", &T::Visible, &T::SetVisible, true);
    return Info;
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(this)
{
    // Every real change to the font, whether through a setter or Assign, reaches FontChanged
    // through this handler.
    FFont.OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl()
{
    // Children lose only their back-pointer and are not destroyed here. This control also leaves
    // its parent's list, so that list keeps no dangling pointer.
    for (TControl* C : FControls) C->FParent = nullptr;
    FControls.clear();
    if (FParent) {
        auto& Siblings = FParent->FControls;
        Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
        FParent = nullptr;
    }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Every value is checked before anything changes, so a rejected call leaves the bounds as they
    // were. Example: a Width of 2,000,000 exceeds 1,048,576 and throws.
    for (const int V : {ALeft, ATop, AWidth, AHeight})
        if (V < -MaxDesignBound || V > MaxDesignBound)
            throw EConvertError("Design bounds lie within " + IntToStr(-MaxDesignBound) + " and " +
                                IntToStr(MaxDesignBound) + " pixels, not " + IntToStr(V));
    // The same box again returns without Invalidate, so a repeated SetBounds, such as one from
    // AdjustBounds, causes no repaint.
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();
}

void TControl::SetEnabled(bool Value)
{
    if (Value == FEnabled) return;
    FEnabled = Value;
    Invalidate();
}

void TControl::SetVisible(bool Value)
{
    if (Value == FVisible) return;
    FVisible = Value;
    Invalidate();
}

void TControl::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    Invalidate();
}

void TControl::SetParentFont(bool Value)
{
    if (Value == FParentFont) return;
    FParentFont = Value;
    // Turning ParentFont on copies the parent's font at once. Turning it off keeps the current
    // font unchanged.
    if (Value) ParentFontChanged();
}

void TControl::FontChanged()
{
    // A font change that ParentFontChanged did not cause means the control now has its own font,
    // so ParentFont becomes False. Children are told afterwards, so the change cascades to each
    // descendant that still follows its parent.
    if (!FTakingParentFont) FParentFont = false;
    Invalidate();
    for (TControl* C : FControls) C->ParentFontChanged();
}

void TControl::ParentFontChanged()
{
    // While a form is read the parent's font is not final yet: Loaded takes it.
    if (!FParentFont || !FParent || HasState(csLoading)) return;
    // The flag marks the coming Assign as inherited, so FontChanged keeps ParentFont True. It is
    // also cleared on an exception, so later direct changes are not taken for inherited ones.
    FTakingParentFont = true;
    try {
        FFont.Assign(FParent->FFont);
    } catch (...) {
        FTakingParentFont = false;
        throw;
    }
    FTakingParentFont = false;
}

void TControl::SetParent(TControl* Value)
{
    if (Value == FParent) return;
    // The walk goes up from the new parent, and finding this control means a cycle. Example:
    // placing A into its grandchild C meets A two steps up and throws.
    for (TControl* P = Value; P; P = P->FParent)
        if (P == this)
            throw EComponentError("A control cannot be placed in itself or in one of its children (" + GetNamePath() +
                                  " in " + Value->GetNamePath() + ")");
    // The old parent repaints because it loses a child. The new parent gets this control at the
    // end of its list, and this control repaints itself.
    if (FParent) {
        auto& Siblings = FParent->FControls;
        Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
        FParent->Invalidate();
    }
    FParent = Value;
    if (Value) Value->FControls.push_back(this);
    // The new parent's font is taken unless ParentFont is False, there is no parent, or loading is
    // in progress.
    ParentFontChanged();
    Invalidate();
}

void TControl::SetParentComponent(TComponent* Value)
{
    // Only a control holds controls; inside anything else a control stays without a parent.
    if (auto* Control = dynamic_cast<TControl*>(Value)) SetParent(Control);
}

void TControl::GetChildren(const std::function<void(TComponent*)>& Proc, const TComponent* Root) const
{
    TComponent::GetChildren(Proc, Root);
    // Only children owned by Root are passed to Proc.
    for (TControl* C : FControls)
        if (C->Owner() == Root) Proc(C);
}

void TControl::Loaded()
{
    TComponent::Loaded();
    // ParentFontChanged returned early during loading. Now that the parent's font is final, it is
    // taken here.
    ParentFontChanged();
}

void TControl::Invalidate()
{
    ++FInvalidateCount;
    if (FInvalidateHook) FInvalidateHook(this);
}

void TControl::Paint(TCanvas&) {}

void PaintControl(TCanvas& Canvas, TControl& Control, TPoint Origin, const TRect& ParentClip, bool Children)
{
    // The box is one pixel wider and taller than the control, so frame lines on the right and
    // bottom edges stay inside the clip.
    const TRect Box = Bounds(Origin.X, Origin.Y, Control.Width() + 1, Control.Height() + 1);
    const TRect Clip = IntersectRect(Box, ParentClip);
    Canvas.SetOrigin(Origin);
    // The clip is converted from canvas coordinates to coordinates relative to Origin, the same
    // coordinates Paint draws in.
    Canvas.SetClipRect(Rect(Clip.Left - Origin.X, Clip.Top - Origin.Y, Clip.Right - Origin.X, Clip.Bottom - Origin.Y));
    Canvas.SetPen(TPen());
    Canvas.SetBrush(TBrush());
    Canvas.SetFont(Control.Font());
    // Each control starts with a default pen, brush and pen position, so a sibling's drawing state
    // does not carry over.
    Canvas.MoveTo(0, 0);
    Control.Paint(Canvas);
    if (!Children) return;
    for (int I = 0; I < Control.ControlCount(); ++I) {
        TControl& Child = *Control.Controls(I);
        // A child's origin is its parent's origin plus the child's Left and Top. It is clipped
        // within the parent's clip, so it never draws outside any ancestor.
        PaintControl(Canvas, Child, TPoint{Origin.X + Child.Left(), Origin.Y + Child.Top()}, Clip, true);
    }
}

}  // namespace vela
