// The program's notification-area icon: the platform's tray icon, which
// also answers the application's open request (a second start of the
// program, QVMActivateApplication with its open code) when the program has
// no window to bring forward: as if the user double-clicked the icon.
//
//     Tray = New<TXTrayIcon>(DataModule);
//     Tray->OnDblClick = [this](TObject*) { ShowMainForm(); };
//     Tray->SetVisible(true);
#pragma once
#include "framework/core/XCore.Engine.h"
#include "platform/vcl/ExtCtrls.TrayIcon.h"
#include "platform/vcl/Menus.h"

class TXCustomTrayIcon : public TCustomTrayIcon {
    X_CLASS(TXCustomTrayIcon, TCustomTrayIcon)
public:
    // Outside design mode, follows the application engine's open requests.
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

protected:
    void AppOpenNotified(IXNotification* Notification);

private:
    // The open request's target this icon answers.
    static constexpr Integer OpenTarget = 0;
};

class TXTrayIcon : public TXCustomTrayIcon {
    X_CLASS(TXTrayIcon, TXCustomTrayIcon)
};
