// The report printer: records the pages of a report at a resolution and writes them out.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "PageOutput.h"
#include "RecordedPage.h"

namespace vela {

// Pages First..Last, numbered from 1; Last 0 means the last page.
struct TPageRange {
    int First = 1;
    int Last = 0;
};

// The sides a paper may have, in report units: 10 mm to 5080 mm (200 inches, the largest page
// a PDF holds).
constexpr long double MinPaperSide = 100;
constexpr long double MaxPaperSide = 50800;

// A print job: how and where (the printer, copies, duplex, paper source and document name; or,
// when Options.OutputFile is set, a PDF file instead of a printer) and which pages.
struct TQRPrintJob {
    TPrintOptions Options;
    TPageRange Pages;
};

// Where a printer keeps its recorded pages, numbered from 1. Readers (exports, the preview) take a
// page through Get and hold it while they use it, so that a store that keeps pages elsewhere (on
// disk) can fit behind the same calls; TMemoryPageStore keeps them in memory.
class TPageStore {
public:
    virtual ~TPageStore() = default;
    virtual int Count() const = 0;
    // Page Number (1 to Count), or nullptr when there is no such page.
    virtual std::shared_ptr<const TRecordedPage> Get(int Number) const = 0;
    // Takes a new last page; it is drawn on until the next Add (or the end of the production).
    virtual TRecordedPage& Add(std::unique_ptr<TRecordedPage> Page) = 0;
    virtual void Clear() = 0;
};

class TMemoryPageStore final : public TPageStore {
public:
    int Count() const override { return static_cast<int>(FPages.size()); }
    std::shared_ptr<const TRecordedPage> Get(int Number) const override
    {
        return Number >= 1 && Number <= Count() ? FPages[static_cast<size_t>(Number - 1)] : nullptr;
    }
    TRecordedPage& Add(std::unique_ptr<TRecordedPage> Page) override
    {
        FPages.push_back(std::move(Page));
        return *FPages.back();
    }
    void Clear() override { FPages.clear(); }

private:
    std::vector<std::shared_ptr<TRecordedPage>> FPages;
};

// Produces pages at a resolution in dots per inch (600 unless set). Page sizes are in report
// units (tenths of a millimetre); the canvas draws in printer pixels. Pages are numbered from 1.
// Misuse (a resolution that is not positive, a page that does not exist, drawing before the
// first page) raises EPrinterError.
class TQRPrinter {
public:
    static constexpr int DefaultResolution = 600;
    static constexpr int MaxPixels = 1 << 28;

    TQRPrinter();
    ~TQRPrinter();
    TQRPrinter(const TQRPrinter&) = delete;
    TQRPrinter& operator=(const TQRPrinter&) = delete;

    // Pages started later are recorded at this resolution; pages recorded already keep theirs.
    int Resolution() const { return FResolution; }
    void SetResolution(int Dpi);

    // The paper of the pages started later, in report units: A4 (2100 x 2970) unless set.
    // EPrinterError when a side lies outside MinPaperSide..MaxPaperSide.
    long double PaperWidth() const { return FPaperWidth; }
    long double PaperLength() const { return FPaperLength; }
    void SetPaperSize(long double Width, long double Length);

    // A printer that only measures (the printer of a counting pass): it counts its pages and its
    // canvas measures text at the printer's resolution as usual, but what is drawn is dropped
    // and no page is kept, so Page raises EPrinterError. Set before the first page.
    bool MeasureOnly() const { return FMeasureOnly; }
    void SetMeasureOnly(bool Value);

    // Starts recording a new page of the paper size; Canvas() draws on it from now on.
    void NewPage();
    int PageCount() const { return FMeasureOnly ? FCounted : FPages->Count(); }
    // Page Number (1 to PageCount), valid while the printer keeps its pages in memory (the
    // default); readers that may meet another store take pages through Pages().Get.
    const TRecordedPage& Page(int Number) const;
    // The store of the pages.
    const TPageStore& Pages() const { return *FPages; }
    // The canvas of the page being recorded. EPrinterError before the first NewPage.
    TCanvas* Canvas();
    // Frees every page; the next NewPage starts page 1 again.
    void Clear();

    // Report units to printer pixels: the nearest integer of V * Resolution / 254, halves away
    // from zero, computed in long double. NaN gives 0, and positions beyond ±MaxPixels (far
    // outside any page) are held there, so that sums and differences of a few of them cannot
    // overflow.
    int XPos(long double V) const { return ToPixels(V); }
    int YPos(long double V) const { return ToPixels(V); }
    int XSize(long double V) const { return ToPixels(V); }
    int YSize(long double V) const { return ToPixels(V); }

    // The document title written to PDF files.
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }

    // Output of all the pages or a range of them (EPrinterError for a range outside the pages or
    // when there are none; EOutputError when a file cannot be written). See PageOutput.h for the
    // file naming of PNG and SVG and for the print options.
    void ExportPdf(const std::string& FileName, TPageRange Range = {}) const;
    std::vector<std::string> ExportPng(const std::string& Target, int Dpi = 0, TPageRange Range = {}) const;
    std::vector<std::string> ExportSvg(const std::string& Target, TPageRange Range = {}) const;
    // The same into the files of a larger piece of work, which the caller commits.
    void ExportPdf(TOutputFiles& Files, const std::string& FileName, TPageRange Range = {}) const;
    std::vector<std::string> ExportPng(TOutputFiles& Files, const std::string& Target, int Dpi = 0,
                                       TPageRange Range = {}) const;
    std::vector<std::string> ExportSvg(TOutputFiles& Files, const std::string& Target, TPageRange Range = {}) const;
    // The text form of the pages (docs/recorded-pages.md), numbered as in the document.
    void ExportOps(std::ostream& Out, TPageRange Range = {}) const;
    std::string OpsText(TPageRange Range = {}) const;
    void Print(const TPrintOptions& Options = {}, TPageRange Range = {}) const;
    // Carries out a print job: its pages on the printer, or into its output file as ExportPdf
    // writes them (among Files when given, which the caller commits).
    void Print(const TQRPrintJob& Job, TOutputFiles* Files = nullptr) const;

private:
    int ToPixels(long double V) const;
    // The pages of Range (held in Hold while they are used); the first one's number in FirstNumber.
    std::vector<const TRecordedPage*> Select(TPageRange Range, int& FirstNumber,
                                             std::vector<std::shared_ptr<const TRecordedPage>>& Hold) const;

    int FResolution = DefaultResolution;
    long double FPaperWidth = 2100;
    long double FPaperLength = 2970;
    std::string FTitle;
    std::shared_ptr<TPageStyles> FStyles;
    std::unique_ptr<TPageStore> FPages = std::make_unique<TMemoryPageStore>();
    bool FMeasureOnly = false;
    int FCounted = 0;  // pages of a printer that only measures
    std::unique_ptr<TCanvas> FCanvas;
};

}  // namespace vela
