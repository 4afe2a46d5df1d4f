// The production: every monitor's page composed into one picture of the
// virtual desktop, written and set as the desktop's picture.
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/engine/XFoto.Desk.Wallpaper.h"
#include "online/XAdv.h"
#include "calendar_pages/XDesign.Pictures.h"
#include "calendar_model/XVActive.Calendar.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/core/XSpark.Lg.h"
#include "platform/gdi/Colors.h"
#include "platform/gdi/JpegImage.h"
#include "platform/gdi/PngImage.h"
#include "platform/gdi/Region.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XMedia.Types.h"
#include "lumeno/packs/XFoto.Pack.DesignEngine.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/vcl/Forms.h"
#include "platform/win/WinApi.h"
#include <algorithm>
#include <set>

namespace {

// The hourglass while the wallpaper is made; the default cursor after,
// also when the production fails.
class TXBusyCursor {
public:
    TXBusyCursor()
    {
        if (Screen)
            Screen->SetCursor(crHourGlass);
    }
    ~TXBusyCursor()
    {
        if (Screen)
            Screen->SetCursor(crDefault);
    }
    TXBusyCursor(const TXBusyCursor&) = delete;
    TXBusyCursor& operator=(const TXBusyCursor&) = delete;
};

// The virtual desktop: the box of every monitor and the origin, which the
// desktop tiles from. On X the root's origin is the box's corner; a
// monitor that does not start there (the one left on after another was
// switched off) keeps its place.
TRect VirtualDesktop(TXFotoDeskMonitors* Monitors)
{
    if (Monitors->Count() == 0)
        return Rect(0, 0, 0, 0);
    TRect R = Rect(0, 0, 0, 0);
    for (Integer I = 0; I < Monitors->Count(); ++I) {
        const TRect& B = Monitors->Items(I)->Bounds;
        R = Rect(std::min(R.Left, B.Left), std::min(R.Top, B.Top), std::max(R.Right, B.Right),
            std::max(R.Bottom, B.Bottom));
    }
    return R;
}

// Fills R of the desktop's picture, whose origin is the primary monitor's:
// the parts left of or above it wrap to the far sides, as the pages do
// (DrawBitmapWrapped).
void FillWrapped(TBitmap* Bitmap, const TRect& R, TColor Color)
{
    const TRect Whole = Rect(0, 0, Bitmap->Width(), Bitmap->Height());
    for (int Across = 0; Across < 2; ++Across)
        for (int Down = 0; Down < 2; ++Down) {
            const Integer DX = Across ? Whole.Right : 0, DY = Down ? Whole.Bottom : 0;
            TRect Piece;
            if (RectIntersect(Rect(R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY), Whole, Piece))
                Bitmap->FillRect(Piece, Color);
        }
}

// The desktop's colour where no monitor's page will lie: where monitors
// tile the desktop (every side-by-side row of monitors), nothing; a fill
// of it all, at two 4K monitors, costs as much as drawing both pages.
void FillBetweenMonitors(TBitmap* Bitmap, const TRect& Desk, TXFotoDeskMonitors* Monitors, TColor Color)
{
    TRegion Between(Desk);
    for (Integer I = 0; I < Monitors->Count(); ++I)
        Between.Subtract(TRegion(Monitors->Items(I)->Bounds));
    for (const pixman_box32_t& B : Between.Boxes())
        FillWrapped(Bitmap, Rect(B.x1, B.y1, B.x2, B.y2), Color);
}

bool SavePng(TBitmap* Bitmap, const String& FileName)
{
    return XGuarded(xecWriteFailed, false, [&] {
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        // Made again at every change and read once by the desktop: speed
        // before size.
        Png->CompressionLevel = 1;
        Png->FastFilter = true;
        Png->Assign(Bitmap);
        Png->SaveToFile(FileName);
        return true;
    });
}

// A monitor's page as its own file, opaque as the screen shows it.
bool SaveMonitorFile(TBitmap* Page, const String& FileName)
{
    MakeBitmapOpaque(Page);
    return XGuarded(xecWriteFailed, false, [&] {
        Page->SaveToFile(FileName);
        return true;
    });
}

// Whether the pack's current picture decodes whole. Read at the smallest
// scale (every byte of it is still read, so damage anywhere shows), its
// cost bounded by a sixty-fourth of its pixels; a header that claims more
// than its data holds is refused before any pixel is made.
bool FotoDecodes(TXFotoPack* Pack, const TRect& Monitor)
{
    if (!Pack)
        return false;
    TXImageObject* Image = Pack->CurrentFoto()->ImageData();
    if (Image->IsEmpty())
        return true;
    return XGuarded(xecReadFailed, false, [&] {
        TOwnedPtr<TGraphic> G(Image->ToGraphic());
        if (!G || G->Empty())
            return false;
        if (auto* Jpeg = DynamicCast<TJPEGImage>(G.get())) {
            Jpeg->SetScale(jsEighth);
            Jpeg->DIBNeeded();
        }
        return G->Width() > 0 && G->Height() > 0;
    });
}

} // namespace

