/*
 * Implements the report's bands: containers of printable controls that draw them onto the report
 * printer's canvas, either whole at one position or split into parts across pages. While a report
 * produces, SetProducingReport caches the band's printables, their label casts and the report, and
 * every printing method reads that cache; outside production the children are looked up each time.
 * Splitting is stateful: BeginParts builds each printable's vertical extent and each part-printing
 * label's line boundaries, PartEnd and ForcedPartEnd choose where a part may end, PrintPartAt
 * draws one slice, and EndParts releases the labels' part state. Group headers evaluate an
 * expression through the parent report.
 */
#include "QRBands.h"

#include <algorithm>

#include "QRLabels.h"
#include "QRPrinter.h"
#include "QRReport.h"

namespace vela {

// Names of TQRBandType, used for streaming the BandType property and for the designer caption in
// Paint, which strips the two-letter prefix.
const TEnumInfo& BandTypeInfo()
{
    static const TEnumInfo Info{"TQRBandType",
                                {"rbTitle", "rbPageHeader", "rbColumnHeader", "rbDetail", "rbPageFooter", "rbSummary",
                                 "rbGroupHeader", "rbGroupFooter", "rbChild"}};
    return Info;
}

// ---- TQRCustomBand --------------------------------------------------------------------------

const TClassInfo& TQRCustomBand::StaticClass()
{
    using T = TQRCustomBand;
    // Published properties for streaming and the designer; Frame and Size expose the band's own
    // sub-objects, so the const_cast only strips const from members the band owns.
    static const TClassInfo Info =
        TClassBuilder<T>("TQRCustomBand", &TControl::StaticClass())
            .Int("Color", &T::Color, &T::SetColor, clWhite, &ColorIdents())
            .Bool("AlignToBottom", &T::AlignToBottom, &T::SetAlignToBottom)
            .Bool("ForceNewColumn", &T::ForceNewColumn, &T::SetForceNewColumn)
            .Bool("ForceNewPage", &T::ForceNewPage, &T::SetForceNewPage)
            .Object("Frame", [](const T& B) { return const_cast<TQRFrame*>(&B.FFrame); })
            .Object("Size", [](const T& B) { return const_cast<TQRPrintableSize*>(&B.FSize); })
            .Event("BeforePrint", &T::BeforePrint)
            .Event("AfterPrint", &T::AfterPrint);
    return Info;
}

TQRCustomBand::TQRCustomBand(TComponent* AOwner) : TControl(AOwner), FSize(this, true), FFrame(this)
{
    // Applies the same white that the Color property registers as its default.
    SetColor(clWhite);
}

void TQRCustomBand::SetBandType(TQRBandType Value)
{
    if (Value == FBandType) return;
    FBandType = Value;
    Invalidate();
}

TCustomQuickRep* TQRCustomBand::ParentReport() const
{
    // The cached report wins while producing, so a band need not sit under the report's control
    // tree then; otherwise the nearest report ancestor, or nullptr.
    if (FProducing.Report) return FProducing.Report;
    for (TControl* P = Parent(); P; P = P->Parent())
        if (auto* Report = dynamic_cast<TCustomQuickRep*>(P)) return Report;
    return nullptr;
}

std::vector<TQRPrintable*> TQRCustomBand::Printables() const
{
    std::vector<TQRPrintable*> Result;
    for (int I = 0; I < ControlCount(); ++I)
        if (auto* P = dynamic_cast<TQRPrintable*>(Controls(I))) Result.push_back(P);
    return Result;
}

// A null Report clears the cache. Labels is kept parallel to Printables, holding nullptr for any
// printable that is not a TQRCustomLabel, so later loops index both by the same I.
void TQRCustomBand::SetProducingReport(TCustomQuickRep* Report)
{
    FProducing = TProducing{};
    if (!Report) return;
    FProducing.Printables = Printables();
    for (TQRPrintable* P : FProducing.Printables) FProducing.Labels.push_back(dynamic_cast<TQRCustomLabel*>(P));
    FProducing.Report = Report;
}

void TQRCustomBand::Loaded()
{
    TControl::Loaded();
    // A band whose Size was not streamed takes its size from the control bounds it was loaded
    // with.
    if (!FSize.Assigned()) FSize.SetFromBounds(BoundsRect());
}

// The design height, raised so that every auto-stretching label fits: a label at Top 10 needing 35
// makes the height at least 45.
TReportUnits TQRCustomBand::PrintHeight()
{
    TReportUnits H = FSize.Height();
    if (FProducing.Report) {
        for (size_t I = 0; I < FProducing.Printables.size(); ++I)
            if (TQRCustomLabel* L = FProducing.Labels[I]; L && L->AutoStretch())
                H = std::max(H, L->Size().Top() + L->NeededHeight());
        return H;
    }
    for (TQRPrintable* P : Printables())
        if (auto* L = dynamic_cast<TQRCustomLabel*>(P); L && L->AutoStretch())
            H = std::max(H, P->Size().Top() + P->NeededHeight());
    return H;
}

void TQRCustomBand::PrintAt(TReportUnits Left, TReportUnits Top, TReportUnits Height)
{
    TCustomQuickRep* Report = ParentReport();
    TQRPrinter* P = Report ? Report->QRPrinter() : nullptr;
    if (!P) return;
    TCanvas& C = *P->Canvas();
    // Report units are turned into device pixels by the printer's XPos and YPos; the box spans the
    // band's design width and the height the caller gives, which may exceed the design height.
    const TRect Box = Rect(P->XPos(Left), P->YPos(Top), P->XPos(Left + FSize.Width()), P->YPos(Top + Height));
    if (Color() != clWhite && Color() != clNone) {
        C.Brush().SetColor(Color());
        C.Brush().SetStyle(bsSolid);
        C.FillRect(Box);
    }
    // Printables get whole-unit offsets, truncated, so a fractional band position is dropped for
    // them.
    const int OffsetX = static_cast<int>(Trunc(Left)), OffsetY = static_cast<int>(Trunc(Top));
    // Outside production the children are gathered once into Found, which List then refers to.
    const std::vector<TQRPrintable*> Found = FProducing.Report ? std::vector<TQRPrintable*>() : Printables();
    const std::vector<TQRPrintable*>& List = FProducing.Report ? FProducing.Printables : Found;
    for (size_t I = 0; I < List.size(); ++I) {
        TQRPrintable* Printable = List[I];
        auto* Label = FProducing.Report ? FProducing.Labels[I] : dynamic_cast<TQRCustomLabel*>(Printable);
        // A label is stretched only when the band is printed taller than its design height;
        // otherwise it prints at its own size.
        const bool Stretch = Label && Label->AutoStretch() && Height > FSize.Height();
        PrintStretched(*Printable, Label, Stretch ? Label->NeededHeight() : 0, OffsetX, OffsetY);
    }
    // The frame is painted after the contents, so it lies on top of them.
    FFrame.PaintSides(C, Box, P->Resolution());
}

void TQRCustomBand::PrintStretched(TQRPrintable& Printable, TQRCustomLabel* Label, TReportUnits StretchHeight,
                                   int OffsetX, int OffsetY)
{
    // The stretch height holds for this one Print; it is reset to 0 afterwards, and also when
    // Print throws, so no later print sees a stale value.
    if (Label) Label->FStretchHeight = StretchHeight;
    try {
        Printable.Print(OffsetX, OffsetY);
    } catch (...) {
        if (Label) Label->FStretchHeight = 0;
        throw;
    }
    if (Label) Label->FStretchHeight = 0;
}

bool TQRCustomBand::BeginParts()
{
    // Drops the part state of any earlier split before building a new one.
    EndParts();
    TCustomQuickRep* Report = FProducing.Report;
    TQRPrinter* P = Report ? Report->QRPrinter() : nullptr;
    if (!P) return false;
    bool AnyLines = false;
    FParts.resize(FProducing.Printables.size());
    for (size_t I = 0; I < FProducing.Printables.size(); ++I) {
        TQRPrintable* Printable = FProducing.Printables[I];
        TQRCustomLabel* Label = FProducing.Labels[I];
        TPartExtent& E = FParts[I];
        E.Top = Printable->Size().Top();
        // Without parts a printable covers its design height, or the height an auto-stretching
        // label needs.
        E.Bottom = E.Top + (Label && Label->AutoStretch() ? Label->NeededHeight() : Printable->Size().Height());
        if (!Label || !Label->PrintsInParts() || !Label->Enabled()) continue;
        Label->BeginParts();
        E.InParts = true;
        int Pixels = 0;
        // Lines holds the line boundaries in report units: the top, then the running sum of line
        // heights scaled by 254 over the printer resolution. At resolution 300 with line heights
        // 30 and 30 and Top 10, Lines is {10, 35.4, 60.8}.
        E.Lines.push_back(E.Top);
        for (int H : Label->FPart.LineHeights) {
            Pixels += H;
            E.Lines.push_back(E.Top + static_cast<TReportUnits>(Pixels) * 254.0L / P->Resolution());
        }
        // The extent covers at least the label's design height, even if its lines end sooner.
        E.Bottom = std::max(E.Top + Label->Size().Height(), E.Lines.back());
        AnyLines = AnyLines || E.Lines.size() > 1;
    }
    // When no label has a single line, nothing can be split, so the labels' part state is undone
    // and the caller gets false.
    if (!AnyLines) EndParts();
    return AnyLines;
}

void TQRCustomBand::EndParts()
{
    for (size_t I = 0; I < FParts.size(); ++I)
        if (FParts[I].InParts) FProducing.Labels[I]->EndParts();
    FParts.clear();
}

// The lowest position at most Limit where the band may end a part: never inside a line of a
// part-printing label, and never through a printable that starts after From and would otherwise be
// cut. Moving End up for one printable can cut another, so the scan repeats until End stays put or
// reaches From. With lines {10, 20, 30} and Limit 25, End becomes 20.
TReportUnits TQRCustomBand::PartEnd(TReportUnits From, TReportUnits Limit) const
{
    TReportUnits End = Limit;
    for (bool Moved = true; Moved && End > From;) {
        Moved = false;
        for (const TPartExtent& E : FParts) {
            TReportUnits Highest = End;
            if (E.InParts) {
                // The top of the line that End falls in, when it falls in one.
                if (End > E.Lines.front() && End < E.Lines.back())
                    Highest = *std::prev(std::upper_bound(E.Lines.begin(), E.Lines.end(), End));
            } else if (E.Top > From && E.Top < End && E.Bottom > End) {
                Highest = E.Top;  // it moves to the next part whole
            }
            if (Highest < End) {
                End = Highest;
                Moved = true;
            }
        }
    }
    return End;
}

// For when a part must end near Limit even though it falls inside a line: Limit is pushed down to
// the next line boundary of each such label, the greatest of these wins, and the first label
// concerned is reported. With lines {10, 20, 30} and Limit 25, End becomes 30.
TQRCustomBand::TForcedEnd TQRCustomBand::ForcedPartEnd(TReportUnits Limit) const
{
    TForcedEnd Result{Limit, nullptr};
    for (size_t I = 0; I < FParts.size(); ++I) {
        const TPartExtent& E = FParts[I];
        if (!E.InParts || Limit <= E.Lines.front() || Limit >= E.Lines.back()) continue;
        Result.End = std::max(Result.End, *std::lower_bound(E.Lines.begin(), E.Lines.end(), Limit));
        if (!Result.Label) Result.Label = FProducing.Labels[I];
    }
    return Result;
}

// Draws the slice of the band from From to To at page position Top; it needs the state BeginParts
// built, and does nothing when that is missing or out of step with the printables.
void TQRCustomBand::PrintPartAt(TReportUnits Left, TReportUnits Top, TReportUnits From, TReportUnits To,
                                TReportUnits Height, bool Last)
{
    TQRPrinter* P = FProducing.Report ? FProducing.Report->QRPrinter() : nullptr;
    if (!P || FParts.size() != FProducing.Printables.size()) return;
    TCanvas& C = *P->Canvas();
    const bool First = From <= 0;
    const TRect Box = Rect(P->XPos(Left), P->YPos(Top), P->XPos(Left + FSize.Width()), P->YPos(Top + Height));
    if (Color() != clWhite && Color() != clNone) {
        C.Brush().SetColor(Color());
        C.Brush().SetStyle(bsSolid);
        C.FillRect(Box);
    }
    // The other printables keep their places in the band: shifted up by From.
    const int OffsetX = static_cast<int>(Trunc(Left)), OffsetY = static_cast<int>(Trunc(Top - From));
    for (size_t I = 0; I < FProducing.Printables.size(); ++I) {
        const TPartExtent& E = FParts[I];
        if (!E.InParts) {
            // A whole printable prints in one part only: the part containing its top. The first
            // part also takes those above From, and the last those at or below To.
            if ((!First && E.Top < From) || (!Last && E.Top >= To)) continue;
            TQRCustomLabel* Label = FProducing.Labels[I];
            const bool Stretch = Label && Label->AutoStretch();
            PrintStretched(*FProducing.Printables[I], Label, Stretch ? E.Bottom - E.Top : 0, OffsetX, OffsetY);
            continue;
        }
        // The label's box in the part, and the lines that start in it.
        const TReportUnits BoxTop = First ? E.Top : std::max(E.Top, From);
        const TReportUnits BoxBottom = std::min({E.Bottom, To, From + Height});
        if (BoxBottom <= BoxTop) continue;
        TQRCustomLabel::TPrintPart& Part = FProducing.Labels[I]->FPart;
        Part.First = Part.Count = 0;
        for (size_t K = 0; K + 1 < E.Lines.size(); ++K)
            if ((First || E.Lines[K] >= From) && E.Lines[K] < To) {
                if (Part.Count == 0) Part.First = K;
                ++Part.Count;
            }
        // The label gets its box relative to the part, which is why it prints at offset Top and
        // not Top - From, and gets the device offset of its first line from the box top.
        Part.Top = BoxTop - From;
        Part.Height = std::max<TReportUnits>(BoxBottom - BoxTop, 0);
        Part.FirstLineY = Part.Count > 0 ? P->YSize(E.Lines[Part.First] - BoxTop) : 0;
        FProducing.Printables[I]->Print(OffsetX, static_cast<int>(Trunc(Top)));
    }
    FFrame.PaintSides(C, Box, P->Resolution());
}

// The design-time view, not the printed output: the background, a dotted grey outline, the band
// kind as a small caption at the bottom left, and the frame at screen resolution.
void TQRCustomBand::Paint(TCanvas& Canvas)
{
    const TRect Box = Rect(0, 0, Width(), Height());
    if (Color() != clWhite && Color() != clNone) {
        Canvas.Brush().SetColor(Color());
        Canvas.Brush().SetStyle(bsSolid);
        Canvas.FillRect(Box);
    }
    // The band's outline and its kind, as a designer shows them.
    Canvas.Pen().SetColor(clGray);
    Canvas.Pen().SetStyle(psDot);
    Canvas.Pen().SetWidth(1);
    Canvas.Brush().SetStyle(bsClear);
    Canvas.Rectangle(Box);
    TFont Caption;
    Caption.SetName("Arial");
    Caption.SetSize(7);
    Caption.SetColor(clGray);
    Canvas.SetFont(Caption);
    // "rbDetail" becomes "Detail".
    const std::string Kind = BandTypeInfo().NameOf(FBandType).substr(2);
    // Kept at y 0 or below it when the band is shorter than the caption.
    Canvas.TextOut(2, std::max(0, Height() - Canvas.TextHeight(Kind) - 1), Kind);
    FFrame.PaintSides(Canvas, Box, 96);
}

const TClassInfo& TQRBand::StaticClass()
{
    using T = TQRBand;
    static const TClassInfo Info =
        TClassBuilder<T>("TQRBand", &TQRCustomBand::StaticClass())
            .Creatable()
            .Enum<TQRBandType>("BandType", BandTypeInfo(), &T::BandType, &T::SetBandType, rbTitle);
    return Info;
}

// ---- TQRChildBand ---------------------------------------------------------------------------

const TClassInfo& TQRChildBand::StaticClass()
{
    using T = TQRChildBand;
    static const TClassInfo Info = TClassBuilder<T>("TQRChildBand", &TQRCustomBand::StaticClass())
                                       .Creatable()
                                       .Ref<TQRCustomBand>("ParentBand", &T::ParentBand, &T::SetParentBand);
    return Info;
}

TQRChildBand::TQRChildBand(TComponent* AOwner) : TQRCustomBand(AOwner) { SetBandType(rbChild); }

void TQRChildBand::SetParentBand(TQRCustomBand* Value)
{
    // Rejects the band as its own parent before any reference is stored.
    if (Value == this) throw EComponentError("A child band cannot be its own parent band");
    SetReference(FParentBand, Value);
}

void TQRChildBand::Notification(TComponent* AComponent, TOperation Operation)
{
    TQRCustomBand::Notification(AComponent, Operation);
    // Clears the reference when the parent band is removed, so it is not left dangling.
    if (Operation == opRemove && AComponent == FParentBand) FParentBand = nullptr;
}

// ---- TQRGroup -------------------------------------------------------------------------------

const TClassInfo& TQRGroup::StaticClass()
{
    using T = TQRGroup;
    static const TClassInfo Info = TClassBuilder<T>("TQRGroup", &TQRCustomBand::StaticClass())
                                       .Creatable()
                                       .Str("Expression", &T::Expression, &T::SetExpression)
                                       .Ref<TQRCustomBand>("FooterBand", &T::FooterBand, &T::SetFooterBand);
    return Info;
}

TQRGroup::TQRGroup(TComponent* AOwner) : TQRCustomBand(AOwner) { SetBandType(rbGroupHeader); }

void TQRGroup::SetExpression(const std::string& Value)
{
    if (Value == FExpression) return;
    FExpression = Value;
    Invalidate();
}

void TQRGroup::SetFooterBand(TQRCustomBand* Value)
{
    if (Value == this) throw EComponentError("A group cannot be its own footer");
    SetReference(FFooterBand, Value);
}

void TQRGroup::Notification(TComponent* AComponent, TOperation Operation)
{
    TQRCustomBand::Notification(AComponent, Operation);
    // Clears the footer reference when that band is removed, so it is not left dangling.
    if (Operation == opRemove && AComponent == FFooterBand) FFooterBand = nullptr;
}

// Must run before GroupValue. The resolver looks the report up at each evaluation, so names
// resolve through whichever report is parent then, and resolve to nothing without one.
void TQRGroup::PrepareGroup()
{
    FEvaluator.SetResolver([this](const std::string& Name) -> std::optional<TQREvResult> {
        TCustomQuickRep* Report = ParentReport();
        if (!Report) return std::nullopt;
        return Report->ResolveName(Name);
    });
    FEvaluator.SetExpression(FExpression);
}

TQREvResult TQRGroup::GroupValue()
{
    TQREvResult R = FEvaluator.Value();
    // An error result is still returned after the warning, so the caller receives it as the
    // group's value.
    if (R.Kind == resError)
        if (TCustomQuickRep* Report = ParentReport())
            Report->Warning(*this, "group expression '" + FExpression + "' gives an error: " + R.StrResult);
    return R;
}

}  // namespace vela
