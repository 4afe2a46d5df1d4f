// The pack engine: at most one pack loaded at a time, with exactly the
// parts of its file and the one picture a task needs; the prototypes the
// loaded pack is made from; the thumbnails of every picture of every pack.
//
//     Engine->SetHeaders(Titles);
//     Engine->SetInitFotoPacks(InitPacks);
//     if (Engine->LoadFoto(u"<data>Pictures/Sea.wfp!Dawn", fpPartDisplay))
//         Engine->LoadedPack()->CurrentFoto();      // the picture's data
//
// Loads answer False instead of raising; the reason is the thread's error
// record (31 missing file, 42 not a pack, 44 unreadable).
#pragma once
#include "framework/core/XEngine.Gears.h"
#include "calendar_pages/XDesign.Defaults.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include <functional>

// One prototype pack per pack type.
class TXInitFotoPacks : public TXComponent {
    X_CLASS(TXInitFotoPacks, TXComponent)
public:
    // The prototype of that type; null when none is set.
    TXFotoPack* Pack(TXFotoPackType Type) const;
    void SetPack(TXFotoPackType Type, TXFotoPack* Value);

private:
    TXFotoPack* FPacks[fpCustomLumenoP + 1] {};
};

// The data module's prototypes: one pack for fpNone, fpFolder and fpList,
// one for every other type.
class TXWInitFotoPacks : public TXInitFotoPacks {
    X_CLASS(TXWInitFotoPacks, TXInitFotoPacks)
public:
    void Create(TComponent* AOwner) override;
};

class TXCustomFotoPackEngine : public XEngine::TXEngine {
    X_CLASS(TXCustomFotoPackEngine, XEngine::TXEngine)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    virtual void SetHeaders(TXFotoPackHeaders* Value);
    // Empty here; the desktop engine builds its monitors.
    virtual void InitEngine() { }
    virtual void FreePack();
    // A new pack of the prototype's class for header Index, assigned from
    // the prototype and then the catalogue's header; nothing when a pack
    // is loaded or Index < 0.
    virtual void CreatePack(Integer Index);

    // FileName in macro form. A pack loaded with part 0 or with Part
    // already is kept without reading; LoadedParts becomes {Part}.
    bool LoadPack(const String& FileName, Integer Part);
    // Picture FotoIndex of the loaded pack into CurrentFoto.
    bool LoadPackFoto(Integer FotoIndex, Integer Part);
    // The address's pack, then its picture when the pack names it.
    bool LoadFoto(const String& Address, Integer Part);

    TXFotoPackHeaders* Headers() const { return FHeaders; }
    TXInitFotoPacks* InitFotoPacks() const { return FInitFotoPacks; }
    void SetInitFotoPacks(TXInitFotoPacks* Value);
    TXFotoPack* LoadedPack() const { return FLoadedPack.get(); }
    Integer LoadedPackIndex() const { return FLoadedPackIndex; }
    TXDDefaultList* DefaultsA() const { return FDefaultsA.get(); }
    TXDDefaultList* DefaultsB() const { return FDefaultsB.get(); }
    // How many pack files and pictures were read; tests count reads.
    Integer FileReads = 0;

private:
    TXFotoPackHeaders* FHeaders = nullptr;
    TXInitFotoPacks* FInitFotoPacks = nullptr;
    TOwnedPtr<TXFotoPack> FLoadedPack;
    Integer FLoadedPackIndex = -1;
    TOwnedPtr<TXDDefaultList> FDefaultsA;
    TOwnedPtr<TXDDefaultList> FDefaultsB;
    TOwnedPtr<TXFotoPack> FSpare;
};

// Called once per pack by EnumFotos: its first picture's index in the
// whole thumbnail list and its header.
using TXEnumFotosCallback = std::function<void(void* Data, Integer Monitor, Integer First, TXFotoPackHeader* Header)>;

class TXCustomFotoPacksEngine : public TXCustomFotoPackEngine {
    X_CLASS(TXCustomFotoPacksEngine, TXCustomFotoPackEngine)
public:
    void Create(TComponent* AOwner) override;

    // Rebuilds Thumbnails: every picture of every readable pack, named by
    // its address.
    virtual void EnumFotos(Integer Monitor, const TXEnumFotosCallback& Callback, void* Data);
    TXThnImageCollection* Thumbnails() const { return FThumbnails.get(); }

private:
    TOwnedPtr<TXThnImageCollection> FThumbnails;
};

// Deletes every item of Collection whose name is, without regard to case,
// the non-empty ID of a header.
void RemoveInstalledPacks(TCollection* Collection, const TXFotoPackHeaders* Headers);

// The picture files of fpFolder and fpList packs: at most this many bytes.
constexpr Int64 MaxFotoFileSize = Int64(256) << 20;
