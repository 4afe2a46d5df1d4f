/*
 * Tests how an observable component picks the engine that hosts its notifications and how its
 * subscriptions behave. Broadcast and SendNotification reach subscribers at once, while
 * PostNotification queues on the host engine and arrives only when the Windows message queue is
 * pumped, which is why the fixture pumps in SetUp and TearDown and tests pump before checking
 * posted ids. TActionLog records the action ids handed to it. TEngineOwner answers engine queries
 * with its own TXEngine and subscribes its log to observable children on insertion. TKeeperChild
 * subscribes through a keeper that it drops in its destructor.
 */
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XSpark.Classes.h"
#include <gtest/gtest.h>
#include <vector>

using XCore::Engine::TXEngine;

namespace {

class TActionLog : public TObject {
public:
    std::vector<Integer> Got;
    // The static_cast assumes the aspect is a TXActionAspect, which holds for every notification
    // these tests send.
    void On(IXNotification* N) { Got.push_back(static_cast<TXActionAspect*>(N->GetAspect())->ActionID); }
    TXNotificationHandler Handler() { return TXNotificationHandler::Of<&TActionLog::On>(this); }
};

IPtr<IXNotification> Action(Integer Id)
{
    return NewNotification(New<TXActionAspect>(Id));
}

// An owner that is an engine as far as queries go, the way a form answers
// for the engine it carries. It subscribes to each observable component it
// is given, as soon as it is told of it.
class TEngineOwner : public TComponent {
    X_CLASS(TEngineOwner, TComponent)
public:
    void Create(TComponent* AOwner) override
    {
        // The engine exists before inherited::Create runs, so GetInterface has an engine to
        // forward to from then on.
        FEngine = New<TXEngine>(u"owner");
        inherited::Create(AOwner);
    }
    ~TEngineOwner() override { FreeAndNil(FEngine); }
    bool GetInterface(const TGUID& IID, void** Obj) override
    {
        // A component that asks its owner for IXEngine gets this carried engine rather than the
        // application engine, as the second test checks.
        if (IID == IXEngine::IID)
            return FEngine->GetInterface(IID, Obj);
        return inherited::GetInterface(IID, Obj);
    }
    TXEngine* Engine() const { return FEngine; }
    TActionLog Log;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        inherited::Notification(AComponent, Operation);
        // Only observable components are hooked. On insertion Log subscribes to action aspects; on
        // any other operation every subscription of Log on that component ends, so Log is not left
        // subscribed to a component that has left the owner.
        if (auto* C = DynamicCast<TXObservableComponent>(AComponent)) {
            if (Operation == opInsert)
                C->Subscribe(TXActionAspect::StaticClass(), Log.Handler());
            else
                C->UnsubscribeComponent(&Log);
        }
    }

private:
    TXEngine* FEngine = nullptr;
};

// A component that holds a keeper on its owner's observable and ends that
// subscription itself when it goes.
class TKeeperChild : public TComponent {
    X_CLASS(TKeeperChild, TComponent)
public:
    void Create(TComponent* AOwner) override
    {
        inherited::Create(AOwner);
        // Assumes the owner is a TXObservableComponent. The lambda runs only if the observable
        // ends the subscription first, and counts that in the static Detached.
        static_cast<TXObservableComponent*>(AOwner)->SubscribeAllKeeper(
            Keeper, [](TObject*) { ++Detached; }, Log.Handler());
    }
    // Dropping the keeper ends the subscription from the child's side, so when the owning
    // observable frees this child, Detached stays 0.
    ~TKeeperChild() override { Keeper = nullptr; }
    IPtr<IXObserverKeeper> Keeper;
    TActionLog Log;
    static inline int Detached = 0;
};

class ObservableComponent : public testing::Test {
protected:
    void SetUp() override { Pump(); }
    void TearDown() override { Pump(); }
    static void Pump()
    {
        MSG Msg;
        // Dispatches every pending message, which is how posted notifications reach subscribers;
        // it stops at WM_QUIT without dispatching it.
        while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE) && Msg.message != WM_QUIT)
            DispatchMessage(&Msg);
    }
    static TObject* HostOf(TXObservableComponent* C) { return InterfaceToObject(C->Observable()->GetHost()); }

    TManualClock Clock;
    TActionLog Log;
};

}

X_REGISTER_CLASS(TEngineOwner)
X_REGISTER_CLASS(TKeeperChild)

