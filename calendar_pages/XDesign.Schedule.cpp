/*
 * Paints two page items: the schedule, a panel with an optional quick note followed by one day or
 * a run of days, and the rich-text item, a bordered block of formatted text. For the schedule,
 * TakeCalendarEngine fetches the month of ScheduleDay, the month after it and the default quick
 * note. PaintBackground then sizes the text lines, renders the quick note into FNoteBitmap and
 * paints fill, shadow and border. PaintContent draws the note and the day lines and records a
 * clickable area per line, which CollectHitAreas hands out. PaintBackground must run before
 * PaintContent, which reads LineHeight, IconSize and FNoteBitmap from it.
 */
#include "calendar_pages/XDesign.Schedule.h"
#include "calendar_model/XDesign.DateText.h"
#include "calendar_pages/XDesign.Defaults.h"
#include "calendar_pages/XDesign.Page.h"
#include "calendar_pages/XDesign.RichText.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XMedia.Pixels.h"
#include "platform/rtl/DateTime.h"
#include <cmath>

X_REGISTER_CLASS(TXDCustomVScheduleItem)
X_REGISTER_CLASS(TXDVScheduleItem)
X_REGISTER_CLASS(TXDRichTextItem)

X_PUBLISHED(TXDCustomVScheduleItem)
{
    using namespace XDesignProps;
    X_PROP(VScheduleType, VScheduleType, SetVScheduleType).Default(vstBox);
    X_PROP_SET(VScheduleParts, TXDVSchedulePart, VScheduleParts, SetVScheduleParts)
        .Default(SchedulePart(vspQNote) | SchedulePart(vspJournals));
    // WDay, NotesAlpha and PaintEmpty all use index 200; they are told apart by their type, each
    // kind going to its own Set/Get override below.
    Int(D, u"WDay", 200).Default(0);
    Byte_(D, u"NotesAlpha", 200).Default(255);
    Bool(D, u"PaintEmpty", 200).Default(false);
}

X_PUBLISHED(TXDVScheduleItem)
{ }

X_PUBLISHED(TXDRichTextItem)
{
    XDesignProps::Str(D, u"Text", 150);
}

namespace {

const TXRichMargins NoteMargins { 6, 10, 6, 10 };

// Date arguments for a hit area's command, built from the calendar year, month and day of Day.
String DayArgs(TDateTime Day)
{
    Word Y = 0, M = 0, D = 0;
    DecodeDate(Day, Y, M, D);
    return DesignDateArgs(Y, M, D);
}

// Open one-pixel line through Points; PaintDay uses it to frame a listed day without its top edge.
void DrawFrameLine(TCanvas* C, std::initializer_list<TPoint> Points, TColor Color)
{
    C->Pen()->SetColor(Color);
    C->Pen()->SetWidth(1);
    C->Polyline(std::span<const TPoint>(Points.begin(), Points.size()));
}

// One-pixel outline of R with a clear brush, so what is already painted inside stays visible.
void DrawFrameRect(TCanvas* C, const TRect& R, TColor Color)
{
    C->Brush()->SetStyle(bsClear);
    C->Pen()->SetColor(Color);
    C->Pen()->SetWidth(1);
    C->Rectangle(R);
}

}

// ---- TXDCustomVScheduleItem ----

void TXDCustomVScheduleItem::Init()
{
    inherited::Init();
    // FCalendarLive holds the months, the quick note and the hit areas that painting reads and
    // fills; FNoteBitmap keeps the rendered quick note from PaintBackground until PaintContent.
    FCalendarLive.reset(New<TXVCalendarLive>());
    FNoteBitmap = MakeOwned<TBitmap>();
}

void TXDCustomVScheduleItem::SetVScheduleType(TXDVScheduleType Value)
{
    if (FVScheduleType == Value)
        return;
    FVScheduleType = Value;
    LookChanged();
}

void TXDCustomVScheduleItem::SetVScheduleParts(TXDVScheduleParts Value)
{
    // Bits beyond the three known parts are dropped before comparing, so a value that also has bit
    // 5 set compares equal to the same value without it.
    Value &= SchedulePart(vspQNote) | SchedulePart(vspJournals) | SchedulePart(vspJournal);
    if (FVScheduleParts == Value)
        return;
    FVScheduleParts = Value;
    LookChanged();
}

