/*
 * Edit and track bar controls for the newer dialogs. The edit subscribes through FollowAspect,
 * keeping one keeper per subscription until destruction, and tells its text after each change. A
 * text coming in while the edit's own observers are being notified is ignored, which ends echo
 * loops. The track bar clamps its thumb on button release or focus loss. With a styled theme it
 * answers custom-draw notifications to paint the tics' background and a thin channel itself.
 */
#include "framework/forms/XSpark.VCL.Edits.h"
#include "framework/graphics/XSpark.VCL.Follow.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/Themes.h"
#include "platform/win/Metrics.h"
#include <algorithm>

X_REGISTER_CLASS(TXCustomEdit)
X_REGISTER_CLASS(TXEdit)
X_REGISTER_CLASS(TXTrackBar)

// ---- TXCustomEdit ----

void TXCustomEdit::BeforeDestruction()
{
    // Dropped before the inherited teardown, so the subscriptions end while the edit is still
    // whole.
    FKeepers.clear();
    inherited::BeforeDestruction();
}

void TXCustomEdit::WndProc(TMessage& Message)
{
    // At design time, or when the control does its own styled painting, every message goes
    // straight to the inherited handler.
    if (!ComponentState().Contains(csDesigning) && !ControlStyle().Contains(csOverrideStylePaint) &&
        OfferStyleMessage(this, ControlSkin(), Message))
        return;
    inherited::WndProc(Message);
}

void TXCustomEdit::ObserveTopic(IXObservable* Observable, const String& Topic, TClass AspectClass)
{
    // Any other aspect class is ignored; each accepted call adds one keeper to FKeepers.
    if (Observable && AspectClass == TXStringChangedAspect::StaticClass())
        FollowAspect(Observable, &Topic, AspectClass, TXNotificationHandler::Of<&TXCustomEdit::TextChanged>(this),
            FKeepers);
}

void TXCustomEdit::Observe(IXObservable* Observable, TClass AspectClass)
{
    if (Observable && AspectClass == TXStringChangedAspect::StaticClass())
        FollowAspect(Observable, nullptr, AspectClass, TXNotificationHandler::Of<&TXCustomEdit::TextChanged>(this),
            FKeepers);
}

void TXCustomEdit::TextChanged(IXNotification* Notification)
{
    // The edit's own broadcast coming back round: the text is its own.
    if (ControlSkin()->Observers()->IsNotifying())
        return;
    if (auto* Aspect = DynamicCast<TXStringChangedAspect>(Notification->GetAspect()))
        SetText(Aspect->Value);
}

void TXCustomEdit::Change()
{
    // The inherited change handling can run OnChange, which may free the edit; the watch keeps the
    // tell from reaching a freed object.
    TLifeWatch Watch(LifeMark());
    inherited::Change();
    if (!Watch.Freed())
        TellValue<TXStringChangedAspect>(this, Text());
}

void TXCustomEdit::ReadData(String* Data)
{
    if (Data)
        SetText(*Data);
}

void TXCustomEdit::WriteData(String* Data)
{
    if (Data)
        *Data = Text();
}

// ---- TXTrackBar ----

X_MESSAGES(TXTrackBar)
{
    X_MESSAGE(WM_LBUTTONUP, WMLButtonUp);
    X_MESSAGE(WM_KILLFOCUS, WMKillFocus);
    X_MESSAGE(CN_NOTIFY, CNNotify);
}

void TXTrackBar::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The allowed range starts as the whole bar, Min..Max.
    FMinPosition = Min();
    FMaxPosition = Max();
}

void TXTrackBar::SetMinPosition(Integer Value)
{
    // This only stores the bound; the thumb moves into range at the next button release or focus
    // loss.
    Value = std::max(Value, Min());
    if (Value != FMinPosition)
        FMinPosition = Value;
}

