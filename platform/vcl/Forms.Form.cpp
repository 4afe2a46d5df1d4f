#include "platform/vcl/Forms.h"
#include "platform/vcl/ExtCtrls.TrayIcon.h"
#include "platform/win/Input.h"
#include "platform/win/Monitors.h"
#include "platform/win/WindowDecor.h"
#include "platform/win/WindowPlacement.h"
#include <algorithm>
#include <utility>

X_MESSAGES(TCustomForm)
{
    X_MESSAGE(WM_CLOSE, WMClose);
    X_MESSAGE(WM_QUERYENDSESSION, WMQueryEndSession);
    X_MESSAGE(WM_GETMINMAXINFO, WMGetMinMaxInfo);
    X_MESSAGE(WM_WINDOWPOSCHANGING, WMWindowPosChanging);
    X_MESSAGE(WM_SYSCOMMAND, WMSysCommand);
    X_MESSAGE(WM_WINDOWPOSCHANGED, WMWindowPosChanged);
    X_MESSAGE(WM_ACTIVATE, WMActivate);
    X_MESSAGE(WM_ENABLE, WMEnable);
    X_MESSAGE(CM_SHOWINGCHANGED, CMShowingChanged);
    X_MESSAGE(CM_DIALOGKEY, CMDialogKey);
    X_MESSAGE(CM_RELEASE, CMRelease);
}

std::vector<HWND> DisableTaskWindows(HWND Active)
{
    std::vector<HWND> Disabled;
    for (HWND Wnd : EnumWindows()) {
        if (Wnd == Active || GetWindowThreadProcessId(Wnd) != GetCurrentThreadId())
            continue;
        // The tray icon stands for the desktop's notification icon, which
        // a modal window leaves answering: its menu (Exit at least) works
        // while a question waits.
        if (DynamicCast<TTrayIconWindow>(FindControl(Wnd)))
            continue;
        if (IsWindowVisible(Wnd) && IsWindowEnabled(Wnd)) {
            EnableWindow(Wnd, false);
            Disabled.push_back(Wnd);
        }
    }
    return Disabled;
}

void EnableTaskWindows(const std::vector<HWND>& Windows)
{
    for (HWND Wnd : Windows)
        if (IsWindow(Wnd))
            EnableWindow(Wnd, true);
}

namespace {

TRect CenteredIn(const TRect& Area, Integer Width, Integer Height)
{
    const Integer L = Area.Left + (Area.Width() - Width) / 2;
    const Integer T = Area.Top + (Area.Height() - Height) / 2;
    return { L, T, L + Width, T + Height };
}

}

TCustomForm* GetParentForm(TControl* Control)
{
    TControl* Top = Control;
    while (Top && Top->Parent())
        Top = Top->Parent();
    return DynamicCast<TCustomForm>(Top);
}

void TCustomForm::Create(TComponent* AOwner)
{
    FFormState.Include(fsCreating);
    inherited::Create(AOwner);
    FVisible = false;
    FControlStyle.Include(csAcceptsControls);
    FWidth = 320;
    FHeight = 240;
    FIcon = MakeOwned<TIcon>();
    if (Screen)
        Screen->FForms.push_back(this);
    FFormState.Exclude(fsCreating);
}

void TCustomForm::BeforeDestruction()
{
    Fire(OnDestroy);
    if (Screen)
        std::erase(Screen->FForms, this);
    if (Application && Application->FMainForm == this)
        Application->FMainForm = nullptr;
    inherited::BeforeDestruction();
}

TCustomForm::~TCustomForm() = default;

void TCustomForm::SetBorderStyle(TFormBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value)
{
    if (FFormStyle == Value)
        return;
    FFormStyle = Value;
    RecreateWnd();
}

TWindowState TCustomForm::WindowState() const
{
    if (FHandle && IsIconic(FHandle))
        return wsMinimized;
    return FWindowState == wsMinimized && FHandle ? wsNormal : FWindowState;
}

void TCustomForm::SetWindowState(TWindowState Value)
{
    FWindowState = Value;
    if (FHandle && Showing())
        ShowWindow(FHandle, Value == wsMinimized ? SW_SHOWMINIMIZED : Value == wsMaximized ? SW_MAXIMIZE : SW_RESTORE);
}

