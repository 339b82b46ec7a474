// A package whose Register puts two label classes on the page "Broken" and fails on the third,
// whose name the report library's label already has: what a designer loads to show that the
// classes registered before the failure stay.
#include <string>

#include "Classes.h"
#include "Packages.h"
#include "QRLabels.h"

namespace vela {

class TBrokenLabelA : public TQRLabel {
    VELA_CLASS(TBrokenLabelA)
public:
    explicit TBrokenLabelA(TComponent* AOwner) : TQRLabel(AOwner) {}
};

class TBrokenLabelB : public TQRLabel {
    VELA_CLASS(TBrokenLabelB)
public:
    explicit TBrokenLabelB(TComponent* AOwner) : TQRLabel(AOwner) {}
};

// Named like the report library's label.
class TClashingLabel : public TQRLabel {
    VELA_CLASS(TClashingLabel)
public:
    explicit TClashingLabel(TComponent* AOwner) : TQRLabel(AOwner) {}
};

const TClassInfo& TBrokenLabelA::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TBrokenLabelA>("TBrokenLabelA", &TQRLabel::StaticClass()).Creatable();
    return Info;
}

const TClassInfo& TBrokenLabelB::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TBrokenLabelB>("TBrokenLabelB", &TQRLabel::StaticClass()).Creatable();
    return Info;
}

const TClassInfo& TClashingLabel::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TClashingLabel>("TQRLabel", &TQRLabel::StaticClass()).Creatable();
    return Info;
}

namespace {

const char* const Requires[] = {nullptr};
const TPackageIdentity Identity = {static_cast<int>(sizeof(TPackageIdentity)), "Broken", "Broken Pack", "0.1.0.0",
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
        vela::RegisterComponents("Broken", {&vela::TBrokenLabelA::StaticClass(), &vela::TBrokenLabelB::StaticClass(),
                                            &vela::TClashingLabel::StaticClass()});
        return nullptr;
    } catch (const std::exception& E) {
        Message = E.what();
        return Message.c_str();
    }
}
}
