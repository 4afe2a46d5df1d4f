/*
 * Label controls whose look follows the active skin or style. The base label keeps a styled flag
 * that is refreshed on creation, on skin-change notifications and on style-change messages; while
 * it is set, drawing takes the style's label colour, but measuring always uses the inherited path.
 * The effect label draws a shadow copy of the text and widens its bounds to fit it; the link label
 * takes a shared font, picks its colour from the style, underlines on hover and on click opens a
 * link, starts mail or posts an action notification; the divider draws a line after its caption.
 * The composer factories create these labels at a composer's cursor and move the cursor right by
 * each label's width.
 */
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.ScreenMetrics.h"
#include "framework/core/XCore.System.h"
#include "platform/win/ShellExecute.h"

X_REGISTER_CLASS(TXCustomLabel)
X_REGISTER_CLASS(TXLabel)
X_REGISTER_CLASS(TXLinkLabel)
X_REGISTER_CLASS(TXDividerLabel)
X_REGISTER_CLASS(TXEffectLabel)
X_REGISTER_CLASS(TXComposableLabel)
X_REGISTER_CLASS(TXComposableLabels)
X_REGISTER_CLASS(TXComposableLinkLabel)
X_REGISTER_CLASS(TXComposableDividerLabel)

X_MESSAGES(TXCustomLabel)
{
    X_MESSAGE(CM_MOUSEENTER, CMMouseEnter);
    X_MESSAGE(CM_MOUSELEAVE, CMMouseLeave);
    X_MESSAGE(CM_STYLECHANGED, CMStyleChanged);
}

X_MESSAGES(TXLinkLabel)
{
    X_MESSAGE(CM_MOUSEENTER, CMMouseEnter);
    X_MESSAGE(CM_MOUSELEAVE, CMMouseLeave);
}

// ---- TXCustomLabel ----

void TXCustomLabel::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    Subscribe(TXSkinChangedAspect::StaticClass(), TXNotificationHandler::Of<&TXCustomLabel::SkinChanged>(this));
    UpdateStyleMode();
}

void TXCustomLabel::ScaleToScreen()
{
    // Scales from 96 pixels per inch to the screen's pixels per inch.
    ChangeScale(Screen->PixelsPerInch(), 96);
}

void TXCustomLabel::SkinChanged(IXNotification* Notification)
{
    UpdateStyleMode();
    Invalidate();
}

void TXCustomLabel::UpdateStyleMode()
{
    TCustomStyleServices* Style = ControlSkin()->StyleServices();
    // FStyled is true only when the skin has style services and they are enabled.
    FStyled = Style && Style->Enabled();
    // A styled label lets the style's background through; a plain one keeps
    // the transparency it was given.
    if (FStyled)
        SetTransparent(true);
}

void TXCustomLabel::CMStyleChanged(TMessage& Message)
{
    UpdateStyleMode();
    Invalidate();
}

void TXCustomLabel::DrawLabelText(const String& Text, Cardinal Flags, TRect& Rect)
{
    TCustomStyleServices* Style = ControlSkin()->StyleServices();
    // The canvas colour comes from the style, not from the label's own font, with a separate
    // colour for disabled labels.
    Canvas()->Font()->SetColor(Style->GetStyleFontColor(FEnabled ? sfTextLabelNormal : sfTextLabelDisabled));
    Canvas()->DrawText(Text, Rect, Flags);
}

void TXCustomLabel::DoDrawText(TRect& Rect, Cardinal Flags)
{
    // Measuring (DT_CALCRECT) always takes the inherited path, so a label measures the same styled
    // or not; only the actual drawing is styled.
    if (FStyled && !(Flags & DT_CALCRECT)) {
        Canvas()->SetFont(FFont.get());
        DrawLabelText(FText, Flags, Rect);
        return;
    }
    inherited::DoDrawText(Rect, Flags);
}

void TXCustomLabel::SetVerticalAutoSize(bool Value)
{
    if (FVerticalAutoSize == Value)
        return;
    FVerticalAutoSize = Value;
    AdjustBounds();
    Invalidate();
}

