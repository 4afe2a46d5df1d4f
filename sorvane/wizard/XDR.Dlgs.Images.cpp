/*
 * The found-files page shows the scan's files in a checkable list view, as thumbnails or details,
 * with optional groups per kind and an optional preview panel on the right. Files arrive one at a
 * time through AddFoundFile, and each item's Data points at the engine's TXDRFileItem. FImages
 * keeps each file's large and small image index, so ShowThnClick can swap them when the view style
 * changes. Check marks are written to File->Selected, and RefreshChecks reads them back. The sort
 * combo box and column clicks mirror each other under FSorting, and FilesPanelResize shares the
 * width between the list and the preview.
 */
#include "sorvane/wizard/XDR.Dlgs.Images.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XSpark.Dlgs.h"
#include "platform/gdi/Bitmap.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XMedia.VCL.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "platform/rtl/Format.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/engine/XDR.Engine.h"
#include "sorvane/work/XDR.Gears.Work.h"
#include "sorvane/wizard/XDR.View.VCL.h"
#include "sorvane/wizard/XDR.View.h"
#include "sorvane/carving/XDR.Work.P.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/Themes.h"
#include <algorithm>

X_REGISTER_CLASS(TXDRImagesFrm)
X_REGISTER_CLASS(TXDRFoundFilesList)

namespace {

// Thumbnails held decoded at once; the others stay compressed.
constexpr Integer ThumbnailCacheLimit = 512;

TXLabel* NewLabel(TComponent* Owner, TWinControl* Parent, const String& Name, const String& Caption)
{
    auto* L = New<TXLabel>(Owner);
    L->SetName(Name);
    L->SetCaption(Caption);
    L->SetParent(Parent);
    return L;
}

TXPanel* NewPanel(TComponent* Owner, TWinControl* Parent, const String& Name, TAlign Align)
{
    auto* P = New<TXPanel>(Owner);
    P->SetName(Name);
    P->SetBevelOuter(bvNone);
    P->SetCaption(String());
    P->SetAlign(Align);
    P->SetParent(Parent);
    return P;
}

// The collection's pictures on Background into List at Width x Height.
void FillImageList(TImageList* List, TXImageCollection* Images, Integer Width, Integer Height, TColor Background)
{
    // Without a collection the list is emptied but takes the asked size, so later thumbnails still
    // fit it.
    if (!Images) {
        List->Clear();
        List->SetSize(Width, Height);
        return;
    }
    IPtr<IXObjectConverter<TCustomImageList*>> Converter(
        New<TXImageCollectionToImageListConverter>(Images, Background, Width, Height));
    Converter->Convert(List);
}

// The two image indexes of a found file, kept with the frame.
struct TFileImages {
    // 2 is the same fallback ExtensionIndex gives, the plain picture.
    Integer Large = 2;
    Integer Small = 2;
};

// Date and time as the user's locale writes them.
String DateTimeText(TDateTime Value)
{
    return DateTimeToStr(Value);
}

using TFileCompare = Integer (*)(LPARAM, LPARAM, LPARAM);

// The items and the sort key pass through as LPARAM integers, so each compare function gets the
// two TListItem pointers back.
TXListViewCompare FileCompare(TFileCompare Compare)
{
    return [Compare](TListItem* A, TListItem* B, Integer SortKey) {
        return Compare(reinterpret_cast<LPARAM>(A), reinterpret_cast<LPARAM>(B), LPARAM(SortKey));
    };
}

}

void TXDRFoundFilesList::SortBy(Integer Column)
{
    // A list without column sort, or a column outside the list, is left unchanged.
    if (!ColumnSort() || Column < 0 || Column >= Columns()->Count())
        return;
    // A descending order turns to ascending after the column is set, and an ascending one stays,
    // so a choice from the combo box sorts upwards.
    const bool Ascending = SortOrder() == lsoAscending;
    SetSortColumn(Column);
    if (!Ascending)
        SetSortOrder(lsoAscending);
}

void TXDRImagesFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FFoundGroupBox = New<TXGroupBox>(this);
    FFoundGroupBox->SetName(u"FoundGroupBox");
    FFoundGroupBox->SetFrameStyle(xfsGroupBox);
    FFoundGroupBox->SetCaption(u"Found Files");
    FFoundGroupBox->SetAlign(alClient);
    FFoundGroupBox->SetParent(this);
    FLabel1 = NewLabel(this, FFoundGroupBox, u"Label1", u"Sort by");
    FLabel1->SetBounds(12, 23, 52, 17);
    FSortComboBox = New<TXComboBox>(this);
    FSortComboBox->SetName(u"SortComboBox");
    FSortComboBox->SetStyle(csOwnerDrawFixed);
    FSortComboBox->SetBounds(65, 20, 96, 23);
    FSortComboBox->SetParent(FFoundGroupBox);
    for (const char16_t* Item : { u"None", u"Name", u"Image Size", u"Size", u"Type", u"Created" })
        FSortComboBox->Items()->Add(Item);
    FSortComboBox->SetItemIndex(0);
    FSortComboBox->OnChange = [this](TObject* Sender) { SortComboBoxChange(Sender); };
    FCheckAllBtn = New<TXButton>(this);
    FCheckAllBtn->SetName(u"CheckAllBtn");
    FCheckAllBtn->SetCaption(u"Check All");
    FCheckAllBtn->SetBounds(166, 19, 88, 23);
    FCheckAllBtn->SetParent(FFoundGroupBox);
    FCheckAllBtn->OnClick = [this](TObject* Sender) { CheckAllBtnClick(Sender); };
    FUncheckAllBtn = New<TXButton>(this);
    FUncheckAllBtn->SetName(u"UncheckAllBtn");
    FUncheckAllBtn->SetCaption(u"Uncheck All");
    FUncheckAllBtn->SetBounds(258, 19, 102, 23);
    FUncheckAllBtn->SetParent(FFoundGroupBox);
    FUncheckAllBtn->OnClick = [this](TObject* Sender) { UncheckAllBtnClick(Sender); };
    FShowThnBtn = New<TXRadioButton>(this);
    FShowThnBtn->SetName(u"ShowThnBtn");
    FShowThnBtn->SetCaption(u"Show thumbnails");
    FShowThnBtn->SetBounds(366, 22, 128, 17);
    FShowThnBtn->SetParent(FFoundGroupBox);
    FShowThnBtn->SetChecked(true);
    FShowDetailsBtn = New<TXRadioButton>(this);
    FShowDetailsBtn->SetName(u"ShowDetailsBtn");
    FShowDetailsBtn->SetCaption(u"Show details");
    FShowDetailsBtn->SetBounds(498, 22, 104, 17);
    FShowDetailsBtn->SetParent(FFoundGroupBox);
    FShowThnBtn->OnClick = [this](TObject* Sender) { ShowThnClick(Sender); };
    // Both radio buttons share one handler, which reads FShowThnBtn to choose the view.
    FShowDetailsBtn->OnClick = [this](TObject* Sender) { ShowThnClick(Sender); };

    FFilesPanel = NewPanel(this, FFoundGroupBox, u"FilesPanel", alNone);
    FFilesPanel->SetBounds(12, 50, 584, 272);
    FFilesPanel->SetAnchors({ akLeft, akTop, akRight, akBottom });
    // Kept 12 pixels (scaled) inside the box's right and bottom edges
    // whatever sizes the box went through: maximised, the anchors alone
    // left the panel wider than the box and the preview cut.
    FFoundGroupBox->OnResize = [this](TObject*) {
        // 12 pixels at 96 dpi; at 144 dpi the margin is MulDiv(12, 144, 96) = 18.
        const Integer Margin = MulDiv(12, Screen->PixelsPerInch(), 96);
        ArrangeViewChoice();
        // The width and height never go below 0 when the box is narrower or shorter than the
        // panel's left or top plus the margin.
        FFilesPanel->SetBounds(FFilesPanel->Left(), FFilesPanel->Top(),
            std::max(FFoundGroupBox->ClientWidth() - FFilesPanel->Left() - Margin, 0),
            std::max(FFoundGroupBox->ClientHeight() - FFilesPanel->Top() - Margin, 0));
    };
    FFilesPanel->OnResize = [this](TObject* Sender) { FilesPanelResize(Sender); };
    FImagePanel = NewPanel(this, FFilesPanel, u"ImagePanel", alRight);
    FImagePanel->SetWidth(396);
    FImagePanel->OnResize = [this](TObject* Sender) {
        FilesPanelResize(Sender);
        // The caption's band grows while the panel aligns its bands, and
        // keeps the place it had until they are aligned again.
        FImagePanel->Realign();
    };
    FImageTopPanel = NewPanel(this, FImagePanel, u"ImageTopPanel", alTop);
    FImageTopPanel->SetHeight(27);
    FImageLabel = NewLabel(this, FImageTopPanel, u"ImageLabel", String());
    FImageLabel->SetBounds(8, 6, 380, 17);
    FPanel1 = NewPanel(this, FImagePanel, u"Panel1", alBottom);
    FPanel1->SetHeight(27);
    FLabel2 = NewLabel(this, FPanel1, u"Label2", u"LIMITED SIZE QUICK PREVIEW");
    FLabel2->SetBounds(8, 6, 380, 17);
    // Where the screen leaves the preview less than the caption's line,
    // the caption wraps and its band grows.
    FLabel2->SetAutoSize(false);
    FLabel2->SetWordWrap(true);
    // The captions take their panel's width, whatever the panel's.
    FImageTopPanel->OnResize = [this](TObject*) {
        // The label gets the panel's width less 8 on each side, never below 0, and keeps its
        // height.
        FImageLabel->SetBounds(8, 6, std::max(FImageTopPanel->Width() - 16, 0), FImageLabel->Height());
    };
    FPanel1->OnResize = [this](TObject*) { FitPreviewCaption(); };
    FPreviewImage = New<TXImage>(this);
    FPreviewImage->SetName(u"PreviewImage");
    FPreviewImage->SetAlign(alClient);
    FPreviewImage->SetPosition(ipBestFit);
    FPreviewImage->SetResample(false);
    FPreviewImage->SetParent(FImagePanel);
    FRecoveredList = New<TXDRFoundFilesList>(this);
    FRecoveredList->SetName(u"RecoveredList");
    FRecoveredList->SetAlign(alClient);
    FRecoveredList->SetCheckboxes(true);
    FRecoveredList->SetAutoArrange(true);
    FRecoveredList->SetRowSelect(true);
    FRecoveredList->SetParent(FFilesPanel);
    FRecoveredList->OnColumnClick = [this](TObject* Sender, TListColumn* Column) {
        RecoveredListColumnClick(Sender, Column);
    };
    FRecoveredList->OnSelectItem = [this](TObject* Sender, TListItem* Item, bool Selected) {
        RecoveredListSelectItem(Sender, Item, Selected);
    };

    FLargeImages = New<TImageList>(this);
    // Set to the design size here; ProcessInitDataNotification sizes it again for the screen's
    // dpi.
    FLargeImages->SetSize(DRThumbnailSize, DRThumbnailSize);
    FSmallImages = New<TImageList>(this);
    FSmallImages->SetSize(22, 16);
    FRecoveredList->SetLargeImages(FLargeImages);
    FRecoveredList->SetSmallImages(FSmallImages);
    FRecoveredList->SetViewStyle(vsIcon);

    FActionList1 = New<TActionList>(this);
    FCheckPopupMenu = New<TPopupMenu>(this);
    FUncheckPopupMenu = New<TPopupMenu>(this);
    const struct {
        TAction** Action;
        const char16_t* Name;
        const char16_t* Caption;
        Integer Group;
        bool Check;
    } Actions[] = {
        { &FActCheck[0], u"actCheckImageFiles", u"Check Image Files", 0, true },
        { &FActCheck[1], u"actCheckVideoFiles", u"Check Video Files", 1, true },
        { &FActCheck[2], u"actCheckAudioFiles", u"Check Audio Files", 2, true },
        { &FActUncheck[0], u"actUncheckImageFiles", u"Uncheck Image Files", 0, false },
        { &FActUncheck[1], u"actUncheckVideoFiles", u"Uncheck Video Files", 1, false },
        { &FActUncheck[2], u"actUncheckAudioFiles", u"Uncheck Audio Files", 2, false },
    };
    for (const auto& A : Actions) {
        auto* Action = New<TAction>(this);
        Action->SetName(A.Name);
        Action->SetCaption(A.Caption);
        Action->SetActionList(FActionList1);
        // Copied into locals so the lambda captures values; the Actions array is local to Create
        // and is gone when the action runs.
        const Integer Group = A.Group;
        const bool Check = A.Check;
        Action->OnExecute = [this, Group, Check](TObject*) { CheckGroup(Group, Check); };
        auto* Item = New<TMenuItem>(this);
        Item->SetAction(Action);
        (A.Check ? FCheckPopupMenu : FUncheckPopupMenu)->Items()->Add(Item);
        *A.Action = Action;
    }
}

