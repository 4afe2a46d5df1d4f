/*
 * Loads picture packs one at a time. A pack is built from a catalogue header and the prototype
 * registered for its type, then filled from its file by a filer class. LoadFoto splits an address
 * and calls LoadPack, which keeps or rebuilds the single loaded pack through CreatePack.
 * LoadPackFoto then reads one picture into the pack's CurrentFoto; for folder and list packs the
 * picture comes from a separate file. Failures come back as false with the reason left in the
 * thread's error record. Changing or removing the catalogue frees the loaded pack, and EnumFotos
 * walks every header to collect thumbnails.
 */
#include "lumeno/packs/XFotoPackE.h"
#include "platform/rtl/StrUtils.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "platform/gdi/Picture.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include <limits>

X_REGISTER_CLASS(TXInitFotoPacks)
X_REGISTER_CLASS(TXWInitFotoPacks)
X_REGISTER_CLASS(TXCustomFotoPackEngine)
X_REGISTER_CLASS(TXCustomFotoPacksEngine)

X_PUBLISHED(TXCustomFotoPackEngine)
{
    // Both properties write through the setters, so streaming them in also moves the
    // free-notification links.
    X_PROP(Headers, Headers, SetHeaders);
    X_PROP(InitFotoPacks, InitFotoPacks, SetInitFotoPacks);
}

namespace {

// LoadPack indexes the LoadedParts bitset with Part, so anything outside 0 .. parts count - 1 is
// refused here before that access.
bool IsPartNumber(Integer Part)
{
    return Part >= 0 && Part < Integer(TXFilerParts().size());
}

// A picture file named by a file-list pack: only a regular file within the
// decoders' cap is opened (without blocking), so a device, a pipe or a
// link loop fails at once with 44.
bool LoadFotoFile(const String& FileName, TXImageObject* Target)
{
    // The body runs under XGuarded with xecReadFailed and false. Whichever way it fails, the block
    // below rewrites the outcome.
    const bool Ok = XGuarded(xecReadFailed, false, [&] {
        // An extension with no registered graphic class fails here without the file ever being
        // opened.
        const TGraphicClass Class = GraphicClassOfExtension(ExtractFileExt(FileName));
        if (!Class)
            return false;
        TOwnedPtr<TFileStream> File = OpenDataFile(FileName, MaxFotoFileSize);
        // The whole file is copied into memory first (count 0 in CopyFrom), and the decoder reads
        // from that copy.
        TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
        Bytes->CopyFrom(File.get(), 0);
        return Target->LoadFromStream(Class->Name, Bytes.get());
    });
    // A failed load leaves no half-decoded image. Any earlier error is dropped so that every
    // failure reports xecReadFailed with this file's name.
    if (!Ok) {
        Target->Clear();
        ClearXError();
        SetXError(xecReadFailed, 0, FileName, false);
    }
    return Ok;
}

} // namespace

// ---- prototypes ----

TXFotoPack* TXInitFotoPacks::Pack(TXFotoPackType Type) const
{
    // Types outside 0..fpCustomLumenoP give null rather than reading past FPacks.
    return Type >= 0 && Type <= fpCustomLumenoP ? FPacks[Type] : nullptr;
}

// Out-of-range types are ignored without an error.
void TXInitFotoPacks::SetPack(TXFotoPackType Type, TXFotoPack* Value)
{
    if (Type >= 0 && Type <= fpCustomLumenoP)
        FPacks[Type] = Value;
}

// Both prototypes are owned by this component. FileList serves fpNone, fpFolder and fpList, and
// Inside serves every type from fpDFoto to fpCustomLumenoP.
void TXWInitFotoPacks::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    auto* FileList = New<TXFotoPack>(static_cast<TComponent*>(this));
    auto* Inside = New<TXFotoPack>(static_cast<TComponent*>(this));
    for (TXFotoPackType T : { fpNone, fpFolder, fpList })
        SetPack(T, FileList);
    for (Integer T = fpDFoto; T <= fpCustomLumenoP; ++T)
        SetPack(TXFotoPackType(T), Inside);
}

// ---- the pack engine ----

void TXCustomFotoPackEngine::Create(TComponent* AOwner)
{
    // The default lists and the spare pack have no component owner; the TOwnedPtr fields free them
    // with the engine.
    inherited::Create(AOwner);
    FDefaultsA.reset(New<TXDDefaultList>());
    FDefaultsB.reset(New<TXDDefaultList>());
    FSpare.reset(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
}

void TXCustomFotoPackEngine::BeforeDestruction()
{
    // The pack is freed first, then both links are cut, so neither the catalogue nor the
    // prototypes notify an engine that is going away.
    FreePack();
    SetHeaders(nullptr);
    SetInitFotoPacks(nullptr);
    inherited::BeforeDestruction();
}

void TXCustomFotoPackEngine::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The loaded pack and FLoadedPackIndex refer to a header of the catalogue being removed, so
    // both go with it.
    if (AComponent == FHeaders) {
        FHeaders = nullptr;
        FreePack();
    }
    // The loaded pack keeps what was assigned from its prototype, so only the pointer is cleared.
    if (AComponent == FInitFotoPacks)
        FInitFotoPacks = nullptr;
}

