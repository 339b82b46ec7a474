#include "DBTables.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

namespace vela {

namespace fs = std::filesystem;

namespace {

// ---- declared column types ------------------------------------------------------------------

TFieldType FieldTypeOfDeclared(const std::string& Declared)
{
    const std::string T = UpperCase(Declared);
    auto Has = [&T](const char* Word) { return T.find(Word) != std::string::npos; };
    if (Has("MONEY") || Has("CURRENCY")) return ftCurrency;
    if (Has("DATETIME") || Has("TIMESTAMP")) return ftDateTime;
    if (Has("DATE")) return ftDate;
    if (Has("TIME")) return ftTime;
    if (Has("BOOL")) return ftBoolean;
    if (Has("MEMO") || Has("CLOB")) return ftMemo;
    if (Has("SMALLINT") || Has("TINYINT")) return ftSmallint;
    if (Has("FIXEDCHAR")) return ftFixedChar;
    if (Has("WIDESTRING") || Has("NCHAR") || Has("NVARCHAR")) return ftWideString;
    if (Has("INT")) return ftInteger;
    if (Has("CHAR") || Has("TEXT")) return ftString;
    if (Has("REAL") || Has("FLOA") || Has("DOUB") || Has("NUMERIC") || Has("DECIMAL")) return ftFloat;
    if (Has("BLOB")) return ftBlob;
    return ftString;
}

// ---- reading stored values ------------------------------------------------------------------

std::string_view TrimView(std::string_view S)
{
    while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
    while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
    return S;
}

bool ParseInteger(std::string_view S, int64_t& Out)
{
    S = TrimView(S);
    if (!S.empty() && S.front() == '+') S.remove_prefix(1);
    if (S.empty()) return false;
    const auto [Ptr, Err] = std::from_chars(S.data(), S.data() + S.size(), Out);
    return Err == std::errc() && Ptr == S.data() + S.size();
}

bool ParseFloat(const std::string& S, double& Out)
{
    try {
        Out = static_cast<double>(StrToFloat(S));
        return std::isfinite(Out);
    } catch (const EConvertError&) {
        return false;
    }
}

// Decimal text (sign, digits, '.', exponent) to an amount times 10,000, rounded half away from
// zero at the fourth decimal, exactly (no binary floating point on the way).
bool ParseCurrencyText(std::string_view S, int64_t& Scaled)
{
    S = TrimView(S);
    size_t I = 0;
    bool Negative = false;
    if (I < S.size() && (S[I] == '+' || S[I] == '-')) Negative = S[I++] == '-';
    std::string Digits;        // significant digits, leading zeros dropped
    long long PointShift = 0;  // value = Digits × 10^PointShift
    bool AnyDigit = false, SeenPoint = false;
    for (; I < S.size(); ++I) {
        const char C = S[I];
        if (C >= '0' && C <= '9') {
            AnyDigit = true;
            if (!(Digits.empty() && C == '0')) Digits += C;
            if (SeenPoint) --PointShift;
        } else if (C == '.' && !SeenPoint) {
            SeenPoint = true;
        } else {
            break;
        }
    }
    if (!AnyDigit) return false;
    if (I < S.size() && (S[I] == 'e' || S[I] == 'E')) {
        ++I;
        int64_t Exp = 0;
        std::string_view Rest = S.substr(I);
        if (!Rest.empty() && Rest.front() == '+') Rest.remove_prefix(1);
        const auto [Ptr, Err] = std::from_chars(Rest.data(), Rest.data() + Rest.size(), Exp);
        if (Err != std::errc() || Ptr != Rest.data() + Rest.size()) return false;
        if (Exp > 100000 || Exp < -100000) {
            if (Exp > 0 && !Digits.empty()) return false;
            Exp = Exp > 0 ? 100000 : -100000;
        }
        PointShift += Exp;
        I = S.size();
    }
    if (I != S.size()) return false;
    const long long Shift = PointShift + 4;  // scaled = Digits × 10^Shift
    uint64_t Magnitude = 0;
    bool RoundUp = false;
    const long long Kept = static_cast<long long>(Digits.size()) + (Shift < 0 ? Shift : 0);
    for (long long K = 0; K < Kept; ++K) {
        if (__builtin_mul_overflow(Magnitude, uint64_t(10), &Magnitude) ||
            __builtin_add_overflow(Magnitude, uint64_t(Digits[static_cast<size_t>(K)] - '0'), &Magnitude))
            return false;
    }
    if (Shift < 0) {
        if (Kept >= 0 && Kept < static_cast<long long>(Digits.size()))
            RoundUp = Digits[static_cast<size_t>(Kept)] >= '5';
    } else {
        for (long long K = 0; K < Shift && Magnitude != 0; ++K)
            if (__builtin_mul_overflow(Magnitude, uint64_t(10), &Magnitude)) return false;
    }
    if (RoundUp && __builtin_add_overflow(Magnitude, uint64_t(1), &Magnitude)) return false;
    if (Magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    Scaled = Negative ? -static_cast<int64_t>(Magnitude) : static_cast<int64_t>(Magnitude);
    return true;
}

bool CurrencyFromDouble(double D, int64_t& Scaled)
{
    if (!std::isfinite(D)) return false;
    char Buf[64];
    const auto [Ptr, Err] = std::to_chars(Buf, Buf + sizeof Buf, D);  // the shortest exact text
    if (Err != std::errc()) return false;
    return ParseCurrencyText(std::string_view(Buf, static_cast<size_t>(Ptr - Buf)), Scaled);
}

bool ParseBoolean(std::string_view S, bool& Out)
{
    const std::string T(TrimView(S));
    for (const char* W : {"true", "t", "yes", "y", "1"})
        if (SameText(T, W)) {
            Out = true;
            return true;
        }
    for (const char* W : {"false", "f", "no", "n", "0"})
        if (SameText(T, W)) {
            Out = false;
            return true;
        }
    return false;
}

constexpr double FirstDay = -693593.0;         // 0001-01-01
constexpr double AfterLastDay = 2958466.0;     // 10000-01-01
constexpr double JulianDayOfZero = 2415018.5;  // 1899-12-30 00:00
constexpr double UnixDayOfZero = 25569.0;      // 1970-01-01 in days from 1899-12-30

bool FitDate(TFieldType Type, double D, Variant& Out)
{
    if (!std::isfinite(D) || D < FirstDay || D >= AfterLastDay) return false;
    if (Type == ftDate) D = std::floor(D);
    if (Type == ftTime) {
        // Rebuilt from its parts, so it equals EncodeTime of the same time to the millisecond.
        int H, M, S, Ms;
        DecodeTime(D, H, M, S, Ms);
        D = EncodeTime(H, M, S, Ms);
    }
    Out = Variant::FromDate(D);
    return true;
}

Variant ReadInteger(sqlite3_int64 V, TFieldType Type)
{
    Variant Out;
    switch (Type) {
    case ftSmallint:
    case ftInteger: return int64_t(V);
    case ftFloat: return double(V);
    case ftCurrency:
        if (V >= -922337203685477LL && V <= 922337203685477LL) return Currency{int64_t(V) * 10000};
        return int64_t(V);
    case ftBoolean: return V != 0;
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (FitDate(Type, UnixDayOfZero + double(V) / 86400.0, Out)) return Out;
        return int64_t(V);
    default: return IntToStr(V);
    }
}

Variant ReadReal(double V, TFieldType Type)
{
    Variant Out;
    int64_t Scaled = 0;
    switch (Type) {
    case ftSmallint:
    case ftInteger:
        if (std::isfinite(V) && V == std::floor(V) && std::fabs(V) < 9.2e18) return int64_t(V);
        return V;
    case ftFloat: return V;
    case ftCurrency:
        if (CurrencyFromDouble(V, Scaled)) return Currency{Scaled};
        return V;
    case ftBoolean: return V != 0;
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (FitDate(Type, V - JulianDayOfZero, Out)) return Out;
        return V;
    default: return FloatToStr(V);
    }
}

Variant ReadText(std::string S, TFieldType Type)
{
    Variant Out;
    int64_t I = 0;
    double D = 0;
    bool B = false;
    switch (Type) {
    case ftSmallint:
    case ftInteger:
        if (ParseInteger(S, I)) return I;
        if (ParseFloat(S, D) && D == std::floor(D) && std::fabs(D) < 9.2e18) return int64_t(D);
        break;
    case ftFloat:
        if (ParseFloat(S, D)) return D;
        break;
    case ftCurrency:
        if (ParseCurrencyText(S, I)) return Currency{I};
        break;
    case ftBoolean:
        if (ParseBoolean(S, B)) return B;
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        try {
            if (FitDate(Type, StrToDateTime(S), Out)) return Out;
        } catch (const EConvertError&) {
        }
        break;
    default: break;
    }
    return S;
}

Variant ReadColumn(sqlite3_stmt* Stmt, int Col, TFieldType Type)
{
    switch (sqlite3_column_type(Stmt, Col)) {
    case SQLITE_NULL: return Variant();
    case SQLITE_INTEGER: return ReadInteger(sqlite3_column_int64(Stmt, Col), Type);
    case SQLITE_FLOAT: return ReadReal(sqlite3_column_double(Stmt, Col), Type);
    case SQLITE_TEXT: {
        const auto* P = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, Col));
        const int N = sqlite3_column_bytes(Stmt, Col);
        return ReadText(std::string(P ? P : "", static_cast<size_t>(N)), Type);
    }
    default: {  // SQLITE_BLOB
        const auto* P = static_cast<const char*>(sqlite3_column_blob(Stmt, Col));
        const int N = sqlite3_column_bytes(Stmt, Col);
        return std::string(P ? P : "", static_cast<size_t>(N));
    }
    }
}

// ---- SQL helpers ----------------------------------------------------------------------------

std::string QuoteIdent(const std::string& Name)
{
    std::string Out = "\"";
    for (char C : Name) {
        if (C == '"') Out += '"';
        Out += C;
    }
    return Out + "\"";
}

std::string Quote(const std::string& S) { return "'" + S + "'"; }

// A prepared statement, finalized on every path.
class TStatement {
public:
    TStatement() = default;
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    ~TStatement() { sqlite3_finalize(FStmt); }
    // The SQLite result code of the preparation.
    int Prepare(sqlite3* Db, const std::string& Sql)
    {
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
        return sqlite3_prepare_v2(Db, Sql.c_str(), static_cast<int>(Sql.size()), &FStmt, nullptr);
    }
    sqlite3_stmt* Get() const { return FStmt; }
    sqlite3_stmt* Release()
    {
        sqlite3_stmt* S = FStmt;
        FStmt = nullptr;
        return S;
    }
    std::string Text(int Col) const
    {
        const auto* P = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, Col));
        return P ? std::string(P) : std::string();
    }

