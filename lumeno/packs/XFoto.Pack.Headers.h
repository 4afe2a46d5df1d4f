// The catalogue of installed photo packs: one header per accepted pack
// file of the pack folders, newest first, and the questions that need all
// packs at once (where an address lies, the picture before or after it, a
// random picture, the installed pack ids, a pack's thumbnails).
//
//     Headers->ScanAll(nullptr);
//     String Next = Headers->NextAddress(Current);   // empty: no picture
//
// Every scan rebuilds the list: headers and positions are valid only
// until the next one. A catalogue of many packs can be built in the
// background while the message loop runs, with a step of the caller's
// own once the new list is in:
//
//     Headers->OnScanned = [](TObject*) { ... the new list is in ... };
//     // FAlive: a std::shared_ptr the owner holds while it lives.
//     Headers->ScanAllInBackground(FAlive, [this] { ... });
#pragma once
#include "framework/core/XCore.Engine.Progress.h"
#include "lumeno/packs/XFoto.Pack.Headers.Index.h"
#include "lumeno/packs/XFoto.Pack.Headers.Scan.h"
#include "lumeno/packs/XFoto.Pack.h"
#include "platform/rtl/StringList.h"
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

class TXClientCollection;
class TXAdvData;

// Whose ads a pack shows (XFoto.Pack.Headers.Adv.cpp): the ads data to
// choose from first, the pack's own to fall back on, and the client.
struct TXFotoPackAdvRec {
    TXAdvData* AdvData = nullptr;
    TXAdvData* PackAdvData = nullptr;
    String Client;
};

// Ads data given, or a pack whose advertising mode forces its ads.
bool CanUseAds(TXFotoPack* Pack, TXAdvData* AdvData);
// By the pack's advertising mode: no ads, the pack's own, a client's
// (the program's when it holds a showable ad of that client), or the
// program's ads (AdvData).
void GetFotoPackDisplayAdvData(TXFotoPackAdvRec& Rec, TXFotoPack* Pack, TXAdvData* AdvData);
// The same choice for the information float: the pack's information ads
// and the loaded picture's information object in place of the displays.
void GetFotoPackInfoAdvData(TXFotoPackAdvRec& Rec, TXFotoPack* Pack, TXAdvData* AdvData);

class TXFotoPackHeaders : public TXComponent {
    X_CLASS(TXFotoPackHeaders, TXComponent)
public:
    void Create(TComponent* AOwner) override;
    // A scan that runs is stopped and waited for; no step runs after.
    void BeforeDestruction() override;

    Integer Count() const { return FItems->Count(); }
    TXFotoPackHeader* Items(Integer Index) const { return FItems->GetItem(Index); }
    void Clear() { FItems->Clear(); }

    // By FileName (macro form), exact file-name comparison; -1 when none.
    Integer IndexOfFile(const String& FileName) const;
    // By FoundFileName (the path on disk).
    Integer IndexOfFoundFile(const String& FileName) const;
    // The header of the address's pack part; null when none.
    TXFotoPackHeader* HeaderOfAddress(const String& Address) const;
    bool IsForceCopyright(const String& Address) const;
    // Adds the publisher of every pack that carries its publisher's ads to
    // Clients, unless listed (without regard to case).
    void AddPackClients(TXClientCollection* Clients) const;

    // Adds the accepted packs ("*.wfp", "*.wfl") of Folder (a macro text)
    // and its sub-folders, then sorts the whole list. Unreadable packs,
    // refused headers and types outside Types are left out silently.
    void ScanFolder(const String& Folder, TXProgress* Progress);
    // The list rebuilt from every entry of Folders; a folder two entries
    // name is scanned once, under the first.
    void ScanAll(TXProgress* Progress);
    // The same scan on a thread of its own. The list in use stays until the
    // new one takes its place, whole, on the main thread through the
    // message loop; then OnScanned runs, then Done while Owner (a token
    // its owner holds while it lives) is not gone. Never two scans at
    // once: asked for while one runs, a second follows once the first is
    // in, answering every request made meanwhile, their steps in the order
    // asked. A read that failed keeps the old list and still runs them.
    void ScanAllInBackground(std::weak_ptr<const void> Owner = {}, std::function<void()> Done = {});
    // A background scan has been asked for and its list is not in yet.
    bool Scanning() const { return FScan != nullptr; }
    // False only while no scan has ended yet but one runs: the list is
    // empty for want of a catalogue, not for want of packs.
    bool Catalogued() const { return FScanned || !FScan; }
    // After a background scan's list took the place of the old one, or
    // ScanAll's list took the place of the one a background scan was
    // reading. The steps asked for with those scans run after it.
    TNotifyEvent OnScanned;

