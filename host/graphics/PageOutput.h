// Output of recorded pages: PDF, PNG, SVG, the text form, and real printers.
//
// Files are written through TOutputFiles: under temporary names, put in place once every file is
// complete, so a failure leaves every file as it was (for PNG and SVG: all of the pages' files).
// Each export has a form that writes into the caller's TOutputFiles, for work that writes several
// outputs and commits them together.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "OutputFiles.h"
#include "RecordedPage.h"

namespace vela {
// Printing failed (no such printer, no printer at all, bad options), or a printer object was
// used wrongly.
class EPrinterError : public Exception {
    using Exception::Exception;
};

using TPageSpan = std::span<const TRecordedPage* const>;

// An export or a print stopped by its progress handler; every file is as it was.
class EOutputCancelled : public EOutputError {
    using EOutputError::EOutputError;
};

// Told after each page an export (PDF, PNG, SVG) or a print has drawn, with the pages done and the
// pages in all; returning false stops the work with EOutputCancelled. Holds for the lifetime of a
// TOutputProgressScope (the one made last), on the thread that made it.
using TOutputProgress = std::function<bool(int Done, int Total)>;
class TOutputProgressScope {
public:
    explicit TOutputProgressScope(TOutputProgress Progress);
    ~TOutputProgressScope();
    TOutputProgressScope(const TOutputProgressScope&) = delete;
    TOutputProgressScope& operator=(const TOutputProgressScope&) = delete;

private:
    TOutputProgress FPrevious;
};

struct TPdfOptions {
    std::string Title;
    std::string Creator = "Vela";
};

// One PDF of all the pages, each page the size of its paper, drawn at the first page's
// resolution; fonts are embedded. EOutputError when there are no pages or the file cannot be
// written.
void ExportPdf(TPageSpan Pages, const std::string& FileName, const TPdfOptions& Options = {});
void ExportPdf(TPageSpan Pages, TOutputFiles& Files, const std::string& FileName, const TPdfOptions& Options = {});

// A PDF written a page at a time, as the pages are made, without holding them: a production's
// OnPageDone hands each finished page to AddPage, and Finish writes what the pages share (fonts,
// the page tree) and ends the file, which is Files' (see TOutputFiles: it takes its place when
// Files commits). A page's content is made in AddPage, and compressed and written on a second
// thread meanwhile. EOutputError when the file cannot be written (from the constructor, or from
// Finish when a write on the second thread failed) or when no page was added; after Finish,
// AddPage and Finish raise EOutputError.
class TPdfPageStream {
public:
    TPdfPageStream(TOutputFiles& Files, const std::string& FileName, const TPdfOptions& Options = {});
    ~TPdfPageStream();
    TPdfPageStream(const TPdfPageStream&) = delete;
    TPdfPageStream& operator=(const TPdfPageStream&) = delete;
    void AddPage(const TRecordedPage& Page);
    size_t PageCount() const;
    void Finish();

private:
    struct TState;
    std::unique_ptr<TState> F;
};

// Pages handed out one at a time, for an output that needs only one at once (a printer whose
// pages are spooled reads them back as they are asked for): Count pages, Get(Index) for Index
// from 0, each page held by the caller only while it uses it.
struct TPageSource {
    size_t Count = 0;
    std::function<std::shared_ptr<const TRecordedPage>(size_t Index)> Get;
};
// The PDF of a page source: the same file, with one page in memory at a time.
void ExportPdf(const TPageSource& Pages, TOutputFiles& Files, const std::string& FileName,
               const TPdfOptions& Options = {});

// The files the PNG and SVG exporters write for Count pages numbered from FirstNumber, by Target
// (the same for every caller: the API, vela-render, the preview's Save):
//  - a name with a printf number in it ("out/p%03d.png", "%d"): that pattern, per page number;
//  - an existing folder, a name ending in '/', or a name without an extension ("out/png"):
//    "page-001.png" ... in that folder (made when missing);
//  - a file name with an extension: that file for a single page; for several pages the page
//    number is put before the extension ("report.png" -> "report-001.png", "report-002.png");
//  - "-", standard output: one page.
// Numbers have at least three digits, more when the page numbers need them.
std::vector<std::string> PageFileNames(const std::string& Target, const std::string& Extension, int FirstNumber,
                                       int Count);
// Whether a target holds a printf page number.
bool IsPageFilePattern(const std::string& Target);

// One PNG a page on white paper, at Dpi (0: at each page's own resolution). Returns the files
// written. EOutputError when there are no pages, a page is too large for an image, or a file
// cannot be written.
std::vector<std::string> ExportPng(TPageSpan Pages, const std::string& Target, int FirstNumber = 1, int Dpi = 0);
std::vector<std::string> ExportPng(TPageSpan Pages, TOutputFiles& Files, const std::string& Target, int FirstNumber = 1,
                                   int Dpi = 0);

// One SVG a page, in device pixels of the page's resolution (the SVG's width and height give
// the paper size in millimetres).
std::vector<std::string> ExportSvg(TPageSpan Pages, const std::string& Target, int FirstNumber = 1);
std::vector<std::string> ExportSvg(TPageSpan Pages, TOutputFiles& Files, const std::string& Target,
                                   int FirstNumber = 1);

// The text form of the pages (see docs/recorded-pages.md), numbered from FirstNumber.
void WriteOps(TPageSpan Pages, std::ostream& Out, int FirstNumber = 1);

enum class TDuplexMode { None, LongSide, ShortSide };

struct TPrintOptions {
    std::string PrinterName;  // empty: the default printer
    int Copies = 1;
    bool Collate = true;
    TDuplexMode Duplex = TDuplexMode::None;
    std::string DocumentName = "Vela report";
    // The paper tray, by the printer system's numbering: 0 the first (upper) one, then lower,
    // middle, manual, envelope, manual envelope, automatic, tractor, small format, large
    // format, large capacity, cassette.
    int PaperSource = 0;
    // When set, the printer path writes a PDF file of this name instead of printing.
    std::string OutputFile;
};

// Prints the pages, each at the printer's resolution on paper of the page's size.
// EPrinterError when there is no such printer (or none at all) or printing fails.
void PrintPages(TPageSpan Pages, const TPrintOptions& Options = {});
// Where print jobs go instead of the system's printers, when set (a program's own spooler, a
// test): PrintPages hands it the pages and the options once they are checked. Empty: printers.
using TPrintSpooler = std::function<void(TPageSpan Pages, const TPrintOptions& Options)>;
void SetPrintSpooler(TPrintSpooler Spooler);
// The printers the system offers (through CUPS where installed), and the default one ("" when
// there is none).
std::vector<std::string> PrinterNames();
std::string DefaultPrinterName();

}  // namespace vela
