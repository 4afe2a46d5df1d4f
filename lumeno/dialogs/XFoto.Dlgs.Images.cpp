/*
 * Edits the Images page of the wallpaper settings for the chosen monitor: change frequency, random
 * order, image position and resizing, thumbnail size, and which pictures of each pack are checked.
 * The engine feeds packs one at a time through AddPack. Each pack's picture names go into a group
 * record as one string with end offsets, and a panel gets its address and thumbnail only when the
 * view makes it. StorePanelStates turns the checks back into the monitor's pack settings, on a
 * monitor change, a picture selection and the dialog's save. ClearPacks and FreeForm hand the old
 * group records to a TFormer, which FreeFormerPart then frees in time-limited parts.
 */
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"
#include "framework/core/XSpark.App.h"
#include "framework/graphics/XExtCtrls.GroupPanels.h"
#include "framework/graphics/XImagePanels.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSkin.Pictures.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "lumeno/dialogs/XFoto.Dlgs.Layout.h"
#include "lumeno/dialogs/XFoto.Dlgs.Words.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Time.h"
#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

X_REGISTER_CLASS(TXFotoImagesPanel)
X_REGISTER_CLASS(TXFotoImagesFre)
X_REGISTER_CLASS(TXFotoImagesDialog)

namespace FW = FotoDlgWords;
using FotoDlgLayout::Place;

namespace {

// The position box's entries with resizing on, then off.
constexpr TXImagePosition ImgPositionsResized[7] = { ipCenter, ipBestFit, ipStretch, ipFitWidth, ipFitHeight, ipTile,
    ipColorOnly };
// Same order as the resized list: an entry index picks the same slot in either array, and only the
// first two entries differ between them.
constexpr TXImagePosition ImgPositionsKept[7] = { ipDownScaledCenter, ipDownScaledBestFit, ipStretch, ipFitWidth,
    ipFitHeight, ipTile, ipColorOnly };

// The design at 96 dpi: a column of settings at the left, the pictures
// beside it.
constexpr Integer ImgFrameWidth = 600, ImgFrameHeight = 440;
constexpr Integer ImgColumnLeft = 8, ImgColumnWidth = 214, ImgBoxLeft = 10, ImgBoxWidth = 194;
// The view starts at 230, which is the column's left 8 plus its width 214 plus an 8 pixel gap.
constexpr Integer ImgViewLeft = 230, ImgViewTop = 40;

// A drop-down list in a settings group, placed at the group's box column with a height of 21;
// csDropDownList lets only listed entries be chosen.
TXComboBox* PlaceList(TComponent* Owner, TWinControl* Parent, Integer Top)
{
    auto* Box = Place<TXComboBox>(Owner, Parent, ImgBoxLeft, Top, ImgBoxWidth, 21);
    Box->SetStyle(csDropDownList);
    return Box;
}

void FillBox(TXComboBox* Box, const Cardinal* Words, Integer Count)
{
    // The choice is read first because Clear resets it, so a language change keeps the same entry:
    // entry 2 before the refill is entry 2 after it.
    const Integer Chosen = Box->ItemIndex();
    Box->Items()->Clear();
    for (Integer I = 0; I < Count; ++I)
        Box->Items()->Add(LgWord(Words[I]));
    Box->SetItemIndex(Chosen);
}

}

// Out-of-range entries, including -1 for no choice, give ipDefault. For example, entry 1 with
// resizing off gives ipDownScaledBestFit, and with resizing on gives ipBestFit.
TXImagePosition ImagePositionOfEntry(Integer Index, bool Resizing)
{
    if (Index < 0 || Index >= 7)
        return ipDefault;
    return Resizing ? ImgPositionsResized[Index] : ImgPositionsKept[Index];
}

// Both best-fit variants share entry 1. Center, downscaled center, ipDefault and any other
// position fall to entry 0.
Integer EntryOfImagePosition(TXImagePosition Position)
{
    switch (Position) {
    case ipBestFit:
    case ipDownScaledBestFit: return 1;
    case ipStretch: return 2;
    case ipFitWidth: return 3;
    case ipFitHeight: return 4;
    case ipTile: return 5;
    case ipColorOnly: return 6;
    default: return 0;
    }
}

// Every position except the two downscaled ones counts as resizing, so stretch or tile also show
// the box as checked.
bool ImagePositionResizes(TXImagePosition Position)
{
    return Position != ipDownScaledBestFit && Position != ipDownScaledCenter;
}

// A size outside the three leaves Width and Height untouched and returns false, and the caller
// then keeps the view's current size.
bool ThumbnailSizeOf(TXThnSize Size, Integer& Width, Integer& Height)
{
    switch (Size) {
    case thnSmall: Width = 96, Height = 64; return true;
    case thnMedium: Width = 128, Height = 85; return true;
    case thnLarge: Width = 192, Height = 128; return true;
    }
    return false;
}

// ---- the panel ----

void TXFotoImagesPanel::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Each panel owns one thumbnail item with no collection. PanelMade names it and fills its
    // thumbnail when the panel is made.
    FPicture.reset(New<TXThnImageItem>(static_cast<TCollection*>(nullptr)));
}

// ---- the frame ----

