#include "QRPreview.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "FormsQt.h"
#include "GraphicsQt.h"

namespace vela {

namespace {

// ---- hooks and the list of open previews ----------------------------------------------------

TQRPrintSetupHook& PrintSetupHook()
{
    static TQRPrintSetupHook Hook;
    return Hook;
}

TQRSaveDialogHook& SaveDialogHook()
{
    static TQRSaveDialogHook Hook;
    return Hook;
}

std::vector<TQRStandardPreview*>& OpenPreviews()
{
    static std::vector<TQRStandardPreview*> List;
    return List;
}

constexpr int ZoomSteps[] = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400, 600, 800};
constexpr double MinZoom = 10, MaxZoom = 800;
constexpr int PageMargin = 12;  // grey around the paper, in screen pixels

// A widget that paints through a function (the page), and an event filter that calls one.
class TPaintWidget : public QWidget {
public:
    std::function<void(QPainter&, const QRect&)> Paint;

protected:
    void paintEvent(QPaintEvent* E) override
    {
        QPainter P(this);
        if (Paint) Paint(P, E->rect());
    }
};

class TEventFilter : public QObject {
public:
    std::function<bool(QObject*, QEvent*)> Filter;

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override { return Filter ? Filter(Watched, E) : false; }
};

std::string LowerExtension(const std::string& FileName)
{
    const size_t Slash = FileName.find_last_of('/');
    const size_t Dot = FileName.find_last_of('.');
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) return "";
    return LowerCase(FileName.substr(Dot));
}

// ---- the system's dialogs -------------------------------------------------------------------

bool SystemPrintDialog(TQRStandardPreview& Preview, TQRPrinterSettings& Settings)
{
    QPrinter Printer(QPrinter::HighResolution);
    if (!Settings.PrinterName.empty()) Printer.setPrinterName(forms_qt::ToQString(Settings.PrinterName));
    Printer.setCopyCount(std::max(1, Settings.Copies));
    if (Settings.FirstPage > 0 || Settings.LastPage > 0)
        Printer.setFromTo(std::max(1, Settings.FirstPage),
                          Settings.LastPage > 0 ? Settings.LastPage : Preview.PageCount());
    QPrintDialog Dialog(&Printer, forms_qt::WindowOf(Preview));
    Dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintCurrentPage);
    Dialog.setMinMax(1, std::max(1, Preview.PageCount()));
    if (Dialog.exec() != QDialog::Accepted) return false;
    Settings.PrinterName.clear();
    Settings.OutputFile.clear();
    if (Printer.outputFormat() == QPrinter::PdfFormat && !Printer.outputFileName().isEmpty())
        Settings.OutputFile = Printer.outputFileName().toStdString();
    else
        Settings.PrinterName = Printer.printerName().toStdString();
    Settings.Copies = Printer.copyCount();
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

std::string SystemSaveDialog(TQRStandardPreview& Preview, const std::string& Suggested)
{
    const QString Pdf = QObject::tr("PDF document (*.pdf)"), Png = QObject::tr("PNG images, one a page (*.png)"),
                  Svg = QObject::tr("SVG images, one a page (*.svg)");
    QString Selected = Pdf;
    QString Name =
        QFileDialog::getSaveFileName(forms_qt::WindowOf(Preview), QObject::tr("Save report"),
                                     forms_qt::ToQString(Suggested), Pdf + ";;" + Png + ";;" + Svg, &Selected);
    if (Name.isEmpty()) return "";
    std::string Result = Name.toStdString();
    const std::string Ext = LowerExtension(Result);
    if (Ext != ".pdf" && Ext != ".png" && Ext != ".svg")
        Result += Selected == Png ? ".png" : Selected == Svg ? ".svg" : ".pdf";
    return Result;
}

// ---- progress -------------------------------------------------------------------------------

int& ProgressDelay()
{
    static int Ms = 400;
    return Ms;
}

// Watches the report being produced; hears of its destruction.
class TProgressWatch : public TComponent {
public:
    TProgressWatch() : TComponent(nullptr) {}

