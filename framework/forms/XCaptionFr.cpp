/*
 * Makes a command frame act as a skinned form's caption bar. Create adds a transparent label. Each
 * new parent makes the frame send itself the active-changed and caption-changed messages, which
 * colour the label from the skin and copy in the form's caption. WndProc diverts mouse messages to
 * PassToForm, which posts their non-client twins to the parent.
 */
#include "framework/forms/XCaptionFr.h"
#include "platform/win/WinApi.h"

X_REGISTER_CLASS(TXCaptionFrame)

X_MESSAGES(TXCaptionFrame)
{
    X_MESSAGE(XM_FORMACTIVECHANGED, XMFormActiveChanged);
    X_MESSAGE(XM_FORMCAPTIONCHANGED, XMFormCaptionChanged);
}

namespace {

// The last mouse message a caption frame turns into a non-client one.
constexpr UINT LastCaptionMouseMessage = 526;
// From a client mouse message to its non-client twin.
constexpr UINT NonClientDelta = 0x160;

}

void TXCaptionFrame::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetAlign(alTop);
    // The bar is the skinned form's own caption: its colour is the form's.
    SetParentColor(true);
    FCaptionLabel = New<TXLabel>(this);
    FCaptionLabel->SetName(u"CaptionLabel");
    FCaptionLabel->SetBounds(8, 12, 62, 13);
    FCaptionLabel->SetEllipsis(xepNone);
    FCaptionLabel->SetVerticalAutoSize(false);
    FCaptionLabel->SetTransparent(true);
    FCaptionLabel->SetParent(this);
    FCaptionLabel->FreeNotification(this);
    FCaptionHidden = false;
    Resize();
}

void TXCaptionFrame::CreateButtons()
{
    // Adds no buttons; it only sets the full-region flag that the region builder of skinned forms
    // reads.
    SetFullRgn(true);
}

void TXCaptionFrame::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FCaptionLabel)
        FCaptionLabel = nullptr;
}

void TXCaptionFrame::SetCaptionText(const String& Text)
{
    if (FCaptionLabel)
        FCaptionLabel->SetCaption(Text + u" ");
}

void TXCaptionFrame::UpdateCaptionVisibility()
{
    if (FCaptionLabel)
        FCaptionLabel->SetVisible(!FCaptionHidden);
}

void SetCaptionHidden(TXCaptionFrame* Frame, bool Value)
{
    // An unchanged value returns early, so the label is touched only on a real change.
    if (!Frame || Frame->CaptionHidden() == Value)
        return;
    Frame->SetCaptionHidden(Value);
    Frame->UpdateCaptionVisibility();
}

void TXCaptionFrame::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    if (!AParent)
        return;
    // The first handler may free the frame, so the second message is sent only while the frame
    // lives.
    TLifeWatch Watch(LifeMark());
    Perform(XM_FORMACTIVECHANGED);
    if (!Watch.Freed())
        Perform(XM_FORMCAPTIONCHANGED);
}

void TXCaptionFrame::Resize()
{
    // A 22-high bar and a 13-high label give a top of 4, since integer division drops the half
    // pixel.
    if (FCaptionLabel)
        FCaptionLabel->SetTop((Height() - FCaptionLabel->Height()) / 2);
    inherited::Resize();
}

void TXCaptionFrame::XMFormActiveChanged(TMessage& Message)
{
    auto* Form = DynamicCast<TXForm>(ParentForm());
    if (!Form || !Form->SkinData() || !FCaptionLabel)
        return;
    FCaptionLabel->Font()->SetColor(Form->SkinData()->CaptionColor()->Colors(Form->ActiveFlag()));
    FCaptionLabel->Invalidate();
}

void TXCaptionFrame::XMFormCaptionChanged(TMessage& Message)
{
    if (TCustomForm* Form = ParentForm())
        SetCaptionText(Form->Caption());
}

bool TXCaptionFrame::PassToForm(TMessage& Message)
{
    const TPoint Client { GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam) };
    TControl* Under = ControlAtPos(Client, true, true);
    // Controls with a click of their own keep their presses.
    if (Under && Under != FCaptionLabel && Under->Tag() != -2 && Under->OnClick)
        return false;
    // Tag -2 under the point is a system-menu hit; the label, empty space and controls without a
    // click are caption hits.
    const WPARAM Code = Under && Under->Tag() == -2 ? HTSYSMENU : HTCAPTION;
    // The screen point: the window manager starts a move from it.
    const TPoint Pt = ClientToScreen(Client);
    // Posted, not sent. Result 0 together with true keeps the inherited WndProc from handling the
    // message as well.
    PostMessage(Parent()->Handle(), Message.Msg - NonClientDelta, Code, MAKELPARAM(Word(Pt.X), Word(Pt.Y)));
    Message.Result = 0;
    return true;
}

void TXCaptionFrame::WndProc(TMessage& Message)
{
    // Diverts only mouse messages up to LastCaptionMouseMessage, never at design time, and only
    // when the parent has a window to post to.
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= LastCaptionMouseMessage &&
        !ComponentState().Contains(csDesigning) && Parent() && Parent()->HandleAllocated())
        if (PassToForm(Message))
            return;
    inherited::WndProc(Message);
}
