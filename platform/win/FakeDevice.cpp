/*
 * An in-memory device for tests, plus a registry that lets it be opened under a device name. Reads
 * copy sectors from an owned image, with injected faults: a refused open, failing sectors,
 * vanishing after a number of reads, and slow ranges that are reported rather than slept. A
 * registration puts a name and a device into a process-wide map and installs FakeDeviceHook. That
 * hook answers an open of a registered name with a TFakeDeviceView, which forwards every call to
 * the device it does not own.
 */
#include "platform/win/FakeDevice.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

X_REGISTER_CLASS(TFakeDevice)

void TFakeDevice::Create(RawBytes Image, Cardinal SectorSize)
{
    inherited::Create();
    // The sector size must be a power of two from 512 to 4096. For example, 2048 passes, while
    // 1536 fails because 1536 & 1535 is not 0.
    if (SectorSize < 512 || SectorSize > 4096 || (SectorSize & (SectorSize - 1)) != 0)
        throw EArgumentOutOfRangeException(RtlText::ArgumentOutOfRange);
    FImage = std::move(Image);
    FSectorSize = SectorSize;
}

TRawResult TFakeDevice::Open(StringView Path)
{
    // Every open first deactivates, so a failed open leaves the device inactive. The checks run in
    // a fixed order: vanished, then the result set by FailOpen, then an empty image.
    FActive = false;
    if (Vanished())
        return { RawError::DeviceGone, ENODEV };
    if (!FOpenResult.Ok())
        return FOpenResult;
    if (FImage.empty())
        return { RawError::DeviceGone, 0 };
    FPath = String(Path);
    FActive = true;
    return {};
}

void TFakeDevice::FailSector(Int64 Sector, int Errno)
{
    FBadSectors[Sector] = Errno;
}

void TFakeDevice::SlowSectors(Int64 First, Int64 Count, Cardinal Milliseconds)
{
    FSlow.push_back({ First, Count, Milliseconds });
}

TRawResult TFakeDevice::ReadSectors(Int64 First, Int64 Count, void* Buffer)
{
    Int64 Bytes = 0;
    if (const TRawResult Check = CheckRequest(First, Count, Buffer, Bytes); !Check.Ok())
        return Check;
    auto* Out = static_cast<Byte*>(Buffer);
    // A read is counted even when the device has vanished.
    ++FReadCount;
    if (Vanished()) {
        std::memset(Out, 0, static_cast<size_t>(Bytes));
        return { RawError::DeviceGone, ENODEV };
    }
    // FReadsLeft starts at -1 and so never reaches 0. After VanishAfter(2), two reads bring it to
    // 0 and the third read finds Vanished().
    if (FReadsLeft > 0)
        --FReadsLeft;

    // Reported before the result, as a slow read that fails is still slow.
    FLastReadDelay = 0;
    // A range [Range.First, Range.First + Range.Count) counts when it overlaps the request. With
    // range 10,5 and a read of sector 12: 10 < 13 and 12 - 10 = 2 < 5, so it counts. Overlapping
    // ranges are not summed; the longest delay wins.
    for (const TSlowRange& Range : FSlow)
        if (Range.Count > 0 && Range.First < First + Count &&
            (First <= Range.First || First - Range.First < Range.Count))
            FLastReadDelay = std::max(FLastReadDelay, Range.Milliseconds);
    if (FLastReadDelay > 0 && OnDelay)
        OnDelay(FLastReadDelay);

    // Like a real device, the sectors before a bad one arrive; the rest do not.
    Int64 Good = Count;
    int Errno = 0;
    // lower_bound gives the first bad sector at or after First. With sector 7 bad and a read of
    // 5..9, Good is 2, so sectors 5 and 6 are copied, the rest is zeroed, and the read fails with
    // that sector's code.
    if (const auto Bad = FBadSectors.lower_bound(First); Bad != FBadSectors.end() && Bad->first < First + Count) {
        Good = Bad->first - First;
        Errno = Bad->second;
    }
    const Int64 Offset = First * static_cast<Int64>(FSectorSize);
    // The image may end inside the request; a negative Available clamps Copied to 0. With 512-byte
    // sectors, a 1024-byte image and a read of sectors 1..2, 512 bytes are copied and the second
    // sector comes back as zeros.
    const Int64 Available = static_cast<Int64>(FImage.size()) - Offset;
    const Int64 Copied = std::max<Int64>(0, std::min(Good * static_cast<Int64>(FSectorSize), Available));
    std::memcpy(Out, FImage.data() + Offset, static_cast<size_t>(Copied));
    std::memset(Out + Copied, 0, static_cast<size_t>(Bytes - Copied));
    return Errno ? RawReadError(Errno, true) : TRawResult {};
}