void TXDRImagesFrm::BeforeDestruction()
{
    // The list's items point at the engine's files: none is reached while
    // the frame goes.
    if (FRecoveredList) {
        FRecoveredList->OnItemChecked = nullptr;
        FRecoveredList->OnSelectItem = nullptr;
    }
    inherited::BeforeDestruction();
}

void TXDRImagesFrm::InitFrame()
{
    inherited::InitFrame();
    // The frame owns the preview image; each selection draws into it again.
    FPreview.reset(New<TXImageObject>());
    // With a custom style the colours come from the style, otherwise from the system; thumbnails
    // and kind pictures are drawn on ListColor so their cells match the list.
    if (TStyleManager::IsCustomStyleActive()) {
        ListColor = StyleServices()->GetStyleColor(scListView);
        PreviewColor = StyleServices()->GetSystemColor(clBtnFace);
    } else {
        ListColor = clWindow;
        PreviewColor = clBtnFace;
    }
}

void TXDRImagesFrm::AfterConstruction()
{
    inherited::AfterConstruction();
    FPreviewImage->SetBgColor(PreviewColor);
    FPreviewImage->SetImageBevelStyle(bvSpace);
    FRecoveredList->SetColor(ListColor);
    FRecoveredList->OnItemChecked = [this](TObject* Sender, TListItem* Item) { ItemChecked(Sender, Item); };
    const struct {
        Integer Width;
        TXListViewCompare Compare;
    } Columns[] = {
        { 200, &TXCustomListView::CompareCaptions },
        { 100, FileCompare(&CompareFilesByPicture) },
        { 80, FileCompare(&CompareFilesBySize) },
        { 60, &TXCustomListView::CompareSubItems }, // the type
        { 120, FileCompare(&CompareFilesByDate) },
    };
    for (const auto& C : Columns) {
        TListColumn* Column = FRecoveredList->Columns()->Add();
        Column->SetWidth(MulDiv(C.Width, Screen->PixelsPerInch(), 96));
        FRecoveredList->AddSortFunction(C.Compare);
    }
    FRecoveredList->SetColumnSort(true);
    FLabel2->SetParentFont(false);
    FLabel2->Font()->SetStyle(FLabel2->Font()->Style() | StyleBit(fsBold));
    // Called after the columns exist, so their captions are set too.
    LanguageChanged();
}

