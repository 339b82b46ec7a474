// Databases and the data sets that read them: TDatabase (a connection named by an alias), TTable
// (one table of a database, or of an SQLite file found by its name) and TQuery (the rows of an SQL
// statement with bound parameters). The drivers are SQLite and PostgreSQL (libpq); docs/data.md
// tells the whole of it for users.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DB.h"

namespace vela {

namespace dbdriver {
class TConnection;
class TCursor;
}  // namespace dbdriver

// ---- aliases --------------------------------------------------------------------------------

// A data set's DatabaseName names an alias when an alias of that name (ignoring case) is defined
// outside the forms (DefineDatabaseAlias, vela-render --db), or when a TDatabase has that
// DatabaseName: first one owned by the same form as the data set, then any other. An alias defined
// outside the forms comes before a TDatabase of the same name, so a stored form can be pointed at
// another database without changing it.
//
// Uri is "sqlite:PATH" (a relative PATH from the working directory) or a libpq connection URI,
// "postgresql://user@host:port/dbname?sslmode=require" ("postgres://" too). A password comes from
// the URI, PGPASSWORD or the password file (~/.pgpass, PGPASSFILE) and is never shown in a message.
// EDatabaseError for an empty name or a URI of another kind (the message shows the URI with its
// password masked).
void DefineDatabaseAlias(const std::string& Name, const std::string& Uri);
// A URI with its password shown as "***" (postgresql://user:***@host/db); other texts unchanged.
std::string MaskUriPassword(const std::string& Uri);
// Forgets an alias defined by DefineDatabaseAlias; nothing when there is none.
void RemoveDatabaseAlias(const std::string& Name);
// The aliases defined outside forms, (name, URI) in the order they were defined.
std::vector<std::pair<std::string, std::string>> DatabaseAliases();
// Whether Name names an alias for a data set owned by Owner (which may be nullptr).
bool IsDatabaseAlias(const std::string& Name, const TComponent* Owner = nullptr);

// Told of a data set's warnings (a column of a type the project does not know, which reads as a
// string). Without a handler a warning goes to standard error.
using TDatabaseWarningEvent = std::function<void(TDataSet& DataSet, const std::string& Message)>;
void SetDatabaseWarningHandler(TDatabaseWarningEvent Handler);
const TDatabaseWarningEvent& DatabaseWarningHandler();

// A database connection named by an alias (DatabaseName) that data sets use through their own
// DatabaseName.
//
// DriverName is SQLITE or POSTGRESQL (ignoring case). Params are "NAME=value" lines, names
// ignoring case: for SQLITE, PATH (the database file); for POSTGRESQL, HOST, PORT, DATABASE,
// USER, PASSWORD and SSLMODE, each optional (libpq's defaults and environment fill in the rest).
// An unknown name raises. Connected opens the connection (stored True: once the form has been
// read); data sets that use the database connect it when they open. Closing it (Connected False,
// or destroying it) closes the data sets that use it first. Changing DatabaseName, DriverName or
// Params of a connected database raises; disconnect it first.
class TDatabase : public TComponent {
    VELA_CLASS(TDatabase)
public:
    explicit TDatabase(TComponent* AOwner);
    ~TDatabase() override;

    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    const std::string& DriverName() const { return FDriverName; }
    void SetDriverName(const std::string& Value);
    const std::vector<std::string>& Params() const { return FParams; }
    void SetParams(const std::vector<std::string>& Value);
    bool Connected() const { return FConnection != nullptr; }
    void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    void Loaded() override;

    // The connection, made when not connected yet (for the data sets).
    std::shared_ptr<dbdriver::TConnection> Connection();
    // Raises EDatabaseError with Message, after "Name: " when the component has a name.
    [[noreturn]] void DatabaseError(const std::string& Message) const;

private:
    void CheckInactive(const char* What) const;

    std::string FDatabaseName;
    std::string FDriverName;
    std::vector<std::string> FParams;
    std::shared_ptr<dbdriver::TConnection> FConnection;
    bool FStreamedConnected = false;
};

// ---- data sets over a database ----------------------------------------------------------------

// What TTable and TQuery share: DatabaseName, the connection of its alias and the cursor the
// records come from. A driver's error reaches the caller as the data set's EDatabaseError with the
// server's message ("Query1: SQL error: relation \"nope\" does not exist"). A read error during a
// walk (a damaged file, a lost connection) leaves the last record read current, and every further
// Next raises the same error until First starts over.
class TDBDataSet : public TDataSet {
public:
    // Kind is what the data set is called in messages: "table", "query".
    TDBDataSet(TComponent* AOwner, const char* Kind);
    ~TDBDataSet() override;

    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    // Whether DatabaseName names an alias (rather than a folder).
    bool UsesAlias() const;
    // While open: "SQLITE" or "POSTGRESQL"; empty while closed.
    std::string DriverName() const;

protected:
    // The connection of the alias DatabaseName names; EDatabaseError when it cannot connect.
    std::shared_ptr<dbdriver::TConnection> AliasConnection() const;
    void Warn(const std::string& Message);
    void InternalClose() noexcept override;
    void InternalFirst() override;
    bool InternalNext(std::vector<Variant>& Values) override;
    int64_t InternalRecordCount() const override;
    // Describes the cursor's columns as fields.
    void AddCursorFields();

