// The photo pack in memory: the header the folder scan keeps for every
// installed pack, the pack with its pack-level objects and pictures, the
// per-picture objects, and the picture address "pack!picture" by which
// the rest of the program names a picture.
//
//     TXFotoName Name = TextToFotoName(u"<data>Pictures/Sea.wfp!Sunset");
//     Name.Pack;                                  // "<data>Pictures/Sea.wfp"
//     FotoNameToText(Name);                       // the address again
//
// The pack's display, information and Lumeno objects and each picture's
// ones carry ads of their own (`AdvData`).
#pragma once
#include "platform/rtl/StringList.h"
#include "framework/core/XCore.Collections.h"
#include "framework/core/XCore.Filers.h"
#include "framework/core/XCore.Strings.Containers.h"
#include "framework/graphics/XMedia.Images.h"
#include "calendar_pages/XDesign.Gradients.h"
#include "calendar_model/XL.Filers.h"
#include "online/XAdv.Data.h"

enum TXFotoPackType {
    fpNone,
    fpFolder,
    fpList,
    fpDFoto,
    fpDFotoP,
    fpFoto,
    fpFotoP,
    fpLumeno,
    fpLumenoP,
    fpCustomLumeno,
    fpCustomLumenoP
};
X_ENUM_INFO(TXFotoPackType, fpNone, fpFolder, fpList, fpDFoto, fpDFotoP, fpFoto, fpFotoP, fpLumeno, fpLumenoP,
    fpCustomLumeno, fpCustomLumenoP)
// Bit n is the type of ordinal n.
using TXFotoPackTypes = Cardinal;
constexpr TXFotoPackTypes FotoPackTypeBit(TXFotoPackType T)
{
    return TXFotoPackTypes(1) << T;
}
// fpFolder, fpList, fpDFoto, fpFoto, fpLumeno and fpCustomLumeno.
constexpr TXFotoPackTypes DefaultFotoPackTypes = 686;
// Types 3 to 10 carry their pictures inside the pack file.
constexpr bool IsFileListPack(TXFotoPackType T)
{
    return T == fpFolder || T == fpList;
}

enum TXFotoPackSponsor { fpsDefault, fpsForceDefault, fpsFotoPack, fpsForceFotoPack, fpsNone };
X_ENUM_INFO(TXFotoPackSponsor, fpsDefault, fpsForceDefault, fpsFotoPack, fpsForceFotoPack, fpsNone)

enum TXFotoPackUseAdv {
    fpaUnknown,
    fpaNone,
    fpaDefault,
    fpaForceDefault,
    fpaFotoPack,
    fpaForceFotoPack,
    fpaClient,
    fpaForceClient,
    fpaClientXX,
    fpaForceClientXX
};
X_ENUM_INFO(TXFotoPackUseAdv, fpaUnknown, fpaNone, fpaDefault, fpaForceDefault, fpaFotoPack, fpaForceFotoPack,
    fpaClient, fpaForceClient, fpaClientXX, fpaForceClientXX)
// The stored text of a mode: its name, empty for fpaUnknown.
String FotoPackUseAdvToText(TXFotoPackUseAdv Value);
// An unknown or empty name is fpaUnknown.
TXFotoPackUseAdv TextToFotoPackUseAdv(const String& Text);

// A picture address in its two parts.
struct TXFotoName {
    String Pack;
    String Foto;
};
// Split at the first "!"; without one the whole text is the pack.
TXFotoName TextToFotoName(const String& Text);
String FotoNameToText(const TXFotoName& Name);
void ClearFotoName(TXFotoName& Name);
bool IsFotoNameEmpty(const TXFotoName& Name);

struct TXFotoPosition {
    Integer PackIndex = 0;
    Integer FotoIndex = 0;
};
bool SameFotoPosition(const TXFotoPosition& A, const TXFotoPosition& B);
void ClearFotoPosition(TXFotoPosition& P);

