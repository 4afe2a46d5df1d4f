/*
 * Wires the recovery engine together. The worker gear owns a worker and rebroadcasts everything it
 * posts. The data gear keeps the user's choices and the results of operations, and the view gear
 * relays the worker's reports and carries actions to the engine. The engine creates the three
 * gears, subscribes the data and view gears' Assemble to TXAssembleAspect, and those handlers
 * subscribe to the worker gear; the worker gear listens for that aspect on its own host. On
 * destruction the engine cuts every subscription between itself and the gears before freeing them.
 */
#include "sorvane/engine/XDR.Engine.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/TypInfo.h"
#include "sorvane/input/XCore.IO.Classes.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/carving/XDR.Work.P.h"
#include <exception>

X_REGISTER_CLASS(TXWorkerGear)

void TXWorkerGear::Create(IPtr<IInterface> AHost, const String& AName)
{
    inherited::Create(AHost, AName);
    FWorker = IPtr<IXWorker>(NewManagedObservable<TXWorker>(Byte(2), AHost));
    // FForwarding records this subscription so that DetachWorker removes it only once.
    FWorker->SubscribeAll(ForwardHandler());
    FForwarding = true;
    // When the host is not observable, no Assemble subscription is made and FAssembler stays null.
    if ((FAssembler = AHost.As<IXObservable>()))
        FAssembler->Subscribe(TXAssembleAspect::StaticClass(), AssembleHandler());
}

void TXWorkerGear::BeforeDestruction()
{
    // Moving FAssembler out clears it, so a second call finds nothing to unsubscribe.
    if (IPtr<IXObservable> Assembler = std::move(FAssembler))
        Assembler->UnsubscribeMethod(AssembleHandler());
    // Forwarding ends before the worker is released, so the worker keeps no handler into this
    // gear.
    DetachWorker();
    FWorker = nullptr;
    inherited::BeforeDestruction();
}

void TXWorkerGear::SetHost(IPtr<IInterface> NewHost)
{
    inherited::SetHost(NewHost);
    // The worker is rehosted only when its object is a TXObservable.
    if (auto* Worker = DynamicCast<TXObservable>(InterfaceToObject(FWorker.Get())))
        Worker->SetHost(NewHost);
}

void TXWorkerGear::DetachWorker()
{
    if (FWorker && FForwarding)
        FWorker->UnsubscribeMethod(ForwardHandler());
    FForwarding = false;
}

void TXWorkerGear::WorkerNotified(IXNotification* Notification)
{
    Broadcast(Notification);
}

void TXWorkerGear::AssembleReceived(IXNotification*)
{
    Assemble();
}

void TXWorkerGear::ResetWorker()
{
    if (!FWorker)
        return;
    // Messages already queued on the worker's host engine are purged first, so reports from the
    // previous run are not delivered after the reset.
    if (auto* Worker = DynamicCast<TXObservable>(InterfaceToObject(FWorker.Get())))
        if (IPtr<IXEngine> Engine = Supports<IXEngine>(InterfaceToObject(Worker->GetHost())))
            Engine->PurgeMessages(Worker);
    FWorker->Reset();
    // A worker without a progress object is reset all the same.
    if (IPtr<IXProgress> Progress = FWorker->GetProgress())
        Progress->ResetProgress();
}

// ---- TXDRDataGear ----

X_REGISTER_CLASS(TXDRDataGear)

void TXDRDataGear::Create(IPtr<IInterface> AHost, const String& AName)
{
    inherited::Create(AHost, AName);
    FExtensions.reset(New<TStringList>());
    // Until DiskSelected copies a choice in, the disk has an empty name, flag 1 and size 0.
    FDisk.reset(New<TXDiskAspect>(String(), Byte(1), Int64(0)));
    FFoundFiles.reset(New<TXDRFileCollection>(static_cast<TPersistent*>(nullptr)));
}

TXDRDataGear::~TXDRDataGear() = default;

String TXDRDataGear::DiskName() const
{
    return FDisk->Disk;
}
Int64 TXDRDataGear::DiskSize() const
{
    return FDisk->Size;
}

