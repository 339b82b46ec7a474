// Data sets and fields: a forward-reading cursor over records whose fields are read by name.
//
// A data set is walked with
//
//     DataSet.First();
//     while (!DataSet.Eof()) {
//         ... DataSet.FieldByName("Salary")->DisplayText() ...
//         DataSet.Next();
//     }
//
// Only the current record is held in memory. Every error is an EDatabaseError whose message starts
// with the data set's name ("Table1: Field 'Salry' not found"); a field value that cannot be
// converted raises EConvertError naming the field.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Variants.h"

namespace vela {

enum TFieldType : uint8_t {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftDate,
    ftTime,
    ftDateTime,
    ftBlob,
    ftMemo,
    ftFixedChar,
    ftWideString,
};

// The value names of TFieldType ("ftString", ...), by ordinal.
const TEnumInfo& TFieldTypeInfo();
std::string FieldTypeName(TFieldType Type);

class TDataSet;

// One column of a data set. A field reads the data set's current record; it holds no value of its
// own. Fields are made when the data set opens and destroyed when it closes.
//
// Value kinds by DataType: ftInteger, ftSmallint → integer; ftFloat → double; ftCurrency →
// Currency; ftDate, ftTime, ftDateTime → date (Variant::FromDate); ftBoolean → bool; the string
// types, ftMemo and ftBlob → string; a null value → Null. A stored value that does not fit the
// field's type is given as it was stored (TTable in DBTables.h lists what converts).
class TField : public TPersistent {
    VELA_CLASS(TField)
public:
    TField(TDataSet* ADataSet, std::string AFieldName, TFieldType ADataType, int AFieldNo);

    TDataSet* DataSet() const { return FDataSet; }
    const std::string& FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    // Position in the record, from 1.
    int FieldNo() const { return FFieldNo; }

    // The value in the current record; Null when the field is null or the data set is empty.
    Variant Value() const;
    bool IsNull() const;

    // The raw value as text: integer "1234", float "0.5", currency "1234.5", date "2024-05-06",
    // time "08:30:00", date and time "2024-05-06 08:30:00", Boolean "True"/"False", Null "".
    std::string AsString() const;
    // Conversions of the value; EConvertError naming the field when it has no such form.
    // Null gives 0, False, 0.0.
    int64_t AsInteger() const;
    long double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    Currency AsCurrency() const;

    // The value as shown to a reader. With a DisplayFormat: numbers (ftSmallint, ftInteger,
    // ftFloat, ftCurrency) by FormatFloat, dates and times by FormatDateTime, Booleans by
    // "text for true;text for false". Without one: currency as money, FormatFloat("$#,##0.00")
    // (so -1234.5 shows "-$1,234.50"); floats by FloatToStr; dates yyyy-mm-dd, times hh:nn:ss,
    // dates with times yyyy-mm-dd hh:nn:ss; a blob "(Blob)"; everything else as AsString.
    // A null value shows "".
    std::string DisplayText() const;
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& Value) { FDisplayFormat = Value; }

    // "Table1.Salary"
    std::string GetNamePath() const override;

private:
    const Variant& CurrentValue() const;
    [[noreturn]] void ConvertError(const Exception& E) const;

    TDataSet* FDataSet;
    std::string FFieldName;
    TFieldType FDataType;
    int FFieldNo;
    std::string FDisplayFormat;
};

// The fields of an open data set, in record order.
class TFields {
public:
    explicit TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}
    int Count() const { return static_cast<int>(FList.size()); }
    // The field at Index (from 0); EDatabaseError when out of range.
    TField* Fields(int Index) const;
    TField* operator[](int Index) const { return Fields(Index); }
    // The field of that name (case-insensitive), or nullptr.
    TField* FindField(const std::string& FieldName) const;
    // As FindField; the data set's error "Field 'X' not found" when there is none.
    TField* FieldByName(const std::string& FieldName) const;

    auto begin() const { return FList.begin(); }
    auto end() const { return FList.end(); }

private:
    friend class TDataSet;
    TDataSet* FDataSet;
    std::vector<std::unique_ptr<TField>> FList;
};

// A data set: opens, walks its records forward and gives their field values. Abstract; a class
// such as TTable supplies the records through the Internal... operations.
//
// Position: after Open or First the first record is current (Bof true); Next moves on; Next on
// the last record sets Eof and leaves the last record current. An empty data set has Bof and Eof
// both true and every field Null. A closed data set has no fields and reads as Bof and Eof.
// Setting Active while the component is being read from a form is remembered and applied in
// Loaded, once the whole form has been read; an error there passes to whoever reads the form.
class TDataSet : public TComponent {
    VELA_CLASS(TDataSet)
public:
    explicit TDataSet(TComponent* AOwner);
    // A derived class closes the data set in its own destructor.
    ~TDataSet() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    // Opening an open data set and closing a closed one do nothing.
    void Open();
    void Close();

    void First();
    void Next();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const { return FActive && FRecNo == 0; }
    // The number of records; asked of the source once per open (a table counts them with a query).
    int64_t RecordCount() const;
    // The current record's position from 1; 0 when the data set is empty or closed.
    int64_t RecNo() const { return FRecNo; }

    TFields& Fields() { return FFields; }
    const TFields& Fields() const { return FFields; }
    int FieldCount() const { return FFields.Count(); }
    // The field of that name (case-insensitive); the data set's error naming the field when none.
    TField* FieldByName(const std::string& FieldName) const;
    // The field of that name, or nullptr.
    TField* FindField(const std::string& FieldName) const;
    // The value of the named field in the current record; Null for a null value; the same error
    // as FieldByName for an unknown name.
    Variant GetFieldValue(const std::string& FieldName) const;

    // Right after Next has moved to a new record, shows the record before it again (its field
    // values) until called with false; First, Next and Close end it too. A report prints the
    // footer of a group this way, once it has read the record that starts the next group.
    void ShowPriorRecord(bool Show);
    // Raises EDatabaseError with Message, after "Name: " when the component has a name.
    [[noreturn]] void DatabaseError(const std::string& Message) const;

    void Loaded() override;

protected:
    // Prepares the source and describes its fields with AddField, in record order. Errors are
    // raised with DatabaseError; the data set stays closed and InternalClose is called.
    virtual void InternalOpen() = 0;
    // Releases the source. Must not throw.
    virtual void InternalClose() noexcept = 0;
    // Positions the source before its first record.
    virtual void InternalFirst() = 0;
    // Reads the next record into Values (one value per field, resized by the caller); false when
    // there is no further record.
    virtual bool InternalNext(std::vector<Variant>& Values) = 0;
    virtual int64_t InternalRecordCount() const = 0;

    TField* AddField(const std::string& FieldName, TFieldType DataType);
    // DatabaseError("Cannot perform this operation on a closed data set") when closed.
    void CheckActive() const;

private:
    friend class TField;
    bool Fetch();  // reads the next record into FBuffer; false at the end

    TFields FFields;
    std::vector<Variant> FBuffer;  // the current record
    std::vector<Variant> FSpare;   // the record being read
    bool FActive = false;
    bool FStreamedActive = false;
    bool FBof = true;
    bool FEof = true;
    bool FMoved = false;  // the source has gone past the first record since it was positioned
    bool FShowingPrior = false;
    int64_t FRecNo = 0;
    mutable int64_t FRecordCount = -1;
};

}  // namespace vela
