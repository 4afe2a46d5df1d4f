/*
 * Paints a month of days in one of three layouts (a seven-column box, a horizontal strip of days,
 * or a vertical list) and reports where each day and its pictured entries can be clicked.
 * TXDWeekMonthItem supplies the shared look: calendar colours, font, locale names, the day-text
 * shadow and the today frame. A data pass runs ApplyDataDefaults, which clears the live month,
 * then TakeCalendarEngine fills per-day flags, colours, hints and entry areas. Scale measures
 * fonts and cell sizes on a scratch bitmap, PaintBackground and PaintContent draw from those
 * sizes, and PaintEntry writes entry rectangles that CollectHitAreas later appends behind one area
 * per day. Layout state such as CellWidth, TextHeight, IconSize and EntryRows carries from Scale
 * into painting and hit collection.
 */
#include "calendar_pages/XDesign.Month.h"
#include "calendar_model/XDesign.DateText.h"
#include "calendar_pages/XDesign.Defaults.h"
#include "calendar_pages/XDesign.Page.h"
#include "framework/core/XCore.DateTime.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XCore.Types.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XMedia.Pixels.h"
#include "platform/rtl/DateTime.h"
#include <cmath>
#include <functional>

X_REGISTER_CLASS(TXDWeekMonthItem)
X_REGISTER_CLASS(TXDMonthItem)

X_PUBLISHED(TXDWeekMonthItem)
{
    using namespace XDesignProps;
    X_PROP_READONLY(CalendarColors, CalendarColors);
    X_PROP(Font, Font, SetFont);
    // The third arguments are property indexes: Int 150 and 151 route to SetIntProp and GetIntProp
    // below, and Bool 150 to SetBoolProp, which keeps its own index set apart from the Int ones.
    Int(D, u"DayShadow", 150).Default(0);
    Int(D, u"MonthGrid", 151).Default(0);
    Bool(D, u"SkipToday", 150).Default(false);
    X_PROP(MonthLength, MonthLength, SetMonthLength).Default(mtLong);
    X_PROP(DayLength, DayLength, SetDayLength).Default(dtLetter);
}

X_PUBLISHED(TXDMonthItem)
{
    using namespace XDesignProps;
    X_PROP(MonthType, MonthType, SetMonthType).Default(mtBox);
    // Indexes 200 to 203 are the ones TXDMonthItem::SetIntProp and GetIntProp switch on; any other
    // reaches the base class.
    Int(D, u"Month", 200).Default(0);
    Int(D, u"Year", 201).Default(0);
    Int(D, u"DatePos", 202).Default(5);
    Int(D, u"DaySpace", 203).Default(2);
}

namespace {

// Digit8 gives the width of one digit in every layout; TallText is measured for TextHeight.
const String Digit8 = u"8";
const String TallText = u"Wq\u0160";

void FillIn(TCanvas* C, const TRect& R, TColor Color)
{
    // clNone means no fill, so callers can pass a colour lookup straight in and let unset colours
    // draw nothing.
    if (Color == clNone)
        return;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(SafeColor(Color));
    C->FillRect(R);
}

// The largest font height from Start down to Least at which Fits holds,
// Least when none does: as a step down at a time from Start would find
// it, but text grows with its font, so halving the range finds it in a
// few measures where steps took one per pixel of a huge box.
Integer LargestFitting(Integer Start, Integer Least, const std::function<bool(Integer)>& Fits)
{
    // A Start at or below Least comes back unchanged, even when that is smaller than Least.
    if (Start <= Least || Fits(Start))
        return Start;
    Integer Low = Least, High = Start;
    // Low stays a fitting height (or Least) and High a failing one. Start 40, Least 5, fitting up
    // to 17: 22 fails, 13 fits, 17 fits, 19 fails, 18 fails, and 17 is returned.
    while (High - Low > 1) {
        const Integer Middle = Low + (High - Low) / 2;
        (Fits(Middle) ? Low : High) = Middle;
    }
    return Low;
}

}

// ---- TXDWeekMonthItem ----

void TXDWeekMonthItem::Init()
{
    inherited::Init();
    FCalendarColors.reset(New<TXCalendarColors>());
    // Colours start from their defaults, and the font name is then set to Arial.
    FCalendarColors->SetDefaults();
    FFont = MakeOwned<TFont>();
    FFont->SetName(u"Arial");
    // These settings supply the day and month names, the first weekday and the short date format;
    // TakeFormatSettings can replace them later.
    QVLocale()->GetUserFormatSettings(FormatSettings);
}

void TXDWeekMonthItem::SetCalendarColors(TXCalendarColors* Value)
{
    FCalendarColors->Assign(Value);
    LookChanged();
}

