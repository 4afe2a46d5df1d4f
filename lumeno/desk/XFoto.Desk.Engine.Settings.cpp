// The wallpaper settings dialog and its live preview: while the dialog is
// open every monitor shows its page in a design window below it, and the
// pages' commands refresh only what they change; closing it produces the
// wallpaper once, when what it shows changed.
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/dialogs/XFoto.Dlgs.Settings.h"
#include "calendar_pages/XDesign.Defaults.h"
#include "calendar_pages/XDesign.Pictures.h"
#include "calendar_pages/XDesign.Preview.h"
#include "calendar_windows/XDesignBgFrm.h"
#include "calendar_model/XVActive.Calendar.h"
#include "calendar_windows/XVGears.h"
#include "calendar_windows/XVHolidayFrames.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.XMLObjects.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/graphics/XExtCtrls.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XForms.MessageBox.h"
#include "platform/gdi/Colors.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/MemoryRelease.h"
#include "lumeno/engine/XFoto.Desk.Words.h"
#include "lumeno/dialogs/XFoto.Dlgs.Design.h"
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"
#include "lumeno/dialogs/XFoto.Dlgs.Options.h"
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"
#include "lumeno/packs/XFoto.Pack.DesignEngine.h"
#include "online/XAdv.Content.h"
#include "online/XAdv.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "lumeno/engine/XPlatform.System.Desktop.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include <algorithm>
#include <optional>

namespace {

// Runs Step; a failure is dropped, so the steps after it still run.
template<class F>
void Guarded(F&& Step)
{
    if (!XGuarded(xecUnspecified, false, [&] {
            Step();
            return true;
        }))
        ClearXError();
}

}

// ---- opening and closing ----

Integer TXFotoDeskEngine::ShowSettings(Integer Page, Integer Monitor)
{
    if (SettingsOpen || SettingsOpening || !FSettingsDialog || !Ini())
        return 0;
    SettingsOpen = true;
    SettingsOpening = true;
    DesignPageFresh = true;
    FOpenedWith = WallpaperInputs();
    TLifeWatch Watch(FLife);
    Guarded([&] {
        PrepareSettings(Page, Monitor);
        if (!Watch.Freed())
            FSettingsDialog->Execute();
    });
    if (!Watch.Freed())
        SettingsClosed();
    return 0;
}

void TXFotoDeskEngine::PrepareSettings(Integer Page, Integer Monitor)
{
    if (Monitor < 0 || Monitor >= Monitors()->Count())
        Monitor = 0;
    StopSlideShow();
    Ini()->Desktop()->CopyDesignsToEditSets();
    FreePack();
    // No sidebar runs on these desktops: its strip is never taken off.
    SidebarPresent = false;
    SidebarMonitor = -1;
    RefreshNewPacks();
    for (Integer I = 0; I < Monitors()->Count(); ++I)
        Monitors()->Items(I)->DesignForm()->SetDynamicDlg(false);
    for (TXCustomWinDialog* P : { static_cast<TXCustomWinDialog*>(FImagesPage),
             static_cast<TXCustomWinDialog*>(FDesignPage), static_cast<TXCustomWinDialog*>(FOptionsPage) })
        P->SetDynamicDlg(false);
    FSettingsDialog->XStyle()->SetDefaultMonitor(dmDesktop);
    // Placed by the dialog on the monitor asked for below; a form centred
    // by itself would go back to the primary monitor as it shows.
    FSettingsDialog->XStyle()->SetPosition(poDesigned);
    FSettingsDialog->PageDialogs()->Clear();
    FSettingsDialog->PageDialogs()->Add(FImagesPage);
    FSettingsDialog->PageDialogs()->Add(FDesignPage);
    FSettingsDialog->PageDialogs()->Add(FOptionsPage);
    FSettingsDialog->SetPageIndex(Page);
    // The dialog opens on the monitor it was asked for, that monitor chosen
    // on each page before the pages load its values.
    if (Monitor < Monitors()->Count()) {
        const TRect Work = Monitors()->Items(Monitor)->WorkArea;
        FSettingsDialog->PlaceAt({ (Work.Left + Work.Right) / 2, (Work.Top + Work.Bottom) / 2 }, dpfCenter);
    }
    for (TXMonitorsComboBox* Box : { FImagesPage->Frame() ? FImagesPage->Frame()->MonitorsBox() : nullptr,
             FDesignPage->Frame() ? FDesignPage->Frame()->MonitorsBox() : nullptr,
             FOptionsPage->Frame() ? FOptionsPage->Frame()->MonitorsBox() : nullptr })
        if (Box) {
            Box->RefillList();
            Box->SetItemIndex(Monitor < Box->Items()->Count() ? Monitor : 0);
        }
    FImagesPage->LoadFormDataIfNeeded();
    FDesignPage->LoadFormDataIfNeeded();
    FOptionsPage->LoadFormDataIfNeeded();
    FillImagesPage();
    SettingsOpening = false;
    TLifeWatch Watch(FLife);
    for (Integer I = 0; I < Monitors()->Count() && !Watch.Freed(); ++I) {
        TXDesignBgForm* Design = Monitors()->Items(I)->DesignForm();
        // The page renders once, in the window it shows in: the window
        // takes the page to its size as it shows.
        std::optional<TXCustomPreview::THeldRenders> Held;
        if (Design->Preview())
            Held.emplace(Design->Preview());
        UpdatePreview(I, TXPreviewFlags::All());
        if (!Watch.Freed())
            Design->ShowForm();
    }
    if (!Watch.Freed())
        Stop();
}

