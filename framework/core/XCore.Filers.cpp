/*
 * Reads and writes objects as text through filer classes: a filer owns a list of groups, and each
 * group ties a collection or object list, plus an optional data object, to one section of the
 * text. A file load runs through RunFiler, MakeFiler and the BeforeLoad hook, then ReadFile,
 * ReadStream and ReadByMode, then LoadFromStream, ReadWholeStream and LoadFromText, and ends in
 * each group's ReadTagText. A save builds the full text from each group's object and item parts
 * before any byte reaches a stream or file. All the routines share the thread's error record
 * (ClearXError, SetXError*, ReportXResultOnce) and a TXLoadBudget that counts the bytes read.
 */
#include "framework/core/XCore.Filers.h"
#include "platform/rtl/SafeSave.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TypInfo.h"
#include "framework/core/XCore.Collections.h"
#include "framework/core/XCore.Factory.h"
#include "framework/core/XClasses.h"
#include "framework/core/XCore.ZLib.h"
#include <sys/stat.h>

X_REGISTER_CLASS(TXFilerablePersistent)
X_REGISTER_CLASS(TXFilerableItem)
X_REGISTER_CLASS(TXDataIndexItem)
X_REGISTER_CLASS(TXDataIndexCollection)
X_REGISTER_CLASS(TXDataIndex)
X_REGISTER_CLASS(TXFilerGroup)
X_REGISTER_CLASS(TXFilerGroupList)
X_REGISTER_CLASS(TXFiler)
X_REGISTER_CLASS(TXTextFilerGroup)
X_REGISTER_CLASS(TXTextFiler)
X_REGISTER_CLASS(TXStringsFiler)
X_REGISTER_CLASS(TXTagFilerGroup)
X_REGISTER_CLASS(TXTagFiler)

X_PUBLISHED(TXDataIndexItem)
{
    // Each property is published with its getter and setter; DataIndex below is read-only, so the
    // owned collection can be reached but not replaced through it.
    X_PROP(Name, GetName, SetName);
    X_PROP(Idx, Idx, SetIdx);
    X_PROP(XFilter, XFilter, SetXFilter);
}

X_PUBLISHED(TXDataIndex)
{
    X_PROP(LgID, LgID, SetLgID);
    X_PROP_READONLY(DataIndex, DataIndex);
}

// Mode is a fallback used only when Parts is empty. Empty Parts with Mode 2 gives only bit 2 set.
// A negative Mode, or one at or above the bitset's size, leaves the result empty. If Parts already
// has any bit set, Mode is ignored.
TXFilerParts PartsOrMode(const TXFilerParts& Parts, Integer Mode)
{
    TXFilerParts Result = Parts;
    if (Result.none() && Mode >= 0 && size_t(Mode) < Result.size())
        Result.set(size_t(Mode));
    return Result;
}

bool IsDataLoaded(Cardinal Flags)
{
    return (Flags & xsfDataLoaded) != 0;
}

// ---- data index ----

void TXDataIndexItem::Init()
{
    inherited::Init();
    // Inherited Init runs first, and a stream is created only when none exists, so calling Init
    // again keeps the current stream.
    if (!FStream)
        FStream = MakeOwned<TMemoryStream>();
}

TXDataIndexItem* TXDataIndexCollection::AddEntry(const String& Name, const String& Filter, Cardinal LgID)
{
    // The entry is added before its index is read, so Idx is the entry's position plus BaseNumber.
    // With BaseNumber 100, the third entry added (Index 2) gets Idx 102.
    TXDataIndexItem* Entry = Add();
    Entry->SetName(Name);
    Entry->SetXFilter(Filter);
    Entry->SetLgID(LgID);
    Entry->SetIdx(Entry->Index() + BaseNumber);
    return Entry;
}

Integer TXDataIndexCollection::IdxOfName(const String& Name) const
{
    // A linear scan where the first entry with the name wins; 0 means no match, and IdxOfNameLg
    // treats 0 as a miss.
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I)->GetName() == Name)
            return Items(I)->Idx();
    return 0;
}

Integer TXDataIndexCollection::IdxOfNameExactLg(const String& Name, Cardinal LgID, bool Primary) const
{
    for (Integer I = 0; I < Count(); ++I) {
        TXDataIndexItem* Entry = Items(I);
        // With Primary set, each entry's LgID is reduced to its primary language before the
        // comparison, so the caller must pass a primary id as LgID.
        Cardinal Id = Primary ? GetPrimaryLangID(Entry->LgID()) : Entry->LgID();
        if (Id == LgID && Entry->GetName() == Name)
            return Entry->Idx();
    }
    return 0;
}

Integer TXDataIndexCollection::IdxOfNameLg(const String& Name, Cardinal LgID, bool TryEnglish) const
{
    // The fallbacks run in a fixed order and stop at the first nonzero result: the exact LgID,
    // then any entry in the same primary language, then the collection's own LgID, then entries
    // with LgID 0, and last, when TryEnglish is set and the collection's own LgID is not already
    // 9, entries with LgID 9.
    Integer Idx = IdxOfNameExactLg(Name, LgID, false);
    if (!Idx)
        Idx = IdxOfNameExactLg(Name, GetPrimaryLangID(LgID), true);
    if (!Idx)
        Idx = IdxOfNameExactLg(Name, this->LgID(), false);
    if (!Idx)
        Idx = IdxOfNameExactLg(Name, 0, false);
    if (!Idx && TryEnglish && this->LgID() != 9)
        Idx = IdxOfNameExactLg(Name, 9, false);
    return Idx;
}

