/*
 * Implements the report preview window, the progress dialog for productions that run outside a
 * preview, and the handlers that connect both to the report library. TQRStandardPreview is a TForm
 * whose window holds a toolbar, a scrolled page view, a thumbnail list and a status bar, and it
 * keeps its state in TImpl. The pages shown come from the window's own TQRPrinter, or from the
 * report's printer while a live production runs. Layout turns the pages into slots in content
 * pixels, Paint replays the slots that are in view, and UpdateControls copies the state into the
 * widgets. Producing, saving and printing go through RunWork, which locks the other windows and
 * handles events between slices; Execute and ExecuteLive then wait in a loop until the window is
 * hidden and give the pages back to the report.
 */
#include "QRPreview.h"

#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCache>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <vector>

#include "DB.h"
#include "FormsQt.h"
#include "GraphicsQt.h"

namespace vela {

namespace {

using Clock = std::chrono::steady_clock;

// ---- hooks, settings and the list of open previews ------------------------------------------

TQRPrintSetupHook& PrintSetupHook()
{
    // Empty until SetQRPrintSetupHook sets it; while it is empty, PrintReport uses the system
    // print dialog.
    static TQRPrintSetupHook Hook;
    return Hook;
}

TQRSaveDialogHook& SaveDialogHook()
{
    // Empty until SetQRSaveDialogHook sets it; SaveReport then falls back to SystemSaveDialog.
    static TQRSaveDialogHook Hook;
    return Hook;
}

std::string& SettingsFile()
{
    // Set by SetQRPreviewSettingsFile; when it is empty, Settings uses the platform's native
    // settings store.
    static std::string Name;
    return Name;
}

std::unique_ptr<QSettings> Settings()
{
    // A new QSettings on each call: values written through the temporary are stored when it is
    // destroyed, and every later call reads what earlier calls wrote.
    if (SettingsFile().empty()) return std::make_unique<QSettings>(QStringLiteral("Vela"), QStringLiteral("Preview"));
    return std::make_unique<QSettings>(forms_qt::ToQString(SettingsFile()), QSettings::IniFormat);
}

std::vector<TQRStandardPreview*>& OpenPreviews()
{
    // Previews that show a report, in the order they opened: ShowReport and ExecuteLive append,
    // ReleaseReport removes, and ActiveQRPreview answers the last.
    static std::vector<TQRStandardPreview*> List;
    return List;
}

// The preview whose own work (a production, a save, a print) runs now: the progress window
// leaves that work to it.
TQRStandardPreview*& WorkingPreview()
{
    // Set by RunWork for the length of its work, and cleared when the work ends or the preview is
    // destroyed.
    static TQRStandardPreview* P = nullptr;
    return P;
}

// Ascending, so ZoomIn walks it forwards and ZoomOut backwards; the zoom box lists the same
// values.
constexpr int ZoomSteps[] = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400, 600, 800};
// Every zoom, whether typed, stepped, fitted or read from the settings, is clamped to this range.
constexpr double MinZoom = 10, MaxZoom = 800;
constexpr int PageMargin = 12;                         // grey around and between the pages, in screen pixels
constexpr auto Slice = std::chrono::milliseconds(30);  // events are handled this often during work

// Uses the English locale's group separators whatever the system's locale is: 12345 shows as
// "12,345".
QString Number(long long N) { return QLocale(QLocale::English).toString(N); }

std::string LowerExtension(const std::string& FileName)
{
    const size_t Slash = FileName.find_last_of('/');
    const size_t Dot = FileName.find_last_of('.');
    // The extension must come after the last slash: "/a.b/report" has none and gives "", and
    // "Out.PDF" gives ".pdf". The dot is kept.
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) return "";
    return LowerCase(FileName.substr(Dot));
}

// "Text (Ctrl+S)" from the action's shortcuts.
QString Tip(const QString& Text, const QList<QKeySequence>& Keys)
{
    // With no shortcut the text stands alone; otherwise the shortcuts follow in parentheses, in
    // the platform's own notation and separated by commas.
    if (Keys.isEmpty()) return Text;
    QStringList Names;
    for (const QKeySequence& K : Keys) Names << K.toString(QKeySequence::NativeText);
    return Text + QStringLiteral(" (") + Names.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// ---- the toolbar's own icons ------------------------------------------------------------------

enum class TIcon { FitPage, FitWidth, ZoomIn, ZoomOut, Continuous, Print };

QIcon OwnIcon(TIcon Kind, const QPalette& Palette)
{
    QIcon Icon;
    // One pixmap is drawn for each size, all on the same 24-unit grid scaled by Size / 24, which
    // is 2 pixels a unit at 48.
    for (int Size : {16, 24, 32, 48}) {
        QPixmap Pix(Size, Size);
        Pix.fill(Qt::transparent);
        QPainter P(&Pix);
        P.setRenderHint(QPainter::Antialiasing);
        P.scale(Size / 24.0, Size / 24.0);
        // The ink is the palette's text colour, so the icons follow a light or a dark theme.
        const QColor Ink = Palette.color(QPalette::WindowText);
        P.setPen(QPen(Ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Draws a white page with an outline, then clears the brush so that later shapes are
        // outlines only.
        auto Page = [&](QRectF R) {
            P.setBrush(Qt::white);
            P.drawRect(R);
            P.setBrush(Qt::NoBrush);
        };
        switch (Kind) {
        case TIcon::FitPage:
            P.drawRect(QRectF(2.5, 2.5, 19, 19));
            Page(QRectF(7.5, 5.5, 9, 13));
            break;
        case TIcon::FitWidth:
            Page(QRectF(5.5, 2.5, 13, 19));
            P.drawLine(QPointF(2, 12), QPointF(22, 12));
            P.drawLine(QPointF(2, 12), QPointF(5, 9));
            P.drawLine(QPointF(2, 12), QPointF(5, 15));
            P.drawLine(QPointF(22, 12), QPointF(19, 9));
            P.drawLine(QPointF(22, 12), QPointF(19, 15));
            break;
        case TIcon::ZoomIn:
        case TIcon::ZoomOut:
            P.drawEllipse(QPointF(10, 10), 7, 7);
            P.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap));
            P.drawLine(QPointF(15.5, 15.5), QPointF(21, 21));
            P.setPen(QPen(Ink, 1.8, Qt::SolidLine, Qt::RoundCap));
            P.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
            if (Kind == TIcon::ZoomIn) P.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
            break;
        case TIcon::Continuous:
            Page(QRectF(6.5, 1.5, 11, 9));
            Page(QRectF(6.5, 13.5, 11, 9));
            break;
        case TIcon::Print:
            Page(QRectF(7.5, 2.5, 9, 7));
            P.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 1.5, 1.5);
            Page(QRectF(7.5, 14.5, 9, 7));
            break;
        }
        // The painter must end before the pixmap is added to the icon.
        P.end();
        Icon.addPixmap(Pix);
    }
    return Icon;
}

// Uses the desktop theme's icon of that name when the theme has one, else Fallback.
QIcon ThemeIcon(const char* Name, QIcon Fallback) { return QIcon::fromTheme(QString::fromLatin1(Name), Fallback); }

// ---- the system's dialogs -------------------------------------------------------------------

bool SystemPrintDialog(TQRStandardPreview& Preview, TQRPrinterSettings& Settings)
{
    // A high-resolution printer seeded from Settings: the printer name when one is set, and at
    // least one copy.
    QPrinter Printer(QPrinter::HighResolution);
    if (!Settings.PrinterName.empty()) Printer.setPrinterName(forms_qt::ToQString(Settings.PrinterName));
    Printer.setCopyCount(std::max(1, Settings.Copies));
    // A range is set when either end is set: First 0 with Last 5 gives 1 to 5, and First 3 with
    // Last 0 gives 3 to the page count.
    if (Settings.FirstPage > 0 || Settings.LastPage > 0)
        Printer.setFromTo(std::max(1, Settings.FirstPage),
                          Settings.LastPage > 0 ? Settings.LastPage : Preview.PageCount());
    QPrintDialog Dialog(&Printer, forms_qt::WindowOf(Preview));
    Dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintCurrentPage);
    // At least 1 to 1, so a report without pages still gives the dialog a valid range.
    Dialog.setMinMax(1, std::max(1, Preview.PageCount()));
    // When the dialog is cancelled, Settings stays as it was.
    if (Dialog.exec() != QDialog::Accepted) return false;
    // Exactly one destination is kept: the file name when printing to a PDF file, else the
    // printer's name.
    Settings.PrinterName.clear();
    Settings.OutputFile.clear();
    if (Printer.outputFormat() == QPrinter::PdfFormat && !Printer.outputFileName().isEmpty())
        Settings.OutputFile = Printer.outputFileName().toStdString();
    else
        Settings.PrinterName = Printer.printerName().toStdString();
    Settings.Copies = Printer.copyCount();
    // All pages, the default case, is stored as 0 to 0; the current page is the page the preview
    // shows, used at both ends.
    switch (Dialog.printRange()) {
    case QAbstractPrintDialog::PageRange:
        Settings.FirstPage = Printer.fromPage();
        Settings.LastPage = Printer.toPage();
        break;
    case QAbstractPrintDialog::CurrentPage: Settings.FirstPage = Settings.LastPage = Preview.PageNumber(); break;
    default: Settings.FirstPage = Settings.LastPage = 0; break;
    }
    return true;
}

