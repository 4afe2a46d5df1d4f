#include "framework/forms/XSpark.VCL.Dlgs.Locale.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XActFrm.h"
#include "framework/forms/XSpark.VCL.Edits.h"
#include "framework/forms/XSpark.VCL.Forms.h"
#include "framework/graphics/XSpark.VCL.DateTime.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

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

void GetUserLocaleSettings(TXFormatSettings& Settings)
{
    if (TXQVLocale* Locale = QVLocale())
        Locale->GetUserFormatSettings(Settings);
}

TXEdit* TXLocaleFrm::NewEdit(TTabSheet* Page, Integer Left, Integer Top, Integer Width)
{
    auto* Edit = New<TXEdit>(this);
    Edit->SetBounds(Left, Top, Width, EditHeight);
    Edit->SetParent(Page);
    return Edit;
}

TLabel* TXLocaleFrm::NewLabel(TTabSheet* Page, Integer Left, Integer Top)
{
    auto* Label = New<TLabel>(this);
    Label->SetLeft(Left);
    Label->SetTop(Top);
    Label->SetParent(Page);
    return Label;
}

void TXLocaleFrm::InitFrame()
{
    inherited::InitFrame();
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
    FLongMonthLabel = NewLabel(FMonthTab, LongMonthLeft, CaptionTop);
    FShortMonthLabel = NewLabel(FMonthTab, ShortMonthLeft, CaptionTop);
    for (Integer M = 0; M < 12; ++M) {
        const Integer Top = FirstRowTop + M * RowStep;
        FMonthRows[size_t(M)] = NewLabel(FMonthTab, RowLabelLeft, Top + 3);
        FLM[size_t(M)] = NewEdit(FMonthTab, LongMonthLeft, Top, MonthEditWidth);
        FSM[size_t(M)] = NewEdit(FMonthTab, ShortMonthLeft, Top, MonthEditWidth);
    }

    FDayTab = New<TTabSheet>(this);
    FDayTab->SetPageControl(FPageControl1);
    FLongDayLabel = NewLabel(FDayTab, LongDayLeft, CaptionTop);
    FShortDayLabel = NewLabel(FDayTab, ShortDayLeft, CaptionTop);
    FLetterLabel = NewLabel(FDayTab, LetterLeft, CaptionTop);
    for (Integer D = 0; D < 7; ++D) {
        const Integer Top = FirstRowTop + D * RowStep;
        FDayRows[size_t(D)] = NewLabel(FDayTab, RowLabelLeft, Top + 3);
        FLD[size_t(D)] = NewEdit(FDayTab, LongDayLeft, Top, DayEditWidth);
        FSD[size_t(D)] = NewEdit(FDayTab, ShortDayLeft, Top, DayEditWidth);
        FFL[size_t(D)] = NewEdit(FDayTab, LetterLeft, Top, LetterWidth);
    }
    const Integer Below = FirstRowTop + 7 * RowStep + 8;
    FWDayLabel = NewLabel(FDayTab, RowLabelLeft, Below);
    FFirstDayBox = New<TXComboBox>(this);
    FFirstDayBox->SetStyle(csDropDownList);
    FFirstDayBox->SetBounds(RowLabelLeft, Below + 18, LongDayLeft + DayEditWidth - RowLabelLeft, EditHeight);
    FFirstDayBox->SetParent(FDayTab);

    FPageControl1->SetActivePage(FMonthTab);
}

void TXLocaleFrm::LanguageChanged()
{
    inherited::LanguageChanged();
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
        const Integer Distance = FShortDayLabel->Left() - FLongDayLabel->Left();
        MoveColumn(FShortDayLabel, FSD, FLongDayLabel->Left());
        MoveColumn(FLetterLabel, FFL, FLetterLabel->Left() - Distance);
    }
    if (!ShortDay) {
        ShowColumn(FShortDayLabel, FSD, false);
        MoveColumn(FLetterLabel, FFL, FShortDayLabel->Left());
    }
    if (!Letters)
        ShowColumn(FLetterLabel, FFL, false);
}

void TXLocaleFrm::ApplyData(const TXFormatSettings& Settings)
{
    if (!FPageControl1)
        return;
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
        TXFormatSettings Defaults;
        GetUserLocaleSettings(Defaults);
        ApplyData(Defaults);
        return;
    }
    inherited::ProcessAction(Notification);
}

void TXLocaleDialog::InitDialog()
{
    inherited::InitDialog();
    SetFormClass(TXCustomForm::StaticClass());
    SetContentFrameClass(TXLocaleFrm::StaticClass());
    SetActionFrameClass(TXActRestoreDefaultsOKCancelFrm::StaticClass());
}

void TXLocaleDialog::LanguageChanged()
{
    inherited::LanguageChanged();
    FormOptions()->SetCaption(LgWord(LocaleWords::Caption));
}
