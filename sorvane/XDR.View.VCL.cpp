/*
 * Gives the VCL view gear two image collections, made at Create, and builders for them that add
 * nothing. It also supplies small factories that wrap aspects into notifications. The factories
 * that take an aspect wrap the caller's object; the others make a new aspect on each call.
 */
#include "sorvane/XDR.View.VCL.h"
#include "forms/XSpark.Dlgs.h"

X_REGISTER_CLASS(TXDRVCLViewGear)

void TXDRVCLViewGear::Create(IPtr<IInterface> AHost, const String& AName)
{
    inherited::Create(AHost, AName);
    // Neither collection has an owner; the gear's owning pointers free them when the gear is
    // destroyed.
    FSmallExtImages.reset(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
    FLargeExtImages.reset(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
}

TXDRVCLViewGear::~TXDRVCLViewGear() = default;

// Both builders ignore the sizes they are given and add no images.
void TXDRVCLViewGear::BuildSmallExtImages(Integer, Integer) { }
void TXDRVCLViewGear::BuildLargeExtImages(Integer, Integer) { }

TColor ExtImagesBackground() { return clWindow; }

IPtr<IXNotification> MakeLogClearNotification() { return NewNotification(New<TXLogClearAspect>()); }
IPtr<IXNotification> MakeActionImageFileNotification() { return NewNotification(New<TXDRActionImageFile>()); }
IPtr<IXNotification> MakeInitPageDataSaveNotification(TXDRDialogInitPageDataSaveAspect* Aspect)
{
    return NewNotification(Aspect);
}
IPtr<IXNotification> MakeInitDataNotification() { return NewNotification(New<TXDialogInitDataAspect>()); }
IPtr<IXNotification> MakeInitPageDataPreviewNotification(TXDRDialogInitPageDataPreviewAspect* Aspect)
{
    return NewNotification(Aspect);
}
IPtr<IXNotification> MakeActionRestoreFilesNotification() { return NewNotification(New<TXDRActionRestoreFiles>()); }
IPtr<IXNotification> MakeInitFolderNotification(TXDialogInitFolderAspect* Aspect) { return NewNotification(Aspect); }
