/*
 * Fills a drive drop-down in three steps, run at creation and again after loading: LoadDrives
 * lists and groups the drives and finds the program's drive; ApplyDriveTypes keeps the drives of
 * the chosen types and refills the items; SelectInitialDrive picks the first removable non-system
 * drive. FShownDrives matches the items one for one, so an item index is also an index into it.
 * Change copies the selected root into FDrive.
 */
#include "framework/forms/XShellCtrls.h"
#include "platform/gdi/Canvas.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/win/Metrics.h"
#include <algorithm>

X_REGISTER_CLASS(TXDriveComboBox)

void TXDriveComboBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    RebuildDrives();
}

void TXDriveComboBox::Loaded()
{
    inherited::Loaded();
    RebuildDrives();
}

void TXDriveComboBox::RebuildDrives()
{
    LoadDrives();
    ApplyDriveTypes();
    SelectInitialDrive();
}

namespace {

// The list's groups, in order: removable drives and cards, the other
// drives, the system's disks (a partition goes with its disk).
std::vector<TDriveEntry> Grouped(std::vector<TDriveEntry> Drives)
{
    // Each drive gets the group of the first entry of its disk. A new disk starts at the first
    // entry, when the root does not begin with the last disk's root, or when the model differs
    // from the previous entry's. For "/dev/sdb" then "/dev/sdb1" of the same model, the partition
    // takes the disk's group even when its own flags differ. The check never reads Drives[-1],
    // because Disk is empty at I == 0.
    std::vector<Integer> Group(Drives.size());
    Integer DiskGroup = 1;
    String Disk;
    for (size_t I = 0; I < Drives.size(); ++I) {
        const TDriveEntry& D = Drives[I];
        if (Disk.empty() || D.Root.compare(0, Disk.size(), Disk) != 0 || D.Model != Drives[I - 1].Model) {
            Disk = D.Root;
            DiskGroup = D.System ? 2 : D.Type == dtRemovable ? 0 : 1;
        }
        Group[I] = DiskGroup;
    }
    std::vector<size_t> Order(Drives.size());
    for (size_t I = 0; I < Order.size(); ++I)
        Order[I] = I;
    // A stable sort keeps the listed order within each group.
    std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Group[A] < Group[B]; });
    std::vector<TDriveEntry> Result;
    Result.reserve(Drives.size());
    for (size_t I : Order)
        Result.push_back(std::move(Drives[I]));
    return Result;
}

}

void TXDriveComboBox::LoadDrives()
{
    FAllDrives = Grouped(ListDrives());
    FProgramDriveIndex = -1;
    const String Program = ProgramDriveRoot();
    // Without a break, the last matching root wins; an empty program root leaves -1.
    for (size_t I = 0; I < FAllDrives.size() && !Program.empty(); ++I)
        if (FAllDrives[I].Root == Program)
            FProgramDriveIndex = Integer(I);
}

void TXDriveComboBox::ApplyDriveTypes()
{
    FShownDrives.clear();
    for (const TDriveEntry& D : FAllDrives)
        if (FDriveTypes.Contains(D.Type))
            FShownDrives.push_back(D);
    ItemsEx()->BeginUpdate();
    ItemsEx()->Clear();
    for (size_t I = 0; I < FShownDrives.size(); ++I) {
        Integer Image = -1;
        // Without Images or a handler the item has no picture (-1). The index passed is the
        // position in FShownDrives.
        if (Images() && OnGetImageIndex)
            OnGetImageIndex(this, Integer(I), Image);
        ItemsEx()->AddItem(CaptionOf(FShownDrives[I]), Image, -1, -1, 0, nullptr);
    }
    // The list as wide as its longest caption, the box as designed.
    Integer Widest = 0;
    for (const TDriveEntry& D : FShownDrives)
        Widest = std::max(Widest, MeasureText(Font(), CaptionOf(D)).cx);
    // For a widest caption of 200 pixels and 16-pixel images: 200 + 20 + 12 + the scroll bar's
    // width.
    SetDroppedWidth(Widest + (Images() ? Images()->Width() + 4 : 0) + 12 + GetSystemMetrics(SM_CXVSCROLL));
    ItemsEx()->EndUpdate();
    // Refilling always leaves nothing selected; the callers select again.
    SetItemIndex(-1);
}

void TXDriveComboBox::SelectInitialDrive()
{
    // Never the system's disk, whatever holds the program: a card if there
    // is one, else nothing until the user chooses.
    for (size_t I = 0; I < FShownDrives.size(); ++I)
        if (FShownDrives[I].Type == dtRemovable && !FShownDrives[I].System) {
            SetItemIndex(Integer(I));
            // Change is called explicitly, so FDrive and the change handlers follow the selection.
            Change();
            return;
        }
}

String TXDriveComboBox::CaptionOf(const TDriveEntry& Drive) const
{
    return Drive.System ? DriveCaption(Drive) + FSystemMark : DriveCaption(Drive);
}

void TXDriveComboBox::SetSystemMark(const String& Value)
{
    if (FSystemMark == Value)
        return;
    FSystemMark = Value;
    // The refill clears the selection, so the index is saved and put back.
    const Integer Index = ItemIndex();
    ApplyDriveTypes();
    SetItemIndex(Index);
}

String TXDriveComboBox::SelectedDrive() const
{
    const Integer I = ItemIndex();
    return I >= 0 && size_t(I) < FShownDrives.size() ? FShownDrives[size_t(I)].Root : String();
}

void TXDriveComboBox::SetDriveTypes(TXDriveTypes Value)
{
    FDriveTypes = Value;
    // While loading, the list is not refilled; Loaded rebuilds it with the loaded types.
    if (!ComponentState().Contains(csLoading))
        ApplyDriveTypes();
}

void TXDriveComboBox::Change()
{
    // FDrive is set before the inherited change, so the handlers already see it.
    FDrive = SelectedDrive();
    inherited::Change();
}
