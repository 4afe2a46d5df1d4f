// The holiday editors in the holidays window frame on the headless
// presenter: a new holiday, each repeat kind into the stored rule and back,
// the day colours, the end before the start, a language change, the typed
// interval; stored rules expanded beside python-dateutil's rrule; deleting
// the current holiday; the window at 96 and 144 dpi with each repeat kind.
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "calendar_windows/XVEditors.h"
#include "calendar_windows/XVHolidayFrames.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Colors.h"
#include "framework/graphics/XSpark.VCL.DateTime.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "framework/graphics/XSpark.VCL.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.HotKey.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/rtl/testing/Testing.h"
#include <filesystem>

using namespace DesignTesting;
using CalendarTesting::D;
namespace fs = std::filesystem;

namespace {

// Weekday list indexes, Monday first; the stored strings below show Tuesday (1) stored as weekday
// 2 and Friday (4) as 5.
struct Day {
    enum { Mon, Tue, Wed, Thu, Fri, Sat, Sun };
};
// Position list indexes; in the stored strings Second is written as 2 and Last as -1.
struct Pos {
    enum { First, Second, Third, Fourth, Last };
};
// The holiday repeat list.
struct Kind {
    // Indexes in the repeat-kind drop-down, passed to Choose.
    enum { OneTime, Weekly, Monthly, Yearly };
};

// A two-colour dialog that answers at once with the colours it was given
// to answer, and records what it was opened with.
class TAnsweringColorDialog : public TXCustomDoubleColorDialog {
    X_CLASS_TEMPLATE(TAnsweringColorDialog, TXCustomDoubleColorDialog, u"TAnsweringColorDialog")
public:
    // With no frame or form class no real window is built; HasForm still says yes, so
    // ShowModalForm is reached.
    void InitDialog() override
    {
        inherited::InitDialog();
        SetFrameClass(nullptr);
        SetFormClass(nullptr);
    }
    bool HasForm() override { return true; }
    // Records the colours the dialog opened with, then either returns 2 and leaves them as they
    // were, or sets the answer colours and returns 1.
    Integer ShowModalForm() override
    {
        OpenedWith = { GetBgColor(), GetColor() };
        if (!Accept)
            return 2;
        SetBgColor(AnswerBg);
        SetColor(AnswerText);
        return 1;
    }
    bool Accept = true;
    TColor AnswerBg = 0x00C0FFFF, AnswerText = 0x00800000;
    std::pair<TColor, TColor> OpenedWith { clNone, clNone };
};

// Answers every question with Answer and keeps no record; the deletion test switches it between 7
// and 6.
struct THolidayBox {
    static inline Integer Answer = 6;
    static Integer Show(const String&, const String&, const TXMessageIcon&, Integer, TClass) { return Answer; }
};

class HolidayEditors : public ControlTests::TFormFixture {
protected:
    // English words give the captions the tests compare, and the fixed clock makes 10 June 2024
    // the day a new holiday starts on; the calendar colours set here are the ones the colour test
    // expects.
    void SetUp() override
    {
        TFormFixture::SetUp();
        ::LoadEnglishWords();
        THolidayBox::Answer = 6;
        Clock.SetLocalTime(D(2024, 6, 10, 14, 30));
        Colors = New<TAnsweringColorDialog>(Form);
        Gear = New<TXVTreeGear>(Form);
        Gear->SetpEngine(Cal.Engine.get());
        Gear->SetpDoubleColorDlg(Colors);
        Gear->Colors()->SetColorByIndex(cciBg, 0x00F0F0F0);
        Gear->Colors()->SetColorByIndex(cciDay, 0x00202020);
        Gear->Colors()->SetColorByIndex(cciHolidayBg, 0x00D0D0FF);
        Gear->Colors()->SetColorByIndex(cciHoliday, 0x000000C0);
        Frame = New<TXVHolidaysFre>(Form);
        Frame->SetParent(Form);
        // The form takes the frame's designed size before the frame is aligned to fill it.
        Form->SetClientWidth(Frame->Width());
        Form->SetClientHeight(Frame->Height());
        Frame->SetAlign(alClient);
        Frame->SetGear(Gear);
        Form->Show();
        Pump();
    }
    // The word table is global, so it is cleared once the form is gone.
    void TearDown() override
    {
        TFormFixture::TearDown();
        // The other tests of the program draw without a word table.
        Lg()->Words()->Clear();
    }

