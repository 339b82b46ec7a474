// Output of one two-page display list as PDF, PNG, SVG, text and through the printer path.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>

#include <fstream>
#include <regex>
#include <sstream>

#include "GraphicsQt.h"
#include "PageOutput.h"
#include "TestFiles.h"

using namespace vela;

namespace {

// 100 x 150 mm at 254 dpi: 1000 x 1500 pixels, one pixel a tenth of a millimetre.
class Output : public ::testing::Test {
protected:
    Output() : Dir("output")
    {
        auto Styles = std::make_shared<TPageStyles>();
        for (int I = 0; I < 2; ++I) {
            Pages.push_back(std::make_unique<TRecordedPage>(1000, 1500, 254, Styles));
            Pages.back()->SetPaperSizeMM(100, 150);
        }
        TCanvas C;
        C.SetPage(Pages[0].get());
        C.Brush().SetColor(clRed);
        C.FillRect(Rect(100, 100, 300, 200));
        C.MoveTo(100, 400);
        C.LineTo(900, 400);  // a hairline of width 1
        C.Pen().SetWidth(0);
        C.MoveTo(600, 500);
        C.LineTo(600, 900);  // and of width 0
        C.Pen().SetWidth(5);
        C.Pen().SetColor(clBlue);
        C.Brush().SetColor(clGreen);
        C.Brush().SetStyle(bsBDiagonal);
        C.Rectangle(100, 500, 400, 700);
        C.Pen().SetWidth(1);
        C.Pen().SetColor(clBlack);
        C.Brush().SetColor(clYellow);
        C.Brush().SetStyle(bsSolid);
        C.Ellipse(450, 500, 550, 600);
        C.Font().SetName("Arial");
        C.Font().SetSize(12);
        C.TextOut(100, 250, "Hello PDF");
        C.TextRect(Rect(100, 1000, 160, 1100), 100, 1000, "Clipped away");
        C.Pen().SetStyle(psDot);
        C.MoveTo(100, 1200);
        C.LineTo(900, 1200);

        C.SetPage(Pages[1].get());
        C.Font().SetName("Times New Roman");
        C.Font().SetSize(14);
        C.Font().SetStyle({fsBold});
        C.TextOut(100, 100, "Second page");
        C.Pen().SetStyle(psDash);
        C.MoveTo(100, 300);
        C.LineTo(900, 300);
        for (auto& P : Pages) List.push_back(P.get());
    }

    static bool Dark(const QImage& I, int X, int Y) { return qGray(I.pixel(X, Y)) < 128; }
    static int DarkRowsAt(const QImage& I, int X, int FromY, int ToY)
    {
        int N = 0;
        for (int Y = FromY; Y <= ToY; ++Y) N += Dark(I, X, Y);
        return N;
    }
    static int DarkColumnsAt(const QImage& I, int Y, int FromX, int ToX)
    {
        int N = 0;
        for (int X = FromX; X <= ToX; ++X) N += Dark(I, X, Y);
        return N;
    }
    static void RequireTool(const char* Name)
    {
        if (!HaveTool(Name)) FAIL() << Name << " is missing: scripts/install-deps.sh installs poppler-utils";
    }

