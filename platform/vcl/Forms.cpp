/*
 * Creates the global Application and Screen when the unit starts, installing a display presenter
 * first when one can be made, and frees them in reverse order when it ends. An exit procedure
 * frees the application's owned components earlier than that. TApplication runs the message loop:
 * ProcessMessage takes one message and records a WM_QUIT as the end of the loop. Any other message
 * goes through Dispatch, which passes it to hints, OnMessage, OnShortCut and dialog-key handling
 * before translating and dispatching it, and Idle runs when the queue is empty. TScreen keeps the
 * cursor table, a monitor list it rebuilds on demand, and a font list built once.
 */
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include <cwctype>
#include "platform/gdi/FontFaces.h"
#include "platform/rtl/StringList.h"
#include "platform/win/Input.h"
#include "platform/win/Presenter.h"
#include "platform/rtl/Units.h"
#include "platform/win/Metrics.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPlacement.h"

X_REGISTER_CLASS(TApplication)
X_REGISTER_CLASS(TMonitor)
X_REGISTER_CLASS(TScreen)
X_REGISTER_CLASS(TCustomForm)
X_REGISTER_CLASS(TForm)

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// The display's presenter when the program runs on one (see
// MakeDisplayPresenter); the headless one serves otherwise.
TPresenter* DisplayPresenter = nullptr;

// The application's forms go when the program ends, before any unit is
// finalised: their controls still use the units above this one (skins,
// engines), which go before this unit does.
void DoneApplication()
{
    // Only the components the application owns go here; the application object itself is freed in
    // DoneForms.
    if (Application)
        Application->DestroyComponents();
}

void InitForms()
{
    DisplayPresenter = MakeDisplayPresenter();
    if (DisplayPresenter) {
        SetPresenter(DisplayPresenter);
        // The desktop's font resolution on its primary monitor is the
        // screen's, as the forms scale to it.
        for (const TMonitorDesc& M : DisplayPresenter->Monitors())
            if (M.Primary)
                SetScreenDPI(M.DpiX, M.DpiY);
    }
    // Both are made without an owner, so nothing frees them but DoneForms.
    Application = New<TApplication>(nullptr);
    Screen = New<TScreen>(nullptr);
    AddExitProc(&DoneApplication);
}

void DoneForms()
{
    // Freed in the reverse order of InitForms, and the presenter is unset before it is deleted.
    FreeAndNil(Screen);
    FreeAndNil(Application);
    if (DisplayPresenter) {
        SetPresenter(nullptr);
        delete DisplayPresenter;
        DisplayPresenter = nullptr;
    }
}

// Copies the four edges as they are, not a position and size.
TRect ToRect(const RECT& R)
{
    return { R.left, R.top, R.right, R.bottom };
}

DWORD DefaultFlags(TMonitorDefaultTo Default)
{
    // mdNearest, and any value not listed, maps to the nearest monitor.
    switch (Default) {
    case mdNull: return MONITOR_DEFAULTTONULL;
    case mdPrimary: return MONITOR_DEFAULTTOPRIMARY;
    default: return MONITOR_DEFAULTTONEAREST;
    }
}

}

X_UNIT(Forms, "Forms", ({ "WinApi" }), &InitForms, &DoneForms)

// ---- TApplication ----

void TApplication::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The window procedure captures this, so the window must go before the object does
    // (BeforeDestruction).
    FHandle = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
}

void TApplication::BeforeDestruction()
{
    // Deallocated before the inherited step, so no message reaches WndProc through an object being
    // destroyed.
    DeallocateHWnd(FHandle);
    FHandle = nullptr;
    inherited::BeforeDestruction();
}

void TApplication::SetTitle(const String& Value)
{
    FTitle = Value;
    SetWindowText(FHandle, Value);
}

