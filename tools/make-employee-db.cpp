// make-employee-db: writes the sample employee table used by the demonstration program.
//
//   make-employee-db [--rows N] [OUTPUT]
//   make-employee-db [--rows N] --postgresql FILE|-
//
// OUTPUT (default ./EMPLOYEE.DB) becomes an SQLite database holding the table EMPLOYEE
//   EmpNo INTEGER PRIMARY KEY, LastName VARCHAR(20), FirstName VARCHAR(15), PhoneExt VARCHAR(4),
//   HireDate DATE ('YYYY-MM-DD'), Salary MONEY (REAL, whole cents)
// and the index ByName on (LastName, FirstName). N rows (default 42). The content depends only on
// N: the same N gives the same rows. The names are made up. Employee numbers follow the hire date,
// so the table's storage order differs from the name order; in name order, neighbours often share
// a salary or a phone extension, so that suppressed repeated values show in a report.
//
// The file is written under a temporary name beside OUTPUT and put in place when complete
// (TOutputFiles), so a failed run leaves OUTPUT as it was.
//
// With --postgresql the same rows go to FILE (or standard output) as a script for psql that makes
// the table in a PostgreSQL database: "EMPLOYEE" with the same column names, quoted so that they
// keep their case ("EmpNo" integer PRIMARY KEY, varchar columns, "HireDate" date, "Salary" money)
// and the index "ByName", the rows loaded by COPY.

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "OutputFiles.h"

