// The data gears of the calendar windows: they know the object being
// edited (an event or holiday, a journal or a quick note), load it when the
// user selects it, have the editing frames write their controls back into
// it, store it, and keep the active calendar in step.
//
//     Gear->SetpEngine(Engine);                  // the storage comes with it
//     Gear->OnStoreObject = [&](TObject*) { ... controls into the object ... };
//     Gear->SelectObject(Holiday);               // loaded, OnObjectSelected
//     Gear->IntCommand(Frame, 0, xhtCustom, {}, xcDataChanged, {});  // Dirty
//     Gear->StoreCurrent();                      // written, the calendar rebuilt
//
// Every reference the gear holds to another component (engine, choosers,
// tree, month calendar) goes when that component is freed.
#pragma once
#include "framework/core/XEngine.Gears.h"
#include "calendar_pages/XDesign.Gradients.h"
#include "calendar_pages/XDesign.PrintPage.h"
#include "calendar_model/XVActive.Calendar.h"
#include "framework/forms/XStdImageD.h"
#include "platform/vcl/ComCtrls.h"

// The caption of the calendar windows' message boxes: the application's title.
String ApplicationTitle();

// The integer commands of the frames to their gear.
constexpr Integer xcDataChanged = -7;
constexpr Integer xcDataUnchanged = -8;

class TXCustomVDataGear : public XEngine::TXGear {
    X_CLASS(TXCustomVDataGear, XEngine::TXGear)
public:
    void Create(TComponent* AOwner) override;
    ~TXCustomVDataGear() override;

    TXVActiveCalendarEngine* pEngine() const { return FEngine; }
    void SetpEngine(TXVActiveCalendarEngine* Value) { Refer(FEngine, Value); }
    // The icon chooser.
    TXCustomImageDialog* pImageDlg() const { return FImageDlg; }
    void SetpImageDlg(TXCustomImageDialog* Value) { Refer(FImageDlg, Value); }
    TXCustomColorDialog* pColorDlg() const { return FColorDlg; }
    void SetpColorDlg(TXCustomColorDialog* Value) { Refer(FColorDlg, Value); }
    TXCustomDoubleColorDialog* pDoubleColorDlg() const { return FDoubleColorDlg; }
    void SetpDoubleColorDlg(TXCustomDoubleColorDialog* Value) { Refer(FDoubleColorDlg, Value); }
    // The engine's storage; null without an engine or storage.
    TXVCalendars* Calendars() const;

    // Set while the gear selects or creates objects: change reports do
    // nothing then.
    bool Busy = false;
    // The frames changed something since the current object was loaded.
    bool Dirty = false;
    // The month colours of the first monitor's design (owned).
    TXCalendarColors* Colors() const { return FColors.get(); }
    // The settings file's print settings (not owned; may be null).
    TXPrintIniObject* PrintSettings = nullptr;

    // xcDataChanged sets Dirty, xcDataUnchanged clears it.
    void DoIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, Integer Command,
        const String& Args) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Watches Value for its free notification (and lets go of the old one).
    template<class T>
    void Refer(T*& Field, T* Value)
    {
        if (Field == Value)
            return;
        if (Field)
            RemoveFreeNotification(static_cast<TComponent*>(Field));
        Field = Value;
        if (Value)
            FreeNotification(static_cast<TComponent*>(Value));
    }

private:
    TXVActiveCalendarEngine* FEngine = nullptr;
    TXCustomImageDialog* FImageDlg = nullptr;
    TXCustomColorDialog* FColorDlg = nullptr;
    TXCustomDoubleColorDialog* FDoubleColorDlg = nullptr;
    TOwnedPtr<TXCalendarColors> FColors;
};

class TXVTreeGear : public TXCustomVDataGear {
    X_CLASS(TXVTreeGear, TXCustomVDataGear)
public:
    // The day shown; 0 for none.
    TDateTime CurrentDate = 0;
    // The tree frame's tree, or null.
    TCustomTreeView* View() const { return FView; }
    void SetView(TCustomTreeView* Value);
    // The journal window's month calendar, or null.
    TMonthCalendar* Calendar() const { return FCalendar; }
    void SetCalendar(TMonthCalendar* Value) { Refer(FCalendar, Value); }

    // At most one of the three is set.
    TXCustomVEventObject* CurrentEvent = nullptr;
    TXVJournalObject* CurrentJournal = nullptr;
    TXVQuickNoteObject* CurrentQuickNote = nullptr;
    // The current object, whichever it is; null for none.
    TXCustomVNoteObject* CurrentObject() const;

    // After a new current object is loaded (the frames fill their
    // controls), before it is stored (the frames write their controls into
    // it) and for the tree's "change icon" command; Sender is the gear.
    TNotifyEvent OnObjectSelected;
    TNotifyEvent OnStoreObject;
    TNotifyEvent OnChangeIcon;

    // How the tree orders its nodes (null: by their text, case-blind).
    TXVDataCompare NodeCompare = nullptr;

    // Makes Object (null: none) the current object and loads it; nothing
    // while Busy. Busy and Dirty are clear afterwards, also after a failure.
    void SelectObject(TXCustomVDataObject* Object);
    // Writes the current object when Dirty and not Busy, and brings the
    // active calendar up to date. False when the write failed (the error
    // record says why): Dirty stays, so the next store tries again.
    bool StoreCurrent();
    // StoreCurrent; a failure is shown to the user (its code and reason).
    bool KeepCurrent();
    // KeepCurrent, then the selected node shows its object's text and
    // picture.
    bool StoreSelected();
    // Selects the journal of Date's day (none when it is not in the tree or
    // Date is 0) after storing the current object; the calendar follows.
    void SetDate(TDateTime Date);
    // A node for Object under ParentNode (a top-level node when null), in
    // the tree's order; null without a tree.
    TTreeNode* AddNode(TTreeNode* ParentNode, TXCustomVDataObject* Object, bool Select);
    // A new holiday on Date, stored at once, with its node selected.
    TXVHolidayObject* NewHoliday(TTreeNode* ParentNode, TDateTime Date);
    // Asks, then takes the selected node's object off the tree, out of the
    // active calendar and off the disk. Nothing without a selection.
    void DeleteSelected();
    void ChangeIcon();
    // The selected node's text (the node keeps its place in the order) or
    // picture; nothing without a selection.
    void SetSelectedText(const String& Text);
    void SetSelectedImage(TXImageObject* Picture);

    // The tree's selection events and the month calendar's change.
    void ViewChange(TObject* Sender, TTreeNode* Node);
    void ViewChanging(TObject* Sender, TTreeNode* Node, bool& AllowChange);
    void CalendarChange(TObject* Sender);

    // xcDataChanged on a day without a journal makes the day's journal.
    void DoIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, Integer Command,
        const String& Args) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void ClearCurrent();
    void ShowCalendarDate(TDateTime Date);
    TXCustomVDataObject* NodeObject(TTreeNode* Node) const;
    Integer CompareNodes(TTreeNode* A, TTreeNode* B) const;
    // A node for Object with Text at its place among ParentNode's children.
    TTreeNode* InsertSorted(TTreeNode* ParentNode, TXCustomVDataObject* Object, const String& Text);

    TCustomTreeView* FView = nullptr;
    TMonthCalendar* FCalendar = nullptr;
};
