#include "lumeno/app/Lumeno.TrayForm.h"
#include "calendar_model/XVData.h"
#include "calendar_model/XVKeptNotes.h"
#include "calendar_windows/XVHolidayFrames.h"
#include "calendar_windows/XVJournalD.h"
#include "framework/core/XClasses.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XCore.System.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XForms.h"
#include "framework/graphics/XMedia.Images.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/engine/XFoto.Desk.Wallpaper.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/dialogs/XFoto.Dlgs.Settings.h"
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "lumeno/engine/XPlatform.System.Desktop.h"
#include "lumeno/dialogs/XSlideShowOptionsD.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.Editions.h"
#include "lumeno/app/Lumeno.DuzO.h"
#include "lumeno/app/Lumeno.Program.h"
#include "lumeno/app/Lumeno.Words.h"
#include "online/XAdv.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/WindowPlacement.h"
#include <cstdio>
#include <cstdlib>

X_REGISTER_CLASS(TXCmdClickGetPlugin)
X_REGISTER_CLASS(TTrayForm)

// The engine's command events call these by their published names.
X_PUBLISHED(TTrayForm)
{
    X_METHOD(WEngineCommand);
    X_METHOD(WEngineIntCommand);
    X_METHOD(WizLanguageChanged);
    X_METHOD(WizSaveFailed);
}

using namespace LumenoWords;

namespace {

TXFotoDeskIni* IniOf(TData* Data)
{
    return Data ? Data->Ini() : nullptr;
}

TXFotoDeskEngine* EngineOf(TData* Data)
{
    return Data ? Data->WEngine() : nullptr;
}

// Target's groups become copies of Source's, pictures and all: a group
// item's own copy leaves its pictures behind.
void CopyImageGroups(TXImageGroupObject* Target, TXImageGroupObject* Source)
{
    Target->Groups()->Clear();
    for (Integer I = 0; I < Source->Groups()->Count(); ++I) {
        TXImageGroupItem* Group = Source->Groups()->Items(I);
        TXImageGroupItem* Copy = Target->Groups()->Add();
        Copy->Assign(Group);
        Copy->Images()->Assign(Group->Images());
    }
}

// Changes of the settings inside one update announce one change.
class TIniUpdate {
public:
    explicit TIniUpdate(TXFotoDeskIni* Ini)
        : FIni(Ini)
    {
        if (FIni)
            FIni->BeginUpdate();
    }
    ~TIniUpdate()
    {
        if (FIni)
            FIni->EndUpdate();
    }
    TIniUpdate(const TIniUpdate&) = delete;
    TIniUpdate& operator=(const TIniUpdate&) = delete;

private:
    TXFotoDeskIni* FIni;
};

}

const Char* const TTrayForm::PluginsPageURL = u"https://quorvale.example/lumeno/plugins/";
const Char* const TTrayForm::HelpPageURL = u"https://quorvale.example/lumeno/help/";

void TXCmdClickGetPlugin::LanguageChanged()
{
    SetButton(0, wGetPlugin, 1, true);
    ArrangeButtons();
}

const std::vector<String>& RecoveryProgramNames()
{
    static const std::vector<String> Names { u"esorvane", u"sorvane9", u"sorvane8", u"sorvane7", u"sorvane6",
        u"sorvane5", u"sorvane4", u"sorvane" };
    return Names;
}

String FindRecoveryProgram(const String& Folder)
{
    if (Folder.empty())
        return String();
    for (const String& Name : RecoveryProgramNames()) {
        const String Path = IncludePathDelimiter(Folder) + Name;
        if (FileExistsCheck(Path))
            return Path;
    }
    return String();
}

String JournalDayText(TDateTime Date)
{
    ::Word Year = 0, Month = 0, Day = 0;
    DecodeDate(Date, Year, Month, Day);
    return Format(u"%.4d%.2d%.2d", { TVarRec(Integer(Year)), TVarRec(Integer(Month)), TVarRec(Integer(Day)) });
}

// ---- creation ----

