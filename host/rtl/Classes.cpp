/*
 * Implements the component model declared in Classes.h: class descriptors, owned and named
 * components, collections, and the process-wide class registry and palette. Each StaticClass
 * builds its TClassInfo once, as a function-local static chained to its parent's. A TComponent
 * keeps its owned components in creation order and also in a lower-case name map, and holds mutual
 * free-notification links. Its destructor tells linked peers, destroys its owned components
 * last-first, and then detaches from its own owner. The registry and the palette are
 * function-local vectors that are searched linearly.
 */
#include "Classes.h"

#include <algorithm>
#include <cctype>

namespace vela {

// ---- TObject, TPersistent -------------------------------------------------------------------

const TClassInfo& TObject::StaticClass()
{
    // The null parent makes TObject the end of every class chain; the static is built on the first
    // call only.
    static const TClassInfo Info = TClassBuilder<TObject>("TObject", nullptr);
    return Info;
}

const std::string& TObject::ClassName() const { return ClassType().Name; }

bool TObject::InheritsFrom(const TClassInfo& Class) const { return ClassType().InheritsFrom(Class); }

const TClassInfo& TPersistent::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TPersistent>("TPersistent", &TObject::StaticClass());
    return Info;
}

void TPersistent::Assign(const TPersistent& Source)
{
    // The base always refuses, so an override that cannot handle its Source falls back here to get
    // the standard EConvertError text.
    throw EConvertError("Cannot assign a " + Source.ClassName() + " to a " + ClassName());
}

std::string TPersistent::GetNamePath() const
{
    // The path is built recursively from the owners. A TComponent owner named "QRLabel1"
    // contributes its own name, so the result is "QRLabel1.TCollection". An owner whose path is
    // empty contributes nothing, which leaves just the class name.
    if (const TPersistent* Owner = GetOwner()) {
        const std::string Path = Owner->GetNamePath();
        if (!Path.empty()) return Path + "." + ClassName();
    }
    return ClassName();
}

// ---- TComponent -----------------------------------------------------------------------------

const TClassInfo& TComponent::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TComponent>("TComponent", &TPersistent::StaticClass())
                                       .Int("Tag", &TComponent::Tag, &TComponent::SetTag, 0);
    return Info;
}

TComponent::TComponent(TComponent* AOwner)
{
    // This runs in the base constructor, so the owner's Notification(opInsert) receives a
    // component whose derived parts are not yet constructed.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // The flag is set first, so handlers reached from here can test HasState(csDestroying).
    FState |= csDestroying;
    // Tell everyone who asked, and forget them.
    std::vector<TComponent*> Peers;
    // Swapping empties our list before any peer runs, so a peer that calls RemoveFreeNotification
    // from its Notification cannot change the vector being walked. Each peer's link back to us is
    // erased before it is told.
    Peers.swap(FFreeNotifies);
    for (TComponent* Peer : Peers) {
        auto& Theirs = Peer->FFreeNotifies;
        Theirs.erase(std::remove(Theirs.begin(), Theirs.end(), this), Theirs.end());
        Peer->Notification(this, opRemove);
    }
    // Owned components go in reverse order of creation.
    while (!FComponents.empty()) {
        // RemoveComponent clears the child's FOwner before the delete. The child's own destructor
        // then skips its call to our RemoveComponent, and the siblings hear opRemove while the
        // child is still whole.
        TComponent* Last = FComponents.back();
        RemoveComponent(Last);
        delete Last;
    }
    // By this point the derived destructors have already run, so the owner and the siblings are
    // told of a component that is only a TComponent.
    if (FOwner) FOwner->RemoveComponent(this);
}

namespace {

// The first character must be a letter or '_', and every character must be a letter, digit or '_'.
// For example, "_a1" passes, while "1a", "a-b" and "" fail.
bool IsIdent(const std::string& S)
{
    if (S.empty()) return false;
    if (!(std::isalpha(static_cast<unsigned char>(S[0])) || S[0] == '_')) return false;
    return std::all_of(S.begin(), S.end(),
                       [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; });
}

}  // namespace

void TComponent::SetName(const std::string& NewName)
{
    // An identical name returns before any check. A change of case alone, such as "Button1" to
    // "button1", goes on, and FindComponent then finds this component itself, which the Other !=
    // this test allows.
    if (NewName == FName) return;
    if (!NewName.empty() && !IsIdent(NewName)) throw EComponentError("'" + NewName + "' is not a valid component name");
    if (FOwner && !NewName.empty()) {
        TComponent* Other = FOwner->FindComponent(NewName);
        if (Other && Other != this) throw EComponentError("A component named " + NewName + " already exists");
    }
    if (FOwner) {
        // The old key is erased before the new one is set. On a case-only rename both use the same
        // lower-case key, so the entry ends up pointing at this component.
        if (!FName.empty()) FOwner->FNamed.erase(LowerCase(FName));
        if (!NewName.empty()) FOwner->FNamed[LowerCase(NewName)] = this;
    }
    FName = NewName;
}