// The save dialog: the suggested name in the folder saved to last; for PNG, the resolution.
std::string SystemSaveDialog(TQRStandardPreview& Preview, const std::string& Suggested)
{
    const QString Pdf = QObject::tr("PDF document (*.pdf)"), Png = QObject::tr("PNG images, one a page (*.png)"),
                  Svg = QObject::tr("SVG images, one a page (*.svg)");
    // Also receives the filter the user picks, which is compared with the filter texts below.
    QString Selected = Pdf;
    QString Folder = Settings()->value(QStringLiteral("LastFolder")).toString();
    // A remembered folder that no longer exists falls back to the current directory.
    if (Folder.isEmpty() || !QDir(Folder).exists()) Folder = QDir::currentPath();
    QWidget* Window = forms_qt::WindowOf(Preview);
    const QString Name = QFileDialog::getSaveFileName(Window, QObject::tr("Save the report"),
                                                      QDir(Folder).filePath(forms_qt::ToQString(Suggested)),
                                                      Pdf + ";;" + Png + ";;" + Svg, &Selected);
    // An empty answer means the dialog was cancelled; callers treat "" as nothing to save.
    if (Name.isEmpty()) return "";
    std::string Result = Name.toStdString();
    std::string Ext = LowerExtension(Result);
    if (Ext != ".pdf" && Ext != ".png" && Ext != ".svg") {
        // A missing or unknown extension gets the chosen filter's extension appended: "sales" with
        // the PNG filter becomes "sales.png", and "sales.txt" with the PDF filter becomes
        // "sales.txt.pdf".
        Ext = Selected == Png ? ".png" : Selected == Svg ? ".svg" : ".pdf";
        Result += Ext;
    }
    if (Ext == ".png") {
        bool Ok = false;
        // Asks for 72 to 600 dpi, starting at the preview's current value; cancelling this
        // question cancels the save as well.
        const int Dpi = QInputDialog::getInt(Window, QObject::tr("PNG resolution"),
                                             QObject::tr("Resolution of the images, in dots per inch (72 to 600):"),
                                             Preview.PngResolution(), 72, 600, 1, &Ok);
        if (!Ok) return "";
        Preview.SetPngResolution(Dpi);
    }
    return Result;
}

// ---- the page view ----------------------------------------------------------------------------

// The scrolled area the pages are painted in; the preview lays them out and paints them.
class TPageView : public QAbstractScrollArea {
public:
    // Set by the preview's CreateWidget and cleared by its Detach; each is called only while it is
    // set.
    std::function<void(QPainter&, const QRect&)> Paint;
    std::function<bool(QWheelEvent*)> Wheel;
    std::function<void()> Scrolled, Resized;

    explicit TPageView(QWidget* Parent) : QAbstractScrollArea(Parent)
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setBackgroundRole(QPalette::Dark);
        // No automatic fill: Paint fills the exposed area itself, so the viewport can be painted
        // opaquely.
        viewport()->setAutoFillBackground(false);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* E) override
    {
        QPainter P(viewport());
        if (Paint) Paint(P, E->rect());
    }
    void wheelEvent(QWheelEvent* E) override
    {
        // The callback returns true when it used the event (a zoom or a page turn); otherwise the
        // scroll area scrolls.
        if (Wheel && Wheel(E)) return;
        QAbstractScrollArea::wheelEvent(E);
    }
    void scrollContentsBy(int, int) override
    {
        // Nothing is scrolled by copying pixels: Paint places the pages from the scroll bars'
        // values through Origin, so the whole viewport is repainted.
        viewport()->update();
        if (Scrolled) Scrolled();
    }
    void resizeEvent(QResizeEvent* E) override
    {
        // Calls the base class first, so the viewport already has its new size when Resized lays
        // the pages out.
        QAbstractScrollArea::resizeEvent(E);
        if (Resized) Resized();
    }
};

// The side panel's pages: one row a page, its thumbnail drawn when the panel first shows it
// (the list asks for the rows in sight only) and kept in a small cache.
class TThumbnails : public QAbstractListModel {
public:
    static constexpr int Width = 110;  // pixels
    std::function<int()> Count;
    std::function<std::shared_ptr<const TRecordedPage>(int)> PageAt;

    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : FRows; }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        // Row 0 is page 1; the cache is keyed by page number.
        const int N = Index.row() + 1;
        if (Role == Qt::DisplayRole) return QString::number(N);
        // With Width 110, every row is 126 wide and 110 * 1414 / 1000 + 28 = 155 + 28 = 183 high.
        if (Role == Qt::SizeHintRole) return QSize(Width + 16, Width * 1414 / 1000 + 28);
        if (Role != Qt::DecorationRole || !PageAt) return {};
        if (QPixmap* Cached = FCache.object(N)) return *Cached;
        const auto P = PageAt(N);
        if (!P) return {};
        // Scaled to the thumbnail width: a page 1100 wide and 1555 high gives S = 0.1 and a pixmap
        // of 110 by ceil(155.5) = 156.
        const double S = static_cast<double>(Width) / P->Width();
        QPixmap Pix(Width, std::max(1, static_cast<int>(std::ceil(P->Height() * S))));
        Pix.fill(Qt::white);
        {
            QPainter Painter(&Pix);
            graphics_qt::ReplayPage(*P, Painter, S);
            Painter.setPen(Qt::darkGray);
            Painter.drawRect(Pix.rect().adjusted(0, 0, -1, -1));
        }
        // The cache owns the copy; each costs 1 against a limit of 200, so at most 200 thumbnails
        // stay cached.
        FCache.insert(N, new QPixmap(Pix));
        return Pix;
    }
    // The pages there are now: rows added (or all of them again, when the pages changed).
    void Sync(bool Reset = false)
    {
        const int N = Count ? Count() : 0;
        // Fewer pages than rows, or Reset, rebuilds the list and drops the cached pixmaps of the
        // old pages. More pages only insert rows: 3 rows growing to 5 pages inserts rows 3 and 4.
        if (Reset || N < FRows) {
            beginResetModel();
            FCache.clear();
            FRows = N;
            endResetModel();
        } else if (N > FRows) {
            beginInsertRows(QModelIndex(), FRows, N - 1);
            FRows = N;
            endInsertRows();
        }
    }

private:
    // Changed only between the model's begin and end calls, which keeps the list view in step with
    // it.
    int FRows = 0;
    // Mutable because data(), which fills it, is const.
    mutable QCache<int, QPixmap> FCache{200};
};

// While a preview works (produces, saves, prints) and handles events now and then, the other
// windows take no input: their handlers must not free the report or start another production.
class TInputGuard : public QObject {
public:
    // The filter sees every object's events while the guard lives; RunWork keeps one on its stack
    // for the length of the work.
    explicit TInputGuard(QWidget* Window) : FWindow(Window) { qApp->installEventFilter(this); }
    ~TInputGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override
    {
        switch (E->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        // Only input and close requests are screened; paint, timer and all other events pass, so
        // every window still redraws.
        case QEvent::Close: break;
        default: return false;
        }
        auto* W = qobject_cast<QWidget*>(Watched);
        // Events for the preview's own window pass, and once that window is gone every event
        // passes.
        if (!W || !FWindow || W->window() == FWindow) return false;
        // Any window that is a QDialog passes, whoever opened it.
        if (qobject_cast<QDialog*>(W->window())) return false;  // a dialog the preview opened
        // Filtered out; an ignored Close keeps that window open.
        E->ignore();
        return true;
    }

private:
    QPointer<QWidget> FWindow;
};

// ---- progress of productions outside a preview ---------------------------------------------

int& ProgressDelay()
{
    // 400 ms unless SetQRProgressDelay changes it.
    static int Ms = 400;
    return Ms;
}

// Watches the report being produced; hears of its destruction.
class TProgressWatch : public TComponent {
public:
    // Has no owner; ProgressWatch makes the one that is used.
    TProgressWatch() : TComponent(nullptr) {}

    TCustomQuickRep* Report = nullptr;
    Clock::time_point Start, LastUpdate;
    QPointer<QProgressDialog> Dialog;
    QPointer<QTimer> Poll;

    // Moves the free notification from the old report to the new one, so Notification learns when
    // the watched report is destroyed. Watching the same report again changes nothing.
    void Watch(TCustomQuickRep* R)
    {
        if (R == Report) return;
        if (Report) Report->RemoveFreeNotification(this);
        Report = R;
        if (R) R->FreeNotification(this);
    }

    void Notification(TComponent* C, TOperation Op) override
    {
        TComponent::Notification(C, Op);
        // The report is being destroyed: forget it and close the dialog.
        if (Op == opRemove && C == Report) {
            Report = nullptr;
            Finish();
        }
    }

    void FinishIfIdle()
    {
        // Closes the dialog once the report is gone or back at qrIdle; it is polled every 100 ms
        // and called before a preview opens.
        if (!Report || Report->State() == qrIdle) Finish();
    }

    void Finish()
    {
        // deleteLater rather than delete, because Finish can run inside the timer's own timeout
        // handler (FinishIfIdle), where the timer must not be deleted at once.
        if (Poll) {
            Poll->stop();
            Poll->deleteLater();
        }
        if (Dialog) {
            Dialog->hide();
            Dialog->deleteLater();
        }
        Poll = nullptr;
        Dialog = nullptr;
    }

    void Progress(TCustomQuickRep& R, int PageNumber, int64_t RecordNumber, int64_t RecordCount)
    {
        if (WorkingPreview() && WorkingPreview()->Report() == &R) return;  // the preview shows it
        const auto Now = Clock::now();
        // The delay counts from the report's first call, or from its first page while there is no
        // dialog. With 400 ms, calls in the first 400 ms return without a dialog, so short
        // productions never show one.
        if (&R != Report || (PageNumber <= 1 && !Dialog)) Start = Now;
        Watch(&R);
        // One dialog per production; later calls only update it.
        const bool Fresh = !Dialog;
        if (Fresh) {
            if (Now - Start < std::chrono::milliseconds(ProgressDelay())) return;
            auto* D = new QProgressDialog();
            // A title bar without a close button, so Cancel is the only way to stop.
            D->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            D->setWindowTitle(forms_qt::ToQString(R.ReportTitle().empty() ? Application->Title() : R.ReportTitle()));
            D->setCancelButtonText(QObject::tr("Cancel"));
            D->setWindowModality(Qt::ApplicationModal);
            // Reaching the maximum neither hides nor resets the dialog, because Finish hides it;
            // the minimum duration is 0 because the delay is already handled above.
            D->setAutoClose(false);
            D->setAutoReset(false);
            D->setMinimumDuration(0);
            // The report may already be gone when Cancel is pressed; Report is nullptr then.
            QObject::connect(D, &QProgressDialog::canceled, D, [this] {
                if (Report) Report->Cancel();
            });
            Dialog = D;
            // Parentless, like the dialog; Finish deletes both.
            auto* T = new QTimer();
            T->setInterval(100);
            QObject::connect(T, &QTimer::timeout, T, [this] { FinishIfIdle(); });
            T->start();
            Poll = T;
        }
        // After the first update, updates come at most every 50 ms.
        if (!Fresh && Now - LastUpdate < std::chrono::milliseconds(50)) return;
        LastUpdate = Now;
        QString Text;
        if (R.ProductionKind() == pkCount)
            Text = QObject::tr("Counting pages… %1").arg(Number(PageNumber));
        else if (R.CountedPages() > 0)
            Text = QObject::tr("Page %1 of %2").arg(Number(PageNumber), Number(R.CountedPages()));
        else
            Text = QObject::tr("Page %1").arg(Number(PageNumber));
        // Shows counted pages when producing pages. Otherwise it shows records, and a count above
        // the int range (5,000,000,000, say) is clamped to INT32_MAX. With neither, it shows a
        // busy bar.
        if (R.ProductionKind() == pkPages && R.CountedPages() > 0) {
            Dialog->setMaximum(R.CountedPages());
            Dialog->setValue(std::clamp(PageNumber, 0, R.CountedPages()));
        } else if (RecordCount > 0) {
            Dialog->setMaximum(static_cast<int>(std::min<int64_t>(RecordCount, INT32_MAX)));
            Dialog->setValue(static_cast<int>(std::clamp<int64_t>(RecordNumber, 0, Dialog->maximum())));
        } else {
            Dialog->setMaximum(0);  // a busy bar
        }
        Dialog->setLabelText(Text);
        if (Fresh) Dialog->show();
        // The dialog is modal: only its Cancel takes input.
        QCoreApplication::processEvents();
    }
};