void TXDataIndex::Init()
{
    inherited::Init();
    if (!FDataIndex)
        FDataIndex = MakeOwned<TXDataIndexCollection>(static_cast<TPersistent*>(this));
}

void TXDataIndex::Clear()
{
    // Clearing empties the entries, resets the collection's language to 0 and disables the index.
    inherited::Clear();
    if (FDataIndex) {
        FDataIndex->Clear();
        FDataIndex->SetLgID(0);
    }
    Enabled = false;
}

bool TXDataIndex::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDataIndex>(Source)) {
        Enabled = Other->Enabled;
        // The entries are copied first, then BaseNumber and the language. FDataIndex->SetLgID is
        // called directly rather than this->SetLgID, so the object's own LgID is left to
        // inherited::AssignFrom, which runs for every source type.
        FDataIndex->Assign(Other->FDataIndex.get());
        FDataIndex->BaseNumber = Other->FDataIndex->BaseNumber;
        FDataIndex->SetLgID(Other->FDataIndex->LgID());
    }
    return inherited::AssignFrom(Source);
}

void TXDataIndex::SetLgID(Cardinal Value)
{
    inherited::SetLgID(Value);
    // Keeps the collection's LgID equal to the object's own, which IdxOfNameLg uses as its third
    // fallback.
    if (FDataIndex)
        FDataIndex->SetLgID(Value);
}

// ---- groups ----

void TXFilerGroup::Create()
{
    inherited::Create();
    FFilter = MakeOwned<TStringList>();
    ReadOptions = TXFilerOptions(0b11110); // 1, 2, 3, 4
    // TXTextFilerGroup::SaveToText tests WriteOptions bit 1 to decide whether the object part is
    // written, so by default it is.
    WriteOptions = TXFilerOptions(0b101010); // 1, 3, 5
}

bool TXFilerGroup::WriteObjectText(UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    // The base group writes nothing and reports success; TXTagFilerGroup overrides the object and
    // item writers.
    Text.clear();
    return true;
}

bool TXFilerGroup::WriteItemText(TObject* Item, UTF8String& Text, Integer Flag, TXProgress* Progress)
{
    Text.clear();
    return true;
}

bool TXFilerGroup::SaveToText(UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    Text.clear();
    return true;
}

bool TXFilerGroup::SaveToRawText(RawBytes& Text, TXProgress* Progress, bool RaiseErrors)
{
    Text.clear();
    return true;
}

void TXFilerGroup::Clear()
{
    // BeforeClear runs before anything is removed. The container is cleared as a TCollection, a
    // TObjectList or a TComponentList, checked in that order. Any other container is left as it
    // is, although the hook has already run.
    BeforeClear();
    if (auto* Coll = DynamicCast<TCollection>(Collection))
        Coll->Clear();
    else if (auto* List = DynamicCast<TObjectList>(Collection))
        List->Clear();
    else if (auto* Components = DynamicCast<TComponentList>(Collection))
        Components->Clear();
}

TClass TXFilerGroup::ExpectedItemClass() const
{
    // An explicit ItemClass takes priority over the container's own item class. A null result
    // makes ReadListItem reject every item that names a class.
    if (ItemClass)
        return ItemClass;
    if (auto* Coll = DynamicCast<TCollection>(Collection))
        return Coll->ItemClass();
    if (auto* Typed = DynamicCast<TXTypedObjectList>(Collection))
        return Typed->ItemClass;
    return nullptr;
}

TXFilerGroup* TXFilerGroupList::AddNamedGroup(TXFiler* Filer, TClass GroupClass, TObject* Collection, TObject* Data,
    const String& Name)
{
    // The class is checked before any memory is taken. A class that yields no instance raises an
    // exception instead of returning null, so callers never receive a null group.
    if (!GroupClass || !GroupClass->InheritsFrom(TXFilerGroup::StaticClass()))
        throw EInvalidCast(u"Not a filer group class");
    TObject* Bare = GroupClass->NewInstance();
    if (!Bare)
        throw EInvalidCast(u"Filer group class " + GroupClass->Name + u" cannot be created");
    auto* Group = Construct(static_cast<TXFilerGroup*>(Bare));
    // Name, Data, Collection and Filer are all set before the group joins the list, so no group is
    // listed half-configured.
    Group->Name = Name;
    Group->Data = Data;
    Group->Collection = Collection;
    Group->Filer = Filer;
    Add(Group);
    return Group;
}

TXFilerGroup* TXFilerGroupList::AddGroup(TXFiler* Filer, TClass GroupClass, TObject* Collection, TObject* Data)
{
    return AddNamedGroup(Filer, GroupClass, Collection, Data, {});
}

// ---- the base filer ----

