/*
 * Defines the settings objects for a photo desk and its calendar designs, with their values
 * published as properties. Each object follows the same cycle: Init creates its owned children,
 * Clear sets defaults, AssignFrom deep-copies from another object of its class, and Normalize
 * repairs values. TXCustomFotoDeskIni owns the top objects: SetDefaults clears each one, and
 * AfterLoad and BeforeSave normalize the desktop and print design. The desktop holds two window
 * states, one item per monitor (icons, design and photo pack) and a shared photo list.
 * StorePackPanelStates writes panel states into that tree, and each design keeps a live set and an
 * edit set of six style objects.
 */
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "calendar_windows/XVJournalD.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "framework/core/XCore.Locale.h"
#include "framework/graphics/XSpark.Actions.Hit.h"
#include <algorithm>
#include <unordered_map>

X_REGISTER_CLASS(TXJournalScreenState)
X_REGISTER_CLASS(TXFotoDeskIconItem)
X_REGISTER_CLASS(TXFotoDeskIconCollection)
X_REGISTER_CLASS(TXFotoDeskIconIniObject)
X_REGISTER_CLASS(TXFotoDesignIniObject)
X_REGISTER_CLASS(TXFotoPrintDesignIniObject)
X_REGISTER_CLASS(TXFotoDeskMonitorIniItem)
X_REGISTER_CLASS(TXFotoDeskMonitorIniCollection)
X_REGISTER_CLASS(TXFotoDeskIniObject)
X_REGISTER_CLASS(TXCustomFotoDeskIni)
X_REGISTER_CLASS(TXFotoDeskIni)

X_PUBLISHED(TXJournalScreenState)
{
    X_PROP(MainSplitter, MainSplitter, SetMainSplitter);
    X_PROP(TreeSplitter, TreeSplitter, SetTreeSplitter);
}

X_PUBLISHED(TXFotoDeskIconItem)
{
    X_PROP(Name, GetName, SetName);
    X_PROP(Visible, Visible, SetVisible);
    X_PROP(HotKey, HotKey, SetHotKey);
}

X_PUBLISHED(TXFotoDeskIconIniObject)
{
    X_PROP(HiddenIcons, HiddenIcons, SetHiddenIcons);
    X_PROP(IconSize, IconSize, SetIconSize);
    X_PROP(IconAlpha, IconAlpha, SetIconAlpha);
    X_PROP_READONLY(Controls, Controls);
}

X_PUBLISHED(TXFotoDesignIniObject)
{
    X_PROP(LayoutID, LayoutID, SetLayoutID);
    X_PROP(ImagePosition, ImagePosition, SetImagePosition);
    X_PROP_READONLY(ShowCalendar, ShowCalendar);
    X_PROP_READONLY(ShowNotes, ShowNotes);
    X_PROP(UseDefaultColors, UseDefaultColors, SetUseDefaultColors);
    X_PROP_READONLY(MonthColors, MonthColors);
    X_PROP_READONLY(MonthStyle, MonthStyle);
    X_PROP_READONLY(MonthFontStyle, MonthFontStyle);
    X_PROP_READONLY(MonthAlpha, MonthAlpha);
    X_PROP_READONLY(MonthContrast, MonthContrast);
    X_PROP_READONLY(NotesAlpha, NotesAlpha);
}

X_PUBLISHED(TXFotoPrintDesignIniObject)
{
    X_PROP_READONLY(prnMonthColors, prnMonthColors);
    X_PROP_READONLY(prnMonthStyle, prnMonthStyle);
    X_PROP_READONLY(prnMonthFontStyle, prnMonthFontStyle);
    X_PROP_READONLY(prnMonthAlpha, prnMonthAlpha);
}

X_PUBLISHED(TXFotoDeskMonitorIniItem)
{
    X_PROP(Name, GetName, SetName);
    X_PROP_READONLY(DeskIcons, DeskIcons);
    X_PROP_READONLY(Design, Design);
    X_PROP_READONLY(FotoPack, FotoPack);
}