TStringList* TXDRDataGear::GetExtensions()
{
    if (!Advanced) {
        // Typical mode fills the list from a temporary TXDRFileTypes that is freed on return.
        TOwnedPtr<TXDRFileTypes> All(New<TXDRFileTypes>());
        All->AllExtensions(FExtensions.get());
        return FExtensions.get();
    }
    // In Advanced mode the list stays empty when there are no settings, no FileTypes property or
    // no TXDRFileTypes behind it.
    FExtensions->Clear();
    // The settings are reached through their published FileTypes, so the
    // gear needs nothing of the settings class.
    TObject* Ini = Settings ? InterfaceToObject(Settings.Get()) : nullptr;
    const TPropInfo* Prop = Ini ? GetPropInfo(Ini, u"FileTypes") : nullptr;
    if (auto* Types = Prop ? DynamicCast<TXDRFileTypes>(GetObjectProp(Ini, Prop)) : nullptr)
        Types->GetExtensions(FExtensions.get());
    return FExtensions.get();
}

void TXDRDataGear::Assemble(IXNotification*)
{
    // FAssembled makes a second assemble broadcast a no-op; it is set even when a gear is missing,
    // so those subscriptions are never retried.
    if (FAssembled || !Engine)
        return;
    FAssembled = true;
    if (Engine->WorkerGear)
        Engine->WorkerGear->Subscribe(TXOperationThreadTerminatedAspect::StaticClass(),
            TXNotificationHandler::Of<&TXDRDataGear::StoreResult>(this));
    if (Engine->ViewGear)
        Engine->ViewGear->Subscribe(TXDiskAspect::StaticClass(),
            TXNotificationHandler::Of<&TXDRDataGear::DiskSelected>(this));
}

void TXDRDataGear::StoreResult(IXNotification* Notification)
{
    auto* Ended = Notification ? DynamicCast<TXOperationThreadTerminatedAspect>(Notification->GetAspect()) : nullptr;
    if (!Ended)
        return;
    // Scan and DeepScan share ScanResult; other operation names are ignored.
    if (Ended->Name == u"Scan" || Ended->Name == u"DeepScan")
        ScanResult = Ended->ErrorData;
    else if (Ended->Name == u"ImageFile")
        ImageResult = Ended->ErrorData;
    else if (Ended->Name == u"Restore")
        RestoreResult = Ended->ErrorData;
}

void TXDRDataGear::DiskSelected(IXNotification* Notification)
{
    if (auto* Chosen = Notification ? DynamicCast<TXDiskAspect>(Notification->GetAspect()) : nullptr) {
        // The fields are copied into the gear's own aspect, so the notification's aspect need not
        // outlive it.
        FDisk->Disk = Chosen->Disk;
        FDisk->Size = Chosen->Size;
        FDisk->Flag = Chosen->Flag;
    }
}

// ---- TXDRViewGear ----

X_REGISTER_CLASS(TXDRViewGear)

void TXDRViewGear::Create(IPtr<IInterface> AHost, const String& AName)
{
    inherited::Create(AHost, AName);
    FExtensionNames.reset(New<TStringList>());
    // The three empty entries come first, so the image extensions begin at index 3.
    for (int I = 0; I < 3; ++I)
        FExtensionNames->Add(String());
    for (const char16_t* E : ImageExtensions)
        FExtensionNames->Add(E);
    for (const char16_t* E : VideoExtensions)
        FExtensionNames->Add(E);
    for (const char16_t* E : AudioExtensions)
        FExtensionNames->Add(E);
}

TXDRViewGear::~TXDRViewGear() = default;

void TXDRViewGear::Assemble(IXNotification*)
{
    // Without a worker gear this returns before setting FAssembled, so a later broadcast can still
    // wire the gear.
    if (FAssembled || !Engine || !Engine->WorkerGear)
        return;
    FAssembled = true;
    const auto Handler = TXNotificationHandler::Of<&TXDRViewGear::Relay>(this);
    // One handler serves all five aspect classes and rebroadcasts each notification unchanged to
    // the view gear's subscribers.
    for (TClass C :
        { TXProgressAspect::StaticClass(), TXDRAddFileAspect::StaticClass(), TXLogClearAspect::StaticClass(),
            TXLogStringAspect::StaticClass(), TXOperationThreadTerminatedAspect::StaticClass() })
        Engine->WorkerGear->Subscribe(C, Handler);
}

