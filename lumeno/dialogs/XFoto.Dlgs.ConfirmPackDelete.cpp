/*
 * Builds and lays out the question shown before a picture pack is deleted. The caller fills the
 * options' image collection before the dialog runs. ReadOptions then puts one stretched image per
 * collection item into a flow panel under the message, and sizes that panel and the frame to the
 * number of rows. The dialog class ties this frame to a plain form and a Delete/Cancel action
 * frame, and takes its caption from the Delete word.
 */
#include "lumeno/dialogs/XFoto.Dlgs.ConfirmPackDelete.h"
#include "framework/core/XSpark.App.h"
#include "framework/forms/XActFrm.h"
#include "framework/forms/XSpark.VCL.Forms.h"
#include "framework/graphics/XExtCtrls.FlowPanel.h"
#include "framework/graphics/XSpark.Skin.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "lumeno/dialogs/XFoto.Dlgs.Layout.h"
#include "lumeno/dialogs/XFoto.Dlgs.Words.h"

X_REGISTER_CLASS(TXFotoConfirmPackDeleteDialogOptions)
X_REGISTER_CLASS(TXFotoConfirmPackDeleteDialogData)
X_REGISTER_CLASS(TXFotoConfirmPackDeleteFrm)
X_REGISTER_CLASS(TXFotoConfirmPackDeleteDialog)

namespace FW = FotoDlgWords;
using FotoDlgLayout::Place;

namespace {

// The design at 96 dpi.
constexpr Integer DelFrameWidth = 504, DelFramePadding = 6, DelMsgHeight = 48;
// A thumbnail takes 98 x 68 with its margins of 3; five fit in a row.
constexpr Integer DelThnWidth = 92, DelThnHeight = 62, DelThnMargin = 3, DelRowHeight = 68, DelPerRow = 5;

}

void TXFotoConfirmPackDeleteDialogOptions::Create(TComponent* AOwner)
{
    // The collection is made with no owner and held by FImages, so it exists before the base
    // Create runs.
    FImages.reset(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
    inherited::Create(AOwner);
}

// ---- the frame ----

void TXFotoConfirmPackDeleteFrm::InitFrame()
{
    inherited::InitFrame();
    // These are design sizes at 96 dpi; ReadOptions later resizes the panels, label and frame with
    // ScaleToDPI.
    SetBounds(0, 0, DelFrameWidth, 130);
    FMsgPanel = Place<TXSkinPanel>(this, this, DelFramePadding, DelFramePadding, DelFrameWidth - 2 * DelFramePadding,
        DelMsgHeight);
    FMsgPanel->SetAnchors({ akLeft, akTop, akRight });
    FMsgPanel->SetBevelOuter(bvNone);
    FQuestionImage = Place<TXImage>(this, FMsgPanel, 8, 8, 32, 32);
    FQuestionImage->SetBevelStyle(bvNone);
    FMsgLabel = Place<TXLabel>(this, FMsgPanel, 52, 9, DelFrameWidth - 2 * DelFramePadding - 60, 30);
    FMsgLabel->SetAutoSize(false);
    FMsgLabel->SetWordWrap(true);
    FThnPanel = Place<TXFlowPanel>(this, this, DelFramePadding, DelFramePadding + DelMsgHeight,
        DelFrameWidth - 2 * DelFramePadding, DelRowHeight);
    FThnPanel->SetAnchors({ akLeft, akTop, akRight });
    FThnPanel->SetBevelOuter(bvNone);
    FThnPanel->SetCaption({});
}

void TXFotoConfirmPackDeleteFrm::ReadOptions(TXFotoConfirmPackDeleteDialogOptions* Options)
{
    // Nothing happens without options, or before InitFrame has built the panels.
    if (!Options || !FThnPanel)
        return;
    const auto S = [](Integer V) { return ScaleToDPI(V); };
    SetAlign(alNone);
    FQuestionImage->SetImageSize(S(32));
    if (TXImageCollection* Warning = SkinWarningImages())
        FQuestionImage->AssignBestImage(Warning);
    // Laid out afresh on every run: the old thumbnails go.
    for (TXImage* Old : FThumbnails)
        Old->Free();
    FThumbnails.clear();
    if (FSpacer)
        FSpacer->Free();
    FSpacer = nullptr;

    TXImageCollection* Images = Options->Images();
    const Integer N = Images->Count();
    FMsgLabel->SetCaption(LgWord(N == 1 ? FW::wDeleteOne : FW::wDeleteMany));
    // Rows of five; four or fewer share one row with a spacer under the
    // message's left edge.
    const Integer Rows = N > 4 ? (N + DelPerRow - 1) / DelPerRow : 1;
    // At 96 dpi, 3 pictures give 1 row and 68 pixels, and 7 give (7 + 4) / 5 = 2 rows and 136
    // pixels. An empty collection still keeps one row.
    const Integer PanelHeight = S(Rows * DelRowHeight);
    FThnPanel->SetHorzSpacing(S(2 * DelThnMargin));
    FThnPanel->SetVertSpacing(S(2 * DelThnMargin));
    // Each thumbnail's margins become the spacing after it: five to a row
    // at any scale.
    FThnPanel->Padding()->SetLeft(0);
    FThnPanel->Padding()->SetTop(0);
    // A single picture narrows the frame to 320 scaled pixels, and the widths set below follow
    // from Width().
    if (N == 1)
        SetWidth(S(320));
    if (N <= 4) {
        FSpacer = New<TXImage>(this);
        FSpacer->SetAutoSize(false);
        FSpacer->SetBevelStyle(bvNone);
        // The width reaches to the label's current left plus 2, so the pictures start under the
        // message text.
        FSpacer->SetBounds(0, 0, FMsgLabel->Left() + S(2), S(DelThnHeight));
        FSpacer->SetParent(FThnPanel);
    }
    for (Integer I = 0; I < N; ++I) {
        auto* Thumb = New<TXImage>(this);
        Thumb->SetAutoSize(false);
        Thumb->SetBevelStyle(bvLowered);
        Thumb->SetPosition(ipStretch);
        Thumb->SetBounds(0, 0, S(DelThnWidth), S(DelThnHeight));
        Thumb->AssignImageItem(Images->Items(I));
        Thumb->SetParent(FThnPanel);
        FThumbnails.push_back(Thumb);
    }
    // The panel and message widths are recomputed from the final frame width, which a single
    // picture may have narrowed.
    FThnPanel->SetWidth(Width() - S(2 * DelFramePadding));
    FMsgPanel->SetWidth(Width() - S(2 * DelFramePadding));
    FMsgLabel->SetBounds(S(52), S(9), FMsgPanel->Width() - S(60), S(34));
    FThnPanel->SetHeight(PanelHeight);
    // The frame's height is the message panel plus the rows plus the top and bottom padding.
    SetHeight(FMsgPanel->Height() + PanelHeight + S(2 * DelFramePadding));
}

// ---- the dialog ----

void TXFotoConfirmPackDeleteDialog::InitDialog()
{
    TBase::InitDialog();
    // A plain form holds the frame, with the Delete and Cancel buttons of the action frame below
    // it.
    SetFormClass(TXCustomForm::StaticClass());
    SetContentFrameClass(TXFotoConfirmPackDeleteFrm::StaticClass());
    SetActionFrameClass(TXActDeleteCancelFrm::StaticClass());
}

void TXFotoConfirmPackDeleteDialog::LanguageChanged()
{
    TBase::LanguageChanged();
    FormOptions()->SetCaption(LgWord(FW::wDelete));
}
