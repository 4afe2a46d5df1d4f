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
        TOwnedPtr<TBytesStream> Stream(New<TBytesStream>(std::vector<Byte>(P.Png, P.Png + P.Size)));
        TOwnedPtr<TPngImage> Png(New<TPngImage>());
        Png->LoadFromStream(Stream.get());
        Images->AddImage(Png.get(), P.Name);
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
