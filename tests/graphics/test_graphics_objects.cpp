// Colours, fonts, pens and brushes: values, conversions and streaming.
#include <gtest/gtest.h>

#include <QtGlobal>

#include "Controls.h"
#include "Graphics.h"
#include "Streaming.h"

using namespace vela;

namespace {

TEST(Colors, NamedColoursHaveTheirRGBValues)
{
    const struct {
        const char* Name;
        TColor Value;
        const char* Html;
    } Cases[] = {
        {"clBlack", clBlack, "#000000"},
        {"clMaroon", clMaroon, "#800000"},
        {"clGreen", clGreen, "#008000"},
        {"clOlive", clOlive, "#808000"},
        {"clNavy", clNavy, "#000080"},
        {"clPurple", clPurple, "#800080"},
        {"clTeal", clTeal, "#008080"},
        {"clGray", clGray, "#808080"},
        {"clSilver", clSilver, "#c0c0c0"},
        {"clRed", clRed, "#ff0000"},
        {"clLime", clLime, "#00ff00"},
        {"clYellow", clYellow, "#ffff00"},
        {"clBlue", clBlue, "#0000ff"},
        {"clFuchsia", clFuchsia, "#ff00ff"},
        {"clAqua", clAqua, "#00ffff"},
        {"clWhite", clWhite, "#ffffff"},
        {"clWindowText", clWindowText, "#000000"},
        {"clWindow", clWindow, "#ffffff"},
        {"clBtnFace", clBtnFace, "#f0f0f0"},
        {"clBtnText", clBtnText, "#000000"},
    };
    // Each colour is checked three ways: its HTML form, its name read in, and its value written
    // out as that name.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(ColorToHtml(C.Value), C.Html);
        EXPECT_EQ(StringToColor(C.Name), C.Value);
        EXPECT_EQ(ColorToString(C.Value), C.Name);
    }
    // $00BBGGRR: blue in the high byte.
    EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456);
    // ColorToHtml puts the low byte (red, 0x56) first and the high byte (blue, 0x12) last.
    EXPECT_EQ(ColorToHtml(0x00123456), "#563412");
}

TEST(Colors, SystemColoursAndClNoneAreNoRGBValue)
{
    // System colours are negative and have no RGB of their own, so ColorToRGB turns each into a
    // different value.
    for (TColor Sys : {clWindowText, clWindow, clBtnFace, clBtnText}) {
        EXPECT_LT(Sys, 0);
        EXPECT_NE(Sys, ColorToRGB(Sys));
    }
    // clNone lies past every 24-bit RGB value but is still written by name.
    EXPECT_GT(clNone, 0xFFFFFF);
    EXPECT_EQ(ColorToString(clNone), "clNone");
    // Unnamed values are written as $00BBGGRR and read back from there or from decimal.
    EXPECT_EQ(ColorToString(0x00123456), "$00123456");
    EXPECT_EQ(StringToColor("$00123456"), 0x00123456);
    // Decimal 255 fills only the low byte, which is red, so it reads as clRed.
    EXPECT_EQ(StringToColor("255"), clRed);
    // A system colour written in hex reads back as that named colour.
    EXPECT_EQ(StringToColor("$80000005"), clWindow);
    EXPECT_THROW(StringToColor("clPink"), EConvertError);
    // A hex value wider than 32 bits cannot be a TColor and must be rejected.
    EXPECT_THROW(StringToColor("$1FFFFFFFF"), EConvertError);
}

// Each case fits Size = -Height × 72 / Ppi rounded to the nearest whole number: -13 at 96 gives
// 9.75, so 10, and a positive height gives a negative size.
TEST(Fonts, SizeAndHeightFollowPixelsPerInch)
{
    const struct {
        int Height, Ppi, Size;
    } Cases[] = {
        {-11, 96, 8}, {-13, 96, 10}, {-16, 96, 12}, {-83, 600, 10}, {-84, 600, 10}, {-50, 600, 6},
        {-1, 96, 1},  {0, 96, 0},    {11, 96, -8},  {-12, 144, 6},  {-27, 96, 20},
    };
    for (const auto& C : Cases) {
        // A fresh font per case, so an earlier case's pixels per inch cannot carry over.
        TFont F;
        F.SetPixelsPerInch(C.Ppi);
        F.SetHeight(C.Height);
        EXPECT_EQ(F.Size(), C.Size) << C.Height << " at " << C.Ppi;
    }
    TFont F;
    F.SetSize(8);
    // With no SetPixelsPerInch call, size 8 gives -11, as at 96: 8 × 96 / 72 = 10.67, rounded.
    EXPECT_EQ(F.Height(), -11);
    F.SetPixelsPerInch(600);
    F.SetSize(10);
    // At 600, size 10 gives 10 × 600 / 72 = 83.3, so -83.
    EXPECT_EQ(F.Height(), -83);
    // Zero pixels per inch would leave nothing to scale by and must throw.
    EXPECT_THROW(F.SetPixelsPerInch(0), EInvalidGraphicOperation);
}

