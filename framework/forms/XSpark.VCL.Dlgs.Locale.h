// The locale dialog: the month and day names dates are formatted with
// (twelve long and short month names, seven long and short day names, the
// days' first letters) and the first day of the week, on two pages above a
// "Restore Defaults" / OK / Cancel bar:
//
//     auto* Dialog = New<TXLocaleDialog>(Owner);     // filled with the user's names
//     Dialog->Options()->SetShowLetterDay(false);
//     Dialog->Data()->Settings = Stored;
//     if (Dialog->ExecuteOK())
//         Stored = Dialog->Data()->Settings;
//
// Names are not checked: an empty name stays as typed.
#pragma once
#include "framework/core/XCore.Locale.h"
#include "framework/forms/XSpark.Dlgs.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include <array>
#include <map>
#include <vector>

class TLabel;
class TPageControl;
class TScrollBox;
class TTabSheet;
class TXEdit;
class TXComboBox;

// Which names the dialog offers: all of them after construction.
class TXLocaleDialogOptions : public XSpark::Dlgs::TXDialogData {
    X_CLASS(TXLocaleDialogOptions, XSpark::Dlgs::TXDialogData)
public:
    bool ShowLongMonth() const { return FShowLongMonth; }
    void SetShowLongMonth(bool Value) { FShowLongMonth = Value; }
    bool ShowShortMonth() const { return FShowShortMonth; }
    void SetShowShortMonth(bool Value) { FShowShortMonth = Value; }
    bool ShowLongDay() const { return FShowLongDay; }
    void SetShowLongDay(bool Value) { FShowLongDay = Value; }
    bool ShowShortDay() const { return FShowShortDay; }
    void SetShowShortDay(bool Value) { FShowShortDay = Value; }
    bool ShowLetterDay() const { return FShowLetterDay; }
    void SetShowLetterDay(bool Value) { FShowLetterDay = Value; }
    bool ShowWeekDay() const { return FShowWeekDay; }
    void SetShowWeekDay(bool Value) { FShowWeekDay = Value; }

private:
    bool FShowLongMonth = true;
    bool FShowShortMonth = true;
    bool FShowLongDay = true;
    bool FShowShortDay = true;
    bool FShowLetterDay = true;
    bool FShowWeekDay = true;
};

// The record the dialog edits. The generic dialog makes its data as a
// component, so the record travels inside one; the frame reads and writes
// the record itself.
class TXLocaleDialogData : public XSpark::Dlgs::TXDialogData {
    X_CLASS(TXLocaleDialogData, XSpark::Dlgs::TXDialogData)
public:
    TXFormatSettings Settings;
};