    TCustomQuickRep* Report = nullptr;
    std::chrono::steady_clock::time_point Start, LastUpdate;
    QPointer<QProgressDialog> Dialog;
    QPointer<QTimer> Poll;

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
        if (Op == opRemove && C == Report) {
            Report = nullptr;
            Finish();
        }
    }

    void FinishIfIdle()
    {
        if (!Report || Report->State() == qrIdle) Finish();
    }

    void Finish()
    {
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
        using namespace std::chrono;
        const auto Now = steady_clock::now();
        if (PageNumber <= 1 || &R != Report) {
            Watch(&R);
            Start = Now;
        }
        const bool Fresh = !Dialog;
        if (Fresh) {
            if (Now - Start < milliseconds(ProgressDelay())) return;
            auto* D = new QProgressDialog();
            D->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            D->setWindowTitle(forms_qt::ToQString(R.ReportTitle().empty() ? Application->Title() : R.ReportTitle()));
            D->setCancelButton(nullptr);
            D->setWindowModality(Qt::ApplicationModal);
            D->setAutoClose(false);
            D->setAutoReset(false);
            D->setMinimumDuration(0);
            Dialog = D;
            auto* T = new QTimer();
            T->setInterval(100);
            QObject::connect(T, &QTimer::timeout, T, [this] { FinishIfIdle(); });
            T->start();
            Poll = T;
        }
        if (!Fresh && Now - LastUpdate < milliseconds(50)) return;
        LastUpdate = Now;
        QString Text = QObject::tr("Producing page %1").arg(PageNumber);
        if (RecordCount > 0) {
            Dialog->setMaximum(static_cast<int>(std::min<int64_t>(RecordCount, INT32_MAX)));
            Dialog->setValue(static_cast<int>(std::clamp<int64_t>(RecordNumber, 0, Dialog->maximum())));
            Text += QObject::tr(", record %1 of %2").arg(RecordNumber).arg(RecordCount);
        } else {
            Dialog->setMaximum(0);  // a busy bar
        }
        Dialog->setLabelText(Text);
        if (Fresh) Dialog->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
};

TProgressWatch& ProgressWatch()
{
    // Lives until the process ends, like the QApplication whose widgets it makes.
    static TProgressWatch* Watch = new TProgressWatch();
    return *Watch;
}

}  // namespace

// ---- TQRStandardPreview ---------------------------------------------------------------------

struct TQRStandardPreview::TImpl {
    TQRStandardPreview& Self;
    TCustomQuickRep* Report = nullptr;
    std::unique_ptr<TQRPrinter> Printer;
    int Page = 0;
    TQRZoomState State = zsPercent;
    double ZoomPercent = 100;
    forms_qt::TWaitLoop* Loop = nullptr;

    QPointer<QToolBar> Bar;
    QPointer<QScrollArea> Area;
    QPointer<TPaintWidget> View;
    QPointer<QLabel> PageLabel, ZoomLabel;
    QPointer<TEventFilter> Filter;
    std::vector<QPointer<QAction>> Actions;
    QPointer<QAction> ActFirst, ActPrior, ActNext, ActLast, ActPrint, ActSave, ActZoomIn, ActZoomOut;

    explicit TImpl(TQRStandardPreview& S) : Self(S) {}

    int PageCount() const { return Printer ? Printer->PageCount() : 0; }
    const TRecordedPage* Current() const { return Page >= 1 && Page <= PageCount() ? &Printer->Page(Page) : nullptr; }
    double ScreenDpi() const { return View ? View->logicalDpiX() : 96.0; }
    // Screen pixels per page pixel.
    double Scale() const
    {
        const TRecordedPage* P = Current();
        return P ? ZoomPercent / 100.0 * ScreenDpi() / P->Dpi() : 1.0;
    }

