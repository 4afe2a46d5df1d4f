// The Images page of the wallpaper settings: for the monitor chosen in its
// monitor box, which packs and pictures take part, how often the picture
// changes, in which order, how it is placed and how large the thumbnails
// are. Every change goes into the settings at once and the desktop follows
// through the engine's text commands; the checks of packs and pictures are
// written when the page is saved, the monitor changes or a picture is
// chosen.
//
//     Images->SetDeskEngine(Engine);
//     Images->SetDeskSettings(Ini->Desktop());
//     Images->ApplyThumbnailSize();                  // empties the page
//     Images->AddPack(Header);                       // per pack
//
// The page keeps copies of what it shows (pack keys, group titles,
// picture names), never the catalogue's headers or the engine's
// thumbnail items: a rescan frees those while the page is open. An item
// of the page is a check and a name; only a panel in view holds a
// picture (its address and thumbnail, read from its pack as the panel
// comes, one pack's thumbnails kept at a time), and lets it go with
// itself.
#pragma once
#include "framework/forms/XFotoFrames.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "framework/graphics/XImagePanels.h"
#include <array>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TLabel;
class TXGroupBox;
class TXButton;
class TXCheckBox;
class TXComboBox;
class TXMonitorsComboBox;
class TXSkinImagesBox;
class TXThnImageItem;
class TXFotoPackHeader;
class TXFotoPack;
class TXCustomFotoDeskEngine;

// The position box's entries: the position an entry stores with or without
// resizing (none: ipDefault), and the entry a stored position shows.
TXImagePosition ImagePositionOfEntry(Integer Index, bool Resizing);
Integer EntryOfImagePosition(TXImagePosition Position);
// Resizing stays on unless the position is one of the down-scaled two.
bool ImagePositionResizes(TXImagePosition Position);
// Thumbnail width and height at 96 dpi for a size; false for another value.
bool ThumbnailSizeOf(TXThnSize Size, Integer& Width, Integer& Height);

// A thumbnail panel of the page: the picture it shows is its own, made
// with it and freed with it.
class TXFotoImagesPanel : public TXIThnPanel {
    X_CLASS(TXFotoImagesPanel, TXIThnPanel)
public:
    void Create(TComponent* AOwner) override;
    TXThnImageItem* Picture() const { return FPicture.get(); }

private:
    TOwnedPtr<TXThnImageItem> FPicture;
};

class TXFotoImagesFre : public TXCustomFrame {
    X_CLASS(TXFotoImagesFre, TXCustomFrame)
public:
    void InitFrame() override;
    void DoneFrame() override;
    void LanguageChanged() override;

    // Binds both, shows "Use My Own Images" by the engine's flag, then
    // LoadMonitor.
    void SetData(TXCustomFotoDeskEngine* Engine, TXFotoDeskIniObject* DeskSettings);
    void LoadMonitor();
    void LoadPosition();
    void StorePosition();
    // The checks on display into the settings of the selected monitor;
    // while the page is partial, the packs not on it yet keep their stored
    // states.
    void StorePanelStates();
    // The page holds only part of the catalogue while its fill goes on.
    bool PagePartial() const { return FPartial; }
    void SetPagePartial(bool Value) { FPartial = Value; }
    // The selected picture is checked with its group, the checks stored
    // and the picture shown on the monitor.
    void SelectImage();
    // Every group and panel goes. The page's own copies of what the groups
    // showed are set aside for FreeFormerPart: some five allocations a
    // pack, 100,000 packs freed at once held the loop for a tenth of a
    // second.
    void ClearPacks();
    // What ClearPacks set aside: freed in parts of FormerPart packs.
    class TFormer;
    // Frees what ClearPacks set aside, a part at a time, until BudgetMs
    // have passed; true once nothing is left.
    bool FreeFormerPart(UInt64 BudgetMs);
    static constexpr size_t FormerPart = 2000;
    // The page emptied; what it showed is handed over whole, for a holder
    // that outlives the frame.
    std::shared_ptr<TFormer> TakeFormer();
    // One pack: joins the group of an equal group title or opens its own,
    // with one item per picture the header names.
    void AddPack(TXFotoPackHeader* Header);
    // The monitor box's index, 0 when none is selected.
    Integer MonitorIndex() const;
    // The page emptied, then the thumbnail size of the selected monitor
    // (border 3 scaled) on the panels; an unknown size changes no size.
    void ApplyThumbnailSize();

