// Tables: walking, index order, finding the file, errors, and tables in form files.
#include <gtest/gtest.h>

#include <fstream>

#include "DbTestUtil.h"

using namespace vela;

namespace {

using namespace dbtest;

// PEOPLE.db: six records stored out of every order the indexes give.
const char* const PeopleSql = R"(
CREATE TABLE PEOPLE (Id INTEGER PRIMARY KEY, Last VARCHAR(20), First VARCHAR(20), Dept INTEGER, Pay MONEY);
INSERT INTO PEOPLE VALUES (1, 'Varnell', 'Ines', 2, 300);
INSERT INTO PEOPLE VALUES (2, 'abbot', 'Zed', 1, 100);
INSERT INTO PEOPLE VALUES (3, 'Quist', 'Ada', 1, 250);
INSERT INTO PEOPLE VALUES (4, 'Varnell', 'Bo', 2, 300);
INSERT INTO PEOPLE VALUES (5, 'Brannock', 'Cy', 2, 500);
INSERT INTO PEOPLE VALUES (6, 'Quist', 'Abe', 1, 175);
CREATE INDEX ByName ON PEOPLE (Last, First);
CREATE INDEX ByLastNoCase ON PEOPLE (Last COLLATE NOCASE);
CREATE INDEX ByDeptPay ON PEOPLE (Dept, Pay DESC);
CREATE INDEX ByExpr ON PEOPLE (lower(Last));
CREATE TABLE OTHER (X INTEGER);
CREATE INDEX OnOther ON OTHER (X);
)";

// Each test starts with a closed Table1 whose DatabaseName is the folder and whose TableName is
// the file name. The file's stem, PEOPLE, is the table looked for inside it.
class TableTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        MakeDb(Dir / "PEOPLE.db", PeopleSql);
        Table = std::make_unique<TTable>(nullptr);
        Table->SetName("Table1");
        Table->SetDatabaseName(Dir.string());
        Table->SetTableName("PEOPLE.db");
    }
    // The Id of every record from the current one to the end.
    std::vector<int64_t> Walk()
    {
        std::vector<int64_t> Ids;
        // Does not rewind and stops at Eof, where the last record stays current. The table must be
        // open.
        while (!Table->Eof()) {
            Ids.push_back(Table->FieldByName("Id")->AsInteger());
            Table->Next();
        }
        return Ids;
    }
    // Recreated for each test, so no setting carries over between tests.
    std::unique_ptr<TTable> Table;
};

using Ids = std::vector<int64_t>;

// ---- walking ----------------------------------------------------------------------------------

TEST_F(TableTest, WalksForwardAndStartsOverAtFirst)
{
    // Before Open, a closed table reports both Bof and Eof.
    EXPECT_TRUE(Table->Eof() && Table->Bof());
    Table->Open();
    EXPECT_TRUE(Table->Active());
    EXPECT_EQ(Table->FileName(), (Dir / "PEOPLE.db").string());
    EXPECT_EQ(Table->PhysicalTableName(), "PEOPLE");
    EXPECT_EQ(Table->RecordCount(), 6);
    // Right after Open the first record is current and Bof is set.
    EXPECT_TRUE(Table->Bof());
    EXPECT_FALSE(Table->Eof());
    EXPECT_EQ(Table->RecNo(), 1);

    Table->Next();
    EXPECT_FALSE(Table->Bof());
    EXPECT_EQ(Table->RecNo(), 2);
    // Walk starts at the current record, which is 2.
    EXPECT_EQ(Walk(), (Ids{2, 3, 4, 5, 6}));
    // Past the end the last record stays current.
    EXPECT_TRUE(Table->Eof());
    EXPECT_EQ(Table->RecNo(), 6);
    EXPECT_EQ(Table->GetFieldValue("First").AsString(), "Abe");
    Table->Next();
    // Next at Eof is no error and does not move.
    EXPECT_EQ(Table->RecNo(), 6);

    Table->First();
    EXPECT_TRUE(Table->Bof());
    EXPECT_EQ(Table->RecNo(), 1);
    EXPECT_EQ(Walk(), (Ids{1, 2, 3, 4, 5, 6}));

    // Opening an open table changes nothing; closing forgets the fields and the position.
    Table->First();
    Table->Next();
    Table->Open();
    // RecNo is still 2, so Open on an active table neither reopens nor rewinds.
    EXPECT_EQ(Table->RecNo(), 2);
    Table->Close();
    // A second Close is allowed.
    Table->Close();
    EXPECT_FALSE(Table->Active());
    EXPECT_EQ(Table->FieldCount(), 0);
    EXPECT_TRUE(Table->Eof() && Table->Bof());
    EXPECT_EQ(Table->RecNo(), 0);
    // FileName is known only while the table is open.
    EXPECT_EQ(Table->FileName(), "");
    EXPECT_EQ(Table->FindField("Id"), nullptr);

    // SetActive(true) opens just as Open does, starting at the first record.
    Table->SetActive(true);
    EXPECT_EQ(Walk(), (Ids{1, 2, 3, 4, 5, 6}));
}

