#include "QRBands.h"

#include <algorithm>

#include "QRLabels.h"
#include "QRPrinter.h"
#include "QRReport.h"

namespace vela {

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
    if (!FSize.Assigned()) FSize.SetFromBounds(BoundsRect());
}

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
    const TRect Box = Rect(P->XPos(Left), P->YPos(Top), P->XPos(Left + FSize.Width()), P->YPos(Top + Height));
    if (Color() != clWhite && Color() != clNone) {
        C.Brush().SetColor(Color());
        C.Brush().SetStyle(bsSolid);
        C.FillRect(Box);
    }
    const int OffsetX = static_cast<int>(Trunc(Left)), OffsetY = static_cast<int>(Trunc(Top));
    const std::vector<TQRPrintable*> Found = FProducing.Report ? std::vector<TQRPrintable*>() : Printables();
    const std::vector<TQRPrintable*>& List = FProducing.Report ? FProducing.Printables : Found;
    for (size_t I = 0; I < List.size(); ++I) {
        TQRPrintable* Printable = List[I];
        auto* Label = FProducing.Report ? FProducing.Labels[I] : dynamic_cast<TQRCustomLabel*>(Printable);
        const bool Stretch = Label && Label->AutoStretch() && Height > FSize.Height();
        if (Stretch) Label->FStretchHeight = Label->NeededHeight();
        try {
            Printable->Print(OffsetX, OffsetY);
        } catch (...) {
            if (Stretch) Label->FStretchHeight = 0;
            throw;
        }
        if (Stretch) Label->FStretchHeight = 0;
    }
    FFrame.PaintSides(C, Box, P->Resolution());
}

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
    const std::string Kind = BandTypeInfo().NameOf(FBandType).substr(2);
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
    if (Value == this) throw EComponentError("A child band cannot be its own parent band");
    SetReference(FParentBand, Value);
}

void TQRChildBand::Notification(TComponent* AComponent, TOperation Operation)
{
    TQRCustomBand::Notification(AComponent, Operation);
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
    if (Operation == opRemove && AComponent == FFooterBand) FFooterBand = nullptr;
}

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
    if (R.Kind == resError)
        if (TCustomQuickRep* Report = ParentReport())
            Report->Warning(*this, "group expression '" + FExpression + "' gives an error: " + R.StrResult);
    return R;
}

}  // namespace vela
