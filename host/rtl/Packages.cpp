/*
 * Loads a package shared library with dlopen and reads its identity through the two exported C
 * functions. Register runs the package's register function once and records which palette classes
 * appeared during that call. The destructor takes those classes back out in reverse order and only
 * then closes the library, because their class info lives in its memory.
 */
#include "Packages.h"

#include <dlfcn.h>
#include <algorithm>

namespace vela {

namespace {

// Flattens every palette page's class list into one vector, so Register can compare the palette
// before and after the package's call.
std::vector<const TClassInfo*> PaletteClasses()
{
    std::vector<const TClassInfo*> All;
    for (const TPalettePage& Page : PalettePages()) All.insert(All.end(), Page.Classes.begin(), Page.Classes.end());
    return All;
}

}  // namespace

TPackage::TPackage(const std::string& FileName) : FFileName(FileName)
{
    FHandle = ::dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        const char* Why = ::dlerror();
        throw EPackageError("Cannot load package \"" + FileName + "\": " + (Why ? Why : "unknown error"));
    }
    auto Identity = reinterpret_cast<TPackageIdentityFunc>(::dlsym(FHandle, "VelaPackageIdentity"));
    FRegister = reinterpret_cast<TPackageRegisterFunc>(::dlsym(FHandle, "VelaPackageRegister"));
    const TPackageIdentity* Id = Identity ? Identity() : nullptr;
    // A StructSize smaller than this build's structure means the library filled in fewer fields
    // than are read below, so it is refused.
    if (!Id || !FRegister || Id->StructSize < static_cast<int>(sizeof(TPackageIdentity))) {
        ::dlclose(FHandle);
        throw EPackageError("\"" + FileName + "\" is not a package library");
    }
    auto Text = [](const char* S) { return std::string(S ? S : ""); };
    FInfo.Name = Text(Id->Name);
    FInfo.Description = Text(Id->Description);
    FInfo.Version = Text(Id->Version);
    for (const char* const* R = Id->Requires; R && *R; ++R) FInfo.Requires.push_back(*R);
}

TPackage::~TPackage()
{
    // The package's classes live in the library's memory: nothing may point at them once it is gone.
    for (auto It = FRegistered.rbegin(); It != FRegistered.rend(); ++It) {
        UnRegisterPaletteClass(**It);
        UnRegisterClass(**It);
    }
    ::dlclose(FHandle);
}

void TPackage::Register()
{
    if (FRegisterCalled) return;
    FRegisterCalled = true;
    const std::vector<const TClassInfo*> Before = PaletteClasses();
    const char* Error = FRegister();
    // Classes new on the palette are recorded even when FRegister returned an error, so the
    // destructor still removes what a failed registration left behind.
    for (const TClassInfo* C : PaletteClasses())
        if (std::find(Before.begin(), Before.end(), C) == Before.end()) FRegistered.push_back(C);
    if (Error) throw EPackageError("Package " + FInfo.Name + ": " + Error);
}

}  // namespace vela
