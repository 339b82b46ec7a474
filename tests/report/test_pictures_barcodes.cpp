// Pictures and barcodes of a report: where a picture goes in its box, pictures that cannot be
// printed, pictures from blob fields and from files, a picture in a form file, a logo on every page
// of a PDF; barcodes of every type read back from a rendered page by barcode readers, and data a
// symbology cannot take.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "QRBarcode.h"
#include "QRImages.h"
#include "QRRegister.h"
#include "ReportFixture.h"
#include "Streaming.h"
#include "TestPictures.h"

namespace vela {

namespace {

// A PNG file of W x H pixels of one colour, saying Dpi when given.
std::string PngFile(int W, int H, QColor Color = Qt::red, int Dpi = 0)
{
    return EncodedPicture("PNG", W, H, Color, Dpi);
}

// Each byte becomes two upper-case hex digits, as written in SQL blob literals X'...' and in the
// Picture = {...} property of form text. The cast to unsigned char keeps bytes of 0x80 and above
// at two digits, and B has room for the two digits and the terminator.
std::string Hex(const std::string& Bytes)
{
    std::string S;
    char B[3];
    for (const char C : Bytes) {
        std::snprintf(B, sizeof B, "%02X", static_cast<unsigned char>(C));
        S += B;
    }
    return S;
}

// Collects the report's warnings in order as "component name: message". The handler captures this,
// so a Told has to stay where it is, unmoved and uncopied, for as long as the report may warn.
class Told {
public:
    explicit Told(TCustomQuickRep& Report)
    {
        Report.OnWarning = [this](TCustomQuickRep&, TComponent& C, const std::string& M) {
            Messages.push_back(C.Name() + ": " + M);
        };
    }
    std::vector<std::string> Messages;
};

}  // namespace

// ---- pictures -------------------------------------------------------------------------------

TEST(ReportPictures, StretchCenterAndAspectRatioPlaceThePictureInItsBox)
{
    // A box of 300 x 100 pixels (254 dpi: a report unit a pixel); a picture of 40 x 20 pixels at
    // 96 dpi is 106 x 53 at its own size.
    struct TCase {
        // Stretch, Center and Keep are passed to SetStretch, SetCenter and SetKeepAspectRatio.
        // PicDpi 0 writes a picture that gives no resolution, which is then taken as 96 dpi.
        bool Stretch, Center, Keep;
        int PicW, PicH, PicDpi;
        // Worked: 40 x 20 at 96 dpi is 40 * 254 / 96 = 105.8, which rounds to 106, by 52.9, which
        // rounds to 53. Centered, that is (300 - 106) / 2 = 97 across and (100 - 53) / 2 = 23.5,
        // which rounds to 24, down. Stretched with the ratio kept, the height of 100 sets the
        // width at 200, which is centered at 50. For 10 x 40, the width is 25 and the left is
        // 137.5, which rounds to 138.
        TRect Expected;  // relative to the box
    } Cases[] = {
        {false, false, true, 40, 20, 0, Bounds(0, 0, 106, 53)},
        {false, true, true, 40, 20, 0, Bounds(97, 24, 106, 53)},
        {false, false, true, 40, 20, 254, Bounds(0, 0, 40, 20)},  // a picture that says its resolution
        {true, false, false, 40, 20, 0, Bounds(0, 0, 300, 100)},
        {true, false, true, 40, 20, 0, Bounds(0, 0, 200, 100)},
        {true, true, true, 40, 20, 0, Bounds(50, 0, 200, 100)},
        {true, true, true, 10, 40, 0, Bounds(138, 0, 25, 100)},
        {false, false, true, 400, 400, 0, Bounds(0, 0, 100, 100)},     // larger than the box: shrunk
        {false, false, false, 400, 400, 0, Bounds(0, 0, 1058, 1058)},  // ... or clipped
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Stretch << C.Center << C.Keep << " " << C.PicW << "x" << C.PicH);
        TReportRig Rig;
        auto* Image = Rig.Add<TQRImage>(Rig.AddBand(rbTitle, 200), 50, 20, 300, 100);
        TPicture P;
        P.SetBytes(PngFile(C.PicW, C.PicH, Qt::red, C.PicDpi));
        Image->SetPicture(P);
        Image->SetStretch(C.Stretch);
        Image->SetCenter(C.Center);
        Image->SetKeepAspectRatio(C.Keep);
        // Drawing the top side of the frame adds the third op, a Line.
        Image->Frame().SetDrawTop(true);
        Rig.Report->Prepare();
        const TRecordedPage& Page = Rig.Report->QRPrinter()->Page(1);
        const auto Ops = ReadOps(Page);
        ASSERT_EQ(Ops.size(), 3u);  // the background, the picture, the frame's side
        const TRect Box = Ops[0].Box;
        EXPECT_EQ(Box.Width(), 300);
        EXPECT_EQ(Ops[0].Kind, TPageOpKind::Fill);
        const TRect R = C.Expected;
        // The expected picture rectangle is clipped to the box too, so the 1058-pixel case that is
        // not shrunk must come out cut to the box.
        EXPECT_EQ(Ops[1],
                  PictureOp(Rect(Box.Left + R.Left, Box.Top + R.Top, Box.Left + R.Right, Box.Top + R.Bottom), *P.Data())
                      .ClippedTo(Box));
        EXPECT_EQ(Ops[2].Kind, TPageOpKind::Line);
    }
}