void TXCustomLabel::AdjustBounds()
{
    // While reading state, or with neither kind of autosize on, the bounds stay as they are.
    if (FControlState.Contains(csReadingState) || (!FAutoSize && !FVerticalAutoSize))
        return;
    TRect R = ClientRect();
    // The text is measured within the current client rectangle, so word wrapping breaks at the
    // present width.
    DoDrawText(R, DT_CALCRECT | DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0));
    if (FVerticalAutoSize) {
        // Vertical autosize keeps left, top and width and takes only the measured height.
        SetBounds(FLeft, FTop, FWidth, R.Bottom);
        return;
    }
    Integer X = FLeft;
    // A right-justified label keeps its right edge: width 100 and a measured width of 60 move the
    // left edge 40 pixels right.
    if (FAlignment == taRightJustify)
        X += FWidth - R.Right;
    SetBounds(X, FTop, R.Right, R.Bottom);
}

void TXCustomLabel::CMMouseEnter(TMessage& Message)
{
    FHot = true;
    X_INHERITED_MESSAGE(Message);
}

void TXCustomLabel::CMMouseLeave(TMessage& Message)
{
    FHot = false;
    X_INHERITED_MESSAGE(Message);
}

// ---- TXEffectLabel ----

void TXEffectLabel::SetShadowColor(TColor Value)
{
    if (FShadowColor == Value)
        return;
    FShadowColor = Value;
    Invalidate();
}

void TXEffectLabel::SetShadowDistance(Integer Value)
{
    if (FShadowDistance == Value)
        return;
    FShadowDistance = Value;
    AdjustBounds();
    Invalidate();
}

void TXEffectLabel::DoDrawText(TRect& Rect, Cardinal Flags)
{
    // The shadow is drawn before the text so the text lands on top; it is skipped when disabled,
    // at distance 0 and while measuring.
    if (FShadowDistance != 0 && FEnabled && !(Flags & DT_CALCRECT)) {
        // The shadow is offset by the same amount right and down; a negative distance moves it up
        // and left.
        TRect Shadow { Rect.Left + FShadowDistance, Rect.Top + FShadowDistance, Rect.Right + FShadowDistance,
            Rect.Bottom + FShadowDistance };
        Canvas()->SetFont(FFont.get());
        Canvas()->Font()->SetColor(FShadowColor);
        Canvas()->DrawText(FText, Shadow, Flags);
    }
    inherited::DoDrawText(Rect, Flags);
}

void TXEffectLabel::AdjustBounds()
{
    // This repeats the base check so that the growth below is added only after the base has just
    // measured; otherwise each call would grow the label again.
    if (FControlState.Contains(csReadingState) || (!FAutoSize && !VerticalAutoSize()))
        return;
    inherited::AdjustBounds();
    if (FShadowDistance == 0)
        return;
    // Example: distance 3 and measured text of 60x16 give 63x19; a right-justified label also
    // moves left by 3 so its right edge stays. Under vertical autosize only the height grows.
    const Integer Grow = VerticalAutoSize() ? 0 : FShadowDistance;
    const Integer Left = FAlignment == taRightJustify ? FLeft - Grow : FLeft;
    SetBounds(Left, FTop, FWidth + Grow, FHeight + FShadowDistance);
}

// ---- TXLinkLabel ----

void TXLinkLabel::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    TakeLinkFont();
}

void TXLinkLabel::Loaded()
{
    inherited::Loaded();
    TakeLinkFont();
}

void TXLinkLabel::ChangeScale(Integer M, Integer D)
{
    inherited::ChangeScale(M, D);
    TakeLinkFont();
}

void TXLinkLabel::TakeLinkFont()
{
    // When the shared font exists the label takes it; the link colour is set either way. Calling
    // this from Create, Loaded and ChangeScale applies it again after streaming or scaling has
    // replaced the font.
    if (TFont* Link = SharedFonts(6))
        SetFont(Link);
    UpdateLinkColor();
}

