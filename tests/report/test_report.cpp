/*
 * Tests the report components end to end: a label printing itself, the production that runs bands
 * over a dataset into pages, reports put together in code, and reading, writing and registering
 * them as form components. Most tests build a TReportRig and add bands and printables to it. They
 * then either start its printer and call one Print, or call Prepare, which opens the data,
 * produces every page and closes it again. What the printer recorded, as ops, texts or placed
 * texts, is then compared with values worked out in the test. Production tests first write their
 * tables with ExecSql into a temporary directory.
 */
#include <gtest/gtest.h>

#include <functional>

#include "QRRegister.h"
#include "ReportFixture.h"
#include "Streaming.h"

using namespace vela;

namespace {

// ---- the label's print ----------------------------------------------------------------------

struct TLabelCase {
    // One label setup. The last case has a caption long enough to wrap into two lines of 300
    // units.
    TAlignment Alignment;
    bool Transparent;
    bool WordWrap;
    const char* Caption;
};

TEST(LabelPrint, TextBackgroundAndSidesWhereTheBoxSays)
{
    for (const TLabelCase& C :
         {TLabelCase{taLeftJustify, false, false, "Name"}, TLabelCase{taRightJustify, true, false, "Name"},
          TLabelCase{taCenter, false, false, "Name"},
          TLabelCase{taLeftJustify, true, true, "one two three four five six"}}) {
        // A new rig for each case, so that page 1 holds only this label's ops.
        TReportRig Rig;
        TQRBand* Band = Rig.AddBand(rbDetail, 100);
        // The label sits at left 100, top 20 and is 300 by 50. Printing at offsets 100 and 200
        // adds these, giving left 200 and top 220.
        auto* L = Rig.Add<TQRLabel>(Band, 100, 20, 300, 50);
        L->SetCaption(C.Caption);
        L->SetAlignment(C.Alignment);
        L->SetTransparent(C.Transparent);
        L->SetWordWrap(C.WordWrap);
        L->Frame().SetDrawLeft(true);
        L->Frame().SetDrawBottom(true);
        TQRPrinter& P = Rig.StartPrinter();
        L->Print(100, 200);  // box 200..500 x 220..270

        // A canvas at the same 254 dpi with the label's font measures the lines as the label does.
        TCanvas Measure(254);
        Measure.SetFont(L->Font());
        const auto Lines = TQRCustomLabel::SplitLines(Measure, C.Caption, 300, C.WordWrap);
        const TRect Box = Rect(200, 220, 500, 270);
        std::vector<TOp> Expected;
        // An opaque label fills its whole box white before any text.
        if (!C.Transparent) Expected.push_back(FillOp(Box, {clWhite, bsSolid}));
        int Y = 220;
        for (const std::string& Line : Lines) {
            const int W = Measure.TextWidth(Line), H = Measure.TextHeight(Line);
            const int X = C.Alignment == taLeftJustify    ? 200
                          : C.Alignment == taRightJustify ? 500 - W
                                                          : 200 + (300 - W) / 2;
            // Lines stack downward from the box top by their own heights, and each is clipped to
            // the box.
            Expected.push_back(TextOp({X, Y}, {W, H}, Line, {"Arial", 10, {}}, clBlack).ClippedTo(Box));
            Y += H;
        }
        // Frame width 1 at 254 dpi: Round(254 / 96) = 3 pixels.
        Expected.push_back(LineOp({200, 220}, {200, 270}, {clBlack, 3, psSolid}));
        Expected.push_back(LineOp({200, 270}, {500, 270}, {clBlack, 3, psSolid}));
        EXPECT_EQ(ReadOps(P.Page(1)), Expected) << C.Caption;
        if (C.WordWrap) {
            EXPECT_EQ(Lines.size(), 2u);
        }
    }
}

TEST(LabelPrint, OnPrintChangesTheTextOnlyWhenThereIsOneAndDisabledPrintsNothing)
{
    TReportRig Rig;
    TQRBand* Band = Rig.AddBand(rbDetail, 100);
    auto* L = Rig.Add<TQRLabel>(Band, 0, 0, 300, 50);
    int Calls = 0;
    L->OnPrint = [&](TObject*, std::string& Text) {
        ++Calls;
        Text = "[" + Text + "]";
    };
    TQRPrinter& P = Rig.StartPrinter();
    L->SetCaption("x");
    L->Print(0, 0);
    // An empty caption calls no handler and prints no text, so page 1 holds only "[x]".
    L->SetCaption("");
    L->Print(0, 0);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(PageTexts(P.Page(1)), std::vector<std::string>{"[x]"});
    EXPECT_EQ(L->Caption(), "");

    L->SetCaption("x");
    // A disabled label adds no op at all, not even the frame side that is set.
    L->SetEnabled(false);
    L->Frame().SetDrawTop(true);
    const size_t Before = P.Page(1).OpCount();
    L->Print(0, 0);
    EXPECT_EQ(P.Page(1).OpCount(), Before);
}

TEST(LabelPrint, CarriageReturnsBreakLines)
{
    TCanvas C(254);
    // CR, LF and CR LF each end one line; the pair counts once.
    EXPECT_EQ(TQRCustomLabel::SplitLines(C, "a\rb\r\nc\nd", 1000, false),
              (std::vector<std::string>{"a", "b", "c", "d"}));
    // Empty text still gives one empty line.
    EXPECT_EQ(TQRCustomLabel::SplitLines(C, "", 1000, true), std::vector<std::string>{""});
    // Word wrap: breaks at blanks, which go at the break; a word too wide alone keeps a line.
    const int Two = C.TextWidth("one two");
    // The two blanks before "three" fall at the break and appear on neither line.
    EXPECT_EQ(TQRCustomLabel::SplitLines(C, "one two  three", Two, true),
              (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(TQRCustomLabel::SplitLines(C, "  one two three   ", Two, true),
              (std::vector<std::string>{"  one", "two", "three   "}));  // blanks as written, but at a break
    // A word wider than the limit stays whole on its own line, and wrapping goes on after it.
    EXPECT_EQ(TQRCustomLabel::SplitLines(C, "extraordinarily x", 10, true),
              (std::vector<std::string>{"extraordinarily", "x"}));
}

// ---- production -----------------------------------------------------------------------------

// Notes the page, the record number and the band each time it prints.
class TProbe : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    struct TSeen {
        int Page;
        int64_t Record;
        TQRBandType Band;
    };
    // Print writes through Log without a check, so every probe needs one before the report prints.
    std::vector<TSeen>* Log = nullptr;
    // When set, runs after each entry is logged. One test uses it to call Prepare from inside a
    // print.
    std::function<void()> Extra;
    void Print(int, int) override
    {
        Log->push_back({ParentReport()->PageNumber(), ParentReport()->GetRecordNumber(), ParentBand()->BandType()});
        if (Extra) Extra();
    }
};

class Production : public ::testing::Test {
protected:
    TTempDir Dir{"production"};
    // A table N (1..Rows) with a department that changes every few rows.
    void MakeNumbers(int Rows)
    {
        // Rows get department 'A' + (I - 1) / 3 and amount I * 10: rows 1 to 3 are A, 4 to 6 are
        // B, 7 is C.
        std::string Sql = "CREATE TABLE NUMBERS (N INTEGER, DEPT VARCHAR(10), AMOUNT INTEGER);";
        for (int I = 1; I <= Rows; ++I)
            Sql += "INSERT INTO NUMBERS VALUES (" + std::to_string(I) + ", '" +
                   std::string(1, char('A' + (I - 1) / 3)) + "', " + std::to_string(I * 10) + ");";
        ExecSql(Dir / "NUMBERS.DB", Sql);
    }
};

TEST_F(Production, PagesBreakWhereThePageHeightSays)
{
    MakeNumbers(100);
    for (bool FirstHeader : {true, false})
        for (bool LastFooter : {true, false}) {
            TReportRig Rig;
            Rig.AddTable(Dir.Path().string(), "NUMBERS.DB");
            TSetValue Options;
            // Each option is a bit at its enumerator's position.
            if (FirstHeader) Options.Bits |= 1u << FirstPageHeader;
            if (LastFooter) Options.Bits |= 1u << LastPageFooter;
            Rig.Report->SetOptions(Options);
            auto* Header = Rig.Add<TQRLabel>(Rig.AddBand(rbPageHeader, 100), 0, 0, 500, 50);
            Header->SetCaption("HEADER");
            auto* Detail = Rig.Add<TQRDBText>(Rig.AddBand(rbDetail, 50), 0, 0, 500, 50);
            Detail->SetDataSet(Rig.Report->DataSet());
            Detail->SetDataField("N");
            auto* Footer = Rig.Add<TQRLabel>(Rig.AddBand(rbPageFooter, 80), 0, 0, 500, 50);
            Footer->SetCaption("FOOTER");
            Rig.Report->Prepare();

            // Room for bands: 2970 - 100 - 100 - 80 = 2690: 53 details, or 51 below a header.
            const TQRPrinter& P = *Rig.Report->QRPrinter();
            std::vector<int> Counts;
            for (int Page = 1; Page <= P.PageCount(); ++Page) {
                const auto Texts = PageTexts(P.Page(Page));
                // On a page, the header text comes first and the footer text last, with the
                // details between.
                const bool HasHeader = !Texts.empty() && Texts.front() == "HEADER";
                EXPECT_EQ(HasHeader, Page > 1 || FirstHeader) << Page;
                const bool HasFooter = !Texts.empty() && Texts.back() == "FOOTER";
                EXPECT_EQ(HasFooter, Page < P.PageCount() || LastFooter) << Page;
                Counts.push_back(static_cast<int>(Texts.size()) - HasHeader - HasFooter);
            }
            // For 100 rows: 51 + 49 with a header on page 1, or 53 + 47 without one. Page 2 has a
            // header either way, with room for 51.
            EXPECT_EQ(Counts, (FirstHeader ? std::vector<int>{51, 49} : std::vector<int>{53, 47}));
            // PageNumber keeps the last page's number after the production.
            EXPECT_EQ(Rig.Report->PageNumber(), 2);
            // The footer sits at the bottom of the printable area: 2970 - 100 - 80.
            EXPECT_EQ(OpDrawing(P.Page(1), "FOOTER").Pos, (TPoint{100, 2790}));
            EXPECT_FALSE(Rig.Report->DataSet()->Active());  // opened for the production, closed after
        }
}

TEST_F(Production, PageAndRecordNumbersSeenByPrintables)
{
    MakeNumbers(5);
    TReportRig Rig;
    Rig.AddTable(Dir.Path().string(), "NUMBERS.DB");
    Rig.Report->SetOptions(TSetValue{1u << FirstPageHeader});
    std::vector<TProbe::TSeen> Log;
    // Details are 1000 high, so with a page header at most two fit in a page's 2770.
    for (auto [Type, Height] : {std::pair{rbPageHeader, 100}, {rbTitle, 50}, {rbDetail, 1000}, {rbSummary, 50}})
        Rig.Add<TProbe>(Rig.AddBand(Type, Height), 0, 0, 10, 10)->Log = &Log;
    Rig.Report->Prepare();
    // 2770 units a page: header, title and two details on page 1; then a page per two details.
    const std::vector<std::tuple<int, int64_t, TQRBandType>> Expected = {
        {1, 0, rbPageHeader}, {1, 0, rbTitle},  {1, 1, rbDetail},     {1, 2, rbDetail}, {2, 3, rbPageHeader},
        {2, 3, rbDetail},     {2, 4, rbDetail}, {3, 5, rbPageHeader}, {3, 5, rbDetail}, {3, 5, rbSummary}};
    // Header and title print before the first record, at record 0. The header of a new page
    // already sees the record that did not fit (3, then 5), and the summary follows the last
    // record on page 3.
    ASSERT_EQ(Log.size(), Expected.size());
    for (size_t I = 0; I < Log.size(); ++I)
        EXPECT_EQ(std::make_tuple(Log[I].Page, Log[I].Record, Log[I].Band), Expected[I]) << I;
}

TEST_F(Production, NoDataSetPrintsOnceAndAnEmptyOneOnlyWhenAsked)
{
    TReportRig Rig;
    std::vector<TProbe::TSeen> Log;
    // Without a dataset the detail band prints once, as record 1.
    Rig.Add<TProbe>(Rig.AddBand(rbDetail, 100), 0, 0, 10, 10)->Log = &Log;
    Rig.Report->Prepare();
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].Record, 1);

