// A small family of components with one published property of every kind, for the component
// model and form-file tests.
#pragma once

#include <algorithm>

#include "Classes.h"

namespace vela {

// TShadeInfo lists the names in enumerator order, so the Shade property set to 2 gives shDark, and
// form text may give shDark by name.
enum class TShade : uint8_t { shLight, shMedium, shDark };
// Each value is a bit position in a TSetValue: [stBold, stUnderline] reads as Bits 0b101.
enum TStyleBit { stBold, stItalic, stUnderline };

inline const TEnumInfo& TShadeInfo()
{
    static const TEnumInfo Info{"TShade", {"shLight", "shMedium", "shDark"}};
    return Info;
}
inline const TEnumInfo& TStyleBitInfo()
{
    static const TEnumInfo Info{"TStyleBit", {"stBold", "stItalic", "stUnderline"}};
    return Info;
}
inline const TIdentMap& TestColours()
{
    // Names a form may give instead of a number for Font.Color: clRed reads as 0xFF.
    static const TIdentMap Map{{{"clBlack", 0}, {"clRed", 0xFF}, {"clWhite", 0xFFFFFF}}, true, "TColor"};
    return Map;
}

// Held by value inside TTestThing; its properties appear in form text under the owner's property
// name, as Font.Name or Font.Height.
class TTestFont : public TPersistent {
    VELA_CLASS(TTestFont)
public:
    std::string Name = "Arial";
    int Height = -13;
    int32_t Color = 0;
    TSetValue Style;
    void Assign(const TPersistent& Source) override
    {
        const auto& F = dynamic_cast<const TTestFont&>(Source);
        Name = F.Name;
        Height = F.Height;
        Color = F.Color;
        Style = F.Style;
    }
};

inline const TClassInfo& TTestFont::StaticClass()
{
    // Name, Height and Color get their field initialisers as defaults, and a value equal to its
    // default is left out when writing, so a new font writes nothing.
    static const TClassInfo Info =
        TClassBuilder<TTestFont>("TTestFont", &TPersistent::StaticClass())
            .Str(
                "Name", [](const TTestFont& F) { return F.Name; }, [](TTestFont& F, std::string V) { F.Name = V; },
                "Arial")
            .Int(
                "Height", [](const TTestFont& F) { return F.Height; }, [](TTestFont& F, int V) { F.Height = V; }, -13)
            .Int(
                "Color", [](const TTestFont& F) { return F.Color; }, [](TTestFont& F, int32_t V) { F.Color = V; }, 0,
                &TestColours())
            .SetOf(
                "Style", TStyleBitInfo(), [](const TTestFont& F) { return F.Style; },
                [](TTestFont& F, TSetValue V) { F.Style = V; });
    return Info;
}

class TTestItem : public TCollectionItem {
    VELA_CLASS(TTestItem)
public:
    using TCollectionItem::TCollectionItem;
    std::string Caption;
    int Value = 0;
    void Assign(const TPersistent& Source) override
    {
        const auto& I = dynamic_cast<const TTestItem&>(Source);
        Caption = I.Caption;
        Value = I.Value;
    }
};

inline const TClassInfo& TTestItem::StaticClass()
{
    static const TClassInfo Info =
        TClassBuilder<TTestItem>("TTestItem", &TCollectionItem::StaticClass())
            .Str(
                "Caption", [](const TTestItem& I) { return I.Caption; },
                [](TTestItem& I, std::string V) { I.Caption = V; })
            .Int(
                "Value", [](const TTestItem& I) { return I.Value; }, [](TTestItem& I, int V) { I.Value = V; });
    return Info;
}

// Besides one property of each kind, it keeps counters the tests read to see when the reader
// built, loaded and freed it.
class TTestThing : public TComponent {
    VELA_CLASS(TTestThing)
public:
    explicit TTestThing(TComponent* AOwner)
        : TComponent(AOwner), Items(this, [](TCollection* C) { return std::make_unique<TTestItem>(C); })
    {
    }
    // Every destruction counts, TTestBox ones included; tests compare Destroyed() before and after
    // a block.
    ~TTestThing() override { ++Destroyed(); }
    static int& Destroyed()
    {
        static int N = 0;
        return N;
    }

    bool Flag = false;
    int Count = 0;
    long double Ratio = 1.5L;
    std::string Caption;
    TShade Shade = TShade::shLight;
    TTestFont Font;
    std::vector<long double> Values;
    std::vector<std::string> Lines;
    std::vector<uint8_t> Data;
    TTestThing* Buddy = nullptr;
    TNotifyEvent OnChange;
    TCollection Items;
    int LoadedCalls = 0;
    bool WasLoadingWhenRead = false;

