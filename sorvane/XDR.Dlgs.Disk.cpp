/*
 * Holds the card-size presets and turns a chosen preset or a typed number into bytes. Also defines
 * the disk frame, whose drive, size and unit change handlers and update-data notification all call
 * SendDisk.
 */
#include "sorvane/XDR.Dlgs.Disk.h"
#include "graphics/XSpark.VCL.Images.h"
#include "graphics/XSpark.VCL.Panels.h"
#include "rtl/Format.h"
#include <cmath>

namespace {

// "4.7 GB" is the rounded 4.7 × 1024 megabytes.
constexpr TXCardSizePreset Presets[] = {
    { u"8 MB", 8 },
    { u"16 MB", 16 },
    { u"32 MB", 32 },
    { u"64 MB", 64 },
    { u"128 MB", 128 },
    { u"256 MB", 256 },
    { u"512 MB", 512 },
    { u"650 MB", 650 },
    { u"700 MB", 700 },
    { u"1 GB", 1024 },
    { u"2 GB", 2048 },
    { u"4 GB", 4096 },
    { u"4.7 GB", 4813 },
    { u"8 GB", 8192 },
    { u"16 GB", 16384 },
    { u"32 GB", 32768 },
    { u"64 GB", 65536 },
    { u"128 GB", 131072 },
};

// These are 64-bit, so the products below are computed in Int64.
constexpr Int64 MiB = Int64(1) << 20;
constexpr Int64 GiB = Int64(1) << 30;

}

std::span<const TXCardSizePreset> CardSizePresets()
{
    return Presets;
}

Int64 PresetCardSize(Integer Index)
{
    // The size_t cast comes after the negative check, so a negative Index cannot wrap into range.
    if (Index < 0 || size_t(Index) >= std::size(Presets))
        return 0;
    // Index 12, "4.7 GB", gives 4813 × 2^20 = 5,046,796,288 bytes.
    return Int64(Presets[Index].Megabytes) * MiB;
}

Int64 CustomCardSize(const String& Text, bool Gigabytes)
{
    double Value = 0;
    // FormatSettings sets the decimal separator. NaN, infinities and negatives are rejected as no
    // size.
    if (!TryStrToFloat(Text, Value, FormatSettings) || !std::isfinite(Value) || Value < 0)
        return 0;
    // "2.5" megabytes rounds to 2, so the result is 2 MiB.
    const double Whole = std::nearbyint(Value); // the default rounding: halves to even
    const Int64 Unit = Gigabytes ? GiB : MiB;
    // 2^63 / Unit is exact in a double, so the comparison is too.
    if (Whole >= double(INT64_MAX / Unit) + 1.0)
        return 0;
    return Int64(Whole) * Unit;
}

// All the size controls' change handlers below send the disk through SendDisk.
X_REGISTER_CLASS(TXDRDiskFrm)

void TXDRDiskFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FLoading = false;
}

void TXDRDiskFrm::LanguageChanged() { }
void TXDRDiskFrm::FrameShown() { inherited::FrameShown(); }
void TXDRDiskFrm::ProcessUpdateDataNotification(IXNotification*) { SendDisk(); }
void TXDRDiskFrm::CardHelpLabelClick(TObject*) { }
void TXDRDiskFrm::DriveBoxChange(TObject*) { SendDisk(); }
void TXDRDiskFrm::RefreshDrivesBtnClick(TObject*) { }
void TXDRDiskFrm::SizeBtnClick(TObject*) { SendDisk(); }
void TXDRDiskFrm::SizeBoxChange(TObject*) { SendDisk(); }
void TXDRDiskFrm::SizeEditChange(TObject*) { SendDisk(); }
void TXDRDiskFrm::MBGBComboBoxChange(TObject*) { SendDisk(); }
void TXDRDiskFrm::SendDisk() { }
