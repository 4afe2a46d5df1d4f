/*
 * Sets up the monitor side of the desktop engine. Each monitor item owns its page layouts, two
 * hot-panel previews and its slide and design forms, while the engine owns the monitor list, the
 * desktop controls, the clock, the slide timer and the wallpaper writer. UpdateMonitors rebuilds
 * the list from the screen's monitors between Stop and Run and loads each monitor's layout. Window
 * messages drive the rest: setting changes schedule one delayed wallpaper render, and display
 * changes are posted back to the engine's own window, which rebuilds the monitors before
 * rendering. The wiring setters only keep pointers to objects the program made.
 */
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "calendar_pages/XDesign.Stored.h"
#include "calendar_pages/XDesign.Templates.h"
#include "calendar_model/XVActive.Calendar.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/core/XSpark.Lg.h"
#include "lumeno/engine/XFoto.Desk.Wallpaper.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ActnList.h"
#include "platform/win/WinApi.h"
#include <array>
#include <cstring>

X_REGISTER_CLASS(TXFotoDeskMonitor)
X_REGISTER_CLASS(TXFotoDeskMonitors)
X_REGISTER_CLASS(TXCustomFotoDeskEngine)
X_REGISTER_CLASS(TXFotoDeskEngine)

namespace {

// The desktop controls in their order: name (also the command) and the
// language text of the hint. "radio" is never made.
struct TXDeskControl {
    const char16_t* Name;
    TXHitType Hit;
    // UpdateHints looks this up with Lg()->GetWord whenever the language changes.
    Cardinal Hint;
};
// CreateHitItems adds one hit item per entry, in this order. Only "active_home" is xhtWeb, so it
// is the one entry that gets no command.
constexpr std::array<TXDeskControl, 11> DeskControls = { {
    { u"menu", xhtCustom, 2264959454u },
    { u"photo", xhtCustom, 2181055055u },
    { u"toggle_calendar", xhtCustom, 2264941860u },
    { u"toggle_notes", xhtCustom, 2264955834u },
    { u"toggle_icons", xhtCustom, 2264974955u },
    { u"kxr", xhtCustom, 2164272848u },
    { u"next", xhtCustom, 2264926358u },
    { u"prev", xhtCustom, 2264968566u },
    { u"active_print", xhtCustom, 2231395188u },
    { u"active_home", xhtWeb, 2264972488u },
    { u"copyright", xhtCustom, 2264986419u },
} };

// The settings that change metrics, the work area or font smoothing: the
// page must be laid out again once the desktop applied them.
bool NeedsRelayout(WPARAM Setting)
{
    // These are raw WParam values of WM_SETTINGCHANGE; any other setting schedules no render.
    return Setting == 42 || Setting == 47 || Setting == 75 || Setting == 8203 || Setting == 8205;
}

} // namespace

// ---- monitors ----

void TXFotoDeskMonitor::Init()
{
    inherited::Init();
    FLayout.reset(New<TXPageObject>());
    FSlideLayout.reset(New<TXPageObject>());
    FPreview.reset(New<TXLivePagePreview>(static_cast<TComponent*>(nullptr)));
    // Both previews use the "Skin" style. The forms are made without an owner, and this item frees
    // them in BeforeDestruction.
    FPreview->SetSkinStyle(u"Skin");
    FSlidePreview.reset(New<TXLivePagePreview>(static_cast<TComponent*>(nullptr)));
    FSlidePreview->SetSkinStyle(u"Skin");
    FSlideForm.reset(New<TXImageBgForm>(static_cast<TComponent*>(nullptr)));
    FDesignForm.reset(New<TXDesignBgForm>(static_cast<TComponent*>(nullptr)));
    InitInfo();
}

void TXFotoDeskMonitor::BeforeDestruction()
{
    // The credits hide their float as they close: both go first.
    DoneInfo();
    // The panels go before the page they were built from.
    FPreview.reset();
    FSlidePreview.reset();
    FSlideForm.reset();
    FDesignForm.reset();
    inherited::BeforeDestruction();
}

