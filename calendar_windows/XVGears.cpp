/*
 * Implements the data gear that sits between the calendar windows' frames and the calendar data.
 * The base gear owns a colour set, tracks the engine and dialogs through free notifications and
 * sets or clears Dirty on data commands. The tree gear keeps the current event, journal or quick
 * note, loads one when the tree selection changes and stores it before the selection or the date
 * moves on, refusing the move when the write fails. Busy guards against re-entry from selection
 * events. Each step that calls out to handlers, dialogs or the tree holds a life watch, so the
 * gear's fields are not touched after it is freed.
 */
#include "calendar_windows/XVGears.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Forms.h"

X_REGISTER_CLASS(TXCustomVDataGear)
X_REGISTER_CLASS(TXVTreeGear)

namespace {

constexpr Cardinal wDeleteQuestion = 0x8600B4B6u;
constexpr Cardinal wNewHoliday = 0x820076D7u;
constexpr Integer AnswerDelete = 6;
constexpr Integer AnswerCancel = 7;
constexpr Cardinal wStoreFailed = 0x87005101u;
// While the program ends: no window stays to try again.
constexpr Cardinal wStoreFailedAtEnd = 0x87005108u;

}

String ApplicationTitle()
{
    // Without an application object the title is an empty string.
    return Application ? Application->Title() : String();
}

// ---- TXCustomVDataGear ----

void TXCustomVDataGear::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The colour set is held by FColors and released with the gear.
    FColors.reset(New<TXCalendarColors>());
}

TXCustomVDataGear::~TXCustomVDataGear() = default;

TXVCalendars* TXCustomVDataGear::Calendars() const
{
    return FEngine ? FEngine->Calendars() : nullptr;
}

void TXCustomVDataGear::DoIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName,
    Integer Command, const String& Args)
{
    // Only the two data commands are handled here; every other command goes to the inherited
    // handler.
    switch (Command) {
    case xcDataChanged: Dirty = true; break;
    case xcDataUnchanged: Dirty = false; break;
    default: inherited::DoIntCommand(Sender, Monitor, Hit, HitName, Command, Args);
    }
}

void TXCustomVDataGear::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FEngine)
        FEngine = nullptr;
    if (AComponent == FImageDlg)
        FImageDlg = nullptr;
    if (AComponent == FColorDlg)
        FColorDlg = nullptr;
    if (AComponent == FDoubleColorDlg)
        FDoubleColorDlg = nullptr;
}

// ---- TXVTreeGear ----

void TXVTreeGear::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FView)
        FView = nullptr;
    if (AComponent == FCalendar)
        FCalendar = nullptr;
}

void TXVTreeGear::SetView(TCustomTreeView* Value)
{
    Refer(FView, Value);
}

TXCustomVNoteObject* TXVTreeGear::CurrentObject() const
{
    // When more than one is set, an event wins over a journal, and a journal over a quick note.
    if (CurrentEvent)
        return CurrentEvent;
    if (CurrentJournal)
        return CurrentJournal;
    return CurrentQuickNote;
}

void TXVTreeGear::ClearCurrent()
{
    CurrentEvent = nullptr;
    CurrentJournal = nullptr;
    CurrentQuickNote = nullptr;
}

TXCustomVDataObject* TXVTreeGear::NodeObject(TTreeNode* Node) const
{
    // The node's data holds the object that InsertSorted stored in it.
    return Node ? static_cast<TXCustomVDataObject*>(Node->Data()) : nullptr;
}

void TXVTreeGear::ShowCalendarDate(TDateTime Date)
{
    // A zero or negative date leaves the calendar where it is.
    if (FCalendar && Date > 0)
        FCalendar->SetDate(Date);
}

void TXVTreeGear::SelectObject(TXCustomVDataObject* Object)
{
    // A select that arrives while another select or a tree move is running is ignored.
    if (Busy)
        return;
    // The watch tells whether Load or the handler freed the gear; after that, no field may be
    // written.
    TLifeWatch Watch(FLife);
    Busy = true;
    try {
        ClearCurrent();
        // Other object kinds leave all three pointers null but are still loaded and reported.
        if (auto* Event = DynamicCast<TXCustomVEventObject>(Object))
            CurrentEvent = Event;
        else if (auto* Journal = DynamicCast<TXVJournalObject>(Object)) {
            CurrentJournal = Journal;
            if (FCalendar) {
                // Only with a calendar does a journal move CurrentDate to its own day.
                CurrentDate = Journal->DTStart()->DDate();
                ShowCalendarDate(CurrentDate);
            }
        } else if (auto* Note = DynamicCast<TXVQuickNoteObject>(Object))
            CurrentQuickNote = Note;
        // A failed load still shows what the object holds; the object keeps
        // itself from being written back.
        if (Object)
            Object->Load();
        if (OnObjectSelected) {
            // The handler is copied before the call, so a handler that replaces OnObjectSelected
            // still runs to its end.
            const TNotifyEvent Call = OnObjectSelected;
            Call(this);
        }
    } catch (...) {
        // On an exception the flags are reset, unless the gear was freed, and the exception goes
        // on.
        if (!Watch.Freed()) {
            Busy = false;
            Dirty = false;
        }
        throw;
    }
    if (Watch.Freed())
        return;
    Busy = false;
    // Loading fills the controls, whose change events report data changes; clearing Dirty
    // afterwards leaves the freshly loaded object unchanged.
    Dirty = false;
}

