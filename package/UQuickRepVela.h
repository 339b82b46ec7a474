// A report that knows its total number of pages before it previews or prints them.
#pragma once

#include <cstdint>

#include "QRReport.h"

namespace vela {

// Runs one invisible counting pass (a whole production whose pages are thrown away) before its
// first Preview or Print, and keeps the number of pages as MaxPage. Preview and Print hide the
// report library's: the counting pass runs only when they are called through a TQuickRepVela.
class TQuickRepVela : public TQuickRep {
    VELA_CLASS(TQuickRepVela)
public:
    explicit TQuickRepVela(TComponent* AOwner);
    ~TQuickRepVela() override;

    // The total page count of the last counting pass; 0 while not counted.
    int32_t MaxPage() const { return FMaxPage; }
    bool AutoCalcMaxPage() const { return FAutoCalcMaxPage; }
    void SetAutoCalcMaxPage(bool Value);

    // Runs the counting pass now (CountPages). While the report is producing it counts nothing and
    // releases nothing: the running production keeps its printer. A cancelled pass leaves MaxPage 0.
    void CalcMaxPage();
    // The counting pass when no total is held and AutoCalcMaxPage is on, then the library's.
    void Preview();
    void Print();

private:
    int32_t FMaxPage = 0;
    bool FAutoCalcMaxPage = true;
};

}  // namespace vela