TEST(ReportPictures, PicturesThatCannotBePrintedLeaveAnOutlinedBoxAndAWarning)
{
    TTempDir Dir("report-pictures");
    const std::string Logo = PngFile(20, 10);
    {
        // The inner braces close the streams, which flushes the files before the report reads
        // them.
        std::ofstream(Dir / "logo.png", std::ios::binary) << Logo;
        std::ofstream(Dir / "notes.txt", std::ios::binary) << "not a picture";
    }
    TReportRig Rig;
    Told Warnings(*Rig.Report);
    TQRBand* Band = Rig.AddBand(rbTitle, 500);
    struct TCase {
        const char* Name;
        std::string Bytes, File;
        const char* Warning;  // "" for none
    } Cases[] = {
        {"Good", Logo, "", ""},
        {"Cut", Logo.substr(0, 40), "", "the picture cannot be printed: the PNG data cannot be decoded"},
        {"Text", "GIF89a", "", "the picture cannot be printed: the data is not a PNG, JPEG or SVG picture"},
        {"Empty", "", "", ""},
        {"FromFile", "", Dir / "logo.png", ""},
        {"FileWins", "junk", Dir / "logo.png", ""},
        {"NoFile", "", Dir / "missing.png", "Cannot read the picture file \""},
        {"TextFile", "", Dir / "notes.txt", "cannot be printed: the data is not a PNG, JPEG or SVG picture"},
    };
    // Each image sits 60 units below the one before and is 50 high, so the boxes never overlap and
    // OpsInside finds each box's ops alone.
    int Top = 0;
    for (const TCase& C : Cases) {
        auto* Image = Rig.Add<TQRImage>(Band, 0, Top, 100, 50);
        Image->SetName(C.Name);
        Image->SetPictureData(std::vector<uint8_t>(C.Bytes.begin(), C.Bytes.end()));
        Image->SetPictureFile(C.File);
        Top += 60;
    }
    Rig.Report->Prepare();
    const TRecordedPage& Page = Rig.Report->QRPrinter()->Page(1);
    Top = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // At 254 dpi a report unit is a pixel, so the margin of 100 moves each box by 100 pixels.
        const TRect Box = Bounds(100, 100 + Top, 100, 50);  // the page's margins are 100
        const auto Ops = OpsInside(Page, Box);
        bool Warned = false;
        for (const std::string& M : Warnings.Messages)
            if (M.rfind(std::string(C.Name) + ": ", 0) == 0) {
                Warned = true;
                EXPECT_NE(M.find(C.Warning), std::string::npos) << M;
            }
        // A case expects a warning exactly when its Warning text is not empty.
        EXPECT_EQ(Warned, *C.Warning != 0);
        std::vector<TPageOpKind> Kinds;
        for (const TOp& Op : Ops) Kinds.push_back(Op.Kind);
        const bool Drawn =
            C.Name == std::string("Good") || C.Name == std::string("FromFile") || C.Name == std::string("FileWins");
        // A missing file is warned about but leaves no outline. Other warned cases outline the
        // box. The Empty case, with no data and no file, draws only the background, without a
        // warning.
        const bool Outlined = *C.Warning != 0 && C.Name != std::string("NoFile");
        EXPECT_EQ(Kinds, Drawn      ? (std::vector<TPageOpKind>{TPageOpKind::Fill, TPageOpKind::Picture})
                         : Outlined ? (std::vector<TPageOpKind>{TPageOpKind::Fill, TPageOpKind::Rect})
                                    : (std::vector<TPageOpKind>{TPageOpKind::Fill}));
        if (Outlined) {
            // The outline covers the whole box: a silver pen one pixel wide, solid, with a clear
            // brush.
            EXPECT_EQ(Ops[1], RectOp(Box, TPenState{clSilver, 1, psSolid}, TBrushState{clWhite, bsClear}));
        }
        Top += 60;
    }
    // The good ones are one picture of the page's table.
    EXPECT_EQ(Page.Styles().PictureCount(), 1u);
}

