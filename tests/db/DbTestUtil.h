// Helpers for the data-access tests: a temporary folder per test, SQLite files made from SQL, and
// a form root class to read tables from form text.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "DBTables.h"
#include "Streaming.h"

namespace vela {

namespace dbtest {

namespace fs = std::filesystem;

// Runs SQL against a new or existing SQLite file; fails the test on an error.
inline void MakeDb(const fs::path& File, const std::string& Sql)
{
    sqlite3* Db = nullptr;
    ASSERT_EQ(sqlite3_open(File.c_str(), &Db), SQLITE_OK);
    char* Msg = nullptr;
    const int Rc = sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Msg);
    const std::string Error = Msg ? Msg : "";
    sqlite3_free(Msg);
    sqlite3_close(Db);
    ASSERT_EQ(Rc, SQLITE_OK) << Error << "\n" << Sql;
}

inline void WriteText(const fs::path& File, const std::string& Text) { std::ofstream(File, std::ios::binary) << Text; }

// A fresh folder for each test, removed afterwards; the working directory is put back too.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string Pattern = (fs::temp_directory_path() / "vela-db-XXXXXX").string();
        ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
        SavedWorkDir = fs::current_path();
    }
    void TearDown() override
    {
        fs::current_path(SavedWorkDir);
        std::error_code Ec;
        fs::remove_all(Dir, Ec);
    }
    fs::path Dir;
    fs::path SavedWorkDir;
};

// Root class for forms that hold tables.
class TDbTestForm : public TComponent {
    VELA_CLASS(TDbTestForm)
public:
    using TComponent::TComponent;
};

inline const TClassInfo& TDbTestForm::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TDbTestForm>("TDbTestForm", &TComponent::StaticClass()).Creatable();
    return Info;
}

// A component that refers to a data set, as a report does.
class TDataUser : public TComponent {
    VELA_CLASS(TDataUser)
public:
    using TComponent::TComponent;
    TDataSet* DataSet = nullptr;
    void SetDataSet(TDataSet* Value)
    {
        DataSet = Value;
        if (Value) Value->FreeNotification(this);
    }
    void Notification(TComponent* C, TOperation Op) override
    {
        TComponent::Notification(C, Op);
        if (Op == opRemove && C == DataSet) DataSet = nullptr;
    }
};

inline const TClassInfo& TDataUser::StaticClass()
{
    static const TClassInfo Info =
        TClassBuilder<TDataUser>("TDataUser", &TComponent::StaticClass())
            .Creatable()
            .Ref<TDataSet>(
                "DataSet", [](const TDataUser& U) { return U.DataSet; }, &TDataUser::SetDataSet);
    return Info;
}

inline void RegisterDbTestClasses()
{
    RegisterClasses({&TTable::StaticClass(), &TDbTestForm::StaticClass(), &TDataUser::StaticClass()});
}

}  // namespace dbtest

}  // namespace vela
