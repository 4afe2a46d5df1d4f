/*
 * Builds the locale dialog's content in code, at 96-dpi places: two scrolled pages of edits for
 * month and day names, plus a first-day box. The options hide or shift columns, and can move a
 * whole page to the second page control, which never shows. The record fills the edits, and
 * WriteData reads them back into it. After ScaleToScreen, each page's columns are recorded at
 * their scaled places and narrowed in proportion when the page's box gets narrower. The
 * restore-defaults action refills the edits from the user's locale.
 */
#include "framework/forms/XSpark.VCL.Dlgs.Locale.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XActFrm.h"
#include "framework/forms/XSpark.VCL.Edits.h"
#include "framework/forms/XSpark.VCL.Forms.h"
#include "framework/graphics/XSpark.VCL.DateTime.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include <algorithm>

X_REGISTER_CLASS(TXLocaleDialogOptions)
X_REGISTER_CLASS(TXLocaleDialogData)
X_REGISTER_CLASS(TXLocaleFrm)
X_REGISTER_CLASS(TXLocaleDialog)

X_PUBLISHED(TXLocaleDialogOptions)
{
    X_PROP(ShowLongMonth, ShowLongMonth, SetShowLongMonth).Default(true);
    X_PROP(ShowShortMonth, ShowShortMonth, SetShowShortMonth).Default(true);
    X_PROP(ShowLongDay, ShowLongDay, SetShowLongDay).Default(true);
    X_PROP(ShowShortDay, ShowShortDay, SetShowShortDay).Default(true);
    X_PROP(ShowLetterDay, ShowLetterDay, SetShowLetterDay).Default(true);
    X_PROP(ShowWeekDay, ShowWeekDay, SetShowWeekDay).Default(true);
}

namespace {

namespace LocaleWords {
constexpr Cardinal Caption = 0x87003109;
constexpr Cardinal MonthNames = 0x87003101;
constexpr Cardinal DayNames = 0x87003102;
constexpr Cardinal LongMonthNames = 0x87003103;
constexpr Cardinal ShortMonthNames = 0x87003104;
constexpr Cardinal LongDayNames = 0x87003105;
constexpr Cardinal ShortDayNames = 0x87003106;
constexpr Cardinal FirstLetter = 0x87003107;
constexpr Cardinal FirstDayOfWeek = 0x87003108;
// Monday to Sunday.
constexpr Cardinal Days[7] = { 0x87003110, 0x87003111, 0x87003112, 0x87003113, 0x87003114, 0x87003115, 0x87003116 };
}

// This is the only action id ProcessAction handles itself; every other action goes to the
// inherited handler.
constexpr Integer RestoreDefaultsAction = -35;

// The design at 96 dpi: the edits' columns and rows.
constexpr Integer RowLabelLeft = 8;
constexpr Integer CaptionTop = 8;
constexpr Integer FirstRowTop = 28;
constexpr Integer RowStep = 25;
constexpr Integer EditHeight = 21;
constexpr Integer LongMonthLeft = 104, ShortMonthLeft = 252, MonthEditWidth = 140;
constexpr Integer LongDayLeft = 88, ShortDayLeft = 208, LetterLeft = 328, DayEditWidth = 116, LetterWidth = 40;

}

// Without a locale object the record is left as it was, so the caller keeps its own starting
// values.
void GetUserLocaleSettings(TXFormatSettings& Settings)
{
    if (TXQVLocale* Locale = QVLocale())
        Locale->GetUserFormatSettings(Settings);
}

// Edits and labels are owned by the frame and parented to the page's scroll box, so they scroll
// with it; every edit gets the same EditHeight.
TXEdit* TXLocaleFrm::NewEdit(TWinControl* Box, Integer Left, Integer Top, Integer Width)
{
    auto* Edit = New<TXEdit>(this);
    Edit->SetBounds(Left, Top, Width, EditHeight);
    Edit->SetParent(Box);
    return Edit;
}

