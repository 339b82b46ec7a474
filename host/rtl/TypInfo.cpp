/*
 * Finds published properties, methods and enum or identifier names by case-insensitive name,
 * searching a class's Parent chain from the class itself up to the root. FindPropPath resolves
 * dotted paths through object-valued properties. GetPropValue and SetPropValue both use it to find
 * the holder object and the property, then call that property's Get or Set on the holder. IsStored
 * decides whether a property's value needs writing.
 */
#include "TypInfo.h"

#include "Classes.h"

namespace vela {

int TEnumInfo::IndexOf(const std::string& ValueName) const
{
    // Linear search in which the first case-insensitive match wins; -1 when nothing matches.
    for (size_t I = 0; I < Values.size(); ++I)
        if (SameText(Values[I], ValueName)) return static_cast<int>(I);
    return -1;
}

std::string TEnumInfo::NameOf(int64_t Ordinal) const
{
    // Any ordinal outside the list, negative ones included, gives an empty name instead of
    // throwing.
    if (Ordinal < 0 || Ordinal >= static_cast<int64_t>(Values.size())) return "";
    return Values[static_cast<size_t>(Ordinal)];
}

bool TIdentMap::ToInt(const std::string& Ident, int64_t& Value) const
{
    // The first matching entry wins, so an earlier duplicate name hides later ones.
    for (const auto& [Name, V] : Entries)
        if (SameText(Name, Ident)) {
            Value = V;
            return true;
        }
    return false;
}

bool TIdentMap::ToIdent(int64_t Value, std::string& Ident) const
{
    // When several names share one value, the first listed name is returned.
    for (const auto& [Name, V] : Entries)
        if (V == Value) {
            Ident = Name;
            return true;
        }
    return false;
}

bool TPropInfo::IsStored(const TPersistent& Instance) const
{
    // A Stored predicate that returns false overrides everything else; object and collection
    // properties are otherwise always stored, since they are never compared with a default.
    if (Stored && !Stored(Instance)) return false;
    if (Kind == TPropKind::Object || Kind == TPropKind::Collection) return true;
    if (!Default) return true;
    return !(Get(Instance) == *Default);
}

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const
{
    for (const TClassInfo* C = this; C; C = C->Parent)
        if (C == &Other) return true;
    return false;
}

const TPropInfo* TClassInfo::FindProp(const std::string& PropName) const
{
    // The search starts at the nearest class, so a descendant's republished property shadows the
    // ancestor's.
    for (const TClassInfo* C = this; C; C = C->Parent)
        for (const TPropInfo& P : C->Props)
            if (SameText(P.Name, PropName)) return &P;
    return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::AllProps() const
{
    std::vector<const TClassInfo*> Chain;
    for (const TClassInfo* C = this; C; C = C->Parent) Chain.push_back(C);
    std::vector<const TPropInfo*> Result;
    // Walks from the root down, so ancestor properties come first. If the root has A and B and a
    // descendant republishes A and adds C, the result is A (the descendant's), B, C.
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
        for (const TPropInfo& P : (*It)->Props) {
            // A descendant may publish a property again (another default): the last one counts,
            // in the place of the first.
            bool Replaced = false;
            for (auto& R : Result)
                if (SameText(R->Name, P.Name)) {
                    R = &P;
                    Replaced = true;
                }
            if (!Replaced) Result.push_back(&P);
        }
    return Result;
}

const TMethodInfo* TClassInfo::FindMethod(const std::string& MethodName) const
{
    for (const TClassInfo* C = this; C; C = C->Parent)
        for (const TMethodInfo& M : C->Methods)
            if (SameText(M.Name, MethodName)) return &M;
    return nullptr;
}

const TPropInfo& FindPropPath(TPersistent& Root, const std::string& Path, TPersistent*& Holder)
{
    Holder = &Root;
    size_t Start = 0;
    while (true) {
        // For "Font.Size", "Font" is found on Root and its object becomes Holder; "Size" has no
        // dot after it, so it is returned with Holder set to that object.
        const size_t Dot = Path.find('.', Start);
        const std::string Part = Path.substr(Start, Dot == std::string::npos ? std::string::npos : Dot - Start);
        const TPropInfo* P = Holder->ClassType().FindProp(Part);
        if (!P) throw EComponentError("Property '" + Path + "' does not exist in " + Holder->ClassName());
        if (Dot == std::string::npos) return *P;
        if (P->Kind != TPropKind::Object)
            throw EComponentError("Property '" + Part + "' of " + Holder->ClassName() + " has no sub-properties");
        TPersistent* Next = std::get<TPersistent*>(P->Get(*Holder));
        // An unassigned object partway along the path is an error, not an empty result.
        if (!Next) throw EComponentError("Property '" + Part + "' of " + Holder->ClassName() + " is not assigned");
        Holder = Next;
        Start = Dot + 1;
    }
}

TPropValue GetPropValue(TPersistent& Instance, const std::string& Path)
{
    TPersistent* Holder = nullptr;
    const TPropInfo& P = FindPropPath(Instance, Path, Holder);
    return P.Get(*Holder);
}

void SetPropValue(TPersistent& Instance, const std::string& Path, const TPropValue& Value)
{
    TPersistent* Holder = nullptr;
    const TPropInfo& P = FindPropPath(Instance, Path, Holder);
    // The whole path is resolved first, so a missing property is reported before a read-only one.
    if (!P.Set) throw EComponentError("Property '" + Path + "' is read-only");
    P.Set(*Holder, Value);
}

}  // namespace vela
