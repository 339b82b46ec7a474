// The report printer: unit conversions, pages and their output.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <sstream>

#include "QRPrinter.h"
#include "TestFiles.h"

using namespace vela;

namespace {

// Each row of Cases gives, for one resolution, the pixels for every entry of Values, and all four
// conversions must agree. At 96 dpi, 2100 gives 2100 * 96 / 254 = 793.7, so 794; 1.5 gives 0.567,
// so 1.
TEST(QRPrinter, ConversionsRoundHalvesAwayFromZero)
{
    // At 254 dpi a value maps to itself, so 0.5, 2.5 and 10.5 and their negatives are exact ties
    // there: 2.5 must give 3 and -2.5 give -3, where rounding half to even would give 2 and -2.
    const long double Values[] = {0,     1,      0.5L, -0.5L, 1.5L, 2.5L,   -2.5L,    127,  -127,
                                  10.5L, -10.5L, 0.2L, 2100,  2970, -0.21L, 1234.56L, 0.49L};
    const struct {
        int Dpi;
        std::vector<int> Expected;  // v * dpi / 254, rounded half away from zero
    } Cases[] = {
        {96, {0, 0, 0, 0, 1, 1, -1, 48, -48, 4, -4, 0, 794, 1123, 0, 467, 0}},
        {254, {0, 1, 1, -1, 2, 3, -3, 127, -127, 11, -11, 0, 2100, 2970, 0, 1235, 0}},
        {300, {0, 1, 1, -1, 2, 3, -3, 150, -150, 12, -12, 0, 2480, 3508, 0, 1458, 1}},
        {600, {0, 2, 1, -1, 4, 6, -6, 300, -300, 25, -25, 0, 4961, 7016, 0, 2916, 1}},
        {1200, {0, 5, 2, -2, 7, 12, -12, 600, -600, 50, -50, 1, 9921, 14031, -1, 5833, 2}},
    };
    TQRPrinter P;
    for (const auto& C : Cases) {
        P.SetResolution(C.Dpi);
        for (size_t I = 0; I < std::size(Values); ++I) {
            const long double V = Values[I];
            // Names the value and resolution in a failure, since one expectation runs for 17
            // values at five resolutions.
            SCOPED_TRACE(testing::Message() << static_cast<double>(V) << " at " << C.Dpi << " dpi");
            EXPECT_EQ(P.XPos(V), C.Expected[I]);
            EXPECT_EQ(P.YPos(V), C.Expected[I]);
            EXPECT_EQ(P.XSize(V), C.Expected[I]);
            EXPECT_EQ(P.YSize(V), C.Expected[I]);
        }
    }
    // Against roundl, which rounds halves away from zero by definition: every value of a fine
    // grid, where ties come up often, and thirds and tenths, which are never exact.
    for (const int Dpi : {72, 96, 150, 254, 300, 600, 1200, 2400}) {
        // K / 16 lands on exact halves, and K * 127 / 64 scales to K * dpi / 128 pixels, a tie
        // whenever that ends in a half: at 96 dpi, K = 2 gives 1.5 pixels, so 2.
        P.SetResolution(Dpi);
        for (int K = -40000; K <= 40000; ++K)
            for (const long double V : {K / 16.0L, K / 10.0L, K / 3.0L, K * 127 / 64.0L}) {
                const long double Exact = V * static_cast<long double>(Dpi) / 254.0L;
                // ASSERT ends the test at the first mismatch, as the loops make over two and a
                // half million comparisons.
                ASSERT_EQ(P.XPos(V), static_cast<int>(std::roundl(Exact))) << static_cast<double>(V) << " at " << Dpi;
            }
    }
    // Positions far outside any page are held at MaxPixels, so that their sums cannot overflow;
    // NaN gives 0.
    EXPECT_EQ(P.XPos(1e30L), TQRPrinter::MaxPixels);
    EXPECT_EQ(P.XPos(-1e30L), -TQRPrinter::MaxPixels);
    EXPECT_EQ(P.XPos(std::numeric_limits<long double>::quiet_NaN()), 0);
}

TEST(QRPrinter, PagesAreRecordedAtTheResolutionAndPaperSize)
{
    TQRPrinter P;
    // A new printer starts at 600 dpi on paper of 2100 by 2970 tenths of a millimetre, the A4
    // sheet.
    EXPECT_EQ(P.Resolution(), 600);
    EXPECT_EQ(P.PaperWidth(), 2100);
    EXPECT_EQ(P.PaperLength(), 2970);
    EXPECT_THROW(P.Canvas(), EPrinterError);  // no page yet
    P.NewPage();
    // 2100 * 600 / 254 = 4960.6 rounds to 4961, and 2970 * 600 / 254 = 7015.7 rounds to 7016.
    EXPECT_EQ(P.Page(1).Width(), 4961);
    EXPECT_EQ(P.Page(1).Height(), 7016);
    EXPECT_EQ(P.Page(1).Dpi(), 600);
    EXPECT_EQ(P.Canvas()->Resolution(), 600);
    P.Canvas()->TextOut(10, 10, "one");

    P.SetResolution(254);
    // Paper sizes take fractions: at 254 dpi, 1500.5 is a tie and rounds to 1501 pixels, while the
    // page keeps the exact 150.05 mm.
    P.SetPaperSize(1000, 1500.5L);
    P.NewPage();
    P.Canvas()->MoveTo(1, 1);
    P.Canvas()->LineTo(2, 2);
    EXPECT_EQ(P.PageCount(), 2);
    EXPECT_EQ(P.Page(2).Width(), 1000);
    EXPECT_EQ(P.Page(2).Height(), 1501);
    EXPECT_DOUBLE_EQ(P.Page(2).PaperHeightMM(), 150.05);
    EXPECT_EQ(P.Page(1).OpCount(), 1u);  // the canvas moved on to page 2
    // The move and the line together leave one op on page 2.
    EXPECT_EQ(P.Page(2).OpCount(), 1u);

    // Pages are numbered from 1 to PageCount, so 0 and PageCount + 1 both throw.
    EXPECT_THROW(P.Page(0), EPrinterError);
    EXPECT_THROW(P.Page(3), EPrinterError);
    // Rejected settings throw, and the resolution stays at the 254 set above.
    EXPECT_THROW(P.SetResolution(0), EPrinterError);
    EXPECT_THROW(P.SetPaperSize(0, 100), EPrinterError);
    EXPECT_THROW(P.SetPaperSize(100, std::numeric_limits<long double>::quiet_NaN()), EPrinterError);
    EXPECT_EQ(P.Resolution(), 254);
}

TEST(QRPrinter, DestroyingOrClearingFreesThePages)
{
    // A weak pointer watches the styles the pages share without keeping them alive, so it expires
    // once those pages are gone, by Clear or by the printer's destruction.
    std::weak_ptr<TPageStyles> Styles;
    {
        TQRPrinter P;
        P.NewPage();
        Styles = P.Page(1).SharedStyles();
        P.Clear();
        EXPECT_EQ(P.PageCount(), 0);
        EXPECT_TRUE(Styles.expired());
        P.NewPage();
        Styles = P.Page(1).SharedStyles();
    }
    EXPECT_TRUE(Styles.expired());
}

TEST(QRPrinter, ExportsAllPagesOrARange)
{
    TTempDir Dir("qrprinter");
    TQRPrinter P;
    P.SetResolution(254);
    // At 254 dpi the 500 by 400 paper is 500 by 400 pixels, which the page lines of the ops
    // repeat.
    P.SetPaperSize(500, 400);
    for (int I = 1; I <= 3; ++I) {
        P.NewPage();
        P.Canvas()->TextOut(10, 10, "Page " + std::to_string(I));
    }
    const std::string Ops = P.OpsText({2, 3});
    EXPECT_EQ(Ops.find("page 1 "), std::string::npos);
    // The ops of each page start with a line of page number, width, height and dpi; text ops
    // follow with their position and quoted text.
    EXPECT_NE(Ops.find("page 2 500 400 254\ntext 10 10 "), std::string::npos) << Ops;
    EXPECT_NE(Ops.find("\"Page 3\"\n"), std::string::npos) << Ops;
    std::ostringstream All;
    P.ExportOps(All);
    EXPECT_EQ(All.str().find("page 1 500 400 254\n"), 0u);

    // A range ending in 0 runs to the last page, here pages 2 and 3. Files take the given prefix
    // and a three-digit page number.
    EXPECT_EQ(P.ExportPng(Dir.Path().string() + "/", 0, {2, 0}),
              (std::vector<std::string>{Dir / "page-002.png", Dir / "page-003.png"}));
    EXPECT_EQ(P.ExportSvg(Dir / "one.svg", {3, 3}), (std::vector<std::string>{Dir / "one.svg"}));
    P.SetTitle("Three pages");
    P.ExportPdf(Dir / "all.pdf");
    // Runs only when pdfinfo is installed; the regex allows the padding after the label.
    if (HaveTool("pdfinfo")) {
        int Status = 0;
        const std::string Info = RunTool("pdfinfo '" + (Dir / "all.pdf") + "'", Status);
        EXPECT_TRUE(std::regex_search(Info, std::regex("Pages: +3\n"))) << Info;
        EXPECT_NE(Info.find("Three pages"), std::string::npos) << Info;
    }

    // Each bad range (starting at 0, ending past the last page, reversed or negative) must throw,
    // with a message naming the valid pages 1 to 3.
    for (TPageRange Bad : {TPageRange{0, 2}, TPageRange{2, 4}, TPageRange{3, 2}, TPageRange{-1, 0}}) {
        try {
            P.ExportPdf(Dir / "bad.pdf", Bad);
            ADD_FAILURE() << "range " << Bad.First << "-" << Bad.Last << " accepted";
        } catch (const EPrinterError& E) {
            EXPECT_NE(E.Message().find("1 to 3"), std::string::npos) << E.Message();
        }
    }
    // A printer with no pages has nothing to export. Neither the rejected ranges nor the empty
    // export may leave a file behind.
    TQRPrinter Empty;
    EXPECT_THROW(Empty.ExportPdf(Dir / "empty.pdf"), EPrinterError);
    EXPECT_FALSE(std::filesystem::exists(Dir / "bad.pdf"));
    EXPECT_FALSE(std::filesystem::exists(Dir / "empty.pdf"));
}

}  // namespace