TProgressWatch& ProgressWatch()
{
    // Lives until the process ends, like the QApplication whose widgets it makes.
    static TProgressWatch* Watch = new TProgressWatch();
    return *Watch;
}

// Puts a global handler back when it goes.
class TIdleScope {
public:
    // Saves the handler in force, installs Handler, and puts the saved one back in the destructor,
    // also when an exception leaves the scope. Scopes nest and restore in reverse order; the class
    // cannot be copied, so each restore runs once.
    explicit TIdleScope(TQRIdleHandler Handler) : FPrevious(QRIdleHandler()) { SetQRIdleHandler(std::move(Handler)); }
    ~TIdleScope() { SetQRIdleHandler(std::move(FPrevious)); }
    TIdleScope(const TIdleScope&) = delete;
    TIdleScope& operator=(const TIdleScope&) = delete;

private:
    TQRIdleHandler FPrevious;
};

}  // namespace

// ---- TQRStandardPreview ---------------------------------------------------------------------

struct TQRStandardPreview::TImpl {
    TQRStandardPreview& Self;
    // Not owned; the free notification registered with it clears it when the report is destroyed.
    TCustomQuickRep* Report = nullptr;
    // The pages the window owns, taken from the report; empty during a live production until the
    // production ends.
    std::unique_ptr<TQRPrinter> Printer;
    // The 1-based page shown, 0 when there are no pages; in continuous mode TrackPage moves it as
    // the view scrolls.
    int Page = 0;
    TQRZoomState State = zsFitPage;
    // The zoom in force, also in the fit states, where ComputeFitZoom sets it.
    double ZoomPercent = 100;
    bool ContinuousMode = true;
    int PngDpi = 150;
    // Set only while Execute or ExecuteLive waits; hiding the window quits it through
    // UpdateWidget.
    forms_qt::TWaitLoop* Loop = nullptr;

    // Work that handles events now and then: the production, a save, a print.
    enum TWork { wkNone, wkProducing, wkSaving, wkPrinting } Work = wkNone;
    // Set by Cancel, by hiding the window or by termination; Idle and OutputProgress stop the work
    // when it is set.
    bool CancelAsked = false;
    int LastKind = -1;  // the production's kind at the last slice: a new phase shows at once
    // When events were last handled; Breathe and Idle measure slices from it.
    Clock::time_point LastSlice;
    // Also drawn in the middle of the view while no page has arrived yet.
    QString WorkText;

    // The layout: each page's paper in view content pixels (before scrolling and centring).
    struct TSlot {
        // long long, because the sum of many pages at a high zoom can pass the int range; scroll
        // values are clamped where they are set.
        long long Top;
        int Left, Width, Height;
    };
    std::vector<TSlot> Slots;  // continuous: every page; single: the page shown alone
    // The laid-out size, margins included; ContentH is 0 when there is no slot.
    long long ContentW = 0, ContentH = 0;

    QPointer<QToolBar> Bar;
    QPointer<TPageView> View;
    QPointer<QLineEdit> PageEdit;
    QPointer<QLabel> PageTotal, StatusPage, StatusZoom, WorkLabel;
    QPointer<QComboBox> ZoomBox;
    QPointer<QProgressBar> WorkBar;
    QPointer<QListView> Side;
    QPointer<TThumbnails> Thumbs;
    QPointer<QPushButton> CancelButton;
    // Every action that Add made, kept so that Detach can disconnect them.
    std::vector<QPointer<QAction>> Actions;
    QPointer<QAction> ActFitPage, ActFitWidth, ActFirst, ActPrior, ActNext, ActLast, ActPrint, ActSave, ActZoomIn,
        ActZoomOut, ActContinuous, ActThumbnails;
    // Also set while code moves the scroll bar, so TrackPage, the thumbnail click and the zoom box
    // ignore what that causes.
    bool Syncing = false;  // the widgets are being set from the state

    explicit TImpl(TQRStandardPreview& S) : Self(S) {}

    // ---- pages ----

    // The pages shown: the window's own, or the report's printer while it produces pages.
    const TQRPrinter* Source() const
    {
        // The window's own pages come first, once ShowReport or a finished live production has
        // given them.
        if (Printer) return Printer.get();
        // Only a pkPages production's printer is shown; during a count there is none.
        if (Work == wkProducing && Report && Report->ProductionKind() == pkPages) return Report->QRPrinter();
        return nullptr;
    }
    int PageCount() const
    {
        // While producing, a report printer that holds 4 pages shows 3, and an empty one shows 0,
        // not -1.
        const TQRPrinter* P = Source();
        if (!P) return 0;
        // While producing, the last page is still being drawn.
        return Printer ? P->PageCount() : std::max(0, P->PageCount() - 1);
    }
    // Page N, held while it is used (a store may keep its pages elsewhere).
    std::shared_ptr<const TRecordedPage> PageAt(int N) const
    {
        // Out of range gives nullptr; the shared pointer keeps the page alive while it is painted.
        return N >= 1 && N <= PageCount() ? Source()->Pages().Get(N) : nullptr;
    }
    // The view's logical dpi, or 96 before the view exists.
    double ScreenDpi() const { return View ? View->logicalDpiX() : 96.0; }
    // Screen pixels per page unit. At 100 % on a 96 dpi screen, a page recorded at 600 dpi scales
    // by 0.16, so a page 4960 units wide takes ceil(793.6) = 794 pixels.
    double ScaleOf(const TRecordedPage& P) const { return ZoomPercent / 100.0 * ScreenDpi() / P.Dpi(); }
    int PageW(const TRecordedPage& P) const { return static_cast<int>(std::ceil(P.Width() * ScaleOf(P))); }
    int PageH(const TRecordedPage& P) const { return static_cast<int>(std::ceil(P.Height() * ScaleOf(P))); }

    // ---- settings ----

    void LoadSettings()
    {
        auto S = Settings();
        // Stored as "fit-page", "fit-width" or a whole percent; any other text means fit page.
        const QString Zoom = S->value(QStringLiteral("Zoom"), QStringLiteral("fit-page")).toString();
        if (Zoom == QLatin1String("fit-width")) {
            State = zsFitWidth;
        } else if (bool Ok = false; Zoom.toInt(&Ok), Ok) {
            State = zsPercent;
            ZoomPercent = std::clamp<double>(Zoom.toInt(), MinZoom, MaxZoom);
        } else {
            State = zsFitPage;
        }
        ContinuousMode = S->value(QStringLiteral("Continuous"), true).toBool();
        // Read values are clamped the way SetPngResolution clamps them.
        PngDpi = std::clamp(S->value(QStringLiteral("PngResolution"), 150).toInt(), 72, 600);
    }
    // The user chose: kept for the next window.
    void SaveZoomSetting()
    {
        // A percent is stored rounded: 133.4 is kept as "133".
        Settings()->setValue(QStringLiteral("Zoom"), State == zsFitPage    ? QStringLiteral("fit-page")
                                                     : State == zsFitWidth ? QStringLiteral("fit-width")
                                                                           : QString::number(std::lround(ZoomPercent)));
    }

    // ---- layout ----

    QSize ViewportSize() const { return View ? View->viewport()->size() : QSize(800, 600); }

    void ComputeFitZoom()
    {
        // A percent zoom is the user's choice and is kept; without a view there is nothing to fit.
        if (State == zsPercent || !View) return;
        // Fits the page shown, or page 1 while Page is still 0.
        const auto P = PageAt(std::max(1, Page));
        if (!P) return;
        const QSize Avail = ViewportSize();
        // A viewport under 50 pixels, as in a window still being set up, would clamp the zoom to
        // its minimum, so the last zoom is kept instead.
        if (Avail.width() < 50 || Avail.height() < 50) return;
        const double PageWidth = P->Width() * ScreenDpi() / P->Dpi(), PageHeight = P->Height() * ScreenDpi() / P->Dpi();
        // One pixel to spare: the paper's size is rounded up.
        double Z = (Avail.width() - 2 * PageMargin - 1) / PageWidth;
        // Take a 900 by 700 viewport and a page of 794 by 1123 at 100 %. Width gives (900 - 24 -
        // 1) / 794 = 1.10 and height gives (700 - 24 - 1) / 1123 = 0.60, so fit page gives 60 %
        // and fit width gives 110 %.
        if (State == zsFitPage) Z = std::min(Z, (Avail.height() - 2 * PageMargin - 1) / PageHeight);
        ZoomPercent = std::clamp(Z * 100, MinZoom, MaxZoom);
    }