void TApplication::Dispatch(MSG& Msg)
{
    // Hints see every message, including those that OnMessage goes on to handle.
    HintMessage(Msg);
    bool Handled = false;
    if (FOnMessage)
        FOnMessage(Msg, Handled);
    // Only key presses reach OnShortCut; Key carries the message, its parameters and a result of
    // 0.
    if (!Handled && OnShortCut && (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN)) {
        TMessage Key { Msg.message, Msg.wParam, Msg.lParam, 0 };
        // A copy is called, so a handler that replaces OnShortCut does not destroy the function
        // that is running.
        const TShortCutEvent Handler = OnShortCut;
        Handler(Key, Handled);
    }
    if (!Handled && !IsDialogKeyMessage(Msg)) {
        TranslateMessage(&Msg);
        DispatchMessage(&Msg);
    }
    // Contexts that canvases took for drawing outside WM_PAINT go back, so
    // what they drew is shown.
    FreeDeviceContexts();
}

bool TApplication::ProcessMessage(MSG& Msg, UINT First, UINT Last)
{
    if (!PeekMessage(&Msg, nullptr, First, Last, PM_REMOVE))
        return false;
    // A WM_QUIT is never dispatched: it is kept for QuitMessage and counted in FQuitsSeen.
    if (Msg.message == WM_QUIT) {
        FTerminated = true;
        FQuit = Msg;
        ++FQuitsSeen;
    } else {
        Dispatch(Msg);
    }
    return true;
}

void TApplication::Run()
{
    // Reset first, so Run can run again after an earlier quit.
    FTerminated = false;
    while (!FTerminated)
        HandleMessage();
}

void TApplication::HandleMessage()
{
    MSG Msg;
    if (!ProcessMessage(Msg)) {
        Idle();
        // An OnIdle handler that processes messages may take WM_QUIT; waiting then would block a
        // loop that should end.
        if (!FTerminated)
            WaitMessage();
    }
}

void TApplication::Idle()
{
    FreeDeviceContexts();
    // Done starts true; a handler that sets it false skips the action lists' update.
    bool Done = true;
    if (const TIdleEvent Handler = OnIdle)
        Handler(this, Done);
    if (Done)
        UpdateActionLists();
}

void TApplication::SetHint(const String& Value)
{
    // Setting the same text raises no OnHint.
    if (FHint == Value)
        return;
    FHint = Value;
    if (const TNotifyEvent Handler = OnHint)
        Handler(this);
}

void TApplication::HandleException(TObject* Sender)
{
    const std::exception_ptr Current = std::current_exception();
    // Called outside a handler, there is no current exception and nothing happens.
    if (!Current)
        return;
    // The window holding the mouse capture is told to cancel its mode (a drag, for instance)
    // before the exception is reported.
    if (HWND Capture = GetCapture())
        SendMessage(Capture, WM_CANCELMODE, 0, 0);
    try {
        // An exception of any type other than EAbort or Exception leaves this method as it was
        // rethrown.
        std::rethrow_exception(Current);
    } catch (const EAbort&) {
        // A silent exception: nothing to report.
    } catch (Exception& E) {
        if (const TExceptionEvent Handler = OnException)
            Handler(Sender, &E);
        else
            ShowException(E);
    }
}

void TApplication::ShowException(const Exception& E)
{
    // The message is converted to UTF-8 for the byte stream.
    const std::string Text = StringToUTF8(E.Message());
    std::fprintf(stderr, "%s\n", Text.c_str());
}

bool TApplication::HelpCommand(Word Command, NativeInt Data)
{
    bool CallHelp = true;
    if (const THelpEvent Handler = OnHelp)
        return Handler(Command, Data, CallHelp);
    return false;
}

void TApplication::ModalStarted()
{
    // FModalLevel counts nested modal loops; the handler runs after the count changes, so it sees
    // the new level.
    ++FModalLevel;
    if (const TNotifyEvent Handler = OnModalBegin)
        Handler(this);
}

void TApplication::ModalFinished()
{
    --FModalLevel;
    if (const TNotifyEvent Handler = OnModalEnd)
        Handler(this);
}

void TApplication::ProcessMessages()
{
    MSG Msg;
    // A WM_QUIT does not stop this loop: it is recorded and the loop goes on until the queue is
    // empty.
    while (ProcessMessage(Msg)) { }
}

void TApplication::ProcessPaintMessages()
{
    MSG Msg;
    // A quit taken here ends the loops as one taken by the loop does.
    while (ProcessMessage(Msg, WM_PAINT, WM_PAINT) && Msg.message != WM_QUIT) { }
}