void TXDWeekMonthItem::SetFont(TFont* Value)
{
    // A null Value keeps the current font, but geometry is still marked changed.
    if (Value)
        FFont->Assign(Value);
    GeometryChanged(true);
}

void TXDWeekMonthItem::SetMonthLength(TXDMonthLength Value)
{
    if (FMonthLength == Value)
        return;
    FMonthLength = Value;
    LookChanged();
}

void TXDWeekMonthItem::SetDayLength(TXDDayLength Value)
{
    if (FDayLength == Value)
        return;
    FDayLength = Value;
    GeometryChanged(true);
}

void TXDWeekMonthItem::SetIntProp(Integer Index, Integer Value)
{
    // 150 is the day shadow and 151 the month grid.
    Integer* Field = Index == 150 ? &FDayShadow : Index == 151 ? &FMonthGrid : nullptr;
    if (!Field)
        return inherited::SetIntProp(Index, Value);
    if (*Field == Value && Index == 150)
        return;
    *Field = Value;
    LookChanged();
}

Integer TXDWeekMonthItem::GetIntProp(Integer Index) const
{
    return Index == 150 ? FDayShadow : Index == 151 ? FMonthGrid : inherited::GetIntProp(Index);
}

void TXDWeekMonthItem::SetBoolProp(Integer Index, bool Value)
{
    if (Index != 150)
        return inherited::SetBoolProp(Index, Value);
    if (FSkipToday == Value)
        return;
    FSkipToday = Value;
    LookChanged();
}

bool TXDWeekMonthItem::GetBoolProp(Integer Index) const
{
    return Index == 150 ? FSkipToday : inherited::GetBoolProp(Index);
}

bool TXDWeekMonthItem::HasNoBackground() const
{
    // An underlay on the page counts as no background, whatever the colour.
    return (FPage && FPage->CalendarUnderlay) || FBgColor == clNone;
}

void TXDWeekMonthItem::TakeFormatSettings(const TXFormatSettings& Settings)
{
    FormatSettings = Settings;
}

void TXDWeekMonthItem::Scale(Integer DPI, Integer ImageDPI)
{
    inherited::Scale(DPI, ImageDPI);
    ResolveAnchors();
    // Shadow offset and grid width in pixels for this DPI; painting reads only these pixel values.
    PixDayShadow = AtLeastOnePixel(DPI, FDayShadow);
    PixMonthGrid = AtLeastOnePixel(DPI, FMonthGrid);
}

void TXDWeekMonthItem::TakeCalendarColors(bool Clear)
{
    // Clear gives no background; otherwise the calendar colours' background is used.
    FBgColor = Clear ? clNone : FCalendarColors->BgColor();
    // The two blended border styles take the background colour as their border colour.
    if (FBorderStyle == bsBlendLowered || FBorderStyle == bsBlendRaised)
        FBorderColor = FCalendarColors->BgColor();
}

TColor TXDWeekMonthItem::PaintTodayColor() const
{
    // SkipToday removes both the today text colour and the today frame.
    return FSkipToday ? clNone : FCalendarColors->TodayColor();
}

void TXDWeekMonthItem::DrawDayText(TCanvas* Canvas, Integer X, Integer Y, const String& Text, TColor Color) const
{
    if (Color == clNone)
        return;
    // A clear brush lets the text sit on the day fills painted underneath.
    Canvas->Brush()->SetStyle(bsClear);
    const TColor Shadow = FCalendarColors->ColorByIndex(cciDayShadow);
    // The shadow is drawn first, offset down and right, so the text lands on top; it is skipped
    // when the offset is 0 or the shadow colour is unset.
    if (PixDayShadow > 0 && Shadow != clNone) {
        Canvas->Font()->SetColor(SafeColor(Shadow));
        DrawTextAt(Canvas, X + PixDayShadow, Y + PixDayShadow, TextQuality(), Text);
    }
    Canvas->Font()->SetColor(SafeColor(Color));
    DrawTextAt(Canvas, X, Y, TextQuality(), Text);
}

void TXDWeekMonthItem::DrawTodayFrame(TCanvas* Canvas, const TRect& R) const
{
    const TColor Today = PaintTodayColor();
    if (Today == clNone)
        return;
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Pen()->SetWidth(1);
    const TColor Shadow = FCalendarColors->ColorByIndex(cciDayShadow);
    if (PixDayShadow > 0 && Shadow != clNone) {
        Canvas->Pen()->SetColor(SafeColor(Shadow));
        Canvas->Rectangle(R.Left + PixDayShadow, R.Top + PixDayShadow, R.Right + PixDayShadow, R.Bottom + PixDayShadow);
    }
    Canvas->Pen()->SetColor(SafeColor(Today));
    Canvas->Rectangle(R);
}

