/*
 * Builds the page shown during a restore: a group box whose caption gives the number and total
 * size of the selected found files, a label with the target folder, and a progress bar. InitFrame
 * subscribes ProgressChanged to progress aspects from the engine's view gear and keeps that
 * subscription in FProgressKeeper. A folder aspect in the init data fills in the texts and empties
 * the bar, and each progress aspect then moves the bar. Create must run first, because both
 * handlers use the controls it makes.
 */
#include "sorvane/wizard/XDR.Dlgs.Restoring.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XSpark.Dlgs.h"
#include "framework/forms/XSpark.VCL.Indicators.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/engine/XDR.Engine.h"

X_REGISTER_CLASS(TXDRRestoringFrm)

void TXDRRestoringFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FRestoringGroupBox = New<TXGroupBox>(this);
    FRestoringGroupBox->SetName(u"RestoringGroupBox");
    FRestoringGroupBox->SetFrameStyle(xfsGroupBox);
    FRestoringGroupBox->SetCaption(String());
    FRestoringGroupBox->SetBounds(8, 12, 608, 88);
    FRestoringGroupBox->SetAlign(alTop);
    FRestoringGroupBox->SetParent(this);
    FFolderLabel = New<TXLabel>(this);
    FFolderLabel->SetName(u"FolderLabel");
    FFolderLabel->SetAutoSize(false);
    FFolderLabel->SetCaption(String());
    FFolderLabel->SetBounds(16, 28, 576, 17);
    FFolderLabel->SetAnchors({ akLeft, akTop, akRight });
    // A long folder path is shortened in its middle, so both the drive and the last folder stay
    // visible.
    FFolderLabel->SetEllipsisPosition(epPathEllipsis);
    FFolderLabel->SetParent(FRestoringGroupBox);
    FProgressBar = New<TXProgressBar>(this);
    FProgressBar->SetName(u"ProgressBar");
    FProgressBar->SetBounds(16, 56, 576, 17);
    FProgressBar->SetAnchors({ akLeft, akTop, akRight });
    // ProgressChanged passes the aspect's Position through unscaled, so positions are read on this
    // 0 to 1000 scale.
    FProgressBar->SetRange(0, 1000);
    FProgressBar->SetParent(FRestoringGroupBox);
}

void TXDRRestoringFrm::InitFrame()
{
    inherited::InitFrame();
    TXDREngine* E = Engine();
    // With no engine or no view gear, nothing is subscribed and the bar stays where
    // ProcessInitDataNotification left it.
    if (E && E->ViewGear)
        E->ViewGear->SubscribeKeeper(TXProgressChangedAspect::StaticClass(), FProgressKeeper, TXKeeperCallback(),
            TXNotificationHandler::Of<&TXDRRestoringFrm::ProgressChanged>(this));
}

void TXDRRestoringFrm::ProcessInitDataNotification(IXNotification* Msg)
{
    inherited::ProcessInitDataNotification(Msg);
    auto* Folder = DynamicCast<TXDialogInitFolderAspect>(Msg ? Msg->GetAspect() : nullptr);
    // Only a folder aspect restarts the page; any other aspect, or a null Msg, leaves it as it was
    // once the base class has handled it.
    if (!Folder)
        return;
    Integer Chosen = 0;
    Int64 Bytes = 0;
    TXDREngine* E = Engine();
    if (TXDRFileCollection* Files = E && E->DataGear ? E->DataGear->FoundFiles() : nullptr) {
        // The collection stays locked while it is both counted and summed, so the two figures
        // describe the same set of items.
        TMonitorLock Lock(Files);
        // For example, five items of which three are Selected give Chosen = 3.
        for (Integer I = 0; I < Files->Count(); ++I)
            Chosen += Files->Items(I)->Selected ? 1 : 0;
        Bytes = TXDRFileItemsSelectedSize(Files);
    }
    // Without an engine, data gear or found files, the caption shows 0 files and a zero size.
    FRestoringGroupBox->SetCaption(
        xStr::FormatSafe(LgWord(wRestoringTo), { IntToStr(Chosen), xStr::ByteSizeText(double(Bytes)) }));
    FFolderLabel->SetCaption(Folder->Folder);
    FProgressBar->SetPosition(0);
}

void TXDRRestoringFrm::ProgressChanged(IXNotification* Notification)
{
    if (auto* Progress = DynamicCast<TXProgressChangedAspect>(Notification ? Notification->GetAspect() : nullptr))
        FProgressBar->SetPosition(Progress->Position);
}
