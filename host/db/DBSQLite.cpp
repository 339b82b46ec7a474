// The SQLite driver: a database file opened read-only, tables and queries read through one
// prepared statement each, a row at a time.
#include <sqlite3.h>

#include <filesystem>

#include "DBDriver.h"
#include "DateUtils.h"

namespace vela::dbdriver {

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& S) { return "'" + S + "'"; }

// Doubles each double quote, so a"b becomes "a""b".
std::string QuoteIdent(const std::string& Name)
{
    std::string Out = "\"";
    for (char C : Name) {
        if (C == '"') Out += '"';
        Out += C;
    }
    return Out + "\"";
}

// A prepared statement, finalized on every path.
class TStatement {
public:
    TStatement() = default;
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    ~TStatement() { sqlite3_finalize(FStmt); }
    // The SQLite result code of the preparation; Tail is set to what follows the first statement.
    int Prepare(sqlite3* Db, const std::string& Sql, const char** Tail = nullptr)
    {
        // An earlier statement is finalized first, so one TStatement can be prepared again without
        // leaking.
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
        return sqlite3_prepare_v2(Db, Sql.c_str(), static_cast<int>(Sql.size()), &FStmt, Tail);
    }
    sqlite3_stmt* Get() const { return FStmt; }
    std::string Text(int Col) const
    {
        // A NULL value reads as an empty string.
        const auto* P = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, Col));
        return P ? std::string(P) : std::string();
    }

private:
    sqlite3_stmt* FStmt = nullptr;
};

// The conversion follows the storage class of this row's value, since a SQLite column can hold
// values of any class; the field type only guides the ReadStored functions. A blob returns its raw
// bytes whatever the field type.
Variant ReadColumn(sqlite3_stmt* Stmt, int Col, TFieldType Type)
{
    switch (sqlite3_column_type(Stmt, Col)) {
    case SQLITE_NULL: return Variant();
    case SQLITE_INTEGER: return ReadStoredInteger(sqlite3_column_int64(Stmt, Col), Type);
    case SQLITE_FLOAT: return ReadStoredReal(sqlite3_column_double(Stmt, Col), Type);
    case SQLITE_TEXT: {
        const auto* P = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, Col));
        const int N = sqlite3_column_bytes(Stmt, Col);
        return ReadStoredText(std::string(P ? P : "", static_cast<size_t>(N)), Type);
    }
    default: {  // SQLITE_BLOB
        const auto* P = static_cast<const char*>(sqlite3_column_blob(Stmt, Col));
        const int N = sqlite3_column_bytes(Stmt, Col);
        return std::string(P ? P : "", static_cast<size_t>(N));
    }
    }
}

class TSQLiteConnection;

// One statement walked forward. After a read error the statement's position is lost: every
// further read raises the same error until First positions it again.
class TSQLiteCursor : public TCursor {
public:
    TSQLiteCursor(std::shared_ptr<TSQLiteConnection> Connection, std::string What, std::string CountSql,
                  std::vector<TBoundParam> Params, std::vector<std::string> Names)
        : FConnection(std::move(Connection)),
          FWhat(std::move(What)),
          FCountSql(std::move(CountSql)),
          FParams(std::move(Params)),
          FNames(std::move(Names))
    {
    }
    // The cursor owns FStmt from Prepare on.
    ~TSQLiteCursor() override { sqlite3_finalize(FStmt); }
    void Prepare(const std::string& Sql, bool Query);
    void SetColumns(std::vector<TColumn> Columns) { FColumns = std::move(Columns); }
    // A query's columns: the declared type of a table's column; for an expression, what its
    // first row holds (no row: a string).
    void DescribeQueryColumns();
    void First() override
    {
        // Reset rewinds to before the first row and keeps the bound parameters, so the next Next
        // runs the query again with the same values; the kept read error is cleared with it.
        sqlite3_reset(FStmt);
        FReadError.clear();
    }
    bool Next(std::vector<Variant>& Values) override;
    int64_t RecordCount() override;
    std::string Describe() const override { return FWhat; }

private:
    void Bind(sqlite3_stmt* Stmt, bool Query);
    [[noreturn]] void Fail(const std::string& Message) const;