// First, Next and RecordCount on a closed table throw the same message. The unary + turns each
// lambda into a plain function pointer so one initializer list can hold all three.
TEST_F(TableTest, AClosedTableRefusesToMove)
{
    for (auto Op :
         {+[](TTable& T) { T.First(); }, +[](TTable& T) { T.Next(); }, +[](TTable& T) { (void)T.RecordCount(); }}) {
        try {
            Op(*Table);
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& E) {
            EXPECT_EQ(E.Message(), "Table1: Cannot perform this operation on a closed data set");
        }
    }
    EXPECT_THROW(Table->GetFieldValue("Id"), EDatabaseError);
}

// A table with no rows is at Bof and Eof at once with RecNo 0, yet its fields exist and read as
// null. First and Next keep it so.
TEST_F(TableTest, AnEmptyTableIsAtBothEndsWithNullFields)
{
    MakeDb(Dir / "EMPTY.db", "CREATE TABLE EMPTY (A INTEGER, B VARCHAR(5));");
    Table->SetTableName("EMPTY.db");
    Table->Open();
    EXPECT_TRUE(Table->Bof() && Table->Eof() && Table->IsEmpty());
    EXPECT_EQ(Table->RecNo(), 0);
    EXPECT_EQ(Table->RecordCount(), 0);
    ASSERT_EQ(Table->FieldCount(), 2);
    EXPECT_TRUE(Table->GetFieldValue("B").IsNull());
    Table->First();
    Table->Next();
    EXPECT_TRUE(Table->Eof());
    EXPECT_EQ(Table->RecNo(), 0);
}

// Names match ignoring case. FindField returns null for an unknown name, while the three lookups
// below throw.
TEST_F(TableTest, FieldsAreFoundByNameWhatever_The_Case)
{
    Table->Open();
    EXPECT_EQ(Table->FindField("last"), Table->FieldByName("LAST"));
    EXPECT_EQ(Table->FindField("Salry"), nullptr);
    for (auto Lookup :
         {+[](TTable& T) { (void)T.FieldByName("Salry"); }, +[](TTable& T) { (void)T.GetFieldValue("Salry"); },
          +[](TTable& T) { (void)T.Fields().FieldByName("Salry"); }}) {
        try {
            Lookup(*Table);
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& E) {
            EXPECT_EQ(E.Message(), "Table1: Field 'Salry' not found");
        }
    }
    // Fields indexes from 0 over the five columns, so 4 is Pay. Index 5 throws rather than
    // returning null.
    EXPECT_THROW(Table->Fields()[5], EDatabaseError);
    EXPECT_EQ(Table->Fields()[4]->FieldName(), "Pay");

    // A table with no Name gets the message without the name and colon prefix.
    TTable Unnamed(nullptr);
    Unnamed.SetDatabaseName(Dir.string());
    Unnamed.SetTableName("PEOPLE.db");
    Unnamed.Open();
    try {
        Unnamed.FieldByName("Salry");
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Field 'Salry' not found");
    }
}

// ---- order ------------------------------------------------------------------------------------

TEST_F(TableTest, IndexNameOrdersByTheIndexColumns)
{
    // ByName compares bytes, so lower-case 'abbot' (2) sorts after every capitalised name.
    // ByLastNoCase holds only Last, so the two Quists (3, 6) and the two Varnells (1, 4) tie and
    // come out by Id. ByDeptPay lists Dept 1 by falling pay (250, 175, 100), then Dept 2 (500,
    // then 300 twice).
    const std::vector<std::pair<std::string, Ids>> Cases = {
        {"", {1, 2, 3, 4, 5, 6}},              // storage order
        {"ByName", {5, 6, 3, 4, 1, 2}},        // binary collation: capitals first
        {"byname", {5, 6, 3, 4, 1, 2}},        // index names ignore case
        {"ByLastNoCase", {2, 5, 3, 6, 1, 4}},  // the index's collation; ties in index order
        {"ByDeptPay", {3, 6, 2, 5, 1, 4}},     // a descending second column
    };
    for (const auto& [Index, Expected] : Cases) {
        Table->SetIndexName(Index);
        Table->Open();
        EXPECT_EQ(Walk(), Expected) << "IndexName '" << Index << "'";
        Table->Close();
    }
}

