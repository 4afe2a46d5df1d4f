/*
 * Puts an icon in the desktop's tray and reports the mouse events it receives. TCustomTrayIcon
 * owns three helpers: a hidden, non-activating popup window, a balloon window, and two timers. The
 * presenter docks the popup in the tray, and it forwards mouse messages back to WindowMessage.
 * ShowBalloonHint shows the balloon; a timeout or a click hides it. One timer steps through an
 * image list while animating. The picture shown is the image list's entry at IconIndex when that
 * index is valid, and the icon otherwise. Any user handler may free the tray icon, so the code
 * after a handler call is guarded by a life watch.
 */
#include "platform/vcl/ExtCtrls.TrayIcon.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/Monitors.h"
#include "platform/win/Presenter.h"
#include "platform/win/WindowDecor.h"
#include <algorithm>

X_REGISTER_CLASS(TTrayIconWindow)
X_REGISTER_CLASS(TBalloonWindow)
X_REGISTER_CLASS(TCustomTrayIcon)

namespace {

// The slot a tray gives an icon before it says otherwise.
constexpr Integer TrayIconSize = 16;
// Off every screen until a tray places it: no click meant for another
// window of the program reaches it.
constexpr Integer Nowhere = -32000;

// The balloon's measures are given at 96 dpi, as the menus' are.
Integer BalloonPx(Integer N)
{
    // Scales from 96 dpi to the screen's vertical resolution: at 144 dpi, 300 becomes 450.
    return MulDiv(N, GetScreenDeviceCaps(LOGPIXELSY), DefaultScreenDPI);
}

TShiftState KeyShift()
{
    // A negative GetKeyState value means the high bit is set, which means the key is down.
    TShiftState Shift;
    if (GetKeyState(VK_SHIFT) < 0)
        Shift.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0)
        Shift.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0)
        Shift.Include(ssAlt);
    return Shift;
}

TPoint CursorPoint()
{
    // Zeroed so that a failed GetCursorPos yields the origin.
    POINT P {};
    GetCursorPos(&P);
    return { P.x, P.y };
}

void ReportException(TObject* Sender)
{
    // Without an application object, the caught exception goes no further.
    if (Application)
        Application->HandleException(Sender);
}

}

// The icon's window.

void TTrayIconWindow::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Hidden until the tray icon is made visible. The desktop window is its parent rather than any
    // form of the program.
    FVisible = false;
    FParentWindow = GetDesktopWindow();
    SetBounds(Nowhere, Nowhere, TrayIconSize, TrayIconSize);
}

void TTrayIconWindow::SetPicture(const TPixelBuffer& Value)
{
    FPicture = Value;
    // Without a handle, the picture is only stored; CreateWnd hands it over later.
    if (HandleAllocated())
        SetWindowIconPicture(Handle(), FPicture);
    Invalidate();
}

void TTrayIconWindow::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // Replaces the inherited style outright: a bare popup with no caption or border.
    Params.Style = WS_POPUP;
    // Clicks reach it; the keyboard stays where it was.
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    // CS_DBLCLKS makes a quick second click arrive as WM_LBUTTONDBLCLK, which is what OnDblClick
    // is run from.
    Params.WindowClass.style |= CS_DBLCLKS;
}

void TTrayIconWindow::CreateWnd()
{
    inherited::CreateWnd();
    // Before it first shows: the tray holds it, no window of its own.
    Presenter().DockInTray(FHandle);
    if (FPicture.Width() > 0)
        SetWindowIconPicture(FHandle, FPicture);
}

void TTrayIconWindow::WndProc(TMessage& Message)
{
    // A tray came, or came back: the shown icon asks it for a place.
    static const UINT TaskbarCreated = RegisterWindowMessage(u"TaskbarCreated");
    // RegisterWindowMessage answers zero on failure. The second check stops message number zero
    // from being taken for the tray's arrival.
    if (Message.Msg == TaskbarCreated && TaskbarCreated) {
        Presenter().DockInTray(FHandle);
        return;
    }
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        if (FTrayIcon) {
            // Default handling first (hints follow the pointer); the tray
            // icon's handlers come last: they may free this window.
            inherited::WndProc(Message);
            FTrayIcon->WindowMessage(Message);
            return;
        }
        break;
    // Clicking the icon must not take activation from the program's active window.
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    }
    inherited::WndProc(Message);
}