void TXDCustomVScheduleItem::SetIntProp(Integer Index, Integer Value)
{
    if (Index != 200)
        return inherited::SetIntProp(Index, Value);
    if (FWDay == Value)
        return;
    FWDay = Value;
    LookChanged();
}

Integer TXDCustomVScheduleItem::GetIntProp(Integer Index) const
{
    return Index == 200 ? FWDay : inherited::GetIntProp(Index);
}

void TXDCustomVScheduleItem::SetByteProp(Integer Index, Byte Value)
{
    if (Index != 200)
        return inherited::SetByteProp(Index, Value);
    if (FNotesAlpha == Value)
        return;
    FNotesAlpha = Value;
    LookChanged();
}

Byte TXDCustomVScheduleItem::GetByteProp(Integer Index) const
{
    return Index == 200 ? FNotesAlpha : inherited::GetByteProp(Index);
}

void TXDCustomVScheduleItem::SetBoolProp(Integer Index, bool Value)
{
    if (Index != 200)
        return inherited::SetBoolProp(Index, Value);
    if (FPaintEmpty == Value)
        return;
    FPaintEmpty = Value;
    LookChanged();
}

bool TXDCustomVScheduleItem::GetBoolProp(Integer Index) const
{
    return Index == 200 ? FPaintEmpty : inherited::GetBoolProp(Index);
}

TDateTime TXDCustomVScheduleItem::ComputeScheduleDay(TDateTime Today) const
{
    // The time of day is dropped first, so the result is always a whole day.
    Today = std::floor(Today);
    if (!Has(vspJournal))
        return Today;
    // Stored weekdays run 0 to 7; others count as 0.
    const Integer W = FWDay >= 0 && FWDay <= 7 ? FWDay : 0;
    const Integer Weekday = DayOfTheWeek(Today);
    // DayOfTheWeek counts Monday as 1 and Sunday as 7. A Sunday opens the week that W picks from:
    // 7 or 0 names that Sunday, 1 to 6 the Monday to Saturday after it, so on a Sunday W=1 gives
    // the next day.
    if (Weekday == 7)
        return W == 7 ? Today : Today + 1 + (W - 1);
    // Other days go back to their Monday: on a Wednesday (3) with W=5 that is Today-2, and
    // Monday+4 is the Friday of that week; W=7 or 0 gives the Sunday before that Monday.
    const TDateTime Monday = Today - (Weekday - 1);
    return W == 7 ? Monday - 1 : Monday + (W - 1);
}

void TXDCustomVScheduleItem::Scale(Integer DPI, Integer ImageDPI)
{
    inherited::Scale(DPI, ImageDPI);
    // Colours and the schedule day are refreshed on every scale, so a page drawn on a later date
    // starts from that date.
    TakeCalendarColors(FVScheduleType == vstClearBox);
    ScheduleDay = ComputeScheduleDay(Date());
}

void TXDCustomVScheduleItem::ApplyDataDefaults()
{
    ScheduleDay = ComputeScheduleDay(Date());
    // The live data is emptied, so no month or note from before stays until TakeCalendarEngine
    // runs again; the page's Date, Format and VCalendar defaults are taken before the base
    // class's.
    FCalendarLive->Clear();
    TakePageDefaults({ u"Date", u"Format", u"VCalendar" });
    inherited::ApplyDataDefaults();
}

void TXDCustomVScheduleItem::TakeCalendarEngine(TXVActiveCalendarEngine* Engine)
{
    // Without an engine, the months and quick note fetched before are kept.
    if (!Engine)
        return;
    // Loads the month into the engine if needed; answers null when that fails or the year is not
    // found, and PaintContent then draws nothing.
    auto MonthOf = [Engine](Integer Year, Integer Month) -> TXVActiveMonth* {
        if (!Engine->EnsureMonth(Year, Month))
            return nullptr;
        const Integer Index = Engine->IndexOfYear(Year);
        return Index >= 0 ? Engine->Years()->Items(Index)->Months(Month) : nullptr;
    };
    Word Y = 0, M = 0, D = 0;
    DecodeDate(ScheduleDay, Y, M, D);
    FCalendarLive->ActiveMonth = MonthOf(Y, M);
    // December's next month is January of the following year, so month 12 of 2024 pairs with month
    // 1 of 2025.
    FCalendarLive->NextActiveMonth = M == 12 ? MonthOf(Y + 1, 1) : MonthOf(Y, M + 1);
    FCalendarLive->QuickNote = Engine->Calendars() && Engine->Calendars()->QNotesTab()
        ? Engine->Calendars()->QNotesTab()->DefaultQuickNote()
        : nullptr;
}

