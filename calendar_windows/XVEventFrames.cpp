/*
 * Builds the event and holiday editing frames that a tree gear drives: start and end, category and
 * colour, and repetition. Controls are laid out by hand from the constants below, and changes made
 * by code are wrapped in Fill, while user changes end in ControlChanged. LoadData fills the
 * controls from the gear's current event. StoreData writes them back only when StoringWanted
 * holds, that is when the gear is dirty and has a current event. Captions and list entries come
 * from LgWord, so LanguageChanged refills them and keeps the current selection or typed text. The
 * holiday variants differ in their colour row and in the repeat kinds they offer.
 */
#include "calendar_windows/XVEventFrames.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Colors.h"
#include "framework/graphics/XSpark.VCL.DateTime.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

X_REGISTER_CLASS(TXVEventStartFre)
X_REGISTER_CLASS(TXVHolidayStartFre)
X_REGISTER_CLASS(TXVEventDetailsFre)
X_REGISTER_CLASS(TXVHolidayDetailsFre)
X_REGISTER_CLASS(TXVEventRepeatFre)
X_REGISTER_CLASS(TXVHolidayRepeatFre)

namespace {

// Word identifiers that are only handed to LgWord for captions and list entries.
constexpr Cardinal wStart = 2181098759u;
constexpr Cardinal wEnd = 2181061171u;
constexpr Cardinal wAt = 0x87006A01u;
constexpr Cardinal wCategory = 2181082474u;
constexpr Cardinal wPrivacy = 0x87006A02u;
constexpr Cardinal wColor = 2181081367u;
// Indexed like the colour box, so the order must match the day, holiday and custom colour types
// that LoadData and StoreData convert to and from the box index.
constexpr Cardinal ColorTypeWords[3] = { 2181077962u, 2181068503u, 2181090754u };
constexpr Cardinal wRepeat = 2181039715u;
constexpr Cardinal wUntil = 2197831594u;
constexpr Cardinal wOneTime = 2181098226u, wHourly = 2181058902u, wDaily = 2181063196u, wWeekly = 2181040189u,
                   wMonthly = 2181091720u, wYearly = 2181055190u;

// The design at 96 dpi.
constexpr Integer FrameWidth = 330, RowHeight = 21, SecondRow = 28, LabelWidth = 44, FieldLeft = 48;

// Creates a control owned by Owner, names it, sets its bounds and then its parent; Owner and
// Parent differ for controls put on a panel.
template<class T>
T* Place(TWinControl* Owner, TWinControl* Parent, const char16_t* Name, Integer Left, Integer Top, Integer Width,
    Integer Height)
{
    auto* Control = New<T>(Owner);
    Control->SetName(Name);
    Control->SetBounds(Left, Top, Width, Height);
    Control->SetParent(Parent);
    return Control;
}

TLabel* PlaceLabel(TWinControl* Owner, TWinControl* Parent, const char16_t* Name, Integer Left, Integer Top,
    Integer Width)
{
    // Moved down 4 pixels with a height of 15, so the label's text sits level with a 21-pixel
    // field on the same row.
    return Place<TLabel>(Owner, Parent, Name, Left, Top + 4, Width, 15);
}

TXDateTimePicker* PlacePicker(TWinControl* Owner, const char16_t* Name, TDateTimeKind Kind, Integer Left, Integer Top,
    Integer Width)
{
    // Pickers are always parented straight on the owner frame.
    auto* Picker = Place<TXDateTimePicker>(Owner, Owner, Name, Left, Top, Width, RowHeight);
    Picker->SetKind(Kind);
    return Picker;
}

// A tick box without a caption: what it switches stands beside it.
TXCheckBox* PlaceBox(TWinControl* Owner, TWinControl* Parent, const char16_t* Name, Integer Left, Integer Top)
{
    // Moved down 2 pixels with a 17-pixel box, to sit centred in a row.
    return Place<TXCheckBox>(Owner, Parent, Name, Left, Top + 2, 17, 17);
}

TXCustomVEventObject* CurrentEventOf(TXVTreeGear* Gear)
{
    return Gear ? Gear->CurrentEvent : nullptr;
}

bool StoringWanted(TXVTreeGear* Gear)
{
    // Storing needs a gear marked dirty with a current event, and every StoreData here checks this
    // first.
    return Gear && Gear->Dirty && Gear->CurrentEvent;
}

}