void TXDRViewGear::Relay(IXNotification* Notification)
{
    Broadcast(Notification);
}

// ---- TXDREngine ----

X_REGISTER_CLASS(TXDREngine)

void TXDREngine::Init()
{
    inherited::Init();
    // Failing critical errors without a system message box has no
    // counterpart here: device errors already come back as error codes.
    FOldCodeSets = GetXErrorData();
    TXErrorData Raise;
    Raise.RaiseSet = XErrorCodeBit(xecCancelled) | XErrorCodeBit(xecDeviceGone);
    SetXErrorCodeSets(Raise);
}

void TXDREngine::CreateGears(TXDRDataGear* (*NewData)(IPtr<IInterface>), TXDRViewGear* (*NewView)(IPtr<IInterface>),
    TXWorkerGear* (*NewWorker)(IPtr<IInterface>))
{
    // The engine hosts each gear; the data and view gears' Assemble subscriptions are made in
    // creation order.
    IPtr<IInterface> Self(static_cast<IXEngine*>(this));
    const TClass Assemble = TXAssembleAspect::StaticClass();
    DataGear.reset(NewData(Self));
    DataGear->Engine = this;
    Subscribe(Assemble, TXNotificationHandler::Of<&TXDRDataGear::Assemble>(DataGear.get()));
    ViewGear.reset(NewView(Self));
    ViewGear->Engine = this;
    Subscribe(Assemble, TXNotificationHandler::Of<&TXDRViewGear::Assemble>(ViewGear.get()));
    // Actions that the user interface broadcasts on the view gear reach DoAction.
    ViewGear->Subscribe(TXDRAction::StaticClass(), TXNotificationHandler::Of<&TXDREngine::ActionReceived>(this));
    // The worker gear subscribes its own Assemble when it is created.
    WorkerGear.reset(NewWorker(Self));
}

void TXDREngine::ActionReceived(IXNotification* Notification)
{
    if (auto* Action = Notification ? DynamicCast<TXDRAction>(Notification->GetAspect()) : nullptr)
        DoAction(Action);
}

void TXDREngine::BeforeDestruction()
{
    // No gear hears from the engine or another gear from here on.
    XCore::Engine::TXGear* Gears[] = { DataGear.get(), ViewGear.get(), WorkerGear.get() };
    for (XCore::Engine::TXGear* G : Gears)
        if (G) {
            // The engine drops the gear, each other gear drops it, and the gear drops the engine.
            UnsubscribeObject(static_cast<IXGear*>(G));
            for (XCore::Engine::TXGear* Other : Gears)
                if (Other && Other != G)
                    Other->UnsubscribeObject(static_cast<IXGear*>(G));
            G->UnsubscribeObject(static_cast<IXEngine*>(this));
        }
    // Every gear goes even when one raises; the first exception follows.
    std::exception_ptr First;
    auto FreeGear = [&First](auto& Owned) {
        // Held for the caller, not turned into a code: the engine's owner
        // decides what a failed free means.
        // Not reset(): a unique_ptr's deleter must not raise.
        try {
            // release() empties the owner before Free runs, so a raising Free leaves no pointer to
            // be freed again.
            if (auto* Gear = Owned.release())
                Gear->Free();
        } catch (...) {
            if (!First)
                First = std::current_exception();
        }
    };
    FreeGear(WorkerGear);
    FreeGear(DataGear);
    FreeGear(ViewGear);
    // The code sets are restored once the gears are gone, and the saved exception is raised only
    // after the inherited teardown has run.
    SetXErrorCodeSets(FOldCodeSets);
    inherited::BeforeDestruction();
    if (First)
        std::rethrow_exception(First);
}
