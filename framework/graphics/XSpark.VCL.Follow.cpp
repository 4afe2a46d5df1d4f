/*
 * Subscribes a handler to an aspect, with or without a topic, and keeps any returned keeper so the
 * caller ends the subscription by dropping it.
 */
#include "framework/graphics/XSpark.VCL.Follow.h"

void FollowAspect(IXObservable* Observable, const String* Topic, TClass AspectClass,
    const TXNotificationHandler& Handler, std::vector<IPtr<IXObserverKeeper>>& Keepers)
{
    IPtr<IXObserverKeeper> Keeper;
    const TXKeeperCallback Gone = [](TObject*) {};
    if (Topic)
        Observable->SubscribeTopicKeeper(*Topic, AspectClass, Keeper, Gone, Handler);
    else
        Observable->SubscribeKeeper(AspectClass, Keeper, Gone, Handler);
    if (Keeper)
        Keepers.push_back(Keeper);
}