TLabel* TXLocaleFrm::NewLabel(TWinControl* Box, Integer Left, Integer Top)
{
    auto* Label = New<TLabel>(this);
    Label->SetLeft(Left);
    Label->SetTop(Top);
    Label->SetParent(Box);
    return Label;
}

TScrollBox* TXLocaleFrm::NewPageBox(TTabSheet* Page)
{
    auto* Box = New<TScrollBox>(this);
    Box->SetBorderStyle(bsNone);
    Box->SetAlign(alClient);
    Box->SetParent(Page);
    // The lambda captures Box, so each page's resize refits that page's own columns; resizes
    // before ScaleToScreen are turned away by FitColumns.
    Box->OnResize = [this, Box](TObject*) { FitColumns(Box); };
    return Box;
}

// Scales each visible column's offset from the first column, and its width, by Num/Den. Den is the
// designed span and Num is the room, capped at Den so columns never grow past their design. At 96
// dpi the month page spans 104..392, so Den is 288. With a client 380 wide, Room is 380 - 8 - 104
// = 268. The short column then moves to 104 + MulDiv(148, 268, 288) = 242, with width MulDiv(140,
// 268, 288) = 130, ending at 372.
void TXLocaleFrm::FitColumns(TScrollBox* Box)
{
    // Places are taken once the frame is at the screen's scale.
    if (FFitting || !Box || !FAtScreenScale)
        return;
    // PlaceColumn can change whether the box shows a scroll bar and so change its size, which
    // calls back here through OnResize; the flag turns that inner call away.
    FFitting = true;
    std::vector<TLabel*> Columns;
    for (TLabel* Caption : Box == FMonthBox ? std::vector<TLabel*> { FLongMonthLabel, FShortMonthLabel }
                                            : std::vector<TLabel*> { FLongDayLabel, FShortDayLabel, FLetterLabel })
        if (Caption->Visible()) {
            Columns.push_back(Caption);
            // try_emplace records a column only the first time it is seen, so later calls keep
            // scaling from the design rather than from an already narrowed place.
            FDesignedColumns.try_emplace(Caption, Caption->Left(), ColumnEdits(Caption).front()->Width());
        }
    // Twice: the scroll bar the narrowing hides or shows changes the client.
    for (Integer Pass = 0; Pass < 2 && !Columns.empty(); ++Pass) {
        const Integer Start = FDesignedColumns[Columns.front()].first;
        const auto [LastLeft, LastWidth] = FDesignedColumns[Columns.back()];
        const Integer End = LastLeft + LastWidth;
        // The room right of the last column as designed stays.
        const Integer Room = Box->ClientWidth() - ScaleToDPI(RowLabelLeft) - Start;
        const Integer Designed = End - Start;
        if (Room <= 0 || Designed <= 0)
            break;
        const Integer Num = std::min(Room, Designed), Den = Designed;
        for (TLabel* Caption : Columns) {
            const auto [Left, Width] = FDesignedColumns[Caption];
            // The width floor is the smaller of the column's own width and the scaled letter
            // width, so a very narrow box shifts columns together instead of shrinking edits to
            // nothing.
            PlaceColumn(Caption, Start + MulDiv(Left - Start, Num, Den),
                std::max(MulDiv(Width, Num, Den), std::min(Width, ScaleToDPI(LetterWidth))));
        }
    }
    FFitting = false;
}

std::vector<TXEdit*> TXLocaleFrm::ColumnEdits(TLabel* Caption) const
{
    // Copies the fixed-size array into a vector, so columns of 12 or 7 edits share one return
    // type. A caption that is none of the first four counts as the letter column.
    const auto Of = [](const auto& Edits) { return std::vector<TXEdit*>(Edits.begin(), Edits.end()); };
    if (Caption == FLongMonthLabel)
        return Of(FLM);
    if (Caption == FShortMonthLabel)
        return Of(FSM);
    if (Caption == FLongDayLabel)
        return Of(FLD);
    if (Caption == FShortDayLabel)
        return Of(FSD);
    return Of(FFL);
}