    TXVHolidayFre* Holiday() const { return Frame->HolidayFrame(); }
    TXVHolidayRepeatFre* Repeat() const { return Holiday()->RepeatFrame(); }
    TXVHolidayObject* Named(const String& Summary)
    {
        for (TXCustomVDataObject* O : *Cal.Calendars->HolidaysTab()->Items())
            if (auto* H = DynamicCast<TXVHolidayObject>(O); H && H->Summary() == Summary)
                return H;
        return nullptr;
    }
    // Walks the nodes in tree order and returns the first whose data is Object, or null.
    TTreeNode* NodeOf(TXCustomVDataObject* Object)
    {
        for (TTreeNode* N = Frame->TreeFrame()->View()->Items()->GetFirstNode(); N; N = N->GetNext())
            if (N->Data() == Object)
                return N;
        return nullptr;
    }
    // Selects a holiday as a click on its node does.
    void Select(TXCustomVDataObject* Object)
    {
        // An ASSERT here leaves only this helper, so the caller carries on; the final check proves
        // the gear made the object current.
        TTreeNode* Node = NodeOf(Object);
        ASSERT_NE(Node, nullptr);
        Frame->TreeFrame()->View()->SetSelected(Node);
        Pump();
        ASSERT_EQ(Gear->CurrentEvent, Object);
    }
    // The user picks an entry of a drop-down list.
    void Choose(TXComboBox* Box, Integer Index)
    {
        // Setting the index in code does not run the handler here, so OnChange is called as a
        // user's pick would call it, then messages are pumped.
        Box->SetItemIndex(Index);
        if (Box->OnChange)
            Box->OnChange(Box);
        Pump();
    }
    // A click on the tick box of a list item.
    void Tick(TCheckListBox* Box, Integer Index)
    {
        // Clicks the centre of the item's tick box in screen coordinates, press then release, so
        // the list's own click handling toggles the tick.
        const TRect R = Box->CheckRect(Index);
        const TPoint P = Box->ClientToScreen(Point((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
        PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, mbiLeft, true));
        PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, mbiLeft, false));
        Pump();
    }
    // Returns the ticked indexes in ascending order, which matches the order of the cases' lists.
    static std::vector<Integer> Ticked(TCheckListBox* Box)
    {
        std::vector<Integer> Out;
        for (Integer I = 0; I < Box->Items()->Count(); ++I)
            if (Box->Checked(I))
                Out.push_back(I);
        return Out;
    }
    // The holiday as read back from its file.
    TOwnedPtr<TXVHolidayObject> Reread(TXVHolidayObject* H)
    {
        // A fresh object read from the file shows what was stored, not what is in memory.
        TOwnedPtr<TXVHolidayObject> Again(New<TXVHolidayObject>());
        EXPECT_TRUE(Again->LoadFile(H->FileName()));
        return Again;
    }
    // Each weekday entry becomes "Value:WeekDay" joined with commas: second and last Tuesday gives
    // "2:2,-1:2", a plain Friday "0:5".
    static std::string WeekDays(TXVRecurrenceItem* Rule)
    {
        std::string Out;
        for (Integer I = 0; I < Rule->ByWeekDay()->Count(); ++I)
            Out += (Out.empty() ? "" : ",") + std::to_string(Rule->ByWeekDay()->Items(I)->Value()) + ":" +
                std::to_string(Rule->ByWeekDay()->Items(I)->WeekDay());
        return Out;
    }

    TDesignCalendar Cal;
    TAnsweringColorDialog* Colors = nullptr;
    TXVTreeGear* Gear = nullptr;
    TXVHolidaysFre* Frame = nullptr;
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, &THolidayBox::Show };
};

} // namespace

TEST_F(HolidayEditors, TheTreeListsEveryHolidayEarlierDaysFirst)
{
    std::vector<String> Texts;
    for (TTreeNode* N = Frame->TreeFrame()->View()->Items()->GetFirstNode(); N; N = N->GetNext())
        Texts.push_back(N->Text());
    ASSERT_EQ(Texts.size(), 4u);
    // The tree holds all four holidays, and Quiet day comes last.
    EXPECT_EQ(Texts.back(), Named(u"Quiet day")->GetDisplayText()) << "22 March after the three of the 20th";
    EXPECT_EQ(Frame->TreeFrame()->View()->Selected(), nullptr);
    EXPECT_FALSE(Holiday()->StartFrame()->Enabled()) << "nothing selected, nothing to edit";
}

TEST_F(HolidayEditors, ANewHolidayIsAnAllDayOneTimeEntryToday)
{
    Frame->NewBtn()->Click();
    Pump();
    auto* H = DynamicCast<TXVHolidayObject>(Gear->CurrentEvent);
    ASSERT_NE(H, nullptr);
    EXPECT_TRUE(fs::exists(Testing::U8(H->FileName())));
    EXPECT_EQ(NodeOf(H), Frame->TreeFrame()->View()->Selected());
    EXPECT_TRUE(H->DTStart()->DateOnly());
    // Today comes from the clock fixed in SetUp.
    EXPECT_EQ(DateOf(H->DTStart()->DDate()), D(2024, 6, 10));
    EXPECT_EQ(H->Summary(), u"Holiday");
    EXPECT_EQ(Holiday()->SummaryFrame()->SummaryMemo()->Text(), u"Holiday");
    EXPECT_EQ(Repeat()->GetRepeatKind(), vfqNone);
    EXPECT_EQ(Repeat()->RepeatBox()->Text(), u"One time");
    EXPECT_FALSE(Repeat()->UntilChk()->Visible());
    EXPECT_FALSE(Holiday()->StartFrame()->TimeChk()->Visible()) << "holidays have no times";
    EXPECT_FALSE(Holiday()->StartFrame()->EndChk()->Checked()) << "one day";
    EXPECT_EQ(Holiday()->StartFrame()->StartDatePicker()->Date(), D(2024, 6, 10));
    EXPECT_FALSE(Gear->Dirty) << "loading is no change";
    // The pre-filled name is selected: what the user types replaces it.
    TMemo* Memo = Holiday()->SummaryFrame()->SummaryMemo();
    // SetSelText then replaces only the selected text, so the memo holds just what was typed.
    EXPECT_EQ(Memo->SelText(), u"Holiday");
    Memo->SetSelText(u"Fête");
    EXPECT_EQ(Memo->Text(), u"Fête");
}

