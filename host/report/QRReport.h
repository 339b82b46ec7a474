// Reports: page setup, printer settings, named functions, and the production that prints a
// report's bands over its data set onto the pages of a report printer.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "QRBands.h"
#include "QRPrinter.h"
#include "Variants.h"

namespace vela {

class TDataSet;
class TQRGroup;

// An error of the report library (a report with nothing to preview it, ...).
class EQRError : public Exception {
    using Exception::Exception;
};

enum TQRPaperSize : uint8_t { A4, A3, A5, Letter, Legal, Custom };
const TEnumInfo& PaperSizeInfo();
enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };
const TEnumInfo& PrinterOrientationInfo();

// The paper and its margins, in report units. Values lie in the order they are stored:
// bottom margin, length, top margin, width, left margin, right margin, column space. Width and
// length are those of the paper held upright; poLandscape turns it.
class TQRPage : public TPersistent {
    VELA_CLASS(TQRPage)
public:
    enum : int {
        ValueBottomMargin,
        ValueLength,
        ValueTopMargin,
        ValueWidth,
        ValueLeftMargin,
        ValueRightMargin,
        ValueColumnSpace
    };

    explicit TQRPage(TControl* AOwner = nullptr);

    TQRPaperSize PaperSize() const { return FPaperSize; }
    // Sets the paper's width and length for the sizes it names (Custom keeps them).
    void SetPaperSize(TQRPaperSize Value);
    TPrinterOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation Value);
    int Columns() const { return FColumns; }
    // At least 1.
    void SetColumns(int Value);

    TReportUnits GetValue(int Index) const { return FValues[static_cast<size_t>(Index)]; }
    void SetValue(int Index, TReportUnits Value);
    std::vector<long double> Values() const { return {FValues, FValues + 7}; }
    // EConvertError unless there are seven values.
    void SetValues(const std::vector<long double>& Values);

    // The page as printed (turned for landscape).
    TReportUnits PageWidth() const;
    TReportUnits PageLength() const;
    TReportUnits LeftMargin() const { return FValues[ValueLeftMargin]; }
    TReportUnits RightMargin() const { return FValues[ValueRightMargin]; }
    TReportUnits TopMargin() const { return FValues[ValueTopMargin]; }
    TReportUnits BottomMargin() const { return FValues[ValueBottomMargin]; }
    TReportUnits ColumnSpace() const { return FValues[ValueColumnSpace]; }

    void Assign(const TPersistent& Source) override;
    TPersistent* GetOwner() const override { return FOwner; }

private:
    TControl* FOwner;
    TQRPaperSize FPaperSize = A4;
    TPrinterOrientation FOrientation = poPortrait;
    int FColumns = 1;
    TReportUnits FValues[7] = {100, 2970, 100, 2100, 100, 100, 0};
};

enum TQRBin : uint8_t {
    First,
    Lower,
    Middle,
    Manual,
    Envelope,
    EnvManual,
    Auto,
    Tractor,
    SmallFormat,
    LargeFormat,
    LargeCapacity,
    Cassette
};
const TEnumInfo& BinInfo();

// How Print prints: on which printer, how many copies, which pages; or into a PDF file.
class TQRPrinterSettings : public TPersistent {
    VELA_CLASS(TQRPrinterSettings)
public:
    int Copies = 1;
    bool Duplex = false;
    int FirstPage = 0;  // 0: from the first page
    int LastPage = 0;   // 0: to the last page
    TQRBin OutputBin = First;
    std::string PrinterName;  // empty: the system's default printer
    std::string OutputFile;   // when set, Print writes a PDF file here instead

    void Assign(const TPersistent& Source) override;
};

// Named expressions that the report's expressions can use by name.
class TQRFunctions : public TPersistent {
    VELA_CLASS(TQRFunctions)
public:
    std::vector<std::string> Names;
    std::vector<std::string> Expressions;  // one for each name