    std::shared_ptr<dbdriver::TConnection> FConnection;
    std::unique_ptr<dbdriver::TCursor> FCursor;

private:
    const char* FKind;
    std::string FDatabaseName;
};

// Opens a table by TableName and reads it forward through a cursor, so a table of any size walks in
// bounded memory. Files are opened read-only.
//
// With an alias (DatabaseName names one, see above), TableName names a table of that database,
// ignoring case (on PostgreSQL "schema.table" names one outside the search path), and IndexName
// one of its indexes, also ignoring case: on PostgreSQL the records are ordered by the index's
// columns, directions, null placement and collations as the server's catalog gives them, and
// records with equal keys by the table's primary key. Field types as TQuery gives them.
//
// Without an alias, finding the file: TableName is a file name. An absolute name is used as it is; a name with a
// directory part is taken relative to DatabaseName when that is set, else to the working
// directory. A bare name is looked up in DatabaseName (a directory) when it is set, and only
// there; otherwise in the working directory, then in the directory of the running executable.
//
// The table: the one named like the file without its last extension, compared without regard to
// case ("EMPLOYEE.DB" → EMPLOYEE); failing that, the file's only table.
//
// Order: without IndexName, the table's own storage order (rowid order). With IndexName, the
// records are ordered by the columns of that SQLite index of the table, each ascending or
// descending and in the collation the index declares; ties keep the index's order. An index on
// expressions cannot be used. A partial index orders every record of the table, not only those
// it covers.
//
// Field types come from the declared column types, the first rule that matches, looking for the
// words anywhere in the declared type and ignoring case:
//   MONEY or CURRENCY → ftCurrency;  DATETIME or TIMESTAMP → ftDateTime;  DATE → ftDate;
//   TIME → ftTime;  BOOL → ftBoolean;  MEMO or CLOB → ftMemo;  SMALLINT or TINYINT → ftSmallint;
//   FIXEDCHAR → ftFixedChar;  WIDESTRING, NCHAR or NVARCHAR → ftWideString;  INT → ftInteger;
//   CHAR or TEXT → ftString;  REAL, FLOA, DOUB, NUMERIC or DECIMAL → ftFloat;  BLOB → ftBlob;
//   anything else, no declared type included → ftString.
//
// Reading stored values (SQLite keeps any value in any column):
//   - NULL is Null in every field.
//   - Integer fields: an integer; a real with a whole value or a text holding a whole number is
//     read as that integer.
//   - Float fields: integers, reals and texts holding a number are read as a double.
//   - Currency fields: integers are read as whole amounts; reals by their shortest decimal text
//     and texts holding a number, both rounded to 4 decimals half away from zero, so a REAL 0.1
//     is exactly 0.1000.
//   - Boolean fields: a number is True when it is not 0; texts True/False, T/F, Yes/No, Y/N, 1/0
//     in any case.
//   - Date and time fields: texts 'YYYY-MM-DD', 'hh:nn[:ss[.zzz]]' and 'YYYY-MM-DD hh:nn:ss'
//     (or with a 'T' between); a REAL is a Julian day number and an INTEGER seconds since
//     1970-01-01 00:00, SQLite's own conventions for dates held as numbers. A date field keeps
//     the day only, a time field the time of day only.
//   - String, memo and blob fields: texts and blobs as their bytes, numbers as their text.
//   A value that does not fit its field (a text that is no number in an integer field, a date
//   outside the years 1 to 9999, an amount beyond a currency's range) is given as it was stored:
//   its Variant is then a string, integer or double, and the field's As... conversions raise
//   EConvertError naming the field when they cannot convert it.
//
// A read error during a walk (a damaged file) raises the table's error naming the file; the last
// record read stays current, and every further Next raises the same error until First starts over.
//
// Changing DatabaseName or TableName of an open table raises the table's error; close it first.
// Changing IndexName of an open table reorders it: the table is reopened at its first record
// (an unknown index raises and leaves the table as it was).
class TTable : public TDBDataSet {
    VELA_CLASS(TTable)
public:
    explicit TTable(TComponent* AOwner);
    ~TTable() override;

    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value);
    const std::string& IndexName() const { return FIndexName; }
    void SetIndexName(const std::string& Value);

    // While open: the full path of the SQLite file (empty on a server) and the name of the table
    // in it; empty while closed.
    std::string FileName() const;
    std::string PhysicalTableName() const { return FPhysicalTable; }

protected:
    void InternalOpen() override;
    void InternalClose() noexcept override;

private:
    std::string FindFile() const;

