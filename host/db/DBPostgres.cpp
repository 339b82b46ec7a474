// The PostgreSQL driver, through libpq. Tables and queries are read through server-side cursors
// (DECLARE ... CURSOR, FETCH a batch at a time), so a walk holds one batch of rows in memory
// whatever the size of the result. The cursors of a connection live in one transaction
// (repeatable read, so a count and a walk see the same rows), begun when the first opens and
// ended when the last closes. Values come as text and are read by the same rules as SQLite's.
#include <libpq-fe.h>

#include <cstring>

#include "DBDriver.h"

namespace vela::dbdriver {

namespace {

// Rows asked for per FETCH, and the test for the end: a batch shorter than this is the last. With
// 2500 rows the walk fetches 1000, 1000, then 500, and the short third batch marks the end without
// another round trip.
constexpr int BatchRows = 1000;

// PostgreSQL's type numbers (pg_type.oid) that the driver reads.
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    CharOid = 18,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    UnknownOid = 705,
    MoneyOid = 790,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestamptzOid = 1184,
    NumericOid = 1700,
};

// The field type of a column of that type; ftUnknown for a type the project does not know.
TFieldType FieldTypeOfPostgres(Oid Type)
{
    // Any type number not listed falls to ftUnknown, which Open reads as a string column and
    // reports through the column warning.
    switch (Type) {
    case Int2Oid: return ftSmallint;
    case Int4Oid:
    case Int8Oid:
    case OidOid: return ftInteger;
    case NumericOid:
    case Float4Oid:
    case Float8Oid: return ftFloat;
    case MoneyOid: return ftCurrency;
    case TextOid:
    case VarcharOid:
    case NameOid:
    case CharOid:
    case UnknownOid: return ftString;
    case BpcharOid: return ftFixedChar;
    case DateOid: return ftDate;
    case TimeOid: return ftTime;
    case TimestampOid:
    case TimestamptzOid: return ftDateTime;
    case BoolOid: return ftBoolean;
    case ByteaOid: return ftBlob;
    default: return ftUnknown;
    }
}

// The text of a date or time as the server writes it (DateStyle ISO), in the form the reading
// rules take: no zone offset, milliseconds at most. Other texts ("infinity", a date BC) stay as
// they are and read as strings.
std::string DateTimeText(const char* Text)
{
    std::string S = Text;
    // Only a text with a time part is changed; a plain date has no colon and is returned whole, so
    // its hyphens are never taken for a zone sign.
    const size_t Colon = S.find(':');
    if (Colon == std::string::npos) return S;
    // A zone offset after the time: +hh, -hh[:mm[:ss]].
    const size_t Zone = S.find_first_of("+-", Colon);
    if (Zone != std::string::npos) S.erase(Zone);
    const size_t Point = S.find('.', Colon);
    // Keeps the point and three digits, so ".123456" becomes ".123"; a shorter fraction stays as
    // it is. The zone is cut first, so its digits never count here.
    if (Point != std::string::npos && S.size() > Point + 4) S.erase(Point + 4);
    return S;
}

// "$1,234.50", "-$1,234.50" (lc_monetary C) as "1234.50", "-1234.50".
std::string MoneyText(const char* Text)
{
    std::string S;
    // Drops each dollar sign and thousands comma and keeps the rest, sign and point included; it
    // depends on the lc_monetary setting made in ConnectPostgres.
    for (const char* P = Text; *P; ++P)
        if (*P != '$' && *P != ',') S += *P;
    return S;
}

// One line of a server's or libpq's message, without a trailing line break.
std::string OneLine(std::string S)
{
    while (!S.empty() && (S.back() == '\n' || S.back() == '\r' || S.back() == ' ')) S.pop_back();
    std::string Out;
    bool Space = false;
    // Line breaks and tabs become spaces and each run of spaces shrinks to one, so "error\nDETAIL:
    // x" reads as "error DETAIL: x".
    for (char C : S) {
        if (C == '\n' || C == '\r' || C == '\t') C = ' ';
        if (C == ' ' && Space) continue;
        Space = C == ' ';
        Out += C;
    }
    return Out;
}

// Lets TResult own a PGresult and PQclear it on every path, including when Exec throws.
struct TResultDeleter {
    void operator()(PGresult* R) const { PQclear(R); }
};
using TResult = std::unique_ptr<PGresult, TResultDeleter>;

// Parameters as libpq takes them: text, or binary for a blob.
struct TParamValues {
    // Texts own the strings; Values, Lengths, Formats and Types are parallel arrays with one entry
    // per parameter, as PQexecParams reads them. Values points into Texts, so Texts must not
    // change once Values is filled.
    std::vector<std::string> Texts;
    std::vector<const char*> Values;
    std::vector<int> Lengths;
    std::vector<int> Formats;
    // A type of 0 lets the server infer the parameter's type from the statement.
    std::vector<Oid> Types;
};

// The text the server parses for a bound value; BindParams calls it only for non-null values.
std::string ParamText(const TBoundParam& P)
{
    const Variant& V = P.Value;
    switch (V.VarType()) {
    case TVarType::varBoolean: return V.AsBoolean() ? "true" : "false";
    case TVarType::varCurrency: {
        const int64_t S = V.AsCurrency().Scaled;
        // The magnitude is taken in unsigned arithmetic, so the most negative scaled value cannot
        // overflow. Scaled counts ten-thousandths: -12345 prints as "-1.2345".
        const uint64_t M = S < 0 ? uint64_t(0) - uint64_t(S) : uint64_t(S);
        char Buf[32];
        std::snprintf(Buf, sizeof Buf, "%s%llu.%04llu", S < 0 ? "-" : "", static_cast<unsigned long long>(M / 10000),
                      static_cast<unsigned long long>(M % 10000));
        return Buf;
    }
    case TVarType::varDate: {
        const TDateTime D = V.AsDateTime();
        // The field type picks the form: the date alone, the time alone, or both joined by a
        // space.
        return P.DataType == ftDate   ? DateToStr(D)
               : P.DataType == ftTime ? TimeToStr(D)
                                      : DateToStr(D) + " " + TimeToStr(D);
    }
    case TVarType::varDouble: {
        char Buf[64];
        // Seventeen significant digits give back the same double when the server parses the text.
        std::snprintf(Buf, sizeof Buf, "%.17g", static_cast<double>(V.AsFloat()));
        return Buf;
    }
    // Integers, strings and any other variant type use the variant's own string form.
    default: return V.AsString();
    }
}

class TPgConnection;

// One server-side cursor walked forward in batches: FBatch holds the current batch and FRow the
// next row in it. FFirstBatch lets First rewind without the server while the first batch is still
// held, and FReadError, once set, is raised by every Next until a First succeeds.
class TPgCursor : public TCursor {
public:
    TPgCursor(std::shared_ptr<TPgConnection> Connection, std::string What, std::string Sql, std::string CountSql,
              std::vector<TBoundParam> Params, std::vector<std::string> Names, TColumnWarning Warning);
    ~TPgCursor() override;
    void Open();
    void First() override;
    bool Next(std::vector<Variant>& Values) override;
    int64_t RecordCount() override;
    std::string Describe() const override { return FWhat; }

private:
    void Declare();
    void CloseCursor() noexcept;
    void Fetch();
    [[noreturn]] void ReadFailed(const std::string& Message);