// ---- start frame ----

void TXVEventStartFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Two rows: 28 + 21 + 4 = 53 pixels high.
    SetBounds(0, 0, FrameWidth, SecondRow + RowHeight + 4);
    FStartLabel = PlaceLabel(this, this, u"StartLabel", 0, 0, LabelWidth);
    FStartDatePicker = PlacePicker(this, u"StartDatePicker", dtkDate, FieldLeft, 0, 100);
    FTimeChk = PlaceBox(this, this, u"TimeChk", 156, 0);
    FTimeLabel1 = PlaceLabel(this, this, u"TimeLabel1", 176, 0, 18);
    FStartTimePicker = PlacePicker(this, u"StartTimePicker", dtkTime, 196, 0, 80);
    FEndLabel = PlaceLabel(this, this, u"EndLabel", 0, SecondRow, 28);
    FEndChk = PlaceBox(this, this, u"EndChk", 28, SecondRow);
    FEndDatePicker = PlacePicker(this, u"EndDatePicker", dtkDate, FieldLeft, SecondRow, 100);
    FTimeLabel2 = PlaceLabel(this, this, u"TimeLabel2", 176, SecondRow, 18);
    FEndTimePicker = PlacePicker(this, u"EndTimePicker", dtkTime, 196, SecondRow, 80);

    FTimeChk->OnClick = [this](TObject* Sender) { TimeChkClick(Sender); };
    FEndChk->OnClick = [this](TObject* Sender) { EndChkClick(Sender); };
    FStartDatePicker->OnChange = [this](TObject* Sender) { StartDatePickerChanged(Sender); };
    for (TXDateTimePicker* Picker : { FStartTimePicker, FEndDatePicker, FEndTimePicker })
        Picker->OnChange = [this](TObject*) { ControlChanged(); };
    // Starts with visibility taken from ShowTime and ShowEnd, and with the pickers enabled to
    // match the new, unticked boxes.
    UpdateVisibility();
    EnablePickers();
}

void TXVEventStartFre::LanguageChanged()
{
    inherited::LanguageChanged();
    FStartLabel->SetCaption(LgWord(wStart));
    FEndLabel->SetCaption(LgWord(wEnd));
    // Both time labels share one word.
    FTimeLabel1->SetCaption(LgWord(wAt));
    FTimeLabel2->SetCaption(LgWord(wAt));
}

// Hides the time or end controls when ShowTime or ShowEnd say so; a hidden box is also unticked,
// so StoreData then treats the entry as all-day or as having no end of its own.
void TXVEventStartFre::UpdateVisibility()
{
    const bool Time = ShowTime(), End = ShowEnd();
    FTimeChk->SetVisible(Time);
    FTimeLabel1->SetVisible(Time);
    FStartTimePicker->SetVisible(Time);
    FEndLabel->SetVisible(End);
    FEndChk->SetVisible(End);
    FEndDatePicker->SetVisible(End);
    // The end time needs both the time row and the end row.
    FEndTimePicker->SetVisible(Time && End);
    FTimeLabel2->SetVisible(Time && End);
    Fill([&] {
        if (!Time)
            FTimeChk->SetChecked(false);
        if (!End)
            FEndChk->SetChecked(false);
    });
}

