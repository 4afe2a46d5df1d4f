#include "lumeno/packs/XFoto.Pack.Headers.Scan.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

X_REGISTER_CLASS(TXFotoPackScanThread)

namespace {

// More readers than this gain little: the files' opening and the heap
// are shared.
constexpr unsigned MaxReaders = 4;
// Packs a reader is worth starting for.
constexpr Integer PacksPerReader = 64;
// Moves of the progress a folder makes at most.
constexpr Integer ProgressSteps = 200;

// The header of File when it reads and is accepted; null otherwise.
TOwnedPtr<TXFotoPackHeader> ReadAcceptedHeader(TXFotoPack* Scratch, const String& File,
    const TXFotoPackScanFolder& Folder, TXFotoPackTypes Types, Cardinal LgID)
{
    Scratch->Header()->Clear();
    if (!LoadFotoPackFile(File, TXFotoPackFiler::StaticClass(), Scratch, fpPartHeader) || Scratch->L()->LType() != 0 ||
        !AcceptsFotoPackType(Types, Scratch->Header()->FotoPackType()))
        return {};
    // The catalogue keeps the titles of its language, no description and
    // no thumbnail: nothing asks a catalogued header for more (a pack's own
    // read has it all), and 100,000 packs kept over half a gigabyte of
    // them.
    TXFotoPackHeader* Read = Scratch->Header();
    Read->LocalizeAndRelease(LgID);
    Read->DescriptionText.clear();
    TOwnedPtr<TXFotoPackHeader> Header(New<TXFotoPackHeader>());
    Header->Assign(Read);
    // Its picture names are complete: without the room their growing left
    // (a quarter of the list for 12 pictures, up to half for others).
    Header->FotoNames()->SetCapacity(Header->FotoNameCount());
    const String& Expanded = Folder.Expanded;
    const bool InFolder =
        File.size() >= Expanded.size() && SameText(StringView(File).substr(0, Expanded.size()), Expanded);
    Header->FileName = InFolder ? Folder.Folder + File.substr(Expanded.size()) : File;
    Header->FoundFileName = File;
    return Header;
}

} // namespace

bool AcceptsFotoPackType(TXFotoPackTypes Types, TXFotoPackType Type)
{
    return Type >= 0 && Type <= 15 && (Types & FotoPackTypeBit(Type)) != 0;
}

namespace {

// The packs ("*.wfp", "*.wfl") of Folder and its sub-folders, in file-name
// order.
std::vector<String> ListFotoPackFiles(const String& Folder)
{
    // One walk of the tree for both kinds: the dated packs the mask takes
    // too are left out afterwards.
    TOwnedPtr<TStringList> Listed = MakeOwned<TStringList>();
    AddFilesToList(Folder, u"*.wf?", Listed.get(), true);
    std::vector<String> Files;
    Files.reserve(size_t(Listed->Count()));
    for (Integer I = 0; I < Listed->Count(); ++I) {
        String File = Listed->Strings(I);
        const StringView Ext = StringView(File).substr(File.size() - 4);
        if (SameText(Ext, FotoPackExt) || SameText(Ext, FotoListExt))
            Files.push_back(std::move(File));
    }
    std::stable_sort(Files.begin(), Files.end(),
        [](const String& A, const String& B) { return AnsiCompareText(A, B) < 0; });
    return Files;
}

} // namespace

bool ReadFotoPackFolder(const TXFotoPackScanFolder& Folder, TXFotoPackTypes Types, Cardinal LgID,
    TXFotoPackHeaderList* List, TXProgress* Progress, const std::function<bool()>& Cancelled)
{
    const std::vector<String> Files = ListFotoPackFiles(Folder.Expanded);
    const Integer Count = Integer(Files.size());
    Cardinal Shown = 0;
    if (Progress) {
        Progress->SetMax(Cardinal(std::max<Integer>(Count, 1)));
        Shown = Progress->Position();
    }
    const Cardinal Base = Shown;
    // The bar moves as the packs are read, a few hundred times at most.
    const Integer ShowEvery = std::max<Integer>(1, Count / ProgressSteps);
    const std::thread::id Caller = std::this_thread::get_id();

    // Each reader takes the next file and keeps its header at the file's
    // place, so the list comes out in file order whoever read what.
    std::vector<TOwnedPtr<TXFotoPackHeader>> Read(static_cast<size_t>(Count));
    std::atomic<Integer> Next { 0 };
    std::atomic<Integer> Done { 0 };
    std::atomic<bool> Stopped { false };
    auto Reader = [&] {
        XGuarded(xecNone, false, [&] {
            TOwnedPtr<TXFotoPack> Scratch(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
            for (Integer I; !Stopped.load() && (I = Next.fetch_add(1)) < Count;) {
                if (Cancelled && Cancelled()) {
                    Stopped = true;
                    break;
                }
                XGuarded(xecNone, false, [&] {
                    Read[size_t(I)] = ReadAcceptedHeader(Scratch.get(), Files[size_t(I)], Folder, Types, LgID);
                });
                const Integer Now = Done.fetch_add(1) + 1;
                // The step belongs to the caller's thread: only it moves it.
                if (Progress && std::this_thread::get_id() == Caller && Now - Integer(Shown - Base) >= ShowEvery) {
                    Shown = Base + Cardinal(Now);
                    Progress->SetPosition(Shown);
                }
            }
        });
        ClearXError();
    };
    const unsigned Cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned Readers =
        unsigned(std::clamp<Integer>(Count / PacksPerReader, 1, Integer(std::min(Cores, MaxReaders))));
    std::vector<std::thread> Helpers;
    for (unsigned I = 1; I < Readers; ++I)
        Helpers.emplace_back([&] {
            // Each keeps an error record of its own, not the main thread's.
            AddXErrorThread(GetCurrentThreadId());
            Reader();
            RemoveXErrorThread(GetCurrentThreadId());
        });
    Reader();
    for (std::thread& Helper : Helpers)
        Helper.join();
    if (Stopped.load())
        return false;

    List->SetCapacity(List->Count() + Count);
    for (TOwnedPtr<TXFotoPackHeader>& Header : Read)
        if (Header)
            List->Add(Header.release());
    if (Progress)
        Progress->SetPosition(Base + Cardinal(Count));
    return true;
}

void TXFotoPackScanThread::Create(std::vector<TXFotoPackScanFolder> Folders, TXFotoPackTypes Types, Cardinal LgID)
{
    inherited::Create(true);
    FFolders = std::move(Folders);
    FTypes = Types;
    FLgID = LgID;
    FResult.reset(New<TXFotoPackHeaderList>());
}

void TXFotoPackScanThread::Execute()
{
    AddXErrorThread(GetCurrentThreadId());
    XGuarded(xecNone, false, [&] {
        for (const TXFotoPackScanFolder& Folder : FFolders) {
            if (!ReadFotoPackFolder(Folder, FTypes, FLgID, FResult.get(), nullptr, [this] { return Terminated(); }))
                return;
            SortFotoPackHeaders(FResult.get());
        }
        FFileIndex.Make(FResult.get(), &TXFotoPackHeader::FileName);
        FFoundFileIndex.Make(FResult.get(), &TXFotoPackHeader::FoundFileName);
    });
    RemoveXErrorThread(GetCurrentThreadId());
    if (OnRead)
        OnRead();
}
