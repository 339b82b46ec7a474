// The preview window: opening from Preview, navigation by methods and keys, zoom, hairlines at
// every zoom, saving, printing from the window through the report library, progress, and the
// report going away while its pages are shown.
#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <fstream>
#include <regex>
#include <sstream>

#include "DB.h"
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

QLabel* LabelWith(TQRStandardPreview& P, const QString& Start)
{
    for (QLabel* L : forms_qt::WindowOf(P)->findChildren<QLabel*>())
        if (L->text().startsWith(Start)) return L;
    return nullptr;
}

QAbstractScrollArea* ViewArea(TQRStandardPreview& P)
{
    return forms_qt::WindowOf(P)->findChild<QAbstractScrollArea*>();
}
QWidget* PageView(TQRStandardPreview& P) { return ViewArea(P)->viewport(); }

QLineEdit* PageField(TQRStandardPreview& P) { return forms_qt::WindowOf(P)->findChild<QLineEdit*>(); }

QComboBox* ZoomField(TQRStandardPreview& P) { return forms_qt::WindowOf(P)->findChild<QComboBox*>(); }

QAction* ActionNamed(TQRStandardPreview& P, const QString& Text)
{
    for (QAction* A : forms_qt::WindowOf(P)->actions())
        if (A->text() == Text) return A;
    return nullptr;
}

// A report of 42 pages, one a record of the sample table beside the test program.
const char* const LongReport = R"(object Rep: TQuickRep
  Left = 0
  Top = 0
  Width = 794
  Height = 1123
  DataSet = Table1
  ReportTitle = 'Long'
  object Table1: TTable
    TableName = 'EMPLOYEE.DB'
  end
  object DetailBand1: TQRBand
    Left = 38
    Top = 38
    Width = 718
    Height = 900
    BandType = rbDetail
    object QRShape1: TQRShape
      Left = 0
      Top = 0
      Width = 700
      Height = 800
    end
  end
end
)";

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

