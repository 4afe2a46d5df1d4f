// The desktop's command road: the rows of the settings pages' commands,
// the desktop controls' (picture steps, the calendar and notes switches,
// the strip of a monitor's pictures, the deletion of a pack, the companion
// picture program) and printing.
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/core/XCore.System.h"
#include "framework/forms/XForms.MessageBox.h"
#include "lumeno/engine/XFoto.Desk.CmdFrames.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/engine/XFoto.Desk.Words.h"
#include "lumeno/dialogs/XFoto.Dlgs.ConfirmPackDelete.h"
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"
#include "lumeno/dialogs/XFoto.Dlgs.Settings.h"
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/win/WindowPlacement.h"
#include <algorithm>
#include <iterator>

namespace {

// The integer commands of the pages and the window of new pictures.
constexpr Integer CmdMonthColors = -50;
constexpr Integer CmdHideNewFotos = 105;

// The picture a command names: its argument, else its hit name unless that
// is the control's own name (the Images page sends the address as the hit
// name, a desktop control its name).
String CommandAddress(const String& HitName, const String& Command, const String& Args)
{
    if (!Args.empty())
        return Args;
    return HitName == Command ? String() : HitName;
}

// The companion picture program beside the program: "mylumeno" (the
// program's own file name, as the tray form looks for it).
String MyImagesProgram()
{
    const String Folder = QVApp() ? QVApp()->ProgramFolder() : String();
    if (Folder.empty())
        return {};
    const String Path = IncludePathDelimiter(Folder) + u"mylumeno";
    return FileExistsCheck(Path) ? Path : String();
}

}

// Every command of kind xhtCustom; a command of no row runs the default
// action, one of another kind goes to the inherited road.
const TXFotoDeskEngine::TDeskCommand TXFotoDeskEngine::DeskCommands[] = {
    // The settings pages' commands.
    { u"color", false, false,
        [](TXFotoDeskEngine& E, const TDeskCall& C) { E.UpdatePreview(C.Monitor, { .Colors = true }); } },
    { u"style", false, false,
        [](TXFotoDeskEngine& E, const TDeskCall& C) { E.UpdatePreview(C.Monitor, { .Style = true }); } },
    { u"image_style", false, false,
        [](TXFotoDeskEngine& E, const TDeskCall& C) {
            E.UpdatePreview(C.Monitor, { .Colors = true, .Calendar = true, .Defaults = true });
        } },
    { u"layout", false, false,
        [](TXFotoDeskEngine& E, const TDeskCall& C) { E.UpdatePreview(C.Monitor, TXPreviewFlags::All()); } },
    { u"image", false, false,
        [](TXFotoDeskEngine& E, const TDeskCall& C) {
            E.SelectImage(C.Monitor, C.Args.empty() ? C.HitName : C.Args);
        } },
    { u"refresh", false, false, [](TXFotoDeskEngine& E, const TDeskCall&) { E.RefreshImagesPage(); } },
    // The desktop controls' commands.
    { u"copyright", true, true,
        [](TXFotoDeskEngine& E, const TDeskCall& C) {
            E.ShowFotoInfo(C.Monitor, CommandAddress(C.HitName, C.Command, C.Args));
        } },
    { u"delete", false, true,
        [](TXFotoDeskEngine& E, const TDeskCall& C) { E.DeletePack(CommandAddress(C.HitName, C.Command, C.Args)); } },
    { u"photo", true, true, [](TXFotoDeskEngine& E, const TDeskCall& C) { E.ShowPackThumbnails(C.Monitor); } },
    { u"calendar_day", false, true, [](TXFotoDeskEngine& E, const TDeskCall& C) { E.ShowJournal(C.Args); } },
    { u"quick_note", false, true, [](TXFotoDeskEngine& E, const TDeskCall&) { E.ShowQuickNote(); } },
    { u"calendar_holiday", false, true, [](TXFotoDeskEngine& E, const TDeskCall&) { E.ShowHolidays(); } },
    // The tray form toggles the icons; the others have no window on these
    // desktops.
    { u"video", false, false, [](TXFotoDeskEngine&, const TDeskCall&) {} },
    { u"featured", false, false, [](TXFotoDeskEngine&, const TDeskCall&) {} },
    { u"toggle_icons", false, false, [](TXFotoDeskEngine&, const TDeskCall&) {} },
    { u"radio", false, false, [](TXFotoDeskEngine&, const TDeskCall&) {} },
    { u"prev", true, false, [](TXFotoDeskEngine& E, const TDeskCall& C) { E.StepFoto(C.Monitor, false); } },
    { u"next", true, false, [](TXFotoDeskEngine& E, const TDeskCall& C) { E.StepFoto(C.Monitor, true); } },
    { u"toggle_calendar", false, false, [](TXFotoDeskEngine& E, const TDeskCall& C) { E.ToggleCalendar(C.Monitor); } },
    { u"toggle_notes", false, false, [](TXFotoDeskEngine& E, const TDeskCall& C) { E.ToggleNotes(C.Monitor); } },
    { u"menu", false, true, [](TXFotoDeskEngine& E, const TDeskCall& C) { E.ShowSettings(0, C.Monitor); } },
    { u"my_images", false, true, [](TXFotoDeskEngine& E, const TDeskCall&) { E.OpenMyImages(); } },
    // Printing: the picture Args, else HitName (where the thumbnail
    // buttons put it), or the monitor's picture.
    { u"print", false, true,
        [](TXFotoDeskEngine& E, const TDeskCall& C) { E.PrintFoto(C.Monitor, C.Args.empty() ? C.HitName : C.Args); } },
    { u"active_print", false, true,
        [](TXFotoDeskEngine& E, const TDeskCall& C) {
            if (TXFotoPackIniObject* S = E.MonitorPack(C.Monitor))
                E.PrintFoto(C.Monitor, S->ActiveImage());
        } },
};

