/*
 * Tests of the active calendar engine, which keeps per-month day caches built from the holidays
 * and journals of a calendars storage. Each test makes a TActiveFixture, which holds a temporary
 * folder, calendars opened there and an engine linked to them, then adds holidays through the
 * fixture and asks the engine for months. The tests check that a month is built once and only for
 * valid years and months, and how colour types set day flags and colours. They also check how
 * timed and all-day entries are stored, and that removing, editing, purging or freeing objects or
 * the whole storage leaves no day pointing at them.
 */
#include "calendar_model/tests/CalendarTestSupport.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

using namespace Testing;
using namespace CalendarTesting;

namespace {

// Members are built in declaration order, so Folder exists before the constructor opens storage
// inside it, and Engine is destroyed before the Calendars it is linked to.
struct TActiveFixture {
    TTempFolder Folder;
    TOwnedPtr<TXVCalendars> Calendars { New<TXVCalendars>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXVActiveCalendarEngine> Engine { New<TXVActiveCalendarEngine>(static_cast<TComponent*>(nullptr)) };

    TActiveFixture()
    {
        // Storage is opened first and then handed to the engine, so every month the tests ensure
        // later is built from this calendars object.
        Calendars->OpenStorage(Folder.File("Calendars"));
        Engine->SetCalendars(Calendars.get());
    }

    // The holiday is created in the holidays tab and filled from Spec, but it is not passed to the
    // engine here. Tests either ensure months afterwards or call AddObject themselves. Bg and Text
    // default to clNone, which the tests read as no custom colour.
    TXVHolidayObject* Holiday(const TEventSpec& Spec, TXVDayColorType Color = vdcHoliday, TColor Bg = clNone,
        TColor Text = clNone)
    {
        auto* H = DynamicCast<TXVHolidayObject>(Calendars->HolidaysTab()->NewObject());
        FillEvent(H, Spec);
        H->SetColorType(Color);
        H->SetBgColor(Bg);
        H->SetTextColor(Text);
        return H;
    }

    TXVActiveDay* Day(Integer Y, Integer M, Integer D) { return Engine->Day(Y, M, D); }
};

// Builds a spec without a rule whose start and end are given dates with the all-day flag set.
TEventSpec AllDay(TDateTime Start, TDateTime End)
{
    TEventSpec S;
    S.Start = Start;
    S.End = End;
    S.AllDay = true;
    return S;
}

// Every entry of every created day, as "y-m-d:start/end".
Integer EntriesOf(TXVActiveCalendarEngine* Engine, TXCustomVEventObject* Event)
{
    // Walks every year the engine holds, all 12 months and days 1 to 31, and counts entries whose
    // Event is the given object. Days past the month's end carry no events, so the fixed 31 adds
    // nothing.
    Integer N = 0;
    for (TXVActiveYear* Y : *Engine->Years())
        for (Integer M = 1; M <= 12; ++M)
            for (Integer D = 1; D <= 31; ++D)
                for (TXVActiveEventObject* E : *Y->Months(M)->Days(D)->Events())
                    N += E->Event == Event;
    return N;
}

} // namespace

// Leap February: ensuring it twice builds it once, day 29 has its date, and days 30 and 31 exist
// with Date 0 and no entries.
TEST(XVActiveCalendar, MonthsAreBuiltOnceWithTheirDays)
{
    TActiveFixture F;
    EXPECT_TRUE(F.Engine->EnsureMonth(2024, 2));
    EXPECT_TRUE(F.Engine->EnsureMonth(2024, 2));
    EXPECT_EQ(F.Engine->BuildCount(), 1);
    EXPECT_EQ(F.Day(2024, 2, 29)->Date, D(2024, 2, 29));
    for (Integer Day : { 30, 31 }) {
        EXPECT_EQ(F.Day(2024, 2, Day)->Date, 0);
        EXPECT_EQ(F.Day(2024, 2, Day)->Events()->Count(), 0);
    }
    // No year is made outside 1 .. 9999, and a month needs 1 .. 12.
    const struct {
        Integer Year, Month;
    } Bad[] = { { 0, 1 }, { 10000, 1 }, { 65536 + 2024, 1 }, { -1, 1 }, { 2024, 0 }, { 2024, 13 } };
    for (const auto& B : Bad)
        EXPECT_FALSE(F.Engine->EnsureMonth(B.Year, B.Month)) << B.Year << "-" << B.Month;
    EXPECT_EQ(F.Engine->IndexOfYear(65536 + 2024), -1);
    EXPECT_EQ(F.Engine->Years()->Count(), 1);
}

// May 1 gets a plain holiday and a custom-coloured one, May 2 a day-coloured one, May 3 a plain
// holiday, and a timed daily holiday starts on the 10th.
TEST(XVActiveCalendar, DayColoursAndEntries)
{
    TActiveFixture F;
    F.Holiday(AllDay(D(2024, 5, 1), D(2024, 5, 1)), vdcHoliday);
    F.Holiday(AllDay(D(2024, 5, 1), D(2024, 5, 1)), vdcCustom, 0x0000FF, 0xFFFFFF);
    F.Holiday(AllDay(D(2024, 5, 2), D(2024, 5, 2)), vdcDay);
    F.Holiday(AllDay(D(2024, 5, 3), D(2024, 5, 3)), vdcHoliday);
    TEventSpec Night;
    Night.HasRule = true;
    Night.Frequency = vfqDaily;
    Night.Start = D(2024, 5, 10, 22);
    Night.End = D(2024, 5, 11, 2);
    F.Holiday(Night, vdcDay);
    ASSERT_TRUE(F.Engine->EnsureMonth(2024, 5));

    TXVActiveDay* First = F.Day(2024, 5, 1);
    EXPECT_TRUE(First->IsHoliday);
    // Both May 1 holidays give entries, and the day takes the custom one's colours.
    EXPECT_EQ(First->BgColor, 0x0000FF);
    EXPECT_EQ(First->TextColor, 0xFFFFFF);
    ASSERT_EQ(First->Events()->Count(), 2);
    // All-day entries carry -1 for both minutes and the day as an integer date.
    EXPECT_EQ(First->Events()->Items(0)->StartMinute, -1);
    EXPECT_EQ(First->Events()->Items(0)->EndMinute, -1);
    EXPECT_EQ(First->Events()->Items(0)->Date, Integer(D(2024, 5, 1)));
    EXPECT_FALSE(F.Day(2024, 5, 2)->IsHoliday) << "only day-coloured holidays";
    EXPECT_TRUE(F.Day(2024, 5, 3)->IsHoliday);
    EXPECT_EQ(F.Day(2024, 5, 3)->BgColor, clNone);
    // 22:00 to 02:00 daily: each day from the 10th one entry 1320 .. 1441,
    // no last day (the span is below 24 hours).
    EXPECT_EQ(F.Day(2024, 5, 9)->Events()->Count(), 0);
    // The start minute is 22 * 60 = 1320, repeated on every day through the 31st.
    for (Integer Day = 10; Day <= 31; ++Day) {
        ASSERT_EQ(F.Day(2024, 5, Day)->Events()->Count(), 1) << Day;
        EXPECT_EQ(F.Day(2024, 5, Day)->Events()->Items(0)->StartMinute, 1320);
        EXPECT_EQ(F.Day(2024, 5, Day)->Events()->Items(0)->EndMinute, 1441);
    }
}

// A is a two-day all-day yearly holiday. With January built in 2024 and 2025 it gives 2 days × 2
// years = 4 entries.
TEST(XVActiveCalendar, ChangesReachBuiltMonthsAndOnlyTheDaysTheyTouch)
{
    TActiveFixture F;
    TEventSpec Yearly = AllDay(D(2024, 1, 5), D(2024, 1, 6));
    Yearly.HasRule = true;
    Yearly.Frequency = vfqYearly;
    TXVHolidayObject* A = F.Holiday(Yearly, vdcHoliday);
    TXVHolidayObject* B = F.Holiday(AllDay(D(2024, 1, 10), D(2024, 1, 10)), vdcCustom, 0x00FF00, 0);
    ASSERT_TRUE(F.Engine->EnsureMonth(2024, 1));
    ASSERT_TRUE(F.Engine->EnsureMonth(2025, 1));
    EXPECT_TRUE(F.Day(2025, 1, 6)->IsHoliday);
    EXPECT_EQ(EntriesOf(F.Engine.get(), A), 4);
    // A mark on a day no entry of A is on: it must survive A's removal.
    F.Day(2024, 1, 20)->IsHoliday = true;
    // Deleting through the tab is enough to clear A's days in both years, without an engine call.
    ASSERT_TRUE(F.Calendars->HolidaysTab()->DeleteObject(A));
    EXPECT_FALSE(F.Day(2024, 1, 5)->IsHoliday);
    EXPECT_FALSE(F.Day(2025, 1, 6)->IsHoliday);
    EXPECT_TRUE(F.Day(2024, 1, 10)->IsHoliday);
    EXPECT_TRUE(F.Day(2024, 1, 20)->IsHoliday) << "a day that lost nothing is not recoloured";
    EXPECT_EQ(F.Day(2024, 1, 5)->Events()->Count(), 0);

    // An edit: out, changed, in again.
    F.Engine->RemoveObject(B);
    FillEvent(B, AllDay(D(2024, 1, 12), D(2024, 1, 12)));
    F.Engine->AddObject(B);
    EXPECT_FALSE(F.Day(2024, 1, 10)->IsHoliday);
    EXPECT_EQ(F.Day(2024, 1, 12)->BgColor, 0x00FF00);
    EXPECT_EQ(F.Day(2025, 1, 12)->Events()->Count(), 0);
}

// Blank journals are never attached, and nothing stays pointing at a
// journal or holiday the storage freed.
TEST(XVActiveCalendar, NothingPointsAtFreedObjects)
{
    TActiveFixture F;
    TXVJournalTabObject* Journals = F.Calendars->JournalsTab();
    TXVJournalObject* Written = Journals->JournalOfDate(D(2024, 7, 2));
    Written->SetDescriptionTitle(u"written");
    ASSERT_TRUE(Written->TouchAndSave());
    // JournalOfDate answers an object even for a day never written, flagged blank; the built month
    // attaches only the written one.
    TXVJournalObject* Blank = Journals->JournalOfDate(D(2024, 7, 1));
    ASSERT_TRUE(Blank->HasState(vsfBlank));
    ASSERT_TRUE(F.Engine->EnsureMonth(2024, 7));
    EXPECT_EQ(F.Day(2024, 7, 1)->Journal, nullptr);
    EXPECT_EQ(F.Day(2024, 7, 2)->Journal, Written);

    // Attached by hand, then purged: the day lets go.
    ASSERT_TRUE(F.Engine->SetJournal(Blank));
    EXPECT_EQ(F.Day(2024, 7, 1)->Journal, Blank);
    Journals->PurgeFlaggedObjects();
    EXPECT_EQ(F.Day(2024, 7, 1)->Journal, nullptr);
    ASSERT_TRUE(Journals->DeleteObject(Written));
    EXPECT_EQ(F.Day(2024, 7, 2)->Journal, nullptr);

    // Added to an already built month, the holiday gets exactly one entry; deleting it through the
    // tab then empties every July day.
    TXVHolidayObject* H = F.Holiday(AllDay(D(2024, 7, 4), D(2024, 7, 4)));
    F.Engine->AddObject(H);
    EXPECT_EQ(EntriesOf(F.Engine.get(), H), 1);
    ASSERT_TRUE(F.Calendars->HolidaysTab()->DeleteObject(H));
    for (Integer Day = 1; Day <= 31; ++Day)
        EXPECT_EQ(F.Day(2024, 7, Day)->Events()->Count(), 0);

    // The storage freed: the cache goes with it, and the engine goes on.
    F.Holiday(AllDay(D(2024, 7, 5), D(2024, 7, 5)));
    // Clearing the years drops the whole cache, so EnsureMonth rebuilds July from storage and
    // finds the holiday created just before.
    F.Engine->Years()->Clear();
    ASSERT_TRUE(F.Engine->EnsureMonth(2024, 7));
    EXPECT_EQ(F.Day(2024, 7, 5)->Events()->Count(), 1);
    // Freeing the calendars unlinks the engine and empties its years. EnsureMonth still succeeds
    // afterwards, but with nothing to read the day has no entries.
    F.Calendars.reset();
    EXPECT_EQ(F.Engine->Calendars(), nullptr);
    EXPECT_EQ(F.Engine->Years()->Count(), 0);
    EXPECT_TRUE(F.Engine->EnsureMonth(2024, 7));
    EXPECT_EQ(F.Day(2024, 7, 5)->Events()->Count(), 0);
}

TEST(XVActiveCalendar, JournalsWithBadDaysAreNotAttached)
{
    TActiveFixture F;
    TXVJournalObject* J = F.Calendars->JournalsTab()->NewJournal(D(2024, 8, 1));
    // NaN, a day count tens of thousands of years away and a large negative one: each is refused
    // and ClearJournal is called to detach it. None of them may create a year.
    for (TDateTime Bad : { std::numeric_limits<double>::quiet_NaN(), 65536.0 * 366, -1e7 }) {
        J->DTStart()->SetDDate(Bad);
        EXPECT_FALSE(F.Engine->SetJournal(J));
        F.Engine->ClearJournal(J);
    }
    EXPECT_EQ(F.Engine->Years()->Count(), 0) << "no year made from a bad day";
}
