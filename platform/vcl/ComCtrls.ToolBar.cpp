/*
 * Implements flat tool buttons and the bar that lays them out in rows. The bar keeps FButtons in
 * the order buttons are first parented to it, learning of joins and leaves through
 * ChildBoundsChanged and of frees through Notification. Setters that change sizes or captions call
 * ArrangeButtons, which places every visible button at its measured width and wraps rows. Buttons
 * read their bar's image lists and caption settings when painting and ask it to rearrange when
 * their style, wrap or caption changes. A grouped check button's group is the run of adjacent
 * grouped check buttons in the bar's list.
 */
#include "platform/vcl/ComCtrls.ToolBar.h"
#include "platform/gdi/Canvas.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Metrics.h"
#include <algorithm>

X_REGISTER_CLASS(TToolButton)
X_REGISTER_CLASS(TToolBar)

X_MESSAGES(TToolButton)
{
    // Text changes reach CMTextChanged so a captioned bar can resize the button.
    X_MESSAGE(CM_TEXTCHANGED, CMTextChanged);
}

namespace {

// A separator's or divider's gap at 96 dpi.
constexpr Integer SeparatorWidth = 8;

bool IsGap(TToolButtonStyle Style)
{
    return Style == tbsSeparator || Style == tbsDivider;
}

// A small triangle pointing down, centred in R.
void DrawDownArrow(TCanvas* C, const TRect& R, TColor Color)
{
    // Three rows at 96 dpi, six at 192. Each row is one pixel high and two pixels narrower than
    // the one above, from 2*Rows-1 wide down to 1, and Cy lifts the triangle by half its height to
    // centre it.
    const Integer Rows = MulDiv(3, GetScreenDeviceCaps(LOGPIXELSX), DefaultScreenDPI);
    const Integer Cx = R.Left + R.Width() / 2, Cy = R.Top + R.Height() / 2 - Rows / 2;
    C->Brush()->SetColor(Color);
    for (Integer Row = 0; Row < Rows; ++Row)
        C->FillRect({ Cx - Rows + 1 + Row, Cy + Row, Cx + Rows - Row, Cy + Row + 1 });
}

}

// ---- Buttons

void TToolButton::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FWidth = 23;
    FHeight = 22;
    // A quick second press is a press again, not a double click.
    FControlStyle.Exclude(csDoubleClicks);
    // The bar's buttons show their own hints.
    FShowHint = true;
}

void TToolButton::BeforeDestruction()
{
    // Clearing both through their setters undoes the links those setters made, such as the menu's
    // free notification.
    SetAction(nullptr);
    SetDropdownMenu(nullptr);
    inherited::BeforeDestruction();
}

TToolBar* TToolButton::ToolBar() const
{
    return DynamicCast<TToolBar>(FParent);
}

void TToolButton::Rearrange()
{
    if (TToolBar* Bar = ToolBar())
        Bar->ArrangeButtons();
    Invalidate();
}

void TToolButton::SetStyle(TToolButtonStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    if (IsGap(Value)) {
        // Gaps take a DPI-scaled width: 8 at 96 dpi, 16 at 192.
        FWidth = MulDiv(SeparatorWidth, GetScreenDeviceCaps(LOGPIXELSX), DefaultScreenDPI);
        BoundsWritten();
    }
    Rearrange();
}

void TToolButton::SetImageIndex(Integer Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    Invalidate();
}

void TToolButton::SetWrap(bool Value)
{
    if (FWrap == Value)
        return;
    FWrap = Value;
    Rearrange();
}

