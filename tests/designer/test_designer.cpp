// The report designer, driven through the actions its menus call, the keys and the mouse: the
// palette of the loaded packages, opening and saving every sample form unchanged, moving and
// sizing, building a report from nothing, the inspector's coupled setters, undo and redo, a
// damaged form, a failing package, closing with unsaved changes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "DBTables.h"
#include "DesignSurface.h"
#include "DesignerWindow.h"
#include "PropertyGrid.h"
#include "QRBands.h"
#include "QRLabels.h"
#include "Streaming.h"

using namespace vela;

namespace {

std::string ReadAll(const std::string& File)
{
    std::ifstream In(File, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

void WriteAll(const std::string& File, const std::string& Text)
{
    std::ofstream Out(File, std::ios::binary);
    Out << Text;
}

std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> R;
    std::istringstream In(Text);
    std::string L;
    while (std::getline(In, L)) R.push_back(L);
    return R;
}

// The palette every test shares: the report library's page and the package library's.
TDesignerPalette& Palette()
{
    static TDesignerPalette* P = [] {
        auto* Made = new TDesignerPalette;
        const auto L = Made->Load(VELA_PACKAGE_LIBRARY);
        EXPECT_EQ(L.Error, "");
        return Made;
    }();
    return *P;
}

// Runs a program and returns its standard output.
std::string RunProgram(const std::string& Command, int* Status = nullptr)
{
    std::string Out;
    FILE* P = popen(Command.c_str(), "r");
    if (!P) return Out;
    char Buf[4096];
    size_t N;
    while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
    const int S = pclose(P);
    if (Status) *Status = S;
    return Out;
}

class Designer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Settings = std::make_unique<QSettings>(Dir.filePath("designer.ini"), QSettings::IniFormat);
        Window = std::make_unique<TDesignerWindow>(Palette(), *Settings);
        Window->ShowMessage = [this](const std::string& M) { Messages.push_back(M); };
        Window->AskSaveChanges = [this]() { return SaveAnswer; };
        Window->AskFileName = [this](const std::string&, const std::string&, bool) { return NextFileName; };
        Window->RebuildPalette();
        Window->show();
    }

    std::string Path(const std::string& Name) const { return Dir.filePath(QString::fromStdString(Name)).toStdString(); }
    TDesignModel& Model() { return Window->Model(); }
    TFormDocument& Doc() { return Window->Model().Doc(); }
    TDesignSurface& Surface() { return Window->Surface(); }
    TComponent* Find(const std::string& Name) const
    {
        TComponent* Root = Window->Model().Doc().Root();
        return Root ? Root->FindComponent(Name) : nullptr;
    }
    void Trigger(const std::string& Action)
    {
        QAction* A = Window->Action(Action);
        ASSERT_NE(A, nullptr) << Action;
        A->trigger();
    }
    // The widget point of a point of a band (in the band's own pixels).
    QPoint OnBand(TQRCustomBand& Band, int X, int Y)
    {
        Surface().Page();  // the bands' places as drawn now
        const TRect R = Surface().PageRect(Band);
        return Surface().ToWidget(TPoint{R.Left + X, R.Top + Y});
    }

    QTemporaryDir Dir;
    std::unique_ptr<QSettings> Settings;
    std::unique_ptr<TDesignerWindow> Window;
    std::vector<std::string> Messages;
    int SaveAnswer = 2;
    std::string NextFileName;
};

// ---- palette and packages ---------------------------------------------------------------------

TEST_F(Designer, PaletteHoldsTheLibrarysPageThenThePackagesInOrder)
{
    const std::vector<std::string> Pages = Window->PalettePageNames();
    ASSERT_GE(Pages.size(), 3u);
    EXPECT_EQ(Pages[0], "Reports");
    EXPECT_EQ(Pages[1], "Data Access");
    EXPECT_EQ(Pages[2], "Vela");
    EXPECT_EQ(Window->PaletteClasses("Data Access"), (std::vector<std::string>{"TQuery", "TDatabase"}));
    EXPECT_EQ(Window->PaletteClasses("Reports"),
              (std::vector<std::string>{"TQuickRep", "TQRBand", "TQRChildBand", "TQRGroup", "TQRLabel", "TQRDBText",
                                        "TQRExpr", "TQRSysData", "TQRShape", "TQRImage", "TQRDBImage", "TQRBarcode",
                                        "TTable"}));
    EXPECT_EQ(Window->PaletteClasses("Vela"),
              (std::vector<std::string>{"TQuickRepVela", "TVelaLabel", "TVelaSysPage", "TVelaDBText", "TVelaExpr"}));
    const std::vector<std::string> Rows = Window->PackageRows();
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0].rfind("Vela Pack\t1.2.0.0\t", 0), 0u) << Rows[0];
    EXPECT_NE(Rows[0].find("\tloaded"), std::string::npos) << Rows[0];
}

TEST_F(Designer, PackageWhoseRegisterFailsKeepsTheClassesBeforeTheFailure)
{
    // A palette of its own: its packages go away with it.
    {
        TDesignerPalette Own;
        TDesignerWindow W(Own, *Settings);
        std::vector<std::string> Told;
        W.ShowMessage = [&](const std::string& M) { Told.push_back(M); };
        W.AddPackage(VELA_FAILING_PACKAGE);
        ASSERT_EQ(Told.size(), 1u);
        EXPECT_NE(Told[0].find("A class named TQRLabel already exists"), std::string::npos) << Told[0];
        EXPECT_EQ(W.PaletteClasses("Broken"), (std::vector<std::string>{"TBrokenLabelA", "TBrokenLabelB"}));
        EXPECT_NE(FindClass("TBrokenLabelB"), nullptr);
        EXPECT_EQ(FindClass("TQRLabel"), &TQRLabel::StaticClass());
        // The designer goes on: the package's classes can be placed.
        W.NewReport();
        TQRCustomBand* Band = W.Model().AddBand(rbDetail);
        TComponent* Made = W.Model().Place(*FindClass("TBrokenLabelA"), Band, Bounds(8, 8, 80, 16));
        EXPECT_EQ(Made->Name(), "BrokenLabelA1");
        // A library that is no package: told, nothing loaded.
        Told.clear();
        W.AddPackage(std::string(VELA_SOURCE_DIR) + "/README.md");
        ASSERT_EQ(Told.size(), 1u);
        EXPECT_NE(Told[0].find("README.md"), std::string::npos) << Told[0];
        // Both are kept in the settings' list, the Packages dialog's rows show the errors.
        EXPECT_EQ(Settings->value("packages").toStringList().size(), 2);
        const std::vector<std::string> Rows = W.PackageRows();
        ASSERT_EQ(Rows.size(), 2u);
        EXPECT_EQ(Rows[0].rfind("Broken Pack\t0.1.0.0\t", 0), 0u) << Rows[0];
        W.RemovePackage(VELA_FAILING_PACKAGE);
        EXPECT_EQ(Settings->value("packages").toStringList().size(), 1);
        W.Model().Doc().Load("object QuickRep1: TQuickRep\nend\n");
    }
    EXPECT_EQ(FindClass("TBrokenLabelA"), nullptr);
}

