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

// Shows a report's pages at the printer's resolution scaled to the screen (zoom 100 shows the
// paper at its size on a screen of the screen's logical resolution), every page one below the
// other in a continuous scroll (or one page at a time); frames keep at least a screen pixel and
// hairlines stay one screen pixel wide at every zoom.
//
// Opened by Preview (the live preview handler), the window shows at once and the pages appear
// while the report produces them: the status bar tells the phase ("Counting pages… 402", then
// "Page 402 of 3,572") with a Cancel button that stops the production at its next band; the
// pages made so far stay to look at, and Preview returns normally once the window closes.
// Closing the window during the production cancels it; other windows take no input meanwhile.
//
// The window takes the report's printer (its pages) while it shows them; printing from the
// window produces the report once more through the report library into the chosen printer, which
// leaves that newer printer with the report. When the window lets go of the report
// (ReleaseReport, on closing) it gives its pages back unless the report holds a newer printer.
//
// Toolbar and keys: fit page (Ctrl+1), fit width (Ctrl+2), checked while on; zoom out (Ctrl+-),
// the zoom (choose or type a value in percent), zoom in (Ctrl++), 100 % (Ctrl+0); first (Home),
// previous (PgUp), the page number (type one, Enter), next (PgDn), last (End); continuous or
// single page (Ctrl+M); page thumbnails in a side panel (Ctrl+T); Print (Ctrl+P), Save (Ctrl+S:
// PDF, PNG at a chosen resolution, or SVG), Close (Esc). Ctrl+wheel zooms about the pointer; in
// single-page mode the wheel past the page's top or bottom turns it. The zoom mode, continuous
// scrolling, the thumbnails, the folder saved to last and the PNG resolution are kept in the
// settings (SetQRPreviewSettingsFile); a new window opens at Fit page until the user chooses
// another mode. Saving and printing show their progress in the status bar, with Cancel.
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
    // The live preview: shows the window, runs Produce (the report's production) while showing
    // the pages as they are made, then handles events until the window closes or the application
    // terminates, then ReleaseReport. Returns at once when the production gives no pages (nothing
    // to produce, cancelled before the first page was complete, the window closed meanwhile).
    // An error of the production closes the window and passes on.
    void ExecuteLive(TCustomQuickRep& Report, const std::function<void()>& Produce);
    // Gives the pages back to the report (when it holds no newer printer) and forgets it.
    void ReleaseReport();

    // The report shown (nullptr once released, or when it was destroyed meanwhile).
    TCustomQuickRep* Report() const;
    // The pages shown (nullptr when none; the report's own printer while it produces).
    const TQRPrinter* QRPrinter() const;
    // True while the report's production for this window runs.
    bool Producing() const;
    // True while the window saves or prints.
    bool Busy() const;
    // Stops what runs: the production (at its next band), a save or a print (after the page being
    // drawn). Nothing when nothing runs.
    void Cancel();

    // The pages there are to show (while producing: those complete).
    int PageCount() const;
    // The page shown, from 1 (0 when there are no pages); in continuous mode the one in the middle
    // of the window.
    int PageNumber() const;
    // Shows page Value, limited to the pages there are.
    void SetPageNumber(int Value);
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();

    // Where page Number's paper lies in the view's area (its viewport), in pixels; an empty rectangle
    // when the page is not laid out (another page in single-page mode, no such page).
    TRect PageRect(int Number) const;

    // Every page one below the other (true, the default), or one page at a time.
    bool Continuous() const;
    void SetContinuous(bool Value);

    TQRZoomState ZoomState() const;
    // The zoom in percent, also in the fit states (rounded).
    int Zoom() const;
    // A zoom in percent, limited to 10 ... 800.
    void SetZoom(int Percent);
    // The zoom as a user types it: "150", "150 %", "fit page", "fit width" (case and spaces do not
    // matter). False, and nothing changes, for another text.
    bool SetZoomText(const std::string& Text);
    // Zooms to Percent keeping the point of the view at (X, Y) (view pixels) where it is, as
    // Ctrl+wheel does.
    void ZoomAt(int Percent, int X, int Y);
    void ZoomToFit();
    void ZoomToWidth();
    void Zoom100();
    // The next zoom step up or down (10, 25, 50, 75, 100, 125, 150, 200, 300, 400, 600, 800).
    void ZoomIn();
    void ZoomOut();

    // The resolution of PNG images saved (72 to 600 dots per inch; 150 unless chosen).
    int PngResolution() const;
    void SetPngResolution(int Dpi);

    // Asks for a printer (the print dialog, or the hook set with SetQRPrintSetupHook), puts the
    // choice in the report's PrinterSettings for the time of the print, and prints through the
    // report library's TCustomQuickRep::Print, which produces the report again, with progress and
    // Cancel in the status bar. Does nothing when the choice is cancelled or the report is gone;
    // a cancelled print returns normally; errors pass on.
    void PrintReport();
    // Asks for a file (the save dialog, or the hook set with SetQRSaveDialogHook; the system's
    // dialog suggests the report's title in the folder saved to last and asks the resolution of
    // PNG images) and saves the pages shown there (SaveToFile). Does nothing when cancelled (also
    // during the writing, which leaves no file behind); errors pass on.
    void SaveReport();
    // Writes the pages shown by the file's extension: .pdf one document; .png (at PngResolution)
    // and .svg one file a page (PageFileNames: "report.png" gives "report-1.png", "report-2.png",
    // ... for several pages), with progress and Cancel in the status bar. EOutputError for another
    // extension or when the file cannot be written; EOutputCancelled when cancelled.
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
// The live preview handler: a TQRStandardPreview's ExecuteLive. Returns at once, producing
// nothing, when the application has terminated.
void QRStandardLivePreview(TCustomQuickRep& Report, const std::function<void()>& Produce);

// Where preview windows keep their settings: an INI file of that name; "" (the default) the
// user's settings of the program ("Vela", "Preview").
void SetQRPreviewSettingsFile(const std::string& FileName);

// Makes QRStandardPreview the report library's preview handler and QRStandardLivePreview its
// live preview handler, and shows other productions that take longer than the progress delay in
// a progress window with Cancel (the report library's progress handler).
void InstallQRStandardPreview();

// The progress window appears once a production has run this long (400 ms unless set; 0 shows
// it from the first page). Shorter productions cost a clock reading a page.
void SetQRProgressDelay(int Milliseconds);
// True while the progress window shows.
bool QRProgressShowing();

}  // namespace vela
