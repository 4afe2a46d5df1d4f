// 30,000 found files at 144 dpi: an icon view over an image list of
// 30,000 thumbnails kept compressed, only the recently drawn decoded.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/win/Metrics.h"
#include <cstdlib>
#include <cstring>

using namespace ControlTests;

namespace {

constexpr Integer FileCount = 30000;
constexpr Integer CacheLimit = 256;

// Thumbnail I shows its number as four horizontal bands, one hex digit
// each (grey level 16 d + 8, with a slight texture as photos have), so a
// picture on the screen tells which thumbnail it is despite the JPEG loss.
// The bands are made once per digit and place and copied row by row.
class TNumberedThumbnails {
public:
    explicit TNumberedThumbnails(Integer Size)
        : FSize(Size)
        , FBand(Size / 4)
    {
        for (Integer Digit = 0; Digit < 16; ++Digit)
            for (Integer Place = 0; Place < 4; ++Place) {
                std::vector<Byte>& Rows = FBands[Digit][Place];
                Rows.resize(size_t(FBand) * Size * 4);
                for (Integer R = 0; R < FBand; ++R)
                    for (Integer X = 0; X < Size; ++X) {
                        const Integer Y = Place * FBand + R;
                        Byte* P = &Rows[(size_t(R) * Size + X) * 4];
                        P[0] = P[1] = P[2] = Byte(Digit * 16 + 8 + (X * 3 + Y * 5) % 7 - 3);
                        P[3] = 0xFF;
                    }
            }
    }
    void Draw(TBitmap* Bmp, Integer Index) const
    {
        for (Integer Place = 0; Place < 4; ++Place) {
            const std::vector<Byte>& Rows = FBands[(Index >> (4 * (3 - Place))) & 15][Place];
            for (Integer R = 0; R < FBand; ++R)
                std::memcpy(Bmp->ScanLine(Place * FBand + R), &Rows[size_t(R) * FSize * 4], size_t(FSize) * 4);
        }
    }

private:
    Integer FSize, FBand;
    std::vector<Byte> FBands[16][4];
};

class ThirtyThousandFiles : public TFormFixture {
protected:
    // The number a thumbnail shows with its top at Top, read down the
    // column X (form client points); -1 when a band is no clean grey.
    Integer NumberAt(const TBitmap& Screen, Integer X, Integer Top, Integer Size)
    {
        const Integer Band = Size / 4;
        Integer Number = 0;
        for (Integer B = 0; B < 4; ++B) {
            const TColor C = Screen.Pixel(X, Top + B * Band + Band / 2);
            const Integer R = GetRValue(C), G = GetGValue(C), Bl = GetBValue(C);
            if (std::abs(R - G) > 8 || std::abs(G - Bl) > 8)
                return -1;
            Number = Number * 16 + std::clamp(G / 16, 0, 15);
        }
        return Number;
    }
    // Every item whose picture shows whole in the list's first two
    // columns is checked against the thumbnail it should show; answers
    // how many were seen.
    Integer CheckVisibleThumbnails(TListView* List, Integer Size)
    {
        TOwnedPtr<TBitmap> Screen(MakeOwned<TBitmap>());
        EXPECT_TRUE(GetWindowBitmap(Form->Handle(), Screen.get()));
        const TPoint ListAt = List->ClientToScreen({ 0, 0 }), FormAt = Form->ClientToScreen({ 0, 0 });
        const TPoint Origin { ListAt.X - FormAt.X, ListAt.Y - FormAt.Y };
        const Integer Cell = List->IconSpacing().cx;
        Integer Seen = 0;
        for (Integer Column = 0; Column < 2; ++Column) {
            const Integer X = Column * Cell + Cell / 2;
            TListItem* Previous = nullptr;
            for (Integer Y = 0; Y < List->ClientHeight(); ++Y) {
                TListItem* Item = List->GetItemAt(X, Y);
                if (!Item || Item == Previous)
                    continue;
                Previous = Item;
                // The picture stands 2 pixels below the cell's top.
                const Integer Top = Y + 2;
                if (Top + Size > List->ClientHeight())
                    break;
                EXPECT_EQ(NumberAt(*Screen, Origin.X + X, Origin.Y + Top, Size), Item->Index() & 0xFFFF)
                    << "item " << Item->Index();
                ++Seen;
            }
        }
        return Seen;
    }
};

}