void TXFotoImagesFre::InitFrame()
{
    // The controls are built in code at 96 dpi. Groups stack with 4 pixel gaps: 40 + 84 = 124,
    // next at 128; 128 + 76 + 4 = 208; 208 + 76 + 4 = 288. The last group ends at 340, and My
    // Images sits at 350.
    inherited::InitFrame();
    SetBounds(0, 0, ImgFrameWidth, ImgFrameHeight);
    FLabel1 = New<TLabel>(this);
    FLabel1->SetBounds(ImgColumnLeft, 11, 170, 15);
    FLabel1->SetParent(this);
    FMonitorsBox = Place<TXMonitorsComboBox>(this, this, 196, 8, 300, 21);
    FMonitorsBox->OnChange = [this](TObject* Sender) { MonitorsBoxChange(Sender); };

    FUseImagesGroup = Place<TXGroupBox>(this, this, ImgColumnLeft, ImgViewTop, ImgColumnWidth, 84);
    FImgCheckAllBtn = Place<TXButton>(this, FUseImagesGroup, ImgBoxLeft, 20, ImgBoxWidth, 25);
    FImgCheckAllBtn->OnClick = [this](TObject* Sender) { ImgCheckAllBtnClick(Sender); };
    FImgUncheckAllBtn = Place<TXButton>(this, FUseImagesGroup, ImgBoxLeft, 50, ImgBoxWidth, 25);
    FImgUncheckAllBtn->OnClick = [this](TObject* Sender) { ImgUncheckAllBtnClick(Sender); };

    FReplaceWallpaperGroup = Place<TXGroupBox>(this, this, ImgColumnLeft, 128, ImgColumnWidth, 76);
    FFrequencyBox = PlaceList(this, FReplaceWallpaperGroup, 20);
    FFrequencyBox->OnChange = [this](TObject* Sender) { FrequencyBoxChange(Sender); };
    FRandomImagesBtn = Place<TXCheckBox>(this, FReplaceWallpaperGroup, ImgBoxLeft, 48, ImgBoxWidth + 6, 17);
    FRandomImagesBtn->OnClick = [this](TObject* Sender) { RandomImagesBtnClick(Sender); };

    FImagePositionGroup = Place<TXGroupBox>(this, this, ImgColumnLeft, 208, ImgColumnWidth, 76);
    FPositionBox = PlaceList(this, FImagePositionGroup, 20);
    FPositionBox->OnChange = [this](TObject* Sender) { PositionBoxChange(Sender); };
    FEnableImageResizingBtn = Place<TXCheckBox>(this, FImagePositionGroup, ImgBoxLeft, 48, ImgBoxWidth + 6, 17);
    FEnableImageResizingBtn->OnClick = [this](TObject* Sender) { EnableImageResizingBtnClick(Sender); };

    FThumbnailsSizeGroup = Place<TXGroupBox>(this, this, ImgColumnLeft, 288, ImgColumnWidth, 52);
    FThnSizeBox = PlaceList(this, FThumbnailsSizeGroup, 20);
    FThnSizeBox->OnChange = [this](TObject* Sender) { ThnSizeBoxChange(Sender); };

    FMyImagesBtn = Place<TXButton>(this, this, ImgColumnLeft, 350, ImgColumnWidth, 25);
    // Hidden until SetData finds an engine that reports MyImagesPresent.
    FMyImagesBtn->SetVisible(false);
    FMyImagesBtn->OnClick = [this](TObject* Sender) { MyImagesBtnClick(Sender); };

    // The thumbnails' buttons "info", "print" and "delete", in the order
    // of their hits; the plain pictures give the buttons their size.
    FImgButtons = NewSkinPicturesBox(this, u"ImgButtons", u"ThnButtons");
    FImgButtons->SetImagesName(u"ThnButtons");
    FImgHotButtons = NewSkinPicturesBox(this, u"ImgHotButtons", u"ThnHotButtons");
    FImgHotButtons->SetImagesName(u"ThnHotButtons");

    // The view takes the rest of the frame, 600 - 230 - 8 = 362 wide and 440 - 40 - 8 = 392 high.
    // Its anchors make it grow with the frame.
    FImagesView = Place<TXIThnPanelsBox>(this, this, ImgViewLeft, ImgViewTop, ImgFrameWidth - ImgViewLeft - 8,
        ImgFrameHeight - ImgViewTop - 8);
    FImagesView->SetAnchors({ akLeft, akTop, akRight, akBottom });
    TXIThnPanels* Groups = FImagesView->Groups();
    Groups->SetPanelClass(TXFotoImagesPanel::StaticClass());
    Groups->SetGroupPanelClass(TXIGroupPanel::StaticClass());
    Groups->SetoptCheckBox(true);
    Groups->SetButtonImages(FImgButtons);
    Groups->SetHotButtonImages(FImgHotButtons);
    Groups->SetoptShowButtonsHint(true);
    // A start size only: ApplyThumbnailSize replaces it with the monitor's setting.
    Groups->SetThumbnailSize(128, 96, 3);
    Groups->OnItemSelected = [this](TObject* Sender) { ImagesViewGroupsItemSelected(Sender); };
    Groups->OnItemDblClick = [this](TObject* Sender) { ImagesViewGroupsItemDblClick(Sender); };
    Groups->OnItemMouseBtnLeft = [this](TObject* Sender, Integer Hit, Integer X, Integer Y) {
        ImagesViewGroupsItemMouseBtnLeft(Sender, Hit, X, Y);
    };
    // Called as a panel comes into being, which is where its picture and thumbnail are made.
    Groups->OnItemMade = [this](TObject* Sender) { PanelMade(Sender); };
}