const std::array<String, 7>& TXDWeekMonthItem::DayNames() const
{
    // dtLetter, the default, and any value other than dtLong or dtShort use the ultra-short names.
    return FDayLength == dtLong ? FormatSettings.LongDayNames
        : FDayLength == dtShort ? FormatSettings.ShortDayNames
                                : FormatSettings.UltraShortDayNames;
}

String TXDWeekMonthItem::MonthName(Integer Month) const
{
    // Out-of-range months clamp: 0 shows January and 13 shows December.
    const size_t M = size_t(std::clamp(Month, 1, 12) - 1);
    return FMonthLength == mtShort ? FormatSettings.ShortMonthNames[M] : FormatSettings.LongMonthNames[M];
}

void TXDWeekMonthItem::CopyFrom(TXDesignItem* Source)
{
    // A source of another kind copies only the inherited fields.
    if (auto* Other = DynamicCast<TXDWeekMonthItem>(Source)) {
        FCalendarColors->Assign(Other->FCalendarColors.get());
        FFont->Assign(Other->FFont.get());
        FDayShadow = Other->FDayShadow;
        FMonthGrid = Other->FMonthGrid;
        FSkipToday = Other->FSkipToday;
        FMonthLength = Other->FMonthLength;
        FDayLength = Other->FDayLength;
        FormatSettings = Other->FormatSettings;
    }
    inherited::CopyFrom(Source);
}

// ---- TXDMonthItem ----

void TXDMonthItem::Init()
{
    inherited::Init();
    FMonthLive.reset(New<TXDMonthLive>());
}

void TXDMonthItem::SetMonthType(TXDMonthType Value)
{
    if (FMonthType == Value)
        return;
    FMonthType = Value;
    GeometryChanged(true);
}

void TXDMonthItem::SetIntProp(Integer Index, Integer Value)
{
    Integer* Field = Index == 200 ? &FMonth
        : Index == 201            ? &FYear
        : Index == 202            ? &FDatePos
        : Index == 203            ? &FDaySpace
                                  : nullptr;
    if (!Field)
        return inherited::SetIntProp(Index, Value);
    if (*Field == Value && Index == 202)
        return;
    *Field = Value;
    LookChanged();
}

Integer TXDMonthItem::GetIntProp(Integer Index) const
{
    switch (Index) {
    case 200: return FMonth;
    case 201: return FYear;
    case 202: return FDatePos;
    case 203: return FDaySpace;
    default: return inherited::GetIntProp(Index);
    }
}

void TXDMonthItem::TakeDate(Word, Word Month, Integer Year)
{
    // The day is ignored; ResolveItemMonth receives the item's own FMonth and FYear together with
    // the passed month and year.
    ResolveItemMonth(FMonth, FYear, Month, Year, DisplayYear, DisplayMonth);
}

Integer TXDMonthItem::DayCount() const
{
    // 0 for an unresolved month, so every day loop below draws and collects nothing.
    if (DisplayYear < 1 || DisplayYear > 9999 || DisplayMonth < 1 || DisplayMonth > 12)
        return 0;
    return DaysInAMonth(Word(DisplayYear), Word(DisplayMonth));
}

void TXDMonthItem::TakeCalendarEngine(TXVActiveCalendarEngine* Engine)
{
    // A null engine or an unavailable month leaves the live days as ApplyDataDefaults cleared
    // them.
    if (!Engine || !Engine->EnsureMonth(DisplayYear, DisplayMonth))
        return;
    Engine->IndexOfYear(DisplayYear);
    for (Integer D = 1; D <= DayCount(); ++D) {
        TXVActiveDay* A = Engine->Day(DisplayYear, DisplayMonth, D);
        // Stops at the first day the engine does not return; later days keep their cleared state.
        if (!A)
            break;
        TXDDayLiveObject* Live = FMonthLive->Days(D);
        Live->Flagged = A->IsHoliday;
        Live->DayTextColor = A->TextColor;
        Live->DayBgColor = A->BgColor;
        const String Args = DesignDateArgs(DisplayYear, DisplayMonth, D);
        if (A->Journal) {
            Live->Hint = A->Journal->GetDisplayText();
            // A journal with no text falls back to the date in the short date format.
            if (Live->Hint.empty())
                Live->Hint = FormatDesignDate(FormatSettings.ShortDateFormat, A->Date, FormatSettings);
            if (!A->Journal->Image()->IsEmpty())
                Live->AddArea(Live->Hint, u"calendar_day", A->Journal->Image(), Args);
        } else
            Live->Hint = Lg()->GetWord(2264975954u);
        for (TXVActiveEventObject* E : *A->Events()) {
            TXCustomVEventObject* Object = E->Event;
            // Events without an object or without a picture add no area.
            if (!Object || Object->Image()->IsEmpty())
                continue;
            const bool Holiday = DynamicCast<TXVHolidayObject>(Object) != nullptr;
            // Event areas carry the object's UID as their arguments, unlike day areas, which carry
            // the date.
            Live->AddArea(Object->GetDisplayText(), Holiday ? u"calendar_holiday" : u"calendar_event", Object->Image(),
                Object->UID());
        }
    }
}

