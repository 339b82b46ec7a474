// Run-time type information: classes by name, their published properties and published methods.
//
// Every streamable class declares VELA_CLASS(Class) in its body and defines StaticClass() in its
// source file with a TClassBuilder, listing its own published properties in declaration order.
// Class information is built on first use; nothing is registered at load time.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "SysUtils.h"

namespace vela {

class TPersistent;
class TComponent;
class TClassInfo;

// The kinds of published property a form file can hold.
enum class TPropKind {
    Boolean,      // True / False
    Integer,      // whole number, or an identifier of the property's identifier map (clRed)
    Float,        // long double
    String,       // UTF-8 text
    Enumeration,  // value name (tvCenter)
    Set,          // [a, b] of an enumeration's value names
    Object,       // a nested persistent owned by the property's holder (Font, Frame, Size)
    FloatList,    // (1.5 2 3)
    StringList,   // ('a' 'b')
    Component,    // a reference to another component of the form, by name
    Event,        // a published method of the form, by name
    Collection,   // < item ... end item ... end >
    Binary,       // { 0A1B... }
};

// An enumeration type: its value names by ordinal.
struct TEnumInfo {
    std::string Name;
    std::vector<std::string> Values;
    // Ordinal of a value name (case-insensitive), -1 when it has none.
    int IndexOf(const std::string& ValueName) const;
    std::string NameOf(int64_t Ordinal) const;  // "" when out of range
};

// Named integer constants of an Integer property (colours, character sets).
struct TIdentMap {
    std::vector<std::pair<std::string, int64_t>> Entries;
    // Values without a name are written as $XXXXXXXX (colours) instead of in decimal.
    bool WriteHex = false;
    // The name of the type the constants belong to (TColor), which names the properties' type.
    std::string Name;
    bool ToInt(const std::string& Ident, int64_t& Value) const;
    bool ToIdent(int64_t Value, std::string& Ident) const;
};

// The members of a set property, one bit per ordinal of its element enumeration.
struct TSetValue {
    uint64_t Bits = 0;
    friend bool operator==(TSetValue A, TSetValue B) { return A.Bits == B.Bits; }
};

// A published property's value in its streamable form. Integer and Enumeration use int64_t,
// Event and Component references hold a name, Object and Collection a TPersistent*.
using TPropValue = std::variant<std::monostate, bool, int64_t, long double, std::string, TSetValue,
                                std::vector<long double>, std::vector<std::string>, std::vector<uint8_t>, TPersistent*>;

// A published method of a form class: makes a callable bound to an instance. The callable is a
// std::function of the method's signature, wrapped in std::any so event properties can check it.
struct TMethodInfo {
    std::string Name;
    std::function<std::any(TPersistent* Instance)> Bind;
};

class TPropInfo {
public:
    std::string Name;
    TPropKind Kind = TPropKind::Integer;
    const TEnumInfo* EnumType = nullptr;  // Enumeration, Set
    const TIdentMap* Idents = nullptr;    // Integer (optional)
    // Integer: the values the property's type holds; a form value outside them is a read error.
    int64_t MinValue = INT64_MIN;
    int64_t MaxValue = INT64_MAX;
    // Component: the class the reference must inherit from (a function, so that a class may
    // refer to its own kind while its information is being built).
    const TClassInfo& (*RefClass)() = nullptr;
    // Object: the class of the nested persistent, as the holder declares it; Collection: the class
    // of its items, when the holder names it.
    const TClassInfo& (*ObjectClass)() = nullptr;
    // Event: the signature of the methods it binds to, as C++ text (void(TObject*)); empty when a
    // parameter's type has no name here. A function, as RefClass is.
    std::string (*Signature)() = nullptr;

    std::function<TPropValue(const TPersistent&)> Get;
    // Not set for Object and Collection properties, which are read into in place.
    std::function<void(TPersistent&, const TPropValue&)> Set;
    // Event properties: binds to a method found on the form (std::any of the right std::function)
    // with the method's name; an empty std::any detaches. Returns false when the method has
    // the wrong signature.
    std::function<bool(TPersistent&, const std::any& Method, const std::string& Name)> BindEvent;
    // The value that is not written to a form; none means the value is always written.
    std::optional<TPropValue> Default;
    // When set and false for an instance, the property is not written.
    std::function<bool(const TPersistent&)> Stored;
    // What the Stored rule says, in words ("when ParentFont is False"), for a reader of forms.
    std::string StoredWhen;

