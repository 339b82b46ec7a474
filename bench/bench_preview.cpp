// The preview window on the employee list of 100,000 rows (1,924 pages): how soon the first page
// is on the screen after the window opens, how long going to the last page takes once every page
// is produced, the whole production inside the window, and the peak resident memory.
//
//   bench_preview [ROWS]        (default 100000; needs a display, or QT_QPA_PLATFORM=offscreen)
//
// The table is written with make-employee-db into a temporary folder; the form is read as
// vela-render does and previewed through the live preview window, which opens before the
// production and shows the pages as they are made. Prints the figures; exits 1 when a step fails.

#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Forms.h"
#include "FormsQt.h"
#include "QRPreview.h"
#include "RenderReport.h"

using namespace vela;

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point From, TClock::time_point To)
{
    return std::chrono::duration<double>(To - From).count();
}

double PeakMB()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss / 1024.0;
}

// Notes the first paint of the page view that shows a page.
class TPaintWatch : public QObject {
public:
    TQRStandardPreview* Preview = nullptr;
    TClock::time_point FirstPage{};
    bool Seen = false;

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override
    {
        if (!Seen && E->type() == QEvent::Paint && Preview && Preview->PageCount() > 0) {
            auto* W = qobject_cast<QWidget*>(Watched);
            auto* Area = W ? qobject_cast<QAbstractScrollArea*>(W->parentWidget()) : nullptr;
            if (Area && Area->viewport() == W) {
                Seen = true;
                FirstPage = TClock::now();
            }
        }
        return false;
    }
};

}  // namespace

int main(int Argc, char** Argv)
{
    const long Rows = Argc > 1 ? std::atol(Argv[1]) : 100000;
    const fs::path Folder = fs::temp_directory_path() / ("vela-bench-preview-" + std::to_string(getpid()));
    fs::create_directories(Folder);
    const std::string Make = std::string(VELA_MAKE_EMPLOYEE_DB) + " --rows " + std::to_string(Rows) + " '" +
                             (Folder / "EMPLOYEE.DB").string() + "' >/dev/null";
    if (std::system(Make.c_str()) != 0) {
        std::fprintf(stderr, "bench_preview: cannot write the table of %ld rows\n", Rows);
        return 1;
    }
    int Rc = 0;
    try {
        Application->Initialize();
        SetQRPreviewSettingsFile((Folder / "preview.ini").string());  // Fit page, continuous
        RegisterRenderClasses();
        auto Root = ReadReportForm(VELA_EMPLOYEE_LIST_FORM, Folder.string());
        TCustomQuickRep& Report = FindReport(*Root);
        const double StartMB = PeakMB();
        TPaintWatch Watch;
        qApp->installEventFilter(&Watch);
        TClock::time_point Opened{}, Produced{};
        double LastPage = 0, PeakMBProduced = 0;
        int Pages = 0;
        SetQRLivePreviewHandler([&](TCustomQuickRep& R, const std::function<void()>& Produce) {
            TQRStandardPreview P(nullptr);
            Watch.Preview = &P;
            Opened = TClock::now();
            // Once every page is produced: the last page, painted at once; then close.
            std::function<void()> Check;
            Check = [&] {
                if (P.Producing()) return void(QTimer::singleShot(10, Check));
                Produced = TClock::now();
                PeakMBProduced = PeakMB();
                Pages = P.PageCount();
                auto* Area = forms_qt::WindowOf(P)->findChild<QAbstractScrollArea*>();
                const auto T0 = TClock::now();
                P.LastPage();
                Area->viewport()->repaint();
                LastPage = Seconds(T0, TClock::now());
                P.Close();
            };
            QTimer::singleShot(0, Check);
            P.ExecuteLive(R, Produce);
            Watch.Preview = nullptr;
        });
        CallPreview(Report);
        qApp->removeEventFilter(&Watch);
        std::printf("rows                          %ld\n", Rows);
        std::printf("pages                         %d\n", Pages);
        std::printf("first page on the screen      %.3f s after the window opened\n",
                    Watch.Seen ? Seconds(Opened, Watch.FirstPage) : -1.0);
        std::printf("every page produced           %.3f s after the window opened\n", Seconds(Opened, Produced));
        std::printf("last page shown               %.4f s\n", LastPage);
        std::printf("peak memory                   %.1f MB (%.1f MB before the production)\n", PeakMBProduced, StartMB);
        if (!Watch.Seen || Pages == 0) Rc = 1;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "bench_preview: %s\n", E.what());
        Rc = 1;
    }
    std::error_code Ec;
    fs::remove_all(Folder, Ec);
    return Rc;
}
