/*
 * Edits a set of calendar colours: each colour index has a coloured cell and a radio button,
 * grouped under three dividers, and one shared picker edits whichever button is checked. The frame
 * works on its own copy, FColors, filled by SetColors; a picker change writes into that copy and
 * reports through OnColorChanged. It reports either those colours or the default colours when the
 * "use default" box is ticked. The dialog passes its colours into the frame in LoadFormData and
 * takes them back in SaveFormData only when the result is 1. Colour files are read and written as
 * object text in UTF-8, and a smaller frame and dialog edit a single background and text pair in
 * the same way.
 */
#include "lumeno/dialogs/XCalendarColorsD.h"
#include "framework/core/XCore.ComponentText.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XSpark.App.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/graphics/XGraphicCtrls.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Colors.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "lumeno/dialogs/XFoto.Dlgs.Layout.h"
#include "lumeno/dialogs/XFoto.Dlgs.Words.h"
#include "platform/rtl/SafeSave.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/Dialogs.h"
#include <algorithm>
#include <string>

X_REGISTER_CLASS(TXCalendarColorsFre)
X_REGISTER_CLASS(TXCalendarColorsDialog)
X_REGISTER_CLASS(TXDoubleColorFre)
X_REGISTER_CLASS(TXDoubleColorDialog)

namespace FW = FotoDlgWords;
using FotoDlgLayout::Place;

namespace {

// The design at 96 dpi.
constexpr Integer ColFrameWidth = 470;
// Sizes in pixels at 96 dpi. The button column ends at 52 + 140 = 192, left of the picker at 210.
constexpr Integer ColGroupLeft = 6, ColGroupTop = 6;
constexpr Integer ColRowLeft = 14, ColCellWidth = 30, ColCellHeight = 18, ColButtonLeft = 52, ColButtonWidth = 140;
constexpr Integer ColDividerHeight = 20, ColRowHeight = 22;
constexpr Integer ColPickerLeft = 210, ColPickerWidth = 240, ColPickerHeight = 105;
// The default switch's row: the controls below it move by this much.
constexpr Integer ColDefaultRow = 24;

// The three groups: divider word and the colours under it.
struct ColTColorGroup {
    // A word id for the divider's caption, then a run of Count colour indices starting at First.
    Cardinal Divider;
    Integer First, Count;
};
// The runs follow one another: 4 background rows from cciBg, 5 text rows from cciDay and 2 more
// from cciDayShadow. That makes 11 rows, one for each entry in ColButtonWords and ColButtonNames.
constexpr ColTColorGroup ColColorGroups[3] = { { FW::wBackgroundColors, cciBg, 4 }, { FW::wTextColors, cciDay, 5 },
    { FW::wOtherColors, cciDayShadow, 2 } };
// One caption per colour index. The day words appear twice, once for the background rows and once
// for the text rows; the divider above each group tells them apart.
constexpr Cardinal ColButtonWords[cciCount] = { FW::wWorkDays, FW::wSaturday, FW::wSunday, FW::wHoliday, FW::wWorkDays,
    FW::wSaturday, FW::wSunday, FW::wHoliday, FW::wToday, FW::wShadow, FW::wGrid };
constexpr const char16_t* ColButtonNames[cciCount] = { u"BgColBtn", u"SaturdayBgColBtn", u"SundayBgColBtn",
    u"HolidayBgColBtn", u"DayColBtn", u"SaturdayColBtn", u"SundayColBtn", u"HolidayColBtn", u"TodayColBtn",
    u"DayShadowColBtn", u"GridColBtn" };

// Scales a 96-dpi size to the screen. For example, 24 at 144 dpi gives 24 * 144 / 96 = 36, and
// with no Screen the value comes back unchanged.
Integer Scaled(Integer Value)
{
    return MulDiv(Value, Screen ? Screen->PixelsPerInch() : 96, 96);
}

String ColorFilter()
{
    return LgWord(FW::wColorFiles) + u" (*.dcl)|*.dcl";
}

}

