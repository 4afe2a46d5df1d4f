/*
 * Builds the small modal forms the dialogs fall back to. The constructor makes an owned TForm with
 * a client area given in 96-dpi units. Each Add method creates a control owned and parented by
 * that form and places it through Px. AddButtons uses the stored width and height to place OK and
 * Cancel, so it must be called after the constructor and before Run. Run shows the form modally
 * until Valid accepts or the user cancels.
 */
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsDetail.h"
#include "platform/win/Metrics.h"

namespace DialogsDetail {

// Width and Height are kept in 96-dpi units for AddButtons, which places the buttons from the
// bottom-right corner.
TDialogForm::TDialogForm(const String& Caption, Integer Width, Integer Height)
    : FForm(MakeOwned<TForm>(nullptr))
    , FWidth(Width)
    , FHeight(Height)
{
    FForm->SetCaption(Caption);
    FForm->SetBorderStyle(bsDialog);
    FForm->SetPosition(poScreenCenter);
    // The form's font is 12 pixels high at 96 dpi, scaled like every other measure here.
    FForm->Font()->SetHeight(-Px(12));
    FForm->SetClientWidth(Px(Width));
    FForm->SetClientHeight(Px(Height));
}

// Scales a 96-dpi measure to the screen's vertical dpi; for example, at 144 dpi Px(12) is 18.
Integer TDialogForm::Px(Integer N) const
{
    return MulDiv(N, GetScreenDeviceCaps(LOGPIXELSY), 96);
}

TLabel* TDialogForm::AddLabel(const String& Caption, Integer X, Integer Y)
{
    auto* Label = New<TLabel>(FForm.get());
    Label->SetParent(FForm.get());
    Label->SetCaption(Caption);
    Label->SetLeft(Px(X));
    Label->SetTop(Px(Y));
    return Label;
}

TEdit* TDialogForm::AddEdit(const String& Name, Integer X, Integer Y, Integer Width)
{
    auto* Edit = New<TEdit>(FForm.get());
    Edit->SetName(Name);
    Edit->SetParent(FForm.get());
    Edit->SetBounds(Px(X), Px(Y), Px(Width), Px(23));
    Edit->SetText(String());
    return Edit;
}

TComboBox* TDialogForm::AddList(const String& Name, Integer X, Integer Y, Integer Width)
{
    auto* List = New<TComboBox>(FForm.get());
    List->SetName(Name);
    List->SetParent(FForm.get());
    List->SetStyle(csDropDownList);
    List->SetItemHeight(Px(17));
    List->SetBounds(Px(X), Px(Y), Px(Width), Px(23));
    return List;
}

// The edit's text is read before SetAssociate and written back after it. Call this after the edit
// holds its starting value, or that value is not the one kept.
void TDialogForm::AddArrows(TEdit* Edit, Integer Min, Integer Max)
{
    auto* Arrows = New<TUpDown>(FForm.get());
    Arrows->SetName(Edit->Name() + u"Arrows");
    Arrows->SetParent(FForm.get());
    Arrows->SetMin(Min);
    Arrows->SetMax(Max);
    Arrows->SetWidth(Px(17));
    // The edit's number stays as it is until a step.
    const String Text = Edit->Text();
    Arrows->SetAssociate(Edit);
    Edit->SetText(Text);
}

TCheckBox* TDialogForm::AddCheck(const String& Name, const String& Caption, Integer X, Integer Y, Integer Width)
{
    auto* Check = New<TCheckBox>(FForm.get());
    Check->SetName(Name);
    Check->SetParent(FForm.get());
    Check->SetCaption(Caption);
    Check->SetBounds(Px(X), Px(Y), Px(Width), Px(21));
    return Check;
}

void TDialogForm::AddButtons()
{
    auto* Ok = New<TButton>(FForm.get());
    Ok->SetName(u"OkButton");
    Ok->SetParent(FForm.get());
    // Two 80-wide buttons with a 4-unit gap and an 8-unit right margin, 35 units above the bottom.
    // For a width of 400, OK starts at 228 and Cancel at 312, ending at 392.
    Ok->SetBounds(Px(FWidth - 172), Px(FHeight - 35), Px(80), Px(25));
    Ok->SetCaption(u"OK");
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    auto* Cancel = New<TButton>(FForm.get());
    Cancel->SetName(u"CancelButton");
    Cancel->SetParent(FForm.get());
    Cancel->SetBounds(Px(FWidth - 88), Px(FHeight - 35), Px(80), Px(25));
    Cancel->SetCaption(u"Cancel");
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
}

// Only an OK that Valid accepts returns true; any other modal result returns false at once. Valid
// is expected to move focus to the bad field before the form is shown again.
bool TDialogForm::Run(TEdit* Edit, const std::function<bool()>& Valid)
{
    TForm* Form = FForm.get();
    // The shared hook runs on every showing, including each repeat after a refused answer, and
    // gets the form and the given edit.
    Form->OnShow = [Form, Edit](TObject*) {
        if (auto Hook = TCommonChooser::OnFallbackShow())
            Hook(*Form, *Edit);
    };
    for (;;) {
        if (Form->ShowModal() != mrOk)
            return false;
        if (Valid())
            return true;
    }
}

} // namespace DialogsDetail
