// The calendar windows of the desktop: the journal of a day, the quick
// note and the holidays, with their saved places and the wallpaper that
// follows a changed calendar.
#include "calendar_pages/XDesign.Defaults.h"
#include "calendar_model/XVActive.Calendar.h"
#include "calendar_model/XVData.h"
#include "calendar_windows/XVGears.h"
#include "calendar_windows/XVHolidayFrames.h"
#include "calendar_windows/XVJournalD.h"
#include "framework/core/XCore.Errors.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/LifeWatch.h"

namespace {

// "YYYYMMDD" of a real day; anything else (the text comes from stored
// pages) is no date.
bool JournalDate(const String& Text, TDateTime& Date)
{
    // Exactly eight characters are needed; any other length, the empty text included, is not a
    // date.
    if (Text.size() != 8)
        return false;
    // Each of the three groups (widths 4, 2 and 2) is read as a decimal by multiplying by 10 and
    // adding the digit, so the digits 1 then 2 give 1 * 10 + 2 = 12.
    Integer Parts[3] = { 0, 0, 0 };
    const size_t Widths[3] = { 4, 2, 2 };
    size_t At = 0;
    for (size_t P = 0; P < 3; ++P)
        for (size_t I = 0; I < Widths[P]; ++I, ++At) {
            const Char C = Text[At];
            // A character that is not a digit rejects the text. This keeps signs and spaces out of
            // the arithmetic, and four digits at most give 9999, so no part can overflow.
            if (C < u'0' || C > u'9')
                return false;
            Parts[P] = Parts[P] * 10 + Integer(C - u'0');
        }
    // Year zero is refused here. The checks on month and day, including the length of each month,
    // are left to TryEncodeDate, which returns false for a month of 13 or a day of 00.
    return Parts[0] > 0 && TryEncodeDate(Word(Parts[0]), Word(Parts[1]), Word(Parts[2]), Date);
}

// The member is cleared before Free runs, so any code reached during freeing sees null rather than
// a half-destroyed dialog; a null member is left alone.
template<class T>
void FreeDialog(T*& Dialog)
{
    T* Old = Dialog;
    Dialog = nullptr;
    if (Old)
        Old->Free();
}

}

void TXFotoDeskEngine::CreateCalendarDialogs()
{
    // The holiday dialog gets no designed position, default monitor or show/hide handlers; only
    // the journal and the quick note keep a saved place.
    FHolidayDialog = New<TXFotoHolidayDialog>(this);
    FJournalDialog = New<TXVSimpleJournalDialog>(this);
    FQNoteDialog = New<TXVQuickNoteDialog>(this);
    for (TXCustomDialog* D :
        { static_cast<TXCustomDialog*>(FJournalDialog), static_cast<TXCustomDialog*>(FQNoteDialog) }) {
        D->XStyle()->SetPosition(poDesigned);
        D->XStyle()->SetDefaultMonitor(dmDesktop);
    }
    // These handlers capture the engine, and FreeCalendarDialogs clears them before either dialog
    // is freed.
    FJournalDialog->OnShow = [this](TObject* Sender) { JournalDialogShow(Sender); };
    FJournalDialog->OnHide = [this](TObject* Sender) { JournalDialogHide(Sender); };
    FQNoteDialog->OnShow = [this](TObject* Sender) { QNoteDialogShow(Sender); };
    FQNoteDialog->OnHide = [this](TObject* Sender) { QNoteDialogHide(Sender); };
}

void TXFotoDeskEngine::FreeCalendarDialogs()
{
    // A window that closes as it goes reports to a whole engine, and no
    // handler of the engine runs after that.
    for (TXCustomDialog* D :
        { static_cast<TXCustomDialog*>(FJournalDialog), static_cast<TXCustomDialog*>(FQNoteDialog) })
        if (D) {
            D->OnShow = nullptr;
            D->OnHide = nullptr;
        }
    FreeDialog(FJournalDialog);
    FreeDialog(FQNoteDialog);
    FreeDialog(FHolidayDialog);
}

void TXFotoDeskEngine::InitCalendarDialogs()
{
    if (FHolidayDialog) {
        // The holiday dialog's commands are routed to the engine method found by the name
        // PostCommand.
        FHolidayDialog->OnCommand.SetMethod({ MethodAddress(StaticClass(), u"PostCommand"), this });
        FHolidayDialog->LoadFormDataIfNeeded();
    }
    // Without Ini, both data gears get null print settings.
    TXPrintIniObject* Print = Ini() ? Ini()->Print() : nullptr;
    if (FJournalDialog)
        FJournalDialog->DataGear()->PrintSettings = Print;
    if (FQNoteDialog)
        FQNoteDialog->DataGear()->PrintSettings = Print;
}

