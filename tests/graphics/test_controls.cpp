// Controls: parents and children, invalidation, parent fonts, form files.
#include <gtest/gtest.h>

#include "Controls.h"
#include "Streaming.h"

using namespace vela;

namespace {

// Returns a raw pointer from new; Owner and Parent are separate, so a control owned by the form
// can sit inside another child, as C does in A below.
TControl* MakeControl(TComponent* Owner, const std::string& Name, TControl* Parent)
{
    auto* C = new TControl(Owner);
    C->SetName(Name);
    C->SetParent(Parent);
    return C;
}

// Collects names in index order, so comparing with a vector checks order as well as which children
// are there.
std::vector<std::string> ChildNames(const TControl& C)
{
    std::vector<std::string> Names;
    for (int I = 0; I < C.ControlCount(); ++I) Names.push_back(C.Controls(I)->Name());
    return Names;
}

TEST(Controls, ChildrenKeepTheOrderTheyWerePlacedIn)
{
    TControl Form(nullptr);
    TControl* A = MakeControl(&Form, "A", &Form);
    TControl* B = MakeControl(&Form, "B", &Form);
    // C is owned by Form but placed in A, so Form's list holds only A and B.
    TControl* C = MakeControl(&Form, "C", A);
    EXPECT_EQ(ChildNames(Form), (std::vector<std::string>{"A", "B"}));
    C->SetParent(&Form);  // moves to the end of its new parent's list
    EXPECT_EQ(ChildNames(Form), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(A->ControlCount(), 0);
    A->SetParent(&Form);  // no change
    EXPECT_EQ(ChildNames(Form), (std::vector<std::string>{"A", "B", "C"}));
    B->SetParent(A);
    // B now sits under A, so making B A's parent would make A its own ancestor; both this and
    // parenting A to itself must throw.
    EXPECT_THROW(A->SetParent(B), EComponentError);  // a cycle
    EXPECT_THROW(A->SetParent(A), EComponentError);
    // The rejected calls must leave the tree as it was: B still under A, A still under Form.
    EXPECT_EQ(B->Parent(), A);
    EXPECT_EQ(A->Parent(), &Form);
}

TEST(Controls, DestroyingLeavesTheParentAndDetachesChildren)
{
    TControl Form(nullptr);
    TControl* Panel = MakeControl(&Form, "Panel", &Form);
    TControl* Inner = MakeControl(&Form, "Inner", Panel);
    TControl* Other = MakeControl(&Form, "Other", &Form);
    // Deleting Panel must take it out of Form's list and clear Inner's parent; Inner, owned by
    // Form, stays alive.
    delete Panel;
    EXPECT_EQ(ChildNames(Form), (std::vector<std::string>{"Other"}));
    EXPECT_EQ(Inner->Parent(), nullptr);
    Inner->SetParent(Other);  // still usable
    EXPECT_EQ(Other->ControlCount(), 1);
}

TEST(Controls, SettersInvalidateOnlyOnChange)
{
    TControl C(nullptr);
    std::vector<TControl*> Hooked;
    C.SetInvalidateHook([&](TControl* Sender) { Hooked.push_back(Sender); });
    // Start counts every invalidation from here, so the hook's call count can be checked against
    // the whole run.
    const int Start = C.InvalidateCount();
    const struct {
        const char* What;
        std::function<void()> Set;
        int Expected;
    } Steps[] = {
        {"Left", [&] { C.SetLeft(5); }, 1},
        {"Left again", [&] { C.SetLeft(5); }, 0},
        {"Top", [&] { C.SetTop(6); }, 1},
        {"Width", [&] { C.SetWidth(70); }, 1},
        {"Height", [&] { C.SetHeight(20); }, 1},
        {"Bounds unchanged", [&] { C.SetBounds(5, 6, 70, 20); }, 0},
        {"Enabled", [&] { C.SetEnabled(false); }, 1},
        {"Enabled again", [&] { C.SetEnabled(false); }, 0},
        {"Visible", [&] { C.SetVisible(false); }, 1},
        {"Color", [&] { C.SetColor(clWhite); }, 1},
        {"Color again", [&] { C.SetColor(clWhite); }, 0},
        {"Font", [&] { C.Font().SetSize(12); }, 1},
        {"Font again", [&] { C.Font().SetSize(12); }, 0},
    };
    // Count is re-read after each step, so each Expected is that step's own change: 1 when the
    // value differs, 0 when it is set to what it already is.
    int Count = C.InvalidateCount();
    for (const auto& S : Steps) {
        S.Set();
        EXPECT_EQ(C.InvalidateCount() - Count, S.Expected) << S.What;
        Count = C.InvalidateCount();
    }
    // The hook must fire exactly once per counted invalidation, with the control itself as Sender.
    EXPECT_EQ(static_cast<int>(Hooked.size()), C.InvalidateCount() - Start);
    EXPECT_EQ(Hooked.front(), &C);
    // Right and bottom are left plus width and top plus height: 5 + 70 = 75, 6 + 20 = 26.
    EXPECT_EQ(C.BoundsRect(), Rect(5, 6, 75, 26));
}

TEST(Controls, ParentFontFollowsTheParentUntilTheFontIsChanged)
{
    TControl Form(nullptr);
    Form.Font().SetName("Arial");
    TControl* Panel = MakeControl(&Form, "Panel", &Form);
    TControl* Label = MakeControl(&Form, "Label", Panel);
    EXPECT_EQ(Label->Font().Name(), "Arial");  // through the panel
    EXPECT_TRUE(Label->ParentFont());

    // A change to the form's font must reach both levels, and following it must not clear
    // ParentFont.
    Form.Font().SetSize(14);
    EXPECT_EQ(Panel->Font().Size(), 14);
    EXPECT_EQ(Label->Font().Size(), 14);
    EXPECT_TRUE(Panel->ParentFont());

    // Changing any property of the label's own font clears ParentFont, so later changes above no
    // longer reach it.
    Label->Font().SetStyle({fsBold});
    EXPECT_FALSE(Label->ParentFont());
    Form.Font().SetSize(9);
    EXPECT_EQ(Label->Font().Size(), 14);  // its own now
    EXPECT_EQ(Panel->Font().Size(), 9);

    // Turning ParentFont back on takes the panel's current font (size 9), not the one it had
    // before.
    Label->SetParentFont(true);
    EXPECT_TRUE(Label->Font().SameAs(Panel->Font()));

    TControl Elsewhere(nullptr);
    Elsewhere.Font().SetName("Courier New");
    // The label follows the panel, which follows its new parent, so the name reaches two levels
    // down.
    Panel->SetParent(&Elsewhere);  // a new parent's font is taken on
    EXPECT_EQ(Label->Font().Name(), "Courier New");
}

TEST(Controls, FormsNestChildrenAndStoreFontsOnlyWhenOwn)
{
    // Reading a form back creates controls by class name, so the class must be registered first.
    RegisterClass(TControl::StaticClass());
    TControl Form(nullptr);
    Form.SetName("Form1");
    Form.Font().SetName("Arial");
    TControl* Panel = MakeControl(&Form, "Panel1", &Form);
    Panel->SetBounds(8, 8, 200, 100);
    TControl* Own = MakeControl(&Form, "Own", Panel);
    Own->SetParentFont(false);
    Own->Font().Assign(TFont());  // the default font, although its parent's is Arial
    TControl* Inherits = MakeControl(&Form, "Inherits", Panel);
    Inherits->SetColor(clWhite);
    // Panel1 and Inherits follow their parents and write neither Font nor ParentFont; Own writes
    // ParentFont = False but no Font.Name, since its font equals a fresh TFont.
    const std::string Text = WriteComponentText(Form);
    EXPECT_EQ(Text,
              "object Form1: TControl\n"
              "  Left = 0\n  Top = 0\n  Width = 0\n  Height = 0\n"
              "  Font.Name = 'Arial'\n"
              "  ParentFont = False\n"
              "  object Panel1: TControl\n"
              "    Left = 8\n    Top = 8\n    Width = 200\n    Height = 100\n"
              "    object Own: TControl\n"
              "      Left = 0\n      Top = 0\n      Width = 0\n      Height = 0\n"
              "      ParentFont = False\n"
              "    end\n"
              "    object Inherits: TControl\n"
              "      Left = 0\n      Top = 0\n      Width = 0\n      Height = 0\n"
              "      Color = clWhite\n"
              "    end\n"
              "  end\n"
              "end\n");

    auto Copy = ReadComponentText(Text);
    auto& F = dynamic_cast<TControl&>(*Copy);
    ASSERT_EQ(ChildNames(F), (std::vector<std::string>{"Panel1"}));
    const TControl& P = *F.Controls(0);
    ASSERT_EQ(ChildNames(P), (std::vector<std::string>{"Own", "Inherits"}));
    EXPECT_EQ(P.Font().Name(), "Arial");
    // Own keeps the default name although it is read under a panel whose font is Arial.
    EXPECT_EQ(P.Controls(0)->Font().Name(), TFont::DefaultName);
    EXPECT_FALSE(P.Controls(0)->ParentFont());
    EXPECT_EQ(P.Controls(1)->Font().Name(), "Arial");
    EXPECT_TRUE(P.Controls(1)->ParentFont());
    // Writing the copy must give back the same text.
    EXPECT_EQ(WriteComponentText(F), Text);
}

}  // namespace