void TXLinkLabel::UpdateLinkColor()
{
    TCustomStyleServices* Style = ControlSkin()->StyleServices();
    // Without a custom style the colour is the shared font's, or clHotLight when there is none.
    TColor Color = SharedFonts(6) ? SharedFonts(6)->Color() : TColor(clHotLight);
    if (Style && !Style->IsSystemStyle()) {
        const TColor Hot = ColorToRGB(Style->GetStyleFontColor(sfCheckBoxTextHot));
        const TColor Normal = ColorToRGB(Style->GetStyleFontColor(sfCheckBoxTextNormal));
        // A grey hot colour (red, green and blue equal, such as 128,128,128) or one identical to
        // the normal colour would not look like a link, so the style's highlight colour is used in
        // its place.
        const bool Grey = GetRValue(Hot) == GetGValue(Hot) && GetGValue(Hot) == GetBValue(Hot);
        Color = Hot == Normal || Grey ? Style->GetSystemColor(clHighlight) : Hot;
    }
    FFont->SetColor(Color);
}

void TXLinkLabel::DoDrawText(TRect& Rect, Cardinal Flags)
{
    if (!(Flags & DT_CALCRECT))
        UpdateLinkColor();
    TCustomLabel::DoDrawText(Rect, Flags);
}

void TXLinkLabel::Click()
{
    if (!FLink.empty()) {
        // Opened, never started: a link from a design or a download may
        // name a program.
        if (FLink.find(u'@') != String::npos)
            QVSystem()->MailTo(FLink);
        else
            OpenDocument(FLink);
    } else if (FActionCode != 0) {
        if (TXAppEngine* Engine = GetAppEngine()) {
            // Posting the notification can lead to this label being freed; the watch notices that,
            // and the method returns before touching the label again.
            TLifeWatch Watch(FLife);
            Engine->PostNotification(CreateActionNotification(New<TXActionAspect>(FActionCode)).Get());
            if (Watch.Freed())
                return;
        }
    }
    // This is reached with neither a link nor an action code, and after a posted action that left
    // the label alive.
    inherited::Click();
}

void TXLinkLabel::MouseEnterLeave(bool Enter)
{
    // At design time the font style is not toggled.
    if (ComponentState().Contains(csDesigning))
        return;
    TFontStyles Style = FFont->Style();
    Style = Enter ? Style | StyleBit(fsUnderline) : Style & ~StyleBit(fsUnderline);
    FFont->SetStyle(Style);
    // The font change message makes the label react to the new style, just as for any other font
    // change.
    Perform(CM_FONTCHANGED);
}

void TXLinkLabel::CMMouseEnter(TMessage& Message)
{
    MouseEnterLeave(true);
    X_INHERITED_MESSAGE(Message);
}

void TXLinkLabel::CMMouseLeave(TMessage& Message)
{
    MouseEnterLeave(false);
    X_INHERITED_MESSAGE(Message);
}

// ---- TXDividerLabel ----

void TXDividerLabel::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // With AutoSize off the divider keeps the width it is given, and the line fills the space up
    // to it.
    SetAutoSize(false);
}

void TXDividerLabel::Paint()
{
    inherited::Paint();
    TRect Text = ClientRect();
    // The caption is only measured here, to find where the line starts.
    DoDrawText(Text, DrawTextFlags() | DT_CALCRECT);
    TRect Line;
    if (FText.empty()) {
        // With no text a 2-pixel line spans the full width at mid height: a height of 20 gives
        // rows 9 to 11.
        const Integer Y = FHeight / 2;
        Line = { 0, Y - 1, FWidth, Y + 1 };
    } else {
        const Integer Y = Text.Height() / 2;
        // With text the line starts ScaledSizes[6] past the text's end and is centred on the
        // text's height.
        Line = { Text.Right + ScaledSizes[6], Y - 1, FWidth, Y + 1 };
    }
    // When the text reaches the width or beyond, the line is empty and nothing is drawn.
    if (Line.IsEmpty())
        return;
    TCustomStyleServices* Style = ControlSkin()->StyleServices();
    // The system style or an enabled custom style draws a styled divider; otherwise a plain line
    // in the label's colour.
    if (Style && (Style->IsSystemStyle() || Style->Enabled()))
        DrawStyledDivider(Canvas(), Style, Line);
    else
        DrawColorDivider(Canvas(), ColorToRGB(FColor), Line);
}

// ---- notifications ----