void TXLocaleFrm::PlaceColumn(TLabel* Caption, Integer Left, Integer Width)
{
    Caption->SetLeft(Left);
    for (TXEdit* Edit : ColumnEdits(Caption))
        Edit->SetBounds(Left, Edit->Top(), Width, Edit->Height());
}

void TXLocaleFrm::ScaleToScreen()
{
    inherited::ScaleToScreen();
    // Set after the inherited scaling, so the places FitColumns records are already at the
    // screen's scale and not the 96-dpi design.
    FAtScreenScale = true;
    FitColumns(FMonthBox);
    FitColumns(FDayBox);
}

void TXLocaleFrm::InitFrame()
{
    inherited::InitFrame();
    // The page control sits 6 pixels inside each edge (6 + 404 + 6 = 416 wide, 6 + 369 + 6 = 381
    // high) and follows the frame through its anchors.
    SetBounds(0, 0, 416, 381);
    FPageControl1 = New<TPageControl>(this);
    FPageControl1->SetBounds(6, 6, 404, 369);
    FPageControl1->SetAnchors({ akLeft, akTop, akRight, akBottom });
    FPageControl1->SetParent(this);
    // Pages that are to disappear go here; it never shows.
    FPageControl2 = New<TPageControl>(this);
    FPageControl2->SetVisible(false);
    FPageControl2->SetBounds(0, 0, 40, 40);
    FPageControl2->SetParent(this);

    FMonthTab = New<TTabSheet>(this);
    FMonthTab->SetPageControl(FPageControl1);
    FMonthBox = NewPageBox(FMonthTab);
    FLongMonthLabel = NewLabel(FMonthBox, LongMonthLeft, CaptionTop);
    FShortMonthLabel = NewLabel(FMonthBox, ShortMonthLeft, CaptionTop);
    for (Integer M = 0; M < 12; ++M) {
        const Integer Top = FirstRowTop + M * RowStep;
        // Row captions sit 3 pixels below their edits' top; the twelfth row's edits start at 28 +
        // 11 * 25 = 303.
        FMonthRows[size_t(M)] = NewLabel(FMonthBox, RowLabelLeft, Top + 3);
        FLM[size_t(M)] = NewEdit(FMonthBox, LongMonthLeft, Top, MonthEditWidth);
        FSM[size_t(M)] = NewEdit(FMonthBox, ShortMonthLeft, Top, MonthEditWidth);
    }

    FDayTab = New<TTabSheet>(this);
    FDayTab->SetPageControl(FPageControl1);
    FDayBox = NewPageBox(FDayTab);
    FLongDayLabel = NewLabel(FDayBox, LongDayLeft, CaptionTop);
    FShortDayLabel = NewLabel(FDayBox, ShortDayLeft, CaptionTop);
    FLetterLabel = NewLabel(FDayBox, LetterLeft, CaptionTop);
    for (Integer D = 0; D < 7; ++D) {
        const Integer Top = FirstRowTop + D * RowStep;
        FDayRows[size_t(D)] = NewLabel(FDayBox, RowLabelLeft, Top + 3);
        FLD[size_t(D)] = NewEdit(FDayBox, LongDayLeft, Top, DayEditWidth);
        FSD[size_t(D)] = NewEdit(FDayBox, ShortDayLeft, Top, DayEditWidth);
        FFL[size_t(D)] = NewEdit(FDayBox, LetterLeft, Top, LetterWidth);
    }
    // Below the seventh day row, at 28 + 7 * 25 + 8 = 211. The box under its caption spans from
    // the row captions to the long day column's end: 88 + 116 - 8 = 196 wide.
    const Integer Below = FirstRowTop + 7 * RowStep + 8;
    FWDayLabel = NewLabel(FDayBox, RowLabelLeft, Below);
    FFirstDayBox = New<TXComboBox>(this);
    FFirstDayBox->SetStyle(csDropDownList);
    FFirstDayBox->SetBounds(RowLabelLeft, Below + 18, LongDayLeft + DayEditWidth - RowLabelLeft, EditHeight);
    FFirstDayBox->SetParent(FDayBox);

    FPageControl1->SetActivePage(FMonthTab);
}

