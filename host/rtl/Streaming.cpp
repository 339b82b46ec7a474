/*
 * Reads and writes the text form of a component tree. Text with a UTF-16 or UTF-32 byte-order mark
 * is first converted to UTF-8; TLexer then cuts it into tokens and TFormReader parses nested
 * object ... end blocks recursively. Components are created through the class registry and each
 * property is applied as soon as it is read, while component and event references are queued and
 * resolved only after the whole text is read. Reading state is then cleared and Loaded is called
 * on every loaded component. TFormWriter walks the components and their stored properties and
 * emits text in the same format, which the reader takes back.
 */
#include "Streaming.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "OutputFiles.h"

namespace vela {

namespace {

// ---- lexer ----------------------------------------------------------------------------------

enum class TTok { Ident, Integer, Float, String, Binary, Symbol, Eof };

// One lexed token. Only the fields for its Kind are filled in; Pos and End give the outline its
// offsets.
struct TToken {
    TTok Kind = TTok::Eof;
    int Line = 0;
    size_t Pos = 0;    // the offset of its first character in the text
    size_t End = 0;    // the offset just past its last
    std::string Text;  // as written (for messages); the decoded text of a string
    int64_t Int = 0;
    long double Float = 0;
    char Sym = 0;
    std::vector<uint8_t> Bytes;
};

// Text for error messages: cut to 40 characters plus "...", with control characters shown as '?',
// in single quotes. A 50-character name shows its first 40 characters and "...".
std::string Quote(const std::string& S)
{
    std::string Shown = S.size() > 40 ? S.substr(0, 40) + "..." : S;
    std::string R = "'";
    for (char C : Shown) R += static_cast<unsigned char>(C) < 32 ? '?' : C;
    return R + "'";
}

// Every parse error goes through here, so each message starts with "line N: ".
[[noreturn]] void Fail(int Line, const std::string& What)
{
    throw EReadError("line " + std::to_string(Line) + ": " + What);
}

// Holds only a reference to the text, so the text must outlive the lexer.
class TLexer {
public:
    explicit TLexer(const std::string& Text) : FText(Text) {}

    // Blanks and comments are skipped first, so Pos is where the token itself starts. At the end
    // of the text the token stays Eof, with Pos equal to End.
    TToken Next()
    {
        SkipBlanks();
        TToken T;
        T.Line = FLine;
        T.Pos = FPos;
        Scan(T);
        T.End = FPos;
        return T;
    }

private:
    void Scan(TToken& T)
    {
        if (FPos >= FText.size()) return;
        const char C = FText[FPos];
        // Dots are allowed after the first character, so a dotted property name such as
        // "Font.Size" is one Ident token; ApplyProp splits it later.
        if (IsIdentStart(C)) {
            const size_t Start = FPos;
            while (FPos < FText.size() && (IsIdentChar(FText[FPos]) || FText[FPos] == '.')) ++FPos;
            T.Kind = TTok::Ident;
            T.Text = FText.substr(Start, FPos - Start);
            return;
        }
        // A string can start with a quote or with a '#' character code; ReadString joins adjacent
        // pieces such as 'a'#13'b' into one token.
        if (C == '\'' || C == '#') {
            ReadString(T);
            return;
        }
        // A sign counts as part of a number only when a digit or '.' follows it, so "-5" and "-.5"
        // are numbers, while a lone '+' stays a Symbol for string concatenation.
        if (std::isdigit(static_cast<unsigned char>(C)) || C == '$' ||
            ((C == '-' || C == '+') && FPos + 1 < FText.size() &&
             (std::isdigit(static_cast<unsigned char>(FText[FPos + 1])) || FText[FPos + 1] == '.'))) {
            ReadNumber(T);
            return;
        }
        if (C == '{') {
            ReadBinary(T);
            return;
        }
        // Anything else is a one-character symbol, such as = : [ ] ( ) < > or a comma.
        ++FPos;
        T.Kind = TTok::Symbol;
        T.Sym = C;
        T.Text = std::string(1, C);
    }

    static bool IsIdentStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; }
    static bool IsIdentChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

    // Only '\n' advances the line count, so "\r\n" counts as one line. A '//' comment runs to the
    // end of the line, and the UTF-8 byte-order mark is skipped only at offset 0.
    void SkipBlanks()
    {
        while (FPos < FText.size()) {
            const char C = FText[FPos];
            if (C == '\n') {
                ++FLine;
                ++FPos;
            } else if (C == ' ' || C == '\t' || C == '\r' || C == '\f' || C == '\v') {
                ++FPos;
            } else if (C == '/' && FPos + 1 < FText.size() && FText[FPos + 1] == '/') {
                while (FPos < FText.size() && FText[FPos] != '\n') ++FPos;
            } else if (static_cast<unsigned char>(C) == 0xEF && FPos == 0 && FText.compare(0, 3, "\xEF\xBB\xBF") == 0) {
                FPos = 3;  // byte-order mark
            } else {
                break;
            }
        }
    }

    // Alternates quoted runs and #codes, with no blanks between them, until neither follows. For
    // example 'It''s'#10'x' decodes to It's, a line feed, and x. A quoted run cannot cross a line
    // break.
    TToken& ReadString(TToken& T)
    {
        T.Kind = TTok::String;
        const size_t Start = FPos;
        while (FPos < FText.size()) {
            const char C = FText[FPos];
            if (C == '\'') {
                ++FPos;
                while (true) {
                    if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
                        Fail(T.Line, "unterminated string " + Quote(FText.substr(Start, FPos - Start)));
                    if (FText[FPos] == '\'') {
                        // Inside a quoted run a doubled quote is one literal quote, and the run
                        // continues.
                        if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                            T.Text += '\'';
                            FPos += 2;
                            continue;
                        }
                        ++FPos;
                        break;
                    }
                    T.Text += FText[FPos++];
                }
            } else if (C == '#') {
                ++FPos;
                const size_t DigitsStart = FPos;
                uint32_t Code = 0;
                // '#$' is followed by hex digits; a plain '#' is followed by decimal digits.
                bool Hex = FPos < FText.size() && FText[FPos] == '$';
                if (Hex) ++FPos;
                const size_t NumStart = FPos;
                while (FPos < FText.size() && (Hex ? std::isxdigit(static_cast<unsigned char>(FText[FPos]))
                                                   : std::isdigit(static_cast<unsigned char>(FText[FPos])))) {
                    const char D = FText[FPos++];
                    const uint32_t V = std::isdigit(static_cast<unsigned char>(D))
                                           ? uint32_t(D - '0')
                                           : uint32_t(std::tolower(static_cast<unsigned char>(D)) - 'a' + 10);
                    Code = Code * (Hex ? 16 : 10) + V;
                    // The check after each digit keeps Code small: it is at most 0x10FFFF before
                    // the next multiply, so Code*16+15 cannot overflow 32 bits. #1114112 fails at
                    // its last digit.
                    if (Code > 0x10FFFF)
                        Fail(T.Line,
                             "bad character code " + Quote(FText.substr(DigitsStart - 1, FPos - DigitsStart + 1)));
                }
                // A '#' with no digits after it is an error rather than an empty character.
                if (FPos == NumStart)
                    Fail(T.Line, "bad character code " + Quote(FText.substr(DigitsStart - 1, FPos - DigitsStart + 1)));
                // The code point is added to the decoded text through AppendUtf8, so codes above
                // 127 take more than one byte.
                AppendUtf8(T.Text, Code);
            } else {
                break;
            }
        }
        return T;
    }

