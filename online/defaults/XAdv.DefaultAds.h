// The default ads built into the program: an ads file written at build
// time by our own ads filer with the built-in flag (identity 900, 6001,
// 601, flags 2, "Ads"), a few ads of our own for each billboard of the
// program, their pictures drawn at build time.
//
//     TOwnedPtr<TMemoryStream> Defaults(NewDefaultAdsStream());
//     LoadAdvFile(Defaults.get(), AdsFile, AdvData, nullptr, AdvIni);
#pragma once
#include "platform/rtl/Streams.h"

// A new stream holding the built-in ads file, positioned at its start.
TOwnedPtr<TMemoryStream> NewDefaultAdsStream();
