// The forms layer's Qt side: the application object, wait loops, widget helpers and the window
// of a form.
#include "FormsQt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "GraphicsQt.h"

namespace vela {

// ---- the Qt side ----------------------------------------------------------------------------

namespace forms_qt {

// Reads the link /proc/self/exe to get the running program's path. readlink adds no terminating
// zero, so the string is built from the N bytes it returns; when the link cannot be read, "vela"
// is used.
std::string ExecutablePath()
{
    char Buf[4096];
    const ssize_t N = readlink("/proc/self/exe", Buf, sizeof Buf - 1);
    if (N <= 0) return "vela";
    return std::string(Buf, static_cast<size_t>(N));
}

namespace {

// The TWaitLoop objects now alive: each constructor adds itself and each destructor removes
// itself, so QuitWaitLoops reaches only existing loops.
std::vector<TWaitLoop*>& WaitLoops()
{
    static std::vector<TWaitLoop*> Loops;
    return Loops;
}

}  // namespace

void EnsureApplication()
{
    if (QCoreApplication* App = QCoreApplication::instance()) {
        // QApplication derives from QGuiApplication, so this test must come first, or an existing
        // QApplication would be rejected.
        if (qobject_cast<QApplication*>(App)) return;
        if (qobject_cast<QGuiApplication*>(App))
            throw EInvalidOperation(
                "Forms need a QApplication, but the program already runs a QGuiApplication (the graphics layer "
                "makes one when fonts are used first): initialise the application before drawing");
        throw EInvalidOperation("Forms need a QApplication, but the program already runs a QCoreApplication");
    }
    // A set QT_QPA_PLATFORM (offscreen, say) skips the display check; only when none of the three
    // variables is set does this throw.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        throw EInvalidOperation(
            "There is no display to show windows on: set DISPLAY, or QT_QPA_PLATFORM=offscreen to run without one");
    // Qt keeps argc and argv for the application's lifetime, which is the process's.
    static std::string Exe = ExecutablePath();
    // Argv points into the static Exe, so its one element stays valid, and the array ends in
    // nullptr as a program's argv does.
    static int Argc = 1;
    static char* Argv[] = {Exe.data(), nullptr};
    // Never deleted here; it becomes QCoreApplication::instance(), so a second call returns at the
    // first test.
    new QApplication(Argc, Argv);
    // The application ends when its main form closes, not with its last window.
    QApplication::setQuitOnLastWindowClosed(false);
}

bool RealDisplay()
{
    // Before any QGuiApplication exists there is no platform, so the answer is false; platform
    // names are compared lower-cased.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QString P = QGuiApplication::platformName().toLower();
    return P != "offscreen" && P != "minimal" && P != "minimalegl";
}

QWidget* WidgetOf(const TControl& Control)
{
    const auto* W = dynamic_cast<const TWidgetControl*>(&Control);
    // Controls that are not TWidgetControl, and those without a widget yet, give nullptr.
    if (!W || !W->HandleAllocated()) return nullptr;
    return forms_detail::TFormAccess::Widget(*W);
}

QWidget* WindowOf(const TForm& Form) { return WidgetOf(Form); }

QFont WidgetFont(const TFont& Font)
{
    QFont F(graphics_qt::ResolveFamily(Font.Name()));
    // Converts the size at 96 pixels per 72 units, with at least 1 pixel: a size of 9 gives 12
    // pixels, and 0.5 gives 1.
    F.setPixelSize(std::max(1, static_cast<int>(std::lround(FontDrawSize(Font) * 96.0 / 72.0))));
    const TFontStyles S = Font.Style();
    F.setBold(S.Contains(fsBold));
    F.setItalic(S.Contains(fsItalic));
    F.setUnderline(S.Contains(fsUnderline));
    F.setStrikeOut(S.Contains(fsStrikeOut));
    return F;
}

QColor ToQColor(TColor Color)
{
    const TColor C = ColorToRGB(Color);
    // The low byte of the RGB value is red, the next green and the third blue: 0x0000FF gives pure
    // red.
    return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}

QString ToQString(const std::string& Text)
{
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// Removes single '&' characters and turns "&&" into one '&': "&Save && Exit" becomes "Save &
// Exit", and a lone '&' at the end is dropped.
std::string StripAccelChars(const std::string& Text)
{
    std::string R;
    R.reserve(Text.size());
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != '&') {
            R += Text[I];
        } else if (I + 1 < Text.size() && Text[I + 1] == '&') {
            R += '&';
            ++I;
        }
    }
    return R;
}

