#include "QRPrinter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <sstream>

namespace vela {

// ---- pages spooled to a temporary file ------------------------------------------------------

TSpoolPageStore::TSpoolPageStore(int Window) : FWindow(std::max(2, Window)) {}

TSpoolPageStore::~TSpoolPageStore()
{
    if (FFile) std::fclose(FFile);
}

void TSpoolPageStore::Clear()
{
    FSpooled.clear();
    FRecent.clear();
    FRead.clear();
    FStyles.reset();
    FEnd = 0;
    if (FFile) std::fclose(FFile);
    FFile = nullptr;
}

TRecordedPage& TSpoolPageStore::Add(std::unique_ptr<TRecordedPage> Page)
{
    FRecent.push_back(std::move(Page));
    // The newest page is still being drawn on; older ones beyond the window go to the file.
    while (static_cast<int>(FRecent.size()) > FWindow) SpoolOldest();
    return *FRecent.back();
}

void TSpoolPageStore::SpoolOldest()
{
    if (!FFile) {
        FFile = std::tmpfile();  // unlinked already
        if (!FFile)
            throw EPrinterError(std::string("Cannot make a temporary file for the pages: ") + std::strerror(errno));
    }
    const std::shared_ptr<TRecordedPage>& Page = FRecent.front();
    if (!FStyles) FStyles = Page->SharedStyles();
    const std::string Data = Page->Save();
    if (std::fseek(FFile, static_cast<long>(FEnd), SEEK_SET) != 0 ||
        std::fwrite(Data.data(), 1, Data.size(), FFile) != Data.size())
        throw EPrinterError(std::string("Cannot write the pages' temporary file: ") + std::strerror(errno));
    FSpooled.push_back({FEnd, static_cast<uint32_t>(Data.size())});
    FEnd += Data.size();
    FRecent.pop_front();
}

std::shared_ptr<const TRecordedPage> TSpoolPageStore::Get(int Number) const
{
    if (Number < 1 || Number > Count()) return nullptr;
    if (Number > SpooledCount()) return FRecent[static_cast<size_t>(Number - SpooledCount() - 1)];
    for (auto It = FRead.begin(); It != FRead.end(); ++It)
        if (It->first == Number) return It->second;
    const TSpooled& S = FSpooled[static_cast<size_t>(Number - 1)];
    std::string Data(S.Length, '\0');
    std::fflush(FFile);
    if (std::fseek(FFile, static_cast<long>(S.Offset), SEEK_SET) != 0 ||
        std::fread(Data.data(), 1, Data.size(), FFile) != Data.size())
        throw EPrinterError("Cannot read page " + std::to_string(Number) + " back from the pages' temporary file");
    std::shared_ptr<const TRecordedPage> Page = TRecordedPage::Load(Data, FStyles);
    FRead.emplace_front(Number, Page);
    if (FRead.size() > 8) FRead.pop_back();
    return Page;
}

TQRPrinter::TQRPrinter()
    : FStyles(std::make_shared<TPageStyles>()), FCanvas(std::make_unique<TCanvas>(DefaultResolution))
{
}

TQRPrinter::~TQRPrinter() { FCanvas->SetPage(nullptr); }

void TQRPrinter::SetResolution(int Dpi)
{
    if (Dpi <= 0) throw EPrinterError("The printer's resolution must be positive, not " + std::to_string(Dpi));
    FResolution = Dpi;
}

void TQRPrinter::SetPaperSize(long double Width, long double Length)
{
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
    if (std::isnan(P)) return 0;
    if (P >= static_cast<long double>(MaxPixels)) return MaxPixels;
    if (P <= static_cast<long double>(-MaxPixels)) return -MaxPixels;
    int Whole = static_cast<int>(P);
    const long double Fraction = P - static_cast<long double>(Whole);
    if (Fraction >= 0.5L)
        ++Whole;
    else if (Fraction <= -0.5L)
        --Whole;
    return std::clamp(Whole, -MaxPixels, MaxPixels);
}

void TQRPrinter::SetMeasureOnly(bool Value)
{
    if (Value == FMeasureOnly) return;
    if (PageCount() > 0) throw EPrinterError("A printer measures only or records from its first page on");
    FMeasureOnly = Value;
}

void TQRPrinter::NewPage()
{
    if (FMeasureOnly) {
        ++FCounted;
        FCanvas->SetPage(nullptr);
        FCanvas->SetResolution(FResolution);
        return;
    }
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
    FStyles = std::make_shared<TPageStyles>();
}

int TQRPrinter::SelectedCount(TPageRange Range, int& FirstNumber) const
{
    if (FMeasureOnly) throw EPrinterError("A printer that only measures (a counting pass) keeps no pages");
    if (FPages->Count() == 0) throw EPrinterError("The printer has no pages");
    const int Last = Range.Last == 0 ? PageCount() : Range.Last;
    if (Range.First < 1 || Last > PageCount() || Range.First > Last)
        throw EPrinterError("Pages " + std::to_string(Range.First) + " to " + std::to_string(Last) +
                            " are not a range of the printer's pages 1 to " + std::to_string(PageCount()));
    FirstNumber = Range.First;
    return Last - Range.First + 1;
}

std::vector<const TRecordedPage*> TQRPrinter::Select(TPageRange Range, int& FirstNumber,
                                                     std::vector<std::shared_ptr<const TRecordedPage>>& Hold) const
{
    const int Count = SelectedCount(Range, FirstNumber);
    std::vector<const TRecordedPage*> Pages;
    for (int N = FirstNumber; N < FirstNumber + Count; ++N) {
        Hold.push_back(FPages->Get(N));
        Pages.push_back(Hold.back().get());
    }
    return Pages;
}

void TQRPrinter::ExportPdf(const std::string& FileName, TPageRange Range) const
{
    TOutputFiles Files;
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
    // Checks the range, holding no page.
    int First = 1;
    const int Count = SelectedCount(Range, First);
    TPageSource Source;
    Source.Count = static_cast<size_t>(Count);
    Source.Get = [this, First](size_t I) { return FPages->Get(First + static_cast<int>(I)); };
    TPdfOptions Options;
    Options.Title = FTitle;
    vela::ExportPdf(Source, Files, FileName, Options);
}

std::vector<std::string> TQRPrinter::ExportPng(TOutputFiles& Files, const std::string& Target, int Dpi,
                                               TPageRange Range) const
{
    int First = 1;
    std::vector<std::shared_ptr<const TRecordedPage>> Hold;
    const auto Pages = Select(Range, First, Hold);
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
    if (Job.Options.OutputFile.empty())
        Print(Job.Options, Job.Pages);
    else if (Files)
        ExportPdf(*Files, Job.Options.OutputFile, Job.Pages);
    else
        ExportPdf(Job.Options.OutputFile, Job.Pages);
}

}  // namespace vela
