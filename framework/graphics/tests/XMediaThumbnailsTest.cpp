/*
 * Tests TXThumbnailCache, which draws a thumbnail for a key and an item with a given look and
 * keeps it within a byte budget. Entries are dropped least recently shown first, and Drawn()
 * counts the real drawings. A thumbnail is redrawn when the picture or any part of the look
 * changes; undecodable, empty or null items give null and are not kept. A final check compares
 * cached thumbnails, which may come from a reduced JPEG decode, with the full drawing functions.
 */
#include "framework/graphics/tests/GradientJpeg.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XMedia.Resample.h"
#include "framework/graphics/XMedia.Thumbnails.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

namespace {

// gtest's ASSERT macros return from the enclosing function, so they need a void function like this
// one.
void LoadGradientJpeg(TXImageObject* Object, Integer W, Integer H)
{
    ASSERT_TRUE(PixelTest::LoadGradientJpeg(Object, W, H));
}

// Gives the mean absolute difference per RGB channel over A's size, from 0 to 255; B must be at
// least as large as A.
double MeanDifference(TBitmap* A, TBitmap* B)
{
    double Sum = 0;
    for (Integer Y = 0; Y < A->Height(); ++Y)
        for (Integer X = 0; X < A->Width(); ++X) {
            const TColor CA = A->Pixel(X, Y), CB = B->Pixel(X, Y);
            Sum += std::abs(GetRValue(CA) - GetRValue(CB)) + std::abs(GetGValue(CA) - GetGValue(CB)) +
                std::abs(GetBValue(CA) - GetBValue(CB));
        }
    return Sum / (3.0 * A->Width() * A->Height());
}

}