void TXDRImagesFrm::LanguageChanged()
{
    FLabel1->SetCaption(LgWord(wSortBy));
    FLabel2->SetCaption(
        LgWord(wLimitedPreview) + u" (" + xStr::FormatSafe(LgWord(wAtMost), { String(u"600x600") }) + u")");
    // The caption's length changes how it wraps, so the band is fitted again.
    FitPreviewCaption();
    FCheckAllBtn->SetCaption(LgWord(wCheckAll));
    FUncheckAllBtn->SetCaption(LgWord(wUncheckAll));
    FShowThnBtn->SetCaption(LgWord(wShowThumbnails));
    FShowDetailsBtn->SetCaption(LgWord(wShowDetails));
    const Cardinal ColumnWords[] = { wColumnName, wColumnImageSize, wColumnSize, wColumnType, wColumnCreated };
    // Bounded by the list's columns and by ColumnWords; with no columns yet the loop does nothing.
    for (Integer I = 0; I < FRecoveredList->Columns()->Count() && I < 5; ++I)
        FRecoveredList->Columns()->Items(I)->SetCaption(LgWord(ColumnWords[I]));
    FSortComboBox->Items()->Clear();
    for (Cardinal Id : { wSortNone, wSortName, wSortImageSize, wSortSize, wSortType, wSortCreated })
        FSortComboBox->Items()->Add(LgWord(Id));
    FSortComboBox->SetItemIndex(0);
}

void TXDRImagesFrm::EnableGroups(bool Value)
{
    // Turning groups off only clears UseGroups, so files added afterwards get no group.
    UseGroups = Value;
    if (!Value)
        return;
    FRecoveredList->SetGroupView(true);
    // Each kind's group comes with its first file (ShowGroup).
    FRecoveredList->Groups()->Clear();
    // Split buttons give each kind its own check and uncheck through the popups built in Create.
    FCheckAllBtn->SetStyle(bsSplitButton);
    FCheckAllBtn->SetDropDownMenu(FCheckPopupMenu);
    FUncheckAllBtn->SetStyle(bsSplitButton);
    FUncheckAllBtn->SetDropDownMenu(FUncheckPopupMenu);
}

TXDRVCLViewGear* TXDRImagesFrm::ViewGear() const
{
    return Engine() ? DynamicCast<TXDRVCLViewGear>(Engine()->ViewGear.get()) : nullptr;
}

void TXDRImagesFrm::ProcessInitDataNotification(IXNotification* Msg)
{
    inherited::ProcessInitDataNotification(Msg);
    TXCustomAspect* Aspect = Msg->GetAspect();
    if (auto* Preview = DynamicCast<TXDRDialogInitPageDataPreviewAspect>(Aspect)) {
        SetPreviewOn(Preview->Value != 0);
        return;
    }
    // Only a plain init-data aspect refills the list; every page-data aspect other than the
    // preview one is ignored here.
    if (!DynamicCast<TXDialogInitDataAspect>(Aspect) || DynamicCast<TXDialogInitPageDataAspect>(Aspect))
        return;
    FRecoveredList->Items()->BeginUpdate();
    FRecoveredList->Items()->Clear();
    // A kind shows its heading only with files of its own.
    FRecoveredList->Groups()->Clear();
    // Its keys are the files of the items just removed.
    FImages.clear();
    FRecoveredList->Items()->EndUpdate();
    FFoundGroupBox->SetCaption(LgWord(wFoundFiles));
    TXDRVCLViewGear* Gear = ViewGear();
    FillImageList(FSmallImages, Gear ? Gear->SmallExtImages() : nullptr, FSmallImages->Width(), FSmallImages->Height(),
        ListColor);
    // At 144 dpi the thumbnail is half again its design size.
    const Integer Thumb = MulDiv(DRThumbnailSize, Screen->PixelsPerInch(), 96);
    // The kinds' pictures stay as drawn; the thumbnails that follow come
    // by the thousand, so the list keeps those compressed.
    FLargeImages->SetCacheLimit(0);
    FillImageList(FLargeImages, Gear ? Gear->LargeExtImages() : nullptr, Thumb, Thumb, ListColor);
    FLargeImages->SetCacheLimit(ThumbnailCacheLimit);
    FitCreatedColumn();
    // A cell holds the thumbnail and two lines of its name.
    const Integer Line = FRecoveredList->Canvas()->TextHeight(u"Wg");
    // LVM_SETICONSPACING takes the width in the low word and the height in the high word. For a
    // 100-pixel thumb and a 16-pixel line at 96 dpi, a cell is 128 by 142.
    FRecoveredList->Perform(LVM_SETICONSPACING, 0,
        MAKELPARAM(Word(Thumb + MulDiv(28, Screen->PixelsPerInch(), 96)), Word(Thumb + 2 * Line + 10)));
}