private:
    sqlite3_stmt* FStmt = nullptr;
};

fs::path ExecutableDir()
{
    std::error_code Ec;
    const fs::path Exe = fs::read_symlink("/proc/self/exe", Ec);
    return Ec ? fs::path() : Exe.parent_path();
}

bool IsFile(const fs::path& P)
{
    std::error_code Ec;
    return fs::is_regular_file(P, Ec);
}

}  // namespace

// ---- TTable ---------------------------------------------------------------------------------

struct TTable::TCursor {
    sqlite3* Db = nullptr;
    sqlite3_stmt* Rows = nullptr;
    std::string Path;
    std::string Table;
    std::vector<TFieldType> Types;
    // After a read error the statement's position is lost: every further read raises the same
    // error until the cursor is positioned again.
    std::string ReadError;

    TCursor() = default;
    TCursor(const TCursor&) = delete;
    TCursor& operator=(const TCursor&) = delete;
    ~TCursor()
    {
        sqlite3_finalize(Rows);
        sqlite3_close_v2(Db);
    }
    std::string Error() const { return Db ? sqlite3_errmsg(Db) : "out of memory"; }
};

const TClassInfo& TTable::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TTable>("TTable", &TDataSet::StaticClass())
                                       .Creatable()
                                       .Str("DatabaseName", &TTable::DatabaseName, &TTable::SetDatabaseName)
                                       .Str("TableName", &TTable::TableName, &TTable::SetTableName)
                                       .Str("IndexName", &TTable::IndexName, &TTable::SetIndexName)
                                       .Bool("Active", &TTable::Active, &TTable::SetActive);
    return Info;
}

