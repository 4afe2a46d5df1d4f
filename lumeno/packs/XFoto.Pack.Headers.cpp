#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XSpark.Lg.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/rtl/MemoryRelease.h"
#include <algorithm>
#include <cstdio>
#include <iterator>

X_REGISTER_CLASS(TXFotoPackHeaders)

X_PUBLISHED(TXFotoPackHeaders)
{
    X_PROP_SET(Types, TXFotoPackType, Types, SetTypes).Default(DefaultFotoPackTypes);
}

namespace {

// Ids of the installed packs stop growing past this length.
constexpr size_t MaxPackIdsLength = 16384;

// Text without its "<...>" macro blocks.
String WithoutMacros(const String& Text)
{
    String Out;
    bool InMacro = false;
    for (Char C : Text) {
        if (C == u'<')
            InMacro = true;
        else if (C == u'>' && InMacro)
            InMacro = false;
        else if (!InMacro)
            Out += C;
    }
    return Out;
}

TOwnedPtr<TXFotoPack> NewScratchPack()
{
    return TOwnedPtr<TXFotoPack>(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
}

} // namespace

Integer CompareFotoPackHeaders(TXFotoPackHeader* A, TXFotoPackHeader* B)
{
    const TDateTime DayA = DateOf(A->PackDate());
    const TDateTime DayB = DateOf(B->PackDate());
    if (DayA > DayB)
        return -1;
    if (DayA < DayB)
        return 1;
    return CompareText(A->TitleText, B->TitleText);
}

void TXFotoPackHeaders::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FItems.reset(New<TXFotoPackHeaderList>());
    FFolders = MakeOwned<TStringList>();
    FFolders->Add(u"<exe>Pictures/");
    FFolders->Add(u"<data>Pictures/");
    FFolders->Add(u"<data>MyPictures/");
}

void TXFotoPackHeaders::BeforeDestruction()
{
    FScan.reset();
    FScanSteps.clear();
    FNextSteps.clear();
    FScanAgain = false;
    inherited::BeforeDestruction();
}

bool TXFotoPackHeaders::Accepts(TXFotoPackType Type) const
{
    return AcceptsFotoPackType(FTypes, Type);
}

Integer TXFotoPackHeaders::IndexOfName(TNameIndex& Index, TXFotoPackHeadersIndex::TName Name, const String& Value) const
{
    // Made again after any change of the list, through List() too, and
    // only then: a miss answers as surely as a hit, and asking for packs
    // that went (an address kept in the settings) costs no rebuild each
    // time. A header's names are set before it joins the list.
    if (Index.Changes != FItems->Changes()) {
        Index.Index.Make(FItems.get(), Name);
        Index.Changes = FItems->Changes();
    }
    return Index.Index.Find(FItems.get(), Name, Value);
}

Integer TXFotoPackHeaders::IndexOfFile(const String& FileName) const
{
    return IndexOfName(FFileIndex, &TXFotoPackHeader::FileName, FileName);
}

Integer TXFotoPackHeaders::IndexOfFoundFile(const String& FileName) const
{
    return IndexOfName(FFoundFileIndex, &TXFotoPackHeader::FoundFileName, FileName);
}

TXFotoPackHeader* TXFotoPackHeaders::HeaderOfAddress(const String& Address) const
{
    const Integer I = IndexOfFile(TextToFotoName(Address).Pack);
    return I >= 0 ? Items(I) : nullptr;
}

bool TXFotoPackHeaders::IsForceCopyright(const String& Address) const
{
    TXFotoPackHeader* Header = HeaderOfAddress(Address);
    return Header && Header->ForceCopyright();
}

void SortFotoPackHeaders(TXFotoPackHeaderList* List)
{
    List->Sort(TComparer<TObject*>::Construct([](TObject* const& L, TObject* const& R) {
        return CompareFotoPackHeaders(static_cast<TXFotoPackHeader*>(L), static_cast<TXFotoPackHeader*>(R));
    }));
}

void TXFotoPackHeaders::Sort()
{
    SortFotoPackHeaders(FItems.get());
}