void TXVEventStartFre::LoadData()
{
    TXCustomVEventObject* Event = CurrentEventOf(Gear());
    Fill([&] {
        SetEnabled(Event != nullptr);
        if (Event) {
            TXVDateTimeItem* Start = Event->DTStart();
            TXVDateTimeItem* End = Event->DTEnd();
            // An end day before the start day is moved to the start day, keeping its time: a start
            // on day 10 at 09:00 with an end on day 8 at 17:00 becomes an end on day 10 at 17:00.
            // This writes to the event itself.
            if (DateOf(Start->DDate()) > DateOf(End->DDate()))
                End->SetDDate(DateOf(Start->DDate()) + TimeOf(End->DDate()));
            // An all-day entry's times are unused: only its days can differ.
            const bool OwnEnd =
                Start->DateOnly() ? DateOf(Start->DDate()) != DateOf(End->DDate()) : Start->DDate() != End->DDate();
            FEndChk->SetChecked(OwnEnd);
            // Without an end of its own, the end pickers show the start, so ticking the end box
            // begins from there.
            const TDateTime Shown = OwnEnd ? End->DDate() : Start->DDate();
            FEndDatePicker->SetDateTime(Shown);
            FEndTimePicker->SetDateTime(Shown);
            FTimeChk->SetChecked(!Start->DateOnly());
            FStartDatePicker->SetDateTime(Start->DDate());
            FStartTimePicker->SetDateTime(Start->DDate());
        } else
            FTimeChk->SetChecked(false);
        // Visibility and picker states then follow the loaded boxes; the two click handlers are
        // called with no sender for that.
        UpdateVisibility();
        TimeChkClick(nullptr);
        EndChkClick(nullptr);
    });
}

void TXVEventStartFre::StoreData()
{
    if (!StoringWanted(Gear()))
        return;
    TXCustomVEventObject* Event = Gear()->CurrentEvent;
    Event->SetEnabled(true);
    // An unticked time box makes start and end all-day together.
    const bool AllDay = !FTimeChk->Checked();
    Event->DTStart()->SetDateOnly(AllDay);
    Event->DTEnd()->SetDateOnly(AllDay);
    // The start is the date picker's day plus the time picker's time of day.
    Event->DTStart()->SetDDate(FStartDatePicker->Date() + FStartTimePicker->Time());
    // With the end box unticked, the end is set equal to the start; with it ticked, an end day
    // before the start day is first pulled up in the picker.
    if (FEndChk->Checked()) {
        if (FStartDatePicker->Date() > FEndDatePicker->Date())
            FEndDatePicker->SetDate(FStartDatePicker->Date());
        Event->DTEnd()->SetDDate(FEndDatePicker->Date() + FEndTimePicker->Time());
    } else
        Event->DTEnd()->SetDDate(Event->DTStart()->DDate());
}

// The start time needs the time box, the end date needs the end box, and the end time needs both.
void TXVEventStartFre::EnablePickers()
{
    FStartTimePicker->SetEnabled(FTimeChk->Checked());
    FEndDatePicker->SetEnabled(FEndChk->Checked());
    FEndTimePicker->SetEnabled(FEndChk->Checked() && FTimeChk->Checked());
}

void TXVEventStartFre::TimeChkClick(TObject* Sender)
{
    EnablePickers();
    ControlChanged();
}

void TXVEventStartFre::EndChkClick(TObject* Sender)
{
    EnablePickers();
    ControlChanged();
}

// Keeps the end date from falling behind the start date as the user moves it.
void TXVEventStartFre::StartDatePickerChanged(TObject* Sender)
{
    if (FStartDatePicker->Date() > FEndDatePicker->Date())
        FEndDatePicker->SetDate(FStartDatePicker->Date());
    ControlChanged();
}

// ---- details frame ----

void TXVEventDetailsFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBounds(0, 0, FrameWidth, RowHeight + 4);
    FCategoryLabel = PlaceLabel(this, this, u"CategoryLabel", 0, 0, 60);
    // Sorted, and not a drop-down list, so a category that is not in the list can be typed.
    FCategoryBox = Place<TXComboBox>(this, this, u"CategoryBox", 64, 0, 180, RowHeight);
    FCategoryBox->SetSorted(true);
    FCategoryBox->OnChange = [this](TObject*) { ControlChanged(); };
    // Kept hidden: nothing fills them.
    FSensitivityLabel = PlaceLabel(this, this, u"SensitivityLabel", 0, 2 * SecondRow, 60);
    FSensitivityLabel->SetVisible(false);
    FSensitivityBox = Place<TXComboBox>(this, this, u"SensitivityBox", 64, 2 * SecondRow, 120, RowHeight);
    FSensitivityBox->SetStyle(csDropDownList);
    FSensitivityBox->SetVisible(false);
}