TEST_F(HolidayEditors, YearlyStoresIntervalOneAndKeepsTheStart)
{
    TXVHolidayObject* Spring = Named(u"Spring day");
    Select(Spring);
    // Choosing a kind marks the holiday changed, shows the until box and hides every other rule
    // frame.
    Choose(Repeat()->RepeatBox(), Kind::Yearly);
    EXPECT_TRUE(Gear->Dirty);
    EXPECT_TRUE(Repeat()->UntilChk()->Visible());
    for (TXVFrequency F : { vfqHourly, vfqDaily, vfqWeekly, vfqMonthly })
        EXPECT_FALSE(Repeat()->RuleFrame(F)->Visible());
    Gear->StoreCurrent();
    TOwnedPtr<TXVHolidayObject> Again = Reread(Spring);
    // One yearly rule with interval 1 and no end; the start date is unchanged.
    ASSERT_EQ(Again->RRule()->Count(), 1);
    EXPECT_EQ(Again->RRule()->Items(0)->Frequency(), vfqYearly);
    EXPECT_EQ(Again->RRule()->Items(0)->Interval(), 1u);
    EXPECT_EQ(Again->RRule()->Items(0)->EndType(), vreForever);
    EXPECT_EQ(DateOf(Again->DTStart()->DDate()), D(2024, 3, 20)) << "the anniversary";
    // The active calendar shows it the next year.
    ASSERT_TRUE(Cal.Engine->EnsureMonth(2025, 3));
    bool Found = false;
    for (TXVActiveEventObject* E : *Cal.Engine->Day(2025, 3, 20)->Events())
        Found = Found || E->Event == Spring;
    EXPECT_TRUE(Found);
}

// Second + Last with Tuesday, and Friday alone, stored and shown again.
TEST_F(HolidayEditors, MonthlyPositionsAndDaysRoundTrip)
{
    // Each case lists the positions and days to tick and the weekday string the file must hold.
    const struct {
        const char* Name;
        std::vector<Integer> Positions, Days;
        std::string Stored;
    } Cases[] = {
        { "second and last Tuesday", { Pos::Second, Pos::Last }, { Day::Tue }, "2:2,-1:2" },
        { "Friday only: every Friday", {}, { Day::Fri }, "0:5" },
    };
    TXVHolidayObject* Market = Named(u"Market");
    TXVHolidayObject* Quiet = Named(u"Quiet day");
    // Every round starts by clicking each ticked item again to clear it, so the second case does
    // not start from the first case's stored ticks.
    for (const auto& C : Cases) {
        Select(Market);
        Choose(Repeat()->RepeatBox(), Kind::Monthly);
        TXVRMonthlyFre* M = Repeat()->MonthlyFrame();
        ASSERT_TRUE(M->Visible()) << C.Name;
        for (Integer P : Ticked(M->PosBox()))
            Tick(M->PosBox(), P);
        for (Integer D : Ticked(M->DaysBox()))
            Tick(M->DaysBox(), D);
        for (Integer P : C.Positions)
            Tick(M->PosBox(), P);
        for (Integer D : C.Days)
            Tick(M->DaysBox(), D);
        // Leaving the holiday stores it.
        Select(Quiet);
        TOwnedPtr<TXVHolidayObject> Again = Reread(Market);
        ASSERT_EQ(Again->RRule()->Count(), 1) << C.Name;
        EXPECT_EQ(Again->RRule()->Items(0)->Frequency(), vfqMonthly) << C.Name;
        EXPECT_EQ(WeekDays(Again->RRule()->Items(0)), C.Stored) << C.Name;
        // Back on it: exactly those checks.
        Select(Market);
        EXPECT_TRUE(M->Visible()) << C.Name;
        EXPECT_EQ(Repeat()->GetRepeatKind(), vfqMonthly) << C.Name;
        EXPECT_EQ(Ticked(M->PosBox()), C.Positions) << C.Name;
        EXPECT_EQ(Ticked(M->DaysBox()), C.Days) << C.Name;
        EXPECT_FALSE(M->LastDayChk()->Checked()) << C.Name;
    }
}

TEST_F(HolidayEditors, NewColoursFromTheTwoColourDialogSwitchToCustom)
{
    TXVHolidayObject* Spring = Named(u"Spring day");
    Select(Spring);
    TXVHolidayDetailsFre* Details = Holiday()->DetailsFrame();
    // The holiday uses the calendar's holiday colours, set in SetUp, for its two cells.
    EXPECT_EQ(Details->ColorBox()->ItemIndex(), Integer(vdcHoliday));
    EXPECT_EQ(Details->CellColor(0), TColor(0x00D0D0FF));
    EXPECT_EQ(Details->CellColor(1), TColor(0x000000C0));
    // Cancelled: nothing changes.
    Colors->Accept = false;
    Details->ColorBevel()->Click();
    // The dialog opens with the cells' colours; returning 2 changes neither the colour kind nor
    // the dirty flag.
    EXPECT_EQ(Colors->OpenedWith, std::make_pair(TColor(0x00D0D0FF), TColor(0x000000C0)));
    EXPECT_EQ(Details->ColorBox()->ItemIndex(), Integer(vdcHoliday));
    EXPECT_FALSE(Gear->Dirty);
    Colors->Accept = true;
    Details->ColorBevel()->Click();
    // Accepting sets both cells to the answered colours and switches the kind to custom.
    EXPECT_EQ(Details->ColorBox()->ItemIndex(), Integer(vdcCustom));
    EXPECT_EQ(Details->CellColor(0), Colors->AnswerBg);
    EXPECT_EQ(Details->CellColor(1), Colors->AnswerText);
    Gear->StoreCurrent();
    TOwnedPtr<TXVHolidayObject> Again = Reread(Spring);
    EXPECT_EQ(Again->ColorType(), vdcCustom);
    EXPECT_EQ(Again->BgColor(), Colors->AnswerBg);
    EXPECT_EQ(Again->TextColor(), Colors->AnswerText);

    // Custom on a holiday without colours of its own starts from the calendar's.
    TXVHolidayObject* Quiet = Named(u"Quiet day");
    Select(Quiet);
    // The background cell takes the calendar's holiday background, but the text cell takes the day
    // colour, not the holiday text colour.
    Choose(Details->ColorBox(), vdcCustom);
    EXPECT_EQ(Details->CellColor(0), TColor(0x00D0D0FF));
    EXPECT_EQ(Details->CellColor(1), TColor(0x00202020));
}