X_PUBLISHED(TXFotoDeskIniObject)
{
    X_PROP(TransparentIcons, TransparentIcons, SetTransparentIcons);
    X_PROP(HideIcons, HideIcons, SetHideIcons);
    X_PROP(SlideInterval, SlideInterval, SetSlideInterval);
    X_PROP_READONLY(QNoteState, QNoteState);
    X_PROP_READONLY(JournalState, JournalState);
    X_PROP_READONLY(Monitors, Monitors);
    X_PROP_READONLY(Fotos, Fotos);
}

X_PUBLISHED(TXCustomFotoDeskIni)
{
    X_PROP_READONLY(CalendarFormat, CalendarFormat);
    X_PROP(RunAtStartup, RunAtStartup, SetRunAtStartup);
    X_PROP(LoadRTFFolder, LoadRTFFolder, SetLoadRTFFolder);
    X_PROP(SaveRTFFolder, SaveRTFFolder, SetSaveRTFFolder);
    X_PROP_READONLY(Print, Print);
    X_PROP_READONLY(Desktop, Desktop);
    X_PROP_READONLY(PrintDesign, PrintDesign);
    X_PROP_READONLY(Editions, Editions);
    X_PROP_READONLY(AdvIni, AdvIni);
}

namespace {

// The default calendar colours, BgColor to GridColor.
constexpr TColor DesktopMonthColors[cciCount] = { 0x333333, 0x384F6E, 0x0020C2, 0xE6EEFF, 0xE0E0E0, 0xFFFFFF, 0xCCE8FF,
    0xFFFFFF, 0x00FFFF, 0x27274E, 0x333333 };
// Print defaults, in the same index order as DesktopMonthColors; the array type makes both hold
// exactly cciCount entries.
constexpr TColor PrintMonthColors[cciCount] = { 0x7BA578, 0x2982FF, 0x0027C2, 0x0000FF, 0xE3E3E3, 0xFFFFFF, 0x1AC1E6,
    0xFFFFFF, 0x00FFFF, 0x00003C, 0x343C39 };

// Writes each colour by index into the month's calendar colours; the array reference parameter
// makes the compiler check the count.
void SetColors(TXDDefaultMonthColor* Month, const TColor (&Colors)[cciCount])
{
    for (Integer I = 0; I < cciCount; ++I)
        Month->CalendarColors()->SetColorByIndex(I, Colors[I]);
}

// "Tahoma" where the screen has it, else "Arial".
String MonthFontName()
{
    // With no Screen object the font list is not checked and Arial is used.
    return Screen && Screen->Fonts()->IndexOf(u"Tahoma") >= 0 ? String(u"Tahoma") : String(u"Arial");
}

// Sets the one fixed name and clears DefaultNames, so the item keeps only that name.
void Rename(TXDDefaultItem* Item, const char16_t* Name)
{
    Item->SetName(Name);
    Item->DefaultNames()->Clear();
}

// Shared by both default sets: desktop passes flat, width 0 and day space 2, and print passes
// blend raised, width 4 and day space 0.
void SetMonthStyle(TXDDefaultMonthStyle* Style, TXDDefaultFontStyle* FontStyle, TXDBorderStyle Border, Integer Width,
    Integer DaySpace)
{
    Style->SetName(u"DefaultCalendar");
    Style->SetBorderStyle(Border);
    Style->SetBorderWidth(Width);
    Style->SetDayShadow(1);
    Style->SetDaySpace(DaySpace);
    Style->Font()->SetName(MonthFontName());
    Style->Font()->SetStyle(0);
    FontStyle->SetName(u"DefaultCalendar");
    // The font style copies the month style's font, so the two always agree after defaults.
    FontStyle->Font()->SetName(Style->Font()->Name());
    FontStyle->Font()->SetStyle(Style->Font()->Style());
}

// Foreground alpha is always 255 and background alpha is switched on; desktop passes 63 and print
// passes 255.
void SetMonthAlpha(TXDDefaultAlpha* Alpha, Byte BgAlpha)
{
    Alpha->SetName(u"DefaultMonth");
    Alpha->SetAlpha(255);
    Alpha->SetBgAlpha(BgAlpha);
    Alpha->SetUseBgAlpha(true);
    Alpha->SetTransparentColor(clNone);
}

} // namespace