void TXFotoDeskMonitor::SetMonitor(const TMonitorDesc& Monitor, bool SettingsOpen)
{
    // The panels of both previews are emptied before the geometry changes, so none stays at the
    // old monitor's place.
    FPreview->BuildHotPanels(nullptr, nullptr);
    FSlidePreview->BuildHotPanels(nullptr, nullptr);
    Bounds = Rect(Monitor.Bounds.left, Monitor.Bounds.top, Monitor.Bounds.right, Monitor.Bounds.bottom);
    WorkArea = Rect(Monitor.WorkArea.left, Monitor.WorkArea.top, Monitor.WorkArea.right, Monitor.WorkArea.bottom);
    // For example, bounds (1920,0,3840,1080) with work area (1920,0,3840,1040) give PageArea
    // (0,0,1920,1040).
    PageArea = Rect(WorkArea.Left - Bounds.Left, WorkArea.Top - Bounds.Top, WorkArea.Right - Bounds.Left,
        WorkArea.Bottom - Bounds.Top);
    FPreview->SetOriginOffset(Point(Bounds.Left, Bounds.Top));
    FSlidePreview->SetOriginOffset(Point(Bounds.Left, Bounds.Top));
    // The design form covers the whole monitor, with PageArea as its second rectangle; the slide
    // form covers the work area only.
    FDesignForm->SetWindowRect(Bounds);
    FDesignForm->SetSecondRect(PageArea);
    FSlideForm->SetWindowRect(WorkArea);
    // With the settings open, the design form is kept made (not dynamic) and shown at once.
    if (SettingsOpen) {
        FDesignForm->SetDynamicDlg(false);
        FDesignForm->ShowForm();
    }
}

// ---- the engine ----

void TXCustomFotoDeskEngine::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    CreateUpdatedFloat();
    FClock.reset(New<TXClockGear>(static_cast<TComponent*>(nullptr)));
    FClock->SetOnMinute([this](TObject* Sender) { ClockMinute(Sender); });
    FClock->SetOnDay([this](TObject* Sender) { ClockDay(Sender); });
    RadioEnabled = false;
    FMonitors.reset(New<TXFotoDeskMonitors>(static_cast<TPersistent*>(this)));
    FHitItems.reset(New<TXHitCollection>(static_cast<TPersistent*>(this)));
    FNewPacks.reset(MakeOwned<TStringList>().release());
    // Duplicates are ignored on a sorted list, so a pack added twice is listed once.
    FNewPacks->SetDuplicates(dupIgnore);
    FNewPacks->SetSorted(true);
    FWallpaper = MakeOwned<TXFotoDeskWallpaper>();
    FSlideTimer.reset(New<TTimer>(static_cast<TComponent*>(nullptr)));
    // The timer starts off with 10 s as a placeholder; StartSlideShow sets the interval from the
    // settings.
    FSlideTimer->SetEnabled(false);
    FSlideTimer->SetInterval(10000);
    CreateHitItems();
    // Hints follow every language change; BeforeDestruction unregisters this same method.
    RegisterLanguageListener(TXAnyProcedure::Method<&TXCustomFotoDeskEngine::UpdateHints>(this));
}

void TXCustomFotoDeskEngine::BeforeDestruction()
{
    // FAlive is released first, so work a catalogue scan queued can tell that the engine is going
    // before anything else is torn down.
    FAlive.reset();
    UnregisterLanguageListener(TXAnyProcedure::Method<&TXCustomFotoDeskEngine::UpdateHints>(this));
    // The timer and the clock are disabled before they are freed, so no tick reaches the engine
    // while it is being torn down.
    if (FSlideTimer) {
        FSlideTimer->SetEnabled(false);
        FSlideTimer.reset();
    }
    if (FClock) {
        FClock->Enabled = false;
        FClock.reset();
    }
    Stop();
    FHitItems.reset();
    FNewPacks.reset();
    FMonitors.reset();
    inherited::BeforeDestruction();
}

void TXCustomFotoDeskEngine::CreateHitItems()
{
    // Clearing first means a second call still gives exactly one item per control. Each item's
    // display name and caption are the control's name, which UpdateHints matches.
    FHitItems->Clear();
    for (const TXDeskControl& C : DeskControls) {
        TXHitItem* Item = FHitItems->Add();
        Item->SetDisplayName(C.Name);
        Item->SetHit(C.Hit);
        Item->SetCaption(C.Name);
        if (C.Hit == xhtCustom)
            Item->SetCommand(C.Name);
    }
}

void TXCustomFotoDeskEngine::UpdateHints()
{
    // Nothing happens without hit items or language tables. Matching is case-insensitive, and an
    // item named in no entry keeps its hint.
    if (!FHitItems || !Lg())
        return;
    for (Integer I = 0; I < FHitItems->Count(); ++I) {
        TXHitItem* Item = FHitItems->Items(I);
        for (const TXDeskControl& C : DeskControls)
            if (SameText(Item->DisplayName(), C.Name))
                Item->SetHint(Lg()->GetWord(C.Hint));
    }
}

