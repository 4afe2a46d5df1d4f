// The Design page of the wallpaper settings: per monitor, the calendar
// layout and the month calendar's look (base font, character set, bold and
// italic, leading, month name visibility, background and notes
// transparency, colours). It edits the edit set of the monitor's design
// (the engine copies the live design there when the settings open and back
// when they close); each change runs the engine's text command for the
// monitor so the preview follows at once.
#pragma once
#include "calendar_pages/XDesign.Templates.h"
#include "framework/forms/XFotoFrames.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"

class TLabel;
class TXGroupBox;
class TXButton;
class TXComboBox;
class TXTrackBar;
class TSpeedButton;
class TXMonitorsComboBox;
class TXFontComboBox;
class TXFontCharsetComboBox;
class TXITemplatePanelsBox;
class TXTemplatesBox;
class TXCalendarColorsDialog;
class TXCustomFotoDeskEngine;

// The track positions (0 to 25) and the settings they stand for.
// Transparency: 255 - 10 x position, 5 becoming 0; back (255 - value) / 10.
Byte TransparencyOfTrack(Integer Position);
Integer TrackOfTransparency(Integer Value);
// Month name visibility: position x 10, 250 becoming 255; back value / 10
// below 251, else 25.
Byte ContrastOfTrack(Integer Position);
Integer TrackOfContrast(Integer Value);

class TXFotoLEDesignFre : public TXCustomFrame {
    X_CLASS(TXFotoLEDesignFre, TXCustomFrame)
public:
    void InitFrame() override;
    void LanguageChanged() override;

    // Binds the three, one layout panel per template, then LoadMonitor.
    void SetData(TXCustomFotoDeskEngine* Engine, TXFotoDeskIniObject* DeskSettings, TXTemplatesBox* Templates);
    // The monitor's layout selected (an unknown one replaced by the first
    // template's name, "layout" sent), then every other control from the
    // edit set.
    void LoadMonitor();
    Integer MonitorIndex() const;

    TXMonitorsComboBox* MonitorsBox() const { return FMonitorsBox; }
    TXFontComboBox* CalFontBox() const { return FCalFontBox; }
    TXFontCharsetComboBox* CalFontCharsetBox() const { return FCalFontCharsetBox; }
    TSpeedButton* CalBoldBtn() const { return FCalBoldBtn; }
    TSpeedButton* CalItalicBtn() const { return FCalItalicBtn; }
    TXComboBox* DaySpaceBox() const { return FDaySpaceBox; }
    TXTrackBar* MonthContrastTrack() const { return FMonthContrastTrack; }
    TXTrackBar* TransparencyTrack() const { return FTransparencyTrack; }
    TXTrackBar* NotesTransparencyTrack() const { return FNotesTransparencyTrack; }
    TXITemplatePanelsBox* LayoutView() const { return FLayoutView; }
    TXButton* ColorsBtn() const { return FColorsBtn; }
    TXCalendarColorsDialog* CalColorsDlg() const { return FCalColorsDlg; }

    // The handlers of the form resource.
    void MonitorsBoxChange(TObject* Sender);
    void CalFontBoxChange(TObject* Sender);
    void CalFontCharsetBoxChange(TObject* Sender);
    void CalBoldBtnClick(TObject* Sender);
    void CalItalicBtnClick(TObject* Sender);
    void DaySpaceBoxChange(TObject* Sender);
    void MonthContrastTrackChange(TObject* Sender);
    void TransparencyTrackChange(TObject* Sender);
    void NotesTransparencyTrackChange(TObject* Sender);
    void LayoutViewGroupsItemSelected(TObject* Sender);
    void ColorsBtnClick(TObject* Sender);

private:
    TXFotoDesignIniObject* Design() const;
    void Command(const String& Name);
    // A handler's store then "style"; nothing while loading.
    void StyleChanged();
    TXCustomFotoDeskEngine* FEngine = nullptr;
    TXFotoDeskIniObject* FDeskSettings = nullptr;
    TXTemplatesBox* FTemplates = nullptr;
    TXTemplateThumbnailsInParts FTemplatePictures;
    TLabel* FLabel1 = nullptr;
    TXMonitorsComboBox* FMonitorsBox = nullptr;
    TXGroupBox* FCalendarFontGroup = nullptr;
    TXGroupBox* FLeadingGroup = nullptr;
    TXGroupBox* FMonthNameGroup = nullptr;
    TXGroupBox* FCalendarTransparencyGroup = nullptr;
    TXGroupBox* FNotesTransparencyGroup = nullptr;
    TXGroupBox* FLayoutGroup = nullptr;
    TXFontComboBox* FCalFontBox = nullptr;
    TXFontCharsetComboBox* FCalFontCharsetBox = nullptr;
    TSpeedButton* FCalBoldBtn = nullptr;
    TSpeedButton* FCalItalicBtn = nullptr;
    TXComboBox* FDaySpaceBox = nullptr;
    TXTrackBar* FMonthContrastTrack = nullptr;
    TXTrackBar* FTransparencyTrack = nullptr;
    TXTrackBar* FNotesTransparencyTrack = nullptr;
    TXITemplatePanelsBox* FLayoutView = nullptr;
    TXButton* FColorsBtn = nullptr;
    TXCalendarColorsDialog* FCalColorsDlg = nullptr;
    bool FLoading = false;
};

class TXFotoLEDesignDialog : public TXCustomFotoDesignDialog {
    X_CLASS(TXFotoLEDesignDialog, TXCustomFotoDesignDialog)
public:
    void InitDialog() override;
    // The frame's SetData, then the inherited load.
    void LoadFormData() override;
    void LanguageChanged() override;

    TXCustomFotoDeskEngine* DeskEngine() const { return FDeskEngine; }
    void SetDeskEngine(TXCustomFotoDeskEngine* Value) { FDeskEngine = Value; }
    TXFotoDeskIniObject* DeskSettings() const { return FDeskSettings; }
    void SetDeskSettings(TXFotoDeskIniObject* Value) { FDeskSettings = Value; }
    TXTemplatesBox* Templates() const { return FTemplates; }
    void SetTemplates(TXTemplatesBox* Value) { FTemplates = Value; }
    TXFotoLEDesignFre* Frame() const;

private:
    TXCustomFotoDeskEngine* FDeskEngine = nullptr;
    TXFotoDeskIniObject* FDeskSettings = nullptr;
    TXTemplatesBox* FTemplates = nullptr;
};