// ---- controls ----

void TXJournalScreenState::Clear()
{
    inherited::Clear();
    // Zero means no stored size: RestoreWindow only applies values above 0.
    FMainSplitter = 0;
    FTreeSplitter = 0;
}

namespace {

// The simple journal frame in Control's window, if that is one.
TXVSimpleJournalFre* JournalFrameIn(TControl* Control)
{
    // Only window controls have children; any other control yields no frame.
    auto* Form = DynamicCast<TWinControl>(Control);
    if (!Form)
        return nullptr;
    // The frame sits on the form or on its client panel: two levels down.
    for (Integer I = 0; I < Form->ControlCount(); ++I) {
        // Each direct child is checked, then that child's own children, before moving to the next
        // direct child; a frame nested three levels deep is not found.
        if (auto* Frame = DynamicCast<TXVSimpleJournalFre>(Form->Controls(I)))
            return Frame;
        if (auto* Inner = DynamicCast<TWinControl>(Form->Controls(I)))
            for (Integer J = 0; J < Inner->ControlCount(); ++J)
                if (auto* Frame = DynamicCast<TXVSimpleJournalFre>(Inner->Controls(J)))
                    return Frame;
    }
    return nullptr;
}

} // namespace

void TXJournalScreenState::StoreWindow(TControl* Control)
{
    inherited::StoreWindow(Control);
    if (TXVSimpleJournalFre* Frame = JournalFrameIn(Control)) {
        // The left panel width is kept as the main splitter and the tree frame height as the tree
        // splitter. With no frame, the earlier values stay.
        FMainSplitter = Frame->LeftPanel()->Width();
        FTreeSplitter = Frame->TreeFrame()->Height();
    }
}

bool TXJournalScreenState::RestoreWindow(TControl* Control)
{
    const bool Applied = inherited::RestoreWindow(Control);
    // Frame sizes are only applied when the base restore succeeded. The result of that restore is
    // returned either way.
    TXVSimpleJournalFre* Frame = Applied ? JournalFrameIn(Control) : nullptr;
    if (!Frame)
        return Applied;
    // Stored sizes are outside data: kept inside the frame.
    if (FMainSplitter > 0)
        Frame->LeftPanel()->SetWidth(std::min(FMainSplitter, std::max(Frame->ClientWidth() - 8, 1)));
    if (FTreeSplitter > 0)
        Frame->TreeFrame()->SetHeight(std::min(FTreeSplitter, std::max(Frame->LeftPanel()->ClientHeight() - 8, 1)));
    return Applied;
}

void TXFotoDeskIconItem::Clear()
{
    inherited::Clear();
    // New icons default to visible with no hot key; Atom and Hint are reset too.
    FVisible = true;
    FHotKey = 0;
    Atom = 0;
    Hint.clear();
}

bool TXFotoDeskIconItem::AssignFrom(TPersistent* Source)
{
    // Another icon item copies all four fields, while a hit item gives only its Hint. The
    // inherited assign runs in every case, and its result is returned.
    if (auto* Other = DynamicCast<TXFotoDeskIconItem>(Source)) {
        FVisible = Other->FVisible;
        FHotKey = Other->FHotKey;
        Atom = Other->Atom;
        Hint = Other->Hint;
    } else if (auto* Hit = DynamicCast<TXHitItem>(Source))
        Hint = Hit->Hint();
    return inherited::AssignFrom(Source);
}

String TXFotoDeskIconItem::GetHotKeyAtomName() const
{
    const String Title = Application ? Application->Title() : String();
    // Joins the title, the shortcut text and " Hot Key"; with no Application the name starts with
    // a space.
    return Title + u" " + ShortCutToText(FHotKey) + u" Hot Key";
}

Integer DefaultIconSize(Integer ScreenWidth)
{
    // A width of 1280 gives 32. A width of 1024 or less gives 24, as does the 0 passed when there
    // is no Screen.
    return ScreenWidth > 1024 ? 32 : 24;
}

