// Puts the package's components on the form designer's palette.
#pragma once

// Registers, each on the palette page "Vela" and in this order: TQuickRepVela, TVelaLabel,
// TVelaSysPage, TVelaDBText, TVelaExpr. Catches nothing: an error ends the registration, the
// classes registered before it stay registered.

namespace vela {
void Register();

}  // namespace vela