void TXDMonthItem::ApplyDataDefaults()
{
    // Clearing first keeps areas from piling up across passes.
    FMonthLive->Clear();
    TakePageDefaults({ u"Date", u"Format", u"VCalendar" });
    if (FPage)
        ShowEntries = FPage->ShowDayRows;
    // EntryRows is 0 to 2: days with 0, 3 and 1 areas give 2 when entries are shown, and 0 when
    // they are not.
    EntryRows = ShowEntries ? std::min(FMonthLive->MaxAreas(), 2) : 0;
    inherited::ApplyDataDefaults();
}


Integer TXDMonthItem::WidestName(TCanvas* C) const
{
    Integer W = 0;
    for (const String& N : DayNames())
        W = std::max(W, C->TextWidth(N));
    return W;
}

void TXDMonthItem::ScaleBox(TCanvas* C)
{
    // Eight rows: the title, the day names and six weeks.
    CellWidth = BaseWidth / 7;
    CellHeight = BaseHeight / 8;
    // A cell 50 high gives 40, capped by MaxDayFontHeight, then shrunk until "888!" fits the cell
    // width.
    DayFontHeight = std::min(SaturateToInteger(CellHeight * 0.8), MaxDayFontHeight);
    if (DayFontHeight > 5)
        DayFontHeight = LargestFitting(DayFontHeight, 5, [&](Integer Height) {
            C->Font()->SetHeight(Height);
            return C->TextWidth(u"888!") <= CellWidth;
        });
    C->Font()->SetHeight(DayFontHeight);
    TextHeight = C->TextHeight(TallText);
    DigitWidth = C->TextWidth(Digit8);
    IconSize = SaturateToInteger(TextHeight * 0.45);
    // Below 16 pixels the icon takes half the cell height or two digit widths, whichever is
    // smaller.
    if (IconSize < 16)
        IconSize = std::min(SaturateToInteger(CellHeight * 0.5), SaturateToInteger(DigitWidth * 2.0));
}

void TXDMonthItem::ScaleHorz(TCanvas* C)
{
    const Integer Column = BaseWidth / 31;
    // The search starts one below the cap and may go down to 1; a height fits when three digits
    // and each name followed by a digit fit in one of the 31 columns.
    DayFontHeight = LargestFitting(std::min(Integer(BaseHeight / 2.7), MaxDayFontHeight) - 1, 1, [&](Integer Height) {
        C->Font()->SetHeight(Height);
        Integer W = 3 * C->TextWidth(Digit8);
        for (const String& N : DayNames())
            W = std::max(W, C->TextWidth(N + Digit8));
        return W <= Column;
    });
    C->Font()->SetHeight(DayFontHeight);
    TextHeight = C->TextHeight(TallText);
    DigitWidth = C->TextWidth(Digit8);
    IconSize = TextHeight;
    // The height is recomputed from the text: 2.5 text heights plus one per entry row.
    BaseHeight = SaturateToInteger(Int64(TextHeight * 2.5) + Int64(TextHeight) * EntryRows);
}

void TXDMonthItem::ScaleVert(TCanvas* C)
{
    DayFontHeight = std::min(BaseHeight / 31, MaxDayFontHeight);
    Integer H = 0;
    do {
        // The height drops before its first measure, so the font always ends at least one below
        // the starting value.
        C->Font()->SetHeight(--DayFontHeight);
        if (DayFontHeight / 4 < PixDaySpace)
            PixDaySpace = SaturateToInteger(DayFontHeight / 4.0);
        H = 0;
        for (const String& N : DayNames())
            H = std::max(H, C->TextHeight(N));
    } while (DayFontHeight > 1 && 62 * Int64(PixDaySpace) + 31 * Int64(H) >= BaseHeight);
    Integer W = WidestName(C);
    TextHeight = C->TextHeight(TallText);
    DigitWidth = C->TextWidth(Digit8);
    // Room for the widest name and five digits, plus half a digit for an italic font.
    W += 5 * DigitWidth + ((FFont->Style() & StyleBit(fsItalic)) ? DigitWidth / 2 : 0);
    IconSize = SaturateToInteger(TextHeight * 0.75);
    // The width is recomputed: the widest text plus one icon per entry row.
    BaseWidth = SaturateToInteger(Int64(IconSize) * EntryRows + W);
}

