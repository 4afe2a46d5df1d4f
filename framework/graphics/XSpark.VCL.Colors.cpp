/*
 * Paints the colour cell: a fill inset by one pixel, a bevel on the client edge and the text
 * centred on one line; each property setter repaints.
 */
#include "framework/graphics/XSpark.VCL.Colors.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Colors.h"
#include "framework/graphics/XMedia.Drawing.h"

X_REGISTER_CLASS(TXCustomColorCell)
X_REGISTER_CLASS(TXColorCell)

X_PUBLISHED(TXCustomColorCell)
{
    X_PROP(BgColor, BgColor, SetBgColor).Default(clBlack);
    X_PROP(BevelStyle, BevelStyle, SetBevelStyle).Default(bvRaised);
    X_PROP(Text, Text, SetText);
}

void TXCustomColorCell::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    TControlStyle Style = ControlStyle();
    Style.Include(csOpaque);
    SetControlStyle(Style);
    // Color is the text colour, so by default the text is white on the black background.
    SetColor(clWhite);
}

void TXCustomColorCell::SetBgColor(TColor Value)
{
    if (FBgColor == Value)
        return;
    FBgColor = Value;
    Invalidate();
}

void TXCustomColorCell::SetBevelStyle(TBevelCut Value)
{
    if (FBevelStyle == Value)
        return;
    FBevelStyle = Value;
    Invalidate();
}

void TXCustomColorCell::SetText(const String& Value)
{
    FText = Value;
    Invalidate();
}

void TXCustomColorCell::Paint()
{
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    const TRect Inner { Client.Left + 1, Client.Top + 1, Client.Right - 1, Client.Bottom - 1 };
    // With clNone nothing fills the inner area, so what lies behind shows through.
    if (FBgColor != clNone) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(FBgColor);
        C->FillRect(Inner);
    }
    switch (FBevelStyle) {
    // Lowered and raised swap the two colours; space draws both in the shadow colour.
    case bvLowered: DrawBevelFrame(C, ClientRect(), clBtnShadow, clBtnHighlight); break;
    case bvRaised: DrawBevelFrame(C, ClientRect(), clBtnHighlight, clBtnShadow); break;
    case bvSpace: DrawBevelFrame(C, ClientRect(), clBtnShadow, clBtnShadow); break;
    case bvNone: break;
    }
    if (FText.empty())
        return;
    C->Font()->Assign(Font());
    C->Font()->SetColor(Color());
    // A clear brush draws the text over the fill and bevel instead of on a box of the brush
    // colour.
    C->Brush()->SetStyle(bsClear);
    TRect R = ClientRect();
    C->DrawText(FText, R, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