void TCustomForm::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    Params.Style &= ~(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    Params.Style |= WS_CLIPCHILDREN;
    Params.WndParent = Application ? Application->Handle() : nullptr;
    switch (FBorderStyle) {
    case bsNone: Params.Style |= WS_POPUP; break;
    case bsSingle: Params.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    case bsSizeable: Params.Style |= WS_OVERLAPPEDWINDOW; break;
    case bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
        Params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    case bsToolWindow:
        Params.Style |= WS_CAPTION | WS_SYSMENU;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        Params.Style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    if (FFormStyle == fsStayOnTop)
        Params.ExStyle |= WS_EX_TOPMOST;
}

void TCustomForm::ConstrainSize(Integer& AWidth, Integer& AHeight)
{
    inherited::ConstrainSize(AWidth, AHeight);
    const TPoint Need = ConstrainedMinimum(this);
    AWidth = std::max(AWidth, Need.X);
    AHeight = std::max(AHeight, Need.Y);
}

void TCustomForm::AlignControls(TControl* AControl, TRect& Rect)
{
    inherited::AlignControls(AControl, Rect);
    // A control aligned just now may need more room than the form has.
    // Only then are the bounds set again: a form the window manager sized
    // (maximised, say) would otherwise ask for its last own size back while
    // the screen's answer is on its way, and end the maximised state.
    TLifeWatch Watch(FLife);
    const TPoint Need = ConstrainedMinimum(this);
    if (FWidth < Need.X || FHeight < Need.Y) {
        SetBounds(FLeft, FTop, std::max(FWidth, Need.X), std::max(FHeight, Need.Y));
        if (Watch.Freed())
            return;
        // Grown to it: the resize's own alignment was passed over while this
        // one ran, so the controls go to the new edges now (once: the form
        // holds what they need already).
        TRect Client = ClientRect();
        inherited::AlignControls(AControl, Client);
        if (Watch.Freed())
            return;
    }
    ApplyMinTrackSize();
}

void TCustomForm::ConstraintsChanged()
{
    TLifeWatch Watch(FLife);
    inherited::ConstraintsChanged();
    if (!Watch.Freed())
        ApplyMinTrackSize();
}

void TCustomForm::ApplyMinTrackSize()
{
    if (!FHandle)
        return;
    const TPoint Need = ConstrainedMinimum(this);
    SetWindowMinTrackSize(FHandle, SIZE { Need.X, Need.Y });
}

void TCustomForm::WMGetMinMaxInfo(TMessage& Message)
{
    X_INHERITED_MESSAGE(Message);
    if (auto* Info = reinterpret_cast<MINMAXINFO*>(Message.LParam)) {
        const TPoint Need = ConstrainedMinimum(this);
        Info->ptMinTrackSize.x = std::max<LONG>(Info->ptMinTrackSize.x, Need.X);
        Info->ptMinTrackSize.y = std::max<LONG>(Info->ptMinTrackSize.y, Need.Y);
    }
}

void TCustomForm::WMWindowPosChanging(TMessage& Message)
{
    X_INHERITED_MESSAGE(Message);
    // Frameless forms (the skinned ones) are not held by the window's
    // tracking sizes: the form holds them itself.
    auto* Pos = reinterpret_cast<WINDOWPOS*>(Message.LParam);
    if (!Pos || (Pos->flags & SWP_NOSIZE) || (FHandle && IsIconic(FHandle)))
        return;
    Integer W = Pos->cx, H = Pos->cy;
    ConstrainSize(W, H);
    Pos->cx = W;
    Pos->cy = H;
}

void TCustomForm::WMSysCommand(TMessage& Message)
{
    const UINT Command = UINT(Message.WParam & 0xFFF0);
    const bool WasZoomed = FHandle && IsZoomed(FHandle);
    // The window manager tells of a maximise before it sizes the window:
    // the bounds now are the ones to give back.
    const TRect Before = BoundsRect();
    TLifeWatch Watch(FLife);
    X_INHERITED_MESSAGE(Message);
    if (Watch.Freed() || !FHandle)
        return;
    // The window manager's maximise and restore are the form's state too.
    if (Command == SC_MAXIMIZE && IsZoomed(FHandle)) {
        FWindowState = wsMaximized;
        FRestoredRefitsAtFrame = false;
        if (!WasZoomed)
            FRestoreBounds = Before;
    } else if (Command == SC_RESTORE && WasZoomed && !IsZoomed(FHandle)) {
        FWindowState = wsNormal;
        // The window manager tells of the restore while the window still
        // has the work area's size, then puts its frame back and gives
        // back a place of its own (one that may reach off the work area
        // for a window maximised as it first showed): the form asks for
        // its bounds from before, kept within the work area, now and at
        // its next few moves, each with the frame the window manager
        // tells then.
        FMovesKeptAfterRestore = 3;
        FRestoredRefitsAtFrame = true;
        FMaximisedSize = { FWidth, FHeight };
        RestoreBounds();
    }
}

void TCustomForm::RestoreBounds()
{
    // Only the maximised size is taken back: a size the user gives the
    // window meanwhile stays.
    TLifeWatch Watch(FLife);
    if (!FRestoreBounds.IsEmpty() && TPoint { FWidth, FHeight } == FMaximisedSize) {
        SetBoundsRect(FRestoreBounds);
        if (Watch.Freed())
            return;
    }
    KeepInWorkArea(ExpectedFrame());
}

void TCustomForm::WMWindowPosChanged(TMessage& Message)
{
    X_INHERITED_MESSAGE(Message);
    if (const auto* Pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam); Pos && (Pos->flags & SWP_FRAMECHANGED)) {
        FrameChanged();
        return;
    }
    if (FMovesKeptAfterRestore <= 0 || !FHandle || IsZoomed(FHandle))
        return;
    --FMovesKeptAfterRestore;
    RestoreBounds();
}