namespace vela {

namespace {

const char* const LastNames[] = {
    "Abernale",  "Ashdown",   "Bellweather", "Brightwater", "Castellan", "Corrigan", "Delacroix", "Dunmore",
    "Eskildsen", "Everhart",  "Falkenrath",  "Garroway",    "Holloran",  "Ingleby",  "Jessop",    "Kettleby",
    "Lindqvist", "Marchetti", "Nakagawa",    "Okonkwo",     "Pemberly",  "Quintero", "Rasmussen", "Sorrentino",
    "Thorne",    "Underhill", "Valdivia",    "Whitcombe",   "Yardley",   "Zeller",
};
const char* const FirstNames[] = {
    "Ada",     "Anouk",    "Bastian", "Bram",   "Clio",   "Cordelia", "Desmond", "Dorian", "Elspeth", "Esme",
    "Florian", "Greta",    "Hollis",  "Imogen", "Jasper", "Katrin",   "Lorcan",  "Mirela", "Nils",    "Odette",
    "Piers",   "Rosalind", "Soren",   "Tamsin", "Ulric",  "Vesna",    "Wendell", "Xanthe", "Yusuf",   "Zora",
};
constexpr int LastCount = sizeof LastNames / sizeof *LastNames;
constexpr int FirstCount = sizeof FirstNames / sizeof *FirstNames;
constexpr long long MaxRows = 10000000;  // every row is held in memory while the file is written

// SplitMix64: a small generator whose output is the same on every platform.
struct TRandom {
    uint64_t State;
    uint64_t Next()
    {
        uint64_t Z = (State += 0x9E3779B97F4A7C15ULL);
        Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBULL;
        return Z ^ (Z >> 31);
    }
    // 0 .. N-1
    uint32_t Below(uint32_t N) { return static_cast<uint32_t>(Next() % N); }
    bool Chance(uint32_t Percent) { return Below(100) < Percent; }
};

struct TRow {
    uint16_t Last = 0, First = 0;
    int32_t HireDay = 0;  // days since 1970-01-01
    int32_t SalaryCents = 0;
    uint16_t PhoneExt = 0;
    uint32_t Order = 0;  // position in the name order, ties broken by creation
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
std::string DateText(int32_t Days)
{
    long long Z = Days + 719468LL;
    const long long Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const long long Doe = Z - Era * 146097;
    const long long Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const long long Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    const long long Mp = (5 * Doy + 2) / 153;
    const long long D = Doy - (153 * Mp + 2) / 5 + 1;
    const long long M = Mp < 10 ? Mp + 3 : Mp - 9;
    const long long Y = Yoe + Era * 400 + (M <= 2);
    char Buf[48];
    std::snprintf(Buf, sizeof Buf, "%04lld-%02lld-%02lld", Y, M, D);
    return Buf;
}

std::vector<TRow> MakeRows(long long Count)
{
    TRandom Rnd{20240506};
    // Names: every combination once, in a shuffled order, as many rounds as needed.
    std::vector<uint32_t> Combos(LastCount * FirstCount);
    for (uint32_t I = 0; I < Combos.size(); ++I) Combos[I] = I;
    std::vector<TRow> Rows(static_cast<size_t>(Count));
    for (size_t I = 0; I < Rows.size(); ++I) {
        const size_t K = I % Combos.size();
        if (K == 0)
            for (size_t J = Combos.size() - 1; J > 0; --J)
                std::swap(Combos[J], Combos[Rnd.Below(static_cast<uint32_t>(J + 1))]);
        Rows[I].Last = static_cast<uint16_t>(Combos[K] / FirstCount);
        Rows[I].First = static_cast<uint16_t>(Combos[K] % FirstCount);
        // Hired between 1990-01-01 (day 7305) and 2023-12-31 (day 19722).
        Rows[I].HireDay = 7305 + static_cast<int32_t>(Rnd.Below(19722 - 7305 + 1));
    }
    // Salaries and extensions are dealt in name order, so that neighbours share them.
    std::vector<uint32_t> ByName(Rows.size());
    for (uint32_t I = 0; I < ByName.size(); ++I) ByName[I] = I;
    std::stable_sort(ByName.begin(), ByName.end(), [&](uint32_t A, uint32_t B) {
        const std::string_view LA = LastNames[Rows[A].Last], LB = LastNames[Rows[B].Last];
        if (LA != LB) return LA < LB;
        return std::string_view(FirstNames[Rows[A].First]) < std::string_view(FirstNames[Rows[B].First]);
    });
    int32_t Salary = 0;
    uint16_t Ext = 0;
    for (size_t N = 0; N < ByName.size(); ++N) {
        TRow& R = Rows[ByName[N]];
        R.Order = static_cast<uint32_t>(N);
        if (N == 0 || !Rnd.Chance(35)) {
            // 24,000.00 to 96,000.00 in steps of 250; one in five has 50 cents more.
            Salary = (24000 + 250 * static_cast<int32_t>(Rnd.Below(289))) * 100 + (Rnd.Chance(20) ? 50 : 0);
        }
        if (N == 0 || !Rnd.Chance(30)) Ext = static_cast<uint16_t>(100 + Rnd.Below(800));
        R.SalaryCents = Salary;
        R.PhoneExt = Ext;
    }
    // Employee numbers follow the hire date.
    std::stable_sort(Rows.begin(), Rows.end(), [](const TRow& A, const TRow& B) {
        return A.HireDay != B.HireDay ? A.HireDay < B.HireDay : A.Order < B.Order;
    });
    return Rows;
}

[[noreturn]] void Usage(int Code, const std::string& Error = "")
{
    if (!Error.empty()) std::fprintf(stderr, "make-employee-db: %s\n", Error.c_str());
    std::fprintf(Code ? stderr : stdout,
                 "usage: make-employee-db [--rows N] [OUTPUT]\n"
                 "       make-employee-db [--rows N] --postgresql FILE|-\n"
                 "  writes the sample table EMPLOYEE with index ByName to OUTPUT (default ./EMPLOYEE.DB),\n"
                 "  or as a psql script for PostgreSQL to FILE or standard output (-);\n"
                 "  N rows, 0 to %lld (default 42)\n",
                 MaxRows);
    std::exit(Code);
}

long long ParseRows(const std::string& Text)
{
    long long N = -1;
    const auto [Ptr, Err] = std::from_chars(Text.data(), Text.data() + Text.size(), N);
    if (Text.empty() || Err != std::errc() || Ptr != Text.data() + Text.size() || N < 0 || N > MaxRows)
        Usage(2, "--rows wants a whole number from 0 to " + std::to_string(MaxRows) + ", not '" + Text + "'");
    return N;
}

class TWriter {
public:
    // Writes the database at Path; errors name the file as Shown.
    TWriter(std::string Path, std::string Shown) : FPath(std::move(Path)), FShown(std::move(Shown)) {}
    ~TWriter()
    {
        sqlite3_finalize(FInsert);
        sqlite3_close_v2(FDb);
    }
    void Write(const std::vector<TRow>& Rows)
    {
        if (sqlite3_open_v2(FPath.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            Fail("cannot create");
        Exec(
            "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
            "CREATE TABLE EMPLOYEE ("
            "  EmpNo INTEGER PRIMARY KEY,"
            "  LastName VARCHAR(20) NOT NULL,"
            "  FirstName VARCHAR(15) NOT NULL,"
            "  PhoneExt VARCHAR(4),"
            "  HireDate DATE NOT NULL,"
            "  Salary MONEY NOT NULL);");
        if (sqlite3_prepare_v2(FDb, "INSERT INTO EMPLOYEE VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &FInsert, nullptr) !=
            SQLITE_OK)
            Fail("cannot write");
        int64_t EmpNo = 0;
        for (const TRow& R : Rows) {
            const std::string Ext = std::to_string(R.PhoneExt);
            const std::string Hired = DateText(R.HireDay);
            sqlite3_bind_int64(FInsert, 1, ++EmpNo);
            sqlite3_bind_text(FInsert, 2, LastNames[R.Last], -1, SQLITE_STATIC);
            sqlite3_bind_text(FInsert, 3, FirstNames[R.First], -1, SQLITE_STATIC);
            sqlite3_bind_text(FInsert, 4, Ext.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(FInsert, 5, Hired.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(FInsert, 6, R.SalaryCents / 100.0);
            if (sqlite3_step(FInsert) != SQLITE_DONE) Fail("cannot write");
            sqlite3_reset(FInsert);
        }
        Exec("CREATE INDEX ByName ON EMPLOYEE (LastName, FirstName); COMMIT;");
        sqlite3_finalize(FInsert);
        FInsert = nullptr;
        if (sqlite3_close(FDb) != SQLITE_OK) Fail("cannot finish");
        FDb = nullptr;
    }

private:
    void Exec(const char* Sql)
    {
        char* Msg = nullptr;
        if (sqlite3_exec(FDb, Sql, nullptr, nullptr, &Msg) != SQLITE_OK) {
            const std::string Text = Msg ? Msg : "unknown error";
            sqlite3_free(Msg);
            throw std::runtime_error(FShown + ": " + Text);
        }
    }
    [[noreturn]] void Fail(const char* What)
    {
        throw std::runtime_error(FShown + ": " + What + ": " + (FDb ? sqlite3_errmsg(FDb) : "out of memory"));
    }
    std::string FPath;
    std::string FShown;
    sqlite3* FDb = nullptr;
    sqlite3_stmt* FInsert = nullptr;
};

// The same table as a psql script for PostgreSQL.
void WritePostgres(std::FILE* Out, const std::vector<TRow>& Rows)
{
    std::fputs(
        "SET lc_monetary TO 'C';\n"
        "BEGIN;\n"
        "CREATE TABLE \"EMPLOYEE\" (\n"
        "  \"EmpNo\" integer PRIMARY KEY,\n"
        "  \"LastName\" varchar(20) NOT NULL,\n"
        "  \"FirstName\" varchar(15) NOT NULL,\n"
        "  \"PhoneExt\" varchar(4),\n"
        "  \"HireDate\" date NOT NULL,\n"
        "  \"Salary\" money NOT NULL);\n"
        "COPY \"EMPLOYEE\" FROM stdin;\n",
        Out);
    long long EmpNo = 0;
    for (const TRow& R : Rows)
        std::fprintf(Out, "%lld\t%s\t%s\t%u\t%s\t%d.%02d\n", ++EmpNo, LastNames[R.Last], FirstNames[R.First],
                     unsigned(R.PhoneExt), DateText(R.HireDay).c_str(), R.SalaryCents / 100, R.SalaryCents % 100);
    std::fputs("\\.\nCREATE INDEX \"ByName\" ON \"EMPLOYEE\" (\"LastName\", \"FirstName\");\nCOMMIT;\n", Out);
}

}  // namespace

}  // namespace vela

using namespace vela;

int main(int argc, char** argv)
{
    long long Count = 42;
    std::string Output;
    bool Postgres = false;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        if (Arg == "-h" || Arg == "--help") Usage(0);
        if (Arg == "--rows") {
            if (I + 1 >= argc) Usage(2, "--rows wants a number");
            Count = ParseRows(argv[++I]);
        } else if (Arg.rfind("--rows=", 0) == 0) {
            Count = ParseRows(Arg.substr(7));
        } else if (Arg == "--postgresql") {
            Postgres = true;
        } else if (Arg.size() > 1 && Arg[0] == '-') {
            Usage(2, "unknown option '" + Arg + "'");
        } else if (!Output.empty()) {
            Usage(2, "only one OUTPUT file, not '" + Output + "' and '" + Arg + "'");
        } else {
            Output = Arg;
        }
    }
    if (Postgres) {
        if (Output.empty()) Usage(2, "--postgresql wants a FILE or - for standard output");
        try {
            if (Output == "-") {
                WritePostgres(stdout, MakeRows(Count));
                if (std::fflush(stdout) != 0) throw std::runtime_error("standard output: cannot write");
            } else {
                TOutputFiles Files;
                std::FILE* Out = std::fopen(Files.Add(Output).c_str(), "wb");
                if (!Out) throw std::runtime_error(Output + ": cannot create: " + std::strerror(errno));
                WritePostgres(Out, MakeRows(Count));
                if (std::fclose(Out) != 0) throw std::runtime_error(Output + ": cannot write");
                Files.Commit();
            }
        } catch (const std::exception& E) {
            std::fprintf(stderr, "make-employee-db: %s\n", E.what());
            return 1;
        }
        return 0;
    }
    if (Output.empty()) Output = "EMPLOYEE.DB";

    try {
        TOutputFiles Files;
        TWriter(Files.Add(Output), Output).Write(MakeRows(Count));
        Files.Commit();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "make-employee-db: %s\n", E.what());
        return 1;
    }
    return 0;
}