namespace {

void FinishProgress(TXProgress* Progress)
{
    if (Progress)
        Progress->Finish();
}

// The whole stream, counted against the load's budget as it comes in.
RawBytes ReadWholeStream(TStream* Stream)
{
    // Only the sign of Size is used. Reading always starts at position 0, whatever the stream's
    // current position, and stops at the first read that returns 0 bytes.
    Int64 Size = Stream->Size();
    if (Size < 0)
        throw EReadError(RtlText::ReadError);
    RawBytes Bytes;
    Stream->SetPosition(0);
    // Read in blocks so a size that overstates the content cannot make us
    // reserve memory for data that is not there.
    char Block[65536];
    for (;;) {
        Int64 N = Stream->Read(Block, sizeof Block);
        if (N < 0)
            throw EReadError(RtlText::ReadError);
        if (N == 0)
            break;
        // Each block is charged to the active load budget before it is appended, so the budget
        // sees every byte that is actually kept.
        TXLoadBudget::Charge(N);
        Bytes.append(Block, size_t(N));
    }
    return Bytes;
}

UTF8String StripUtf8Bom(const RawBytes& Bytes)
{
    // Only the three-byte UTF-8 mark at the very start is removed; all other bytes pass through
    // unchanged.
    if (Bytes.size() >= 3 && Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return Bytes.substr(3);
    return Bytes;
}

bool FileExistsUtf8(const String& FileName)
{
    struct stat St { };
    UTF8String Path = StringToUTF8(FileName);
    // True only for an existing regular file. An empty name, a failed stat or a directory all give
    // false.
    return !Path.empty() && ::stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

}

void TXFiler::Create()
{
    inherited::Create();
    FGroups = MakeOwned<TXFilerGroupList>();
    FMode = 0;
    BaseOffset = 0;
}

bool TXFiler::Report(bool Ok, TXErrorCode Code, bool RaiseErrors)
{
    // Records the outcome under Code, raising only when RaiseErrors is set, and hands Ok back so
    // that callers can return Report(...) directly.
    ReportXResultOnce(Ok, Code, 0, {}, RaiseErrors);
    return Ok;
}

void TXFiler::DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts)
{
    FData = AData;
    FMode = AMode;
    FParts = AParts;
    // Groups from any earlier definition are dropped, so each definition starts with an empty
    // group list.
    FGroups->Clear();
}

bool TXFiler::LoadFromText(const UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    // The text is wrapped in a byte stream and passed to LoadFromStream with RaiseErrors off, so
    // any error is raised once, here. The base LoadFromStream always fails, so a subclass must
    // override one side of this pair.
    bool Ok = XGuarded(xecReadFailed, false, [&] {
        TOwnedPtr<TBytesStream> Stream(New<TBytesStream>(std::vector<Byte>(Text.begin(), Text.end())));
        return LoadFromStream(Stream.get(), Progress, false);
    });
    return Report(Ok, xecReadFailed, RaiseErrors);
}

bool TXFiler::LoadFromRawText(const RawBytes& Text, TXProgress* Progress, bool RaiseErrors)
{
    // Forwards to LoadFromText, so an override of LoadFromText also handles raw text unless
    // LoadFromRawText is overridden as well.
    return LoadFromText(Text, Progress, RaiseErrors);
}

bool TXFiler::LoadFromStream(TStream* Stream, TXProgress* Progress, bool RaiseErrors)
{
    // The base filer cannot read, and records a read failure.
    return Report(false, xecReadFailed, RaiseErrors);
}

bool TXFiler::LoadFromTextAlt(const UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    bool Ok = XGuarded(xecReadFailed, false, [&] {
        TOwnedPtr<TBytesStream> Stream(New<TBytesStream>(std::vector<Byte>(Text.begin(), Text.end())));
        return LoadFromStreamAlt(Stream.get(), Progress, false);
    });
    return Report(Ok, xecReadFailed, RaiseErrors);
}

bool TXFiler::LoadFromRawTextAlt(const RawBytes& Text, TXProgress* Progress, bool RaiseErrors)
{
    return LoadFromTextAlt(Text, Progress, RaiseErrors);
}

bool TXFiler::LoadFromStreamAlt(TStream* Stream, TXProgress* Progress, bool RaiseErrors)
{
    return Report(false, xecReadFailed, RaiseErrors);
}

bool TXFiler::ReadByMode(const std::function<bool()>& Load, const std::function<bool()>& LoadAlt, TXProgress* Progress,
    bool RaiseErrors)
{
    // Parameters are reset and a fresh budget is started on each call. Mode 0 clears every group
    // before loading into it; mode 1 loads into the existing contents; mode 2 uses the Alt
    // loaders; any other mode fails.
    ResetParams();
    TXLoadBudget Budget;
    bool Ok = XGuarded(xecReadFailed, false, [&] {
        switch (ReadMode) {
        case 0:
            for (TXFilerGroup* Group : *FGroups)
                Group->Clear();
            return Load();
        case 1: return Load();
        case 2: return LoadAlt();
        default: return false;
        }
    });
    return Report(Ok, xecReadFailed, RaiseErrors);
}

bool TXFiler::ReadText(const UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    // The inner loaders get RaiseErrors false, so failures are collected and reported once by
    // ReadByMode.
    return ReadByMode([&] { return LoadFromText(Text, Progress, false); },
        [&] { return LoadFromTextAlt(Text, Progress, false); }, Progress, RaiseErrors);
}

bool TXFiler::ReadRawText(const RawBytes& Text, TXProgress* Progress, bool RaiseErrors)
{
    return ReadByMode([&] { return LoadFromRawText(Text, Progress, false); },
        [&] { return LoadFromRawTextAlt(Text, Progress, false); }, Progress, RaiseErrors);
}

bool TXFiler::ReadStream(TStream* Stream, TXProgress* Progress, bool RaiseErrors)
{
    return ReadByMode([&] { return LoadFromStream(Stream, Progress, false); },
        [&] { return LoadFromStreamAlt(Stream, Progress, false); }, Progress, RaiseErrors);
}

bool TXFiler::SaveToText(UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    // The stream's bytes are kept as they are: the text filers write UTF-8,
    // and a second conversion would garble everything outside ASCII.
    Text.clear();
    // Text was cleared beforehand, so a failed save leaves it empty. The stream's bytes are copied
    // only after SaveToStream succeeds.
    bool Ok = XGuarded(xecWriteFailed, false, [&] {
        TOwnedPtr<TBytesStream> Stream(New<TBytesStream>());
        if (!SaveToStream(Stream.get(), Progress, false))
            return false;
        Text.assign(reinterpret_cast<const char*>(Stream->Memory()), size_t(Stream->Size()));
        return true;
    });
    return Report(Ok, xecWriteFailed, RaiseErrors);
}

bool TXFiler::SaveToRawText(RawBytes& Text, TXProgress* Progress, bool RaiseErrors)
{
    return SaveToText(Text, Progress, RaiseErrors);
}

bool TXFiler::SaveToStream(TStream* Stream, TXProgress* Progress, bool RaiseErrors)
{
    return Report(false, xecWriteFailed, RaiseErrors);
}

bool TXFiler::UpdateFile(const String& FileName, TXProgress* Progress, bool RaiseErrors)
{
    // The base filer cannot update a file in place; UpdateFileAlt falls through to this as well.
    return Report(false, xecWriteFailed, RaiseErrors);
}

bool TXFiler::UpdateFileAlt(const String& FileName, TXProgress* Progress, bool RaiseErrors)
{
    return UpdateFile(FileName, Progress, RaiseErrors);
}

bool TXFiler::ReadFile(const String& FileName, TXProgress* Progress, bool RaiseErrors)
{
    bool Ok = XGuarded(xecReadFailed, false, [&] {
        try {
            // The file is opened for reading and denies other writers while the load runs.
            TOwnedPtr<TFileStream> Stream(New<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite));
            return ReadStream(Stream.get(), Progress, false);
        } catch (const EFileStreamError& E) {
            // Not opened: the system's reason and the file's name.
            SetXErrorOnce(xecOpenFailed, E.ErrorCode, E.Message(), false);
            return false;
        }
    });
    // Progress is finished on every path, whether the read succeeded or not.
    FinishProgress(Progress);
    return Report(Ok, xecReadFailed, RaiseErrors);
}