void TXLocaleFrm::LanguageChanged()
{
    inherited::LanguageChanged();
    // This can be called before InitFrame has built the controls; nothing is captioned then.
    if (!FPageControl1)
        return;
    FMonthTab->SetCaption(LgWord(LocaleWords::MonthNames));
    FDayTab->SetCaption(LgWord(LocaleWords::DayNames));
    FLongMonthLabel->SetCaption(LgWord(LocaleWords::LongMonthNames));
    FShortMonthLabel->SetCaption(LgWord(LocaleWords::ShortMonthNames));
    FLongDayLabel->SetCaption(LgWord(LocaleWords::LongDayNames));
    FShortDayLabel->SetCaption(LgWord(LocaleWords::ShortDayNames));
    FLetterLabel->SetCaption(LgWord(LocaleWords::FirstLetter));
    FWDayLabel->SetCaption(LgWord(LocaleWords::FirstDayOfWeek));
    for (Integer M = 0; M < 12; ++M)
        FMonthRows[size_t(M)]->SetCaption(IntToStr(M + 1) + u". " + LgWord(XMonthWordIds[M]));
    // Clearing the items drops the selection, so the index is taken first and set again on the
    // refilled list, whose order stays Monday to Sunday.
    const Integer Chosen = FFirstDayBox->ItemIndex();
    FFirstDayBox->Items()->Clear();
    for (Integer D = 0; D < 7; ++D) {
        FDayRows[size_t(D)]->SetCaption(LgWord(LocaleWords::Days[D]));
        FFirstDayBox->Items()->Add(LgWord(LocaleWords::Days[D]));
    }
    FFirstDayBox->SetItemIndex(Chosen);
}

template<size_t N>
void TXLocaleFrm::ShowColumn(TLabel* Caption, const std::array<TXEdit*, N>& Edits, bool Visible)
{
    Caption->SetVisible(Visible);
    for (TXEdit* Edit : Edits)
        Edit->SetVisible(Visible);
}

template<size_t N>
void TXLocaleFrm::MoveColumn(TLabel* Caption, const std::array<TXEdit*, N>& Edits, Integer Left)
{
    Caption->SetLeft(Left);
    for (TXEdit* Edit : Edits)
        Edit->SetLeft(Left);
}

void TXLocaleFrm::ApplyOptions(const TXLocaleDialogOptions* Options)
{
    if (!Options || !FPageControl1)
        return;
    // The columns move from their designed places, not narrowed ones.
    for (const auto& [Caption, Place] : FDesignedColumns)
        PlaceColumn(Caption, Place.first, Place.second);
    // Clearing lets the next FitColumns record the places that these options leave.
    FDesignedColumns.clear();
    const bool LongMonth = Options->ShowLongMonth(), ShortMonth = Options->ShowShortMonth();
    if (!LongMonth && !ShortMonth)
        FMonthTab->SetPageControl(FPageControl2);
    else if (!LongMonth) {
        ShowColumn(FLongMonthLabel, FLM, false);
        MoveColumn(FShortMonthLabel, FSM, FLongMonthLabel->Left());
    } else if (!ShortMonth)
        ShowColumn(FShortMonthLabel, FSM, false);

    const bool LongDay = Options->ShowLongDay(), ShortDay = Options->ShowShortDay(), Letters = Options->ShowLetterDay(),
               WeekDay = Options->ShowWeekDay();
    if (!LongDay && !ShortDay && !Letters && !WeekDay) {
        FDayTab->SetPageControl(FPageControl2);
        return;
    }
    if (!WeekDay) {
        FWDayLabel->SetVisible(false);
        FFirstDayBox->SetVisible(false);
    }
    if (!LongDay) {
        ShowColumn(FLongDayLabel, FLD, false);
        // Taken before the move: the gap between the long and short columns, 208 - 88 = 120 at 96
        // dpi. The letter column also shifts left by this gap, from 328 to 208.
        const Integer Distance = FShortDayLabel->Left() - FLongDayLabel->Left();
        MoveColumn(FShortDayLabel, FSD, FLongDayLabel->Left());
        MoveColumn(FLetterLabel, FFL, FLetterLabel->Left() - Distance);
    }
    if (!ShortDay) {
        ShowColumn(FShortDayLabel, FSD, false);
        // Reads the short column's place after any long-day shift above, so with both name columns
        // off the letter column lands at 88 at 96 dpi.
        MoveColumn(FLetterLabel, FFL, FShortDayLabel->Left());
    }
    if (!Letters)
        ShowColumn(FLetterLabel, FFL, false);
}

