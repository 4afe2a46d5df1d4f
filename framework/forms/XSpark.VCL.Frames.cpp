/*
 * Gives the newer frame base its behaviour. Descendants fill the InitFrame, FrameShown,
 * FrameHidden, FrameResized, LanguageChanged and DoneFrame hooks, and the frame broadcasts shown,
 * hidden and destroying notifications on itself. Each step that runs descendant code is guarded by
 * a TLifeWatch, and a freed frame ends the method. Notifications from objects the frame observes
 * are re-broadcast, action ones through the overridable ProcessAction. TXPopupFrame turns the
 * frame into a shadowed pop-up window that never takes activation.
 */
#include "framework/forms/XSpark.VCL.Frames.h"
#include "framework/core/XCore.Classes.h"
#include "framework/core/XCore.Interfaces.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XForms.h"

X_REGISTER_CLASS(TXCustomFrame)
X_REGISTER_CLASS(TXPopupFrame)

// Found by name by those that fill a frame with data (wizard page states).
X_PUBLISHED(TXCustomFrame)
{
    X_METHOD(ProcessInitDataNotification);
    X_METHOD(ProcessUpdateDataNotification);
}

X_MESSAGES(TXPopupFrame)
{
    X_MESSAGE(WM_MOUSEACTIVATE, WMMouseActivate);
}

void TXCustomFrame::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Lets the frame hold child controls. InitFrame runs here in Create, before AfterConstruction,
    // unlike the form's InitForm.
    FControlStyle.Include(csAcceptsControls);
    InitFrame();
}

void TXCustomFrame::AfterConstruction()
{
    inherited::AfterConstruction();
    RegisterLanguageListener(TXAnyProcedure::Method<&TXCustomFrame::LanguageChanged>(this));
}

void TXCustomFrame::BeforeDestruction()
{
    UnregisterLanguageListener(TXAnyProcedure::Method<&TXCustomFrame::LanguageChanged>(this));
    // Unlike the form, the frame sends the destroying notification at design time too.
    Broadcast(NewNotification(New<TXDestroyingAspect>(), this).Get());
    DoneFrame();
    inherited::BeforeDestruction();
}

void TXCustomFrame::SetName(const String& NewName)
{
    inherited::SetName(AcceptedComponentName(this, NewName));
}

void TXCustomFrame::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    if (!AParent)
        return;
    TLifeWatch Watch(LifeMark());
    // Gaining a parent re-captions the frame and, if it is visible, counts as being shown; losing
    // one does neither.
    LanguageChanged();
    if (!Watch.Freed() && Visible())
        FrameShown();
}

void TXCustomFrame::ScaleToScreen()
{
    ScaleBy(Screen->PixelsPerInch(), 96);
}

bool TXCustomFrame::Tell(TXCustomAspect* Aspect)
{
    TLifeWatch Watch(LifeMark());
    Broadcast(NewNotification(Aspect, this).Get());
    return !Watch.Freed();
}

void TXCustomFrame::WndProc(TMessage& Message)
{
    // The frame tells of a change of its visibility before the change
    // reaches its window.
    if (Message.Msg == CM_VISIBLECHANGED && !ComponentState().Contains(csDesigning)) {
        TLifeWatch Watch(LifeMark());
        // A nonzero WParam means the frame is becoming visible. A frame freed by its hook or by
        // the report never passes the message to the inherited handler.
        if (Message.WParam) {
            FrameShown();
            if (Watch.Freed() || !Tell(New<TXShownAspect>()))
                return;
        } else {
            FrameHidden();
            if (Watch.Freed() || !Tell(New<TXHiddenAspect>()))
                return;
        }
    }
    inherited::WndProc(Message);
}

void TXCustomFrame::Resize()
{
    TLifeWatch Watch(LifeMark());
    FrameResized();
    if (!Watch.Freed())
        inherited::Resize();
}

void TXCustomFrame::ProcessAction(IXNotification* Notification)
{
    Broadcast(Notification);
}

void TXCustomFrame::Relay(IXNotification* Notification)
{
    Broadcast(Notification);
}

void TXCustomFrame::ObserveTopic(IXObservable* Observable, const String& Topic, TClass AspectClass)
{
    // Only an exact TXActionAspect subscription goes through the overridable ProcessAction; every
    // other class goes through Relay.
    if (AspectClass == TXActionAspect::StaticClass())
        Observable->SubscribeTopic(Topic, AspectClass, TXNotificationHandler::Of<&TXCustomFrame::ProcessAction>(this));
    else
        Observable->SubscribeTopic(Topic, AspectClass, TXNotificationHandler::Of<&TXCustomFrame::Relay>(this));
}

void TXCustomFrame::Observe(IXObservable* Observable, TClass AspectClass)
{
    if (AspectClass == TXActionAspect::StaticClass())
        Observable->Subscribe(AspectClass, TXNotificationHandler::Of<&TXCustomFrame::ProcessAction>(this));
    else
        Observable->Subscribe(AspectClass, TXNotificationHandler::Of<&TXCustomFrame::Relay>(this));
}

void TXPopupFrame::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // The style is replaced, not extended, so any inherited style bit is dropped. The tool-window
    // style keeps the pop-up off the task bar.
    Params.Style = WS_POPUP | WS_CLIPCHILDREN;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClass.style |= CS_SAVEBITS | CS_DROPSHADOW;
}

void TXPopupFrame::WMMouseActivate(TMessage& Message)
{
    // The click is still delivered; only activation is refused, so the focused window keeps focus.
    Message.Result = MA_NOACTIVATE;
}