// ---- files ------------------------------------------------------------------------------------

TEST_F(Designer, EverySampleFormOpensAndSavesUnchanged)
{
    std::vector<std::string> Forms;
    // The repository's forms: not those of build folders (build/, build-sanitize/ ...) or git's.
    for (const auto& E : std::filesystem::recursive_directory_iterator(VELA_SOURCE_DIR)) {
        if (E.path().extension() != ".dfm") continue;
        const std::string Top = std::filesystem::relative(E.path(), VELA_SOURCE_DIR).begin()->string();
        if (Top.rfind("build", 0) == 0 || Top == ".git" || Top == "out") continue;
        Forms.push_back(E.path().string());
    }
    ASSERT_GE(Forms.size(), 8u);
    for (const std::string& F : Forms) {
        SCOPED_TRACE(F);
        Messages.clear();
        ASSERT_TRUE(Window->Open(F)) << (Messages.empty() ? "" : Messages.front());
        EXPECT_FALSE(Doc().Modified());
        const std::string Saved = Path("saved.dfm");
        ASSERT_TRUE(Window->SaveAs(Saved));
        EXPECT_EQ(ReadAll(Saved), ReadAll(F));
        // And read back: the same components with the same values.
        std::vector<std::string> Before;
        for (int I = 0; I < Doc().Root()->ComponentCount(); ++I)
            for (const TPropLine& L : Doc().PropLines(*Doc().Root()->Components(I)))
                Before.push_back(Doc().Root()->Components(I)->Name() + "." + L.Path + "=" + L.Value);
        ASSERT_TRUE(Window->Open(Saved));
        std::vector<std::string> After;
        for (int I = 0; I < Doc().Root()->ComponentCount(); ++I)
            for (const TPropLine& L : Doc().PropLines(*Doc().Root()->Components(I)))
                After.push_back(Doc().Root()->Components(I)->Name() + "." + L.Path + "=" + L.Value);
        EXPECT_EQ(Before, After);
    }
}

TEST_F(Designer, MovingALabelByTheKeysChangesOnlyItsBounds)
{
    const std::string Demo = std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm";
    ASSERT_TRUE(Window->Open(Demo));
    // Both bands of the report stand on the surface, the page header above the detail band.
    TCustomQuickRep* Report = Doc().Report();
    ASSERT_NE(Report, nullptr);
    EXPECT_EQ(Report->ClassName(), "TQuickRepVela");
    const std::vector<TBandPlace> Bands = BandLayout(*Report);
    ASSERT_EQ(Bands.size(), 2u);
    EXPECT_EQ(Bands[0].Band->Name(), "PageHeaderBand1");
    EXPECT_EQ(Bands[1].Band->Name(), "DetailBand1");
    EXPECT_EQ(Bands[1].Origin.Y, Bands[0].Origin.Y + Bands[0].Band->Height());

    auto* Label = dynamic_cast<TControl*>(Find("VelaLabel1"));
    ASSERT_NE(Label, nullptr);
    const int Left = Label->Left();
    // The report snaps to its grid: an arrow moves to the next grid line.
    ASSERT_TRUE(Model().Snapping());
    const int Step = Model().GridSize();
    ASSERT_EQ(Left % Step, 0);
    Model().Select({Label});
    Surface().setFocus();
    QTest::keyClick(&Surface(), Qt::Key_Right);
    QTest::keyClick(&Surface(), Qt::Key_Right);
    Label = dynamic_cast<TControl*>(Find("VelaLabel1"));
    ASSERT_NE(Label, nullptr);
    EXPECT_EQ(Label->Left(), Left + 2 * Step);
    EXPECT_TRUE(Doc().Modified());

    const std::string Saved = Path("moved.dfm");
    ASSERT_TRUE(Window->SaveAs(Saved));
    const std::vector<std::string> A = Lines(ReadAll(Demo)), B = Lines(ReadAll(Saved));
    ASSERT_EQ(A.size(), B.size());
    std::vector<size_t> Changed;
    for (size_t I = 0; I < A.size(); ++I)
        if (A[I] != B[I]) Changed.push_back(I);
    ASSERT_EQ(Changed.size(), 2u);
    // The label's Left, and the left of its Size (in 0.1 mm), nothing else of it.
    EXPECT_EQ(A[Changed[0]], "        Left = " + std::to_string(Left));
    EXPECT_EQ(B[Changed[0]], "        Left = " + std::to_string(Left + 2 * Step));
    EXPECT_EQ(A[Changed[1]], "        Size.Values = (87.3125 994.833333333333 84.6666666666667 828.145833333333)");
    EXPECT_EQ(B[Changed[1]].rfind("        Size.Values = (87.3125 1037.1666", 0), 0u) << B[Changed[1]];
    EXPECT_NE(B[Changed[1]].find(" 84.6666666666667 828.145833333333)"), std::string::npos) << B[Changed[1]];
    EXPECT_EQ(Trim(A[Changed[0] - 1]), "object VelaLabel1: TVelaLabel");

    // Shift with an arrow sizes; undo goes back step by step to the text as read.
    QTest::keyClick(&Surface(), Qt::Key_Down, Qt::ShiftModifier);
    Label = dynamic_cast<TControl*>(Find("VelaLabel1"));
    EXPECT_GT(Label->Height(), 33);
    EXPECT_EQ(Label->Left(), Left + 2 * Step);
    Trigger("Undo");
    Trigger("Undo");
    Trigger("Undo");
    EXPECT_EQ(Doc().Text(), ReadAll(Demo));
    EXPECT_FALSE(Doc().CanUndo());
    Trigger("Redo");
    EXPECT_EQ(dynamic_cast<TControl*>(Find("VelaLabel1"))->Left(), Left + Step);
}

TEST_F(Designer, DamagedFormIsToldWithItsLineAndOpensNothing)
{
    const std::string Demo = std::string(VELA_SOURCE_DIR) + "/demo/UReport.dfm";
    ASSERT_TRUE(Window->Open(Demo));
    const std::string Before = Doc().Text();
    struct TCase {
        const char* Text;
        const char* Expect;
    };
    const TCase Cases[] = {
        {"object QuickRep1: TQuickRep\n  Left = 0\n  Top = = 3\nend\n", "line 3"},
        {"object QuickRep1: TQuickRep\n  object X: TNoSuchClass\n  end\nend\n", "TNoSuchClass"},
        {"object QuickRep1: TQuickRep\n  Left = 0\n", "line"},
        {"", ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        WriteAll(Path("bad.dfm"), C.Text);
        Messages.clear();
        EXPECT_FALSE(Window->Open(Path("bad.dfm")));
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_NE(Messages[0].find(C.Expect), std::string::npos) << Messages[0];
        EXPECT_EQ(Doc().Text(), Before);
        EXPECT_EQ(Doc().FileName(), Demo);
    }
    Messages.clear();
    EXPECT_FALSE(Window->Open(Path("missing.dfm")));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("missing.dfm"), std::string::npos) << Messages[0];
}