    bool IsStored(const TPersistent& Instance) const;  // Stored rule and default together
};

class TClassInfo {
public:
    std::string Name;
    const TClassInfo* Parent = nullptr;
    // Creates an instance owned by Owner; empty for abstract classes and plain persistents.
    std::function<TComponent*(TComponent* Owner)> Create;
    std::vector<TPropInfo> Props;  // own published properties, in declaration order
    std::vector<TMethodInfo> Methods;

    bool InheritsFrom(const TClassInfo& Other) const;
    // Finds a published property by name (case-insensitive), in this class or an ancestor.
    const TPropInfo* FindProp(const std::string& PropName) const;
    // All published properties, ancestors' first.
    std::vector<const TPropInfo*> AllProps() const;
    const TMethodInfo* FindMethod(const std::string& MethodName) const;
};

// Declares the class-information members of a streamable class.
#define VELA_CLASS(ClassName_)                                                     \
public:                                                                            \
    static const ::vela::TClassInfo& StaticClass();                                \
    const ::vela::TClassInfo& ClassType() const override { return StaticClass(); } \
                                                                                   \
private:

// ---- building class information -------------------------------------------------------------

namespace typinfo_detail {

template <class T> struct IsStdFunction : std::false_type {
};
template <class Sig> struct IsStdFunction<std::function<Sig>> : std::true_type {
};

template <class C, class G> auto CallGet(const TPersistent& P, const G& Getter)
{
    return std::invoke(Getter, static_cast<const C&>(P));
}

template <class C, class S, class V> void CallSet(TPersistent& P, const S& Setter, V&& Value)
{
    std::invoke(Setter, static_cast<C&>(P), std::forward<V>(Value));
}

// The name of an event handler's parameter type as C++ text (the class's name for a class with
// information); empty when it has none here.
template <class T> std::string TypeText()
{
    if constexpr (std::is_reference_v<T>) {
        const std::string Base = TypeText<std::remove_reference_t<T>>();
        return Base.empty() ? Base : Base + "&";
    } else if constexpr (std::is_pointer_v<T>) {
        const std::string Base = TypeText<std::remove_pointer_t<T>>();
        return Base.empty() ? Base : Base + "*";
    } else if constexpr (std::is_const_v<T>) {
        const std::string Base = TypeText<std::remove_const_t<T>>();
        return Base.empty() ? Base : "const " + Base;
    } else if constexpr (std::is_void_v<T>) {
        return "void";
    } else if constexpr (std::is_same_v<T, bool>) {
        return "bool";
    } else if constexpr (std::is_same_v<T, int>) {
        return "int";
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "std::string";
    } else if constexpr (requires { T::StaticClass().Name; }) {
        return T::StaticClass().Name;
    } else {
        return "";
    }
}

// The signature of a std::function as C++ text (void(TObject*, bool&)); empty when a type has no
// name here.
template <class F> struct TSignature;
template <class R, class... A> struct TSignature<std::function<R(A...)>> {
    static std::string Text()
    {
        const std::vector<std::string> Parts = {TypeText<R>(), TypeText<A>()...};
        std::string S;
        for (size_t I = 0; I < Parts.size(); ++I) {
            if (Parts[I].empty()) return "";
            S += I == 0 ? Parts[I] + "(" : (I > 1 ? ", " : "") + Parts[I];
        }
        return S + ")";
    }
};

}  // namespace typinfo_detail

// Collects a class's information. Getters take `const C&` (a member function or a lambda),
// setters `C&` and the value.
template <class C> class TClassBuilder {
public:
    TClassBuilder(std::string Name, const TClassInfo* Parent)
    {
        FInfo.Name = std::move(Name);
        FInfo.Parent = Parent;
    }

    // The class can be created by name from a form file.
    TClassBuilder& Creatable()
    {
        FInfo.Create = [](TComponent* Owner) -> TComponent* { return new C(Owner); };
        return *this;
    }

    template <class G, class S> TClassBuilder& Bool(std::string Name, G Get, S Set, std::optional<bool> Default = false)
    {
        TPropInfo P = Make(std::move(Name), TPropKind::Boolean);
        P.Get = [Get](const TPersistent& I) -> TPropValue { return bool(typinfo_detail::CallGet<C>(I, Get)); };
        P.Set = [Set](TPersistent& I, const TPropValue& V) { typinfo_detail::CallSet<C>(I, Set, std::get<bool>(V)); };
        if (Default) P.Default = TPropValue(*Default);
        return Add(std::move(P));
    }

    template <class G, class S> TClassBuilder& Int(std::string Name, G Get, S Set, std::optional<int64_t> Default = 0,
                                                   const TIdentMap* Idents = nullptr)
    {
        using Arg =
            std::decay_t<decltype(typinfo_detail::CallGet<C>(std::declval<const TPersistent&>(), std::declval<G>()))>;
        static_assert(std::is_integral_v<Arg> && sizeof(Arg) <= sizeof(int64_t),
                      "an Integer property holds a whole number");
        TPropInfo P = Make(std::move(Name), TPropKind::Integer);
        P.Idents = Idents;
        P.MinValue = static_cast<int64_t>(std::numeric_limits<Arg>::min());
        P.MaxValue = std::numeric_limits<Arg>::max() > static_cast<uint64_t>(INT64_MAX)
                         ? INT64_MAX
                         : static_cast<int64_t>(std::numeric_limits<Arg>::max());
        P.Get = [Get](const TPersistent& I) -> TPropValue {
            return static_cast<int64_t>(typinfo_detail::CallGet<C>(I, Get));
        };
        P.Set = [Set](TPersistent& I, const TPropValue& V) {
            const int64_t N = std::get<int64_t>(V);
            if (N < static_cast<int64_t>(std::numeric_limits<Arg>::min()) ||
                (N > 0 && static_cast<uint64_t>(N) > static_cast<uint64_t>(std::numeric_limits<Arg>::max())))
                throw EConvertError(std::to_string(N) + " is out of range for this property");
            typinfo_detail::CallSet<C>(I, Set, static_cast<Arg>(N));
        };
        if (Default) P.Default = TPropValue(*Default);
        return Add(std::move(P));
    }

    template <class G, class S>
    TClassBuilder& Float(std::string Name, G Get, S Set, std::optional<long double> Default = 0.0L)
    {
        TPropInfo P = Make(std::move(Name), TPropKind::Float);
        P.Get = [Get](const TPersistent& I) -> TPropValue {
            return static_cast<long double>(typinfo_detail::CallGet<C>(I, Get));
        };
        P.Set = [Set](TPersistent& I, const TPropValue& V) {
            using Arg = std::decay_t<decltype(typinfo_detail::CallGet<C>(I, std::declval<G>()))>;
            const long double N = std::get<long double>(V);
            if constexpr (!std::is_same_v<Arg, long double>)
                if (!(N >= static_cast<long double>(std::numeric_limits<Arg>::lowest()) &&
                      N <= static_cast<long double>(std::numeric_limits<Arg>::max())))
                    throw EConvertError("the number is out of range for this property");
            typinfo_detail::CallSet<C>(I, Set, static_cast<Arg>(N));
        };
        if (Default) P.Default = TPropValue(*Default);
        return Add(std::move(P));
    }

    template <class G, class S>
    TClassBuilder& Str(std::string Name, G Get, S Set, std::optional<std::string> Default = std::string())
    {
        TPropInfo P = Make(std::move(Name), TPropKind::String);
        P.Get = [Get](const TPersistent& I) -> TPropValue { return std::string(typinfo_detail::CallGet<C>(I, Get)); };
        P.Set = [Set](TPersistent& I, const TPropValue& V) {
            typinfo_detail::CallSet<C>(I, Set, std::get<std::string>(V));
        };
        if (Default) P.Default = TPropValue(std::move(*Default));
        return Add(std::move(P));
    }

    // E is an enumeration type whose ordinals index Type.Values.
    template <class E, class G, class S>
    TClassBuilder& Enum(std::string Name, const TEnumInfo& Type, G Get, S Set, std::optional<E> Default)
    {
        TPropInfo P = Make(std::move(Name), TPropKind::Enumeration);
        P.EnumType = &Type;
        P.Get = [Get](const TPersistent& I) -> TPropValue {
            return static_cast<int64_t>(typinfo_detail::CallGet<C>(I, Get));
        };
        P.Set = [Set](TPersistent& I, const TPropValue& V) {
            typinfo_detail::CallSet<C>(I, Set, static_cast<E>(std::get<int64_t>(V)));
        };
        if (Default) P.Default = TPropValue(static_cast<int64_t>(*Default));
        return Add(std::move(P));
    }

    // Getter and setter exchange TSetValue.
    template <class G, class S> TClassBuilder& SetOf(std::string Name, const TEnumInfo& Element, G Get, S Set,
                                                     std::optional<TSetValue> Default = TSetValue{})
    {
        TPropInfo P = Make(std::move(Name), TPropKind::Set);
        P.EnumType = &Element;
        P.Get = [Get](const TPersistent& I) -> TPropValue { return TSetValue(typinfo_detail::CallGet<C>(I, Get)); };
        P.Set = [Set](TPersistent& I, const TPropValue& V) {
            typinfo_detail::CallSet<C>(I, Set, std::get<TSetValue>(V));
        };
        if (Default) P.Default = TPropValue(*Default);
        return Add(std::move(P));
    }

    // A nested persistent that the instance owns; the getter returns a pointer to it.
    template <class G> TClassBuilder& Object(std::string Name, G Get)
    {
        using Nested = std::remove_cv_t<std::remove_pointer_t<decltype(typinfo_detail::CallGet<C>(
            std::declval<const TPersistent&>(), std::declval<G>()))>>;
        TPropInfo P = Make(std::move(Name), TPropKind::Object);
        P.ObjectClass = &Nested::StaticClass;
        P.Get = [Get](const TPersistent& I) -> TPropValue {
            return static_cast<TPersistent*>(typinfo_detail::CallGet<C>(I, Get));
        };
        return Add(std::move(P));
    }

    // A collection the instance owns (a TCollection); the getter returns a pointer to it. ItemClass
    // names the class of its items, for readers of forms (ObjectClass).
    template <class G> TClassBuilder& Collection(std::string Name, G Get, const TClassInfo& (*ItemClass)() = nullptr)
    {
        TPropInfo P = Make(std::move(Name), TPropKind::Collection);
        P.ObjectClass = ItemClass;
        P.Get = [Get](const TPersistent& I) -> TPropValue {
            return static_cast<TPersistent*>(typinfo_detail::CallGet<C>(I, Get));
        };
        return Add(std::move(P));
    }

    template <class G, class S> TClassBuilder& FloatList(std::string Name, G Get, S Set, bool StoredWhenEmpty = false)
    {
        TPropInfo P = Make(std::move(Name), TPropKind::FloatList);
        P.Get = [Get](const TPersistent& I) -> TPropValue {
            return std::vector<long double>(typinfo_detail::CallGet<C>(I, Get));
        };
        P.Set = [Set](TPersistent& I, const TPropValue& V) {
            typinfo_detail::CallSet<C>(I, Set, std::get<std::vector<long double>>(V));
        };
        if (!StoredWhenEmpty) P.Default = TPropValue(std::vector<long double>());
        return Add(std::move(P));
    }

    template <class G, class S> TClassBuilder& StringList(std::string Name, G Get, S Set)
    {
        TPropInfo P = Make(std::move(Name), TPropKind::StringList);
        P.Get = [Get](const TPersistent& I) -> TPropValue {
            return std::vector<std::string>(typinfo_detail::CallGet<C>(I, Get));
        };
        P.Set = [Set](TPersistent& I, const TPropValue& V) {
            typinfo_detail::CallSet<C>(I, Set, std::get<std::vector<std::string>>(V));
        };
        P.Default = TPropValue(std::vector<std::string>());
        return Add(std::move(P));
    }

    template <class G, class S> TClassBuilder& Binary(std::string Name, G Get, S Set)
    {
        TPropInfo P = Make(std::move(Name), TPropKind::Binary);
        P.Get = [Get](const TPersistent& I) -> TPropValue {
            return std::vector<uint8_t>(typinfo_detail::CallGet<C>(I, Get));
        };
        P.Set = [Set](TPersistent& I, const TPropValue& V) {
            typinfo_detail::CallSet<C>(I, Set, std::get<std::vector<uint8_t>>(V));
        };
        P.Default = TPropValue(std::vector<uint8_t>());
        return Add(std::move(P));
    }

    // A reference to a component of class R (or derived). The getter returns R*, the setter takes R*.
    template <class R, class G, class S> TClassBuilder& Ref(std::string Name, G Get, S Set)
    {
        TPropInfo P = Make(std::move(Name), TPropKind::Component);
        P.RefClass = &R::StaticClass;
        P.Get = [Get](const TPersistent& I) -> TPropValue {
            return static_cast<TPersistent*>(typinfo_detail::CallGet<C>(I, Get));
        };
        P.Set = [Set](TPersistent& I, const TPropValue& V) {
            TPersistent* Target = std::get<TPersistent*>(V);
            typinfo_detail::CallSet<C>(I, Set, static_cast<R*>(Target));
        };
        P.Default = TPropValue(static_cast<TPersistent*>(nullptr));
        return Add(std::move(P));
    }

    // An event: Member is a pointer to a TEvent<Sig> data member (see Classes.h).
    template <class EventT> TClassBuilder& Event(std::string Name, EventT C::*Member)
    {
        TPropInfo P = Make(std::move(Name), TPropKind::Event);
        P.Signature = &typinfo_detail::TSignature<typename EventT::Function>::Text;
        P.Get = [Member](const TPersistent& I) -> TPropValue { return (static_cast<const C&>(I).*Member).MethodName; };
        P.BindEvent = [Member](TPersistent& I, const std::any& Method, const std::string& MethodName) {
            auto& E = static_cast<C&>(I).*Member;
            if (!Method.has_value()) {
                E = EventT();
                return true;
            }
            const auto* Fn = std::any_cast<typename EventT::Function>(&Method);
            if (!Fn) return false;
            E.Code = *Fn;
            E.MethodName = MethodName;
            return true;
        };
        P.Default = TPropValue(std::string());
        return Add(std::move(P));
    }

    // A published method of a form class, bindable to event properties by name.
    template <class Sig, class M> TClassBuilder& Method(std::string Name, M Member)
    {
        TMethodInfo Mi;
        Mi.Name = std::move(Name);
        Mi.Bind = [Member](TPersistent* Instance) -> std::any {
            C* Self = static_cast<C*>(Instance);
            return std::function<Sig>([Self, Member](auto&&... Args) {
                return std::invoke(Member, Self, std::forward<decltype(Args)>(Args)...);
            });
        };
        FInfo.Methods.push_back(std::move(Mi));
        return *this;
    }

    // Modifiers of the last property added.
    // When is the rule in words, for the reference of form files ("when ParentFont is False").
    TClassBuilder& StoredIf(std::function<bool(const C&)> Rule, std::string When = std::string())
    {
        FInfo.Props.back().Stored = [Rule](const TPersistent& I) { return Rule(static_cast<const C&>(I)); };
        FInfo.Props.back().StoredWhen = std::move(When);
        return *this;
    }
    TClassBuilder& NoDefault()
    {
        FInfo.Props.back().Default.reset();
        return *this;
    }

    // The builder is used once, as the initialiser of a class's static information.
    operator TClassInfo() { return std::move(FInfo); }

private:
    static TPropInfo Make(std::string Name, TPropKind Kind)
    {
        TPropInfo P;
        P.Name = std::move(Name);
        P.Kind = Kind;
        return P;
    }
    TClassBuilder& Add(TPropInfo P)
    {
        FInfo.Props.push_back(std::move(P));
        return *this;
    }
    TClassInfo FInfo;
};

// Property access by a dotted path ("Font.Height", "Frame.DrawTop"); EComponentError naming the
// path when a name is not a published property.
const TPropInfo& FindPropPath(TPersistent& Root, const std::string& Path, TPersistent*& Holder);
TPropValue GetPropValue(TPersistent& Instance, const std::string& Path);
void SetPropValue(TPersistent& Instance, const std::string& Path, const TPropValue& Value);

}  // namespace vela