void TTrayForm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetName(u"TrayForm");
    SetShowTaskBar(false);

    FTrayImages = New<TImageList>(this);
    FTrayImages->SetName(u"TrayImages");
    MakeTrayPicture();

    FActions = New<TActionList>(this);
    // The actions that open a window (a dialog, the slide show, another
    // program, a web page) open none while a message box is up.
    constexpr bool Window = true;
    actOpen = NewAction([this](TObject* S) { actOpenExecute(S); }, Window);
    actHolidays = NewAction([this](TObject* S) { actHolidaysExecute(S); }, Window);
    actJournals = NewAction([this](TObject* S) { actJournalsExecute(S); }, Window);
    actQuickNote = NewAction([this](TObject* S) { actQuickNoteExecute(S); }, Window);
    actMyImages = NewAction([this](TObject* S) { actMyImagesExecute(S); }, Window);
    actKXR = NewAction([this](TObject* S) { actKXRExecute(S); }, Window);
    actPrint = NewAction([this](TObject* S) { actPrintExecute(S); }, Window);
    actSlideShowOptions = NewAction([this](TObject* S) { actSlideShowOptionsExecute(S); }, Window);
    actStartSlideShow = NewAction([this](TObject* S) { actStartSlideShowExecute(S); }, Window);
    actStopSlideShow = NewAction([this](TObject* S) { actStopSlideShowExecute(S); });
    actHideDesktopIcons = NewAction([this](TObject* S) { actHideDesktopIconsExecute(S); });
    actRestoreDesktopIcons = NewAction([this](TObject* S) { actRestoreDesktopIconsExecute(S); });
    actStartScreenSaver = NewAction([this](TObject* S) { actStartScreenSaverExecute(S); });
    actRunEnable = NewAction([this](TObject* S) { actRunEnableExecute(S); });
    actSubscribeEditions = NewAction([this](TObject* S) { actSubscribeEditionsExecute(S); }, Window);
    actCheckUpdates = NewAction([this](TObject* S) { actCheckUpdatesExecute(S); }, Window);
    actPluginsPage = NewAction([this](TObject* S) { actPluginsPageExecute(S); }, Window);
    actHelp = NewAction([this](TObject* S) { actHelpExecute(S); }, Window);
    actAbout = NewAction([this](TObject* S) { actAboutExecute(S); }, Window);
    actExit = NewAction([this](TObject* S) { actExitExecute(S); });
    actRestoreDesktopIcons->SetVisible(false);
    // The stop action shows while a slide show runs; "my pictures" once the
    // companion program is found (AppWizInitApp).
    actStopSlideShow->SetVisible(false);
    actMyImages->SetVisible(false);
    BuildMenu();

    FTray = New<TXTrayIcon>(this);
    FTray->SetName(u"Tray");
    FTray->SetAnimateInterval(500);
    FTray->SetPopupMenu(FTrayMenu);
    FTray->SetIcons(FTrayImages);
    FTray->SetHint(LumenoTitle);
    FTray->OnClick = [this](TObject* S) { TrayClick(S); };
    FTray->OnDblClick = [this](TObject* S) { TrayClick(S); };
    FTray->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, Integer, Integer) { TrayPressed(); };
    FTray->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, Integer, Integer) {
        if (Button == mbRight)
            TrayReleased();
    };

    FClock = New<TXClockGear>(this);
    FClock->SetName(u"Clock");
    FClock->SetOnMinute([this](TObject* S) { ClockMinute(S); });

    FHideTimer = New<TTimer>(this);
    FHideTimer->SetName(u"HideTimer");
    FHideTimer->SetInterval(2500);
    FHideTimer->SetEnabled(false);
    FHideTimer->SetOnTimer([this](TObject* S) { HideTimerTimer(S); });
    CreateOnline();

    MinuteCountdown = 3;
    OnlineWork = true;
    if (QVApp())
        QVApp()->RemoveTaskBarForm(this);
}

TAction* TTrayForm::NewAction(const TNotifyEvent& Execute, bool OpensWindow)
{
    auto* Action = New<TAction>(this);
    if (OpensWindow)
        Action->OnExecute = [Execute](TObject* Sender) {
            if (!TXFotoDeskEngine::ModalBoxInFront())
                Execute(Sender);
        };
    else
        Action->OnExecute = Execute;
    Action->SetActionList(FActions);
    return Action;
}

TMenuItem* TTrayForm::AddItem(TMenuItem* Parent, TAction* Action)
{
    auto* Item = New<TMenuItem>(this);
    Item->SetAction(Action);
    Parent->Add(Item);
    return Item;
}

TMenuItem* TTrayForm::AddSeparator(TMenuItem* Parent)
{
    auto* Item = New<TMenuItem>(this);
    Item->SetCaption(u"-");
    Parent->Add(Item);
    return Item;
}

void TTrayForm::BuildMenu()
{
    FTrayMenu = New<TPopupMenu>(this);
    FTrayMenu->SetName(u"TrayMenu");
    FTrayMenu->OnPopup = [this](TObject* S) { TrayMenuPopup(S); };
    TMenuItem* Root = FTrayMenu->Items();
    for (TAction* Action : { actOpen, actHolidays, actJournals, actQuickNote, actMyImages })
        AddItem(Root, Action);
    AddSeparator(Root);
    AddItem(Root, actKXR);
    AddItem(Root, actPrint);
    AddSeparator(Root);
    for (TAction* Action : { actSlideShowOptions, actStartSlideShow, actStopSlideShow })
        AddItem(Root, Action);
    AddSeparator(Root);
    AddItem(Root, actHideDesktopIcons);
    AddItem(Root, actRestoreDesktopIcons);
    FTransparentIconsItem = New<TMenuItem>(this);
    FTransparentIconsItem->SetName(u"actTransparentDesktopIcons");
    FTransparentIconsItem->SetVisible(false);
    Root->Add(FTransparentIconsItem);
    AddSeparator(Root);
    FRunAtStartupItem = New<TMenuItem>(this);
    FRunAtStartupItem->SetName(u"RunAtStartupOptions");
    Root->Add(FRunAtStartupItem);
    AddItem(FRunAtStartupItem, actRunEnable);
    FLanguagesItem = New<TMenuItem>(this);
    FLanguagesItem->SetName(u"Languages");
    FLanguagesItem->SetVisible(false);
    Root->Add(FLanguagesItem);
    AddSeparator(Root);
    for (TAction* Action : { actSubscribeEditions, actCheckUpdates, actPluginsPage })
        AddItem(Root, Action);
    AddSeparator(Root);
    AddItem(Root, actHelp);
    AddItem(Root, actAbout);
    AddSeparator(Root);
    AddItem(Root, actExit);

    FDesktopMenu = New<TPopupMenu>(this);
    FDesktopMenu->SetName(u"DesktopMenu");
    AddItem(FDesktopMenu->Items(), actRestoreDesktopIcons);
}