    // Lays the pages out; Repaint false leaves the view as painted (pages added out of sight).
    void Layout(bool Repaint = true)
    {
        Slots.clear();
        const int N = PageCount();
        int MaxW = 0;
        // Pages stack down from the top margin, each followed by a margin: two pages 500 high get
        // tops of 12 and 524 and a content height of 1036.
        long long Y = PageMargin;
        auto Add = [&](int Number) {
            const auto P = PageAt(Number);
            const int W = PageW(*P), H = PageH(*P);
            Slots.push_back({Y, 0, W, H});
            MaxW = std::max(MaxW, W);
            Y += H + PageMargin;
        };
        if (ContinuousMode)
            for (int I = 1; I <= N; ++I) Add(I);
        else if (Page >= 1 && Page <= N)
            Add(Page);
        ContentW = MaxW + 2 * PageMargin;
        ContentH = Slots.empty() ? 0 : Y;
        // Narrower pages are centred within the widest page's width.
        for (TSlot& S : Slots) S.Left = static_cast<int>((ContentW - S.Width) / 2);
        if (!View) return;
        const QSize V = ViewportSize();
        QScrollBar* H = View->horizontalScrollBar();
        QScrollBar* Vb = View->verticalScrollBar();
        // The ranges are the content that lies beyond the viewport: content 1036 high in a 600
        // viewport scrolls from 0 to 436. Smaller content gives 0 to 0, and Origin centres it.
        H->setRange(0, static_cast<int>(std::clamp<long long>(ContentW - V.width(), 0, INT_MAX)));
        H->setPageStep(V.width());
        H->setSingleStep(20);
        Vb->setRange(0, static_cast<int>(std::clamp<long long>(ContentH - V.height(), 0, INT_MAX)));
        Vb->setPageStep(V.height());
        Vb->setSingleStep(40);
        // PagesGrew passes false when the new pages lie out of sight, which spares a repaint for
        // each one.
        if (Repaint) View->viewport()->update();
    }

    // Where content pixel (0, 0) lies in the viewport: scrolled, and centred when smaller.
    QPoint Origin() const
    {
        if (!View) return {};
        const QSize V = ViewportSize();
        // Content 818 wide in a 1000 viewport starts at 91; wider content starts at minus the
        // scroll value.
        const int X =
            ContentW < V.width() ? static_cast<int>((V.width() - ContentW) / 2) : -View->horizontalScrollBar()->value();
        const int Y =
            ContentH < V.height() ? static_cast<int>((V.height() - ContentH) / 2) : -View->verticalScrollBar()->value();
        return {X, Y};
    }

    // The slot of page Number (1-based), or nullptr when it is not laid out.
    const TSlot* SlotOf(int Number) const
    {
        if (ContinuousMode)
            return Number >= 1 && Number <= static_cast<int>(Slots.size()) ? &Slots[Number - 1] : nullptr;
        // In single-page mode only the page shown has a slot, the first.
        return Number == Page && !Slots.empty() ? &Slots[0] : nullptr;
    }
    int NumberOfSlot(size_t I) const { return ContinuousMode ? static_cast<int>(I) + 1 : Page; }

    // The slot index at content height Y (in a gap: the next page; past the end: the last).
    size_t SlotAt(long long Y) const
    {
        auto It = std::upper_bound(Slots.begin(), Slots.end(), Y,
                                   [](long long V, const TSlot& S) { return V < S.Top + S.Height + PageMargin; });
        return It == Slots.end() ? Slots.size() - 1 : static_cast<size_t>(It - Slots.begin());
    }

    // Everything after a change of pages, zoom or mode; keeps the page shown at the top.
    void Relayout(bool KeepPage = true)
    {
        // The zoom comes first because the layout's sizes depend on it.
        ComputeFitZoom();
        // Remembered before Layout: a change of scroll range scrolls the view, and TrackPage can
        // then move Page.
        const int Keep = Page;
        Layout();
        if (KeepPage && ContinuousMode && Keep >= 1) ScrollToPage(Keep);
        UpdateControls();
    }

    void ScrollToPage(int Number, bool AtBottom = false)
    {
        if (!View) return;
        QScrollBar* V = View->verticalScrollBar();
        if (const TSlot* S = SlotOf(Number); S && ContinuousMode) {
            Syncing = true;
            // Continuous mode: the top of the page less one margin, so the margin above it shows;
            // with AtBottom, the margin below the page reaches the viewport's bottom. The scroll
            // bar holds negative values at its minimum.
            V->setValue(static_cast<int>(std::min<long long>(
                AtBottom ? S->Top + S->Height + PageMargin - ViewportSize().height() : S->Top - PageMargin, INT_MAX)));
            Syncing = false;
        } else {
            // In single-page mode: the page's top or its bottom.
            V->setValue(AtBottom ? V->maximum() : V->minimum());
        }
    }

    // The page in the middle of the window, after a scroll in continuous mode.
    void TrackPage()
    {
        if (!ContinuousMode || Slots.empty() || Syncing || !View) return;
        // The content height at the viewport's middle decides: in a 600-high viewport scrolled by
        // 1000, that is content 300 + 1000 = 1300.
        const long long Mid = ViewportSize().height() / 2 - Origin().y();
        const int N = static_cast<int>(SlotAt(Mid)) + 1;
        if (N != Page) {
            Page = N;
            UpdateControls();
        }
    }

    void GoTo(int Number, bool AtBottom = false)
    {
        const int N = PageCount();
        // Clamped: 999 in a 40-page report goes to 40 and 0 goes to 1; with no pages, Page stays
        // 0.
        Page = N == 0 ? 0 : std::clamp(Number, 1, N);
        // Continuous mode needs a slot for every page before it can scroll to one.
        if (ContinuousMode && static_cast<int>(Slots.size()) != N) Layout();
        if (ContinuousMode) {
            if (State == zsFitPage) ComputeFitZoom();
            ScrollToPage(Page, AtBottom);
            UpdateControls();
        } else {
            // One page at a time: the layout holds only the new Page, and the fit zoom follows
            // that page's size.
            Relayout(false);
            ScrollToPage(Page, AtBottom);
        }
    }

    // Pages appeared (the production went on): lay them out, keep the view where it is.
    void PagesGrew()
    {
        const int N = PageCount();
        // Nothing new to lay out: the slots already match the pages, or in single-page mode a page
        // is already shown.
        if (N == static_cast<int>(ContinuousMode ? Slots.size() : (Page >= 1 ? N : 0)) && Page >= 1) {
            UpdateControls();
            return;
        }
        // For the first page: page 1, a fitted zoom and a repaint. Later pages keep the scroll
        // position, which the new range could otherwise move.
        const bool First = Page == 0 && N > 0;
        if (First) Page = 1;
        const int H = View ? View->verticalScrollBar()->value() : 0;
        if (First) ComputeFitZoom();
        // The new pages lie below the old ones: repaint only when they come into sight.
        const bool InSight = First || !ContinuousMode || !View || ContentH <= H + ViewportSize().height();
        Layout(InSight);
        if (View && !First) View->verticalScrollBar()->setValue(H);
        UpdateControls();
    }

    void UpdateControls()
    {
        const int N = PageCount();
        Syncing = true;
        if (PageEdit) {
            // Not while the user is typing a page number there.
            if (!PageEdit->hasFocus()) PageEdit->setText(Page > 0 ? QString::number(Page) : QString());
            PageEdit->setEnabled(N > 0);
        }
        // " …" marks a total that is still growing.
        const QString Total = Number(N) + (Work == wkProducing ? QStringLiteral(" …") : QString());
        if (PageTotal) PageTotal->setText(QStringLiteral("/ ") + Total);
        const int Z = static_cast<int>(std::lround(ZoomPercent));
        if (ZoomBox && !ZoomBox->lineEdit()->hasFocus()) ZoomBox->setEditText(QStringLiteral("%1 %").arg(Z));
        if (StatusPage) StatusPage->setText(N > 0 ? QObject::tr("Page %1 of %2").arg(Number(Page), Total) : QString());
        if (StatusZoom) StatusZoom->setText(QStringLiteral("%1 %").arg(Z));
        if (ActFitPage) ActFitPage->setChecked(State == zsFitPage);
        if (ActFitWidth) ActFitWidth->setChecked(State == zsFitWidth);
        if (ActContinuous) ActContinuous->setChecked(ContinuousMode);
        if (Thumbs) Thumbs->Sync();
        // Keeps the current page selected and in view among the thumbnails while they are shown.
        if (Side && Side->isVisible() && Thumbs && Page >= 1 && Page <= Thumbs->rowCount(QModelIndex())) {
            const QModelIndex I = Thumbs->index(Page - 1);
            if (Side->currentIndex() != I) {
                Side->setCurrentIndex(I);
                Side->scrollTo(I);
            }
        }
        auto Enable = [](const QPointer<QAction>& A, bool On) {
            if (A) A->setEnabled(On);
        };
        Enable(ActFirst, Page > 1);
        Enable(ActPrior, Page > 1);
        Enable(ActNext, Page < N);
        Enable(ActLast, Page < N);
        // Printing needs the report, which is produced again, and the window's own pages; saving
        // needs only the pages. Neither is possible while other work runs.
        Enable(ActPrint, Report != nullptr && Printer && Work == wkNone);
        Enable(ActSave, Printer && N > 0 && Work == wkNone);
        // Half a percent of slack, so a zoom of 799.7 counts as the maximum.
        Enable(ActZoomIn, ZoomPercent < MaxZoom - 0.5);
        Enable(ActZoomOut, ZoomPercent > MinZoom + 0.5);
        Syncing = false;
    }

    // ---- painting ----

    void Paint(QPainter& P, const QRect& Exposed)
    {
        // This fill replaces the background that the viewport does not paint itself.
        P.fillRect(Exposed, View->palette().color(QPalette::Dark));
        if (Slots.empty()) {
            if (Work == wkProducing) {
                P.setPen(View->palette().color(QPalette::BrightText));
                P.drawText(View->viewport()->rect(), Qt::AlignCenter, WorkText);
            }
            return;
        }
        const QPoint O = Origin();
        // The exposed rows in content coordinates; in continuous mode painting starts at the slot
        // there and stops at the first slot that starts below.
        const long long Top = Exposed.top() - O.y(), Bottom = Exposed.bottom() + 1 - O.y();
        for (size_t I = ContinuousMode ? SlotAt(Top) : 0; I < Slots.size(); ++I) {
            const TSlot& S = Slots[I];
            if (S.Top >= Bottom) break;
            const auto Pg = PageAt(NumberOfSlot(I));
            if (!Pg) continue;
            const QRect Paper(O.x() + S.Left, static_cast<int>(O.y() + S.Top), S.Width, S.Height);
            // A shadow 3 pixels down and to the right, under the paper.
            P.fillRect(Paper.translated(3, 3), QColor(0x40, 0x40, 0x40));
            P.fillRect(Paper, Qt::white);
            const QRect Clip = Paper & Exposed;
            if (Clip.isEmpty()) continue;
            P.save();
            P.setClipRect(Clip);
            P.translate(Paper.topLeft());
            // Replays the page's drawing, clipped to the exposed part of its paper, from the
            // paper's corner at the page's scale.
            graphics_qt::ReplayPage(*Pg, P, ScaleOf(*Pg));
            P.restore();
        }
    }

