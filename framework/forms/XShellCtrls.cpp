#include "framework/forms/XShellCtrls.h"
#include "platform/gdi/Canvas.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/win/Metrics.h"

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

void TXDriveComboBox::LoadDrives()
{
    FAllDrives = ListDrives();
    FProgramDriveIndex = -1;
    const String Program = ProgramDriveRoot();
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
        if (Images() && OnGetImageIndex)
            OnGetImageIndex(this, Integer(I), Image);
        ItemsEx()->AddItem(DriveCaption(FShownDrives[I]), Image, -1, -1, 0, nullptr);
    }
    // The list as wide as its longest caption, the box as designed.
    Integer Widest = 0;
    for (const TDriveEntry& D : FShownDrives)
        Widest = std::max(Widest, MeasureText(Font(), DriveCaption(D)).cx);
    SetDroppedWidth(Widest + (Images() ? Images()->Width() + 4 : 0) + 12 + GetSystemMetrics(SM_CXVSCROLL));
    ItemsEx()->EndUpdate();
    SetItemIndex(-1);
}

void TXDriveComboBox::SelectInitialDrive()
{
    if (FDriveTypes.Contains(dtFixed) && FProgramDriveIndex >= 0) {
        const String& Program = FAllDrives[size_t(FProgramDriveIndex)].Root;
        for (size_t I = 0; I < FShownDrives.size(); ++I)
            if (FShownDrives[I].Root == Program) {
                SetItemIndex(Integer(I));
                Change();
                break;
            }
    }
    if (ItemIndex() < 0 && !FShownDrives.empty()) {
        SetItemIndex(0);
        Change();
    }
}

String TXDriveComboBox::SelectedDrive() const
{
    const Integer I = ItemIndex();
    return I >= 0 && size_t(I) < FShownDrives.size() ? FShownDrives[size_t(I)].Root : String();
}

void TXDriveComboBox::SetDriveTypes(TXDriveTypes Value)
{
    FDriveTypes = Value;
    if (!ComponentState().Contains(csLoading))
        ApplyDriveTypes();
}

void TXDriveComboBox::Change()
{
    FDrive = SelectedDrive();
    inherited::Change();
}
