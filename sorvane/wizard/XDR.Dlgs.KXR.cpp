#include "sorvane/wizard/XDR.Dlgs.KXR.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSpark.Skin.h"
#include "framework/graphics/XSpark.VCL.Skins.h"
#include "sorvane/engine/XDR.Engine.h"
#include "sorvane/wizard/XDR.Skin.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/WindowPlacement.h"
#include <algorithm>

X_REGISTER_CLASS(TXKXRFrm)
X_REGISTER_CLASS(TXKXRDialog)

namespace {

// Where the command bar's composition starts, at 96 dots per inch.
constexpr Integer ComposerSpacing = 4;
// The least client size at 96 dots per inch: designed as 640 x 480 with a
// sizable window's frame (16 x 32), which the window manager draws outside
// our window.
constexpr Integer LeastClientWidth = 640 - 16, LeastClientHeight = 480 - 32;
// The command bar's places at 96 dots per inch, in a bar of the least
// width: the buttons on the right from their left edge, the share bar and
// the mode box.
constexpr Integer BackLeft = 294, NextLeft = 375, CancelLeft = 458, HelpLeft = 541;
constexpr Integer ComposerLeft = 89, ComposerWidth = 114, ModeLeft = 205;

// Control and the controls that hold it, up to Top, are visible and
// enabled: it takes the focus once Top shows.
bool ShownIn(TWinControl* Control, TWinControl* Top)
{
    for (TWinControl* C = Control; C && C != Top; C = C->Parent())
        if (!C->Visible() || !C->Enabled())
            return false;
    return true;
}

// A copy of the skin's picture Name of "ImagesBox"; null when it has none
// or it does not decode.
TOwnedPtr<TGraphic> SkinPicture(const String& Name)
{
    TXImageCollection* Images = SkinImagesByName(u"ImagesBox");
    auto* Item = Images ? static_cast<TXImageItem*>(Images->FindByName(Name)) : nullptr;
    if (!Item || !Item->ImageData())
        return nullptr;
    try {
        return TOwnedPtr<TGraphic>(Item->ImageData()->ToGraphic());
    } catch (const Exception&) { // a picture that does not decode is left out
        return nullptr;
    }
}

}

TXButton* TXKXRFrm::AddButton(const String& Name, const String& Caption, Integer Left, bool Right)
{
    auto* B = New<TXButton>(this);
    B->SetName(Name);
    B->SetCaption(Caption);
    B->SetBounds(Left, 5, 75, 23);
    if (Right)
        B->SetAnchors({ akTop, akRight });
    B->SetParent(FCommandPanel);
    return B;
}

void TXKXRFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetPosition(poScreenCenter);
    TForm::SetClientSize(LeastClientWidth, LeastClientHeight);
    Constraints()->SetMinWidth(LeastClientWidth);
    Constraints()->SetMinHeight(LeastClientHeight);
    FCommandPanel = New<TXPanel>(this);
    FCommandPanel->SetName(u"CommandPanel");
    FCommandPanel->SetBevelOuter(bvNone);
    FCommandPanel->SetHeight(32);
    FCommandPanel->SetAlign(alBottom);
    FCommandPanel->SetParent(this);
    FBevel1 = New<TBevel>(this);
    FBevel1->SetShape(bsTopLine);
    FBevel1->SetHeight(4);
    FBevel1->SetAlign(alTop);
    FBevel1->SetParent(FCommandPanel);
    FBackBtn = AddButton(u"BackBtn", u"< Back", BackLeft, true);
    FNextBtn = AddButton(u"NextBtn", u"&Next >", NextLeft, true);
    FNextBtn->SetDefault(true);
    FCancelBtn = AddButton(u"CancelBtn", u"Cancel", CancelLeft, true);
    FCancelBtn->SetCancel(true);
    FHelpBtn = AddButton(u"HelpBtn", u"Help", HelpLeft, true);
    FAboutBtn = AddButton(u"AboutBtn", u"About", 8, false);
    for (TXButton* B : { FBackBtn, FNextBtn, FCancelBtn })
        B->SetVisible(false);
    FBackBtn->OnClick = [this](TObject* Sender) { BackBtnClick(Sender); };
    FNextBtn->OnClick = [this](TObject* Sender) { NextBtnClick(Sender); };
    FCancelBtn->OnClick = [this](TObject* Sender) { CancelBtnClick(Sender); };
    FHelpBtn->OnClick = [this](TObject* Sender) { HelpBtnClick(Sender); };
    FAboutBtn->OnClick = [this](TObject* Sender) { AboutBtnClick(Sender); };

    FTopPanel = New<TXWizTopPanel>(this);
    FTopPanel->SetParent(this);
    FTopPanel->SetPageCaption(u"SubLabel");
    FMainPanel = New<TXPanel>(this);
    FMainPanel->SetName(u"MainPanel");
    FMainPanel->SetBevelOuter(bvNone);
    FMainPanel->SetAlign(alClient);
    FMainPanel->SetParent(this);

    FComposerPanel = New<TXPanel>(this);
    FComposerPanel->SetName(u"ComposerPanel");
    FComposerPanel->SetBevelOuter(bvNone);
    // Ends where the mode box begins (the share bar's four buttons take
    // 112 pixels): at 200 wide it lay under the box.
    FComposerPanel->SetBounds(ComposerLeft, 1, ComposerWidth, 30);
    FComposerPanel->SetParent(FCommandPanel);
    FComposer = New<TXComposer>(this);
    FComposer->BeginCompose(FComposerPanel, { ScaleToDPI(ComposerSpacing), ScaleToDPI(ComposerSpacing) }, 0);
    FModeComboBox = New<TComboBox>(this);
    FModeComboBox->SetName(u"ModeComboBox");
    FModeComboBox->SetStyle(csDropDownList);
    // From the share bar to Next, in Back's stead (the welcome page shows
    // it without Back): at 150 "Typical (easy recovery)" was cut short.
    FModeComboBox->SetBounds(ModeLeft, 5, 166, 21);
    FModeComboBox->Items()->Add(u"Typical (easy recovery)");
    FModeComboBox->Items()->Add(u"Advanced mode");
    FModeComboBox->SetItemIndex(0);
    FModeComboBox->SetVisible(false);
    FModeComboBox->OnChange = [this](TObject* Sender) { ModeComboBoxChange(Sender); };
    FModeComboBox->SetParent(FCommandPanel);
    FCommandPanel->OnResize = [this](TObject*) { ArrangeCommandBar(); };
}