void TXFotoDeskIconIniObject::Init()
{
    inherited::Init();
    // The collection is owned here and gets this object as its owner.
    FControls.reset(New<TXFotoDeskIconCollection>(static_cast<TPersistent*>(this)));
}

void TXFotoDeskIconIniObject::Clear()
{
    inherited::Clear();
    FHiddenIcons = false;
    // The guard lets Clear run before Init has created the collection.
    FIconSize = DefaultIconSize(Screen ? Screen->Width() : 0);
    FIconAlpha = 128;
    if (FControls)
        FControls->Clear();
}

bool TXFotoDeskIconIniObject::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoDeskIconIniObject>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    FHiddenIcons = Other->FHiddenIcons;
    FIconSize = Other->FIconSize;
    FIconAlpha = Other->FIconAlpha;
    // Assumes Init has run on both objects, so both collections exist.
    FControls->Assign(Other->FControls.get());
    return true;
}

void TXFotoDeskIconIniObject::Normalize()
{
    // Only 24, 32 and 48 are kept: 40 becomes 32. An alpha of 10 is raised to 50.
    if (FIconSize != 24 && FIconSize != 32 && FIconSize != 48)
        FIconSize = 32;
    if (FIconAlpha < 50)
        FIconAlpha = 50;
}

// ---- designs ----

void TXFotoDesignIniObject::Init()
{
    inherited::Init();
    FShowCalendar.reset(New<TXDDefaultVisible>());
    FShowNotes.reset(New<TXDDefaultVisible>());
    FMonthColors.reset(New<TXDDefaultMonthColor>());
    FMonthStyle.reset(New<TXDDefaultMonthStyle>());
    FMonthFontStyle.reset(New<TXDDefaultFontStyle>());
    FMonthAlpha.reset(New<TXDDefaultAlpha>());
    FMonthContrast.reset(New<TXDDefaultBlendContrast>());
    FNotesAlpha.reset(New<TXDDefaultNotesAlpha>());
    // The edit set mirrors the six live style objects one for one.
    FEditMonthColors.reset(New<TXDDefaultMonthColor>());
    FEditMonthStyle.reset(New<TXDDefaultMonthStyle>());
    FEditMonthFontStyle.reset(New<TXDDefaultFontStyle>());
    FEditMonthAlpha.reset(New<TXDDefaultAlpha>());
    FEditMonthContrast.reset(New<TXDDefaultBlendContrast>());
    FEditNotesAlpha.reset(New<TXDDefaultNotesAlpha>());
}

// This order must match EditSet, since the copy loops pair the two arrays by index.
std::array<TXDDefaultItem*, 6> TXFotoDesignIniObject::EditedObjects() const
{
    return { FMonthColors.get(), FMonthStyle.get(), FMonthFontStyle.get(), FMonthAlpha.get(), FMonthContrast.get(),
        FNotesAlpha.get() };
}

std::array<TXDDefaultItem*, 6> TXFotoDesignIniObject::EditSet() const
{
    return { FEditMonthColors.get(), FEditMonthStyle.get(), FEditMonthFontStyle.get(), FEditMonthAlpha.get(),
        FEditMonthContrast.get(), FEditNotesAlpha.get() };
}

void TXFotoDesignIniObject::Clear()
{
    inherited::Clear();
    FLayoutID = u"1_s";
    FImagePosition = ipCustom;
    FUseDefaultColors = true;
    // Before Init the children are absent, so only the plain fields are reset.
    if (!FShowCalendar)
        return;
    FShowCalendar->Clear();
    FShowCalendar->SetName(u"DefaultCalendar");
    FShowCalendar->SetVisible(true);
    FShowNotes->Clear();
    FShowNotes->SetName(u"DefaultSchedule");
    FShowNotes->SetVisible(false);
    // Only the live objects are reset here; the edit set keeps whatever it held.
    for (TXDDefaultItem* Item : EditedObjects())
        Item->Clear();
    FMonthColors->SetName(u"DefaultMonth");
    SetColors(FMonthColors.get(), DesktopMonthColors);
    SetMonthStyle(FMonthStyle.get(), FMonthFontStyle.get(), bsFlat, 0, 2);
    SetMonthAlpha(FMonthAlpha.get(), 63);
    FMonthContrast->SetName(u"DefaultMonthText");
    FMonthContrast->SetBlendContrast(63);
    FNotesAlpha->SetName(u"DefaultSchedule");
    FNotesAlpha->SetNotesAlpha(127);
}