TComponent* TComponent::FindComponent(const std::string& AName) const
{
    // Unnamed components are never put in FNamed, so an empty name cannot match.
    if (AName.empty()) return nullptr;
    const auto It = FNamed.find(LowerCase(AName));
    return It == FNamed.end() ? nullptr : It->second;
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    // Passing null, or a component this owner already has, does nothing.
    if (!AComponent || AComponent->FOwner == this) return;
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    // The clash check comes after the removal from the old owner, so a throw here leaves the
    // component with no owner.
    if (!AComponent->FName.empty() && FindComponent(AComponent->FName))
        throw EComponentError("A component named " + AComponent->FName + " already exists");
    FComponents.push_back(AComponent);
    if (!AComponent->FName.empty()) FNamed[LowerCase(AComponent->FName)] = AComponent;
    AComponent->FOwner = this;
    // Only the new owner hears opInsert; the siblings are not told.
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    if (!AComponent || AComponent->FOwner != this) return;
    // Everyone under this owner hears of the removal, so references are cleared in time.
    Notification(AComponent, opRemove);
    for (TComponent* C : FComponents)
        if (C != AComponent) C->Notification(AComponent, opRemove);
    // back() is safe here because AComponent->FOwner == this means the list holds it.
    if (FComponents.back() == AComponent)
        FComponents.pop_back();  // the usual case: owners free the last first
    else
        FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), AComponent), FComponents.end());
    if (!AComponent->FName.empty()) FNamed.erase(LowerCase(AComponent->FName));
    // Clearing FOwner is what stops a later destructor of AComponent from calling back here.
    AComponent->FOwner = nullptr;
}

void TComponent::SetDesigning(bool Value, bool SetChildren)
{
    // The flag is widened to uint32_t before ~, so the mask keeps every other bit set.
    if (Value)
        FState |= csDesigning;
    else
        FState &= ~uint32_t(csDesigning);
    // By default the flag is set across the whole owned tree, depth first.
    if (SetChildren)
        for (TComponent* C : FComponents) C->SetDesigning(Value, true);
}

void TComponent::SetLoadingState(bool Loading)
{
    if (Loading)
        FState |= csLoading;
    else
        FState &= ~uint32_t(csLoading);
}

void TComponent::SetReadingState(bool Reading)
{
    if (Reading)
        FState |= csReading;
    else
        FState &= ~uint32_t(csReading);
}

// Only csLoading is cleared here; csReading is turned off by SetReadingState.
void TComponent::Loaded() { FState &= ~uint32_t(csLoading); }

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::FreeNotification(TComponent* AComponent)
{
    if (!AComponent || AComponent == this) return;
    // Components of the same owner hear of each other's removal already.
    if (AComponent->FOwner && AComponent->FOwner == FOwner) return;
    // The link is made on both sides at once and is checked for on this side only, so a repeated
    // call adds nothing.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(AComponent);
        AComponent->FFreeNotifies.push_back(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    if (!AComponent) return;
    // Both directions are erased; a link that is absent is simply left absent.
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent), FFreeNotifies.end());
    auto& Theirs = AComponent->FFreeNotifies;
    Theirs.erase(std::remove(Theirs.begin(), Theirs.end(), this), Theirs.end());
}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::GetChildren(const std::function<void(TComponent*)>& Proc, const TComponent* Root) const
{
    // Only the root lists anything. Components that report a parent component are left for that
    // parent to list.
    if (this != Root) return;
    for (TComponent* C : FComponents)
        if (!C->HasParent() || !C->GetParentComponent()) Proc(C);
}

// Unlike TPersistent, the path is never prefixed by the owner: it is the name, or the class name
// when the name is empty.
std::string TComponent::GetNamePath() const { return FName.empty() ? ClassName() : FName; }

// ---- collections ----------------------------------------------------------------------------

const TClassInfo& TCollectionItem::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TCollectionItem>("TCollectionItem", &TPersistent::StaticClass());
    return Info;
}

// Found by a linear search through the collection; -1 when the item has no collection.
int TCollectionItem::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