TTable::TTable(TComponent* AOwner) : TDataSet(AOwner) {}

TTable::~TTable() { Close(); }

void TTable::SetDatabaseName(const std::string& Value)
{
    if (Value == FDatabaseName) return;
    if (Active()) DatabaseError("Cannot change DatabaseName while the table is open");
    FDatabaseName = Value;
}

void TTable::SetTableName(const std::string& Value)
{
    if (Value == FTableName) return;
    if (Active()) DatabaseError("Cannot change TableName while the table is open");
    FTableName = Value;
}

void TTable::SetIndexName(const std::string& Value)
{
    if (Value == FIndexName) return;
    if (Active()) {
        if (!Value.empty()) OrderClause(*FCursor, Value);  // raises for an unknown index, nothing changed
        Close();
        FIndexName = Value;
        Open();
        return;
    }
    FIndexName = Value;
}

std::string TTable::FileName() const { return FCursor ? FCursor->Path : std::string(); }

std::string TTable::PhysicalTableName() const { return FCursor ? FCursor->Table : std::string(); }

std::string TTable::FindFile() const
{
    if (Trim(FTableName).empty()) DatabaseError("Cannot open table: no TableName given");
    const fs::path Name(FTableName);
    std::error_code Ec;
    const fs::path WorkDir = fs::current_path(Ec);
    const auto Absolute = [](const fs::path& P) {
        std::error_code E;
        const fs::path A = fs::absolute(P, E);
        return (E ? P : A).lexically_normal();
    };

    std::vector<fs::path> Dirs;
    if (Name.is_absolute()) {
        if (IsFile(Name)) return Name.lexically_normal().string();
        DatabaseError("Cannot open table: file '" + FTableName + "' not found");
    }
    if (!FDatabaseName.empty()) {
        const fs::path Db = Absolute(FDatabaseName);
        if (!fs::is_directory(Db, Ec))
            DatabaseError("Cannot open table: DatabaseName '" + FDatabaseName + "' is not a directory");
        Dirs.push_back(Db);
    } else {
        Dirs.push_back(Absolute(WorkDir));
        // A name with a directory part is relative to the working directory only.
        if (!Name.has_parent_path()) {
            const fs::path ExeDir = ExecutableDir();
            if (!ExeDir.empty() && ExeDir.lexically_normal() != Dirs.front()) Dirs.push_back(ExeDir.lexically_normal());
        }
    }
    std::string Looked;
    for (const fs::path& Dir : Dirs) {
        const fs::path Candidate = (Dir / Name).lexically_normal();
        if (IsFile(Candidate)) return Candidate.string();
        Looked += (Looked.empty() ? "" : ", ") + Dir.string();
    }
    DatabaseError("Cannot open table: file '" + FTableName + "' not found (looked in " + Looked + ")");
}

