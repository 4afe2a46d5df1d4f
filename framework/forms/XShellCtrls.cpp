#include "forms/XShellCtrls.h"
#include "gdi/Canvas.h"

X_REGISTER_CLASS(TXDriveComboBox)

void TXDriveComboBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetStyle(csOwnerDrawFixed);
    SetItemHeight(std::max(ItemHeight(), 18));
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
    FImageIndexes.assign(FShownDrives.size(), -1);
    Items()->BeginUpdate();
    Items()->Clear();
    for (size_t I = 0; I < FShownDrives.size(); ++I) {
        Items()->Add(DriveCaption(FShownDrives[I]));
        if (FImages && OnGetImageIndex)
            OnGetImageIndex(this, Integer(I), FImageIndexes[I]);
    }
    Items()->EndUpdate();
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

void TXDriveComboBox::SetImages(TCustomImageList* Value)
{
    if (FImages == Value)
        return;
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages)
        FImages->FreeNotification(this);
    Invalidate();
}

void TXDriveComboBox::Change()
{
    FDrive = SelectedDrive();
    inherited::Change();
}

void TXDriveComboBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State)
{
    if (OnDrawItem) {
        inherited::DrawItem(Index, Rect, State);
        return;
    }
    TCanvas* C = Canvas();
    C->SetFont(Font());
    C->FillRect(Rect);
    if (Index < 0 || Index >= Items()->Count())
        return;
    Integer X = Rect.Left + 2;
    const Integer Image = size_t(Index) < FImageIndexes.size() ? FImageIndexes[size_t(Index)] : -1;
    if (FImages && Image >= 0) {
        FImages->Draw(C, X, Rect.Top + (Rect.Height() - FImages->Height()) / 2, Image, Enabled());
        X += FImages->Width() + 4;
    }
    C->Font()->SetColor(State.Contains(odSelected) ? clHighlightText : clWindowText);
    C->Brush()->SetStyle(bsClear);
    TRect Text { X, Rect.Top, Rect.Right, Rect.Bottom };
    C->DrawText(Items()->Strings(Index), Text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    C->Brush()->SetStyle(bsSolid);
}

void TXDriveComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages)
        FImages = nullptr;
}
