/*
 * Implements the calendar dialogs' base: the gear is made once, handed to the frame after the
 * form's data loads, and asked on closing.
 */
#include "calendar_windows/XVDialogs.h"
#include "platform/rtl/LifeWatch.h"

X_REGISTER_CLASS(TXCustomVCalendarsDialog)

void TXCustomVCalendarsDialog::InitDialog()
{
    inherited::InitDialog();
    if (!FDataGear) {
        FDataGear = New<TXVTreeGear>(this);
        FDataGear->SetName(u"DataGear");
    }
}

void TXCustomVCalendarsDialog::LoadFormData()
{
    TLifeWatch Watch(FLife);
    inherited::LoadFormData();
    if (Watch.Freed())
        return;
    if (TXVDataSkinFre* Frame = DataFrame())
        Frame->SetGear(FDataGear);
}

bool TXCustomVCalendarsDialog::CanCloseDialog(Integer ModalResult)
{
    // Without a frame there is nothing to keep, so closing is allowed.
    return !DataFrame() || FDataGear->KeepCurrent();
}

void TXCustomVCalendarsDialog::SaveFormData()
{
    TLifeWatch Watch(FLife);
    // The current object is stored before the inherited save, and only while a frame exists.
    if (DataFrame())
        FDataGear->StoreCurrent();
    if (!Watch.Freed())
        inherited::SaveFormData();
}