bool TXFotoDesignIniObject::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoDesignIniObject>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    FLayoutID = Other->FLayoutID;
    FImagePosition = Other->FImagePosition;
    // The visibility objects are copied here because they are not in EditedObjects. The edit set
    // is not copied.
    FShowCalendar->Assign(Other->FShowCalendar.get());
    FShowNotes->Assign(Other->FShowNotes.get());
    FUseDefaultColors = Other->FUseDefaultColors;
    const auto Mine = EditedObjects();
    const auto Theirs = Other->EditedObjects();
    for (size_t I = 0; I < Mine.size(); ++I)
        Mine[I]->Assign(Theirs[I]);
    return true;
}

void TXFotoDesignIniObject::Normalize()
{
    // Loaded names are forced back to the fixed ones, and the month style's border and day shadow
    // are reset whatever was loaded.
    FShowCalendar->DefaultNames()->Clear();
    FShowNotes->DefaultNames()->Clear();
    Rename(FMonthColors.get(), u"DefaultMonth");
    Rename(FMonthStyle.get(), u"DefaultCalendar");
    FMonthStyle->SetBorderStyle(bsFlat);
    FMonthStyle->SetBorderWidth(0);
    Rename(FMonthFontStyle.get(), u"DefaultCalendar");
    Rename(FMonthAlpha.get(), u"DefaultMonth");
    Rename(FMonthContrast.get(), u"DefaultMonthText");
    FMonthStyle->SetDayShadow(1);
    FMonthStyle->SetBorderStyle(bsFlat);
    Rename(FNotesAlpha.get(), u"DefaultSchedule");
}

// Copies live to edit, so edits can be made without touching the live design; ApplyEditSet copies
// them back.
void TXFotoDesignIniObject::CopyToEditSet()
{
    const auto Live = EditedObjects();
    const auto Edit = EditSet();
    for (size_t I = 0; I < Live.size(); ++I)
        Edit[I]->Assign(Live[I]);
}

// Overwrites all six live objects from the edit set, in the pairing order of EditedObjects.
void TXFotoDesignIniObject::ApplyEditSet()
{
    const auto Live = EditedObjects();
    const auto Edit = EditSet();
    for (size_t I = 0; I < Live.size(); ++I)
        Live[I]->Assign(Edit[I]);
}

void TXFotoPrintDesignIniObject::Init()
{
    inherited::Init();
    FMonthColors.reset(New<TXDDefaultMonthColor>());
    FMonthStyle.reset(New<TXDDefaultMonthStyle>());
    FMonthFontStyle.reset(New<TXDDefaultFontStyle>());
    FMonthAlpha.reset(New<TXDDefaultAlpha>());
}

void TXFotoPrintDesignIniObject::Clear()
{
    inherited::Clear();
    // Same guard as the desktop design: children exist only after Init.
    if (!FMonthColors)
        return;
    FMonthColors->Clear();
    FMonthColors->SetName(u"DefaultMonth");
    SetColors(FMonthColors.get(), PrintMonthColors);
    FMonthStyle->Clear();
    FMonthFontStyle->Clear();
    // Print calendars get a raised border of width 4, no day space and an opaque background.
    SetMonthStyle(FMonthStyle.get(), FMonthFontStyle.get(), bsBlendRaised, 4, 0);
    FMonthAlpha->Clear();
    SetMonthAlpha(FMonthAlpha.get(), 255);
}

bool TXFotoPrintDesignIniObject::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoPrintDesignIniObject>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    // All four print style objects are copied; there is no edit set here.
    FMonthColors->Assign(Other->FMonthColors.get());
    FMonthStyle->Assign(Other->FMonthStyle.get());
    FMonthFontStyle->Assign(Other->FMonthFontStyle.get());
    FMonthAlpha->Assign(Other->FMonthAlpha.get());
    return true;
}

