// The drivers behind TTable and TQuery: a connection to a database and a forward cursor over the
// rows of a table or a query, for SQLite (DBSQLite.cpp) and PostgreSQL (DBPostgres.cpp). Internal
// to the data-access library: not installed, and the only header that knows of the drivers.
//
// The rules of field types and values are shared: a driver gives each column a field type (SQLite
// from its declared type, FieldTypeOfDeclared; PostgreSQL from its type in DBPostgres.cpp) and
// reads each stored value through ReadStoredInteger, ReadStoredReal or ReadStoredText, so every
// driver gives the same Value, AsString and DisplayText for the same data.
//
// Errors: a driver raises EDatabaseError with a message that does not name the data set (the data
// set puts its name in front) and never holds a password.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DB.h"

namespace vela::dbdriver {

// ---- field types and stored values ----------------------------------------------------------

// The field type of an SQLite declared column type (the rules in DBTables.h).
TFieldType FieldTypeOfDeclared(const std::string& Declared);

// A value as a database stores it, before the field's type is applied.
enum class TStoredKind { Null, Integer, Real, Text, Blob };

// Reads a stored value as a field of Type holds it (the rules in DBTables.h): Integer gives
// AInteger, Real AReal, Text and Blob the bytes of AText.
Variant ReadStoredInteger(int64_t Value, TFieldType Type);
Variant ReadStoredReal(double Value, TFieldType Type);
Variant ReadStoredText(std::string Value, TFieldType Type);

// Texts of values, exact and without a locale.
bool ParseInteger(std::string_view S, int64_t& Out);
bool ParseBoolean(std::string_view S, bool& Out);
// Decimal text to an amount times 10,000, rounded half away from zero at the fourth decimal.
bool ParseCurrencyText(std::string_view S, int64_t& Scaled);

// ---- parameters -----------------------------------------------------------------------------

// A query's parameter as it is bound: its type and its value (Null, or a value of the kind its
// type gives, as TParam holds it).
struct TBoundParam {
    std::string Name;
    TFieldType DataType = ftUnknown;
    Variant Value;
};

// The SQL of a query with each :name placeholder replaced by a positional one of the driver
// ("?1" for SQLite, "$1" for PostgreSQL), and the names in the order of their numbers (a name
// used twice has one number). Quoted strings ('...', E'...', $tag$...$tag$), quoted identifiers,
// comments, a "::" cast and a ":" not followed by a letter or '_' are left as they are.
struct TParsedSql {
    std::string Sql;
    std::vector<std::string> Names;
};
TParsedSql ParseParams(const std::string& Sql, char Marker);

// ---- connections and cursors ----------------------------------------------------------------

struct TColumn {
    std::string Name;
    TFieldType Type = ftString;
};

// Told of a column whose type the project does not know (it reads as a string).
using TColumnWarning = std::function<void(const std::string& Message)>;

// A forward cursor over rows. First positions it before the first row (running the statement again
// where it has to); Next reads the following row into Values (one per column, sized by the
// caller) and returns false at the end.
class TCursor {
public:
    virtual ~TCursor() = default;
    const std::vector<TColumn>& Columns() const { return FColumns; }
    virtual void First() = 0;
    virtual bool Next(std::vector<Variant>& Values) = 0;
    virtual int64_t RecordCount() = 0;
    // What the cursor reads, for messages: "table EMPLOYEE of 'x.db'", "the query".
    virtual std::string Describe() const = 0;
    // The table a table's cursor reads, as the database spells it; empty for a query.
    const std::string& TableName() const { return FTableName; }
    void SetTableName(std::string Name) { FTableName = std::move(Name); }

protected:
    std::vector<TColumn> FColumns;
    std::string FTableName;
};

// A connection to one database, shared by the data sets that use it. Table and index names match
// ignoring case.
class TConnection {
public:
    virtual ~TConnection() = default;
    virtual std::unique_ptr<TCursor> OpenTable(const std::string& Table, const std::string& Index,
                                               const TColumnWarning& Warning) = 0;
    virtual std::unique_ptr<TCursor> OpenQuery(const std::string& Sql, const std::vector<TBoundParam>& Params,
                                               const TColumnWarning& Warning) = 0;
    // Raises EDatabaseError when the index does not exist (so that a change of IndexName can be
    // refused before the table is closed).
    virtual void CheckIndex(const std::string& Table, const std::string& Index) = 0;
    // "SQLITE" or "POSTGRESQL".
    virtual const char* DriverName() const = 0;
};

// SQLite: a database file, opened read-only. EDatabaseError when it cannot be opened or is not a
// database.
std::shared_ptr<TConnection> ConnectSQLite(const std::string& Path);
// The table a file stands for without an alias: the one named like the file without its
// extension (ignoring case), else its only table. EDatabaseError naming the file otherwise.
std::string SQLiteTableOfFile(TConnection& Connection, const std::string& Path);
// The file of an SQLite connection.
std::string SQLiteFileName(const TConnection& Connection);

// PostgreSQL through libpq. Keywords are libpq's (host, port, dbname, user, password, sslmode);
// a "dbname" that is a postgresql:// URI is expanded. EDatabaseError carrying the server's
// message when the connection fails; no message holds the password.
std::shared_ptr<TConnection> ConnectPostgres(const std::vector<std::pair<std::string, std::string>>& Keywords);

// A URI with its password (postgresql://user:secret@host) shown as "***"; other texts unchanged.
std::string MaskPassword(const std::string& Uri);

}  // namespace vela::dbdriver
