// An event notifier bound to a rich-edit control: the control's text
// changes arrive as event 0, its selection changes as event 1.
//
//     auto* Events = New<TXRichEditEventNotifier>(Owner);
//     Events->AddHandler(0, TXNotifyMethod::Of<&TMyForm::TextChanged>(this));
//     Events->SetRichEdit(Edit);
//
// Binding takes over the control's OnChange and OnSelectionChange; binding
// another control, or none, gives them back empty. The reference goes when
// the control is freed, and the notifier's own end releases the control.
#pragma once
#include "framework/core/XEngine.Gears.h"
#include "framework/forms/XSpark.VCL.RichEdit.h"

class TXRichEditEventNotifier : public TXEventNotifier {
    X_CLASS(TXRichEditEventNotifier, TXEventNotifier)
public:
    static constexpr Integer ChangeEvent = 0;
    static constexpr Integer SelectionChangeEvent = 1;

    ~TXRichEditEventNotifier() override;

    TXCustomRichEdit* RichEdit() const { return FRichEdit; }
    void SetRichEdit(TXCustomRichEdit* Value);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void Release();
    TXCustomRichEdit* FRichEdit = nullptr;
};
