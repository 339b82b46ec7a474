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

#include "BigTable.h"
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
    if (Child == 0) _exit(bench::WriteBigTable(File, Rows, "bench_db_walk") ? 0 : 1);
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