    TToken& ReadNumber(TToken& T)
    {
        const size_t Start = FPos;
        if (FText[FPos] == '$') {
            ++FPos;
            while (FPos < FText.size() && std::isalnum(static_cast<unsigned char>(FText[FPos]))) ++FPos;
            T.Text = FText.substr(Start, FPos - Start);
            const std::string Digits = T.Text.substr(1);
            if (Digits.empty() || Digits.size() > 16 || !std::all_of(Digits.begin(), Digits.end(), [](char D) {
                    return std::isxdigit(static_cast<unsigned char>(D));
                }))
                Fail(T.Line, "bad number " + Quote(T.Text));
            T.Kind = TTok::Integer;
            // Up to 16 hex digits are read unsigned. For example $FFFFFFFF becomes 4294967295 here
            // and then -1 on the next line, while the 9-digit $100000000 stays 4294967296.
            T.Int = static_cast<int64_t>(std::stoull(Digits, nullptr, 16));
            // $FFFFFFFF style values of 32-bit properties read as the signed 32-bit value.
            if (Digits.size() <= 8 && T.Int > 0x7FFFFFFF) T.Int = static_cast<int32_t>(static_cast<uint32_t>(T.Int));
            return T;
        }
        // A decimal number takes an optional sign, then letters, digits, dots, and a sign right
        // after e or E, so "1.5e-3" is one token. strtold or strtoll must then use all of it.
        if (FText[FPos] == '-' || FText[FPos] == '+') ++FPos;
        while (FPos < FText.size() &&
               (std::isalnum(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '.' ||
                ((FText[FPos] == '-' || FText[FPos] == '+') && (FText[FPos - 1] == 'e' || FText[FPos - 1] == 'E'))))
            ++FPos;
        T.Text = FText.substr(Start, FPos - Start);
        // Any '.', 'e' or 'E' makes the token a float, so "1e3" is Float and "10" is Integer.
        const bool IsFloat = T.Text.find_first_of(".eE") != std::string::npos;
        errno = 0;
        char* End = nullptr;
        if (IsFloat) {
            T.Kind = TTok::Float;
            T.Float = std::strtold(T.Text.c_str(), &End);
        } else {
            T.Kind = TTok::Integer;
            T.Int = std::strtoll(T.Text.c_str(), &End, 10);
        }
        // Trailing letters ("12px") or an out-of-range value ("99999999999999999999", which sets
        // ERANGE) fail here.
        if (End != T.Text.c_str() + T.Text.size() || errno == ERANGE) Fail(T.Line, "bad number " + Quote(T.Text));
        return T;
    }

    // Reads hex digit pairs between braces. Whitespace and line breaks may appear anywhere, even
    // between the two digits of a byte, and line breaks are counted so later tokens keep correct
    // line numbers. For example {0A 1f} gives the bytes 0x0A and 0x1F.
    TToken& ReadBinary(TToken& T)
    {
        ++FPos;
        T.Kind = TTok::Binary;
        int Nibble = -1;
        while (true) {
            if (FPos >= FText.size()) Fail(T.Line, "unterminated binary value '{'");
            const char C = FText[FPos++];
            if (C == '}') break;
            if (C == '\n') {
                ++FLine;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(C))) continue;
            if (!std::isxdigit(static_cast<unsigned char>(C)))
                Fail(FLine, "bad binary digit " + Quote(std::string(1, C)));
            const int V = std::isdigit(static_cast<unsigned char>(C))
                              ? C - '0'
                              : std::tolower(static_cast<unsigned char>(C)) - 'a' + 10;
            if (Nibble < 0) {
                Nibble = V;
            } else {
                T.Bytes.push_back(static_cast<uint8_t>(Nibble * 16 + V));
                Nibble = -1;
            }
        }
        // An odd count such as {ABC} leaves half a byte over and is refused.
        if (Nibble >= 0) Fail(T.Line, "odd number of digits in a binary value");
        // The bytes are not kept as text; messages show "{...}".
        T.Text = "{...}";
        return T;
    }

    const std::string& FText;
    size_t FPos = 0;
    int FLine = 1;
};

// ---- encodings ------------------------------------------------------------------------------

// A text that starts with a UTF-16 or UTF-32 byte-order mark, as UTF-8.
std::string WideToUtf8(const std::string& Text, int UnitSize, bool BigEndian, const char* Encoding)
{
    auto Broken = [&](const std::string& Why) -> EReadError {
        return EReadError(std::string("the form is ") + Encoding + " text, but " + Why);
    };
    // The byte-order mark is one code unit long, so decoding starts at offset UnitSize.
    const size_t Bom = static_cast<size_t>(UnitSize);
    // The length after the mark must be whole units. For example 7 bytes of UTF-16 leave (7-2)%2 =
    // 1 byte over.
    if ((Text.size() - Bom) % Bom != 0) throw Broken("its length is not a whole number of characters");
    // Builds one code unit from its bytes, most significant first. For little-endian it starts
    // from the unit's last byte, so the bytes 41 00 give 0x0041.
    auto Unit = [&](size_t At) {
        uint32_t U = 0;
        for (int I = 0; I < UnitSize; ++I) {
            const uint32_t Byte =
                static_cast<unsigned char>(Text[At + static_cast<size_t>(BigEndian ? I : UnitSize - 1 - I)]);
            U = (U << 8) | Byte;
        }
        return U;
    };
    std::string Out;
    Out.reserve(Text.size() / Bom);
    for (size_t At = Bom; At < Text.size(); At += Bom) {
        uint32_t Code = Unit(At);
        // A high surrogate must be followed by a low one. For example D83D DE00 gives 0x10000 +
        // (0x3D<<10) + 0x200 = 0x1F600, and At then skips the second unit.
        if (UnitSize == 2 && Code >= 0xD800 && Code <= 0xDBFF) {
            if (At + Bom >= Text.size()) throw Broken("it ends inside a character");
            const uint32_t Low = Unit(At + Bom);
            if (Low < 0xDC00 || Low > 0xDFFF) throw Broken("it holds a broken character at byte " + std::to_string(At));
            Code = 0x10000 + ((Code - 0xD800) << 10) + (Low - 0xDC00);
            At += Bom;
        } else if ((Code >= 0xD800 && Code <= 0xDFFF) || Code > 0x10FFFF) {
            throw Broken("it holds a broken character at byte " + std::to_string(At));
        }
        AppendUtf8(Out, Code);
    }
    return Out;
}

