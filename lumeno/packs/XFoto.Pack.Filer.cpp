/*
 * Reads and writes photo pack container files through filer groups that move each stored object's
 * bytes into scratch memory streams and decode them after the container has filled them. The
 * header group binds the thumbnail's data stream directly. The pack-level object groups carry
 * their ads as a side entry that is decoded after the object is read. The images group binds each
 * picture record's entries before the record is read, then builds the picture's objects from the
 * bytes. The pack filer picks groups from the lowest requested part, the image filer reads a
 * single picture record, and LoadFotoPackFile opens the file and turns any failure into one error
 * code.
 */
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/rtl/StrUtils.h"
#include "framework/core/XCore.ComponentText.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.RStream.h"
#include "online/XAdv.Files.h"
#include <limits>

X_REGISTER_CLASS(TXFotoPackHeaderFilerGroup)
X_REGISTER_CLASS(TXFotoAdvObjectFilerGroup)
X_REGISTER_CLASS(TXFotoDisplayFilerGroup)
X_REGISTER_CLASS(TXFotoInfoFilerGroup)
X_REGISTER_CLASS(TXFotoLumenoFilerGroup)
X_REGISTER_CLASS(TXFotoFilerGroup)
X_REGISTER_CLASS(TXCustomFotoPackFiler)
X_REGISTER_CLASS(TXFotoPackFiler)
X_REGISTER_CLASS(TXFotoPackImageFiler)
X_REGISTER_CLASS(TXFotoPackDisplayImageFiler)

namespace {

// A failure of this read, unless a real one is recorded already.
void FailRead()
{
    // A more specific code recorded earlier, such as file-not-found or a refused identity,
    // survives; only no code or a skipped one becomes xecReadFailed.
    const Integer Now = GetXErrorCode();
    if (Now == 0 || Now == xecSkipped)
        SetXError(xecReadFailed, 0, {}, false);
}

// Reads a stored object into Target; one that does not decode leaves
// Target as it was and is no failure of the load.
void DecodeInto(TPersistent* Target, TMemoryStream* Bytes)
{
    // A null target or an entry with no bytes leaves the target exactly as it was.
    if (!Target || Bytes->Size() == 0)
        return;
    // The error is cleared only when none was recorded before the decode, so an earlier failure is
    // never wiped out.
    const Integer Before = GetXErrorCode();
    // The load starts from the first byte, whatever position the entry's read left.
    Bytes->SetPosition(0);
    if (!LoadAssignFromStream(Target, Bytes, false) && Before == 0)
        ClearXError();
}

// Ads data out of an entry's bytes, read as an ads file; its parts chosen
// and, unless the pack is read raw, the ads cleaned up. Bytes that do not
// read leave no ads and are no failure of the pack.
void DecodeAdvData(TXAdvData* Target, TMemoryStream* Bytes, bool Raw)
{
    if (!Target)
        return;
    // Cleared first, so an empty or failing entry leaves no ads from an earlier load.
    Target->Clear();
    if (Bytes->Size() == 0)
        return;
    const Integer Before = GetXErrorCode();
    Bytes->SetPosition(0);
    if (!LoadAdvDataFromStream(Bytes, TXAdvFiler::StaticClass(), Target)) {
        // A partly read ads file is dropped whole rather than kept half filled.
        Target->Clear();
        if (Before == 0)
            ClearXError();
        return;
    }
    Target->ResolveAdParts();
    // A pack read with fpPartAllRaw keeps its ads as stored; every other load cleans them up.
    if (!Raw)
        Target->CleanUpAds();
}

// The ads file of Source into Bytes (empty without ads data).
void EncodeAdvData(TXAdvData* Source, TMemoryStream* Bytes)
{
    // Cleared so one object's ads never carry into the next entry; a null source leaves zero
    // bytes, which DecodeAdvData reads back as no ads.
    Bytes->Clear();
    if (Source)
        SaveAdvDataToStream(Bytes, TXAdvFiler::StaticClass(), Source);
    Bytes->SetPosition(0);
}

} // namespace

// ---- pack-level groups ----

void TXFotoPackHeaderFilerGroup::Create()
{
    inherited::Create();
    DefaultName = u"Header";
}

void TXFotoPackHeaderFilerGroup::ObjectDataLoaded()
{
    // The entry's bytes land straight in the thumbnail's own stream, so no decoding step follows.
    if (auto* Header = DynamicCast<TXFotoPackHeader>(Data))
        BindEntry(u"ThnData", Header->Thn()->DataStream(), true);
}