void TXKXRFrm::InitForm()
{
    inherited::InitForm();
    if (Screen && Screen->PixelsPerInch() != 96)
        ScaleBy(Screen->PixelsPerInch(), 96);
    SetFont(SharedFonts(0));
    // A box is as high as its items, which scaling leaves at 96 dots per
    // inch: it stands as high as the buttons beside it.
    FModeComboBox->SetItemHeight(std::max(FNextBtn->Height() - 6, 1));
    FModeComboBox->SetTop(FNextBtn->Top());
    FitNormalSize(Width(), Height());
    ArrangeCommandBar();
}

void TXKXRFrm::ArrangeCommandBar()
{
    // The buttons on the right keep their distance from the bar's right
    // edge (their anchors move them only after the bar's resize is told).
    const Integer Width = FCommandPanel->ClientWidth();
    Integer Right = Width;
    const std::pair<TXButton*, Integer> Buttons[] = { { FBackBtn, BackLeft }, { FNextBtn, NextLeft },
        { FCancelBtn, CancelLeft }, { FHelpBtn, HelpLeft } };
    for (const auto& [Button, Left] : Buttons)
        if (Button->Visible())
            Right = std::min(Right, Width - ScaleToDPI(LeastClientWidth - Left));
    const bool Share = FModeComboBox->Visible() ? ScaleToDPI(ModeLeft) + FModeComboBox->Width() <= Right
                                                : ScaleToDPI(ComposerLeft + ComposerWidth) <= Right;
    FComposerPanel->SetVisible(Share);
    FModeComboBox->SetLeft(ScaleToDPI(Share ? ModeLeft : ComposerLeft));
}

void TXKXRFrm::FitNormalSize(Integer Width, Integer Height)
{
    TMonitor* Monitor = this->Monitor();
    const TRect Area = Monitor ? Monitor->WorkareaRect() : TRect {};
    if (Area.IsEmpty()) {
        SetBounds(Left(), Top(), Width, Height);
        return;
    }
    // Known once the window manager framed the window; none before.
    const RECT Frame = HandleAllocated() ? GetWindowFrameExtents(Handle()) : RECT {};
    const Integer RoomWidth = Area.Width() - Frame.left - Frame.right;
    const Integer RoomHeight = Area.Height() - Frame.top - Frame.bottom;
    Constraints()->SetMinWidth(std::min(ScaleToDPI(LeastClientWidth), RoomWidth));
    Constraints()->SetMinHeight(std::min(ScaleToDPI(LeastClientHeight), RoomHeight));
    Width = std::min(Width, RoomWidth);
    Height = std::min(Height, RoomHeight);
    // The window manager puts the frame's corner where a framed window is
    // placed (and tells where the window itself went): the window stays
    // where it is when it fits, else the frame is centred, and with it the
    // window.
    const TPoint Client = FNormalOrigin ? *FNormalOrigin
        : HandleAllocated()             ? ClientOrigin()
                                        : TPoint { Left(), Top() };
    const TRect Outer { Client.X - Frame.left, Client.Y - Frame.top, Client.X + Width + Frame.right,
        Client.Y + Height + Frame.bottom };
    if (Outer.Left >= Area.Left && Outer.Top >= Area.Top && Outer.Right <= Area.Right && Outer.Bottom <= Area.Bottom) {
        SetBounds(Outer.Left, Outer.Top, Width, Height);
        return;
    }
    SetBounds(Area.Left + (RoomWidth - Width) / 2, Area.Top + (RoomHeight - Height) / 2, Width, Height);
}

