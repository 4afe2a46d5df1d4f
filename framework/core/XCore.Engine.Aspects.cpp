/*
 * Registers the aspect classes and implements the notification objects and the aspects'
 * constructors. Each aspect's Create stores its fields and then calls the inherited Create.
 * AXNotification takes the aspect, topic and sender and chooses its counting mode, while
 * TXNotificationRec is a plain record that answers no interface query. RequestCancel broadcasts a
 * cancel request and, only when no observer handles it, a cancel action.
 */
#include "framework/core/XCore.Engine.Aspects.h"

X_REGISTER_CLASS(TXCustomAspect)
X_REGISTER_CLASS(AXNotification)

void AXNotification::Create(Byte CountMode, const String& ATopic, TObject* ASender, TXCustomAspect* AAspect)
{
    FAspect.reset(AAspect);
    FTopic = ATopic;
    FSender = ASender;
    // Notifications are made on one thread and released on another once
    // they are posted: plain counting is taken as interlocked.
    CreateManaged(CountMode == 1 ? 2 : CountMode);
}

AXNotification::~AXNotification()
{
    // The sender is only forgotten here, never freed.
    FSender = nullptr;
    FAspect.reset();
}

IXNotification* TXNotificationRec::Init(const String& ATopic, TObject* ASender, TXCustomAspect* AAspect)
{
    // Fills the record in place and answers its own address as the interface, so the record must
    // outlive every use of that pointer.
    Topic = ATopic;
    Sender = ASender;
    Aspect = AAspect;
    return this;
}

HRESULT TXNotificationRec::QueryInterface(const TGUID&, void** Obj)
{
    // Every query fails and clears Obj when one is given, so no counted reference can be taken
    // through the record.
    if (Obj)
        *Obj = nullptr;
    return E_NOINTERFACE;
}

Integer DialogActionOf(Integer Action)
{
    // Codes outside 1..10 all map to 0: 11 gives 0, while 4 stays 4.
    return Action >= 1 && Action <= 10 ? Action : 0;
}

X_REGISTER_CLASS(TXAppTerminateAspect)
X_REGISTER_CLASS(TXAppTerminatedAspect)
X_REGISTER_CLASS(TXAppCustomActivateAspect)
X_REGISTER_CLASS(TXAppOpenAspect)
X_REGISTER_CLASS(TXObjectStateAspect)
X_REGISTER_CLASS(TXDestroyingAspect)
X_REGISTER_CLASS(TXSystemAspect)
X_REGISTER_CLASS(TXSystemTimeChangedAspect)
X_REGISTER_CLASS(TXTimeAspect)
X_REGISTER_CLASS(TXTimeExactMinuteAspect)
X_REGISTER_CLASS(TXTimeMinuteAspect)
X_REGISTER_CLASS(TXTimeHourAspect)
X_REGISTER_CLASS(TXTimeDayAspect)
X_REGISTER_CLASS(TXTimeChangedAspect)
X_REGISTER_CLASS(TXTimeTickAspect)
X_REGISTER_CLASS(TXRequestActionAspect)
X_REGISTER_CLASS(TXActionAspect)
X_REGISTER_CLASS(TXChangedAspect)
X_REGISTER_CLASS(TXSizeChangedAspect)
X_REGISTER_CLASS(TXMovingAspect)
X_REGISTER_CLASS(TXMovedAspect)
X_REGISTER_CLASS(TXShownAspect)
X_REGISTER_CLASS(TXHiddenAspect)
X_REGISTER_CLASS(TXFocusChangedAspect)
X_REGISTER_CLASS(TXOperationAspect)
X_REGISTER_CLASS(TXCustomOperationTerminatedAspect)
X_REGISTER_CLASS(TXOperationTerminatedAspect)
X_REGISTER_CLASS(TXProgressAspect)
X_REGISTER_CLASS(TXProgressSectionChangedAspect)
X_REGISTER_CLASS(TXProgressStyleChangedAspect)
X_REGISTER_CLASS(TXProgressChangedAspect)