void TXFotoPackHeaderFilerGroup::RegisterObjectData()
{
    if (auto* Header = DynamicCast<TXFotoPackHeader>(Data))
        RegisterEntry(u"ThnData", Header->Thn()->DataStream());
}

namespace {

// The ads of a pack-level object; null for anything else.
TXAdvData* PackObjectAdvData(TObject* Object)
{
    // The three pack-level object types are tried in turn; any other data yields null, so no ads
    // entry is written or decoded for it.
    if (auto* Display = DynamicCast<TXFotoDisplay>(Object))
        return Display->AdvData();
    if (auto* Info = DynamicCast<TXFotoInfo>(Object))
        return Info->AdvData();
    if (auto* Lumeno = DynamicCast<TXFotoLumeno>(Object))
        return Lumeno->AdvData();
    return nullptr;
}

} // namespace

void TXFotoAdvObjectFilerGroup::Create()
{
    inherited::Create();
    // One buffer per group, reused for each read and each write.
    FAdvBytes = MakeOwned<TMemoryStream>();
}

void TXFotoAdvObjectFilerGroup::ObjectDataLoaded()
{
    BindEntry(u"AdvData", FAdvBytes.get(), true);
}

bool TXFotoAdvObjectFilerGroup::ReadObjectData(TXRStream* Stream, TXProgress* Progress)
{
    // Emptied first so a record without "AdvData" decodes as no ads; emptied again afterwards so
    // the bytes are not kept.
    FAdvBytes->Clear();
    const bool Read = inherited::ReadObjectData(Stream, Progress);
    // The raw flag comes from the filer's parts; without a filer the ads are cleaned.
    DecodeAdvData(PackObjectAdvData(Data), FAdvBytes.get(), Filer && Filer->Parts()[fpPartAllRaw]);
    FAdvBytes->Clear();
    return Read;
}

void TXFotoAdvObjectFilerGroup::RegisterObjectData()
{
    // Only an object that has ads data gets an "AdvData" entry.
    if (TXAdvData* AdvData = PackObjectAdvData(Data)) {
        EncodeAdvData(AdvData, FAdvBytes.get());
        RegisterEntry(u"AdvData", FAdvBytes.get());
    }
}

void TXFotoDisplayFilerGroup::Create()
{
    inherited::Create();
    DefaultName = u"Display";
}

void TXFotoInfoFilerGroup::Create()
{
    inherited::Create();
    DefaultName = u"Info";
}

void TXFotoLumenoFilerGroup::Create()
{
    inherited::Create();
    DefaultName = u"Lumeno";
}

// ---- pictures ----

void TXFotoFilerGroup::Create()
{
    inherited::Create();
    DefaultName = u"Images";
    ReadOptions[4] = true;
    WriteOptions[4] = true;
    FDisplayBytes = MakeOwned<TMemoryStream>();
    FDisplayAdvBytes = MakeOwned<TMemoryStream>();
    FInfoAdvBytes = MakeOwned<TMemoryStream>();
    FLumenoAdvBytes = MakeOwned<TMemoryStream>();
    FInfoBytes = MakeOwned<TMemoryStream>();
    FLumenoBytes = MakeOwned<TMemoryStream>();
    FEmpty = MakeOwned<TMemoryStream>();
    FLicenses.reset(New<TXTexts>(static_cast<TPersistent*>(nullptr)));
}

bool TXFotoFilerGroup::HasPart(size_t Part) const
{
    // Parts are the filer's part bitset; a group without a filer has no part set.
    return Filer && Filer->Parts()[Part];
}

void TXFotoFilerGroup::BindNamed(const String& EntryName, TObject* Target)
{
    // Only the first entry of that name is bound; a name with no entry binds nothing.
    for (Integer I = 0; I < Entries()->Count(); ++I) {
        TXDataIndexItem* Entry = Entries()->Items(I);
        if (SameText(Entry->GetName(), EntryName)) {
            Entry->Target = Target;
            Entry->Bound = true;
            return;
        }
    }
}