void TXCustomFotoDeskEngine::RenderWallpaper()
{
    // The desktop goes with the session: a page drawn now is never seen
    // (the next start draws one), and a settings' close at the end would
    // hold the program's end for a whole page's drawing and writing.
    if (SessionEnding())
        return;
    if (DisplayChanging || !FClock->Started || !FIni) {
        WallpaperOwed = true;
        return;
    }
    const Integer Refusals = FotoRefusals;
    TXBusyCursor Busy;
    const bool Done = XGuarded(xecUnspecified, false, [this] {
        if (FCalendarEngine)
            FCalendarEngine->Changed = false;
        FailedItems = 0;
        const TRect Desk = VirtualDesktop(FMonitors.get());
        if (Desk.Width() <= 0 || Desk.Height() <= 0)
            return false;
        // Each pixel written once: the desktop's colour shows where no
        // monitor's page lies, and under a page that could not be drawn.
        TOwnedPtr<TBitmap> Bitmap(MakeOwned<TBitmap>());
        Bitmap->SetSizeForOverwrite(pf32bit, Desk.Width(), Desk.Height());
        const TColor Background = ColorToRGB(clBackground);
        FillBetweenMonitors(Bitmap.get(), Desk, FMonitors.get(), Background);
        // No sidebar runs on these desktops; its strip is never taken off.
        SidebarPresent = false;
        SidebarMonitor = -1;
        std::vector<TOwnedPtr<TBitmap>> Pages;
        for (Integer I = 0; I < FMonitors->Count(); ++I) {
            Pages.push_back(RenderMonitor(I, Bitmap.get()));
            if (!Pages.back())
                FillWrapped(Bitmap.get(), FMonitors->Items(I)->Bounds, Background);
        }
        // The screen first: the files take longer to write than the
        // picture takes to show, and nothing on the screen reads them. A
        // desktop told a file's name is told once the file is in place.
        // The bitmap is opaque after it, as the files show it.
        FWallpaper->ShowPicture(Bitmap.get());
        // A data folder that cannot take a file still gets the new page
        // on the desktop; the failure is told once per cause.
        TXAppWizard* Wizard = AppWizard();
        for (Integer I = 0; I < Integer(Pages.size()); ++I)
            if (Pages[size_t(I)] && !SaveMonitorFile(Pages[size_t(I)].get(), MonitorFile(I))) {
                if (Wizard)
                    Wizard->DataSaveFailed(GetXErrorText());
                ClearXError();
            }
        Pages.clear();
        const String Png = WallpaperPngFile();
        if (!SavePng(Bitmap.get(), Png)) {
            if ((Wizard = AppWizard()))
                Wizard->DataSaveFailed(GetXErrorText());
            ClearXError();
        }
        std::vector<TXMonitorPicture> Pictures;
        for (Integer I = 0; I < FMonitors->Count(); ++I)
            Pictures.push_back({ FMonitors->Items(I)->Bounds, StringToUTF8(MonitorFile(I)) });
        FWallpaper->NameFiles(Png, Pictures);
        if ((Wizard = AppWizard()))
            Wizard->SaveIni();
        if (!SettingsOpen)
            FreePack();
        ++RenderCount;
        return true;
    });
    if (!Done)
        ClearXError();
    WallpaperOwed = !Done;
    // Told once the desktop shows the page, from the loop: the box waits
    // for the user, and whoever asked for the render goes on first.
    if (FotoRefusals != Refusals)
        PostMessage(Window(), WM_XFOTOREFUSED, 0, 0);
}

