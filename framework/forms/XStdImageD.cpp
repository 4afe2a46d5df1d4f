#include "forms/XStdImageD.h"
#include "core/XSpark.App.h"
#include "core/XSpark.Lg.h"
#include "graphics/XGraphicCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

X_REGISTER_CLASS(TXCustomColorDialog)
X_REGISTER_CLASS(TXCustomDoubleColorDialog)
X_REGISTER_CLASS(TXPickerColorDialog)
X_REGISTER_CLASS(TXStdColorDialog)

namespace {

constexpr Cardinal wStdColorCaption = 0x810008E1;
constexpr Cardinal wStdColorOK = 0x81004792;
constexpr Cardinal wStdColorCancel = 0x8100BEF5;

String DialogWord(Cardinal Id, const char16_t* Default)
{
    const String Text = Lg() ? Lg()->GetWord(Id) : String();
    return Text.empty() ? String(Default) : Text;
}

} // namespace

void TXCustomColorDialog::StoreColor(TXModelColor& Target, TColor Value)
{
    if (Value == clNone) {
        Target = TXModelColor { 0, 0, {} };
        return;
    }
    Target = TXModelColor::FromColor(Value);
}

TColor TXCustomColorDialog::ReadColor(const TXModelColor& Source)
{
    return Source.Alpha != 0 ? Source.ToColor() : clNone;
}

std::function<void(TForm&, TXColorPicker&)>& TXPickerColorDialog::OnPickerShow()
{
    static std::function<void(TForm&, TXColorPicker&)> Hook;
    return Hook;
}

bool TXPickerColorDialog::ExecuteFallback()
{
    auto Px = [](Integer V) { return ScaleToDPI(V); };
    TOwnedPtr<TForm> Form = MakeOwned<TForm>(nullptr);
    Form->SetCaption(Title());
    Form->SetPosition(poScreenCenter);
    Form->SetBorderStyle(bsDialog);
    // The letters and captions at the screen's density, as the edits are.
    Form->Font()->SetHeight(-Px(12));
    auto* Picker = New<TXColorPicker>(Form.get());
    Picker->SetParent(Form.get());
    Picker->SetLeft(Px(8));
    Picker->SetTop(Px(8));
    Picker->SetColor(TColor(Color()));
    const Integer ButtonTop = Picker->Top() + Picker->Height() + Px(10);
    Form->SetClientSize(Picker->Width() + Px(16), ButtonTop + Px(23) + Px(8));
    auto* Ok = New<TButton>(Form.get());
    Ok->SetParent(Form.get());
    Ok->SetBounds(Form->ClientWidth() - Px(8 + 75 + 6 + 75), ButtonTop, Px(75), Px(23));
    Ok->SetCaption(DialogWord(wStdColorOK, u"OK"));
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    auto* Cancel = New<TButton>(Form.get());
    Cancel->SetParent(Form.get());
    Cancel->SetBounds(Form->ClientWidth() - Px(8 + 75), ButtonTop, Px(75), Px(23));
    Cancel->SetCaption(DialogWord(wStdColorCancel, u"Cancel"));
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    TForm* Shown = Form.get();
    Form->OnShow = [Shown, Picker](TObject*) {
        if (auto Hook = OnPickerShow())
            Hook(*Shown, *Picker);
    };
    if (Form->ShowModal() != mrOk)
        return false;
    SetColor(Integer(Picker->Color()));
    return true;
}

void TXStdColorDialog::InitDialog()
{
    inherited::InitDialog();
    SetFrameClass(nullptr);
    SetFormClass(nullptr);
    SetCaption(DialogWord(wStdColorCaption, u"Color"));
}

void TXStdColorDialog::LanguageChanged()
{
    SetCaption(DialogWord(wStdColorCaption, u"Color"));
    inherited::LanguageChanged();
}

Integer TXStdColorDialog::ShowModalForm()
{
    TOwnedPtr<TXPickerColorDialog> Chooser(New<TXPickerColorDialog>(nullptr));
    Chooser->SetTitle(Caption());
    Chooser->SetColor(Integer(Color().Alpha != 0 ? GetColor() : clBlack));
    // The chooser pumps messages: a handler may free the dialog meanwhile.
    TLifeWatch Watch(FLife);
    const bool Chosen = Chooser->Execute();
    if (Watch.Freed() || !Chosen)
        return 2;
    SetColor(TColor(Chooser->Color()));
    return 1;
}
