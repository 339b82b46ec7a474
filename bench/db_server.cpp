// Walks a million records from a local PostgreSQL server and the same records from an SQLite file,
// and reports records a second and peak resident memory for each walk.
//
//   scripts/with-postgres.sh build build/bin/bench_db_server [ROWS]     (default 1000000)
//   cmake --build build --target bench-db-server                         (the same)
//
// The server is the one scripts/with-postgres.sh starts (VELA_TEST_PG_* in the environment). The
// tables are made before the walks, by the server itself and in a child process, so their making
// does not count; each walk runs in a child process of its own, so each peak is that walk's
// alone. Every walk reads every field of every record. Exits 1 when a walk does not see every
// record once, or when a walk's peak resident memory reaches 100 MB.

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "BigTable.h"
#include "DBTables.h"

using namespace vela;

namespace fs = std::filesystem;

namespace {

constexpr long LimitKb = 100 * 1024;

std::string Env(const char* Name)
{
    const char* V = std::getenv(Name);
    return V ? V : "";
}

// The same records as the SQLite table (BigTable.h), in a table of the test server.
bool MakePostgres(long long Rows)
{
    const std::string Conn = "host=" + Env("VELA_TEST_PG_SOCKET") + " port=" + Env("VELA_TEST_PG_PORT") +
                             " dbname=" + Env("VELA_TEST_PG_DATABASE") + " user=" + Env("VELA_TEST_PG_USER");
    PGconn* C = PQconnectdb(Conn.c_str());
    const std::string Sql =
        "SET client_min_messages = warning; DROP TABLE IF EXISTS big;"
        "CREATE TABLE big (id integer PRIMARY KEY, name varchar(30), amount money, day date,"
        "  ratio float8, flag boolean, note text);"
        "INSERT INTO big SELECT i, 'Name ' || ((i::int8 * 7919) % 100003), ((i % 100000) / 4.0),"
        "  date '2000-01-01' + (i % 9000), i / 3.0, i % 2 = 1, lpad(i::text, 60, '0')"
        "  FROM generate_series(1, " +
        std::to_string(Rows) +
        ") AS i;"
        "CREATE INDEX bynamedesc ON big (name COLLATE \"C\" DESC, id); ANALYZE big;";
    PGresult* R = PQstatus(C) == CONNECTION_OK ? PQexec(C, Sql.c_str()) : nullptr;
    const bool Ok = R && PQresultStatus(R) == PGRES_COMMAND_OK;
    if (!Ok) std::fprintf(stderr, "bench_db_server: %s\n", PQerrorMessage(C));
    PQclear(R);
    PQfinish(C);
    return Ok;
}

struct TWalk {
    long long Records = 0;
    long long Checksum = 0;
    double Seconds = 0;
    long PeakKb = 0;
};

TWalk Walk(TDataSet& D)
{
    TWalk W;
    const auto Start = std::chrono::steady_clock::now();
    for (D.First(); !D.Eof(); D.Next()) {
        for (int I = 0; I < D.FieldCount(); ++I) W.Checksum += static_cast<long long>(D.Fields()[I]->AsString().size());
        ++W.Records;
    }
    W.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    return W;
}

// Runs Open-and-walk in a child process; its figures come back through a pipe.
TWalk InChild(const std::function<TWalk()>& Body)
{
    int Pipe[2];
    if (pipe(Pipe) != 0) return {};
    const pid_t Child = fork();
    if (Child == 0) {
        close(Pipe[0]);
        TWalk W;
        try {
            W = Body();
        } catch (const Exception& E) {
            std::fprintf(stderr, "bench_db_server: %s\n", E.what());
            W.Records = -1;
        }
        rusage U{};
        getrusage(RUSAGE_SELF, &U);
        W.PeakKb = U.ru_maxrss;
        if (write(Pipe[1], &W, sizeof W) != static_cast<ssize_t>(sizeof W)) _exit(1);
        _exit(0);
    }
    close(Pipe[1]);
    TWalk W;
    W.Records = -1;
    if (read(Pipe[0], &W, sizeof W) != static_cast<ssize_t>(sizeof W)) W.Records = -1;
    close(Pipe[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    return W;
}

}  // namespace

int main(int argc, char** argv)
{
    const long long Rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
    if (Rows <= 0) {
        std::fprintf(stderr, "usage: bench_db_server [ROWS]\n");
        return 2;
    }
    if (Env("VELA_TEST_PG_PORT").empty()) {
        std::fprintf(stderr, "bench_db_server: no server; run it through scripts/with-postgres.sh\n");
        return 2;
    }
    setenv("PGPASSWORD", Env("VELA_TEST_PG_PASSWORD").c_str(), 1);
    std::string Pattern = (fs::temp_directory_path() / "vela-bench-XXXXXX").string();
    if (!mkdtemp(Pattern.data())) {
        std::perror("bench_db_server: temporary folder");
        return 2;
    }
    const fs::path Dir = Pattern;
    const fs::path File = Dir / "BIG.db";
    const pid_t Child = fork();
    if (Child == 0) _exit(bench::WriteBigTable(File, Rows, "bench_db_server") && MakePostgres(Rows) ? 0 : 1);
    int Status = 0;
    waitpid(Child, &Status, 0);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
        fs::remove_all(Dir);
        return 2;
    }
    const std::string Server = "postgresql://" + Env("VELA_TEST_PG_USER") + "@" + Env("VELA_TEST_PG_HOST") + ":" +
                               Env("VELA_TEST_PG_PORT") + "/" + Env("VELA_TEST_PG_DATABASE");
    auto Table = [](const std::string& Uri, const std::string& Name, const std::string& Index) {
        return [=]() {
            DefineDatabaseAlias("Big", Uri);
            TTable T(nullptr);
            T.SetDatabaseName("Big");
            T.SetTableName(Name);
            T.SetIndexName(Index);
            T.Open();
            return Walk(T);
        };
    };
    auto Query = [](const std::string& Uri) {
        return [=]() {
            DefineDatabaseAlias("Big", Uri);
            TQuery Q(nullptr);
            Q.SetDatabaseName("Big");
            Q.SetSQLText("SELECT * FROM big WHERE id > :from");
            Q.ParamByName("from")->SetDataType(ftInteger);
            Q.ParamByName("from")->SetAsText("0");
            Q.Open();
            return Walk(Q);
        };
    };
    struct TLine {
        const char* What;
        std::function<TWalk()> Body;
    };
    const TLine Lines[] = {
        {"SQLite, table in storage order", Table("sqlite:" + File.string(), "BIG", "")},
        {"SQLite, table by a descending index", Table("sqlite:" + File.string(), "BIG", "ByNameDesc")},
        {"SQLite, query with a parameter", Query("sqlite:" + File.string())},
        {"PostgreSQL, table in storage order", Table(Server, "big", "")},
        {"PostgreSQL, table by a descending index", Table(Server, "big", "bynamedesc")},
        {"PostgreSQL, query with a parameter", Query(Server)},
    };
    int Result = 0;
    std::printf("%lld records of 7 fields, each walk in a process of its own\n", Rows);
    std::printf("%-42s %12s %14s %12s\n", "walk", "seconds", "records/s", "peak MB");
    for (const TLine& L : Lines) {
        const TWalk W = InChild(L.Body);
        if (W.Records < 0) {
            Result = 1;
            continue;
        }
        std::printf("%-42s %12.2f %14.0f %12.1f\n", L.What, W.Seconds, static_cast<double>(W.Records) / W.Seconds,
                    W.PeakKb / 1024.0);
        if (W.Records != Rows) {
            std::fprintf(stderr, "bench_db_server: %s saw %lld records\n", L.What, W.Records);
            Result = 1;
        }
        if (W.PeakKb >= LimitKb) {
            std::fprintf(stderr, "bench_db_server: %s: peak resident memory over %ld MB\n", L.What, LimitKb / 1024);
            Result = 1;
        }
    }
    fs::remove_all(Dir);
    return Result;
}