// Null without a gear or calendars; TXVHolidayDetailsFre has its own version built on
// HolidayCategories.
TStringList* TXVEventDetailsFre::Categories() const
{
    TXVCalendars* Calendars = Gear() ? Gear()->Calendars() : nullptr;
    return Calendars ? Calendars->EventCategories() : nullptr;
}

void TXVEventDetailsFre::LanguageChanged()
{
    inherited::LanguageChanged();
    // Before the frame has a parent, nothing is refilled; SetGear calls this again later.
    if (!Parent())
        return;
    FCategoryLabel->SetCaption(LgWord(wCategory));
    FSensitivityLabel->SetCaption(LgWord(wPrivacy));
    // The typed text is saved first and put back after the list is rebuilt.
    const String Typed = FCategoryBox->Text();
    Fill([&] {
        FCategoryBox->Items()->Clear();
        if (TStringList* List = Categories())
            FCategoryBox->Items()->AddStrings(List);
        FCategoryBox->SetText(Typed);
    });
}

TXVDataSkinFre* TXVEventDetailsFre::SetGear(TXVTreeGear* Gear)
{
    inherited::SetGear(Gear);
    // The category list comes from the gear's calendars, so it can only be filled once a gear is
    // set.
    LanguageChanged();
    return this;
}

void TXVEventDetailsFre::LoadData()
{
    TXCustomVEventObject* Event = CurrentEventOf(Gear());
    Fill([&] {
        // Clearing the item index first makes the box show exactly the event's text, whether or
        // not it is listed.
        FCategoryBox->SetItemIndex(-1);
        FCategoryBox->SetText(Event ? Event->Category() : String());
        FCategoryBox->SetEnabled(Event != nullptr);
    });
}

void TXVEventDetailsFre::StoreData()
{
    if (StoringWanted(Gear()))
        Gear()->CurrentEvent->SetCategory(FCategoryBox->Text());
}

void TXVHolidayDetailsFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Adds a second row for colours: 28 + 21 + 6 = 55 pixels high.
    SetHeight(SecondRow + RowHeight + 6);
    FColorLabel = PlaceLabel(this, this, u"ColorLabel", 0, SecondRow, 60);
    FColorBox = Place<TXComboBox>(this, this, u"ColorBox", 64, SecondRow, 150, RowHeight);
    // A drop-down list, so only the three colour types can be picked, in ColorTypeWords order.
    FColorBox->SetStyle(csDropDownList);
    FColorBox->OnChange = [this](TObject* Sender) { ColorBoxChange(Sender); };
    FColorBevel = Place<TXColorCell>(this, this, u"ColorBevel", 222, SecondRow - 1, 23, 23);
    FColorBevel->SetBevelStyle(bvLowered);
    FColorBevel->SetCursor(crHandPoint);
    FColorBevel->SetText(u"12");
    FColorBevel->OnClick = [this](TObject* Sender) { ColorBtnClick(Sender); };
}

TStringList* TXVHolidayDetailsFre::Categories() const
{
    TXVCalendars* Calendars = Gear() ? Gear()->Calendars() : nullptr;
    return Calendars ? Calendars->HolidayCategories() : nullptr;
}

void TXVHolidayDetailsFre::LanguageChanged()
{
    inherited::LanguageChanged();
    if (!Parent())
        return;
    FColorLabel->SetCaption(LgWord(wColor));
    // The selected index survives the refill with translated words.
    const Integer Selected = FColorBox->ItemIndex();
    Fill([&] {
        FColorBox->Items()->Clear();
        for (Cardinal Word : ColorTypeWords)
            FColorBox->Items()->Add(LgWord(Word));
        FColorBox->SetItemIndex(Selected);
    });
}

