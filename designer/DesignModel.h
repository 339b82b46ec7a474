// What the designer does to a report form, without a window: the selection, placing components,
// moving and sizing them on the report's grid, aligning, ordering, deleting, the clipboard's form
// text, property values from text, and the places of the bands on the design surface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FormDocument.h"
#include "Graphics.h"
#include "Packages.h"
#include "QRBands.h"
#include "QRPrintable.h"
#include "QRReport.h"

namespace vela {

class TTable;

// A band on the design surface: the bands stand one below the other in the order they print,
// from the page's top margin, each at the page's left margin.
struct TBandPlace {
    TQRCustomBand* Band = nullptr;
    TPoint Origin;  // its top-left corner on the page, in design pixels
};
std::vector<TBandPlace> BandLayout(const TCustomQuickRep& Report);
// The report's margins in design pixels (left, top, right, bottom).
TRect MarginsInPixels(const TCustomQuickRep& Report);

// Parses a property value as the property grid takes it (the text a form file holds for it:
// True, -11, clRed, 'x' or x for a string, tvCenter, [fsBold], (1 2 3), a component's name).
// EConvertError saying what is wrong; Root finds components by name.
TPropValue ParseValue(const TPropInfo& Prop, const std::string& Text, const TComponent* Root);

enum class TAlign { Lefts, Rights, Tops, Bottoms, HorzCentres, VertCentres, SameWidth, SameHeight };

// The designer's palette: the report library's components on the page "Reports", then the pages
// of each package loaded, in order.
class TDesignerPalette {
public:
    TDesignerPalette();
    ~TDesignerPalette();
    struct TLoaded {
        std::string FileName;
        TPackageInfo Info;
        std::string Error;  // empty when it loaded and registered
    };
    // Loads a package library and calls its Register. A library that cannot be loaded leaves
    // nothing; one whose Register fails keeps the classes registered before the failure. Loading
    // the same file twice does nothing more. The error is also in the result.
    TLoaded Load(const std::string& FileName);
    const std::vector<TLoaded>& Loaded() const { return FLoaded; }

private:
    std::vector<std::unique_ptr<TPackage>> FPackages;
    std::vector<TLoaded> FLoaded;
};

class TDesignModel {
public:
    TDesignModel();

    TFormDocument& Doc() { return FDoc; }
    const TFormDocument& Doc() const { return FDoc; }

    // The selection; the first is the one aligning commands align to.
    const std::vector<TComponent*>& Selection() const { return FSelection; }
    void Select(const std::vector<TComponent*>& Components);
    void ToggleSelected(TComponent* Component);
    bool IsSelected(const TComponent* Component) const;
    // Told when the selection or the document changed.
    std::function<void()> OnSelectionChanged;

    // Grid in design pixels; snapping follows the report's SnapToGrid.
    int GridSize() const { return FGrid; }
    void SetGridSize(int Pixels) { FGrid = Pixels > 0 ? Pixels : 1; }
    bool Snapping() const;
    int Snap(int Value) const;

    // A new band of the type (TQRBand, or the class given) at the end of the report's bands.
    TQRCustomBand* AddBand(TQRBandType Type, const TClassInfo* Class = nullptr);
    // Places a component of the class: a band's printable with its bounds in the band, a band on
    // the report, anything else (a table) owned by the form. Named uniquely; its Size follows its
    // bounds; a label's caption is its name. EComponentError when the class cannot go there.
    TComponent* Place(const TClassInfo& Class, TQRCustomBand* Band, const TRect& Bounds);
    // A data-field text for a field of a table, sized to the field's texts.
    TComponent* PlaceField(const TClassInfo& Class, TTable& Table, const std::string& Field, TQRCustomBand& Band,
                           TPoint At);

    // Moves and sizes the selected controls by the amounts (one step, snapped when snapping).
    void Nudge(int DX, int DY, int DW, int DH);
    // Gives controls new bounds (and bands new parents: a printable dropped on another band).
    struct TPlacement {
        TControl* Control;
        TRect Bounds;
        TQRCustomBand* Band = nullptr;  // new band, or nullptr to stay
    };
    void Place(const std::vector<TPlacement>& Placements);
    void Align(TAlign How);
    void BringToFront();
    void SendToBack();
    void DeleteSelection();
    // The selection as form text, and pasting such text into the report (printables on the
    // selected band or the band of the selected printable, bands on the report, others on the
    // form); names are made unique. EReadError when the text is no form text.
    std::string CopyText() const;
    void Paste(const std::string& Text);

    // Sets a property of every selected component that has it, through its setter, as one step.
    // EConvertError (or the setter's error) leaves the document as it was.
    void SetProperty(const std::string& Path, const std::string& Text);
    void SetPropertyOf(const std::vector<TComponent*>& Components, const std::string& Path, const std::string& Text);
    // Several properties of the selected components in one step (a font from the font dialog).
    void SetProperties(const std::vector<std::pair<std::string, std::string>>& Values);

private:
    void Remap(const std::vector<std::string>& Names);
    TQRCustomBand* TargetBand() const;

    TFormDocument FDoc;
    std::vector<TComponent*> FSelection;
    int FGrid = 8;
};

// Bounds and Size in step: each Size value whose design bound changed follows it (× 254 / 96);
// the others keep their values (and their text in the form).
void SetBoundsAndSize(TControl& Control, const TRect& Bounds);

}  // namespace vela