using TXColorTexts = TXColorStringCollection<>;
using TXTexts = TXStringCollection<>;
// License texts are stored apart from the object, one entry each.
using TXLicenseTexts = TXColorStringCollection<TXStorableColorStringItem>;

class TXFotoPackHeader : public TXLocalizedPersistent, public IXDataStorable {
    X_CLASS(TXFotoPackHeader, TXLocalizedPersistent)
    X_INTERFACES(TXFotoPackHeader, IXDataStorable)
    X_FORWARD_IINTERFACE(TXLocalizedPersistent)
public:
    void Init() override;
    void Clear() override;
    // Every published property and the five unpublished texts.
    bool AssignFrom(TPersistent* Source) override;
    // The thumbnail's bytes travel as an entry of their own.
    void SetStoreData(bool Value) override;

    // The three texts for LgID, with the collections' fallback.
    void Localize(Cardinal LgID);
    // I - 1 when 0 < I < count, else -1.
    Integer PrevFotoIndex(Integer I) const;
    // I + 1 when I + 1 < count, else -1.
    Integer NextFotoIndex(Integer I) const;
    // FileName + "!" + the picture's name; empty out of range.
    String FotoAddress(Integer I) const;
    Integer FotoNameCount() const { return FFotoNames->Count(); }

    TXFotoPackType FotoPackType() const { return FFotoPackType; }
    void SetFotoPackType(TXFotoPackType Value) { FFotoPackType = Value; }
    const String& ID() const { return FID; }
    void SetID(const String& Value) { FID = Value; }
    const String& PublisherID() const { return FPublisherID; }
    void SetPublisherID(const String& Value) { FPublisherID = Value; }
    const String& Publisher() const { return FPublisher; }
    void SetPublisher(const String& Value) { FPublisher = Value; }
    const String& Edition() const { return FEdition; }
    void SetEdition(const String& Value) { FEdition = Value; }
    const String& GroupName() const { return FGroupName; }
    void SetGroupName(const String& Value) { FGroupName = Value; }
    const String& Folder() const { return FFolder; }
    void SetFolder(const String& Value) { FFolder = Value; }
    bool ForceCopyright() const { return FForceCopyright; }
    void SetForceCopyright(bool Value) { FForceCopyright = Value; }
    TDateTime PackDate() const { return FPackDate; }
    void SetPackDate(TDateTime Value) { FPackDate = Value; }
    TDateTime GroupDate() const { return FGroupDate; }
    void SetGroupDate(TDateTime Value) { FGroupDate = Value; }
    TDateTime Expires() const { return FExpires; }
    void SetExpires(TDateTime Value) { FExpires = Value; }
    Integer FotoCount() const { return FFotoCount; }
    void SetFotoCount(Integer Value) { FFotoCount = Value; }
    TStringList* FotoNames() const { return FFotoNames.get(); }
    String UseAdvText() const { return FotoPackUseAdvToText(FUseAdv); }
    void SetUseAdvText(const String& Value) { FUseAdv = TextToFotoPackUseAdv(Value); }
    TXFotoPackUseAdv UseAdv() const { return FUseAdv; }
    void SetUseAdv(TXFotoPackUseAdv Value) { FUseAdv = Value; }
    // The three text collections and the thumbnail are made on first use
    // (empty, texts in language 9): a catalogue of 100,000 headers that
    // never asks for them kept a hundred megabytes of empty ones. A header
    // is used by one thread at a time.
    TXColorTexts* GroupTitle() const { return Texts(FGroupTitle); }
    TXColorTexts* Title() const { return Texts(FTitle); }
    TXColorTexts* Description() const { return Texts(FDescription); }
    TXImageObject* Thn() const;
    // Localize(LgID), then frees the three collections and the thumbnail,
    // which read as empty again: what a catalogued header keeps.
    void LocalizeAndRelease(Cardinal LgID);

