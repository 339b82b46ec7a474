/*
 * Tests TQREvaluator. An expression is set with SetExpression, and names in it are looked up
 * through a resolver given by SetResolver. Value evaluates the expression into a TQREvResult of
 * one kind, and a failure comes back as a resError result with its message in StrResult, never as
 * an exception. Aggregates change only through Accumulate and go back to zero on Reset. The tests
 * cover the language, random token text, a nesting limit of 256 levels, flat chains of 100000
 * terms, names resolved only as evaluation reaches them, and a resolver that evaluates the same
 * evaluator again.
 */
#include <gtest/gtest.h>

#include <map>

#include "QREvaluator.h"
#include "SysUtils.h"

using namespace vela;

namespace {

// Text is compared whole with AsText for a result of any other kind, but for resError it only has
// to appear somewhere in StrResult, so a case names just the telling part of a message.
struct TCase {
    const char* Expression;
    TQREvResultType Kind;
    const char* Text;  // AsText of the result; for errors, a part of the message
};

// A record of fields the expressions may name.
std::optional<TQREvResult> Fields(const std::string& Name)
{
    // Keys are upper case and the name is upper-cased before the lookup, so "Name", "name" and
    // "NAME" all give Smith, and "Table2.City" finds "TABLE2.CITY".
    static const std::map<std::string, TQREvResult> Values = {
        {"NAME", TQREvResult::Str("Smith")}, {"SALARY", TQREvResult::Dbl(1234.5)},      {"QTY", TQREvResult::Int(7)},
        {"ACTIVE", TQREvResult::Bool(true)}, {"TABLE2.CITY", TQREvResult::Str("Lyon")},
    };
    // This resolver throws on BROKEN, and the table expects "Broken" to give a resError that
    // carries the exception's message, so the evaluator has to turn a throwing resolver into an
    // error result.
    if (UpperCase(Name) == "BROKEN") throw EDatabaseError("Table1: Field 'BROKEN' cannot be read");
    auto It = Values.find(UpperCase(Name));
    // An unknown name gives nullopt, which the evaluator reports as "Unknown name ...".
    if (It == Values.end()) return std::nullopt;
    return It->second;
}

// Some rows pin rules that are easy to break: "/" always gives a floating-point result, even for 6
// / 3. An integer sum that overflows, as in 2147483647 + 1, becomes floating-point. String
// comparison is case-sensitive. IF evaluates only the branch it takes, so 1 / 0 is never reached.
// COPY counts characters rather than bytes, treats a start of 0 like 1, and gives "" past the end.
// COUNT reads 0 until something is accumulated.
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
        {"UPPER('Zoë, Łódź') + LOWER(' ΣΟΦΟΣ')", resString, "ZOË, ŁÓDŹ σοφος"},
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
    // Each case gets a fresh evaluator, so no aggregate or error state carries over from the case
    // before.
    for (const auto& C : Cases) {
        TQREvaluator E;
        E.SetResolver(Fields);
        E.SetExpression(C.Expression);
        const TQREvResult R = E.Value();
        // The streamed text shows what actually came back when the kind is wrong.
        EXPECT_EQ(R.Kind, C.Kind) << C.Expression << " gave " << R.AsText();
        if (C.Kind == resError)
            EXPECT_NE(R.StrResult.find(C.Text), std::string::npos) << C.Expression << " gave " << R.StrResult;
        else
            EXPECT_EQ(R.AsText(), C.Text) << C.Expression;
    }
}

