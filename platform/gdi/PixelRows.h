// Row kernels the canvas's copies share with the pixel routines above
// them. A kernel for one vector level widens what it can and moves X past
// it; the caller finishes the row. Widen24 picks the best level the
// processor has and does the whole row.
//
//     Integer X = 0;
//     if (HaveAVX2())
//         Widen24AVX2(Source, Dest, X, Count);
//     // ... the pixels from X on, one at a time
#pragma once
#include "platform/rtl/Types.h"

namespace GdiRows {

bool HaveAVX2();
bool HaveAVX512();

// Count 3-byte pixels widened to 4 bytes, the fourth byte 0.
void Widen24AVX2(const Byte* Source, Byte* Dest, Integer& X, Integer Count);
void Widen24AVX512(const Byte* Source, Byte* Dest, Integer& X, Integer Count);
void Widen24(const Byte* Source, Byte* Dest, Integer Count);

// The fourth byte of Count 4-byte pixels set to 255, the others kept.
void MakeOpaque32(Byte* Row, Integer Count);

} // namespace GdiRows
