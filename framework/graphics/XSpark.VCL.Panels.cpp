/*
 * Gives panels, group boxes, scroll boxes and scroll bars the framework's behaviour. Each WndProc
 * first offers the message to the control skin's style and passes on only what the style leaves,
 * and ScaleToScreen scales from 96 dpi to the screen. The group box lays out and paints its own
 * frame: a group box frame, a divider band after the caption, or nothing. It shrinks the area for
 * its children to match. When the unit starts, it registers a plain TStyleHook for the group box
 * and TXScrollBoxStyleHook for the scroll box; when it ends, it removes both.
 */
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "framework/core/XCore.ScreenMetrics.h"
#include "platform/rtl/Units.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/Themes.h"
#include <algorithm>

X_REGISTER_CLASS(TXCustomPanel)
X_REGISTER_CLASS(TXPanel)
X_REGISTER_CLASS(TXCustomGroupBox)
X_REGISTER_CLASS(TXGroupBox)

X_PUBLISHED(TXPanel)
{
    X_PROP(BorderStyle, BorderStyle, SetBorderStyle).Default(bsNone);
}
X_REGISTER_CLASS(TXScrollBox)
X_REGISTER_CLASS(TXScrollBoxStyleHook)
X_REGISTER_CLASS(TXScrollBar)

X_MESSAGES(TXCustomGroupBox)
{
    X_MESSAGE(CM_TEXTCHANGED, CMTextChanged);
    X_MESSAGE(CM_FONTCHANGED, CMFontChanged);
    X_MESSAGE(CM_DIALOGCHAR, CMDialogChar);
    X_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd);
}

X_MESSAGES(TXScrollBox)
{
    X_MESSAGE(WM_SIZE, WMSize);
}

namespace {

void InitPanels()
{
    TCustomStyleEngine* Engine = TStyleManager::Engine();
    // Each pair is taken away before it is added again, as in the list unit.
    Engine->UnRegisterStyleHook(TXCustomGroupBox::StaticClass(), TStyleHook::StaticClass());
    Engine->RegisterStyleHook(TXCustomGroupBox::StaticClass(), TStyleHook::StaticClass());
    Engine->UnRegisterStyleHook(TXScrollBox::StaticClass(), TXScrollBoxStyleHook::StaticClass());
    Engine->RegisterStyleHook(TXScrollBox::StaticClass(), TXScrollBoxStyleHook::StaticClass());
}

void DonePanels()
{
    if (TCustomStyleEngine* Engine = TStyleManager::Engine()) {
        Engine->UnRegisterStyleHook(TXCustomGroupBox::StaticClass(), TStyleHook::StaticClass());
        Engine->UnRegisterStyleHook(TXScrollBox::StaticClass(), TXScrollBoxStyleHook::StaticClass());
    }
}

}

X_UNIT(XSpark_VCL_Panels, "XSpark.VCL.Panels", ({ "XSpark.VCL", "Themes" }), &InitPanels, &DonePanels)

void TXCustomPanel::WndProc(TMessage& Message)
{
    // When the skin's style takes the message, the inherited window procedure never sees it.
    if (!OfferStyleMessage(this, ControlSkin(), Message))
        inherited::WndProc(Message);
}

void TXCustomPanel::ScaleToScreen()
{
    // At 144 dpi this scales the control by 144/96, so a width of 100 becomes 150.
    ScaleBy(Screen->PixelsPerInch(), 96);
}

void TXCustomPanel::Paint()
{
    inherited::Paint();
    // Only a panel whose outer bevel is bvSpace gets the extra frame, drawn over what the
    // inherited paint left.
    if (BevelOuter() != bvSpace)
        return;
    TCustomStyleServices* Style = ControlSkin()->StyleServices();
    // With the skin's style enabled, the frame uses the style's window-frame colour; otherwise it
    // uses the system colour.
    const TColor Frame = Style && Style->Enabled() ? Style->GetSystemColor(clWindowFrame) : TColor(clWindowFrame);
    TRect R = ClientRect();
    Frame3D(Canvas(), R, Frame, Frame, BevelWidth());
}

// ---- group box ----

void TXCustomGroupBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The box can take child controls, and starts at 185 by 105 pixels.
    FControlStyle.Include(csAcceptsControls);
    FWidth = 185;
    FHeight = 105;
}

void TXCustomGroupBox::WndProc(TMessage& Message)
{
    if (!OfferStyleMessage(this, ControlSkin(), Message))
        inherited::WndProc(Message);
}

void TXCustomGroupBox::ScaleToScreen()
{
    ScaleBy(Screen->PixelsPerInch(), 96);
}

