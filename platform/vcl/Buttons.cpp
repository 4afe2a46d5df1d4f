/*
 * Implements the speed button on top of the shared press tracking. Press steps reach
 * PressLookChanged and Released, which recompute FState. Paint draws from FState, so the face,
 * frame, glyph picture and caption shift all follow that one value. Group membership is found by
 * scanning the parent's controls for speed buttons with the same GroupIndex; nothing is stored
 * between them. The glyph bitmap is cut lazily into an image list on the first paint after it
 * changes.
 */
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/ExtCtrls.h"
#include <algorithm>

X_REGISTER_CLASS(TSpeedButton)

X_MESSAGES(TSpeedButton)
{
    X_MESSAGE(CM_ENABLEDCHANGED, CMEnabledChanged);
    X_MESSAGE(CM_TEXTCHANGED, CMTextChanged);
}

void TSpeedButton::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FWidth = 23;
    FHeight = 22;
    // The button owns its glyph bitmap from creation, so Glyph() and SetGlyph never see it null.
    FGlyph.reset(MakeOwned<TBitmap>().release());
    // A quick second press is a press again, not a double click.
    FControlStyle.Exclude(csDoubleClicks);
    FControlStyle.Include(csCaptureMouse);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetFlat(bool Value)
{
    if (FFlat == Value)
        return;
    FFlat = Value;
    Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* Value)
{
    // The picture is assigned into the owned bitmap, so the caller keeps Value. Null empties it to
    // 0x0, which GlyphList turns into no list at all.
    if (Value)
        FGlyph->Assign(Value);
    else
        FGlyph->SetSize(0, 0);
    GlyphChanged();
}