// Returns false and leaves Colors untouched when the file can't be opened or read, is over
// MaxColorFileSize, or its text doesn't load.
bool LoadCalendarColorsFile(const String& FileName, TXCalendarColors* Colors)
{
    ClearXError();
    std::string Bytes;
    const bool Read = XGuarded(xecReadFailed, false, [&] {
        TOwnedPtr<TFileStream> File(New<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite));
        // Judged before a byte is read: a colour file is a few hundred bytes.
        if (File->Size() > MaxColorFileSize) {
            SetXError(xecReadFailed, 0, u"The colour file is too large", false);
            return false;
        }
        Bytes.resize(size_t(File->Size()));
        // An empty file skips ReadBuffer and goes on to parse empty text.
        if (!Bytes.empty())
            File->ReadBuffer(Bytes.data(), Int64(Bytes.size()));
        return true;
    });
    if (!Read) {
        SetXErrorOnce(xecReadFailed, 0, {}, false);
        return false;
    }
    // Read into a copy, so a failure leaves the colours as they were.
    TOwnedPtr<TXCalendarColors> Loaded(New<TXCalendarColors>());
    // The copy starts from the current colours before the text is loaded into it, and it replaces
    // Colors only when loading succeeds.
    Loaded->Assign(Colors);
    if (!LoadObjectFromText(Loaded.get(), UTF8ToString(Bytes), nullptr, false))
        return false;
    Colors->Assign(Loaded.get());
    return true;
}

bool SaveCalendarColorsFile(const String& FileName, TXCalendarColors* Colors)
{
    String Text;
    // The object is turned into text first, so a failure here returns false without touching the
    // file.
    if (!SaveObjectToText(Colors, Text, true, false, nullptr))
        return false;
    // An exception while writing is turned into a false result under xecWriteFailed.
    return XGuarded(xecWriteFailed, false, [&] {
        const UTF8String Bytes = StringToUTF8(Text);
        SaveBytesToFileSafely(FileName, std::string_view(Bytes.data(), Bytes.size()));
        return true;
    });
}

// ---- calendar colours frame ----

void TXCalendarColorsFre::InitFrame()
{
    inherited::InitFrame();
    FColors.reset(New<TXCalendarColors>());
    FGroup = New<TXGroupBox>(this);
    FGroup->SetParent(this);
    FDefaultChk = New<TXCheckBox>(this);
    FDefaultChk->SetBounds(ColRowLeft, 20, 260, 17);
    FDefaultChk->SetParent(FGroup);
    FDefaultChk->OnClick = [this](TObject* Sender) { DefaultChkClick(Sender); };
    // Rows start below the default box at 20 + 24 = 44. Each group adds 20 for its divider and 22
    // per row: 44 + 20 + 88 = 152, then 152 + 20 + 110 = 282, then 282 + 20 + 44 = 346.
    Integer Top = 20 + ColDefaultRow;
    for (size_t G = 0; G < 3; ++G) {
        auto* Divider = New<TLabel>(this);
        Divider->SetBounds(ColRowLeft, Top + 2, 180, 15);
        Divider->Font()->SetStyle(StyleBit(fsBold));
        Divider->SetParent(FGroup);
        FDividers[G] = Divider;
        Top += ColDividerHeight;
        for (Integer I = ColColorGroups[G].First; I < ColColorGroups[G].First + ColColorGroups[G].Count; ++I) {
            auto* Cell = New<TXColorCell>(this);
            Cell->SetBounds(ColRowLeft, Top, ColCellWidth, ColCellHeight);
            Cell->SetBevelStyle(bvLowered);
            // The tag holds the colour index; ColorBoxClick uses it to find the matching radio
            // button.
            Cell->SetTag(I);
            Cell->SetParent(FGroup);
            Cell->OnClick = [this](TObject* Sender) { ColorBoxClick(Sender); };
            FCells[size_t(I)] = Cell;
            auto* Button = New<TXRadioButton>(this);
            Button->SetName(ColButtonNames[I]);
            Button->SetBounds(ColButtonLeft, Top, ColButtonWidth, ColCellHeight);
            Button->SetTag(I);
            Button->SetParent(FGroup);
            Button->OnClick = [this](TObject* Sender) { ColorBtnClick(Sender); };
            FButtons[size_t(I)] = Button;
            Top += ColRowHeight;
        }
    }
    FColorPicker = New<TXColorPicker>(this);
    // The picker's top, 20 + 24 + 20 = 64, lines up with the first colour row.
    FColorPicker->SetBounds(ColPickerLeft, 20 + ColDefaultRow + ColDividerHeight, ColPickerWidth, ColPickerHeight);
    FColorPicker->SetParent(FGroup);
    FColorPicker->OnChange = [this](TObject* Sender) { ColorPickerChange(Sender); };
    // With Top at 346 the group is 354 high and the frame 6 + 354 + 6 = 366.
    const Integer GroupHeight = Top + 8;
    FGroup->SetBounds(ColGroupLeft, ColGroupTop, ColFrameWidth - 2 * ColGroupLeft, GroupHeight);
    SetBounds(0, 0, ColFrameWidth, ColGroupTop + GroupHeight + 6);
    FOpenDlg = New<TOpenDialog>(this);
    FSaveDlg = New<TSaveDialog>(this);
    TOpenOptions Options = FSaveDlg->Options();
    // Saving over an existing file asks the user first.
    Options.Include(ofOverwritePrompt);
    FSaveDlg->SetOptions(Options);
    FSaveDlg->SetDefaultExt(u"dcl");
    // One button starts checked, so Selected points at a real choice from the start.
    FButtons[0]->SetChecked(true);
}

