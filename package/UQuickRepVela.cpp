#include "UQuickRepVela.h"

namespace vela {

const TClassInfo& TQuickRepVela::StaticClass()
{
    using T = TQuickRepVela;
    static const TClassInfo Info = TClassBuilder<T>("TQuickRepVela", &TQuickRep::StaticClass())
                                       .Creatable()
                                       .Bool("AutoCalcMaxPage", &T::AutoCalcMaxPage, &T::SetAutoCalcMaxPage, true);
    return Info;
}

TQuickRepVela::TQuickRepVela(TComponent* AOwner) : TQuickRep(AOwner) {}

TQuickRepVela::~TQuickRepVela() = default;

void TQuickRepVela::SetAutoCalcMaxPage(bool Value)
{
    if (Value != FAutoCalcMaxPage) FAutoCalcMaxPage = Value;
}

void TQuickRepVela::CalcMaxPage()
{
    if (State() != qrIdle) return;
    FMaxPage = CountPages();
}

void TQuickRepVela::Preview()
{
    // The counting pass runs inside the preview's production, so that a preview that shows pages
    // while they are made is open (and can cancel) from the start.
    PreviewWith([this] {
        if (FMaxPage == 0 && FAutoCalcMaxPage) CalcMaxPage();
        if (!Cancelled()) Prepare();
    });
}

void TQuickRepVela::Print()
{
    if (FMaxPage == 0 && FAutoCalcMaxPage) CalcMaxPage();
    if (Cancelled()) return;
    TQuickRep::Print();
}

}  // namespace vela