bool TXFiler::WriteFile(const String& FileName, TXProgress* Progress, bool RaiseErrors)
{
    // Parameters are reset before the save, just as ReadByMode resets them before a load.
    ResetParams();
    // The whole output is made first; the target is only ever replaced by
    // one rename of a complete, flushed file, so a failed save keeps the
    // old file.
    bool Ok = XGuarded(xecWriteFailed, false, [&] {
        try {
            TOwnedPtr<TBytesStream> Buffer(New<TBytesStream>());
            if (!SaveToStream(Buffer.get(), Progress, false))
                return false;
            SaveBytesToFileSafely(FileName,
                std::string_view(static_cast<const char*>(Buffer->Memory()), size_t(Buffer->Size())));
            return true;
        } catch (const EFileStreamError& E) {
            // Not created: the system's reason and the file's name.
            SetXErrorOnce(xecOpenFailed, E.ErrorCode, E.Message(), false);
            return false;
        }
    });
    FinishProgress(Progress);
    return Report(Ok, xecWriteFailed, RaiseErrors);
}

// ---- text filers ----

namespace {

// The items of a collection or object list, in order.
std::vector<TObject*> GroupItems(TObject* Collection)
{
    // Collections are checked before object lists. Any other container, a component list included,
    // yields no items and so writes nothing.
    std::vector<TObject*> Items;
    if (auto* Coll = DynamicCast<TCollection>(Collection)) {
        for (Integer I = 0; I < Coll->Count(); ++I)
            Items.push_back(Coll->Items(I));
    } else if (auto* List = DynamicCast<TObjectList>(Collection)) {
        for (Integer I = 0; I < List->Count(); ++I)
            Items.push_back(List->Items(I));
    }
    return Items;
}

}

bool TXTextFilerGroup::SaveToText(UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    Text.clear();
    bool Ok = XGuarded(xecWriteFailed, false, [&] {
        // Each hook and writer must return true for writing to go on: BeforeWrite, then the object
        // part when WriteOptions bit 1 is set, then BeforeWriteItem and WriteItemText for each
        // item in order. The first false aborts the whole group.
        if (!BeforeWrite(1))
            return false;
        if (WriteOptions.test(1)) {
            if (!BeforeWriteObject(1))
                return false;
            UTF8String Part;
            if (!WriteObjectText(Part, Progress, false))
                return false;
            Text += Part;
        }
        // Object lists are written too: their items would otherwise be lost
        // on every save.
        for (TObject* Item : GroupItems(Collection)) {
            if (!BeforeWriteItem(Item, 1))
                return false;
            UTF8String Part;
            if (!WriteItemText(Item, Part, 1, Progress))
                return false;
            Text += Part;
        }
        return true;
    });
    if (!Ok)
        Text.clear();
    ReportXResultOnce(Ok, xecWriteFailed, 0, {}, RaiseErrors);
    return Ok;
}