TEST(ReportPictures, BlobFieldsGivePicturesRecordByRecord)
{
    TTempDir Dir("report-dbimage");
    const std::string Red = PngFile(8, 8, Qt::red), Blue = PngFile(8, 8, Qt::blue);
    // Worked rows: 1 is red, 2 is NULL, 3 is four bytes that are not a picture, 4 is blue, 5 is
    // red again and 6 has the bad bytes again. Detail bands are 100 high below the margin of 100,
    // so row n starts at 100 * n.
    ExecSql(Dir / "ITEMS.DB",
            "CREATE TABLE ITEMS (N INTEGER, PHOTO BLOB);"
            "INSERT INTO ITEMS VALUES (1, X'" +
                Hex(Red) +
                "');"
                "INSERT INTO ITEMS VALUES (2, NULL);"
                "INSERT INTO ITEMS VALUES (3, X'00FF00FF');"
                "INSERT INTO ITEMS VALUES (4, X'" +
                Hex(Blue) +
                "');"
                "INSERT INTO ITEMS VALUES (5, X'" +
                Hex(Red) +
                "');"
                "INSERT INTO ITEMS VALUES (6, X'00FF00FF');");
    TReportRig Rig;
    Told Warnings(*Rig.Report);
    TTable* Table = Rig.AddTable(Dir.Path().string(), "ITEMS.DB");
    auto* Image = Rig.Add<TQRDBImage>(Rig.AddBand(rbDetail, 100), 0, 0, 100, 100);
    Image->SetName("Photo");
    Image->SetDataSet(Table);
    Image->SetDataField("PHOTO");
    Image->SetStretch(true);
    Rig.Report->Prepare();
    const TRecordedPage& Page = Rig.Report->QRPrinter()->Page(1);
    std::vector<std::string> Drawn;
    for (const TOp& Op : ReadOps(Page))
        if (Op.Kind == TPageOpKind::Picture || Op.Kind == TPageOpKind::Rect)
            Drawn.push_back(Op.Kind == TPageOpKind::Rect ? "outline"
                                                         : Op.PictureFormat + "@" + std::to_string(Op.Box.Top));
    // The NULL row draws nothing and warns nothing, and both bad rows draw an outline.
    EXPECT_EQ(Drawn, (std::vector<std::string>{"png@100", "outline", "png@400", "png@500", "outline"}));
    // Red appears twice but is stored once in the page's table of pictures, which leaves two.
    EXPECT_EQ(Page.Styles().PictureCount(), 2u);
    // The two bad rows produce a single warning.
    EXPECT_EQ(
        Warnings.Messages,
        (std::vector<std::string>{
            "Photo: the picture in field 'PHOTO' cannot be printed: the data is not a PNG, JPEG or SVG picture"}));
}

