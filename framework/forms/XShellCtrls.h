// The drive list of the recovery program: a drop-down list of the drives
// (platform/win/Drives.h) whose type is in DriveTypes, each shown by its caption
// (model, size, node, label; a system drive marked with SystemMark) and,
// with Images, the picture OnGetImageIndex picks. Removable drives and
// cards come first, the system's disks last; the first removable drive
// that is not the system's is selected, else none, so that nobody is led
// to scan, or restore onto, the disk the system runs from:
//
//     auto* Drives = New<TXDriveComboBox>(Page);
//     Drives->SetDriveTypes({ dtRemovable, dtFixed });
//     Drives->RebuildDrives();
//     String Root = Drives->SelectedDrive();      // "/dev/sdb1"
#pragma once
#include "platform/vcl/ComCtrls.ComboBoxEx.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/Drives.h"
#include <functional>
#include <vector>

using TXDriveTypes = TSet<TXDriveType>;

// Sender, the entry's index in the shown list and its image index.
using TXGetDriveImageIndexEvent = std::function<void(TObject* Sender, Integer Index, Integer& ImageIndex)>;

class TXDriveComboBox : public TCustomComboBoxEx {
    X_CLASS(TXDriveComboBox, TCustomComboBoxEx)
public:
    // A drop-down list of every kind of drive, filled at once.
    void Create(TComponent* AOwner) override;
    void Loaded() override;

    // The root of the selected entry; empty when nothing is selected.
    String SelectedDrive() const;
    // The root of the entry selected last (kept on every change).
    const String& Drive() const { return FDrive; }
    // Lists the drives again and selects as at the start.
    void RebuildDrives();

    TXDriveTypes DriveTypes() const { return FDriveTypes; }
    void SetDriveTypes(TXDriveTypes Value);
    // Asked for each shown drive's picture in Images() when the list is
    // filled.
    TXGetDriveImageIndexEvent OnGetImageIndex;
    // Put after a system drive's caption (" - system disk"); the entries
    // are captioned again.
    const String& SystemMark() const { return FSystemMark; }
    void SetSystemMark(const String& Value);
    // What the list shows for Drive.
    String CaptionOf(const TDriveEntry& Drive) const;

    const std::vector<TDriveEntry>& AllDrives() const { return FAllDrives; }
    const std::vector<TDriveEntry>& ShownDrives() const { return FShownDrives; }
    // The index in AllDrives of the program's drive; -1 when none.
    Integer ProgramDriveIndex() const { return FProgramDriveIndex; }

protected:
    void Change() override;

private:
    void LoadDrives();
    void ApplyDriveTypes();
    void SelectInitialDrive();

    std::vector<TDriveEntry> FAllDrives;
    std::vector<TDriveEntry> FShownDrives;
    TXDriveTypes FDriveTypes { dtUnknown, dtNoRoot, dtRemovable, dtFixed, dtRemote, dtCDROM, dtRAMDISK };
    Integer FProgramDriveIndex = -1;
    String FDrive;
    String FSystemMark;
};
