// vela-palette LIBRARY: loads a package library as a form designer does, calls its Register
// once, and prints the package's identity and the palette pages with the classes it put on
// them, in order.
// vela-palette --reference [FILE]: writes the reference of report form files (every class a
// report form may hold, from the class information) as Markdown to FILE or standard output.
// Exit codes: 0 done, 1 the library could not be loaded or registered, or FILE not written, 2 usage.
#include <cstdio>
#include <iostream>
#include <string>

#include "FormReference.h"
#include "OutputFiles.h"
#include "Packages.h"

using namespace vela;

namespace {

const char* const Usage =
    "usage: vela-palette LIBRARY\n"
    "       vela-palette --reference [FILE]\n"
    "       vela-palette --version | --help\n"
    "Loads a package library and lists its identity and its palette; or writes the reference of\n"
    "report form files (the report library's and the package's classes) as Markdown to FILE\n"
    "(standard output without FILE, or with -).\n";

int ListPackage(const std::string& FileName)
{
    TPackage Package(FileName);
    const TPackageInfo& Info = Package.Info();
    std::cout << "Package: " << Info.Name << "\n"
              << "Description: " << Info.Description << "\n"
              << "Version: " << Info.Version << "\n"
              << "Requires:";
    for (size_t I = 0; I < Info.Requires.size(); ++I) std::cout << (I ? ", " : " ") << Info.Requires[I];
    std::cout << "\n";
    Package.Register();
    // Only the pages and classes this package registered, in palette order.
    for (const TPalettePage& Page : PalettePages()) {
        std::string Classes;
        for (const TClassInfo* C : Page.Classes)
            for (const TClassInfo* Mine : Package.RegisteredClasses())
                if (C == Mine) Classes += (Classes.empty() ? "" : ", ") + C->Name;
        if (!Classes.empty()) std::cout << "Palette page \"" << Page.Name << "\": " << Classes << "\n";
    }
    return 0;
}

int WriteReference(const std::string& FileName)
{
    RegisterFormReferenceClasses();
    const std::string Text = FormReferenceText();
    if (FileName.empty() || FileName == "-") {
        std::cout << Text;
        std::cout.flush();
        if (!std::cout) throw EOutputError("standard output: cannot be written");
    } else {
        SaveFileBytes(FileName, Text);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string First = argc > 1 ? argv[1] : "";
    if (argc == 2 && (First == "--help" || First == "-h")) {
        std::cout << Usage;
        return 0;
    }
    if (argc == 2 && First == "--version") {
        std::cout << "vela-palette " << VELA_VERSION << "\n";
        return 0;
    }
    const bool Reference = First == "--reference" && argc <= 3;
    if (!Reference && (argc != 2 || First.empty() || First[0] == '-')) {
        std::cerr << Usage;
        return 2;
    }
    try {
        return Reference ? WriteReference(argc == 3 ? argv[2] : "") : ListPackage(First);
    } catch (const std::exception& E) {
        std::cout.flush();
        std::cerr << "vela-palette: " << E.what() << "\n";
        return 1;
    }
}
