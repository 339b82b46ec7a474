// What the renderer's tests share: the form fixtures, and a folder holding a small employee table.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace vela {

inline std::string FormPath(const std::string& Name) { return std::string(VELA_FORMS_DIR) + "/" + Name; }

inline std::string ReadText(const std::string& File)
{
    std::ifstream In(File, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

inline void WriteText(const std::string& File, const std::string& Text)
{
    std::ofstream(File, std::ios::binary) << Text;
}

inline std::vector<std::string> TextLines(const std::string& Text)
{
    std::vector<std::string> R;
    std::istringstream S(Text);
    for (std::string L; std::getline(S, L);) R.push_back(L);
    return R;
}

// A folder with EMPLOYEE.DB of Rows records (60: the fixtures' reports take two pages).
class TEmployeeFolder {
public:
    explicit TEmployeeFolder(const std::string& Name, int Rows = 60) : FDir(Name)
    {
        const std::string Command = std::string(VELA_MAKE_EMPLOYEE_DB) + " --rows " + std::to_string(Rows) + " '" +
                                    (FDir / "EMPLOYEE.DB") + "' >/dev/null";
        EXPECT_EQ(std::system(Command.c_str()), 0) << Command;
    }
    const TTempDir& Dir() const { return FDir; }
    std::string Path() const { return FDir.Path().string(); }

private:
    TTempDir FDir;
};

// What vela-render did when run as a user runs it.
struct TRun {
    int Status = -1;
    std::string Out, Err;
};

// Runs vela-render with Args (already quoted where needed); its standard output and error go
// through files in Work.
inline TRun RunRender(const std::string& Args, const TTempDir& Work)
{
    const std::string Out = Work / ".stdout", Err = Work / ".stderr";
    const std::string Command = std::string(VELA_RENDER) + " " + Args + " >'" + Out + "' 2>'" + Err + "'";
    const int S = std::system(Command.c_str());
    TRun R;
    R.Status = WIFEXITED(S) ? WEXITSTATUS(S) : -1;
    R.Out = ReadText(Out);
    R.Err = ReadText(Err);
    std::filesystem::remove(Out);
    std::filesystem::remove(Err);
    return R;
}

inline std::string Quote(const std::string& S) { return "'" + S + "'"; }

}  // namespace vela