void TXFotoFilerGroup::ItemDataLoaded(TObject* Item)
{
    auto* Foto = DynamicCast<TXFotoItem>(Item);
    if (!Foto)
        return;
    // Part 2 (thumbnails) binds only "ThnData", so the picture data and the objects are not read.
    const bool ThumbnailsOnly = HasPart(2);
    if (!ThumbnailsOnly) {
        // Emptied before binding so the new bytes do not follow stale ones.
        Foto->ImageData()->DataStream()->SetSize(0);
        BindNamed(u"Data", Foto->ImageData()->DataStream());
    }
    Foto->Thn()->DataStream()->SetSize(0);
    BindNamed(u"ThnData", Foto->Thn()->DataStream());
    if (!ThumbnailsOnly) {
        BindNamed(u"Display", FDisplayBytes.get());
        BindNamed(u"DisplayAdvData", FDisplayAdvBytes.get());
    }
    // Info is read for parts 0, 4, 5 and 10; Lumeno for parts 0, 5 and 10. Part 3 reads neither.
    if (Foto->UseInfo() && (HasPart(0) || HasPart(4) || HasPart(5) || HasPart(10))) {
        BindNamed(u"Info", FInfoBytes.get());
        BindNamed(u"InfoAdvData", FInfoAdvBytes.get());
        // Every "License" entry gets its own new text in FLicenses, in entry order, unlike the
        // other names, which bind once.
        for (Integer I = 0; I < Entries()->Count(); ++I) {
            TXDataIndexItem* Entry = Entries()->Items(I);
            if (SameText(Entry->GetName(), u"License")) {
                Entry->Target = FLicenses->Add();
                Entry->Bound = true;
            }
        }
    }
    if (Foto->UseLumeno() && (HasPart(0) || HasPart(5) || HasPart(10))) {
        BindNamed(u"Lumeno", FLumenoBytes.get());
        BindNamed(u"LumenoAdvData", FLumenoAdvBytes.get());
    }
}

bool TXFotoFilerGroup::ReadItemData(TObject* Item, TXRStream* Stream, TXProgress* Progress, Integer HeaderIndex)
{
    // Every scratch buffer starts empty, so an entry missing from this record decodes as empty
    // rather than as the previous picture's.
    FDisplayBytes->Clear();
    FDisplayAdvBytes->Clear();
    FInfoAdvBytes->Clear();
    FLumenoAdvBytes->Clear();
    FInfoBytes->Clear();
    FLumenoBytes->Clear();
    FLicenses->Clear();
    // A failed record is not decoded.
    if (!inherited::ReadItemData(Item, Stream, Progress, HeaderIndex))
        return false;
    if (auto* Foto = DynamicCast<TXFotoItem>(Item))
        XGuarded(xecNone, false, [&] { DecodePictureObjects(Foto); });
    // The texts have been copied to the picture, so they are dropped before the next record.
    FLicenses->Clear();
    return true;
}

void TXFotoFilerGroup::DecodePictureObjects(TXFotoItem* Foto)
{
    if (!HasPart(2)) {
        // Created before decoding, so the picture has a fresh object even when its bytes are empty
        // or do not decode.
        Foto->CreateDisplay();
        DecodeInto(Foto->Display(), FDisplayBytes.get());
        DecodeAdvData(Foto->Display()->AdvData(), FDisplayAdvBytes.get(), HasPart(fpPartAllRaw));
    }
    if (Foto->UseInfo() && (HasPart(0) || HasPart(4) || HasPart(5) || HasPart(10))) {
        Foto->CreateInfo();
        DecodeInto(Foto->Info(), FInfoBytes.get());
        DecodeAdvData(Foto->Info()->AdvData(), FInfoAdvBytes.get(), HasPart(fpPartAllRaw));
        // The texts go to the items in entry order; texts beyond the
        // items have no item to go to and are left out.
        TXLicenseTexts* License = Foto->Info()->License();
        // For example, 3 License entries and 2 license items copy the first two texts; 1 entry and
        // 2 items set only the first item.
        for (Integer I = 0; I < FLicenses->Count() && I < License->Count(); ++I)
            License->Items(I)->SetS(FLicenses->Items(I)->s());
    }
    if (Foto->UseLumeno() && (HasPart(0) || HasPart(5) || HasPart(10))) {
        Foto->CreateLumeno();
        DecodeInto(Foto->Lumeno(), FLumenoBytes.get());
        DecodeAdvData(Foto->Lumeno()->AdvData(), FLumenoAdvBytes.get(), HasPart(fpPartAllRaw));
    }
}

