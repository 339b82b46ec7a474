/*
 * Defines the TFQR form, which holds the demonstration's report. Its class info names TForm as the
 * parent and marks it creatable. The constructor registers every component class its stored form
 * uses, so the reader can build them. Loaded, which runs after reading, binds each named stored
 * component to its typed field.
 */
#include "UFQR.h"

namespace vela {

// Stays null until it is assigned. Test.cpp passes it to Application->CreateForm.
TFQR* FQR = nullptr;

const TClassInfo& TFQR::StaticClass()
{
    // A function-local static, so it is built once, on the first call, and then shared.
    static const TClassInfo Info = TClassBuilder<TFQR>("TFQR", &TForm::StaticClass()).Creatable();
    return Info;
}

TFQR::TFQR(TComponent* AOwner) : TForm(AOwner)
{
    // The registration must happen before the stored form is read, or the reader could not create
    // the Vela, report and table components it names.
    RegisterClasses({&TQuickRepVela::StaticClass(), &TQRBand::StaticClass(), &TQRLabel::StaticClass(),
                     &TQRDBText::StaticClass(), &TQRSysData::StaticClass(), &TQRShape::StaticClass(),
                     &TVelaLabel::StaticClass(), &TVelaSysPage::StaticClass(), &TVelaDBText::StaticClass(),
                     &TTable::StaticClass()});
}

void TFQR::Loaded()
{
    // The base load runs first, and the fields are filled only after it. Until Loaded has run,
    // every field is still null.
    TForm::Loaded();
    QR = &ComponentByName<TQuickRepVela>("QR");
    PageHeaderBand1 = &ComponentByName<TQRBand>("PageHeaderBand1");
    QRLabel3 = &ComponentByName<TQRLabel>("QRLabel3");
    QRLabel4 = &ComponentByName<TQRLabel>("QRLabel4");
    QRTitre = &ComponentByName<TQRLabel>("QRTitre");
    QRShape1 = &ComponentByName<TQRShape>("QRShape1");
    QRSysData1 = &ComponentByName<TQRSysData>("QRSysData1");
    QRLabel2 = &ComponentByName<TQRLabel>("QRLabel2");
    QRLabel1 = &ComponentByName<TQRLabel>("QRLabel1");
    VelaLabel1 = &ComponentByName<TVelaLabel>("VelaLabel1");
    VelaSysPage1 = &ComponentByName<TVelaSysPage>("VelaSysPage1");
    VelaLabel2 = &ComponentByName<TVelaLabel>("VelaLabel2");
    VelaLabel5 = &ComponentByName<TVelaLabel>("VelaLabel5");
    VelaLabel4 = &ComponentByName<TVelaLabel>("VelaLabel4");
    VelaLabel3 = &ComponentByName<TVelaLabel>("VelaLabel3");
    DetailBand1 = &ComponentByName<TQRBand>("DetailBand1");
    QRDBText3 = &ComponentByName<TQRDBText>("QRDBText3");
    QRDBText4 = &ComponentByName<TQRDBText>("QRDBText4");
    QRDBText2 = &ComponentByName<TQRDBText>("QRDBText2");
    QRDBText1 = &ComponentByName<TQRDBText>("QRDBText1");
    QRShape2 = &ComponentByName<TQRShape>("QRShape2");
    VelaDBText1 = &ComponentByName<TVelaDBText>("VelaDBText1");
    VelaDBText4 = &ComponentByName<TVelaDBText>("VelaDBText4");
    VelaDBText2 = &ComponentByName<TVelaDBText>("VelaDBText2");
    VelaDBText3 = &ComponentByName<TVelaDBText>("VelaDBText3");
    Table1 = &ComponentByName<TTable>("Table1");
}

}  // namespace vela
