// Image lists: pictures of one size that controls draw by index, held as
// 32-bit pictures whose fourth byte is their opacity.
//
//     auto* Icons = New<TImageList>(Form);
//     Icons->SetSize(16, 16);
//     Icons->Add(Bitmap, nullptr);            // index 0
//     Icons->Draw(Canvas, 4, 4, 0);
//
// A picture added without opacity (every fourth byte 0, as 24-bit pictures
// give) is opaque; a mask makes its white pixels clear. Pictures of another
// size are cut or filled to the list's size at the top left.
//
// The shared lists stand for the system's icon lists: their pictures
// belong to the system, so freeing a shared list frees no picture.
//
// A list of many thumbnails sets a cache limit: its opaque pictures are then
// kept JPEG-compressed, and only the most recently drawn ones (at most the
// limit) are held decoded. Pictures with clear pixels stay as they are.
//
//     Thumbnails->SetCacheLimit(256);    // before adding 30,000 of them
#pragma once
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/JpegImage.h"
#include "platform/rtl/Component.h"
#include <functional>
#include <list>
#include <memory>
#include <vector>

class TCanvas;

enum TColorDepth { cdDefault, cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };
enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };

class TCustomImageList : public TComponent {
    X_CLASS(TCustomImageList, TComponent)
public:
    void BeforeDestruction() override;
    ~TCustomImageList() override;

    Integer Width() const { return FWidth; }
    // A new size empties the list.
    void SetWidth(Integer Value) { SetSize(Value, FHeight); }
    Integer Height() const { return FHeight; }
    void SetHeight(Integer Value) { SetSize(FWidth, Value); }
    void SetSize(Integer AWidth, Integer AHeight);
    bool ShareImages() const { return FShareImages; }
    void SetShareImages(bool Value) { FShareImages = Value; }
    TColorDepth ColorDepth() const { return FColorDepth; }
    void SetColorDepth(TColorDepth Value) { FColorDepth = Value; }
    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle Value) { FDrawingStyle = Value; }

    // 0 (the default) keeps every picture decoded; a limit applies to the
    // pictures added or replaced after it is set.
    Integer CacheLimit() const { return FCacheLimit; }
    void SetCacheLimit(Integer Value);
    // How many pictures are held decoded now.
    Integer DecodedCount() const;
    // The bytes of the compressed pictures' data.
    Int64 PackedBytes() const;

    Integer Count() const { return Integer(FImages.size()); }
    // Answers the new picture's index.
    Integer Add(TBitmap* Image, TBitmap* Mask);
    // Raises EInvalidOperation for an index out of range.
    void Replace(Integer Index, TBitmap* Image, TBitmap* Mask);
    void Delete(Integer Index);
    void Clear();
    // Copies picture Index (32-bit, opacity in the fourth byte) into Image.
    bool GetBitmap(Integer Index, TBitmap* Image);
    // Blends picture Index over the canvas's bitmap at (X, Y), inside the
    // canvas's clip rectangle; a disabled picture is drawn greyed and at
    // half opacity. An index out of range draws nothing.
    void Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, bool Enabled = true);

    // Told when pictures are added, replaced or taken away.
    std::function<void(TObject* Sender)> OnChange;

private:
    // A picture: its pixels, or its compressed data and, while it is among
    // the recently drawn, its decoded pixels too.
    struct TEntry {
        TOwnedPtr<TBitmap> Pixels;
        TOwnedPtr<TJPEGImage> Packed;
        std::list<TEntry*>::iterator Cached;
        bool InCache = false;
    };
    TOwnedPtr<TBitmap> Prepare(TBitmap* Image, TBitmap* Mask);
    std::unique_ptr<TEntry> MakeEntry(TBitmap* Image, TBitmap* Mask);
    const TBitmap& Picture(Integer Index);
    void Forget(TEntry& Entry);
    void Changed();

    Integer FWidth = 16;
    Integer FHeight = 16;
    bool FShareImages = false;
    TColorDepth FColorDepth = cdDeviceDependent;
    TDrawingStyle FDrawingStyle = dsNormal;
    Integer FCacheLimit = 0;
    std::vector<std::unique_ptr<TEntry>> FImages;
    // The decoded compressed pictures, the most recently drawn first.
    std::list<TEntry*> FDecoded;
};

class TImageList : public TCustomImageList {
    X_CLASS(TImageList, TCustomImageList)
};
