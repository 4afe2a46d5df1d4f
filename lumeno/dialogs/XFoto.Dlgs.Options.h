// The Options page of the wallpaper settings: per monitor, which desktop
// controls show and with which global hot keys, the size and transparency
// of the control pictures; for all monitors the calendar's names (the
// locale dialog). The control list is a panel list whose rows edit the
// monitor's control items.
#pragma once
#include "framework/forms/XFotoFrames.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "framework/graphics/XImagePanels.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"

class TLabel;
class TXGroupBox;
class TXButton;
class TXComboBox;
class TXTrackBar;
class TXCheckBox;
class THotKey;
class TXImage;
class TXMonitorsComboBox;
class TXImagesBox;
class TXLocaleDialog;
class TXFormatSettingsObject;
class TXCustomFotoDeskEngine;

// The icon transparency track (5 to 25): IconAlpha / 10; back 255 at 25,
// else position x 10.
Integer TrackOfIconAlpha(Integer Alpha);
Byte IconAlphaOfTrack(Integer Position);
// The icon size box: 0 large (48), 1 medium (32), 2 small (24).
Integer EntryOfIconSize(Integer Size);
Integer IconSizeOfEntry(Integer Entry);

// One row of the control list: a TXFotoDeskIconItem (Data) with its
// picture, hint, "show" check box and hot key editor.
class TXIDeskIconPanel : public TXIPanel {
    X_CLASS(TXIDeskIconPanel, TXIPanel)
public:
    void Create(TComponent* AOwner) override;
    void LoadData() override;
    void AfterAdd() override;
    void CheckBoxClicked() override;
    void DataChanged() override;
    void SaveData() override;
    void UpdateCheck() override;
    virtual void CreateControls();
    virtual void UpdateTexts();
    // The check box, hot key label and editor at the row's width.
    void ArrangeHotKey();

    TXFotoDeskIconItem* Item() const;
    TXImage* Image() const { return FImage; }
    TLabel* HintLabel() const { return FHintLabel; }
    TXCheckBox* CheckBox() const { return FCheckBox; }
    TLabel* HotKeyLabel() const { return FHotKeyLabel; }
    THotKey* HotKeyEdit() const { return FHotKey; }

protected:
    void Resize() override;

private:
    TXImage* FImage = nullptr;
    TLabel* FHintLabel = nullptr;
    TXCheckBox* FCheckBox = nullptr;
    TLabel* FHotKeyLabel = nullptr;
    THotKey* FHotKey = nullptr;
    bool FCreating = false;
};

class TXIDeskIconPanels : public TXIPanels {
    X_CLASS(TXIDeskIconPanels, TXIPanels)
public:
    void Create(TComponent* AOwner) override;
    // The pictures by control name (borrowed; forgotten when freed).
    TXImagesBox* Images() const { return FImages; }
    void SetImages(TXImagesBox* Value);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TXImagesBox* FImages = nullptr;
};

class TXIDeskIconPanelsBox : public TXICustomPanelsBox {
    X_CLASS(TXIDeskIconPanelsBox, TXICustomPanelsBox)
public:
    void Create(TComponent* AOwner) override;
    TXIDeskIconPanels* Groups() const { return FGroups; }
    // Full-width rows laid out again.
    void UpdateLayout() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TXIDeskIconPanels* FGroups = nullptr;
};

class TXFotoLEOptionsFre : public TXCustomFrame {
    X_CLASS(TXFotoLEOptionsFre, TXCustomFrame)
public:
    void InitFrame() override;
    void LanguageChanged() override;
    void FrameResized() override;
    // The control list and the column beside it at the frame's width: as
    // designed where that fits, else the list, then the column, narrowed
    // to their least; the list as high as the frame allows.
    void ArrangeColumns();

    void SetData(TXCustomFotoDeskEngine* Engine, TXFotoDeskIniObject* DeskSettings, TXImagesBox* ControlImages,
        TXFormatSettingsObject* CalendarFormat);
    void LoadMonitor();
    Integer MonitorIndex() const;
    // Every row written into its item.
    void SaveAllRows();
    // The rows of the list.
    TXIPanelList* Rows() const;

    TXMonitorsComboBox* MonitorsBox() const { return FMonitorsBox; }
    TXIDeskIconPanelsBox* HotView() const { return FHotView; }
    TXTrackBar* IconTransparencyTrack() const { return FIconTransparencyTrack; }
    TXComboBox* IconSizeBox() const { return FIconSizeBox; }
    TXButton* OtherBtn() const { return FOtherBtn; }
    TXLocaleDialog* LocaleDlg() const { return FLocaleDlg; }

    void MonitorsBoxChange(TObject* Sender);
    void IconTransparencyTrackChange(TObject* Sender);
    void IconSizeBoxChange(TObject* Sender);
    void HotViewGroupsItemCheckChanged(TObject* Sender);
    void OtherBtnClick(TObject* Sender);

private:
    TXFotoDeskIconIniObject* DeskIcons() const;
    void Command(Integer Monitor, const String& Name);
    TXCustomFotoDeskEngine* FEngine = nullptr;
    TXFotoDeskIniObject* FDeskSettings = nullptr;
    TXFormatSettingsObject* FCalendarFormat = nullptr;
    TLabel* FLabel1 = nullptr;
    TXMonitorsComboBox* FMonitorsBox = nullptr;
    TXGroupBox* FGroupBox1 = nullptr;
    TXGroupBox* FIconTransparencyGroup = nullptr;
    TXGroupBox* FIconSizeGroup = nullptr;
    TXIDeskIconPanelsBox* FHotView = nullptr;
    TXTrackBar* FIconTransparencyTrack = nullptr;
    TXComboBox* FIconSizeBox = nullptr;
    TXButton* FOtherBtn = nullptr;
    TXLocaleDialog* FLocaleDlg = nullptr;
    bool FLoading = false;
    bool FArranging = false;
    // The monitor whose items the rows edit.
    Integer FShown = 0;
};

class TXFotoLEOptionsDialog : public TXCustomFotoOptionsDialog {
    X_CLASS(TXFotoLEOptionsDialog, TXCustomFotoOptionsDialog)
public:
    void InitDialog() override;
    void LoadFormData() override;
    // With a frame, the settings and the save flag: the flag cleared and
    // every row saved.
    void SaveFormData() override;
    void LanguageChanged() override;

    TXCustomFotoDeskEngine* DeskEngine() const { return FDeskEngine; }
    void SetDeskEngine(TXCustomFotoDeskEngine* Value) { FDeskEngine = Value; }
    TXFotoDeskIniObject* DeskSettings() const { return FDeskSettings; }
    void SetDeskSettings(TXFotoDeskIniObject* Value) { FDeskSettings = Value; }
    TXFormatSettingsObject* CalendarFormat() const { return FCalendarFormat; }
    void SetCalendarFormat(TXFormatSettingsObject* Value) { FCalendarFormat = Value; }
    TXImagesBox* ControlImages() const { return FControlImages; }
    void SetControlImages(TXImagesBox* Value) { FControlImages = Value; }
    // Set by the engine when the page is left or the dialog closes.
    bool SaveFlag = false;
    TXFotoLEOptionsFre* Frame() const;

private:
    TXCustomFotoDeskEngine* FDeskEngine = nullptr;
    TXFotoDeskIniObject* FDeskSettings = nullptr;
    TXFormatSettingsObject* FCalendarFormat = nullptr;
    TXImagesBox* FControlImages = nullptr;
};