void TXTrackBar::SetMaxPosition(Integer Value)
{
    Value = std::min(Value, Max());
    if (Value != FMaxPosition)
        FMaxPosition = Value;
}

void TXTrackBar::KeepInRange()
{
    if (Position() < FMinPosition)
        SetPosition(FMinPosition);
    else if (Position() > FMaxPosition)
        SetPosition(FMaxPosition);
}

void TXTrackBar::WMLButtonUp(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    // SetPosition runs the bar's change handling, so the bar's existence is checked before the
    // inherited handling.
    KeepInRange();
    if (!Watch.Freed())
        X_INHERITED_MESSAGE(Message);
}

void TXTrackBar::WMKillFocus(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    KeepInRange();
    if (!Watch.Freed())
        X_INHERITED_MESSAGE(Message);
}

void TXTrackBar::DrawParentBackground(const TRect& R)
{
    Canvas()->Brush()->SetColor(Parent() ? Parent()->Color() : Color());
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->FillRect(R);
}

void TXTrackBar::DrawStyledChannel(const TRect& Channel, bool Focused)
{
    const bool Vertical = Orientation() == trVertical;
    const TRect Thumb = ThumbRect();
    const TRect Client = ClientRect();
    // A focused bar's band stops one pixel short of each end.
    const Integer Inset = Focused ? 1 : 0;
    // The band the thumb sweeps: across the bar as the thumb, along it the
    // whole client area.
    const TRect Band = Vertical ? Rect(Thumb.Left, Client.Top + Inset, Thumb.Right, Client.Bottom - Inset)
                                : Rect(Client.Left + Inset, Thumb.Top, Client.Right - Inset, Thumb.Bottom);
    Canvas()->SetClipRect(Band);
    DrawParentBackground(Band);
    // The groove no thicker than three pixels at 96 dpi, centred across.
    const Integer Thickness = MulDiv(3, Screen->PixelsPerInch(), 96);
    TRect Track = Channel;
    if (Vertical) {
        if (Track.Width() > Thickness) {
            Track.Left += (Track.Width() - Thickness) / 2;
            Track.Right = Track.Left + Thickness;
        }
    } else if (Track.Height() > Thickness) {
        Track.Top += (Track.Height() - Thickness) / 2;
        Track.Bottom = Track.Top + Thickness;
    }
    TCustomStyleServices* Style = StyleServices();
    Style->DrawElement(Canvas(), Style->GetElementDetails(Vertical ? teTrackBarTrackVert : teTrackBarTrack), Track);
    Canvas()->ResetClip();
}

void TXTrackBar::CNNotify(TMessage& Message)
{
    auto* Draw = reinterpret_cast<NMCUSTOMDRAW*>(Message.LParam);
    // Default drawing unless a case below chooses otherwise.
    Message.Result = CDRF_DODEFAULT;
    // Without a style that styles controls the platform draws.
    if (Draw->hdr.code != NM_CUSTOMDRAW || !StyleServices()->Enabled())
        return;
    if (Draw->dwDrawStage == CDDS_PREPAINT) {
        // Asks for per-item notifications, which bring the tics and channel items handled below.
        Message.Result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (Draw->dwDrawStage != CDDS_ITEMPREPAINT)
        return;
    const bool ShowsFocus = Focused();
    if (Draw->dwItemSpec == TBCD_TICS) {
        TRect R = ClientRect();
        if (ShowsFocus)
            R = Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
        // Only the background is painted and the result stays default, so the platform draws the
        // tics over it; the thumb is left to the platform as well.
        DrawParentBackground(R);
    } else if (Draw->dwItemSpec == TBCD_CHANNEL) {
        DrawStyledChannel(Rect(Draw->rc.left, Draw->rc.top, Draw->rc.right, Draw->rc.bottom), ShowsFocus);
        // The channel is fully drawn here, so default channel drawing is skipped.
        Message.Result = CDRF_SKIPDEFAULT;
    }
}
