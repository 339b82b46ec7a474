// Forms: the application object, forms and the windows that show them, and the stored forms a
// program embeds.
//
// A form is a TControl whose controls (TLabel, TButton, see StdCtrls.h) are mirrored by Qt widgets
// placed at their design bounds; controls of other classes (a report, a table is not a control at
// all) live on the form without a widget. The widgets are made when the form is created by the
// application (or shown) and follow every property change through Invalidate.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "Classes.h"
#include "Controls.h"

namespace vela {

namespace forms_detail {
// The Qt side of a control (its widget); defined in FormsQt.h.
struct TWidgetHandle;
struct TFormAccess;
}  // namespace forms_detail

// Misuse of the forms layer (no display to show windows on, a form class that is no TForm, ...).
class EInvalidOperation : public Exception {
    using Exception::Exception;
};
// A form class whose stored form the program does not hold.
class EResNotFound : public Exception {
    using Exception::Exception;
};

// ---- stored forms embedded in programs ------------------------------------------------------

// The stored form (form text) of a form class, by the class's name: one registered with
// RegisterFormResource, else one the build embedded in the program or one of its libraries with
// vela_embed_form (cmake/VelaForms.cmake). Empty when there is none.
std::string_view FindFormResource(const std::string& ClassName);
// Registers form text for a class in code (a program that builds its stored forms itself).
// Replaces an earlier registration of the same class.
void RegisterFormResource(const std::string& ClassName, std::string Text);

// ---- controls with widgets ------------------------------------------------------------------

// Base of the forms layer's controls, each shown by a Qt widget: TForm (a window), TLabel, TButton.
// A control gets its widget once its parent has one, and its widget follows its properties
// (every setter ends in Invalidate). Making one needs the application's QApplication, which the
// constructor makes when there is none yet (see TApplication::Initialize).
class TWidgetControl : public TControl {
    VELA_CLASS(TWidgetControl)
public:
    explicit TWidgetControl(TComponent* AOwner);
    ~TWidgetControl() override;

    // True while the control has its widget.
    bool HandleAllocated() const;
    // Makes the widget now when the parent has one (a form: its window), and those of the
    // controls inside it.
    void HandleNeeded();
    // Counts the call, then brings the widget in line with the properties (making or dropping it
    // as the parent gains or loses its own). Nothing happens while the control is being read.
    void Invalidate() override;
    void Loaded() override;

protected:
    // Makes the widget inside the parent's (nullptr for a window) and stores it in the handle.
    virtual void CreateWidget(forms_detail::TWidgetHandle* ParentHandle) = 0;
    // Copies the properties onto the widget; called only while it exists.
    virtual void UpdateWidget() = 0;
    forms_detail::TWidgetHandle& Handle() const { return *FHandle; }
    // The widget of the parent control that this control's widget lives in, or nullptr.
    forms_detail::TWidgetHandle* ParentHandle() const;

private:
    friend struct forms_detail::TFormAccess;
    void SyncWidget();
    void DropWidget();

    std::unique_ptr<forms_detail::TWidgetHandle> FHandle;
    bool FSyncing = false;
};

// ---- forms ----------------------------------------------------------------------------------

// Where a form's window goes when it is first shown.
enum TPosition : uint8_t {
    poDesigned,         // at Left, Top
    poDefault,          // where the window system puts it
    poDefaultPosOnly,   // where the window system puts it
    poDefaultSizeOnly,  // at Left, Top
    poScreenCenter,     // centred on the screen's available area
    poDesktopCenter,    // centred on the whole desktop
    poMainFormCenter,   // centred on the main form (the screen when there is none shown)
    poOwnerFormCenter,  // centred on the owning form (else as poMainFormCenter)
};
const TEnumInfo& PositionInfo();

enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
const TEnumInfo& WindowStateInfo();

// What closing a form does: nothing, hide it (the default), free it once the closing event is
// over, or minimise it.
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;

// A window. Left, Top, Width and Height are the window's outer bounds, frame included; the client
// area, where the controls are placed, is that size less the frame the platform reports (see
// ClientWidth). A new form is hidden (Visible False).
class TForm : public TWidgetControl {
    VELA_CLASS(TForm)
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);

    // The client area: the outer size less the frame margins the platform reports for the
    // window (2 pixels a side on Qt's offscreen platform; the window manager's frame on X11 once
    // it has framed the window, none before). Setting it sets the outer size to match.
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);

    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value);

    // When Scaled and PixelsPerInch differs from the screen's, reading the form scales its
    // controls' bounds and fonts to the screen (ScaleBy), and PixelsPerInch becomes the screen's.
    bool Scaled() const { return FScaled; }
    void SetScaled(bool Value) { FScaled = Value; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    // EInvalidOperation when not positive.
    void SetPixelsPerInch(int Value);
    // The height of the form font's text when it was designed; kept and stored.
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int Value) { FTextHeight = Value; }

    // Visible True; the window shows (at its Position the first time, in its WindowState).
    void Show();
    // Visible False.
    void Hide();
    // Closes the form as its window's close button does: OnClose decides (caHide unless it says
    // otherwise); closing the application's main form terminates the application.
    void Close();
    // Frees the form once the event being handled is over (safe inside the form's own handlers).
    void Release();

    // Multiplies the bounds of the controls on the form, the client size and the form's font by
    // M / D (fonts of controls that have their own).
    void ScaleBy(int M, int D);

    // Reads the form's stored form (FindFormResource of its class) into it: its properties, its
    // components, their Loaded. EResNotFound when the program holds none for the class; the
    // reader's and Loaded's errors pass on (EReadError, a table's EDatabaseError, ...).
    void ReadStoredForm();

    // The component of that name on the form as a T; EComponentError when there is none or it is
    // of another class.
    template <class T> T& ComponentByName(const std::string& AName) const
    {
        TComponent* C = FindComponent(AName);
        T* Result = dynamic_cast<T*>(C);
        if (!Result) NoSuchComponent(AName, C, T::StaticClass());
        return *Result;
    }

    TNotifyEvent OnCreate;  // after the stored form was read (Application->CreateForm)
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;

    void Invalidate() override;
    void Loaded() override;

