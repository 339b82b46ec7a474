// vela-render run as a user runs it: what it writes for a stored form, and how it fails.
#include <filesystem>
#include <regex>

#include "RenderTestUtil.h"

using namespace vela;

namespace {

namespace fs = std::filesystem;

// One employee folder serves the whole suite, made in SetUpTestSuite and dropped in
// TearDownTestSuite. Google Test builds a new fixture object for each test, so each test gets its
// own Work folder. The error test relies on that when it lists the folder's entries.
class VelaRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Data = std::make_unique<TEmployeeFolder>("vela-render"); }
    static void TearDownTestSuite() { Data.reset(); }

    TRun Render(const std::string& Args) { return RunRender(Args, Work); }
    static std::string Q(const std::string& S) { return Quote(S); }
    // The start shared by most runs: the every-printable form and the suite's data folder, both
    // quoted, so that a test appends only the options it checks.
    std::string Every() const { return Q(FormPath("every-printable.dfm")) + " --data " + Q(Data->Path()); }

    static std::unique_ptr<TEmployeeFolder> Data;
    TTempDir Work{"vela-render-out"};
};

std::unique_ptr<TEmployeeFolder> VelaRender::Data;

// Width and height from a PNG's header; 0 x 0 when it is no PNG.
std::pair<int, int> PngSize(const std::string& File)
{
    const std::string B = ReadText(File);
    // A PNG opens with its 8-byte signature, then the IHDR chunk's length and type (8 bytes more).
    // Width and height are the 32-bit words at bytes 16 and 20, so fewer than 24 bytes cannot hold
    // both.
    if (B.size() < 24 || B.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto At = [&](size_t I) {
        // Big-endian: bytes 00 00 03 1A give 3 * 256 + 26 = 794.
        return (static_cast<unsigned char>(B[I]) << 24) | (static_cast<unsigned char>(B[I + 1]) << 16) |
               (static_cast<unsigned char>(B[I + 2]) << 8) | static_cast<unsigned char>(B[I + 3]);
    };
    return {static_cast<int>(At(16)), static_cast<int>(At(20))};
}

// Every line of standard error is a warning.
bool OnlyWarnings(const std::string& Err)
{
    // rfind with position 0 can only match at the start, so it is a starts-with test. One line
    // without the warning prefix fails the whole text.
    for (const std::string& L : TextLines(Err))
        if (L.rfind("vela-render: warning: ", 0) != 0) return false;
    return true;
}

TEST_F(VelaRender, WritesEveryOutputOfAFormWithEveryPrintable)
{
    const TRun R = Render(Every() + " --dpi 96 --pdf " + Q(Work / "out.pdf") + " --png " + Q(Work / "png") + " --svg " +
                          Q(Work / "svg") + " --ops " + Q(Work / "ops.txt") + " --design " + Q(Work / "design.png"));
    ASSERT_EQ(R.Status, 0) << R.Err;
    // Warnings of the read may go to standard error; standard output stays empty because every
    // output here goes to a file.
    EXPECT_TRUE(OnlyWarnings(R.Err)) << R.Err;
    EXPECT_EQ(R.Out, "");

    // The display list: two A4 pages at 96 dpi, each with its header, 60 records in all.
    const std::string Ops = ReadText(Work / "ops.txt");
    const auto Lines = TextLines(Ops);
    std::vector<std::string> Pages;
    for (const std::string& L : Lines)
        if (L.rfind("page ", 0) == 0) Pages.push_back(L);
    // A4 at 96 dpi: 210 mm / 25.4 * 96 = 793.7, rounded to 794, and 297 mm gives 1122.5, rounded
    // to 1123.
    EXPECT_EQ(Pages, (std::vector<std::string>{"page 1 794 1123 96", "page 2 794 1123 96"}));
    for (const char* Text : {"\"Employees by name\"", "\"Page 1\"", "\"Page 2\"", "\"#1\"", "\"#60\"",
                             "\"ABERNALE, Bram\"", "\"71,750.50\"", "\"high\"", "\"low\""})
        EXPECT_NE(Ops.find(Text), std::string::npos) << Text;
    // No "#61" together with "#60" present shows that the 60 records stop there. The 60 ellipse
    // lines are one per record.
    EXPECT_EQ(Ops.find("\"#61\""), std::string::npos);
    EXPECT_EQ(
        std::count_if(Lines.begin(), Lines.end(), [](const std::string& L) { return L.rfind("ellipse ", 0) == 0; }),
        60);
    // Each line must be one of the six kinds of operation, so nothing else is mixed into the ops
    // file.
    const std::regex OpLine(R"(^(page|fill|line|rect|ellipse|text) .*)");
    for (const std::string& L : Lines) EXPECT_TRUE(std::regex_match(L, OpLine)) << L;

    // One PNG and one SVG a page, at the printer's resolution; the design view at 96 dpi.
    EXPECT_EQ(PngSize(Work / "png/page-001.png"), std::make_pair(794, 1123));
    EXPECT_EQ(PngSize(Work / "png/page-002.png"), std::make_pair(794, 1123));
    // No third page file shows that exactly two pages were written, as the ops file says.
    EXPECT_FALSE(fs::exists(Work / "png/page-003.png"));
    EXPECT_EQ(PngSize(Work / "design.png"), std::make_pair(794, 1123));
    const std::string Svg = ReadText(Work / "svg/page-002.svg");
    EXPECT_NE(Svg.find("<svg"), std::string::npos);
    EXPECT_NE(Svg.find("Page 2"), std::string::npos);
    EXPECT_TRUE(fs::exists(Work / "svg/page-001.svg"));
    EXPECT_FALSE(fs::exists(Work / "svg/page-003.svg"));

    const std::string Pdf = ReadText(Work / "out.pdf");
    EXPECT_EQ(Pdf.compare(0, 5, "%PDF-"), 0);
    // Without pdfinfo the PDF is checked only by its header.
    if (HaveTool("pdfinfo")) {
        int Status = 0;
        const std::string Info = RunTool("pdfinfo " + Q(Work / "out.pdf"), Status);
        EXPECT_TRUE(std::regex_search(Info, std::regex(R"(Pages:\s+2\n)"))) << Info;
    }
}

TEST_F(VelaRender, OpsToStandardOutputAreAloneThereAndPagesSelect)
{
    TRun R = Render(Every() + " --dpi 254 --ops - --pages 2");
    ASSERT_EQ(R.Status, 0) << R.Err;
    const auto Lines = TextLines(R.Out);
    ASSERT_FALSE(Lines.empty());
    // At 254 dpi a pixel is a tenth of a millimetre, so A4 is 2100 x 2970. The page keeps its
    // number 2 although it is the only one written.
    EXPECT_EQ(Lines.front(), "page 2 2100 2970 254");  // numbered as in the document
    const std::regex OpLine(R"(^(page|fill|line|rect|ellipse|text) .*)");
    for (const std::string& L : Lines) EXPECT_TRUE(std::regex_match(L, OpLine)) << L;
    // The selection leaves out page 1's text, as well as its page line.
    EXPECT_EQ(R.Out.find("\"Page 1\""), std::string::npos);
    EXPECT_TRUE(OnlyWarnings(R.Err)) << R.Err;

    // A report of the package counts its pages before it prints them.
    R = Render(Q(FormPath("vela-page-total.dfm")) + " --data " + Q(Data->Path()) + " --dpi 96 --ops -");
    ASSERT_EQ(R.Status, 0) << R.Err;
    // This form reads without any warning, so standard error must be wholly empty, not merely
    // warnings.
    EXPECT_EQ(R.Err, "");
    EXPECT_NE(R.Out.find("\"Page : 1 / 2\""), std::string::npos);
    EXPECT_NE(R.Out.find("\"Page : 2 / 2\""), std::string::npos);
    // And in the text of its PDF.
    if (HaveTool("pdftotext")) {
        R = Render(Q(FormPath("vela-page-total.dfm")) + " --data " + Q(Data->Path()) + " --pdf " +
                   Q(Work / "total.pdf"));
        ASSERT_EQ(R.Status, 0) << R.Err;
        int Status = 0;
        const std::string Text = RunTool("pdftotext " + Q(Work / "total.pdf") + " -", Status);
        EXPECT_NE(Text.find("Page : 1 / 2"), std::string::npos) << Text;
        EXPECT_NE(Text.find("Page : 2 / 2"), std::string::npos) << Text;
    }

    // No output asked for: the page count.
    R = Render(Every() + " --report quickrep1");
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, "QuickRep1: 2 pages\n");
}

