// The desktop engine: for every monitor it lays the monitor's page design
// on the monitor's work area, fills it with the monitor's picture, the
// calendar and the row of desktop controls, renders it, lays clickable
// panels over the desktop, copies it into one picture of the whole virtual
// screen and makes the desktop show that picture. It also rotates the
// pictures on the clock and turns dated packs into packs on their day.
//
//     Engine->SetIni(Ini);
//     Engine->SetLayouts(Layouts);            // LoadLayoutTemplates(Layouts)
//     Engine->SetControlImages(Images);       // LoadControlImages(Images)
//     Engine->SetWallpaperFile(ExpandPathMacros(u"<data>wallpaper.bmp"));
//     Engine->Headers()->ScanAll(nullptr);
//     Engine->InitEngine();                   // the monitor list
//     Engine->FireClock();                    // the first wallpaper
//
// Files written beside WallpaperFile: one picture per monitor
// ("wallpaper0.bmp", "wallpaper1.bmp", ...) and the whole desktop as
// "wallpaper.png" (WallpaperPngFile), the very picture the root window
// shows.
#pragma once
#include "calendar_pages/XDesign.LivePreview.h"
#include "calendar_pages/XDesign.Page.h"
#include "calendar_windows/XDesignBgFrm.h"
#include "framework/core/XCore.Clock.h"
#include "framework/core/XCore.Locale.h"
#include "framework/forms/XStdD.h"
#include "platform/gdi/Bitmap.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSpark.Actions.Hit.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/engine/XFoto.Desk.Wallpaper.h"
#include "lumeno/packs/XFotoPackE.h"
#include "online/XAdv.Content.h"
#include "lumeno/engine/XImageBgF.h"
#include "platform/rtl/StringList.h"
#include "platform/win/Presenter.h"
#include <map>
#include <memory>
#include <string>
#include <vector>

class TXVActiveCalendarEngine;
class TXStreamBox;
class TBasicAction;
class TXCustomAdv;
class TXAdvFloat;
class TXFotoInfoDialog;

// What UpdatePreview refreshes on a monitor's design window:
// - Relayout: reloads the monitor's layout and fits it to the monitor;
//   implies Style, Colors, Calendar and Defaults.
// - Style: the month style from the edit set of the monitor's design.
// - Colors: the month colours.
// - Calendar: the calendar format, the calendar engine and a new layout.
// - Defaults: the picture and ad defaults, the control row, the calendar
//   and notes switches; implies Colors and Calendar.
// - Picture: picks and loads the monitor's picture; implies Defaults when
//   it loads.
//
//     UpdatePreview(Monitor, { .Style = true, .Colors = true });
struct TXPreviewFlags {
    bool Relayout = false;
    bool Style = false;
    bool Colors = false;
    bool Calendar = false;
    bool Defaults = false;
    bool Picture = false;

    static constexpr TXPreviewFlags All() { return { true, true, true, true, true, true }; }
};

// One monitor of the engine; its index in the engine's Monitors is its
// index in the screen's monitor list and in the settings' Desktop.Monitors.
// Its display name is the monitor's description line.
class TXFotoDeskMonitor : public TXManagedCollectionItem {
    X_CLASS(TXFotoDeskMonitor, TXManagedCollectionItem)
public:
    void Init() override;
    void BeforeDestruction() override;
    // Made and freed where the credits dialog is whole
    // (XFoto.Desk.Engine.Info.cpp).
    TXFotoDeskMonitor();
    ~TXFotoDeskMonitor() override;

    String GetName() override { return TXManagedCollectionItem::GetName(); }
    void SetName(const String& Value) override { TXManagedCollectionItem::SetName(Value); }

    // Takes the screen monitor's geometry: Bounds, WorkArea, PageArea (the
    // work area with the monitor's top-left corner at (0, 0)); the hot
    // panels of both previews go and the previews take the monitor's
    // top-left corner as their origin.
    void SetMonitor(const TMonitorDesc& Monitor, bool SettingsOpen);

