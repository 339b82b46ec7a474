// Registration of the report library's classes (and the table they read), for programs that
// read report forms.
#pragma once

#include <string>

// Registers TQuickRep, the bands, the printables and TTable with the form reader. Registering
// twice does nothing. Nothing is registered before a program calls this.

namespace vela {
void RegisterReportClasses();

// Puts the same classes on the component palette page Page, in that order (report, band, child
// band, group, label, data-field text, expression, system data, shape, table), registering them
// as RegisterReportClasses does: for a designer. A program that only reads forms does not call
// it, and its palette stays as it was.
void RegisterReportComponents(const std::string& Page = "Reports");

}  // namespace vela