TEST(ReportPictures, APictureInAFormIsWrittenAndReadBackByteForByte)
{
    // Registering lets ReadComponentText make TQRImage, TQRBarcode and TControl from their class
    // names in the text.
    RegisterReportClasses();
    RegisterClass(TControl::StaticClass());
    const std::string Bytes = PngFile(3, 2);
    // The hex is broken onto a second line after 40 digits, so the reader has to join the lines
    // inside the braces.
    const std::string Text =
        "object Form1: TControl\n"
        "  object Logo: TQRImage\n"
        "    Center = True\n"
        "    KeepAspectRatio = False\n"
        "    Picture = {" +
        Hex(Bytes).insert(40, "\n      ") +
        "}\n"
        "  end\n"
        "  object Code: TQRBarcode\n"
        "    BarcodeType = bcEAN13\n"
        "    Expression = '590123412345'\n"
        "    ModuleSize = 0.33\n"
        "    QuietZone = 0\n"
        "    ShowText = False\n"
        "  end\n"
        "end\n";
    const auto Form = ReadComponentText(Text);
    const auto* Logo = dynamic_cast<const TQRImage*>(Form->FindComponent("Logo"));
    ASSERT_NE(Logo, nullptr);
    EXPECT_EQ(Logo->Picture().Bytes(), Bytes);
    EXPECT_TRUE(Logo->Picture().Valid());
    EXPECT_TRUE(Logo->Center());
    const auto* Code = dynamic_cast<const TQRBarcode*>(Form->FindComponent("Code"));
    ASSERT_NE(Code, nullptr);
    EXPECT_EQ(Code->BarcodeType(), bcEAN13);
    EXPECT_EQ(Code->QuietZone(), 0);
    EXPECT_EQ(Code->ModuleSize(), 0.33L);
    EXPECT_FALSE(Code->ShowText());

    // Written and read again: the same bytes, and the same text.
    const std::string Written = WriteComponentText(*Form);
    // In lines of 32 bytes under the property's name.
    const std::string Lines =
        "    Picture = {\n      " + Hex(Bytes).substr(0, 64) + "\n      " + Hex(Bytes).substr(64, 64);
    // The writer gives 32 bytes per line, which is 64 hex digits, indented under the property. The
    // first two lines are checked.
    EXPECT_NE(Written.find(Lines), std::string::npos) << Written;
    const auto Again = ReadComponentText(Written);
    EXPECT_EQ(dynamic_cast<const TQRImage*>(Again->FindComponent("Logo"))->Picture().Bytes(), Bytes);
    // Writing the form that was read back gives the same text again, so the round trip is stable.
    EXPECT_EQ(WriteComponentText(*Again), Written);
}

TEST(ReportPictures, ALogoOnEveryPageIsOneImageOfThePdf)
{
    // A missing tool fails the test rather than skipping it, so the check is never passed over
    // quietly.
    if (!HaveTool("pdfimages")) FAIL() << "pdfimages is missing: scripts/install-deps.sh installs poppler-utils";
    TTempDir Dir("report-logo");
    std::string Sql = "CREATE TABLE NUMBERS (N INTEGER);";
    // 150 detail rows of 50 units fill at least three pages, which the check below requires.
    for (int I = 1; I <= 150; ++I) Sql += "INSERT INTO NUMBERS VALUES (" + std::to_string(I) + ");";
    ExecSql(Dir / "NUMBERS.DB", Sql);
    TReportRig Rig;
    Rig.AddTable(Dir.Path().string(), "NUMBERS.DB");
    // FirstPageHeader prints the page header on page 1 as well, so the logo appears on every page.
    Rig.Report->SetOptions(TSetValue{1u << FirstPageHeader});
    auto* Logo = Rig.Add<TQRImage>(Rig.AddBand(rbPageHeader, 200), 0, 0, 400, 200);
    TPicture P;
    P.SetBytes(PngFile(64, 32, Qt::darkGreen));
    Logo->SetPicture(P);
    auto* N = Rig.Add<TQRDBText>(Rig.AddBand(rbDetail, 50), 0, 0, 300, 50);
    N->SetDataSet(Rig.Report->DataSet());
    N->SetDataField("N");
    Rig.Report->Prepare();
    const int Pages = Rig.Report->QRPrinter()->PageCount();
    ASSERT_GE(Pages, 3);
    const std::string File = Dir / "logo.pdf";
    Rig.Report->QRPrinter()->ExportPdf(File);
    int Status = 0;
    std::istringstream Lines(RunTool("pdfimages -list '" + File + "'", Status));
    ASSERT_EQ(Status, 0);
    std::string Line;
    std::set<std::string> Objects;
    int Shown = 0;
    // pdfimages -list prints two heading lines and then one line for each image shown on a page.
    // The 11th column is the number of the PDF object that holds the image.
    for (int I = 0; std::getline(Lines, Line); ++I) {
        if (I < 2) continue;  // the heading
        std::istringstream W(Line);
        std::string Field;
        for (int F = 0; F < 11; ++F) W >> Field;
        Objects.insert(Field);
        ++Shown;
    }
    // One image is listed per page, and every listing names the same object, so the logo is
    // embedded once and shown on each page.
    EXPECT_EQ(Shown, Pages);
    EXPECT_EQ(Objects.size(), 1u);
}

