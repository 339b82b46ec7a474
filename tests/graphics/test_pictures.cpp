// Pictures: what TPicture makes of data, the picture op of the display list (its table shared by
// the pages, its text form, the spool form), and pictures in PNG, SVG and PDF.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Graphics.h"
#include "GraphicsQt.h"
#include "PageOutput.h"
#include "RecordedPage.h"
#include "TestFiles.h"
#include "TestPictures.h"

namespace vela {

namespace {

const char* const GreenSvg =
    "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
    "<rect width=\"40\" height=\"20\" fill=\"#00ff00\"/></svg>\n";

TPicture MakePicture(std::string_view Bytes)
{
    TPicture P;
    P.SetBytes(Bytes);
    return P;
}

QRgb PixelAt(const std::string& PngFile, int X, int Y)
{
    const QImage Image(QString::fromStdString(PngFile));
    EXPECT_FALSE(Image.isNull()) << PngFile;
    return Image.isNull() ? 0 : Image.pixel(X, Y);
}

// Whether two colours are alike (JPEG and scaling change them a little).
bool Near(QRgb A, QRgb B)
{
    return std::abs(qRed(A) - qRed(B)) < 24 && std::abs(qGreen(A) - qGreen(B)) < 24 &&
           std::abs(qBlue(A) - qBlue(B)) < 24;
}

}  // namespace

TEST(Picture, TellsFormatsSizeAndWhatIsWrong)
{
    const std::string Png = EncodedPicture("PNG", 30, 20, Qt::red, 300);
    const std::string Jpeg = EncodedPicture("JPEG", 16, 8, Qt::blue);
    struct TCase {
        const char* Name;
        std::string Bytes;
        TPictureFormat Format;
        int Width, Height, Dpi;
        const char* Error;  // a part of the error, "" for none
    } Cases[] = {
        {"png with pHYs", Png, TPictureFormat::Png, 30, 20, 300, ""},
        {"jpeg (Qt writes 96 dpi)", Jpeg, TPictureFormat::Jpeg, 16, 8, 96, ""},
        {"svg", GreenSvg, TPictureFormat::Svg, 40, 20, 96, ""},
        {"svg after a byte-order mark", std::string("\xEF\xBB\xBF") + GreenSvg, TPictureFormat::Svg, 40, 20, 96, ""},
        {"svg without a declaration", "\n <svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\"/>",
         TPictureFormat::Svg, 4, 3, 96, ""},
        {"svg with an embedded picture",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"4\" "
         "height=\"3\"><image width=\"4\" height=\"3\" xlink:href=\"data:image/png;base64," +
             QByteArray::fromStdString(EncodedPicture("PNG", 4, 3, Qt::red)).toBase64().toStdString() +
             "\"/><use href=\"#a\"/></svg>",
         TPictureFormat::Svg, 4, 3, 96, ""},
        // Qt would read the file: a picture from a database could show any picture of the machine.
        {"svg naming a file",
         std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\">") +
             "<image width=\"4\" height=\"3\" href=\" /tmp/secret.png\"/></svg>",
         TPictureFormat::Svg, 0, 0, 0, "refers to a file outside it (\"/tmp/secret.png\")"},
        {"text", "hello, world", TPictureFormat::Unknown, 0, 0, 0, "not a PNG, JPEG or SVG picture"},
        {"cut-off png", Png.substr(0, Png.size() / 2), TPictureFormat::Png, 0, 0, 0, "PNG data cannot be decoded"},
        {"png header only", Png.substr(0, 8), TPictureFormat::Png, 0, 0, 0, "PNG data cannot be decoded"},
        {"jpeg start only", "\xFF\xD8\xFF\xE0", TPictureFormat::Jpeg, 0, 0, 0, "JPEG data cannot be decoded"},
        {"broken svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4", TPictureFormat::Svg, 0, 0, 0,
         "SVG data cannot be read"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPicture P = MakePicture(C.Bytes);
        EXPECT_FALSE(P.Empty());
        EXPECT_EQ(P.Bytes(), C.Bytes);  // kept as given, decodable or not
        EXPECT_EQ(P.Format(), C.Format);
        EXPECT_EQ(P.Width(), C.Width);
        EXPECT_EQ(P.Height(), C.Height);
        EXPECT_EQ(P.Dpi(), C.Dpi);
        EXPECT_EQ(P.Valid(), *C.Error == 0);
        EXPECT_NE(P.Error().find(C.Error), std::string::npos) << P.Error();
    }
    TPicture Empty = MakePicture("");
    EXPECT_TRUE(Empty.Empty());
    EXPECT_FALSE(Empty.Valid());
    EXPECT_EQ(Empty.Error(), "");
    EXPECT_THROW(Empty.LoadFromFile("/nonexistent/logo.png"), EInvalidGraphicOperation);
}

TEST(Picture, PagesShareEachDistinctPictureOnceAndKeepItThroughTheSpoolForm)
{
    const TPicture Logo = MakePicture(EncodedPicture("PNG", 8, 8, Qt::red));
    const TPicture SameBytes = MakePicture(Logo.Bytes());  // another copy of the same data
    const TPicture Other = MakePicture(GreenSvg);
    const TPicture Broken = MakePicture("not a picture");
    auto Styles = std::make_shared<TPageStyles>();
    std::vector<std::unique_ptr<TRecordedPage>> Pages;
    TCanvas C;
    for (int I = 0; I < 3; ++I) {
        Pages.push_back(std::make_unique<TRecordedPage>(200, 100, 96, Styles));
        C.SetPage(Pages.back().get());
        C.StretchDraw(Rect(10, 10, 50, 50), I == 1 ? SameBytes : Logo);
        C.StretchDraw(Rect(60, 10, 60, 50), Other);    // empty box: nothing
        C.StretchDraw(Rect(60, 10, 100, 30), Broken);  // cannot be decoded: nothing
        C.SetOrigin(TPoint{100, 0});
        C.SetClipRect(Rect(0, 0, 20, 20));
        C.StretchDraw(Rect(0, 0, 40, 20), Other);
    }
    EXPECT_EQ(Styles->PictureCount(), 2u);
    char Hash[17];
    std::snprintf(Hash, sizeof Hash, "%016llx", static_cast<unsigned long long>(Logo.Data()->Hash));
    char SvgHash[17];
    std::snprintf(SvgHash, sizeof SvgHash, "%016llx", static_cast<unsigned long long>(Other.Data()->Hash));
    const std::string Expected = "page 2 200 100 96\npicture 10 10 50 50 png 8 8 " + std::string(Hash) +
                                 "\npicture 100 0 140 20 svg 40 20 " + SvgHash + " clip=100,0,120,20\n";
    EXPECT_EQ(Pages[1]->OpsText(2), Expected);

    const auto Loaded = TRecordedPage::Load(Pages[1]->Save(), Styles);
    EXPECT_EQ(Loaded->OpsText(2), Expected);
    EXPECT_THROW(Loaded->Op(0).TextPos(), EInvalidGraphicOperation);
    EXPECT_EQ(Loaded->Op(1).PictureIndex(), 1u);
}

TEST(Picture, PicturesPastTheMemoryBudgetWaitInAFileAndComeBackWhole)
{
    // A photo on every one of forty pages, each of its own colour, in a table that holds about
    // three: every page still draws its own, the same picture added again finds its index, and
    // the PNG of the pages shows each colour where it was drawn.
    auto Styles = std::make_shared<TPageStyles>();
    std::vector<TPicture> Photos;
    for (int I = 0; I < 40; ++I)
        Photos.push_back(MakePicture(EncodedPicture("PNG", 16, 16, QColor(I * 6, 255 - I * 6, 128))));
    const size_t Size = Photos[0].Bytes().size();
    Styles->SetPictureMemory(3 * Size);
    std::vector<std::unique_ptr<TRecordedPage>> Pages;
    TCanvas C;
    for (const TPicture& P : Photos) {
        Pages.push_back(std::make_unique<TRecordedPage>(40, 40, 96, Styles));
        C.SetPage(Pages.back().get());
        C.StretchDraw(Rect(0, 0, 40, 40), P);
    }
    EXPECT_EQ(Styles->PictureCount(), 40u);
    EXPECT_LE(Styles->PictureBytesHeld(), 4 * Size);
    for (uint32_t I = 0; I < 40; ++I) EXPECT_EQ(Styles->Picture(I)->Bytes, Photos[I].Bytes()) << I;
    EXPECT_LE(Styles->PictureBytesHeld(), 4 * Size);
    // The first one waits in the file; drawn again it is found there, not added twice.
    C.SetPage(Pages[5].get());
    C.StretchDraw(Rect(0, 0, 10, 10), Photos[0]);
    EXPECT_EQ(Styles->PictureCount(), 40u);
    EXPECT_EQ(Pages[5]->Op(1).PictureIndex(), 0u);

    TTempDir Dir("pictures-budget");
    std::vector<const TRecordedPage*> List;
    for (const auto& P : Pages) List.push_back(P.get());
    const auto Files = ExportPng(List, Dir / "p%d.png");
    for (int I = 0; I < 40; I += 13)
        EXPECT_TRUE(Near(PixelAt(Files[I], 30, 30), QColor(I * 6, 255 - I * 6, 128).rgb())) << I;
    // A budget of nothing holds only the picture asked for last.
    Styles->SetPictureMemory(0);
    EXPECT_EQ(Styles->Picture(7)->Bytes, Photos[7].Bytes());
    EXPECT_EQ(Styles->PictureBytesHeld(), Size);
}

class PictureOutput : public ::testing::Test {
protected:
    PictureOutput() : Dir("pictures") {}

