// The output of recorded pages that needs no drawing toolkit: the names of page files, the text
// form, and where print jobs go.
#include "PageOutput.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <utility>

#include "GraphicsQt.h"

namespace vela {

namespace fs = std::filesystem;

namespace graphics_detail {

// Rejects an empty span or any null page, so the exporters after it can dereference every page;
// What names the output in the message.
void CheckPages(TPageSpan Pages, const char* What)
{
    if (Pages.empty()) throw EOutputError(std::string("No pages to write to ") + What);
    for (const TRecordedPage* P : Pages)
        if (!P) throw EOutputError(std::string("A page to write to ") + What + " is missing");
}

namespace {

// One handler per thread, so a scope made on one thread never reports or cancels another thread's
// work.
thread_local TOutputProgress CurrentProgress;

}  // namespace

// With no handler set, work always goes on; otherwise the handler's answer decides.
bool PageProgress(int Done, int Total) { return !CurrentProgress || CurrentProgress(Done, Total); }

// Turns a false from the handler into EOutputCancelled, which unwinds the export before any
// further page is written.
void PageDone(int Done, int Total, const std::string& What)
{
    if (!PageProgress(Done, Total)) throw EOutputCancelled(What + ": cancelled");
}

}  // namespace graphics_detail

// Installs the new handler and keeps the one it replaces; the destructor puts that one back, so
// scopes nest and must end in reverse order of making.
TOutputProgressScope::TOutputProgressScope(TOutputProgress Progress)
    : FPrevious(std::exchange(graphics_detail::CurrentProgress, std::move(Progress)))
{
}

TOutputProgressScope::~TOutputProgressScope() { graphics_detail::CurrentProgress = std::move(FPrevious); }

namespace {

// Replaces Length characters at At with Number zero-padded to Width, e.g. ("out/p%03d.png", 5, 4,
// 3, 7) gives "out/p007.png".
std::string Numbered(const std::string& Pattern, size_t At, size_t Length, int Width, int Number)
{
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%0*d", Width, Number);
    return Pattern.substr(0, At) + Buf + Pattern.substr(At + Length);
}

}  // namespace

namespace {

// Where a printf page number (%d, %3d, %03d) lies in a target: its start and length, or npos.
std::pair<size_t, size_t> PagePattern(const std::string& Target)
{
    // Tries each '%' in turn, skipping digits after it, and accepts the first one followed by 'd':
    // "out/p%03d.png" gives {5, 4}.
    for (size_t P = Target.find('%'); P != std::string::npos; P = Target.find('%', P + 1)) {
        size_t E = P + 1;
        while (E < Target.size() && std::isdigit(static_cast<unsigned char>(Target[E]))) ++E;
        if (E < Target.size() && Target[E] == 'd') return {P, E + 1 - P};
    }
    return {std::string::npos, 0};
}

}  // namespace

bool IsPageFilePattern(const std::string& Target) { return PagePattern(Target).first != std::string::npos; }

std::vector<std::string> PageFileNames(const std::string& Target, const std::string& Extension, int FirstNumber,
                                       int Count)
{
    std::vector<std::string> Names;
    // The last page number decides the digit count, never fewer than three: first 1, count 1500
    // gives last 1500 and four digits; a negative last counts as 0.
    const int Last = FirstNumber + std::max(Count, 1) - 1;
    const int Digits = std::max(3, static_cast<int>(std::to_string(std::max(Last, 0)).size()));
    if (const auto [P, Length] = PagePattern(Target); P != std::string::npos) {
        // The digits between '%' and 'd' are the pad width ("%03d" gives 3); a bare "%d" has width
        // 0, so no padding.
        const int Width = Length > 2 ? std::atoi(Target.substr(P + 1, Length - 2).c_str()) : 0;
        for (int N = FirstNumber; N < FirstNumber + Count; ++N)
            Names.push_back(Numbered(Target, P, Length, std::min(Width, 20), N));
        return Names;
    }
    // Standard output gets one "-" per page; a negative count gives none.
    if (Target == "-") return std::vector<std::string>(static_cast<size_t>(std::max(Count, 0)), Target);
    auto Number = [&](const std::string& Before, const std::string& After) {
        for (int N = FirstNumber; N < FirstNumber + Count; ++N)
            Names.push_back(Numbered(Before + "%d" + After, Before.size(), 2, Digits, N));
    };
    std::error_code Ec;
    const fs::path Path(Target);
    // A missing extension or a folder, existing or marked by '/', numbers pages inside it:
    // "out/png" becomes "out/png/page-001.png".
    if (Target.empty() || Target.back() == '/' || fs::is_directory(Target, Ec) || !Path.has_extension()) {
        const std::string Folder = Target.empty() || Target.back() == '/' ? Target : Target + "/";
        Number(Folder + "page-", "." + Extension);
        return Names;
    }
    if (Count == 1) return {Target};
    // The number goes between stem and extension: "report.png" with two pages gives
    // "report-001.png" and "report-002.png".
    Number((Path.parent_path() / Path.stem()).string() + "-", Path.extension().string());
    return Names;
}

void WriteOps(TPageSpan Pages, std::ostream& Out, int FirstNumber)
{
    // Null pages are skipped without using up a number, so the numbers written stay consecutive.
    int N = FirstNumber;
    for (const TRecordedPage* P : Pages)
        if (P) P->WriteOps(Out, N++);
}

// ---- printers -------------------------------------------------------------------------------

namespace {

TPrintSpooler& Spooler()
{
    static TPrintSpooler S;
    return S;
}

}  // namespace

void SetPrintSpooler(TPrintSpooler Spooler_) { Spooler() = std::move(Spooler_); }

void PrintPages(TPageSpan Pages, const TPrintOptions& Options)
{
    if (Pages.empty()) throw EPrinterError("Nothing to print: there are no pages");
    for (const TRecordedPage* P : Pages)
        if (!P) throw EPrinterError("A page to print is missing");
    if (Options.Copies < 1) throw EPrinterError("Copies must be at least 1, not " + std::to_string(Options.Copies));
    // A set spooler takes the job in place of the system printers, and only after the checks
    // above.
    if (Spooler()) return Spooler()(Pages, Options);
    graphics_qt::PrintOnPrinter(Pages, Options);
}

}  // namespace vela