void TTrayIconWindow::Paint()
{
    TCanvas* C = Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(ClientRect());
    if (FTrayIcon)
        FTrayIcon->PaintIcon(C, ClientRect());
}

// The balloon.

void TBalloonWindow::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FFont->SetSize(9);
}

TRect TBalloonWindow::Measure(const String& Title, const String& Text)
{
    // The balloon's text wraps at 300 pixels at 96 dpi.
    const Integer MaxWidth = BalloonPx(300);
    TCanvas* C = Canvas();
    C->SetFont(FFont.get());
    TRect Body { 0, 0, MaxWidth, 0 };
    C->DrawText(Text, Body, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    // The title is measured in bold, as Paint draws it. SetFont afterwards returns the canvas to
    // the plain font.
    C->Font()->SetStyle(StyleBit(fsBold));
    TRect Head { 0, 0, MaxWidth, 0 };
    if (!Title.empty())
        C->DrawText(Title, Head, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    C->SetFont(FFont.get());
    // The mark is the 16-pixel badge plus a 6-pixel gap, counted only when the balloon has a kind.
    const Integer Mark = FFlags == bfNone ? 0 : BalloonPx(22);
    // Example at 96 dpi: a 120-pixel title with a mark and a 200-pixel body give max(142, 200) +
    // 16 = 216.
    const Integer Width = std::max(Head.Width() + Mark, Body.Width()) + BalloonPx(16);
    // The head line is at least as tall as the badge when there is one. The extra 18 pixels are
    // the margins above, between and below.
    const Integer Height = std::max(Head.Height(), Mark ? BalloonPx(16) : 0) + Body.Height() + BalloonPx(18);
    return { 0, 0, Width, Height };
}

void TBalloonWindow::Popup(const TRect& Anchor, const String& Title, const String& Text, TBalloonFlags Flags)
{
    FTitle = Title;
    FFlags = Flags;
    // 9 points at the screen's DPI: the font layer measures at 96.
    FFont->SetHeight(-BalloonPx(12));
    // The text is stored as the caption, which Paint draws as FText.
    SetCaption(Text);
    const TRect Size = Measure(Title, Text);
    MONITORINFOEX Info;
    const RECT A { Anchor.Left, Anchor.Top, Anchor.Right, Anchor.Bottom };
    // Used as the work area when no monitor information can be had.
    RECT Work { 0, 0, 1024, 768 };
    if (GetMonitorInfo(MonitorFromRect(A, MONITOR_DEFAULTTONEAREST), &Info))
        Work = Info.rcWork;
    // Above an icon in the lower half of the screen, below one in the
    // upper half; its right edge at the icon's, inside the work area.
    const bool Above = (Anchor.Top + Anchor.Bottom) / 2 > (Work.top + Work.bottom) / 2;
    Integer Left = Anchor.Right - Size.Width();
    Integer Top = Above ? Anchor.Top - Size.Height() : Anchor.Bottom;
    // The max keeps the clamp's range valid when the balloon is wider than the work area; it then
    // sits at the work area's left edge.
    Left = std::clamp<Integer>(Left, Work.left, std::max<Integer>(Work.left, Work.right - Size.Width()));
    Top = std::clamp<Integer>(Top, Work.top, std::max<Integer>(Work.top, Work.bottom - Size.Height()));
    ActivateHint({ Left, Top, Left + Size.Width(), Top + Size.Height() }, Text);
}

void TBalloonWindow::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    // The whole balloon counts as client area, so every click on it arrives as a button message.
    case WM_NCHITTEST: Message.Result = HTCLIENT; return;
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    case WM_LBUTTONUP: {
        // The handler may free the balloon with its tray icon.
        const TNotifyEvent Handler = OnClick;
        TLifeWatch Watch(FLife);
        if (Handler)
            Handler(this);
        // The result is written only while the balloon still exists.
        if (!Watch.Freed())
            Message.Result = 0;
        return;
    }
    }
    inherited::WndProc(Message);
}

