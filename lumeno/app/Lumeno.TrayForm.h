// The wallpaper calendar's hidden main form: the tray icon with its menu
// and actions, the minute timer of the online work and the wiring the
// application wizard's events perform. It is never shown and stays off the
// task bar; closing it (Exit) ends the program.
//
//     Tray = New<TTrayForm>(Application);
//     Application->SetMainForm(Tray);
//     Data = New<TData>(Application);
//     Tray->SetData(Data);                   // before the wizard starts
//
// Actions of parts not built yet stay hidden: the settings dialog, the
// calendar dialogs, printing, the slide show and the online content.
#pragma once
#include "framework/core/XCore.Clock.h"
#include "framework/core/XEngine.Gears.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XForms.h"
#include "framework/forms/XSpark.VCL.TrayIcon.h"
#include "lumeno/engine/XPlatform.System.Desktop.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/win/ChildProcessWatch.h"
#include <functional>
#include <memory>
#include <vector>

class TData;
class TEditionsModule;
class TXNetEngine;
struct IXNotification;

// The one button of the message that the recovery program is missing: it
// leads to the plug-ins page (answer 1).
class TXCmdClickGetPlugin : public TXCmdOK {
    X_CLASS(TXCmdClickGetPlugin, TXCmdOK)
public:
    void LanguageChanged() override;
};

// The recovery program's names, looked for in this order beside the
// program; the first that exists is started.
const std::vector<String>& RecoveryProgramNames();
// The first of RecoveryProgramNames in Folder (with its final "/"); empty
// when none exists.
String FindRecoveryProgram(const String& Folder);


// Today as "YYYYMMDD" (the journal's day argument).
String JournalDayText(TDateTime Date);

class TTrayForm : public TXWinForm {
    X_CLASS(TTrayForm, TXWinForm)
public:
    // FormCreate: the components, the menu and the actions.
    void Create(TComponent* AOwner) override;
    // FormDestroy.
    void BeforeDestruction() override;
    // FormCloseQuery: the start at logon follows the setting; closing is
    // always allowed.
    bool CloseQuery() override;
    void LanguageChanged() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override;

public:
    TData* Data() const { return FData; }
    // The data module (not owned). When it goes in a demo, the desktop
    // gets back the wallpaper it had before the demo.
    void SetData(TData* Value);

    // The application wizard's events (TDuzO forwards them).
    void AppWizInitApp(TObject* Sender);
    void AppWizLoadIni(TObject* Sender);
    // Loads the data and starts cataloguing the packs; the desktop, the
    // clocks and the tray icon start when the catalogue is in
    // (PacksCatalogued).
    void AppWizLoadData(TObject* Sender);
    void PacksCatalogued();
    void AppWizSaveIni(TObject* Sender);
    void AppWizTerminate(TObject* Sender);
    // Another start of the program asks for the pictures: the packs are
    // read again on the catalogue's scan thread, then PacksRescanned.
    void AppWizXMessage(TMessage& Message, bool& Handled);
    // The open settings show the new list, else they open.
    void PacksRescanned();

    // The ads (Lumeno.TrayForm.Adv.cpp): the client service made and
    // registered; the clients of "clients.adv" (and a delivered
    // "clients.tmp"); the ads of "lumeno.adv" or the built-in ones; the
    // ads check when it is due and ConnectionCheck passes (true then);
    // a finished check loads the ads again (WireAds, AppWizLoadData).
    void RegisterClientService();
    void LoadClients();
    void LoadAds();
    void AdvDownloadComplete(TObject* Sender);
    void WireAds();
    // The ads check when due; answers whether it started.
    bool AdvertisingRefresh();
    bool AdsCheckDue() const;
    String AdsFileName() const;
    // The wizard's language-changed callback: a new wallpaper.
    void WizLanguageChanged(TObject* Sender);
    void WizSaveFailed(TObject* Sender);

