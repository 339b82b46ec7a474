// The report library's preview window, and the progress window shown while a long report is
// produced. TApplication::Initialize installs both (InstallQRStandardPreview).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Forms.h"
#include "QRReport.h"

namespace vela {

enum TQRZoomState : uint8_t {
    zsFitPage,   // the whole page fits the window
    zsFitWidth,  // the page's width fits the window
    zsPercent,   // a zoom in percent (100: the paper's real size on the screen)
};

// Shows a report's pages one at a time, at the printer's resolution scaled to the screen (zoom
// 100 shows the paper at its size on a screen of the screen's logical resolution); hairlines stay
// one screen pixel wide at every zoom.
//
// The window takes the report's printer (its pages) while it shows them; printing from the
// window produces the report once more through the report library into the chosen printer, which
// leaves that newer printer with the report. When the window lets go of the report
// (ReleaseReport, on closing) it gives its pages back unless the report holds a newer printer.
//
// Toolbar and keys: fit page, fit width, 100 %, zoom in (Ctrl++), zoom out (Ctrl+-); first
// (Home), previous (PgUp), next (PgDn), last (End) page, and "page / count"; Print (Ctrl+P), Save
// (Ctrl+S: PDF, PNG or SVG), Close (Esc). The mouse wheel scrolls the page, and past its top or
// bottom edge turns to the previous or next page.
class TQRStandardPreview : public TForm {
    VELA_CLASS(TQRStandardPreview)
public:
    explicit TQRStandardPreview(TComponent* AOwner);
    ~TQRStandardPreview() override;

    // Takes Report's pages (TakeQRPrinter) and shows them, maximised, captioned with the report's
    // title; returns at once. EInvalidOperation when the report holds no pages.
    void ShowReport(TCustomQuickRep& Report);
    // ShowReport, then handles events until the window closes or the application terminates,
    // then ReleaseReport.
    void Execute(TCustomQuickRep& Report);
    // Gives the pages back to the report (when it holds no newer printer) and forgets it.
    void ReleaseReport();

    // The report shown (nullptr once released, or when it was destroyed meanwhile).
    TCustomQuickRep* Report() const;
    // The pages shown (nullptr when none).
    const TQRPrinter* QRPrinter() const;

    int PageCount() const;
    // The page shown, from 1 (0 when there are no pages).
    int PageNumber() const;
    // Shows page Value, limited to the pages there are.
    void SetPageNumber(int Value);
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();

    TQRZoomState ZoomState() const;
    // The zoom in percent, also in the fit states (rounded).
    int Zoom() const;
    // A zoom in percent, limited to 10 ... 800.
    void SetZoom(int Percent);
    void ZoomToFit();
    void ZoomToWidth();
    void Zoom100();
    // The next zoom step up or down (10, 25, 50, 75, 100, 125, 150, 200, 300, 400, 600, 800).
    void ZoomIn();
    void ZoomOut();

    // Asks for a printer (the print dialog, or the hook set with SetQRPrintSetupHook), puts the
    // choice in the report's PrinterSettings for the time of the print, and prints through the
    // report library's TCustomQuickRep::Print, which produces the report again. Does nothing when
    // the choice is cancelled or the report is gone; errors pass on.
    void PrintReport();
    // Asks for a file (the save dialog, or the hook set with SetQRSaveDialogHook) and saves the
    // pages shown there (SaveToFile). Does nothing when cancelled; errors pass on.
    void SaveReport();
    // Writes the pages shown by the file's extension: .pdf one document; .png and .svg one file a
    // page (PageFileNames: "report.png" gives "report-1.png", "report-2.png", ... for several
    // pages). EOutputError for another extension or when the file cannot be written.
    void SaveToFile(const std::string& FileName);

    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    void CreateWidget(forms_detail::TWidgetHandle* ParentHandle) override;
    void UpdateWidget() override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// The step of PrintReport that chooses the printer: fills Settings (a copy of the report's) and
// returns true, or returns false when the user cancels. Empty: the system's print dialog.
using TQRPrintSetupHook = std::function<bool(TQRStandardPreview& Preview, TQRPrinterSettings& Settings)>;
void SetQRPrintSetupHook(TQRPrintSetupHook Hook);
// The step of SaveReport that chooses the file: returns its name, or "" when cancelled.
// Suggested is the report's title (or "report") with ".pdf". Empty: the system's save dialog.
using TQRSaveDialogHook = std::function<std::string(TQRStandardPreview& Preview, const std::string& Suggested)>;
void SetQRSaveDialogHook(TQRSaveDialogHook Hook);

// The preview window opened last that is still open, or nullptr.
TQRStandardPreview* ActiveQRPreview();

// The preview handler: a TQRStandardPreview's Execute for the report. Returns at once, leaving the
// pages with the report, when the application has terminated.
void QRStandardPreview(TCustomQuickRep& Report);

// Makes QRStandardPreview the report library's preview handler, and shows productions that take
// longer than the progress delay in a progress window (the report library's progress handler).
void InstallQRStandardPreview();

// The progress window appears once a production has run this long (400 ms unless set; 0 shows
// it from the first page). Shorter productions cost a clock reading a page.
void SetQRProgressDelay(int Milliseconds);
// True while the progress window shows.
bool QRProgressShowing();

}  // namespace vela
