// The renderer's library in process: reading forms for rendering, finding the report, producing
// it through the right Preview, and the design view.
#include <algorithm>

#include "DBTables.h"
#include "PageReader.h"
#include "RenderReport.h"
#include "RenderTestUtil.h"
#include "UQuickRepVela.h"

using namespace vela;

namespace {

class RenderLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Data = std::make_unique<TEmployeeFolder>("render-library"); }
    static void TearDownTestSuite() { Data.reset(); }
    static std::unique_ptr<TEmployeeFolder> Data;
};

std::unique_ptr<TEmployeeFolder> RenderLibrary::Data;

template <class T> size_t IndexOf(const std::vector<T>& Items, const T& Item)
{
    return static_cast<size_t>(std::find(Items.begin(), Items.end(), Item) - Items.begin());
}

TEST_F(RenderLibrary, UnknownRootIsAContainerAndUnboundEventsAreWarnedAbout)
{
    std::vector<std::string> Warnings;
    auto Root = ReadReportForm(FormPath("every-printable.dfm"), Data->Path(),
                               [&](const std::string& W) { Warnings.push_back(W); });
    ASSERT_NE(dynamic_cast<TFormContainer*>(Root.get()), nullptr);
    TCustomQuickRep& Report = FindReport(*Root);
    EXPECT_EQ(Report.Name(), "QuickRep1");
    EXPECT_EQ(Report.Parent(), Root.get());
    ASSERT_EQ(Report.Bands().size(), 2u);
    auto Has = [&](const std::string& Part) {
        return std::any_of(Warnings.begin(), Warnings.end(),
                           [&](const std::string& W) { return W.find(Part) != std::string::npos; });
    };
    EXPECT_TRUE(Has("TfrmEvery")) << testing::PrintToString(Warnings);
    EXPECT_TRUE(Has("QRLabel1Print")) << testing::PrintToString(Warnings);
    // The stored Active opened the table in the data folder.
    auto* Table = dynamic_cast<TTable*>(Root->FindComponent("Table1"));
    ASSERT_NE(Table, nullptr);
    EXPECT_TRUE(Table->Active());
    EXPECT_EQ(Table->FileName(), (Data->Dir().Path() / "EMPLOYEE.DB").string());
}

TEST_F(RenderLibrary, TheDataFolderWinsOverAStoredDatabaseName)
{
    TTempDir Dir("render-alias");
    const std::string Form = Dir / "alias.dfm";
    WriteText(Form,
              "object Table1: TTable\n  DatabaseName = 'DBDEMOS'\n  TableName = 'EMPLOYEE.DB'\n  Active = True\nend\n");
    auto Root = ReadReportForm(Form, Data->Path());
    EXPECT_TRUE(dynamic_cast<TTable&>(*Root).Active());
    // Without it the stored name holds, and the error names the form.
    try {
        ReadReportForm(Form);
        FAIL() << "read without the data folder";
    } catch (const EDatabaseError& E) {
        EXPECT_NE(E.Message().find(Form + ": Table1: "), std::string::npos) << E.Message();
        EXPECT_NE(E.Message().find("DBDEMOS"), std::string::npos) << E.Message();
    }
    EXPECT_THROW(ReadReportForm(Form, Dir / "nowhere"), ERenderError);
    EXPECT_THROW(ReadReportForm(Dir / "nothing.dfm"), ERenderError);
}

TEST(FindReport, TheRootOrTheFirstOrTheNamedOne)
{
    RegisterRenderClasses();
    TFormContainer Form(nullptr);
    EXPECT_THROW(FindReport(Form), ERenderError);
    (new TTable(&Form))->SetName("Table1");
    auto* A = new TQuickRep(&Form);
    A->SetName("Alpha");
    auto* B = new TQuickRepVela(&Form);
    B->SetName("Beta");
    EXPECT_EQ(&FindReport(Form), A);
    EXPECT_EQ(&FindReport(Form, "beta"), B);
    try {
        FindReport(Form, "Gamma");
        FAIL();
    } catch (const ERenderError& E) {
        EXPECT_EQ(E.Message(), "the form holds no report named 'Gamma' (its reports: Alpha, Beta)");
    }
    TQuickRep Alone(nullptr);
    EXPECT_EQ(&FindReport(Alone), &Alone);
}