void TXDCustomVScheduleItem::PrepareFont(TCanvas* C) const
{
    // Each text drawing starts from the item's font at size 10 with a clear brush, so text has no
    // background box; PaintDay sets this again after drawing icons.
    C->Font()->Assign(FFont.get());
    C->Font()->SetSize(10);
    C->Brush()->SetStyle(bsClear);
}

void TXDCustomVScheduleItem::RenderNote(TXCustomVNoteObject* NoteObject, TBitmap* Note, Integer MaxHeight) const
{
    // Emptied first, so a missing note or no room leaves a 0x0 bitmap, which callers test for.
    Note->SetSize(0, 0);
    if (!NoteObject || MaxHeight <= 0)
        return;
    TOwnedPtr<TBitmap> Text(MakeOwned<TBitmap>());
    // The text is laid out at BaseWidth; Fitted is false when it did not fit into MaxHeight.
    const bool Fitted =
        RenderDesignNote(NoteObject->Description()->DataStream(), Text.get(), NoteMargins, MaxHeight, BaseWidth);
    if (Text->Width() == 0 || Text->Height() == 0)
        return;
    Note->SetPixelFormat(pf32bit);
    // Five rows are added below the text, on the white fill.
    Note->SetSize(Text->Width(), Text->Height() + 5);
    Note->Fill(0xFFFFFF);
    Note->Canvas()->Draw(0, 0, Text.get());
    // The more-note picture sits 2 pixels in from the bottom-right corner, only when text was cut
    // off.
    if (!Fitted && !MoreNotePicture()->IsEmpty()) {
        const TXSize S = MoreNotePicture()->ImageSize();
        DrawImageObjectAt(Note->Canvas(), Note->Width() - 2 - S.Width, Note->Height() - 2 - S.Height,
            MoreNotePicture());
    }
}

void TXDCustomVScheduleItem::PaintBackground(TBitmap* Bitmap, const TRect&, Cardinal Flags, TColor Key)
{
    TakeCalendarColors(FVScheduleType == vstClearBox);
    TCanvas* C = Bitmap->Canvas();
    PrepareFont(C);
    // Line metrics come from the height of a sample text in the prepared font: IconSize 16 gives
    // LineHeight 24, leaving (24-16)/2 = 4 pixels above each icon.
    IconSize = C->TextHeight(u"\u0160y");
    LineHeight = SaturateToInteger(1.5 * IconSize);
    Integer B = PixHeight;
    FNoteBitmap->SetSize(0, 0);
    // With the quick note as the only part, the box shrinks to the note: a 100-pixel note, a
    // 24-pixel caption line, a 2-pixel border and shadow offset -3 give 100+24+4+3 = 131.
    // PaintEmpty keeps the full height.
    if (FVScheduleParts == SchedulePart(vspQNote)) {
        // The note alone may use all but the caption line; alongside other parts it gets
        // BaseHeight / 3 * 2, divided first, so 300 and 301 both give 200.
        RenderNote(FCalendarLive->QuickNote, FNoteBitmap.get(), BaseHeight - LineHeight);
        B = FNoteBitmap->Height() + LineHeight + 2 * PixBorderWidth + std::abs(PixShadowDY);
        if (FPaintEmpty)
            B = PixHeight;
    } else if (Has(vspQNote))
        RenderNote(FCalendarLive->QuickNote, FNoteBitmap.get(), BaseHeight / 3 * 2);
    // A zero or negative height paints nothing, not even the border.
    if (B < 1)
        return;
    const TRect R = Rect(0, 0, PixWidth, std::min(B, PixHeight));
    // Placeholder painting shows a crossed box instead of fill and picture.
    if (Flags & dpfPlaceholders)
        DrawCrossedBox(C, R);
    else
        PaintFillAndPicture(Bitmap, R, Flags, Key);
    PaintShadow(Bitmap, R);
    PaintBorder(Bitmap, R, Flags, Key);
}

