/*
 * Builds the report designer's main window around one TDesignModel: a scrolling TDesignSurface in
 * the middle, palette, structure and fields docks on the left and the property grid on the right.
 * The document's change callback runs DocumentChanged, which refreshes every view, and the
 * selection callback runs SelectionChanged; FSyncing stops the structure tree and the model's
 * selection from feeding each other in a loop. Menu actions are made through Add, which runs them
 * under Guarded so an exception becomes a message and files them by plain text for Action. Files,
 * recent files and packages kept in QSettings, preview and PDF export of a fresh copy of the form,
 * and the dialog that points a table at an SQLite file are handled here too.
 */
#include "DesignerWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "DBTables.h"
#include "DesignSurface.h"
#include "PropertyGrid.h"
#include "QRLabels.h"
#include "QRPreview.h"
#include "RenderReport.h"

namespace vela {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// The same type string the surface's drag and drop handlers test for.
const char* const FieldMime = "application/x-vela-field";

// The fields of the form's tables; a field dragged from it carries "Table\nField".
class TFieldTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Only a field row, one with a parent table row, can be dragged; a table row gives no data.
    // Only the first of the items is used.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& Items) const override
    {
        if (Items.isEmpty() || !Items.front()->parent()) return nullptr;
        auto* Data = new QMimeData;
        const QString Text = Items.front()->parent()->text(0) + "\n" + Items.front()->text(0);
        // "Table\nField" is what the surface's dropEvent splits in two.
        Data->setData(FieldMime, Text.toUtf8());
        // Plain text as well, so other drop targets receive just the field name.
        Data->setText(Items.front()->text(0));
        return Data;
    }
    QStringList mimeTypes() const override { return {FieldMime}; }
};

// The text of an action without its accelerator mark and trailing dots ("&Open..." → "Open").
std::string PlainText(const QString& Text)
{
    // "Save &as..." gives "Save as"; Add files actions under this text, so Action("Undo") finds
    // "&Undo".
    QString T = Text;
    T.remove('&');
    while (T.endsWith('.')) T.chop(1);
    return T.toStdString();
}

// Runs a query on an SQLite file opened read-only and returns the first column of each row.
std::vector<std::string> SqliteNames(const std::string& File, const std::string& Sql, const std::string& Arg)
{
    // A missing path or a directory gets a plain error before SQLite is asked.
    if (!std::filesystem::is_regular_file(File)) throw EDatabaseError("'" + File + "' is not a file");
    sqlite3* Db = nullptr;
    if (sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // The handle may exist even when the open fails, so it is closed on that path as well.
        const std::string Error = Db ? sqlite3_errmsg(Db) : "cannot be opened";
        sqlite3_close(Db);
        throw EDatabaseError("'" + File + "': " + Error);
    }
    std::vector<std::string> Names;
    sqlite3_stmt* Stmt = nullptr;
    int Rc = sqlite3_prepare_v2(Db, Sql.c_str(), -1, &Stmt, nullptr);
    if (Rc == SQLITE_OK) {
        // Bound only when given, so queries without a parameter pass an empty Arg;
        // SQLITE_TRANSIENT makes SQLite copy the text.
        if (!Arg.empty()) sqlite3_bind_text(Stmt, 1, Arg.c_str(), -1, SQLITE_TRANSIENT);
        while ((Rc = sqlite3_step(Stmt)) == SQLITE_ROW)
            Names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(Stmt, 0)));
    }
    // Read before the handle is closed. Rc is SQLITE_DONE only when the prepare worked and every
    // row was stepped through, so a prepare failure and a step error both throw below.
    const std::string Error = sqlite3_errmsg(Db);
    sqlite3_finalize(Stmt);
    sqlite3_close(Db);
    if (Rc != SQLITE_DONE) throw EDatabaseError("'" + File + "' is not an SQLite database: " + Error);
    return Names;
}

}  // namespace

