/*
 * Builds the journal window and the quick-note window. On the left a tree of journal days sits
 * above a month calendar, split by splitters; the journal editor fills the right. SetGear hands
 * the gear to the tree and editor, routes the month calendar's changes to the gear's
 * CalendarChange, orders the days later first, lists every journal that is not blank and goes to
 * today. FTreeHeight is the height chosen by design or the user; FFittedHeight is the one FitTree
 * last set, shrunk to the room above the calendar. The journal dialog clears the gear's day before
 * loading form data and writes the current journal before saving it.
 */
#include "calendar_windows/XVJournalD.h"
#include "framework/core/XSpark.Lg.h"
#include "platform/rtl/LifeWatch.h"
#include <algorithm>

X_REGISTER_CLASS(TXVSimpleJournalFre)
X_REGISTER_CLASS(TXVSimpleJournalDialog)
X_REGISTER_CLASS(TXVQuickNoteDialog)

namespace {

constexpr Cardinal wJournalCaption = 0x810014ECu;
constexpr Cardinal wQuickNoteCaption = 0x8100D6AAu;
// The gap on each side of and below the month calendar, at 96 dpi.
constexpr Integer SpacerWidth = 6;

// Journals by their day, later days first.
Integer CompareJournalDays(TXCustomVDataObject* A, TXCustomVDataObject* B)
{
    auto* JA = DynamicCast<TXVJournalObject>(A);
    auto* JB = DynamicCast<TXVJournalObject>(B);
    // A non-journal compares equal to anything, so it goes before nothing.
    if (!JA || !JB)
        return 0;
    const TDateTime DA = DateOf(JA->DTStart()->DDate()), DB = DateOf(JB->DTStart()->DDate());
    // 5 May against 3 May gives -1, so 5 May comes first.
    return DA > DB ? -1 : DA < DB ? 1 : 0;
}

}

// ---- TXVSimpleJournalFre ----

TPanel* TXVSimpleJournalFre::NewPanel(const String& Name, TWinControl* Parent, TAlign Align)
{
    // Owned by the frame, whatever Parent it sits in.
    auto* Panel = New<TPanel>(this);
    Panel->SetName(Name);
    Panel->SetBevelOuter(bvNone);
    Panel->SetShowCaption(false);
    Panel->SetAlign(Align);
    Panel->SetParent(Parent);
    return Panel;
}

void TXVSimpleJournalFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBounds(0, 0, 720, 520);
    Constraints()->SetMinWidth(420);
    Constraints()->SetMinHeight(300);

    FMainPanel = NewPanel(u"MainPanel", this, alClient);
    FLeftPanel = NewPanel(u"LeftPanel", FMainPanel, alLeft);
    FLeftPanel->SetWidth(250);
    FLeftPanel->Constraints()->SetMinWidth(200);
    // The splitter's left sits at the panel's width, so the alignment puts it between the panel
    // and the editor, which takes the rest.
    FMainSplitter = New<TSplitter>(this);
    FMainSplitter->SetName(u"MainSplitter");
    FMainSplitter->SetMinSize(200);
    FMainSplitter->SetAlign(alLeft);
    FMainSplitter->SetLeft(FLeftPanel->Width());
    FMainSplitter->SetParent(FMainPanel);
    FEditorFrame = New<TXVJournalEditorFre>(this);
    FEditorFrame->SetName(u"EditorFrame");
    FEditorFrame->Constraints()->SetMinWidth(200);
    FEditorFrame->SetAlign(alClient);
    FEditorFrame->SetParent(FMainPanel);

    FTreeFrame = New<TXVTreeFre>(this);
    FTreeFrame->SetName(u"TreeFrame");
    // FTreeHeight is the designed tree height.
    FTreeFrame->SetHeight(FTreeHeight);
    FTreeFrame->SetAlign(alTop);
    FTreeFrame->SetParent(FLeftPanel);
    FCalendarSplitter = New<TSplitter>(this);
    FCalendarSplitter->SetName(u"CalendarSplitter");
    FCalendarSplitter->SetMinSize(200);
    FCalendarSplitter->SetAlign(alTop);
    // Placed below the tree, so the top alignment keeps it under the tree.
    FCalendarSplitter->SetTop(FTreeFrame->Height());
    FCalendarSplitter->SetParent(FLeftPanel);
    FTopPanel = NewPanel(u"TopPanel", FLeftPanel, alClient);

    FCalendarPanel = NewPanel(u"CalendarPanel", FLeftPanel, alBottom);
    TPanel* LeftSpacer = NewPanel(u"CalendarLeftSpacer", FCalendarPanel, alLeft);
    LeftSpacer->SetWidth(SpacerWidth);
    TPanel* RightSpacer = NewPanel(u"CalendarRightSpacer", FCalendarPanel, alRight);
    RightSpacer->SetWidth(SpacerWidth);
    FMonthCalendar = New<TXMonthCalendar>(this);
    FMonthCalendar->SetName(u"MonthCalendar");
    FMonthCalendar->SetWeekNumbers(true);
    FMonthCalendar->SetAlign(alClient);
    FMonthCalendar->SetParent(FCalendarPanel);
    // Sized at the design dpi now; SetGear sizes it again once on its form.
    FitCalendar(96);
    // Every resize of the left panel fits the tree again.
    FLeftPanel->OnResize = [this](TObject*) { FitTree(); };
}