TEST_F(RenderLibrary, AVelaReportIsProducedThroughItsOwnPreview)
{
    auto Root = ReadReportForm(FormPath("vela-page-total.dfm"), Data->Path());
    TCustomQuickRep& Report = FindReport(*Root);
    Report.SetResolution(254);
    int Previous = 0;
    SetQRPreviewHandler([&](TCustomQuickRep&) { ++Previous; });
    std::vector<std::vector<std::string>> Texts;  // of each page
    EXPECT_TRUE(PreviewReport(Report, [&](TCustomQuickRep& R) {
        for (int Page = 1; Page <= R.QRPrinter()->PageCount(); ++Page)
            Texts.push_back(PageTexts(R.QRPrinter()->Page(Page)));
    }));
    // The counting pass ran first: the page labels show the real total.
    EXPECT_EQ(dynamic_cast<TQuickRepVela&>(Report).MaxPage(), 2);
    ASSERT_EQ(Texts.size(), 2u);
    EXPECT_LT(IndexOf(Texts[0], std::string("Page : 1 / 2")), Texts[0].size());
    EXPECT_LT(IndexOf(Texts[1], std::string("Page : 2 / 2")), Texts[1].size());
    // The program's own handler is back.
    ASSERT_TRUE(QRPreviewHandler());
    QRPreviewHandler()(Report);
    EXPECT_EQ(Previous, 1);
    SetQRPreviewHandler(nullptr);
}

TEST_F(RenderLibrary, TheDesignViewPaintsEachControlAtItsBoundsAfterItsParent)
{
    auto Root = ReadReportForm(FormPath("every-printable.dfm"), Data->Path());
    const auto Page = PaintDesign(FindReport(*Root));
    EXPECT_EQ(Page->Width(), 794);
    EXPECT_EQ(Page->Height(), 1123);
    EXPECT_EQ(Page->Dpi(), 96);
    const auto Ops = ReadOps(*Page);
    ASSERT_GT(Ops.size(), 2u);
    const TRect Paper = Rect(0, 0, 794, 1123);
    const TPenState Pen{clBlack, 1, psSolid};
    const TFontState Arial10{"Arial", 10, {}};
    // The report: its paper, then its margins.
    EXPECT_EQ(Ops[0], RectOp(Paper, {clGray, 1, psSolid}, {clWhite, bsSolid}).ClippedTo(Paper));
    EXPECT_EQ(Ops[1], RectOp(Rect(38, 38, 756, 1085), {clSilver, 1, psDot}, {clWhite, bsClear}).ClippedTo(Paper));
    const std::vector<TOp> Expected = {
        // The detail band at its bounds (38, 98), clipped to them and the pixel past them.
        RectOp(Rect(38, 98, 756, 123), {clGray, 1, psDot}, {clWhite, bsClear}).ClippedTo(Rect(38, 98, 757, 124)),
        // Its printables at their bounds on it: a text, a framed one whose right and bottom
        // sides show, and a shape.
        TextOp({98, 102}, {61, 15}, "LastName", Arial10, clBlack).ClippedTo(Rect(98, 102, 218, 119)),
        LineOp({538, 100}, {538, 121}, Pen).ClippedTo(Rect(438, 100, 539, 122)),
        LineOp({438, 121}, {538, 121}, Pen).ClippedTo(Rect(438, 100, 539, 122)),
        EllipseOp(Rect(550, 102, 567, 119), Pen, {clAqua, bsSolid}).ClippedTo(Rect(550, 102, 568, 120)),
    };
    size_t Last = 1;  // after the paper and the margins
    for (const TOp& Op : Expected) {
        const size_t At = IndexOf(Ops, Op);
        ASSERT_LT(At, Ops.size()) << OpLine(Op) << "\n" << Page->OpsText();
        EXPECT_GT(At, Last) << OpLine(Op);  // in painting order
        Last = At;
    }
    // One control's pen, brush or font does not reach the next: the bold navy title is followed
    // by plain black captions.
    EXPECT_LT(IndexOf(Ops, TextOp({67, 72}, {21, 15}, "No.", Arial10, clBlack).ClippedTo(Rect(38, 72, 88, 89))),
              Ops.size());

    TQuickRep Empty(nullptr);
    EXPECT_THROW(PaintDesign(Empty), ERenderError);
}

}  // namespace

namespace {

// vela-render --print builds its job as the report's own Print does: the printer settings'
// paper source, copies and duplex reach the printer.
TEST_F(RenderLibrary, PrintingTakesTheJobOfThePrinterSettings)
{
    auto Root = ReadReportForm(FormPath("every-printable.dfm"), Data->Path());
    TCustomQuickRep& Report = FindReport(*Root);
    TQRPrinterSettings& S = Report.PrinterSettings();
    S.OutputBin = Tractor;
    S.Copies = 3;
    S.Duplex = true;
    std::vector<TPrintOptions> Jobs;
    SetPrintSpooler([&](TPageSpan, const TPrintOptions& O) { Jobs.push_back(O); });
    TRenderOptions Options;
    Options.Dpi = 96;
    Options.Print = true;
    RenderReport(Report, Options);
    SetPrintSpooler(nullptr);
    ASSERT_EQ(Jobs.size(), 1u);
    EXPECT_EQ(Jobs[0].PaperSource, static_cast<int>(Tractor));
    EXPECT_EQ(Jobs[0].Copies, 3);
    EXPECT_EQ(Jobs[0].Duplex, TDuplexMode::LongSide);
}

}  // namespace
