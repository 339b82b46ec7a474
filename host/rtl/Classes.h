// The component model: persistent objects, components with owners and names, events,
// collections, the class registry and the component palette.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "SysUtils.h"
#include "TypInfo.h"

namespace vela {

// Root of the class hierarchy.
class TObject {
public:
    virtual ~TObject() = default;
    static const TClassInfo& StaticClass();
    virtual const TClassInfo& ClassType() const { return StaticClass(); }
    const std::string& ClassName() const;
    // True when this object's class is Class or derives from it.
    bool InheritsFrom(const TClassInfo& Class) const;
};

// An event property: a callable bound to a method, with the method's name for streaming.
template <class Sig> class TEvent;
template <class R, class... A> class TEvent<R(A...)> {
public:
    using Function = std::function<R(A...)>;
    Function Code;
    std::string MethodName;  // the published method it was bound to by name; empty when set in code

    TEvent() = default;
    TEvent(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<std::is_constructible_v<Function, F>>> TEvent(F&& Fn)
        : Code(std::forward<F>(Fn))
    {
    }
    explicit operator bool() const { return static_cast<bool>(Code); }
    R operator()(A... Args) const { return Code(std::forward<A>(Args)...); }
};

using TNotifyEvent = TEvent<void(TObject* Sender)>;

// An object with published properties that can be streamed and assigned.
class TPersistent : public TObject {
    VELA_CLASS(TPersistent)
public:
    // Copies Source's state into this object; EConvertError when the classes do not fit.
    virtual void Assign(const TPersistent& Source);
    // The object that holds this one (a font's control), used to name it in messages.
    virtual TPersistent* GetOwner() const { return nullptr; }
    // "TFont", or "QRLabel1.Font" for a nested object whose owner has a name.
    virtual std::string GetNamePath() const;
};

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag : uint32_t {
    csLoading = 1u << 0,     // between creation by the form reader and Loaded()
    csReading = 1u << 1,     // while its properties are being read
    csDesigning = 1u << 2,   // shown on a design surface
    csDestroying = 1u << 3,  // its destructor has started
};

// A persistent with a name and an owner. The owner destroys what it owns, in reverse order of
// creation; the owned list keeps creation order.
class TComponent : public TPersistent {
    VELA_CLASS(TComponent)
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return FName; }
    // EComponentError when the name is not an identifier or another component of the owner has it.
    void SetName(const std::string& NewName);
    int64_t Tag() const { return FTag; }
    void SetTag(int64_t V) { FTag = V; }

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
    // An owned component by name (case-insensitive), or nullptr.
    TComponent* FindComponent(const std::string& AName) const;
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);

    uint32_t ComponentState() const { return FState; }
    bool HasState(TComponentStateFlag Flag) const { return (FState & Flag) != 0; }
    void SetDesigning(bool Value, bool SetChildren = true);
    // For the form reader: csLoading and csReading on or off.
    void SetLoadingState(bool Loading);
    void SetReadingState(bool Reading);

    // Called once the whole form holding this component has been read and its references resolved.
    virtual void Loaded();
    // Told when a component this one knows about is inserted or is going away.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    // Asks AComponent to be told (Notification opRemove) when this component is destroyed, and
    // the other way round.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // The streaming hierarchy. A component with a parent (a control) is written inside its
    // parent; others are written inside the root.
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* Value);
    // Lists the components written inside this one when Root is written.
    virtual void GetChildren(const std::function<void(TComponent*)>& Proc, const TComponent* Root) const;

    std::string GetNamePath() const override;

protected:
    // Points Field at Value (a component this one refers to) and asks to be told when Value goes
    // away; the Notification of opRemove then clears the field.
    template <class T> void SetReference(T*& Field, T* Value)
    {
        if (Field) Field->RemoveFreeNotification(this);
        Field = Value;
        if (Field) Field->FreeNotification(this);
    }

private:
    std::string FName;
    int64_t FTag = 0;
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    // The named ones among them, by name in lower case: finding a name does not walk them all.
    std::unordered_map<std::string, TComponent*> FNamed;
    std::vector<TComponent*> FFreeNotifies;
    uint32_t FState = 0;
};

// ---- collections ----------------------------------------------------------------------------

class TCollection;

class TCollectionItem : public TPersistent {
    VELA_CLASS(TCollectionItem)
public:
    explicit TCollectionItem(TCollection* ACollection) : FCollection(ACollection) {}
    TCollection* Collection() const { return FCollection; }
    int Index() const;
    TPersistent* GetOwner() const override;

private:
    TCollection* FCollection;
};

// An ordered list of items of one class, owned by a persistent and streamed as < item ... end >.
class TCollection : public TPersistent {
    VELA_CLASS(TCollection)
public:
    using TItemFactory = std::function<std::unique_ptr<TCollectionItem>(TCollection*)>;
    TCollection(TPersistent* AOwner, TItemFactory Factory) : FOwner(AOwner), FFactory(std::move(Factory)) {}
    ~TCollection() override;

    TCollectionItem* Add();
    void Clear();
    void Delete(int Index);
    int Count() const { return static_cast<int>(FItems.size()); }
    TCollectionItem* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
    int IndexOf(const TCollectionItem* Item) const;
    TPersistent* GetOwner() const override { return FOwner; }
    void Assign(const TPersistent& Source) override;

private:
    TPersistent* FOwner;
    TItemFactory FFactory;
    std::vector<std::unique_ptr<TCollectionItem>> FItems;
};

// ---- class registry and component palette ---------------------------------------------------

// Makes a class known to the form reader by its name. Registering a class again does nothing;
// EComponentError when another class already holds the name.
void RegisterClass(const TClassInfo& Class);
void RegisterClasses(std::initializer_list<const TClassInfo*> Classes);
void UnRegisterClass(const TClassInfo& Class);
// The registered class of that name (case-insensitive), or nullptr.
const TClassInfo* FindClass(const std::string& Name);
// As FindClass, but EComponentError "Class X not found" when there is none.
const TClassInfo& GetClass(const std::string& Name);
// The registered classes, in the order they were registered.
std::vector<const TClassInfo*> RegisteredClasses();

struct TPalettePage {
    std::string Name;
    std::vector<const TClassInfo*> Classes;  // in registration order
};

// Registers each class (as RegisterClass) and adds it to the palette page, in order. An error on
// one class ends the call; the classes before it stay registered.
void RegisterComponents(const std::string& Page, std::initializer_list<const TClassInfo*> Classes);
// The palette pages in the order they were first used.
std::vector<TPalettePage> PalettePages();
// Takes a class off the palette (and its page, when that becomes empty); the class registry is
// not changed.
void UnRegisterPaletteClass(const TClassInfo& Class);

}  // namespace vela
