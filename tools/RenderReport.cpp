#include "RenderReport.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "DBTables.h"
#include "PageOutput.h"
#include "QRRegister.h"
#include "Streaming.h"
#include "UQuickRepVela.h"
#include "UVelaRegister.h"

namespace fs = std::filesystem;

const TClassInfo& TFormContainer::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TFormContainer>("TFormContainer", &TControl::StaticClass()).Creatable();
    return Info;
}

void RegisterRenderClasses()
{
    RegisterReportClasses();
    Register();  // the package's palette, which registers its classes for the reader too
}

namespace {

std::string Quoted(const std::string& S)
{
    return "'" + S + "'";
}

// A printf page number in a PNG or SVG target ("p%03d.png"), as the exporters read it.
bool IsPagePattern(const std::string& Target)
{
    for (size_t P = Target.find('%'); P != std::string::npos; P = Target.find('%', P + 1)) {
        size_t E = P + 1;
        while (E < Target.size() && std::isdigit(static_cast<unsigned char>(Target[E]))) ++E;
        if (E < Target.size() && Target[E] == 'd') return true;
    }
    return false;
}

// The target handed to the PNG and SVG exporters: a pattern as it is, a folder with a '/'.
std::string FolderTarget(const std::string& Folder)
{
    if (IsPagePattern(Folder) || Folder.back() == '/') return Folder;
    return Folder + "/";
}

fs::path ParentOf(const fs::path& P)
{
    const fs::path Parent = P.parent_path();
    return Parent.empty() ? fs::path(".") : Parent;
}

void CheckWritableFolder(const std::string& What, const fs::path& Folder)
{
    std::error_code Ec;
    if (!fs::exists(Folder, Ec))
        throw ERenderError("cannot write " + What + ": folder " + Quoted(Folder.string()) + " does not exist");
    if (!fs::is_directory(Folder, Ec))
        throw ERenderError("cannot write " + What + ": " + Quoted(Folder.string()) + " is not a folder");
    if (::access(Folder.c_str(), W_OK) != 0)
        throw ERenderError("cannot write " + What + ": folder " + Quoted(Folder.string()) + " is not writable");
}

void CheckOutputFile(const std::string& File)
{
    if (File.empty()) return;
    std::error_code Ec;
    if (fs::is_directory(File, Ec)) throw ERenderError("cannot write " + Quoted(File) + ": it is a folder");
    CheckWritableFolder(Quoted(File), ParentOf(File));
}

// A folder for page files: it exists as a folder, or its nearest existing ancestor is a
// writable folder in which it can be made.
void CheckOutputFolder(const std::string& Target)
{
    if (Target.empty()) return;
    fs::path Folder = IsPagePattern(Target) ? ParentOf(Target) : fs::path(Target);
    std::error_code Ec;
    if (fs::exists(Folder, Ec)) {
        if (!fs::is_directory(Folder, Ec))
            throw ERenderError("cannot write pages into " + Quoted(Folder.string()) + ": it is not a folder");
        CheckWritableFolder("pages into " + Quoted(Folder.string()), Folder);
        return;
    }
    fs::path Ancestor = Folder.lexically_normal();
    while (!Ancestor.empty() && Ancestor.has_relative_path() && !fs::exists(Ancestor, Ec)) Ancestor = Ancestor.parent_path();
    if (Ancestor.empty()) Ancestor = ".";
    CheckWritableFolder("pages into " + Quoted(Folder.string()), Ancestor);
}

// The files a render wrote; removed again unless the render completes.
class TWrittenFiles {
public:
    ~TWrittenFiles()
    {
        if (FKeep) return;
        for (const std::string& F : FFiles) std::remove(F.c_str());
    }
    void Add(const std::string& File) { FFiles.push_back(File); }
    void Add(const std::vector<std::string>& Files) { FFiles.insert(FFiles.end(), Files.begin(), Files.end()); }
    const std::vector<std::string>& Files() const { return FFiles; }
    void Keep() { FKeep = true; }

private:
    std::vector<std::string> FFiles;
    bool FKeep = false;
};

// Writes the text form of the pages to a file through a temporary file renamed into place.
void WriteOpsFile(const TQRPrinter& P, const std::string& File, TPageRange Range)
{
    const fs::path Path(File);
    const std::string Temp = (ParentOf(Path) / ("." + Path.filename().string() + ".tmp-" + std::to_string(::getpid()))).string();
    {
        std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
        if (!Out) throw EOutputError("Cannot create file \"" + File + "\"");
        try {
            P.ExportOps(Out, Range);
        } catch (...) {
            Out.close();
            std::remove(Temp.c_str());
            throw;
        }
        Out.close();
        if (!Out) {
            std::remove(Temp.c_str());
            throw EOutputError("Cannot write file \"" + File + "\"");
        }
    }
    if (std::rename(Temp.c_str(), File.c_str()) != 0) {
        std::remove(Temp.c_str());
        throw EOutputError("Cannot create file \"" + File + "\"");
    }
}

// Puts a global handler back when it goes.
template <class THandler, class TSet, class TGet> class THandlerScope {
public:
    THandlerScope(THandler Handler, TSet Set, TGet Get) : FSet(Set), FPrevious(Get())
    {
        FSet(std::move(Handler));
    }
    ~THandlerScope() { FSet(std::move(FPrevious)); }
    THandlerScope(const THandlerScope&) = delete;
    THandlerScope& operator=(const THandlerScope&) = delete;

private:
    TSet FSet;
    THandler FPrevious;
};

void PaintTree(TCanvas& Canvas, TControl& Control, TPoint Origin, const TRect& ParentClip)
{
    // The control's box and the pixel row and column just past it, where the right and bottom
    // sides of a frame lie (as on paper, a side is drawn along the box's edge coordinate).
    const TRect Box = Bounds(Origin.X, Origin.Y, Control.Width() + 1, Control.Height() + 1);
    const TRect Clip = IntersectRect(Box, ParentClip);
    // Each control paints on a canvas of its own: default pen and brush, its own font.
    Canvas.SetOrigin(Origin);
    Canvas.SetClipRect(Rect(Clip.Left - Origin.X, Clip.Top - Origin.Y, Clip.Right - Origin.X, Clip.Bottom - Origin.Y));
    Canvas.SetPen(TPen());
    Canvas.SetBrush(TBrush());
    Canvas.SetFont(Control.Font());
    Canvas.MoveTo(0, 0);
    Control.Paint(Canvas);
    for (int I = 0; I < Control.ControlCount(); ++I) {
        TControl& Child = *Control.Controls(I);
        PaintTree(Canvas, Child, TPoint{Origin.X + Child.Left(), Origin.Y + Child.Top()}, Clip);
    }
}

}  // namespace

