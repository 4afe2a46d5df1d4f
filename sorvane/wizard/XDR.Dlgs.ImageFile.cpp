/*
 * A status page that keeps its log twice. FLines holds each line as it came, and the memo shows
 * the same lines joined by line breaks. ClearLog and AddLogLine take log notifications from the
 * view gear. SaveLog writes FLines, not the memo's text, so the file holds exactly the lines
 * received. A save-flag aspect in an init notification enables Save Log.
 */
#include "framework/core/XSpark.Lg.h"
#include "sorvane/wizard/XDR.Dlgs.ImageFile.h"
#include "framework/core/XCore.IO.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "platform/rtl/SafeSave.h"
#include "sorvane/carving/XDR.Classes.h"

X_REGISTER_CLASS(TXDRImageFileFrm)

void TXDRImageFileFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FStatusGroupBox = New<TXGroupBox>(this);
    FStatusGroupBox->SetName(u"StatusGroupBox");
    FStatusGroupBox->SetFrameStyle(xfsGroupBox);
    FStatusGroupBox->SetCaption(u"Status");
    FStatusGroupBox->SetAlign(alClient);
    FStatusGroupBox->SetParent(this);
    FStatusLog = New<TMemo>(this);
    FStatusLog->SetName(u"StatusLog");
    FStatusLog->SetBounds(12, 24, 584, 270);
    FStatusLog->SetReadOnly(true);
    FStatusLog->SetScrollBars(ssVertical);
    FStatusLog->SetWordWrap(false);
    // Anchored on all four sides, the memo grows with the group box while the button keeps to its
    // bottom right corner.
    FStatusLog->SetAnchors({ akLeft, akTop, akRight, akBottom });
    FStatusLog->SetParent(FStatusGroupBox);
    FSaveLogBtn = New<TXButton>(this);
    FSaveLogBtn->SetName(u"SaveLogBtn");
    FSaveLogBtn->SetCaption(u"Save Log");
    FSaveLogBtn->SetBounds(496, 302, 100, 23);
    FSaveLogBtn->SetAnchors({ akRight, akBottom });
    FSaveLogBtn->SetParent(FStatusGroupBox);
    FSaveLogBtn->OnClick = [this](TObject* Sender) { SaveLogBtnClick(Sender); };
    FSaveLogDlg = New<TSaveDialog>(this);
    FSaveLogDlg->SetDefaultExt(u"txt");
    // An existing file is replaced only after the overwrite prompt; a name without an extension
    // gets .txt.
    FSaveLogDlg->SetOptions({ ofOverwritePrompt, ofHideReadOnly, ofEnableSizing });
}

void TXDRImageFileFrm::LanguageChanged()
{
    FStatusGroupBox->SetCaption(LgWord(wStatus));
    FSaveLogBtn->SetCaption(LgWord(wSaveLog));
    // The filter is rebuilt on every language change, so both its descriptions follow the
    // language.
    FSaveLogDlg->SetFilter(JoinFilterItems(
        { MakeDialogFilter(LgWord(wTextFiles), u"*.txt"), MakeDialogFilter(LgWord(wAllFiles), u"*.*") }));
}

void TXDRImageFileFrm::ProcessInitDataNotification(IXNotification* Msg)
{
    inherited::ProcessInitDataNotification(Msg);
    if (auto* Save = DynamicCast<TXDRDialogInitPageDataSaveAspect>(Msg->GetAspect()))
        FSaveLogBtn->SetEnabled(Save->Value != 0);
}

void TXDRImageFileFrm::ClearLog(IXNotification* Notification)
{
    // Both are cleared together; AddLogLine's separator test relies on FLines and the memo holding
    // the same lines.
    FLines.clear();
    FStatusLog->SetText(String());
}

void TXDRImageFileFrm::AddLogLine(IXNotification* Notification)
{
    auto* Line = DynamicCast<TXLogStringAspect>(Notification->GetAspect());
    if (!Line)
        return;
    FLines.push_back(Line->Text);
    String Text = FStatusLog->Text();
    // The separator goes before every line but the first, so after "a" and "b" the memo reads "a",
    // line break, "b", with no trailing break.
    if (FLines.size() > 1)
        Text += u"\n";
    FStatusLog->SetText(Text + Line->Text);
}

void TXDRImageFileFrm::SaveLogBtnClick(TObject* Sender)
{
    if (FSaveLogDlg->Execute())
        SaveLog(FSaveLogDlg->FileName());
}

bool TXDRImageFileFrm::SaveLog(const String& FileName) const
{
    std::string Bytes = "\xEF\xBB\xBF";
    // Each line ends with a newline, the last one too.
    for (const String& Line : FLines)
        Bytes += StringToUTF8(Line) + "\n";
    // A failed save leaves nothing behind and tells nothing.
    try {
        // An Exception from the write becomes false; exceptions of other types pass through.
        SaveBytesToFileSafely(FileName, Bytes);
        return true;
    } catch (const Exception&) {
        return false;
    }
}