// The form text as UTF-8: a text with a UTF-16 or UTF-32 byte-order mark is converted (a UTF-8
// one the lexer skips).
std::string FormTextAsUtf8(const std::string& Text)
{
    // The length is passed explicitly because the marks contain NUL bytes.
    auto StartsWith = [&](const char* Bytes, size_t N) {
        return Text.size() >= N && Text.compare(0, N, Bytes, N) == 0;
    };
    // The UTF-32 little-endian mark begins with the UTF-16 little-endian one, so it has to be
    // tested first.
    if (StartsWith("\xFF\xFE\0\0", 4)) return WideToUtf8(Text, 4, false, "UTF-32 (little-endian)");
    if (StartsWith("\0\0\xFE\xFF", 4)) return WideToUtf8(Text, 4, true, "UTF-32 (big-endian)");
    if (StartsWith("\xFF\xFE", 2)) return WideToUtf8(Text, 2, false, "UTF-16 (little-endian)");
    if (StartsWith("\xFE\xFF", 2)) return WideToUtf8(Text, 2, true, "UTF-16 (big-endian)");
    return Text;
}

// ---- parsed values --------------------------------------------------------------------------

struct TFormValue;
// One "Name = value" as parsed; Name may be dotted. Value is held by shared_ptr because TFormValue
// is still incomplete here and itself holds TFormProp records.
struct TFormProp {
    std::string Name;
    int Line = 0;
    std::shared_ptr<TFormValue> Value;
};

enum class TValKind { Integer, Float, String, Ident, Set, List, Collection, Binary };

// One parsed value. Only the fields for its Kind are filled in; lists nest through Items, and
// collection items through Records.
struct TFormValue {
    TValKind Kind = TValKind::Integer;
    int Line = 0;
    std::string Text;  // token as written, or the decoded string
    int64_t Int = 0;
    long double Float = 0;
    std::vector<std::string> Idents;              // Set
    std::vector<TFormValue> Items;                // List
    std::vector<std::vector<TFormProp>> Records;  // Collection items
    std::vector<uint8_t> Bytes;
};

// The phrase used in "wrong value type" messages. Kinds not listed fall back to "a value".
const char* KindName(TPropKind K)
{
    switch (K) {
    case TPropKind::Boolean: return "a Boolean";
    case TPropKind::Integer: return "an integer";
    case TPropKind::Float: return "a number";
    case TPropKind::String: return "a string";
    case TPropKind::Enumeration: return "an enumeration value";
    case TPropKind::Set: return "a set";
    case TPropKind::Object: return "an object";
    case TPropKind::FloatList: return "a list of numbers";
    case TPropKind::StringList: return "a list of strings";
    case TPropKind::Component: return "a component name";
    case TPropKind::Event: return "a method name";
    case TPropKind::Collection: return "a collection";
    case TPropKind::Binary: return "binary data";
    }
    return "a value";
}

// ---- reader ---------------------------------------------------------------------------------

class TFormReader {
public:
    // FLex is given the member FText, already converted; this depends on FText being declared
    // before FLex. Advance loads the first token, so FTok is always the current, not yet consumed
    // token.
    TFormReader(const std::string& Text, const TReadOptions& Options)
        : FText(FormTextAsUtf8(Text)), FLex(FText), FOptions(Options)
    {
        Advance();
    }

    // Reads the whole form. Root is created here unless given.
    TComponent* Read(TComponent* ExistingRoot, std::unique_ptr<TComponent>& Owned)
    {
        // The offset of "object", where the root's outline item begins.
        const size_t Begin = FTok.Pos;
        Expect("object");
        const int Line = FTok.Line;
        auto [Name, ClassName] = ReadHeader();
        TComponent* Root = ExistingRoot;
        if (Root) {
            const TClassInfo* Named = nullptr;
            // The header may name the root's own class or any of its ancestors, compared without
            // case. FRootClass is still the root's real class, so events are looked up there.
            for (const TClassInfo* C = &Root->ClassType(); C; C = C->Parent)
                if (SameText(C->Name, ClassName)) Named = C;
            if (!Named) Fail(Line, "the form's class " + Quote(ClassName) + " is not " + Root->ClassName());
            FRootClass = &Root->ClassType();
        } else {
            const TClassInfo* Class = FindClass(ClassName);
            // An unregistered root class can be read as the fallback class. FFallbackRoot then
            // makes unknown root properties warnings and leaves every event unbound.
            if (!Class && FOptions.FallbackRootClass) {
                Class = FOptions.FallbackRootClass;
                FFallbackRoot = true;
                Warn("class " + ClassName + " is not registered; reading the form as " + Class->Name);
            }
            if (!Class) Fail(Line, "unknown class " + Quote(ClassName));
            if (!Class->Create) Fail(Line, "class " + Quote(ClassName) + " cannot be created from a form");
            // The new root goes into Owned at once, so if anything later throws, the caller's
            // unique_ptr deletes it.
            Owned.reset(Class->Create(nullptr));
            Root = Owned.get();
            FRootClass = Class;
        }
        FRoot = Root;
        // FLoaded holds the root first, then the children in creation order; reading state is
        // cleared and Loaded is called in that order.
        FLoaded.push_back(Root);
        Root->SetLoadingState(true);
        Root->SetReadingState(true);
        if (!Name.empty()) SetComponentName(*Root, Name, Line);
        // For an object item, ValueBegin and End are both the end of the header; the ObjectEnd
        // item added by ReadBody marks its "end".
        AddItem(TFormOutlineItem::Object, Root, Name, ClassName, Begin, FPrevEnd, FPrevEnd);
        ReadBody(*Root);
        // Nothing but blanks and comments may follow the root's "end".
        if (FTok.Kind != TTok::Eof) Fail(FTok.Line, "text after the form's last 'end': " + Quote(FTok.Text));
        // Fixups run after the whole text, so a reference may name a component declared further
        // down.
        ResolveFixups();
        if (FOptions.BeforeLoaded) FOptions.BeforeLoaded(*Root);
        // Every component leaves reading state before any Loaded runs, so a Loaded that looks at
        // another component never finds it still reading.
        for (TComponent* C : FLoaded) C->SetReadingState(false);
        // Loaded may raise (a table stored active that cannot open); the caller cleans up.
        for (TComponent* C : FLoaded) C->Loaded();
        // The outline is handed over only after a successful read.
        if (FOptions.Outline) {
            FOptions.Outline->Text = FText;
            FOptions.Outline->Items = std::move(FItems);
        }
        return Root;
    }