    TRect Bounds {};
    TRect WorkArea {};
    TRect PageArea {};
    // The monitor's page design, as loaded from its layout template.
    TXPageObject* Layout() const { return FLayout.get(); }
    // The page of the slide show and the live preview.
    TXPageObject* SlideLayout() const { return FSlideLayout.get(); }
    // The hot panels of the wallpaper and of a slide.
    TXLivePagePreview* Preview() const { return FPreview.get(); }
    TXLivePagePreview* SlidePreview() const { return FSlidePreview.get(); }
    // The slide show's window over the work area and the live preview's
    // window over the whole monitor; both make their forms only when
    // asked.
    TXImageBgForm* SlideForm() const { return FSlideForm.get(); }
    TXDesignBgForm* DesignForm() const { return FDesignForm.get(); }
    String SlideFoto;
    // The picture the monitor's wallpaper shows; a picture that cannot be
    // drawn there gives way to it.
    String ShownFoto;
    bool SlideShown = false;
    bool InSlideShow = false;
    // The control row grows to the right (its spacer is anchored by its
    // left edge).
    bool RowLeft = false;
    // Screen coordinates: where the thumbnail window is placed.
    TPoint AnchorPoint {};
    // The picture credits of this monitor and the ad float above them
    // (content "InfoFloat"); both made with the monitor, their windows only
    // when shown.
    TXFotoInfoDialog* InfoDialog() const { return FInfoDialog.get(); }
    TXAdvFloat* InfoFloat() const { return FInfoFloat.get(); }

private:
    // XFoto.Desk.Engine.Info.cpp.
    void InitInfo();
    void DoneInfo();
    TOwnedPtr<TXFotoInfoDialog> FInfoDialog;
    TOwnedPtr<TXAdvFloat> FInfoFloat;
    TOwnedPtr<TXPageObject> FLayout;
    TOwnedPtr<TXPageObject> FSlideLayout;
    TOwnedPtr<TXLivePagePreview> FPreview;
    TOwnedPtr<TXLivePagePreview> FSlidePreview;
    TOwnedPtr<TXImageBgForm> FSlideForm;
    TOwnedPtr<TXDesignBgForm> FDesignForm;
};

class TXFotoDeskMonitors : public TXCollection<TXFotoDeskMonitor> {
    X_CLASS(TXFotoDeskMonitors, TXCollection<TXFotoDeskMonitor>)
public:
    using inherited::Create;
};

// The private message a display change posts to the engine's own window.
constexpr UINT WM_XDISPLAYCHANGED = WM_APP + 201;
// The one a render posts there when it put a picture back that it could
// not draw: the user is told from the message loop, not inside the render.
constexpr UINT WM_XFOTOREFUSED = WM_APP + 202;
// The next part of the settings' Images page fill (WParam: the fill it
// belongs to).
constexpr UINT WM_XIMAGESPAGEFILL = WM_APP + 203;
// The next part of freeing what the closed Images page held.
constexpr UINT WM_XIMAGESPAGETIDY = WM_APP + 204;

class TXCustomFotoDeskEngine : public TXCustomFotoPacksEngine {
    X_CLASS(TXCustomFotoDeskEngine, TXCustomFotoPacksEngine)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    // The desktop controls in HitItems.
    virtual void CreateHitItems();
    // The monitor list rebuilt from the screen's monitors; the settings
    // keep an item for every monitor ever seen.
    virtual void UpdateMonitors();
    // Each control's hint from the language tables.
    virtual void UpdateHints();
    // The credits of a picture; the dialogs' engine shows them.
    virtual void ShowFotoInfo(Integer Monitor, const String& Address) { }
    // The monitor list; the settings dialog and the desktop controls'
    // windows are wired by the derived desktop engine.
    void InitEngine() override;

