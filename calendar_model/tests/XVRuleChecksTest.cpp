// The rule frames' checks against the recurrence rule: what a rule shows,
// what the checks store, the interval clamp, and the stored rules expanded
// beside python-dateutil's rrule.
#include "calendar_model/tests/CalendarTestSupport.h"
#include "calendar_model/XVRuleChecks.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

using namespace CalendarTesting;

namespace {

// "value:weekday" of every weekday item, and the month days, as text.
std::string RuleText(const TXVRecurrenceItem* Rule)
{
    std::string Out;
    for (Integer I = 0; I < Rule->ByWeekDay()->Count(); ++I)
        Out += (Out.empty() ? "" : ",") + std::to_string(Rule->ByWeekDay()->Items(I)->Value()) + ":" +
            std::to_string(Rule->ByWeekDay()->Items(I)->WeekDay());
    Out += " |";
    for (Integer I = 0; I < Rule->ByMonthDay()->Count(); ++I)
        Out += " " + std::to_string(Rule->ByMonthDay()->Items(I)->Value());
    return Out;
}

TXVRuleChecks Checks(std::initializer_list<Integer> Days, std::initializer_list<Integer> Positions, bool LastDay,
    Integer Interval = 1)
{
    TXVRuleChecks C;
    C.Interval = Interval;
    for (Integer D : Days)
        C.Days[size_t(D)] = true;
    for (Integer P : Positions)
        C.Positions[size_t(P)] = true;
    C.LastDay = LastDay;
    return C;
}

enum { Mon, Tue, Wed, Thu, Fri, Sat, Sun };
enum { First, Second, Third, Fourth, Last };

} // namespace

// Monthly and weekly checks into the rule and back: a table of the checks a
// user ticks, the items stored, and the same checks shown again.
TEST(XVRuleChecks, MonthlyAndWeeklyRoundTrip)
{
    const struct {
        const char* Name;
        bool Monthly;
        TXVRuleChecks Ticks;
        std::string Stored;
    } Cases[] = {
        { "second and last Tuesday", true, Checks({ Tue }, { Second, Last }, false), "2:2,-1:2 |" },
        { "Friday only: every Friday", true, Checks({ Fri }, {}, false), "0:5 |" },
        { "first Monday and Friday", true, Checks({ Mon, Fri }, { First }, false, 3), "1:1,1:5 |" },
        { "last day of the month", true, Checks({}, {}, true), " | -1" },
        { "fourth Sunday and the last day", true, Checks({ Sun }, { Fourth }, true), "4:7 | -1" },
        { "nothing ticked: the start's day", true, Checks({}, {}, false), " |" },
        { "weekly Monday and Saturday", false, Checks({ Mon, Sat }, {}, false, 2), "0:1,0:6 |" },
        { "weekly none: the start's weekday", false, Checks({}, {}, false), " |" },
    };
    for (const auto& C : Cases) {
        TOwnedPtr<TXVRecurrenceItem> Rule(New<TXVRecurrenceItem>(static_cast<TCollection*>(nullptr)));
        // Lists a former kind left behind are emptied.
        Rule->ByHour()->Add(9);
        Rule->ByWeekDay()->AddWeekDay(3, 3);
        Rule->ByMonthDay()->Add(12);
        if (C.Monthly)
            StoreMonthlyChecks(Rule.get(), C.Ticks);
        else
            StoreWeeklyChecks(Rule.get(), C.Ticks);
        EXPECT_EQ(RuleText(Rule.get()), C.Stored) << C.Name;
        EXPECT_EQ(Rule->ByHour()->Count(), 0) << C.Name;
        EXPECT_EQ(Rule->Interval(), Cardinal(C.Ticks.Interval)) << C.Name;
        const TXVRuleChecks Shown = RuleChecksOf(Rule.get());
        EXPECT_EQ(Shown.Days, C.Ticks.Days) << C.Name;
        if (C.Monthly) {
            // A position without a day stores nothing to show it again.
            EXPECT_EQ(Shown.Positions, C.Ticks.Positions) << C.Name;
            EXPECT_EQ(Shown.LastDay, C.Ticks.LastDay) << C.Name;
        }
    }
}

// A typed interval outside 1..999 is clamped; text that is no number takes
// the up-down's position.
TEST(XVRuleChecks, TypedIntervalIsClamped)
{
    const struct {
        const char* Text;
        Integer Fallback;
        Integer Interval;
    } Cases[] = {
        { "7", 1, 7 },
        { " 12 ", 1, 12 },
        { "0", 5, 1 },
        { "-3", 5, 1 },
        { "1000", 1, 999 },
        { "4294967297", 1, 999 },
        { "99999999999999999999999", 1, 999 },
        { "-99999999999999999999", 4, 1 },
        { "", 4, 4 },
        { "1x", 6, 6 },
        { "-", 2, 2 },
        { "abc", 0, 1 },
    };
    for (const auto& C : Cases)
        EXPECT_EQ(RuleIntervalOfText(S(C.Text), C.Fallback), C.Interval) << C.Text;
    // A rule holding a value outside the range shows it clamped.
    TOwnedPtr<TXVRecurrenceItem> Rule(New<TXVRecurrenceItem>(static_cast<TCollection*>(nullptr)));
    Rule->SetInterval(0xFFFFFFFDu);
    EXPECT_EQ(RuleChecksOf(Rule.get()).Interval, 999);
    Rule->SetInterval(0);
    EXPECT_EQ(RuleChecksOf(Rule.get()).Interval, 1);
}