void TXCalendarColorsFre::FrameResized()
{
    inherited::FrameResized();
    FitWidth();
}

void TXCalendarColorsFre::FitWidth()
{
    // FFitting stops re-entry, since the widths set below resize the frame, which calls FitWidth
    // again.
    if (FFitting || !FGroup || !FColorPicker)
        return;
    FFitting = true;
    const Integer DesignedGroup = ScaleToDPI(ColFrameWidth - 2 * ColGroupLeft);
    const Integer RightMargin = DesignedGroup - ScaleToDPI(ColPickerLeft + ColPickerWidth);
    const Integer LeastPicker = ScaleToDPI(ColPickerWidth / 2);
    // Twice: a scroll bar the frame shows or hides changes its client.
    for (Integer Pass = 0; Pass < 2; ++Pass) {
        // Room is the client width less the group's left margin on both sides. Unscaled, a
        // 400-wide client gives 388; the picker gets 388 - 210 - 8 = 170, within its 120..240
        // range, and the group becomes 210 + 170 + 8 = 388 wide.
        const Integer Room = ClientWidth() - 2 * FGroup->Left();
        if (Room <= 0)
            break;
        const Integer Picker =
            std::clamp(Room - FColorPicker->Left() - RightMargin, LeastPicker, ScaleToDPI(ColPickerWidth));
        FColorPicker->SetWidth(Picker);
        FGroup->SetWidth(FColorPicker->Left() + Picker + RightMargin);
    }
    FFitting = false;
}

void TXCalendarColorsFre::LanguageChanged()
{
    inherited::LanguageChanged();
    // Captions arrive before InitFrame has built the controls, when FGroup is still null.
    if (!FGroup)
        return;
    for (size_t G = 0; G < 3; ++G)
        FDividers[G]->SetCaption(LgWord(ColColorGroups[G].Divider));
    for (Integer I = 0; I < cciCount; ++I)
        FButtons[size_t(I)]->SetCaption(LgWord(ColButtonWords[I]));
    FDefaultChk->SetCaption(LgWord(FW::wUseDefaultColors));
    FOpenDlg->SetFilter(ColorFilter());
    FSaveDlg->SetFilter(ColorFilter());
}

void TXCalendarColorsFre::SetColors(TXCalendarColors* Colors)
{
    FColors->Assign(Colors);
    ShowColors();
}

void TXCalendarColorsFre::ShowColors()
{
    for (Integer I = 0; I < cciCount; ++I)
        FCells[size_t(I)]->SetBgColor(FColors->ColorByIndex(I));
    // With a null sender, ColorBtnClick just sets the picker to the colour of the checked button.
    ColorBtnClick(nullptr);
}

