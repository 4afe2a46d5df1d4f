/*
 * Measures text and draws pictures into bitmaps and image lists, each routine checking its
 * pointers and sizes before it hands the work to the shared resampling and drawing routines.
 */
#include "framework/graphics/XMedia.VCL.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XMedia.Types.h"
#include "platform/vcl/Themes.h"
#include <algorithm>

X_REGISTER_CLASS(TXImageCollectionToImageListConverter)

void ResampleBitmap32(TBitmap* Source, TBitmap* Target, Integer Width, Integer Height, const TXFilterKernel* Kernel)
{
    ResampleBitmap(Source, Target, Width, Height, Kernel);
}

Integer MeasureTextWidth(const String& Text, TFont* Font)
{
    TOwnedPtr<TBitmap> Measure(MakeOwned<TBitmap>());
    Measure->SetSize(100, 100);
    if (Font)
        Measure->Canvas()->SetFont(Font);
    return Measure->Canvas()->TextWidth(Text);
}

Integer CheckBoxWidth(const String& Caption, TFont* Font)
{
    TCustomStyleServices* Style = StyleServices();
    // The box width comes from the current style and is at least 1, even when the style reports
    // none.
    const Integer Box = std::max(Style->GetElementSize(Style->GetElementDetails(teCheckBoxUnchecked)).X, 1);
    // A pixel spare: the text is measured as the box draws it, rounded.
    return Box + 4 + MeasureTextWidth(Caption, Font) + 1;
}

void DrawPngFitted(TBitmap* Bitmap, Integer Width, Integer Height, const TXFilterKernel* Kernel, TPngImage* Png)
{
    if (!Bitmap || !Png)
        return;
    Integer W = 0, H = 0;
    CalcBestFitSize(W, H, Png->Width(), Png->Height(), Width, Height);
    // The size is set before the check, so a zero fit leaves the bitmap empty rather than at its
    // old size.
    Bitmap->SetSize(W, H);
    if (W <= 0 || H <= 0)
        return;
    // The bitmap is filled with the canvas brush first, so the parts of the PNG that leave pixels
    // uncovered show the brush.
    Bitmap->Canvas()->FillRect(Rect(0, 0, W, H));
    StretchDrawResampled(Bitmap->Canvas(), Rect(0, 0, W, H), Png, Kernel);
}

void DrawImageObjectIntoBitmap(TBitmap* Bitmap, Integer Width, Integer Height, const TXFilterKernel* Kernel,
    TColor FrameColor1, TColor FrameColor2, TXImageObject* Image)
{
    if (!Bitmap)
        return;
    // Negative sizes become 0, and the bitmap is resized even when nothing is drawn.
    Bitmap->SetSize(std::max<Integer>(Width, 0), std::max<Integer>(Height, 0));
    if (Image && Width > 0 && Height > 0)
        DrawImageObjectDownScaledFramed(Bitmap->Canvas(), Rect(0, 0, Width, Height), Image, Kernel, FrameColor1,
            FrameColor2);
}

void TXImageCollectionToImageListConverter::Create(TXImageCollection* ASource, TColor ABackground, Integer AWidth,
    Integer AHeight)
{
    FSource = ASource;
    FBackground = ABackground;
    FWidth = AWidth;
    FHeight = AHeight;
    CreateManaged(1);
}

void TXImageCollectionToImageListConverter::Convert(TCustomImageList* ImageList)
{
    if (!ImageList)
        return;
    ImageList->Clear();
    ImageList->SetSize(FWidth, FHeight);
    // The list is cleared and resized first, so a missing source or an empty size leaves an empty
    // list of the new size.
    if (!FSource || FWidth <= 0 || FHeight <= 0)
        return;
    for (Integer I = 0; I < FSource->Count(); ++I) {
        TOwnedPtr<TBitmap> Cell(MakeOwned<TBitmap>());
        Cell->SetPixelFormat(pf32bit);
        Cell->SetSize(FWidth, FHeight);
        // Filled before drawing, so the background shows wherever the picture leaves a pixel
        // uncovered, and in a cell whose picture fails.
        Cell->Fill(FBackground);
        try {
            DrawImageObjectStretch(Cell->Canvas(), Rect(0, 0, FWidth, FHeight), FSource->Items(I)->ImageData(),
                nullptr);
        } catch (const Exception&) {
            // A damaged picture leaves its cell empty; the indexes stay.
        }
        ImageList->Add(Cell.get(), nullptr);
    }
}
