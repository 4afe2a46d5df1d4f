#include "calendar_windows/XDesignBgFrm.h"
#include "calendar_pages/XDesign.Pictures.h"

X_REGISTER_CLASS(TXDesignBgFrm)
X_REGISTER_CLASS(TXDesignBgForm)

X_PUBLISHED(TXDesignBgForm)
{
    X_PROP(FullScreenPreview, FullScreenPreview, SetFullScreenPreview).Default(false);
    X_PROP(DynamicDlg, DynamicDlg, SetDynamicDlg).Default(true);
}

void TXDesignBgFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FPreview = New<TXPagePreview>(this);
    FPreview->SetName(u"Preview");
    FPreview->SetAutoCenter(true);
    FPreview->SetDragScroll(false);
    FPreview->SetZoom(zoPixels);
    FPreview->SetMinZoom(10);
    FPreview->SetMaxZoom(500);
    FPreview->SetZoomSize(100);
    FPreview->SetBorderWidth(0);
    FPreview->SetParent(this);
}

void TXDesignBgFrm::FormResized()
{
    TLifeWatch Watch(LifeMark());
    inherited::FormResized();
    if (Watch.Freed() || !FPreview)
        return;
    auto* D = DynamicCast<TXDesignBgForm>(OwningDialog());
    const TRect R =
        D && D->FullScreenPreview() && Screen ? Rect(0, 0, Screen->Width(), Screen->Height()) : ClientRect();
    TXPageObject* Page = FPreview->Page();
    // The whole page is the preview's: a new size marks every item for
    // the layout pass.
    Page->SetPageSize(R.Width(), R.Height(), Page->LeftMargin(), Page->TopMargin(), Page->RightMargin(),
        Page->BottomMargin());
    TXDBgItem* Bg = Page->GetBgItem();
    Bg->SetIntProp(dipWidth, R.Width());
    Bg->SetIntProp(dipHeight, R.Height());
    Bg->SetBoolProp(3, true); // FullPage
    Page->LayoutNeeded = true;
    // One render for the new size and the page: the preview's own resize
    // asks for one too. A caller that holds the renders has it at its end.
    TXCustomPreview::THeldRenders Held(FPreview);
    FPreview->SetBoundsRect(R);
    FPreview->RequestRefresh();
}

void TXDesignBgForm::InitDialog()
{
    inherited::InitDialog();
    SetFormClass(TXDesignBgFrm::StaticClass());
}

void TXDesignBgForm::CreateForm()
{
    inherited::CreateForm();
    if (TXDesignBgFrm* F = DesignForm()) {
        F->SetOwningDialog(this);
        F->Relayout();
    }
}

void TXDesignBgForm::SetFullScreenPreview(bool Value)
{
    if (FFullScreenPreview == Value)
        return;
    FFullScreenPreview = Value;
    if (TXDesignBgFrm* F = DesignForm())
        F->Relayout();
}
