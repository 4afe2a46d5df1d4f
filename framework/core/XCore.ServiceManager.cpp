/*
 * Keeps shared services in four tables created in Init: interfaces by GUID, objects by class,
 * links from a registered type to the object's own class, and the owned objects. SetService and
 * RemoveService keep the object and link tables in step, so removing a type also removes its alias
 * under the object's class and every other entry that leads to the same object.
 */
#include "framework/core/XCore.ServiceManager.h"

X_REGISTER_CLASS(TXServiceManager)

void TXServiceManager::Init()
{
    inherited::Init();
    FInterfaces.reset(New<TXLitePairs<TGUID, IPtr<IInterface>>>());
    FInstances.reset(New<TXLitePairs<TClass, TObject*>>());
    FLinks.reset(New<TXLitePairs<TClass, TClass>>());
    FOwned.reset(New<TXCustomObjectList>());
}

TXServiceManager::~TXServiceManager()
{
    // The lookups go first, so nothing points at a service being freed.
    FInstances.reset();
    FLinks.reset();
    FOwned.reset();
    FInterfaces.reset();
}

void TXServiceManager::RegisterInterface(const TGUID& Guid, IInterface* Service)
{
    FInterfaces->SetValue(Guid, IPtr<IInterface>(Service));
}

IPtr<IInterface> TXServiceManager::FindInterface(const TGUID& Guid) const
{
    return FInterfaces->GetValue(Guid);
}

void TXServiceManager::SetService(TClass Type, TObject* Service)
{
    // Without this early return, RemoveService would first drop the object from the tables and
    // from the owned list.
    if (GetService(Type) == Service)
        return;
    RemoveService(Type);
    FInstances->SetValue(Type, Service);
    TClass Class = Service ? Service->ClassType() : nullptr;
    // The alias goes in only when the object's class is not a key already; a TXAppClientService
    // registered under TXAppVersionService stores both keys and links the first to the second.
    if (Class && Class != Type && FInstances->IndexOfKey(Class) < 0) {
        FInstances->Add(Class, Service);
        FLinks->SetValue(Type, Class);
    }
}

void TXServiceManager::RemoveService(TClass Type)
{
    TObject* Service = GetService(Type);
    FInstances->Remove(Type);
    // A link means this type added an alias under the object's class, and that alias goes with it.
    const Integer Link = FLinks->IndexOfKey(Type);
    if (Link >= 0) {
        FInstances->Remove(FLinks->Items(Link).Value);
        FLinks->Delete(Link);
    }
    if (!Service)
        return;
    // Every other entry that leads to the object goes too, and with it
    // the links of those entries: nothing may find it once it is freed.
    for (Integer I = FInstances->Count() - 1; I >= 0; --I)
        if (FInstances->Items(I).Value == Service)
            FInstances->Delete(I);
    // Links whose type no longer has an entry are dropped.
    for (Integer I = FLinks->Count() - 1; I >= 0; --I)
        if (FInstances->IndexOfKey(FLinks->Items(I).Key) < 0)
            FLinks->Delete(I);
    FOwned->Remove(Service);
}

TObject* TXServiceManager::GetService(TClass Type) const
{
    return FInstances->GetValue(Type);
}

void TXServiceManager::Own(TObject* Service)
{
    if (Service)
        FOwned->AddUnique(Service);
}
