// The holidays window: a tree of the user's holidays with New and Delete
// buttons beside the holiday frame, which edits the selected holiday
// (icon and summary, category and day colour, start and end, repetition).
//
//     auto* Dialog = New<TXFotoHolidayDialog>(DataModule);
//     Dialog->DataGear()->SetpEngine(CalendarEngine);
//     Dialog->DataGear()->SetpDoubleColorDlg(DoubleColorDialog);
//     Dialog->Execute();                 // every change is stored when made
#pragma once
#include "calendar_windows/XVDialogs.h"
#include "calendar_windows/XVEventFrames.h"

class TXButton;
class TXVEventSummaryFre;

class TXVHolidayFre : public TXVDataSkinFre {
    X_CLASS(TXVHolidayFre, TXVDataSkinFre)
public:
    void Create(TComponent* AOwner) override;
    // The gear's events go when the frame does.
    void BeforeDestruction() override;
    // The gear's events come here (the icon command to the summary frame),
    // the four frames get the gear, then the controls load.
    TXVDataSkinFre* SetGear(TXVTreeGear* Gear) override;
    // Summary, details, start and repeat frames, in that order.
    void LoadData() override;
    void StoreData() override;

    TXVEventSummaryFre* SummaryFrame() const { return FSummaryFrame; }
    TXVHolidayDetailsFre* DetailsFrame() const { return FDetailsFrame; }
    TXVHolidayStartFre* StartFrame() const { return FStartFrame; }
    TXVHolidayRepeatFre* RepeatFrame() const { return FRepeatFrame; }

private:
    // The gear's events no longer come here.
    void ReleaseGear();
    TXVEventSummaryFre* FSummaryFrame = nullptr;
    TXVHolidayDetailsFre* FDetailsFrame = nullptr;
    TXVHolidayStartFre* FStartFrame = nullptr;
    TXVHolidayRepeatFre* FRepeatFrame = nullptr;
};

class TXVHolidaysFre : public TXVDataSkinFre {
    X_CLASS(TXVHolidaysFre, TXVDataSkinFre)
public:
    void Create(TComponent* AOwner) override;
    void LanguageChanged() override;
    // The buttons' designed width scales with the form.
    void ChangeScale(Integer M, Integer D) override;
    // The tree and the holiday frame get the gear; the tree lists every
    // holiday, earlier days first.
    TXVDataSkinFre* SetGear(TXVTreeGear* Gear) override;

    // A new holiday today; the selected one deleted (after asking).
    void NewBtnClick(TObject* Sender);
    void DeleteBtnClick(TObject* Sender);

    TXButton* NewBtn() const { return FNewBtn; }
    TXButton* DeleteBtn() const { return FDeleteBtn; }
    TXVTreeFre* TreeFrame() const { return FTreeFrame; }
    TXVHolidayFre* HolidayFrame() const { return FHolidayFrame; }

protected:
    // The anchors place the tree and the buttons; the buttons then fit.
    void AlignControls(TControl* AControl, TRect& Rect) override;

private:
    // The buttons side by side below the tree, at their designed width
    // where the tree is that wide, else sharing its width.
    void FitButtons();
    Integer FButtonWidth = 94;
    TXButton* FNewBtn = nullptr;
    TXButton* FDeleteBtn = nullptr;
    TXVTreeFre* FTreeFrame = nullptr;
    TXVHolidayFre* FHolidayFrame = nullptr;
};

class TXVHolidaysDialog : public TXCustomVCalendarsDialog {
    X_CLASS(TXVHolidaysDialog, TXCustomVCalendarsDialog)
public:
    void InitDialog() override;
};

// The program's holidays window: its caption follows the language, and it
// may show inside a host control of the program's.
class TXFotoHolidayDialog : public TXVHolidaysDialog {
    X_CLASS(TXFotoHolidayDialog, TXVHolidaysDialog)
public:
    // The caption, now and on every language change.
    void InitDialog() override;
    void LanguageChanged() override;
    // A pending data load runs once the frame sits in the host.
    void SetHostControl(TWinControl* Control) override;
    // Only once the form exists.
    void LoadFormData() override;
};
