// The calendar tree gear and its tree frame: selection loads, stores only
// what changed, the day's journal made by the first change, deletion from
// the tree, the active calendar and the disk, and the question's answers.
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "calendar_windows/XVDialogs.h"
#include "framework/forms/XForms.MessageBox.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/rtl/testing/Testing.h"
#include <filesystem>

using namespace DesignTesting;
using CalendarTesting::D;
namespace fs = std::filesystem;

namespace {

// The answers the message box gives, and what it was asked.
struct TScriptedBox {
    // Answer is static so the plain procedure swapped in below can read it; SetUp puts it back to
    // 6 before each test, the answer the deletion cases label "deleted".
    static inline Integer Answer = 6;
    // Holds the text and frame class of each question in call order; tests clear it before acting
    // and use its size to tell whether a question was asked at all.
    static inline std::vector<std::pair<String, TClass>> Asked;
    // Has the message box procedure's signature so the fixture can install it in place of
    // MessageBoxProc; caption, icon and buttons are ignored.
    static Integer Show(const String& Text, const String&, const TXMessageIcon&, Integer, TClass Frame)
    {
        Asked.push_back({ Text, Frame });
        return Answer;
    }
};

// A tree gear bound to the design calendar's engine, with a tree frame filling the form; the two
// counters record every store and every selection the gear reports.
class CalendarTreeGear : public ControlTests::TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Gear = New<TXVTreeGear>(Form);
        Gear->SetpEngine(Cal.Engine.get());
        Tree = New<TXVTreeFre>(Form);
        Tree->SetAlign(alClient);
        Tree->SetParent(Form);
        // From here the frame and gear work as a pair; the handlers that follow count what the
        // gear stores and loads, and a test may replace them.
        Tree->SetGear(Gear);
        Gear->OnStoreObject = [this](TObject*) { ++Stores; };
        Gear->OnObjectSelected = [this](TObject*) { ++Loads; };
        // The scripted box is static and outlives each test, so its answer and its record are
        // reset here.
        TScriptedBox::Answer = 6;
        TScriptedBox::Asked.clear();
        // The form is shown and messages pumped so the tree view has its window before nodes are
        // added and selected.
        Form->Show();
        Pump();
    }
    // Searches the calendar's holidays by summary; null when none matches, which the deletion test
    // uses to show the holiday is gone.
    TXVHolidayObject* HolidayNamed(const String& Summary)
    {
        for (TXCustomVDataObject* O : *Cal.Calendars->HolidaysTab()->Items())
            if (auto* H = DynamicCast<TXVHolidayObject>(O); H && H->Summary() == Summary)
                return H;
        return nullptr;
    }
    // True when day Day of March 2024 in the active calendar lists an active event made from
    // Event; the tests expand the month with EnsureMonth first.
    bool DayHas(Integer Day, TXCustomVEventObject* Event)
    {
        for (TXVActiveEventObject* E : *Cal.Engine->Day(2024, 3, Day)->Events())
            if (E->Event == Event)
                return true;
        return false;
    }

    TDesignCalendar Cal;
    TXVTreeGear* Gear = nullptr;
    TXVTreeFre* Tree = nullptr;
    Integer Stores = 0;
    Integer Loads = 0;
    // Every question the gear asks goes to TScriptedBox::Show for as long as the fixture lives.
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, &TScriptedBox::Show };
};

} // namespace

// Spring is added with selection and Market without, so Spring is loaded once and becomes current
// while Market only gets a node; nothing is dirty after a load.
TEST_F(CalendarTreeGear, SelectionStoresThePreviousObjectOnlyWhenChanged)
{
    TXVHolidayObject* Spring = HolidayNamed(u"Spring day");
    TXVHolidayObject* Market = HolidayNamed(u"Market");
    TTreeNode* SpringNode = Gear->AddNode(nullptr, Spring, true);
    TTreeNode* MarketNode = Gear->AddNode(nullptr, Market, false);
    EXPECT_EQ(Gear->CurrentEvent, Spring);
    EXPECT_EQ(Loads, 1);
    EXPECT_FALSE(Gear->Dirty);
    // Sorted by text: "Market" comes first.
    EXPECT_EQ(Tree->View()->Items()->GetFirstNode(), MarketNode);

    // The write time is kept so the test can show that leaving an unchanged object leaves its file
    // untouched.
    const auto Stamp = fs::last_write_time(Testing::U8(Spring->FileName()));
    Tree->View()->SetSelected(MarketNode);
    EXPECT_EQ(Stores, 0) << "nothing changed, nothing stored";
    EXPECT_EQ(fs::last_write_time(Testing::U8(Spring->FileName())), Stamp);
    EXPECT_EQ(Gear->CurrentEvent, Market);

    // Marks the current object, now Market, as changed, so the next selection has to store it.
    Tree->DataChanged();
    EXPECT_TRUE(Gear->Dirty);
    // This handler stands in for an editor: it renames Market while the gear stores it, so the
    // file and the node text must show "Flea market".
    Gear->OnStoreObject = [&](TObject*) {
        ++Stores;
        Market->SetSummary(u"Flea market");
    };
    Tree->View()->SetSelected(SpringNode);
    EXPECT_EQ(Stores, 1);
    EXPECT_FALSE(Gear->Dirty);
    EXPECT_EQ(MarketNode->Text(), Market->GetDisplayText()) << "the node takes the stored text";
    // A store also marks the engine as changed.
    EXPECT_TRUE(Cal.Engine->Changed);
    // Read back from the disk.
    TOwnedPtr<TXVHolidayObject> Again(New<TXVHolidayObject>());
    ASSERT_TRUE(Again->LoadFile(Market->FileName()));
    EXPECT_EQ(Again->Summary(), u"Flea market");

    // -8 takes the change back.
    Tree->DataChanged();
    // After the data-unchanged command the gear is no longer dirty, so the StoreCurrent that
    // follows has nothing to store and Stores stays at 1.
    Gear->IntCommand(Tree, 0, xhtCustom, {}, xcDataUnchanged, {});
    Gear->StoreCurrent();
    EXPECT_EQ(Stores, 1);
}