TEST_F(VelaRender, PrintGoesWhereThePrinterSettingsSay)
{
    // Skipped rather than failed, because the page count of the printed file can only be read with
    // pdfinfo.
    if (!HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo is missing: scripts/install-deps.sh installs poppler-utils";
    // The fixture, printing into a file from its second page on.
    std::string Form = ReadText(FormPath("every-printable.dfm"));
    // The two PrinterSettings lines go right after the ReportTitle line; the assertion first
    // checks that this line is there.
    const std::string Title = "    ReportTitle = 'Every printable'\n";
    ASSERT_NE(Form.find(Title), std::string::npos);
    const std::string Printed = Work / "printed.pdf";
    Form.replace(Form.find(Title), Title.size(),
                 Title + "    PrinterSettings.FirstPage = 2\n    PrinterSettings.OutputFile = '" + Printed + "'\n");
    WriteText(Work / "print.dfm", Form);
    auto PdfPages = [&]() {
        int Status = 0;
        const std::string Info = RunTool("pdfinfo " + Q(Printed), Status);
        std::smatch M;
        // -1 when no page count can be read, for instance when no file was printed, so the
        // comparisons below fail.
        return std::regex_search(Info, M, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(M[1]) : -1;
    };

    TRun R = Render(Q(Work / "print.dfm") + " --data " + Q(Data->Path()) + " --dpi 96 --print");
    ASSERT_EQ(R.Status, 0) << R.Err;
    // The form has two pages; FirstPage = 2 leaves one.
    EXPECT_EQ(PdfPages(), 1);  // the settings' range: page 2 to the end
    // A range given on the command line wins.
    R = Render(Q(Work / "print.dfm") + " --data " + Q(Data->Path()) + " --dpi 96 --print --pages 1-2");
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(PdfPages(), 2);
}

TEST_F(VelaRender, AnErrorIsOneLineAndLeavesNoOutputBehind)
{
    // The prepared entries are a form with a table but no report, and a plain file. That file
    // serves both as a form that is no form and as a path that is no folder. There are also an
    // empty data folder and a folder used where a file is wanted.
    WriteText(Work / "table-only.dfm", "object Table1: TTable\n  TableName = 'EMPLOYEE.DB'\nend\n");
    WriteText(Work / "a-file", "x");
    fs::create_directories(Work / "no-data");
    fs::create_directories(Work / "a-folder");
    const std::string Form = Q(FormPath("every-printable.dfm"));
    const std::string Pdf = Work / "out.pdf", Design = Work / "design.png";
    const struct {
        const char* What;
        std::string Args;
        // Found anywhere in the last line of standard error.
        std::string Message;  // a part of the one line
    } Cases[] = {
        {"missing form", Q(Work / "nothing.dfm") + " --pdf " + Q(Pdf),
         "form file '" + (Work / "nothing.dfm") + "' does not exist"},
        {"form that is no form", Q(Work / "a-file") + " --pdf " + Q(Pdf), "line 1"},
        {"form with no report", Q(Work / "table-only.dfm") + " --data " + Q(Data->Path()) + " --pdf " + Q(Pdf),
         "table-only.dfm: the form holds no report"},
        {"no report of that name", Every() + " --report Other --pdf " + Q(Pdf),
         "no report named 'Other' (its reports: QuickRep1)"},
        {"missing table", Form + " --data " + Q(Work / "no-data") + " --pdf " + Q(Pdf),
         "Table1: Cannot open table: file 'EMPLOYEE.DB' not found"},
        {"missing data folder", Form + " --data " + Q(Work / "none") + " --pdf " + Q(Pdf), "data folder"},
        {"PDF in a folder that is a file", Every() + " --pdf " + Q(Work / "a-file/out.pdf"), "is not a folder"},
        {"PDF that is a folder", Every() + " --design " + Q(Design) + " --pdf " + Q(Work / "a-folder"),
         "it is a folder"},
        {"PNG folder that is a file", Every() + " --pdf " + Q(Pdf) + " --png " + Q(Work / "a-file"),
         "it is not a folder"},
        {"ops in a missing folder", Every() + " --pdf " + Q(Pdf) + " --ops " + Q(Work / "none/ops.txt"),
         "does not exist"},
        // Found out only after the production: what was written by then goes again.
        {"pages the report does not have",
         Every() + " --dpi 96 --design " + Q(Design) + " --pdf " + Q(Pdf) + " --pages 3-4",
         "report 'QuickRep1' has 2 pages, no page 3"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        const TRun R = Render(C.Args);
        EXPECT_EQ(R.Status, 1);
        const auto Lines = TextLines(R.Err);
        // Warnings of the read may come first; the error is the one line after them.
        ASSERT_FALSE(Lines.empty());
        // Cuts the last line and its newline off the text: "w\nerr\n" (6 characters) less 3 + 1
        // leaves "w\n". A lone "err\n" leaves "", which passes.
        EXPECT_TRUE(OnlyWarnings(R.Err.substr(0, R.Err.size() - Lines.back().size() - 1))) << R.Err;
        // The last line carries the tool's prefix but is not itself a warning.
        EXPECT_EQ(Lines.back().rfind("vela-render: ", 0), 0u) << R.Err;
        EXPECT_EQ(Lines.back().rfind("vela-render: warning", 0), std::string::npos) << R.Err;
        EXPECT_NE(Lines.back().find(C.Message), std::string::npos) << R.Err;
        EXPECT_EQ(R.Out, "");
        EXPECT_FALSE(fs::exists(Pdf));
        EXPECT_FALSE(fs::exists(Design));
        // Only the four prepared entries remain. This includes the page-range case, where the
        // design view and PDF were written before the error was found.
        EXPECT_EQ(Work.Files(), (std::vector<std::string>{"a-file", "a-folder", "no-data", "table-only.dfm"}));
    }
    // The plain errors come alone.
    for (const std::string& Args : {Q(Work / "nothing.dfm"), Q(Work / "table-only.dfm") + " --data " + Q(Data->Path()),
                                    Q(FormPath("vela-page-total.dfm")) + " --data " + Q(Work / "no-data")}) {
        const TRun R = Render(Args);
        EXPECT_EQ(R.Status, 1);
        EXPECT_EQ(TextLines(R.Err).size(), 1u) << R.Err;
    }
}

TEST_F(VelaRender, BadUsageShowsTheUsage)
{
    const std::string Form = Q(FormPath("every-printable.dfm"));
    for (const std::string& Args :
         {std::string(""), Form + " --dpi 5", Form + " --dpi x", Form + " --pages 2-1", Form + " --pages a",
          Form + " --png", Form + " --frobnicate", Form + " " + Form,
          // The preview's options: with --preview only, and no output with it.
          Form + " --zoom 50", Form + " --size 800x600", Form + " --preview --pdf x.pdf", Form + " --preview --zoom 5",
          Form + " --preview --zoom wide", Form + " --preview --size 80x60", Form + " --preview --size 800"}) {
        SCOPED_TRACE(Args);
        const TRun R = Render(Args);
        // Usage errors exit with 2, unlike the run errors above, which exit with 1. The usage goes
        // to standard error.
        EXPECT_EQ(R.Status, 2);
        EXPECT_NE(R.Err.find("usage: vela-render FORM"), std::string::npos) << R.Err;
        EXPECT_EQ(R.Out, "");
    }
    // Asked-for help goes to standard output with status 0.
    const TRun Help = Render("--help");
    EXPECT_EQ(Help.Status, 0);
    EXPECT_NE(Help.Out.find("usage: vela-render FORM"), std::string::npos);
    EXPECT_NE(Help.Out.find("--version"), std::string::npos);
    // The project's version, whatever else the command line holds.
    for (const std::string& Args : {std::string("--version"), Form + " --version --pdf -"}) {
        const TRun Version = Render(Args);
        EXPECT_EQ(Version.Status, 0) << Args;
        EXPECT_EQ(Version.Out, "vela-render 1.2.0.0\n") << Args;
    }
}

}  // namespace

namespace {

// The salaries a page's text form shows, in order.
std::vector<std::string> Salaries(const std::string& Ops)
{
    std::vector<std::string> Out;
    // A quoted dollar amount with cents, such as "$71,750.50". Each item keeps its quotes.
    const std::regex Amount("\"\\$[0-9,]+\\.[0-9]{2}\"");
    for (auto I = std::sregex_iterator(Ops.begin(), Ops.end(), Amount); I != std::sregex_iterator(); ++I)
        Out.push_back(I->str());
    return Out;
}

}  // namespace

TEST_F(VelaRender, AQueryReadsAnAliasWithAParameterFromTheCommandLine)
{
    const std::string Form = Q(std::string(VELA_SOURCE_DIR) + "/tests/db/forms/staff-by-salary.dfm");
    // The alias Staff names the sample table's file as an SQLite database.
    const std::string Db = " --db " + Q("Staff=sqlite:" + Data->Path() + "/EMPLOYEE.DB");
    const TRun All = Render(Form + Db + " --ops -");
    ASSERT_EQ(All.Status, 0) << All.Err;
    // The form's query filters by the parameter LEAST; the run with it must show fewer salaries,
    // all of them at least the value given.
    const TRun Some = Render(Form + Db + " --param LEAST=60000.50 --ops -");
    ASSERT_EQ(Some.Status, 0) << Some.Err;
    const std::vector<std::string> AllSalaries = Salaries(All.Out), SomeSalaries = Salaries(Some.Out);
    EXPECT_EQ(AllSalaries.size(), 60u);
    ASSERT_FALSE(SomeSalaries.empty());
    EXPECT_LT(SomeSalaries.size(), AllSalaries.size());
    for (const std::string& S : SomeSalaries) {
        std::string Digits;
        for (char C : S)
            if ((C >= '0' && C <= '9') || C == '.') Digits += C;
        EXPECT_GE(std::stod(Digits), 60000.5) << S;
    }

    // A value that is no value of the parameter's type, a parameter no query has, an alias that is
    // no URI: exit status 1, one line naming what is wrong, nothing written.
    const struct {
        std::string Args;
        std::string Message;
    } Bad[] = {
        {Db + " --param least=lots", "Query1: Parameter 'least': 'lots' is not an amount"},
        {Db + " --param most=1", "no query of the form has a parameter 'most'"},
        {" --db 'Staff=mysql://u:pw@h/db'",
         "Alias 'Staff': 'mysql://u:***@h/db' is neither sqlite:PATH nor a "
         "postgresql:// URI"},
        {" --db Staff=sqlite:" + Q(Data->Path() + "/NONE.DB"), "Query1: Database 'Staff': Cannot open '"},
    };
    for (const auto& B : Bad) {
        const TRun R = Render(Form + B.Args + " --ops " + Q(Work / "bad.ops"));
        EXPECT_EQ(R.Status, 1) << B.Args;
        EXPECT_NE(R.Err.find(B.Message), std::string::npos) << R.Err;
        EXPECT_EQ(R.Err.find("pw@"), std::string::npos) << R.Err;
        // A failing run leaves no ops file, whatever the error.
        EXPECT_FALSE(fs::exists(Work / "bad.ops"));
    }
}