void TXFotoFilerGroup::RegisterItemData(TObject* Item)
{
    inherited::RegisterItemData(Item);
    auto* Foto = DynamicCast<TXFotoItem>(Item);
    if (!Foto)
        return;
    // Only license texts carry a language id; every other entry uses 0.
    auto Register = [this](const Char* EntryName, TObject* Target, Cardinal LgID) {
        Entries()->AddEntry(EntryName, {}, LgID)->Target = Target;
    };
    // A missing object is written from the empty stream, so "Display", "Info" and "Lumeno" are
    // always present; on reading, their zero bytes leave the fresh object untouched.
    auto ObjectOrEmpty = [this](TObject* Object) { return Object ? Object : static_cast<TObject*>(FEmpty.get()); };
    Register(u"Display", ObjectOrEmpty(Foto->Display()), 0);
    if (TXFotoDisplayObject* Display = Foto->Display()) {
        EncodeAdvData(Display->AdvData(), FDisplayAdvBytes.get());
        Register(u"DisplayAdvData", FDisplayAdvBytes.get(), 0);
    }
    Register(u"Info", ObjectOrEmpty(Foto->Info()), 0);
    Register(u"Lumeno", ObjectOrEmpty(Foto->Lumeno()), 0);
    if (TXFotoInfoObject* Info = Foto->Info()) {
        EncodeAdvData(Info->AdvData(), FInfoAdvBytes.get());
        Register(u"InfoAdvData", FInfoAdvBytes.get(), 0);
        for (Integer I = 0; I < Info->License()->Count(); ++I)
            Register(u"License", Info->License()->Items(I), Info->License()->Items(I)->LgID());
    }
    if (TXFotoLumenoObject* Lumeno = Foto->Lumeno()) {
        EncodeAdvData(Lumeno->AdvData(), FLumenoAdvBytes.get());
        Register(u"LumenoAdvData", FLumenoAdvBytes.get(), 0);
    }
}

bool TXFotoFilerGroup::AfterReadItem(TObject* Item, Integer Flag)
{
    // The item takes the collection's store flags both after reading and before writing.
    if (auto* Foto = DynamicCast<TXFotoItem>(Item))
        if (auto* Fotos = DynamicCast<TXFotoCollection>(Foto->Collection()))
            Foto->StoreFlags = Fotos->StoreFlags;
    return inherited::AfterReadItem(Item, Flag);
}

bool TXFotoFilerGroup::BeforeWriteItem(TObject* Item, Integer Flag)
{
    if (auto* Foto = DynamicCast<TXFotoItem>(Item))
        if (auto* Fotos = DynamicCast<TXFotoCollection>(Foto->Collection()))
            Foto->StoreFlags = Fotos->StoreFlags;
    return inherited::BeforeWriteItem(Item, Flag);
}

// ---- filers ----

void TXCustomFotoPackFiler::Create()
{
    inherited::Create();
    // The identity that files must carry; another identity fails with 42, per the filer header.
    SetFilerIdentity(Identity, 6000, 6000, 0, 0, 0, u"FotoPack");
}

void TXFotoPackFiler::DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts)
{
    // The given parts, else the set holding only Mode.
    const TXFilerParts Parts = PartsOrMode(AParts, AMode);
    inherited::DefineGroups(AData, AMode, Parts);
    auto* Pack = DynamicCast<TXFotoPack>(AData);
    if (!Pack)
        return;
    // The lowest set part decides. For example, parts {4} give Header, Display and Info, but not
    // Lumeno (4 < 5) and not Images.
    Integer Part = -1;
    for (size_t I = 0; I < Parts.size() && Part < 0; ++I)
        if (Parts[I])
            Part = Integer(I);
    const bool Whole = Part == fpPartAll || Part == fpPartAllRaw;
    // Parts 6 to 9 add no groups beyond the inherited ones.
    if (!Whole && (Part < fpPartHeader || Part > fpPartLumeno))
        return;
    Groups()->AddGroup(this, TXFotoPackHeaderFilerGroup::StaticClass(), nullptr, Pack->Header());
    if (Whole || Part >= fpPartDisplay)
        Groups()->AddGroup(this, TXFotoDisplayFilerGroup::StaticClass(), nullptr, Pack->Display());
    if (Whole || Part >= fpPartInfo)
        Groups()->AddGroup(this, TXFotoInfoFilerGroup::StaticClass(), nullptr, Pack->Info());
    if (Whole || Part >= fpPartLumeno)
        Groups()->AddGroup(this, TXFotoLumenoFilerGroup::StaticClass(), nullptr, Pack->Lumeno());
    // Picture records are read only for a whole pack or for thumbnails; parts 3 to 5 skip them.
    if (Whole || Part == fpPartThumbnails)
        Groups()->AddGroup(this, TXFotoFilerGroup::StaticClass(), Pack->Fotos(), nullptr);
}

