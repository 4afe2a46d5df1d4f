// The tick list, the memo's lines and wrap, the splitter's drag limits and
// the month calendar's week numbers.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/win/Metrics.h"
#include <sstream>

using namespace ControlTests;

namespace {

// A check list box at (10,10) in the form holding five weekdays, shown and pumped before each
// test; the tests compare the tick states, the selection and the OnClickCheck calls.
class TickLists : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        List = Add<TCheckListBox>(Form, Rect(10, 10, 160, 110), clWindow);
        for (const char16_t* Day : { u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday" })
            List->Items()->Add(Day);
        // The handler records ItemIndex at the moment the event runs, so the tests can tell
        // whether the selection had already moved to the ticked item before OnClickCheck fired.
        List->OnClickCheck = [this](TObject*) { Ticks.push_back(List->ItemIndex()); };
        Form->Show();
        Pump();
    }
    // A point of item Index: on its box, or on its text.
    TPoint OnBox(Integer Index)
    {
        // CheckRect and ItemRect are in list client coordinates; adding the list's placement of 10
        // turns them into form points, so a box rectangle of (2,2,14,14) becomes the point
        // (18,18).
        const TRect R = List->CheckRect(Index);
        return Point(10 + (R.Left + R.Right) / 2, 10 + (R.Top + R.Bottom) / 2);
    }
    TPoint OnText(Integer Index)
    {
        // 20 pixels in from the item's right edge, on the row's middle, so the click falls on the
        // text and not on the box.
        const TRect R = List->ItemRect(Index);
        return Point(10 + R.Right - 20, 10 + (R.Top + R.Bottom) / 2);
    }
    std::string Checks()
    {
        // One character per item, 'x' ticked and '.' not: ".x..." means that only item 1 is
        // ticked.
        std::string S;
        for (Integer I = 0; I < List->Items()->Count(); ++I)
            S += List->Checked(I) ? 'x' : '.';
        return S;
    }

    TCheckListBox* List = nullptr;
    std::vector<Integer> Ticks; // the selected item at each OnClickCheck
};

} // namespace

TEST_F(TickLists, ABoxClickOrSpaceTogglesATextClickOnlySelects)
{
    // Checks, ItemIndex and Ticks hold the state expected after the step; Ticks is the running
    // total of OnClickCheck calls so far.
    struct TStep {
        const char* What;
        std::function<void()> Do;
        const char* Checks;
        Integer ItemIndex;
        size_t Ticks;
    };
    // Trace: a click on box 1 ticks it and fires once; a text click on 3 only moves the selection;
    // space on 3 ticks it, making the second event; Down at the last item (index 4 of five)
    // changes nothing; SetChecked from code fires no event; SetChecked(9) is beyond the five items
    // and leaves everything as it was.
    const TStep Steps[] = {
        { "click on box 1", [this] { Click(OnBox(1)); }, ".x...", 1, 1 },
        { "click on text 3", [this] { Click(OnText(3)); }, ".x...", 3, 1 },
        { "space on 3", [this] { Key(VK_SPACE, U' '); }, ".x.x.", 3, 2 },
        { "down, space",
            [this] {
                Key(VK_DOWN);
                Key(VK_SPACE, U' ');
            },
            ".x.xx", 4, 3 },
        { "down at the end stays", [this] { Key(VK_DOWN); }, ".x.xx", 4, 3 },
        { "home, space",
            [this] {
                Key(VK_HOME);
                Key(VK_SPACE, U' ');
            },
            "xx.xx", 0, 4 },
        { "click on box 1 again", [this] { Click(OnBox(1)); }, "x..xx", 1, 5 },
        { "code sets a tick: no event", [this] { List->SetChecked(2, true); }, "x.xxx", 1, 5 },
        { "an index out of range", [this] { List->SetChecked(9, true); }, "x.xxx", 1, 5 },
    };
    for (const TStep& S : Steps) {
        S.Do();
        EXPECT_EQ(Checks(), S.Checks) << S.What;
        EXPECT_EQ(List->ItemIndex(), S.ItemIndex) << S.What;
        EXPECT_EQ(Ticks.size(), S.Ticks) << S.What;
    }
    // The selection at each of the five events: the text click on 3 made none, so the 3 comes from
    // the space that followed it.
    EXPECT_EQ(Ticks, (std::vector<Integer> { 1, 3, 4, 0, 1 }));
}