void TXVHolidayDetailsFre::LoadData()
{
    // The category is loaded first, then the colour type; with no event, the box shows the holiday
    // type.
    inherited::LoadData();
    TXCustomVEventObject* Event = CurrentEventOf(Gear());
    Fill([&] {
        FColorBox->SetItemIndex(Event ? Integer(Event->ColorType()) : Integer(vdcHoliday));
        FColorBox->SetEnabled(Event != nullptr);
        // ColorBoxChange paints the cell for the loaded type.
        ColorBoxChange(nullptr);
    });
}

void TXVHolidayDetailsFre::StoreData()
{
    inherited::StoreData();
    if (!StoringWanted(Gear()))
        return;
    TXCustomVEventObject* Event = Gear()->CurrentEvent;
    const Integer Type = FColorBox->ItemIndex();
    // An index outside the known types, such as -1 for no selection, leaves the event's colour
    // type unchanged.
    if (Type >= vdcDay && Type <= vdcCustom)
        Event->SetColorType(TXVDayColorType(Type));
    // The cell's two colours are stored whichever type is chosen.
    Event->SetBgColor(CellColor(0));
    Event->SetTextColor(CellColor(1));
}

TColor TXVHolidayDetailsFre::CellColor(Integer Index) const
{
    // Index 0 is the background; any other index is the text colour.
    return Index == 0 ? FColorBevel->BgColor() : FColorBevel->Color();
}

void TXVHolidayDetailsFre::ShowCells(TColor Bg, TColor Text)
{
    FColorBevel->SetBgColor(Bg);
    FColorBevel->SetColor(Text);
}

// Day and holiday show the calendar's colours for that type. Custom shows the event's own colours,
// first seeding a missing background with the holiday background and a missing text colour with
// the day colour. Without calendar colours the cell keeps what it showed.
void TXVHolidayDetailsFre::ColorBoxChange(TObject* Sender)
{
    TXVTreeGear* G = Gear();
    TXCalendarColors* Colors = G ? G->Colors() : nullptr;
    switch (FColorBox->ItemIndex()) {
    case vdcDay:
        if (Colors)
            ShowCells(Colors->ColorByIndex(cciBg), Colors->ColorByIndex(cciDay));
        break;
    case vdcHoliday:
        if (Colors)
            ShowCells(Colors->ColorByIndex(cciHolidayBg), Colors->ColorByIndex(cciHoliday));
        break;
    case vdcCustom:
        if (TXCustomVEventObject* Event = CurrentEventOf(G)) {
            // Own colours start from the calendar's holiday look.
            if (Event->BgColor() == clNone && Colors)
                Event->SetBgColor(Colors->ColorByIndex(cciHolidayBg));
            if (Event->TextColor() == clNone && Colors)
                Event->SetTextColor(Colors->ColorByIndex(cciDay));
            ShowCells(Event->BgColor(), Event->TextColor());
        }
        break;
    default: break;
    }
    // Reported for every selection, including the call made from LoadData.
    ControlChanged();
}

void TXVHolidayDetailsFre::ColorBtnClick(TObject* Sender)
{
    TXVTreeGear* G = Gear();
    TXCustomDoubleColorDialog* Dialog = G ? G->pDoubleColorDlg() : nullptr;
    if (!Dialog || !CurrentEventOf(G))
        return;
    // The dialog opens on the colours the cell shows now.
    Dialog->SetColor(CellColor(1));
    Dialog->SetBgColor(CellColor(0));
    TLifeWatch Watch(LifeMark());
    const bool Accepted = Dialog->Execute() == 1;
    // The window may have closed while the dialog ran.
    if (Watch.Freed() || !Accepted)
        return;
    ShowCells(Dialog->GetBgColor(), Dialog->GetColor());
    // Choosing colours by hand switches the box to the custom type.
    FColorBox->SetItemIndex(vdcCustom);
    ControlChanged();
}

