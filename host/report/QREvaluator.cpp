#include "QREvaluator.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <vector>

#include "SysUtils.h"

// ---- results --------------------------------------------------------------------------------

TQREvResult TQREvResult::Int(int32_t V)
{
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

// ---- syntax tree ----------------------------------------------------------------------------

namespace {

enum class TOp {
    Const, Ident, Neg, Not, And, Or, Eq, Ne, Lt, Gt, Le, Ge, Add, Sub, Mul, Div,
    If, Str, Upper, Lower, Copy, Int, Frac, Sqrt,
    Sum, Count, Min, Max, Average,
};

bool IsAggregate(TOp Op)
{
    return Op == TOp::Sum || Op == TOp::Count || Op == TOp::Min || Op == TOp::Max || Op == TOp::Average;
}

// Parentheses, function arguments, unary signs and NOT nest at most this deep.
constexpr int MaxNesting = 256;

struct TFunctionInfo {
    const char* Name;
    TOp Op;
    int Arity;
};

const TFunctionInfo Functions[] = {
    {"IF", TOp::If, 3},       {"STR", TOp::Str, 1},   {"UPPER", TOp::Upper, 1}, {"LOWER", TOp::Lower, 1},
    {"COPY", TOp::Copy, 3},   {"INT", TOp::Int, 1},   {"FRAC", TOp::Frac, 1},   {"SQRT", TOp::Sqrt, 1},
    {"SUM", TOp::Sum, 1},     {"COUNT", TOp::Count, 0}, {"MIN", TOp::Min, 1},   {"MAX", TOp::Max, 1},
    {"AVERAGE", TOp::Average, 1},
};

// A number that no longer fits an integer result becomes floating-point.
TQREvResult IntOrDouble(int64_t V)
{
    if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max())
        return TQREvResult::Dbl(static_cast<double>(V));
    return TQREvResult::Int(static_cast<int32_t>(V));
}

bool IsNumber(const TQREvResult& R) { return R.Kind == resInt || R.Kind == resDouble; }
double AsDouble(const TQREvResult& R) { return R.Kind == resInt ? R.IntResult : R.DblResult; }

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

}  // namespace

struct TQREvaluator::TNode {
    TOp Op = TOp::Const;
    TQREvResult Constant;
    std::string Name;
    std::vector<std::unique_ptr<TNode>> Args;

    // Aggregate state.
    int64_t Count = 0;
    int64_t IntSum = 0;
    double DblSum = 0;
    bool AllInt = true;
    TQREvResult Extreme;  // MIN / MAX so far
    std::string Error;    // the first error met while accumulating
};

using TNode = TQREvaluator::TNode;

// ---- parser ---------------------------------------------------------------------------------

