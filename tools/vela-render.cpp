// vela-render: produces the report of a stored form without a window and writes its pages.
//
//   vela-render FORM [--report NAME] [--data DIR] [--db NAME=URI]... [--param NAME=VALUE]... [--dpi N] [--pdf FILE]
//   [--png DIR] [--svg DIR]
//                    [--ops FILE|-] [--design FILE.png] [--pages A-B] [--print] [--strict]
//   vela-render FORM --preview [--zoom fit-page|fit-width|N] [--size WxH] [--report NAME] [--data DIR]
//
// Exit status: 0 done, 1 an error (one line "vela-render: <message>" on standard error, and no
// output file of the run left behind), 2 bad usage (the usage on standard error).
// See docs/vela-render.md.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "DBTables.h"
#include "Forms.h"
#include "QRPreview.h"
#include "RenderReport.h"

namespace vela {

namespace {

// Printed to standard output for --help and to standard error after every usage error, so exit
// status 2 always comes with this text.
const char* const Usage =
    "usage: vela-render FORM [options]\n"
    "Produces the report of the form file FORM and writes its pages.\n"
    "\n"
    "  --report NAME      the report named NAME (default: the form's first report)\n"
    "  --data DIR         look for the tables' files in DIR\n"
    "  --db NAME=URI      the database alias NAME: sqlite:PATH or postgresql://user@host:port/dbname\n"
    "                     (a password from PGPASSWORD or the password file; repeatable)\n"
    "  --param NAME=VALUE set the parameter NAME of the form's queries (repeatable)\n"
    "  --dpi N            the printer's resolution, 10 to 1200 (default: the report's, 600)\n"
    "  --pdf FILE         write the pages as one PDF\n"
    "  --png DIR          write one PNG a page at the printer's resolution: DIR/page-001.png ...\n"
    "  --svg DIR          write one SVG a page: DIR/page-001.svg ...\n"
    "  --ops FILE         write the pages' display lists as text\n"
    "  --design FILE.png  write the report as a designer shows it (96 dpi)\n"
    "  --pages A-B        write and print pages A to B only (A, A-, A-B)\n"
    "  --print            print on the printer of the report's printer settings\n"
    "  --strict           treat every warning as an error (nothing is written)\n"
    "  --preview          open the report in the preview window instead (needs a display)\n"
    "  --zoom Z           the preview's zoom: fit-page, fit-width or a percentage, 10 to 800\n"
    "  --size WxH         the preview window's size in pixels (default: maximised)\n"
    "  --version          show the version\n"
    "  --help             show this text\n"
    "\n"
    "An output named - goes to standard output (one of them; a PNG or SVG there is one page).\n"
    "Outputs are put in place only when all of them are complete.\n"
    "Without an output option the report is produced and its page count shown.\n";

// Thrown only while the command line is read. main catches it apart from std::exception, prints
// the message followed by Usage, and returns 2.
struct EUsage {
    std::string Message;
};

// Zoom and Width/Height are checked while parsing, so PreviewForm can use them without further
// checks. Width > 0 stands for "a size was given", and Height is always set with it.
struct TPreviewOptions {
    bool On = false;
    std::string Zoom;  // "", "fit-page", "fit-width" or a percentage
    int Width = 0, Height = 0;
};

// One line: a message that holds line breaks has them as spaces.
std::string OneLine(std::string S)
{
    // Keeps each error or warning on the single "vela-render: ..." line that the exit status
    // contract promises.
    for (char& C : S)
        if (C == '\n' || C == '\r') C = ' ';
    return S;
}

int ParseNumber(const std::string& Option, const std::string& Text)
{
    // Digits only rules out the signs and spaces that std::stoi would accept. At most 9 digits
    // keeps the value below 1,000,000,000, inside int, so std::stoi cannot throw out_of_range.
    if (Text.empty() || Text.size() > 9 || Text.find_first_not_of("0123456789") != std::string::npos)
        throw EUsage{Option + " needs a whole number, not '" + Text + "'"};
    return std::stoi(Text);
}

// "A", "A-" or "A-B", pages counted from 1.
TPageRange ParsePages(const std::string& Text)
{
    // With no dash, substr(0, npos) is the whole text, so "7" gives First 7 and Last 7. "7-"
    // leaves Last unset, and the check below takes 0 as an open end. "7-12" gives 7 and 12.
    const size_t Dash = Text.find('-');
    TPageRange R;
    try {
        R.First = ParseNumber("--pages", Text.substr(0, Dash));
        if (Dash == std::string::npos)
            R.Last = R.First;
        else if (Dash + 1 < Text.size())
            R.Last = ParseNumber("--pages", Text.substr(Dash + 1));
    } catch (const EUsage&) {
        // Any malformed part, such as the empty first part of "-5" or the letters in "3-x",
        // becomes one message that lists every accepted form.
        throw EUsage{"--pages needs A, A- or A-B (pages from 1), not '" + Text + "'"};
    }
    // Rejects "0" and reversed ranges such as "9-5". An open range ("9-") passes because Last is
    // 0.
    if (R.First < 1 || (R.Last != 0 && R.Last < R.First))
        throw EUsage{"--pages needs A, A- or A-B with 1 <= A <= B, not '" + Text + "'"};
    return R;
}

// The preview window for the report of a form, with the zoom and window size asked for; returns
// when the window closes.
void PreviewForm(const std::string& Form, const TRenderOptions& Options, const TPreviewOptions& Preview)
{
    // The application is initialised and the render classes registered before the form is read,
    // because reading builds its components from the registered classes.
    Application->Initialize();
    Application->SetTitle("vela-render");
    RegisterRenderClasses();
    std::unique_ptr<TComponent> Root = ReadReportForm(Form, Options.DataDir, Options.Warning);
    TCustomQuickRep& Report = FindReport(*Root, Options.ReportName);
    // A --dpi value overrides the resolution stored in the form. Without one, the form's own
    // resolution stays.
    if (Options.Dpi > 0) Report.SetResolution(Options.Dpi);
    // Forwards the report's warnings to the tool's warning sink, prefixed with the component's
    // name.
    if (Options.Warning)
        Report.OnWarning = [&](TCustomQuickRep&, TComponent& C, const std::string& Message) {
            Options.Warning(C.Name() + ": " + Message);
        };
    // CallPreview hands the report to this handler, which builds and runs the window. The handler
    // captures Preview by reference, so it is cleared again after the preview returns.
    SetQRLivePreviewHandler([&](TCustomQuickRep& R, const std::function<void()>& Produce) {
        TQRStandardPreview Window(nullptr);
        // The window is made normal before SetBounds so that the given size applies rather than
        // the default maximised state.
        if (Preview.Width > 0) {
            Window.SetWindowState(wsNormal);
            Window.SetBounds(0, 0, Preview.Width, Preview.Height);
        }
        if (Preview.Zoom == "fit-page")
            Window.ZoomToFit();
        else if (Preview.Zoom == "fit-width")
            Window.ZoomToWidth();
        else if (!Preview.Zoom.empty())
            Window.SetZoom(std::stoi(Preview.Zoom));
        Window.ExecuteLive(R, Produce);
    });
    CallPreview(Report);
    SetQRLivePreviewHandler(nullptr);
}

// A line on a terminal that tells how far a long production has come.
class TProgressLine {
public:
    // Throttles the output: nothing is shown in the first 500 ms of a production, then at most
    // every 200 ms. For example, calls at 0.3 s, 0.6 s, 0.7 s and 0.85 s draw only at 0.6 s and
    // 0.85 s.
    void Report(const TCustomQuickRep& Report, int Page, int64_t Record, int64_t Count)
    {
        const auto Now = std::chrono::steady_clock::now();
        if (Page == 1) FStart = Now;  // a new production (the counting pass runs one first)
        if (Now - FStart < std::chrono::milliseconds(500) || Now - FLast < std::chrono::milliseconds(200)) return;
        FLast = Now;
        if (Count > 0)
            std::fprintf(stderr, "\rvela-render: %s: page %d, record %lld of %lld ", Report.Name().c_str(), Page,
                         static_cast<long long>(Record), static_cast<long long>(Count));
        else
            std::fprintf(stderr, "\rvela-render: %s: page %d ", Report.Name().c_str(), Page);
        std::fflush(stderr);
        FShown = true;
    }
    // What is being written, for a report of many pages.
    void Stage(const std::string& What, int Pages)
    {
        // Short reports write fast, so no line is drawn for them. "\033[K" erases what an earlier,
        // longer line left after the cursor.
        if (Pages < 50) return;
        std::fprintf(stderr, "\r\033[Kvela-render: writing %s (%d pages)", What.c_str(), Pages);
        std::fflush(stderr);
        FShown = true;
    }
    // Clears the line.
    void Done()
    {
        // Only erases when something was drawn, so a quick run leaves the terminal untouched.
        if (FShown) std::fputs("\r\033[K", stderr);
        FShown = false;
    }

private:
    // FLast starts at the clock's epoch, so the 200 ms gap never holds back the first line.
    std::chrono::steady_clock::time_point FStart{}, FLast{};
    bool FShown = false;
};

}  // namespace

}  // namespace vela

