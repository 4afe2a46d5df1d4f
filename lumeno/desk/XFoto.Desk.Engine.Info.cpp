// The picture credits of a monitor: the credits dialog with the pack's ad
// float above it, both centred on the monitor's work area.
#include "framework/core/XCore.Errors.h"
#include "framework/core/XSpark.AppWizard.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "online/XAdv.Content.h"
#include "online/XAdv.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/vcl/Forms.h"

TXFotoDeskMonitor::TXFotoDeskMonitor() = default;
TXFotoDeskMonitor::~TXFotoDeskMonitor() = default;

void TXFotoDeskMonitor::InitInfo()
{
    // The float and the credits dialog have no component owner; the monitor holds them, and a
    // second InitInfo replaces the old ones.
    FInfoFloat.reset(New<TXAdvFloat>(static_cast<TComponent*>(nullptr)));
    FInfoFloat->SetName(u"InfoFloat");
    FInfoFloat->AdvContent()->SetBillboardName(u"InfoFloat");
    FInfoFloat->ContentPlacement()->SetAutoSize(false);
    FInfoDialog.reset(New<TXFotoInfoDialog>(static_cast<TComponent*>(nullptr)));
    FInfoDialog->XStyle()->SetDefaultMonitor(dmDesktop);
    FInfoDialog->XStyle()->SetPosition(poDesigned);
    // The float goes with the credits it belongs to.
    FInfoDialog->OnHide = [this](TObject*) {
        // The float is checked because DoneInfo resets it separately from the dialog.
        if (FInfoFloat)
            FInfoFloat->HideContent(true);
    };
}

void TXFotoDeskMonitor::DoneInfo()
{
    if (FInfoDialog) {
        // OnRealign captures the engine and the monitor index, so it is cleared before the dialog
        // goes; the dialog is released before the float.
        FInfoDialog->OnRealign = nullptr;
        FInfoDialog.reset();
    }
    FInfoFloat.reset();
}

void TXFotoDeskEngine::ShowFotoInfo(Integer Monitor, const String& Address)
{
    // The credits need the monitor's work area: one that is not connected
    // shows nothing.
    if (!Ini() || Monitor < 0 || Monitor >= Monitors()->Count() || Monitor >= Ini()->Desktop()->Monitors()->Count())
        return;
    TXFotoDeskMonitor* M = Monitors()->Items(Monitor);
    // An empty address stands for the monitor's active picture.
    const String Foto =
        Address.empty() ? Ini()->Desktop()->Monitors()->Items(Monitor)->FotoPack()->ActiveImage() : Address;
    // A failed load only clears the error, and the code continues with whatever pack LoadedPack
    // returns.
    if (!LoadFoto(Foto, fpPartInfo))
        ClearXError();
    TXFotoPack* Pack = LoadedPack();
    if (!Pack)
        return;
    TXFotoItem* Picture = Pack->CurrentFoto();
    TLifeWatch Watch(FLife);
    // Credits appear only for packs of type fpDFoto or above whose current picture uses info. Any
    // other picture goes straight to the preview update or the freeing of the pack.
    if (Pack->Header()->FotoPackType() >= fpDFoto && Picture && Picture->UseInfo()) {
        TXAdvFloat* Float = M->InfoFloat();
        Float->HideContent(true);
        ShowInfoAds(Monitor);
        if (Watch.Freed())
            return;
        TXFotoInfoDialog* Dialog = M->InfoDialog();
        Dialog->OnRealign = [this, Monitor](TObject*, Integer& NewLeft, Integer& NewTop) {
            PlaceInfo(Monitor, NewLeft, NewTop);
        };
        // The dialog is first placed at the top-left of the work area; OnRealign then centres it
        // through PlaceInfo.
        Dialog->PlaceAt(Point(M->WorkArea.Left, M->WorkArea.Top), 0);
        Dialog->Picture()->Assign(Picture);
        Dialog->InvalidateFormData();
        Dialog->ShowForm();
        if (Watch.Freed())
            return;
        // For forced credits, the picture is marked as started, and an item is added under its
        // name if none exists. The settings are then saved.
        if (Pack->Header()->ForceCopyright()) {
            TXFotoDeskIniCollection* Fotos = Ini()->Desktop()->Fotos();
            const Integer I = Fotos->IndexOfName(Foto);
            TXFotoDeskIniItem* Item = I >= 0 ? Fotos->Items(I) : Fotos->Add();
            if (I < 0)
                Item->SetName(Foto);
            Item->SetStarted(true);
            if (TXAppWizard* Wizard = AppWizard())
                Wizard->SaveIni();
        }
    }
    if (Watch.Freed())
        return;
    // With the settings open, the loaded pack stays for the preview; otherwise it is released.
    if (SettingsOpen)
        UpdatePreview(Monitor, { .Colors = true, .Calendar = true, .Defaults = true, .Picture = true });
    else
        FreePack();
}

void TXFotoDeskEngine::ShowInfoAds(Integer Monitor)
{
    TXAdvData* Program = Adv() ? Adv()->AdvData() : nullptr;
    TXFotoPackAdvRec Rec;
    GetFotoPackInfoAdvData(Rec, LoadedPack(), Program);
    TXAdvContent* Content = Monitors()->Items(Monitor)->InfoFloat()->AdvContent();
    // The pack's own ads go with the loaded pack: the content lets go of
    // them when the pack is released.
    TComponent* Holder = Rec.AdvData && Rec.AdvData == Program ? static_cast<TComponent*>(Adv())
                                                               : static_cast<TComponent*>(LoadedPack());
    Content->SetAdvData(Rec.AdvData, Holder);
    Content->SetClientName(Rec.Client);
    if (Rec.AdvData)
        Content->NextAd(false);
}

void TXFotoDeskEngine::PlaceInfo(Integer Monitor, Integer& NewLeft, Integer& NewTop)
{
    if (Monitor < 0 || Monitor >= Monitors()->Count())
        return;
    TXFotoDeskMonitor* M = Monitors()->Items(Monitor);
    TXWinForm* D = M->InfoDialog()->Form();
    if (!D)
        return;
    TXContentForm* F = M->InfoFloat()->GetContentForm();
    // A missing or hidden float takes no height.
    const Integer FloatHeight = F && F->Visible() ? F->Height() : 0;
    const TRect& Work = M->WorkArea;
    const Integer Gap = MulDiv(8, Screen ? Screen->PixelsPerInch() : 96, 96);
    // Halves round toward zero, as integer division does.
    const Integer FloatTop = Work.Top + (Work.Height() - (D->Height() + FloatHeight + Gap)) / 2;
    NewLeft = Work.Left + (Work.Width() - D->Width()) / 2;
    // The dialog goes below the float and the gap, at 246 + 100 + 8 = 354, so the pair is centred
    // together.
    NewTop = FloatTop + FloatHeight + Gap;
    if (F && F->Visible())
        F->SetBounds(Work.Left + (Work.Width() - F->Width()) / 2, FloatTop, F->Width(), F->Height());
}