bool TXCustomGroupBox::Styled() const
{
    TCustomStyleServices* Style = ControlSkin()->StyleServices();
    return Style && Style->Enabled();
}

void TXCustomGroupBox::SetFrameStyle(TXFrameStyle Value)
{
    // Setting the same style does nothing.
    if (FFrameStyle == Value)
        return;
    FFrameStyle = Value;
    Invalidate();
    // The frame style decides the children's area in FrameClientRect, so a change needs a new
    // layout as well as a repaint.
    Realign();
}

void TXCustomGroupBox::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    // The parent background is switched on the live control now; CreateParams carries the same
    // setting into any later window.
    SetParentBackground(this, Value);
}

void TXCustomGroupBox::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    SetTransparentParams(Params, FTransparent);
}

Integer TXCustomGroupBox::TextHeight()
{
    // The canvas may hold another font, so the caption font is set before measuring.
    Canvas()->SetFont(FFont.get());
    return Canvas()->TextHeight(u"0");
}

TRect TXCustomGroupBox::FrameClientRect(TRect R)
{
    switch (FFrameStyle) {
    // With R = 0,0,185,105 and text height 13, the group box style gives 2,15,183,103, and the
    // divider style gives a top of 14.
    case xfsGroupBox:
        // Below the caption, inside a frame of two pixels.
        R.Top += TextHeight();
        R = { R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2 };
        break;
    case xfsDivider: R.Top += TextHeight() + 1; break;
    case xfsNone: break;
    }
    // A box too small for its frame gets an empty rectangle instead of a negative one: with Bottom
    // 8 and Top 15, Bottom becomes 15.
    R.Right = std::max(R.Right, R.Left);
    R.Bottom = std::max(R.Bottom, R.Top);
    return R;
}

void TXCustomGroupBox::AlignControls(TControl* AControl, TRect& Rect)
{
    Rect = FrameClientRect(Rect);
    inherited::AlignControls(AControl, Rect);
}

TRect TXCustomGroupBox::CaptionRect()
{
    Canvas()->SetFont(FFont.get());
    // Without a caption the rectangle has no width but keeps the text height, so the frame still
    // drops by half a line.
    if (FText.empty())
        return { 8, 0, 8, TextHeight() };
    const TSize Extent = Canvas()->TextExtent(FText);
    return { 8, 0, 8 + Extent.cx, Extent.cy };
}

void TXCustomGroupBox::Paint()
{
    TCanvas* C = Canvas();
    C->SetFont(FFont.get());
    const TRect Client = ClientRect();
    const TRect Caption = CaptionRect();
    auto Fill = [&](TRect R, TColor Color) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Color);
        C->FillRect(R);
    };
    switch (FFrameStyle) {
    // With no frame, the client is filled with the window colour, and no caption is drawn.
    case xfsNone: Fill(Client, clWindow); return;
    case xfsDivider: {
        // The divider starts after the caption plus a scaled gap, or at the caption's left edge
        // when there is no text. It is skipped when the caption reaches the right edge.
        const TRect Band { Caption.Right + (FText.empty() ? 0 : Integer(ScaledSizes[6])), 0, Client.Right,
            Caption.Bottom };
        if (!Band.IsEmpty())
            DrawColorDivider(C, ColorToRGB(FColor), Band);
        break;
    }
    case xfsGroupBox: {
        // A highlight frame one pixel down and right, a shadow frame over
        // it; the caption cuts the top edges.
        const Integer Top = Caption.Height() / 2;
        auto Frame = [&](TRect R, TColor Color) {
            if (FText.empty()) {
                Fill({ R.Left, R.Top, R.Right, R.Top + 1 }, Color);
            } else {
                // With a caption, the top edge is drawn in two parts that leave out the caption's
                // span.
                Fill({ R.Left, R.Top, std::min(R.Right, Caption.Left), R.Top + 1 }, Color);
                Fill({ std::max(R.Left, Caption.Right), R.Top, R.Right, R.Top + 1 }, Color);
            }
            Fill({ R.Left, R.Bottom - 1, R.Right, R.Bottom }, Color);
            Fill({ R.Left, R.Top, R.Left + 1, R.Bottom }, Color);
            Fill({ R.Right - 1, R.Top, R.Right, R.Bottom }, Color);
        };
        // The highlight is drawn first, so the shadow frame wins wherever the two overlap.
        Frame({ Client.Left + 1, Top + 1, Client.Right, Client.Bottom }, clBtnHighlight);
        Frame({ Client.Left, Top, Client.Right - 1, Client.Bottom - 1 }, clBtnShadow);
        break;
    }
    }
    if (FText.empty())
        return;
    TRect Text = Caption;
    // A disabled box shows its caption in the grey text colour.
    C->Font()->SetColor(FEnabled ? FFont->Color() : TColor(clGrayText));
    C->Brush()->SetColor(FColor);
    C->DrawText(FText, Text, DT_SINGLELINE | DT_LEFT | DT_NOCLIP);
}