void TXFotoDeskEngine::DoCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName,
    const String& Command, const String& Args)
{
    if (Hit != xhtCustom) {
        inherited::DoCommand(Sender, Monitor, Hit, HitName, Command, Args);
        return;
    }
    // A box is answered first: it comes to the front whatever the command
    // (one the tray form acts on too), and a command that would open a
    // window opens none beneath it.
    const bool BoxUp = ModalBoxInFront();
    const auto Row = std::ranges::find_if(DeskCommands, [&](const TDeskCommand& R) { return Command == R.Name; });
    if (Row == std::end(DeskCommands)) {
        if (!BoxUp)
            ExecuteDefaultAction();
        return;
    }
    if (Row->NeedsMonitor && (Monitor < 0 || Monitor >= Monitors()->Count()))
        return;
    if (BoxUp && Row->OpensWindow)
        return;
    Row->Run(*this, { Monitor, HitName, Command, Args });
    // What the command changed on the desktop (a new picture shown) may
    // have given the keyboard to another window: the box takes it back.
    if (BoxUp)
        ModalBoxInFront();
}

bool TXFotoDeskEngine::ModalBoxInFront()
{
    const HWND Box = CurrentMessageBox();
    if (Box)
        SetForegroundWindow(Box);
    return Box != nullptr;
}

void TXFotoDeskEngine::DoIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName,
    Integer Command, const String& Args)
{
    if (Hit == xhtCustom && Command == CmdMonthColors)
        UpdatePreview(Monitor, { .Colors = true });
    else if (Hit == xhtCustom && Command == CmdHideNewFotos)
        HideNewFotos();
    else
        inherited::DoIntCommand(Sender, Monitor, Hit, HitName, Command, Args);
}

TXFotoPackIniObject* TXFotoDeskEngine::MonitorPack(Integer Monitor)
{
    return Ini() && Monitor >= 0 && Monitor < Ini()->Desktop()->Monitors()->Count()
        ? Ini()->Desktop()->Monitors()->Items(Monitor)->FotoPack()
        : nullptr;
}

