// The tab-page dialog: other frame dialogs shown as the pages of one
// dialog, one tab each, captioned with the page dialog's caption:
//
//     auto* Settings = New<TXTabPageDialog>(DataModule);
//     Settings->PageDialogs()->Add(GeneralDialog);   // not owned
//     Settings->PageDialogs()->Add(PrintDialog);
//     Settings->SetDlgWidth(420);                    // 96 dpi, scaled
//     Settings->SetDlgHeight(300);
//     Settings->SetPageIndex(1);                     // opens on "Print"
//     Settings->Execute();
//
// The page control is made at every load of the form's data and let go
// with the form; a page dialog freed meanwhile leaves the list.
#pragma once
#include "framework/forms/XDlg.h"
#include "platform/vcl/ComCtrls.h"
#include <vector>

// A page is about to change (AllowChange may refuse) or has changed;
// Dialog is the page dialog of the page shown (null when none is).
using TXDialogChangeEvent = std::function<void(TObject* Sender, TXCustomDialog* Dialog, bool& AllowChange)>;
using TXDialogChangedEvent = std::function<void(TObject* Sender, TXCustomDialog* Dialog)>;

class TXTabPageDialog : public TXCustomDialog {
    X_CLASS(TXTabPageDialog, TXCustomDialog)
public:
    void Create(TComponent* AOwner) override;
    void InitDialog() override;
    void BeforeDestruction() override;

    // The page dialogs, in tab order (not owned).
    TXDialogList* PageDialogs() const { return FPages.get(); }
    TPageControl* PageControl() const { return FPageControl; }
    // The page the form opens on; outside the pages it opens the first.
    Integer PageIndex() const { return FPageIndex; }
    void SetPageIndex(Integer Value) { FPageIndex = Value; }
    // The page dialog shown; null without a page control or page.
    TXCustomDialog* ActivePageDialog() const;

    TXDialogChangeEvent OnPageChange;
    TXDialogChangedEvent OnPageChanged;

    // The caption is the application's title; every page dialog takes the
    // language change and its tab its caption.
    void LanguageChanged() override;
    // A skinned dialog form of the dialog's size, the pages made at load.
    void CreateForm() override;
    void LoadFormData() override;
    // The pages close with 1 and leave their sheets; the page control goes.
    void FreeForm() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TOwnedPtr<TXDialogList> FPages;
    TPageControl* FPageControl = nullptr; // owned by the form
    Integer FPageIndex = 0;

    void TitleCaption();
    // A copy of the list: closing or showing a page may change it.
    std::vector<TXCustomDialog*> ListedPages() const;
    void ReleasePages();
    void PageChanging(TObject* Sender, bool& AllowChange);
    void PageChanged(TObject* Sender);
};
