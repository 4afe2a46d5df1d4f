/*
 * Base classes that add lifetime state, optional reference counting and flag-guarded assignment to
 * the runtime's object, persistent, collection item and component types. Counted classes share
 * TXRefCounter, whose mode picks no counting, plain counting or atomic counting, and they free
 * themselves when a release brings the count to zero. Persistent and item classes run construction
 * inside a try that marks a failure as destroying, and they clear their flags after construction.
 * They route Assign through AssignFrom, then the source's AssignTo, with name-keeping variants
 * that set xfKeepName first.
 */
#include "framework/core/XCore.Classes.h"
#include "platform/rtl/Units.h"

X_REGISTER_CLASS(TXObject)
X_REGISTER_CLASS(TXInitializableObject)
X_REGISTER_CLASS(TXManagedObject)
X_REGISTER_CLASS(TXPersistent)
X_REGISTER_CLASS(TXManagedPersistent)
X_REGISTER_CLASS(TXNamedPersistent)
X_REGISTER_CLASS(TXCollectionItem)
X_REGISTER_CLASS(TXManagedCollectionItem)
X_REGISTER_CLASS(TXComponent)

X_UNIT(XCore_Classes, "XCore.Classes", {}, nullptr, nullptr)

// ---- Counting ----

Integer XDetail::TXRefCounter::AddRef()
{
    // Mode 1 counts with a separate load and store, so an increment is not one atomic step; mode 2
    // uses an atomic add; any other mode, 0 included, answers -1 and changes nothing.
    switch (Mode) {
    case 1: {
        Integer Value = Count.load(std::memory_order_relaxed) + 1;
        Count.store(Value, std::memory_order_relaxed);
        return Value;
    }
    case 2: return Count.fetch_add(1, std::memory_order_acq_rel) + 1;
    default: return -1;
    }
}

Integer XDetail::TXRefCounter::Release(bool& Free)
{
    Integer Value;
    switch (Mode) {
    case 1:
        Value = Count.load(std::memory_order_relaxed) - 1;
        Count.store(Value, std::memory_order_relaxed);
        break;
    case 2: Value = Count.fetch_sub(1, std::memory_order_acq_rel) - 1; break;
    // Uncounted objects never ask to be freed.
    default: Free = false; return -1;
    }
    // Freeing is asked for only when this release lands exactly on zero.
    Free = Value == 0;
    return Value;
}