void TXFotoDeskEngine::StepFoto(Integer Monitor, bool Forward)
{
    TXFotoPackIniObject* S = MonitorPack(Monitor);
    if (!S || !Headers() || !Headers()->Catalogued())
        return;
    const String From = Forward ? Headers()->NextAddress(S->ActiveImage()) : Headers()->PrevAddress(S->ActiveImage());
    S->SetActiveImage(FindFoto(Monitor, From, Forward));
    FotoChanged(Monitor);
}

void TXFotoDeskEngine::ExecuteDefaultAction()
{
    if (FDefaultAction)
        FDefaultAction->Execute();
}

void TXFotoDeskEngine::RefreshPicture(Integer Monitor, TXPreviewFlags Flags)
{
    if (SettingsOpen)
        UpdatePreview(Monitor, Flags);
    else
        RenderWallpaper();
}

void TXFotoDeskEngine::FotoChanged(Integer Monitor)
{
    if (Monitor < 0 || Monitor >= Monitors()->Count() || !Ini() || Monitor >= Ini()->Desktop()->Monitors()->Count())
        return;
    TLifeWatch Watch(FLife);
    TXFotoInfoDialog* Info = Monitors()->Items(Monitor)->InfoDialog();
    if (Info && Info->IsVisible())
        ShowFotoInfo(Monitor, Ini()->Desktop()->Monitors()->Items(Monitor)->FotoPack()->ActiveImage());
    if (!Watch.Freed())
        RefreshPicture(Monitor, { .Style = true, .Colors = true, .Calendar = true, .Defaults = true, .Picture = true });
}

void TXFotoDeskEngine::ToggleCalendar(Integer Monitor)
{
    if (!Ini() || Monitor < 0 || Monitor >= Ini()->Desktop()->Monitors()->Count())
        return;
    TXDDefaultVisible* Show = Ini()->Desktop()->Monitors()->Items(Monitor)->Design()->ShowCalendar();
    Show->SetVisible(!Show->Visible());
    RefreshPicture(Monitor, { .Style = true, .Colors = true, .Calendar = true, .Defaults = true });
}

void TXFotoDeskEngine::ToggleNotes(Integer Monitor)
{
    if (!Ini() || Monitor < 0 || Monitor >= Ini()->Desktop()->Monitors()->Count())
        return;
    TXDDefaultVisible* Show = Ini()->Desktop()->Monitors()->Items(Monitor)->Design()->ShowNotes();
    Show->SetVisible(!Show->Visible());
    RefreshPicture(Monitor, { .Style = true, .Colors = true, .Calendar = true, .Defaults = true });
}

void TXFotoDeskEngine::OfferMyImages(Integer Monitor)
{
    TLifeWatch Watch(FLife);
    const Integer Answer =
        MessageBoxProc(LgWord(DeskWords::wFotoNotShown), u"", IDI_HAND, 1, TXCmdOpenMyLumeno::StaticClass());
    if (Answer == 1 && !Watch.Freed())
        PostCommand(nullptr, Monitor, xhtCustom, u"my_images", u"my_images", u"");
}

void TXFotoDeskEngine::OpenMyImages()
{
    if (TXAppWizard* Wizard = AppWizard())
        Wizard->SaveIni();
    const String Program = MyImagesProgram();
    if (Program.empty())
        return;
    // Started as a program with an argument vector, never through a shell.
    if (QVSystem())
        QVSystem()->ShellExecute(xsvOpen, Program, u"", u"");
    if (FSettingsDialog && FSettingsDialog->IsVisible())
        FSettingsDialog->CloseDialog(1);
}

// ---- the strip of a monitor's pictures ----

