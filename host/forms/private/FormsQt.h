// The forms layer's Qt side, for its own implementation and for tests that look at the widgets.
// Not for the package: public headers stay free of Qt.
#pragma once

#include <QColor>
#include <QEventLoop>
#include <QFont>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <string>

#include "Forms.h"

namespace vela {

namespace forms_detail {

struct TWidgetHandle {
    QPointer<QWidget> Widget;
};

// The form's window calls back into its form through this.
struct TFormAccess {
    static void WindowClosing(TForm& Form, bool& Accept);
    static void WindowGeometryChanged(TForm& Form);
    static void WindowStateChanged(TForm& Form, TWindowState State);
    static void ReleaseNow(TForm& Form);
    static void CreateChildWidgets(TControl& Parent);
    static QWidget* Widget(const TWidgetControl& Control);
};

}  // namespace forms_detail

namespace forms_qt {

// Makes the application's QApplication when there is none. EInvalidOperation when another kind
// of application runs, or when there is no display and QT_QPA_PLATFORM names no platform.
void EnsureApplication();
// The running program's file ("/proc/self/exe").
std::string ExecutablePath();
// True on a platform that shows windows to a user (not offscreen or minimal).
bool RealDisplay();

// The widget of a control, nullptr when it has none; the window of a form.
QWidget* WidgetOf(const TControl& Control);
QWidget* WindowOf(const TForm& Form);

// The Qt font that shows Font on a screen: its family (ResolveFamily), its size in points at 96
// design pixels per inch as a pixel size, its style; hinting as the platform likes.
QFont WidgetFont(const TFont& Font);
QColor ToQColor(TColor Color);
QString ToQString(const std::string& Text);
// A caption without its accelerator markers: "&&" gives "&", a single "&" is dropped.
std::string StripAccelChars(const std::string& Text);

// An event loop that also ends when the application terminates (TApplication::Terminate), for
// windows that wait (the preview).
class TWaitLoop {
public:
    TWaitLoop();
    ~TWaitLoop();
    TWaitLoop(const TWaitLoop&) = delete;
    TWaitLoop& operator=(const TWaitLoop&) = delete;
    // Runs until Quit or the application terminates; returns at once when it has.
    void Exec();
    void Quit();

private:
    QEventLoop FLoop;
};
// Ends every wait loop (Terminate calls it).
void QuitWaitLoops();

// The window of a form: it tells its form of closing, moves, resizes and changes of state.
QWidget* NewFormWindow(TForm& Form);
// The window no longer tells its form anything (the form is going away).
void DetachFormWindow(QWidget* Window);
// Frees the window's form from the event loop, once the event being handled is over.
void PostRelease(QWidget* Window);
// The frame the window system puts around a window, and whether the window is minimised,
// maximised or full screen.
QMargins FrameMargins(QWidget* Window);
bool Abnormal(QWidget* Window);

}  // namespace forms_qt

}  // namespace vela