    // Components this read created (not the root), in creation order.
    const std::vector<TComponent*>& Created() const { return FCreated; }

private:
    // Keeps the end of the token being consumed, so FPrevEnd marks the end of the last thing read,
    // such as a property's value.
    void Advance()
    {
        FPrevEnd = FTok.End;
        FTok = FLex.Next();
    }

    void AddItem(TFormOutlineItem::TKind Kind, TComponent* Component, const std::string& Name,
                 const std::string& ClassName, size_t Begin, size_t ValueBegin, size_t End, bool Skipped = false)
    {
        if (!FOptions.Outline) return;
        TFormOutlineItem I;
        I.Kind = Kind;
        I.Component = Component;
        I.Name = Name;
        I.ClassName = ClassName;
        I.Skipped = Skipped;
        I.Begin = Begin;
        I.ValueBegin = ValueBegin;
        I.End = End;
        FItems.push_back(std::move(I));
    }

    // Keywords match without case, so "End" and "OBJECT" are accepted.
    bool IsIdent(const char* Word) const { return FTok.Kind == TTok::Ident && SameText(FTok.Text, Word); }

    void Expect(const char* Word)
    {
        if (!IsIdent(Word)) Fail(FTok.Line, std::string("expected '") + Word + "' but found " + Shown(FTok));
        Advance();
    }

    void ExpectSym(char Sym)
    {
        if (FTok.Kind != TTok::Symbol || FTok.Sym != Sym)
            Fail(FTok.Line, std::string("expected '") + Sym + "' but found " + Shown(FTok));
        Advance();
    }

    static std::string Shown(const TToken& T)
    {
        if (T.Kind == TTok::Eof) return "the end of the text";
        if (T.Kind == TTok::String) return "string " + Quote(T.Text);
        return Quote(T.Text);
    }

    void Warn(const std::string& Msg)
    {
        if (FOptions.Warning) FOptions.Warning(Msg);
    }

    // Parses "Name: Class" or just "Class". For example "Button1: TButton" gives {"Button1",
    // "TButton"}, and "TButton" gives {"", "TButton"}.
    std::pair<std::string, std::string> ReadHeader()
    {
        if (FTok.Kind != TTok::Ident) Fail(FTok.Line, "expected a component name but found " + Shown(FTok));
        std::string First = FTok.Text;
        Advance();
        if (FTok.Kind == TTok::Symbol && FTok.Sym == ':') {
            Advance();
            if (FTok.Kind != TTok::Ident) Fail(FTok.Line, "expected a class name but found " + Shown(FTok));
            std::string Class = FTok.Text;
            Advance();
            return {First, Class};
        }
        return {"", First};
    }

    // Turns a name SetName refuses into a read error carrying the line number and the name.
    void SetComponentName(TComponent& C, const std::string& Name, int Line)
    {
        try {
            C.SetName(Name);
        } catch (const EComponentError& E) {
            Fail(Line, E.Message() + " (" + Quote(Name) + ")");
        }
    }

    // Properties and child objects up to the matching 'end'.
    void ReadBody(TComponent& Instance)
    {
        // Properties are applied one at a time in text order, each before the next is read.
        while (true) {
            if (FTok.Kind == TTok::Eof) Fail(FTok.Line, "missing 'end' of " + Instance.GetNamePath());
            if (IsIdent("end")) {
                AddItem(TFormOutlineItem::ObjectEnd, &Instance, "", "", FTok.Pos, FTok.Pos, FTok.End);
                Advance();
                return;
            }
            if (IsIdent("object")) {
                ReadChild(Instance);
                continue;
            }
            if (IsIdent("inherited") || IsIdent("inline"))
                Fail(FTok.Line, "inherited forms are not supported: " + Quote(FTok.Text));
            const size_t Begin = FTok.Pos;
            size_t ValueBegin = 0;
            TFormProp P = ReadPropAssignment(&ValueBegin);
            // Unknown properties are skipped only on the root under a fallback class; on children
            // they are still errors.
            const bool Applied = ApplyProp(Instance, P, &Instance == FRoot && FFallbackRoot);
            // A skipped property is kept in the outline, with its item marked Skipped.
            AddItem(TFormOutlineItem::Property, &Instance, P.Name, "", Begin, ValueBegin, FPrevEnd, !Applied);
        }
    }

    // One level deeper in the form (an object, a list, a collection) for the time of a scope.
    class TNesting {
    public:
        // Objects, lists and collections share one depth count, which limits the recursion of
        // ReadChild and ReadValue. Sets and dotted names do not count.
        TNesting(TFormReader& Reader, int Line) : FReader(Reader)
        {
            if (++FReader.FDepth > MaxFormNesting)
                Fail(Line, "nesting deeper than " + std::to_string(MaxFormNesting) +
                               " levels of objects, lists and collections");
        }
        ~TNesting() { --FReader.FDepth; }
        TNesting(const TNesting&) = delete;
        TNesting& operator=(const TNesting&) = delete;

    private:
        TFormReader& FReader;
    };