TEST_F(CalendarTreeGear, TheFirstChangeOnADayWithoutJournalMakesItsFileAndNode)
{
    const TDateTime Day = D(2024, 3, 12);
    // 12 March has no journal yet: the gear keeps the date, has no current journal and shows no
    // node.
    Gear->SetDate(Day);
    EXPECT_EQ(Gear->CurrentJournal, nullptr);
    EXPECT_EQ(Gear->CurrentDate, Day);
    EXPECT_EQ(Tree->View()->Items()->Count(), 0);
    // The file the journal will get, built from the journals folder and the day.
    const String File = JournalFileName(Cal.Calendars->JournalsTab()->GetFolderPath(), Day);
    EXPECT_FALSE(fs::exists(Testing::U8(File)));

    // This first change creates the journal: its file is written, its node added and selected, the
    // gear left dirty and no longer busy.
    Tree->DataChanged();
    ASSERT_NE(Gear->CurrentJournal, nullptr);
    EXPECT_EQ(Gear->CurrentJournal->FileName(), File);
    EXPECT_TRUE(fs::exists(Testing::U8(File))) << "written at once";
    ASSERT_EQ(Tree->View()->Items()->Count(), 1);
    EXPECT_EQ(Tree->View()->Selected()->Data(), Gear->CurrentJournal);
    EXPECT_TRUE(Gear->Dirty);
    EXPECT_FALSE(Gear->Busy);

    // A second change makes nothing new; a change while loading nothing at all.
    Tree->DataChanged();
    EXPECT_EQ(Tree->View()->Items()->Count(), 1);
    Gear->StoreCurrent();
    // Once stored, the engine's 12 March holds the same journal object.
    EXPECT_EQ(Cal.Engine->Day(2024, 3, 12)->Journal, Gear->CurrentJournal);

    // Another day: the journal there is selected, none here.
    TXVJournalObject* Other = Cal.Calendars->JournalsTab()->JournalOfDate(D(2024, 3, 21));
    // Other's node is added without selecting it; SetDate then finds the journal of 21 March and
    // makes it current.
    Gear->AddNode(nullptr, Other, false);
    Gear->SetDate(D(2024, 3, 21));
    EXPECT_EQ(Gear->CurrentJournal, Other);
    // 13 March has no journal, so the gear has none and the tree has no selection.
    Gear->SetDate(D(2024, 3, 13));
    EXPECT_EQ(Gear->CurrentJournal, nullptr);
    EXPECT_EQ(Tree->View()->Selected(), nullptr);
}

