/*
 * Holds the photo pack model: it registers the pack classes, publishes their stored properties,
 * turns picture addresses and ad modes into text and back, and gives each persistent object its
 * Init, Clear and AssignFrom. Init makes the owned parts, except that the header makes its three
 * texts and thumbnail on first use. Clear resets values in place, and the early returns mean that
 * a Clear before Init touches only plain fields. AssignFrom copies member by member from a source
 * of the same class and hands any other source to the base class. The pack makes all its parts in
 * Create, and the header list counts every change made to it.
 */
#include "lumeno/packs/XFoto.Pack.h"
#include "platform/rtl/TypInfo.h"

X_REGISTER_CLASS(TXFotoPackHeader)
X_REGISTER_CLASS(TXFotoDisplay)
X_REGISTER_CLASS(TXFotoInfo)
X_REGISTER_CLASS(TXFotoLumeno)
X_REGISTER_CLASS(TXFotoDisplayObject)
X_REGISTER_CLASS(TXFotoInfoObject)
X_REGISTER_CLASS(TXFotoLumenoObject)
X_REGISTER_CLASS(TXFotoItemPrjObject)
X_REGISTER_CLASS(TXFotoItem)
X_REGISTER_CLASS(TXFotoCollection)
X_REGISTER_CLASS(TXtmpFotoCollection)
X_REGISTER_CLASS(TXFotoPack)
X_REGISTER_CLASS(TXFotoPackHeaderList)

X_PUBLISHED(TXFotoPackHeader)
{
    X_PROP(FotoPackType, FotoPackType, SetFotoPackType);
    X_PROP(ID, ID, SetID);
    X_PROP(PublisherID, PublisherID, SetPublisherID);
    X_PROP(Publisher, Publisher, SetPublisher);
    X_PROP(Edition, Edition, SetEdition);
    X_PROP(GroupName, GroupName, SetGroupName);
    X_PROP(Folder, Folder, SetFolder);
    X_PROP(ForceCopyright, ForceCopyright, SetForceCopyright);
    X_PROP_DATETIME(PackDate, PackDate, SetPackDate);
    X_PROP_DATETIME(GroupDate, GroupDate, SetGroupDate);
    X_PROP_DATETIME(Expires, Expires, SetExpires);
    X_PROP(FotoCount, FotoCount, SetFotoCount);
    X_PROP_READONLY(FotoNames, FotoNames);
    // UseAdv goes through its text form, so a stored name that matches no mode reads as
    // fpaUnknown, and fpaUnknown is written as empty text.
    X_PROP(UseAdv, UseAdvText, SetUseAdvText);
    X_PROP_READONLY(GroupTitle, GroupTitle);
    X_PROP_READONLY(Title, Title);
    X_PROP_READONLY(Description, Description);
    // The getters behind these four properties make their object on first call, so reading any of
    // them through the property makes an empty one.
    X_PROP_READONLY(Thn, Thn);
}

X_PUBLISHED(TXFotoDisplay)
{
    X_PROP_READONLY(Colors, Colors);
    X_PROP(Sponsor, Sponsor, SetSponsor);
}

X_PUBLISHED(TXFotoInfo)
{
    X_PROP(CodeData, CodeData, SetCodeData);
}

X_PUBLISHED(TXFotoDisplayObject)
{
    X_PROP_READONLY(Colors, Colors);
    X_PROP(ImageCopyright, ImageCopyright, SetImageCopyright);
    X_PROP_READONLY(Copyright, Copyright);
    X_PROP_READONLY(AdditionalLink, AdditionalLink);
    X_PROP(AdvEmpty, AdvEmpty, SetAdvEmpty);
}