// Setting the same catalogue again is a no-op. Any other value, null included, frees the loaded
// pack, because its index belongs to the old list.
void TXCustomFotoPackEngine::SetHeaders(TXFotoPackHeaders* Value)
{
    if (Value == FHeaders)
        return;
    if (FHeaders)
        FHeaders->RemoveFreeNotification(this);
    FHeaders = Value;
    if (FHeaders)
        FHeaders->FreeNotification(this);
    FreePack();
}

// The loaded pack is left alone; new prototypes apply only from the next CreatePack.
void TXCustomFotoPackEngine::SetInitFotoPacks(TXInitFotoPacks* Value)
{
    if (Value == FInitFotoPacks)
        return;
    if (FInitFotoPacks)
        FInitFotoPacks->RemoveFreeNotification(this);
    FInitFotoPacks = Value;
    if (FInitFotoPacks)
        FInitFotoPacks->FreeNotification(this);
}

void TXCustomFotoPackEngine::FreePack()
{
    // -1 marks that no pack is loaded.
    FLoadedPackIndex = -1;
    FLoadedPack.reset();
}

void TXCustomFotoPackEngine::CreatePack(Integer Index)
{
    // Index is -1 when LoadPack cannot find the file in the catalogue, so that case also builds
    // nothing.
    if (FLoadedPack || Index < 0 || !FHeaders || Index >= FHeaders->Count())
        return;
    TXFotoPackHeader* Header = FHeaders->Items(Index);
    TXFotoPack* Prototype = FInitFotoPacks ? FInitFotoPacks->Pack(Header->FotoPackType()) : nullptr;
    // With no prototype for the header's type, a plain TXFotoPack is made.
    TClass Class = Prototype ? Prototype->ClassType() : TXFotoPack::StaticClass();
    // The pack stays in a local until it is fully set up, so an Assign that throws leaves
    // FLoadedPack empty.
    TOwnedPtr<TXFotoPack> Pack(
        Construct(static_cast<TXFotoPack*>(Class->NewInstance()), static_cast<TComponent*>(nullptr)));
    if (Prototype)
        Pack->Assign(Prototype);
    // The catalogue's header is assigned last, so it wins over anything the prototype brought.
    Pack->Header()->Assign(Header);
    FLoadedPack = std::move(Pack);
    FLoadedPackIndex = Index;
}

bool TXCustomFotoPackEngine::LoadPack(const String& FileName, Integer Part)
{
    const bool Ok = XGuarded(xecReadFailed, false, [&] {
        if (!IsPartNumber(Part))
            return false;
        // -1 when there is no catalogue or the file is not listed in it.
        const Integer Index = FHeaders ? FHeaders->IndexOfFile(FileName) : -1;
        // For example, a pack of the same file loaded with LoadedParts {0} is kept when Part 2 is
        // asked for. One loaded with {3} is freed and read again.
        const bool Keep = Index != -1 && FLoadedPack && IsSameFileName(FLoadedPack->Header()->FileName, FileName) &&
            (FLoadedPack->LoadedParts[0] || FLoadedPack->LoadedParts[size_t(Part)]);
        if (!Keep)
            FreePack();
        if (!FLoadedPack) {
            // An unlisted file leaves no pack, and the load reports file-not-found.
            CreatePack(Index);
            if (!FLoadedPack) {
                SetXError(xecFileNotFound, 0, FileName, false);
                return false;
            }
            // The counter rises before the read, so failed reads are counted too.
            ++FileReads;
            if (!LoadFotoPackFile(ExpandPathMacros(FileName), TXFotoPackFiler::StaticClass(), FLoadedPack.get(), Part))
                return false;
        }
        // LoadedParts becomes exactly {Part}. A pack kept from {0} turns into {2}, so a later
        // request for part 3 reads the file again.
        FLoadedPack->LoadedParts.reset();
        FLoadedPack->LoadedParts.set(size_t(Part));
        return true;
    });
    // Any failure, thrown or returned, leaves no pack loaded.
    if (!Ok)
        FreePack();
    return Ok;
}

