// The dialogs' own forms, built alike: a fixed dialog frame, controls laid
// out in 96-dpi units scaled to the screen, OK and Cancel at the bottom
// right, and the values checked before OK closes the form.
#pragma once
#include "vcl/Forms.h"
#include "vcl/StdCtrls.Edit.h"
#include "vcl/StdCtrls.h"
#include <functional>

namespace DialogsDetail {

class TDialogForm {
public:
    // Width and Height: the client area at 96 dpi.
    TDialogForm(const String& Caption, Integer Width, Integer Height);

    TForm* Form() const { return FForm.get(); }
    // A length at 96 dpi in the screen's pixels.
    Integer Px(Integer N) const;
    TLabel* AddLabel(const String& Caption, Integer X, Integer Y);
    TEdit* AddEdit(const String& Name, Integer X, Integer Y, Integer Width);
    TComboBox* AddList(const String& Name, Integer X, Integer Y, Integer Width);
    TCheckBox* AddCheck(const String& Name, const String& Caption, Integer X, Integer Y, Integer Width);
    // OK and Cancel; OK closes the form only when Valid answers true (it
    // may move the focus to what is wrong).
    void AddButtons(std::function<bool()> Valid);
    // Shows the form modally: the chooser's hook sees it with Edit when it
    // shows. True when closed with OK.
    bool Run(TEdit* Edit);

private:
    TOwnedPtr<TForm> FForm;
    Integer FWidth, FHeight;
};

} // namespace DialogsDetail
