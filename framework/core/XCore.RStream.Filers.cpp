/*
 * Stores a filer's data object and its collections in a TXRStream container and reads them back.
 * TXRStreamFiler opens a container of StreamClass over a stream or a file, and hands it to each
 * TXRStreamFilerGroup in list order; each group keeps one named container group, whose first
 * header holds the group's object and whose further headers hold one collection item each. After
 * the fixed resources of a header come a data index and the entries it lists, which descendants
 * bind to their own streams through the hook methods. Part failures are recorded through Fail, so
 * a code already recorded is kept and only a skip gives way.
 */
#include "framework/core/XCore.RStream.Filers.h"
#include "framework/core/XCore.ComponentText.h"
#include "framework/core/XCore.Strings.Containers.h"
#include "framework/core/XCore.Streams.Containers.h"
#include "framework/core/XCore.ZLib.h"
#include "platform/rtl/CodePages.h"
#include "framework/core/XCore.IO.h"

X_REGISTER_CLASS(TXRStreamFiler)
X_REGISTER_CLASS(TXRStreamObjectFiler)
X_REGISTER_CLASS(TXRStreamFilerGroup)
X_REGISTER_CLASS(TXRStreamItemsFilerGroup)
X_REGISTER_CLASS(TXRStreamObjectFilerGroup)

namespace {

// Resource kinds written by this file; ReadIndexedData finds the data index by the absolute value
// of its kind, so -6 here matches a table kind of 6 or -6.
constexpr Integer ResFilterText = -1;
constexpr Integer ResStream = -2;
constexpr Integer ResObject = -3;
constexpr Integer ResCollectionItem = -4;
constexpr Integer ResComponent = -5;
constexpr Integer ResDataIndex = -6;

// Object bytes in the XML form of the object persistence.
bool ObjectBytes(TObject* Object, TMemoryStream* Bytes)
{
    // Cleared first, so a buffer used for an earlier object does not keep its old bytes in front
    // of or behind the new ones.
    Bytes->Clear();
    return SaveObjectToStream(Object, Bytes, false, false);
}

// Reads the stored properties into an object that exists already.
bool ReadInto(TObject* Object, TStream* Bytes)
{
    // Callers pass a stream they have just filled, so it is rewound before the load reads it.
    Bytes->SetPosition(0);
    // The carrier has no owner and is told which object to fill, so the load writes into the
    // object the caller already has and the class check uses that object's own class.
    TOwnedPtr<TXObjectComponent> Carrier(New<TXObjectComponent>(static_cast<TComponent*>(nullptr)));
    Carrier->ItemMode = true;
    Carrier->SetObj(Object);
    const bool Ok = Carrier->LoadWithClass(Bytes, Object->ClassType(), false);
    // The object is detached again before Carrier goes out of scope, so Carrier holds it only
    // during the load.
    Carrier->SetObj(nullptr);
    return Ok;
}

// Records the failure of a part: Code, unless a real failure is recorded
// already (a skipped item's -1 gives way).
void Fail(TXErrorCode Code)
{
    const Integer Now = GetXErrorCode();
    if (Now == 0 || Now == xecSkipped)
        SetXError(Code, 0, {}, false);
}

} // namespace

// ---- filer ----

void TXRStreamFiler::Create()
{
    inherited::Create();
    // The default container class; NewContainer also falls back to it.
    StreamClass = TXQStream::StaticClass();
}

TOwnedPtr<TXRStream> TXRStreamFiler::NewContainer()
{
    // A null StreamClass, or one that is not a TXRStream descendant, gives a TXQStream container
    // instead.
    TClass Class =
        StreamClass && StreamClass->InheritsFrom(TXRStream::StaticClass()) ? StreamClass : TXQStream::StaticClass();
    TOwnedPtr<TXRStream> C(Construct(static_cast<TXRStream*>(Class->NewInstance())));
    // ReadHeader calls this hook once the signature and CRC have passed, so a container whose
    // identity does not fit is closed before any group is read. The lambda captures this filer, so
    // the container must not outlive it; every caller here keeps it local.
    C->OnHeader = [this](TObject* Sender, bool& Accept) {
        auto* Container = DynamicCast<TXRStream>(Sender);
        Accept = Container && CheckIdentity(Container);
    };
    return C;
}

