// The question before a picture pack is deleted: the pack's thumbnails
// under "delete this pack?", with Delete (6) and Cancel (7).
//
//     auto* Dialog = New<TXFotoConfirmPackDeleteDialog>(Owner);
//     ListPackThumbnails(Header, Dialog->Options()->Images());
//     if (Dialog->Execute() == 6)
//         ... delete the pack ...
#pragma once
#include "framework/forms/XSpark.Dlgs.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "framework/graphics/XMedia.Images.h"
#include <vector>

class TXImage;
class TXLabel;
class TXSkinPanel;
class TXFlowPanel;

class TXFotoConfirmPackDeleteDialogOptions : public XSpark::Dlgs::TXDialogData {
    X_CLASS(TXFotoConfirmPackDeleteDialogOptions, XSpark::Dlgs::TXDialogData)
public:
    void Create(TComponent* AOwner) override;
    // The thumbnails, owned.
    TXImageCollection* Images() const { return FImages.get(); }

private:
    TOwnedPtr<TXImageCollection> FImages;
};

class TXFotoConfirmPackDeleteDialogData : public XSpark::Dlgs::TXDialogData {
    X_CLASS(TXFotoConfirmPackDeleteDialogData, XSpark::Dlgs::TXDialogData)
};

class TXFotoConfirmPackDeleteFrm : public TXCustomFrame, public IXOptionsReader<TXFotoConfirmPackDeleteDialogOptions*> {
    X_CLASS(TXFotoConfirmPackDeleteFrm, TXCustomFrame)
    X_INTERFACES(TXFotoConfirmPackDeleteFrm, IXOptionsReader<TXFotoConfirmPackDeleteDialogOptions*>)
    X_FORWARD_IINTERFACE(TXCustomFrame)
public:
    // 504 x 130 with padding 6.
    void InitFrame() override;
    // Lays the frame out for the options' pictures.
    void ReadOptions(TXFotoConfirmPackDeleteDialogOptions* Options) override;

    TXSkinPanel* MsgPanel() const { return FMsgPanel; }
    TXImage* QuestionImage() const { return FQuestionImage; }
    TXLabel* MsgLabel() const { return FMsgLabel; }
    TXFlowPanel* ThnPanel() const { return FThnPanel; }
    // The spacer (null when none), then the thumbnails.
    TXImage* Spacer() const { return FSpacer; }
    const std::vector<TXImage*>& Thumbnails() const { return FThumbnails; }

private:
    TXSkinPanel* FMsgPanel = nullptr;
    TXImage* FQuestionImage = nullptr;
    TXLabel* FMsgLabel = nullptr;
    TXFlowPanel* FThnPanel = nullptr;
    TXImage* FSpacer = nullptr;
    std::vector<TXImage*> FThumbnails;
};

class TXFotoConfirmPackDeleteDialog : public XSpark::Dlgs::TXFrameDialog<TXFotoConfirmPackDeleteDialogOptions,
                                          TXFotoConfirmPackDeleteDialogData, TWinControl> {
    using TBase = XSpark::Dlgs::TXFrameDialog<TXFotoConfirmPackDeleteDialogOptions, TXFotoConfirmPackDeleteDialogData,
        TWinControl>;
    X_CLASS(TXFotoConfirmPackDeleteDialog, TBase)
public:
    void InitDialog() override;
    // The caption is the Delete button's word.
    void LanguageChanged() override;
};