X_PUBLISHED(TXFotoInfoObject)
{
    X_PROP_READONLY(ImageName, ImageName);
    X_PROP_READONLY(Author, Author);
    X_PROP_READONLY(AuthorWeb, AuthorWeb);
    X_PROP_READONLY(AuthorWebCaption, AuthorWebCaption);
    X_PROP_READONLY(Web, Web);
    X_PROP_READONLY(WebCaption, WebCaption);
    X_PROP_READONLY(License, License);
    X_PROP_READONLY(PrintLink, PrintLink);
    X_PROP_READONLY(CommercialLink, CommercialLink);
    X_PROP(PrintEmpty, PrintEmpty, SetPrintEmpty);
    X_PROP(CommercialEmpty, CommercialEmpty, SetCommercialEmpty);
    X_PROP(AdvEmpty, AdvEmpty, SetAdvEmpty);
}

X_PUBLISHED(TXFotoLumenoObject)
{
    X_PROP(AdvEmpty, AdvEmpty, SetAdvEmpty);
}

X_PUBLISHED(TXFotoItemPrjObject)
{
    X_PROP(UseDefaultImageData, UseDefaultImageData, SetUseDefaultImageData);
}

X_PUBLISHED(TXFotoItem)
{
    X_PROP_READONLY(Prj, Prj).Stored(&TXFotoItem::PrjStored);
    X_PROP(UseInfo, UseInfo, SetUseInfo);
    X_PROP(UseLumeno, UseLumeno, SetUseLumeno);
}

// ---- names and positions ----

String FotoPackUseAdvToText(TXFotoPackUseAdv Value)
{
    // fpaUnknown gives empty text, not its enum name, and TextToFotoPackUseAdv turns empty text
    // back into fpaUnknown, so every mode survives the round trip.
    return Value == fpaUnknown ? String() : GetEnumName(TypeInfoOf<TXFotoPackUseAdv>(), Value);
}

TXFotoPackUseAdv TextToFotoPackUseAdv(const String& Text)
{
    const Int64 Value = GetEnumValue(TypeInfoOf<TXFotoPackUseAdv>(), Text);
    // GetEnumValue gives a negative value for a name it does not match, such as a misspelled mode,
    // and that value becomes fpaUnknown instead of being cast out of the enum's range.
    return Value < 0 ? fpaUnknown : TXFotoPackUseAdv(Value);
}

TXFotoName TextToFotoName(const String& Text)
{
    // Only the first "!" splits the text: "A.wfp!b!c" gives Pack "A.wfp" and Foto "b!c".
    const size_t At = Text.find(u'!');
    if (At == String::npos)
        return { Text, {} };
    return { Text.substr(0, At), Text.substr(At + 1) };
}

String FotoNameToText(const TXFotoName& Name)
{
    // The "!" is always written, so {"Sea.wfp", ""} becomes "Sea.wfp!", and TextToFotoName reads
    // that back as the same two parts.
    return Name.Pack + u"!" + Name.Foto;
}

void ClearFotoName(TXFotoName& Name)
{
    Name.Pack.clear();
    Name.Foto.clear();
}

bool IsFotoNameEmpty(const TXFotoName& Name)
{
    return Name.Pack.empty() && Name.Foto.empty();
}

bool SameFotoPosition(const TXFotoPosition& A, const TXFotoPosition& B)
{
    return A.PackIndex == B.PackIndex && A.FotoIndex == B.FotoIndex;
}

void ClearFotoPosition(TXFotoPosition& P)
{
    P.PackIndex = 0;
    P.FotoIndex = 0;
}

// ---- header ----

void TXFotoPackHeader::Init()
{
    inherited::Init();
    FFotoNames = MakeOwned<TStringList>();
}

TXColorTexts* TXFotoPackHeader::Texts(TOwnedPtr<TXColorTexts>& Made) const
{
    // The const getters call this, and the members are mutable, so the const_cast only serves to
    // give the new collection this header as its owner.
    if (!Made) {
        // The state Clear gives.
        Made.reset(New<TXColorTexts>(static_cast<TPersistent*>(const_cast<TXFotoPackHeader*>(this))));
        // A fresh collection gets the same language 9 that Clear sets, so "never made" and "made
        // and cleared" can't be told apart.
        Made->SetLgID(9);
    }
    return Made.get();
}

