/*
 * Tests the component model: owners freeing and forgetting their components, name rules,
 * references cleared through notifications, class membership and property order, property access
 * by dotted path, the class and handler data of properties, and the class registry and palette.
 * The Registry fixture unregisters the three test classes after each of its tests, so registration
 * made in one does not carry into the next.
 */
#include <gtest/gtest.h>

#include "Classes.h"
#include "TestComponents.h"

using namespace vela;

namespace {

TEST(Components, OwnerFreesWhatItOwnsAndKeepsCreationOrder)
{
    // Destroyed is global, so only the difference counts: A deleted early plus B freed by the form
    // make 2.
    const int Before = TTestThing::Destroyed();
    {
        TTestForm Form(nullptr);
        auto* A = new TTestThing(&Form);
        auto* B = new TTestThing(&Form);
        A->SetName("A");
        B->SetName("B");
        ASSERT_EQ(Form.ComponentCount(), 2);
        EXPECT_EQ(Form.Components(0), A);
        // "b" finds B: names are looked up regardless of case.
        EXPECT_EQ(Form.FindComponent("b"), B);
        delete A;  // an owned component may go early; the owner forgets it
        EXPECT_EQ(Form.ComponentCount(), 1);
    }
    EXPECT_EQ(TTestThing::Destroyed() - Before, 2);
}

TEST(Components, NamesAreCheckedAndUniqueUnderOneOwner)
{
    TTestForm Form(nullptr);
    // Declared after Form, so both are destroyed first, and since an owner forgets a component
    // that goes, the form does not free them again.
    TTestThing A(&Form), B(&Form);
    A.SetName("Label1");
    // Uniqueness ignores case, and these cases show a name must start with a letter and hold no
    // space.
    EXPECT_THROW(B.SetName("LABEL1"), EComponentError);
    EXPECT_THROW(B.SetName("1abc"), EComponentError);
    EXPECT_THROW(B.SetName("a b"), EComponentError);
    B.SetName("Label2");
    EXPECT_EQ(B.Name(), "Label2");
}

TEST(Components, ReferencesAreClearedWhenTheTargetGoes)
{
    TTestForm Form(nullptr);
    auto* A = new TTestThing(&Form);
    auto* B = new TTestThing(&Form);
    A->SetBuddy(B);
    delete B;  // same owner
    // A hears of B's going through Notification and clears Buddy.
    EXPECT_EQ(A->Buddy, nullptr);

    TTestThing Outside(nullptr);  // other owner: through FreeNotification
    {
        // Target goes out of scope first, while Outside is still alive to be notified.
        TTestThing Target(nullptr);
        Outside.SetBuddy(&Target);
    }
    EXPECT_EQ(Outside.Buddy, nullptr);
}

TEST(Components, ClassMembershipHoldsForDerivedClasses)
{
    TTestBox Box(nullptr);
    EXPECT_TRUE(Box.InheritsFrom(TTestThing::StaticClass()));
    EXPECT_TRUE(Box.InheritsFrom(TComponent::StaticClass()));
    EXPECT_FALSE(TTestThing(nullptr).InheritsFrom(TTestBox::StaticClass()));
    EXPECT_EQ(Box.ClassName(), "TTestBox");
    // Properties are listed ancestors' first, in declaration order.
    const auto Props = TTestBox::StaticClass().AllProps();
    ASSERT_GE(Props.size(), 3u);
    // Tag comes from TComponent and Flag is TTestThing's first property.
    EXPECT_EQ(Props[0]->Name, "Tag");
    EXPECT_EQ(Props[1]->Name, "Flag");
}

TEST(Components, PropertiesByPath)
{
    TTestThing T(nullptr);
    // The path walks into the Font object; "shade" shows names match regardless of case, and 2 is
    // the ordinal of shDark.
    SetPropValue(T, "Font.Height", int64_t(-20));
    SetPropValue(T, "shade", int64_t(2));
    EXPECT_EQ(T.Font.Height, -20);
    EXPECT_EQ(T.Shade, TShade::shDark);
    EXPECT_EQ(std::get<int64_t>(GetPropValue(T, "Font.Height")), -20);
    // A name the Font class lacks, and a path through a string, which has no sub-properties, both
    // throw.
    EXPECT_THROW(GetPropValue(T, "Font.Width"), EComponentError);
    EXPECT_THROW(GetPropValue(T, "Caption.Length"), EComponentError);
}

// What the class information tells a reader of forms beyond reading and writing them: the class
// of a nested object and the handlers' signature of an event (none when a parameter's type has
// no name there).
TEST(Components, ClassInformationNamesNestedClassesAndHandlers)
{
    const TClassInfo& Thing = TTestThing::StaticClass();
    // Each of these callables is checked against null before it is called.
    ASSERT_NE(Thing.FindProp("Font")->ObjectClass, nullptr);
    EXPECT_EQ(&Thing.FindProp("Font")->ObjectClass(), &TTestFont::StaticClass());
    ASSERT_NE(Thing.FindProp("OnChange")->Signature, nullptr);
    EXPECT_EQ(Thing.FindProp("OnChange")->Signature(), "void(TObject*)");

    using typinfo_detail::TSignature;
    const std::pair<std::string, std::string> Cases[] = {
        {TSignature<std::function<void()>>::Text(), "void()"},
        {TSignature<std::function<void(TTestThing*, bool&, const std::string&)>>::Text(),
         "void(TTestThing*, bool&, const std::string&)"},
        {TSignature<std::function<bool(TComponent*, int)>>::Text(), "bool(TComponent*, int)"},
        {TSignature<std::function<void(TObject*, TShade&)>>::Text(), ""},
        {TSignature<std::function<void(TObject*, double)>>::Text(), ""},
    };
    // TShade& or double anywhere makes the whole text empty, even with TObject* first.
    for (const auto& [Text, Expected] : Cases) EXPECT_EQ(Text, Expected);
}

class Registry : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const TClassInfo* C : {&TTestThing::StaticClass(), &TTestBox::StaticClass(), &TTestForm::StaticClass()}) {
            UnRegisterPaletteClass(*C);
            UnRegisterClass(*C);
        }
    }
};

