#include <gtest/gtest.h>

#include "ReportFixture.h"

using namespace vela;

namespace {

// The top of each text on a page, in order, with the text.
std::vector<std::pair<std::string, std::string>> TextPlaces(const TQRPrinter& P, int Page)
{
    std::vector<std::pair<std::string, std::string>> Result;
    const auto Texts = PageTexts(P, Page);
    size_t I = 0;
    for (const std::string& L : OpsLines(P, Page))
        if (L.rfind("text ", 0) == 0) {
            const size_t A = L.find(' ', 5), B = L.find(' ', A + 1);
            Result.emplace_back(L.substr(5, B - 5), Texts[I++]);  // "X Y"
        }
    return Result;
}

class Layout : public ::testing::Test {
protected:
    TTempDir Dir{"layout"};
    TReportRig Rig;

    // A table N = 1..Rows and a detail band of 500 units printing it.
    TQRBand* Numbers(int Rows, TReportUnits Height = 500, TReportUnits Width = 400)
    {
        std::string Sql = "CREATE TABLE N (N INTEGER);";
        for (int I = 1; I <= Rows; ++I) Sql += "INSERT INTO N VALUES (" + std::to_string(I) + ");";
        ExecSql(Dir / "N.DB", Sql);
        TTable* T = Rig.AddTable(Dir.Path().string(), "N.DB");
        TQRBand* Detail = Rig.AddBand(rbDetail, Height, Width);
        auto* Text = Rig.Add<TQRDBText>(Detail, 0, 0, 100, 50);
        Text->SetDataSet(T);
        Text->SetDataField("N");
        return Detail;
    }
};

TEST_F(Layout, DetailBandsFlowInColumns)
{
    Rig.Report->Page().SetColumns(3);
    Rig.Report->Page().SetValue(TQRPage::ValueColumnSpace, 50);
    Rig.Add<TQRLabel>(Rig.AddBand(rbColumnHeader, 100), 0, 0, 100, 50)->SetCaption("H");
    Numbers(17);  // 5 a column (2670 / 500), 15 a page
    Rig.Report->Prepare();
    const TQRPrinter& P = *Rig.Report->QRPrinter();
    ASSERT_EQ(P.PageCount(), 2);
    // Column width (2100 - 200 - 2 * 50) / 3 = 600: columns start at 100, 750, 1400.
    const auto Page1 = TextPlaces(P, 1);
    ASSERT_EQ(Page1.size(), 16u);
    EXPECT_EQ(Page1[0], (std::pair<std::string, std::string>{"100 100", "H"}));
    EXPECT_EQ(Page1[1], (std::pair<std::string, std::string>{"100 200", "1"}));
    EXPECT_EQ(Page1[6], (std::pair<std::string, std::string>{"750 200", "6"}));
    EXPECT_EQ(Page1[15], (std::pair<std::string, std::string>{"1400 2200", "15"}));
    EXPECT_EQ(TextPlaces(P, 2)[2], (std::pair<std::string, std::string>{"100 700", "17"}));
}

TEST_F(Layout, BreaksBeforeBandsAndBandsAtTheBottom)
{
    TQRBand* Detail = Numbers(3);
    Detail->BeforePrint = [](TQRCustomBand*, bool&) {};
    TQRBand* Summary = Rig.AddBand(rbSummary, 100);
    Rig.Add<TQRLabel>(Summary, 0, 0, 100, 50)->SetCaption("S");
    Summary->SetAlignToBottom(true);
    Rig.Report->Prepare();
    EXPECT_EQ(TextPlaces(*Rig.Report->QRPrinter(), 1).back(), (std::pair<std::string, std::string>{"100 2770", "S"}));

    Summary->SetForceNewPage(true);
    Rig.Report->Prepare();
    ASSERT_EQ(Rig.Report->QRPrinter()->PageCount(), 2);
    EXPECT_EQ(PageTexts(*Rig.Report->QRPrinter(), 2), std::vector<std::string>{"S"});

    // A band that says no: not printed, and its room is not taken.
    Summary->SetForceNewPage(false);
    Summary->SetAlignToBottom(false);
    int Asked = 0;
    Detail->BeforePrint = [&](TQRCustomBand*, bool& PrintBand) { PrintBand = ++Asked != 2; };
    Rig.Report->Prepare();
    EXPECT_EQ(TextPlaces(*Rig.Report->QRPrinter(), 1), (std::vector<std::pair<std::string, std::string>>{
                                                           {"100 100", "1"}, {"100 600", "3"}, {"100 1100", "S"}}));
}

TEST_F(Layout, ChildBandsFollowTheirParentAndColoursAndFramesAreDrawn)
{
    TQRBand* Detail = Numbers(2, 100);
    Detail->SetColor(clYellow);
    Detail->Frame().SetDrawBottom(true);
    auto* Child = new TQRChildBand(Rig.Form.get());
    Child->SetParent(Rig.Report);
    Child->SetParentBand(Detail);
    Child->Size().SetValues({60, 400});
    Rig.Add<TQRLabel>(Child, 0, 0, 100, 50)->SetCaption("child");
    Rig.Report->Frame().SetDrawLeft(true);
    Rig.Report->Prepare();
    const auto Ops = OpsLines(*Rig.Report->QRPrinter(), 1);
    EXPECT_EQ(PageTexts(*Rig.Report->QRPrinter(), 1), (std::vector<std::string>{"1", "child", "2", "child"}));
    EXPECT_EQ(Ops[0], "line 100 100 100 2870 #000000 3 psSolid");  // the report's frame: the printable area
    EXPECT_EQ(Ops[1], "fill 100 100 500 200 #ffff00 bsSolid");     // the band's colour
    EXPECT_NE(std::find(Ops.begin(), Ops.end(), "line 100 200 500 200 #000000 3 psSolid"), Ops.end());
    EXPECT_EQ(TextPlaces(*Rig.Report->QRPrinter(), 1)[2].first, "100 260");
}

TEST_F(Layout, StretchingLabelsGrowTheirBand)
{
    TQRBand* Detail = Numbers(2, 60);
    auto* Note = Rig.Add<TQRLabel>(Detail, 150, 0, 200, 50);
    Note->SetCaption("a long note that takes several lines in a narrow box");
    Note->SetAutoStretch(true);
    Rig.Report->Prepare();
    const auto Places = TextPlaces(*Rig.Report->QRPrinter(), 1);
    TCanvas Measure(254);
    Measure.SetFont(Note->Font());
    const auto Lines = TQRCustomLabel::SplitLines(Measure, Note->Caption(), 200, true);
    ASSERT_GT(Lines.size(), 2u);
    // The second record starts below all the lines of the first.
    const int Second = 100 + static_cast<int>(Lines.size()) * Measure.TextHeight("x");
    EXPECT_EQ(Places[1 + Lines.size()], (std::pair<std::string, std::string>{"100 " + std::to_string(Second), "2"}));
}

TEST_F(Layout, SystemDataShapesAndAutoSize)
{
    Numbers(3, 100);
    TQRBand* Title = Rig.AddBand(rbTitle, 200);
    Rig.Report->SetReportTitle("Staff");
    Rig.Report->SetFixedProductionTime(EncodeDate(2026, 12, 12) + EncodeTime(9, 30, 0, 0));
    struct TCase {
        TQRSysDataType Data;
        const char* Text;
    };
    for (const TCase& C : {TCase{qrsDate, "2026-12-12"}, TCase{qrsTime, "09:30:00"},
                           TCase{qrsDateTime, "2026-12-12 09:30:00"}, TCase{qrsPageNumber, "1"},
                           TCase{qrsReportTitle, "Staff"}, TCase{qrsDetailCount, "3"}, TCase{qrsDetailNo, "0"}}) {
        auto* S = Rig.Add<TQRSysData>(Title, 0, 0, 500, 50);
        S->SetData(C.Data);
        S->SetText("> ");
        Rig.Report->Prepare();
        EXPECT_EQ(PageTexts(*Rig.Report->QRPrinter(), 1).at(0), std::string("> ") + C.Text);
        delete S;
    }
    auto* Shape = Rig.Add<TQRShape>(Title, 10, 20, 100, 50);
    Shape->SetShape(qrsRectangle);
    Shape->Brush().SetColor(clSilver);
    Rig.Report->Prepare();
    EXPECT_EQ(OpsLines(*Rig.Report->QRPrinter(), 1).at(0), "rect 110 120 210 170 #000000 3 psSolid #c0c0c0 bsSolid");

    // AutoSize fits the width to the caption outside a production; right-justified grows left.
    TQRLabel L(nullptr);
    L.SetBounds(100, 0, 10, 20);
    L.SetAlignment(taRightJustify);
    L.SetAutoSize(true);
    L.SetCaption("Wide caption");
    TCanvas Measure(96);
    Measure.SetFont(L.Font());
    EXPECT_EQ(L.Width(), Measure.TextWidth("Wide caption"));
    EXPECT_EQ(L.Left() + L.Width(), 110);
}

TEST_F(Layout, PrintHonoursThePageRangeIntoAPdfFile)
{
    Numbers(12, 500);  // 3 pages
    Rig.Report->PrinterSettings().FirstPage = 2;
    Rig.Report->PrinterSettings().OutputFile = Dir / "out.pdf";
    Rig.Report->Print();
    ASSERT_TRUE(HaveTool("pdfinfo"));
    int Status = 0;
    const std::string Info = RunTool("pdfinfo '" + Dir / "out.pdf" + "'", Status);
    EXPECT_NE(Info.find("Pages:           2"), std::string::npos) << Info;
}

TEST_F(Layout, NamedFunctionsAndOtherTablesInExpressions)
{
    Numbers(2, 100);
    ExecSql(Dir / "OTHER.DB", "CREATE TABLE OTHER (CITY VARCHAR(10)); INSERT INTO OTHER VALUES ('Lyon');");
    auto* Other = new TTable(Rig.Form.get());
    Other->SetName("Other");
    Other->SetDatabaseName(Dir.Path().string());
    Other->SetTableName("OTHER.DB");
    Other->Open();
    Rig.Report->Functions().Add("DOUBLE", "N * 2");
    Rig.Report->Functions().Add("LOOP", "LOOP + 1");
    auto* E = Rig.Add<TQRExpr>(Rig.AddBand(rbSummary, 100), 0, 0, 1000, 50);
    E->SetExpression("STR(DOUBLE) + ' ' + Other.CITY");
    Rig.Report->Prepare();
    EXPECT_EQ(PageTexts(*Rig.Report->QRPrinter(), 1).back(), "4 Lyon");
    E->SetExpression("LOOP");
    Rig.Report->Prepare();
    EXPECT_NE(PageTexts(*Rig.Report->QRPrinter(), 1).back().find("refers to itself"), std::string::npos);
}

}  // namespace
