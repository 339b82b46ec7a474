// The examples of docs/expressions.md, read from the document itself: its SQL makes the tables,
// its table of functions becomes the report's Functions, and every row of its example and mask
// tables is evaluated and compared, so that the document cannot say what the code does not do.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DateUtils.h"
#include "QREvaluator.h"
#include "ReportFixture.h"
#include "SysUtils.h"

using namespace vela;

namespace {

struct TDocTable {
    std::vector<std::string> Header;
    std::vector<std::vector<std::string>> Rows;
    int Line = 0;  // of the header, for messages
};

struct TDocument {
    std::vector<TDocTable> Tables;
    std::map<std::string, std::string> SqlFiles;  // file name -> its SQL
};

std::string Trim(const std::string& S)
{
    const size_t B = S.find_first_not_of(" \t");
    if (B == std::string::npos) return "";
    return S.substr(B, S.find_last_not_of(" \t") - B + 1);
}

// The cells of a table row: split at | (not \|), trimmed, a cell in backticks without them.
std::vector<std::string> Cells(const std::string& Line)
{
    std::vector<std::string> Out;
    std::string Cell;
    for (size_t I = 1; I < Line.size(); ++I) {
        if (Line[I] == '\\' && I + 1 < Line.size() && Line[I + 1] == '|') {
            Cell += '|';
            ++I;
        } else if (Line[I] == '|') {
            Out.push_back(Trim(Cell));
            Cell.clear();
        } else {
            Cell += Line[I];
        }
    }
    for (std::string& C : Out)
        if (C.size() >= 2 && C.front() == '`' && C.back() == '`') C = C.substr(1, C.size() - 2);
    return Out;
}

TDocument ReadDocument(const std::string& FileName)
{
    std::ifstream In(FileName);
    EXPECT_TRUE(In) << FileName;
    TDocument Doc;
    std::string Line, SqlFile;
    bool InSql = false;
    TDocTable* Table = nullptr;
    for (int No = 1; std::getline(In, Line); ++No) {
        if (InSql) {
            if (Line.rfind("```", 0) == 0)
                InSql = false;
            else if (Line.rfind("-- ", 0) == 0)
                SqlFile = Trim(Line.substr(3));
            else
                Doc.SqlFiles[SqlFile] += Line + "\n";
            continue;
        }
        if (Line.rfind("```sql", 0) == 0) {
            InSql = true;
            continue;
        }
        if (Line.rfind("|", 0) != 0) {
            Table = nullptr;
            continue;
        }
        if (!Table) {
            Doc.Tables.push_back({Cells(Line), {}, No});
            Table = &Doc.Tables.back();
        } else if (Line.rfind("|---", 0) != 0) {
            Table->Rows.push_back(Cells(Line));
        }
    }
    return Doc;
}

std::vector<const TDocTable*> TablesHeaded(const TDocument& Doc, const std::vector<std::string>& Header)
{
    std::vector<const TDocTable*> Found;
    for (const TDocTable& T : Doc.Tables)
        if (T.Header == Header) Found.push_back(&T);
    return Found;
}

// The document's word for a result's kind.
std::string KindWord(TQREvResultType Kind)
{
    static const char* const Words[] = {"integer", "floating-point", "string", "Boolean", "error"};
    return Words[Kind];
}

class ExpressionsDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        Doc = ReadDocument(std::string(VELA_DOCS_DIR) + "/expressions.md");
        ASSERT_TRUE(Doc.SqlFiles.count("EMPLOYEE.DB") && Doc.SqlFiles.count("DEPT.DB"));
        for (const auto& [File, Sql] : Doc.SqlFiles) ExecSql(Dir / File, Sql);
        // Table1 is the report's data set, Table2 another table of the form.
        Employees = Rig.AddTable(Dir.Path().string(), "EMPLOYEE.DB");
        auto* Dept = new TTable(Rig.Form.get());
        Dept->SetName("Table2");
        Dept->SetDatabaseName(Dir.Path().string());
        Dept->SetTableName("DEPT.DB");
        Dept->Open();
        Employees->Open();
        const auto Functions = TablesHeaded(Doc, {"name", "expression"});
        ASSERT_EQ(Functions.size(), 1u);
        for (const auto& Row : Functions[0]->Rows) Rig.Report->Functions().Add(Row.at(0), Row.at(1));
    }

    // The expression's value as an expression text of the report would have it: on the first
    // record, or after every record has been added to its aggregates.
    TQREvResult Evaluate(const std::string& Expression, bool AfterTheLastRecord)
    {
        TQREvaluator E;
        E.SetResolver([this](const std::string& Name) { return Rig.Report->ResolveName(Name); });
        E.SetExpression(Expression);
        Employees->First();
        if (AfterTheLastRecord)
            for (; !Employees->Eof(); Employees->Next()) E.Accumulate();
        return E.Value();
    }

    TDocument Doc;
    TTempDir Dir{"expressions-doc"};
    TReportRig Rig;
    TTable* Employees = nullptr;
};

TEST_F(ExpressionsDocument, EveryExampleGivesItsResult)
{
    for (const char* Column : {"result", "result after the last record"})
        for (const TDocTable* T : TablesHeaded(Doc, {"expression", Column, "kind"}))
            for (const auto& Row : T->Rows) {
                ASSERT_EQ(Row.size(), 3u) << "table at line " << T->Line;
                const TQREvResult R = Evaluate(Row[0], T->Header[1] != "result");
                const std::string Where = "'" + Row[0] + "' (table at line " + std::to_string(T->Line) + ")";
                EXPECT_EQ(R.AsText(), Row[1]) << Where;
                EXPECT_EQ(KindWord(R.Kind), Row[2]) << Where;
            }
    // The document's tables were found: a change of their headers must not pass unseen.
    EXPECT_FALSE(TablesHeaded(Doc, {"expression", "result", "kind"}).empty());
    EXPECT_FALSE(TablesHeaded(Doc, {"expression", "result after the last record", "kind"}).empty());
}

TEST_F(ExpressionsDocument, EveryMaskGivesItsText)
{
    const auto Numbers = TablesHeaded(Doc, {"mask", "number", "text"});
    const auto Dates = TablesHeaded(Doc, {"mask", "date", "text"});
    ASSERT_FALSE(Numbers.empty());
    ASSERT_FALSE(Dates.empty());
    for (const TDocTable* T : Numbers)
        for (const auto& Row : T->Rows) EXPECT_EQ(FormatFloat(Row.at(0), StrToFloat(Row.at(1))), Row.at(2)) << Row[0];
    for (const TDocTable* T : Dates)
        for (const auto& Row : T->Rows) {
            int Y, Mo, D, H, Mi, S;
            ASSERT_EQ(std::sscanf(Row.at(1).c_str(), "%d-%d-%d %d:%d:%d", &Y, &Mo, &D, &H, &Mi, &S), 6) << Row[1];
            EXPECT_EQ(FormatDateTime(Row.at(0), EncodeDate(Y, Mo, D) + EncodeTime(H, Mi, S, 0)), Row.at(2)) << Row[0];
        }
}

}  // namespace