std::unique_ptr<TComponent> ReadReportForm(const std::string& FileName, const std::string& DataDir,
                                           const TRenderWarning& Warning)
{
    RegisterRenderClasses();
    {
        std::error_code Ec;
        if (!fs::exists(FileName, Ec)) throw ERenderError("form file " + Quoted(FileName) + " does not exist");
        if (fs::is_directory(FileName, Ec)) throw ERenderError("form file " + Quoted(FileName) + " is a folder");
    }
    std::string Folder;
    if (!DataDir.empty()) {
        std::error_code Ec;
        if (!fs::exists(DataDir, Ec)) throw ERenderError("data folder " + Quoted(DataDir) + " does not exist");
        if (!fs::is_directory(DataDir, Ec)) throw ERenderError("data folder " + Quoted(DataDir) + " is not a folder");
        Folder = fs::absolute(DataDir, Ec).lexically_normal().string();
    }
    TReadOptions Options;
    Options.FallbackRootClass = &TFormContainer::StaticClass();
    Options.IgnoreUnboundEvents = true;
    Options.Warning = Warning;
    if (!Folder.empty())
        Options.BeforeLoaded = [&Folder](TComponent& Root) {
            auto Point = [&Folder](TComponent* C) {
                if (auto* Table = dynamic_cast<TTable*>(C); Table && !fs::path(Table->TableName()).is_absolute())
                    Table->SetDatabaseName(Folder);
            };
            Point(&Root);
            for (int I = 0; I < Root.ComponentCount(); ++I) Point(Root.Components(I));
        };
    try {
        return ReadComponentFile(FileName, Options);
    } catch (const EDatabaseError& E) {
        // A table stored active that cannot open: name the form it came from.
        throw EDatabaseError(FileName + ": " + E.Message());
    }
}