    // OnMinute of Clock.
    void ClockMinute(TObject* Sender);
    // The desktop engine's commands of kind xhtCustom.
    void WEngineCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, const String& Command,
        const String& Args);
    void WEngineIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, Integer Command,
        const String& Args);
    // The desktop's icons were switched from outside: the setting and the
    // two icon actions follow when they contradict it.
    void DesktopIconsChanged(bool Visible);
    // Starts the desktop's watcher of its icon setting (MATE, XFCE) where
    // its tool answers: each change it prints comes to this form as
    // WM_SETTINGCHANGE(0), which reads the setting and calls
    // DesktopIconsChanged. A watcher that ends is not started again.
    void WatchDesktopIcons();
    TChildProcessWatch* DesktopIconsWatch() const { return FIconsWatch.get(); }
    void SettingsDialogClosed(TObject* Sender);
    void HideTimerTimer(TObject* Sender);

    // The online content (Lumeno.TrayForm.Online.cpp): the network engine
    // whose work animates the icon, the editions data module (not owned),
    // the editions engine's wiring (AppWizLoadData steps 1-2) and start
    // (steps 12-13), the table-of-contents question and the weekly editions
    // test of the minute work (true when one was due).
    TXNetEngine* NetEngine() const { return FNetEngine; }
    TEditionsModule* Editions() const { return FEditions; }
    void SetEditions(TEditionsModule* Value);
    void WireEditions();
    void StartEditions();
    bool OnlineMinuteWork();
    // Whether the servers can be reached; tests answer for it.
    std::function<bool()> ConnectionCheck;
    // The editions engine stored packs: the desktop engine takes them up.
    void EditionsPacksRefreshed(IXNotification* Notification);

    // Components.
    TXTrayIcon* Tray() const { return FTray; }
    TXClockGear* Clock() const { return FClock; }
    TTimer* HideTimer() const { return FHideTimer; }
    TImageList* TrayImages() const { return FTrayImages; }
    TPopupMenu* TrayMenu() const { return FTrayMenu; }
    TPopupMenu* DesktopMenu() const { return FDesktopMenu; }
    TActionList* Actions() const { return FActions; }
    TMenuItem* RunAtStartupItem() const { return FRunAtStartupItem; }
    TMenuItem* LanguagesItem() const { return FLanguagesItem; }
    // The session's end could not store everything in the data folder:
    // the program ends with a failure code.
    bool SessionEndLoss() const { return FSessionEndLoss; }

    TAction* actOpen = nullptr;
    TAction* actHolidays = nullptr;
    TAction* actJournals = nullptr;
    TAction* actQuickNote = nullptr;
    TAction* actMyImages = nullptr;
    TAction* actKXR = nullptr;
    TAction* actPrint = nullptr;
    TAction* actSlideShowOptions = nullptr;
    TAction* actStartSlideShow = nullptr;
    TAction* actStopSlideShow = nullptr;
    TAction* actHideDesktopIcons = nullptr;
    TAction* actRestoreDesktopIcons = nullptr;
    TAction* actStartScreenSaver = nullptr;
    TAction* actRunEnable = nullptr;
    TAction* actSubscribeEditions = nullptr;
    TAction* actCheckUpdates = nullptr;
    TAction* actPluginsPage = nullptr;
    TAction* actHelp = nullptr;
    TAction* actAbout = nullptr;
    TAction* actExit = nullptr;

    // The minute work: it first runs at the fourth notification and stops
    // for the rest of the run once nothing is due.
    Integer MinuteCountdown = 3;
    bool OnlineWork = true;

    // The web pages of the plug-ins and of the help.
    static const Char* const PluginsPageURL;
    static const Char* const HelpPageURL;

private:
    TData* FData = nullptr;
    TXTrayIcon* FTray = nullptr;
    TXClockGear* FClock = nullptr;
    TTimer* FHideTimer = nullptr;
    TImageList* FTrayImages = nullptr;
    TPopupMenu* FTrayMenu = nullptr;
    TPopupMenu* FDesktopMenu = nullptr;
    TActionList* FActions = nullptr;
    TMenuItem* FRunAtStartupItem = nullptr;
    TMenuItem* FLanguagesItem = nullptr;
    TMenuItem* FTransparentIconsItem = nullptr;
    TXNetEngine* FNetEngine = nullptr;
    TEditionsModule* FEditions = nullptr;
    void CreateOnline();

    TAction* NewAction(const TNotifyEvent& Execute, bool OpensWindow = false);
    TMenuItem* AddItem(TMenuItem* Parent, TAction* Action);
    TMenuItem* AddSeparator(TMenuItem* Parent);
    void BuildMenu();
    void MakeTrayPicture();
    // A separator shows only between two groups that show something.
    void TrayMenuPopup(TObject* Sender);
    void StopSlideShow();
    // Whether the desktop lets the program switch its icons.
    bool CanSwitchIcons() const;

    // The desktop's icon setting: its watcher, the desktop the engine's
    // wallpaper sets (before there is one, XDG_CURRENT_DESKTOP), and the
    // reading that follows a change.
    std::unique_ptr<TChildProcessWatch> FIconsWatch;
    TXDesktopKind DesktopKind() const;
    void DesktopIconsSettingChanged();

    void TrayClick(TObject* Sender);
    void TrayPressed();
    void TrayReleased();
    void actOpenExecute(TObject* Sender);
    void actHolidaysExecute(TObject* Sender);
    void actJournalsExecute(TObject* Sender);
    void actQuickNoteExecute(TObject* Sender);
    void actMyImagesExecute(TObject* Sender);
    void actKXRExecute(TObject* Sender);
    void actPrintExecute(TObject* Sender);
    void actSlideShowOptionsExecute(TObject* Sender);
    void actStartSlideShowExecute(TObject* Sender);
    void actStopSlideShowExecute(TObject* Sender);
    void actHideDesktopIconsExecute(TObject* Sender);
    void actRestoreDesktopIconsExecute(TObject* Sender);
    void actStartScreenSaverExecute(TObject* Sender) { }
    void actRunEnableExecute(TObject* Sender);
    void actSubscribeEditionsExecute(TObject* Sender);
    void actCheckUpdatesExecute(TObject* Sender);
    void actPluginsPageExecute(TObject* Sender);
    void actHelpExecute(TObject* Sender);
    void actAboutExecute(TObject* Sender);
    void actExitExecute(TObject* Sender);

    // Every open note window (quick note, journal, holidays) stores what it
    // holds and closes. One that cannot store stays open; with Ask the user
    // chooses to go on without it; false when not to go on (or the form
    // went meanwhile).
    bool StoreOpenNotes(bool Ask);
    // The session ends (WM_ENDSESSION): the notes stored without a question,
    // the slide show stopped, the settings saved.
    void SessionEnds();
    // The notes the open windows could not store go into a file of their
    // own (KeepNotes), named on stderr.
    void KeepUnstoredNotes();
    // Kept notes of an earlier end are offered back before the calendars
    // are read.
    void OfferKeptNotes(const String& CalendarsFolder);
    bool FSessionEndLoss = false;
    // Held while the form lives, for what a catalogue scan runs after it
    // is in.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