void TXVSimpleJournalFre::ChangeScale(Integer M, Integer D)
{
    // The panels resize one by one while they scale: the tree is fitted
    // once all have.
    FTreeHeight = MulDiv(FTreeHeight, M, D);
    FScaling = true;
    inherited::ChangeScale(M, D);
    FScaling = false;
    // The inherited scaling also changed the tree's height; recording it as fitted keeps FitTree
    // from taking it for a height the user chose, so the scaled FTreeHeight is the goal.
    FFittedHeight = FTreeFrame->Height();
    FitTree();
}

void TXVSimpleJournalFre::FitTree()
{
    // A window the screen made shorter than designed takes the room from
    // the tree, never from the month (which would slide over it).
    if (FScaling)
        return;
    // A height set since the last fit (the splitter dragged, a stored
    // screen state) is the one chosen now.
    if (FTreeFrame->Height() != FFittedHeight)
        FTreeHeight = FTreeFrame->Height();
    // A 500-pixel client, a 190-pixel calendar panel and a 3-pixel splitter give 307; an
    // FTreeHeight of 350 becomes 307, one of 250 stays 250.
    const Integer Room = FLeftPanel->ClientHeight() - FCalendarPanel->Height() - FCalendarSplitter->Height();
    FFittedHeight = std::max<Integer>(0, std::min(FTreeHeight, Room));
    if (FTreeFrame->Height() != FFittedHeight)
        FTreeFrame->SetHeight(FFittedHeight);
}

void TXVSimpleJournalFre::FitCalendar(Integer Dpi)
{
    // The whole month shows, week numbers and every weekday with it.
    const TSize Month = FMonthCalendar->MinimumSize();
    // 6 at 144 dpi gives 9.
    const Integer Spacer = MulDiv(SpacerWidth, Dpi, 96);
    FCalendarPanel->SetHeight(Month.cy + Spacer);
    // The left panel only widens: a 230-wide month needs 230 + 12 + 2 = 244, so a 250-wide panel
    // stays 250.
    FLeftPanel->SetWidth(std::max<Integer>(FLeftPanel->Width(), Month.cx + 2 * Spacer + 2));
    FitTree();
}

void TXVSimpleJournalFre::BeforeDestruction()
{
    // The gear's calendar is dropped only when it is this frame's, leaving another window's in
    // place.
    if (TXVTreeGear* G = Gear(); G && G->Calendar() == FMonthCalendar)
        G->SetCalendar(nullptr);
    inherited::BeforeDestruction();
}

