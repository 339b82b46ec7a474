#include "Forms.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <cxxabi.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <typeinfo>
#include <vector>

#include "FormsQt.h"
#include "GraphicsQt.h"
#include "QRPreview.h"
#include "StdCtrls.h"
#include "Streaming.h"

namespace vela {

// ---- stored forms ---------------------------------------------------------------------------

namespace {

std::map<std::string, std::string>& RegisteredForms()
{
    static std::map<std::string, std::string> Forms;
    return Forms;
}

}  // namespace

std::string_view FindFormResource(const std::string& ClassName)
{
    auto& Forms = RegisteredForms();
    if (auto It = Forms.find(ClassName); It != Forms.end()) return It->second;
    // vela_embed_form puts each stored form in the program as the exported array
    // vela_form_resource_<class> (see cmake/VelaForms.cmake); the dynamic linker finds it in the
    // program and in the libraries it was linked with, the way a resource is found by name.
    const bool IsIdent = !ClassName.empty() && std::all_of(ClassName.begin(), ClassName.end(), [](char C) {
        return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
    });
    if (!IsIdent) return {};
    const std::string Symbol = "vela_form_resource_" + ClassName;
    if (const void* Text = dlsym(RTLD_DEFAULT, Symbol.c_str())) return static_cast<const char*>(Text);
    return {};
}

void RegisterFormResource(const std::string& ClassName, std::string Text)
{
    RegisteredForms()[ClassName] = std::move(Text);
}

namespace {

int MulDivRound(int V, int M, int D) { return static_cast<int>(std::lround(static_cast<double>(V) * M / D)); }

// One line, for standard error.
std::string OneLine(const std::string& S)
{
    std::string R;
    for (char C : S) R += (C == '\n' || C == '\r' || C == '\t') ? ' ' : C;
    while (!R.empty() && R.back() == ' ') R.pop_back();
    return R;
}

std::string ExceptionClassName(const std::exception& E)
{
    const char* Mangled = typeid(E).name();
    int Status = 0;
    char* Demangled = abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status);
    std::string Name = (Status == 0 && Demangled) ? Demangled : Mangled;
    std::free(Demangled);
    // The class as the program names it: the library's own classes without their namespace.
    if (Name.rfind("vela::", 0) == 0) Name.erase(0, 6);
    return Name;
}

void ReportError(const std::string& Title, const std::string& ClassName, const std::string& Message, bool Box)
{
    std::fprintf(stderr, "%s: %s: %s\n", Title.c_str(), ClassName.c_str(), OneLine(Message).c_str());
    std::fflush(stderr);
    if (Box && forms_qt::RealDisplay()) {
        QMessageBox MsgBox(QMessageBox::Critical, forms_qt::ToQString(Title), forms_qt::ToQString(Message),
                           QMessageBox::Ok, QApplication::activeWindow());
        MsgBox.exec();
    }
}

// The top-level handler: an exception that leaves main ends the program with exit code 1 after
// the standard error message.
[[noreturn]] void TopLevelHandler()
{
    static bool Entered = false;
    if (Entered) std::_Exit(1);
    Entered = true;
    const std::string Title = Application->Title();
    if (std::exception_ptr P = std::current_exception()) {
        try {
            std::rethrow_exception(P);
        } catch (const std::exception& E) {
            ReportError(Title, ExceptionClassName(E), E.what(), true);
        } catch (...) {
            ReportError(Title, "unknown exception", "an error of unknown kind ended the program", true);
        }
    } else {
        ReportError(Title, "terminate", "the program was ended by std::terminate", false);
    }
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

// ---- TWidgetControl -------------------------------------------------------------------------

const TClassInfo& TWidgetControl::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TWidgetControl>("TWidgetControl", &TControl::StaticClass());
    return Info;
}

TWidgetControl::TWidgetControl(TComponent* AOwner)
    : TControl(AOwner), FHandle(std::make_unique<forms_detail::TWidgetHandle>())
{
    forms_qt::EnsureApplication();
}

TWidgetControl::~TWidgetControl() { DropWidget(); }

bool TWidgetControl::HandleAllocated() const { return !FHandle->Widget.isNull(); }

forms_detail::TWidgetHandle* TWidgetControl::ParentHandle() const
{
    auto* P = dynamic_cast<TWidgetControl*>(Parent());
    return P && P->HandleAllocated() ? P->FHandle.get() : nullptr;
}

void TWidgetControl::HandleNeeded()
{
    if (HasState(csLoading) || HasState(csDestroying)) return;
    if (!HandleAllocated()) {
        const bool IsWindow = dynamic_cast<TForm*>(this) != nullptr;
        forms_detail::TWidgetHandle* PH = IsWindow ? nullptr : ParentHandle();
        if (!IsWindow && !PH) return;
        CreateWidget(PH);
        forms_detail::TFormAccess::CreateChildWidgets(*this);
    }
    SyncWidget();
}

void TWidgetControl::Invalidate()
{
    TControl::Invalidate();
    if (HasState(csLoading) || HasState(csDestroying)) return;
    SyncWidget();
}

void TWidgetControl::Loaded()
{
    TControl::Loaded();
    Invalidate();
}

void TWidgetControl::SyncWidget()
{
    if (FSyncing) return;
    FSyncing = true;
    try {
        if (dynamic_cast<TForm*>(this)) {
            // A window is made by HandleNeeded (CreateForm, Show) and lives until the form goes.
            if (HandleAllocated()) UpdateWidget();
        } else if (forms_detail::TWidgetHandle* PH = ParentHandle()) {
            if (!HandleAllocated()) {
                CreateWidget(PH);
                forms_detail::TFormAccess::CreateChildWidgets(*this);
            } else if (FHandle->Widget->parentWidget() != PH->Widget) {
                FHandle->Widget->setParent(PH->Widget);
            }
            UpdateWidget();
        } else {
            DropWidget();
        }
    } catch (...) {
        FSyncing = false;
        throw;
    }
    FSyncing = false;
}

void TWidgetControl::DropWidget()
{
    QWidget* W = FHandle->Widget;
    if (!W) return;
    FHandle->Widget = nullptr;
    forms_qt::DetachFormWindow(W);
    W->disconnect();
    W->hide();
    // Later, since the widget may be the one whose signal is being handled.
    W->deleteLater();
}

// ---- TForm ----------------------------------------------------------------------------------

const TEnumInfo& PositionInfo()
{
    static const TEnumInfo Info{"TPosition",
                                {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                                 "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};
    return Info;
}

const TEnumInfo& WindowStateInfo()
{
    static const TEnumInfo Info{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};
    return Info;
}

const TClassInfo& TForm::StaticClass()
{
    using T = TForm;
    static const TClassInfo Info =
        TClassBuilder<T>("TForm", &TWidgetControl::StaticClass())
            .Creatable()
            .Str("Caption", &T::Caption, &T::SetCaption)
            .Int("ClientHeight", &T::ClientHeight, &T::SetClientHeight)
            .StoredIf([](const T&) { return false; })
            .Int("ClientWidth", &T::ClientWidth, &T::SetClientWidth)
            .StoredIf([](const T&) { return false; })
            // A form's font is its own: always written (values at their defaults left out), and
            // ParentFont never.
            .Object("Font", [](const T& F) { return const_cast<TFont*>(&F.Font()); })
            .Bool("ParentFont", &T::ParentFont, &T::SetParentFont, true)
            .StoredIf([](const T&) { return false; })
            .Enum<TPosition>("Position", PositionInfo(), &T::Position, &T::SetPosition, poDesigned)
            .Bool("Scaled", &T::Scaled, &T::SetScaled, true)
            .Bool("Visible", &T::Visible, &T::SetVisible, false)
            .Enum<TWindowState>("WindowState", WindowStateInfo(), &T::WindowState, &T::SetWindowState, wsNormal)
            .Event("OnClose", &T::OnClose)
            .Event("OnCreate", &T::OnCreate)
            .Event("OnHide", &T::OnHide)
            .Event("OnShow", &T::OnShow)
            .Int("PixelsPerInch", &T::PixelsPerInch, &T::SetPixelsPerInch)
            .NoDefault()
            .Int("TextHeight", &T::TextHeight, &T::SetTextHeight, 0);
    return Info;
}

TForm::TForm(TComponent* AOwner) : TWidgetControl(AOwner)
{
    SetVisible(false);
    SetBounds(0, 0, 320, 240);
}

TForm::~TForm()
{
    if (QWidget* W = forms_qt::WindowOf(*this)) forms_qt::DetachFormWindow(W);
}

void TForm::SetCaption(const std::string& Value)
{
    if (Value == FCaption) return;
    FCaption = Value;
    Invalidate();
}

int TForm::ClientWidth() const
{
    if (FPendingClientWidth >= 0) return FPendingClientWidth;
    return Width() - FFrameMargins.Left - FFrameMargins.Right;
}

int TForm::ClientHeight() const
{
    if (FPendingClientHeight >= 0) return FPendingClientHeight;
    return Height() - FFrameMargins.Top - FFrameMargins.Bottom;
}

void TForm::SetClientWidth(int Value)
{
    if (!HandleAllocated()) {
        FPendingClientWidth = Value;
        return;
    }
    SetWidth(Value + FFrameMargins.Left + FFrameMargins.Right);
}

void TForm::SetClientHeight(int Value)
{
    if (!HandleAllocated()) {
        FPendingClientHeight = Value;
        return;
    }
    SetHeight(Value + FFrameMargins.Top + FFrameMargins.Bottom);
}

void TForm::SetPosition(TPosition Value) { FPosition = Value; }

void TForm::SetWindowState(TWindowState Value)
{
    if (Value == FWindowState) return;
    FWindowState = Value;
    Invalidate();
}

void TForm::SetPixelsPerInch(int Value)
{
    if (Value <= 0) throw EInvalidOperation("PixelsPerInch must be positive, not " + IntToStr(Value));
    FPixelsPerInch = Value;
}

void TForm::Show()
{
    SetVisible(true);
    HandleNeeded();
    FireShowHide();
}

void TForm::Invalidate()
{
    TWidgetControl::Invalidate();
    FireShowHide();
}

void TForm::FireShowHide()
{
    if (FPendingShow) {
        FPendingShow = false;
        if (OnShow) OnShow(this);
    }
    if (FPendingHide) {
        FPendingHide = false;
        if (OnHide) OnHide(this);
    }
}

void TForm::Hide() { SetVisible(false); }

void TForm::Close()
{
    if (QWidget* W = forms_qt::WindowOf(*this)) {
        W->close();
        return;
    }
    bool Accept = true;
    forms_detail::TFormAccess::WindowClosing(*this, Accept);
}

void TForm::Release()
{
    HandleNeeded();
    if (QWidget* W = forms_qt::WindowOf(*this)) {
        forms_qt::PostRelease(W);
        return;
    }
    delete this;
}

void TForm::ScaleBy(int M, int D)
{
    if (M == D || M <= 0 || D <= 0) return;
    std::function<void(TControl&)> ScaleChildren = [&](TControl& P) {
        for (int I = 0; I < P.ControlCount(); ++I) {
            TControl* C = P.Controls(I);
            C->SetBounds(MulDivRound(C->Left(), M, D), MulDivRound(C->Top(), M, D), MulDivRound(C->Width(), M, D),
                         MulDivRound(C->Height(), M, D));
            if (!C->ParentFont()) C->Font().SetHeight(MulDivRound(C->Font().Height(), M, D));
            ScaleChildren(*C);
        }
    };
    ScaleChildren(*this);
    const int CW = MulDivRound(ClientWidth(), M, D), CH = MulDivRound(ClientHeight(), M, D);
    SetClientWidth(CW);
    SetClientHeight(CH);
    Font().SetHeight(MulDivRound(Font().Height(), M, D));
}

void TForm::ReadStoredForm()
{
    const std::string_view Text = FindFormResource(ClassName());
    if (Text.empty())
        throw EResNotFound(
            "No stored form for " + ClassName() +
            ": the program embeds none for it (vela_embed_form) and registered none (RegisterFormResource)");
    ReadComponentTextInto(*this, std::string(Text));
}

void TForm::NoSuchComponent(const std::string& AName, TComponent* Found, const TClassInfo& Wanted) const
{
    if (!Found) throw EComponentError(GetNamePath() + " has no component named " + AName);
    throw EComponentError(GetNamePath() + "." + AName + " is a " + Found->ClassName() + ", not a " + Wanted.Name);
}

void TForm::Loaded()
{
    TWidgetControl::Loaded();
    if (FScaled && QGuiApplication::primaryScreen()) {
        const int Screen = static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
        if (Screen > 0 && Screen != FPixelsPerInch) {
            ScaleBy(Screen, FPixelsPerInch);
            FPixelsPerInch = Screen;
        }
    }
    if (HandleAllocated()) {
        forms_detail::TFormAccess::CreateChildWidgets(*this);
        Invalidate();
    }
}

void TForm::CreateWidget(forms_detail::TWidgetHandle*)
{
    QWidget* W = forms_qt::NewFormWindow(*this);
    W->setAutoFillBackground(true);
    Handle().Widget = W;
    ApplyWindowGeometry();
}

void TForm::ApplyPosition()
{
    QWidget* W = forms_qt::WindowOf(*this);
    QScreen* Screen = W && W->screen() ? W->screen() : QGuiApplication::primaryScreen();
    if (!Screen) return;
    QRect Area;
    switch (FPosition) {
    case poScreenCenter: Area = Screen->availableGeometry(); break;
    case poDesktopCenter: Area = Screen->virtualGeometry(); break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        TForm* Center = nullptr;
        if (FPosition == poOwnerFormCenter) Center = dynamic_cast<TForm*>(Owner());
        if (!Center) Center = Application->MainForm();
        QWidget* CW = Center && Center != this ? forms_qt::WindowOf(*Center) : nullptr;
        Area = CW && CW->isVisible() ? CW->frameGeometry() : Screen->availableGeometry();
        break;
    }
    default: return;
    }
    const int L = std::max(Area.x(), Area.x() + (Area.width() - Width()) / 2);
    const int T = std::max(Area.y(), Area.y() + (Area.height() - Height()) / 2);
    SetBounds(L, T, Width(), Height());
}

void TForm::ApplyWindowGeometry()
{
    QWidget* W = forms_qt::WindowOf(*this);
    if (!W || forms_qt::Abnormal(W)) return;
    FApplyingGeometry = true;
    try {
        const QMargins M = forms_qt::FrameMargins(W);
        FFrameMargins = Rect(M.left(), M.top(), M.right(), M.bottom());
        if (FPendingClientWidth >= 0 || FPendingClientHeight >= 0) {
            const int PW = FPendingClientWidth, PH = FPendingClientHeight;
            FPendingClientWidth = FPendingClientHeight = -1;
            SetBounds(Left(), Top(), PW >= 0 ? PW + M.left() + M.right() : Width(),
                      PH >= 0 ? PH + M.top() + M.bottom() : Height());
        }
        W->resize(std::max(1, Width() - M.left() - M.right()), std::max(1, Height() - M.top() - M.bottom()));
        // The default positions leave the first placement to the window system.
        const bool SystemPlaces = (FPosition == poDefault || FPosition == poDefaultPosOnly) && !FPositioned;
        if (!SystemPlaces) W->move(Left(), Top());
    } catch (...) {
        FApplyingGeometry = false;
        throw;
    }
    FApplyingGeometry = false;
}

void TForm::UpdateWidget()
{
    QWidget* W = forms_qt::WindowOf(*this);
    W->setWindowTitle(forms_qt::ToQString(FCaption));
    W->setEnabled(Enabled());
    QPalette Pal = W->palette();
    Pal.setColor(QPalette::Window, forms_qt::ToQColor(Color()));
    Pal.setColor(QPalette::WindowText, forms_qt::ToQColor(Font().Color()));
    W->setPalette(Pal);
    W->setFont(forms_qt::WidgetFont(Font()));
    if (!FApplyingGeometry) ApplyWindowGeometry();

    if (Visible()) {
        const Qt::WindowStates Want = FWindowState == wsMaximized   ? Qt::WindowMaximized
                                      : FWindowState == wsMinimized ? Qt::WindowMinimized
                                                                    : Qt::WindowNoState;
        if (!FWindowShown) {
            if (!FPositioned) {
                ApplyPosition();
                ApplyWindowGeometry();
                FPositioned = true;
            }
            W->setWindowState(Want);
            W->show();
            if (forms_qt::RealDisplay()) W->raise();  // offscreen warns that it cannot
            W->activateWindow();
            FWindowShown = true;
            FPendingShow = true;
            FPendingHide = false;
        } else if ((W->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) != Want) {
            W->setWindowState(Want);
            if (Want == Qt::WindowNoState) ApplyWindowGeometry();
        }
    } else if (FWindowShown) {
        FWindowShown = false;
        W->hide();
        FPendingHide = true;
        FPendingShow = false;
    }
}

// ---- the window's calls into its form -------------------------------------------------------

void forms_detail::TFormAccess::WindowClosing(TForm& Form, bool& Accept)
{
    TCloseAction Action = caHide;
    try {
        if (Form.OnClose) Form.OnClose(&Form, Action);
    } catch (...) {
        Application->HandleException(&Form);
        Action = caNone;
    }
    if (Action == caNone) {
        Accept = false;
        return;
    }
    if (Application->MainForm() == &Form) {
        Accept = true;
        Form.SetVisible(false);
        Application->Terminate();
        return;
    }
    switch (Action) {
    case caMinimize:
        Accept = false;
        Form.SetWindowState(wsMinimized);
        return;
    case caFree:
        Accept = true;
        Form.SetVisible(false);
        Form.Release();
        return;
    default:
        Accept = true;
        Form.SetVisible(false);
        return;
    }
}

void forms_detail::TFormAccess::WindowGeometryChanged(TForm& Form)
{
    if (Form.FApplyingGeometry) return;
    QWidget* W = forms_qt::WindowOf(Form);
    if (!W || !W->isVisible() || forms_qt::Abnormal(W)) return;
    // The window system framed the window since its size was set: the outer size holds.
    const QMargins M = forms_qt::FrameMargins(W);
    if (Rect(M.left(), M.top(), M.right(), M.bottom()) != Form.FFrameMargins) {
        Form.ApplyWindowGeometry();
        return;
    }
    const QRect F = W->frameGeometry();
    Form.FApplyingGeometry = true;
    Form.SetBounds(F.x(), F.y(), F.width(), F.height());
    Form.FApplyingGeometry = false;
}

void forms_detail::TFormAccess::WindowStateChanged(TForm& Form, TWindowState State)
{
    if (!Form.FWindowShown) return;
    Form.FWindowState = State;
}

QWidget* forms_detail::TFormAccess::Widget(const TWidgetControl& Control) { return Control.FHandle->Widget; }

void forms_detail::TFormAccess::ReleaseNow(TForm& Form) { delete &Form; }

void forms_detail::TFormAccess::CreateChildWidgets(TControl& Parent)
{
    auto* P = dynamic_cast<TWidgetControl*>(&Parent);
    if (!P || !P->HandleAllocated()) return;
    for (int I = 0; I < Parent.ControlCount(); ++I) {
        auto* C = dynamic_cast<TWidgetControl*>(Parent.Controls(I));
        // Controls of other classes (a report on a form) have no widget, nor do their children.
        if (!C || dynamic_cast<TForm*>(C) || C->HasState(csLoading) || C->HasState(csDestroying)) continue;
        if (!C->HandleAllocated()) {
            C->CreateWidget(P->FHandle.get());
            CreateChildWidgets(*C);
        }
        C->SyncWidget();
    }
}

// ---- TApplication ---------------------------------------------------------------------------

const TClassInfo& TApplication::StaticClass()
{
    static const TClassInfo Info = TClassBuilder<TApplication>("TApplication", &TComponent::StaticClass());
    return Info;
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner)
{
    const std::string Exe = forms_qt::ExecutablePath();
    FTitle = Exe.substr(Exe.find_last_of('/') + 1);
}

TApplication::~TApplication()
{
    // The forms go first, while the application can still answer them.
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
}

void TApplication::Initialize()
{
    if (FInitialized) return;
    forms_qt::EnsureApplication();
    RegisterFormsClasses();
    InstallQRStandardPreview();
    std::set_terminate(TopLevelHandler);
    FInitialized = true;
}

void TApplication::CreateForm(const TClassInfo& FormClass, TForm*& Reference)
{
    Initialize();
    if (!FormClass.InheritsFrom(TForm::StaticClass()))
        throw EInvalidOperation("CreateForm: " + FormClass.Name + " is not a form class");
    if (!FormClass.Create) throw EInvalidOperation("CreateForm: " + FormClass.Name + " cannot be created by name");
    TComponent* C = FormClass.Create(this);
    auto* Form = dynamic_cast<TForm*>(C);
    if (!Form) {
        delete C;
        throw EInvalidOperation("CreateForm: " + FormClass.Name + " did not create a form");
    }
    DoCreateForm(Form, [&Reference](TForm* F) { Reference = F; });
}

void TApplication::DoCreateForm(TForm* Form, const std::function<void(TForm*)>& Assign)
{
    std::unique_ptr<TForm> Holder(Form);
    Assign(Form);
    try {
        Form->ReadStoredForm();
        if (Form->OnCreate) Form->OnCreate(Form);
    } catch (...) {
        Assign(nullptr);
        throw;
    }
    Holder.release();
    if (!FMainForm) {
        FMainForm = Form;
        Form->SetVisible(false);  // Run shows it
    }
    Form->HandleNeeded();
    if (Form->Visible()) Form->Show();
}

void TApplication::Run()
{
    Initialize();
    if (!FMainForm || FTerminated) return;
    FMainForm->Show();
    if (FTerminated) return;
    FRunning = true;
    QApplication::exec();
    FRunning = false;
}

void TApplication::Terminate()
{
    FTerminated = true;
    forms_qt::QuitWaitLoops();
    if (FRunning) QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

void TApplication::HandleException(TObject* Sender)
{
    std::exception_ptr P = std::current_exception();
    if (!P) return;
    try {
        std::rethrow_exception(P);
    } catch (const std::exception& E) {
        if (OnException) {
            try {
                OnException(Sender, E);
                return;
            } catch (const std::exception& E2) {
                ShowException(E2);
                return;
            } catch (...) {
            }
        }
        ShowException(E);
    } catch (...) {
        ShowException(Exception("an error of unknown kind"));
    }
}

void TApplication::ShowException(const std::exception& E)
{
    ReportError(FTitle, ExceptionClassName(E), E.what(), true);
}

void TApplication::Dispatch(TObject* Sender, const std::function<void()>& Fn)
{
    try {
        Fn();
    } catch (...) {
        HandleException(Sender);
    }
}

bool TApplication::ShowsMessageBoxes() const { return forms_qt::RealDisplay(); }

void TApplication::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMainForm) {
        FMainForm = nullptr;
        // A program whose main form is gone has nothing left to wait for.
        if (FRunning) Terminate();
    }
}

namespace {

TApplication*& ApplicationSlot()
{
    static TApplication* App = nullptr;
    return App;
}

}  // namespace

TApplication* TApplicationAccess::operator->() const
{
    TApplication*& App = ApplicationSlot();
    if (!App) App = new TApplication(nullptr);
    return App;
}

TApplication& TApplicationAccess::operator*() const { return *operator->(); }

void DoneApplication()
{
    TApplication*& App = ApplicationSlot();
    delete App;
    App = nullptr;
}

void RegisterFormsClasses()
{
    RegisterClasses({&TForm::StaticClass(), &TLabel::StaticClass(), &TButton::StaticClass()});
}

}  // namespace vela