    // Produces and sets the whole wallpaper; nothing while a display change
    // is pending or before the clock was fired. Reports nothing.
    virtual void RenderWallpaper();
    // One monitor's page into DesktopBitmap; answers the page, for the
    // monitor's own file (null when it could not be made). A photo that
    // cannot be drawn is passed by from then on and never stays active;
    // the monitor shows the picture it showed before (the next showable
    // one when it showed none), and the user is told once after the
    // render.
    virtual TOwnedPtr<TBitmap> RenderMonitor(Integer Index, TBitmap* DesktopBitmap);
    // A picture could not be drawn and was put back: the user hears why.
    virtual void FotoCannotBeShown() { }
    // The monitor's layout template into Page (the first template when the
    // monitor's LayoutID names none).
    void LoadMonitorLayout(Integer Index, TXPageObject* Page);
    // The desktop controls the monitor shows, added to Page.
    void BuildControlRow(Integer Index, TXPageObject* Page);
    // Starts the clock gear: the day and minute work run at once.
    void FireClock();

    // Rotation: the minute and day work of the clock gear.
    void ClockMinute(TObject* Sender);
    void ClockDay(TObject* Sender);
    // Every monitor checked; one render when any changed.
    void CheckFotoChanges();
    bool CheckFotoChange(Integer Index);
    // The usable picture at Address, else the next (Forward) or previous
    // usable one; empty when none is.
    String FindFoto(Integer Index, const String& Address, bool Forward);
    bool IsFotoUsable(Integer Index, const TXFotoPosition& Position, String& Address);
    // The loaded picture at Address could not be shown: rotation passes it
    // by until its pack (or, for a pack of files, its file) changes.
    void MarkFotoUnshowable(const String& Address);
    bool IsFotoUnshowable(const String& Address);
    String FindRandomFoto(Integer Index, const String& Current);
    void EnsureFotoPackChecked(Integer Index, const String& Address);
    // Dated packs of "<data>Pictures/" whose day came become packs.
    void ActivateDatedPacks();
    // When packs were added, the catalogue is read again on its scan
    // thread; PacksRescanned follows once the new list is in.
    void RefreshNewPacks();
    // The window of new pictures; the desktop engine's settings page too.
    virtual void PacksRescanned();
    // The editions engine stored new packs.
    void PacksRefreshed(TObject* Sender);
    // The window of new pictures comes with the settings dialog; until
    // then these keep NewPacks as they should.
    virtual void ShowNewFotos();
    virtual void HideNewFotos();

    // The slide show: every monitor's work area covered by its slide form,
    // the next picture every Desktop.SlideInterval seconds.
    virtual void StartSlideShow();
    virtual void StopSlideShow();
    void NextSlide(TObject* Sender);
    void RenderSlide(Integer Index);
    void StartMonitorSlide(Integer Index);
    void StopMonitorSlide(Integer Index);
    void ShowSlideForm(Integer Index);
    void HideSlideForm(Integer Index);
    void SlideClicked(TObject* Sender);
    TTimer* SlideTimer() const { return FSlideTimer.get(); }
    // The desktop's own icons, where the desktop can switch them.
    void HideDesktopIcons();
    void ShowDesktopIcons();

    void Stop() override;
    void WndProc(TMessage& Message) override;

    // ---- hot keys (XFoto.Desk.Engine.HotKeys.cpp) ----
    // The engine box's Run, then every monitor's control entries follow
    // HitItems by name, each takes its atom and each shortcut is
    // registered on the engine's window under it; a key another program
    // holds is passed over.
    void Run() override;
    // What Run took, given back; called by Stop.
    void ReleaseHotKeys();
    // WM_HOTKEY Id: the command of the first entry of each monitor with
    // that atom, posted for that monitor; False when no entry has it.
    bool HotKeyPressed(Integer Id);