    // ---- zoom ----

    void SetZoomState(TQRZoomState S, double Percent)
    {
        State = S;
        // The fit states keep the percent until ComputeFitZoom in Relayout replaces it.
        if (S == zsPercent) ZoomPercent = std::clamp(Percent, MinZoom, MaxZoom);
        Relayout();
    }

    // Zooms keeping the content under viewport point At where it is.
    void ZoomAbout(double Percent, QPoint At)
    {
        // Without pages there is no point to keep, so this is a plain zoom.
        if (Slots.empty() || !View) return SetZoomState(zsPercent, Percent);
        const QPoint O = Origin();
        const long long Cx = At.x() - O.x(), Cy = At.y() - O.y();
        const size_t I = ContinuousMode ? SlotAt(Cy) : 0;
        const TSlot Before = Slots[I];
        // Fx and Fy are where the point lies within its page, as fractions. At 100 %, a point half
        // across a page 794 wide gives Fx 0.5. At 200 % the page is 1588 wide, the point lands 794
        // into it, and the view scrolls so that it stays under At.
        const double Fx = (Cx - Before.Left) / static_cast<double>(Before.Width);
        const double Fy = (Cy - Before.Top) / static_cast<double>(Before.Height);
        State = zsPercent;
        ZoomPercent = std::clamp(Percent, MinZoom, MaxZoom);
        Layout();
        const TSlot& After = Slots[I];
        const QSize V = ViewportSize();
        const double Nx = After.Left + Fx * After.Width, Ny = After.Top + Fy * After.Height;
        Syncing = true;
        // Content that fits is centred, not scrolled, so its scroll bar is left alone.
        if (ContentW >= V.width()) View->horizontalScrollBar()->setValue(static_cast<int>(std::lround(Nx - At.x())));
        if (ContentH >= V.height())
            View->verticalScrollBar()->setValue(static_cast<int>(std::min<double>(std::lround(Ny - At.y()), INT_MAX)));
        Syncing = false;
        // Runs after Syncing is cleared, so Page follows the new position.
        TrackPage();
        UpdateControls();
    }

    bool Wheel(QWheelEvent* E)
    {
        if (PageCount() == 0 || !View) return false;
        const int Dy = E->angleDelta().y();
        if (E->modifiers() & Qt::ControlModifier) {
            // A Ctrl wheel with no vertical turn is used up, not scrolled.
            if (Dy == 0) return true;
            // A factor of 1.25 per notch of 120: one notch up turns 100 % into 125 %, and one
            // notch down turns it into 80 %.
            const double Factor = std::pow(1.25, Dy / 120.0);
            ZoomAbout(ZoomPercent * Factor, E->position().toPoint());
            SaveZoomSetting();
            return true;
        }
        // Continuous pages scroll as one area.
        if (ContinuousMode) return false;
        // One page at a time: past the top or bottom edge the wheel turns the page.
        QScrollBar* V = View->verticalScrollBar();
        // Turning the wheel down at the bottom goes to the next page's top; turning it up at the
        // top goes to the previous page's bottom.
        if (Dy < 0 && V->value() >= V->maximum() && Page < PageCount()) {
            GoTo(Page + 1);
            return true;
        }
        if (Dy > 0 && V->value() <= V->minimum() && Page > 1) {
            GoTo(Page - 1, true);
            return true;
        }
        return false;
    }

    // ---- work with progress ----

    void ShowWork(bool On)
    {
        if (WorkLabel) WorkLabel->setVisible(On);
        if (WorkBar) WorkBar->setVisible(On);
        if (CancelButton) CancelButton->setVisible(On);
    }

    void SetWork(const QString& Text, long long Done, long long Total)
    {
        WorkText = Text;
        if (WorkLabel) WorkLabel->setText(Text);
        if (WorkBar) {
            // No total gives a busy bar; totals above the int range are clamped, and so is Done.
            if (Total > 0) {
                WorkBar->setRange(0, static_cast<int>(std::min<long long>(Total, INT_MAX)));
                WorkBar->setValue(static_cast<int>(std::clamp<long long>(Done, 0, WorkBar->maximum())));
            } else {
                WorkBar->setRange(0, 0);
            }
        }
    }

    // Handles the events waiting when a slice has passed (or Now).
    void Breathe(bool Now = false)
    {
        const auto T = Clock::now();
        // At most once a slice unless Now is set. LastSlice is set again after processEvents, so
        // the time spent handling events does not count.
        if (!Now && T - LastSlice < Slice) return;
        LastSlice = T;
        QCoreApplication::processEvents();
        LastSlice = Clock::now();
    }

    // Between the bands of the window's production or print.
    void Idle(TCustomQuickRep& R)
    {
        // Idle handlers receive every report's idle calls; only this window's report is handled.
        if (&R != Report) return;
        // Termination, or a window closed while it produces, stops the work; Cancel is then called
        // on every later call.
        if (Application->Terminated() || (Work == wkProducing && !Self.Visible())) CancelAsked = true;
        if (CancelAsked) {
            R.Cancel();
            return;
        }
        const bool FirstPage = Work == wkProducing && Page == 0 && PageCount() > 0;
        const bool NewPhase = LastKind != R.ProductionKind();
        // The first page to show and a change of production kind (from counting to pages, say)
        // update at once; otherwise updates come once a slice.
        if (!FirstPage && !NewPhase && Clock::now() - LastSlice < Slice) return;
        LastKind = R.ProductionKind();
        const int N = R.PageNumber();
        const bool Counting = R.ProductionKind() == pkCount;
        const QString Printing = Work == wkPrinting ? QObject::tr("Printing: ") : QString();
        // Counting shows the records read; with counted pages it shows pages of the count;
        // otherwise it shows records.
        if (Counting)
            SetWork(Printing + QObject::tr("Counting pages… %1").arg(Number(N)), R.GetRecordNumber(),
                    R.DataSet() ? R.DataSet()->RecordCount() : 0);
        else if (R.CountedPages() > 0)
            SetWork(Printing + QObject::tr("Page %1 of %2").arg(Number(N), Number(R.CountedPages())), N,
                    R.CountedPages());
        else
            SetWork(Printing + QObject::tr("Page %1").arg(Number(N)), R.GetRecordNumber(),
                    R.DataSet() ? R.DataSet()->RecordCount() : 0);
        if (Work == wkProducing) PagesGrew();
        if (Slots.empty() && View) View->viewport()->update();
        // Events are handled here, the Cancel button's among them, so CancelAsked is checked
        // again.
        Breathe(true);
        if (CancelAsked) R.Cancel();
    }

    // After each page a save or a print has drawn.
    bool OutputProgress(const QString& What, int Done, int Total)
    {
        if (Application->Terminated()) CancelAsked = true;
        // The last page always reports, so the bar ends full; returning false stops the output.
        if (Clock::now() - LastSlice >= Slice || Done == Total) {
            SetWork(What.arg(Number(Done), Number(Total)), Done, Total);
            Breathe(true);
        }
        return !CancelAsked;
    }

    // Runs Fn as work with progress in the status bar, Cancel, and the other windows locked.
    void RunWork(TWork Kind, const std::function<void()>& Fn)
    {
        Work = Kind;
        // Each run starts uncancelled, and as a new phase so that the first slice updates.
        CancelAsked = false;
        LastKind = -1;
        // The progress window leaves this report's progress to the status bar.
        WorkingPreview() = &Self;
        ShowWork(true);
        UpdateControls();
        LastSlice = Clock::now();
        // Lives until RunWork returns or throws.
        TInputGuard Guard(forms_qt::WindowOf(Self));
        auto Done = [&] {
            if (WorkingPreview() == &Self) WorkingPreview() = nullptr;
            Work = wkNone;
            ShowWork(false);
        };
        try {
            // Handles events once first, so the status bar shows before Fn's first slice.
            Breathe(true);
            Fn();
        } catch (...) {
            Done();
            UpdateControls();
            throw;
        }
        Done();
        UpdateControls();
    }

    void Detach()
    {
        // The widgets belong to the form's window, and the base parts outlive FImpl when the
        // preview is destroyed. Clearing the callbacks and cutting the connections keeps late
        // paints, resizes, signals and thumbnail requests from reaching the destroyed state.
        if (View) {
            View->Paint = nullptr;
            View->Wheel = nullptr;
            View->Scrolled = nullptr;
            View->Resized = nullptr;
        }
        for (auto& A : Actions)
            if (A) A->disconnect();
        if (PageEdit) PageEdit->disconnect();
        if (ZoomBox) ZoomBox->disconnect();
        if (CancelButton) CancelButton->disconnect();
        if (Thumbs) {
            Thumbs->Count = nullptr;
            Thumbs->PageAt = nullptr;
        }
    }
};

const TClassInfo& TQRStandardPreview::StaticClass()
{
    // Registered with TForm as its base class.
    static const TClassInfo Info = TClassBuilder<TQRStandardPreview>("TQRStandardPreview", &TForm::StaticClass());
    return Info;
}

TQRStandardPreview::TQRStandardPreview(TComponent* AOwner) : TForm(AOwner), FImpl(std::make_unique<TImpl>(*this))
{
    // A caption, a centred and maximised window, and an 800 by 600 normal size, until a report
    // supplies its title.
    SetCaption("Preview");
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 800, 600);
    SetWindowState(wsMaximized);
    // The settings are read before the window exists, so CreateWidget's first layout uses them.
    FImpl->LoadSettings();
}

