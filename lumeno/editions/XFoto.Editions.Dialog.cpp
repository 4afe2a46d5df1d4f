/*
 * Builds the editions dialog: a frame with an update button to the left of the table of contents,
 * inside a TOC dialog that loads the wanted editions from the settings and writes the checks back
 * on save. A click on the button calls the frame's OnAction, which CreateForm points at
 * FrameAction. FrameAction copies the aspect into a new notification and sends it through the
 * dialog's own observable. LoadFormData records the wanted editions before the panels load, so
 * SaveFormData can tell whether the user changed the choice.
 */
#include "lumeno/editions/XFoto.Editions.Dialog.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XSpark.Lg.h"
#include "lumeno/editions/XFoto.Editions.Ini.h"
#include "lumeno/editions/XFoto.Editions.h"
#include "platform/vcl/ExtCtrls.h"

X_REGISTER_CLASS(TXFotoEditionsFre)
X_REGISTER_CLASS(TXFotoEditionsDialog)

void TXFotoEditionsFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBounds(0, 0, 624, 416);
    auto* Side = New<TPanel>(this);
    Side->SetBevelOuter(bvNone);
    Side->SetWidth(112);
    Side->SetAlign(alLeft);
    Side->SetParent(this);
    UpdateBtn = New<TButton>(this);
    UpdateBtn->SetName(u"UpdateBtn");
    UpdateBtn->SetBounds(8, 8, 96, 25);
    UpdateBtn->SetCaption(u"Update List");
    UpdateBtn->SetParent(Side);
    UpdateBtn->OnClick = [this](TObject* Sender) { UpdateBtnClick(Sender); };
    // Runs only after UpdateBtn exists, because LanguageChanged uses the button without checking
    // it.
    LanguageChanged();
}

void TXFotoEditionsFre::LanguageChanged()
{
    const String Text = LgWord(wEditionsUpdateList);
    // An empty word leaves the caption unchanged, which is the built-in one the first time.
    if (!Text.empty())
        UpdateBtn->SetCaption(Text);
}

void TXFotoEditionsFre::UpdateBtnClick(TObject* Sender)
{
    if (!OnAction)
        return;
    // The handler is copied before the call, so the call still runs if the callee reassigns
    // OnAction.
    const auto Call = OnAction;
    // N holds the notification, and with it the aspect, for as long as the handler runs.
    IPtr<IXNotification> N = NewNotification(New<TXActionAspect>(u"editions", 0, -10), this);
    Call(static_cast<TXActionAspect*>(N->GetAspect()));
}

// ---- the dialog ----

void TXFotoEditionsDialog::InitDialog()
{
    inherited::InitDialog();
    // FrameAction sends through this observable, so it must exist before any form shows.
    FObservable.reset(New<TXObservable>());
    SetFormClass(TXForm::StaticClass());
    SetFrameClass(TXFotoEditionsFre::StaticClass());
    SetCommandFrameClass(TXCmdOK::StaticClass());
    XStyle()->SetoptShowTaskBar(false);
    LanguageChanged();
}

void TXFotoEditionsDialog::BeforeDestruction()
{
    inherited::BeforeDestruction();
}

TXFotoEditionsDialog::~TXFotoEditionsDialog() = default;

void TXFotoEditionsDialog::LanguageChanged()
{
    SetDefaultCaption(LgWord(wEditionsCaption));
    // The button's caption is redone only when the frame is of this class.
    if (auto* Frame = DynamicCast<TXFotoEditionsFre>(TocFrame()))
        Frame->LanguageChanged();
    inherited::LanguageChanged();
}

void TXFotoEditionsDialog::CreateForm()
{
    inherited::CreateForm();
    // The frame's requests go on to the dialog's observers at once.
    if (auto* Frame = DynamicCast<TXFotoEditionsFre>(TocFrame()))
        Frame->OnAction = [this](TXActionAspect* Aspect) { FrameAction(Aspect); };
}

void TXFotoEditionsDialog::FrameAction(TXActionAspect* Aspect)
{
    FObservable->SendNotification(
        NewNotification(New<TXActionAspect>(Aspect->Name, Aspect->ActionID, Aspect->Param), this).Get());
}

Integer TXFotoEditionsDialog::ShowModalForm()
{
    // Taken as the dialog shows: the language may have come after it was made.
    SetEmptyMessage(LgWord(wEditionsNone));
    return inherited::ShowModalForm();
}

void TXFotoEditionsDialog::LoadFormData()
{
    // This is the baseline that SaveFormData compares against. It is left empty when editions or
    // settings are missing.
    FWantedAtLoad = FEditions && FSettings ? FEditions->WantedEditions(FSettings) : String();
    inherited::LoadFormData();
    InvalidateFormData();
}

void TXFotoEditionsDialog::SaveFormData()
{
    inherited::SaveFormData();
    if (!Panels() || !FSettings)
        return;
    // The settings take the table's checks first, and only then is the new wanted list built and
    // compared with the one taken at load.
    FSettings->Editions()->LoadFrom(Toc());
    if (FEditions && FEditions->WantedEditions(FSettings) != FWantedAtLoad)
        FSettings->SetLastEditionsDate(0);
}