void TXFotoDeskEngine::ShowJournal(const String& DateText)
{
    TDateTime Day = 0;
    if (!FJournalDialog || !JournalDate(DateText, Day))
        return;
    // Without the calendars' storage there is no journal to show.
    TXVCalendars* Calendars = CalendarEngine() ? CalendarEngine()->Calendars() : nullptr;
    TXVJournalTabObject* Journals = Calendars ? Calendars->JournalsTab() : nullptr;
    if (!Journals)
        return;
    Journals->JournalOfDateText(DateText);
    FJournalDialog->SetDate(Day);
    FJournalDialog->ShowForm();
}

void TXFotoDeskEngine::ShowQuickNote()
{
    if (FQNoteDialog)
        FQNoteDialog->ShowForm();
}

void TXFotoDeskEngine::ShowHolidays()
{
    if (!FHolidayDialog)
        return;
    // The gear is pointed at the current calendar engine each time the dialog is shown, even when
    // that engine is null.
    FHolidayDialog->DataGear()->SetpEngine(CalendarEngine());
    // Execute runs the dialog to its answer. If the engine was freed meanwhile, it is not touched
    // afterwards, and only answer 1 re-renders the wallpaper.
    TLifeWatch Watch(FLife);
    const Integer Answer = FHolidayDialog->Execute();
    if (!Watch.Freed() && Answer == 1)
        RenderWallpaper();
}

void TXFotoDeskEngine::JournalDialogShow(TObject*)
{
    if (Ini() && FJournalDialog && FJournalDialog->Form())
        Ini()->Desktop()->JournalState()->RestoreWindow(FJournalDialog->Form());
}

void TXFotoDeskEngine::QNoteDialogShow(TObject*)
{
    if (Ini() && FQNoteDialog && FQNoteDialog->Form())
        Ini()->Desktop()->QNoteState()->RestoreWindow(FQNoteDialog->Form());
}

void TXFotoDeskEngine::JournalDialogHide(TObject*)
{
    if (Ini() && FJournalDialog && FJournalDialog->Form())
        Ini()->Desktop()->JournalState()->StoreWindow(FJournalDialog->Form());
    // The place is stored first, then journal objects flagged earlier are purged, and only then
    // may the wallpaper be rendered again.
    if (TXVActiveCalendarEngine* Calendar = CalendarEngine())
        if (TXVCalendars* Calendars = Calendar->Calendars())
            if (TXVJournalTabObject* Journals = Calendars->JournalsTab())
                Journals->PurgeFlaggedObjects();
    CalendarWindowHidden();
}

void TXFotoDeskEngine::QNoteDialogHide(TObject*)
{
    if (Ini() && FQNoteDialog && FQNoteDialog->Form())
        Ini()->Desktop()->QNoteState()->StoreWindow(FQNoteDialog->Form());
    CalendarWindowHidden();
}

void TXFotoDeskEngine::TakeHolidayColors()
{
    // The colours are copied only when the holiday dialog exists and DefaultsB has an item named
    // DefaultMonth of type TXDDefaultMonthColor; otherwise the dialog's colours stay as they were.
    auto* Month =
        FHolidayDialog ? DynamicCast<TXDDefaultMonthColor>(DefaultsB()->FindByName(u"DefaultMonth")) : nullptr;
    if (Month)
        FHolidayDialog->DataGear()->Colors()->Assign(Month->CalendarColors());
}

TOwnedPtr<TBitmap> TXFotoDeskEngine::RenderMonitor(Integer Index, TBitmap* DesktopBitmap)
{
    TOwnedPtr<TBitmap> Page = inherited::RenderMonitor(Index, DesktopBitmap);
    // DefaultsB holds the month colours this page was drawn with.
    if (Page && Index == 0)
        TakeHolidayColors();
    return Page;
}

void TXFotoDeskEngine::CalendarWindowHidden()
{
    // While the settings are open nothing is rendered here; otherwise only a changed calendar
    // engine triggers a new wallpaper.
    if (!SettingsOpen && CalendarEngine() && CalendarEngine()->Changed)
        RenderWallpaper();
}
