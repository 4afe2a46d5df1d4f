#include "sorvane/wizard/XDR.Dlgs.Finish.h"
#include "framework/core/XCore.System.h"
#include "framework/forms/XForms.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XSpark.Dlgs.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/XSpark.Skin.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "framework/core/XCore.Strings.h"
#include "sorvane/engine/XDR.Engine.h"
#include "sorvane/work/XDR.Gears.Work.h"
#include "sorvane/wizard/XDR.View.h"

X_REGISTER_CLASS(TXDRFinishFrm)

void TXDRFinishFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetPadding(0, 0, 0, 0);
    FGroupBox2 = New<TXGroupBox>(this);
    FGroupBox2->SetName(u"GroupBox2");
    FGroupBox2->SetFrameStyle(xfsGroupBox);
    FGroupBox2->SetCaption(u"Files are saved to:");
    // Placed with its margins (8, 12, 8, 8) on a frame without padding.
    FGroupBox2->SetBounds(8, 12, 608, 80);
    FGroupBox2->SetAnchors({ akLeft, akTop, akRight });
    FGroupBox2->SetParent(this);
    FFinishImage = New<TXImage>(this);
    FFinishImage->SetName(u"FinishImage");
    FFinishImage->SetBounds(16, 28, 32, 32);
    FFinishImage->SetPosition(ipStretch);
    FFinishImage->SetParent(FGroupBox2);
    FFolderLink = New<TXLinkLabel>(this);
    FFolderLink->SetName(u"FolderLink");
    FFolderLink->SetAutoSize(false);
    FFolderLink->SetBounds(60, 36, 415, 17);
    FFolderLink->SetEllipsisPosition(epPathEllipsis);
    FFolderLink->SetParent(FGroupBox2);
    FFolderLink->OnClick = [this](TObject* Sender) { OpenFolderBtnClick(Sender); };
    FCountLabel = New<TXLabel>(this);
    FCountLabel->SetName(u"CountLabel");
    FCountLabel->SetCaption(String());
    FCountLabel->SetBounds(60, 56, 415, 17);
    FCountLabel->SetParent(FGroupBox2);
    FOpenFolderBtn = New<TXButton>(this);
    FOpenFolderBtn->SetName(u"OpenFolderBtn");
    FOpenFolderBtn->SetCaption(u"Open Folder");
    FOpenFolderBtn->SetBounds(480, 32, 120, 23);
    FOpenFolderBtn->SetAnchors({ akTop, akRight });
    FOpenFolderBtn->SetParent(FGroupBox2);
    FOpenFolderBtn->OnClick = [this](TObject* Sender) { OpenFolderBtnClick(Sender); };
    FComposablePanel = New<TXPanel>(this);
    FComposablePanel->SetName(u"ComposablePanel");
    FComposablePanel->SetBevelOuter(bvNone);
    FComposablePanel->SetBounds(0, 99, 624, 257);
    FComposablePanel->SetAlign(alBottom);
    FComposablePanel->SetParent(this);
    FXContainedImage1 = New<TXContainedImage>(this);
    FXContainedImage1->SetName(u"XContainedImage1");
    FXContainedImage1->SetAlign(alClient);
    FXContainedImage1->SetPosition(ipStretch);
    FXContainedImage1->SetResample(true);
    FXContainedImage1->SetBevelStyle(bvNone);
    FXContainedImage1->SetParent(FComposablePanel);
    FXContainedImage1->OnClick = [this](TObject* Sender) { XContainedImage1Click(Sender); };
    FXComposer = New<TXComposer>(this);
    LoadFinishPicture();
}

void TXDRFinishFrm::AfterConstruction()
{
    inherited::AfterConstruction();
    TXImagesBox* Box = SkinImagesBox(u"ImagesBox");
    FFinishImage->AssignImageItem(static_cast<TXImageItem*>(Box->Images()->FindByName(u"arrow")));
}

void TXDRFinishFrm::LoadFinishPicture()
{
    // The language's picture; any failure leaves it empty.
    TMemoryStream* Data = Lg() ? Lg()->GetStream(u"Finish") : nullptr;
    if (!Data || Data->Size() == 0)
        return;
    try {
        Data->SetPosition(0);
        TOwnedPtr<TPngImage> Png(New<TPngImage>());
        Png->LoadFromStream(Data);
        TOwnedPtr<TXImageObject> Picture(New<TXImageObject>());
        if (!Picture->LoadFromObject(Png.get()))
            return;
        FXContainedImage1->AssignImage(Picture.get());
        FXContainedImage1->SetCursor(crHandPoint);
    } catch (const Exception&) { }
}

void TXDRFinishFrm::LanguageChanged()
{
    FGroupBox2->SetCaption(LgWord(wFilesSavedTo));
    FOpenFolderBtn->SetCaption(LgWord(wOpenFolder));
}

void TXDRFinishFrm::ProcessInitDataNotification(IXNotification* Msg)
{
    inherited::ProcessInitDataNotification(Msg);
    if (auto* Folder = DynamicCast<TXDialogInitFolderAspect>(Msg->GetAspect())) {
        FFolderLink->SetCaption(Folder->Folder);
        // The picture tells of photos that are back: only a restore that
        // ran to its end shows it.
        TXDREngine* E = Engine();
        FComposablePanel->SetVisible(!E || !E->DataGear || E->DataGear->RestoreResult.Code == 0);
        auto* Worker = E ? DynamicCast<TXDRWorkerGear>(E->WorkerGear.get()) : nullptr;
        const TXDRRestoreCounts Counts =
            Worker && Worker->Data() ? Worker->Data()->RestoreCounts : TXDRRestoreCounts {};
        FCountLabel->SetCaption(
            xStr::FormatSafe(LgWord(wFilesWrittenFailed), { IntToStr(Counts.Written), IntToStr(Counts.Failed) }));
    }
}

void TXDRFinishFrm::OpenFolderBtnClick(TObject* Sender)
{
    // The folder goes to the desktop's opener as one argument; a failure
    // says so.
    const String Folder = FFolderLink->Caption();
    if (!Folder.empty())
        OpenURL(Folder, {}, true);
}

void TXDRFinishFrm::XContainedImage1Click(TObject* Sender)
{
    if (Engine() && !Engine()->FinishLink.empty())
        OpenURL(Engine()->FinishLink, {}, true);
}