void TXFotoPackHeaders::ScanFolder(const String& Folder, TXProgress* Progress)
{
    XGuarded(xecNone, false, [&] {
        const TXFotoPackScanFolder Scan { Folder, IncludePathDelimiter(ExpandPathMacros(Folder)) };
        ReadFotoPackFolder(Scan, FTypes, GetCurrentLgID(), FItems.get(), Progress, {});
        Sort();
    });
    ClearXError();
}

std::vector<TXFotoPackScanFolder> TXFotoPackHeaders::FoldersToScan() const
{
    std::vector<TXFotoPackScanFolder> Folders;
    for (Integer I = 0; I < FFolders->Count(); ++I) {
        const String Entry = FFolders->Strings(I);
        String Expanded;
        XGuarded(xecNone, false, [&] { Expanded = IncludePathDelimiter(ExpandPathMacros(Entry)); });
        const bool Seen = std::any_of(Folders.begin(), Folders.end(),
            [&](const TXFotoPackScanFolder& F) { return SameText(F.Expanded, Expanded); });
        if (!Expanded.empty() && !Seen)
            Folders.push_back({ Entry, Expanded });
    }
    ClearXError();
    return Folders;
}

void TXFotoPackHeaders::ScanAll(TXProgress* Progress)
{
    // A scan asked for now makes one that runs, or one waiting to follow
    // it, out of date; its list is this one, and their steps follow it.
    const bool Awaited = FScan != nullptr;
    ++FScanNumber;
    FScan.reset();
    std::vector<TScanStep> Steps = std::move(FScanSteps);
    std::move(FNextSteps.begin(), FNextSteps.end(), std::back_inserter(Steps));
    FScanSteps.clear();
    FNextSteps.clear();
    FScanAgain = false;
    if (Progress)
        Progress->SetMax(Cardinal(FFolders->Count()));
    Clear();
    const std::vector<TXFotoPackScanFolder> Folders = FoldersToScan();
    size_t Next = 0;
    for (Integer I = 0; I < FFolders->Count(); ++I) {
        TXProgress* Step = Progress ? Progress->BeginStep() : nullptr;
        const String Entry = FFolders->Strings(I);
        if (Next < Folders.size() && Folders[Next].Folder == Entry) {
            ++Next;
            ScanFolder(Entry, Step);
        }
        if (Step)
            Step->Finish();
    }
    FScanned = true;
    ReleaseFreeMemory();
    RunScanSteps(std::move(Steps), Awaited);
}

void TXFotoPackHeaders::ScanAllInBackground(std::weak_ptr<const void> Owner, std::function<void()> Done)
{
    // The running scan may have read a folder before what this request
    // follows changed it: a second scan follows, one for all asked
    // meanwhile.
    if (FScan) {
        FScanAgain = true;
        if (Done)
            FNextSteps.push_back({ std::move(Owner), std::move(Done) });
        return;
    }
    if (Done)
        FScanSteps.push_back({ std::move(Owner), std::move(Done) });
    StartBackgroundScan();
}

void TXFotoPackHeaders::StartBackgroundScan()
{
    const UInt64 Number = ++FScanNumber;
    FScan.reset(New<TXFotoPackScanThread>(FoldersToScan(), FTypes, GetCurrentLgID()));
    // Handed over without waiting: the thread is freed by what it hands
    // over, which a wait inside its own ending would dead-lock.
    FScan->OnRead = [this, Number, Alive = std::weak_ptr<bool>(FAlive)] {
        TThread::Queue(nullptr, [this, Number, Alive] {
            if (!Alive.expired() && Number == FScanNumber && FScan)
                BackgroundScanEnded();
        });
    };
    FScan->Start();
}