    void ComputeFitZoom()
    {
        const TRecordedPage* P = Current();
        if (!P || !Area || State == zsPercent) return;
        // The window's layout may not have placed the scroll area yet (just shown, or resized).
        if (QLayout* L = Area->parentWidget()->layout()) L->activate();
        const QSize Avail = Area->maximumViewportSize();
        const double PageW = P->Width() * ScreenDpi() / P->Dpi(), PageH = P->Height() * ScreenDpi() / P->Dpi();
        double Z;
        if (State == zsFitWidth) {
            const int Bar = Area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Area);
            Z = (Avail.width() - Bar - 2 * PageMargin - 1) / PageW * 100;
        } else {
            // One pixel to spare: the paper's size is rounded up.
            Z = std::min((Avail.width() - 2 * PageMargin - 1) / PageW, (Avail.height() - 2 * PageMargin - 1) / PageH) *
                100;
        }
        ZoomPercent = std::clamp(Z, MinZoom, MaxZoom);
    }

    void Relayout()
    {
        ComputeFitZoom();
        if (View) {
            const TRecordedPage* P = Current();
            const double S = Scale();
            const int W = P ? static_cast<int>(std::ceil(P->Width() * S)) : 0;
            const int H = P ? static_cast<int>(std::ceil(P->Height() * S)) : 0;
            View->resize(W + 2 * PageMargin, H + 2 * PageMargin);
            View->update();
        }
        const int N = PageCount();
        if (PageLabel) PageLabel->setText(QStringLiteral("%1 / %2").arg(Page).arg(N));
        if (ZoomLabel) ZoomLabel->setText(QStringLiteral("%1 %").arg(static_cast<int>(std::lround(ZoomPercent))));
        auto Enable = [](const QPointer<QAction>& A, bool On) {
            if (A) A->setEnabled(On);
        };
        Enable(ActFirst, Page > 1);
        Enable(ActPrior, Page > 1);
        Enable(ActNext, Page < N);
        Enable(ActLast, Page < N);
        Enable(ActPrint, Report != nullptr && N > 0);
        Enable(ActSave, N > 0);
        Enable(ActZoomIn, ZoomPercent < MaxZoom - 0.5);
        Enable(ActZoomOut, ZoomPercent > MinZoom + 0.5);
    }

    void GoTo(int Number, bool AtBottom = false)
    {
        const int N = PageCount();
        Page = N == 0 ? 0 : std::clamp(Number, 1, N);
        Relayout();
        if (Area) {
            QScrollBar* V = Area->verticalScrollBar();
            V->setValue(AtBottom ? V->maximum() : V->minimum());
        }
    }

    void Paint(QPainter& P, const QRect& Exposed)
    {
        P.fillRect(Exposed, View->palette().color(QPalette::Dark));
        const TRecordedPage* Pg = Current();
        if (!Pg) return;
        const double S = Scale();
        const QRect Paper(PageMargin, PageMargin, static_cast<int>(std::ceil(Pg->Width() * S)),
                          static_cast<int>(std::ceil(Pg->Height() * S)));
        P.fillRect(Paper.translated(3, 3), QColor(0x40, 0x40, 0x40));
        P.fillRect(Paper, Qt::white);
        const QRect Clip = Paper & Exposed;
        if (Clip.isEmpty()) return;
        P.save();
        P.setClipRect(Clip);
        P.translate(Paper.topLeft());
        graphics_qt::ReplayPage(*Pg, P, S);
        P.restore();
    }

    // The wheel scrolls; past the top or bottom edge it turns the page.
    bool Wheel(QWheelEvent* E)
    {
        if (!Area || PageCount() == 0) return false;
        QScrollBar* V = Area->verticalScrollBar();
        const int Dy = E->angleDelta().y();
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

    void Detach()
    {
        if (View) View->Paint = nullptr;
        if (Filter) Filter->Filter = nullptr;
        for (auto& A : Actions)
            if (A) A->disconnect();
    }
};

const TClassInfo& TQRStandardPreview::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TQRStandardPreview>("TQRStandardPreview", &TForm::StaticClass());
    return Info;
}

TQRStandardPreview::TQRStandardPreview(TComponent* AOwner) : TForm(AOwner), FImpl(std::make_unique<TImpl>(*this))
{
    SetCaption("Preview");
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 800, 600);
    SetWindowState(wsMaximized);
}

TQRStandardPreview::~TQRStandardPreview()
{
    ReleaseReport();
    FImpl->Detach();
}