TEST_F(HolidayEditors, AnEndBeforeTheStartMovesToTheStartsDay)
{
    TXVHolidayObject* Spring = Named(u"Spring day");
    // Stored that way by some other hand: loading moves the end.
    Spring->DTEnd()->SetDDate(D(2024, 3, 18));
    Select(Spring);
    EXPECT_EQ(DateOf(Spring->DTEnd()->DDate()), D(2024, 3, 20));
    TXVHolidayStartFre* Start = Holiday()->StartFrame();
    EXPECT_FALSE(Start->EndChk()->Checked());
    Start->EndChk()->SetChecked(true);
    EXPECT_TRUE(Start->EndDatePicker()->Enabled());
    // A start moved past the end takes the end along.
    Start->EndDatePicker()->SetDate(D(2024, 3, 22));
    // The start's change handler is called directly; moving the start to the 25th, past the end on
    // the 22nd, moves the end to the 25th.
    Start->StartDatePicker()->SetDate(D(2024, 3, 25));
    Start->StartDatePickerChanged(nullptr);
    EXPECT_EQ(Start->EndDatePicker()->Date(), D(2024, 3, 25));
    // An end set before the start is stored on the start's day.
    Start->EndDatePicker()->SetDate(D(2024, 3, 1));
    // The end on 1 March lies before the start on the 25th, so both are stored on the 25th and the
    // picker shows it too.
    Gear->StoreCurrent();
    TOwnedPtr<TXVHolidayObject> Again = Reread(Spring);
    EXPECT_EQ(DateOf(Again->DTStart()->DDate()), D(2024, 3, 25));
    EXPECT_EQ(DateOf(Again->DTEnd()->DDate()), D(2024, 3, 25));
    EXPECT_TRUE(Again->DTStart()->DateOnly());
    EXPECT_EQ(Start->EndDatePicker()->Date(), D(2024, 3, 25));
}

TEST_F(HolidayEditors, ALanguageChangeKeepsTheTicks)
{
    Select(Named(u"Market"));
    Choose(Repeat()->RepeatBox(), Kind::Monthly);
    TXVRMonthlyFre* M = Repeat()->MonthlyFrame();
    Tick(M->PosBox(), Pos::Second);
    Tick(M->DaysBox(), Day::Tue);
    Tick(M->DaysBox(), Day::Sat);
    // The text built from the key and word pairs is written to a stream, rewound, and loaded in
    // place of the cleared English words.
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    const UTF8String Text = MakeWordTableText({ { 2181046679u, u"Dienstag" }, { 2181092245u, u"Zweiter" },
        { 2181091720u, u"Monatlich" }, { 2197841509u, u"Monate" } });
    Stream->WriteBuffer(Text.data(), Int64(Text.size()));
    Stream->SetPosition(0);
    Lg()->Words()->Clear();
    ASSERT_TRUE(LoadWords(Lg()->Words(), Stream.get()));
    // The listeners relabel the lists, the label and the drop-down; the chosen kind and every tick
    // must survive the new captions.
    NotifyLanguageListeners();
    Pump();
    EXPECT_EQ(M->DaysBox()->Items()->Strings(Day::Tue), u"Dienstag");
    EXPECT_EQ(M->PosBox()->Items()->Strings(Pos::Second), u"Zweiter");
    EXPECT_EQ(M->PeriodLabel()->Caption(), u"Monate");
    EXPECT_EQ(Repeat()->RepeatBox()->Text(), u"Monatlich") << "the kind stays chosen";
    EXPECT_EQ(Ticked(M->PosBox()), std::vector<Integer>({ Pos::Second }));
    EXPECT_EQ(Ticked(M->DaysBox()), std::vector<Integer>({ Day::Tue, Day::Sat }));
    // English is loaded again, and the ticks survive this switch as well.
    Lg()->Words()->Clear();
    ::LoadEnglishWords();
    NotifyLanguageListeners();
    EXPECT_EQ(M->DaysBox()->Items()->Strings(Day::Tue), u"Tuesday");
    EXPECT_EQ(Ticked(M->DaysBox()), std::vector<Integer>({ Day::Tue, Day::Sat }));
}