// The icon: a calendar leaf with a landscape on it, drawn at the tray's
// usual 16 pixels (a larger slot scales it; the icon window itself paints
// the picture unscaled in its middle).
void TTrayForm::MakeTrayPicture()
{
    constexpr Integer Size = 16;
    FTrayImages->SetSize(Size, Size);
    TOwnedPtr<TBitmap> Picture(MakeOwned<TBitmap>());
    Picture->SetSize(Size, Size);
    TCanvas* C = Picture->Canvas();
    C->Pen()->SetColor(TColor(0x5A3A1E));
    C->Brush()->SetColor(TColor(0xF8F8F8)); // the leaf
    C->Rectangle(0, 1, Size, Size);
    C->Brush()->SetColor(TColor(0x3050D0)); // its red top
    C->FillRect({ 1, 2, Size - 1, 5 });
    C->Brush()->SetColor(TColor(0x5A3A1E)); // rings
    for (Integer X : { 4, 10 })
        C->FillRect({ X, 0, X + 2, 3 });
    C->Brush()->SetColor(TColor(0xE0A860)); // sky
    C->FillRect({ 2, 6, 14, 11 });
    C->Brush()->SetColor(TColor(0x20C0F0)); // sun
    C->FillRect({ 10, 7, 12, 9 });
    C->Brush()->SetColor(TColor(0x3C8C3C)); // hills
    C->Pen()->SetColor(TColor(0x3C8C3C));
    const TPoint Hills[] = { { 2, 14 }, { 2, 11 }, { 5, 9 }, { 8, 11 }, { 11, 9 }, { 13, 10 }, { 13, 14 } };
    C->Polygon(Hills);
    FTrayImages->Add(Picture.get(), nullptr);
}

void TTrayForm::SetData(TData* Value)
{
    if (FData == Value)
        return;
    if (FData) {
        FData->RemoveFreeNotification(this);
        FData->Titles()->OnScanned = nullptr;
    }
    FData = Value;
    if (FData)
        FData->FreeNotification(this);
}

void TTrayForm::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FEditions)
        FEditions = nullptr;
    if (Operation != opRemove || AComponent != FData)
        return;
    // Told before the data module frees its components: its engine still
    // knows what the desktop showed before the demo.
    if (DemoMode)
        if (TXFotoDeskEngine* Engine = EngineOf(FData))
            if (Engine->Wallpaper())
                Engine->Wallpaper()->RestoreDesktop();
    FData = nullptr;
}

void TTrayForm::BeforeDestruction()
{
    FAlive.reset();
    FIconsWatch.reset();
    if (FData)
        FData->Titles()->OnScanned = nullptr;
    if (TXAppEngine* Engine = GetAppEngine())
        Engine->UnsubscribeComponent(this);
    if (FHideTimer)
        FHideTimer->SetEnabled(false);
    // A demo leaves nothing behind: its data folder goes.
    const String DataFolder = QVApp() ? QVApp()->DataFolder() : String();
    inherited::BeforeDestruction();
    if (DemoMode && !DataFolder.empty())
        RemoveFolder(DataFolder, true);
}

void TTrayForm::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_SETTINGCHANGE && Message.WParam == 0)
        DesktopIconsSettingChanged();
    else if (Message.Msg == WM_ENDSESSION && Message.WParam)
        SessionEnds();
    inherited::WndProc(Message);
}

bool TTrayForm::CloseQuery()
{
    if (!inherited::CloseQuery())
        return false;
    if (TXFotoDeskIni* Ini = IniOf(FData))
        if (QVApp())
            SyncRunAtLogon(Ini->RunAtStartup(), LumenoTitle, QVApp()->ProgramFile(), u"");
    return true;
}