    std::shared_ptr<TPgConnection> FConnection;
    std::string FWhat, FSql, FCountSql;
    TParamValues FParams;
    TColumnWarning FWarning;
    // Set once in Open from the connection's counter and reused by each re-declaration in First; a
    // non-empty name also tells the destructor that CursorOpened ran.
    std::string FName;  // the server-side cursor
    bool FDeclared = false;
    TResult FBatch;
    int FRow = 0;
    bool FLastBatch = false;
    bool FFirstBatch = false;  // the batch held is the result's first
    std::string FReadError;
};

// Owns the libpq connection, which the destructor finishes. Cursors hold it through shared_ptr, so
// it lives until the last cursor is gone, and FOpenCursors counts the cursors sharing its
// transaction.
class TPgConnection : public TConnection, public std::enable_shared_from_this<TPgConnection> {
public:
    TPgConnection() = default;
    TPgConnection(const TPgConnection&) = delete;
    TPgConnection& operator=(const TPgConnection&) = delete;
    ~TPgConnection() override { PQfinish(Conn); }

    std::unique_ptr<TCursor> OpenTable(const std::string& Table, const std::string& Index,
                                       const TColumnWarning& Warning) override;
    std::unique_ptr<TCursor> OpenQuery(const std::string& Sql, const std::vector<TBoundParam>& Params,
                                       const TColumnWarning& Warning) override;
    void CheckIndex(const std::string& Table, const std::string& Index) override
    {
        // Builds the order clause only for its errors: an unknown table or index, or an index on
        // an expression, raises EDatabaseError.
        OrderClause(FindTable(Table), Index);
    }
    const char* DriverName() const override { return "POSTGRESQL"; }