std::vector<TToolButton*> TToolButton::Group()
{
    TToolBar* Bar = ToolBar();
    if (!Bar || !FGrouped || FStyle != tbsCheck)
        return { this };
    // The run of grouped check buttons around this one, in bar order.
    Integer At = 0;
    while (At < Bar->ButtonCount() && Bar->Buttons(At) != this)
        ++At;
    auto Member = [Bar](Integer I) {
        return I >= 0 && I < Bar->ButtonCount() && Bar->Buttons(I)->Grouped() && Bar->Buttons(I)->Style() == tbsCheck;
    };
    // Grows outward from this button while neighbours are grouped check buttons: in bar order
    // grouped check, grouped check, plain button, grouped check, the first two form one group and
    // the last stands alone.
    Integer First = At, Last = At;
    while (Member(First - 1))
        --First;
    while (Member(Last + 1))
        ++Last;
    std::vector<TToolButton*> Result;
    for (Integer I = First; I <= Last && I < Bar->ButtonCount(); ++I)
        Result.push_back(Bar->Buttons(I));
    return Result.empty() ? std::vector<TToolButton*> { this } : Result;
}

void TToolButton::SetDown(bool Value)
{
    if (FDown == Value)
        return;
    FDown = Value;
    // Only going down touches the group; putting a button up leaves the others alone, so a group
    // can end with none down.
    if (Value)
        for (TToolButton* Other : Group())
            if (Other != this && Other->FDown) {
                // The field is written directly rather than through SetDown, so clearing a
                // neighbour starts no group handling of its own.
                Other->FDown = false;
                Other->Invalidate();
            }
    Invalidate();
}

