/*
 * Compiles the text of a report expression into a postfix program and evaluates it over a reusable
 * stack of typed results: integer, double, string, Boolean or error. TParser tokenizes and parses
 * by recursive descent into a TCompiled that holds the code, constants, identifier names and one
 * separate argument program for each aggregate. SetExpression installs the compiled program only
 * when parsing succeeds. Value runs the main program and calls the resolver for each identifier.
 * Accumulate runs each aggregate's argument program once per record and folds the value into that
 * aggregate's running state, which Value then reads and Reset clears. Nested evaluations through
 * the resolver share the one slot vector, each starting above the slots already in use.
 */
#include "QREvaluator.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "SysUtils.h"

namespace vela {

// ---- results --------------------------------------------------------------------------------

TQREvResult TQREvResult::Int(int32_t V)
{
    // Each factory sets Kind and the one field that kind reads, and leaves every other field at
    // its default.
    TQREvResult R;
    R.Kind = resInt;
    R.IntResult = V;
    return R;
}

TQREvResult TQREvResult::Dbl(double V)
{
    TQREvResult R;
    R.Kind = resDouble;
    R.DblResult = V;
    return R;
}

TQREvResult TQREvResult::Str(std::string V)
{
    TQREvResult R;
    R.Kind = resString;
    R.StrResult = std::move(V);
    return R;
}

TQREvResult TQREvResult::Bool(bool V)
{
    TQREvResult R;
    R.Kind = resBool;
    R.BooResult = V;
    return R;
}

TQREvResult TQREvResult::Error(std::string Message)
{
    // An error keeps its message in StrResult, the field a string uses, so AsText gives the
    // message back unchanged.
    TQREvResult R;
    R.Kind = resError;
    R.StrResult = std::move(Message);
    return R;
}

std::string TQREvResult::AsText() const
{
    switch (Kind) {
    case resInt: return IntToStr(IntResult);
    case resDouble: return FloatToStr(DblResult);
    case resBool: return BooResult ? "True" : "False";
    case resString:
    case resError: return StrResult;
    }
    return "";
}

// ---- program --------------------------------------------------------------------------------
//
// An expression compiles to a flat postfix program that runs over a stack of values, so that
// neither parsing nor evaluating a long sequence of operators recurses along its length.
// IF(c, a, b) compiles to
//     c  Test(to b)  a  Jump(past b)  b
// so that only the branch taken is evaluated. Each aggregate keeps its running state and the
// program of its argument in a list of its own; aggregates never nest, so accumulating and
// restarting them are plain loops.

namespace {

// The order matters: the name tables in Arithmetic, TAggregate::Add and the INT/FRAC/SQRT case
// index by offset from Add, Sum and Int, so Add to Div, Sum to Average and Int to Sqrt must stay
// contiguous and in this order.
enum class TOp : uint8_t {
    Const,  // pushes constant Arg
    Ident,  // pushes the value of name Arg
    Neg,
    Not,
    And,
    Or,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Add,
    Sub,
    Mul,
    Div,
    Str,
    Upper,
    Lower,
    Copy,
    Int,
    Frac,
    Sqrt,
    Sum,
    Count,
    Min,
    Max,
    Average,  // push the value of aggregate Arg so far
    Test,     // pops IF's condition and skips Arg instructions when it is False
    Jump,     // skips Arg instructions
    If,       // the function IF; compiles to Test and Jump
};

bool IsAggregate(TOp Op)
{
    // These five ops mark the place in the main program where an aggregate's value is pushed, and
    // they also give the aggregate's kind in TAggregate::Op.
    return Op == TOp::Sum || Op == TOp::Count || Op == TOp::Min || Op == TOp::Max || Op == TOp::Average;
}

struct TFunctionInfo {
    const char* Name;
    TOp Op;
    // The exact number of arguments a call must have; the parser rejects any other count after it
    // reads the closing parenthesis.
    int Arity;
};

// Names are matched with SameText. IF's op is never emitted, because the parser turns IF into Test
// and Jump.
const TFunctionInfo Functions[] = {
    {"IF", TOp::If, 3},           {"STR", TOp::Str, 1},     {"UPPER", TOp::Upper, 1}, {"LOWER", TOp::Lower, 1},
    {"COPY", TOp::Copy, 3},       {"INT", TOp::Int, 1},     {"FRAC", TOp::Frac, 1},   {"SQRT", TOp::Sqrt, 1},
    {"SUM", TOp::Sum, 1},         {"COUNT", TOp::Count, 0}, {"MIN", TOp::Min, 1},     {"MAX", TOp::Max, 1},
    {"AVERAGE", TOp::Average, 1},
};

// Parentheses, function arguments, unary signs and NOT nest at most this deep.
constexpr int MaxNesting = 256;

struct TInstr {
    TOp Op;
    // An index into Constants, Names or Aggregates, or a forward skip count for Test and Jump;
    // Narrow keeps it within 32 bits.
    uint32_t Arg;
};

using TCode = std::vector<TInstr>;

// A number that no longer fits an integer result becomes floating-point.
TQREvResult IntOrDouble(int64_t V)
{
    // For example, the literal 3000000000 is above the int32 maximum of 2147483647, so it becomes
    // the double 3000000000.0.
    if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max())
        return TQREvResult::Dbl(static_cast<double>(V));
    return TQREvResult::Int(static_cast<int32_t>(V));
}

bool IsNumber(const TQREvResult& R) { return R.Kind == resInt || R.Kind == resDouble; }
// Callers check IsNumber first; an integer widens to double exactly.
double AsDouble(const TQREvResult& R) { return R.Kind == resInt ? R.IntResult : R.DblResult; }

// Gives the wording used in error messages; for example, Mismatch builds "Type mismatch: a string
// + an integer".
const char* KindWord(TQREvResultType K)
{
    switch (K) {
    case resInt: return "an integer";
    case resDouble: return "a number";
    case resString: return "a string";
    case resBool: return "a Boolean";
    case resError: return "an error";
    }
    return "a value";
}

// Running state of one SUM, COUNT, MIN, MAX or AVERAGE across records. The parser fills Op, Code
// and Need; Accumulate, Add, ValueInto and Reset work on the rest.
struct TAggregate {
    TOp Op = TOp::Sum;
    TCode Code;  // the argument; none for COUNT
    // The stack slots Code needs; Parse sets it once the program is final.
    size_t Need = 0;

