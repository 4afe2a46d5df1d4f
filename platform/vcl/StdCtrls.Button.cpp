/*
 * Implements push buttons, check boxes and radio buttons on a shared base whose FPress object
 * tracks pointer and Space presses; its results go through PressChanged, and a completed press
 * calls Released. The message handlers registered below answer focus loss, caption changes,
 * accelerator characters and the dialog keys Enter and Esc. Each Paint fills the client area, then
 * draws the frame or box, the caption and the focus frame from the state fields. Calls that can
 * run handlers are watched through FLife, and the code stops touching members once the control has
 * been freed.
 */
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Themes.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include <algorithm>
#include <cmath>

X_REGISTER_CLASS(TButtonControl)
X_REGISTER_CLASS(TCustomButton)
X_REGISTER_CLASS(TButton)
X_REGISTER_CLASS(TCustomCheckBox)
X_REGISTER_CLASS(TCheckBox)
X_REGISTER_CLASS(TRadioButton)

X_MESSAGES(TButtonControl)
{
    // Registered under TButtonControl, these handlers also serve derived classes, because
    // FindMessageMethod walks up the class chain until one class has the number.
    X_MESSAGE(CM_TEXTCHANGED, CMTextChanged);
    X_MESSAGE(CM_EXIT, CMExit);
    X_MESSAGE(CM_DIALOGCHAR, CMDialogChar);
}

X_MESSAGES(TCustomButton)
{
    X_MESSAGE(CM_DIALOGKEY, CMDialogKey);
}

namespace {

TColor TextColor(const TControl* Control)
{
    // A disabled control draws its text gray whatever its font colour is.
    return Control->Enabled() ? Control->Font()->Color() : TColor(clGrayText);
}

// The caption beside a check box's or radio button's box, with the focus
// frame around the text when the control has the focus; without a caption
// the frame goes round the box, two pixels out where the control has room.
void DrawBoxCaption(TCanvas* C, TWinControl* Control, const String& Caption, const TRect& R, Integer BoxX, Integer Box,
    bool BoxLeft)
{
    if (Caption.empty()) {
        if (Control->Focused()) {
            const Integer BoxY = R.Top + (R.Height() - Box) / 2;
            // The frame lies two pixels outside the box, clamped to R: with BoxX at R.Left, its
            // left edge stays at R.Left.
            DrawFocusFrame(C,
                { std::max(BoxX - 2, R.Left), std::max(BoxY - 2, R.Top), std::min(BoxX + Box + 2, R.Right),
                    std::min(BoxY + Box + 2, R.Bottom) });
        }
        return;
    }
    // The text starts four pixels past the box on the side opposite it; for example, a 13-pixel
    // box at x 0 puts the caption at 17.
    TRect Text =
        BoxLeft ? TRect { BoxX + Box + 4, R.Top, R.Right, R.Bottom } : TRect { R.Left, R.Top, BoxX - 4, R.Bottom };
    TRect Measured = Text;
    C->Font()->SetColor(TextColor(Control));
    // DT_CALCRECT only measures, into Measured, so the drawing below still uses the full Text
    // area.
    C->DrawText(Caption, Measured, DT_SINGLELINE | DT_CALCRECT);
    C->Brush()->SetStyle(bsClear);
    C->DrawText(Caption, Text, DT_SINGLELINE | DT_VCENTER | (BoxLeft ? DT_LEFT : DT_RIGHT));
    C->Brush()->SetStyle(bsSolid);
    if (Control->Focused() && !Caption.empty()) {
        // The frame is as wide as the caption but no wider than the text area; for right-aligned
        // text it is anchored at the area's right edge.
        const Integer W = std::min(Measured.Width(), Text.Width());
        const Integer H = Measured.Height();
        const Integer Top = R.Top + (R.Height() - H) / 2;
        const Integer Left = BoxLeft ? Text.Left : Text.Right - W;
        DrawFocusFrame(C, { Left - 1, Top, Left + W + 1, Top + H });
    }
}

}

// ---- TButtonControl ----

void TButtonControl::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetTabStop(true);
    FControlStyle.Include(csSetCaption);
    // A quick second press is a press again, not a double click.
    FControlStyle.Exclude(csDoubleClicks);
}

void TButtonControl::CMTextChanged(TMessage& Message)
{
    Invalidate();
}

void TButtonControl::CMExit(TMessage& Message)
{
    // Losing the focus ends any press held in FPress, so a Space released later does not complete
    // it.
    PressChanged(FPress.Cancel());
    X_INHERITED_MESSAGE(Message);
}

