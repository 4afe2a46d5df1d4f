// The card sizes of the disk page: the presets of its size list and the
// size typed as a number of megabytes or gigabytes.
//
//     Int64 Bytes = CustomCardSize(u"7.6", true);   // 8 GiB
#pragma once
#include "rtl/Types.h"
#include <span>

struct TXCardSizePreset {
    const char16_t* Name; // as the list shows it, "4.7 GB"
    Integer Megabytes;
};

// The size list's entries, smallest first.
std::span<const TXCardSizePreset> CardSizePresets();
// The bytes of preset Index; 0 for an index outside the list.
Int64 PresetCardSize(Integer Index);
// Text read as a number in the user's locale, rounded to a whole number
// (halves to even), times 2^30 for gigabytes, else 2^20. Text that is no
// number, a negative or not finite one, or one whose bytes do not fit
// 64 bits gives 0 (no size).
Int64 CustomCardSize(const String& Text, bool Gigabytes);
