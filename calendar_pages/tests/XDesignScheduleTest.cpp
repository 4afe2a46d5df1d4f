/*
 * Tests for schedule, month and rich text items, run against a fixed clock and the fixture's test
 * calendar. Each test builds a page, renders it and then reads the item's hit areas back as
 * "command args" strings, so it can check which lines or entries the item produced and in what
 * order. Schedule items get their calendar through the page's default list, and that link is made
 * before the item is added.
 */
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "calendar_pages/XDesign.Schedule.h"
#include "framework/core/XSpark.Lg.h"
#include <gtest/gtest.h>

using namespace DesignTesting;

namespace {

// Works only after the page has been rendered, as every test here does first. Each hit area
// becomes its command, a space and its arguments, in UTF-8. An area with no arguments keeps the
// trailing space, so the quick note reads "quick_note ".
std::vector<std::string> Commands(TXDesignItem* Item)
{
    auto Areas = NewAreas();
    Item->CollectHitAreas(Areas.get());
    std::vector<std::string> Out;
    for (Integer I = 0; I < Areas->Count(); ++I)
        Out.push_back(StringToUTF8(Areas->Items(I)->Command() + u" " + Areas->Items(I)->Args()));
    return Out;
}

// The engine goes onto the page's default list before the item is added. The item is 260 wide,
// placed at (10,10) and H high. Its background, day and today colours differ, so pixel checks can
// tell them apart; the quick note test, for example, looks for the 0xF0E0D0 fill.
TXDVScheduleItem* AddSchedule(TXPageObject* Page, TDesignCalendar& Cal, TXDVScheduleParts Parts, Integer H = 500)
{
    Page->DefaultList()->SetCalendarEngine(Cal.Engine.get());
    return AddItem<TXDVScheduleItem>(Page, [&](TXDVScheduleItem* I) {
        I->SetIntProp(dipWidth, 260);
        I->SetIntProp(dipHeight, H);
        I->SetIntProp(dipLeft, 10);
        I->SetIntProp(dipTop, 10);
        I->SetVScheduleParts(Parts);
        TXCalendarColors* C = I->CalendarColors();
        C->SetColorByIndex(cciBg, 0xF0E0D0);
        C->SetColorByIndex(cciDay, 0x202020);
        C->SetColorByIndex(cciToday, 0x0000C0);
    });
}

// The parts are bit flags ORed together: the quick note plus the journal list.
constexpr TXDVScheduleParts Both = SchedulePart(vspQNote) | SchedulePart(vspJournals);

}

TEST(DesignScheduleItems, ScheduleDayByWeekday)
{
    using CalendarTesting::D;
    struct TCase {
        const char* Name;
        TDateTime Today;
        bool OneDay;
        Integer WDay;
        TDateTime Expected;
    };
    // 21 March 2024 is a Thursday, 24 March a Sunday.
    const TCase Cases[] = {
        { "list starts today", D(2024, 3, 21), false, 3, D(2024, 3, 21) },
        { "Wednesday of this week", D(2024, 3, 21), true, 3, D(2024, 3, 20) },
        { "on Sunday, the coming Wednesday", D(2024, 3, 24), true, 3, D(2024, 3, 27) },
        { "Sunday 7 on Sunday is today", D(2024, 3, 24), true, 7, D(2024, 3, 24) },
        { "Sunday 7 midweek is last Sunday", D(2024, 3, 21), true, 7, D(2024, 3, 17) },
        { "WDay 0 is that Sunday too", D(2024, 3, 21), true, 0, D(2024, 3, 17) },
        { "WDay out of range counts as 0", D(2024, 3, 21), true, 99, D(2024, 3, 17) },
        { "Monday", D(2024, 3, 21), true, 1, D(2024, 3, 18) },
    };
    // Weeks run Sunday to Saturday. A list with both parts starts on Today whatever WDay says,
    // while a single journal part picks weekday WDay of Today's week, with 0, 7 and out-of-range
    // values meaning that week's Sunday. For example, on Thursday 21 March, Sunday 17 plus 1 gives
    // Monday 18.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Page = NewPage(300, 300);
        auto* S = AddItem<TXDVScheduleItem>(Page.get(), [&](TXDVScheduleItem* I) {
            I->SetVScheduleParts(C.OneDay ? SchedulePart(vspJournal) : Both);
            // Integer property 200 carries the weekday number here.
            I->SetIntProp(200, C.WDay);
        });
        // Adding 0.75 puts the clock at 18:00, so a matching result also shows that the time of
        // day is dropped.
        EXPECT_EQ(S->ComputeScheduleDay(C.Today + 0.75), C.Expected);
    }
}