void TXDCustomVScheduleItem::AddArea(const String& Hint, const String& Command, const String& Args, Integer Y)
{
    // The areas live in FCalendarLive and are cleared at the start of each PaintContent.
    auto* Area = static_cast<TXHitAreaItem*>(FCalendarLive->Areas()->Add());
    Area->SetHit(xhtCustom);
    Area->SetHint(Hint);
    Area->SetCommand(Command);
    Area->SetArgs(Args);
    const Integer X0 = PixBorderWidth + 4, T = (LineHeight - IconSize) / 2;
    // The area covers the icon-high band of the line, from past the border to BaseWidth, shifted
    // by PixLeft and PixTop into page coordinates.
    Area->SetRect(Rect(X0 + PixLeft, Y + T + PixTop, BaseWidth + PixLeft, Y + T + IconSize + PixTop));
}

Integer TXDCustomVScheduleItem::PaintDay(TBitmap* Bitmap, TBitmap* Band, TXVActiveDay* Day, Integer Y, bool OneDay)
{
    TCanvas* C = Bitmap->Canvas();
    const Integer B = PixBorderWidth, X0 = B + 4, T = (LineHeight - IconSize) / 2, Top = Y;
    // A day counts as today only while the today colour is set; its ink and frame then use that
    // colour.
    const bool Today = Day->Date == std::floor(Date()) && PaintTodayColor() != clNone;
    const TColor Ink = Today ? PaintTodayColor() : FCalendarColors->ColorByIndex(cciDay);
    const TXFilterKernel* Kernel = FPage ? FPage->Kernel() : nullptr;
    if (Band) {
        const TPoint P = LayerPixel(Bitmap, B, Y);
        DrawBitmapAlpha(Bitmap, Band, P.X, P.Y, Rect(0, 0, Band->Width(), Band->Height()), 128);
    }
    if (Day->Journal && !Day->Journal->Image()->IsEmpty())
        DrawImageObjectStretch(C, Rect(X0, Y + T, X0 + IconSize, Y + T + IconSize), Day->Journal->Image(), Kernel);
    String Format = FormatSettings.LongDateFormat;
    // The date always names the weekday: a long format "d. MMMM yyyy" becomes "dddd, d. MMMM
    // yyyy".
    if (Format.find(u"dddd") == String::npos)
        Format = u"dddd, " + Format;
    const String DateText = FormatDesignDate(Format, Day->Date, FormatSettings);
    PrepareFont(C);
    DrawDayText(C, X0 + IconSize + 2, Y + T, DateText, Ink);
    AddArea(DateText, u"calendar_day", DayArgs(Day->Date), Y);
    Y += LineHeight;
    // Only holiday events get a line; other events are skipped.
    for (TXVActiveEventObject* E : *Day->Events()) {
        auto* Holiday = DynamicCast<TXVHolidayObject>(E->Event);
        if (!Holiday)
            continue;
        // Stops before a line that would reach BaseHeight.
        if (Y + LineHeight >= BaseHeight)
            break;
        if (!Holiday->Image()->IsEmpty())
            DrawImageObjectStretch(C, Rect(X0, Y + T, X0 + IconSize, Y + T + IconSize), Holiday->Image(), Kernel);
        // The clip keeps a long summary inside its own line.
        C->SetClipRect(Rect(0, Y, BaseWidth, Y + LineHeight));
        PrepareFont(C);
        DrawDayText(C, X0 + IconSize + 2, Y + T, Holiday->Summary(), Ink);
        C->ResetClip();
        AddArea(Holiday->Summary(), u"calendar_holiday", DayArgs(Day->Date), Y);
        Y += LineHeight;
    }
    // The journal note gets the height that is left, BaseHeight + B - Y, and is drawn with
    // NotesAlpha.
    if (Y + LineHeight < BaseHeight && Day->Journal) {
        TOwnedPtr<TBitmap> Note(MakeOwned<TBitmap>());
        RenderNote(Day->Journal, Note.get(), BaseHeight + B - Y);
        const Integer H = std::min(Note->Height(), BaseHeight);
        if (H > 0) {
            const TPoint P = LayerPixel(Bitmap, B, Y);
            DrawBitmapAlpha(Bitmap, Note.get(), P.X, P.Y, Rect(0, 0, Note->Width(), H), FNotesAlpha);
            Y += H;
        }
    }
    // A single day reaches the item's bottom, so its frame is the whole box.
    if (OneDay)
        Y = B + BaseHeight;
    if (!Today) {
        // Other days are outlined in black: a single day as a full rectangle, a listed day by its
        // left, bottom and right edges up to Top-1, its top being the bottom edge of the day
        // above.
        if (OneDay)
            DrawFrameRect(C, Rect(0, Top, PixWidth, Y), 0);
        else
            DrawFrameLine(C, { Point(0, Top), Point(0, Y), Point(PixWidth - 1, Y), Point(PixWidth - 1, Top - 1) }, 0);
    } else {
        const TColor Shadow = FCalendarColors->ColorByIndex(cciDayShadow);
        // Today gets a shadow outline offset by PixDayShadow when both are set, then an outline in
        // the today colour.
        if (PixDayShadow > 0 && Shadow != clNone)
            DrawFrameRect(C, Rect(PixDayShadow, Top + PixDayShadow, PixWidth + PixDayShadow, Y + PixDayShadow),
                SafeColor(Shadow));
        DrawFrameRect(C, Rect(0, Top, PixWidth, Y), SafeColor(PaintTodayColor()));
    }
    return Y;
}

