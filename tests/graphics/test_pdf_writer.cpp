// The PDF writer, checked from outside: by qpdf, and by poppler's fonts list, text extraction
// and rasteriser, against the display list and its PNG replay; and text of every script the
// installed fonts cover, through layout, the replay and the PDF.
#include <gtest/gtest.h>

#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>

#include <fstream>
#include <regex>
#include <sstream>

#include "GraphicsQt.h"
#include "PageOutput.h"
#include "TestFiles.h"

using namespace vela;

namespace {

// Two A5 pages at 150 dpi (874 x 1240 pixels) and a small third one, with every kind of
// operation: texts in four faces and several scripts, underlined and clipped text, fills,
// hairlines, wide and dashed lines, outlines, an ellipse and a hatch.
class PdfWriter : public ::testing::Test {
protected:
    PdfWriter() : Dir("pdf")
    {
        auto Styles = std::make_shared<TPageStyles>();
        for (int I = 0; I < 3; ++I) {
            const bool Small = I == 2;
            Pages.push_back(std::make_unique<TRecordedPage>(Small ? 600 : 874, Small ? 300 : 1240, 150, Styles));
            Pages.back()->SetPaperSizeMM(Small ? 101.6 : 148, Small ? 50.8 : 210);
        }
        TCanvas C;
        C.SetPage(Pages[0].get());
        Text(C, 60, 60, "Arial", {}, "Employee list");
        Text(C, 60, 110, "Arial", {fsBold}, "Last name First name Salary");
        Text(C, 60, 160, "Times New Roman", {fsItalic}, "Zoë Łódź Ærø naïve café");
        Text(C, 60, 210, "Courier New", {}, "Ελληνικά Кириллица 12,345.67");
        Text(C, 60, 260, "Arial", {fsUnderline}, "Underlined words");
        C.Font().SetStyle({});
        C.TextRect(Rect(60, 320, 160, 345), 60, 320, "Clipped far beyond its box");
        C.Brush().SetColor(clSilver);
        C.FillRect(Rect(60, 400, 400, 440));
        C.Pen().SetColor(clBlack);
        C.Pen().SetWidth(1);
        C.MoveTo(60, 470);
        C.LineTo(800, 470);
        C.MoveTo(420, 400);
        C.LineTo(420, 700);
        C.Pen().SetWidth(6);
        C.MoveTo(60, 500);
        C.LineTo(800, 500);
        C.Pen().SetWidth(1);
        C.Pen().SetStyle(psDash);
        C.MoveTo(60, 530);
        C.LineTo(800, 530);
        C.Pen().SetStyle(psSolid);
        C.Brush().SetStyle(bsClear);
        C.Rectangle(60, 560, 400, 700);
        C.Brush().SetStyle(bsSolid);
        C.Brush().SetColor(clYellow);
        C.Ellipse(450, 560, 650, 700);
        C.Brush().SetColor(clNavy);
        C.Brush().SetStyle(bsCross);
        C.Rectangle(60, 740, 400, 900);

        C.SetPage(Pages[1].get());
        Text(C, 60, 60, "Arial", {}, "Second page");
        Text(C, 60, 110, "Arial", {fsBold}, "Salary");

        C.SetPage(Pages[2].get());
        Text(C, 20, 20, "Arial", {}, "Small page");
        for (auto& P : Pages) List.push_back(P.get());
    }

    static void Text(TCanvas& C, int X, int Y, const char* Font, TFontStyles Style, const std::string& S)
    {
        C.Font().SetName(Font);
        C.Font().SetSize(12);
        C.Font().SetStyle(Style);
        C.TextOut(X, Y, S);
    }

    std::string Write(const std::string& Name = "out.pdf", const TPdfOptions& Options = {})
    {
        const std::string File = Dir / Name;
        ExportPdf(List, File, Options);
        return File;
    }

    static void RequireTools()
    {
        for (const char* T : {"qpdf", "pdffonts", "pdftotext", "pdftoppm", "pdfinfo"})
            if (!HaveTool(T)) FAIL() << T << " is missing: scripts/install-deps.sh installs qpdf and poppler-utils";
    }

