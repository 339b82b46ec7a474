// Walks a table of a million records from First to Eof and reports the peak resident memory.
//
//   bench_db_walk [ROWS]        (default 1000000)
//
// The table is written in a child process (so its memory does not count), to a temporary
// folder that is removed afterwards. The walk reads every field of every record, once in
// storage order and once by a descending index. Exits 1 when the peak resident memory of the
// walk reaches 100 MB.

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DBTables.h"

using namespace vela;

namespace fs = std::filesystem;

namespace {

constexpr long LimitKb = 100 * 1024;

long PeakKb()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss;  // kilobytes on Linux
}

// Writes BIG.db with ROWS records: every field type, a 60-byte memo, and a descending index.
bool WriteTable(const fs::path& File, long long Rows)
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
        "  date('2000-01-01', '+' || (I % 9000) || ' days'), I / 3.0, I % 2,"
        "  printf('%060d', I) FROM N;"
        "CREATE INDEX ByNameDesc ON BIG (Name DESC, Id);"
        "COMMIT;";
    char* Msg = nullptr;
    const int Rc = sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Msg);
    if (Rc != SQLITE_OK) std::fprintf(stderr, "bench_db_walk: %s\n", Msg ? Msg : "cannot write the table");
    sqlite3_free(Msg);
    sqlite3_close(Db);
    return Rc == SQLITE_OK;
}

struct TWalk {
    long long Records = 0;
    long long Checksum = 0;
    double Seconds = 0;
};

TWalk Walk(TTable& T)
{
    TWalk W;
    const auto Start = std::chrono::steady_clock::now();
    for (T.First(); !T.Eof(); T.Next()) {
        for (int I = 0; I < T.FieldCount(); ++I) {
            const Variant V = T.GetFieldValue(T.Fields()[I]->FieldName());
            W.Checksum += static_cast<long long>(V.AsString().size());
        }
        ++W.Records;
    }
    W.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    return W;
}

}  // namespace

int main(int argc, char** argv)
{
    const long long Rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
    if (Rows <= 0) {
        std::fprintf(stderr, "usage: bench_db_walk [ROWS]\n");
        return 2;
    }
    std::string Pattern = (fs::temp_directory_path() / "vela-bench-XXXXXX").string();
    if (!mkdtemp(Pattern.data())) {
        std::perror("bench_db_walk: temporary folder");
        return 2;
    }
    const fs::path Dir = Pattern;
    const fs::path File = Dir / "BIG.db";

    const pid_t Child = fork();
    if (Child == 0) _exit(WriteTable(File, Rows) ? 0 : 1);
    int Status = 0;
    waitpid(Child, &Status, 0);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
        fs::remove_all(Dir);
        return 2;
    }

    int Result = 0;
    try {
        const long Before = PeakKb();
        TTable T(nullptr);
        T.SetName("Big");
        T.SetDatabaseName(Dir.string());
        T.SetTableName("BIG.db");
        T.Open();
        const long long Count = T.RecordCount();
        const TWalk Plain = Walk(T);
        T.SetIndexName("ByNameDesc");
        const TWalk Indexed = Walk(T);
        T.Close();
        const long Peak = PeakKb();

        std::printf("table:                 %lld records, %.1f MB file\n", Count,
                    static_cast<double>(fs::file_size(File)) / 1e6);
        std::printf("storage order walk:    %lld records in %.2f s (%.0f records/s)\n", Plain.Records, Plain.Seconds,
                    static_cast<double>(Plain.Records) / Plain.Seconds);
        std::printf("ByNameDesc order walk: %lld records in %.2f s (%.0f records/s)\n", Indexed.Records,
                    Indexed.Seconds, static_cast<double>(Indexed.Records) / Indexed.Seconds);
        std::printf("peak resident memory:  %.1f MB (%.1f MB before opening; limit %.0f MB)\n", Peak / 1024.0,
                    Before / 1024.0, LimitKb / 1024.0);
        if (Plain.Records != Count || Indexed.Records != Count || Plain.Checksum != Indexed.Checksum) {
            std::fprintf(stderr, "bench_db_walk: the walks did not see every record once\n");
            Result = 1;
        }
        if (Peak >= LimitKb) {
            std::fprintf(stderr, "bench_db_walk: peak resident memory over the limit\n");
            Result = 1;
        }
    } catch (const Exception& E) {
        std::fprintf(stderr, "bench_db_walk: %s\n", E.what());
        Result = 1;
    }
    fs::remove_all(Dir);
    return Result;
}