TEST_F(Designer, SavingWhereTheFileCannotBeWrittenIsToldAndLeavesWhatWasThere)
{
    ASSERT_TRUE(Window->Open(std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm"));
    Model().Select({Find("QRLabel1")});
    Model().Nudge(1, 0, 0, 0);
    // A folder of that name, and a folder that does not exist.
    std::filesystem::create_directory(Path("taken.dfm"));
    WriteAll(Path("taken.dfm/inside"), "kept");
    for (const std::string& Target : {Path("taken.dfm"), Path("no/such/folder/x.dfm")}) {
        SCOPED_TRACE(Target);
        Messages.clear();
        EXPECT_FALSE(Window->SaveAs(Target));
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_NE(Messages[0].find(Target.substr(Target.rfind('/') + 1)), std::string::npos) << Messages[0];
        EXPECT_TRUE(Doc().Modified());
        EXPECT_EQ(Doc().FileName(), std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm");
    }
    EXPECT_EQ(ReadAll(Path("taken.dfm/inside")), "kept");
    EXPECT_FALSE(std::filesystem::exists(Path("no")));
}

TEST_F(Designer, ClosingWithUnsavedChangesAsks)
{
    ASSERT_TRUE(Window->Open(std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm"));
    const std::string Copy = Path("copy.dfm");
    ASSERT_TRUE(Window->SaveAs(Copy));
    auto* Some = dynamic_cast<TQRPrintable*>(Find("QRLabel1"));
    ASSERT_NE(Some, nullptr);
    Model().Select({Some});
    Model().Nudge(1, 0, 0, 0);
    ASSERT_TRUE(Doc().Modified());
    EXPECT_NE(Window->windowTitle().indexOf("*"), -1);

    SaveAnswer = 2;  // cancel
    EXPECT_FALSE(Window->close());
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(ReadAll(Copy), ReadAll(std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm"));

    SaveAnswer = 0;  // save
    EXPECT_TRUE(Window->close());
    EXPECT_FALSE(Doc().Modified());
    EXPECT_NE(ReadAll(Copy), ReadAll(std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm"));

    Window->show();
    Model().Select({Find("QRLabel1")});
    Model().Nudge(1, 0, 0, 0);
    SaveAnswer = 1;  // discard
    const std::string Kept = ReadAll(Copy);
    EXPECT_TRUE(Window->close());
    EXPECT_EQ(ReadAll(Copy), Kept);

    // New and Open ask too.
    Window->show();
    Model().Select({Find("QRLabel1")});
    Model().Nudge(1, 0, 0, 0);
    SaveAnswer = 2;
    Trigger("New report");
    EXPECT_EQ(Doc().FileName(), Copy);
    // The recent files list holds what was opened and saved, newest first.
    const std::vector<std::string> Recent = Window->RecentFiles();
    ASSERT_GE(Recent.size(), 2u);
    EXPECT_EQ(Recent[0], Copy);
}

// ---- building a report ------------------------------------------------------------------------

// The report the next test builds, written by hand.
const char* const HandWritten = R"(object QuickRepVela1: TQuickRepVela
  Left = 0
  Top = 0
  Width = 794
  Height = 1123
  Frame.Color = clBlack
  Frame.DrawTop = False
  Frame.DrawBottom = False
  Frame.DrawLeft = False
  Frame.DrawRight = False
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -13
  Font.Name = 'Arial'
  Font.Style = []
  Options = [FirstPageHeader]
  Page.Values = (100 2970 100 2100 100 100 0)
  object QRBand1: TQRBand
    Left = 38
    Top = 38
    Width = 718
    Height = 40
    BandType = rbPageHeader
    object VelaLabel1: TVelaLabel
      Left = 16
      Top = 8
      Width = 120
      Height = 24
      Caption = 'Employees'
      Frame.DrawTop = True
      Frame.DrawBottom = True
      Frame.DrawLeft = True
      Frame.DrawRight = True
      Frame.Width = 2
      UseVelaFrame = True
    end
    object VelaSysPage1: TVelaSysPage
      Left = 560
      Top = 8
      Width = 144
      Height = 24
      Caption = 'Page (Page) / (Pages)'
    end
  end
  object QRBand2: TQRBand
    Left = 38
    Top = 78
    Width = 718
    Height = 40
    BandType = rbDetail
  end
end
)";

TEST_F(Designer, BuildingAReportFromNothing)
{
    Window->PickFromPalette("Vela", "");
    Trigger("New report");
    ASSERT_NE(Doc().Report(), nullptr);
    EXPECT_EQ(Doc().Report()->ClassName(), "TQuickRepVela");
    Trigger("Page header");
    Trigger("Detail");
    auto* Header = dynamic_cast<TQRCustomBand*>(Find("QRBand1"));
    auto* Detail = dynamic_cast<TQRCustomBand*>(Find("QRBand2"));
    ASSERT_TRUE(Header && Detail);
    EXPECT_EQ(Header->BandType(), rbPageHeader);
    EXPECT_EQ(Detail->BandType(), rbDetail);

    // Snapping on, through the inspector.
    Model().Select({Doc().Report()});
    TPropertyGrid& Inspector = Window->Inspector();
    Inspector.Rebuild();
    // Snapping is on by default: regular weight; off is stored: bold.
    EXPECT_EQ(Inspector.ValueText("SnapToGrid"), "True");
    EXPECT_FALSE(Inspector.IsBold("SnapToGrid"));
    ASSERT_TRUE(Inspector.Edit("SnapToGrid", "False"));
    EXPECT_TRUE(Inspector.IsBold("SnapToGrid"));
    EXPECT_FALSE(Model().Snapping());
    ASSERT_TRUE(Inspector.Edit("SnapToGrid", "True"));
    EXPECT_FALSE(Inspector.IsBold("SnapToGrid"));
    EXPECT_TRUE(Model().Snapping());
    // The page header prints on the first page too: a set through its text.
    ASSERT_TRUE(Inspector.Edit("Options", "[FirstPageHeader]"));
    EXPECT_EQ(Inspector.ValueText("Options"), "[FirstPageHeader]");
    Header = dynamic_cast<TQRCustomBand*>(Find("QRBand1"));

    // A label dragged out on the header: 13,5 to 130,30 snaps to 16,8 - 128,32.
    Window->PickFromPalette("Vela", "TVelaLabel");
    QTest::mousePress(&Surface(), Qt::LeftButton, {}, OnBand(*Header, 13, 5));
    QTest::mouseMove(&Surface(), OnBand(*Header, 130, 30));
    QTest::mouseRelease(&Surface(), Qt::LeftButton, {}, OnBand(*Header, 130, 30));
    auto* Label = dynamic_cast<TQRPrintable*>(Find("VelaLabel1"));
    ASSERT_NE(Label, nullptr) << (Messages.empty() ? "" : Messages.front());
    EXPECT_EQ(Label->Parent(), Find("QRBand1"));
    EXPECT_EQ(Label->BoundsRect(), Rect(16, 8, 128, 32));
    EXPECT_EQ(Surface().PlaceClass(), nullptr);
    EXPECT_EQ(Model().Selection(), std::vector<TComponent*>{Label});
    // Its Size follows its bounds (254 units an inch at 96 pixels an inch).
    EXPECT_NEAR(static_cast<double>(Label->Size().Width()), 112 * 254.0 / 96, 1e-6);

    // Resized by its right handle: 128 + 9 snaps to 136.
    {
        const TRect R = Surface().PageRect(*Label);
        const QPoint Handle = Surface().ToWidget(TPoint{R.Right, (R.Top + R.Bottom) / 2});
        QTest::mousePress(&Surface(), Qt::LeftButton, {}, Handle);
        QTest::mouseMove(&Surface(), Handle + QPoint(9, 0));
        QTest::mouseRelease(&Surface(), Qt::LeftButton, {}, Handle + QPoint(9, 0));
        Label = dynamic_cast<TQRPrintable*>(Find("VelaLabel1"));
        EXPECT_EQ(Label->BoundsRect(), Rect(16, 8, 136, 32));
    }

    // A page label on the header, clicked at 562,9 (snaps to 560,8, default size); then sized.
    Window->PickFromPalette("Vela", "TVelaSysPage");
    Header = dynamic_cast<TQRCustomBand*>(Find("QRBand1"));
    QTest::mouseClick(&Surface(), Qt::LeftButton, {}, OnBand(*Header, 562, 9));
    auto* Sys = dynamic_cast<TControl*>(Find("VelaSysPage1"));
    ASSERT_NE(Sys, nullptr) << (Messages.empty() ? "" : Messages.front());
    EXPECT_EQ(Sys->Left(), 560);
    EXPECT_EQ(Sys->Top(), 8);
    Model().Place({{Sys, Bounds(560, 8, 144, 24), nullptr}});
    // It shows its name until given a mask; the mask's markers stay as written.
    EXPECT_EQ(GetPropValue(*Find("VelaSysPage1"), "Caption"), TPropValue(std::string("VelaSysPage1")));
    Model().Select({Find("VelaSysPage1")});
    ASSERT_TRUE(Inspector.Edit("Caption", "Page (Page) / (Pages)"));

    // A second label, then moved with the mouse, then deleted: a drag of 21,-2 moves by 24,0.
    Window->PickFromPalette("Vela", "TVelaLabel");
    QTest::mouseClick(&Surface(), Qt::LeftButton, {}, OnBand(*Header, 200, 8));
    auto* Second = dynamic_cast<TControl*>(Find("VelaLabel2"));
    ASSERT_NE(Second, nullptr);
    const TRect Was = Second->BoundsRect();
    QTest::mousePress(&Surface(), Qt::LeftButton, {}, OnBand(*Header, 205, 12));
    QTest::mouseMove(&Surface(), OnBand(*Header, 226, 10));
    QTest::mouseRelease(&Surface(), Qt::LeftButton, {}, OnBand(*Header, 226, 10));
    Second = dynamic_cast<TControl*>(Find("VelaLabel2"));
    EXPECT_EQ(Second->Left(), Was.Left + 24);
    EXPECT_EQ(Second->Top(), Was.Top);
    Model().Select({Second});
    Trigger("Delete");
    EXPECT_EQ(Find("VelaLabel2"), nullptr);

    // The label's caption and frame through the inspector.
    Model().Select({Find("VelaLabel1")});
    ASSERT_NE(Inspector.Row("Frame.Width"), nullptr);
    // A nested object opened stays open while its properties are edited.
    Inspector.Row("Frame")->setExpanded(true);
    EXPECT_TRUE(Inspector.Edit("Caption", "Employees"));
    EXPECT_TRUE(Inspector.Row("Frame")->isExpanded());
    EXPECT_FALSE(Inspector.Row("Font")->isExpanded());
    EXPECT_TRUE(Inspector.Edit("Frame.DrawTop", "True"));
    EXPECT_TRUE(Inspector.Edit("Frame.DrawBottom", "True"));
    EXPECT_TRUE(Inspector.Edit("Frame.DrawLeft", "True"));
    EXPECT_TRUE(Inspector.Edit("Frame.DrawRight", "True"));
    EXPECT_TRUE(Inspector.Edit("Frame.Width", "2"));
    EXPECT_TRUE(Inspector.Edit("UseVelaFrame", "True"));
    // A wrong entry is told and changes nothing.
    const std::string Before = Doc().Text();
    Messages.clear();
    EXPECT_FALSE(Inspector.Edit("Frame.Width", "two"));
    EXPECT_FALSE(Inspector.Edit("Alignment", "taSideways"));
    EXPECT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Doc().Text(), Before);

    const std::string Saved = Path("built.dfm");
    ASSERT_TRUE(Window->SaveAs(Saved));
    const std::string Hand = Path("hand.dfm");
    WriteAll(Hand, HandWritten);
    int S1 = -1, S2 = -1;
    const std::string Common = std::string(" --ops - 2>&1");
    const std::string Ours = RunProgram(std::string(VELA_RENDER_TOOL) + " " + Saved + Common, &S1);
    const std::string Theirs = RunProgram(std::string(VELA_RENDER_TOOL) + " " + Hand + Common, &S2);
    EXPECT_EQ(S1, 0) << Ours;
    EXPECT_EQ(S2, 0) << Theirs;
    EXPECT_NE(Ours.find("\"Employees\""), std::string::npos) << Ours;
    EXPECT_EQ(Ours, Theirs);
    // And read back: the same values.
    ASSERT_TRUE(Window->Open(Saved));
    EXPECT_EQ(dynamic_cast<TControl*>(Find("VelaLabel1"))->BoundsRect(), Rect(16, 8, 136, 32));
    EXPECT_EQ(GetPropValue(*Find("VelaLabel1"), "Caption"), TPropValue(std::string("Employees")));
}

TEST_F(Designer, CoupledSettersOfTheFramedDataTextAndUndo)
{
    Window->PickFromPalette("Vela", "");
    Trigger("New report");
    Trigger("Detail");
    auto* Band = dynamic_cast<TQRCustomBand*>(Find("QRBand1"));
    ASSERT_NE(Band, nullptr);
    TComponent* Text = Model().Place(*FindClass("TVelaDBText"), Band, Bounds(8, 8, 100, 20));
    ASSERT_EQ(Text->Name(), "VelaDBText1");
    TPropertyGrid& Inspector = Window->Inspector();
    Inspector.Rebuild();
    EXPECT_EQ(Inspector.ValueText("AutoSize"), "False");
    ASSERT_TRUE(Inspector.Edit("AutoSize", "True"));
    EXPECT_TRUE(Inspector.IsBold("AutoSize"));
    EXPECT_FALSE(Inspector.IsBold("UseVelaFrame"));
    // Switching the automatic resizing on switches the frame on and the library's sizing off.
    ASSERT_TRUE(Inspector.Edit("UseVelaAutoResize", "True"));
    Text = Find("VelaDBText1");
    EXPECT_EQ(GetPropValue(*Text, "UseVelaFrame"), TPropValue(true));
    EXPECT_EQ(GetPropValue(*Text, "AutoSize"), TPropValue(false));
    EXPECT_EQ(Inspector.ValueText("UseVelaFrame"), "True");
    EXPECT_TRUE(Inspector.IsBold("UseVelaFrame"));
    EXPECT_TRUE(Inspector.IsBold("UseVelaAutoResize"));
    EXPECT_FALSE(Inspector.IsBold("AutoSize"));
    // Switching the frame off takes the resizing with it.
    ASSERT_TRUE(Inspector.Edit("UseVelaFrame", "False"));
    EXPECT_EQ(GetPropValue(*Find("VelaDBText1"), "UseVelaAutoResize"), TPropValue(false));

    // The font dialog's choice: name, size and style in one step.
    QFont Chosen("Liberation Serif");
    Chosen.setPointSize(14);
    Chosen.setBold(true);
    Chosen.setItalic(true);
    ASSERT_TRUE(Inspector.ApplyFont("Font", Chosen));
    EXPECT_EQ(GetPropValue(*Find("VelaDBText1"), "Font.Name"), TPropValue(std::string("Liberation Serif")));
    EXPECT_EQ(GetPropValue(*Find("VelaDBText1"), "Font.Size"), TPropValue(int64_t(14)));
    EXPECT_EQ(Inspector.ValueText("Font.Style"), "[fsBold, fsItalic]");
    EXPECT_TRUE(Inspector.IsBold("Font.Name"));
    Trigger("Undo");

    Trigger("Undo");
    Text = Find("VelaDBText1");
    EXPECT_EQ(GetPropValue(*Text, "UseVelaAutoResize"), TPropValue(true));
    Trigger("Undo");
    Text = Find("VelaDBText1");
    EXPECT_EQ(GetPropValue(*Text, "UseVelaAutoResize"), TPropValue(false));
    EXPECT_EQ(GetPropValue(*Text, "UseVelaFrame"), TPropValue(false));
    EXPECT_EQ(GetPropValue(*Text, "AutoSize"), TPropValue(true));
    Trigger("Undo");
    Trigger("Undo");
    EXPECT_EQ(Find("VelaDBText1"), nullptr);
    Trigger("Redo");
    Trigger("Redo");
    Trigger("Redo");
    Text = Find("VelaDBText1");
    ASSERT_NE(Text, nullptr);
    EXPECT_EQ(GetPropValue(*Text, "UseVelaAutoResize"), TPropValue(true));
    EXPECT_EQ(GetPropValue(*Text, "AutoSize"), TPropValue(false));
}

TEST_F(Designer, CopyAndPasteAsFormText)
{
    ASSERT_TRUE(Window->Open(std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm"));
    Model().Select({Find("VelaLabel1"), Find("QRLabel1")});
    Trigger("Copy");
    const std::string Clip = QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(Clip.rfind("object VelaLabel1: TVelaLabel\n", 0), 0u) << Clip;
    EXPECT_NE(Clip.find("object QRLabel1: TQRLabel\n"), std::string::npos);
    Model().Select({Find("DetailBand1")});
    Trigger("Paste");
    // Pasted on the selected band under names of their own, and selected.
    auto* A = dynamic_cast<TControl*>(Find("VelaLabel6"));
    auto* B = dynamic_cast<TControl*>(Find("QRLabel5"));
    ASSERT_TRUE(A && B) << (Messages.empty() ? "" : Messages.front());
    EXPECT_EQ(A->Parent(), Find("DetailBand1"));
    EXPECT_EQ(Model().Selection().size(), 2u);
    EXPECT_EQ(GetPropValue(*A, "Caption"), GetPropValue(*Find("VelaLabel1"), "Caption"));
    // Text that is no form text is told and changes nothing.
    const std::string Before = Doc().Text();
    QApplication::clipboard()->setText("hello");
    Messages.clear();
    Trigger("Paste");
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Doc().Text(), Before);
}

TEST_F(Designer, AlignAndOrder)
{
    Trigger("New report");
    TQRCustomBand* Band = Model().AddBand(rbDetail);
    Model().Place(TQRLabel::StaticClass(), Band, Bounds(10, 10, 50, 20));
    Band = dynamic_cast<TQRCustomBand*>(Find("QRBand1"));
    Model().Place(TQRLabel::StaticClass(), Band, Bounds(40, 30, 80, 10));
    Model().Select({Find("QRLabel1"), Find("QRLabel2")});
    struct TCase {
        const char* Action;
        TRect Expect;  // of QRLabel2
    };
    const TCase Cases[] = {
        {"Align lefts", Bounds(10, 30, 80, 10)},
        {"Align rights", Bounds(-20, 30, 80, 10)},
        {"Align tops", Bounds(40, 10, 80, 10)},
        {"Align bottoms", Bounds(40, 20, 80, 10)},
        {"Align horizontal centres", Bounds(-5, 30, 80, 10)},
        {"Align vertical centres", Bounds(40, 15, 80, 10)},
        {"Same width", Bounds(40, 30, 50, 10)},
        {"Same height", Bounds(40, 30, 80, 20)},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Action);
        Trigger(C.Action);
        EXPECT_EQ(dynamic_cast<TControl*>(Find("QRLabel2"))->BoundsRect(), C.Expect);
        EXPECT_EQ(dynamic_cast<TControl*>(Find("QRLabel1"))->BoundsRect(), Bounds(10, 10, 50, 20));
        Trigger("Undo");
        Model().Select({Find("QRLabel1"), Find("QRLabel2")});
    }
    // Creation order is print order: to the back puts the second first.
    Model().Select({Find("QRLabel2")});
    Trigger("Send to back");
    const std::string Text = Doc().Text();
    EXPECT_LT(Text.find("object QRLabel2"), Text.find("object QRLabel1"));
    EXPECT_EQ(Model().Selection(), std::vector<TComponent*>{Find("QRLabel2")});
    Trigger("Bring to front");
    EXPECT_GT(Doc().Text().find("object QRLabel2"), Doc().Text().find("object QRLabel1"));
}

TEST_F(Designer, RubberBandAndShiftClickSelect)
{
    ASSERT_TRUE(Window->Open(std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm"));
    auto* Detail = dynamic_cast<TQRCustomBand*>(Find("DetailBand1"));
    ASSERT_NE(Detail, nullptr);
    // From the band's empty top-left corner over the whole band.
    QTest::mousePress(&Surface(), Qt::LeftButton, {}, OnBand(*Detail, 1, 1));
    QTest::mouseMove(&Surface(), OnBand(*Detail, Detail->Width() - 1, Detail->Height() - 1));
    QTest::mouseRelease(&Surface(), Qt::LeftButton, {}, OnBand(*Detail, Detail->Width() - 1, Detail->Height() - 1));
    EXPECT_EQ(Model().Selection().size(), static_cast<size_t>(Detail->ControlCount()));
    auto* One = dynamic_cast<TControl*>(Find("VelaDBText1"));
    const TRect R = Surface().PageRect(*One);
    QTest::mouseClick(&Surface(), Qt::LeftButton, Qt::ShiftModifier,
                      Surface().ToWidget(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}));
    EXPECT_EQ(Model().Selection().size(), static_cast<size_t>(Detail->ControlCount() - 1));
    EXPECT_FALSE(Model().IsSelected(One));
}

TEST_F(Designer, ExportToPdfOverTheRealData)
{
    const std::string Form = Path("UFQR.dfm");
    std::filesystem::copy_file(std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm", Form);
    ASSERT_TRUE(Window->Open(Form));
    const std::string Pdf = Path("out.pdf");
    const std::string Cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(VELA_DATA_DIR);
    const bool Done = Window->ExportPdf(Pdf);
    std::filesystem::current_path(Cwd);
    EXPECT_TRUE(Done) << (Messages.empty() ? "" : Messages.front());
    EXPECT_EQ(ReadAll(Pdf).rfind("%PDF", 0), 0u);
    // Cancelled on the second page: told, and the file as it was.
    std::vector<int> Pages;
    Window->ExportProgress = [&](int Page) {
        Pages.push_back(Page);
        return Page < 2;
    };
    WriteAll(Path("kept.pdf"), "old");
    Messages.clear();
    EXPECT_FALSE(Window->ExportPdf(Path("kept.pdf")));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("cancelled"), std::string::npos) << Messages[0];
    EXPECT_EQ(ReadAll(Path("kept.pdf")), "old");
    EXPECT_GE(Pages.size(), 2u);
    Window->ExportProgress = nullptr;
    // Preview through a handler of the test's: the package's report counted its pages first.
    int Shown = 0;
    Window->PreviewHandler = [&](TCustomQuickRep& R) { Shown = R.QRPrinter() ? R.QRPrinter()->PageCount() : -1; };
    std::filesystem::current_path(VELA_DATA_DIR);
    Trigger("Preview");
    std::filesystem::current_path(Cwd);
    EXPECT_EQ(Shown, 2) << (Messages.empty() ? "" : Messages.front());
    // A table that cannot open: the form opens for designing, the export tells why it cannot
    // run and writes nothing.
    std::string Text = ReadAll(Form);
    Text.replace(Text.find("EMPLOYEE.DB"), 11, "NOSUCH.DB");
    WriteAll(Form, Text);
    ASSERT_TRUE(Window->Open(Form));
    std::string Warned;
    for (const std::string& W : Doc().Warnings()) Warned += W + "\n";
    EXPECT_NE(Warned.find("Table1 stays closed: "), std::string::npos) << Warned;
    EXPECT_NE(Warned.find("NOSUCH.DB"), std::string::npos) << Warned;
    Messages.clear();
    EXPECT_FALSE(Window->ExportPdf(Path("none.pdf")));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("NOSUCH.DB"), std::string::npos) << Messages[0];
    EXPECT_FALSE(std::filesystem::exists(Path("none.pdf")));
}

// ---- the surface, the structure and the data -------------------------------------------------

TEST_F(Designer, SurfaceDrawsEachComponentByItsOwnPaint)
{
    ASSERT_TRUE(Window->Open(std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm"));
    const TRecordedPage* Page = Surface().Page();
    ASSERT_NE(Page, nullptr);
    std::vector<std::string> Texts;
    for (const TPageOp& Op : Page->Ops())
        if (Op.TextLength > 0) Texts.emplace_back(Page->Text(Op));
    auto Has = [&](const std::string& T) { return std::find(Texts.begin(), Texts.end(), T) != Texts.end(); };
    // The bands' kinds, a data-field text's field name, the page label's markers unreplaced.
    EXPECT_TRUE(Has("PageHeader"));
    EXPECT_TRUE(Has("Detail"));
    EXPECT_TRUE(
        Has(GetPropValue(*Find("VelaDBText1"), "DataField") == TPropValue(std::string("LastName")) ? "LastName" : ""));
    EXPECT_EQ(GetPropValue(*Find("VelaSysPage1"), "Caption"), TPropValue(std::string("Page : (Page) / (Pages)")));
    std::string All;
    for (const std::string& T : Texts) All += T + "|";
    // Wrapped in its box as the library's label wraps it, the markers as written.
    EXPECT_NE(All.find("Page : (Page) /|(Pages)|"), std::string::npos) << All;

    // Zoom from 25 to 400 per cent; the page's widget size follows.
    const QSize At100 = Surface().size();
    Surface().SetZoom(1000);
    EXPECT_EQ(Surface().Zoom(), 400);
    Surface().SetZoom(10);
    EXPECT_EQ(Surface().Zoom(), 25);
    Surface().SetZoom(200);
    EXPECT_NEAR(Surface().width() - 48, 2 * (At100.width() - 48), 2);
    // The page point under a widget point is the same at every zoom.
    auto* Label = dynamic_cast<TControl*>(Find("VelaLabel1"));
    const TRect R = Surface().PageRect(*Label);
    EXPECT_EQ(Surface().ToPage(Surface().ToWidget(TPoint{R.Left, R.Top})), (TPoint{R.Left, R.Top}));
    QTest::mouseClick(&Surface(), Qt::LeftButton, {}, Surface().ToWidget(TPoint{R.Left + 3, R.Top + 3}));
    EXPECT_EQ(Model().Selection(), std::vector<TComponent*>{Label});
}

TEST_F(Designer, StructureViewAndSurfaceSelectTogether)
{
    ASSERT_TRUE(Window->Open(std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm"));
    QTreeWidget& Tree = Window->Structure();
    // The report, its bands in print order, their printables; the table.
    const QList<QTreeWidgetItem*> Reports = Tree.findItems("QR", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(Reports.size(), 1);
    ASSERT_GE(Reports[0]->childCount(), 2);
    EXPECT_EQ(Reports[0]->child(0)->text(0), "PageHeaderBand1");
    EXPECT_EQ(Reports[0]->child(1)->text(0), "DetailBand1");
    EXPECT_EQ(Tree.findItems("Table1", Qt::MatchExactly | Qt::MatchRecursive).size(), 1);

    // The surface's selection shows in the tree...
    Model().Select({Find("VelaLabel2")});
    QList<QTreeWidgetItem*> Selected = Tree.selectedItems();
    ASSERT_EQ(Selected.size(), 1);
    EXPECT_EQ(Selected[0]->text(0), "VelaLabel2");
    // ...and the tree's on the surface and in the inspector.
    Tree.clearSelection();
    Tree.findItems("VelaDBText3", Qt::MatchExactly | Qt::MatchRecursive)[0]->setSelected(true);
    EXPECT_EQ(Model().Selection(), std::vector<TComponent*>{Find("VelaDBText3")});
    EXPECT_EQ(Window->Inspector().ValueText("Name"), "VelaDBText3");
}

TEST_F(Designer, TableDataFromTheSqliteFileAndFieldsDroppedOnABand)
{
    const std::string Db = std::string(VELA_DATA_DIR) + "/EMPLOYEE.DB";
    EXPECT_EQ(TDesignerWindow::SqliteTables(Db), std::vector<std::string>{"EMPLOYEE"});
    EXPECT_EQ(TDesignerWindow::SqliteIndexes(Db, "EMPLOYEE"), std::vector<std::string>{"ByName"});
    WriteAll(Path("not-a-db.db"), "hello, this is no database at all, not even close to one.");
    EXPECT_THROW(TDesignerWindow::SqliteTables(Path("not-a-db.db")), EDatabaseError);
    EXPECT_THROW(TDesignerWindow::SqliteTables(Path("missing.db")), EDatabaseError);

    Window->PickFromPalette("Vela", "");
    Trigger("New report");
    Trigger("Detail");
    Window->PickFromPalette("Reports", "TTable");
    Surface().Page();
    QTest::mouseClick(&Surface(), Qt::LeftButton, {}, QPoint(30, 30));
    auto* Table = dynamic_cast<TTable*>(Find("Table1"));
    ASSERT_NE(Table, nullptr) << (Messages.empty() ? "" : Messages.front());

    // A wrong index or a table the component cannot read is told and changes nothing.
    Messages.clear();
    EXPECT_FALSE(Window->ApplyTableData(*Table, Db, "EMPLOYEE", "NoSuchIndex"));
    EXPECT_FALSE(Window->ApplyTableData(*Table, Db, "OTHER", ""));
    EXPECT_EQ(Messages.size(), 2u);
    EXPECT_EQ(dynamic_cast<TTable*>(Find("Table1"))->TableName(), "");
    ASSERT_TRUE(Window->ApplyTableData(*Table, Db, "EMPLOYEE", "ByName"));
    Table = dynamic_cast<TTable*>(Find("Table1"));
    EXPECT_EQ(Table->DatabaseName(), std::filesystem::path(Db).parent_path().string());
    EXPECT_EQ(Table->TableName(), "EMPLOYEE.DB");
    EXPECT_EQ(Table->IndexName(), "ByName");

    // The field list shows the table's fields.
    QTreeWidget& Fields = Window->FieldList();
    ASSERT_EQ(Fields.topLevelItemCount(), 1);
    ASSERT_EQ(Fields.topLevelItem(0)->childCount(), 6);
    EXPECT_EQ(Fields.topLevelItem(0)->child(1)->text(0), "LastName");

    // A field dropped on the band: a data-field text of the page in front, bound and sized.
    Window->PickFromPalette("Vela", "");
    auto* Band = dynamic_cast<TQRCustomBand*>(Find("QRBand1"));
    Surface().Page();
    const TRect B = Surface().PageRect(*Band);
    QMimeData Data;
    Data.setData("application/x-vela-field", "Table1\nLastName");
    // A drag enters the surface, moves over the band and drops there.
    auto DropAt = [&](TPoint At) {
        const QPoint P = Surface().ToWidget(At);
        QDragEnterEvent Enter(P, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Surface(), &Enter);
        QDragMoveEvent Move(P, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Surface(), &Move);
        QDropEvent Drop(QPointF(P), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Surface(), &Drop);
    };
    DropAt(TPoint{B.Left + 20, B.Top + 8});
    TComponent* Made = Find("VelaDBText1");
    ASSERT_NE(Made, nullptr) << (Messages.empty() ? "" : Messages.back());
    EXPECT_EQ(GetPropValue(*Made, "DataField"), TPropValue(std::string("LastName")));
    EXPECT_EQ(GetPropValue(*Made, "DataSet"), TPropValue(static_cast<TPersistent*>(Find("Table1"))));
    auto* Text = dynamic_cast<TControl*>(Made);
    EXPECT_EQ(Text->Parent(), Find("QRBand1"));
    EXPECT_EQ(Text->Left(), 24);  // 20 snapped to the grid of 8
    EXPECT_GT(Text->Width(), 30);
    EXPECT_LT(Text->Width(), 300);

    // With the library's page in front, the library's data-field text.
    Window->PickFromPalette("Reports", "");
    DropAt(TPoint{B.Left + 200, B.Top + 8});
    ASSERT_NE(Find("QRDBText1"), nullptr);
}

TEST_F(Designer, BandsOfEveryKindStackInPrintOrder)
{
    Trigger("New report");
    for (const char* Band :
         {"Page footer", "Summary", "Detail", "Title", "Column header", "Page header", "Group footer"})
        Trigger(Band);
    Trigger("Group header");
    // A child band belongs to the band selected: here the title.
    Model().Select({Find("QRBand4")});
    Trigger("Child band");
    auto* Child = dynamic_cast<TQRChildBand*>(Find("QRChildBand1"));
    ASSERT_NE(Child, nullptr) << (Messages.empty() ? "" : Messages.back());
    EXPECT_EQ(Child->ParentBand(), Find("QRBand4"));
    auto* Group = dynamic_cast<TQRCustomBand*>(Find("QRGroup1"));
    ASSERT_NE(Group, nullptr);
    EXPECT_EQ(Group->BandType(), rbGroupHeader);

    std::vector<std::string> Order;
    int Y = -1;
    for (const TBandPlace& P : BandLayout(*Doc().Report())) {
        Order.push_back(P.Band->Name() + ":" + BandTypeInfo().NameOf(P.Band->BandType()));
        EXPECT_GT(P.Origin.Y, Y);
        Y = P.Origin.Y;
    }
    EXPECT_EQ(Order, (std::vector<std::string>{"QRBand4:rbTitle", "QRChildBand1:rbChild", "QRBand6:rbPageHeader",
                                               "QRBand5:rbColumnHeader", "QRGroup1:rbGroupHeader", "QRBand3:rbDetail",
                                               "QRBand7:rbGroupFooter", "QRBand2:rbSummary", "QRBand1:rbPageFooter"}));
    // The structure view lists them in the same order.
    QTreeWidgetItem* Report = Window->Structure().topLevelItem(0);
    ASSERT_EQ(Report->childCount(), 9);
    EXPECT_EQ(Report->child(1)->text(0), "QRChildBand1");
    EXPECT_EQ(Report->child(8)->text(0), "QRBand1");
}

TEST_F(Designer, RenamingKeepsWhatRefersToTheComponent)
{
    ASSERT_TRUE(Window->Open(std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm"));
    Model().Select({Find("Table1")});
    TPropertyGrid& Inspector = Window->Inspector();
    ASSERT_TRUE(Inspector.Edit("Name", "Employees"));
    const std::string Text = Doc().Text();
    EXPECT_EQ(Text.find("Table1"), std::string::npos);
    EXPECT_NE(Text.find("  object Employees: TTable\n"), std::string::npos);
    EXPECT_NE(Text.find("    DataSet = Employees\n"), std::string::npos);
    EXPECT_NE(Text.find("        DataSet = Employees\n"), std::string::npos);
    // A name that is no identifier, or one another component has: told, nothing changes.
    for (const char* Bad : {"Two words", "QR", "", "9lives"}) {
        SCOPED_TRACE(Bad);
        Messages.clear();
        Model().Select({Find("Employees")});
        EXPECT_FALSE(Inspector.Edit("Name", Bad));
        EXPECT_EQ(Messages.size(), 1u);
        EXPECT_TRUE(Doc().Text() == Text);
    }
    Trigger("Undo");
    EXPECT_NE(Find("Table1"), nullptr);
    EXPECT_EQ(Doc().Text(), ReadAll(std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm"));
}

TEST_F(Designer, HugeBoundsStillDraw)
{
    Trigger("New report");
    Trigger("Detail");
    TPropertyGrid& Inspector = Window->Inspector();
    // A band and a report as large as design bounds go, far larger than any window: the surface
    // paints only what shows (the grid's dots of a band a million pixels square are 15 billion).
    Model().Select({Find("QRBand1")});
    ASSERT_TRUE(Inspector.Edit("Height", "1000000")) << (Messages.empty() ? "" : Messages.back());
    ASSERT_TRUE(Inspector.Edit("Width", "1000000"));
    Model().Select({Doc().Report()});
    ASSERT_TRUE(Inspector.Edit("Height", "1048576"));
    EXPECT_LE(Surface().height(), QWIDGETSIZE_MAX);
    const QPixmap Shot = Surface().grab(QRect(0, 0, 400, 300));
    EXPECT_EQ(Shot.width(), 400);
    Trigger("Zoom in");
    Surface().grab(QRect(0, 0, 400, 300));
}

TEST_F(Designer, PaintingAFramedDataTextWithAutoSizeOnChangesWhatIsSaved)
{
    // The framed data texts' rule: with AutoSize on, painting drops the frame settings.
    const std::string Form = R"(object QuickRep1: TQuickRep
  Width = 794
  Height = 1123
  object QRBand1: TQRBand
    Left = 38
    Top = 38
    Width = 718
    Height = 40
    BandType = rbDetail
    object VelaExpr1: TVelaExpr
      Left = 8
      Top = 8
      Width = 100
      Height = 20
      Expression = '1 + 1'
      UseVelaFrame = True
    end
  end
end
)";
    WriteAll(Path("auto.dfm"), Form);
    ASSERT_TRUE(Window->Open(Path("auto.dfm")));
    Surface().Page();
    EXPECT_FALSE(Doc().Modified());
    Model().Select({Find("VelaExpr1")});
    ASSERT_TRUE(Window->Inspector().Edit("AutoSize", "True"));
    Surface().Page();
    EXPECT_EQ(GetPropValue(*Find("VelaExpr1"), "UseVelaFrame"), TPropValue(false));
    // The step holds what a save writes: the frame is off in it (the line stays, with the value
    // now), and undo brings it back.
    EXPECT_NE(Doc().Text().find("      UseVelaFrame = False\n"), std::string::npos);
    EXPECT_TRUE(Doc().Modified());
    EXPECT_EQ(Window->Inspector().ValueText("UseVelaFrame"), "False");
    const std::string Painted = Doc().Text();
    Model().Select({Find("VelaExpr1")});
    Model().Nudge(1, 0, 0, 0);
    Surface().Page();
    Trigger("Undo");
    Surface().Page();
    EXPECT_TRUE(Doc().Text() == Painted);
    Trigger("Undo");
    Surface().Page();
    EXPECT_TRUE(Doc().Text() == Form);
    EXPECT_FALSE(Doc().Modified());

    // A form that stores AutoSize after the frame (written by hand) reads with both on: opening
    // and painting it is already a change to save, said in the title; no step to undo.
    std::string Reordered = Form;
    Reordered.replace(Reordered.find("      UseVelaFrame = True\n"), 0,
                      "      UseVelaFrame = True\n      AutoSize = True\n");
    Reordered.erase(Reordered.rfind("      UseVelaFrame = True\n"), 26);
    WriteAll(Path("reordered.dfm"), Reordered);
    ASSERT_TRUE(Window->Open(Path("reordered.dfm")));
    ASSERT_NE(Doc().Text().find("UseVelaFrame = True\n      AutoSize = True"), std::string::npos) << Doc().Text();
    Surface().Page();
    EXPECT_EQ(GetPropValue(*Find("VelaExpr1"), "UseVelaFrame"), TPropValue(false));
    EXPECT_TRUE(Doc().Modified());
    EXPECT_NE(Window->windowTitle().indexOf("*"), -1);
    EXPECT_FALSE(Doc().CanUndo());
}

}  // namespace

TEST_F(Designer, APictureIsLoadedIntoItsPropertyAndUndone)
{
    Trigger("New report");
    Trigger("Detail");
    auto* Band = dynamic_cast<TQRCustomBand*>(Find("QRBand1"));
    ASSERT_NE(Band, nullptr);
    TComponent* Image = Model().Place(*FindClass("TQRImage"), Band, Bounds(8, 8, 100, 50));
    const std::string Name = Image->Name();
    TPropertyGrid& Inspector = Window->Inspector();
    Inspector.Rebuild();
    EXPECT_EQ(Inspector.ValueText("Picture"), "(none)");
    // What the file dialog hands over: the file's bytes (a grey pixel as PNG), as a form file
    // writes them.
    const std::string Pixel =
        "89504E470D0A1A0A0000000D49484452000000010000000108000000003A7E9B550000000A49444154789C636800000082008177CD72B6"
        "0000000049454E44AE426082";
    ASSERT_TRUE(Inspector.Edit("Picture", "{" + Pixel + "}"));
    const auto Bytes = std::get<std::vector<uint8_t>>(GetPropValue(*Find(Name), "Picture"));
    ASSERT_EQ(Bytes.size(), 67u);
    EXPECT_EQ(Bytes[0], 0x89);
    EXPECT_EQ(Bytes[66], 0x82);
    EXPECT_EQ(Inspector.ValueText("Picture"), "(67 bytes)");
    // Not hex: told, and nothing changes.
    std::vector<std::string> Told;
    Inspector.OnError = [&](const std::string& M) { Told.push_back(M); };
    for (const char* Bad : {"{89504}", "{89Z0}", "a picture"}) EXPECT_FALSE(Inspector.Edit("Picture", Bad)) << Bad;
    EXPECT_EQ(Told.size(), 3u);
    EXPECT_EQ(Inspector.ValueText("Picture"), "(67 bytes)");
    Trigger("Undo");
    EXPECT_EQ(GetPropValue(*Find(Name), "Picture"), TPropValue(std::vector<uint8_t>{}));
    ASSERT_TRUE(Inspector.Edit("Picture", "{}"));
}