// ---- barcodes -------------------------------------------------------------------------------

TEST(ReportBarcodes, EveryTypeReadsBackFromARenderedPage)
{
    for (const char* Tool : {"zbarimg", "dmtxread"})
        if (!HaveTool(Tool))
            FAIL() << Tool << " is missing: scripts/install-deps.sh installs zbar-tools and dmtx-utils";
    struct TCase {
        TQRBarcodeType Type;
        std::string Data;
        std::string Read;  // what the reader gives back: the EAN and UPC types add their check digit
    } Cases[] = {
        {bcCode128, "Vela-128 ok/#1", "Vela-128 ok/#1"},
        {bcCode39, "VELA 39-X", "VELA 39-X"},
        {bcEAN8, "9638507", "96385074"},
        {bcEAN13, "590123412345", "5901234123457"},
        {bcEAN13, "4006381333931", "4006381333931"},
        {bcUPCA, "03600029145", "036000291452"},
        {bcInterleaved2of5, "12345678", "12345678"},
        {bcQRCode,
         "https://example.org/Gr\xC3\xBC\xC3\x9F"
         "e?id=42",
         "https://example.org/Gr\xC3\xBC\xC3\x9F"
         "e?id=42"},
        {bcDataMatrix, "Vela DM 0042", "Vela DM 0042"},
    };
    TTempDir Dir("barcodes");
    // Report units are 1/254 inch, and the page is rendered at 300 dpi. Px converts units to page
    // pixels: a left of 100 units is 100 * 300 / 254 = 118 pixels.
    const int Dpi = 300;
    TReportRig Rig(Dpi);
    Told Warnings(*Rig.Report);
    TQRBand* Band = Rig.AddBand(rbTitle, 2600);
    std::vector<TRect> Boxes;  // in report units
    int Top = 0;
    for (const TCase& C : Cases) {
        // The two-dimensional symbols get taller boxes and a larger module than the linear ones.
        const bool TwoD = C.Type == bcQRCode || C.Type == bcDataMatrix;
        const int Height = TwoD ? 300 : 200;
        auto* Code = Rig.Add<TQRBarcode>(Band, 0, Top, 900, Height);
        Code->SetBarcodeType(C.Type);
        // An expression: a string constant.
        Code->SetExpression("'" + C.Data + "'");
        Code->SetModuleSize(TwoD ? 0.6L : 0.4L);
        // The boxes are kept with the page margin of 100 added, to find each symbol on the
        // rendered page. Symbols are 60 units apart.
        Boxes.push_back(Bounds(100, 100 + Top, 900, Height));
        Top += Height + 60;
    }
    Rig.Report->Prepare();
    // The streamed front() is evaluated only when the expectation fails, which is when the list is
    // not empty.
    EXPECT_TRUE(Warnings.Messages.empty()) << Warnings.Messages.front();
    // ExportPng gives one file per page, and all the symbols fit on one.
    const auto Files = Rig.Report->QRPrinter()->ExportPng(Dir / "page.png");
    ASSERT_EQ(Files.size(), 1u);
    const QImage Page(QString::fromStdString(Files[0]));
    ASSERT_FALSE(Page.isNull());
    for (size_t I = 0; I < std::size(Cases); ++I) {
        const TCase& C = Cases[I];
        SCOPED_TRACE(BarcodeTypeName(C.Type));
        // Each symbol alone, so that each reader sees one.
        const TRect B = Boxes[I];
        const auto Px = [&](int V) { return V * Dpi / 254; };
        const std::string Crop = Dir / ("code-" + std::to_string(I) + ".png");
        // Each symbol is cropped to its own file, so a reader never sees two.
        ASSERT_TRUE(Page.copy(Px(B.Left), Px(B.Top), Px(B.Width()), Px(B.Height())).save(QString::fromStdString(Crop)));
        int Status = 0;
        // dmtxread -N1 stops after one symbol. zbarimg --raw prints only the data, -q leaves out
        // its summary, and -Supca.enable turns on its UPC-A decoder for the UPC-A case.
        std::string Read = C.Type == bcDataMatrix ? RunTool("dmtxread -N1 '" + Crop + "'", Status)
                                                  : RunTool("zbarimg -q --raw -Supca.enable '" + Crop + "'", Status);
        EXPECT_EQ(Status, 0);
        while (!Read.empty() && Read.back() == '\n') Read.pop_back();
        EXPECT_EQ(Read, C.Read);
    }
}

