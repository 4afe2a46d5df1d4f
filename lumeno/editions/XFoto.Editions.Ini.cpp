/*
 * Publishes the editions settings for the settings file and builds, resets and copies them. Init
 * must run first, since it creates the owned list and server objects that Clear and AssignFrom
 * work on. Clear sets the dates to zero and refills each server list from its own two coded
 * entries. AssignFrom copies every value from another object of this class and hands any other
 * source to the base class.
 */
#include "lumeno/editions/XFoto.Editions.Ini.h"

X_REGISTER_CLASS(TXFotoEditionsIniObject)

X_PUBLISHED(TXFotoEditionsIniObject)
{
    // The dates and the hidden list have setters; the editions and the three server lists have
    // only a getter, so the owned objects behind them are never swapped out through the property.
    X_PROP(LastUpdatesDate, LastUpdatesDate, SetLastUpdatesDate);
    X_PROP(LastEditionsDate, LastEditionsDate, SetLastEditionsDate);
    X_PROP(LastUpdateEditionsDate, LastUpdateEditionsDate, SetLastUpdateEditionsDate);
    X_PROP(HiddenToc, HiddenToc, SetHiddenToc);
    X_PROP_READONLY(Editions, Editions);
    X_PROP_READONLY(TocServers, TocServers);
    X_PROP_READONLY(FotoServers, FotoServers);
    X_PROP_READONLY(EditionServers, EditionServers);
}

namespace {

// Stored coded, two entries a list: [ab].toc, [ab].foto and
// [ab].editions under lumeno.invalid.
const char* const TocServerEntries[] = {
    "01410056016401570143005601540165015501450156015700560151015601660141015401510144",
    "01420056016401570143005601540165015501450156015700560151015601660141015401510144",
};
const char* const FotoServerEntries[] = {
    "014100560146015701640157005601540165015501450156015700560151015601660141015401510144",
    "014200560146015701640157005601540165015501450156015700560151015601660141015401510144",
};
const char* const EditionServerEntries[] = {
    "0141005601450144015101640151015701560163005601540165015501450156015700560151015601660141015401510144",
    "0142005601450144015101640151015701560163005601540165015501450156015700560151015601660141015401510144",
};

// Taking the array by reference makes N its entry count; List is emptied first, so the built-in
// entries replace whatever was there rather than being appended.
template<size_t N>
void ResetServers(TXServers* List, const char* const (&Entries)[N])
{
    List->Clear();
    for (const char* Entry : Entries)
        List->AddCodedServer(Entry);
}

}

void TXFotoEditionsIniObject::Init()
{
    inherited::Init();
    // Sorted with dupIgnore: hiding an entry that is already hidden leaves a single copy.
    FHiddenToc.reset(New<TStringList>());
    FHiddenToc->SetSorted(true);
    FHiddenToc->SetDuplicates(dupIgnore);
    FEditions.reset(New<TXTocIniCollection>(static_cast<TPersistent*>(this)));
    FTocServers.reset(New<TXServers>(static_cast<TPersistent*>(this)));
    FFotoServers.reset(New<TXServers>(static_cast<TPersistent*>(this)));
    FEditionServers.reset(New<TXServers>(static_cast<TPersistent*>(this)));
}

void TXFotoEditionsIniObject::Clear()
{
    inherited::Clear();
    FLastUpdatesDate = 0;
    FLastEditionsDate = 0;
    FLastUpdateEditionsDate = 0;
    // Clear can run before Init has created the lists; then only the dates are reset and the null
    // objects are left alone.
    if (!FHiddenToc)
        return;
    FHiddenToc->Clear();
    FEditions->Clear();
    ResetServers(FTocServers.get(), TocServerEntries);
    ResetServers(FFotoServers.get(), FotoServerEntries);
    ResetServers(FEditionServers.get(), EditionServerEntries);
}

bool TXFotoEditionsIniObject::AssignFrom(TPersistent* Source)
{
    // A source of any other class goes to the base class, whose answer is returned.
    auto* Other = DynamicCast<TXFotoEditionsIniObject>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    FLastUpdatesDate = Other->FLastUpdatesDate;
    FLastEditionsDate = Other->FLastEditionsDate;
    FLastUpdateEditionsDate = Other->FLastUpdateEditionsDate;
    // Each owned object keeps its identity and takes Other's contents through Assign, so the two
    // settings objects never share a list.
    FHiddenToc->Assign(Other->FHiddenToc.get());
    FEditions->Assign(Other->FEditions.get());
    FTocServers->Assign(Other->FTocServers.get());
    FFotoServers->Assign(Other->FFotoServers.get());
    FEditionServers->Assign(Other->FEditionServers.get());
    return true;
}