TEST(DesignScheduleItems, NotesHolidaysAndJournalsBecomeLines)
{
    using CalendarTesting::D;
    TClockAt Clock(D(2024, 3, 20));
    TDesignCalendar Cal;
    auto Page = NewPage(300, 600);
    // The item is 560 high, leaving room for the quick note and at least the first few days.
    TXDVScheduleItem* S = AddSchedule(Page.get(), Cal, Both, 560);
    auto B = Render(Page.get());
    SaveDesignPicture(B.get(), "schedule-notes-and-days.png");
    const auto Got = Commands(S);
    // A floor of six lines, so the prefix comparison below cannot pass on a nearly empty list.
    ASSERT_GE(Got.size(), 6u);
    // The quick note first; then today with its three holidays, the next
    // day with a journal and the one with a plain holiday; empty days are
    // left out.
    const std::vector<std::string> Want { "quick_note ", "calendar_day 20240320", "calendar_holiday 20240320",
        "calendar_holiday 20240320", "calendar_holiday 20240320", "calendar_day 20240321", "calendar_day 20240322",
        "calendar_holiday 20240322", "calendar_day 20240325" };
    // Only the part both lists share is compared, because a taller item may list more days than
    // Want names.
    EXPECT_EQ(std::vector<std::string>(Got.begin(), Got.begin() + std::min(Got.size(), Want.size())),
        std::vector<std::string>(Want.begin(), Want.begin() + std::min(Got.size(), Want.size())));
    // Every line lies inside the item, one below the other.
    auto Areas = NewAreas();
    S->CollectHitAreas(Areas.get());
    // Checks that each area lies within the item's pixel box and starts no higher than the
    // previous one ends, so no lines overlap.
    for (Integer I = 0; I < Areas->Count(); ++I) {
        const TRect R = static_cast<TXHitAreaItem*>(Areas->Items(I))->Rect();
        EXPECT_GE(R.Top, S->PixTop);
        EXPECT_LE(R.Bottom, S->PixTop + S->PixHeight);
        if (I > 0)
            EXPECT_GE(R.Top, static_cast<TXHitAreaItem*>(Areas->Items(I - 1))->Rect().Bottom);
    }
    // The quick note's picture is taller than one list line, so the note takes more room than a
    // single entry.
    EXPECT_GT(S->NoteBitmap()->Height(), S->LineHeight);
}

TEST(DesignScheduleItems, ListRunsIntoTheNextMonthOnly)
{
    using CalendarTesting::D;
    TClockAt Clock(D(2024, 4, 30));
    TDesignCalendar Cal;
    Cal.Journal(D(2024, 5, 1), u"May day", clNone);
    Cal.Journal(D(2024, 5, 31), u"End of May", clNone);
    Cal.Journal(D(2024, 6, 1), u"June", clNone);
    auto Page = NewPage(300, 2000);
    // At 1900 high the item has room for everything, so any day that is missing was left out by
    // date, not by space.
    TXDVScheduleItem* S = AddSchedule(Page.get(), Cal, SchedulePart(vspJournals), 1900);
    Render(Page.get());
    const auto Got = Commands(S);
    // The clock says 30 April. May's first and last journals are listed but June 1 is not, so the
    // list stops at the end of the following month.
    const std::vector<std::string> Want { "calendar_day 20240430", "calendar_day 20240501", "calendar_day 20240531" };
    EXPECT_EQ(Got, Want);
}