bool TXVTreeGear::StoreCurrent()
{
    // Nothing to write, or a store already running, counts as success.
    if (Busy || !Dirty)
        return true;
    TXVActiveCalendarEngine* Engine = pEngine();
    TLifeWatch Watch(FLife);
    // StoreObject lets the frames write their controls into the object and returns false when that
    // freed the gear; the callers then return at once.
    auto StoreObject = [&]() {
        if (OnStoreObject) {
            const TNotifyEvent Call = OnStoreObject;
            Call(this);
        }
        return !Watch.Freed();
    };
    // A write that fails keeps Dirty: the text stays in the editor and the
    // next store tries again.
    if (TXCustomVEventObject* Event = CurrentEvent) {
        if (!StoreObject())
            return true;
        Event->SetState(vsfBlank, false);
        Event->SetState(vsfModified, true);
        if (!Event->Save())
            return false;
        Dirty = false;
        if (Engine) {
            // After the write the event is removed from the engine and added again.
            Engine->RemoveObject(Event);
            Engine->AddObject(Event);
        }
    } else if (TXVJournalObject* Journal = CurrentJournal) {
        if (!StoreObject())
            return true;
        if (!Journal->TouchAndSave())
            return false;
        Dirty = false;
        if (Engine) {
            Engine->ClearJournal(Journal);
            Engine->SetJournal(Journal);
        }
    } else if (TXVQuickNoteObject* Note = CurrentQuickNote) {
        if (!StoreObject())
            return true;
        if (!Note->TouchAndSave())
            return false;
        Dirty = false;
    } else
        return true;
    // The engine is flagged as changed only after a successful write.
    if (Engine)
        Engine->Changed = true;
    return true;
}

bool TXVTreeGear::KeepCurrent()
{
    ClearXError();
    if (StoreCurrent())
        return true;
    // A failure that left no error code is reported as xecWriteFailed; the message carries the
    // code and the error text.
    const Integer Code = GetXErrorCode() ? GetXErrorCode() : Integer(xecWriteFailed);
    MessageBoxProc(Format(LgWord(SessionEnding() ? wStoreFailedAtEnd : wStoreFailed),
                       { IntToStr(Code), GetXErrorText() }),
        ApplicationTitle(), IDI_HAND, 0, TXCmdOK::StaticClass());
    return false;
}

bool TXVTreeGear::StoreSelected()
{
    TLifeWatch Watch(FLife);
    // KeepCurrent may show a message box, during which the gear can be freed.
    const bool Stored = KeepCurrent();
    if (Watch.Freed() || !FView)
        return Stored;
    TTreeNode* Node = FView->Selected();
    if (auto* Object = DynamicCast<TXCustomVNoteObject>(NodeObject(Node))) {
        // The selected node's caption and icon are refreshed from its object whether or not the
        // write succeeded.
        Node->SetText(Object->GetDisplayText());
        if (!Object->Image()->IsEmpty())
            SetTreeNodeImage(FView, Node, Object->Image());
    }
    return Stored;
}

void TXVTreeGear::SetDate(TDateTime Date)
{
    TLifeWatch Watch(FLife);
    if (FView) {
        // What could not be written stays shown, on its own day.
        if (!StoreSelected()) {
            if (!Watch.Freed())
                ShowCalendarDate(CurrentDate);
            return;
        }
        if (Watch.Freed() || !FView)
            return;
        TTreeNode* Target = nullptr;
        // A zero date looks for no journal, so Target stays null and the selection is cleared.
        if (Date != 0)
            if (TXVCalendars* C = Calendars())
                Target = FindTreeNodeByData(FView, C->JournalsTab()->JournalOfDate(Date));
        if (FView->Selected() != Target)
            FView->SetSelected(Target); // the tree runs the selection change
        else
            ViewChange(FView, Target);
        if (Watch.Freed())
            return;
    }
    // Without a view the date is only recorded and shown.
    CurrentDate = Date;
    ShowCalendarDate(Date);
}

