// Photo pack files: container files with the identity "FotoPack" 6000,
// the stored-object header group first, then "Header", "Display", "Info",
// "Lumeno" and "Images". The part number of a load says which groups are
// read:
//
//     TOwnedPtr<TXFotoPack> Pack(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
//     if (!LoadFotoPackFile(Name, TXFotoPackFiler::StaticClass(), Pack.get(), fpPartHeader))
//         ... GetXErrorCode(): 31 missing, 42 not a pack, 43 refused header, 44 unreadable ...
//
// "*.wfp" is a pack, "*.wfl" a picture list pack, "*.wft" a dated pack
// that is not yet active.
#pragma once
#include "platform/rtl/Streams.h"
#include "lumeno/packs/XFoto.Pack.h"
#include "framework/graphics/XMedia.Images.Filers.h"

// Part numbers of a pack load.
enum : Integer {
    fpPartAll = 0, // the whole pack
    fpPartHeader = 1, // "Header"
    fpPartThumbnails = 2, // "Header", the pictures' thumbnails
    fpPartDisplay = 3, // "Header", "Display"
    fpPartInfo = 4, // "Header", "Display", "Info"
    fpPartLumeno = 5, // "Header", "Display", "Info", "Lumeno"
    fpPartAllRaw = 10, // the whole pack, ad data as stored
};

inline const Char* const FotoPackExt = u".wfp";
inline const Char* const FotoListExt = u".wfl";
inline const Char* const FotoDatedExt = u".wft";

// A pack file beyond this is refused before reading.
constexpr Int64 MaxFotoPackFileSize = Int64(4) << 30;
// A pack file up to this is read into memory whole before it is parsed.
constexpr Int64 SmallFotoPackFileSize = Int64(1) << 20;
// A larger one is read through a buffer of this size.
constexpr Integer FotoPackReadBuffer = 8192;

// "Header": the header; its thumbnail's bytes are the entry "ThnData".
class TXFotoPackHeaderFilerGroup : public TXRStreamFilerGroup {
    X_CLASS(TXFotoPackHeaderFilerGroup, TXRStreamFilerGroup)
public:
    void Create() override;
    void ObjectDataLoaded() override;
    void RegisterObjectData() override;
};

// "Display", "Info", "Lumeno": the pack-level objects. Each one's ads
// travel as the group's entry "AdvData" (the ads file).
class TXFotoAdvObjectFilerGroup : public TXRStreamFilerGroup {
    X_CLASS(TXFotoAdvObjectFilerGroup, TXRStreamFilerGroup)
public:
    void Create() override;
    void ObjectDataLoaded() override;
    bool ReadObjectData(TXRStream* Stream, TXProgress* Progress) override;
    void RegisterObjectData() override;

private:
    TOwnedPtr<TMemoryStream> FAdvBytes;
};

class TXFotoDisplayFilerGroup : public TXFotoAdvObjectFilerGroup {
    X_CLASS(TXFotoDisplayFilerGroup, TXFotoAdvObjectFilerGroup)
public:
    void Create() override;
};

class TXFotoInfoFilerGroup : public TXFotoAdvObjectFilerGroup {
    X_CLASS(TXFotoInfoFilerGroup, TXFotoAdvObjectFilerGroup)
public:
    void Create() override;
};

class TXFotoLumenoFilerGroup : public TXFotoAdvObjectFilerGroup {
    X_CLASS(TXFotoLumenoFilerGroup, TXFotoAdvObjectFilerGroup)
public:
    void Create() override;
};

// "Images": one item record per picture, with the entries "Data",
// "ThnData", "Display", "Info", "Lumeno", their ads ("DisplayAdvData",
// "InfoAdvData", "LumenoAdvData") and one "License" per license text;
// which are read depends on the filer's parts.
class TXFotoFilerGroup : public TXRThnImageFilerGroup {
    X_CLASS(TXFotoFilerGroup, TXRThnImageFilerGroup)
public:
    void Create() override;
    void ItemDataLoaded(TObject* Item) override;
    void RegisterItemData(TObject* Item) override;
    // The entries bound by ItemDataLoaded, then the picture's objects made
    // from them; an object that does not decode stays freshly empty.
    bool ReadItemData(TObject* Item, TXRStream* Stream, TXProgress* Progress, Integer HeaderIndex) override;
    // The item takes the collection's store flags.
    bool AfterReadItem(TObject* Item, Integer Flag) override;
    bool BeforeWriteItem(TObject* Item, Integer Flag) override;

private:
    // The first entry of that name, without regard to case.
    void BindNamed(const String& EntryName, TObject* Target);
    void DecodePictureObjects(TXFotoItem* Foto);
    bool HasPart(size_t Part) const;

    TOwnedPtr<TMemoryStream> FDisplayAdvBytes;
    TOwnedPtr<TMemoryStream> FInfoAdvBytes;
    TOwnedPtr<TMemoryStream> FLumenoAdvBytes;
    TOwnedPtr<TMemoryStream> FDisplayBytes;
    TOwnedPtr<TMemoryStream> FInfoBytes;
    TOwnedPtr<TMemoryStream> FLumenoBytes;
    TOwnedPtr<TMemoryStream> FEmpty;
    // The "License" entries read, in index order.
    TOwnedPtr<TXTexts> FLicenses;
};

// Identity "FotoPack", 6000, 6000, 0, 0, 0.
class TXCustomFotoPackFiler : public TXRLStreamFiler {
    X_CLASS(TXCustomFotoPackFiler, TXRLStreamFiler)
public:
    void Create() override;
};

// A TXFotoPack: the stored-object header, then the groups of the part
// (the filer's parts: the ones given, else {Mode}).
class TXFotoPackFiler : public TXCustomFotoPackFiler {
    X_CLASS(TXFotoPackFiler, TXCustomFotoPackFiler)
public:
    void DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts) override;
};

// One picture (Mode is its index) into a TXtmpFotoCollection: its data,
// thumbnail, display, information and Lumeno objects.
class TXFotoPackImageFiler : public TXCustomFotoPackFiler {
    X_CLASS(TXFotoPackImageFiler, TXCustomFotoPackFiler)
public:
    void DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts) override;
    // The picture's own item record alone; a picture that is not there
    // fails (44).
    bool ReadGroups(TXRStream* Stream, TXProgress* Progress) override;

protected:
    virtual Integer ImagePart() const { return 0; }
};

// The same for display: data, thumbnail and display object.
class TXFotoPackDisplayImageFiler : public TXFotoPackImageFiler {
    X_CLASS(TXFotoPackDisplayImageFiler, TXFotoPackImageFiler)

protected:
    Integer ImagePart() const override { return 3; }
};

// Loads a pack file, or one picture of it, with FilerClass; Mode is the
// part or the picture index. Only a regular file up to
// MaxFotoPackFileSize is read (44 otherwise: a device or a pipe would
// never end). True only when everything read; else the code is left:
// 31 for a missing file, 42 for another identity, 43 for a refused
// header, 44 for anything else.
bool LoadFotoPackFile(const String& FileName, TClass FilerClass, TObject* Target, Integer Mode);
// Writes a whole pack through a temporary file and a rename.
bool SaveFotoPackFile(const String& FileName, TXFotoPack* Pack);