    // The expression of a name (case-insensitive), or nullptr.
    const std::string* Find(const std::string& Name) const;
    void Add(const std::string& Name, const std::string& Expression);
    void Assign(const TPersistent& Source) override;
};

enum TQROption : uint8_t { FirstPageHeader, LastPageFooter, Compression };
const TEnumInfo& QROptionInfo();
enum TQRUnit : uint8_t { MM, Inches, Pixels, Characters, Native };
const TEnumInfo& QRUnitInfo();

enum TQRState : uint8_t { qrIdle, qrPreparing };

using TQRReportBeforePrintEvent = TEvent<void(TCustomQuickRep* Sender, bool& PrintReport)>;

// Told of a production's progress: at every new page, with the record number reached and the
// data set's record count (0 when unknown).
using TQRProgressEvent =
    std::function<void(TCustomQuickRep& Report, int PageNumber, int64_t RecordNumber, int64_t RecordCount)>;
// Told of the progress of every report that has no OnProgress of its own (a progress window, a
// line on a terminal). Empty: none.
void SetQRProgressHandler(TQRProgressEvent Handler);
const TQRProgressEvent& QRProgressHandler();

// Told of what a production cannot do as the report asks (an expression whose result is an error,
// a band that can never print, a data-field text with no data set): the report, the component
// concerned and a one-line message. Each production tells of each component and message once.
using TQRWarningEvent = std::function<void(TCustomQuickRep& Report, TComponent& Component, const std::string& Message)>;
// Told of the warnings of every report that has no OnWarning of its own. Empty: none.
void SetQRWarningHandler(TQRWarningEvent Handler);
const TQRWarningEvent& QRWarningHandler();

// Told of each page of a production (not of a count) once it is finished: its footer printed,
// the next page begun or the production at its end. An export can take the pages so, as they are
// made (TPdfPageStream), instead of from the printer afterwards. The page stays the printer's; a
// cancelled production tells nothing of the page it was on.
using TQRPageDoneEvent = std::function<void(TCustomQuickRep& Report, const TRecordedPage& Page, int PageNumber)>;

// Shows a report's pages: the preview window, or whatever a program puts in its place (an
// exporter). Called by Preview with the report whose QRPrinter() holds the pages just produced;
// returns when the preview is over.
using TQRPreviewHandler = std::function<void(TCustomQuickRep& Report)>;
void SetQRPreviewHandler(TQRPreviewHandler Handler);
const TQRPreviewHandler& QRPreviewHandler();

// A preview that opens before the pages exist and shows them while they are produced: called by
// Preview, in place of the preview handler, with the report and the production to run (the
// report's Prepare, after a TQuickRepVela's counting pass); it runs Produce once while its window
// shows (handling events through the idle handler) and returns when the preview is over. Empty:
// Preview produces first and calls the preview handler. SetQRPreviewHandler empties it, so that
// a program's own preview handler takes over from a live one installed before.
using TQRLivePreviewHandler = std::function<void(TCustomQuickRep& Report, const std::function<void()>& Produce)>;
void SetQRLivePreviewHandler(TQRLivePreviewHandler Handler);
const TQRLivePreviewHandler& QRLivePreviewHandler();

// Told between the bands of every production (before each band is placed), so that a program
// keeps its windows alive during a long production and may stop it (TCustomQuickRep::Cancel).
// It runs very often: it should look at a clock and do real work only now and then. Empty: none.
using TQRIdleHandler = std::function<void(TCustomQuickRep& Report)>;
void SetQRIdleHandler(TQRIdleHandler Handler);
const TQRIdleHandler& QRIdleHandler();

// What a production is for: pages to show or print, or a pass that only counts them (CountPages).
enum TQRProductionKind : uint8_t { pkPages, pkCount };

