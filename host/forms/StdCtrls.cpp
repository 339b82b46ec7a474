/*
 * Implements a text label and a push button on top of Qt widgets. Each setter stores a value only
 * when it changes and then calls Invalidate. TLabel's Invalidate first resizes the label to its
 * text through AdjustBounds. The SetBounds call in AdjustBounds can lead back into Invalidate, and
 * the FAdjusting flag makes that inner pass skip measuring. CreateWidget builds the Qt widget
 * under the parent's widget, and UpdateWidget copies every property onto it, so UpdateWidget needs
 * the widget to exist already. Each button's UpdateWidget also rebuilds the Tab chain of the
 * sibling buttons that have widgets.
 */
#include "StdCtrls.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <vector>

#include "FormsQt.h"

namespace vela {

// ---- TLabel ---------------------------------------------------------------------------------

const TClassInfo& TLabel::StaticClass()
{
    using T = TLabel;
    // The defaults given here match the field initialisers in the header: AutoSize, ParentColor
    // and ShowAccelChar start True, and Transparent and WordWrap start False.
    static const TClassInfo Info =
        TClassBuilder<T>("TLabel", &TWidgetControl::StaticClass())
            .Creatable()
            .Enum<TAlignment>("Alignment", AlignmentInfo(), &T::Alignment, &T::SetAlignment, taLeftJustify)
            .Bool("AutoSize", &T::AutoSize, &T::SetAutoSize, true)
            .Str("Caption", &T::Caption, &T::SetCaption)
            .Bool("ParentColor", &T::ParentColor, &T::SetParentColor, true)
            .Bool("ShowAccelChar", &T::ShowAccelChar, &T::SetShowAccelChar, true)
            .Bool("Transparent", &T::Transparent, &T::SetTransparent, false)
            .Bool("WordWrap", &T::WordWrap, &T::SetWordWrap, false);
    return Info;
}

TLabel::TLabel(TComponent* AOwner) : TWidgetControl(AOwner) { SetBounds(0, 0, 65, 13); }

void TLabel::SetCaption(const std::string& Value)
{
    // Every setter follows this pattern: an unchanged value returns before Invalidate, so
    // assigning the same value again neither measures the label nor repaints it.
    if (Value == FCaption) return;
    FCaption = Value;
    Invalidate();
}

void TLabel::SetAutoSize(bool Value)
{
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    Invalidate();
}

void TLabel::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment) return;
    FAlignment = Value;
    Invalidate();
}

void TLabel::SetWordWrap(bool Value)
{
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    Invalidate();
}

void TLabel::SetTransparent(bool Value)
{
    if (Value == FTransparent) return;
    FTransparent = Value;
    Invalidate();
}

void TLabel::SetParentColor(bool Value)
{
    if (Value == FParentColor) return;
    FParentColor = Value;
    Invalidate();
}

void TLabel::SetShowAccelChar(bool Value)
{
    if (Value == FShowAccelChar) return;
    FShowAccelChar = Value;
    Invalidate();
}

// With ShowAccelChar the markers are resolved, so "Save && &Quit" is shown as "Save & Quit".
// Without it, every ampersand is shown as typed.
std::string TLabel::DisplayText() const { return FShowAccelChar ? forms_qt::StripAccelChars(FCaption) : FCaption; }