void TXDRImagesFrm::SetPreviewOn(bool Value)
{
    // ShowPreview gates both FilesPanelResize and RecoveredListSelectItem.
    ShowPreview = Value;
    FImagePanel->SetVisible(Value);
    // Cleared either way, so a preview from before is never shown again when the panel returns.
    ClearPreview();
    // When the preview is turned off, FilesPanelResize returns at once and the hidden panel keeps
    // its size.
    FilesPanelResize(nullptr);
    if (Value)
        ShowFoundCount();
}

void TXDRImagesFrm::ShowFoundCount()
{
    // The count is the list's items, for example "Found Files: 42".
    FFoundGroupBox->SetCaption(LgWord(wFoundFiles) + u": " + IntToStr(FRecoveredList->Items()->Count()));
}

void TXDRImagesFrm::ClearPreview()
{
    FImageLabel->SetCaption(String());
    // The preview object and the control's reference are both dropped, so nothing of the last file
    // stays.
    FPreview->Clear();
    FPreviewImage->AssignImage(nullptr);
}

Integer TXDRImagesFrm::ExtensionIndex(const String& Extension) const
{
    TXDRVCLViewGear* Gear = ViewGear();
    // Without a gear every file gets the plain picture.
    if (!Gear)
        return 2;
    TStringList* Names = Gear->ExtensionNames();
    // Names are matched without regard to case, and the name's position is used as the index in
    // both image lists.
    for (Integer I = 0; I < Names->Count(); ++I)
        if (SameText(Names->Strings(I), Extension))
            return I;
    return 2; // the plain picture
}

Integer TXDRImagesFrm::AddThumbnail(TXDRFileItem* File)
{
    Integer Index = -1;
    // Index stays -1 unless Add returns; AddFoundFile then keeps the kind picture.
    XGuarded(xecUnspecified, false, [&] {
        TOwnedPtr<TBitmap> Cell(New<TBitmap>());
        Cell->SetPixelFormat(pf32bit);
        // The cell's brush is the list's colour.
        Cell->Canvas()->Brush()->SetColor(ListColor);
        DrawImageObjectIntoBitmap(Cell.get(), FLargeImages->Width(), FLargeImages->Height(), XLanczosKernel(),
            clBtnShadow, clBtnShadow, File->Thumbnail());
        Index = FLargeImages->Add(Cell.get(), nullptr);
    });
    return Index;
}