bool TXRStreamFiler::CheckIdentity(TXRStream* Stream)
{
    // An all-zero identity with no name accepts any container.
    if (IdentityIsEmpty(Identity))
        return true;
    const TXRIdentity& I = Identity;
    // With a name, the six-value overload also compares the stored short name; without one, only
    // the five values are compared.
    if (I.Name.Length() > 0)
        return Stream->CheckIdentity(I.Value1, I.Value2, I.Value3, I.Value4, I.Value5, I.Name.ToString());
    return Stream->CheckIdentity(I.Value1, I.Value2, I.Value3, I.Value4, I.Value5);
}

bool TXRStreamFiler::WriteIdentity(TXRStream* Stream)
{
    // Nothing is written for an empty identity; the result is true in both cases.
    if (!IdentityIsEmpty(Identity)) {
        Stream->SetIdentity(Identity);
        Stream->WriteHeader(true);
    }
    return true;
}

bool TXRStreamFiler::ReadGroups(TXRStream* Stream, TXProgress* Progress)
{
    bool AllRead = true;
    // By index: a group may add groups while it is read (they are read next).
    for (Integer I = 0; I < Groups()->Count(); ++I)
        if (auto* Group = DynamicCast<TXRStreamFilerGroup>(Groups()->Items(I)))
            AllRead &= Group->ReadGroup(Stream, Progress);
    // The container's own calls clear the record: the code goes in last.
    if (!AllRead)
        Fail(xecReadFailed);
    // The outcome goes out through the error record only: LoadFromStream reads the code after this
    // call.
    return true;
}

bool TXRStreamFiler::WriteGroups(TXRStream* Stream, TXProgress* Progress)
{
    bool AllWritten = true;
    // By index, as ReadGroups: groups added while writing are written next.
    for (Integer I = 0; I < Groups()->Count(); ++I)
        if (auto* Group = DynamicCast<TXRStreamFilerGroup>(Groups()->Items(I)))
            AllWritten &= Group->WriteGroup(Stream, Progress);
    if (!AllWritten)
        Fail(xecWriteFailed);
    // Every group is attempted even after one fails; the result is false when any of them failed.
    return AllWritten;
}

Int64 TXRStreamFiler::LoadAllowance() const
{
    // A descendant may return a smaller value to narrow the budget of its loads.
    return xzMaxInflatedSize;
}

bool TXRStreamFiler::LoadFromStream(TStream* Stream, TXProgress* Progress, bool RaiseErrors)
{
    // The budget is built from the bytes behind BaseOffset and LoadAllowance, and lives until the
    // call returns, around the whole load.
    TXLoadBudget Budget(LoadLimit(Stream->Size() - BaseOffset, LoadAllowance()));
    const bool Ok = XGuarded(xecReadFailed, false, [&] {
        TOwnedPtr<TXRStream> C(NewContainer());
        if (!C->OpenStream(xroRead, Stream, true, nullptr, BaseOffset))
            return false;
        const bool Read = ReadGroups(C.get(), Progress);
        // The code is taken before Close, because the container's calls may clear the record; when
        // Close leaves it at 0, the saved code is put back, so a failed group still shows in the
        // result.
        const Integer Code = GetXErrorCode();
        C->Close();
        if (Code != 0 && GetXErrorCode() == 0)
            SetXError(Code, 0, {}, false);
        return Read;
    });
    // Report turns Ok and the recorded code into the result, raising only when RaiseErrors is set.
    return Report(Ok, xecReadFailed, RaiseErrors);
}

bool TXRStreamFiler::LoadFromStreamAlt(TStream* Stream, TXProgress* Progress, bool RaiseErrors)
{
    return false;
}

bool TXRStreamFiler::SaveToStream(TStream* Stream, TXProgress* Progress, bool RaiseErrors)
{
    const bool Ok = XGuarded(xecWriteFailed, false, [&] {
        TOwnedPtr<TXRStream> C(NewContainer());
        // Set before opening: with xroCreate, opening writes the file header at once, and the
        // identity values survive the Reset that opening does.
        C->SetIdentity(Identity);
        if (!C->OpenStream(xroCreate | xroWrite, Stream, true, nullptr, BaseOffset))
            return false;
        const bool Written = WriteGroups(C.get(), Progress);
        // Close runs even after a failed write, and the result needs both steps to succeed.
        const bool Closed = C->Close();
        if (!Written)
            Fail(xecWriteFailed);
        return Written && Closed;
    });
    return Report(Ok, xecWriteFailed, RaiseErrors);
}