void TLabel::AdjustBounds()
{
    // Measuring is skipped while the form is read or the control is being destroyed, because the
    // caption and font may still change then. FAdjusting stops the re-entry that comes from
    // SetBounds calling Invalidate.
    if (!FAutoSize || FAdjusting || HasState(csLoading) || HasState(csDestroying)) return;
    const QFontMetrics FM(forms_qt::WidgetFont(Font()));
    const QString Text = forms_qt::ToQString(DisplayText());
    int W = Width(), H = 0;
    if (FWordWrap) {
        // Word wrap keeps the current width, at least 1, and lets Qt break the text inside a box
        // of practically unbounded height. Only the height of the result is used.
        H = FM.boundingRect(QRect(0, 0, std::max(1, Width()), INT_MAX / 2), Qt::TextWordWrap, Text).height();
    } else {
        // Without wrap, each line is measured on its own and a trailing '\r' is chopped. For
        // example, "ab\r\nc" gives the lines "ab" and "c": the width of "ab" and a height of two
        // lines.
        const QStringList Lines = Text.split(QLatin1Char('\n'));
        W = 0;
        for (QString Line : Lines) {
            if (Line.endsWith(QLatin1Char('\r'))) Line.chop(1);
            W = std::max(W, FM.horizontalAdvance(Line));
        }
        H = static_cast<int>(Lines.size()) * FM.height();
    }
    // An empty caption still measures one line high, so an auto-sized label never shrinks to zero
    // height.
    H = std::max(H, FM.height());
    // A right-justified label keeps its right edge.
    const int L = FAlignment == taRightJustify ? Left() + Width() - W : Left();
    FAdjusting = true;
    // The flag is cleared on both paths, so an exception from SetBounds (for example EConvertError
    // beyond MaxDesignBound) does not leave auto-sizing disabled afterwards.
    try {
        SetBounds(L, Top(), W, H);
    } catch (...) {
        FAdjusting = false;
        throw;
    }
    FAdjusting = false;
}

void TLabel::Invalidate()
{
    // The label resizes before the repaint request, so the request sees the final bounds.
    AdjustBounds();
    TWidgetControl::Invalidate();
}

void TLabel::CreateWidget(forms_detail::TWidgetHandle* ParentHandle)
{
    auto* L = new QLabel(ParentHandle->Widget);
    // Plain text stops a caption from being read as rich text. The zero margins and indent place
    // the text where AdjustBounds measured it.
    L->setTextFormat(Qt::PlainText);
    L->setMargin(0);
    L->setIndent(0);
    L->setContentsMargins(0, 0, 0, 0);
    Handle().Widget = L;
}

void TLabel::UpdateWidget()
{
    // The cast relies on CreateWidget having stored a QLabel in the handle.
    auto* L = static_cast<QLabel*>(Handle().Widget.data());
    L->setText(forms_qt::ToQString(DisplayText()));
    L->setFont(forms_qt::WidgetFont(Font()));
    L->setWordWrap(FWordWrap);
    const Qt::Alignment H = FAlignment == taRightJustify ? Qt::AlignRight
                            : FAlignment == taCenter     ? Qt::AlignHCenter
                                                         : Qt::AlignLeft;
    // Text always hangs from the top, and only the horizontal alignment follows Alignment.
    // taLeftJustify, and any value other than the two tested, gives AlignLeft.
    L->setAlignment(H | Qt::AlignTop);
    QPalette Pal = L->palette();
    Pal.setColor(QPalette::WindowText, forms_qt::ToQColor(Font().Color()));
    // With ParentColor set and a parent present, the parent's Color is read again on each update
    // of this label.
    const TColor Back = FParentColor && Parent() ? Parent()->Color() : Color();
    Pal.setColor(QPalette::Window, forms_qt::ToQColor(Back));
    L->setPalette(Pal);
    // With Transparent set, the background is not filled, so the Window colour set above is not
    // painted.
    L->setAutoFillBackground(!FTransparent);
    L->setGeometry(Left(), Top(), Width(), Height());
    L->setEnabled(Enabled());
    L->setVisible(Visible());
}

// ---- TButton --------------------------------------------------------------------------------

