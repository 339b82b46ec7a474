// What a report does with values outside reason, with the problems it cannot print around, and
// how its print job is made.
#include <gtest/gtest.h>

#include "PageOutput.h"
#include "QRRegister.h"
#include "ReportFixture.h"
#include "Streaming.h"

using namespace vela;

namespace {

// Paper sides are given in tenths of a millimetre: 100 is the 10 mm floor and 50800 the 5080 mm
// ceiling, both taken, while 1 is refused as 0.1 mm and 50801 as 5080.1 mm, and 1e31 shows as 1E30
// mm in the message.
TEST(PageSetup, PaperSidesLieBetweenTenMillimetresAndTwoHundredInches)
{
    const struct {
        int Index;
        long double Value;
        // An empty message marks a value the page must take; any other is a piece the refusal's
        // text must contain.
        const char* Message;  // empty: taken
    } Cases[] = {
        {TQRPage::ValueWidth, 100, ""},
        {TQRPage::ValueLength, 50800, ""},
        {TQRPage::ValueWidth, 1, "The paper's width must lie between 10 and 5080 mm, not 0.1 mm"},
        {TQRPage::ValueLength, 50801, "The paper's length must lie between 10 and 5080 mm, not 5080.1 mm"},
        {TQRPage::ValueLength, 1e31L, "not 1E30 mm"},
        {TQRPage::ValueWidth, 0, "not 0 mm"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(static_cast<double>(C.Value));
        TQRPage Page;
        if (*C.Message == 0) {
            // A taken value must read back unchanged from GetValue.
            Page.SetValue(C.Index, C.Value);
            EXPECT_EQ(Page.GetValue(C.Index), C.Value);
            continue;
        }
        // A refused value must throw EConvertError and leave both sides at the page's defaults of
        // 2100 and 2970.
        try {
            Page.SetValue(C.Index, C.Value);
            ADD_FAILURE() << "taken";
        } catch (const EConvertError& E) {
            EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
        }
        EXPECT_EQ(Page.PageWidth(), 2100);  // the page is as it was
        EXPECT_EQ(Page.PageLength(), 2970);
    }

    // The printer holds to the same sides, and a form that asks for others is not read.
    TQRPrinter P;
    // The printer takes the same tenths: 99 lies just under the floor, 1e30 far over the ceiling,
    // and 50800 by 100 sits exactly on both bounds.
    EXPECT_THROW(P.SetPaperSize(99, 2970), EPrinterError);
    EXPECT_THROW(P.SetPaperSize(2100, 1e30L), EPrinterError);
    P.SetPaperSize(50800, 100);
    RegisterReportClasses();
    try {
        ReadComponentText(
            "object R: TQuickRep\n  Page.PaperSize = Custom\n  Page.Values = (100 100000 100 2100 100 100 0)\nend\n");
        ADD_FAILURE() << "read";
    } catch (const EReadError& E) {
        EXPECT_NE(
            std::string(E.what()).find("line 3: invalid value for property Page.Values: The paper's length must lie "
                                       "between 10 and 5080 mm, not 10000 mm"),
            std::string::npos)
            << E.what();
    }
}

TEST(DesignBounds, ReachAMillionPixelsAndPositionsFarOffThePageStayInRange)
{
    TControl C(nullptr);
    // Left at minus the bound, Top and Width at the bound and Height at zero are all taken; one
    // past the bound, or the largest int as a width, is refused.
    C.SetBounds(-MaxDesignBound, MaxDesignBound, MaxDesignBound, 0);
    EXPECT_THROW(C.SetLeft(MaxDesignBound + 1), EConvertError);
    EXPECT_THROW(C.SetWidth(2147483647), EConvertError);
    EXPECT_EQ(C.Left(), -MaxDesignBound);  // unchanged by a refused value
    RegisterReportClasses();
    try {
        ReadComponentText("object R: TQuickRep\n  Left = 2147483647\nend\n");
        ADD_FAILURE() << "read";
    } catch (const EReadError& E) {
        EXPECT_NE(std::string(E.what()).find("line 2: invalid value for property Left: Design bounds lie within"),
                  std::string::npos)
            << E.what();
    }

    // Sizes far outside the page print (off the page) without the pixel arithmetic overflowing.
    TReportRig Rig;
    TQRBand* Band = Rig.AddBand(rbTitle, 100);
    // 1e30 and -1e30 lie beyond any int and 4e9 beyond a 32-bit one; centring and the left and
    // right frame sides make the labels' pixel positions get worked out, yet all three captions
    // still reach the page.
    for (const long double Far : {1e30L, -1e30L, 4e9L}) {
        auto* L = Rig.Add<TQRLabel>(Band, Far, Far, Far, 50);
        L->SetCaption("far");
        L->SetAlignment(taCenter);
        L->Frame().SetDrawLeft(true);
        L->Frame().SetDrawRight(true);
    }
    Rig.Report->Prepare();
    EXPECT_EQ(PageTexts(Rig.Report->QRPrinter()->Page(1)).size(), 3u);
}

// Each warning is recorded as the name of the component it concerns plus its message, so a whole
// production's warnings can be compared at once.
class Warnings : public ::testing::Test {
protected:
    struct TTold {
        std::string Component, Message;
        bool operator==(const TTold&) const = default;
    };
    void SetUp() override
    {
        Rig.Report->OnWarning = [this](TCustomQuickRep& R, TComponent& C, const std::string& M) {
            // The handler is handed the report that raised the warning.
            EXPECT_EQ(&R, Rig.Report);
            Told.push_back({C.Name(), M});
        };
    }
    TReportRig Rig;
    std::vector<TTold> Told;
};

TEST_F(Warnings, ExpressionErrorsAreToldOnceAProductionAndStillPrint)
{
    TQRBand* Detail = Rig.AddBand(rbDetail, 100);
    auto* Bad = Rig.Add<TQRExpr>(Detail, 0, 0, 1000, 50);
    Bad->SetName("Bad");
    Bad->SetExpression("1 +");
    auto* Good = Rig.Add<TQRExpr>(Detail, 0, 50, 1000, 50);
    Good->SetExpression("1 + 1");
    auto* Group = new TQRGroup(Rig.Form.get());
    Group->SetName("Group");
    Group->SetParent(Rig.Report);
    Group->SetExpression("NoSuchField");
    // Two productions in a row: each tells every error once, so the list holds the pair twice, the
    // group's warning before the expression's.
    Rig.Report->Prepare();
    Rig.Report->Prepare();
    const std::vector<TTold> Once = {
        {"Group", "group expression 'NoSuchField' gives an error: Unknown name NoSuchField"},
        {"Bad", "expression '1 +' gives an error: Unexpected end of expression"},
    };
    EXPECT_EQ(Told, (std::vector<TTold>{Once[0], Once[1], Once[0], Once[1]}));
    // The broken expression still prints, showing its error text where a value would be.
    EXPECT_NE(PageTexts(Rig.Report->QRPrinter()->Page(1)).front().find("Unexpected end of expression"),
              std::string::npos);

    // Outside a production nobody is told; without OnWarning the handler of every report is.
    Told.clear();
    // Evaluating outside a production yields an error value without calling any handler.
    EXPECT_EQ(Bad->GetValue().Kind, resError);
    EXPECT_TRUE(Told.empty());
    std::vector<std::string> Global;
    // With the report's OnWarning cleared, the handler set for every report receives the warnings;
    // it is cleared again so later tests start without it.
    SetQRWarningHandler([&](TCustomQuickRep&, TComponent& C, const std::string&) { Global.push_back(C.Name()); });
    Rig.Report->OnWarning = nullptr;
    Rig.Report->Prepare();
    SetQRWarningHandler(nullptr);
    EXPECT_EQ(Global, (std::vector<std::string>{"Group", "Bad"}));
}

TEST_F(Warnings, BandsThatCanNeverPrintAndTextsWithNoDataSet)
{
    TQRBand* Title = Rig.AddBand(rbTitle, 100);
    Title->SetName("Title");
    // Each child band gets a label captioned with its own name, so the page's texts show which
    // bands printed.
    auto Child = [&](const std::string& Name) {
        auto* C = new TQRChildBand(Rig.Form.get());
        C->SetName(Name);
        C->SetParent(Rig.Report);
        C->Size().SetHeight(100);
        Rig.Add<TQRLabel>(C, 0, 0, 100, 50)->SetCaption(Name);
        return C;
    };
    TQRChildBand* Fine = Child("Fine");
    Fine->SetParentBand(Title);
    TQRChildBand* A = Child("A");
    TQRChildBand* B = Child("B");
    // A and B name each other as parent band, a cycle neither can print from.
    A->SetParentBand(B);
    B->SetParentBand(A);
    Child("Orphan");
    // Stranger belongs to another report, so a child naming it as parent never prints here.
    auto* Other = new TQuickRep(Rig.Form.get());
    Other->SetName("Other");
    auto* Stranger = new TQRBand(Rig.Form.get());
    Stranger->SetName("Stranger");
    Stranger->SetParent(Other);
    Child("Away")->SetParentBand(Stranger);
    auto* NoData = Rig.Add<TQRDBText>(Title, 0, 0, 100, 50);
    NoData->SetName("NoData");
    NoData->SetDataField("Name");

    Rig.Report->Prepare();
    EXPECT_EQ(Told, (std::vector<TTold>{
                        {"A", "its ParentBand references form a cycle (A -> B -> A): it never prints"},
                        {"B", "its ParentBand references form a cycle (B -> A -> B): it never prints"},
                        {"Orphan", "a child band with no ParentBand never prints"},
                        {"Away", "its ParentBand Stranger is not a band of this report: it never prints"},
                        {"NoData", "a data-field text with no DataSet prints nothing"},
                    }));
    // Only Fine, the child of Title, prints; the NoData text on Title prints nothing.
    EXPECT_EQ(PageTexts(Rig.Report->QRPrinter()->Page(1)), (std::vector<std::string>{"Fine"}));
}

// Every way of printing a report builds its job from the report's printer settings.
TEST(PrintJob, ComesFromThePrinterSettings)
{
    std::vector<TPrintOptions> Jobs;
    std::vector<size_t> PageCounts;
    // The spooler records each job's options and page count in place of printing.
    SetPrintSpooler([&](TPageSpan Pages, const TPrintOptions& O) {
        Jobs.push_back(O);
        PageCounts.push_back(Pages.size());
    });
    TReportRig Rig;
    Rig.Report->SetReportTitle("Salaries");
    // Each of the three titles forces a new page, giving three pages.
    for (int I = 0; I < 3; ++I) Rig.AddBand(rbTitle, 100)->SetForceNewPage(true);
    TQRPrinterSettings& S = Rig.Report->PrinterSettings();
    S.PrinterName = "Office";
    S.Copies = 2;
    S.Duplex = true;
    S.OutputBin = Manual;
    // A first page of 2 with no last page set sends pages 2 and 3.
    S.FirstPage = 2;
    Rig.Report->Print();
    SetPrintSpooler(nullptr);

    ASSERT_EQ(Jobs.size(), 1u);
    EXPECT_EQ(Jobs[0].PrinterName, "Office");
    EXPECT_EQ(Jobs[0].Copies, 2);
    // Duplex set to true becomes long-side duplex in the job.
    EXPECT_EQ(Jobs[0].Duplex, TDuplexMode::LongSide);
    EXPECT_EQ(Jobs[0].PaperSource, static_cast<int>(Manual));
    EXPECT_EQ(Jobs[0].DocumentName, "Salaries");
    EXPECT_EQ(PageCounts[0], 2u);  // pages 2 and 3

    // The job alone: pages cut to those there are, none when the range starts past them.
    std::optional<TQRPrintJob> Job = Rig.Report->PrintJob();
    ASSERT_TRUE(Job);
    EXPECT_EQ(Job->Pages.First, 2);
    // Last stays 0 when no last page is set, and again when the asked last page, 9, lies past the
    // three pages.
    EXPECT_EQ(Job->Pages.Last, 0);
    const TPageRange Asked{3, 9};
    EXPECT_EQ(Rig.Report->PrintJob(&Asked)->Pages.Last, 0);
    S.FirstPage = 4;
    // A first page of 4 lies past the three pages, so there is no job.
    EXPECT_FALSE(Rig.Report->PrintJob());
}

}  // namespace