    // Every text of the display list, in order, as words.
    std::vector<std::string> DisplayListWords() const
    {
        std::vector<std::string> Words;
        for (const TRecordedPage* P : List)
            for (const TPageOp& Op : P->Ops())
                if (Op.Kind() == TPageOpKind::Text) {
                    std::istringstream In{std::string(P->Text(Op))};
                    for (std::string W; In >> W;) Words.push_back(W);
                }
        return Words;
    }

    TTempDir Dir;
    std::vector<std::unique_ptr<TRecordedPage>> Pages;
    std::vector<const TRecordedPage*> List;
};

TEST_F(PdfWriter, QpdfFindsNothingWrong)
{
    RequireTools();
    const std::string File = Write();
    int Status = 0;
    const std::string Out = RunTool("qpdf --check '" + File + "'", Status);
    EXPECT_EQ(Status, 0) << Out;
    EXPECT_NE(Out.find("No syntax or stream encoding errors found"), std::string::npos) << Out;
}

TEST_F(PdfWriter, FontsAreEmbeddedSubsetsWithUnicodeMaps)
{
    RequireTools();
    int Status = 0;
    const std::vector<std::string> Rows = PdfFontRows(Write(), Status);
    ASSERT_EQ(Status, 0);
    std::vector<std::string> Names;
    const std::regex Row(R"(^([A-Z]{6})\+(\S+)\s+CID TrueType\s+Identity-H\s+yes\s+yes\s+yes\s+\d+\s+0\s*$)");
    for (const std::string& Line : Rows) {
        std::smatch M;
        ASSERT_TRUE(std::regex_match(Line, M, Row)) << Line;
        Names.push_back(M[2]);
    }
    // One font a face, however many texts and pages use it (the three pages share the regular
    // and bold sans).
    std::sort(Names.begin(), Names.end());
    EXPECT_EQ(Names, (std::vector<std::string>{"LiberationMono", "LiberationSans", "LiberationSans-Bold",
                                               "LiberationSerif-Italic"}));
}

TEST_F(PdfWriter, TextComesBackWholeAndInOrder)
{
    RequireTools();
    int Status = 0;
    // -raw: in the order the content draws it.
    const std::string Out = RunTool("pdftotext -raw '" + Write() + "' -", Status);
    ASSERT_EQ(Status, 0);
    std::istringstream In(Out);
    std::vector<std::string> Words;
    for (std::string W; In >> W;) Words.push_back(W);
    EXPECT_EQ(Words, DisplayListWords());
}

TEST_F(PdfWriter, DocumentInformationAndPageSizes)
{
    RequireTools();
    TPdfOptions O;
    O.Title = "Liste des employés — 2026";
    O.Creator = "test_graphics";
    int Status = 0;
    const std::string Info = RunTool("pdfinfo -f 1 -l 3 '" + Write("info.pdf", O) + "'", Status);
    ASSERT_EQ(Status, 0);
    EXPECT_NE(Info.find("Title:           Liste des employés — 2026\n"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Creator:         test_graphics\n"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Producer:        Vela "), std::string::npos) << Info;
    EXPECT_NE(Info.find("CreationDate:"), std::string::npos) << Info;
    EXPECT_NE(Info.find("PDF version:     1.7\n"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Pages:           3\n"), std::string::npos) << Info;
    // Each page the size of its paper: A5, then 4 x 2 inches.
    EXPECT_NE(Info.find("Page    1 size:  419.528 x 595.276 pts"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Page    3 size:  288 x 144 pts"), std::string::npos) << Info;
}

// Dark pixels of one image that have no dark pixel within a pixel of them in the other: what
// anti-aliasing cannot explain (a glyph or a line missing, moved or of another shape).
int UnmatchedInk(const QImage& A, const QImage& B)
{
    const int W = std::min(A.width(), B.width()), H = std::min(A.height(), B.height());
    const auto Dark = [](const QImage& I, int X, int Y) { return qGray(I.pixel(X, Y)) < 128; };
    int N = 0;
    for (int Y = 1; Y < H - 1; ++Y)
        for (int X = 1; X < W - 1; ++X) {
            if (!Dark(A, X, Y)) continue;
            bool Near = false;
            for (int Dy = -1; Dy <= 1 && !Near; ++Dy)
                for (int Dx = -1; Dx <= 1 && !Near; ++Dx) Near = Dark(B, X + Dx, Y + Dy);
            N += !Near;
        }
    return N;
}

int InkOf(const QImage& I)
{
    int N = 0;
    for (int Y = 0; Y < I.height(); ++Y)
        for (int X = 0; X < I.width(); ++X) N += qGray(I.pixel(X, Y)) < 128;
    return N;
}

TEST_F(PdfWriter, RasterisedPagesMatchThePngReplay)
{
    RequireTools();
    const std::string File = Write();
    const auto Png = ExportPng(List, Dir / "png/");
    int Status = 0;
    RunTool("pdftoppm -r 150 -png '" + File + "' '" + (Dir / "r") + "'", Status);
    ASSERT_EQ(Status, 0);
    for (size_t I = 0; I < List.size(); ++I) {
        const QImage Replay(QString::fromStdString(Png[I]));
        const QImage Raster(QString::fromStdString(Dir / ("r-" + std::to_string(I + 1) + ".png")));
        ASSERT_FALSE(Raster.isNull()) << "page " << I + 1;
        // Poppler rounds a page's size up to whole pixels: at most one more.
        EXPECT_LE(std::abs(Raster.width() - Replay.width()), 1);
        EXPECT_LE(std::abs(Raster.height() - Replay.height()), 1);
        const int Ink = InkOf(Replay);
        ASSERT_GT(Ink, 100);
        EXPECT_LE(UnmatchedInk(Replay, Raster), Ink / 200) << "page " << I + 1 << ": the replay's ink missing";
        EXPECT_LE(UnmatchedInk(Raster, Replay), Ink / 200) << "page " << I + 1 << ": ink the replay has not";
    }
}

// Content streams, uncompressed by qpdf.
std::string Contents(const std::string& File, const TTempDir& Dir)
{
    int Status = 0;
    RunTool("qpdf --qdf --object-streams=disable '" + File + "' '" + (Dir / "qdf.pdf") + "'", Status);
    std::ifstream In(Dir / "qdf.pdf", std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

size_t Count(const std::string& S, const std::regex& R)
{
    return static_cast<size_t>(std::distance(std::sregex_iterator(S.begin(), S.end(), R), std::sregex_iterator()));
}

TEST_F(PdfWriter, StateIsSetOnlyWhenItChanges)
{
    RequireTools();
    // Forty rows of a table: the same font, colour and pen all the way down.
    auto Page = std::make_unique<TRecordedPage>(874, 1240, 150);
    TCanvas C;
    C.SetPage(Page.get());
    C.Font().SetName("Arial");
    C.Font().SetSize(10);
    for (int Row = 0; Row < 40; ++Row) {
        C.TextOut(60, 40 + Row * 25, "Row " + std::to_string(Row));
        C.MoveTo(60, 62 + Row * 25);
        C.LineTo(800, 62 + Row * 25);
    }
    const std::vector<const TRecordedPage*> One{Page.get()};
    ExportPdf(One, Dir / "rows.pdf");
    const std::string S = Contents(Dir / "rows.pdf", Dir);
    EXPECT_EQ(Count(S, std::regex(R"( Tf\n)")), 1u);
    EXPECT_EQ(Count(S, std::regex(R"( rg\n)")), 1u);
    EXPECT_EQ(Count(S, std::regex(R"( RG\n)")), 1u);
    EXPECT_EQ(Count(S, std::regex(R"( w\n)")), 1u);
    EXPECT_EQ(Count(S, std::regex(R"(Tj\n)")), 40u);  // a text a row, each one run
    // The lines touch no text: the texts wait for them and share one text object.
    EXPECT_EQ(Count(S, std::regex(R"(\bBT\n)")), 1u);
}

TEST_F(PdfWriter, TextsWaitOnlyForShapesThatDoNotTouchThem)
{
    RequireTools();
    // A text, a box painted over half of it, a text beside the box, a line through the second
    // text, a third text: the cover stays over the first and the line over the second; the
    // texts keep their order.
    auto Page = std::make_unique<TRecordedPage>(874, 400, 150);
    TCanvas C;
    C.SetPage(Page.get());
    C.Font().SetName("Arial");
    C.Font().SetSize(20);
    C.TextOut(60, 60, "Covered text");
    C.Brush().SetColor(clWhite);
    C.FillRect(Rect(60, 40, 200, 120));
    C.TextOut(400, 60, "Crossed");
    C.Pen().SetWidth(4);
    C.MoveTo(380, 80);
    C.LineTo(700, 80);
    C.TextOut(60, 200, "Last");
    const std::vector<const TRecordedPage*> One{Page.get()};
    ExportPdf(One, Dir / "order.pdf");
    int Status = 0;
    EXPECT_EQ(PdfText(Dir / "order.pdf", Status), "Covered text Crossed\nLast\n\f") << "in the display list's order";
    const auto Png = ExportPng(One, Dir / "order-png/");
    RunTool("pdftoppm -r 150 -png '" + (Dir / "order.pdf") + "' '" + (Dir / "order") + "'", Status);
    ASSERT_EQ(Status, 0);
    const QImage Replay(QString::fromStdString(Png[0]));
    const QImage Raster(QString::fromStdString(Dir / "order-1.png"));
    ASSERT_FALSE(Raster.isNull());
    // Nothing of the first text shows through its cover; the line is drawn over the second.
    for (int Y = 40; Y < 120; ++Y)
        for (int X = 61; X < 199; ++X) ASSERT_EQ(qGray(Raster.pixel(X, Y)), 255) << X << "," << Y;
    const int Ink = InkOf(Replay);
    EXPECT_LE(UnmatchedInk(Replay, Raster), Ink / 200);
    EXPECT_LE(UnmatchedInk(Raster, Replay), Ink / 200);
}

// ---- every script ---------------------------------------------------------------------------

// A line of names in each script the installed fonts cover (scripts/install-deps.sh), in
// logical order.
const struct {
    const char* Script;
    const char* Text;
} ScriptLines[] = {
    {"Latin", "Zoë Łódź Ærø Ñúñez"},    {"Greek", "Σωκράτης Ελένη"},
    {"Cyrillic", "Достоевский Анна"},   {"Hebrew", "דוד לוי"},
    {"Hebrew with points", "שָׁלוֹם כֹּהֵן"}, {"Arabic", "محمد عبد الله"},
    {"Chinese", "李小龍 王芳"},         {"Japanese", "さくら ヤマダ 山田太郎"},
    {"Korean", "김민준 이서연"},        {"emoji", "😀 🚀 🦀 ☺ ✅"},
    {"Latin and Arabic", "Omar عمر"},
};

// The glyph runs of a text as every output draws it.
QList<QGlyphRun> GlyphRuns(const char* Font, TFontStyles Style, const std::string& Text)
{
    QTextLayout Layout;
    return graphics_detail::FontFace(Font, Style).LayOut(Text, Layout).glyphRuns();
}

TEST(Scripts, EveryGlyphComesFromAnInstalledFont)
{
    for (const char* Font : {"Arial", "Times New Roman", "Courier New"})
        for (const TFontStyles Style : {TFontStyles{}, TFontStyles{fsBold}})
            for (const auto& L : ScriptLines) {
                const QList<QGlyphRun> Runs = GlyphRuns(Font, Style, L.Text);
                ASSERT_FALSE(Runs.isEmpty()) << L.Script;
                for (const QGlyphRun& Run : Runs) {
                    // Qt's stand-in for no font at all has no tables.
                    ASSERT_FALSE(Run.rawFont().fontTable("head").isEmpty()) << Font << ", " << L.Script;
                    for (const quint32 Glyph : Run.glyphIndexes())
                        EXPECT_NE(Glyph, 0u) << Font << ", " << L.Script << ": a missing glyph in "
                                             << Run.rawFont().familyName().toStdString();
                }
            }
}

TEST(Scripts, ArabicIsJoinedAndLatinBesideItKeepsItsWidths)
{
    const auto& Face = graphics_detail::FontFace("Arial", {});
    // Salam: seen, lam-alef (one glyph), meem; joined forms are narrower than the isolated ones.
    const std::string Salam = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
    double Isolated = 0;
    for (size_t I = 0; I < Salam.size(); I += 2) Isolated += Face.Advance(Salam.substr(I, 2));
    EXPECT_LT(Face.Advance(Salam), Isolated - 10);
    size_t Glyphs = 0;
    for (const QGlyphRun& Run : GlyphRuns("Arial", {}, Salam)) Glyphs += Run.glyphIndexes().size();
    EXPECT_EQ(Glyphs, 3u);
    // Latin and CJK around it advance as they do on their own, glyph by glyph.
    EXPECT_DOUBLE_EQ(Face.Advance("office " + Salam + " 12 \xE7\x8E\x8B"),
                     Face.Advance("office ") + Face.Advance(Salam) + Face.Advance(" 12 \xE7\x8E\x8B"));
    TCanvas C(600);
    C.Font().SetName("Arial");
    C.Font().SetSize(10);
    EXPECT_EQ(C.TextWidth("office"),
              C.TextWidth("o") + 2 * C.TextWidth("f") + C.TextWidth("i") + C.TextWidth("c") + C.TextWidth("e"));
}

TEST(Scripts, RightToLeftTextStartsAtTheRight)
{
    for (const char* Text : {"\xD7\x93\xD7\x95\xD7\x93", "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF"}) {  // David, Muhammad
        QTextLayout Layout;
        const QTextLine Line = graphics_detail::FontFace("Arial", {}).LayOut(Text, Layout);
        const int Last = Layout.text().size() - 1;
        const double First = Line.glyphRuns(0, 1).at(0).positions().at(0).x();
        const double End = Line.glyphRuns(Last, 1).at(0).positions().at(0).x();
        EXPECT_GT(First, End) << Text;
        EXPECT_GT(First, Line.horizontalAdvance() / 2) << Text;
    }
}

// The codes the content streams of a PDF show (two bytes each), from qpdf's uncompressed form:
// the strings of the content, literal or hex, outside dictionaries (marked content's).
std::vector<unsigned> ShownCodes(const std::string& File, const TTempDir& Dir)
{
    const std::string S = Contents(File, Dir);
    std::vector<unsigned> Codes;
    auto Show = [&](const std::string& Bytes) {
        for (size_t K = 0; K + 1 < Bytes.size(); K += 2)
            Codes.push_back(static_cast<unsigned char>(Bytes[K]) << 8 | static_cast<unsigned char>(Bytes[K + 1]));
    };
    for (size_t At = S.find("%% Contents for page"); At != std::string::npos;
         At = S.find("%% Contents for page", At + 1)) {
        const size_t Begin = S.find("stream\n", At) + 7, End = S.find("endstream", Begin);
        int Dictionary = 0;
        for (size_t I = Begin; I < End; ++I) {
            std::string Bytes;
            if (S.compare(I, 2, "<<") == 0) {
                ++Dictionary;
                ++I;
            } else if (S.compare(I, 2, ">>") == 0) {
                --Dictionary;
                ++I;
            } else if (S[I] == '<') {
                for (++I; I < End && S[I] != '>'; I += 2)
                    Bytes += static_cast<char>(std::stoi(S.substr(I, 2), nullptr, 16));
            } else if (S[I] == '(') {
                for (++I; I < End && S[I] != ')'; ++I) {
                    if (S[I] == '\\') {
                        ++I;
                        Bytes += S[I] == 'r' ? '\r' : S[I];
                    } else {
                        Bytes += S[I];
                    }
                }
            }
            if (!Dictionary) Show(Bytes);
        }
    }
    return Codes;
}

TEST(Scripts, PdfEmbedsEveryFontAndGivesEachLineBackInLogicalOrder)
{
    for (const char* T : {"qpdf", "pdffonts", "pdftotext", "pdftoppm"})
        if (!HaveTool(T)) FAIL() << T << " is missing: scripts/install-deps.sh installs qpdf and poppler-utils";
    TTempDir Dir("scripts");
    TRecordedPage Page(874, 1240, 150);
    Page.SetPaperSizeMM(148, 210);
    TCanvas C;
    C.SetPage(&Page);
    C.Font().SetName("Arial");
    C.Font().SetSize(14);
    int Y = 40;
    for (const auto& L : ScriptLines) {
        C.TextOut(60, Y, L.Text);
        Y += 60;
    }
    const std::vector<const TRecordedPage*> List{&Page};
    const std::string File = Dir / "scripts.pdf";
    ExportPdf(List, File);

    int Status = 0;
    const std::vector<std::string> Fonts = PdfFontRows(File, Status);
    ASSERT_EQ(Status, 0);
    for (const std::string& Row : Fonts)
        EXPECT_TRUE(std::regex_search(Row, std::regex(R"(CID TrueType\s+Identity-H\s+yes\s+yes\s+yes)"))) << Row;
    EXPECT_GE(Fonts.size(), 4u);  // Liberation Sans, DejaVu Sans, Droid Sans Fallback, its Hangul, Symbola

    const std::vector<unsigned> Codes = ShownCodes(File, Dir);
    EXPECT_GT(Codes.size(), 100u);
    EXPECT_EQ(std::count(Codes.begin(), Codes.end(), 0u), 0) << "a missing glyph in the PDF";

    const std::string Text = PdfText(File, Status);
    ASSERT_EQ(Status, 0);
    std::istringstream Lines(Text);
    std::vector<std::string> Got;
    for (std::string L; std::getline(Lines, L);)
        if (!L.empty() && L != "\f") Got.push_back(L);
    std::vector<std::string> Want;
    for (const auto& L : ScriptLines) Want.push_back(L.Text);
    EXPECT_EQ(Got, Want) << Text;

    // The replay draws the same glyphs in the same places.
    const auto Png = ExportPng(List, Dir / "png/");
    RunTool("pdftoppm -r 150 -png '" + File + "' '" + (Dir / "r") + "'", Status);
    ASSERT_EQ(Status, 0);
    const QImage Replay(QString::fromStdString(Png[0]));
    const QImage Raster(QString::fromStdString(Dir / "r-1.png"));
    ASSERT_FALSE(Raster.isNull());
    const int Ink = InkOf(Replay);
    ASSERT_GT(Ink, 1000);
    EXPECT_LE(UnmatchedInk(Replay, Raster), Ink / 100) << "the replay's ink missing";
    EXPECT_LE(UnmatchedInk(Raster, Replay), Ink / 100) << "ink the replay has not";
}

TEST(Scripts, TextNoInstalledFontHasDrawsMissingGlyphsAndComesBack)
{
    // Devanagari: no font of the project's has it. Each output draws the face's missing glyph
    // and the PDF still gives the text back.
    TTempDir Dir("no-font");
    TRecordedPage Page(600, 200, 150);
    TCanvas C;
    C.SetPage(&Page);
    C.Font().SetName("Arial");
    C.Font().SetSize(14);
    const std::string Namaste = "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87";
    C.TextOut(20, 20, Namaste);
    EXPECT_GT(C.TextWidth(Namaste), 0);
    const std::vector<const TRecordedPage*> List{&Page};
    ExportPdf(List, Dir / "no-font.pdf");
    EXPECT_EQ(ExportPng(List, Dir / "png/").size(), 1u);
    const std::vector<unsigned> Codes = ShownCodes(Dir / "no-font.pdf", Dir);
    EXPECT_EQ(static_cast<size_t>(std::count(Codes.begin(), Codes.end(), 0u)), Codes.size());
    EXPECT_FALSE(Codes.empty());
    int Status = 0;
    const std::string Text = PdfText(Dir / "no-font.pdf", Status);
    EXPECT_EQ(Status, 0);
    EXPECT_NE(Text.find(Namaste), std::string::npos) << Text;
}

}  // namespace