TTreeNode* TXVTreeGear::InsertSorted(TTreeNode* ParentNode, TXCustomVDataObject* Object, const String& Text)
{
    // The first sibling that sorts after the new object takes its place.
    TTreeNode* Before = ParentNode ? ParentNode->GetFirstChild() : FView->Items()->GetFirstNode();
    for (; Before; Before = Before->GetNextSibling()) {
        TXCustomVDataObject* Other = NodeObject(Before);
        // NodeCompare decides when it is set and the sibling has an object; otherwise captions
        // compare case-insensitively. Example: inserting "Carnival" among "Advent" and "Easter"
        // stops at "Easter" and goes before it.
        const Integer Order = NodeCompare && Other ? NodeCompare(Object, Other) : CompareText(Text, Before->Text());
        if (Order < 0)
            break;
    }
    TTreeNode* Node;
    // With no later sibling, the node is appended as the last child, or as the last top-level
    // node.
    if (Before)
        Node = FView->Items()->Insert(Before, Text);
    else if (ParentNode)
        Node = FView->Items()->AddChild(ParentNode, Text);
    else
        Node = FView->Items()->Add(nullptr, Text);
    Node->SetData(Object);
    return Node;
}

TTreeNode* TXVTreeGear::AddNode(TTreeNode* ParentNode, TXCustomVDataObject* Object, bool Select)
{
    // Without a view or an object, nothing is added and null is returned.
    if (!FView || !Object)
        return nullptr;
    TTreeNode* Node = InsertSorted(ParentNode, Object, Object->GetDisplayText());
    if (auto* Note = DynamicCast<TXCustomVNoteObject>(Object); Note && !Note->Image()->IsEmpty())
        SetTreeNodeImage(FView, Node, Note->Image());
    if (Select)
        FView->SetSelected(Node);
    return Node;
}

TXVHolidayObject* TXVTreeGear::NewHoliday(TTreeNode* ParentNode, TDateTime Date)
{
    TXVCalendars* C = Calendars();
    if (!C)
        return nullptr;
    // The cast yields null when the tab's new object is not a holiday, and then nothing is added.
    auto* Holiday = DynamicCast<TXVHolidayObject>(C->HolidaysTab()->NewObject());
    if (!Holiday)
        return nullptr;
    Holiday->DTStart()->SetDateOnly(true);
    Holiday->DTStart()->SetDDate(Date);
    // A new object ends at the clock's now: the holiday would span from the
    // day to today (or nothing at all) instead of the one day.
    Holiday->DTEnd()->SetDateOnly(true);
    Holiday->DTEnd()->SetDDate(Date);
    Holiday->SetSummary(LgWord(wNewHoliday));
    // The holiday is saved before the node is added and selected, because selecting runs the
    // tree's change events.
    Holiday->TouchAndSave();
    TLifeWatch Watch(FLife);
    AddNode(ParentNode, Holiday, true);
    // If the gear was freed, the engine is left alone and the holiday is still returned.
    if (Watch.Freed())
        return Holiday;
    if (TXVActiveCalendarEngine* Engine = pEngine()) {
        Engine->AddObject(Holiday);
        Engine->Changed = true;
    }
    return Holiday;
}

void TXVTreeGear::DeleteSelected()
{
    if (!FView || !FView->Selected())
        return;
    TLifeWatch Watch(FLife);
    // Without MessageBoxProc the answer is cancel, so nothing is deleted.
    const Integer Answer = MessageBoxProc
        ? MessageBoxProc(LgWord(wDeleteQuestion), ApplicationTitle(), TXMessageIcon(IDI_QUESTION), AnswerCancel,
              TXCmdDeleteCancel::StaticClass())
        : AnswerCancel;
    // The view is checked again because the dialog can outlive it.
    if (Watch.Freed() || Answer != AnswerDelete || !FView)
        return;
    // The selection is read again after the dialog.
    TTreeNode* Node = FView->Selected();
    if (!Node)
        return;
    TXCustomVDataObject* Object = NodeObject(Node);
    // The object is freed below: the gear lets go of it first, so that no
    // later store or load touches it.
    if (Object && Object == CurrentObject()) {
        ClearCurrent();
        Dirty = false;
    }
    Node->Delete();
    // A node without an object is only removed from the tree.
    if (!Object)
        return;
    if (TXVActiveCalendarEngine* Engine = pEngine()) {
        if (auto* Event = DynamicCast<TXCustomVEventObject>(Object))
            Engine->RemoveObject(Event);
        else if (auto* Journal = DynamicCast<TXVJournalObject>(Object))
            Engine->ClearJournal(Journal);
        Engine->Changed = true;
    }
    // The engine drops its entries before the notebook deletes the object.
    if (TXVCalendars* C = Calendars())
        C->DefaultNotebook()->DeleteObjectEverywhere(Object);
}

