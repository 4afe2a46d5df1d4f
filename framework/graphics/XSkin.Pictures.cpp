#include "framework/graphics/XSkin.Pictures.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/XControls.h"
#include "framework/graphics/XMedia.Images.h"
#include "platform/rtl/Streams.h"

#include "SkinPictures.inc"

Integer AddSkinBoxPictures(TXImageCollection* Images, const String& Box)
{
    Integer Added = 0;
    for (const TSkinBoxPictureBytes& P : SkinBoxPictureBytes) {
        if (Box != P.Box)
            continue;
        // The picture keeps its own PNG bytes: decoding them into a picture
        // to encode them again cost the start as much as all its other
        // skin work.
        TOwnedPtr<TBytesStream> Stream(New<TBytesStream>(std::vector<Byte>(P.Png, P.Png + P.Size)));
        auto* Item = static_cast<TXImageItem*>(Images->Add());
        Item->SetDisplayName(P.Name);
        if (!Item->ImageData()->LoadFromStream(TPngImage::StaticClass()->ClassName(), Stream.get()))
            Images->Delete(Item->Index());
        ++Added;
    }
    return Added;
}

TXSkinImagesBox* NewSkinPicturesBox(TComponent* Owner, const String& Name, const String& Box)
{
    auto* Result = New<TXSkinImagesBox>(Owner);
    Result->SetName(Name);
    AddSkinBoxPictures(Result->Images(), Box);
    return Result;
}

std::span<const Byte> SkinBoxPicturePng(const String& Box, const String& Name)
{
    for (const TSkinBoxPictureBytes& P : SkinBoxPictureBytes)
        if (Box == P.Box && Name == P.Name)
            return { P.Png, P.Size };
    return {};
}