    ExecSql(Dir / "EMPTY.DB", "CREATE TABLE EMPTY (N INTEGER);");
    // An empty table gives a page, with its title, only when PrintIfEmpty is set; otherwise it
    // gives none.
    for (bool PrintIfEmpty : {true, false}) {
        TReportRig Empty;
        Empty.AddTable(Dir.Path().string(), "EMPTY.DB");
        Empty.Report->SetPrintIfEmpty(PrintIfEmpty);
        Empty.Add<TQRLabel>(Empty.AddBand(rbTitle, 100), 0, 0, 100, 50)->SetCaption("TITLE");
        Empty.Report->Prepare();
        EXPECT_EQ(Empty.Report->QRPrinter()->PageCount(), PrintIfEmpty ? 1 : 0);
    }
}

TEST_F(Production, PrepareDuringAProductionAndBeforePrintSayingNoProduceNothing)
{
    MakeNumbers(3);
    TReportRig Rig;
    Rig.AddTable(Dir.Path().string(), "NUMBERS.DB");
    std::vector<TProbe::TSeen> Log;
    auto* Probe = Rig.Add<TProbe>(Rig.AddBand(rbDetail, 100), 0, 0, 10, 10);
    Probe->Log = &Log;
    const TQRPrinter* Running = nullptr;
    // Called from inside a detail's print, Prepare must return without replacing the running
    // printer. The outer production then prints all three details on one page.
    Probe->Extra = [&] {
        Running = Rig.Report->QRPrinter();
        Rig.Report->Prepare();
        EXPECT_EQ(Rig.Report->QRPrinter(), Running);
    };
    Rig.Report->Prepare();
    EXPECT_EQ(Log.size(), 3u);
    EXPECT_EQ(Rig.Report->QRPrinter(), Running);
    EXPECT_EQ(Rig.Report->QRPrinter()->PageCount(), 1);

    TReportRig No;
    // A BeforePrint handler that sets PrintReport to false stops the production before any printer
    // is made or page counted.
    No.Report->BeforePrint = [](TCustomQuickRep*, bool& PrintReport) { PrintReport = false; };
    No.AddBand(rbTitle, 100);
    No.Report->Prepare();
    EXPECT_EQ(No.Report->QRPrinter(), nullptr);
    EXPECT_EQ(No.Report->PageNumber(), 0);
}

