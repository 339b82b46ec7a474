// Speed of recording pages, writing their text form, and exporting them to PDF and PNG.
//
//   bench_graphics [pages to record (2000)] [pages to export as PDF (500)]
//
// A page has about 200 operations, like a dense report page: 100 texts (field values that change
// from line to line), 60 lines, 30 fills and 10 rectangles.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "QRPrinter.h"

using namespace vela;

namespace {

using TClock = std::chrono::steady_clock;

// Elapsed time since Start, on the steady clock so changes to the wall clock cannot skew any of
// the rates printed below.
double Seconds(TClock::time_point Start) { return std::chrono::duration<double>(TClock::now() - Start).count(); }

// Adds one page to P and draws 50 rows spaced 50 units apart, starting at 200. Only the first 30
// rows get a fill, and row 0 is bold. Every fifth row gets a clear-brush frame 250 high that spans
// five rows. Rows 0 and 25 also get a short vertical rule at 1400.
void RecordPage(TQRPrinter& P, int PageNo)
{
    P.NewPage();
    TCanvas& C = *P.Canvas();
    C.Font().SetName("Arial");
    C.Font().SetSize(10);
    for (int Row = 0; Row < 50; ++Row) {
        const int Y = P.YPos(200 + Row * 50);
        // Odd rows are white and even rows silver, so row 0 starts silver.
        C.Brush().SetColor(Row % 2 ? clWhite : clSilver);
        if (Row < 30) C.FillRect(Rect(P.XPos(100), Y, P.XPos(2000), Y + P.YSize(50)));
        C.Font().SetStyle(Row == 0 ? TFontStyles{fsBold} : TFontStyles{});
        C.TextOut(P.XPos(120), Y, "Customer " + std::to_string(PageNo * 50 + Row));
        // The amount varies from page to page and row to row. For page 1, row 2: (7919 + 209458) %
        // 100000 = 17377, giving "17377.00".
        C.TextRect(Rect(P.XPos(1500), Y, P.XPos(1990), Y + P.YSize(50)), P.XPos(1500), Y,
                   std::to_string((PageNo * 7919 + Row * 104729) % 100000) + ".00");
        C.MoveTo(P.XPos(100), Y);
        C.LineTo(P.XPos(2000), Y);
        if (Row % 5 == 0) {
            // Rows 0, 10, 20, 30 and 40 get a 3-wide pen; rows 5, 15, 25, 35 and 45 get width 1.
            C.Pen().SetWidth(Row % 10 ? 1 : 3);
            C.Brush().SetStyle(bsClear);
            C.Rectangle(P.XPos(100), Y, P.XPos(2000), Y + P.YSize(250));
            // Switches the brush back to solid so the next row's FillRect fills again rather than
            // drawing with the clear brush.
            C.Brush().SetStyle(bsSolid);
        }
        if (Row % 25 == 0) {
            C.MoveTo(P.XPos(1400), Y);
            C.LineTo(P.XPos(1400), Y + P.YSize(50));
        }
    }
}

}  // namespace

int main(int Argc, char** Argv)
{
    const int RecordPages = Argc > 1 ? std::atoi(Argv[1]) : 2000;
    const int PdfPages = Argc > 2 ? std::atoi(Argv[2]) : 500;

    {
        TQRPrinter Warm;  // fonts and the application, once
        // The page is recorded into a throwaway printer, so it counts neither in P's pages nor in
        // the timed loop.
        RecordPage(Warm, 0);
    }

    TQRPrinter P;
    auto Start = TClock::now();
    for (int I = 0; I < RecordPages; ++I) RecordPage(P, I);
    const double Rec = Seconds(Start);
    size_t Ops = 0;
    // Pages are numbered from 1 to PageCount. The total operation count feeds the ops/s figure.
    for (int I = 1; I <= P.PageCount(); ++I) Ops += P.Page(I).OpCount();
    std::printf("record:   %d pages, %zu ops in %.3f s: %.0f pages/s, %.0f ops/s\n", RecordPages, Ops, Rec,
                RecordPages / Rec, Ops / Rec);

    Start = TClock::now();
    std::ostringstream Text;
    P.ExportOps(Text);
    const double Dump = Seconds(Start);
    std::printf("text:     %d pages (%zu bytes) in %.3f s: %.0f pages/s\n", RecordPages, Text.str().size(), Dump,
                RecordPages / Dump);

    const std::string Dir = (std::filesystem::temp_directory_path() / "vela-bench").string();
    std::filesystem::create_directories(Dir);
    // The PDF range is capped at the pages actually recorded, and {1, N} runs from the first page
    // to page N.
    const int N = std::min(PdfPages, P.PageCount());
    Start = TClock::now();
    P.ExportPdf(Dir + "/bench.pdf", {1, N});
    const double Pdf = Seconds(Start);
    std::printf("pdf:      %d pages (%ju bytes) in %.3f s: %.0f pages/s\n", N,
                static_cast<uintmax_t>(std::filesystem::file_size(Dir + "/bench.pdf")), Pdf, N / Pdf);

    Start = TClock::now();
    // SVG and PNG always take the first 20 and 5 pages, whatever the arguments say.
    P.ExportSvg(Dir + "/svg/", {1, 20});
    const double Svg = Seconds(Start);
    std::printf("svg:      20 pages in %.3f s: %.0f pages/s\n", Svg, 20 / Svg);

    Start = TClock::now();
    P.ExportPng(Dir + "/png150/", 150, {1, 5});
    const double Png = Seconds(Start);
    std::printf("png:      5 pages at 150 dpi in %.3f s: %.1f pages/s\n", Png, 5 / Png);

    // Deletes the PDF, SVG and PNG output together with the folder.
    std::filesystem::remove_all(Dir);
    return 0;
}
