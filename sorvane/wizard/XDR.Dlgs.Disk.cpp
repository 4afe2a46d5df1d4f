/*
 * Builds the disk page from three parts: a drive group with a drive list that can be refreshed and
 * a hint column that wraps, a size group offering either a preset or a typed size in megabytes or
 * gigabytes, and a bottom panel the skin may compose into. Every control change ends in SendDisk.
 * SendDisk works Size out from whichever size control is active, or uses 0 when the size group is
 * hidden, and broadcasts the drive, the refused flag and the size once Create has cleared
 * FLoading. DriveBoxChange opens the chosen drive to decide whether the size group shows at all.
 * The groups' OnResize and the language and show events run ArrangeHints, and the FArranging flag
 * keeps it from re-entering.
 */
#include "sorvane/wizard/XDR.Dlgs.Disk.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XSpark.Skin.h"
#include "platform/rtl/Format.h"
#include "sorvane/engine/XDR.Engine.h"
#include "sorvane/wizard/XDR.Skin.h"
#include "platform/gdi/Canvas.h"
#include "platform/win/Metrics.h"
#include <algorithm>
#include <cmath>

namespace {

// "4.7 GB" is the rounded 4.7 × 1024 megabytes.
constexpr TXCardSizePreset Presets[] = {
    { u"8 MB", 8 },
    { u"16 MB", 16 },
    { u"32 MB", 32 },
    { u"64 MB", 64 },
    { u"128 MB", 128 },
    { u"256 MB", 256 },
    { u"512 MB", 512 },
    { u"650 MB", 650 },
    { u"700 MB", 700 },
    { u"1 GB", 1024 },
    { u"2 GB", 2048 },
    { u"4 GB", 4096 },
    { u"4.7 GB", 4813 },
    { u"8 GB", 8192 },
    { u"16 GB", 16384 },
    { u"32 GB", 32768 },
    { u"64 GB", 65536 },
    { u"128 GB", 131072 },
};

constexpr Int64 MiB = Int64(1) << 20;
constexpr Int64 GiB = Int64(1) << 30;

}

// A span over the static table. Create fills the size list from it in the same order, so a list
// index and a table index always agree.
std::span<const TXCardSizePreset> CardSizePresets()
{
    return Presets;
}

// Example: index 9 is "1 GB", so 1024 × 2^20 = 1073741824 bytes; an index of -1 (no list
// selection) gives 0.
Int64 PresetCardSize(Integer Index)
{
    if (Index < 0 || size_t(Index) >= std::size(Presets))
        return 0;
    return Int64(Presets[Index].Megabytes) * MiB;
}

Int64 CustomCardSize(const String& Text, bool Gigabytes)
{
    double Value = 0;
    // A negative value is refused here rather than rounded, so "-0.4" gives 0 through this test
    // and not through rounding.
    if (!TryStrToFloat(Text, Value, FormatSettings) || !std::isfinite(Value) || Value < 0)
        return 0;
    // Example: "2.5" gives 2, "3.5" gives 4 and "7.6" gives 8.
    const double Whole = std::nearbyint(Value); // the default rounding: halves to even
    const Int64 Unit = Gigabytes ? GiB : MiB;
    // 2^63 / Unit is exact in a double, so the comparison is too.
    if (Whole >= double(INT64_MAX / Unit) + 1.0)
        return 0;
    // At this point Whole is below 2^33 for gigabytes (INT64_MAX / 2^30 is 2^33 − 1) or below 2^43
    // for megabytes. The product is therefore at most 2^63 − 2^30 or 2^63 − 2^20 and cannot
    // overflow. In GB, "8589934592" is refused and "8589934591" is accepted.
    return Int64(Whole) * Unit;
}

X_REGISTER_CLASS(TXDRDiskFrm)