void TXFotoPrintDesignIniObject::Normalize()
{
    // Fixes the names only: loaded print styles keep their border and shadow values.
    Rename(FMonthColors.get(), u"DefaultMonth");
    Rename(FMonthStyle.get(), u"DefaultCalendar");
    Rename(FMonthFontStyle.get(), u"DefaultCalendar");
    Rename(FMonthAlpha.get(), u"DefaultMonth");
}

// ---- monitors and the desktop ----

void TXFotoDeskMonitorIniItem::Init()
{
    inherited::Init();
    FDeskIcons.reset(New<TXFotoDeskIconIniObject>());
    FDesign.reset(New<TXFotoDesignIniObject>());
    FFotoPack.reset(New<TXFotoPackIniObject>());
}

void TXFotoDeskMonitorIniItem::Clear()
{
    inherited::Clear();
    // After resetting, the icons and design are normalized too, so fresh defaults already pass the
    // load and save repair.
    if (!FDeskIcons)
        return;
    FDeskIcons->Clear();
    FDeskIcons->Normalize();
    FDesign->Clear();
    FDesign->Normalize();
    FFotoPack->Clear();
}

bool TXFotoDeskMonitorIniItem::AssignFrom(TPersistent* Source)
{
    // Skipping self keeps children from assigning into themselves; the inherited assign still
    // runs.
    if (auto* Other = DynamicCast<TXFotoDeskMonitorIniItem>(Source); Other && Other != this) {
        FDeskIcons->Assign(Other->FDeskIcons.get());
        FDesign->Assign(Other->FDesign.get());
        FFotoPack->Assign(Other->FFotoPack.get());
    }
    return inherited::AssignFrom(Source);
}

void TXFotoDeskMonitorIniItem::Normalize()
{
    // The photo pack is not normalized, only the icons and the design.
    FDeskIcons->Normalize();
    FDesign->Normalize();
}

void TXFotoDeskIniObject::Init()
{
    inherited::Init();
    FQNoteState.reset(New<TXWindowScreenState>());
    FJournalState.reset(New<TXJournalScreenState>());
    // Both collections are owned here and get this object as their owner.
    FMonitors.reset(New<TXFotoDeskMonitorIniCollection>(static_cast<TPersistent*>(this)));
    FFotos.reset(New<TXFotoDeskIniCollection>(static_cast<TPersistent*>(this)));
}

void TXFotoDeskIniObject::Clear()
{
    inherited::Clear();
    FTransparentIcons = true;
    FHideIcons = false;
    FSlideInterval = 5;
    // Guard against running before Init; the plain fields above are reset either way.
    if (!FMonitors)
        return;
    FQNoteState->Clear();
    FJournalState->Clear();
    FMonitors->Clear();
    FFotos->Clear();
}

bool TXFotoDeskIniObject::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoDeskIniObject>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    FTransparentIcons = Other->FTransparentIcons;
    FHideIcons = Other->FHideIcons;
    FSlideInterval = Other->FSlideInterval;
    FQNoteState->Assign(Other->FQNoteState.get());
    FJournalState->Assign(Other->FJournalState.get());
    FMonitors->Assign(Other->FMonitors.get());
    FFotos->Assign(Other->FFotos.get());
    return true;
}

void TXFotoDeskIniObject::Normalize()
{
    // Only the monitors are normalized; the shared photo list is left as it is.
    for (Integer I = 0; I < FMonitors->Count(); ++I)
        FMonitors->Items(I)->Normalize();
}

void TXFotoDeskIniObject::CopyDesignsToEditSets()
{
    // Prepares every monitor's design for editing at once.
    for (Integer I = 0; I < FMonitors->Count(); ++I)
        FMonitors->Items(I)->Design()->CopyToEditSet();
}

void TXFotoDeskIniObject::ApplyDesignEditSets()
{
    // Applies every monitor's edit set back to its live design.
    for (Integer I = 0; I < FMonitors->Count(); ++I)
        FMonitors->Items(I)->Design()->ApplyEditSet();
}

