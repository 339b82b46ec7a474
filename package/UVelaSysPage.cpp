#include "UVelaSysPage.h"

#include "UQuickRepVela.h"

namespace vela {

const TClassInfo& TVelaSysPage::StaticClass()
{
    using T = TVelaSysPage;
    static const TClassInfo Info = TClassBuilder<T>("TVelaSysPage", &TVelaLabel::StaticClass())
                                       .Creatable()
                                       .Str("MaskPageNumber", &T::MaskPageNumber, &T::SetMaskPageNumber);
    return Info;
}

TVelaSysPage::TVelaSysPage(TComponent* AOwner) : TVelaLabel(AOwner) {}

TVelaSysPage::~TVelaSysPage() = default;

namespace {

// Replaces the first occurrence of Marker (upper case) in Text, found in any letter case.
void ReplaceMarker(std::string& Text, const std::string& Marker, const std::string& Value)
{
    const size_t P = UpperCase(Text).find(Marker);
    if (P != std::string::npos) Text = Text.substr(0, P) + Value + Text.substr(P + Marker.size());
}

}  // namespace

std::string TVelaSysPage::FillMask(const std::string& Caption, const std::string& PageText,
                                   const std::string& PagesText)
{
    std::string Work = Caption;
    ReplaceMarker(Work, "(PAGE)", PageText);
    ReplaceMarker(Work, "(PAGES)", PagesText);
    return Work;
}

void TVelaSysPage::Print(int OffsetX, int OffsetY)
{
    // 1. and 2. The page and the total.
    TCustomQuickRep* Report = ParentReport();
    const int Page = Report ? Report->PageNumber() : 0;
    const auto* VelaReport = dynamic_cast<const TQuickRepVela*>(Report);
    const int Pages = VelaReport ? VelaReport->MaxPage() : 0;
    // 3. Their texts.
    const std::string PageText = FMaskPageNumber.empty() ? IntToStr(Page) : FormatFloat(FMaskPageNumber, Page);
    const std::string PagesText = FMaskPageNumber.empty() ? IntToStr(Pages) : FormatFloat(FMaskPageNumber, Pages);
    // 4. to 7. The caption filled in.
    const std::string Mask = Caption();
    SetCaption(FillMask(Mask, PageText, PagesText));
    // 8. and 9. Printed, and the mask put back on every path: a caption left filled in would
    // freeze the numbers of every later production.
    try {
        TVelaLabel::Print(OffsetX, OffsetY);
    } catch (...) {
        SetCaption(Mask);
        throw;
    }
    SetCaption(Mask);
}

}  // namespace vela
