/*
 * Provides a frame holding a scrolling box of TOC panels, and a dialog that owns a table and its
 * groups and fills that frame's panels from them. InitDialog creates both collections, so it must
 * run before LoadFormData, which hands the table, the groups and two callbacks to FillTocPanels.
 * Panel actions reach DoTocAction and hides reach DoItemHide; these pass them on to OnTocAction
 * and OnItemHide and then let the frame update itself through TocShown. ShowModalForm loads the
 * data early to decide whether anything shows at all.
 */
#include "online/XTocFrD.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/graphics/XSkin.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Painting.h"

X_REGISTER_CLASS(TXTocFre)
X_REGISTER_CLASS(TXCustomTocDialog)

void TXTocFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBounds(0, 0, 500, 362);
    FTocBox = NewTocBox();
    FTocBox->SetName(u"TocBox");
    FTocBox->SetAlign(alClient);
    FTocBox->SetColor(clWhite);
    FTocBox->SetParent(this);
    // Groups may be null; when present, the panels show as one full-width column.
    if (TXITocPanels* P = FTocBox->Groups()) {
        P->SetColumns(1);
        P->SetFullWidth(true);
    }
}

TXITocPanelsBox* TXTocFre::NewTocBox()
{
    return New<TXITocPanelsBox>(this);
}

void TXTocFre::WndProc(TMessage& Message)
{
    // A skin-change message is answered by broadcasting the change from this frame, and it is not
    // passed to the inherited window procedure.
    if (Message.Msg == XM_TOCFRAMESKIN) {
        BroadcastSkinChanged(this);
        return;
    }
    inherited::WndProc(Message);
}

void TXTocFre::SetFilters(const TXTocActionFilter& ActionFilter, const TXTocItemCallback& OnItem)
{
    // Does nothing until the frame's box has panels.
    TXITocPanels* P = Panels();
    if (!P)
        return;
    P->OnActionFilter = ActionFilter;
    P->OnItem = OnItem;
    P->SetBackgroundColors(clWhite, clWhite);
}

// ---- the dialog ----

void TXCustomTocDialog::InitDialog()
{
    inherited::InitDialog();
    SetFrameClass(TXTocFre::StaticClass());
    CreateCollections();
}

TXCustomTocDialog::~TXCustomTocDialog() = default;

// A later call replaces the previous table and groups.
void TXCustomTocDialog::CreateCollections()
{
    FToc.reset(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    FGroups.reset(New<TXTocGroupCollection>(static_cast<TPersistent*>(nullptr)));
}

void TXCustomTocDialog::SetGlyphSkinData(TXCustomGlyphGroupSkinData* Value)
{
    // Setting the same object returns early. Otherwise the free notification moves to the new
    // object, so Notification can clear the pointer when that object is freed.
    if (Value == FGlyphSkinData)
        return;
    if (FGlyphSkinData)
        FGlyphSkinData->RemoveFreeNotification(this);
    FGlyphSkinData = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TXCustomTocDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FGlyphSkinData)
        FGlyphSkinData = nullptr;
}

TXITocPanels* TXCustomTocDialog::Panels() const
{
    TXTocFre* Frame = TocFrame();
    return Form() && Frame ? Frame->Panels() : nullptr;
}

void TXCustomTocDialog::LoadFormData()
{
    inherited::LoadFormData();
    // The log flag is copied and both action logs are emptied on every load, even when there are
    // no panels to fill.
    FToc->SetLogActions(FSaveLog);
    FToc->DefaultActionLog()->Clear();
    FToc->OtherActionLog()->Clear();
    TXITocPanels* P = Panels();
    if (!P)
        return;
    if (FGlyphSkinData) {
        // Bound by object, so no skin change looks "GlyphGroup" up again.
        P->GlyphGroup()->SetSkinDataName(String());
        P->GlyphGroup()->SetSkinData(FGlyphSkinData);
    }
    // The panels are the dialog's (through its frame): they go with it.
    FillTocPanels(
        P, FToc.get(), FGroups.get(),
        [this](TObject* Sender, TXTocItem* Item, TXTocActionItem* Action) { DoTocAction(Sender, Item, Action); },
        [this](TObject*) { DoItemHide(FToc->HiddenNames()->Count()); }, FShowGroups);
    // The frame hears of the filled table last, for example so the multiple frame can show its
    // hidden count.
    if (TXTocFre* Frame = TocFrame())
        Frame->TocShown(FToc.get());
}

Integer TXCustomTocDialog::ShowModalForm()
{
    if (!FShowEmpty) {
        TLifeWatch Watch(FLife);
        LoadFormDataIfNeeded();
        // Loading may run handlers that free the dialog; in that case 2 is returned without
        // touching it.
        if (Watch.Freed())
            return 2;
        TXITocPanels* P = Panels();
        if (!P || P->Groups()->Count() == 0) {
            // The message shows only when both a text and MessageBoxProc are set; 2 is returned
            // either way.
            if (!FEmptyMessage.empty() && MessageBoxProc)
                MessageBoxProc(FEmptyMessage, Application ? Application->Title() : String(),
                    TXMessageIcon(IDI_APPLICATION), 1, TXCmdOK::StaticClass());
            return 2;
        }
        // Filled again once the frame is on the form: descriptions render
        // only on a window.
        InvalidateFormData();
    }
    return inherited::ShowModalForm();
}

void TXCustomTocDialog::DoShow()
{
    inherited::DoShow();
    if (TXTocFre* Frame = TocFrame(); Frame && Frame->TocBox() && Form()) {
        Frame->TocBox()->Realign();
        Frame->TocBox()->UpdateLayout();
        // At 144 dpi some children of a scaled frame kept no paint of their
        // own from the moves before the first show: the whole form paints.
        RedrawWindow(Form()->Handle(), nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
    }
}

void TXCustomTocDialog::DoItemHide(Integer HiddenCount)
{
    // OnItemHide may free the dialog or reassign the event. The call therefore goes through a
    // copy, and the frame is refreshed only if the dialog still lives.
    TLifeWatch Watch(FLife);
    if (OnItemHide) {
        const TXTocItemHideEvent Call = OnItemHide;
        Call(this, HiddenCount);
    }
    if (!Watch.Freed())
        if (TXTocFre* Frame = TocFrame())
            Frame->TocShown(FToc.get());
}

void TXCustomTocDialog::DoTocAction(TObject* Sender, TXTocItem* Item, TXTocActionItem* Action)
{
    // Called through a copy so the handler may reassign OnTocAction while it runs.
    if (OnTocAction) {
        const TXTocActionEvent Call = OnTocAction;
        Call(Sender, Item, Action);
    }
}
