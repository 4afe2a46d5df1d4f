/*
 * Reads and writes ads data as container files. TXAdvFiler adds a "Data" group for a TXAdvData; on
 * reading, that group's Prepare rebuilds the billboards from the stored names and queues one
 * TXBillboardFilerGroup per billboard, and on writing it rebuilds the names from the billboards
 * first. Each billboard group writes the ads as its items and each part's content as a separate
 * named record of its ad. TXVarAdvFiler copies a process-wide identity, guarded by a mutex, when
 * it is created, so that identity must be set before the filer is made. The free load and save
 * functions wrap these steps and turn exceptions into a false result.
 */
#include "online/XAdv.Files.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "platform/rtl/Units.h"
#include <mutex>
#include <unordered_map>

X_REGISTER_CLASS(TXAdvFiler)
X_REGISTER_CLASS(TXVarAdvFiler)
X_REGISTER_CLASS(TXAdvDataFilerGroup)
X_REGISTER_CLASS(TXBillboardFilerGroup)

namespace {

const char16_t* const AdvFileName = u"Ads";
const char16_t* const DataGroupName = u"Data";

// Guards every read and write of VarIdentity, so a filer being created never sees AppID and
// AppVersion from two different calls.
std::mutex IdentityLock;
TXRIdentity VarIdentity;

TXRIdentity PlainAdvIdentity()
{
    TXRIdentity Identity;
    SetFilerIdentity(Identity, AdvFileVersion, AdvFileVersion, 0, 0, 0, AdvFileName);
    return Identity;
}

// Runs at the unit's start, so the variable identity begins as the plain one with flags 0.
void InitAdvFiles()
{
    ResetVarAdvFilerIdentity();
}

// The entries of an item's data index by name (the first of each name).
std::unordered_map<String, Integer> EntriesByName(TXDataIndexCollection* Entries)
{
    // emplace does not overwrite, so when two entries share a name, the first one's index wins.
    std::unordered_map<String, Integer> Names;
    for (Integer I = 0; I < Entries->Count(); ++I)
        Names.emplace(Entries->Items(I)->GetName(), Entries->Items(I)->Idx());
    return Names;
}

// Every part of an ad with its record name, in stored order.
template<class F>
void ForEachPart(TXAdItem* Ad, F&& Each)
{
    // The order is Part, ExPart, Part0..PartN, then ExPart0..ExPartN; reading and writing both use
    // it, so record names match on both sides.
    Each(Ad->Part(), AdPartRecordName(false, -1));
    Each(Ad->ExPart(), AdPartRecordName(true, -1));
    for (Integer I = 0; I < Ad->Parts()->Count(); ++I)
        Each(Ad->Parts()->Items(I), AdPartRecordName(false, I));
    for (Integer I = 0; I < Ad->ExParts()->Count(); ++I)
        Each(Ad->ExParts()->Items(I), AdPartRecordName(true, I));
}

} // namespace

X_UNIT(XAdv_Files, "XAdv.Files", ({ "XCore.Classes", "XAdv.Formats" }), &InitAdvFiles, nullptr)

String AdPartRecordName(bool Ex, Integer Index)
{
    String Name = Ex ? u"ExPart" : u"Part";
    // For example, (true, 2) gives "ExPart2", and any negative index gives the bare name.
    return Index < 0 ? Name : Name + IntToStr(Index);
}

// ---- identity ----

TXRIdentity VarAdvFilerIdentity()
{
    std::lock_guard<std::mutex> Lock(IdentityLock);
    return VarIdentity;
}

void ResetVarAdvFilerIdentity()
{
    std::lock_guard<std::mutex> Lock(IdentityLock);
    VarIdentity = PlainAdvIdentity();
}

// Only values 2 and 3 change; the flags in values 4 and 5 are kept.
void SetVarAdvFilerIdentity(Integer AppID, Integer AppVersion)
{
    std::lock_guard<std::mutex> Lock(IdentityLock);
    VarIdentity.Value2 = AppID;
    VarIdentity.Value3 = AppVersion;
}

UInt64 VarAdvFilerFlags()
{
    std::lock_guard<std::mutex> Lock(IdentityLock);
    // The Cardinal casts stop sign extension: Value4 = -1 gives the low half 0xFFFFFFFF without
    // setting any bit of the high half.
    return UInt64(Cardinal(VarIdentity.Value4)) | UInt64(Cardinal(VarIdentity.Value5)) << 32;
}

