/*
 * Builds the slide show's picture form, one client-aligned picture, and ties it to its dialog.
 * InitDialog names the form class, CreateForm links the created form and hooks its click and menu,
 * and FreeForm or the form's own freeing drops the link.
 */
#include "lumeno/engine/XImageBgF.h"
#include "framework/core/XCore.Errors.h"
#include "platform/gdi/Picture.h"
#include "platform/vcl/Menus.h"

X_REGISTER_CLASS(TXImageBgFrm)
X_REGISTER_CLASS(TXImageBgForm)

X_PUBLISHED(TXImageBgForm)
{
    X_PROP(DynamicDlg, DynamicDlg, SetDynamicDlg).Default(true);
}

void TXImageBgFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FImage1 = New<TImage>(this);
    FImage1->SetName(u"Image1");
    FImage1->SetAlign(alClient);
    FImage1->SetParent(this);
}

void TXImageBgForm::InitDialog()
{
    inherited::InitDialog();
    SetFormClass(TXImageBgFrm::StaticClass());
}

void TXImageBgForm::CreateForm()
{
    inherited::CreateForm();
    // Null when Form() is not a TXImageBgFrm; then nothing is linked and Image() stays null.
    FImageForm = DynamicCast<TXImageBgFrm>(Form());
    if (!FImageForm)
        return;
    FImageForm->SetOwningDialog(this);
    // Lets Notification clear FImageForm if the form is freed first, so Image() never reaches a
    // freed picture.
    FImageForm->FreeNotification(this);
    // The form goes with the dialog, so the picture may call it; the
    // handler may free both (the form is released, not deleted at once).
    FImageForm->Image1()->OnClick = [this](TObject*) { Click(); };
    FImageForm->Relayout();
    // Hands a menu that was set before the form existed to the new picture.
    PopupMenuChanged();
}

void TXImageBgForm::FreeForm()
{
    if (FImageForm)
        FImageForm->RemoveFreeNotification(this);
    FImageForm = nullptr;
    inherited::FreeForm();
}

void TXImageBgForm::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImageForm)
        FImageForm = nullptr;
}

void TXImageBgForm::PopupMenuChanged()
{
    inherited::PopupMenuChanged();
    if (FImageForm)
        FImageForm->Image1()->SetPopupMenu(PopupMenu());
}

void TXImageBgForm::Click()
{
    if (OnClick)
        OnClick(this);
}
