// The calendar print dialog: the user picks a print template, a month and
// a year, the calendar's transparency, font and colours, sees the page in
// a preview and prints it.
//
//     Dialog->SetTemplates(PrintTemplates);
//     Dialog->SetFormatSettings(Ini->CalendarFormat());
//     Dialog->SetCalendarEngine(CalendarEngine);
//     BuildPageDefaults(Pack, ..., Dialog->Defaults(), ipStretch, 0xFFFFFF);
//     Dialog->MonthColor()->Assign(PrintDesign->prnMonthColors());   // and the other three
//     Dialog->Execute();
//     PrintDesign->prnMonthColors()->Assign(Dialog->MonthColor());   // whatever the result
#pragma once
#include "calendar_pages/XDesign.Defaults.h"
#include "calendar_pages/XDesign.Templates.h"
#include "framework/forms/XDlg.h"

class TPanel;
class TLabel;
class TEdit;
class TUpDown;
class TButton;
class TXTrackBar;
class TXMonthComboBox;
class TXITemplatePanelsBox;
class TXPagePreview;
class TXStoredPage;
class TXTemplatesBox;
class TXCalendarColorsDialog;
class TXCalendarColors;
class TXFormatSettingsObject;
class TXVActiveCalendarEngine;
class TPrintDialog;
class TFontDialog;

// The years the dialog shows; a typed year outside them is taken as the
// nearest one.
constexpr Integer PrintFirstYear = 1900;
constexpr Integer PrintLastYear = 9999;
// The resolution the page is printed at.
constexpr Integer PrintPageDPI = 600;

class TXFotoPrintDlg : public TXWinForm {
    X_CLASS(TXFotoPrintDlg, TXWinForm)
public:
    // The controls at 96 dpi, scaled to the screen; the current month and
    // year of the clock.
    void Create(TComponent* AOwner) override;
    void LanguageChanged() override;
    // The top row arranged for the new width.
    void Resize() override;

    // Keeps the arguments (borrowed), fills the colours dialog, the
    // transparency bar and the template box and selects TemplateIndex.
    void Setup(TXTemplatesBox* Templates, Integer TemplateIndex, TXDDefaultFontStyle* FontStyle,
        TXDDefaultAlpha* Transparency, TXDDefaultMonthColor* MonthColor, TXDDefaultMonthStyle* MonthStyle,
        bool UseDefaultColors, TXDDefaultList* Defaults, TXFormatSettingsObject* FormatSettings,
        TXVActiveCalendarEngine* CalendarEngine);
    // The preview's page takes the defaults and, unless UseDefault, the
    // month colour, then the month style, transparency and font; renders.
    void UpdatePreview(bool UseDefault);

    void TemplateBoxGroupsItemSelected(TObject* Sender);
    void MonthEditChange(TObject* Sender);
    void YearEditChange(TObject* Sender);
    void FontBtnClick(TObject* Sender);
    void ColorsBtnClick(TObject* Sender);
    void CalColorsDlgColorChanged(TObject* Sender, TXCalendarColors* Colors, bool Default);
    void TransparencyTrackChange(TObject* Sender);
    // Prints the preview's page when the print dialog is accepted; a
    // failure passes on once the button and cursor are back.
    void PrintBtnClick(TObject* Sender);

    // The shown month (1..12) and year (typed years kept in range).
    Word ShownMonth() const;
    Integer ShownYear() const;
    // The index of the selected template; -1 for none.
    Integer SelectedTemplate() const;

    TPanel* TopPanel() const { return FTopPanel; }
    TLabel* Label1() const { return FLabel1; }
    TXTrackBar* TransparencyTrack() const { return FTransparencyTrack; }
    TXMonthComboBox* MonthEdit() const { return FMonthEdit; }
    TEdit* YearEdit() const { return FYearEdit; }
    TUpDown* YearUpDown() const { return FYearUpDown; }
    TButton* FontBtn() const { return FFontBtn; }
    TButton* ColorsBtn() const { return FColorsBtn; }
    TButton* PrintBtn() const { return FPrintBtn; }
    TButton* CloseBtn() const { return FCloseBtn; }
    TPanel* LeftPanel() const { return FLeftPanel; }
    TXITemplatePanelsBox* TemplateBox() const { return FTemplateBox; }
    TPanel* PreviewPanel() const { return FPreviewPanel; }
    TXPagePreview* Preview() const { return FPreview; }
    TPrintDialog* PrintDlg() const { return FPrintDlg; }
    TFontDialog* FontDlg() const { return FFontDlg; }
    TXCalendarColorsDialog* CalColorsDlg() const { return FCalColorsDlg; }
    TXStoredPage* iPage() const { return FPage; }

private:
    // Day 1 of the shown month and year on the preview page's defaults.
    void ShowDate();
    // The top row in one line as designed, or its buttons in a second line
    // at the right where the form is too narrow for one.
    void ArrangeTopRow();