    // The pack file with its folder as the macro it was found under.
    String FileName;
    // The same file as found on disk.
    String FoundFileName;
    String GroupTitleText;
    String TitleText;
    String DescriptionText;

private:
    TXFotoPackType FFotoPackType = fpFoto;
    String FID;
    String FPublisherID;
    String FPublisher;
    String FEdition;
    String FGroupName;
    String FFolder;
    bool FForceCopyright = false;
    TDateTime FPackDate = 0;
    TDateTime FGroupDate = 0;
    TDateTime FExpires = 0;
    Integer FFotoCount = 0;
    TOwnedPtr<TStringList> FFotoNames;
    TXFotoPackUseAdv FUseAdv = fpaUnknown;
    // Null until first asked for.
    mutable TOwnedPtr<TXColorTexts> FGroupTitle;
    mutable TOwnedPtr<TXColorTexts> FTitle;
    mutable TOwnedPtr<TXColorTexts> FDescription;
    mutable TOwnedPtr<TXImageObject> FThn;

    TXColorTexts* Texts(TOwnedPtr<TXColorTexts>& Made) const;
};

// ---- pack-level objects ----

class TXFotoDisplay : public TXLocalizedPersistent {
    X_CLASS(TXFotoDisplay, TXLocalizedPersistent)
public:
    void Init() override;
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;

    TXCalendarColors* Colors() const { return FColors.get(); }
    TXFotoPackSponsor Sponsor() const { return FSponsor; }
    void SetSponsor(TXFotoPackSponsor Value) { FSponsor = Value; }
    // The pack's own ads (stored as the group's "AdvData" entry).
    TXAdvData* AdvData() const { return FAdvData.get(); }

private:
    TOwnedPtr<TXCalendarColors> FColors;
    TXFotoPackSponsor FSponsor = fpsDefault;
    TOwnedPtr<TXAdvData> FAdvData;
};

class TXFotoInfo : public TXLocalizedPersistent {
    X_CLASS(TXFotoInfo, TXLocalizedPersistent)
public:
    void Init() override;
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;

    const String& CodeData() const { return FCodeData; }
    void SetCodeData(const String& Value) { FCodeData = Value; }
    // The ads of the pack's information (the group's "AdvData" entry).
    TXAdvData* AdvData() const { return FAdvData.get(); }

private:
    String FCodeData;
    TOwnedPtr<TXAdvData> FAdvData;
};

class TXFotoLumeno : public TXLocalizedPersistent {
    X_CLASS(TXFotoLumeno, TXLocalizedPersistent)
public:
    void Init() override;
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;

    // Stored as the group's "AdvData" entry.
    TXAdvData* AdvData() const { return FAdvData.get(); }

private:
    TOwnedPtr<TXAdvData> FAdvData;
};

// ---- per-picture objects ----

class TXFotoDisplayObject : public TXLocalizedPersistent {
    X_CLASS(TXFotoDisplayObject, TXLocalizedPersistent)
public:
    void Init() override;
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;

    TXCalendarColors* Colors() const { return FColors.get(); }
    bool ImageCopyright() const { return FImageCopyright; }
    void SetImageCopyright(bool Value) { FImageCopyright = Value; }
    TXColorTexts* Copyright() const { return FCopyright.get(); }
    TXTexts* AdditionalLink() const { return FAdditionalLink.get(); }
    bool AdvEmpty() const { return FAdvEmpty; }
    void SetAdvEmpty(bool Value) { FAdvEmpty = Value; }
    // The picture's own ads (stored as its "DisplayAdvData" entry).
    TXAdvData* AdvData() const { return FAdvData.get(); }

private:
    TOwnedPtr<TXCalendarColors> FColors;
    bool FImageCopyright = false;
    TOwnedPtr<TXColorTexts> FCopyright;
    TOwnedPtr<TXTexts> FAdditionalLink;
    bool FAdvEmpty = false;
    TOwnedPtr<TXAdvData> FAdvData;
};

