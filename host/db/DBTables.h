// Tables: a data set over one table of an SQLite database file.
#pragma once

#include <memory>
#include <string>

#include "DB.h"

namespace vela {

// Opens a table by TableName and reads it forward through an SQLite cursor, so a table of any
// size walks in bounded memory. The file is opened read-only.
//
// Finding the file: TableName is a file name. An absolute name is used as it is; a name with a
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
class TTable : public TDataSet {
    VELA_CLASS(TTable)
public:
    explicit TTable(TComponent* AOwner);
    ~TTable() override;

    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value);
    const std::string& IndexName() const { return FIndexName; }
    void SetIndexName(const std::string& Value);

    // While open: the full path of the file and the name of the table in it; empty while closed.
    std::string FileName() const;
    std::string PhysicalTableName() const;

protected:
    void InternalOpen() override;
    void InternalClose() noexcept override;
    void InternalFirst() override;
    bool InternalNext(std::vector<Variant>& Values) override;
    int64_t InternalRecordCount() const override;

private:
    struct TCursor;
    std::string FindFile() const;
    std::string OrderClause(TCursor& Cursor, const std::string& Index) const;

    std::string FDatabaseName;
    std::string FTableName;
    std::string FIndexName;
    std::unique_ptr<TCursor> FCursor;
};

}  // namespace vela
