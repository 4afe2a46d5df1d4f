/*
 * Implements a self-painted date or time picker. Fields() splits the current FormatSettings format
 * into literal and value fields on every use, and FActiveField counts only the editable ones.
 * Arrow keys step the active field, typed digits build up in FTyped and FTypedDigits, and a year
 * being typed is held until CommitTyped applies it. Every user change goes through UserChange,
 * which notifies the control itself with DTN_DATETIMECHANGE so that CNNotify fires OnChange. For
 * dates, a button drops a TPickerMonthWindow popup that returns its choice through CloseUp, and
 * TLifeWatch checks stop work once a handler has freed the control.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/Monitors.h"
#include <algorithm>
#include <cmath>
#include <cwctype>

X_REGISTER_CLASS(TDateTimePicker)

namespace {

enum TFieldKind { fkLiteral, fkWeekday, fkDay, fkMonth, fkYear, fkHour12, fkHour24, fkMinute, fkSecond, fkAmPm };

// Left margin of the text; Paint and the hit test in MouseDown must use the same value to agree on
// field positions.
constexpr Integer Inset = 3;

// Wraps cyclically into Low..High; the double modulo handles negatives, so Wrap(0, 1, 12) is 12
// and Wrap(13, 1, 12) is 1.
Integer Wrap(Integer Value, Integer Low, Integer High)
{
    const Integer Span = High - Low + 1;
    return Low + ((Value - Low) % Span + Span) % Span;
}

// Pads with leading zeros but never cuts: Padded(7, 2) is "07", while Padded(2024, 2) stays
// "2024".
String Padded(Integer Value, Integer Digits)
{
    String S = IntToStr(Value);
    if (Integer(S.size()) < Digits)
        S.insert(0, size_t(Digits) - S.size(), u'0');
    return S;
}

// The parts of a date-time a field edits.
struct TParts {
    Word Year, Month, Day, Hour, Minute, Second, MSec;
    explicit TParts(TDateTime Value) { DecodeDateTime(Value, Year, Month, Day, Hour, Minute, Second, MSec); }
    TDateTime Encode()
    {
        // A day past the month's end is pulled back, so 31 January moved to February 2023 encodes
        // as 28 February.
        Day = std::min<Word>(Day, DaysInAMonth(Year, Month));
        return EncodeDateTime(Year, Month, Day, Hour, Minute, Second, MSec);
    }
};

}

struct TDateTimePicker::TField {
    TFieldKind Kind = fkLiteral;
    Integer Width = 0; // letters of the format
    String Text; // a literal's text, else the format
    bool Editable() const { return Kind != fkLiteral && Kind != fkWeekday; }
    bool Numeric() const { return Editable() && Kind != fkAmPm; }
    // Years of two letters or fewer take two digits and longer ones four; every other numeric
    // field takes two.
    Integer MaxDigits() const { return Kind == fkYear ? (Width <= 2 ? 2 : 4) : 2; }
};

// The drop-down month: a calendar in a window of its own that never takes
// the focus and holds the mouse while it shows.
class TPickerMonthWindow : public TMonthCalendar {
    X_CLASS_TEMPLATE(TPickerMonthWindow, TMonthCalendar, u"TPickerMonthWindow")
public:
    TDateTimePicker* Picker = nullptr;

    void Create(TComponent* AOwner) override
    {
        inherited::Create(AOwner);
        FVisible = false;
        FControlStyle.Exclude(csCaptureMouse);
        SetTabStop(false);
    }
    void Open()
    {
        Font()->Assign(Picker->Font());
        SetDate(Picker->Date());
        const TSize Size = MinimumSize();
        TPoint Below = Picker->ClientToScreen({ 0, Picker->Height() });
        MONITORINFOEX Info;
        // If the calendar would run past the bottom of the monitor's work area, it opens above the
        // picker instead.
        if (GetMonitorInfo(MonitorFromPoint({ Below.X, Below.Y }, MONITOR_DEFAULTTONEAREST), &Info) &&
            Below.Y + Size.cy > Info.rcWork.bottom)
            Below.Y = Picker->ClientToScreen({ 0, 0 }).Y - Size.cy;
        SetBounds(Below.X, Below.Y, Size.cx, Size.cy);
        SetVisible(true);
        // Holding the capture routes a press anywhere to MouseDown, where presses outside the
        // client area close the popup.
        SetCaptureControl(this);
    }
    void Close()
    {
        if (MouseCapture())
            SetCaptureControl(nullptr);
        SetVisible(false);
    }
    bool CanFocus() override { return false; }
    // The picker's keys move the day here.
    void MoveByKey(Word Key) { KeyDown(Key, {}); }

protected:
    void CreateParams(TCreateParams& Params) override
    {
        inherited::CreateParams(Params);
        Params.Style = WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER;
        // A tool window that never activates, owned by the picker's top parent, so the form keeps
        // activation and the popup stays above it.
        Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
        TWinControl* Top = ControlsDetail::TopParent(Picker);
        Params.WndParent = Top && Top->HandleAllocated() ? Top->Handle() : nullptr;
    }
    bool Showing() const override { return FVisible; }
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override
    {
        const TRect C = ClientRect();
        if (X < 0 || Y < 0 || X >= C.Width() || Y >= C.Height()) {
            // A press anywhere else closes it without a choice.
            Picker->CloseUp(0);
            return;
        }
        inherited::MouseDown(Button, Shift, X, Y);
    }
    void WndProc(TMessage& Message) override
    {
        inherited::WndProc(Message);
        // The calendar handles the message first; a selection then closes the popup with the
        // chosen date.
        if (Message.Msg == CN_NOTIFY && reinterpret_cast<NMHDR*>(Message.LParam)->code == MCN_SELECT)
            Picker->CloseUp(Date());
    }
};

X_MESSAGES(TDateTimePicker)
{
    X_MESSAGE(CN_NOTIFY, CNNotify);
}

void TDateTimePicker::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FColor = clWindow;
    FWidth = 186;
    FHeight = 23;
    SetTabStop(true);
    FControlStyle.Exclude(csDoubleClicks);
    FDateTime = ::Now();
    FCalendar = New<TPickerMonthWindow>(this);
    FCalendar->Picker = this;
}

void TDateTimePicker::BeforeDestruction()
{
    // Closing first releases any mouse capture; the pointer is cleared after the inherited
    // teardown so later calls find no calendar.
    if (FCalendar)
        FCalendar->Close();
    inherited::BeforeDestruction();
    FCalendar = nullptr;
}

void TDateTimePicker::SetDateTime(TDateTime Value)
{
    Value = std::clamp(Value, MinDateTime, MaxDateTime);
    if (Value == FDateTime)
        return;
    FDateTime = Value;
    Invalidate();
}

void TDateTimePicker::SetKind(TDateTimeKind Value)
{
    if (FKind == Value)
        return;
    // Only dates drop down, so the calendar closes first; the field list changes, so the active
    // field and any typed digits reset without a commit.
    SetDroppedDown(false);
    FKind = Value;
    FActiveField = 0;
    FTypedDigits = 0;
    Invalidate();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat Value)
{
    FDateFormat = Value;
    FActiveField = 0;
    FTypedDigits = 0;
    Invalidate();
}

// Parsed anew on each call, so a change to FormatSettings shows at the next paint.
std::vector<TDateTimePicker::TField> TDateTimePicker::Fields()
{
    const String& Format = FKind == dtkTime ? FormatSettings.LongTimeFormat
        : FDateFormat == dfLong             ? FormatSettings.LongDateFormat
                                            : FormatSettings.ShortDateFormat;
    std::vector<TField> Result;
    // "h" counts hours of 12 beside an AM/PM field, else of 24 ("hh:mm").
    const bool Twelve = Format.find(u"AMPM") != String::npos || Format.find(u't') != String::npos;
    auto Literal = [&](const String& S) {
        // Adjacent literal text merges into one field, so "d.-M" gives a day, one ".-" literal and
        // a month.
        if (!Result.empty() && Result.back().Kind == fkLiteral)
            Result.back().Text += S;
        else
            Result.push_back({ fkLiteral, 0, S });
    };
    for (size_t I = 0; I < Format.size();) {
        const Char C = Format[I];
        // Checked before runs of letters, since its M would otherwise start a month field.
        if (Format.compare(I, 4, u"AMPM") == 0) {
            Result.push_back({ fkAmPm, 4, u"AMPM" });
            I += 4;
            continue;
        }
        if (C == u'\'' || C == u'"') {
            // Quoted text becomes a literal without its quotes; an unclosed quote takes the rest
            // of the format.
            const size_t End = Format.find(C, I + 1);
            Literal(Format.substr(I + 1, (End == String::npos ? Format.size() : End) - I - 1));
            I = End == String::npos ? Format.size() : End + 1;
            continue;
        }
        size_t Run = 1;
        while (I + Run < Format.size() && Format[I + Run] == C)
            ++Run;
        const Integer N = Integer(Run);
        TFieldKind Kind = fkLiteral;
        switch (C) {
        // The length of a run picks the form: "dd" is a day, "ddd" and "dddd" a weekday, and
        // "yyyy" a year of width 4.
        case u'd': Kind = N <= 2 ? fkDay : fkWeekday; break;
        case u'M': Kind = fkMonth; break;
        case u'y': Kind = fkYear; break;
        case u'h': Kind = Twelve ? fkHour12 : fkHour24; break;
        case u'H': Kind = fkHour24; break;
        case u'm': Kind = fkMinute; break;
        case u's': Kind = fkSecond; break;
        case u't': Kind = fkAmPm; break;
        default: break;
        }
        if (Kind == fkLiteral)
            Literal(Format.substr(I, Run));
        else
            Result.push_back({ Kind, N, Format.substr(I, Run) });
        I += Run;
    }
    return Result;
}

String TDateTimePicker::FieldText(const TField& Field) const
{
    TParts P(FDateTime);
    // A year being typed shows its digits so far.
    const bool Typing = Field.Kind == fkYear && FTypedDigits > 0;
    switch (Field.Kind) {
    case fkLiteral: return Field.Text;
    case fkWeekday:
        // DayOfWeek's 1..7 index the name arrays from 0; width 3 takes short names and longer runs
        // take long names.
        return (Field.Width == 3 ? FormatSettings.ShortDayNames
                                 : FormatSettings.LongDayNames)[size_t(DayOfWeek(FDateTime) - 1)];
    case fkDay: return Padded(P.Day, Field.Width);
    case fkMonth:
        if (Field.Width >= 3)
            return (
                Field.Width == 3 ? FormatSettings.ShortMonthNames : FormatSettings.LongMonthNames)[size_t(P.Month - 1)];
        return Padded(P.Month, Field.Width);
    case fkYear:
        if (Typing)
            return IntToStr(FTyped);
        // Two letters or fewer show the year modulo 100, so 2024 gives "24"; longer runs pad to
        // four digits.
        return Field.Width <= 2 ? Padded(P.Year % 100, 2) : Padded(P.Year, Field.Width == 1 ? 1 : 4);
    case fkHour12: return Padded(P.Hour % 12 == 0 ? 12 : P.Hour % 12, Field.Width);
    case fkHour24: return Padded(P.Hour, Field.Width);
    case fkMinute: return Padded(P.Minute, Field.Width);
    case fkSecond: return Padded(P.Second, Field.Width);
    case fkAmPm: return P.Hour < 12 ? FormatSettings.TimeAMString : FormatSettings.TimePMString;
    }
    return String();
}

String TDateTimePicker::DisplayText()
{
    String S;
    for (const TField& F : Fields())
        S += FieldText(F);
    return S;
}

Integer TDateTimePicker::FieldCount()
{
    const auto All = Fields();
    return Integer(std::ranges::count_if(All, [](const TField& F) { return F.Editable(); }));
}

void TDateTimePicker::SetActiveField(Integer Value)
{
    // Clamped into the editable fields, or 0 when there are none; staying on the same field keeps
    // the typed digits.
    Value = std::clamp(Value, 0, std::max(FieldCount() - 1, 0));
    if (Value == FActiveField)
        return;
    // A pending year is committed before leaving its field; false means the control was freed, so
    // no member is touched.
    if (!CommitTyped())
        return;
    FActiveField = Value;
    FTypedDigits = 0;
    Invalidate();
}

void TDateTimePicker::NotifyCode(UINT Code)
{
    NMHDR Header;
    Header.hwndFrom = HandleAllocated() ? Handle() : nullptr;
    Header.code = Code;
    Perform(CN_NOTIFY, 0, LPARAM(&Header));
}

bool TDateTimePicker::UserChange(TDateTime Value)
{
    Value = std::clamp(Value, MinDateTime, MaxDateTime);
    if (Value == FDateTime)
        return true;
    TLifeWatch Watch(FLife);
    FDateTime = Value;
    Invalidate();
    NMDATETIMECHANGE Change;
    Change.nmhdr.hwndFrom = HandleAllocated() ? Handle() : nullptr;
    Change.nmhdr.code = DTN_DATETIMECHANGE;
    Change.st = Value;
    Perform(CN_NOTIFY, 0, LPARAM(&Change));
    // False only when a handler freed the control, which tells callers to stop at once.
    return !Watch.Freed();
}

void TDateTimePicker::CNNotify(TMessage& Message)
{
    // Only value changes fire OnChange; drop-down, close-up and key notifications do nothing here.
    if (reinterpret_cast<const NMHDR*>(Message.LParam)->code == DTN_DATETIMECHANGE)
        Change();
}

void TDateTimePicker::Change()
{
    Fire(OnChange);
}

void TDateTimePicker::StepField(Integer Delta)
{
    const auto All = Fields();
    Integer Index = -1;
    for (const TField& F : All) {
        // Short-circuit order makes Index count editable fields only, matching FActiveField.
        if (!F.Editable() || ++Index != FActiveField)
            continue;
        TParts P(FDateTime);
        switch (F.Kind) {
        // Days wrap within the current month, so 31 January stepped up becomes 1 January rather
        // than a February day.
        case fkDay: P.Day = Word(Wrap(P.Day + Delta, 1, DaysInAMonth(P.Year, P.Month))); break;
        case fkMonth: P.Month = Word(Wrap(P.Month + Delta, 1, 12)); break;
        case fkYear: P.Year = Word(std::clamp(P.Year + Delta, 1, 9999)); break;
        case fkHour12:
        // Both hour kinds step the 24-hour value, so 11 AM stepped up becomes 12 PM and the AM/PM
        // field follows.
        case fkHour24: P.Hour = Word(Wrap(P.Hour + Delta, 0, 23)); break;
        case fkMinute: P.Minute = Word(Wrap(P.Minute + Delta, 0, 59)); break;
        case fkSecond: P.Second = Word(Wrap(P.Second + Delta, 0, 59)); break;
        // AM/PM moves the time by twelve hours, so 9:00 becomes 21:00.
        case fkAmPm: P.Hour = Word((P.Hour + 12) % 24); break;
        default: return;
        }
        FTypedDigits = 0;
        UserChange(P.Encode());
        return;
    }
}

bool TDateTimePicker::CommitTyped()
{
    const auto All = Fields();
    Integer Index = -1;
    for (const TField& F : All)
        if (F.Editable() && ++Index == FActiveField && F.Kind == fkYear && FTypedDigits > 0) {
            // Only a year keeps typed digits pending; other fields apply each digit at once in
            // TypeDigit.
            TParts P(FDateTime);
            const Integer Typed = FTyped;
            // Digits are cleared before notifying, so a handler that triggers another commit finds
            // nothing pending.
            FTypedDigits = 0;
            Invalidate();
            if (Typed < 1)
                return true;
            // Two-digit years land in 2000 to 2099, so typed 7 gives 2007; a four-digit field
            // takes 95 as year 95.
            P.Year = Word(F.MaxDigits() == 2 ? 2000 + Typed : Typed);
            return UserChange(P.Encode());
        }
    return true;
}

void TDateTimePicker::TypeDigit(Integer Digit)
{
    const auto All = Fields();
    Integer Index = -1;
    for (const TField& F : All) {
        if (!F.Editable() || ++Index != FActiveField)
            continue;
        if (!F.Numeric())
            return;
        TParts P(FDateTime);
        // The largest value each field accepts; the day's limit depends on the current month and
        // year.
        const Integer Max = F.Kind == fkDay ? DaysInAMonth(P.Year, P.Month)
            : F.Kind == fkMonth             ? 12
            : F.Kind == fkYear              ? (F.MaxDigits() == 2 ? 99 : 9999)
            : F.Kind == fkHour12            ? 12
            : F.Kind == fkHour24            ? 23
                                            : 59;
        // Digits add up while they fit the field, else start it afresh.
        const Integer Next = FTyped * 10 + Digit;
        // In a month field, typing 1 then 2 gives 12, while 1 then 5 restarts at 5, since 15
        // exceeds 12.
        if (FTypedDigits > 0 && FTypedDigits < F.MaxDigits() && Next <= Max) {
            FTyped = Next;
            ++FTypedDigits;
        } else {
            FTyped = Digit;
            FTypedDigits = 1;
        }
        // Full when no further digit could fit: in a month field 3 is full at once because 30 >
        // 12, while 1 waits for a second digit.
        const bool Full = FTypedDigits >= F.MaxDigits() || FTyped * 10 > Max;
        if (F.Kind == fkYear) {
            Invalidate();
            // A four-digit year fills only after four digits, since 202 × 10 is still within 9999;
            // it is then committed and the next field becomes active.
            if (Full && CommitTyped())
                SetActiveField(FActiveField + 1);
            return;
        }
        const Integer V = FTyped;
        switch (F.Kind) {
        case fkDay: P.Day = Word(V); break;
        case fkMonth: P.Month = Word(V); break;
        // The typed hour keeps the half of the day: 12 typed in the afternoon gives noon, and in
        // the morning gives 0.
        case fkHour12: P.Hour = Word(V % 12 + (P.Hour >= 12 ? 12 : 0)); break;
        case fkHour24: P.Hour = Word(V); break;
        case fkMinute: P.Minute = Word(V); break;
        case fkSecond: P.Second = Word(V); break;
        default: break;
        }
        // A leading 0 in a day, month or 12-hour field is not applied; typing "0" then "5" yields
        // 5 once the field is complete.
        const bool Valid = V >= ((F.Kind == fkDay || F.Kind == fkMonth || F.Kind == fkHour12) ? 1 : 0);
        if (Valid && !UserChange(P.Encode()))
            return;
        if (Full) {
            FTypedDigits = 0;
            SetActiveField(FActiveField + 1);
        }
        return;
    }
}

TRect TDateTimePicker::ButtonRect()
{
    // Only dates have a button, as wide as a vertical scroll bar and inside the 1-pixel frame;
    // times return an empty rectangle.
    if (FKind != dtkDate)
        return {};
    const TRect C = ClientRect();
    return Rect(C.Right - GetSystemMetrics(SM_CXVSCROLL) - 1, C.Top + 1, C.Right - 1, C.Bottom - 1);
}

bool TDateTimePicker::DroppedDown() const
{
    return FCalendar && FCalendar->Visible();
}

TMonthCalendar* TDateTimePicker::DropDownCalendar() const
{
    return DroppedDown() ? FCalendar : nullptr;
}

void TDateTimePicker::SetDroppedDown(bool Value)
{
    // Nothing happens when the control is already in the wanted state, or when no calendar remains
    // after destruction.
    if (Value == DroppedDown() || !FCalendar)
        return;
    if (!Value) {
        CloseUp(0);
        return;
    }
    if (FKind != dtkDate)
        return;
    TLifeWatch Watch(FLife);
    // A pending year is committed so the calendar opens on the current date; a DTN_DROPDOWN
    // handler may free the control, hence the check.
    if (!CommitTyped())
        return;
    NotifyCode(DTN_DROPDOWN);
    if (Watch.Freed())
        return;
    FCalendar->Open();
    Invalidate();
}

void TDateTimePicker::CloseUp(TDateTime Picked)
{
    if (!DroppedDown())
        return;
    TLifeWatch Watch(FLife);
    FCalendar->Close();
    Invalidate();
    // Picked 0 means no choice; otherwise the picked day is kept with the current time of day, so
    // choosing 5 March at 14:30 keeps 14:30.
    if (Picked != 0 && !UserChange(std::floor(Picked) + TimeOf(FDateTime)))
        return;
    if (!Watch.Freed())
        NotifyCode(DTN_CLOSEUP);
}

void TDateTimePicker::Paint()
{
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Enabled() ? FColor : TColor(clBtnFace));
    C->FillRect(R);
    TRect Frame = R;
    Frame3D(C, Frame, clBtnShadow, clBtnHighlight, 1);
    C->Font()->Assign(Font());
    if (!Enabled())
        C->Font()->SetColor(clGrayText);
    const Integer Y = (R.Height() - C->TextHeight(u"0")) / 2;
    Integer X = R.Left + Inset;
    Integer Index = -1;
    for (const TField& F : Fields()) {
        const String Text = FieldText(F);
        // The active field is highlighted only while the control is focused and not dropped down.
        const bool Active = F.Editable() && ++Index == FActiveField && Focused() && !DroppedDown();
        C->Brush()->SetColor(clHighlight);
        C->Brush()->SetStyle(Active ? bsSolid : bsClear);
        C->Font()->SetColor(Active ? TColor(clHighlightText) : Enabled() ? Font()->Color() : TColor(clGrayText));
        C->TextOut(X, Y, Text);
        X += C->TextWidth(Text);
    }
    if (FKind == dtkDate) {
        const TRect B = ButtonRect();
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(clBtnFace);
        C->FillRect(B);
        TRect Edge = B;
        Frame3D(C, Edge, DroppedDown() ? clBtnShadow : clBtnHighlight, DroppedDown() ? clBtnHighlight : clBtnShadow, 1);
        // A downward triangle whose half-width is a quarter of the button's width, at least 2
        // pixels.
        const Integer Mid = (B.Left + B.Right) / 2, Top = (B.Top + B.Bottom) / 2 - 2, Half = std::max(B.Width() / 4, 2);
        const TPoint Arrow[] = { { Mid - Half, Top }, { Mid + Half, Top }, { Mid, Top + Half } };
        C->Brush()->SetColor(clBtnText);
        C->Pen()->SetColor(clBtnText);
        C->Polygon(Arrow);
    }
}

void TDateTimePicker::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    if (Button == mbLeft && CanFocus() && !Focused())
        SetFocus();
    if (Watch.Freed())
        return;
    if (Button == mbLeft) {
        if (InRect(ButtonRect(), { X, Y })) {
            SetDroppedDown(!DroppedDown());
            if (Watch.Freed())
                return;
        } else {
            // The field under the press becomes the active one.
            TCanvas* C = Canvas();
            C->Font()->Assign(Font());
            Integer Left = ClientRect().Left + Inset, Index = -1;
            // Walks the fields with the same widths Paint uses; literals advance the position but
            // cannot be chosen.
            for (const TField& F : Fields()) {
                const Integer Right = Left + C->TextWidth(FieldText(F));
                if (F.Editable())
                    ++Index;
                if (F.Editable() && X >= Left && X < Right) {
                    SetActiveField(Index);
                    break;
                }
                Left = Right;
            }
            if (Watch.Freed())
                return;
        }
    }
    inherited::MouseDown(Button, Shift, X, Y);
}

bool TDateTimePicker::WantsKey(Word Key)
{
    // Arrow keys are always claimed by the control, while Enter and Escape are claimed only while
    // the calendar shows.
    return Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN ||
        (DroppedDown() && (Key == VK_RETURN || Key == VK_ESCAPE)) || inherited::WantsKey(Key);
}

void TDateTimePicker::KeyDown(Word& Key, TShiftState Shift)
{
    TLifeWatch Watch(FLife);
    inherited::KeyDown(Key, Shift);
    // A handler may have consumed the key (Key 0) or freed the control.
    if (Watch.Freed() || Key == 0)
        return;
    if (DroppedDown()) {
        // While dropped down, Escape, F4 and Alt+Up close without a choice, Enter takes the
        // calendar's date, and arrow and page keys go to the calendar.
        if (Key == VK_ESCAPE || Key == VK_F4 || (Key == VK_UP && Shift.Contains(ssAlt)))
            CloseUp(0);
        else if (Key == VK_RETURN)
            CloseUp(FCalendar->Date());
        else if (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR ||
            Key == VK_NEXT)
            FCalendar->MoveByKey(Key);
        return;
    }
    if (FKind == dtkDate && (Key == VK_F4 || (Key == VK_DOWN && Shift.Contains(ssAlt)))) {
        SetDroppedDown(true);
        return;
    }
    // The field hears of the key first and may change the value.
    const auto All = Fields();
    // DTN_WMKEYDOWN passes the key, the active field's format text and the value; a handler's
    // change to st is applied through UserChange before the default handling.
    NMDATETIMEWMKEYDOWN Down;
    Down.nmhdr.hwndFrom = HandleAllocated() ? Handle() : nullptr;
    Down.nmhdr.code = DTN_WMKEYDOWN;
    Down.nVirtKey = Key;
    Integer Index = -1;
    for (const TField& F : All)
        if (F.Editable() && ++Index == FActiveField)
            Down.pszFormat = F.Text;
    Down.st = FDateTime;
    Perform(CN_NOTIFY, 0, LPARAM(&Down));
    if (Watch.Freed() || (Down.st != FDateTime && !UserChange(Down.st)))
        return;
    switch (Key) {
    case VK_UP: StepField(1); break;
    case VK_DOWN: StepField(-1); break;
    case VK_LEFT: SetActiveField(FActiveField - 1); break;
    case VK_RIGHT: SetActiveField(FActiveField + 1); break;
    case VK_HOME: SetActiveField(0); break;
    case VK_END: SetActiveField(FieldCount() - 1); break;
    default: break;
    }
}

void TDateTimePicker::KeyPress(Char& Key)
{
    TLifeWatch Watch(FLife);
    inherited::KeyPress(Key);
    if (Watch.Freed() || DroppedDown())
        return;
    if (Key >= u'0' && Key <= u'9') {
        TypeDigit(Key - u'0');
        return;
    }
    const auto All = Fields();
    Integer Index = -1;
    for (const TField& F : All)
        if (F.Editable() && ++Index == FActiveField && F.Kind == fkAmPm) {
            const Char Lower = Char(std::towlower(wint_t(Key)));
            // The first letters of the AM and PM strings, lower-cased, pick the half, and empty
            // strings fall back to 'a' and 'p'; typing the current half changes nothing.
            const Char Am = FormatSettings.TimeAMString.empty()
                ? u'a'
                : Char(std::towlower(wint_t(FormatSettings.TimeAMString[0])));
            const Char Pm = FormatSettings.TimePMString.empty()
                ? u'p'
                : Char(std::towlower(wint_t(FormatSettings.TimePMString[0])));
            TParts P(FDateTime);
            if ((Lower == Am && P.Hour >= 12) || (Lower == Pm && P.Hour < 12))
                StepField(1);
            return;
        }
    // A separator typed moves on to the next field.
    if (Key != u' ' && !std::iswalnum(wint_t(Key)) && Key >= u' ')
        SetActiveField(FActiveField + 1);
}

void TDateTimePicker::DoExit()
{
    TLifeWatch Watch(FLife);
    CloseUp(0);
    if (!Watch.Freed() && CommitTyped())
        inherited::DoExit();
}