// COUNT counts Accumulate calls, and each aggregate keeps its own running value from the Qty it
// reads at that moment.
TEST(Expressions, AggregatesAccumulateOnlyWhenAskedAndRestart)
{
    int Qty = 0;
    TQREvaluator E;
    E.SetResolver([&](const std::string& Name) -> std::optional<TQREvResult> {
        if (SameText(Name, "Qty")) return TQREvResult::Int(Qty);
        return std::nullopt;
    });
    E.SetExpression(
        "STR(SUM(Qty)) + ' ' + STR(COUNT) + ' ' + STR(MIN(Qty)) + ' ' + STR(MAX(Qty)) + ' ' + STR(AVERAGE(Qty))");
    EXPECT_TRUE(E.HasAggregates());
    // Before any Accumulate, every aggregate reads 0, AVERAGE included, even though its count is
    // still 0.
    EXPECT_EQ(E.Value().AsText(), "0 0 0 0 0");
    // Worked numbers: 4, 9 and 2 give SUM 15, COUNT 3, MIN 2, MAX 9 and AVERAGE 15 / 3 = 5.
    for (int V : {4, 9, 2}) {
        Qty = V;
        E.Accumulate();
    }
    EXPECT_EQ(E.Value().AsText(), "15 3 2 9 5");
    EXPECT_EQ(E.Value().AsText(), "15 3 2 9 5");  // reading never accumulates
    // After Reset, a single value of 10 is the sum, the minimum, the maximum and the average, with
    // a count of 1.
    E.Reset();
    Qty = 10;
    E.Accumulate();
    EXPECT_EQ(E.Value().AsText(), "10 1 10 10 10");

    // With no resolver set, SUM('x') fails when it accumulates a string. The error shows in Value
    // until Reset clears it, and then the sum reads 0.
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
    // The tokens include pieces that cannot stand alone: a lone quote, '#', unbalanced
    // parentheses, function names with their "(", and numbers too large for a double or an int.
    const char* const Tokens[] = {"1",     "2.5",
                                  "'a'",   "''",
                                  "True",  "NAME",
                                  "QTY",   "SALARY",
                                  "+",     "-",
                                  "*",     "/",
                                  "=",     "<>",
                                  "<",     ">=",
                                  "(",     ")",
                                  ",",     "AND",
                                  "OR",    "NOT",
                                  "IF(",   "STR(",
                                  "COPY(", "SUM(",
                                  "COUNT", "MIN(",
                                  "INT(",  "SQRT(",
                                  "'",     "#",
                                  "1e999", "99999999999999999999",
                                  " "};
    // A fixed seed and a linear congruential step make the same 3000 texts on every run, so a
    // failure can be reproduced from the text it prints.
    uint32_t Seed = 7;
    for (int Round = 0; Round < 3000; ++Round) {
        std::string Text;
        // The count of tokens, from 1 to 9, comes from the seed before it is stepped. In the first
        // round the seed is 7, which gives 8 tokens.
        for (int N = 1 + static_cast<int>(Seed % 9); N > 0; --N) {
            Seed = Seed * 1103515245u + 12345u;
            // The upper bits of the state pick the token, because the low bits of a power-of-two
            // LCG repeat with short periods.
            Text += Tokens[(Seed >> 16) % (sizeof Tokens / sizeof *Tokens)];
            Text += ' ';
        }
        TQREvaluator E;
        E.SetResolver(Fields);
        E.SetExpression(Text);
        // Accumulate, Value and AsText are all inside the check, because each one walks the parsed
        // expression and could fail on text that half parsed.
        EXPECT_NO_THROW({
            E.Accumulate();
            const TQREvResult R = E.Value();
            (void)R.AsText();
        }) << Text;
    }
}

}  // namespace