// ---- repeat frame ----

void TXVEventRepeatFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The top panel holds the kind box and the until row: 28 + 21 + 6 = 55 pixels.
    FRepeatPanel = Place<TPanel>(this, this, u"RepeatPanel", 0, 0, FrameWidth, SecondRow + RowHeight + 6);
    FRepeatPanel->SetAlign(alTop);
    FRepeatPanel->SetBevelOuter(bvNone);
    FRepeatPanel->SetShowCaption(false);
    FRepeatLabel = PlaceLabel(this, FRepeatPanel, u"RepeatLabel", 0, 0, 60);
    FRepeatBox = Place<TXComboBox>(this, FRepeatPanel, u"RepeatBox", 64, 0, 150, RowHeight);
    FRepeatBox->SetStyle(csDropDownList);
    FRepeatBox->OnChange = [this](TObject* Sender) { RepeatBoxChange(Sender); };
    FUntilLabel = PlaceLabel(this, FRepeatPanel, u"UntilLabel", 0, SecondRow, 40);
    FUntilChk = PlaceBox(this, FRepeatPanel, u"UntilChk", 44, SecondRow);
    FUntilChk->OnClick = [this](TObject* Sender) { UntilChkClick(Sender); };
    FUntilDatePicker = Place<TXDateTimePicker>(this, FRepeatPanel, u"UntilDatePicker", 64, SecondRow, 100, RowHeight);
    FUntilDatePicker->SetKind(dtkDate);
    FUntilDatePicker->OnChange = [this](TObject* Sender) { UntilDatePickerChange(Sender); };

    // Below it, the rule panel stacks the four rule frames in one place, and ShowKind shows at
    // most one of them.
    FRulePanel = Place<TPanel>(this, this, u"RulePanel", 0, FRepeatPanel->Height(), FrameWidth, 10);
    FRulePanel->SetAlign(alTop);
    FRulePanel->SetBevelOuter(bvNone);
    FRulePanel->SetShowCaption(false);
    // The hourly and daily frames get a fixed 25-pixel height; the weekly and monthly frames keep
    // the size they give themselves.
    FHourlyFrame = Place<TXVRHourlyFre>(this, FRulePanel, u"HourlyFrame", 0, 0, FrameWidth, 25);
    FDailyFrame = Place<TXVRDailyFre>(this, FRulePanel, u"DailyFrame", 0, 0, FrameWidth, 25);
    FWeeklyFrame = New<TXVRWeeklyFre>(this);
    FWeeklyFrame->SetName(u"WeeklyFrame");
    FWeeklyFrame->SetParent(FRulePanel);
    FMonthlyFrame = New<TXVRMonthlyFre>(this);
    FMonthlyFrame->SetName(u"MonthlyFrame");
    FMonthlyFrame->SetParent(FRulePanel);
    // Room for the tallest rule frame.
    FRulePanel->SetHeight(FMonthlyFrame->Height());
    // The frame is as tall as the two panels together.
    SetBounds(0, 0, FrameWidth, FRepeatPanel->Height() + FRulePanel->Height());
    // Starts with no rule frame shown, then fills the kinds and selects the first entry, which is
    // one-time.
    ShowKind(vfqNone);
    FillKinds();
    FRepeatBox->SetItemIndex(0);
}

// The rule frames are plain children, so the gear is passed to each one here.
TXVDataSkinFre* TXVEventRepeatFre::SetGear(TXVTreeGear* Gear)
{
    inherited::SetGear(Gear);
    for (TXVDataSkinFre* Frame :
        std::initializer_list<TXVDataSkinFre*> { FHourlyFrame, FDailyFrame, FWeeklyFrame, FMonthlyFrame })
        Frame->SetGear(Gear);
    return this;
}

