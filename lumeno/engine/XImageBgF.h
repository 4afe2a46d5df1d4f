// The slide show's picture window: a background window over one monitor's
// work area whose only control is the picture "Image1" filling it; a click
// on the picture is the dialog's OnClick.
//
//     auto* Slide = New<TXImageBgForm>(Engine);
//     Slide->SetWindowRect(Monitor->WorkArea);
//     Slide->OnClick = [](TObject* Sender) { ... };   // may free Slide
//     Slide->ShowForm();
//     Slide->Image()->SetPicture(Bitmap);
#pragma once
#include "calendar_windows/XBgFrm.h"
#include "platform/vcl/ExtCtrls.h"

class TXImageBgFrm : public TXBgFrm {
    X_CLASS(TXImageBgFrm, TXBgFrm)
public:
    void Create(TComponent* AOwner) override;

    TImage* Image1() const { return FImage1; }

private:
    TImage* FImage1 = nullptr;
};

class TXImageBgForm : public TXCustomBgForm {
    X_CLASS(TXImageBgForm, TXCustomBgForm)
public:
    void InitDialog() override;
    // Links the form, routes the picture's clicks to Click and gives it
    // the pop-up menu.
    void CreateForm() override;
    void FreeForm() override;
    void PopupMenuChanged() override;

    TXImageBgFrm* ImageForm() const { return FImageForm; }
    // The form's picture; null without a form.
    TImage* Image() const { return FImageForm ? FImageForm->Image1() : nullptr; }

    // OnClick with the dialog as Sender; the handler may free the dialog.
    void Click();
    TNotifyEvent OnClick;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TXImageBgFrm* FImageForm = nullptr;
};
