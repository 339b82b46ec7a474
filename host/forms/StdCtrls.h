// Standard controls of forms: labels and push buttons.
#pragma once

#include <string>

#include "Forms.h"
#include "QRLabels.h"  // TAlignment

namespace vela {

// A text on a form. With AutoSize (the default) its bounds follow the text in its font: the
// widest line's width and the lines' height (with WordWrap, only the height, the width staying
// as set). ShowAccelChar makes "&&" a single "&" and drops a single "&" (the accelerator marker).
// The label's background is its parent's colour while ParentColor is True, else its own Color;
// none when Transparent.
class TLabel : public TWidgetControl {
    VELA_CLASS(TLabel)
public:
    explicit TLabel(TComponent* AOwner);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);

    // The text as shown (accelerator markers resolved).
    std::string DisplayText() const;
    // Sets the bounds from the text when AutoSize is on (setters and Loaded call it).
    void AdjustBounds();

    void Invalidate() override;

protected:
    void CreateWidget(forms_detail::TWidgetHandle* ParentHandle) override;
    void UpdateWidget() override;

private:
    std::string FCaption;
    bool FAutoSize = true;
    TAlignment FAlignment = taLeftJustify;
    bool FWordWrap = false;
    bool FTransparent = false;
    bool FParentColor = true;
    bool FShowAccelChar = true;
    bool FAdjusting = false;
};

// A push button. A click (by the mouse, the keyboard, or Click) runs OnClick; a click by the user
// runs it inside the application's handler, so an error there is shown and the program goes on.
// TabOrder orders the buttons of a parent for the Tab key (lower first; -1, the default, after
// the others in creation order).
class TButton : public TWidgetControl {
    VELA_CLASS(TButton)
public:
    explicit TButton(TComponent* AOwner);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int Value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    // The button that Enter clicks in its window.
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);

    TNotifyEvent OnClick;
    // Runs OnClick when assigned; errors pass on to the caller.
    virtual void Click();

protected:
    void CreateWidget(forms_detail::TWidgetHandle* ParentHandle) override;
    void UpdateWidget() override;

private:
    std::string FCaption;
    int FTabOrder = -1;
    bool FTabStop = true;
    bool FDefault = false;
};

}  // namespace vela