Integer TXCalendarColorsFre::Selected() const
{
    for (Integer I = 0; I < cciCount; ++I)
        if (FButtons[size_t(I)]->Checked())
            return I;
    // Falls back to index 0 when no button is checked.
    return 0;
}

void TXCalendarColorsFre::Select(Integer Index)
{
    if (Index >= 0 && Index < cciCount)
        FButtons[size_t(Index)]->SetChecked(true);
}

bool TXCalendarColorsFre::ShowDefault() const
{
    return FDefaultChk->Visible();
}

void TXCalendarColorsFre::SetShowDefault(bool Value)
{
    if (FDefaultChk->Visible() == Value)
        return;
    // Every control whose top lies below the box moves by one scaled row, and the group and frame
    // grow or shrink with them. Hiding the box at 96 dpi moves the rows up 24 and takes the frame
    // from 366 to 342.
    const Integer Below = FDefaultChk->Top();
    FDefaultChk->SetVisible(Value);
    const Integer Shift = Value ? Scaled(ColDefaultRow) : -Scaled(ColDefaultRow);
    for (Integer I = 0; I < FGroup->ControlCount(); ++I) {
        TControl* Control = FGroup->Controls(I);
        if (Control != FDefaultChk && Control->Top() > Below)
            Control->SetTop(Control->Top() + Shift);
    }
    FGroup->SetHeight(FGroup->Height() + Shift);
    SetHeight(Height() + Shift);
}

void TXCalendarColorsFre::SetUseDefault(bool Value)
{
    // FShowing makes the click that SetChecked may raise return early; the explicit call
    // afterwards then sets enabling and reports the change exactly once.
    FShowing = true;
    FDefaultChk->SetChecked(Value);
    FShowing = false;
    DefaultChkClick(nullptr);
}

void TXCalendarColorsFre::ColorBoxClick(TObject* Sender)
{
    auto* Cell = DynamicCast<TControl>(Sender);
    if (!Cell)
        return;
    // The tag is clamped so a cell with a stray tag can't index past the array.
    TXRadioButton* Button = FButtons[size_t(std::clamp<NativeInt>(Cell->Tag(), 0, cciCount - 1))];
    Button->SetChecked(true);
    if (Button->CanFocus())
        Button->SetFocus();
    ColorBtnClick(Button);
}

void TXCalendarColorsFre::ColorBtnClick(TObject*)
{
    // FShowing keeps the picker's OnChange from writing the colour it is only being shown back
    // into FColors.
    FShowing = true;
    FColorPicker->SetColor(FColors->ColorByIndex(Selected()));
    FShowing = false;
}

void TXCalendarColorsFre::ColorPickerChange(TObject*)
{
    if (FShowing)
        return;
    const Integer I = Selected();
    FColors->SetColorByIndex(I, FColorPicker->Color());
    FCells[size_t(I)]->SetBgColor(FColors->ColorByIndex(I));
    ColorChanged();
}

void TXCalendarColorsFre::DefaultChkClick(TObject*)
{
    if (FShowing)
        return;
    // A ticked default box disables every cell, button and the picker, since the default colours
    // are reported in place of FColors.
    const bool Editable = !FDefaultChk->Checked();
    for (Integer I = 0; I < cciCount; ++I) {
        FCells[size_t(I)]->SetEnabled(Editable);
        FButtons[size_t(I)]->SetEnabled(Editable);
    }
    FColorPicker->SetEnabled(Editable);
    ColorChanged();
}

void TXCalendarColorsFre::ColorChanged()
{
    if (!OnColorChanged)
        return;
    const bool Default = FDefaultChk->Checked();
    // The default colours are reported only when the box is ticked and a default set has been
    // given; otherwise the frame's own copy is.
    TXCalendarColors* Shown = Default && FDefaultColors ? FDefaultColors : FColors.get();
    const TXCalendarColorsEvent Handler = OnColorChanged;
    Handler(this, Shown, Default);
}

void TXCalendarColorsFre::OpenColors()
{
    if (!FOpenDlg->Execute())
        return;
    // A failed load leaves FColors as it was, because LoadCalendarColorsFile writes only after
    // parsing succeeds.
    if (LoadCalendarColorsFile(FOpenDlg->FileName(), FColors.get())) {
        ShowColors();
        ColorChanged();
        return;
    }
    MessageBoxProc(LgWord(FW::wColorFileFailed), {}, IDI_HAND, 1, TXCmdOK::StaticClass());
}