bool TXRStreamFiler::Update(const String& FileName, bool Append, TXProgress* Progress, bool RaiseErrors)
{
    // Without an existing file an update is a plain full write.
    if (!FileExistsCheck(FileName))
        return WriteFile(FileName, Progress, RaiseErrors);
    ResetParams();
    // A budget of its own kind for the update, built without a stream size.
    TXLoadBudget Budget;
    const bool Ok = XGuarded(xecWriteFailed, false, [&] {
        TOwnedPtr<TXRStream> C(NewContainer());
        // Appending opens with xroCreateEmpty, so an empty file gets a new header; the other path
        // opens for read and write and reads the existing records first.
        const bool Opened = Append ? C->OpenFileAppend(xroCreateEmpty | xroRead | xroWrite, FileName, true, nullptr, 0)
                                   : C->OpenFile(xroRead | xroWrite, FileName, true, nullptr, 0);
        if (!Opened)
            return false;
        // Everything this update writes goes, or none of it.
        C->BeginUpdate();
        const bool Written = WriteGroups(C.get(), Progress);
        // CancelUpdate returns the file to the mark taken by BeginUpdate and flags the container
        // as failed.
        if (!Written)
            C->CancelUpdate();
        const bool Closed = C->Close();
        if (!Written)
            Fail(xecWriteFailed);
        return Written && Closed;
    });
    return Report(Ok, xecWriteFailed, RaiseErrors);
}

bool TXRStreamFiler::UpdateFile(const String& FileName, TXProgress* Progress, bool RaiseErrors)
{
    // Goes to the reading open, which reads the existing records before the groups are written.
    return Update(FileName, false, Progress, RaiseErrors);
}

bool TXRStreamFiler::UpdateFileAlt(const String& FileName, TXProgress* Progress, bool RaiseErrors)
{
    // Goes to the append open, as UpdateFile but without reading the records.
    return Update(FileName, true, Progress, RaiseErrors);
}

void TXRStreamObjectFiler::Create()
{
    inherited::Create();
    SetFilerIdentity(Identity, 3000, 0, 0, 0, 0, u"Data");
}

// ---- group ----

void TXRStreamFilerGroup::Create()
{
    inherited::Create();
    // Each group owns its data index; Entries() is read through it.
    FDataIndex.reset(New<TXDataIndex>());
    WriteOptions = TXFilerOptions(0b10110); // 1, 2, 4
}

bool TXRStreamFilerGroup::PrepareWrite(Integer Fixed, bool EnableIndex, const std::function<void()>& Register)
{
    // Worked example: an object header with 2 fixed resources and 3 registered entries gets
    // ResourceCount 5 and entry numbering from 2; with the index disabled it stays at 2.
    ResourceCount = Fixed;
    Entries()->BaseNumber = Fixed;
    FDataIndex->Enabled = EnableIndex;
    if (EnableIndex) {
        Register();
        ResourceCount = Fixed + Entries()->Count();
    }
    // A header counts its resources in 16 bits.
    return ResourceCount <= 0xFFFF;
}

bool TXRStreamFilerGroup::BeforeWriteObject(Integer Flag)
{
    // WriteOptions[2] enables the object's data index and registers its entries; the base class
    // check runs first and can stop the write.
    return inherited::BeforeWriteObject(Flag) &&
        PrepareWrite(ObjectFixedResources, WriteOptions[2], [this] { RegisterObjectData(); });
}

bool TXRStreamFilerGroup::BeforeWriteItem(TObject* Item, Integer Flag)
{
    // WriteOptions[4] enables the item's data index, as for the object.
    return inherited::BeforeWriteItem(Item, Flag) &&
        PrepareWrite(ItemFixedResources, WriteOptions[4], [&] { RegisterItemData(Item); });
}