TQRStandardPreview::~TQRStandardPreview()
{
    // A preview destroyed during its work must not stay the working one for the progress window.
    if (WorkingPreview() == this) WorkingPreview() = nullptr;
    // Gives the pages back to the report before the callbacks are cut.
    ReleaseReport();
    FImpl->Detach();
}

void TQRStandardPreview::CreateWidget(forms_detail::TWidgetHandle* ParentHandle)
{
    // The base class makes the window; everything else goes inside it.
    TForm::CreateWidget(ParentHandle);
    QWidget* W = forms_qt::WindowOf(*this);
    TImpl& I = *FImpl;

    auto* Layout = new QVBoxLayout(W);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    // The toolbar takes no focus, so the pages keep it.
    I.Bar = new QToolBar(W);
    I.Bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    I.Bar->setFocusPolicy(Qt::NoFocus);
    Layout->addWidget(I.Bar);
    I.View = new TPageView(W);
    // The callbacks reach the state through FImpl, and Detach cuts them off from it.
    I.View->Paint = [this](QPainter& P, const QRect& R) { FImpl->Paint(P, R); };
    I.View->Wheel = [this](QWheelEvent* E) { return FImpl->Wheel(E); };
    I.View->Scrolled = [this] { FImpl->TrackPage(); };
    // The fit states refit on resize; a percent zoom only lays the pages out again.
    I.View->Resized = [this] {
        if (FImpl->State != zsPercent)
            FImpl->Relayout();
        else
            FImpl->Layout();
    };
    auto* Middle = new QHBoxLayout();
    Middle->setContentsMargins(0, 0, 0, 0);
    Middle->setSpacing(0);
    // Parented to the window, so it is destroyed with it.
    I.Thumbs = new TThumbnails();
    I.Thumbs->setParent(W);
    I.Thumbs->Count = [this] { return FImpl->PageCount(); };
    I.Thumbs->PageAt = [this](int N) { return FImpl->PageAt(N); };
    I.Side = new QListView(W);
    I.Side->setModel(I.Thumbs);
    I.Side->setUniformItemSizes(true);
    // Leaves room for icons up to twice as high as they are wide.
    I.Side->setIconSize(QSize(TThumbnails::Width, TThumbnails::Width * 2));
    I.Side->setViewMode(QListView::IconMode);
    I.Side->setFlow(QListView::TopToBottom);
    I.Side->setWrapping(false);
    I.Side->setMovement(QListView::Static);
    I.Side->setFixedWidth(TThumbnails::Width + 40);
    I.Side->setFocusPolicy(Qt::NoFocus);
    I.Side->setBackgroundRole(QPalette::Dark);
    I.Side->setVisible(false);
    // Ignored while Syncing; otherwise a click goes to that page.
    QObject::connect(I.Side, &QListView::clicked, W, [this](const QModelIndex& Index) {
        if (!FImpl->Syncing) SetPageNumber(Index.row() + 1);
    });
    Middle->addWidget(I.Side);
    Middle->addWidget(I.View, 1);
    Layout->addLayout(Middle, 1);
    auto* Status = new QStatusBar(W);
    Status->setSizeGripEnabled(false);
    I.StatusPage = new QLabel(Status);
    Status->addWidget(I.StatusPage, 1);
    I.WorkLabel = new QLabel(Status);
    I.WorkBar = new QProgressBar(Status);
    I.WorkBar->setMaximumWidth(220);
    I.WorkBar->setTextVisible(false);
    I.CancelButton = new QPushButton(QObject::tr("Cancel"), Status);
    I.CancelButton->setFocusPolicy(Qt::NoFocus);
    // Cancel stops whatever work is running.
    QObject::connect(I.CancelButton, &QPushButton::clicked, W, [this] { Cancel(); });
    Status->addPermanentWidget(I.WorkLabel);
    Status->addPermanentWidget(I.WorkBar);
    Status->addPermanentWidget(I.CancelButton);
    I.StatusZoom = new QLabel(Status);
    // Wide enough for the widest zoom text, so the status bar does not shift.
    I.StatusZoom->setMinimumWidth(I.StatusZoom->fontMetrics().horizontalAdvance(QStringLiteral(" 800 % ")));
    I.StatusZoom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Status->addPermanentWidget(I.StatusZoom);
    Layout->addWidget(Status);
    // The work widgets show only during RunWork.
    I.ShowWork(false);

    // Each action runs inside the application's handler: an error is shown and the window stays.
    // A user's choice of zoom mode or scrolling is kept for the next window.
    auto Add = [&](const QString& Text, const QIcon& Icon, std::initializer_list<QKeySequence> Keys,
                   std::function<void()> Fn, bool OnBar = true) {
        // Owned by the window; its shortcuts work anywhere in the window, and the tooltip lists
        // them.
        auto* A = new QAction(Icon, Text, W);
        A->setShortcuts(QList<QKeySequence>(Keys));
        A->setToolTip(Tip(Text, A->shortcuts()));
        A->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(A, &QAction::triggered, W, [this, Fn] { Application->Dispatch(this, Fn); });
        W->addAction(A);
        if (OnBar) {
            I.Bar->addAction(A);
            // The pages keep the focus (arrow keys scroll them); the buttons take none.
            if (QWidget* Button = I.Bar->widgetForAction(A)) Button->setFocusPolicy(Qt::NoFocus);
        }
        // Kept so that Detach can disconnect it.
        I.Actions.push_back(A);
        return A;
    };
    const QPalette Pal = W->palette();
    QStyle* St = W->style();
    // Stores the zoom state after each zoom action the user triggers.
    auto Chosen = [this] { FImpl->SaveZoomSetting(); };
    I.ActFitPage = Add(QObject::tr("Fit page"), ThemeIcon("zoom-fit-best", OwnIcon(TIcon::FitPage, Pal)),
                       {QKeySequence(Qt::CTRL | Qt::Key_1)}, [this, Chosen] {
                           ZoomToFit();
                           Chosen();
                       });
    I.ActFitWidth = Add(QObject::tr("Fit width"), ThemeIcon("zoom-fit-width", OwnIcon(TIcon::FitWidth, Pal)),
                        {QKeySequence(Qt::CTRL | Qt::Key_2)}, [this, Chosen] {
                            ZoomToWidth();
                            Chosen();
                        });
    I.ActFitPage->setCheckable(true);
    I.ActFitWidth->setCheckable(true);
    I.ActZoomOut = Add(QObject::tr("Zoom out"), ThemeIcon("zoom-out", OwnIcon(TIcon::ZoomOut, Pal)),
                       {QKeySequence::ZoomOut}, [this, Chosen] {
                           ZoomOut();
                           Chosen();
                       });
    I.ZoomBox = new QComboBox(W);
    // Editable, but typed text is never added as an item. The first two items are the fit states,
    // followed by each zoom step as "10 %" and so on.
    I.ZoomBox->setEditable(true);
    I.ZoomBox->setInsertPolicy(QComboBox::NoInsert);
    I.ZoomBox->setFocusPolicy(Qt::ClickFocus);
    I.ZoomBox->setToolTip(QObject::tr("Zoom: choose, or type a value in percent and press Enter"));
    I.ZoomBox->addItem(QObject::tr("Fit page"));
    I.ZoomBox->addItem(QObject::tr("Fit width"));
    for (int Step : ZoomSteps) I.ZoomBox->addItem(QStringLiteral("%1 %").arg(Step));
    I.ZoomBox->setMinimumContentsLength(8);
    auto ApplyZoomText = [this](const QString& Text) {
        if (FImpl->Syncing) return;
        if (FImpl->View) FImpl->View->setFocus();
        // Only a text that SetZoomText accepts is kept for the next window.
        if (SetZoomText(Text.toStdString())) FImpl->SaveZoomSetting();
        FImpl->UpdateControls();  // a text it does not know: back to the zoom there is
    };
    // A choice from the list and Enter in the edit both apply the text.
    QObject::connect(I.ZoomBox, &QComboBox::textActivated, W, ApplyZoomText);
    QObject::connect(I.ZoomBox->lineEdit(), &QLineEdit::returnPressed, W,
                     [this, ApplyZoomText] { ApplyZoomText(FImpl->ZoomBox->lineEdit()->text()); });
    I.Bar->addWidget(I.ZoomBox);
    I.ActZoomIn = Add(QObject::tr("Zoom in"), ThemeIcon("zoom-in", OwnIcon(TIcon::ZoomIn, Pal)),
                      {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}, [this, Chosen] {
                          ZoomIn();
                          Chosen();
                      });
    Add(
        QObject::tr("Actual size"), QIcon(), {QKeySequence(Qt::CTRL | Qt::Key_0)},
        [this, Chosen] {
            Zoom100();
            Chosen();
        },
        false);
    I.Bar->addSeparator();
    I.ActFirst = Add(QObject::tr("First page"), St->standardIcon(QStyle::SP_MediaSkipBackward),
                     {QKeySequence(Qt::Key_Home)}, [this] { FirstPage(); });
    I.ActPrior = Add(QObject::tr("Previous page"), St->standardIcon(QStyle::SP_ArrowBack),
                     {QKeySequence(Qt::Key_PageUp)}, [this] { PriorPage(); });
    I.PageEdit = new QLineEdit(W);
    I.PageEdit->setAlignment(Qt::AlignRight);
    // Whole numbers; one past the last page goes to the last.
    I.PageEdit->setValidator(new QIntValidator(1, 999999999, I.PageEdit));
    I.PageEdit->setFocusPolicy(Qt::ClickFocus);
    I.PageEdit->setMaximumWidth(I.PageEdit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 10);
    I.PageEdit->setToolTip(QObject::tr("Page number: type one and press Enter"));
    QObject::connect(I.PageEdit, &QLineEdit::returnPressed, W, [this] {
        bool Ok = false;
        // On Enter, goes to the typed page (GoTo clamps it), then drops focus so UpdateControls
        // may rewrite the number, and gives focus back to the pages.
        const int N = FImpl->PageEdit->text().toInt(&Ok);
        if (Ok) SetPageNumber(N);
        FImpl->PageEdit->clearFocus();
        FImpl->UpdateControls();
        if (FImpl->View) FImpl->View->setFocus();
    });
    // Leaving the edit without Enter restores the page shown.
    QObject::connect(I.PageEdit, &QLineEdit::editingFinished, W, [this] { FImpl->UpdateControls(); });
    I.Bar->addWidget(I.PageEdit);
    I.PageTotal = new QLabel(W);
    I.PageTotal->setContentsMargins(4, 0, 4, 0);
    I.Bar->addWidget(I.PageTotal);
    I.ActNext = Add(QObject::tr("Next page"), St->standardIcon(QStyle::SP_ArrowForward),
                    {QKeySequence(Qt::Key_PageDown)}, [this] { NextPage(); });
    I.ActLast = Add(QObject::tr("Last page"), St->standardIcon(QStyle::SP_MediaSkipForward),
                    {QKeySequence(Qt::Key_End)}, [this] { LastPage(); });
    I.ActContinuous = Add(QObject::tr("Continuous scrolling"), OwnIcon(TIcon::Continuous, Pal),
                          {QKeySequence(Qt::CTRL | Qt::Key_M)}, [this] {
                              // Toggled, and kept for the next window.
                              SetContinuous(!Continuous());
                              Settings()->setValue(QStringLiteral("Continuous"), Continuous());
                          });
    I.ActContinuous->setCheckable(true);
    I.ActThumbnails = Add(QObject::tr("Page thumbnails"), St->standardIcon(QStyle::SP_FileDialogListView),
                          {QKeySequence(Qt::CTRL | Qt::Key_T)}, [this] {
                              // Shows or hides the thumbnails and keeps the choice for the next
                              // window; UpdateControls then selects the page shown.
                              const bool On = !FImpl->Side->isVisible();
                              FImpl->Side->setVisible(On);
                              FImpl->ActThumbnails->setChecked(On);
                              Settings()->setValue(QStringLiteral("Thumbnails"), On);
                              FImpl->UpdateControls();
                          });
    I.ActThumbnails->setCheckable(true);
    // Restores the last choice.
    if (Settings()->value(QStringLiteral("Thumbnails"), false).toBool()) {
        I.Side->setVisible(true);
        I.ActThumbnails->setChecked(true);
    }
    I.Bar->addSeparator();
    I.ActPrint = Add(QObject::tr("Print"), ThemeIcon("document-print", OwnIcon(TIcon::Print, Pal)),
                     {QKeySequence::Print}, [this] { PrintReport(); });
    I.ActSave = Add(QObject::tr("Save as PDF, PNG or SVG"),
                    ThemeIcon("document-save-as", St->standardIcon(QStyle::SP_DialogSaveButton)), {QKeySequence::Save},
                    [this] { SaveReport(); });
    I.Bar->addSeparator();
    Add(QObject::tr("Close"), St->standardIcon(QStyle::SP_DialogCloseButton), {QKeySequence(Qt::Key_Escape)},
        [this] { Close(); });
    // The first layout, which also fills the controls from the state.
    I.Relayout();
}

