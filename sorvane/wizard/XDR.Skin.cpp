/*
 * Loads the PNG pictures of the RecoveryPictures table into named image boxes listed in the skin.
 * AddRecoverySkinBoxes reuses or makes boxes owned by its caller, while the skin data module makes
 * its own three boxes; TXCyanKXRSkinData fills them only after the base Create has made them. Each
 * box takes only the rows whose Box equals its name, so a box whose name matches no row stays
 * empty.
 */
#include "sorvane/wizard/XDR.Skin.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSpark.Skin.h"
#include "platform/rtl/Streams.h"

namespace {

// One row per picture: the name of the box it goes into, its name there and its PNG bytes.
struct TRecoveryPicture {
    const char16_t* Box;
    const char16_t* Name;
    std::span<const Byte> Png;
};

#include "RecoveryPictures.inc"

TXImagesBox* BoxNamed(TComponent* Owner, const String& Name)
{
    // An existing box of that name, other than the default box, is emptied and reused, so calling
    // this twice replaces the pictures instead of adding them again; for the default box a new box
    // is made.
    if (TXImagesBox* Box = SkinImagesBox(Name); Box && Box != DefaultImagesBox()) {
        Box->Images()->Clear();
        return Box;
    }
    TXImagesBox* Box = New<TXImagesBox>(Owner);
    Box->SetName(Name);
    QVSkin()->AddImagesBox(Box);
    return Box;
}

// Puts the pictures drawn for the box of Box's name into it.
void FillRecoveryBox(TXImagesBox* Box)
{
    for (const TRecoveryPicture& P : RecoveryPictures) {
        if (Box->Name() != P.Box)
            continue;
        // The bytes are copied into a vector owned by the stream; the stream and the decoded image
        // are freed at the end of each round.
        TOwnedPtr<TBytesStream> Stream(New<TBytesStream>(std::vector<Byte>(P.Png.begin(), P.Png.end())));
        TOwnedPtr<TPngImage> Png(New<TPngImage>());
        Png->LoadFromStream(Stream.get());
        Box->Images()->AddImage(Png.get(), P.Name);
    }
}

TXImagesBox* NewSkinBox(TComponent* Owner, const String& Name)
{
    auto* Box = New<TXImagesBox>(Owner);
    Box->SetName(Name);
    RegisterSkinImagesBox(Box);
    return Box;
}

}

X_REGISTER_CLASS(TXCustomDRSkinData)
X_REGISTER_CLASS(TXCyanKXRSkinData)

void AddRecoverySkinBoxes(TComponent* Owner)
{
    for (const Char* Name : { u"ImagesBox", u"SmallExtImagesBox", u"LargeExtImagesBox" })
        FillRecoveryBox(BoxNamed(Owner, Name));
}

void TXCustomDRSkinData::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FComposeMethods.reset(NewComposeMethods());
    FImagesBox = NewSkinBox(this, u"ImagesBox");
    FLargeExtImagesBox = NewSkinBox(this, u"LargeExtImagesBox");
    FSmallExtImagesBox = NewSkinBox(this, u"SmallExtImagesBox");
}

TXCustomDRSkinData::~TXCustomDRSkinData() = default;

TXImageCollection* TXCustomDRSkinData::GetImages()
{
    return FImagesBox->Images();
}

TXImageCollection* TXCustomDRSkinData::GetSmallExtImages()
{
    return FSmallExtImagesBox->Images();
}

TXImageCollection* TXCustomDRSkinData::GetLargeExtImages()
{
    return FLargeExtImagesBox->Images();
}

void TXCyanKXRSkinData::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Runs after the base Create, which is what makes these three boxes.
    for (TXImagesBox* Box : { ImagesBox(), LargeExtImagesBox(), SmallExtImagesBox() })
        FillRecoveryBox(Box);
}

TXComposeMethod SkinComposeMethod(const IPtr<IInterface>& Skin, const String& Name)
{
    IPtr<IXDRSkin> DRSkin = Supports<IXDRSkin>(Skin);
    // Null both when Skin is no IXDRSkin and when it has no compose methods; an unknown Name is
    // left to GetValue.
    if (!DRSkin || !DRSkin->GetComposeMethods())
        return nullptr;
    return DRSkin->GetComposeMethods()->GetValue(Name);
}

std::span<const Byte> RecoveryPicturePng(const String& Box, const String& Name)
{
    // A linear search that returns the first row matching both names.
    for (const TRecoveryPicture& P : RecoveryPictures)
        if (Box == P.Box && Name == P.Name)
            return P.Png;
    return {};
}

std::span<const Byte> FinishPicturePng()
{
    return RecoveryPicturePng(u"Language", u"Finish");
}