IPtr<IXNotification> CreateActionNotification(TXActionAspect* Aspect)
{
    return NewNotification(Aspect, nullptr);
}

IPtr<IXNotification> CreateFormActionNotification(TCustomForm* Form, TXActionAspect* Aspect)
{
    // This variant attaches Form to the notification, while CreateActionNotification passes null.
    return NewNotification(Aspect, Form);
}

// ---- composer factories ----

namespace {

// Makes a label of class T in Container at the cursor (5 pixels lower,
// scaled when the composer is) with the skin name.
template<class T>
T* NewComposedLabel(IXComposer* Composer, TWinControl* Container, const TPoint& Cursor, const String& SkinName)
{
    T* Label = New<T>(nullptr);
    Label->ControlSkin()->SetSkinName(SkinName);
    Label->SetParent(Container);
    Label->SetLeft(Cursor.X);
    // The cursor itself is not moved here; the label sits 5 pixels below it, or ScaledSizes[5]
    // when the composer scales.
    Label->SetTop(Cursor.Y + (Composer->GetScaled() ? Integer(ScaledSizes[5]) : 5));
    return Label;
}

}

void TXComposableLabel::Create(const String& Text, TFont* Font)
{
    inherited::Create();
    FText = Text;
    FFont = Font;
}

TControl* TXComposableLabel::CreateControl(IXComposer* Composer, TWinControl* Container, TPoint& Cursor,
    const String& SkinName)
{
    auto* Label = NewComposedLabel<TXLabel>(Composer, Container, Cursor, SkinName);
    // The trailing space is part of the caption and so of Width, which leaves a gap before
    // whatever comes next at the advanced cursor.
    Label->SetCaption(FText + u" ");
    if (FFont)
        Label->SetFont(FFont);
    Cursor.X += Label->Width();
    return Label;
}

void TXComposableLabels::Create(const String& Text, TFont* Font)
{
    inherited::Create();
    FText = Text;
    FFont = Font;
}

TControl* TXComposableLabels::Compose(IXComposer* Composer, const String& SkinName, TPoint& Cursor)
{
    if (!Composer || !Composer->GetContainer())
        return nullptr;
    TStringList* Lines = New<TStringList>();
    // Hold frees the list whenever Compose returns.
    TOwnedPtr<TStringList> Hold(Lines);
    Lines->SetText(FText);
    for (Integer I = 0; I < Lines->Count(); ++I) {
        // NewLine comes between lines, never before the first; text with no lines adds nothing.
        // The labels are made by the composer through Add, so Compose always returns null.
        if (I > 0)
            Composer->NewLine();
        // The IPtr keeps the factory alive for the duration of Add.
        IPtr<IXComposableControlFactory> Line(New<TXComposableLabel>(Lines->Strings(I), FFont));
        Composer->Add(Line.Get());
    }
    return nullptr;
}

void TXComposableLinkLabel::Create(const String& Text, const String& Link, Integer ActionCode)
{
    inherited::Create();
    FText = Text;
    FLink = Link;
    FActionCode = ActionCode;
}

TControl* TXComposableLinkLabel::CreateControl(IXComposer* Composer, TWinControl* Container, TPoint& Cursor,
    const String& SkinName)
{
    auto* Label = NewComposedLabel<TXLinkLabel>(Composer, Container, Cursor, SkinName);
    Label->SetCaption(FText + u" ");
    Label->SetLink(FLink);
    Label->SetActionCode(FActionCode);
    Label->SetCursor(crHandPoint);
    Cursor.X += Label->Width();
    return Label;
}

void TXComposableDividerLabel::Create(const String& Text, Integer Width)
{
    inherited::Create();
    FText = Text;
    FWidth = Width;
}

TControl* TXComposableDividerLabel::CreateControl(IXComposer* Composer, TWinControl* Container, TPoint& Cursor,
    const String& SkinName)
{
    auto* Label = NewComposedLabel<TXDividerLabel>(Composer, Container, Cursor, SkinName);
    // No trailing space is added, and with AutoSize off the cursor advances by exactly FWidth.
    Label->SetCaption(FText);
    Label->SetWidth(FWidth);
    Cursor.X += Label->Width();
    return Label;
}