void TApplication::Terminate()
{
    // FTerminated is set only later, when a loop takes the posted WM_QUIT.
    PostQuitMessage(0);
}

void TApplication::Minimize()
{
    ShowWindow(FHandle, SW_MINIMIZE);
    if (const TNotifyEvent Handler = OnMinimize)
        Handler(this);
}

void TApplication::Restore()
{
    ShowWindow(FHandle, SW_RESTORE);
    if (const TNotifyEvent Handler = OnRestore)
        Handler(this);
}

void TApplication::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_TIMER: HintTimer(UINT_PTR(Message.WParam)); break;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command, so they are masked: SC_MINIMIZE | 2
        // still minimises.
        switch (Message.WParam & 0xFFF0) {
        case SC_MINIMIZE: Minimize(); break;
        case SC_RESTORE: Restore(); break;
        }
        break;
    case WM_ACTIVATEAPP:
        // A nonzero WParam means the application is being activated.
        if (const TNotifyEvent Handler = Message.WParam ? OnActivate : OnDeactivate)
            Handler(this);
        break;
    case WM_SETTINGCHANGE:
        if (const TSettingChangeEvent Handler = OnSettingChange) {
            Integer Result = 0;
            // LParam may be null, and the section is then empty.
            const auto* Section = reinterpret_cast<const Char*>(Message.LParam);
            Handler(this, Integer(Message.WParam), Section ? String(Section) : String(), Result);
            Message.Result = Result;
        }
        break;
    }
}

// ---- TMonitor ----

TRect TMonitor::BoundsRect() const
{
    MONITORINFOEX Info;
    // On failure the rectangle is empty.
    return GetMonitorInfo(FHandle, &Info) ? ToRect(Info.rcMonitor) : TRect {};
}

TRect TMonitor::WorkareaRect() const
{
    MONITORINFOEX Info;
    return GetMonitorInfo(FHandle, &Info) ? ToRect(Info.rcWork) : TRect {};
}

bool TMonitor::Primary() const
{
    MONITORINFOEX Info;
    return GetMonitorInfo(FHandle, &Info) && (Info.dwFlags & MONITORINFOF_PRIMARY);
}

Integer TMonitor::PixelsPerInch() const
{
    UINT X = 0, Y = 0;
    // The vertical DPI is answered; 0 when the query fails.
    return GetDpiForMonitor(FHandle, MDT_EFFECTIVE_DPI, &X, &Y) == S_OK ? Integer(Y) : 0;
}

// ---- TScreen ----

void TScreen::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FPixelsPerInch = GetScreenDeviceCaps(LOGPIXELSY);
    // crDefault and crArrow both map to the arrow.
    const std::pair<TCursor, Integer> Standard[] = {
        { crDefault, IDC_ARROW },
        { crArrow, IDC_ARROW },
        { crCross, IDC_CROSS },
        { crIBeam, IDC_IBEAM },
        { crSizeNESW, IDC_SIZENESW },
        { crSizeNS, IDC_SIZENS },
        { crSizeNWSE, IDC_SIZENWSE },
        { crSizeWE, IDC_SIZEWE },
        { crUpArrow, IDC_UPARROW },
        { crHourGlass, IDC_WAIT },
        { crNo, IDC_NO },
        { crAppStart, IDC_APPSTARTING },
        { crHelp, IDC_HELP },
        { crHandPoint, IDC_HAND },
        { crSizeAll, IDC_SIZEALL },
    };
    // A null instance loads the system's own cursors.
    for (const auto& [Number, Id] : Standard)
        FCursors[Number] = LoadCursor(nullptr, Id);
}

TScreen::~TScreen() = default;

void TScreen::SetCursor(TCursor Value)
{
    FCursor = Value;
    ::SetCursor(Cursors(Value));
}

HCURSOR TScreen::Cursors(Integer Index) const
{
    auto It = FCursors.find(Index);
    if (It != FCursors.end())
        return It->second;
    // crDefault is in the table from Create on, and SetCursors never erases it, so at() finds it.
    return FCursors.at(crDefault);
}