void TXDRImagesFrm::AddFoundFile(IXNotification* Notification)
{
    auto* Added = DynamicCast<TXDRAddFileAspect>(Notification->GetAspect());
    TXDRFileItem* File = Added ? Added->Item : nullptr;
    if (!File)
        return;
    TFileImages Images;
    // Both indexes start at the kind picture, and only Large can become a thumbnail.
    Images.Small = Images.Large = ExtensionIndex(File->Extension);
    if (File->Thumbnail() && !File->Thumbnail()->IsEmpty()) {
        const Integer Thumb = AddThumbnail(File);
        if (Thumb >= 0)
            Images.Large = Thumb;
    }
    // The picture lives in the image list now: one copy of it.
    if (File->Thumbnail())
        File->Thumbnail()->Clear();
    // The pair is (large, small); ShowThnClick reads it back by the file.
    FImages[File] = { Images.Large, Images.Small };

    // The item is laid out once, whole, in its group.
    struct TUpdate {
        TListItems* Items;
        explicit TUpdate(TListItems* I)
            : Items(I)
        {
            Items->BeginUpdate();
        }
        ~TUpdate() { Items->EndUpdate(); }
    } Update(FRecoveredList->Items());
    TListItem* Item = Update.Items->Add();
    Item->SetCaption(File->Name);
    Item->SetData(File);
    Item->SetChecked(File->Selected);
    // The size text is shown only when both sides are above zero, for example 4000x3000; otherwise
    // the cell stays blank.
    const bool Known = File->ImageSize.Width > 0 && File->ImageSize.Height > 0;
    Item->SubItems()->Add(Known ? IntToStr(File->ImageSize.Width) + u"x" + IntToStr(File->ImageSize.Height) : String());
    Item->SubItems()->Add(xStr::ByteSizeText(double(File->Size())));
    Item->SubItems()->Add(LowerCase(File->Extension));
    // A Created value of 0 is shown as an unknown date.
    Item->SubItems()->Add(File->Created == 0 ? LgWord(wUnknownDate) : DateTimeText(File->Created));
    // The index follows the current view style; ShowThnClick swaps it when the style changes.
    Item->SetImageIndex(FRecoveredList->ViewStyle() == vsIcon ? Images.Large : Images.Small);
    if (UseGroups) {
        const Integer Group = GroupOfExtension(File->Extension);
        // The group is made before the item joins it.
        ShowGroup(Group);
        Item->SetGroupID(Group);
    }
    // The scan's end turns the preview on while the window may still be
    // taking found files in parts: the count follows them.
    if (ShowPreview)
        ShowFoundCount();
}

void TXDRImagesFrm::ShowGroup(Integer GroupID)
{
    TListGroups* Groups = FRecoveredList->Groups();
    // Each group is added once; later files of the same kind find it.
    if (Groups->FindGroupID(GroupID))
        return;
    static const char16_t* const Headers[] = { u"Image file types", u"Video file types", u"Audio file types" };
    TListGroup* Group = Groups->Add();
    Group->SetGroupID(GroupID);
    // clamp keeps the index within Headers' three entries.
    Group->SetHeader(Headers[std::clamp<Integer>(GroupID, 0, 2)]);
    Group->SetCollapsible(true);
    // The kinds keep their order, whichever is found first.
    Integer Index = 0;
    // Trace with groups 0 and 2 present and 1 added: the list is [0, 2, 1], the loop stops at
    // index 1 because group 2 is not below 1, and SetIndex gives [0, 1, 2].
    while (Index < Groups->Count() - 1 && Groups->Items(Index)->GroupID() < GroupID)
        ++Index;
    Group->SetIndex(Index);
}

void TXDRImagesFrm::RefreshChecks(IXNotification* Notification)
{
    // Reads Selected back into every item that has a file, after the selection has changed outside
    // the list.
    for (Integer I = 0; I < FRecoveredList->Items()->Count(); ++I) {
        TListItem* Item = FRecoveredList->Items()->Item(I);
        if (TXDRFileItem* File = FileOf(Item))
            Item->SetChecked(File->Selected);
    }
}

void TXDRImagesFrm::ItemChecked(TObject* Sender, TListItem* Item)
{
    // Items without a file are ignored.
    if (TXDRFileItem* File = FileOf(Item))
        File->Selected = Item->Checked();
}

void TXDRImagesFrm::CheckAllBtnClick(TObject* Sender)
{
    FRecoveredList->CheckAll();
}

void TXDRImagesFrm::UncheckAllBtnClick(TObject* Sender)
{
    FRecoveredList->UncheckAll();
}

// GroupID uses the same numbers as ShowGroup: 0 image, 1 video, 2 audio.
void TXDRImagesFrm::CheckGroup(Integer GroupID, bool Checked)
{
    if (Checked)
        FRecoveredList->CheckGroup(GroupID);
    else
        FRecoveredList->UncheckGroup(GroupID);
}

void TXDRImagesFrm::ShowThnClick(TObject* Sender)
{
    // The choice a click unchecked tells nothing.
    if (auto* Button = dynamic_cast<TXRadioButton*>(Sender); Button && !Button->Checked())
        return;
    const bool Icons = FShowThnBtn->Checked();
    // The Created column is widened before the details show.
    if (!Icons)
        FitCreatedColumn();
    // The style change and the index swap happen in one update.
    FRecoveredList->Items()->BeginUpdate();
    FRecoveredList->SetViewStyle(Icons ? vsIcon : vsReport);
    for (Integer I = 0; I < FRecoveredList->Items()->Count(); ++I) {
        TListItem* Item = FRecoveredList->Items()->Item(I);
        auto Found = FImages.find(FileOf(Item));
        // Items with no entry in FImages keep their image index.
        if (Found != FImages.end())
            Item->SetImageIndex(Icons ? Found->second.first : Found->second.second);
    }
    FRecoveredList->Items()->EndUpdate();
    // The details need another width than the thumbnails.
    FilesPanelResize(this);
}