    // The nesting level is entered before "object" is consumed, so the limit error points at the
    // object's line.
    void ReadChild(TComponent& Parent)
    {
        const int Line = FTok.Line;
        const size_t Begin = FTok.Pos;
        const TNesting Nest(*this, Line);
        Advance();
        auto [Name, ClassName] = ReadHeader();
        const TClassInfo* Class = FindClass(ClassName);
        if (!Class) Fail(Line, "unknown class " + Quote(ClassName));
        if (!Class->Create) Fail(Line, "class " + Quote(ClassName) + " cannot be created from a form");
        TComponent* Child = nullptr;
        try {
            // The root is passed to Create whatever the nesting; the visual parent is set
            // separately below.
            Child = Class->Create(FRoot);
        } catch (const Exception& E) {
            Fail(Line, "cannot create " + Quote(ClassName) + ": " + E.Message());
        }
        // Recorded as soon as it exists, so ReadComponentTextInto can delete it even if naming or
        // placing it fails next.
        FCreated.push_back(Child);
        FLoaded.push_back(Child);
        Child->SetLoadingState(true);
        Child->SetReadingState(true);
        if (!Name.empty()) SetComponentName(*Child, Name, Line);
        // Only components with HasParent get the enclosing object as parent.
        if (Child->HasParent()) {
            try {
                Child->SetParentComponent(&Parent);
            } catch (const Exception& E) {
                Fail(Line, "cannot place " + Quote(Name) + " in " + Parent.GetNamePath() + ": " + E.Message());
            }
        }
        AddItem(TFormOutlineItem::Object, Child, Name, ClassName, Begin, FPrevEnd, FPrevEnd);
        ReadBody(*Child);
    }

    // ValueBegin receives the offset of the value's first token; collection items pass null.
    TFormProp ReadPropAssignment(size_t* ValueBegin = nullptr)
    {
        TFormProp P;
        P.Line = FTok.Line;
        if (FTok.Kind != TTok::Ident) Fail(FTok.Line, "expected a property name but found " + Shown(FTok));
        P.Name = FTok.Text;
        Advance();
        ExpectSym('=');
        if (ValueBegin) *ValueBegin = FTok.Pos;
        P.Value = std::make_shared<TFormValue>(ReadValue());
        return P;
    }

    TFormValue ReadValue()
    {
        TFormValue V;
        V.Line = FTok.Line;
        // For a string this is the decoded text; pieces joined with '+' are appended, so 'ab' +
        // 'cd' reads as abcd.
        V.Text = FTok.Text;
        switch (FTok.Kind) {
        case TTok::Integer:
            V.Kind = TValKind::Integer;
            V.Int = FTok.Int;
            Advance();
            return V;
        case TTok::Float:
            V.Kind = TValKind::Float;
            V.Float = FTok.Float;
            Advance();
            return V;
        case TTok::String:
            V.Kind = TValKind::String;
            Advance();
            while (FTok.Kind == TTok::Symbol && FTok.Sym == '+') {
                Advance();
                if (FTok.Kind != TTok::String) Fail(FTok.Line, "expected a string after '+' but found " + Shown(FTok));
                V.Text += FTok.Text;
                Advance();
            }
            return V;
        case TTok::Ident:
            V.Kind = TValKind::Ident;
            Advance();
            return V;
        case TTok::Binary:
            V.Kind = TValKind::Binary;
            V.Bytes = FTok.Bytes;
            Advance();
            return V;
        // Fail does not return, so this case cannot fall through.
        case TTok::Eof: Fail(FTok.Line, "missing value at the end of the text");
        case TTok::Symbol: break;
        }
        // Elements are separated by commas. An empty [] is allowed, and so is a comma just before
        // ']'.
        if (FTok.Sym == '[') {
            V.Kind = TValKind::Set;
            Advance();
            while (!(FTok.Kind == TTok::Symbol && FTok.Sym == ']')) {
                if (FTok.Kind != TTok::Ident) Fail(FTok.Line, "expected a set element but found " + Shown(FTok));
                V.Idents.push_back(FTok.Text);
                Advance();
                if (FTok.Kind == TTok::Symbol && FTok.Sym == ',') {
                    Advance();
                } else if (!(FTok.Kind == TTok::Symbol && FTok.Sym == ']')) {
                    Fail(FTok.Line, "expected ',' or ']' but found " + Shown(FTok));
                }
            }
            Advance();
            return V;
        }
        // Commas are optional and skipped, so (1 2 3) and (1, 2, 3) read alike. Items may be any
        // value, including nested lists.
        if (FTok.Sym == '(') {
            const TNesting Nest(*this, V.Line);
            V.Kind = TValKind::List;
            Advance();
            while (!(FTok.Kind == TTok::Symbol && FTok.Sym == ')')) {
                if (FTok.Kind == TTok::Eof) Fail(V.Line, "missing ')' of a list");
                if (FTok.Kind == TTok::Symbol && FTok.Sym == ',') {
                    Advance();
                    continue;
                }
                V.Items.push_back(ReadValue());
            }
            Advance();
            return V;
        }
        // A sequence of "item ... end" blocks. Their assignments are only parsed here and applied
        // by ApplyProp.
        if (FTok.Sym == '<') {
            const TNesting Nest(*this, V.Line);
            V.Kind = TValKind::Collection;
            Advance();
            while (!(FTok.Kind == TTok::Symbol && FTok.Sym == '>')) {
                Expect("item");
                std::vector<TFormProp> Record;
                while (!IsIdent("end")) {
                    if (FTok.Kind == TTok::Eof) Fail(FTok.Line, "missing 'end' of a collection item");
                    Record.push_back(ReadPropAssignment());
                }
                Advance();
                V.Records.push_back(std::move(Record));
            }
            Advance();
            return V;
        }
        Fail(FTok.Line, "expected a value but found " + Shown(FTok));
    }