    std::string FTableName;
    std::string FIndexName;
    std::string FPhysicalTable;
};

// A parameter of a query: its name (as the SQL writes it after ':', ignoring case), its data type
// and its value. The value is Null, or of the kind the data type gives (integer for ftSmallint and
// ftInteger, double for ftFloat, Currency, a date, a bool, a string for the others and for
// ftUnknown). In a form the value is stored as text ("Value"), read by the data type's rules:
// integers and decimals as written, currency to 4 decimals, dates yyyy-mm-dd, times hh:nn[:ss],
// dates with times yyyy-mm-dd hh:nn:ss, Booleans True/False (T/F, Yes/No, 1/0); an empty text is
// Null for every type but the string types.
class TParam : public TCollectionItem {
    VELA_CLASS(TParam)
public:
    explicit TParam(TCollection* ACollection) : TCollectionItem(ACollection) {}

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    TFieldType DataType() const { return FDataType; }
    // A value held as text is read by the new type when it can be (else when the query opens).
    void SetDataType(TFieldType Value);
    const Variant& Value() const { return FValue; }
    void SetValue(const Variant& Value) { FValue = Value; }
    // The value as text, and set from text by the data type's rules: EDatabaseError naming the
    // parameter when the text is no value of that type.
    std::string AsText() const;
    void SetAsText(const std::string& Text);
    bool IsNull() const { return FValue.IsNull(); }
    void Clear() { FValue = Variant(); }
    // The value of the data type's kind, from a value held as text; EDatabaseError naming the
    // parameter when it is no value of that type.
    Variant TypedValue() const;

private:
    std::string FName;
    TFieldType FDataType = ftUnknown;
    Variant FValue;
};

class TParams : public TCollection {
    VELA_CLASS(TParams)
public:
    explicit TParams(TPersistent* AOwner);
    TParam* Items(int Index) const { return static_cast<TParam*>(TCollection::Items(Index)); }
    TParam* AddParam(const std::string& Name, TFieldType DataType = ftUnknown);
    // The parameter of that name (ignoring case), or nullptr.
    TParam* FindParam(const std::string& Name) const;
};

// The rows of an SQL statement (SQL, lines of text joined by line breaks) run on the database
// that DatabaseName names (an alias, see above; a query has no file of its own).
//
// Parameters: each ":name" in the SQL (outside quoted strings, quoted names and comments; "::" is
// PostgreSQL's cast) is sent to the server as a bound parameter, never pasted into the text. Setting
// SQL makes Params hold one parameter per name, in the order of their first use, keeping the type
// and value of those it held already. Opening with a parameter the SQL uses but Params does not
// hold, or whose value is no value of its type, raises.
//
// The walk, the fields and the errors are TTable's. Field types: on SQLite from the declared
// column types (TTable's rules), and for a column that is an expression from what its first row
// holds (integer, real, text or blob; none: a string); on PostgreSQL int2 → ftSmallint; int4,
// int8, oid → ftInteger; numeric, float4, float8 → ftFloat; money → ftCurrency; text, varchar,
// name, "char" → ftString; bpchar → ftFixedChar; date → ftDate; time → ftTime; timestamp,
// timestamptz (in the session's time zone) → ftDateTime; bool → ftBoolean; bytea → ftBlob;
// every other type reads as a string, with a warning naming the column (DatabaseWarningHandler).
// Values are read by TTable's rules for texts; a value outside them (a date BC, "infinity", NaN)
// is given as the server wrote it.
//
// PostgreSQL reads the rows through a server-side cursor, a batch of rows at a time, so a query
// of any size walks in bounded memory. RecordCount runs the statement once more, counting.
// Changing SQL or DatabaseName of an open query raises; close it first.
class TQuery : public TDBDataSet {
    VELA_CLASS(TQuery)
public:
    explicit TQuery(TComponent* AOwner);
    ~TQuery() override;

    const std::vector<std::string>& SQL() const { return FSQL; }
    void SetSQL(const std::vector<std::string>& Value);
    // SQL as one text, lines joined by line breaks.
    std::string SQLText() const;
    void SetSQLText(const std::string& Text);
    TParams* Params() const { return FParams.get(); }
    // The parameter of that name; the query's error naming it when there is none.
    TParam* ParamByName(const std::string& Name) const;
    TParam* FindParam(const std::string& Name) const { return FParams->FindParam(Name); }

protected:
    void InternalOpen() override;

private:
    std::vector<std::string> FSQL;
    std::unique_ptr<TParams> FParams;
};

// Sets the parameter Name (ignoring case) to the value of Text, by its data type (TParam::
// SetAsText), in every TQuery that Root is or owns and whose Params hold it. Returns how many
// queries have it; 0 changes nothing. An open query is closed and opened again to read the new
// value. EDatabaseError naming the query and parameter when Text is no value of its type.
int SetQueryParam(TComponent& Root, const std::string& Name, const std::string& Text);

}  // namespace vela
