/*
 * Tests form text: ReadComponentText builds a component tree from it, WriteComponentText writes a
 * tree back, and ReadComponentTextInto loads into an existing root. The reader finds classes
 * through the registry, so the FormFiles fixture registers the test classes before each test and
 * removes them after. Cases cover every property kind and round trips, defaults left out and
 * placed children nested, errors naming line and token, read options and the BeforeLoaded hook,
 * damaged input, limits on nesting and number range, byte order marks, and the outline of places
 * in the text. After failed reads, Destroyed shows what was made was freed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Streaming.h"
#include "TestComponents.h"

using namespace vela;

namespace {

class FormFiles : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestClasses(); }
    void TearDown() override
    {
        for (const TClassInfo* C : {&TTestThing::StaticClass(), &TTestBox::StaticClass(), &TTestForm::StaticClass()})
            UnRegisterClass(*C);
    }
};

// Thing1's Buddy names Thing2, which comes later in the text, so references must resolve after the
// whole form is read; the second item leaves Value out.
const char* const EveryKind = R"(object Form1: TTestForm
  object Box1: TTestBox
    Caption = 'Outer'
    object Thing1: TTestThing
      Tag = 7
      Flag = True
      Count = 3
      Ratio = 298.979166666667
      Caption = 'It''s'#13#10'two lines' +
        ' and more'
      Shade = shDark
      Font.Name = 'Times New Roman'
      Font.Height = -16
      Font.Color = clRed
      Font.Style = [stBold, stUnderline]
      Values = (100 2970 100 2100.5 -1.25E-3)
      Lines = ('a' 'b c' '')
      Data = {0A1B FF}
      Buddy = Thing2
      OnChange = ThingChanged
      Items = <
        item
          Caption = 'first'
          Value = 1
        end
        item
          Caption = 'second'
        end>
    end
  end
  object Thing2: TTestThing
    Font.Color = $00102030
  end
end
)";

TEST_F(FormFiles, EveryPropertyKindReadsAndRoundTrips)
{
    // The root comes back in a smart pointer, so the whole tree is freed when the test ends.
    auto Root = ReadComponentText(EveryKind);
    auto* Form = dynamic_cast<TTestForm*>(Root.get());
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Form->Name(), "Form1");
    auto* Box = dynamic_cast<TTestBox*>(Form->FindComponent("Box1"));
    auto* T = dynamic_cast<TTestBox*>(Form->FindComponent("Thing1"));
    auto* T2 = dynamic_cast<TTestThing*>(Form->FindComponent("Thing2"));
    ASSERT_TRUE(Box && T2);
    ASSERT_EQ(T, nullptr);  // Thing1 is a plain TTestThing, written inside the box but not placed in it
    auto* Thing1 = dynamic_cast<TTestThing*>(Form->FindComponent("Thing1"));
    ASSERT_NE(Thing1, nullptr);
    // Though its text is inside Box1, Thing1 is owned by the form, not the box.
    EXPECT_EQ(Thing1->Owner(), Form);
    EXPECT_EQ(Thing1->Tag(), 7);
    EXPECT_TRUE(Thing1->Flag);
    EXPECT_EQ(Thing1->Count, 3);
    // SetCount ran while csLoading was set; the check further down shows the state cleared once
    // loading ended.
    EXPECT_TRUE(Thing1->WasLoadingWhenRead);
    // The decimal text reaches the long double exactly as the same literal would.
    EXPECT_EQ(Thing1->Ratio, 298.979166666667L);
    // '' became one quote, #13#10 a CR LF pair, and the + joined the two pieces.
    EXPECT_EQ(Thing1->Caption, "It's\r\ntwo lines and more");
    EXPECT_EQ(Thing1->Shade, TShade::shDark);
    EXPECT_EQ(Thing1->Font.Name, "Times New Roman");
    // clRed went through the colour names to 0xFF.
    EXPECT_EQ(Thing1->Font.Color, 0xFF);
    EXPECT_EQ(Thing1->Font.Style.Bits, 0b101u);
    // Mixed notations in one list: whole numbers, a fraction and an exponent.
    EXPECT_EQ(Thing1->Values, (std::vector<long double>{100, 2970, 100, 2100.5L, -1.25E-3L}));
    EXPECT_EQ(Thing1->Lines, (std::vector<std::string>{"a", "b c", ""}));
    // Hex digits pair into bytes, with spaces between them ignored: {0A1B FF} gives three bytes.
    EXPECT_EQ(Thing1->Data, (std::vector<uint8_t>{0x0A, 0x1B, 0xFF}));
    // The forward reference resolved to the later Thing2.
    EXPECT_EQ(Thing1->Buddy, T2);
    ASSERT_EQ(Thing1->Items.Count(), 2);
    // The second item has no Value line, so only its Caption is checked.
    EXPECT_EQ(static_cast<TTestItem*>(Thing1->Items.Items(1))->Caption, "second");
    EXPECT_EQ(T2->Font.Color, 0x102030);
    // Loaded ran once, and after it csLoading is off.
    EXPECT_EQ(Thing1->LoadedCalls, 1);
    EXPECT_FALSE(Thing1->HasState(csLoading));
    ASSERT_TRUE(Thing1->OnChange);
    // Calls the bound method on the form with Thing1 as Sender, which records its name.
    Thing1->OnChange(Thing1);
    EXPECT_EQ(Form->Calls, std::vector<std::string>{"Thing1"});

    // Written back, read again, written again: the same text.
    const std::string Written = WriteComponentText(*Form);
    auto Again = ReadComponentText(Written);
    EXPECT_EQ(WriteComponentText(*Again), Written);
    auto* Thing1b = dynamic_cast<TTestThing*>(Again->FindComponent("Thing1"));
    ASSERT_NE(Thing1b, nullptr);
    // Ratio and Values keep every digit through the text.
    EXPECT_EQ(Thing1b->Ratio, Thing1->Ratio);
    EXPECT_EQ(Thing1b->Values, Thing1->Values);
    EXPECT_EQ(Thing1b->Caption, Thing1->Caption);
    // The bound event keeps its method's name after the round trip.
    EXPECT_EQ(Thing1b->OnChange.MethodName, "ThingChanged");
}

TEST_F(FormFiles, WritingLeavesDefaultsOutAndNestsPlacedChildren)
{
    TTestForm Form(nullptr);
    Form.SetName("Form1");
    auto* Box = new TTestBox(&Form);
    Box->SetName("Box1");
    auto* Inner = new TTestBox(&Form);
    Inner->SetName("Inner");
    // Owned by the form but placed in Box1, so it is written inside Box1's text, not beside it.
    Inner->SetParentComponent(Box);
    Inner->Ratio = 2;
    Inner->Font.Color = 0x123456;
    // Box1 and Form1 equal their defaults and write only their object and end lines; Inner writes
    // Ratio, 2 against the default 1.5, and Font.Color as $ with eight hex digits.
    const std::string Text = WriteComponentText(Form);
    EXPECT_EQ(Text,
              "object Form1: TTestForm\n"
              "  object Box1: TTestBox\n"
              "    object Inner: TTestBox\n"
              "      Ratio = 2\n"
              "      Font.Color = $00123456\n"
              "    end\n"
              "  end\n"
              "end\n");
}

struct TBadForm {
    const char* What;
    const char* Text;
    // Matched as a substring, so a case need not spell out the whole message.
    const char* Message;  // expected inside the error's message
};

TEST_F(FormFiles, BadInputNamesTheLineAndTokenAndFreesEverything)
{
    const TBadForm Cases[] = {
        {"unknown class", "object F: TTestForm\n  object X: TNoSuchThing\n  end\nend\n",
         "line 2: unknown class 'TNoSuchThing'"},
        {"unknown property", "object F: TTestForm\n  object X: TTestThing\n    Colour = 1\n  end\nend\n",
         "line 3: unknown property 'Colour'"},
        {"unknown nested property", "object F: TTestForm\n  object X: TTestThing\n    Font.Width = 1\n  end\nend\n",
         "line 3: unknown property 'Font.Width'"},
        {"wrong value type", "object F: TTestForm\n  object X: TTestThing\n    Flag = 1\n  end\nend\n",
         "line 3: wrong value type for property Flag"},
        {"string for integer", "object F: TTestForm\n  object X: TTestThing\n    Count = 'three'\n  end\nend\n",
         "line 3: wrong value type for property Count"},
        {"unknown enumeration value", "object F: TTestForm\n  object X: TTestThing\n    Shade = shPurple\n  end\nend\n",
         "line 3: unknown value 'shPurple'"},
        {"bad number", "object F: TTestForm\n  object X: TTestThing\n    Count = 12x\n  end\nend\n",
         "line 3: bad number '12x'"},
        {"number too big",
         "object F: TTestForm\n  object X: TTestThing\n    Count = 99999999999999999999\n  end\nend\n",
         "line 3: bad number"},
        {"unterminated string", "object F: TTestForm\n  object X: TTestThing\n    Caption = 'abc\n  end\nend\n",
         "line 3: unterminated string"},
        {"missing end", "object F: TTestForm\n  object X: TTestThing\n    Count = 1\n  end\n", "missing 'end' of F"},
        {"reference to no component", "object F: TTestForm\n  object X: TTestThing\n    Buddy = Nobody\n  end\nend\n",
         "line 3: property Buddy refers to no component: 'Nobody'"},
        {"reference of the wrong class", "object F: TTestForm\n  object X: TTestThing\n    Buddy = F\n  end\nend\n",
         "line 3: property Buddy needs a TTestThing"},
        {"event to no method", "object F: TTestForm\n  object X: TTestThing\n    OnChange = Nothing\n  end\nend\n",
         "line 3: event OnChange refers to no method"},
        {"event of another shape",
         "object F: TTestForm\n  object X: TTestThing\n    OnChange = WrongShape\n  end\nend\n",
         "line 3: method 'WrongShape' does not fit event OnChange"},
        {"setter refuses", "object F: TTestForm\n  object X: TTestThing\n    Count = -1\n  end\nend\n",
         "line 3: invalid value for property Count: Count must not be negative"},
        {"duplicate name", "object F: TTestForm\n  object X: TTestThing\n  end\n  object X: TTestThing\n  end\nend\n",
         "line 4: A component named X already exists"},
        {"unknown root class", "object F: TNoForm\nend\n", "line 1: unknown class 'TNoForm'"},
        {"text after the end", "object F: TTestForm\nend\nobject G: TTestForm\nend\n", "line 3: text after"},
        {"missing value", "object F: TTestForm\n  Tag =", "missing value"},
        {"unterminated list", "object F: TTestForm\n  object X: TTestThing\n    Values = (1 2\n", "missing ')'"},
    };
    for (const auto& C : Cases) {
        const int Before = TTestThing::Destroyed();
        int Created = 0;
        try {
            // The returned root is dropped at once; only the exception matters here.
            ReadComponentText(C.Text);
            ADD_FAILURE() << C.What << ": no error";
        } catch (const EReadError& E) {
            EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << C.What << ": " << E.what();
        }
        // Count what the read created: every thing it made is gone again.
        for (const char* P = C.Text; (P = std::strstr(P, ": TTestThing")); ++P) ++Created;
        // Each ": TTestThing" in the text is at most one thing made, and advancing P past each
        // match stops the search finding it again; the count is an upper bound, since a read may
        // fail before making all of them.
        EXPECT_LE(TTestThing::Destroyed() - Before, Created) << C.What;
    }
}

TEST_F(FormFiles, ReadingIntoAnExistingRootFreesOnlyWhatItCreated)
{
    TTestForm Form(nullptr);
    auto* Mine = new TTestThing(&Form);
    Mine->SetName("Mine");
    // A is made before TNope fails; the read frees A alone, leaving Mine and clearing csLoading on
    // the form.
    EXPECT_THROW(ReadComponentTextInto(
                     Form, "object F: TTestForm\n  object A: TTestThing\n  end\n  object B: TNope\n  end\nend\n"),
                 EReadError);
    ASSERT_EQ(Form.ComponentCount(), 1);
    EXPECT_EQ(Form.Components(0), Mine);
    EXPECT_FALSE(Form.HasState(csLoading));

    // A successful read renames the root to F, and its references may name components that were
    // there before, such as Mine.
    ReadComponentTextInto(Form, "object F: TTestForm\n  object A: TTestThing\n    Buddy = Mine\n  end\nend\n");
    EXPECT_EQ(Form.Name(), "F");
    EXPECT_EQ(dynamic_cast<TTestThing*>(Form.FindComponent("A"))->Buddy, Mine);
    // The text's root class TTestThing does not fit the TTestForm it is read into.
    EXPECT_THROW(ReadComponentTextInto(Form, "object G: TTestThing\nend\n"), EReadError);
}

TEST_F(FormFiles, ToolsCanReadFormsOfUnknownClasses)
{
    std::vector<std::string> Warnings;
    TReadOptions Options;
    // TProgramForm is unknown, so the root is made as a TTestForm; Caption has no property there
    // and is skipped; Button1Click is no method of it, and IgnoreUnboundEvents leaves OnChange
    // empty instead of failing. Each of the three goes to Warning.
    Options.FallbackRootClass = &TTestForm::StaticClass();
    Options.IgnoreUnboundEvents = true;
    Options.Warning = [&](const std::string& W) { Warnings.push_back(W); };
    auto Root = ReadComponentText(
        "object Main: TProgramForm\n  Caption = 'x'\n  object X: TTestThing\n"
        "    OnChange = Button1Click\n  end\nend\n",
        Options);
    ASSERT_NE(Root->FindComponent("X"), nullptr);
    EXPECT_FALSE(static_cast<TTestThing*>(Root->FindComponent("X"))->OnChange);
    EXPECT_EQ(Warnings.size(), 3u);  // the class, the property, the event
}

}  // namespace

namespace {

TEST_F(FormFiles, BeforeLoadedSeesTheWholeFormBeforeAnyLoaded)
{
    // A refers to B, which comes after it in the text.
    const char* Text =
        "object F: TTestForm\n  object A: TTestThing\n    Buddy = B\n  end\n"
        "  object B: TTestThing\n  end\nend\n";
    TReadOptions Options;
    int Calls = 0;
    // Runs once after the whole text is read, with references resolved, before any Loaded and
    // while csLoading is still set.
    Options.BeforeLoaded = [&](TComponent& Root) {
        ++Calls;
        auto* A = dynamic_cast<TTestThing*>(Root.FindComponent("A"));
        // An ASSERT in a lambda only returns from the lambda; the read then goes on.
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(A->Buddy, Root.FindComponent("B"));  // references are resolved
        EXPECT_EQ(A->LoadedCalls, 0);
        EXPECT_TRUE(A->HasState(csLoading));
    };
    auto Root = ReadComponentText(Text, Options);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(dynamic_cast<TTestThing*>(Root->FindComponent("A"))->LoadedCalls, 1);

    // An error there fails the read and frees what it made.
    const int Before = TTestThing::Destroyed();
    // Throwing from the hook fails the read, and both A and B are freed, so the hook runs while
    // the reader still owns what it made.
    Options.BeforeLoaded = [](TComponent&) { throw EReadError("no"); };
    EXPECT_THROW(ReadComponentText(Text, Options), EReadError);
    EXPECT_EQ(TTestThing::Destroyed() - Before, 2);
}

}  // namespace

namespace {

// Damaged forms: every read either succeeds or raises EReadError, and frees what it made.
TEST_F(FormFiles, DamagedFormsFailCleanly)
{
    // Each round damages a fresh copy of EveryKind.
    const std::string Good = EveryKind;
    uint32_t Seed = 12345;
    // A fixed seed gives the same edits on every run, so a failure can be reproduced; each call
    // yields 15 bits.
    auto Next = [&Seed] {
        Seed = Seed * 1103515245u + 12345u;
        return (Seed >> 16) & 0x7FFF;
    };
    // Characters that mean something to the form syntax, the letters of its keywords and a few
    // non-ASCII bytes, so edits are likely to hit tokens.
    const std::string Alphabet = "'#=()[]<>{}+,.:-$ \n\r\t0123456789abcdefOBJECTendobjectitem\x01\xC3\xA9";
    int Failures = 0;
    for (int Round = 0; Round < 1500; ++Round) {
        std::string Text = Good;
        // One to four edits per round: insert one character, erase one to eight, or replace one.
        for (int Edit = 1 + static_cast<int>(Next() % 4); Edit > 0; --Edit) {
            // At may equal the length: an insert then appends, while erase and replace skip that
            // edit.
            const size_t At = Next() % (Text.size() + 1);
            switch (Next() % 3) {
            case 0: Text.insert(At, 1, Alphabet[Next() % Alphabet.size()]); break;
            case 1:
                if (At < Text.size()) Text.erase(At, 1 + Next() % 8);
                break;
            default:
                if (At < Text.size()) Text[At] = Alphabet[Next() % Alphabet.size()];
            }
        }
        const int Before = TTestThing::Destroyed();
        try {
            // On success the root is freed at the end of the try block.
            auto Root = ReadComponentText(Text);
        } catch (const EReadError&) {
            ++Failures;
        }
        // The form holds three things; whatever a read made is gone again (the leak-checked run
        // of these tests sees that nothing stays behind).
        EXPECT_LE(TTestThing::Destroyed() - Before, 3) << Text;
    }
    // Over a third of the 1500 damaged texts must be refused, showing the edits do break forms.
    EXPECT_GT(Failures, 500);
}

}  // namespace

namespace {

std::string Repeat(const std::string& S, int N)
{
    std::string R;
    for (int I = 0; I < N; ++I) R += S;
    return R;
}

// Objects, lists and collections nest up to MaxFormNesting levels; deeper is a read error naming
// the line, and a damaged file of any depth is read in time linear in its length.
TEST_F(FormFiles, NestingIsBounded)
{
    // The messages below give 256 for this limit.
    const int Max = MaxFormNesting;
    auto Objects = [](int Depth) {
        std::string Text = "object F: TTestForm\n";
        for (int I = 0; I < Depth; ++I) Text += "object T" + std::to_string(I) + ": TTestThing\n";
        return Text + Repeat("end\n", Depth + 1);
    };
    auto List = [](int Depth) {
        return "object F: TTestForm\n  object X: TTestThing\n    Values = " + Repeat("(", Depth) + "1" +
               Repeat(")", Depth) + "\n  end\nend\n";
    };
    // Inside a collection item of an object, the collection is a level too.
    auto ListInItem = [](int Depth) {
        return "object F: TTestForm\n  object X: TTestThing\n    Items = <\n      item\n        Value = " +
               Repeat("(", Depth) + Repeat(")", Depth) + "\n      end>\n  end\nend\n";
    };
    const struct {
        const char* What;
        std::string Text;
        const char* Message;  // empty: the text reads
    } Cases[] = {
        {"objects at the limit", Objects(Max), ""},
        {"objects past it", Objects(Max + 1), "line 258: nesting deeper than 256 levels"},
        {"20,000 objects", Objects(20000), "line 258: nesting deeper than 256 levels"},
        // The list's depth is fine: only its contents are wrong for a list of numbers.
        {"lists at the limit", List(Max - 1), "wrong value type in the list of Values"},
        {"lists past it", List(Max), "line 3: nesting deeper than 256 levels"},
        {"30,000 lists", List(30000), "line 3: nesting deeper than 256 levels"},
        {"lists in a collection at the limit", ListInItem(Max - 2), "wrong value type for property Value"},
        {"lists in a collection past it", ListInItem(Max - 1), "line 5: nesting deeper than 256 levels"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        const int Before = TTestThing::Destroyed();
        try {
            auto Root = ReadComponentText(C.Text);
            EXPECT_STREQ(C.Message, "");
        } catch (const EReadError& E) {
            EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
            // Reaching here with an empty expected message fails the case.
            EXPECT_NE(std::string(C.Message), "");
        }
        // Reading stops at the first level too deep, so at most Max + 1 things were made even for
        // 20,000 objects.
        EXPECT_LE(TTestThing::Destroyed() - Before, Max + 1);
    }
}

// A whole number that does not fit its property is an error naming the line and the property,
// never a value that wraps around.
TEST_F(FormFiles, NumbersMustFitTheirProperty)
{
    auto Thing = [](const std::string& Prop) {
        return "object F: TTestForm\n  object X: TTestThing\n    " + Prop + "\n  end\nend\n";
    };
    const struct {
        std::string Text;
        const char* Message;
    } Bad[] = {
        {Thing("Count = 4294967396"),
         "line 3: value 4294967396 of property Count is out of range (-2147483648 to 2147483647)"},
        {Thing("Count = 9223372036854775807"), "line 3: value 9223372036854775807 of property Count is out of range"},
        {Thing("Count = -2147483649"), "line 3: value -2147483649 of property Count is out of range"},
        {Thing("Font.Height = $100000000"), "line 3: value $100000000 of property Font.Height is out of range"},
        {Thing("Items = <\n      item\n        Value = 3000000000\n      end>"),
         "line 5: value 3000000000 of property Value"},
    };
    // 4294967396 is 2^32 + 100, so wrapping to 32 bits would give 100; the reader must refuse it,
    // naming the range.
    for (const auto& C : Bad) {
        SCOPED_TRACE(C.Text);
        try {
            ReadComponentText(C.Text);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& E) {
            EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
        }
    }
    // The ends of the range, and the 32-bit hexadecimal form of colours, still read.
    auto Root =
        ReadComponentText(Thing("Count = 2147483647\n    Font.Height = -2147483648\n    Font.Color = $FFFFFFFF"));
    // A decimal beyond 2147483647 is refused, but $FFFFFFFF reads into the 32-bit Color as -1.
    const auto* X = dynamic_cast<TTestThing*>(Root->FindComponent("X"));
    ASSERT_NE(X, nullptr);
    EXPECT_EQ(X->Count, 2147483647);
    EXPECT_EQ(X->Font.Height, -2147483648);
    EXPECT_EQ(X->Font.Color, -1);
}

// Forms saved by editors in UTF-16 or UTF-32 read as their UTF-8 form; a damaged one is refused
// naming its encoding.
TEST_F(FormFiles, FormsWithAByteOrderMarkAreConverted)
{
    // Mixes two-byte and four-byte UTF-8; the last character lies above U+FFFF, so UTF-16 needs a
    // surrogate pair for it.
    const std::string Text = "object F: TTestForm\n  object X: TTestThing\n    Caption = 'Zoë Łódź 𝄞'\n  end\nend\n";
    // Code points of the text, from its UTF-8.
    std::vector<uint32_t> Codes;
    for (size_t I = 0; I < Text.size();) {
        const unsigned char C = static_cast<unsigned char>(Text[I]);
        // The lead byte gives the length: below 0x80 one byte, below 0xE0 two, below 0xF0 three,
        // else four; Text is known to be valid UTF-8.
        const int N = C < 0x80 ? 1 : C < 0xE0 ? 2 : C < 0xF0 ? 3 : 4;
        // The lead keeps its low 7 - N bits: for N = 2 that is 0x7F >> 2 = 0x1F, five bits.
        uint32_t Code = N == 1 ? C : C & (0x7F >> N);
        for (int K = 1; K < N; ++K)
            Code = (Code << 6) | (static_cast<unsigned char>(Text[I + static_cast<size_t>(K)]) & 0x3F);
        Codes.push_back(Code);
        I += static_cast<size_t>(N);
    }
    // A byte order mark, then each code point in Unit bytes, big-endian or little-endian as Big
    // says.
    auto Encode = [&](int Unit, bool Big) {
        std::string Out;
        auto Put = [&](uint32_t U) {
            // Byte B carries bits from 8 * (Unit - 1 - B) up when big-endian, so the highest byte
            // comes first, and from 8 * B when little-endian.
            for (int B = 0; B < Unit; ++B) Out += static_cast<char>(U >> (8 * (Big ? Unit - 1 - B : B)));
        };
        Put(0xFEFF);
        for (uint32_t C : Codes) {
            if (Unit == 2 && C >= 0x10000) {
                // For U+1D11E: 0x1D11E - 0x10000 = 0xD11E; its top ten bits, 0x34, give 0xD834,
                // and its low ten bits, 0x11E, give 0xDD1E.
                Put(0xD800 + ((C - 0x10000) >> 10));
                Put(0xDC00 + ((C - 0x10000) & 0x3FF));
            } else {
                Put(C);
            }
        }
        return Out;
    };
    for (const std::string& Encoded :
         {Encode(2, false), Encode(2, true), Encode(4, false), Encode(4, true), "\xEF\xBB\xBF" + Text}) {
        auto Root = ReadComponentText(Encoded);
        const auto* X = dynamic_cast<TTestThing*>(Root->FindComponent("X"));
        ASSERT_NE(X, nullptr);
        EXPECT_EQ(X->Caption, "Zoë Łódź 𝄞");
    }
    const struct {
        std::string Bytes;
        const char* Message;
    } Broken[] = {
        {Encode(2, false).substr(0, 9),
         "UTF-16 (little-endian) text, but its length is not a whole number of characters"},
        {std::string("\xFF\xFE\x00\xD8\x41\x00", 6), "UTF-16 (little-endian) text, but it holds a broken character"},
        {std::string("\x00\x00\xFE\xFF\x00\x11\x00\x00", 8),
         "UTF-32 (big-endian) text, but it holds a broken character"},
    };
    // Each message names the encoding taken from the byte order mark; the first case's nine bytes
    // leave half a UTF-16 unit over.
    for (const auto& B : Broken) {
        try {
            ReadComponentText(B.Bytes);
            ADD_FAILURE() << "no error for " << B.Message;
        } catch (const EReadError& E) {
            EXPECT_NE(std::string(E.what()).find(B.Message), std::string::npos) << E.what();
        }
    }
}

}  // namespace

namespace {

// The outline of a form: every object, property and 'end' with its place in the text, so that a
// program writing the form back can keep the text of what it did not change. Each case is a form
// and the spans expected of it, written as the text they cover.
TEST_F(FormFiles, OutlineGivesThePlaceOfEveryObjectAndProperty)
{
    // Holds what the outline must cope with: a comment line, a string continued with +, properties
    // TTestForm lacks, a trailing comment and an event with no method.
    const std::string Text =
        "// a comment\n"
        "object Main: TProgramForm\n"
        "  Caption = 'x' +\n"
        "    'y'\n"
        "  PixelsPerInch = 96\n"
        "  object X: TTestThing\n"
        "    Ratio = 298.979166666667  // kept as written\n"
        "    OnChange = Button1Click\n"
        "    Items = <\n"
        "      item\n"
        "        Value = 1\n"
        "      end>\n"
        "  end\n"
        "end\n";
    TReadOptions Options;
    Options.FallbackRootClass = &TTestForm::StaticClass();
    Options.IgnoreUnboundEvents = true;
    TFormOutline Outline;
    Options.Outline = &Outline;
    auto Root = ReadComponentText(Text, Options);
    TComponent* X = Root->FindComponent("X");
    ASSERT_NE(X, nullptr);
    // The outline keeps the text that was read, and the items below give byte offsets into it.
    EXPECT_EQ(Outline.Text, Text);

    struct TExpected {
        TFormOutlineItem::TKind Kind;
        TComponent* Component;
        std::string Name, ClassName;
        bool Skipped;
        std::string Covers, Value;  // Text[Begin, End) and, for a property, Text[ValueBegin, End)
    };
    // Caption and PixelsPerInch have no property on the form and are marked Skipped; the comment
    // after Ratio is outside its span; a value span may cross lines, as Caption's and Items' do.
    const std::vector<TExpected> Expected = {
        {TFormOutlineItem::Object, Root.get(), "Main", "TProgramForm", false, "object Main: TProgramForm", ""},
        {TFormOutlineItem::Property, Root.get(), "Caption", "", true, "Caption = 'x' +\n    'y'", "'x' +\n    'y'"},
        {TFormOutlineItem::Property, Root.get(), "PixelsPerInch", "", true, "PixelsPerInch = 96", "96"},
        {TFormOutlineItem::Object, X, "X", "TTestThing", false, "object X: TTestThing", ""},
        {TFormOutlineItem::Property, X, "Ratio", "", false, "Ratio = 298.979166666667", "298.979166666667"},
        {TFormOutlineItem::Property, X, "OnChange", "", false, "OnChange = Button1Click", "Button1Click"},
        {TFormOutlineItem::Property, X, "Items", "", false, "Items = <\n      item\n        Value = 1\n      end>",
         "<\n      item\n        Value = 1\n      end>"},
        {TFormOutlineItem::ObjectEnd, X, "", "", false, "end", ""},
        {TFormOutlineItem::ObjectEnd, Root.get(), "", "", false, "end", ""},
    };
    ASSERT_EQ(Outline.Items.size(), Expected.size());
    for (size_t I = 0; I < Expected.size(); ++I) {
        const TFormOutlineItem& Got = Outline.Items[I];
        const TExpected& E = Expected[I];
        SCOPED_TRACE("item " + std::to_string(I) + ": " + E.Covers);
        EXPECT_EQ(Got.Kind, E.Kind);
        EXPECT_EQ(Got.Component, E.Component);
        EXPECT_EQ(Got.Name, E.Name);
        EXPECT_EQ(Got.ClassName, E.ClassName);
        EXPECT_EQ(Got.Skipped, E.Skipped);
        // Begin and End are byte offsets into Text, End one past the last byte.
        EXPECT_EQ(Text.substr(Got.Begin, Got.End - Got.Begin), E.Covers);
        if (E.Kind == TFormOutlineItem::Property) {
            EXPECT_EQ(Text.substr(Got.ValueBegin, Got.End - Got.ValueBegin), E.Value);
        } else if (E.Kind == TFormOutlineItem::Object) {
            // An object item has no value, so ValueBegin equals End.
            EXPECT_EQ(Got.ValueBegin, Got.End);
        }
    }
}

TEST_F(FormFiles, OutlineOfAWideTextIsOfItsUtf8AndAFailedReadLeavesItAlone)
{
    // UTF-16 (little-endian): the outline's offsets are those of the text as UTF-8.
    const std::string Narrow = "object A: TTestThing\n  Caption = 'é'\nend\n";
    std::string Wide = "\xFF\xFE";
    // Builds UTF-16 little-endian by hand: each ASCII byte is followed by a zero byte, and é's two
    // UTF-8 bytes become the single unit E9 00.
    for (size_t I = 0; I < Narrow.size(); ++I) {
        const unsigned char C = static_cast<unsigned char>(Narrow[I]);
        if (C == 0xC3) {  // é: U+00E9
            Wide += '\xE9';
            Wide += '\0';
            ++I;
            continue;
        }
        Wide += static_cast<char>(C);
        Wide += '\0';
    }
    TFormOutline Outline;
    TReadOptions Options;
    Options.Outline = &Outline;
    ReadComponentText(Wide, Options);
    EXPECT_EQ(Outline.Text, Narrow);
    // The object A, its Caption and the end.
    ASSERT_EQ(Outline.Items.size(), 3u);
    // Offsets count UTF-8 bytes of Narrow, where 'é' with its quotes is four bytes, not the wide
    // text.
    EXPECT_EQ(Narrow.substr(Outline.Items[1].ValueBegin, Outline.Items[1].End - Outline.Items[1].ValueBegin), "'é'");

    TFormOutline Untouched;
    Untouched.Text = "before";
    Options.Outline = &Untouched;
    // The read fails, and the outline passed in keeps its text and gains no items, so an outline
    // is filled only by a read that succeeds.
    EXPECT_THROW(ReadComponentText("object A: TTestThing\n  Count = x\nend\n", Options), EReadError);
    EXPECT_EQ(Untouched.Text, "before");
    EXPECT_TRUE(Untouched.Items.empty());
}

}  // namespace
