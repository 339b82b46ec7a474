// vela-palette LIBRARY: loads a package library as a form designer does, calls its Register
// once, and prints the package's identity and the palette pages with the classes it put on
// them, in order. Exit codes: 0 done, 1 the library could not be loaded or registered, 2 usage.
#include <cstdio>
#include <iostream>
#include <string>

#include "Packages.h"

namespace vela {

}  // namespace vela

using namespace vela;

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::cerr << "usage: vela-palette LIBRARY\n"
                     "Loads a package library and lists its identity and its palette.\n";
        return 2;
    }
    try {
        TPackage Package(argv[1]);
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
    } catch (const std::exception& E) {
        std::cout.flush();
        std::cerr << "vela-palette: " << E.what() << "\n";
        return 1;
    }
    return 0;
}
