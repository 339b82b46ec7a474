/*
 * Checks that Register() puts the five package classes on the "Vela" palette page, in order, and
 * makes each one findable by name. It also checks that a name clash makes Register throw partway
 * through, leaving earlier registrations in place, and that the palette tool prints the package's
 * description and exits with distinct statuses. TearDown unregisters every package class after
 * each test.
 */
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "UQuickRepVela.h"
#include "UVelaDBText.h"
#include "UVelaExpr.h"
#include "UVelaRegister.h"
#include "UVelaSysPage.h"

using namespace vela;

namespace {

// The order here is the order the Vela page must list; TearDown and the first test both walk this
// array.
const TClassInfo* const PackageClasses[] = {&TQuickRepVela::StaticClass(), &TVelaLabel::StaticClass(),
                                            &TVelaSysPage::StaticClass(), &TVelaDBText::StaticClass(),
                                            &TVelaExpr::StaticClass()};

class Registration : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const TClassInfo* C : PackageClasses) {
            UnRegisterPaletteClass(*C);
            UnRegisterClass(*C);
        }
    }
    // Returns the classes of the palette page named "Vela", or an empty list when no such page
    // exists, so tests can compare after a failed registration.
    static std::vector<const TClassInfo*> VelaPage()
    {
        for (const TPalettePage& P : PalettePages())
            if (P.Name == "Vela") return P.Classes;
        return {};
    }
};

TEST_F(Registration, FiveClassesOnTheirOwnPageInOrder)
{
    Register();
    EXPECT_EQ(VelaPage(), std::vector<const TClassInfo*>(std::begin(PackageClasses), std::end(PackageClasses)));
    for (const TClassInfo* C : PackageClasses) EXPECT_EQ(FindClass(C->Name), C);
    EXPECT_EQ(FindClass("TVAlignment"), nullptr);
}

TEST_F(Registration, AFailureStopsWhereItHappensAndUndoesNothing)
{
    // Another class already registered as "TVelaSysPage" makes Register throw at the third class:
    // the first two stay on the page, and the last two are never registered.
    static const TClassInfo Impostor = TClassBuilder<TVelaLabel>("TVelaSysPage", &TVelaLabel::StaticClass());
    RegisterClass(Impostor);
    EXPECT_THROW(Register(), EComponentError);
    UnRegisterClass(Impostor);
    EXPECT_EQ(VelaPage(), (std::vector<const TClassInfo*>{&TQuickRepVela::StaticClass(), &TVelaLabel::StaticClass()}));
    EXPECT_EQ(FindClass("TVelaDBText"), nullptr);
    EXPECT_EQ(FindClass("TVelaExpr"), nullptr);
}

TEST(PackageLibrary, ThePaletteToolListsWhatTheLibraryRegisters)
{
    int Status = 0;
    const std::string Out = RunTool(std::string(VELA_PALETTE_TOOL) + " " + VELA_PACKAGE_LIBRARY, Status);
    EXPECT_EQ(Status, 0) << Out;
    EXPECT_EQ(Out,
              "Package: Vela\n"
              "Description: Vela Pack\n"
              "Version: 1.2.0.0\n"
              "Requires: vela_report, vela_db, vela_graphics, vela_rtl\n"
              "Palette page \"Vela\": TQuickRepVela, TVelaLabel, TVelaSysPage, TVelaDBText, TVelaExpr\n");
    EXPECT_EQ(RunTool(std::string(VELA_PALETTE_TOOL) + " --version", Status), "vela-palette 1.2.0.0\n");
    EXPECT_EQ(Status, 0);
    EXPECT_NE(RunTool(std::string(VELA_PALETTE_TOOL) + " --help", Status).find("--version"), std::string::npos);
    EXPECT_EQ(Status, 0);
    RunTool(std::string(VELA_PALETTE_TOOL) + " --frobnicate", Status);
    // Exit status 2 for an unknown option; 1 for a missing library or one that is not a package.
    EXPECT_EQ(WEXITSTATUS(Status), 2);
    RunTool(std::string(VELA_PALETTE_TOOL) + " /nonexistent/libNothing.so", Status);
    EXPECT_EQ(WEXITSTATUS(Status), 1);
    RunTool(std::string(VELA_PALETTE_TOOL) + " " + VELA_RTL_LIBRARY, Status);  // a library, not a package
    EXPECT_EQ(WEXITSTATUS(Status), 1);
}

}  // namespace