TEST(DesignScheduleItems, QuickNoteAloneShrinksTheBox)
{
    using CalendarTesting::D;
    TClockAt Clock(D(2024, 3, 20));
    for (bool PaintEmpty : { false, true }) {
        SCOPED_TRACE(PaintEmpty ? "PaintEmpty" : "shrunk");
        TDesignCalendar Cal;
        auto Page = NewPage(300, 600);
        TXDVScheduleItem* S = AddSchedule(Page.get(), Cal, SchedulePart(vspQNote), 500);
        // Boolean property 200 is the paint-empty switch on this item.
        S->SetBoolProp(200, PaintEmpty);
        auto B = Render(Page.get());
        const Integer Fill = 0xF0E0D0;
        // Three pixels above the box's bottom edge, inside the area the item was given.
        const Integer NearBottom = S->PixTop + S->PixHeight - 3;
        // With only the quick note, the fill reaches the bottom only when paint-empty is set;
        // otherwise the box shrinks to fit the note.
        EXPECT_EQ(At(B.get(), S->PixLeft + 2, NearBottom) == Fill, PaintEmpty);
        EXPECT_EQ(Commands(S), std::vector<std::string> { "quick_note " });
    }
}

TEST(DesignScheduleItems, WithoutQuickNoteTheListStartsAtTheTop)
{
    using CalendarTesting::D;
    TClockAt Clock(D(2024, 3, 21));
    TDesignCalendar Cal;
    auto Page = NewPage(300, 600);
    TXDVScheduleItem* S = AddSchedule(Page.get(), Cal, Both, 500);
    // Layout and defaults are applied by hand so the quick note can be removed from the live
    // calendar between them and the render.
    Page->LayoutPage(0, 0);
    Page->ApplyPageDefaults();
    S->CalendarLive()->QuickNote = nullptr;
    TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
    // Marking the item dirty makes the render draw it again with the note gone.
    S->MarkDirty();
    Page->RenderPage(B.get(), false);
    const auto Got = Commands(S);
    ASSERT_FALSE(Got.empty());
    EXPECT_EQ(Got[0], "calendar_day 20240321");
}

TEST(DesignMonthItems, CalendarEntriesFillTheDays)
{
    using CalendarTesting::D;
    TClockAt Clock(D(2024, 3, 20));
    TDesignCalendar Cal;
    auto Page = NewPage(400, 400);
    Page->DefaultList()->SetDate(1, 3, 2024);
    Page->DefaultList()->SetCalendarEngine(Cal.Engine.get());
    // Once more keeps one calendar default.
    const Integer Defaults = Page->DefaultList()->Count();
    // Setting the same engine a second time still reports true and adds no second calendar
    // default.
    EXPECT_TRUE(Page->DefaultList()->SetCalendarEngine(Cal.Engine.get()));
    EXPECT_EQ(Page->DefaultList()->Count(), Defaults);
    auto* M = AddItem<TXDMonthItem>(Page.get(), [](TXDMonthItem* I) {
        I->SetName(u"Month");
        I->SetIntProp(dipWidth, 350);
        I->SetIntProp(dipHeight, 320);
    });
    Render(Page.get());
    // The defaults it took left its own name alone.
    EXPECT_EQ(Page->FindItem(u"Month"), M);
    TXDMonthLive* Live = M->MonthLive();
    // Three pictured holidays on the 20th, a journal with a picture on the
    // 21st, a holiday without one on the 22nd.
    EXPECT_EQ(Live->Days(20)->Areas()->Count(), 3);
    EXPECT_TRUE(Live->Days(20)->Flagged);
    EXPECT_EQ(Live->Days(21)->Areas()->Count(), 1);
    EXPECT_NE(Live->Days(21)->Hint.find(u"Dentist at ten"), String::npos);
    EXPECT_EQ(Live->Days(22)->Areas()->Count(), 0);
    EXPECT_TRUE(Live->Days(22)->Flagged);
    EXPECT_EQ(Live->Days(25)->Areas()->Count(), 0); // a journal without a picture
    EXPECT_NE(Live->Days(25)->Hint.find(u"Trip to the coast"), String::npos);
    // A day with no entries carries, as its hint, the word Lg gives for this id.
    EXPECT_EQ(Live->Days(5)->Hint, Lg()->GetWord(2264975954u));
    EXPECT_EQ(M->EntryRows, 2);
    std::vector<std::string> Entries;
    // Day cells are dropped, leaving only the kinds of entry areas; two holiday areas are
    // expected.
    for (const std::string& C : Commands(M))
        if (C.rfind("calendar_day", 0) != 0)
            Entries.push_back(C.substr(0, C.find(' ')));
    EXPECT_EQ(Entries, (std::vector<std::string> { "calendar_holiday", "calendar_holiday" }));
}

