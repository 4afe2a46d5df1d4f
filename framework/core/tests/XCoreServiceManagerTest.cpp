/*
 * Tests the service manager's class-keyed registry and its GUID-keyed interface registry. An
 * object registered under a base class is also found by a lookup on its own class; a new
 * registration frees the owned object it replaces along with every entry that led to it, and
 * destroying the manager frees owned objects and releases interface references. TBaseService
 * reports its destruction through a flag the test owns.
 */
#include "framework/core/XCore.ServiceManager.h"
#include <gtest/gtest.h>

namespace {

class TBaseService : public TObject {
    X_CLASS(TBaseService, TObject)
public:
    // Points at a test-local bool, so the object must be freed while that bool is still alive.
    bool* Freed = nullptr;
    ~TBaseService() override
    {
        if (Freed)
            *Freed = true;
    }
};

class TClientService : public TBaseService {
    X_CLASS(TClientService, TBaseService)
};

struct IProbeService : IInterface {
    X_GUID("{5B0E0F7A-3C1D-4E55-9A0B-6D2E8C4F1A21}")
};

class TProbeService : public TInterfacedObject, public IProbeService {
    X_CLASS(TProbeService, TInterfacedObject)
    X_INTERFACES(TProbeService, IProbeService)
    X_FORWARD_IINTERFACE(TInterfacedObject)
};

struct IOtherService : IInterface {
    X_GUID("{5B0E0F7A-3C1D-4E55-9A0B-6D2E8C4F1A22}")
};

// Creates a service and wires its Freed flag before the manager receives it.
template<class T>
T* NewService(bool* Freed)
{
    T* S = New<T>();
    S->Freed = Freed;
    return S;
}

class Services : public testing::Test {
protected:
    // Each test gets a fresh manager; tests reset it early to check what its destruction frees.
    TOwnedPtr<TXServiceManager> Manager { New<TXServiceManager>() };
};

}

X_REGISTER_CLASS(TBaseService)
X_REGISTER_CLASS(TClientService)
X_REGISTER_CLASS(TProbeService)

TEST_F(Services, ADescendantReplacesAndFreesTheServiceBefore)
{
    bool OldFreed = false, NewFreed = false;
    TBaseService* Old = NewService<TBaseService>(&OldFreed);
    Manager->SetService<TBaseService>(Old);
    Manager->Own(Old);
    EXPECT_EQ(Manager->GetService<TBaseService>(), Old);
    // Old is only a TBaseService, so a lookup on the descendant finds nothing.
    EXPECT_EQ(Manager->GetService<TClientService>(), nullptr);

    TClientService* Client = NewService<TClientService>(&NewFreed);
    Manager->SetService<TBaseService>(Client);
    Manager->Own(Client);
    // Replacing the registration freed the owned Old object.
    EXPECT_TRUE(OldFreed);
    EXPECT_EQ(Manager->GetService<TBaseService>(), Client);
    // Client is found under its base registration and under its own class.
    EXPECT_EQ(Manager->GetService<TClientService>(), Client);

    Manager.reset();
    EXPECT_TRUE(NewFreed);
}

TEST_F(Services, TheRegisteredObjectAgainChangesNothing)
{
    bool Freed = false;
    TClientService* Client = NewService<TClientService>(&Freed);
    Manager->SetService<TBaseService>(Client);
    Manager->Own(Client);
    // Setting the same object again must not free it, though the manager owns it.
    Manager->SetService<TBaseService>(Client);
    EXPECT_FALSE(Freed);
    EXPECT_EQ(Manager->GetService<TBaseService>(), Client);
    EXPECT_EQ(Manager->GetService<TClientService>(), Client);

    // Freed points into this body: the manager goes while it is there.
    Manager.reset();
    EXPECT_TRUE(Freed);
}

TEST_F(Services, RemovingAServiceDropsEveryEntryLeadingToIt)
{
    bool FirstFreed = false, SecondFreed = false;
    TClientService* First = NewService<TClientService>(&FirstFreed);
    Manager->SetService<TBaseService>(First);
    Manager->Own(First);
    // Registering under the class itself frees the first object, which
    // the base type led to as well.
    TClientService* Second = NewService<TClientService>(&SecondFreed);
    Manager->SetService<TClientService>(Second);
    Manager->Own(Second);
    EXPECT_TRUE(FirstFreed);
    // The base entry led to First, so it went with it; only the new TClientService entry remains.
    EXPECT_EQ(Manager->GetService<TBaseService>(), nullptr);
    EXPECT_EQ(Manager->GetService<TClientService>(), Second);

    Manager->RemoveService<TClientService>();
    // Removing an owned service frees it.
    EXPECT_TRUE(SecondFreed);
    EXPECT_EQ(Manager->GetService<TClientService>(), nullptr);
}

TEST_F(Services, InterfacesByGuid)
{
    EXPECT_FALSE(Manager->GetInterface<IProbeService>());
    IPtr<IProbeService> A = NewIntf<IProbeService, TProbeService>();
    IPtr<IProbeService> B = NewIntf<IProbeService, TProbeService>();
    Manager->RegisterInterface(IProbeService::IID, A.Get());
    EXPECT_EQ(Manager->GetInterface<IProbeService>(), A);
    // A second registration under the same GUID replaces the first.
    Manager->RegisterInterface(IProbeService::IID, B.Get());
    EXPECT_EQ(Manager->GetInterface<IProbeService>(), B);
    // Stored under a GUID it does not answer: nothing comes back.
    Manager->RegisterInterface(IOtherService::IID, A.Get());
    EXPECT_FALSE(Manager->GetInterface<IOtherService>());

    auto* Object = static_cast<TProbeService*>(InterfaceToObject(B.Get()));
    // The manager held one reference to B; destroying it must release exactly that one.
    const Integer Held = Object->RefCount();
    Manager.reset();
    EXPECT_EQ(Object->RefCount(), Held - 1);
}
