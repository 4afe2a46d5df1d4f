// The tray form's link to the desktop's icon setting changed from outside:
// the desktop's own watcher runs as a child program whose every line is a
// change, which reaches the form as WM_SETTINGCHANGE(0).
#include "lumeno/app/Lumeno.TrayForm.h"
#include "lumeno/engine/XPlatform.System.Desktop.h"
#include "platform/win/WinApi.h"

void TTrayForm::WatchDesktopIcons()
{
    if (FIconsWatch)
        return;
    const TXDesktopKind Kind = DesktopKind();
    const TXArgv Command = DesktopSettingsMonitorCommand(Kind);
    if (Command.empty() || RunDesktopTool(DesktopSettingsMonitorProbe(Kind), nullptr) != 0)
        return;
    // The watch is ours, so its handlers never outlive the form; freeing
    // it from its own end handler is safe.
    auto Watch = std::make_unique<TChildProcessWatch>();
    Watch->OnLine = [this](const std::string&) { PostMessage(Handle(), WM_SETTINGCHANGE, 0, 0); };
    Watch->OnEnd = [this](int) { FIconsWatch.reset(); };
    if (Watch->Start(Command) == 0)
        FIconsWatch = std::move(Watch);
}

void TTrayForm::DesktopIconsSettingChanged()
{
    const TXDesktopKind Kind = DesktopKind();
    if (!CanSwitchDesktopIcons(Kind))
        return;
    std::string Answer;
    bool Visible = true;
    int Style = 0;
    if (RunDesktopTool(DesktopIconsQuery(Kind), &Answer) == 0 && ParseDesktopIconsAnswer(Kind, Answer, Visible, Style))
        DesktopIconsChanged(Visible);
}