// Ticks and the selection are kept per item, not per position, as the list's strings are inserted,
// deleted and exchanged.
TEST_F(TickLists, TicksAndTheSelectionMoveWithTheirItems)
{
    List->SetChecked(1, true);
    List->SetChecked(3, true);
    List->SetItemIndex(3);
    // Inserting Sunday at 0 shifts the ticks at 1 and 3 to 2 and 4, and the selection from 3 to 4.
    List->Items()->Insert(0, u"Sunday");
    EXPECT_EQ(Checks(), "..x.x.");
    EXPECT_EQ(List->ItemIndex(), 4);
    // Deleting index 2 removes the ticked Tuesday, so only Thursday's tick is left, now at 3, and
    // the selection follows it to 3.
    List->Items()->Delete(2);
    EXPECT_EQ(Checks(), "...x.");
    EXPECT_EQ(List->Items()->Strings(3), u"Thursday");
    EXPECT_EQ(List->ItemIndex(), 3);
    // The exchange carries Thursday's tick to position 0.
    List->Items()->Exchange(3, 0);
    EXPECT_EQ(Checks(), "x....");
    List->Items()->Delete(List->ItemIndex());
    EXPECT_EQ(List->ItemIndex(), -1) << "the selected item went";
    EXPECT_EQ(Checks(), "x...");
    // A newly added item starts without a tick.
    List->Items()->Add(u"Saturday");
    EXPECT_EQ(Checks(), "x....");

    // A handler may free the list.
    List->OnClickCheck = [this](TObject*) { FreeAndNil(List); };
    // Click must not touch the list after the handler freed it; FreeAndNil also clears the
    // fixture's pointer, which the test then checks.
    Click(OnBox(0));
    EXPECT_EQ(List, nullptr);
}

TEST_F(TickLists, ALongListScrollsToTheSelectionAndClicksHitTheItemsShown)
{
    // 25 items overflow the list's 100 pixels of height, so it needs a scroll bar.
    for (Integer I = 0; I < 20; ++I)
        List->Items()->Add(u"Extra " + IntToStr(I));
    Pump();
    Click(OnText(0));
    // End selects the last item (24) and scrolls so that its whole rectangle lies inside the
    // client area.
    Key(VK_END);
    EXPECT_EQ(List->ItemIndex(), 24);
    EXPECT_GT(List->TopIndex(), 0);
    const TRect Last = List->ItemRect(24);
    EXPECT_GE(Last.Top, 0);
    EXPECT_LE(Last.Bottom, List->ClientRect().Bottom);
    EXPECT_LT(List->ItemRect(24).Right, List->ClientRect().Right) << "the bar takes the right edge";
    // OnBox reads the item's current rectangle, so after the scroll the click hits the box shown
    // on screen for item 24.
    Click(OnBox(24));
    EXPECT_TRUE(List->Checked(24));
    // Page Up moves the selection up and keeps it at or below the top visible item.
    Key(VK_PRIOR);
    EXPECT_LT(List->ItemIndex(), 24);
    EXPECT_LE(List->TopIndex(), List->ItemIndex());
    SavePicture(Form->Handle(), "ticklist-scrolled.png");
}

namespace {

// A memo of 120 by 100 pixels at (10,10); Changes counts its OnChange calls.
class Memos2 : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Memo = Add<TMemo>(Form, Rect(10, 10, 130, 110), 0xFFFFFF);
        Memo->OnChange = [this](TObject*) { ++Changes; };
        Form->Show();
        Pump();
    }
    TMemo* Memo = nullptr;
    Integer Changes = 0;
};

} // namespace

