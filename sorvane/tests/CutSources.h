// Sources whose readable end comes before their size, as a card image cut
// while it is read or a card that delivers nothing past some sector show
// themselves, each counting the reads that reach past that end.
#pragma once
#include "platform/rtl/Streams.h"
#include "platform/win/FakeDevice.h"
#include <atomic>

namespace CutSources {

// A card that, once cut, answers every read that reaches past CutAt bytes
// as a device whose file was cut under it does: the bytes before CutAt,
// zeros after them, and a failure without a system error (pread answered
// 0). It is cut at once, or by the first read that reaches CutWhen (a cut
// while the scan runs).
class TCutDevice : public TFakeDevice {
    X_CLASS(TCutDevice, TFakeDevice)
public:
    Int64 CutAt = -1; // -1: never cut
    Int64 CutWhen = 0;
    std::atomic<bool> Cut { false };
    // Reads that reached past CutAt once it was cut.
    std::atomic<Integer> ReadsPastCut { 0 };

    TRawResult ReadSectors(Int64 First, Int64 Count, void* Buffer) override;
};

// A file whose reads are counted: those that start at or past From too.
class TCountedFile : public TFileStream {
    X_CLASS(TCountedFile, TFileStream)
public:
    Int64 From = 0;
    Integer Reads = 0;
    Integer ReadsFrom = 0;

    Int64 Read(void* Buffer, Int64 Count) override;
};

} // namespace CutSources
