/*
 * Registers the header record, its holding component, the header group and the filer, and
 * publishes the record's fields. Reading defines one "XXL" group for a TXL, or for the record
 * inside a TXLC. That group's Prepare refuses a record whose type fields are set, and the filer's
 * ReadGroups then sets the header error once every group is read.
 */
#include "calendar_model/XL.Filers.h"

X_REGISTER_CLASS(TXL)
X_REGISTER_CLASS(TXLC)
X_REGISTER_CLASS(TXRLStreamFilerGroup)
X_REGISTER_CLASS(TXRLStreamFiler)

X_PUBLISHED(TXL)
{
    X_PROP(LType, LType, SetLType);
    X_PROP(ARType, ARType, SetARType);
    X_PROP(AWType, AWType, SetAWType);
    X_PROP(LC, LC, SetLC);
    X_PROP(LP, LP, SetLP);
    X_PROP_READONLY(Info, Info);
}

void TXL::Init()
{
    inherited::Init();
    // Info is created with this record as its owner.
    FInfo.reset(New<TXNameValueCollection>(static_cast<TPersistent*>(this)));
}

void TXL::Clear()
{
    inherited::Clear();
    FLType = FARType = FAWType = 0;
    FLC = 0;
    FLP.clear();
    FFileName.clear();
    if (FInfo)
        FInfo->Clear();
}

bool TXL::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXL>(Source);
    // A source of another class goes to the base class's assignment.
    if (!Other)
        return inherited::AssignFrom(Source);
    FLType = Other->FLType;
    FARType = Other->FARType;
    FAWType = Other->FAWType;
    FLC = Other->FLC;
    FLP = Other->FLP;
    FInfo->Assign(Other->FInfo.get());
    // A record that already names a file keeps its own name.
    if (FFileName.empty())
        FFileName = Other->FFileName;
    return true;
}

void TXLC::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FL.reset(New<TXL>());
}

void TXRLStreamFilerGroup::Create()
{
    inherited::Create();
    DefaultName = u"XXL";
    ItemHeaderKind = 200;
}

bool TXRLStreamFilerGroup::Prepare(Integer Flag)
{
    if (!inherited::Prepare(Flag))
        return false;
    auto* L = DynamicCast<TXL>(Data);
    // Data that is not a TXL passes unchecked; only a refused record sets the flag that ReadGroups
    // looks for.
    if (!L || L->IsAccepted())
        return true;
    FRefused = true;
    ReportXResultOnce(false, xecObjectHeader, 0, {}, false);
    return false;
}

void TXRLStreamFiler::DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts)
{
    inherited::DefineGroups(AData, AMode, AParts);
    // A component is unwrapped to its record, so both kinds get the same header group.
    if (auto* C = DynamicCast<TXLC>(AData))
        AData = C->L();
    if (auto* L = DynamicCast<TXL>(AData))
        DefineHeaderGroup(L);
}

void TXRLStreamFiler::DefineHeaderGroup(TXL* L)
{
    Groups()->AddGroup(this, TXRLStreamFilerGroup::StaticClass(), nullptr, L);
}

bool TXRLStreamFiler::ReadGroups(TXRStream* Stream, TXProgress* Progress)
{
    // The base read runs to the end first, and its result is returned unchanged even when a
    // refusal sets the error.
    const bool Read = inherited::ReadGroups(Stream, Progress);
    for (TXFilerGroup* G : *Groups())
        if (auto* H = DynamicCast<TXRLStreamFilerGroup>(G); H && H->Refused())
            SetXError(xecObjectHeader, 0, {}, false);
    return Read;
}
