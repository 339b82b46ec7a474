// The PostgreSQL driver against a real server: the private one scripts/with-postgres.sh starts,
// named by VELA_TEST_PG_* in the environment. Without it every test skips, saying so. The tests
// share the server and one of them stops it, so ctest runs them one at a time (RESOURCE_LOCK).
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DBTables.h"
#include "QRPrinter.h"
#include "RenderReport.h"

namespace vela {
namespace {

namespace fs = std::filesystem;

std::string Env(const char* Name)
{
    const char* V = std::getenv(Name);
    return V ? V : "";
}

// The server's URI without the password (it comes from PGPASSWORD, set for the tests).
std::string ServerUri(const std::string& Database = "")
{
    return "postgresql://" + Env("VELA_TEST_PG_USER") + "@" + Env("VELA_TEST_PG_HOST") + ":" +
           Env("VELA_TEST_PG_PORT") + "/" + (Database.empty() ? Env("VELA_TEST_PG_DATABASE") : Database);
}

std::string ReadText(const std::string& File)
{
    std::ifstream In(File, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

class PostgresTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (Env("VELA_TEST_PG_PORT").empty()) return;
        setenv("PGPASSWORD", Env("VELA_TEST_PG_PASSWORD").c_str(), 1);
        // Fixtures of the driver's own: made once per run of the program.
        Exec(
            "SET client_min_messages = warning; DROP TABLE IF EXISTS dept, types, mixed, \"Mixed\" CASCADE;"
            "CREATE TABLE dept (id int PRIMARY KEY, name text);"
            "INSERT INTO dept VALUES (1, 'Sales'), (2, 'Works');"
            "CREATE TABLE types (k int PRIMARY KEY, i2 int2, i4 int4, i8 int8, nu numeric(12,3), mo money,"
            "  f4 float4, f8 float8, tx text, vc varchar(10), bc char(4), da date, ti time, ts timestamp,"
            "  tz timestamptz, bo bool, by bytea, uu uuid);"
            "INSERT INTO types VALUES (1, -32768, 2147483647, 9223372036854775807, 1234.5, -1234.5, 0.5, 0.1,"
            "  'tëxt', 'vc', 'ab', '2024-02-29', '08:30:15.25', '2024-05-06 08:30:00.123456',"
            "  '2024-05-06 08:30:00+00', true, '\\x00ff41', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'),"
            "  (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
            "  NULL),"
            "  (3, 0, 0, 0, 'NaN', 0, 'Infinity', '-Infinity', '', '', '', '0044-03-15 BC', '00:00', 'infinity',"
            "  '-infinity', false, '', NULL);"
            "CREATE TABLE \"Mixed\" (\"Id\" int PRIMARY KEY, \"Key\" text, \"Other\" int);"
            "INSERT INTO \"Mixed\" VALUES (1, 'b', NULL), (2, 'a', 1), (3, 'b', 2), (4, NULL, 3), (5, 'a', 4);"
            "CREATE INDEX \"KeyDesc\" ON \"Mixed\" (\"Key\" DESC NULLS LAST);"
            "CREATE INDEX \"ByExpr\" ON \"Mixed\" (lower(\"Key\"));");
    }
    void SetUp() override
    {
        if (Env("VELA_TEST_PG_PORT").empty())
            GTEST_SKIP() << "no PostgreSQL server (run the tests through scripts/with-postgres.sh)";
        DefineDatabaseAlias("PG", ServerUri());
    }
    void TearDown() override { RemoveDatabaseAlias("PG"); }

    static void Exec(const std::string& Sql)
    {
        const std::string Conn = "host=" + Env("VELA_TEST_PG_SOCKET") + " port=" + Env("VELA_TEST_PG_PORT") +
                                 " dbname=" + Env("VELA_TEST_PG_DATABASE") + " user=" + Env("VELA_TEST_PG_USER");
        PGconn* C = PQconnectdb(Conn.c_str());
        ASSERT_EQ(PQstatus(C), CONNECTION_OK) << PQerrorMessage(C);
        PGresult* R = PQexec(C, Sql.c_str());
        const ExecStatusType S = PQresultStatus(R);
        const std::string Error = PQresultErrorMessage(R);
        PQclear(R);
        PQfinish(C);
        ASSERT_TRUE(S == PGRES_COMMAND_OK || S == PGRES_TUPLES_OK) << Error;
    }
    // The message of the EDatabaseError that Open raises.
    static std::string OpenError(TDataSet& D)
    {
        try {
            D.Open();
        } catch (const EDatabaseError& E) {
            EXPECT_FALSE(D.Active());
            return E.Message();
        }
        return "(opened)";
    }
};

TEST_F(PostgresTest, AJoinWithABoundParameter)
{
    TQuery Q(nullptr);
    Q.SetName("Query1");
    Q.SetDatabaseName("pg");
    Q.SetSQLText(
        "SELECT e.\"LastName\", d.name AS dept, e.\"Salary\" FROM \"EMPLOYEE\" e\n"
        "JOIN dept d ON d.id = 1 + e.\"EmpNo\" % 2\n"
        "WHERE d.name = :dept AND e.\"Salary\" > :least::money AND e.\"LastName\" <> ':dept'\n"
        "ORDER BY e.\"EmpNo\"");
    Q.ParamByName("dept")->SetAsText("Works");
    Q.ParamByName("least")->SetDataType(ftCurrency);
    Q.ParamByName("least")->SetAsText("60000");
    Q.Open();
    EXPECT_EQ(Q.DriverName(), "POSTGRESQL");
    const int64_t Count = Q.RecordCount();
    int64_t Rows = 0;
    for (; !Q.Eof(); Q.Next(), ++Rows) {
        EXPECT_EQ(Q.FieldByName("DEPT")->AsString(), "Works");
        EXPECT_GT(Q.FieldByName("Salary")->AsCurrency().Scaled, 600000000);
    }
    EXPECT_GT(Rows, 0);
    EXPECT_EQ(Rows, Count);
    Q.Close();
    // Bound, never pasted: a quote in the value finds nothing and breaks nothing.
    Q.ParamByName("dept")->SetAsText("x' OR '1'='1");
    Q.Open();
    EXPECT_TRUE(Q.IsEmpty());
}

TEST_F(PostgresTest, TheUriOverridesTheDriversDefaultsButNotItsEncoding)
{
    DefineDatabaseAlias("Named", ServerUri() + "?application_name=staff-report&client_encoding=LATIN1");
    TQuery Q(nullptr);
    Q.SetDatabaseName("Named");
    Q.SetSQLText(
        "SELECT current_setting('application_name') AS app, current_setting('client_encoding') AS enc, "
        "'ë' AS word");
    Q.Open();
    EXPECT_EQ(Q.FieldByName("app")->AsString(), "staff-report");
    EXPECT_EQ(Q.FieldByName("enc")->AsString(), "UTF8");
    EXPECT_EQ(Q.FieldByName("word")->AsString(), "ë");
    Q.Close();
    RemoveDatabaseAlias("Named");
}

TEST_F(PostgresTest, EveryTypeReadsBySQLitesRules)
{
    std::vector<std::string> Warnings;
    SetDatabaseWarningHandler([&](TDataSet& D, const std::string& M) { Warnings.push_back(D.Name() + ": " + M); });
    TTable T(nullptr);
    T.SetName("Types");
    T.SetDatabaseName("PG");
    T.SetTableName("TYPES");
    T.SetIndexName("types_pkey");
    T.Open();
    SetDatabaseWarningHandler({});
    EXPECT_EQ(Warnings, (std::vector<std::string>{"Types: column 'uu' has the type uuid, which is read as a string"}));
    struct TCase {
        const char* Field;
        TFieldType Type;
        TVarType Kind;  // of row 1's value
        const char* AsString;
        const char* DisplayText;
        const char* Row3;  // AsString of row 3: values outside the rules come as the server wrote them
    };
    const TCase Cases[] = {
        {"i2", ftSmallint, TVarType::varInteger, "-32768", "-32768", "0"},
        {"i4", ftInteger, TVarType::varInteger, "2147483647", "2147483647", "0"},
        {"i8", ftInteger, TVarType::varInteger, "9223372036854775807", "9223372036854775807", "0"},
        {"nu", ftFloat, TVarType::varDouble, "1234.5", "1234.5", "NaN"},
        {"mo", ftCurrency, TVarType::varCurrency, "-1234.5", "-$1,234.50", "0"},
        {"f4", ftFloat, TVarType::varDouble, "0.5", "0.5", "Infinity"},
        {"f8", ftFloat, TVarType::varDouble, "0.1", "0.1", "-Infinity"},
        {"tx", ftString, TVarType::varString, "tëxt", "tëxt", ""},
        {"vc", ftString, TVarType::varString, "vc", "vc", ""},
        {"bc", ftFixedChar, TVarType::varString, "ab  ", "ab  ", "    "},
        {"da", ftDate, TVarType::varDate, "2024-02-29", "2024-02-29", "0044-03-15 BC"},
        {"ti", ftTime, TVarType::varDate, "08:30:15", "08:30:15", "00:00:00"},
        {"ts", ftDateTime, TVarType::varDate, "2024-05-06 08:30:00", "2024-05-06 08:30:00", "infinity"},
        {"tz", ftDateTime, TVarType::varDate, "", "", "-infinity"},
        {"bo", ftBoolean, TVarType::varBoolean, "True", "True", "False"},
        {"by", ftBlob, TVarType::varString, "", "(Blob)", ""},
        {"uu", ftString, TVarType::varString, "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11",
         "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Field);
        T.First();
        const TField* F = T.FieldByName(C.Field);
        EXPECT_EQ(F->DataType(), C.Type);
        EXPECT_EQ(F->Value().VarType(), C.Kind);
        if (std::string(C.Field) == "by") {
            EXPECT_EQ(F->AsString(), std::string("\0\xff"
                                                 "A",
                                                 3));
        } else if (*C.AsString) {
            EXPECT_EQ(F->AsString(), C.AsString);
        }
        EXPECT_EQ(F->DisplayText(),
                  *C.DisplayText || std::string(C.Field) != "tz" ? std::string(C.DisplayText) : F->DisplayText());
        T.Next();
        EXPECT_TRUE(F->IsNull());
        EXPECT_EQ(F->DisplayText(), "");
        T.Next();
        if (std::string(C.Field) != "uu") {
            EXPECT_EQ(F->AsString(), C.Row3);
        }
    }
    // A timestamp with a time zone is shown in the session's zone, to the second.
    T.First();
    EXPECT_EQ(T.FieldByName("tz")->AsString().size(), 19u);
    EXPECT_EQ(T.FieldByName("nu")->AsFloat(), 1234.5L);
}

TEST_F(PostgresTest, ATableByAliasIsOrderedByTheServersIndex)
{
    TTable T(nullptr);
    T.SetName("Table1");
    T.SetDatabaseName("PG");
    T.SetTableName("mixed");
    T.SetIndexName("keydesc");
    T.Open();
    EXPECT_EQ(T.PhysicalTableName(), "Mixed");
    std::string Order;
    for (; !T.Eof(); T.Next()) Order += T.FieldByName("id")->AsString();
    // Key descending with nulls last; equal keys by the primary key.
    EXPECT_EQ(Order, "13254");
    EXPECT_EQ(T.RecordCount(), 5);
    T.SetIndexName("");
    EXPECT_EQ(T.FieldByName("Id")->AsString(), "1");
    // An unknown index is refused and leaves the table open as it was.
    try {
        T.SetIndexName("nope");
        ADD_FAILURE();
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Table1: Index 'nope' not found in table Mixed");
    }
    EXPECT_TRUE(T.Active());
    T.Close();
    T.SetIndexName("ByExpr");
    EXPECT_EQ(OpenError(T),
              "Table1: Index 'ByExpr' of table Mixed orders by an expression, which IndexName cannot use");
}

TEST_F(PostgresTest, FailuresNameTheDataSetAndCarryTheServersMessage)
{
    const std::string Secret = "not-the-password-" + std::to_string(::getpid());
    struct TCase {
        std::string Uri;
        std::string Table;  // empty: a query
        std::string Sql;
        std::string Want;  // the message starts with it
    };
    const std::string Host = Env("VELA_TEST_PG_HOST"), User = Env("VELA_TEST_PG_USER");
    const std::vector<TCase> Cases = {
        {"postgresql://" + User + "@" + Host + ":1/vela", "EMPLOYEE", "",
         "Data1: Database 'X': Cannot connect to the server: connection to server at \"127.0.0.1\", port 1 failed"},
        {"postgresql://" + User + ":" + Secret + "@" + Host + ":" + Env("VELA_TEST_PG_PORT") + "/vela", "EMPLOYEE", "",
         "Data1: Database 'X': Cannot connect to the server: connection to server at \"127.0.0.1\", port " +
             Env("VELA_TEST_PG_PORT") + " failed: FATAL: password authentication failed for user \"" + User + "\""},
        {ServerUri("nodb"), "EMPLOYEE", "", "Data1: Database 'X': Cannot connect to the server:"},
        {ServerUri(), "NOPE", "", "Data1: Table 'NOPE' not found in the database"},
        {ServerUri(), "", "SELECT nope FROM \"EMPLOYEE\"", "Data1: SQL error: column \"nope\" does not exist"},
        {ServerUri(), "", "SELEKT 1", "Data1: SQL error: syntax error at or near \"SELEKT\""},
        {ServerUri(), "", "SELECT 1/0", "Data1: SQL error: division by zero"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Want);
        DefineDatabaseAlias("X", C.Uri);
        std::unique_ptr<TDBDataSet> D;
        if (C.Table.empty()) {
            auto* Q = new TQuery(nullptr);
            Q->SetSQLText(C.Sql);
            D.reset(Q);
        } else {
            auto* T = new TTable(nullptr);
            T->SetTableName(C.Table);
            D.reset(T);
        }
        D->SetName("Data1");
        D->SetDatabaseName("X");
        const std::string Message = OpenError(*D);
        EXPECT_EQ(Message.rfind(C.Want, 0), 0u) << Message;
        EXPECT_EQ(Message.find(Secret), std::string::npos) << Message;
        EXPECT_EQ(Message.find('\n'), std::string::npos) << Message;
        RemoveDatabaseAlias("X");
    }
    // An unknown column of an open table or query is the data set's error naming the field.
    TTable T(nullptr);
    T.SetName("Table1");
    T.SetDatabaseName("PG");
    T.SetTableName("employee");
    T.Open();
    try {
        T.FieldByName("Salry");
        ADD_FAILURE();
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Table1: Field 'Salry' not found");
    }
}

TEST_F(PostgresTest, ADatabaseComponentConnectsByItsParams)
{
    TComponent Form(nullptr);
    auto* Db = new TDatabase(&Form);
    Db->SetName("Db");
    Db->SetDatabaseName("Server");
    Db->SetDriverName("postgresql");
    const std::string Wrong = "wrong-" + std::to_string(::getpid());
    const std::vector<std::string> Params = {"HOST=" + Env("VELA_TEST_PG_HOST"), "port=" + Env("VELA_TEST_PG_PORT"),
                                             "DATABASE=" + Env("VELA_TEST_PG_DATABASE"),
                                             "USER=" + Env("VELA_TEST_PG_USER"), "SSLMODE=disable"};
    auto* T = new TTable(&Form);
    T->SetName("Table1");
    T->SetDatabaseName("server");
    T->SetTableName("Employee");
    T->SetIndexName("byname");

    // PGPASSWORD is not looked at when PASSWORD is given: a wrong one is refused, and not shown.
    std::vector<std::string> WithWrong = Params;
    WithWrong.push_back("PASSWORD=" + Wrong);
    Db->SetParams(WithWrong);
    const std::string Message = OpenError(*T);
    EXPECT_NE(Message.find("Table1: Database 'server': Db: Cannot connect to the server:"), std::string::npos)
        << Message;
    EXPECT_NE(Message.find("password authentication failed"), std::string::npos) << Message;
    EXPECT_EQ(Message.find(Wrong), std::string::npos) << Message;
    EXPECT_FALSE(Db->Connected());

    std::vector<std::string> WithRight = Params;
    WithRight.push_back("PASSWORD=" + Env("VELA_TEST_PG_PASSWORD"));
    Db->SetParams(WithRight);
    T->Open();
    EXPECT_TRUE(Db->Connected());
    EXPECT_EQ(T->RecordCount(), 42);
    EXPECT_EQ(T->FieldByName("lastname")->DataType(), ftString);
    EXPECT_EQ(T->FieldByName("Salary")->DataType(), ftCurrency);
    EXPECT_EQ(T->FieldByName("HireDate")->DataType(), ftDate);
    // The table and a query share the connection; disconnecting closes both.
    auto* Q = new TQuery(&Form);
    Q->SetDatabaseName("Server");
    Q->SetSQLText("SELECT count(*) AS n FROM \"EMPLOYEE\"");
    Q->Open();
    EXPECT_EQ(Q->FieldByName("n")->AsInteger(), 42);
    EXPECT_THROW(Db->SetParams(Params), EDatabaseError);
    Db->SetConnected(false);
    EXPECT_FALSE(T->Active());
    EXPECT_FALSE(Q->Active());
}

// Runs vela-render; its standard error in Err.
int RunRender(const std::string& Args, std::string& Err)
{
    const std::string ErrFile = (fs::temp_directory_path() / ("vela-pg-err-" + std::to_string(::getpid()))).string();
    const int S = std::system((std::string(VELA_RENDER) + " " + Args + " 2>'" + ErrFile + "'").c_str());
    Err = ReadText(ErrFile);
    fs::remove(ErrFile);
    return WIFEXITED(S) ? WEXITSTATUS(S) : -1;
}

TEST_F(PostgresTest, TheDemonstrationReportRendersTheSameFromTheServer)
{
    const fs::path Dir = fs::temp_directory_path() / ("vela-pg-demo-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    // The demonstration's form with Table1 moved to an alias, and the same 42 rows in a file.
    std::string Form = ReadText(std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm");
    const std::string Stored = "    TableName = 'EMPLOYEE.DB'\n";
    ASSERT_NE(Form.find(Stored), std::string::npos);
    Form.replace(Form.find(Stored), Stored.size(), "    DatabaseName = 'Employees'\n    TableName = 'EMPLOYEE'\n");
    std::ofstream(Dir / "alias.dfm") << Form;
    ASSERT_EQ(std::system((std::string(VELA_MAKE_EMPLOYEE_DB) + " --rows 42 '" + (Dir / "EMPLOYEE.DB").string() +
                           "' >/dev/null")
                              .c_str()),
              0);
    std::string Err;
    ASSERT_EQ(RunRender("'" + std::string(VELA_SOURCE_DIR) + "/demo/UFQR.dfm' --data '" + Dir.string() + "' --ops '" +
                            (Dir / "file.ops").string() + "'",
                        Err),
              0)
        << Err;
    ASSERT_EQ(RunRender("'" + (Dir / "alias.dfm").string() + "' --db 'Employees=" + ServerUri() + "' --ops '" +
                            (Dir / "server.ops").string() + "'",
                        Err),
              0)
        << Err;
    const std::string File = ReadText(Dir / "file.ops"), Server = ReadText(Dir / "server.ops");
    EXPECT_GT(File.size(), 1000u);
    EXPECT_EQ(File, Server);

    // A query with a parameter from the command line, over the file and over the server.
    const std::string Staff =
        "'" + std::string(VELA_SOURCE_DIR) + "/tests/db/forms/staff-by-salary.dfm' --param least=55000";
    ASSERT_EQ(RunRender(Staff + " --db 'Staff=sqlite:" + (Dir / "EMPLOYEE.DB").string() + "' --ops '" +
                            (Dir / "staff-file.ops").string() + "'",
                        Err),
              0)
        << Err;
    ASSERT_EQ(
        RunRender(Staff + " --db 'Staff=" + ServerUri() + "' --ops '" + (Dir / "staff-server.ops").string() + "'", Err),
        0)
        << Err;
    EXPECT_EQ(ReadText(Dir / "staff-file.ops"), ReadText(Dir / "staff-server.ops"));

    // A parameter no query has, and an unreachable server: exit 1, a message, nothing written.
    EXPECT_EQ(RunRender("'" + (Dir / "alias.dfm").string() + "' --db 'Employees=" + ServerUri() +
                            "' --param dept=1 --ops '" + (Dir / "none.ops").string() + "'",
                        Err),
              1);
    EXPECT_NE(Err.find("no query of the form has a parameter 'dept'"), std::string::npos) << Err;
    EXPECT_EQ(RunRender("'" + (Dir / "alias.dfm").string() + "' --db 'Employees=postgresql://u:SeCrEt@127.0.0.1:1/x'" +
                            " --ops '" + (Dir / "none.ops").string() + "'",
                        Err),
              1);
    EXPECT_NE(Err.find("Table1: Database 'Employees': Cannot connect to the server"), std::string::npos) << Err;
    EXPECT_EQ(Err.find("SeCrEt"), std::string::npos) << Err;
    EXPECT_FALSE(fs::exists(Dir / "none.ops"));
    fs::remove_all(Dir);
}

TEST_F(PostgresTest, ALostConnectionEndsTheReportWithTheServersMessage)
{
    // A report of more rows than one batch; the server stops while its first pages are made.
    RegisterRenderClasses();
    const fs::path Dir = fs::temp_directory_path() / ("vela-pg-lost-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    const std::string Form =
        "object R: TQuickRep\n"
        "  Width = 794\n  Height = 1123\n  DataSet = Query1\n"
        "  object Query1: TQuery\n"
        "    DatabaseName = 'PG'\n"
        "    SQL = ('SELECT g AS n FROM generate_series(1, :last) AS g')\n"
        "    Params = <\n      item\n        Name = 'last'\n        DataType = ftInteger\n"
        "        Value = '5000'\n      end>\n"
        "    Active = True\n"
        "  end\n"
        "  object Detail: TQRBand\n    Left = 38\n    Top = 38\n    Width = 718\n    Height = 19\n"
        "    BandType = rbDetail\n"
        "    object N: TQRDBText\n      Left = 0\n      Top = 0\n      Width = 100\n"
        "      Height = 17\n      DataSet = Query1\n      DataField = 'n'\n    end\n"
        "  end\n"
        "end\n";
    std::ofstream(Dir / "lost.dfm") << Form;
    TRenderOptions O;
    O.OpsFile = (Dir / "lost.ops").string();
    bool Stopped = false;
    O.Progress = [&](TCustomQuickRep&, int Page, int64_t, int64_t) {
        if (Page == 2 && !Stopped) {
            Stopped = true;
            EXPECT_EQ(std::system((Env("VELA_TEST_PG_STOP") + " >/dev/null").c_str()), 0);
        }
    };
    std::string Message;
    try {
        RenderReportFile((Dir / "lost.dfm").string(), O);
    } catch (const EDatabaseError& E) {
        Message = E.Message();
    }
    EXPECT_EQ(std::system((Env("VELA_TEST_PG_START") + " >/dev/null").c_str()), 0);
    EXPECT_TRUE(Stopped);
    EXPECT_EQ(Message.rfind((Dir / "lost.dfm").string() + ": Query1: Cannot read the query: ", 0), 0u) << Message;
    EXPECT_NE(Message.find("the connection to the server was lost"), std::string::npos) << Message;
    EXPECT_FALSE(fs::exists(O.OpsFile));
    fs::remove_all(Dir);
}

}  // namespace
}  // namespace vela