void XDetail::TXRefCounter::Constructed()
{
    // Takes one count away without the zero check that Release makes, so reaching zero here frees
    // nothing; mode 0 leaves the count alone.
    if (Mode == 1)
        Count.store(Count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    else if (Mode == 2)
        Count.fetch_sub(1, std::memory_order_acq_rel);
}

namespace {
// The assignment of the persistent and item classes: the target's
// AssignFrom first, then the source's AssignTo; the assigning and
// keep-name bits never outlive the call.
template<class Self>
void AssignWithFlags(Self* Target, Byte& Flags, TPersistent* Source)
{
    // With xfKeepName already set, xfAssigning is not added.
    if (!(Flags & xfKeepName))
        Flags |= xfAssigning;
    try {
        // AssignFrom answering true ends the assignment; only on false, and with a source, does
        // the source copy itself through AssignTo.
        if (!Target->AssignFrom(Source) && Source)
            Source->AssignTo(Target);
    } catch (...) { // the bits go, then the failure passes on
        Flags &= Byte(~(xfAssigning | xfKeepName));
        throw;
    }
    Flags &= Byte(~(xfAssigning | xfKeepName));
}

template<class Self>
void AssignInterfaceWithFlags(Self* Target, Byte& Flags, IInterface* Source)
{
    IPtr<IInterface> Hold(Source);
    if (!(Flags & xfKeepName))
        Flags |= xfAssigning;
    try {
        // When AssignFromIntf declines (for example a named class whose source has no IXNameable),
        // the object behind the interface goes through Assign, whose own flag handling clears both
        // bits again on return.
        if (!Target->AssignFromIntf(Source))
            if (auto* Persistent = DynamicCast<TPersistent>(InterfaceToObject(Source)))
                Target->Assign(Persistent);
    } catch (...) { // the bits go, then the failure passes on
        Flags &= Byte(~(xfAssigning | xfKeepName));
        throw;
    }
    Flags &= Byte(~(xfAssigning | xfKeepName));
}

// A name through IXNameable; false when the source answers none.
bool NameFromIntf(IInterface* Source, String& Name)
{
    if (!Source)
        return false;
    auto Nameable = IPtr<IInterface>(Source).As<IXNameable>();
    if (!Nameable)
        return false;
    Name = Nameable->GetName();
    return true;
}

bool NameFromObject(TPersistent* Source, String& Name)
{
    IPtr<IXNameable> Nameable;
    if (!XSupports<IXNameable>(Source, Nameable))
        return false;
    Name = Nameable->GetName();
    return true;
}
}

// ---- TXObject ----

void TXObject::Create()
{
    inherited::Create();
    // Init runs once the inherited construction is done.
    Init();
}

bool TXObject::AssignFrom(TXObject*)
{
    return true;
}

void TXInitializableObject::AfterConstruction()
{
    inherited::AfterConstruction();
    Initialize();
}

// ---- TXManagedObject ----

void TXManagedObject::Create()
{
    // Plain construction leaves the object uncounted (mode 0).
    CreateManaged(0);
}

void TXManagedObject::CreateManaged(Byte Mode)
{
    // The mode is set before the inherited Create runs, so any AddRef during construction already
    // counts by it.
    FState = xsConstructing;
    FCounter.Mode = Mode;
    try {
        TXObject::Create();
    } catch (...) { // marks the failed construction, then the failure passes on
        FState = xsDestroying;
        throw;
    }
}

HRESULT TXManagedObject::QueryInterface(const TGUID& IID, void** Obj)
{
    return GetInterface(IID, Obj) ? S_OK : E_NOINTERFACE;
}

Integer TXManagedObject::_AddRef()
{
    return FCounter.AddRef();
}

Integer TXManagedObject::_Release()
{
    bool Destroy = false;
    Integer Count = FCounter.Release(Destroy);
    // Only modes 1 and 2 can ask for Free, since the counter answers false otherwise.
    if (Destroy)
        Free();
    return Count;
}

void TXManagedObject::AfterConstruction()
{
    inherited::AfterConstruction();
    // The object counts as ready only after the construction count is taken away.
    FCounter.Constructed();
    FState = xsReady;
}

void TXManagedObject::BeforeDestruction()
{
    FState = xsDestroying;
    inherited::BeforeDestruction();
}

// ---- TXPersistent ----

void TXPersistent::Create()
{
    // This is an assignment, not an or, so construction starts from the constructing bit alone;
    // AfterConstruction later clears every flag.
    FFlags = xfConstructing;
    try {
        inherited::Create();
        Init();
        SetDefaults();
    } catch (...) { // marks the failed construction, then the failure passes on
        FFlags = xfDestroying;
        throw;
    }
}

void TXPersistent::AfterConstruction()
{
    inherited::AfterConstruction();
    FFlags = 0;
}

void TXPersistent::BeforeDestruction()
{
    FFlags = xfDestroying;
    inherited::BeforeDestruction();
}

void TXPersistent::Assign(TPersistent* Source)
{
    AssignWithFlags(this, FFlags, Source);
}

bool TXPersistent::AssignFrom(TPersistent*)
{
    // Answering true means the source's AssignTo never runs for a plain TXPersistent.
    return true;
}

bool TXPersistent::AssignFromIntf(IInterface*)
{
    // False lets AssignFromInterface fall back to Assign with the object behind the interface.
    return false;
}

// ---- TXManagedPersistent ----

void TXManagedPersistent::Create()
{
    SetCountMode(0);
    inherited::Create();
}

void TXManagedPersistent::CreateManaged(Byte Mode)
{
    SetCountMode(Mode);
    // Calls TXPersistent::Create directly, since this class's Create would set the mode back to 0.
    TXPersistent::Create();
}

void TXManagedPersistent::SetCountMode(Byte Mode)
{
    FCountMode = Mode;
    FCounter.Mode = Mode;
}

HRESULT TXManagedPersistent::QueryInterface(const TGUID& IID, void** Obj)
{
    return GetInterface(IID, Obj) ? S_OK : E_NOINTERFACE;
}

Integer TXManagedPersistent::_AddRef()
{
    return FCounter.AddRef();
}

Integer TXManagedPersistent::_Release()
{
    bool Destroy = false;
    Integer Count = FCounter.Release(Destroy);
    if (Destroy)
        Free();
    return Count;
}

void TXManagedPersistent::AfterConstruction()
{
    inherited::AfterConstruction();
    FCounter.Constructed();
}

void TXManagedPersistent::AssignFromInterface(IInterface* Source)
{
    AssignInterfaceWithFlags(this, FFlags, Source);
}

// ---- TXNamedPersistent ----

void TXNamedPersistent::AssignExceptName(TPersistent* Source)
{
    // Set before Assign, so AssignWithFlags skips xfAssigning and AssignFrom keeps FName; the bit
    // is cleared when Assign returns.
    FFlags |= xfKeepName;
    Assign(Source);
}

void TXNamedPersistent::AssignIntfExceptName(IInterface* Source)
{
    FFlags |= xfKeepName;
    AssignFromInterface(Source);
}

bool TXNamedPersistent::AssignFrom(TPersistent* Source)
{
    if (FFlags & xfKeepName)
        return true;
    // Copies from another named persistent directly, else through IXNameable; without either the
    // name stays and the call still answers true.
    if (auto* Named = DynamicCast<TXNamedPersistent>(Source))
        FName = Named->FName;
    else
        NameFromObject(Source, FName);
    return true;
}

bool TXNamedPersistent::AssignFromIntf(IInterface* Source)
{
    if (FFlags & xfKeepName)
        return true;
    // A source without a name answers false, which sends the assignment on to the object behind
    // the interface.
    return NameFromIntf(Source, FName);
}

// ---- TXCollectionItem ----

void TXCollectionItem::Create(TCollection* ACollection)
{
    // Same construction scheme as TXPersistent::Create, with store data switched on before the
    // defaults are set.
    FFlags = xfConstructing;
    try {
        inherited::Create(ACollection);
        Init();
        SetStoreData(true);
        SetDefaults();
    } catch (...) { // marks the failed construction, then the failure passes on
        FFlags = xfDestroying;
        throw;
    }
}

void TXCollectionItem::AfterConstruction()
{
    inherited::AfterConstruction();
    FFlags = 0;
}

void TXCollectionItem::BeforeDestruction()
{
    FFlags = xfDestroying;
    inherited::BeforeDestruction();
}

void TXCollectionItem::Assign(TPersistent* Source)
{
    AssignWithFlags(this, FFlags, Source);
}

bool TXCollectionItem::AssignFrom(TPersistent* Source)
{
    if (FFlags & xfKeepName)
        return true;
    // From another collection item the display name is copied; otherwise IXNameable supplies it
    // when the source has one.
    if (auto* Item = DynamicCast<TCollectionItem>(Source))
        FDisplayName = Item->DisplayName();
    else
        NameFromObject(Source, FDisplayName);
    return true;
}

bool TXCollectionItem::AssignFromIntf(IInterface* Source)
{
    if (FFlags & xfKeepName)
        return true;
    return NameFromIntf(Source, FDisplayName);
}

// ---- TXManagedCollectionItem ----

void TXManagedCollectionItem::Create(TCollection* ACollection)
{
    // As in TXManagedPersistent, plain construction is uncounted.
    SetCountMode(0);
    inherited::Create(ACollection);
}

void TXManagedCollectionItem::SetCountMode(Byte Mode)
{
    FCountMode = Mode;
    FCounter.Mode = Mode;
}

HRESULT TXManagedCollectionItem::QueryInterface(const TGUID& IID, void** Obj)
{
    return GetInterface(IID, Obj) ? S_OK : E_NOINTERFACE;
}

Integer TXManagedCollectionItem::_AddRef()
{
    return FCounter.AddRef();
}

Integer TXManagedCollectionItem::_Release()
{
    bool Destroy = false;
    Integer Count = FCounter.Release(Destroy);
    if (Destroy)
        Free();
    return Count;
}

void TXManagedCollectionItem::AfterConstruction()
{
    inherited::AfterConstruction();
    FCounter.Constructed();
}

void TXManagedCollectionItem::AssignFromInterface(IInterface* Source)
{
    AssignInterfaceWithFlags(this, FFlags, Source);
}

void TXManagedCollectionItem::AssignExceptName(TPersistent* Source)
{
    FFlags |= xfKeepName;
    Assign(Source);
}

void TXManagedCollectionItem::AssignIntfExceptName(IInterface* Source)
{
    FFlags |= xfKeepName;
    AssignFromInterface(Source);
}

// ---- TXComponent ----

void TXComponent::Assign(TPersistent* Source)
{
    // No flags here: a TXComponent assigns without the assigning or keep-name bits.
    if (!AssignFrom(Source) && Source)
        Source->AssignTo(this);
}

bool TXComponent::AssignFrom(TPersistent*)
{
    return true;
}

bool TXComponent::AssignFromIntf(IInterface*)
{
    return false;
}
