// The wallpaper calendar's settings: one settings component, stored as
// "lumeno.ini" in the data folder, and the tree of objects it owns (per
// monitor: its desktop controls, page design and pictures; the printed
// month's design; single pictures' settings).
//
//     TOwnedPtr<TXFotoDeskIni> Ini(New<TXFotoDeskIni>(static_cast<TComponent*>(nullptr)));
//     Ini->SetDefaults();
//     Ini->LoadFromFile(ExpandPathMacros(u"<data>lumeno.ini"));   // normalised after loading
//
// The advertising settings come with the online content.
#pragma once
#include "framework/core/XIni.h"
#include "framework/forms/XForms.h"
#include "calendar_pages/XDesign.Defaults.h"
#include "calendar_pages/XDesign.PrintPage.h"
#include "lumeno/engine/XFoto.Ini.h"
#include "lumeno/editions/XFoto.Editions.Ini.h"
#include "online/XAdv.Data.h"
#include <array>
#include <utility>
#include <vector>

class TXHitItem;

// The journal window's place, and its two splitters.
class TXJournalScreenState : public TXWindowScreenState {
    X_CLASS(TXJournalScreenState, TXWindowScreenState)
public:
    void Clear() override;
    Integer MainSplitter() const { return FMainSplitter; }
    void SetMainSplitter(Integer Value) { FMainSplitter = Value; }
    Integer TreeSplitter() const { return FTreeSplitter; }
    void SetTreeSplitter(Integer Value) { FTreeSplitter = Value; }
    // With the window's place: the journal frame's left panel width and
    // its tree's height.
    void StoreWindow(TControl* Control) override;
    bool RestoreWindow(TControl* Control) override;

private:
    Integer FMainSplitter = 0;
    Integer FTreeSplitter = 0;
};

// One desktop control of a monitor.
class TXFotoDeskIconItem : public TXManagedCollectionItem {
    X_CLASS(TXFotoDeskIconItem, TXManagedCollectionItem)
public:
    void Clear() override;
    // From another control item: Visible, HotKey, atom and hint; from a
    // hit item its hint; then the name.
    bool AssignFrom(TPersistent* Source) override;

    // "<application title> <shortcut text> Hot Key".
    String GetHotKeyAtomName() const;

    String GetName() override { return TXManagedCollectionItem::GetName(); }
    void SetName(const String& Value) override { TXManagedCollectionItem::SetName(Value); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    Word HotKey() const { return FHotKey; }
    void SetHotKey(Word Value) { FHotKey = Value; }
    // Not stored: the registered hot key's atom (0 when none), the hint.
    Word Atom = 0;
    String Hint;

private:
    bool FVisible = true;
    Word FHotKey = 0;
};

class TXFotoDeskIconCollection : public TXCollection<TXFotoDeskIconItem> {
    X_CLASS(TXFotoDeskIconCollection, TXCollection<TXFotoDeskIconItem>)
public:
    using inherited::Create;
};

// The desktop controls of one monitor.
class TXFotoDeskIconIniObject : public TXPersistent {
    X_CLASS(TXFotoDeskIconIniObject, TXPersistent)
public:
    void Init() override;
    // IconSize 32 on a screen wider than 1024 pixels, else 24.
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;
    // IconSize other than 24, 32, 48 becomes 32; IconAlpha at least 50.
    void Normalize() override;

    bool HiddenIcons() const { return FHiddenIcons; }
    void SetHiddenIcons(bool Value) { FHiddenIcons = Value; }
    Integer IconSize() const { return FIconSize; }
    void SetIconSize(Integer Value) { FIconSize = Value; }
    Byte IconAlpha() const { return FIconAlpha; }
    void SetIconAlpha(Byte Value) { FIconAlpha = Value; }
    TXFotoDeskIconCollection* Controls() const { return FControls.get(); }

private:
    bool FHiddenIcons = false;
    Integer FIconSize = 32;
    Byte FIconAlpha = 128;
    TOwnedPtr<TXFotoDeskIconCollection> FControls;
};

// The control size for a fresh settings file on a screen Width pixels wide.
Integer DefaultIconSize(Integer ScreenWidth);

// The page design of one monitor, and the edit set the Design page works
// on (never stored).
class TXFotoDesignIniObject : public TXPersistent {
    X_CLASS(TXFotoDesignIniObject, TXPersistent)
public:
    void Init() override;
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;
    void Normalize() override;

    void CopyToEditSet();
    void ApplyEditSet();