void TXFotoImagesFre::DoneFrame()
{
    // The view's groups are emptied before the records that point at their lists, then the cached
    // thumbnail pack is released.
    if (FImagesView)
        FImagesView->Groups()->Clear();
    FGroups.clear();
    FGroupsByList.clear();
    FGroupsByTitle.clear();
    FThumbnailPack.reset();
    inherited::DoneFrame();
}

void TXFotoImagesFre::LanguageChanged()
{
    inherited::LanguageChanged();
    // Returns when InitFrame has not made the controls yet; FLabel1 stands for all of them.
    if (!FLabel1)
        return;
    FLabel1->SetCaption(LgWord(FW::wMonitorSettings) + u":");
    FUseImagesGroup->SetCaption(LgWord(FW::wUseImages));
    FImgCheckAllBtn->SetCaption(LgWord(FW::wCheckAll));
    FImgUncheckAllBtn->SetCaption(LgWord(FW::wUncheckAll));
    FReplaceWallpaperGroup->SetCaption(LgWord(FW::wReplaceWallpaper));
    FRandomImagesBtn->SetCaption(LgWord(FW::wRandomImages));
    FImagePositionGroup->SetCaption(LgWord(FW::wImagePosition));
    FEnableImageResizingBtn->SetCaption(LgWord(FW::wImageResizing));
    FThumbnailsSizeGroup->SetCaption(LgWord(FW::wThumbnailsSize));
    FMyImagesBtn->SetCaption(LgWord(FW::wMyImages));
    // The counts are the entries of each box. The 7 positions match the two position arrays, and
    // frequency entries run up to wf5min.
    FillBox(FFrequencyBox, FW::wFrequencies, 8);
    FillBox(FPositionBox, FW::wPositions, 7);
    FillBox(FThnSizeBox, FW::wThnSizes, 3);
    ApplyButtonHints();
}

void TXFotoImagesFre::ApplyButtonHints()
{
    // A thumbnail button's hint is the name of its picture.
    TXImageCollection* Buttons = FImgButtons->Images();
    // Bounded by both the skin's pictures and the word table, so whichever is shorter leaves the
    // rest of the other unnamed.
    for (Integer I = 0; I < Buttons->Count() && I < Integer(std::size(FW::wThnButtons)); ++I)
        Buttons->Items(I)->SetDisplayName(LgWord(FW::wThnButtons[I]));
}

Integer TXFotoImagesFre::MonitorIndex() const
{
    return GetItemIndexOrZero(FMonitorsBox);
}

TXFotoDeskMonitorIniItem* TXFotoImagesFre::Monitor() const
{
    if (!FDeskSettings)
        return nullptr;
    TXFotoDeskMonitorIniCollection* Monitors = FDeskSettings->Monitors();
    const Integer I = MonitorIndex();
    // Null without settings or with an index outside the monitor collection; every caller then
    // skips its work.
    return I >= 0 && I < Monitors->Count() ? Monitors->Items(I) : nullptr;
}

void TXFotoImagesFre::SetData(TXCustomFotoDeskEngine* Engine, TXFotoDeskIniObject* DeskSettings)
{
    FEngine = Engine;
    FDeskSettings = DeskSettings;
    // The next AddPack rebuilds the key and hidden indexes from the new settings.
    FSettingsIndexed = false;
    FMyImagesBtn->SetVisible(Engine && Engine->MyImagesPresent);
    LoadMonitor();
}

void TXFotoImagesFre::LoadMonitor()
{
    TXFotoDeskMonitorIniItem* M = Monitor();
    if (!M)
        return;
    // Set so the change and click handlers fired by the setters below write nothing back.
    FLoading = true;
    TXFotoPackIniObject* Pack = M->FotoPack();
    // wfCustom has no entry: it shows none.
    FFrequencyBox->SetItemIndex(Pack->Frequency() == wfCustom ? -1 : Integer(Pack->Frequency()));
    FThnSizeBox->SetItemIndex(Integer(Pack->ThnSize()));
    FRandomImagesBtn->SetChecked(Pack->RandomImages());
    // Cleared before LoadPosition, which sets and clears the flag itself.
    FLoading = false;
    LoadPosition();
}

void TXFotoImagesFre::LoadPosition()
{
    TXFotoDeskMonitorIniItem* M = Monitor();
    if (!M)
        return;
    FLoading = true;
    const TXImagePosition Position = M->Design()->ImagePosition();
    const Integer Entry = EntryOfImagePosition(Position);
    FPositionBox->SetItemIndex(Entry);
    FEnableImageResizingBtn->SetChecked(ImagePositionResizes(Position));
    // The resizing box shows only for center and best fit, the entries that have downscaled
    // variants; stretch at entry 2 hides it.
    FEnableImageResizingBtn->SetVisible(Entry <= 1);
    FLoading = false;
}

void TXFotoImagesFre::StorePosition()
{
    TXFotoDeskMonitorIniItem* M = Monitor();
    if (!M)
        return;
    const Integer Entry = FPositionBox->ItemIndex();
    // With no entry chosen (-1), the position stored is ipDefault.
    M->Design()->SetImagePosition(ImagePositionOfEntry(Entry, FEnableImageResizingBtn->Checked()));
    FEnableImageResizingBtn->SetVisible(Entry == 0 || Entry == 1);
    // An empty hit name: the engine redraws the monitor with the new position.
    Command(u"image", {});
}