void TXDMonthItem::Scale(Integer DPI, Integer ImageDPI)
{
    // Colours are taken before the inherited scale runs.
    TakeCalendarColors(IsClear());
    inherited::Scale(DPI, ImageDPI);
    const Word D = Word(std::clamp(DPI, 0, 65535));
    // DPI 0 means the screen: 16 points at ScreenPixelsPerInch, about 21 pixels at 96.
    DayFontHeight = DPI != 0 ? HiMetricToPixels(D, 25) : SaturateToInteger(ScreenPixelsPerInch * 16 / 72.0);
    // At DPI 0 FDaySpace is used as pixels.
    PixDaySpace = DPI != 0 ? HiMetricToPixels(D, SaturateToInteger(Int64(FDaySpace) * 10)) : FDaySpace;
    // The small bitmap only provides a canvas for measuring text.
    TOwnedPtr<TBitmap> Work(MakeOwned<TBitmap>());
    Work->SetSize(10, 10);
    TCanvas* C = Work->Canvas();
    C->Font()->Assign(FFont.get());
    if (IsBox())
        ScaleBox(C);
    else if (IsHorz())
        ScaleHorz(C);
    else
        ScaleVert(C);
    // ResetSize runs after the layout has replaced BaseWidth or BaseHeight.
    ResetSize();
}

Integer TXDMonthItem::WeekdayOf(Integer Day) const
{
    TDateTime T = 0;
    // An invalid date gives 0, which the callers clamp or treat as a weekday.
    if (!TryEncodeDate(Word(DisplayYear), Word(DisplayMonth), Word(Day), T))
        return 0;
    return DayOfTheWeek(T);
}

Integer TXDMonthItem::FirstColumn() const
{
    const Integer F = std::clamp(FormatSettings.FirstDay, 1, 7);
    // Zero-based column of day 1: a month starting on Wednesday (3) gives column 2 with FirstDay 1
    // and column 3 with FirstDay 7.
    return (WeekdayOf(1) - F + 7) % 7;
}

bool TXDMonthItem::IsToday(Integer Day) const
{
    TDateTime T = 0;
    // Date() is floored so that only the calendar day is compared.
    return TryEncodeDate(Word(DisplayYear), Word(DisplayMonth), Word(Day), T) && T == std::floor(Date());
}

TColor TXDMonthItem::DayBgColor(Integer Day) const
{
    const TXDDayLiveObject* Live = FMonthLive->Days(Day);
    // A flagged day uses its own background only when both its colours are set; otherwise it uses
    // the holiday background.
    if (Live->Flagged)
        return Live->DayTextColor != clNone && Live->DayBgColor != clNone ? Live->DayBgColor
                                                                          : FCalendarColors->ColorByIndex(cciHolidayBg);
    const Integer W = WeekdayOf(Day);
    // Unflagged weekdays get clNone, which FillIn skips.
    return W == 6 ? FCalendarColors->ColorByIndex(cciSaturdayBg)
        : W == 7  ? FCalendarColors->ColorByIndex(cciSundayBg)
                  : clNone;
}

TColor TXDMonthItem::DayTextColor(Integer Day, bool Today) const
{
    // The today colour takes precedence over holiday and weekend colours.
    if (Today && PaintTodayColor() != clNone)
        return PaintTodayColor();
    const TXDDayLiveObject* Live = FMonthLive->Days(Day);
    if (Live->Flagged)
        return Live->DayTextColor != clNone && Live->DayBgColor != clNone ? Live->DayTextColor
                                                                          : FCalendarColors->ColorByIndex(cciHoliday);
    const Integer W = WeekdayOf(Day);
    return FCalendarColors->ColorByIndex(W == 6 ? cciSaturday : W == 7 ? cciSunday : cciDay);
}

