// The last page: the folder the files were restored to, opened with the
// desktop (xdg-open) by its link or Open Folder; below it the language's
// "Finish" picture.
#pragma once
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Composer.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "sorvane/wizard/XDR.Frames.h"

inline constexpr Cardinal wFilesSavedTo = 2181043594u;
inline constexpr Cardinal wOpenFolder = 2164264770u;

class TXDRFinishFrm : public TXCustomDRFrame {
    X_CLASS(TXDRFinishFrm, TXCustomDRFrame)
public:
    void Create(TComponent* AOwner) override;
    void AfterConstruction() override;
    void LanguageChanged() override;
    // A folder aspect shows its folder.
    void ProcessInitDataNotification(IXNotification* Msg) override;

    void OpenFolderBtnClick(TObject* Sender);
    // Opens the engine's finish link when it has one.
    void XContainedImage1Click(TObject* Sender);

    TXGroupBox* GroupBox2() const { return FGroupBox2; }
    TXImage* FinishImage() const { return FFinishImage; }
    TXLinkLabel* FolderLink() const { return FFolderLink; }
    // How many files the restore wrote and how many it could not.
    TXLabel* CountLabel() const { return FCountLabel; }
    TXButton* OpenFolderBtn() const { return FOpenFolderBtn; }
    TXPanel* ComposablePanel() const { return FComposablePanel; }
    TXContainedImage* XContainedImage1() const { return FXContainedImage1; }

private:
    TXGroupBox* FGroupBox2 = nullptr;
    TXImage* FFinishImage = nullptr;
    TXLinkLabel* FFolderLink = nullptr;
    TXLabel* FCountLabel = nullptr;
    TXButton* FOpenFolderBtn = nullptr;
    TXPanel* FComposablePanel = nullptr;
    TXContainedImage* FXContainedImage1 = nullptr;
    TXComposer* FXComposer = nullptr;

    void LoadFinishPicture();
};
