// A report built in code: a TQuickRepVela over a table of an SQLite file, with a page header
// holding a framed title and the page number with the page count, and a detail band of framed
// data-field texts, the category printed only where it changes. Written to PDF and to one PNG a
// page through the render library, which produces the report as its Preview and Print do: the
// report counts its pages first, so the header shows "Page : 1 / 2".
//
//   report-in-code [FOLDER]      writes FOLDER/PARTS.DB, FOLDER/parts.pdf, FOLDER/parts-png/
#include <sqlite3.h>
#include <vela/DBTables.h>
#include <vela/QRBands.h>
#include <vela/RenderReport.h>
#include <vela/UQuickRepVela.h>
#include <vela/UVelaDBText.h>
#include <vela/UVelaSysPage.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

using namespace vela;

namespace {

// The table PARTS (Category, Part, Price) in File, made anew: eight categories of eight parts,
// stored category by category in turn; the index ByCategory puts them in order.
void MakePartsTable(const std::string& File)
{
    std::filesystem::remove(File);
    sqlite3* Db = nullptr;
    if (sqlite3_open(File.c_str(), &Db) != SQLITE_OK) {
        const std::string Message = Db ? sqlite3_errmsg(Db) : "out of memory";
        sqlite3_close(Db);
        throw std::runtime_error("cannot create " + File + ": " + Message);
    }
    const char* Categories[] = {"Bearings", "Bolts", "Cables", "Fuses", "Gears", "Nuts", "Springs", "Washers"};
    std::string Sql =
        "BEGIN; CREATE TABLE PARTS (Category VARCHAR(20), Part VARCHAR(30), Price MONEY);"
        "CREATE INDEX ByCategory ON PARTS (Category, Part);";
    for (int Size = 1; Size <= 8; ++Size)
        for (int C = 0; C < 8; ++C)
            Sql += "INSERT INTO PARTS VALUES ('" + std::string(Categories[C]) + "', '" + Categories[C] + " size " +
                   std::to_string(Size) + "', " + std::to_string(Size * 1.25 + C * 0.5) + ");";
    Sql += "COMMIT;";
    char* Error = nullptr;
    if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Error) != SQLITE_OK) {
        const std::string Message = Error ? Error : "unknown error";
        sqlite3_free(Error);
        sqlite3_close(Db);
        throw std::runtime_error("cannot write " + File + ": " + Message);
    }
    sqlite3_close(Db);
}

// A framed data-field text on the detail band, at Left with Width (design pixels).
TVelaDBText* AddColumn(TComponent& Owner, TQRBand& Band, TDataSet& Table, const std::string& Field, int Left, int Width)
{
    auto* Text = new TVelaDBText(&Owner);
    Text->SetParent(&Band);
    Text->SetBounds(Left, 0, Width, 24);  // design pixels: the size it prints at
    Text->SetDataSet(&Table);
    Text->SetDataField(Field);
    Text->Frame().SetDrawLeft(true);
    Text->Frame().SetDrawRight(true);
    Text->Frame().SetDrawBottom(true);
    Text->SetUseVelaFrame(true);
    Text->SetVAlignment(tvCenter);
    return Text;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path Folder = argc > 1 ? argv[1] : ".";
    try {
        MakePartsTable((Folder / "PARTS.DB").string());

        // The owner frees everything made with it: the report, its bands and printables, the table.
        TComponent Owner(nullptr);

        auto* Table = new TTable(&Owner);
        Table->SetName("Parts");
        // A bare file name is looked for in DatabaseName when it is set (and only there), else in
        // the working directory, then beside the running program.
        Table->SetDatabaseName(Folder.string());
        Table->SetTableName("PARTS.DB");
        Table->SetIndexName("ByCategory");

        auto* Report = new TQuickRepVela(&Owner);
        Report->SetName("PartsReport");
        Report->SetReportTitle("Parts");
        Report->SetDataSet(Table);
        // The page header prints on page 1 only with FirstPageHeader.
        Report->SetOptions(TSetValue{1u << FirstPageHeader});

        // Bands and printables are placed by their design bounds (pixels, 96 an inch; a band's
        // Left and Top do not matter): when the report is produced, each takes its size on paper
        // (Size, in tenths of a millimetre) from them. Give them bounds: a framed component with
        // only a Size has no design size, and prints as a plain label does.
        auto* Header = new TQRBand(&Owner);
        Header->SetName("PageHeader");
        Header->SetParent(Report);
        Header->SetBandType(rbPageHeader);
        Header->SetBounds(0, 0, 718, 80);

        auto* Title = new TVelaLabel(&Owner);
        Title->SetName("Title");
        Title->SetParent(Header);
        Title->SetBounds(0, 8, 400, 40);
        Title->SetCaption("Parts by category");
        Title->Font().SetHeight(-21);
        Title->Font().SetStyle({fsBold});
        Title->SetAlignment(taCenter);
        Title->SetVAlignment(tvCenter);
        Title->Frame().SetWidth(2);
        for (int Side = 0; Side < 4; ++Side) Title->Frame().SetValue(Side, true);
        Title->SetUseVelaFrame(true);

        auto* PageLabel = new TVelaSysPage(&Owner);
        PageLabel->SetName("PageLabel");
        PageLabel->SetParent(Header);
        PageLabel->SetBounds(518, 20, 200, 20);
        PageLabel->SetAlignment(taRightJustify);
        PageLabel->SetCaption("Page : (Page) / (Pages)");

        auto* Detail = new TQRBand(&Owner);
        Detail->SetName("Detail");
        Detail->SetParent(Report);
        Detail->SetBandType(rbDetail);
        Detail->SetBounds(0, 0, 718, 24);
        // The category only where it changes (and at the top of each page).
        AddColumn(Owner, *Detail, *Table, "Category", 0, 150)->SetNewValueOnly(true);
        AddColumn(Owner, *Detail, *Table, "Part", 150, 250);
        AddColumn(Owner, *Detail, *Table, "Price", 400, 120)->SetAlignment(taRightJustify);

        // Produced as Preview and Print produce it (counting first), written once complete.
        TRenderOptions Options;
        Options.PdfFile = (Folder / "parts.pdf").string();
        Options.PngFolder = (Folder / "parts-png").string();  // page-001.png, page-002.png, ...
        Options.Warning = [](const std::string& Message) {
            std::cerr << "report-in-code: warning: " << Message << "\n";
        };
        const TRenderResult Result = RenderReport(*Report, Options);
        std::cout << Result.PageCount << " pages:";
        for (const std::string& File : Result.Files) std::cout << " " << File;
        std::cout << "\n";
    } catch (const std::exception& E) {
        std::cerr << "report-in-code: " << E.what() << "\n";
        return 1;
    }
    return 0;
}
