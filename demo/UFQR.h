// The form that holds the demonstration's report and its table. It is created hidden and never
// shown.
#pragma once

#include "DBTables.h"
#include "Forms.h"
#include "QRLabels.h"
#include "UQuickRepVela.h"
#include "UVelaDBText.h"
#include "UVelaSysPage.h"

namespace vela {

class TFQR : public TForm {
    VELA_CLASS(TFQR)
public:
    // Registers the classes of its stored form with the form reader first.
    explicit TFQR(TComponent* AOwner);

    // The stored components, bound once the stored form has been read.
    TQuickRepVela* QR = nullptr;
    TQRBand* PageHeaderBand1 = nullptr;
    TQRLabel* QRLabel3 = nullptr;
    TQRLabel* QRLabel4 = nullptr;
    TQRLabel* QRTitre = nullptr;
    TQRShape* QRShape1 = nullptr;
    TQRSysData* QRSysData1 = nullptr;
    TQRLabel* QRLabel2 = nullptr;
    TQRLabel* QRLabel1 = nullptr;
    TVelaLabel* VelaLabel1 = nullptr;
    TVelaSysPage* VelaSysPage1 = nullptr;
    TVelaLabel* VelaLabel2 = nullptr;
    TVelaLabel* VelaLabel5 = nullptr;
    TVelaLabel* VelaLabel4 = nullptr;
    TVelaLabel* VelaLabel3 = nullptr;
    TQRBand* DetailBand1 = nullptr;
    TQRDBText* QRDBText3 = nullptr;
    TQRDBText* QRDBText4 = nullptr;
    TQRDBText* QRDBText2 = nullptr;
    TQRDBText* QRDBText1 = nullptr;
    TQRShape* QRShape2 = nullptr;
    TVelaDBText* VelaDBText1 = nullptr;
    TVelaDBText* VelaDBText4 = nullptr;
    TVelaDBText* VelaDBText2 = nullptr;
    TVelaDBText* VelaDBText3 = nullptr;
    TTable* Table1 = nullptr;

    void Loaded() override;
};

extern TFQR* FQR;

}  // namespace vela