    TXCustomFotoDeskEngine* Engine() const { return FEngine; }
    TXFotoDeskIniObject* DeskSettings() const { return FDeskSettings; }
    TXMonitorsComboBox* MonitorsBox() const { return FMonitorsBox; }
    TXComboBox* FrequencyBox() const { return FFrequencyBox; }
    TXCheckBox* RandomImagesBtn() const { return FRandomImagesBtn; }
    TXComboBox* PositionBox() const { return FPositionBox; }
    TXCheckBox* EnableImageResizingBtn() const { return FEnableImageResizingBtn; }
    TXComboBox* ThnSizeBox() const { return FThnSizeBox; }
    TXIThnPanelsBox* ImagesView() const { return FImagesView; }
    TXButton* ImgCheckAllBtn() const { return FImgCheckAllBtn; }
    TXButton* ImgUncheckAllBtn() const { return FImgUncheckAllBtn; }
    TXButton* MyImagesBtn() const { return FMyImagesBtn; }
    // The thumbnails' buttons "info", "print" and "delete" in that order.
    TXSkinImagesBox* ImgButtons() const { return FImgButtons; }
    // The language's words as the buttons' hints (the names of their
    // pictures, which the panels show); again when the pictures change.
    void ApplyButtonHints();
    // The pack keys of group Index (copies), in the order they joined.
    std::vector<String> GroupKeys(Integer Index) const;
    // The address of item Index of a group of the page; empty for none.
    String PictureAddress(TXIPanelList* List, Integer Index) const;

    // The handlers of the form resource.
    void MonitorsBoxChange(TObject* Sender);
    void FrequencyBoxChange(TObject* Sender);
    void RandomImagesBtnClick(TObject* Sender);
    void PositionBoxChange(TObject* Sender);
    void EnableImageResizingBtnClick(TObject* Sender);
    void ThnSizeBoxChange(TObject* Sender);
    void ImagesViewGroupsItemSelected(TObject* Sender);
    void ImagesViewGroupsItemDblClick(TObject* Sender);
    void ImgCheckAllBtnClick(TObject* Sender);
    void ImgUncheckAllBtnClick(TObject* Sender);
    void ImagesViewGroupsItemMouseBtnLeft(TObject* Sender, Integer Hit, Integer X, Integer Y);
    void MyImagesBtnClick(TObject* Sender);

private:
    // A pack of a group: its key, the pack part of its pictures' addresses
    // and its first picture's item.
    struct TGroupPack {
        String Key;
        String File;
        Integer First = 0;
    };
    // What a group shows, copied from the headers when it was added: its
    // packs, and its items' picture names one after the other (NameEnds:
    // where each one's ends). Some 20 bytes a picture: a picture item each
    // (a kilobyte) made 100,000 packs of 12 pictures cost a gigabyte.
    struct TPackGroup {
        TXIPanelList* List = nullptr;
        String GroupTitle; // empty: a pack of its own
        std::vector<TGroupPack> Packs;
        String Names;
        std::vector<Cardinal> NameEnds;
    };
    // The pictures hidden on one monitor, by address without case (as the
    // settings' search compares them), and the pack parts they may have:
    // a pack without one is passed over without an address per picture.
    struct THiddenPictures {
        std::unordered_set<String> Addresses;
        std::unordered_set<String> Packs;
        void Index(TXFotoDeskIniObject* Desk, Integer Monitor);
        bool MayHold(const String& LowerFile) const { return Packs.contains(LowerFile); }
    };
    TXFotoDeskMonitorIniItem* Monitor() const;
    const TPackGroup* GroupOf(const TXIPanelList* List) const;
    // The address of a group's item: its pack's file, "!" and its name.
    String AddressOf(const TPackGroup& Group, Integer Index) const;
    // The address of a panel of the page; empty for another.
    String PanelAddress(TObject* Panel) const;
    // The settings a fill asks once per pack and picture, by key.
    void IndexSettings();
    // The stored group states of the packs not on the page yet, added to
    // States as they are.
    void KeepStatesNotShown(std::vector<TXPackPanelState>& States) const;
    // A panel came into view: its picture, with its thumbnail from its pack.
    void PanelMade(TObject* Panel);
    void Command(const String& Name, const String& HitName);
    void PostEngine(const String& Name, const String& HitName);

