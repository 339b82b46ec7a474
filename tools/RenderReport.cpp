/*
 * Turns a stored report form into output files without a window. RenderReportFile checks the
 * outputs, defines the aliases and installs a data-set warning handler, reads the form through
 * ReadReportForm, picks the report with FindReport and hands it to RenderReport. RenderReport
 * installs the warning and progress handlers, then runs the production through PreviewReport,
 * whose handler (Write) exports every requested output into one TOutputFiles; Commit runs only
 * after the production returns, so a throw anywhere leaves earlier files untouched. Global
 * handlers, aliases and the report's OnPageDone are swapped in by scope objects and put back on
 * every exit, exceptions included.
 */
#include "RenderReport.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>

#include "DBTables.h"
#include "PageOutput.h"
#include "QRRegister.h"
#include "Streaming.h"
#include "UQuickRepVela.h"
#include "UVelaRegister.h"

namespace vela {

namespace fs = std::filesystem;

const TClassInfo& TFormContainer::StaticClass()
{
    // Built once, on the first call; Creatable lets the form reader make it as the fallback root
    // class.
    static const TClassInfo Info =
        TClassBuilder<TFormContainer>("TFormContainer", &TControl::StaticClass()).Creatable();
    return Info;
}

void RegisterRenderClasses()
{
    // Called at the start of both ReadReportForm and RenderReportFile, so either entry point works
    // without registering anything first.
    RegisterReportClasses();
    Register();  // the package's palette, which registers its classes for the reader too
}

namespace {

// Adds the quotes only: a quote inside S is shown as it is.
std::string Quoted(const std::string& S) { return "'" + S + "'"; }

// The target handed to the PNG and SVG exporters: a pattern or standard output as it is, a
// folder with a '/'.
std::string FolderTarget(const std::string& Folder)
{
    // Needs a non-empty Folder (callers pass only outputs that were asked for). For example, "out"
    // becomes "out/", while "-", "out/" and "out/p%03d.png" pass unchanged.
    if (Folder == "-" || IsPageFilePattern(Folder) || Folder.back() == '/') return Folder;
    return Folder + "/";
}

// A target that exists and is neither a file nor a folder (a device, a FIFO): written straight into.
bool IsSpecialFile(const std::string& Name)
{
    std::error_code Ec;
    // fs::status follows links, so a link to a FIFO counts as special. A missing target gives a
    // not_found status, so the result is false.
    const fs::file_status S = fs::status(Name, Ec);
    return !Ec && fs::exists(S) && !fs::is_regular_file(S) && !fs::is_directory(S);
}

fs::path ParentOf(const fs::path& P)
{
    const fs::path Parent = P.parent_path();
    // A bare name such as "report.pdf" has an empty parent, which is checked as the working
    // folder.
    return Parent.empty() ? fs::path(".") : Parent;
}

void CheckWritableFolder(const std::string& What, const fs::path& Folder)
{
    std::error_code Ec;
    if (!fs::exists(Folder, Ec))
        throw ERenderError("cannot write " + What + ": folder " + Quoted(Folder.string()) + " does not exist");
    if (!fs::is_directory(Folder, Ec))
        throw ERenderError("cannot write " + What + ": " + Quoted(Folder.string()) + " is not a folder");
    // Write access is tested last, only once the path is known to be an existing folder.
    if (::access(Folder.c_str(), W_OK) != 0)
        throw ERenderError("cannot write " + What + ": folder " + Quoted(Folder.string()) + " is not writable");
}

void CheckOutputFile(const std::string& File)
{
    // Empty means the output was not asked for, and "-" is standard output. A device or FIFO is
    // written straight into, so its folder needs no check.
    if (File.empty() || File == "-" || IsSpecialFile(File)) return;
    std::error_code Ec;
    if (fs::is_directory(File, Ec)) throw ERenderError("cannot write " + Quoted(File) + ": it is a folder");
    // The file's folder must exist and take files. For "out.pdf" that is "." and for
    // "real/report.pdf" it is "real".
    CheckWritableFolder(Quoted(File), ParentOf(File));
}

// A folder for page files: it exists as a folder, or its nearest existing ancestor is a
// writable folder in which it can be made.
void CheckOutputFolder(const std::string& Target)
{
    if (Target.empty() || Target == "-") return;
    // For a pattern the folder is the pattern's parent: "out/p%03d.png" checks "out".
    fs::path Folder = IsPageFilePattern(Target) ? ParentOf(Target) : fs::path(Target);
    std::error_code Ec;
    if (fs::exists(Folder, Ec)) {
        if (!fs::is_directory(Folder, Ec))
            throw ERenderError("cannot write pages into " + Quoted(Folder.string()) + ": it is not a folder");
        CheckWritableFolder("pages into " + Quoted(Folder.string()), Folder);
        return;
    }
    // Walks up to the nearest existing ancestor, stopping at a root because it has no relative
    // path. With neither "new" nor "new/pages" present, "new/pages" goes to "new" and then to "",
    // which the next line turns into ".".
    fs::path Ancestor = Folder.lexically_normal();
    while (!Ancestor.empty() && Ancestor.has_relative_path() && !fs::exists(Ancestor, Ec))
        Ancestor = Ancestor.parent_path();
    if (Ancestor.empty()) Ancestor = ".";
    CheckWritableFolder("pages into " + Quoted(Folder.string()), Ancestor);
}

// The error that ends a strict render at its first warning.
ERenderError StrictError(const std::string& Warning)
{
    return ERenderError("a warning is an error with --strict (" + Warning + ")");
}

// Writes the text form of the pages into the render's files.
void WriteOpsFile(const TQRPrinter& P, TOutputFiles& Files, const std::string& File, TPageRange Range)
{
    // Writes to the name Files.Add returns, not to File itself. Closing before the state check
    // makes a failed final flush, such as a full device, show up as an error.
    std::ofstream Out(Files.Add(File), std::ios::binary | std::ios::trunc);
    P.ExportOps(Out, Range);
    Out.close();
    if (!Out) throw EOutputError("Cannot write file \"" + File + "\"");
}

// Puts a global handler back when it goes.
template <class THandler, class TSet, class TGet> class THandlerScope {
public:
    // Get is read before Set installs the new handler, so the previous one is captured. The
    // destructor sets it back, and copying is deleted so the restore happens once.
    THandlerScope(THandler Handler, TSet Set, TGet Get) : FSet(Set), FPrevious(Get()) { FSet(std::move(Handler)); }
    ~THandlerScope() { FSet(std::move(FPrevious)); }
    THandlerScope(const THandlerScope&) = delete;
    THandlerScope& operator=(const THandlerScope&) = delete;

private:
    TSet FSet;
    THandler FPrevious;
};

}  // namespace

std::unique_ptr<TComponent> ReadReportForm(const std::string& FileName, const std::string& DataDir,
                                           const TRenderWarning& Warning,
                                           const std::vector<std::pair<std::string, std::string>>& Params)
{
    RegisterRenderClasses();
    {
        std::error_code Ec;
        // Checked here so the message names the form file rather than coming from the reader.
        if (!fs::exists(FileName, Ec)) throw ERenderError("form file " + Quoted(FileName) + " does not exist");
        if (fs::is_directory(FileName, Ec)) throw ERenderError("form file " + Quoted(FileName) + " is a folder");
    }
    std::string Folder;
    if (!DataDir.empty()) {
        std::error_code Ec;
        if (!fs::exists(DataDir, Ec)) throw ERenderError("data folder " + Quoted(DataDir) + " does not exist");
        if (!fs::is_directory(DataDir, Ec)) throw ERenderError("data folder " + Quoted(DataDir) + " is not a folder");
        // Made absolute and normal, so "data/../db" becomes an absolute path ending in "db", and
        // that path is what the tables get.
        Folder = fs::absolute(DataDir, Ec).lexically_normal().string();
    }
    TReadOptions Options;
    Options.FallbackRootClass = &TFormContainer::StaticClass();
    Options.IgnoreUnboundEvents = true;
    Options.Warning = Warning;
    // Runs before the form finishes loading, so tables and queries are pointed and parameterised
    // before a stored Active opens them.
    Options.BeforeLoaded = [&Folder, &Params](TComponent& Root) {
        // Only the root and the components it owns directly are pointed. Tables with an absolute
        // TableName or an alias keep their DatabaseName.
        auto Point = [&Folder](TComponent* C) {
            if (auto* Table = dynamic_cast<TTable*>(C);
                Table && !fs::path(Table->TableName()).is_absolute() && !Table->UsesAlias())
                Table->SetDatabaseName(Folder);
        };
        if (!Folder.empty()) {
            Point(&Root);
            for (int I = 0; I < Root.ComponentCount(); ++I) Point(Root.Components(I));
        }
        // Parameters are applied even with no data folder. A name that sets no query (count 0)
        // stops the read.
        for (const auto& [Name, Value] : Params)
            if (SetQueryParam(Root, Name, Value) == 0)
                throw ERenderError("no query of the form has a parameter " + Quoted(Name));
    };
    // Only database errors get the file name prefixed; reader and render errors pass through
    // unchanged.
    try {
        return ReadComponentFile(FileName, Options);
    } catch (const EDatabaseError& E) {
        // A table stored active that cannot open: name the form it came from.
        throw EDatabaseError(FileName + ": " + E.Message());
    }
}

TCustomQuickRep& FindReport(TComponent& Root, const std::string& Name)
{
    // The root comes first, then owned components in index order, so an empty Name picks the root
    // when it is a report.
    std::vector<TCustomQuickRep*> Reports;
    if (auto* R = dynamic_cast<TCustomQuickRep*>(&Root)) Reports.push_back(R);
    for (int I = 0; I < Root.ComponentCount(); ++I)
        if (auto* R = dynamic_cast<TCustomQuickRep*>(Root.Components(I))) Reports.push_back(R);
    if (Reports.empty()) throw ERenderError("the form holds no report");
    if (Name.empty()) return *Reports.front();
    // Names are gathered while searching, so a miss lists every report. With reports R1 and R2 and
    // Name "x", the message reads "(its reports: R1, R2)".
    std::string Names;
    for (TCustomQuickRep* R : Reports) {
        if (SameText(R->Name(), Name)) return *R;
        Names += (Names.empty() ? "" : ", ") + R->Name();
    }
    throw ERenderError("the form holds no report named " + Quoted(Name) + " (its reports: " + Names + ")");
}

bool PreviewReport(TCustomQuickRep& Report, const TQRPreviewHandler& Handler)
{
    // Set only inside the wrapper, so it stays false when the production never reaches the
    // handler.
    bool Ran = false;
    // The handler gets the pages once produced, also where a live preview is installed (setting
    // the preview handler empties the live one; the scopes put both back, the live one last).
    THandlerScope Live(TQRLivePreviewHandler(), &SetQRLivePreviewHandler, &QRLivePreviewHandler);
    THandlerScope Scope(TQRPreviewHandler([&](TCustomQuickRep& R) {
                            Ran = true;
                            Handler(R);
                        }),
                        &SetQRPreviewHandler, &QRPreviewHandler);
    CallPreview(Report);
    return Ran;
}

void CallPreview(TCustomQuickRep& Report)
{
    // Preview is not virtual: each report class that declares its own is called through it.
    if (auto* Vela = dynamic_cast<TQuickRepVela*>(&Report))
        Vela->Preview();
    else
        Report.Preview();
}

std::unique_ptr<TRecordedPage> PaintDesign(TControl& Control)
{
    // A zero or negative size is refused, e.g. "'R' has no design area (0 x 40 pixels)".
    if (Control.Width() <= 0 || Control.Height() <= 0)
        throw ERenderError(Quoted(Control.Name()) + " has no design area (" + IntToStr(Control.Width()) + " x " +
                           IntToStr(Control.Height()) + " pixels)");
    auto Page = std::make_unique<TRecordedPage>(Control.Width(), Control.Height(), 96);
    TCanvas Canvas;
    Canvas.SetPage(Page.get());
    PaintControl(Canvas, Control, TPoint{0, 0}, Rect(0, 0, Control.Width(), Control.Height()));
    // The canvas is detached before the page is returned to the caller.
    Canvas.SetPage(nullptr);
    return Page;
}

void CheckOutputs(const TRenderOptions& O)
{
    // Each bool adds 1 to the count. With PdfFile and OpsFile both "-" the count is 2, which is
    // refused.
    int ToStandardOutput = 0;
    for (const std::string* Name : {&O.PdfFile, &O.OpsFile, &O.PngFolder, &O.SvgFolder, &O.DesignFile})
        ToStandardOutput += *Name == "-";
    if (ToStandardOutput > 1) throw ERenderError("only one output can go to standard output ('-')");
    CheckOutputFile(O.PdfFile);
    CheckOutputFile(O.OpsFile);
    CheckOutputFile(O.DesignFile);
    CheckOutputFolder(O.PngFolder);
    CheckOutputFolder(O.SvgFolder);
    // Zero is allowed and means the report's own resolution (RenderReport changes nothing then).
    if (O.Dpi < 0) throw ERenderError("a resolution must be positive, not " + IntToStr(O.Dpi));
    // First must be at least 1, and a non-zero Last must not be below First. First 3 with Last 2
    // gives "no such page range: 3-2".
    if (O.Pages.First < 1 || (O.Pages.Last != 0 && O.Pages.Last < O.Pages.First))
        throw ERenderError("no such page range: " + IntToStr(O.Pages.First) + "-" + IntToStr(O.Pages.Last));
}

TRenderResult RenderReport(TCustomQuickRep& Report, const TRenderOptions& O)
{
    const bool ToStandardOutput =
        O.PdfFile == "-" || O.OpsFile == "-" || O.PngFolder == "-" || O.SvgFolder == "-" || O.DesignFile == "-";
    // Any "-" output needs a stream; CheckOutputs does not check this.
    if (ToStandardOutput && !O.StandardOutput) throw ERenderError("no stream for the output to standard output ('-')");
    if (O.Dpi > 0) Report.SetResolution(O.Dpi);
    TRenderResult Result;
    Result.ReportName = Report.Name();
    TOutputFiles Files(O.StandardOutput);

    // Warnings of the production, each once (a counting report produces twice); under Strict the
    // first one stops the render before anything is written.
    std::set<std::pair<std::string, std::string>> Told;
    std::string FirstWarning;
    auto Warn = [&](const std::string& Message) {
        if (FirstWarning.empty()) FirstWarning = Message;
        if (O.Warning) O.Warning(Message);
    };
    const TQRWarningEvent OnWarning = [&](TCustomQuickRep&, TComponent& Component, const std::string& Message) {
        // A component without a name path is named by its class.
        const std::string Name = Component.GetNamePath().empty() ? Component.ClassName() : Component.GetNamePath();
        if (Told.emplace(Name, Message).second) Warn(Name + ": " + Message);
    };
    // Called before the design image and at the start of Write, so a strict run fails before any
    // output is handed to Files.
    auto CheckStrict = [&]() {
        if (O.Strict && !FirstWarning.empty()) throw StrictError(FirstWarning);
    };

    // The design view is painted before production and independently of it, but it is still
    // committed only at the end with the rest.
    if (!O.DesignFile.empty()) {
        CheckStrict();
        const auto Design = PaintDesign(Report);
        const TRecordedPage* Pages[] = {Design.get()};
        ExportPng(Pages, Files, O.DesignFile);
    }

    // A PDF of every page is written as the production makes the pages (OnPageDone), not read
    // back from the printer's spool afterwards.
    std::unique_ptr<TPdfPageStream> Stream;
    bool StreamRestarted = false;
    // Streaming only applies to a PDF file with no page range; a range or standard output exports
    // from the printer in Write.
    const bool StreamPdf = !O.PdfFile.empty() && O.PdfFile != "-" && !O.PagesGiven;
    // The report's own handler is kept, still called first, and restored by PageDoneScope on
    // return or throw.
    const TQRPageDoneEvent OwnPageDone = Report.OnPageDone;
    struct TPageDoneScope {
        TCustomQuickRep& R;
        TQRPageDoneEvent Saved;
        ~TPageDoneScope() { R.OnPageDone = Saved; }
    } PageDoneScope{Report, OwnPageDone};
    if (StreamPdf)
        Report.OnPageDone = [&](TCustomQuickRep& R, const TRecordedPage& Page, int Number) {
            if (OwnPageDone) OwnPageDone(R, Page, Number);
            // Page 1 with no stream opens one. Any later page whose number is not one past the
            // stream's count marks a restart. For example, pages 1 and 2 are streamed, then page 1
            // arrives again: 1 is not 3, so the flag is set and no further pages are added.
            if (!Stream && Number == 1) {
                TPdfOptions Options;
                Options.Title = R.ReportTitle();
                Stream = std::make_unique<TPdfPageStream>(Files, O.PdfFile, Options);
            } else if (!Stream || Number != static_cast<int>(Stream->PageCount()) + 1) {
                StreamRestarted = true;  // a second production: told in Write
                return;
            }
            if (!StreamRestarted) Stream->AddPage(Page);
        };

    auto Write = [&](TCustomQuickRep& R) {
        CheckStrict();
        const TQRPrinter* P = R.QRPrinter();
        // A missing printer counts as zero pages, which is an error.
        const int Count = P ? P->PageCount() : 0;
        Result.PageCount = Count;
        if (Count == 0) throw ERenderError("report " + Quoted(R.Name()) + " produced no pages");
        TPageRange Range = O.Pages;
        if (Range.First > Count)
            throw ERenderError("report " + Quoted(R.Name()) + " has " + IntToStr(Count) +
                               (Count == 1 ? " page" : " pages") + ", no page " + IntToStr(Range.First));
        // A Last past the end means "to the last page".
        if (Range.Last > Count) Range.Last = 0;
        // With Count 5, First 2 and Last 0, this gives 5 - 2 + 1 = 4 pages.
        const int Pages = (Range.Last == 0 ? Count : Range.Last) - Range.First + 1;
        // An image sent to standard output must be exactly one page.
        for (const std::string* Target : {&O.PngFolder, &O.SvgFolder})
            if (*Target == "-" && Pages != 1)
                throw ERenderError("standard output takes one page image, and report " + Quoted(R.Name()) + " has " +
                                   IntToStr(Pages) + " pages to write (choose one with --pages)");
        auto Stage = [&](const std::string& What) {
            if (O.Stage) O.Stage(What, Pages);
        };
        auto Named = [&](const std::string& What, const std::string& Target) {
            return Target == "-" ? What + " to standard output" : What + " " + Quoted(Target);
        };
        if (!O.OpsFile.empty()) {
            Stage(Named("the text form", O.OpsFile));
            WriteOpsFile(*P, Files, O.OpsFile, Range);
        }
        if (!O.PdfFile.empty()) {
            Stage(Named("PDF", O.PdfFile));
            if (!StreamPdf) {
                // Without streaming, the PDF is made from the printer's pages within Range.
                P->ExportPdf(Files, O.PdfFile, Range);
            } else if (StreamRestarted || !Stream) {
                throw ERenderError("report " + Quoted(R.Name()) +
                                   " produced its pages more than once: its PDF cannot be written as they are made");
            } else {
                Stream->Finish();
            }
        }
        if (!O.PngFolder.empty()) {
            Stage(O.PngFolder == "-" ? "PNG to standard output" : "PNG files in " + Quoted(O.PngFolder));
            P->ExportPng(Files, FolderTarget(O.PngFolder), 0, Range);
        }
        if (!O.SvgFolder.empty()) {
            Stage(O.SvgFolder == "-" ? "SVG to standard output" : "SVG files in " + Quoted(O.SvgFolder));
            P->ExportSvg(Files, FolderTarget(O.SvgFolder), Range);
        }
        // The printer last: a print cannot be taken back, the files can until they are committed.
        if (O.Print) {
            Stage("the printer");
            // The print job is limited to Range only when pages were asked for; an empty job
            // prints nothing.
            if (const std::optional<TQRPrintJob> Job = R.PrintJob(O.PagesGiven ? &Range : nullptr))
                P->Print(*Job, &Files);
        }
    };

    bool Ran;
    {
        // The warning scope spans the whole production, and the progress scope is installed only
        // when a handler is given. Both are gone before the result is built.
        THandlerScope WarningScope(OnWarning, &SetQRWarningHandler, &QRWarningHandler);
        if (O.Progress) {
            THandlerScope Scope(O.Progress, &SetQRProgressHandler, &QRProgressHandler);
            Ran = PreviewReport(Report, Write);
        } else {
            Ran = PreviewReport(Report, Write);
        }
    }
    if (!Ran) throw ERenderError("report " + Quoted(Report.Name()) + " produced nothing (its BeforePrint said no)");
    // Standard output is left out of the result's file list.
    for (const std::string& Target : Files.Targets())
        if (Target != "-") Result.Files.push_back(Target);
    // Reached only when production and every export succeeded; this is what puts the outputs in
    // place.
    Files.Commit();
    return Result;
}

TRenderResult RenderReportFile(const std::string& FormFile, const TRenderOptions& Options)
{
    RegisterRenderClasses();
    // Outputs are checked before the form is read, so a bad target fails before any table opens.
    CheckOutputs(Options);
    std::string FirstWarning;
    // The aliases of the render, and the warnings of the data sets, for the time of the call.
    const auto SavedAliases = DatabaseAliases();
    struct TRestore {
        const std::vector<std::pair<std::string, std::string>>& Saved;
        ~TRestore()
        {
            for (const auto& [Name, Uri] : DatabaseAliases()) RemoveDatabaseAlias(Name);
            for (const auto& [Name, Uri] : Saved) DefineDatabaseAlias(Name, Uri);
        }
    } Restore{SavedAliases};
    for (const auto& [Name, Uri] : Options.Databases) DefineDatabaseAlias(Name, Uri);
    // Data-set warnings also set FirstWarning, so they count under Strict. Root is declared later
    // and so destroyed first, while this handler and the aliases are still installed.
    THandlerScope DataWarnings(TDatabaseWarningEvent([&](TDataSet& DataSet, const std::string& W) {
                                   const std::string Message =
                                       (DataSet.Name().empty() ? std::string() : DataSet.Name() + ": ") + W;
                                   if (FirstWarning.empty()) FirstWarning = Message;
                                   if (Options.Warning) Options.Warning(Message);
                               }),
                               &SetDatabaseWarningHandler, &DatabaseWarningHandler);
    std::unique_ptr<TComponent> Root = ReadReportForm(
        FormFile, Options.DataDir,
        [&](const std::string& W) {
            if (FirstWarning.empty()) FirstWarning = W;
            if (Options.Warning) Options.Warning(W);
        },
        Options.Params);
    // The strict check covers the form's reading and its data sets, before any report is found or
    // produced.
    if (Options.Strict && !FirstWarning.empty())
        throw ERenderError(FormFile + ": " + StrictError(FirstWarning).Message());
    TCustomQuickRep* Found = nullptr;
    try {
        // FindReport's message is prefixed with the form file.
        Found = &FindReport(*Root, Options.ReportName);
    } catch (const ERenderError& E) {
        throw ERenderError(FormFile + ": " + E.Message());
    }
    TCustomQuickRep& Report = *Found;
    try {
        return RenderReport(Report, Options);
    } catch (const EDatabaseError& E) {
        throw EDatabaseError(FormFile + ": " + E.Message());
    }
}

}  // namespace vela
