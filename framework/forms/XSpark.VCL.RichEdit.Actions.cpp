/*
 * Provides the rich edit actions as standard actions. HandlesTarget accepts a focused rich edit,
 * UpdateTarget enables the action from CanRun, and ExecuteTarget calls Run; each subclass
 * overrides Run, CanRun or both. The bound control is tracked with free notifications, so a
 * destroyed control is dropped.
 */
#include "framework/forms/XSpark.VCL.RichEdit.Actions.h"
#include "platform/richedit/RichFormat.h"
#include "platform/win/Messages.h"

X_REGISTER_CLASS(TXRichEditAction)
X_REGISTER_CLASS(TactXRESelectAll)
X_REGISTER_CLASS(TactXRECanEdit)
X_REGISTER_CLASS(TactXREStyle)
X_REGISTER_CLASS(TactXREBold)
X_REGISTER_CLASS(TactXREItalic)
X_REGISTER_CLASS(TactXREUnderline)
X_REGISTER_CLASS(TactXREStrikeOut)
X_REGISTER_CLASS(TactXREAlign)
X_REGISTER_CLASS(TactXREAlignLeft)
X_REGISTER_CLASS(TactXREAlignCenter)
X_REGISTER_CLASS(TactXREAlignRight)
X_REGISTER_CLASS(TactXREBullets)
X_REGISTER_CLASS(TactXREUndo)
X_REGISTER_CLASS(TactXRECopy)
X_REGISTER_CLASS(TactXRECut)
X_REGISTER_CLASS(TactXREPaste)
X_REGISTER_CLASS(TactXREPasteSpecial)

void TXRichEditAction::SetControl(TXCustomRichEdit* Value)
{
    if (FControl == Value)
        return;
    // The old control stops notifying this action, and the new one will report its own destruction
    // through Notification.
    if (FControl)
        FControl->RemoveFreeNotification(this);
    FControl = Value;
    if (FControl)
        FControl->FreeNotification(this);
}

void TXRichEditAction::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FControl)
        FControl = nullptr;
}

bool TXRichEditAction::HandlesTarget(TObject* Target)
{
    auto* Edit = dynamic_cast<TXCustomRichEdit*>(Target);
    // A bound action accepts only its control. An unbound one accepts any TXRichEdit but no other
    // TXCustomRichEdit. In both cases the control must have focus.
    if (!Edit || (FControl ? Edit != FControl : !dynamic_cast<TXRichEdit*>(Edit)))
        return false;
    return Edit->Focused();
}

void TXRichEditAction::UpdateTarget(TObject* Target)
{
    // The target has already been accepted by HandlesTarget, so the cast holds.
    SetEnabled(CanRun(static_cast<TXCustomRichEdit*>(Target)));
}

void TXRichEditAction::ExecuteTarget(TObject* Target)
{
    Run(static_cast<TXCustomRichEdit*>(Target));
}

void TactXRESelectAll::Run(TXCustomRichEdit* Edit)
{
    Edit->SelectAll();
}

bool TactXRECanEdit::CanRun(TXCustomRichEdit* Edit)
{
    return !Edit->ReadOnly();
}

void TactXREStyle::Run(TXCustomRichEdit* Edit)
{
    Edit->ToggleSelStyle(Style());
}

void TactXREAlign::Run(TXCustomRichEdit* Edit)
{
    Edit->Paragraph()->SetAlignment(Alignment());
}

void TactXREBullets::Run(TXCustomRichEdit* Edit)
{
    TXParaAttributes* Paragraph = Edit->Paragraph();
    // Numbering 0 becomes bullets; any other numbering, bullets included, becomes 0.
    Paragraph->SetNumbering(Paragraph->Numbering() == 0 ? PFN_BULLET : 0);
}

void TactXREUndo::Run(TXCustomRichEdit* Edit)
{
    Edit->Undo();
}

bool TactXREUndo::CanRun(TXCustomRichEdit* Edit)
{
    return Edit->CanUndo();
}

void TactXRECopy::Run(TXCustomRichEdit* Edit)
{
    // WM_COPY copies the selection to the clipboard.
    Edit->Perform(WM_COPY, 0, 0);
}

bool TactXRECopy::CanRun(TXCustomRichEdit* Edit)
{
    return Edit->SelLength() > 0;
}

void TactXRECut::Run(TXCustomRichEdit* Edit)
{
    Edit->Perform(WM_CUT, 0, 0);
}

bool TactXRECut::CanRun(TXCustomRichEdit* Edit)
{
    // Cut needs a selection and an editable control, since it removes text.
    return Edit->SelLength() > 0 && !Edit->ReadOnly();
}

void TactXREPaste::Run(TXCustomRichEdit* Edit)
{
    Edit->PasteFromClipboard();
}

bool TactXREPaste::CanRun(TXCustomRichEdit* Edit)
{
    return Edit->CanPaste() && !Edit->ReadOnly();
}

void TactXREPasteSpecial::Run(TXCustomRichEdit* Edit)
{
    Edit->PasteSpecialDialog();
}
