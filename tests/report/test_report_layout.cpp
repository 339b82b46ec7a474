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

// A memo far longer than a page, in a detail band between a page header and footer.
class LongTexts : public ::testing::Test {
protected:
    TTempDir Dir{"long-texts"};
    TReportRig Rig;
    TQRBand* Detail = nullptr;
    std::vector<std::string> Told;

    static std::string Words(int From, int To)
    {
        std::string Text;
        for (int I = From; I <= To; ++I) Text += (Text.empty() ? "" : " ") + ("w" + std::to_string(I));
        return Text;
    }

    // Rows of (memo, name); a header "H" and a footer "F" of 100 units on every page; the
    // detail band 100 high with the memo (AutoStretch) at the left and the name at the right.
    TQRDBText* Memo(const std::vector<std::pair<std::string, std::string>>& Rows, TReportUnits MemoWidth = 1200)
    {
        std::string Sql = "CREATE TABLE M (Memo TEXT, Name TEXT);";
        for (const auto& [Memo, Name] : Rows) Sql += "INSERT INTO M VALUES ('" + Memo + "', '" + Name + "');";
        ExecSql(Dir / "M.DB", Sql);
        TTable* T = Rig.AddTable(Dir.Path().string(), "M.DB");
        Rig.Add<TQRLabel>(Rig.AddBand(rbPageHeader, 100), 0, 0, 100, 50)->SetCaption("H");
        Rig.Add<TQRLabel>(Rig.AddBand(rbPageFooter, 100), 0, 0, 100, 50)->SetCaption("F");
        Detail = Rig.AddBand(rbDetail, 100);
        auto* Text = Rig.Add<TQRDBText>(Detail, 0, 0, MemoWidth, 50);
        Text->SetName("MemoText");
        Text->SetDataSet(T);
        Text->SetDataField("Memo");
        Text->SetAutoStretch(true);
        Text->Frame().SetDrawTop(true);
        Text->Frame().SetDrawBottom(true);
        auto* Name = Rig.Add<TQRDBText>(Detail, 1400, 0, 400, 50);
        Name->SetName("NameText");
        Name->SetDataSet(T);
        Name->SetDataField("Name");
        Rig.Report->SetOptions(TSetValue{1u << FirstPageHeader | 1u << LastPageFooter});
        Rig.Report->OnWarning = [this](TCustomQuickRep&, TComponent& C, const std::string& M) {
            Told.push_back(C.Name() + ": " + M);
        };
        return Text;
    }

    // The texts of every page but the header's and footer's, in order; each page checked to
    // have its header first, its footer last, and every text in between inside the room the
    // two leave (100 + 100 .. 2970 - 100 - 100 at 254 dpi).
    std::vector<std::string> Body()
    {
        std::vector<std::string> Texts;
        const TQRPrinter& P = *Rig.Report->QRPrinter();
        for (int N = 1; N <= P.PageCount(); ++N) {
            const TRecordedPage& Page = P.Page(N);
            const auto Placed = PlacedTexts(Page);
            EXPECT_GE(Placed.size(), 3u) << "page " << N;
            if (Placed.size() < 3) continue;
            EXPECT_EQ(Placed.front().Text, "H") << "page " << N;
            EXPECT_EQ(Placed.back().Text, "F") << "page " << N;
            for (const TOp& Op : OpsOfKind(Page, TPageOpKind::Text)) {
                if (Op.Text == "H" || Op.Text == "F") continue;
                EXPECT_GE(Op.Pos.Y, 200) << "page " << N << ": " << Op.Text;
                EXPECT_LE(Op.Pos.Y + Op.Size.cy, 2770) << "page " << N << ": " << Op.Text;
                Texts.push_back(Op.Text);
            }
        }
        return Texts;
    }

    static std::string Joined(const std::vector<std::string>& Texts, size_t From, size_t To)
    {
        std::string S;
        for (size_t I = From; I < To; ++I) S += (S.empty() ? "" : " ") + Texts[I];
        return S;
    }
};