namespace {

// Every label starts at 300 by 17 at the given place; callers that want wrapping turn AutoSize off
// and set their own bounds afterward.
TXLabel* NewLabel(TComponent* Owner, TWinControl* Parent, const String& Name, Integer Left, Integer Top,
    const String& Caption)
{
    auto* L = New<TXLabel>(Owner);
    L->SetName(Name);
    L->SetBounds(Left, Top, 300, 17);
    L->SetCaption(Caption);
    L->SetParent(Parent);
    return L;
}

TXGroupBox* NewGroup(TComponent* Owner, TWinControl* Parent, const String& Name, Integer Height, const String& Caption)
{
    auto* G = New<TXGroupBox>(Owner);
    G->SetName(Name);
    G->SetFrameStyle(xfsGroupBox);
    G->SetCaption(Caption);
    G->SetBounds(8, 400, 608, Height); // below what is there: aligned last
    G->SetAlign(alTop);
    G->SetParent(Parent);
    return G;
}

// A group's hint column, its sizes as designed at 96 dpi: Hint (and Link
// below it, when there is one) keep their designed width and height while
// the group has the room, else wrap to the room left of the group's right
// margin and take the height their lines need; the group grows to hold
// them, never below its designed height.
void FitHintColumn(TXGroupBox* Group, Integer GroupHeight, TCustomLabel* Hint, Integer HintHeight,
    TCustomLabel* Link = nullptr, Integer LinkTop = 0)
{
    constexpr Integer Width = 280;
    const Integer Margin = ScaleToDPI(12);
    auto Fit = [&](TCustomLabel* Label, Integer Top, Integer Height) {
        // Example at 96 dpi: a group 608 wide with the label at 316 leaves 608 − 316 − 12 = 280,
        // the designed width. At 500 wide the room is 172, and the label wraps to it and takes the
        // larger of its designed height and its wrapped height.
        const Integer Room = std::clamp(Group->ClientWidth() - Label->Left() - Margin, 0, ScaleToDPI(Width));
        // No width yet (a group not laid out): nothing to wrap to.
        const Integer Lines = Room > 0 ? WrappedHeight(Label, Room) : 0;
        Label->SetBounds(Label->Left(), Top, Room, std::max(ScaleToDPI(Height), Lines));
        return Label->Top() + Label->Height();
    };
    Integer Bottom = Fit(Hint, Hint->Top(), HintHeight);
    if (Link)
        Bottom = Fit(Link, std::max(ScaleToDPI(LinkTop), Bottom + ScaleToDPI(4)), 17);
    // The right-hand margin doubles as the bottom margin. Example: a link ending at 76 + 17 = 93
    // gives 105, so the drive group keeps its designed 113.
    Group->SetHeight(std::max(ScaleToDPI(GroupHeight), Bottom + Margin));
}

// Width, height and the collection's image size all take the same scaled 32, so the size of image
// asked for and the control showing it agree.
void ShowIconOf(TXImage* Image, TXImageCollection* Pictures)
{
    const Integer Size = ScaleToDPI(32);
    Image->SetWidth(Size);
    Image->SetHeight(Size);
    Image->SetImageSize(Size);
    Image->AssignBestImage(Pictures);
}

}

void TXDRDiskFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FSelectDriveGroupBox = NewGroup(this, this, u"SelectDriveGroupBox", 113,
        u"Select drive letter assigned to your memory card or camera");
    FLabel1 = NewLabel(this, FSelectDriveGroupBox, u"Label1", 316, 24, u"");
    FLabel1->SetAutoSize(false);
    FLabel1->SetWordWrap(true);
    FLabel1->SetBounds(316, 24, 280, 48);
    FWarning1Image = New<TXImage>(this);
    FWarning1Image->SetName(u"Warning1Image");
    FWarning1Image->SetBounds(276, 24, 32, 32);
    FWarning1Image->SetPosition(ipStretch);
    FWarning1Image->SetParent(FSelectDriveGroupBox);
    FCardHelpLabel = New<TXLinkLabel>(this);
    FCardHelpLabel->SetName(u"CardHelpLabel");
    FCardHelpLabel->SetAutoSize(false);
    FCardHelpLabel->SetWordWrap(true);
    FCardHelpLabel->SetBounds(316, 76, 280, 17);
    FCardHelpLabel->SetParent(FSelectDriveGroupBox);
    FCardHelpLabel->OnClick = [this](TObject* Sender) { CardHelpLabelClick(Sender); };
    FLabel4 = NewLabel(this, FSelectDriveGroupBox, u"Label4", 12, 88,
        u"Select this option if you already created a Memory Card Image file");
    FLabel4->SetVisible(false);
    FDriveBox = New<TXDriveComboBox>(this);
    FDriveBox->SetName(u"DriveBox");
    // Up to the warning picture: at 160 pixels a drive's name, size and
    // device were cut short in the closed box.
    FDriveBox->SetBounds(12, 28, 252, 23);
    FDriveBox->SetParent(FSelectDriveGroupBox);
    FDriveBox->OnChange = [this](TObject* Sender) { DriveBoxChange(Sender); };
    FRefreshDrivesBtn = New<TXButton>(this);
    FRefreshDrivesBtn->SetName(u"RefreshDrivesBtn");
    FRefreshDrivesBtn->SetCaption(u"Refresh Drives");
    FRefreshDrivesBtn->SetBounds(12, 60, 160, 23);
    FRefreshDrivesBtn->SetParent(FSelectDriveGroupBox);
    FRefreshDrivesBtn->OnClick = [this](TObject* Sender) { RefreshDrivesBtnClick(Sender); };

    FSizeGroupBox = NewGroup(this, this, u"SizeGroupBox", 141, u"Select Size");
    // Set after the drive group's height is final, so the size group stacks 4 pixels below it
    // among the top-aligned controls.
    FSizeGroupBox->SetTop(FSelectDriveGroupBox->Top() + FSelectDriveGroupBox->Height() + 4);
    FLabel2 = NewLabel(this, FSizeGroupBox, u"Label2", 316, 24, u"");
    FLabel2->SetAutoSize(false);
    FLabel2->SetWordWrap(true);
    FLabel2->SetBounds(316, 24, 280, 100);
    FInfo4Image = New<TXImage>(this);
    FInfo4Image->SetName(u"Info4Image");
    FInfo4Image->SetBounds(276, 24, 32, 32);
    FInfo4Image->SetPosition(ipStretch);
    FInfo4Image->SetParent(FSizeGroupBox);
    FFixedSizeBtn = New<TXRadioButton>(this);
    FFixedSizeBtn->SetName(u"FixedSizeBtn");
    FFixedSizeBtn->SetCaption(u"Predefined size");
    FFixedSizeBtn->SetBounds(12, 24, 200, 17);
    FFixedSizeBtn->SetParent(FSizeGroupBox);
    // Checked before its OnClick is attached, so this initial state sends nothing.
    FFixedSizeBtn->SetChecked(true);
    FSizeBox = New<TXComboBox>(this);
    FSizeBox->SetName(u"SizeBox");
    FSizeBox->SetStyle(csOwnerDrawFixed);
    FSizeBox->SetBounds(28, 46, 120, 23);
    FSizeBox->SetParent(FSizeGroupBox);
    for (const TXCardSizePreset& P : CardSizePresets())
        FSizeBox->Items()->Add(P.Name);
    // Index 0 is the 8 MB preset, which matches the custom edit's first text "8" in MB.
    FSizeBox->SetItemIndex(0);
    FCustomSizeBtn = New<TXRadioButton>(this);
    FCustomSizeBtn->SetName(u"CustomSizeBtn");
    FCustomSizeBtn->SetCaption(u"Custom size");
    FCustomSizeBtn->SetBounds(12, 78, 200, 17);
    FCustomSizeBtn->SetParent(FSizeGroupBox);
    FSizeEdit = New<TEdit>(this);
    FSizeEdit->SetName(u"SizeEdit");
    FSizeEdit->SetBounds(28, 100, 120, 23);
    FSizeEdit->SetParent(FSizeGroupBox);
    // The custom side starts disabled to match the predefined choice being checked; after that,
    // SizeBtnClick keeps the enabled state of both sides in step.
    FSizeEdit->SetEnabled(false);
    FMBGBComboBox = New<TXComboBox>(this);
    FMBGBComboBox->SetName(u"MBGBComboBox");
    FMBGBComboBox->SetStyle(csOwnerDrawFixed);
    FMBGBComboBox->SetBounds(156, 100, 60, 23);
    FMBGBComboBox->SetParent(FSizeGroupBox);
    FMBGBComboBox->Items()->Add(u"MB");
    FMBGBComboBox->Items()->Add(u"GB");
    FMBGBComboBox->SetItemIndex(0);
    FMBGBComboBox->SetEnabled(false);
    FFixedSizeBtn->OnClick = [this](TObject* Sender) { SizeBtnClick(Sender); };
    FCustomSizeBtn->OnClick = [this](TObject* Sender) { SizeBtnClick(Sender); };
    FSizeBox->OnChange = [this](TObject* Sender) { SizeBoxChange(Sender); };
    FSizeEdit->OnChange = [this](TObject* Sender) { SizeEditChange(Sender); };
    FMBGBComboBox->OnChange = [this](TObject* Sender) { MBGBComboBoxChange(Sender); };

    FDiskIO = New<TXDiskIO>(this);
    FHelpDlg = New<TXHelpDialog>(this);
    FComposablePanel = New<TXPanel>(this);
    FComposablePanel->SetName(u"ComposablePanel");
    FComposablePanel->SetBevelOuter(bvNone);
    FComposablePanel->SetBounds(8, 283, 602, 65);
    FComposablePanel->SetAlign(alBottom);
    FComposablePanel->SetParent(this);
    FComposer = New<TXComposer>(this);
    // From here on SendDisk broadcasts; before this it only works out Size.
    FLoading = false;
    ComposeDisk();
    // Resize handlers are attached last, once every control they lay out exists.
    FSelectDriveGroupBox->OnResize = [this](TObject*) { ArrangeHints(); };
    FSizeGroupBox->OnResize = [this](TObject*) { ArrangeHints(); };
}