// The dialog's content: the month page and the day page. Pages and columns
// the options leave out are hidden or moved to PageControl2, which never
// shows.
class TXLocaleFrm : public TXCustomFrame,
                    public IXOptionsReader<TXLocaleDialogOptions*>,
                    public IXDataReader<TXFormatSettings*>,
                    public IXDataWriter<TXFormatSettings*> {
    X_CLASS(TXLocaleFrm, TXCustomFrame)
    X_INTERFACES(TXLocaleFrm, IXOptionsReader<TXLocaleDialogOptions*>, IXDataReader<TXFormatSettings*>,
        IXDataWriter<TXFormatSettings*>)
    X_FORWARD_IINTERFACE(TXCustomFrame)
public:
    // 416 x 381 at 96 dpi, the month page active.
    void InitFrame() override;
    // Page, column and row captions; the first-day box refilled (Monday
    // first), keeping its choice.
    void LanguageChanged() override;

    // IXOptionsReader
    void ReadOptions(TXLocaleDialogOptions* Options) override { ApplyOptions(Options); }
    // IXDataReader
    void ReadData(TXFormatSettings* Settings) override { ApplyData(*Settings); }
    // IXDataWriter
    void WriteData(TXFormatSettings* Settings) override;

    void ApplyOptions(const TXLocaleDialogOptions* Options);
    void ApplyData(const TXFormatSettings& Settings);
    // Restore defaults (-35) shows the user's locale names; anything else
    // goes to the frame's observers.
    void ProcessAction(IXNotification* Notification) override;
    void ScaleToScreen() override;

    TPageControl* PageControl1() const { return FPageControl1; }
    TPageControl* PageControl2() const { return FPageControl2; }
    TTabSheet* MonthTab() const { return FMonthTab; }
    TTabSheet* DayTab() const { return FDayTab; }
    TLabel* LongMonthLabel() const { return FLongMonthLabel; }
    TLabel* ShortMonthLabel() const { return FShortMonthLabel; }
    TLabel* LongDayLabel() const { return FLongDayLabel; }
    TLabel* ShortDayLabel() const { return FShortDayLabel; }
    TLabel* LetterLabel() const { return FLetterLabel; }
    TLabel* WDayLabel() const { return FWDayLabel; }
    TLabel* MonthRowLabel(Integer Month) const { return FMonthRows[size_t(Month)]; }
    TLabel* DayRowLabel(Integer Day) const { return FDayRows[size_t(Day)]; }
    // Index 0 is January or Monday.
    TXEdit* LMEdit(Integer Month) const { return FLM[size_t(Month)]; }
    TXEdit* SMEdit(Integer Month) const { return FSM[size_t(Month)]; }
    TXEdit* LDEdit(Integer Day) const { return FLD[size_t(Day)]; }
    TXEdit* SDEdit(Integer Day) const { return FSD[size_t(Day)]; }
    TXEdit* FLEdit(Integer Day) const { return FFL[size_t(Day)]; }
    TXComboBox* FirstDayBox() const { return FFirstDayBox; }

    // The scrolled area of each page, which holds its captions and edits.
    TScrollBox* MonthBox() const { return FMonthBox; }
    TScrollBox* DayBox() const { return FDayBox; }

private:
    TXEdit* NewEdit(TWinControl* Box, Integer Left, Integer Top, Integer Width);
    TLabel* NewLabel(TWinControl* Box, Integer Left, Integer Top);
    // A page shorter than its rows scrolls; its edit columns then narrow
    // by what the scroll bar takes, so the page never scrolls sideways.
    TScrollBox* NewPageBox(TTabSheet* Page);
    void FitColumns(TScrollBox* Box);
    // The edits under a column's caption, and the column placed.
    std::vector<TXEdit*> ColumnEdits(TLabel* Caption) const;
    void PlaceColumn(TLabel* Caption, Integer Left, Integer Width);
    // Every control of a column: its caption and its edits.
    template<size_t N>
    static void ShowColumn(TLabel* Caption, const std::array<TXEdit*, N>& Edits, bool Visible);
    template<size_t N>
    static void MoveColumn(TLabel* Caption, const std::array<TXEdit*, N>& Edits, Integer Left);

    TPageControl* FPageControl1 = nullptr;
    TPageControl* FPageControl2 = nullptr;
    TTabSheet* FMonthTab = nullptr;
    TTabSheet* FDayTab = nullptr;
    TScrollBox* FMonthBox = nullptr;
    TScrollBox* FDayBox = nullptr;
    // Each column's caption: its place and width as designed (the options
    // and the screen's scale applied), taken before it was first narrowed.
    std::map<TLabel*, std::pair<Integer, Integer>> FDesignedColumns;
    bool FFitting = false;
    bool FAtScreenScale = false;
    TLabel* FLongMonthLabel = nullptr;
    TLabel* FShortMonthLabel = nullptr;
    TLabel* FLongDayLabel = nullptr;
    TLabel* FShortDayLabel = nullptr;
    TLabel* FLetterLabel = nullptr;
    TLabel* FWDayLabel = nullptr;
    std::array<TLabel*, 12> FMonthRows {};
    std::array<TLabel*, 7> FDayRows {};
    std::array<TXEdit*, 12> FLM {}, FSM {};
    std::array<TXEdit*, 7> FLD {}, FSD {}, FFL {};
    TXComboBox* FFirstDayBox = nullptr;
};

// The user's names in the record: the locale's, or nothing without one.
void GetUserLocaleSettings(TXFormatSettings& Settings);

template<class TControl>
class TXCustomLocaleDialog : public XSpark::Dlgs::TXFrameDialog<TXLocaleDialogOptions, TXLocaleDialogData, TControl> {
    using TBase = XSpark::Dlgs::TXFrameDialog<TXLocaleDialogOptions, TXLocaleDialogData, TControl>;
    X_CLASS_TEMPLATE(TXCustomLocaleDialog, TBase, u"TXCustomLocaleDialog<TControl>")
public:
    // The record starts as the user's locale names.
    void InitDialog() override
    {
        TBase::InitDialog();
        GetUserLocaleSettings(this->Data()->Settings);
    }
    // The content frame takes the record itself, not its holder.
    void ApplyData() override
    {
        TBase::ApplyData();
        this->PassData(this->ContentFrame(), &this->Data()->Settings);
    }
    void ReadBackData() override
    {
        TBase::ReadBackData();
        this->TakeData(this->ContentFrame(), &this->Data()->Settings);
    }
};

class TXLocaleDialog : public TXCustomLocaleDialog<TWinControl> {
    X_CLASS(TXLocaleDialog, TXCustomLocaleDialog<TWinControl>)
public:
    // A plain custom form with the locale frame over the
    // defaults / OK / Cancel bar.
    void InitDialog() override;
    void LanguageChanged() override;
};