TEST_F(LongTexts, AMemoLongerThanAPageContinuesOnTheNextPagesWhole)
{
    Memo({{Words(1, 1500), "Ann"}, {"short", "Bob"}});
    Rig.Report->Prepare();
    const TQRPrinter& P = *Rig.Report->QRPrinter();
    EXPECT_GE(P.PageCount(), 3);
    const auto Texts = Body();
    ASSERT_GE(Texts.size(), 4u);
    // Every word once and in order; the name once, in the first part (drawn after the memo's
    // first lines); the next record after the last line.
    const auto NameAt = std::find(Texts.begin(), Texts.end(), "Ann") - Texts.begin();
    ASSERT_LT(NameAt, static_cast<long>(Texts.size()));
    std::vector<std::string> MemoLines(Texts.begin(), Texts.begin() + NameAt);
    MemoLines.insert(MemoLines.end(), Texts.begin() + NameAt + 1, Texts.end() - 2);
    EXPECT_EQ(Joined(MemoLines, 0, MemoLines.size()), Words(1, 1500));
    EXPECT_EQ(std::count(Texts.begin(), Texts.end(), "Ann"), 1);
    // The memo's frame (top and bottom sides) around its part on every page: its top on the
    // first page at the band's top, on the others right under the header; its bottom under the
    // part's last line.
    for (int N = 1; N <= P.PageCount(); ++N) {
        std::vector<int> Sides;
        for (const TOp& Op : OpsOfKind(P.Page(N), TPageOpKind::Line))
            if (Op.From.Y == Op.To.Y && Op.From.X == 100) Sides.push_back(Op.From.Y);
        const auto Texts = OpsOfKind(P.Page(N), TPageOpKind::Text);
        ASSERT_EQ(Sides.size(), N == P.PageCount() ? 4u : 2u) << "page " << N;
        EXPECT_EQ(Sides[0], 200) << "page " << N;
        const auto LastLine =
            std::find_if(Texts.rbegin(), Texts.rend(), [](const TOp& T) { return T.Text.starts_with("w"); });
        ASSERT_NE(LastLine, Texts.rend());
        EXPECT_GE(Sides[1], LastLine->Pos.Y + LastLine->Size.cy) << "page " << N;
        EXPECT_LE(Sides[1], 2770) << "page " << N;
    }
    EXPECT_EQ(std::vector<std::string>(Texts.end() - 2, Texts.end()), (std::vector<std::string>{"short", "Bob"}));
    EXPECT_TRUE(Told.empty()) << Told.front();
}

TEST_F(LongTexts, TextsOfDifferentLinesBreakBetweenLinesOfEach)
{
    // Below a title, two memos side by side, in 8 and 13 points: each part ends where neither
    // has a line crossing the page's end.
    TQRDBText* Left = Memo({{Words(1, 900), "Ann"}}, 600);
    Left->Frame().SetDrawTop(false);
    Left->Frame().SetDrawBottom(false);
    auto* Right = Rig.Add<TQRDBText>(Detail, 700, 30, 600, 50);
    Right->SetDataSet(Left->DataSet());
    Right->SetDataField("Memo");
    Right->SetAutoStretch(true);
    Right->Font().SetSize(13);
    Rig.Add<TQRLabel>(Rig.AddBand(rbTitle, 300), 0, 0, 500, 50)->SetCaption("Title");
    Rig.Report->Prepare();
    const TQRPrinter& P = *Rig.Report->QRPrinter();
    ASSERT_GE(P.PageCount(), 4);
    EXPECT_EQ(PageTexts(P.Page(1)).at(1), "Title");
    // Each memo whole: the lines at the left (x 100) and at the right (x 800) in order.
    std::string LeftWords, RightWords;
    for (int N = 1; N <= P.PageCount(); ++N)
        for (const TOp& Op : OpsOfKind(P.Page(N), TPageOpKind::Text)) {
            if (!Op.Text.starts_with("w") || (Op.Pos.X != 100 && Op.Pos.X != 800)) continue;
            std::string& Into = Op.Pos.X == 100 ? LeftWords : RightWords;
            Into += (Into.empty() ? "" : " ") + Op.Text;
        }
    EXPECT_EQ(LeftWords, Words(1, 900));
    EXPECT_EQ(RightWords, Words(1, 900));
    Body();
    EXPECT_TRUE(Told.empty());
}

