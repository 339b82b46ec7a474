// The application, forms and their controls: a program's start from stored forms, its main
// window, clicks and their errors, start-up errors, window placement and the widgets' mirroring.
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "DbTestUtil.h"
#include "Streaming.h"
#include "TestForms.h"

using namespace vela;

using namespace formstest;

namespace {

QWidget* W(const TControl& C) { return forms_qt::WidgetOf(C); }

QRect Centred(const QSize& Size)
{
    const QRect Area = QGuiApplication::primaryScreen()->availableGeometry();
    return QRect(Area.x() + (Area.width() - Size.width()) / 2, Area.y() + (Area.height() - Size.height()) / 2,
                 Size.width(), Size.height());
}

std::string ReadText(const fs::path& File)
{
    std::ifstream In(File, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

}  // namespace

// The program's course: CreateForm reads the stored form built into the program, the window
// stays hidden until Run, shows at its stored outer size centred on the screen, and a click on
// its button runs the method the stored form binds; closing it ends Run.
TEST_F(FormsTest, ProgramStartsFromStoredFormAndClickRunsBoundMethod)
{
    TFMain* FMain = nullptr;
    Application->CreateForm(FMain);
    ASSERT_NE(FMain, nullptr);
    EXPECT_EQ(Application->MainForm(), FMain);
    EXPECT_EQ(FMain->Name(), "FMain");
    EXPECT_EQ(FMain->Calls, std::vector<std::string>{"FormCreate"});

    // Hidden until Run; the controls have their widgets at their stored bounds already, the
    // report on the form has none.
    QWidget* Window = W(*FMain);
    ASSERT_NE(Window, nullptr);
    EXPECT_FALSE(Window->isVisible());
    auto* Label1 = qobject_cast<QLabel*>(W(FMain->ComponentByName<TLabel>("Label1")));
    auto* Button1 = qobject_cast<QPushButton*>(W(FMain->Button("Button1")));
    ASSERT_TRUE(Label1 && Button1);
    EXPECT_EQ(Label1->text(), "Vela Components Test program");
    EXPECT_EQ(Label1->font().family(), "Liberation Sans");
    EXPECT_EQ(Button1->text(), "Preview");
    EXPECT_EQ(Button1->geometry(), QRect(128, 192, 75, 25));
    EXPECT_EQ(W(FMain->QR()), nullptr);

    bool Checked = false;
    Later([&] {
        EXPECT_TRUE(Window->isVisible());
        EXPECT_EQ(Window->windowTitle(), "Vela Components Test program");
        // Outer size as stored, centred (poScreenCenter); the client area is what the frame
        // leaves, and Left/Top follow the placement.
        const QMargins M = Window->windowHandle()->frameMargins();
        EXPECT_EQ(Window->frameGeometry(), Centred(QSize(356, 252)));
        EXPECT_EQ(Window->size(), QSize(356 - M.left() - M.right(), 252 - M.top() - M.bottom()));
        EXPECT_EQ(FMain->ClientWidth(), Window->width());
        EXPECT_EQ(QPoint(FMain->Left(), FMain->Top()), Centred(QSize(356, 252)).topLeft());
        EXPECT_EQ(QSize(FMain->Width(), FMain->Height()), QSize(356, 252));

        QTest::mouseClick(Button1, Qt::LeftButton);
        EXPECT_EQ(FMain->Calls.back(), "Button1Click:Button1");
        EXPECT_FALSE(FMain->Button("Button1").Enabled());
        EXPECT_FALSE(Button1->isEnabled());
        Checked = true;
        FMain->Close();
    });
    Application->Run();
    EXPECT_TRUE(Checked);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(Window->isVisible());
    EXPECT_FALSE(FMain->Visible());
}

// An error in a click handler is shown as the standard error message (one line on standard
// error here) and the program goes on: the window stays, other buttons still work.
TEST_F(FormsTest, ErrorInClickHandlerIsShownAndProgramGoesOn)
{
    TFMain* FMain = nullptr;
    Application->CreateForm(FMain);
    std::string Err;
    Later([&] {
        testing::internal::CaptureStderr();
        QTest::mouseClick(W(FMain->Button("Button2")), Qt::LeftButton);
        Err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(Application->Terminated());
        EXPECT_TRUE(W(*FMain)->isVisible());
        QTest::mouseClick(W(FMain->Button("Button1")), Qt::LeftButton);
        FMain->Close();
    });
    Application->Run();
    EXPECT_EQ(Err, Application->Title() + ": EDatabaseError: Table1: the click failed\n");
    EXPECT_EQ(FMain->Calls, (std::vector<std::string>{"FormCreate", "Button2Click", "Button1Click:Button1"}));
    // Called in code, Click passes the error on.
    EXPECT_THROW(FMain->Button("Button2").Click(), EDatabaseError);
}

// Closing the main window while the report's preview is open ends the preview's wait and the
// program: Preview returns inside the click handler, then Run returns.
TEST_F(FormsTest, ClosingMainWindowWhilePreviewIsOpenEndsBoth)
{
    TFMain* FMain = nullptr;
    Application->CreateForm(FMain);
    std::string Title;
    int Pages = 0;
    Later([&] {
        Later([&] {
            TQRStandardPreview* P = ActiveQRPreview();
            ASSERT_NE(P, nullptr);
            Title = W(*P)->windowTitle().toStdString();
            Pages = P->PageCount();
            // The main window still works while the preview is open.
            EXPECT_TRUE(W(*FMain)->isEnabled());
            FMain->Close();
        });
        QTest::mouseClick(W(FMain->Button("Button3")), Qt::LeftButton);
    });
    Application->Run();
    EXPECT_EQ(Title, "Test report");
    EXPECT_EQ(Pages, 2);
    EXPECT_TRUE(FMain->PreviewReturned);
    EXPECT_EQ(ActiveQRPreview(), nullptr);
    // The window gave its pages back to the report.
    ASSERT_NE(FMain->QR().QRPrinter(), nullptr);
    EXPECT_EQ(FMain->QR().QRPrinter()->PageCount(), 2);
}

// A stored form whose table cannot be opened ends the program before any window shows: exit
// code 1, the message on standard error. The same program with the table present runs.
TEST_F(FormsTest, StartupErrorEndsProgramWithExitCodeOne)
{
    struct TCase {
        bool TablePresent;
        int ExitCode;
        std::string Out;
        std::string ErrPart;
    };
    const TCase Cases[] = {
        {false, 1, "", "forms_startup: EDatabaseError: Table1: Cannot open table: file 'VELA_STARTUP.DB' not found"},
        {true, 0, "main window shown\n", ""},
    };
    ASSERT_FALSE(fs::exists(fs::path(VELA_FORMS_STARTUP).parent_path() / "VELA_STARTUP.DB"));
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.TablePresent ? "table present" : "table missing");
        const fs::path Work = Dir / (C.TablePresent ? "with" : "without");
        fs::create_directories(Work);
        if (C.TablePresent) dbtest::MakeDb(Work / "VELA_STARTUP.DB", "CREATE TABLE VELA_STARTUP (A INTEGER);");
        // A private runtime folder, which Qt asks for (and warns about when there is none).
        fs::create_directories(Work / "xdg");
        fs::permissions(Work / "xdg", fs::perms::owner_all);
        const std::string Cmd = "cd '" + Work.string() + "' && XDG_RUNTIME_DIR='" + (Work / "xdg").string() + "' '" +
                                VELA_FORMS_STARTUP + "' >out.txt 2>err.txt";
        const int Status = std::system(Cmd.c_str());
        ASSERT_TRUE(WIFEXITED(Status));
        EXPECT_EQ(WEXITSTATUS(Status), C.ExitCode);
        EXPECT_EQ(ReadText(Work / "out.txt"), C.Out);
        const std::string Err = ReadText(Work / "err.txt");
        if (C.ErrPart.empty()) {
            EXPECT_EQ(Err, "");
        } else {
            EXPECT_EQ(Err.find(C.ErrPart), 0u) << Err;
            EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
        }
    }
}