void TXFotoPackHeaders::BackgroundScanEnded()
{
    TOwnedPtr<TXFotoPackScanThread> Scan = std::move(FScan);
    // Only a scan stopped for a newer one ends unread, and its end never
    // comes here; a read that failed keeps the list in use.
    if (!Scan->FatalException() && !Scan->Terminated()) {
        TXFotoPackHeaderList* Found = Scan->Result();
        Clear();
        FItems->SetCapacity(Found->Count());
        Found->SetOwnsObjects(false);
        for (Integer I = 0; I < Found->Count(); ++I)
            FItems->Add(Found->GetItem(I));
        Found->Clear();
        // The thread made the look-ups for its list, whose positions the
        // catalogue's now are: 100,000 names hashed and sorted here held
        // the loop, or the settings' opening that asked first.
        FFileIndex = { Scan->TakeFileIndex(), FItems->Changes() };
        FFoundFileIndex = { Scan->TakeFoundFileIndex(), FItems->Changes() };
    }
    FScanned = true;
    // The old list and the readers' scratch went: their pages, below the
    // new headers, go back to the system.
    Scan.reset();
    ReleaseFreeMemory();
    std::vector<TScanStep> Steps = std::move(FScanSteps);
    FScanSteps.clear();
    // The scan asked for meanwhile starts before the steps run: one of
    // them may wait in a loop of its own a long while.
    if (FScanAgain) {
        FScanAgain = false;
        FScanSteps = std::move(FNextSteps);
        FNextSteps.clear();
        StartBackgroundScan();
    }
    RunScanSteps(std::move(Steps), true);
}

void TXFotoPackHeaders::RunScanSteps(std::vector<TScanStep> Steps, bool Notify)
{
    const std::weak_ptr<bool> Alive = FAlive;
    if (Notify && OnScanned) {
        OnScanned(this);
        if (Alive.expired())
            return;
    }
    // Each owner is asked for just before its step: an earlier step may
    // have freed it.
    for (TScanStep& Step : Steps) {
        if (Step.Owner.expired())
            continue;
        Step.Run();
        if (Alive.expired())
            return;
    }
}

void TXFotoPackHeaders::AddressToPosition(const TXFotoName& Name, TXFotoPosition& Position) const
{
    ClearFotoPosition(Position);
    if (Count() == 0)
        return;
    Position.PackIndex = std::max(IndexOfFile(Name.Pack), 0);
    Position.FotoIndex = std::max(Items(Position.PackIndex)->FotoNames()->IndexOf(Name.Foto), 0);
}

void TXFotoPackHeaders::PositionToName(const TXFotoPosition& Position, TXFotoName& Name) const
{
    ClearFotoName(Name);
    if (Position.PackIndex < 0 || Position.PackIndex >= Count())
        return;
    TStringList* Names = Items(Position.PackIndex)->FotoNames();
    if (Position.FotoIndex < 0 || Position.FotoIndex >= Names->Count())
        return;
    Name.Pack = Items(Position.PackIndex)->FileName;
    Name.Foto = Names->Strings(Position.FotoIndex);
}

void TXFotoPackHeaders::RandomPosition(TXFotoPosition& Position)
{
    ClearFotoPosition(Position);
    if (Count() == 0)
        return;
    Position.PackIndex = Integer(std::uniform_int_distribution<Integer>(0, Count() - 1)(FRandom));
    const Integer Fotos = Items(Position.PackIndex)->FotoNameCount();
    Position.FotoIndex = Fotos > 0 ? std::uniform_int_distribution<Integer>(0, Fotos - 1)(FRandom) : 0;
}

bool TXFotoPackHeaders::NextPosition(TXFotoPosition& P) const
{
    if (P.PackIndex < 0 || P.PackIndex >= Count())
        return false;
    P.FotoIndex = Items(P.PackIndex)->NextFotoIndex(P.FotoIndex);
    if (P.FotoIndex != -1)
        return true;
    for (Integer I = P.PackIndex + 1; I < Count(); ++I)
        if (HasPicture(I)) {
            P = { I, 0 };
            return true;
        }
    for (Integer I = 0; I < P.PackIndex; ++I)
        if (HasPicture(I)) {
            P = { I, 0 };
            return true;
        }
    return false;
}

