// Controls that follow one another's value: a control subscribes to a
// value aspect on another's observable, keeping the token that ends the
// subscription, and tells its own value only while someone listens.
//
//     FollowAspect(Other, nullptr, TXStringChangedAspect::StaticClass(), Handler, FKeepers);
//     TellValue<TXStringChangedAspect>(this, Text());
#pragma once
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/graphics/XSpark.VCL.h"
#include <vector>

// Subscribes Handler to AspectClass on Observable, under Topic when given;
// the token goes to Keepers. The observable may go first: its token then
// ends nothing.
void FollowAspect(IXObservable* Observable, const String* Topic, TClass AspectClass,
    const TXNotificationHandler& Handler, std::vector<IPtr<IXObserverKeeper>>& Keepers);

// Broadcasts a TAspect carrying Value from Control to the observers of its
// control skin, when one of them listens for TAspect.
template<class TAspect, class TControlBase, class TValue>
void TellValue(TXControlOf<TControlBase>* Control, const TValue& Value)
{
    TXControlSkin* Skin = Control->ControlSkin();
    if (!Skin || !Skin->Observers()->HasAspectClass(TAspect::StaticClass()))
        return;
    TOwnedPtr<TAspect> Aspect(MakeOwned<TAspect>());
    Aspect->Value = Value;
    TXNotificationRec Rec;
    Control->Broadcast(Rec.Init(String(), Control, Aspect.get()));
}