TEST_F(Production, GroupsAndAggregates)
{
    MakeNumbers(7);  // departments A A A B B B C
    TReportRig Rig;
    TTable* T = Rig.AddTable(Dir.Path().string(), "NUMBERS.DB");
    // The group breaks when DEPT changes. Its header prints once per department, and its footer
    // band prints after the department's last row.
    auto* Group = new TQRGroup(Rig.Form.get());
    Group->SetParent(Rig.Report);
    Group->Size().SetValues({50, 1900});
    Group->SetExpression("DEPT");
    auto* Head = Rig.Add<TQRExpr>(Group, 0, 0, 500, 50);
    Head->SetExpression("'Dept ' + DEPT");
    auto* Detail = Rig.Add<TQRDBText>(Rig.AddBand(rbDetail, 50), 0, 0, 500, 50);
    Detail->SetDataSet(T);
    Detail->SetDataField("N");
    TQRBand* Foot = Rig.AddBand(rbGroupFooter, 50);
    Group->SetFooterBand(Foot);
    auto* Count = Rig.Add<TQRExpr>(Foot, 0, 0, 500, 50);
    Count->SetExpression("DEPT + ' count ' + STR(COUNT) + ' sum ' + STR(SUM(AMOUNT))");
    // ResetAfterPrint clears COUNT and SUM after each footer, so each department is totalled
    // alone: A sums 10 + 20 + 30 = 60, B 150, C 70.
    Count->SetResetAfterPrint(true);
    auto* Total = Rig.Add<TQRExpr>(Rig.AddBand(rbSummary, 50), 0, 0, 500, 50);
    // This total is never reset, so it runs over all seven rows: 10 * 28 = 280, shown through the
    // mask as 280.00.
    Total->SetExpression("SUM(AMOUNT)");
    Total->SetMask("#,##0.00");
    Rig.Report->Prepare();
    EXPECT_EQ(PageTexts(Rig.Report->QRPrinter()->Page(1)),
              (std::vector<std::string>{"Dept A", "1", "2", "3", "A count 3 sum 60", "Dept B", "4", "5", "6",
                                        "B count 3 sum 150", "Dept C", "7", "C count 1 sum 70", "280.00"}));
}