namespace {

// Pages past the store's window go to its temporary file and come back the same, however they
// are read: through the store, through Page, or by an export that takes one page at a time.
TEST(SpoolPageStore, PagesBeyondTheWindowComeBackIdentical)
{
    // With a window of 4, four pages stay in memory, so 16 of the 20 go to the temporary file.
    TSpoolPageStore Store(4);
    auto Styles = std::make_shared<TPageStyles>();
    TCanvas C;
    std::vector<std::string> Expected;
    for (int N = 1; N <= 20; ++N) {
        // All pages share one styles object, which must come back as that same object when a page
        // is read from the file.
        TRecordedPage& Page = Store.Add(std::make_unique<TRecordedPage>(800, 1100, 96, Styles));
        C.SetPage(&Page);
        // Font, style, colour and pen width vary with N, so that pages differ in more than their
        // text: bold on every third page, pen widths 0 to 3. The caption holds characters beyond
        // ASCII.
        C.Font().SetName(N % 2 ? "Arial" : "Times New Roman");
        C.Font().SetStyle(N % 3 ? TFontStyles{} : TFontStyles{fsBold});
        C.Brush().SetColor(static_cast<TColor>(N * 0x010203));
        C.FillRect(Rect(10, 10 + N, 200, 40 + N));
        C.Pen().SetWidth(N % 4);
        C.MoveTo(10, 100);
        C.LineTo(700, 100 + N);
        C.TextRect(Rect(10, 200, 150, 230), 10, 200, "Page " + std::to_string(N) + " — Zoë");
        if (N == 7) C.TextOut(10, 300, std::string(5000, 'x'));  // a long text
        // The expected text is taken while the page is still in memory, before later pages can
        // push it to the file.
        Expected.push_back(Page.OpsText(N));
    }
    EXPECT_EQ(Store.Count(), 20);
    EXPECT_EQ(Store.SpooledCount(), 16);
    for (int N = 20; N >= 1; --N) {  // backwards too: each read seeks
        const auto Page = Store.Get(N);
        ASSERT_TRUE(Page) << N;
        EXPECT_EQ(Page->OpsText(N), Expected[static_cast<size_t>(N - 1)]) << "page " << N;
        EXPECT_EQ(Page->Width(), 800);
        EXPECT_EQ(&Page->Styles(), Styles.get());
    }
    // A number outside 1 to Count gives a null page, not an error.
    EXPECT_EQ(Store.Get(0), nullptr);
    EXPECT_EQ(Store.Get(21), nullptr);
    Store.Clear();
    EXPECT_EQ(Store.Count(), 0);
}

TEST(SpoolPageStore, ADamagedStoredPageIsAnError)
{
    // A page saved and loaded must record the same ops. Loading takes no styles here.
    TRecordedPage Page(100, 100, 96);
    std::string Data = Page.Save();
    EXPECT_EQ(TRecordedPage::Load(Data, nullptr)->OpsText(1), Page.OpsText(1));
    // Each of these must throw: empty data, junk, half of the saved bytes, and the saved bytes
    // with three overwritten from offset 5.
    for (std::string Bad : {std::string(), std::string("abc"), Data.substr(0, Data.size() / 2),
                            std::string(Data).replace(5, 3, "\xFF\xFF\xFF")})
        EXPECT_THROW(TRecordedPage::Load(Bad, nullptr), EInvalidGraphicOperation) << Bad.size();
}

// A printer of more pages than its store keeps in memory exports them all, the PDF taking them
// one at a time.
TEST(SpoolPageStore, APrinterExportsMorePagesThanItsWindow)
{
    TTempDir Dir("spool-export");
    TQRPrinter P;
    P.SetResolution(96);
    // Twice the default window plus five pages makes the store spool pages, whichever ones its
    // window keeps.
    const int Pages = TSpoolPageStore::DefaultWindow * 2 + 5;
    for (int N = 1; N <= Pages; ++N) {
        P.NewPage();
        P.Canvas()->Font().SetName("Arial");
        P.Canvas()->TextOut(50, 50, "Page " + std::to_string(N));
    }
    ASSERT_EQ(P.PageCount(), Pages);
    EXPECT_NE(P.Page(1).OpsText(1).find("\"Page 1\""), std::string::npos);
    std::ostringstream Ops;
    P.ExportOps(Ops);
    EXPECT_NE(Ops.str().find("\"Page " + std::to_string(Pages) + "\""), std::string::npos);
    P.ExportPdf(Dir / "all.pdf");
    if (HaveTool("pdftotext")) {
        int Status = 0;
        // pdftotext -raw writes each page's text followed by a form feed, so the expected text is
        // built the same way, page by page in order.
        const std::string Text = RunTool("pdftotext -raw '" + (Dir / "all.pdf") + "' -", Status);
        std::string Want;
        for (int N = 1; N <= Pages; ++N) Want += "Page " + std::to_string(N) + "\n\f";
        EXPECT_EQ(Text, Want);
    }
}

}  // namespace