    // Wiring by the program.
    TXFotoDeskIni* Ini() const { return FIni; }
    void SetIni(TXFotoDeskIni* Value);
    TXTemplatesBox* Layouts() const { return FLayouts; }
    void SetLayouts(TXTemplatesBox* Value);
    TXStreamBox* SlideLayout() const { return FSlideLayoutBox; }
    void SetSlideLayout(TXStreamBox* Value);
    TXImagesBox* ControlImages() const { return FControlImages; }
    void SetControlImages(TXImagesBox* Value);
    TBasicAction* StopSlideShowAction() const { return FStopSlideShowAction; }
    void SetStopSlideShowAction(TBasicAction* Value);
    TBasicAction* PluginsAction() const { return FPluginsAction; }
    void SetPluginsAction(TBasicAction* Value);
    TXVActiveCalendarEngine* CalendarEngine() const { return FCalendarEngine; }
    void SetCalendarEngine(TXVActiveCalendarEngine* Value);
    TXTemplatesBox* PrintTemplates() const { return FPrintTemplates; }
    void SetPrintTemplates(TXTemplatesBox* Value);
    // The data folder's "wallpaper.bmp".
    const String& WallpaperFile() const { return FWallpaperFile; }
    void SetWallpaperFile(const String& Value) { FWallpaperFile = Value; }
    // WallpaperFile with its last ".bmp" (any case) made "<Index>.bmp".
    String MonitorFile(Integer Index) const;
    // WallpaperFile with the extension ".png": the whole desktop's picture.
    String WallpaperPngFile() const;

    TXFotoDeskMonitors* Monitors() const { return FMonitors.get(); }
    TXHitCollection* HitItems() const { return FHitItems.get(); }
    TXClockGear* Clock() const { return FClock.get(); }
    TStringList* NewPacks() const { return FNewPacks.get(); }
    // Sets the desktop's picture; the engine owns it.
    TXFotoDeskWallpaper* Wallpaper() const { return FWallpaper.get(); }

    bool SettingsOpen = false;
    bool SettingsOpening = false;
    // From the close's first step on: the pages store, no preview is drawn.
    bool SettingsClosing = false;
    // The last render asked for did not put its page on the desktop.
    bool WallpaperOwed = false;
    bool SlideShowRunning = false;
    bool SidebarPresent = false;
    bool SidebarDockLeft = false;
    Integer SidebarMonitor = -1;
    bool DisplayChanging = false;
    bool DesignPageFresh = false;
    bool PacksAdded = false;
    bool RadioEnabled = false;
    // "mylumeno" exists beside the program.
    bool MyImagesPresent = false;
    // How many wallpapers were produced; tests count renders.
    Integer RenderCount = 0;
    // The items the last wallpaper left out, every monitor's; the
    // monitors' renders that refused a photo, every render's.
    Integer FailedItems = 0;
    Integer FotoRefusals = 0;

