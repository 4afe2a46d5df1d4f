/*
 * Builds each rule frame's controls in code, using sizes designed at 96 dpi, and moves values
 * between those controls and a TXVRuleChecks. The base frame owns the interval row, an edit joined
 * to an up-down. The weekly and monthly kinds add tick lists filled from word ids and override
 * ReadChecks, ShowTicks and FillLists, so the base's LoadRule, StoreRule and LanguageChanged reach
 * their lists. Every control's change event goes to ControlChanged. The frame's own filling runs
 * inside Fill, so it reports nothing. A language change reads the ticks first, refills the lists,
 * then ticks them again.
 */
#include "calendar_windows/XVRuleFrames.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.HotKey.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

X_REGISTER_CLASS(TXVEditingFre)
X_REGISTER_CLASS(TXVCustomRuleFre)
X_REGISTER_CLASS(TXVRHourlyFre)
X_REGISTER_CLASS(TXVRDailyFre)
X_REGISTER_CLASS(TXVRWeeklyFre)
X_REGISTER_CLASS(TXVRMonthlyFre)

namespace {

// Word ids that LgWord turns into text each time a caption or list is filled, so the text follows
// the current language.
constexpr Cardinal wRepeatEvery = 2181085793u;
constexpr Cardinal wHours = 2197833503u;
constexpr Cardinal wDays = 2197867121u;
constexpr Cardinal wWeeksOn = 2197843005u;
constexpr Cardinal wMonths = 2197841509u;
constexpr Cardinal wLastDayOfMonth = 2181102686u;
constexpr Cardinal WeekDayWords[7] = { 2181092578u, 2181046679u, 2181066262u, 2181067542u, 2181040231u, 2181098404u,
    2181049986u };
// Five position rows, matched to Checks.Positions by index in the same way as the weekdays.
constexpr Cardinal PositionWords[5] = { 2181064945u, 2181092245u, 2181098380u, 2181067308u, 2181079718u };

// The design at 96 dpi.
constexpr Integer RowHeight = 21, ListTop = 28, ItemRows = 18;

// Whether Control sits in a window tree whose windows can be made.
bool UnderWindow(TWinControl* Control)
{
    // Climbs from Control until it reaches a control that already has a window or has no parent;
    // Control must not be null.
    TWinControl* Root = Control;
    while (Root->Parent() && !Root->HandleAllocated())
        Root = Root->Parent();
    // That control counts if it has a window, has a ParentWindow to host one, or is a form, which
    // can make its own window; a frame with no parent and no window gives false.
    return Root->HandleAllocated() || Root->ParentWindow() || DynamicCast<TCustomForm>(Root);
}

template<size_t N>
void FillWords(TCheckListBox* Box, const Cardinal (&Words)[N])
{
    // Clear also drops the rows' ticks, which is why LanguageChanged reads the checks before
    // refilling; Begin/EndUpdate make the list redraw once rather than once per row.
    Box->Items()->BeginUpdate();
    Box->Items()->Clear();
    for (Cardinal Word : Words)
        Box->Items()->Add(LgWord(Word));
    Box->Items()->EndUpdate();
}

template<size_t N>
void ShowBoxTicks(TCheckListBox* Box, const std::array<bool, N>& Ticks)
{
    // Rows and ticks match by index, so the box must already hold N rows; FillWords with an N-word
    // array gives them.
    for (size_t I = 0; I < N; ++I)
        Box->SetChecked(Integer(I), Ticks[I]);
}

template<size_t N>
void ReadTicks(TCheckListBox* Box, std::array<bool, N>& Ticks)
{
    for (size_t I = 0; I < N; ++I)
        Ticks[I] = Box->Checked(Integer(I));
}

}

// ---- TXVEditingFre ----

void TXVEditingFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetAutoScroll(false);
}

void TXVEditingFre::ControlChanged()
{
    // FLoading counts nested Fill calls, so a Fill inside another stays silent until the outermost
    // one returns.
    if (!Loading())
        DataChanged();
}

// ---- TXVCustomRuleFre ----

void TXVCustomRuleFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // High enough for the interval row plus 4 pixels; the weekly and monthly frames set their own
    // height after adding their lists.
    SetBounds(0, 0, 300, RowHeight + 4);
    FStartLabel = New<TLabel>(this);
    FStartLabel->SetName(u"StartLabel");
    FStartLabel->SetBounds(0, 4, 90, 15);
    FStartLabel->SetParent(this);
    FIntervalEdit = New<TEdit>(this);
    FIntervalEdit->SetName(u"IntervalEdit");
    FIntervalEdit->SetBounds(96, 0, 40, RowHeight);
    FIntervalUpDown = New<TUpDown>(this);
    FIntervalUpDown->SetName(u"IntervalUpDown");
    // The up-down bounds the interval to MinRuleInterval..MaxRuleInterval.
    FIntervalUpDown->SetMin(MinRuleInterval);
    FIntervalUpDown->SetMax(MaxRuleInterval);
    // Joined while the edit has no parent: it keeps the text until its
    // window exists.
    FIntervalUpDown->SetAssociate(FIntervalEdit);
    // A new frame shows an interval of 1 until LoadRule runs.
    FIntervalUpDown->SetPosition(1);
    FIntervalEdit->SetParent(this);
    FIntervalUpDown->SetParent(this);
    FPeriodLabel = New<TLabel>(this);
    FPeriodLabel->SetName(u"PeriodLabel");
    FPeriodLabel->SetBounds(160, 4, 120, 15);
    FPeriodLabel->SetParent(this);
    // Typing in the interval reports a change unless Fill is running.
    FIntervalEdit->OnChange = [this](TObject*) { ControlChanged(); };
}

void TXVCustomRuleFre::LanguageChanged()
{
    inherited::LanguageChanged();
    FStartLabel->SetCaption(LgWord(wRepeatEvery));
    // Virtual, so the weekly frame's caption ends with a colon.
    FPeriodLabel->SetCaption(PeriodText());
    // The lists come back in the new language with the same ticks; the
    // interval stays as typed.
    const TXVRuleChecks Checks = ReadChecks();
    // ShowTicks, not ShowChecks, so the edit's text is not rewritten from the parsed interval;
    // Fill keeps the refill and re-ticking from reporting DataChanged.
    Fill([&] {
        FillLists();
        ShowTicks(Checks);
    });
}

String TXVCustomRuleFre::PeriodText() const
{
    return LgWord(PeriodWord());
}

void TXVCustomRuleFre::LoadRule(TXVRecurrenceItem* Rule)
{
    // RuleChecksOf turns the rule into checks; because this runs under Fill, the OnChange and
    // OnClickCheck events it causes report nothing.
    Fill([&] { ShowChecks(RuleChecksOf(Rule)); });
}

void TXVCustomRuleFre::StoreRule(TXVRecurrenceItem* Rule)
{
    // The hourly and daily kinds store only the interval; the weekly and monthly frames override
    // this with their own store function.
    StoreIntervalChecks(Rule, ReadChecks());
}

TXVRuleChecks TXVCustomRuleFre::ReadChecks() const
{
    TXVRuleChecks Checks;
    // The interval comes from the edit's text through RuleIntervalOfText, which also gets the
    // up-down's position; the kinds' overrides read the lists.
    Checks.Interval = RuleIntervalOfText(FIntervalEdit->Text(), FIntervalUpDown->Position());
    return Checks;
}

void TXVCustomRuleFre::ShowChecks(const TXVRuleChecks& Checks)
{
    // When the edit has a window, or one can be made up the parent chain, the up-down writes the
    // position into it directly.
    if (FIntervalEdit->HandleAllocated() || UnderWindow(this))
        FIntervalUpDown->SetPosition(Checks.Interval);
    else {
        // No window can be made for the edit yet: without a parent it keeps
        // the text until it has one.
        TWinControl* Parent = FIntervalEdit->Parent();
        // The edit is re-parented at once to the same parent, so the layout is unchanged.
        FIntervalEdit->SetParent(nullptr);
        FIntervalUpDown->SetPosition(Checks.Interval);
        FIntervalEdit->SetParent(Parent);
    }
    // Called on both paths, so the lists are ticked even when the interval had to go the long way.
    ShowTicks(Checks);
}


TCheckListBox* TXVCustomRuleFre::NewDaysBox(Integer Left, Integer Top)
{
    auto* Box = New<TCheckListBox>(this);
    Box->SetName(u"DaysBox");
    // Seven rows of ItemRows pixels plus 4 for the border: 7 * 18 + 4 = 130 pixels at 96 dpi.
    Box->SetBounds(Left, Top, 130, 7 * ItemRows + 4);
    Box->SetParent(this);
    Box->OnClickCheck = [this](TObject*) { ControlChanged(); };
    // Filled at once, so the box has its seven rows before any ShowTicks indexes them.
    FillDays(Box);
    return Box;
}