TXVDataSkinFre* TXVSimpleJournalFre::SetGear(TXVTreeGear* Gear)
{
    inherited::SetGear(Gear);
    FTreeFrame->SetGear(Gear);
    FEditorFrame->SetGear(Gear);
    FEditorFrame->UseSkinGlyphs();
    // On its form now: in the form's font and scale.
    FitCalendar(::Screen->PixelsPerInch());
    if (!Gear)
        return this;
    Gear->SetCalendar(FMonthCalendar);
    FMonthCalendar->OnChange = [this](TObject* Sender) {
        // The gear is asked for at each change, so a later gear is the one called, and none
        // without a gear.
        if (TXVTreeGear* G = this->Gear())
            G->CalendarChange(Sender);
    };
    // Set before any node is added, so the days go in order.
    Gear->NodeCompare = &CompareJournalDays;
    TTreeNodes* Nodes = FTreeFrame->View()->Items();
    Nodes->BeginUpdate();
    Nodes->Clear();
    if (TXVCalendars* C = Gear->Calendars()) {
        TXVDataList* Journals = C->JournalsTab()->Items();
        // Blank journals were never written: they are no days of the tree.
        for (Integer I = 0; I < Journals->Count(); ++I)
            if (TXCustomVDataObject* J = Journals->Items(I); !J->HasState(vsfBlank))
                Gear->AddNode(nullptr, J, false);
    }
    Nodes->EndUpdate();
    // No node stays selected after the refill; SetDate then selects today's journal when the tree
    // has one.
    FTreeFrame->View()->SetSelected(nullptr);
    const TDateTime Today = DateOf(Now());
    Gear->SetDate(Today);
    // The calendar shows today even when today has no journal.
    FMonthCalendar->SetDate(Today);
    return this;
}

// ---- TXVSimpleJournalDialog ----

void TXVSimpleJournalDialog::InitDialog()
{
    inherited::InitDialog();
    SetFrameClass(TXVSimpleJournalFre::StaticClass());
    SetCommandFrameClass(TXCmdClose::StaticClass());
    XStyle()->SetBorderStyle(bsSizeable);
    SetDefaultCaption(LgWord(wJournalCaption));
}

void TXVSimpleJournalDialog::LanguageChanged()
{
    SetDefaultCaption(LgWord(wJournalCaption));
    inherited::LanguageChanged();
}

void TXVSimpleJournalDialog::LoadFormData()
{
    TLifeWatch Watch(FLife);
    // The day is cleared, the current object stored first, before the inherited load; each step
    // may free the dialog, hence the watch between them.
    DataGear()->SetDate(0);
    if (Watch.Freed())
        return;
    inherited::LoadFormData();
    if (!Watch.Freed() && FDate != 0)
        DataGear()->SetDate(FDate);
}

void TXVSimpleJournalDialog::SaveFormData()
{
    TLifeWatch Watch(FLife);
    // The current journal is written before the form's data is saved.
    DataGear()->StoreCurrent();
    if (Watch.Freed())
        return;
    inherited::SaveFormData();
    if (!Watch.Freed())
        DataGear()->CurrentJournal = nullptr;
}

void TXVSimpleJournalDialog::SetDate(TDateTime Value)
{
    // Only days count: 5 May 18:00 after 5 May 09:00 does nothing, and FDate keeps no time.
    if (DateOf(Value) == DateOf(FDate))
        return;
    FDate = DateOf(Value);
    DataGear()->SetDate(FDate);
}

// ---- TXVQuickNoteDialog ----

void TXVQuickNoteDialog::InitDialog()
{
    inherited::InitDialog();
    // Same window as the journal dialog, but with the quick-note editor as its content.
    SetFrameClass(TXVQNoteEditorFre::StaticClass());
    SetCommandFrameClass(TXCmdClose::StaticClass());
    XStyle()->SetBorderStyle(bsSizeable);
    SetDefaultCaption(LgWord(wQuickNoteCaption));
}

void TXVQuickNoteDialog::LanguageChanged()
{
    SetDefaultCaption(LgWord(wQuickNoteCaption));
    inherited::LanguageChanged();
}

void TXVQuickNoteDialog::LoadFormData()
{
    TLifeWatch Watch(FLife);
    inherited::LoadFormData();
    if (Watch.Freed())
        return;
    auto* Frame = DynamicCast<TXVQNoteEditorFre>(ContentFrame());
    // The editor gets the focus only when the content is the quick-note frame and the form exists.
    if (Frame && Form())
        Form()->SetActiveControl(Frame->EditorFrame()->Editor());
}
