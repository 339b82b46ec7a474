#include <gtest/gtest.h>

#include "ReportFixture.h"

using namespace vela;

namespace {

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
    const auto Page1 = PlacedTexts(P.Page(1));
    ASSERT_EQ(Page1.size(), 16u);
    EXPECT_EQ(Page1[0], (TPlacedText{{100, 100}, "H"}));
    EXPECT_EQ(Page1[1], (TPlacedText{{100, 200}, "1"}));
    EXPECT_EQ(Page1[6], (TPlacedText{{750, 200}, "6"}));
    EXPECT_EQ(Page1[15], (TPlacedText{{1400, 2200}, "15"}));
    EXPECT_EQ(PlacedTexts(P.Page(2))[2], (TPlacedText{{100, 700}, "17"}));
}

TEST_F(Layout, BreaksBeforeBandsAndBandsAtTheBottom)
{
    TQRBand* Detail = Numbers(3);
    Detail->BeforePrint = [](TQRCustomBand*, bool&) {};
    TQRBand* Summary = Rig.AddBand(rbSummary, 100);
    Rig.Add<TQRLabel>(Summary, 0, 0, 100, 50)->SetCaption("S");
    Summary->SetAlignToBottom(true);
    Rig.Report->Prepare();
    EXPECT_EQ(PlacedTexts(Rig.Report->QRPrinter()->Page(1)).back(), (TPlacedText{{100, 2770}, "S"}));

    Summary->SetForceNewPage(true);
    Rig.Report->Prepare();
    ASSERT_EQ(Rig.Report->QRPrinter()->PageCount(), 2);
    EXPECT_EQ(PageTexts(Rig.Report->QRPrinter()->Page(2)), std::vector<std::string>{"S"});

    // A band that says no: not printed, and its room is not taken.
    Summary->SetForceNewPage(false);
    Summary->SetAlignToBottom(false);
    int Asked = 0;
    Detail->BeforePrint = [&](TQRCustomBand*, bool& PrintBand) { PrintBand = ++Asked != 2; };
    Rig.Report->Prepare();
    EXPECT_EQ(PlacedTexts(Rig.Report->QRPrinter()->Page(1)),
              (std::vector<TPlacedText>{{{100, 100}, "1"}, {{100, 600}, "3"}, {{100, 1100}, "S"}}));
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
    const TRecordedPage& Page = Rig.Report->QRPrinter()->Page(1);
    const auto Ops = ReadOps(Page);
    const TPenState Side{clBlack, 3, psSolid};
    EXPECT_EQ(PageTexts(Page), (std::vector<std::string>{"1", "child", "2", "child"}));
    ASSERT_GE(Ops.size(), 2u);
    EXPECT_EQ(Ops[0], LineOp({100, 100}, {100, 2870}, Side));                  // the report's frame: the printable area
    EXPECT_EQ(Ops[1], FillOp(Rect(100, 100, 500, 200), {clYellow, bsSolid}));  // the band's colour
    // The band's bottom side, along its box.
    EXPECT_EQ(OpsInside(Page, Rect(100, 100, 500, 200), {TPageOpKind::Line}),
              std::vector<TOp>{LineOp({100, 200}, {500, 200}, Side)});
    EXPECT_EQ(PlacedTexts(Page)[2].Pos, (TPoint{100, 260}));
}

TEST_F(Layout, StretchingLabelsGrowTheirBand)
{
    TQRBand* Detail = Numbers(2, 60);
    auto* Note = Rig.Add<TQRLabel>(Detail, 150, 0, 200, 50);
    Note->SetCaption("a long note that takes several lines in a narrow box");
    Note->SetAutoStretch(true);
    Rig.Report->Prepare();
    const auto Places = PlacedTexts(Rig.Report->QRPrinter()->Page(1));
    TCanvas Measure(254);
    Measure.SetFont(Note->Font());
    const auto Lines = TQRCustomLabel::SplitLines(Measure, Note->Caption(), 200, true);
    ASSERT_GT(Lines.size(), 2u);
    // The second record starts below all the lines of the first.
    const int Second = 100 + static_cast<int>(Lines.size()) * Measure.TextHeight("x");
    EXPECT_EQ(Places[1 + Lines.size()], (TPlacedText{{100, Second}, "2"}));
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
        EXPECT_EQ(PageTexts(Rig.Report->QRPrinter()->Page(1)).at(0), std::string("> ") + C.Text);
        delete S;
    }
    auto* Shape = Rig.Add<TQRShape>(Title, 10, 20, 100, 50);
    Shape->SetShape(qrsRectangle);
    Shape->Brush().SetColor(clSilver);
    Rig.Report->Prepare();
    EXPECT_EQ(ReadOps(Rig.Report->QRPrinter()->Page(1)).at(0),
              RectOp(Rect(110, 120, 210, 170), {clBlack, 3, psSolid}, {clSilver, bsSolid}));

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
    EXPECT_EQ(PageTexts(Rig.Report->QRPrinter()->Page(1)).back(), "4 Lyon");
    E->SetExpression("LOOP");
    Rig.Report->Prepare();
    EXPECT_NE(PageTexts(Rig.Report->QRPrinter()->Page(1)).back().find("refers to itself"), std::string::npos);
}

}  // namespace
