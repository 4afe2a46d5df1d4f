// The journal window (a tree of journals, a month calendar and the editor)
// and the quick-note window (the editor on the default quick note), each a
// calendar dialog with a close button:
//
//     auto* Journal = New<TXVSimpleJournalDialog>(DataModule);
//     Journal->DataGear()->SetpEngine(Engine);
//     Journal->SetDate(Day);              // the day the window opens on
//     Journal->Execute();                 // every change is written as it goes
#pragma once
#include "calendar_windows/XVDialogs.h"
#include "calendar_windows/XVEditors.h"
#include "framework/graphics/XSpark.VCL.DateTime.h"

class TXVSimpleJournalFre : public TXVDataSkinFre {
    X_CLASS(TXVSimpleJournalFre, TXVDataSkinFre)
public:
    void Create(TComponent* AOwner) override;
    // The gear lets go of the month calendar.
    void BeforeDestruction() override;
    // The tree's chosen height scales with the form.
    void ChangeScale(Integer M, Integer D) override;
    // The tree, the editor and the calendar on the gear; the tree filled
    // with the stored journals, later days first; today shown.
    TXVDataSkinFre* SetGear(TXVTreeGear* Gear) override;

    TPanel* MainPanel() const { return FMainPanel; }
    TPanel* LeftPanel() const { return FLeftPanel; }
    TSplitter* MainSplitter() const { return FMainSplitter; }
    TXVTreeFre* TreeFrame() const { return FTreeFrame; }
    TSplitter* CalendarSplitter() const { return FCalendarSplitter; }
    TPanel* TopPanel() const { return FTopPanel; }
    TPanel* CalendarPanel() const { return FCalendarPanel; }
    TXMonthCalendar* MonthCalendar() const { return FMonthCalendar; }
    TXVJournalEditorFre* EditorFrame() const { return FEditorFrame; }

private:
    // The calendar panel and the left panel to the month's size.
    void FitCalendar(Integer Dpi);
    // The tree at its chosen height where the left panel has the room,
    // else shorter: the month below it stays whole.
    void FitTree();
    TPanel* NewPanel(const String& Name, TWinControl* Parent, TAlign Align);
    TPanel* FMainPanel = nullptr;
    TPanel* FLeftPanel = nullptr;
    TSplitter* FMainSplitter = nullptr;
    TXVTreeFre* FTreeFrame = nullptr;
    TSplitter* FCalendarSplitter = nullptr;
    TPanel* FTopPanel = nullptr;
    TPanel* FCalendarPanel = nullptr;
    TXMonthCalendar* FMonthCalendar = nullptr;
    TXVJournalEditorFre* FEditorFrame = nullptr;
    // The tree's chosen height, and the one the last fit gave it.
    Integer FTreeHeight = 257;
    Integer FFittedHeight = 257;
    bool FScaling = false;
};

class TXVSimpleJournalDialog : public TXCustomVCalendarsDialog {
    X_CLASS(TXVSimpleJournalDialog, TXCustomVCalendarsDialog)
public:
    void InitDialog() override;
    void LanguageChanged() override;
    // The gear starts without a day, gets the frame, then the dialog's day.
    void LoadFormData() override;
    // Stores the current journal and lets go of it.
    void SaveFormData() override;

    // The day the window shows (no time of day); another day is selected
    // at once when the window is open.
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime Value);

private:
    TDateTime FDate = 0;
};

class TXVQuickNoteDialog : public TXCustomVCalendarsDialog {
    X_CLASS(TXVQuickNoteDialog, TXCustomVCalendarsDialog)
public:
    void InitDialog() override;
    void LanguageChanged() override;
    // Then the note's editor is the window's active control: what the user
    // types at once goes into the note, not the font box before it.
    void LoadFormData() override;
};
