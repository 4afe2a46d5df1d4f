// The rule frames of the repeat frame, one per kind of repetition: each
// shows "Repeat every" with an interval box and its period, and maps its
// controls to a recurrence rule (hourly and daily: the interval; weekly:
// the weekdays; monthly: positions, weekdays and the month's last day).
//
//     Frame->MonthlyFrame()->LoadRule(Event->RRule()->Items(0));
//     ... the user ticks "Second" and Tuesday ...
//     Frame->MonthlyFrame()->StoreRule(Event->RRule()->Items(0));   // (2, Tuesday)
//
// Every control change reports DataChanged; loading reports nothing.
#pragma once
#include "calendar_windows/XVFrames.h"
#include "calendar_model/XVRuleChecks.h"

class TLabel;
class TEdit;
class TUpDown;
class TCheckListBox;
class TXCheckBox;

// An editing frame whose control changes report DataChanged, except those
// its own filling of the controls makes.
class TXVEditingFre : public TXVDataSkinFre {
    X_CLASS(TXVEditingFre, TXVDataSkinFre)
public:
    // Laid out to fit: no scroll bars.
    void Create(TComponent* AOwner) override;
    bool Loading() const { return FLoading > 0; }

protected:
    // DataChanged, unless the controls are being filled.
    void ControlChanged();
    // Fill runs with change reports off.
    template<class F>
    void Fill(F&& Fill)
    {
        ++FLoading;
        struct TDone {
            Integer& Count;
            ~TDone() { --Count; }
        } Done { FLoading };
        Fill();
    }

private:
    Integer FLoading = 0;
};

// What the four rule frames share: the interval row.
class TXVCustomRuleFre : public TXVEditingFre {
    X_CLASS(TXVCustomRuleFre, TXVEditingFre)
public:
    void Create(TComponent* AOwner) override;
    // The captions; the lists are refilled with their ticks kept.
    void LanguageChanged() override;

    // The controls from Rule; Rule is not changed.
    virtual void LoadRule(TXVRecurrenceItem* Rule);
    // The controls into Rule: interval (typed, clamped to 1..999) and the
    // lists of this kind; every other list emptied.
    virtual void StoreRule(TXVRecurrenceItem* Rule);

    TLabel* StartLabel() const { return FStartLabel; }
    TEdit* IntervalEdit() const { return FIntervalEdit; }
    TUpDown* IntervalUpDown() const { return FIntervalUpDown; }
    TLabel* PeriodLabel() const { return FPeriodLabel; }

protected:
    // The word of the period ("hours", "days", ...) and how it is shown.
    virtual Cardinal PeriodWord() const { return 0; }
    virtual String PeriodText() const;
    // The controls as checks, and back (the interval and this kind's lists).
    virtual TXVRuleChecks ReadChecks() const;
    // The interval and the ticks.
    void ShowChecks(const TXVRuleChecks& Checks);
    // The ticks of this kind's lists.
    virtual void ShowTicks(const TXVRuleChecks& Checks) { }
    // The lists' texts in the current language.
    virtual void FillLists() { }
    // A tick list of the seven weekdays, Monday first.
    TCheckListBox* NewDaysBox(Integer Left, Integer Top);
    static void FillDays(TCheckListBox* Box);

private:
    TLabel* FStartLabel = nullptr;
    TEdit* FIntervalEdit = nullptr;
    TUpDown* FIntervalUpDown = nullptr;
    TLabel* FPeriodLabel = nullptr;
};

class TXVRHourlyFre : public TXVCustomRuleFre {
    X_CLASS(TXVRHourlyFre, TXVCustomRuleFre)
protected:
    Cardinal PeriodWord() const override;
};

class TXVRDailyFre : public TXVCustomRuleFre {
    X_CLASS(TXVRDailyFre, TXVCustomRuleFre)
protected:
    Cardinal PeriodWord() const override;
};

class TXVRWeeklyFre : public TXVCustomRuleFre {
    X_CLASS(TXVRWeeklyFre, TXVCustomRuleFre)
public:
    void Create(TComponent* AOwner) override;
    void StoreRule(TXVRecurrenceItem* Rule) override;
    TCheckListBox* DaysBox() const { return FDaysBox; }

protected:
    Cardinal PeriodWord() const override;
    // "weeks on:".
    String PeriodText() const override;
    TXVRuleChecks ReadChecks() const override;
    void ShowTicks(const TXVRuleChecks& Checks) override;
    void FillLists() override;

private:
    TCheckListBox* FDaysBox = nullptr;
};

class TXVRMonthlyFre : public TXVCustomRuleFre {
    X_CLASS(TXVRMonthlyFre, TXVCustomRuleFre)
public:
    void Create(TComponent* AOwner) override;
    void LanguageChanged() override;
    void StoreRule(TXVRecurrenceItem* Rule) override;
    TCheckListBox* PosBox() const { return FPosBox; }
    TCheckListBox* DaysBox() const { return FDaysBox; }
    TXCheckBox* LastDayChk() const { return FLastDayChk; }

protected:
    Cardinal PeriodWord() const override;
    TXVRuleChecks ReadChecks() const override;
    void ShowTicks(const TXVRuleChecks& Checks) override;
    void FillLists() override;

private:
    TCheckListBox* FPosBox = nullptr;
    TCheckListBox* FDaysBox = nullptr;
    TXCheckBox* FLastDayChk = nullptr;
};
