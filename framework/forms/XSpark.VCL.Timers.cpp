/*
 * Implements the hooks of the update-check gear. The last-check date lives in a variable that the
 * owner binds through LastDateRef: while it is unbound, reads give 0 and writes are ignored. Each
 * write also saves the wizard's settings. Ask shows a message box, and Run posts a
 * check-for-updates action to the application engine.
 */
#include "framework/forms/XSpark.VCL.Timers.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.VCL.Dlgs.About.h"
#include "platform/vcl/Forms.h"

X_REGISTER_CLASS(TXTimedCheckUpdatesGear)

namespace {
// The application icon of the box.
constexpr Integer ApplicationIconId = 32512;
}

TDateTime TXTimedCheckUpdatesGear::GetLastDate()
{
    return LastDateRef ? *LastDateRef : TDateTime(0);
}

void TXTimedCheckUpdatesGear::SetLastDate(TDateTime Value)
{
    if (!LastDateRef)
        return;
    *LastDateRef = Value;
    // Saved at once, and only when a wizard exists.
    if (TXAppWizard* Wizard = AppWizard())
        Wizard->SaveIni();
}

bool TXTimedCheckUpdatesGear::Ask()
{
    const String Caption = Application ? Application->Title() : String();
    // True only when the box returns 1.
    return MessageBoxProc(Lg()->GetWord(UpdateQuestionWord), Caption, TXMessageIcon(ApplicationIconId), 1,
               TXCmdCheckNowNoThanks::StaticClass()) == 1;
}

void TXTimedCheckUpdatesGear::Run()
{
    if (TXAppEngine* Engine = GetAppEngine())
        Engine->PostNotification(NewNotification(New<TXActionAspect>(xaCheckForUpdates), this).Get());
}
