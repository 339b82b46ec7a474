// A framed label that prints the page number and the report's total page count.
#pragma once

#include <string>

#include "UVelaLabel.h"

namespace vela {

// Its caption is a mask: the first "(Page)" is replaced by the number of the page being printed
// and the first "(Pages)" by the report's total (MaxPage of a TQuickRepVela, 0 for any other
// report), the markers found in any letter case. MaskPageNumber, when set, is the number format
// (FormatFloat) of both numbers. The caption is filled in just before the print and put back
// afterwards, also when an error passes through.
class TVelaSysPage : public TVelaLabel {
    VELA_CLASS(TVelaSysPage)
public:
    explicit TVelaSysPage(TComponent* AOwner);
    ~TVelaSysPage() override;

    const std::string& MaskPageNumber() const { return FMaskPageNumber; }
    void SetMaskPageNumber(const std::string& Value) { FMaskPageNumber = Value; }

    void Print(int OffsetX, int OffsetY) override;

    // The caption with its markers filled in.
    static std::string FillMask(const std::string& Caption, const std::string& PageText, const std::string& PagesText);

private:
    std::string FMaskPageNumber;
};

}  // namespace vela