void TXRStreamFilerGroup::BindEntry(const String& EntryName, TStream* Target, bool EmptyFirst)
{
    // With EmptyFirst the target is emptied even when the index has no such entry, so stale data
    // never survives a load.
    if (EmptyFirst)
        Target->SetSize(0);
    const Integer Idx = Entries()->IdxOfName(EntryName);
    // A missing name gives an index of 0 or less, and nothing is bound.
    if (Idx <= 0)
        return;
    for (Integer I = 0; I < Entries()->Count(); ++I) {
        TXDataIndexItem* Entry = Entries()->Items(I);
        // Both the number and the name must match, so an entry of the same name under another
        // number is not bound.
        if (Entry->Idx() == Idx && Entry->GetName() == EntryName) {
            if (!EmptyFirst)
                Target->SetSize(0);
            Entry->Target = Target;
            Entry->Bound = true;
            return;
        }
    }
}

void TXRStreamFilerGroup::RegisterEntry(const String& EntryName, TStream* Target)
{
    // The entry is added with an empty second value and 0; the target is then set on the entry it
    // returns.
    TXDataIndexItem* Entry = Entries()->AddEntry(EntryName, {}, 0);
    Entry->Target = Target;
}

bool TXRStreamFilerGroup::ReadIndexedData(TXRStream* Stream, TXRHeaderObject* Header, Integer IndexResource,
    const std::function<void()>& Loaded)
{
    // Cleared for every header, so entries of a header read earlier cannot be bound to this one.
    FDataIndex->Clear();
    const Integer Count = Header->Body.Count;
    // A header without a data index at IndexResource is not an error: it has no indexed data, and
    // the result is true.
    if (IndexResource >= Count || IndexResource >= Integer(Header->Table.size()) ||
        std::abs(Header->Table[size_t(IndexResource)].Kind) != 6)
        return true;
    TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
    // The index resource is read into FDataIndex itself, replacing its entries with the stored
    // ones.
    if (!Stream->ReadResourceStream(Header, Word(IndexResource), nullptr, Bytes.get()) ||
        !ReadInto(FDataIndex.get(), Bytes.get()))
        return false;
    // The hook binds the entries it wants (via BindEntry); only bound entries with a target and a
    // number above 0 are read below.
    Loaded();
    for (Integer I = 0; I < Entries()->Count(); ++I) {
        TXDataIndexItem* Entry = Entries()->Items(I);
        if (!Entry->Bound || Entry->Idx() <= 0 || !Entry->Target)
            continue;
        // The entry must name a resource of this header.
        const Integer Idx = Entry->Idx();
        // The entry's number must lie inside both the header's count and its table, else the entry
        // fails.
        bool Ok = Idx < Count && Idx < Integer(Header->Table.size());
        TObject* Target = Entry->Target;
        if (auto* S = DynamicCast<TStream>(Target)) {
            // The target stream is emptied before the read and again on failure, so it never keeps
            // part of a resource.
            S->SetSize(0);
            Ok = Ok && Stream->ReadResourceStream(Header, Word(Idx), nullptr, S);
            if (!Ok)
                S->SetSize(0);
        } else {
            TOwnedPtr<TMemoryStream> Data(MakeOwned<TMemoryStream>());
            Ok = Ok && Stream->ReadResourceStream(Header, Word(Idx), nullptr, Data.get());
            // A text item gets the resource bytes converted from ANSI, or an empty string when the
            // read failed.
            if (auto* Text = DynamicCast<TXStringItem>(Target)) {
                Text->SetS(Ok
                        ? AnsiToString(std::string_view(static_cast<const char*>(Data->Memory()), size_t(Data->Size())))
                        : String());
            } else if (auto* P = DynamicCast<TPersistent>(Target); P && Ok) {
                Data->SetPosition(0);
                TOwnedPtr<TObject> Decoded(LoadObjectFromStream(Data.get(), false));
                Ok = Decoded &&
                    XGuarded(xecReadFailed, false, [&] { P->Assign(static_cast<TPersistent*>(Decoded.get())); });
            }
        }
        // The first failing entry stops the read and records xecReadFailed.
        if (!Ok) {
            Fail(xecReadFailed);
            return false;
        }
    }
    return true;
}

bool TXRStreamFilerGroup::ReadObjectData(TXRStream* Stream, TXProgress* Progress)
{
    TXRGroupObject* Group = Stream->Groups()->SelectGroup(GroupName());
    if (!Group || Group->Headers->Count() == 0)
        return false;
    // The object header is header 0; with ObjectFixedResources 2 its data index is resource 1.
    return ReadIndexedData(Stream, Group->Headers->Items(0), ObjectFixedResources - 1, [this] { ObjectDataLoaded(); });
}

