// The forms tests' main window (its stored form is FMain.dfm, built into the test program) and
// helpers.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Forms.h"
#include "FormsQt.h"
#include "QRPreview.h"
#include "QRReport.h"
#include "StdCtrls.h"

namespace vela {

namespace formstest {

namespace fs = std::filesystem;

// The main window of the tests: Button1 records its click and disables itself, Button2 fails,
// Button3 previews the report on the form.
class TFMain : public TForm {
    VELA_CLASS(TFMain)
public:
    using TForm::TForm;
    std::vector<std::string> Calls;
    bool PreviewReturned = false;

    TButton& Button(const char* Name) const { return ComponentByName<TButton>(Name); }
    TCustomQuickRep& QR() const { return ComponentByName<TCustomQuickRep>("QR"); }

    void FormCreate(TObject*) { Calls.push_back("FormCreate"); }
    void Button1Click(TObject* Sender)
    {
        Calls.push_back("Button1Click:" + static_cast<TComponent*>(Sender)->Name());
        Button("Button1").SetEnabled(false);
    }
    void Button2Click(TObject*)
    {
        Calls.push_back("Button2Click");
        throw EDatabaseError("Table1: the click failed");
    }
    void Button3Click(TObject*)
    {
        Calls.push_back("Button3Click");
        QR().Preview();
        PreviewReturned = true;
    }
};

inline const TClassInfo& TFMain::StaticClass()
{
    using T = TFMain;
    static const TClassInfo Info = TClassBuilder<T>("TFMain", &TForm::StaticClass())
                                       .Creatable()
                                       .Method<void(TObject*)>("FormCreate", &T::FormCreate)
                                       .Method<void(TObject*)>("Button1Click", &T::Button1Click)
                                       .Method<void(TObject*)>("Button2Click", &T::Button2Click)
                                       .Method<void(TObject*)>("Button3Click", &T::Button3Click);
    return Info;
}

// Runs Fn once the event loop that runs next (Run, a preview's) handles events. Fn ends that
// loop (closes the preview or the main window); when it does not (a failed ASSERT returned
// early), the test fails and the application is terminated, so that the test cannot hang.
// A preview that produces its pages meanwhile is waited for (see During).
inline void Later(std::function<void()> Fn)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [Fn = std::move(Fn)]() mutable {
        if (const TQRStandardPreview* P = ActiveQRPreview(); P && P->Producing()) return Later(std::move(Fn));
        Fn();
        const TForm* Main = Application->MainForm();
        const TForm* Preview = ActiveQRPreview();
        if (!Application->Terminated() && ((Preview && Preview->Visible()) || (Main && Main->Visible()))) {
            ADD_FAILURE() << "a window is left waiting";
            Application->Terminate();
        }
    });
}

// Each test starts with a fresh application object and ends by freeing it and its forms.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        std::string Pattern = (fs::temp_directory_path() / "vela-forms-XXXXXX").string();
        ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
        // The previews' settings start empty in each test, apart from the user's.
        SetQRPreviewSettingsFile((Dir / "preview.ini").string());
    }
    void TearDown() override
    {
        DoneApplication();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetQRPreviewSettingsFile("");
        std::error_code Ec;
        fs::remove_all(Dir, Ec);
    }
    fs::path Dir;
};

}  // namespace formstest

}  // namespace vela