TOwnedPtr<TBitmap> TXCustomFotoDeskEngine::RenderMonitor(Integer Index, TBitmap* DesktopBitmap)
{
    // Each refusal marks one more picture, so the tries end; a picture
    // tried twice in one render (its files changed under it) ends them
    // too, drawn without its photo.
    std::set<String> Tried;
    bool Refused = false, Told = false, Last = false;
    TOwnedPtr<TBitmap> Result;
    do {
        Result = ComposeMonitor(Index, DesktopBitmap, Last, Refused);
        if (Refused) {
            Told = true;
            Last = !Tried.insert(FIni->Desktop()->Monitors()->Items(Index)->FotoPack()->ActiveImage()).second;
        }
    } while (Refused);
    // One refusal a monitor a render: the user hears of it once.
    if (Told)
        ++FotoRefusals;
    return Result;
}

bool TXCustomFotoDeskEngine::Refuse(Integer Index, const String& Foto, bool Last, bool& Refused)
{
    // Whatever brought it up (a pick, a step, the schedule, the start), it
    // stays neither active nor stored: the monitor keeps the picture it
    // showed, or, having shown none yet, takes the next showable one.
    MarkFotoUnshowable(Foto);
    TXFotoDeskMonitor* M = FMonitors->Items(Index);
    TXFotoPackIniObject* S = FIni->Desktop()->Monitors()->Items(Index)->FotoPack();
    S->SetActiveImage(FindFoto(Index, M->ShownFoto.empty() ? Foto : M->ShownFoto, true));
    Refused = !Last;
    return Refused;
}

