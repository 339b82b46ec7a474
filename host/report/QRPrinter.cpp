/*
 * Keeps a report's printed pages and the canvas that draws on them, converts report units to
 * pixels at the printer's resolution, and hands selected pages on to export and printing. NewPage
 * either records a page of the paper size and points the canvas at it, or, when only measuring,
 * counts the page and leaves the canvas with no page. The mode can change only before the first
 * page. Canvas requires a page to exist. Every export or print goes through Select, which checks
 * the page range and holds shared pointers so the raw page pointers stay valid while they are
 * used.
 */
#include "QRPrinter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>

namespace vela {

// Recorded pages share this style set; the canvas starts at DefaultResolution.
TQRPrinter::TQRPrinter()
    : FStyles(std::make_shared<TPageStyles>()), FCanvas(std::make_unique<TCanvas>(DefaultResolution))
{
}

// The destructor body runs before members are destroyed, so the canvas is detached before the
// pages go.
TQRPrinter::~TQRPrinter() { FCanvas->SetPage(nullptr); }

void TQRPrinter::SetResolution(int Dpi)
{
    // Zero or a negative value is rejected; the new resolution reaches the canvas or a page only
    // at the next NewPage.
    if (Dpi <= 0) throw EPrinterError("The printer's resolution must be positive, not " + std::to_string(Dpi));
    FResolution = Dpi;
}

void TQRPrinter::SetPaperSize(long double Width, long double Length)
{
    // The bounds are inclusive and in report units; the message divides by 10 to show millimetres.
    // Both sides are checked before either is stored.
    auto Fits = [](long double Side) { return Side >= MinPaperSide && Side <= MaxPaperSide; };
    if (!Fits(Width) || !Fits(Length))
        throw EPrinterError("A paper's sides must lie between " + FloatToStr(MinPaperSide / 10) + " and " +
                            FloatToStr(MaxPaperSide / 10) + " mm, not " + FloatToStr(Width / 10) + " x " +
                            FloatToStr(Length / 10) + " mm");
    FPaperWidth = Width;
    FPaperLength = Length;
}

int TQRPrinter::ToPixels(long double V) const
{
    // In extended precision throughout; halves round away from zero. The rounding is done here
    // rather than by roundl: it is exact (the fraction of a long double below 2^28 is), and this
    // runs for every coordinate of every print.
    const long double P = V * static_cast<long double>(FResolution) / 254.0L;
    // NaN gives 0, and out-of-range values are clamped before the int conversion, which would be
    // undefined beyond the range of int.
    if (std::isnan(P)) return 0;
    if (P >= static_cast<long double>(MaxPixels)) return MaxPixels;
    if (P <= static_cast<long double>(-MaxPixels)) return -MaxPixels;
    // The cast truncates toward zero, then the fraction decides. For example, 10 units at 600 dpi
    // is 23.62: 23 with fraction 0.62 gives 24, and -10 gives -24.
    int Whole = static_cast<int>(P);
    const long double Fraction = P - static_cast<long double>(Whole);
    if (Fraction >= 0.5L)
        ++Whole;
    else if (Fraction <= -0.5L)
        --Whole;
    // The increment can reach MaxPixels at most; the clamp keeps the result in range either way.
    return std::clamp(Whole, -MaxPixels, MaxPixels);
}

void TQRPrinter::SetMeasureOnly(bool Value)
{
    if (Value == FMeasureOnly) return;
    // Setting the current mode again is always allowed; a real change after the first page throws.
    if (PageCount() > 0) throw EPrinterError("A printer measures only or records from its first page on");
    FMeasureOnly = Value;
}

void TQRPrinter::NewPage()
{
    // When only measuring, the page is counted and nothing is recorded; the canvas has no page but
    // still takes the current resolution.
    if (FMeasureOnly) {
        ++FCounted;
        FCanvas->SetPage(nullptr);
        FCanvas->SetResolution(FResolution);
        return;
    }
    // The page's pixel size comes from the paper size at the current resolution, and its size in
    // millimetres is the report units divided by 10.
    const int W = XSize(FPaperWidth), H = YSize(FPaperLength);
    auto Page = std::make_unique<TRecordedPage>(W, H, FResolution, FStyles);
    Page->SetPaperSizeMM(static_cast<double>(FPaperWidth / 10), static_cast<double>(FPaperLength / 10));
    FCanvas->SetPage(&FPages->Add(std::move(Page)));
}

const TRecordedPage& TQRPrinter::Page(int Number) const
{
    if (FMeasureOnly) throw EPrinterError("A printer that only measures (a counting pass) keeps no pages");
    if (Number < 1 || Number > PageCount())
        throw EPrinterError("Page " + std::to_string(Number) + " does not exist (the printer has " +
                            std::to_string(PageCount()) + (PageCount() == 1 ? " page)" : " pages)"));
    // Page numbers start at 1.
    return *FPages->Get(Number);
}

TCanvas* TQRPrinter::Canvas()
{
    if (PageCount() == 0) throw EPrinterError("The printer has no page to draw on: call NewPage first");
    return FCanvas.get();
}

void TQRPrinter::Clear()
{
    FCanvas->SetPage(nullptr);
    FPages->Clear();
    FCounted = 0;
    // Pages recorded after a Clear share a fresh style set instead of the previous one.
    FStyles = std::make_shared<TPageStyles>();
}

std::vector<const TRecordedPage*> TQRPrinter::Select(TPageRange Range, int& FirstNumber,
                                                     std::vector<std::shared_ptr<const TRecordedPage>>& Hold) const
{
    if (FMeasureOnly) throw EPrinterError("A printer that only measures (a counting pass) keeps no pages");
    if (FPages->Count() == 0) throw EPrinterError("The printer has no pages");
    // Last 0 means up to the final page. With 5 pages, Range {2, 0} selects pages 2 to 5 and sets
    // FirstNumber to 2, while First 0 throws.
    const int Last = Range.Last == 0 ? PageCount() : Range.Last;
    if (Range.First < 1 || Last > PageCount() || Range.First > Last)
        throw EPrinterError("Pages " + std::to_string(Range.First) + " to " + std::to_string(Last) +
                            " are not a range of the printer's pages 1 to " + std::to_string(PageCount()));
    std::vector<const TRecordedPage*> Pages;
    for (int N = Range.First; N <= Last; ++N) {
        // Hold keeps each page alive for as long as the caller keeps Hold, even if the printer is
        // cleared in the meantime.
        Hold.push_back(FPages->Get(N));
        Pages.push_back(Hold.back().get());
    }
    FirstNumber = Range.First;
    return Pages;
}

void TQRPrinter::ExportPdf(const std::string& FileName, TPageRange Range) const
{
    TOutputFiles Files;
    // Commit is reached only when the export returns without throwing.
    ExportPdf(Files, FileName, Range);
    Files.Commit();
}

std::vector<std::string> TQRPrinter::ExportPng(const std::string& Target, int Dpi, TPageRange Range) const
{
    TOutputFiles Files;
    auto Names = ExportPng(Files, Target, Dpi, Range);
    Files.Commit();
    return Names;
}

std::vector<std::string> TQRPrinter::ExportSvg(const std::string& Target, TPageRange Range) const
{
    TOutputFiles Files;
    auto Names = ExportSvg(Files, Target, Range);
    Files.Commit();
    return Names;
}

void TQRPrinter::ExportPdf(TOutputFiles& Files, const std::string& FileName, TPageRange Range) const
{
    int First = 1;
    std::vector<std::shared_ptr<const TRecordedPage>> Hold;
    const auto Pages = Select(Range, First, Hold);
    TPdfOptions Options;
    Options.Title = FTitle;
    vela::ExportPdf(Pages, Files, FileName, Options);
}

std::vector<std::string> TQRPrinter::ExportPng(TOutputFiles& Files, const std::string& Target, int Dpi,
                                               TPageRange Range) const
{
    int First = 1;
    std::vector<std::shared_ptr<const TRecordedPage>> Hold;
    const auto Pages = Select(Range, First, Hold);
    // The first selected page's number is passed along with the pages.
    return vela::ExportPng(Pages, Files, Target, First, Dpi);
}

std::vector<std::string> TQRPrinter::ExportSvg(TOutputFiles& Files, const std::string& Target, TPageRange Range) const
{
    int First = 1;
    std::vector<std::shared_ptr<const TRecordedPage>> Hold;
    const auto Pages = Select(Range, First, Hold);
    return vela::ExportSvg(Pages, Files, Target, First);
}

void TQRPrinter::ExportOps(std::ostream& Out, TPageRange Range) const
{
    int First = 1;
    std::vector<std::shared_ptr<const TRecordedPage>> Hold;
    const auto Pages = Select(Range, First, Hold);
    vela::WriteOps(Pages, Out, First);
}

std::string TQRPrinter::OpsText(TPageRange Range) const
{
    std::ostringstream S;
    ExportOps(S, Range);
    return S.str();
}

void TQRPrinter::Print(const TPrintOptions& Options, TPageRange Range) const
{
    int First = 1;
    std::vector<std::shared_ptr<const TRecordedPage>> Hold;
    const auto Pages = Select(Range, First, Hold);
    vela::PrintPages(Pages, Options);
}

void TQRPrinter::Print(const TQRPrintJob& Job, TOutputFiles* Files) const
{
    // An empty output file name means print; otherwise the job becomes a PDF, written into the
    // caller's Files when given (the caller commits) or committed at once.
    if (Job.Options.OutputFile.empty())
        Print(Job.Options, Job.Pages);
    else if (Files)
        ExportPdf(*Files, Job.Options.OutputFile, Job.Pages);
    else
        ExportPdf(Job.Options.OutputFile, Job.Pages);
}

}  // namespace vela
