#include "QRRegister.h"

#include "DBTables.h"
#include "QRLabels.h"
#include "QRReport.h"

namespace vela {

void RegisterReportClasses()
{
    RegisterClasses({&TQuickRep::StaticClass(), &TQRBand::StaticClass(), &TQRChildBand::StaticClass(),
                     &TQRGroup::StaticClass(), &TQRLabel::StaticClass(), &TQRDBText::StaticClass(),
                     &TQRExpr::StaticClass(), &TQRSysData::StaticClass(), &TQRShape::StaticClass(),
                     &TTable::StaticClass(), &TQuery::StaticClass(), &TDatabase::StaticClass()});
}

}  // namespace vela
