/*
 * Converts between a recurrence rule's lists and the plain check values the rule frames show.
 * RuleChecksOf reads the interval, the weekday items, their positions and month day -1 out of a
 * rule. Each Store function first sets the clamped interval and empties every list through
 * StoreIntervalChecks, so a store replaces what the rule held rather than adding to it. Typed
 * intervals go through RuleIntervalOfText, which clamps them as stored intervals are clamped.
 */
#include "calendar_model/XVRuleChecks.h"
#include "platform/rtl/StrUtils.h"
#include <algorithm>

namespace {

// The position values of "First" .. "Fourth", "Last".
constexpr std::array<Integer, 5> PositionValues = { 1, 2, 3, 4, -1 };

// Empties every list of the rule so that a store leaves only what the checks describe; the weekday
// list is a different collection, so it is cleared on its own.
void ClearRuleLists(TXVRecurrenceItem* Rule)
{
    for (TXIntegerCollection* List : { Rule->ByMonth(), Rule->ByWeek(), Rule->ByYearDay(), Rule->ByMonthDay(),
             Rule->ByDay(), Rule->ByHour(), Rule->ByMin(), Rule->BySec(), Rule->ByPosition() })
        List->Clear();
    Rule->ByWeekDay()->Clear();
}

}

Integer ClampRuleInterval(Int64 Value)
{
    return Integer(std::clamp<Int64>(Value, MinRuleInterval, MaxRuleInterval));
}

Integer RuleIntervalOfText(const String& Text, Integer Fallback)
{
    const String T = Trim(Text);
    Int64 Value = 0;
    // A number that fits in 64 bits is clamped: "12" gives 12, "5000" gives 999 and "0" or "-3"
    // gives 1.
    if (TryStrToInt64(T, Value))
        return ClampRuleInterval(Value);
    // A number too long for 64 bits is still a number: the nearest end.
    const size_t Sign = !T.empty() && T[0] == u'-' ? 1 : 0;
    // An all-digit text that TryStrToInt64 refused is taken as too long: "-99999999999999999999"
    // gives 1, and "abc" or "" gives the clamped Fallback.
    const bool Digits = T.size() > Sign &&
        std::all_of(T.begin() + Int64(Sign), T.end(), [](char16_t C) { return C >= u'0' && C <= u'9'; });
    if (Digits)
        return Sign ? MinRuleInterval : MaxRuleInterval;
    return ClampRuleInterval(Fallback);
}

TXVRuleChecks RuleChecksOf(const TXVRecurrenceItem* Rule)
{
    TXVRuleChecks Checks;
    Checks.Interval = ClampRuleInterval(Rule->Interval());
    TXVWeekDayCollection* WeekDays = Rule->ByWeekDay();
    // Days index 0 is weekday 1, so Monday is Days[0].
    for (size_t I = 0; I < Checks.Days.size(); ++I)
        Checks.Days[I] = WeekDays->HasWeekDay(Word(I + 1));
    // PositionValues maps index 4 to -1, so a "Last" item ticks Positions[4].
    for (size_t P = 0; P < Checks.Positions.size(); ++P)
        Checks.Positions[P] = WeekDays->HasValue(PositionValues[P]);
    Checks.LastDay = Rule->ByMonthDay()->Find(-1) != nullptr;
    return Checks;
}

void StoreIntervalChecks(TXVRecurrenceItem* Rule, const TXVRuleChecks& Checks)
{
    Rule->SetInterval(Cardinal(ClampRuleInterval(Checks.Interval)));
    ClearRuleLists(Rule);
}

void StoreWeeklyChecks(TXVRecurrenceItem* Rule, const TXVRuleChecks& Checks)
{
    StoreIntervalChecks(Rule, Checks);
    for (size_t I = 0; I < Checks.Days.size(); ++I)
        if (Checks.Days[I])
            Rule->ByWeekDay()->AddWeekDay(0, Word(I + 1));
}

void StoreMonthlyChecks(TXVRecurrenceItem* Rule, const TXVRuleChecks& Checks)
{
    StoreIntervalChecks(Rule, Checks);
    bool Paired = false;
    // Every ticked position pairs with every ticked day: First and Last with Monday and Friday
    // give (1,1), (1,5), (-1,1) and (-1,5).
    for (size_t P = 0; P < Checks.Positions.size(); ++P)
        for (size_t D = 0; D < Checks.Days.size(); ++D)
            if (Checks.Positions[P] && Checks.Days[D]) {
                Rule->ByWeekDay()->AddWeekDay(PositionValues[P], Word(D + 1));
                Paired = true;
            }
    // When no pair was made, because no position or no day was ticked, the ticked days go in as
    // (0, day).
    if (!Paired)
        for (size_t D = 0; D < Checks.Days.size(); ++D)
            if (Checks.Days[D])
                Rule->ByWeekDay()->AddWeekDay(0, Word(D + 1));
    if (Checks.LastDay)
        Rule->ByMonthDay()->Add(-1);
}
