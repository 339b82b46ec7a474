// Package libraries: shared libraries of components that a form designer (or a tool) loads,
// asks for their identity and lets register their components on the palette.
//
// A package library exports two C functions:
//
//   const TPackageIdentity* VelaPackageIdentity(void);
//   const char* VelaPackageRegister(void);   // nullptr, or the message of the error that ended it
#pragma once

#include <string>
#include <vector>

#include "Classes.h"

namespace vela {

// A package's identity as its library reports it (a plain C structure, the same in every
// library). Requires is a list ended by nullptr.
struct TPackageIdentity {
    int StructSize;  // sizeof(TPackageIdentity) of the library that filled it in
    const char* Name;
    const char* Description;
    const char* Version;
    const char* const* Requires;
};
extern "C" {
typedef const TPackageIdentity* (*TPackageIdentityFunc)(void);
typedef const char* (*TPackageRegisterFunc)(void);
}

// A package library could not be loaded, is not a package, or its registration failed.
class EPackageError : public Exception {
    using Exception::Exception;
};

struct TPackageInfo {
    std::string Name;
    std::string Description;
    std::string Version;
    std::vector<std::string> Requires;
};

// A loaded package library. Destroying it takes the classes its Register put in the class
// registry and on the palette out again, then unloads the library.
class TPackage {
public:
    // Loads the library; EPackageError naming the file when it cannot be loaded or does not
    // export the package functions.
    explicit TPackage(const std::string& FileName);
    ~TPackage();
    TPackage(const TPackage&) = delete;
    TPackage& operator=(const TPackage&) = delete;

    const std::string& FileName() const { return FFileName; }
    const TPackageInfo& Info() const { return FInfo; }
    // Calls the package's Register, once (later calls do nothing). EPackageError with the
    // package's message when it fails; what it registered before the failure stays registered.
    void Register();
    // The classes the package's Register registered, in order.
    const std::vector<const TClassInfo*>& RegisteredClasses() const { return FRegistered; }

private:
    std::string FFileName;
    void* FHandle = nullptr;
    TPackageInfo FInfo;
    TPackageRegisterFunc FRegister = nullptr;
    bool FRegisterCalled = false;
    std::vector<const TClassInfo*> FRegistered;
};

}  // namespace vela