    // The ads component whose ads feed the page's ad defaults
    // (XFoto.Desk.Engine.Adv.cpp); borrowed, let go when it goes.
    TXCustomAdv* Adv() const { return FAdv; }
    void SetAdv(TXCustomAdv* Value);
    // The float of the billboard "UpdatedFloat" (owned as a component; nil
    // at design time).
    TXAdvFloat* UpdatedFloat() const { return FUpdatedFloat; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // RenderMonitor's one attempt; Refused: the photo could not be drawn,
    // another became active and nothing was drawn. The Last attempt
    // draws the page without the photo instead.
    TOwnedPtr<TBitmap> ComposeMonitor(Integer Index, TBitmap* DesktopBitmap, bool Last, bool& Refused);
    // Foto could not be drawn on the monitor: marked, and the picture the
    // monitor showed (else the next showable one) made active. True when
    // the page is to be made again.
    bool Refuse(Integer Index, const String& Foto, bool Last, bool& Refused);
    void CreateUpdatedFloat();
    TXCustomAdv* FAdv = nullptr;
    TXAdvFloat* FUpdatedFloat = nullptr;
    void SettingChangeRender(TObject* Sender);

    TXFotoDeskIni* FIni = nullptr;
    TXTemplatesBox* FLayouts = nullptr;
    TXTemplatesBox* FPrintTemplates = nullptr;
    TXStreamBox* FSlideLayoutBox = nullptr;
    TXImagesBox* FControlImages = nullptr;
    TBasicAction* FStopSlideShowAction = nullptr;
    TBasicAction* FPluginsAction = nullptr;
    TXVActiveCalendarEngine* FCalendarEngine = nullptr;
    String FWallpaperFile;
    TOwnedPtr<TXFotoDeskMonitors> FMonitors;
    TOwnedPtr<TXHitCollection> FHitItems;
    TOwnedPtr<TXClockGear> FClock;
    TOwnedPtr<TStringList> FNewPacks;
    TOwnedPtr<TXFotoDeskWallpaper> FWallpaper;
    TOwnedPtr<TTimer> FSlideTimer;
    // The day of the month at the last check; 0 after start.
    Word FLastDay = 0;
    bool FSettingRenderPending = false;
    bool FWorkAreaChanged = false;
    // What Run registered and added: Stop gives back exactly these,
    // whatever the settings hold by then.
    std::vector<Integer> FHotKeyIds;
    std::vector<Word> FHotKeyAtoms;
    // Pictures that could not be shown, with what their files were then.
    std::map<String, std::string> FUnshowable;
    std::string FotoFilesStamp(const String& Address);

protected:
    // Held while the engine lives: what a catalogue scan runs after it
    // is in needs the engine whole.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TXFotoSettingsDialog;
class TXFotoImagesDialog;
class TXFotoLEDesignDialog;
class TXFotoLEOptionsDialog;
class TXFotoThnDialog;
class TXFotoPrintDialog;
class TXFotoHolidayDialog;
class TXVSimpleJournalDialog;
class TXVQuickNoteDialog;

class TXFotoDeskEngine : public TXCustomFotoDeskEngine {
    X_CLASS(TXFotoDeskEngine, TXCustomFotoDeskEngine)
public:
    // The settings dialog, its three pages and the window of new pictures.
    void Create(TComponent* AOwner) override;
    // The dialogs go first: closing them still reaches a whole engine.
    void BeforeDestruction() override;
    // The monitors, then the pages wired to the settings and the engine.
    void InitEngine() override;

    // ---- the settings dialog and its live preview ----
    // Runs the settings modally on Page (0 Images, 1 Design, 2 Options;
    // beyond them 0) with every monitor's design window under it, centred
    // on Monitor with Monitor chosen on every page (the first for one not
    // there); always 0, at once while the dialog is open or being prepared.
    Integer ShowSettings(Integer Page, Integer Monitor = 0);
    // The edits taken over, the pages stored, the wallpaper produced once;
    // SettingsOpen is cleared also when a step fails.
    void SettingsClosed();
    // Refreshes what the flags name on monitor Index's design window.
    void UpdatePreview(Integer Index, TXPreviewFlags Flags);
    void SettingsPageChange(TObject* Sender, TXCustomDialog* Dialog, bool& AllowChange);
    void SettingsPageChanged(TObject* Sender, TXCustomDialog* Dialog);
    // FillImagesPage's step per pack of the catalogue: its group of the Images page.
    void ImagesPageFill(TXFotoPackHeader* Header);
    // The Images page holds every pack of the catalogue (true also while
    // the dialog is closed).
    bool ImagesPageFilled() const { return FFillNext < 0; }
    // At most this many packs join the Images page in one part of its
    // fill, each part from the message loop behind input and paints.
    Integer ImagesPagePart = 5000;

    // The desktop's commands (XFoto.Desk.Engine.Commands.cpp): those of the
    // settings pages, the desktop controls and printing. While a message
    // box of the program is up it comes to the front, and a command that
    // would open a window opens none (ModalBoxInFront).
    void DoCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, const String& Command,
        const String& Args) override;
    void DoIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, Integer Command,
        const String& Args) override;

    // The one rule of every road to a window (the desktop's commands, the
    // tray's actions, a second start's request): while a message box of
    // the program is up it answers true and brings the box to the front,
    // and the caller opens nothing. A window opened beneath the box would
    // run a modal loop of its own inside the box's and disable the box.
    static bool ModalBoxInFront();

    TXFotoSettingsDialog* SettingsDialog() const { return FSettingsDialog; }
    TXFotoImagesDialog* ImagesPage() const { return FImagesPage; }
    TXFotoLEDesignDialog* DesignPage() const { return FDesignPage; }
    TXFotoLEOptionsDialog* OptionsPage() const { return FOptionsPage; }
    TXFotoThnDialog* ThnDialog() const { return FThnDialog; }