    // The number of records added. For COUNT, Accumulate increments it directly. For MIN and MAX,
    // zero means the next value becomes Extreme unchecked.
    int64_t Count = 0;
    // IntSum adds only integer values and DblSum adds every value; while AllInt holds, SUM reports
    // the exact IntSum.
    int64_t IntSum = 0;
    double DblSum = 0;
    bool AllInt = true;
    TQREvResult Extreme;  // MIN / MAX so far
    // Once this is set, Accumulate skips the aggregate until Reset, so the reported error is
    // always the first one met.
    std::string Error;    // the first error met while accumulating

    // The value so far.
    void ValueInto(TQREvResult& R) const;
    // Adds the argument's value for one more record.
    void Add(const TQREvResult& V);
    void Reset();
};

// Where evaluation keeps its values: the slots from Top up are free.
struct TStack {
    // The slots and top are references, so a nested Run started by a resolver sees and moves the
    // same top as the evaluator.
    std::vector<TQREvResult>& Slots;
    size_t& Top;
};

// Code is the main program and Need its stack requirement; Const, Ident and aggregate instructions
// use Arg as an index into Constants, Names and Aggregates.
struct TCompiled {
    TCode Code;
    size_t Need = 0;
    std::vector<TQREvResult> Constants;
    std::vector<std::string> Names;
    std::vector<TAggregate> Aggregates;

