// The status log of the card-image copy (and of the page after it), with
// Save Log. The view gear feeds the log:
//
//     Gear->Subscribe(TXLogStringAspect::StaticClass(), Method<&TXDRImageFileFrm::AddLogLine>(Frame));
#pragma once
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "sorvane/wizard/XDR.Frames.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/StdCtrls.h"
#include <vector>

inline constexpr Cardinal wStatus = 2181086453u;
inline constexpr Cardinal wSaveLog = 2164309640u;
inline constexpr Cardinal wTextFiles = 2298520805u;
inline constexpr Cardinal wAllFiles = 2298503191u;

class TXDRImageFileFrm : public TXCustomDRFrame {
    X_CLASS(TXDRImageFileFrm, TXCustomDRFrame)
public:
    void Create(TComponent* AOwner) override;
    void LanguageChanged() override;
    // A save-flag aspect enables Save Log by its flag.
    void ProcessInitDataNotification(IXNotification* Msg) override;

    void ClearLog(IXNotification* Notification);
    void AddLogLine(IXNotification* Notification);
    void SaveLogBtnClick(TObject* Sender);
    // The log's lines in UTF-8 after its signature, replaced through a
    // temporary file; false when nothing could be written.
    bool SaveLog(const String& FileName) const;

    TXGroupBox* StatusGroupBox() const { return FStatusGroupBox; }
    TMemo* StatusLog() const { return FStatusLog; }
    TXButton* SaveLogBtn() const { return FSaveLogBtn; }
    TSaveDialog* SaveLogDlg() const { return FSaveLogDlg; }

private:
    TXGroupBox* FStatusGroupBox = nullptr;
    TMemo* FStatusLog = nullptr;
    TXButton* FSaveLogBtn = nullptr;
    TSaveDialog* FSaveLogDlg = nullptr;
    // The log's lines as they came.
    std::vector<String> FLines;
};