TEST_F(Registry, ClassesAreFoundByNameOnceRegistered)
{
    // Holds only if no earlier test left the class registered; TearDown removes it.
    EXPECT_EQ(FindClass("TTestThing"), nullptr);
    RegisterTestClasses();
    RegisterClass(TTestThing::StaticClass());  // again: no effect
    EXPECT_EQ(FindClass("ttestthing"), &TTestThing::StaticClass());
    // GetClass throws where FindClass returns null.
    EXPECT_THROW(GetClass("TNothing"), EComponentError);
    // Listed once each, in the order of registration.
    std::vector<const TClassInfo*> Mine;
    // Other classes may be registered too, so only names beginning with TTest are kept; rfind at
    // position 0 tests for a prefix.
    for (const TClassInfo* C : RegisteredClasses())
        if (C->Name.rfind("TTest", 0) == 0) Mine.push_back(C);
    EXPECT_EQ(Mine, (std::vector<const TClassInfo*>{&TTestThing::StaticClass(), &TTestBox::StaticClass(),
                                                    &TTestForm::StaticClass()}));
}

TEST_F(Registry, PaletteKeepsPagesAndOrderAndStopsAtATakenName)
{
    // A different class holding the name of the third one.
    static const TClassInfo Impostor = TClassBuilder<TTestThing>("TTestForm", &TComponent::StaticClass());
    // Built for TTestThing under the name TTestForm; registered first, it holds that name.
    RegisterClass(Impostor);
    // The page and the registry keep the two classes listed before the clash, as the checks below
    // show.
    EXPECT_THROW(
        RegisterComponents("Test", {&TTestBox::StaticClass(), &TTestThing::StaticClass(), &TTestForm::StaticClass()}),
        EComponentError);
    // TearDown unregisters by the real classes' info, so the impostor is removed here.
    UnRegisterClass(Impostor);
    const auto Pages = PalettePages();
    auto Page = std::find_if(Pages.begin(), Pages.end(), [](const TPalettePage& P) { return P.Name == "Test"; });
    ASSERT_NE(Page, Pages.end());
    ASSERT_EQ(Page->Classes.size(), 2u);
    EXPECT_EQ(Page->Classes[0], &TTestBox::StaticClass());
    EXPECT_EQ(Page->Classes[1], &TTestThing::StaticClass());
    EXPECT_EQ(FindClass("TTestBox"), &TTestBox::StaticClass());
}

}  // namespace