TEST_F(Production, ErrorsPassToTheCallerAndLeaveTheReportIdle)
{
    MakeNumbers(3);
    TReportRig Rig;
    Rig.AddTable(Dir.Path().string(), "NUMBERS.DB");
    auto* Bad = Rig.Add<TQRDBText>(Rig.AddBand(rbDetail, 50), 0, 0, 500, 50);
    Bad->SetDataSet(Rig.Report->DataSet());
    // A field the table lacks makes Prepare throw. The report must go back to idle with its table
    // closed, so the next Prepare, with a good field, runs.
    Bad->SetDataField("NoSuchField");
    EXPECT_THROW(Rig.Report->Prepare(), EDatabaseError);
    EXPECT_EQ(Rig.Report->State(), qrIdle);
    EXPECT_FALSE(Rig.Report->DataSet()->Active());
    Bad->SetDataField("N");
    EXPECT_NO_THROW(Rig.Report->Prepare());
}

// ---- reports built in code ------------------------------------------------------------------

// Bands and printables made in code and given only design bounds print at the size those bounds
// give, as the same parts read from a form would; a Size that was set is kept.
TEST(ReportInCode, PartsWithoutASizeTakeItFromTheirBoundsWhenProduced)
{
    TReportRig Rig(96);  // a design pixel is a printer pixel
    auto MakeBand = [&](TQRBandType Type, int Height) {
        auto* B = new TQRBand(Rig.Form.get());
        B->SetParent(Rig.Report);
        B->SetBandType(Type);
        B->SetBounds(0, 0, 718, Height);
        return B;
    };
    auto MakeLabel = [&](TQRBand* Band, int Left, int Top, const char* Caption) {
        auto* L = new TQRLabel(Rig.Form.get());
        L->SetParent(Band);
        L->SetBounds(Left, Top, 100, 20);
        L->SetCaption(Caption);
        return L;
    };
    Rig.Report->SetOptions(TSetValue{1u << FirstPageHeader});
    TQRBand* Header = MakeBand(rbPageHeader, 50);
    MakeLabel(Header, 10, 5, "Header");
    TQRBand* Title = MakeBand(rbTitle, 10);
    Title->Size().SetHeight(254);  // an inch, whatever the bounds say
    MakeLabel(Title, 0, 0, "Title");
    TQRLabel* Total = MakeLabel(MakeBand(rbSummary, 30), 20, 0, "Total");
    // Size is unassigned before Prepare, which fills it from the bounds.
    EXPECT_FALSE(Header->Size().Assigned());

    Rig.Report->Prepare();
    // 50 design pixels are 50 * 254 / 96 = 132.29 units.
    EXPECT_NEAR(static_cast<double>(Header->Size().Height()), 50 * 254.0 / 96, 1e-12);
    EXPECT_NEAR(static_cast<double>(Header->Size().Width()), 718 * 254.0 / 96, 1e-12);
    EXPECT_EQ(Title->Size().Height(), 254);
    EXPECT_NEAR(static_cast<double>(Total->Size().Left()), 20 * 254.0 / 96, 1e-12);
    // Top margin 38 pixels, then the header's 50 and the title's 96.
    EXPECT_EQ(PlacedTexts(Rig.Report->QRPrinter()->Page(1)),
              (std::vector<TPlacedText>{{{48, 43}, "Header"}, {{38, 88}, "Title"}, {{58, 184}, "Total"}}));
}