using namespace vela;

int main(int Argc, char** Argv)
{
    std::string Form;
    TRenderOptions Options;
    TPreviewOptions Preview;
    try {
        for (int I = 1; I < Argc; ++I) {
            std::string Arg = Argv[I];
            std::string Value;
            bool HasValue = false;
            // Splits "--name=value". HasValue makes Next return the inline value, and it turns
            // "--print=x" and the other flags into an unknown option, because they match only
            // without a value.
            if (Arg.rfind("--", 0) == 0 && Arg.find('=') != std::string::npos) {
                Value = Arg.substr(Arg.find('=') + 1);
                Arg = Arg.substr(0, Arg.find('='));
                HasValue = true;
            }
            auto Next = [&]() -> std::string {
                if (HasValue) return Value;
                if (I + 1 >= Argc) throw EUsage{Arg + " needs a value"};
                return Argv[++I];
            };
            // Names and paths must not be empty. "--pdf=" fails here instead of creating a file
            // with no name.
            auto NonEmpty = [&](std::string V) {
                if (V.empty()) throw EUsage{Arg + " needs a value"};
                return V;
            };
            // Returns at once, so arguments after --help are not checked.
            if (Arg == "--help" || Arg == "-h") {
                std::fputs(Usage, stdout);
                return 0;
            } else if (Arg == "--version" && !HasValue) {
                std::printf("vela-render %s\n", VELA_VERSION);
                return 0;
            } else if (Arg == "--report") {
                Options.ReportName = NonEmpty(Next());
            } else if (Arg == "--data") {
                Options.DataDir = NonEmpty(Next());
            } else if (Arg == "--db" || Arg == "--param") {
                const std::string Pair = Next();
                const size_t Eq = Pair.find('=');
                // An empty NAME ("=x") is refused, while an empty value ("NAME=") is kept. For
                // --db, the echoed text has its password masked.
                if (Eq == std::string::npos || Eq == 0)
                    throw EUsage{Arg + (Arg == "--db" ? " needs NAME=URI" : " needs NAME=VALUE") + ", not '" +
                                 (Arg == "--db" ? MaskUriPassword(Pair) : Pair) + "'"};
                (Arg == "--db" ? Options.Databases : Options.Params)
                    .emplace_back(Pair.substr(0, Eq), Pair.substr(Eq + 1));
            } else if (Arg == "--dpi") {
                Options.Dpi = ParseNumber(Arg, Next());
                if (Options.Dpi < 10 || Options.Dpi > 1200) throw EUsage{"--dpi lies between 10 and 1200"};
            } else if (Arg == "--pdf") {
                Options.PdfFile = NonEmpty(Next());
            } else if (Arg == "--png") {
                Options.PngFolder = NonEmpty(Next());
            } else if (Arg == "--svg") {
                Options.SvgFolder = NonEmpty(Next());
            } else if (Arg == "--ops") {
                Options.OpsFile = NonEmpty(Next());
            } else if (Arg == "--design") {
                Options.DesignFile = NonEmpty(Next());
            } else if (Arg == "--pages") {
                Options.Pages = ParsePages(Next());
                Options.PagesGiven = true;
            } else if (Arg == "--print" && !HasValue) {
                Options.Print = true;
            } else if (Arg == "--strict" && !HasValue) {
                Options.Strict = true;
            } else if (Arg == "--preview" && !HasValue) {
                Preview.On = true;
            } else if (Arg == "--zoom") {
                Preview.Zoom = Next();
                if (Preview.Zoom != "fit-page" && Preview.Zoom != "fit-width") {
                    const int Z = ParseNumber(Arg, Preview.Zoom);
                    if (Z < 10 || Z > 800) throw EUsage{"--zoom is fit-page, fit-width or 10 to 800"};
                }
            } else if (Arg == "--size") {
                const std::string V = Next();
                const size_t X = V.find('x');
                if (X == std::string::npos) throw EUsage{"--size needs WxH (pixels), not '" + V + "'"};
                // "800x600" gives 800 and 600. "x600" or "800x" fail on the empty part, and
                // "800x600x2" fails on the non-digit in "600x2".
                Preview.Width = ParseNumber(Arg, V.substr(0, X));
                Preview.Height = ParseNumber(Arg, V.substr(X + 1));
                if (Preview.Width < 200 || Preview.Height < 150 || Preview.Width > 20000 || Preview.Height > 20000)
                    throw EUsage{"--size lies between 200x150 and 20000x20000"};
            } else if (Arg.size() > 1 && Arg[0] == '-' && Arg != "-") {
                throw EUsage{"unknown option " + Arg};
            } else if (Form.empty()) {
                Form = Arg;
            } else {
                throw EUsage{"one form at a time ('" + Form + "' and '" + Arg + "')"};
            }
        }
        // These checks run after the whole loop, so options may appear in any order.
        if (Form.empty()) throw EUsage{"no form file given"};
        const bool Written = !Options.PdfFile.empty() || !Options.PngFolder.empty() || !Options.SvgFolder.empty() ||
                             !Options.OpsFile.empty() || !Options.DesignFile.empty() || Options.Print;
        // The preview excludes every written output, --pages and --strict.
        if (Preview.On && (Written || Options.PagesGiven || Options.Strict))
            throw EUsage{"--preview shows the report: it takes no output, --pages or --strict"};
        if (!Preview.On && (!Preview.Zoom.empty() || Preview.Width > 0))
            throw EUsage{"--zoom and --size go with --preview"};
    } catch (const EUsage& E) {
        // The usage follows the message on standard error, and the exit status is 2.
        std::fprintf(stderr, "vela-render: %s\n%s", E.Message.c_str(), Usage);
        return 2;
    }

    // What the drawing toolkit says shows as the tool's own warnings.
    SetGraphicsMessageHandler([](TGraphicsMessageKind, const std::string& Message) {
        // Toolkit messages are kept to one line, in the same form as the report's warnings.
        std::fprintf(stderr, "vela-render: warning: %s\n", OneLine(Message).c_str());
    });
    std::ios::sync_with_stdio(false);  // the text form may be long; nothing else goes to standard output
    // Outputs named "-" are written to std::cout.
    Options.StandardOutput = &std::cout;
    // A reader that goes away (a closed pipe) is a write error to report, not a signal that kills.
    std::signal(SIGPIPE, SIG_IGN);
    // Report warnings go to standard error as one-line "warning:" entries. Under --strict, the
    // option tells the renderer to treat each of them as an error.
    Options.Warning = [](const std::string& W) {
        std::fprintf(stderr, "vela-render: warning: %s\n", OneLine(W).c_str());
    };
    TProgressLine Progress;
    // Progress is wired in only when standard error is a terminal, so logs and pipes get no
    // carriage-return lines. The callbacks hold Progress by reference, and it lives until main
    // returns.
    if (::isatty(STDERR_FILENO)) {
        Options.Progress = [&Progress](TCustomQuickRep& R, int Page, int64_t Record, int64_t Count) {
            Progress.Report(R, Page, Record, Count);
        };
        Options.Stage = [&Progress](const std::string& What, int Pages) { Progress.Stage(What, Pages); };
    }
    // The preview path ends here with 0 when the window closes, or 1 on an error.
    if (Preview.On) {
        try {
            PreviewForm(Form, Options, Preview);
            return 0;
        } catch (const std::exception& E) {
            std::fprintf(stderr, "vela-render: %s\n", OneLine(E.what()).c_str());
        }
        return 1;
    }
    // With no output and no --print, the report is still produced, and only its page count is
    // printed, e.g. "Sales: 1 page" or "Sales: 12 pages".
    const bool Outputs = !Options.PdfFile.empty() || !Options.PngFolder.empty() || !Options.SvgFolder.empty() ||
                         !Options.OpsFile.empty() || !Options.DesignFile.empty() || Options.Print;
    try {
        const TRenderResult Result = RenderReportFile(Form, Options);
        // Clears the progress line first, so the count or error message starts on a clean line.
        Progress.Done();
        if (!Outputs)
            std::cout << Result.ReportName << ": " << Result.PageCount
                      << (Result.PageCount == 1 ? " page\n" : " pages\n");
        std::cout.flush();
        return 0;
    } catch (const std::exception& E) {
        Progress.Done();
        // Text already sent to standard output is flushed before the error line, so the two appear
        // in order.
        std::cout.flush();
        std::fprintf(stderr, "vela-render: %s\n", OneLine(E.what()).c_str());
    } catch (...) {
        // Exceptions not derived from std::exception still end with a single error line and status
        // 1.
        Progress.Done();
        std::fprintf(stderr, "vela-render: an unknown error\n");
    }
    return 1;
}
