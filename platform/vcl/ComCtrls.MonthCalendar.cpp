/*
 * A month calendar control that paints a title strip with previous and next arrows, a row of day
 * names, and a grid of six weeks by seven days, optionally with a week-number column on the left.
 * Cells derives all geometry from the font, and MinimumSize, DayRect, DayAt, PrevRect, NextRect
 * and Paint build on it, so drawing and hit testing stay in step. FDate holds the selected day as
 * a whole day value, and FYear and FMonth hold the month shown; SetDate keeps all three together.
 * Mouse and key input reach the selection through UserSelect, which raises MCN_SELCHANGE and
 * MCN_SELECT and reports whether the control survived its handlers.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/win/Input.h"
#include "platform/win/LocaleInfo.h"
#include <algorithm>
#include <cmath>

X_REGISTER_CLASS(TMonthCalendar)

namespace {

// Margin in pixels around the grid and inside each cell.
constexpr Integer Pad = 4;

// 0 Monday .. 6 Sunday.
Integer Weekday(TDateTime Day)
{
    return DayOfTheWeek(Day) - 1;
}

}

void TMonthCalendar::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FColor = clWindow;
    SetTabStop(true);
    FControlStyle.Exclude(csDoubleClicks);
    // Sets the shown month as well as the selection, so the grid has a month before the first
    // paint.
    SetDate(::Date());
    const TSize Size = MinimumSize();
    FWidth = Size.cx;
    FHeight = Size.cy;
}

void TMonthCalendar::SetDate(TDateTime Value)
{
    // Drops the time part and keeps the day in range; flooring MaxDateTime keeps the upper bound a
    // whole day, so 45000.75 becomes 45000.
    Value = std::clamp(std::floor(Value), MinDateTime, std::floor(MaxDateTime));
    Word D;
    // FYear and FMonth are refreshed even when the day turns out unchanged below.
    DecodeDate(Value, FYear, FMonth, D);
    if (Value == FDate)
        return;
    FDate = Value;
    Invalidate();
}

void TMonthCalendar::SetFirstDayOfWeek(TCalDayOfWeek Value)
{
    FFirstDayOfWeek = Value;
    Invalidate();
}

void TMonthCalendar::SetWeekNumbers(bool Value)
{
    if (FWeekNumbers == Value)
        return;
    FWeekNumbers = Value;
    // The column comes beside the days, not over them.
    if (const Integer Needed = MinimumSize().cx; Value && Width() < Needed && Align() != alClient)
        SetBounds(Left(), Top(), Needed, Height());
    Invalidate();
}

// Day is the first day of a grid row. If the row starts on a Sunday, Middle is the Wednesday, and
// Weekday gives 2, so Thursday is Middle - 2 + 3, the day after it. A Thursday 14 days after
// FirstThursday gives 14 / 7 + 1 = 3.
Integer TMonthCalendar::RowWeekNumber(TDateTime Day)
{
    // The row's middle day is in the week most of its days are in; that
    // week's Thursday names the year, and the week counts from the week of
    // that year's 4 January.
    const TDateTime Middle = std::floor(Day) + 3;
    const TDateTime Thursday = Middle - Weekday(Middle) + 3;
    Word Y, M, D;
    DecodeDate(Thursday, Y, M, D);
    const TDateTime Jan4 = EncodeDate(Y, 1, 4);
    const TDateTime FirstThursday = Jan4 - Weekday(Jan4) + 3;
    return Integer(Thursday - FirstThursday) / 7 + 1;
}

Integer TMonthCalendar::WeekStart() const
{
    // The result is read on Weekday's 0-Monday scale by FirstShownDay and Paint.
    return FFirstDayOfWeek == dowLocaleDefault ? UserFirstDayOfWeek() : Integer(FFirstDayOfWeek);
}

TMonthCalendar::TCells TMonthCalendar::Cells()
{
    const TSize Digits = MeasureText(Font(), u"00");
    // A cell fits two digits or a three-letter day name, whichever is wider. With digits 14 by 16
    // and "Wed" 24 wide: Width 32, Height 20, Header 28, Top 49, Left 4.
    const Integer Width = std::max(Digits.cx, MeasureText(Font(), u"Wed").cx) + 2 * Pad;
    const Integer Height = Digits.cy + Pad;
    const Integer Header = Height + 2 * Pad;
    // Top sits below the title strip and the day-name row plus one pixel for the separator Paint
    // draws at Top - 1; Left moves right by one cell when week numbers show.
    return { Width, Height, Header, Header + Height + 1, Pad + (FWeekNumbers ? Width : 0) };
}

TSize TMonthCalendar::MinimumSize()
{
    const TCells C = Cells();
    // With the numbers from Cells, this gives 4 + 224 + 4 = 232 by 49 + 120 + 4 = 173.
    return { C.Left + 7 * C.Width + Pad, C.Top + 6 * C.Height + Pad };
}

TDateTime TMonthCalendar::FirstShownDay() const
{
    const TDateTime First = EncodeDate(FYear, FMonth, 1);
    // Steps back to the week-start day on or before the 1st; the + 7 keeps the modulo
    // non-negative. A 1st on Wednesday (2) with Sunday (6) first gives (2 - 6 + 7) % 7 = 3 days
    // back.
    return std::max(First - ((Weekday(First) - WeekStart() + 7) % 7), MinDateTime);
}

TRect TMonthCalendar::DayRect(TDateTime Day)
{
    const TCells C = Cells();
    const Integer Index = Integer(std::floor(Day) - FirstShownDay());
    // Days outside the 42 shown cells get an empty rect.
    if (Index < 0 || Index >= 42)
        return {};
    const Integer X = C.Left + (Index % 7) * C.Width, Y = C.Top + (Index / 7) * C.Height;
    return Rect(X, Y, X + C.Width, Y + C.Height);
}

TDateTime TMonthCalendar::DayAt(TPoint P)
{
    const TCells C = Cells();
    if (P.X < C.Left || P.X >= C.Left + 7 * C.Width || P.Y < C.Top || P.Y >= C.Top + 6 * C.Height)
        return 0;
    const TDateTime Day = FirstShownDay() + (P.X - C.Left) / C.Width + 7 * ((P.Y - C.Top) / C.Height);
    // Cells past MaxDateTime in the last month cannot be picked.
    return Day <= MaxDateTime ? Day : 0;
}

TRect TMonthCalendar::PrevRect()
{
    const TCells C = Cells();
    // Each arrow is one cell wide, over the first or last day column, inset by Pad inside the
    // title strip.
    return Rect(C.Left, Pad, C.Left + C.Width, C.Header - Pad);
}

TRect TMonthCalendar::NextRect()
{
    const TCells C = Cells();
    const Integer Right = C.Left + 7 * C.Width;
    return Rect(Right - C.Width, Pad, Right, C.Header - Pad);
}

void TMonthCalendar::Notify(UINT Code)
{
    NMSELCHANGE Change;
    Change.nmhdr.hwndFrom = HandleAllocated() ? Handle() : nullptr;
    Change.nmhdr.code = Code;
    Change.stSelStart = FDate;
    Change.stSelEnd = FDate;
    Perform(CN_NOTIFY, 0, LPARAM(&Change));
}

bool TMonthCalendar::UserSelect(TDateTime Day, bool Picked)
{
    TLifeWatch Watch(FLife);
    // Measured before SetDate, so MCN_SELCHANGE fires only when the day changes, while a pick
    // raises MCN_SELECT even on the same day.
    const bool Moved = std::floor(Day) != FDate;
    SetDate(Day);
    if (Moved)
        Notify(MCN_SELCHANGE);
    if (Picked && !Watch.Freed())
        Notify(MCN_SELECT);
    // False tells the caller the control was freed and must not be touched.
    return !Watch.Freed();
}

void TMonthCalendar::Paint()
{
    TCanvas* Cv = Canvas();
    const TCells C = Cells();
    Cv->Brush()->SetStyle(bsSolid);
    Cv->Brush()->SetColor(FColor);
    Cv->FillRect(ClientRect());
    Cv->Font()->Assign(Font());
    // The month's name between the arrows.
    const String Title = FormatSettings.LongMonthNames[size_t(FMonth - 1)] + u" " + IntToStr(Integer(FYear));
    const TRect Prev = PrevRect(), Next = NextRect();
    TRect TitleRect = Rect(Prev.Right, Prev.Top, Next.Left, Prev.Bottom);
    Cv->Brush()->SetStyle(bsClear);
    Cv->DrawText(Title, TitleRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    Cv->Brush()->SetStyle(bsSolid);
    Cv->Brush()->SetColor(clBtnText);
    Cv->Pen()->SetColor(clBtnText);
    for (const auto& [R, Left] : { std::pair { Prev, true }, std::pair { Next, false } }) {
        // Half is a quarter of the height, so each triangle is half as tall as its rect and points
        // outward.
        const Integer Mid = (R.Top + R.Bottom) / 2, Half = R.Height() / 4, X = (R.Left + R.Right) / 2;
        const TPoint Arrow[] = { { Left ? X - Half : X + Half, Mid }, { Left ? X + Half : X - Half, Mid - Half },
            { Left ? X + Half : X - Half, Mid + Half } };
        Cv->Polygon(Arrow);
    }
    // The day names, then the days.
    Cv->Brush()->SetStyle(bsClear);
    for (Integer I = 0; I < 7; ++I) {
        const Integer Day = (WeekStart() + I) % 7; // 0 Monday
        TRect R = Rect(C.Left + I * C.Width, C.Header, C.Left + (I + 1) * C.Width, C.Header + C.Height);
        Cv->Font()->SetColor(clHighlight);
        // Adding 1 maps Monday 0 to 1 and Sunday 6 to 0, so the name list is read with Sunday at
        // index 0.
        Cv->DrawText(FormatSettings.ShortDayNames[size_t((Day + 1) % 7)], R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    Cv->Brush()->SetStyle(bsSolid);
    Cv->Brush()->SetColor(clGrayText);
    // The separator under the day names fills the pixel row Cells reserved at Top - 1.
    Cv->FillRect(Rect(Pad, C.Top - 1, C.Left + 7 * C.Width, C.Top));
    const TDateTime First = FirstShownDay();
    if (FWeekNumbers) {
        Cv->FillRect(Rect(C.Left - 1, C.Top, C.Left, C.Top + 6 * C.Height));
        Cv->Brush()->SetStyle(bsClear);
        Cv->Font()->SetColor(clGrayText);
        // Rows that would start past MaxDateTime are left without a number.
        for (Integer Row = 0; Row < 6 && First + 7 * Row <= MaxDateTime; ++Row) {
            TRect R = Rect(Pad, C.Top + Row * C.Height, C.Left - 1, C.Top + (Row + 1) * C.Height);
            Cv->DrawText(IntToStr(RowWeekNumber(First + 7 * Row)), R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    for (Integer I = 0; I < 42 && First + I <= MaxDateTime; ++I) {
        const TDateTime Day = First + I;
        Word Y, M, D;
        DecodeDate(Day, Y, M, D);
        TRect R = DayRect(Day);
        const bool Selected = Day == FDate;
        if (Selected) {
            Cv->Brush()->SetStyle(bsSolid);
            Cv->Brush()->SetColor(clHighlight);
            Cv->FillRect(R);
            if (Focused())
                DrawFocusFrame(Cv, R);
        }
        Cv->Brush()->SetStyle(bsClear);
        // The selected day uses highlight text, days of the shown month the font colour, and spill
        // days from neighbouring months grey.
        Cv->Font()->SetColor(Selected ? clHighlightText : M == FMonth ? Font()->Color() : TColor(clGrayText));
        Cv->DrawText(IntToStr(Integer(D)), R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void TMonthCalendar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    // SetFocus can run handlers that free the control, hence the check after it.
    if (Button == mbLeft && CanFocus() && !Focused())
        SetFocus();
    if (Watch.Freed())
        return;
    if (Button == mbLeft) {
        const TPoint P { X, Y };
        try {
            // An arrow moves the selection by a month, and SetDate then moves the shown month with
            // it.
            if (InRect(PrevRect(), P) && !UserSelect(IncMonth(FDate, -1), false))
                return;
            if (InRect(NextRect(), P) && !UserSelect(IncMonth(FDate, 1), false))
                return;
        } catch (const EConvertError&) {
            // No month before the first or after the last.
        }
        // Reached after arrow clicks too; the arrows lie above C.Top, so DayAt returns 0 there.
        if (const TDateTime Day = DayAt(P); Day != 0 && !UserSelect(Day, true))
            return;
    }
    inherited::MouseDown(Button, Shift, X, Y);
}

bool TMonthCalendar::WantsKey(Word Key)
{
    // Claims the four arrows so KeyDown can move the selection with them; other keys keep the
    // inherited answer.
    return Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN || inherited::WantsKey(Key);
}

void TMonthCalendar::KeyDown(Word& Key, TShiftState Shift)
{
    TLifeWatch Watch(FLife);
    // The inherited handler runs first and may free the control.
    inherited::KeyDown(Key, Shift);
    if (Watch.Freed())
        return;
    TDateTime To = FDate;
    switch (Key) {
    case VK_LEFT: To = FDate - 1; break;
    case VK_RIGHT: To = FDate + 1; break;
    case VK_UP: To = FDate - 7; break;
    case VK_DOWN: To = FDate + 7; break;
    case VK_PRIOR:
    // If IncMonth throws, To stays FDate, so UserSelect sees no move and notifies nothing.
    case VK_NEXT: try { To = IncMonth(FDate, Key == VK_PRIOR ? -1 : 1);
        } catch (const EConvertError&) { }
        break;
    default: return;
    }
    // Moves past either end of the date range are dropped.
    if (To >= MinDateTime && To <= MaxDateTime)
        UserSelect(To, false);
}
