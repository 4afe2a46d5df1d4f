/*
 * Paints a caption with DrawText and can size the control to fit it. Setters that change the
 * text's extent call AdjustBounds, which measures through DoDrawText with DT_CALCRECT on a
 * separate canvas; setters that change only the look invalidate. Paint fills the ground unless the
 * label is transparent, measures again for a non-top layout to move the text down, and then draws.
 * Text and font changes arrive as messages and repaint or resize the label.
 */
#include "platform/gdi/Canvas.h"
#include "platform/vcl/StdCtrls.h"

X_REGISTER_CLASS(TCustomLabel)
X_REGISTER_CLASS(TLabel)

X_MESSAGES(TCustomLabel)
{
    X_MESSAGE(CM_TEXTCHANGED, CMTextChanged);
    X_MESSAGE(CM_FONTCHANGED, CMFontChanged);
}

void TCustomLabel::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Transparency is held only as csOpaque being absent, so the label starts opaque.
    FControlStyle.Include(csOpaque).Include(csReplicatable);
    FControlStyle.Exclude(csCaptureMouse);
    FWidth = 65;
    FHeight = 17;
}

void TCustomLabel::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool Value)
{
    if (Transparent() == Value)
        return;
    if (Value)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    Invalidate();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition Value)
{
    if (FEllipsisPosition == Value)
        return;
    FEllipsisPosition = Value;
    Invalidate();
}

Cardinal TCustomLabel::DrawTextFlags() const
{
    // Both tables are indexed directly by the enum values, so their order must follow the order of
    // TAlignment and TEllipsisPosition.
    static constexpr Cardinal Aligns[] = { DT_LEFT, DT_RIGHT, DT_CENTER };
    static constexpr Cardinal Ellipses[] = { 0, DT_PATH_ELLIPSIS, DT_END_ELLIPSIS, DT_WORD_ELLIPSIS };
    Cardinal Flags = DT_EXPANDTABS | Aligns[FAlignment] | Ellipses[FEllipsisPosition];
    if (FWordWrap)
        Flags |= DT_WORDBREAK;
    return Flags;
}

TCanvas* TCustomLabel::MeasureCanvas()
{
    // Made on first use and kept; the font is set on each call so measuring follows font changes.
    if (!FMeasure)
        FMeasure = MakeOwned<TCanvas>();
    FMeasure->SetFont(FFont.get());
    return FMeasure.get();
}

void TCustomLabel::DoDrawText(TRect& Rect, Cardinal Flags)
{
    // Measuring uses its own canvas, so AdjustBounds works outside a paint.
    TCanvas* Target = (Flags & DT_CALCRECT) ? MeasureCanvas() : Canvas();
    Target->SetFont(FFont.get());
    // An empty line still takes a line's height.
    const String Text = FText.empty() && (Flags & DT_CALCRECT) ? String(u" ") : FText;
    if (!FEnabled) {
        // The disabled look: the text in the highlight, then the shadow
        // over it a pixel up and left.
        TRect Lower { Rect.Left + 1, Rect.Top + 1, Rect.Right + 1, Rect.Bottom + 1 };
        Target->Font()->SetColor(clBtnHighlight);
        Target->DrawText(Text, Lower, Flags);
        Target->Font()->SetColor(clBtnShadow);
    }
    Target->DrawText(Text, Rect, Flags);
}

void TCustomLabel::Paint()
{
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    if (!Transparent()) {
        C->Brush()->SetColor(FColor);
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(R);
    }
    C->Brush()->SetStyle(bsClear);
    Cardinal Flags = DrawTextFlags();
    if (FLayout != tlTop) {
        // Measured first, then moved down inside the client area.
        TRect Calc = R;
        DoDrawText(Calc, Flags | DT_CALCRECT);
        // For example, a client height of 17 and a text height of 13 give a Room of 4: tlBottom
        // moves the top down by 4 and the centred layout by 2.
        const Integer Room = R.Height() - Calc.Height();
        R.Top += FLayout == tlBottom ? Room : Room / 2;
    }
    DoDrawText(R, Flags);
    // The brush is left solid for later painting on this canvas.
    C->Brush()->SetStyle(bsSolid);
}

void TCustomLabel::AdjustBounds()
{
    if (!FAutoSize || FControlState.Contains(csReadingState))
        return;
    TRect R = ClientRect();
    // Only tab expansion and word break are kept for measuring, and DT_CALCRECT writes the needed
    // size into R.
    DoDrawText(R, (DrawTextFlags() & (DT_EXPANDTABS | DT_WORDBREAK)) | DT_CALCRECT);
    Integer X = FLeft;
    // A right-aligned label keeps its right edge: a width of 65 shrinking to 40 moves the left
    // edge right by 25.
    if (FAlignment == taRightJustify)
        X += FWidth - R.Right;
    SetBounds(X, FTop, R.Right, R.Bottom);
}

void TCustomLabel::CMTextChanged(TMessage& Message)
{
    Invalidate();
    AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& Message)
{
    // The inherited handling runs first, so the new font is in place before the label is measured.
    X_INHERITED_MESSAGE(Message);
    AdjustBounds();
}
