// A program that starts as the demonstration does: the main window and a form holding a table
// stored active, created from their stored forms, then the event loop. The table lies in the
// working directory, or is missing there. The main window tells on standard output when it
// shows, and ends the program at once.
#include <cstdio>

#include "Forms.h"
#include "QRRegister.h"
#include "StdCtrls.h"

using namespace vela;

class TFStartMain : public TForm {
    VELA_CLASS(TFStartMain)
public:
    using TForm::TForm;
    void FormShow(TObject*)
    {
        std::printf("main window shown\n");
        std::fflush(stdout);
        Application->Terminate();
    }
};

const TClassInfo& TFStartMain::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TFStartMain>("TFStartMain", &TForm::StaticClass())
                                       .Creatable()
                                       .Method<void(TObject*)>("FormShow", &TFStartMain::FormShow);
    return Info;
}

class TFStartData : public TForm {
    VELA_CLASS(TFStartData)
public:
    using TForm::TForm;
};

const TClassInfo& TFStartData::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TFStartData>("TFStartData", &TForm::StaticClass()).Creatable();
    return Info;
}

TFStartMain* FStartMain = nullptr;
TFStartData* FStartData = nullptr;

int main()
{
    RegisterReportClasses();
    Application->Initialize();
    Application->CreateForm(FStartMain);
    Application->CreateForm(FStartData);
    Application->Run();
    return 0;
}
