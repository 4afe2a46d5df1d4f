// The wizard's view gear with pictures: for every extension of its list a
// small icon (the kind's picture under the extension's badge) and a large
// picture, at the same index in both collections, taken from the skin's
// "ImagesBox", "SmallExtImagesBox" and "LargeExtImagesBox":
//
//     Gear->BuildSmallExtImages(22, 16);
//     Gear->BuildLargeExtImages(72, 72);
//     Gear->SmallExtImages()->Count();   // ExtensionNames()->Count()
//
// The unit also makes the notifications the page states send their frames.
#pragma once
#include "framework/graphics/XMedia.Images.h"
#include "framework/forms/XSpark.Dlgs.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/engine/XDR.Engine.h"

class TXDRVCLViewGear : public TXDRViewGear {
    X_CLASS(TXDRVCLViewGear, TXDRViewGear)
public:
    using inherited::Create;
    void Create(IPtr<IInterface> AHost, const String& AName) override;
    ~TXDRVCLViewGear() override;

    void BuildSmallExtImages(Integer Width, Integer Height) override;
    void BuildLargeExtImages(Integer Width, Integer Height) override;

    TXImageCollection* SmallExtImages() const { return FSmallExtImages.get(); }
    TXImageCollection* LargeExtImages() const { return FLargeExtImages.get(); }

private:
    TOwnedPtr<TXImageCollection> FSmallExtImages;
    TOwnedPtr<TXImageCollection> FLargeExtImages;
};

// The background of the extension pictures: the style's list colour, else
// the window colour.
TColor ExtImagesBackground();

IPtr<IXNotification> MakeLogClearNotification();
IPtr<IXNotification> MakeActionImageFileNotification();
IPtr<IXNotification> MakeInitPageDataSaveNotification(TXDRDialogInitPageDataSaveAspect* Aspect);
IPtr<IXNotification> MakeInitDataNotification();
IPtr<IXNotification> MakeInitPageDataPreviewNotification(TXDRDialogInitPageDataPreviewAspect* Aspect);
IPtr<IXNotification> MakeActionRestoreFilesNotification();
IPtr<IXNotification> MakeInitFolderNotification(TXDialogInitFolderAspect* Aspect);