namespace {

class TSyntaxError : public std::exception {
public:
    explicit TSyntaxError(std::string M) : Message(std::move(M)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

enum class TTok { End, Number, String, Ident, Sym };

struct TToken {
    TTok Kind = TTok::End;
    std::string Text;
    size_t Pos = 0;
};

class TParser {
public:
    explicit TParser(const std::string& Text) : FText(Text) { Advance(); }

    std::unique_ptr<TNode> Parse()
    {
        if (FTok.Kind == TTok::End) throw TSyntaxError("Empty expression");
        auto N = ParseOr();
        if (FTok.Kind != TTok::End) throw TSyntaxError("Unexpected '" + FTok.Text + "' at position " + Where());
        return N;
    }

private:
    std::string Where() const { return std::to_string(FTok.Pos + 1); }

    void Advance()
    {
        size_t& P = FPos;
        while (P < FText.size() && std::isspace(static_cast<unsigned char>(FText[P]))) ++P;
        FTok = TToken();
        FTok.Pos = P;
        if (P >= FText.size()) return;
        const char C = FText[P];
        if (std::isdigit(static_cast<unsigned char>(C)) ||
            (C == '.' && P + 1 < FText.size() && std::isdigit(static_cast<unsigned char>(FText[P + 1])))) {
            const size_t Start = P;
            while (P < FText.size() && std::isdigit(static_cast<unsigned char>(FText[P]))) ++P;
            if (P < FText.size() && FText[P] == '.') {
                ++P;
                while (P < FText.size() && std::isdigit(static_cast<unsigned char>(FText[P]))) ++P;
            }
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
        if (C == '\'') {
            ++P;
            while (true) {
                if (P >= FText.size()) throw TSyntaxError("Unterminated string at position " + std::to_string(FTok.Pos + 1));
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

    static std::unique_ptr<TNode> Make(TOp Op, std::unique_ptr<TNode> A = nullptr, std::unique_ptr<TNode> B = nullptr)
    {
        auto N = std::make_unique<TNode>();
        N->Op = Op;
        if (A) N->Args.push_back(std::move(A));
        if (B) N->Args.push_back(std::move(B));
        return N;
    }

    std::unique_ptr<TNode> ParseOr()
    {
        auto L = ParseAnd();
        while (IsWord("OR")) {
            Advance();
            L = Make(TOp::Or, std::move(L), ParseAnd());
        }
        return L;
    }

    std::unique_ptr<TNode> ParseAnd()
    {
        auto L = ParseNot();
        while (IsWord("AND")) {
            Advance();
            L = Make(TOp::And, std::move(L), ParseNot());
        }
        return L;
    }

    std::unique_ptr<TNode> ParseNot()
    {
        if (IsWord("NOT")) {
            Enter();
            Advance();
            auto N = Make(TOp::Not, ParseNot());
            Leave();
            return N;
        }
        return ParseCompare();
    }

    std::unique_ptr<TNode> ParseCompare()
    {
        auto L = ParseAdd();
        static const std::pair<const char*, TOp> Ops[] = {{"=", TOp::Eq}, {"<>", TOp::Ne}, {"<", TOp::Lt},
                                                          {">", TOp::Gt}, {"<=", TOp::Le}, {">=", TOp::Ge}};
        for (const auto& [S, Op] : Ops)
            if (IsSym(S)) {
                Advance();
                return Make(Op, std::move(L), ParseAdd());
            }
        return L;
    }

    std::unique_ptr<TNode> ParseAdd()
    {
        auto L = ParseMul();
        while (IsSym("+") || IsSym("-")) {
            const TOp Op = IsSym("+") ? TOp::Add : TOp::Sub;
            Advance();
            L = Make(Op, std::move(L), ParseMul());
        }
        return L;
    }

    std::unique_ptr<TNode> ParseMul()
    {
        auto L = ParseUnary();
        while (IsSym("*") || IsSym("/")) {
            const TOp Op = IsSym("*") ? TOp::Mul : TOp::Div;
            Advance();
            L = Make(Op, std::move(L), ParseUnary());
        }
        return L;
    }

    std::unique_ptr<TNode> ParseUnary()
    {
        if (IsSym("-") || IsSym("+")) {
            const bool Minus = IsSym("-");
            Enter();
            Advance();
            auto N = ParseUnary();
            Leave();
            return Minus ? Make(TOp::Neg, std::move(N)) : std::move(N);
        }
        return ParsePrimary();
    }

    std::unique_ptr<TNode> ParsePrimary()
    {
        if (FTok.Kind == TTok::End) throw TSyntaxError("Unexpected end of expression");
        if (FTok.Kind == TTok::Number) {
            auto N = Make(TOp::Const);
            const std::string& T = FTok.Text;
            if (T.find_first_of(".eE") == std::string::npos) {
                errno = 0;
                const long long V = std::strtoll(T.c_str(), nullptr, 10);
                N->Constant = errno == ERANGE ? TQREvResult::Dbl(std::strtod(T.c_str(), nullptr)) : IntOrDouble(V);
            } else {
                N->Constant = TQREvResult::Dbl(std::strtod(T.c_str(), nullptr));
            }
            Advance();
            return N;
        }
        if (FTok.Kind == TTok::String) {
            auto N = Make(TOp::Const);
            N->Constant = TQREvResult::Str(FTok.Text);
            Advance();
            return N;
        }
        if (IsSym("(")) {
            Enter();
            Advance();
            auto N = ParseOr();
            if (!IsSym(")")) throw TSyntaxError("Missing ')' at position " + Where());
            Leave();
            Advance();
            return N;
        }
        if (FTok.Kind == TTok::Ident) {
            if (IsWord("TRUE") || IsWord("FALSE")) {
                auto N = Make(TOp::Const);
                N->Constant = TQREvResult::Bool(IsWord("TRUE"));
                Advance();
                return N;
            }
            for (const char* W : {"OR", "AND", "NOT"})
                if (IsWord(W)) throw TSyntaxError("Unexpected '" + FTok.Text + "' at position " + Where());
            const std::string Name = FTok.Text;
            Advance();
            const TFunctionInfo* F = nullptr;
            for (const auto& Fn : Functions)
                if (SameText(Fn.Name, Name)) F = &Fn;
            if (!IsSym("(")) {
                // COUNT needs no parentheses; any other name is an identifier.
                if (F && F->Op == TOp::Count) return Aggregate(Make(TOp::Count));
                auto N = Make(TOp::Ident);
                N->Name = Name;
                return N;
            }
            if (!F) throw TSyntaxError("Unknown function " + UpperCase(Name));
            Enter();
            Advance();
            auto N = Make(F->Op);
            if (!IsSym(")")) {
                while (true) {
                    N->Args.push_back(ParseOr());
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
            if (static_cast<int>(N->Args.size()) != F->Arity)
                throw TSyntaxError(std::string(F->Name) + " takes " + std::to_string(F->Arity) + " argument" +
                                   (F->Arity == 1 ? "" : "s"));
            return IsAggregate(F->Op) ? Aggregate(std::move(N)) : std::move(N);
        }
        throw TSyntaxError("Unexpected '" + FTok.Text + "' at position " + Where());
    }

    std::unique_ptr<TNode> Aggregate(std::unique_ptr<TNode> N)
    {
        for (const auto& A : N->Args)
            if (ContainsAggregate(*A)) throw TSyntaxError("Aggregates cannot be nested");
        return N;
    }

    static bool ContainsAggregate(const TNode& N)
    {
        if (IsAggregate(N.Op)) return true;
        for (const auto& A : N.Args)
            if (ContainsAggregate(*A)) return true;
        return false;
    }

    const std::string& FText;
    size_t FPos = 0;
    TToken FTok;
    int FDepth = 0;
};

// ---- evaluation -----------------------------------------------------------------------------

TQREvResult Mismatch(const char* Op, const TQREvResult& A, const TQREvResult& B)
{
    return TQREvResult::Error(std::string("Type mismatch: ") + KindWord(A.Kind) + " " + Op + " " + KindWord(B.Kind));
}

TQREvResult Compare(TOp Op, const TQREvResult& A, const TQREvResult& B)
{
    int C = 0;
    if (IsNumber(A) && IsNumber(B)) {
        if (A.Kind == resInt && B.Kind == resInt)
            C = A.IntResult < B.IntResult ? -1 : A.IntResult > B.IntResult;
        else
            C = AsDouble(A) < AsDouble(B) ? -1 : AsDouble(A) > AsDouble(B);
    } else if (A.Kind == resString && B.Kind == resString) {
        C = A.StrResult.compare(B.StrResult);
        C = C < 0 ? -1 : C > 0;
    } else if (A.Kind == resBool && B.Kind == resBool && (Op == TOp::Eq || Op == TOp::Ne)) {
        C = A.BooResult == B.BooResult ? 0 : 1;
    } else {
        return Mismatch("compared with", A, B);
    }
    switch (Op) {
    case TOp::Eq: return TQREvResult::Bool(C == 0);
    case TOp::Ne: return TQREvResult::Bool(C != 0);
    case TOp::Lt: return TQREvResult::Bool(C < 0);
    case TOp::Gt: return TQREvResult::Bool(C > 0);
    case TOp::Le: return TQREvResult::Bool(C <= 0);
    default: return TQREvResult::Bool(C >= 0);
    }
}

TQREvResult Arithmetic(TOp Op, const TQREvResult& A, const TQREvResult& B)
{
    if (Op == TOp::Add && A.Kind == resString && B.Kind == resString) return TQREvResult::Str(A.StrResult + B.StrResult);
    static const char* Names[] = {"+", "-", "*", "/"};
    const char* Name = Names[static_cast<int>(Op) - static_cast<int>(TOp::Add)];
    if (!IsNumber(A) || !IsNumber(B)) return Mismatch(Name, A, B);
    if (Op == TOp::Div) {
        if (AsDouble(B) == 0) return TQREvResult::Error("Division by zero");
        return TQREvResult::Dbl(AsDouble(A) / AsDouble(B));
    }
    if (A.Kind == resInt && B.Kind == resInt) {
        const int64_t X = A.IntResult, Y = B.IntResult;
        return IntOrDouble(Op == TOp::Add ? X + Y : Op == TOp::Sub ? X - Y : X * Y);
    }
    const double X = AsDouble(A), Y = AsDouble(B);
    return TQREvResult::Dbl(Op == TOp::Add ? X + Y : Op == TOp::Sub ? X - Y : X * Y);
}

// Characters of a UTF-8 text, counted from 1.
std::string CopyChars(const std::string& S, int64_t Start, int64_t Count)
{
    std::vector<size_t> Starts;
    for (size_t I = 0; I < S.size(); ++I)
        if ((static_cast<unsigned char>(S[I]) & 0xC0) != 0x80) Starts.push_back(I);
    if (Start < 1) Start = 1;
    if (Count <= 0 || Start > static_cast<int64_t>(Starts.size())) return "";
    const size_t From = Starts[static_cast<size_t>(Start - 1)];
    const int64_t EndIndex = Start - 1 + Count;
    const size_t To = EndIndex >= static_cast<int64_t>(Starts.size()) ? S.size() : Starts[static_cast<size_t>(EndIndex)];
    return S.substr(From, To - From);
}

TQREvResult AggregateValue(const TNode& N)
{
    if (!N.Error.empty()) return TQREvResult::Error(N.Error);
    switch (N.Op) {
    case TOp::Count: return IntOrDouble(N.Count);
    case TOp::Sum: return N.AllInt ? IntOrDouble(N.IntSum) : TQREvResult::Dbl(N.DblSum);
    case TOp::Average: return TQREvResult::Dbl(N.Count ? N.DblSum / static_cast<double>(N.Count) : 0.0);
    default: return N.Count ? N.Extreme : TQREvResult::Int(0);
    }
}

TQREvResult Evaluate(const TNode& N, const TQREvaluator::TResolver& Resolve);

// Evaluates the arguments; the first error among them is the result.
bool EvalArgs(const TNode& N, const TQREvaluator::TResolver& Resolve, std::vector<TQREvResult>& Out, TQREvResult& Error)
{
    for (const auto& A : N.Args) {
        Out.push_back(Evaluate(*A, Resolve));
        if (Out.back().Kind == resError) {
            Error = Out.back();
            return false;
        }
    }
    return true;
}

TQREvResult Evaluate(const TNode& N, const TQREvaluator::TResolver& Resolve)
{
    switch (N.Op) {
    case TOp::Const: return N.Constant;
    case TOp::Ident: {
        std::optional<TQREvResult> R;
        try {
            if (Resolve) R = Resolve(N.Name);
        } catch (const std::exception& E) {
            return TQREvResult::Error(E.what());
        }
        if (!R) return TQREvResult::Error("Unknown name " + N.Name);
        return *R;
    }
    case TOp::Sum:
    case TOp::Count:
    case TOp::Min:
    case TOp::Max:
    case TOp::Average: return AggregateValue(N);
    case TOp::If: {
        const TQREvResult C = Evaluate(*N.Args[0], Resolve);
        if (C.Kind == resError) return C;
        if (C.Kind != resBool) return TQREvResult::Error(std::string("IF needs a Boolean condition, not ") + KindWord(C.Kind));
        return Evaluate(*N.Args[C.BooResult ? 1 : 2], Resolve);
    }
    default: break;
    }
    std::vector<TQREvResult> A;
    TQREvResult Err;
    if (!EvalArgs(N, Resolve, A, Err)) return Err;
    switch (N.Op) {
    case TOp::Neg:
        if (A[0].Kind == resInt) return IntOrDouble(-static_cast<int64_t>(A[0].IntResult));
        if (A[0].Kind == resDouble) return TQREvResult::Dbl(-A[0].DblResult);
        return TQREvResult::Error(std::string("Type mismatch: - of ") + KindWord(A[0].Kind));
    case TOp::Not:
        if (A[0].Kind != resBool) return TQREvResult::Error(std::string("Type mismatch: NOT of ") + KindWord(A[0].Kind));
        return TQREvResult::Bool(!A[0].BooResult);
    case TOp::And:
    case TOp::Or:
        if (A[0].Kind != resBool || A[1].Kind != resBool) return Mismatch(N.Op == TOp::And ? "AND" : "OR", A[0], A[1]);
        return TQREvResult::Bool(N.Op == TOp::And ? (A[0].BooResult && A[1].BooResult) : (A[0].BooResult || A[1].BooResult));
    case TOp::Eq:
    case TOp::Ne:
    case TOp::Lt:
    case TOp::Gt:
    case TOp::Le:
    case TOp::Ge: return Compare(N.Op, A[0], A[1]);
    case TOp::Add:
    case TOp::Sub:
    case TOp::Mul:
    case TOp::Div: return Arithmetic(N.Op, A[0], A[1]);
    case TOp::Str: return TQREvResult::Str(A[0].AsText());
    case TOp::Upper:
    case TOp::Lower:
        if (A[0].Kind != resString)
            return TQREvResult::Error(std::string(N.Op == TOp::Upper ? "UPPER" : "LOWER") + " needs a string, not " + KindWord(A[0].Kind));
        return TQREvResult::Str(N.Op == TOp::Upper ? UpperCase(A[0].StrResult) : LowerCase(A[0].StrResult));
    case TOp::Copy:
        if (A[0].Kind != resString || A[1].Kind != resInt || A[2].Kind != resInt)
            return TQREvResult::Error("COPY needs a string and two integers");
        return TQREvResult::Str(CopyChars(A[0].StrResult, A[1].IntResult, A[2].IntResult));
    case TOp::Int:
    case TOp::Frac:
    case TOp::Sqrt: {
        static const char* Names[] = {"INT", "FRAC", "SQRT"};
        const char* Name = Names[static_cast<int>(N.Op) - static_cast<int>(TOp::Int)];
        if (!IsNumber(A[0])) return TQREvResult::Error(std::string(Name) + " needs a number, not " + KindWord(A[0].Kind));
        const double X = AsDouble(A[0]);
        if (N.Op == TOp::Int) {
            if (A[0].Kind == resInt) return A[0];
            const double T = std::trunc(X);
            if (std::fabs(T) < 9.0e18) return IntOrDouble(static_cast<int64_t>(T));
            return TQREvResult::Dbl(T);
        }
        if (N.Op == TOp::Frac) return TQREvResult::Dbl(X - std::trunc(X));
        if (X < 0) return TQREvResult::Error("SQRT of a negative number");
        return TQREvResult::Dbl(std::sqrt(X));
    }
    default: break;
    }
    return TQREvResult::Error("Cannot evaluate");
}

void AccumulateNode(TNode& N, const TQREvaluator::TResolver& Resolve)
{
    if (!IsAggregate(N.Op)) {
        for (auto& A : N.Args) AccumulateNode(*A, Resolve);
        return;
    }
    if (!N.Error.empty()) return;
    if (N.Op == TOp::Count) {
        ++N.Count;
        return;
    }
    const TQREvResult V = Evaluate(*N.Args[0], Resolve);
    if (V.Kind == resError) {
        N.Error = V.StrResult;
        return;
    }
    const bool Ordered = N.Op == TOp::Min || N.Op == TOp::Max;
    if (!IsNumber(V) && !(Ordered && V.Kind == resString)) {
        static const char* Names[] = {"SUM", "COUNT", "MIN", "MAX", "AVERAGE"};
        N.Error = std::string(Names[static_cast<int>(N.Op) - static_cast<int>(TOp::Sum)]) + " needs a number, not " +
                  KindWord(V.Kind);
        return;
    }
    if (Ordered) {
        if (N.Count == 0) {
            N.Extreme = V;
        } else {
            const TQREvResult Less = Compare(TOp::Lt, V, N.Extreme);
            if (Less.Kind == resError) {
                N.Error = Less.StrResult;
                return;
            }
            const TQREvResult Greater = Compare(TOp::Gt, V, N.Extreme);
            if ((N.Op == TOp::Min && Less.BooResult) || (N.Op == TOp::Max && Greater.BooResult)) N.Extreme = V;
        }
    } else {
        if (V.Kind == resInt)
            N.IntSum += V.IntResult;
        else
            N.AllInt = false;
        N.DblSum += AsDouble(V);
    }
    ++N.Count;
}

void ResetNode(TNode& N)
{
    N.Count = 0;
    N.IntSum = 0;
    N.DblSum = 0;
    N.AllInt = true;
    N.Extreme = TQREvResult();
    N.Error.clear();
    for (auto& A : N.Args) ResetNode(*A);
}

bool HasAggregate(const TNode& N)
{
    if (IsAggregate(N.Op)) return true;
    for (const auto& A : N.Args)
        if (HasAggregate(*A)) return true;
    return false;
}

}  // namespace

// ---- TQREvaluator ---------------------------------------------------------------------------

TQREvaluator::TQREvaluator() = default;
TQREvaluator::~TQREvaluator() = default;

void TQREvaluator::SetExpression(const std::string& Expression)
{
    FExpression = Expression;
    FSyntaxError.clear();
    FRoot.reset();
    try {
        FRoot = TParser(Expression).Parse();
    } catch (const TSyntaxError& E) {
        FSyntaxError = E.Message;
    }
}

TQREvResult TQREvaluator::Value() const
{
    if (!FRoot) return TQREvResult::Error(FSyntaxError.empty() ? "Empty expression" : FSyntaxError);
    return Evaluate(*FRoot, FResolver);
}

void TQREvaluator::Accumulate()
{
    if (FRoot) AccumulateNode(*FRoot, FResolver);
}

void TQREvaluator::Reset()
{
    if (FRoot) ResetNode(*FRoot);
}

bool TQREvaluator::HasAggregates() const
{
    return FRoot && HasAggregate(*FRoot);
}
