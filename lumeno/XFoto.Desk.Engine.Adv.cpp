// The desktop engine's ads component: its ads data feeds the page's ad
// defaults ("DefaultAd0" to "DefaultAd4").
#include "lumeno/XFoto.Desk.Engine.h"
#include "online/XAdv.h"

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
}