void TQRStandardPreview::CreateWidget(forms_detail::TWidgetHandle* ParentHandle)
{
    TForm::CreateWidget(ParentHandle);
    QWidget* W = forms_qt::WindowOf(*this);
    TImpl& I = *FImpl;

    auto* Layout = new QVBoxLayout(W);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    I.Bar = new QToolBar(W);
    I.Bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    I.Bar->setFocusPolicy(Qt::NoFocus);
    Layout->addWidget(I.Bar);
    I.Area = new QScrollArea(W);
    I.Area->setAlignment(Qt::AlignCenter);
    I.Area->setWidgetResizable(false);
    I.Area->setBackgroundRole(QPalette::Dark);
    I.View = new TPaintWidget();
    I.View->Paint = [this](QPainter& P, const QRect& R) { FImpl->Paint(P, R); };
    I.Area->setWidget(I.View);
    Layout->addWidget(I.Area, 1);
    I.Filter = new TEventFilter();
    I.Filter->setParent(W);
    I.Filter->Filter = [this](QObject*, QEvent* E) {
        if (E->type() == QEvent::Wheel) return FImpl->Wheel(static_cast<QWheelEvent*>(E));
        if (E->type() == QEvent::Resize && FImpl->State != zsPercent) FImpl->Relayout();
        return false;
    };
    I.Area->viewport()->installEventFilter(I.Filter);

    // Each action runs inside the application's handler: an error is shown and the window stays.
    auto Add = [&](const QString& Text, const QString& Tip, std::initializer_list<QKeySequence> Keys,
                   void (TQRStandardPreview::*Method)()) {
        auto* A = new QAction(Text, W);
        A->setToolTip(Tip);
        A->setShortcuts(QList<QKeySequence>(Keys));
        A->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(A, &QAction::triggered, W,
                         [this, Method] { Application->Dispatch(this, [&] { (this->*Method)(); }); });
        W->addAction(A);
        I.Bar->addAction(A);
        // The page keeps the focus (arrow keys scroll it); the buttons take none.
        if (QWidget* Button = I.Bar->widgetForAction(A)) Button->setFocusPolicy(Qt::NoFocus);
        I.Actions.push_back(A);
        return A;
    };
    using T = TQRStandardPreview;
    Add(QObject::tr("Fit page"), QObject::tr("Show the whole page"), {}, &T::ZoomToFit);
    Add(QObject::tr("Fit width"), QObject::tr("Fit the page's width to the window"), {}, &T::ZoomToWidth);
    Add(QObject::tr("100 %"), QObject::tr("The paper's real size"), {}, &T::Zoom100);
    I.ActZoomIn = Add(QObject::tr("Zoom in"), QObject::tr("Zoom in (Ctrl++)"),
                      {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}, &T::ZoomIn);
    I.ActZoomOut = Add(QObject::tr("Zoom out"), QObject::tr("Zoom out (Ctrl+-)"), {QKeySequence::ZoomOut}, &T::ZoomOut);
    I.ZoomLabel = new QLabel(W);
    I.ZoomLabel->setMinimumWidth(I.ZoomLabel->fontMetrics().horizontalAdvance(QStringLiteral(" 800 % ")));
    I.ZoomLabel->setAlignment(Qt::AlignCenter);
    I.Bar->addWidget(I.ZoomLabel);
    I.Bar->addSeparator();
    I.ActFirst =
        Add(QObject::tr("First"), QObject::tr("First page (Home)"), {QKeySequence(Qt::Key_Home)}, &T::FirstPage);
    I.ActPrior = Add(QObject::tr("Previous"), QObject::tr("Previous page (PgUp)"), {QKeySequence(Qt::Key_PageUp)},
                     &T::PriorPage);
    I.PageLabel = new QLabel(W);
    I.PageLabel->setMinimumWidth(I.PageLabel->fontMetrics().horizontalAdvance(QStringLiteral(" 0000 / 0000 ")));
    I.PageLabel->setAlignment(Qt::AlignCenter);
    I.Bar->addWidget(I.PageLabel);
    I.ActNext =
        Add(QObject::tr("Next"), QObject::tr("Next page (PgDn)"), {QKeySequence(Qt::Key_PageDown)}, &T::NextPage);
    I.ActLast = Add(QObject::tr("Last"), QObject::tr("Last page (End)"), {QKeySequence(Qt::Key_End)}, &T::LastPage);
    I.Bar->addSeparator();
    I.ActPrint =
        Add(QObject::tr("Print…"), QObject::tr("Print the report (Ctrl+P)"), {QKeySequence::Print}, &T::PrintReport);
    I.ActSave = Add(QObject::tr("Save…"), QObject::tr("Save as PDF, PNG or SVG (Ctrl+S)"), {QKeySequence::Save},
                    &T::SaveReport);
    I.Bar->addSeparator();
    Add(QObject::tr("Close"), QObject::tr("Close the preview (Esc)"), {QKeySequence(Qt::Key_Escape)}, &T::Close);
    I.Relayout();
}

