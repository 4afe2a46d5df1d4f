/*
 * Registers the tray icon classes and publishes TXTrayIcon's properties with their defaults.
 * Outside design mode, each icon subscribes to the engine's open requests when it is created and
 * unsubscribes before it is destroyed. An open request for target 0 first tries to bring the
 * application forward, and runs the icon's double-click handler only when that fails.
 */
#include "framework/forms/XSpark.VCL.TrayIcon.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XSpark.App.h"

X_REGISTER_CLASS(TXCustomTrayIcon)
X_REGISTER_CLASS(TXTrayIcon)

X_PUBLISHED(TXTrayIcon)
{
    X_PROP(Animate, Animate, SetAnimate).Default(false);
    X_PROP(AnimateInterval, AnimateInterval, SetAnimateInterval).Default(1000);
    X_PROP(Hint, Hint, SetHint);
    X_PROP(BalloonHint, BalloonHint, SetBalloonHint);
    X_PROP(BalloonTitle, BalloonTitle, SetBalloonTitle);
    X_PROP(BalloonTimeout, BalloonTimeout, SetBalloonTimeout).Default(10000);
    X_PROP(BalloonFlags, BalloonFlags, SetBalloonFlags).Default(bfNone);
    X_PROP(Icon, Icon, SetIcon);
    X_PROP(Icons, Icons, SetIcons);
    X_PROP(IconIndex, IconIndex, SetIconIndex).Default(0);
    X_PROP(PopupMenu, PopupMenu, SetPopupMenu);
    X_PROP(Visible, Visible, SetVisible).Default(false);
}

void TXCustomTrayIcon::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // At design time no engine subscription is made, and BeforeDestruction skips the unsubscribe
    // to match.
    if (ComponentState().Contains(csDesigning))
        return;
    if (TXAppEngine* Engine = GetAppEngine())
        Engine->Subscribe(TXAppOpenAspect::StaticClass(),
            TXNotificationHandler::Of<&TXCustomTrayIcon::AppOpenNotified>(this));
}

void TXCustomTrayIcon::BeforeDestruction()
{
    if (!ComponentState().Contains(csDesigning))
        if (TXAppEngine* Engine = GetAppEngine())
            Engine->UnsubscribeComponent(this);
    inherited::BeforeDestruction();
}

void TXCustomTrayIcon::AppOpenNotified(IXNotification* Notification)
{
    auto* Open = DynamicCast<TXAppOpenAspect>(Notification->GetAspect());
    // Other aspects and other targets are ignored.
    if (!Open || Open->Param != OpenTarget)
        return;
    // A true result means a window came forward, so the handler is not run.
    if (BringAppToFront())
        return;
    const TNotifyEvent Handler = OnDblClick;
    if (Handler)
        Handler(this);
}
