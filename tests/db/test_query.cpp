// Queries, parameters, databases and aliases over SQLite (the server's own tests are in
// test_postgres.cpp): the :name placeholders, the binding of values, the field types of a query,
// and the ways an alias is found.
#include <gtest/gtest.h>

#include "DBDriver.h"
#include "DbTestUtil.h"

namespace vela {
namespace {

using namespace dbtest;

// ---- placeholders ---------------------------------------------------------------------------

TEST(QueryParams, PlaceholdersOutsideQuotesAndCommentsBecomePositional)
{
    // Each case gives the SQL in, the marker for the positional form, the SQL expected out, and
    // the distinct names in the order they were numbered. As the cases show, a name's number is
    // its index in Names plus one.
    struct TCase {
        const char* Sql;
        char Marker;
        const char* Want;
        std::vector<std::string> Names;
    };
    const TCase Cases[] = {
        {"SELECT * FROM T WHERE A = :a AND B = :B2", '$', "SELECT * FROM T WHERE A = $1 AND B = $2", {"a", "B2"}},
        // One number for a name used twice, in any letter case.
        {"WHERE A = :x OR B = :X", '?', "WHERE A = ?1 OR B = ?1", {"x"}},
        // Quoted strings (doubled quotes inside), quoted names, comments, casts and times stay.
        {"SELECT ':a', 'it''s :b', \":c\", x::int, '10:30' -- :d\n, :e /* :f /* :g */ :h */ FROM T",
         '$',
         "SELECT ':a', 'it''s :b', \":c\", x::int, '10:30' -- :d\n, $1 /* :f /* :g */ :h */ FROM T",
         {"e"}},
        // PostgreSQL's escape strings and dollar quotes; $1 written by hand is left alone.
        {"SELECT E'\\':a', $$ :b $$, $t$ :c $t$, $1, :d", '$', "SELECT E'\\':a', $$ :b $$, $t$ :c $t$, $1, $1", {"d"}},
        // SQLite's bracketed and backquoted names.
        {"SELECT [:a], `:b`, :c", '?', "SELECT [:a], `:b`, ?1", {"c"}},
        // A colon before a digit or a space is no placeholder; an unclosed quote ends the scan.
        {"SELECT a[1:2], : x, :9, 'open :y", '$', "SELECT a[1:2], : x, :9, 'open :y", {}},
    };
    // Each case is checked on both the rewritten text and the name list. Streaming C.Sql into each
    // failure message is the only way to tell which case failed.
    for (const TCase& C : Cases) {
        const dbdriver::TParsedSql P = dbdriver::ParseParams(C.Sql, C.Marker);
        EXPECT_EQ(P.Sql, C.Want) << C.Sql;
        EXPECT_EQ(P.Names, C.Names) << C.Sql;
    }
}

// MaskUriPassword swaps only the password for ***. The user, host, port and the other query
// parameters are kept as written.
TEST(QueryParams, PasswordsInUrisAreMasked)
{
    EXPECT_EQ(MaskUriPassword("postgresql://ann:s3cret@db:5432/x"), "postgresql://ann:***@db:5432/x");
    // The password runs to the last '@' before the host, so 'p@ss' is masked whole.
    EXPECT_EQ(MaskUriPassword("postgresql://ann:p@ss@db/x"), "postgresql://ann:***@db/x");
    EXPECT_EQ(MaskUriPassword("postgresql://ann@db/x?password=s3cret&sslmode=require"),
              "postgresql://ann@db/x?password=***&sslmode=require");
    // With no password, the URI comes back unchanged.
    EXPECT_EQ(MaskUriPassword("postgresql://db/x"), "postgresql://db/x");
    // Without '//' after the scheme nothing is read as user and password, so the colon and the '@'
    // here stay.
    EXPECT_EQ(MaskUriPassword("sqlite:a:b@c"), "sqlite:a:b@c");
}

// SetAsText reads the text by the parameter's current type. It either stores a value, which AsText
// then shows in a fixed form, or it throws EDatabaseError naming the parameter and the refused
// text.
TEST(QueryParams, TextsAreReadByTheParametersType)
{
    TParams Params(nullptr);
    struct TCase {
        TFieldType Type;
        const char* Text;
        const char* Shown;  // AsText afterwards; nullptr: refused
    };
    // Worked cases: ' 42 ' is trimmed to 42, and 40000 is too large for ftSmallint. A currency of
    // 1234.56785 is rounded to four decimals, 1234.5679. 2023-02-29 is refused because 2023 is no
    // leap year, and 08:30 gains its seconds.
    const TCase Cases[] = {
        {ftInteger, " 42 ", "42"},
        {ftInteger, "4.5", nullptr},
        {ftSmallint, "40000", nullptr},
        {ftFloat, "0.25", "0.25"},
        {ftCurrency, "1234.56785", "1234.5679"},
        {ftCurrency, "$12", nullptr},
        {ftBoolean, "yes", "True"},
        {ftBoolean, "maybe", nullptr},
        {ftDate, "2024-02-29", "2024-02-29"},
        {ftDate, "2023-02-29", nullptr},
        {ftTime, "08:30", "08:30:00"},
        {ftDateTime, "2024-05-06 08:30:00", "2024-05-06 08:30:00"},
        {ftString, "x' OR '1'='1", "x' OR '1'='1"},
        {ftInteger, "", ""},  // Null
    };
    for (const TCase& C : Cases) {
        TParam* P = Params.AddParam("P", C.Type);
        if (C.Shown) {
            P->SetAsText(C.Text);
            EXPECT_EQ(P->AsText(), C.Shown) << C.Text;
        } else {
            // A refused text must throw rather than be stored.
            try {
                P->SetAsText(C.Text);
                ADD_FAILURE() << C.Text << " was taken";
            } catch (const EDatabaseError& E) {
                // Only the start of the message is compared, via rfind(..., 0) == 0. The words
                // after 'is not ' depend on the type, such as 'an integer'.
                EXPECT_EQ(E.Message().rfind("Parameter 'P': '" + std::string(C.Text) + "' is not ", 0), 0u)
                    << E.Message();
            }
        }
    }
    // The last item is the P from the final case: an empty text leaves it null, not zero, even for
    // an integer type.
    EXPECT_TRUE(Params.Items(Params.Count() - 1)->IsNull());
}

// ---- queries over an SQLite alias ------------------------------------------------------------

class QueryTest : public TempDirTest {
protected:
    // Each test gets a fresh shop.db in its temporary folder with two departments and four
    // employees. Di has no department and no hire date, so any join on DeptId drops her. TearDown
    // removes the Shop alias so it does not outlive the test.
    void SetUp() override
    {
        TempDirTest::SetUp();
        MakeDb(Dir / "shop.db",
               "CREATE TABLE Dept (Id INTEGER PRIMARY KEY, Name VARCHAR(20));"
               "CREATE TABLE Emp (Id INTEGER PRIMARY KEY, Name VARCHAR(20), DeptId INTEGER, Pay MONEY, Hired DATE);"
               "INSERT INTO Dept VALUES (1, 'Sales'), (2, 'Works');"
               "INSERT INTO Emp VALUES (1, 'Ann', 1, 1200.5, '2020-01-02'), (2, 'Bob', 2, 900, '2021-03-04'),"
               "  (3, 'Cy', 1, 1500, '2019-05-06'), (4, 'Di', NULL, 100, NULL);");
        DefineDatabaseAlias("Shop", "sqlite:" + (Dir / "shop.db").string());
    }
    void TearDown() override
    {
        RemoveDatabaseAlias("Shop");
        TempDirTest::TearDown();
    }
    // Starts at the first record and collects each row's DisplayText, so values come in the
    // dataset's order and formatted, for example currency as $1,200.50. The dataset is left at
    // Eof.
    static std::vector<std::string> Column(TDataSet& D, const std::string& Field)
    {
        std::vector<std::string> Out;
        for (D.First(); !D.Eof(); D.Next()) Out.push_back(D.FieldByName(Field)->DisplayText());
        return Out;
    }
};

TEST_F(QueryTest, AJoinWithABoundParameterReadsAsATableDoes)
{
    TQuery Q(nullptr);
    Q.SetName("Query1");
    Q.SetDatabaseName("SHOP");  // aliases match ignoring case
    // Only :dept and :least are placeholders. count(*) OVER () gives every row the total of the
    // filtered rows.
    Q.SetSQLText(
        "SELECT e.Name, d.Name AS Dept, e.Pay, e.Hired, e.Pay * 2 AS Twice, count(*) OVER () AS N\n"
        "FROM Emp e JOIN Dept d ON d.Id = e.DeptId\n"
        "WHERE d.Name = :dept AND e.Pay >= :least ORDER BY e.Name");
    // Setting the SQL text has already parsed the two placeholders into parameters, before any
    // connection is made.
    ASSERT_EQ(Q.Params()->Count(), 2);
    // Parameter names match ignoring case, so DEPT finds :dept.
    Q.ParamByName("DEPT")->SetAsText("Sales");
    // The type is set before the text because SetAsText parses by the current type. This way
    // '1000' is read as currency.
    Q.ParamByName("least")->SetDataType(ftCurrency);
    Q.ParamByName("least")->SetAsText("1000");
    Q.Open();
    EXPECT_EQ(Q.DriverName(), "SQLITE");
    // Only Ann (1200.5) and Cy (1500) are in Sales with pay of at least 1000. Bob is in Works, and
    // Di has no department, so the join drops her.
    EXPECT_EQ(Column(Q, "Name"), (std::vector<std::string>{"Ann", "Cy"}));
    EXPECT_EQ(Column(Q, "Pay"), (std::vector<std::string>{"$1,200.50", "$1,500.00"}));
    EXPECT_EQ(Q.RecordCount(), 2);
    // Declared types for columns, what the first row holds for expressions.
    EXPECT_EQ(Q.FieldByName("Pay")->DataType(), ftCurrency);
    EXPECT_EQ(Q.FieldByName("Hired")->DataType(), ftDate);
    // Pay * 2 has no declared type, so its type comes from the first row's value: Ann's 2401.0, a
    // float.
    EXPECT_EQ(Q.FieldByName("Twice")->DataType(), ftFloat);
    EXPECT_EQ(Q.FieldByName("N")->DataType(), ftInteger);
    // The AS alias Dept names the field, not d.Name.
    EXPECT_EQ(Q.FieldByName("Dept")->AsString(), "Sales");
    Q.Close();

    // A value is bound, never pasted into the text: a quote in it finds nothing.
    Q.ParamByName("dept")->SetAsText("x' OR '1'='1");
    // Reopening runs the query again with the new value. No department is literally named x' OR
    // '1'='1, so no row matches.
    Q.Open();
    EXPECT_TRUE(Q.IsEmpty());
}

// Changing the SQL keeps a parameter whose name, ignoring case, still appears, along with its type
// and value. Names no longer used, like p, are dropped. The list follows the order of first
// appearance in the new text.
TEST_F(QueryTest, SettingTheSqlKeepsTheParametersItStillUses)
{
    TQuery Q(nullptr);
    Q.SetSQLText("SELECT * FROM Emp WHERE DeptId = :d AND Pay > :p");
    Q.ParamByName("d")->SetDataType(ftInteger);
    Q.ParamByName("d")->SetValue(int64_t(2));
    Q.SetSQLText("SELECT * FROM Emp WHERE Name <> :n AND DeptId = :D");
    ASSERT_EQ(Q.Params()->Count(), 2);
    // n comes first because it appears first in the new text.
    EXPECT_EQ(Q.Params()->Items(0)->Name(), "n");
    // Item 1 is :D, matched to the old :d without regard to case, so it keeps ftInteger and the
    // value 2.
    EXPECT_EQ(Q.Params()->Items(1)->DataType(), ftInteger);
    EXPECT_EQ(Q.Params()->Items(1)->AsText(), "2");
    EXPECT_EQ(Q.FindParam("p"), nullptr);
}

// Every failure to open throws EDatabaseError prefixed with the component name. The causes covered
// are a missing SQL or DatabaseName, an unknown alias, errors SQLite reports, more than one
// statement, and a parameter value that cannot convert.
TEST_F(QueryTest, ErrorsNameTheQueryAndSayWhatIsWrong)
{
    struct TCase {
        const char* Database;
        const char* Sql;
        const char* Message;
    };
    const TCase Cases[] = {
        {"Shop", "", "Query1: Cannot open query: no SQL given"},
        {"", "SELECT 1", "Query1: Cannot open query: no DatabaseName given"},
        {"Nowhere", "SELECT 1", "Query1: Cannot open query: DatabaseName 'Nowhere' is no alias"},
        {"Shop", "SELECT * FROM Nope", "Query1: SQL error: no such table: Nope"},
        {"Shop", "SELECT Nope FROM Emp", "Query1: SQL error: no such column: Nope"},
        {"Shop", "SELECT 1; SELECT 2", "Query1: SQL error: the query holds more than one statement"},
        {"Shop", "SELECT * FROM Emp WHERE Id = :id", "Query1: Parameter 'id': 'x' is not an integer"},
    };
    for (const TCase& C : Cases) {
        TQuery Q(nullptr);
        Q.SetName("Query1");
        Q.SetDatabaseName(C.Database);
        Q.SetSQLText(C.Sql);
        // Only the last case has :id. The string 'x' is stored first and the type changed to
        // integer after, outside the try, so the conversion must fail in Open and not in
        // SetDataType.
        if (TParam* P = Q.FindParam("id")) {
            P->SetValue(std::string("x"));
            P->SetDataType(ftInteger);
        }
        try {
            Q.Open();
            ADD_FAILURE() << C.Sql << " opened";
        } catch (const EDatabaseError& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
        // After a failure the query stays inactive in every case.
        EXPECT_FALSE(Q.Active());
    }
}

// The alias, table name and index name all match ignoring case. PhysicalTableName reports the name
// as stored in the database.
TEST_F(QueryTest, ATableByAliasNamesATableAndIndexIgnoringCase)
{
    // Runs extra SQL against the existing shop.db, adding a descending index on Pay.
    MakeDb(Dir / "shop.db", "CREATE INDEX ByPay ON Emp (Pay DESC);");
    TTable T(nullptr);
    T.SetDatabaseName("shop");
    T.SetTableName("EMP");
    T.SetIndexName("bypay");
    T.Open();
    EXPECT_EQ(T.PhysicalTableName(), "Emp");
    // ByPay orders by pay from high to low: Cy 1500, Ann 1200.5, Bob 900, Di 100.
    EXPECT_EQ(Column(T, "Name"), (std::vector<std::string>{"Cy", "Ann", "Bob", "Di"}));
    T.Close();
    T.SetTableName("Nope");
    // An unknown table fails on Open, not when the name is set.
    EXPECT_THROW(T.Open(), EDatabaseError);
}

// A TDatabase in a form lends its DatabaseName to the queries that name it. An alias defined
// outside the form with the same name, ignoring case, wins over it.
TEST_F(QueryTest, ADatabaseComponentIsAnAliasAndAnAliasOutsideTheFormComesFirst)
{
    MakeDb(Dir / "other.db", "CREATE TABLE Emp (Name TEXT); INSERT INTO Emp VALUES ('Other');");
    // Registration lets the form reader create these classes from their names in the text.
    RegisterClasses({&TQuery::StaticClass(), &TDatabase::StaticClass(), &TDbTestForm::StaticClass()});
    const std::string Form =
        "object F: TDbTestForm\n"
        "  object Db: TDatabase\n"
        "    DatabaseName = 'Local'\n"
        "    DriverName = 'sqlite'\n"
        "    Params = ('PATH=" +
        (Dir / "other.db").string() +
        "')\n"
        "  end\n"
        "  object Q: TQuery\n"
        "    DatabaseName = 'Local'\n"
        "    SQL = ('SELECT Name FROM Emp' 'ORDER BY Name')\n"
        "    Active = True\n"
        "  end\n"
        "end\n";
    {
        auto Root = ReadComponentText(Form);
        auto* Q = dynamic_cast<TQuery*>(Root->FindComponent("Q"));
        ASSERT_TRUE(Q && Q->Active());
        EXPECT_EQ(Q->FieldByName("Name")->AsString(), "Other");
        // Disconnecting the database closes what uses it.
        dynamic_cast<TDatabase*>(Root->FindComponent("Db"))->SetConnected(false);
        EXPECT_FALSE(Q->Active());
    }
    // Defined after the first read and differing only in case, this alias now takes precedence
    // over the form's database.
    DefineDatabaseAlias("local", "sqlite:" + (Dir / "shop.db").string());
    {
        auto Root = ReadComponentText(Form);
        // Ann is first by name in shop.db's Emp, which shows the outside alias was used, not
        // other.db.
        EXPECT_EQ(dynamic_cast<TQuery*>(Root->FindComponent("Q"))->FieldByName("Name")->AsString(), "Ann");
    }
    RemoveDatabaseAlias("local");

    TDatabase Db(nullptr);
    Db.SetName("Db");
    Db.SetDriverName("SQLITE");
    Db.SetParams({"FILE=x.db"});
    // EXPECT_THROW alone checks only the exception type. The inner catch checks the message and
    // then rethrows to satisfy it.
    EXPECT_THROW(
        {
            try {
                Db.Open();
            } catch (const EDatabaseError& E) {
                EXPECT_EQ(E.Message(), "Db: Unknown parameter 'FILE' for SQLITE (it takes PATH)");
                throw;
            }
        },
        EDatabaseError);
    Db.SetDriverName("ORACLE");
    // An unknown driver name also fails, and only on Open.
    EXPECT_THROW(Db.Open(), EDatabaseError);
    // DefineDatabaseAlias rejects this scheme right away rather than on a later open.
    EXPECT_THROW(DefineDatabaseAlias("X", "mysql://h/db"), EDatabaseError);
}

// SetQueryParam sets the named parameter, matched ignoring case, in each query under Root that has
// it, and returns how many it set. It converts the text by each parameter's type. An open query is
// reopened with the new value.
TEST_F(QueryTest, AParameterIsSetInEveryQueryThatHasIt)
{
    TDbTestForm Root(nullptr);
    auto* A = new TQuery(&Root);
    A->SetDatabaseName("Shop");
    A->SetSQLText("SELECT Name FROM Emp WHERE DeptId = :dept");
    A->ParamByName("dept")->SetDataType(ftInteger);
    auto* B = new TQuery(&Root);
    B->SetDatabaseName("Shop");
    B->SetSQLText("SELECT Name FROM Dept WHERE Id = :Dept");
    B->ParamByName("dept")->SetDataType(ftInteger);
    // Only B is open before the call, so an open query and a closed one are both covered.
    B->Open();
    // A's :dept and B's :Dept both match DEPT, so the count is 2.
    EXPECT_EQ(SetQueryParam(Root, "DEPT", "2"), 2);
    // The text '2' was converted to an integer by the parameter's type, not kept as a string.
    EXPECT_EQ(A->ParamByName("dept")->Value().VarType(), TVarType::varInteger);
    A->Open();
    EXPECT_EQ(A->FieldByName("Name")->AsString(), "Bob");
    EXPECT_EQ(B->FieldByName("Name")->AsString(), "Works");  // reopened with the new value
    // No query has a parameter named nope: nothing is set, nothing is thrown, and the count is 0.
    EXPECT_EQ(SetQueryParam(Root, "nope", "1"), 0);
    // 'two' cannot become an integer, so the call throws instead of returning a count.
    EXPECT_THROW(SetQueryParam(Root, "dept", "two"), EDatabaseError);
}

}  // namespace
}  // namespace vela
