/*
 * Binds the main form's seven labels and its button to their stored components by name once the
 * form has loaded, and lists the class as creatable with Button1Click registered by name; a click
 * disables the button and calls Preview on FQR's QR.
 */
#include "UReport.h"

#include "UFQR.h"

namespace vela {

TFReport* FReport = nullptr;

const TClassInfo& TFReport::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TFReport>("TFReport", &TForm::StaticClass())
                                       .Creatable()
                                       .Method<void(TObject*)>("Button1Click", &TFReport::Button1Click);
    return Info;
}

TFReport::TFReport(TComponent* AOwner) : TForm(AOwner) {}

void TFReport::Loaded()
{
    TForm::Loaded();
    TLabel** Labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7};
    for (int I = 0; I < 7; ++I) *Labels[I] = &ComponentByName<TLabel>("Label" + std::to_string(I + 1));
    Button1 = &ComponentByName<TButton>("Button1");
}

void TFReport::Button1Click(TObject*)
{
    Button1->SetEnabled(false);
    FQR->QR->Preview();
}

}  // namespace vela
