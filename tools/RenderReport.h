// Rendering a stored report without a window: reading any form that holds a report, producing
// the report and writing its pages as PDF, PNG, SVG, the text form of the display list, a
// design view, or to a printer. The code behind vela-render, for any program that wants the same:
// the shared library vela_render (CMake target Vela::render, pkg-config vela), installed as
// <vela/RenderReport.h>.
//
// RenderReportFile does all of it for a form file in one call; RenderReport does it for a report
// a program holds (read from a form, or built in code). Both produce the report as its Preview
// and Print do, through the most derived Preview: a TQuickRepVela counts its pages first, so its
// page labels show the total. (Prepare on its own runs no counting pass.) Every function raises
// on an error, with a one-line message for the user; the output files are then as they were.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Controls.h"
#include "QRPrinter.h"
#include "QRReport.h"

namespace vela {

// A render that cannot be done; the message says what is wrong, for the user (one line).
class ERenderError : public Exception {
    using Exception::Exception;
};

// The plain container a form's root is read as when its class is not registered (a program's
// own form class): a control that holds what the form holds and draws nothing itself.
class TFormContainer : public TControl {
    VELA_CLASS(TFormContainer)
public:
    explicit TFormContainer(TComponent* AOwner) : TControl(AOwner) {}
};

// Registers the classes a report form may hold: the report library's (reports, bands,
// printables, the table) and the package's, through its Register. Calling it again does nothing.
void RegisterRenderClasses();

using TRenderWarning = std::function<void(const std::string& Message)>;

// Reads a form file for rendering: a root of a class that is not registered is read as a
// TFormContainer, and an event bound to a method the root does not have is left unassigned;
// both with a warning. When DataDir is not empty, every table whose TableName is not an absolute
// path and whose DatabaseName names no alias looks for its file in DataDir (its DatabaseName is
// set to DataDir before a stored Active opens it). Each of Params (name, text) is set in the
// queries of the form that have it (SetQueryParam) before a stored Active opens them; one that no
// query has is an ERenderError. Errors as the form reader and the data sets raise them
// (EReadError, EDatabaseError), and ERenderError when the file or DataDir does not exist.
std::unique_ptr<TComponent> ReadReportForm(const std::string& FileName, const std::string& DataDir = "",
                                           const TRenderWarning& Warning = {},
                                           const std::vector<std::pair<std::string, std::string>>& Params = {});

// The report of a form: Root itself when it is a report, else the first report among the
// components Root owns (in creation order), or the one named Name (case-insensitive).
// ERenderError when there is none, naming the reports the form holds.
TCustomQuickRep& FindReport(TComponent& Root, const std::string& Name = "");

// Produces the report and hands it to Handler, through the most derived Preview the renderer
// knows (a TQuickRepVela through its own, so that its counting pass runs first), with Handler
// set as the preview handler for the time of the call (the previous one is put back). Returns
// whether the handler ran (it does not when the report is producing already or BeforePrint said
// no).
bool PreviewReport(TCustomQuickRep& Report, const TQRPreviewHandler& Handler);
// The most derived Preview the renderer knows, with the handlers the program has set (the preview
// window of the forms layer once its application is initialised).
void CallPreview(TCustomQuickRep& Report);

// The control as a designer shows it, on a page of its design size at 96 dots per inch: its
// Paint, then each child control's Paint at the child's bounds, children after their parent,
// each clipped to its bounds (and the pixel just past its right and bottom edges, where frame
// sides lie) within its parent's clip. A report shows its paper and margins, its bands
// at their bounds and the printables on them. ERenderError when the control has no area.
std::unique_ptr<TRecordedPage> PaintDesign(TControl& Control);

// What to produce.
struct TRenderOptions {
    std::string ReportName;  // empty: the first report of the form
    std::string DataDir;     // where tables look for their files; empty: as the form says
    // Database aliases (name, URI: sqlite:PATH or postgresql://...) defined for the time of the
    // render (DefineDatabaseAlias), before the form is read; they come before a TDatabase of the
    // same name in the form.
    std::vector<std::pair<std::string, std::string>> Databases;
    // Query parameters (name, value as text) set in every query of the form that has them, typed
    // by each parameter's data type; a parameter that no query has is an error.
    std::vector<std::pair<std::string, std::string>> Params;
    int Dpi = 0;  // the printer's resolution; 0: the report's own (600 unless set)
    // Outputs. Each may be "-", standard output (StandardOutput), one of them at a time; a PNG or
    // SVG there is one page.
    std::string PdfFile;  // one PDF of the pages
    // Folders for one PNG (at the printer's resolution) or one SVG a page, page-001.png ...,
    // created when missing; a name with a printf number ("out/p%03d.png") is a pattern instead.
    std::string PngFolder;
    std::string SvgFolder;
    std::string OpsFile;     // the text form of the pages
    std::string DesignFile;  // a PNG of the design view (PaintDesign)
    std::ostream* StandardOutput = nullptr;
    TPageRange Pages;         // the pages written and printed; Last 0: to the last page
    bool PagesGiven = false;  // Pages was asked for (otherwise --print honours the printer settings)
    // Print on the printer of the report's PrinterSettings (or into its OutputFile as PDF).
    bool Print = false;
    // Told of each warning: of the form's reading, and of the production (an expression whose
    // result is an error, a band that can never print...), each component and message once.
    TRenderWarning Warning;
    // A warning is an error: the render stops with ERenderError and writes nothing.
    bool Strict = false;
    // Told of the production's progress (as SetQRProgressHandler); empty: nothing.
    TQRProgressEvent Progress;
    // Told before each output of the pages is written ("PDF 'x.pdf'"), with the number of pages.
    std::function<void(const std::string& What, int Pages)> Stage;
};

struct TRenderResult {
    std::string ReportName;
    int PageCount = 0;               // pages the report produced
    std::vector<std::string> Files;  // files written, in the order they were written
};

// Checks before any work that each output can be written: its folder exists (or, for the PNG and
// SVG folders, can be made) and takes files. ERenderError naming the output.
void CheckOutputs(const TRenderOptions& Options);

// Produces Report (at Options.Dpi when set) and writes what Options ask for, every output under
// a temporary name first (TOutputFiles): only when all of them are complete are they put in
// place. On any error every output is as it was before the call (ERenderError, or the report's,
// table's or exporter's own error).
TRenderResult RenderReport(TCustomQuickRep& Report, const TRenderOptions& Options);

// All of it for a form file: registers the classes, checks the outputs, defines the aliases,
// reads the form (with the parameters), finds the report and renders it. Warnings of the data
// sets (DatabaseWarningHandler) go to Options.Warning for the time of the call; the aliases are
// put back as they were when it returns.
TRenderResult RenderReportFile(const std::string& FormFile, const TRenderOptions& Options);

}  // namespace vela