void TQRStandardPreview::UpdateWidget()
{
    TForm::UpdateWidget();
    // Runs after each property change: a hidden window stops its work and ends the wait in Execute
    // or ExecuteLive.
    if (!Visible()) {
        // Closing the window stops what it does.
        if (FImpl->Work != TImpl::wkNone) FImpl->CancelAsked = true;
        if (FImpl->Loop) FImpl->Loop->Quit();
    }
}

void TQRStandardPreview::Notification(TComponent* AComponent, TOperation Operation)
{
    TForm::Notification(AComponent, Operation);
    // The report is being destroyed: the window's own pages stay, but during a live production the
    // report's printer pages can no longer be reached.
    if (Operation == opRemove && AComponent == FImpl->Report) {
        FImpl->Report = nullptr;
        FImpl->Relayout();
    }
}

void TQRStandardPreview::ShowReport(TCustomQuickRep& Report)
{
    // A report shown earlier gets its pages back first.
    ReleaseReport();
    std::unique_ptr<TQRPrinter> Pages = Report.TakeQRPrinter();
    if (!Pages)
        throw EInvalidOperation("The report " + Report.GetNamePath() + " holds no pages to preview: produce it first");
    FImpl->Printer = std::move(Pages);
    FImpl->Report = &Report;
    // Notification then clears Report if the report is destroyed while it is shown.
    Report.FreeNotification(this);
    SetCaption(Report.ReportTitle().empty() ? "Preview" : Report.ReportTitle());
    // Set before Show and the layout, which both use it.
    FImpl->Page = FImpl->PageCount() > 0 ? 1 : 0;
    OpenPreviews().push_back(this);
    Show();
    FImpl->Relayout(false);
    FImpl->GoTo(FImpl->Page);
    if (FImpl->View) FImpl->View->setFocus();
}

void TQRStandardPreview::Execute(TCustomQuickRep& Report)
{
    // The application is ending: no window, and the pages stay with the report.
    if (Application->Terminated()) return;
    ShowReport(Report);
    {
        forms_qt::TWaitLoop Loop;
        FImpl->Loop = &Loop;
        // Waits only while visible: for a window already hidden (by its OnShow, say), nothing
        // would quit the loop.
        if (Visible()) Loop.Exec();
        FImpl->Loop = nullptr;
    }
    // The window has closed: the report gets its pages back and the window is hidden.
    ReleaseReport();
    Hide();
}

void TQRStandardPreview::ExecuteLive(TCustomQuickRep& Report, const std::function<void()>& Produce)
{
    if (Application->Terminated()) return;
    ReleaseReport();
    TImpl& I = *FImpl;
    I.Report = &Report;
    Report.FreeNotification(this);
    SetCaption(Report.ReportTitle().empty() ? "Preview" : Report.ReportTitle());
    // Page stays 0 until the first page arrives, when PagesGrew shows it.
    I.Page = 0;
    OpenPreviews().push_back(this);
    I.WorkText = QObject::tr("Producing the report…");
    Show();
    if (I.View) I.View->setFocus();
    try {
        // Idle runs between the bands only inside this scope; the previous handler returns
        // afterwards, also on an error.
        TIdleScope Idle([this](TCustomQuickRep& R) { FImpl->Idle(R); });
        I.RunWork(TImpl::wkProducing, [&] {
            // The first Breathe may already have asked to cancel (the window closed, or the
            // application is ending), and then nothing is produced.
            if (I.CancelAsked) return;
            Produce();
        });
    } catch (...) {
        // On an error, the report gets back what is left and the window closes before the error
        // passes on.
        ReleaseReport();
        Hide();
        throw;
    }
    // The pages made (all of them, or those before a Cancel) are the window's now.
    if (I.Report && I.Report->QRPrinter() && I.Report->QRPrinter()->PageCount() > 0)
        I.Printer = I.Report->TakeQRPrinter();
    // Read now, because ReleaseReport below forgets the report.
    const bool Cancelled = I.Report && I.Report->Cancelled();
    // No wait when nothing was produced, the window has closed or the application is ending.
    if (!I.Printer || !Visible() || Application->Terminated()) {
        ReleaseReport();
        Hide();
        return;
    }
    I.PagesGrew();  // the last page too; the view stays where the user has it
    // The status bar reads, for example, "Cancelled: 12 pages produced".
    if (Cancelled && I.StatusPage)
        I.StatusPage->setText(QObject::tr("Cancelled: %1 pages produced").arg(Number(I.PageCount())));
    {
        forms_qt::TWaitLoop Loop;
        I.Loop = &Loop;
        if (Visible()) Loop.Exec();
        I.Loop = nullptr;
    }
    ReleaseReport();
    Hide();
}

void TQRStandardPreview::ReleaseReport()
{
    auto& Open = OpenPreviews();
    // Removes every entry of this window.
    Open.erase(std::remove(Open.begin(), Open.end(), this), Open.end());
    if (TCustomQuickRep* R = FImpl->Report) {
        // Stops watching the report.
        R->RemoveFreeNotification(this);
        // A production since (a print from this window) left a newer printer with the report.
        if (!R->QRPrinter() && FImpl->Printer) R->SetQRPrinter(std::move(FImpl->Printer));
    }
    FImpl->Report = nullptr;
    FImpl->Printer.reset();
    FImpl->Page = 0;
    // A reset drops every row and every cached thumbnail of the pages just released.
    if (FImpl->Thumbs) FImpl->Thumbs->Sync(true);
    FImpl->Relayout(false);
}

TCustomQuickRep* TQRStandardPreview::Report() const { return FImpl->Report; }

const TQRPrinter* TQRStandardPreview::QRPrinter() const { return FImpl->Source(); }

bool TQRStandardPreview::Producing() const { return FImpl->Work == TImpl::wkProducing; }

// Producing does not count as busy.
bool TQRStandardPreview::Busy() const { return FImpl->Work == TImpl::wkSaving || FImpl->Work == TImpl::wkPrinting; }

void TQRStandardPreview::Cancel()
{
    if (FImpl->Work == TImpl::wkNone) return;
    FImpl->CancelAsked = true;
    // The report is cancelled only while it produces; otherwise the flag alone stops a save or a
    // print.
    if (FImpl->Report && FImpl->Report->State() != qrIdle) FImpl->Report->Cancel();
}

int TQRStandardPreview::PageCount() const { return FImpl->PageCount(); }

int TQRStandardPreview::PageNumber() const { return FImpl->Page; }

void TQRStandardPreview::SetPageNumber(int Value) { FImpl->GoTo(Value); }

void TQRStandardPreview::FirstPage() { FImpl->GoTo(1); }

// On page 1, GoTo(0) is clamped back to 1.
void TQRStandardPreview::PriorPage() { FImpl->GoTo(FImpl->Page - 1); }

void TQRStandardPreview::NextPage() { FImpl->GoTo(FImpl->Page + 1); }

void TQRStandardPreview::LastPage() { FImpl->GoTo(PageCount()); }

// The page's paper in viewport pixels, or an empty rectangle when the page has no slot. The top is
// clamped to half the int range so that adding the height cannot overflow.
TRect TQRStandardPreview::PageRect(int Number) const
{
    const TImpl::TSlot* S = FImpl->SlotOf(Number);
    if (!S) return TRect{0, 0, 0, 0};
    const QPoint O = FImpl->Origin();
    const int L = O.x() + S->Left,
              T = static_cast<int>(std::clamp<long long>(O.y() + S->Top, INT_MIN / 2, INT_MAX / 2));
    return Rect(L, T, L + S->Width, T + S->Height);
}