void TXFotoPackImageFiler::DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts)
{
    TXFilerParts Parts;
    // The single part is 0 (whole) or 3 (display), and the images group's HasPart checks use it to
    // choose which entries to bind.
    Parts.set(size_t(ImagePart()));
    inherited::DefineGroups(AData, AMode, Parts);
    auto* Fotos = DynamicCast<TXtmpFotoCollection>(AData);
    if (!Fotos)
        return;
    Fotos->Clear();
    Fotos->FotoIndex = AMode;
    ReadMode = 0;
    Groups()->AddGroup(this, TXFotoFilerGroup::StaticClass(), Fotos, nullptr);
}

bool TXFotoPackImageFiler::ReadGroups(TXRStream* Stream, TXProgress* Progress)
{
    auto* Fotos = DynamicCast<TXtmpFotoCollection>(Data());
    bool AllRead = true;
    // The bound check keeps FotoIndex + 1 from overflowing; a negative index or a missing
    // collection counts as a failed read.
    for (TXFilerGroup* G : *Groups()) {
        if (auto* Images = DynamicCast<TXFotoFilerGroup>(G))
            AllRead &= Fotos && Fotos->FotoIndex >= 0 && Fotos->FotoIndex < std::numeric_limits<Integer>::max() &&
                Images->ReadOneItem(Stream, Progress, Fotos->FotoIndex + 1);
        else if (auto* Group = DynamicCast<TXRStreamFilerGroup>(G))
            AllRead &= Group->ReadGroup(Stream, Progress);
    }
    // The result stays true; a failure shows only as the recorded error, which LoadFotoPackFile
    // then checks.
    if (!AllRead)
        FailRead();
    return true;
}

// ---- files ----

bool LoadFotoPackFile(const String& FileName, TClass FilerClass, TObject* Target, Integer Mode)
{
    // Cleared first, so every code seen afterwards comes from this load.
    ClearXError();
    TOwnedPtr<TFileStream> File;
    TOwnedPtr<TMemoryStream> Small;
    // Opened first and asked about only when that fails: a catalogue opens
    // thousands of packs, and a look before each costs a call a pack.
    const bool Opened = !FileName.empty() && XGuarded(xecReadFailed, false, [&] {
        Int64 Size = 0;
        // A larger one is read through a buffer: its records' headers lie
        // between the pictures, a few bytes each, a buffer's worth apart.
        File = OpenDataFile(FileName, MaxFotoPackFileSize, &Size, FotoPackReadBuffer);
        // A small pack is read whole, in one go: the container's scan reads
        // each record's header on its own, and a read and a seek a record
        // cost more than the file (a folder of many packs is scanned so).
        if (Size <= SmallFotoPackFileSize) {
            Small = MakeOwned<TMemoryStream>();
            // The whole file is read into memory, and parsing starts at its first byte.
            Small->SetSize(Size);
            File->ReadBuffer(Small->Memory(), Size);
            Small->SetPosition(0);
        }
    });
    if (!Opened) {
        // For example, an empty name or an absent path gives 31; an existing file that would not
        // open or read gives 44.
        if (FileName.empty() || !FileOrFolderExists(FileName)) {
            ClearXError();
            SetXError(xecFileNotFound, 0, FileName, false);
        } else
            FailRead();
        return false;
    }
    TStream* Source = Small ? static_cast<TStream*>(Small.get()) : File.get();
    // An error recorded during parsing, such as one set by FailRead in ReadGroups, fails the load
    // even when the filer returned true.
    const bool Ok = FilerLoadFromStream(Source, FilerClass, Target, false, nullptr, {}, Mode) && GetXErrorCode() == 0;
    if (!Ok)
        FailRead();
    return Ok;
}

bool SaveFotoPackFile(const String& FileName, TXFotoPack* Pack)
{
    // Saves always write the whole pack.
    return FilerSaveToFile(FileName, TXFotoPackFiler::StaticClass(), Pack, false, nullptr, {}, fpPartAll);
}