TCustomQuickRep& FindReport(TComponent& Root, const std::string& Name)
{
    std::vector<TCustomQuickRep*> Reports;
    if (auto* R = dynamic_cast<TCustomQuickRep*>(&Root)) Reports.push_back(R);
    for (int I = 0; I < Root.ComponentCount(); ++I)
        if (auto* R = dynamic_cast<TCustomQuickRep*>(Root.Components(I))) Reports.push_back(R);
    if (Reports.empty()) throw ERenderError("the form holds no report");
    if (Name.empty()) return *Reports.front();
    std::string Names;
    for (TCustomQuickRep* R : Reports) {
        if (SameText(R->Name(), Name)) return *R;
        Names += (Names.empty() ? "" : ", ") + R->Name();
    }
    throw ERenderError("the form holds no report named " + Quoted(Name) + " (its reports: " + Names + ")");
}

bool PreviewReport(TCustomQuickRep& Report, const TQRPreviewHandler& Handler)
{
    bool Ran = false;
    THandlerScope Scope(
        TQRPreviewHandler([&](TCustomQuickRep& R) {
            Ran = true;
            Handler(R);
        }),
        &SetQRPreviewHandler, &QRPreviewHandler);
    // Preview is not virtual: each report class that declares its own is called through it.
    if (auto* Vela = dynamic_cast<TQuickRepVela*>(&Report))
        Vela->Preview();
    else
        Report.Preview();
    return Ran;
}

std::unique_ptr<TRecordedPage> PaintDesign(TControl& Control)
{
    if (Control.Width() <= 0 || Control.Height() <= 0)
        throw ERenderError(Quoted(Control.Name()) + " has no design area (" + IntToStr(Control.Width()) + " x " +
                           IntToStr(Control.Height()) + " pixels)");
    auto Page = std::make_unique<TRecordedPage>(Control.Width(), Control.Height(), 96);
    TCanvas Canvas;
    Canvas.SetPage(Page.get());
    PaintTree(Canvas, Control, TPoint{0, 0}, Rect(0, 0, Control.Width(), Control.Height()));
    Canvas.SetPage(nullptr);
    return Page;
}

void CheckOutputs(const TRenderOptions& O)
{
    CheckOutputFile(O.PdfFile);
    if (O.OpsFile != "-") CheckOutputFile(O.OpsFile);
    CheckOutputFile(O.DesignFile);
    CheckOutputFolder(O.PngFolder);
    CheckOutputFolder(O.SvgFolder);
    if (O.Dpi < 0) throw ERenderError("a resolution must be positive, not " + IntToStr(O.Dpi));
    if (O.Pages.First < 1 || (O.Pages.Last != 0 && O.Pages.Last < O.Pages.First))
        throw ERenderError("no such page range: " + IntToStr(O.Pages.First) + "-" + IntToStr(O.Pages.Last));
}

