// The slide show: one slide form over every monitor's work area, a new
// picture on each at every tick of the slide timer.
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "calendar_pages/XDesign.Pictures.h"
#include "calendar_pages/XDesign.Stored.h"
#include "calendar_pages/XDesign.Templates.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Streams.Containers.h"
#include "platform/gdi/Colors.h"
#include "lumeno/packs/XFoto.Pack.DesignEngine.h"
#include "online/XAdv.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Messages.h"
#include "platform/win/WinApi.h"
#include <algorithm>

// A 64-bit product keeps a large count from wrapping before the clamp: 30 gives 30000, 0 or -5
// give 0, and 3000000 gives 3000000000, which is clamped to USER_TIMER_MAXIMUM.
Cardinal SlideTimerInterval(Integer Seconds)
{
    const Int64 Milliseconds = Int64(Seconds) * 1000;
    if (Milliseconds <= 0)
        return 0;
    return Cardinal(std::min<Int64>(Milliseconds, USER_TIMER_MAXIMUM));
}

// The stream is cut to size 0 before writing, so a shorter text leaves no tail of an earlier one.
// The position then goes back to 0 so that LoadSlidePage reads from the start.
void LoadSlideLayoutTemplate(TXStreamBox* Box)
{
    const UTF8String Text = StringToUTF8(DesignTemplateText(u"SlideShow"));
    TXStreamObject* Data = Box->Data();
    Data->SetDataClass(u".txt");
    TStream* Stream = Data->DataStream();
    Stream->SetSize(0);
    if (!Text.empty())
        Stream->WriteBuffer(Text.data(), Int64(Text.size()));
    Stream->SetPosition(0);
}

namespace {

// The slide page from the engine's template box; a box that holds none
// or does not read leaves the page empty (the slide is the background).
void LoadSlidePage(TXStreamBox* Box, TXPageObject* Page)
{
    // The page is cleared first, so a null box or a failed load never keeps items of an earlier
    // slide page.
    Page->Clear();
    if (!Box)
        return;
    TStream* Data = Box->Data()->DataStream();
    Data->SetPosition(0);
    // The whole stream is read as one UTF-8 text; an empty stream gives an empty text and the read
    // is skipped.
    UTF8String Text(size_t(Data->Size()), '\0');
    if (!Text.empty())
        Data->ReadBuffer(Text.data(), Int64(Text.size()));
    // This leaves the box's stream at its start for whoever reads it next.
    Data->SetPosition(0);
    TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
    // Whatever a failed load put into the page is cleared, and so is its pending error, so no
    // later error check sees it.
    if (!Stored->LoadInto(UTF8ToString(Text), Page, false)) {
        Page->Clear();
        ClearXError();
    }
}

HWND FormWindow(TXCustomWinDialog* Dialog)
{
    // Null when there is no dialog or its form has not been made; callers pass the value on as a
    // parent window.
    return Dialog && Dialog->Form() ? Dialog->Form()->Handle() : nullptr;
}

}

void TXCustomFotoDeskEngine::StartSlideShow()
{
    // Stopping a running show first means every monitor is set up again from a stopped state.
    if (SlideShowRunning)
        StopSlideShow();
    SlideShowRunning = true;
    TLifeWatch Watch(FLife);
    // Each monitor starts under its own guard, so one that throws still lets the others start. The
    // loop also ends once the engine is freed or the show was stopped during a start.
    for (Integer I = 0; I < FMonitors->Count() && !Watch.Freed() && SlideShowRunning; ++I) {
        XGuarded(xecUnspecified, false, [&] {
            StartMonitorSlide(I);
            return true;
        });
        ClearXError();
    }
    // Once the engine is freed, no member may be touched.
    if (Watch.Freed())
        return;
    // The timer is disabled while its interval and handler change. With SlideInterval 5 it ticks
    // every 5000 ms, and without settings the interval is 0. It is enabled only if no start
    // stopped the show.
    FSlideTimer->SetEnabled(false);
    FSlideTimer->SetInterval(SlideTimerInterval(FIni ? FIni->Desktop()->SlideInterval() : 0));
    FSlideTimer->SetOnTimer([this](TObject* Sender) { NextSlide(Sender); });
    FSlideTimer->SetEnabled(SlideShowRunning);
}