TOwnedPtr<TBitmap> TXCustomFotoDeskEngine::ComposeMonitor(Integer Index, TBitmap* DesktopBitmap, bool Last,
    bool& Refused)
{
    Refused = false;
    TOwnedPtr<TBitmap> Result;
    const bool Ok = XGuarded(xecUnspecified, false, [&] {
        if (Index < 0 || Index >= FMonitors->Count() || Index >= FIni->Desktop()->Monitors()->Count())
            return false;
        TXFotoDeskMonitor* M = FMonitors->Items(Index);
        TXFotoDeskMonitorIniItem* S = FIni->Desktop()->Monitors()->Items(Index);
        TXFotoDesignIniObject* Design = S->Design();
        // The page's render fills it with the page's colour first.
        TOwnedPtr<TBitmap> MonitorBitmap(MakeOwned<TBitmap>());
        MonitorBitmap->SetSizeForOverwrite(pf32bit, M->Bounds.Width(), M->Bounds.Height());
        TOwnedPtr<TXPageObject> Page(New<TXPageObject>());

        S->FotoPack()->SetActiveImage(FindFoto(Index, S->FotoPack()->ActiveImage(), true));
        // Drawn without its photo while the catalogue is read, not marked
        // as one that cannot be shown.
        const String Foto = !Headers() || Headers()->Catalogued() ? S->FotoPack()->ActiveImage() : String();
        // A picture that cannot be shown is passed by from now on and gives
        // way (Refuse): nothing is drawn, and the page is made again.
        bool FotoShown = !Foto.empty();
        if (FotoShown && (!LoadFoto(Foto, fpPartDisplay) || !FotoDecodes(LoadedPack(), M->Bounds))) {
            ClearXError();
            FotoShown = false;
            if (LoadedPack())
                LoadedPack()->CurrentFoto()->ImageData()->Clear();
            if (Refuse(Index, Foto, Last, Refused))
                return false;
        }

        Page->Assign(M->Layout());
        Page->CalendarUnderlay = true;
        TRect Area = M->PageArea;
        if (Index == SidebarMonitor)
            Area = ExcludeSidebarStrip(Area, SidebarDockLeft);
        const Integer W = MonitorBitmap->Width(), H = MonitorBitmap->Height();
        Page->RescaleTo(W, H, Area.Left, Area.Top, W - Area.Right, H - Area.Bottom);
        Page->DefaultList()->SetFormatSettings(FIni->CalendarFormat()->Settings);
        Page->DefaultList()->SetCalendarEngine(FCalendarEngine);
        Page->ResampleKernel = 1;

        BuildPageDefaults(LoadedPack(), FAdv ? FAdv->AdvData() : nullptr, AdDesktopSubCategories, DefaultsA(),
            Design->ImagePosition(), ColorToRGB(clBackground));
        BuildMonthColorDefault(LoadedPack(), Design->UseDefaultColors(), DefaultsB(),
            Design->MonthColors()->CalendarColors());
        BuildControlRow(Index, Page.get());
        Page->ApplyDefault(Design->ShowCalendar());
        Page->ApplyDefault(Design->ShowNotes());
        Page->ApplyDefaults(DefaultsA());
        Page->ApplyDefaults(DefaultsB());
        Page->ApplyDefault(Design->MonthStyle());
        Page->ApplyDefault(Design->MonthFontStyle());
        Page->ApplyDefault(Design->MonthAlpha());
        Page->ApplyDefault(Design->MonthContrast());
        Page->ApplyDefault(Design->NotesAlpha());
        if (!Page->RenderPage(MonitorBitmap.get(), true))
            return false;
        // Decoded at the scale its place needs, the photo still failed (it
        // needs more than the picture cap): the same way.
        if (FotoShown && Page->DefaultFailed(u"DefaultFoto")) {
            FotoShown = false;
            if (Refuse(Index, Foto, Last, Refused))
                return false;
        }
        // Counted once the page stands (a refused page is drawn again).
        FailedItems += Page->FailedItems;
        if (FotoShown)
            M->ShownFoto = Foto;

        // A slide covers the monitor: the panels lie on it, and it shows
        // the new wallpaper until its next slide.
        TXImageBgForm* Slide = M->SlideShown ? M->SlideForm() : nullptr;
        if (Slide && Slide->Form()) {
            M->Preview()->BuildHotPanels(Page.get(), Slide->Form()->Handle());
            if (TImage* Image = Slide->Image())
                Image->SetPicture(MonitorBitmap.get());
        } else
            M->Preview()->BuildHotPanels(Page.get(), GetDesktopWindow());

        TXDesignItem* Video = Page->FindItem(u"VideoSpacer");
        if (!Video)
            M->AnchorPoint =
                Point(M->WorkArea.Right - Page->PixRightMargin - 32, M->WorkArea.Bottom - Page->PixBottomMargin - 32);
        else {
            const TRect R = Video->GetBoundsRect();
            M->AnchorPoint = Point((M->RowLeft ? R.Left : R.Right) + M->Bounds.Left, R.Top - 12 + M->Bounds.Top);
        }

        DrawBitmapWrapped(DesktopBitmap, MonitorBitmap.get(), M->Bounds.Left, M->Bounds.Top);

        // A pack that forces its credits shows them until the picture is
        // marked as started.
        if (LoadedPack() && LoadedPack()->Header()->ForceCopyright()) {
            const String Foto = S->FotoPack()->ActiveImage();
            const Integer Seen = FIni->Desktop()->Fotos()->IndexOfName(Foto);
            if (Seen < 0 || !FIni->Desktop()->Fotos()->Items(Seen)->Started())
                ShowFotoInfo(Index, Foto);
        }
        Result = std::move(MonitorBitmap);
        return true;
    });
    if (!Ok)
        ClearXError();
    return Result;
}

