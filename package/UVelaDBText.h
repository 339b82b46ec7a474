// A data-field text that can print its own frame and hide a value that repeats the one printed
// before it on the same page.
#pragma once

#include "UVelaLabel.h"
#include "Variants.h"

namespace vela {

// With NewValueOnly on, a print whose value equals the value the component last found new, on
// the same page as its previous print, draws its text in the component's own background colour
// (Color): only the background and the frame show. At the report's first record the remembered
// value is forgotten, so a value that is not null always shows there. A component with no data
// set takes the value as Null.
class TVelaDBText : public TVelaDataText<TQRDBText> {
    VELA_CLASS(TVelaDBText)
public:
    explicit TVelaDBText(TComponent* AOwner);
    ~TVelaDBText() override;

    // The value the last print found new.
    const Variant& LastValue() const { return FLastValue; }

    void Print(int OffsetX, int OffsetY) override;

private:
    Variant FieldValue() const;

    Variant FLastValue;
};

}  // namespace vela
