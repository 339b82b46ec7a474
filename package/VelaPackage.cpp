// The package library's entry points: its identity, and its registration under a C name.
#include "Packages.h"
#include "UVelaRegister.h"

namespace vela {

namespace {

const char* const Requires[] = {"vela_report", "vela_db", "vela_graphics", "vela_rtl", nullptr};

const TPackageIdentity Identity = {static_cast<int>(sizeof(TPackageIdentity)), "Vela", "Vela Pack", "1.2.0.0",
                                   Requires};

}  // namespace

}  // namespace vela

extern "C" {

__attribute__((visibility("default"))) const vela::TPackageIdentity* VelaPackageIdentity(void)
{
    return &vela::Identity;
}

__attribute__((visibility("default"))) const char* VelaPackageRegister(void)
{
    static std::string Message;
    try {
        vela::Register();
        return nullptr;
    } catch (const std::exception& E) {
        Message = E.what();
        return Message.c_str();
    }
}
}