TXFotoDeskEngine::TWallpaperInputs TXFotoDeskEngine::WallpaperInputs() const
{
    return { ObjectToXMLText(Ini()->Desktop(), false), Ini()->CalendarFormat()->Settings, Integer(DateOf(Date())) };
}

void TXFotoDeskEngine::SettingsClosed()
{
    SettingsOpening = false;
    SettingsClosing = true;
    // A part of the page's fill still posted finds nothing to do.
    FFillNext = -1;
    TLifeWatch Watch(FLife);
    Guarded([&] {
        Ini()->Desktop()->ApplyDesignEditSets();
        Guarded([&] { FOptionsPage->SaveFormData(); });
        Guarded([&] { FImagesPage->SaveFormData(); });
        // The page's groups go before the thumbnails they were made from.
        Guarded([&] { FImagesPage->ApplyThumbnailSize(); });
        Thumbnails()->Clear();
        FSettingsDialog->PageDialogs()->Clear();
        FImagesPage->SetDynamicDlg(true);
        FDesignPage->SetDynamicDlg(true);
        FOptionsPage->SetDynamicDlg(true);
        for (Integer I = 0; I < Monitors()->Count(); ++I) {
            TXFotoDeskMonitor* M = Monitors()->Items(I);
            M->DesignForm()->FrontControls()->Clear();
            LoadMonitorLayout(I, M->Layout());
        }
        // The rest of the page goes in parts from the message loop.
        TidyImagesPagePart();
    });
    SettingsOpen = false;
    SettingsClosing = false;
    if (Watch.Freed())
        return;
    Guarded([&] {
        RefreshNewPacks();
        // The wallpaper already shows what did not change: a 4K page drawn
        // and written again for nothing held the close for seconds.
        const bool Changed =
            WallpaperOwed || (CalendarEngine() && CalendarEngine()->Changed) || WallpaperInputs() != FOpenedWith;
        FOpenedWith = {};
        if (Changed)
            RenderWallpaper();
        else
            TakeStoredHolidayColors();
    });
    for (Integer I = 0; I < Monitors()->Count(); ++I) {
        TXDesignBgForm* Design = Monitors()->Items(I)->DesignForm();
        Guarded([&] {
            Design->CloseDialog(1);
            Design->SetDynamicDlg(true);
        });
    }
    Guarded([&] { Run(); });
    if (TXAppWizard* Wizard = AppWizard())
        Guarded([&] {
            Wizard->SaveData();
            Wizard->SaveIni();
        });
}

void TXFotoDeskEngine::SettingsPageChange(TObject*, TXCustomDialog* Dialog, bool& AllowChange)
{
    AllowChange = true;
    if (Dialog && Dialog == FOptionsPage) {
        FOptionsPage->SaveFlag = true;
        FOptionsPage->SaveFormData();
    }
}

void TXFotoDeskEngine::SettingsPageChanged(TObject*, TXCustomDialog* Dialog)
{
    if (!Dialog)
        return;
    if (Dialog == FDesignPage && DesignPageFresh) {
        DesignPageFresh = false;
        TLifeWatch Watch(FLife);
        for (Integer I = 0; I < Monitors()->Count() && I < Ini()->Desktop()->Monitors()->Count(); ++I) {
            TXFotoDesignIniObject* Design = Ini()->Desktop()->Monitors()->Items(I)->Design();
            Design->ShowCalendar()->SetVisible(true);
            Design->ShowNotes()->SetVisible(true);
            UpdatePreview(I, { .Relayout = true, .Style = true, .Calendar = true });
            if (Watch.Freed())
                return;
        }
    } else if (Dialog == FOptionsPage)
        FOptionsPage->SaveFlag = true;
}