    // ---- the desktop controls' commands (XFoto.Desk.Engine.Commands.cpp,
    // .Info.cpp) ----
    // After "next" and "prev": the credits follow when shown, then the
    // preview or the wallpaper.
    void FotoChanged(Integer Monitor);
    // The monitor design's calendar or notes switched on or off.
    void ToggleCalendar(Integer Monitor);
    void ToggleNotes(Integer Monitor);
    // The credits of the picture at Address (empty: the monitor's picture)
    // for packs that carry them, with the pack's ad float above.
    void ShowFotoInfo(Integer Monitor, const String& Address) override;
    // The credits dialog's placement: the float and the dialog one above
    // the other, centred on the monitor's work area.
    void PlaceInfo(Integer Monitor, Integer& NewLeft, Integer& NewTop);
    // The strip of the monitor's pictures at its control row.
    void ShowPackThumbnails(Integer Monitor);
    // EnumFotos' callback of the strip: the pictures of one pack.
    void AddPackThumbnails(void* Data, Integer Monitor, Integer First, TXFotoPackHeader* Header);
    // The pack of the address deleted after the user agreed; packs of a
    // folder or list are never deleted here.
    void DeletePack(const String& Address);
    // The companion picture program, when it lies beside the program.
    void OpenMyImages();
    // The journal of a day ("YYYYMMDD"); a text that is no date opens
    // nothing.
    void ShowJournal(const String& DateText);
    void ShowQuickNote();
    // The holiday dialog, modally; OK renders the wallpaper.
    void ShowHolidays();
    // The first monitor's page also gives the holidays window its colour
    // samples, so they show before the settings were ever opened.
    TOwnedPtr<TBitmap> RenderMonitor(Integer Index, TBitmap* DesktopBitmap) override;
    // The action of commands nobody knows; never assigned by the program.
    TBasicAction* DefaultAction() const { return FDefaultAction; }
    void SetDefaultAction(TBasicAction* Value) { FDefaultAction = Value; }
    void ExecuteDefaultAction();

    // ---- the calendar windows (XFoto.Desk.Engine.Calendars.cpp) ----
    TXFotoHolidayDialog* HolidayDialog() const { return FHolidayDialog; }
    TXVSimpleJournalDialog* JournalDialog() const { return FJournalDialog; }
    TXVQuickNoteDialog* QNoteDialog() const { return FQNoteDialog; }
    // The windows' saved places come back as they show and are kept as
    // they hide; a hidden journal lets the removed journals go; the
    // wallpaper follows a changed calendar.
    void JournalDialogShow(TObject* Sender);
    void JournalDialogHide(TObject* Sender);
    void QNoteDialogShow(TObject* Sender);
    void QNoteDialogHide(TObject* Sender);

    // The window of new pictures near the primary monitor's controls.
    void ShowNewFotos() override;
    void HideNewFotos() override;
    // Then the Images page, while the settings are open, shows the new
    // list.
    void PacksRescanned() override;

