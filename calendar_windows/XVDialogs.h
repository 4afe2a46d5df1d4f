// The base of the calendar windows (journal, quick note, holidays): a
// frame dialog that owns a tree gear (DataGear) and hands it to its frame
// when the form's data loads; saving the form's data stores the gear's
// current object first.
//
//     auto* Dialog = New<TXVSimpleJournalDialog>(DataModule);
//     Dialog->DataGear()->SetpEngine(Engine);
//     Dialog->Execute();
#pragma once
#include "calendar_windows/XVFrames.h"
#include "framework/forms/XDlg.h"

class TXCustomVCalendarsDialog : public TXCustomDialog {
    X_CLASS(TXCustomVCalendarsDialog, TXCustomDialog)
public:
    // The gear, before a descendant's own set-up.
    void InitDialog() override;

    TXVTreeGear* DataGear() const { return FDataGear; }
    // The content frame as a calendar frame; null without a form.
    TXVDataSkinFre* DataFrame() const { return DynamicCast<TXVDataSkinFre>(ContentFrame()); }

    // The frame gets the gear.
    void LoadFormData() override;
    // The gear's current object is stored first.
    void SaveFormData() override;
    // Stays open, with the text, while the current object cannot be
    // written; the user is told why.
    bool CanCloseDialog(Integer ModalResult) override;

private:
    TXVTreeGear* FDataGear = nullptr; // owned as a component
};
