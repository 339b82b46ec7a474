#include <gtest/gtest.h>

#include "ReportFixture.h"
#include "UQuickRepVela.h"
#include "UVelaDBText.h"
#include "UVelaExpr.h"

using namespace vela;

namespace {

// Framed data texts that note the font colour their text is drawn in at each print (the
// library's print asks for the text at the moment it draws it).
template <class Base> class TSpy : public Base {
public:
    using Base::Base;
    std::vector<TColor> Colours;
    std::vector<std::string> Texts;

protected:
    std::string PrintText() override
    {
        std::string T = Base::PrintText();
        Colours.push_back(this->Font().Color());
        Texts.push_back(T);
        return T;
    }
};
using TSpyDBText = TSpy<TVelaDBText>;
using TSpyExpr = TSpy<TVelaExpr>;

constexpr TColor Shown = clBlack;   // the font's own colour
constexpr TColor Hidden = clWhite;  // the component's background colour

// A report over a table VALS (N INTEGER, S VARCHAR, F REAL) at 254 dpi, PerPage detail bands a
// page, with the component under test on the detail band.
class DataTexts : public ::testing::Test {
protected:
    TTempDir Dir{"data-texts"};
    TReportRig Rig;
    TTable* Table = nullptr;
    TQRBand* Detail = nullptr;

    void MakeRows(const std::vector<std::string>& Rows, int PerPage = 40)
    {
        std::string Sql =
            "DROP TABLE IF EXISTS VALS; CREATE TABLE VALS (ID INTEGER, N INTEGER, S VARCHAR(20), F REAL, M MONEY);";
        int Id = 0;
        for (const std::string& R : Rows) Sql += "INSERT INTO VALS VALUES (" + std::to_string(++Id) + ", " + R + ");";
        ExecSql(Dir / "VALS.DB", Sql);
        if (!Table) {
            Table = Rig.AddTable(Dir.Path().string(), "VALS.DB");
            Table->SetIndexName("");
            Detail = Rig.AddBand(rbDetail, 2770 / PerPage);
            Detail->SetBounds(0, 0, 718, 40);
        }
    }

    template <class T> T* Make(bool NewValueOnly = true)
    {
        auto* C = Rig.Add<T>(Detail, 0, 0, 300, 60);
        C->SetBounds(0, 0, 100, 20);
        C->SetTransparent(true);
        C->SetColor(clWhite);
        C->Font().SetColor(clBlack);
        C->SetNewValueOnly(NewValueOnly);
        C->SetUseVelaFrame(true);
        C->Frame().SetDrawRight(true);
        C->Frame().SetWidth(0);
        if constexpr (std::is_base_of_v<TQRDBText, T>) C->SetDataSet(Table);
        return C;
    }

    TSpyDBText* Field(const char* Name, bool NewValueOnly = true)
    {
        auto* C = Make<TSpyDBText>(NewValueOnly);
        C->SetDataField(Name);
        return C;
    }

    TSpyExpr* Expr(const char* Expression)
    {
        auto* C = Make<TSpyExpr>();
        C->SetExpression(Expression);
        return C;
    }