TEST_F(LongTexts, ABandThatFitsAPageMovesWhole)
{
    // Twenty rows of one line, then a memo of about half a page: it starts a page of its own.
    std::vector<std::pair<std::string, std::string>> Rows(20, {"one", "x"});
    Rows.push_back({Words(1, 500), "Ann"});
    Memo(Rows);
    Rig.Report->Prepare();
    const TQRPrinter& P = *Rig.Report->QRPrinter();
    ASSERT_EQ(P.PageCount(), 2);
    const auto Page2 = PageTexts(P.Page(2));
    ASSERT_GE(Page2.size(), 3u);
    EXPECT_TRUE(Page2[1].starts_with("w1 w2 ")) << Page2[1];
    Body();
}

TEST_F(LongTexts, ALineTallerThanAPageIsCutOffWithAWarning)
{
    // Each line prints on a page of its own, cut off at the page's end, and the production
    // goes on to the next record.
    Memo({{"one two three", "Ann"}, {"after", "Bob"}}, 1800)->Font().SetSize(800);
    Rig.Report->Prepare();
    const TQRPrinter& P = *Rig.Report->QRPrinter();
    ASSERT_EQ(P.PageCount(), 4);
    for (int N = 1; N <= 3; ++N) {
        const auto Texts = PageTexts(P.Page(N));
        EXPECT_EQ(Texts.at(1), (std::vector<std::string>{"one", "two", "three"}[N - 1])) << N;
    }
    EXPECT_EQ(PageTexts(P.Page(4)).at(1), "after");
    EXPECT_EQ(Told,
              (std::vector<std::string>{
                  "MemoText: a line of its text is taller than a page's room: it is cut off at the end of page 1",
                  "MemoText: a line of its text is taller than a page's room: it is cut off at the end of page 2",
                  "MemoText: a line of its text is taller than a page's room: it is cut off at the end of page 3",
                  "MemoText: a line of its text is taller than a page's room: it is cut off at the end of page 4"}));
}

// A table of names in every script the installed fonts cover, printed by a data-field text:
// the PDF embeds every font and gives each name back in its logical order.
TEST(Scripts, NamesOfEveryScriptComeBackFromTheReportsPdf)
{
    for (const char* T : {"pdffonts", "pdftotext"})
        if (!HaveTool(T)) FAIL() << T << " is missing: scripts/install-deps.sh installs poppler-utils";
    const std::vector<std::string> Names = {
        "Zoë Łódź Ærø Ñúñez", "Σωκράτης Ελένη", "Достоевский Анна",      "דוד לוי",
        "שָׁלוֹם כֹּהֵן",           "محمد عبد الله",  "فاطمة الزهراء",         "李小龍 王芳",
        "さくら ヤマダ",      "김민준 이서연",  "😀 🚀 🦀 ☺ ✅"};
    TTempDir Dir("scripts-report");
    std::string Sql = "CREATE TABLE NAMES (Name TEXT);";
    for (const std::string& N : Names) Sql += "INSERT INTO NAMES VALUES ('" + N + "');";
    ExecSql(Dir / "NAMES.DB", Sql);
    TReportRig Rig(300);
    TTable* T = Rig.AddTable(Dir.Path().string(), "NAMES.DB");
    TQRBand* Detail = Rig.AddBand(rbDetail, 80);
    auto* Text = Rig.Add<TQRDBText>(Detail, 0, 0, 1200, 70);
    Text->SetDataSet(T);
    Text->SetDataField("Name");
    Text->Font().SetSize(14);
    Rig.Report->Prepare();
    const std::string File = Dir / "names.pdf";
    Rig.Report->QRPrinter()->ExportPdf(File);

    int Status = 0;
    const std::vector<std::string> Fonts = PdfFontRows(File, Status);
    ASSERT_EQ(Status, 0);
    for (const std::string& Row : Fonts) EXPECT_NE(Row.find(" yes yes yes "), std::string::npos) << Row;
    EXPECT_GE(Fonts.size(), 4u);
    std::istringstream Lines(PdfText(File, Status));
    std::vector<std::string> Got;
    for (std::string L; std::getline(Lines, L);)
        if (!L.empty() && L != "\f") Got.push_back(L);
    EXPECT_EQ(Got, Names);
}