    TPanel* FTopPanel = nullptr;
    TLabel* FLabel1 = nullptr;
    TXTrackBar* FTransparencyTrack = nullptr;
    TXMonthComboBox* FMonthEdit = nullptr;
    TEdit* FYearEdit = nullptr;
    TUpDown* FYearUpDown = nullptr;
    TButton* FFontBtn = nullptr;
    TButton* FColorsBtn = nullptr;
    TButton* FPrintBtn = nullptr;
    TButton* FCloseBtn = nullptr;
    TPanel* FLeftPanel = nullptr;
    TXITemplatePanelsBox* FTemplateBox = nullptr;
    TPanel* FPreviewPanel = nullptr;
    TXPagePreview* FPreview = nullptr;
    TPrintDialog* FPrintDlg = nullptr;
    TFontDialog* FFontDlg = nullptr;
    TXCalendarColorsDialog* FCalColorsDlg = nullptr;
    TXStoredPage* FPage = nullptr;

    // Borrowed from the dialog component for one run.
    TXTemplatesBox* FTemplates = nullptr;
    TXTemplateThumbnailsInParts FTemplatePictures;
    TXDDefaultFontStyle* FFontStyle = nullptr;
    TXDDefaultAlpha* FTransparency = nullptr;
    TXDDefaultMonthColor* FMonthColor = nullptr;
    TXDDefaultMonthStyle* FMonthStyle = nullptr;
    TXDDefaultList* FDefaults = nullptr;
    TXFormatSettingsObject* FFormatSettings = nullptr;
    TXVActiveCalendarEngine* FCalendarEngine = nullptr;
};

class TXFotoPrintDialog : public TXCustomWinDialog {
    X_CLASS(TXFotoPrintDialog, TXCustomWinDialog)
public:
    void Create(TComponent* AOwner) override;
    void InitDialog() override;
    void LanguageChanged() override;
    // Sets the form up with the dialog's objects, then the modal run.
    Integer ShowModalForm() override;

    // The print templates; a freed box is forgotten.
    TXTemplatesBox* Templates() const { return FTemplates; }
    void SetTemplates(TXTemplatesBox* Value);
    // Set by the caller before a run (borrowed).
    TXFormatSettingsObject* FormatSettings() const { return FFormatSettings; }
    void SetFormatSettings(TXFormatSettingsObject* Value) { FFormatSettings = Value; }
    TXVActiveCalendarEngine* CalendarEngine() const { return FCalendarEngine; }
    void SetCalendarEngine(TXVActiveCalendarEngine* Value) { FCalendarEngine = Value; }
    Integer TemplateIndex() const { return FTemplateIndex; }
    void SetTemplateIndex(Integer Value) { FTemplateIndex = Value; }

    // Filled by the caller; the edited styles stay here after the run.
    TXDDefaultList* Defaults() const { return FDefaults.get(); }
    TXDDefaultMonthStyle* MonthStyle() const { return FMonthStyle.get(); }
    TXDDefaultMonthColor* MonthColor() const { return FMonthColor.get(); }
    TXDDefaultAlpha* Transparency() const { return FTransparency.get(); }
    TXDDefaultFontStyle* FontStyle() const { return FFontStyle.get(); }

    TXFotoPrintDlg* PrintForm() const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TXTemplatesBox* FTemplates = nullptr;
    TXFormatSettingsObject* FFormatSettings = nullptr;
    TXVActiveCalendarEngine* FCalendarEngine = nullptr;
    Integer FTemplateIndex = 0;
    TOwnedPtr<TXDDefaultList> FDefaults;
    TOwnedPtr<TXDDefaultMonthStyle> FMonthStyle;
    TOwnedPtr<TXDDefaultMonthColor> FMonthColor;
    TOwnedPtr<TXDDefaultAlpha> FTransparency;
    TOwnedPtr<TXDDefaultFontStyle> FFontStyle;
};

// The shipped print templates (the stored pages that are no wallpaper
// layout), one template item per page, named after it, into Box.
void LoadPrintTemplates(TXTemplatesBox* Box);