bool TXTextFilerGroup::SaveToRawText(RawBytes& Text, TXProgress* Progress, bool RaiseErrors)
{
    // Text groups produce no raw text; TXTextFiler::SaveToRawText therefore concatenates empty
    // parts from them.
    Text.clear();
    return true;
}

bool TXTextFiler::LoadFromText(const UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    // The generic text filer has no text format of its own; TXStringsFiler and TXTagFiler override
    // these.
    return Report(false, xecReadFailed, RaiseErrors);
}

bool TXTextFiler::LoadFromRawText(const RawBytes& Text, TXProgress* Progress, bool RaiseErrors)
{
    return Report(false, xecReadFailed, RaiseErrors);
}

bool TXTextFiler::LoadFromTextAlt(const UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    return Report(false, xecReadFailed, RaiseErrors);
}

bool TXTextFiler::LoadFromRawTextAlt(const RawBytes& Text, TXProgress* Progress, bool RaiseErrors)
{
    return Report(false, xecReadFailed, RaiseErrors);
}

bool TXTextFiler::LoadFromStream(TStream* Stream, TXProgress* Progress, bool RaiseErrors)
{
    // Read as the UTF-8 the text filers write, so a save and a load give
    // back the same text.
    bool Ok = XGuarded(xecReadFailed, false,
        [&] { return Stream && LoadFromText(StripUtf8Bom(ReadWholeStream(Stream)), Progress, false); });
    return Report(Ok, xecReadFailed, RaiseErrors);
}

bool TXTextFiler::LoadFromStreamAlt(TStream* Stream, TXProgress* Progress, bool RaiseErrors)
{
    bool Ok = XGuarded(xecReadFailed, false,
        [&] { return Stream && LoadFromTextAlt(StripUtf8Bom(ReadWholeStream(Stream)), Progress, false); });
    return Report(Ok, xecReadFailed, RaiseErrors);
}

bool TXTextFiler::SaveToText(UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    Text.clear();
    bool Ok = XGuarded(xecWriteFailed, false, [&] {
        // Group outputs are joined in list order with no separator between them, so each group has
        // to delimit its own part.
        for (TXFilerGroup* Group : *Groups()) {
            UTF8String Part;
            if (!Group->SaveToText(Part, Progress, false))
                return false;
            Text += Part;
        }
        return true;
    });
    if (!Ok)
        Text.clear();
    return Report(Ok, xecWriteFailed, RaiseErrors);
}

bool TXTextFiler::SaveToRawText(RawBytes& Text, TXProgress* Progress, bool RaiseErrors)
{
    Text.clear();
    bool Ok = XGuarded(xecWriteFailed, false, [&] {
        for (TXFilerGroup* Group : *Groups()) {
            RawBytes Part;
            if (!Group->SaveToRawText(Part, Progress, false))
                return false;
            Text += Part;
        }
        return true;
    });
    if (!Ok)
        Text.clear();
    return Report(Ok, xecWriteFailed, RaiseErrors);
}

bool TXTextFiler::SaveToStream(TStream* Stream, TXProgress* Progress, bool RaiseErrors)
{
    bool Ok = XGuarded(xecWriteFailed, false, [&] {
        UTF8String Text;
        // The full text is built before anything is written, so a failed save adds no bytes to the
        // stream. WriteBuffer writes at the stream's current position.
        if (!Stream || !SaveToText(Text, Progress, false))
            return false;
        Stream->WriteBuffer(Text.data(), Int64(Text.size()));
        return true;
    });
    return Report(Ok, xecWriteFailed, RaiseErrors);
}

bool TXStringsFiler::LoadFromText(const UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    bool Ok = XGuarded(xecReadFailed, false, [&] {
        // Data must be a TStrings, otherwise the load fails. The text is converted from UTF-8 and
        // trimmed at both ends before it replaces the list's contents.
        auto* List = DynamicCast<TStrings>(Data());
        if (!List)
            return false;
        List->SetText(Trim(UTF8ToString(Text)));
        return true;
    });
    return Report(Ok, xecReadFailed, RaiseErrors);
}

bool TXStringsFiler::LoadFromRawText(const RawBytes& Text, TXProgress* Progress, bool RaiseErrors)
{
    return LoadFromText(StripUtf8Bom(Text), Progress, RaiseErrors);
}

bool TXStringsFiler::SaveToText(UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    Text.clear();
    bool Ok = XGuarded(xecWriteFailed, false, [&] {
        auto* List = DynamicCast<TStrings>(Data());
        if (!List)
            return false;
        // The list's text is converted to UTF-8 without adding a BOM.
        Text = StringToUTF8(List->Text());
        return true;
    });
    return Report(Ok, xecWriteFailed, RaiseErrors);
}

// ---- tag filers ----

UTF8String TagElement(const UTF8String& Tag, const UTF8String& Body, const UTF8String* Name)
{
    // Tag "item", Body "x" and Name "a" give <item name="a">, CRLF, x, CRLF, </item>. With no Name
    // there is no attribute. No line break follows the closing tag.
    UTF8String Text = "<" + Tag;
    if (Name)
        Text += " name=\"" + *Name + "\"";
    Text += ">\r\n" + Body + "\r\n</" + Tag + ">";
    return Text;
}