void TXFotoImagesFre::Command(const String& Name, const String& HitName)
{
    // Runs for the chosen monitor. PostEngine below passes monitor 0 instead and carries a
    // picture's address as the hit name.
    if (FEngine)
        FEngine->Command(this, MonitorIndex(), xhtCustom, HitName, Name, {});
}

void TXFotoImagesFre::PostEngine(const String& Name, const String& HitName)
{
    if (FEngine)
        FEngine->PostCommand(this, 0, xhtCustom, HitName, Name, {});
}

std::vector<String> TXFotoImagesFre::GroupKeys(Integer Index) const
{
    // An out-of-range index gives no keys.
    if (Index < 0 || size_t(Index) >= FGroups.size())
        return {};
    std::vector<String> Keys;
    for (const TGroupPack& Pack : FGroups[size_t(Index)].Packs)
        Keys.push_back(Pack.Key);
    return Keys;
}

const TXFotoImagesFre::TPackGroup* TXFotoImagesFre::GroupOf(const TXIPanelList* List) const
{
    const auto Found = FGroupsByList.find(List);
    // Null for a list not in FGroups, such as one left over after ClearPacks moved the records
    // away.
    return Found != FGroupsByList.end() ? &FGroups[Found->second] : nullptr;
}

// Names holds the group's picture names back to back, and NameEnds[i] is where item i's name ends.
// For example, "a.jpg" and "bb.jpg" give "a.jpgbb.jpg" with ends {5, 11}, so item 1 is substr(5,
// 6). Packs are in ascending First order because AddPack appends them, so upper_bound with packs
// starting at 0 and 3 and index 4 returns the end, and prev gives the second pack.
String TXFotoImagesFre::AddressOf(const TPackGroup& Group, Integer Index) const
{
    if (Index < 0 || size_t(Index) >= Group.NameEnds.size())
        return {};
    // The last pack that begins at or before the item.
    const auto Pack = std::upper_bound(Group.Packs.begin(), Group.Packs.end(), Index,
        [](Integer I, const TGroupPack& P) { return I < P.First; });
    if (Pack == Group.Packs.begin())
        return {};
    // Item 0 starts at 0; any other item starts where the previous one ends.
    const size_t Begin = Index > 0 ? Group.NameEnds[size_t(Index) - 1] : 0;
    const size_t End = Group.NameEnds[size_t(Index)];
    return std::prev(Pack)->File + u"!" + Group.Names.substr(Begin, End - Begin);
}

String TXFotoImagesFre::PictureAddress(TXIPanelList* List, Integer Index) const
{
    const TPackGroup* Group = GroupOf(List);
    return Group ? AddressOf(*Group, Index) : String();
}

String TXFotoImagesFre::PanelAddress(TObject* Panel) const
{
    // A panel's group is its list, so the address goes through the FGroupsByList lookup.
    auto* P = DynamicCast<TXIPanel>(Panel);
    return P ? PictureAddress(P->Group(), P->Index()) : String();
}

void TXFotoImagesFre::THiddenPictures::Index(TXFotoDeskIniObject* Desk, Integer Monitor)
{
    Addresses.clear();
    Packs.clear();
    // The first item of equal names answers, as the settings' search by
    // name finds it.
    std::unordered_set<String> Seen;
    TXFotoDeskIniCollection* Fotos = Desk->Fotos();
    for (Integer I = 0; I < Fotos->Count(); ++I) {
        auto* Item = static_cast<TXFotoDeskIniItem*>(Fotos->Items(I));
        String Address = LowerCase(Item->GetName());
        // A name enters Seen even when it is not hidden, so a later duplicate that is hidden does
        // not count.
        if (!Seen.insert(Address).second || !Item->IsHiddenOn(Monitor))
            continue;
        // A "!" may stand in a pack's file name too: each part before one
        // may be the pack.
        for (size_t At = Address.find(u'!'); At != String::npos; At = Address.find(u'!', At + 1))
            Packs.insert(Address.substr(0, At));
        Addresses.insert(std::move(Address));
    }
}