    // Runs a program of this expression and gives its result, or the first error met, which
    // stops the run: an error is the result of every operation that uses it. The result
    // lives in a free slot of the stack, until the next run.
    TQREvResult& Run(const TCode& Program, size_t ProgramNeed, TStack Stack,
                     const TQREvaluator::TResolver& Resolve) const;
};

// The stack slots a program needs at most.
size_t StackNeed(const TCode& Code);

// ---- parser ---------------------------------------------------------------------------------

class TSyntaxError : public std::exception {
public:
    // Thrown from anywhere in tokenizing or parsing; SetExpression catches it and keeps Message as
    // the syntax error.
    explicit TSyntaxError(std::string M) : Message(std::move(M)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

enum class TTok { End, Number, String, Ident, Sym };

struct TToken {
    TTok Kind = TTok::End;
    std::string Text;
    // Byte offset where the token starts; messages print it counted from 1.
    size_t Pos = 0;
};

// Recursive descent, one function a precedence level; it recurses only into a nested level,
// which MaxNesting bounds. The program comes out in postfix order as the parser goes.
class TParser {
public:
    // Reads the first token at once, so FTok always holds the current token; this may already
    // throw.
    TParser(const std::string& Text, TCompiled& Out) : FText(Text), FOut(Out) { Advance(); }

    void Parse()
    {
        if (FTok.Kind == TTok::End) throw TSyntaxError("Empty expression");
        ParseOr();
        // Comparisons do not chain: in "a = b = c", ParseCompare stops after "a = b", and the
        // second '=' is reported here.
        if (FTok.Kind != TTok::End) throw TSyntaxError("Unexpected '" + FTok.Text + "' at position " + Where());
        // The stack needs are computed only now, after aggregates have moved their argument code
        // out of the main program.
        FOut.Need = StackNeed(FOut.Code);
        for (TAggregate& A : FOut.Aggregates) A.Need = StackNeed(A.Code);
    }

private:
    std::string Where() const { return std::to_string(FTok.Pos + 1); }

    // Leaves FPos just past the token. At the end of the text, FTok stays End, with Pos at the
    // text's length.
    void Advance()
    {
        size_t& P = FPos;
        while (P < FText.size() && std::isspace(static_cast<unsigned char>(FText[P]))) ++P;
        FTok = TToken();
        FTok.Pos = P;
        if (P >= FText.size()) return;
        const char C = FText[P];
        // A number may start with '.' only when a digit follows, as in ".5"; a lone '.' falls
        // through to the character check and is rejected.
        if (std::isdigit(static_cast<unsigned char>(C)) ||
            (C == '.' && P + 1 < FText.size() && std::isdigit(static_cast<unsigned char>(FText[P + 1])))) {
            const size_t Start = P;
            while (P < FText.size() && std::isdigit(static_cast<unsigned char>(FText[P]))) ++P;
            if (P < FText.size() && FText[P] == '.') {
                ++P;
                while (P < FText.size() && std::isdigit(static_cast<unsigned char>(FText[P]))) ++P;
            }
            // The exponent is taken only when digits follow it, optionally signed: "2e+3" is one
            // token, but in "2e" the number ends at '2' and 'e' begins an identifier.
            if (P < FText.size() && (FText[P] == 'e' || FText[P] == 'E')) {
                size_t Q = P + 1;
                if (Q < FText.size() && (FText[Q] == '+' || FText[Q] == '-')) ++Q;
                if (Q < FText.size() && std::isdigit(static_cast<unsigned char>(FText[Q]))) {
                    P = Q;
                    while (P < FText.size() && std::isdigit(static_cast<unsigned char>(FText[P]))) ++P;
                }
            }
            FTok.Kind = TTok::Number;
            FTok.Text = FText.substr(Start, P - Start);
            return;
        }
        // Single-quoted, with a doubled quote standing for one quote: 'it''s' gives the text it's.
        // Text holds the content without the quotes, and Pos stays at the opening quote for error
        // messages.
        if (C == '\'') {
            ++P;
            while (true) {
                if (P >= FText.size())
                    throw TSyntaxError("Unterminated string at position " + std::to_string(FTok.Pos + 1));
                if (FText[P] == '\'') {
                    if (P + 1 < FText.size() && FText[P + 1] == '\'') {
                        FTok.Text += '\'';
                        P += 2;
                        continue;
                    }
                    ++P;
                    break;
                }
                FTok.Text += FText[P++];
            }
            FTok.Kind = TTok::String;
            return;
        }
        // After the first character, dots are allowed, so a name such as Table.Field is one
        // identifier token.
        if (std::isalpha(static_cast<unsigned char>(C)) || C == '_') {
            const size_t Start = P;
            while (P < FText.size() &&
                   (std::isalnum(static_cast<unsigned char>(FText[P])) || FText[P] == '_' || FText[P] == '.'))
                ++P;
            FTok.Kind = TTok::Ident;
            FTok.Text = FText.substr(Start, P - Start);
            return;
        }
        FTok.Kind = TTok::Sym;
        // The two-character operators are tried first, so "<=" is not read as '<' followed by '='.
        if ((C == '<' || C == '>') && P + 1 < FText.size() &&
            (FText[P + 1] == '=' || (C == '<' && FText[P + 1] == '>'))) {
            FTok.Text = FText.substr(P, 2);
            P += 2;
            return;
        }
        if (std::string("=<>+-*/(),").find(C) == std::string::npos)
            throw TSyntaxError(std::string("Unexpected character '") + C + "' at position " + std::to_string(P + 1));
        FTok.Text = std::string(1, C);
        ++P;
    }

    bool IsSym(const char* S) const { return FTok.Kind == TTok::Sym && FTok.Text == S; }
    bool IsWord(const char* W) const { return FTok.Kind == TTok::Ident && SameText(FTok.Text, W); }

    // Goes one level deeper, at the token that opens the level.
    void Enter()
    {
        if (++FDepth > MaxNesting)
            throw TSyntaxError("Expression nested too deeply (more than " + std::to_string(MaxNesting) + " levels)");
    }
    void Leave() { --FDepth; }

    // Instruction arguments are 32-bit, so an index or skip count beyond that range makes the
    // expression too long.
    static uint32_t Narrow(size_t V)
    {
        if (V > std::numeric_limits<uint32_t>::max()) throw TSyntaxError("Expression too long");
        return static_cast<uint32_t>(V);
    }

    // Returns the new instruction's index, which IF keeps so it can patch Test and Jump once both
    // branches are known.
    size_t Emit(TOp Op, size_t Arg = 0)
    {
        FOut.Code.push_back({Op, Narrow(Arg)});
        return FOut.Code.size() - 1;
    }

    void EmitConstant(TQREvResult V)
    {
        FOut.Constants.push_back(std::move(V));
        Emit(TOp::Const, FOut.Constants.size() - 1);
    }

    // Levels from loosest to tightest: OR, AND, NOT, comparison, + and -, * and /, unary sign,
    // primary. Binary levels are left-associative, so "a - b - c" emits a b Sub c Sub.
    void ParseOr()
    {
        ParseAnd();
        while (IsWord("OR")) {
            Advance();
            ParseAnd();
            Emit(TOp::Or);
        }
    }

    void ParseAnd()
    {
        ParseNot();
        while (IsWord("AND")) {
            Advance();
            ParseNot();
            Emit(TOp::And);
        }
    }

    // NOT binds looser than comparison, so "NOT a = b" means NOT (a = b).
    void ParseNot()
    {
        if (IsWord("NOT")) {
            Enter();
            Advance();
            ParseNot();
            Leave();
            Emit(TOp::Not);
            return;
        }
        ParseCompare();
    }

    void ParseCompare()
    {
        // At most one comparison per level: after it, control returns without looking for another.
        ParseAdd();
        static const std::pair<const char*, TOp> Ops[] = {{"=", TOp::Eq}, {"<>", TOp::Ne}, {"<", TOp::Lt},
                                                          {">", TOp::Gt}, {"<=", TOp::Le}, {">=", TOp::Ge}};
        for (const auto& [S, Op] : Ops)
            if (IsSym(S)) {
                Advance();
                ParseAdd();
                Emit(Op);
                return;
            }
    }

    void ParseAdd()
    {
        ParseMul();
        while (IsSym("+") || IsSym("-")) {
            const TOp Op = IsSym("+") ? TOp::Add : TOp::Sub;
            Advance();
            ParseMul();
            Emit(Op);
        }
    }

    void ParseMul()
    {
        ParseUnary();
        while (IsSym("*") || IsSym("/")) {
            const TOp Op = IsSym("*") ? TOp::Mul : TOp::Div;
            Advance();
            ParseUnary();
            Emit(Op);
        }
    }

    // A unary plus emits nothing. "--x" emits Neg twice, and each sign counts towards MaxNesting.
    void ParseUnary()
    {
        if (IsSym("-") || IsSym("+")) {
            const bool Minus = IsSym("-");
            Enter();
            Advance();
            ParseUnary();
            Leave();
            if (Minus) Emit(TOp::Neg);
            return;
        }
        ParsePrimary();
    }

    void ParsePrimary()
    {
        if (FTok.Kind == TTok::End) throw TSyntaxError("Unexpected end of expression");
        if (FTok.Kind == TTok::Number) {
            const std::string& T = FTok.Text;
            // "123" becomes an integer. "3000000000" fits strtoll and becomes a double through
            // IntOrDouble. "99999999999999999999" overflows strtoll with ERANGE and is reread by
            // strtod. Any '.', 'e' or 'E' makes a double, so "2e3" is 2000.0.
            if (T.find_first_of(".eE") == std::string::npos) {
                errno = 0;
                const long long V = std::strtoll(T.c_str(), nullptr, 10);
                EmitConstant(errno == ERANGE ? TQREvResult::Dbl(std::strtod(T.c_str(), nullptr)) : IntOrDouble(V));
            } else {
                EmitConstant(TQREvResult::Dbl(std::strtod(T.c_str(), nullptr)));
            }
            Advance();
            return;
        }
        if (FTok.Kind == TTok::String) {
            EmitConstant(TQREvResult::Str(FTok.Text));
            Advance();
            return;
        }
        if (IsSym("(")) {
            Enter();
            Advance();
            ParseOr();
            if (!IsSym(")")) throw TSyntaxError("Missing ')' at position " + Where());
            Leave();
            Advance();
            return;
        }
        if (FTok.Kind == TTok::Ident) {
            if (IsWord("TRUE") || IsWord("FALSE")) {
                EmitConstant(TQREvResult::Bool(IsWord("TRUE")));
                Advance();
                return;
            }
            // Operator words cannot be operands, so "a OR OR b" fails here instead of treating OR
            // as a name.
            for (const char* W : {"OR", "AND", "NOT"})
                if (IsWord(W)) throw TSyntaxError("Unexpected '" + FTok.Text + "' at position " + Where());
            std::string Name = FTok.Text;
            Advance();
            const TFunctionInfo* F = nullptr;
            for (const auto& Fn : Functions)
                if (SameText(Fn.Name, Name)) F = &Fn;
            if (!IsSym("(")) {
                // COUNT needs no parentheses; any other name is an identifier.
                if (F && F->Op == TOp::Count) return AddAggregate(TOp::Count, FOut.Code.size());
                FOut.Names.push_back(std::move(Name));
                Emit(TOp::Ident, FOut.Names.size() - 1);
                return;
            }
            if (!F) throw TSyntaxError("Unknown function " + UpperCase(Name));
            Enter();
            Advance();
            // These record where the arguments start, so an aggregate can move its argument code
            // away, and so any aggregate added inside the arguments can be detected.
            const size_t CodeStart = FOut.Code.size();
            const size_t AggregatesBefore = FOut.Aggregates.size();
            size_t TestAt = 0, JumpAt = 0;
            int Args = 0;
            if (!IsSym(")")) {
                while (true) {
                    ParseOr();
                    ++Args;
                    // Test follows the condition and Jump follows the second argument. With too
                    // few arguments, the arity check throws before the unset positions are
                    // patched.
                    if (F->Op == TOp::If && Args == 1) TestAt = Emit(TOp::Test);
                    if (F->Op == TOp::If && Args == 2) JumpAt = Emit(TOp::Jump);
                    if (IsSym(",")) {
                        Advance();
                        continue;
                    }
                    break;
                }
            }
            if (!IsSym(")")) throw TSyntaxError("Missing ')' at position " + Where());
            Leave();
            Advance();
            if (Args != F->Arity)
                throw TSyntaxError(std::string(F->Name) + " takes " + std::to_string(F->Arity) + " argument" +
                                   (F->Arity == 1 ? "" : "s"));
            if (F->Op == TOp::If) {
                // With one instruction each, IF(c, a, b) is c@0 Test@1 a@2 Jump@3 b@4, size 5.
                // Test gets 3-1=2: Run sets Pc to 1+2=3, and ++Pc lands on 4, which is b. Jump
                // gets 5-3-1=1: Pc becomes 4, and ++Pc reaches 5, the end.
                FOut.Code[TestAt].Arg = Narrow(JumpAt - TestAt);
                FOut.Code[JumpAt].Arg = Narrow(FOut.Code.size() - JumpAt - 1);
            } else if (IsAggregate(F->Op)) {
                // Any aggregate added while the arguments were parsed, as in SUM(MAX(x)) or
                // SUM(COUNT), is rejected here.
                if (FOut.Aggregates.size() != AggregatesBefore) throw TSyntaxError("Aggregates cannot be nested");
                AddAggregate(F->Op, CodeStart);
            } else {
                Emit(F->Op);
            }
            return;
        }
        throw TSyntaxError("Unexpected '" + FTok.Text + "' at position " + Where());
    }

    // The code from CodeStart on is the argument of a new aggregate: it moves to the aggregate's
    // own program, and the aggregate's value takes its place. Jumps are relative, so they move
    // with it unchanged.
    void AddAggregate(TOp Op, size_t CodeStart)
    {
        // COUNT is called with CodeStart equal to the code's size, so its argument program is
        // empty.
        TAggregate A;
        A.Op = Op;
        A.Code.assign(FOut.Code.begin() + static_cast<std::ptrdiff_t>(CodeStart), FOut.Code.end());
        FOut.Code.resize(CodeStart);
        FOut.Aggregates.push_back(std::move(A));
        Emit(Op, FOut.Aggregates.size() - 1);
    }

    // A reference to the caller's text, which must outlive the parser; SetExpression parses within
    // one statement.
    const std::string& FText;
    TCompiled& FOut;
    size_t FPos = 0;
    TToken FTok;
    int FDepth = 0;
};

// ---- evaluation -----------------------------------------------------------------------------

// Results are made in place, in the stack slot that holds them, so that the slot's string keeps
// its buffer from one evaluation to the next. Every field but the kind's own is left as a fresh
// result has it.
void Become(TQREvResult& R, TQREvResultType Kind)
{
    // StrResult is left alone: string results keep writing into it, and the other setters clear it
    // afterwards.
    R.Kind = Kind;
    R.IntResult = 0;
    R.DblResult = 0;
    R.BooResult = false;
}

void SetInt(TQREvResult& R, int32_t V)
{
    Become(R, resInt);
    R.IntResult = V;
    R.StrResult.clear();
}

void SetDbl(TQREvResult& R, double V)
{
    Become(R, resDouble);
    R.DblResult = V;
    R.StrResult.clear();
}

void SetBool(TQREvResult& R, bool V)
{
    Become(R, resBool);
    R.BooResult = V;
    R.StrResult.clear();
}

void SetIntOrDouble(TQREvResult& R, int64_t V)
{
    if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max())
        SetDbl(R, static_cast<double>(V));
    else
        SetInt(R, static_cast<int32_t>(V));
}

void SetError(TQREvResult& R, std::string Message)
{
    Become(R, resError);
    R.StrResult = std::move(Message);
}

std::string Mismatch(const char* Op, const TQREvResult& A, const TQREvResult& B)
{
    return std::string("Type mismatch: ") + KindWord(A.Kind) + " " + Op + " " + KindWord(B.Kind);
}

// How A compares with B: -1, 0 or 1; nothing when the two cannot be compared with Op.
std::optional<int> Order(TOp Op, const TQREvResult& A, const TQREvResult& B)
{
    // Two integers compare exactly; a mix of integer and double compares as doubles; strings
    // compare bytewise with std::string::compare. Booleans compare only for = and <>, so TRUE <
    // FALSE is a mismatch, and they give only 0 or 1.
    if (IsNumber(A) && IsNumber(B)) {
        if (A.Kind == resInt && B.Kind == resInt) return A.IntResult < B.IntResult ? -1 : A.IntResult > B.IntResult;
        return AsDouble(A) < AsDouble(B) ? -1 : AsDouble(A) > AsDouble(B);
    }
    if (A.Kind == resString && B.Kind == resString) {
        const int C = A.StrResult.compare(B.StrResult);
        return C < 0 ? -1 : C > 0;
    }
    if (A.Kind == resBool && B.Kind == resBool && (Op == TOp::Eq || Op == TOp::Ne))
        return A.BooResult == B.BooResult ? 0 : 1;
    return std::nullopt;
}

// A becomes A Op B, for the comparisons.
void Compare(TOp Op, TQREvResult& A, const TQREvResult& B)
{
    const std::optional<int> C = Order(Op, A, B);
    // The result overwrites A in its slot, for example "Type mismatch: a string compared with an
    // integer".
    if (!C) return SetError(A, Mismatch("compared with", A, B));
    switch (Op) {
    case TOp::Eq: return SetBool(A, *C == 0);
    case TOp::Ne: return SetBool(A, *C != 0);
    case TOp::Lt: return SetBool(A, *C < 0);
    case TOp::Gt: return SetBool(A, *C > 0);
    case TOp::Le: return SetBool(A, *C <= 0);
    default: return SetBool(A, *C >= 0);
    }
}

// A becomes A Op B, for + - * /.
void Arithmetic(TOp Op, TQREvResult& A, const TQREvResult& B)
{
    // + joins two strings; every other use of a string, such as 'a' - 'b', is a type mismatch
    // below.
    if (Op == TOp::Add && A.Kind == resString && B.Kind == resString) {
        Become(A, resString);
        A.StrResult += B.StrResult;
        return;
    }
    static const char* Names[] = {"+", "-", "*", "/"};
    const char* Name = Names[static_cast<int>(Op) - static_cast<int>(TOp::Add)];
    if (!IsNumber(A) || !IsNumber(B)) return SetError(A, Mismatch(Name, A, B));
    // Division always gives a double, so 4 / 2 gives 2.0. The divisor is tested as a double, so
    // both 0 and 0.0 are caught.
    if (Op == TOp::Div) {
        if (AsDouble(B) == 0) return SetError(A, "Division by zero");
        return SetDbl(A, AsDouble(A) / AsDouble(B));
    }
    // Two int32 values cannot overflow int64 under +, - or *, and the result narrows back when it
    // fits: 2147483647 + 1 becomes the double 2147483648.
    if (A.Kind == resInt && B.Kind == resInt) {
        const int64_t X = A.IntResult, Y = B.IntResult;
        return SetIntOrDouble(A, Op == TOp::Add ? X + Y : Op == TOp::Sub ? X - Y : X * Y);
    }
    const double X = AsDouble(A), Y = AsDouble(B);
    SetDbl(A, Op == TOp::Add ? X + Y : Op == TOp::Sub ? X - Y : X * Y);
}

// Characters of a UTF-8 text, counted from 1.
std::string CopyChars(const std::string& S, int64_t Start, int64_t Count)
{
    // A byte starts a character unless it has the form 10xxxxxx. For example, in "héllo" the
    // starts are 0, 1, 3, 4 and 5. COPY('héllo', 2, 3) takes From=1 and EndIndex=4, so To=5,
    // giving "éll".
    std::vector<size_t> Starts;
    for (size_t I = 0; I < S.size(); ++I)
        if ((static_cast<unsigned char>(S[I]) & 0xC0) != 0x80) Starts.push_back(I);
    // A start below 1 counts from 1, so COPY('abc', 0, 2) gives "ab". A count running past the end
    // stops at the end of the text.
    if (Start < 1) Start = 1;
    if (Count <= 0 || Start > static_cast<int64_t>(Starts.size())) return "";
    const size_t From = Starts[static_cast<size_t>(Start - 1)];
    const int64_t EndIndex = Start - 1 + Count;
    const size_t To =
        EndIndex >= static_cast<int64_t>(Starts.size()) ? S.size() : Starts[static_cast<size_t>(EndIndex)];
    return S.substr(From, To - From);
}

// Test and Jump count as taking a value away: along the straight line of the program, the value
// of IF's first branch is not there when the second branch starts.
size_t StackNeed(const TCode& Code)
{
    // For "1 + 2 * 3", the code Const Const Const Mul Add reaches depths 1, 2, 3, 2, 1, so it
    // needs 3 slots.
    int64_t Depth = 0, Most = 0;
    for (const TInstr& I : Code) {
        switch (I.Op) {
        case TOp::Const:
        case TOp::Ident:
        case TOp::Sum:
        case TOp::Count:
        case TOp::Min:
        case TOp::Max:
        case TOp::Average: ++Depth; break;
        case TOp::Neg:
        case TOp::Not:
        case TOp::Str:
        case TOp::Upper:
        case TOp::Lower:
        case TOp::Int:
        case TOp::Frac:
        case TOp::Sqrt:
        case TOp::If: break;
        // COPY takes three values and leaves one.
        case TOp::Copy: Depth -= 2; break;
        default: --Depth; break;  // the binary operators, Test and Jump
        }
        if (Depth > Most) Most = Depth;
    }
    return static_cast<size_t>(Most);
}

void TAggregate::ValueInto(TQREvResult& R) const
{
    // A stored error takes precedence over any total.
    if (!Error.empty()) return SetError(R, Error);
    switch (Op) {
    case TOp::Count: return SetIntOrDouble(R, Count);
    // Values 1 and 2.5 clear AllInt, so SUM reports DblSum 3.5; values 1 and 2 report the integer
    // 3.
    case TOp::Sum: return AllInt ? SetIntOrDouble(R, IntSum) : SetDbl(R, DblSum);
    // AVERAGE is always a double, and 0.0 when no record was added.
    case TOp::Average: return SetDbl(R, Count ? DblSum / static_cast<double>(Count) : 0.0);
    default:
        // MIN and MAX with no records give the integer 0.
        if (Count)
            R = Extreme;
        else
            SetInt(R, 0);
    }
}

void TAggregate::Add(const TQREvResult& V)
{
    if (V.Kind == resError) {
        Error = V.StrResult;
        return;
    }
    const bool Ordered = Op == TOp::Min || Op == TOp::Max;
    // MIN and MAX also accept strings. A mix of strings and numbers fails at the comparison below;
    // in either failure, Count does not advance.
    if (!IsNumber(V) && !(Ordered && V.Kind == resString)) {
        static const char* Names[] = {"SUM", "COUNT", "MIN", "MAX", "AVERAGE"};
        Error = std::string(Names[static_cast<int>(Op) - static_cast<int>(TOp::Sum)]) + " needs a number, not " +
                KindWord(V.Kind);
        return;
    }
    if (Ordered) {
        if (Count == 0) {
            Extreme = V;
        } else {
            // Passing Lt means Booleans never compare here; only the sign of the result is used.
            const std::optional<int> C = Order(TOp::Lt, V, Extreme);
            if (!C) {
                Error = Mismatch("compared with", V, Extreme);
                return;
            }
            if ((Op == TOp::Min && *C < 0) || (Op == TOp::Max && *C > 0)) Extreme = V;
        }
    } else {
        if (V.Kind == resInt)
            IntSum += V.IntResult;
        else
            AllInt = false;
        DblSum += AsDouble(V);
    }
    ++Count;
}

void TAggregate::Reset()
{
    Count = 0;
    IntSum = 0;
    DblSum = 0;
    AllInt = true;
    Extreme = TQREvResult();
    Error.clear();
}

TQREvResult& TCompiled::Run(const TCode& Program, size_t ProgramNeed, TStack Stack,
                            const TQREvaluator::TResolver& Resolve) const
{
    // A name may evaluate this same expression again, in the slots above those of this run, and
    // may grow the stack on the way: slots are reached by index, never held across a resolver.
    std::vector<TQREvResult>& S = Stack.Slots;
    const size_t Base = Stack.Top;
    // The vector only grows, by index from Base, so a nested run's needs are added on top of this
    // run's.
    if (S.size() < Base + ProgramNeed) S.resize(Base + ProgramNeed);
    // Restores the shared top on every return, so the slots this run used are free for the next
    // one.
    struct TRelease {
        size_t& Top;
        const size_t Base;
        ~TRelease() { Top = Base; }
    } Release{Stack.Top, Base};

    size_t Sp = Base;  // the first free slot
    const size_t End = Program.size();
    for (size_t Pc = 0; Pc < End; ++Pc) {
        const TInstr I = Program[Pc];
        size_t Out = Sp;  // the slot of the instruction's result
        switch (I.Op) {
        // Constants are never errors, so this skips the error check at the bottom.
        case TOp::Const: S[Sp++] = Constants[I.Arg]; continue;
        case TOp::Ident: {
            Out = Sp++;
            // Moving the top past Out first makes any nested run the resolver starts use only
            // slots above this one.
            Stack.Top = Sp;
            std::optional<TQREvResult> R;
            try {
                if (Resolve) R = Resolve(Names[I.Arg]);
            } catch (const std::exception& E) {
                SetError(S[Out], E.what());
                return S[Out];
            }
            if (R)
                S[Out] = std::move(*R);
            else
                SetError(S[Out], "Unknown name " + Names[I.Arg]);
            break;
        }
        case TOp::Sum:
        case TOp::Count:
        case TOp::Min:
        case TOp::Max:
        case TOp::Average:
            Out = Sp++;
            Aggregates[I.Arg].ValueInto(S[Out]);
            break;
        case TOp::Test: {
            // The condition is popped only when it is a Boolean; on False, the skip lands on the
            // first instruction of the second branch.
            TQREvResult& C = S[Sp - 1];
            if (C.Kind != resBool) {
                SetError(C, std::string("IF needs a Boolean condition, not ") + KindWord(C.Kind));
                return C;
            }
            --Sp;
            if (!C.BooResult) Pc += I.Arg;
            continue;
        }
        case TOp::Jump: Pc += I.Arg; continue;
        case TOp::Neg: {
            TQREvResult& A = S[Out = Sp - 1];
            // Negating through int64 handles the one overflow: -(-2147483648) is 2147483648, which
            // becomes a double.
            if (A.Kind == resInt)
                SetIntOrDouble(A, -static_cast<int64_t>(A.IntResult));
            else if (A.Kind == resDouble)
                SetDbl(A, -A.DblResult);
            else
                SetError(A, std::string("Type mismatch: - of ") + KindWord(A.Kind));
            break;
        }
        case TOp::Not: {
            TQREvResult& A = S[Out = Sp - 1];
            if (A.Kind != resBool)
                SetError(A, std::string("Type mismatch: NOT of ") + KindWord(A.Kind));
            else
                SetBool(A, !A.BooResult);
            break;
        }
        case TOp::And:
        case TOp::Or: {
            // Both operands have already been evaluated, so an error on either side stops the run
            // even when the other side alone would decide the result.
            const TQREvResult& B = S[--Sp];
            TQREvResult& A = S[Out = Sp - 1];
            if (A.Kind != resBool || B.Kind != resBool)
                SetError(A, Mismatch(I.Op == TOp::And ? "AND" : "OR", A, B));
            else
                SetBool(A, I.Op == TOp::And ? (A.BooResult && B.BooResult) : (A.BooResult || B.BooResult));
            break;
        }
        case TOp::Eq:
        case TOp::Ne:
        case TOp::Lt:
        case TOp::Gt:
        case TOp::Le:
        case TOp::Ge: {
            const TQREvResult& B = S[--Sp];
            Compare(I.Op, S[Out = Sp - 1], B);
            break;
        }
        case TOp::Add:
        case TOp::Sub:
        case TOp::Mul:
        case TOp::Div: {
            const TQREvResult& B = S[--Sp];
            Arithmetic(I.Op, S[Out = Sp - 1], B);
            break;
        }
        case TOp::Str: {
            TQREvResult& A = S[Out = Sp - 1];
            // AsText must run before Become, which zeroes the numbers AsText reads; STR(TRUE)
            // gives "True".
            if (A.Kind != resString) A.StrResult = A.AsText();
            Become(A, resString);
            break;
        }
        case TOp::Upper:
        case TOp::Lower: {
            TQREvResult& A = S[Out = Sp - 1];
            if (A.Kind != resString) {
                SetError(A, std::string(I.Op == TOp::Upper ? "UPPER" : "LOWER") + " needs a string, not " +
                                KindWord(A.Kind));
            } else {
                A.StrResult = I.Op == TOp::Upper ? AnsiUpperCase(A.StrResult) : AnsiLowerCase(A.StrResult);
                Become(A, resString);
            }
            break;
        }
        case TOp::Copy: {
            // After the pop, the text is at Sp-1, the start is at Sp and the count is at Sp+1; the
            // result replaces the text.
            Sp -= 2;
            TQREvResult& A = S[Out = Sp - 1];
            const TQREvResult& From = S[Sp];
            const TQREvResult& Count = S[Sp + 1];
            if (A.Kind != resString || From.Kind != resInt || Count.Kind != resInt) {
                SetError(A, "COPY needs a string and two integers");
            } else {
                A.StrResult = CopyChars(A.StrResult, From.IntResult, Count.IntResult);
                Become(A, resString);
            }
            break;
        }
        case TOp::Int:
        case TOp::Frac:
        case TOp::Sqrt: {
            TQREvResult& A = S[Out = Sp - 1];
            static const char* Names[] = {"INT", "FRAC", "SQRT"};
            const char* Name = Names[static_cast<int>(I.Op) - static_cast<int>(TOp::Int)];
            if (!IsNumber(A)) {
                SetError(A, std::string(Name) + " needs a number, not " + KindWord(A.Kind));
                break;
            }
            const double X = AsDouble(A);
            if (I.Op == TOp::Int) {
                // INT leaves integers unchanged. For doubles, 3.7 gives 3 and -3.7 gives -3, as
                // integers; 5e9 stays a double. The 9e18 bound keeps the cast within int64.
                if (A.Kind == resInt) break;
                const double T = std::trunc(X);
                if (std::fabs(T) < 9.0e18)
                    SetIntOrDouble(A, static_cast<int64_t>(T));
                else
                    SetDbl(A, T);
            } else if (I.Op == TOp::Frac) {
                // The fraction keeps the sign: FRAC(-2.5) is -0.5.
                SetDbl(A, X - std::trunc(X));
            } else if (X < 0) {
                SetError(A, "SQRT of a negative number");
            } else {
                SetDbl(A, std::sqrt(X));
            }
            break;
        }
        case TOp::If: continue;  // never in a program
        }
        // The first error ends the run and becomes the result.
        if (S[Out].Kind == resError) return S[Out];
    }
    // A well-formed program leaves exactly one value, at the run's base slot.
    return S[Base];
}

}  // namespace

// ---- TQREvaluator ---------------------------------------------------------------------------

// The parsed expression.
struct TQREvaluator::TProgram : TCompiled {};

TQREvaluator::TQREvaluator() = default;
TQREvaluator::~TQREvaluator() = default;

void TQREvaluator::SetExpression(const std::string& Expression)
{
    FExpression = Expression;
    FSyntaxError.clear();
    // The old program is dropped first, so a failed parse leaves none, and Value reports the new
    // syntax error.
    FProgram.reset();
    auto Program = std::make_unique<TProgram>();
    try {
        TParser(Expression, *Program).Parse();
        FProgram = std::move(Program);
    } catch (const TSyntaxError& E) {
        FSyntaxError = E.Message;
    }
}

TQREvResult TQREvaluator::Value() const
{
    // Without a program, Value reports the last syntax error, or "Empty expression" if none is
    // stored.
    if (!FProgram) return TQREvResult::Error(FSyntaxError.empty() ? "Empty expression" : FSyntaxError);
    // The result is moved out of its stack slot into the returned value.
    return std::move(FProgram->Run(FProgram->Code, FProgram->Need, {FStack, FStackTop}, FResolver));
}

void TQREvaluator::Accumulate()
{
    // Meant to be called once per record: each aggregate runs its argument program through the
    // same stack and resolver and adds the value.
    if (!FProgram) return;
    for (TAggregate& A : FProgram->Aggregates) {
        // An aggregate that has met an error keeps that first error until Reset.
        if (!A.Error.empty()) continue;
        if (A.Op == TOp::Count) {
            ++A.Count;
            continue;
        }
        A.Add(FProgram->Run(A.Code, A.Need, {FStack, FStackTop}, FResolver));
    }
}

void TQREvaluator::Reset()
{
    // Clears every aggregate's running state but keeps the compiled program.
    if (FProgram)
        for (TAggregate& A : FProgram->Aggregates) A.Reset();
}

bool TQREvaluator::HasAggregates() const { return FProgram && !FProgram->Aggregates.empty(); }

}  // namespace vela
