// Golden display lists: each sample form of the repository rendered through the render library at
// 254 dpi (a pixel a tenth of a millimetre) over the sample table, at a fixed production time, and
// its whole text form compared with the file tests/golden/<name>.ops committed beside the code, so
// that every change of layout shows as a diff of those files. When a change of layout is meant,
// scripts/update-golden.sh (this test run with VELA_UPDATE_GOLDEN=1) writes them anew; review the
// diff and commit it with the change.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>

#include "OutputFiles.h"
#include "RenderReport.h"
#include "RenderTestUtil.h"

using namespace vela;

namespace {

namespace fs = std::filesystem;

struct TGolden {
    const char* Name;  // tests/golden/<Name>.ops
    const char* Form;  // in the source tree
    int Rows;          // of the sample table
};

void PrintTo(const TGolden& G, std::ostream* Out) { *Out << G.Form; }

// The demonstration over the table it comes with (42 rows); the other forms over 60 rows, on
// which the fixtures' reports take two pages.
const TGolden Goldens[] = {
    {"UFQR", "demo/UFQR.dfm", 42},
    {"every-printable", "tests/report/forms/every-printable.dfm", 60},
    {"vela-page-total", "tests/report/forms/vela-page-total.dfm", 60},
    {"pictures-and-barcodes", "tests/report/forms/pictures-and-barcodes.dfm", 60},
    {"framed-data", "tests/package/forms/framed-data.dfm", 60},
    {"framed-labels", "tests/package/forms/framed-labels.dfm", 60},
    {"employee-list", "bench/employee-list.dfm", 60},
    {"script-names", "examples/script-names/script-names.dfm", 60},
};

const char* const HowToUpdate =
    "If the change of layout is meant, scripts/update-golden.sh (or this test with VELA_UPDATE_GOLDEN=1) writes "
    "the golden files anew; review their diff and commit it with the change.";

std::string GoldenFolder() { return std::string(VELA_SOURCE_DIR) + "/tests/golden"; }

bool Updating()
{
    const char* V = std::getenv("VELA_UPDATE_GOLDEN");
    return V && *V && std::string(V) != "0";
}

// A folder with the sample table of each size asked for, made once for the whole run.
std::string SampleData(int Rows)
{
    static std::map<int, std::unique_ptr<TEmployeeFolder>> Folders;
    auto& F = Folders[Rows];
    if (!F) F = std::make_unique<TEmployeeFolder>("golden-" + std::to_string(Rows), Rows);
    return F->Path();
}

// The text form of the form's report, as vela-render --dpi 254 --ops writes it.
std::string RenderOps(const TGolden& G)
{
    RegisterRenderClasses();
    auto Root = ReadReportForm(std::string(VELA_SOURCE_DIR) + "/" + G.Form, SampleData(G.Rows));
    TCustomQuickRep& Report = FindReport(*Root);
    Report.SetFixedProductionTime(EncodeDate(2026, 1, 15) + EncodeTime(10, 30, 0, 0));
    std::ostringstream Out;
    TRenderOptions Options;
    Options.Dpi = 254;
    Options.OpsFile = "-";
    Options.StandardOutput = &Out;
    RenderReport(Report, Options);
    return Out.str();
}

// Where two texts first differ, by line, for a failure message that shows only that.
std::string FirstDifference(const std::string& File, const std::string& Golden, const std::string& Now)
{
    const auto G = TextLines(Golden), N = TextLines(Now);
    size_t I = 0;
    while (I < G.size() && I < N.size() && G[I] == N[I]) ++I;
    auto At = [I](const std::vector<std::string>& L) { return I < L.size() ? L[I] : std::string("(end of file)"); };
    std::ostringstream S;
    S << File << " differs from the pages rendered now, first at line " << I + 1 << ":\n"
      << "  golden: " << At(G) << "\n"
      << "  now:    " << At(N) << "\n"
      << "(" << G.size() << " lines in the golden file, " << N.size() << " now)\n"
      << HowToUpdate;
    return S.str();
}

class GoldenPages : public ::testing::TestWithParam<TGolden> {};

TEST_P(GoldenPages, TheTextFormIsTheCommittedOne)
{
    const TGolden& G = GetParam();
    // Texts are measured with the metric-compatible Liberation fonts; with another font every
    // width would differ.
    ASSERT_EQ(ResolveFontFamily("Arial"), "Liberation Sans")
        << "the golden pages are measured with the Liberation fonts (scripts/install-deps.sh installs them)";
    const std::string Now = RenderOps(G);
    ASSERT_FALSE(Now.empty());
    const std::string File = GoldenFolder() + "/" + G.Name + ".ops";
    const bool Exists = fs::exists(File);
    const std::string Golden = Exists ? ReadText(File) : "";
    if (Updating()) {
        if (!Exists || Golden != Now) SaveFileBytes(File, Now);
        return;
    }
    ASSERT_TRUE(Exists) << File << " does not exist. " << HowToUpdate;
    if (Golden != Now) ADD_FAILURE() << FirstDifference(File, Golden, Now);
}

// The words of the texts of an ops text form, in order.
std::vector<std::string> OpsWords(const std::string& Ops)
{
    std::vector<std::string> Words;
    for (const std::string& Line : TextLines(Ops)) {
        if (Line.compare(0, 5, "text ") != 0) continue;
        // "Font" size style "Text": the text's string is the second one of the line.
        const size_t Open = Line.find('"', Line.find('"', Line.find('"') + 1) + 1);
        std::string Text;
        for (size_t I = Open + 1; I < Line.size() && Line[I] != '"'; ++I) {
            if (Line[I] == '\\' && I + 1 < Line.size()) ++I;
            Text += Line[I];
        }
        std::istringstream In(Text);
        for (std::string W; In >> W;) Words.push_back(W);
    }
    return Words;
}

// The same pages as PDF: qpdf finds nothing wrong, every font is embedded as a subset with a
// Unicode map, and the text comes back whole, in the order it was drawn.
TEST_P(GoldenPages, ThePdfIsSoundAndGivesBackEveryText)
{
    const TGolden& G = GetParam();
    for (const char* T : {"qpdf", "pdffonts", "pdftotext"})
        if (!HaveTool(T)) FAIL() << T << " is missing: scripts/install-deps.sh installs qpdf and poppler-utils";
    TTempDir Dir(std::string("golden-pdf-") + G.Name);
    const std::string Pdf = Dir / "out.pdf";
    RegisterRenderClasses();
    auto Root = ReadReportForm(std::string(VELA_SOURCE_DIR) + "/" + G.Form, SampleData(G.Rows));
    TCustomQuickRep& Report = FindReport(*Root);
    std::ostringstream Ops;
    TRenderOptions Options;
    Options.Dpi = 254;
    Options.OpsFile = "-";
    Options.StandardOutput = &Ops;
    Options.PdfFile = Pdf;
    RenderReport(Report, Options);

    int Status = 0;
    const std::string Check = RunTool("qpdf --check " + Quote(Pdf), Status);
    EXPECT_EQ(Status, 0) << Check;
    const std::string Fonts = RunTool("pdffonts " + Quote(Pdf), Status);
    const std::vector<std::string> FontLines = TextLines(Fonts);
    ASSERT_GT(FontLines.size(), 2u) << Fonts;
    for (size_t I = 2; I < FontLines.size(); ++I) {
        if (FontLines[I].empty()) continue;
        EXPECT_NE(FontLines[I].find(" yes yes yes "), std::string::npos) << FontLines[I];
    }
    const std::string Text = PdfText(Pdf, Status);
    std::istringstream In(Text);
    std::vector<std::string> Words;
    for (std::string W; In >> W;) Words.push_back(W);
    EXPECT_EQ(Words, OpsWords(Ops.str()));
}

INSTANTIATE_TEST_SUITE_P(SampleForms, GoldenPages, ::testing::ValuesIn(Goldens),
                         [](const ::testing::TestParamInfo<TGolden>& Info) {
                             std::string Name = Info.param.Name;
                             for (char& C : Name)
                                 if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
                             return Name;
                         });

// A golden file whose form has gone (or was renamed) would never be compared again.
TEST(GoldenFiles, EachBelongsToASampleForm)
{
    for (const auto& E : fs::directory_iterator(GoldenFolder())) {
        const std::string Name = E.path().stem().string();
        EXPECT_EQ(E.path().extension(), ".ops") << E.path();
        EXPECT_TRUE(
            std::any_of(std::begin(Goldens), std::end(Goldens), [&](const TGolden& G) { return Name == G.Name; }))
            << E.path() << " belongs to no sample form of this test";
    }
}

}  // namespace
