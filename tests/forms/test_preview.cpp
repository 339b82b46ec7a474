// The preview window: opening from Preview, navigation by methods and keys, zoom, hairlines at
// every zoom, saving, printing from the window through the report library, progress, and the
// report going away while its pages are shown.
#include <QAbstractScrollArea>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <fstream>
#include <regex>
#include <sstream>

#include "QRBands.h"
#include "Streaming.h"
#include "TestForms.h"

using namespace vela;

using namespace formstest;

namespace {

const char* const TwoPageReport = R"(object Rep: TQuickRep
  Left = 0
  Top = 0
  Width = 794
  Height = 1123
  ReportTitle = 'Two pages'
  object TitleBand1: TQRBand
    Left = 38
    Top = 38
    Width = 718
    Height = 200
    BandType = rbTitle
    object QRShape1: TQRShape
      Left = 0
      Top = 0
      Width = 700
      Height = 190
    end
    object QRShape2: TQRShape
      Left = 100
      Top = 60
      Width = 400
      Height = 100
      Pen.Width = 0
    end
    object QRLabel1: TQRLabel
      Left = 20
      Top = 20
      Width = 300
      Height = 30
      Caption = 'First page'
    end
  end
  object SummaryBand1: TQRBand
    Left = 38
    Top = 238
    Width = 718
    Height = 40
    BandType = rbSummary
    ForceNewPage = True
    object QRLabel2: TQRLabel
      Left = 20
      Top = 8
      Width = 300
      Height = 30
      Caption = 'Second page'
    end
  end
end
)";

int PdfPageCount(const fs::path& File)
{
    std::ifstream In(File, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    const std::string Pdf = S.str();
    const std::regex PageObject(R"(/Type\s*/Page[^s])");
    return static_cast<int>(
        std::distance(std::sregex_iterator(Pdf.begin(), Pdf.end(), PageObject), std::sregex_iterator()));
}

QLabel* PageLabel(TQRStandardPreview& P)
{
    for (QLabel* L : forms_qt::WindowOf(P)->findChildren<QLabel*>())
        if (L->text().contains('/')) return L;
    return nullptr;
}

QWidget* PageView(TQRStandardPreview& P) { return forms_qt::WindowOf(P)->findChild<QScrollArea*>()->widget(); }

class PreviewTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        Root = ReadComponentText(TwoPageReport);
        Report = dynamic_cast<TQuickRep*>(Root.get());
        ASSERT_NE(Report, nullptr);
        Report->AfterPrint = [this](TObject*) { ++Productions; };
    }
    void TearDown() override
    {
        SetQRPrintSetupHook(nullptr);
        SetQRSaveDialogHook(nullptr);
        SetQRProgressDelay(400);
        Root.reset();
        FormsTest::TearDown();
    }
    // Shows the report's pages in a window without waiting (the preview's state alone).
    std::unique_ptr<TQRStandardPreview> ShowNow()
    {
        Report->Prepare();
        auto P = std::make_unique<TQRStandardPreview>(nullptr);
        P->ShowReport(*Report);
        return P;
    }

    std::unique_ptr<TComponent> Root;
    TQuickRep* Report = nullptr;
    int Productions = 0;
};

}  // namespace