// Preview opens the window maximised with the report's title, the pages at Fit page; keys and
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
        EXPECT_EQ(P->ZoomState(), zsFitPage);
        EXPECT_TRUE(ActionNamed(*P, "Fit page")->isChecked());
        EXPECT_FALSE(ActionNamed(*P, "Fit width")->isChecked());
        EXPECT_EQ(PageField(*P)->text(), "1");
        EXPECT_NE(LabelWith(*P, "/ 2"), nullptr);
        EXPECT_NE(LabelWith(*P, "Page 1 of 2"), nullptr);
        Shown = P->QRPrinter();
        // 100 %: the paper at its real size at the screen's resolution (A4 at 96 dpi).
        P->Zoom100();
        EXPECT_EQ(P->PageRect(1).Width(), 794);
        EXPECT_EQ(P->PageRect(1).Height(), 1123);
        EXPECT_FALSE(ActionNamed(*P, "Fit page")->isChecked());
        // Tooltips name the shortcuts.
        EXPECT_EQ(ActionNamed(*P, "Next page")->toolTip(), "Next page (PgDown)");
        EXPECT_FALSE(ActionNamed(*P, "Next page")->icon().isNull());

        P->NextPage();
        EXPECT_EQ(P->PageNumber(), 2);
        EXPECT_EQ(PageField(*P)->text(), "2");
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
    P->SetZoom(100);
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

    P->ZoomToFit();
    EXPECT_EQ(P->ZoomState(), zsFitPage);
    const TRect Fit = P->PageRect(1);
    EXPECT_LE(Fit.Width() + 24, PageView(*P)->width());
    EXPECT_LE(Fit.Height() + 24, PageView(*P)->height());
    EXPECT_GT(Fit.Height() + 24, PageView(*P)->height() - 4);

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
        P->FirstPage();
        const QImage Img = PageView(*P)->grab().toImage();
        const double S = Zoom / 100.0 * 96 / Page.Dpi();
        const TRect Paper = P->PageRect(1);
        for (size_t I = 0; I < std::size(Sides); ++I) {
            const int X = Paper.Left + static_cast<int>(Sides[I].X * 600 / 254 * S);
            const int Y = Paper.Top + static_cast<int>(Sides[I].Y * 600 / 254 * S);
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
    // PNG at the resolution chosen (150 dpi unless chosen): A4 at 600 dpi is 4961 x 7016 pixels.
    for (int Dpi : {150, 72, 600}) {
        if (Dpi != 150) P->SetPngResolution(Dpi);
        P->SaveToFile((Dir / "r.png").string());
        EXPECT_EQ(
            QImageReader(QString::fromStdString((Dir / "r-002.png").string())).size(),
            QSize(static_cast<int>(std::ceil(4961 * Dpi / 600.0)), static_cast<int>(std::ceil(7016 * Dpi / 600.0))))
            << Dpi;
    }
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

    SetQRProgressDelay(0);
    Report->Prepare();
    EXPECT_TRUE(SeenDuring);

    // A preview shows the progress of its own production in its window: no progress window.
    bool SeenInPreview = true;
    Later([&] {
        SeenInPreview = QRProgressShowing();
        ASSERT_NE(ActiveQRPreview(), nullptr);
        ActiveQRPreview()->Close();
    });
    Report->Preview();
    EXPECT_FALSE(SeenDuring);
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

// The page field takes a typed number (Enter); the zoom field takes typed values and names, and
// keeps the zoom there is for a text it does not know; Ctrl+wheel zooms about the pointer.
TEST_F(PreviewTest, PageFieldTypedZoomAndCtrlWheel)
{
    auto P = ShowNow();
    QLineEdit* Field = PageField(*P);
    ASSERT_NE(Field, nullptr);
    Field->setFocus();
    Field->selectAll();
    QTest::keyClicks(Field, "2");
    QTest::keyClick(Field, Qt::Key_Return);
    EXPECT_EQ(P->PageNumber(), 2);
    Field->setFocus();
    Field->selectAll();
    QTest::keyClicks(Field, "1");
    QTest::keyClick(Field, Qt::Key_Return);
    EXPECT_EQ(P->PageNumber(), 1);
    Field->setFocus();
    Field->selectAll();
    QTest::keyClicks(Field, "x9");  // the field takes digits only; past the last page: the last
    QTest::keyClick(Field, Qt::Key_Return);
    EXPECT_EQ(P->PageNumber(), 2);
    EXPECT_EQ(Field->text(), "2");

    QComboBox* Zoom = ZoomField(*P);
    ASSERT_NE(Zoom, nullptr);
    const std::pair<const char*, int> Typed[] = {{"150", 150}, {"67 %", 67}, {"33%", 33}, {"5000", 800}};
    for (auto [Text, Percent] : Typed) {
        Zoom->lineEdit()->setFocus();
        Zoom->lineEdit()->selectAll();
        QTest::keyClicks(Zoom->lineEdit(), Text);
        QTest::keyClick(Zoom->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(P->Zoom(), Percent) << Text;
        EXPECT_EQ(P->ZoomState(), zsPercent) << Text;
    }
    EXPECT_TRUE(P->SetZoomText(" Fit Width "));
    EXPECT_EQ(P->ZoomState(), zsFitWidth);
    EXPECT_TRUE(ActionNamed(*P, "Fit width")->isChecked());
    P->SetZoom(100);
    for (const char* Bad : {"abc", "-20", "0", ""}) EXPECT_FALSE(P->SetZoomText(Bad)) << Bad;
    EXPECT_EQ(P->Zoom(), 100);

    // Ctrl+wheel at a point of page 1: the page's point under the pointer stays there.
    P->FirstPage();
    const TRect Before = P->PageRect(1);
    const QPoint At(Before.Left + 300, Before.Top + 200);
    const double Fx = (At.x() - Before.Left) / double(Before.Width()),
                 Fy = (At.y() - Before.Top) / double(Before.Height());
    QWheelEvent Wheel(QPointF(At), QPointF(PageView(*P)->mapToGlobal(At)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(PageView(*P), &Wheel);
    EXPECT_EQ(P->Zoom(), 125);
    EXPECT_EQ(P->PageNumber(), 1);
    const TRect After = P->PageRect(1);
    EXPECT_NEAR(After.Left + Fx * After.Width(), At.x(), 2);
    EXPECT_NEAR(After.Top + Fy * After.Height(), At.y(), 2);
    // A wheel without Ctrl scrolls: the zoom stays.
    QWheelEvent Plain(QPointF(At), QPointF(PageView(*P)->mapToGlobal(At)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(PageView(*P), &Plain);
    EXPECT_EQ(P->Zoom(), 125);
}

// Continuous scrolling lays every page out one below the other and tracks the page in the middle
// of the window; single-page mode shows one; the choice of mode and zoom is kept for the next
// window, which opens at Fit page until another mode is chosen.
TEST_F(PreviewTest, ContinuousScrollingAndTheSettingsKept)
{
    {
        auto P = ShowNow();
        EXPECT_TRUE(P->Continuous());
        EXPECT_EQ(P->ZoomState(), zsFitPage);
        P->SetZoom(100);
        EXPECT_FALSE(P->PageRect(1).IsEmpty());
        EXPECT_EQ(P->PageRect(2).Top, P->PageRect(1).Bottom + 12);
        QScrollBar* V = ViewArea(*P)->verticalScrollBar();
        V->setValue(V->maximum());
        EXPECT_EQ(P->PageNumber(), 2);
        V->setValue(0);
        EXPECT_EQ(P->PageNumber(), 1);
        P->LastPage();
        EXPECT_EQ(P->PageNumber(), 2);
        EXPECT_EQ(P->PageRect(2).Top, 12);

        ActionNamed(*P, "Continuous scrolling")->trigger();
        EXPECT_FALSE(P->Continuous());
        EXPECT_EQ(P->PageNumber(), 2);
        EXPECT_TRUE(P->PageRect(1).IsEmpty());
        EXPECT_FALSE(P->PageRect(2).IsEmpty());
        ActionNamed(*P, "Fit width")->trigger();
        EXPECT_EQ(P->ZoomState(), zsFitWidth);
        P->Close();
    }
    Report->Prepare();
    auto Next = std::make_unique<TQRStandardPreview>(nullptr);
    Next->ShowReport(*Report);
    EXPECT_EQ(Next->ZoomState(), zsFitWidth);
    EXPECT_FALSE(Next->Continuous());
    Next->Close();
}

// The side panel shows a thumbnail a page; clicking one shows its page, and the current page is
// the one selected.
TEST_F(PreviewTest, ThumbnailsShowEveryPageAndGoToTheOneClicked)
{
    auto P = ShowNow();
    auto* Side = forms_qt::WindowOf(*P)->findChild<QListView*>();
    ASSERT_NE(Side, nullptr);
    EXPECT_FALSE(Side->isVisibleTo(forms_qt::WindowOf(*P)));
    ActionNamed(*P, "Page thumbnails")->trigger();
    ASSERT_TRUE(Side->isVisibleTo(forms_qt::WindowOf(*P)));
    ASSERT_EQ(Side->model()->rowCount(), 2);
    const QPixmap Thumb = Side->model()->data(Side->model()->index(1, 0), Qt::DecorationRole).value<QPixmap>();
    EXPECT_EQ(Thumb.width(), 110);
    EXPECT_EQ(Thumb.height(), 156);  // A4
    QTest::qWait(0);
    const QRect Second = Side->visualRect(Side->model()->index(1, 0));
    QTest::mouseClick(Side->viewport(), Qt::LeftButton, Qt::NoModifier, Second.center());
    EXPECT_EQ(P->PageNumber(), 2);
    P->FirstPage();
    EXPECT_EQ(Side->currentIndex().row(), 0);
}

namespace {

// The long report, read with its table, counting the productions.
class LongPreviewTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        Root = ReadComponentText(LongReport);
        Report = dynamic_cast<TQuickRep*>(Root.get());
        ASSERT_NE(Report, nullptr);
        Table = dynamic_cast<TDataSet*>(Root->FindComponent("Table1"));
        ASSERT_NE(Table, nullptr);
        Band = dynamic_cast<TQRCustomBand*>(Root->FindComponent("DetailBand1"));
        ASSERT_NE(Band, nullptr);
    }
    void TearDown() override
    {
        SetQRSaveDialogHook(nullptr);
        SetQRPrintSetupHook(nullptr);
        Root.reset();
        FormsTest::TearDown();
    }
    std::unique_ptr<TComponent> Root;
    TQuickRep* Report = nullptr;
    TDataSet* Table = nullptr;
    TQRCustomBand* Band = nullptr;
};

}  // namespace

// The preview opens before the last page exists: during the production the window shows, the
// pages complete so far are there to look at and to page through, and the rest follow.
TEST_F(LongPreviewTest, ThePreviewOpensBeforeTheLastPageExists)
{
    int SeenPages = -1, SeenPage = 0;
    bool SeenVisible = false, SeenProducing = false;
    Band->BeforePrint = [&](TQRCustomBand*, bool&) {
        if (Report->GetRecordNumber() != 20 || SeenPages >= 0) return;
        TQRStandardPreview* P = ActiveQRPreview();
        ASSERT_NE(P, nullptr);
        // The window has handled its events meanwhile: it shows, with the pages made so far.
        QApplication::processEvents();
        SeenVisible = forms_qt::WindowOf(*P)->isVisible();
        SeenProducing = P->Producing();
        SeenPages = P->PageCount();
        P->SetPageNumber(5);
        SeenPage = P->PageNumber();
    };
    int FinalPages = 0;
    Later([&] {
        ASSERT_NE(ActiveQRPreview(), nullptr);
        FinalPages = ActiveQRPreview()->PageCount();
        EXPECT_FALSE(ActiveQRPreview()->Producing());
        ActiveQRPreview()->Close();
    });
    Report->Preview();
    EXPECT_TRUE(SeenVisible);
    EXPECT_TRUE(SeenProducing);
    EXPECT_EQ(SeenPages, 18);  // pages 1 to 18 complete, 19 being drawn
    EXPECT_EQ(SeenPage, 5);
    EXPECT_EQ(FinalPages, 42);
    ASSERT_NE(Report->QRPrinter(), nullptr);
    EXPECT_EQ(Report->QRPrinter()->PageCount(), 42);
}

// Cancel during the production stops it at the next band: the window keeps the pages made, the
// report, its data set and its printer stay usable, and Preview returns normally once the window
// closes. Closing the window during the production cancels it too.
TEST_F(LongPreviewTest, CancelDuringProduction)
{
    Band->BeforePrint = [&](TQRCustomBand*, bool&) {
        if (Report->GetRecordNumber() != 10) return;
        TQRStandardPreview* P = ActiveQRPreview();
        ASSERT_NE(P, nullptr);
        QPushButton* Cancel = nullptr;
        for (QPushButton* B : forms_qt::WindowOf(*P)->findChildren<QPushButton*>())
            if (B->text() == "Cancel") Cancel = B;
        ASSERT_NE(Cancel, nullptr);
        EXPECT_TRUE(Cancel->isVisible());
        QTest::mouseClick(Cancel, Qt::LeftButton);
    };
    int Pages = 0;
    Later([&] {
        ASSERT_NE(ActiveQRPreview(), nullptr);
        Pages = ActiveQRPreview()->PageCount();
        ActiveQRPreview()->Close();
    });
    EXPECT_NO_THROW(Report->Preview());
    EXPECT_TRUE(Report->Cancelled());
    EXPECT_EQ(Report->State(), qrIdle);
    EXPECT_EQ(Pages, 10);  // the tenth record's band was the last one placed
    EXPECT_FALSE(Table->Active());
    ASSERT_NE(Report->QRPrinter(), nullptr);
    EXPECT_EQ(Report->QRPrinter()->PageCount(), 10);
    Report->QRPrinter()->ExportPdf((Dir / "cancelled.pdf").string());
    EXPECT_EQ(PdfPageCount(Dir / "cancelled.pdf"), 10);

    // The report produces in full again; closing the window mid-way cancels and returns.
    Band->BeforePrint = [&](TQRCustomBand*, bool&) {
        if (Report->GetRecordNumber() == 5) ActiveQRPreview()->Close();
    };
    Report->Preview();
    EXPECT_TRUE(Report->Cancelled());
    EXPECT_EQ(ActiveQRPreview(), nullptr);
    Band->BeforePrint = nullptr;
    Report->Prepare();
    EXPECT_FALSE(Report->Cancelled());
    EXPECT_EQ(Report->QRPrinter()->PageCount(), 42);
}

// Saving and printing show their progress in the window with Cancel: a cancelled save writes no
// file, a cancelled print prints nothing, and the window goes on.
TEST_F(LongPreviewTest, CancelDuringSavingAndPrinting)
{
    Report->Prepare();
    auto P = std::make_unique<TQRStandardPreview>(nullptr);
    P->ShowReport(*Report);
    ASSERT_EQ(P->PageCount(), 42);
    // Cancel once the work has shown its progress.
    int Seen = 0;
    auto CancelSoon = [&] {
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(P->Busy());
            ++Seen;
            P->Cancel();
        });
    };
    SetQRSaveDialogHook([&](TQRStandardPreview&, const std::string&) { return (Dir / "long.pdf").string(); });
    CancelSoon();
    P->SaveReport();
    EXPECT_EQ(Seen, 1);
    EXPECT_FALSE(P->Busy());
    EXPECT_FALSE(fs::exists(Dir / "long.pdf"));
    CancelSoon();
    EXPECT_THROW(P->SaveToFile((Dir / "long.png").string()), EOutputCancelled);
    EXPECT_FALSE(fs::exists(Dir / "long-01.png") || fs::exists(Dir / "long-001.png"));

    SetQRPrintSetupHook([&](TQRStandardPreview&, TQRPrinterSettings& S) {
        S.OutputFile = (Dir / "printed.pdf").string();
        return true;
    });
    CancelSoon();
    P->PrintReport();
    EXPECT_EQ(Seen, 3);
    EXPECT_FALSE(fs::exists(Dir / "printed.pdf"));
    EXPECT_EQ(Report->PrinterSettings().OutputFile, "");

    // Uncancelled, both write every page.
    P->SaveReport();
    EXPECT_EQ(PdfPageCount(Dir / "long.pdf"), 42);
    P->PrintReport();
    EXPECT_EQ(PdfPageCount(Dir / "printed.pdf"), 42);
    P->Close();
}