protected:
    void CreateWidget(forms_detail::TWidgetHandle* ParentHandle) override;
    void UpdateWidget() override;

private:
    friend struct forms_detail::TFormAccess;
    // OnShow and OnHide run once the window is in line with the properties, so that they may
    // change them.
    void FireShowHide();
    [[noreturn]] void NoSuchComponent(const std::string& AName, TComponent* Found, const TClassInfo& Wanted) const;
    void ApplyPosition();
    void ApplyWindowGeometry();

    std::string FCaption;
    TPosition FPosition = poDesigned;
    TWindowState FWindowState = wsNormal;
    bool FScaled = true;
    int FPixelsPerInch = 96;
    int FTextHeight = 0;
    bool FPositioned = false;   // the Position rule has been applied (at the first show)
    bool FWindowShown = false;  // the window is shown (OnShow ran)
    bool FApplyingGeometry = false;
    bool FPendingShow = false;
    bool FPendingHide = false;
    // A client size set while the form had no window (a stored ClientWidth), applied when it gets
    // one; -1: none.
    int FPendingClientWidth = -1;
    int FPendingClientHeight = -1;
    // The frame margins of the window when its geometry was last applied (left, top, right,
    // bottom in Left, Top, Right, Bottom).
    TRect FFrameMargins{0, 0, 0, 0};
};

// ---- the application ------------------------------------------------------------------------

// The program's application object (reached through Application): creates the forms, runs the
// event loop until the main form closes, and handles the errors raised in event handlers.
class TApplication : public TComponent {
    VELA_CLASS(TApplication)
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Makes the QApplication (when there is none), registers TForm, TLabel and TButton with the
    // form reader, makes the preview window the report library's preview handler and installs
    // the progress window, and installs the top-level handler: an exception that leaves main
    // (an error while a form is created at start-up, say) is shown as ShowException shows it and
    // ends the program with exit code 1. Calling it again does nothing. CreateForm and Run call
    // it when the program has not.
    // EInvalidOperation when there is no display and QT_QPA_PLATFORM names no platform, or when
    // the program already runs a QGuiApplication of its own.
    void Initialize();

    // Creates a form of class T with the application as its owner, stores it in Reference (before
    // its stored form is read, so that the form's components may already reach it there), reads
    // its stored form and calls OnCreate. The first form created becomes the main form, which
    // stays hidden until Run; any other form stored Visible is shown now. On an error the form is
    // freed, Reference is set to nullptr, and the error passes on.
    template <class T> void CreateForm(T*& Reference)
    {
        static_assert(std::is_base_of_v<TForm, T>, "CreateForm creates forms");
        Initialize();
        T* Form = new T(this);
        DoCreateForm(Form, [&Reference](TForm* F) { Reference = static_cast<T*>(F); });
    }
    // The same for a class known by its class information (a Creatable class derived from TForm).
    void CreateForm(const TClassInfo& FormClass, TForm*& Reference);

    // Shows the main form and handles events until the main form closes or Terminate is called.
    // Returns at once when there is no main form or the application was terminated.
    void Run();
    // Ends Run's event loop and every wait loop inside it (an open preview returns).
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Handles the events waiting now.
    void ProcessMessages();

    TForm* MainForm() const { return FMainForm; }
    // The program's name unless set; the caption of message boxes and the start of error lines.
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }

    // Handles the exception being caught (call it in a catch block): OnException when assigned,
    // else ShowException. Event handlers of controls run inside it, so an error in a button's
    // OnClick is shown and the program goes on.
    void HandleException(TObject* Sender);
    // The standard error message: always one line on standard error ("Title: EClass: message"),
    // and a message box when windows show on a real display (not on Qt's offscreen or minimal
    // platforms).
    void ShowException(const std::exception& E);
    // Runs Fn, handling any exception it raises with HandleException(Sender).
    void Dispatch(TObject* Sender, const std::function<void()>& Fn);
    // True when ShowException shows message boxes.
    bool ShowsMessageBoxes() const;

    TEvent<void(TObject* Sender, const std::exception& E)> OnException;

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void DoCreateForm(TForm* Form, const std::function<void(TForm*)>& Assign);

    TForm* FMainForm = nullptr;
    std::string FTitle;
    bool FInitialized = false;
    bool FTerminated = false;
    bool FRunning = false;
};

// The program's application object, made on first use: Application->CreateForm(...).
struct TApplicationAccess {
    TApplication* operator->() const;
    TApplication& operator*() const;
};
inline constexpr TApplicationAccess Application{};

// Frees the application object and the forms it owns (as the end of a program does); the next
// use of Application makes a new one. The QApplication stays.
void DoneApplication();

// Registers TForm, TLabel and TButton with the form reader (Initialize does).
void RegisterFormsClasses();

}  // namespace vela