// Changing IndexName on an open table keeps it open and starts over at the first record in the new
// order. An unknown name throws, keeping the previous index and position.
TEST_F(TableTest, ChangingTheIndexOfAnOpenTableReorders)
{
    Table->SetIndexName("ByName");
    Table->Open();
    Table->Next();
    Table->Next();
    Table->SetIndexName("ByDeptPay");
    EXPECT_TRUE(Table->Active());
    // The move to the third record under ByName is lost: RecNo is back to 1.
    EXPECT_EQ(Table->RecNo(), 1);
    Table->Next();
    // An unknown index leaves the table as it was.
    EXPECT_THROW(Table->SetIndexName("Nope"), EDatabaseError);
    EXPECT_EQ(Table->IndexName(), "ByDeptPay");
    EXPECT_TRUE(Table->Active());
    EXPECT_EQ(Table->RecNo(), 2);
    // From record 2 of ByDeptPay's order 3, 6, 2, 5, 1, 4, the rest is 6, 2, 5, 1, 4.
    EXPECT_EQ(Walk(), (Ids{6, 2, 5, 1, 4}));
    // An empty name returns to storage order, again from the first record, so Walk sees all six.
    Table->SetIndexName("");
    EXPECT_EQ(Walk(), (Ids{1, 2, 3, 4, 5, 6}));
}

// TableName and DatabaseName cannot change while the table is open. Setting the same value passes,
// while a different value throws and keeps the old one.
TEST_F(TableTest, TableAndDatabaseNameCannotChangeWhileOpen)
{
    Table->Open();
    Table->SetTableName("PEOPLE.db");  // the same value is no change
    try {
        Table->SetTableName("OTHER.db");
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Table1: Cannot change TableName while the table is open");
    }
    EXPECT_THROW(Table->SetDatabaseName("/"), EDatabaseError);
    EXPECT_EQ(Table->TableName(), "PEOPLE.db");
    EXPECT_EQ(Table->DatabaseName(), Dir.string());
    Table->Close();
    Table->SetTableName("OTHER.db");
    EXPECT_EQ(Table->TableName(), "OTHER.db");
}

// ---- errors -----------------------------------------------------------------------------------

class TableErrors : public TableTest {};

