/*
 * Tests a report that runs a counting pass to find its total page count before it previews or
 * prints, and a page-number label that puts the page number and that total into its caption. The
 * fixture builds a table of numbers from SQL and a report with a detail band for each record and a
 * page header holding the label. A BeforePrint counter tallies every production, counting passes
 * included. A preview handler records each page's label text. The tests check how many productions
 * run, what MaxPage keeps, and how cancels, errors and nested counts leave the report and the
 * caption.
 */
#include <gtest/gtest.h>

#include "ReportFixture.h"
#include "Streaming.h"
#include "UQuickRepVela.h"
#include "UVelaDBText.h"
#include "UVelaSysPage.h"

using namespace vela;

namespace {

// A TQuickRepVela over a table of Rows numbers, one detail band per record, 20 records a page,
// a page-number label in the page header. Preview hands the pages to a handler that notes the
// page labels' texts.
class VelaReport : public ::testing::Test {
protected:
    // Form owns every component MakeReport creates, so they are freed together when the fixture
    // ends.
    TTempDir Dir{"vela-report"};
    std::unique_ptr<TComponent> Form = std::make_unique<TComponent>(nullptr);
    TQuickRepVela* Report = nullptr;
    TVelaSysPage* PageLabel = nullptr;
    // Incremented once per production by BeforePrint, so a first Preview that counts and then
    // produces pages makes it 2.
    int Productions = 0;
    std::vector<std::vector<std::string>> Previewed;  // per preview: the page label of each page

    // With From == 1 the table is created; otherwise rows are appended, e.g. MakeTable(40, 46)
    // adds 46..85 to the 45 already there.
    void MakeTable(int Rows, int From = 1)
    {
        std::string Sql = From == 1 ? "BEGIN; CREATE TABLE NUMBERS (N INTEGER);" : "BEGIN;";
        for (int I = From; I < From + Rows; ++I) Sql += "INSERT INTO NUMBERS VALUES (" + std::to_string(I) + ");";
        ExecSql(Dir / "NUMBERS.DB", Sql + "COMMIT;");
    }

    // R lets the same bands and label be built on a plain TQuickRep, whose page total then stays
    // 0.
    template <class R = TQuickRepVela> R* MakeReport()
    {
        auto* Rep = new R(Form.get());
        Rep->SetResolution(254);
        auto* T = new TTable(Form.get());
        T->SetDatabaseName(Dir.Path().string());
        T->SetTableName("NUMBERS.DB");
        Rep->SetDataSet(T);
        // Only the FirstPageHeader bit is set, so the header, and with it the page label, prints
        // on page 1 as on the others.
        Rep->SetOptions(TSetValue{1u << FirstPageHeader});
        auto* Header = new TQRBand(Form.get());
        Header->SetParent(Rep);
        Header->SetBandType(rbPageHeader);
        Header->Size().SetValues({170, 1900});
        PageLabel = new TVelaSysPage(Form.get());
        PageLabel->SetParent(Header);
        PageLabel->SetBounds(0, 0, 200, 20);
        // Height 50, left 0, top 0, width 1000 against design bounds of 200 x 20, which gives ky =
        // 2.5.
        PageLabel->Size().SetValues({50, 0, 0, 1000});
        PageLabel->SetCaption("Page : (Page) / (Pages)");
        PageLabel->SetUseVelaFrame(true);
        auto* Detail = new TQRBand(Form.get());
        Detail->SetParent(Rep);
        Detail->SetBandType(rbDetail);
        Detail->Size().SetValues({130, 1900});  // (2970 - 200 - 170) / 130 = 20 a page
        Rep->BeforePrint = [this](TCustomQuickRep*, bool&) { ++Productions; };
        return Rep;
    }