void TXCalendarColorsFre::SaveColors()
{
    if (!FSaveDlg->Execute())
        return;
    // The file gets the colours the frame currently reports, which means the defaults when the box
    // is ticked.
    TXCalendarColors* Written = FDefaultChk->Checked() && FDefaultColors ? FDefaultColors : FColors.get();
    SaveCalendarColorsFile(FSaveDlg->FileName(), Written);
}

void TXCalendarColorsFre::WndProc(TMessage& Message)
{
    // Negative command ids from the button frame are handled here: -10 opens a colour file and -13
    // saves one. Any other negative id is still marked handled and ignored.
    if (Message.Msg == XM_CMDBUTTONRESULT && NativeInt(Message.WParam) < 0) {
        Message.Result = -1;
        const NativeInt Command = NativeInt(Message.WParam);
        TLifeWatch Watch(LifeMark());
        if (Command == -10)
            OpenColors();
        else if (Command == -13)
            SaveColors();
        return;
    }
    inherited::WndProc(Message);
}

// ---- calendar colours dialog ----

void TXCalendarColorsDialog::Create(TComponent* AOwner)
{
    // Both colour sets exist before the inherited Create runs, so nothing it calls can find them
    // null.
    FDefaultColors.reset(New<TXCalendarColors>());
    FCalendarColors.reset(New<TXCalendarColors>());
    inherited::Create(AOwner);
}

void TXCalendarColorsDialog::InitDialog()
{
    inherited::InitDialog();
    SetFrameClass(TXCalendarColorsFre::StaticClass());
    SetCommandFrameClass(TXCmdOKCancel::StaticClass());
}

void TXCalendarColorsDialog::CreateForm()
{
    // The command frame is chosen only before the form exists; FOptAllowFiles adds the open and
    // save buttons.
    if (!Form())
        SetCommandFrameClass(FOptAllowFiles ? TXCmdOpenSaveOKCancel::StaticClass() : TXCmdOKCancel::StaticClass());
    inherited::CreateForm();
}

void TXCalendarColorsDialog::LanguageChanged()
{
    SetDefaultCaption(LgWord(FW::wColorsCaption));
    inherited::LanguageChanged();
}

TXCalendarColorsFre* TXCalendarColorsDialog::Frame() const
{
    return DynamicCast<TXCalendarColorsFre>(ContentFrame());
}

void TXCalendarColorsDialog::LoadFormData()
{
    inherited::LoadFormData();
    TXCalendarColorsFre* F = Frame();
    if (!F)
        return;
    // The defaults and the handler are set first, because SetUseDefault runs DefaultChkClick,
    // which reads FDefaultColors and calls OnColorChanged.
    F->SetDefaultColors(FDefaultColors.get());
    F->OnColorChanged = OnColorChanged;
    F->SetShowDefault(FOptDefaultColors);
    F->SetColors(FCalendarColors.get());
    F->SetUseDefault(FUseDefaultColors);
}

void TXCalendarColorsDialog::SaveFormData()
{
    inherited::SaveFormData();
    TXCalendarColorsFre* F = Frame();
    // Only a result of 1 stores the colours and the box's state; any other answer keeps the
    // dialog's values.
    if (!F || LastResult() != 1)
        return;
    FCalendarColors->Assign(F->WorkColors());
    FUseDefaultColors = F->DefaultChk()->Checked();
}

// ---- two colours ----