    TTempDir Dir;
    std::vector<std::unique_ptr<TRecordedPage>> Pages;
    std::vector<const TRecordedPage*> List;
};

TEST_F(Output, PdfHasThePagesTextAndEmbeddedFonts)
{
    RequireTool("pdfinfo");
    const std::string File = Dir / "out.pdf";
    ExportPdf(List, File, TPdfOptions{"Two pages", "test"});
    int Status = 0;
    const std::string Info = RunTool("pdfinfo '" + File + "'", Status);
    ASSERT_EQ(Status, 0) << Info;
    EXPECT_TRUE(std::regex_search(Info, std::regex("Pages: +2\n"))) << Info;
    EXPECT_TRUE(std::regex_search(Info, std::regex("Title: +Two pages\n"))) << Info;
    std::smatch M;
    ASSERT_TRUE(std::regex_search(Info, M, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts"))) << Info;
    EXPECT_NEAR(std::stod(M[1]), 100 / 25.4 * 72, 0.5);  // whole points in the file
    EXPECT_NEAR(std::stod(M[2]), 150 / 25.4 * 72, 0.5);

    const std::string Text = RunTool("pdftotext '" + File + "' -", Status);
    EXPECT_NE(Text.find("Hello PDF"), std::string::npos) << Text;
    EXPECT_NE(Text.find("Second page"), std::string::npos) << Text;

    const std::string Fonts = RunTool("pdffonts '" + File + "'", Status);
    std::istringstream Lines(Fonts);
    std::string Line;
    int Count = 0;
    std::getline(Lines, Line);
    std::getline(Lines, Line);  // the heading and its rule
    while (std::getline(Lines, Line)) {
        std::istringstream Words(Line);
        std::vector<std::string> W{std::istream_iterator<std::string>(Words), {}};
        ASSERT_GE(W.size(), 7u) << Line;
        EXPECT_EQ(W[W.size() - 5], "yes") << "not embedded: " << Line;
        ++Count;
    }
    EXPECT_EQ(Count, 2) << Fonts;  // Liberation Sans and Liberation Serif Bold
    EXPECT_NE(Fonts.find("LiberationSans"), std::string::npos) << Fonts;
    EXPECT_NE(Fonts.find("LiberationSerif-Bold"), std::string::npos) << Fonts;
}

TEST_F(Output, PdfHairlinesAreOnePrinterPixelWide)
{
    RequireTool("pdftoppm");
    const std::string File = Dir / "hair.pdf";
    ExportPdf(List, File);
    // Rendered at twice the page's resolution a hairline is two pixels wide (a zero-width stroke
    // would stay one pixel wide at any resolution). The page is whole points: a pixel or two less.
    int Status = 0;
    RunTool("pdftoppm -r 508 -aa no -aaVector no -png -f 1 -l 1 -singlefile '" + File + "' '" + (Dir / "hair") + "'",
            Status);
    ASSERT_EQ(Status, 0);
    QImage I(QString::fromStdString(Dir / "hair.png"));
    ASSERT_NEAR(I.width(), 2000, 4);
    ASSERT_NEAR(I.height(), 3000, 4);
    EXPECT_EQ(DarkRowsAt(I, 1000, 790, 810), 2);
    EXPECT_TRUE(Dark(I, 1000, 800) && Dark(I, 1000, 801));
    EXPECT_EQ(DarkColumnsAt(I, 1400, 1190, 1210), 2);
    EXPECT_EQ(QColor(I.pixel(400, 300)), QColor(Qt::red));
}

TEST_F(Output, PngShowsFillsAndOnePixelHairlines)
{
    const auto Files = ExportPng(List, Dir.Path().string() + "/");
    EXPECT_EQ(Dir.Files(), (std::vector<std::string>{"page-001.png", "page-002.png"}));
    ASSERT_EQ(Files.size(), 2u);
    QImage I(QString::fromStdString(Files[0]));
    ASSERT_EQ(I.size(), QSize(1000, 1500));
    EXPECT_EQ(I.dotsPerMeterX(), 10000);  // 254 dpi
    EXPECT_EQ(QColor(I.pixel(200, 150)), QColor(Qt::red));
    EXPECT_EQ(QColor(I.pixel(99, 150)), QColor(Qt::white));
    EXPECT_EQ(QColor(I.pixel(100, 100)), QColor(Qt::red));  // the fill's edges are inside
    EXPECT_EQ(QColor(I.pixel(299, 199)), QColor(Qt::red));
    EXPECT_EQ(QColor(I.pixel(300, 200)), QColor(Qt::white));
    // Hairlines: one pixel across, at the given coordinates.
    EXPECT_EQ(DarkRowsAt(I, 500, 390, 410), 1);
    EXPECT_TRUE(Dark(I, 500, 400));
    EXPECT_EQ(DarkColumnsAt(I, 700, 590, 610), 1);
    EXPECT_TRUE(Dark(I, 600, 700));
    // A 5-pixel pen centred on the outline; a hatch leaves paper between its lines.
    EXPECT_EQ(QColor(I.pixel(100, 600)), QColor(Qt::blue));
    EXPECT_EQ(QColor(I.pixel(98, 600)), QColor(Qt::blue));
    EXPECT_EQ(QColor(I.pixel(97, 600)), QColor(Qt::white));
    int Green = 0, White = 0;
    for (int X = 150; X < 350; ++X) {
        const QColor C(I.pixel(X, 600));
        Green += C == QColor(0, 128, 0);
        White += C == QColor(Qt::white);
    }
    EXPECT_GT(Green, 10);
    EXPECT_GT(White, 50);
    EXPECT_EQ(QColor(I.pixel(500, 550)), QColor(Qt::yellow));  // inside the ellipse
    // Text is there (dark pixels in its cell) and clipped text stays in its box.
    int Ink = 0;
    for (int Y = 250; Y < 300; ++Y)
        for (int X = 100; X < 300; ++X) Ink += Dark(I, X, Y);
    EXPECT_GT(Ink, 200);
    for (int Y = 1000; Y < 1100; ++Y)
        for (int X = 160; X < 400; ++X) ASSERT_FALSE(Dark(I, X, Y)) << X << "," << Y;
}

TEST_F(Output, PngAtAnotherResolutionKeepsHairlinesThin)
{
    const auto Files = ExportPng(List, Dir / "half.png", 1, 127);
    ASSERT_EQ(Files, (std::vector<std::string>{Dir / "half-001.png", Dir / "half-002.png"}));
    QImage I(QString::fromStdString(Files[0]));
    ASSERT_EQ(I.size(), QSize(500, 750));
    EXPECT_EQ(DarkRowsAt(I, 250, 190, 210), 1);
    EXPECT_EQ(DarkColumnsAt(I, 350, 290, 310), 1);
    EXPECT_EQ(QColor(I.pixel(100, 75)), QColor(Qt::red));
}

// A pen wider than a pixel that the resolution makes thinner than one (the width-5 rectangle at
// a tenth of the page's resolution) is drawn one solid pixel wide, not a faint tint.
TEST_F(Output, LinesThinnedBelowAPixelStaySolid)
{
    const auto Files = ExportPng(List, Dir / "tiny.png", 1, 25);
    QImage I(QString::fromStdString(Files[0]));
    int Solid = 0;
    for (int X = 7; X <= 12; ++X) Solid += QColor(I.pixel(X, 59)) == QColor(Qt::blue);
    EXPECT_EQ(Solid, 1);
}

// A frame of four strips 3 pixels thick, as the package draws its sides, two cells of it one above
// the other, on a page of 1000 x 1000 pixels at 254 dpi.
std::unique_ptr<TRecordedPage> StripCells()
{
    auto Page = std::make_unique<TRecordedPage>(1000, 1000, 254);
    TCanvas C;
    C.SetPage(Page.get());
    C.Brush().SetColor(clBlack);
    for (int Top : {101, 351}) {                           // cells 250 pixels high, at odd places
        C.FillRect(Rect(101, Top, 104, Top + 250));        // left
        C.FillRect(Rect(101, Top, 701, Top + 3));          // top
        C.FillRect(Rect(698, Top, 701, Top + 250));        // right
        C.FillRect(Rect(101, Top + 247, 701, Top + 250));  // bottom
    }
    C.SetPage(nullptr);
    return Page;
}

// The cells drawn at S device pixels a page pixel: each side is a solid band at least a pixel
// thick across its whole length, the two cells' left sides lie on the same columns, and the
// sides meet between the cells.
void CheckStripCells(const QImage& I, double S)
{
    auto Dark = [&](int X, int Y) { return I.valid(X, Y) && qGray(I.pixel(X, Y)) < 128; };
    auto Edge = [&](double V) { return static_cast<int>(std::floor(V * S + 0.5)); };
    // The dark columns of a row from near X on (the first run; {-1, -1} when there is none).
    auto Run = [&](int Y, double X) {
        int From = std::max(0, Edge(X) - 2);
        while (From < I.width() && !Dark(From, Y)) ++From;
        if (From >= I.width()) return std::pair<int, int>{-1, -1};
        int To = From;
        while (Dark(To, Y)) ++To;
        return std::pair<int, int>{From, To};
    };
    // Rows of the top and bottom sides are dark in the middle; the others show the left and
    // right sides alone.
    const int Middle = Edge(400);
    std::pair<int, int> Left{-1, -1}, Right;
    for (int Y = Edge(101); Y < Edge(601); ++Y) {
        if (Dark(Middle, Y)) continue;
        if (Left.first < 0) {
            Left = Run(Y, 101);
            Right = Run(Y, 698);
            ASSERT_GE(Left.first, 0) << "row " << Y;
            ASSERT_GE(Right.first, 0) << "row " << Y;
            EXPECT_GE(Left.second - Left.first, 1);
            EXPECT_LE(Left.second - Left.first, std::max(1.0, std::ceil(3 * S)));
        }
        ASSERT_EQ(Run(Y, 101), Left) << "row " << Y;
        ASSERT_EQ(Run(Y, 698), Right) << "row " << Y;
    }
    ASSERT_GE(Left.first, 0);
    // On the pixels the rule gives them: from the rounded edge to the rounded edge, at least one.
    EXPECT_EQ(Left, (std::pair<int, int>{Edge(101), std::max(Edge(104), Edge(101) + 1)}));
    EXPECT_EQ(Right, (std::pair<int, int>{Edge(698), std::max(Edge(701), Edge(698) + 1)}));
    // Top and bottom sides: every column from the left side up to the right side, no gap where
    // the cells meet. (A side thinner than a device pixel takes the pixel after its edge, so at a
    // bottom right corner the two sides may touch only diagonally.)
    for (int Y : {Edge(101), Edge(351), Edge(598)})
        for (int X = Left.first; X < Right.first; ++X) ASSERT_TRUE(Dark(X, Y)) << X << "," << Y;
}

TEST(PixelGrid, StripsKeepAPixelAndMeetAtEveryResolution)
{
    TTempDir Dir("strips");
    const auto Page = StripCells();
    const std::vector<const TRecordedPage*> Pages{Page.get()};
    for (int Dpi : {10, 25, 33, 72, 96, 127, 150, 300, 600}) {
        SCOPED_TRACE(std::to_string(Dpi) + " dpi");
        const auto Files = ExportPng(Pages, Dir / ("p" + std::to_string(Dpi) + ".png"), 1, Dpi);
        CheckStripCells(QImage(QString::fromStdString(Files[0])), Dpi / 254.0);
    }
}

TEST_F(Output, SvgParsesAndDrawsThePage)
{
    RequireTool("rsvg-convert");
    const auto Files = ExportSvg(List, Dir / "p%d.svg", 4);
    ASSERT_EQ(Files, (std::vector<std::string>{Dir / "p4.svg", Dir / "p5.svg"}));
    for (const auto& F : Files) {
        QFile In(QString::fromStdString(F));
        ASSERT_TRUE(In.open(QIODevice::ReadOnly));
        const QByteArray Data = In.readAll();
        QXmlStreamReader Xml(Data);
        while (!Xml.atEnd()) Xml.readNext();
        EXPECT_FALSE(Xml.hasError()) << Xml.errorString().toStdString();
        EXPECT_TRUE(Data.contains("width=\"100mm\" height=\"150mm\" viewBox=\"0 0 1000 1500\""));
    }
    QFile First(QString::fromStdString(Files[0]));
    ASSERT_TRUE(First.open(QIODevice::ReadOnly));
    EXPECT_TRUE(First.readAll().contains(">Hello PDF</text>"));
    // Drawn by another renderer: the fill, a hairline, and the clipped text kept in its box.
    int Status = 0;
    RunTool("rsvg-convert -w 1000 -h 1500 -o '" + (Dir / "p4.png") + "' '" + Files[0] + "'", Status);
    ASSERT_EQ(Status, 0);
    QImage I(QString::fromStdString(Dir / "p4.png"));
    ASSERT_EQ(I.size(), QSize(1000, 1500));
    EXPECT_EQ(QColor(I.pixel(200, 150)), QColor(Qt::red));
    EXPECT_TRUE(Dark(I, 500, 400));
    int Clipped = 0, Ink = 0;
    for (int Y = 1000; Y < 1100; ++Y) {
        for (int X = 100; X < 160; ++X) Ink += Dark(I, X, Y);
        for (int X = 162; X < 400; ++X) Clipped += Dark(I, X, Y);
    }
    EXPECT_GT(Ink, 100);
    EXPECT_EQ(Clipped, 0);
}

TEST_F(Output, TextFormNumbersThePages)
{
    std::ostringstream S;
    WriteOps(List, S, 3);
    std::istringstream In(S.str());
    std::vector<std::string> PageLines;
    for (std::string L; std::getline(In, L);) {
        const std::string Kind = L.substr(0, L.find(' '));
        EXPECT_TRUE(Kind == "page" || Kind == "fill" || Kind == "line" || Kind == "rect" || Kind == "ellipse" ||
                    Kind == "text")
            << L;
        if (Kind == "page") PageLines.push_back(L);
    }
    EXPECT_EQ(PageLines, (std::vector<std::string>{"page 3 1000 1500 254", "page 4 1000 1500 254"}));
}

TEST_F(Output, ThePrinterPathCanWriteAFile)
{
    RequireTool("pdfinfo");
    TPrintOptions O;
    O.OutputFile = Dir / "printed.pdf";
    PrintPages(List, O);
    int Status = 0;
    const std::string Info = RunTool("pdfinfo '" + O.OutputFile + "'", Status);
    EXPECT_TRUE(std::regex_search(Info, std::regex("Pages: +2\n"))) << Info;
    const std::string Text = RunTool("pdftotext '" + O.OutputFile + "' -", Status);
    EXPECT_NE(Text.find("Second page"), std::string::npos) << Text;
}

TEST_F(Output, PrintingErrorsNameTheProblem)
{
    TPrintOptions O;
    O.PrinterName = "No Such Printer 42";
    try {
        PrintPages(List, O);
        FAIL() << "printed to a printer that does not exist";
    } catch (const EPrinterError& E) {
        EXPECT_NE(E.Message().find("No Such Printer 42"), std::string::npos) << E.Message();
    }
    O.Copies = 0;
    EXPECT_THROW(PrintPages(List, O), EPrinterError);
    EXPECT_THROW(PrintPages({}, TPrintOptions{}), EPrinterError);
}

TEST_F(Output, FailuresLeaveNoFilesBehind)
{
    const std::string Missing = Dir / "no/such/folder/x.pdf";
    std::filesystem::create_directories(Dir / "no");
    std::ofstream(Dir / "no/such") << "a file where a folder should be";
    try {
        ExportPdf(List, Missing);
        FAIL() << "wrote into a missing folder";
    } catch (const EOutputError& E) {
        EXPECT_NE(E.Message().find(Missing), std::string::npos) << E.Message();
    }
    // The second page's name is taken by a folder: neither page's file may stay half written.
    std::filesystem::create_directories(Dir / "r-002.png");
    EXPECT_THROW(ExportPng(List, Dir / "r.png"), EOutputError);
    for (const auto& F : Dir.Files()) EXPECT_EQ(F.find(".tmp"), std::string::npos) << F;
    EXPECT_THROW(ExportSvg({}, Dir / "x.svg"), EOutputError);
    EXPECT_THROW(ExportPng(List, Dir / "x.png", 1, -5), EOutputError);
}

TEST_F(Output, ReplayOntoAPainterKeepsTheCallersClipAndScale)
{
    // As the preview window paints: a region of its own, the page scaled down.
    QImage I(500, 750, QImage::Format_RGB32);
    I.fill(Qt::white);
    {
        QPainter P(&I);
        P.setClipRect(QRect(0, 0, 125, 750));
        graphics_qt::ReplayPage(*List[0], P, 0.5);
        EXPECT_EQ(P.clipBoundingRect(), QRectF(0, 0, 125, 750));  // the painter's state is back
    }
    EXPECT_EQ(QColor(I.pixel(100, 75)), QColor(Qt::red));
    EXPECT_EQ(QColor(I.pixel(140, 75)), QColor(Qt::white));  // the fill goes on to 150, the clip does not
    EXPECT_EQ(DarkRowsAt(I, 100, 190, 210), 1);              // a hairline stays one pixel
    EXPECT_FALSE(Dark(I, 200, 200));
    EXPECT_THROW(graphics_qt::ReplayPage(*List[0], *std::make_unique<QPainter>(&I), 0), EInvalidGraphicOperation);
}

// Text whose ink stays inside its clip is drawn without it (a smaller, faster PDF); text whose
// ink reaches out of it, even where its cell does not, is still clipped, in every output.
TEST(TextClip, InkDecidesNotTheCell)
{
    TTempDir Dir("text-clip");
    auto Styles = std::make_shared<TPageStyles>();
    TRecordedPage Clipped(1000, 600, 254, Styles), Free(1000, 600, 254, Styles);
    for (TRecordedPage* Page : {&Clipped, &Free}) {
        TCanvas C;
        C.SetPage(Page);
        C.Font().SetName("Times New Roman");
        C.Font().SetStyle({fsItalic});
        C.Font().SetSize(60);
        // Italic j reaches left of its cell: clipped to the cell on the first page only.
        const int W = C.TextWidth("jjj"), H = C.TextHeight("jjj");
        if (Page == &Clipped)
            C.TextRect(Rect(200, 50, 200 + W, 50 + H), 200, 50, "jjj");
        else
            C.TextOut(200, 50, "jjj");
        // Ink well inside a generous clip: the same either way.
        C.Font().SetStyle({});
        C.Font().SetSize(20);
        if (Page == &Clipped)
            C.TextRect(Rect(150, 300, 900, 500), 200, 350, "Hello, world");
        else
            C.TextOut(200, 350, "Hello, world");
    }
    const TRecordedPage* Both[] = {&Clipped, &Free};
    const auto Files = ExportPng(Both, Dir / "p%d.png");
    QImage A(QString::fromStdString(Files[0])), B(QString::fromStdString(Files[1]));
    int OutsideA = 0, OutsideB = 0;
    for (int Y = 0; Y < 300; ++Y)
        for (int X = 0; X < 200; ++X) {
            OutsideA += qGray(A.pixel(X, Y)) < 250;
            OutsideB += qGray(B.pixel(X, Y)) < 250;
        }
    EXPECT_EQ(OutsideA, 0);
    EXPECT_GT(OutsideB, 20);  // the ink does reach out: the case means something
    for (int Y = 300; Y < 600; ++Y)
        for (int X = 0; X < 1000; ++X) ASSERT_EQ(A.pixel(X, Y), B.pixel(X, Y)) << X << "," << Y;

    if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is missing: scripts/install-deps.sh installs poppler-utils";
    const TRecordedPage* One[] = {&Clipped};
    ExportPdf(One, Dir / "clip.pdf");
    int Status = 0;
    RunTool("pdftoppm -r 254 -png -singlefile '" + (Dir / "clip.pdf") + "' '" + (Dir / "clip") + "'", Status);
    ASSERT_EQ(Status, 0);
    QImage P(QString::fromStdString(Dir / "clip.png"));
    int OutsideP = 0, InkP = 0;
    for (int Y = 0; Y < std::min(300, P.height()); ++Y)
        for (int X = 0; X < std::min(1000, P.width()); ++X) {
            const bool Ink = qGray(P.pixel(X, Y)) < 200;
            (X < 198 ? OutsideP : InkP) += Ink;
        }
    EXPECT_EQ(OutsideP, 0);
    EXPECT_GT(InkP, 100);
    int Hello = 0;
    for (int Y = 300; Y < std::min(600, P.height()); ++Y)
        for (int X = 0; X < std::min(1000, P.width()); ++X) Hello += qGray(P.pixel(X, Y)) < 128;
    EXPECT_GT(Hello, 100);
}

TEST(PageFiles, NamesFollowPatternFolderOrFile)
{
    const struct {
        const char* Target;
        int First, Count;
        std::vector<std::string> Names;
    } Cases[] = {
        {"out/p%03d.png", 1, 2, {"out/p001.png", "out/p002.png"}},
        {"p%d.png", 9, 2, {"p9.png", "p10.png"}},
        {"dir/", 1, 2, {"dir/page-001.png", "dir/page-002.png"}},
        {"dir/", 999, 2, {"dir/page-0999.png", "dir/page-1000.png"}},
        {"r.png", 5, 1, {"r.png"}},
        {"r.png", 3, 2, {"r-003.png", "r-004.png"}},
        {"a/r.png", 999, 2, {"a/r-0999.png", "a/r-1000.png"}},
        {"100%.png", 1, 2, {"100%-001.png", "100%-002.png"}},
        // A name without an extension is a folder, as on the command line.
        {"out/png", 1, 2, {"out/png/page-001.png", "out/png/page-002.png"}},
        {"out/png", 7, 1, {"out/png/page-007.png"}},
        {"-", 1, 1, {"-"}},
    };
    for (const auto& C : Cases) EXPECT_EQ(PageFileNames(C.Target, "png", C.First, C.Count), C.Names) << C.Target;
}

}  // namespace