bool TQRStandardPreview::Continuous() const { return FImpl->ContinuousMode; }

void TQRStandardPreview::SetContinuous(bool Value)
{
    // Setting the same mode again changes nothing.
    if (Value == FImpl->ContinuousMode) return;
    FImpl->ContinuousMode = Value;
    const int Keep = FImpl->Page;
    // Lays the pages out in the new mode, then goes back to the page shown before.
    FImpl->Relayout(false);
    FImpl->GoTo(Keep);
}

TQRZoomState TQRStandardPreview::ZoomState() const { return FImpl->State; }

// Rounded: 60.1 % reads as 60.
int TQRStandardPreview::Zoom() const { return static_cast<int>(std::lround(FImpl->ZoomPercent)); }

void TQRStandardPreview::SetZoom(int Percent) { FImpl->SetZoomState(zsPercent, Percent); }

bool TQRStandardPreview::SetZoomText(const std::string& Text)
{
    // Case and spaces do not count, whether around or inside the text: "Fit Page", "150 %" and
    // "150%" are all accepted, and "87.5" gives 87.5 %.
    QString T = QString::fromStdString(Text).trimmed().toLower();
    T.remove(QLatin1Char(' '));
    if (T == QLatin1String("fitpage")) {
        ZoomToFit();
        return true;
    }
    if (T == QLatin1String("fitwidth")) {
        ZoomToWidth();
        return true;
    }
    if (T.endsWith(QLatin1Char('%'))) T.chop(1);
    bool Ok = false;
    const double V = T.toDouble(&Ok);
    // Text that is not a number, or is infinite, zero or negative, returns false and leaves the
    // zoom unchanged. Large values are clamped later, 5000 to 800.
    if (!Ok || !std::isfinite(V) || V <= 0) return false;
    FImpl->SetZoomState(zsPercent, V);
    return true;
}

void TQRStandardPreview::ZoomAt(int Percent, int X, int Y) { FImpl->ZoomAbout(Percent, QPoint(X, Y)); }

// The percent is passed only to fill the argument; the fit replaces it.
void TQRStandardPreview::ZoomToFit() { FImpl->SetZoomState(zsFitPage, FImpl->ZoomPercent); }

void TQRStandardPreview::ZoomToWidth() { FImpl->SetZoomState(zsFitWidth, FImpl->ZoomPercent); }

void TQRStandardPreview::Zoom100() { SetZoom(100); }

void TQRStandardPreview::ZoomIn()
{
    // Takes the next step above the zoom by more than half a percent: 100 goes to 125, and so does
    // 99.7. At 800 the zoom stays at 800.
    const double Z = FImpl->ZoomPercent;
    for (int Step : ZoomSteps)
        if (Step > Z + 0.5) {
            SetZoom(Step);
            return;
        }
    SetZoom(static_cast<int>(MaxZoom));
}

void TQRStandardPreview::ZoomOut()
{
    // Steps backwards: 60.1 goes to 50, and at 10.5 or below the zoom goes to 10.
    const double Z = FImpl->ZoomPercent;
    for (auto It = std::rbegin(ZoomSteps); It != std::rend(ZoomSteps); ++It)
        if (*It < Z - 0.5) {
            SetZoom(*It);
            return;
        }
    SetZoom(static_cast<int>(MinZoom));
}

int TQRStandardPreview::PngResolution() const { return FImpl->PngDpi; }

void TQRStandardPreview::SetPngResolution(int Dpi)
{
    // Clamped and kept for the next window: 1200 becomes 600.
    FImpl->PngDpi = std::clamp(Dpi, 72, 600);
    Settings()->setValue(QStringLiteral("PngResolution"), FImpl->PngDpi);
}

void TQRStandardPreview::PrintReport()
{
    TCustomQuickRep* R = FImpl->Report;
    // Nothing to print, or other work running: no dialog is shown.
    if (!R || PageCount() == 0 || FImpl->Work != TImpl::wkNone) return;
    TQRPrinterSettings Chosen;
    // The dialog edits a copy of the report's settings.
    Chosen.Assign(R->PrinterSettings());
    const bool Ok = PrintSetupHook() ? PrintSetupHook()(*this, Chosen) : SystemPrintDialog(*this, Chosen);
    // The dialog handles events, so the report may have been destroyed in the meantime.
    if (!Ok || !FImpl->Report) return;
    TQRPrinterSettings Saved;
    Saved.Assign(R->PrinterSettings());
    // The chosen settings apply to this print only; Restore puts the report's own settings back
    // afterwards.
    R->PrinterSettings().Assign(Chosen);
    auto Restore = [&] {
        if (FImpl->Report) R->PrinterSettings().Assign(Saved);
    };
    try {
        // Idle calls and output progress report to this window for the length of the print.
        TIdleScope Idle([this](TCustomQuickRep& Rep) { FImpl->Idle(Rep); });
        TOutputProgressScope Progress([this](int Done, int Total) {
            return FImpl->OutputProgress(QObject::tr("Printing page %1 of %2"), Done, Total);
        });
        // The report library's own print: a new production into the chosen printer.
        FImpl->RunWork(TImpl::wkPrinting, [&] { R->TCustomQuickRep::Print(); });
    } catch (const EOutputCancelled&) {
        // A cancelled print is not an error; the status bar says so.
        Restore();
        if (FImpl->StatusPage) FImpl->StatusPage->setText(QObject::tr("Printing cancelled"));
        return;
    } catch (...) {
        Restore();
        throw;
    }
    Restore();
}

void TQRStandardPreview::SaveReport()
{
    // Saving needs the window's own pages and no other work running.
    if (PageCount() == 0 || !FImpl->Printer || FImpl->Work != TImpl::wkNone) return;
    std::string Suggested = FImpl->Printer->Title();
    // Characters that file names reject are replaced: "Sales: Q1/Q2" suggests "Sales_ Q1_Q2.pdf",
    // and a report with no title suggests "report.pdf".
    for (char& C : Suggested)
        if (C == '/' || C == '\\' || C == ':' || C == '*' || C == '?' || C == '"' || C == '<' || C == '>' || C == '|')
            C = '_';
    if (Suggested.empty()) Suggested = "report";
    Suggested += ".pdf";
    // A hook, when one is set, replaces the dialog; an empty name means cancel.
    const std::string Name = SaveDialogHook() ? SaveDialogHook()(*this, Suggested) : SystemSaveDialog(*this, Suggested);
    if (Name.empty()) return;
    // The folder is kept before writing, so it is kept even when the save then fails.
    Settings()->setValue(QStringLiteral("LastFolder"), QFileInfo(forms_qt::ToQString(Name)).absolutePath());
    try {
        SaveToFile(Name);
    } catch (const EOutputCancelled&) {
        if (FImpl->StatusPage) FImpl->StatusPage->setText(QObject::tr("Saving cancelled: nothing was written"));
    }
}

void TQRStandardPreview::SaveToFile(const std::string& FileName)
{
    // All checks come before any work: no pages, a name that does not end in .pdf, .png or .svg
    // (in any case), or work already running throws EOutputError.
    if (PageCount() == 0 || !FImpl->Printer)
        throw EOutputError("Cannot save '" + FileName + "': the preview shows no pages");
    const std::string Ext = LowerExtension(FileName);
    if (Ext != ".pdf" && Ext != ".png" && Ext != ".svg")
        throw EOutputError("Cannot save '" + FileName + "': the name should end in .pdf, .png or .svg");
    if (FImpl->Work != TImpl::wkNone) throw EOutputError("Cannot save '" + FileName + "' while the preview is busy");
    // Reports each page written to the status bar, and returns false after Cancel so the export
    // stops.
    TOutputProgressScope Progress([this](int Done, int Total) {
        return FImpl->OutputProgress(QObject::tr("Saving page %1 of %2"), Done, Total);
    });
    FImpl->RunWork(TImpl::wkSaving, [&] {
        if (Ext == ".pdf")
            FImpl->Printer->ExportPdf(FileName);
        else if (Ext == ".png")
            FImpl->Printer->ExportPng(FileName, FImpl->PngDpi);
        else
            FImpl->Printer->ExportSvg(FileName);
    });
}

// ---- handlers -------------------------------------------------------------------------------

void SetQRPrintSetupHook(TQRPrintSetupHook Hook) { PrintSetupHook() = std::move(Hook); }

void SetQRSaveDialogHook(TQRSaveDialogHook Hook) { SaveDialogHook() = std::move(Hook); }

void SetQRPreviewSettingsFile(const std::string& FileName) { SettingsFile() = FileName; }

// The preview opened most recently that still shows a report, or nullptr.
TQRStandardPreview* ActiveQRPreview() { return OpenPreviews().empty() ? nullptr : OpenPreviews().back(); }

void QRStandardPreview(TCustomQuickRep& Report)
{
    // A progress dialog left over from an earlier production closes first.
    ProgressWatch().FinishIfIdle();
    if (Application->Terminated()) return;
    // A window of its own with no owner, destroyed when the preview ends.
    TQRStandardPreview Preview(nullptr);
    Preview.Execute(Report);
}

void QRStandardLivePreview(TCustomQuickRep& Report, const std::function<void()>& Produce)
{
    ProgressWatch().FinishIfIdle();
    if (Application->Terminated()) return;
    TQRStandardPreview Preview(nullptr);
    Preview.ExecuteLive(Report, Produce);
}

// The report library then calls these for its previews and its progress.
void InstallQRStandardPreview()
{
    SetQRPreviewHandler(QRStandardPreview);
    SetQRLivePreviewHandler(QRStandardLivePreview);
    SetQRProgressHandler([](TCustomQuickRep& Report, int PageNumber, int64_t RecordNumber, int64_t RecordCount) {
        ProgressWatch().Progress(Report, PageNumber, RecordNumber, RecordCount);
    });
}

// Negative delays count as 0, so the dialog shows on the first call.
void SetQRProgressDelay(int Milliseconds) { ProgressDelay() = std::max(0, Milliseconds); }

bool QRProgressShowing()
{
    const TProgressWatch& W = ProgressWatch();
    // True while the dialog exists and is visible.
    return W.Dialog && W.Dialog->isVisible();
}

}  // namespace vela