void SetVarAdvFilerFlags(UInt64 Flags)
{
    std::lock_guard<std::mutex> Lock(IdentityLock);
    VarIdentity.Value4 = Integer(Cardinal(Flags));
    VarIdentity.Value5 = Integer(Cardinal(Flags >> 32));
}

void SetVarAdvFilerBuiltIn(bool Value)
{
    // For example, flags 3 with Value false give 1, and flags 0 with Value true give 2.
    const UInt64 Flags = VarAdvFilerFlags();
    SetVarAdvFilerFlags(Value ? Flags | AdvFlagBuiltIn : Flags & ~AdvFlagBuiltIn);
}

// ---- filers ----

void TXAdvFiler::Create()
{
    inherited::Create();
    Identity = PlainAdvIdentity();
}

void TXAdvFiler::DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts)
{
    inherited::DefineGroups(AData, AMode, AParts);
    // Any other object gets only the inherited groups.
    if (auto* AdvData = DynamicCast<TXAdvData>(AData))
        Groups()->AddNamedGroup(this, TXAdvDataFilerGroup::StaticClass(), nullptr, AdvData, DataGroupName);
}

Int64 TXAdvFiler::LoadAllowance() const
{
    return AdvLoadAllowance;
}

void TXVarAdvFiler::Create()
{
    inherited::Create();
    // The identity is copied here, so later changes to the process-wide identity do not affect a
    // filer that already exists.
    Identity = VarAdvFilerIdentity();
}

// ---- groups ----

void TXAdvDataFilerGroup::Create()
{
    inherited::Create();
    DefaultName = DataGroupName;
}

void TXAdvDataFilerGroup::AddBillboardGroup(TXBillboardItem* Billboard)
{
    // The billboard's size is the group's object and its ads are the items, under the billboard's
    // name.
    Filer->Groups()->AddNamedGroup(Filer, TXBillboardFilerGroup::StaticClass(), Billboard->Ads(), Billboard->AdsData(),
        Billboard->Name());
}

bool TXAdvDataFilerGroup::Prepare(Integer Flag)
{
    auto* AdvData = DynamicCast<TXAdvData>(Data);
    const bool Ok = AdvData && XGuarded(xecReadFailed, false, [&] {
        TStringList* Names = AdvData->BillboardNames();
        // Refusing before Clear leaves the current billboards untouched when there are too many
        // names.
        if (Names->Count() > MaxAdvBillboards)
            return false;
        AdvData->Billboards()->Clear();
        // With Unique set, a name that is already taken gets a counter appended instead of being
        // dropped, so every stored name still yields a group.
        for (Integer I = 0; I < Names->Count(); ++I)
            AdvData->AddBillboard(Names->Strings(I), true);
        // The filer reads its groups in list order while the list grows:
        // these are read next.
        for (Integer I = 0; I < AdvData->Billboards()->Count(); ++I)
            AddBillboardGroup(AdvData->Billboards()->Items(I));
        return true;
    });
    // With Ok false, && skips the inherited Prepare, so the group reads nothing more.
    if (!Ok)
        SetXError(xecReadFailed, 0, {}, false);
    return Ok && inherited::Prepare(Flag);
}

bool TXAdvDataFilerGroup::BeforeWriteObject(Integer Flag)
{
    if (!inherited::BeforeWriteObject(Flag))
        return false;
    auto* AdvData = DynamicCast<TXAdvData>(Data);
    if (!AdvData)
        return true;
    // The names mirror the billboards: a name without its group would read
    // back as a billboard whose group is missing.
    TStringList* Names = AdvData->BillboardNames();
    // Rebuilt on every write, so names left over from an earlier load never reach the file.
    Names->Clear();
    for (Integer I = 0; I < AdvData->Billboards()->Count(); ++I)
        Names->Add(AdvData->Billboards()->Items(I)->Name());
    // In the order of the (sorted) names.
    for (Integer I = 0; I < Names->Count(); ++I)
        if (TXBillboardItem* Billboard = AdvData->Billboards()->FindBillboard(Names->Strings(I)))
            AddBillboardGroup(Billboard);
    return true;
}

void TXBillboardFilerGroup::Create()
{
    inherited::Create();
    DefaultName = AdvFileName;
}

