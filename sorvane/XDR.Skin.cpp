/*
 * Fills the skin's three image boxes from the PNG table RecoveryPictures and looks up single
 * pictures in that table. AddRecoverySkinBoxes reuses a box the skin already lists under a name,
 * emptying it first, or makes and lists a new one. It then decodes each table entry into a new
 * image item of its box. Entries whose box is none of the three are skipped there but stay
 * reachable through RecoveryPicturePng.
 */
#include "sorvane/XDR.Skin.h"
#include "gdi/Bitmap.h"
#include "gdi/PngImage.h"
#include "graphics/XMedia.Images.h"
#include "graphics/XSpark.Skin.h"
#include "rtl/Streams.h"

namespace {

struct TRecoveryPicture {
    const char16_t* Box;
    const char16_t* Name;
    std::span<const Byte> Png;
};

#include "RecoveryPictures.inc"

TXImagesBox* BoxNamed(TComponent* Owner, const String& Name)
{
    // The skin's default box is never taken, even when the lookup returns it; a fresh box is made
    // and listed instead.
    if (TXImagesBox* Box = SkinImagesBox(Name); Box && Box != DefaultImagesBox()) {
        Box->Images()->Clear();
        return Box;
    }
    TXImagesBox* Box = New<TXImagesBox>(Owner);
    Box->SetName(Name);
    QVSkin()->AddImagesBox(Box);
    return Box;
}

}

void AddRecoverySkinBoxes(TComponent* Owner)
{
    TXImagesBox* Boxes[] = { BoxNamed(Owner, u"ImagesBox"), BoxNamed(Owner, u"SmallExtImagesBox"),
        BoxNamed(Owner, u"LargeExtImagesBox") };
    for (const TRecoveryPicture& P : RecoveryPictures) {
        TXImagesBox* Box = nullptr;
        for (TXImagesBox* B : Boxes)
            if (B->Name() == P.Box)
                Box = B;
        if (!Box) // a language's picture
            continue;
        auto* Item = static_cast<TXImageItem*>(Box->Images()->Add());
        Item->SetDisplayName(P.Name);
        // The PNG bytes are copied into a stream that is freed, together with the decoded image,
        // once the item has loaded its data.
        TOwnedPtr<TBytesStream> Stream(New<TBytesStream>(std::vector<Byte>(P.Png.begin(), P.Png.end())));
        TOwnedPtr<TPngImage> Png(New<TPngImage>());
        Png->LoadFromStream(Stream.get());
        Item->ImageData()->LoadFromObject(Png.get());
    }
}

std::span<const Byte> RecoveryPicturePng(const String& Box, const String& Name)
{
    for (const TRecoveryPicture& P : RecoveryPictures)
        if (Box == P.Box && Name == P.Name)
            return P.Png;
    // An empty span when no entry matches both Box and Name.
    return {};
}

std::span<const Byte> FinishPicturePng()
{
    // Reads an entry of the "Language" box, which AddRecoverySkinBoxes skips.
    return RecoveryPicturePng(u"Language", u"Finish");
}