// In the program itself: a failed CreateForm frees the form, clears the reference and leaves
// the main form as it was; a class without a stored form is named in the error.
TEST_F(FormsTest, FailedCreateFormFreesTheForm)
{
    RegisterFormResource("TForm",
                         "object FBroken: TForm\n"
                         "  object Table1: TTable\n"
                         "    TableName = 'VELA_NO_SUCH_TABLE.DB'\n"
                         "    Active = True\n"
                         "  end\n"
                         "end\n");
    TForm Dummy(nullptr);
    TForm* Form = &Dummy;
    try {
        Application->CreateForm(Form);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& E) {
        EXPECT_NE(std::string(E.what()).find("Table1: Cannot open table"), std::string::npos) << E.what();
    }
    RegisterFormResource("TForm", "");
    EXPECT_EQ(Form, nullptr);
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_EQ(Application->MainForm(), nullptr);

    try {
        Application->CreateForm(TForm::StaticClass(), Form);
        ADD_FAILURE() << "no error";
    } catch (const EResNotFound& E) {
        EXPECT_EQ(std::string(E.what()).find("No stored form for TForm"), 0u) << E.what();
    }
    EXPECT_EQ(Form, nullptr);
}

// Where a window goes when it first shows, by Position; its outer size is the stored one.
TEST_F(FormsTest, PositionRulePlacesTheWindow)
{
    struct TCase {
        TPosition Position;
        QPoint Expected;
    };
    const QSize Size(300, 200);
    const TCase Cases[] = {
        {poDesigned, QPoint(40, 30)},
        {poScreenCenter, Centred(Size).topLeft()},
        {poMainFormCenter, Centred(Size).topLeft()},  // no main form shown: the screen
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(PositionInfo().NameOf(C.Position));
        TForm Form(nullptr);
        Form.SetBounds(40, 30, Size.width(), Size.height());
        Form.SetPosition(C.Position);
        Form.Show();
        QWidget* Window = W(Form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
        EXPECT_EQ(Window->frameGeometry(), QRect(C.Expected, Size));
        // Later changes of the bounds move the shown window.
        Form.SetLeft(C.Expected.x() + 10);
        EXPECT_EQ(Window->frameGeometry().topLeft(), C.Expected + QPoint(10, 0));
    }
}

// The widgets follow the controls: property changes, controls placed and freed at run time,
// AutoSize, the tab order, closing with OnClose's choice.
TEST_F(FormsTest, WidgetsFollowTheControls)
{
    TForm Form(nullptr);
    Form.SetBounds(10, 10, 300, 200);
    Form.Show();
    auto* Label = new TLabel(&Form);
    Label->SetParent(&Form);
    Label->SetBounds(8, 8, 10, 10);
    Label->SetCaption("&Name && more");
    auto* QL = qobject_cast<QLabel*>(W(*Label));
    ASSERT_NE(QL, nullptr);
    EXPECT_EQ(QL->text(), "Name & more");
    EXPECT_EQ(QL->width(), QFontMetrics(QL->font()).horizontalAdvance("Name & more"));  // AutoSize
    EXPECT_EQ(Label->Width(), QL->width());
    Label->SetAlignment(taRightJustify);
    Label->SetCaption("Name");  // keeps its right edge
    EXPECT_EQ(Label->Left() + Label->Width(), 8 + QFontMetrics(QL->font()).horizontalAdvance("Name & more"));

    auto* B1 = new TButton(&Form);
    auto* B2 = new TButton(&Form);
    B1->SetParent(&Form);
    B2->SetParent(&Form);
    B1->SetTabOrder(1);
    B2->SetTabOrder(0);
    B1->SetCaption("One");
    auto NextButton = [](QWidget* From) {
        for (QWidget* N = From->nextInFocusChain(); N != From; N = N->nextInFocusChain())
            if (qobject_cast<QPushButton*>(N)) return N;
        return From;
    };
    EXPECT_EQ(NextButton(W(*B2)), W(*B1));
    EXPECT_EQ(NextButton(W(*B1)), W(*B2));
    B1->SetEnabled(false);
    B1->SetBounds(20, 100, 80, 30);
    EXPECT_FALSE(W(*B1)->isEnabled());
    EXPECT_EQ(W(*B1)->geometry(), QRect(20, 100, 80, 30));
    Form.Font().SetHeight(-16);  // reaches the controls that follow the form's font
    EXPECT_EQ(W(*B1)->font().pixelSize(), 16);

    QPointer<QWidget> Gone = W(*B2);
    delete B2;
    EXPECT_TRUE(Gone.isNull() || !Gone->isVisible());
    B1->SetParent(nullptr);
    EXPECT_FALSE(B1->HandleAllocated());

    // OnClose decides: caNone keeps the window, caFree frees the form once the event is over.
    auto* Owned = new TForm(nullptr);
    Owned->Show();
    TCloseAction Choice = caNone;
    Owned->OnClose = [&](TObject*, TCloseAction& Action) { Action = Choice; };
    Owned->Close();
    EXPECT_TRUE(Owned->Visible());
    EXPECT_TRUE(W(*Owned)->isVisible());
    Choice = caFree;
    bool Freed = false;
    struct TWatcher : TComponent {
        bool* Flag;
        TComponent* Target;
        TWatcher(bool* F, TComponent* T) : TComponent(nullptr), Flag(F), Target(T) { T->FreeNotification(this); }
        void Notification(TComponent* C, TOperation Op) override
        {
            if (C == Target && Op == opRemove) *Flag = true;
        }
    } Watcher(&Freed, Owned);
    Owned->Close();
    EXPECT_FALSE(Freed);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Freed);
}

