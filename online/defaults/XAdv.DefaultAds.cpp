/*
 * Copies the compiled-in DefaultAdsBytes into a new memory stream, rewound so a loader reads from
 * byte zero.
 */
#include "online/defaults/XAdv.DefaultAds.h"
#include "DefaultAds.inc"

TOwnedPtr<TMemoryStream> NewDefaultAdsStream()
{
    TOwnedPtr<TMemoryStream> Stream(MakeOwned<TMemoryStream>());
    Stream->Write(DefaultAdsBytes, Integer(sizeof DefaultAdsBytes));
    Stream->SetPosition(0);
    return Stream;
}
