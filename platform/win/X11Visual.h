#pragma once
// Pixels of a TrueColor visual made from 8-bit channels.
#include "platform/rtl/Types.h"

// A channel of 0..255 placed in a visual's mask (any width and shift).
inline unsigned long ChannelInMask(unsigned long Mask, Cardinal Value)
{
    if (!Mask)
        return 0;
    int Shift = 0;
    while (!((Mask >> Shift) & 1))
        ++Shift;
    const unsigned long Max = Mask >> Shift;
    return ((Value * Max + 127) / 255) << Shift;
}