void TXDCustomVScheduleItem::PaintContent(TBitmap* Bitmap, const TRect&, Cardinal, TColor)
{
    // Without both months nothing is drawn, and the areas of the last paint stay.
    if (!FCalendarLive->ActiveMonth || !FCalendarLive->NextActiveMonth)
        return;
    FCalendarLive->Areas()->Clear();
    TCanvas* C = Bitmap->Canvas();
    PrepareFont(C);
    const Integer B = PixBorderWidth, X0 = B + 4, T = (LineHeight - IconSize) / 2;
    TOwnedPtr<TBitmap> Band;
    // The band exists only with a background colour and a size DesignBitmapFits accepts; days are
    // drawn without it otherwise.
    if (FCalendarColors->BgColor() != clNone && DesignBitmapFits(BaseWidth, LineHeight) && BaseWidth > 0) {
        Band = MakeOwned<TBitmap>();
        Band->SetPixelFormat(pf32bit);
        Band->SetSize(BaseWidth, LineHeight);
        Band->Fill(SafeColor(FCalendarColors->BgColor()));
    }
    Integer Y = B;
    if (Has(vspQNote) && FCalendarLive->QuickNote) {
        const Integer Top = Y;
        if (Band) {
            const TPoint P = LayerPixel(Bitmap, B, Y);
            DrawBitmapAlpha(Bitmap, Band.get(), P.X, P.Y, Rect(0, 0, Band->Width(), Band->Height()), 128);
        }
        const String Caption = Lg()->GetWord(2164315818u);
        DrawDayText(C, X0, Y + T, Caption, FCalendarColors->TodayColor());
        AddArea(Caption, u"quick_note", {}, Y);
        Y += LineHeight;
        if (FNoteBitmap->Width() > 0) {
            const TPoint P = LayerPixel(Bitmap, B, Y);
            DrawBitmapAlpha(Bitmap, FNoteBitmap.get(), P.X, P.Y,
                Rect(0, 0, FNoteBitmap->Width(), FNoteBitmap->Height()), FNotesAlpha);
            Y += FNoteBitmap->Height();
            // The frame reaches the item's bottom when PaintEmpty is set and the note is the only
            // part, matching the box PaintBackground drew.
            const Integer Bottom = FPaintEmpty && FVScheduleParts == SchedulePart(vspQNote) ? PixHeight : Y;
            DrawFrameRect(C, Rect(0, Top, PixWidth, Bottom), 0);
        }
    }
    // Journals lists days from ScheduleDay onward; Journal alone shows that one day.
    const bool Many = Has(vspJournals);
    if (!Many && !Has(vspJournal))
        return;
    TXVActiveMonth* Month = FCalendarLive->ActiveMonth;
    bool UsedNext = false;
    TDateTime Day = ScheduleDay;
    bool First = true;
    while (Y + LineHeight < BaseHeight) {
        Word DY = 0, DM = 0, DD = 0;
        DecodeDate(Day, DY, DM, DD);
        if (DM != Month->Month || DY != Month->Year) {
            // The list runs into the next month once, never beyond it.
            if (UsedNext || !Many)
                break;
            Month = FCalendarLive->NextActiveMonth;
            UsedNext = true;
            // The list also ends when the date matches neither month, such as a ScheduleDay two
            // months past ActiveMonth.
            if (DM != Month->Month || DY != Month->Year)
                break;
        }
        TXVActiveDay* Active = Month->Days(DD);
        const bool Empty = !Active->Journal && Active->Events()->Count() == 0;
        // In a list, days with neither journal nor events are skipped, but the first day is always
        // drawn.
        if (!(Many && Empty && !First))
            Y = PaintDay(Bitmap, Band.get(), Active, Y, !Many);
        First = false;
        if (!Many)
            break;
        Day += 1;
    }
}