void TXCustomFotoDeskEngine::UpdateMonitors()
{
    // Stop comes first because Run at the end takes the hot keys again for the new list.
    Stop();
    const std::vector<TMonitorDesc> Screens = Presenter().Monitors();
    const Integer Count = Integer(Screens.size());
    // Settings items are only ever added, so a monitor that returns keeps its settings; each new
    // item gets defaults.
    if (FIni)
        while (FIni->Desktop()->Monitors()->Count() < Count)
            FIni->Desktop()->Monitors()->Add()->SetDefaults();
    // Surplus monitors are removed from the end, so the remaining indices still match the screen
    // list.
    while (FMonitors->Count() > Count)
        FMonitors->Delete(FMonitors->Count() - 1);
    while (FMonitors->Count() < Count)
        FMonitors->Add();
    for (Integer I = 0; I < Count; ++I) {
        TXFotoDeskMonitor* M = FMonitors->Items(I);
        // Named from the same list the settings' monitor boxes show.
        M->SetName(MonitorDescription(I, Screens[size_t(I)]));
        // The panels' clicks reach this engine as posted commands.
        const TMethod Post { MethodAddress(ClassType(), u"PostCommand"), this };
        M->Preview()->OnCommand.SetMethod(Post);
        M->SlidePreview()->OnCommand.SetMethod(Post);
        M->SetMonitor(Screens[size_t(I)], SettingsOpen);
        LoadMonitorLayout(I, M->Layout());
    }
    Run();
}

void TXCustomFotoDeskEngine::InitEngine()
{
    inherited::InitEngine();
    UpdateMonitors();
    // The settings pages and the calendar dialogs are wired by the desktop
    // engine that derives from this one (TXFotoDeskEngine::InitEngine).
    Thumbnails()->Clear();
}

void TXCustomFotoDeskEngine::FireClock()
{
    FClock->FireAll();
}

void TXCustomFotoDeskEngine::LoadMonitorLayout(Integer Index, TXPageObject* Page)
{
    // With no templates, the page is only cleared.
    if (!FLayouts || FLayouts->Items()->Count() == 0) {
        Page->Clear();
        return;
    }
    // The match is case-insensitive: LayoutID "1_Q_J" picks the template "1_q_j". An ID that no
    // template has, or a monitor without settings, keeps the first template.
    TXTemplateItem* Chosen = FLayouts->Items()->Items(0);
    if (FIni && Index >= 0 && Index < FIni->Desktop()->Monitors()->Count()) {
        const String& ID = FIni->Desktop()->Monitors()->Items(Index)->Design()->LayoutID();
        for (Integer I = 0; I < FLayouts->Items()->Count(); ++I)
            if (SameText(FLayouts->Items()->Items(I)->GetName(), ID)) {
                Chosen = FLayouts->Items()->Items(I);
                break;
            }
    }
    TStream* Data = Chosen->TemplateData()->DataStream();
    // The whole stream is read from its start as one UTF-8 text, the same way LoadSlidePage reads
    // the slide box.
    Data->SetPosition(0);
    UTF8String Text(size_t(Data->Size()), '\0');
    if (!Text.empty())
        Data->ReadBuffer(Text.data(), Int64(Text.size()));
    TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
    if (!Stored->LoadInto(UTF8ToString(Text), Page, false)) {
        // A template that does not read leaves a page without items.
        Page->Clear();
        ClearXError();
    }
}

void TXCustomFotoDeskEngine::SettingChangeRender(TObject*)
{
    // The flag is cleared first, so a setting change during this render schedules a render of its
    // own.
    FSettingRenderPending = false;
    // The monitors keep the work area they were built with: a new one is
    // taken before the page is laid out in it.
    if (FWorkAreaChanged) {
        FWorkAreaChanged = false;
        // The rebuild runs under a guard, so a failure still lets the wallpaper render below; its
        // error is cleared.
        XGuarded(xecUnspecified, false, [this] {
            UpdateMonitors();
            return true;
        });
        ClearXError();
    }
    RenderWallpaper();
}