    // Sets one property from its parsed value, or queues a reference for later. False when it
    // was skipped.
    bool ApplyProp(TPersistent& Instance, const TFormProp& P, bool SkipUnknown)
    {
        // Walks a dotted name: every part but the last must be an assigned Object property. For
        // "Font.Size", Font is read from the instance and Size is then looked up on that object.
        TPersistent* Holder = &Instance;
        const TPropInfo* Info = nullptr;
        size_t Start = 0;
        while (true) {
            const size_t Dot = P.Name.find('.', Start);
            const std::string Part = P.Name.substr(Start, Dot == std::string::npos ? std::string::npos : Dot - Start);
            Info = Holder->ClassType().FindProp(Part);
            if (!Info) {
                if (SkipUnknown) {
                    Warn("line " + std::to_string(P.Line) + ": property " + P.Name + " skipped");
                    return false;
                }
                Fail(P.Line, "unknown property " + Quote(P.Name) + " of " + Holder->ClassName());
            }
            if (Dot == std::string::npos) break;
            if (Info->Kind != TPropKind::Object)
                Fail(P.Line, "property " + Quote(Part) + " of " + Holder->ClassName() + " has no sub-properties");
            Holder = std::get<TPersistent*>(Info->Get(*Holder));
            if (!Holder) Fail(P.Line, "property " + Quote(Part) + " is not assigned");
            Start = Dot + 1;
        }
        const TFormValue& V = *P.Value;
        auto WrongType = [&]() {
            Fail(V.Line, "wrong value type for property " + P.Name + " (" + KindName(Info->Kind) + " expected): " +
                             Quote(V.Kind == TValKind::List  ? "("
                                   : V.Kind == TValKind::Set ? "["
                                                             : V.Text));
        };
        TPropValue Value;
        switch (Info->Kind) {
        case TPropKind::Boolean:
            if (V.Kind != TValKind::Ident) WrongType();
            // True and False match without case.
            if (SameText(V.Text, "True"))
                Value = true;
            else if (SameText(V.Text, "False"))
                Value = false;
            else
                WrongType();
            break;
        case TPropKind::Integer:
            if (V.Kind == TValKind::Integer) {
                // Numbers are range-checked against MinValue and MaxValue before Set. An
                // identifier is accepted only when the property has Idents that map it to a
                // number.
                if (V.Int < Info->MinValue || V.Int > Info->MaxValue)
                    Fail(V.Line, "value " + V.Text + " of property " + P.Name + " is out of range (" +
                                     std::to_string(Info->MinValue) + " to " + std::to_string(Info->MaxValue) + ")");
                Value = V.Int;
            } else if (V.Kind == TValKind::Ident && Info->Idents) {
                int64_t N = 0;
                if (!Info->Idents->ToInt(V.Text, N))
                    Fail(V.Line, "unknown value " + Quote(V.Text) + " for property " + P.Name);
                Value = N;
            } else {
                WrongType();
            }
            break;
        case TPropKind::Float:
            // An integer token is accepted for a float property, so "2" works as well as "2.0".
            if (V.Kind == TValKind::Integer)
                Value = static_cast<long double>(V.Int);
            else if (V.Kind == TValKind::Float)
                Value = V.Float;
            else
                WrongType();
            break;
        case TPropKind::String:
            if (V.Kind != TValKind::String) WrongType();
            Value = V.Text;
            break;
        case TPropKind::Enumeration: {
            if (V.Kind != TValKind::Ident) WrongType();
            const int Ord = Info->EnumType->IndexOf(V.Text);
            if (Ord < 0) Fail(V.Line, "unknown value " + Quote(V.Text) + " for property " + P.Name);
            Value = static_cast<int64_t>(Ord);
            break;
        }
        case TPropKind::Set: {
            if (V.Kind != TValKind::Set) WrongType();
            TSetValue S;
            for (const std::string& E : V.Idents) {
                const int Ord = Info->EnumType->IndexOf(E);
                // The set is a 64-bit mask, so ordinals of 64 and above are refused. Ordinal 3,
                // for example, sets bit 0x8.
                if (Ord < 0 || Ord >= 64) Fail(V.Line, "unknown set element " + Quote(E) + " for property " + P.Name);
                S.Bits |= uint64_t(1) << Ord;
            }
            Value = S;
            break;
        }
        case TPropKind::FloatList: {
            if (V.Kind != TValKind::List) WrongType();
            std::vector<long double> L;
            for (const TFormValue& Item : V.Items) {
                if (Item.Kind == TValKind::Integer)
                    L.push_back(static_cast<long double>(Item.Int));
                else if (Item.Kind == TValKind::Float)
                    L.push_back(Item.Float);
                else
                    Fail(Item.Line,
                         "wrong value type in the list of " + P.Name + " (a number expected): " + Quote(Item.Text));
            }
            Value = std::move(L);
            break;
        }
        case TPropKind::StringList: {
            if (V.Kind != TValKind::List) WrongType();
            std::vector<std::string> L;
            for (const TFormValue& Item : V.Items) {
                if (Item.Kind != TValKind::String)
                    Fail(Item.Line,
                         "wrong value type in the list of " + P.Name + " (a string expected): " + Quote(Item.Text));
                L.push_back(Item.Text);
            }
            Value = std::move(L);
            break;
        }
        case TPropKind::Binary:
            if (V.Kind != TValKind::Binary) WrongType();
            Value = V.Bytes;
            break;
        // Component and event values are only names here. They are queued with the object that
        // owns the last part of the path and resolved after the whole form, and Set below is not
        // called.
        case TPropKind::Component:
        case TPropKind::Event:
            if (V.Kind != TValKind::Ident) WrongType();
            FFixups.push_back(TFixup{Holder, Info, V.Text, V.Line, P.Name});
            return true;
        // The collection is cleared, then one item is added per record and its properties are
        // applied recursively. Unknown properties there are errors; references inside items are
        // queued with the item as holder.
        case TPropKind::Collection: {
            if (V.Kind != TValKind::Collection) WrongType();
            auto* Coll = dynamic_cast<TCollection*>(std::get<TPersistent*>(Info->Get(*Holder)));
            if (!Coll) Fail(V.Line, "property " + Quote(P.Name) + " is not a collection");
            Coll->Clear();
            for (const auto& Record : V.Records) {
                TCollectionItem* Item = Coll->Add();
                for (const TFormProp& IP : Record) ApplyProp(*Item, IP, false);
            }
            return true;
        }
        // An Object property takes no value of its own, only sub-properties through dotted names.
        case TPropKind::Object: WrongType();
        }
        // A read error raised inside Set passes through unchanged; other exceptions get the line
        // and property name added.
        try {
            Info->Set(*Holder, Value);
        } catch (const EReadError&) {
            throw;
        } catch (const Exception& E) {
            Fail(V.Line, "invalid value for property " + P.Name + ": " + E.Message());
        }
        return true;
    }