void TToolButton::SetDropdownMenu(TPopupMenu* Value)
{
    if (FDropdownMenu == Value)
        return;
    if (FDropdownMenu)
        FDropdownMenu->RemoveFreeNotification(this);
    FDropdownMenu = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TToolButton::SetAction(TBasicAction* Value)
{
    SetActionClient(this, FAction, Value, [this] { ActionChanged(); });
}

void TToolButton::ActionChanged()
{
    // Only a custom action carries the properties copied below; other actions leave the button
    // unchanged.
    auto* A = DynamicCast<TCustomAction>(FAction);
    if (!A)
        return;
    SetText(A->Caption());
    SetHint(A->Hint());
    SetEnabled(A->Enabled());
    SetImageIndex(A->ImageIndex());
    // Checked becomes Down only for check buttons, and SetDown then puts the rest of the group up.
    if (FStyle == tbsCheck)
        SetDown(A->Checked());
    SetVisible(A->Visible());
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Clears pointers to a freed action or menu so nothing later calls into them.
    if (AComponent == FAction)
        FAction = nullptr;
    if (AComponent == FDropdownMenu)
        FDropdownMenu = nullptr;
}

void TToolButton::Click()
{
    TLifeWatch Watch(FLife);
    if (FStyle == tbsCheck) {
        // The last one down in a group that needs one stays down.
        const bool Keep = FDown && FGrouped && !FAllowAllUp;
        if (!Keep)
            SetDown(!FDown);
    }
    // An OnClick handler wins over the action and the inherited click also runs with neither; the
    // action executes only when it is set and no handler is.
    if (OnClick || !FAction) {
        inherited::Click();
        return;
    }
    FAction->Execute();
}

TRect TToolButton::ArrowRect()
{
    if (FStyle != tbsDropDown)
        return {};
    // The arrow part sits at the right edge, DropDownWidth wide or the whole button if that is
    // narrower: a 37-wide button at 96 dpi has its arrow at 23..37.
    const Integer W = std::min(TToolBar::DropDownWidth(), FWidth);
    return { FWidth - W, 0, FWidth, FHeight };
}

void TToolButton::OpenDropdownMenu()
{
    if (!FDropdownMenu)
        return;
    TLifeWatch Watch(FLife);
    // While the menu runs the button paints sunken.
    FMenuOpen = true;
    Invalidate();
    FDropdownMenu->SetPopupComponent(this);
    // The menu runs until a choice closes it; its handler may free us.
    FDropdownMenu->Popup(ClientToScreen({ 0, FHeight }).X, ClientToScreen({ 0, FHeight }).Y);
    // Only a button that outlived the menu clears the flag and repaints.
    if (Watch.Freed())
        return;
    FMenuOpen = false;
    Invalidate();
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    inherited::MouseDown(Button, Shift, X, Y);
    // The inherited handler may free the button, so the arrow test waits for the watch; only a
    // left press on an enabled button's arrow opens the menu.
    if (!Watch.Freed() && Button == mbLeft && FEnabled && InRect(ArrowRect(), { X, Y }))
        OpenDropdownMenu();
}

bool TToolButton::HitButton(TPoint P)
{
    return !IsGap(FStyle) && inherited::HitButton(P) && !InRect(ArrowRect(), P);
}

void TToolButton::CMTextChanged(TMessage&)
{
    TToolBar* Bar = ToolBar();
    // Only captions shown on the bar change button widths, so only then is the bar rearranged.
    if (Bar && Bar->ShowCaptions())
        Bar->ArrangeButtons();
    Invalidate();
}

void TToolButton::Paint()
{
    TCanvas* C = Canvas();
    const TRect R = ClientRect();
    if (FStyle == tbsSeparator)
        return;
    if (FStyle == tbsDivider) {
        // An etched line down the middle.
        const Integer X = R.Width() / 2 - 1;
        C->Brush()->SetColor(clBtnShadow);
        C->FillRect({ X, R.Top + 2, X + 1, R.Bottom - 2 });
        C->Brush()->SetColor(clBtnHighlight);
        C->FillRect({ X + 1, R.Top + 2, X + 2, R.Bottom - 2 });
        return;
    }
    TToolBar* Bar = ToolBar();
    const TRect Arrow = ArrowRect();
    TRect Main = R;
    if (Arrow.Width() > 0)
        Main.Right = Arrow.Left;
    // Held and dragged off, it is drawn as neither pressed nor under the
    // pointer.
    const bool Over = FPress.Hovered() && (!FPress.Held() || FPress.Pressed());
    // Sunken while pressed, while its menu runs, or while a check button is down.
    const bool Sunken = FPress.Pressed() || FMenuOpen || FDown;
    const bool Raised = !Sunken && Over && FEnabled;
    C->Brush()->SetStyle(bsSolid);
    // The lighter face shows only while down and not at the same time pressed.
    if (FDown && !FPress.Pressed()) {
        // Checked: the face a shade lighter, as a pressed-in key.
        C->Brush()->SetColor(cl3DLight);
        C->FillRect(Main);
    }
    TRect Edge = Main;
    if (Sunken)
        Frame3D(C, Edge, clBtnShadow, clBtnHighlight, 1);
    else if (Raised)
        Frame3D(C, Edge, clBtnHighlight, clBtnShadow, 1);
    if (Arrow.Width() > 0) {
        TRect ArrowEdge = Arrow;
        // The arrow part gets a raised frame whenever the main part shows any frame, even a sunken
        // one.
        if (Raised || Sunken)
            Frame3D(C, ArrowEdge, clBtnHighlight, clBtnShadow, 1);
        DrawDownArrow(C, Arrow, FEnabled ? clBtnText : clGrayText);
    }

    // The picture and the caption as one block in the main part.
    TCustomImageList* Images = Bar ? Bar->Images() : nullptr;
    bool Greyed = !FEnabled;
    // A disabled list supplies its own pictures, which are drawn without greying; without one the
    // normal picture is drawn greyed.
    if (Bar && !FEnabled && Bar->DisabledImages()) {
        Images = Bar->DisabledImages();
        Greyed = false;
    } else if (Bar && FEnabled && Over && Bar->HotImages())
        Images = Bar->HotImages();
    // An index outside the list draws no picture, yet the list's picture size still counts toward
    // the block below.
    const bool HasImage = Images && FImageIndex >= 0 && FImageIndex < Images->Count();
    const TSize G = Images ? TSize { Images->Width(), Images->Height() } : TSize {};
    const bool ShowText = Bar && Bar->ShowCaptions() && !FText.empty();
    const bool Across = Bar && Bar->List();
    C->SetFont(FFont.get());
    const TSize T = ShowText ? C->TextExtent(FText) : TSize {};
    const Integer Gap = G.cx > 0 && ShowText ? 3 : 0;
    // With List the picture and caption stand side by side, else stacked: a 16x16 picture and a
    // 40x13 caption give 59x16 across or 40x32 stacked.
    const Integer BlockW = Across ? G.cx + Gap + T.cx : std::max(G.cx, T.cx);
    const Integer BlockH = Across ? std::max(G.cy, T.cy) : G.cy + Gap + T.cy;
    // Sunken content moves one pixel right and down, as if pushed in.
    const Integer Shift = Sunken ? 1 : 0;
    const Integer Left = Main.Left + (Main.Width() - BlockW) / 2 + Shift;
    const Integer Top = Main.Top + (Main.Height() - BlockH) / 2 + Shift;
    const TPoint ImageAt =
        Across ? TPoint { Left, Top + (BlockH - G.cy) / 2 } : TPoint { Left + (BlockW - G.cx) / 2, Top };
    if (HasImage)
        Images->Draw(C, ImageAt.X, ImageAt.Y, FImageIndex, !Greyed);
    if (ShowText) {
        const TPoint TextAt = Across ? TPoint { Left + G.cx + Gap, Top + (BlockH - T.cy) / 2 }
                                     : TPoint { Left + (BlockW - T.cx) / 2, Top + G.cy + Gap };
        // A clear brush keeps the caption from painting a background over the face.
        C->Brush()->SetStyle(bsClear);
        C->Font()->SetColor(FEnabled ? FFont->Color() : TColor(clGrayText));
        C->TextOut(TextAt.X, TextAt.Y, FText);
    }
}

// ---- The bar

void TToolBar::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Lets buttons be placed on the bar as its children.
    FControlStyle.Include(csAcceptsControls);
    FColor = clBtnFace;
    FWidth = 150;
    FHeight = 29;
    SetAlign(alTop);
}