TDesignerWindow::TDesignerWindow(TDesignerPalette& Palette, QSettings& Settings, QWidget* Parent)
    : QMainWindow(Parent), FPalette(Palette), FSettings(Settings)
{
    setObjectName("DesignerWindow");
    // The scroll area takes the surface as its widget.
    FSurface = new TDesignSurface(FModel);
    auto* Scroll = new QScrollArea;
    Scroll->setWidget(FSurface);
    // The page sits centred at the top when the window is wider than it.
    Scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Scroll->setBackgroundRole(QPalette::Dark);
    setCentralWidget(Scroll);

    FPaletteTabs = new QTabWidget;
    FPaletteTabs->setObjectName("Palette");
    auto* PaletteDock = new QDockWidget("Palette", this);
    PaletteDock->setObjectName("PaletteDock");
    PaletteDock->setWidget(FPaletteTabs);
    // The palette dock cannot be moved, floated or closed.
    PaletteDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    addDockWidget(Qt::LeftDockWidgetArea, PaletteDock);

    FStructure = new QTreeWidget;
    FStructure->setObjectName("Structure");
    FStructure->setHeaderLabels({"Component", "Class"});
    // Extended selection lets the tree make multi-selections in the model.
    FStructure->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* StructureDock = new QDockWidget("Structure", this);
    StructureDock->setObjectName("StructureDock");
    StructureDock->setWidget(FStructure);
    addDockWidget(Qt::LeftDockWidgetArea, StructureDock);

    FFields = new TFieldTree;
    FFields->setObjectName("Fields");
    FFields->setHeaderLabels({"Field", "Type"});
    FFields->setDragEnabled(true);
    // Drag-only: the field tree starts drags and takes no drops.
    FFields->setDragDropMode(QAbstractItemView::DragOnly);
    auto* FieldsDock = new QDockWidget("Fields", this);
    FieldsDock->setObjectName("FieldsDock");
    FieldsDock->setWidget(FFields);
    addDockWidget(Qt::LeftDockWidgetArea, FieldsDock);

    FInspector = new TPropertyGrid(FModel);
    FInspector->setObjectName("Inspector");
    auto* InspectorDock = new QDockWidget("Properties", this);
    InspectorDock->setObjectName("InspectorDock");
    InspectorDock->setWidget(FInspector);
    addDockWidget(Qt::RightDockWidgetArea, InspectorDock);

    FStatus = new QLabel;
    statusBar()->addWidget(FStatus, 1);

    FModel.Doc().OnChanged = [this]() { DocumentChanged(); };
    FModel.OnSelectionChanged = [this]() { SelectionChanged(); };
    FSurface->OnError = [this](const std::string& E) { Message(E); };
    FSurface->OnRedrawn = [this]() {
        // The inspector and title are rebuilt after a recording only when Settle answers true.
        if (!FModel.Doc().Settle()) return;
        FInspector->Rebuild();
        UpdateTitle();
    };
    FInspector->OnError = [this](const std::string& E) { Message(E); };
    // After a placement, or Escape on the surface, the surface goes back to selecting, the hint is
    // cleared and every palette list returns to its "(select)" row.
    FSurface->OnPlaced = [this]() {
        FSurface->SetPlaceClass(nullptr);
        FStatus->clear();
        for (int I = 0; I < FPaletteTabs->count(); ++I)
            if (auto* List = qobject_cast<QListWidget*>(FPaletteTabs->widget(I))) List->setCurrentRow(0);
    };
    // The first class on the front palette page that inherits TQRDBText; else the library's own.
    FSurface->FieldTextClass = [this]() -> const TClassInfo* {
        // The data-field text of the palette page in front (TVelaDBText on "Vela"), else the library's.
        for (const std::string& Name : PaletteClasses(CurrentPalettePage()))
            if (const TClassInfo* C = FindClass(Name); C && C->InheritsFrom(TQRDBText::StaticClass())) return C;
        return &TQRDBText::StaticClass();
    };
    connect(FStructure, &QTreeWidget::itemSelectionChanged, this, [this]() {
        // A selection the window itself pushed into the tree is ignored; a user's selection is
        // mapped through FStructureItems and sent to the model with FSyncing set, so
        // SelectionChanged does not write it back.
        if (FSyncing) return;
        std::vector<TComponent*> Picked;
        for (QTreeWidgetItem* Item : FStructure->selectedItems())
            if (auto It = FStructureItems.find(Item); It != FStructureItems.end()) Picked.push_back(It->second);
        FSyncing = true;
        FModel.Select(Picked);
        FSyncing = false;
    });
    connect(FFields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Item, int) {
        // Only a table row, one with no parent, opens the data dialog; field rows are ignored.
        if (Item->parent()) return;
        TComponent* Root = FModel.Doc().Root();
        if (auto* Table = Root ? dynamic_cast<TTable*>(Root->FindComponent(Item->text(0).toStdString())) : nullptr)
            EditTableData(Table);
    });

    // Actions come first because RebuildRecent fills the recent menu MakeActions creates; the
    // palette is built before NewReport, which reads the front palette page.
    MakeActions();
    RebuildPalette();
    RebuildRecent();
    resize(1200, 800);
    NewReport();
}

TDesignerWindow::~TDesignerWindow()
{
    // The model's callbacks are cut so the model no longer calls into this window.
    FModel.Doc().OnChanged = nullptr;
    FModel.OnSelectionChanged = nullptr;
    // The widgets go after the model and the window's members: nothing they tell on their way
    // out may reach them.
    for (QObject* Child : findChildren<QObject*>()) Child->blockSignals(true);
    FSurface->OnError = nullptr;
    FSurface->OnRedrawn = nullptr;
    FSurface->OnPlaced = nullptr;
    FSurface->FieldTextClass = nullptr;
    FInspector->OnError = nullptr;
}

QAction* TDesignerWindow::Action(const std::string& Name) const
{
    // Null when no action has that plain text.
    auto It = FActions.find(Name);
    return It == FActions.end() ? nullptr : It->second;
}

QAction* TDesignerWindow::Add(QMenu* Menu, const QString& Text, const QKeySequence& Key, std::function<void()> Fn)
{
    QAction* A = Menu->addAction(Text);
    if (!Key.isEmpty()) A->setShortcut(Key);
    // Fn is copied into the slot and run under Guarded, so an action that throws shows a message.
    connect(A, &QAction::triggered, this, [this, Fn]() { Guarded(Fn); });
    // A second action with the same plain text takes the first one's place in FActions.
    FActions[PlainText(Text)] = A;
    return A;
}