bool TXRStreamFilerGroup::ReadItemData(TObject* Item, TXRStream* Stream, TXProgress* Progress, Integer HeaderIndex)
{
    TXRGroupObject* Group = Stream->Groups()->SelectGroup(GroupName());
    if (!Group || HeaderIndex < 0 || HeaderIndex >= Group->Headers->Count())
        return false;
    // With ItemFixedResources 3 an item header's data index is resource 2, after the filter text
    // and the item.
    return ReadIndexedData(Stream, Group->Headers->Items(HeaderIndex), ItemFixedResources - 1,
        [&] { ItemDataLoaded(Item); });
}

bool TXRStreamFilerGroup::ReadObject(TXRStream* Stream, TXProgress* Progress)
{
    // A group without a data object reads nothing and succeeds.
    if (!Data)
        return true;
    return XGuarded(xecReadFailed, false, [&] {
        TXRGroupObject* Group = Stream->Groups()->SelectGroup(GroupName());
        if (!BeforeReadObject(0) || !Group || Group->Headers->Count() == 0)
            return false;
        TXRHeaderObject* Header = Group->Headers->Items(0);
        TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
        // Resource 0 of header 0 holds the object's own bytes.
        if (!Stream->ReadResourceStream(Header, 0, nullptr, Bytes.get()))
            return false;
        // ResourceCount is taken from the header read, for the hooks that run next.
        ResourceCount = Header->Body.Count;
        Bytes->SetPosition(0);
        // AfterLoadData sees the bytes from the start; ReadInto rewinds them again itself.
        if (!AfterLoadData(Bytes.get(), 0) || !ReadInto(Data, Bytes.get()) || !Prepare(0))
            return false;
        // The indexed data is read only when ReadOptions[2] is set.
        return !ReadOptions[2] || ReadObjectData(Stream, Progress);
    });
}

bool TXRStreamFilerGroup::ReadItem(TXRStream* Stream, TXProgress* Progress, Integer HeaderIndex)
{
    const String Container = GroupName();
    // With a filter, only the item's resource 0 (its filter text) is read first; an item whose
    // text is not in the filter is marked xecSkipped, which ReadGroup does not count as a failure.
    if (Filter()->Count() > 0) {
        String Text;
        if (!Stream->ReadResourceText(Container, HeaderIndex, false, nullptr, Text, 0))
            return false;
        if (Filter()->IndexOf(Text) < 0) {
            SetXError(xecSkipped, 0, {}, false);
            return false;
        }
    }
    TObject* Item = nullptr;
    // Takes a half-read item out of whatever collection received it: a collection item frees
    // itself, and a list frees it only when it owns its objects, so the item is freed exactly
    // once.
    auto Drop = [&] {
        if (auto* CI = DynamicCast<TCollectionItem>(Item))
            CI->Free();
        else if (auto* List = DynamicCast<TObjectList>(Collection)) {
            const bool Owns = List->OwnsObjects();
            List->Remove(Item);
            if (!Owns)
                Item->Free();
        } else if (auto* Components = DynamicCast<TComponentList>(Collection)) {
            const bool Owns = Components->OwnsObjects();
            Components->Remove(static_cast<TComponent*>(Item));
            if (!Owns)
                Item->Free();
        } else if (Item)
            Item->Free();
        Item = nullptr;
    };
    const bool Ok = XGuarded(xecReadFailed, false, [&] {
        TXRGroupObject* Group = Stream->Groups()->SelectGroup(Container);
        TXRHeaderObject* Header = Group->Headers->Items(HeaderIndex);
        TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
        // Resource 1 of an item header holds the item's bytes.
        if (!Stream->ReadResourceStream(Header, 1, nullptr, Bytes.get()))
            return false;
        ResourceCount = Header->Body.Count;
        Bytes->SetPosition(0);
        if (!AfterLoadData(Bytes.get(), 0))
            return false;
        Bytes->SetPosition(0);
        const TClass Expected = ExpectedItemClass();
        if (auto* Coll = DynamicCast<TCollection>(Collection)) {
            // The load must add exactly one item; with Before 4 the new item must be at index 4
            // and the count 5.
            const Integer Before = Coll->Count();
            if (!LoadCollectionItem(Coll, Bytes.get(), false) || Coll->Count() != Before + 1)
                return false;
            Item = Coll->Items(Before);
        } else {
            TObject* Made = LoadObjectFromStream(Bytes.get(), false);
            if (!Made)
                return false;
            Item = Made;
            // A null ExpectedItemClass takes any class; an object that fits no target list is
            // freed and the read fails.
            const bool Fits = !Expected || Made->InheritsFrom(Expected);
            if (auto* Components = DynamicCast<TComponentList>(Collection);
                Components && Fits && DynamicCast<TComponent>(Made))
                Components->Add(static_cast<TComponent*>(Made));
            else if (auto* List = DynamicCast<TObjectList>(Collection); List && Fits)
                List->Add(Made);
            else {
                Made->Free();
                Item = nullptr;
                return false;
            }
        }
        // The item learns the number of the header it came from.
        if (auto Filerable = Supports<IXFilerable>(Item))
            Filerable->SetIndex(HeaderIndex);
        if (!AfterReadItem(Item, 0))
            return false;
        // The item's indexed data is read only when ReadOptions[4] is set.
        return !ReadOptions[4] || ReadItemData(Item, Stream, Progress, HeaderIndex);
    });
    // On failure the item is removed again, so the collection does not keep a half-read item.
    if (!Ok && Item)
        Drop();
    return Ok;
}