namespace {

// Chains the focusable buttons of a parent for the Tab key by TabOrder (-1 last), then creation.
void UpdateTabOrder(TControl& Parent)
{
    // Only buttons that have a widget and TabStop join the chain.
    std::vector<TButton*> Buttons;
    for (int I = 0; I < Parent.ControlCount(); ++I)
        if (auto* B = dynamic_cast<TButton*>(Parent.Controls(I)); B && B->HandleAllocated() && B->TabStop())
            Buttons.push_back(B);
    // stable_sort keeps creation order among equal keys, and -1 maps to INT_MAX so those buttons
    // come last. Example: A(-1), B(2), C(0), created in that order, are chained C, B, A.
    std::stable_sort(Buttons.begin(), Buttons.end(), [](const TButton* A, const TButton* B) {
        const int KA = A->TabOrder() < 0 ? INT_MAX : A->TabOrder(), KB = B->TabOrder() < 0 ? INT_MAX : B->TabOrder();
        return KA < KB;
    });
    // Adjacent pairs are linked, so n buttons take n-1 calls, and zero or one button links
    // nothing.
    for (size_t I = 1; I < Buttons.size(); ++I)
        QWidget::setTabOrder(forms_qt::WidgetOf(*Buttons[I - 1]), forms_qt::WidgetOf(*Buttons[I]));
}

}  // namespace

const TClassInfo& TButton::StaticClass()
{
    using T = TButton;
    static const TClassInfo Info = TClassBuilder<T>("TButton", &TWidgetControl::StaticClass())
                                       .Creatable()
                                       .Str("Caption", &T::Caption, &T::SetCaption)
                                       .Bool("Default", &T::Default, &T::SetDefault, false)
                                       .Int("TabOrder", &T::TabOrder, &T::SetTabOrder, -1)
                                       .Bool("TabStop", &T::TabStop, &T::SetTabStop, true)
                                       .Event("OnClick", &T::OnClick);
    return Info;
}

TButton::TButton(TComponent* AOwner) : TWidgetControl(AOwner) { SetBounds(0, 0, 75, 25); }

void TButton::SetCaption(const std::string& Value)
{
    if (Value == FCaption) return;
    FCaption = Value;
    Invalidate();
}

void TButton::SetTabOrder(int Value)
{
    // Any value below -1 is clamped to -1, so -5 and -1 are the same setting and the check below
    // treats them as equal.
    if (Value < -1) Value = -1;
    if (Value == FTabOrder) return;
    FTabOrder = Value;
    Invalidate();
}

void TButton::SetTabStop(bool Value)
{
    if (Value == FTabStop) return;
    FTabStop = Value;
    Invalidate();
}

void TButton::SetDefault(bool Value)
{
    if (Value == FDefault) return;
    FDefault = Value;
    Invalidate();
}

void TButton::Click()
{
    // With no handler assigned, Click does nothing. An exception from OnClick reaches whoever
    // called Click.
    if (OnClick) OnClick(this);
}

void TButton::CreateWidget(forms_detail::TWidgetHandle* ParentHandle)
{
    auto* B = new QPushButton(ParentHandle->Widget);
    // A click by the user runs inside the application's handler: an error is shown, and the
    // program goes on. The connection ends with the widget, which goes with the button.
    QObject::connect(B, &QPushButton::clicked, B, [this] { Application->Dispatch(this, [this] { Click(); }); });
    Handle().Widget = B;
}

void TButton::UpdateWidget()
{
    auto* B = static_cast<QPushButton*>(Handle().Widget.data());
    B->setText(forms_qt::ToQString(FCaption));  // "&x" marks the accelerator, as on the button
    B->setFont(forms_qt::WidgetFont(Font()));
    B->setGeometry(Left(), Top(), Width(), Height());
    B->setEnabled(Enabled());
    B->setDefault(FDefault);
    // With autoDefault off, focus alone does not make a button the one that Enter presses; only
    // Default does.
    B->setAutoDefault(false);
    // Without TabStop, a click can still focus the button, but Tab passes over it.
    B->setFocusPolicy(FTabStop ? Qt::StrongFocus : Qt::ClickFocus);
    B->setVisible(Visible());
    // This runs on every update of every button, so the parent's whole chain is rebuilt whenever
    // any of its buttons updates.
    if (Parent()) UpdateTabOrder(*Parent());
}

}  // namespace vela
