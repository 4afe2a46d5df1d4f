#include "lumeno/dialogs/XSlideShowOptionsD.h"
#include "framework/graphics/XMedia.VCL.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "framework/graphics/XSpark.VCL.h"
#include "lumeno/dialogs/XFoto.Dlgs.Layout.h"
#include "lumeno/dialogs/XFoto.Dlgs.Words.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Metrics.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/StdCtrls.h"
#include <algorithm>
#include <initializer_list>

X_REGISTER_CLASS(TXSlideShowOptionsDlg)
X_REGISTER_CLASS(TXSlideShowOptionsDialog)

namespace FW = FotoDlgWords;
using FotoDlgLayout::Place;

void TXSlideShowOptionsDlg::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(320);
    SetClientHeight(97);
    FGroupBox1 = Place<TXGroupBox>(this, this, 6, 6, 308, 56);
    FGroupBox1->SetAnchors({ akLeft, akTop, akRight });
    FLabel1 = Place<TLabel>(this, FGroupBox1, 8, 23, 126, 15);
    FSecEdit = Place<TEdit>(this, FGroupBox1, 136, 20, 50, 21);
    FSecUpDown = Place<TUpDown>(this, FGroupBox1, 186, 20, 17, 21);
    FLabel2 = Place<TLabel>(this, FGroupBox1, 214, 23, 90, 15);
    FStartBtn = Place<TButton>(this, this, 6, 68, 146, 23);
    FStartBtn->SetDefault(true);
    FStartBtn->SetModalResult(6);
    FOKBtn = Place<TButton>(this, this, 158, 68, 75, 23);
    FOKBtn->SetModalResult(1);
    FCancelBtn = Place<TButton>(this, this, 239, 68, 75, 23);
    FCancelBtn->SetCancel(true);
    FCancelBtn->SetModalResult(2);
    // Set only once every control is in place: the edit's text makes the
    // windows, and a window made later inside a window that exists before
    // the form shows would not appear.
    FSecEdit->SetMaxLength(4);
    FSecEdit->SetNumbersOnly(true);
    FSecEdit->SetText(u"10");
    FSecUpDown->SetMin(1);
    FSecUpDown->SetMax(9999);
    FSecUpDown->SetAssociate(FSecEdit);
    FSecUpDown->SetPosition(10);
    // Designed at 96 dpi; the shared font is at the screen's DPI already
    // (scaled with the bounds it would grow twice).
    if (Screen && Screen->PixelsPerInch() != 96)
        ScaleBy(Screen->PixelsPerInch(), 96);
    SetFont(SharedFonts(0));
}

void TXSlideShowOptionsDlg::LanguageChanged()
{
    inherited::LanguageChanged();
    if (!FLabel1)
        return;
    SetCaption(LgWord(FW::wSlideCaption));
    FLabel1->SetCaption(LgWord(FW::wChangeEvery));
    FLabel2->SetCaption(LgWord(FW::wSeconds));
    FOKBtn->SetCaption(LgWord(FW::wSave));
    FCancelBtn->SetCaption(LgWord(FW::wCancel));
    FStartBtn->SetCaption(LgWord(FW::wSaveAndStart));
    FitToTexts();
}

Integer TXSlideShowOptionsDlg::Scaled(Integer Value)
{
    const Integer Dpi = Screen ? Screen->PixelsPerInch() : 96;
    return MulDiv(Value, Dpi, 96);
}

void TXSlideShowOptionsDlg::FitToTexts()
{
    // The row: the edit, its arrows and the second label follow the first
    // label's text.
    const Integer Shift = std::max(FLabel1->Left() + FLabel1->Width() + Scaled(2) - FSecEdit->Left(), 0);
    for (TControl* Control : std::initializer_list<TControl*> { FSecEdit, FSecUpDown, FLabel2 })
        Control->SetLeft(Control->Left() + Shift);
    const Integer RowWidth = FLabel2->Left() + FLabel2->Width() + Scaled(8);
    // The buttons: the first as wide as its text, the others beside it.
    const Integer Padding = Scaled(16);
    FStartBtn->SetWidth(
        std::max(FStartBtn->Width(), MeasureTextWidth(FStartBtn->Caption(), FStartBtn->Font()) + Padding));
    FOKBtn->SetLeft(FStartBtn->Left() + FStartBtn->Width() + Scaled(6));
    FCancelBtn->SetLeft(FOKBtn->Left() + FOKBtn->Width() + Scaled(6));
    const Integer Needed =
        std::max(FGroupBox1->Left() + RowWidth, FCancelBtn->Left() + FCancelBtn->Width()) + Scaled(6);
    if (Needed > ClientWidth()) {
        SetClientWidth(Needed);
        FGroupBox1->SetWidth(Needed - FGroupBox1->Left() - Scaled(6));
    }
}

void TXSlideShowOptionsDialog::InitDialog()
{
    inherited::InitDialog();
    SetFormClass(TXSlideShowOptionsDlg::StaticClass());
}

void TXSlideShowOptionsDialog::LoadFormData()
{
    if (auto* F = DynamicCast<TXSlideShowOptionsDlg>(Form()))
        F->SecUpDown()->SetPosition(FSlideInterval);
    inherited::LoadFormData();
}

void TXSlideShowOptionsDialog::SaveFormData()
{
    inherited::SaveFormData();
    auto* F = DynamicCast<TXSlideShowOptionsDlg>(Form());
    if (LastResult() == 6 || (LastResult() == 1 && F)) {
        if (F)
            FSlideInterval = F->SecUpDown()->Position();
    }
}

void TXSlideShowOptionsDialog::LanguageChanged()
{
    // The form shows this caption while the dialog has none of its own.
    SetDefaultCaption(LgWord(FW::wSlideCaption));
}
