// The whole road from form text to pages: read, find the report, produce it through its own
// Preview, and record its pages; no files are written. A form that cannot be read or produced
// ends in the error the user would see; nothing crashes, hangs or throws anything else.
#include "DBTables.h"
#include "FuzzSupport.h"
#include "RenderReport.h"
#include "Streaming.h"

using namespace vela;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    RegisterRenderClasses();
    TReadOptions Options;
    Options.FallbackRootClass = &TFormContainer::StaticClass();
    Options.IgnoreUnboundEvents = true;
    // Every table and database reads the fuzz folder's files, whatever the form names.
    Options.BeforeLoaded = KeepDataLocal;
    try {
        std::unique_ptr<TComponent> Root = ReadComponentText(InputText(Data, Size), Options);
        TCustomQuickRep& Report = FindReport(*Root);
        Report.SetResolution(36);
        PreviewReport(Report, [](TCustomQuickRep& R) {
            const TQRPrinter* P = R.QRPrinter();
            if (!P) return;
            // The text form of every page: each recorded operation is looked at once.
            FUZZ_CHECK(!P->OpsText().empty() || P->PageCount() == 0, "pages have a text form");
        });
        FUZZ_CHECK(Report.State() == qrIdle, "the report is idle after a production");
    } catch (const Exception& E) {
        if (std::getenv("VELA_FUZZ_VERBOSE")) std::fprintf(stderr, "%s\n", E.what());
    }
    return 0;
}