class TXFotoInfoObject : public TXLocalizedPersistent, public IXDataStorable {
    X_CLASS(TXFotoInfoObject, TXLocalizedPersistent)
    X_INTERFACES(TXFotoInfoObject, IXDataStorable)
    X_FORWARD_IINTERFACE(TXLocalizedPersistent)
public:
    void Init() override;
    // PrintEmpty and CommercialEmpty False, AdvEmpty True.
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;
    // Given to every License item.
    void SetStoreData(bool Value) override;

    TXColorTexts* ImageName() const { return FImageName.get(); }
    TXColorTexts* Author() const { return FAuthor.get(); }
    TXColorTexts* AuthorWeb() const { return FAuthorWeb.get(); }
    TXColorTexts* AuthorWebCaption() const { return FAuthorWebCaption.get(); }
    TXColorTexts* Web() const { return FWeb.get(); }
    TXColorTexts* WebCaption() const { return FWebCaption.get(); }
    TXLicenseTexts* License() const { return FLicense.get(); }
    TXTexts* PrintLink() const { return FPrintLink.get(); }
    TXTexts* CommercialLink() const { return FCommercialLink.get(); }
    bool PrintEmpty() const { return FPrintEmpty; }
    void SetPrintEmpty(bool Value) { FPrintEmpty = Value; }
    bool CommercialEmpty() const { return FCommercialEmpty; }
    void SetCommercialEmpty(bool Value) { FCommercialEmpty = Value; }
    // True: the pack's information ads stand for this picture's.
    bool AdvEmpty() const { return FAdvEmpty; }
    void SetAdvEmpty(bool Value) { FAdvEmpty = Value; }
    // Stored as the picture's "InfoAdvData" entry.
    TXAdvData* AdvData() const { return FAdvData.get(); }

private:
    TOwnedPtr<TXColorTexts> FImageName;
    TOwnedPtr<TXColorTexts> FAuthor;
    TOwnedPtr<TXColorTexts> FAuthorWeb;
    TOwnedPtr<TXColorTexts> FAuthorWebCaption;
    TOwnedPtr<TXColorTexts> FWeb;
    TOwnedPtr<TXColorTexts> FWebCaption;
    TOwnedPtr<TXLicenseTexts> FLicense;
    TOwnedPtr<TXTexts> FPrintLink;
    TOwnedPtr<TXTexts> FCommercialLink;
    bool FPrintEmpty = false;
    bool FCommercialEmpty = false;
    bool FAdvEmpty = true;
    TOwnedPtr<TXAdvData> FAdvData;
};

class TXFotoLumenoObject : public TXLocalizedPersistent {
    X_CLASS(TXFotoLumenoObject, TXLocalizedPersistent)
public:
    void Init() override;
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;

    bool AdvEmpty() const { return FAdvEmpty; }
    void SetAdvEmpty(bool Value) { FAdvEmpty = Value; }
    // Stored as the picture's "LumenoAdvData" entry.
    TXAdvData* AdvData() const { return FAdvData.get(); }

private:
    bool FAdvEmpty = false;
    TOwnedPtr<TXAdvData> FAdvData;
};

class TXFotoItemPrjObject : public TXPersistent {
    X_CLASS(TXFotoItemPrjObject, TXPersistent)
public:
    void Clear() override { FUseDefaultImageData = false; }
    bool AssignFrom(TPersistent* Source) override;

    bool UseDefaultImageData() const { return FUseDefaultImageData; }
    void SetUseDefaultImageData(bool Value) { FUseDefaultImageData = Value; }

private:
    bool FUseDefaultImageData = false;
};

// ---- pictures ----

class TXFotoItem : public TXThnImageItem {
    X_CLASS(TXFotoItem, TXThnImageItem)
public:
    void Init() override;
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;
    void SetStoreData(bool Value) override;