TXImageObject* TXFotoPackHeader::Thn() const
{
    if (!FThn)
        FThn.reset(New<TXImageObject>());
    return FThn.get();
}

void TXFotoPackHeader::LocalizeAndRelease(Cardinal LgID)
{
    // Localize reads the collections, so it has to run before they are freed; freeing them first
    // would leave all three texts empty.
    Localize(LgID);
    FGroupTitle.reset();
    FTitle.reset();
    FDescription.reset();
    FThn.reset();
}

void TXFotoPackHeader::Clear()
{
    inherited::Clear();
    FFotoPackType = fpFoto;
    FID.clear();
    FUseAdv = fpaUnknown;
    // A cleared header gets the default publisher name and ID, not empty strings.
    FPublisher = u"Pellamora";
    FPublisherID = u"pq";
    FEdition.clear();
    FGroupName.clear();
    FFolder.clear();
    FForceCopyright = false;
    FPackDate = FGroupDate = FExpires = 0;
    FFotoCount = 0;
    // Before Init there is no name list, and none of the owned parts exist yet either, so only the
    // plain fields above are reset.
    if (!FFotoNames)
        return;
    FFotoNames->Clear();
    // What was never made reads as cleared already.
    for (TXColorTexts* Texts : { FGroupTitle.get(), FTitle.get(), FDescription.get() })
        if (Texts) {
            Texts->Clear();
            Texts->SetLgID(9);
        }
    if (FThn)
        FThn->Clear();
    FileName.clear();
    FoundFileName.clear();
    GroupTitleText.clear();
    TitleText.clear();
    DescriptionText.clear();
}

bool TXFotoPackHeader::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoPackHeader>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    // Assigning to itself returns before any collection is told to assign from itself.
    if (Other == this)
        return true;
    inherited::AssignFrom(Source);
    FFotoPackType = Other->FFotoPackType;
    FID = Other->FID;
    FPublisherID = Other->FPublisherID;
    FPublisher = Other->FPublisher;
    FEdition = Other->FEdition;
    FGroupName = Other->FGroupName;
    FFolder = Other->FFolder;
    FForceCopyright = Other->FForceCopyright;
    FPackDate = Other->FPackDate;
    FGroupDate = Other->FGroupDate;
    FExpires = Other->FExpires;
    FFotoCount = Other->FFotoCount;
    FFotoNames->Assign(Other->FFotoNames.get());
    FUseAdv = Other->FUseAdv;
    // What the source never made stays unmade here: the same empty state.
    for (auto Member : { &TXFotoPackHeader::FGroupTitle, &TXFotoPackHeader::FTitle, &TXFotoPackHeader::FDescription }) {
        TXColorTexts* From = (Other->*Member).get();
        if (!From) {
            (this->*Member).reset();
            continue;
        }
        TXColorTexts* To = Texts(this->*Member);
        To->Assign(From);
        // The language ID is copied on its own as well, so the copy keeps the source's language,
        // not the 9 that Texts gives a new collection.
        To->SetLgID(From->LgID());
    }
    // Thn() makes the thumbnail here when this header has none yet.
    if (Other->FThn)
        Thn()->Assign(Other->FThn.get());
    else
        FThn.reset();
    FileName = Other->FileName;
    FoundFileName = Other->FoundFileName;
    GroupTitleText = Other->GroupTitleText;
    TitleText = Other->TitleText;
    DescriptionText = Other->DescriptionText;
    return true;
}

void TXFotoPackHeader::SetStoreData(bool Value)
{
    // Thn() makes the thumbnail if it is not made yet, so this call always leaves one behind.
    Thn()->SetStoreData(Value);
}

void TXFotoPackHeader::Localize(Cardinal LgID)
{
    // A collection never made holds no text: nothing is made for asking.
    const auto Text = [LgID](const TOwnedPtr<TXColorTexts>& Texts) {
        return Texts ? Texts->GetText(LgID, true) : String();
    };
    GroupTitleText = Text(FGroupTitle);
    TitleText = Text(FTitle);
    DescriptionText = Text(FDescription);
}

