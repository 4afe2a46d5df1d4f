// The frames that edit a dated entry, the gear's current event: when it
// starts and ends (start frame), its category and day colours (details
// frame) and how it repeats (repeat frame with its rule frames). The
// holiday classes are what the holidays window uses: all-day entries with
// colours and no hourly or daily repetition.
//
//     auto* Start = New<TXVHolidayStartFre>(Form);
//     Start->SetParent(Form);
//     Start->SetGear(Gear);
//     Gear->OnObjectSelected = [Start](TObject*) { Start->LoadData(); };
//     Gear->OnStoreObject = [Start](TObject*) { Start->StoreData(); };
#pragma once
#include "calendar_windows/XVRuleFrames.h"
#include <vector>

class TXCheckBox;
class TXComboBox;
class TXColorCell;
class TXDateTimePicker;
class TPanel;

class TXVEventStartFre : public TXVEditingFre {
    X_CLASS(TXVEventStartFre, TXVEditingFre)
public:
    void Create(TComponent* AOwner) override;
    void LanguageChanged() override;
    void LoadData() override;
    void StoreData() override;

    // Fixed by the class: whether the entry has times and its own end.
    virtual bool ShowTime() const { return true; }
    virtual bool ShowEnd() const { return true; }
    void UpdateVisibility();

    void TimeChkClick(TObject* Sender);
    void EndChkClick(TObject* Sender);
    void StartDatePickerChanged(TObject* Sender);

    TLabel* StartLabel() const { return FStartLabel; }
    TLabel* EndLabel() const { return FEndLabel; }
    TXDateTimePicker* StartDatePicker() const { return FStartDatePicker; }
    TXDateTimePicker* StartTimePicker() const { return FStartTimePicker; }
    TXDateTimePicker* EndDatePicker() const { return FEndDatePicker; }
    TXDateTimePicker* EndTimePicker() const { return FEndTimePicker; }
    TXCheckBox* TimeChk() const { return FTimeChk; }
    TXCheckBox* EndChk() const { return FEndChk; }

private:
    // The enabled state of the pickers that follow the two boxes.
    void EnablePickers();
    TLabel* FStartLabel = nullptr;
    TLabel* FEndLabel = nullptr;
    TLabel* FTimeLabel1 = nullptr;
    TLabel* FTimeLabel2 = nullptr;
    TXDateTimePicker* FStartDatePicker = nullptr;
    TXDateTimePicker* FStartTimePicker = nullptr;
    TXCheckBox* FTimeChk = nullptr;
    TXCheckBox* FEndChk = nullptr;
    TXDateTimePicker* FEndDatePicker = nullptr;
    TXDateTimePicker* FEndTimePicker = nullptr;
};

// Holidays are always all-day entries.
class TXVHolidayStartFre : public TXVEventStartFre {
    X_CLASS(TXVHolidayStartFre, TXVEventStartFre)
public:
    bool ShowTime() const override { return false; }
};

class TXVEventDetailsFre : public TXVEditingFre {
    X_CLASS(TXVEventDetailsFre, TXVEditingFre)
public:
    void Create(TComponent* AOwner) override;
    // With a parent: the caption and the category list (the typed text kept).
    void LanguageChanged() override;
    // The list comes with the gear's calendar.
    TXVDataSkinFre* SetGear(TXVTreeGear* Gear) override;
    void LoadData() override;
    void StoreData() override;

    TLabel* CategoryLabel() const { return FCategoryLabel; }
    TXComboBox* CategoryBox() const { return FCategoryBox; }
    TLabel* SensitivityLabel() const { return FSensitivityLabel; }
    TXComboBox* SensitivityBox() const { return FSensitivityBox; }

protected:
    // The calendar's categories this frame offers; null without a calendar.
    virtual TStringList* Categories() const;

private:
    TLabel* FCategoryLabel = nullptr;
    TXComboBox* FCategoryBox = nullptr;
    TLabel* FSensitivityLabel = nullptr;
    TXComboBox* FSensitivityBox = nullptr;
};

// Adds the day colour: the calendar's day or holiday colours, or the
// holiday's own, shown in one cell (background and text).
class TXVHolidayDetailsFre : public TXVEventDetailsFre {
    X_CLASS(TXVHolidayDetailsFre, TXVEventDetailsFre)
public:
    void Create(TComponent* AOwner) override;
    void LanguageChanged() override;
    void LoadData() override;
    void StoreData() override;