TEST_F(Memos2, LinesSplitTheTextAtItsBreaksAndEditingThemEditsTheText)
{
    struct TCase {
        const char16_t* Text;
        std::vector<String> Lines;
    };
    // A single trailing break makes no empty last line, but a break alone is one empty line, and
    // two breaks in a row give an empty line between them.
    const TCase Cases[] = {
        { u"", {} },
        { u"one", { u"one" } },
        { u"one\r", { u"one" } },
        { u"one\r\rthree", { u"one", u"", u"three" } },
        { u"\r", { u"" } },
    };
    for (const TCase& C : Cases) {
        Memo->SetText(C.Text);
        std::vector<String> Got;
        for (Integer I = 0; I < Memo->Lines()->Count(); ++I)
            Got.push_back(Memo->Lines()->Strings(I));
        EXPECT_EQ(Got, C.Lines) << Testing::U8(C.Text);
    }

    // Lines accepts CR LF and lone LF breaks; the memo's Text keeps only CR, while Lines->Text
    // ends every line, the last one too, with CR LF.
    Memo->Lines()->SetText(u"a\r\nb\nc");
    EXPECT_EQ(Memo->Text(), u"a\rb\rc");
    Changes = 0;
    // Trace: a,b,c; Add gives a,b,c,d; Insert gives z,a,b,c,d; SetStrings(2) gives z,a,B,c,d;
    // Delete(3) removes c, leaving z,a,B,d; each of the four edits fires OnChange once.
    Memo->Lines()->Add(u"d");
    Memo->Lines()->Insert(0, u"z");
    Memo->Lines()->SetStrings(2, u"B");
    Memo->Lines()->Delete(3);
    EXPECT_EQ(Memo->Text(), u"z\ra\rB\rd");
    EXPECT_EQ(Memo->Lines()->Text(), u"z\r\na\r\nB\r\nd\r\n");
    EXPECT_EQ(Changes, 4);
    // Index 4 equals the count of four lines, so it is out of range and throws.
    EXPECT_THROW(Memo->Lines()->Delete(4), EStringListError);
    Memo->Lines()->Clear();
    EXPECT_EQ(Memo->Text(), u"");
}

TEST_F(Memos2, WordWrapBreaksALongLineOnScreenNotInItsLines)
{
    Memo->SetScrollBars(ssVertical);
    // The rich edit window's vertical scroll total grows with the number of rows shown on screen.
    auto Height = [&] { return RichEditWindowOf(Memo->Handle())->VertScroll().Total; };
    Memo->SetText(u"short");
    Pump();
    const Integer One = Height();
    Memo->SetText(u"a long line of words that cannot fit into the narrow memo at all");
    Pump();
    // The long line must take at least three times the height of one row, less 6 pixels of slack.
    EXPECT_GE(Height(), 3 * One - 6) << "three rows or more on screen";
    // Wrapping only affects the display: Lines still holds a single line.
    EXPECT_EQ(Memo->Lines()->Count(), 1);
    EXPECT_EQ(Memo->Lines()->Strings(0), u"a long line of words that cannot fit into the narrow memo at all");
}