Integer TXFotoPackHeader::PrevFotoIndex(Integer I) const
{
    // With three names, I = 2 gives 1, while I = 0 and I = 3 both give -1.
    return I > 0 && I < FFotoNames->Count() ? I - 1 : -1;
}

Integer TXFotoPackHeader::NextFotoIndex(Integer I) const
{
    // With three names, I = 1 gives 2 and I = 2 gives -1; I = -1 gives 0, so a walk can start from
    // -1.
    return I + 1 < FFotoNames->Count() && I + 1 >= 0 ? I + 1 : -1;
}

String TXFotoPackHeader::FotoAddress(Integer I) const
{
    if (I < 0 || I >= FFotoNames->Count())
        return {};
    // With FileName "P.wfp" and names "a", "b", I = 1 gives "P.wfp!b".
    return FileName + u"!" + FFotoNames->Strings(I);
}

// ---- pack-level objects ----

void TXFotoDisplay::Init()
{
    inherited::Init();
    FColors.reset(New<TXCalendarColors>());
    FAdvData.reset(New<TXAdvData>());
}

void TXFotoDisplay::Clear()
{
    inherited::Clear();
    // Clear can run before Init has made the colours and the ads, so each of them is checked for
    // null.
    if (FColors)
        FColors->SetDefaults();
    FSponsor = fpsDefault;
    if (FAdvData)
        FAdvData->Clear();
}

bool TXFotoDisplay::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoDisplay>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    inherited::AssignFrom(Source);
    FColors->Assign(Other->FColors.get());
    FSponsor = Other->FSponsor;
    FAdvData->Assign(Other->FAdvData.get());
    return true;
}

void TXFotoInfo::Init()
{
    inherited::Init();
    FAdvData.reset(New<TXAdvData>());
}

void TXFotoInfo::Clear()
{
    inherited::Clear();
    FCodeData.clear();
    if (FAdvData)
        FAdvData->Clear();
}

bool TXFotoInfo::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoInfo>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    inherited::AssignFrom(Source);
    FCodeData = Other->FCodeData;
    FAdvData->Assign(Other->FAdvData.get());
    return true;
}

void TXFotoLumeno::Init()
{
    inherited::Init();
    FAdvData.reset(New<TXAdvData>());
}

void TXFotoLumeno::Clear()
{
    inherited::Clear();
    if (FAdvData)
        FAdvData->Clear();
}

bool TXFotoLumeno::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoLumeno>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    inherited::AssignFrom(Source);
    FAdvData->Assign(Other->FAdvData.get());
    return true;
}

// ---- per-picture objects ----

void TXFotoDisplayObject::Init()
{
    inherited::Init();
    FColors.reset(New<TXCalendarColors>());
    FCopyright.reset(New<TXColorTexts>(static_cast<TPersistent*>(this)));
    FAdditionalLink.reset(New<TXTexts>(static_cast<TPersistent*>(this)));
    FAdvData.reset(New<TXAdvData>());
}

void TXFotoDisplayObject::Clear()
{
    inherited::Clear();
    if (!FColors)
        return;
    FColors->SetDefaults();
    FImageCopyright = false;
    FCopyright->Clear();
    FAdditionalLink->Clear();
    FAdvEmpty = false;
    FAdvData->Clear();
}

bool TXFotoDisplayObject::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoDisplayObject>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    if (Other == this)
        return true;
    inherited::AssignFrom(Source);
    FColors->Assign(Other->FColors.get());
    FImageCopyright = Other->FImageCopyright;
    FCopyright->Assign(Other->FCopyright.get());
    FAdditionalLink->Assign(Other->FAdditionalLink.get());
    FAdvEmpty = Other->FAdvEmpty;
    FAdvData->Assign(Other->FAdvData.get());
    return true;
}

