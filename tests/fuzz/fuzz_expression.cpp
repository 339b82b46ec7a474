// The expression language over any text, on a report that walks a table of every field type
// holding extreme values: every expression gives a result (an error result at worst), prints,
// accumulates its aggregates and resets them; nothing throws but the production's own errors.
//
// The input's first line is the expression; a second line, when there is one, is the mask its
// numbers are printed with.
#include "DBTables.h"
#include "FuzzSupport.h"
#include "QRLabels.h"
#include "QRReport.h"

using namespace vela;

namespace {

struct TRig {
    TComponent Form{nullptr};
    TQuickRep* Report;
    TTable* Table;
    TQRExpr* Detail;
    TQRExpr* Summary;

    TRig()
    {
        Report = new TQuickRep(&Form);
        Report->SetName("Report");
        Report->SetResolution(72);
        Table = new TTable(&Form);
        Table->SetName("Table1");
        Table->SetDatabaseName(FuzzDataFolder());
        Table->SetTableName("EXTREMES.DB");
        Report->SetDataSet(Table);
        auto Band = [&](TQRBandType Type) {
            auto* B = new TQRBand(&Form);
            B->SetParent(Report);
            B->SetBandType(Type);
            B->Size().SetHeight(100);
            B->Size().SetWidth(1900);
            auto* E = new TQRExpr(&Form);
            E->SetParent(B);
            E->Size().SetValues({50, 0, 0, 1900});
            return E;
        };
        Detail = Band(rbDetail);
        Summary = Band(rbSummary);
        Summary->SetResetAfterPrint(true);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static TRig* Rig = new TRig;  // kept for the life of the process
    const std::string Input = InputText(Data, Size);
    const size_t Break = Input.find('\n');
    const std::string Expression = Input.substr(0, Break);
    const std::string Mask = Break == std::string::npos ? "" : Input.substr(Break + 1);
    Rig->Detail->SetExpression(Expression);
    Rig->Detail->SetMask(Mask);
    Rig->Summary->SetExpression(Expression);
    // A named function that is the expression itself, as reports define them.
    Rig->Report->Functions().Names = {"F", "Self"};
    Rig->Report->Functions().Expressions = {Expression, "Self + 1"};
    try {
        Rig->Report->Prepare();
    } catch (const Exception&) {
        // A conversion the data cannot take (a text field read as a number) is the production's
        // error to raise; the report is idle again afterwards.
    }
    FUZZ_CHECK(Rig->Report->State() == qrIdle, "the report is idle after a production");
    // Outside a production, the value once more: never a throw.
    (void)Rig->Detail->GetValue();
    return 0;
}