namespace {

class Splitters : public TFormFixture {
protected:
    // Side: the aligned control (Size wide or high), the bar beside it, a
    // control filling the rest.
    void Build(TAlign Align, Integer Size)
    {
        Moved = 0;
        Side = Add<TProbePanel>(Form, Rect(0, 0, Size, Size), 0xC0E0C0);
        Side->SetAlign(Align);
        Bar = New<TSplitter>(Form);
        Bar->SetAlign(Align);
        // Placed past the side control, so it aligns after it.
        if (Align == alLeft)
            Bar->SetLeft(Size + 1);
        else if (Align == alTop)
            Bar->SetTop(Size + 1);
        else if (Align == alRight)
            Bar->SetLeft(Form->ClientWidth() - Size - 10);
        else
            Bar->SetTop(Form->ClientHeight() - Size - 10);
        // The bar is 4 pixels thick along the drag axis; the tests subtract these 4 pixels when
        // they work out the room left for the two panels.
        if (Align == alTop || Align == alBottom)
            Bar->SetHeight(4);
        else
            Bar->SetWidth(4);
        // MinSize bounds both sides of the bar: the resized control and the control filling the
        // rest.
        Bar->SetMinSize(50);
        Bar->SetParent(Form);
        Bar->OnMoved = [this](TObject*) { ++Moved; };
        // Added after the bar and aligned to the client, so it takes whatever room the side
        // control and the bar leave.
        Rest = Add<TProbePanel>(Form, Rect(0, 0, 10, 10), 0xE0C0C0);
        Rest->SetAlign(alClient);
        Form->Show();
        Pump();
    }
    Integer SizeOfSide() const
    {
        // The size along the axis the bar drags: the height for top and bottom alignment, the
        // width otherwise.
        return Side->Align() == alTop || Side->Align() == alBottom ? Side->Height() : Side->Width();
    }
    TProbePanel* Side = nullptr;
    TProbePanel* Rest = nullptr;
    TSplitter* Bar = nullptr;
    Integer Moved = 0;
};

} // namespace