TEST(ThumbnailCache, KeepsTheRecentlyShownWithinItsBudget)
{
    TOwnedPtr<TXImageCollection> Items(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
    for (Integer I = 0; I < 6; ++I)
        LoadGradientJpeg(Items->Add()->ImageData(), 200, 150);
    const TXThumbnailLook Look { 100, 75, true, clWhite };
    // Each 100x75 thumbnail counts 300 * 75 = 22500 bytes, and the budget fits three.
    const size_t One = size_t(300 * 75);
    TXThumbnailCache Cache(3 * One);
    for (Integer I = 0; I < 3; ++I)
        ASSERT_NE(Cache.Thumbnail(Items->Items(I), Items->Items(I), Look), nullptr);
    EXPECT_EQ(Cache.Drawn(), 3);
    // Shown again: kept, not drawn again; item 0 becomes the newest.
    Cache.Thumbnail(Items->Items(0), Items->Items(0), Look);
    EXPECT_EQ(Cache.Drawn(), 3);
    // A fourth pushes out the least recently shown (item 1).
    Cache.Thumbnail(Items->Items(3), Items->Items(3), Look);
    EXPECT_EQ(Cache.Count(), 3);
    EXPECT_EQ(Cache.Bytes(), 3 * One);
    Cache.Thumbnail(Items->Items(0), Items->Items(0), Look);
    Cache.Thumbnail(Items->Items(2), Items->Items(2), Look);
    // Items 0 and 2 were still cached; only item 3 was drawn.
    EXPECT_EQ(Cache.Drawn(), 4);
    Cache.Thumbnail(Items->Items(1), Items->Items(1), Look);
    // Item 1 had been evicted, so it is drawn again.
    EXPECT_EQ(Cache.Drawn(), 5);
    // A smaller budget drops the oldest at once; the newest always stays.
    Cache.SetBudget(One / 2);
    // Half a thumbnail is less than one entry, yet the newest, item 1, is kept, so the budget
    // never empties the cache.
    EXPECT_EQ(Cache.Count(), 1);
    ASSERT_NE(Cache.Thumbnail(Items->Items(1), Items->Items(1), Look), nullptr);
    EXPECT_EQ(Cache.Drawn(), 5);
    // Forgetting by key releases its bytes.
    Cache.Forget(Items->Items(1));
    EXPECT_EQ(Cache.Count(), 0);
    EXPECT_EQ(Cache.Bytes(), 0u);
}

TEST(ThumbnailCache, DrawsAgainWhenThePictureOrTheLookChanges)
{
    TOwnedPtr<TXImageCollection> Items(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
    TXImageItem* Item = Items->Add();
    LoadGradientJpeg(Item->ImageData(), 200, 150);
    TXThumbnailCache Cache(1 << 20);
    // Any stable address can be a key. Here it is separate from the item.
    const int Key = 0;
    TXThumbnailLook Look { 100, 75, true, clWhite };
    Cache.Thumbnail(&Key, Item, Look);
    struct TChange {
        const char* Name;
        std::function<void()> Change;
        bool Redrawn;
    } const Changes[] = {
        { "nothing", [] {}, false },
        { "the size", [&] { Look.Width = 80; }, true },
        { "stretched", [&] { Look.KeepAspectRatio = false; }, true },
        { "the ground", [&] { Look.Background = clBlack; }, true },
        { "a new picture", [&] { LoadGradientJpeg(Item->ImageData(), 300, 100); }, true },
    };
    for (const TChange& C : Changes) {
        SCOPED_TRACE(C.Name);
        const Int64 Before = Cache.Drawn();
        C.Change();
        TBitmap* Thumb = Cache.Thumbnail(&Key, Item, Look);
        ASSERT_NE(Thumb, nullptr);
        // The thumbnail width follows Look.Width even when the picture is stretched.
        EXPECT_EQ(Thumb->Width(), Look.Width);
        EXPECT_EQ(Cache.Drawn() - Before, C.Redrawn ? 1 : 0);
        // A redraw replaces the entry under the same key rather than adding one.
        EXPECT_EQ(Cache.Count(), 1);
    }
}

TEST(ThumbnailCache, APictureThatDoesNotDecodeIsNeitherDrawnNorKept)
{
    TOwnedPtr<TXImageCollection> Items(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
    TXImageItem* Broken = Items->Add();
    // The item is marked as JPEG but holds 4000 seeded random bytes, which do not decode.
    Broken->ImageData()->SetDataClass(u"TJPEGImage");
    const Testing::Bytes Junk = Testing::RandomBytes(4000, 7);
    Broken->ImageData()->DataStream()->WriteBuffer(Junk.data(), Int64(Junk.size()));
    TXImageItem* Empty = Items->Add();
    TXThumbnailCache Cache(1 << 20);
    EXPECT_EQ(Cache.Thumbnail(Broken, Broken, { 64, 48, true, clWhite }), nullptr);
    EXPECT_EQ(Cache.Thumbnail(Empty, Empty, { 64, 48, true, clWhite }), nullptr);
    EXPECT_EQ(Cache.Thumbnail(nullptr, nullptr, { 64, 48, true, clWhite }), nullptr);
    EXPECT_EQ(Cache.Count(), 0);
}

TEST(ThumbnailCache, AReducedJpegDecodeLooksLikeTheFullOne)
{
    // 1600 x 1200 into 128 x 96: decoded at an eighth (200 x 150).
    TOwnedPtr<TXImageCollection> Items(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
    TXImageItem* Item = Items->Add();
    LoadGradientJpeg(Item->ImageData(), 1600, 1200);
    // Keep selects the downscaled drawing with its aspect ratio kept, otherwise the stretched
    // drawing. Both are matched against a thumbnail with the same KeepAspectRatio. 1600x1200 and
    // 128x96 share a 4:3 ratio, so both fill the whole bitmap.
    for (bool Keep : { true, false }) {
        TOwnedPtr<TBitmap> Full(MakeOwned<TBitmap>());
        Full->SetPixelFormat(pf24bit);
        Full->SetSize(128, 96);
        if (Keep)
            DrawImageItemDownScaled(Full->Canvas(), Rect(0, 0, 128, 96), Item, XLanczosKernel());
        else
            DrawImageItemStretch(Full->Canvas(), Rect(0, 0, 128, 96), Item, XLanczosKernel());
        TXThumbnailCache Cache(1 << 20);
        TBitmap* Thumb = Cache.Thumbnail(Item, Item, { 128, 96, Keep, clWhite });
        ASSERT_NE(Thumb, nullptr);
        EXPECT_LT(MeanDifference(Full.get(), Thumb), 2.0) << Keep;
    }
}