// A typed interval reaches the rule clamped to 1..999.
TEST_F(HolidayEditors, ATypedIntervalIsClamped)
{
    TXVHolidayObject* Market = Named(u"Market");
    const struct {
        const char16_t* Typed;
        Cardinal Stored;
    } Cases[] = { { u"3", 3 }, { u"0", 1 }, { u"-2", 1 }, { u"5000", 999 }, { u"two", 1 } };
    for (const auto& C : Cases) {
        Select(Market);
        Choose(Repeat()->RepeatBox(), Kind::Weekly);
        TXVRWeeklyFre* W = Repeat()->WeeklyFrame();
        // The up-down is reset to 1 first, so each case starts from the same position before its
        // text is typed.
        W->IntervalUpDown()->SetPosition(1);
        W->IntervalEdit()->SetText(C.Typed);
        EXPECT_TRUE(Gear->Dirty);
        Gear->StoreCurrent();
        EXPECT_EQ(Reread(Market)->RRule()->Items(0)->Interval(), C.Stored) << StringToUTF8(C.Typed).data();
    }
}

// What the editors store expands as dateutil's rrule says.
TEST_F(HolidayEditors, StoredRulesAgreeWithDateutil)
{
    // Each edit is a series of steps in the editor plus the same rule as a line for the oracle;
    // with Until at 0 the until box stays unticked.
    TXVHolidayObject* Market = Named(u"Market"); // 20 March 2024, all day
    struct TEdit {
        const char* Name;
        Integer Kind;
        Integer Interval;
        std::vector<Integer> Positions, Days;
        bool LastDay;
        TDateTime Until;
        const char* Oracle; // the rule as the oracle reads it, without year and month
    };
    const TEdit Edits[] = {
        { "weekly Monday and Friday, every second week", Kind::Weekly, 2, {}, { Day::Mon, Day::Fri }, false, 0,
            "weekly 2 1 20240320T0000 20240320T0000 vreForever - - 0:1,0:5" },
        { "weekly on the start's weekday until 30 June", Kind::Weekly, 1, {}, {}, false, D(2024, 6, 30),
            "weekly 1 1 20240320T0000 20240320T0000 vreEndDate 20240630 - -" },
        { "second and last Tuesday", Kind::Monthly, 1, { Pos::Second, Pos::Last }, { Day::Tue }, false, 0,
            "monthly 1 1 20240320T0000 20240320T0000 vreForever - - 2:2,-1:2" },
        { "every Friday, every third month", Kind::Monthly, 3, {}, { Day::Fri }, false, 0,
            "monthly 3 1 20240320T0000 20240320T0000 vreForever - - 0:5" },
        { "the last day of every month", Kind::Monthly, 1, {}, {}, true, 0,
            "monthly 1 1 20240320T0000 20240320T0000 vreForever - -1 -" },
        { "yearly", Kind::Yearly, 1, {}, {}, false, 0, "yearly 1 1 20240320T0000 20240320T0000 vreForever - - -" },
    };
    // These months cover the start month, months before and after the 30 June end, and later
    // years, so ends and intervals over 2 and 3 are both exercised.
    const std::pair<Word, Word> Months[] = { { 2024, 3 }, { 2024, 5 }, { 2024, 6 }, { 2024, 7 }, { 2025, 2 },
        { 2025, 3 }, { 2026, 8 } };
    std::string Input;
    std::vector<std::string> Ours;
    // For each edit the holiday is set up in the editor, stored, read back and expanded month by
    // month, giving one line of ours and one line of oracle input per month.
    for (const TEdit& E : Edits) {
        Select(Market);
        Choose(Repeat()->RepeatBox(), E.Kind);
        if (TXVCustomRuleFre* Rule = Repeat()->RuleFrame(Repeat()->GetRepeatKind())) {
            Rule->IntervalEdit()->SetText(IntToStr(E.Interval));
            if (auto* M = DynamicCast<TXVRMonthlyFre>(Rule)) {
                for (Integer P : E.Positions)
                    Tick(M->PosBox(), P);
                for (Integer D : E.Days)
                    Tick(M->DaysBox(), D);
                if (E.LastDay)
                    M->LastDayChk()->SetChecked(true);
            } else if (auto* W = DynamicCast<TXVRWeeklyFre>(Rule))
                for (Integer D : E.Days)
                    Tick(W->DaysBox(), D);
        }
        Repeat()->UntilChk()->SetChecked(E.Until > 0);
        if (E.Until > 0)
            Repeat()->UntilDatePicker()->SetDate(E.Until);
        Gear->StoreCurrent();
        TOwnedPtr<TXVHolidayObject> Stored = Reread(Market);
        for (auto [Year, Month] : Months) {
            TXVDayFlags Flags;
            Flags.fill(0);
            // If expansion fails, the month counts as having no days.
            if (!Cal.Engine->ExpandEventMonth(Flags, Stored.get(), EncodeDate(Year, Month, 1)))
                Flags.fill(0);
            std::string Hex;
            // Each flag byte becomes two lowercase hex digits, high nibble first: a byte of 0x1a
            // gives "1a".
            for (Byte B : Flags) {
                static const char* Digits = "0123456789abcdef";
                Hex += Digits[B >> 4];
                Hex += Digits[B & 15];
            }
            // Ours and Input are filled in the same order, so the oracle's i-th output line
            // belongs to Ours[i].
            Ours.push_back(std::string(E.Name) + " " + std::to_string(Year) + "-" + std::to_string(Month) + " " + Hex);
            Input += std::string(E.Oracle) + " " + std::to_string(Year) + " " + std::to_string(Month) + "\n";
        }
        // Back to one time for the next edit.
        Choose(Repeat()->RepeatBox(), Kind::OneTime);
        Gear->StoreCurrent();
    }
    const std::string Script = std::string(X_CALENDAR_TESTS_DIR) + "/recurrence_oracle.py";
    // The oracle reads Input and prints one result line for each input line.
    const Testing::TToolResult Oracle = Testing::RunTool({ "python3", Script, "--cases" }, {}, Input);
    ASSERT_EQ(Oracle.ExitCode, 0) << "python3 with dateutil is needed (scripts/setup)";
    std::stringstream Lines(Oracle.Output);
    size_t I = 0;
    for (std::string Line; std::getline(Lines, Line); ++I) {
        CalendarTesting::TOracleCase Case;
        ASSERT_TRUE(CalendarTesting::ParseOracleLine(Line, Case)) << Line;
        ASSERT_LT(I, Ours.size());
        // Only the flags after the last space are taken from the oracle, so a mismatch shows our
        // line against the same line with the oracle's flags.
        const std::string Expected = Ours[I].substr(0, Ours[I].rfind(' ') + 1) + Case.Flags;
        EXPECT_EQ(Ours[I], Expected) << Case.RRule;
    }
    // The oracle must answer every month: no fewer lines than Ours.
    EXPECT_EQ(I, Ours.size());
}