void TXFotoDeskEngine::ShowPackThumbnails(Integer Monitor)
{
    if (!FThnDialog || !Ini() || Monitor < 0 || Monitor >= Monitors()->Count() ||
        Monitor >= Ini()->Desktop()->Monitors()->Count())
        return;
    TLifeWatch Watch(FLife);
    if (FThnDialog->IsVisible())
        FThnDialog->CloseDialog(1);
    if (Watch.Freed())
        return;
    // Emptied first as well: without a pack the callback never comes, and
    // the strip must not keep the pictures of the last time.
    FThnDialog->Images()->Clear();
    EnumFotos(
        Monitor,
        [this](void* Data, Integer M, Integer First, TXFotoPackHeader* Header) {
            AddPackThumbnails(Data, M, First, Header);
        },
        this);
    TXFotoDeskMonitor* M = Monitors()->Items(Monitor);
    FThnDialog->PlaceAt(M->AnchorPoint, M->RowLeft ? Byte(dpfBottom | dpfLeft) : Byte(dpfBottom | dpfRight));
    FThnDialog->SetCaption((Application ? Application->Title() : String()) + u" ");
    FThnDialog->InvalidateFormData();
    FThnDialog->ShowForm();
    PlaceUpdatedFloat();
}

void TXFotoDeskEngine::PlaceUpdatedFloat()
{
    TXContentForm* Float = UpdatedFloat() ? UpdatedFloat()->GetContentForm() : nullptr;
    TXWinForm* Strip = FThnDialog ? FThnDialog->Form() : nullptr;
    if (Float && Strip && Float->HandleAllocated()) {
        const Integer Gap = MulDiv(8, Screen ? Screen->PixelsPerInch() : 96, 96);
        Float->SetBounds(Strip->Left(), Strip->Top() - Gap - Float->Height(), Float->Width(), Float->Height());
    }
}

void TXFotoDeskEngine::AddPackThumbnails(void*, Integer Monitor, Integer First, TXFotoPackHeader* Header)
{
    if (First == 0)
        FThnDialog->Images()->Clear();
    if (!Header || !Ini() || Monitor < 0 || Monitor >= Ini()->Desktop()->Monitors()->Count() ||
        !IsPackChecked(Ini()->Desktop()->Monitors()->Items(Monitor)->FotoPack(), Header))
        return;
    TXFotoDeskIniCollection* Fotos = Ini()->Desktop()->Fotos();
    for (Integer I = First; I < Thumbnails()->Count(); ++I) {
        TXThnImageItem* Thn = Thumbnails()->Items(I);
        const String Address = Thn->GetName();
        const Integer Setting = Fotos->IndexOfName(Address);
        if (Setting >= 0 && Fotos->Items(Setting)->IsHiddenOn(Monitor))
            continue;
        // The strip names each picture by its address (its hint); the
        // item keeps no caption.
        TXImageItem* Item = FThnDialog->Images()->Add();
        Item->SetName(Address);
        Item->ImageData()->Assign(Thn->Thn());
    }
}

// ---- deleting a pack ----

void TXFotoDeskEngine::DeletePack(const String& Address)
{
    if (!Headers())
        return;
    const String File = ExpandPathMacros(TextToFotoName(Address).Pack);
    const Integer Index = File.empty() ? -1 : Headers()->IndexOfFoundFile(File);
    if (Index < 0)
        return;
    TXFotoPackHeader* Header = Headers()->Items(Index);
    TLifeWatch Watch(FLife);
    if (Header->FotoPackType() < fpDFoto) {
        MessageBoxProc(LgWord(DeskWords::wFolderPackKept), u"", IDI_EXCLAMATION, 1, TXCmdOK::StaticClass());
        return;
    }
    const String Found = Header->FoundFileName;
    TOwnedPtr<TXFotoConfirmPackDeleteDialog> Dialog(
        New<TXFotoConfirmPackDeleteDialog>(static_cast<TComponent*>(nullptr)));
    Headers()->ListPackThumbnails(Found, Dialog->Options()->Images());
    const Integer Answer = Dialog->Execute();
    Dialog.reset();
    if (Watch.Freed() || Answer != 6)
        return;
    const bool Done = XGuarded(xecUnspecified, false, [&] {
        // The loaded pack may be the one that goes.
        FreePack();
        DeleteFileForced(Found);
        // Until the catalogue is read again the old list stays, whole; its
        // entry of the deleted pack only fails to load.
        Headers()->ScanAllInBackground(FAlive, [this] { Command(nullptr, 0, xhtCustom, u"refresh", u"refresh", u""); });
        return true;
    });
    if (!Done)
        ClearXError();
}