// A report: a control on a form that holds bands, a data set, page setup and printer settings.
//
// Production (Prepare): the report's printables are prepared, BeforePrint may say no, and the
// report walks its data set (opening it when closed, and closing it again afterwards), printing
// its bands onto the pages of a new TQRPrinter that becomes the report's current printer. Bands,
// in order: the page header (on page 1 when FirstPageHeader), the title, the column header, a
// detail band for each record with its group headers and footers around it, the summary, and
// the page footer at the bottom of every page (the last one when LastPageFooter). A band that
// does not fit above the bottom margin and the page footer starts a new page (or column). Each
// printable on a printed band gets Print(OffsetX, OffsetY), in creation order, where OffsetX is
// Trunc(the left margin, plus the column's offset) and OffsetY Trunc(the band's top); the running
// top starts at the top margin and adds each printed band's height. The page number is 0 at the
// start and grows by one as each page starts; the record number is 0 before the first record,
// and k from the start of record k until record k+1 starts. A report with no data set prints as
// for one record; an empty data set prints the report's frame of bands only when PrintIfEmpty.
class TCustomQuickRep : public TControl {
    VELA_CLASS(TCustomQuickRep)
public:
    explicit TCustomQuickRep(TComponent* AOwner);
    ~TCustomQuickRep() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    const std::string& ReportTitle() const { return FReportTitle; }
    void SetReportTitle(const std::string& Value) { FReportTitle = Value; }
    TQRPage& Page() { return FPage; }
    const TQRPage& Page() const { return FPage; }
    TQRPrinterSettings& PrinterSettings() { return FPrinterSettings; }
    const TQRPrinterSettings& PrinterSettings() const { return FPrinterSettings; }
    TQRFunctions& Functions() { return FFunctions; }
    const TQRFunctions& Functions() const { return FFunctions; }
    TQRFrame& Frame() { return FFrame; }
    const TQRFrame& Frame() const { return FFrame; }
    TSetValue Options() const { return FOptions; }
    void SetOptions(TSetValue Value) { FOptions = Value; }
    bool HasOption(TQROption Option) const { return (FOptions.Bits >> Option) & 1u; }
    bool PrintIfEmpty() const { return FPrintIfEmpty; }
    void SetPrintIfEmpty(bool Value) { FPrintIfEmpty = Value; }
    // For a designer: stored and read back, no effect on the pages.
    TQRUnit Units() const { return FUnits; }
    void SetUnits(TQRUnit Value) { FUnits = Value; }
    int Zoom() const { return FZoom; }
    void SetZoom(int Value);
    bool SnapToGrid() const { return FSnapToGrid; }
    void SetSnapToGrid(bool Value) { FSnapToGrid = Value; }

    TQRReportBeforePrintEvent BeforePrint;
    TNotifyEvent AfterPrint;
    TQRProgressEvent OnProgress;
    TQRWarningEvent OnWarning;
    TQRPageDoneEvent OnPageDone;

    // The resolution of the printers that productions make (600 unless set).
    int Resolution() const { return FResolution; }
    void SetResolution(int Dpi);

    // The bands, in the order they were placed on the report.
    std::vector<TQRCustomBand*> Bands() const;

    // Produces the report into a new printer that becomes the current one (the previous one is
    // freed). Produces nothing when the report is already producing or BeforePrint says no.
    void Prepare();
    // Produces the report anew and hands it to the preview handler; returns when that is done.
    // With a live preview handler set, hands it the production instead. EQRError when neither
    // handler is set. A cancelled production returns normally, showing nothing (or, live, what
    // was produced).
    void Preview();
    // Produces the report anew and prints it: on the printer the settings name, or into the PDF
    // file of PrinterSettings.OutputFile; the settings' page range is honoured.
    void Print();
    // The print job of the current printer's pages as PrinterSettings ask for it: its printer,
    // copies, duplex, paper source (OutputBin) and output file, the report's title (or name) as
    // the document's, and the pages FirstPage to LastPage (Pages instead, when given), cut to
    // the pages there are. Nothing when there are no pages or the range starts past them.
    std::optional<TQRPrintJob> PrintJob(const TPageRange* Pages = nullptr) const;

