// The report library's expression language.
//
// Literals: integers, decimals, 'strings' ('' for a quote), True, False. A bare identifier is
// resolved by the environment (a field of the report's data set, a named function of the report,
// Table1.Name for another data set's field). Operators, loosest first: OR; AND; NOT;
// = <> < > <= >=; + - (+ also joins strings); * /; unary -; parentheses. Integer with integer
// gives integer, except /, which gives floating-point. Functions: IF(c, a, b), STR(x), UPPER(s),
// LOWER(s), COPY(s, start, count), INT(x), FRAC(x), SQRT(x), and the aggregates SUM(x), COUNT,
// MIN(x), MAX(x), AVERAGE(x).
//
// Parentheses, function arguments, unary signs and NOT may nest at most 256 levels deep; deeper
// nesting is a syntax error. Sequences of operators at one level may be as long as memory allows.
//
// Evaluation never throws: a syntax error, an unknown name, a type mismatch or a division by zero
// is a result of the error kind whose text says what is wrong.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vela {

// The kinds of a result, in this order.
enum TQREvResultType : uint8_t { resInt, resDouble, resString, resBool, resError };

struct TQREvResult {
    TQREvResultType Kind = resInt;
    int32_t IntResult = 0;
    double DblResult = 0;
    std::string StrResult;  // the string, or the error's message
    bool BooResult = false;

    static TQREvResult Int(int32_t V);
    static TQREvResult Dbl(double V);
    static TQREvResult Str(std::string V);
    static TQREvResult Bool(bool V);
    static TQREvResult Error(std::string Message);

    // The result as text: integers in decimal, floating-point in its shortest general form,
    // Booleans as True or False, strings and errors as they are.
    std::string AsText() const;
};

class TQREvaluator {
public:
    // Gives the value of an identifier, or nothing when the name is unknown. May throw; an
    // exception becomes an error result carrying its message.
    using TResolver = std::function<std::optional<TQREvResult>(const std::string& Name)>;

    TQREvaluator();
    ~TQREvaluator();
    TQREvaluator(const TQREvaluator&) = delete;
    TQREvaluator& operator=(const TQREvaluator&) = delete;

    // Parses the expression; a syntax error is kept and given as the value.
    void SetExpression(const std::string& Expression);
    const std::string& Expression() const { return FExpression; }
    void SetResolver(TResolver Resolver) { FResolver = std::move(Resolver); }

    // The expression's value for the current record, aggregates as accumulated so far. Never
    // accumulates and never throws.
    TQREvResult Value() const;
    // Adds the current record to every aggregate of the expression.
    void Accumulate();
    // Restarts every aggregate.
    void Reset();
    bool HasAggregates() const;
    // The syntax error, empty when the expression parsed.
    const std::string& SyntaxError() const { return FSyntaxError; }

private:
    struct TProgram;

    std::string FExpression;
    std::string FSyntaxError;
    std::unique_ptr<TProgram> FProgram;  // none while the expression does not parse
    TResolver FResolver;
    // Working slots of evaluation, kept from call to call so that Value() need not allocate. The
    // resolver may evaluate this same expression again (a report function that refers to itself);
    // such a nested evaluation works in the slots above FStackTop.
    mutable std::vector<TQREvResult> FStack;
    mutable size_t FStackTop = 0;
};

}  // namespace vela
