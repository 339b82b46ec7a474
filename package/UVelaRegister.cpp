/*
 * Registers the five Vela component classes under the "Vela" page, one call each, passing the
 * class info that each StaticClass builds once.
 */
#include "UVelaRegister.h"

#include "UQuickRepVela.h"
#include "UVelaDBText.h"
#include "UVelaExpr.h"
#include "UVelaLabel.h"
#include "UVelaSysPage.h"

namespace vela {

void Register()
{
    RegisterComponents("Vela", {&TQuickRepVela::StaticClass()});
    RegisterComponents("Vela", {&TVelaLabel::StaticClass()});
    RegisterComponents("Vela", {&TVelaSysPage::StaticClass()});
    RegisterComponents("Vela", {&TVelaDBText::StaticClass()});
    RegisterComponents("Vela", {&TVelaExpr::StaticClass()});
}

}  // namespace vela
