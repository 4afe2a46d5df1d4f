// The desktop engine's printing: the calendar print dialog on a picture.
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XSpark.AppWizard.h"
#include "lumeno/dialogs/XFoto.Dlgs.Print.h"
#include "lumeno/packs/XFoto.Pack.DesignEngine.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "online/XAdv.h"

// Creates the dialog on first use, owned by the engine, and keeps it through SetPrintDialog so the
// free notification is set up; later calls reuse the same dialog.
TXFotoPrintDialog* TXFotoDeskEngine::PrintDialog()
{
    if (!FPrintDialog)
        SetPrintDialog(New<TXFotoPrintDialog>(this));
    return FPrintDialog;
}

// Moves the free notification from the old dialog to the new one, so Notification only ever
// watches the dialog held in FPrintDialog; setting the same value again does nothing.
void TXFotoDeskEngine::SetPrintDialog(TXFotoPrintDialog* Value)
{
    if (FPrintDialog == Value)
        return;
    if (FPrintDialog)
        FPrintDialog->RemoveFreeNotification(this);
    FPrintDialog = Value;
    if (FPrintDialog)
        FPrintDialog->FreeNotification(this);
}

void TXFotoDeskEngine::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // Once the dialog is freed the field is emptied, so the next PrintDialog call makes a new one
    // instead of using a dangling pointer.
    if (Operation == opRemove && AComponent == FPrintDialog)
        FPrintDialog = nullptr;
}

void TXFotoDeskEngine::PrintFoto(Integer Monitor, const String& Address)
{
    if (!Ini())
        return;
    // A picture that fails to load ends the call with its error cleared, before the dialog is
    // touched.
    if (!LoadFoto(Address, fpPartInfo)) {
        ClearXError();
        return;
    }
    TXFotoPrintDesignIniObject* Design = Ini()->PrintDesign();
    TXFotoPrintDialog* Dialog = PrintDialog();
    Dialog->SetFormatSettings(Ini()->CalendarFormat());
    // The page defaults come from the loaded pack, plus the online data when Adv exists, with the
    // picture stretched on a white background.
    BuildPageDefaults(LoadedPack(), Adv() ? Adv()->AdvData() : nullptr, AdPrintSubCategories, Dialog->Defaults(),
        ipStretch, TColor(0xFFFFFF));
    BuildMonthColorDefault(LoadedPack(), true, Dialog->Defaults(), Design->prnMonthColors()->CalendarColors());
    Dialog->SetCalendarEngine(CalendarEngine());
    Dialog->SetTemplates(PrintTemplates());
    // The dialog opens with the style, colours, transparency and font last kept in the print
    // design.
    Dialog->MonthStyle()->Assign(Design->prnMonthStyle());
    Dialog->MonthColor()->Assign(Design->prnMonthColors());
    Dialog->Transparency()->Assign(Design->prnMonthAlpha());
    Dialog->FontStyle()->Assign(Design->prnMonthFontStyle());

    // Execute runs modally, so the engine may be freed meanwhile; each Watch check stops the call
    // from touching it afterwards.
    TLifeWatch Watch(FLife);
    Dialog->Execute();
    if (Watch.Freed())
        return;
    // Whatever the answer: the print design keeps what was chosen (unless
    // the dialog went meanwhile, which the free notification tells).
    if (FPrintDialog == Dialog) {
        Design->prnMonthStyle()->Assign(Dialog->MonthStyle());
        Design->prnMonthColors()->Assign(Dialog->MonthColor());
        Design->prnMonthAlpha()->Assign(Dialog->Transparency());
        Design->prnMonthFontStyle()->Assign(Dialog->FontStyle());
    }
    // With the settings open, the monitor's preview is refreshed because this call loaded another
    // pack; otherwise that pack is freed.
    if (SettingsOpen)
        UpdatePreview(Monitor, { .Colors = true, .Calendar = true, .Defaults = true, .Picture = true });
    else
        FreePack();
    if (Watch.Freed())
        return;
    if (TXAppWizard* Wizard = AppWizard())
        if (!XGuarded(xecUnspecified, false, [&] { Wizard->SaveIni(); }))
            ClearXError();
}