    // Pages of 300 x 200 pixels at 96 dpi, each with the logo at the top left, a JPEG beside it
    // and an SVG below, the pictures stretched over boxes of other proportions.
    void MakePages(int Count)
    {
        auto Styles = std::make_shared<TPageStyles>();
        TCanvas C;
        for (int I = 0; I < Count; ++I) {
            Pages.push_back(std::make_unique<TRecordedPage>(300, 200, 96, Styles));
            C.SetPage(Pages.back().get());
            C.StretchDraw(Rect(10, 10, 110, 60), Logo);
            C.StretchDraw(Rect(150, 10, 250, 90), Photo);
            C.StretchDraw(Rect(10, 100, 210, 190), Drawing);
            List.push_back(Pages.back().get());
        }
    }

    TPicture Logo = MakePicture(EncodedPicture("PNG", 20, 10, Qt::red, 0, true));  // half transparent
    TPicture Photo = MakePicture(EncodedPicture("JPEG", 32, 16, Qt::blue));
    TPicture Drawing = MakePicture(GreenSvg);
    TTempDir Dir;
    std::vector<std::unique_ptr<TRecordedPage>> Pages;
    std::vector<const TRecordedPage*> List;
};

TEST_F(PictureOutput, PngDrawsEachPictureInItsBox)
{
    MakePages(1);
    const auto Files = ExportPng(List, Dir / "page.png");
    ASSERT_EQ(Files.size(), 1u);
    const QRgb White = qRgb(255, 255, 255);
    EXPECT_TRUE(Near(PixelAt(Files[0], 60, 35), qRgb(255, 127, 127))) << "half-transparent red over white";
    EXPECT_TRUE(Near(PixelAt(Files[0], 200, 50), qRgb(0, 0, 255)));
    EXPECT_TRUE(Near(PixelAt(Files[0], 110, 145), qRgb(0, 255, 0)));
    EXPECT_EQ(PixelAt(Files[0], 5, 5), White);
    EXPECT_EQ(PixelAt(Files[0], 120, 35), White);
    EXPECT_EQ(PixelAt(Files[0], 220, 150), White);
    // At twice the resolution the boxes scale with the page.
    const auto Twice = ExportPng(List, Dir / "twice.png", 1, 192);
    EXPECT_TRUE(Near(PixelAt(Twice[0], 400, 100), qRgb(0, 0, 255)));
    EXPECT_EQ(PixelAt(Twice[0], 520, 100), White);
}

TEST_F(PictureOutput, SvgEmbedsThePictures)
{
    if (!HaveTool("rsvg-convert")) FAIL() << "rsvg-convert is missing: scripts/install-deps.sh installs librsvg2-bin";
    MakePages(1);
    const auto Files = ExportSvg(List, Dir / "page.svg");
    std::ifstream In(Files[0]);
    std::stringstream S;
    S << In.rdbuf();
    const std::string Svg = S.str();
    for (const char* Type : {"data:image/png;base64,", "data:image/jpeg;base64,", "data:image/svg+xml;base64,"})
        EXPECT_NE(Svg.find(Type), std::string::npos) << Type;
    int Status = 0;
    RunTool("rsvg-convert -o '" + (Dir / "svg.png") + "' '" + Files[0] + "'", Status);
    ASSERT_EQ(Status, 0);
    EXPECT_TRUE(Near(PixelAt(Dir / "svg.png", 200, 50), qRgb(0, 0, 255)));
    EXPECT_TRUE(Near(PixelAt(Dir / "svg.png", 110, 145), qRgb(0, 255, 0)));
    EXPECT_TRUE(Near(PixelAt(Dir / "svg.png", 60, 35), qRgb(255, 127, 127)));
}

TEST_F(PictureOutput, PdfHoldsEachDistinctPictureOnceAndTheJpegAsItIs)
{
    for (const char* T : {"pdfimages", "pdftoppm", "qpdf"})
        if (!HaveTool(T)) FAIL() << T << " is missing: scripts/install-deps.sh installs poppler-utils and qpdf";
    MakePages(5);
    const std::string File = Dir / "pictures.pdf";
    ExportPdf(List, File);
    int Status = 0;
    const std::string Images = RunTool("pdfimages -list '" + File + "'", Status);
    ASSERT_EQ(Status, 0);
    // Every page shows the three pictures: each is one image object (the logo's soft mask listed
    // under the logo's), as pdfimages lists each image once for every page that draws it, by the
    // same object number.
    std::istringstream Lines(Images);
    std::set<std::string> Objects;
    std::map<std::string, int> Kinds;
    std::string Line;
    std::getline(Lines, Line);
    std::getline(Lines, Line);
    int Listed = 0;
    while (std::getline(Lines, Line)) {
        std::istringstream W(Line);
        std::string Page, Num, Type, Width, Height, Color, Comp, Bpc, Enc, Interp, Object;
        W >> Page >> Num >> Type >> Width >> Height >> Color >> Comp >> Bpc >> Enc >> Interp >> Object;
        Objects.insert(Object);
        ++Kinds[Type + " " + Enc];
        ++Listed;
    }
    EXPECT_EQ(Listed, 5 * 4);
    EXPECT_EQ(Objects.size(), 3u) << Images;
    EXPECT_EQ(Kinds["image jpeg"], 5) << Images;
    EXPECT_EQ(Kinds["smask image"], 5) << Images;  // the logo's; the SVG covers its box
    // The JPEG is the file's bytes.
    RunTool("pdfimages -j -f 1 -l 1 '" + File + "' '" + (Dir / "img") + "'", Status);
    std::ifstream In(Dir / "img-002.jpg", std::ios::binary);
    std::stringstream Bytes;
    Bytes << In.rdbuf();
    EXPECT_EQ(Bytes.str(), Photo.Bytes());
    RunTool("qpdf --check '" + File + "'", Status);
    EXPECT_EQ(Status, 0);
    RunTool("pdftoppm -r 96 -f 3 -l 3 -png -singlefile '" + File + "' '" + (Dir / "p3") + "'", Status);
    ASSERT_EQ(Status, 0);
    EXPECT_TRUE(Near(PixelAt(Dir / "p3.png", 60, 35), qRgb(255, 127, 127)));
    EXPECT_TRUE(Near(PixelAt(Dir / "p3.png", 200, 50), qRgb(0, 0, 255)));
    EXPECT_TRUE(Near(PixelAt(Dir / "p3.png", 110, 145), qRgb(0, 255, 0)));
    EXPECT_EQ(PixelAt(Dir / "p3.png", 120, 35), qRgb(255, 255, 255));
}

}  // namespace vela
