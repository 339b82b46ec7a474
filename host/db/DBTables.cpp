#include "DBTables.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "DBDriver.h"
#include "DateUtils.h"

namespace vela {

namespace fs = std::filesystem;

namespace {

// Reads the /proc/self/exe link; on any error it returns an empty path, which FindFile treats as
// no extra directory to search.
fs::path ExecutableDir()
{
    std::error_code Ec;
    const fs::path Exe = fs::read_symlink("/proc/self/exe", Ec);
    return Ec ? fs::path() : Exe.parent_path();
}

// Any filesystem error counts as false, the same as a missing path or a directory, so callers
// never need to catch.
bool IsFile(const fs::path& P)
{
    std::error_code Ec;
    return fs::is_regular_file(P, Ec);
}

std::string Quote(const std::string& S) { return "'" + S + "'"; }

// ---- aliases --------------------------------------------------------------------------------

struct TAlias {
    std::string Name;
    std::string Uri;
    // Reset whenever the alias is redefined, so the next lookup connects to the new URI.
    std::weak_ptr<dbdriver::TConnection> Connection;  // shared while data sets use it
};

// A function-local static, so the list exists before its first use whatever the static
// initialisation order.
std::vector<TAlias>& Aliases()
{
    static std::vector<TAlias> List;
    return List;
}

// Each TDatabase adds itself in its constructor and removes itself in its destructor, so the list
// only holds live components.
std::vector<TDatabase*>& Databases()
{
    static std::vector<TDatabase*> List;
    return List;
}

TDatabaseWarningEvent& WarningHandler()
{
    static TDatabaseWarningEvent Handler;
    return Handler;
}

// The returned pointer points into the vector, so it is invalidated by a later push_back in
// DefineDatabaseAlias or by an erase in RemoveDatabaseAlias.
TAlias* FindAlias(const std::string& Name)
{
    for (TAlias& A : Aliases())
        if (SameText(A.Name, Name)) return &A;
    return nullptr;
}

// Prefers a database with the caller's owner, and otherwise takes the first named match in
// registration order. For example, if forms A and B each own a database named Main, a data set in
// B gets B's database even when A's registered first. Databases with an empty DatabaseName never
// match.
TDatabase* FindDatabase(const std::string& Name, const TComponent* Owner)
{
    TDatabase* Other = nullptr;
    for (TDatabase* D : Databases())
        if (!D->DatabaseName().empty() && SameText(D->DatabaseName(), Name)) {
            if (D->Owner() == Owner) return D;
            if (!Other) Other = D;
        }
    return Other;
}

bool IsPostgresUri(const std::string& Uri)
{
    // rfind with position 0 only tries a match at the start, so this is a prefix test.
    return Uri.rfind("postgresql://", 0) == 0 || Uri.rfind("postgres://", 0) == 0;
}

std::shared_ptr<dbdriver::TConnection> ConnectUri(const std::string& Uri)
{
    // "sqlite:" is 7 characters, so substr(7) is the path. A relative path is made absolute
    // against the working directory and normalised, so sqlite:data/../x.db opens cwd/x.db. If
    // absolute() fails, the path is used as given.
    if (Uri.rfind("sqlite:", 0) == 0) {
        const std::string Path = Uri.substr(7);
        std::error_code Ec;
        // The existence check comes first, so a missing file is reported here rather than passed
        // to the driver.
        if (!IsFile(Path)) throw EDatabaseError("Cannot open " + Quote(Path) + ": file not found");
        const fs::path Abs = fs::absolute(Path, Ec);
        return dbdriver::ConnectSQLite((Ec ? fs::path(Path) : Abs).lexically_normal().string());
    }
    // Any other URI goes to the PostgreSQL driver whole, as the value of the dbname keyword.
    return dbdriver::ConnectPostgres({{"dbname", Uri}});
}

}  // namespace

// Validates before changing anything. A bare "sqlite:" is rejected because the size must exceed 7,
// and the error shows the URI only through MaskPassword. Redefining an existing name matches it
// case-insensitively, keeps the old spelling, replaces the URI and drops the cached connection.
// Data sets that already hold the old connection keep using it until they close.
void DefineDatabaseAlias(const std::string& Name, const std::string& Uri)
{
    if (Trim(Name).empty()) throw EDatabaseError("An alias needs a name");
    const bool SQLite = Uri.rfind("sqlite:", 0) == 0 && Uri.size() > 7;
    if (!SQLite && !IsPostgresUri(Uri))
        throw EDatabaseError("Alias '" + Name + "': " + Quote(dbdriver::MaskPassword(Uri)) +
                             " is neither sqlite:PATH nor a postgresql:// URI");
    if (TAlias* A = FindAlias(Name)) {
        A->Uri = Uri;
        A->Connection.reset();
        return;
    }
    Aliases().push_back(TAlias{Name, Uri, {}});
}

std::string MaskUriPassword(const std::string& Uri) { return dbdriver::MaskPassword(Uri); }

// Erases only the first case-insensitive match; an unknown name is ignored without error.
void RemoveDatabaseAlias(const std::string& Name)
{
    auto& List = Aliases();
    for (auto I = List.begin(); I != List.end(); ++I)
        if (SameText(I->Name, Name)) {
            List.erase(I);
            return;
        }
}

std::vector<std::pair<std::string, std::string>> DatabaseAliases()
{
    std::vector<std::pair<std::string, std::string>> Out;
    for (const TAlias& A : Aliases()) Out.emplace_back(A.Name, A.Uri);
    return Out;
}

// True for an alias or a registered TDatabase name; an empty name never counts.
bool IsDatabaseAlias(const std::string& Name, const TComponent* Owner)
{
    return !Name.empty() && (FindAlias(Name) || FindDatabase(Name, Owner));
}

void SetDatabaseWarningHandler(TDatabaseWarningEvent Handler) { WarningHandler() = std::move(Handler); }

const TDatabaseWarningEvent& DatabaseWarningHandler() { return WarningHandler(); }

// ---- TDatabase ------------------------------------------------------------------------------

const TClassInfo& TDatabase::StaticClass()
{
    // Connected's setter only records the value while csLoading is set, so a streamed True
    // connects in Loaded, after the other properties are in place.
    static const TClassInfo Info = TClassBuilder<TDatabase>("TDatabase", &TComponent::StaticClass())
                                       .Creatable()
                                       .Str("DatabaseName", &TDatabase::DatabaseName, &TDatabase::SetDatabaseName)
                                       .Str("DriverName", &TDatabase::DriverName, &TDatabase::SetDriverName)
                                       .StringList("Params", &TDatabase::Params, &TDatabase::SetParams)
                                       .Bool("Connected", &TDatabase::Connected, &TDatabase::SetConnected);
    return Info;
}

TDatabase::TDatabase(TComponent* AOwner) : TComponent(AOwner) { Databases().push_back(this); }

TDatabase::~TDatabase()
{
    // Disconnecting first closes the owner's open data sets that use this database, before the
    // object leaves the registry.
    SetConnected(false);
    auto& List = Databases();
    for (auto I = List.begin(); I != List.end(); ++I)
        if (*I == this) {
            List.erase(I);
            break;
        }
}

// Always throws. The message is prefixed with the component name when there is one, for example
// "Db1: message".
void TDatabase::DatabaseError(const std::string& Message) const
{
    throw EDatabaseError(Name().empty() ? Message : Name() + ": " + Message);
}

void TDatabase::CheckInactive(const char* What) const
{
    // The connection settings are frozen while a connection is held; set Connected to false before
    // changing them.
    if (FConnection) DatabaseError(std::string("Cannot change ") + What + " of a connected database");
}

void TDatabase::SetDatabaseName(const std::string& Value)
{
    if (Value == FDatabaseName) return;
    CheckInactive("DatabaseName");
    FDatabaseName = Value;
}

void TDatabase::SetDriverName(const std::string& Value)
{
    if (Value == FDriverName) return;
    CheckInactive("DriverName");
    FDriverName = Value;
}

void TDatabase::SetParams(const std::vector<std::string>& Value)
{
    if (Value == FParams) return;
    CheckInactive("Params");
    FParams = Value;
}

void TDatabase::Loaded()
{
    TComponent::Loaded();
    // The streamed flag is cleared before connecting, so it is consumed even if connecting throws.
    if (FStreamedConnected) {
        FStreamedConnected = false;
        SetConnected(true);
    }
}

void TDatabase::SetConnected(bool Value)
{
    if (HasState(csLoading)) {
        FStreamedConnected = Value;
        return;
    }
    if (Value == Connected()) return;
    if (Value) {
        // Connection() opens the connection and caches it in FConnection, which is what makes this
        // component connected.
        Connection();
        return;
    }
    // The data sets that use this database close first.
    if (TComponent* Root = Owner())
        for (int I = 0; I < Root->ComponentCount(); ++I)
            if (auto* D = dynamic_cast<TDBDataSet*>(Root->Components(I));
                D && D->Active() && SameText(D->DatabaseName(), FDatabaseName))
                D->Close();
    // Drops only this component's reference. Data sets of other owners that resolved this database
    // hold their own shared_ptr, so the connection stays alive for them.
    FConnection.reset();
}

// Returns the cached connection if one is held. Otherwise each Params line is split at its first
// '=': the name is trimmed and uppercased, and the value is kept verbatim, so values may contain
// '='. For example, " path = /tmp/a.db" becomes ("PATH", " /tmp/a.db"), with the leading space
// kept. Blank lines are skipped.
std::shared_ptr<dbdriver::TConnection> TDatabase::Connection()
{
    if (FConnection) return FConnection;
    std::vector<std::pair<std::string, std::string>> Values;
    for (const std::string& Line : FParams) {
        if (Trim(Line).empty()) continue;
        const size_t Eq = Line.find('=');
        if (Eq == std::string::npos) DatabaseError("Params line '" + Line + "' is not NAME=value");
        Values.emplace_back(UpperCase(Trim(Line.substr(0, Eq))), Line.substr(Eq + 1));
    }
    try {
        if (SameText(FDriverName, "SQLITE")) {
            std::string Path;
            // Only PATH is accepted, and if it is repeated the last one wins. The path then goes
            // through ConnectUri, so it gets the same existence check and normalisation as a
            // sqlite alias.
            for (const auto& [K, V] : Values) {
                if (K != "PATH") DatabaseError("Unknown parameter '" + K + "' for SQLITE (it takes PATH)");
                Path = V;
            }
            if (Path.empty()) DatabaseError("SQLITE needs the parameter PATH");
            FConnection = ConnectUri("sqlite:" + Path);
        } else if (SameText(FDriverName, "POSTGRESQL")) {
            // Maps our uppercase parameter names to the driver's keyword names. A repeated
            // parameter adds a second keyword entry, in the order given.
            static const std::pair<const char*, const char*> Keys[] = {
                {"HOST", "host"}, {"PORT", "port"},         {"DATABASE", "dbname"},
                {"USER", "user"}, {"PASSWORD", "password"}, {"SSLMODE", "sslmode"}};
            std::vector<std::pair<std::string, std::string>> Keywords;
            for (const auto& [K, V] : Values) {
                const char* Key = nullptr;
                for (const auto& [Ours, Theirs] : Keys)
                    if (K == Ours) Key = Theirs;
                if (!Key)
                    DatabaseError("Unknown parameter '" + K +
                                  "' for POSTGRESQL (it takes HOST, PORT, DATABASE, USER, PASSWORD, SSLMODE)");
                // A database name is a name here, never a URI to expand.
                if (std::string(Key) == "dbname" && V.find('=') == std::string::npos &&
                    V.find("://") != std::string::npos)
                    DatabaseError("DATABASE names a database, not a URI");
                Keywords.emplace_back(Key, V);
            }
            FConnection = dbdriver::ConnectPostgres(Keywords);
        } else {
            DatabaseError(FDriverName.empty() ? std::string("No DriverName given (SQLITE or POSTGRESQL)")
                                              : "Unknown DriverName '" + FDriverName + "' (SQLITE or POSTGRESQL)");
        }
    } catch (const EDatabaseError& E) {
        // The error is rethrown untouched when there is no name or it already starts with this
        // name, so the prefix appears once. For example, "Cannot open 'x': file not found" from
        // ConnectUri becomes "Db1: Cannot open 'x': file not found".
        if (Name().empty() || E.Message().rfind(Name() + ": ", 0) == 0) throw;
        DatabaseError(E.Message());
    }
    // FConnection is only set when connecting succeeded; every failure above has thrown.
    return FConnection;
}

// ---- TDBDataSet -----------------------------------------------------------------------------

TDBDataSet::TDBDataSet(TComponent* AOwner, const char* Kind) : TDataSet(AOwner), FKind(Kind) {}

TDBDataSet::~TDBDataSet() = default;

void TDBDataSet::SetDatabaseName(const std::string& Value)
{
    if (Value == FDatabaseName) return;
    // FKind, "table" or "query", supplies the noun in the message.
    if (Active()) DatabaseError(std::string("Cannot change DatabaseName while the ") + FKind + " is open");
    FDatabaseName = Value;
}

// Resolved again on every call, so an alias defined later changes how the next open resolves the
// name.
bool TDBDataSet::UsesAlias() const { return IsDatabaseAlias(FDatabaseName, Owner()); }

std::string TDBDataSet::DriverName() const { return FConnection ? FConnection->DriverName() : std::string(); }

// Tries the alias first. It reuses the alias connection while any data set still holds it;
// otherwise it connects and keeps only a weak reference, so the connection closes with the last
// data set using it. Without an alias it asks the matching TDatabase. Failures are reworded to
// name the database.
std::shared_ptr<dbdriver::TConnection> TDBDataSet::AliasConnection() const
{
    try {
        if (TAlias* A = FindAlias(FDatabaseName)) {
            if (auto C = A->Connection.lock()) return C;
            auto C = ConnectUri(A->Uri);
            A->Connection = C;
            return C;
        }
        if (TDatabase* D = FindDatabase(FDatabaseName, Owner())) return D->Connection();
    } catch (const EDatabaseError& E) {
        DatabaseError("Database '" + FDatabaseName + "': " + E.Message());
    }
    // Reached only when neither an alias nor a database has this name; DatabaseError throws, so no
    // return is needed.
    DatabaseError("Database '" + FDatabaseName + "' is no alias");
}

// An installed handler replaces the stderr output entirely rather than adding to it.
void TDBDataSet::Warn(const std::string& Message)
{
    if (WarningHandler()) {
        WarningHandler()(*this, Message);
        return;
    }
    std::fprintf(stderr, "warning: %s%s\n", Name().empty() ? "" : (Name() + ": ").c_str(), Message.c_str());
}

void TDBDataSet::AddCursorFields()
{
    // Adds one field per cursor column, in the cursor's order; FCursor must already be open.
    for (const dbdriver::TColumn& C : FCursor->Columns()) AddField(C.Name, C.Type);
}

void TDBDataSet::InternalClose() noexcept
{
    // The cursor is released while the connection it was opened on is still held.
    FCursor.reset();
    FConnection.reset();
}

// In this and the two methods below, driver errors are raised again through DatabaseError, so they
// carry this data set's name.
void TDBDataSet::InternalFirst()
{
    try {
        FCursor->First();
    } catch (const EDatabaseError& E) {
        DatabaseError(E.Message());
    }
}

bool TDBDataSet::InternalNext(std::vector<Variant>& Values)
{
    try {
        return FCursor->Next(Values);
    } catch (const EDatabaseError& E) {
        DatabaseError(E.Message());
    }
}

int64_t TDBDataSet::InternalRecordCount() const
{
    try {
        return FCursor->RecordCount();
    } catch (const EDatabaseError& E) {
        DatabaseError(E.Message());
    }
}

// ---- TTable ---------------------------------------------------------------------------------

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

TTable::TTable(TComponent* AOwner) : TDBDataSet(AOwner, "table") {}

// Closing here, while the object is still a TTable, lets TTable::InternalClose run and clear
// FPhysicalTable.
TTable::~TTable() { Close(); }

void TTable::SetTableName(const std::string& Value)
{
    if (Value == FTableName) return;
    if (Active()) DatabaseError("Cannot change TableName while the table is open");
    FTableName = Value;
}

// While the table is open, the new index is checked first against FPhysicalTable, so an unknown
// name throws with the table still open and IndexName unchanged. An empty name skips the check.
// Then the table is closed, the name is set and the table reopened.
void TTable::SetIndexName(const std::string& Value)
{
    if (Value == FIndexName) return;
    if (Active()) {
        if (!Value.empty()) {  // raises for an unknown index, nothing changed
            try {
                FConnection->CheckIndex(FPhysicalTable, Value);
            } catch (const EDatabaseError& E) {
                DatabaseError(E.Message());
            }
        }
        Close();
        FIndexName = Value;
        Open();
        return;
    }
    FIndexName = Value;
}

// Empty while the table is closed, since no connection is held then.
std::string TTable::FileName() const { return FConnection ? dbdriver::SQLiteFileName(*FConnection) : std::string(); }

// Search order: an absolute TableName must exist as it is. With a DatabaseName, that directory is
// the only place looked. Without one, the working directory comes first, then, for a bare name,
// the executable's directory unless it is the same. For example, cust.db with cwd /work and exe
// dir /app/bin tries /work/cust.db, then /app/bin/cust.db.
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
    if (!DatabaseName().empty()) {
        // A relative DatabaseName is resolved against the working directory; if is_directory
        // fails, that counts as not a directory.
        const fs::path Db = Absolute(DatabaseName());
        if (!fs::is_directory(Db, Ec))
            DatabaseError("Cannot open table: DatabaseName '" + DatabaseName() + "' is not a directory");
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
    // Lists every directory tried, in order; DatabaseError throws, so the function never falls off
    // its end.
    DatabaseError("Cannot open table: file '" + FTableName + "' not found (looked in " + Looked + ")");
}

// Through an alias, TableName names a table on that connection. Otherwise TableName is a file: it
// gets its own SQLite connection, and the table inside is found by SQLiteTableOfFile. Driver
// warnings are routed through Warn.
void TTable::InternalOpen()
{
    try {
        if (UsesAlias()) {
            if (Trim(FTableName).empty()) DatabaseError("Cannot open table: no TableName given");
            FConnection = AliasConnection();
            FCursor = FConnection->OpenTable(FTableName, FIndexName, [this](const std::string& M) { Warn(M); });
        } else {
            const std::string Path = FindFile();
            FConnection = dbdriver::ConnectSQLite(Path);
            const std::string Table = dbdriver::SQLiteTableOfFile(*FConnection, Path);
            FCursor = FConnection->OpenTable(Table, FIndexName, [this](const std::string& M) { Warn(M); });
        }
    } catch (const EDatabaseError& E) {
        // Rethrows errors that already carry this name, so the prefix is not doubled.
        if (!Name().empty() && E.Message().rfind(Name() + ": ", 0) == 0) throw;
        DatabaseError(E.Message());
    }
    // Records the table the cursor really opened, which SetIndexName later checks indexes against.
    FPhysicalTable = FCursor->TableName();
    AddCursorFields();
}

void TTable::InternalClose() noexcept
{
    TDBDataSet::InternalClose();
    FPhysicalTable.clear();
}

// ---- TParam, TParams ------------------------------------------------------------------------

const TClassInfo& TParam::StaticClass()
{
    static const TClassInfo Info =
        TClassBuilder<TParam>("TParam", &TCollectionItem::StaticClass())
            .Str("Name", &TParam::Name, &TParam::SetName)
            .Enum("DataType", TFieldTypeInfo(), &TParam::DataType, &TParam::SetDataType, std::optional(ftUnknown))
            .Str("Value", &TParam::AsText, &TParam::SetAsText);
    return Info;
}

namespace {

// ftUnknown counts as text, so an untyped parameter holds any string it is given.
bool IsTextType(TFieldType T)
{
    return T == ftUnknown || T == ftString || T == ftFixedChar || T == ftWideString || T == ftMemo || T == ftBlob;
}

// The value of Text for a parameter of that type; false when it is none.
bool ParamValueOfText(TFieldType Type, const std::string& Text, Variant& Out)
{
    if (IsTextType(Type)) {
        Out = Text;
        return true;
    }
    // Blank text for a non-text type gives an empty Variant rather than a parse error.
    if (Trim(Text).empty()) {
        Out = Variant();
        return true;
    }
    int64_t I = 0;
    bool B = false;
    switch (Type) {
    case ftSmallint:
    case ftInteger:
        if (!dbdriver::ParseInteger(Text, I)) return false;
        // For example, "40000" is refused for ftSmallint but accepted for ftInteger.
        if (Type == ftSmallint && (I < -32768 || I > 32767)) return false;
        Out = I;
        return true;
    case ftFloat:
        try {
            // An EConvertError from StrToFloat becomes false, so SetAsText raises its own wording
            // instead.
            Out = static_cast<double>(StrToFloat(Trim(Text)));
            return true;
        } catch (const EConvertError&) {
            return false;
        }
    case ftCurrency:
        if (!dbdriver::ParseCurrencyText(Text, I)) return false;
        Out = Currency{I};
        return true;
    case ftBoolean:
        if (!dbdriver::ParseBoolean(Text, B)) return false;
        Out = B;
        return true;
    case ftDate:
    case ftTime:
    case ftDateTime: {
        // The stored reading rules: the day only for a date, the time of day only for a time.
        const Variant V = dbdriver::ReadStoredText(Trim(Text), Type);
        // Any text that does not read as a date value is refused.
        if (V.VarType() != TVarType::varDate) return false;
        Out = V;
        return true;
    }
    // Other types have no text form; the error then says "a text", the default in TypeWords.
    default: return false;
    }
}

// Gives the ending of conversion errors. For example, SetAsText("abc") on an ftInteger parameter
// Id gives "Parameter 'Id': 'abc' is not an integer".
const char* TypeWords(TFieldType T)
{
    switch (T) {
    case ftSmallint: return "a small integer";
    case ftInteger: return "an integer";
    case ftFloat: return "a number";
    case ftCurrency: return "an amount";
    case ftBoolean: return "a Boolean (True or False)";
    case ftDate: return "a date (yyyy-mm-dd)";
    case ftTime: return "a time (hh:nn:ss)";
    case ftDateTime: return "a date and time (yyyy-mm-dd hh:nn:ss)";
    default: return "a text";
    }
}

}  // namespace

void TParam::SetDataType(TFieldType Value)
{
    if (Value == FDataType) return;
    FDataType = Value;
    Variant Typed;
    // Only a held string is converted. "12" becomes the integer 12 after a change to ftInteger,
    // but "abc" stays a string, and TypedValue raises on it at open.
    if (FValue.VarType() == TVarType::varString && ParamValueOfText(Value, FValue.AsString(), Typed)) FValue = Typed;
}

std::string TParam::AsText() const
{
    // A date value is formatted by DataType: date only for ftDate, time only for ftTime, and date
    // plus space plus time for any other type.
    if (FValue.VarType() == TVarType::varDate) {
        const TDateTime D = FValue.AsDateTime();
        return FDataType == ftDate   ? DateToStr(D)
               : FDataType == ftTime ? TimeToStr(D)
                                     : DateToStr(D) + " " + TimeToStr(D);
    }
    return FValue.AsString();
}

void TParam::SetAsText(const std::string& Text)
{
    Variant V;
    // On failure this throws before assigning, so Value stays unchanged.
    if (!ParamValueOfText(FDataType, Text, V))
        throw EDatabaseError("Parameter '" + FName + "': '" + Text + "' is not " + TypeWords(FDataType));
    FValue = V;
}

Variant TParam::TypedValue() const
{
    // Non-string values and text types are returned as held; strings left unconverted by
    // SetDataType are converted here, at use time.
    if (FValue.VarType() != TVarType::varString || IsTextType(FDataType)) return FValue;
    Variant V;
    if (!ParamValueOfText(FDataType, FValue.AsString(), V))
        throw EDatabaseError("Parameter '" + FName + "': '" + FValue.AsString() + "' is not " + TypeWords(FDataType));
    return V;
}

const TClassInfo& TParams::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TParams>("TParams", &TCollection::StaticClass());
    return Info;
}

