// The reference of report form files, made from the class information: every registered class
// with its ancestry, published properties and events, the nested objects its properties hold and
// the types of their values, as Markdown. docs/form-reference.md is this text for the report
// library's and the package's classes (vela-palette --reference).
#pragma once

#include <string>

namespace vela {

// Registers the classes a report form may hold: the report library's (RegisterReportClasses) and
// the package's (its Register, which puts them on the palette page "Vela").
void RegisterFormReferenceClasses();

// The reference of the classes registered now. Classes come in this order: those on the palette,
// page by page in the order of registration; the other registered classes by name; the nested
// objects (Font, Frame, ...) by name; then the enumerations, sets and named constants by name.
std::string FormReferenceText();

}  // namespace vela