    // Works through the queue in the order the references appeared. "nil" clears the property.
    void ResolveFixups()
    {
        for (const TFixup& F : FFixups) {
            if (F.Prop->Kind == TPropKind::Component) {
                TComponent* Target = nullptr;
                if (!SameText(F.Name, "nil")) {
                    // The root's own name refers to the root; any other name goes through
                    // FindComponent.
                    Target = SameText(F.Name, FRoot->Name()) ? FRoot : FRoot->FindComponent(F.Name);
                    if (!Target) Fail(F.Line, "property " + F.Path + " refers to no component: " + Quote(F.Name));
                    if (F.Prop->RefClass && !Target->InheritsFrom(F.Prop->RefClass()))
                        Fail(F.Line, "property " + F.Path + " needs a " + F.Prop->RefClass().Name + ", but " +
                                         Quote(F.Name) + " is a " + Target->ClassName());
                }
                try {
                    F.Prop->Set(*F.Holder, static_cast<TPersistent*>(Target));
                } catch (const Exception& E) {
                    Fail(F.Line, "invalid value for property " + F.Path + ": " + E.Message());
                }
            } else {
                if (SameText(F.Name, "nil")) {
                    F.Prop->BindEvent(*F.Holder, std::any(), "");
                    continue;
                }
                // Under a fallback root no method is looked up, so every event is either warned
                // about or refused.
                const TMethodInfo* M = FFallbackRoot ? nullptr : FRootClass->FindMethod(F.Name);
                if (!M) {
                    if (FOptions.IgnoreUnboundEvents) {
                        Warn("line " + std::to_string(F.Line) + ": event " + F.Path +
                             " left unassigned: " + FRootClass->Name + " has no method " + F.Name);
                        continue;
                    }
                    Fail(F.Line,
                         "event " + F.Path + " refers to no method of " + FRootClass->Name + ": " + Quote(F.Name));
                }
                // BindEvent returning false means the method does not fit the event.
                if (!F.Prop->BindEvent(*F.Holder, M->Bind(FRoot), M->Name))
                    Fail(F.Line, "method " + Quote(F.Name) + " does not fit event " + F.Path);
            }
        }
    }

    // One queued reference. Path is the full dotted property name, used in messages.
    struct TFixup {
        TPersistent* Holder;
        const TPropInfo* Prop;
        std::string Name;
        int Line;
        std::string Path;
    };

    // Declared before FLex, which holds a reference to it, so it is built first.
    const std::string FText;
    TLexer FLex;
    TToken FTok;
    // A reference: the options must outlive the reader.
    const TReadOptions& FOptions;
    TComponent* FRoot = nullptr;
    const TClassInfo* FRootClass = nullptr;
    bool FFallbackRoot = false;
    int FDepth = 0;
    std::vector<TComponent*> FCreated;
    std::vector<TComponent*> FLoaded;
    std::vector<TFixup> FFixups;
    size_t FPrevEnd = 0;  // just past the token before FTok
    std::vector<TFormOutlineItem> FItems;
};

// ---- writer ---------------------------------------------------------------------------------

std::string FloatText(long double V)
{
    // NaN becomes "0" and infinities become ±1E4932, so the text never holds words like inf or
    // nan, which the lexer would read as identifiers.
    if (std::isnan(V)) return "0";
    if (std::isinf(V)) return V > 0 ? "1E4932" : "-1E4932";
    char Buf[64];
    // Uses the fewest digits from 15 to 21 whose text reads back as exactly V; 0.1L, for example,
    // stops at 15 as "0.1". If none reads back exactly, the 21-digit text is kept.
    for (int Prec = 15; Prec <= 21; ++Prec) {
        std::snprintf(Buf, sizeof Buf, "%.*Lg", Prec, V);
        if (std::strtold(Buf, nullptr) == V) break;
    }
    std::string S = Buf;
    // Whole numbers stay whole ("2"): the reader takes integers for float properties.
    // The exponent is normalised ("1e+20" -> "1E20").
    const size_t E = S.find('e');
    if (E != std::string::npos) {
        std::string Exp = S.substr(E + 1);
        std::string Sign;
        if (!Exp.empty() && (Exp[0] == '+' || Exp[0] == '-')) {
            if (Exp[0] == '-') Sign = "-";
            Exp.erase(0, 1);
        }
        while (Exp.size() > 1 && Exp[0] == '0') Exp.erase(0, 1);
        S = S.substr(0, E) + "E" + Sign + Exp;
    }
    return S;
}

// Printable runs are quoted with doubled quotes, while control characters and 127 go outside as
// #N. For example a'b followed by a line feed becomes 'a''b'#10. Bytes of 128 and above stay
// inside quotes unchanged.
std::string StringText(const std::string& S)
{
    if (S.empty()) return "''";
    std::string R;
    bool InQuote = false;
    for (char Ch : S) {
        const unsigned char C = static_cast<unsigned char>(Ch);
        if (C < 32 || C == 127) {
            if (InQuote) R += '\'';
            InQuote = false;
            R += "#" + std::to_string(C);
        } else {
            if (!InQuote) R += '\'';
            InQuote = true;
            R += Ch;
            if (Ch == '\'') R += '\'';
        }
    }
    if (InQuote) R += '\'';
    return R;
}

std::string ValueText(const TPropInfo& P, const TPropValue& V)
{
    switch (P.Kind) {
    case TPropKind::Boolean: return std::get<bool>(V) ? "True" : "False";
    case TPropKind::Integer: {
        const int64_t N = std::get<int64_t>(V);
        std::string Ident;
        // An identifier for the number is preferred. Otherwise WriteHex gives the low 32 bits as
        // $%08X, so -1 becomes $FFFFFFFF, which ReadNumber reads back as -1.
        if (P.Idents && P.Idents->ToIdent(N, Ident)) return Ident;
        if (P.Idents && P.Idents->WriteHex) {
            char Buf[32];
            std::snprintf(Buf, sizeof Buf, "$%08X", static_cast<uint32_t>(N));
            return Buf;
        }
        return std::to_string(N);
    }
    case TPropKind::Float: return FloatText(std::get<long double>(V));
    case TPropKind::String: return StringText(std::get<std::string>(V));
    case TPropKind::Enumeration: return P.EnumType->NameOf(std::get<int64_t>(V));
    case TPropKind::Set: {
        const uint64_t Bits = std::get<TSetValue>(V).Bits;
        std::string R = "[";
        // Elements are written in ordinal order, separated by commas, and only the first 64 can
        // appear.
        for (size_t I = 0; I < P.EnumType->Values.size() && I < 64; ++I)
            if (Bits & (uint64_t(1) << I)) {
                if (R.size() > 1) R += ", ";
                R += P.EnumType->Values[I];
            }
        return R + "]";
    }
    case TPropKind::FloatList: {
        std::string R = "(";
        // Items are separated by spaces; the reader treats commas as optional.
        for (long double F : std::get<std::vector<long double>>(V)) {
            if (R.size() > 1) R += ' ';
            R += FloatText(F);
        }
        return R + ")";
    }
    case TPropKind::StringList: {
        std::string R = "(";
        for (const std::string& S : std::get<std::vector<std::string>>(V)) {
            if (R.size() > 1) R += ' ';
            R += StringText(S);
        }
        return R + ")";
    }
    case TPropKind::Binary: {
        static const char* Hex = "0123456789ABCDEF";
        std::string R = "{";
        for (uint8_t B : std::get<std::vector<uint8_t>>(V)) {
            R += Hex[B >> 4];
            R += Hex[B & 15];
        }
        return R + "}";
    }
    case TPropKind::Component: {
        const TPersistent* Target = std::get<TPersistent*>(V);
        const auto* C = dynamic_cast<const TComponent*>(Target);
        // A null target, or one that is not a component, is written as nil.
        return C ? C->Name() : "nil";
    }
    case TPropKind::Event: return std::get<std::string>(V);
    case TPropKind::Object:
    // Objects and collections are written by TFormWriter itself; here they give an empty string.
    case TPropKind::Collection: break;
    }
    return "";
}