void TTrayForm::LanguageChanged()
{
    const std::pair<TAction*, Cardinal> Captions[] = { { actOpen, wTrayOpen }, { actHolidays, wTrayHolidays },
        { actJournals, wTrayJournals }, { actQuickNote, wTrayQuickNote }, { actMyImages, wTrayMyImages },
        { actKXR, wTrayKXR }, { actPrint, wTrayPrint }, { actSlideShowOptions, wTraySlideShowOptions },
        { actStartSlideShow, wTrayStartSlideShow }, { actStopSlideShow, wTrayStopSlideShow },
        { actHideDesktopIcons, wTrayHideIcons }, { actRestoreDesktopIcons, wTrayShowIcons },
        { actRunEnable, wTrayRunAtStartup }, { actSubscribeEditions, wTraySubscribeEditions },
        { actCheckUpdates, wTrayCheckUpdates }, { actPluginsPage, wTrayPlugins }, { actHelp, wTrayHelp },
        { actAbout, wTrayAbout }, { actExit, wTrayExit } };
    for (const auto& Caption : Captions)
        if (Caption.first)
            Caption.first->SetCaption(LgWord(Caption.second));
    // Where the desktop keeps its icons to itself, the icon actions say so.
    if (actHideDesktopIcons) {
        const bool Switchable = CanSwitchIcons();
        if (!Switchable) {
            const String Suffix = u" (" + LgWord(wNotOnThisDesktop) + u")";
            actHideDesktopIcons->SetCaption(actHideDesktopIcons->Caption() + Suffix);
            actRestoreDesktopIcons->SetCaption(actRestoreDesktopIcons->Caption() + Suffix);
        }
        actHideDesktopIcons->SetEnabled(Switchable);
        actRestoreDesktopIcons->SetEnabled(Switchable);
    }
    if (FTransparentIconsItem)
        FTransparentIconsItem->SetCaption(LgWord(wTrayTransparentIcons));
    if (FRunAtStartupItem)
        FRunAtStartupItem->SetCaption(LgWord(wTrayRunAtStartupOptions));
    if (FLanguagesItem)
        FLanguagesItem->SetCaption(LgWord(wTrayLanguages));
}

bool TTrayForm::CanSwitchIcons() const
{
    return CanSwitchDesktopIcons(DesktopKind());
}

TXDesktopKind TTrayForm::DesktopKind() const
{
    // The engine's wallpaper knows the desktop it sets; before there is
    // one, the same environment tells.
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        if (Engine->Wallpaper())
            return Engine->Wallpaper()->Kind();
    const char* Desktop = std::getenv("XDG_CURRENT_DESKTOP");
    return DesktopKindOf(Desktop ? Desktop : "");
}

void TTrayForm::TrayMenuPopup(TObject* Sender)
{
    // The language list shows once the wizard filled it.
    if (FLanguagesItem)
        FLanguagesItem->SetVisible(FLanguagesItem->Count() > 0);
    TMenuItem* Root = FTrayMenu->Items();
    TMenuItem* Pending = nullptr; // a separator waiting for something after it
    bool Shown = false; // something shows above
    for (Integer I = 0; I < Root->Count(); ++I) {
        TMenuItem* Item = Root->Items(I);
        if (IsMenuSeparator(Item)) {
            Item->SetVisible(false);
            if (Shown)
                Pending = Item;
            continue;
        }
        bool Visible = Item->Visible();
        if (auto* Action = DynamicCast<TCustomAction>(Item->Action()))
            Visible = Action->Visible();
        if (!Visible)
            continue;
        if (Pending)
            Pending->SetVisible(true);
        Pending = nullptr;
        Shown = true;
    }
}

// ---- the wizard's events ----

void TTrayForm::AppWizInitApp(TObject* Sender)
{
    const String Folder = QVApp() ? QVApp()->ProgramFolder() : String();
    const bool MyImages = !Folder.empty() && FileExistsCheck(IncludePathDelimiter(Folder) + u"mylumeno");
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        Engine->MyImagesPresent = MyImages;
    actMyImages->SetVisible(MyImages);
    RegisterClientService();
    TXAppWizard* Wizard = AppWizard();
    TXFotoDeskIni* Ini = IniOf(FData);
    if (!Wizard || !Ini)
        return;
    Wizard->SetRegKey(LumenoRegKey);
    Ini->FileName = String(u"<data>") + LumenoIniFile;
    Wizard->SetIni(Ini);
}

void TTrayForm::AppWizLoadIni(TObject* Sender)
{
    WatchDesktopIcons();
    LoadClients();
    LoadAds();
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        Engine->SetAdv(FData->Adv());
}

