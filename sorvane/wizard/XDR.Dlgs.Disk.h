// The disk page: the drive holding the card and, when the drive does not
// tell its size, the card's size (a preset, or a number of megabytes or
// gigabytes). Every change goes out as a TXDiskAspect on the frame's
// observable (drive root, refused flag, size in bytes):
//
//     Int64 Bytes = CustomCardSize(u"7.6", true);   // 8 GiB
#pragma once
#include "framework/forms/XShellCtrls.h"
#include "framework/forms/XSpark.VCL.Dlgs.Help.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Composer.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "platform/rtl/Types.h"
#include "sorvane/input/XCore.IO.Classes.h"
#include "sorvane/wizard/XDR.Frames.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/StdCtrls.h"
#include <span>

struct TXCardSizePreset {
    const char16_t* Name; // as the list shows it, "4.7 GB"
    Integer Megabytes;
};

// The size list's entries, smallest first.
std::span<const TXCardSizePreset> CardSizePresets();
// The bytes of preset Index; 0 for an index outside the list.
Int64 PresetCardSize(Integer Index);
// Text read as a number in the user's locale, rounded to a whole number
// (halves to even), times 2^30 for gigabytes, else 2^20. Text that is no
// number, a negative or not finite one, or one whose bytes do not fit
// 64 bits gives 0 (no size).
Int64 CustomCardSize(const String& Text, bool Gigabytes);

inline constexpr Cardinal wSelectDrive = 2181075193u;
inline constexpr Cardinal wSelectDriveHint = 2181046183u;
inline constexpr Cardinal wSelectSizeHint = 2181079397u;
inline constexpr Cardinal wCardHelp = 2181084799u;
inline constexpr Cardinal wRefreshDrives = 2164311753u;
inline constexpr Cardinal wSelectSize = 2181042970u;
inline constexpr Cardinal wPredefinedSize = 2181067923u;
inline constexpr Cardinal wCustomSize = 2181083390u;
inline constexpr Cardinal wSystemDiskMark = 2181100001u;

// The compose method the disk page runs from the skin.
inline constexpr const Char* DiskComposeMethod = u"Disk";

class TXDRDiskFrm : public TXCustomDRFrame {
    X_CLASS(TXDRDiskFrm, TXCustomDRFrame)
public:
    void Create(TComponent* AOwner) override;
    // The first parent gives the size edit its text "8".
    void SetParent(TWinControl* AParent) override;
    void LanguageChanged() override;
    void FrameShown() override;
    void ProcessUpdateDataNotification(IXNotification* Msg) override;

    void CardHelpLabelClick(TObject* Sender);
    // Opens the chosen drive: the size group shows only when its size is
    // unknown; a drive that cannot be opened is reported refused.
    void DriveBoxChange(TObject* Sender);
    // Lists the drives again and selects the second one when there are two
    // or more.
    void RefreshDrivesBtnClick(TObject* Sender);
    // The open drive list as wide as its longest caption in the font the
    // box has now (the list measured them in the font it had when built).
    void FitDriveList();
    void SizeBtnClick(TObject* Sender);
    void SizeBoxChange(TObject* Sender);
    void SizeEditChange(TObject* Sender);
    void MBGBComboBoxChange(TObject* Sender);
    // Works out Size and broadcasts the drive, refused flag and size.
    void SendDisk();

    // Bytes; 0 when no size is chosen.
    Int64 Size = 0;
    // The chosen drive could not be opened.
    bool NoDisk = false;

    TXGroupBox* SelectDriveGroupBox() const { return FSelectDriveGroupBox; }
    TXDriveComboBox* DriveBox() const { return FDriveBox; }
    TXButton* RefreshDrivesBtn() const { return FRefreshDrivesBtn; }
    TXLinkLabel* CardHelpLabel() const { return FCardHelpLabel; }
    TXGroupBox* SizeGroupBox() const { return FSizeGroupBox; }
    TXRadioButton* FixedSizeBtn() const { return FFixedSizeBtn; }
    TXRadioButton* CustomSizeBtn() const { return FCustomSizeBtn; }
    TXComboBox* SizeBox() const { return FSizeBox; }
    TEdit* SizeEdit() const { return FSizeEdit; }
    TXComboBox* MBGBComboBox() const { return FMBGBComboBox; }
    TXPanel* ComposablePanel() const { return FComposablePanel; }
    TXDiskIO* DiskIO() const { return FDiskIO; }
    TXHelpDialog* HelpDlg() const { return FHelpDlg; }

private:
    // The skin's "Disk" method, when it has one, composes into the panel.
    void ComposeDisk();
    // The hints beside the drive list and the size choice wrap to the
    // room their groups have; the groups grow to hold them.
    void ArrangeHints();

    TXGroupBox* FSelectDriveGroupBox = nullptr;
    TXLabel* FLabel1 = nullptr;
    TXImage* FWarning1Image = nullptr;
    TXLinkLabel* FCardHelpLabel = nullptr;
    TXLabel* FLabel4 = nullptr;
    TXDriveComboBox* FDriveBox = nullptr;
    TXButton* FRefreshDrivesBtn = nullptr;
    TXGroupBox* FSizeGroupBox = nullptr;
    TXLabel* FLabel2 = nullptr;
    TXImage* FInfo4Image = nullptr;
    TXRadioButton* FFixedSizeBtn = nullptr;
    TXComboBox* FSizeBox = nullptr;
    TXRadioButton* FCustomSizeBtn = nullptr;
    TEdit* FSizeEdit = nullptr;
    TXComboBox* FMBGBComboBox = nullptr;
    TXPanel* FComposablePanel = nullptr;
    TXComposer* FComposer = nullptr;
    TXDiskIO* FDiskIO = nullptr;
    TXHelpDialog* FHelpDlg = nullptr;
    // The list is being filled again: its own selection waits for the refresh.
    bool FRebuilding = false;
    bool FLoading = true;
    bool FSizeTextSet = false;
    bool FArranging = false;
};
