// The found files, shown while the scan runs (Scanning page) and chosen
// from afterwards (Images page, with a preview of limited size): icons or
// thumbnails in groups by kind, or details; check all, or by kind; sort.
// The view gear feeds it:
//
//     Gear->Subscribe(TXDRAddFileAspect::StaticClass(), Method<&TXDRImagesFrm::AddFoundFile>(Frame));
//     Gear->Subscribe(TXDRRefreshSelectedFilesAspect::StaticClass(), Method<&TXDRImagesFrm::RefreshChecks>(Frame));
#pragma once
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "sorvane/wizard/XDR.Frames.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include <unordered_map>
#include <utility>

class TXDRFileItem;
class TXDRVCLViewGear;

// The found-file list: sorts by a column on demand.
class TXDRFoundFilesList : public TXListView {
    X_CLASS(TXDRFoundFilesList, TXListView)
public:
    // Ascending by Column (with column sorting on).
    void SortBy(Integer Column);
};

inline constexpr Cardinal wFoundFiles = 2164321471u;
inline constexpr Cardinal wSortBy = 2181039550u;
inline constexpr Cardinal wLimitedPreview = 2214627351u;
inline constexpr Cardinal wAtMost = 2197821289u;
inline constexpr Cardinal wCheckAll = 2164284396u;
inline constexpr Cardinal wUncheckAll = 2164265829u;
inline constexpr Cardinal wShowThumbnails = 2181057005u;
inline constexpr Cardinal wShowDetails = 2181065185u;
inline constexpr Cardinal wColumnName = 2164306430u;
inline constexpr Cardinal wColumnImageSize = 2164315143u;
inline constexpr Cardinal wColumnSize = 2164286890u;
inline constexpr Cardinal wColumnType = 2164295894u;
inline constexpr Cardinal wColumnCreated = 2164289883u;
inline constexpr Cardinal wSortNone = 2181058065u;
inline constexpr Cardinal wSortName = 2181086110u;
inline constexpr Cardinal wSortImageSize = 2181058848u;
inline constexpr Cardinal wSortSize = 2181084587u;
inline constexpr Cardinal wSortType = 2181098116u;
inline constexpr Cardinal wSortCreated = 2181076676u;
inline constexpr Cardinal wUnknownDate = 2164269745u;
inline constexpr Cardinal wLoadingPreview = 2181090448u;
inline constexpr Cardinal wPreviewSize = 2181067325u;
inline constexpr Cardinal wPreviewNoImageSize = 2181090778u;
inline constexpr Cardinal wPreviewImageSize = 2181054985u;

// The thumbnail size at 96 dots per inch.
inline constexpr Integer DRThumbnailSize = 72;
// The preview's largest side.
inline constexpr Integer DRPreviewSize = 600;

class TXDRImagesFrm : public TXCustomDRFrame {
    X_CLASS(TXDRImagesFrm, TXCustomDRFrame)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;
    void InitFrame() override;
    void AfterConstruction() override;
    void LanguageChanged() override;
    // A preview aspect turns the preview on or off; a plain init-data
    // aspect empties the list and rebuilds the image lists.
    void ProcessInitDataNotification(IXNotification* Msg) override;

    // The view gear turns groups on when it makes the frame.
    void EnableGroups(bool Value);
    void AddFoundFile(IXNotification* Notification);
    void RefreshChecks(IXNotification* Notification);

    void CheckAllBtnClick(TObject* Sender);
    void UncheckAllBtnClick(TObject* Sender);
    // Checks or unchecks the items of one group (0 image, 1 video, 2 audio).
    void CheckGroup(Integer GroupID, bool Checked);
    void ShowThnClick(TObject* Sender);
    void SortComboBoxChange(TObject* Sender);
    void RecoveredListColumnClick(TObject* Sender, TListColumn* Column);
    void RecoveredListSelectItem(TObject* Sender, TListItem* Item, bool Selected);
    void FilesPanelResize(TObject* Sender);
    // Widens the "Created" column to a whole date and time.
    void FitCreatedColumn();
    // The width the list wants in its view: every column of the details,
    // or Thumbnails abreast, with its frame and scroll strip.
    Integer ListWidthNeeded(Integer Thumbnails);
    // The view choice beside the buttons, or under them when the box is
    // too narrow for one row.
    void ArrangeViewChoice();
    // The preview's caption across its band, wrapped where the band is
    // narrower than its line; the band as high as the caption.
    void FitPreviewCaption();