void TXFotoImagesFre::StorePanelStates()
{
    if (!FDeskSettings)
        return;
    const Integer Monitor = MonitorIndex();
    THiddenPictures Hidden;
    Hidden.Index(FDeskSettings, Monitor);
    std::vector<TXPackPanelState> States;
    // For each group the loop builds one state from the list's checks and its rolled-up flag, then
    // copies it to each pack's key.
    for (const TPackGroup& G : FGroups) {
        // The states are read from the group, not from panels: most are
        // not made. A picture is named only where the settings change:
        // unchecked, or checked and hidden so far.
        TXPackPanelState Group;
        Group.Checked = G.List->GroupChecked();
        Group.Closed = G.List->RolledUp();
        for (size_t P = 0; P < G.Packs.size(); ++P) {
            const Integer First = G.Packs[P].First;
            // A pack's items run from its First to the next pack's First, or to the group's item
            // count for the last pack.
            const Integer Last = P + 1 < G.Packs.size() ? G.Packs[P + 1].First : Integer(G.NameEnds.size());
            const bool MayBeHidden = !Hidden.Packs.empty() && Hidden.MayHold(LowerCase(G.Packs[P].File));
            for (Integer I = First; I < Last; ++I) {
                const bool Checked = G.List->ItemChecked(I);
                // Checked items in a pack with no hidden picture are skipped without building
                // their address.
                if (Checked && !MayBeHidden)
                    continue;
                String Address = AddressOf(G, I);
                // Unchecked items are always named. Checked ones are named only when the settings
                // hide them now, so that storing shows them again.
                if (!Checked || Hidden.Addresses.contains(LowerCase(Address)))
                    Group.Fotos.emplace_back(std::move(Address), Checked);
            }
        }
        // A checked, open group with every picture shown changes nothing in
        // the settings: 100,000 such states made and dropped held the close.
        if (Group.Checked && !Group.Closed && Group.Fotos.empty())
            continue;
        // Each pack of the group keeps the group's state under its own key.
        for (size_t K = 0; K < G.Packs.size(); ++K) {
            TXPackPanelState State;
            State.Key = G.Packs[K].Key;
            State.Checked = Group.Checked;
            State.Closed = Group.Closed;
            // The pictures go with the first pack's state only, so each address is stored once per
            // group.
            if (K == 0)
                State.Fotos = std::move(Group.Fotos);
            States.push_back(std::move(State));
        }
    }
    if (FPartial)
        KeepStatesNotShown(States);
    StorePackPanelStates(FDeskSettings, Monitor, States);
    // The store changed the settings, so the next AddPack indexes them again.
    FSettingsIndexed = false;
}

void TXFotoImagesFre::KeepStatesNotShown(std::vector<TXPackPanelState>& States) const
{
    TXFotoDeskMonitorIniItem* M = Monitor();
    if (!M)
        return;
    // The store replaces the monitor's lists whole: a pack the fill has not
    // reached yet goes in again as the lists hold it.
    std::unordered_set<String> Shown;
    for (const TPackGroup& G : FGroups)
        for (const TGroupPack& Pack : G.Packs)
            Shown.insert(AnsiLowerCase(Pack.Key));
    TXFotoPackIniObject* Settings = M->FotoPack();
    std::unordered_set<String> Closed;
    for (Integer I = 0; I < Settings->ClosedGroups()->Count(); ++I)
        Closed.insert(AnsiLowerCase(Settings->ClosedGroups()->Strings(I)));
    std::unordered_set<String> Unchecked;
    for (Integer I = 0; I < Settings->UnCheckedGroups()->Count(); ++I) {
        const String& Key = Settings->UnCheckedGroups()->Strings(I);
        String Lower = AnsiLowerCase(Key);
        // Shown packs and repeated keys are skipped. An unshown unchecked key keeps Checked false
        // and its closed flag.
        if (Shown.contains(Lower) || !Unchecked.insert(Lower).second)
            continue;
        States.push_back({ Key, false, Closed.contains(Lower), {} });
    }
    for (Integer I = 0; I < Settings->ClosedGroups()->Count(); ++I) {
        const String& Key = Settings->ClosedGroups()->Strings(I);
        String Lower = AnsiLowerCase(Key);
        // Closed keys that are checked are added once, with insert into Shown guarding against
        // duplicates. For example, unchecked {A} and closed {A, B}, with nothing shown, give A
        // unchecked and closed, and B checked and closed.
        if (!Shown.contains(Lower) && !Unchecked.contains(Lower) && Shown.insert(std::move(Lower)).second)
            States.push_back({ Key, true, true, {} });
    }
}

// Holds the group records of former fills so they can be freed over several calls instead of in
// one long step.
class TXFotoImagesFre::TFormer {
public:
    void Add(std::vector<TPackGroup> Groups, std::unordered_map<const TXIPanelList*, size_t> ByList,
        std::unordered_map<String, size_t> ByTitle)
    {
        FFills.push_back({ std::move(Groups), std::move(ByList), std::move(ByTitle) });
    }
    // Takes over the other former's fills and leaves it empty.
    void Add(TFormer&& Other)
    {
        std::move(Other.FFills.begin(), Other.FFills.end(), std::back_inserter(FFills));
        Other.FFills.clear();
    }
    // FormerPart packs or map nodes at a time, until BudgetMs have passed;
    // true once nothing is left. The packs of one group title make one
    // group: a group's packs go in parts too.
    bool FreePart(UInt64 BudgetMs)
    {
        const UInt64 Start = TimeSource().TickCount();
        const auto ErasePart = [](auto& Map) {
            for (size_t N = 0; N < FormerPart && !Map.empty(); ++N)
                Map.erase(Map.begin());
            return Map.empty();
        };
        // Always works on the last fill: its groups go first, then the map nodes. The title map is
        // trimmed only once the list map is empty, because the && short-circuits. The clock is
        // checked after every step, so each call frees at least one part.
        while (!FFills.empty()) {
            TFill& Fill = FFills.back();
            if (!Fill.Groups.empty())
                FreePacks(Fill.Groups);
            else if (ErasePart(Fill.ByList) && ErasePart(Fill.ByTitle))
                FFills.pop_back();
            if (TimeSource().TickCount() - Start >= BudgetMs)
                break;
        }
        return FFills.empty();
    }

private:
    struct TFill {
        std::vector<TPackGroup> Groups;
        std::unordered_map<const TXIPanelList*, size_t> ByList;
        std::unordered_map<String, size_t> ByTitle;
    };
    // Some FormerPart packs from the last groups.
    static void FreePacks(std::vector<TPackGroup>& Groups)
    {
        // When the last group has more packs than Left, its tail shrinks by Left and the pass
        // ends. Otherwise the group, counted as its packs plus one, is dropped with its names.
        // With Left 5, a last group of 3 packs goes and Left becomes 1; a next group of 4 packs
        // then shrinks to 3.
        for (size_t Left = FormerPart; Left > 0 && !Groups.empty();) {
            std::vector<TGroupPack>& Packs = Groups.back().Packs;
            if (Packs.size() > Left) {
                Packs.resize(Packs.size() - Left);
                return;
            }
            Left -= std::min(Left, Packs.size() + 1);
            Groups.pop_back();
        }
    }
    std::vector<TFill> FFills;
};