void TXLocaleFrm::ApplyData(const TXFormatSettings& Settings)
{
    if (!FPageControl1)
        return;
    // Every edit is filled, hidden or not, so WriteData hands hidden names back as they were last
    // shown.
    for (size_t M = 0; M < 12; ++M) {
        FLM[M]->SetText(Settings.LongMonthNames[M]);
        FSM[M]->SetText(Settings.ShortMonthNames[M]);
    }
    for (size_t D = 0; D < 7; ++D) {
        FLD[D]->SetText(Settings.LongDayNames[D]);
        FSD[D]->SetText(Settings.ShortDayNames[D]);
        FFL[D]->SetText(Settings.UltraShortDayNames[D]);
    }
    // A day outside 1..7 selects nothing.
    FFirstDayBox->SetItemIndex(Settings.FirstDay - 1);
}

void TXLocaleFrm::WriteData(TXFormatSettings* Settings)
{
    if (!Settings || !FPageControl1)
        return;
    for (size_t M = 0; M < 12; ++M) {
        Settings->LongMonthNames[M] = FLM[M]->Text();
        Settings->ShortMonthNames[M] = FSM[M]->Text();
    }
    for (size_t D = 0; D < 7; ++D) {
        Settings->LongDayNames[D] = FLD[D]->Text();
        Settings->ShortDayNames[D] = FSD[D]->Text();
        Settings->UltraShortDayNames[D] = FFL[D]->Text();
    }
    // Nothing chosen (the record's day was no day): the record keeps it
    // rather than taking day 0.
    if (FFirstDayBox->ItemIndex() >= 0)
        Settings->FirstDay = FFirstDayBox->ItemIndex() + 1;
}

void TXLocaleFrm::ProcessAction(IXNotification* Notification)
{
    auto* Action = Notification ? DynamicCast<TXActionAspect>(Notification->GetAspect()) : nullptr;
    if (Action && Action->ActionID == RestoreDefaultsAction) {
        // A fresh record, not the dialog's own: only the edits change, and the dialog's record
        // changes only when WriteData runs.
        TXFormatSettings Defaults;
        GetUserLocaleSettings(Defaults);
        ApplyData(Defaults);
        // Handled here, so this notification never reaches the inherited handler.
        return;
    }
    inherited::ProcessAction(Notification);
}

void TXLocaleDialog::InitDialog()
{
    inherited::InitDialog();
    // A plain custom form hosts the locale frame as content and the restore-defaults / OK / Cancel
    // frame as its action bar.
    SetFormClass(TXCustomForm::StaticClass());
    SetContentFrameClass(TXLocaleFrm::StaticClass());
    SetActionFrameClass(TXActRestoreDefaultsOKCancelFrm::StaticClass());
}

void TXLocaleDialog::LanguageChanged()
{
    inherited::LanguageChanged();
    // The dialog's caption is set on each language change, like the frame's captions.
    FormOptions()->SetCaption(LgWord(LocaleWords::Caption));
}