void TBalloonWindow::Paint()
{
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    // The frame shrinks R by one pixel, so the fill that follows leaves the border standing.
    Frame3D(C, R, clWindowFrame, clWindowFrame, 1);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FColor);
    C->FillRect(R);
    // Margins and badge sizes are given at 96 dpi.
    const Integer Margin = BalloonPx(7), Badge = BalloonPx(16);
    Integer X = R.Left + Margin, Y = R.Top + BalloonPx(6);
    if (FFlags != bfNone) {
        // The kind's mark: a badge in the kind's colour.
        static constexpr TColor Marks[] = { clNone, TColor(0xD77800), TColor(0x00B4F0), TColor(0x2020D0) };
        static constexpr Char Letters[] = { u' ', u'i', u'!', u'x' };
        C->Brush()->SetColor(Marks[FFlags]);
        C->FillRect({ X, Y, X + Badge, Y + Badge });
        C->SetFont(FFont.get());
        C->Font()->SetColor(clWhite);
        C->Font()->SetStyle(StyleBit(fsBold));
        C->Brush()->SetStyle(bsClear);
        TRect Mark { X, Y, X + Badge, Y + Badge };
        C->DrawText(String(1, Letters[FFlags]), Mark, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        X += BalloonPx(22);
    }
    C->Brush()->SetStyle(bsClear);
    C->SetFont(FFont.get());
    // The head line is at least as tall as the badge, so the body starts below the mark even when
    // there is no title.
    Integer HeadHeight = FFlags != bfNone ? Badge : 0;
    if (!FTitle.empty()) {
        C->Font()->SetStyle(StyleBit(fsBold));
        TRect Head { X, Y, R.Right - Margin, Y + C->TextHeight(FTitle) };
        C->DrawText(FTitle, Head, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        HeadHeight = std::max(HeadHeight, Head.Height());
        C->SetFont(FFont.get());
    }
    // The body starts 4 pixels (at 96 dpi) below the head line and stops 4 pixels above the bottom
    // edge.
    TRect Body { R.Left + Margin, Y + HeadHeight + BalloonPx(4), R.Right - Margin, R.Bottom - BalloonPx(4) };
    C->DrawText(FText, Body, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    C->Brush()->SetStyle(bsSolid);
}

// The tray icon.

void TCustomTrayIcon::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FIcon = MakeOwned<TIcon>();
    // The helper window, the balloon and the timers have no owner component; the tray icon's own
    // pointers hold them. The window points back so that its mouse messages reach WindowMessage.
    FWindow.reset(New<TTrayIconWindow>(nullptr));
    FWindow->SetTrayIcon(this);
    FBalloon.reset(New<TBalloonWindow>(nullptr));
    FBalloon->OnClick = [this](TObject* Sender) { BalloonClicked(Sender); };
    FAnimateTimer.reset(New<TTimer>(nullptr));
    // Both timers start disabled. Animation waits for SetAnimate, and the balloon timer for
    // ShowBalloonHint.
    FAnimateTimer->SetEnabled(false);
    FAnimateTimer->SetOnTimer([this](TObject* Sender) { AnimateStep(Sender); });
    FBalloonTimer.reset(New<TTimer>(nullptr));
    FBalloonTimer->SetEnabled(false);
    FBalloonTimer->SetOnTimer([this](TObject* Sender) { BalloonTimedOut(Sender); });
}

void TCustomTrayIcon::BeforeDestruction()
{
    // The window's back pointer is cut first, so a message arriving during teardown does not reach
    // the icon. Clearing the menu and the image list removes the free notifications registered
    // with them.
    if (FWindow)
        FWindow->SetTrayIcon(nullptr);
    SetPopupMenu(nullptr);
    SetIcons(nullptr);
    inherited::BeforeDestruction();
}

void TCustomTrayIcon::SetAnimate(bool Value)
{
    FAnimate = Value;
    // The interval is set again whenever animation is switched, so the timer runs at
    // FAnimateInterval.
    FAnimateTimer->SetInterval(FAnimateInterval);
    FAnimateTimer->SetEnabled(Value);
}

void TCustomTrayIcon::SetAnimateInterval(Cardinal Value)
{
    FAnimateInterval = Value;
    FAnimateTimer->SetInterval(Value);
}

void TCustomTrayIcon::SetIcon(TIcon* Value)
{
    // A null Value replaces the icon with a new, empty one. Otherwise Value's content is assigned
    // into the icon already owned.
    if (Value)
        FIcon->Assign(Value);
    else
        FIcon = MakeOwned<TIcon>();
    Refresh();
}

void TCustomTrayIcon::SetIcons(TCustomImageList* Value)
{
    // Setting the same list again returns early, so its free notification is not registered twice.
    if (FIcons == Value)
        return;
    // The free notification moves from the old list to the new one, so that Notification can drop
    // the pointer when a list is freed.
    if (FIcons)
        FIcons->RemoveFreeNotification(this);
    FIcons = Value;
    if (FIcons)
        FIcons->FreeNotification(this);
    Refresh();
}

void TCustomTrayIcon::SetIconIndex(Integer Value)
{
    if (FIconIndex == Value)
        return;
    FIconIndex = Value;
    Refresh();
}

void TCustomTrayIcon::SetPopupMenu(TPopupMenu* Value)
{
    if (FPopupMenu == Value)
        return;
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (FPopupMenu)
        FPopupMenu->FreeNotification(this);
}

void TCustomTrayIcon::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Once its image list is freed, the tray icon falls back to showing the icon.
    if (AComponent == FIcons) {
        FIcons = nullptr;
        Refresh();
    }
    if (AComponent == FPopupMenu)
        FPopupMenu = nullptr;
}