// The current holiday deleted from the window: no later store or load
// touches it (ASan watches).
TEST_F(HolidayEditors, DeletingTheCurrentHoliday)
{
    TXVHolidayObject* Spring = Named(u"Spring day");
    const std::string File = Testing::U8(Spring->FileName());
    Select(Spring);
    Holiday()->SummaryFrame()->SummaryMemo()->SetText(u"Spring equinox");
    EXPECT_TRUE(Gear->Dirty);
    // With answer 7 the holiday stays current; with 6 it is deleted, together with its unstored
    // new summary and its file.
    THolidayBox::Answer = 7;
    Frame->DeleteBtn()->Click();
    EXPECT_EQ(Gear->CurrentEvent, Spring) << "kept when the question is answered no";
    THolidayBox::Answer = 6;
    Frame->DeleteBtn()->Click();
    Pump();
    EXPECT_EQ(Named(u"Spring equinox"), nullptr);
    EXPECT_FALSE(fs::exists(File));
    EXPECT_NE(Gear->CurrentEvent, Spring);
    // Stores and loads after the deletion must not touch the freed holiday.
    Gear->StoreCurrent();
    Holiday()->LoadData();
    Holiday()->StoreData();
    // The next one edits as ever.
    TXVHolidayObject* Quiet = Named(u"Quiet day");
    Select(Quiet);
    Choose(Repeat()->RepeatBox(), Kind::Yearly);
    // Quiet day is deleted while its yearly change is still unstored, and the gear carries on.
    Frame->DeleteBtn()->Click();
    Pump();
    EXPECT_EQ(Named(u"Quiet day"), nullptr);
    Gear->StoreCurrent();
}

// The program's window: deleting the current holiday and closing it.
TEST_F(HolidayEditors, TheProgramsWindowDeletesAndCloses)
{
    // The program's own dialog, with its own gear, is bound to the design calendar's engine.
    TOwnedPtr<TXFotoHolidayDialog> Dialog(New<TXFotoHolidayDialog>(static_cast<TComponent*>(nullptr)));
    Dialog->DataGear()->SetpEngine(Cal.Engine.get());
    ASSERT_TRUE(Dialog->ShowForm());
    Pump();
    EXPECT_EQ(Dialog->Form()->Caption(), u"Holidays");
    auto* F = DynamicCast<TXVHolidaysFre>(Dialog->ContentFrame());
    ASSERT_NE(F, nullptr);
    TXVTreeGear* G = Dialog->DataGear();
    F->TreeFrame()->View()->SetSelected(F->TreeFrame()->View()->Items()->GetFirstNode());
    Pump();
    ASSERT_NE(G->CurrentEvent, nullptr);
    F->HolidayFrame()->SummaryFrame()->SummaryMemo()->SetText(u"Renamed");
    F->DeleteBtn()->Click();
    Pump();
    EXPECT_EQ(Named(u"Renamed"), nullptr);
    // Four holidays before, three after the deletion.
    EXPECT_EQ(Cal.Calendars->HolidaysTab()->Items()->Count(), 3);
    Dialog->CloseDialog(1);
    Pump();
    // With the window's frames gone, the gear calls none of them.
    Dialog->FreeForm();
    G->SelectObject(Named(u"Market"));
    EXPECT_EQ(G->CurrentEvent, Named(u"Market"));
    Dialog.reset();
    Pump();
}