    std::shared_ptr<TSQLiteConnection> FConnection;
    std::string FWhat;
    std::string FCountSql;
    std::vector<TBoundParam> FParams;
    std::vector<std::string> FNames;  // the parameters in the order of their numbers
    sqlite3_stmt* FStmt = nullptr;
    std::string FReadError;
};

class TSQLiteConnection : public TConnection, public std::enable_shared_from_this<TSQLiteConnection> {
public:
    TSQLiteConnection() = default;
    TSQLiteConnection(const TSQLiteConnection&) = delete;
    TSQLiteConnection& operator=(const TSQLiteConnection&) = delete;
    ~TSQLiteConnection() override { sqlite3_close_v2(Db); }

    std::string Error() const { return Db ? sqlite3_errmsg(Db) : "out of memory"; }

    std::unique_ptr<TCursor> OpenTable(const std::string& Table, const std::string& Index,
                                       const TColumnWarning& Warning) override;
    std::unique_ptr<TCursor> OpenQuery(const std::string& Sql, const std::vector<TBoundParam>& Params,
                                       const TColumnWarning& Warning) override;
    void CheckIndex(const std::string& Table, const std::string& Index) override
    {
        OrderClause(FindTable(Table), Index);
    }
    const char* DriverName() const override { return "SQLITE"; }

    // The table of that name in the file, ignoring case; EDatabaseError when there is none.
    std::string FindTable(const std::string& Name) const;
    std::string OrderClause(const std::string& Table, const std::string& Index) const;

    sqlite3* Db = nullptr;
    std::string Path;
    std::vector<std::string> Tables;
};

// ---- cursor ---------------------------------------------------------------------------------

void TSQLiteCursor::Fail(const std::string& Message) const { throw EDatabaseError(Message); }

void TSQLiteCursor::Prepare(const std::string& Sql, bool Query)
{
    sqlite3* Db = FConnection->Db;
    const char* Tail = nullptr;
    // For a table the message names the read; for a query it is an SQL error.
    if (sqlite3_prepare_v2(Db, Sql.c_str(), static_cast<int>(Sql.size()), &FStmt, &Tail) != SQLITE_OK)
        Fail(Query ? "SQL error: " + FConnection->Error() : "Cannot " + FWhat + ": " + FConnection->Error());
    if (Query) {
        // A text of only blanks or comments prepares without error but gives no statement.
        if (!FStmt) Fail("SQL error: the query holds no statement");
        // Only comments and blanks may follow the statement.
        sqlite3_stmt* Next = nullptr;
        // The rest is prepared only to see whether it holds a statement; that probe is finalized
        // at once.
        if (Tail && *Tail && sqlite3_prepare_v2(Db, Tail, -1, &Next, nullptr) == SQLITE_OK && Next) {
            sqlite3_finalize(Next);
            Fail("SQL error: the query holds more than one statement");
        }
        // A statement without result columns, such as an UPDATE, is refused here.
        if (sqlite3_column_count(FStmt) == 0) Fail("SQL error: the statement returns no rows");
        Bind(FStmt, Query);
    }
}

