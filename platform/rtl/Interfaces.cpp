/*
 * Gives TInterfacedObject its reference count, which starts at 1 and drops to 0 in
 * AfterConstruction. The release that reaches 0 frees the object, and BeforeDestruction raises
 * EInvalidPointer while any references remain.
 */
#include "platform/rtl/Interfaces.h"

TObject* InterfaceToObject(IInterface* Intf)
{
    void* Out = nullptr;
    // Asking for IID_TObject adds no reference, so nothing is released here.
    if (Intf && Intf->QueryInterface(IID_TObject, &Out) == S_OK)
        return static_cast<TObject*>(Out);
    return nullptr;
}

X_REGISTER_CLASS(TInterfacedObject)

HRESULT TInterfacedObject::QueryInterface(const TGUID& IID, void** Obj)
{
    return GetInterface(IID, Obj) ? S_OK : E_NOINTERFACE;
}

Integer TInterfacedObject::_AddRef()
{
    return ++FRefCount;
}

Integer TInterfacedObject::_Release()
{
    Integer Count = --FRefCount;
    if (Count == 0)
        Free();
    return Count;
}

void TInterfacedObject::AfterConstruction()
{
    --FRefCount;
}

void TInterfacedObject::BeforeDestruction()
{
    if (FRefCount.load() != 0)
        throw EInvalidPointer(u"Invalid pointer operation");
}