// ---- form files -----------------------------------------------------------------------------

TEST(ReportForms, ThePaletteHoldsTheReportClassesOnlyWhenAskedFor)
{
    // Lists the class names on the palette page of that name, or none if there is no such page.
    auto PageOf = [](const std::string& Name) -> std::vector<std::string> {
        for (const TPalettePage& P : PalettePages())
            if (P.Name == Name) {
                std::vector<std::string> Names;
                for (const TClassInfo* C : P.Classes) Names.push_back(C->Name);
                return Names;
            }
        return {};
    };
    RegisterReportClasses();
    // Registering the classes for streaming puts none on the palette.
    EXPECT_TRUE(PageOf("Reports").empty());
    RegisterReportComponents();
    RegisterReportComponents();  // twice: the page holds each class once
    const std::vector<std::string> Expected = {"TQuickRep",  "TQRBand",    "TQRChildBand", "TQRGroup", "TQRLabel",
                                               "TQRDBText",  "TQRExpr",    "TQRSysData",   "TQRShape", "TQRImage",
                                               "TQRDBImage", "TQRBarcode", "TTable"};
    EXPECT_EQ(PageOf("Reports"), Expected);
    // Taking the classes off the palette empties the page but leaves them findable by name.
    for (const TPalettePage& P : PalettePages())
        if (P.Name == "Reports")
            for (const TClassInfo* C : P.Classes) UnRegisterPaletteClass(*C);
    EXPECT_TRUE(PageOf("Reports").empty());
    EXPECT_NE(FindClass("TQRBand"), nullptr);
}