    // ---- printing (XFoto.Desk.Engine.Print.cpp) ----
    // The calendar print dialog on the picture Address of monitor
    // Monitor; the print design takes the dialog's styles back whatever
    // it answers, and the settings are saved. A picture that does not
    // load opens nothing.
    void PrintFoto(Integer Monitor, const String& Address);
    // The data module's print dialog (borrowed, forgotten when freed);
    // without one the engine makes its own at the first print.
    TXFotoPrintDialog* PrintDialog();
    void SetPrintDialog(TXFotoPrintDialog* Value);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override;

private:
    TXFotoPrintDialog* FPrintDialog = nullptr;

private:
    void PrepareSettings(Integer Page, Integer Monitor);
    // The "UpdatedFloat" window right above the thumbnail window, when both
    // are there.
    void PlaceUpdatedFloat();
    // "image": the picture Address on the monitor, or a refresh for none.
    void SelectImage(Integer Monitor, const String& Address);
    // The message for a picture that cannot be shown.
    void FotoCannotBeShown() override;
    // The Images page emptied and filled again from every pack, for the
    // monitor the page has chosen: its first part now, the others from the
    // message loop, so that the window answers and paints while it fills.
    void FillImagesPage();
    // One part of the fill from FFillNext on; the next one posted.
    void FillImagesPagePart();
    // One part of freeing what the Images page held, the next one posted;
    // after the last, the freed memory goes back to the system.
    void TidyImagesPagePart();
    // What of the settings the wallpaper is drawn from: the desktop's
    // settings (as their stored text), the calendar format and the day.
    // Taken as the settings open; the close draws the wallpaper only when
    // it differs.
    struct TWallpaperInputs {
        String Desktop;
        TXFormatSettings Format;
        Integer Day = 0;
        friend bool operator==(const TWallpaperInputs&, const TWallpaperInputs&) = default;
    };
    TWallpaperInputs WallpaperInputs() const;
    TWallpaperInputs FOpenedWith;
    // The holidays window's month colours from the first monitor's stored
    // design, as its render takes them: after a close that draws nothing
    // they still held the preview's last.
    void TakeStoredHolidayColors();
    // The next pack of the catalogue the fill adds; -1 when none is due.
    Integer FFillNext = -1;
    // Counts the fills: a part posted for an earlier one is dropped.
    WPARAM FFillGeneration = 0;
    // While the dialog is open: the page's checks stored, then the page
    // filled again from the catalogue as it is now.
    void RefreshImagesPage();
    // A command of kind xhtCustom as its row receives it.
    struct TDeskCall {
        Integer Monitor;
        const String& HitName;
        const String& Command;
        const String& Args;
    };
    // One row of DoCommand: the command, whether it acts only on a
    // connected monitor (a hot key of one that went posts its old index),
    // whether it opens a window, and what it does.
    struct TDeskCommand {
        const char16_t* Name;
        bool NeedsMonitor;
        bool OpensWindow;
        void (*Run)(TXFotoDeskEngine& Engine, const TDeskCall& Call);
    };
    static const TDeskCommand DeskCommands[];
    // The picture settings of monitor Monitor; null without them.
    TXFotoPackIniObject* MonitorPack(Integer Monitor);
    // "next" and "prev": the next picture the monitor may show, onwards or
    // back, coming round at the ends.
    void StepFoto(Integer Monitor, bool Forward);
    // "image" for a picture the monitor cannot show: the offer of the
    // companion program.
    void OfferMyImages(Integer Monitor);
    // The ads of the credits' float for the loaded picture.
    void ShowInfoAds(Integer Monitor);
    // The preview when the settings are open, else the wallpaper.
    void RefreshPicture(Integer Monitor, TXPreviewFlags Flags);
    TBasicAction* FDefaultAction = nullptr;
    void CreateCalendarDialogs();
    void FreeCalendarDialogs();
    // InitEngine's steps for the holiday, journal and quick-note windows.
    void InitCalendarDialogs();
    // After a calendar window hid: the wallpaper when the calendar changed.
    void CalendarWindowHidden();
    // The holiday window's colour samples take the month colours DefaultsB
    // holds now ("DefaultMonth"); nothing when it holds none.
    void TakeHolidayColors();
    TXFotoHolidayDialog* FHolidayDialog = nullptr;
    TXVSimpleJournalDialog* FJournalDialog = nullptr;
    TXVQuickNoteDialog* FQNoteDialog = nullptr;

    // Owned by the engine as its components.
    TXFotoSettingsDialog* FSettingsDialog = nullptr;
    TXFotoImagesDialog* FImagesPage = nullptr;
    TXFotoLEDesignDialog* FDesignPage = nullptr;
    TXFotoLEOptionsDialog* FOptionsPage = nullptr;
    TXFotoThnDialog* FThnDialog = nullptr;
};

// The slide timer's interval for SlideInterval seconds: counted in 64
// bits, 0 (no tick) for none or less, at most the timer's maximum.
Cardinal SlideTimerInterval(Integer Seconds);
// Fills Box with the built-in slide page ("SlideShow", class ".txt").
void LoadSlideLayoutTemplate(TXStreamBox* Box);

// Fills Box with the shipped wallpaper page designs ("0", "0_s", "1_q_j",
// ...), one template item per design, named after it.
void LoadLayoutTemplates(TXTemplatesBox* Box);