void TXDMonthItem::PaintBackground(TBitmap* Bitmap, const TRect&, Cardinal Flags, TColor Key)
{
    TakeCalendarColors(IsClear());
    TCanvas* C = Bitmap->Canvas();
    const TRect Whole = Rect(0, 0, PixWidth, PixHeight);
    // Placeholder mode draws a crossed box instead of the fill and picture.
    if (Flags & dpfPlaceholders)
        DrawCrossedBox(C, Whole);
    else
        PaintFillAndPicture(Bitmap, Whole, Flags, Key);
    // A flat border and shadow are painted under the day fills; any other style is painted over
    // them.
    if (FBorderStyle == bsFlat) {
        PaintShadow(Bitmap, Whole);
        PaintBorder(Bitmap, Whole, Flags, Key);
    }
    const Integer B = PixBorderWidth, BW = BaseWidth, BH = BaseHeight;
    const Integer Sx = std::abs(PixShadowDX), Sy = std::abs(PixShadowDY);
    const Integer N = DayCount();
    const TColor SatBg = FCalendarColors->ColorByIndex(cciSaturdayBg);
    const TColor SunBg = FCalendarColors->ColorByIndex(cciSundayBg);
    if (IsBox()) {
        const Integer cw = BW / 7, ch = BH / 8;
        const Integer F = std::clamp(FormatSettings.FirstDay, 1, 7);
        // The top two rows are filled with the Saturday background, and the title row is then
        // overdrawn with the Sunday one.
        FillIn(C, Rect(B, B, B + BW, B + 2 * ch + 1), SatBg);
        for (Integer Col = 1; Col <= 7; ++Col) {
            // The weekday in this column: with FirstDay 7, column 1 is 7, a Sunday.
            const Integer W = (F - 1 + Col - 1) % 7 + 1;
            if (W < 6)
                continue;
            // The last column runs to the full width to take the remainder of BW / 7; the others
            // reach one pixel into the next cell.
            const Integer Right = Col == 7 ? B + BW : B + Col * cw + 1;
            FillIn(C, Rect(B + (Col - 1) * cw, B, Right, B + BH), W == 6 ? SatBg : SunBg);
        }
        FillIn(C, Rect(B, B, B + BW, B + ch + 1), SunBg);
        Integer Col = FirstColumn(), Y = B + 2 * ch;
        for (Integer Day = 1; Day <= N; ++Day) {
            const Integer X = B + Col * cw;
            // Only flagged days get a cell fill here; weekend columns were filled above.
            if (FMonthLive->Days(Day)->Flagged)
                FillIn(C, Rect(X, Y, Col == 6 ? B + BW : X + cw, Y + ch), DayBgColor(Day));
            if (++Col == 7) {
                Col = 0;
                Y += ch;
            }
        }
        if (PixMonthGrid > 0) {
            // Grid lines are centred on cell edges: a width of 3 spans from edge - 1 to edge + 3.
            const Integer h = PixMonthGrid / 2, r = PixMonthGrid - h;
            const TColor Grid = FCalendarColors->ColorByIndex(cciGrid);
            for (Integer J = 1; J <= 6; ++J)
                FillIn(C, Rect(B + J * cw - h, B + ch, B + J * cw + r + 1, B + BH), Grid);
            for (Integer J = 1; J <= 7; ++J)
                FillIn(C, Rect(B, B + J * ch - h, B + BW, B + J * ch + r + 1), Grid);
        }
    } else if (IsHorz() && N > 0) {
        // The strip is centred: PixWidth 640, shadow 4, BW 620 and 31 days give columns of 20
        // starting at 8.
        const Integer c = BW / N, o = (PixWidth - Sx - N * c) / 2;
        for (Integer I = 1; I <= N; ++I)
            FillIn(C, Rect(o + (I - 1) * c, B, o + I * c, PixHeight - Sy), DayBgColor(I));
    } else {
        // One row per day: the text height plus a day space above and below.
        const Integer rh = TextHeight + 2 * PixDaySpace;
        for (Integer I = 1; I <= N; ++I)
            FillIn(C, Rect(0, B + (I - 1) * rh, PixWidth - Sx, B + I * rh), DayBgColor(I));
    }
    if (FBorderStyle != bsFlat) {
        PaintShadow(Bitmap, Whole);
        PaintBorder(Bitmap, Whole, Flags, Key);
    }
}

void TXDMonthItem::PaintEntry(TCanvas* C, Integer Day, Integer Index, const TRect& R)
{
    TXHitImageAreaItem* Area = FMonthLive->Days(Day)->Areas()->GetItem(Index);
    DrawImageObjectStretch(C, R, Area->Image(), FPage ? FPage->Kernel() : nullptr);
    // The rectangle is stored in page coordinates, so the entry areas CollectHitAreas appends
    // carry the last painted position.
    Area->SetRect(Rect(R.Left + PixLeft, R.Top + PixTop, R.Right + PixLeft, R.Bottom + PixTop));
}

