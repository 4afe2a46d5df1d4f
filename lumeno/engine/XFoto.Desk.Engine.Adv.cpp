// The desktop engine's ads: the ads component whose data feeds the page's
// ad defaults ("DefaultAd0" to "DefaultAd4"), and the float of the
// billboard "UpdatedFloat".
#include "framework/forms/XForms.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "online/XAdv.Content.h"
#include "online/XAdv.h"

void TXCustomFotoDeskEngine::CreateUpdatedFloat()
{
    if (Designing(this))
        return;
    FUpdatedFloat = New<TXAdvFloat>(this);
    FUpdatedFloat->SetName(u"UpdatedFloat");
    FUpdatedFloat->AdvContent()->SetBillboardName(u"UpdatedFloat");
    FUpdatedFloat->ContentPlacement()->SetAutoSize(false);
}

void TXCustomFotoDeskEngine::SetAdv(TXCustomAdv* Value)
{
    if (FAdv == Value)
        return;
    if (FAdv)
        FAdv->RemoveFreeNotification(this);
    FAdv = Value;
    if (FAdv)
        FAdv->FreeNotification(this);
}

void TXCustomFotoDeskEngine::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FAdv)
        FAdv = nullptr;
    if (Operation == opRemove && AComponent == FUpdatedFloat)
        FUpdatedFloat = nullptr;
}