void TTrayForm::AppWizLoadData(TObject* Sender)
{
    TXFotoDeskEngine* Engine = EngineOf(FData);
    TXFotoDeskIni* Ini = IniOf(FData);
    if (!Engine || !Ini)
        return;
    const String DataFolder = QVApp() ? IncludePathDelimiter(QVApp()->DataFolder()) : String();
    Engine->SetWallpaperFile(DataFolder + u"wallpaper.bmp");
    Engine->SetIni(Ini);
    Engine->SetLayouts(FData->Layouts());
    Engine->SetSlideLayout(FData->SlideLayout());
    Engine->SetStopSlideShowAction(actStopSlideShow);
    Engine->SetControlImages(FData->WEImages());
    Engine->OnCommand.SetMethod({ MethodAddress(StaticClass(), u"WEngineCommand"), this });
    Engine->OnIntCommand.SetMethod({ MethodAddress(StaticClass(), u"WEngineIntCommand"), this });

    WireEditions();
    if (TXFavIconDialog* Icons = FData->FavIconDlg(); Icons && FData->FavIcons())
        CopyImageGroups(Icons->ImageGroup(), FData->FavIcons()->Images());
    // A folder of many packs takes a while to catalogue: it is read while
    // the message loop runs, and the desktop starts once it is in (no
    // picture is chosen from a catalogue not yet read).
    FData->Titles()->OnScanned = [this](TObject*) { PacksCatalogued(); };
    FData->Titles()->ScanAllInBackground();
}

void TTrayForm::PacksCatalogued()
{
    FData->Titles()->OnScanned = nullptr;
    TXFotoDeskEngine* Engine = EngineOf(FData);
    TXFotoDeskIni* Ini = IniOf(FData);
    if (!Engine || !Ini)
        return;
    const String DataFolder = QVApp() ? IncludePathDelimiter(QVApp()->DataFolder()) : String();
    Engine->InitEngine();
    actRunEnable->SetChecked(Ini->RunAtStartup());
    // The question is a modal box: its loop may end the program and free
    // this form, or the data module with the engine.
    TLifeWatch Watch(LifeMark());
    // The user's kept notes are not the demo's: it neither offers nor
    // takes them.
    if (!DemoMode)
        OfferKeptNotes(DataFolder + u"Calendars/");
    if (Watch.Freed() || !FData || EngineOf(FData) != Engine)
        return;
    FData->Calendars()->OpenStorage(DataFolder + u"Calendars/");
    if (Engine->SettingsDialog())
        Engine->SettingsDialog()->OnHide = [this](TObject* S) { SettingsDialogClosed(S); };
    Engine->SetPluginsAction(actPluginsPage);
    Engine->FireClock();
    WireAds();
    FClock->FireAll();

    if (Ini->Desktop()->HideIcons())
        actHideDesktopIcons->Execute();
    else
        actRestoreDesktopIcons->Execute();

    FTray->SetVisible(true);
    if (TXAppWizard* Wizard = AppWizard()) {
        Wizard->OnLanguageChanged.SetMethod({ MethodAddress(StaticClass(), u"WizLanguageChanged"), this });
        Wizard->OnSaveFailed.SetMethod({ MethodAddress(StaticClass(), u"WizSaveFailed"), this });
        // Said once, in the language loaded after the settings (while
        // they load there is none yet, and the box would be blank): the
        // next start reads the defaults written since.
        if (!Wizard->DamagedSettingsCopy().empty())
            MessageBoxProc(Format(LgWord(wSettingsDamaged), { Wizard->DamagedSettingsCopy() }), u"", IDI_EXCLAMATION, 0,
                TXCmdOK::StaticClass());
    }
    StartEditions();
}

void TTrayForm::AppWizSaveIni(TObject* Sender)
{
    TXFotoDeskIni* Ini = IniOf(FData);
    if (Ini && FData->Adv())
        Ini->AdvIni()->AssignBillboards(FData->Adv()->AdvData());
}

void TTrayForm::AppWizTerminate(TObject* Sender)
{
    actExit->Execute();
}

void TTrayForm::AppWizXMessage(TMessage& Message, bool& Handled)
{
    if (Message.Msg != WM_QVMACTIVATEAPPLICATION || Message.WParam != 0 || Message.LParam != 1)
        return;
    Handled = true;
    // A large pack folder takes a while: the windows answer meanwhile.
    if (FData)
        FData->Titles()->ScanAllInBackground(FAlive, [this] { PacksRescanned(); });
    else
        PacksRescanned();
}

void TTrayForm::PacksRescanned()
{
    TXFotoDeskEngine* Engine = EngineOf(FData);
    if (Engine && Engine->SettingsOpen)
        Engine->Command(nullptr, 0, xhtCustom, u"", u"refresh", u"");
    else
        actOpen->Execute();
}

void TTrayForm::WizLanguageChanged(TObject* Sender)
{
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        Engine->RenderWallpaper();
}

// ---- the minute work ----

void TTrayForm::ClockMinute(TObject* Sender)
{
    TXFotoDeskEngine* Engine = EngineOf(FData);
    if (DemoMode || !OnlineWork || (Engine && Engine->SettingsOpen))
        return;
    --MinuteCountdown;
    if (MinuteCountdown >= 0)
        return;
    // The ads check does not end the pass: the table of contents and the
    // editions test follow; when nothing is due, or waits for the
    // connection, the minute work ends for this run.
    const bool AdsWaiting = AdsCheckDue() && !AdvertisingRefresh();
    if (OnlineMinuteWork() || AdsWaiting)
        return;
    OnlineWork = false;
}