bool TXTagFilerGroup::WriteObjectText(UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    Text.clear();
    // With no data object or no ObjectTag, the object part is left out and the call still
    // succeeds.
    if (!Data || ObjectTag.empty())
        return true;
    UTF8String Body;
    ObjectToText(1, Body);
    Text = TagElement(ObjectTag, Body) + "\r\n";
    return true;
}

bool TXTagFilerGroup::WriteItemText(TObject* Item, UTF8String& Text, Integer Flag, TXProgress* Progress)
{
    UTF8String Body;
    ItemToText(Item, Flag, Body);
    // Collection items are named by DisplayName and named persistents by Name. ReadTagItems later
    // reads this name attribute back from the opening tag.
    if (auto* CollItem = DynamicCast<TCollectionItem>(Item)) {
        UTF8String Name = StringToUTF8(CollItem->DisplayName());
        Text = TagElement(ItemTag, Body, &Name) + "\r\n";
    } else if (auto* Named = DynamicCast<TXNamedPersistent>(Item)) {
        UTF8String Name = StringToUTF8(Named->Name());
        Text = TagElement(ItemTag, Body, &Name) + "\r\n";
    } else {
        Text = TagElement(ItemTag, Body);
    }
    return true;
}

bool TXTagFilerGroup::SaveToText(UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    UTF8String Inner;
    bool Ok = inherited::SaveToText(Inner, Progress, false);
    if (!Ok) {
        Text.clear();
        ReportXResultOnce(false, xecWriteFailed, 0, {}, RaiseErrors);
        return false;
    }
    // A named group wraps its output in an element named after the group, with no attributes,
    // which is the exact form ReadTagText searches for. An unnamed group's output is not wrapped.
    Text = Name.empty() ? Inner : TagElement(StringToUTF8(Name), Inner) + "\r\n";
    return true;
}

namespace {

// The text between Open and the next Close from Pos on; false when either
// is missing.
bool Between(const UTF8String& Text, const UTF8String& Open, const UTF8String& Close, UTF8String& Inner, size_t Pos = 0)
{
    // No nesting is tracked. For "<a><a>x</a></a>" with Open "<a>", Start becomes 3, End is the
    // first "</a>" at 7, and Inner is "<a>x".
    size_t Start = Text.find(Open, Pos);
    if (Start == UTF8String::npos)
        return false;
    Start += Open.size();
    size_t End = Text.find(Close, Start);
    if (End == UTF8String::npos)
        return false;
    Inner = Text.substr(Start, End - Start);
    return true;
}

}

bool TXTagFilerGroup::ReadTagText(const UTF8String& Text, TXProgress* Progress)
{
    UTF8String Section;
    // An unnamed group reads the whole text as its section.
    if (Name.empty()) {
        Section = Text;
    } else {
        UTF8String Tag = StringToUTF8(Name);
        // A group that is not in the text has nothing to read; one that
        // opens and never closes is cut off.
        if (!Between(Text, "<" + Tag + ">", "</" + Tag + ">", Section))
            return Text.find("<" + Tag + ">") == UTF8String::npos && AfterRead(0);
    }
    if (Data && !ObjectTag.empty()) {
        UTF8String ObjectText;
        // The object part is read only when its element is present. Once found, the first false
        // from BeforeReadObject, ReadObjectText or Prepare fails the group.
        if (Between(Section, "<" + ObjectTag + ">", "</" + ObjectTag + ">", ObjectText)) {
            if (!BeforeReadObject(0) || !ReadObjectText(ObjectText, Progress) || !Prepare(0))
                return false;
        }
    }
    // Items are read only by a group that has a container, a Name and an ItemTag, so an unnamed
    // group never reads items.
    if (Collection && !Name.empty() && !ItemTag.empty() && !ReadTagItems(Section, Progress))
        return false;
    return AfterRead(0);
}

bool TXTagFilerGroup::ReadTagItems(const UTF8String& Section, TXProgress* Progress)
{
    const UTF8String Open = "<" + ItemTag;
    const UTF8String Close = "</" + ItemTag + ">";
    size_t Pos = 0;
    for (;;) {
        size_t Start = Section.find(Open, Pos);
        if (Start == UTF8String::npos)
            return true;
        size_t After = Start + Open.size();
        // <item2> is not an <item>.
        if (After >= Section.size() || (Section[After] != ' ' && Section[After] != '>')) {
            Pos = After;
            continue;
        }
        // An item ends at the first closing tag after its opening, so its body cannot contain
        // another element with the same tag.
        size_t End = Section.find(Close, After);
        if (End == UTF8String::npos)
            return false; // cut off: the item has no end
        // ItemText begins right after "<item", so it holds the attributes, the closing '>' and the
        // body, for example  name="a">, CRLF, body, CRLF.
        UTF8String ItemText = Section.substr(After, End - After);
        Pos = End + Close.size();

        // The name belongs to the opening tag, not to anything in the body.
        UTF8String ItemName;
        size_t TagEnd = ItemText.find('>');
        // The name is searched for only before the first '>'. A missing name leaves ItemName
        // empty, because Between's result is ignored here.
        Between(ItemText.substr(0, TagEnd), "name=\"", "\"", ItemName);

        if (auto* Coll = DynamicCast<TCollection>(Collection)) {
            if (!ReadCollectionItem(Coll, ItemText, ItemName, Progress))
                return false;
        } else if (auto* List = DynamicCast<TObjectList>(Collection)) {
            if (!ReadListItem(List, ItemText, ItemName, Progress))
                return false;
        } else {
            // A container that is neither a collection nor an object list cannot take items, so
            // the group fails.
            return false;
        }
    }
}

