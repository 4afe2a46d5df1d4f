// Date controls: a drop-down list of the twelve month names in the current
// language, refilled (keeping the chosen month) whenever the language
// changes.
//
//     auto* Months = New<TXMonthComboBox>(Form);
//     Months->SetParent(Form);
//     Months->SetItemIndex(1);  // February
#pragma once
#include "graphics/XSpark.VCL.Lists.h"

// The word ids of the month names, January to December.
extern const Cardinal XMonthWordIds[12];

class TXMonthComboBox : public TXCustomComboBox {
    X_CLASS(TXMonthComboBox, TXCustomComboBox)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;
    void Loaded() override;
    void SetParent(TWinControl* AParent) override;

    Integer AutoCompleteDelay() const { return FAutoCompleteDelay; }
    void SetAutoCompleteDelay(Integer Value) { FAutoCompleteDelay = Value; }

private:
    // Refills the names when the box has a parent, keeping the selection.
    void LanguageChanged();

    Integer FAutoCompleteDelay = 500;
};
