/*
 * Describes files to download and the parameter sets of an internet data filer. A file item holds
 * its address, target name, POST lines, size and downloaded content; the collection adds items
 * while reusing matching ones and answers questions across all items. The filer owns the server
 * list, the three parameter lists and the file collection, all created in Create.
 */
#include "online/XNet.Files.h"

X_REGISTER_CLASS(TXNetFileItem)
X_REGISTER_CLASS(TXNetFileCollection)
X_REGISTER_CLASS(TXInternetDataFiler)

void TXNetFileItem::Init()
{
    inherited::Init();
    FPostParams.reset(New<TStringList>());
    FContent.reset(New<TMemoryStream>());
    // -1 marks a size not yet known; AllSizesKnown checks for it.
    Size = -1;
    Done = false;
}

bool TXNetFileItem::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXNetFileItem>(Source)) {
        URL = Other->URL;
        FileName = Other->FileName;
        Caption = Other->Caption;
        IsPost = Other->IsPost;
        Size = Other->Size;
        AskFileName = Other->AskFileName;
        Report = Other->Report;
        Done = Other->Done;
        FPostParams->Assign(Other->FPostParams.get());
        // The content is copied through a stream and rewound, so the copy reads from its start;
        // the inherited assign runs in every case.
        FContent->Clear();
        Other->FContent->SaveToStream(FContent.get());
        FContent->SetPosition(0);
    }
    return inherited::AssignFrom(Source);
}

TXNetFileItem* TXNetFileCollection::FindByURL(const String& URL) const
{
    // An empty address never matches; otherwise the first item with the address is returned.
    if (URL.empty())
        return nullptr;
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I)->URL == URL)
            return Items(I);
    return nullptr;
}

TXNetFileItem* TXNetFileCollection::AddURL(const String& URL, const String& FileName)
{
    TXNetFileItem* Item = FindByURL(URL);
    // Only the first item with the URL is compared; a different file name adds a new item.
    if (Item && Item->FileName == FileName)
        return Item;
    Item = Add();
    Item->URL = URL;
    Item->FileName = FileName;
    return Item;
}

TXNetFileItem* TXNetFileCollection::AddFile(const String& URL, const String& FileName, const String& PostText)
{
    TOwnedPtr<TStringList> Lines(New<TStringList>());
    // Passing the text through a string list gives both sides of the comparison below the same
    // line form.
    Lines->SetText(PostText);
    for (Integer I = 0; I < Count(); ++I) {
        TXNetFileItem* Item = Items(I);
        // Items without a URL are never reused, so each such call adds an item.
        if (!URL.empty() && Item->URL == URL && Item->FileName == FileName &&
            Item->PostParams()->Text() == Lines->Text())
            return Item;
    }
    TXNetFileItem* Item = Add();
    Item->URL = URL;
    Item->FileName = FileName;
    Item->PostParams()->Assign(Lines.get());
    // The POST flag follows the raw text: any non-empty text makes the item a POST.
    Item->IsPost = !PostText.empty();
    return Item;
}

bool TXNetFileCollection::AllSizesKnown() const
{
    for (Integer I = 0; I < Count(); ++I)
        if (!Items(I)->URL.empty() && Items(I)->Size == -1)
            return false;
    return true;
}

bool TXNetFileCollection::AnyAskFileName() const
{
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I)->AskFileName)
            return true;
    return false;
}

bool TXNetFileCollection::AnyReport() const
{
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I)->Report)
            return true;
    return false;
}

Int64 TXNetFileCollection::CurrentSize() const
{
    // The first item's size; 0 when there is none, and -1 while its size is unknown.
    return Count() > 0 ? Items(0)->Size : 0;
}

void TXInternetDataFiler::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The filer owns all five objects; the server list and file collection have no owning
    // persistent.
    FServers.reset(New<TXServers>(static_cast<TPersistent*>(nullptr)));
    FRefreshParams.reset(New<TStringList>());
    FCheckParams.reset(New<TStringList>());
    FParams.reset(New<TStringList>());
    FFiles.reset(New<TXNetFileCollection>(static_cast<TPersistent*>(nullptr)));
}

TXInternetDataFiler::~TXInternetDataFiler() = default;
