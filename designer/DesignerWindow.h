// The designer's main window: the palette, the design surface, the property grid, the
// structure of the form and the data sets' fields, and the menus that act on them.
#pragma once

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DesignModel.h"

class QAction;
class QMenu;
class QSettings;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QLabel;

namespace vela {

class TDesignSurface;
class TPropertyGrid;
class TTable;

class TDesignerWindow : public QMainWindow {
public:
    // Settings: the packages and recent files are kept there.
    TDesignerWindow(TDesignerPalette& Palette, QSettings& Settings, QWidget* Parent = nullptr);
    ~TDesignerWindow() override;

    TDesignModel& Model() { return FModel; }
    TDesignSurface& Surface() { return *FSurface; }
    TPropertyGrid& Inspector() { return *FInspector; }
    QTreeWidget& Structure() { return *FStructure; }
    QTreeWidget& FieldList() { return *FFields; }

    // The menus' actions by their text without '&' and '...' ("New report", "Align lefts").
    QAction* Action(const std::string& Name) const;

    // What the menus do.
    void NewReport();
    bool Open(const std::string& FileName);  // false when the form could not be read (told)
    bool Save();
    bool SaveAs(const std::string& FileName);
    // Asks about unsaved changes; false when the user cancels.
    bool MaybeSave();
    void Preview();
    bool ExportPdf(const std::string& FileName);
    // Loads a package now and keeps it in the settings' list.
    void AddPackage(const std::string& FileName);
    // Takes a package off the settings' list (it goes at the next start).
    void RemovePackage(const std::string& FileName);
    // The rows the Packages dialog shows: description, version, file, error.
    std::vector<std::string> PackageRows() const;
    // Points a table at a table of an SQLite file, with an index (empty: none): DatabaseName the
    // file's folder, TableName the file's name, through their setters. False when the file or
    // the choice is not one the table can open (told).
    bool ApplyTableData(TTable& Table, const std::string& File, const std::string& TableName,
                        const std::string& IndexName);
    // The tables of an SQLite file and the indexes of one of them (EDatabaseError).
    static std::vector<std::string> SqliteTables(const std::string& File);
    static std::vector<std::string> SqliteIndexes(const std::string& File, const std::string& Table);

    // The palette: its pages and the classes on one, and picking a class to place.
    std::vector<std::string> PalettePageNames() const;
    std::vector<std::string> PaletteClasses(const std::string& Page) const;
    std::string CurrentPalettePage() const;
    void PickFromPalette(const std::string& Page, const std::string& ClassName);
    void RebuildPalette();

    // Hooks (the dialogs, unless set): a file to open or save as, whether to save changes (0 save,
    // 1 discard, 2 cancel), a message, and the preview window.
    std::function<std::string(const std::string& Title, const std::string& Filter, bool Save)> AskFileName;
    std::function<int()> AskSaveChanges;
    std::function<void(const std::string&)> ShowMessage;
    std::function<void(TCustomQuickRep&)> PreviewHandler;
    // Told of each page an export to PDF produces; false cancels the export (nothing is written).
    // Unset: a progress dialog with a Cancel button, shown once the export takes a moment.
    std::function<bool(int Page)> ExportProgress;

    std::vector<std::string> RecentFiles() const;

    // Tells the user (the status line, and ShowMessage or a message box).
    void Message(const std::string& Text);

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void MakeActions();
    QAction* Add(QMenu* Menu, const QString& Text, const QKeySequence& Key, std::function<void()> Fn);
    void Guarded(const std::function<void()>& Fn);
    void DocumentChanged();
    void SelectionChanged();
    void RebuildStructure();
    void RebuildFields();
    void UpdateTitle();
    void AddRecent(const std::string& FileName);
    void RebuildRecent();
    void ShowPackages();
    void EditTableData(TTable* Table);
    TTable* CurrentTable() const;
    std::string AskName(const std::string& Title, const std::string& Filter, bool Save);

    TDesignerPalette& FPalette;
    QSettings& FSettings;
    TDesignModel FModel;
    TDesignSurface* FSurface = nullptr;
    TPropertyGrid* FInspector = nullptr;
    QTreeWidget* FStructure = nullptr;
    QTreeWidget* FFields = nullptr;
    QTabWidget* FPaletteTabs = nullptr;
    QMenu* FRecentMenu = nullptr;
    QLabel* FStatus = nullptr;
    std::map<std::string, QAction*> FActions;
    std::map<QTreeWidgetItem*, TComponent*> FStructureItems;
    bool FSyncing = false;
    std::set<std::string> FPagesSeen;
};

}  // namespace vela