    struct TTableRef {
        std::string Oid, Schema, Name;
    };
    TTableRef FindTable(const std::string& Name);
    std::string OrderClause(const TTableRef& Table, const std::string& Index);

    // Runs a statement; EDatabaseError with the server's message (after Context) when it fails.
    TResult Exec(const std::string& Sql, const TParamValues* Params = nullptr, const std::string& Context = "");
    // The message of a failed result or of the connection, one line, without the password.
    std::string ErrorOf(const PGresult* R) const;
    std::string Scrub(std::string Message) const;
    bool Alive() const { return Conn && PQstatus(Conn) == CONNECTION_OK; }

    // The transaction the cursors live in.
    void CursorOpened();
    void CursorClosed() noexcept;
    // The counter only grows for the life of the connection, so no two cursors get one name.
    std::string NewCursorName() { return "vela_cursor_" + std::to_string(++FSerial); }

    PGconn* Conn = nullptr;
    // Filled by ConnectPostgres from the password keyword and from a URI's password.
    std::vector<std::string> Secrets;  // texts no message may show

private:
    int FOpenCursors = 0;
    long long FSerial = 0;
};

// ---- connection -----------------------------------------------------------------------------

std::string TPgConnection::Scrub(std::string Message) const
{
    for (const std::string& Secret : Secrets) {
        // An empty secret is skipped, since it would match at every position.
        if (Secret.empty()) continue;
        // The search resumes past the "***" just written, so the mask is never searched again;
        // each occurrence of each secret is masked before MaskPassword runs.
        for (size_t P = 0; (P = Message.find(Secret, P)) != std::string::npos; P += 3)
            Message.replace(P, Secret.size(), "***");
    }
    return MaskPassword(Message);
}

std::string TPgConnection::ErrorOf(const PGresult* R) const
{
    std::string Message;
    if (R) {
        // The primary message and its detail come from the result's fields; the result's full text
        // is used only when the primary field is missing.
        if (const char* Primary = PQresultErrorField(R, PG_DIAG_MESSAGE_PRIMARY)) {
            Message = Primary;
            if (const char* Detail = PQresultErrorField(R, PG_DIAG_MESSAGE_DETAIL))
                Message += std::string(" (") + Detail + ")";
        } else {
            Message = PQresultErrorMessage(R);
        }
    }
    // No result, or a blank message, falls back to the connection's message, and with no
    // connection at all to "out of memory".
    if (OneLine(Message).empty()) Message = Conn ? PQerrorMessage(Conn) : "out of memory";
    Message = OneLine(Message);
    if (Message.empty()) Message = "the server did not answer";
    return Scrub(Message);
}

TResult TPgConnection::Exec(const std::string& Sql, const TParamValues* P, const std::string& Context)
{
    // With parameters the statement goes through PQexecParams, which takes exactly one statement;
    // without them through PQexec, which also takes several separated by semicolons, as the
    // session setup in ConnectPostgres sends. The final 0 asks for every value as text.
    TResult R(P ? PQexecParams(Conn, Sql.c_str(), static_cast<int>(P->Values.size()), P->Types.data(), P->Values.data(),
                               P->Lengths.data(), P->Formats.data(), 0)
                : PQexec(Conn, Sql.c_str()));
    // A null result, which libpq gives when it cannot allocate one, counts as a failure.
    const ExecStatusType S = R ? PQresultStatus(R.get()) : PGRES_FATAL_ERROR;
    if (S != PGRES_COMMAND_OK && S != PGRES_TUPLES_OK) {
        std::string Message = ErrorOf(R.get());
        // When the failure has left the connection down the message says so, which also explains
        // why every later call fails.
        if (!Alive()) Message = "the connection to the server was lost: " + Message;
        throw EDatabaseError(Context.empty() ? Message : Context + ": " + Message);
    }
    return R;
}

void TPgConnection::CursorOpened()
{
    // Only the first open cursor begins the transaction; a failed BEGIN throws before the counter
    // moves, so the count stays balanced.
    if (FOpenCursors == 0) Exec("BEGIN ISOLATION LEVEL REPEATABLE READ", nullptr, "Cannot begin a transaction");
    ++FOpenCursors;
}

void TPgConnection::CursorClosed() noexcept
{
    // A close with no cursor open does nothing, and only the close that brings the count to zero
    // commits. The commit's outcome is ignored, since this runs from destructors and must not
    // throw.
    if (FOpenCursors == 0 || --FOpenCursors > 0) return;
    if (Alive()) PQclear(PQexec(Conn, "COMMIT"));
}

TPgConnection::TTableRef TPgConnection::FindTable(const std::string& Name)
{
    TParamValues P;
    // The name splits at its first dot: "sales.Orders" looks for Orders in schema sales, while
    // "Orders" alone has an empty schema and is looked for among the tables visible through the
    // search path.
    const size_t Dot = Name.find('.');
    P.Texts = {Dot == std::string::npos ? std::string() : Name.substr(0, Dot),
               Dot == std::string::npos ? Name : Name.substr(Dot + 1)};
    for (const std::string& T : P.Texts) {
        P.Values.push_back(T.c_str());
        P.Lengths.push_back(0);
        P.Formats.push_back(0);
        P.Types.push_back(TextOid);
    }
    // The relkind letters take ordinary tables, views, materialized views, partitioned tables and
    // foreign tables. Names compare without letter case, and rows whose name matches exactly sort
    // first, then by schema.
    TResult R = Exec(
        "SELECT c.oid, n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') AND lower(c.relname) = lower($2) AND "
        "CASE WHEN $1 = '' THEN pg_table_is_visible(c.oid) ELSE lower(n.nspname) = lower($1) END "
        "ORDER BY c.relname = $2 DESC, n.nspname",
        &P, "Cannot look up table '" + Name + "'");
    if (PQntuples(R.get()) == 0) throw EDatabaseError("Table '" + Name + "' not found in the database");
    // Asking for "orders" where "orders" and "Orders" both exist puts the exact one first, so it
    // is taken; asking for "ORDERS" matches neither exactly and is ambiguous. A single inexact row
    // is accepted.
    const bool Exact = std::strcmp(PQgetvalue(R.get(), 0, 2), P.Texts[1].c_str()) == 0;
    if (PQntuples(R.get()) > 1 && !Exact)
        throw EDatabaseError("Table name '" + Name +
                             "' is ambiguous: the database holds tables of that name in more "
                             "than one letter case");
    return TTableRef{PQgetvalue(R.get(), 0, 0), PQgetvalue(R.get(), 0, 1), PQgetvalue(R.get(), 0, 2)};
}

// Doubles each double quote, so a"b becomes "a""b" and is read back as that name with its letter
// case kept.
std::string QuoteIdent(const std::string& Name)
{
    std::string Out = "\"";
    for (char C : Name) {
        if (C == '"') Out += '"';
        Out += C;
    }
    return Out + "\"";
}

// Builds " ORDER BY ..." from an index's key columns, each with its collation, direction and null
// order, then adds the primary key columns the index lacks; the clause starts with a space so it
// can follow the FROM.
std::string TPgConnection::OrderClause(const TTableRef& Table, const std::string& Index)
{
    TParamValues P;
    P.Texts = {Table.Oid};
    P.Values = {P.Texts[0].c_str()};
    P.Lengths = {0};
    P.Formats = {0};
    P.Types = {OidOid};
    const std::string Context = "Cannot read the indexes of table " + Table.Name;
    TResult Found = Exec(
        "SELECT i.relname, ix.indexrelid FROM pg_index ix JOIN pg_class i ON i.oid = ix.indexrelid "
        "WHERE ix.indrelid = $1 ORDER BY i.relname",
        &P, Context);
    std::string Name, IndexOid;
    // Index names compare without case: the first match is kept unless a later row matches
    // exactly, so an exact name wins over a case variant.
    for (int I = 0; I < PQntuples(Found.get()); ++I)
        if (SameText(PQgetvalue(Found.get(), I, 0), Index) &&
            (Name.empty() || Index == PQgetvalue(Found.get(), I, 0))) {
            Name = PQgetvalue(Found.get(), I, 0);
            IndexOid = PQgetvalue(Found.get(), I, 1);
        }
    if (Name.empty()) throw EDatabaseError("Index '" + Index + "' not found in table " + Table.Name);

    TParamValues Q;
    Q.Texts = {IndexOid};
    Q.Values = {Q.Texts[0].c_str()};
    Q.Lengths = {0};
    Q.Formats = {0};
    Q.Types = {OidOid};
    // indnkeyatts counts key columns only, so INCLUDE columns are left out; k.i - 1 reads the
    // zero-based index arrays in key order.
    TResult Cols = Exec(
        "SELECT ix.indkey[k.i - 1], a.attname, (ix.indoption[k.i - 1] & 1) <> 0, "
        "(ix.indoption[k.i - 1] & 2) <> 0, cn.nspname, co.collname "
        "FROM pg_index ix CROSS JOIN LATERAL generate_series(1, ix.indnkeyatts) AS k(i) "
        "LEFT JOIN pg_attribute a ON a.attrelid = ix.indrelid AND a.attnum = ix.indkey[k.i - 1] "
        "LEFT JOIN pg_collation co ON co.oid = ix.indcollation[k.i - 1] "
        "LEFT JOIN pg_namespace cn ON cn.oid = co.collnamespace "
        "WHERE ix.indexrelid = $1 ORDER BY k.i",
        &Q, "Cannot read index '" + Name + "'");
    std::string Clause;
    std::vector<std::string> Used;
    for (int I = 0; I < PQntuples(Cols.get()); ++I) {
        // An attribute number of 0 marks an expression key, which has no column name to order by.
        if (std::strcmp(PQgetvalue(Cols.get(), I, 0), "0") == 0)
            throw EDatabaseError("Index '" + Name + "' of table " + Table.Name +
                                 " orders by an expression, which IndexName cannot use");
        const std::string Column = PQgetvalue(Cols.get(), I, 1);
        Used.push_back(Column);
        Clause += Clause.empty() ? " ORDER BY " : ", ";
        Clause += QuoteIdent(Column);
        // A column whose type has no collation finds no collation row and gets no COLLATE.
        if (!PQgetisnull(Cols.get(), I, 5))
            Clause +=
                " COLLATE " + QuoteIdent(PQgetvalue(Cols.get(), I, 4)) + "." + QuoteIdent(PQgetvalue(Cols.get(), I, 5));
        // In indoption, bit 1 means descending and bit 2 means nulls first.
        const bool Desc = PQgetvalue(Cols.get(), I, 2)[0] == 't';
        const bool NullsFirst = PQgetvalue(Cols.get(), I, 3)[0] == 't';
        if (Desc) Clause += " DESC";
        // The server puts nulls last when ascending and first when descending, so only a null
        // order other than that default is written: ASC NULLS FIRST adds " NULLS FIRST", DESC
        // NULLS LAST adds " NULLS LAST".
        if (NullsFirst != Desc) Clause += NullsFirst ? " NULLS FIRST" : " NULLS LAST";
    }
    // Rows with equal keys in the order of the primary key, so that every walk gives one order.
    TResult Key = Exec(
        "SELECT a.attname FROM pg_index ix JOIN pg_attribute a ON a.attrelid = ix.indrelid "
        "AND a.attnum = ANY (ix.indkey) WHERE ix.indrelid = $1 AND ix.indisprimary "
        "ORDER BY array_position(ix.indkey::int2[], a.attnum)",
        &P, Context);
    // Key columns already ordered by the index are skipped; a table without a primary key adds
    // nothing.
    for (int I = 0; I < PQntuples(Key.get()); ++I) {
        const std::string Column = PQgetvalue(Key.get(), I, 0);
        bool Seen = false;
        for (const std::string& U : Used) Seen = Seen || U == Column;
        if (!Seen) Clause += ", " + QuoteIdent(Column);
    }
    return Clause;
}

// Gives one parameter entry per element of Names, in its order, looked up in Params.
TParamValues BindParams(const std::vector<TBoundParam>& Params, const std::vector<std::string>& Names)
{
    TParamValues P;
    P.Texts.reserve(Names.size());
    std::vector<bool> IsNull;
    for (const std::string& Name : Names) {
        const TBoundParam* B = nullptr;
        for (const TBoundParam& Candidate : Params)
            if (SameText(Candidate.Name, Name)) B = &Candidate;
        if (!B) throw EDatabaseError("Parameter '" + Name + "' not found");
        // A null goes as a null pointer; its empty text only keeps the arrays in step.
        IsNull.push_back(B->Value.IsNull());
        P.Texts.push_back(B->Value.IsNull() ? std::string() : ParamText(*B));
        // A blob goes in binary format as bytea with its byte count as length; every other value
        // goes as text with type 0, left to the server to infer.
        const bool Binary = B->DataType == ftBlob;
        P.Formats.push_back(Binary ? 1 : 0);
        P.Types.push_back(Binary ? Oid(ByteaOid) : Oid(0));
        P.Lengths.push_back(static_cast<int>(P.Texts.back().size()));
    }
    // The pointers are taken after all texts are in place, so no growth of Texts can move the
    // strings they point to.
    for (size_t I = 0; I < P.Texts.size(); ++I) P.Values.push_back(IsNull[I] ? nullptr : P.Texts[I].c_str());
    return P;
}

std::unique_ptr<TCursor> TPgConnection::OpenTable(const std::string& Name, const std::string& Index,
                                                  const TColumnWarning& Warning)
{
    const TTableRef Table = FindTable(Name);
    // The schema and name from the catalog are quoted, so their exact letter case is kept.
    const std::string From = QuoteIdent(Table.Schema) + "." + QuoteIdent(Table.Name);
    std::string Sql = "SELECT * FROM " + From;
    if (!Index.empty()) Sql += OrderClause(Table, Index);
    auto Cursor =
        std::make_unique<TPgCursor>(shared_from_this(), "table " + Table.Name, Sql, "SELECT count(*) FROM " + From,
                                    std::vector<TBoundParam>(), std::vector<std::string>(), Warning);
    // If Open throws, the unique_ptr destroys the cursor, and its destructor closes whatever Open
    // had begun.
    Cursor->Open();
    Cursor->SetTableName(Table.Name);
    return Cursor;
}

std::unique_ptr<TCursor> TPgConnection::OpenQuery(const std::string& Sql, const std::vector<TBoundParam>& Params,
                                                  const TColumnWarning& Warning)
{
    TParsedSql Parsed = ParseParams(Sql, '$');
    std::string Body = Parsed.Sql;
    while (!Body.empty() && (static_cast<unsigned char>(Body.back()) <= ' ' || Body.back() == ';')) Body.pop_back();
    // Trailing blanks and semicolons are stripped because the text is placed inside DECLARE and
    // inside the count's subquery: "select 1;\n" becomes "select 1".
    if (Body.empty()) throw EDatabaseError("SQL error: the query holds no statement");
    // The line break before the closing parenthesis keeps a trailing "--" comment in the query
    // from hiding it.
    auto Cursor = std::make_unique<TPgCursor>(shared_from_this(), "the query", Body,
                                              "SELECT count(*) FROM (" + Body + "\n) AS vela_counted", Params,
                                              Parsed.Names, Warning);
    Cursor->Open();
    return Cursor;
}

// ---- cursor ---------------------------------------------------------------------------------

TPgCursor::TPgCursor(std::shared_ptr<TPgConnection> Connection, std::string What, std::string Sql, std::string CountSql,
                     std::vector<TBoundParam> Params, std::vector<std::string> Names, TColumnWarning Warning)
    : FConnection(std::move(Connection)),
      FWhat(std::move(What)),
      FSql(std::move(Sql)),
      FCountSql(std::move(CountSql)),
      FParams(BindParams(Params, Names)),
      FWarning(std::move(Warning))
{
}

TPgCursor::~TPgCursor()
{
    CloseCursor();
    // An empty name means Open was never called or its BEGIN failed, so no cursor count is owed.
    if (FName.empty()) return;
    FConnection->CursorClosed();
}

void TPgCursor::CloseCursor() noexcept
{
    FBatch.reset();
    // CLOSE frees the server-side cursor; it is skipped when the connection is down and its
    // outcome ignored, as this runs from the destructor.
    if (FDeclared && FConnection->Alive()) PQclear(PQexec(FConnection->Conn, ("CLOSE " + FName).c_str()));
    FDeclared = false;
}

void TPgCursor::Declare()
{
    // A savepoint keeps a failed statement from ending the transaction of the other cursors.
    FConnection->Exec("SAVEPOINT vela_declare");
    try {
        // NO SCROLL cursors only move forward, which is why First re-declares instead of moving
        // back. The parameters are bound here; the context calls a query's failure an SQL error
        // and a table's a failed read.
        FConnection->Exec("DECLARE " + FName + " NO SCROLL CURSOR FOR " + FSql, &FParams,
                          FWhat == "the query" ? "SQL error" : "Cannot read " + FWhat);
    } catch (...) {
        // Rolling back to the savepoint keeps the transaction usable for the other cursors; the
        // error is then raised again.
        if (FConnection->Alive()) PQclear(PQexec(FConnection->Conn, "ROLLBACK TO SAVEPOINT vela_declare"));
        throw;
    }
    FConnection->Exec("RELEASE SAVEPOINT vela_declare");
    FDeclared = true;
}

void TPgCursor::Fetch()
{
    // The old batch is freed before the FETCH, so only one batch is held at a time.
    FBatch.reset();
    FRow = 0;
    FBatch = FConnection->Exec("FETCH FORWARD " + std::to_string(BatchRows) + " FROM " + FName);
    // With exactly 1000 rows the first batch is full and not marked last; the next FETCH returns
    // none and Next ends the walk there.
    FLastBatch = PQntuples(FBatch.get()) < BatchRows;
}

void TPgCursor::Open()
{
    // The transaction comes first, because a cursor declared without HOLD can exist only inside a
    // transaction block.
    FConnection->CursorOpened();
    FName = FConnection->NewCursorName();
    Declare();
    // The first batch is fetched here so its result can describe the columns, even when it holds
    // no rows.
    Fetch();
    FFirstBatch = true;
    const PGresult* R = FBatch.get();
    for (int I = 0; I < PQnfields(R); ++I) {
        const Oid Type = PQftype(R, I);
        TFieldType Field = FieldTypeOfPostgres(Type);
        const std::string Name = PQfname(R, I);
        // An unmapped type is read as a string; the warning names it by format_type, or by its
        // number when that lookup fails.
        if (Field == ftUnknown) {
            Field = ftString;
            if (FWarning) {
                std::string TypeName = "type " + std::to_string(Type);
                try {
                    TResult N = FConnection->Exec("SELECT format_type(" + std::to_string(Type) + ", NULL)");
                    if (PQntuples(N.get()) == 1) TypeName = PQgetvalue(N.get(), 0, 0);
                } catch (const EDatabaseError&) {
                }
                FWarning("column '" + Name + "' has the type " + TypeName + ", which is read as a string");
            }
        }
        FColumns.push_back(TColumn{Name, Field});
    }
}

void TPgCursor::First()
{
    // Still in the first batch: it is walked again from its start, without asking the server.
    if (FFirstBatch && FDeclared && FReadError.empty()) {
        FRow = 0;
        return;
    }
    FReadError.clear();
    CloseCursor();
    try {
        Declare();
        Fetch();
    } catch (const EDatabaseError& E) {
        ReadFailed(E.Message());
    }
    FFirstBatch = true;
}

void TPgCursor::ReadFailed(const std::string& Message)
{
    FReadError = "Cannot read " + FWhat + ": " + Message;
    throw EDatabaseError(FReadError);
}

bool TPgCursor::Next(std::vector<Variant>& Values)
{
    if (!FReadError.empty()) throw EDatabaseError(FReadError);
    if (!FBatch) return false;
    // A used-up batch is followed by the next one unless it was short; an empty fetch ends the
    // walk. Values must already hold one slot per column.
    if (FRow >= PQntuples(FBatch.get())) {
        if (FLastBatch) return false;
        FFirstBatch = false;
        try {
            Fetch();
        } catch (const EDatabaseError& E) {
            ReadFailed(E.Message());
        }
        if (PQntuples(FBatch.get()) == 0) return false;
    }
    const PGresult* R = FBatch.get();
    for (size_t I = 0; I < FColumns.size(); ++I) {
        const int Col = static_cast<int>(I);
        if (PQgetisnull(R, FRow, Col)) {
            Values[I] = Variant();
            continue;
        }
        const char* Text = PQgetvalue(R, FRow, Col);
        const TFieldType Type = FColumns[I].Type;
        // The server's type of the column, not the field type, picks the conversion; the field
        // type then guides ReadStoredText.
        switch (PQftype(R, Col)) {
        case ByteaOid: {
            size_t N = 0;
            // Bytea arrives as escaped text and is unescaped to its bytes; if unescaping fails,
            // the escaped text is kept.
            unsigned char* Bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(Text), &N);
            Values[I] = Bytes ? std::string(reinterpret_cast<const char*>(Bytes), N) : std::string(Text);
            PQfreemem(Bytes);
            break;
        }
        case MoneyOid: Values[I] = ReadStoredText(MoneyText(Text), Type); break;
        case DateOid:
        case TimeOid:
        case TimestampOid:
        case TimestamptzOid: Values[I] = ReadStoredText(DateTimeText(Text), Type); break;
        // Other types are read from their text, taken at the length libpq reports.
        default: Values[I] = ReadStoredText(std::string(Text, static_cast<size_t>(PQgetlength(R, FRow, Col))), Type);
        }
    }
    ++FRow;
    return true;
}

