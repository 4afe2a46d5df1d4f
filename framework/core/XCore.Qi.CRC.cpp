/*
 * Computes zlib's CRC-32 over a buffer or a stream range, always starting from 0, so a value built
 * in pieces with crc32_z equals the value over all the bytes at once. The stream forms run inside
 * a guard and report through xecCRCFailed. CRC32OfStream covers a whole stream through
 * CRC32OfStreamRange, and the Check forms compare the result with Expected and record a mismatch.
 */
#include "framework/core/XCore.Qi.CRC.h"
#include "framework/core/XCore.Errors.h"
#include <algorithm>
#include <vector>
#include <zlib.h>

namespace {
constexpr Int64 CRCBlockSize = 0x10000;

Cardinal Update(Cardinal CRC, const void* Buffer, Int64 Count)
{
    return Cardinal(crc32_z(CRC, static_cast<const Bytef*>(Buffer), z_size_t(Count)));
}
}

bool CRC32OfBuffer(Cardinal& CRC, const void* Buffer, Int64 Count)
{
    // A null buffer, or a count of zero or less, gives 0, the CRC of no bytes.
    CRC = (Count > 0 && Buffer) ? Update(0, Buffer, Count) : 0;
    return true;
}

bool CRC32OfStreamRange(Cardinal& CRC, TStream* Stream, bool Raise, Int64 Count, Int64 Start)
{
    CRC = 0;
    bool Ok = XGuarded(xecNone, false, [&] {
        // A negative count or start, or a seek that lands elsewhere, raises, which ends in false
        // with CRC 0.
        if (!Stream || Count < 0 || Start < 0)
            throw EReadError(RtlText::ReadError);
        if (Stream->Seek(Start, soBeginning) != Start)
            throw EReadError(RtlText::ReadError);
        // The block is at least one byte and at most 64 KiB, and a short read raises from
        // ReadBuffer.
        std::vector<Byte> Block(size_t(std::min(std::max(Count, Int64(1)), CRCBlockSize)));
        Cardinal Value = 0;
        for (Int64 Left = Count; Left > 0;) {
            Int64 N = std::min(Left, CRCBlockSize);
            Stream->ReadBuffer(Block.data(), N);
            Value = Update(Value, Block.data(), N);
            Left -= N;
        }
        CRC = Value;
    });
    ReportXResult(Ok, xecCRCFailed, 0, {}, Raise);
    return Ok;
}

bool CRC32OfStream(Cardinal& CRC, TStream* Stream, bool Raise)
{
    bool Ok =
        Stream && XGuarded(xecNone, false, [&] { return CRC32OfStreamRange(CRC, Stream, false, Stream->Size(), 0); });
    if (!Ok)
        CRC = 0;
    ReportXResult(Ok, xecCRCFailed, 0, {}, Raise);
    return Ok;
}

bool CheckCRC32OfBuffer(Cardinal Expected, const void* Buffer, Int64 Count, bool Raise)
{
    Cardinal CRC = 0;
    CRC32OfBuffer(CRC, Buffer, Count);
    if (CRC == Expected)
        return true;
    SetXError(xecCRCMismatch, 0, {}, Raise);
    return false;
}

bool CheckCRC32OfStream(Cardinal Expected, TStream* Stream, bool Raise)
{
    Cardinal CRC = 0;
    if (!CRC32OfStream(CRC, Stream, Raise))
        return false;
    if (CRC == Expected)
        return true;
    SetXError(xecCRCMismatch, 0, {}, Raise);
    return false;
}