void TQRStandardPreview::UpdateWidget()
{
    TForm::UpdateWidget();
    if (!Visible() && FImpl->Loop) FImpl->Loop->Quit();
}

void TQRStandardPreview::Notification(TComponent* AComponent, TOperation Operation)
{
    TForm::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImpl->Report) {
        FImpl->Report = nullptr;
        FImpl->Relayout();
    }
}

void TQRStandardPreview::ShowReport(TCustomQuickRep& Report)
{
    ReleaseReport();
    std::unique_ptr<TQRPrinter> Pages = Report.TakeQRPrinter();
    if (!Pages)
        throw EInvalidOperation("The report " + Report.GetNamePath() + " holds no pages to preview: produce it first");
    FImpl->Printer = std::move(Pages);
    FImpl->Report = &Report;
    Report.FreeNotification(this);
    SetCaption(Report.ReportTitle().empty() ? "Preview" : Report.ReportTitle());
    FImpl->Page = FImpl->PageCount() > 0 ? 1 : 0;
    OpenPreviews().push_back(this);
    Show();
    FImpl->GoTo(FImpl->Page);
    if (FImpl->Area) FImpl->Area->setFocus();
}

void TQRStandardPreview::Execute(TCustomQuickRep& Report)
{
    // The application is ending: no window, and the pages stay with the report.
    if (Application->Terminated()) return;
    ShowReport(Report);
    {
        forms_qt::TWaitLoop Loop;
        FImpl->Loop = &Loop;
        if (Visible()) Loop.Exec();
        FImpl->Loop = nullptr;
    }
    ReleaseReport();
    Hide();
}

void TQRStandardPreview::ReleaseReport()
{
    auto& Open = OpenPreviews();
    Open.erase(std::remove(Open.begin(), Open.end(), this), Open.end());
    if (TCustomQuickRep* R = FImpl->Report) {
        R->RemoveFreeNotification(this);
        // A production since (a print from this window) left a newer printer with the report.
        if (!R->QRPrinter() && FImpl->Printer) R->SetQRPrinter(std::move(FImpl->Printer));
    }
    FImpl->Report = nullptr;
    FImpl->Printer.reset();
    FImpl->Page = 0;
    FImpl->Relayout();
}

TCustomQuickRep* TQRStandardPreview::Report() const { return FImpl->Report; }

const TQRPrinter* TQRStandardPreview::QRPrinter() const { return FImpl->Printer.get(); }

int TQRStandardPreview::PageCount() const { return FImpl->PageCount(); }

int TQRStandardPreview::PageNumber() const { return FImpl->Page; }

void TQRStandardPreview::SetPageNumber(int Value) { FImpl->GoTo(Value); }

void TQRStandardPreview::FirstPage() { FImpl->GoTo(1); }

void TQRStandardPreview::PriorPage() { FImpl->GoTo(FImpl->Page - 1); }

void TQRStandardPreview::NextPage() { FImpl->GoTo(FImpl->Page + 1); }

void TQRStandardPreview::LastPage() { FImpl->GoTo(PageCount()); }

TQRZoomState TQRStandardPreview::ZoomState() const { return FImpl->State; }

int TQRStandardPreview::Zoom() const { return static_cast<int>(std::lround(FImpl->ZoomPercent)); }

void TQRStandardPreview::SetZoom(int Percent)
{
    FImpl->State = zsPercent;
    FImpl->ZoomPercent = std::clamp<double>(Percent, MinZoom, MaxZoom);
    FImpl->Relayout();
}

