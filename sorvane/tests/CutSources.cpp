/*
 * Fake sources for the copy tests: a device that, once cut, zeroes bytes past CutAt and fails the
 * read, and a file stream that counts its reads.
 */
#include "sorvane/tests/CutSources.h"
#include <algorithm>
#include <cstring>

namespace CutSources {

X_REGISTER_CLASS(TCutDevice)
X_REGISTER_CLASS(TCountedFile)

TRawResult TCutDevice::ReadSectors(Int64 First, Int64 Count, void* Buffer)
{
    const Int64 From = First * Int64(SectorSize());
    const Int64 Bytes = Count * Int64(SectorSize());
    if (CutAt >= 0 && From + Bytes > CutWhen)
        Cut = true;
    const TRawResult R = inherited::ReadSectors(First, Count, Buffer);
    if (!Cut || From + Bytes <= CutAt || !R.Ok())
        return R;
    ++ReadsPastCut;
    // Example: CutAt 1000 and a 1024-byte read from 512 keep 488 bytes and zero 536.
    const Int64 Kept = std::clamp<Int64>(CutAt - From, 0, Bytes);
    std::memset(static_cast<Byte*>(Buffer) + Kept, 0, size_t(Bytes - Kept));
    return { RawError::ReadFailed, 0 };
}

Int64 TCountedFile::Read(void* Buffer, Int64 Count)
{
    ++Reads;
    // Position is taken before the read, so this counts reads that start at or past From.
    if (Position() >= From)
        ++ReadsFrom;
    return inherited::Read(Buffer, Count);
}

} // namespace CutSources