TEST(DesignRichTextItems, RenderedHeightFollowsTheText)
{
    auto Page = NewPage(400, 400);
    auto* Short = AddItem<TXDRichTextItem>(Page.get(), [](TXDRichTextItem* I) {
        I->SetIntProp(dipWidth, 200);
        I->SetIntProp(dipHeight, 300);
        I->SetColorProp(100, 0xE0FFFF);
        I->SetStrProp(150, u"{\\rtf1 One {\\b bold} line.}");
    });
    auto* Long = AddItem<TXDRichTextItem>(Page.get(), [](TXDRichTextItem* I) {
        I->SetIntProp(dipWidth, 200);
        I->SetIntProp(dipHeight, 300);
        I->SetIntProp(dipLeft, 200);
        I->SetColorProp(100, 0xFFE0E0);
        I->SetStrProp(150, u"{\\rtf1 One\\par two\\par three\\par four}");
    });
    auto B = Render(Page.get());
    SaveDesignPicture(B.get(), "rich-text-items.png");
    // The single-line item must come out taller than the 6-pixel margin plus some text.
    EXPECT_GT(Short->RenderedHeight, 12);
    // Four lines against one, below the margin of 6 above.
    EXPECT_GT(Long->RenderedHeight - 6, 3 * (Short->RenderedHeight - 6));
}

TEST(DesignRichTextItems, HugeStoredSizesStayBounded)
{
    // Sizes from a hostile page: laid out and rendered without a huge
    // allocation or an overflow; what is beyond the picture cap is left out.
    using CalendarTesting::D;
    TClockAt Clock(D(2024, 3, 20));
    TDesignCalendar Cal;
    auto Page = NewPage(400, 400);
    Page->DefaultList()->SetCalendarEngine(Cal.Engine.get());
    AddItem<TXDRichTextItem>(Page.get(), [](TXDRichTextItem* I) {
        // A width near the Integer maximum, well beyond any bitmap that could be allocated.
        I->SetIntProp(dipWidth, 2000000000);
        I->SetIntProp(dipHeight, 50);
        I->SetStrProp(150, u"{\\rtf1 wide}");
    });
    auto* S = AddItem<TXDVScheduleItem>(Page.get(), [](TXDVScheduleItem* I) {
        I->SetIntProp(dipWidth, 200);
        I->SetIntProp(dipHeight, 60000);
    });
    auto B = Render(Page.get());
    // The page bitmap keeps the page's 400-pixel width, so the oversized items did not enlarge it.
    EXPECT_EQ(B->Width(), 400);
    // The 60000-high schedule still produces lines, even though part of it is beyond the picture
    // cap.
    EXPECT_FALSE(Commands(S).empty());
}