void TXKXRFrm::Maximise()
{
    if (WindowState() == wsNormal)
        FNormalOrigin = HandleAllocated() ? ClientOrigin() : TPoint { Left(), Top() };
    SetWindowState(wsMaximized);
}

void TXKXRFrm::ShowNormal(Integer Width, Integer Height)
{
    if (WindowState() != wsMaximized)
        FNormalOrigin.reset();
    SetWindowState(wsNormal);
    FitNormalSize(Width, Height);
    FNormalOrigin.reset();
}

void TXKXRFrm::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    const TXQVSkinEngine* Skins = QVSkinEngine();
    const XSpark::VCL::Skins::TXSkin* Current = Skins ? Skins->CurrentSkin() : nullptr;
    if (!Current || Current->SkinName() != u"Windows")
        Params.WindowClass.style |= CS_DROPSHADOW;
}

void TXKXRFrm::LanguageChanged()
{
    inherited::LanguageChanged();
    if (Application)
        TForm::SetCaption(Application->Title());
    if (const String T = LgWord(wAboutButton); !T.empty())
        FAboutBtn->SetCaption(T);
    if (const String T = LgWord(wHelpButton); !T.empty())
        FHelpBtn->SetCaption(T);
}

void TXKXRFrm::SetEngine(TXDREngine* Value)
{
    FProgressKeeper = nullptr;
    FEngine = Value;
    if (FEngine && FEngine->ViewGear)
        FEngine->ViewGear->SubscribeKeeper(TXProgressChangedAspect::StaticClass(), FProgressKeeper, TXKeeperCallback(),
            TXNotificationHandler::Of<&TXKXRFrm::ProgressChanged>(this));
    ComposeMain();
}

void TXKXRFrm::ComposeMain()
{
    FComposer->BeginCompose();
    if (FEngine && FEngine->ViewGear)
        if (const TXComposeMethod Main = SkinComposeMethod(FEngine->ViewGear->Skin, MainComposeMethod))
            Main->Compose(FComposer);
}

void TXKXRFrm::SubscribeWizardAspects(IXObservable* PageGear)
{
    FWizardKeepers.clear();
    if (!PageGear)
        return;
    auto Keep = [&](TClass Class, const TXNotificationHandler& Handler) {
        FWizardKeepers.emplace_back();
        PageGear->SubscribeKeeper(Class, FWizardKeepers.back(), TXKeeperCallback(), Handler);
    };
    Keep(TXWizardHeaderShowAspect::StaticClass(), TXNotificationHandler::Of<&TXKXRFrm::HeaderShown>(this));
    Keep(TXWizardHeaderHideAspect::StaticClass(), TXNotificationHandler::Of<&TXKXRFrm::HeaderHidden>(this));
    Keep(TXWizardHeaderChangedAspect::StaticClass(), TXNotificationHandler::Of<&TXKXRFrm::HeaderChanged>(this));
    Keep(TXWizardControlChangedAspect::StaticClass(), TXNotificationHandler::Of<&TXKXRFrm::ControlChanged>(this));
    Keep(TXWizardPageChangedAspect::StaticClass(), TXNotificationHandler::Of<&TXKXRFrm::PageShown>(this));
}

void TXKXRFrm::LoadBandImages()
{
    TOwnedPtr<TGraphic> Tile = SkinPicture(u"tile");
    TOwnedPtr<TGraphic> Top = SkinPicture(u"top");
    FTopPanel->SetBandPictures(Tile.get(), Top.get());
}

void TXKXRFrm::Tell(TXCustomAspect* Aspect)
{
    GetObservable()->Broadcast(NewNotification(Aspect).Get());
}

void TXKXRFrm::ModeComboBoxChange(TObject* Sender)
{
    if (FEngine && FEngine->DataGear)
        FEngine->DataGear->Advanced = FModeComboBox->ItemIndex() != 0;
}

void TXKXRFrm::BackBtnClick(TObject* Sender)
{
    Tell(New<TXActionPreviousAspect>());
}

void TXKXRFrm::NextBtnClick(TObject* Sender)
{
    Tell(New<TXActionNextAspect>());
}