    void SetUp() override
    {
        // at(0) takes the page label as the first text of each page, and throws if a page has
        // none.
        SetQRPreviewHandler([this](TCustomQuickRep& R) {
            std::vector<std::string> Labels;
            for (int Page = 1; Page <= R.QRPrinter()->PageCount(); ++Page)
                Labels.push_back(PageTexts(R.QRPrinter()->Page(Page)).at(0));
            Previewed.push_back(Labels);
        });
    }
    // Removes the handler, which captures this, so it cannot outlive the fixture.
    void TearDown() override { SetQRPreviewHandler(nullptr); }
};

TEST_F(VelaReport, TheFirstPreviewCountsThePagesOnceAndKeepsTheCount)
{
    MakeTable(45);  // 3 pages
    Report = MakeReport();
    EXPECT_TRUE(Report->AutoCalcMaxPage());
    EXPECT_EQ(Report->MaxPage(), 0);
    // AutoCalcMaxPage is on and MaxPage is 0, so Preview counts first and then produces the pages.
    Report->Preview();
    EXPECT_EQ(Productions, 2);
    EXPECT_EQ(Report->MaxPage(), 3);
    ASSERT_EQ(Previewed.size(), 1u);
    EXPECT_EQ(Previewed[0], (std::vector<std::string>{"Page : 1 / 3", "Page : 2 / 3", "Page : 3 / 3"}));
    EXPECT_EQ(PageLabel->Caption(), "Page : (Page) / (Pages)");

    MakeTable(40, 46);  // now 5 pages: the kept count does not notice
    // The total is nonzero and kept, so this Preview runs one production and no count.
    Report->Preview();
    EXPECT_EQ(Productions, 3);
    EXPECT_EQ(Report->MaxPage(), 3);
    EXPECT_EQ(Previewed[1].back(), "Page : 5 / 3");

    Report->CalcMaxPage();  // only an explicit pass counts again
    EXPECT_EQ(Report->MaxPage(), 5);
    EXPECT_EQ(Report->QRPrinter(), nullptr);  // the counting pass keeps no pages
}

// A counting pass cancelled (here by the idle handler, as a preview's Cancel does) counts
// nothing, shows nothing and leaves the report idle; the next Preview counts again. The idle
// handler sees the counting pass named as such, then the production of the pages.
TEST_F(VelaReport, ACancelledCountingPassCountsNothingAndShowsNothing)
{
    // Installs an idle handler for one scope and removes it on exit, so later Previews run without
    // it.
    struct TIdle {
        explicit TIdle(TQRIdleHandler H) { SetQRIdleHandler(std::move(H)); }
        ~TIdle() { SetQRIdleHandler(nullptr); }
    };
    MakeTable(45);  // 3 pages
    Report = MakeReport();
    {
        int Bands = 0;
        TIdle Idle([&](TCustomQuickRep& R) {
            // Cancels on the tenth idle call of the counting pass, before all 45 records are done,
            // so no total is stored.
            if (R.ProductionKind() == pkCount && ++Bands == 10) R.Cancel();
        });
        Report->Preview();
    }
    EXPECT_TRUE(Report->Cancelled());
    EXPECT_EQ(Report->State(), qrIdle);
    EXPECT_EQ(Report->MaxPage(), 0);
    EXPECT_EQ(Report->CountedPages(), 0);
    EXPECT_EQ(Report->QRPrinter(), nullptr);
    EXPECT_TRUE(Previewed.empty());
    EXPECT_EQ(Productions, 1);  // the counting pass only

    std::vector<TQRProductionKind> Kinds;
    {
        TIdle Idle([&](TCustomQuickRep& R) {
            // Records a kind only when it differs from the last one, which turns many idle calls
            // into their order of passes.
            if (Kinds.empty() || Kinds.back() != R.ProductionKind()) Kinds.push_back(R.ProductionKind());
        });
        Report->Preview();
    }
    EXPECT_FALSE(Report->Cancelled());
    EXPECT_EQ(Kinds, (std::vector<TQRProductionKind>{pkCount, pkPages}));
    EXPECT_EQ(Report->MaxPage(), 3);
    EXPECT_EQ(Report->CountedPages(), 3);
    ASSERT_EQ(Previewed.size(), 1u);
    EXPECT_EQ(Previewed[0].back(), "Page : 3 / 3");
}

// The count runs every print as the production does, but its canvas only measures: nothing is
// drawn, no page kept. A framed data text that hides repeated values sees the same records in
// both (its new-value state is updated during the count too).
TEST_F(VelaReport, TheCountDrawsNothingButPrintsEveryRecord)
{
    MakeTable(45);
    ExecSql(Dir / "NUMBERS.DB", "UPDATE NUMBERS SET N = N / 3;");  // each value three times
    Report = MakeReport();
    auto* Value = new TVelaDBText(Form.get());
    Value->SetParent(Report->Bands().back());
    Value->SetBounds(0, 0, 100, 20);
    Value->SetDataSet(Report->DataSet());
    Value->SetDataField("N");
    Value->SetNewValueOnly(true);
    struct TSeen {
        bool Counting, MeasureOnly, Drawn;
        std::string Text;
        bool operator==(const TSeen&) const = default;
    };
    std::vector<TSeen> Seen;
    Value->OnPrint = [&](TObject*, std::string& Text) {
        TQRPrinter* P = Report->QRPrinter();
        // Each call records whether a count is running, whether the canvas only measures, whether
        // it has a page, and the text.
        Seen.push_back({Report->Counting(), P->MeasureOnly(), P->Canvas()->Page() != nullptr, Text});
    };
    Report->Preview();
    EXPECT_EQ(Report->MaxPage(), 3);
    // 45 calls from the counting pass, then 45 from the production.
    ASSERT_EQ(Seen.size(), 90u);
    for (size_t I = 0; I < 45; ++I) {
        // The count and the production must see the same text for each record, which shows
        // NewValueOnly moved on during the count too.
        EXPECT_EQ(Seen[I], (TSeen{true, true, false, Seen[I + 45].Text})) << "record " << I + 1;
        EXPECT_EQ(Seen[I + 45], (TSeen{false, false, true, Seen[I].Text})) << "record " << I + 1;
    }
    EXPECT_FALSE(Report->Counting());
}

TEST_F(VelaReport, WithoutAutoCountTheTotalIsZeroUnlessCounted)
{
    MakeTable(25);
    Report = MakeReport();
    Report->SetAutoCalcMaxPage(false);
    Report->Preview();
    // With auto counting off, only the production runs and the labels show a total of 0.
    EXPECT_EQ(Productions, 1);
    EXPECT_EQ(Previewed.back(), (std::vector<std::string>{"Page : 1 / 0", "Page : 2 / 0"}));
    Report->CalcMaxPage();
    Report->Preview();
    // CalcMaxPage adds one production and the following Preview another, 1 + 1 + 1 = 3.
    EXPECT_EQ(Productions, 3);
    EXPECT_EQ(Previewed.back(), (std::vector<std::string>{"Page : 1 / 2", "Page : 2 / 2"}));
}

TEST_F(VelaReport, TheLibrarysPreviewAndPrintRunNoCountingPass)
{
    MakeTable(25);
    Report = MakeReport();
    // Reached through the library's type, Preview runs as the library's does: no counting pass,
    // and MaxPage stays 0.
    TQuickRep& AsLibraryReport = *Report;
    AsLibraryReport.Preview();
    EXPECT_EQ(Productions, 1);
    EXPECT_EQ(Report->MaxPage(), 0);

    // Printing from a preview window goes through the library's Print, with the kept count.
    Report->PrinterSettings().OutputFile = Dir / "printed.pdf";
    // Replaces the fixture's handler: the preview prints at once through the library's Print.
    SetQRPreviewHandler([&](TCustomQuickRep& R) {
        TCustomQuickRep& Window = R;
        Window.Print();
    });
    Report->Preview();
    EXPECT_EQ(Productions, 4);  // counting pass, preview, print
    EXPECT_EQ(Report->MaxPage(), 2);
    EXPECT_EQ(PageTexts(Report->QRPrinter()->Page(2)).at(0), "Page : 2 / 2");
    EXPECT_TRUE(std::filesystem::exists(Dir / "printed.pdf"));
}

TEST_F(VelaReport, PrintCountsFirstToo)
{
    MakeTable(25);
    Report = MakeReport();
    Report->PrinterSettings().OutputFile = Dir / "printed.pdf";
    // Print counts before producing, 2 productions; the second Print reuses the kept total and
    // adds only 1.
    Report->Print();
    EXPECT_EQ(Productions, 2);
    EXPECT_EQ(Report->MaxPage(), 2);
    EXPECT_EQ(PageTexts(Report->QRPrinter()->Page(2)).at(0), "Page : 2 / 2");
    EXPECT_TRUE(std::filesystem::exists(Dir / "printed.pdf"));
    Report->Print();
    EXPECT_EQ(Productions, 3);
}

TEST_F(VelaReport, AReportOfNoPagesCountsAgainEachTime)
{
    MakeTable(0);
    Report = MakeReport();
    // With no pages the total stays 0, so each Preview counts again: 2 Previews × 2 productions =
    // 4.
    Report->SetPrintIfEmpty(false);
    Report->Preview();
    Report->Preview();
    EXPECT_EQ(Productions, 4);
    EXPECT_EQ(Report->MaxPage(), 0);
    EXPECT_TRUE(Previewed.empty() || Previewed.back().empty());
}

TEST_F(VelaReport, ACountAskedForDuringAProductionCountsAndReleasesNothing)
{
    MakeTable(25);
    Report = MakeReport();
    Report->SetAutoCalcMaxPage(false);
    const TQRPrinter* Running = nullptr;
    PageLabel->OnPrint = [&](TObject*, std::string&) {
        Running = Report->QRPrinter();
        // A count asked for during the production does nothing: MaxPage stays 0 and the running
        // printer and its pages are kept.
        Report->CalcMaxPage();
    };
    Report->Prepare();
    EXPECT_EQ(Report->MaxPage(), 0);
    EXPECT_EQ(Report->QRPrinter(), Running);
    EXPECT_EQ(Report->QRPrinter()->PageCount(), 2);
}

TEST_F(VelaReport, AnErrorInTheCountingPassKeepsTheTotal)
{
    MakeTable(25);
    Report = MakeReport();
    Report->CalcMaxPage();
    ASSERT_EQ(Report->MaxPage(), 2);
    // Makes the next counting pass fail; the earlier total of 2 must survive the error.
    Report->BeforePrint = [](TCustomQuickRep*, bool&) { throw EQRError("no paper"); };
    EXPECT_THROW(Report->CalcMaxPage(), EQRError);
    EXPECT_EQ(Report->MaxPage(), 2);
}

TEST_F(VelaReport, SettingAutoCountToWhatItIsChangesNothingAndTrueIsNotStored)
{
    Report = MakeReport();
    Report->SetName("QR");
    Report->SetAutoCalcMaxPage(true);
    // True is the default and is left out of the stream; False is written.
    EXPECT_EQ(WriteComponentText(*Report).find("AutoCalcMaxPage"), std::string::npos);
    Report->SetAutoCalcMaxPage(false);
    EXPECT_NE(WriteComponentText(*Report).find("AutoCalcMaxPage = False"), std::string::npos);
}

// ---- the page-number label ------------------------------------------------------------------

TEST_F(VelaReport, CaptionMasks)
{
    MakeTable(25);  // 2 pages
    struct TCase {
        const char* Caption;
        const char* Mask;
        const char* Page1;
        const char* Page2;
    };
    // Markers match regardless of case, only the first (Page) is replaced, spaced or longer
    // markers stay as text, and the mask formats both numbers.
    const TCase Cases[] = {
        {"Page : (Page) / (Pages)", "", "Page : 1 / 2", "Page : 2 / 2"},
        {"(page) of (PAGES)", "", "1 of 2", "2 of 2"},
        {"(Pages) pages, this is (Page)", "", "2 pages, this is 1", "2 pages, this is 2"},
        {"(Page) and (Page)", "", "1 and (Page)", "2 and (Page)"},
        {"( Page ) (Pagess)", "", "( Page ) (Pagess)", "( Page ) (Pagess)"},
        {"No marker", "", "No marker", "No marker"},
        {"Page (Page)/(Pages)", "000", "Page 001/002", "Page 002/002"},
        {"p. (Page)", "0.0", "p. 1.0", "p. 2.0"},
    };
    Report = MakeReport();
    for (const TCase& C : Cases) {
        PageLabel->SetCaption(C.Caption);
        PageLabel->SetMaskPageNumber(C.Mask);
        // Counts before each Prepare so (Pages) becomes 2 and not 0.
        Report->CalcMaxPage();
        Report->Prepare();
        EXPECT_EQ(PageTexts(Report->QRPrinter()->Page(1)).at(0), C.Page1) << C.Caption;
        EXPECT_EQ(PageTexts(Report->QRPrinter()->Page(2)).at(0), C.Page2) << C.Caption;
        // Each production puts the caption back with its markers.
        EXPECT_EQ(PageLabel->Caption(), C.Caption);
    }
    // An empty caption prints nothing, and still goes through the framed print (its frame).
    PageLabel->SetCaption("");
    // Transparent, so no background fill: the top side is the only operation left on the page.
    PageLabel->SetTransparent(true);
    PageLabel->Frame().SetDrawTop(true);
    Report->Prepare();
    EXPECT_TRUE(PageTexts(Report->QRPrinter()->Page(1)).empty());
    // The top side: 2.5 report units (one design pixel at ky = 2.5) from the page's top margin.
    EXPECT_EQ(ReadOps(Report->QRPrinter()->Page(1)),
              std::vector<TOp>{FillOp(Rect(100, 100, 1100, 103), {clBlack, bsSolid})});
}

TEST_F(VelaReport, OnAPlainReportTheTotalIsZero)
{
    MakeTable(5);
    // A plain report has no counting pass, so (Pages) prints as 0.
    auto* Plain = MakeReport<TQuickRep>();
    Plain->Prepare();
    EXPECT_EQ(PageTexts(Plain->QRPrinter()->Page(1)).at(0), "Page : 1 / 0");
}

TEST_F(VelaReport, TheCaptionComesBackAlsoAfterAnError)
{
    MakeTable(5);
    Report = MakeReport();
    PageLabel->OnPrint = [](TObject*, std::string& Text) {
        // The handler receives the caption already filled in, with a total of 0 since nothing was
        // counted.
        EXPECT_EQ(Text, "Page : 1 / 0");
        throw EQRError("handler failed");
    };
    EXPECT_THROW(Report->Prepare(), EQRError);
    // The caption comes back even when the handler throws partway through the production.
    EXPECT_EQ(PageLabel->Caption(), "Page : (Page) / (Pages)");
    PageLabel->OnPrint = nullptr;
    Report->Prepare();
    EXPECT_EQ(PageTexts(Report->QRPrinter()->Page(1)).at(0), "Page : 1 / 0");
}

}  // namespace