    // Positions and addresses. A position out of range names nothing.
    void AddressToPosition(const TXFotoName& Name, TXFotoPosition& Position) const;
    void PositionToName(const TXFotoPosition& Position, TXFotoName& Name) const;
    void RandomPosition(TXFotoPosition& Position);
    // The next picture: in the pack, else the first picture of a later
    // pack, else of an earlier one; False when no pack has a picture.
    bool NextPosition(TXFotoPosition& Position) const;
    bool PrevPosition(TXFotoPosition& Position) const;
    String NextAddress(const String& Address) const;
    String PrevAddress(const String& Address) const;

    // The ids of the installed packs, each followed by ";", for the
    // editions service; a little over 16,384 characters at most.
    String InstalledPackIds() const;
    // One image item per picture of the pack found as FoundFileName: its
    // thumbnail, named "!" + the picture's name. A failure lists nothing
    // more.
    void ListPackThumbnails(const String& FoundFileName, TXImageCollection* Images) const;

    TXFotoPackTypes Types() const { return FTypes; }
    void SetTypes(TXFotoPackTypes Value) { FTypes = Value; }
    bool Accepts(TXFotoPackType Type) const;
    TStringList* Folders() const { return FFolders.get(); }
    TXFotoPackHeaderList* List() const { return FItems.get(); }
    // For tests that need a repeatable choice.
    void SeedRandom(unsigned Seed) { FRandom.seed(Seed); }

private:
    void Sort();
    // Each entry of Folders expanded, a folder two entries name once.
    std::vector<TXFotoPackScanFolder> FoldersToScan() const;
    // A step to run once a scan's list is in, while its owner lives.
    struct TScanStep {
        std::weak_ptr<const void> Owner;
        std::function<void()> Run;
    };
    void StartBackgroundScan();
    void BackgroundScanEnded();
    // OnScanned, then the steps in order; a handler that frees this
    // catalogue ends the round.
    void RunScanSteps(std::vector<TScanStep> Steps, bool Notify);
    bool HasPicture(Integer Index) const { return Items(Index)->FotoNameCount() > 0; }
    // A look-up by a name, kept until the list changes (Changes), made
    // again on the first question after it; a background scan hands its
    // list over with them made.
    struct TNameIndex {
        TXFotoPackHeadersIndex Index;
        std::optional<UInt64> Changes;
    };
    Integer IndexOfName(TNameIndex& Index, TXFotoPackHeadersIndex::TName Name, const String& Value) const;

    TXFotoPackTypes FTypes = DefaultFotoPackTypes;
    TOwnedPtr<TXFotoPackHeaderList> FItems;
    TOwnedPtr<TStringList> FFolders;
    std::mt19937 FRandom { std::random_device {}() };
    TOwnedPtr<TXFotoPackScanThread> FScan;
    // Which background scan is the last asked for.
    UInt64 FScanNumber = 0;
    // The steps the running scan answers; the steps of a scan asked for
    // while it runs, which follows it (FScanAgain).
    std::vector<TScanStep> FScanSteps;
    std::vector<TScanStep> FNextSteps;
    bool FScanAgain = false;
    bool FScanned = false;
    // Whether this catalogue still exists, for what its scans hand over.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    mutable TNameIndex FFileIndex;
    mutable TNameIndex FFoundFileIndex;
};

// Later PackDate (by day) first, then TitleText ascending without regard
// to case.
Integer CompareFotoPackHeaders(TXFotoPackHeader* A, TXFotoPackHeader* B);
// List sorted by CompareFotoPackHeaders.
void SortFotoPackHeaders(TXFotoPackHeaderList* List);

// Makes the dated packs ("*.wft") of Folder whose PackDate is Today or
// earlier into packs: each becomes ".wfp" with one rename, which replaces
// an installed pack of that name at once. Unreadable ones stay for the
// next day. Activated gets the new file names (without folder).
void ActivateDatedPacks(const String& Folder, TDateTime Today, TStrings* Activated);