// ---- the Images page ----

void TXFotoDeskEngine::ImagesPageFill(TXFotoPackHeader* Header)
{
    // Emptied by FillImagesPage before the first pack. The page takes the
    // pictures' names; each thumbnail is read from its pack as its panel
    // comes into view.
    if (Header)
        FImagesPage->AddPack(Header);
}

void TXFotoDeskEngine::RefreshImagesPage()
{
    // While the dialog opens it fills the page itself.
    if (!SettingsOpen || SettingsOpening || !FImagesPage || !FImagesPage->Form())
        return;
    TXFotoImagesFre* Frame = FImagesPage->Frame();
    // A list that comes in while the user works on the page: the checks
    // made meanwhile are kept, not emptied with the page.
    if (Frame)
        Frame->StorePanelStates();
    FillImagesPage();
    // What the page showed before goes in parts, as at the close.
    TidyImagesPagePart();
}

void TXFotoDeskEngine::FillImagesPage()
{
    // Emptied first: with no pack left the callback never comes, and the
    // page must not keep groups of packs that went.
    FImagesPage->ApplyThumbnailSize();
    ++FFillGeneration;
    FFillNext = 0;
    FImagesPage->SetPagePartial(true);
    FillImagesPagePart();
}

void TXFotoDeskEngine::FillImagesPagePart()
{
    if (FFillNext < 0)
        return;
    // From the catalogue, no pack read: a pack's pictures are named in its
    // header, and thousands of packs read whole here froze the opening.
    // A part ends after ImagesPagePart packs or 40 ms: 100,000 packs in
    // one piece kept the loop from answering for half a second. The
    // opening's own part, which shares its stretch with the monitors'
    // renders and the pages' making, ends after 10 ms, which still fills
    // far more than the first view shows.
    const Integer Count = Headers() ? Headers()->Count() : 0;
    const Integer Last = FFillNext + std::min(std::max(ImagesPagePart, 1), Count - FFillNext);
    const UInt64 Start = TimeSource().TickCount(), Budget = SettingsOpening ? 10 : 40;
    while (FFillNext < Last && TimeSource().TickCount() - Start < Budget)
        ImagesPageFill(Headers()->Items(FFillNext++));
    if (FFillNext < Count) {
        if (PostMessageBehindInput(Window(), WM_XIMAGESPAGEFILL, FFillGeneration, 0))
            return;
        // Without a window the page fills now.
        while (FFillNext < Count)
            ImagesPageFill(Headers()->Items(FFillNext++));
    }
    FFillNext = -1;
    FImagesPage->SetPagePartial(false);
}

void TXFotoDeskEngine::TidyImagesPagePart()
{
    constexpr UInt64 PartMs = 20;
    if (!FImagesPage->FreeFormerPart(PartMs)) {
        if (PostMessageBehindInput(Window(), WM_XIMAGESPAGETIDY, 0, 0))
            return;
        // Without a window all of it goes now.
        while (!FImagesPage->FreeFormerPart(PartMs)) { }
    }
    // What the pages held over many packs goes back to the system, not
    // only to the heap: most of it lay below blocks still in use.
    ReleaseFreeMemory();
}

void TXFotoDeskEngine::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_XIMAGESPAGEFILL) {
        if (Message.WParam == FFillGeneration && SettingsOpen && !SettingsClosing)
            Guarded([&] { FillImagesPagePart(); });
    } else if (Message.Msg == WM_XIMAGESPAGETIDY)
        Guarded([&] { TidyImagesPagePart(); });
    else
        inherited::WndProc(Message);
}

void TXFotoDeskEngine::TakeStoredHolidayColors()
{
    if (!FHolidayDialog || !Ini() || Ini()->Desktop()->Monitors()->Count() == 0)
        return;
    TXFotoDeskMonitorIniItem* First = Ini()->Desktop()->Monitors()->Items(0);
    // The colours may be its picture's own: its pack loaded again, since
    // the preview of another monitor may have loaded that one's last. The
    // samples keep what they showed when it does not load.
    if (!LoadFoto(First->FotoPack()->ActiveImage(), fpPartDisplay)) {
        ClearXError();
        return;
    }
    TXFotoDesignIniObject* Design = First->Design();
    BuildMonthColorDefault(LoadedPack(), Design->UseDefaultColors(), DefaultsB(),
        Design->MonthColors()->CalendarColors());
    TakeHolidayColors();
}

