#include "framework/forms/XStdD.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XSpark.App.h"
#include "platform/vcl/Forms.h"

X_REGISTER_CLASS(TXTabPageDialog)

void TXTabPageDialog::Create(TComponent* AOwner)
{
    FPages.reset(New<TXDialogList>(false));
    inherited::Create(AOwner);
}

void TXTabPageDialog::InitDialog()
{
    inherited::InitDialog();
    TitleCaption();
}

void TXTabPageDialog::BeforeDestruction()
{
    // The form goes first, while the page list still names the pages.
    inherited::BeforeDestruction();
    FPages->Clear();
}

void TXTabPageDialog::TitleCaption()
{
    SetDefaultCaption(Application ? Application->Title() : String());
}

TXCustomDialog* TXTabPageDialog::ActivePageDialog() const
{
    TTabSheet* Sheet = FPageControl ? FPageControl->ActivePage() : nullptr;
    if (!Sheet)
        return nullptr;
    for (Integer I = 0; I < FPages->Count(); ++I)
        if (TXCustomDialog* Page = FPages->Items(I); Page && Page->HostControl() == Sheet)
            return Page;
    return nullptr;
}

void TXTabPageDialog::LanguageChanged()
{
    TitleCaption();
    inherited::LanguageChanged();
    if (!FPageControl)
        return;
    TLifeWatch Watch(FLife);
    for (TXCustomDialog* Page : ListedPages()) {
        if (FPages->IndexOf(Page) < 0)
            continue;
        Page->LanguageChanged();
        if (Watch.Freed() || !FPageControl)
            return;
        // A page its language change freed has left the list.
        if (FPages->IndexOf(Page) >= 0)
            if (TWinControl* Sheet = Page->HostControl())
                Sheet->SetText(Page->ShownCaption());
    }
}

void TXTabPageDialog::CreateForm()
{
    if (Form() || Designing(this))
        return;
    SetFrameClass(nullptr);
    TitleCaption();
    inherited::CreateForm();
    if (TXWinForm* F = Form())
        F->SetClientSize(ScaleToDPI(DlgWidth()), ScaleToDPI(DlgHeight()));
}

void TXTabPageDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPageControl)
        FPageControl = nullptr;
}

void TXTabPageDialog::PageChanging(TObject* Sender, bool& AllowChange)
{
    if (const TXDialogChangeEvent Handler = OnPageChange)
        Handler(Sender, ActivePageDialog(), AllowChange);
}

void TXTabPageDialog::PageChanged(TObject* Sender)
{
    if (const TXDialogChangedEvent Handler = OnPageChanged)
        Handler(Sender, ActivePageDialog());
}

void TXTabPageDialog::LoadFormData()
{
    ReleasePages();
    TXWinForm* F = Form();
    if (!F)
        return;
    // The buttons first: the pages take the room above them.
    if (TXCommandFrame* Buttons = CommandFrame())
        Buttons->SetParent(F);
    FPageControl = New<TPageControl>(F);
    FPageControl->FreeNotification(this);
    FPageControl->SetAlign(alClient);
    FPageControl->SetParent(F);
    FPageControl->OnChanging = [this](TObject* Sender, bool& AllowChange) { PageChanging(Sender, AllowChange); };
    FPageControl->OnChange = [this](TObject* Sender) { PageChanged(Sender); };
    TLifeWatch Watch(FLife);
    for (TXCustomDialog* Page : ListedPages()) {
        if (FPages->IndexOf(Page) < 0 || !FPageControl)
            continue;
        auto* Sheet = New<TTabSheet>(F);
        Sheet->SetPageControl(FPageControl);
        Sheet->SetText(Page->ShownCaption());
        Page->SetHostControl(Sheet);
        Page->ShowForm();
        if (Watch.Freed())
            return;
        // A page its showing freed is touched no more.
        if (FPages->IndexOf(Page) >= 0 && Page->ContentFrame() && Page->HostControl() == Sheet)
            Page->ContentFrame()->SetAlign(alClient);
    }
    if (FPageControl && FPageControl->PageCount() > 0) {
        // A remembered page outside the pages, below 0 too, opens the first.
        const Integer Index = FPageIndex >= 0 && FPageIndex < FPageControl->PageCount() ? FPageIndex : 0;
        FPageControl->SetActivePageIndex(Index);
        // Showing a page dialog shows its sheet: only the active one stays.
        for (Integer I = 0; I < FPageControl->PageCount(); ++I)
            FPageControl->Pages(I)->SetVisible(FPageControl->Pages(I) == FPageControl->ActivePage());
    }
    inherited::LoadFormData();
    // The focus starts on the first control of the page shown (the tabs
    // without one), so Enter and the page keys answer at once.
    if (FPageControl && Form() && FPageControl->Parent() == Form())
        if (TTabSheet* Page = FPageControl->ActivePage()) {
            TWinControl* First = Page->FirstTabStop();
            Form()->SetActiveControl(First ? First : FPageControl);
        }
}

std::vector<TXCustomDialog*> TXTabPageDialog::ListedPages() const
{
    std::vector<TXCustomDialog*> Pages;
    for (Integer I = 0; I < FPages->Count(); ++I)
        if (FPages->Items(I))
            Pages.push_back(FPages->Items(I));
    return Pages;
}

void TXTabPageDialog::ReleasePages()
{
    TLifeWatch Watch(FLife);
    for (TXCustomDialog* Page : ListedPages()) {
        if (FPages->IndexOf(Page) < 0)
            continue;
        // Only the pages this dialog hosts: a page may be shown elsewhere.
        auto* Sheet = DynamicCast<TTabSheet>(Page->HostControl());
        if (FPageControl && Sheet && Sheet->PageControl() == FPageControl) {
            Page->CloseDialog(1);
            if (Watch.Freed())
                return;
            if (FPages->IndexOf(Page) >= 0)
                Page->SetHostControl(nullptr);
        }
    }
    TPageControl* Control = FPageControl;
    FPageControl = nullptr;
    if (!Control)
        return;
    Control->RemoveFreeNotification(this);
    XGuarded(xecUnspecified, false, [&] {
        // The sheets are the form's components: they go with the control.
        for (Integer I = Control->PageCount() - 1; I >= 0; --I)
            Control->Pages(I)->Free();
        Control->SetParent(nullptr);
        Control->Free();
    });
}

void TXTabPageDialog::FreeForm()
{
    ReleasePages();
    inherited::FreeForm();
}
