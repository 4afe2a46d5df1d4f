// The payload of the ads reply (TXMLAdvData in its XML form): whatever it
// holds reads within bounds, its ads go into ads data as the check would
// put them, and the part addresses a check would fetch are http ones.
#include "platform/rtl/testing/FuzzTarget.h"
#include "framework/core/XCore.XMLObjects.Filer.h"
#include "online/XAdv.Content.h"
#include "online/XAdv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TOwnedPtr<TXMLAdvData> Reply(New<TXMLAdvData>());
    const RawBytes Bytes(reinterpret_cast<const char*>(Data), Size);
    // Parses the input as the reply's XML; input that cannot be parsed ends the run.
    if (!FilerLoadFromString(Bytes, TXMLFiler::StaticClass(), Reply.get(), false, nullptr))
        return 0;
    TOwnedPtr<TXAdvData> Local(New<TXAdvData>());
    TOwnedPtr<TStringList> URLs(New<TStringList>());
    // Takes the smaller of the reply's ad count and AdvMaxReplyAds, so a reply with more ads is
    // only partly handled.
    const Integer Count = std::min(Reply->Ads()->Count(), AdvMaxReplyAds);
    for (Integer I = 0; I < Count; ++I) {
        TXMLAdItem* Ad = Reply->Ads()->Items(I);
        Ad->CollectPartURLs(u"http://www.a.content.lumeno.invalid", URLs.get());
        // Ads are grouped by billboard name. A name seen for the first time adds a billboard, so
        // two ads for one board land in one list.
        TXBillboardItem* Board = Local->Billboards()->FindBillboard(Ad->Billboard());
        if (!Board)
            Board = Local->AddBillboard(Ad->Billboard(), true);
        TXAdItem* Copy = Board->Ads()->Add();
        Copy->Assign(Ad);
        // Only the chosen part's content goes through MakeAdContentSafe; a copy with no chosen
        // part is left as it was assigned.
        if (TXAdPart* Part = Copy->ChosenPart())
            MakeAdContentSafe(Part->Content());
    }
    // CleanUpAds runs over everything copied from the reply, so it also meets reply data that the
    // parse let through.
    Local->CleanUpAds();
    for (Integer I = 0; I < URLs->Count(); ++I)
        if (URLs->Strings(I).rfind(u"http://", 0) != 0)
            __builtin_trap();
    return 0;
}

// Seeds a reply with a ping interval, a Float ad with a relative part path and an absolute extra
// part, and a Desktop1 ad with no parts and a language id.
void FuzzSeeds(TFuzzSeeds& Seeds)
{
    TOwnedPtr<TXMLAdvData> Reply(New<TXMLAdvData>());
    Reply->Ping()->Interval = 3;
    TXMLAdItem* Ad = Reply->Ads()->Add();
    Ad->SetBillboard(u"Float");
    Ad->SetName(u"Welcome");
    Ad->SetUpdate(2);
    Ad->SetExpires(adeXTimes);
    Ad->SetXTimes(3);
    Ad->SetDateStart(u"01.03.2024");
    Ad->Part()->SetFormat(2);
    // A relative path, so CollectPartURLs has to combine it with the base it is given.
    Ad->Part()->SetURL(u"/ads/welcome.map");
    TXAdPart* Extra = Ad->Parts()->Add();
    Extra->SetFormat(1);
    Extra->SetURL(u"http://www.b.content.lumeno.invalid/x.map");
    TXMLAdItem* Other = Reply->Ads()->Add();
    Other->SetBillboard(u"Desktop1");
    Other->SetName(u"Second");
    Other->SetLgID(1031);
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    FilerSaveToStream(Stream.get(), TXMLFiler::StaticClass(), Reply.get(), false, nullptr);
    Seeds.Add("reply", Stream.get());
}