    // Asks the running production to stop before its next band: Prepare then returns normally with
    // the pages made so far in the printer, Cancelled true, the data set closed again when the
    // production opened it, the printables unprepared and no AfterPrint. Nothing when idle.
    void Cancel();
    // True when the last production was cancelled (false again once another one starts).
    bool Cancelled() const { return FCancelled; }
    // Produces the report only to count its pages (ProductionKind pkCount while it runs), then
    // frees them: the report holds no printer afterwards. The count's printer only measures
    // (TQRPrinter::MeasureOnly): nothing is drawn or kept, while every band, printable and
    // event runs as in any other production. Returns the count (also CountedPages),
    // 0 when cancelled, when BeforePrint said no or when the report is producing already.
    int CountPages();
    // The count of the last counting pass that was not cancelled (0: none).
    int CountedPages() const { return FCountedPages; }
    TQRProductionKind ProductionKind() const { return FProductionKind; }

    // The number of the page being produced (after a production: the number of pages).
    int PageNumber() const { return FPageNumber; }
    // The record number of the data loop (see above).
    int64_t GetRecordNumber() const { return FRecordNumber; }
    // The printer the last production produced into (nullptr when none).
    TQRPrinter* QRPrinter() const { return FQRPrinter.get(); }
    // Replaces the current printer (nullptr frees it).
    void SetQRPrinter(std::unique_ptr<TQRPrinter> Printer);
    // Hands the current printer over to the caller (a preview window that keeps its pages while
    // the report produces again); the report holds none afterwards.
    std::unique_ptr<TQRPrinter> TakeQRPrinter() { return std::move(FQRPrinter); }
    TQRState State() const { return FState; }
    // When the production started (for date and time printables).
    TDateTime ProductionTime() const { return FProductionTime; }
    // A fixed production time for reproducible output; 0 for the clock.
    void SetFixedProductionTime(TDateTime Value) { FFixedTime = Value; }

    // The value of a name in an expression of this report: a named function, a field of DataSet,
    // or Table.Field for a data set of the report's owner.
    std::optional<TQREvResult> ResolveName(const std::string& Name);
    // Tells OnWarning (or the warning handler) of a problem of Component during a production,
    // once a production for each component and message; outside a production, nothing.
    void Warning(TComponent& Component, const std::string& Message);

    void Paint(TCanvas& Canvas) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    // Preview with the production a report class runs for it (a counting pass first, ...): with a
    // live preview handler, hands it Produce; else runs Produce and calls the preview handler when
    // a new printer came of it and was not cancelled.
    void PreviewWith(const std::function<void()>& Produce);

private:
    struct TProduction;
    void Produce();

    TDataSet* FDataSet = nullptr;
    std::string FReportTitle;
    TQRPage FPage;
    TQRPrinterSettings FPrinterSettings;
    TQRFunctions FFunctions;
    TQRFrame FFrame;
    TSetValue FOptions;
    bool FPrintIfEmpty = true;
    TQRUnit FUnits = MM;
    int FZoom = 100;
    bool FSnapToGrid = true;
    int FResolution = TQRPrinter::DefaultResolution;

    TQRState FState = qrIdle;
    bool FCancelRequested = false;
    bool FCancelled = false;
    TQRProductionKind FProductionKind = pkPages;
    int FCountedPages = 0;
    int FPageNumber = 0;
    int64_t FRecordNumber = 0;
    std::unique_ptr<TQRPrinter> FQRPrinter;
    uint64_t FPrinterSerial = 0;  // counts the printers Prepare made
    TDateTime FProductionTime = 0;
    TDateTime FFixedTime = 0;
    int FFunctionDepth = 0;
    std::set<std::pair<const TComponent*, std::string>> FWarned;
    std::vector<std::unique_ptr<TQREvaluator>> FFunctionEvaluators;
};

class TQuickRep : public TCustomQuickRep {
    VELA_CLASS(TQuickRep)
public:
    explicit TQuickRep(TComponent* AOwner) : TCustomQuickRep(AOwner) {}
};

}  // namespace vela