void TXCustomGroupBox::CMTextChanged(TMessage& Message)
{
    // The caption's height moves the children's area, so the box is laid out again.
    Invalidate();
    Realign();
}

void TXCustomGroupBox::CMFontChanged(TMessage& Message)
{
    X_INHERITED_MESSAGE(Message);
    Invalidate();
    Realign();
}

void TXCustomGroupBox::WMEraseBkgnd(TMessage& Message)
{
    // Styled and opaque, the style paints it all; transparent and plain,
    // the parent's background stays.
    if (Styled() && !FTransparent) {
        Message.Result = 0;
        return;
    }
    if (!Styled() && FTransparent) {
        Message.Result = 1;
        return;
    }
    // The two remaining pairings, styled and transparent or plain and opaque, go to the inherited
    // handling.
    X_INHERITED_MESSAGE(Message);
}

void TXCustomGroupBox::CMDialogChar(TMessage& Message)
{
    // The caption's accelerator takes the focus to the first child.
    if (IsAccel(Char(Message.WParam), FText) && CanFocus()) {
        // The first child found in tab order gets the focus; the key is consumed even when no
        // child is found.
        if (TWinControl* First = FindNextControl(nullptr, true, true, false))
            First->SetFocus();
        Message.Result = 1;
        return;
    }
    X_INHERITED_MESSAGE(Message);
}

// ---- scroll box ----

void TXScrollBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    for (TControlScrollBar* Bar : { HorzScrollBar(), VertScrollBar() }) {
        // With tracking on, the contents follow the thumb while it is dragged.
        Bar->SetSmooth(true);
        Bar->SetTracking(true);
    }
}

void TXScrollBox::WndProc(TMessage& Message)
{
    if (!OfferStyleMessage(this, ControlSkin(), Message))
        inherited::WndProc(Message);
}

void TXScrollBox::ScaleToScreen()
{
    ScaleBy(Screen->PixelsPerInch(), 96);
}

void TXScrollBox::AlignControls(TControl* AControl, TRect& Rect)
{
    // Alignment may run handlers that free the box; OnAdjustClientRect fires only if the box still
    // exists.
    TLifeWatch Watch(FLife);
    inherited::AlignControls(AControl, Rect);
    if (!Watch.Freed())
        Fire(OnAdjustClientRect);
}

void TXScrollBox::WMSize(TMessage& Message)
{
    // The inherited size handling may free the box; OnSizeMessage fires only if it still exists.
    TLifeWatch Watch(FLife);
    X_INHERITED_MESSAGE(Message);
    if (!Watch.Freed())
        Fire(OnSizeMessage);
}

void TXScrollBoxStyleHook::Create(TWinControl* AControl)
{
    inherited::Create(AControl);
    // For other controls, FControlSkin is not set here, and HandleMessage then passes every
    // message on.
    if (auto* Box = dynamic_cast<TXScrollBox*>(AControl))
        FControlSkin = Box->ControlSkin();
    // This makes WM_ERASEBKGND reach HandleMessage instead of the hook's default erasing.
    FOverrideEraseBkgnd = true;
}

bool TXScrollBoxStyleHook::HandleMessage(TMessage& Message)
{
    TCustomStyleServices* Style = FControlSkin ? FControlSkin->StyleServices() : nullptr;
    // The hook answers only an erase request that carries a device context, and only while the
    // skin's style is enabled; everything else goes on unchanged.
    if (!Style || !Style->Enabled() || Message.Msg != WM_ERASEBKGND || !Message.WParam)
        return false;
    // The client area is filled with the style's panel colour, and a result of 1 marks the
    // background as erased.
    FillDCRect(reinterpret_cast<HDC>(Message.WParam), FControl->ClientRect(), Style->GetStyleColor(scPanel));
    Message.Result = 1;
    return true;
}

// ---- scroll bar ----

void TXScrollBar::WndProc(TMessage& Message)
{
    if (Message.Msg != WM_MOUSEWHEEL) {
        inherited::WndProc(Message);
        return;
    }
    // The wheel's delta counts positions: a notch down moves 120 on.
    Integer Pos = Position() - Integer(std::int16_t(HIWORD(Message.WParam)));
    // Scroll may run a handler that frees the bar; the position is stored only if the bar still
    // exists.
    TLifeWatch Watch(FLife);
    Scroll(scPosition, Pos);
    if (!Watch.Freed())
        SetPosition(Pos);
    Message.Result = 1;
}