const TClassInfo& TCollection::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TCollection>("TCollection", &TPersistent::StaticClass());
    return Info;
}

TCollection::~TCollection() = default;

TCollectionItem* TCollection::Add()
{
    // The factory decides the item class and receives this collection. The collection keeps
    // ownership, and the pointer returned stays valid until Delete or Clear removes the item.
    FItems.push_back(FFactory(this));
    return FItems.back().get();
}

void TCollection::Clear() { FItems.clear(); }

void TCollection::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) throw EComponentError("List index out of bounds (" + IntToStr(Index) + ")");
    FItems.erase(FItems.begin() + Index);
}

int TCollection::IndexOf(const TCollectionItem* Item) const
{
    for (size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I].get() == Item) return static_cast<int>(I);
    return -1;
}

void TCollection::Assign(const TPersistent& Source)
{
    // A source that is not a collection goes to TPersistent::Assign, which throws. The self check
    // matters because Clear would otherwise empty the source. Each copy is made by this
    // collection's factory and then filled by the item's Assign.
    const auto* Other = dynamic_cast<const TCollection*>(&Source);
    if (!Other) return TPersistent::Assign(Source);
    if (Other == this) return;
    Clear();
    for (const auto& Item : Other->FItems) Add()->Assign(*Item);
}

// ---- registry -------------------------------------------------------------------------------

namespace {

// Function-local statics are constructed on first use, so a call made during another file's static
// initialisation finds them ready.
std::vector<const TClassInfo*>& ClassList()
{
    static std::vector<const TClassInfo*> List;
    return List;
}

std::vector<TPalettePage>& Palette()
{
    static std::vector<TPalettePage> Pages;
    return Pages;
}

}  // namespace

void RegisterClass(const TClassInfo& Class)
{
    // The lookup ignores case. Registering the same descriptor again is a no-op, but a different
    // descriptor whose name differs only in case still throws.
    if (const TClassInfo* Existing = FindClass(Class.Name)) {
        if (Existing == &Class) return;
        throw EComponentError("A class named " + Class.Name + " already exists");
    }
    ClassList().push_back(&Class);
}

void RegisterClasses(std::initializer_list<const TClassInfo*> Classes)
{
    // The first failure ends the loop; the classes before it stay registered.
    for (const TClassInfo* C : Classes) RegisterClass(*C);
}

void UnRegisterClass(const TClassInfo& Class)
{
    auto& L = ClassList();
    // An unregistered class is a no-op, and the palette is left as it is.
    L.erase(std::remove(L.begin(), L.end(), &Class), L.end());
}

const TClassInfo* FindClass(const std::string& Name)
{
    // The first match in registration order wins.
    for (const TClassInfo* C : ClassList())
        if (SameText(C->Name, Name)) return C;
    return nullptr;
}

const TClassInfo& GetClass(const std::string& Name)
{
    if (const TClassInfo* C = FindClass(Name)) return *C;
    throw EComponentError("Class " + Name + " not found");
}

// A copy is returned, so later registrations do not change it.
std::vector<const TClassInfo*> RegisteredClasses() { return ClassList(); }

void RegisterComponents(const std::string& Page, std::initializer_list<const TClassInfo*> Classes)
{
    for (const TClassInfo* C : Classes) {
        // Registration comes first, so a class that fails to register never reaches a page.
        RegisterClass(*C);
        auto& Pages = Palette();
        // Page names are compared with case, unlike class names.
        auto It = std::find_if(Pages.begin(), Pages.end(), [&](const TPalettePage& P) { return P.Name == Page; });
        if (It == Pages.end()) {
            Pages.push_back(TPalettePage{Page, {}});
            // The iterator is taken again after push_back, which may have moved the vector's
            // storage.
            It = Pages.end() - 1;
        }
        // A class appears at most once per page, but it may sit on several pages.
        if (std::find(It->Classes.begin(), It->Classes.end(), C) == It->Classes.end()) It->Classes.push_back(C);
    }
}

std::vector<TPalettePage> PalettePages() { return Palette(); }

void UnRegisterPaletteClass(const TClassInfo& Class)
{
    auto& Pages = Palette();
    // The class is removed from every page; the pages left empty are then dropped, keeping the
    // order of the rest.
    for (auto& P : Pages) P.Classes.erase(std::remove(P.Classes.begin(), P.Classes.end(), &Class), P.Classes.end());
    Pages.erase(std::remove_if(Pages.begin(), Pages.end(), [](const TPalettePage& P) { return P.Classes.empty(); }),
                Pages.end());
}

}  // namespace vela