void TXDoubleColorFre::InitFrame()
{
    inherited::InitFrame();
    FGroup = New<TXGroupBox>(this);
    // The group is 20 + 105 + 14 = 139 high, making the frame 6 + 139 + 6 = 151.
    FGroup->SetBounds(ColGroupLeft, ColGroupTop, 378, 20 + ColPickerHeight + 14);
    FGroup->SetParent(this);
    FBgColBox = New<TXColorCell>(this);
    FBgColBox->SetBounds(ColRowLeft, 24, ColCellWidth, ColCellHeight);
    FTextColBox = New<TXColorCell>(this);
    FTextColBox->SetBounds(ColRowLeft, 24 + ColRowHeight, ColCellWidth, ColCellHeight);
    FBgColBtn = New<TXRadioButton>(this);
    FBgColBtn->SetBounds(ColButtonLeft, 24, 90, ColCellHeight);
    FTextColBtn = New<TXRadioButton>(this);
    FTextColBtn->SetBounds(ColButtonLeft, 24 + ColRowHeight, 90, ColCellHeight);
    for (TXColorCell* Cell : { FBgColBox, FTextColBox }) {
        Cell->SetBevelStyle(bvLowered);
        Cell->SetParent(FGroup);
        Cell->OnClick = [this](TObject* Sender) { ColorBoxClick(Sender); };
    }
    for (TXRadioButton* Button : { FBgColBtn, FTextColBtn }) {
        Button->SetParent(FGroup);
        Button->OnClick = [this](TObject* Sender) { ColorBtnClick(Sender); };
    }
    FColorPicker = New<TXColorPicker>(this);
    FColorPicker->SetBounds(146, 20, ColPickerWidth - 12, ColPickerHeight);
    FColorPicker->SetParent(FGroup);
    FColorPicker->OnChange = [this](TObject* Sender) { ColorPickerChange(Sender); };
    SetBounds(0, 0, 390, FGroup->Top() + FGroup->Height() + 6);
    FBgColBtn->SetChecked(true);
}

void TXDoubleColorFre::LanguageChanged()
{
    inherited::LanguageChanged();
    if (!FGroup)
        return;
    FBgColBtn->SetCaption(LgWord(FW::wBackground));
    FTextColBtn->SetCaption(LgWord(FW::wText));
}

void TXDoubleColorFre::SetColors(TColor Bg, TColor Text)
{
    FBg = Bg;
    FText = Text;
    FBgColBox->SetBgColor(Bg);
    FTextColBox->SetBgColor(Text);
    ColorBtnClick(nullptr);
}

void TXDoubleColorFre::ColorBoxClick(TObject* Sender)
{
    // Any sender other than the text cell selects the background button.
    TXRadioButton* Button = Sender == FTextColBox ? FTextColBtn : FBgColBtn;
    Button->SetChecked(true);
    if (Button->CanFocus())
        Button->SetFocus();
    ColorBtnClick(Button);
}

void TXDoubleColorFre::ColorBtnClick(TObject*)
{
    FShowing = true;
    FColorPicker->SetColor(FTextColBtn->Checked() ? FText : FBg);
    FShowing = false;
}

void TXDoubleColorFre::ColorPickerChange(TObject*)
{
    if (FShowing)
        return;
    // The picked colour goes to whichever of the two is checked, and the matching cell shows it.
    if (FTextColBtn->Checked()) {
        FText = FColorPicker->Color();
        FTextColBox->SetBgColor(FText);
    } else {
        FBg = FColorPicker->Color();
        FBgColBox->SetBgColor(FBg);
    }
}

void TXDoubleColorDialog::InitDialog()
{
    inherited::InitDialog();
    SetFrameClass(TXDoubleColorFre::StaticClass());
    SetCommandFrameClass(TXCmdOKCancel::StaticClass());
}

void TXDoubleColorDialog::LanguageChanged()
{
    SetDefaultCaption(LgWord(FW::wColorsCaption));
    inherited::LanguageChanged();
}

TXDoubleColorFre* TXDoubleColorDialog::Frame() const
{
    return DynamicCast<TXDoubleColorFre>(ContentFrame());
}

void TXDoubleColorDialog::LoadFormData()
{
    inherited::LoadFormData();
    if (TXDoubleColorFre* F = Frame())
        F->SetColors(GetBgColor(), GetColor());
}

void TXDoubleColorDialog::SaveFormData()
{
    inherited::SaveFormData();
    TXDoubleColorFre* F = Frame();
    // FBg and FText reach the dialog only when the result is 1.
    if (!F || LastResult() != 1)
        return;
    SetBgColor(F->BgColor());
    SetColor(F->TextColor());
}