// The general event frames: times of day, and all six kinds with the
// hourly and daily rule frames.
TEST_F(HolidayEditors, TheEventFramesKeepTimesAndOfferEveryKind)
{
    // The event runs from 9:30 to 11:00 on one day, with times, which the holiday frames never
    // show.
    TOwnedPtr<TXVEventObject> Event(New<TXVEventObject>());
    Event->DTStart()->SetDDate(D(2024, 6, 3, 9, 30));
    Event->DTStart()->SetDateOnly(false);
    Event->DTEnd()->SetDDate(D(2024, 6, 3, 11, 0));
    auto* Panel = New<TForm>(Form);
    Panel->SetBounds(0, 0, 400, 400);
    auto* Start = New<TXVEventStartFre>(Panel);
    Start->SetParent(Panel);
    auto* Repeat = New<TXVEventRepeatFre>(Panel);
    Repeat->SetTop(Start->Height());
    Repeat->SetParent(Panel);
    Panel->Show();
    // A gear with no engine; the event is made current by hand and both frames load from it.
    TXVTreeGear* G = New<TXVTreeGear>(Panel);
    Start->SetGear(G);
    Repeat->SetGear(G);
    G->CurrentEvent = Event.get();
    Start->LoadData();
    Repeat->LoadData();
    Pump();
    EXPECT_TRUE(Start->TimeChk()->Visible());
    EXPECT_TRUE(Start->TimeChk()->Checked());
    EXPECT_TRUE(Start->EndChk()->Checked()) << "another time of the same day";
    EXPECT_TRUE(Start->EndTimePicker()->Visible());
    EXPECT_EQ(Start->EndTimePicker()->Time(), TimeOf(D(2024, 6, 3, 11, 0)));
    // Events offer six repeat kinds where holidays offer four.
    EXPECT_EQ(Repeat->RepeatBox()->Items()->Count(), 6);
    // Daily every third day, stored with the times.
    Repeat->SetRepeatKind(vfqDaily);
    EXPECT_TRUE(Repeat->DailyFrame()->Visible());
    EXPECT_EQ(Repeat->GetRepeatKind(), vfqDaily);
    Repeat->DailyFrame()->IntervalEdit()->SetText(u"3");
    Start->EndTimePicker()->SetTime(TimeOf(D(2024, 6, 3, 12, 15)));
    // The stores below run with the gear marked as changed, as an edit would leave it.
    G->Dirty = true;
    Start->StoreData();
    Repeat->StoreData();
    EXPECT_FALSE(Event->DTStart()->DateOnly());
    EXPECT_EQ(Event->DTStart()->DDate(), D(2024, 6, 3, 9, 30));
    EXPECT_EQ(Event->DTEnd()->DDate(), D(2024, 6, 3, 12, 15));
    ASSERT_EQ(Event->RRule()->Count(), 1);
    EXPECT_EQ(Event->RRule()->Items(0)->Frequency(), vfqDaily);
    EXPECT_EQ(Event->RRule()->Items(0)->Interval(), 3u);
    // Hourly keeps the rule and its interval.
    Repeat->SetRepeatKind(vfqHourly);
    EXPECT_TRUE(Repeat->HourlyFrame()->Visible());
    EXPECT_EQ(Event->RRule()->Items(0)->Frequency(), vfqHourly);
    EXPECT_EQ(Repeat->HourlyFrame()->IntervalUpDown()->Position(), 3);
    G->CurrentEvent = nullptr; // the event goes before the gear
}

// The modal run: a change made in the window is stored when it closes.
TEST_F(HolidayEditors, ClosingTheModalWindowStoresTheChange)
{
    TXVHolidayObject* Market = Named(u"Market");
    TOwnedPtr<TXFotoHolidayDialog> Dialog(New<TXFotoHolidayDialog>(static_cast<TComponent*>(nullptr)));
    Dialog->DataGear()->SetpEngine(Cal.Engine.get());
    // Each step of the script runs inside the modal loop that Execute starts, in order.
    Testing::TModalScript Script;
    Script.Start({
        [&] {
            auto* F = DynamicCast<TXVHolidaysFre>(Dialog->ContentFrame());
            ASSERT_NE(F, nullptr);
            TTreeNode* Node = nullptr;
            for (TTreeNode* N = F->TreeFrame()->View()->Items()->GetFirstNode(); N; N = N->GetNext())
                if (N->Data() == Market)
                    Node = N;
            ASSERT_NE(Node, nullptr);
            F->TreeFrame()->View()->SetSelected(Node);
            // In code: a nested message loop here would run the next step.
            TXVHolidayRepeatFre* R = F->HolidayFrame()->RepeatFrame();
            // The repeat handler is called directly, and Friday is ticked on the monthly list
            // without a click.
            R->RepeatBox()->SetItemIndex(Kind::Monthly);
            R->RepeatBoxChange(R->RepeatBox());
            R->MonthlyFrame()->DaysBox()->SetChecked(Day::Fri, true);
        },
        [&] {
            // "Close", the command frame's one button.
            TXCommandFrame* Commands = Dialog->CommandFrame();
            TCustomButton* Close = nullptr;
            // The last button among the command frame's controls is taken as Close; without one
            // the dialog is closed with 2 and the test fails.
            for (Integer I = 0; Commands && I < Commands->ControlCount(); ++I)
                if (auto* Button = DynamicCast<TCustomButton>(Commands->Controls(I)))
                    Close = Button;
            if (!Close) {
                ADD_FAILURE() << "no Close button";
                Dialog->CloseDialog(2);
                return;
            }
            Close->Click();
            // The close command comes on a timer of the gear's.
            Clock.Advance(100);
        },
    });
    Dialog->Execute();
    // Execute returns once the window closes; the file must hold the monthly Friday rule made in
    // the first step.
    TOwnedPtr<TXVHolidayObject> Again = Reread(Market);
    ASSERT_EQ(Again->RRule()->Count(), 1);
    EXPECT_EQ(Again->RRule()->Items(0)->Frequency(), vfqMonthly);
    EXPECT_EQ(WeekDays(Again->RRule()->Items(0)), "0:5");
}