void TXCustomFotoDeskEngine::StopSlideShow()
{
    // The flag is cleared first, so a NextSlide loop that is still running stops at its next
    // check. Every monitor is stopped, including one that never started.
    SlideShowRunning = false;
    FSlideTimer->SetEnabled(false);
    for (Integer I = 0; I < FMonitors->Count(); ++I)
        StopMonitorSlide(I);
}

void TXCustomFotoDeskEngine::StartMonitorSlide(Integer Index)
{
    // Nothing happens for a monitor that has no settings item at the same index in
    // Desktop.Monitors.
    if (Index < 0 || Index >= FMonitors->Count() || !FIni || Index >= FIni->Desktop()->Monitors()->Count())
        return;
    TXFotoDeskMonitor* M = FMonitors->Items(Index);
    M->InSlideShow = true;
    // The show begins at the monitor's active image; RenderSlide then moves forward to the first
    // usable picture.
    M->SlideFoto = FIni->Desktop()->Monitors()->Items(Index)->FotoPack()->ActiveImage();
    LoadSlidePage(FSlideLayoutBox, M->SlideLayout());
    ShowSlideForm(Index);
    M->Preview()->SetParentWindow(nullptr);
    TXImageBgForm* Slide = M->SlideForm();
    // Esc runs the stop action and a click stops the show; StopMonitorSlide removes both again.
    Slide->SetEscAction(FStopSlideShowAction);
    Slide->OnClick = [this](TObject* Sender) { SlideClicked(Sender); };
    RenderSlide(Index);
}

void TXCustomFotoDeskEngine::StopMonitorSlide(Integer Index)
{
    if (Index < 0 || Index >= FMonitors->Count())
        return;
    TXFotoDeskMonitor* M = FMonitors->Items(Index);
    M->InSlideShow = false;
    M->SlideForm()->SetEscAction(nullptr);
    M->SlideForm()->OnClick = nullptr;
    // The slide's hot panels are emptied before the form is hidden.
    M->SlidePreview()->BuildHotPanels(nullptr, nullptr);
    HideSlideForm(Index);
}

void TXCustomFotoDeskEngine::ShowSlideForm(Integer Index)
{
    TXFotoDeskMonitor* M = FMonitors->Items(Index);
    TXImageBgForm* Slide = M->SlideForm();
    // The form is marked not dynamic while the show runs, and HideSlideForm sets it back. When the
    // form has not been made, nothing is shown and SlideShown keeps its value.
    Slide->SetDynamicDlg(false);
    if (!Slide->Form())
        return;
    // The first slide is the monitor's wallpaper as it was written last.
    if (TImage* Image = Slide->Image()) {
        const bool Loaded = XGuarded(xecReadFailed, false, [&] {
            TOwnedPtr<TBitmap> Picture(MakeOwned<TBitmap>());
            // For example, monitor 1 reads "wallpaper1.bmp" from MonitorFile. A missing or
            // unreadable file only leaves the image as it was, and its error is cleared.
            Picture->LoadFromFile(MonitorFile(Index));
            Image->SetPicture(Picture.get());
            return true;
        });
        if (!Loaded)
            ClearXError();
    }
    Slide->SetWindowRect(M->WorkArea);
    Slide->ShowForm();
    // While the slide is shown, the wallpaper's hot panels take the slide's window as their
    // parent.
    M->Preview()->SetParentWindow(FormWindow(Slide));
    M->SlideShown = true;
}

void TXCustomFotoDeskEngine::HideSlideForm(Integer Index)
{
    TXFotoDeskMonitor* M = FMonitors->Items(Index);
    // The panels go back to the desktop window before the form closes, so none keeps a closed
    // form's window as its parent.
    M->Preview()->SetParentWindow(GetDesktopWindow());
    TXImageBgForm* Slide = M->SlideForm();
    // Run from the slide's own click: the form is released, not deleted,
    // so the handler that called us returns through a live form.
    Slide->CloseDialog(1);
    Slide->SetDynamicDlg(true);
    M->SlideShown = false;
}

void TXCustomFotoDeskEngine::SlideClicked(TObject*)
{
    // A click on any one slide stops the show on every monitor.
    StopSlideShow();
}

