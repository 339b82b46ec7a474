// Temporary folders and external tools for the output tests.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace vela {

// A fresh folder, removed with everything in it afterwards.
class TTempDir {
public:
    explicit TTempDir(const std::string& Name)
        : FPath(std::filesystem::temp_directory_path() / ("vela-test-" + Name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~TTempDir()
    {
        std::error_code Ec;
        std::filesystem::remove_all(FPath, Ec);
    }
    std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }
    const std::filesystem::path& Path() const { return FPath; }
    // The names of the files in the folder, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> Names;
        for (const auto& E : std::filesystem::directory_iterator(FPath)) Names.push_back(E.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

private:
    std::filesystem::path FPath;
};

// Standard output of a shell command; Status gets its exit status.
inline std::string RunTool(const std::string& Command, int& Status)
{
    std::string Out;
    FILE* P = ::popen((Command + " 2>/dev/null").c_str(), "r");
    if (!P) {
        Status = -1;
        return Out;
    }
    std::array<char, 4096> Buf;
    size_t N;
    while ((N = std::fread(Buf.data(), 1, Buf.size(), P)) > 0) Out.append(Buf.data(), N);
    Status = ::pclose(P);
    return Out;
}

// The text poppler's pdftotext gives back from a PDF, in the order the content draws it (-raw),
// without the embedding marks (RLE, PDF) it puts around each right-to-left run, which are no
// part of the text.
inline std::string PdfText(const std::string& File, int& Status)
{
    std::string Text = RunTool("pdftotext -raw '" + File + "' -", Status);
    for (const char* Mark : {"\xE2\x80\xAB", "\xE2\x80\xAC"})
        for (size_t At = Text.find(Mark); At != std::string::npos; At = Text.find(Mark, At)) Text.erase(At, 3);
    return Text;
}

// The rows of poppler's pdffonts for a PDF, a font each, without its heading and rule.
inline std::vector<std::string> PdfFontRows(const std::string& File, int& Status)
{
    std::istringstream In(RunTool("pdffonts '" + File + "'", Status));
    std::vector<std::string> Rows;
    std::string Line;
    for (int I = 0; std::getline(In, Line); ++I)
        if (I >= 2 && !Line.empty()) Rows.push_back(Line);
    return Rows;
}

inline bool HaveTool(const std::string& Name)
{
    int Status = 0;
    RunTool("command -v " + Name, Status);
    return Status == 0;
}

}  // namespace vela