// The window narrower and shorter than designed, as a small screen and a
// user's drag make it at 144 dpi: the tree gives way, New and Delete share
// its width below it, and none of them runs under the holiday frame.
TEST_F(HolidayEditors, TheWindowBelowItsDesignedSizeKeepsTheButtonsBesideTheHoliday)
{
    // One monitor at 144 dpi, so the window and its frames are laid out scaled.
    Presenter.SetMonitors({ { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, 144, 144, true } });
    TScopedDpi Scoped(144);
    ::Screen->SetPixelsPerInch(144);
    InitSharedFonts();
    TOwnedPtr<TXFotoHolidayDialog> Dialog(New<TXFotoHolidayDialog>(static_cast<TComponent*>(nullptr)));
    Dialog->DataGear()->SetpEngine(Cal.Engine.get());
    ASSERT_TRUE(Dialog->ShowForm());
    Pump();
    auto* F = DynamicCast<TXVHolidaysFre>(Dialog->ContentFrame());
    ASSERT_NE(F, nullptr);
    TCustomForm* Window = Dialog->Form();
    const TRect Designed = Window->BoundsRect();
    // Each step narrows the window by Less and lowers it by half as much; the last 0 checks that
    // the designed size comes back.
    for (const Integer Less : { 0, 30, 90, 150, 0 }) {
        SCOPED_TRACE(Less);
        Window->SetBounds(Designed.Left, Designed.Top, Designed.Width() - Less, Designed.Height() - Less / 2);
        Pump();
        const TRect Tree = F->TreeFrame()->BoundsRect(), New = F->NewBtn()->BoundsRect(),
                    Delete = F->DeleteBtn()->BoundsRect(), Holiday = F->HolidayFrame()->BoundsRect();
        EXPECT_GE(New.Top, Tree.Bottom);
        EXPECT_EQ(Delete.Top, New.Top);
        EXPECT_LT(New.Right, Delete.Left);
        EXPECT_LE(Delete.Right, Tree.Right);
        EXPECT_LE(Delete.Right, Holiday.Left);
        EXPECT_LE(Delete.Bottom, F->ClientHeight());
        // At the designed size New is 94 pixels scaled by 144/96, 141; below it New and Delete
        // have equal widths.
        EXPECT_EQ(New.Width(), Less == 0 ? MulDiv(94, 144, 96) : Delete.Width());
    }
    Dialog->CloseDialog(2);
    Dialog.reset();
    ::Screen->SetPixelsPerInch(96);
    InitSharedFonts();
    Pump();
}

// The window with each repeat kind, for a person to look at.
TEST_F(HolidayEditors, GalleryOfTheHolidaysWindow)
{
    TXVHolidayObject* Market = Named(u"Market");
    Presenter.SetMonitors({ { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, 96, 96, true } });
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        TOwnedPtr<TXFotoHolidayDialog> Dialog(New<TXFotoHolidayDialog>(static_cast<TComponent*>(nullptr)));
        TXVTreeGear* G = Dialog->DataGear();
        G->SetpEngine(Cal.Engine.get());
        // The dialog's gear takes the fixture's calendar colours, so the pictures use known
        // colours.
        G->Colors()->Assign(Gear->Colors());
        ASSERT_TRUE(Dialog->ShowForm());
        Pump();
        auto* F = DynamicCast<TXVHolidaysFre>(Dialog->ContentFrame());
        ASSERT_NE(F, nullptr);
        TTreeNode* Node = nullptr;
        for (TTreeNode* N = F->TreeFrame()->View()->Items()->GetFirstNode(); N; N = N->GetNext())
            if (N->Data() == Market)
                Node = N;
        ASSERT_NE(Node, nullptr);
        F->TreeFrame()->View()->SetSelected(Node);
        Pump();
        TXVHolidayRepeatFre* R = F->HolidayFrame()->RepeatFrame();
        const char* Names[] = { "one-time", "weekly", "monthly", "yearly" };
        // Each kind is shown with some ticks, and the until box for every kind but one time, so
        // each picture shows a filled-in rule.
        for (Integer K : { Kind::OneTime, Kind::Weekly, Kind::Monthly, Kind::Yearly }) {
            Choose(R->RepeatBox(), K);
            if (K == Kind::Weekly) {
                R->WeeklyFrame()->DaysBox()->SetChecked(Day::Mon, true);
                R->WeeklyFrame()->DaysBox()->SetChecked(Day::Thu, true);
            }
            if (K == Kind::Monthly) {
                R->MonthlyFrame()->PosBox()->SetChecked(Pos::Second, true);
                R->MonthlyFrame()->PosBox()->SetChecked(Pos::Last, true);
                R->MonthlyFrame()->DaysBox()->SetChecked(Day::Tue, true);
            }
            if (K != Kind::OneTime)
                R->UntilChk()->SetChecked(true);
            // The summary memo's text, set while the form is still hidden,
            // makes its windows early; the New and Delete buttons made after
            // them then miss their first paint on the headless presenter (a
            // plain form shown first paints them). The whole window is
            // painted again before it is taken.
            RedrawWindow(Dialog->Form()->Handle(), nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
            Pump();
            TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
            ASSERT_TRUE(GetWindowBitmap(Dialog->Form()->Handle(), Bmp.get()));
            TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
            Png->Assign(Bmp.get());
            // One picture per kind and dpi, named after both, for example
            // gallery-holidays-monthly-144.png.
            Png->SaveToFile(
                S(DesignPicturePath("gallery-holidays-" + std::string(Names[K]) + "-" + std::to_string(Dpi) + ".png")
                        .string()));
        }
        Dialog->CloseDialog(2);
        Dialog.reset();
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
        Pump();
    }
}
