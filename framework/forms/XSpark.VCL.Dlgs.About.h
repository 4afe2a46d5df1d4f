// The about dialog: the program's icon, title and version in a group box,
// a "Check for Updates" button (shown on request) and "Close":
//
//     auto* About = New<TXAboutDialog>(DataModule);
//     About->Options()->ShowUpdates = true;
//     About->Execute();
//
// The updates button posts the action -210 on the application engine;
// the program answers it with its update check.
#pragma once
#include "framework/forms/XSpark.Dlgs.h"
#include "framework/forms/XSpark.VCL.Forms.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Composer.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Panels.h"

class TXImageObject;

// The action the updates button posts.
constexpr Integer xaCheckForUpdates = -210;

class TXCustomAboutProductOptions : public XSpark::Dlgs::TXDialogData {
    X_CLASS(TXCustomAboutProductOptions, XSpark::Dlgs::TXDialogData)
public:
    // The picture to show; none here.
    virtual TXImageObject* GetIcon() { return nullptr; }
};

class TXAboutProductOptions : public TXCustomAboutProductOptions {
    X_CLASS(TXAboutProductOptions, TXCustomAboutProductOptions)
public:
    // The application skin's first image; above 96 dpi its
    // "Application48" when it has one.
    TXImageObject* GetIcon() override;
};

// Composes the product text in place of the default one.
struct IXAboutComposer {
    virtual ~IXAboutComposer() = default;
    virtual void Compose(IXComposer* Composer) = 0;
};

class TXAboutDialogOptions : public XSpark::Dlgs::TXDialogData {
    X_CLASS(TXAboutDialogOptions, XSpark::Dlgs::TXDialogData)
public:
    void Create(TComponent* AOwner) override;
    TXAboutProductOptions* ProductOptions() const { return FProductOptions.get(); }
    bool ShowUpdates = false;
    IXAboutComposer* Composer = nullptr; // borrowed

private:
    TOwnedPtr<TXAboutProductOptions> FProductOptions;
};

class TXAboutProductFrm : public TXCustomFrame {
    X_CLASS(TXAboutProductFrm, TXCustomFrame)
public:
    // 360 x 80: the group box with the icon at (12, 20).
    void Create(TComponent* AOwner) override;
    void InitFrame() override;

    TXGroupBox* GroupBox1() const { return FGroupBox; }
    TXContainedImage* ProgramIcon() const { return FProgramIcon; }
    TXComposer* ProductComposer() const { return FComposer; }

private:
    TXGroupBox* FGroupBox = nullptr;
    TXContainedImage* FProgramIcon = nullptr;
    TXComposer* FComposer = nullptr;
};

class TXAboutFrm : public TXCustomForm, public IXOptionsReader<TXAboutDialogOptions*> {
    X_CLASS(TXAboutFrm, TXCustomForm)
    X_INTERFACES(TXAboutFrm, IXOptionsReader<TXAboutDialogOptions*>)
    X_FORWARD_IINTERFACE(TXCustomForm)
public:
    // A dialog frame, 360 wide, the button row at the bottom.
    void Create(TComponent* AOwner) override;
    // The product frame, scaled to the screen; a 48-pixel icon above 96 dpi.
    void InitForm() override;
    void LanguageChanged() override;
    void ReadOptions(TXAboutDialogOptions* Options) override;

    TXAboutProductFrm* ProductFrame() const { return FProduct; }
    TXPanel* ActionPanel() const { return FActionPanel; }
    TXButton* UpdatesBtn() const { return FUpdatesBtn; }
    TXButton* CloseBtn() const { return FCloseBtn; }

    void UpdatesBtnClick(TObject* Sender);

private:
    TXAboutProductFrm* FProduct = nullptr;
    TXPanel* FActionPanel = nullptr;
    TXButton* FUpdatesBtn = nullptr;
    TXButton* FCloseBtn = nullptr;

    // The buttons along the row: Close on the right, the updates button
    // filling the rest.
    void PlaceButtons();
};

class TXAboutDialog : public XSpark::Dlgs::TXDialog<TXAboutDialogOptions, XSpark::Dlgs::TXDialogData, TXAboutFrm> {
    using TBase = XSpark::Dlgs::TXDialog<TXAboutDialogOptions, XSpark::Dlgs::TXDialogData, TXAboutFrm>;
    X_CLASS(TXAboutDialog, TBase)
public:
    void InitDialog() override;
};