void TXAppCustomActivateAspect::Create(Integer AParam)
{
    // Param is stored before the inherited Create runs, an order every aspect constructor in this
    // file keeps.
    Param = AParam;
    inherited::Create();
}

void TXAppOpenAspect::Create(Integer AParam)
{
    Param = AParam;
    inherited::Create();
}

void TXTimeExactMinuteAspect::Create(Word AMinOfDay, TDateTime ADateTime)
{
    MinOfDay = AMinOfDay;
    DateTime = ADateTime;
    inherited::Create();
}

void TXTimeTickAspect::Create(bool ATick)
{
    Tick = ATick;
    inherited::Create();
}

void TXRequestActionAspect::Create(Integer AAction, Integer AParam)
{
    Action = AAction;
    Param = AParam;
    // Handled starts false, so a request that no observer answers reads as unhandled.
    Handled = false;
    inherited::Create();
}

void TXActionAspect::Create(const String& AName, Integer AActionID, Integer AParam)
{
    Name = AName;
    ActionID = AActionID;
    Param = AParam;
    inherited::Create();
}

void TXActionAspect::Create(Integer AActionID, Integer AParam)
{
    // The shorter overloads come here with an empty name; the one-argument form passes Param 0.
    Create(String(), AActionID, AParam);
}

void TXActionAspect::Create(Integer AActionID)
{
    Create(String(), AActionID, 0);
}

void TXOperationTerminatedAspect::Create(const String& AName, const TXErrorData& AErrorData)
{
    Name = AName;
    ErrorData = AErrorData;
    inherited::Create();
}

void TXProgressSectionChangedAspect::Create(const String& ASection)
{
    Section = ASection;
    inherited::Create();
}

void TXProgressStyleChangedAspect::Create(Byte AStyle)
{
    Style = AStyle;
    inherited::Create();
}

void TXProgressChangedAspect::Create(Integer APosition)
{
    Position = APosition;
    inherited::Create();
}

// ---- The recovery program's aspects ----

X_REGISTER_CLASS(TXActionCancelAspect)
X_REGISTER_CLASS(TXActionAboutAspect)
X_REGISTER_CLASS(TXActionHelpAspect)
X_REGISTER_CLASS(TXActionPreviousAspect)
X_REGISTER_CLASS(TXActionNextAspect)
X_REGISTER_CLASS(TXRequestActionCancelAspect)
X_REGISTER_CLASS(TXTimeElapsedTicks)
X_REGISTER_CLASS(TXOperationThreadTerminatedAspect)
X_REGISTER_CLASS(TXLogAspect)
X_REGISTER_CLASS(TXLogClearAspect)
X_REGISTER_CLASS(TXLogStringAspect)
X_REGISTER_CLASS(TXAssembleAspect)

bool RequestCancel(IXObservable* Observable, Integer Param)
{
    // Without an observable there is neither a request nor a cancel.
    if (!Observable)
        return false;
    // The request is read after its broadcast: the notification holds it.
    IPtr<IXNotification> Request = NewNotification(New<TXRequestActionCancelAspect>(Param));
    // The aspect is taken before the broadcast so that Handled can be read from that same aspect
    // afterwards, while Request keeps the notification alive.
    auto* Aspect = static_cast<TXRequestActionCancelAspect*>(Request->GetAspect());
    Observable->Broadcast(Request.Get());
    // A handled request stops the cancel: nothing more is broadcast and the answer is false.
    if (Aspect->Handled)
        return false;
    // The cancel action carries the request's Param; its notification is a temporary released once
    // the call returns.
    Observable->Broadcast(NewNotification(New<TXActionCancelAspect>(Param)).Get());
    return true;
}

void TXTimeElapsedTicks::Create(Integer ATicks)
{
    Ticks = ATicks;
    inherited::Create();
}

void TXOperationThreadTerminatedAspect::Create(const String& AName, const TXErrorData& AErrorData)
{
    // The same shape as TXOperationTerminatedAspect: name and error data are copied, then the
    // inherited Create runs.
    Name = AName;
    ErrorData = AErrorData;
    inherited::Create();
}

void TXLogStringAspect::Create(const String& AText)
{
    Text = AText;
    inherited::Create();
}