// ---- the preview ----

void TXFotoDeskEngine::UpdatePreview(Integer Index, TXPreviewFlags Flags)
{
    auto& [Relayout, Style, Colors, Calendar, Defaults, Picture] = Flags;
    // The preview of a dialog that is going away is never seen.
    if (SettingsOpening || SettingsClosing || !Ini() || Index < 0 || Index >= Monitors()->Count() ||
        Index >= Ini()->Desktop()->Monitors()->Count())
        return;
    TXFotoDeskMonitor* M = Monitors()->Items(Index);
    TXFotoDeskMonitorIniItem* S = Ini()->Desktop()->Monitors()->Items(Index);
    TXPagePreview* Preview = M->DesignForm()->Preview();
    if (!Preview)
        return;
    TXPageObject* P = Preview->Page();
    TXFotoDesignIniObject* Design = S->Design();
    // One render, at the end (or at the end of a caller's hold): the
    // sizes the page passes through on the way (the layout's, then the
    // monitor's) are never shown.
    TXCustomPreview::THeldRenders Held(Preview);
    if (Relayout || Picture) {
        S->FotoPack()->SetActiveImage(FindFoto(Index, S->FotoPack()->ActiveImage(), true));
        if (!LoadFoto(S->FotoPack()->ActiveImage(), fpPartDisplay)) {
            // The preview keeps what it showed.
            ClearXError();
            return;
        }
        Defaults = true;
    }
    if (Relayout) {
        TRect Area = M->PageArea;
        if (Index == SidebarMonitor)
            Area = ExcludeSidebarStrip(Area, SidebarDockLeft);
        LoadMonitorLayout(Index, M->SlideLayout());
        P->Assign(M->SlideLayout());
        P->CalendarUnderlay = true;
        Preview->SetZoom(zoPixels);
        const Integer W = M->Bounds.Width(), H = M->Bounds.Height();
        P->RescaleTo(W, H, Area.Left, Area.Top, W - Area.Right, H - Area.Bottom);
        P->GetBgItem()->SetColorProp(100, clBackground);
        Style = Colors = Calendar = Defaults = true;
    }
    if (Defaults) {
        BuildPageDefaults(LoadedPack(), Adv() ? Adv()->AdvData() : nullptr, AdDesktopSubCategories, DefaultsA(),
            Design->ImagePosition(), ColorToRGB(clBackground));
        BuildMonthColorDefault(LoadedPack(), Design->UseDefaultColors(), DefaultsB(),
            Design->MonthColors()->CalendarColors());
        // The holiday calendar shows the first monitor's month colours.
        if (Index == 0)
            TakeHolidayColors();
        // The control row of the previous refresh goes; a new layout has none.
        if (!Relayout)
            P->AllItems()->DeleteByName(u"Control");
        BuildControlRow(Index, P);
        P->ApplyDefault(Design->ShowCalendar());
        P->ApplyDefault(Design->ShowNotes());
        P->ApplyDefaults(DefaultsA());
        Colors = Calendar = true;
    }
    if (Calendar) {
        P->DefaultList()->SetFormatSettings(Ini()->CalendarFormat()->Settings);
        P->DefaultList()->SetCalendarEngine(CalendarEngine());
        P->LayoutNeeded = true;
        P->LayoutPage(P->DPI(), P->DPI());
    }
    if (Colors)
        P->ApplyDefaults(DefaultsB());
    if (Style) {
        // The edit set: the wallpaper keeps the live values until the
        // dialog closes.
        const std::array<TXDDefaultItem*, 6> Edit = Design->EditSet();
        for (size_t I = 1; I < Edit.size(); ++I)
            P->ApplyDefault(Edit[I]);
    }
    Preview->RequestRefresh();
}

namespace {

void TellFotoCannotBeShown()
{
    if (MessageBoxProc)
        MessageBoxProc(LgWord(DeskWords::wFotoCannotBeShown), Application ? Application->Title() : String(),
            TXMessageIcon(IDI_EXCLAMATION), 0, TXCmdOK::StaticClass());
}

}