TEST_F(TableErrors, EachFailureToOpenNamesWhatIsWrong)
{
    MakeDb(Dir / "two.db", "CREATE TABLE A (X INTEGER); CREATE TABLE B (Y INTEGER);");
    WriteText(Dir / "text.db", std::string(4096, 'x'));
    WriteText(Dir / "tiny.db", "hello");
    WriteText(Dir / "empty.db", "");
    fs::create_directory(Dir / "sub.db");
    const std::string D = Dir.string();
    struct TCase {
        std::string DatabaseName, TableName, IndexName, Message;
    };
    // A folder named like a file counts as not found. A name with a directory part is looked for
    // only there, so its message lists no places. two.db holds no table named after its stem, so
    // the message lists the tables it does hold. An index must belong to this table and order by
    // plain columns.
    const std::vector<TCase> Cases = {
        {D, "NOPE.DB", "", "Table1: Cannot open table: file 'NOPE.DB' not found (looked in " + D + ")"},
        {D, "sub.db", "", "Table1: Cannot open table: file 'sub.db' not found (looked in " + D + ")"},
        {D, "/no/such/NOPE.DB", "", "Table1: Cannot open table: file '/no/such/NOPE.DB' not found"},
        {D + "/nodir", "PEOPLE.db", "", "Table1: Cannot open table: DatabaseName '" + D + "/nodir' is not a directory"},
        {D, "", "", "Table1: Cannot open table: no TableName given"},
        {D, "text.db", "", "Table1: '" + D + "/text.db' is not a database"},
        {D, "tiny.db", "", "Table1: '" + D + "/tiny.db' is not a database"},
        {D, "empty.db", "", "Table1: '" + D + "/empty.db' holds no table"},
        {D, "two.db", "", "Table1: Table 'two' not found in '" + D + "/two.db' (it holds A, B)"},
        {D, "PEOPLE.db", "ByNam", "Table1: Index 'ByNam' not found in table PEOPLE"},
        {D, "PEOPLE.db", "OnOther", "Table1: Index 'OnOther' not found in table PEOPLE"},
        {D, "PEOPLE.db", "ByExpr",
         "Table1: Index 'ByExpr' of table PEOPLE orders by an expression, which IndexName cannot use"},
    };
    for (const TCase& C : Cases) {
        Table->SetDatabaseName(C.DatabaseName);
        Table->SetTableName(C.TableName);
        Table->SetIndexName(C.IndexName);
        try {
            Table->Open();
            ADD_FAILURE() << "no error for " << C.TableName << " " << C.IndexName;
        } catch (const EDatabaseError& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
        // Each failure leaves the table closed, with no fields and no file name.
        EXPECT_FALSE(Table->Active());
        EXPECT_EQ(Table->FieldCount(), 0);
        EXPECT_EQ(Table->FileName(), "");
    }
}

// With no DatabaseName, a bare name is looked for in the working directory and then beside the
// test program. The message lists both places in that order.
TEST_F(TableErrors, ABareNameIsLookedUpInTheWorkingDirectoryThenBesideTheProgram)
{
    fs::current_path(Dir);
    Table->SetDatabaseName("");
    Table->SetTableName("NOPE.DB");
    const std::string ExeDir = fs::read_symlink("/proc/self/exe").parent_path().string();
    try {
        Table->Open();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Table1: Cannot open table: file 'NOPE.DB' not found (looked in " + Dir.string() + ", " +
                                   ExeDir + ")");
    }
}

TEST_F(TableErrors, AReadErrorInTheMiddleOfAWalkStaysUntilFirst)
{
    // Records of 500 bytes over about 250 pages; pages in the middle are then overwritten.
    MakeDb(Dir / "BROKEN.db",
           "CREATE TABLE BROKEN (Id INTEGER PRIMARY KEY, Pad TEXT);"
           "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 2000)"
           "INSERT INTO BROKEN SELECT I, printf('%0500d', I) FROM N;");
    {
        // The file is opened for reading and writing without truncation. 40960 bytes at offset
        // 491520 are overwritten, and closing F at the end of the block writes them out before
        // Open.
        std::fstream F(Dir / "BROKEN.db", std::ios::in | std::ios::out | std::ios::binary);
        F.seekp(4096 * 120);
        const std::string Junk(4096 * 10, '\x5a');
        F.write(Junk.data(), static_cast<std::streamsize>(Junk.size()));
    }
    Table->SetTableName("BROKEN.db");
    Table->Open();
    int64_t LastGood = 0;
    try {
        // LastGood keeps the RecNo of the last record read without error, because the failing Next
        // leaves it unchanged.
        for (; !Table->Eof(); Table->Next()) LastGood = Table->RecNo();
        FAIL() << "the damaged pages were read without an error";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message().rfind("Table1: Cannot read table BROKEN of '" + (Dir / "BROKEN.db").string() + "': ", 0),
                  0u)
            << E.Message();
    }
    // The damage lies in the middle: the walk got past the first record but did not reach the
    // 2000th.
    EXPECT_GT(LastGood, 1);
    EXPECT_LT(LastGood, 2000);
    // The position stays on the last good record, and reading on fails again rather than
    // starting over.
    EXPECT_EQ(Table->RecNo(), LastGood);
    EXPECT_FALSE(Table->Eof());
    EXPECT_EQ(Table->FieldByName("Id")->AsInteger(), LastGood);
    // Next from there hits the same damage again.
    EXPECT_THROW(Table->Next(), EDatabaseError);
    EXPECT_EQ(Table->RecNo(), LastGood);
    // First recovers by starting over at the first record.
    Table->First();
    EXPECT_EQ(Table->RecNo(), 1);
    EXPECT_EQ(Table->FieldByName("Id")->AsInteger(), 1);
}

// ---- finding the file -------------------------------------------------------------------------