void TButtonControl::CMDialogChar(TMessage& Message)
{
    // When the character is not this control's accelerator, or the control cannot take the focus,
    // the ancestors' handler gets it.
    if (!IsAccel(Char(Message.WParam), FText) || !CanFocus()) {
        X_INHERITED_MESSAGE(Message);
        return;
    }
    Message.Result = 1;
    TLifeWatch Watch(FLife);
    // Check boxes and radio buttons take the focus first, while buttons are released without
    // moving it; SetFocus can run handlers that free the control, hence the watch.
    if (!DynamicCast<TCustomButton>(this)) {
        SetFocus();
        if (Watch.Freed())
            return;
    }
    Released();
}

void TButtonControl::KeyDown(Word& Key, TShiftState Shift)
{
    if (Key == VK_SPACE)
        PressChanged(FPress.PressKey());
    inherited::KeyDown(Key, Shift);
}

void TButtonControl::KeyUp(Word& Key, TShiftState Shift)
{
    // The inherited KeyUp may run handlers that free the control, so the press is settled only if
    // it still exists, and Released runs only when PressChanged reports the release.
    TLifeWatch Watch(FLife);
    inherited::KeyUp(Key, Shift);
    if (!Watch.Freed() && Key == VK_SPACE && PressChanged(FPress.ReleaseKey()))
        Released();
}


// ---- TCustomButton ----

void TCustomButton::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FWidth = 75;
    FHeight = 25;
}

void TCustomButton::SetDefault(bool Value)
{
    if (FDefault == Value)
        return;
    FDefault = Value;
    Invalidate();
}

void TCustomButton::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    Invalidate();
}

void TCustomButton::SetStyle(TButtonStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    Invalidate();
}

void TCustomButton::SetDropDownMenu(TPopupMenu* Value)
{
    if (FDropDownMenu == Value)
        return;
    // The old menu no longer notifies this button when it is freed.
    if (FDropDownMenu)
        FDropDownMenu->RemoveFreeNotification(this);
    FDropDownMenu = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TCustomButton::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // A menu freed elsewhere is forgotten, so DropDownClick never opens a freed menu.
    if (Operation == opRemove && AComponent == FDropDownMenu)
        FDropDownMenu = nullptr;
}

TRect TCustomButton::DropDownRect() const
{
    if (FStyle != bsSplitButton)
        return {};
    // As wide as a scroll bar's arrow, so it grows with the screen.
    const Integer W = std::min(GetSystemMetrics(SM_CXVSCROLL) + 2, FWidth / 2);
    return { FWidth - W, 0, FWidth, FHeight };
}

void TCustomButton::DropDownClick()
{
    TLifeWatch Watch(FLife);
    // The handler may free the button; it then returns before reading FDropDownMenu.
    if (const TNotifyEvent Handler = OnDropDownClick) {
        Handler(this);
        if (Watch.Freed())
            return;
    }
    // ClientToScreen needs the window, so a button without one opens no menu; Popup returns only
    // when the menu closes.
    if (FDropDownMenu && HandleAllocated()) {
        // The menu opens under the button, its left edges in line.
        const TPoint At = ClientToScreen({ 0, FHeight });
        FDropDownMenu->SetPopupComponent(this);
        FDropDownMenu->Popup(At.X, At.Y);
    }
}

bool TCustomButton::Active()
{
    // Without a window there is no focus to look at, so the Default flag alone decides.
    if (!HandleAllocated())
        return FDefault;
    const HWND Focus = GetFocus();
    if (Focus == Handle())
        return true;
    // Another button with the focus takes Enter for itself.
    return FDefault && !dynamic_cast<TCustomButton*>(FindControl(Focus));
}

void TCustomButton::Click()
{
    TLifeWatch Watch(FLife);
    // The form's modal result is set before the inherited Click runs, and the watch stops the
    // click if that freed the button.
    if (FModalResult != mrNone)
        if (auto* Form = dynamic_cast<TCustomForm*>(ControlsDetail::TopParent(this)))
            Form->SetModalResult(FModalResult);
    if (!Watch.Freed())
        inherited::Click();
}

void TCustomButton::CMDialogKey(TMessage& Message)
{
    const Word Key = Word(Message.WParam);
    const bool Alt = KeyboardStateToShiftState().Contains(ssAlt);
    // Enter goes to the active button and Esc to a Cancel button, never while Alt is held, and
    // only when the button can take the focus.
    if (!Alt && ((Key == VK_RETURN && Active()) || (Key == VK_ESCAPE && FCancel)) && CanFocus()) {
        Message.Result = 1;
        Click();
        return;
    }
    X_INHERITED_MESSAGE(Message);
}