int64_t TPgCursor::RecordCount()
{
    // The count runs the same query with the same parameters inside the cursor's transaction, and
    // runs again on each call.
    TResult R = FConnection->Exec(FCountSql, &FParams, "Cannot count the records of " + FWhat);
    int64_t N = 0;
    ParseInteger(PQgetvalue(R.get(), 0, 0), N);
    return N;
}

}  // namespace

// Keywords are libpq connection keywords with their values; the 1 passed to PQconnectdbParams lets
// a dbname hold a URI or connection string.
std::shared_ptr<TConnection> ConnectPostgres(const std::vector<std::pair<std::string, std::string>>& Keywords)
{
    auto C = std::make_shared<TPgConnection>();
    // Defaults first, so that the caller's keywords and URI override them (libpq lets a later
    // value win); the client encoding last, since the driver reads UTF-8.
    std::vector<std::pair<std::string, std::string>> All = {{"connect_timeout", "10"}, {"application_name", "vela"}};
    All.insert(All.end(), Keywords.begin(), Keywords.end());
    for (const auto& [K, V] : All) {
        // Passwords are gathered before connecting, so even the message of a failed connection is
        // scrubbed of them.
        if (K == "password") C->Secrets.push_back(V);
        if (K == "dbname" && (V.rfind("postgresql://", 0) == 0 || V.rfind("postgres://", 0) == 0)) {
            // The password of a URI, as libpq reads it.
            char* Error = nullptr;
            if (PQconninfoOption* Options = PQconninfoParse(V.c_str(), &Error)) {
                for (PQconninfoOption* O = Options; O->keyword; ++O)
                    if (std::strcmp(O->keyword, "password") == 0 && O->val) C->Secrets.push_back(O->val);
                PQconninfoFree(Options);
            }
            // PQfreemem is given the parse error, which may be null.
            PQfreemem(Error);
        }
    }
    All.emplace_back("client_encoding", "UTF8");
    std::vector<const char*> Keys, Values;
    for (const auto& [K, V] : All) {
        Keys.push_back(K.c_str());
        Values.push_back(V.c_str());
    }
    Keys.push_back(nullptr);
    Values.push_back(nullptr);
    C->Conn = PQconnectdbParams(Keys.data(), Values.data(), 1);
    // On failure C is destroyed on the way out, and its destructor finishes the connection.
    if (!C->Alive()) throw EDatabaseError("Cannot connect to the server: " + C->ErrorOf(nullptr));
    // Texts of dates and amounts in the forms the driver reads; plans made for reading every row
    // of a cursor (a report does), not its first rows only.
    C->Exec(
        "SET DateStyle = ISO; SET lc_monetary = 'C'; SET IntervalStyle = iso_8601; SET extra_float_digits = 1; SET "
        "cursor_tuple_fraction = 1.0",
        nullptr, "Cannot set up the session");
    return C;
}

}  // namespace vela::dbdriver