// Preview opens the window maximised with the report's title, the pages at 100 %; keys and
// methods move between pages; Save writes what the window shows; Esc closes it, Preview
// returns, and the pages go back to the report.
TEST_F(PreviewTest, PreviewOpensNavigatesSavesAndReturnsOnClose)
{
    bool Checked = false;
    const TQRPrinter* Shown = nullptr;
    Later([&] {
        TQRStandardPreview* P = ActiveQRPreview();
        ASSERT_NE(P, nullptr);
        QWidget* Window = forms_qt::WindowOf(*P);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
        EXPECT_EQ(Window->windowTitle(), "Two pages");
        EXPECT_TRUE(Window->isMaximized());
        EXPECT_EQ(P->WindowState(), wsMaximized);
        EXPECT_EQ(P->PageCount(), 2);
        EXPECT_EQ(P->PageNumber(), 1);
        EXPECT_EQ(P->Zoom(), 100);
        EXPECT_EQ(PageLabel(*P)->text(), "1 / 2");
        Shown = P->QRPrinter();
        // 100 %: the paper at its real size at the screen's resolution (A4 at 96 dpi).
        EXPECT_EQ(PageView(*P)->size(), QSize(794 + 24, 1123 + 24));

        P->NextPage();
        EXPECT_EQ(P->PageNumber(), 2);
        EXPECT_EQ(PageLabel(*P)->text(), "2 / 2");
        P->NextPage();
        EXPECT_EQ(P->PageNumber(), 2);
        const std::pair<Qt::Key, int> Keys[] = {
            {Qt::Key_Home, 1}, {Qt::Key_End, 2}, {Qt::Key_PageUp, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 2}};
        for (auto [Key, Page] : Keys) {
            QTest::keyClick(Window, Key);
            EXPECT_EQ(P->PageNumber(), Page) << Key;
        }

        if (const char* Shot = std::getenv("VELA_PREVIEW_SCREENSHOT")) {
            P->FirstPage();
            P->ZoomToFit();
            QCoreApplication::processEvents();
            Window->grab().save(Shot);
        }

        SetQRSaveDialogHook([&](TQRStandardPreview&, const std::string& Suggested) {
            EXPECT_EQ(Suggested, "Two pages.pdf");
            return (Dir / "saved.pdf").string();
        });
        QTest::keyClick(Window, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(PdfPageCount(Dir / "saved.pdf"), 2);
        Checked = true;
        QTest::keyClick(Window, Qt::Key_Escape);
    });
    Report->Preview();
    EXPECT_TRUE(Checked);
    EXPECT_EQ(ActiveQRPreview(), nullptr);
    EXPECT_EQ(Productions, 1);
    EXPECT_EQ(Report->QRPrinter(), Shown);
}

// Print in the window asks for the printer (here a hook that chooses a PDF file), and the
// report library produces the report once more into it; the window keeps showing its own
// pages, the report keeps its settings and the newer printer. A cancelled choice prints nothing.
TEST_F(PreviewTest, PrintFromWindowProducesReportAgain)
{
    bool Cancel = true;
    int Asked = 0;
    SetQRPrintSetupHook([&](TQRStandardPreview& P, TQRPrinterSettings& S) {
        ++Asked;
        EXPECT_EQ(P.PageCount(), 2);
        S.OutputFile = (Dir / "printed.pdf").string();
        S.FirstPage = 2;
        return !Cancel;
    });
    const TQRPrinter* Shown = nullptr;
    Later([&] {
        TQRStandardPreview* P = ActiveQRPreview();
        ASSERT_NE(P, nullptr);
        Shown = P->QRPrinter();
        P->PrintReport();
        EXPECT_EQ(Productions, 1);
        EXPECT_FALSE(fs::exists(Dir / "printed.pdf"));
        Cancel = false;
        QWidget* Window = forms_qt::WindowOf(*P);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
        QTest::keyClick(Window, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(Productions, 2);
        EXPECT_EQ(PdfPageCount(Dir / "printed.pdf"), 1);  // from page 2
        EXPECT_EQ(P->QRPrinter(), Shown);
        EXPECT_EQ(P->PageCount(), 2);
        P->Close();
    });
    Report->Preview();
    EXPECT_EQ(Asked, 2);
    EXPECT_EQ(Report->PrinterSettings().OutputFile, "");
    EXPECT_EQ(Report->PrinterSettings().FirstPage, 0);
    ASSERT_NE(Report->QRPrinter(), nullptr);
    EXPECT_NE(Report->QRPrinter(), Shown);
}

// Print in the window sends the job the chosen settings make, paper source included, to the
// printer (here the spooler hook that stands for it).
TEST_F(PreviewTest, PrintFromWindowTakesThePaperSourceChosen)
{
    SetQRPrintSetupHook([&](TQRStandardPreview&, TQRPrinterSettings& S) {
        S.PrinterName = "Office";
        S.OutputBin = Cassette;
        return true;
    });
    std::vector<TPrintOptions> Jobs;
    SetPrintSpooler([&](TPageSpan, const TPrintOptions& O) { Jobs.push_back(O); });
    Later([&] {
        ASSERT_NE(ActiveQRPreview(), nullptr);
        ActiveQRPreview()->PrintReport();
        ActiveQRPreview()->Close();
    });
    Report->Preview();
    SetPrintSpooler(nullptr);
    ASSERT_EQ(Jobs.size(), 1u);
    EXPECT_EQ(Jobs[0].PrinterName, "Office");
    EXPECT_EQ(Jobs[0].PaperSource, static_cast<int>(Cassette));
    EXPECT_EQ(Report->PrinterSettings().OutputBin, First);  // the report's own settings are kept
}

// Zoom steps and limits, the fit states, and hairlines that stay one screen pixel at every zoom.
TEST_F(PreviewTest, ZoomKeepsHairlinesVisible)
{
    auto P = ShowNow();
    P->ZoomIn();
    EXPECT_EQ(P->Zoom(), 125);
    P->ZoomOut();
    P->ZoomOut();
    EXPECT_EQ(P->Zoom(), 75);
    P->SetZoom(3);
    EXPECT_EQ(P->Zoom(), 10);
    P->SetZoom(5000);
    EXPECT_EQ(P->Zoom(), 800);
    EXPECT_EQ(P->ZoomState(), zsPercent);

    auto* Area = forms_qt::WindowOf(*P)->findChild<QScrollArea*>();
    P->ZoomToFit();
    EXPECT_EQ(P->ZoomState(), zsFitPage);
    EXPECT_LE(PageView(*P)->width(), Area->maximumViewportSize().width());
    EXPECT_LE(PageView(*P)->height(), Area->maximumViewportSize().height());
    EXPECT_GT(PageView(*P)->height(), Area->maximumViewportSize().height() - 30);

    // The left sides of QRShape1 (a pen 1 design pixel wide, 6 printer pixels) and of QRShape2
    // (a hairline), on the rows through the rectangles' middles: always at least one screen pixel;
    // the hairline exactly one.
    const TRecordedPage& Page = P->QRPrinter()->Page(1);
    struct TSide {
        double X, Y;  // report units
    };
    const double K = 254 / 96.0;
    const TSide Sides[] = {{100, 100 + 190 * K / 2}, {100 + 100 * K, 100 + (60 + 50) * K}};
    for (int Zoom : {10, 25, 50, 100, 200, 300}) {
        SCOPED_TRACE(Zoom);
        P->SetZoom(Zoom);
        const QImage Img = PageView(*P)->grab().toImage();
        const double S = Zoom / 100.0 * 96 / Page.Dpi();
        for (size_t I = 0; I < std::size(Sides); ++I) {
            const int X = 12 + static_cast<int>(Sides[I].X * 600 / 254 * S);
            const int Y = 12 + static_cast<int>(Sides[I].Y * 600 / 254 * S);
            int Dark = 0;
            for (int Dx = -4; Dx <= 4; ++Dx) Dark += qRed(Img.pixel(X + Dx, Y)) < 64;
            if (I == 1)
                EXPECT_EQ(Dark, 1) << "hairline at " << X << "," << Y;
            else
                EXPECT_EQ(Dark, std::max(1, static_cast<int>(std::lround(6 * S)))) << "line at " << X << "," << Y;
        }
    }
}

// Save by the name's extension: a PDF of the pages, one PNG or SVG a page; another extension
// is an error naming the file.
TEST_F(PreviewTest, SaveWritesThePagesShown)
{
    auto P = ShowNow();
    P->SaveToFile((Dir / "r.pdf").string());
    EXPECT_EQ(PdfPageCount(Dir / "r.pdf"), 2);
    P->SaveToFile((Dir / "r.png").string());
    EXPECT_EQ(QImageReader(QString::fromStdString((Dir / "r-002.png").string())).size(), QSize(4961, 7016));
    P->SaveToFile((Dir / "r.SVG").string());
    EXPECT_TRUE(fs::exists(Dir / "r-001.SVG") && fs::exists(Dir / "r-002.SVG"));
    try {
        P->SaveToFile((Dir / "r.doc").string());
        ADD_FAILURE() << "no error";
    } catch (const EOutputError& E) {
        EXPECT_NE(std::string(E.what()).find("r.doc': the name should end in .pdf, .png or .svg"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(Dir / "r.doc"));
}

// The report going away while its pages are shown: the window keeps them, can no longer print.
TEST_F(PreviewTest, ReportFreedWhileShown)
{
    auto P = ShowNow();
    const TQRPrinter* Shown = P->QRPrinter();
    Root.reset();
    Report = nullptr;
    EXPECT_EQ(P->Report(), nullptr);
    EXPECT_EQ(P->QRPrinter(), Shown);
    P->PrintReport();  // nothing to print with
    P->NextPage();
    EXPECT_EQ(P->PageNumber(), 2);
    P->Close();
    P.reset();
}

// The progress window shows while a production runs longer than the delay (0 here: from the
// first page) and is gone when the preview opens; with a long delay a production shows none.
TEST_F(PreviewTest, ProgressShowsDuringLongProductions)
{
    bool SeenDuring = false;
    auto* Band = dynamic_cast<TQRCustomBand*>(Report->FindComponent("SummaryBand1"));
    ASSERT_NE(Band, nullptr);
    Band->BeforePrint = [&](TQRCustomBand*, bool&) { SeenDuring = QRProgressShowing(); };

    SetQRProgressDelay(60000);
    Report->Prepare();
    EXPECT_FALSE(SeenDuring);

    // Timers run while the progress window shows: the check is set up once production is over.
    SetQRProgressDelay(0);
    bool SeenInPreview = true;
    Report->AfterPrint = [&](TObject*) {
        Later([&] {
            SeenInPreview = QRProgressShowing();
            ASSERT_NE(ActiveQRPreview(), nullptr);
            ActiveQRPreview()->Close();
        });
    };
    Report->Preview();
    EXPECT_TRUE(SeenDuring);
    EXPECT_FALSE(SeenInPreview);
}

// Ending the application while a preview waits makes Preview return (no Run here).
TEST_F(PreviewTest, TerminateEndsThePreviewsWait)
{
    Later([] { Application->Terminate(); });
    Report->Preview();
    EXPECT_EQ(ActiveQRPreview(), nullptr);
    // A terminated application opens no more previews; the pages stay with the report.
    Report->Preview();
    ASSERT_NE(Report->QRPrinter(), nullptr);
    EXPECT_EQ(ActiveQRPreview(), nullptr);
}