// The thumbnails (108 x 108 at 144 dpi, 1.4 GB decoded) are kept as JPEG
// data; the address space may grow by at most 1 GiB, so holding them
// decoded would fail, and the peak resident size may rise by at most 2
// times the compressed data plus 24 MiB for the items and windows (measured:
// 1.4 times, with 58 MB compressed).
// Scrolled to the middle and the end, the view shows the right pictures,
// and at most the cache limit stays decoded.
TEST_F(ThirtyThousandFiles, CostASmallMultipleOfTheCompressedThumbnailsAndScrollRight)
{
    if (!std::getenv("X_TEST_THIRTY_THOUSAND")) {
        const Testing::TToolResult Child = Testing::RunThisTestWith({ "X_TEST_THIRTY_THOUSAND=1" });
        EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
        return;
    }
    SetScreenDPI(144, 144);
    const Integer Size = MulDiv(72, 144, 96);
    Form->SetBounds(0, 0, 900, 700);
    auto* List = New<TListView>(Form);
    List->SetParent(Form);
    List->SetAlign(alClient);
    List->SetViewStyle(vsIcon);
    List->Perform(LVM_SETICONSPACING, 0, MAKELPARAM(Size + 30, Size + 40));
    Form->Show();
    Pump();
    const Testing::TMemoryBudget Budget(size_t(1) << 30);

    auto* Thumbnails = New<TImageList>(Form);
    Thumbnails->SetSize(Size, Size);
    Thumbnails->SetCacheLimit(CacheLimit);
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetPixelFormat(pf32bit);
    Bmp->SetSize(Size, Size);
    const TNumberedThumbnails Numbered(Size);
    List->Items()->BeginUpdate();
    for (Integer I = 0; I < FileCount; ++I) {
        Numbered.Draw(Bmp.get(), I);
        ASSERT_EQ(Thumbnails->Add(Bmp.get(), nullptr), I);
        TListItem* Item = List->Items()->Add();
        Item->SetCaption(u"IMG_" + IntToStr(I) + u".JPG");
        Item->SetImageIndex(I);
    }
    List->Items()->EndUpdate();
    List->SetLargeImages(Thumbnails);
    Pump();
    ASSERT_EQ(List->Items()->Count(), FileCount);

    EXPECT_GE(CheckVisibleThumbnails(List, Size), 4);
    for (Integer Index : { FileCount / 2, FileCount - 1, 7 }) {
        List->Items()->Item(Index)->MakeVisible();
        Pump();
        SCOPED_TRACE(Index);
        EXPECT_GE(CheckVisibleThumbnails(List, Size), 4);
        EXPECT_LE(Thumbnails->DecodedCount(), CacheLimit);
    }
    SavePicture(Form->Handle(), "vcl-thirty-thousand-thumbnails-144.png");
    SetScreenDPI(96, 96);

    const Int64 Packed = Thumbnails->PackedBytes();
    const Int64 Decoded = Int64(FileCount) * Size * Size * 4;
    RecordProperty("PackedBytes", std::to_string(Packed));
    RecordProperty("PeakGrowth", std::to_string(Budget.PeakGrowth()));
    std::printf("packed %lld bytes, decoded would be %lld, peak growth %zu\n", static_cast<long long>(Packed),
        static_cast<long long>(Decoded), Budget.PeakGrowth());
    EXPECT_LT(Packed * 10, Decoded);
    if (Budget.Limited())
        EXPECT_LE(Int64(Budget.PeakGrowth()), 2 * Packed + (Int64(24) << 20));
}