bool TXRStreamFilerGroup::ReadGroup(TXRStream* Stream, TXProgress* Progress)
{
    if (!Stream->IsOpenForRead())
        return false;
    TXRGroupObject* Group = Stream->Groups()->SelectGroup(GroupName());
    if (!Group)
        return false;
    // Whether header 0 is the object header follows from how the file was written
    // (WriteOptions[1]); reading the object also skips header 0.
    Integer First = WriteOptions[1] ? 1 : 0;
    if (ReadOptions[1]) {
        if (!ReadObject(Stream, Progress)) {
            Fail(xecReadFailed);
            return false;
        }
        First = 1;
    }
    bool Ok = true;
    if (Collection) {
        // Updates append object headers of their own between the items:
        // only item headers are read as items.
        const Integer Count = Stream->Groups()->SelectGroup(GroupName())->Headers->Count();
        for (Integer I = First; I < Count; ++I) {
            // G is fetched again by name on each pass; Count is taken once before the loop.
            TXRGroupObject* G = Stream->Groups()->SelectGroup(GroupName());
            if (G->Headers->Items(I)->Body.Kind != ItemHeaderKind)
                continue;
            // Skipped items are left out without counting as failures; other failures are recorded
            // but the remaining items are still read.
            if (!ReadItem(Stream, Progress, I) && GetXErrorCode() != xecSkipped) {
                Fail(xecReadFailed);
                Ok = false;
            }
        }
    }
    // AfterRead runs even when items failed; both must succeed for a true result.
    return AfterRead(0) && Ok;
}

bool TXRStreamFilerGroup::ReadOneItem(TXRStream* Stream, TXProgress* Progress, Integer HeaderIndex)
{
    TXRGroupObject* Group = Stream->IsOpenForRead() ? Stream->Groups()->SelectGroup(GroupName()) : nullptr;
    // The header must exist and be an item header; the object header is never read as an item.
    const bool Ok = Group && Collection && HeaderIndex >= 0 && HeaderIndex < Group->Headers->Count() &&
        Group->Headers->Items(HeaderIndex)->Body.Kind == ItemHeaderKind && ReadItem(Stream, Progress, HeaderIndex);
    if (!Ok)
        Fail(xecReadFailed);
    return Ok;
}