void TCustomForm::FrameChanged()
{
    // A restore brings back the borders a maximised window had not, and a
    // busy window manager tells of them after the restore's moves: the
    // window that fitted without them would reach past the work area by
    // them. A window shown before its frame was told (the window manager
    // answered late) was not fitted at all. A window the user put partly
    // off its monitor stays there, but for a frame that changes after a
    // restore (FRestoredRefitsAtFrame).
    const RECT Frame = ExpectedFrame();
    const RECT Before = std::exchange(FFrame, Frame);
    TMonitor* M = KeptInWorkArea() ? Monitor() : nullptr;
    const TRect Work = M ? M->WorkareaRect() : TRect {};
    if (Work.IsEmpty())
        return;
    const bool Unknown = !(Before.left || Before.top || Before.right || Before.bottom);
    const bool Fitted = FLeft - Before.left >= Work.Left && FTop - Before.top >= Work.Top &&
        FLeft + FWidth + Before.right <= Work.Right && FTop + FHeight + Before.bottom <= Work.Bottom;
    if (Unknown || Fitted || (FRestoredRefitsAtFrame && Frame != Before))
        KeepInWorkArea(Frame);
}

void TCustomForm::CreateWnd()
{
    inherited::CreateWnd();
    ApplyAlphaBlend();
    ApplyIcon();
    ApplyMinTrackSize();
}

void TCustomForm::SetAlphaBlend(bool Value)
{
    if (FAlphaBlend == Value)
        return;
    FAlphaBlend = Value;
    ApplyAlphaBlend();
}

void TCustomForm::SetAlphaBlendValue(Byte Value)
{
    if (FAlphaBlendValue == Value)
        return;
    FAlphaBlendValue = Value;
    ApplyAlphaBlend();
}

void TCustomForm::ApplyAlphaBlend()
{
    if (!FHandle)
        return;
    const LONG_PTR ExStyle = GetWindowLongPtr(FHandle, GWL_EXSTYLE);
    if (FAlphaBlend) {
        SetWindowLongPtr(FHandle, GWL_EXSTYLE, ExStyle | WS_EX_LAYERED);
        SetLayeredWindowAttributes(FHandle, 0, FAlphaBlendValue, LWA_ALPHA);
    } else if (ExStyle & WS_EX_LAYERED) {
        SetLayeredWindowAttributes(FHandle, 0, 255, LWA_ALPHA);
        SetWindowLongPtr(FHandle, GWL_EXSTYLE, ExStyle & ~LONG_PTR(WS_EX_LAYERED));
    }
}

void TCustomForm::SetIcon(TIcon* Value)
{
    if (Value)
        FIcon->Assign(Value);
    else
        FIcon = MakeOwned<TIcon>();
    ApplyIcon();
}

void TCustomForm::ApplyIcon()
{
    if (FHandle)
        SetWindowIconPicture(FHandle, IconPicture(FIcon->Data(), SystemIconSize));
}

