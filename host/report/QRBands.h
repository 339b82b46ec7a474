// Bands: the horizontal strips a report is printed in.
#pragma once

#include <string>

#include "QREvaluator.h"
#include "QRPrintable.h"

namespace vela {

enum TQRBandType : uint8_t {
    rbTitle,
    rbPageHeader,
    rbColumnHeader,
    rbDetail,
    rbPageFooter,
    rbSummary,
    rbGroupHeader,
    rbGroupFooter,
    rbChild
};
const TEnumInfo& BandTypeInfo();

class TQRCustomBand;
class TQRCustomLabel;
using TQRBandBeforePrintEvent = TEvent<void(TQRCustomBand* Sender, bool& PrintBand)>;
using TQRBandAfterPrintEvent = TEvent<void(TQRCustomBand* Sender, bool BandPrinted)>;

// A band of a report. Its printables are its child controls; its size is in report units
// (Size.Height, Size.Width).
class TQRCustomBand : public TControl {
    VELA_CLASS(TQRCustomBand)
public:
    explicit TQRCustomBand(TComponent* AOwner);

    TQRBandType BandType() const { return FBandType; }
    virtual void SetBandType(TQRBandType Value);
    TQRPrintableSize& Size() { return FSize; }
    const TQRPrintableSize& Size() const { return FSize; }
    TQRFrame& Frame() { return FFrame; }
    const TQRFrame& Frame() const { return FFrame; }
    // Printed at the bottom of the page's printable area (above the page footer).
    bool AlignToBottom() const { return FAlignToBottom; }
    void SetAlignToBottom(bool Value) { FAlignToBottom = Value; }
    // A new column (or page) starts before the band.
    bool ForceNewColumn() const { return FForceNewColumn; }
    void SetForceNewColumn(bool Value) { FForceNewColumn = Value; }
    // A new page starts before the band.
    bool ForceNewPage() const { return FForceNewPage; }
    void SetForceNewPage(bool Value) { FForceNewPage = Value; }

    TQRBandBeforePrintEvent BeforePrint;
    TQRBandAfterPrintEvent AfterPrint;

    // The report the band belongs to (its parent), or nullptr.
    TCustomQuickRep* ParentReport() const;
    // The printables on the band, in creation order.
    std::vector<TQRPrintable*> Printables() const;
    // The band's height on the page: its Size.Height, or more when a stretching printable needs
    // more room.
    TReportUnits PrintHeight();
    // Prints the band's background, its printables (each with Print(OffsetX, OffsetY)) and its
    // frame, at Left and Top in report units on the current page of the parent report's printer.
    void PrintAt(TReportUnits Left, TReportUnits Top, TReportUnits Height);

    // A band taller than the room on a page prints in parts, a page or column each, broken
    // between the lines of its labels that print in parts (TQRCustomLabel::PrintsInParts), in
    // band coordinates (report units from the band's top):
    // BeginParts sets those labels' texts in lines once for all parts; false when the band has
    // none with a line to break after, or is not in a production (it then prints whole).
    bool BeginParts();
    // Where a part starting at From ends at the latest at Limit: at the highest place no line
    // of those labels crosses and no other printable starting below From crosses. From itself
    // when not one line fits.
    TReportUnits PartEnd(TReportUnits From, TReportUnits Limit) const;
    // The end of a part that must end near Limit though a line crosses it (a line taller than
    // the room a page has): past every line crossing Limit, which print cut off; and the first
    // label with such a line.
    struct TForcedEnd {
        TReportUnits End;
        TQRCustomLabel* Label;
    };
    TForcedEnd ForcedPartEnd(TReportUnits Limit) const;
    // Prints the part [From, To) of the band at Left and Top, Height high (To - From, or less
    // where the part is cut off): the background and the frame around the part; each label
    // printing in parts with the lines that start in the part, in a box of its own cut to the
    // part (framed as a whole); every other printable in the part its top is in (the first part
    // takes the ones above the band, the last the ones below it).
    void PrintPartAt(TReportUnits Left, TReportUnits Top, TReportUnits From, TReportUnits To, TReportUnits Height,
                     bool Last);
    void EndParts();

    void Paint(TCanvas& Canvas) override;
    void Loaded() override;

    // Called by the report around each production: the band keeps its report and its
    // printables (and which of them are labels) for the time of it instead of finding them for
    // every band printed. nullptr ends it.
    void SetProducingReport(TCustomQuickRep* Report);

private:
    struct TProducing {
        TCustomQuickRep* Report = nullptr;
        std::vector<TQRPrintable*> Printables;
        std::vector<TQRCustomLabel*> Labels;  // the printable as a label, or nullptr
    };
    TProducing FProducing;
    // Of a band printing in parts, for each of FProducing.Printables: whether it prints in
    // parts, its top and bottom, and for one that does the tops of its lines and the end of the
    // last (band coordinates).
    struct TPartExtent {
        bool InParts = false;
        TReportUnits Top = 0, Bottom = 0;
        std::vector<TReportUnits> Lines;
    };
    std::vector<TPartExtent> FParts;
    // Prints a printable; a label (when it is one) with its box StretchHeight high (0: as
    // designed) for the time of it.
    static void PrintStretched(TQRPrintable& Printable, TQRCustomLabel* Label, TReportUnits StretchHeight, int OffsetX,
                               int OffsetY);
    TQRBandType FBandType = rbTitle;
    TQRPrintableSize FSize;
    TQRFrame FFrame;
    bool FAlignToBottom = false;
    bool FForceNewColumn = false;
    bool FForceNewPage = false;
};

class TQRBand : public TQRCustomBand {
    VELA_CLASS(TQRBand)
public:
    explicit TQRBand(TComponent* AOwner) : TQRCustomBand(AOwner) {}
};

// A band printed right after its parent band, whenever that one prints.
class TQRChildBand : public TQRCustomBand {
    VELA_CLASS(TQRChildBand)
public:
    explicit TQRChildBand(TComponent* AOwner);
    TQRCustomBand* ParentBand() const { return FParentBand; }
    void SetParentBand(TQRCustomBand* Value);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TQRCustomBand* FParentBand = nullptr;
};

// A group header: printed before the first record of each run of records whose Expression has
// the same value; its FooterBand after the last record of the run. A page break inside a run
// prints neither again.
class TQRGroup : public TQRCustomBand {
    VELA_CLASS(TQRGroup)
public:
    explicit TQRGroup(TComponent* AOwner);
    const std::string& Expression() const { return FExpression; }
    void SetExpression(const std::string& Value);
    TQRCustomBand* FooterBand() const { return FFooterBand; }
    void SetFooterBand(TQRCustomBand* Value);
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // For the report's production: the group's value for the current record.
    TQREvResult GroupValue();
    void PrepareGroup();

private:
    std::string FExpression;
    TQRCustomBand* FFooterBand = nullptr;
    TQREvaluator FEvaluator;
};

}  // namespace vela
