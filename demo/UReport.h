// The demonstration's main window: what to look for, and the button that opens the preview.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"

namespace vela {

class TFReport : public TForm {
    VELA_CLASS(TFReport)
public:
    explicit TFReport(TComponent* AOwner);

    // The stored components, bound once the stored form has been read.
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    TButton* Button1 = nullptr;

    // Button1's OnClick: disables the button and previews the report. The button stays
    // disabled: the preview opens once a run.
    void Button1Click(TObject* Sender);

    void Loaded() override;
};

extern TFReport* FReport;

}  // namespace vela