void TCustomButton::Paint()
{
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FColor);
    C->FillRect(R);
    if (Active() && FEnabled)
        Frame3D(C, R, cl3DDkShadow, cl3DDkShadow, 1);
    if (FPress.Pressed()) {
        Frame3D(C, R, clBtnShadow, clBtnShadow, 1);
    } else {
        Frame3D(C, R, clBtnHighlight, cl3DDkShadow, 1);
        Frame3D(C, R, FPress.Hovered() ? cl3DLight : clBtnFace, clBtnShadow, 1);
    }
    TRect Text = R;
    const TRect Arrow = DropDownRect();
    if (!Arrow.IsEmpty()) {
        // The arrow part: a line apart from the caption, a small triangle.
        Text.Right = Arrow.Left;
        C->Brush()->SetColor(clBtnShadow);
        // The separator is two one-pixel lines, shadow then highlight, inset four pixels from the
        // top and bottom.
        C->FillRect({ Arrow.Left, R.Top + 4, Arrow.Left + 1, R.Bottom - 4 });
        C->Brush()->SetColor(clBtnHighlight);
        C->FillRect({ Arrow.Left + 1, R.Top + 4, Arrow.Left + 2, R.Bottom - 4 });
        // With an arrow part 19 wide at x 56 and a height of 25: Half is 3, Cx is 66 and Cy is 11,
        // so three rows of 6, 4 and 2 pixels make a downward triangle.
        const Integer Half = std::max(Arrow.Width() / 5, 2);
        const Integer Cx = (Arrow.Left + 2 + Arrow.Right) / 2, Cy = R.Top + R.Height() / 2 - Half / 2;
        C->Brush()->SetColor(FEnabled ? clBtnText : clGrayText);
        for (Integer Row = 0; Row < Half; ++Row)
            C->FillRect({ Cx - Half + Row, Cy + Row, Cx + Half - Row, Cy + Row + 1 });
    }
    // A pressed caption moves one pixel right and down.
    if (FPress.Pressed())
        Text = { Text.Left + 1, Text.Top + 1, Text.Right + 1, Text.Bottom + 1 };
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetColor(TextColor(this));
    if (FWordWrap) {
        // The lines are measured first, then centred as a block.
        TRect Block = Text;
        C->DrawText(FText, Block, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
        // A 16-pixel block in a 25-pixel area moves down by 4; a block taller than the area stays
        // at the top.
        Text.Top += std::max(0, (Text.Height() - Block.Height()) / 2);
        C->DrawText(FText, Text, DT_CENTER | DT_WORDBREAK);
    } else {
        C->DrawText(FText, Text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    C->Brush()->SetStyle(bsSolid);
    if (Focused())
        DrawFocusFrame(C, { R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2 });
}

bool TCustomButton::HitButton(TPoint P)
{
    // A press on the arrow part does not count as a press of the button.
    return inherited::HitButton(P) && !InRect(DropDownRect(), P);
}

void TCustomButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    if (Button == mbLeft && FEnabled && InRect(DropDownRect(), { X, Y })) {
        // The arrow opens the menu; it is no press of the button.
        SetMouseCapture(false);
        TLifeWatch Watch(FLife);
        // TCustomControl's MouseDown is called by name, skipping the overrides between it and this
        // class; the watch covers handlers that free the button.
        TCustomControl::MouseDown(Button, Shift, X, Y);
        if (!Watch.Freed())
            DropDownClick();
        return;
    }
    inherited::MouseDown(Button, Shift, X, Y);
}

// ---- TCustomCheckBox ----

void TCustomCheckBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FWidth = 97;
    // The height is 17 pixels at DefaultScreenDPI, scaled with the screen's density: at twice that
    // density it is 34.
    FHeight = MulDiv(17, GetScreenDeviceCaps(LOGPIXELSX), DefaultScreenDPI);
}

void TCustomCheckBox::SetState(TCheckBoxState Value)
{
    if (FState == Value)
        return;
    FState = Value;
    Invalidate();
    // Every real change clicks, set from code or by the user; setting the same state does not.
    Click();
}

void TCustomCheckBox::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

