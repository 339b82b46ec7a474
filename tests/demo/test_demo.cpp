// The demonstration program: its stored forms hold the settings it was designed with, its report
// prints two pages from the sample table with the page count on the right, the right half draws
// its frames and hides repeated values, and the main window's button opens the preview once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DB.h"
#include "FormsQt.h"
#include "QRPreview.h"
#include "ReportFixture.h"
#include "Streaming.h"
#include "UFQR.h"
#include "UReport.h"

using namespace vela;

namespace {

// Px turns screen pixels at 96 per inch into design units at 254 per inch (tenths of a
// millimetre), so 33 pixels give 33 × 254 / 96 = 87.3125, the stored height of DetailBand1.
long double Px(int Pixels) { return Pixels * 254.0L / 96.0L; }

// SidesOf lists the drawn sides in the fixed order top, bottom, left, right, joined by spaces. The
// substr drops the trailing space, so top and right give "top right". With no side drawn it gives
// "none".
std::string SidesOf(const TQRFrame& F)
{
    std::string S;
    if (F.DrawTop()) S += "top ";
    if (F.DrawBottom()) S += "bottom ";
    if (F.DrawLeft()) S += "left ";
    if (F.DrawRight()) S += "right ";
    return S.empty() ? "none" : S.substr(0, S.size() - 1);
}

// One printable of the report form as designed.
struct TPrintableRow {
    const char* Name;
    const char* Class;
    int Left, Top, Width, Height;
    const char* Text;  // caption, data field, or the system data's text
    TAlignment Alignment;
    // Sides is compared with the string SidesOf builds, so its words must keep SidesOf's order.
    const char* Sides;
    int FrameWidth;
    bool Transparent;
    long double StoredHeight;  // 0: the bounds' height x 254 / 96
    int VAlignment;            // -1: not a package component
    int NewValueOnly;          // -1: not a data-field text of the package
};

// Rows are found by name, so their order here does not matter. StoredHeight is 85 only for the
// four plain header labels, because their stored height is not Px(32) = 84.67. Every other row
// expects Px of its bounds' height.
const TPrintableRow Printables[] = {
    {"QRLabel3", "TQRLabel", 304, 80, 49, 32, "Phone", taLeftJustify, "top bottom right", 1, true, 85, -1, -1},
    {"QRLabel4", "TQRLabel", 216, 80, 89, 32, "Salary", taLeftJustify, "top bottom right", 1, true, 85, -1, -1},
    {"QRTitre", "TQRLabel", 16, 32, 313, 33, "Report with Quick Report Components", taCenter, "top bottom left right",
     2, false, 0, -1, -1},
    {"QRSysData1", "TQRSysData", 256, 8, 97, 17, "Page : ", taRightJustify, "none", 1, false, 0, -1, -1},
    {"QRLabel2", "TQRLabel", 112, 80, 105, 32, "First name", taLeftJustify, "top bottom right", 1, true, 85, -1, -1},
    {"QRLabel1", "TQRLabel", 8, 80, 105, 32, "Last name", taLeftJustify, "top bottom left right", 1, true, 85, -1, -1},
    {"VelaLabel1", "TVelaLabel", 376, 32, 313, 33, "Report with Vela Components", taCenter, "top bottom left right", 2,
     false, 0, tvCenter, -1},
    {"VelaSysPage1", "TVelaSysPage", 567, 8, 138, 17, "Page : (Page) / (Pages)", taRightJustify, "none", 1, false, 0,
     tvTop, -1},
    {"VelaLabel2", "TVelaLabel", 368, 80, 105, 33, "Last name", taLeftJustify, "top bottom left", 1, true, 0, tvCenter,
     -1},
    {"VelaLabel5", "TVelaLabel", 664, 80, 49, 33, "Phone", taLeftJustify, "top bottom right", 1, true, 0, tvCenter, -1},
    {"VelaLabel4", "TVelaLabel", 576, 80, 89, 33, "Salary", taLeftJustify, "top bottom right", 1, true, 0, tvCenter,
     -1},
    {"VelaLabel3", "TVelaLabel", 472, 80, 105, 33, "First name", taLeftJustify, "top bottom left right", 1, true, 0,
     tvCenter, -1},
    {"QRDBText3", "TQRDBText", 304, 0, 49, 33, "PhoneExt", taRightJustify, "right", 1, true, 0, -1, -1},
    {"QRDBText4", "TQRDBText", 216, 0, 89, 33, "Salary", taRightJustify, "right", 1, true, 0, -1, -1},
    {"QRDBText2", "TQRDBText", 112, 0, 105, 33, "FirstName", taLeftJustify, "right", 1, true, 0, -1, -1},
    {"QRDBText1", "TQRDBText", 8, 0, 105, 33, "LastName", taLeftJustify, "left right", 1, true, 0, -1, -1},
    {"VelaDBText1", "TVelaDBText", 368, 0, 105, 33, "LastName", taLeftJustify, "left", 1, true, 0, tvTop, 0},
    {"VelaDBText4", "TVelaDBText", 664, 0, 49, 33, "PhoneExt", taRightJustify, "right", 1, true, 0, tvCenter, 1},
    {"VelaDBText2", "TVelaDBText", 472, 0, 105, 33, "FirstName", taLeftJustify, "left right", 0, true, 0, tvCenter, 0},
    {"VelaDBText3", "TVelaDBText", 576, 0, 89, 33, "Salary", taRightJustify, "right", 0, true, 0, tvBottom, 1},
};

// Each test creates forms through the global Application, and TearDown takes them down again, so
// no test sees another test's windows or preview settings.
class Demonstration : public ::testing::Test {
protected:
    // The settings file name carries the process id, so test processes running at the same time
    // never share one file.
    void SetUp() override
    {
        Application->Initialize();
        // Preview windows start from no settings, apart from the user's.
        SetQRPreviewSettingsFile(
            (std::filesystem::temp_directory_path() / ("vela-demo-preview-" + std::to_string(getpid()) + ".ini"))
                .string());
    }
    void TearDown() override
    {
        // The path is rebuilt exactly as in SetUp; both expressions must stay identical or the
        // file is left behind.
        std::filesystem::remove(std::filesystem::temp_directory_path() /
                                ("vela-demo-preview-" + std::to_string(getpid()) + ".ini"));
        SetQRPreviewSettingsFile("");
        DoneApplication();
        // Runs the Qt deletions queued with deleteLater, including any queued during
        // DoneApplication, before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The global form pointers are cleared so the next test's CreateForm and its null checks
        // never see a destroyed form.
        FReport = nullptr;
        FQR = nullptr;
    }
};

TEST_F(Demonstration, TheReportFormHoldsItsDesign)
{
    // The form class is registered before ReadComponentText is called below.
    RegisterClass(TFQR::StaticClass());
    // Checked shows that the BeforeLoaded callback actually ran; without it, every expectation
    // inside the lambda could be skipped without any failure.
    bool Checked = false;
    TReadOptions Options;
    // The values as stored, before Loaded does anything with them (the table opens after this).
    Options.BeforeLoaded = [&](TComponent& Root) {
        auto& F = static_cast<TFQR&>(Root);
        EXPECT_EQ(F.Caption(), "FQR");
        EXPECT_EQ(F.BoundsRect(), Bounds(224, 154, 800, 484));
        EXPECT_EQ(F.Color(), clBtnFace);
        EXPECT_EQ(F.Font().Name(), "MS Sans Serif");
        EXPECT_EQ(F.Font().Height(), -11);
        EXPECT_FALSE(F.Scaled());
        EXPECT_EQ(F.PixelsPerInch(), 96);

        auto& Table = F.ComponentByName<TTable>("Table1");
        EXPECT_EQ(Table.TableName(), "EMPLOYEE.DB");
        EXPECT_EQ(Table.IndexName(), "ByName");
        EXPECT_EQ(Table.DatabaseName(), "");

        auto& QR = F.ComponentByName<TQuickRepVela>("QR");
        EXPECT_EQ(QR.BoundsRect(), Bounds(6, 41, 794, 1123));
        // DataSet is compared by address with the table read into the same form, so the link must
        // point to that form's own Table1.
        EXPECT_EQ(QR.DataSet(), &Table);
        EXPECT_EQ(QR.ReportTitle(), "Test report");
        EXPECT_TRUE(QR.AutoCalcMaxPage());
        EXPECT_EQ(QR.Page().PaperSize(), A4);
        EXPECT_EQ(QR.Page().Orientation(), poPortrait);
        EXPECT_EQ(QR.Page().Columns(), 1);
        // Among the seven stored page values are 2970 and 2100, the length and width of A4 in
        // tenths of a millimetre.
        EXPECT_EQ(QR.Page().Values(), (std::vector<long double>{100, 2970, 100, 2100, 100, 100, 0}));
        EXPECT_EQ(QR.Units(), MM);
        EXPECT_EQ(QR.Zoom(), 100);
        // Options is compared as a whole bit set, so any extra flag set in the stored form fails
        // this check.
        EXPECT_EQ(QR.Options().Bits, (1u << FirstPageHeader) | (1u << LastPageFooter) | (1u << Compression));
        EXPECT_TRUE(QR.PrintIfEmpty());
        EXPECT_TRUE(QR.SnapToGrid());
        EXPECT_EQ(QR.PrinterSettings().Copies, 1);
        EXPECT_FALSE(QR.PrinterSettings().Duplex);
        EXPECT_EQ(QR.PrinterSettings().FirstPage, 0);
        EXPECT_EQ(QR.PrinterSettings().LastPage, 0);
        EXPECT_EQ(QR.PrinterSettings().OutputBin, First);
        EXPECT_EQ(QR.Frame().Color(), clBlack);
        EXPECT_EQ(SidesOf(QR.Frame()), "none");
        EXPECT_EQ(QR.Font().Name(), "Arial");
        EXPECT_EQ(QR.Font().Height(), -13);
        // Names and Expressions are parallel lists matched by index: PAGENUMBER goes with "0" and
        // REPORTTITLE with "''".
        EXPECT_EQ(QR.Functions().Names, (std::vector<std::string>{"PAGENUMBER", "COLUMNNUMBER", "REPORTTITLE"}));
        EXPECT_EQ(QR.Functions().Expressions, (std::vector<std::string>{"0", "0", "''"}));

        struct TBandRow {
            const char* Name;
            TQRBandType Type;
            int Left, Top, Width, Height;
            long double SizeHeight, SizeWidth;
        };
        // The sizes are the stored decimals, compared exactly. They equal Px of the bounds, for
        // example 718 × 254 / 96 = 1899.7083 and 113 × 254 / 96 = 298.9792.
        for (const TBandRow& B :
             {TBandRow{"PageHeaderBand1", rbPageHeader, 38, 38, 718, 113, 298.979166666667L, 1899.70833333333L},
              TBandRow{"DetailBand1", rbDetail, 38, 151, 718, 33, 87.3125L, 1899.70833333333L}}) {
            auto& Band = F.ComponentByName<TQRBand>(B.Name);
            EXPECT_EQ(Band.Parent(), &QR);
            EXPECT_EQ(Band.BandType(), B.Type) << B.Name;
            EXPECT_EQ(Band.BoundsRect(), Bounds(B.Left, B.Top, B.Width, B.Height)) << B.Name;
            EXPECT_EQ(Band.Size().Height(), B.SizeHeight) << B.Name;
            EXPECT_EQ(Band.Size().Width(), B.SizeWidth) << B.Name;
            EXPECT_EQ(Band.Color(), clWhite);
            EXPECT_FALSE(Band.AlignToBottom() || Band.ForceNewColumn() || Band.ForceNewPage());
            EXPECT_EQ(SidesOf(Band.Frame()), "none");
        }

        // Creation order on each band, as stored.
        std::vector<std::string> Order;
        // The header band is read before the detail band. The expected list also holds the two
        // shapes, which have no row in Printables.
        for (const char* Band : {"PageHeaderBand1", "DetailBand1"})
            for (TQRPrintable* P : F.ComponentByName<TQRBand>(Band).Printables()) Order.push_back(P->Name());
        EXPECT_EQ(Order, (std::vector<std::string>{
                             "QRLabel3",    "QRLabel4",    "QRTitre",      "QRShape1",   "QRSysData1", "QRLabel2",
                             "QRLabel1",    "VelaLabel1",  "VelaSysPage1", "VelaLabel2", "VelaLabel5", "VelaLabel4",
                             "VelaLabel3",  "QRDBText3",   "QRDBText4",    "QRDBText2",  "QRDBText1",  "QRShape2",
                             "VelaDBText1", "VelaDBText4", "VelaDBText2",  "VelaDBText3"}));

        for (const TPrintableRow& R : Printables) {
            SCOPED_TRACE(R.Name);
            // Every row is fetched as a TQRCustomLabel, the DB texts and system data included.
            auto& P = F.ComponentByName<TQRCustomLabel>(R.Name);
            EXPECT_EQ(P.ClassName(), R.Class);
            EXPECT_EQ(P.BoundsRect(), Bounds(R.Left, R.Top, R.Width, R.Height));
            // QRLabel3 expects its stored 85. VelaLabel2, whose StoredHeight is 0, expects Px(33)
            // = 87.3125.
            const long double Height = R.StoredHeight != 0 ? R.StoredHeight : Px(R.Height);
            // Both sides are narrowed to double and compared within 1e-9, so long double rounding
            // of the stored decimals does not matter.
            EXPECT_NEAR(static_cast<double>(P.Size().Height()), static_cast<double>(Height), 1e-9);
            EXPECT_NEAR(static_cast<double>(P.Size().Left()), static_cast<double>(Px(R.Left)), 1e-9);
            EXPECT_NEAR(static_cast<double>(P.Size().Top()), static_cast<double>(Px(R.Top)), 1e-9);
            EXPECT_NEAR(static_cast<double>(P.Size().Width()), static_cast<double>(Px(R.Width)), 1e-9);
            EXPECT_EQ(P.Alignment(), R.Alignment);
            EXPECT_EQ(SidesOf(P.Frame()), R.Sides);
            EXPECT_EQ(P.Frame().Width(), R.FrameWidth);
            EXPECT_EQ(P.Frame().Color(), clBlack);
            EXPECT_EQ(P.Transparent(), R.Transparent);
            EXPECT_EQ(P.Color(), clWhite);
            EXPECT_FALSE(P.AlignToBand());
            // Only QRSysData1 and VelaSysPage1 give true here, so they are the only rows expected
            // to size themselves.
            const bool SysData =
                std::string(R.Name).find("SysPage") != std::string::npos || std::string(R.Class) == "TQRSysData";
            EXPECT_EQ(P.AutoSize(), SysData);
            EXPECT_FALSE(P.AutoStretch());
            // Word wrap is checked on every class except TQRSysData.
            if (std::string(R.Class) != "TQRSysData") {
                EXPECT_TRUE(P.WordWrap());
            }
            if (auto* D = dynamic_cast<TQRDBText*>(&P)) {
                EXPECT_EQ(D->DataSet(), &Table);
                EXPECT_EQ(D->DataField(), R.Text);
            } else if (auto* S = dynamic_cast<TQRSysData*>(&P)) {
                EXPECT_EQ(S->Text(), R.Text);
                EXPECT_EQ(S->Data(), qrsPageNumber);
            } else {
                EXPECT_EQ(P.Caption(), R.Text);
            }
            if (auto* V = dynamic_cast<TVelaLabel*>(&P)) {
                EXPECT_TRUE(V->UseVelaFrame() && V->UseVelaAutoResize());
                EXPECT_EQ(V->VAlignment(), R.VAlignment);
            }
            if (auto* V = dynamic_cast<TVelaDBText*>(&P)) {
                EXPECT_TRUE(V->UseVelaFrame() && V->UseVelaAutoResize());
                EXPECT_EQ(V->VAlignment(), R.VAlignment);
                // Both -1 and 0 expect false; only the rows marked 1 (VelaDBText4 and VelaDBText3)
                // expect new values only.
                EXPECT_EQ(V->NewValueOnly(), R.NewValueOnly == 1);
            }
        }
        auto& Title = F.ComponentByName<TQRLabel>("QRTitre");
        EXPECT_EQ(Title.Font().Height(), -16);
        EXPECT_TRUE(Title.Font().Style().Contains(fsBold));
        EXPECT_EQ(F.ComponentByName<TVelaSysPage>("VelaSysPage1").MaskPageNumber(), "");
        struct TShapeRow {
            const char* Name;
            int Height;
            long double SizeHeight;
        };
        // QRShape1's stored height, 301.11, is not Px(114) = 301.625, so the stored value is
        // written out. QRShape2's height equals Px(33).
        for (const TShapeRow& S : {TShapeRow{"QRShape1", 114, 301.11L}, TShapeRow{"QRShape2", 33, Px(33)}}) {
            auto& Shape = F.ComponentByName<TQRShape>(S.Name);
            EXPECT_EQ(Shape.Shape(), qrsVertLine);
            EXPECT_EQ(Shape.BoundsRect(), Bounds(360, 0, 1, S.Height));
            EXPECT_NEAR(static_cast<double>(Shape.Size().Height()), static_cast<double>(S.SizeHeight), 1e-9);
        }
        Checked = true;
    };
    // The BeforeLoaded callback runs inside this call, before the returned form has finished
    // loading.
    auto Form = ReadComponentText(std::string(FindFormResource("TFQR")), Options);
    EXPECT_TRUE(Checked);
    // Only after loading has finished is the table expected to be open.
    EXPECT_TRUE(static_cast<TFQR&>(*Form).Table1->Active());
    // Loading keeps the designer's bounds, also of the components that size themselves.
    for (const TPrintableRow& R : Printables)
        EXPECT_EQ(static_cast<TFQR&>(*Form).ComponentByName<TQRCustomLabel>(R.Name).BoundsRect(),
                  Bounds(R.Left, R.Top, R.Width, R.Height))
            << R.Name;
    // Font sizes: the report's font (10 points) but for the two titles (12 points, bold).
    for (const TPrintableRow& R : Printables) {
        const std::string Name = R.Name;
        const auto& P = static_cast<TFQR&>(*Form).ComponentByName<TQRCustomLabel>(Name);
        // For example, QRTitre expects 12 while QRLabel1 expects 10.
        EXPECT_EQ(P.FontSize(), Name == "QRTitre" || Name == "VelaLabel1" ? 12 : 10) << Name;
        EXPECT_EQ(P.Font().Name(), "Arial") << Name;
    }
}

TEST_F(Demonstration, TheMainWindowHoldsItsDesign)
{
    RegisterClass(TFReport::StaticClass());
    struct TLabelRow {
        int Left, Top, Width, Height;
        const char* Caption;
    };
    // Labels[I] describes the component named "Label" followed by I + 1.
    const TLabelRow Labels[] = {
        {8, 8, 275, 22, "Vela Components Test program"},
        {8, 40, 303, 13, "This program show the result of reporting with Vela components."},
        {8, 80, 199, 13, "It use VelaSysPage to print \"Page : 1 / 2\""},
        {8, 96, 266, 13, "It use VelaLabel for frames and vertical center alignment"},
        {8, 112, 317, 13, "It use VelaDBText for frames (width 0 specially), vertical alignement"},
        {8, 128, 294, 13, "(Top, Center, Bottom and Center), and NewValueOnly property"},
        {8, 144, 207, 13, "You can see that's no text printed in a frame"},
    };
    TReadOptions Options;
    Options.BeforeLoaded = [&](TComponent& Root) {
        auto& F = static_cast<TFReport&>(Root);
        EXPECT_EQ(F.Caption(), "Vela Components Test program");
        EXPECT_EQ(F.Width(), 356);
        EXPECT_EQ(F.Height(), 252);
        EXPECT_EQ(F.Left(), 246);
        EXPECT_EQ(F.Top(), 154);
        EXPECT_EQ(F.Position(), poScreenCenter);
        EXPECT_EQ(F.Color(), clBtnFace);
        EXPECT_EQ(F.Font().Name(), "MS Sans Serif");
        EXPECT_EQ(F.Font().Height(), -11);
        EXPECT_EQ(F.Font().Charset(), DEFAULT_CHARSET);
        EXPECT_EQ(F.Font().Color(), clWindowText);
        EXPECT_TRUE(F.Font().Style().Empty());
        EXPECT_FALSE(F.Scaled());
        EXPECT_EQ(F.PixelsPerInch(), 96);
        for (int I = 0; I < 7; ++I) {
            auto& L = F.ComponentByName<TLabel>("Label" + std::to_string(I + 1));
            EXPECT_EQ(L.BoundsRect(), Bounds(Labels[I].Left, Labels[I].Top, Labels[I].Width, Labels[I].Height))
                << I + 1;
            EXPECT_EQ(L.Caption(), Labels[I].Caption);
            // Only Label1, the heading, uses Arial at height -19; the other six labels keep the
            // form's font.
            EXPECT_EQ(L.Font().Name(), I == 0 ? "Arial" : "MS Sans Serif");
            EXPECT_EQ(L.Font().Height(), I == 0 ? -19 : -11);
        }
        auto& B = F.ComponentByName<TButton>("Button1");
        EXPECT_EQ(B.BoundsRect(), Bounds(128, 192, 75, 25));
        EXPECT_EQ(B.Caption(), "Preview");
        EXPECT_EQ(B.TabOrder(), 0);
        // The click handler is checked by the method name stored in the form, not by running it.
        EXPECT_EQ(B.OnClick.MethodName, "Button1Click");
    };
    ReadComponentText(std::string(FindFormResource("TFReport")), Options);
}

TEST_F(Demonstration, TheReportPrintsTwoPagesAndHidesRepeatedValuesOnTheRight)
{
    // CreateForm sets the global FQR, which the assertion then checks.
    Application->CreateForm(FQR);
    ASSERT_NE(FQR, nullptr);
    // The resolution is set before Preview, so the pages are produced at it.
    FQR->QR->SetResolution(254);
    int Previews = 0;
    // The handler only counts how many times Preview reaches it.
    SetQRPreviewHandler([&](TCustomQuickRep&) { ++Previews; });
    FQR->QR->Preview();
    ASSERT_EQ(Previews, 1);
    const TQRPrinter& P = *FQR->QR->QRPrinter();
    ASSERT_EQ(P.PageCount(), 2);
    EXPECT_EQ(FQR->QR->MaxPage(), 2);

    // The sample table in name order, as the detail bands print it.
    std::vector<std::map<std::string, std::string>> Rows;
    TTable& T = *FQR->Table1;
    // The table is walked from First to Eof in its index order. DisplayText gives the same strings
    // that are compared with the page texts below.
    for (T.First(); !T.Eof(); T.Next())
        Rows.push_back({{"LastName", T.FieldByName("LastName")->DisplayText()},
                        {"FirstName", T.FieldByName("FirstName")->DisplayText()},
                        {"Salary", T.FieldByName("Salary")->DisplayText()},
                        {"PhoneExt", T.FieldByName("PhoneExt")->DisplayText()}});
    // The sample table holds 42 rows, and both pages together must print them all.
    ASSERT_EQ(Rows.size(), 42u);

    // Row keeps counting across both pages, so page 2 continues from where page 1 stopped.
    size_t Row = 0;
    int Hidden = 0;
    for (int Page = 1; Page <= 2; ++Page) {
        const auto Texts = OpsOfKind(P.Page(Page), TPageOpKind::Text);
        // The header: the standard page number on the left, the package's label on the right.
        ASSERT_GE(Texts.size(), 12u);
        // The header texts follow creation order: QRLabel3, QRLabel4, QRTitre, QRSysData1 at index
        // 3 (QRShape1 produces no text), QRLabel2, QRLabel1, VelaLabel1, VelaSysPage1 at index 7,
        // then four more, which makes 12.
        EXPECT_EQ(Texts[3].Text, "Page : " + std::to_string(Page));
        EXPECT_EQ(Texts[7].Text, "Page : " + std::to_string(Page) + " / 2");
        // Each record: Phone, Salary, First name, Last name on the left, then Last name, Phone,
        // First name, Salary on the right, in the order the components were made.
        ASSERT_EQ((Texts.size() - 12) % 8, 0u);
        for (size_t I = 12; I < Texts.size(); I += 8, ++Row) {
            const auto& R = Rows.at(Row);
            const bool FirstOnPage = I == 12;
            // Fields follows creation order. Index 5 is VelaDBText4 and index 7 is VelaDBText3,
            // the two components with NewValueOnly set.
            const std::vector<std::string> Fields = {"PhoneExt", "Salary",   "FirstName", "LastName",
                                                     "LastName", "PhoneExt", "FirstName", "Salary"};
            for (size_t K = 0; K < 8; ++K) {
                EXPECT_EQ(Texts[I + K].Text, R.at(Fields[K])) << "row " << Row << " column " << K;
                const bool Suppressible = K == 5 || K == 7;
                // The first record on a page never counts as a repeat, so each page starts with
                // every value visible.
                const bool Repeats = !FirstOnPage && Row > 0 && Rows[Row - 1].at(Fields[K]) == R.at(Fields[K]);
                const bool ShouldHide = Suppressible && Repeats;
                // A hidden value is still written, in white, so each record keeps exactly eight
                // texts and the index arithmetic holds.
                EXPECT_EQ(Texts[I + K].Color, ShouldHide ? clWhite : clBlack) << "row " << Row << " column " << K;
                Hidden += ShouldHide;
            }
        }
    }
    // After both pages, all 42 rows must have been matched.
    EXPECT_EQ(Row, 42u);
    EXPECT_GT(Hidden, 5);  // the sample table has runs of equal salaries and extensions
}

TEST_F(Demonstration, AReportOfOnePageShowsOneOfOne)
{
    TTempDir Dir("demo-one-page");
    std::string Sql =
        "CREATE TABLE EMPLOYEE (EmpNo INTEGER, LastName VARCHAR(20), FirstName VARCHAR(15), "
        "PhoneExt VARCHAR(4), HireDate DATE, Salary MONEY); CREATE INDEX ByName ON EMPLOYEE (LastName, FirstName);";
    // Five rows make a report short enough for one page.
    for (int I = 1; I <= 5; ++I)
        Sql += "INSERT INTO EMPLOYEE VALUES (" + std::to_string(I) + ", 'Name" + std::to_string(I) +
               "', 'First', '100', "
               "'2020-01-01', 1000);";
    ExecSql(Dir / "EMPLOYEE.DB", Sql);
    Application->CreateForm(FQR);
    // After CreateForm the table is open, as the loading test shows, so it is closed before its
    // DatabaseName is changed.
    FQR->Table1->Close();
    FQR->Table1->SetDatabaseName(Dir.Path().string());
    // An empty handler lets Preview produce the pages without anything else happening.
    SetQRPreviewHandler([](TCustomQuickRep&) {});
    FQR->QR->Preview();
    const TQRPrinter& P = *FQR->QR->QRPrinter();
    ASSERT_EQ(P.PageCount(), 1);
    const auto Texts = PageTexts(P.Page(1));
    // Indices 3 and 7 are the same two header texts as in the two-page test.
    EXPECT_EQ(Texts.at(3), "Page : 1");
    EXPECT_EQ(Texts.at(7), "Page : 1 / 1");
}

TEST_F(Demonstration, AtPrinterResolutionTheFramesAreStripsAndHairlines)
{
    Application->CreateForm(FQR);
    std::string Png =
        (std::filesystem::temp_directory_path() / ("vela-demo-" + std::to_string(getpid()) + ".png")).string();
    // The handler writes a page to a PNG file while the report is in preview; the image is read
    // after Preview returns.
    SetQRPreviewHandler([&](TCustomQuickRep& R) { R.QRPrinter()->ExportPng(Png, 0, {1, 1}); });
    FQR->QR->Preview();                     // 600 dpi
    QImageReader::setAllocationLimit(512);  // an A4 page at 600 dpi
    QImage Image(QString::fromStdString(Png));
    // The file is removed right after loading, before any assertion can end the test and leave it
    // behind.
    std::remove(Png.c_str());
    ASSERT_FALSE(Image.isNull());
    // A4's 210 mm at 600 dpi is 210 / 25.4 × 600 = 4960.6, which becomes 4961 pixels.
    ASSERT_EQ(Image.width(), 4961);
    // Across the middle of the first detail row (its top 100 + 298.98 units, 87.31 high).
    const int Y = static_cast<int>((100 + 298.979166666667 + 87.3125 / 2) * 600 / 254);
    // A pixel counts as dark when its gray level is below 128.
    auto Dark = [&](int X) { return qGray(Image.pixel(X, Y)) < 128; };
    // If no dark pixel lies before X1, RunAt returns X1 with width 0, and any width check fails.
    auto RunAt = [&](int X0, int X1) {  // the first dark run between X0 and X1: its start and width
        int X = X0;
        while (X < X1 && !Dark(X)) ++X;
        int W = 0;
        while (X + W < X1 && Dark(X + W)) ++W;
        return std::pair<int, int>{X, W};
    };
    // At adds the 100-unit margin to the design x and rounds: At(368) = (100 + 973.67) × 600 / 254
    // = 2536.2, which gives pixel 2536.
    auto At = [](int DesignX) { return static_cast<int>(std::lround((100 + DesignX * 254.0 / 96) * 600 / 254)); };
    // VelaDBText1's left side: a strip one design pixel wide (6.25 printer pixels).
    EXPECT_EQ(RunAt(At(368) - 3, At(368) + 10), (std::pair<int, int>{At(368), 6}));
    // VelaDBText2's left and right sides, VelaDBText3's right side: hairlines of one pixel. The
    // right sides come a design pixel in: widths 105 and 89 are one more than a multiple of 4.
    for (int Edge : {472, 576, 664}) {
        // Only the width is checked, within three pixels on each side of the design edge, which
        // allows the one-pixel inward shift of the right sides.
        const auto Run = RunAt(At(Edge) - 3, At(Edge) + 3);
        EXPECT_EQ(Run.second, 1) << Edge;
    }
    // The standard side: QRDBText1's left side, a pen line of Round(600 / 96) = 6 pixels.
    EXPECT_EQ(RunAt(At(8) - 6, At(8) + 6).second, 6);
}

TEST_F(Demonstration, ThePreviewButtonOpensThePreviewOnce)
{
    Application->CreateForm(FReport);
    Application->CreateForm(FQR);
    ASSERT_TRUE(FReport && FQR);
    EXPECT_EQ(Application->MainForm(), FReport);
    // FQR is created hidden; the button's handler is the only thing that shows its preview.
    EXPECT_FALSE(FQR->Visible());
    bool Seen = false;
    // The window opens before the pages exist: look once they are all there.
    std::function<void()> Check = [&] {
        TQRStandardPreview* Preview = ActiveQRPreview();
        ASSERT_NE(Preview, nullptr);
        if (Preview->Producing()) return QTimer::singleShot(5, QCoreApplication::instance(), Check);
        EXPECT_EQ(Preview->Caption(), "Test report");
        EXPECT_EQ(Preview->WindowState(), wsMaximized);
        EXPECT_EQ(Preview->PageCount(), 2);
        // The button stays disabled while the preview is open, and the check at the end shows it
        // is still disabled afterwards.
        EXPECT_FALSE(FReport->Button1->Enabled());
        // The screenshot is taken only when the environment variable names a file to save it to.
        if (const char* Shot = std::getenv("VELA_DEMO_SCREENSHOT")) {
            Preview->ZoomToFit();
            QCoreApplication::processEvents();
            forms_qt::WindowOf(*Preview)->grab().save(Shot);
        }
        Seen = true;
        Preview->Close();
    };
    // Check is queued before the click. Seen is tested after Click returns, so the test relies on
    // Click running the event loop until Check has closed the preview.
    QTimer::singleShot(0, QCoreApplication::instance(), Check);
    FReport->Button1->Click();
    EXPECT_TRUE(Seen);
    EXPECT_FALSE(FReport->Button1->Enabled());
    EXPECT_EQ(FQR->QR->MaxPage(), 2);
}

// The preview window tells the phases of the counting report in its status bar: the counting pass,
// then the pages of the total counted.
TEST_F(Demonstration, ThePreviewNamesTheCountingPassAndThePagesOfTheTotal)
{
    Application->CreateForm(FQR);
    ASSERT_TRUE(FQR);
    std::vector<std::string> Shown;
    // Progress calls made before the preview window exists are ignored. Each later call records
    // every visible status label that starts with "Counting" or "Page ".
    FQR->QR->OnProgress = [&](TCustomQuickRep&, int, int64_t, int64_t) {
        const TQRStandardPreview* Preview = ActiveQRPreview();
        if (!Preview) return;
        for (const QLabel* L : forms_qt::WindowOf(*Preview)->findChildren<QLabel*>())
            if (L->isVisible() && (L->text().startsWith("Counting") || L->text().startsWith("Page ")))
                Shown.push_back(L->text().toStdString());
    };
    // This is the same polling as in the button test: the preview is closed only once its pages
    // are finished, which lets Preview return.
    std::function<void()> Check = [&] {
        TQRStandardPreview* Preview = ActiveQRPreview();
        ASSERT_NE(Preview, nullptr);
        if (Preview->Producing()) return QTimer::singleShot(5, QCoreApplication::instance(), Check);
        Preview->Close();
    };
    QTimer::singleShot(0, QCoreApplication::instance(), Check);
    FQR->QR->Preview();
    // Shown can hold the same text many times; Has only tests whether the text is present at all.
    auto Has = [&](const std::string& Text) { return std::find(Shown.begin(), Shown.end(), Text) != Shown.end(); };
    EXPECT_TRUE(Has("Counting pages… 1")) << ::testing::PrintToString(Shown);
    EXPECT_TRUE(Has("Page 1 of 2")) << ::testing::PrintToString(Shown);
    EXPECT_EQ(FQR->QR->MaxPage(), 2);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The offscreen platform is set only when the caller has chosen none, and it is set before any
    // test creates the application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return RUN_ALL_TESTS();
}