// Entries are written in list order straight after the fixed resources, which is where
// PrepareWrite put the index's BaseNumber, so their numbers match their places in the table.
bool TXRStreamFilerGroup::WriteIndexedData(TXRStream* Stream, const std::function<bool(TXDataIndexItem*)>& Custom)
{
    for (Integer I = 0; I < Entries()->Count(); ++I) {
        TXDataIndexItem* Entry = Entries()->Items(I);
        TObject* Target = Entry->Target;
        bool Ok;
        if (auto* S = DynamicCast<TStream>(Target)) {
            // Rewound so the whole stream is stored whatever its position.
            S->SetPosition(0);
            Ok = Stream->AddResource(ResStream, S, false, nullptr);
        } else if (auto* Text = DynamicCast<TXStringItem>(Target)) {
            Ok = Stream->AddResourceText(ResFilterText, Text->s(), false, nullptr);
        } else if (DynamicCast<TPersistent>(Target)) {
            TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
            Ok = ObjectBytes(Target, Bytes.get()) && Stream->AddResource(ResObject, Bytes.get(), false, nullptr);
        } else {
            // Targets of no known type go to the descendant's hook, which fails by default.
            Ok = Custom(Entry);
        }
        if (!Ok)
            return false;
    }
    return true;
}

bool TXRStreamFilerGroup::WriteObjectData(TXRStream* Stream, TXProgress* Progress)
{
    return WriteIndexedData(Stream, [&](TXDataIndexItem* Entry) { return WriteObjectCustomData(Stream, Entry); });
}

bool TXRStreamFilerGroup::WriteItemData(TObject* Item, TXRStream* Stream, TXProgress* Progress)
{
    return WriteIndexedData(Stream, [&](TXDataIndexItem* Entry) { return WriteItemCustomData(Stream, Item, Entry); });
}

bool TXRStreamFilerGroup::WriteObject(TXRStream* Stream, TXProgress* Progress)
{
    const String Container = GroupName();
    // Without a data object an object header with one empty resource is still written, so header 0
    // stays the object header the reader expects.
    if (!Data) {
        TOwnedPtr<TMemoryStream> Empty(MakeOwned<TMemoryStream>());
        return Stream->AddSingleResourceHeader(Container, ObjectHeaderKind, false, nullptr, Empty.get(), 0);
    }
    return XGuarded(xecWriteFailed, false, [&] {
        // Cleared before BeforeWriteObject registers the entries again, so entries of an earlier
        // header are not written twice.
        FDataIndex->Clear();
        if (!BeforeWriteObject(0))
            return false;
        if (auto Storable = Supports<IXDataStorable>(Data))
            Storable->SetStoreData(WriteOptions[3]);
        TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
        if (!ObjectBytes(Data, Bytes.get()) || !BeforeStoreItemData(Bytes.get(), 0))
            return false;
        // The declared count is the one PrepareWrite checked against the 16-bit limit, so the Word
        // cast does not cut it.
        if (!Stream->BeginNamedHeader(Container, ObjectHeaderKind, false, nullptr, Word(ResourceCount)))
            return false;
        Bytes->SetPosition(0);
        if (!Stream->AddResource(ResObject, Bytes.get(), false, nullptr))
            return false;
        // The index is written only when PrepareWrite enabled it, and then it is always the
        // resource after the object.
        if (FDataIndex->Enabled) {
            TOwnedPtr<TMemoryStream> Index(MakeOwned<TMemoryStream>());
            if (!ObjectBytes(FDataIndex.get(), Index.get()) ||
                !Stream->AddResource(ResDataIndex, Index.get(), false, nullptr))
                return false;
        }
        // The header is closed only after every entry is written.
        return WriteObjectData(Stream, Progress) && Stream->EndNamedHeader(false);
    });
}

