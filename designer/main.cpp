// vela-designer [--package LIBRARY]... [FORM]: the report designer. Loads the package library
// installed beside it, the packages of its settings and those named on the command line, and
// opens FORM when given.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "DesignerWindow.h"
#include "Forms.h"

using namespace vela;

namespace {

const char* const Usage =
    "usage: vela-designer [--package LIBRARY]... [--no-default-package] [FORM]\n"
    "       vela-designer [--package LIBRARY]... [--no-default-package] --palette\n"
    "       vela-designer --version | --help\n"
    "The report designer: lays out report forms on the palette pages of the package libraries it\n"
    "loads (the one installed beside it, those kept in its settings, and each --package).\n"
    "--palette lists the palette pages and the packages loaded, and ends (exit status 1 when a\n"
    "package failed).\n";

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> Packages;
    std::string Form;
    bool DefaultPackage = true;
    bool ListPalette = false;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        if (A == "--help" || A == "-h") {
            std::cout << Usage;
            return 0;
        }
        if (A == "--version") {
            std::cout << "vela-designer " << VELA_VERSION << "\n";
            return 0;
        }
        if (A == "--package") {
            if (I + 1 >= argc) {
                std::cerr << "vela-designer: --package needs a library\n" << Usage;
                return 2;
            }
            Packages.push_back(argv[++I]);
        } else if (A == "--palette") {
            ListPalette = true;
        } else if (A == "--no-default-package") {
            DefaultPackage = false;
        } else if (!A.empty() && A[0] == '-' && A != "-") {
            if (A.rfind("-platform", 0) == 0 || A.rfind("-style", 0) == 0 || A.rfind("-display", 0) == 0) {
                ++I;  // Qt's own options, taken by QApplication
                continue;
            }
            std::cerr << "vela-designer: unknown option " << A << "\n" << Usage;
            return 2;
        } else if (Form.empty()) {
            Form = A;
        } else {
            std::cerr << "vela-designer: one form at a time\n" << Usage;
            return 2;
        }
    }

    // Without a display Qt would end the program with a message of its own: say what to do.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        if (!ListPalette) {
            std::cerr << "vela-designer: there is no display to show the designer on: set DISPLAY "
                         "(QT_QPA_PLATFORM=offscreen runs it without one)\n";
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication App(argc, argv);
    // The forms layer on this application: its classes for forms that hold them, and its preview
    // window for the reports the designer runs.
    Application->Initialize();
    QCoreApplication::setOrganizationName("Vela");
    QCoreApplication::setApplicationName("vela-designer");
    QSettings Settings;

    TDesignerPalette Palette;
    TDesignerWindow Window(Palette, Settings);
    // The package library installed beside the designer (the libdir next to bin/ once installed,
    // lib/ next to bin/ in a build, or the same folder).
    if (DefaultPackage) {
        const QDir Bin(QCoreApplication::applicationDirPath());
        for (const QString& Candidate : {Bin.filePath(VELA_BIN_TO_LIB "/libVela.so"), Bin.filePath("../lib/libVela.so"),
                                         Bin.filePath("libVela.so")})
            if (QFileInfo::exists(Candidate)) {
                const auto L = Palette.Load(QFileInfo(Candidate).absoluteFilePath().toStdString());
                if (!L.Error.empty()) std::cerr << "vela-designer: " << L.FileName << ": " << L.Error << "\n";
                break;
            }
    }
    for (const QString& P : Settings.value("packages").toStringList()) {
        const auto L = Palette.Load(P.toStdString());
        if (!L.Error.empty()) std::cerr << "vela-designer: " << L.FileName << ": " << L.Error << "\n";
    }
    std::string Errors;
    for (const std::string& P : Packages) {
        const auto L = Palette.Load(P);
        if (!L.Error.empty()) Errors += P + ": " + L.Error + "\n";
    }
    if (!Errors.empty()) std::cerr << "vela-designer: " << Errors;
    if (ListPalette) {
        for (const std::string& Row : Window.PackageRows()) std::cout << "Package: " << Row << "\n";
        for (const std::string& Page : Window.PalettePageNames()) {
            std::cout << "Palette page \"" << Page << "\":";
            const std::vector<std::string> Classes = Window.PaletteClasses(Page);
            for (size_t I = 0; I < Classes.size(); ++I) std::cout << (I ? ", " : " ") << Classes[I];
            std::cout << "\n";
        }
        bool Failed = !Errors.empty();
        for (const auto& L : Palette.Loaded()) Failed = Failed || !L.Error.empty();
        return Failed ? 1 : 0;
    }
    Window.RebuildPalette();
    Window.NewReport();
    Window.showMaximized();
    if (!Errors.empty()) Window.Message(Errors);
    if (!Form.empty()) Window.Open(Form);
    return App.exec();
}