TParams::TParams(TPersistent* AOwner) : TCollection(AOwner, [](TCollection* C) { return std::make_unique<TParam>(C); })
{
}

TParam* TParams::AddParam(const std::string& Name, TFieldType DataType)
{
    // Add() builds items through the factory given in the constructor, so the cast to TParam
    // holds. Duplicate names are not checked here.
    auto* P = static_cast<TParam*>(Add());
    P->SetName(Name);
    P->SetDataType(DataType);
    return P;
}

TParam* TParams::FindParam(const std::string& Name) const
{
    // Matches names case-insensitively and returns the first match.
    for (int I = 0; I < Count(); ++I)
        if (SameText(Items(I)->Name(), Name)) return Items(I);
    return nullptr;
}

// ---- TQuery ---------------------------------------------------------------------------------

const TClassInfo& TQuery::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TQuery>("TQuery", &TDataSet::StaticClass())
                                       .Creatable()
                                       .Str("DatabaseName", &TQuery::DatabaseName, &TQuery::SetDatabaseName)
                                       .StringList("SQL", &TQuery::SQL, &TQuery::SetSQL)
                                       .Collection("Params", &TQuery::Params, &TParam::StaticClass)
                                       .Bool("Active", &TQuery::Active, &TQuery::SetActive);
    return Info;
}