void TQRStandardPreview::ZoomToFit()
{
    FImpl->State = zsFitPage;
    FImpl->Relayout();
}

void TQRStandardPreview::ZoomToWidth()
{
    FImpl->State = zsFitWidth;
    FImpl->Relayout();
}

void TQRStandardPreview::Zoom100() { SetZoom(100); }

void TQRStandardPreview::ZoomIn()
{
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
    const double Z = FImpl->ZoomPercent;
    for (auto It = std::rbegin(ZoomSteps); It != std::rend(ZoomSteps); ++It)
        if (*It < Z - 0.5) {
            SetZoom(*It);
            return;
        }
    SetZoom(static_cast<int>(MinZoom));
}

void TQRStandardPreview::PrintReport()
{
    TCustomQuickRep* R = FImpl->Report;
    if (!R || PageCount() == 0) return;
    TQRPrinterSettings Chosen;
    Chosen.Assign(R->PrinterSettings());
    const bool Ok = PrintSetupHook() ? PrintSetupHook()(*this, Chosen) : SystemPrintDialog(*this, Chosen);
    if (!Ok || !FImpl->Report) return;
    TQRPrinterSettings Saved;
    Saved.Assign(R->PrinterSettings());
    R->PrinterSettings().Assign(Chosen);
    try {
        // The report library's own print: a new production into the chosen printer.
        R->TCustomQuickRep::Print();
    } catch (...) {
        if (FImpl->Report) R->PrinterSettings().Assign(Saved);
        throw;
    }
    if (FImpl->Report) R->PrinterSettings().Assign(Saved);
}

void TQRStandardPreview::SaveReport()
{
    if (PageCount() == 0) return;
    std::string Suggested = FImpl->Printer->Title();
    for (char& C : Suggested)
        if (C == '/' || C == '\\' || C == ':' || C == '*' || C == '?' || C == '"' || C == '<' || C == '>' || C == '|')
            C = '_';
    if (Suggested.empty()) Suggested = "report";
    Suggested += ".pdf";
    const std::string Name = SaveDialogHook() ? SaveDialogHook()(*this, Suggested) : SystemSaveDialog(*this, Suggested);
    if (Name.empty()) return;
    SaveToFile(Name);
}

void TQRStandardPreview::SaveToFile(const std::string& FileName)
{
    if (PageCount() == 0) throw EOutputError("Cannot save '" + FileName + "': the preview shows no pages");
    const std::string Ext = LowerExtension(FileName);
    if (Ext == ".pdf")
        FImpl->Printer->ExportPdf(FileName);
    else if (Ext == ".png")
        FImpl->Printer->ExportPng(FileName);
    else if (Ext == ".svg")
        FImpl->Printer->ExportSvg(FileName);
    else
        throw EOutputError("Cannot save '" + FileName + "': the name should end in .pdf, .png or .svg");
}

// ---- handlers -------------------------------------------------------------------------------

void SetQRPrintSetupHook(TQRPrintSetupHook Hook) { PrintSetupHook() = std::move(Hook); }

void SetQRSaveDialogHook(TQRSaveDialogHook Hook) { SaveDialogHook() = std::move(Hook); }

TQRStandardPreview* ActiveQRPreview() { return OpenPreviews().empty() ? nullptr : OpenPreviews().back(); }

void QRStandardPreview(TCustomQuickRep& Report)
{
    ProgressWatch().FinishIfIdle();
    if (Application->Terminated()) return;
    TQRStandardPreview Preview(nullptr);
    Preview.Execute(Report);
}

void InstallQRStandardPreview()
{
    SetQRPreviewHandler(QRStandardPreview);
    SetQRProgressHandler([](TCustomQuickRep& Report, int PageNumber, int64_t RecordNumber, int64_t RecordCount) {
        ProgressWatch().Progress(Report, PageNumber, RecordNumber, RecordCount);
    });
}

void SetQRProgressDelay(int Milliseconds) { ProgressDelay() = std::max(0, Milliseconds); }

bool QRProgressShowing()
{
    const TProgressWatch& W = ProgressWatch();
    return W.Dialog && W.Dialog->isVisible();
}

}  // namespace vela
