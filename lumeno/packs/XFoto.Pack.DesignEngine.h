// The page defaults a loaded pack gives the page designs: "DefaultFoto"
// (the loaded picture), "DefaultAd0" to "DefaultAd4" (advertising
// pictures, chosen in the billboards "Desktop0" to "Desktop4") and
// "DefaultMonth" (the month colours).
//
//     BuildPageDefaults(Engine->LoadedPack(), Adv->AdvData(), AdDesktopSubCategories, Engine->DefaultsA(),
//         ipBestFit, clBackground);
//     BuildMonthColorDefault(Engine->LoadedPack(), Monitor.UseDefaultColors, Engine->DefaultsB(), Monitor.Colors);
#pragma once
#include "calendar_pages/XDesign.Defaults.h"
#include "lumeno/packs/XFoto.Pack.h"
#include "online/XAdv.Classes.h"

class TXAdvData;
class TXSimpleMapObject;

// The ads' sub-categories of the desktop (none, live) and of printing (none).
inline constexpr TXAdValueSet AdDesktopSubCategories = (1 << adsNone) | (1 << adsLive);
inline constexpr TXAdValueSet AdPrintSubCategories = 1 << adsNone;

// Nothing without a pack. Else List holds "DefaultFoto" (flat, opaque,
// the picture's copyright text when it asks for it, a copy of the
// picture), then the ad defaults: with ads for the pack, "DefaultAd0" to
// "DefaultAd4" each with the ad its billboard chooses (hidden without
// one); without, the hidden "DefaultAd1" to "DefaultAd4".
void BuildPageDefaults(TXFotoPack* Pack, TXAdvData* AdvData, TXAdValueSet SubCategories, TXDDefaultList* List,
    TXImagePosition ImagePosition, TColor BgColor);
// The same without ads data.
void BuildPageDefaults(TXFotoPack* Pack, TXDDefaultList* List, TXImagePosition ImagePosition, TColor BgColor);
// An ad's picture into a default: stretched, its click action (made safe:
// ads come from servers and packs), blended or with its alpha.
void ApplyAdImage(TXDDefaultLiveImage* Default, TXSimpleMapObject* AdPicture);
// Nothing without a pack. Else "DefaultMonth" in List (added or assigned):
// the picture's colours (the pack's when the picture has none) when
// UsePictureColors or the pack is a file-list pack, else Colors; its
// border colour is the first of them.
void BuildMonthColorDefault(TXFotoPack* Pack, bool UsePictureColors, TXDDefaultList* List, TXCalendarColors* Colors);