    TXCustomFotoDeskEngine* FEngine = nullptr;
    TXFotoDeskIniObject* FDeskSettings = nullptr;
    TLabel* FLabel1 = nullptr;
    TXMonitorsComboBox* FMonitorsBox = nullptr;
    TXGroupBox* FUseImagesGroup = nullptr;
    TXGroupBox* FReplaceWallpaperGroup = nullptr;
    TXGroupBox* FImagePositionGroup = nullptr;
    TXGroupBox* FThumbnailsSizeGroup = nullptr;
    TXButton* FImgCheckAllBtn = nullptr;
    TXButton* FImgUncheckAllBtn = nullptr;
    TXComboBox* FFrequencyBox = nullptr;
    TXCheckBox* FRandomImagesBtn = nullptr;
    TXComboBox* FPositionBox = nullptr;
    TXCheckBox* FEnableImageResizingBtn = nullptr;
    TXComboBox* FThnSizeBox = nullptr;
    TXIThnPanelsBox* FImagesView = nullptr;
    TXButton* FMyImagesBtn = nullptr;
    TXSkinImagesBox* FImgButtons = nullptr;
    TXSkinImagesBox* FImgHotButtons = nullptr;
    std::vector<TPackGroup> FGroups;
    // The group of a list, and the groups of a group title.
    std::unordered_map<const TXIPanelList*, size_t> FGroupsByList;
    std::unordered_map<String, size_t> FGroupsByTitle;
    // What earlier fills' groups showed, not yet freed.
    std::shared_ptr<TFormer> FFormer;
    // The one pack whose thumbnails were read last, by its file name.
    TOwnedPtr<TXFotoPack> FThumbnailPack;
    String FThumbnailPackFile;
    bool FThumbnailPackRead = false;
    // Made on the first pack of a fill, again after the page stored its
    // states or was given its settings, or when the settings' counts
    // change; values, never the settings' items, which an edit may free.
    bool FSettingsIndexed = false;
    std::array<Integer, 3> FIndexedCounts {};
    std::unordered_set<String> FUncheckedKeys;
    std::unordered_set<String> FClosedKeys;
    THiddenPictures FHidden;
    bool FLoading = false;
    bool FPartial = false;
};

class TXFotoImagesDialog : public TXCustomFotoImagesDialog {
    X_CLASS(TXFotoImagesDialog, TXCustomFotoImagesDialog)
public:
    void InitDialog() override;
    // The frame's SetData, then the inherited load.
    void LoadFormData() override;
    // The inherited save, then the frame's StorePanelStates.
    void SaveFormData() override;
    void LanguageChanged() override;

    void ApplyThumbnailSize();
    void AddPack(TXFotoPackHeader* Header);
    // The frame's SetPagePartial (no frame: nothing).
    void SetPagePartial(bool Value);
    // The page emptied (no frame: nothing).
    void ClearPage();
    // What the freed forms' pages showed, then the frame's FreeFormerPart.
    bool FreeFormerPart(UInt64 BudgetMs);

    TXCustomFotoDeskEngine* DeskEngine() const { return FDeskEngine; }
    void SetDeskEngine(TXCustomFotoDeskEngine* Value) { FDeskEngine = Value; }
    TXFotoDeskIniObject* DeskSettings() const { return FDeskSettings; }
    void SetDeskSettings(TXFotoDeskIniObject* Value) { FDeskSettings = Value; }
    // The content frame; null while there is no form.
    TXFotoImagesFre* Frame() const;

    // What the page showed stays for FreeFormerPart: a form freed with the
    // groups of 100,000 packs held the settings' close for a tenth of a
    // second.
    void FreeForm() override;

private:
    TXCustomFotoDeskEngine* FDeskEngine = nullptr;
    TXFotoDeskIniObject* FDeskSettings = nullptr;
    std::shared_ptr<TXFotoImagesFre::TFormer> FFormer;
};