    const String& LayoutID() const { return FLayoutID; }
    void SetLayoutID(const String& Value) { FLayoutID = Value; }
    TXImagePosition ImagePosition() const { return FImagePosition; }
    void SetImagePosition(TXImagePosition Value) { FImagePosition = Value; }
    TXDDefaultVisible* ShowCalendar() const { return FShowCalendar.get(); }
    TXDDefaultVisible* ShowNotes() const { return FShowNotes.get(); }
    bool UseDefaultColors() const { return FUseDefaultColors; }
    void SetUseDefaultColors(bool Value) { FUseDefaultColors = Value; }
    TXDDefaultMonthColor* MonthColors() const { return FMonthColors.get(); }
    TXDDefaultMonthStyle* MonthStyle() const { return FMonthStyle.get(); }
    TXDDefaultFontStyle* MonthFontStyle() const { return FMonthFontStyle.get(); }
    TXDDefaultAlpha* MonthAlpha() const { return FMonthAlpha.get(); }
    TXDDefaultBlendContrast* MonthContrast() const { return FMonthContrast.get(); }
    TXDDefaultNotesAlpha* NotesAlpha() const { return FNotesAlpha.get(); }
    // The six edited objects, MonthColors to NotesAlpha, and their twins.
    std::array<TXDDefaultItem*, 6> EditedObjects() const;
    std::array<TXDDefaultItem*, 6> EditSet() const;

private:
    String FLayoutID;
    TXImagePosition FImagePosition = ipCustom;
    TOwnedPtr<TXDDefaultVisible> FShowCalendar;
    TOwnedPtr<TXDDefaultVisible> FShowNotes;
    bool FUseDefaultColors = true;
    TOwnedPtr<TXDDefaultMonthColor> FMonthColors;
    TOwnedPtr<TXDDefaultMonthStyle> FMonthStyle;
    TOwnedPtr<TXDDefaultFontStyle> FMonthFontStyle;
    TOwnedPtr<TXDDefaultAlpha> FMonthAlpha;
    TOwnedPtr<TXDDefaultBlendContrast> FMonthContrast;
    TOwnedPtr<TXDDefaultNotesAlpha> FNotesAlpha;
    TOwnedPtr<TXDDefaultMonthColor> FEditMonthColors;
    TOwnedPtr<TXDDefaultMonthStyle> FEditMonthStyle;
    TOwnedPtr<TXDDefaultFontStyle> FEditMonthFontStyle;
    TOwnedPtr<TXDDefaultAlpha> FEditMonthAlpha;
    TOwnedPtr<TXDDefaultBlendContrast> FEditMonthContrast;
    TOwnedPtr<TXDDefaultNotesAlpha> FEditNotesAlpha;
};

// The month design of printed pages.
class TXFotoPrintDesignIniObject : public TXPersistent {
    X_CLASS(TXFotoPrintDesignIniObject, TXPersistent)
public:
    void Init() override;
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;
    void Normalize() override;

    TXDDefaultMonthColor* prnMonthColors() const { return FMonthColors.get(); }
    TXDDefaultMonthStyle* prnMonthStyle() const { return FMonthStyle.get(); }
    TXDDefaultFontStyle* prnMonthFontStyle() const { return FMonthFontStyle.get(); }
    TXDDefaultAlpha* prnMonthAlpha() const { return FMonthAlpha.get(); }

private:
    TOwnedPtr<TXDDefaultMonthColor> FMonthColors;
    TOwnedPtr<TXDDefaultMonthStyle> FMonthStyle;
    TOwnedPtr<TXDDefaultFontStyle> FMonthFontStyle;
    TOwnedPtr<TXDDefaultAlpha> FMonthAlpha;
};

// One monitor's settings, by monitor index.
class TXFotoDeskMonitorIniItem : public TXManagedCollectionItem {
    X_CLASS(TXFotoDeskMonitorIniItem, TXManagedCollectionItem)
public:
    void Init() override;
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;
    void Normalize();

    String GetName() override { return TXManagedCollectionItem::GetName(); }
    void SetName(const String& Value) override { TXManagedCollectionItem::SetName(Value); }
    TXFotoDeskIconIniObject* DeskIcons() const { return FDeskIcons.get(); }
    TXFotoDesignIniObject* Design() const { return FDesign.get(); }
    TXFotoPackIniObject* FotoPack() const { return FFotoPack.get(); }

private:
    TOwnedPtr<TXFotoDeskIconIniObject> FDeskIcons;
    TOwnedPtr<TXFotoDesignIniObject> FDesign;
    TOwnedPtr<TXFotoPackIniObject> FFotoPack;
};

class TXFotoDeskMonitorIniCollection : public TXCollection<TXFotoDeskMonitorIniItem> {
    X_CLASS(TXFotoDeskMonitorIniCollection, TXCollection<TXFotoDeskMonitorIniItem>)
public:
    using inherited::Create;
};

class TXFotoDeskIniObject : public TXPersistent {
    X_CLASS(TXFotoDeskIniObject, TXPersistent)
public:
    void Init() override;
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;
    void Normalize() override;