class TFormWriter {
public:
    std::string Write(const TComponent& Root)
    {
        FRoot = &Root;
        WriteObject(Root, 0);
        return FOut.str();
    }

private:
    void Line(int Indent, const std::string& S) { FOut << std::string(static_cast<size_t>(Indent), ' ') << S << '\n'; }

    // An unnamed component is written with its class only. Children come from GetChildren, called
    // with the root, each two spaces deeper.
    void WriteObject(const TComponent& C, int Indent)
    {
        Line(Indent, "object " + (C.Name().empty() ? C.ClassName() : C.Name() + ": " + C.ClassName()));
        WriteProps(C, "", Indent + 2);
        C.GetChildren([&](TComponent* Child) { WriteObject(*Child, Indent + 2); }, FRoot);
        Line(Indent, "end");
    }

    // Only properties whose IsStored says so are written. An Object property is flattened into
    // dotted names at the same indent, for example Font.Size = 10, and a null object writes
    // nothing.
    void WriteProps(const TPersistent& P, const std::string& Prefix, int Indent)
    {
        for (const TPropInfo* Info : P.ClassType().AllProps()) {
            if (!Info->IsStored(P)) continue;
            if (Info->Kind == TPropKind::Object) {
                if (const TPersistent* Nested = std::get<TPersistent*>(Info->Get(P)))
                    WriteProps(*Nested, Prefix + Info->Name + ".", Indent);
                continue;
            }
            if (Info->Kind == TPropKind::Collection) {
                const auto* Coll = dynamic_cast<const TCollection*>(std::get<TPersistent*>(Info->Get(P)));
                // An empty or missing collection writes nothing, so reading the form back leaves
                // that collection as the component had it.
                if (!Coll || Coll->Count() == 0) continue;
                Line(Indent, Prefix + Info->Name + " = <");
                for (int I = 0; I < Coll->Count(); ++I) {
                    Line(Indent + 2, "item");
                    WriteProps(*Coll->Items(I), "", Indent + 4);
                    Line(Indent + 2, "end");
                }
                Line(Indent, ">");
                continue;
            }
            const TPropValue Value = Info->Get(P);
            if (Info->Kind == TPropKind::Binary) {
                // Binary data (a picture) in lines of 32 bytes under the property's name.
                const std::string Hex = ValueText(*Info, Value);
                // 64 hex digits is 32 bytes per line; a value of up to 32 bytes stays on one line.
                // For 40 bytes Hex has 82 characters, so the lines hold 64 and then 16 digits, the
                // last followed by '}'.
                constexpr size_t PerLine = 64;
                if (Hex.size() > PerLine + 2) {
                    Line(Indent, Prefix + Info->Name + " = {");
                    for (size_t I = 1; I + 1 < Hex.size(); I += PerLine)
                        Line(Indent + 2, Hex.substr(I, std::min(PerLine, Hex.size() - 1 - I)) +
                                             (I + PerLine + 1 >= Hex.size() ? "}" : ""));
                    continue;
                }
            }
            Line(Indent, Prefix + Info->Name + " = " + ValueText(*Info, Value));
        }
    }

    const TComponent* FRoot = nullptr;
    std::ostringstream FOut;
};

}  // namespace

// Gives other code the exact text the writer would put after "Name = ".
std::string PropValueText(const TPropInfo& Prop, const TPropValue& Value) { return ValueText(Prop, Value); }

std::unique_ptr<TComponent> ReadComponentText(const std::string& Text, const TReadOptions& Options)
{
    std::unique_ptr<TComponent> Root;
    TFormReader Reader(Text, Options);
    Reader.Read(nullptr, Root);  // on an exception Root frees everything it owns
    return Root;
}

// On failure the children this read created are deleted newest first and the root leaves its
// loading and reading states. The root itself stays, along with any properties already applied to
// it.
void ReadComponentTextInto(TComponent& Root, const std::string& Text, const TReadOptions& Options)
{
    std::unique_ptr<TComponent> Unused;
    TFormReader Reader(Text, Options);
    try {
        Reader.Read(&Root, Unused);
    } catch (...) {
        const auto& Created = Reader.Created();
        for (auto It = Created.rbegin(); It != Created.rend(); ++It) delete *It;
        Root.SetReadingState(false);
        Root.SetLoadingState(false);
        throw;
    }
}

void ReadFormFile(const std::string& FileName, const std::function<void(const std::string& Text)>& Read)
{
    std::string Text;
    try {
        Text = LoadFileText(FileName);
    } catch (const EOSError& E) {
        throw EReadError(E.Message());
    }
    try {
        Read(Text);
    } catch (const EReadError& E) {
        throw EReadError(FileName + ", " + E.Message());
    }
}

std::unique_ptr<TComponent> ReadComponentFile(const std::string& FileName, const TReadOptions& Options)
{
    std::unique_ptr<TComponent> Root;
    ReadFormFile(FileName, [&](const std::string& Text) { Root = ReadComponentText(Text, Options); });
    return Root;
}

std::string WriteComponentText(const TComponent& Root) { return TFormWriter().Write(Root); }

// The text is built in full before the file is touched, and saving goes through SaveFileBytes, so
// on failure the file is left as it was; OS errors become write errors.
void WriteComponentFile(const TComponent& Root, const std::string& FileName)
{
    const std::string Text = WriteComponentText(Root);
    try {
        SaveFileText(FileName, Text);
    } catch (const EOSError& E) {
        throw EWriteError(E.Message());
    }
}

// Binary mode keeps every byte, including byte-order marks and "\r". An empty file gives an empty
// text.
std::string LoadFileText(const std::string& FileName)
{
    std::ifstream In(FileName, std::ios::binary);
    if (!In) throw EOSError("Cannot open file \"" + FileName + "\"");
    std::ostringstream S;
    S << In.rdbuf();
    if (In.bad()) throw EOSError("Cannot read file \"" + FileName + "\"");
    return S.str();
}

void SaveFileText(const std::string& FileName, const std::string& Text) { SaveFileBytes(FileName, Text); }

}  // namespace vela
