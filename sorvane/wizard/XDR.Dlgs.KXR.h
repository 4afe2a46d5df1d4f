// The recovery program's one window: the header band on top, the page the
// wizard shows in the middle and the command bar below (About, the share
// bar, the mode choice, Back, Next, Cancel, Help). The window knows nothing
// of the wizard: its buttons broadcast actions, and it shows what the page
// gear's header, button and control aspects tell it:
//
//     auto* Window = New<TXKXRFrm>(Application);
//     Window->SetEngine(Engine);
//     Window->SubscribeWizardAspects(PageGear);
//     PageGear->SetHost(IPtr<IXWizardHost<TWinControl>>(Window));
#pragma once
#include "framework/forms/XSpark.Dlgs.h"
#include "framework/forms/XSpark.VCL.Forms.h"
#include "framework/forms/XSpark.VCL.Wiz.h"
#include "framework/forms/XSpark.Wiz.Pages.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Composer.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include <optional>

class TXDREngine;

// The name of the skin's compose method that fills the command bar.
inline constexpr const Char* MainComposeMethod = u"Main";

// Language texts of the window.
inline constexpr Cardinal wAboutButton = 0x81008CFEu;
inline constexpr Cardinal wHelpButton = 0x81007E5Au;

class TXKXRFrm : public TXCustomForm, public IXWizardHost<TWinControl> {
    X_CLASS(TXKXRFrm, TXCustomForm)
    X_INTERFACES(TXKXRFrm, IXWizardHost<TWinControl>)
    X_FORWARD_IINTERFACE(TXCustomForm)
public:
    // Client 624 × 448 at the screen's centre; only Help and About show.
    void Create(TComponent* AOwner) override;
    // Scaled to the screen's resolution, then fitted to its work area.
    void InitForm() override;
    void LanguageChanged() override;
    // Width x Height, or as much of it as the work area of the window's
    // screen holds with the window manager's frame around it (the least
    // size yields too, and the page lays out in what fits); moved only when
    // it would reach out of the work area, then centred in it.
    void FitNormalSize(Integer Width, Integer Height);
    // Maximised; the place the normal window had is kept for ShowNormal.
    void Maximise();
    // Normal again at Width x Height (fitted as FitNormalSize fits it),
    // where it stood before it was maximised: the window manager gives a
    // restored window its place back only later, and meanwhile the window
    // stands at the maximised corner.
    void ShowNormal(Integer Width, Integer Height);
    // A drop shadow under any skin but "Windows" (the window manager's to
    // draw on X11).
    void CreateParams(TCreateParams& Params) override;

    TXDREngine* Engine() const { return FEngine; }
    // Also composes the command bar's share bar: the skin's "Main"
    // compose method, when the engine's skin has one.
    void SetEngine(TXDREngine* Value);
    // Runs the engine skin's "Main" compose method on the window's composer
    // (into ComposerPanel) in place of what it composed before.
    void ComposeMain();
    // The header, button and control aspects of the page gear.
    void SubscribeWizardAspects(IXObservable* PageGear);
    // The band's pictures: "tile" and "top" of the skin's "ImagesBox".
    void LoadBandImages();

    // IXWizardHost: the pages fill the main panel.
    TWinControl* GetHostControl() override { return FMainPanel; }
    IXObservable* GetHostObservable() override { return GetObservable(); }

    TXPanel* CommandPanel() const { return FCommandPanel; }
    TXButton* BackBtn() const { return FBackBtn; }
    TXButton* NextBtn() const { return FNextBtn; }
    TXButton* CancelBtn() const { return FCancelBtn; }
    TXButton* HelpBtn() const { return FHelpBtn; }
    TXButton* AboutBtn() const { return FAboutBtn; }
    TXWizTopPanel* TopPanel() const { return FTopPanel; }
    TXPanel* MainPanel() const { return FMainPanel; }
    TXPanel* ComposerPanel() const { return FComposerPanel; }
    TXComposer* Composer() const { return FComposer; }
    TComboBox* ModeComboBox() const { return FModeComboBox; }

    void ModeComboBoxChange(TObject* Sender);
    void BackBtnClick(TObject* Sender);
    void NextBtnClick(TObject* Sender);
    // Cancel with a veto: a request first, the action only when nobody
    // refused it.
    void CancelBtnClick(TObject* Sender);
    void HelpBtnClick(TObject* Sender);
    void AboutBtnClick(TObject* Sender);

    void HeaderShown(IXNotification* Notification);
    void HeaderHidden(IXNotification* Notification);
    void HeaderChanged(IXNotification* Notification);
    void ControlChanged(IXNotification* Notification);
    void ProgressChanged(IXNotification* Notification);
    // A page was shown: FocusPage.
    void PageShown(IXNotification* Notification);
    // The focus for the page shown, as wizards give it: the page's first
    // control that takes the focus (of radio buttons the checked one),
    // else Next, else, on a page without Next, its last button (Finish,
    // Exit, Stop). A Next the page disabled while it had the focus never
    // leaves the focus on Cancel, where Enter would go back to the start;
    // Enter presses Next wherever the focus is but on another button.
    void FocusPage();

private:
    TXDREngine* FEngine = nullptr; // borrowed
    TXPanel* FCommandPanel = nullptr;
    TBevel* FBevel1 = nullptr;
    TXButton* FBackBtn = nullptr;
    TXButton* FNextBtn = nullptr;
    TXButton* FCancelBtn = nullptr;
    TXButton* FHelpBtn = nullptr;
    TXButton* FAboutBtn = nullptr;
    TXWizTopPanel* FTopPanel = nullptr;
    TXPanel* FMainPanel = nullptr;
    TXComposer* FComposer = nullptr;
    TXPanel* FComposerPanel = nullptr;
    TComboBox* FModeComboBox = nullptr;
    IPtr<IXObserverKeeper> FProgressKeeper;
    std::vector<IPtr<IXObserverKeeper>> FWizardKeepers;
    // Where the normal window's client stood when it was maximised.
    std::optional<TPoint> FNormalOrigin;

    TXButton* AddButton(const String& Name, const String& Caption, Integer Left, bool Right);
    // Broadcasts Aspect on the window's own observers.
    void Tell(TXCustomAspect* Aspect);
    // A bar narrower than designed (a small screen) drops the share buttons
    // where they would meet the buttons on the right, and the mode box
    // takes their place.
    void ArrangeCommandBar();
};

// The dialog object of the window: it makes the window at once (the first
// form of the program, so its main form), keeps it until it goes, and gives
// it the engine. Its options and data are plain ones of its own.
class TXKXRDialog : public XSpark::Dlgs::TXDialog<XSpark::Dlgs::TXDialogData, XSpark::Dlgs::TXDialogData, TXKXRFrm> {
    using TBase = XSpark::Dlgs::TXDialog<XSpark::Dlgs::TXDialogData, XSpark::Dlgs::TXDialogData, TXKXRFrm>;
    X_CLASS(TXKXRDialog, TBase)
public:
    using TBase::Create;
    virtual void Create(TComponent* AOwner, TXDREngine* AEngine);

    TXDREngine* Engine() const { return FEngine; }

    // Options and data; the window is made with the dialog, not per show.
    void InitDialog() override;
    // The window, owned by the application, on the engine.
    void CreateForm() override;

private:
    TXDREngine* FEngine = nullptr; // borrowed
};
