/*
 * Builds bottom-aligned action bar frames whose buttons report clicks as action notifications.
 * TXActFrm makes a left and a right flow panel in InitFrame, AddButton places tagged buttons in
 * either, and AlignControls sizes the right panel to its buttons and gives the left one the rest.
 * A click posts a TXActionAspect that carries the button's tag, so subscribers learn from the id
 * which button was pressed. Subclasses add buttons in InitFrame or, in LanguageChanged, reset
 * tags, default and cancel roles and captions from the current language.
 */
#include "framework/forms/XActFrm.h"
#include "framework/core/XSpark.Lg.h"

X_REGISTER_CLASS(TXActFrm)
X_REGISTER_CLASS(TXAct2ButtonFrm)
X_REGISTER_CLASS(TXActDeleteCancelFrm)
X_REGISTER_CLASS(TXAct1_2ButtonFrm)
X_REGISTER_CLASS(TXActRestoreDefaultsOKCancelFrm)

namespace {

// Pixel sizes: padding inside the frame edge, gap between buttons, and the size of a new button.
constexpr Integer ActFramePadding = 6, ButtonMargin = 6, ButtonWidth = 75, ButtonHeight = 23;

// The caption words.
namespace ActWords {
constexpr Cardinal Delete = 0x8100589C;
constexpr Cardinal Cancel = 0x8100BEF5;
constexpr Cardinal RestoreDefaults = 0x81001413;
constexpr Cardinal OK = 0x81004792;
}

// Does nothing if either the button or the current language is missing, leaving the caption as it
// was.
void SetCaptionWord(TXButton* Button, Cardinal Id)
{
    if (Button && Lg())
        Button->SetCaption(Lg()->GetWord(Id));
}

}

void TXActFrm::InitFrame()
{
    inherited::InitFrame();
    // Height 29 holds a 23-pixel button plus the 6-pixel bottom padding that AlignControls leaves.
    SetBounds(Left(), Top(), 451, 29);
    SetAlign(alBottom);
    // Both panels take the button gap as spacing and no top padding; the inner paddings set below
    // keep a gap between the two panels.
    for (TXFlowPanel** Panel : { &FLeftPanel, &FRightPanel }) {
        *Panel = New<TXFlowPanel>(this);
        (*Panel)->SetParent(this);
        (*Panel)->SetHorzSpacing(ButtonMargin);
        (*Panel)->Padding()->SetTop(0);
    }
    FLeftPanel->SetName(u"LeftPanel");
    FRightPanel->SetName(u"RightPanel");
    FLeftPanel->Padding()->SetRight(ButtonMargin);
    FRightPanel->Padding()->SetLeft(ButtonMargin);
}

std::vector<TXButton*> TXActFrm::Buttons(TXFlowPanel* Panel) const
{
    std::vector<TXButton*> Result;
    if (!Panel)
        return Result;
    // Returns only TXButton items, in the panel's flow order; other controls are skipped.
    for (Integer I = 0; I < Panel->FlowList()->Count(); ++I)
        if (auto* B = DynamicCast<TXButton>(Panel->FlowList()->Items(I)))
            Result.push_back(B);
    return Result;
}

TXButton* TXActFrm::AddButton(TXFlowPanel* Panel, Integer Tag, bool Cancel)
{
    auto* B = New<TXButton>(this);
    B->SetBounds(0, 0, ButtonWidth, ButtonHeight);
    B->SetTag(Tag);
    B->SetCancel(Cancel);
    // Routed through ButtonClick so the tag becomes the action id.
    B->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
    B->SetParent(Panel);
    // Realign so AlignControls widens the right panel for the new button.
    Realign();
    return B;
}

void TXActFrm::ButtonClick(TObject* Sender)
{
    // The notification is posted, not sent, with the frame passed to NewNotification alongside the
    // aspect.
    if (auto* B = DynamicCast<TXButton>(Sender))
        PostNotification(NewNotification(New<TXActionAspect>(Integer(B->Tag())), this).Get());
}

void TXActFrm::AlignControls(TControl* AControl, TRect& Rect)
{
    // Skipped while an alignment is already under way, since the SetBounds calls below resize
    // children.
    if (FLeftPanel && FRightPanel && !ControlState().Contains(csAligning)) {
        const TRect Client = ClientRect();
        const Integer Top = Client.Top, Bottom = std::max(Client.Bottom - ActFramePadding, Top);
        // The right panel as wide as its buttons, the left one the rest.
        Integer Needed = FRightPanel->Padding()->Left() + FRightPanel->Padding()->Right();
        for (TXButton* B : Buttons(FRightPanel))
            Needed += B->Width() + ButtonMargin;
        // For example, two 75-pixel buttons with left padding 6 and right padding 0 give 6 + 81 +
        // 81 - 6 = 156.
        Needed = std::max(Needed - ButtonMargin, 0);
        // The max calls keep Split between the left edge plus padding and Right, so neither panel
        // width nor the height ever goes negative on a narrow client.
        const Integer Right = std::max(Client.Right - ActFramePadding, Client.Left + ActFramePadding);
        const Integer Split = std::max(Right - Needed, Client.Left + ActFramePadding);
        FRightPanel->SetBounds(Split, Top, Right - Split, Bottom - Top);
        FLeftPanel->SetBounds(Client.Left + ActFramePadding, Top, Split - Client.Left - ActFramePadding, Bottom - Top);
    }
    inherited::AlignControls(AControl, Rect);
}

void TXAct2ButtonFrm::InitFrame()
{
    inherited::InitFrame();
    // Tag 1 is the default button, tag 2 the cancel button.
    AddButton(RightPanel(), 1, false)->SetDefault(true);
    AddButton(RightPanel(), 2, true);
}

void TXActDeleteCancelFrm::LanguageChanged()
{
    inherited::LanguageChanged();
    const auto Right = Buttons(RightPanel());
    // With fewer than two right buttons nothing changes.
    if (Right.size() < 2)
        return;
    Right[0]->SetTag(6);
    Right[1]->SetTag(7);
    Right[1]->SetCancel(true);
    // What is deleted is gone: Enter and the first focus are Cancel's, as
    // in the message box that asks the same.
    Right[0]->SetDefault(false);
    Right[1]->SetDefault(true);
    Right[1]->SetTabOrder(0);
    SetCaptionWord(Right[0], ActWords::Delete);
    SetCaptionWord(Right[1], ActWords::Cancel);
}

void TXAct1_2ButtonFrm::InitFrame()
{
    inherited::InitFrame();
    // The lone left button carries tag -1.
    AddButton(LeftPanel(), -1, false);
    AddButton(RightPanel(), 1, false)->SetDefault(true);
    AddButton(RightPanel(), 2, true);
}

void TXActRestoreDefaultsOKCancelFrm::LanguageChanged()
{
    inherited::LanguageChanged();
    const auto Left = Buttons(LeftPanel());
    const auto Right = Buttons(RightPanel());
    if (Left.empty() || Right.size() < 2)
        return;
    // Widened to 160 and given tag -35, which becomes its action id on click.
    Left[0]->SetWidth(160);
    Left[0]->SetTag(-35);
    SetCaptionWord(Left[0], ActWords::RestoreDefaults);
    SetCaptionWord(Right[0], ActWords::OK);
    SetCaptionWord(Right[1], ActWords::Cancel);
    // Realign so the panels reflow after the width change.
    Realign();
}