void TXCustomFotoDeskEngine::WndProc(TMessage& Message)
{
    // Registered once, on the first message. When the taskbar sends it, the wallpaper is rendered
    // again.
    static const UINT TaskbarCreated = RegisterWindowMessage(u"TaskbarCreated");
    switch (Message.Msg) {
    case WM_SETTINGCHANGE:
        // The desktop applies the change first: the render follows half a
        // second later, without blocking the loop meanwhile, and changes
        // that come together render once.
        if (Message.WParam == SPI_SETWORKAREA)
            FWorkAreaChanged = true;
        // For example, three relayout changes within half a second make one delayed call, because
        // the pending flag holds until SettingChangeRender runs. A work-area change sets its own
        // flag even while a call is pending.
        if (NeedsRelayout(Message.WParam) && !FSettingRenderPending) {
            FSettingRenderPending = true;
            DelayCall(
                500, [this](TObject* Sender) { SettingChangeRender(Sender); }, this);
        }
        return;
    case WM_TIMECHANGE: FireClock(); return;
    case WM_HOTKEY:
        // A key that HotKeyPressed does not own goes to the inherited handler.
        if (!HotKeyPressed(Integer(Message.WParam)))
            inherited::WndProc(Message);
        return;
    case WM_DISPLAYCHANGE:
        // While DisplayChanging is set, RenderWallpaper does nothing; the posted message rebuilds
        // the monitors once the display change is through.
        DisplayChanging = true;
        PostMessage(Window(), WM_XDISPLAYCHANGED, 0, 0);
        return;
    case WM_XFOTOREFUSED: FotoCannotBeShown(); return;
    case WM_XDISPLAYCHANGED:
        XGuarded(xecUnspecified, false, [this] {
            UpdateMonitors();
            return true;
        });
        ClearXError();
        // The flag is cleared only after the rebuild, so the render below uses the new monitor
        // list.
        DisplayChanging = false;
        RenderWallpaper();
        return;
    default:
        if (Message.Msg == TaskbarCreated) {
            RenderWallpaper();
            return;
        }
        inherited::WndProc(Message);
    }
}

void TXCustomFotoDeskEngine::HideDesktopIcons()
{
    // A running slide show stops before the icons change; ShowDesktopIcons does the same.
    StopSlideShow();
    FWallpaper->SetDesktopIconsVisible(false);
}

void TXCustomFotoDeskEngine::ShowDesktopIcons()
{
    StopSlideShow();
    FWallpaper->SetDesktopIconsVisible(true);
}

// ---- wiring ----

void TXCustomFotoDeskEngine::SetIni(TXFotoDeskIni* Value)
{
    // The setters only keep the pointer; nothing shown here frees these objects.
    FIni = Value;
}

void TXCustomFotoDeskEngine::SetLayouts(TXTemplatesBox* Value)
{
    FLayouts = Value;
}

void TXCustomFotoDeskEngine::SetSlideLayout(TXStreamBox* Value)
{
    FSlideLayoutBox = Value;
}

void TXCustomFotoDeskEngine::SetControlImages(TXImagesBox* Value)
{
    FControlImages = Value;
}

void TXCustomFotoDeskEngine::SetStopSlideShowAction(TBasicAction* Value)
{
    FStopSlideShowAction = Value;
}

void TXCustomFotoDeskEngine::SetPluginsAction(TBasicAction* Value)
{
    FPluginsAction = Value;
}

void TXCustomFotoDeskEngine::SetCalendarEngine(TXVActiveCalendarEngine* Value)
{
    FCalendarEngine = Value;
}

void TXCustomFotoDeskEngine::SetPrintTemplates(TXTemplatesBox* Value)
{
    FPrintTemplates = Value;
}

String TXCustomFotoDeskEngine::MonitorFile(Integer Index) const
{
    // Only the final ".bmp" is the extension: one inside a folder's name
    // stays as it is.
    const String Ext = u".bmp";
    const bool EndsBmp =
        FWallpaperFile.size() >= Ext.size() && SameText(FWallpaperFile.substr(FWallpaperFile.size() - Ext.size()), Ext);
    // For example, "wallpaper.BMP" with Index 2 gives "wallpaper2.bmp", while a name without
    // ".bmp" such as "wall" gives "wall2.bmp".
    const String Stem = EndsBmp ? FWallpaperFile.substr(0, FWallpaperFile.size() - Ext.size()) : FWallpaperFile;
    return Stem + IntToStr(Index) + Ext;
}

String TXCustomFotoDeskEngine::WallpaperPngFile() const
{
    // Only the extension changes: "wallpaper.bmp" gives "wallpaper.png".
    return ChangeFileExt(FWallpaperFile, u".png");
}

void LoadLayoutTemplates(TXTemplatesBox* Box)
{
    // Only the designs that IsWallpaperLayoutName accepts are loaded.
    LoadDesignTemplates(Box, IsWallpaperLayoutName);
}