// A stored form's form properties stream as the class library writes them; Scaled forms
// designed at another resolution are scaled to the screen's.
TEST_F(FormsTest, FormPropertiesStreamAndScale)
{
    TFMain* FMain = nullptr;
    Application->CreateForm(FMain);
    const std::string Text = WriteComponentText(*FMain);
    for (const char* Line : {"  Caption = 'Vela Components Test program'\n", "  Position = poScreenCenter\n",
                             "  Scaled = False\n", "  PixelsPerInch = 96\n", "  TextHeight = 13\n",
                             "  OnCreate = FormCreate\n", "    OnClick = Button1Click\n", "    TabOrder = 2\n"})
        EXPECT_NE(Text.find(Line), std::string::npos) << Line << Text;
    for (const char* Absent : {"ClientWidth", "Visible", "ParentFont = True", "\n  ParentFont", "\n  Font."})
        EXPECT_EQ(Text.find(Absent), std::string::npos) << Absent << Text;

    RegisterFormResource("TForm",
                         "object FScaled: TForm\n"
                         "  Width = 400\n  Height = 300\n"
                         "  Font.Height = -22\n"
                         "  PixelsPerInch = 192\n"
                         "  object Button1: TButton\n"
                         "    Left = 100\n    Top = 50\n    Width = 150\n    Height = 51\n"
                         "  end\n"
                         "end\n");
    TForm* Scaled = nullptr;
    Application->CreateForm(Scaled);
    RegisterFormResource("TForm", "");
    const int Screen = static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
    ASSERT_EQ(Screen, 96);
    const TButton& B = Scaled->ComponentByName<TButton>("Button1");
    EXPECT_EQ((std::vector<int>{B.Left(), B.Top(), B.Width(), B.Height()}), (std::vector<int>{50, 25, 75, 26}));
    EXPECT_EQ(Scaled->Font().Height(), -11);
    EXPECT_EQ(B.Font().Height(), -11);
    EXPECT_EQ(Scaled->PixelsPerInch(), 96);
}