void StorePackPanelStates(TXFotoDeskIniObject* Desktop, Integer Monitor, const std::vector<TXPackPanelState>& Groups)
{
    TXFotoDeskMonitorIniCollection* Monitors = Desktop->Monitors();
    // By name once, not a search of the settings per picture: a page of
    // thousands of packs stores them all. Names without case, as the
    // settings' search by name compares them.
    std::unordered_map<String, TXFotoDeskIniItem*> Fotos;
    // When two names differ only in case, emplace keeps the first one.
    for (Integer I = 0; I < Desktop->Fotos()->Count(); ++I)
        Fotos.emplace(LowerCase(Desktop->Fotos()->Items(I)->GetName()), Desktop->Fotos()->Items(I));
    const Integer First = Monitor < 0 ? 0 : Monitor;
    // A negative Monitor means all monitors, and any other value means just that one. With 3
    // monitors, -1 runs 0 to 2, while 5 gives First 5 and Last 2, so nothing runs. With no
    // monitors, Last is -1 and nothing runs either.
    const Integer Last = Monitor < 0 ? Monitors->Count() - 1 : std::min(Monitor, Monitors->Count() - 1);
    for (Integer M = First; M <= Last; ++M) {
        TXFotoPackIniObject* Settings = Monitors->Items(M)->FotoPack();
        // Both lists are rebuilt from Groups, so a group missing from Groups loses its stored
        // state.
        Settings->UnCheckedGroups()->Clear();
        Settings->ClosedGroups()->Clear();
        for (const TXPackPanelState& Group : Groups) {
            if (!Group.Checked)
                Settings->UnCheckedGroups()->Add(Group.Key);
            if (Group.Closed)
                Settings->ClosedGroups()->Add(Group.Key);
            for (const auto& [Address, Checked] : Group.Fotos) {
                const auto Found = Fotos.find(LowerCase(Address));
                TXFotoDeskIniItem* Item = Found != Fotos.end() ? Found->second : nullptr;
                // An unchecked photo gets an entry if it has none and is hidden on this monitor. A
                // checked photo only clears the flag on an existing entry, so checked photos never
                // add entries.
                if (!Checked) {
                    if (!Item) {
                        Item = Desktop->Fotos()->Add();
                        Item->SetName(Address);
                        // New entries go into the map too, so later groups and monitors reuse them
                        // instead of adding duplicates.
                        Fotos.emplace(LowerCase(Address), Item);
                    }
                    Item->SetHiddenOn(M, true);
                } else if (Item)
                    Item->SetHiddenOn(M, false);
            }
        }
    }
}

// ---- the settings component ----

void TXCustomFotoDeskIni::Create(TComponent* AOwner)
{
    // The owned objects are made before inherited::Create, so they already exist when the base
    // setup runs.
    FCalendarFormat.reset(New<TXFormatSettingsObject>());
    FPrint.reset(New<TXPrintIniObject>());
    FDesktop.reset(New<TXFotoDeskIniObject>());
    FPrintDesign.reset(New<TXFotoPrintDesignIniObject>());
    FEditions.reset(New<TXFotoEditionsIniObject>());
    FAdvIni.reset(New<TXAdvIni>());
    inherited::Create(AOwner);
}

void TXCustomFotoDeskIni::SetDefaults()
{
    inherited::SetDefaults();
    FRunAtStartup = true;
    // With no locale object the calendar format keeps its current settings.
    if (QVLocale())
        QVLocale()->GetUserFormatSettings(FCalendarFormat->Settings);
    FPrint->Clear();
    FDesktop->Clear();
    FAdvIni->Clear();
    FPrintDesign->Clear();
    FEditions->Clear();
}

void TXCustomFotoDeskIni::AfterLoad()
{
    inherited::AfterLoad();
    // Loaded values are repaired right away. BeforeSave does the same, so saved values are always
    // in repaired form.
    FDesktop->Normalize();
    FPrintDesign->Normalize();
}

void TXCustomFotoDeskIni::BeforeSave()
{
    inherited::BeforeSave();
    FDesktop->Normalize();
    FPrintDesign->Normalize();
}