void TXDRDiskFrm::ArrangeHints()
{
    // Growing a group resizes it again, and the group below it.
    if (FArranging)
        return;
    FArranging = true;
    // The numbers passed are designed minimums at 96 dpi: groups of 113 and 141, hints of 48 and
    // 100, and a link top of 76.
    FitHintColumn(FSelectDriveGroupBox, 113, FLabel1, 48, FCardHelpLabel, 76);
    FitHintColumn(FSizeGroupBox, 141, FLabel2, 100);
    FArranging = false;
}

void TXDRDiskFrm::ComposeDisk()
{
    FComposer->BeginCompose(FComposablePanel, { 12, 6 }, 0);
    // A missing engine, a missing view gear or a skin without the Disk method each leave the panel
    // empty, and the next step then hides it.
    if (TXDREngine* E = Engine(); E && E->ViewGear)
        if (const TXComposeMethod Disk = SkinComposeMethod(E->ViewGear->Skin, DiskComposeMethod))
            Disk->Compose(FComposer);
    // Empty, the panel would only take room from the groups above it.
    FComposablePanel->SetVisible(FComposablePanel->ControlCount() > 0);
}

void TXDRDiskFrm::SetParent(TWinControl* AParent)
{
    // An edit takes text once it has a window: the first parent gives it.
    const bool First = !Parent() && AParent && !FSizeTextSet;
    // First is worked out before the inherited call, because Parent() reports the new parent
    // afterward. FSizeTextSet keeps later re-parenting from overwriting what the user typed.
    inherited::SetParent(AParent);
    if (First && Parent()) {
        FSizeTextSet = true;
        FSizeEdit->SetText(u"8");
    }
}

void TXDRDiskFrm::LanguageChanged()
{
    FSelectDriveGroupBox->SetCaption(LgWord(wSelectDrive));
    FLabel1->SetCaption(LgWord(wSelectDriveHint));
    FLabel2->SetCaption(LgWord(wSelectSizeHint));
    FCardHelpLabel->SetCaption(LgWord(wCardHelp));
    FRefreshDrivesBtn->SetCaption(LgWord(wRefreshDrives));
    FDriveBox->SetSystemMark(LgWord(wSystemDiskMark));
    FSizeGroupBox->SetCaption(LgWord(wSelectSize));
    FFixedSizeBtn->SetCaption(LgWord(wPredefinedSize));
    FCustomSizeBtn->SetCaption(LgWord(wCustomSize));
    // Runs after the captions change, because the hints' wrapped heights depend on their new text.
    ArrangeHints();
    // Without a language object, the help dialog keeps whatever content it had.
    if (Lg())
        FHelpDlg->Data()->LoadFromStream(u".rtf", Lg()->GetStream(u"kxrcardhelp"));
}

void TXDRDiskFrm::FitDriveList()
{
    TOwnedPtr<TCanvas> Measure(MakeOwned<TCanvas>());
    Measure->SetFont(FDriveBox->Font());
    Integer Widest = 0;
    for (Integer I = 0; I < FDriveBox->Items()->Count(); ++I)
        Widest = std::max(Widest, Measure->TextWidth(FDriveBox->Items()->Strings(I)));
    // Its pictures, the item's insets and room for a scroll bar.
    const Integer Pictures = FDriveBox->Images() ? FDriveBox->Images()->Width() + 4 : 0;
    // This only ever widens the list. Taking the max with the current dropped width keeps a wider
    // setting, so a rebuild with shorter names never shrinks it. Example: a widest caption of 300
    // with 16-pixel pictures gives 300 + 20 + 12 plus the system's scroll-bar width.
    FDriveBox->SetDroppedWidth(
        std::max(FDriveBox->DroppedWidth(), Widest + Pictures + 12 + GetSystemMetrics(SM_CXVSCROLL)));
}

void TXDRDiskFrm::FrameShown()
{
    inherited::FrameShown();
    // The drive list is fitted before the first broadcast. ArrangeHints runs last, after the icons
    // are sized; FitHintColumn skips wrapping while a group has no width.
    FitDriveList();
    SendDisk();
    ShowIconOf(FWarning1Image, SkinWarningImages());
    ShowIconOf(FInfo4Image, SkinInfoImages());
    ArrangeHints();
}