    // The file an item shows.
    static TXDRFileItem* FileOf(TListItem* Item);
    // The group of an extension: 1 video, 2 audio, else 0.
    static Integer GroupOfExtension(const String& Extension);
    // The group of that kind, made when its first file comes (a kind with
    // no file shows no heading).
    void ShowGroup(Integer GroupID);

    bool ShowPreview = false;
    bool UseGroups = false;
    TColor ListColor = clWindow;
    TColor PreviewColor = clBtnFace;
    TXImageObject* Preview() const { return FPreview.get(); }

    TXGroupBox* FoundGroupBox() const { return FFoundGroupBox; }
    TXDRFoundFilesList* RecoveredList() const { return FRecoveredList; }
    TXComboBox* SortComboBox() const { return FSortComboBox; }
    TXButton* CheckAllBtn() const { return FCheckAllBtn; }
    TXButton* UncheckAllBtn() const { return FUncheckAllBtn; }
    TXRadioButton* ShowThnBtn() const { return FShowThnBtn; }
    TXRadioButton* ShowDetailsBtn() const { return FShowDetailsBtn; }
    TXPanel* ImagePanel() const { return FImagePanel; }
    TXLabel* Label2() const { return FLabel2; }
    TXImage* PreviewImage() const { return FPreviewImage; }
    TXLabel* ImageLabel() const { return FImageLabel; }
    TImageList* LargeImages() const { return FLargeImages; }
    TImageList* SmallImages() const { return FSmallImages; }
    TPopupMenu* CheckPopupMenu() const { return FCheckPopupMenu; }
    TPopupMenu* UncheckPopupMenu() const { return FUncheckPopupMenu; }
    // actCheckImageFiles... (0 image, 1 video, 2 audio)
    TAction* CheckAction(Integer Group) const { return FActCheck[Group]; }
    TAction* UncheckAction(Integer Group) const { return FActUncheck[Group]; }

protected:
    void Resize() override;

private:
    TXGroupBox* FFoundGroupBox = nullptr;
    TXLabel* FLabel1 = nullptr;
    TXComboBox* FSortComboBox = nullptr;
    TXButton* FCheckAllBtn = nullptr;
    TXButton* FUncheckAllBtn = nullptr;
    TXRadioButton* FShowThnBtn = nullptr;
    TXRadioButton* FShowDetailsBtn = nullptr;
    TXPanel* FFilesPanel = nullptr;
    TXDRFoundFilesList* FRecoveredList = nullptr;
    TXPanel* FImagePanel = nullptr;
    TXPanel* FImageTopPanel = nullptr;
    TXLabel* FImageLabel = nullptr;
    TXImage* FPreviewImage = nullptr;
    TXPanel* FPanel1 = nullptr;
    TXLabel* FLabel2 = nullptr;
    TImageList* FLargeImages = nullptr;
    TImageList* FSmallImages = nullptr;
    TPopupMenu* FCheckPopupMenu = nullptr;
    TPopupMenu* FUncheckPopupMenu = nullptr;
    TActionList* FActionList1 = nullptr;
    TAction* FActCheck[3] {};
    TAction* FActUncheck[3] {};
    TOwnedPtr<TXImageObject> FPreview;
    // Per found file: its large (icon view) and small image index.
    std::unordered_map<TXDRFileItem*, std::pair<Integer, Integer>> FImages;
    bool FInLayout = false;
    bool FSorting = false;

    TXDRVCLViewGear* ViewGear() const;
    // The source the scan read; null without one.
    TStream* SourceStream() const;
    // The extension's place in the view gear's list; 2 (the plain
    // picture) when it is not there.
    Integer ExtensionIndex(const String& Extension) const;
    void SetPreviewOn(bool Value);
    // "Found Files: n" with the list's count.
    void ShowFoundCount();
    void ClearPreview();
    // The thumbnail framed into a new picture of LargeImages; -1 when it
    // cannot be drawn.
    Integer AddThumbnail(TXDRFileItem* File);
    void ItemChecked(TObject* Sender, TListItem* Item);
};