std::string TTable::OrderClause(TCursor& Cursor, const std::string& Index) const
{
    TStatement Find;
    if (Find.Prepare(Cursor.Db, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1") != SQLITE_OK)
        DatabaseError("Cannot read the indexes of table " + Cursor.Table + ": " + Cursor.Error());
    sqlite3_bind_text(Find.Get(), 1, Cursor.Table.c_str(), -1, SQLITE_TRANSIENT);
    std::string Found;
    int Rc;
    while ((Rc = sqlite3_step(Find.Get())) == SQLITE_ROW)
        if (SameText(Find.Text(0), Index)) Found = Find.Text(0);
    if (Rc != SQLITE_DONE) DatabaseError("Cannot read the indexes of table " + Cursor.Table + ": " + Cursor.Error());
    if (Found.empty()) DatabaseError("Index '" + Index + "' not found in table " + Cursor.Table);

    TStatement Cols;
    if (Cols.Prepare(Cursor.Db,
                     "SELECT cid, name, desc, coll FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno") !=
        SQLITE_OK)
        DatabaseError("Cannot read index '" + Found + "': " + Cursor.Error());
    sqlite3_bind_text(Cols.Get(), 1, Found.c_str(), -1, SQLITE_TRANSIENT);
    std::string Clause;
    while ((Rc = sqlite3_step(Cols.Get())) == SQLITE_ROW) {
        const int Cid = sqlite3_column_int(Cols.Get(), 0);
        if (Cid == -2)
            DatabaseError("Index '" + Found + "' of table " + Cursor.Table +
                          " orders by an expression, which IndexName cannot use");
        const std::string Column = Cid == -1 ? std::string("rowid") : QuoteIdent(Cols.Text(1));
        const std::string Coll = Cols.Text(3);
        Clause += Clause.empty() ? " ORDER BY " : ", ";
        Clause += Column;
        if (!Coll.empty()) Clause += " COLLATE " + QuoteIdent(Coll);
        if (sqlite3_column_int(Cols.Get(), 2)) Clause += " DESC";
    }
    if (Rc != SQLITE_DONE) DatabaseError("Cannot read index '" + Found + "': " + Cursor.Error());
    return Clause;
}

void TTable::InternalOpen()
{
    auto Cursor = std::make_unique<TCursor>();
    Cursor->Path = FindFile();
    const std::string& Path = Cursor->Path;

    if (sqlite3_open_v2(Path.c_str(), &Cursor->Db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        DatabaseError("Cannot open " + Quote(Path) + ": " + Cursor->Error());
    sqlite3_busy_timeout(Cursor->Db, 5000);

    // The tables of the file; the first read of the file also tells whether it is a database.
    std::vector<std::string> Tables;
    {
        TStatement List;
        int Rc = List.Prepare(Cursor->Db,
                              "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                              "'sqlite\\_%' ESCAPE '\\' ORDER BY name");
        if (Rc == SQLITE_OK)
            while ((Rc = sqlite3_step(List.Get())) == SQLITE_ROW) Tables.push_back(List.Text(0));
        if ((Rc & 0xff) == SQLITE_NOTADB) DatabaseError(Quote(Path) + " is not a database");
        if (Rc != SQLITE_DONE && Rc != SQLITE_OK) DatabaseError("Cannot open " + Quote(Path) + ": " + Cursor->Error());
    }
    const std::string Wanted = fs::path(Path).stem().string();
    for (const std::string& T : Tables)
        if (SameText(T, Wanted)) Cursor->Table = T;
    if (Cursor->Table.empty()) {
        if (Tables.size() == 1) {
            Cursor->Table = Tables.front();
        } else if (Tables.empty()) {
            DatabaseError(Quote(Path) + " holds no table");
        } else {
            std::string Names;
            for (const std::string& T : Tables) Names += (Names.empty() ? "" : ", ") + T;
            DatabaseError("Table '" + Wanted + "' not found in " + Quote(Path) + " (it holds " + Names + ")");
        }
    }

    // Columns and their declared types.
    std::vector<std::pair<std::string, TFieldType>> Columns;
    {
        TStatement Info;
        int Rc = Info.Prepare(Cursor->Db, "SELECT name, type FROM pragma_table_info(?1) ORDER BY cid");
        if (Rc == SQLITE_OK) {
            sqlite3_bind_text(Info.Get(), 1, Cursor->Table.c_str(), -1, SQLITE_TRANSIENT);
            while ((Rc = sqlite3_step(Info.Get())) == SQLITE_ROW)
                Columns.emplace_back(Info.Text(0), FieldTypeOfDeclared(Info.Text(1)));
        }
        if (Rc != SQLITE_DONE)
            DatabaseError("Cannot read the columns of table " + Cursor->Table + ": " + Cursor->Error());
    }

    std::string Sql = "SELECT ";
    for (size_t I = 0; I < Columns.size(); ++I) Sql += (I ? ", " : "") + QuoteIdent(Columns[I].first);
    Sql += " FROM " + QuoteIdent(Cursor->Table);
    if (!FIndexName.empty()) Sql += OrderClause(*Cursor, FIndexName);
    {
        TStatement Rows;
        if (Rows.Prepare(Cursor->Db, Sql) != SQLITE_OK)
            DatabaseError("Cannot read table " + Cursor->Table + " of " + Quote(Path) + ": " + Cursor->Error());
        Cursor->Rows = Rows.Release();
    }

    for (const auto& [Name, Type] : Columns) {
        AddField(Name, Type);
        Cursor->Types.push_back(Type);
    }
    FCursor = std::move(Cursor);
}

void TTable::InternalClose() noexcept { FCursor.reset(); }

void TTable::InternalFirst()
{
    sqlite3_reset(FCursor->Rows);
    FCursor->ReadError.clear();
}

bool TTable::InternalNext(std::vector<Variant>& Values)
{
    if (!FCursor->ReadError.empty()) DatabaseError(FCursor->ReadError);
    const int Rc = sqlite3_step(FCursor->Rows);
    if (Rc == SQLITE_DONE) return false;
    if (Rc != SQLITE_ROW) {
        FCursor->ReadError =
            "Cannot read table " + FCursor->Table + " of " + Quote(FCursor->Path) + ": " + FCursor->Error();
        DatabaseError(FCursor->ReadError);
    }
    const auto& Types = FCursor->Types;
    for (size_t I = 0; I < Types.size(); ++I) Values[I] = ReadColumn(FCursor->Rows, static_cast<int>(I), Types[I]);
    return true;
}

int64_t TTable::InternalRecordCount() const
{
    TStatement Count;
    if (Count.Prepare(FCursor->Db, "SELECT count(*) FROM " + QuoteIdent(FCursor->Table)) != SQLITE_OK ||
        sqlite3_step(Count.Get()) != SQLITE_ROW)
        DatabaseError("Cannot count the records of table " + FCursor->Table + ": " + FCursor->Error());
    return sqlite3_column_int64(Count.Get(), 0);
}

}  // namespace vela