// ---- the engine's commands ----

void TTrayForm::WEngineCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName,
    const String& Command, const String& Args)
{
    if (Hit != xhtCustom)
        return;
    TXFotoDeskIni* Ini = IniOf(FData);
    if (SameText(Command, u"toc")) {
        OnlineWork = false;
        if (Ini)
            Ini->Editions()->SetLastUpdatesDate(Date());
        if (AppWizard())
            AppWizard()->SaveIni();
    } else if (SameText(Command, u"kxr")) {
        actKXR->Execute();
    } else if (SameText(Command, u"toggle_icons")) {
        if (Ini && Ini->Desktop()->HideIcons())
            actRestoreDesktopIcons->Execute();
        else
            actHideDesktopIcons->Execute();
    }
}

void TTrayForm::WEngineIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName,
    Integer Command, const String& Args)
{ }

void TTrayForm::DesktopIconsChanged(bool Visible)
{
    TXFotoDeskIni* Ini = IniOf(FData);
    if (!Ini || Visible != Ini->Desktop()->HideIcons())
        return;
    Ini->Desktop()->SetHideIcons(!Visible);
    actRestoreDesktopIcons->SetVisible(!Visible);
    actHideDesktopIcons->SetVisible(Visible);
    if (AppWizard())
        AppWizard()->SaveIni();
}

// The dialog is hidden, its close not yet done: what lay beneath it is
// painted, and input waits for the loop. A menu choice handled here ran
// inside the close: Settings was dropped as still open, other commands
// met a half-closed dialog.
void TTrayForm::SettingsDialogClosed(TObject* Sender)
{
    FHideTimer->SetEnabled(true);
    Application->ProcessPaintMessages();
}

// Input handled inside a timer's handler reached a menu level in the
// middle of its own message.
void TTrayForm::HideTimerTimer(TObject* Sender)
{
    FHideTimer->SetEnabled(false);
    Application->ProcessPaintMessages();
    if (QVApp())
        QVApp()->TaskBarFormsChanged();
}

// ---- actions ----

void TTrayForm::StopSlideShow()
{
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        Engine->StopSlideShow();
}

// Any press on the icon brings an open box to the front.
void TTrayForm::TrayPressed()
{
    TXFotoDeskEngine::ModalBoxInFront();
}

// The menu opens as the right button is let go: it opens nothing while a
// box is up, the box comes to the front instead. Decided at each release,
// as the icon then pops the menu up: the state of a press before (its
// release taken elsewhere, the box gone since) never holds the next one.
void TTrayForm::TrayReleased()
{
    FTrayMenu->SetAutoPopup(!TXFotoDeskEngine::ModalBoxInFront());
}

// Left click and double click: the settings, through the actions' rule.
void TTrayForm::TrayClick(TObject* Sender)
{
    actOpen->Execute();
}

void TTrayForm::actOpenExecute(TObject* Sender)
{
    StopSlideShow();
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        Engine->ShowSettings(0);
}

void TTrayForm::actHolidaysExecute(TObject* Sender)
{
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        Engine->ShowHolidays();
}

void TTrayForm::actJournalsExecute(TObject* Sender)
{
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        Engine->ShowJournal(JournalDayText(Date()));
}

void TTrayForm::actQuickNoteExecute(TObject* Sender)
{
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        if (Engine->QNoteDialog())
            Engine->QNoteDialog()->Execute();
}

void TTrayForm::actMyImagesExecute(TObject* Sender)
{
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        Engine->OpenMyImages();
}

void TTrayForm::actPrintExecute(TObject* Sender)
{
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        Engine->PostCommand(nullptr, GetPrimaryMonitorIndex(), xhtCustom, u"", u"active_print", u"");
}

void TTrayForm::actKXRExecute(TObject* Sender)
{
    const String Program = FindRecoveryProgram(QVApp() ? QVApp()->ProgramFolder() : String());
    if (!Program.empty()) {
        if (QVSystem())
            QVSystem()->ShellExecute(xsvOpen, Program, u"", u"");
        return;
    }
    const String Text = Format(LgWord(wKXRMissing), { u"\"" + LgWord(wKXRName) + u"\"" });
    TLifeWatch Watch(FLife);
    const Integer Answer = MessageBoxProc(Text, u"", IDI_ASTERISK, 0, TXCmdClickGetPlugin::StaticClass());
    if (Answer == 1 && !Watch.Freed())
        actPluginsPage->Execute();
}

void TTrayForm::actSlideShowOptionsExecute(TObject* Sender)
{
    TXFotoDeskIni* Ini = IniOf(FData);
    TXSlideShowOptionsDialog* Dialog = FData ? FData->SlideShowOptionsDlg() : nullptr;
    if (!Ini || !Dialog)
        return;
    Dialog->SetSlideInterval(Ini->Desktop()->SlideInterval());
    TLifeWatch Watch(FLife);
    const Integer Result = Dialog->Execute();
    if (Watch.Freed() || (Result != 1 && Result != 6) || !IniOf(FData))
        return;
    Ini->Desktop()->SetSlideInterval(Dialog->SlideInterval());
    if (AppWizard())
        AppWizard()->SaveIni();
    if (Result == 6)
        actStartSlideShow->Execute();
}