void TXFotoInfoObject::Init()
{
    inherited::Init();
    for (TOwnedPtr<TXColorTexts>* Texts :
        { &FImageName, &FAuthor, &FAuthorWeb, &FAuthorWebCaption, &FWeb, &FWebCaption })
        Texts->reset(New<TXColorTexts>(static_cast<TPersistent*>(this)));
    FLicense.reset(New<TXLicenseTexts>(static_cast<TPersistent*>(this)));
    FPrintLink.reset(New<TXTexts>(static_cast<TPersistent*>(this)));
    FCommercialLink.reset(New<TXTexts>(static_cast<TPersistent*>(this)));
    FAdvData.reset(New<TXAdvData>());
}

void TXFotoInfoObject::Clear()
{
    inherited::Clear();
    // As in the display object, FLicense stands for every text collection Init makes, so none of
    // them is checked alone.
    if (!FLicense)
        return;
    for (TXColorTexts* Texts :
        { FImageName.get(), FAuthor.get(), FAuthorWeb.get(), FAuthorWebCaption.get(), FWeb.get(), FWebCaption.get() })
        Texts->Clear();
    FLicense->Clear();
    FPrintLink->Clear();
    FCommercialLink->Clear();
    FPrintEmpty = false;
    FCommercialEmpty = false;
    FAdvEmpty = true;
    if (FAdvData)
        FAdvData->Clear();
}

bool TXFotoInfoObject::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoInfoObject>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    if (Other == this)
        return true;
    inherited::AssignFrom(Source);
    FImageName->Assign(Other->FImageName.get());
    FAuthor->Assign(Other->FAuthor.get());
    FAuthorWeb->Assign(Other->FAuthorWeb.get());
    FAuthorWebCaption->Assign(Other->FAuthorWebCaption.get());
    FWeb->Assign(Other->FWeb.get());
    FWebCaption->Assign(Other->FWebCaption.get());
    FLicense->Assign(Other->FLicense.get());
    FPrintLink->Assign(Other->FPrintLink.get());
    FCommercialLink->Assign(Other->FCommercialLink.get());
    FPrintEmpty = Other->FPrintEmpty;
    FCommercialEmpty = Other->FCommercialEmpty;
    FAdvEmpty = Other->FAdvEmpty;
    FAdvData->Assign(Other->FAdvData.get());
    return true;
}

void TXFotoInfoObject::SetStoreData(bool Value)
{
    FLicense->SetItemsStoreData(Value);
}

void TXFotoLumenoObject::Init()
{
    inherited::Init();
    FAdvData.reset(New<TXAdvData>());
}

void TXFotoLumenoObject::Clear()
{
    inherited::Clear();
    FAdvEmpty = false;
    if (FAdvData)
        FAdvData->Clear();
}

bool TXFotoLumenoObject::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoLumenoObject>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    if (Other == this)
        return true;
    inherited::AssignFrom(Source);
    FAdvEmpty = Other->FAdvEmpty;
    FAdvData->Assign(Other->FAdvData.get());
    return true;
}

bool TXFotoItemPrjObject::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoItemPrjObject>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    FUseDefaultImageData = Other->FUseDefaultImageData;
    return true;
}

// ---- pictures ----

void TXFotoItem::Init()
{
    inherited::Init();
    // The check keeps an existing Prj when Init runs again.
    if (!FPrj)
        FPrj.reset(New<TXFotoItemPrjObject>());
}

void TXFotoItem::Clear()
{
    inherited::Clear();
    if (FPrj)
        FPrj->Clear();
    FUseInfo = false;
    FUseLumeno = false;
}

void TXFotoItem::CreateInfo()
{
    FInfo.reset();
    if (FUseInfo)
        FInfo.reset(New<TXFotoInfoObject>());
}

void TXFotoItem::CreateLumeno()
{
    FLumeno.reset();
    if (FUseLumeno)
        FLumeno.reset(New<TXFotoLumenoObject>());
}

void TXFotoItem::CreateDisplay()
{
    FDisplay.reset(New<TXFotoDisplayObject>());
}