TEST(ReportBarcodes, DataTheSymbologyCannotTakePrintsAnEmptyBoxAndAWarning)
{
    // Each row gives a type, an expression, a box width, the expected part of a warning, and the
    // quiet zone and module size to set. The QR row is longer than a QR Code can hold, and its
    // warning quotes only its first 40 characters followed by "...".
    TReportRig Rig(300);
    Told Warnings(*Rig.Report);
    TQRBand* Band = Rig.AddBand(rbTitle, 2000);
    struct TCase {
        TQRBarcodeType Type;
        std::string Expression;
        int Width;
        std::string Warning;  // "" when it prints
        int QuietZone;
        long double ModuleSize;
    } Cases[] = {
        {bcEAN13, "'12345'", 900, "'12345' cannot be printed as EAN-13: takes 12 digits, or 13 with the check digit",
         -1, 0},
        {bcEAN13, "'590123412345X'", 900, "takes 12 digits", -1, 0},
        {bcEAN13, "'5901234123450'", 900, "'5901234123450' cannot be printed as EAN-13: ", -1, 0},  // check digit
        {bcUPCA, "'12'", 900, "cannot be printed as UPC-A: takes 11 digits, or 12 with the check digit", -1, 0},
        {bcInterleaved2of5, "'12AB'", 900, "cannot be printed as ITF: ", -1, 0},
        {bcQRCode, "'" + std::string(8000, 'x') + "'", 900,
         "'" + std::string(40, 'x') + "...' cannot be printed as QR Code: ", -1, 0},
        {bcCode128, "'A rather long text for a narrow box'", 40, "more than its box has pixels", -1, 0},
        {bcCode128, "'Zone'", 900, "cannot be printed as Code 128: Whitespace width out of range", 1000, 0},
        {bcCode128, "'Huge'", 900, "does not fit its box at ModuleSize 1E30 mm; printed smaller", -1, 1e30L},
        {bcCode128, "'OK'", 900, "", -1, 0},
        {bcCode128, "''", 900, "", -1, 0},  // nothing to print: no warning
    };
    int Top = 0;
    for (size_t I = 0; I < std::size(Cases); ++I) {
        auto* Code = Rig.Add<TQRBarcode>(Band, 0, Top, Cases[I].Width, 150);
        Code->SetName("Code" + std::to_string(I));
        Code->SetBarcodeType(Cases[I].Type);
        Code->SetExpression(Cases[I].Expression);
        Code->SetQuietZone(Cases[I].QuietZone);
        Code->SetModuleSize(Cases[I].ModuleSize);
        Top += 200;
    }
    Rig.Report->Prepare();
    const TRecordedPage& Page = Rig.Report->QRPrinter()->Page(1);
    Top = 0;
    for (size_t I = 0; I < std::size(Cases); ++I) {
        const TCase& C = Cases[I];
        SCOPED_TRACE(C.Expression.substr(0, 40));
        const std::string Name = "Code" + std::to_string(I);
        std::string Message;
        for (const std::string& M : Warnings.Messages)
            if (M.rfind(Name + ": ", 0) == 0) Message = M;
        // XPos and YPos convert report units, including the margin of 100, to pixels of the 300
        // dpi page.
        const TRect Box =
            Rect(Rig.Report->QRPrinter()->XPos(100), Rig.Report->QRPrinter()->YPos(100 + Top),
                 Rig.Report->QRPrinter()->XPos(100 + C.Width), Rig.Report->QRPrinter()->YPos(100 + Top + 150));
        const size_t Ops = OpsInside(Page, Box).size();
        // A warned symbol is still drawn only in the case with a module size set, where it is
        // printed smaller. An empty text draws no symbol and gives no warning.
        const bool Drawn = C.Expression != "''" && (C.Warning.empty() || C.ModuleSize > 0);
        if (!C.Warning.empty())
            EXPECT_NE(Message.find(C.Warning), std::string::npos) << Message;
        else
            EXPECT_EQ(Message, "");
        // The background, and the symbol when there is one.
        EXPECT_EQ(Ops > 1, Drawn) << Ops;
        Top += 200;
    }
}

