// The sample employee table: the tool that writes it and the demonstration's way of opening it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "DbTestUtil.h"

using namespace vela;

namespace {

using namespace dbtest;

// Reads the whole file as raw bytes, so two outputs can be compared exactly.
std::string ReadAll(const fs::path& File)
{
    std::ifstream In(File, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

class Sample : public TempDirTest {
protected:
    // Registration lets forms be read. The working directory becomes the temporary folder, so the
    // tool's default EMPLOYEE.DB and any relative output paths land there.
    void SetUp() override
    {
        TempDirTest::SetUp();
        RegisterDbTestClasses();
        fs::current_path(Dir);
    }
    // Runs the tool in the temporary folder; returns its exit status, its error output in Errors.
    int Tool(const std::string& Args)
    {
        // The tool's path is wrapped in single quotes for the shell. Its error output goes to a
        // file, which is read and then removed so the folder holds only what the tool wrote.
        const std::string Cmd = "'" VELA_MAKE_EMPLOYEE_DB "' " + Args + " 2> tool-errors.txt";
        const int Status = std::system(Cmd.c_str());
        Errors = ReadAll(Dir / "tool-errors.txt");
        fs::remove(Dir / "tool-errors.txt");
        // A status that is no normal exit, such as death by a signal, becomes -1. That matches
        // none of the expected codes 0, 1 or 2.
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    }
    // The form gives only a file name and no DatabaseName, so the table is looked for in the
    // working directory and then beside the program.
    std::unique_ptr<TComponent> ReadForm()
    {
        return ReadComponentText(
            "object Form1: TDbTestForm\n"
            "  object Table1: TTable\n"
            "    TableName = 'EMPLOYEE.DB'\n"
            "    IndexName = 'ByName'\n"
            "    Active = True\n"
            "  end\n"
            "end\n");
    }
    std::string Errors;
};

// The tool's output depends only on the row count: the default and --rows 42 give identical bytes,
// while 7 rows differ. Both '--rows N' and '--rows=N' are accepted.
TEST_F(Sample, TheToolWritesTheSameFileForTheSameRowCount)
{
    ASSERT_EQ(Tool(""), 0) << Errors;  // ./EMPLOYEE.DB, 42 rows
    ASSERT_EQ(Tool("--rows 42 again.db"), 0) << Errors;
    ASSERT_EQ(Tool("--rows=7 seven.db"), 0) << Errors;
    EXPECT_EQ(ReadAll(Dir / "EMPLOYEE.DB"), ReadAll(Dir / "again.db"));
    EXPECT_NE(ReadAll(Dir / "EMPLOYEE.DB"), ReadAll(Dir / "seven.db"));
    std::vector<std::string> Names;
    for (const auto& E : fs::directory_iterator(Dir)) Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    EXPECT_EQ(Names, (std::vector<std::string>{"EMPLOYEE.DB", "again.db", "seven.db"}));  // no temporary files left
}

// Bad arguments exit with 2 and print the specific message plus a usage line. A file that cannot
// be created exits with 1. Either way the folder ends up empty.
TEST_F(Sample, TheToolRefusesBadArgumentsAndLeavesNoFile)
{
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"--rows", "--rows wants a number"},
        {"--rows -1 x.db", "--rows wants a whole number from 0 to 10000000, not '-1'"},
        {"--rows 12abc x.db", "not '12abc'"},
        {"--rows 99999999999 x.db", "not '99999999999'"},
        {"--colour x.db", "unknown option '--colour'"},
        {"x.db y.db", "only one OUTPUT file"},
    };
    for (const auto& [Args, Message] : Cases) {
        EXPECT_EQ(Tool(Args), 2) << Args;
        EXPECT_NE(Errors.find(Message), std::string::npos) << Args << ": " << Errors;
        EXPECT_NE(Errors.find("usage: make-employee-db"), std::string::npos);
    }
    EXPECT_EQ(Tool("--rows 3 no/such/dir/x.db"), 1);
    EXPECT_NE(Errors.find("Cannot create file \"no/such/dir/x.db\""), std::string::npos) << Errors;
    EXPECT_TRUE(fs::is_empty(Dir));
}

TEST_F(Sample, TheEmployeeTableOpensFromAFormAndListsByName)
{
    ASSERT_EQ(Tool(""), 0) << Errors;
    auto Root = ReadForm();
    auto& T = dynamic_cast<TTable&>(*Root->FindComponent("Table1"));
    ASSERT_TRUE(T.Active());
    EXPECT_EQ(T.FileName(), (Dir / "EMPLOYEE.DB").string());
    EXPECT_EQ(T.RecordCount(), 42);

    const std::vector<std::pair<std::string, TFieldType>> Types = {{"EmpNo", ftInteger},    {"LastName", ftString},
                                                                   {"FirstName", ftString}, {"PhoneExt", ftString},
                                                                   {"HireDate", ftDate},    {"Salary", ftCurrency}};
    // The field types come from the file itself, with Salary as currency and HireDate as a date.
    for (const auto& [Name, Type] : Types) EXPECT_EQ(T.FieldByName(Name)->DataType(), Type) << Name;

    std::vector<std::pair<std::string, std::string>> Names;
    int SameSalary = 0, SameExt = 0, EmpNoOutOfOrder = 0;
    // Hold the previous row's values, compared against each row after the first.
    Variant LastSalary, LastExt;
    int64_t LastEmpNo = 0;
    for (T.First(); !T.Eof(); T.Next()) {
        Names.emplace_back(T.FieldByName("LastName")->AsString(), T.FieldByName("FirstName")->AsString());
        EXPECT_EQ(T.GetFieldValue("Salary").VarType(), TVarType::varCurrency);
        EXPECT_EQ(T.GetFieldValue("HireDate").VarType(), TVarType::varDate);
        // RecNo starts at 1, so the first row has no predecessor to compare with.
        if (T.RecNo() > 1) {
            SameSalary += VarCmp(T.GetFieldValue("Salary"), LastSalary) == vrEqual;
            SameExt += VarCmp(T.GetFieldValue("PhoneExt"), LastExt) == vrEqual;
            // Each drop in EmpNo counts as a place where name order differs from storage order.
            EmpNoOutOfOrder += T.FieldByName("EmpNo")->AsInteger() < LastEmpNo;
        }
        LastSalary = T.GetFieldValue("Salary");
        LastExt = T.GetFieldValue("PhoneExt");
        LastEmpNo = T.FieldByName("EmpNo")->AsInteger();
    }
    ASSERT_EQ(Names.size(), 42u);
    // The (last, first) pairs come out already in order, and the following check finds no
    // neighbours that are equal.
    EXPECT_TRUE(std::is_sorted(Names.begin(), Names.end()));
    EXPECT_EQ(std::adjacent_find(Names.begin(), Names.end()), Names.end());  // no name twice
    // Neighbours in name order share values, for a report's suppression of repeated values to show;
    // the storage order is another order.
    EXPECT_GE(SameSalary, 5);
    EXPECT_GE(SameExt, 5);
    EXPECT_GT(EmpNoOutOfOrder, 0);
    // Salary displays with a leading dollar sign, as currency fields do.
    EXPECT_EQ(T.FieldByName("Salary")->DisplayText().substr(0, 1), "$");
}

// Tool is not run here, so the working directory is empty.
TEST_F(Sample, TheBuiltTableIsFoundBesideTheProgram)
{
    // The working directory holds no table: the bare name is found where the build put it.
    auto Root = ReadForm();
    auto& T = dynamic_cast<TTable&>(*Root->FindComponent("Table1"));
    // /proc/self/exe names the running test binary, so its parent folder is where the build placed
    // EMPLOYEE.DB.
    EXPECT_EQ(T.FileName(), (fs::read_symlink("/proc/self/exe").parent_path() / "EMPLOYEE.DB").string());
    EXPECT_EQ(T.RecordCount(), 42);
}

}  // namespace
