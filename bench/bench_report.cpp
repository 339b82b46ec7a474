// The employee list of the sample table, produced and exported to PDF at several sizes.
//
//   bench_report [ROWS ...]        (default 1000 10000 100000)
//
// The report is bench/employee-list.dfm: a page header with a title, the page number and four
// column headers, and one detail band of four data-field texts, on A4 at 600 dpi. For each size
// a child process writes the table with make-employee-db into a temporary folder, then another
// reads the form as vela-render does, produces the report (Prepare) and exports every page to one
// PDF, timing each step and noting the peak resident memory (getrusage) after each. One process
// per size, so that each peak is its own. Prints a table; exits 1 when a step fails.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RenderReport.h"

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
    double Produce = 0, Pdf = 0;
    double PeakProduce = 0, PeakPdf = 0, Start = 0;
    double PdfMB = 0;
};

// In the child: one size, its figures written to Out as one line.
int RunOne(const fs::path& Folder, long Rows, FILE* Out)
{
    TFigures F;
    F.Rows = Rows;
    try {
        auto Root = ReadReportForm(VELA_EMPLOYEE_LIST_FORM, Folder.string());
        TCustomQuickRep& Report = FindReport(*Root);
        // Fonts and the application once, before the clock starts.
        {
            TCanvas Warm(600);
            Warm.Font().SetName("Arial");
            Warm.TextWidth("Warm up");
        }
        F.Start = PeakMB();
        auto Start = TClock::now();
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
    } catch (const std::exception& E) {
        std::fprintf(stderr, "bench_report: %s\n", E.what());
        return 1;
    }
    std::fprintf(Out, "%ld %d %.6f %.6f %.1f %.1f %.1f %.2f\n", F.Rows, F.Pages, F.Produce, F.Pdf, F.Start,
                 F.PeakProduce, F.PeakPdf, F.PdfMB);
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
    const int Read = std::fscanf(In, "%ld %d %lf %lf %lf %lf %lf %lf", &F.Rows, &F.Pages, &F.Produce, &F.Pdf, &F.Start,
                                 &F.PeakProduce, &F.PeakPdf, &F.PdfMB);
    std::fclose(In);
    return WaitFor(Child) == 0 && Read == 8;
}

}  // namespace

int main(int Argc, char** Argv)
{
    std::vector<long> Sizes;
    for (int I = 1; I < Argc; ++I) Sizes.push_back(std::atol(Argv[I]));
    if (Sizes.empty()) Sizes = {1000, 10000, 100000};

    const fs::path Folder = fs::temp_directory_path() / ("vela-bench-report-" + std::to_string(getpid()));
    fs::create_directories(Folder);
    std::printf("%9s %7s %12s %10s %12s %10s %10s %14s %14s\n", "rows", "pages", "produce s", "pages/s", "PDF s",
                "pages/s", "PDF MB", "peak MB prod.", "peak MB PDF");
    int Rc = 0;
    for (long Rows : Sizes) {
        TFigures F;
        if (!Measure(Folder, Rows, F)) {
            Rc = 1;
            break;
        }
        std::printf("%9ld %7d %12.3f %10.0f %12.3f %10.0f %10.1f %14.1f %14.1f\n", F.Rows, F.Pages, F.Produce,
                    F.Pages / F.Produce, F.Pdf, F.Pages / F.Pdf, F.PdfMB, F.PeakProduce, F.PeakPdf);
        std::fflush(stdout);
    }
    std::error_code Ec;
    fs::remove_all(Folder, Ec);
    return Rc;
}