bool TXRStreamFilerGroup::WriteItem(TXRStream* Stream, TXProgress* Progress, TObject* Item)
{
    const String Container = GroupName();
    return XGuarded(xecWriteFailed, false, [&] {
        FDataIndex->Clear();
        if (auto Storable = Supports<IXDataStorable>(Item))
            Storable->SetStoreData(WriteOptions[5]);
        if (!BeforeWriteItem(Item, 0))
            return false;
        TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
        if (!ObjectBytes(Item, Bytes.get()) || !BeforeStoreItemData(Bytes.get(), 0))
            return false;
        if (!Stream->BeginNamedHeader(Container, ItemHeaderKind, false, nullptr, Word(ResourceCount)))
            return false;
        auto Filerable = Supports<IXFilerable>(Item);
        // The filter text is resource 0 of every item header; items that are not filerable get an
        // empty one.
        if (!Stream->AddResourceText(ResFilterText, Filerable ? Filerable->GetFilterText() : String(), false, nullptr))
            return false;
        // The resource kind tells the reader which kind of object it holds: collection items and
        // components get kinds of their own.
        const Integer Kind = DynamicCast<TCollectionItem>(Item) ? ResCollectionItem
            : DynamicCast<TComponent>(Item)                     ? ResComponent
                                                                : ResObject;
        Bytes->SetPosition(0);
        if (!Stream->AddResource(Kind, Bytes.get(), false, nullptr))
            return false;
        if (FDataIndex->Enabled) {
            TOwnedPtr<TMemoryStream> Index(MakeOwned<TMemoryStream>());
            if (!ObjectBytes(FDataIndex.get(), Index.get()) ||
                !Stream->AddResource(ResDataIndex, Index.get(), false, nullptr))
                return false;
        }
        if (!WriteItemData(Item, Stream, Progress) || !Stream->EndNamedHeader(false))
            return false;
        if (Filerable)
            if (TXRGroupObject* G = Stream->Groups()->SelectGroup(Container))
                Filerable->SetIndex(G->Headers->Count() - 1);
        return true;
    });
}

bool TXRStreamFilerGroup::WriteGroup(TXRStream* Stream, TXProgress* Progress)
{
    if (!Stream->IsOpenForWrite())
        return false;
    const String Container = GroupName();
    // The group is selected before BeforeWrite runs.
    Stream->Groups()->SelectGroup(Container);
    if (!BeforeWrite(1))
        return false;
    // A missing group is created with empty text; an existing one is written into.
    if (!Stream->Groups()->FindGroupByName(Container) && !Stream->AddNamedGroupText(Container, {}, false, nullptr))
        return false;
    // The object header is written only when WriteOptions[1] is set, which is what ReadGroup
    // checks.
    if (WriteOptions[1] && !WriteObject(Stream, Progress)) {
        Fail(xecWriteFailed);
        return false;
    }
    bool Ok = true;
    // A failing item is recorded and the rest are still written; the group's result is false.
    auto Each = [&](TObject* Item) {
        if (!WriteItem(Stream, Progress, Item)) {
            Fail(xecWriteFailed);
            Ok = false;
        }
    };
    if (auto* Coll = DynamicCast<TCollection>(Collection)) {
        for (Integer I = 0; I < Coll->Count(); ++I)
            Each(Coll->Items(I));
    } else if (auto* List = DynamicCast<TObjectList>(Collection)) {
        for (Integer I = 0; I < List->Count(); ++I)
            Each(List->Items(I));
    } else if (auto* Components = DynamicCast<TComponentList>(Collection)) {
        for (Integer I = 0; I < Components->Count(); ++I)
            Each(Components->Items(I));
    }
    return Ok;
}

// ---- stream groups ----

void TXRStreamItemsFilerGroup::Create()
{
    inherited::Create();
    DefaultName = u"Streams";
    // Items of this group are written with header kind 2.
    ItemHeaderKind = 2;
}

void TXRStreamItemsFilerGroup::ItemDataLoaded(TObject* Item)
{
    // The loaded item's data stream is emptied and bound to the "Data" entry, so the entry's
    // resource is read straight into it.
    if (auto* S = DynamicCast<TXStreamItem>(Item); S && S->Data())
        BindEntry(u"Data", S->Data()->DataStream(), true);
}

void TXRStreamItemsFilerGroup::RegisterItemData(TObject* Item)
{
    if (auto* S = DynamicCast<TXStreamItem>(Item); S && S->Data())
        RegisterEntry(u"Data", S->Data()->DataStream());
}

void TXRStreamObjectFilerGroup::Create()
{
    inherited::Create();
    DefaultName = u"Data";
    // Items of this group are written with header kind 3.
    ItemHeaderKind = 3;
}

void TXRStreamObjectFilerGroup::ObjectDataLoaded()
{
    // Only a TXStreamObject data object has a stream to bind.
    if (auto* S = DynamicCast<TXStreamObject>(Data))
        BindEntry(u"Data", S->DataStream(), true);
}

void TXRStreamObjectFilerGroup::RegisterObjectData()
{
    if (auto* S = DynamicCast<TXStreamObject>(Data))
        RegisterEntry(u"Data", S->DataStream());
}
