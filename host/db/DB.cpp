/*
 * Implements fields and data sets. A TField reads its value from its data set's current-record
 * buffer by its 1-based field number, and converts or formats that value. TFields owns the fields
 * and finds them by index or by name. TDataSet::Open calls InternalOpen, sizes a current and a
 * spare buffer to the fields that exist afterwards, and reads the first record. Next reads into
 * the spare buffer and swaps, so the record before the current one stays available to
 * ShowPriorRecord. Close discards the fields and both buffers, so TField pointers must not be used
 * after a Close.
 */
#include "DB.h"

#include "DateUtils.h"

namespace vela {

// The names are listed in TFieldType's order, which NameOf relies on to map each value to its
// name.
const TEnumInfo& TFieldTypeInfo()
{
    static const TEnumInfo Info{
        "TFieldType",
        {"ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftBoolean", "ftFloat", "ftCurrency", "ftDate", "ftTime",
         "ftDateTime", "ftBlob", "ftMemo", "ftFixedChar", "ftWideString"}};
    return Info;
}

std::string FieldTypeName(TFieldType Type) { return TFieldTypeInfo().NameOf(Type); }

// ---- TField ---------------------------------------------------------------------------------

const TClassInfo& TField::StaticClass()
{
    // DisplayFormat is the only property TField publishes here.
    static const TClassInfo Info = TClassBuilder<TField>("TField", &TPersistent::StaticClass())
                                       .Str("DisplayFormat", &TField::DisplayFormat, &TField::SetDisplayFormat);
    return Info;
}

TField::TField(TDataSet* ADataSet, std::string AFieldName, TFieldType ADataType, int AFieldNo)
    : FDataSet(ADataSet), FFieldName(std::move(AFieldName)), FDataType(ADataType), FFieldNo(AFieldNo)
{
}

const Variant& TField::CurrentValue() const
{
    static const Variant NullValue;
    // AddField numbers fields from 1, so field 1 reads FBuffer[0]. When there is no data set, or a
    // closed one with an empty buffer, the bound check returns the shared null Variant.
    const auto Index = static_cast<size_t>(FFieldNo - 1);
    if (!FDataSet || Index >= FDataSet->FBuffer.size()) return NullValue;
    return FDataSet->FBuffer[Index];
}

Variant TField::Value() const { return CurrentValue(); }

bool TField::IsNull() const { return CurrentValue().IsNull(); }

// This always throws, so the As* methods' catch blocks never fall off their end. For a data set
// named Parts the message reads "Parts: Field 'Price': …".
void TField::ConvertError(const Exception& E) const
{
    std::string Msg = "Field '" + FFieldName + "': " + E.Message();
    if (FDataSet && !FDataSet->Name().empty()) Msg = FDataSet->Name() + ": " + Msg;
    throw EConvertError(Msg);
}

std::string TField::AsString() const
{
    const Variant& V = CurrentValue();
    // The field type picks the text for a date value: ftDate shows only the date, ftTime only the
    // time, and any other type shows both, joined by a space.
    if (V.VarType() == TVarType::varDate) {
        const TDateTime D = V.AsDateTime();
        switch (FDataType) {
        case ftDate: return DateToStr(D);
        case ftTime: return TimeToStr(D);
        default: return DateToStr(D) + " " + TimeToStr(D);
        }
    }
    return V.AsString();
}

int64_t TField::AsInteger() const
{
    try {
        return CurrentValue().AsInteger();
    } catch (const Exception& E) {
        ConvertError(E);
    }
}

long double TField::AsFloat() const
{
    try {
        return CurrentValue().AsFloat();
    } catch (const Exception& E) {
        ConvertError(E);
    }
}

bool TField::AsBoolean() const
{
    try {
        return CurrentValue().AsBoolean();
    } catch (const Exception& E) {
        ConvertError(E);
    }
}

TDateTime TField::AsDateTime() const
{
    try {
        return CurrentValue().AsDateTime();
    } catch (const Exception& E) {
        ConvertError(E);
    }
}

Currency TField::AsCurrency() const
{
    try {
        return CurrentValue().AsCurrency();
    } catch (const Exception& E) {
        ConvertError(E);
    }
}

// Null shows as empty text. If the value's kind does not match the field type, the method falls
// back to AsString. ftSmallint and ftInteger with no DisplayFormat also end in AsString.
std::string TField::DisplayText() const
{
    const Variant& V = CurrentValue();
    if (V.IsNull()) return "";
    const TVarType Kind = V.VarType();
    switch (FDataType) {
    case ftSmallint:
    case ftInteger:
    case ftFloat:
    case ftCurrency:
        if (Kind != TVarType::varInteger && Kind != TVarType::varDouble && Kind != TVarType::varCurrency) break;
        if (!FDisplayFormat.empty()) return FormatFloat(FDisplayFormat, V.AsFloat());
        // With no DisplayFormat, currency uses a fixed two-decimal format with grouping.
        if (FDataType == ftCurrency) return FormatFloat("$#,##0.00", V.AsFloat());
        if (FDataType == ftFloat) return FloatToStr(V.AsFloat());
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (Kind != TVarType::varDate) break;
        if (!FDisplayFormat.empty()) return FormatDateTime(FDisplayFormat, V.AsDateTime());
        break;
    case ftBoolean:
        // A DisplayFormat of "Yes;No" shows Yes for true and No for false. A format without a
        // semicolon, such as "Yes", shows empty text for false.
        if (Kind == TVarType::varBoolean && !FDisplayFormat.empty()) {
            const size_t Semi = FDisplayFormat.find(';');
            const std::string TrueText = FDisplayFormat.substr(0, Semi);
            const std::string FalseText = Semi == std::string::npos ? "" : FDisplayFormat.substr(Semi + 1);
            return V.AsBoolean() ? TrueText : FalseText;
        }
        break;
    // Any non-null blob shows this placeholder and never its contents.
    case ftBlob: return "(Blob)";
    default: break;
    }
    return AsString();
}

std::string TField::GetNamePath() const
{
    if (FDataSet && !FDataSet->Name().empty()) return FDataSet->Name() + "." + FFieldName;
    return FFieldName;
}

// ---- TFields --------------------------------------------------------------------------------

TField* TFields::Fields(int Index) const
{
    // An index outside the list raises EDatabaseError through the data set, so no invalid pointer
    // is ever returned.
    if (Index < 0 || Index >= Count())
        FDataSet->DatabaseError("Field index " + IntToStr(Index) + " out of range (" + IntToStr(Count()) + " fields)");
    return FList[static_cast<size_t>(Index)].get();
}

TField* TFields::FindField(const std::string& FieldName) const
{
    // Comparison ignores case, and with duplicate names the first field added wins.
    for (const auto& F : FList)
        if (SameText(F->FieldName(), FieldName)) return F.get();
    return nullptr;
}

TField* TFields::FieldByName(const std::string& FieldName) const
{
    TField* F = FindField(FieldName);
    if (!F) FDataSet->DatabaseError("Field '" + FieldName + "' not found");
    return F;
}

// ---- TDataSet -------------------------------------------------------------------------------

const TClassInfo& TDataSet::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TDataSet>("TDataSet", &TComponent::StaticClass());
    return Info;
}

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner), FFields(this) {}