void TXCustomFotoDeskEngine::BuildControlRow(Integer Index, TXPageObject* Page)
{
    TXFotoDeskMonitor* M = FMonitors->Items(Index);
    TXFotoDeskIconIniObject* S = FIni->Desktop()->Monitors()->Items(Index)->DeskIcons();
    const Integer Size = S->IconSize();
    TXDesignItem* Spacer = Page->FindItem(u"ControlSpacer");
    if (!Spacer)
        return;
    M->RowLeft = Spacer->GetIntProp(dipAlLTo) >= 0;
    Integer Gap = 4, Shift = 0;
    if (Size >= 32)
        Shift = Size == 48 ? -2 : 0;
    else {
        Gap = 3;
        Shift = (32 - Size) / 2;
    }
    TXFotoItem* Foto = LoadedPack() ? LoadedPack()->CurrentFoto() : nullptr;
    Integer Offset = 0;
    for (Integer I = 0; I < FHitItems->Count(); ++I) {
        TXHitItem* Hit = FHitItems->Items(I);
        const String Name = Hit->DisplayName();
        bool Visible = true;
        for (Integer C = 0; C < S->Controls()->Count(); ++C)
            if (SameText(S->Controls()->Items(C)->GetName(), Name)) {
                Visible = S->Controls()->Items(C)->Visible();
                break;
            }
        String Link;
        if (SameText(Name, u"active_home")) {
            if (Foto && Foto->Display())
                Link = Foto->Display()->AdditionalLink()->GetText(Lg() ? Lg()->GetLgID() : DefaultLgID, true);
            Visible = Visible && !Link.empty();
        } else if (SameText(Name, u"copyright"))
            Visible = Visible && Foto && Foto->UseInfo();
        if (!Visible)
            continue;
        auto* Item = New<TXDLiveImageItem>();
        Item->SetName(u"Control");
        Item->SetIntProp(dipWidth, Size);
        Item->SetIntProp(dipHeight, Size);
        Item->Hit()->Assign(Hit);
        if (SameText(Name, u"active_home"))
            Item->Hit()->SetArgs(Link);
        if (FControlImages)
            for (Integer C = 0; C < FControlImages->Images()->Count(); ++C) {
                TXImageItem* Image = FControlImages->Images()->Items(C);
                if (SameText(Image->GetName(), Name)) {
                    Item->SetImage(Image->ImageData());
                    Item->Image()->SetWidth(Size);
                    Item->Image()->SetHeight(Size);
                    break;
                }
            }
        Item->SetScaled(false);
        Item->SetColorProp(100, TColor(0xFF00FF));
        Item->SetColorProp(0, TColor(0xFF00FF));
        Item->SetImageStyle(isFlat);
        Item->SetByteProp(0, S->IconAlpha());
        for (Integer P : { dipAlL, dipAlT, dipAlR, dipAlLTo, dipAlTTo, dipAlRTo, dipAlBTo })
            Item->SetIntProp(P, Spacer->GetIntProp(P));
        Item->SetIntProp(dipAlB, Spacer->GetIntProp(dipAlB) + Shift);
        if (M->RowLeft)
            Item->SetIntProp(dipAlL, Item->GetIntProp(dipAlL) + Offset);
        else
            Item->SetIntProp(dipAlR, Item->GetIntProp(dipAlR) + Offset);
        Item->AttachToPage(Page);
        Offset += Size + Gap;
    }
    Spacer->SetIntProp(dipHeight, std::max(Size, Integer(32)));
    Spacer->SetIntProp(dipWidth, Offset);
    Spacer->SetBoolProp(0, Offset > 0);
    if (TXDesignItem* Video = Page->FindItem(u"VideoSpacer"))
        Video->SetIntProp(dipHeight, std::max(Size, Integer(32)));
}