void TXFotoDeskEngine::FotoCannotBeShown()
{
    TellFotoCannotBeShown();
}

void TXFotoDeskEngine::SelectImage(Integer Monitor, const String& Address)
{
    if (!Ini() || Monitor < 0 || Monitor >= Ini()->Desktop()->Monitors()->Count())
        return;
    auto Refresh = [&] {
        RefreshPicture(Monitor, { .Colors = true, .Calendar = true, .Defaults = true, .Picture = true });
    };
    if (Address.empty()) {
        Refresh();
        return;
    }
    EnsureFotoPackChecked(Monitor, Address);
    // A picture found damaged or too large changes nothing, and the user
    // hears why.
    if (IsFotoUnshowable(Address)) {
        TellFotoCannotBeShown();
        return;
    }
    // A picture this monitor cannot show (its pack refused or hidden here)
    // changes nothing; the companion program is offered instead.
    if (FindFoto(Monitor, Address, true) != Address) {
        OfferMyImages(Monitor);
        return;
    }
    TXFotoPackIniObject* Pack = Ini()->Desktop()->Monitors()->Items(Monitor)->FotoPack();
    const String Previous = Pack->ActiveImage();
    Pack->SetActiveImage(Address);
    TLifeWatch Watch(FLife);
    if (Monitor < Monitors()->Count()) {
        TXFotoInfoDialog* Info = Monitors()->Items(Monitor)->InfoDialog();
        if (Info && Info->IsVisible())
            ShowFotoInfo(Monitor, Address);
        if (Watch.Freed())
            return;
    }
    Refresh();
    // Found damaged or too large, it stays neither active nor stored: a
    // render that refused it made another picture active and tells the
    // user; anything else that found it (the settings' preview) leaves
    // that to here.
    if (Watch.Freed() || !IsFotoUnshowable(Address) || Pack->ActiveImage() != Address)
        return;
    Pack->SetActiveImage(Previous);
    Refresh();
    if (!Watch.Freed())
        TellFotoCannotBeShown();
}

// ---- the window of new pictures ----

void TXFotoDeskEngine::ShowNewFotos()
{
    if (NewPacks()->Count() == 0 || !FThnDialog)
        return;
    // Shown again with more pictures: no dismissal, so the window hides
    // without its close (which would drop the list of new packs).
    if (FThnDialog->IsVisible())
        FThnDialog->Form()->Hide();
    const Integer Index = GetPrimaryMonitorIndex();
    bool First = true;
    EnumFotos(
        Index,
        [&](void*, Integer, Integer FirstFoto, TXFotoPackHeader*) {
            if (First)
                FThnDialog->Images()->Clear();
            First = false;
            if (LoadedPackIndex() < 0 || LoadedPackIndex() >= Headers()->Count())
                return;
            TXFotoPackHeader* Header = Headers()->Items(LoadedPackIndex());
            if (NewPacks()->IndexOf(Header->FileName) < 0)
                return;
            for (Integer I = FirstFoto; I < Thumbnails()->Count(); ++I) {
                TXThnImageItem* Thn = Thumbnails()->Items(I);
                TXImageItem* Item = FThnDialog->Images()->Add();
                Item->SetName(Thn->GetName());
                Item->ImageData()->Assign(Thn->Thn());
            }
        },
        this);
    if (FThnDialog->Images()->Count() == 0)
        return;
    if (Index >= 0 && Index < Monitors()->Count()) {
        TXFotoDeskMonitor* M = Monitors()->Items(Index);
        FThnDialog->PlaceAt(M->AnchorPoint, M->RowLeft ? Byte(dpfBottom | dpfLeft) : Byte(dpfBottom | dpfRight));
    }
    FThnDialog->SetCaption((Application ? Application->Title() : String()) + u": " + LgWord(DeskWords::wNewFotos));
    FThnDialog->InvalidateFormData();
    TLifeWatch Watch(FLife);
    FThnDialog->ShowForm();
    if (!Watch.Freed())
        PlaceUpdatedFloat();
}

void TXFotoDeskEngine::PacksRescanned()
{
    TLifeWatch Watch(FLife);
    inherited::PacksRescanned();
    if (!Watch.Freed())
        RefreshImagesPage();
}

void TXFotoDeskEngine::HideNewFotos()
{
    if (UpdatedFloat())
        UpdatedFloat()->HideContent(true);
    inherited::HideNewFotos();
    if (FThnDialog)
        FThnDialog->Images()->Clear();
}
