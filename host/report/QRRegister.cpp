#include "QRRegister.h"

#include "DBTables.h"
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
            &TTable::StaticClass()};
}

}  // namespace

void RegisterReportClasses()
{
    for (const TClassInfo* Class : ReportClasses()) RegisterClass(*Class);
}

void RegisterReportComponents(const std::string& Page)
{
    for (const TClassInfo* Class : ReportClasses()) RegisterComponents(Page, {Class});
}

}  // namespace vela