void TXFotoImagesFre::ClearPacks()
{
    // The view is emptied at once. The records move to the former, created on first need, so a
    // large page clears without freeing every name here.
    FImagesView->Groups()->Clear();
    if (!FGroups.empty()) {
        if (!FFormer)
            FFormer = std::make_shared<TFormer>();
        FFormer->Add(std::exchange(FGroups, {}), std::exchange(FGroupsByList, {}), std::exchange(FGroupsByTitle, {}));
    }
    // The cached thumbnail pack goes, and the next AddPack indexes the settings again.
    FThumbnailPack.reset();
    FThumbnailPackFile.clear();
    FSettingsIndexed = false;
}

bool TXFotoImagesFre::FreeFormerPart(UInt64 BudgetMs)
{
    // True once the former, if any, has nothing left; it is released then.
    if (FFormer && !FFormer->FreePart(BudgetMs))
        return false;
    FFormer.reset();
    return true;
}

std::shared_ptr<TXFotoImagesFre::TFormer> TXFotoImagesFre::TakeFormer()
{
    // The page is cleared first, so the handed-over former includes the groups shown until now,
    // and the frame keeps none.
    ClearPacks();
    return std::exchange(FFormer, {});
}

void TXFotoImagesFre::ApplyThumbnailSize()
{
    // The page is emptied first in any case: the engine fills it next.
    ClearPacks();
    TXFotoDeskMonitorIniItem* M = Monitor();
    Integer Width = 0, Height = 0;
    // An unknown size keeps the view's size; the gap of 3 is scaled for the screen's DPI.
    if (M && ThumbnailSizeOf(M->FotoPack()->ThnSize(), Width, Height))
        FImagesView->Groups()->SetThumbnailSize(Width, Height, ScaleToDPI(3));
}

void TXFotoImagesFre::IndexSettings()
{
    // Lowercased unchecked and closed keys of the monitor's pack settings, plus its hidden
    // pictures, for AddPack's lookups.
    FUncheckedKeys.clear();
    FClosedKeys.clear();
    if (TXFotoDeskMonitorIniItem* M = Monitor()) {
        TXFotoPackIniObject* Settings = M->FotoPack();
        for (Integer I = 0; I < Settings->UnCheckedGroups()->Count(); ++I)
            FUncheckedKeys.insert(AnsiLowerCase(Settings->UnCheckedGroups()->Strings(I)));
        for (Integer I = 0; I < Settings->ClosedGroups()->Count(); ++I)
            FClosedKeys.insert(AnsiLowerCase(Settings->ClosedGroups()->Strings(I)));
    }
    FHidden.Index(FDeskSettings, MonitorIndex());
    FSettingsIndexed = true;
}