void TDesignerWindow::MakeActions()
{
    QMenu* File = menuBar()->addMenu("&File");
    Add(File, "&New report", QKeySequence::New, [this]() {
        // MaybeSave is false on Cancel or a failed save, and the document is then kept.
        if (MaybeSave()) NewReport();
    });
    Add(File, "&Open...", QKeySequence::Open, [this]() {
        if (!MaybeSave()) return;
        // An empty name means the dialog was cancelled.
        const std::string Name = AskName("Open a report form", "Form files (*.dfm);;All files (*)", false);
        if (!Name.empty()) Open(Name);
    });
    // Filled by RebuildRecent.
    FRecentMenu = File->addMenu("Open &recent");
    Add(File, "&Save", QKeySequence::Save, [this]() { Save(); });
    Add(File, "Save &as...", QKeySequence("Ctrl+Shift+S"), [this]() {
        const std::string Name = AskName("Save the report form", "Form files (*.dfm);;All files (*)", true);
        if (!Name.empty()) SaveAs(Name);
    });
    File->addSeparator();
    Add(File, "&Packages...", QKeySequence(), [this]() { ShowPackages(); });
    File->addSeparator();
    // close() goes through closeEvent, which asks about unsaved changes.
    Add(File, "&Close", QKeySequence::Quit, [this]() { close(); });

    QMenu* Edit = menuBar()->addMenu("&Edit");
    Add(Edit, "&Undo", QKeySequence::Undo, [this]() { FModel.Doc().Undo(); });
    Add(Edit, "&Redo", QKeySequence::Redo, [this]() { FModel.Doc().Redo(); });
    Edit->addSeparator();
    Add(Edit, "Cu&t", QKeySequence::Cut, [this]() {
        // Deletes only when the model produced text, so an empty selection leaves the clipboard
        // and the document alone.
        const std::string Text = FModel.CopyText();
        if (Text.empty()) return;
        QApplication::clipboard()->setText(Q(Text));
        FModel.DeleteSelection();
    });
    Add(Edit, "&Copy", QKeySequence::Copy, [this]() {
        const std::string Text = FModel.CopyText();
        if (!Text.empty()) QApplication::clipboard()->setText(Q(Text));
    });
    Add(Edit, "&Paste", QKeySequence::Paste,
        [this]() { FModel.Paste(QApplication::clipboard()->text().toStdString()); });
    Add(Edit, "&Delete", QKeySequence::Delete, [this]() { FModel.DeleteSelection(); });
    Add(Edit, "Select &all", QKeySequence::SelectAll, [this]() {
        // Every control of every band, printable or not; the report and the bands themselves are
        // not included.
        std::vector<TComponent*> All;
        if (TCustomQuickRep* R = FModel.Doc().Report())
            for (TQRCustomBand* B : R->Bands())
                for (int I = 0; I < B->ControlCount(); ++I) All.push_back(B->Controls(I));
        FModel.Select(All);
    });

    QMenu* Arrange = menuBar()->addMenu("&Arrange");
    const std::pair<const char*, TAlign> Aligns[] = {
        {"Align &lefts", TAlign::Lefts},
        {"Align &rights", TAlign::Rights},
        {"Align &tops", TAlign::Tops},
        {"Align &bottoms", TAlign::Bottoms},
        {"Align &horizontal centres", TAlign::HorzCentres},
        {"Align &vertical centres", TAlign::VertCentres},
        {"Same &width", TAlign::SameWidth},
        {"Same &height", TAlign::SameHeight},
    };
    for (const auto& [Text, How] : Aligns) {
        // Copied into H because a structured binding cannot be captured by a lambda before C++20.
        const TAlign H = How;
        Add(Arrange, Text, QKeySequence(), [this, H]() { FModel.Align(H); });
    }
    Arrange->addSeparator();
    Add(Arrange, "Bring to &front", QKeySequence(), [this]() { FModel.BringToFront(); });
    Add(Arrange, "Send to bac&k", QKeySequence(), [this]() { FModel.SendToBack(); });

    QMenu* Report = menuBar()->addMenu("&Report");
    QMenu* Bands = Report->addMenu("Add &band");
    const std::pair<const char*, TQRBandType> BandTypes[] = {
        {"Title", rbTitle},
        {"Page header", rbPageHeader},
        {"Column header", rbColumnHeader},
        {"Detail", rbDetail},
        {"Group footer", rbGroupFooter},
        {"Summary", rbSummary},
        {"Page footer", rbPageFooter},
    };
    for (const auto& [Text, Type] : BandTypes) {
        const TQRBandType T = Type;
        Add(Bands, Text, QKeySequence(), [this, T]() { FModel.AddBand(T); });
    }
    // Group headers and child bands go through Place with no band and an empty rect instead of
    // AddBand.
    Add(Bands, "Group header", QKeySequence(),
        [this]() { FModel.Place(TQRGroup::StaticClass(), nullptr, Rect(0, 0, 0, 0)); });
    Add(Bands, "Child band", QKeySequence(),
        [this]() { FModel.Place(TQRChildBand::StaticClass(), nullptr, Rect(0, 0, 0, 0)); });
    Report->addSeparator();
    Add(Report, "&Table data...", QKeySequence(), [this]() {
        TTable* Table = CurrentTable();
        // The throw reaches the user as a message through the action's Guarded.
        if (!Table) throw EComponentError("select a table (place one from the palette first)");
        EditTableData(Table);
    });
    Report->addSeparator();
    Add(Report, "&Preview", QKeySequence("F9"), [this]() { Preview(); });
    Add(Report, "&Export to PDF...", QKeySequence(), [this]() {
        const std::string Name = AskName("Export to PDF", "PDF files (*.pdf)", true);
        if (!Name.empty()) ExportPdf(Name);
    });

    QMenu* View = menuBar()->addMenu("&View");
    // Zoom in by a quarter and out by a fifth with integer division: 100 gives 125 and then 156,
    // and zooming out from 156 gives 124; SetZoom keeps the result within 25 to 400.
    Add(View, "Zoom &in", QKeySequence::ZoomIn, [this]() { FSurface->SetZoom(FSurface->Zoom() * 5 / 4); });
    Add(View, "Zoom &out", QKeySequence::ZoomOut, [this]() { FSurface->SetZoom(FSurface->Zoom() * 4 / 5); });
    Add(View, "Zoom &100 %", QKeySequence("Ctrl+0"), [this]() { FSurface->SetZoom(100); });
}

