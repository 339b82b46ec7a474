// A report put together in code, and tables made in a temporary folder. Its pages are read with
// PageReader.h.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "DBTables.h"
#include "PageReader.h"
#include "QRLabels.h"
#include "QRReport.h"
#include "TestFiles.h"

namespace vela {

// Runs SQL on a database file (created when missing); the test fails on an error.
inline void ExecSql(const std::string& File, const std::string& Sql)
{
    sqlite3* Db = nullptr;
    ASSERT_EQ(sqlite3_open(File.c_str(), &Db), SQLITE_OK);
    char* Error = nullptr;
    const int Rc = sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Error);
    const std::string Message = Error ? Error : "";
    sqlite3_free(Error);
    sqlite3_close(Db);
    ASSERT_EQ(Rc, SQLITE_OK) << Message;
}

// A form holding a report, at 254 dpi unless told otherwise (one report unit, one pixel).
struct TReportRig {
    std::unique_ptr<TComponent> Form = std::make_unique<TComponent>(nullptr);
    TQuickRep* Report;

    explicit TReportRig(int Dpi = 254)
    {
        Report = new TQuickRep(Form.get());
        Report->SetName("Report");
        Report->SetResolution(Dpi);
    }

    TQRBand* AddBand(TQRBandType Type, TReportUnits Height, TReportUnits Width = 1900)
    {
        auto* B = new TQRBand(Form.get());
        B->SetParent(Report);
        B->SetBandType(Type);
        B->Size().SetHeight(Height);
        B->Size().SetWidth(Width);
        return B;
    }

    template <class T>
    T* Add(TControl* Band, TReportUnits Left, TReportUnits Top, TReportUnits Width, TReportUnits Height)
    {
        auto* P = new T(Form.get());
        P->SetParent(Band);
        P->Size().SetValues({Height, Left, Top, Width});
        return P;
    }

    TTable* AddTable(const std::string& Dir, const std::string& Name)
    {
        auto* T = new TTable(Form.get());
        T->SetName("Table1");
        T->SetDatabaseName(Dir);
        T->SetTableName(Name);
        Report->SetDataSet(T);
        return T;
    }

    // A printer with one page, as the report's current one, for printing outside a production.
    TQRPrinter& StartPrinter()
    {
        auto P = std::make_unique<TQRPrinter>();
        P->SetResolution(Report->Resolution());
        P->NewPage();
        Report->SetQRPrinter(std::move(P));
        return *Report->QRPrinter();
    }
};

}  // namespace vela