void TTrayForm::actStartSlideShowExecute(TObject* Sender)
{
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        Engine->StartSlideShow();
    actStartSlideShow->SetVisible(false);
    actStopSlideShow->SetVisible(true);
}

void TTrayForm::actStopSlideShowExecute(TObject* Sender)
{
    StopSlideShow();
    actStartSlideShow->SetVisible(true);
    actStopSlideShow->SetVisible(false);
}

void TTrayForm::actHideDesktopIconsExecute(TObject* Sender)
{
    TXFotoDeskIni* Ini = IniOf(FData);
    if (!Ini || !CanSwitchIcons())
        return;
    TIniUpdate Update(Ini);
    StopSlideShow();
    actRestoreDesktopIcons->SetCaption(LgWord(wTrayShowIcons));
    actHideDesktopIcons->SetVisible(false);
    actRestoreDesktopIcons->SetVisible(true);
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        Engine->HideDesktopIcons();
    Ini->Desktop()->SetHideIcons(true);
}

void TTrayForm::actRestoreDesktopIconsExecute(TObject* Sender)
{
    TXFotoDeskIni* Ini = IniOf(FData);
    if (!Ini || !CanSwitchIcons())
        return;
    TIniUpdate Update(Ini);
    StopSlideShow();
    actHideDesktopIcons->SetCaption(LgWord(wTrayHideIcons));
    actRestoreDesktopIcons->SetVisible(false);
    actHideDesktopIcons->SetVisible(true);
    if (TXFotoDeskEngine* Engine = EngineOf(FData))
        Engine->ShowDesktopIcons();
    Ini->Desktop()->SetHideIcons(false);
}

void TTrayForm::actRunEnableExecute(TObject* Sender)
{
    TXFotoDeskIni* Ini = IniOf(FData);
    if (!Ini || !QVApp())
        return;
    TIniUpdate Update(Ini);
    const String Program = QVApp()->ProgramFile();
    RemoveRunAtLogon(Program);
    bool Flag = Ini->RunAtStartup();
    ToggleRunAtLogon(Flag, LumenoTitle, Program, u"");
    Ini->SetRunAtStartup(Flag);
    actRunEnable->SetChecked(Flag);
}

void TTrayForm::actPluginsPageExecute(TObject* Sender)
{
    OpenURL(PluginsPageURL, {}, true);
}

void TTrayForm::actHelpExecute(TObject* Sender)
{
    OpenURL(HelpPageURL, {}, true);
}

void TTrayForm::actAboutExecute(TObject* Sender)
{
    if (TXAppEngine* Engine = GetAppEngine())
        Engine->SendNotification(NewNotification(New<TXActionAspect>(xaShowAbout), this).Get());
}

bool TTrayForm::StoreOpenNotes(bool Ask)
{
    TXFotoDeskEngine* Engine = EngineOf(FData);
    if (!Engine)
        return true;
    TLifeWatch Watch(LifeMark());
    for (TXCustomVCalendarsDialog* Dialog : std::initializer_list<TXCustomVCalendarsDialog*> { Engine->QNoteDialog(),
             Engine->JournalDialog(), Engine->HolidayDialog() }) {
        if (!Dialog || !Dialog->IsVisible() || Dialog->CloseDialog(1))
            continue;
        if (Watch.Freed())
            return false;
        if (!Ask)
            continue;
        const Integer Answer =
            MessageBoxProc(LgWord(wExitLosesNote), u"", IDI_QUESTION, mrNo, TXCmdYesNo::StaticClass());
        if (Watch.Freed() || Answer != mrYes)
            return false;
    }
    return !Watch.Freed();
}

void TTrayForm::actExitExecute(TObject* Sender)
{
    // An open note window stores its text first; one that cannot asks
    // before the text is dropped.
    if (!StoreOpenNotes(true))
        return;
    StopSlideShow();
    Close();
}

void TTrayForm::SessionEnds()
{
    // Exit's road without its question: the session ends whatever the
    // answer would be, so the notes are stored as far as they can be and
    // the settings written before the loop ends. The start-at-logon entry
    // followed the settings on WM_QUERYENDSESSION (CloseQuery), as at a
    // close. What the folder could not take is kept elsewhere.
    TLifeWatch Watch(LifeMark());
    StoreOpenNotes(false);
    if (Watch.Freed())
        return;
    KeepUnstoredNotes();
    StopSlideShow();
    if (TXAppWizard* Wizard = AppWizard()) {
        Wizard->SaveAll();
        if (Watch.Freed())
            return;
        // Its reason went to stderr with the box nobody could see.
        if (!Wizard->SaveFailure().empty())
            FSessionEndLoss = true;
    }
}