TEST_F(TableTest, FindsTheFileByDatabaseNameWorkingDirectoryOrPath)
{
    // This second PEOPLE.db has first Id 42, which tells which file was opened.
    fs::create_directory(Dir / "data");
    MakeDb(Dir / "data" / "PEOPLE.db", "CREATE TABLE PEOPLE (Id INTEGER); INSERT INTO PEOPLE VALUES (42);");
    MakeDb(Dir / "data" / "ONLY.db", "CREATE TABLE Whatever (Id INTEGER); INSERT INTO Whatever VALUES (7);");
    // With the working directory at Dir, an empty DatabaseName and relative paths resolve against
    // it.
    fs::current_path(Dir);
    struct TCase {
        std::string DatabaseName, TableName;
        fs::path File;
        int64_t FirstId;
    };
    const std::vector<TCase> Cases = {
        {"", "PEOPLE.db", Dir / "PEOPLE.db", 1},                // the working directory
        {"data", "PEOPLE.db", Dir / "data" / "PEOPLE.db", 42},  // DatabaseName, relative
        {(Dir / "data").string(), "PEOPLE.db", Dir / "data" / "PEOPLE.db", 42},
        {"", "data/PEOPLE.db", Dir / "data" / "PEOPLE.db", 42},  // a path relative to the working directory
        {"", (Dir / "data" / "PEOPLE.db").string(), Dir / "data" / "PEOPLE.db", 42},
        {"data", "ONLY.db", Dir / "data" / "ONLY.db", 7},  // the only table, whatever its name
    };
    for (const TCase& C : Cases) {
        Table->SetDatabaseName(C.DatabaseName);
        Table->SetTableName(C.TableName);
        Table->Open();
        EXPECT_EQ(Table->FileName(), C.File.string());
        EXPECT_EQ(Table->FieldByName("Id")->AsInteger(), C.FirstId);
        Table->Close();
    }
    // With a DatabaseName, only that directory counts.
    fs::remove(Dir / "data" / "PEOPLE.db");
    Table->SetDatabaseName("data");
    Table->SetTableName("PEOPLE.db");
    // Dir still holds a PEOPLE.db, but with DatabaseName set the working directory is not
    // searched.
    EXPECT_THROW(Table->Open(), EDatabaseError);
}

// ---- tables in form files ---------------------------------------------------------------------

class TableForms : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        // Registration lets the form reader create TTable, TDataUser and the form from their
        // names.
        RegisterDbTestClasses();
    }
    // Builds a form with Table1 over Dir and a TDataUser whose DataSet names Table1. The reader
    // resolves that name to the table object.
    std::string Form(const std::string& TableName)
    {
        // Active comes first: it still applies only after the other properties.
        return "object Form1: TDbTestForm\n"
               "  object Table1: TTable\n"
               "    Active = True\n"
               "    DatabaseName = '" +
               Dir.string() +
               "'\n"
               "    TableName = '" +
               TableName +
               "'\n"
               "    IndexName = 'ByName'\n"
               "  end\n"
               "  object User1: TDataUser\n"
               "    DataSet = Table1\n"
               "  end\n"
               "end\n";
    }
};

TEST_F(TableForms, AStoredActiveTableOpensOnceTheFormIsRead)
{
    auto Root = ReadComponentText(Form("PEOPLE.db"));
    auto* T = dynamic_cast<TTable*>(Root->FindComponent("Table1"));
    auto* User = dynamic_cast<TDataUser*>(Root->FindComponent("User1"));
    ASSERT_TRUE(T && User);
    // The name Table1 in the form text was resolved to the table object.
    EXPECT_EQ(User->DataSet, T);
    EXPECT_TRUE(T->Active());
    EXPECT_EQ(T->IndexName(), "ByName");
    // Brannock comes first under ByName, so the index was in effect when the table opened.
    EXPECT_EQ(T->GetFieldValue("Last").AsString(), "Brannock");

    // Written back in declaration order; a closed table leaves Active out.
    const std::string Text = WriteComponentText(*Root);
    const size_t Db = Text.find("DatabaseName = "), Tn = Text.find("TableName = "), In = Text.find("IndexName = "),
                 Ac = Text.find("Active = True");
    EXPECT_TRUE(Db < Tn && Tn < In && In < Ac && Ac != std::string::npos) << Text;
    T->Close();
    // A closed table writes no Active line.
    EXPECT_EQ(WriteComponentText(*Root).find("Active"), std::string::npos);

    // The reference is cleared when the table goes.
    delete T;
    EXPECT_EQ(User->DataSet, nullptr);
}

// The table's owner is another form, and the user has no owner at all. Deleting the table still
// clears the user's pointer, so the clearing is not limited to components that share an owner.
TEST_F(TableForms, AReferenceFromAnotherOwnerIsClearedWhenTheTableGoes)
{
    auto Owner = std::make_unique<TDbTestForm>(nullptr);
    auto* T = new TTable(Owner.get());
    TDataUser User(nullptr);
    User.SetDataSet(T);
    delete T;
    EXPECT_EQ(User.DataSet, nullptr);
}

TEST_F(TableForms, AnErrorOpeningAStoredTablePassesToTheReader)
{
    // The open triggered by the stored Active runs inside reading. Its error leaves
    // ReadComponentText carrying the table's name.
    try {
        ReadComponentText(Form("NOPE.DB"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Table1: Cannot open table: file 'NOPE.DB' not found (looked in " + Dir.string() + ")");
    }
}

}  // namespace
