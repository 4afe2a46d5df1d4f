/*
 * Implements TPersistent's assignment and naming and TInterfacedPersistent's borrowed reference
 * counting. Assign passes the work to Source->AssignTo, and the base AssignTo hands it back to the
 * target as an error, so a copy happens only where a class overrides one of the two.
 */
#include "platform/rtl/Persistent.h"

X_REGISTER_CLASS(TPersistent)
X_REGISTER_CLASS(TInterfacedPersistent)

void TPersistent::Assign(TPersistent* Source)
{
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest)
{
    Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* Source)
{
    String SourceName = Source ? Source->ClassName() : String(u"nil");
    throw EConvertError(u"Cannot assign a " + SourceName + u" to a " + ClassName());
}

void TPersistent::DefineProperties(TFiler*)
{ }

TPersistent* TPersistent::GetOwner()
{
    return nullptr;
}

String TPersistent::GetNamePath()
{
    String Result = ClassName();
    // Each owner puts its own path in front, joined by a dot; an owner whose path is empty adds
    // nothing, and the recursion ends at the first object with no owner.
    if (TPersistent* Owner = GetOwner()) {
        String OwnerPath = Owner->GetNamePath();
        if (!OwnerPath.empty())
            Result = OwnerPath + u"." + Result;
    }
    return Result;
}

HRESULT TInterfacedPersistent::QueryInterface(const TGUID& IID, void** Obj)
{
    return GetInterface(IID, Obj) ? S_OK : E_NOINTERFACE;
}

Integer TInterfacedPersistent::_AddRef()
{
    return FOwnerInterface ? FOwnerInterface->_AddRef() : -1;
}

Integer TInterfacedPersistent::_Release()
{
    return FOwnerInterface ? FOwnerInterface->_Release() : -1;
}

void TInterfacedPersistent::AfterConstruction()
{
    inherited::AfterConstruction();
    // The owner's interface is looked up once construction is done, when GetOwner can answer; if
    // none is found, _AddRef and _Release keep answering -1.
    if (TPersistent* Owner = GetOwner()) {
        void* Out = nullptr;
        if (Owner->GetInterface(IInterface::IID, &Out))
            FOwnerInterface = IPtr<IInterface>::Adopt(static_cast<IInterface*>(Out));
    }
}