TRawResult TFakeDevice::ReadSectorsSplit(Int64 First, Int64 Count, void* Head, Int64 HeadBytes, void* Tail)
{
    Int64 Bytes = 0;
    if (const TRawResult Check = CheckRequest(First, Count, Head ? Head : Tail, Bytes); !Check.Ok())
        return Check;
    // HeadBytes must be a whole number of sectors within the request. Each side that receives
    // bytes needs its buffer.
    if (HeadBytes < 0 || HeadBytes % FSectorSize != 0 || HeadBytes > Bytes || (HeadBytes > 0 && !Head) ||
        (HeadBytes < Bytes && !Tail))
        return { RawError::Failed, EINVAL };
    // The whole request is read once into a scratch buffer and then split. This way delays,
    // vanishing, bad sectors and the read count apply as for a single read. The partial data of a
    // failed read is still split out.
    RawBytes Whole(static_cast<size_t>(Bytes), char(0));
    const TRawResult R = ReadSectors(First, Count, Whole.data());
    if (HeadBytes > 0)
        std::memcpy(Head, Whole.data(), static_cast<size_t>(HeadBytes));
    if (Bytes > HeadBytes && Tail)
        std::memcpy(Tail, Whole.data() + HeadBytes, static_cast<size_t>(Bytes - HeadBytes));
    return R;
}

// --- registered stand-ins ---------------------------------------------------

namespace {

std::mutex& RegistryLock()
{
    // The lock and the map are created once and never deleted, so a registration destroyed late in
    // shutdown still finds them.
    static auto* Lock = new std::mutex;
    return *Lock;
}

std::map<String, TFakeDevice*>& Registry()
{
    static auto* Map = new std::map<String, TFakeDevice*>;
    return *Map;
}

TFakeDevice* Registered(StringView Name)
{
    std::lock_guard Guard(RegistryLock());
    auto It = Registry().find(String(Name));
    return It == Registry().end() ? nullptr : It->second;
}

// What a stream owns in place of a real volume: it opens, reads and closes
// the registered device, which it does not own.
class TFakeDeviceView : public TRawDevice {
    X_CLASS(TFakeDeviceView, TRawDevice)
public:
    using inherited::Create;
    void Create(TFakeDevice* ADevice)
    {
        inherited::Create();
        FDevice = ADevice;
    }
    TRawResult Open(StringView Path) override
    {
        // The view keeps the path as its own; the registered device opens with the same path.
        FPath = String(Path);
        return FDevice->Open(Path);
    }
    void Close() override { FDevice->Close(); }
    bool Active() const override { return FDevice->Active(); }
    Int64 Size() const override { return FDevice->Size(); }
    Cardinal SectorSize() const override { return FDevice->SectorSize(); }
    TRawResult ReadSectors(Int64 First, Int64 Count, void* Buffer) override
    {
        return FDevice->ReadSectors(First, Count, Buffer);
    }
    TRawResult ReadSectorsSplit(Int64 First, Int64 Count, void* Head, Int64 HeadBytes, void* Tail) override
    {
        return FDevice->ReadSectorsSplit(First, Count, Head, HeadBytes, Tail);
    }

private:
    TFakeDevice* FDevice = nullptr;
};

TRawDevice* FakeDeviceHook(StringView Path)
{
    String Name(Path);
    // A device path given with a trailing "/" names the same device.
    while (Name.size() > 1 && Name.back() == u'/')
        Name.pop_back();
    // Returns nullptr when no fake device is registered under the name.
    TFakeDevice* Device = Registered(Name);
    return Device ? New<TFakeDeviceView>(Device) : nullptr;
}

} // namespace

X_REGISTER_CLASS(TFakeDeviceView)

TFakeDeviceRegistration::TFakeDeviceRegistration(const String& Name, TFakeDevice* Device)
    : FName(Name)
{
    {
        std::lock_guard Guard(RegistryLock());
        // A second registration under the same name replaces the device. Destroying either
        // registration then removes the name.
        Registry()[FName] = Device;
    }
    // The hook is installed again by each registration.
    SetRawDeviceHook(&FakeDeviceHook);
}

TFakeDeviceRegistration::~TFakeDeviceRegistration()
{
    std::lock_guard Guard(RegistryLock());
    Registry().erase(FName);
}

void TFakeDeviceRegistration::Replace(TFakeDevice* Device)
{
    std::lock_guard Guard(RegistryLock());
    // Streams opened earlier keep a view of the old device; only later opens reach the new one.
    Registry()[FName] = Device;
}