bool TXTagFilerGroup::ReadCollectionItem(TCollection* Target, const UTF8String& ItemText, const UTF8String& ItemName,
    TXProgress* Progress)
{
    // The item is added to the collection first, because ReadItemText fills an item that already
    // exists and must return that same item.
    TCollectionItem* Item = Target->Add();
    FLeaveItemOut = false;
    // A failure is the load's, reported where the load ends.
    bool Ok = XGuarded(xecNone, false, [&] {
        Item->SetDisplayName(UTF8ToString(ItemName));
        return ReadItemText(Item, ItemText, Progress) == Item && (FLeaveItemOut || AfterReadItem(Item, 0));
    });
    // An item whose FLeaveItemOut flag was set is removed and AfterReadItem is skipped, yet Ok
    // stays true. A failed item is removed too. The flag is reset before and after each item, so
    // it never carries over to the next one.
    if (!Ok || FLeaveItemOut)
        Item->Free();
    FLeaveItemOut = false;
    return Ok;
}

bool TXTagFilerGroup::ReadListItem(TObjectList* Target, const UTF8String& ItemText, const UTF8String& ItemName,
    TXProgress* Progress)
{
    TObject* Obj = nullptr;
    bool Added = false;
    UTF8String ClassName;
    // A class element decides how the object is made. Without one, only framework and custom lists
    // can add a new object themselves.
    if (Between(ItemText, "<class>", "</class>", ClassName)) {
        // Only a class that fits the list may be made from the data.
        TClass Expected = ExpectedItemClass();
        TClass Class = FindClassSafe(Trim(UTF8ToString(ClassName)));
        // The class must be found, an expected class must exist, and the found class must inherit
        // from it. Any of these missing fails the item before anything is created.
        if (!Class || !Expected || !Class->InheritsFrom(Expected))
            return false;
        // An object made from a class element is not in the list yet, so Added stays false until
        // it is added below.
        Obj = CreateInstanceOf(Class);
    } else if (auto* Framework = DynamicCast<XClasses::TXObjectList>(Target)) {
        Obj = Framework->AddNew();
        Added = Obj != nullptr;
    } else if (auto* Custom = DynamicCast<TXCustomObjectList>(Target)) {
        Obj = Custom->AddNew();
        Added = Obj != nullptr;
    }
    if (!Obj)
        return false;

    TObject* Read = nullptr;
    // A failure is the load's, reported where the load ends.
    bool Ok = XGuarded(xecNone, false, [&] {
        Read = ReadItemText(Obj, ItemText, Progress);
        if (!Read)
            return false;
        if (auto* Named = DynamicCast<TXNamedPersistent>(Read))
            Named->SetName(UTF8ToString(ItemName));
        // ReadItemText may return a different object. The original is taken out of the list if it
        // was added there and is freed either way, and the returned object takes its place.
        if (Read != Obj) {
            // Made here and not kept: freed whether or not the list owns
            // its objects.
            if (Added)
                Target->Extract(Obj);
            Obj->Free();
            Added = false;
            Obj = Read;
        }
        if (!Added) {
            Target->Add(Read);
            Added = true;
        }
        return AfterReadItem(Read, 0);
    });
    if (Ok)
        return true;
    // On failure, whatever is in the list is taken out and freed; an object never added is only
    // freed.
    if (Added) {
        TObject* Item = Read ? Read : Obj;
        Target->Extract(Item);
        Item->Free();
    } else {
        Obj->Free();
    }
    return false;
}

bool TXTagFiler::LoadFromText(const UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    bool Ok = XGuarded(xecReadFailed, false, [&] {
        // When RootTag is set, the text must contain its opening tag, but group sections are still
        // searched in the whole text.
        if (!RootTag.empty() && Text.find("<" + RootTag + ">") == UTF8String::npos)
            return false;
        bool All = true;
        for (TXFilerGroup* Group : *Groups())
            if (auto* Tagged = DynamicCast<TXTagFilerGroup>(Group))
                All = Tagged->ReadTagText(Text, Progress) && All;
        return All;
    });
    return Report(Ok, xecReadFailed, RaiseErrors);
}

bool TXTagFiler::LoadFromRawText(const RawBytes& Text, TXProgress* Progress, bool RaiseErrors)
{
    return LoadFromText(StripUtf8Bom(Text), Progress, RaiseErrors);
}

bool TXTagFiler::SaveToText(UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    UTF8String Inner;
    if (!inherited::SaveToText(Inner, Progress, false)) {
        Text.clear();
        return Report(false, xecWriteFailed, RaiseErrors);
    }
    // The root element wraps all group output and has no line break after its closing tag.
    Text = RootTag.empty() ? Inner : TagElement(RootTag, Inner);
    return true;
}

// ---- the load and save routines ----