void TXDRImagesFrm::FitCreatedColumn()
{
    // The date and time as the locale writes them, whole, in the list's
    // font as it is when the details show.
    if (FRecoveredList->Columns()->Count() < 5)
        return;
    TListColumn* Created = FRecoveredList->Columns()->Items(4);
    // Every field of the sample date has two digits, so its text is as long as any date's, plus 16
    // pixels scaled.
    const Integer Needed =
        MeasureText(FRecoveredList->Font(), DateTimeText(EncodeDateTime(2028, 12, 28, 23, 58, 58, 0))).cx +
        MulDiv(16, Screen->PixelsPerInch(), 96);
    if (Created->Width() < Needed)
        Created->SetWidth(Needed);
}

void TXDRImagesFrm::SortComboBoxChange(TObject* Sender)
{
    // FSorting stops the two sort handlers from setting each other off, since setting the combo's
    // index can fire OnChange.
    if (FSorting)
        return;
    FSorting = true;
    const Integer Choice = FSortComboBox->ItemIndex();
    // Index 0, or -1 with nothing chosen, turns sorting off; index 3 (Size) sorts column 2.
    if (Choice <= 0)
        FRecoveredList->SetSortOrder(lsoNone);
    else
        FRecoveredList->SortBy(Choice - 1);
    FSorting = false;
}

void TXDRImagesFrm::RecoveredListColumnClick(TObject* Sender, TListColumn* Column)
{
    if (FSorting)
        return;
    FSorting = true;
    // The combo shows the sorted column plus one, or None when the list does not sort; a click on
    // the type column, column 3, shows index 4.
    FSortComboBox->SetItemIndex(FRecoveredList->SortOrder() != lsoNone ? FRecoveredList->SortColumn() + 1 : 0);
    FSorting = false;
}

void TXDRImagesFrm::RecoveredListSelectItem(TObject* Sender, TListItem* Item, bool Selected)
{
    if (!ShowPreview)
        return;
    ClearPreview();
    // On deselection the preview stays empty.
    TXDRFileItem* File = Selected ? FileOf(Item) : nullptr;
    if (!File)
        return;
    // The caption shows loading first, then the size inside the guarded block, then Final after
    // it.
    FImageLabel->SetCaption(LgWord(wLoadingPreview));
    const String SizeText = xStr::ByteSizeText(double(File->Size()));
    // Final replaces the caption after the block, and it is set only once a preview has been
    // drawn.
    String Final;
    XGuarded(xecNone, false, [&] {
        TClass Format = FormatClassOfExtension(File->Extension);
        FImageLabel->SetCaption(xStr::FormatSafe(LgWord(wPreviewSize), { SizeText }));
        TStream* Source = SourceStream();
        // Without a format class for the extension, a source stream or the file's blocks, no
        // preview is drawn.
        if (!Format || !Source || !File->Blocks())
            return;
        TOwnedPtr<TXDRScanFormat> Scan(NewScanFormat(Format));
        // The blocks are checked against the source before anything is decoded.
        if (!Scan->ValidateBlocks(Source, File->Blocks()))
            return;
        TXSize PictureSize;
        Scan->MakeLargePreview(PictureSize, FPreview.get(), File->Blocks(), Source);
        if (FPreview->IsEmpty())
            return;
        FPreviewImage->AssignImage(FPreview.get());
        const bool Known = File->ImageSize.Width > 0 && File->ImageSize.Height > 0;
        Final = Known ? xStr::FormatSafe(LgWord(wPreviewImageSize),
                            { SizeText, IntToStr(File->ImageSize.Width) + u"x" + IntToStr(File->ImageSize.Height) })
                      : xStr::FormatSafe(LgWord(wPreviewNoImageSize), { SizeText });
    });
    FImageLabel->SetCaption(Final);
}

TStream* TXDRImagesFrm::SourceStream() const
{
    TXDREngine* E = Engine();
    auto* Worker = E ? DynamicCast<TXDRWorkerGear>(E->WorkerGear.get()) : nullptr;
    TXDRData* Data = Worker ? Worker->Data() : nullptr;
    // Returns null when any link from the engine to the source is missing.
    return Data && Data->Source ? Data->Source->Stream() : nullptr;
}

Integer TXDRImagesFrm::ListWidthNeeded(Integer Thumbnails)
{
    // The details want every column whole; the thumbnails a few abreast.
    // The frame by the metrics: the list's own client size is not known
    // before its window is.
    const Integer Frame = 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL);
    // In details, ListWidthNeeded(2) still gives the width of two icon cells as a floor, and
    // ListWidthNeeded(4) gives the whole columns' width.
    if (FRecoveredList->ViewStyle() == vsReport && Thumbnails > 2)
        return FRecoveredList->ColumnsWidth() + Frame;
    return Thumbnails * FRecoveredList->IconSpacing().cx + Frame;
}

