// The reference of form files (docs/form-reference.md): the committed file is what
// vela-palette --reference writes, it tells a report writer what they need, and every property
// the form writer writes for the repository's sample report forms is in it under its class.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DBTables.h"
#include "RenderReport.h"
#include "RenderTestUtil.h"
#include "Streaming.h"

using namespace vela;

namespace {

namespace fs = std::filesystem;

const std::string ReferenceFile = std::string(VELA_SOURCE_DIR) + "/docs/form-reference.md";

// The sections of the reference by their heading ("## TQRBand" -> its text).
std::map<std::string, std::string> Sections(const std::string& Text)
{
    std::map<std::string, std::string> Out;
    std::string Name;
    for (const std::string& Line : TextLines(Text)) {
        if (Line.rfind("## ", 0) == 0) {
            Name = Line.substr(3);
            continue;
        }
        if (!Name.empty()) Out[Name] += Line + "\n";
    }
    return Out;
}

// The row of a property in a class's section; "" when there is none.
std::string PropertyRow(const std::string& Section, const std::string& Name)
{
    for (const std::string& Line : TextLines(Section))
        if (Line.rfind("| `" + Name + "` |", 0) == 0) return Line;
    return "";
}

// Whether a property path the form writer writes (Font.Height) is in a class's section: its
// own row, or, for a nested object's property, listed in the row of the object.
bool Lists(const std::string& Section, const std::string& Path)
{
    const size_t Dot = Path.find('.');
    const std::string Row = PropertyRow(Section, Path.substr(0, Dot));
    return !Row.empty() && (Dot == std::string::npos || Row.find("`" + Path + "`") != std::string::npos);
}

// The property paths the form writer writes for an object: those stored, nested objects' as
// dotted paths.
void WrittenPaths(const TPersistent& P, const std::string& Prefix, std::vector<std::string>& Paths)
{
    for (const TPropInfo* Info : P.ClassType().AllProps()) {
        if (!Info->IsStored(P)) continue;
        if (Info->Kind == TPropKind::Object) {
            if (const TPersistent* Nested = std::get<TPersistent*>(Info->Get(P)))
                WrittenPaths(*Nested, Prefix + Info->Name + ".", Paths);
            continue;
        }
        Paths.push_back(Prefix + Info->Name);
    }
}

class FormReference : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Text = new std::string(ReadText(ReferenceFile));
        Parts = new std::map<std::string, std::string>(Sections(*Text));
    }
    static void TearDownTestSuite()
    {
        delete Text;
        delete Parts;
    }
    static const std::string& Section(const std::string& Name)
    {
        static const std::string None;
        const auto It = Parts->find(Name);
        return It == Parts->end() ? None : It->second;
    }
    static std::string* Text;
    static std::map<std::string, std::string>* Parts;
};

std::string* FormReference::Text = nullptr;
std::map<std::string, std::string>* FormReference::Parts = nullptr;

TEST_F(FormReference, IsWhatTheToolWrites)
{
    TTempDir Work("form-reference");
    const std::string Written = Work / "reference.md";
    int Status = 0;
    RunTool(std::string(VELA_PALETTE_TOOL) + " --reference '" + Written + "'", Status);
    ASSERT_EQ(Status, 0);
    const std::string Generated = ReadText(Written);
    EXPECT_TRUE(Generated == *Text) << "docs/form-reference.md is not what the classes say; make it again with\n"
                                       "    build/bin/vela-palette --reference docs/form-reference.md";
    EXPECT_EQ(RunTool(std::string(VELA_PALETTE_TOOL) + " --reference", Status), Generated);  // standard output
    EXPECT_EQ(Status, 0);
    EXPECT_NE(Text->find("do not edit by hand"), std::string::npos);
}

