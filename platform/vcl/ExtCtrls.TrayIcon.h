// The notification-area icon: a small window of ours that the presenter
// docks in the desktop's system tray (platform/win/Presenter.h DockInTray), with a
// tool tip, balloon hints, a pop-up menu and mouse events. When a tray
// starts (again), the window hears "TaskbarCreated" and asks to dock anew.
//
//     auto* Tray = New<TCustomTrayIcon>(Form);
//     Tray->Icon()->LoadFromFile(u"app.ico");
//     Tray->OnDblClick = [&](TObject*) { Form->Show(); };
//     Tray->SetVisible(true);                 // asks the tray for a place
//     Tray->SetBalloonHint(u"Done");
//     Tray->ShowBalloonHint();                // a balloon by the icon
//
// The icon shows Icons' picture IconIndex when an image list is set, else
// Icon. Animate steps IconIndex through Icons every AnimateInterval
// milliseconds (OnAnimate after each step). Mouse events get the pointer's
// screen position. The balloon never takes the keyboard, goes after
// BalloonTimeout milliseconds and runs OnBalloonClick when clicked.
#pragma once
#include "platform/gdi/Icon.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/rtl/LifeWatch.h"

class TCustomTrayIcon;
class TPopupMenu;

enum TBalloonFlags { bfNone, bfInfo, bfWarning, bfError };
X_ENUM_INFO(TBalloonFlags, bfNone, bfInfo, bfWarning, bfError)

// The icon's window: a top-level window the tray holds.
class TTrayIconWindow : public TCustomControl {
    X_CLASS(TTrayIconWindow, TCustomControl)
public:
    void Create(TComponent* AOwner) override;
    void SetTrayIcon(TCustomTrayIcon* Value) { FTrayIcon = Value; }
    // The picture the tray shows, 32-bit with its opacity.
    void SetPicture(const TPixelBuffer& Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;
    void Paint() override;

private:
    TCustomTrayIcon* FTrayIcon = nullptr;
    TPixelBuffer FPicture;
};

// The balloon: a hint window by the icon that takes clicks.
class TBalloonWindow : public THintWindow {
    X_CLASS(TBalloonWindow, THintWindow)
public:
    void Create(TComponent* AOwner) override;
    // Shows Title and Text in the balloon of kind Flags, by Anchor (the
    // icon's screen rectangle), inside the monitor's work area.
    void Popup(const TRect& Anchor, const String& Title, const String& Text, TBalloonFlags Flags);
    TNotifyEvent OnClick;

protected:
    void WndProc(TMessage& Message) override;
    void Paint() override;

private:
    TRect Measure(const String& Title, const String& Text);
    String FTitle;
    TBalloonFlags FFlags = bfNone;
    TLifeMark FLife;
};

class TCustomTrayIcon : public TComponent {
    X_CLASS(TCustomTrayIcon, TComponent)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    bool Animate() const { return FAnimate; }
    void SetAnimate(bool Value);
    Cardinal AnimateInterval() const { return FAnimateInterval; }
    void SetAnimateInterval(Cardinal Value);
    const String& Hint() const { return FHint; }
    void SetHint(const String& Value) { FHint = Value; }
    const String& BalloonHint() const { return FBalloonHint; }
    void SetBalloonHint(const String& Value) { FBalloonHint = Value; }
    const String& BalloonTitle() const { return FBalloonTitle; }
    void SetBalloonTitle(const String& Value) { FBalloonTitle = Value; }
    Integer BalloonTimeout() const { return FBalloonTimeout; }
    void SetBalloonTimeout(Integer Value) { FBalloonTimeout = Value; }
    TBalloonFlags BalloonFlags() const { return FBalloonFlags; }
    void SetBalloonFlags(TBalloonFlags Value) { FBalloonFlags = Value; }
    TIcon* Icon() const { return FIcon.get(); }
    // Copies Value; the icon shown follows.
    void SetIcon(TIcon* Value);
    TCustomImageList* Icons() const { return FIcons; }
    void SetIcons(TCustomImageList* Value);
    Integer IconIndex() const { return FIconIndex; }
    void SetIconIndex(Integer Value);
    // Shown at the pointer when the right button is let go.
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

    // Shows BalloonTitle and BalloonHint by the icon (nothing while the
    // icon is hidden or the hint empty).
    void ShowBalloonHint();
    // Shows the icon's picture again (after Icon or Icons changed).
    void Refresh();

    // Draws the icon's picture in Rect.
    void PaintIcon(TCanvas* Canvas, const TRect& Rect);
    // The icon's window and the balloon's, for what shows them.
    TTrayIconWindow* IconWindow() const { return FWindow.get(); }
    TBalloonWindow* BalloonWindow() const { return FBalloon.get(); }

    TNotifyEvent OnBalloonClick;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TMouseEvent OnMouseDown;
    TNotifyEvent OnAnimate;

protected:
    friend class TTrayIconWindow;
    // Turns the icon window's pointer messages into the events.
    void WindowMessage(TMessage& Message);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TPixelBuffer CurrentPicture();
    void AnimateStep(TObject* Sender);
    void BalloonClicked(TObject* Sender);
    void BalloonTimedOut(TObject* Sender);

    TOwnedPtr<TTrayIconWindow> FWindow;
    TOwnedPtr<TBalloonWindow> FBalloon;
    TOwnedPtr<TTimer> FAnimateTimer;
    TOwnedPtr<TTimer> FBalloonTimer;
    TOwnedPtr<TIcon> FIcon;
    TCustomImageList* FIcons = nullptr;
    TPopupMenu* FPopupMenu = nullptr;
    TLifeMark FLife;
    bool FAnimate = false;
    Cardinal FAnimateInterval = 1000;
    String FHint;
    String FBalloonHint;
    String FBalloonTitle;
    Integer FBalloonTimeout = 10000;
    TBalloonFlags FBalloonFlags = bfNone;
    Integer FIconIndex = 0;
    bool FVisible = false;
};