void TToolBar::BeforeDestruction()
{
    SetImages(nullptr);
    SetHotImages(nullptr);
    SetDisabledImages(nullptr);
    // The list only points at buttons; clearing it frees none of them.
    FButtons.clear();
    inherited::BeforeDestruction();
}

Integer TToolBar::DropDownWidth()
{
    // 14 pixels at 96 dpi, 28 at 192.
    return MulDiv(14, GetScreenDeviceCaps(LOGPIXELSX), DefaultScreenDPI);
}

void TToolBar::AssignImages(TCustomImageList*& Field, TCustomImageList* Value)
{
    if (Field == Value)
        return;
    TCustomImageList* Old = Field;
    Field = Value;
    // Another of the three may still hold the old list.
    if (Old && Old != FImages && Old != FHotImages && Old != FDisabledImages)
        Old->RemoveFreeNotification(this);
    if (Value)
        Value->FreeNotification(this);
    Invalidate();
    // Every button repaints because each draws its picture from these lists.
    for (TToolButton* B : FButtons)
        B->Invalidate();
}

void TToolBar::SetImages(TCustomImageList* Value)
{
    AssignImages(FImages, Value);
}

void TToolBar::SetHotImages(TCustomImageList* Value)
{
    AssignImages(FHotImages, Value);
}

void TToolBar::SetDisabledImages(TCustomImageList* Value)
{
    AssignImages(FDisabledImages, Value);
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // One list may sit in several fields, so each field is checked.
    for (TCustomImageList** Field : { &FImages, &FHotImages, &FDisabledImages })
        if (*Field == AComponent)
            *Field = nullptr;
    if (auto* B = DynamicCast<TToolButton>(AComponent))
        std::erase(FButtons, B);
}

void TToolBar::SetButtonSize(Integer AWidth, Integer AHeight)
{
    // Sizes below 1, and the current size, are ignored.
    if (AWidth < 1 || AHeight < 1 || (AWidth == FButtonWidth && AHeight == FButtonHeight))
        return;
    FButtonWidth = AWidth;
    FButtonHeight = AHeight;
    ArrangeButtons();
}

void TToolBar::SetShowCaptions(bool Value)
{
    if (FShowCaptions == Value)
        return;
    FShowCaptions = Value;
    ArrangeButtons();
}