void TXVTreeGear::ChangeIcon()
{
    if (FView && FView->Selected() && OnChangeIcon) {
        const TNotifyEvent Call = OnChangeIcon;
        Call(this);
    }
}

Integer TXVTreeGear::CompareNodes(TTreeNode* A, TTreeNode* B) const
{
    TXCustomVDataObject* OA = NodeObject(A);
    TXCustomVDataObject* OB = NodeObject(B);
    // Both nodes need objects for NodeCompare; otherwise their captions are compared.
    return NodeCompare && OA && OB ? NodeCompare(OA, OB) : CompareText(A->Text(), B->Text());
}

void TXVTreeGear::SetSelectedText(const String& Text)
{
    TTreeNode* Node = FView ? FView->Selected() : nullptr;
    if (!Node)
        return;
    Node->SetText(Text);
    // The tree stays sorted: a node the new text puts out of place goes in
    // again at its place, still selected. Busy keeps the selection events
    // from storing or loading meanwhile.
    TTreeNode* Prev = Node->GetPrevSibling();
    TTreeNode* Next = Node->GetNextSibling();
    // Example: with siblings A, M and Z, renaming M to B keeps it in place (A before B before Z);
    // renaming it to Zz moves it, because Zz sorts after Z.
    if ((!Prev || CompareNodes(Prev, Node) <= 0) && (!Next || CompareNodes(Node, Next) <= 0))
        return;
    TXCustomVDataObject* Object = NodeObject(Node);
    TTreeNode* Parent = Node->Parent();
    // Deleting the node loses its image index, so the index is kept and set again as both image
    // and selected index.
    const Integer Image = Node->ImageIndex();
    TLifeWatch Watch(FLife);
    const bool WasBusy = Busy;
    Busy = true;
    Node->Delete();
    TTreeNode* Moved = InsertSorted(Parent, Object, Text);
    Moved->SetImageIndex(Image);
    Moved->SetSelectedIndex(Image);
    FView->SetSelected(Moved);
    // The earlier Busy is restored, so a caller that was already busy stays busy.
    if (!Watch.Freed())
        Busy = WasBusy;
}

void TXVTreeGear::SetSelectedImage(TXImageObject* Picture)
{
    if (FView && FView->Selected() && Picture && !Picture->IsEmpty())
        SetTreeNodeImage(FView, FView->Selected(), Picture);
}

void TXVTreeGear::ViewChange(TObject* Sender, TTreeNode* Node)
{
    SelectObject(NodeObject(Node));
}

void TXVTreeGear::ViewChanging(TObject* Sender, TTreeNode* Node, bool& AllowChange)
{
    // The selection stays on what could not be written.
    if (!StoreSelected())
        AllowChange = false;
}

void TXVTreeGear::CalendarChange(TObject* Sender)
{
    if (!FCalendar)
        return;
    const TDateTime Date = FCalendar->Date();
    // Only a change of day triggers SetDate; a different time on the same day is ignored.
    if (Date > 0 && DateOf(Date) != DateOf(CurrentDate))
        SetDate(Date);
}

void TXVTreeGear::DoIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, Integer Command,
    const String& Args)
{
    // xcDataUnchanged also takes this path and reaches the base handler, which clears Dirty.
    if (Command != xcDataChanged) {
        inherited::DoIntCommand(Sender, Monitor, Hit, HitName, Command, Args);
        return;
    }
    Dirty = true;
    // An edit made with nothing current, on a valid date, adopts that day's journal when one
    // exists; Dirty stays set so that the next store writes it.
    if (Busy || CurrentJournal || CurrentEvent || CurrentQuickNote || CurrentDate <= 0)
        return;
    TXVCalendars* C = Calendars();
    if (!C)
        return;
    TXVJournalObject* Journal = C->JournalsTab()->JournalOfDate(CurrentDate);
    if (!Journal)
        return;
    TLifeWatch Watch(FLife);
    Busy = true;
    CurrentJournal = Journal;
    // Busy keeps the selection that AddNode makes from storing or loading, so the journal becomes
    // current without a Load.
    Journal->TouchAndSave();
    AddNode(nullptr, Journal, true);
    if (!Watch.Freed())
        Busy = false;
}