void TCustomCheckBox::Toggle()
{
    switch (FState) {
    // States go round unchecked, grayed when allowed, checked, then unchecked again.
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

void TCustomCheckBox::Paint()
{
    TCanvas* C = Canvas();
    const TRect R = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FColor);
    C->FillRect(R);
    TCustomStyleServices* Style = StyleServices();
    const TThemedElementDetails Element =
        Style->GetElementDetails(FState == cbChecked ? teCheckBoxChecked : teCheckBoxUnchecked);
    // The box grows with the screen's pixels per inch.
    const Integer Box = std::max(Style->GetElementSize(Element).X, 1);
    // For a 13-pixel box the inset is 3, so the grayed mark is a 7-by-7 square in the unchecked
    // box.
    const Integer Inset = Box * 3 / 13;
    const bool BoxLeft = FAlignment == taRightJustify;
    // Without a caption the box stands in the middle, its focus frame round it.
    const Integer BoxX = FText.empty() ? R.Left + (R.Width() - Box) / 2 : BoxLeft ? R.Left : R.Right - Box;
    const Integer BoxY = R.Top + (R.Height() - Box) / 2;
    const TRect BoxRect { BoxX, BoxY, BoxX + Box, BoxY + Box };
    Style->DrawElement(C, Element, BoxRect);
    auto Fill = [&](TRect Area, TColor Color) {
        C->Brush()->SetColor(Color);
        C->FillRect(Area);
    };
    if (FState == cbGrayed)
        Fill({ BoxX + Inset, BoxY + Inset, BoxX + Box - Inset, BoxY + Box - Inset }, clGrayText);
    if (FPress.Pressed() || !FEnabled)
        // A pressed or disabled box is shaded inside.
        Fill({ BoxX + 1, BoxY + 1, BoxX + Box - 1, BoxY + 2 }, clBtnFace);
    DrawBoxCaption(C, this, FText, R, BoxX, Box, BoxLeft);
}

// ---- TRadioButton ----

void TRadioButton::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FWidth = 113;
    FHeight = MulDiv(17, GetScreenDeviceCaps(LOGPIXELSX), DefaultScreenDPI);
}

void TRadioButton::SetChecked(bool Value)
{
    if (FChecked == Value)
        return;
    FChecked = Value;
    Invalidate();
    if (!Value)
        return;
    // The others of this parent go out (quietly: only checking clicks).
    if (FParent)
        for (Integer I = 0; I < FParent->ControlCount(); ++I)
            if (auto* Other = DynamicCast<TRadioButton>(FParent->Controls(I)); Other && Other != this)
                Other->SetChecked(false);
    Click();
}

void TRadioButton::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

void TRadioButton::Paint()
{
    TCanvas* C = Canvas();
    const TRect R = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FColor);
    C->FillRect(R);
    // The round box is as large as the check box at this screen.
    TCustomStyleServices* Style = StyleServices();
    const Integer Box = std::max(Style->GetElementSize(Style->GetElementDetails(teCheckBoxUnchecked)).X, 1);
    const bool BoxLeft = FAlignment == taRightJustify;
    // Unlike the check box, the box keeps to its side even without a caption.
    const Integer BoxX = BoxLeft ? R.Left : R.Right - Box;
    const Integer BoxY = R.Top + (R.Height() - Box) / 2;
    // Discs drawn row by row: exact pixels at every size.
    auto Disc = [&](double Radius, TColor Color) {
        const double Centre = Box / 2.0;
        C->Brush()->SetColor(Color);
        for (Integer Y = 0; Y < Box; ++Y) {
            // Each pixel row is tested at its middle, Y + 0.5; rows outside the radius get
            // nothing.
            const double Dy = Y + 0.5 - Centre;
            if (Dy * Dy >= Radius * Radius)
                continue;
            const double Half = std::sqrt(Radius * Radius - Dy * Dy);
            // With Box 13 and Radius 6.5, row 0 has Dy -6 and Half 2.5, filling pixels 4 to 9, and
            // row 6 fills all 13.
            const Integer Left = Integer(std::lround(Centre - Half)), Right = Integer(std::lround(Centre + Half));
            if (Right > Left)
                C->FillRect({ BoxX + Left, BoxY + Y, BoxX + Right, BoxY + Y + 1 });
        }
    };
    const double Outer = Box / 2.0;
    // The ring is a thirteenth of the box, at least one pixel.
    const double Ring = std::max(1.0, Box / 13.0);
    Disc(Outer, clBtnShadow);
    Disc(Outer - Ring, FPress.Pressed() || !FEnabled ? TColor(clBtnFace) : TColor(clWindow));
    if (FChecked)
        Disc(Outer * 5 / 13, FEnabled ? TColor(clWindowText) : TColor(clGrayText));
    DrawBoxCaption(C, this, FText, R, BoxX, Box, BoxLeft);
}