void TXFotoImagesFre::AddPack(TXFotoPackHeader* Header)
{
    TXFotoDeskMonitorIniItem* M = Monitor();
    if (!Header || !M)
        return;
    // Made again when the settings grew or shrank since (an edit between
    // two packs).
    TXFotoPackIniObject* Settings = M->FotoPack();
    // The three counts act as a quick check that the settings changed between two packs.
    const std::array<Integer, 3> Counts { Settings->UnCheckedGroups()->Count(), Settings->ClosedGroups()->Count(),
        FDeskSettings->Fotos()->Count() };
    if (!FSettingsIndexed || Counts != FIndexedCounts)
        IndexSettings();
    FIndexedCounts = Counts;
    const String Key = FotoPackKey(Header);
    const String& GroupTitle = Header->GroupTitleText;
    TPackGroup* Group = nullptr;
    // Packs with the same non-empty group title share one group; an empty title always makes a new
    // group.
    if (!GroupTitle.empty())
        if (const auto Found = FGroupsByTitle.find(GroupTitle); Found != FGroupsByTitle.end())
            Group = &FGroups[Found->second];
    if (!Group) {
        TPackGroup Added;
        Added.List = FImagesView->Groups()->AddGroup();
        // A pack whose group the view refuses is dropped.
        if (!Added.List)
            return;
        Added.GroupTitle = GroupTitle;
        Added.List->SetGroupCaption(GroupTitle.empty() ? Header->TitleText : GroupTitle);
        // The keys without case, as the settings' own searches compare them;
        // nothing to lower where there is nothing to find.
        const String LowerKey = FUncheckedKeys.empty() && FClosedKeys.empty() ? String() : AnsiLowerCase(Key);
        // The check and rolled-up state come from the key of the pack that makes the group; later
        // packs joining by title do not change them.
        Added.List->SetGroupChecked(FUncheckedKeys.empty() || !FUncheckedKeys.contains(LowerKey));
        Added.List->SetRolledUp(!FClosedKeys.empty() && FClosedKeys.contains(LowerKey));
        // The maps hold indexes, not pointers, because push_back may move the records;
        // FGroups.size() here is the new record's index.
        if (!GroupTitle.empty())
            FGroupsByTitle.emplace(GroupTitle, FGroups.size());
        FGroupsByList.emplace(Added.List, FGroups.size());
        FGroups.push_back(std::move(Added));
        Group = &FGroups.back();
    }
    TStringList* Names = Header->FotoNames();
    // First is the number of items the group held before this pack.
    Group->Packs.push_back({ Key, Header->FileName, Integer(Group->NameEnds.size()) });
    // A picture's address without case only for a pack that may hold a
    // hidden one.
    String LowerFile;
    bool MayBeHidden = false;
    if (!FHidden.Packs.empty()) {
        LowerFile = LowerCase(Header->FileName);
        MayBeHidden = FHidden.MayHold(LowerFile);
        // With the "!" appended, LowerFile plus a lowercased name has the same form as the hidden
        // addresses.
        LowerFile += u"!";
    }
    // Room for the pack's items at once, not by doubling: most groups are
    // one pack, and their lists stayed a third empty.
    size_t NamesSize = Group->Names.size();
    for (Integer I = 0; I < Names->Count(); ++I)
        NamesSize += Names->Strings(I).size();
    if (NamesSize > Group->Names.capacity())
        Group->Names.reserve(std::max(NamesSize, Group->Names.capacity() * 2));
    const size_t Items = Group->NameEnds.size() + size_t(Names->Count());
    if (Items > Group->NameEnds.capacity())
        Group->NameEnds.reserve(std::max(Items, Group->NameEnds.capacity() * 2));
    Group->List->ReserveItems(Names->Count());
    // The names only: a panel makes its picture, with its thumbnail, as it
    // comes into view.
    for (Integer I = 0; I < Names->Count(); ++I) {
        const String& Name = Names->Strings(I);
        // Ends are kept in 32 bits: a group's names stop there.
        if (Group->Names.size() + Name.size() > std::numeric_limits<Cardinal>::max())
            break;
        const Integer Index = Group->List->AddItem(nullptr);
        // A view that refuses an item also stops the pack there.
        if (Index < 0)
            break;
        Group->Names += Name;
        Group->NameEnds.push_back(Cardinal(Group->Names.size()));
        // Checked unless the pack may hold a hidden picture and this address is one of them.
        Group->List->SetItemChecked(Index, !MayBeHidden || !FHidden.Addresses.contains(LowerFile + LowerCase(Name)));
    }
}