TEST_F(FormReference, TellsAReportWriterWhatTheyNeed)
{
    struct TMention {
        const char* Class;
        const char* Property;               // a path, as a form file writes it
        std::vector<const char*> InTheRow;  // value names and types in the property's row
    };
    const TMention Mentions[] = {
        {"TQRDBText", "DataField", {"string"}},
        {"TQRDBText", "DataSet", {"TDataSet"}},
        {"TQRDBText", "Frame.DrawTop", {"[TQRFrame](#tqrframe)"}},
        {"TQRBand", "BandType", {"TQRBandType", "`rbTitle`", "`rbDetail`", "`rbGroupFooter`", "`rbChild`"}},
        {"TQRLabel", "Font.Height", {"[TFont](#tfont)", "ParentFont is False"}},
        {"TQRExpr", "Expression", {}},
        {"TQRExpr", "ResetAfterPrint", {"`False`"}},
        {"TQRGroup", "FooterBand", {"TQRCustomBand"}},
        {"TQuickRep", "Page.Values", {"[TQRPage](#tqrpage)"}},
        {"TQuickRep", "Functions.Names", {}},
        {"TQuickRep", "Options", {"`FirstPageHeader`", "`LastPageFooter`"}},
        {"TQRShape", "Shape", {"`qrsCircle`"}},
        {"TQRSysData", "Data", {"`qrsPageNumber`"}},
        {"TQRImage", "Picture", {"Binary", "bytes"}},
        {"TQRImage", "KeepAspectRatio", {"`True`"}},
        {"TQRDBImage", "DataSet", {"TDataSet"}},
        {"TQRBarcode", "BarcodeType", {"TQRBarcodeType", "`bcQRCode`", "`bcDataMatrix`", "`bcEAN13`"}},
        {"TQRBarcode", "QuietZone", {"-1"}},
        {"TTable", "TableName", {}},
        {"TQuickRepVela", "AutoCalcMaxPage", {"`True`"}},
        {"TVelaLabel", "VAlignment", {"TVAlignment", "`tvTop`", "`tvBottom`", "`tvCenter`"}},
        {"TVelaLabel", "UseVelaFrame", {}},
        {"TVelaSysPage", "MaskPageNumber", {}},
        {"TVelaDBText", "NewValueOnly", {"Boolean"}},
        {"TVelaDBText", "DataField", {}},
        {"TVelaExpr", "NewValueOnly", {}},
        {"TVelaExpr", "Expression", {}},
        {"TQRFrame", "DrawTop", {"`False`"}},
        {"TFont", "Style", {"`fsBold`"}},
    };
    for (const TMention& M : Mentions) {
        const std::string& S = Section(M.Class);
        ASSERT_FALSE(S.empty()) << "no section " << M.Class;
        EXPECT_TRUE(Lists(S, M.Property)) << M.Class << " " << M.Property;
        const std::string Row = PropertyRow(S, std::string(M.Property).substr(0, std::string(M.Property).find('.')));
        for (const char* Word : M.InTheRow)
            EXPECT_NE(Row.find(Word), std::string::npos) << M.Class << " " << M.Property << ": " << Word;
    }
    // Events with their handlers' parameters; the values of an enumeration in its own section.
    EXPECT_NE(Section("TQRBand").find("| `BeforePrint` | `void(TQRCustomBand*, bool&)` |"), std::string::npos);
    EXPECT_NE(Section("TQRLabel").find("| `OnPrint` | `void(TObject*, std::string&)` |"), std::string::npos);
    EXPECT_NE(Section("TQRBandType").find("| `rbDetail` | 3 |"), std::string::npos);
    EXPECT_NE(Section("TColor").find("| `clRed` | `$000000FF` |"), std::string::npos);
}

// Every property the form writer writes for the sample report forms of the repository is listed
// under its class: a property added to a class and used in a form, with the reference not made
// again, fails here.
TEST_F(FormReference, ListsEveryPropertyOfTheSampleForms)
{
    const fs::path Source(VELA_SOURCE_DIR);
    std::vector<fs::path> Forms = {Source / "demo/UFQR.dfm"};
    for (const fs::path& Dir : {Source / "bench", Source / "tests"})
        for (const auto& E : fs::recursive_directory_iterator(Dir)) {
            const fs::path& P = E.path();
            // Report forms: bench/*.dfm and the forms folders of the tests of the report library and
            // the package (tests/forms holds window forms, which no report tool reads).
            if (P.extension() == ".dfm" &&
                (P.parent_path() == Source / "bench" ||
                 (P.parent_path().filename() == "forms" && P.parent_path().parent_path() != Source / "tests")))
                Forms.push_back(P);
        }
    ASSERT_GT(Forms.size(), 1u);
    TEmployeeFolder Data("reference-data");
    // The alias the query forms name (tests/db/forms).
    DefineDatabaseAlias("Staff", "sqlite:" + Data.Path() + "/EMPLOYEE.DB");
    for (const fs::path& Form : Forms) {
        SCOPED_TRACE(Form.string());
        const std::unique_ptr<TComponent> Root = ReadReportForm(Form.string(), Data.Path());
        std::vector<const TComponent*> Components = {Root.get()};
        for (int I = 0; I < Root->ComponentCount(); ++I) Components.push_back(Root->Components(I));
        for (const TComponent* C : Components) {
            // A program's own form class is read as a plain container, which no form holds.
            if (FindClass(C->ClassName()) != &C->ClassType()) continue;
            const std::string& S = Section(C->ClassName());
            ASSERT_FALSE(S.empty()) << "no section " << C->ClassName();
            std::vector<std::string> Paths;
            WrittenPaths(*C, "", Paths);
            for (const std::string& Path : Paths)
                EXPECT_TRUE(Lists(S, Path)) << C->Name() << ": " << C->ClassName() << " " << Path;
        }
    }
    RemoveDatabaseAlias("Staff");
}

}  // namespace