void TXDMonthItem::PaintBox(TCanvas* C)
{
    const Integer B = PixBorderWidth, cw = CellWidth, ch = CellHeight, TH = TextHeight;
    // The vertical offset that centres text in a row, never negative.
    const Integer v = std::max(0, SaturateToInteger((ch - TH) / 2.0));
    const Integer F = std::clamp(FormatSettings.FirstDay, 1, 7);
    DrawDayText(C, B + ch / 4, B + v, MonthName(DisplayMonth) + u" " + IntToStr(DisplayYear),
        FCalendarColors->ColorByIndex(cciSunday));
    Integer H = DayFontHeight;
    // Shrinks the name font until the widest name fits a cell minus the grid, stopping at a height
    // of 5 in absolute value.
    while (WidestName(C) > cw - PixMonthGrid && std::abs(H) > 5)
        C->Font()->SetHeight(--H);
    for (Integer Col = 1; Col <= 7; ++Col) {
        const Integer W = (F - 1 + Col - 1) % 7 + 1;
        const String& Name = DayNames()[size_t(W - 1)];
        const Integer X = (Col - 1) * cw + B + std::max(0, (cw - C->TextWidth(Name)) / 2);
        DrawDayText(C, X, B + v + ch, Name,
            FCalendarColors->ColorByIndex(W == 6 ? cciSaturday
                    : W == 7                     ? cciSunday
                                                 : cciDay));
    }
    C->Font()->SetHeight(DayFontHeight);
    // Outside 1 to 9 the number sits in the centre.
    const Integer Pos = FDatePos >= 1 && FDatePos <= 9 ? FDatePos : 5;
    Integer DY = v;
    // Positions 1 to 3 sit at the top, 4 to 6 in the middle and 7 to 9 at the bottom, measured
    // with the half-height font, which then stays for the numbers.
    if (Pos != 5) {
        C->Font()->SetHeight(std::abs(DayFontHeight) / 2);
        const Integer Tall = C->TextHeight(TallText);
        DY = Pos <= 3 ? ch / 10 : Pos <= 6 ? SaturateToInteger((ch - Tall) / 2.0) : ch - ch / 10 - Tall;
    }
    Integer Col = FirstColumn(), Y0 = B + 2 * ch;
    for (Integer Day = 1; Day <= DayCount(); ++Day) {
        const Integer X = B + Col * cw;
        if (ShowEntries) {
            // At most two entries, stacked down the cell's left edge.
            const Integer Shown = std::min(FMonthLive->Days(Day)->Areas()->Count(), 2);
            for (Integer E = 0; E < Shown; ++E)
                PaintEntry(C, Day, E, Rect(X, Y0 + E * IconSize, X + IconSize, Y0 + (E + 1) * IconSize));
        }
        const String Number = IntToStr(Day);
        const Integer W = C->TextWidth(Number);
        // (Pos - 1) % 3 picks the left, centre or right column, with margins of a tenth of the
        // cell height.
        const Integer DX = (Pos - 1) % 3 == 1 ? (cw - W) / 2 : (Pos - 1) % 3 == 2 ? cw - ch / 10 - W : ch / 10;
        const bool Today = IsToday(Day);
        DrawDayText(C, X + DX, Y0 + DY, Number, DayTextColor(Day, Today));
        if (Today)
            DrawTodayFrame(C, Rect(X, Y0, X + cw, Y0 + ch));
        if (++Col == 7) {
            Col = 0;
            Y0 += ch;
        }
    }
}

void TXDMonthItem::PaintHorz(TCanvas* C)
{
    const Integer N = DayCount();
    if (N == 0)
        return;
    const Integer B = PixBorderWidth, TH = TextHeight, Sx = std::abs(PixShadowDX), Sy = std::abs(PixShadowDY);
    const Integer c = BaseWidth / N, o = (PixWidth - Sx - N * c) / 2;
    const Integer R = IconSize * EntryRows;
    // A quarter of the height left after two text lines, the borders, the shadow and the entry
    // rows.
    const Integer q = (PixHeight - 2 * TH - 2 * B - Sy - R) / 4;
    for (Integer I = 1; I <= N; ++I) {
        const Integer Left = o + (I - 1) * c;
        const Integer W = WeekdayOf(I);
        const String& Name = DayNames()[size_t(std::clamp(W, 1, 7) - 1)];
        const bool Today = IsToday(I);
        // The weekday name goes in the upper half and the number in the lower half, both centred
        // in the column.
        DrawDayText(C, Left + (c - C->TextWidth(Name)) / 2, q + R + B, Name, DayTextColor(I, Today));
        const String Number = IntToStr(I);
        DrawDayText(C, Left + (c - C->TextWidth(Number)) / 2, 3 * q + TH + R + B, Number, DayTextColor(I, Today));
        if (Today)
            DrawTodayFrame(C, Rect(Left, 0, Left + c, PixHeight - Sy));
    }
}