    // Count's setter, so form text goes through this check too: a negative value throws before
    // Count changes, and WasLoadingWhenRead shows whether the call came during loading.
    void SetCount(int V)
    {
        if (V < 0) throw EComponentError("Count must not be negative");
        Count = V;
        WasLoadingWhenRead = HasState(csLoading);
    }
    void SetBuddy(TTestThing* V)
    {
        Buddy = V;
        // Makes V notify this thing when it goes, even if the two have different owners;
        // Notification below then clears Buddy.
        if (V) V->FreeNotification(this);
    }
    void Loaded() override
    {
        TComponent::Loaded();
        ++LoadedCalls;
    }
    void Notification(TComponent* C, TOperation Op) override
    {
        TComponent::Notification(C, Op);
        if (Op == opRemove && C == Buddy) Buddy = nullptr;
    }
};

inline const TClassInfo& TTestThing::StaticClass()
{
    using T = TTestThing;
    // Count and Buddy use the member setters, so values read from form text take the same check
    // and notification wiring; Font and Items hand out pointers to the owned members, with
    // const_cast because the getter receives a const object.
    static const TClassInfo Info =
        TClassBuilder<T>("TTestThing", &TComponent::StaticClass())
            .Creatable()
            .Bool(
                "Flag", [](const T& C) { return C.Flag; }, [](T& C, bool V) { C.Flag = V; })
            .Int(
                "Count", [](const T& C) { return C.Count; }, &T::SetCount)
            .Float(
                "Ratio", [](const T& C) { return C.Ratio; }, [](T& C, long double V) { C.Ratio = V; }, 1.5L)
            .Str(
                "Caption", [](const T& C) { return C.Caption; }, [](T& C, std::string V) { C.Caption = V; })
            .Enum<TShade>(
                "Shade", TShadeInfo(), [](const T& C) { return C.Shade; }, [](T& C, TShade V) { C.Shade = V; },
                TShade::shLight)
            .Object("Font", [](const T& C) { return const_cast<TTestFont*>(&C.Font); })
            .FloatList(
                "Values", [](const T& C) { return C.Values; }, [](T& C, std::vector<long double> V) { C.Values = V; })
            .StringList(
                "Lines", [](const T& C) { return C.Lines; }, [](T& C, std::vector<std::string> V) { C.Lines = V; })
            .Binary(
                "Data", [](const T& C) { return C.Data; }, [](T& C, std::vector<uint8_t> V) { C.Data = V; })
            .Ref<TTestThing>(
                "Buddy", [](const T& C) { return C.Buddy; }, &T::SetBuddy)
            .Event("OnChange", &T::OnChange)
            .Collection("Items", [](const T& C) { return const_cast<TCollection*>(&C.Items); });
    return Info;
}

// A container: things placed in it are written inside it.
class TTestBox : public TTestThing {
    // Parent and Children link boxes both ways; GetChildren lets the writer nest placed boxes
    // inside their parent's text.
    VELA_CLASS(TTestBox)
public:
    using TTestThing::TTestThing;
    ~TTestBox() override
    {
        // Unlinks both ways, so whichever of parent and child goes first, the other keeps no
        // pointer to it; the find relies on SetParentComponent having listed this box in its
        // parent.
        for (TTestBox* C : Children) C->Parent = nullptr;
        if (Parent) Parent->Children.erase(std::find(Parent->Children.begin(), Parent->Children.end(), this));
    }
    TTestBox* Parent = nullptr;
    std::vector<TTestBox*> Children;

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override { return Parent; }
    void SetParentComponent(TComponent* Value) override
    {
        // Only a TTestBox can be a parent; any other component, or null, leaves Parent as it was.
        if (auto* Box = dynamic_cast<TTestBox*>(Value)) {
            Parent = Box;
            Box->Children.push_back(this);
        }
    }
    void GetChildren(const std::function<void(TComponent*)>& Proc, const TComponent* Root) const override
    {
        // Boxes placed here are reported only when Root owns them, after the base class's
        // children.
        TTestThing::GetChildren(Proc, Root);
        for (TTestBox* C : Children)
            if (C->Owner() == Root) Proc(C);
    }
};

inline const TClassInfo& TTestBox::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TTestBox>("TTestBox", &TTestThing::StaticClass()).Creatable();
    return Info;
}

// A form root with published methods.
class TTestForm : public TComponent {
    VELA_CLASS(TTestForm)
public:
    using TComponent::TComponent;
    // Names of the Senders passed to ThingChanged, in call order, so a test can see an event bound
    // from form text fire.
    std::vector<std::string> Calls;
    void ThingChanged(TObject* Sender) { Calls.push_back(static_cast<TComponent*>(Sender)->Name()); }
    // Its parameter list does not fit OnChange, so the reader must refuse to bind it.
    void WrongShape(int) {}
};

inline const TClassInfo& TTestForm::StaticClass()
{
    // Published with their signatures, so the reader matches a method named in form text to an
    // event of the same shape.
    static const TClassInfo Info = TClassBuilder<TTestForm>("TTestForm", &TComponent::StaticClass())
                                       .Creatable()
                                       .Method<void(TObject*)>("ThingChanged", &TTestForm::ThingChanged)
                                       .Method<void(int)>("WrongShape", &TTestForm::WrongShape);
    return Info;
}

inline void RegisterTestClasses()
{
    // The registry test expects RegisteredClasses to list them in this order.
    RegisterClasses({&TTestThing::StaticClass(), &TTestBox::StaticClass(), &TTestForm::StaticClass()});
}

}  // namespace vela