namespace {

// The reserve lets 100000 copies be appended without growing the string again and again.
std::string Repeat(const std::string& S, int Times)
{
    std::string R;
    R.reserve(S.size() * static_cast<size_t>(Times));
    for (int I = 0; I < Times; ++I) R += S;
    return R;
}

// Count terms joined by Op: "T Op T Op ... T".
std::string Chain(const std::string& Term, const std::string& Op, int Count)
{
    // For example, Chain("1", " + ", 3) gives "1 + 1 + 1". A Count of 1 gives just the Term.
    return Term + Repeat(Op + Term, Count - 1);
}

// The message is compared whole, both as SyntaxError and as the StrResult of Value.
const char* const TooDeep = "Expression nested too deeply (more than 256 levels)";

// Parentheses, function arguments, unary signs and NOT each open a level; 256 levels parse, and
// anything deeper is refused at once, however deep, rather than exhausting the stack.
TEST(Expressions, NestingDeeperThan256LevelsIsASyntaxError)
{
    // The text is Open repeated Levels times, then Inner, then Close repeated Levels times. A
    // prefix operator has an empty Close.
    struct TNesting {
        const char* Open;
        const char* Inner;
        const char* Close;
        const char* At256;  // the value with 256 levels
    };
    // The 256 signs or NOTs cancel out in pairs, so "- " on Qty gives 7 and NOT on True gives
    // True.
    const TNesting Cases[] = {
        {"(", "1", ")", "1"},
        {"-", "1", "", "1"},
        {"+", "1", "", "1"},
        {"- ", "Qty", "", "7"},
        {"NOT ", "True", "", "True"},
        {"UPPER(", "'a'", ")", "A"},
        {"IF(True, ", "1", ", 0)", "1"},
        {"COPY(", "'abc'", ", 1, 2)", "ab"},
        {"SQRT(", "1", ")", "1"},
    };
    for (const auto& C : Cases) {
        // 256 is the limit, 257 is one past it, and 10000 is deep enough that descending level by
        // level before refusing could use up the stack.
        for (int Levels : {256, 257, 10000}) {
            const std::string Text = Repeat(C.Open, Levels) + C.Inner + Repeat(C.Close, Levels);
            TQREvaluator E;
            E.SetResolver(Fields);
            E.SetExpression(Text);
            const TQREvResult R = E.Value();
            if (Levels == 256) {
                EXPECT_EQ(E.SyntaxError(), "") << C.Open << " x" << Levels;
                EXPECT_EQ(R.AsText(), C.At256) << C.Open << " x" << Levels;
            } else {
                EXPECT_EQ(E.SyntaxError(), TooDeep) << C.Open << " x" << Levels;
                EXPECT_EQ(R.Kind, resError) << C.Open << " x" << Levels;
                EXPECT_EQ(R.StrResult, TooDeep) << C.Open << " x" << Levels;
            }
        }
    }

    // Mixed constructs add up: each "-(" is two levels.
    const std::string Mixed = Repeat("-(", 128) + "1" + Repeat(")", 128);
    // Worked levels: Mixed is 128 pairs, which is 256 levels, and its 128 minus signs cancel to 1.
    // One more "-" makes 257. "NOT (" adds two levels. SUM( counts as a level, so SUM plus 255
    // parentheses still parses and reads 0, because nothing is accumulated, while SUM plus 256
    // does not.
    const struct {
        std::string Expression;
        const char* Result;
    } Sums[] = {
        {Mixed, "1"},
        {"-" + Mixed, TooDeep},
        {"NOT (" + Mixed + " = 1)", TooDeep},
        {"SUM(" + Repeat("(", 255) + "Qty" + Repeat(")", 255) + ")", "0"},
        {"SUM(" + Repeat("(", 256) + "Qty" + Repeat(")", 256) + ")", TooDeep},
        // Errors come in the order of the text: a level too deep before a bad character...
        {Repeat("(", 300) + "1 # 2" + Repeat(")", 300), TooDeep},
        // ...and an unknown function before a level too deep.
        {"FOO(" + Repeat("(", 300) + "1" + Repeat(")", 300) + ")", "Unknown function FOO"},
        {Repeat("(", 256) + "1" + Repeat(")", 257), "Unexpected ')' at position 514"},
    };
    // The text in a failure message is cut to 40 characters, because most of these expressions run
    // to hundreds of characters.
    for (const auto& C : Sums) {
        TQREvaluator E;
        E.SetResolver(Fields);
        E.SetExpression(C.Expression);
        EXPECT_EQ(E.Value().AsText(), C.Result) << C.Expression.substr(0, 40);
    }
}

// Syntax errors met in the same expression win in the order the parser meets them: the
// arguments of a function first, then their number, then aggregates within aggregates.
TEST(Expressions, WhichSyntaxErrorIsReported)
{
    // Positions count from 1: in "SUM(COUNT + )" the ')' is the 13th character, in "SUM(1 2)" the
    // '2' is the 7th, and in "(((1)" position 6 is one past the end. "SUM(COUNT, 1)" shows that
    // the argument count is checked before nesting.
    const std::pair<const char*, const char*> Cases[] = {
        {"SUM(COUNT + )", "Unexpected ')' at position 13"},
        {"SUM(COUNT, 1)", "SUM takes 1 argument"},
        {"SUM(COUNT)", "Aggregates cannot be nested"},
        {"IF(SUM(1) > 0, COUNT, MAX(SUM(2)))", "Aggregates cannot be nested"},
        {"SUM(FOO(1))", "Unknown function FOO"},
        {"SUM(1 2)", "Missing ')' at position 7"},
        {"IF(True, 1)", "IF takes 3 arguments"},
        {"IF(True, 1, 2, 3)", "IF takes 3 arguments"},
        {"COUNT(1)", "COUNT takes 0 arguments"},
        {"(((1)", "Missing ')' at position 6"},
    };
    for (const auto& [Expression, Message] : Cases) {
        TQREvaluator E;
        E.SetExpression(Expression);
        EXPECT_EQ(E.SyntaxError(), Message) << Expression;
        EXPECT_EQ(E.Value().StrResult, Message) << Expression;
        // Once the parse has failed, the evaluator reports no aggregates, even though the text
        // names some.
        EXPECT_FALSE(E.HasAggregates()) << Expression;
    }
}

// A long sequence of operators at one level parses, evaluates, accumulates, restarts and is freed
// without going deeper along its length.
TEST(Expressions, LongFlatChains)
{
    // N is the length of the chains of single tokens, and M is the length of the chains whose
    // terms have several tokens.
    const int N = 100000;
    const int M = 20000;  // for terms of several tokens, to keep the test quick
    // Worked results: 100000 ones summed give 100000, and 100000 Qty of 7 give 700000. In the IF
    // chain, Active is true, so no 1 / 0 is ever evaluated and 20000 ones remain. The mismatch
    // names the kinds of its two sides: an integer sum so far + 'x'. The unknown name ends the
    // evaluation before the string terms are reached.
    const struct {
        std::string Expression;
        TQREvResultType Kind;
        std::string Text;  // for errors, the message
    } Cases[] = {
        {Chain("1", " + ", N), resInt, "100000"},
        {"0" + Repeat(" - 1", N), resInt, "-100000"},
        {Chain("1", "*", N), resInt, "1"},
        {Chain("1", "/", N), resDouble, "1"},
        {Chain("Qty", " + ", N), resInt, "700000"},
        {Chain("'ab'", " + ", N), resString, Repeat("ab", N)},
        {Chain("True", " AND ", N), resBool, "True"},
        {Chain("False", " OR ", N) + " OR True", resBool, "True"},
        {Chain("1 < 2", " AND ", M), resBool, "True"},
        {Chain("IF(Active, 1, 1 / 0)", " + ", M), resInt, "20000"},
        {Chain("1", "+", N / 2) + " + 'x' + " + Chain("1", "+", N / 2), resError,
         "Type mismatch: an integer + a string"},
        {Chain("1", "+", N / 2) + " + Nobody + " + Chain("'a'", "+", N / 2), resError, "Unknown name Nobody"},
    };
    for (const auto& C : Cases) {
        TQREvaluator E;
        E.SetResolver(Fields);
        E.SetExpression(C.Expression);
        EXPECT_EQ(E.SyntaxError(), "") << C.Expression.substr(0, 40);
        EXPECT_FALSE(E.HasAggregates());
        // The two rounds must give the same result, so evaluation must leave the parsed chain as
        // it was. Accumulate, Reset and the destructor at the end of the scope must also handle a
        // chain this long.
        for (int Round = 0; Round < 2; ++Round) {
            const TQREvResult R = E.Value();
            EXPECT_EQ(R.Kind, C.Kind) << C.Expression.substr(0, 40);
            // EXPECT_TRUE is used rather than EXPECT_EQ so that a mismatch on the 200000-character
            // string prints only its first 40 characters.
            EXPECT_TRUE(R.AsText() == C.Text) << C.Expression.substr(0, 40) << " gave " << R.AsText().substr(0, 40);
        }
        E.Accumulate();
        E.Reset();
    }
}

TEST(Expressions, LongChainAsTheArgumentOfAnAggregate)
{
    TQREvaluator E;
    E.SetResolver(Fields);
    E.SetExpression("SUM(" + Chain("1", " + ", 100000) + ") + MAX(" + Chain("Qty", " + ", 10000) + ") + COUNT");
    EXPECT_TRUE(E.HasAggregates());
    for (int I = 0; I < 3; ++I) E.Accumulate();
    // After one Accumulate: 100000 + 70000 + 1 = 170001.
    EXPECT_EQ(E.Value().AsText(), "370003");  // 3 x 100000 + 70000 + 3
    E.Reset();
    EXPECT_EQ(E.Value().AsText(), "0");
    E.Accumulate();
    EXPECT_EQ(E.Value().AsText(), "170001");
}

// Names are resolved as evaluation reaches them: IF evaluates only the branch it takes, and the
// first error ends the evaluation.
TEST(Expressions, OnlyTheNamesEvaluationReachesAreResolved)
{
    // Resolved lists the names in the order the resolver is asked for them, separated by spaces.
    std::string Resolved;
    auto Resolver = [&](const std::string& Name) -> std::optional<TQREvResult> {
        Resolved += (Resolved.empty() ? "" : " ") + Name;
        static const std::map<std::string, TQREvResult> Values = {
            {"Yes", TQREvResult::Bool(true)}, {"No", TQREvResult::Bool(false)}, {"A", TQREvResult::Int(1)},
            {"B", TQREvResult::Int(2)},       {"C", TQREvResult::Int(3)},       {"Qty", TQREvResult::Int(7)},
        };
        auto It = Values.find(Name);
        if (It == Values.end()) return std::nullopt;
        return It->second;
    };
    const struct {
        const char* Expression;
        const char* Resolved;
        const char* Text;
    } Cases[] = {
        {"IF(Yes, A, B + C)", "Yes A", "1"},
        {"IF(No, A, B + C)", "No B C", "5"},
        {"IF(Yes, IF(No, A, B), C) + IF(No, A, C)", "Yes No B No C", "5"},
        {"IF(Yes, A, Missing)", "Yes A", "1"},
        {"IF(Qty, A, B)", "Qty", "IF needs a Boolean condition, not an integer"},
        {"IF(Missing, A, B)", "Missing", "Unknown name Missing"},
        {"A + Missing + B * C", "A Missing", "Unknown name Missing"},
        {"UPPER(A) + B", "A", "UPPER needs a string, not an integer"},
        {"SUM(IF(No, A, B)) + A", "A", "1"},  // reading an aggregate does not evaluate its argument
    };
    for (const auto& C : Cases) {
        TQREvaluator E;
        E.SetResolver(Resolver);
        E.SetExpression(C.Expression);
        // Resolved is cleared after SetExpression, so it holds only what Value asks for.
        Resolved.clear();
        EXPECT_EQ(E.Value().AsText(), C.Text) << C.Expression;
        EXPECT_EQ(Resolved, C.Resolved) << C.Expression;
    }

    TQREvaluator E;
    E.SetResolver(Resolver);
    // Accumulate evaluates the argument of each aggregate once, from left to right: No then B for
    // SUM, and Yes then C for MIN, with Missing never reached. Value then reads 2 + 3 + 1 = 6 from
    // the stored totals.
    E.SetExpression("SUM(IF(No, A, B)) + MIN(IF(Yes, C, Missing)) + COUNT");
    Resolved.clear();
    E.Accumulate();
    EXPECT_EQ(Resolved, "No B Yes C");
    EXPECT_EQ(E.Value().AsText(), "6");
}

// A report function may refer to itself, to a depth: the resolver then evaluates the same
// expression again while its evaluation is under way.
TEST(Expressions, TheResolverMayEvaluateTheSameExpressionAgain)
{
    // Worked for the first case: the resolver nests three Value calls, and at depth 3 it gives 1.
    // The levels then read 1 + 2 * 1 = 3, 1 + 2 * 3 = 7, 1 + 2 * 7 = 15, and at the outermost
    // level 1 + 2 * 15 = 31.
    const struct {
        const char* Expression;
        TQREvResult Innermost;  // the name's value at the deepest level
        const char* Text;
    } Cases[] = {
        {"1 + 2 * Again", TQREvResult::Int(1), "31"},
        {"'(' + Again + ')'", TQREvResult::Str("x"), "((((x))))"},
        {"IF(Again = Again, 'same', 'different')", TQREvResult::Str("x"), "same"},
    };
    for (const auto& C : Cases) {
        TQREvaluator E;
        int Depth = 0;
        // The lambda captures Depth and the case by reference. It calls Value on the same
        // evaluator E while an outer Value of E is still under way.
        E.SetResolver([&](const std::string&) -> std::optional<TQREvResult> {
            if (Depth == 3) return C.Innermost;
            ++Depth;
            const TQREvResult R = E.Value();
            --Depth;
            return R;
        });
        E.SetExpression(C.Expression);
        EXPECT_EQ(E.Value().AsText(), C.Text) << C.Expression;
        // The second reading gives the same text, so the nested evaluations leave no state behind
        // that changes a later one.
        EXPECT_EQ(E.Value().AsText(), C.Text) << C.Expression;
    }
}

}  // namespace