bool TXBillboardFilerGroup::ReadItemData(TObject* Item, TXRStream* Stream, TXProgress* Progress, Integer HeaderIndex)
{
    const bool Read = inherited::ReadItemData(Item, Stream, Progress, HeaderIndex);
    auto* Ad = DynamicCast<TXAdItem>(Item);
    TXRGroupObject* Group = Stream->Groups()->SelectGroup(GroupName());
    // An item whose records are not readable is dropped by the reader.
    if (!Read || !Ad || !Group || HeaderIndex < 0 || HeaderIndex >= Group->Headers->Count())
        return Read;
    TXRHeaderObject* Header = Group->Headers->Items(HeaderIndex);
    // A record index is usable only when it is below both the body count and the table size; for
    // example, Body.Count 5 with a table of 3 allows 1 and 2.
    const Integer Resources = std::min<Integer>(Header->Body.Count, Integer(Header->Table.size()));
    const auto Records = EntriesByName(Entries());
    const bool PartsRead = XGuarded(xecReadFailed, false, [&] {
        bool Ok = true;
        ForEachPart(Ad, [&](TXAdPart* Part, const String& RecordName) {
            const auto Found = Records.find(RecordName);
            // Once a part fails, the rest are skipped. A part with no record or with format 0
            // keeps whatever content it has.
            if (!Ok || Found == Records.end() || Part->Format() == 0)
                return;
            // The content is created before the filer check, so a part without a filer class ends
            // up with an empty content.
            Part->CreateContent();
            if (!Part->FilerClass())
                return;
            const Integer Idx = Found->second;
            TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
            // Index 0, or any index outside the header's resources, fails the part without a read.
            Ok = Idx > 0 && Idx < Resources && Stream->ReadResourceStream(Header, Word(Idx), nullptr, Bytes.get());
            if (Ok) {
                // Rewound because reading the resource leaves the position at the end.
                Bytes->SetPosition(0);
                Ok = FilerLoadFromStream(Bytes.get(), Part->FilerClass(), Part->Content(), false, nullptr);
            }
        });
        return Ok;
    });
    // A part that cannot be read takes its whole ad with it.
    if (!PartsRead)
        Ad->Clear();
    // The inherited result is returned even when the parts failed, so the cleared ad stays in the
    // collection.
    return Read;
}

void TXBillboardFilerGroup::RegisterItemData(TObject* Item)
{
    inherited::RegisterItemData(Item);
    // Reset for each item, which releases the previous item's record streams.
    FRecords.clear();
    auto* Ad = DynamicCast<TXAdItem>(Item);
    if (!Ad)
        return;
    ForEachPart(Ad, [&](TXAdPart* Part, const String& RecordName) {
        // A part with no content or no filer writes no record; on reading, it finds none and is
        // skipped.
        if (!Part->Content() || !Part->FilerClass())
            return;
        TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
        if (!FilerSaveToStream(Bytes.get(), Part->FilerClass(), Part->Content(), false, nullptr))
            throw EXError(u"45");
        RegisterEntry(RecordName, Bytes.get());
        FRecords.push_back(std::move(Bytes));
    });
}

// ---- loads and saves ----

bool LoadAdvDataFromStream(TStream* Stream, TClass FilerClass, TXAdvData* AdvData)
{
    // A null Stream gives false without touching AdvData.
    return XGuarded(xecReadFailed, false,
        [&] { return Stream && FilerLoadFromStream(Stream, FilerClass, AdvData, false, nullptr); });
}

bool LoadAdvDataFromStreamWithState(TStream* Stream, TClass FilerClass, TXAdvData* AdvData, TXProgress* Progress,
    TXAdvIni* AdvIni)
{
    bool Ok = XGuarded(xecReadFailed, false, [&] {
        if (!LoadAdvDataFromStream(Stream, FilerClass, AdvData))
            return false;
        // The parts are chosen before the show state is applied, and CleanUpAds runs after both;
        // it also runs when ApplyToAdvData fails.
        AdvData->ResolveAdParts();
        const bool Applied = !AdvIni || AdvIni->ApplyToAdvData(AdvData);
        AdvData->CleanUpAds();
        return Applied;
    });
    if (!Ok)
        XGuarded(xecNone, false, [&] { AdvData->ClearAds(); });
    if (Progress)
        Progress->Finish();
    return Ok;
}