TEST(Fonts, ChangesAreToldOnceAndAssignCopies)
{
    TFont A, B;
    int Calls = 0;
    A.OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &A);
        ++Calls;
    };
    A.SetName("MS Sans Serif");  // the default already: no change
    // -11 is already the font's height, so like the default name it tells nothing.
    A.SetHeight(-11);
    EXPECT_EQ(Calls, 0);
    B.SetName("Arial");
    B.SetStyle({fsBold, fsUnderline});
    B.SetColor(clRed);
    B.SetCharset(ANSI_CHARSET);
    B.SetSize(14);
    // Assign copies five differing properties yet must fire OnChange once, not once per property.
    A.Assign(B);
    EXPECT_EQ(Calls, 1);
    EXPECT_TRUE(A.SameAs(B));
    // Assigning the same values again changes nothing and fires nothing.
    A.Assign(B);
    EXPECT_EQ(Calls, 1);
    B.SetColor(clBlue);  // a copy, not a reference
    EXPECT_EQ(A.Color(), clRed);
    TPen Pen;
    // A font cannot take its values from a pen.
    EXPECT_THROW(A.Assign(Pen), EConvertError);
}

TEST(Pens, NegativeWidthIsAHairline)
{
    TPen P;
    P.SetWidth(-3);
    // A negative width is stored as 0.
    EXPECT_EQ(P.Width(), 0);
}

// A control holding a pen and a brush as well, to stream all three.
class TShapeControl : public TControl {
    VELA_CLASS(TShapeControl)
public:
    explicit TShapeControl(TComponent* AOwner) : TControl(AOwner), Pen(this), Brush(this) {}
    TPen Pen;
    TBrush Brush;
};

// Built once on first use; Creatable lets the reader construct the class by name, and Brush,
// registered before Pen, is written before it too.
const TClassInfo& TShapeControl::StaticClass()
{
    static const TClassInfo Info =
        TClassBuilder<TShapeControl>("TShapeControl", &TControl::StaticClass())
            .Creatable()
            .Object("Brush", [](const TShapeControl& C) { return const_cast<TBrush*>(&C.Brush); })
            .Object("Pen", [](const TShapeControl& C) { return const_cast<TPen*>(&C.Pen); });
    return Info;
}

class Streaming : public ::testing::Test {
protected:
    // Runs before every test, so the same classes are registered again each time.
    void SetUp() override { RegisterClasses({&TControl::StaticClass(), &TShapeControl::StaticClass()}); }
};

TEST_F(Streaming, DefaultsAreLeftOut)
{
    TShapeControl C(nullptr);
    C.SetName("Shape1");
    // Turning ParentFont off while keeping the default font writes only that flag; untouched pen
    // and brush write nothing.
    C.SetParentFont(false);
    EXPECT_EQ(WriteComponentText(C),
              "object Shape1: TShapeControl\n"
              "  Left = 0\n  Top = 0\n  Width = 0\n  Height = 0\n"
              "  ParentFont = False\n"
              "end\n");
}

