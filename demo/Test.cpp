// The demonstration program: one employee report laid out twice, with the report library's
// standard components and with the Vela components, previewed from the main window.
#include "Forms.h"
#include "UFQR.h"
#include "UReport.h"

namespace vela {

}  // namespace vela

using namespace vela;

int main()
{
    Application->Initialize();
    Application->CreateForm(FReport);
    Application->CreateForm(FQR);
    Application->Run();
    return 0;
}