void TScreen::SetCursors(Integer Index, HCURSOR Cursor)
{
    // A null cursor for crDefault leaves its entry in place.
    if (Cursor)
        FCursors[Index] = Cursor;
    else if (Index != crDefault)
        FCursors.erase(Index);
}

void TScreen::UpdateMonitors()
{
    const std::vector<HMONITOR> Handles = EnumDisplayMonitors();
    // The list is rebuilt only when the number of monitors differs; with the same count it stays
    // as it is.
    if (Handles.size() == FMonitors.size())
        return;
    FMonitors.clear();
    for (size_t I = 0; I < Handles.size(); ++I) {
        TOwnedPtr<TMonitor> M(New<TMonitor>());
        M->FHandle = Handles[I];
        // A monitor's number is its index in enumeration order.
        M->FMonitorNum = Integer(I);
        FMonitors.push_back(std::move(M));
    }
}

TMonitor* TScreen::Find(HMONITOR Handle)
{
    UpdateMonitors();
    for (const auto& M : FMonitors)
        if (M->Handle() == Handle)
            return M.get();
    // A handle not in the list gives null, as does the null handle that mdNull returns off every
    // monitor.
    return nullptr;
}

Integer TScreen::MonitorCount()
{
    UpdateMonitors();
    return Integer(FMonitors.size());
}

TMonitor* TScreen::Monitors(Integer Index)
{
    UpdateMonitors();
    return Index >= 0 && size_t(Index) < FMonitors.size() ? FMonitors[size_t(Index)].get() : nullptr;
}

TMonitor* TScreen::PrimaryMonitor()
{
    UpdateMonitors();
    for (const auto& M : FMonitors)
        if (M->Primary())
            return M.get();
    // When no monitor reports itself primary, the first is used; with none at all, null.
    return FMonitors.empty() ? nullptr : FMonitors.front().get();
}

TMonitor* TScreen::MonitorFromPoint(POINT Point, TMonitorDefaultTo Default)
{
    return Find(::MonitorFromPoint(Point, DefaultFlags(Default)));
}

TMonitor* TScreen::MonitorFromWindow(HWND Wnd, TMonitorDefaultTo Default)
{
    return Find(::MonitorFromWindow(Wnd, DefaultFlags(Default)));
}

Integer TScreen::Width()
{
    TMonitor* M = PrimaryMonitor();
    // 0 when there is no monitor.
    return M ? M->Width() : 0;
}

Integer TScreen::Height()
{
    TMonitor* M = PrimaryMonitor();
    return M ? M->Height() : 0;
}

TCustomForm* TScreen::ActiveForm() const
{
    HWND Active = GetActiveWindow();
    // Only forms with a window can match the thread's active window.
    for (TCustomForm* F : FForms)
        if (F->HandleAllocated() && F->Handle() == Active)
            return F;
    return nullptr;
}

TControl* TScreen::ActiveControl() const
{
    TCustomForm* F = ActiveForm();
    return F ? F->ActiveControl() : nullptr;
}

TStrings* TScreen::Fonts()
{
    // Built on the first call only; fonts installed later are not listed.
    if (FFonts)
        return FFonts.get();
    FFonts.reset(New<TStringList>());
    // Sorting with dupIgnore keeps one entry for each family name.
    FFonts->SetDuplicates(dupIgnore);
    FFonts->SetSorted(true);
    for (const String& Name : FontFamilyNames())
        FFonts->Add(Name);
    return FFonts.get();
}

bool IsAccel(Char Key, const String& Caption)
{
    // A trailing "&" has no character after it and is ignored.
    for (size_t I = 0; I + 1 < Caption.size(); ++I) {
        if (Caption[I] != u'&')
            continue;
        if (Caption[I + 1] == u'&') {
            ++I; // "&&" is an ampersand shown
            continue;
        }
        // The first single "&" decides: "Fish && &Chips" has C as its accelerator, so 'c' matches
        // and 'f' does not.
        return std::towupper(wint_t(Caption[I + 1])) == std::towupper(wint_t(Key));
    }
    return false;
}