void TDesignerWindow::Message(const std::string& Text)
{
    // The status bar always shows the text; the box comes from ShowMessage when that is set, else
    // a warning dialog.
    FStatus->setText(Q(Text));
    if (ShowMessage)
        ShowMessage(Text);
    else
        QMessageBox::warning(this, "Report designer", Q(Text));
}

void TDesignerWindow::Guarded(const std::function<void()>& Fn)
{
    // Only std::exception is caught and shown.
    try {
        Fn();
    } catch (const std::exception& E) {
        Message(E.what());
    }
}

// ---- files ------------------------------------------------------------------------------------

void TDesignerWindow::NewReport()
{
    // A report of the package in front when it offers one ("Vela": TQuickRepVela), else the library's.
    const TClassInfo* Class = &TQuickRep::StaticClass();
    // The first class on the front palette page that inherits TCustomQuickRep, else TQuickRep.
    for (const std::string& Name : PaletteClasses(CurrentPalettePage()))
        if (const TClassInfo* C = FindClass(Name); C && C->InheritsFrom(TCustomQuickRep::StaticClass())) {
            Class = C;
            break;
        }
    FModel.Doc().NewReport(*Class);
    // The new report starts selected, so the inspector shows it.
    if (FModel.Doc().Report()) FModel.Select({FModel.Doc().Report()});
}

bool TDesignerWindow::Open(const std::string& FileName)
{
    try {
        // On failure the error is shown, false returned, and the recent list is left unchanged.
        FModel.Doc().LoadFile(FileName);
    } catch (const std::exception& E) {
        Message(E.what());
        return false;
    }
    AddRecent(FileName);
    if (FModel.Doc().Report()) FModel.Select({FModel.Doc().Report()});
    if (!FModel.Doc().Warnings().empty()) {
        std::string W;
        // Load warnings are joined with "; " and shown only in the status bar, with no dialog.
        for (const std::string& L : FModel.Doc().Warnings()) W += (W.empty() ? "" : "; ") + L;
        FStatus->setText(Q(W));
    }
    return true;
}

bool TDesignerWindow::Save()
{
    // A document without a file name asks for one; cancelling returns false.
    if (FModel.Doc().FileName().empty()) {
        const std::string Name = AskName("Save the report form", "Form files (*.dfm);;All files (*)", true);
        return !Name.empty() && SaveAs(Name);
    }
    return SaveAs(FModel.Doc().FileName());
}

bool TDesignerWindow::SaveAs(const std::string& FileName)
{
    try {
        FModel.Doc().SaveFile(FileName);
    } catch (const std::exception& E) {
        Message(E.what());
        return false;
    }
    AddRecent(FileName);
    return true;
}