TEST(ReportForms, SizesStreamAndMissingOnesComeFromTheBounds)
{
    RegisterReportClasses();
    // The root object is a TControl, which must be registered for the text to be read.
    RegisterClass(TControl::StaticClass());
    // Size.Values count 254 units per 96 pixels. The band's (87.3125 1899.70833333333) are its 33
    // by 718 pixels. L1's are height, left, top and width: left 8 and width 105 give 21.17 and
    // 277.81, but height 85 differs from the 84.67 its 32 pixels give.
    const char* Text = R"(object Form1: TControl
  object QR: TQuickRep
    Left = 6
    Top = 41
    Width = 794
    Height = 1123
    Page.Values = (100 2970 100 2100 100 100 0)
    Options = [FirstPageHeader, LastPageFooter]
    object Band: TQRBand
      Left = 38
      Top = 38
      Width = 718
      Height = 33
      BandType = rbDetail
      Size.Values = (87.3125 1899.70833333333)
      object L1: TQRLabel
        Left = 8
        Top = 0
        Width = 105
        Height = 32
        Size.Values = (85 21.1666666666667 0 277.8125)
        Caption = 'Last name'
      end
      object L2: TQRLabel
        Left = 96
        Top = 0
        Width = 48
        Height = 33
      end
    end
  end
end
)";
    auto Form = ReadComponentText(Text);
    auto* L1 = dynamic_cast<TQRLabel*>(Form->FindComponent("L1"));
    auto* L2 = dynamic_cast<TQRLabel*>(Form->FindComponent("L2"));
    ASSERT_TRUE(L1 && L2);
    EXPECT_EQ(L1->Size().Height(), 85);  // stored, though the bounds say 32 pixels
    EXPECT_EQ(L1->Height(), 32);
    EXPECT_NEAR(static_cast<double>(L2->Size().Height()), 33 * 254.0 / 96, 1e-12);  // derived from the bounds
    // 96 pixels are 254 units, one inch.
    EXPECT_NEAR(static_cast<double>(L2->Size().Left()), 96 * 254.0 / 96, 1e-12);
    EXPECT_EQ(L1->ParentReport(), Form->FindComponent("QR"));
    // Written back and read again: the same text.
    const std::string Written = WriteComponentText(*Form);
    EXPECT_NE(Written.find("Size.Values = (87.3125 1899.70833333333)"), std::string::npos) << Written;
    // Writing the read-back form yields the same text, so the text is stable after one round trip.
    EXPECT_EQ(WriteComponentText(*ReadComponentText(Written)), Written);
}

}  // namespace
