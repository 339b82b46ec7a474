/*
 * Registers the report library's classes with the form reader and, for a designer, puts them on
 * palette pages: the report classes on the page the caller names, and queries and databases on a
 * "Data Access" page of their own. Both functions walk the same two lists, so the order of
 * ReportClasses decides the order of registration and of the palette.
 */
#include "QRRegister.h"

#include "DBTables.h"
#include "QRBarcode.h"
#include "QRImages.h"
#include "QRLabels.h"
#include "QRReport.h"

#include <vector>

namespace vela {

namespace {

// The report library's classes, in the palette's order.
std::vector<const TClassInfo*> ReportClasses()
{
    return {&TQuickRep::StaticClass(), &TQRBand::StaticClass(),    &TQRChildBand::StaticClass(),
            &TQRGroup::StaticClass(),  &TQRLabel::StaticClass(),   &TQRDBText::StaticClass(),
            &TQRExpr::StaticClass(),   &TQRSysData::StaticClass(), &TQRShape::StaticClass(),
            &TQRImage::StaticClass(),  &TQRDBImage::StaticClass(), &TQRBarcode::StaticClass(),
            &TTable::StaticClass()};
}

// Queries and databases: on a palette page of their own.
std::vector<const TClassInfo*> DataClasses() { return {&TQuery::StaticClass(), &TDatabase::StaticClass()}; }

}  // namespace

void RegisterReportClasses()
{
    for (const TClassInfo* Class : ReportClasses()) RegisterClass(*Class);
    for (const TClassInfo* Class : DataClasses()) RegisterClass(*Class);
}

void RegisterReportComponents(const std::string& Page)
{
    // Each class goes in a call of its own, taken in the list's order.
    for (const TClassInfo* Class : ReportClasses()) RegisterComponents(Page, {Class});
    for (const TClassInfo* Class : DataClasses()) RegisterComponents("Data Access", {Class});
}

}  // namespace vela