    // Each frees its object and makes a new empty one: Info only with
    // UseInfo, Lumeno only with UseLumeno, Display always.
    virtual void CreateInfo();
    virtual void CreateLumeno();
    virtual void CreateDisplay();

    TXFotoItemPrjObject* Prj() const { return FPrj.get(); }
    bool UseInfo() const { return FUseInfo; }
    void SetUseInfo(bool Value) { FUseInfo = Value; }
    bool UseLumeno() const { return FUseLumeno; }
    void SetUseLumeno(bool Value) { FUseLumeno = Value; }
    // Each may be null.
    TXFotoDisplayObject* Display() const { return FDisplay.get(); }
    TXFotoInfoObject* Info() const { return FInfo.get(); }
    TXFotoLumenoObject* Lumeno() const { return FLumeno.get(); }
    // Prj is stored when bit 0 is set; taken from the collection.
    Integer StoreFlags = 0;
    bool PrjStored() const { return (StoreFlags & 1) != 0; }

private:
    TOwnedPtr<TXFotoItemPrjObject> FPrj;
    bool FUseInfo = false;
    bool FUseLumeno = false;
    TOwnedPtr<TXFotoDisplayObject> FDisplay;
    TOwnedPtr<TXFotoInfoObject> FInfo;
    TOwnedPtr<TXFotoLumenoObject> FLumeno;
};

class TXFotoCollection : public TXStreamCollection<TXFotoItem> {
    X_CLASS(TXFotoCollection, TXStreamCollection<TXFotoItem>)
public:
    using inherited::Create;
    Integer StoreFlags = 0;
};

// The target of a single picture's read.
class TXtmpFotoCollection : public TXFotoCollection {
    X_CLASS(TXtmpFotoCollection, TXFotoCollection)
public:
    using inherited::Create;
    Integer FotoIndex = -1;
};

// ---- the pack ----

class TXFotoPack : public TXLC {
    X_CLASS(TXFotoPack, TXLC)
public:
    void Create(TComponent* AOwner) override;
    // Header, pack objects, pictures and the current picture.
    bool AssignFrom(TPersistent* Source) override;
    // Everything but LoadedParts.
    virtual void Clear();
    // The header's mode, or the one the display's sponsor implies.
    TXFotoPackUseAdv EffectiveUseAdv() const;

    TXFotoPackHeader* Header() const { return FHeader.get(); }
    TXFotoDisplay* Display() const { return FDisplay.get(); }
    TXFotoInfo* Info() const { return FInfo.get(); }
    TXFotoLumeno* Lumeno() const { return FLumeno.get(); }
    TXFotoCollection* Fotos() const { return FFotos.get(); }
    TXFotoItem* CurrentFoto() const { return FCurrentFoto; }
    // After a load: exactly the part of that load.
    TXFilerParts LoadedParts;

private:
    TOwnedPtr<TXFotoPackHeader> FHeader;
    TOwnedPtr<TXFotoDisplay> FDisplay;
    TOwnedPtr<TXFotoInfo> FInfo;
    TOwnedPtr<TXFotoLumeno> FLumeno;
    TOwnedPtr<TXFotoCollection> FFotos;
    // An item of a collection of its own, so that it is no picture of Fotos.
    TOwnedPtr<TXFotoCollection> FCurrentHolder;
    TXFotoItem* FCurrentFoto = nullptr;
};

// Counts its changes (a header in or out, a new order), so that an index
// of its headers knows when it no longer holds, whoever changed the list.
class TXFotoPackHeaderList : public TXObjectList<TXFotoPackHeader> {
    X_CLASS(TXFotoPackHeaderList, TXObjectList<TXFotoPackHeader>)
public:
    UInt64 Changes() const { return FChanges; }

protected:
    void Notify(TObject* const& Item, TCollectionNotification Action) override;
    void Reordered() override { ++FChanges; }

private:
    UInt64 FChanges = 0;
};