TMonitor* TCustomForm::Monitor()
{
    if (!Screen)
        return nullptr;
    if (FHandle)
        return Screen->MonitorFromWindow(FHandle);
    const TRect R = BoundsRect();
    return Screen->MonitorFromPoint({ R.Left + R.Width() / 2, R.Top + R.Height() / 2 });
}

TMonitor* TCustomForm::ChosenMonitor()
{
    // Before the program has a main form there is nothing to follow.
    if (!Screen || !Application || !Application->MainForm())
        return nullptr;
    TCustomForm* Other = nullptr;
    switch (FDefaultMonitor) {
    case dmDesktop: return nullptr;
    case dmPrimary: return Screen->PrimaryMonitor();
    case dmMainForm: Other = Application->MainForm(); break;
    case dmActiveForm: Other = Screen->ActiveForm(); break;
    }
    return Other && Other != this && Other->HandleAllocated() ? Other->Monitor() : nullptr;
}

bool TCustomForm::Showing() const
{
    return FVisible;
}

void TCustomForm::PlaceOnScreen()
{
    TRect Area;
    switch (FPosition) {
    case poScreenCenter: {
        TMonitor* M = ChosenMonitor();
        if (!M && Screen)
            M = Screen->PrimaryMonitor();
        if (M)
            Area = M->WorkareaRect();
        break;
    }
    case poDesktopCenter:
        if (Screen)
            for (Integer I = 0; I < Screen->MonitorCount(); ++I) {
                const TRect B = Screen->Monitors(I)->BoundsRect();
                Area = I == 0 ? B
                              : TRect { std::min(Area.Left, B.Left), std::min(Area.Top, B.Top),
                                    std::max(Area.Right, B.Right), std::max(Area.Bottom, B.Bottom) };
            }
        break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        TCustomForm* Center = FPosition == poOwnerFormCenter ? DynamicCast<TCustomForm>(Owner()) : nullptr;
        if (!Center && Application)
            Center = Application->MainForm();
        if (Center && Center != this)
            Area = Center->BoundsRect();
        else if (TMonitor* M = Screen ? Screen->PrimaryMonitor() : nullptr)
            Area = M->WorkareaRect();
        break;
    }
    case poDesigned: {
        // Taken to the chosen monitor at the same place relative to it.
        TMonitor* To = ChosenMonitor();
        TMonitor* From = To ? Monitor() : nullptr;
        if (From && From != To)
            SetBounds(FLeft - From->Left() + To->Left(), FTop - From->Top() + To->Top(), FWidth, FHeight);
        break;
    }
    default: break;
    }
    if (!Area.IsEmpty())
        SetBoundsRect(CenteredIn(Area, FWidth, FHeight));
    // Asked once the window is near its place (its surface is made for
    // the asking). A window manager puts the corner of a framed window's
    // frame where the window is placed: the two are centred as one.
    const RECT Frame = ExpectedFrame();
    if (!Area.IsEmpty() && (Frame.left || Frame.top || Frame.right || Frame.bottom)) {
        const TRect Outer = CenteredIn(Area, FWidth + Frame.left + Frame.right, FHeight + Frame.top + Frame.bottom);
        SetBounds(Outer.Left, Outer.Top, FWidth, FHeight);
    }
    KeepInWorkArea(Frame);
}

