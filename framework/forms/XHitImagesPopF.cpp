/*
 * Builds the pop-up strip of hit images. Create puts a flow panel over the whole form, InitForm
 * and DoneForm make and drop the copied area collection, and SetHitAreas rebuilds one image per
 * area inside the panel. Each image's command is bound to the Preview gear's Command method; the
 * images are bound again whenever the gear changes and cleared when it is freed.
 */
#include "framework/forms/XHitImagesPopF.h"
#include "framework/graphics/XImageCtrls.h"

X_REGISTER_CLASS(TXHitImagesPopForm)

namespace {

// The image's clicks go to Gear's Command at once (the image itself waits
// the 50 ms); none without a gear.
void BindCommand(TXHitImage* Image, XEngine::TXGear* Gear)
{
    // The method is looked up by name on the gear's class; an empty TMethod leaves the image with
    // no command handler.
    Image->OnCommand.SetMethod(Gear ? TMethod { MethodAddress(Gear->ClassType(), u"Command"), Gear } : TMethod {});
}

}

void TXHitImagesPopForm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FFlowPanel = New<TXFlowPanel>(static_cast<TComponent*>(this));
    FFlowPanel->SetAlign(alClient);
    FFlowPanel->SetParent(this);
}

void TXHitImagesPopForm::InitForm()
{
    inherited::InitForm();
    FAreas.reset(New<TXImageAreaCollection>(static_cast<TPersistent*>(nullptr)));
}

void TXHitImagesPopForm::DoneForm()
{
    FAreas.reset();
    inherited::DoneForm();
}

void TXHitImagesPopForm::SetPreview(XEngine::TXGear* Value)
{
    if (FPreview)
        FPreview->RemoveFreeNotification(this);
    FPreview = Value;
    if (Value)
        Value->FreeNotification(this);
    // Images already made are bound again so none keeps calling the previous gear; nothing is done
    // once the flow panel is gone.
    for (Integer I = 0; FFlowPanel && I < FFlowPanel->ControlCount(); ++I)
        if (auto* Image = DynamicCast<TXHitImage>(FFlowPanel->Controls(I)))
            BindCommand(Image, Value);
}

void TXHitImagesPopForm::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FFlowPanel)
        FFlowPanel = nullptr;
    // The images must not call a gear that is gone.
    else if (AComponent == FPreview)
        SetPreview(nullptr);
}

void TXHitImagesPopForm::SetHitAreas(TCollection* Areas, bool Vertical, Integer Size)
{
    FVertical = Vertical;
    FImageSize = Size;
    if (!FFlowPanel || !FAreas)
        return;
    // Each Free takes the last control out of the panel, so ControlCount falls until the loop ends
    // at zero.
    while (FFlowPanel->ControlCount() > 0)
        FFlowPanel->Controls(FFlowPanel->ControlCount() - 1)->Free();
    FAreas->Clear();
    if (Areas)
        FAreas->Assign(Areas);
    // The strip is one image plus spacing on both sides: with HorzSpacing 4 and Size 24 it is 32
    // pixels thick.
    const Integer Thickness = 2 * FFlowPanel->HorzSpacing() + Size;
    if (Vertical)
        SetClientWidth(Thickness);
    else
        SetClientHeight(Thickness);
    for (Integer I = 0; I < FAreas->Count(); ++I) {
        auto* Image = New<TXHitImage>(static_cast<TComponent*>(this));
        Image->SetBounds(0, 0, Size, Size);
        Image->SetPosition(ipStretch);
        Image->SetResample(true);
        Image->SetHitArea(FAreas->GetItem(I));
        Image->SetParent(FFlowPanel);
        BindCommand(Image, FPreview);
        Image->OnMouseLeave = [this](TObject* Sender) { LeaveCheck(Sender); };
    }
}