TEST(ReportBarcodes, BarsAreWholePixelModulesAndTheTextSitsUnderThem)
{
    TReportRig Rig(600);
    auto* Code = Rig.Add<TQRBarcode>(Rig.AddBand(rbTitle, 400), 0, 0, 1000, 200);
    Code->SetBarcodeType(bcEAN13);
    Code->SetExpression("'590123412345'");
    Code->SetModuleSize(0.33L);  // 7.8 pixels at 600 dpi: 8
    // A transparent barcode paints no background, so every Fill on the page is a bar.
    Code->SetTransparent(true);
    Rig.Report->Prepare();
    const TRecordedPage& Page = Rig.Report->QRPrinter()->Page(1);
    const auto Fills = OpsOfKind(Page, TPageOpKind::Fill);
    ASSERT_FALSE(Fills.empty());
    int Left = 1 << 30, Right = 0;
    for (const TOp& F : Fills) {
        // Every bar is a whole number of 8-pixel modules wide.
        EXPECT_EQ(F.Box.Width() % 8, 0) << OpLine(F);
        Left = std::min(Left, F.Box.Left);
        Right = std::max(Right, F.Box.Right);
    }
    EXPECT_EQ(Right - Left, 95 * 8);  // an EAN-13 is 95 modules from guard to guard
    // The human-readable text comes in three pieces: the first digit, then two groups of six, with
    // the check digit 7 ending the last group.
    EXPECT_EQ(PageTexts(Page), (std::vector<std::string>{"5", "901234", "123457"}));
    const TOp Digits = OpDrawing(Page, "901234");
    int BarsBottom = 0;
    // Only the bars strictly within the width of the "901234" group are taken, which leaves out
    // the guard bars at its edges.
    for (const TOp& F : Fills)
        if (F.Box.Left > Digits.Pos.X && F.Box.Right < Digits.Pos.X + Digits.Size.cx)
            BarsBottom = std::max(BarsBottom, F.Box.Bottom);
    EXPECT_LE(BarsBottom, Digits.Pos.Y);
    // The digits end at the bottom of the box: the margin of 100 plus the height of 200.
    EXPECT_EQ(Digits.Pos.Y + Digits.Size.cy, Rig.Report->QRPrinter()->YPos(100 + 200));
}

TEST(ReportBarcodes, AggregatesInTheExpressionCountTheRecords)
{
    TTempDir Dir("barcode-count");
    ExecSql(Dir / "NUMBERS.DB",
            "CREATE TABLE NUMBERS (N INTEGER);"
            "INSERT INTO NUMBERS VALUES (1); INSERT INTO NUMBERS VALUES (2);"
            "INSERT INTO NUMBERS VALUES (3);");
    TReportRig Rig;
    Rig.AddTable(Dir.Path().string(), "NUMBERS.DB");
    // The detail band gives the report records to move through, so the summary's aggregates count
    // all three.
    Rig.AddBand(rbDetail, 50);
    auto* Code = Rig.Add<TQRBarcode>(Rig.AddBand(rbSummary, 200), 0, 0, 900, 200);
    Code->SetExpression("'N' + STR(COUNT) + '/' + STR(SUM(N))");
    Rig.Report->Prepare();
    // The second Prepare starts from the first record with the aggregates reset, so the text is
    // N3/6, with COUNT 3 and 1 + 2 + 3 = 6, not the doubled N6/12.
    Rig.Report->Prepare();  // and again from the start
    EXPECT_EQ(PageTexts(Rig.Report->QRPrinter()->Page(1)), (std::vector<std::string>{"N3/6"}));
}

}  // namespace vela
