// The page defaults a loaded pack gives the page designs: "DefaultFoto"
// (the loaded picture), "DefaultAd1" to "DefaultAd4" (advertising
// pictures) and "DefaultMonth" (the month colours).
//
//     BuildPageDefaults(Engine->LoadedPack(), Engine->DefaultsA(), ipBestFit, clBackground);
//     BuildMonthColorDefault(Engine->LoadedPack(), Monitor.UseDefaultColors, Engine->DefaultsB(), Monitor.Colors);
//
// Advertising data comes with the online content: until then there is
// none to show and the four ad defaults are hidden.
#pragma once
#include "calendar_designs/XDesign.Defaults.h"
#include "lumeno/XFoto.Pack.h"

// Nothing without a pack. Else List holds "DefaultFoto" (flat, opaque,
// the picture's copyright text when it asks for it, a copy of the
// picture), then the hidden ad defaults 1 to 4.
void BuildPageDefaults(TXFotoPack* Pack, TXDDefaultList* List, TXImagePosition ImagePosition, TColor BgColor);
// Nothing without a pack. Else "DefaultMonth" in List (added or assigned):
// the picture's colours (the pack's when the picture has none) when
// UsePictureColors or the pack is a file-list pack, else Colors; its
// border colour is the first of them.
void BuildMonthColorDefault(TXFotoPack* Pack, bool UsePictureColors, TXDDefaultList* List, TXCalendarColors* Colors);