void TXDRDiskFrm::ProcessUpdateDataNotification(IXNotification* Msg)
{
    inherited::ProcessUpdateDataNotification(Msg);
    // Each data update sends the current choice again.
    SendDisk();
}

void TXDRDiskFrm::CardHelpLabelClick(TObject* Sender)
{
    FHelpDlg->Execute();
}

void TXDRDiskFrm::DriveBoxChange(TObject* Sender)
{
    // The refresh handler decides afterward what to open, so a selection change made by
    // RebuildDrives is ignored here.
    if (FRebuilding)
        return;
    const String Drive = FDriveBox->SelectedDrive();
    // An empty selection counts as refused without any attempt to open it. Otherwise the drive is
    // opened only to read its size information and is closed again before the broadcast.
    if (!Drive.empty() && FDiskIO->Open(Drive, xofRead)) {
        NoDisk = false;
        // A volume whose size its file system tells needs no size.
        const bool Known = FDiskIO->Info.TotalBytes != 0;
        FSizeGroupBox->SetVisible(!Known);
        if (!Known) {
            // The device's length in the unit shown: what to type when
            // the card is bigger than its broken file system says.
            const Integer Unit = FMBGBComboBox->ItemIndex() == 1 ? 1073741824 : 1048576;
            FSizeEdit->SetText(xStr::QuotientText(Unit, double(FDiskIO->Info.DiskSize)));
        }
        FDiskIO->Close();
    } else {
        // The size group also hides for a refused drive, so SendDisk reports a size of 0.
        FSizeGroupBox->SetVisible(false);
        NoDisk = true;
        FSizeEdit->SetText(String());
    }
    SendDisk();
}

void TXDRDiskFrm::RefreshDrivesBtnClick(TObject* Sender)
{
    // The drive chosen stays chosen while it is there, and the page as it
    // was for it; another drive is looked at afresh.
    const String Chosen = FDriveBox->SelectedDrive();
    FRebuilding = true;
    FDriveBox->RebuildDrives();
    FRebuilding = false;
    FitDriveList();
    const std::vector<TDriveEntry>& Shown = FDriveBox->ShownDrives();
    // With no earlier choice the loop does not run, and DriveBoxChange probes the rebuilt list's
    // current selection.
    for (size_t I = 0; I < Shown.size() && !Chosen.empty(); ++I)
        if (Shown[I].Root == Chosen) {
            FDriveBox->SetItemIndex(Integer(I));
            // When it is the same drive, its size group and typed size stay as they were: nothing
            // is reopened and only a fresh broadcast goes out.
            SendDisk();
            return;
        }
    DriveBoxChange(Sender);
}

void TXDRDiskFrm::SizeBtnClick(TObject* Sender)
{
    // The choice a click unchecked tells nothing.
    if (auto* Button = dynamic_cast<TXRadioButton*>(Sender); Button && !Button->Checked())
        return;
    // Enabling follows both buttons' current state, so whichever button raised the call, the
    // preset list and the custom edit with its unit box are never enabled together.
    FSizeBox->SetEnabled(FFixedSizeBtn->Checked());
    FSizeEdit->SetEnabled(FCustomSizeBtn->Checked());
    FMBGBComboBox->SetEnabled(FCustomSizeBtn->Checked());
    SendDisk();
}

void TXDRDiskFrm::SizeBoxChange(TObject* Sender)
{
    SendDisk();
}

void TXDRDiskFrm::SizeEditChange(TObject* Sender)
{
    SendDisk();
}

void TXDRDiskFrm::MBGBComboBoxChange(TObject* Sender)
{
    SendDisk();
}

void TXDRDiskFrm::SendDisk()
{
    // A hidden size group means the drive reported its own size or was refused, and either way 0
    // bytes goes out. Example: preset "650 MB" gives 650 × 2^20 = 681574400; custom "1.5" in GB
    // rounds to 2 and gives 2 × 2^30.
    if (!FSizeGroupBox->Visible())
        Size = 0;
    else if (FFixedSizeBtn->Checked())
        Size = PresetCardSize(FSizeBox->ItemIndex());
    else
        Size = CustomCardSize(FSizeEdit->Text(), FMBGBComboBox->ItemIndex() == 1);
    // Size stays current even while loading, so the public field is correct before the first
    // broadcast.
    if (FLoading)
        return;
    // NoDisk is sent as 1 or 0.
    Broadcast(NewNotification(New<TXDiskAspect>(FDriveBox->SelectedDrive(), Byte(NoDisk), Size), this).Get());
}