bool TXFotoPackHeaders::PrevPosition(TXFotoPosition& P) const
{
    if (P.PackIndex < 0 || P.PackIndex >= Count())
        return false;
    P.FotoIndex = Items(P.PackIndex)->PrevFotoIndex(P.FotoIndex);
    if (P.FotoIndex != -1)
        return true;
    for (Integer I = P.PackIndex - 1; I >= 0; --I)
        if (HasPicture(I)) {
            P = { I, Items(I)->FotoNameCount() - 1 };
            return true;
        }
    for (Integer I = Count() - 1; I >= P.PackIndex; --I)
        if (HasPicture(I)) {
            P = { I, Items(I)->FotoNameCount() - 1 };
            return true;
        }
    return false;
}

String TXFotoPackHeaders::NextAddress(const String& Address) const
{
    if (Count() == 0)
        return {};
    TXFotoPosition P;
    AddressToPosition(TextToFotoName(Address), P);
    if (!NextPosition(P))
        return {};
    TXFotoName Name;
    PositionToName(P, Name);
    return IsFotoNameEmpty(Name) ? String() : FotoNameToText(Name);
}

String TXFotoPackHeaders::PrevAddress(const String& Address) const
{
    if (Count() == 0)
        return {};
    TXFotoPosition P;
    AddressToPosition(TextToFotoName(Address), P);
    if (!PrevPosition(P))
        return {};
    TXFotoName Name;
    PositionToName(P, Name);
    return IsFotoNameEmpty(Name) ? String() : FotoNameToText(Name);
}

String TXFotoPackHeaders::InstalledPackIds() const
{
    String Ids;
    for (Integer I = 0; I < Count() && Ids.size() <= MaxPackIdsLength; ++I) {
        TXFotoPackHeader* H = Items(I);
        if (H->FotoPackType() < fpFoto || H->FotoPackType() > fpCustomLumenoP)
            continue;
        Ids += (H->ID().empty() ? ChangeFileExt(WithoutMacros(H->FileName), u"") : H->ID()) + u";";
    }
    for (Integer I = 0; I < Count() && Ids.size() <= MaxPackIdsLength; ++I) {
        TXFotoPackHeader* H = Items(I);
        if (H->FotoPackType() == fpDFoto || H->FotoPackType() == fpDFotoP)
            Ids += H->ID() + u";";
    }
    return Ids;
}

void TXFotoPackHeaders::ListPackThumbnails(const String& FoundFileName, TXImageCollection* Images) const
{
    if (!Images || IndexOfFoundFile(FoundFileName) < 0)
        return;
    XGuarded(xecNone, false, [&] {
        TOwnedPtr<TXFotoPack> Pack = NewScratchPack();
        if (!LoadFotoPackFile(FoundFileName, TXFotoPackFiler::StaticClass(), Pack.get(), fpPartThumbnails))
            return;
        for (Integer I = 0; I < Pack->Fotos()->Count(); ++I) {
            TXImageItem* Item = Images->Add();
            Item->ImageData()->Assign(Pack->Fotos()->Items(I)->Thn());
            Item->SetName(Pack->Header()->FotoAddress(I));
        }
    });
    ClearXError();
}

void ActivateDatedPacks(const String& Folder, TDateTime Today, TStrings* Activated)
{
    TOwnedPtr<TStringList> Files = MakeOwned<TStringList>();
    Files->SetSorted(true);
    AddFilesToList(IncludePathDelimiter(Folder), String(u"*") + FotoDatedExt, Files.get(), false);
    TOwnedPtr<TXFotoPack> Scratch = NewScratchPack();
    for (Integer I = 0; I < Files->Count(); ++I) {
        const String File = Files->Strings(I);
        Scratch->Header()->Clear();
        if (!LoadFotoPackFile(File, TXFotoPackFiler::StaticClass(), Scratch.get(), fpPartHeader) ||
            DateOf(Scratch->Header()->PackDate()) > DateOf(Today))
            continue;
        // One rename replaces an installed pack of the same name: there is
        // never a moment without either file.
        const String Target = ChangeFileExt(File, FotoPackExt);
        if (std::rename(StringToUTF8(File).c_str(), StringToUTF8(Target).c_str()) == 0 && Activated)
            Activated->Add(ExtractFileName(Target));
    }
    ClearXError();
}
