// Reads a stored report form and writes its report as one PDF file, in one call that produces the
// report as its Print does: a counting report (TQuickRepVela) counts its pages first, so its page
// label shows the total ("Page : 1 / 2").
//
//   render-form [FORM [PDF]]      FORM: page-total.dfm, PDF: page-total.pdf
#include <vela/RenderReport.h>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const std::string Form = argc > 1 ? argv[1] : "page-total.dfm";
    vela::TRenderOptions Options;
    Options.PdfFile = argc > 2 ? argv[2] : "page-total.pdf";
    Options.Warning = [](const std::string& Message) { std::cerr << "render-form: warning: " << Message << "\n"; };
    try {
        const vela::TRenderResult Result = vela::RenderReportFile(Form, Options);
        std::cout << Options.PdfFile << ": " << Result.PageCount << " pages of report " << Result.ReportName << "\n";
    } catch (const std::exception& E) {
        std::cerr << "render-form: " << E.what() << "\n";
        return 1;
    }
    return 0;
}
