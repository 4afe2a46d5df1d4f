/*
 * Paints a panel with its bevels and caption, and lays its child controls out inside the frame.
 * Frame3D, which other controls also use, draws bevel rings of a given width and shrinks the
 * rectangle past them. FrameWidth sums the outer bevel, the border and the inner bevel. Both
 * InnerRect and AlignControls inset by that sum, so children keep clear of the frame. Setters that
 * change the frame realign and repaint; a caption change only repaints.
 */
#include "platform/vcl/ExtCtrls.h"
#include <algorithm>

X_REGISTER_CLASS(TCustomPanel)
X_REGISTER_CLASS(TPanel)

X_MESSAGES(TCustomPanel)
{
    X_MESSAGE(CM_TEXTCHANGED, CMTextChanged);
}

// The brush style and colour are restored on return. Rect comes back shrunk by the rings drawn,
// and drawing stops early once Rect is empty.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, Integer Width)
{
    TBrush* Brush = Canvas->Brush();
    const TBrushStyle OldStyle = Brush->Style();
    const TColor OldColor = Brush->Color();
    Brush->SetStyle(bsSolid);
    for (Integer I = 0; I < Width && !Rect.IsEmpty(); ++I) {
        const TRect R = Rect;
        Brush->SetColor(TopColor);
        // The top and left lines stop one pixel short of the far corner, so the bottom colour owns
        // the whole right and bottom edges. In a 10x10 rect, the top line of row 0 covers columns
        // 0..8.
        Canvas->FillRect({ R.Left, R.Top, R.Right - 1, R.Top + 1 });
        Canvas->FillRect({ R.Left, R.Top, R.Left + 1, R.Bottom - 1 });
        Brush->SetColor(BottomColor);
        Canvas->FillRect({ R.Right - 1, R.Top, R.Right, R.Bottom });
        Canvas->FillRect({ R.Left, R.Bottom - 1, R.Right, R.Bottom });
        // Each ring shrinks the rectangle by one pixel on every side: Width 2 on 0,0,10,10 leaves
        // 2,2,8,8.
        Rect = { R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1 };
    }
    Brush->SetColor(OldColor);
    Brush->SetStyle(OldStyle);
}

void TCustomPanel::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FControlStyle.Include(csAcceptsControls).Include(csOpaque).Include(csSetCaption);
    FWidth = 185;
    FHeight = 41;
}

void TCustomPanel::SetBevelOuter(TBevelCut Value)
{
    if (FBevelOuter == Value)
        return;
    FBevelOuter = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value)
{
    if (FBevelInner == Value)
        return;
    FBevelInner = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(Integer Value)
{
    // A bevel is at least one pixel wide; zero or a negative value becomes 1.
    Value = std::max(Value, 1);
    if (FBevelWidth == Value)
        return;
    FBevelWidth = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderWidth(Integer Value)
{
    // A negative border width becomes 0.
    Value = std::max(Value, 0);
    if (FBorderWidth == Value)
        return;
    FBorderWidth = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value)
{
    FAlignment = Value;
    Invalidate();
}

void TCustomPanel::SetVerticalAlignment(TVerticalAlignment Value)
{
    FVerticalAlignment = Value;
    Invalidate();
}

void TCustomPanel::SetShowCaption(bool Value)
{
    FShowCaption = Value;
    Invalidate();
}

void TCustomPanel::SetParentBackground(bool Value)
{
    if (Value)
        FControlStyle.Include(csParentBackground).Exclude(csOpaque);
    else
        FControlStyle.Exclude(csParentBackground).Include(csOpaque);
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    // The extended style is read only when the window is created, so a window that already exists
    // is rebuilt to pick up the change.
    if (HandleAllocated())
        RecreateWnd();
}

void TCustomPanel::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    if (FBorderStyle == bsSingle)
        Params.ExStyle |= WS_EX_CLIENTEDGE;
}

Integer TCustomPanel::FrameWidth() const
{
    // Example: a raised outer bevel, a lowered inner bevel, bevel width 2 and border 3 give 2 + 3
    // + 2 = 7.
    return (FBevelOuter != bvNone ? FBevelWidth : 0) + FBorderWidth + (FBevelInner != bvNone ? FBevelWidth : 0);
}

TRect TCustomPanel::InnerRect()
{
    const TRect R = ClientRect();
    const Integer F = FrameWidth();
    // Right and bottom never fall before the inset left and top. A panel narrower than twice the
    // frame therefore gives an empty rectangle, not an inverted one.
    return { R.Left + F, R.Top + F, std::max(R.Left + F, R.Right - F), std::max(R.Top + F, R.Bottom - F) };
}

void TCustomPanel::AlignControls(TControl* AControl, TRect& Rect)
{
    const Integer F = FrameWidth();
    Rect = { Rect.Left + F, Rect.Top + F, std::max(Rect.Left + F, Rect.Right - F),
        std::max(Rect.Top + F, Rect.Bottom - F) };
    inherited::AlignControls(AControl, Rect);
}

void TCustomPanel::Paint()
{
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    auto Bevel = [&](TBevelCut Cut) {
        if (Cut == bvNone)
            return;
        // A cut that is neither lowered nor raised draws its ring in the panel's own colour. It
        // takes up the width without showing an edge.
        const TColor Top = Cut == bvLowered ? clBtnShadow : Cut == bvRaised ? clBtnHighlight : FColor;
        const TColor Bottom = Cut == bvLowered ? clBtnHighlight : Cut == bvRaised ? clBtnShadow : FColor;
        Frame3D(C, R, Top, Bottom, FBevelWidth);
    };
    if (!ParentBackground()) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(FColor);
        C->FillRect(R);
    }
    Bevel(FBevelOuter);
    // Bevel has already shrunk R past the outer bevel. The border is inset from there, and the
    // inner bevel from the border.
    R = { R.Left + FBorderWidth, R.Top + FBorderWidth, R.Right - FBorderWidth, R.Bottom - FBorderWidth };
    Bevel(FBevelInner);
    if (!FShowCaption || FText.empty() || R.IsEmpty())
        return;
    // These tables are indexed by the alignment values, so their order must match the order of
    // those enums.
    static constexpr Cardinal Aligns[] = { DT_LEFT, DT_RIGHT, DT_CENTER };
    static constexpr Cardinal Verticals[] = { DT_TOP, DT_BOTTOM, DT_VCENTER };
    C->Font()->SetColor(FEnabled ? FFont->Color() : TColor(clGrayText));
    // A clear brush draws the text over the panel's background without a box behind it. The solid
    // style is put back afterwards.
    C->Brush()->SetStyle(bsClear);
    C->DrawText(FText, R,
        DT_SINGLELINE | DT_EXPANDTABS | DT_END_ELLIPSIS | Aligns[FAlignment] | Verticals[FVerticalAlignment]);
    C->Brush()->SetStyle(bsSolid);
}

void TCustomPanel::CMTextChanged(TMessage& Message)
{
    Invalidate();
}