TDataSet::~TDataSet() = default;

void TDataSet::DatabaseError(const std::string& Message) const
{
    throw EDatabaseError(Name().empty() ? Message : Name() + ": " + Message);
}

void TDataSet::CheckActive() const
{
    if (!FActive) DatabaseError("Cannot perform this operation on a closed data set");
}

void TDataSet::SetActive(bool Value)
{
    // While the component is loading, Active is only remembered. Loaded opens the data set after
    // every streamed property is set.
    if (HasState(csLoading)) {
        FStreamedActive = Value;
        return;
    }
    if (Value)
        Open();
    else
        Close();
}

void TDataSet::Loaded()
{
    TComponent::Loaded();
    if (FStreamedActive) {
        FStreamedActive = false;
        Open();
    }
}

TField* TDataSet::AddField(const std::string& FieldName, TFieldType DataType)
{
    // The number is Count()+1, which is the 1-based number CurrentValue subtracts 1 from.
    FFields.FList.push_back(std::make_unique<TField>(this, FieldName, DataType, FFields.Count() + 1));
    return FFields.FList.back().get();
}

void TDataSet::Open()
{
    if (FActive) return;
    try {
        InternalOpen();
    } catch (...) {
        // If opening fails, the partly opened source is closed and any fields it added are
        // dropped, so the data set stays inactive.
        InternalClose();
        FFields.FList.clear();
        throw;
    }
    FActive = true;
    FRecordCount = -1;
    const size_t N = FFields.FList.size();
    FBuffer.assign(N, Variant());
    FSpare.assign(N, Variant());
    // FMoved forces the First below to position the source and read the first record.
    FMoved = true;
    try {
        First();
    } catch (...) {
        // If reading the first record fails, the open is undone.
        Close();
        throw;
    }
}

void TDataSet::ShowPriorRecord(bool Show)
{
    // After a Next, the record before the current one is still in the spare buffer.
    if (Show == FShowingPrior || (Show && (!FActive || FEof || FRecNo < 2 || FSpare.size() != FBuffer.size()))) return;
    FBuffer.swap(FSpare);
    FShowingPrior = Show;
}

void TDataSet::Close()
{
    if (!FActive) return;
    FShowingPrior = false;
    InternalClose();
    FActive = false;
    FFields.FList.clear();
    FBuffer.clear();
    FSpare.clear();
    FBof = FEof = true;
    FRecNo = 0;
    FRecordCount = -1;
}

bool TDataSet::Fetch()
{
    // On failure the current buffer is left untouched. On success the old current record becomes
    // the spare.
    if (!InternalNext(FSpare)) return false;
    FBuffer.swap(FSpare);
    return true;
}

void TDataSet::First()
{
    CheckActive();
    ShowPriorRecord(false);
    // Right after Open, or on an empty source, First costs no re-read. FEof is true only when
    // there was no record.
    if (!FMoved) {
        // The source is still just past the first record (or empty): nothing to re-read.
        FBof = true;
        FEof = FRecNo == 0;
        return;
    }
    FMoved = true;  // stays so when positioning fails, so the next First starts over
    InternalFirst();
    const bool Found = Fetch();
    FMoved = false;
    FBof = true;
    FEof = !Found;
    FRecNo = Found ? 1 : 0;
    // On an empty source the buffer is emptied so that every field reads null.
    if (!Found)
        for (Variant& V : FBuffer) V = Variant();
}

void TDataSet::Next()
{
    CheckActive();
    ShowPriorRecord(false);
    if (FEof) return;
    FMoved = true;
    if (Fetch()) {
        ++FRecNo;
        FBof = false;
    } else {
        FEof = true;
    }
}

int64_t TDataSet::RecordCount() const
{
    CheckActive();
    // The count is computed once and cached until Open or Close resets it to -1.
    if (FRecordCount < 0) FRecordCount = InternalRecordCount();
    return FRecordCount;
}

TField* TDataSet::FieldByName(const std::string& FieldName) const { return FFields.FieldByName(FieldName); }

TField* TDataSet::FindField(const std::string& FieldName) const { return FFields.FindField(FieldName); }

Variant TDataSet::GetFieldValue(const std::string& FieldName) const { return FieldByName(FieldName)->Value(); }

}  // namespace vela