TEST_F(CalendarTreeGear, DeletingTakesTheObjectOffTreeCalendarAndDisk)
{
    TXVHolidayObject* Spring = HolidayNamed(u"Spring day");
    Cal.Engine->EnsureMonth(2024, 3);
    ASSERT_TRUE(DayHas(20, Spring));
    Gear->AddNode(nullptr, HolidayNamed(u"Market"), false);
    Gear->AddNode(nullptr, Spring, true);
    const String File = Spring->FileName();
    // Changed and current: the gear must let go before the object is freed.
    Tree->DataChanged();

    // For each case: whether the node is selected, what the box answers, whether a question must
    // be asked, and whether the holiday must be gone afterwards.
    struct TCase {
        const char* Name;
        bool Select;
        Integer Answer;
        bool Asked;
        bool Deleted;
    };
    // The three cases that keep Spring come first, since the last one deletes it and no later
    // round could find it again.
    const TCase Cases[] = {
        { "no selection", false, 6, false, false },
        { "cancelled", true, 7, true, false },
        { "closed", true, 2, true, false },
        { "deleted", true, 6, true, true },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TScriptedBox::Asked.clear();
        TScriptedBox::Answer = C.Answer;
        // The node is looked up by its data each round; the cases that keep Spring also keep its
        // node.
        TTreeNode* Node = FindTreeNodeByData(Tree->View(), Spring);
        if (!C.Select)
            Tree->View()->SetSelected(nullptr);
        else
            Tree->View()->SetSelected(Node);
        // Only the deleting case marks the current object as changed right before the key, so
        // deletion has to drop a pending store.
        if (C.Deleted)
            Tree->DataChanged(); // the current object, changed
        // The Delete key pressed and released on the focused tree.
        Tree->View()->SetFocus();
        Key(VK_DELETE);
        // With no selection nothing is asked; otherwise exactly one question, whose frame class is
        // TXCmdDeleteCancel.
        EXPECT_EQ(TScriptedBox::Asked.size(), C.Asked ? 1u : 0u);
        if (C.Asked) {
            EXPECT_EQ(TScriptedBox::Asked[0].second, TXCmdDeleteCancel::StaticClass());
        }
        EXPECT_EQ(fs::exists(Testing::U8(File)), !C.Deleted);
        if (!C.Deleted) {
            EXPECT_NE(FindTreeNodeByData(Tree->View(), Spring), nullptr);
            EXPECT_TRUE(DayHas(20, Spring));
        }
    }
    // After the last case Spring is gone from the holidays, from the tree (Market's node remains),
    // from the gear, and from every day of March.
    EXPECT_EQ(HolidayNamed(u"Spring day"), nullptr);
    EXPECT_EQ(Tree->View()->Items()->Count(), 1);
    EXPECT_EQ(Gear->CurrentEvent, nullptr);
    EXPECT_FALSE(Gear->Dirty);
    for (Integer Day = 1; Day <= 31; ++Day)
        for (TXVActiveEventObject* E : *Cal.Engine->Day(2024, 3, Day)->Events())
            EXPECT_NE(E->Event->Summary(), u"Spring day");
    // Nothing later reaches the freed object.
    Gear->StoreCurrent();
    // Selecting the remaining node loads Market as usual.
    Tree->View()->SetSelected(Tree->View()->Items()->GetFirstNode());
    EXPECT_EQ(Gear->CurrentEvent, HolidayNamed(u"Market"));
}

TEST_F(CalendarTreeGear, DeletingTheCurrentJournalClearsItsDay)
{
    // The journal of 21 March is current and changed when the delete action runs; the box gives
    // its default answer.
    TXVJournalObject* Journal = Cal.Calendars->JournalsTab()->JournalOfDate(D(2024, 3, 21));
    Cal.Engine->EnsureMonth(2024, 3);
    ASSERT_EQ(Cal.Engine->Day(2024, 3, 21)->Journal, Journal);
    Gear->AddNode(nullptr, Journal, true);
    Tree->DataChanged();
    const String File = Journal->FileName();
    Tree->actDelete()->Execute();
    EXPECT_FALSE(fs::exists(Testing::U8(File)));
    EXPECT_EQ(Cal.Engine->Day(2024, 3, 21)->Journal, nullptr);
    EXPECT_EQ(Gear->CurrentJournal, nullptr);
    Gear->StoreCurrent();
    // Going back to 21 March finds no journal, so the deleted one is no longer reachable from the
    // date.
    Gear->SetDate(D(2024, 3, 21));
    EXPECT_EQ(Gear->CurrentJournal, nullptr);
}

TEST_F(CalendarTreeGear, NewHolidayIsStoredAndShown)
{
    // NewHoliday writes the file at once, with a start holding only a date; the node is selected
    // and the holiday becomes current, and once March is expanded it appears on the 5th.
    TXVHolidayObject* H = Gear->NewHoliday(nullptr, D(2024, 3, 5));
    ASSERT_NE(H, nullptr);
    EXPECT_TRUE(fs::exists(Testing::U8(H->FileName())));
    EXPECT_TRUE(H->DTStart()->DateOnly());
    EXPECT_EQ(Tree->View()->Selected()->Data(), H);
    EXPECT_EQ(Gear->CurrentEvent, H);
    Cal.Engine->EnsureMonth(2024, 3);
    EXPECT_TRUE(DayHas(5, H));
    EXPECT_TRUE(Cal.Engine->Changed);
}

TEST_F(CalendarTreeGear, ReferencesGoWithTheirComponents)
{
    auto* Colors = New<TXCustomColorDialog>(Form);
    Gear->SetpColorDlg(Colors);
    // Freeing the colour dialog clears the gear's reference to it; freeing the tree and resetting
    // the engine below do the same for View and pEngine.
    Colors->Free();
    EXPECT_EQ(Gear->pColorDlg(), nullptr);
    Tree->Free();
    EXPECT_EQ(Gear->View(), nullptr);
    Gear->SetDate(D(2024, 3, 21)); // no tree: only the date
    EXPECT_EQ(Gear->CurrentDate, D(2024, 3, 21));
    Cal.Engine.reset();
    EXPECT_EQ(Gear->pEngine(), nullptr);
    // A data-changed command with neither tree nor engine creates no journal.
    Gear->IntCommand(nullptr, 0, xhtCustom, {}, xcDataChanged, {});
    EXPECT_EQ(Gear->CurrentJournal, nullptr);
}