    void ColorBoxChange(TObject* Sender);
    // The two-colour dialog on the cell's colours; accepted, they become the
    // holiday's own.
    void ColorBtnClick(TObject* Sender);

    TLabel* ColorLabel() const { return FColorLabel; }
    TXComboBox* ColorBox() const { return FColorBox; }
    TXColorCell* ColorBevel() const { return FColorBevel; }
    // Cell 0 the background, cell 1 the text.
    TColor CellColor(Integer Index) const;

protected:
    TStringList* Categories() const override;

private:
    void ShowCells(TColor Bg, TColor Text);
    TLabel* FColorLabel = nullptr;
    TXComboBox* FColorBox = nullptr;
    TXColorCell* FColorBevel = nullptr;
};

// One entry of a repeat list: its word and frequency.
struct TXVRepeatKind {
    Cardinal Word;
    TXVFrequency Frequency;
};

class TXVEventRepeatFre : public TXVEditingFre {
    X_CLASS(TXVEventRepeatFre, TXVEditingFre)
public:
    void Create(TComponent* AOwner) override;
    // The rule frames get the gear too.
    TXVDataSkinFre* SetGear(TXVTreeGear* Gear) override;
    // With a parent: the kinds refilled (the selection kept), the captions.
    void LanguageChanged() override;
    void LoadData() override;
    void StoreData() override;

    // Selects the entry of Frequency ("One time" for one the class lacks)
    // and runs RepeatBoxChange.
    virtual void SetRepeatKind(TXVFrequency Frequency);
    // The selected entry's frequency; vfqNone for none.
    virtual TXVFrequency GetRepeatKind();

    // The event's first rule takes the chosen kind; its rule frame shows.
    void RepeatBoxChange(TObject* Sender);
    void UntilChkClick(TObject* Sender);
    // Reported and stored at once.
    void UntilDatePickerChange(TObject* Sender);

    TPanel* RepeatPanel() const { return FRepeatPanel; }
    TPanel* RulePanel() const { return FRulePanel; }
    TLabel* RepeatLabel() const { return FRepeatLabel; }
    TXComboBox* RepeatBox() const { return FRepeatBox; }
    TLabel* UntilLabel() const { return FUntilLabel; }
    TXCheckBox* UntilChk() const { return FUntilChk; }
    TXDateTimePicker* UntilDatePicker() const { return FUntilDatePicker; }
    TXVRHourlyFre* HourlyFrame() const { return FHourlyFrame; }
    TXVRDailyFre* DailyFrame() const { return FDailyFrame; }
    TXVRWeeklyFre* WeeklyFrame() const { return FWeeklyFrame; }
    TXVRMonthlyFre* MonthlyFrame() const { return FMonthlyFrame; }
    // The rule frame of a frequency; null for one time and yearly.
    TXVCustomRuleFre* RuleFrame(TXVFrequency Frequency) const;

protected:
    // The entries this class lists, in order.
    virtual const std::vector<TXVRepeatKind>& Kinds() const;

private:
    // The rule frame of Frequency alone visible, the until row unless one time.
    void ShowKind(TXVFrequency Frequency);
    void FillKinds();
    TPanel* FRepeatPanel = nullptr;
    TPanel* FRulePanel = nullptr;
    TLabel* FRepeatLabel = nullptr;
    TXComboBox* FRepeatBox = nullptr;
    TLabel* FUntilLabel = nullptr;
    TXCheckBox* FUntilChk = nullptr;
    TXDateTimePicker* FUntilDatePicker = nullptr;
    TXVRHourlyFre* FHourlyFrame = nullptr;
    TXVRDailyFre* FDailyFrame = nullptr;
    TXVRWeeklyFre* FWeeklyFrame = nullptr;
    TXVRMonthlyFre* FMonthlyFrame = nullptr;
};

// "One time", "Weekly", "Monthly", "Yearly".
class TXVHolidayRepeatFre : public TXVEventRepeatFre {
    X_CLASS(TXVHolidayRepeatFre, TXVEventRepeatFre)
protected:
    const std::vector<TXVRepeatKind>& Kinds() const override;
};