    void CopyDesignsToEditSets();
    void ApplyDesignEditSets();

    bool TransparentIcons() const { return FTransparentIcons; }
    void SetTransparentIcons(bool Value) { FTransparentIcons = Value; }
    bool HideIcons() const { return FHideIcons; }
    void SetHideIcons(bool Value) { FHideIcons = Value; }
    Integer SlideInterval() const { return FSlideInterval; }
    void SetSlideInterval(Integer Value) { FSlideInterval = Value; }
    TXWindowScreenState* QNoteState() const { return FQNoteState.get(); }
    TXJournalScreenState* JournalState() const { return FJournalState.get(); }
    TXFotoDeskMonitorIniCollection* Monitors() const { return FMonitors.get(); }
    TXFotoDeskIniCollection* Fotos() const { return FFotos.get(); }

private:
    bool FTransparentIcons = true;
    bool FHideIcons = false;
    Integer FSlideInterval = 5;
    TOwnedPtr<TXWindowScreenState> FQNoteState;
    TOwnedPtr<TXJournalScreenState> FJournalState;
    TOwnedPtr<TXFotoDeskMonitorIniCollection> FMonitors;
    TOwnedPtr<TXFotoDeskIniCollection> FFotos;
};

// What the Images page shows of one pack group: its pack key, whether it
// is checked and rolled up, and each picture's address with its check.
struct TXPackPanelState {
    String Key;
    bool Checked = true;
    bool Closed = false;
    std::vector<std::pair<String, bool>> Fotos;
};

// Stores the page's checks for Monitor (-1: every monitor item): the
// monitor's unchecked and closed pack keys are replaced; an unchecked
// picture gets a Fotos item (made when missing) hiding it on the monitor,
// a checked one is shown there again. Fotos items are never deleted.
void StorePackPanelStates(TXFotoDeskIniObject* Desktop, Integer Monitor, const std::vector<TXPackPanelState>& Groups);

class TXCustomFotoDeskIni : public TXRIni {
    X_CLASS(TXCustomFotoDeskIni, TXRIni)
public:
    void Create(TComponent* AOwner) override;
    // Language 9, RunAtStartup, the locale's formats, then every object's
    // own defaults.
    void SetDefaults() override;
    // Both normalise the desktop and print designs.
    void AfterLoad() override;
    void BeforeSave() override;

    TXFormatSettingsObject* CalendarFormat() const { return FCalendarFormat.get(); }
    bool RunAtStartup() const { return FRunAtStartup; }
    void SetRunAtStartup(bool Value) { FRunAtStartup = Value; }
    const String& LoadRTFFolder() const { return FLoadRTFFolder; }
    void SetLoadRTFFolder(const String& Value) { FLoadRTFFolder = Value; }
    const String& SaveRTFFolder() const { return FSaveRTFFolder; }
    void SetSaveRTFFolder(const String& Value) { FSaveRTFFolder = Value; }
    TXPrintIniObject* Print() const { return FPrint.get(); }
    TXFotoDeskIniObject* Desktop() const { return FDesktop.get(); }
    TXFotoPrintDesignIniObject* PrintDesign() const { return FPrintDesign.get(); }
    TXFotoEditionsIniObject* Editions() const { return FEditions.get(); }
    // The ads' show state and server list.
    TXAdvIni* AdvIni() const { return FAdvIni.get(); }

private:
    TOwnedPtr<TXFormatSettingsObject> FCalendarFormat;
    bool FRunAtStartup = true;
    String FLoadRTFFolder;
    String FSaveRTFFolder;
    TOwnedPtr<TXPrintIniObject> FPrint;
    TOwnedPtr<TXFotoDeskIniObject> FDesktop;
    TOwnedPtr<TXFotoPrintDesignIniObject> FPrintDesign;
    TOwnedPtr<TXFotoEditionsIniObject> FEditions;
    TOwnedPtr<TXAdvIni> FAdvIni;
};

class TXFotoDeskIni : public TXCustomFotoDeskIni {
    X_CLASS(TXFotoDeskIni, TXCustomFotoDeskIni)
};
