// Fields: types from declared column types, values as variants, text, display and conversions.
#include <gtest/gtest.h>

#include "DbTestUtil.h"

using namespace vela;

namespace {

using namespace dbtest;

struct TColumn {
    std::string Declared;
    std::string Stored;  // an SQL expression
};

class Fields : public TempDirTest {
protected:
    // A table T with columns c0, c1, ... of the given declared types, one record of the stored
    // values and then one record of NULLs; opened at its first record.
    TTable& OpenRow(const std::vector<TColumn>& Columns)
    {
        std::string Create = "CREATE TABLE T (", Values, Nulls;
        for (size_t I = 0; I < Columns.size(); ++I) {
            const std::string Sep = I ? ", " : "";
            Create += Sep + "c" + std::to_string(I) + " " + Columns[I].Declared;
            Values += Sep + Columns[I].Stored;
            Nulls += Sep + "NULL";
        }
        MakeDb(Dir / "T.db",
               Create + "); INSERT INTO T VALUES (" + Values + "); INSERT INTO T VALUES (" + Nulls + ");");
        Table = std::make_unique<TTable>(nullptr);
        Table->SetName("Table1");
        Table->SetDatabaseName(Dir.string());
        Table->SetTableName("T.db");
        Table->Open();
        return *Table;
    }
    std::unique_ptr<TTable> Table;
};

TEST_F(Fields, TypesFollowTheDeclaredColumnTypes)
{
    const std::vector<std::pair<std::string, TFieldType>> Cases = {
        {"INTEGER", ftInteger},
        {"BIGINT", ftInteger},
        {"SMALLINT", ftSmallint},
        {"tinyint", ftSmallint},
        {"VARCHAR(20)", ftString},
        {"CHAR(4)", ftString},
        {"TEXT", ftString},
        {"FIXEDCHAR(3)", ftFixedChar},
        {"NVARCHAR(10)", ftWideString},
        {"NCHAR(2)", ftWideString},
        {"WIDESTRING", ftWideString},
        {"REAL", ftFloat},
        {"FLOAT", ftFloat},
        {"DOUBLE PRECISION", ftFloat},
        {"NUMERIC", ftFloat},
        {"DECIMAL(10,2)", ftFloat},
        {"MONEY", ftCurrency},
        {"SmallMoney", ftCurrency},
        {"CURRENCY", ftCurrency},
        {"DATE", ftDate},
        {"TIME", ftTime},
        {"DATETIME", ftDateTime},
        {"TIMESTAMP", ftDateTime},
        {"BOOLEAN", ftBoolean},
        {"BOOL", ftBoolean},
        {"MEMO", ftMemo},
        {"CLOB", ftMemo},
        {"BLOB", ftBlob},
        {"", ftString},
        {"GEOMETRY", ftString},
        // The special names win over the affinity words they contain.
        {"INTEGER MONEY", ftCurrency},
        {"DATETIME TEXT", ftDateTime},
        {"BOOL INT", ftBoolean},
    };
    std::vector<TColumn> Columns;
    for (const auto& C : Cases) Columns.push_back({C.first, "NULL"});
    TTable& T = OpenRow(Columns);
    ASSERT_EQ(T.FieldCount(), static_cast<int>(Cases.size()));
    for (size_t I = 0; I < Cases.size(); ++I) {
        TField* F = T.Fields()[static_cast<int>(I)];
        EXPECT_EQ(F->FieldName(), "c" + std::to_string(I));
        EXPECT_EQ(F->FieldNo(), static_cast<int>(I) + 1);
        EXPECT_EQ(FieldTypeName(F->DataType()), FieldTypeName(Cases[I].second))
            << "declared '" << Cases[I].first << "'";
    }
}

struct TValueCase {
    TColumn Column;
    Variant Expected;
    TVarType Kind;
    std::string AsString;
    std::string DisplayText;
    Variant Different;  // a value that must not compare equal
};

TDateTime Day(int Y, int M, int D) { return EncodeDate(Y, M, D); }

TEST_F(Fields, ValuesByTypeCompareAsVariantsAndShowAsText)
{
    const TDateTime May6 = Day(2024, 5, 6);
    const TDateTime HalfPast8 = EncodeTime(8, 30, 0, 0);
    const std::vector<TValueCase> Cases = {
        {{"INTEGER", "1234"}, 1234, TVarType::varInteger, "1234", "1234", 1235},
        {{"INTEGER", "'77'"}, 77, TVarType::varInteger, "77", "77", "77"},  // a string is never a number
        {{"INTEGER", "2.5"}, 2.5, TVarType::varDouble, "2.5", "2.5", 2},    // does not fit: given as stored
        {{"SMALLINT", "-7"}, -7, TVarType::varInteger, "-7", "-7", 7},
        {{"REAL", "0.5"}, 0.5, TVarType::varDouble, "0.5", "0.5", 0.25},
        {{"DOUBLE", "3"}, 3.0, TVarType::varDouble, "3", "3", 3.5},
        {{"NUMERIC", "'12.75'"}, 12.75, TVarType::varDouble, "12.75", "12.75", 12.7},
        {{"MONEY", "1234.5"}, Currency{12345000}, TVarType::varCurrency, "1234.5", "$1,234.50", Currency{12345001}},
        {{"MONEY", "-1234.5"}, Currency{-12345000}, TVarType::varCurrency, "-1234.5", "-$1,234.50", Currency{12345000}},
        {{"CURRENCY", "0.29"}, Currency{2900}, TVarType::varCurrency, "0.29", "$0.29", Currency{2899}},
        {{"MONEY", "1234.56789"},
         Currency{12345679},
         TVarType::varCurrency,
         "1234.5679",
         "$1,234.57",
         Currency{12345678}},
        {{"MONEY", "250"}, Currency{2500000}, TVarType::varCurrency, "250", "$250.00", 249},
        {{"MONEY", "1234567.005"},
         Currency{12345670050},
         TVarType::varCurrency,
         "1234567.005",
         "$1,234,567.01",
         1234567},
        {{"DATE", "'2024-05-06'"},
         Variant::FromDate(May6),
         TVarType::varDate,
         "2024-05-06",
         "2024-05-06",
         Variant::FromDate(May6 + 1)},
        {{"DATE", "2460436.5"}, Variant::FromDate(May6), TVarType::varDate, "2024-05-06", "2024-05-06", "2024-05-06"},
        {{"DATE", "1715000000"},
         Variant::FromDate(May6),
         TVarType::varDate,
         "2024-05-06",
         "2024-05-06",
         Variant::FromDate(May6 + 0.5)},  // Unix time 12:53:20 that day, the date part only
        {{"TIME", "'08:30:00'"},
         Variant::FromDate(HalfPast8),
         TVarType::varDate,
         "08:30:00",
         "08:30:00",
         Variant::FromDate(HalfPast8 + EncodeTime(0, 0, 1, 0))},
        {{"TIME", "'2024-05-06 08:30:00'"},
         Variant::FromDate(HalfPast8),
         TVarType::varDate,
         "08:30:00",
         "08:30:00",
         Variant::FromDate(May6 + HalfPast8)},
        {{"DATETIME", "'2024-05-06 08:30:00'"},
         Variant::FromDate(May6 + HalfPast8),
         TVarType::varDate,
         "2024-05-06 08:30:00",
         "2024-05-06 08:30:00",
         Variant::FromDate(May6)},
        {{"TIMESTAMP", "'2024-05-06T08:30'"},
         Variant::FromDate(May6 + HalfPast8),
         TVarType::varDate,
         "2024-05-06 08:30:00",
         "2024-05-06 08:30:00",
         "2024-05-06T08:30"},
        {{"DATETIME", "'2024-05-06'"},
         Variant::FromDate(May6),
         TVarType::varDate,
         "2024-05-06 00:00:00",
         "2024-05-06 00:00:00",
         Variant::FromDate(May6 + HalfPast8)},
        {{"DATE", "'2024-13-45'"}, "2024-13-45", TVarType::varString, "2024-13-45", "2024-13-45", Variant()},
        {{"BOOLEAN", "1"}, true, TVarType::varBoolean, "True", "True", false},
        {{"BOOL", "'no'"}, false, TVarType::varBoolean, "False", "False", 0},
        {{"VARCHAR(20)", "'Smith'"}, "Smith", TVarType::varString, "Smith", "Smith", "smith"},
        {{"CHAR(4)", "42"}, "42", TVarType::varString, "42", "42", 42},
        {{"", "42"}, "42", TVarType::varString, "42", "42", "42 "},
        {{"NVARCHAR(10)", "'Zoë'"}, "Zoë", TVarType::varString, "Zoë", "Zoë", "Zoe"},
        {{"MEMO", "'one' || char(13) || 'two'"}, "one\rtwo", TVarType::varString, "one\rtwo", "one\rtwo", "one two"},
        {{"BLOB", "x'00ff41'"},
         std::string("\0\xff"
                     "A",
                     3),
         TVarType::varString,
         std::string("\0\xff"
                     "A",
                     3),
         "(Blob)",
         std::string("\0\xff", 2)},
    };
    std::vector<TColumn> Columns;
    for (const auto& C : Cases) Columns.push_back(C.Column);
    TTable& T = OpenRow(Columns);

    for (size_t I = 0; I < Cases.size(); ++I) {
        const TValueCase& C = Cases[I];
        const std::string Name = "c" + std::to_string(I);
        SCOPED_TRACE(C.Column.Declared + " " + C.Column.Stored);
        const Variant V = T.GetFieldValue(Name);
        EXPECT_EQ(V.VarType(), C.Kind);
        EXPECT_EQ(VarCmp(V, C.Expected), vrEqual) << V.AsString();
        EXPECT_NE(VarCmp(V, C.Different), vrEqual);
        EXPECT_NE(VarCmp(V, Null), vrEqual);
        EXPECT_EQ(VarCmp(V, T.FieldByName(Name)->Value()), vrEqual);
        EXPECT_FALSE(T.FieldByName(Name)->IsNull());
        EXPECT_EQ(T.FieldByName(Name)->AsString(), C.AsString);
        EXPECT_EQ(T.FieldByName(Name)->DisplayText(), C.DisplayText);
    }

    // The second record is all NULL: Null equals Null and nothing else.
    T.Next();
    ASSERT_FALSE(T.Eof());
    for (size_t I = 0; I < Cases.size(); ++I) {
        const std::string Name = "c" + std::to_string(I);
        TField* F = T.FieldByName(Name);
        F->SetDisplayFormat("#,##0.00");
        EXPECT_TRUE(F->IsNull()) << Name;
        EXPECT_TRUE(T.GetFieldValue(Name).IsNull());
        EXPECT_EQ(VarCmp(T.GetFieldValue(Name), Null), vrEqual);
        EXPECT_EQ(VarCmp(T.GetFieldValue(Name), Cases[I].Expected), vrNotEqual);
        EXPECT_EQ(F->AsString(), "");
        EXPECT_EQ(F->DisplayText(), "");
        EXPECT_EQ(F->AsInteger(), 0);
        EXPECT_FALSE(F->AsBoolean());
    }
}

TEST_F(Fields, DisplayFormatFormatsNumbersDatesAndBooleans)
{
    struct TCase {
        TColumn Column;
        std::string Format;
        std::string Shown;
    };
    const std::vector<TCase> Cases = {
        {{"MONEY", "1234.5"}, "#,##0.00", "1,234.50"},
        {{"MONEY", "-5"}, "", "-$5.00"},
        {{"MONEY", "0"}, "", "$0.00"},
        {{"MONEY", "-5"}, "0.00;(0.00)", "(5.00)"},
        {{"INTEGER", "42"}, "000", "042"},
        {{"SMALLINT", "1234567"}, "#,##0", "1,234,567"},
        {{"REAL", "0.125"}, "0.00", "0.13"},
        {{"REAL", "1e20"}, "", "1E20"},
        {{"DATE", "'2024-05-06'"}, "dd/mm/yyyy", "06/05/2024"},
        {{"DATETIME", "'2024-05-06 14:05:00'"}, "d mmm yyyy h:nn am/pm", "6 May 2024 2:05 pm"},
        {{"TIME", "'08:30:00'"}, "hh.nn", "08.30"},
        {{"BOOLEAN", "1"}, "Yes;No", "Yes"},
        {{"BOOLEAN", "0"}, "Yes;No", "No"},
        {{"VARCHAR(5)", "'abc'"}, "0.00", "abc"},  // strings have no display format
        {{"INTEGER", "'n/a'"}, "000", "n/a"},      // a value that did not convert shows as stored
    };
    std::vector<TColumn> Columns;
    for (const auto& C : Cases) Columns.push_back(C.Column);
    TTable& T = OpenRow(Columns);
    for (size_t I = 0; I < Cases.size(); ++I) {
        TField* F = T.Fields()[static_cast<int>(I)];
        F->SetDisplayFormat(Cases[I].Format);
        EXPECT_EQ(F->DisplayText(), Cases[I].Shown) << Cases[I].Column.Declared << " " << Cases[I].Column.Stored;
    }
}

TEST_F(Fields, ConversionsAndConversionErrorsNameTheField)
{
    TTable& T = OpenRow({{"INTEGER", "'abc'"},
                         {"DATE", "'garbage'"},
                         {"VARCHAR(9)", "'maybe'"},
                         {"MONEY", "'lots'"},
                         {"VARCHAR(9)", "' 12 '"},
                         {"DATE", "'2024-05-06'"},
                         {"BOOLEAN", "'TRUE'"},
                         {"MONEY", "12.5"},
                         {"REAL", "2.5"}});
    auto ExpectError = [&](auto Convert, const std::string& Field) {
        try {
            Convert(T.FieldByName(Field));
            ADD_FAILURE() << "no error for " << Field;
        } catch (const EConvertError& E) {
            EXPECT_NE(E.Message().find("Table1: Field '" + Field + "'"), std::string::npos) << E.Message();
        }
    };
    ExpectError([](TField* F) { return F->AsInteger(); }, "c0");
    ExpectError([](TField* F) { return F->AsFloat(); }, "c0");
    ExpectError([](TField* F) { return F->AsDateTime(); }, "c1");
    ExpectError([](TField* F) { return F->AsBoolean(); }, "c2");
    ExpectError([](TField* F) { return F->AsCurrency(); }, "c3");

    EXPECT_EQ(T.FieldByName("c4")->AsInteger(), 12);
    EXPECT_EQ(T.FieldByName("c5")->AsDateTime(), EncodeDate(2024, 5, 6));
    EXPECT_TRUE(T.FieldByName("c6")->AsBoolean());
    EXPECT_EQ(T.FieldByName("c7")->AsCurrency().Scaled, 125000);
    EXPECT_EQ(T.FieldByName("c7")->AsFloat(), 12.5L);
    EXPECT_EQ(T.FieldByName("c8")->AsCurrency().Scaled, 25000);
    EXPECT_EQ(T.FieldByName("c8")->AsInteger(), 3);  // rounds half away from zero
}

}  // namespace