bool TDesignerWindow::MaybeSave()
{
    if (!FModel.Doc().Modified()) return true;
    // 0 saves, 1 discards and 2 cancels; 2 is the default, and the AskSaveChanges callback takes
    // the place of the question box when set.
    int Answer = 2;
    if (AskSaveChanges) {
        Answer = AskSaveChanges();
    } else {
        const auto B = QMessageBox::question(this, "Report designer", "The report has unsaved changes. Save them?",
                                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        Answer = B == QMessageBox::Save ? 0 : B == QMessageBox::Discard ? 1 : 2;
    }
    // A failed save counts as a cancel.
    if (Answer == 0) return Save();
    return Answer == 1;
}

void TDesignerWindow::closeEvent(QCloseEvent* Event)
{
    if (MaybeSave())
        Event->accept();
    else
        Event->ignore();
}

std::string TDesignerWindow::AskName(const std::string& Title, const std::string& Filter, bool Save)
{
    // The AskFileName callback takes the place of the file dialogs when set.
    if (AskFileName) return AskFileName(Title, Filter, Save);
    // The dialog opens at the current document's file.
    const QString Start = Q(FModel.Doc().FileName());
    const QString Name = Save ? QFileDialog::getSaveFileName(this, Q(Title), Start, Q(Filter))
                              : QFileDialog::getOpenFileName(this, Q(Title), Start, Q(Filter));
    return Name.toStdString();
}

std::vector<std::string> TDesignerWindow::RecentFiles() const
{
    std::vector<std::string> R;
    for (const QString& S : FSettings.value("recentFiles").toStringList()) R.push_back(S.toStdString());
    return R;
}

void TDesignerWindow::AddRecent(const std::string& FileName)
{
    // Stored absolute, so one file reached by different relative paths is one entry; it moves to
    // the front and the list is cut to 8.
    const QString Full = QFileInfo(Q(FileName)).absoluteFilePath();
    QStringList L = FSettings.value("recentFiles").toStringList();
    L.removeAll(Full);
    L.prepend(Full);
    while (L.size() > 8) L.removeLast();
    FSettings.setValue("recentFiles", L);
    RebuildRecent();
}

void TDesignerWindow::RebuildRecent()
{
    FRecentMenu->clear();
    for (const std::string& F : RecentFiles()) {
        QAction* A = FRecentMenu->addAction(Q(F));
        // F is copied into each slot, so each entry opens its own file.
        connect(A, &QAction::triggered, this, [this, F]() {
            if (MaybeSave()) Open(F);
        });
    }
    // The submenu is disabled while it is empty.
    FRecentMenu->setEnabled(!FRecentMenu->isEmpty());
}

void TDesignerWindow::UpdateTitle()
{
    const std::string& F = FModel.Doc().FileName();
    // For example "orders.dfm * - Report designer" while there are unsaved changes.
    setWindowTitle(QString("%1%2 - Report designer")
                       .arg(F.empty() ? QString("Untitled") : QFileInfo(Q(F)).fileName())
                       .arg(FModel.Doc().Modified() ? " *" : ""));
}

// ---- run --------------------------------------------------------------------------------------

namespace {

// The document's form read anew for a production, apart from the designer's components (which are
// in the design state and must stay as they are).
std::unique_ptr<TComponent> RunCopy(const TFormDocument& Doc)
{
    if (!Doc.Root()) throw EComponentError("no form is open");
    // The form is read back from the document's text into a new component tree owned by the
    // returned pointer, and the production runs on that.
    return ReadComponentText(Doc.Text(), TFormDocument::ReadOptions(nullptr, nullptr));
}

std::string Joined(const std::vector<std::string>& Lines)
{
    std::string R;
    for (const std::string& L : Lines) R += (R.empty() ? "" : "\n") + L;
    return R;
}

}  // namespace

void TDesignerWindow::Preview()
{
    std::unique_ptr<TComponent> Run = RunCopy(FModel.Doc());
    TCustomQuickRep& Report = FindReport(*Run);
    std::vector<std::string> Warnings;
    // Each warning is kept as "Component: message" and all are shown in one message after the
    // preview.
    Report.OnWarning = [&Warnings](TCustomQuickRep&, TComponent& C, const std::string& M) {
        Warnings.push_back(C.Name() + ": " + M);
    };
    const TQRPreviewHandler Handler =
        PreviewHandler ? TQRPreviewHandler(PreviewHandler) : TQRPreviewHandler(&QRStandardPreview);
    // Errors here go to the caller; the menu runs Preview under Guarded.
    PreviewReport(Report, Handler);
    if (!Warnings.empty()) Message(Joined(Warnings));
}

bool TDesignerWindow::ExportPdf(const std::string& FileName)
{
    try {
        std::unique_ptr<TComponent> Run = RunCopy(FModel.Doc());
        TCustomQuickRep& Report = FindReport(*Run);
        std::vector<std::string> Warnings;
        TRenderOptions Options;
        Options.PdfFile = FileName;
        Options.Warning = [&Warnings](const std::string& W) { Warnings.push_back(W); };
        // Progress a page at a time; Cancel ends the production, and the render then writes nothing.
        std::unique_ptr<QProgressDialog> Dialog;
        if (!ExportProgress) {
            // A range of 0 to 0 shows a busy bar, since the page count is not known ahead; the
            // dialog appears only if the export lasts over 400 ms.
            Dialog = std::make_unique<QProgressDialog>("Exporting to PDF...", "Cancel", 0, 0, this);
            Dialog->setWindowModality(Qt::WindowModal);
            Dialog->setMinimumDuration(400);
        }
        // Called for each page; processEvents lets the dialog repaint and its Cancel be clicked
        // during the render. The exception thrown on cancel ends RenderReport and is caught below
        // as a message.
        Options.Progress = [&](TCustomQuickRep&, int Page, int64_t, int64_t) {
            bool Go = true;
            if (ExportProgress) {
                Go = ExportProgress(Page);
            } else {
                Dialog->setLabelText(QString("Exporting to PDF: page %1").arg(Page));
                // setValue is what lets QProgressDialog check its minimum duration and show
                // itself.
                Dialog->setValue(0);
                QCoreApplication::processEvents();
                Go = !Dialog->wasCanceled();
            }
            if (!Go) throw Exception("the export to PDF was cancelled; nothing was written");
        };
        const TRenderResult R = RenderReport(Report, Options);
        // Shows the file and its page count once the render returns.
        FStatus->setText(QString("%1: %2 pages").arg(Q(FileName)).arg(R.PageCount));
        if (!Warnings.empty()) Message(Joined(Warnings));
        return true;
    } catch (const std::exception& E) {
        Message(E.what());
        return false;
    }
}

// ---- packages ---------------------------------------------------------------------------------

void TDesignerWindow::AddPackage(const std::string& FileName)
{
    // A failed load still records the file in the settings and rebuilds the palette before the
    // error is shown.
    const TDesignerPalette::TLoaded L = FPalette.Load(FileName);
    QStringList List = FSettings.value("packages").toStringList();
    const QString Full = QFileInfo(Q(FileName)).absoluteFilePath();
    // Stored absolute and only once.
    if (!List.contains(Full)) {
        List << Full;
        FSettings.setValue("packages", List);
    }
    RebuildPalette();
    if (!L.Error.empty()) Message(FileName + ": " + L.Error);
}

void TDesignerWindow::RemovePackage(const std::string& FileName)
{
    QStringList List = FSettings.value("packages").toStringList();
    // Both the absolute and the given form are removed, so an entry saved either way goes; only
    // the settings change.
    List.removeAll(QFileInfo(Q(FileName)).absoluteFilePath());
    List.removeAll(Q(FileName));
    FSettings.setValue("packages", List);
}

std::vector<std::string> TDesignerWindow::PackageRows() const
{
    std::vector<std::string> Rows;
    // One tab-separated row per loaded package, split again into columns by the dialog.
    for (const TDesignerPalette::TLoaded& L : FPalette.Loaded())
        Rows.push_back(L.Info.Description + "\t" + L.Info.Version + "\t" + L.FileName + "\t" +
                       (L.Error.empty() ? "loaded" : L.Error));
    return Rows;
}

void TDesignerWindow::ShowPackages()
{
    QDialog Dialog(this);
    Dialog.setWindowTitle("Packages");
    auto* Layout = new QVBoxLayout(&Dialog);
    auto* List = new QTreeWidget;
    List->setHeaderLabels({"Description", "Version", "File", "State"});
    List->setRootIsDecorated(false);
    Layout->addWidget(new QLabel("Packages loaded now; the list is kept for the next start."));
    Layout->addWidget(List);
    // Rebuilds the list: one row per loaded package, then one for each path kept in the settings
    // that no row shows yet.
    auto Fill = [&]() {
        List->clear();
        for (const std::string& Row : PackageRows()) new QTreeWidgetItem(List, Q(Row).split('\t'));
        const QStringList Kept = FSettings.value("packages").toStringList();
        for (const QString& K : Kept) {
            bool Shown = false;
            for (int I = 0; I < List->topLevelItemCount(); ++I)
                if (QFileInfo(List->topLevelItem(I)->text(2)).absoluteFilePath() == K) Shown = true;
            if (!Shown) new QTreeWidgetItem(List, {"", "", K, "loaded at the next start"});
        }
        List->header()->resizeSections(QHeaderView::ResizeToContents);
    };
    Fill();
    auto* Buttons = new QHBoxLayout;
    auto* AddButton = new QPushButton("Add...");
    auto* RemoveButton = new QPushButton("Remove");
    auto* CloseButton = new QPushButton("Close");
    Buttons->addWidget(AddButton);
    Buttons->addWidget(RemoveButton);
    Buttons->addStretch();
    Buttons->addWidget(CloseButton);
    Layout->addLayout(Buttons);
    // The slots capture locals by reference; they stay alive because exec below blocks until the
    // dialog closes.
    connect(AddButton, &QPushButton::clicked, &Dialog, [&]() {
        const std::string Name = AskName("Add a package library", "Package libraries (*.so);;All files (*)", false);
        if (Name.empty()) return;
        AddPackage(Name);
        Fill();
    });
    connect(RemoveButton, &QPushButton::clicked, &Dialog, [&]() {
        if (QTreeWidgetItem* Item = List->currentItem()) {
            // Column 2 holds the package's file.
            RemovePackage(Item->text(2).toStdString());
            Fill();
            FStatus->setText("The package stays loaded until the designer starts again");
        }
    });
    connect(CloseButton, &QPushButton::clicked, &Dialog, &QDialog::accept);
    Dialog.resize(700, 300);
    // Modal: returns when the dialog is closed.
    Dialog.exec();
}

// ---- palette ----------------------------------------------------------------------------------

std::vector<std::string> TDesignerWindow::PalettePageNames() const
{
    std::vector<std::string> R;
    for (const TPalettePage& P : PalettePages()) R.push_back(P.Name);
    return R;
}

std::vector<std::string> TDesignerWindow::PaletteClasses(const std::string& Page) const
{
    // A page name that is not found gives an empty list.
    for (const TPalettePage& P : PalettePages())
        if (P.Name == Page) {
            std::vector<std::string> R;
            for (const TClassInfo* C : P.Classes) R.push_back(C->Name);
            return R;
        }
    return {};
}

std::string TDesignerWindow::CurrentPalettePage() const
{
    if (!FPaletteTabs || FPaletteTabs->count() == 0) return "";
    // The accelerator mark is removed so the text compares with page names.
    return FPaletteTabs->tabText(FPaletteTabs->currentIndex()).remove('&').toStdString();
}

void TDesignerWindow::PickFromPalette(const std::string& Page, const std::string& ClassName)
{
    // Brings the named page to the front; an empty class name gives a null class and the surface
    // goes back to selecting.
    for (int I = 0; I < FPaletteTabs->count(); ++I)
        if (FPaletteTabs->tabText(I).remove('&').toStdString() == Page) FPaletteTabs->setCurrentIndex(I);
    const TClassInfo* Class = ClassName.empty() ? nullptr : FindClass(ClassName);
    FSurface->SetPlaceClass(Class);
    FStatus->setText(Class ? Q("Click or drag on a band to place a " + Class->Name) : QString());
}

void TDesignerWindow::RebuildPalette()
{
    // The front page is remembered before the tabs are torn down.
    const std::string Current = CurrentPalettePage();
    while (FPaletteTabs->count() > 0) {
        QWidget* W = FPaletteTabs->widget(0);
        FPaletteTabs->removeTab(0);
        // removeTab does not delete the page's widget, so it is deleted here.
        delete W;
    }
    for (const TPalettePage& Page : PalettePages()) {
        auto* List = new QListWidget;
        List->setObjectName(Q("Page " + Page.Name));
        // Row 0 stands for selecting; OnPlaced returns every list to it.
        List->addItem("(select)");
        for (const TClassInfo* C : Page.Classes) List->addItem(Q(C->Name));
        List->setCurrentRow(0);
        const std::string PageName = Page.Name;
        connect(List, &QListWidget::itemClicked, this, [this, List, PageName](QListWidgetItem* Item) {
            // Row 0 gives an empty class name, so the surface goes back to selecting.
            PickFromPalette(PageName, List->row(Item) == 0 ? std::string() : Item->text().toStdString());
        });
        const int Index = FPaletteTabs->addTab(List, Q(Page.Name));
        // The page shown before stays in front; a page new since then (a package just loaded) comes to it.
        if (Page.Name == Current || !FPagesSeen.count(Page.Name)) FPaletteTabs->setCurrentIndex(Index);
        FPagesSeen.insert(Page.Name);
    }
}

// ---- structure and fields ---------------------------------------------------------------------

void TDesignerWindow::DocumentChanged()
{
    // Every view is rebuilt from the document after each change.
    FSurface->Refresh();
    RebuildStructure();
    RebuildFields();
    FInspector->Rebuild();
    UpdateTitle();
    // Undo and Redo follow the document's state; Action returns null for a name not made.
    if (QAction* A = Action("Undo")) A->setEnabled(FModel.Doc().CanUndo());
    if (QAction* A = Action("Redo")) A->setEnabled(FModel.Doc().CanRedo());
}

void TDesignerWindow::SelectionChanged()
{
    FInspector->Rebuild();
    FSurface->update();
    // When the tree itself caused the change, the tree is left as the user set it.
    if (FSyncing) return;
    FSyncing = true;
    FStructure->clearSelection();
    // The tree mirrors the model's selection, scrolled to the selected items.
    for (const auto& [Item, C] : FStructureItems)
        if (FModel.IsSelected(C)) {
            Item->setSelected(true);
            FStructure->scrollToItem(Item);
        }
    FSyncing = false;
}

void TDesignerWindow::RebuildStructure()
{
    // Set so clearing and reselecting items does not send a selection back to the model.
    FSyncing = true;
    FStructure->clear();
    FStructureItems.clear();
    TComponent* Root = FModel.Doc().Root();
    if (Root) {
        // Recursive, through std::function so the lambda can call itself.
        std::function<void(QTreeWidgetItem*, TComponent*)> Add = [&](QTreeWidgetItem* Parent, TComponent* C) {
            auto* Item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(FStructure);
            Item->setText(0, Q(C->Name()));
            Item->setText(1, Q(C->ClassName()));
            FStructureItems[Item] = C;
            if (auto* R = dynamic_cast<TCustomQuickRep*>(C)) {
                // The bands in print order, as the surface stacks them.
                for (const TBandPlace& P : BandLayout(*R)) Add(Item, P.Band);
                std::vector<TComponent*> Others;
                C->GetChildren(
                    [&](TComponent* Child) {
                        if (!dynamic_cast<TQRCustomBand*>(Child)) Add(Item, Child);
                    },
                    Root);
                return;
            }
            C->GetChildren([&](TComponent* Child) { Add(Item, Child); }, Root);
        };
        Add(nullptr, Root);
        FStructure->expandAll();
        FStructure->resizeColumnToContents(0);
        // The model's selection is restored on the new items.
        for (const auto& [Item, C] : FStructureItems)
            if (FModel.IsSelected(C)) Item->setSelected(true);
    }
    FSyncing = false;
}

void TDesignerWindow::RebuildFields()
{
    FFields->clear();
    TComponent* Root = FModel.Doc().Root();
    if (!Root) return;
    // Only the root's direct components that are tables are listed.
    for (int I = 0; I < Root->ComponentCount(); ++I) {
        auto* Table = dynamic_cast<TTable*>(Root->Components(I));
        if (!Table) continue;
        auto* Item = new QTreeWidgetItem(FFields, {Q(Table->Name()), Q(Table->TableName())});
        // A table without a table name gets a row but no fields.
        if (Table->TableName().empty()) continue;
        try {
            // A separate TTable with the same database and table names is opened, so the form's
            // own table is not opened to list the fields.
            TTable Probe(nullptr);
            Probe.SetDatabaseName(Table->DatabaseName());
            Probe.SetTableName(Table->TableName());
            Probe.Open();
            for (int F = 0; F < Probe.Fields().Count(); ++F) {
                const TField* Field = Probe.Fields()[F];
                // at throws for a type with no name, which is caught below like an open failure.
                new QTreeWidgetItem(Item, {Q(Field->FieldName()), Q(TFieldTypeInfo().Values.at(Field->DataType()))});
            }
        } catch (const std::exception& E) {
            // The error text is shown in place of the table name.
            Item->setText(1, Q(E.what()));
        }
    }
    FFields->expandAll();
    FFields->resizeColumnToContents(0);
}

// ---- tables -----------------------------------------------------------------------------------

TTable* TDesignerWindow::CurrentTable() const
{
    // The first selected table, else the root's first table.
    for (TComponent* C : FModel.Selection())
        if (auto* T = dynamic_cast<TTable*>(C)) return T;
    TComponent* Root = FModel.Doc().Root();
    if (!Root) return nullptr;
    for (int I = 0; I < Root->ComponentCount(); ++I)
        if (auto* T = dynamic_cast<TTable*>(Root->Components(I))) return T;
    return nullptr;
}

std::vector<std::string> TDesignerWindow::SqliteTables(const std::string& File)
{
    return SqliteNames(
        File, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name", "");
}

std::vector<std::string> TDesignerWindow::SqliteIndexes(const std::string& File, const std::string& Table)
{
    // ?1 is bound to the table name, compared without case; indexes with no SQL, the ones SQLite
    // makes for UNIQUE and PRIMARY KEY constraints, are left out.
    return SqliteNames(File,
                       "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE NOCASE "
                       "AND sql IS NOT NULL ORDER BY name",
                       Table);
}

bool TDesignerWindow::ApplyTableData(TTable& Table, const std::string& File, const std::string& TableName,
                                     const std::string& IndexName)
{
    try {
        const std::vector<std::string> Tables = SqliteTables(File);
        // A table opens the table named like its file, or the file's only table.
        const std::string Stem = std::filesystem::path(File).stem().string();
        std::string Opens;
        for (const std::string& T : Tables)
            if (SameText(T, Stem)) Opens = T;
        // A file whose only table is "lines" opens "lines" whatever the file's name.
        if (Opens.empty() && Tables.size() == 1) Opens = Tables.front();
        // A file holding "orders" and "lines", named orders.db, accepts "orders" and rejects
        // "lines".
        if (Opens.empty() || !SameText(Opens, TableName))
            throw EDatabaseError("a table component reads the table named like its file (" + Stem +
                                 ") or the file's only table; '" + TableName + "' of " + File + " is neither");
        if (!IndexName.empty()) {
            const std::vector<std::string> Indexes = SqliteIndexes(File, TableName);
            if (std::none_of(Indexes.begin(), Indexes.end(),
                             [&](const std::string& I) { return SameText(I, IndexName); }))
                throw EDatabaseError("'" + IndexName + "' is not an index of " + TableName);
        }
        // The absolute path is split into the directory, set as DatabaseName, and the file name,
        // set as TableName.
        const std::filesystem::path Path = std::filesystem::absolute(File);
        const std::string Name = Table.Name();
        // After each SetPropertyOf the table is looked up again by its saved name and the next
        // property goes to that result; if none is found the method stops with false.
        FModel.SetPropertyOf({&Table}, "DatabaseName", Path.parent_path().string());
        TTable* Now = dynamic_cast<TTable*>(FModel.Doc().Root()->FindComponent(Name));
        if (!Now) return false;
        FModel.SetPropertyOf({Now}, "TableName", Path.filename().string());
        Now = dynamic_cast<TTable*>(FModel.Doc().Root()->FindComponent(Name));
        if (!Now) return false;
        // An empty name is set too, clearing any index.
        FModel.SetPropertyOf({Now}, "IndexName", IndexName);
        return true;
    } catch (const std::exception& E) {
        Message(E.what());
        return false;
    }
}

void TDesignerWindow::EditTableData(TTable* Table)
{
    if (!Table) return;
    QDialog Dialog(this);
    Dialog.setWindowTitle(Q("Data of " + Table->Name()));
    auto* Form = new QFormLayout(&Dialog);
    auto* FileRow = new QHBoxLayout;
    auto* FileLabel = new QLabel;
    auto* Browse = new QPushButton("Choose...");
    FileRow->addWidget(FileLabel, 1);
    FileRow->addWidget(Browse);
    Form->addRow("SQLite file", FileRow);
    auto* Tables = new QComboBox;
    auto* Indexes = new QComboBox;
    Form->addRow("Table", Tables);
    Form->addRow("Index", Indexes);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    Form->addRow(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    // The file the dialog works on, shared by the lambdas below.
    QString File;
    // The first entry is always empty and means no index; an error reading the file shows in the
    // file label.
    auto FillIndexes = [&]() {
        Indexes->clear();
        Indexes->addItem("");
        if (File.isEmpty() || Tables->currentText().isEmpty()) return;
        try {
            for (const std::string& I : SqliteIndexes(File.toStdString(), Tables->currentText().toStdString()))
                Indexes->addItem(Q(I));
        } catch (const std::exception& E) {
            FileLabel->setText(Q(E.what()));
        }
    };
    // Ends with FillIndexes, so a new file refreshes both boxes.
    auto FillTables = [&]() {
        Tables->clear();
        if (File.isEmpty()) return;
        try {
            for (const std::string& T : SqliteTables(File.toStdString())) Tables->addItem(Q(T));
            FileLabel->setText(File);
        } catch (const std::exception& E) {
            FileLabel->setText(Q(E.what()));
        }
        FillIndexes();
    };
    // The file the table reads now, when it finds one.
    try {
        TTable Probe(nullptr);
        Probe.SetDatabaseName(Table->DatabaseName());
        Probe.SetTableName(Table->TableName());
        Probe.Open();
        File = Q(Probe.FileName());
    } catch (const std::exception&) {
        // When the table finds no file the boxes stay empty until a file is chosen.
        File.clear();
    }
    FillTables();
    if (!File.isEmpty()) {
        // Selects the table named like the file's base name, so orders.db selects "orders"; with
        // no such table the selection stays.
        Tables->setCurrentText(QFileInfo(File).completeBaseName());
        FillIndexes();
        Indexes->setCurrentText(Q(Table->IndexName()));
    }
    // Connected after the first fill, so the setup above runs FillIndexes by itself.
    connect(Tables, &QComboBox::currentTextChanged, &Dialog, [&]() { FillIndexes(); });
    connect(Browse, &QPushButton::clicked, &Dialog, [&]() {
        const std::string Name =
            AskName("Choose an SQLite file", "SQLite files (*.db *.sqlite *.DB);;All files (*)", false);
        if (Name.empty()) return;
        File = Q(Name);
        FillTables();
    });
    // Cancel, or OK with no file, leaves the table as it was.
    if (Dialog.exec() != QDialog::Accepted || File.isEmpty()) return;
    // ApplyTableData checks the choice and shows its own errors.
    ApplyTableData(*Table, File.toStdString(), Tables->currentText().toStdString(),
                   Indexes->currentText().toStdString());
}

}  // namespace vela