// The index in this list is the index in the repeat box, and each word gives its entry's text.
const std::vector<TXVRepeatKind>& TXVEventRepeatFre::Kinds() const
{
    static const std::vector<TXVRepeatKind> List = { { wOneTime, vfqNone }, { wHourly, vfqHourly },
        { wDaily, vfqDaily }, { wWeekly, vfqWeekly }, { wMonthly, vfqMonthly }, { wYearly, vfqYearly } };
    return List;
}

const std::vector<TXVRepeatKind>& TXVHolidayRepeatFre::Kinds() const
{
    // Holidays offer no hourly or daily repetition, so their box has four entries and its indices
    // differ from the event frame's.
    static const std::vector<TXVRepeatKind> List = { { wOneTime, vfqNone }, { wWeekly, vfqWeekly },
        { wMonthly, vfqMonthly }, { wYearly, vfqYearly } };
    return List;
}

void TXVEventRepeatFre::FillKinds()
{
    // Refills the box text in the current language while keeping the selected index.
    const Integer Selected = FRepeatBox->ItemIndex();
    Fill([&] {
        FRepeatBox->Items()->Clear();
        for (const TXVRepeatKind& Kind : Kinds())
            FRepeatBox->Items()->Add(LgWord(Kind.Word));
        FRepeatBox->SetItemIndex(Selected);
    });
}

void TXVEventRepeatFre::LanguageChanged()
{
    inherited::LanguageChanged();
    if (!Parent())
        return;
    FillKinds();
    FRepeatLabel->SetCaption(LgWord(wRepeat));
    FUntilLabel->SetCaption(LgWord(wUntil));
}

TXVCustomRuleFre* TXVEventRepeatFre::RuleFrame(TXVFrequency Frequency) const
{
    // Yearly and one-time have no rule frame and give null.
    switch (Frequency) {
    case vfqHourly: return FHourlyFrame;
    case vfqDaily: return FDailyFrame;
    case vfqWeekly: return FWeeklyFrame;
    case vfqMonthly: return FMonthlyFrame;
    default: return nullptr;
    }
}

void TXVEventRepeatFre::ShowKind(TXVFrequency Frequency)
{
    // The until row shows only for a repeating kind. One rule frame is visible for hourly, daily,
    // weekly or monthly; for yearly or one-time all four are hidden, because RuleFrame gives null
    // and no frame equals it.
    const bool Repeats = Frequency != vfqNone;
    FUntilLabel->SetVisible(Repeats);
    FUntilChk->SetVisible(Repeats);
    FUntilDatePicker->SetVisible(Repeats);
    TXVCustomRuleFre* Shown = RuleFrame(Frequency);
    for (TXVFrequency F : { vfqHourly, vfqDaily, vfqWeekly, vfqMonthly })
        RuleFrame(F)->SetVisible(RuleFrame(F) == Shown);
}

void TXVEventRepeatFre::SetRepeatKind(TXVFrequency Frequency)
{
    const std::vector<TXVRepeatKind>& List = Kinds();
    // Selects the last entry for Frequency, or the first entry if the list has none; vfqDaily on
    // the holiday frame selects one-time. The choice is then applied as if the user had made it.
    Integer Index = 0;
    for (size_t I = 0; I < List.size(); ++I)
        if (List[I].Frequency == Frequency)
            Index = Integer(I);
    FRepeatBox->SetItemIndex(Index);
    RepeatBoxChange(FRepeatBox);
}

TXVFrequency TXVEventRepeatFre::GetRepeatKind()
{
    const std::vector<TXVRepeatKind>& List = Kinds();
    const Integer Index = FRepeatBox->ItemIndex();
    // No selection (-1), or an index past the list, reads as vfqNone.
    return Index >= 0 && size_t(Index) < List.size() ? List[size_t(Index)].Frequency : vfqNone;
}