bool TCustomForm::KeptInWorkArea()
{
    if (Parent() || !FHandle || FWindowState != wsNormal)
        return false;
    // Framed windows only: an unframed one (a background, a pop-up, a
    // skinned form) places itself.
    return FBorderStyle != bsNone && !(GetWindowLongPtr(FHandle, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
}

RECT TCustomForm::ExpectedFrame()
{
    return KeptInWorkArea() ? GetExpectedWindowFrameExtents(FHandle) : RECT {};
}

void TCustomForm::KeepInWorkArea(const RECT& Frame)
{
    // Where a window manager frames the window (it keeps the work area);
    // the headless screens of tests, often smaller than a form, leave
    // forms as they are.
    if (!KeptInWorkArea() || !(Frame.left || Frame.top || Frame.right || Frame.bottom))
        return;
    FFrame = Frame;
    TMonitor* M = Monitor();
    const TRect Work = M ? M->WorkareaRect() : TRect {};
    const Integer RoomWidth = Work.Width() - Frame.left - Frame.right;
    const Integer RoomHeight = Work.Height() - Frame.top - Frame.bottom;
    if (RoomWidth <= 0 || RoomHeight <= 0)
        return;
    // Smaller where it does not fit (its aligned parts take the loss),
    // then moved in, by its frame's corner. A least size the work area
    // cannot hold with the frame gives way to it: else the window would
    // reach off its monitor with what lies at its edges.
    const Integer W = std::min(FWidth, RoomWidth), H = std::min(FHeight, RoomHeight);
    if (Constraints()->MinWidth() > W)
        Constraints()->SetMinWidth(W);
    if (Constraints()->MinHeight() > H)
        Constraints()->SetMinHeight(H);
    const Integer L = std::clamp(FLeft, Work.Left, Work.Right - Frame.left - Frame.right - W);
    const Integer T = std::clamp(FTop, Work.Top, Work.Bottom - Frame.top - Frame.bottom - H);
    if (L != FLeft || T != FTop || W != FWidth || H != FHeight)
        SetBounds(L, T, W, H);
}

void TCustomForm::CMShowingChanged(TMessage& Message)
{
    TLifeWatch Watch(FLife);
    if (Showing()) {
        PlaceOnScreen();
        FFormState.Include(fsShowing);
        DoShow();
        if (Watch.Freed())
            return;
        FFormState.Exclude(fsShowing);
        // As OnShow left it.
        KeepInWorkArea(ExpectedFrame());
        ShowWindow(FHandle,
            FWindowState == wsMinimized       ? SW_SHOWMINIMIZED
                : FWindowState == wsMaximized ? SW_MAXIMIZE
                                              : SW_SHOWNORMAL);
        if (!Watch.Freed())
            FFormState.Include(fsVisible);
    } else {
        DoHide();
        if (Watch.Freed())
            return;
        FFormState.Exclude(fsVisible);
        if (FHandle)
            ShowWindow(FHandle, SW_HIDE);
    }
}

void TCustomForm::DoShow()
{
    Fire(OnShow);
}

void TCustomForm::DoHide()
{
    Fire(OnHide);
}

void TCustomForm::Activate()
{
    Fire(OnActivate);
}

void TCustomForm::Deactivate()
{
    Fire(OnDeactivate);
}

void TCustomForm::Show()
{
    SetVisible(true);
    if (FHandle)
        SetForegroundWindow(FHandle);
}

void TCustomForm::RestoreFocus(bool Minimized)
{
    // The focus goes to the control that had it, else to the first
    // control in tab order (so a dialog's keys work at once: Enter,
    // Space, Esc), the form itself only without one.
    if (FActiveControl && FActiveControl->CanFocus())
        ::SetFocus(FActiveControl->Handle());
    else if (!Minimized) {
        if (TWinControl* First = FindNextControl(nullptr, true, true, false))
            ::SetFocus(First->Handle());
        else
            ::SetFocus(FHandle);
    }
}

bool TCustomForm::FocusIsHere()
{
    // Here, or nowhere while this form is the active window (keys would
    // come to it as system keys, which no control answers).
    const HWND Focus = GetFocus();
    return FHandle && (Focus ? Focus == FHandle || IsChild(FHandle, Focus) : GetActiveWindow() == FHandle);
}

void TCustomForm::WMEnable(TMessage& Message)
{
    // Enabled again while it is the active window (after a chooser of
    // another program that kept it disabled): the focus it lost comes
    // back, as at an activation.
    if (Message.WParam && FHandle && !GetFocus() && GetActiveWindow() == FHandle)
        RestoreFocus(IsIconic(FHandle));
}

void TCustomForm::WMActivate(TMessage& Message)
{
    TLifeWatch Watch(FLife);
    if (LOWORD(Message.WParam) != WA_INACTIVE) {
        FActive = true;
        FFormState.Include(fsActivated);
        RestoreFocus(HIWORD(Message.WParam) != 0);
        if (!Watch.Freed())
            Activate();
    } else {
        FActive = false;
        Deactivate();
    }
}

bool TCustomForm::SetFocusedControl(TWinControl* Control)
{
    if (FFocusedControl == Control)
        return true;
    TWinControl* Old = FFocusedControl;
    FFocusedControl = Control;
    if (Control != this)
        FActiveControl = Control;
    if (Control != FFocusPassedTo)
        ForgetPassedFocus();
    TLifeWatch Watch(FLife);
    // CM_EXIT up from the control that had the focus to the first parent
    // that holds the new one, then CM_ENTER down to the new one.
    for (TWinControl* X = Old; X && X != this && !X->ContainsControl(Control); X = X->Parent()) {
        X->Perform(CM_EXIT);
        if (Watch.Freed() || FFocusedControl != Control)
            return true;
    }
    std::vector<TWinControl*> Chain;
    for (TWinControl* Y = Control; Y && Y != this && !(Old && Y->ContainsControl(Old)); Y = Y->Parent())
        Chain.insert(Chain.begin(), Y);
    for (TWinControl* Y : Chain) {
        if (!ContainsControl(Y))
            break;
        Y->Perform(CM_ENTER);
        if (Watch.Freed() || FFocusedControl != Control)
            return true;
    }
    return true;
}

void TCustomForm::SetActiveControl(TWinControl* Control)
{
    if (Control && (Control == this || !ContainsControl(Control)))
        throw EInvalidOperation(u"Invalid active control");
    FActiveControl = Control;
    ForgetPassedFocus();
    if (FActive && Control && Control->CanFocus())
        ::SetFocus(Control->Handle());
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing)
{
    const HWND Focus = GetFocus();
    const bool HadFocus =
        Focus && Control->HandleAllocated() && (Focus == Control->Handle() || IsChild(Control->Handle(), Focus));
    if (HadFocus || (FActiveControl && Control->ContainsControl(FActiveControl))) {
        if (Removing)
            PassFocusOn(Control, HadFocus);
        else
            FActiveControl = Control->Parent() != this ? Control->Parent() : nullptr;
    }
    if (FFocusedControl && Control->ContainsControl(FFocusedControl))
        FFocusedControl = nullptr;
    if (FActiveControl && Control->ContainsControl(FActiveControl))
        FActiveControl = nullptr;
    // A control that leaves is remembered no more.
    if ((FFocusLeftHost && Control->ContainsControl(FFocusLeftHost)) ||
        (FFocusPassedTo && Control->ContainsControl(FFocusPassedTo)))
        ForgetPassedFocus();
}

void TCustomForm::PassFocusOn(TWinControl* Going, bool HadFocus)
{
    if (ComponentState().Contains(csDestroying))
        return;
    // The next control in tab order takes the focus; a page shown next
    // where Going was takes it on (ControlShown). Without a control, the
    // form keeps the keys.
    // A control freed with its page: the page goes.
    while (Going->Parent() && Going->Parent() != this && Going->Parent()->ComponentState().Contains(csDestroying))
        Going = Going->Parent();
    TWinControl* Next = FindNextTabStopOutside(Going);
    FActiveControl = Next;
    FFocusLeftHost = Going->Parent();
    FFocusPassedTo = Next;
    if (!HadFocus && !FocusIsHere())
        return;
    if (Next)
        Next->SetFocus();
    else if (FHandle)
        ::SetFocus(FHandle);
}

void TCustomForm::ControlShown(TWinControl* Shown)
{
    if (!FFocusLeftHost || Shown->Parent() != FFocusLeftHost || FActiveControl != FFocusPassedTo)
        return;
    // Its first tab stop, else the page itself, else what holds the pages
    // (a tab strip, whose arrows change them).
    TWinControl* First = Shown->FindNextControl(nullptr, true, true, false);
    for (TWinControl* C : { Shown, FFocusLeftHost })
        if (!First && C->TabStop() && C->CanFocus())
            First = C;
    if (!First)
        return;
    ForgetPassedFocus();
    FActiveControl = First;
    if (FocusIsHere())
        First->SetFocus();
}

void TCustomForm::ForgetPassedFocus()
{
    FFocusLeftHost = nullptr;
    FFocusPassedTo = nullptr;
}

void TCustomForm::FocusControl(TWinControl* Control)
{
    SetActiveControl(Control);
}

void TCustomForm::SetFocus()
{
    if (FHandle)
        SetForegroundWindow(FHandle);
}

bool TCustomForm::PreviewKeyDown(Word& Key, TShiftState Shift)
{
    if (!FKeyPreview)
        return false;
    TLifeWatch Watch(FLife);
    KeyDown(Key, Shift);
    return Watch.Freed() || Key == 0;
}

bool TCustomForm::PreviewKeyUp(Word& Key, TShiftState Shift)
{
    if (!FKeyPreview)
        return false;
    TLifeWatch Watch(FLife);
    KeyUp(Key, Shift);
    return Watch.Freed() || Key == 0;
}

bool TCustomForm::PreviewKeyPress(Char& Key)
{
    if (!FKeyPreview)
        return false;
    TLifeWatch Watch(FLife);
    KeyPress(Key);
    return Watch.Freed() || Key == 0;
}

void TCustomForm::CMDialogKey(TMessage& Message)
{
    const TShiftState Shift = KeyboardStateToShiftState();
    if (Word(Message.WParam) == VK_TAB && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
        SelectNext(FActiveControl, !Shift.Contains(ssShift), true);
        Message.Result = 1;
        return;
    }
    TLifeWatch Watch(FLife);
    X_INHERITED_MESSAGE(Message);
    // An Esc that no control took (no cancel button) closes the window as
    // its close box does.
    if (!Watch.Freed() && Message.Result == 0 && Word(Message.WParam) == VK_ESCAPE && !Shift.Contains(ssAlt) &&
        CloseOnEscape())
        Message.Result = 1;
}

bool TCustomForm::CloseOnEscape()
{
    if (FBorderStyle == bsNone || !FHandle)
        return false;
    PostMessage(FHandle, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

bool TCustomForm::CloseQuery()
{
    bool CanClose = true;
    if (const TCloseQueryEvent Handler = OnCloseQuery)
        Handler(this, CanClose);
    return CanClose;
}

void TCustomForm::DoClose(TCloseAction& Action)
{
    if (const TCloseEvent Handler = OnClose)
        Handler(this, Action);
}

void TCustomForm::Close()
{
    if (FFormState.Contains(fsModal)) {
        FModalResult = mrCancel;
        return;
    }
    TLifeWatch Watch(FLife);
    if (!CloseQuery() || Watch.Freed())
        return;
    TCloseAction Action = caHide;
    DoClose(Action);
    if (Watch.Freed() || Action == caNone)
        return;
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (Action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
    }
}

void TCustomForm::CloseModal()
{
    TLifeWatch Watch(FLife);
    TCloseAction Action = caNone;
    if (CloseQuery()) {
        if (Watch.Freed())
            return;
        Action = caHide;
        DoClose(Action);
    }
    if (Watch.Freed())
        return;
    switch (Action) {
    case caNone: FModalResult = mrNone; break;
    case caFree: Release(); break;
    default: break;
    }
}

void TCustomForm::Release()
{
    PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::CMRelease(TMessage& Message)
{
    Free();
}

void TCustomForm::WMClose(TMessage& Message)
{
    Close();
}

void TCustomForm::WMQueryEndSession(TMessage& Message)
{
    Message.Result = CloseQuery() ? 1 : 0;
}

TModalResult TCustomForm::ShowModal()
{
    if (FVisible || !FEnabled || FFormState.Contains(fsModal))
        throw EInvalidOperation(u"Cannot make a visible window modal");
    if (HWND Capture = GetCapture()) {
        SendMessage(Capture, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
    TLifeWatch Watch(FLife);
    FFormState.Include(fsModal);
    const HWND ActiveBefore = GetActiveWindow();
    const std::vector<HWND> Disabled = DisableTaskWindows(Handle());
    Application->ModalStarted();
    FModalResult = mrNone;
    TModalResult Result = mrCancel;
    const UInt64 Quits = Application->FQuitsSeen;
    // What the run set is put back however it ends: a handler that raised
    // through the loop (an engine's window passes its failures on) left
    // the other windows disabled, the run counted and the form modal, so
    // it never showed again and nothing else took a click.
    auto Finish = [&] {
        Application->ModalFinished();
        EnableTaskWindows(Disabled);
        if (ActiveBefore && IsWindow(ActiveBefore))
            SetActiveWindow(ActiveBefore);
        if (!Watch.Freed()) {
            FFormState.Exclude(fsModal);
            Hide();
        }
    };
    try {
        Show();
        while (!Watch.Freed()) {
            Application->HandleMessage();
            if (Watch.Freed())
                break;
            if (Application->FQuitsSeen != Quits) {
                // The loop outside must see the quit too.
                Application->FTerminated = false;
                PostQuitMessage(int(Application->FQuit.wParam));
                FModalResult = mrCancel;
            } else if (FModalResult != mrNone) {
                CloseModal();
                if (Watch.Freed())
                    break;
            }
            if (FModalResult != mrNone) {
                Result = FModalResult;
                break;
            }
        }
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
    return Result;
}
