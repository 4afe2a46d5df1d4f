/*
 * Implements the background window and the dialog that drives it. The dialog keeps the window
 * rectangle, the front controls, a pop-up menu and an Esc action; a new rectangle reaches the form
 * at once when one exists. The form never takes activation and never erases its own background;
 * when it activates or comes onto the screen, and after the dialog shows it, the dialog raises the
 * front controls. Each step after a call that may free the form or the dialog checks a TLifeWatch
 * first.
 */
#include "calendar_windows/XBgFrm.h"
#include "framework/core/XCore.Errors.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"

X_REGISTER_CLASS(TXBgFrm)
X_REGISTER_CLASS(TXCustomBgForm)

X_MESSAGES(TXBgFrm)
{
    X_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd);
    X_MESSAGE(CM_SHOWINGCHANGED, CMShowingChanged);
}

// ---- form ----

TXCustomBgForm* TXBgFrm::Dialog() const
{
    return DynamicCast<TXCustomBgForm>(OwningDialog());
}

void TXBgFrm::InitForm()
{
    inherited::InitForm();
    SetFormStyle(fsNormal);
    SetCaption(u"");
    SetShowTaskBar(false);
    SetBorderStyle(bsNone);
    SetPosition(poDesigned);
    SetDefaultMonitor(dmDesktop);
}

void TXBgFrm::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // WS_EX_NOACTIVATE keeps a click from activating the window; without WS_EX_APPWINDOW it stays
    // off the taskbar.
    Params.ExStyle = (Params.ExStyle | WS_EX_NOACTIVATE) & ~WS_EX_APPWINDOW;
}

void TXBgFrm::Activate()
{
    // The inherited handler may free the form, so the dialog is only touched if the watch says it
    // still lives.
    TLifeWatch Watch(LifeMark());
    inherited::Activate();
    if (!Watch.Freed())
        if (TXCustomBgForm* D = Dialog())
            D->RaiseFrontControls();
}

void TXBgFrm::KeyUp(Word& Key, TShiftState Shift)
{
    TLifeWatch Watch(LifeMark());
    inherited::KeyUp(Key, Shift);
    // Only a released Esc key, with the form still alive after the inherited handler, reaches the
    // action.
    if (Watch.Freed() || Key != VK_ESCAPE)
        return;
    if (TXCustomBgForm* D = Dialog())
        if (TBasicAction* Action = D->EscAction())
            Action->Execute(); // last: it may free the form and its dialog
}

void TXBgFrm::WMEraseBkgnd(TMessage& Message)
{
    // A nonzero result tells Windows the background is already erased, so nothing fills it before
    // the form paints.
    Message.Result = 1;
}

void TXBgFrm::CMShowingChanged(TMessage& Message)
{
    // The window never takes activation: coming on the screen is when
    // the controls kept in front go above it.
    TLifeWatch Watch(LifeMark());
    X_INHERITED_MESSAGE(Message);
    if (!Watch.Freed() && Showing())
        if (TXCustomBgForm* D = Dialog())
            D->RaiseFrontControls();
}

// ---- dialog ----

void TXCustomBgForm::InitDialog()
{
    inherited::InitDialog();
    FFrontControls.reset(New<TXComponentList<TControl>>(false));
    XStyle()->SetoptShowTaskBar(false);
    XStyle()->SetBorderStyle(bsNone);
    XStyle()->SetPosition(poDesigned);
    XStyle()->SetDefaultMonitor(dmDesktop);
    SetFormClass(TXBgFrm::StaticClass());
}

void TXCustomBgForm::SetWindowRect(const TRect& Value)
{
    // Both rectangle setters go through RectChanged even for an unchanged value.
    FWindowRect = Value;
    RectChanged();
}

void TXCustomBgForm::SetSecondRect(const TRect& Value)
{
    FSecondRect = Value;
    RectChanged();
}

void TXCustomBgForm::SetPopupMenu(TPopupMenu* Value)
{
    if (Value == FPopupMenu)
        return;
    // The old menu is unhooked so its freeing no longer reaches this dialog; the new one is hooked
    // so Notification can clear the field when it goes.
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (Value)
        Value->FreeNotification(this);
    PopupMenuChanged();
}

void TXCustomBgForm::PopupMenuChanged()
{ }

void TXCustomBgForm::SetEscAction(TBasicAction* Value)
{
    if (Value == FEscAction)
        return;
    if (FEscAction)
        FEscAction->RemoveFreeNotification(this);
    FEscAction = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TXCustomBgForm::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FPopupMenu) {
        FPopupMenu = nullptr;
        PopupMenuChanged();
    }
    if (AComponent == FEscAction)
        FEscAction = nullptr;
}

void TXCustomBgForm::RectChanged()
{
    // Without a form, the rectangle waits for the form data to be loaded later.
    if (Form())
        LoadFormData();
    else
        InvalidateFormData();
}

void TXCustomBgForm::LoadFormData()
{
    TXWinForm* F = Form();
    if (!F)
        return;
    // The link is set before the bounds change, so Dialog() in the form's handlers already finds
    // this dialog.
    F->SetOwningDialog(this);
    TLifeWatch Watch(F->LifeMark());
    F->SetBoundsRect(FWindowRect);
    // The layout follows the rectangle even when the size stayed.
    if (auto* Bg = DynamicCast<TXBgFrm>(F); Bg && !Watch.Freed())
        Bg->Relayout();
}

bool TXCustomBgForm::ShowForm()
{
    TLifeWatch Watch(FLife);
    // FLife watches the dialog itself, which showing the form may free.
    const bool Shown = inherited::ShowForm();
    if (Shown && !Watch.Freed())
        RaiseFrontControls();
    return Shown;
}

void TXCustomBgForm::RaiseFrontControls()
{
    // A list taken now: a control that goes meanwhile leaves the list.
    std::vector<TControl*> Controls;
    // The list is walked from its last item down, so the first control is raised last and ends on
    // top.
    for (Integer I = FFrontControls->Count() - 1; I >= 0; --I)
        Controls.push_back(FFrontControls->Items(I));
    TLifeWatch Watch(FLife);
    for (TControl* C : Controls) {
        if (Watch.Freed())
            return;
        // Each control is checked again, since raising an earlier one may take a later one out of
        // the list; XGuarded keeps one failure from stopping the rest.
        if (FFrontControls->IndexOf(C) >= 0 && C->Visible())
            XGuarded(xecUnspecified, false, [&] { C->BringToFront(); });
    }
}