TEST_F(ObservableComponent, WithoutAnEngineOwnerTheApplicationEngineCarriesItsPosts)
{
    TOwnedPtr<TComponent> PlainOwner(New<TComponent>(nullptr));
    // Runs once with no owner and once with a plain TComponent owner; neither answers IXEngine, so
    // both fall back to the application engine.
    for (TComponent* Owner : { static_cast<TComponent*>(nullptr), PlainOwner.get() }) {
        TOwnedPtr<TXObservableComponent> Comp(New<TXObservableComponent>(Owner));
        ASSERT_NE(GetAppEngine(), nullptr);
        EXPECT_EQ(HostOf(Comp.get()), GetAppEngine());

        // Subscribed through the interface the component answers.
        IPtr<IXObservable> Obs = Supports<IXObservable>(Comp.get());
        ASSERT_TRUE(Obs);
        EXPECT_EQ(Obs->GetObservableContainer(), Comp.get());
        EXPECT_EQ(Comp->Observable()->GetContainer(), Comp.get());
        Obs->Subscribe(TXActionAspect::StaticClass(), Log.Handler());

        Comp->Broadcast(Action(1).Get());
        Comp->SendNotification(Action(2).Get());
        Comp->PostNotification(Action(3).Get());
        // Ids 1 and 2 arrived synchronously; the post (3) arrives only after Pump.
        EXPECT_EQ(Log.Got, (std::vector<Integer> { 1, 2 }));
        Pump();
        EXPECT_EQ(Log.Got, (std::vector<Integer> { 1, 2, 3 }));

        // Unsubscribing by the log object removes its handler, so 4 is not recorded; Got is
        // cleared for the next pass of the loop.
        Obs->UnsubscribeComponent(&Log);
        Comp->Broadcast(Action(4).Get());
        EXPECT_EQ(Log.Got.size(), 3u);
        Log.Got.clear();
    }
}

TEST_F(ObservableComponent, AnOwnerThatIsAnEngineHostsItAndMaySubscribeOnInsertion)
{
    TOwnedPtr<TEngineOwner> Owner(New<TEngineOwner>(nullptr));
    TXObservableComponent* Comp = New<TXObservableComponent>(Owner.get());
    EXPECT_EQ(HostOf(Comp), Owner->Engine());

    Comp->PostNotification(Action(5).Get());
    // The post waits on the owner's engine queue, not the application's, until pumped.
    EXPECT_EQ(Owner->Engine()->Queue()->Count(), 1);
    EXPECT_EQ(GetAppEngine()->Queue()->Count(), 0);
    EXPECT_TRUE(Owner->Log.Got.empty());
    Pump();
    EXPECT_EQ(Owner->Log.Got, std::vector<Integer> { 5 });
    Comp->Free();
}

TEST_F(ObservableComponent, FreeingWithLiveSubscriptionsDropsPostsAndDetachesKeepers)
{
    TXObservableComponent* Comp = New<TXObservableComponent>(nullptr);
    Comp->Subscribe(TXActionAspect::StaticClass(), Log.Handler());
    std::vector<TObject*> Containers;
    IPtr<IXObserverKeeper> Keeper;
    TActionLog KeptLog;
    Comp->SubscribeKeeper(
        TXActionAspect::StaticClass(), Keeper, [&](TObject* Container) { Containers.push_back(Container); },
        KeptLog.Handler());
    TKeeperChild::Detached = 0;
    // Comp owns the child, so it frees it during its own Free.
    auto* Child = New<TKeeperChild>(Comp);

    Comp->Broadcast(Action(6).Get());
    EXPECT_EQ(Child->Log.Got, std::vector<Integer> { 6 });
    Comp->PostNotification(Action(7).Get());
    TObject* Gone = Comp;
    // Action 7 was posted but Comp is freed before any pump, so neither log gets it, as the checks
    // after Pump below show.
    Comp->Free();

    // The owned child ended its own subscription before the observable went.
    EXPECT_EQ(TKeeperChild::Detached, 0);
    // The plain keeper's detach callback ran once, with the freed component as its container.
    EXPECT_EQ(Containers, std::vector<TObject*> { Gone });
    Keeper = nullptr; // ends nothing now
    Pump();
    EXPECT_EQ(Log.Got, std::vector<Integer> { 6 });
    EXPECT_EQ(KeptLog.Got, std::vector<Integer> { 6 });
    EXPECT_EQ(Containers.size(), 1u);
}
