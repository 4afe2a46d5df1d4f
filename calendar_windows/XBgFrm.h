// Background windows: a borderless form that never takes activation and
// lies below everything the program shows over it (a slide show, a design
// shown over the desktop), driven by a dialog component that holds its
// rectangle and the controls kept in front of it.
//
//     auto* Bg = New<TXDesignBgForm>(Engine);
//     Bg->SetWindowRect(Monitor->BoundsRect());
//     Bg->FrontControls()->Add(AdWindow);      // raised whenever it shows
//     Bg->ShowForm();
#pragma once
#include "framework/core/XCore.Collections.h"
#include "framework/forms/XDlg.h"
#include "framework/forms/XForms.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"

class TXCustomBgForm;

class TXBgFrm : public TXForm {
    X_CLASS(TXBgFrm, TXForm)
    X_DECLARE_MESSAGES(TXBgFrm)
public:
    // The dialog that shows the form; null when it is none of a
    // background dialog.
    TXCustomBgForm* Dialog() const;
    // Lays the form out again for its present bounds.
    void Relayout() { Resize(); }

protected:
    void InitForm() override;
    void CreateParams(TCreateParams& Params) override;
    void Activate() override;
    // Esc runs the dialog's EscAction, when it has one.
    void KeyUp(Word& Key, TShiftState Shift) override;

    void WMEraseBkgnd(TMessage& Message);
    void CMShowingChanged(TMessage& Message);
};

class TXCustomBgForm : public TXCustomWinDialog {
    X_CLASS(TXCustomBgForm, TXCustomWinDialog)
public:
    void InitDialog() override;

    // Controls raised above the form whenever it comes forward; not
    // owned, a freed one leaves the list.
    TXComponentList<TControl>* FrontControls() const { return FFrontControls.get(); }
    const TRect& WindowRect() const { return FWindowRect; }
    const TRect& SecondRect() const { return FSecondRect; }
    virtual void SetWindowRect(const TRect& Value);
    virtual void SetSecondRect(const TRect& Value);
    // Every visible front control, from the last to the first, goes to
    // the front; one that fails is passed over.
    void RaiseFrontControls();

    // Not owned; a freed menu or action is forgotten.
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    TBasicAction* EscAction() const { return FEscAction; }
    void SetEscAction(TBasicAction* Value);
    // A new pop-up menu is in place; forms that show it take it here.
    virtual void PopupMenuChanged();

    // Links the form, gives it WindowRect and lets it lay itself out.
    void LoadFormData() override;
    // Shows the form, then the front controls above it.
    bool ShowForm() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void RectChanged();

    TOwnedPtr<TXComponentList<TControl>> FFrontControls;
    TRect FWindowRect {};
    TRect FSecondRect {};
    TPopupMenu* FPopupMenu = nullptr;
    TBasicAction* FEscAction = nullptr;
};