void TXCustomFotoDeskEngine::RenderSlide(Integer Index)
{
    // Everything runs under one guard. A bad index, no usable picture, a picture that does not
    // load or a failed render answer false, the slide keeps its last picture, and the error is
    // cleared.
    const bool Ok = XGuarded(xecUnspecified, false, [&] {
        if (Index < 0 || Index >= FMonitors->Count() || !FIni || Index >= FIni->Desktop()->Monitors()->Count())
            return false;
        TXFotoDeskMonitor* M = FMonitors->Items(Index);
        TXFotoDesignIniObject* Design = FIni->Desktop()->Monitors()->Items(Index)->Design();
        // FindFoto searches forward: it answers the current address when that picture is usable,
        // otherwise the next usable one, or empty when none is.
        M->SlideFoto = FindFoto(Index, M->SlideFoto, true);
        // A picture that does not load leaves the slide as it is.
        if (M->SlideFoto.empty() || !LoadFoto(M->SlideFoto, fpPartDisplay))
            return false;
        // The stored slide layout is copied, so rescaling never changes it. The copy is fitted to
        // the whole monitor with the work area as its margins: bounds 1920x1080 with PageArea
        // (0,0,1920,1040) give margins 0, 0, 0 and 40.
        TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
        Page->Assign(M->SlideLayout());
        Page->CalendarUnderlay = true;
        Page->ResampleKernel = 1;
        const Integer W = M->Bounds.Width(), H = M->Bounds.Height();
        const TRect& Area = M->PageArea;
        Page->RescaleTo(W, H, Area.Left, Area.Top, W - Area.Right, H - Area.Bottom);
        Page->DefaultList()->SetFormatSettings(FIni->CalendarFormat()->Settings);
        Page->DefaultList()->SetCalendarEngine(FCalendarEngine);
        Page->GetBgItem()->SetColorProp(100, clBackground);
        BuildPageDefaults(LoadedPack(), Adv() ? Adv()->AdvData() : nullptr, AdDesktopSubCategories, DefaultsA(),
            Design->ImagePosition(), ColorToRGB(clBackground));
        BuildMonthColorDefault(LoadedPack(), Design->UseDefaultColors(), DefaultsB(),
            Design->MonthColors()->CalendarColors());
        // Slides carry no desktop controls.
        Page->AllItems()->DeleteByName(u"Control");
        // DefaultsA comes from BuildPageDefaults and DefaultsB from the design's month colours;
        // they are applied in that order.
        Page->ApplyDefaults(DefaultsA());
        Page->ApplyDefaults(DefaultsB());
        TOwnedPtr<TBitmap> Picture(MakeOwned<TBitmap>());
        Picture->SetPixelFormat(pf32bit);
        Picture->SetSize(W, H);
        // A failed render leaves the slide's image untouched.
        if (!Page->RenderPage(Picture.get(), true))
            return false;
        TXImageBgForm* Slide = M->SlideForm();
        if (TImage* Image = Slide->Image())
            Image->SetPicture(Picture.get());
        // The panels are built from this page on the slide's window, so clicks on its items reach
        // the engine as commands.
        M->SlidePreview()->BuildHotPanels(Page.get(), FormWindow(Slide));
        return true;
    });
    if (!Ok)
        ClearXError();
}

void TXCustomFotoDeskEngine::NextSlide(TObject*)
{
    // The timer stays off while slides render, so a slow round cannot stack ticks. It is turned
    // back on only if the show still runs.
    FSlideTimer->SetEnabled(false);
    TLifeWatch Watch(FLife);
    // A click between two monitors stops the show: the rest are left.
    for (Integer I = 0; I < FMonitors->Count() && SlideShowRunning; ++I) {
        TXFotoDeskMonitor* M = FMonitors->Items(I);
        if (!M->InSlideShow)
            continue;
        // Without headers, the monitor renders from its current picture again.
        if (Headers())
            M->SlideFoto = Headers()->NextAddress(M->SlideFoto);
        RenderSlide(I);
        // Messages are pumped between monitors so that slides paint and Esc or a click is handled.
        // A handler may free the engine, hence the check that follows.
        Application->ProcessMessages();
        if (Watch.Freed())
            return;
    }
    FSlideTimer->SetEnabled(SlideShowRunning);
}
