// Picture routines of the recovery program on 32-bit bitmaps and image
// lists: resampling, measuring text, fitting a PNG or an image object
// into a bitmap, and an image collection put into an image list:
//
//     ResampleBitmap32(Photo, Thumb.get(), 72, 54, XLanczosKernel());
//     IPtr<IXObjectConverter<TCustomImageList*>> C(
//         New<TXImageCollectionToImageListConverter>(Extensions, clWindow, 22, 16));
//     C->Convert(SmallImages);                  // one picture per item, in order
#pragma once
#include "framework/core/XCore.Classes.h"
#include "platform/gdi/Bitmap.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XMedia.Resample.h"
#include "platform/vcl/ImgList.h"

class TPngImage;

// Target becomes Width x Height at 32 bits with Source resampled by the
// kernel; a source or target of 3 pixels or less on a side is stretched
// to the nearest pixel instead. The fourth byte of each pixel is that of
// the last source pixel its sums read.
void ResampleBitmap32(TBitmap* Source, TBitmap* Target, Integer Width, Integer Height, const TXFilterKernel* Kernel);
// The text's width in the font (measured on a bitmap of its own).
Integer MeasureTextWidth(const String& Text, TFont* Font);
// The width a check box or radio button needs for Caption on one line in
// the font: the box, its four-pixel gap and the text.
Integer CheckBoxWidth(const String& Caption, TFont* Font);
// With a PNG: the bitmap becomes the PNG's size fitted into Width x Height
// (proportions kept), filled with its brush, and the PNG is drawn into all
// of it resampled with the kernel. Without one nothing changes.
void DrawPngFitted(TBitmap* Bitmap, Integer Width, Integer Height, const TXFilterKernel* Kernel, TPngImage* Png);
// The bitmap becomes Width x Height; with an image object, that is drawn
// scaled down into it inside a frame of the two colours.
void DrawImageObjectIntoBitmap(TBitmap* Bitmap, Integer Width, Integer Height, const TXFilterKernel* Kernel,
    TColor FrameColor1, TColor FrameColor2, TXImageObject* Image);

// Clears the image list, sets its size and adds every picture of the
// collection in order: a bitmap of that size filled with the background
// colour and the picture stretched into it (no resampling, no mask).
// An item whose picture cannot be drawn adds the background alone, so the
// indexes stay those of the collection.
class TXImageCollectionToImageListConverter : public TXCustomObjectConverter<TCustomImageList*> {
    X_CLASS(TXImageCollectionToImageListConverter, TXCustomObjectConverter<TCustomImageList*>)
public:
    void Create(TXImageCollection* ASource, TColor ABackground, Integer AWidth, Integer AHeight);
    void Convert(TCustomImageList* ImageList) override;

private:
    TXImageCollection* FSource = nullptr; // borrowed
    TColor FBackground = 0;
    Integer FWidth = 0;
    Integer FHeight = 0;
};