TQuery::TQuery(TComponent* AOwner) : TDBDataSet(AOwner, "query"), FParams(std::make_unique<TParams>(this)) {}

TQuery::~TQuery() { Close(); }

void TQuery::SetSQL(const std::vector<std::string>& Value)
{
    if (Value == FSQL) return;
    if (Active()) DatabaseError("Cannot change SQL while the query is open");
    FSQL = Value;
    // One parameter per name, in the order of first use, keeping those held already.
    const std::vector<std::string> Names = dbdriver::ParseParams(SQLText(), '$').Names;
    // Old values are copied out first, because Clear destroys the items that Old points to. An
    // existing CustNo keeps its spelling, type and value when the SQL writes $custno. Parameters
    // no longer used in the SQL are dropped.
    std::vector<std::tuple<std::string, TFieldType, Variant>> Kept;
    for (const std::string& N : Names) {
        const TParam* Old = FParams->FindParam(N);
        Kept.emplace_back(Old ? Old->Name() : N, Old ? Old->DataType() : ftUnknown, Old ? Old->Value() : Variant());
    }
    FParams->Clear();
    for (const auto& [N, Type, V] : Kept) FParams->AddParam(N, Type)->SetValue(V);
}

std::string TQuery::SQLText() const
{
    std::string Text;
    // Lines are joined with '\n', with no trailing newline.
    for (size_t I = 0; I < FSQL.size(); ++I) Text += (I ? "\n" : "") + FSQL[I];
    return Text;
}

