#include "graphics/XSpark.VCL.DateTime.h"
#include "core/XCore.Types.h"
#include "core/XSpark.Lg.h"

X_REGISTER_CLASS(TXMonthComboBox)

X_PUBLISHED(TXMonthComboBox)
{
    X_PROP(AutoCompleteDelay, AutoCompleteDelay, SetAutoCompleteDelay).Default(500);
}

const Cardinal XMonthWordIds[12] = { 0x8100CCBF, 0x81001B94, 0x8100913E, 0x81008C06, 0x81008233, 0x81002ACE,
    0x81009FEF, 0x81008BF8, 0x8100A324, 0x81004957, 0x8100BC78, 0x81005BB9 };

void TXMonthComboBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetStyle(csDropDownList);
    SetDropDownCount(20);
    RegisterLanguageListener(TXAnyProcedure::Method<&TXMonthComboBox::LanguageChanged>(this));
}

void TXMonthComboBox::BeforeDestruction()
{
    UnregisterLanguageListener(TXAnyProcedure::Method<&TXMonthComboBox::LanguageChanged>(this));
    inherited::BeforeDestruction();
}

void TXMonthComboBox::Loaded()
{
    inherited::Loaded();
    LanguageChanged();
}

void TXMonthComboBox::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    LanguageChanged();
}

void TXMonthComboBox::LanguageChanged()
{
    if (!Parent())
        return;
    const Integer Index = ItemIndex();
    Items()->BeginUpdate();
    Items()->Clear();
    for (Cardinal Id : XMonthWordIds)
        Items()->Add(Lg()->GetWord(Id));
    Items()->EndUpdate();
    SetItemIndex(Index);
}
