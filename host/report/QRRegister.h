// Registration of the report library's classes (and the table they read), for programs that
// read report forms.
#pragma once

// Registers TQuickRep, the bands, the printables and TTable with the form reader. Registering
// twice does nothing. Nothing is registered before a program calls this.

namespace vela {
void RegisterReportClasses();

}  // namespace vela
