// The dialogs' own forms, built alike: a fixed dialog frame, controls laid
// out in 96-dpi units scaled to the screen, OK and Cancel at the bottom
// right, and the values checked after OK: a form whose values are not
// sound shows again, as every chooser's form does, its wrong field
// focused.
#pragma once
#include "platform/vcl/ComCtrls.HotKey.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/StdCtrls.h"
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
    // Arrows beside a number field, stepping it within Min..Max.
    void AddArrows(TEdit* Edit, Integer Min, Integer Max);
    TCheckBox* AddCheck(const String& Name, const String& Caption, Integer X, Integer Y, Integer Width);
    void AddButtons();
    // Shows the form modally until it is cancelled or closed with OK and
    // Valid answers true (Valid makes the wrong field the active control);
    // the chooser's hook sees it with Edit every time it shows.
    bool Run(TEdit* Edit, const std::function<bool()>& Valid);

private:
    TOwnedPtr<TForm> FForm;
    Integer FWidth, FHeight;
};

} // namespace DialogsDetail
