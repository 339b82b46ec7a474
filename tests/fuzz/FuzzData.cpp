/*
 * Builds one temporary folder of SQLite files per process for the fuzz targets, and points the
 * data components of a loaded form at it. FuzzDataFolder makes the folder on its first call and
 * arranges for its removal at exit. It writes EXTREMES.DB and EMPLOYEE.DB with MakeDatabase and
 * caches the path in a function-local static, so later calls return the same string and create
 * nothing. KeepDataLocal takes a form's root, applies the same redirection to the root and to each
 * component it directly owns, and calls FuzzDataFolder to get the path.
 */
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "DBTables.h"
#include "FuzzSupport.h"

namespace {

// Runs every statement in Sql in one call; any failure aborts the process, printing SQLite's
// message, or "?" when SQLite gave none.
void Exec(sqlite3* Db, const char* Sql)
{
    char* Error = nullptr;
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, &Error) != SQLITE_OK) {
        std::fprintf(stderr, "cannot make the fuzz tables: %s\n", Error ? Error : "?");
        std::abort();
    }
}

void MakeDatabase(const std::string& File, const char* Sql)
{
    // Removing the file first means a file left over from an earlier process with the same id
    // cannot make CREATE TABLE fail with an existing table.
    std::filesystem::remove(File);
    sqlite3* Db = nullptr;
    if (sqlite3_open(File.c_str(), &Db) != SQLITE_OK) std::abort();
    Exec(Db, Sql);
    sqlite3_close(Db);
}

}  // namespace

const std::string& FuzzDataFolder()
{
    // The lambda runs only on the first call, under the language's one-time initialisation of
    // function-local statics.
    static const std::string Dir = [] {
        // The process id in the name keeps concurrent fuzzing processes out of each other's
        // folders.
        const std::string D = std::filesystem::temp_directory_path() / ("vela-fuzz-data-" + std::to_string(::getpid()));
        std::filesystem::create_directories(D);
        // The atexit callback must be a captureless lambda to convert to a function pointer, so
        // the path it removes is kept in a static of its own.
        static const std::string Removed = D;
        std::atexit([] {
            std::error_code Ec;
            // The error_code overload keeps a failed removal at exit from throwing.
            std::filesystem::remove_all(Removed, Ec);
        });
        MakeDatabase(
            D + "/EXTREMES.DB",
            "CREATE TABLE EXTREMES (I INTEGER, S SMALLINT, F REAL, C MONEY, DT DATETIME, D DATE, T TIME, B BOOL, "
            "M MEMO, X BLOB, V VARCHAR(20), N NUMERIC);"
            "INSERT INTO EXTREMES VALUES (9223372036854775807, 32767, 1.7976931348623157e308, 922337203685477.5807, "
            "  '9999-12-31 23:59:59', '0001-01-01', '23:59:59.999', 1, 'memo text', x'00ff', 'Zoë', 1e-300);"
            "INSERT INTO EXTREMES VALUES (-9223372036854775808, -32768, -4.9e-324, -922337203685477.5808, 1e300, "
            "  -1e300, 'not a time', 'maybe', '', x'', '', -0.0);"
            "INSERT INTO EXTREMES VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO EXTREMES VALUES (0, 0, 0.0, 0, 0, 0, 0, 0, '0', '0', '0', 0);"
            "INSERT INTO EXTREMES VALUES ('text', 'text', 'text', 'text', 'text', 'text', 'text', 'text', 12, 3.5, 4, "
            "  'x');");
        // The sample employee table's shape, a few rows with repeated salaries and extensions.
        MakeDatabase(D + "/EMPLOYEE.DB",
                     "CREATE TABLE EMPLOYEE (EmpNo INTEGER PRIMARY KEY, LastName VARCHAR(20), FirstName VARCHAR(15), "
                     "  PhoneExt VARCHAR(4), HireDate DATE, Salary MONEY);"
                     "INSERT INTO EMPLOYEE VALUES (1, 'Abernale', 'Bram', '101', '1990-01-02', 40000);"
                     "INSERT INTO EMPLOYEE VALUES (2, 'Abernale', 'Cora', '101', '1991-03-04', 40000);"
                     "INSERT INTO EMPLOYEE VALUES (3, 'Brill', 'Dov', '202', '1999-12-31', 71750.5);"
                     "INSERT INTO EMPLOYEE VALUES (4, 'Ćirić', 'Ëa', NULL, NULL, NULL);"
                     "CREATE INDEX ByName ON EMPLOYEE (LastName, FirstName);");
        return D;
    }();
    return Dir;
}

void KeepDataLocal(vela::TComponent& Root)
{
    auto Point = [](vela::TComponent* C) {
        // The two checks are independent rather than an else-if, so a component that is both a
        // table and a database gets both settings.
        if (auto* Table = dynamic_cast<vela::TTable*>(C)) Table->SetDatabaseName(FuzzDataFolder());
        if (auto* Db = dynamic_cast<vela::TDatabase*>(C)) {
            Db->SetDriverName("SQLITE");
            Db->SetParams({"PATH=" + FuzzDataFolder() + "/EXTREMES.DB"});
        }
    };
    Point(&Root);
    // Only components the root owns directly are visited; components owned by those are not
    // reached.
    for (int I = 0; I < Root.ComponentCount(); ++I) Point(Root.Components(I));
}