TWaitLoop::TWaitLoop() { WaitLoops().push_back(this); }

TWaitLoop::~TWaitLoop()
{
    auto& Loops = WaitLoops();
    Loops.erase(std::remove(Loops.begin(), Loops.end(), this), Loops.end());
}

void TWaitLoop::Exec()
{
    // Once the application is terminated, Exec returns without entering the loop, so a wait begun
    // after Terminate does not block.
    if (Application->Terminated()) return;
    FLoop.exec();
}

void TWaitLoop::Quit() { FLoop.quit(); }

void QuitWaitLoops()
{
    for (TWaitLoop* L : WaitLoops()) L->Quit();
}

namespace {

// The window of a form.
class TFormWindow : public QWidget {
public:
    static constexpr QEvent::Type ReleaseEvent = static_cast<QEvent::Type>(QEvent::User + 0x5E1);

    // A parentless top-level window. FForm is the form it reports to; DetachFormWindow sets it to
    // nullptr so that later events reach no form.
    explicit TFormWindow(TForm* Form) : QWidget(nullptr, Qt::Window), FForm(Form) {}
    TForm* FForm;

protected:
    void closeEvent(QCloseEvent* E) override
    {
        // Without a form the close is accepted; otherwise WindowClosing may clear Accept, and an
        // ignored event keeps the window open.
        bool Accept = true;
        if (FForm) forms_detail::TFormAccess::WindowClosing(*FForm, Accept);
        if (Accept)
            E->accept();
        else
            E->ignore();
    }
    void moveEvent(QMoveEvent* E) override
    {
        QWidget::moveEvent(E);
        if (FForm) forms_detail::TFormAccess::WindowGeometryChanged(*FForm);
    }
    void resizeEvent(QResizeEvent* E) override
    {
        QWidget::resizeEvent(E);
        if (FForm) forms_detail::TFormAccess::WindowGeometryChanged(*FForm);
    }
    void changeEvent(QEvent* E) override
    {
        QWidget::changeEvent(E);
        if (E->type() != QEvent::WindowStateChange || !FForm) return;
        const Qt::WindowStates S = windowState();
        // When both flags are set, minimised wins over maximised.
        forms_detail::TFormAccess::WindowStateChanged(*FForm, S & Qt::WindowMinimized   ? wsMinimized
                                                              : S & Qt::WindowMaximized ? wsMaximized
                                                                                        : wsNormal);
    }
    bool event(QEvent* E) override
    {
        if (E->type() == ReleaseEvent) {
            // PostRelease queues this event, so ReleaseNow runs from the event loop after the
            // handler that asked for it has returned.
            if (FForm) forms_detail::TFormAccess::ReleaseNow(*FForm);
            return true;
        }
        return QWidget::event(E);
    }
};

}  // namespace

QMargins FrameMargins(QWidget* W)
{
    // winId creates the native window if there is none, so that windowHandle exists and can report
    // the frame; without it the margins are zero.
    W->winId();  // the platform window, which knows the frame
    return W->windowHandle() ? W->windowHandle()->frameMargins() : QMargins();
}

bool Abnormal(QWidget* W)
{
    return (W->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
}

QWidget* NewFormWindow(TForm& Form) { return new TFormWindow(&Form); }

void DetachFormWindow(QWidget* Window)
{
    // Only a TFormWindow has a form pointer; other widgets are left as they are.
    if (auto* W = dynamic_cast<TFormWindow*>(Window)) W->FForm = nullptr;
}

void PostRelease(QWidget* Window) { QCoreApplication::postEvent(Window, new QEvent(TFormWindow::ReleaseEvent)); }

}  // namespace forms_qt

}  // namespace vela