TRenderResult RenderReport(TCustomQuickRep& Report, const TRenderOptions& O)
{
    if (O.OpsFile == "-" && !O.OpsStream) throw ERenderError("no stream for the text form of the pages");
    if (O.Dpi > 0) Report.SetResolution(O.Dpi);
    TRenderResult Result;
    Result.ReportName = Report.Name();
    TWrittenFiles Written;

    if (!O.DesignFile.empty()) {
        const auto Design = PaintDesign(Report);
        const TRecordedPage* Pages[] = {Design.get()};
        Written.Add(ExportPng(Pages, O.DesignFile));
    }

    auto Write = [&](TCustomQuickRep& R) {
        const TQRPrinter* P = R.QRPrinter();
        const int Count = P ? P->PageCount() : 0;
        Result.PageCount = Count;
        if (Count == 0) throw ERenderError("report " + Quoted(R.Name()) + " produced no pages");
        TPageRange Range = O.Pages;
        if (Range.First > Count)
            throw ERenderError("report " + Quoted(R.Name()) + " has " + IntToStr(Count) + (Count == 1 ? " page" : " pages") +
                               ", no page " + IntToStr(Range.First));
        if (Range.Last > Count) Range.Last = 0;
        const int Pages = (Range.Last == 0 ? Count : Range.Last) - Range.First + 1;
        auto Stage = [&](const std::string& What) {
            if (O.Stage) O.Stage(What, Pages);
        };
        if (!O.OpsFile.empty()) Stage(O.OpsFile == "-" ? "the text form" : "the text form " + Quoted(O.OpsFile));
        if (O.OpsFile == "-") {
            P->ExportOps(*O.OpsStream, Range);
            O.OpsStream->flush();
            if (!*O.OpsStream) throw ERenderError("cannot write the text form of the pages to standard output");
        } else if (!O.OpsFile.empty()) {
            WriteOpsFile(*P, O.OpsFile, Range);
            Written.Add(O.OpsFile);
        }
        if (!O.PdfFile.empty()) {
            Stage("PDF " + Quoted(O.PdfFile));
            P->ExportPdf(O.PdfFile, Range);
            Written.Add(O.PdfFile);
        }
        if (!O.PngFolder.empty()) {
            Stage("PNG files in " + Quoted(O.PngFolder));
            Written.Add(P->ExportPng(FolderTarget(O.PngFolder), 0, Range));
        }
        if (!O.SvgFolder.empty()) {
            Stage("SVG files in " + Quoted(O.SvgFolder));
            Written.Add(P->ExportSvg(FolderTarget(O.SvgFolder), Range));
        }
        if (O.Print) {
            Stage("the printer");
            const TQRPrinterSettings& S = R.PrinterSettings();
            TPageRange PrintRange = Range;
            if (!O.PagesGiven) {
                PrintRange.First = std::max(1, S.FirstPage);
                PrintRange.Last = S.LastPage > Count ? 0 : S.LastPage;
                if (PrintRange.First > Count) return;  // the settings ask for pages the report does not have
            }
            if (!S.OutputFile.empty()) {
                P->ExportPdf(S.OutputFile, PrintRange);
                Written.Add(S.OutputFile);
            } else {
                TPrintOptions Options;
                Options.PrinterName = S.PrinterName;
                Options.Copies = S.Copies;
                Options.Duplex = S.Duplex ? TDuplexMode::LongSide : TDuplexMode::None;
                Options.DocumentName = R.ReportTitle().empty() ? R.Name() : R.ReportTitle();
                P->Print(Options, PrintRange);
            }
        }
    };

    bool Ran;
    if (O.Progress) {
        THandlerScope Scope(O.Progress, &SetQRProgressHandler, &QRProgressHandler);
        Ran = PreviewReport(Report, Write);
    } else {
        Ran = PreviewReport(Report, Write);
    }
    if (!Ran) throw ERenderError("report " + Quoted(Report.Name()) + " produced nothing (its BeforePrint said no)");
    Written.Keep();
    Result.Files = Written.Files();
    return Result;
}

TRenderResult RenderReportFile(const std::string& FormFile, const TRenderOptions& Options)
{
    RegisterRenderClasses();
    CheckOutputs(Options);
    std::unique_ptr<TComponent> Root = ReadReportForm(FormFile, Options.DataDir, Options.Warning);
    TCustomQuickRep* Found = nullptr;
    try {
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