void TCustomTrayIcon::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    // Hiding the tray icon also releases the balloon's window.
    if (!Value)
        FBalloon->ReleaseHandle();
    // Refresh runs before the window is shown, so the window appears with the current picture and
    // hint.
    Refresh();
    FWindow->SetVisible(Value);
}

TPixelBuffer TCustomTrayIcon::CurrentPicture()
{
    // An index out of range is treated like a missing list and falls through to the icon.
    if (FIcons && FIconIndex >= 0 && FIconIndex < FIcons->Count()) {
        auto Bmp = MakeOwned<TBitmap>();
        // A list entry that cannot be fetched gives an empty picture, not the icon.
        if (!FIcons->GetBitmap(FIconIndex, Bmp.get()))
            return {};
        TPixelBuffer Picture(Bmp->Width(), Bmp->Height());
        for (Integer Y = 0; Y < Bmp->Height(); ++Y)
            std::copy_n(Bmp->ScanLine(Y), size_t(Bmp->Width()) * 4, Picture.ScanLine(Y));
        return Picture;
    }
    // The entry that suits the slot the tray gave.
    return IconPicture(FIcon->Data(), std::max(FWindow->Width(), TrayIconSize));
}

void TCustomTrayIcon::Refresh()
{
    FWindow->SetHint(FHint);
    FWindow->SetShowHint(!FHint.empty());
    FWindow->SetPicture(CurrentPicture());
}

void TCustomTrayIcon::ShowBalloonHint()
{
    // No balloon appears while the icon is hidden or when there is no text.
    if (!FVisible || FBalloonHint.empty())
        return;
    FBalloon->Popup(FWindow->BoundsRect(), FBalloonTitle, FBalloonHint, FBalloonFlags);
    // The timer is disabled, given its interval, then enabled, so a balloon shown again restarts
    // its full timeout. A zero or negative timeout becomes 1 ms.
    FBalloonTimer->SetEnabled(false);
    FBalloonTimer->SetInterval(Cardinal(std::max<Integer>(FBalloonTimeout, 1)));
    FBalloonTimer->SetEnabled(true);
}

void TCustomTrayIcon::BalloonTimedOut(TObject*)
{
    FBalloonTimer->SetEnabled(false);
    // A timeout releases the balloon without running OnBalloonClick; only a click runs it.
    FBalloon->ReleaseHandle();
}

void TCustomTrayIcon::BalloonClicked(TObject*)
{
    FBalloonTimer->SetEnabled(false);
    FBalloon->ReleaseHandle();
    // The handler is copied before the call, so reassigning OnBalloonClick inside it leaves the
    // running call intact.
    const TNotifyEvent Handler = OnBalloonClick;
    if (Handler)
        Handler(this);
}

void TCustomTrayIcon::AnimateStep(TObject*)
{
    if (!FIcons || FIcons->Count() == 0)
        return;
    // The index wraps around. With three images, index 2 steps to 0; an index past the end, such
    // as 7, or a negative one also goes to 0.
    SetIconIndex(FIconIndex + 1 < FIcons->Count() ? FIconIndex + 1 : 0);
    const TNotifyEvent Handler = OnAnimate;
    if (Handler)
        Handler(this);
}