void TXVEventRepeatFre::LoadData()
{
    TXCustomVEventObject* Event = CurrentEventOf(Gear());
    Fill([&] {
        // A detached rule in no collection, so the rule frames load from a copy, or from a fresh
        // item when the event has no rule.
        TOwnedPtr<TXVRecurrenceItem> Rule(New<TXVRecurrenceItem>(static_cast<TCollection*>(nullptr)));
        const bool HasRule = Event && Event->RRule()->Count() > 0;
        if (HasRule)
            Rule->Assign(Event->RRule()->Items(0));
        // Every rule frame is loaded, not only the one shown, so switching kinds later starts from
        // the same rule.
        for (TXVFrequency F : { vfqHourly, vfqDaily, vfqWeekly, vfqMonthly })
            RuleFrame(F)->LoadRule(Rule.get());
        // Only the entry is chosen: loading leaves the event as it is.
        TXVFrequency Kind = vfqNone;
        // A frequency this frame does not offer, such as hourly on a holiday, shows as one-time.
        if (HasRule)
            for (const TXVRepeatKind& K : Kinds())
                if (K.Frequency == Rule->Frequency())
                    Kind = K.Frequency;
        const std::vector<TXVRepeatKind>& List = Kinds();
        for (size_t I = 0; I < List.size(); ++I)
            if (List[I].Frequency == Kind)
                FRepeatBox->SetItemIndex(Integer(I));
        ShowKind(Kind);
        FUntilChk->SetChecked(HasRule && Rule->EndType() == vreEndDate);
        // A rule that never had an end date shows today.
        FUntilDatePicker->SetDateTime(HasRule && Rule->EndDate() > 0 ? Rule->EndDate() : Now());
        // Brings the until picker's enabled state in line with the box.
        UntilChkClick(nullptr);
        SetEnabled(Event != nullptr);
    });
}

void TXVEventRepeatFre::RepeatBoxChange(TObject* Sender)
{
    const TXVFrequency Kind = GetRepeatKind();
    ShowKind(Kind);
    if (TXCustomVEventObject* Event = CurrentEventOf(Gear())) {
        TXVRecurrenceCollection* Rules = Event->RRule();
        // Choosing one-time replaces all rules with a single rule that has no frequency.
        if (Kind == vfqNone) {
            Rules->Clear();
            Rules->Add()->SetFrequency(vfqNone);
        } else {
            // Otherwise the first rule is reused, or added if there is none, and takes the new
            // frequency; yearly forces an interval of 1, and the other kinds pass the rule to
            // their frame's LoadRule.
            TXVRecurrenceItem* Rule = Rules->Count() > 0 ? Rules->Items(0) : Rules->Add();
            Rule->SetFrequency(Kind);
            if (Kind == vfqYearly)
                Rule->SetInterval(1);
            else if (TXVCustomRuleFre* Frame = RuleFrame(Kind))
                Frame->LoadRule(Rule);
        }
    }
    ControlChanged();
}

void TXVEventRepeatFre::StoreData()
{
    if (!StoringWanted(Gear()))
        return;
    TXVRecurrenceCollection* Rules = Gear()->CurrentEvent->RRule();
    // Makes sure there is at least one rule to write into.
    if (Rules->Count() == 0)
        Rules->Add()->SetFrequency(vfqNone);
    TXVRecurrenceItem* Rule = Rules->Items(0);
    Rule->SetEndType(FUntilChk->Checked() ? vreEndDate : vreForever);
    // The end date is written whether or not the box is ticked; EndType records the tick.
    Rule->SetEndDate(FUntilDatePicker->Date());
    // Yearly and one-time have no frame, so only the end settings are stored for them.
    if (TXVCustomRuleFre* Frame = RuleFrame(GetRepeatKind()))
        Frame->StoreRule(Rule);
}

void TXVEventRepeatFre::UntilChkClick(TObject* Sender)
{
    FUntilDatePicker->SetEnabled(FUntilChk->Checked());
    ControlChanged();
}

void TXVEventRepeatFre::UntilDatePickerChange(TObject* Sender)
{
    ControlChanged();
    // A changed until date is stored at once, unless the frame is loading.
    if (!Loading())
        StoreData();
}