    // The frame's right side on every page, each one a hairline.
    int Sides() const
    {
        int N = 0;
        const TQRPrinter& P = *Rig.Report->QRPrinter();
        for (int Page = 1; Page <= P.PageCount(); ++Page)
            N += static_cast<int>(OpsOfKind(P.Page(Page), TPageOpKind::Line).size());
        return N;
    }
};

TEST_F(DataTexts, ARepeatedValueOnThePageIsDrawnInTheBackgroundColour)
{
    MakeRows({"1, 'A', 0, 0", "1, 'A', 0, 0", "2, 'B', 0, 0", "2, 'B', 0, 0", "2, 'B', 0, 0", "1, 'A', 0, 0"});
    auto* S = Field("S");
    Rig.Report->Prepare();
    EXPECT_EQ(S->Colours, (std::vector<TColor>{Shown, Hidden, Shown, Hidden, Hidden, Shown}));
    EXPECT_EQ(S->Texts, (std::vector<std::string>{"A", "A", "B", "B", "B", "A"}));
    EXPECT_EQ(Sides(), 6);  // the frame prints for all six
    EXPECT_EQ(S->Font().Color(), clBlack);
    EXPECT_TRUE(S->ParentFont() == false || S->Font().Color() == clBlack);
}

TEST_F(DataTexts, ANewPageShowsTheValueAgainAndANewRunStartsAfresh)
{
    MakeRows({"1, 'X', 0, 0", "1, 'Y', 0, 0", "1, 'Y', 0, 0", "1, 'Y', 0, 0"}, 2);
    auto* S = Field("S");
    Rig.Report->Prepare();
    ASSERT_EQ(Rig.Report->QRPrinter()->PageCount(), 2);
    EXPECT_EQ(S->Colours, (std::vector<TColor>{Shown, Shown, Shown, Hidden}));
    // The run ended on Y; the next one starts with Y again at the first record, on page 1.
    MakeRows({"1, 'Y', 0, 0", "1, 'Y', 0, 0"}, 2);
    S->Colours.clear();
    Rig.Report->Prepare();
    EXPECT_EQ(S->Colours, (std::vector<TColor>{Shown, Hidden}));
}

TEST_F(DataTexts, NullsAndNumbers)
{
    MakeRows({"NULL, NULL, 0, 0", "NULL, NULL, 0, 0", "1, 'x', 0, 0", "NULL, NULL, 0, 0", "5, '5', 2.5, 2.5",
              "5, '5', 2.5, 2.5"});
    auto* S = Field("S");
    auto* N = Field("N");
    auto* M = Field("M");
    Rig.Report->Prepare();
    // Null after null: repeated; null after a value: new.
    EXPECT_EQ(S->Colours, (std::vector<TColor>{Shown, Hidden, Shown, Shown, Shown, Hidden}));
    EXPECT_EQ(N->Colours, (std::vector<TColor>{Shown, Hidden, Shown, Shown, Shown, Hidden}));
    EXPECT_EQ(M->Texts.back(), "$2.50");
    EXPECT_EQ(M->Colours.back(), Hidden);
}

TEST_F(DataTexts, TheFontColourIsPutBackAlsoAfterAHandlerChangedIt)
{
    MakeRows({"1, 'A', 0, 0", "1, 'A', 0, 0"});
    auto* S = Field("S");
    S->OnPrint = [S](TObject*, std::string&) { S->Font().SetColor(clRed); };
    Rig.Report->Prepare();
    EXPECT_EQ(S->Font().Color(), clBlack);
    EXPECT_EQ(S->LastPage(), 1);
    EXPECT_EQ(S->LastValue().AsString(), "A");
}

TEST_F(DataTexts, WithoutNewValueOnlyNothingIsRememberedOrRecoloured)
{
    MakeRows({"1, 'A', 0, 0", "1, 'A', 0, 0"});
    auto* S = Field("S", false);
    Rig.Report->Prepare();
    EXPECT_EQ(S->Colours, (std::vector<TColor>{Shown, Shown}));
    EXPECT_TRUE(S->LastValue().IsNull());
    EXPECT_EQ(S->LastPage(), 0);
}

TEST_F(DataTexts, OnlyAPlainStringFieldTakesTheFallback)
{
    MakeRows({"12, 'one' || char(13) || 'two', 0, 0"});
    auto* S = Field("S", false);
    auto* N = Field("N", false);
    for (TVelaDBText* C : {static_cast<TVelaDBText*>(S), static_cast<TVelaDBText*>(N)}) {
        C->SetVAlignment(tvBottom);
        C->SetTransparent(false);
        C->Font().SetSize(40);  // higher than the box: a number is still placed, from the top
    }
    S->Font().SetSize(10);
    Rig.Report->Prepare();
    // The string field: the library's fill and its text from the top (fallback, no fill of its own).
    // The number: its own background first, then the library's fill, then the text.
    using enum TPageOpKind;
    EXPECT_EQ(OpKinds(Rig.Report->QRPrinter()->Page(1)),
              (std::vector<TPageOpKind>{Fill, Text, Text, Line, Fill, Fill, Text, Line}));
}

TEST_F(DataTexts, SettersKeepTheFrameAndAutoSizeTogether)
{
    TVelaDBText C(nullptr);
    C.SetAutoSize(true);
    C.SetUseVelaAutoResize(true);
    EXPECT_TRUE(C.UseVelaFrame());
    EXPECT_TRUE(C.UseVelaAutoResize());
    EXPECT_FALSE(C.AutoSize());
    C.SetUseVelaFrame(false);
    EXPECT_FALSE(C.UseVelaAutoResize());
    C.SetUseVelaFrame(true);
    C.SetUseVelaAutoResize(true);
    C.SetAutoSize(true);  // no setter link: the frame stays until the next paint
    EXPECT_TRUE(C.UseVelaFrame());
    TCanvas Canvas;
    C.Paint(Canvas);
    EXPECT_FALSE(C.UseVelaFrame());
    EXPECT_FALSE(C.UseVelaAutoResize());
    const int Before = C.InvalidateCount();
    C.SetNewValueOnly(true);  // not shown on a design surface
    EXPECT_EQ(C.InvalidateCount(), Before);
}

TEST_F(DataTexts, AnUnknownFieldRaisesTheDataSetsErrorAndChangesNothing)
{
    MakeRows({"1, 'A', 0, 0"});
    for (bool NewValueOnly : {true, false}) {
        auto* C = Field("Nope", NewValueOnly);
        C->Frame().SetDrawLeft(true);
        C->Frame().SetWidth(2);
        try {
            Rig.Report->Prepare();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& E) {
            EXPECT_NE(std::string(E.what()).find("Nope"), std::string::npos) << E.what();
        }
        EXPECT_EQ(C->Colours.size(), 0u);
        EXPECT_EQ(C->LastPage(), 0);
        EXPECT_EQ(C->Size().Width(), 300);
        EXPECT_TRUE(C->Frame().DrawLeft() && C->Frame().DrawRight());
        EXPECT_EQ(C->Font().Color(), clBlack);
        delete C;
    }
}

TEST_F(DataTexts, NoDataSetPrintsNothingAndCountsAsNull)
{
    MakeRows({"1, 'A', 0, 0"});
    auto* C = Field("S");
    C->SetDataSet(nullptr);
    Rig.Report->Prepare();
    EXPECT_EQ(C->Texts, std::vector<std::string>{""});
    EXPECT_TRUE(C->LastValue().IsNull());
}

TEST_F(DataTexts, BeforeTheFirstRecordAndAfterItTheValueShows)
{
    MakeRows({"1, 'A', 0, 0", "1, 'A', 0, 0"});
    // In the title (record 0), every run: the remembered value is forgotten there.
    auto* InTitle = Rig.Add<TSpyDBText>(Rig.AddBand(rbTitle, 100), 0, 0, 300, 60);
    InTitle->SetBounds(0, 0, 100, 20);
    InTitle->SetDataSet(Table);
    InTitle->SetDataField("S");
    InTitle->SetNewValueOnly(true);
    InTitle->Font().SetColor(Shown);
    InTitle->SetColor(clWhite);
    Rig.Report->Prepare();
    Rig.Report->Prepare();
    EXPECT_EQ(InTitle->Colours, (std::vector<TColor>{Shown, Shown}));
    // A fresh component first printed in the summary, after the first record: shown.
    auto* InSummary = Rig.Add<TSpyDBText>(Rig.AddBand(rbSummary, 100), 0, 0, 300, 60);
    InSummary->SetBounds(0, 0, 100, 20);
    InSummary->SetDataSet(Table);
    InSummary->SetDataField("S");
    InSummary->SetNewValueOnly(true);
    InSummary->Font().SetColor(Shown);
    Rig.Report->Prepare();
    EXPECT_EQ(InSummary->Colours, (std::vector<TColor>{Shown}));
}

TEST_F(DataTexts, AnErrorInThePrintPutsEverythingBack)
{
    MakeRows({"1, 'A', 0, 0", "1, 'A', 0, 0"});
    auto* S = Field("S");
    S->Frame().SetDrawLeft(true);
    S->Frame().SetWidth(2);
    int Prints = 0;
    S->OnPrint = [&](TObject*, std::string&) {
        if (++Prints == 2) throw EQRError("handler failed");  // on the repeated value
    };
    EXPECT_THROW(Rig.Report->Prepare(), EQRError);
    EXPECT_EQ(S->Font().Color(), clBlack);
    EXPECT_EQ(S->LastPage(), 1);  // the closing step ran on the way out
    EXPECT_EQ(S->Size().Width(), 300);
    EXPECT_EQ(S->Size().Height(), 60);
    EXPECT_TRUE(S->Frame().DrawLeft() && S->Frame().DrawRight());
    EXPECT_EQ(Rig.Report->State(), qrIdle);
}

// ---- expression texts -----------------------------------------------------------------------

TEST_F(DataTexts, ExpressionResultsAreComparedInTheirKind)
{
    MakeRows({"5, 'abc', 2.5, 0", "5, 'ABC', 2.5, 0", "6, 'abc ', 2.5, 0", "6, 'abc ', 2.5, 0", "5, 'abc ', 1, 0"});
    auto* Int = Expr("N");
    auto* Str = Expr("S");
    auto* Dbl = Expr("F");
    auto* Bool = Expr("N > 0");
    auto* Err = Expr("1 / 0");
    auto* Kind = Expr("IF(N = 6, STR(N), N)");  // integer, integer, string, string, integer
    Rig.Report->Prepare();
    EXPECT_EQ(Int->Colours, (std::vector<TColor>{Shown, Hidden, Shown, Hidden, Shown}));
    EXPECT_EQ(Str->Colours, (std::vector<TColor>{Shown, Shown, Shown, Hidden, Hidden}));
    EXPECT_EQ(Dbl->Colours, (std::vector<TColor>{Shown, Hidden, Hidden, Hidden, Shown}));
    EXPECT_EQ(Bool->Colours, (std::vector<TColor>{Shown, Hidden, Hidden, Hidden, Hidden}));
    EXPECT_EQ(Bool->Texts.back(), "True");
    EXPECT_EQ(Err->Colours, (std::vector<TColor>(5, Shown)));
    EXPECT_EQ(Kind->Colours, (std::vector<TColor>{Shown, Hidden, Shown, Hidden, Shown}));
    EXPECT_EQ(Int->Font().Color(), clBlack);
    EXPECT_FALSE(Int->FirstRecord());
    EXPECT_EQ(Int->LastResult().Kind, resInt);
    EXPECT_EQ(Int->LastResult().IntResult, 5);
}

TEST_F(DataTexts, EveryPrintAtTheFirstRecordShowsAndAFreshComponentShowsWherever)
{
    MakeRows({"0, 'a', 0, 0", "0, 'a', 0, 0", "0, 'a', 0, 0"});
    // Printed before the first record (title, page header) and with it: all shown.
    TQRBand* Title = Rig.AddBand(rbTitle, 100);
    auto* InTitle = Rig.Add<TSpyExpr>(Title, 0, 0, 300, 60);
    InTitle->SetBounds(0, 0, 100, 20);
    InTitle->SetExpression("'same'");
    InTitle->SetNewValueOnly(true);
    InTitle->SetColor(clWhite);
    InTitle->Font().SetColor(Shown);
    Rig.Report->Prepare();
    Rig.Report->Prepare();
    EXPECT_EQ(InTitle->Colours, (std::vector<TColor>{Shown, Shown}));
    // A fresh component in the summary, first printed after the first record, result 0: shown.
    auto* Summary = Rig.Add<TSpyExpr>(Rig.AddBand(rbSummary, 100), 0, 0, 300, 60);
    Summary->SetBounds(0, 0, 100, 20);
    Summary->SetExpression("N");
    Summary->SetNewValueOnly(true);
    Summary->Font().SetColor(Shown);
    Rig.Report->Prepare();
    EXPECT_EQ(Summary->Colours, (std::vector<TColor>{Shown}));
    EXPECT_EQ(Summary->Texts, std::vector<std::string>{"0"});
}

TEST_F(DataTexts, ExpressionResultsAcrossPagesAndWithoutNewValueOnly)
{
    MakeRows({"5, 'x', 0, 0", "5, 'x', 0, 0", "5, 'x', 0, 0", "5, 'x', 0, 0"}, 2);
    auto* On = Expr("N");
    auto* Off = Expr("N");
    Off->SetNewValueOnly(false);
    Rig.Report->Prepare();
    EXPECT_EQ(On->Colours, (std::vector<TColor>{Shown, Hidden, Shown, Hidden}));  // page 2 shows it again
    EXPECT_EQ(Off->Colours, (std::vector<TColor>(4, Shown)));
    EXPECT_EQ(Off->LastPage(), 0);
    EXPECT_EQ(Off->LastResult().Kind, resInt);
    EXPECT_EQ(Off->LastResult().IntResult, 0);
}

TEST_F(DataTexts, OnlyAStringResultTakesTheFallback)
{
    MakeRows({"12, 'one' || char(10) || 'two', 0, 0"});
    auto* Str = Make<TVelaExpr>(false);
    Str->SetExpression("S");
    auto* Num = Make<TVelaExpr>(false);
    Num->SetExpression("N");
    for (TVelaExpr* C : {Str, Num}) {
        C->SetVAlignment(tvBottom);
        C->SetTransparent(false);
    }
    Num->Font().SetSize(40);  // higher than the box, word-wrapped: still placed, from the top
    Rig.Report->Prepare();
    using enum TPageOpKind;
    EXPECT_EQ(OpKinds(Rig.Report->QRPrinter()->Page(1)),
              (std::vector<TPageOpKind>{Fill, Text, Text, Line, Fill, Fill, Text, Line}));
}

TEST_F(DataTexts, ANonStringResultIsPlacedByTheHeightOfAFigure)
{
    MakeRows({"7, 'x', 0, 0"});
    auto* C = Make<TVelaExpr>(false);
    C->SetExpression("N * 1000");
    C->SetMask("#,##0.00");
    C->SetVAlignment(tvBottom);
    Rig.Report->Prepare();
    TCanvas Measure(254);
    Measure.SetFont(C->Font());
    const int Figure = Measure.TextHeight("8");
    // Box 100..400 x 100..160 (the detail band at the margins): the text ends at the bottom.
    const auto Ops = ReadOps(Rig.Report->QRPrinter()->Page(1));
    ASSERT_FALSE(Ops.empty());
    EXPECT_EQ(Ops[0].Kind, TPageOpKind::Text);
    EXPECT_EQ(Ops[0].Pos, (TPoint{100, 160 - Figure})) << OpLine(Ops[0]);
    EXPECT_EQ(Ops[0].Text, "7,000.00");
}

}  // namespace
