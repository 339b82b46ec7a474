// Runs a fuzz target over files, as the ordinary tests do with every input that ever broke a
// target (its regression corpus) and with its seeds: vela-fuzz-replay-NAME FILE|FOLDER...
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "FuzzSupport.h"

namespace fs = std::filesystem;

int main(int Argc, char** Argv)
{
    std::vector<fs::path> Files;
    for (int I = 1; I < Argc; ++I) {
        const fs::path P = Argv[I];
        if (fs::is_directory(P)) {
            for (const auto& E : fs::recursive_directory_iterator(P))
                if (E.is_regular_file() && E.path().filename().string()[0] != '.') Files.push_back(E.path());
        } else if (fs::exists(P)) {
            Files.push_back(P);
        } else {
            std::cerr << "no such input: " << P << "\n";
            return 2;
        }
    }
    std::sort(Files.begin(), Files.end());
    for (const fs::path& F : Files) {
        std::ifstream In(F, std::ios::binary);
        const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        std::cerr << "replaying " << F.string() << "\n";
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    }
    std::cout << Files.size() << " inputs replayed\n";
    return 0;
}