// Pages taken as the production makes them: each once, in order, when it is finished; a PDF
// written from them as they come is the PDF of the printer's pages.
TEST(PagesAsMade, EachPageIsToldOnceFinishedAndAPdfIsWrittenFromThem)
{
    for (const char* T : {"pdftotext", "pdfinfo", "qpdf"})
        if (!HaveTool(T)) FAIL() << T << " is missing: scripts/install-deps.sh installs poppler-utils and qpdf";
    TTempDir Dir("pages-as-made");
    std::string Sql = "CREATE TABLE N (N INTEGER);";
    for (int I = 1; I <= 400; ++I) Sql += "INSERT INTO N VALUES (" + std::to_string(I) + ");";
    ExecSql(Dir / "N.DB", Sql);
    TReportRig Rig;
    TTable* T = Rig.AddTable(Dir.Path().string(), "N.DB");
    Rig.Report->SetOptions(TSetValue{1u << LastPageFooter});
    auto* Footer = Rig.AddBand(rbPageFooter, 100);
    auto* PageNo = Rig.Add<TQRSysData>(Footer, 0, 0, 300, 50);
    PageNo->SetData(qrsPageNumber);
    TQRBand* Detail = Rig.AddBand(rbDetail, 500);
    auto* Text = Rig.Add<TQRDBText>(Detail, 0, 0, 300, 50);
    Text->SetDataSet(T);
    Text->SetDataField("N");

    // More pages (80) than the printer keeps in memory: the earlier ones are spooled by the time
    // the PDF is finished.
    std::vector<int> Told;
    TOutputFiles Files;
    auto Stream = std::make_unique<TPdfPageStream>(Files, Dir / "made.pdf");
    Rig.Report->OnPageDone = [&](TCustomQuickRep& R, const TRecordedPage& Page, int Number) {
        EXPECT_EQ(&R, Rig.Report);
        // Finished: its footer is on it.
        EXPECT_EQ(PageTexts(Page).back(), std::to_string(Number)) << Number;
        Told.push_back(Number);
        Stream->AddPage(Page);
    };
    EXPECT_EQ(Rig.Report->CountPages(), 80);
    EXPECT_TRUE(Told.empty()) << "a count tells of no page";
    Rig.Report->Prepare();
    const TQRPrinter& P = *Rig.Report->QRPrinter();
    ASSERT_EQ(P.PageCount(), 80);
    std::vector<int> Expected(80);
    for (int I = 0; I < 80; ++I) Expected[I] = I + 1;
    EXPECT_EQ(Told, Expected);
    Stream->Finish();
    EXPECT_THROW(Stream->AddPage(P.Page(1)), EOutputError);
    Files.Commit();
    P.ExportPdf(Dir / "after.pdf");

    int Status = 0;
    RunTool("qpdf --check '" + (Dir / "made.pdf") + "'", Status);
    EXPECT_EQ(Status, 0);
    EXPECT_NE(RunTool("pdfinfo '" + (Dir / "made.pdf") + "'", Status).find("Pages:           80"), std::string::npos);
    EXPECT_EQ(PdfText(Dir / "made.pdf", Status), PdfText(Dir / "after.pdf", Status));

    // A cancelled production tells nothing of the page it was on; a stream given no page makes
    // no file.
    Told.clear();
    Rig.Report->OnPageDone = [&](TCustomQuickRep& R, const TRecordedPage&, int Number) {
        Told.push_back(Number);
        if (Number == 3) R.Cancel();
    };
    Rig.Report->Prepare();
    EXPECT_TRUE(Rig.Report->Cancelled());
    EXPECT_EQ(Told, (std::vector<int>{1, 2, 3}));
    TOutputFiles None;
    TPdfPageStream Empty(None, Dir / "none.pdf");
    EXPECT_THROW(Empty.Finish(), EOutputError);
}
