// The table both data-walk benchmarks read: BIG with ROWS records of every field type, a 60-byte
// memo and a descending index, written into an SQLite file.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace vela::bench {

// Writes the table into File; false (and a line on standard error naming Program) on failure.
inline bool WriteBigTable(const std::filesystem::path& File, long long Rows, const char* Program)
{
    sqlite3* Db = nullptr;
    if (sqlite3_open(File.c_str(), &Db) != SQLITE_OK) return false;
    const std::string Sql =
        "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
        "CREATE TABLE BIG (Id INTEGER PRIMARY KEY, Name VARCHAR(30), Amount MONEY, Day DATE, Ratio REAL,"
        "                  Flag BOOLEAN, Note MEMO);"
        "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
        std::to_string(Rows) +
        ")"
        "INSERT INTO BIG SELECT I, 'Name ' || ((I * 7919) % 100003), (I % 100000) / 4.0,"
        "  date('2000-01-01', '+' || (I % 9000) || ' days'), I / 3.0, I % 2, printf('%060d', I) FROM N;"
        "CREATE INDEX ByNameDesc ON BIG (Name DESC, Id);"
        "COMMIT;";
    char* Msg = nullptr;
    const int Rc = sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Msg);
    if (Rc != SQLITE_OK) std::fprintf(stderr, "%s: %s\n", Program, Msg ? Msg : "cannot write the table");
    sqlite3_free(Msg);
    sqlite3_close(Db);
    return Rc == SQLITE_OK;
}

}  // namespace vela::bench