void TXDMonthItem::PaintVert(TCanvas* C)
{
    const Integer B = PixBorderWidth, D = DigitWidth, rh = TextHeight + 2 * PixDaySpace;
    const Integer W = WidestName(C);
    for (Integer I = 1; I <= DayCount(); ++I) {
        const Integer Y = (I - 1) * rh + B + PixDaySpace;
        const Integer Wd = WeekdayOf(I);
        const bool Today = IsToday(I);
        DrawDayText(C, B + D, Y, DayNames()[size_t(std::clamp(Wd, 1, 7) - 1)], DayTextColor(I, Today));
        DrawDayText(C, B + 2 * D + W, Y, IntToStr(I), DayTextColor(I, Today));
        if (ShowEntries) {
            const Integer Shown = std::min(FMonthLive->Days(I)->Areas()->Count(), 2);
            const Integer IY = (rh - IconSize) / 2 + (I - 1) * rh + B;
            // The first entry sits four and a half digits past the widest name, the second one
            // icon further.
            const Integer X0 = SaturateToInteger(4.5 * D) + W + B, X1 = 5 * D + W + B + IconSize;
            for (Integer E = 0; E < Shown; ++E) {
                const Integer X = E == 0 ? X0 : X1;
                PaintEntry(C, I, E, Rect(X, IY, X + IconSize, IY + IconSize));
            }
        }
        if (Today)
            DrawTodayFrame(C, Rect(0, B + (I - 1) * rh, PixWidth, B + I * rh));
    }
}

void TXDMonthItem::PaintContent(TBitmap* Bitmap, const TRect&, Cardinal, TColor)
{
    TCanvas* C = Bitmap->Canvas();
    // The font is reset from FFont and DayFontHeight, so the sizes found by Scale are used.
    C->Brush()->SetStyle(bsClear);
    C->Font()->Assign(FFont.get());
    C->Font()->SetHeight(DayFontHeight);
    if (IsBox())
        PaintBox(C);
    else if (IsHorz())
        PaintHorz(C);
    else
        PaintVert(C);
}

void TXDMonthItem::CollectHitAreas(TXAreaCollection* Areas)
{
    // Clears the target, so only this item's areas are in it afterwards.
    Areas->Clear();
    const Integer B = PixBorderWidth, N = DayCount();
    auto AddDay = [&](Integer Day, const TRect& R) {
        auto* Area = static_cast<TXHitAreaItem*>(Areas->Add());
        Area->SetHit(xhtCustom);
        Area->SetHint(FMonthLive->Days(Day)->Hint);
        Area->SetCommand(u"calendar_day");
        Area->SetArgs(DesignDateArgs(DisplayYear, DisplayMonth, Day));
        Area->SetRect(Rect(R.Left + PixLeft, R.Top + PixTop, R.Right + PixLeft, R.Bottom + PixTop));
    };
    if (IsBox()) {
        const Integer cw = BaseWidth / 7, ch = BaseHeight / 8;
        Integer Col = FirstColumn(), Y = B + 2 * ch;
        for (Integer Day = 1; Day <= N; ++Day) {
            const Integer X = B + Col * cw, X2 = Col == 6 ? B + BaseWidth : X + cw;
            // Day areas start past the icon column and are inset by 2 pixels, leaving the entry
            // pictures to their own areas.
            AddDay(Day, Rect(X + IconSize + 2, Y + 2, X2 - 2, Y + ch - 2));
            if (++Col == 7) {
                Col = 0;
                Y += ch;
            }
        }
    } else if (IsHorz() && N > 0) {
        const Integer c = BaseWidth / N, o = (PixWidth - std::abs(PixShadowDX) - N * c) / 2;
        for (Integer I = 1; I <= N; ++I)
            AddDay(I, Rect(o + (I - 1) * c + 2, B + 2, o + I * c - 2, PixHeight - std::abs(PixShadowDY) - 2));
    } else if (N > 0) {
        // No canvas is passed here, so the name width is measured on a scratch bitmap.
        TOwnedPtr<TBitmap> Work(MakeOwned<TBitmap>());
        Work->SetSize(10, 10);
        Work->Canvas()->Font()->Assign(FFont.get());
        Work->Canvas()->Font()->SetHeight(DayFontHeight);
        const Integer W = WidestName(Work->Canvas()), rh = TextHeight + 2 * PixDaySpace;
        for (Integer I = 1; I <= N; ++I)
            AddDay(I, Rect(2, (I - 1) * rh + B + 2, W + B + 4 * DigitWidth, I * rh + B - 2));
    }
    // Up to two entry areas per day follow the day areas, matching the two entries painted.
    FMonthLive->AppendAreas(2, Areas);
}

void TXDMonthItem::CopyFrom(TXDesignItem* Source)
{
    if (auto* Other = DynamicCast<TXDMonthItem>(Source)) {
        FDatePos = Other->FDatePos;
        FDaySpace = Other->FDaySpace;
        FMonth = Other->FMonth;
        FYear = Other->FYear;
        FMonthType = Other->FMonthType;
        // The resolved display month and year are copied as well, so the copy paints the same
        // month without a new TakeDate.
        DisplayMonth = Other->DisplayMonth;
        DisplayYear = Other->DisplayYear;
    }
    inherited::CopyFrom(Source);
}