void TXDCustomVScheduleItem::CollectHitAreas(TXAreaCollection* Areas)
{
    Areas->Clear();
    // Areas is emptied first, so it ends up with this item's areas from the last paint only.
    FCalendarLive->AppendAreas(0, Areas);
}

void TXDCustomVScheduleItem::CopyFrom(TXDesignItem* Source)
{
    if (auto* Other = DynamicCast<TXDCustomVScheduleItem>(Source)) {
        // The fields are copied directly, without calling LookChanged; the base class copy
        // follows.
        FVScheduleType = Other->FVScheduleType;
        FVScheduleParts = Other->FVScheduleParts;
        FWDay = Other->FWDay;
        FNotesAlpha = Other->FNotesAlpha;
        FPaintEmpty = Other->FPaintEmpty;
    }
    inherited::CopyFrom(Source);
}

// ---- TXDRichTextItem ----

void TXDRichTextItem::Init()
{
    inherited::Init();
    FMetafile = MakeOwned<TMetafile>();
}

void TXDRichTextItem::SetStrProp(Integer Index, const String& Value)
{
    if (Index != 150)
        return inherited::SetStrProp(Index, Value);
    FText = Value;
    // Any text, even the same, calls GeometryChanged(true); the metafile is rendered again only at
    // the next Scale.
    GeometryChanged(true);
}

String TXDRichTextItem::GetStrProp(Integer Index) const
{
    return Index == 150 ? FText : inherited::GetStrProp(Index);
}

void TXDRichTextItem::Scale(Integer DPI, Integer ImageDPI)
{
    inherited::Scale(DPI, ImageDPI);
    // RenderedHeight is the height the rich text takes at BaseWidth, or 0 for empty text.
    RenderedHeight = FText.empty() ? 0 : RenderRichTextToMetafile(FText, FMetafile.get(), BaseWidth, { 2, 6, 0, 6 });
}

void TXDRichTextItem::PaintBackground(TBitmap* Bitmap, const TRect&, Cardinal Flags, TColor Key)
{
    // The box is twice the border plus the text plus the shadow offset, summed in Int64 and capped
    // at PixHeight: border 2, text 80 and shadow 3 give 87.
    const TRect R = Rect(0, 0, PixWidth,
        std::min<Int64>(PixHeight, 2 * Int64(PixBorderWidth) + RenderedHeight + std::abs(PixShadowDY)));
    if (Flags & dpfPlaceholders)
        DrawCrossedBox(Bitmap->Canvas(), R);
    else
        PaintFillAndPicture(Bitmap, R, Flags, Key);
    PaintShadow(Bitmap, R);
    PaintBorder(Bitmap, R, Flags, Key);
}

void TXDRichTextItem::PaintContent(TBitmap* Bitmap, const TRect&, Cardinal, TColor)
{
    // Drawn at the metafile's own size, inset by the border width.
    if (RenderedHeight > 0)
        FMetafile->Draw(Bitmap,
            LayerPixels(Bitmap,
                Rect(PixBorderWidth, PixBorderWidth, PixBorderWidth + FMetafile->Width(),
                    PixBorderWidth + FMetafile->Height())));
}

void TXDRichTextItem::CopyFrom(TXDesignItem* Source)
{
    if (auto* Other = DynamicCast<TXDRichTextItem>(Source)) {
        FText = Other->FText;
        // The copy starts with an empty metafile and RenderedHeight 0, so it draws nothing until
        // its next Scale renders FText.
        FMetafile = MakeOwned<TMetafile>();
        RenderedHeight = 0;
    }
    inherited::CopyFrom(Source);
}