void TSpeedButton::GlyphChanged()
{
    FGlyphListStale = true;
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(Integer Value)
{
    // Out-of-range counts are pulled in, so 0 becomes 1 and 7 becomes 4; GlyphList divides the
    // width by this value.
    Value = std::clamp(Value, 1, 4);
    if (FNumGlyphs == Value)
        return;
    FNumGlyphs = Value;
    GlyphChanged();
}

void TSpeedButton::SetLayout(TButtonLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    Invalidate();
}

void TSpeedButton::SetSpacing(Integer Value)
{
    if (FSpacing == Value)
        return;
    FSpacing = Value;
    Invalidate();
}

void TSpeedButton::SetGroupIndex(Integer Value)
{
    if (FGroupIndex == Value)
        return;
    FGroupIndex = Value;
    // Joining a group while down raises the other down buttons of the new group.
    UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool Value)
{
    if (FAllowAllUp == Value)
        return;
    FAllowAllUp = Value;
    // The group shares the setting.
    if (FGroupIndex != 0 && FParent)
        for (Integer I = 0; I < FParent->ControlCount(); ++I)
            if (auto* B = DynamicCast<TSpeedButton>(FParent->Controls(I));
                B && B != this && B->FGroupIndex == FGroupIndex)
                B->FAllowAllUp = Value;
}

void TSpeedButton::SetDown(bool Value)
{
    // An ungrouped button can never be down; asking for it is treated as asking for up.
    if (FGroupIndex == 0)
        Value = false;
    if (Value == FDown)
        return;
    // The last button down of a group stays down unless all may be up.
    if (FDown && !FAllowAllUp)
        return;
    // FDown is set before UpdateExclusive, which returns at once unless this button is down.
    FDown = Value;
    UpdateState();
    if (Value)
        UpdateExclusive();
}

void TSpeedButton::UpdateState()
{
    const TButtonState Old = FState;
    // The order is the priority: disabled beats down-in-group, which beats the live press.
    if (!FEnabled)
        FState = bsDisabled;
    else if (FDown)
        FState = bsExclusive;
    else
        FState = FPress.Pressed() ? bsDown : bsUp;
    if (FState != Old)
        Invalidate();
}

void TSpeedButton::UpdateExclusive()
{
    if (FGroupIndex == 0 || !FParent || !FDown)
        return;
    for (Integer I = 0; I < FParent->ControlCount(); ++I) {
        auto* B = DynamicCast<TSpeedButton>(FParent->Controls(I));
        if (!B || B == this || B->FGroupIndex != FGroupIndex || !B->FDown)
            continue;
        // FDown is written directly rather than through SetDown, because SetDown refuses to raise
        // a down button when AllowAllUp is false.
        B->FDown = false;
        B->UpdateState();
    }
}

TCustomImageList* TSpeedButton::GlyphList()
{
    // The cached list is returned until GlyphChanged marks it stale. A null result is cached the
    // same way, so an empty glyph is not re-cut on every paint.
    if (!FGlyphListStale)
        return FGlyphList.get();
    FGlyphListStale = false;
    FGlyphList.reset();
    // Each picture is an equal slice of the width; a 64-pixel glyph with NumGlyphs 4 gives
    // 16-pixel pictures.
    const Integer W = FGlyph->Width() / FNumGlyphs, H = FGlyph->Height();
    if (W <= 0 || H <= 0)
        return nullptr;
    FGlyphList.reset(New<TImageList>(nullptr));
    FGlyphList->SetSize(W, H);
    // The bottom-left pixel of the whole bitmap gives the see-through colour for every picture.
    const TColor Clear = FGlyph->Pixel(0, H - 1);
    TOwnedPtr<TBitmap> Piece(MakeOwned<TBitmap>());
    TOwnedPtr<TBitmap> Mask(MakeOwned<TBitmap>());
    Piece->SetPixelFormat(pf24bit);
    Piece->SetSize(W, H);
    Mask->SetPixelFormat(pf24bit);
    Mask->SetSize(W, H);
    for (Integer N = 0; N < FNumGlyphs; ++N) {
        Piece->Canvas()->CopyRect({ 0, 0, W, H }, FGlyph->Canvas(), { N * W, 0, N * W + W, H });
        for (Integer Y = 0; Y < H; ++Y) {
            Byte* Row = Mask->ScanLine(Y);
            for (Integer X = 0; X < W; ++X)
                std::fill_n(Row + 3 * X, 3, Piece->Pixel(X, Y) == Clear ? 255 : 0);
        }
        FGlyphList->Add(Piece.get(), Mask.get());
    }
    return FGlyphList.get();
}

void TSpeedButton::Paint()
{
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    // bsExclusive, a group button left down, draws sunken just like a live press.
    const bool Pressed = FState == bsDown || FState == bsExclusive;
    C->Brush()->SetStyle(bsSolid);
    if (!FFlat) {
        C->Brush()->SetColor(FColor);
        C->FillRect(R);
        if (Pressed) {
            Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
            Frame3D(C, R, cl3DDkShadow, cl3DLight, 1);
        } else {
            Frame3D(C, R, clBtnHighlight, cl3DDkShadow, 1);
            Frame3D(C, R, cl3DLight, clBtnShadow, 1);
        }
    } else if (Pressed || (FPress.Hovered() && FEnabled)) {
        // A group button left down shows a lighter face only while the pointer is away; under the
        // pointer it gets the plain hot frame.
        if (FState == bsExclusive && !FPress.Hovered()) {
            // Down in its group: the face a shade lighter.
            C->Brush()->SetColor(cl3DLight);
            C->FillRect(R);
        }
        if (Pressed)
            Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
        else
            Frame3D(C, R, clBtnHighlight, clBtnShadow, 1);
    }
    // The glyph and the caption as one block in the middle.
    TCustomImageList* Glyphs = GlyphList();
    const TSize G = Glyphs ? TSize { Glyphs->Width(), Glyphs->Height() } : TSize {};
    C->SetFont(FFont.get());
    const TSize T = FText.empty() ? TSize {} : C->TextExtent(FText);
    // Spacing applies only when there is both a glyph and a caption.
    const Integer Gap = G.cx > 0 && T.cx > 0 ? FSpacing : 0;
    const bool Across = FLayout == blGlyphLeft || FLayout == blGlyphRight;
    // For example, a 16x16 glyph with 30x13 text and Spacing 4 laid across gives a 50x16 block;
    // stacked it gives 30x33.
    const Integer BlockW = Across ? G.cx + Gap + T.cx : std::max(G.cx, T.cx);
    const Integer BlockH = Across ? std::max(G.cy, T.cy) : G.cy + Gap + T.cy;
    const Integer Shift = Pressed ? 1 : 0;
    // The block is centred on the control and moved 1 pixel right and down when pressed; a 60-wide
    // button with a 50-wide pressed block starts at 6.
    const Integer Left = (FWidth - BlockW) / 2 + Shift, Top = (FHeight - BlockH) / 2 + Shift;
    TPoint GlyphAt, TextAt;
    switch (FLayout) {
    case blGlyphLeft:
        GlyphAt = { Left, Top + (BlockH - G.cy) / 2 };
        TextAt = { Left + G.cx + Gap, Top + (BlockH - T.cy) / 2 };
        break;
    case blGlyphRight:
        TextAt = { Left, Top + (BlockH - T.cy) / 2 };
        GlyphAt = { Left + T.cx + Gap, Top + (BlockH - G.cy) / 2 };
        break;
    case blGlyphTop:
        GlyphAt = { Left + (BlockW - G.cx) / 2, Top };
        TextAt = { Left + (BlockW - T.cx) / 2, Top + G.cy + Gap };
        break;
    case blGlyphBottom:
        TextAt = { Left + (BlockW - T.cx) / 2, Top };
        GlyphAt = { Left + (BlockW - G.cx) / 2, Top + T.cy + Gap };
        break;
    }
    if (Glyphs) {
        // A state without its own picture shows the first, greyed when disabled.
        const Integer Index = Integer(FState) < Glyphs->Count() ? Integer(FState) : 0;
        // The picture is drawn greyed only when the button is disabled and no disabled picture
        // exists.
        Glyphs->Draw(C, GlyphAt.X, GlyphAt.Y, Index, FEnabled || Index == Integer(bsDisabled));
    }
    if (!FText.empty()) {
        C->Brush()->SetStyle(bsClear);
        C->Font()->SetColor(FEnabled ? FFont->Color() : TColor(clGrayText));
        C->TextOut(TextAt.X, TextAt.Y, FText);
        C->Brush()->SetStyle(bsSolid);
    }
}

void TSpeedButton::Released()
{
    // A grouped button goes down or up before its click.
    if (FGroupIndex != 0)
        SetDown(!FDown);
    // This runs after the press has ended, so the live press no longer counts and only FDown or
    // disabled can keep the button looking sunken.
    UpdateState();
    Click();
}

// Every change of press or hover goes through here, so FState follows both.
void TSpeedButton::PressLookChanged()
{
    UpdateState();
    // A flat button shows where the pointer is.
    if (FFlat)
        Invalidate();
}

void TSpeedButton::CMEnabledChanged(TMessage& Message)
{
    X_INHERITED_MESSAGE(Message);
    // The state is recomputed from FEnabled after the inherited handling.
    UpdateState();
}

void TSpeedButton::CMTextChanged(TMessage& Message)
{
    // Paint measures the caption each time, so a repaint is all a new text needs.
    Invalidate();
}