void TSQLiteCursor::Bind(sqlite3_stmt* Stmt, bool Query)
{
    // Table statements have no parameters.
    if (!Query) return;
    for (size_t I = 0; I < FNames.size(); ++I) {
        const TBoundParam* P = nullptr;
        for (const TBoundParam& B : FParams)
            if (SameText(B.Name, FNames[I])) P = &B;
        if (!P) Fail("Parameter '" + FNames[I] + "' not found");
        // SQLite numbers parameters from 1, so the I-th name binds ?I+1.
        const int N = static_cast<int>(I + 1);
        const Variant& V = P->Value;
        int Rc = SQLITE_OK;
        // A variant type without a case binds nothing, and SQLite reads an unbound parameter as
        // NULL.
        switch (V.VarType()) {
        case TVarType::varNull: Rc = sqlite3_bind_null(Stmt, N); break;
        case TVarType::varInteger: Rc = sqlite3_bind_int64(Stmt, N, V.AsInteger()); break;
        case TVarType::varDouble:
        // A currency value binds as a double.
        case TVarType::varCurrency: Rc = sqlite3_bind_double(Stmt, N, static_cast<double>(V.AsFloat())); break;
        case TVarType::varBoolean: Rc = sqlite3_bind_int(Stmt, N, V.AsBoolean() ? 1 : 0); break;
        case TVarType::varDate: {
            // Dates as SQLite keeps them: ISO texts.
            const TDateTime D = V.AsDateTime();
            const std::string T = P->DataType == ftDate   ? DateToStr(D)
                                  : P->DataType == ftTime ? TimeToStr(D)
                                                          : DateToStr(D) + " " + TimeToStr(D);
            // SQLITE_TRANSIENT makes SQLite copy T, which ends with this case.
            Rc = sqlite3_bind_text(Stmt, N, T.c_str(), static_cast<int>(T.size()), SQLITE_TRANSIENT);
            break;
        }
        case TVarType::varString: {
            const std::string T = V.AsString();
            // A string declared as a blob binds as bytes, any other as text.
            Rc = P->DataType == ftBlob
                     ? sqlite3_bind_blob(Stmt, N, T.data(), static_cast<int>(T.size()), SQLITE_TRANSIENT)
                     : sqlite3_bind_text(Stmt, N, T.c_str(), static_cast<int>(T.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (Rc != SQLITE_OK) Fail("Cannot bind parameter '" + P->Name + "': " + FConnection->Error());
    }
}

void TSQLiteCursor::DescribeQueryColumns()
{
    // One step shows the first row, so an expression column takes the storage class of its value;
    // the reset at the end puts the statement back before that row for Next. "SELECT count(*) FROM
    // t" has no declared type and its integer gives ftInteger; with no row such a column stays a
    // string.
    const int Rc = sqlite3_step(FStmt);
    if (Rc != SQLITE_ROW && Rc != SQLITE_DONE) Fail("SQL error: " + FConnection->Error());
    const int Count = sqlite3_column_count(FStmt);
    for (int I = 0; I < Count; ++I) {
        const char* Name = sqlite3_column_name(FStmt, I);
        const char* Declared = sqlite3_column_decltype(FStmt, I);
        TFieldType Type = ftString;
        if (Declared && *Declared)
            Type = FieldTypeOfDeclared(Declared);
        else if (Rc == SQLITE_ROW)
            switch (sqlite3_column_type(FStmt, I)) {
            case SQLITE_INTEGER: Type = ftInteger; break;
            case SQLITE_FLOAT: Type = ftFloat; break;
            case SQLITE_BLOB: Type = ftBlob; break;
            default: break;
            }
        FColumns.push_back(TColumn{Name ? Name : "", Type});
    }
    sqlite3_reset(FStmt);
}

bool TSQLiteCursor::Next(std::vector<Variant>& Values)
{
    // Until First clears it, every call raises the kept error.
    if (!FReadError.empty()) Fail(FReadError);
    const int Rc = sqlite3_step(FStmt);
    if (Rc == SQLITE_DONE) return false;
    if (Rc != SQLITE_ROW) {
        FReadError = "Cannot read " + FWhat + ": " + FConnection->Error();
        Fail(FReadError);
    }
    // Values must already hold one slot per column.
    for (size_t I = 0; I < FColumns.size(); ++I) Values[I] = ReadColumn(FStmt, static_cast<int>(I), FColumns[I].Type);
    return true;
}

int64_t TSQLiteCursor::RecordCount()
{
    // A fresh statement each call, so counting never moves the cursor's own statement.
    TStatement Count;
    if (Count.Prepare(FConnection->Db, FCountSql) != SQLITE_OK)
        Fail("Cannot count the records of " + FWhat + ": " + FConnection->Error());
    // Parameters are bound only for a query with names; a table's count has none.
    Bind(Count.Get(), !FNames.empty());
    if (sqlite3_step(Count.Get()) != SQLITE_ROW)
        Fail("Cannot count the records of " + FWhat + ": " + FConnection->Error());
    return sqlite3_column_int64(Count.Get(), 0);
}

// ---- connection -----------------------------------------------------------------------------

std::string TSQLiteConnection::FindTable(const std::string& Name) const
{
    // Tables is sorted by name, so among names differing only in case the first in that order is
    // returned.
    for (const std::string& T : Tables)
        if (SameText(T, Name)) return T;
    if (Tables.empty()) throw EDatabaseError(Quote(Path) + " holds no table");
    std::string Names;
    for (const std::string& T : Tables) Names += (Names.empty() ? "" : ", ") + T;
    throw EDatabaseError("Table '" + Name + "' not found in " + Quote(Path) + " (it holds " + Names + ")");
}

std::string TSQLiteConnection::OrderClause(const std::string& Table, const std::string& Index) const
{
    TStatement Find;
    // tbl_name is matched exactly, which works because Table comes from FindTable with the stored
    // name.
    if (Find.Prepare(Db, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1") != SQLITE_OK)
        throw EDatabaseError("Cannot read the indexes of table " + Table + ": " + Error());
    sqlite3_bind_text(Find.Get(), 1, Table.c_str(), -1, SQLITE_TRANSIENT);
    std::string Found;
    int Rc;
    while ((Rc = sqlite3_step(Find.Get())) == SQLITE_ROW)
        if (SameText(Find.Text(0), Index)) Found = Find.Text(0);
    if (Rc != SQLITE_DONE) throw EDatabaseError("Cannot read the indexes of table " + Table + ": " + Error());
    if (Found.empty()) throw EDatabaseError("Index '" + Index + "' not found in table " + Table);

    TStatement Cols;
    if (Cols.Prepare(Db, "SELECT cid, name, desc, coll FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno") !=
        SQLITE_OK)
        throw EDatabaseError("Cannot read index '" + Found + "': " + Error());
    sqlite3_bind_text(Cols.Get(), 1, Found.c_str(), -1, SQLITE_TRANSIENT);
    std::string Clause;
    while ((Rc = sqlite3_step(Cols.Get())) == SQLITE_ROW) {
        const int Cid = sqlite3_column_int(Cols.Get(), 0);
        // A cid of -2 marks an expression key, and -1 the rowid.
        if (Cid == -2)
            throw EDatabaseError("Index '" + Found + "' of table " + Table +
                                 " orders by an expression, which IndexName cannot use");
        const std::string Column = Cid == -1 ? std::string("rowid") : QuoteIdent(Cols.Text(1));
        const std::string Coll = Cols.Text(3);
        Clause += Clause.empty() ? " ORDER BY " : ", ";
        Clause += Column;
        // Naming each column's collation makes the order match the index's.
        if (!Coll.empty()) Clause += " COLLATE " + QuoteIdent(Coll);
        if (sqlite3_column_int(Cols.Get(), 2)) Clause += " DESC";
    }
    if (Rc != SQLITE_DONE) throw EDatabaseError("Cannot read index '" + Found + "': " + Error());
    return Clause;
}

std::unique_ptr<TCursor> TSQLiteConnection::OpenTable(const std::string& Name, const std::string& Index,
                                                      const TColumnWarning&)
{
    const std::string Table = FindTable(Name);
    std::vector<TColumn> Columns;
    {
        TStatement Info;
        int Rc = Info.Prepare(Db, "SELECT name, type FROM pragma_table_info(?1) ORDER BY cid");
        if (Rc == SQLITE_OK) {
            sqlite3_bind_text(Info.Get(), 1, Table.c_str(), -1, SQLITE_TRANSIENT);
            while ((Rc = sqlite3_step(Info.Get())) == SQLITE_ROW)
                Columns.push_back(TColumn{Info.Text(0), FieldTypeOfDeclared(Info.Text(1))});
        }
        // Rc holds the preparation's code when that failed, otherwise the code that ended the
        // stepping; anything but SQLITE_DONE is an error.
        if (Rc != SQLITE_DONE) throw EDatabaseError("Cannot read the columns of table " + Table + ": " + Error());
    }
    std::string Sql = "SELECT ";
    for (size_t I = 0; I < Columns.size(); ++I) Sql += (I ? ", " : "") + QuoteIdent(Columns[I].Name);
    Sql += " FROM " + QuoteIdent(Table);
    if (!Index.empty()) Sql += OrderClause(Table, Index);
    auto Cursor = std::make_unique<TSQLiteCursor>(shared_from_this(), "table " + Table + " of " + Quote(Path),
                                                  "SELECT count(*) FROM " + QuoteIdent(Table),
                                                  std::vector<TBoundParam>(), std::vector<std::string>());
    // Table statements skip the query checks and are not bound.
    Cursor->Prepare(Sql, false);
    Cursor->SetColumns(std::move(Columns));
    Cursor->SetTableName(Table);
    return Cursor;
}

std::unique_ptr<TCursor> TSQLiteConnection::OpenQuery(const std::string& Sql, const std::vector<TBoundParam>& Params,
                                                      const TColumnWarning&)
{
    TParsedSql Parsed = ParseParams(Sql, '?');
    // The statement without a final semicolon, so that it can be counted as a subquery.
    std::string Body = Parsed.Sql;
    while (!Body.empty() && (static_cast<unsigned char>(Body.back()) <= ' ' || Body.back() == ';')) Body.pop_back();
    auto Cursor = std::make_unique<TSQLiteCursor>(shared_from_this(), "the query",
                                                  "SELECT count(*) FROM (" + Body + "\n)", Params, Parsed.Names);
    // The parsed text is prepared as it is; only the count uses the stripped text, whose "\n"
    // before the closing parenthesis keeps a trailing "--" comment from hiding it.
    Cursor->Prepare(Parsed.Sql, true);
    // Must follow Prepare, which binds the parameters the first step needs.
    Cursor->DescribeQueryColumns();
    return Cursor;
}

}  // namespace

std::shared_ptr<TConnection> ConnectSQLite(const std::string& Path)
{
    auto C = std::make_shared<TSQLiteConnection>();
    C->Path = Path;
    if (sqlite3_open_v2(Path.c_str(), &C->Db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw EDatabaseError("Cannot open " + Quote(Path) + ": " + C->Error());
    // A read waits up to five seconds for a lock held by a writer before failing as busy.
    sqlite3_busy_timeout(C->Db, 5000);
    // The tables of the file; the first read of the file also tells whether it is a database.
    TStatement List;
    // The LIKE pattern escapes the underscore, so only names beginning "sqlite_", SQLite's own
    // tables, are left out.
    int Rc = List.Prepare(C->Db,
                          "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                          "'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    if (Rc == SQLITE_OK)
        while ((Rc = sqlite3_step(List.Get())) == SQLITE_ROW) C->Tables.push_back(List.Text(0));
    // The low byte of an extended result code is its primary code, so every variant of NOTADB
    // reads as "not a database".
    if ((Rc & 0xff) == SQLITE_NOTADB) throw EDatabaseError(Quote(Path) + " is not a database");
    if (Rc != SQLITE_DONE && Rc != SQLITE_OK) throw EDatabaseError("Cannot open " + Quote(Path) + ": " + C->Error());
    return C;
}

std::string SQLiteTableOfFile(TConnection& Connection, const std::string& Path)
{
    // The cast throws std::bad_cast when the connection is not a SQLite one.
    auto& C = dynamic_cast<TSQLiteConnection&>(Connection);
    // "/data/Orders.db" gives the stem "Orders", matched without case; failing that, a file with a
    // single table uses it.
    const std::string Wanted = fs::path(Path).stem().string();
    for (const std::string& T : C.Tables)
        if (SameText(T, Wanted)) return T;
    if (C.Tables.size() == 1) return C.Tables.front();
    return C.FindTable(Wanted);  // raises, naming the tables the file holds
}

std::string SQLiteFileName(const TConnection& Connection)
{
    // Any other driver's connection gives an empty name.
    const auto* C = dynamic_cast<const TSQLiteConnection*>(&Connection);
    return C ? C->Path : std::string();
}

}  // namespace vela::dbdriver
