// An ads file as the program loads it: read, parts chosen, show state
// applied, cleaned up. Whatever it reads saves and reads back with the same
// billboards and ads.
#include "platform/rtl/testing/FuzzTarget.h"
#include "online/XAdv.Files.h"
#include "framework/forms/XSpark.Maps.h"

namespace {

// Sums up the data as "name:count;" for each billboard in order, e.g. "Float:1;Desktop1:1;". The
// reloaded copy is therefore compared by billboard names and ad counts only, not by ad contents.
std::string Shape(TXAdvData* Data)
{
    std::string Text;
    for (Integer B = 0; B < Data->Billboards()->Count(); ++B) {
        TXBillboardItem* Billboard = Data->Billboards()->Items(B);
        Text += StringToUTF8(Billboard->Name()) + ":" + std::to_string(Billboard->Ads()->Count()) + ";";
    }
    return Text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // The input becomes a memory stream rewound to its start, so the loader reads it as it would
    // read a file.
    TOwnedPtr<TMemoryStream> Stream(MakeOwned<TMemoryStream>());
    Stream->Write(Data, Integer(Size));
    Stream->SetPosition(0);
    TOwnedPtr<TXAdvData> Ads(New<TXAdvData>());
    TOwnedPtr<TXAdvIni> Ini(New<TXAdvIni>());
    // The ini holds one billboard, Float, whose active ad and only stored ad are both named "a".
    // This gives the state step stored names that match those the seeds use.
    TXBillboardIniItem* Stored = Ini->Billboards()->Add();
    Stored->SetName(u"Float");
    Stored->Ads()->SetActiveName(u"a");
    Stored->Ads()->Add()->SetName(u"a");
    // Input that fails to load is not a finding and ends the run. Only what loads goes on to the
    // checks below.
    if (!LoadAdvDataFromStreamWithState(Stream.get(), TXAdvFiler::StaticClass(), Ads.get(), nullptr, Ini.get()))
        return 0;
    // Every ad kept is showable, or waits without content.
    for (Integer B = 0; B < Ads->Billboards()->Count(); ++B)
        for (Integer I = 0; I < Ads->Billboards()->Items(B)->Ads()->Count(); ++I) {
            TXAdItem* Ad = Ads->Billboards()->Items(B)->Ads()->Items(I);
            // After loading with state, an ad must not have keep state 2 and must hold at most one
            // part. Either case traps.
            if (Ad->GetKeepState() == 2 || Ad->Parts()->Count() > 1)
                __builtin_trap();
            // A chosen part that names a filer class must have its content loaded. Content may be
            // missing only when there is no filer class either.
            if (Ad->ChosenPart() && Ad->ChosenPart()->Content() == nullptr && Ad->ChosenPart()->FilerClass())
                __builtin_trap();
        }
    // A save that fails ends the run quietly. A reload that fails, or that gives a different
    // billboard shape, traps.
    TOwnedPtr<TMemoryStream> Saved(MakeOwned<TMemoryStream>());
    if (!SaveAdvDataToStream(Saved.get(), TXAdvFiler::StaticClass(), Ads.get()))
        return 0;
    Saved->SetPosition(0);
    TOwnedPtr<TXAdvData> Again(New<TXAdvData>());
    if (!LoadAdvDataFromStream(Saved.get(), TXAdvFiler::StaticClass(), Again.get()) ||
        Shape(Again.get()) != Shape(Ads.get()))
        __builtin_trap();
    return 0;
}

// Seeds an ads file with one client, a Float billboard whose ad has two simple-map parts plus an
// ExPart, and a Desktop1 billboard holding an ad without parts.
void FuzzSeeds(TFuzzSeeds& Seeds)
{
    TOwnedPtr<TXAdvData> Data(New<TXAdvData>());
    Data->Clients()->Add()->SetName(u"pq");
    TXBillboardItem* Float = Data->AddBillboard(u"Float", true);
    TXAdItem* Ad = Float->Ads()->Add();
    Ad->SetName(u"a");
    // Expiry by times with a count and an end date makes sure these fields are present in the
    // saved file.
    Ad->SetExpires(adeXTimes);
    Ad->SetXTimes(3);
    Ad->SetDateEnds(u"31.12.2099");
    // Two parts, so the loader has to choose one; the check above allows at most one to remain.
    for (Integer I = 0; I < 2; ++I) {
        TXAdPart* Part = Ad->Parts()->Add();
        Part->SetFormat(1);
        Part->CreateContent();
        auto* Map = DynamicCast<TXSimpleMapObject>(Part->Content());
        Map->SetDataClass(u"TPngImage");
        Map->DataStream()->Write("picture", 7);
        Map->Hit()->SetHit(xhtWeb);
        Map->Hit()->SetArgs(u"http://a.content.lumeno.invalid/ads/a");
    }
    Ad->ExPart()->SetFormat(2);
    Ad->ExPart()->CreateContent();
    Data->AddBillboard(u"Desktop1", true)->Ads()->Add()->SetName(u"empty");
    TOwnedPtr<TMemoryStream> Stream(MakeOwned<TMemoryStream>());
    // The save result is not checked here; whatever the stream holds becomes the seed named "ads".
    SaveAdvDataToStream(Stream.get(), TXAdvFiler::StaticClass(), Data.get());
    Seeds.Add("ads", Stream.get());
}
