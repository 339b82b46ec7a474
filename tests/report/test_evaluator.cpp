#include <gtest/gtest.h>

#include <map>

#include "QREvaluator.h"
#include "SysUtils.h"

namespace {

struct TCase {
    const char* Expression;
    TQREvResultType Kind;
    const char* Text;  // AsText of the result; for errors, a part of the message
};

// A record of fields the expressions may name.
std::optional<TQREvResult> Fields(const std::string& Name)
{
    static const std::map<std::string, TQREvResult> Values = {
        {"NAME", TQREvResult::Str("Smith")},   {"SALARY", TQREvResult::Dbl(1234.5)},
        {"QTY", TQREvResult::Int(7)},          {"ACTIVE", TQREvResult::Bool(true)},
        {"TABLE2.CITY", TQREvResult::Str("Lyon")},
    };
    if (UpperCase(Name) == "BROKEN") throw EDatabaseError("Table1: Field 'BROKEN' cannot be read");
    auto It = Values.find(UpperCase(Name));
    if (It == Values.end()) return std::nullopt;
    return It->second;
}

TEST(Expressions, LanguageTable)
{
    const TCase Cases[] = {
        {"1 + 2 * 3", resInt, "7"},
        {"(1 + 2) * 3", resInt, "9"},
        {"7 / 2", resDouble, "3.5"},
        {"6 / 3", resDouble, "2"},
        {"7 - 10", resInt, "-3"},
        {"-QTY * 2", resInt, "-14"},
        {"2147483647 + 1", resDouble, "2147483648"},
        {"1.5 + 1", resDouble, "2.5"},
        {"'It''s' + ' ' + Name", resString, "It's Smith"},
        {"True", resBool, "True"},
        {"NOT 1 = 2", resBool, "True"},
        {"1 < 2 AND 'a' < 'b' OR False", resBool, "True"},
        {"NOT True OR True", resBool, "True"},
        {"'abc' = 'ABC'", resBool, "False"},
        {"Qty >= 7.0", resBool, "True"},
        {"Active <> False", resBool, "True"},
        {"IF(Qty > 5, 'many', 'few')", resString, "many"},
        {"IF(False, 1 / 0, 2)", resInt, "2"},
        {"STR(Qty) + '/' + STR(Salary)", resString, "7/1234.5"},
        {"UPPER(name) + LOWER('ABC')", resString, "SMITHabc"},
        {"COPY('Report', 2, 3)", resString, "epo"},
        {"COPY('Report', 0, 2)", resString, "Re"},
        {"COPY('Report', 9, 2)", resString, ""},
        {"COPY('héllo', 2, 2)", resString, "él"},
        {"INT(-2.7)", resInt, "-2"},
        {"FRAC(2.25)", resDouble, "0.25"},
        {"SQRT(16)", resDouble, "4"},
        {"Table2.City", resString, "Lyon"},
        {"COUNT", resInt, "0"},
        // errors: never thrown, always readable
        {"1 / 0", resError, "Division by zero"},
        {"1 + 'a'", resError, "Type mismatch"},
        {"'a' < 1", resError, "Type mismatch"},
        {"NOT 1", resError, "Type mismatch"},
        {"IF(1, 2, 3)", resError, "IF needs a Boolean"},
        {"SQRT(-1)", resError, "negative"},
        {"Nobody + 1", resError, "Unknown name Nobody"},
        {"Broken", resError, "Field 'BROKEN' cannot be read"},
        {"1 +", resError, "Unexpected end"},
        {"(1 + 2", resError, "Missing ')'"},
        {"FOO(1)", resError, "Unknown function FOO"},
        {"COPY('a', 1)", resError, "COPY takes 3 arguments"},
        {"'open", resError, "Unterminated string"},
        {"1 # 2", resError, "Unexpected character '#'"},
        {"", resError, "Empty expression"},
        {"SUM(SUM(Qty))", resError, "cannot be nested"},
        {"1 2", resError, "Unexpected '2'"},
    };
    for (const auto& C : Cases) {
        TQREvaluator E;
        E.SetResolver(Fields);
        E.SetExpression(C.Expression);
        const TQREvResult R = E.Value();
        EXPECT_EQ(R.Kind, C.Kind) << C.Expression << " gave " << R.AsText();
        if (C.Kind == resError)
            EXPECT_NE(R.StrResult.find(C.Text), std::string::npos) << C.Expression << " gave " << R.StrResult;
        else
            EXPECT_EQ(R.AsText(), C.Text) << C.Expression;
    }
}

TEST(Expressions, AggregatesAccumulateOnlyWhenAskedAndRestart)
{
    int Qty = 0;
    TQREvaluator E;
    E.SetResolver([&](const std::string& Name) -> std::optional<TQREvResult> {
        if (SameText(Name, "Qty")) return TQREvResult::Int(Qty);
        return std::nullopt;
    });
    E.SetExpression("STR(SUM(Qty)) + ' ' + STR(COUNT) + ' ' + STR(MIN(Qty)) + ' ' + STR(MAX(Qty)) + ' ' + STR(AVERAGE(Qty))");
    EXPECT_TRUE(E.HasAggregates());
    EXPECT_EQ(E.Value().AsText(), "0 0 0 0 0");
    for (int V : {4, 9, 2}) {
        Qty = V;
        E.Accumulate();
    }
    EXPECT_EQ(E.Value().AsText(), "15 3 2 9 5");
    EXPECT_EQ(E.Value().AsText(), "15 3 2 9 5");  // reading never accumulates
    E.Reset();
    Qty = 10;
    E.Accumulate();
    EXPECT_EQ(E.Value().AsText(), "10 1 10 10 10");

    TQREvaluator Bad;
    Bad.SetExpression("SUM('x')");
    Bad.Accumulate();
    EXPECT_EQ(Bad.Value().Kind, resError);
    Bad.Reset();
    EXPECT_EQ(Bad.Value().AsText(), "0");
}

}  // namespace

namespace {

// Token soup: any text gives a result (an error for most), never an exception or a crash.
TEST(Expressions, AnyTextGivesAResult)
{
    const char* const Tokens[] = {"1", "2.5", "'a'", "''", "True", "NAME", "QTY", "SALARY", "+", "-", "*", "/", "=", "<>",
                                  "<", ">=", "(", ")", ",", "AND", "OR", "NOT", "IF(", "STR(", "COPY(", "SUM(", "COUNT",
                                  "MIN(", "INT(", "SQRT(", "'", "#", "1e999", "99999999999999999999", " "};
    uint32_t Seed = 7;
    for (int Round = 0; Round < 3000; ++Round) {
        std::string Text;
        for (int N = 1 + static_cast<int>(Seed % 9); N > 0; --N) {
            Seed = Seed * 1103515245u + 12345u;
            Text += Tokens[(Seed >> 16) % (sizeof Tokens / sizeof *Tokens)];
            Text += ' ';
        }
        TQREvaluator E;
        E.SetResolver(Fields);
        E.SetExpression(Text);
        EXPECT_NO_THROW({
            E.Accumulate();
            const TQREvResult R = E.Value();
            (void)R.AsText();
        }) << Text;
    }
}

}  // namespace
