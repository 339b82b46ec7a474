/*
 * Runs a page-counting pass ahead of the report library's preview and print. CalcMaxPage runs
 * Prepare under a TQRCountingPass, keeps PageNumber as FMaxPage, then sets the printer to null;
 * Preview and Print count first only while FMaxPage is 0 and AutoCalcMaxPage is on.
 */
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
    // A report that is already producing is left alone: no count and no printer change.
    if (State() != qrIdle) return;
    {
        // The count only measures: nothing is drawn and no page kept.
        TQRCountingPass Count(*this);
        TQuickRep::Prepare();
    }
    FMaxPage = PageNumber();
    SetQRPrinter(nullptr);
}

void TQuickRepVela::Preview()
{
    // A held total is reused, so only a first call, or one after a count that left 0, counts
    // again.
    if (FMaxPage == 0 && FAutoCalcMaxPage) CalcMaxPage();
    TQuickRep::Preview();
}

void TQuickRepVela::Print()
{
    if (FMaxPage == 0 && FAutoCalcMaxPage) CalcMaxPage();
    TQuickRep::Print();
}

}  // namespace vela
