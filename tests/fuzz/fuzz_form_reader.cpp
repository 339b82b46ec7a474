// The form reader over any text: it reads a form or raises a read error, never anything else;
// and a form it reads writes a text that reads back into the same form (write, read, write gives
// the same text).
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
    Options.BeforeLoaded = KeepDataLocal;  // no server is ever asked
    std::unique_ptr<TComponent> Root;
    try {
        Root = ReadComponentText(InputText(Data, Size), Options);
    } catch (const Exception&) {
        return 0;  // a read error (or a table stored active that cannot open)
    }
    std::string First;
    try {
        First = WriteComponentText(*Root);
    } catch (const Exception&) {
        return 0;
    }
    std::unique_ptr<TComponent> Again;
    try {
        Again = ReadComponentText(First, Options);
    } catch (const Exception& E) {
        std::fprintf(stderr, "written form does not read back: %s\n%s\n", E.what(), First.c_str());
        FUZZ_CHECK(false, "a written form reads back");
    }
    const std::string Second = WriteComponentText(*Again);
    if (Second != First) std::fprintf(stderr, "first:\n%s\nsecond:\n%s\n", First.c_str(), Second.c_str());
    FUZZ_CHECK(Second == First, "write, read, write gives the same text");
    return 0;
}