void TXFotoImagesFre::PanelMade(TObject* Panel)
{
    auto* P = DynamicCast<TXFotoImagesPanel>(Panel);
    if (!P)
        return;
    TXThnImageItem* Picture = P->Picture();
    // The address is set as the picture's name, then parsed back into pack file and picture name.
    Picture->SetName(PanelAddress(P));
    P->SetData(Picture);
    const TXFotoName Name = TextToFotoName(Picture->GetName());
    // One pack at a time: the panels in view mostly show one or two.
    if (!FThumbnailPack || FThumbnailPackFile != Name.Pack) {
        FThumbnailPack.reset(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
        FThumbnailPackFile = Name.Pack;
        // FThumbnailPackRead records whether the load succeeded. A failed file is not read again
        // while the panels keep asking for that same pack.
        FThumbnailPackRead = XGuarded(xecReadFailed, false, [&] {
            return LoadFotoPackFile(ExpandPathMacros(Name.Pack), TXFotoPackFiler::StaticClass(), FThumbnailPack.get(),
                fpPartThumbnails);
        });
        // A pack that went or does not read shows empty thumbnails.
        ClearXError();
    }
    if (!FThumbnailPackRead)
        return;
    const Integer Index = FThumbnailPack->Header()->FotoNames()->IndexOf(Name.Foto);
    // The name's index is checked against the loaded pictures, which may be fewer than the
    // header's names.
    if (Index >= 0 && Index < FThumbnailPack->Fotos()->Count())
        Picture->Thn()->Assign(FThumbnailPack->Fotos()->Items(Index)->Thn());
}

void TXFotoImagesFre::SelectImage()
{
    TXIPanelList* Group = FImagesView->Groups()->GetCurrentGroup();
    const Integer Index = Group ? Group->SelectedIndex() : -1;
    const String Address = PictureAddress(Group, Index);
    // Empty without a current group, without a selection, or for a list with no record.
    if (Address.empty())
        return;
    Group->SetItemChecked(Index, true);
    Group->SetGroupChecked(true);
    // Stored before the command so the engine finds the picture checked and its group in use.
    StorePanelStates();
    Command(u"image", Address);
}

// ---- handlers ----

void TXFotoImagesFre::MonitorsBoxChange(TObject*)
{
    // The checks on display belong to the monitor now chosen (the page keeps
    // one set of checks); its other values are loaded.
    StorePanelStates();
    LoadMonitor();
}

void TXFotoImagesFre::FrequencyBoxChange(TObject*)
{
    TXFotoDeskMonitorIniItem* M = Monitor();
    const Integer I = FFrequencyBox->ItemIndex();
    // Only entries up to wf5min are stored; no choice, or anything past it, changes nothing.
    if (FLoading || !M || I < 0 || I > Integer(wf5min))
        return;
    M->FotoPack()->SetFrequency(TXFotoChangeFrequencies(I));
}

void TXFotoImagesFre::RandomImagesBtnClick(TObject*)
{
    if (TXFotoDeskMonitorIniItem* M = Monitor(); M && !FLoading)
        M->FotoPack()->SetRandomImages(FRandomImagesBtn->Checked());
}

void TXFotoImagesFre::PositionBoxChange(TObject*)
{
    if (!FLoading)
        StorePosition();
}

void TXFotoImagesFre::EnableImageResizingBtnClick(TObject*)
{
    if (!FLoading)
        StorePosition();
}

void TXFotoImagesFre::ThnSizeBoxChange(TObject*)
{
    TXFotoDeskMonitorIniItem* M = Monitor();
    const Integer I = FThnSizeBox->ItemIndex();
    // An unchanged size sends nothing. Otherwise "refresh" goes to the engine after the new size
    // is stored.
    if (FLoading || !M || I < 0 || I > Integer(thnLarge) || I == Integer(M->FotoPack()->ThnSize()))
        return;
    M->FotoPack()->SetThnSize(TXThnSize(I));
    Command(u"refresh", {});
}

void TXFotoImagesFre::ImagesViewGroupsItemSelected(TObject*)
{
    SelectImage();
}

void TXFotoImagesFre::ImagesViewGroupsItemDblClick(TObject*)
{
    SelectImage();
}

void TXFotoImagesFre::ImgCheckAllBtnClick(TObject*)
{
    // Checks only the current group's list; the settings change when StorePanelStates next runs.
    if (TXIPanelList* Group = FImagesView->Groups()->GetCurrentGroup())
        Group->CheckAll();
}

void TXFotoImagesFre::ImgUncheckAllBtnClick(TObject*)
{
    if (TXIPanelList* Group = FImagesView->Groups()->GetCurrentGroup())
        Group->UncheckAll();
}

void TXFotoImagesFre::ImagesViewGroupsItemMouseBtnLeft(TObject* Sender, Integer Hit, Integer, Integer)
{
    static const char16_t* const Commands[3] = { u"copyright", u"print", u"delete" };
    // Hits 30 to 32 are the three thumbnail buttons on a thumbnail panel: Hit 31 posts "print"
    // with that panel's address.
    if (Hit < 30 || Hit > 32 || !DynamicCast<TXIThnPanel>(Sender))
        return;
    PostEngine(Commands[Hit - 30], PanelAddress(Sender));
}

void TXFotoImagesFre::MyImagesBtnClick(TObject*)
{
    // No address or monitor: the engine gets the command name alone.
    PostEngine(u"my_images", {});
}

// ---- the dialog ----

void TXFotoImagesDialog::InitDialog()
{
    inherited::InitDialog();
    // Makes the content frame a TXFotoImagesFre; Frame() gives null for any other frame.
    SetFrameClass(TXFotoImagesFre::StaticClass());
}

TXFotoImagesFre* TXFotoImagesDialog::Frame() const
{
    return DynamicCast<TXFotoImagesFre>(ContentFrame());
}

void TXFotoImagesDialog::LoadFormData()
{
    // The frame gets the engine and settings before the inherited load.
    if (TXFotoImagesFre* F = Frame())
        F->SetData(FDeskEngine, FDeskSettings);
    inherited::LoadFormData();
}

void TXFotoImagesDialog::SaveFormData()
{
    inherited::SaveFormData();
    // The picture checks are stored after the inherited save.
    if (TXFotoImagesFre* F = Frame())
        F->StorePanelStates();
}

void TXFotoImagesDialog::LanguageChanged()
{
    // The caption is set before the inherited handler runs.
    SetDefaultCaption(LgWord(FW::wImagesCaption));
    inherited::LanguageChanged();
}

void TXFotoImagesDialog::ApplyThumbnailSize()
{
    // These calls pass through to the frame and do nothing when there is no frame of this class.
    if (TXFotoImagesFre* F = Frame())
        F->ApplyThumbnailSize();
}

void TXFotoImagesDialog::AddPack(TXFotoPackHeader* Header)
{
    if (TXFotoImagesFre* F = Frame())
        F->AddPack(Header);
}

void TXFotoImagesDialog::SetPagePartial(bool Value)
{
    if (TXFotoImagesFre* F = Frame())
        F->SetPagePartial(Value);
}

void TXFotoImagesDialog::ClearPage()
{
    if (TXFotoImagesFre* F = Frame())
        F->ClearPacks();
}

// The frame's old group records join the dialog's former before the inherited free, so they
// outlive the frame and are freed later in parts.
void TXFotoImagesDialog::FreeForm()
{
    if (TXFotoImagesFre* F = Frame())
        if (std::shared_ptr<TXFotoImagesFre::TFormer> Former = F->TakeFormer()) {
            if (FFormer)
                FFormer->Add(std::move(*Former));
            else
                FFormer = std::move(Former);
        }
    inherited::FreeForm();
}

bool TXFotoImagesDialog::FreeFormerPart(UInt64 BudgetMs)
{
    // The dialog's former is worked first; the frame's is reached only once that one is empty, and
    // true means both are done.
    if (FFormer && !FFormer->FreePart(BudgetMs))
        return false;
    FFormer.reset();
    TXFotoImagesFre* F = Frame();
    return !F || F->FreeFormerPart(BudgetMs);
}