bool TXFotoItem::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoItem>(Source);
    if (Other && Other != this) {
        FPrj->Assign(Other->FPrj.get());
        // UseInfo is copied before CreateInfo, which only makes the object when UseInfo is set; if
        // the source has Info while UseInfo is false, the next lines make one anyway.
        FUseInfo = Other->FUseInfo;
        if (Other->FInfo) {
            CreateInfo();
            if (!FInfo)
                FInfo.reset(New<TXFotoInfoObject>());
            FInfo->Assign(Other->FInfo.get());
        } else
            FInfo.reset();
        FUseLumeno = Other->FUseLumeno;
        if (Other->FLumeno) {
            CreateLumeno();
            if (!FLumeno)
                FLumeno.reset(New<TXFotoLumenoObject>());
            FLumeno->Assign(Other->FLumeno.get());
        } else
            FLumeno.reset();
        if (Other->FDisplay) {
            // CreateDisplay always makes an object, so no null check follows, unlike Info and
            // Lumeno.
            CreateDisplay();
            FDisplay->Assign(Other->FDisplay.get());
        } else
            FDisplay.reset();
    }
    // The base copy runs for every source, including a different class and this object itself.
    return inherited::AssignFrom(Source);
}

void TXFotoItem::SetStoreData(bool Value)
{
    inherited::SetStoreData(Value);
    // Only the information object gets the flag; the display and Lumeno objects are left as they
    // are.
    if (FInfo)
        FInfo->SetStoreData(Value);
}

// ---- the pack ----

void TXFotoPack::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FHeader.reset(New<TXFotoPackHeader>());
    FDisplay.reset(New<TXFotoDisplay>());
    FInfo.reset(New<TXFotoInfo>());
    FLumeno.reset(New<TXFotoLumeno>());
    FFotos.reset(New<TXFotoCollection>(static_cast<TPersistent*>(this)));
    // The current picture is the only item of a collection with no owner, so it is never one of
    // Fotos and stays valid for as long as FCurrentHolder lives.
    FCurrentHolder.reset(New<TXFotoCollection>(static_cast<TPersistent*>(nullptr)));
    FCurrentFoto = FCurrentHolder->Add();
}

bool TXFotoPack::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoPack>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    if (Other == this)
        return true;
    L()->Assign(Other->L());
    FHeader->Assign(Other->FHeader.get());
    FDisplay->Assign(Other->FDisplay.get());
    FInfo->Assign(Other->FInfo.get());
    FLumeno->Assign(Other->FLumeno.get());
    // The pictures are replaced, not merged: the old ones go before the source's are appended.
    FFotos->Clear();
    FFotos->AppendFrom(Other->FFotos.get());
    FCurrentFoto->Assign(Other->FCurrentFoto);
    return true;
}

void TXFotoPack::Clear()
{
    FHeader->Clear();
    FDisplay->Clear();
    FInfo->Clear();
    FLumeno->Clear();
    FFotos->Clear();
    FCurrentFoto->Clear();
}

TXFotoPackUseAdv TXFotoPack::EffectiveUseAdv() const
{
    // A mode set in the header wins; only fpaUnknown falls back to the sponsor.
    if (FHeader->UseAdv() != fpaUnknown)
        return FHeader->UseAdv();
    switch (FDisplay->Sponsor()) {
    case fpsDefault: return fpaDefault;
    case fpsForceDefault: return fpaForceDefault;
    case fpsFotoPack: return fpaFotoPack;
    case fpsForceFotoPack: return fpaForceFotoPack;
    // fpsNone, and any value outside the four above, gives fpaNone; for example sponsor
    // fpsForceFotoPack with an unknown header mode gives fpaForceFotoPack.
    default: return fpaNone;
    }
}

// ---- the catalogue's list ----

void TXFotoPackHeaderList::Notify(TObject* const& Item, TCollectionNotification Action)
{
    // Every notification adds one to the count, whatever its Action, so adding three headers and
    // removing one moves Changes by 4.
    ++FChanges;
    inherited::Notify(Item, Action);
}
