// The recovery program's own skin pictures, drawn at build time: the
// boxes "ImagesBox" (start, smiley, arrow, tile, top, image, video, audio,
// simage, svideo, saudio), "SmallExtImagesBox" (22 × 16: ascend, descend
// and one badge per extension, ".jpg"...) and "LargeExtImagesBox" (the
// badges at 144 × 144), made and listed in the skin:
//
//     AddRecoverySkinBoxes(Application);   // owned by Application
//     SkinImagesBox(u"LargeExtImagesBox")->Images()->FindByName(u".jpg");
//
// The program's skin is a data module: its three boxes (listed in the
// skin by name) and the compose methods the program registers by name:
//
//     auto* Skin = New<TXCyanKXRSkinData>(Owner);
//     Skin->ComposeMethods()->SetValue(u"Main", Method);
//     IPtr<IXDRSkin> S(Skin);   // what the engine is given
#pragma once
#include "framework/forms/XSpark.VCL.Composer.Ctrls.h"
#include "framework/graphics/XMedia.Images.h"
#include "platform/rtl/Types.h"
#include <span>

class TComponent;
class TXImagesBox;

// The skin as the engine and the wizard window see it.
struct IXDRSkin : IInterface {
    X_GUID("{71E62F5D-C9F7-482C-AF23-9E2115E4EA6D}")
    virtual TXComposeMethods* GetComposeMethods() = 0;
    virtual TXImageCollection* GetImages() = 0;
    virtual TXImageCollection* GetSmallExtImages() = 0;
    virtual TXImageCollection* GetLargeExtImages() = 0;
};

// Three empty boxes "ImagesBox", "LargeExtImagesBox" and
// "SmallExtImagesBox", listed in the skin in place of any boxes of those
// names, and no compose method.
class TXCustomDRSkinData : public TComponent, public IXDRSkin {
    X_CLASS(TXCustomDRSkinData, TComponent)
    X_INTERFACES(TXCustomDRSkinData, IXDRSkin)
    X_NOT_COUNTED
public:
    void Create(TComponent* AOwner) override;
    ~TXCustomDRSkinData() override;

    TXImagesBox* ImagesBox() const { return FImagesBox; }
    TXImagesBox* LargeExtImagesBox() const { return FLargeExtImagesBox; }
    TXImagesBox* SmallExtImagesBox() const { return FSmallExtImagesBox; }
    TXComposeMethods* ComposeMethods() const { return FComposeMethods.get(); }

    TXComposeMethods* GetComposeMethods() override { return FComposeMethods.get(); }
    TXImageCollection* GetImages() override;
    TXImageCollection* GetSmallExtImages() override;
    TXImageCollection* GetLargeExtImages() override;

private:
    TXImagesBox* FImagesBox = nullptr;
    TXImagesBox* FLargeExtImagesBox = nullptr;
    TXImagesBox* FSmallExtImagesBox = nullptr;
    TOwnedPtr<TXComposeMethods> FComposeMethods;
};

// The program's skin: the boxes hold the pictures drawn at build time.
class TXCyanKXRSkinData : public TXCustomDRSkinData {
    X_CLASS(TXCyanKXRSkinData, TXCustomDRSkinData)
public:
    void Create(TComponent* AOwner) override;
};

// The compose method registered as Name in the skin Skin; null when Skin is
// no IXDRSkin or has none of that name.
TXComposeMethod SkinComposeMethod(const IPtr<IInterface>& Skin, const String& Name);

// The three boxes, owned by Owner and listed in the skin. The pictures of
// a box already there (by name) are replaced.
void AddRecoverySkinBoxes(TComponent* Owner);

// The PNG bytes of picture Name of Box; empty when there is none.
std::span<const Byte> RecoveryPicturePng(const String& Box, const String& Name);

// The English language's "Finish" picture (PNG).
std::span<const Byte> FinishPicturePng();
