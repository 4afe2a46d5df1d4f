// What the rule frames show of a recurrence rule, as plain values: the
// interval, the ticked weekdays (Monday first), the ticked positions
// ("First" .. "Fourth", "Last") and "Last day of the month". The frames
// move these to and from their controls; the mapping to the rule lives
// here once:
//
//     TXVRuleChecks Checks = RuleChecksOf(Rule);     // what the frame shows
//     Checks.Days[1] = true;                         // Tuesday ticked
//     StoreMonthlyChecks(Rule, Checks);              // back into the rule
#pragma once
#include "calendar_model/XVData.Items.h"
#include <array>

// The interval boxes offer 1 to 999; a typed number outside is clamped.
inline constexpr Integer MinRuleInterval = 1;
inline constexpr Integer MaxRuleInterval = 999;

struct TXVRuleChecks {
    Integer Interval = 1;
    std::array<bool, 7> Days {}; // Monday .. Sunday
    std::array<bool, 5> Positions {}; // First .. Fourth, Last
    bool LastDay = false;
};

Integer ClampRuleInterval(Int64 Value);
// The typed interval clamped to 1..999; Fallback when Text is no number.
Integer RuleIntervalOfText(const String& Text, Integer Fallback);

// The checks a rule shows: its interval (clamped), the weekdays and
// positions of its weekday items, and whether its month days hold -1.
TXVRuleChecks RuleChecksOf(const TXVRecurrenceItem* Rule);

// The interval, every list emptied (hourly and daily rules).
void StoreIntervalChecks(TXVRecurrenceItem* Rule, const TXVRuleChecks& Checks);
// Interval; each ticked day as (0, day).
void StoreWeeklyChecks(TXVRecurrenceItem* Rule, const TXVRuleChecks& Checks);
// Interval; each ticked position with each ticked day as (position, day),
// -1 for "Last"; without such a pair each ticked day as (0, day), every
// such weekday of the month; "Last day of the month" as month day -1.
void StoreMonthlyChecks(TXVRecurrenceItem* Rule, const TXVRuleChecks& Checks);