TEST_F(Streaming, ValuesRoundTripByNameOrNumber)
{
    TShapeControl C(nullptr);
    C.SetName("Shape1");
    C.SetBounds(1, 2, 30, 40);
    C.Font().SetName("Arial");
    C.Font().SetSize(12);
    C.Font().SetStyle({fsBold, fsItalic});
    C.Font().SetColor(0x00123456);
    C.Font().SetCharset(ANSI_CHARSET);
    C.Pen.SetColor(clRed);
    C.Pen.SetStyle(psDashDot);
    C.Pen.SetWidth(3);
    C.Brush.SetColor(clBtnFace);
    C.Brush.SetStyle(bsDiagCross);
    const std::string Text = WriteComponentText(C);
    // Size 12 is written as Font.Height -16 (12 × 96 / 72); an unnamed colour appears in $00BBGGRR
    // form.
    EXPECT_EQ(Text,
              "object Shape1: TShapeControl\n"
              "  Left = 1\n  Top = 2\n  Width = 30\n  Height = 40\n"
              "  Font.Charset = ANSI_CHARSET\n"
              "  Font.Color = $00123456\n"
              "  Font.Height = -16\n"
              "  Font.Name = 'Arial'\n"
              "  Font.Style = [fsBold, fsItalic]\n"
              "  ParentFont = False\n"
              "  Brush.Color = clBtnFace\n"
              "  Brush.Style = bsDiagCross\n"
              "  Pen.Color = clRed\n"
              "  Pen.Style = psDashDot\n"
              "  Pen.Width = 3\n"
              "end\n");
    auto Copy = ReadComponentText(Text);
    auto& R = dynamic_cast<TShapeControl&>(*Copy);
    // The copy must match in font, pen and brush and write the same text again.
    EXPECT_TRUE(R.Font().SameAs(C.Font()));
    EXPECT_EQ(R.Pen.Style(), psDashDot);
    EXPECT_EQ(R.Brush.Color(), clBtnFace);
    EXPECT_EQ(WriteComponentText(R), Text);
}

TEST_F(Streaming, SizeIsReadButNotWritten)
{
    // Font.Size is still accepted on input and turned into a height: 10 × 96 / 72 = 13.3, so -13.
    auto C = ReadComponentText("object S: TShapeControl\n  Font.Size = 10\n  Font.Charset = 204\nend\n");
    auto& R = dynamic_cast<TControl&>(*C);
    EXPECT_EQ(R.Font().Height(), -13);
    EXPECT_EQ(R.Font().Charset(), 204);
    const std::string Text = WriteComponentText(R);
    EXPECT_NE(Text.find("Font.Height = -13"), std::string::npos);
    EXPECT_NE(Text.find("Font.Charset = RUSSIAN_CHARSET"), std::string::npos);
    // Only Height is written, never Size, and a charset with a name is written by that name.
    EXPECT_EQ(Text.find("Size"), std::string::npos);
}

TEST_F(Streaming, BadValuesNameTheProperty)
{
    const struct {
        const char* Line;
        const char* Message;
    } Cases[] = {
        {"Font.Charset = 300", "Font.Charset"}, {"Font.Color = clPink", "clPink"},     {"Pen.Style = psWavy", "psWavy"},
        {"Brush.Style = 3", "Brush.Style"},     {"Font.Style = [fsBlink]", "fsBlink"},
    };
    for (const auto& C : Cases) {
        try {
            // Each bad property goes on the second line of the text read, after the object line.
            ReadComponentText(std::string("object S: TShapeControl\n  ") + C.Line + "\nend\n");
            ADD_FAILURE() << C.Line << " was read";
        } catch (const EReadError& E) {
            // The error must give where the bad line is and either the property's name or the bad
            // value.
            EXPECT_NE(E.Message().find("line 2"), std::string::npos) << E.Message();
            EXPECT_NE(E.Message().find(C.Message), std::string::npos) << E.Message();
        }
    }
}

// What the drawing toolkit says reaches the program's handler, by kind, without its debugging
// chatter; an empty handler puts the toolkit's own back.
TEST(GraphicsMessages, ReachTheProgramsHandler)
{
    std::vector<std::pair<TGraphicsMessageKind, std::string>> Told;
    // Records each message the handler gets, with its kind.
    SetGraphicsMessageHandler([&](TGraphicsMessageKind K, const std::string& M) { Told.emplace_back(K, M); });
    // Debug output must not reach the handler.
    qDebug("chatter");
    qWarning("a font is missing");
    qCritical("a page cannot start");
    // An empty handler puts the toolkit's own output back, so the next warning is not recorded.
    SetGraphicsMessageHandler(nullptr);
    qWarning("to standard error again");
    // Exactly the warning and the critical message were recorded, in the order they came.
    ASSERT_EQ(Told.size(), 2u);
    EXPECT_EQ(Told[0], std::make_pair(TGraphicsMessageKind::Warning, std::string("a font is missing")));
    EXPECT_EQ(Told[1], std::make_pair(TGraphicsMessageKind::Critical, std::string("a page cannot start")));
}

}  // namespace