void TCustomTrayIcon::WindowMessage(TMessage& Message)
{
    // The pointer position and modifier keys are read when the message is handled, in screen
    // coordinates, rather than taken from the message.
    const TPoint At = CursorPoint();
    const TShiftState Shift = KeyShift();
    // Every handler may free the tray icon: nothing of it is touched after
    // one that did.
    TLifeWatch Watch(FLife);
    // The handler is named by its member, read only while the icon lives.
    auto Run = [&](auto Member, auto&&... Args) {
        if (Watch.Freed())
            return;
        // The handler is copied before the call, so a handler that reassigns its own member leaves
        // the running call intact.
        const auto Copy = this->*Member;
        if (!Copy)
            return;
        try {
            Copy(this, Args...);
        } catch (const Exception&) {
            // The sender is null when the handler freed the tray icon.
            ReportException(Watch.Freed() ? nullptr : this);
        }
    };
    switch (Message.Msg) {
    case WM_MOUSEMOVE: Run(&TCustomTrayIcon::OnMouseMove, Shift, At.X, At.Y); break;
    case WM_LBUTTONDOWN: Run(&TCustomTrayIcon::OnMouseDown, mbLeft, Shift + TShiftState { ssLeft }, At.X, At.Y); break;
    case WM_RBUTTONDOWN:
        Run(&TCustomTrayIcon::OnMouseDown, mbRight, Shift + TShiftState { ssRight }, At.X, At.Y);
        break;
    case WM_MBUTTONDOWN:
        Run(&TCustomTrayIcon::OnMouseDown, mbMiddle, Shift + TShiftState { ssMiddle }, At.X, At.Y);
        break;
    case WM_LBUTTONUP:
        Run(&TCustomTrayIcon::OnMouseUp, mbLeft, Shift + TShiftState { ssLeft }, At.X, At.Y);
        // A left release runs OnMouseUp, then OnClick. Run skips OnClick if OnMouseUp freed the
        // tray icon.
        Run(&TCustomTrayIcon::OnClick);
        break;
    case WM_MBUTTONUP: Run(&TCustomTrayIcon::OnMouseUp, mbMiddle, Shift + TShiftState { ssMiddle }, At.X, At.Y); break;
    // A double click runs only OnDblClick; the clicks before it arrived as messages of their own.
    case WM_LBUTTONDBLCLK: Run(&TCustomTrayIcon::OnDblClick); break;
    case WM_RBUTTONUP:
        Run(&TCustomTrayIcon::OnMouseUp, mbRight, Shift + TShiftState { ssRight }, At.X, At.Y);
        if (!Watch.Freed() && FPopupMenu && FPopupMenu->AutoPopup()) {
            // The menu's loop runs here; a choice may free the tray icon.
            TPopupMenu* Menu = FPopupMenu;
            // The menu's popup component is the tray icon's owner when there is one, otherwise the
            // tray icon itself.
            Menu->SetPopupComponent(Owner() ? Owner() : this);
            try {
                Menu->Popup(At.X, At.Y);
            } catch (const Exception&) {
                ReportException(Watch.Freed() ? nullptr : this);
            }
        }
        break;
    }
}

void TCustomTrayIcon::PaintIcon(TCanvas* Canvas, const TRect& Rect)
{
    if (FIcons && FIconIndex >= 0 && FIconIndex < FIcons->Count()) {
        // Image-list entries are centred at their own size. The icon below is instead stretched to
        // the largest square that fits.
        FIcons->Draw(Canvas, Rect.Left + (Rect.Width() - FIcons->Width()) / 2,
            Rect.Top + (Rect.Height() - FIcons->Height()) / 2, FIconIndex);
        return;
    }
    if (FIcon->Empty())
        return;
    // Example: a 20x16 slot gives a 16-pixel square, placed 2 pixels from the left.
    const Integer Side = std::min(Rect.Width(), Rect.Height());
    const Integer Left = Rect.Left + (Rect.Width() - Side) / 2, Top = Rect.Top + (Rect.Height() - Side) / 2;
    Canvas->StretchDraw({ Left, Top, Left + Side, Top + Side }, FIcon.get());
}