void TXDRImagesFrm::FilesPanelResize(TObject* Sender)
{
    if (FInLayout || !ShowPreview)
        return;
    FInLayout = true;
    const Integer Ppi = Screen->PixelsPerInch();
    const Integer Wide = MulDiv(832, Ppi, 96);
    // At 96 dpi, a 700-pixel box gives 700 - 208 = 492, and a 900-pixel box gives 624.
    const Integer Widest =
        FFoundGroupBox->Width() < Wide ? FFoundGroupBox->Width() - MulDiv(208, Ppi, 96) : MulDiv(624, Ppi, 96);
    // The list takes the room it needs from the preview, down to the
    // preview's caption; a list still too narrow scrolls. On a screen too
    // small for both the list keeps two thumbnails abreast (and its least
    // width) and the caption wraps.
    const Integer Room = FFilesPanel->ClientWidth();
    const Integer ListLeast = std::max(MulDiv(200, Ppi, 96), ListWidthNeeded(2));
    const Integer Caption = MeasureText(FLabel2->Font(), FLabel2->Caption()).cx + MulDiv(24, Ppi, 96);
    const Integer Least = std::min(Caption, Room - ListLeast);
    // Trace at 96 dpi with Room 1000, Widest 624, ListWidthNeeded(4) 500 and Caption 300: Width is
    // max(min(624, 500), 300) = 500. With Room 800 the same values give max(300, 300) = 300.
    const Integer Width = std::max(std::min(Widest, Room - ListWidthNeeded(4)), Least);
    if (FImagePanel->Width() != Width) {
        // Placed whole at the right edge: widened while its parent aligns,
        // it would keep its left edge and reach past the parent's.
        const Integer W = std::max(Width, 0);
        FImagePanel->SetBounds(Room - W, 0, W, FFilesPanel->ClientHeight());
    }
    // The best-fit picture is drawn again at the new size.
    FPreviewImage->Invalidate();
    FInLayout = false;
}

void TXDRImagesFrm::FitPreviewCaption()
{
    // Designed at 96 dots per inch: one line 17 px high, 6 px above it
    // and 4 below, 8 px in from each side.
    const auto Scaled = [](Integer Value) { return MulDiv(Value, Screen->PixelsPerInch(), 96); };
    const Integer Width = std::max(FPanel1->ClientWidth() - Scaled(16), 0);
    // The height is at least one line, 17 pixels scaled.
    const Integer Height = std::max(WrappedHeight(FLabel2, Width), Scaled(17));
    FLabel2->SetBounds(Scaled(8), Scaled(6), Width, Height);
    // At 96 dpi, one 17-pixel line gives the design band of 27; a text needing 34 gives a band of
    // 44.
    const Integer Band = Height + Scaled(10);
    if (FPanel1->Height() != Band)
        FPanel1->SetHeight(Band);
}

void TXDRImagesFrm::ArrangeViewChoice()
{
    // Designed at 96 dots per inch: the view choice ends the first row;
    // a box narrower than that row (a small screen at a high resolution)
    // takes the choice onto a second row, the files below it.
    const auto Scaled = [](Integer Value) { return MulDiv(Value, Screen->PixelsPerInch(), 96); };
    // The row needs 498 + 104 + 12 = 614 pixels at 96 dpi, or 921 at 144 dpi.
    const bool Wraps = Scaled(498 + 104 + 12) > FFoundGroupBox->ClientWidth();
    const Integer Left = Wraps ? Scaled(12) : Scaled(366), Top = Wraps ? Scaled(50) : Scaled(22);
    FShowThnBtn->SetBounds(Left, Top, FShowThnBtn->Width(), FShowThnBtn->Height());
    // The second button stays 132 pixels (scaled) right of the first, as at design: 498 - 366.
    FShowDetailsBtn->SetBounds(Left + Scaled(132), Top, FShowDetailsBtn->Width(), FShowDetailsBtn->Height());
    // The files move down to 74 when the choice takes a second row, and stay at 50 otherwise.
    FFilesPanel->SetTop(Wraps ? Scaled(74) : Scaled(50));
}

void TXDRImagesFrm::Resize()
{
    inherited::Resize();
    // Every resize of the frame shares the width between the list and the preview again.
    FilesPanelResize(this);
}

TXDRFileItem* TXDRImagesFrm::FileOf(TListItem* Item)
{
    // Data holds the file pointer that AddFoundFile set.
    return Item ? static_cast<TXDRFileItem*>(Item->Data()) : nullptr;
}

Integer TXDRImagesFrm::GroupOfExtension(const String& Extension)
{
    // Category 2 goes to group 1 (the video heading), category 3 to group 2 (the audio heading),
    // and any other to group 0.
    switch (ExtensionCategory(Extension)) {
    case 2: return 1;
    case 3: return 2;
    default: return 0;
    }
}
