/*
 * Decodes a stored picture (an image object holding encoded bytes and a class name) into a
 * TPicture or a TBitmap, and encodes a TGraphic back into such an object. StoredGraphicClass turns
 * the stored name into a graphic class, and ForcePictureType puts that class on a picture. JPEG
 * classes are replaced by TXJPEGImage in both. Each converter keeps the source given to Create and
 * writes to the target passed to Convert. The read converters rewind the source stream before
 * loading. On failure the picture is left as it was, the bitmap becomes 0 x 0 and the object is
 * cleared.
 */
#include "framework/graphics/XMedia.Converters.h"
#include "framework/core/XCore.Errors.h"
#include "framework/graphics/XMedia.JPEG.h"
#include "platform/rtl/Streams.h"

X_REGISTER_CLASS(TXImageObjectToPictureConverter)
X_REGISTER_CLASS(TXImageObjectToBitmapConverter)
X_REGISTER_CLASS(TXGraphicToImageObjectConverter)

TGraphicClass StoredGraphicClass(const String& DataClass)
{
    const TGraphicClass Class = FindGraphicClass(DataClass);
    // InheritsFrom matches TJPEGImage and all its descendants, TXJPEGImage included, so every JPEG
    // name resolves to TXJPEGImage.
    if (Class && Class->InheritsFrom(TJPEGImage::StaticClass()))
        return TXJPEGImage::StaticClass();
    return Class;
}

void ForcePictureType(TPicture* Picture, TGraphicClass GraphicClass)
{
    if (!Picture || !GraphicClass)
        return;
    // Only the exact TJPEGImage class is swapped; descendants are forced as given.
    if (GraphicClass == TJPEGImage::StaticClass())
        GraphicClass = TXJPEGImage::StaticClass();
    Picture->ForceGraphicClass(GraphicClass);
}

TXSize StoredDrawSize(const TXImageObject* Source, const TGraphic* Decoded)
{
    // For example, a stored 0 x 480, or a side beyond MaxGraphicSide, falls back to the decoded
    // picture's size.
    if (!StoredSizeUsable(Source->Width(), Source->Height()))
        return { Decoded->Width(), Decoded->Height() };
    return { Source->Width(), Source->Height() };
}

bool StoredSizeUsable(Int64 Width, Int64 Height)
{
    // Both sides are bounded before they are multiplied, so the Int64 product cannot overflow.
    return Width > 0 && Height > 0 && Width <= MaxGraphicSide && Height <= MaxGraphicSide &&
        Width * Height <= MaxGraphicPixels;
}

namespace {

bool HasData(const TXImageObject* Source)
{
    // An empty stream or an empty class name counts as no data.
    return Source && Source->DataStream() && Source->DataStream()->Size() > 0 && !Source->DataClass().empty();
}

} // namespace

// ---- stored picture to picture ----

void TXImageObjectToPictureConverter::Create(TXImageObject* ASource)
{
    FSource = ASource;
    CreateManaged(1);
}

void TXImageObjectToPictureConverter::Convert(TPicture* Picture)
{
    if (!Picture || !HasData(FSource))
        return;
    const TGraphicClass Class = StoredGraphicClass(FSource->DataClass());
    if (!Class)
        return;
    // Decoded apart, so a failure leaves the picture as it was.
    TOwnedPtr<TPicture> Decoded(MakeOwned<TPicture>());
    // When the picture already holds a graphic of the stored class, Decoded starts from that
    // graphic instead of an empty picture.
    if (Picture->Graphic() && Picture->Graphic()->InheritsFrom(Class))
        Decoded->SetGraphic(Picture->Graphic());
    const bool Ok = XGuarded(xecReadFailed, false, [&] {
        ForcePictureType(Decoded.get(), Class);
        // Rewound because an earlier read or write may have left the stream at its end.
        FSource->DataStream()->SetPosition(0);
        Decoded->Graphic()->LoadFromStream(FSource->DataStream());
    });
    // The target is replaced only after the whole load succeeded.
    if (Ok)
        Picture->Assign(Decoded.get());
}

// ---- stored picture to bitmap ----

void TXImageObjectToBitmapConverter::Create(TXImageObject* ASource)
{
    FSource = ASource;
    CreateManaged(1);
}

void TXImageObjectToBitmapConverter::Convert(TBitmap* Bitmap)
{
    if (!Bitmap || !HasData(FSource))
        return;
    const TGraphicClass Class = StoredGraphicClass(FSource->DataClass());
    // A class name that resolves to nothing makes Ok false, so a source that does have data still
    // ends with a 0 x 0 bitmap.
    const bool Ok = Class && XGuarded(xecReadFailed, false, [&] {
        TOwnedPtr<TPicture> Picture(MakeOwned<TPicture>());
        ForcePictureType(Picture.get(), Class);
        FSource->DataStream()->SetPosition(0);
        Picture->Graphic()->LoadFromStream(FSource->DataStream());
        const TXSize Size = StoredDrawSize(FSource, Picture->Graphic());
        Bitmap->SetSize(0, 0);
        Bitmap->SetSize(Size.Width, Size.Height);
        Bitmap->Canvas()->Draw(0, 0, Picture->Graphic());
    });
    if (!Ok)
        Bitmap->SetSize(0, 0);
}

// ---- graphic to stored picture ----

void TXGraphicToImageObjectConverter::Create(TGraphic* ASource)
{
    FSource = ASource;
    CreateManaged(1);
}

void TXGraphicToImageObjectConverter::Convert(TXImageObject* ImageObject)
{
    if (!ImageObject)
        return;
    // Cleared first, so a null source still yields an empty object.
    ImageObject->Clear();
    if (!FSource)
        return;
    const bool Ok = XGuarded(xecWriteFailed, false, [&] {
        // The class name is recorded so StoredGraphicClass can find the decoder when the bytes are
        // read back.
        ImageObject->SetDataClass(FSource->ClassName());
        FSource->SaveToStream(ImageObject->DataStream());
        // Rewound so the next reader starts at the first encoded byte.
        ImageObject->DataStream()->SetPosition(0);
        ImageObject->SetSize(ImageObject->DataStream()->Size());
        ImageObject->SetWidth(FSource->Width());
        ImageObject->SetHeight(FSource->Height());
    });
    // A partial write leaves no half-filled data, class or size behind.
    if (!Ok)
        ImageObject->Clear();
}