void TXVCustomRuleFre::FillDays(TCheckListBox* Box)
{
    FillWords(Box, WeekDayWords);
}

// ---- the four kinds ----

Cardinal TXVRHourlyFre::PeriodWord() const
{
    return wHours;
}

Cardinal TXVRDailyFre::PeriodWord() const
{
    return wDays;
}

void TXVRWeeklyFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FDaysBox = NewDaysBox(0, ListTop);
    // ListTop + list + 2 gives 28 + 130 + 2 = 160 pixels at 96 dpi.
    SetHeight(ListTop + FDaysBox->Height() + 2);
}

Cardinal TXVRWeeklyFre::PeriodWord() const
{
    return wWeeksOn;
}

String TXVRWeeklyFre::PeriodText() const
{
    // Built from wWeeksOn plus a colon, because the days list below completes the sentence.
    return LgWord(wWeeksOn) + u":";
}

void TXVRWeeklyFre::StoreRule(TXVRecurrenceItem* Rule)
{
    // Stored through StoreWeeklyChecks rather than the base's interval-only store.
    StoreWeeklyChecks(Rule, ReadChecks());
}

TXVRuleChecks TXVRWeeklyFre::ReadChecks() const
{
    // The base supplies the interval; this adds the seven day ticks.
    TXVRuleChecks Checks = inherited::ReadChecks();
    ReadTicks(FDaysBox, Checks.Days);
    return Checks;
}

void TXVRWeeklyFre::ShowTicks(const TXVRuleChecks& Checks)
{
    ShowBoxTicks(FDaysBox, Checks.Days);
}

void TXVRWeeklyFre::FillLists()
{
    FillDays(FDaysBox);
}

void TXVRMonthlyFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FPosBox = New<TCheckListBox>(this);
    FPosBox->SetName(u"PosBox");
    // Five rows: 5 * 18 + 4 = 94 pixels high.
    FPosBox->SetBounds(0, ListTop, 100, 5 * ItemRows + 4);
    FPosBox->SetParent(this);
    FPosBox->OnClickCheck = [this](TObject*) { ControlChanged(); };
    FillWords(FPosBox, PositionWords);
    // At x = 108, right of the 100-wide positions list, leaving 8 pixels between them.
    FDaysBox = NewDaysBox(108, ListTop);
    FLastDayChk = New<TXCheckBox>(this);
    FLastDayChk->SetName(u"LastDayChk");
    // 6 pixels under the days list: 28 + 130 + 6 = 164 at 96 dpi.
    FLastDayChk->SetBounds(0, ListTop + FDaysBox->Height() + 6, 260, 17);
    FLastDayChk->SetParent(this);
    FLastDayChk->OnClick = [this](TObject*) { ControlChanged(); };
    // The frame ends 2 pixels under the check box: 164 + 17 + 2 = 183.
    SetHeight(FLastDayChk->Top() + FLastDayChk->Height() + 2);
}

void TXVRMonthlyFre::LanguageChanged()
{
    inherited::LanguageChanged();
    // The check box is not a list, so FillLists does not reach it and its caption is set here.
    FLastDayChk->SetCaption(LgWord(wLastDayOfMonth));
}

Cardinal TXVRMonthlyFre::PeriodWord() const
{
    return wMonths;
}

void TXVRMonthlyFre::StoreRule(TXVRecurrenceItem* Rule)
{
    // Stored through StoreMonthlyChecks, which takes positions, days and the last-day tick
    // together with the interval.
    StoreMonthlyChecks(Rule, ReadChecks());
}

TXVRuleChecks TXVRMonthlyFre::ReadChecks() const
{
    TXVRuleChecks Checks = inherited::ReadChecks();
    ReadTicks(FPosBox, Checks.Positions);
    ReadTicks(FDaysBox, Checks.Days);
    // The last-day tick travels beside the two lists in the same checks.
    Checks.LastDay = FLastDayChk->Checked();
    return Checks;
}

void TXVRMonthlyFre::ShowTicks(const TXVRuleChecks& Checks)
{
    ShowBoxTicks(FPosBox, Checks.Positions);
    ShowBoxTicks(FDaysBox, Checks.Days);
    FLastDayChk->SetChecked(Checks.LastDay);
}

void TXVRMonthlyFre::FillLists()
{
    // Both lists are refilled; the ticks are put back afterwards by the base's LanguageChanged.
    FillWords(FPosBox, PositionWords);
    FillDays(FDaysBox);
}
