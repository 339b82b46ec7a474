/*
 * Implements the report component and its streamed parts: the page layout, the printer settings
 * and the named functions, each described to the streaming system through a class builder. Prepare
 * produces a report: it makes a fresh TQRPrinter from the page and resolution, opens the data set
 * when closed, prepares every band and printable, then lets a TProduction walk the records and
 * place title, group headers, details, group footers and summary down columns and pages. Preview,
 * Print and CountPages call Prepare and tell by a serial number whether it made a new printer.
 * Preview, progress, warning and idle handlers are process-wide slots.
 */
#include "QRReport.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "DB.h"
#include "QRLabels.h"

namespace vela {

// ---- enumerations ---------------------------------------------------------------------------

const TEnumInfo& PaperSizeInfo()
{
    static const TEnumInfo Info{"TQRPaperSize", {"A4", "A3", "A5", "Letter", "Legal", "Custom"}};
    return Info;
}

const TEnumInfo& PrinterOrientationInfo()
{
    static const TEnumInfo Info{"TPrinterOrientation", {"poPortrait", "poLandscape"}};
    return Info;
}

const TEnumInfo& BinInfo()
{
    static const TEnumInfo Info{"TQRBin",
                                {"First", "Lower", "Middle", "Manual", "Envelope", "EnvManual", "Auto", "Tractor",
                                 "SmallFormat", "LargeFormat", "LargeCapacity", "Cassette"}};
    return Info;
}

const TEnumInfo& QROptionInfo()
{
    static const TEnumInfo Info{"TQROption", {"FirstPageHeader", "LastPageFooter", "Compression"}};
    return Info;
}

const TEnumInfo& QRUnitInfo()
{
    static const TEnumInfo Info{"TQRUnit", {"MM", "Inches", "Pixels", "Characters", "Native"}};
    return Info;
}

// ---- TQRPage --------------------------------------------------------------------------------

const TClassInfo& TQRPage::StaticClass()
{
    using T = TQRPage;
    static const TClassInfo Info =
        TClassBuilder<T>("TQRPage", &TPersistent::StaticClass())
            .Int("Columns", &T::Columns, &T::SetColumns, 1)
            .Enum<TPrinterOrientation>("Orientation", PrinterOrientationInfo(), &T::Orientation, &T::SetOrientation,
                                       poPortrait)
            .Enum<TQRPaperSize>("PaperSize", PaperSizeInfo(), &T::PaperSize, &T::SetPaperSize, A4)
            .FloatList("Values", &T::Values, &T::SetValues)
            // Reading a paper size sets the width and length: with another paper than A4 the values
            // are written too, so that what was read last (the values) is what comes back.
            .StoredIf(
                [](const T& P) {
                    // The seven values in SetValues order: bottom margin 10 mm, length 297 mm, top
                    // margin 10 mm, width 210 mm, left and right margins 10 mm, no column space.
                    // They are written when they differ from that, or for a named paper other than
                    // A4, because reading PaperSize overwrites width and length and the values
                    // must be read after it.
                    return P.Values() != std::vector<long double>{100, 2970, 100, 2100, 100, 100, 0} ||
                           (P.PaperSize() != A4 && P.PaperSize() != Custom);
                },
                "when not (100 2970 100 2100 100 100 0), A4 portrait with 10 mm margins, or when the paper "
                "is neither A4 nor Custom");
    return Info;
}

TQRPage::TQRPage(TControl* AOwner) : FOwner(AOwner) {}

void TQRPage::SetPaperSize(TQRPaperSize Value)
{
    struct TPaper {
        TQRPaperSize Size;
        TReportUnits Width, Length;
    };
    // Sizes in report units (tenths of a millimetre), portrait. Custom has no row, so choosing it
    // keeps the current width and length.
    static const TPaper Papers[] = {
        {A4, 2100, 2970}, {A3, 2970, 4200}, {A5, 1480, 2100}, {Letter, 2159, 2794}, {Legal, 2159, 3556}};
    FPaperSize = Value;
    for (const TPaper& P : Papers)
        if (P.Size == Value) {
            FValues[ValueWidth] = P.Width;
            FValues[ValueLength] = P.Length;
        }
    // Unlike SetOrientation this invalidates even when the size is unchanged, since the width and
    // length may have just been reset.
    if (FOwner) FOwner->Invalidate();
}

void TQRPage::SetOrientation(TPrinterOrientation Value)
{
    if (Value == FOrientation) return;
    FOrientation = Value;
    if (FOwner) FOwner->Invalidate();
}

void TQRPage::SetColumns(int Value)
{
    if (Value < 1) throw EConvertError("A page has at least one column, not " + IntToStr(Value));
    FColumns = Value;
}

void TQRPage::SetValue(int Index, TReportUnits Value)
{
    // Index follows the SetValues order, 0 to 6. The width (3) and length (1) must also lie within
    // MinPaperSide..MaxPaperSide: 99, that is 9.9 mm, is refused, and the message divides by 10 to
    // speak in millimetres.
    if (Index < 0 || Index > 6) throw EConvertError("Page value index out of range (" + IntToStr(Index) + ")");
    // NaN fails Value < 0 unnoticed, so isfinite rejects NaN and infinities first.
    if (!std::isfinite(static_cast<double>(Value)) || Value < 0)
        throw EConvertError("A page value cannot be negative (" + FloatToStr(Value) + ")");
    if ((Index == ValueWidth || Index == ValueLength) && (Value < MinPaperSide || Value > MaxPaperSide))
        throw EConvertError(std::string("The paper's ") + (Index == ValueWidth ? "width" : "length") +
                            " must lie between " + FloatToStr(MinPaperSide / 10) + " and " +
                            FloatToStr(MaxPaperSide / 10) + " mm, not " + FloatToStr(Value / 10) + " mm");
    FValues[Index] = Value;
    if (FOwner) FOwner->Invalidate();
}

void TQRPage::SetValues(const std::vector<long double>& Values)
{
    if (Values.size() != 7)
        throw EConvertError(
            "Page values are 7 (bottom margin, length, top margin, width, left margin, right margin, "
            "column space), not " +
            IntToStr(int64_t(Values.size())));
    // Each value goes through SetValue, so a bad value throws after the earlier ones are already
    // stored.
    for (int I = 0; I < 7; ++I) SetValue(I, Values[static_cast<size_t>(I)]);
}

TReportUnits TQRPage::PageWidth() const
{
    // In landscape the sides swap: A4 landscape gives width 2970 and length 2100, while FValues
    // keeps the paper's portrait sides.
    return FOrientation == poPortrait ? FValues[ValueWidth] : FValues[ValueLength];
}

TReportUnits TQRPage::PageLength() const
{
    return FOrientation == poPortrait ? FValues[ValueLength] : FValues[ValueWidth];
}

void TQRPage::Assign(const TPersistent& Source)
{
    // Copies the fields directly, with no range checks and no Invalidate; a source of another
    // class goes to TPersistent::Assign.
    const auto* P = dynamic_cast<const TQRPage*>(&Source);
    if (!P) return TPersistent::Assign(Source);
    FPaperSize = P->FPaperSize;
    FOrientation = P->FOrientation;
    FColumns = P->FColumns;
    std::copy(P->FValues, P->FValues + 7, FValues);
}

// ---- TQRPrinterSettings, TQRFunctions -------------------------------------------------------

const TClassInfo& TQRPrinterSettings::StaticClass()
{
    using T = TQRPrinterSettings;
    static const TClassInfo Info =
        TClassBuilder<T>("TQRPrinterSettings", &TPersistent::StaticClass())
            .Int(
                "Copies", [](const T& S) { return S.Copies; },
                [](T& S, int V) {
                    // Copies below 1 are refused, while the page numbers below are clamped to 0
                    // instead.
                    if (V < 1) throw EConvertError("Copies must be at least 1");
                    S.Copies = V;
                },
                1)
            .Bool(
                "Duplex", [](const T& S) { return S.Duplex; }, [](T& S, bool V) { S.Duplex = V; })
            .Int(
                "FirstPage", [](const T& S) { return S.FirstPage; }, [](T& S, int V) { S.FirstPage = std::max(0, V); })
            .Int(
                "LastPage", [](const T& S) { return S.LastPage; }, [](T& S, int V) { S.LastPage = std::max(0, V); })
            .Enum<TQRBin>(
                "OutputBin", BinInfo(), [](const T& S) { return S.OutputBin; }, [](T& S, TQRBin V) { S.OutputBin = V; },
                First)
            .Str(
                "PrinterName", [](const T& S) { return S.PrinterName; }, [](T& S, std::string V) { S.PrinterName = V; })
            .Str(
                "OutputFile", [](const T& S) { return S.OutputFile; }, [](T& S, std::string V) { S.OutputFile = V; });
    return Info;
}

void TQRPrinterSettings::Assign(const TPersistent& Source)
{
    const auto* S = dynamic_cast<const TQRPrinterSettings*>(&Source);
    if (!S) return TPersistent::Assign(Source);
    Copies = S->Copies;
    Duplex = S->Duplex;
    FirstPage = S->FirstPage;
    LastPage = S->LastPage;
    OutputBin = S->OutputBin;
    PrinterName = S->PrinterName;
    OutputFile = S->OutputFile;
}

const TClassInfo& TQRFunctions::StaticClass()
{
    using T = TQRFunctions;
    static const TClassInfo Info =
        TClassBuilder<T>("TQRFunctions", &TPersistent::StaticClass())
            .StringList(
                "Names", [](const T& F) { return F.Names; }, [](T& F, std::vector<std::string> V) { F.Names = V; })
            .StringList(
                "Expressions", [](const T& F) { return F.Expressions; },
                [](T& F, std::vector<std::string> V) { F.Expressions = V; });
    return Info;
}

// The first name that SameText matches wins; a name whose index has no expression gives nullptr,
// as an unknown name does.
const std::string* TQRFunctions::Find(const std::string& Name) const
{
    for (size_t I = 0; I < Names.size(); ++I)
        if (SameText(Names[I], Name)) return I < Expressions.size() ? &Expressions[I] : nullptr;
    return nullptr;
}

void TQRFunctions::Add(const std::string& Name, const std::string& Expression)
{
    Names.push_back(Name);
    Expressions.push_back(Expression);
}

void TQRFunctions::Assign(const TPersistent& Source)
{
    const auto* F = dynamic_cast<const TQRFunctions*>(&Source);
    if (!F) return TPersistent::Assign(Source);
    Names = F->Names;
    Expressions = F->Expressions;
}

// ---- preview handler ------------------------------------------------------------------------

namespace {

// Each slot is a function-local static, made on first use and shared by every report of the
// process.
TQRPreviewHandler& PreviewHandlerSlot()
{
    static TQRPreviewHandler Handler;
    return Handler;
}

TQRProgressEvent& ProgressHandlerSlot()
{
    static TQRProgressEvent Handler;
    return Handler;
}

TQRWarningEvent& WarningHandlerSlot()
{
    static TQRWarningEvent Handler;
    return Handler;
}

TQRLivePreviewHandler& LivePreviewHandlerSlot()
{
    static TQRLivePreviewHandler Handler;
    return Handler;
}

TQRIdleHandler& IdleHandlerSlot()
{
    static TQRIdleHandler Handler;
    return Handler;
}

// Unwinds a production that was asked to stop.
struct TProductionCancelled {};

}  // namespace

void SetQRLivePreviewHandler(TQRLivePreviewHandler Handler) { LivePreviewHandlerSlot() = std::move(Handler); }

const TQRLivePreviewHandler& QRLivePreviewHandler() { return LivePreviewHandlerSlot(); }

void SetQRIdleHandler(TQRIdleHandler Handler) { IdleHandlerSlot() = std::move(Handler); }

const TQRIdleHandler& QRIdleHandler() { return IdleHandlerSlot(); }

// Setting a plain preview handler clears the live one, because PreviewWith uses the live handler
// whenever one is set.
void SetQRPreviewHandler(TQRPreviewHandler Handler)
{
    PreviewHandlerSlot() = std::move(Handler);
    LivePreviewHandlerSlot() = nullptr;
}

const TQRPreviewHandler& QRPreviewHandler() { return PreviewHandlerSlot(); }

void SetQRProgressHandler(TQRProgressEvent Handler) { ProgressHandlerSlot() = std::move(Handler); }

const TQRProgressEvent& QRProgressHandler() { return ProgressHandlerSlot(); }

void SetQRWarningHandler(TQRWarningEvent Handler) { WarningHandlerSlot() = std::move(Handler); }

const TQRWarningEvent& QRWarningHandler() { return WarningHandlerSlot(); }

// ---- TCustomQuickRep ------------------------------------------------------------------------

const TClassInfo& TCustomQuickRep::StaticClass()
{
    using T = TCustomQuickRep;
    static const TClassInfo Info =
        TClassBuilder<T>("TCustomQuickRep", &TControl::StaticClass())
            .Int("Color", &T::Color, &T::SetColor, clWhite, &ColorIdents())
            .Ref<TDataSet>("DataSet", &T::DataSet, &T::SetDataSet)
            .Object("Frame", [](const T& R) { return const_cast<TQRFrame*>(&R.FFrame); })
            .Object("Functions", [](const T& R) { return const_cast<TQRFunctions*>(&R.FFunctions); })
            .SetOf("Options", QROptionInfo(), &T::Options, &T::SetOptions)
            .Object("Page", [](const T& R) { return const_cast<TQRPage*>(&R.FPage); })
            .Bool("PrintIfEmpty", &T::PrintIfEmpty, &T::SetPrintIfEmpty, true)
            .Object("PrinterSettings", [](const T& R) { return const_cast<TQRPrinterSettings*>(&R.FPrinterSettings); })
            .Str("ReportTitle", &T::ReportTitle, &T::SetReportTitle)
            .Bool("SnapToGrid", &T::SnapToGrid, &T::SetSnapToGrid, true)
            .Enum<TQRUnit>("Units", QRUnitInfo(), &T::Units, &T::SetUnits, MM)
            .Int("Zoom", &T::Zoom, &T::SetZoom, 100)
            .Event("BeforePrint", &T::BeforePrint)
            .Event("AfterPrint", &T::AfterPrint);
    return Info;
}

// FPage and FFrame get this report as owner so their setters can invalidate it.
TCustomQuickRep::TCustomQuickRep(TComponent* AOwner) : TControl(AOwner), FPage(this), FFrame(this)
{
    SetColor(clWhite);
    Font().SetName("Arial");
    Font().SetHeight(-13);
}

TCustomQuickRep::~TCustomQuickRep() = default;

void TCustomQuickRep::SetDataSet(TDataSet* Value)
{
    if (Value == FDataSet) return;
    SetReference(FDataSet, Value);
}

void TCustomQuickRep::SetZoom(int Value)
{
    // Zoom is a percentage, 1 to 1000.
    if (Value < 1 || Value > 1000)
        throw EConvertError("A zoom lies between 1 and 1000 percent, not " + IntToStr(Value));
    FZoom = Value;
}

void TCustomQuickRep::SetResolution(int Dpi)
{
    // Only the next Prepare uses this; an existing printer keeps its resolution.
    if (Dpi <= 0) throw EQRError("A printer resolution must be positive, not " + IntToStr(Dpi));
    FResolution = Dpi;
}

void TCustomQuickRep::Notification(TComponent* AComponent, TOperation Operation)
{
    TControl::Notification(AComponent, Operation);
    // A data set that is removed is forgotten here, so the report does not keep a pointer to it.
    if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

std::vector<TQRCustomBand*> TCustomQuickRep::Bands() const
{
    std::vector<TQRCustomBand*> Result;
    for (int I = 0; I < ControlCount(); ++I)
        if (auto* B = dynamic_cast<TQRCustomBand*>(Controls(I))) Result.push_back(B);
    return Result;
}

void TCustomQuickRep::SetQRPrinter(std::unique_ptr<TQRPrinter> Printer) { FQRPrinter = std::move(Printer); }

namespace {

// Turns a field into an evaluator value. Null numbers and booleans become 0 or false; an integer
// beyond 32 bits becomes a double, so 3000000000 gives Dbl 3e9 while 42 gives Int 42; every other
// type goes through AsString.
TQREvResult FieldResult(const TField& F)
{
    const bool Null = F.IsNull();
    switch (F.DataType()) {
    case ftSmallint:
    case ftInteger: {
        const int64_t V = Null ? 0 : F.AsInteger();
        if (V < INT32_MIN || V > INT32_MAX) return TQREvResult::Dbl(static_cast<double>(V));
        return TQREvResult::Int(static_cast<int32_t>(V));
    }
    case ftFloat:
    case ftCurrency: return TQREvResult::Dbl(Null ? 0.0 : static_cast<double>(F.AsFloat()));
    case ftBoolean: return TQREvResult::Bool(Null ? false : F.AsBoolean());
    default: return TQREvResult::Str(F.AsString());
    }
}

}  // namespace

std::optional<TQREvResult> TCustomQuickRep::ResolveName(const std::string& Name)
{
    // Names resolve in this order: the report's functions, then fields of the report's own active
    // data set, then "Component.Field" on an active data set the owner finds by the part before
    // the last dot. nullopt leaves the name unknown.
    if (const std::string* Expression = FFunctions.Find(Name)) {
        // Nesting stops at 16 levels, so a function that names itself, directly or through others,
        // ends as an error value instead of endless recursion.
        if (FFunctionDepth >= 16) return TQREvResult::Error("Function " + Name + " refers to itself");
        size_t Index = 0;
        while (Index < FFunctions.Names.size() && !SameText(FFunctions.Names[Index], Name)) ++Index;
        // The evaluators grow on demand; Prepare clears them before each production.
        if (FFunctionEvaluators.size() < FFunctions.Names.size()) FFunctionEvaluators.resize(FFunctions.Names.size());
        auto& E = FFunctionEvaluators[Index];
        if (!E) {
            E = std::make_unique<TQREvaluator>();
            // Function expressions resolve through this same method, so they may use other
            // functions and fields.
            E->SetResolver([this](const std::string& N) { return ResolveName(N); });
        }
        // The expression is parsed again only when its text changed since the evaluator last used
        // it.
        if (E->Expression() != *Expression) E->SetExpression(*Expression);
        ++FFunctionDepth;
        const TQREvResult R = E->Value();
        --FFunctionDepth;
        return R;
    }
    if (FDataSet && FDataSet->Active())
        if (const TField* F = FDataSet->FindField(Name)) return FieldResult(*F);
    const size_t Dot = Name.rfind('.');
    // For "Orders.Total" the owner is asked for a component "Orders" and that data set for the
    // field "Total"; rfind splits at the last dot only.
    if (Dot != std::string::npos && Owner()) {
        const auto* Other = dynamic_cast<const TDataSet*>(Owner()->FindComponent(Name.substr(0, Dot)));
        if (Other && Other->Active())
            if (const TField* F = Other->FindField(Name.substr(Dot + 1))) return FieldResult(*F);
    }
    return std::nullopt;
}

void TCustomQuickRep::Warning(TComponent& Component, const std::string& Message)
{
    if (FState != qrPreparing) return;
    const TQRWarningEvent& Tell = OnWarning ? OnWarning : QRWarningHandler();
    // The report's OnWarning takes precedence over the global handler. Each component and message
    // pair is told at most once a production, since Prepare clears FWarned, and warnings outside
    // preparing are dropped above.
    if (Tell && FWarned.emplace(&Component, Message).second) Tell(*this, Component, Message);
}

// ---- production -----------------------------------------------------------------------------

struct TCustomQuickRep::TProduction {
    // One production: built by Prepare for a single run over the records and dropped afterwards.
    // It keeps the running position on the page (Top, Column, ColumnTop) and draws through P's
    // canvas.
    TCustomQuickRep& R;
    TQRPrinter& P;
    std::vector<TQRCustomBand*> Bands;
    std::vector<TQRGroup*> Groups;
    std::vector<TQREvResult> GroupValues;
    TReportUnits Top = 0;           // the running top of the next band
    TReportUnits ColumnTop = 0;     // where the columns start on this page
    TReportUnits FooterHeight = 0;  // room kept for the page footer
    int Column = 0;
    int64_t RecordCount = 0;  // for progress reports
    bool PageOpen = false;
    bool BandOnPage = false;  // a band other than the headers has printed on this page

    // Worked out once a production, not at each record or page.
    std::vector<TQRCustomBand*> ByType[rbChild + 1];  // the plain bands of each type, in order
    std::vector<TQRChildBand*> Children;
    std::vector<TQRPrintable*> Printables;  // every printable of the report, for the aggregates

    // Printables are gathered from every band, enabled or not, so the aggregates see all; only
    // enabled bands print. Groups and group footers stay out of ByType because the group logic
    // places them. FooterHeight sums the page footers' heights, room that PageBottom keeps free.
    TProduction(TCustomQuickRep& Report, TQRPrinter& Printer) : R(Report), P(Printer)
    {
        for (TQRCustomBand* B : R.Bands()) {
            const auto Own = B->Printables();
            Printables.insert(Printables.end(), Own.begin(), Own.end());
            if (B->Enabled()) Bands.push_back(B);
        }
        for (TQRCustomBand* B : Bands)
            if (auto* G = dynamic_cast<TQRGroup*>(B)) Groups.push_back(G);
        for (TQRCustomBand* B : Bands) {
            if (auto* C = dynamic_cast<TQRChildBand*>(B)) Children.push_back(C);
            if (!dynamic_cast<TQRGroup*>(B) && !IsGroupFooter(B)) ByType[B->BandType()].push_back(B);
        }
        for (TQRCustomBand* B : OfType(rbPageFooter)) FooterHeight += B->Size().Height();
        for (TQRChildBand* C : Children) CheckChild(C);
    }

    // Tells of a child band that can never print: one with no parent band, a parent that is not
    // a band of this report, or a chain of parents that comes back to itself.
    void CheckChild(TQRChildBand* C)
    {
        // Follows ParentBand links from C. With C1's parent C2 and C2's parent C1: Chain is C1,
        // then C2 is added, then C1 is met again and the warning shows "C1 -> C2 -> C1".
        std::vector<const TQRCustomBand*> Chain{C};
        for (const TQRCustomBand* B = C->ParentBand();;) {
            if (!B) return R.Warning(*C, "a child band with no ParentBand never prints");
            if (B->Parent() != &R)
                return R.Warning(*C, "its ParentBand " + B->Name() + " is not a band of this report: it never prints");
            if (std::find(Chain.begin(), Chain.end(), B) != Chain.end()) {
                std::string Path;
                for (const TQRCustomBand* Link : Chain) Path += Link->Name() + " -> ";
                return R.Warning(*C,
                                 "its ParentBand references form a cycle (" + Path + B->Name() + "): it never prints");
            }
            const auto* Child = dynamic_cast<const TQRChildBand*>(B);
            // A chain that ends at a band of this report that is not a child band is sound.
            if (!Child) return;
            Chain.push_back(B);
            B = Child->ParentBand();
        }
    }

    const std::vector<TQRCustomBand*>& OfType(TQRBandType Type) const { return ByType[Type]; }

    bool IsGroupFooter(const TQRCustomBand* B) const
    {
        return std::any_of(Groups.begin(), Groups.end(), [B](const TQRGroup* G) { return G->FooterBand() == B; });
    }

    // With A4 portrait (2970), a 100 bottom margin and a 150 page footer, bands may reach down to
    // 2720.
    TReportUnits PageBottom() const { return R.FPage.PageLength() - R.FPage.BottomMargin() - FooterHeight; }

    TReportUnits ColumnWidth() const
    {
        const TQRPage& Pg = R.FPage;
        const int N = Pg.Columns();
        // Width 2100, margins 100 and 100, two columns 100 apart: (2100 - 200 - 100) / 2 = 900
        // each.
        return (Pg.PageWidth() - Pg.LeftMargin() - Pg.RightMargin() - (N - 1) * Pg.ColumnSpace()) / N;
    }

    // Tells OnPageDone of the page just finished, if there is one and pages are kept.
    void PageDone()
    {
        // The first StartPage finds no page yet, and a measuring printer keeps none, so neither
        // calls OnPageDone.
        if (R.OnPageDone && !P.MeasureOnly() && P.PageCount() > 0)
            R.OnPageDone(R, P.Page(P.PageCount()), P.PageCount());
    }

    void StartPage()
    {
        // The previous page is told of first, before NewPage makes this one the last. ColumnTop is
        // taken after the headers so that columns start beneath them.
        PageDone();
        ++R.FPageNumber;
        P.NewPage();
        PageOpen = true;
        BandOnPage = false;
        Column = 0;
        Top = R.FPage.TopMargin();
        if (const TQRProgressEvent& Progress = R.OnProgress ? R.OnProgress : QRProgressHandler())
            Progress(R, R.FPageNumber, R.FRecordNumber, RecordCount);
        if (R.FFrame.AnyFrame()) {
            const TQRPage& Pg = R.FPage;
            const TRect Area =
                Rect(P.XPos(Pg.LeftMargin()), P.YPos(Pg.TopMargin()), P.XPos(Pg.PageWidth() - Pg.RightMargin()),
                     P.YPos(Pg.PageLength() - Pg.BottomMargin()));
            R.FFrame.PaintSides(*P.Canvas(), Area, P.Resolution());
        }
        // Headers are placed with MayBreak false, so they never break the page they start and do
        // not count as a printed band for ForceNewPage.
        if (R.FPageNumber > 1 || R.HasOption(FirstPageHeader))
            for (TQRCustomBand* B : OfType(rbPageHeader)) Place(B, false);
        for (TQRCustomBand* B : OfType(rbColumnHeader)) Place(B, false);
        ColumnTop = Top;
    }

    void EndPage(bool Last)
    {
        if (!PageOpen) return;
        PageOpen = false;
        // PageOpen is cleared first, so a second call does nothing; on the last page the footers
        // print only with the LastPageFooter option.
        if (Last && !R.HasOption(LastPageFooter)) return;
        // Footers stack downward from PageBottom in order; a footer that BeforePrint vetoes still
        // keeps its space.
        TReportUnits Y = R.FPage.PageLength() - R.FPage.BottomMargin() - FooterHeight;
        for (TQRCustomBand* B : OfType(rbPageFooter)) {
            if (PrintWanted(B)) {
                B->PrintAt(R.FPage.LeftMargin(), Y, B->Size().Height());
                Printed(B, true);
            }
            Y += B->Size().Height();
        }
    }

    void NextColumnOrPage()
    {
        // A new column restarts at ColumnTop, below the page's and column's headers; after the
        // last column comes a new page.
        if (Column + 1 < R.FPage.Columns()) {
            ++Column;
            Top = ColumnTop;
            return;
        }
        EndPage(false);
        StartPage();
    }

    bool PrintWanted(TQRCustomBand* B)
    {
        // BeforePrint may veto the band; a vetoed band still gets AfterPrint with false.
        bool PrintBand = true;
        if (B->BeforePrint) B->BeforePrint(B, PrintBand);
        if (!PrintBand && B->AfterPrint) B->AfterPrint(B, false);
        return PrintBand;
    }

    void Printed(TQRCustomBand* B, bool Done)
    {
        if (B->AfterPrint) B->AfterPrint(B, Done);
    }

    // Only these bands flow in columns; all others start at the left margin whatever the column.
    static bool FlowsInColumns(const TQRCustomBand* B)
    {
        switch (B->BandType()) {
        case rbDetail:
        case rbGroupHeader:
        case rbGroupFooter:
        case rbChild: return true;
        default: return false;
        }
    }

    // Nothing printed yet in the column but the page's and column's headers.
    bool PageEmpty() const { return !BandOnPage && Top <= ColumnTop; }

    TReportUnits BandLeft(const TQRCustomBand* B) const
    {
        const bool Columns = FlowsInColumns(B) && R.FPage.Columns() > 1;
        // Column 1 with a 900 column width, 100 spacing and a 100 left margin starts at 100 + 1 *
        // (900 + 100) = 1100.
        return R.FPage.LeftMargin() + (Columns ? Column * (ColumnWidth() + R.FPage.ColumnSpace()) : 0);
    }

    // Prints a band taller than a page's room in parts, starting where it is: each part as
    // much of it as fits, broken between the lines of its stretching texts, the next on the
    // next column or page. Where not one line fits an empty page, the line prints cut off at
    // the page's end, with a warning, and the band goes on after it.
    void PlaceInParts(TQRCustomBand* B, TReportUnits H)
    {
        // The guard calls EndParts on every exit, also when a cancellation or error unwinds
        // through here.
        struct TEndParts {
            TQRCustomBand* B;
            ~TEndParts() { B->EndParts(); }
        } EndParts{B};
        TReportUnits From = 0;
        while (true) {
            const TReportUnits Room = PageBottom() - Top;
            // The last part: the rest fits, or no room is left on an empty page, where breaking
            // again could never help.
            if (H - From <= Room || (Room <= 0 && PageEmpty())) {
                B->PrintPartAt(BandLeft(B), Top, From, H, H - From, true);
                Top += H - From;
                break;
            }
            // PartEnd gives the break nearest the room; To <= From means not one line fits.
            TReportUnits To = B->PartEnd(From, From + Room), Height = To - From;
            if (To <= From) {
                // Something is already in this column, so try again on a fresh column or page.
                if (!PageEmpty()) {
                    NextColumnOrPage();
                    continue;
                }
                // On an empty page a line too tall is cut at the room, and the band continues
                // after the cut.
                const TQRCustomBand::TForcedEnd Forced = B->ForcedPartEnd(From + Room);
                To = Forced.End;
                Height = Room;
                R.Warning(Forced.Label ? static_cast<TComponent&>(*Forced.Label) : *B,
                          "a line of its text is taller than a page's room: it is cut off at the end of page " +
                              IntToStr(R.FPageNumber));
            }
            B->PrintPartAt(BandLeft(B), Top, From, To, Height, false);
            BandOnPage = true;
            From = To;
            if (From >= H) {  // a line cut off was the band's last
                Top += Height;
                break;
            }
            NextColumnOrPage();
        }
        BandOnPage = true;
    }

    // Prints a band at the running top, breaking the page (or column) first when it does not
    // fit; then the child bands that hang on it. A band taller than a page's room that has
    // stretching texts to break prints in parts.
    void Place(TQRCustomBand* B, bool MayBreak = true)
    {
        // The idle handler runs before every band, so it can call Cancel; the cancellation unwinds
        // to Prepare as TProductionCancelled.
        if (const TQRIdleHandler& Idle = QRIdleHandler()) Idle(R);
        if (R.FCancelRequested) throw TProductionCancelled{};
        if (!PrintWanted(B)) return;
        // Forced breaks apply only after a band has printed on the page, so they never leave a
        // page blank.
        if (MayBreak && BandOnPage) {
            if (B->ForceNewPage()) {
                EndPage(false);
                StartPage();
            } else if (B->ForceNewColumn()) {
                NextColumnOrPage();
            }
        }
        const TReportUnits H = B->PrintHeight();
        // Parts only when the band passes the page's end here and is taller than a whole column
        // from ColumnTop, and when BeginParts accepts it; a band that merely does not fit here
        // moves on instead.
        if (MayBreak && Top + H > PageBottom() && H > PageBottom() - ColumnTop && B->BeginParts()) {
            PlaceInParts(B, H);
        } else {
            // A band higher than a whole page that cannot break prints where it starts rather
            // than break forever.
            if (MayBreak && Top + H > PageBottom() && !PageEmpty()) NextColumnOrPage();
            TReportUnits Y = Top;
            // With PageBottom 2720, H 200 and Top 1000, the band prints at 2520; when Top is
            // already below that, it prints at Top.
            if (B->AlignToBottom()) Y = std::max(Top, PageBottom() - H);
            B->PrintAt(BandLeft(B), Y, H);
            Top = Y + H;
            if (MayBreak) BandOnPage = true;
        }
        Printed(B, true);
        // Child bands follow their parent directly, recursively, with the same MayBreak.
        for (TQRChildBand* C : Children)
            if (C->ParentBand() == B) Place(C, MayBreak);
    }

    void PrintGroupHeaders(size_t From)
    {
        // Headers print from the outermost changed group inward.
        for (size_t I = From; I < Groups.size(); ++I) Place(Groups[I]);
    }

    void PrintGroupFooters(size_t From)
    {
        // Footers print innermost first, down to group From; disabled footers are skipped.
        for (size_t I = Groups.size(); I-- > From;)
            if (TQRCustomBand* F = Groups[I]->FooterBand(); F && F->Enabled()) Place(F);
    }

    static bool SameValue(const TQREvResult& A, const TQREvResult& B)
    {
        // Values of different kinds never match; doubles compare exactly.
        if (A.Kind != B.Kind) return false;
        switch (A.Kind) {
        case resInt: return A.IntResult == B.IntResult;
        case resDouble: return A.DblResult == B.DblResult;
        case resBool: return A.BooResult == B.BooResult;
        default: return A.StrResult == B.StrResult;
        }
    }

    // The outermost group whose value changed with the current record (Groups.size(): none).
    size_t ChangedGroup()
    {
        size_t Changed = Groups.size();
        for (size_t I = 0; I < Groups.size(); ++I) {
            TQREvResult V = Groups[I]->GroupValue();
            // Every group's value is stored, even after a change was found, so the next record
            // compares against this one.
            if (Changed == Groups.size() && !SameValue(V, GroupValues[I])) Changed = I;
            GroupValues[I] = std::move(V);
        }
        return Changed;
    }

    void AccumulateAll()
    {
        for (TQRPrintable* Printable : Printables) Printable->Accumulate();
    }

    void Run()
    {
        TDataSet* DS = R.FDataSet;
        if (DS) {
            DS->First();
            RecordCount = DS->RecordCount();
        }
        // Empty means Eof right after First at record number 0. With no data set the detail bands
        // print once.
        const bool Empty = DS && DS->Eof() && DS->RecNo() == 0;
        if (Empty && !R.FPrintIfEmpty) return;
        StartPage();
        for (TQRCustomBand* B : OfType(rbTitle)) Place(B);
        if (!Empty) {
            GroupValues.assign(Groups.size(), TQREvResult());
            // The first record opens every group; the call below only stores the first values.
            size_t Changed = 0;  // every group starts with the first record
            if (!Groups.empty()) ChangedGroup();
            while (true) {
                ++R.FRecordNumber;
                PrintGroupHeaders(Changed);
                AccumulateAll();
                for (TQRCustomBand* B : OfType(rbDetail)) Place(B);
                if (!DS) break;
                DS->Next();
                if (DS->Eof()) break;
                if (Groups.empty()) continue;
                Changed = ChangedGroup();
                if (Changed == Groups.size()) continue;
                // The footers belong to the record before: show it again while they print.
                DS->ShowPriorRecord(true);
                // The prior-record view is switched off again also when a footer throws.
                try {
                    PrintGroupFooters(Changed);
                } catch (...) {
                    DS->ShowPriorRecord(false);
                    throw;
                }
                DS->ShowPriorRecord(false);
            }
            // After the last record every group closes, innermost first.
            PrintGroupFooters(0);
        }
        for (TQRCustomBand* B : OfType(rbSummary)) Place(B);
        // The last page ends, then its PageDone call reports it.
        EndPage(true);
        PageDone();
    }
};

void TCustomQuickRep::Prepare()
{
    // Does nothing while a production is already running, which keeps Prepare from re-entering
    // itself through an event.
    if (FState != qrIdle) return;
    bool PrintReport = true;
    if (BeforePrint) BeforePrint(this, PrintReport);
    if (!PrintReport) return;

    FState = qrPreparing;
    FCancelRequested = false;
    FCancelled = false;
    TDataSet* DS = FDataSet;
    bool OpenedHere = false;
    std::vector<TQRPrintable*> Prepared;
    std::vector<TQRCustomBand*> Producing;
    // Undoes the per-production state on every exit: printables unprepared and detached, bands
    // detached, the data set closed only if this production opened it.
    auto Finish = [&]() {
        for (TQRPrintable* Printable : Prepared) {
            Printable->Unprepare();
            Printable->SetProducingReport(nullptr);
        }
        for (TQRCustomBand* B : Producing) B->SetProducingReport(nullptr);
        if (OpenedHere) DS->Close();
        FState = qrIdle;
        FCancelRequested = false;
    };
    try {
        // A nonzero FFixedTime fixes the production time; otherwise the system clock's seconds are
        // turned into days on the TDateTime scale.
        FProductionTime =
            FFixedTime != 0
                ? FFixedTime
                : static_cast<TDateTime>(
                      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() /
                          86400.0 +
                      25569.0);
        // Each production gets a new printer, and the serial is raised so callers can tell a new
        // one even when it reuses freed memory.
        auto Printer = std::make_unique<TQRPrinter>();
        Printer->SetResolution(FResolution);
        Printer->SetPaperSize(FPage.PageWidth(), FPage.PageLength());
        Printer->SetTitle(FReportTitle);
        // A counting pass measures only and keeps no pages.
        Printer->SetMeasureOnly(FProductionKind == pkCount);
        FQRPrinter = std::move(Printer);
        ++FPrinterSerial;
        FPageNumber = 0;
        FRecordNumber = 0;
        FFunctionEvaluators.clear();
        FWarned.clear();
        if (DS && !DS->Active()) {
            DS->Open();
            OpenedHere = true;
        }
        // Bands and printables built in code without a Size take it from their design bounds, as
        // those read from a form do.
        for (TQRCustomBand* B : Bands()) {
            // Bands and printables built in code take their sizes from their bounds before
            // anything is measured.
            if (!B->Size().Assigned()) B->Size().SetFromBounds(B->BoundsRect());
            if (auto* G = dynamic_cast<TQRGroup*>(B)) G->PrepareGroup();
            B->SetProducingReport(this);
            Producing.push_back(B);
            for (TQRPrintable* Printable : B->Printables()) {
                if (!Printable->Size().Assigned()) Printable->Size().SetFromBounds(Printable->BoundsRect());
                Printable->SetProducingReport(this);
                Printable->Prepare();
                Prepared.push_back(Printable);
            }
        }
        // The production object lives only for this call.
        TProduction(*this, *FQRPrinter).Run();
    } catch (const TProductionCancelled&) {
        // A cancellation is not an error: it ends the production quietly, sets FCancelled and
        // skips AfterPrint.
        Finish();
        FCancelled = true;
        return;
    } catch (...) {
        // Any other error is passed on after the same cleanup.
        Finish();
        throw;
    }
    Finish();
    if (AfterPrint) AfterPrint(this);
}

void TCustomQuickRep::Cancel()
{
    // Only sets a flag; the production stops at its next band placement.
    if (FState != qrIdle) FCancelRequested = true;
}

int TCustomQuickRep::CountPages()
{
    if (FState != qrIdle) return 0;
    // FPageNumber holds the count after the pass. Without a new printer (BeforePrint vetoed, or
    // already busy) or after a cancellation the count is 0, and the counting printer is dropped
    // once read.
    FProductionKind = pkCount;
    const uint64_t Before = FPrinterSerial;
    Prepare();  // puts the kind back when done
    FProductionKind = pkPages;
    const bool Produced = FQRPrinter && FPrinterSerial != Before;
    const int Count = Produced && !FCancelled ? FPageNumber : 0;
    if (Produced) SetQRPrinter(nullptr);
    // FCountedPages keeps the last positive count only.
    if (Count > 0) FCountedPages = Count;
    return Count;
}

void TCustomQuickRep::Preview()
{
    PreviewWith([this] { Prepare(); });
}

void TCustomQuickRep::PreviewWith(const std::function<void()>& Produce)
{
    // Throws for a missing handler even while a production is running.
    if (!QRPreviewHandler() && !QRLivePreviewHandler())
        throw EQRError("There is no preview window: the program has set no preview handler");
    if (FState != qrIdle) return;
    // The live handler runs Produce itself and shows the pages as it wishes.
    if (const TQRLivePreviewHandler& Live = QRLivePreviewHandler()) {
        Live(*this, Produce);
        return;
    }
    // Whether Produce made a new printer: told by its serial number, as a new printer may take
    // the place in memory of one freed meanwhile (a counting pass's).
    const uint64_t Before = FPrinterSerial;
    Produce();
    // The preview opens only for a new, complete production.
    if (FQRPrinter && FPrinterSerial != Before && !FCancelled) QRPreviewHandler()(*this);
}

void TCustomQuickRep::Print()
{
    if (FState != qrIdle) return;
    const uint64_t Before = FPrinterSerial;
    Prepare();
    // Prints only a new production that was not cancelled.
    if (!FQRPrinter || FPrinterSerial == Before || FCancelled) return;
    if (const std::optional<TQRPrintJob> Job = PrintJob()) FQRPrinter->Print(*Job);
}

// With five pages, FirstPage 0 becomes 1; LastPage 9 becomes 0, meaning to the end; FirstPage 7
// gives no job. An explicit range gets the same checks.
std::optional<TQRPrintJob> TCustomQuickRep::PrintJob(const TPageRange* Pages) const
{
    const int Count = FQRPrinter ? FQRPrinter->PageCount() : 0;
    TQRPrintJob Job;
    if (Pages) {
        Job.Pages = *Pages;
    } else {
        Job.Pages.First = std::max(1, FPrinterSettings.FirstPage);
        Job.Pages.Last = FPrinterSettings.LastPage;
    }
    if (Count == 0 || Job.Pages.First > Count) return std::nullopt;
    if (Job.Pages.Last > Count) Job.Pages.Last = 0;
    Job.Options.PrinterName = FPrinterSettings.PrinterName;
    Job.Options.Copies = FPrinterSettings.Copies;
    Job.Options.Duplex = FPrinterSettings.Duplex ? TDuplexMode::LongSide : TDuplexMode::None;
    // Both bin lists share a numbering, so the index carries over as it stands.
    Job.Options.PaperSource = FPrinterSettings.OutputBin;  // the trays are numbered alike
    // The component's name stands in when the report has no title.
    Job.Options.DocumentName = FReportTitle.empty() ? Name() : FReportTitle;
    Job.Options.OutputFile = FPrinterSettings.OutputFile;
    return Job;
}

void TCustomQuickRep::Paint(TCanvas& Canvas)
{
    // The design surface: the paper outlined in gray, the margins dotted in silver, the frame at a
    // 96 dpi screen resolution.
    const TRect Paper = Rect(0, 0, Width(), Height());
    Canvas.Brush().SetColor(Color());
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Pen().SetColor(clGray);
    Canvas.Pen().SetStyle(psSolid);
    Canvas.Pen().SetWidth(1);
    Canvas.Rectangle(Paper);
    // The margins, as a designer shows them.
    const long double K = 1 / ReportUnitsPerDesignPixel;
    const TRect Area =
        Rect(static_cast<int>(Round(FPage.LeftMargin() * K)), static_cast<int>(Round(FPage.TopMargin() * K)),
             Width() - static_cast<int>(Round(FPage.RightMargin() * K)),
             Height() - static_cast<int>(Round(FPage.BottomMargin() * K)));
    Canvas.Pen().SetColor(clSilver);
    Canvas.Pen().SetStyle(psDot);
    Canvas.Brush().SetStyle(bsClear);
    Canvas.Rectangle(Area);
    FFrame.PaintSides(Canvas, Area, 96);
}

const TClassInfo& TQuickRep::StaticClass()
{
    // TQuickRep adds nothing but being creatable from forms.
    static const TClassInfo Info = TClassBuilder<TQuickRep>("TQuickRep", &TCustomQuickRep::StaticClass()).Creatable();
    return Info;
}

}  // namespace vela
