/*
 * Draws pictures as thumbnails and caches the drawn bitmaps against a byte budget, most recently
 * used first. Thumbnail looks the key up in the index map, which holds iterators into the entry
 * list. A hit is moved to the front, while an entry whose picture, data size or look changed is
 * dropped and redrawn. New bitmaps go to the front, and Trim evicts from the back until the total
 * fits.
 */
#include "framework/graphics/XMedia.Thumbnails.h"
#include "framework/core/XCore.Errors.h"
#include "platform/gdi/JpegImage.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XMedia.Resample.h"
#include <algorithm>

namespace {

// The data size is compared along with the pointer, so a picture whose data changed size misses
// the cache.
Int64 PictureBytes(TXImageObject* Picture)
{
    return Picture && Picture->DataStream() ? Picture->DataStream()->Size() : 0;
}

}

bool DrawThumbnail(TCanvas* Canvas, const TRect& R, TXImageObject* Picture, bool KeepAspectRatio)
{
    if (!Picture || Picture->IsEmpty())
        return false;
    TOwnedPtr<TGraphic> G(Picture->ToGraphic());
    if (!G || G->Empty() || G->Width() <= 0 || G->Height() <= 0)
        return false;
    // For JPEG, the decode scale is set from the picture's size and the target size before
    // drawing; the target is the best-fit size when the aspect ratio is kept.
    if (auto* Jpeg = DynamicCast<TJPEGImage>(G.get())) {
        Integer W = R.Width(), H = R.Height();
        if (KeepAspectRatio)
            CalcDownScaledBestFitSize(W, H, Jpeg->Width(), Jpeg->Height(), R.Width(), R.Height());
        Jpeg->SetScale(CoveringJpegScale(Jpeg->Width(), Jpeg->Height(), W, H));
    }
    if (KeepAspectRatio)
        DrawGraphicDownScaledBestFit(Canvas, R, G.get(), XLanczosKernel());
    else
        StretchDrawResampled(Canvas, R, G.get(), XLanczosKernel());
    return true;
}

TXThumbnailCache::TXThumbnailCache(size_t Budget)
    : FBudget(Budget)
{ }

void TXThumbnailCache::SetBudget(size_t Value)
{
    FBudget = Value;
    Trim();
}

TBitmap* TXThumbnailCache::Thumbnail(const void* Key, TXImageItem* Item, const TXThumbnailLook& Look)
{
    TXImageObject* Picture = ItemPicture(Item);
    if (auto Found = FIndex.find(Key); Found != FIndex.end()) {
        TEntry& E = *Found->second;
        if (E.Picture == Picture && E.PictureBytes == PictureBytes(Picture) && E.Look == Look) {
            FEntries.splice(FEntries.begin(), FEntries, Found->second);
            return E.Bitmap.get();
        }
        Drop(Found->second);
    }
    if (Look.Width <= 0 || Look.Height <= 0 || !Picture)
        return nullptr;
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetPixelFormat(pf24bit);
    Bmp->SetSize(Look.Width, Look.Height);
    Bmp->Canvas()->Brush()->SetColor(Look.Background);
    Bmp->Canvas()->FillRect(Rect(0, 0, Look.Width, Look.Height));
    ++FDrawn;
    // When the guarded draw yields false, the bitmap is discarded and nothing is cached, so the
    // next call draws again.
    if (!XGuarded(xecReadFailed, false, [&] {
            return DrawThumbnail(Bmp->Canvas(), Rect(0, 0, Look.Width, Look.Height), Picture, Look.KeepAspectRatio);
        }))
        return nullptr;
    // Cost is rows times scanline bytes; a 100x80 24-bit bitmap with 300-byte scanlines costs
    // 24000.
    const size_t Bytes = size_t(Bmp->Height()) * size_t(Bmp->BytesPerScanline());
    FEntries.push_front({ Key, Picture, PictureBytes(Picture), Look, std::move(Bmp), Bytes });
    FIndex[Key] = FEntries.begin();
    FBytes += Bytes;
    Trim();
    // The newest stays even when it alone is over the budget: it is drawn now.
    return FEntries.front().Bitmap.get();
}

void TXThumbnailCache::Forget(const void* Key)
{
    if (auto Found = FIndex.find(Key); Found != FIndex.end())
        Drop(Found->second);
}

void TXThumbnailCache::Clear()
{
    FEntries.clear();
    FIndex.clear();
    FBytes = 0;
}

void TXThumbnailCache::Trim()
{
    // Evicts the least recently used entries first, from the back of the list.
    while (FBytes > FBudget && FEntries.size() > 1)
        Drop(std::prev(FEntries.end()));
}

void TXThumbnailCache::Drop(TEntries::iterator It)
{
    // The key is read before the entry is erased, since erasing invalidates It.
    FBytes -= It->Bytes;
    FIndex.erase(It->Key);
    FEntries.erase(It);
}