bool LoadAdvDataFromFileWithState(const String& FileName, TClass FilerClass, TXAdvData* AdvData, TXProgress* Progress,
    TXAdvIni* AdvIni)
{
    const bool Ok = XGuarded(xecReadFailed, false, [&] {
        if (!FileExistsCheck(FileName)) {
            SetXError(xecFileNotFound, 0, FileName, false);
            return false;
        }
        TOwnedPtr<TFileStream> Stream(New<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite));
        // The inner load gets no progress because this function finishes its own. An open failure
        // is caught here, and the clearing below covers it.
        return LoadAdvDataFromStreamWithState(Stream.get(), FilerClass, AdvData, nullptr, AdvIni);
    });
    if (!Ok)
        XGuarded(xecNone, false, [&] { AdvData->ClearAds(); });
    if (Progress)
        Progress->Finish();
    return Ok;
}

bool LoadAdvDataFromFile(const String& FileName, TClass FilerClass, TXAdvData* AdvData, TXProgress* Progress)
{
    // No parts are chosen, no state is applied and nothing is cleared on failure. The existence
    // check makes a missing file plain false.
    const bool Ok = XGuarded(xecReadFailed, false,
        [&] { return FileExistsCheck(FileName) && FilerLoadFromFile(FileName, FilerClass, AdvData, false, nullptr); });
    if (Progress)
        Progress->Finish();
    return Ok;
}

bool LoadAdvFile(TStream* DefaultStream, const String& FileName, TXAdvData* AdvData, TXProgress* Progress,
    TXAdvIni* AdvIni)
{
    // Half of the progress each.
    auto Half = [Progress] { return Progress ? Progress->BeginPart(50) : nullptr; };
    // Set before each load because the filer copies the flags when it is created: the file reads
    // with the built-in bit clear, the default stream with it set.
    SetVarAdvFilerBuiltIn(false);
    bool Ok = LoadAdvDataFromFileWithState(FileName, TXVarAdvFiler::StaticClass(), AdvData, Half(), AdvIni);
    if (!Ok) {
        SetVarAdvFilerBuiltIn(true);
        // A null DefaultStream reaches LoadAdvDataFromStream, which answers false.
        if (DefaultStream)
            DefaultStream->SetPosition(0);
        Ok = LoadAdvDataFromStreamWithState(DefaultStream, TXVarAdvFiler::StaticClass(), AdvData, Half(), AdvIni);
        // Cleared again so later filers do not inherit the built-in bit.
        SetVarAdvFilerBuiltIn(false);
    }
    if (Progress)
        Progress->Finish();
    return Ok;
}

bool SaveAdvDataToStream(TStream* Stream, TClass FilerClass, TObject* Object)
{
    return XGuarded(xecWriteFailed, false,
        [&] { return Stream && FilerSaveToStream(Stream, FilerClass, Object, false, nullptr); });
}

bool SaveAdvDataToFile(const String& FileName, TClass FilerClass, TObject* Object)
{
    const bool Ok =
        XGuarded(xecWriteFailed, false, [&] { return FilerSaveToFile(FileName, FilerClass, Object, false, nullptr); });
    // An error code already recorded by the filer is kept; the generic write error is set only
    // when none was.
    if (!Ok && GetXErrorCode() == 0)
        SetXError(xecWriteFailed, 0, FileName, false);
    return Ok;
}

bool LoadAdvDataFromRStream(TXRStream* Container, const String& GroupName, Integer HeaderIndex, Integer ResourceIndex,
    TXAdvData* AdvData, TClass FilerClass)
{
    const bool Ok = XGuarded(xecReadFailed, false, [&] {
        // The index must fit the Word passed to ReadResource, 0 to 65535.
        if (!Container || ResourceIndex < 0 || ResourceIndex > 0xFFFF)
            return false;
        TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
        if (!Container->ReadResource(GroupName, HeaderIndex, false, nullptr, Bytes.get(), Word(ResourceIndex)))
            return false;
        Bytes->SetPosition(0);
        return LoadAdvDataFromStream(Bytes.get(), FilerClass, AdvData);
    });
    // Runs whether or not the read succeeded, so whatever ads AdvData holds get their parts
    // chosen.
    XGuarded(xecNone, false, [&] { AdvData->ResolveAdParts(); });
    return Ok;
}

bool SaveAdvDataToRStream(TXRStream* Container, TClass FilerClass, TXAdvData* AdvData)
{
    return XGuarded(xecWriteFailed, false, [&] {
        TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
        if (!Container || !SaveAdvDataToStream(Bytes.get(), FilerClass, AdvData))
            return false;
        // Rewound so the container reads the file from its first byte.
        Bytes->SetPosition(0);
        return Container->AddResource(-2, Bytes.get(), false, nullptr);
    });
}