void TTrayForm::KeepUnstoredNotes()
{
    TXFotoDeskEngine* Engine = EngineOf(FData);
    if (!Engine || !QVApp())
        return;
    // A window that could not store stays open, its gear still dirty, its
    // object holding the text the editor gave it.
    std::vector<TXCustomVDataObject*> Unstored;
    for (TXCustomVCalendarsDialog* Dialog : std::initializer_list<TXCustomVCalendarsDialog*> { Engine->QNoteDialog(),
             Engine->JournalDialog(), Engine->HolidayDialog() }) {
        TXVTreeGear* Gear = Dialog && Dialog->IsVisible() ? Dialog->DataGear() : nullptr;
        if (!Gear || !Gear->Dirty)
            continue;
        if (TXCustomVDataObject* Object = Gear->CurrentEvent ? static_cast<TXCustomVDataObject*>(Gear->CurrentEvent)
                : Gear->CurrentJournal                       ? static_cast<TXCustomVDataObject*>(Gear->CurrentJournal)
                                                             : Gear->CurrentQuickNote)
            Unstored.push_back(Object);
    }
    if (Unstored.empty())
        return;
    FSessionEndLoss = true;
    const String Calendars = IncludePathDelimiter(QVApp()->DataFolder()) + u"Calendars/";
    // The demo's notes go with its folder; kept, they would be offered
    // among the user's own.
    if (DemoMode) {
        std::fprintf(stderr, "lumeno: the demo's notes could not be saved; here they are:\n%s",
            KeptNotesReading(LumenoProgramName, Unstored, TXKeptNotesFate::DemoEnds).c_str());
        return;
    }
    String Failure;
    const TXKeptNotesFile Kept = KeepNotes(LumenoProgramName, Calendars, Unstored, Failure);
    if (!Kept.Name.empty()) {
        std::fprintf(stderr, "lumeno: the notes the data folder could not take are kept in %s\n",
            StringToUTF8(Kept.Name).c_str());
        // A place the session's end or a reboot empties: the session's log
        // keeps the text too.
        if (!Kept.Lasting)
            std::fprintf(stderr, "lumeno: that folder does not outlast the session; here they are:\n%s",
                KeptNotesText(LumenoProgramName, Calendars, Unstored).c_str());
        return;
    }
    // No place took them: the session's log is the last one left.
    std::fprintf(stderr, "lumeno: the notes could not be saved anywhere (%s); here they are:\n%s",
        StringToUTF8(Failure).c_str(), KeptNotesReading(LumenoProgramName, Unstored, TXKeptNotesFate::NoPlace).c_str());
}

void TTrayForm::OfferKeptNotes(const String& CalendarsFolder)
{
    TLifeWatch Watch(LifeMark());
    const std::vector<String> Files = FindKeptNotes(LumenoProgramName);
    for (auto It = Files.begin(); It != Files.end(); ++It) {
        const String& File = *It;
        // A later file's notes win over this one's (the newest text of a
        // note kept twice).
        const std::vector<String> Later(It + 1, Files.end());
        // A file cut short (the program ended while it wrote it, or an
        // older version wrote it without its end) is never put back: a cut
        // line may read as a shorter note. It stays for its reader, named
        // on stderr; nothing is asked about it.
        if (String Failure; !KeptNotesWhole(File, Failure)) {
            std::fprintf(stderr, "lumeno: the kept notes in %s are not put back (%s); the file stays\n",
                StringToUTF8(File).c_str(), StringToUTF8(Failure).c_str());
            continue;
        }
        // Put back before (the start that did it ended before the file
        // went): nothing to ask.
        if (KeptNotesInPlace(File, CalendarsFolder, Later)) {
            DeleteFileForced(File);
            continue;
        }
        // No: the file stays, and the question comes again at the next start.
        if (MessageBoxProc(Format(LgWord(wKeptNotesFound), { File }), u"", IDI_QUESTION, mrYes,
                TXCmdYesNo::StaticClass()) != mrYes ||
            Watch.Freed())
            return;
        String Failure;
        if (PutBackKeptNotes(File, CalendarsFolder, Failure, Later))
            DeleteFileForced(File);
        else
            MessageBoxProc(Format(LgWord(wKeptNotesNotPutBack), { Failure, File }), u"", IDI_HAND, 0,
                TXCmdOK::StaticClass());
        if (Watch.Freed())
            return;
    }
}

void TTrayForm::WizSaveFailed(TObject* Sender)
{
    TXAppWizard* Wizard = AppWizard();
    if (!Wizard)
        return;
    const String Folder = QVApp() ? QVApp()->DataFolder() : String();
    MessageBoxProc(Format(LgWord(wDataSaveFailed), { Folder, IntToStr(xecWriteFailed), Wizard->SaveFailure() }), u"",
        IDI_HAND, 0, TXCmdOK::StaticClass());
}
