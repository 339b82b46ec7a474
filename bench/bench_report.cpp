// The employee list of the sample table at several sizes: the counting pass, the production, the
// PDF export and PNG at 600 dpi, each timed, with bytes a page and peak memory.
//
//   bench_report [--standard] [--png PAGES] [ROWS ...]        (default 1000 10000 100000)
//
// The report is bench/employee-list-vela.dfm: a TQuickRepVela on A4 at 600 dpi, 29 records a
// page, a page header with a framed title, "Page : N / M" and four framed column headers, four
// framed data-field texts with repeated Salary and Phone values hidden; --standard takes
// bench/employee-list.dfm instead (the report library's own components, 52 records a page, no
// counting pass). For each size a child process writes the table with make-employee-db into a
// temporary folder, then another reads the form as vela-render does and runs the phases: the
// count (a TQuickRepVela's CalcMaxPage), the production (Prepare), the PDF of every page, and the
// first PAGES pages (default 20) as PNG. Peak memory is the peak resident set of that process
// (getrusage). One process per size, so that each peak is its own. Exits 1 when a step fails.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RenderReport.h"
#include "UQuickRepVela.h"

using namespace vela;

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point Start) { return std::chrono::duration<double>(TClock::now() - Start).count(); }

double PeakMB()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss / 1024.0;  // kilobytes on Linux
}

struct TFigures {
    long Rows = 0;
    int Pages = 0;
    double Count = 0, Produce = 0, Pdf = 0, Png = 0;
    int PngPages = 0;
    double PeakProduce = 0, PeakPdf = 0, Start = 0;
    double PdfMB = 0;
};

const char* FormFile = VELA_EMPLOYEE_LIST_VELA_FORM;
int PngPages = 20;

// In the child: one size, its figures written to Out as one line.
int RunOne(const fs::path& Folder, long Rows, FILE* Out)
{
    TFigures F;
    F.Rows = Rows;
    try {
        auto Root = ReadReportForm(FormFile, Folder.string());
        TCustomQuickRep& Report = FindReport(*Root);
        // Fonts and the application once, before the clock starts.
        {
            TCanvas Warm(600);
            Warm.Font().SetName("Arial");
            Warm.TextWidth("Warm up");
        }
        F.Start = PeakMB();
        auto Start = TClock::now();
        if (auto* Vela = dynamic_cast<TQuickRepVela*>(&Report)) Vela->CalcMaxPage();
        F.Count = Seconds(Start);
        Start = TClock::now();
        Report.Prepare();
        F.Produce = Seconds(Start);
        F.PeakProduce = PeakMB();
        F.Pages = Report.QRPrinter()->PageCount();
        const std::string Pdf = (Folder / "employee-list.pdf").string();
        Start = TClock::now();
        Report.QRPrinter()->ExportPdf(Pdf);
        F.Pdf = Seconds(Start);
        F.PeakPdf = PeakMB();
        F.PdfMB = fs::file_size(Pdf) / 1048576.0;
        fs::remove(Pdf);
        F.PngPages = std::min(PngPages, F.Pages);
        if (F.PngPages > 0) {
            Start = TClock::now();
            const auto Files = Report.QRPrinter()->ExportPng((Folder / "png/").string(), 0, TPageRange{1, F.PngPages});
            F.Png = Seconds(Start);
            fs::remove_all(Folder / "png");
        }
    } catch (const std::exception& E) {
        std::fprintf(stderr, "bench_report: %s\n", E.what());
        return 1;
    }
    std::fprintf(Out, "%ld %d %.6f %.6f %.6f %.6f %d %.1f %.1f %.1f %.4f\n", F.Rows, F.Pages, F.Count, F.Produce, F.Pdf,
                 F.Png, F.PngPages, F.Start, F.PeakProduce, F.PeakPdf, F.PdfMB);
    return 0;
}

int WaitFor(pid_t Child)
{
    int Status = 0;
    if (waitpid(Child, &Status, 0) < 0) return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

bool Measure(const fs::path& Folder, long Rows, TFigures& F)
{
    const std::string Make = std::string(VELA_MAKE_EMPLOYEE_DB) + " --rows " + std::to_string(Rows) + " '" +
                             (Folder / "EMPLOYEE.DB").string() + "' >/dev/null";
    if (std::system(Make.c_str()) != 0) {
        std::fprintf(stderr, "bench_report: cannot write the table of %ld rows\n", Rows);
        return false;
    }
    int Pipe[2];
    if (pipe(Pipe) != 0) return false;
    const pid_t Child = fork();
    if (Child == 0) {
        close(Pipe[0]);
        FILE* Out = fdopen(Pipe[1], "w");
        const int Rc = RunOne(Folder, Rows, Out);
        std::fclose(Out);
        std::_Exit(Rc);
    }
    close(Pipe[1]);
    FILE* In = fdopen(Pipe[0], "r");
    const int Read =
        std::fscanf(In, "%ld %d %lf %lf %lf %lf %d %lf %lf %lf %lf", &F.Rows, &F.Pages, &F.Count, &F.Produce, &F.Pdf,
                    &F.Png, &F.PngPages, &F.Start, &F.PeakProduce, &F.PeakPdf, &F.PdfMB);
    std::fclose(In);
    return WaitFor(Child) == 0 && Read == 11;
}

}  // namespace

int main(int Argc, char** Argv)
{
    std::vector<long> Sizes;
    for (int I = 1; I < Argc; ++I) {
        const std::string A = Argv[I];
        if (A == "--standard") {
            FormFile = VELA_EMPLOYEE_LIST_FORM;
        } else if (A == "--png" && I + 1 < Argc) {
            PngPages = std::atoi(Argv[++I]);
        } else if (!A.empty() && std::isdigit(static_cast<unsigned char>(A[0]))) {
            Sizes.push_back(std::atol(A.c_str()));
        } else {
            std::fprintf(stderr, "usage: bench_report [--standard] [--png PAGES] [ROWS ...]\n");
            return 2;
        }
    }
    if (Sizes.empty()) Sizes = {1000, 10000, 100000};

    const fs::path Folder = fs::temp_directory_path() / ("vela-bench-report-" + std::to_string(getpid()));
    fs::create_directories(Folder);
    std::printf("%s\n", FormFile);
    std::printf("%9s %7s %8s %8s %9s %8s %9s %8s %9s %8s %9s %9s\n", "rows", "pages", "count s", "prod. s", "pages/s",
                "PDF s", "pages/s", "kB/page", "end to end", "PNG p/s", "peak prod", "peak all");
    int Rc = 0;
    for (long Rows : Sizes) {
        TFigures F;
        if (!Measure(Folder, Rows, F)) {
            Rc = 1;
            break;
        }
        std::printf("%9ld %7d %8.3f %8.3f %9.0f %8.3f %9.0f %8.2f %9.3f %8.1f %7.0f MB %6.0f MB\n", F.Rows, F.Pages,
                    F.Count, F.Produce, F.Pages / F.Produce, F.Pdf, F.Pages / F.Pdf, F.PdfMB * 1024 / F.Pages,
                    F.Count + F.Produce + F.Pdf, F.PngPages > 0 ? F.PngPages / F.Png : 0.0, F.PeakProduce, F.PeakPdf);
        std::fflush(stdout);
    }
    std::error_code Ec;
    fs::remove_all(Folder, Ec);
    return Rc;
}
