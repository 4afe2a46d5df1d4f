// The calendar colour dialogs: the eleven colours of a month calendar, with
// an optional "Use default colors" switch and, optionally, colour files
// ("*.dcl", one TXCalendarColors object in the text form of objects); and
// the two-colour dialog (a background and a text colour).
//
//     auto* Dialog = New<TXCalendarColorsDialog>(Owner);
//     Dialog->CalendarColors()->Assign(Live);
//     Dialog->SetUseDefaultColors(UseDefault);
//     if (Dialog->Execute() == 1) Live->Assign(Dialog->CalendarColors());
#pragma once
#include "calendar_pages/XDesign.Gradients.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "framework/forms/XStdImageD.h"
#include <array>
#include <functional>

class TXGroupBox;
class TLabel;
class TXRadioButton;
class TXCheckBox;
class TXColorCell;
class TXColorPicker;
class TOpenDialog;
class TSaveDialog;

using TXCalendarColorsEvent = std::function<void(TObject* Sender, TXCalendarColors* Colors, bool Default)>;

// A colour file: larger ones are refused before they are read.
constexpr Int64 MaxColorFileSize = Int64(1) << 20;
// The colours of a ".dcl" file into Colors; false (44, or the file's error)
// and Colors unchanged when the file is too large, unreadable, not text of
// one TXCalendarColors.
bool LoadCalendarColorsFile(const String& FileName, TXCalendarColors* Colors);
// Colors in the text form of objects, replacing the file safely.
bool SaveCalendarColorsFile(const String& FileName, TXCalendarColors* Colors);

class TXCalendarColorsFre : public TXCustomFrame {
    X_CLASS(TXCalendarColorsFre, TXCustomFrame)
public:
    void InitFrame() override;

    // The working colours take Colors; the cells and picker follow.
    void SetColors(TXCalendarColors* Colors);
    TXCalendarColors* WorkColors() const { return FColors.get(); }
    TXCalendarColors* DefaultColors() const { return FDefaultColors; }
    void SetDefaultColors(TXCalendarColors* Value) { FDefaultColors = Value; }
    TXCalendarColorsEvent OnColorChanged;
    // Ticks the box; the colour controls greyed while it is ticked.
    void SetUseDefault(bool Value);
    // Shows or hides the box; the controls below move by 24 scaled pixels.
    void SetShowDefault(bool Value);
    bool ShowDefault() const;
    // The colour index whose radio button is ticked.
    Integer Selected() const;
    void Select(Integer Index);
    // Runs the open and save dialogs (-10, -13 of the command frame).
    void OpenColors();
    void SaveColors();

    TXColorCell* Cell(Integer Index) const { return FCells[size_t(Index)]; }
    TXRadioButton* Button(Integer Index) const { return FButtons[size_t(Index)]; }
    TXColorPicker* ColorPicker() const { return FColorPicker; }
    TXCheckBox* DefaultChk() const { return FDefaultChk; }
    TOpenDialog* OpenDlg() const { return FOpenDlg; }
    TSaveDialog* SaveDlg() const { return FSaveDlg; }

    void ColorBoxClick(TObject* Sender);
    void ColorBtnClick(TObject* Sender);
    void ColorPickerChange(TObject* Sender);
    void DefaultChkClick(TObject* Sender);
    void LanguageChanged() override;

protected:
    void WndProc(TMessage& Message) override;
    void FrameResized() override;

private:
    void ShowColors();
    void ColorChanged();
    // The group and the picker take the width the frame gets, down to a
    // least picker: a dialog shortened to the work area shows a vertical
    // scroll bar, which must not bring a sideways one.
    void FitWidth();
    TOwnedPtr<TXCalendarColors> FColors;
    TXCalendarColors* FDefaultColors = nullptr;
    TXGroupBox* FGroup = nullptr;
    std::array<TLabel*, 3> FDividers {};
    std::array<TXColorCell*, 11> FCells {};
    std::array<TXRadioButton*, 11> FButtons {};
    TXColorPicker* FColorPicker = nullptr;
    TXCheckBox* FDefaultChk = nullptr;
    TOpenDialog* FOpenDlg = nullptr;
    TSaveDialog* FSaveDlg = nullptr;
    bool FShowing = false;
    bool FFitting = false;
};

class TXCalendarColorsDialog : public TXCustomDialog {
    X_CLASS(TXCalendarColorsDialog, TXCustomDialog)
public:
    void Create(TComponent* AOwner) override;
    void InitDialog() override;
    void CreateForm() override;
    void LoadFormData() override;
    void SaveFormData() override;
    void LanguageChanged() override;

    TXCalendarColors* DefaultColors() const { return FDefaultColors.get(); }
    TXCalendarColors* CalendarColors() const { return FCalendarColors.get(); }
    bool UseDefaultColors() const { return FUseDefaultColors; }
    void SetUseDefaultColors(bool Value) { FUseDefaultColors = Value; }
    bool optDefaultColors() const { return FOptDefaultColors; }
    void SetoptDefaultColors(bool Value) { FOptDefaultColors = Value; }
    bool optAllowFiles() const { return FOptAllowFiles; }
    void SetoptAllowFiles(bool Value) { FOptAllowFiles = Value; }
    TXCalendarColorsEvent OnColorChanged;
    TXCalendarColorsFre* Frame() const;

private:
    TOwnedPtr<TXCalendarColors> FDefaultColors;
    TOwnedPtr<TXCalendarColors> FCalendarColors;
    bool FUseDefaultColors = false;
    bool FOptDefaultColors = false;
    bool FOptAllowFiles = false;
};

class TXDoubleColorFre : public TXCustomFrame {
    X_CLASS(TXDoubleColorFre, TXCustomFrame)
public:
    void InitFrame() override;
    void SetColors(TColor Bg, TColor Text);
    TColor BgColor() const { return FBg; }
    TColor TextColor() const { return FText; }
    TXColorCell* BgColBox() const { return FBgColBox; }
    TXColorCell* TextColBox() const { return FTextColBox; }
    TXRadioButton* BgColBtn() const { return FBgColBtn; }
    TXRadioButton* TextColBtn() const { return FTextColBtn; }
    TXColorPicker* ColorPicker() const { return FColorPicker; }
    void ColorBoxClick(TObject* Sender);
    void ColorBtnClick(TObject* Sender);
    void ColorPickerChange(TObject* Sender);
    void LanguageChanged() override;

private:
    bool FShowing = false;
    TColor FBg = clWhite;
    TColor FText = clBlack;
    TXGroupBox* FGroup = nullptr;
    TXColorCell* FBgColBox = nullptr;
    TXColorCell* FTextColBox = nullptr;
    TXRadioButton* FBgColBtn = nullptr;
    TXRadioButton* FTextColBtn = nullptr;
    TXColorPicker* FColorPicker = nullptr;
};

class TXDoubleColorDialog : public TXCustomDoubleColorDialog {
    X_CLASS(TXDoubleColorDialog, TXCustomDoubleColorDialog)
public:
    void InitDialog() override;
    void LoadFormData() override;
    void SaveFormData() override;
    void LanguageChanged() override;
    TXDoubleColorFre* Frame() const;
};