namespace {

TOwnedPtr<TXFiler> MakeFiler(TClass FilerClass, TObject* Data, Integer Mode, const TXFilerParts& Parts)
{
    // Null is returned, not an exception, for a missing or non-filer class and for a class that
    // yields no instance.
    if (!FilerClass || !FilerClass->InheritsFrom(TXFiler::StaticClass()))
        return nullptr;
    TObject* Bare = FilerClass->NewInstance();
    if (!Bare)
        return nullptr;
    TOwnedPtr<TXFiler> Filer(Construct(static_cast<TXFiler*>(Bare)));
    // Groups are defined before the parameters are reset, and the owned pointer frees the filer
    // when RunFiler's guarded block ends.
    Filer->DefineGroups(Data, Mode, Parts);
    Filer->ResetParams();
    return Filer;
}

// A container filer reads on past a failed group and leaves the group's
// code in the record (an item left out by its filter is no failure).
bool LoadLeftFailure()
{
    // Each public routine clears the record first, so any positive code here was left by this
    // load, even one that returned success.
    return GetXErrorCode() > 0;
}

// Steps 1 to 4 common to every routine: Run does the reading or writing.
template<class F>
bool RunFiler(TClass FilerClass, TObject* Data, bool RaiseErrors, TXProgress* Progress, const TXFilerParts& Parts,
    Integer Mode, bool Loading, F&& Run, bool WholeLoad = false)
{
    // A load with its hooks is one load: one budget for all it inflates.
    TXLoadBudget Budget;
    // Short-circuiting stops at the first false, so the After hook runs only after a successful
    // Run. WholeLoad also turns a group failure that was recorded but read past into an overall
    // failure.
    bool Ok = XGuarded(Loading ? xecReadFailed : xecWriteFailed, false, [&] {
        TOwnedPtr<TXFiler> Filer = MakeFiler(FilerClass, Data, Mode, Parts);
        if (!Filer)
            return false;
        if (Loading)
            return Filer->BeforeLoad() && Run(Filer.get()) && Filer->AfterLoad() && !(WholeLoad && LoadLeftFailure());
        return Filer->BeforeSave() && Run(Filer.get()) && Filer->AfterSave();
    });
    // Progress is finished and the result reported once on every path, including when no filer
    // could be made.
    FinishProgress(Progress);
    ReportXResultOnce(Ok, Loading ? xecReadFailed : xecWriteFailed, 0, {}, RaiseErrors);
    return Ok;
}

}

bool FilerLoadFromString(const RawBytes& Source, TClass FilerClass, TObject* Data, bool RaiseErrors,
    TXProgress* Progress, const TXFilerParts& Parts, Integer Mode)
{
    // Clearing first keeps codes from earlier calls out of this load's result and out of
    // LoadLeftFailure.
    ClearXError();
    return RunFiler(FilerClass, Data, RaiseErrors, Progress, Parts, Mode, true,
        [&](TXFiler* Filer) { return Filer->ReadRawText(Source, Progress, false); });
}

bool FilerLoadFromStream(TStream* Source, TClass FilerClass, TObject* Data, bool RaiseErrors, TXProgress* Progress,
    const TXFilerParts& Parts, Integer Mode)
{
    ClearXError();
    return RunFiler(FilerClass, Data, RaiseErrors, Progress, Parts, Mode, true,
        [&](TXFiler* Filer) { return Source && Filer->ReadStream(Source, Progress, false); });
}

bool FilerSaveToStream(TStream* Target, TClass FilerClass, TObject* Data, bool RaiseErrors, TXProgress* Progress,
    const TXFilerParts& Parts, Integer Mode)
{
    ClearXError();
    return RunFiler(FilerClass, Data, RaiseErrors, Progress, Parts, Mode, false,
        [&](TXFiler* Filer) { return Target && Filer->SaveToStream(Target, Progress, false); });
}

bool FilerLoadFromFile(const String& FileName, TClass FilerClass, TObject* Data, bool RaiseErrors, TXProgress* Progress,
    const TXFilerParts& Parts, Integer Mode)
{
    ClearXError();
    // A missing file is reported before any filer is made, so no hooks run. The record holds
    // xecFileNotFound with the name, followed by the general read failure.
    if (!FileExistsUtf8(FileName)) {
        SetXError(xecFileNotFound, 0, FileName, false);
        FinishProgress(Progress);
        ReportXResultOnce(false, xecReadFailed, 0, {}, RaiseErrors);
        return false;
    }
    return RunFiler(
        FilerClass, Data, RaiseErrors, Progress, Parts, Mode, true,
        [&](TXFiler* Filer) { return Filer->ReadFile(FileName, Progress, false); }, true);
}

bool FilerSaveToFile(const String& FileName, TClass FilerClass, TObject* Data, bool RaiseErrors, TXProgress* Progress,
    const TXFilerParts& Parts, Integer Mode)
{
    ClearXError();
    return RunFiler(FilerClass, Data, RaiseErrors, Progress, Parts, Mode, false,
        [&](TXFiler* Filer) { return Filer->WriteFile(FileName, Progress, false); });
}

bool FilerSaveToFileViaTemp(const String& FileName, TClass FilerClass, TObject* Data, bool RaiseErrors,
    TXProgress* Progress, const TXFilerParts& Parts, Integer Mode)
{
    // Every file save already goes through a temporary file.
    return FilerSaveToFile(FileName, FilerClass, Data, RaiseErrors, Progress, Parts, Mode);
}