TEST_F(Splitters, DraggingResizesTheControlItFollowsWithinMinSizeOnBothSides)
{
    struct TCase {
        TAlign Align;
        Integer Drag; // pixels along the axis, right or down positive
        Integer Expected; // -1: all but MinSize of the rest
    };
    // Trace from a side of 100: a left drag of 80 gives 180; -70 would leave 30, so it stops at
    // 50; 1000 stops where the rest keeps 50. For alRight a drag of -80 (leftward) grows the side
    // to 180, and +500 shrinks it to 50.
    const TCase Cases[] = {
        { alLeft, 80, 180 },
        { alLeft, -70, 50 },
        { alLeft, 1000, -1 },
        { alRight, -80, 180 },
        { alRight, 500, 50 },
        { alTop, 40, 140 },
        { alTop, -1000, 50 },
        { alBottom, -1000, -1 },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "align " << C.Align << " drag " << C.Drag);
        // A fresh form for every case.
        TearDown();
        SetUp();
        Build(C.Align, 100);
        ASSERT_EQ(Bar->ResizeControl(), Side);
        const bool Vertical = C.Align == alTop || C.Align == alBottom;
        const TRect B = Bar->BoundsRect();
        const TPoint Start = Point((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
        // Press, a move halfway, a move to the end, and a release there; OnMoved must still run
        // only once for the whole drag.
        Press(Start, true);
        Move(Vertical ? Point(Start.X, Start.Y + C.Drag / 2) : Point(Start.X + C.Drag / 2, Start.Y));
        Move(Vertical ? Point(Start.X, Start.Y + C.Drag) : Point(Start.X + C.Drag, Start.Y));
        Press(Vertical ? Point(Start.X, Start.Y + C.Drag) : Point(Start.X + C.Drag, Start.Y), false);
        // Room is the form's client extent less the bar's 4 pixels, shared by the side and the
        // rest.
        const Integer Room = (Vertical ? Form->ClientHeight() : Form->ClientWidth()) - 4;
        EXPECT_EQ(SizeOfSide(), C.Expected < 0 ? Room - 50 : C.Expected);
        EXPECT_GE((Vertical ? Rest->Height() : Rest->Width()), 50);
        EXPECT_EQ(Moved, 1);
    }
}

TEST_F(Splitters, MoveByKeepsTheLimitsAndABarWithNothingBesideItDoesNothing)
{
    Build(alLeft, 100);
    // 100 - 60 would be 40, so the side stops at MinSize 50, and the move counts as one.
    Bar->MoveBy(-60);
    EXPECT_EQ(SizeOfSide(), 50);
    EXPECT_EQ(Moved, 1);
    // Already at MinSize, so nothing changes and no OnMoved follows.
    Bar->MoveBy(-10);
    EXPECT_EQ(Moved, 1) << "nothing moved";
    Bar->SetMinSize(500); // wider than the form: the control keeps MinSize
    // With MinSize 500 the side is given 500, even though the form is narrower.
    Bar->MoveBy(10);
    EXPECT_EQ(SizeOfSide(), 500);
    // With no alignment the side is no longer beside the bar, so the bar has nothing to resize and
    // MoveBy must do nothing.
    Side->SetAlign(alNone);
    EXPECT_EQ(Bar->ResizeControl(), nullptr);
    Bar->MoveBy(10);

    // A bar aligned to the top without a height of its own is as thin as
    // one aligned to the left.
    auto* Across = New<TSplitter>(Form);
    Across->SetAlign(alTop);
    Across->SetParent(Form);
    // Without a height of its own, an alTop bar is 3 pixels thick and spans the client width.
    EXPECT_EQ(Across->Height(), 3);
    EXPECT_EQ(Across->Width(), Form->ClientWidth());
}

namespace {

// A plain form; the calendars are made in the tests.
class WeekNumbers : public TFormFixture { };

} // namespace

TEST_F(WeekNumbers, RowsAreNumberedAsPythonsIsoCalendarNumbersTheirWeeks)
{
    // Python's ISO calendar provides the expected week numbers, so the test is skipped where
    // python3 is missing.
    if (!Testing::HaveTool("python3"))
        GTEST_SKIP() << "python3 is missing";
    // Every Monday from 1899 to 2101 with its ISO week.
    const Testing::TToolResult R = Testing::RunTool({ "python3", "-c",
        "import datetime as d\n"
        "x = d.date(1899, 1, 2)\n"
        "while x.year < 2102:\n"
        "    print(x.year, x.month, x.day, x.isocalendar()[1])\n"
        "    x += d.timedelta(7)\n" });
    ASSERT_EQ(R.ExitCode, 0);
    std::istringstream In(R.Output);
    Integer Y, M, D, Week, Rows = 0;
    // Each line holds year, month, day and ISO week; reading stops at the first line that does not
    // parse.
    while (In >> Y >> M >> D >> Week) {
        const TDateTime Monday = EncodeDate(Word(Y), Word(M), Word(D));
        const TDateTime NextMonday = Monday + 7;
        // A row starting on another day takes the week most of its days
        // are in: up to Thursday this Monday's, from Friday the next one's.
        ASSERT_EQ(TMonthCalendar::RowWeekNumber(Monday), Week) << Y << "-" << M << "-" << D;
        // Rows starting Sunday, Saturday or Thursday keep six, five and four of their days in this
        // Monday's week.
        ASSERT_EQ(TMonthCalendar::RowWeekNumber(Monday - 1), Week) << "Sunday rows " << Y << "-" << M << "-" << D;
        ASSERT_EQ(TMonthCalendar::RowWeekNumber(Monday - 2), Week) << "Saturday rows";
        ASSERT_EQ(TMonthCalendar::RowWeekNumber(Monday + 3), Week) << "Thursday rows";
        // A row starting Friday has only Friday, Saturday and Sunday in this week and four days in
        // the next, so it takes the next Monday's number.
        ASSERT_EQ(TMonthCalendar::RowWeekNumber(Monday + 4), TMonthCalendar::RowWeekNumber(NextMonday))
            << "Friday rows";
        ++Rows;
    }
    // 1899 to 2101 hold some 10,590 Mondays, so this guards against output that is empty or cut
    // short.
    EXPECT_GT(Rows, 10000);
}

TEST_F(WeekNumbers, TheColumnComesBesideTheDaysAndTakesNoClicks)
{
    auto* Cal = New<TMonthCalendar>(Form);
    Cal->SetParent(Form);
    Cal->SetFirstDayOfWeek(dowMonday);
    Cal->SetDate(EncodeDate(2026, 1, 15));
    // The width and a day's cell are taken before the week column is turned on, to compare against
    // afterwards.
    const Integer Plain = Cal->Width();
    const TRect Day = Cal->DayRect(EncodeDate(2026, 1, 15));
    Cal->SetWeekNumbers(true);
    EXPECT_EQ(Cal->Width(), Cal->MinimumSize().cx);
    // The column is exactly one day cell wide, and every day moves right by that width.
    EXPECT_EQ(Cal->Width() - Plain, Day.Width()) << "one column more";
    EXPECT_EQ(Cal->DayRect(EncodeDate(2026, 1, 15)).Left, Day.Left + Day.Width());
    const TRect Monday = Cal->DayRect(EncodeDate(2026, 1, 12));
    // Four pixels left of Monday's cell lies in the week column, where DayAt answers 0 rather than
    // a date.
    EXPECT_EQ(Cal->DayAt(Point(Monday.Left - 4, Monday.Top + 2)), 0);
    EXPECT_EQ(Cal->DayAt(Point(Monday.Left + 2, Monday.Top + 2)), EncodeDate(2026, 1, 12));
}

TEST(TickListGallery, TickListMemoSplitterAndWeekNumbersAt96And144Dpi)
{
    THeadlessPresenter Presenter;
    TManualClock Clock;
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        // Scales a 96 dpi measure to the current DPI: at 144, Px(150) is 225.
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        TOwnedPtr<TForm> Host = GalleryHost(Dpi, 620, 260);
        // Left: a tick list beside a splitter; right: a memo over a
        // splitter over the calendar.
        auto* Days = New<TCheckListBox>(Host.get());
        Days->SetParent(Host.get());
        Days->SetAlign(alLeft);
        Days->SetWidth(Px(150));
        for (const char16_t* Day : { u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday",
                 u"Sunday", u"Holidays", u"Weekends", u"Every day" })
            Days->Items()->Add(Day);
        Days->SetChecked(1, true);
        Days->SetChecked(3, true);
        Days->SetItemIndex(3);
        auto* Bar = New<TSplitter>(Host.get());
        Bar->SetParent(Host.get());
        Bar->SetLeft(Px(200));
        Bar->SetWidth(Px(5));
        Bar->SetBeveled(true);
        auto* Right = New<TPanel>(Host.get());
        Right->SetParent(Host.get());
        Right->SetAlign(alClient);
        Right->SetBevelOuter(bvNone);
        auto* Memo = New<TMemo>(Host.get());
        Memo->SetParent(Right);
        Memo->SetAlign(alTop);
        Memo->SetHeight(Px(60));
        Memo->SetScrollBars(ssVertical);
        Memo->Lines()->SetText(u"Dentist at nine\nCall the garage about the winter tyres before Friday\nBuy bread"
                               "\nWater the plants\nPay the rent");
        auto* Bar2 = New<TSplitter>(Host.get());
        Bar2->SetParent(Right);
        Bar2->SetAlign(alTop);
        // Placed below the memo's 60 scaled pixels, so it aligns after the memo.
        Bar2->SetTop(Px(70));
        Bar2->SetHeight(Px(5));
        Bar2->SetBeveled(true);
        auto* Cal = New<TMonthCalendar>(Host.get());
        Cal->SetParent(Right);
        Cal->SetFirstDayOfWeek(dowMonday);
        Cal->SetDate(EncodeDate(2026, 12, 12));
        Cal->SetWeekNumbers(true);
        // Aligned to the client last, so the calendar fills the room left below the second bar.
        Cal->SetAlign(alClient);
        Host->Show();
        // Lets layout and painting finish before the window is captured.
        Application->ProcessMessages();
        TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Host->Handle(), Shot.get()));
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->Assign(Shot.get());
        Png->SaveToFile(
            S(Testing::TestPicturePath("ticklist-memo-splitter-weeks-" + std::to_string(Dpi) + ".png").string()));
    }
    // Restores 96 dpi so the tests that follow start at the default.
    SetScreenDPI(96, 96);
}