void TXKXRFrm::CancelBtnClick(TObject* Sender)
{
    RequestCancel(GetObservable(), 0);
}

void TXKXRFrm::HelpBtnClick(TObject* Sender)
{
    if (TXAppEngine* App = GetAppEngine())
        App->Broadcast(NewNotification(New<TXActionHelpAspect>()).Get());
}

void TXKXRFrm::AboutBtnClick(TObject* Sender)
{
    if (TXAppEngine* App = GetAppEngine())
        App->Broadcast(NewNotification(New<TXActionAboutAspect>()).Get());
}

void TXKXRFrm::HeaderShown(IXNotification* Notification)
{
    FTopPanel->SetVisible(true);
}

void TXKXRFrm::HeaderHidden(IXNotification* Notification)
{
    FTopPanel->SetVisible(false);
}

void TXKXRFrm::HeaderChanged(IXNotification* Notification)
{
    auto* Header = DynamicCast<TXWizardHeaderChangedAspect>(Notification ? Notification->GetAspect() : nullptr);
    if (!Header)
        return;
    // Each page's operation starts its bar empty, also when the last
    // operation's final steps came while the bar was hidden.
    FTopPanel->SetProgress(0);
    FTopPanel->SetPageCaption(Header->Caption);
    FTopPanel->SetShowProgress(Header->ShowProgress != 0);
}

void TXKXRFrm::ControlChanged(IXNotification* Notification)
{
    auto* Change = DynamicCast<TXWizardControlChangedAspect>(Notification ? Notification->GetAspect() : nullptr);
    if (!Change)
        return;
    TXButton* Button = nullptr;
    if (DynamicCast<TXWizardPreviousButtonChangedAspect>(Change))
        Button = FBackBtn;
    else if (DynamicCast<TXWizardNextButtonChangedAspect>(Change))
        Button = FNextBtn;
    else if (DynamicCast<TXWizardCancelButtonChangedAspect>(Change))
        Button = FCancelBtn;
    if (Button) {
        Button->SetCaption(Change->Text);
        Button->SetVisible(Change->Visible);
        Button->SetEnabled(Change->Enabled);
    } else if (Change->ControlName == u"Mode") {
        FModeComboBox->SetVisible(Change->Visible);
    }
    ArrangeCommandBar();
}

void TXKXRFrm::PageShown(IXNotification* Notification)
{
    if (DynamicCast<TXWizardPageChangedAspect>(Notification ? Notification->GetAspect() : nullptr))
        FocusPage();
}

void TXKXRFrm::FocusPage()
{
    // Judged within the window, whether it shows yet or not: a page chosen
    // before the window shows takes the focus when it does.
    TWinControl* Target = ShownIn(FMainPanel, this) ? FMainPanel->FirstTabStop() : nullptr;
    // A group of radio buttons is entered at its choice.
    if (auto* Radio = DynamicCast<TRadioButton>(Target); Radio && !Radio->Checked())
        for (Integer I = 0; I < Radio->Parent()->ControlCount(); ++I)
            if (auto* Other = DynamicCast<TRadioButton>(Radio->Parent()->Controls(I));
                Other && Other->Checked() && Other->TabStop() && Other->Visible() && Other->Enabled())
                Target = Other;
    if (!Target && ShownIn(FNextBtn, this))
        Target = FNextBtn;
    if (!Target && !FNextBtn->Visible() && ShownIn(FCancelBtn, this))
        Target = FCancelBtn;
    SetActiveControl(Target);
    // Nothing to take it (a page that waits for a choice it offers no
    // control for): the window keeps the keys, not Cancel.
    if (!Target && Active())
        ::SetFocus(Handle());
}

void TXKXRFrm::ProgressChanged(IXNotification* Notification)
{
    if (auto* Progress = DynamicCast<TXProgressChangedAspect>(Notification ? Notification->GetAspect() : nullptr))
        FTopPanel->SetProgress(Progress->Position);
}

// ---- TXKXRDialog ----

void TXKXRDialog::Create(TComponent* AOwner, TXDREngine* AEngine)
{
    FEngine = AEngine;
    inherited::Create(AOwner);
    // The window lives as long as the dialog: made now, never freed on hiding.
    SetAutoFree(false);
}

void TXKXRDialog::InitDialog()
{
    inherited::InitDialog();
    SetOptions(New<XSpark::Dlgs::TXDialogData>(nullptr));
    SetData(New<XSpark::Dlgs::TXDialogData>(nullptr));
}

void TXKXRDialog::CreateForm()
{
    if (FormObject())
        return;
    if (!AdoptForm(New<TXKXRFrm>(Application)))
        return;
    Form()->SetEngine(FEngine);
}