void TToolBar::SetList(bool Value)
{
    if (FList == Value)
        return;
    FList = Value;
    ArrangeButtons();
}

void TToolBar::SetWrapable(bool Value)
{
    if (FWrapable == Value)
        return;
    FWrapable = Value;
    ArrangeButtons();
}

void TToolBar::SetIndent(Integer Value)
{
    // A negative indent becomes 0.
    Value = std::max<Integer>(Value, 0);
    if (FIndent == Value)
        return;
    FIndent = Value;
    ArrangeButtons();
}

Integer TToolBar::ButtonExtent(TToolButton* Button)
{
    if (IsGap(Button->Style()))
        return Button->Width();
    Integer W = FButtonWidth;
    // A caption can widen a button past ButtonWidth: with 16-wide Images, List on and a 40-pixel
    // caption it is max(23, 16 + 3 + 40 + 8) = 67. The caption is measured with the button's font
    // on a scratch bitmap's canvas.
    if (FShowCaptions && !Button->Caption().empty()) {
        TOwnedPtr<TBitmap> Measure(MakeOwned<TBitmap>());
        Measure->Canvas()->SetFont(Button->Font());
        const Integer Text = Measure->Canvas()->TextWidth(Button->Caption());
        const Integer Image = FImages ? FImages->Width() : 0;
        W = std::max(W, (FList ? Image + 3 + Text : std::max(Image, Text)) + 8);
    }
    // The arrow part comes on top of the measured width.
    if (Button->Style() == tbsDropDown)
        W += DropDownWidth();
    return W;
}

void TToolBar::ArrangeButtons()
{
    // SetBounds below reaches ChildBoundsChanged, which would arrange again; FArranging stops that
    // re-entry.
    if (FArranging || ComponentState().Contains(csDestroying))
        return;
    FArranging = true;
    const Integer Room = ClientRect().Width();
    Integer X = FIndent, Y = 0, Rows = 0;
    bool BreakBefore = false;
    for (TToolButton* B : FButtons) {
        if (!B->Visible())
            continue;
        const Integer W = ButtonExtent(B);
        const bool RowHasButtons = X > FIndent;
        // Rows stays 0 when no button is visible.
        if (Rows == 0)
            Rows = 1;
        // A gap never opens a row of its own when the bar wraps.
        const bool Overflows = FWrapable && RowHasButtons && X + W > Room && !IsGap(B->Style());
        // Only a row already holding width breaks, so a row's first button stays even when wider
        // than the bar. With Room 100, no indent and 23-wide buttons, the fifth would end at 115
        // and starts row 2 at Y = ButtonHeight.
        if (RowHasButtons && (BreakBefore || Overflows)) {
            X = FIndent;
            Y += FButtonHeight;
            ++Rows;
        }
        B->SetBounds(X, Y, W, FButtonHeight);
        X += W;
        // Wrap breaks before the next visible button; hidden buttons skipped above keep the break
        // pending.
        BreakBefore = B->Wrap();
    }
    FRowCount = Rows;
    FArranging = false;
    Invalidate();
}

void TToolBar::Resize()
{
    inherited::Resize();
    ArrangeButtons();
}

void TToolBar::ChildBoundsChanged(TControl* Child)
{
    inherited::ChildBoundsChanged(Child);
    if (FArranging)
        return;
    // A button that became this bar's child joins the end of the list and one that left is
    // dropped, with the free notification following membership; that order is the bar's
    // left-to-right order.
    if (auto* B = DynamicCast<TToolButton>(Child)) {
        const bool Listed = std::find(FButtons.begin(), FButtons.end(), B) != FButtons.end();
        if (B->Parent() == this && !Listed) {
            FButtons.push_back(B);
            B->FreeNotification(this);
        } else if (B->Parent() != this && Listed) {
            std::erase(FButtons, B);
            B->RemoveFreeNotification(this);
        }
    }
    ArrangeButtons();
}

void TToolBar::Paint()
{
    // The bar only fills its face; buttons paint themselves.
    Canvas()->Brush()->SetColor(FColor);
    Canvas()->FillRect(ClientRect());
}
