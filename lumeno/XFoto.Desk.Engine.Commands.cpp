// The desktop controls' commands: picture steps, the calendar and notes
// switches, the strip of a monitor's pictures, the deletion of a pack and
// the companion picture program.
#include "core/XCore.Errors.h"
#include "core/XCore.IO.h"
#include "core/XSpark.App.h"
#include "core/XSpark.AppWizard.h"
#include "core/XSpark.Lg.h"
#include "core/XCore.System.h"
#include "forms/XForms.MessageBox.h"
#include "lumeno/XFoto.Desk.CmdFrames.h"
#include "lumeno/XFoto.Desk.Engine.h"
#include "lumeno/XFoto.Desk.Words.h"
#include "lumeno/XFoto.Dlgs.ConfirmPackDelete.h"
#include "lumeno/XFoto.Dlgs.Thumbnails.h"
#include "rtl/LifeWatch.h"
#include "rtl/StrUtils.h"
#include "vcl/ActnList.h"
#include "vcl/Forms.h"

namespace {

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

bool TXFotoDeskEngine::DoDeskCommand(Integer Monitor, const String& HitName, const String& Command, const String& Args)
{
    // Commands that need the monitor's windows and geometry act only on a
    // connected monitor; a hot key of one that went posts its old index.
    const bool Connected = Monitor >= 0 && Monitor < Monitors()->Count();
    TXFotoPackIniObject* S = Ini() && Monitor >= 0 && Monitor < Ini()->Desktop()->Monitors()->Count()
        ? Ini()->Desktop()->Monitors()->Items(Monitor)->FotoPack()
        : nullptr;
    if (Command == u"copyright") {
        if (Connected)
            ShowFotoInfo(Monitor, CommandAddress(HitName, Command, Args));
    } else if (Command == u"delete")
        DeletePack(CommandAddress(HitName, Command, Args));
    else if (Command == u"photo") {
        if (Connected)
            ShowPackThumbnails(Monitor);
    } else if (Command == u"calendar_day")
        ShowJournal(Args);
    else if (Command == u"quick_note")
        ShowQuickNote();
    else if (Command == u"calendar_holiday")
        ShowHolidays();
    else if (Command == u"video" || Command == u"featured" || Command == u"toggle_icons" || Command == u"radio") {
        // Nothing here: the tray form toggles the icons; the others have
        // no window on these desktops.
    } else if (Command == u"prev" || Command == u"next") {
        if (!Connected || !S || !Headers())
            return true;
        const bool Forward = Command == u"next";
        const String From =
            Forward ? Headers()->NextAddress(S->ActiveImage()) : Headers()->PrevAddress(S->ActiveImage());
        S->SetActiveImage(FindFoto(Monitor, From, Forward));
        FotoChanged(Monitor);
    } else if (Command == u"toggle_calendar")
        ToggleCalendar(Monitor);
    else if (Command == u"toggle_notes")
        ToggleNotes(Monitor);
    else if (Command == u"menu")
        ShowSettings(0);
    else if (Command == u"my_images")
        OpenMyImages();
    else
        return false;
    return true;
}

void TXFotoDeskEngine::ExecuteDefaultAction()
{
    if (FDefaultAction)
        FDefaultAction->Execute();
}

void TXFotoDeskEngine::RefreshPicture(Integer Monitor, bool Style, bool Picture)
{
    if (SettingsOpen)
        UpdatePreview(Monitor, false, Style, true, true, true, Picture);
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
        RefreshPicture(Monitor, true, true);
}

void TXFotoDeskEngine::ToggleCalendar(Integer Monitor)
{
    if (!Ini() || Monitor < 0 || Monitor >= Ini()->Desktop()->Monitors()->Count())
        return;
    TXDDefaultVisible* Show = Ini()->Desktop()->Monitors()->Items(Monitor)->Design()->ShowCalendar();
    Show->SetVisible(!Show->Visible());
    RefreshPicture(Monitor, true, false);
}

void TXFotoDeskEngine::ToggleNotes(Integer Monitor)
{
    if (!Ini() || Monitor < 0 || Monitor >= Ini()->Desktop()->Monitors()->Count())
        return;
    TXDDefaultVisible* Show = Ini()->Desktop()->Monitors()->Items(Monitor)->Design()->ShowNotes();
    Show->SetVisible(!Show->Visible());
    RefreshPicture(Monitor, true, false);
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
        Headers()->ScanAll(nullptr);
        Command(nullptr, 0, xhtCustom, u"refresh", u"refresh", u"");
        return true;
    });
    if (!Done)
        ClearXError();
}