// Splits on '\n' and strips one trailing '\r' per line. For example, "a\r\nb\n" gives
// {"a","b",""}, and SQLText then returns "a\nb\n".
void TQuery::SetSQLText(const std::string& Text)
{
    std::vector<std::string> Lines;
    size_t Start = 0;
    while (true) {
        const size_t End = Text.find('\n', Start);
        std::string Line = Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        Lines.push_back(Line);
        if (End == std::string::npos) break;
        Start = End + 1;
    }
    SetSQL(Lines);
}

TParam* TQuery::ParamByName(const std::string& Name) const
{
    TParam* P = FParams->FindParam(Name);
    // Raises instead of returning null.
    if (!P) DatabaseError("Parameter '" + Name + "' not found");
    return P;
}

// Queries run only through an alias or a TDatabase name, never a bare file. Every parameter is
// converted with TypedValue before connecting, in collection order, so a bad value fails before
// any connection is made.
void TQuery::InternalOpen()
{
    if (Trim(SQLText()).empty()) DatabaseError("Cannot open query: no SQL given");
    if (DatabaseName().empty()) DatabaseError("Cannot open query: no DatabaseName given");
    if (!UsesAlias()) DatabaseError("Cannot open query: DatabaseName '" + DatabaseName() + "' is no alias");
    try {
        std::vector<dbdriver::TBoundParam> Bound;
        for (int I = 0; I < FParams->Count(); ++I) {
            const TParam* P = FParams->Items(I);
            Bound.push_back(dbdriver::TBoundParam{P->Name(), P->DataType(), P->TypedValue()});
        }
        FConnection = AliasConnection();
        FCursor = FConnection->OpenQuery(SQLText(), Bound, [this](const std::string& M) { Warn(M); });
    } catch (const EDatabaseError& E) {
        if (!Name().empty() && E.Message().rfind(Name() + ": ", 0) == 0) throw;
        DatabaseError(E.Message());
    }
    AddCursorFields();
}

// Collects Root itself if it is a query, plus the queries Root lists as its components. Each query
// that has the parameter gets the text, and open queries are reopened so the new value takes
// effect. A bad value raises with that query's name and stops the loop, leaving earlier queries
// already changed. The function returns how many queries were set, 0 when none has the name.
int SetQueryParam(TComponent& Root, const std::string& Name, const std::string& Text)
{
    std::vector<TQuery*> Queries;
    if (auto* Q = dynamic_cast<TQuery*>(&Root)) Queries.push_back(Q);
    for (int I = 0; I < Root.ComponentCount(); ++I)
        if (auto* Q = dynamic_cast<TQuery*>(Root.Components(I))) Queries.push_back(Q);
    int Count = 0;
    for (TQuery* Q : Queries) {
        TParam* P = Q->FindParam(Name);
        if (!P) continue;
        try {
            P->SetAsText(Text);
        } catch (const EDatabaseError& E) {
            Q->DatabaseError(E.Message());
        }
        if (Q->Active()) {
            Q->Close();
            Q->Open();
        }
        ++Count;
    }
    return Count;
}

}  // namespace vela
