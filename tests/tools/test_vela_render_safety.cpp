// vela-render with what users really give it: outputs that are links, devices, pipes and earlier
// good files; forms that are deep, huge or wrong; reports that print errors.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "RenderTestUtil.h"

using namespace vela;

namespace {

namespace fs = std::filesystem;

// A report of one title band holding one label, on a page LengthMM long, with more lines for
// the band when given.
std::string Form(const std::string& Band = "", double LengthMM = 297)
{
    return "object R: TQuickRep\n  Width = 794\n  Height = 1123\n  ReportTitle = 'Safety'\n  Page.PaperSize = Custom\n"
           "  Page.Values = (100 " +
           std::to_string(LengthMM * 10) +
           " 100 2100 100 100 0)\n"
           "  object B: TQRBand\n    Left = 38\n    Top = 38\n    Width = 718\n    Height = 40\n    BandType = "
           "rbTitle\n"
           "    object L: TQRLabel\n      Left = 0\n      Top = 0\n      Width = 100\n      Height = 17\n      Caption "
           "= 'Hello'\n"
           "    end\n" +
           Band + "  end\nend\n";
}

std::string Expr(const std::string& Name, const std::string& Expression)
{
    std::string Quoted;
    for (char C : Expression) Quoted += C == '\'' ? std::string("''") : std::string(1, C);
    return "    object " + Name +
           ": TQRExpr\n      Left = 0\n      Top = 20\n      Width = 300\n      Height = 17\n"
           "      Expression = '" +
           Quoted + "'\n    end\n";
}

std::string Repeat(const std::string& S, int N)
{
    std::string R;
    for (int I = 0; I < N; ++I) R += S;
    return R;
}

// Bands nested Depth deep in the form's band (as a damaged or hostile file may hold them).
std::string NestedBands(int Depth)
{
    std::string Text;
    for (int I = 0; I < Depth; ++I) Text += "object Y" + std::to_string(I) + ": TQRChildBand\n";
    return Text + Repeat("end\n", Depth);
}

class RenderSafety : public ::testing::Test {
protected:
    TRun Render(const std::string& Args) { return RunRender(Args, Work); }
    std::string WriteForm(const std::string& Name, const std::string& Text)
    {
        WriteText(Work / Name, Text);
        return Quote(Work / Name);
    }
    // The one line of an error, after any warnings.
    static std::string ErrorLine(const TRun& R)
    {
        const auto Lines = TextLines(R.Err);
        return Lines.empty() ? "" : Lines.back();
    }
    TTempDir Work{"render-safety"};
};

TEST_F(RenderSafety, ALinkStaysALinkAndAFailedRunKeepsTheOldFiles)
{
    const std::string F = WriteForm("ok.dfm", Form());
    fs::create_directories(Work / "real");
    WriteText(Work / "real/report.pdf", "old");
    fs::create_symlink("real/report.pdf", Work / "out.pdf");
    TRun R = Render(F + " --dpi 96 --pdf " + Quote(Work / "out.pdf"));
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_TRUE(fs::is_symlink(Work / "out.pdf"));
    EXPECT_EQ(ReadText(Work / "real/report.pdf").compare(0, 5, "%PDF-"), 0);

    // A page too large for a PNG at 1200 dpi: the PDF was written first, but the run fails, and
    // the PDF there before is what stays.
    const std::string Tall = WriteForm("tall.dfm", Form("", 5000));
    WriteText(Work / "report.pdf", "good old PDF");
    R = Render(Tall + " --dpi 1200 --pdf " + Quote(Work / "report.pdf") + " --png " + Quote(Work / "pages"));
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(ErrorLine(R).find("Page 1 is too large for a PNG at 1200 dpi"), std::string::npos) << R.Err;
    EXPECT_EQ(ReadText(Work / "report.pdf"), "good old PDF");
    EXPECT_EQ(Work.Files(), (std::vector<std::string>{"ok.dfm", "out.pdf", "real", "report.pdf", "tall.dfm"}));
}

TEST_F(RenderSafety, DevicesAndPipesAreWrittenInto)
{
    const std::string F = WriteForm("ok.dfm", Form());
    // A FIFO with a reader at its other end, as a pipe into another program.
    ASSERT_EQ(::mkfifo((Work / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(std::system(("cat " + Quote(Work / "fifo") + " > " + Quote(Work / "received") + " &").c_str()), 0);
    TRun R = Render(F + " --dpi 96 --ops " + Quote(Work / "fifo"));
    ASSERT_EQ(R.Status, 0) << R.Err;
    for (int I = 0; I < 100 && ReadText(Work / "received").empty(); ++I) ::usleep(20000);
    EXPECT_EQ(ReadText(Work / "received").rfind("page 1 794 1123 96\n", 0), 0u) << ReadText(Work / "received");
    struct stat St;
    ASSERT_EQ(::lstat((Work / "fifo").c_str(), &St), 0);
    EXPECT_TRUE(S_ISFIFO(St.st_mode));

    // A device with no room: an error, and the file written beside it is not left behind.
    if (::access("/dev/full", W_OK) == 0) {
        WriteText(Work / "a.pdf", "old");
        R = Render(F + " --pdf " + Quote(Work / "a.pdf") + " --ops /dev/full");
        EXPECT_EQ(R.Status, 1);
        EXPECT_NE(ErrorLine(R).find("\"/dev/full\": No space left on device"), std::string::npos) << R.Err;
        EXPECT_EQ(ReadText(Work / "a.pdf"), "old");
        ASSERT_EQ(::stat("/dev/full", &St), 0);
        EXPECT_TRUE(S_ISCHR(St.st_mode));
    }
}

TEST_F(RenderSafety, OneOutputGoesToStandardOutput)
{
    const std::string F = WriteForm("ok.dfm", Form());
    TRun R = Render(F + " --dpi 96 --pdf -");
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out.compare(0, 5, "%PDF-"), 0);
    EXPECT_NE(R.Out.find("%%EOF"), std::string::npos);
    R = Render(F + " --dpi 96 --svg -");
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_NE(R.Out.find("<svg"), std::string::npos);
    // Into a pipe, as "vela-render FORM --pdf - | program" does.
    int Status = 0;
    const std::string Piped = RunTool(std::string(VELA_RENDER) + " " + F + " --pdf - | head -c 5", Status);
    EXPECT_EQ(Piped, "%PDF-");

    std::string TwoPages = Form();
    TwoPages.insert(TwoPages.size() - 4,
                    "  object S: TQRBand\n    Height = 40\n    BandType = rbSummary\n    ForceNewPage = True\n  end\n");
    const std::string Two = WriteForm("two.dfm", TwoPages);
    for (const std::string& Args : {F + " --pdf - --ops -", Two + " --svg -"}) {
        R = Render(Args);
        EXPECT_EQ(R.Status, 1) << Args;
        EXPECT_EQ(R.Out, "");
    }
    EXPECT_NE(Render(F + " --pdf - --ops -").Err.find("only one output can go to standard output"), std::string::npos);
}

// Deep and long input ends in a clear error or the right result, at once.
TEST_F(RenderSafety, DeepAndLongFormsAndExpressions)
{
    const struct {
        const char* What;
        std::string Text;
        int Status;
        const char* Expect;  // in standard error (status 1) or in the text form (status 0)
    } Cases[] = {
        {"a list 30,000 deep", Form("    Size.Values = " + Repeat("(", 30000) + Repeat(")", 30000) + "\n"), 1,
         "line 20: nesting deeper than 256 levels"},
        {"20,000 nested objects", Form(NestedBands(20000)), 1, "line 275: nesting deeper than 256 levels"},
        {"10,000 parentheses", Form(Expr("E", Repeat("(", 10000) + "1" + Repeat(")", 10000))), 0,
         "Expression nested too deeply"},
        {"a sum of 50,000 terms", Form(Expr("E", "1" + Repeat("+1", 49999))), 0, "\"50000\""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        const auto Start = std::chrono::steady_clock::now();
        const TRun R = Render(WriteForm("deep.dfm", C.Text) + " --dpi 96 --ops -");
        EXPECT_EQ(R.Status, C.Status) << R.Err;
        EXPECT_NE((C.Status == 0 ? R.Out : R.Err).find(C.Expect), std::string::npos) << R.Err;
        // Not a timing test: a guard against a return of the quadratic or recursive reading.
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(20));
    }
}

TEST_F(RenderSafety, NumbersDatesAndPagesOutOfRangeAreNamed)
{
    const std::string Label = "      Left = 0\n      Top = 0\n      Width = 100\n      Height = 17\n";
    auto WithLabel = [&](const std::string& Bounds) {
        std::string Text = Form();
        Text.replace(Text.find(Label), Label.size(), Bounds);
        return Text;
    };
    const struct {
        const char* What;
        std::string Text;
        const char* Message;
    } Cases[] = {
        {"a Left past 32 bits", WithLabel("      Left = 4294967396\n"),
         "line 14: value 4294967396 of property Left is out of range (-2147483648 to 2147483647)"},
        {"a Width of 64 bits", WithLabel("      Width = 9223372036854775807\n"),
         "line 14: value 9223372036854775807 of property Width"},
        {"a Left at the end of int", WithLabel("      Left = 2147483647\n"),
         "line 14: invalid value for property Left: Design bounds lie within -1048576 and 1048576 pixels, not "
         "2147483647"},
        {"a page of 0.1 mm", Form("", 0.1),
         "line 6: invalid value for property Page.Values: The paper's length must lie "
         "between 10 and 5080 mm, not 0.1 mm"},
        {"a page of 10 m", Form("", 10000), "not 10000 mm"},
        {"a page of 1E30 mm", Form("", 1e30), "not 1E30 mm"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        const TRun R = Render(WriteForm("bad.dfm", C.Text) + " --pdf " + Quote(Work / "out.pdf"));
        EXPECT_EQ(R.Status, 1);
        EXPECT_NE(ErrorLine(R).find(C.Message), std::string::npos) << R.Err;
        EXPECT_FALSE(fs::exists(Work / "out.pdf"));
    }

    // A date the calendar does not hold prints as its number.
    if (!HaveTool("sqlite3")) GTEST_SKIP() << "sqlite3 is missing: scripts/install-deps.sh installs it";
    ASSERT_EQ(std::system(("sqlite3 " + Quote(Work / "DATES.DB") +
                           " \"CREATE TABLE DATES (D DATETIME); INSERT INTO DATES VALUES (1e300);\"")
                              .c_str()),
              0);
    const std::string Dates =
        "object R: TQuickRep\n  DataSet = T\n  object T: TTable\n    TableName = 'DATES.DB'\n  end\n"
        "  object B: TQRBand\n    Width = 718\n    Height = 40\n    BandType = rbDetail\n"
        "    object D: TQRDBText\n      Width = 200\n      Height = 17\n      DataSet = T\n      DataField = 'D'\n"
        "      Mask = 'yyyy-mm-dd'\n    end\n  end\nend\n";
    const TRun R = Render(WriteForm("dates.dfm", Dates) + " --data " + Quote(Work.Path().string()) + " --ops -");
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_NE(R.Out.find("\"1E300\""), std::string::npos) << R.Out;
}

TEST_F(RenderSafety, ExpressionErrorsAreWarningsAndStrictMakesThemErrors)
{
    const std::string F = WriteForm("errors.dfm", Form(Expr("Broken", "1 +") + Expr("Unknown", "NoSuchField * 2")));
    TRun R = Render(F + " --dpi 96 --pdf " + Quote(Work / "out.pdf"));
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(TextLines(R.Err),
              (std::vector<std::string>{
                  "vela-render: warning: Broken: expression '1 +' gives an error: Unexpected end of expression",
                  "vela-render: warning: Unknown: expression 'NoSuchField * 2' gives an error: Unknown "
                  "name NoSuchField",
              }));
    EXPECT_TRUE(fs::exists(Work / "out.pdf"));

    WriteText(Work / "out.pdf", "old");
    R = Render(F + " --strict --dpi 96 --pdf " + Quote(Work / "out.pdf"));
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(ErrorLine(R).find("a warning is an error with --strict (Broken: expression '1 +'"), std::string::npos)
        << R.Err;
    EXPECT_EQ(ReadText(Work / "out.pdf"), "old");

    // Warnings of the form's reading count too; a form without any renders under --strict.
    const std::string Clean = WriteForm("clean.dfm", Form());
    EXPECT_EQ(Render(Clean + " --strict --ops " + Quote(Work / "ops.txt")).Status, 0);
    R = Render(WriteForm("unknown-root.dfm", "object F: TSomeForm\n" + Form() + "end\n") + " --strict --ops -");
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(ErrorLine(R).find("a warning is an error with --strict (class TSomeForm is not registered"),
              std::string::npos)
        << R.Err;
    EXPECT_EQ(R.Out, "");
}

}  // namespace
