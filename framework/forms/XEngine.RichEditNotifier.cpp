/*
 * Binds one rich-edit control's change and selection-change events to this notifier's events 0 and
 * 1. Binding takes over both handlers, and Release clears them again. A free notification drops
 * the reference when the control is freed first, so Release never reaches a freed control.
 */
#include "framework/forms/XEngine.RichEditNotifier.h"

X_REGISTER_CLASS(TXRichEditEventNotifier)

TXRichEditEventNotifier::~TXRichEditEventNotifier()
{
    // The control's events call this notifier: they go with it.
    Release();
}

void TXRichEditEventNotifier::SetRichEdit(TXCustomRichEdit* Value)
{
    if (FRichEdit == Value)
        return;
    // Unbinds the old control before storing the new one, so only one control ever calls this
    // notifier.
    Release();
    FRichEdit = Value;
    if (!Value)
        return;
    Value->FreeNotification(this);
    Value->OnChange = [this](TObject* Sender) { Notify(Sender, ChangeEvent); };
    Value->OnSelectionChange = [this](TObject* Sender) { Notify(Sender, SelectionChangeEvent); };
}

void TXRichEditEventNotifier::Release()
{
    if (!FRichEdit)
        return;
    FRichEdit->OnChange = nullptr;
    FRichEdit->OnSelectionChange = nullptr;
    FRichEdit->RemoveFreeNotification(this);
    FRichEdit = nullptr;
}

void TXRichEditEventNotifier::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FRichEdit)
        FRichEdit = nullptr;
}