bool TXCustomFotoPackEngine::LoadPackFoto(Integer FotoIndex, Integer Part)
{
    if (!FLoadedPack)
        return false;
    bool Result = false;
    XGuarded(xecReadFailed, false, [&] {
        TXFotoItem* Current = FLoadedPack->CurrentFoto();
        Current->Clear();
        Current->CreateLumeno();
        Current->CreateInfo();
        Current->CreateDisplay();
        Current->Clear();
        TXFotoPackHeader* Header = FLoadedPack->Header();
        // A temporary collection with no owner, freed when the lambda ends; only its first item is
        // copied out.
        TOwnedPtr<TXtmpFotoCollection> Fotos(New<TXtmpFotoCollection>(static_cast<TPersistent*>(nullptr)));
        // The whole, info and Lumeno parts use the full image filer; every other part uses the
        // display filer.
        const bool Whole = Part == fpPartAll || Part == fpPartInfo || Part == fpPartLumeno;
        const TClass Filer = Whole ? TXFotoPackImageFiler::StaticClass() : TXFotoPackDisplayImageFiler::StaticClass();
        ++FileReads;
        Result = LoadFotoPackFile(ExpandPathMacros(Header->FileName), Filer, Fotos.get(), FotoIndex);
        if (Result)
            Current->Assign(Fotos->Items(0));
        // For folder and list packs the pack's own result is discarded. Result is recomputed from
        // the picture's separate file, and an out-of-range FotoIndex fails without reading
        // anything.
        if (IsFileListPack(Header->FotoPackType())) {
            // The picture is a file of its own; a record of it in the pack
            // is not needed, and its absence is no failure.
            ClearXError();
            TStringList* Names = Header->FotoNames();
            Result = FotoIndex >= 0 && FotoIndex < Names->Count() &&
                LoadFotoFile(Names->Strings(FotoIndex), Current->ImageData());
            // An index out of range sets no error by itself, so a read failure with no file name
            // is recorded here.
            if (!Result && GetXErrorCode() == 0)
                SetXError(xecReadFailed, 0, {}, false);
            Current->SetUseInfo(false);
        }
    });
    return Result;
}

// If the pack loads but does not list the picture's name, the result stays true from LoadPack and
// CurrentFoto is not touched.
bool TXCustomFotoPackEngine::LoadFoto(const String& Address, Integer Part)
{
    bool Result = false;
    XGuarded(xecReadFailed, false, [&] {
        const TXFotoName Name = TextToFotoName(Address);
        Result = LoadPack(Name.Pack, Part);
        if (!Result || !FLoadedPack)
            return;
        const Integer Index = FLoadedPack->Header()->FotoNames()->IndexOf(Name.Foto);
        if (Index >= 0)
            Result = LoadPackFoto(Index, Part);
    });
    return Result;
}

// ---- the packs engine ----

void TXCustomFotoPacksEngine::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FThumbnails.reset(New<TXThnImageCollection>(static_cast<TPersistent*>(nullptr)));
}

// Each LoadPack here replaces the loaded pack, so the last readable pack stays loaded with
// LoadedParts {fpPartThumbnails}. Packs that fail are skipped without a callback and do not
// advance First. With packs of 3 and 5 pictures, the callback gets First 0, then 3, and Thumbnails
// ends with 8 items.
void TXCustomFotoPacksEngine::EnumFotos(Integer Monitor, const TXEnumFotosCallback& Callback, void* Data)
{
    FThumbnails->Clear();
    if (!Headers())
        return;
    Integer First = 0;
    // Headers() is checked again on every round, so a callback that clears the catalogue ends the
    // loop.
    for (Integer I = 0; Headers() && I < Headers()->Count(); ++I) {
        TXFotoPackHeader* Header = Headers()->Items(I);
        if (!LoadPack(Header->FileName, fpPartThumbnails) || !LoadedPack())
            continue;
        TXFotoCollection* Fotos = LoadedPack()->Fotos();
        for (Integer F = 0; F < Fotos->Count(); ++F) {
            TXThnImageItem* Thumb = FThumbnails->Add();
            Thumb->Assign(Fotos->Items(F));
            Thumb->SetName(LoadedPack()->Header()->FotoAddress(F));
        }
        const Integer Count = Fotos->Count();
        if (Callback)
            Callback(Data, Monitor, First, Header);
        First += Count;
    }
    // Errors from skipped packs are cleared, so a successful enumeration leaves no error behind.
    ClearXError();
}

void RemoveInstalledPacks(TCollection* Collection, const TXFotoPackHeaders* Headers)
{
    if (!Collection || !Headers)
        return;
    for (Integer I = Collection->Count() - 1; I >= 0; --I) {
        const String Name = Collection->Items(I)->DisplayName();
        for (Integer H = 0; H < Headers->Count(); ++H) {
            const String& Id = Headers->Items(H)->ID();
            if (!Id.empty() && SameText(Id, Name)) {
                Collection->Delete(I);
                break;
            }
        }
    }
}
