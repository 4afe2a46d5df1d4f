// The settings dialog and the slide show on Xorg with the dummy driver,
// two monitors and openbox, the program's side in this process on a
// manual clock: opening stops the slide show, the design windows lie
// below the dialog and each covers its monitor, a pointer drag of the
// transparency track changes the design window but not the root picture
// until the dialog closes; the slide windows cover the work areas under an
// ordinary window, change on the tick and go at a click with the desktop's
// panels back.
#include "lumeno/tests/DeskEngineFixture.h"
#include "calendar_pages/XDesign.Preview.h"
#include "framework/core/XClasses.h"
#include "framework/core/XCore.Streams.Containers.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/forms/XSpark.VCL.Edits.h"
#include "framework/graphics/XExtCtrls.h"
#include "lumeno/dialogs/XFoto.Dlgs.Design.h"
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"
#include "lumeno/dialogs/XFoto.Dlgs.Options.h"
#include "lumeno/tests/XorgDeskSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/win/WindowTree.h"
#include "platform/win/Input.h"
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace Testing;
using namespace LumenoTesting;

namespace {

bool Has(const std::string& Text, const std::string& Part)
{
    return Text.find(Part) != std::string::npos;
}

class SettingsOnXorg : public DeskEngine {
protected:
    // The engine of a fixture that looks into the engine's steps; none:
    // the program's own.
    virtual TXFotoDeskEngine* MakeEngine() { return nullptr; }
    void SetUp() override
    {
        DeskEngine::SetUp();
        if (TXFotoDeskEngine* Made = MakeEngine())
            UseEngine(Made);
        if (const std::string Missing = Desk.Start(MonitorSize.X, MonitorSize.Y); !Missing.empty())
            GTEST_SKIP() << Missing;
        Session = &Desk.Session();
        // Pictures of their own colours: a slide shows whose it is.
        WritePack(Pictures("Sea.wfp"),
            Plan("Sea", { "Dawn", "Noon", "Dusk" }).Colored({ TColor(0xA06030), TColor(0x30A060), TColor(0x6030A0) }));
        WritePack(Pictures("Hills.wfp"),
            Plan("Hills", { "Oak", "Elm" }).Colored({ TColor(0x2080C0), TColor(0xC08020) }));
        UseSlideLayout();
        Start();
        Session->Settle();
        ASSERT_EQ(Engine->Monitors()->Count(), 2);
    }
    void TearDown() override { DeskEngine::TearDown(); }
    std::string Run(const std::vector<std::string>& Argv)
    {
        const TToolResult R = RunTool(Argv);
        EXPECT_EQ(R.ExitCode, 0) << Argv[0];
        return R.Output;
    }
    std::string Id(HWND Wnd) { return Desk.Id(Wnd); }
    bool Viewable(HWND Wnd) { return Desk.Viewable(Wnd); }
    TRect Geometry(HWND Wnd) { return Desk.Geometry(Wnd); }
    bool Below(HWND Lower, HWND Upper) { return Desk.Below(Lower, Upper); }
    TXwdPicture WindowPicture(HWND Wnd)
    {
        const TToolResult R = RunTool({ "xwd", "-silent", "-id", Id(Wnd) });
        return R.ExitCode == 0 ? ParseXwd(R.Output) : TXwdPicture {};
    }
    TPixelBuffer RootPicture()
    {
        TPixelBuffer Root;
        Session->X().ReadDesktopPicture(Root);
        return Root;
    }
    static bool Same(const TPixelBuffer& A, const TPixelBuffer& B)
    {
        if (A.Width() != B.Width() || A.Height() != B.Height())
            return false;
        for (Integer Y = 0; Y < A.Height(); Y += 3)
            for (Integer X = 0; X < A.Width(); X += 3)
                if ((A.Pixel(X, Y) & 0xFFFFFF) != (B.Pixel(X, Y) & 0xFFFFFF))
                    return false;
        return true;
    }
    TXFotoDeskMonitor* M(Integer Index) const { return Engine->Monitors()->Items(Index); }
    // Where the program has Wnd: the window manager's placement reaches the
    // window tree when the server's news of it has been read.
    TRect Known(HWND Wnd)
    {
        RECT R;
        GetWindowRect(Wnd, &R);
        return Rect(R.left, R.top, R.right, R.bottom);
    }
    // Presses the thumb with the pointer, moves it to Value's place and lets
    // go, each step taken by the track before the next.
    void DragThumb(HWND Dialog, TTrackBar* Track, Integer Value)
    {
        ASSERT_TRUE(Session->SettleUntil([&] { return Known(Dialog) == Geometry(Dialog); }))
            << "the window tree does not have the dialog where the window manager put it";
        const TRect Thumb = Track->ThumbRect();
        POINT From { (Thumb.Left + Thumb.Right) / 2, (Thumb.Top + Thumb.Bottom) / 2 };
        ClientToScreen(Track->Handle(), &From);
        const Integer To = From.x + Track->ValueToPixel(Value) - Track->ValueToPixel(Track->Position());
        Run({ "xdotool", "mousemove", std::to_string(From.x), std::to_string(From.y), "mousedown", "1" });
        ASSERT_TRUE(Session->SettleUntil([&] { return GetCapture() == Track->Handle(); }))
            << "the press missed the thumb";
        Run({ "xdotool", "mousemove", std::to_string(To), std::to_string(From.y) });
        EXPECT_TRUE(Session->SettleUntil([&] { return Track->Position() == Value; }));
        Run({ "xdotool", "mouseup", "1" });
        EXPECT_TRUE(Session->SettleUntil([&] { return GetCapture() == nullptr; }));
    }

    // Each of the two monitors side by side.
    TPoint MonitorSize { 1024, 768 };
    TXorgDesk Desk;
    ControlTests::TX11Session* Session = nullptr;
    TModalScript Player;
};

// Monitors larger than the layouts' design size.
class SettingsOnLargeXorg : public SettingsOnXorg {
protected:
    SettingsOnLargeXorg() { MonitorSize = Point(1280, 1024); }
};

// An engine that, as the settings' close draws the wallpaper (the design
// windows still up, nothing of the server's news read since the dialog
// went), runs the test's look once.
class TCloseWatchingEngine : public TXFotoDeskEngine {
    X_CLASS_TEMPLATE(TCloseWatchingEngine, TXFotoDeskEngine, u"TCloseWatchingEngine")
public:
    std::function<void()> AtRender;
    void RenderWallpaper() override
    {
        if (std::function<void()> Look = std::exchange(AtRender, nullptr))
            Look();
        inherited::RenderWallpaper();
    }
};

class SettingsCloseOnXorg : public SettingsOnXorg {
protected:
    TXFotoDeskEngine* MakeEngine() override { return New<TCloseWatchingEngine>(static_cast<TComponent*>(nullptr)); }
    TCloseWatchingEngine* Watcher() const { return static_cast<TCloseWatchingEngine*>(Engine.get()); }
    // The X window that holds Id on the screen: the window manager's frame
    // round it, or Id itself.
    std::string FrameOf(std::string Id)
    {
        for (int Depth = 0; Depth < 8; ++Depth) {
            const std::string Tree = Run({ "xwininfo", "-tree", "-id", Id });
            auto Named = [&](const std::string& Field) {
                const size_t At = Tree.find(Field);
                return At == std::string::npos
                    ? std::string()
                    : Tree.substr(At + Field.size(), Tree.find(' ', At + Field.size()) - At - Field.size());
            };
            const std::string Parent = Named("Parent window id: ");
            if (Parent.empty() || Parent == Named("Root window id: "))
                return Id;
            Id = Parent;
        }
        return Id;
    }
    TRect PlaceOf(const std::string& Id)
    {
        const std::string Text = Run({ "xwininfo", "-id", Id });
        auto Field = [&](const std::string& Name) {
            const size_t At = Text.find(Name);
            return At == std::string::npos ? -1 : std::stoi(Text.substr(At + Name.size()));
        };
        const Integer X = Field("Absolute upper-left X:"), Y = Field("Absolute upper-left Y:");
        return Rect(X, Y, X + Field("Width:"), Y + Field("Height:"));
    }
};

} // namespace

// Each design window shows its monitor's whole page as the preview made
// it, at the monitor's size: not a part of it, nor the layout's size.
TEST_F(SettingsOnLargeXorg, EachDesignWindowShowsItsMonitorsWholePage)
{
    Player.Start({ [&] {
        HWND Dialog = Engine->SettingsDialog()->Form()->Handle();
        HWND Design[2] = { M(0)->DesignForm()->Form()->Handle(), M(1)->DesignForm()->Form()->Handle() };
        ASSERT_TRUE(
            Session->SettleUntil([&] { return Viewable(Dialog) && Viewable(Design[0]) && Viewable(Design[1]); }));
        for (Integer I = 0; I < 2; ++I) {
            SCOPED_TRACE(I);
            // Where the dialog lies over the window, the window shows nothing
            // of its own.
            const TRect Over = Geometry(Dialog);
            const TRect Bounds = M(I)->Bounds;
            auto Covered = [&](Integer X, Integer Y) {
                return X + Bounds.Left >= Over.Left - 8 && X + Bounds.Left < Over.Right + 8 &&
                    Y + Bounds.Top >= Over.Top - 40 && Y + Bounds.Top < Over.Bottom + 8;
            };
            TBitmap* Page = M(I)->DesignForm()->Preview()->PreviewBitmap();
            ASSERT_EQ(Page->Width(), M(I)->Bounds.Width());
            ASSERT_EQ(Page->Height(), M(I)->Bounds.Height());
            TXwdPicture Shown;
            // The window shows the page once it has painted.
            const bool Same = Session->SettleUntil([&] {
                Shown = WindowPicture(Design[I]);
                if (Shown.Width != Page->Width() || Shown.Height != Page->Height())
                    return false;
                for (Integer Y = 0; Y < Shown.Height; Y += 7)
                    for (Integer X = 0; X < Shown.Width; X += 7) {
                        if (Covered(X, Y))
                            continue;
                        const TColor P = Page->Pixel(X, Y);
                        const Cardinal Want = (P & 0xFF) << 16 | (P & 0xFF00) | (P >> 16 & 0xFF);
                        if (Shown.At(X, Y) != Want)
                            return false;
                    }
                return true;
            });
            TOwnedPtr<TBitmap> Picture(MakeOwned<TBitmap>());
            Picture->SetPixelFormat(pf24bit);
            Picture->SetSize(Shown.Width, Shown.Height);
            for (Integer Y = 0; Y < Shown.Height; ++Y) {
                Byte* Row = Picture->ScanLine(Y);
                for (Integer X = 0; X < Shown.Width; ++X) {
                    const Cardinal C = Shown.At(X, Y);
                    Row[X * 3] = Byte(C);
                    Row[X * 3 + 1] = Byte(C >> 8);
                    Row[X * 3 + 2] = Byte(C >> 16);
                }
            }
            SaveLumenoPicture(Picture.get(), "gallery-design-window-1280-" + std::to_string(I) + ".png");
            EXPECT_TRUE(Same);
        }
        Engine->SettingsDialog()->CloseDialog(1);
    } });
    Engine->ShowSettings(1);
    EXPECT_TRUE(Player.Done());
}

TEST_F(SettingsOnXorg, AMovedTrackChangesThePreviewAndClosingTheWallpaper)
{
    // The settings file is written by the wizard at the end.
    TScopedEnv Config("XDG_CONFIG_HOME", (Temp / "config").string());
    TOwnedPtr<TXAppWizard> Wizard(New<TXAppWizard>(static_cast<TComponent*>(nullptr)));
    Ini->FileName = u"<data>lumeno.ini";
    Wizard->SetIni(Ini.get());

    // Closed by the command frame's close, then through the window
    // manager: the same end either way.
    for (const bool ByWindowManager : { false, true }) {
        SCOPED_TRACE(ByWindowManager ? "window manager" : "close");
        const TPixelBuffer Before = RootPicture();
        ASSERT_GT(Before.Width(), 0);
        const Integer Renders = Engine->RenderCount;
        const Byte OldAlpha = Ini->Desktop()->Monitors()->Items(0)->Design()->MonthAlpha()->BgAlpha();
        Byte NewAlpha = OldAlpha;
        Player.Start({ [&] {
            HWND Dialog = Engine->SettingsDialog()->Form()->Handle();
            HWND Design0 = M(0)->DesignForm()->Form()->Handle();
            HWND Design1 = M(1)->DesignForm()->Form()->Handle();
            ASSERT_TRUE(
                Session->SettleUntil([&] { return Viewable(Dialog) && Viewable(Design0) && Viewable(Design1); }));
            for (const HWND D : { Design0, Design1 }) {
                const std::string State = Run({ "xprop", "-id", Id(D), "_NET_WM_STATE" });
                EXPECT_TRUE(Has(State, "_NET_WM_STATE_BELOW")) << State;
            }
            EXPECT_EQ(Geometry(Design0), M(0)->Bounds);
            EXPECT_EQ(Geometry(Design1), M(1)->Bounds);
            // Below the dialog on the dialog's monitor. (openbox lifts an
            // undecorated window the size of a monitor into its full-screen
            // layer while the focus is on another monitor.)
            EXPECT_TRUE(Session->SettleUntil([&] { return Below(Design0, Dialog); }))
                << Run({ "xwininfo", "-root", "-children" });
            // The pointer drags the transparency track's thumb: to the right
            // end, then back to full opacity (the left end, which equals
            // the stored form's declared default).
            TXTrackBar* Track = Engine->DesignPage()->Frame()->TransparencyTrack();
            const Integer Start = Track->Position();
            const Integer End = ByWindowManager ? Track->Min() : Track->Max();
            ASSERT_NE(Start, End);
            const TXwdPicture Old = WindowPicture(Design0);
            ASSERT_GT(Old.Width, 0);
            DragThumb(Dialog, Track, End);
            EXPECT_EQ(Track->Position(), End);
            NewAlpha =
                static_cast<TXDDefaultAlpha*>(Ini->Desktop()->Monitors()->Items(0)->Design()->EditSet()[3])->BgAlpha();
            EXPECT_NE(NewAlpha, OldAlpha);
            EXPECT_TRUE(Session->SettleUntil([&] {
                const TXwdPicture Now = WindowPicture(Design0);
                return Now.Width == Old.Width && Now.Pixels != Old.Pixels;
            }));
            // The root keeps its picture; nothing was produced.
            EXPECT_TRUE(Same(RootPicture(), Before));
            EXPECT_EQ(Engine->RenderCount, Renders);
            if (ByWindowManager)
                Run({ "xdotool", "windowactivate", "--sync", Id(Dialog), "key", "alt+F4" });
            else
                Engine->SettingsDialog()->CloseDialog(1);
        } });
        Engine->ShowSettings(1);
        EXPECT_TRUE(Player.Done());
        EXPECT_FALSE(Engine->SettingsOpen);
        EXPECT_EQ(Ini->Desktop()->Monitors()->Items(0)->Design()->MonthAlpha()->BgAlpha(), NewAlpha);
        EXPECT_EQ(Engine->RenderCount, Renders + 1);
        EXPECT_FALSE(Same(RootPicture(), Before));
        // The settings file has the new value.
        TOwnedPtr<TXFotoDeskIni> Saved(New<TXFotoDeskIni>(static_cast<TComponent*>(nullptr)));
        Saved->SetDefaults();
        ASSERT_TRUE(Saved->LoadFromFile(Temp.File("data/lumeno.ini")));
        ASSERT_GT(Saved->Desktop()->Monitors()->Count(), 0);
        EXPECT_EQ(Saved->Desktop()->Monitors()->Items(0)->Design()->MonthAlpha()->BgAlpha(), NewAlpha);
    }
}

// The settings control of the second monitor: the dialog opens on that
// monitor with it chosen on every page, each page's list of monitors is
// the engine's (the RandR monitors, named by their outputs), and a change
// made there reaches only that monitor's page.
TEST_F(SettingsOnXorg, TheSecondMonitorsSettingsControlOpensItsSettingsThere)
{
    TScopedEnv Config("XDG_CONFIG_HOME", (Temp / "config").string());
    const TPixelBuffer Before = RootPicture();
    ASSERT_GT(Before.Width(), 0);
    const Byte OldAlpha[2] = { Ini->Desktop()->Monitors()->Items(0)->Design()->MonthAlpha()->BgAlpha(),
        Ini->Desktop()->Monitors()->Items(1)->Design()->MonthAlpha()->BgAlpha() };
    Byte NewAlpha = OldAlpha[1];
    Player.Start({ [&] {
        HWND Dialog = Engine->SettingsDialog()->Form()->Handle();
        ASSERT_TRUE(Session->SettleUntil([&] { return Viewable(Dialog); }));
        const TRect At = Geometry(Dialog);
        const TRect Second = M(1)->WorkArea;
        EXPECT_TRUE(
            At.Left >= Second.Left && At.Right <= Second.Right && At.Top >= Second.Top && At.Bottom <= Second.Bottom)
            << At.Left << "," << At.Top << " " << At.Width() << "x" << At.Height();
        EXPECT_EQ(StringToUTF8(M(0)->GetName()), "1. DUMMY0, 1024x768 at 0,0");
        EXPECT_EQ(StringToUTF8(M(1)->GetName()), "2. DUMMY1, 1024x768 at 1024,0");
        const std::pair<const char*, TXMonitorsComboBox*> Boxes[] = {
            { "images", Engine->ImagesPage()->Frame()->MonitorsBox() },
            { "design", Engine->DesignPage()->Frame()->MonitorsBox() },
            { "options", Engine->OptionsPage()->Frame()->MonitorsBox() },
        };
        for (const auto& [Page, Box] : Boxes) {
            SCOPED_TRACE(Page);
            ASSERT_EQ(Box->Items()->Count(), Engine->Monitors()->Count());
            for (Integer I = 0; I < Box->Items()->Count(); ++I)
                EXPECT_EQ(StringToUTF8(Box->Items()->Strings(I)), StringToUTF8(M(I)->GetName()));
            EXPECT_EQ(Box->ItemIndex(), 1);
        }
        // The calendar's transparency of the chosen monitor.
        Engine->SettingsDialog()->SetPageIndex(1);
        TXTrackBar* Track = Engine->DesignPage()->Frame()->TransparencyTrack();
        Track->SetPosition(Track->Position() == Track->Max() ? Track->Min() : Track->Max());
        NewAlpha =
            static_cast<TXDDefaultAlpha*>(Ini->Desktop()->Monitors()->Items(1)->Design()->EditSet()[3])->BgAlpha();
        EXPECT_NE(NewAlpha, OldAlpha[1]);
        Engine->SettingsDialog()->CloseDialog(1);
    } });
    Engine->DoCommand(nullptr, 1, xhtCustom, u"menu", u"menu", {});
    EXPECT_TRUE(Player.Done());
    EXPECT_EQ(Ini->Desktop()->Monitors()->Items(0)->Design()->MonthAlpha()->BgAlpha(), OldAlpha[0]);
    EXPECT_EQ(Ini->Desktop()->Monitors()->Items(1)->Design()->MonthAlpha()->BgAlpha(), NewAlpha);
    // The first monitor's part of the desktop stays as it was; the
    // second's changed.
    const TPixelBuffer After = RootPicture();
    ASSERT_EQ(After.Width(), Before.Width());
    ASSERT_EQ(After.Height(), Before.Height());
    auto Differ = [&](Integer Left, Integer Right) {
        Int64 Count = 0;
        for (Integer Y = 0; Y < After.Height(); ++Y)
            for (Integer X = Left; X < Right; ++X)
                Count += (After.Pixel(X, Y) & 0xFFFFFF) != (Before.Pixel(X, Y) & 0xFFFFFF);
        return Count;
    };
    EXPECT_EQ(Differ(M(0)->Bounds.Left, M(0)->Bounds.Right), 0);
    EXPECT_GT(Differ(M(1)->Bounds.Left, M(1)->Bounds.Right), 0);
}

TEST_F(SettingsOnXorg, OpeningStopsTheSlideShowAndLaysEachDesignWindowBelowTheDialog)
{
    Engine->StartSlideShow();
    std::vector<std::string> Slides;
    for (Integer I = 0; I < 2; ++I) {
        HWND Slide = M(I)->SlideForm()->Form()->Handle();
        ASSERT_TRUE(Session->SettleUntil([&] { return Viewable(Slide); })) << I;
        Slides.push_back(Id(Slide));
    }
    Player.Start({ [&] {
        HWND Dialog = Engine->SettingsDialog()->Form()->Handle();
        HWND Design[2] = { M(0)->DesignForm()->Form()->Handle(), M(1)->DesignForm()->Form()->Handle() };
        ASSERT_TRUE(
            Session->SettleUntil([&] { return Viewable(Dialog) && Viewable(Design[0]) && Viewable(Design[1]); }));
        EXPECT_FALSE(Engine->SlideShowRunning);
        // The slide windows are gone from the server.
        for (const std::string& Slide : Slides)
            EXPECT_TRUE(Session->SettleUntil([&] {
                return RunTool({ "xwininfo", "-id", Slide }).ExitCode != 0;
            })) << Slide;
        for (Integer I = 0; I < 2; ++I) {
            SCOPED_TRACE(I);
            EXPECT_EQ(M(I)->SlideForm()->Form(), nullptr);
            EXPECT_TRUE(Has(Run({ "xprop", "-id", Id(Design[I]), "_NET_WM_STATE" }), "_NET_WM_STATE_BELOW"));
            EXPECT_EQ(Geometry(Design[I]), M(I)->Bounds);
        }
        // openbox keeps an undecorated window that covers its monitor in
        // its full-screen layer while the focus is on another monitor: with
        // the dialog on the first monitor the second design window lies
        // over it there, beside the dialog. Each lies below the dialog once
        // the dialog is on its monitor.
        for (Integer I = 0; I < 2; ++I) {
            SCOPED_TRACE(I);
            const TRect Bounds = M(I)->Bounds;
            Run({ "xdotool", "windowmove", "--sync", Id(Dialog), std::to_string(Bounds.Left + 40),
                std::to_string(Bounds.Top + 40) });
            EXPECT_TRUE(Session->SettleUntil([&] {
                const TRect At = Geometry(Dialog);
                return At.Left >= Bounds.Left && At.Left < Bounds.Right;
            }));
            EXPECT_TRUE(Session->SettleUntil([&] { return Below(Design[I], Dialog); }))
                << Run({ "xwininfo", "-root", "-children" });
        }
        Engine->SettingsDialog()->CloseDialog(1);
    } });
    Engine->ShowSettings(0);
    EXPECT_TRUE(Player.Done());
    EXPECT_FALSE(Engine->SettingsOpen);
}

TEST_F(SettingsOnXorg, SlidesCoverTheWorkAreasUnderAnOrdinaryWindowUntilAClick)
{
    TOwnedPtr<TForm> Ordinary(New<TForm>(nullptr));
    Ordinary->SetBorderStyle(bsSingle);
    Ordinary->SetBoundsRect(Rect(100, 100, 400, 300));
    Ordinary->Show();
    Session->Settle();
    const Integer Panels = M(0)->Preview()->HotPanels()->Count();
    ASSERT_GT(Panels, 0);

    Engine->StartSlideShow();
    HWND Slide0 = M(0)->SlideForm()->Form()->Handle();
    HWND Slide1 = M(1)->SlideForm()->Form()->Handle();
    ASSERT_TRUE(Session->SettleUntil([&] { return Viewable(Slide0) && Viewable(Slide1); }));
    EXPECT_EQ(Geometry(Slide0), M(0)->WorkArea);
    EXPECT_EQ(Geometry(Slide1), M(1)->WorkArea);
    EXPECT_TRUE(Has(Run({ "xprop", "-id", Id(Slide0), "_NET_WM_STATE" }), "_NET_WM_STATE_BELOW"));
    EXPECT_TRUE(Session->SettleUntil([&] { return Below(Slide0, Ordinary->Handle()); }))
        << Run({ "xwininfo", "-root", "-children" });
    // The slide's panels are children of the slide window.
    for (Integer I = 0; I < M(1)->SlidePreview()->HotPanels()->Count(); ++I)
        EXPECT_EQ(M(1)->SlidePreview()->HotPanels()->Items(I)->ParentWindow(), Slide1);

    // A new slide at every tick. The first slide's picture as it holds
    // still: a read while the window manager still handles the slide's
    // state can fail, and one while it paints shows half a picture.
    TXwdPicture First;
    ASSERT_TRUE(Session->SettleUntil([&] {
        First = WindowPicture(Slide1);
        const TXwdPicture Again = WindowPicture(Slide1);
        return First.Width == M(1)->WorkArea.Width() && Again.Width == First.Width && Again.Pixels == First.Pixels;
    }));
    const String Foto = M(1)->SlideFoto;
    Clock.Advance(5000);
    EXPECT_TRUE(Session->SettleUntil([&] { return M(1)->SlideFoto != Foto; }))
        << "running " << Engine->SlideShowRunning << ", in the show " << M(1)->InSlideShow << ", slide "
        << Testing::U8(M(1)->SlideFoto) << ", next " << Testing::U8(Headers->NextAddress(Foto)) << ", scanning "
        << Headers->Scanning();
    EXPECT_TRUE(Session->SettleUntil([&] {
        const TXwdPicture Now = WindowPicture(Slide1);
        return Now.Width == First.Width && Now.Pixels != First.Pixels;
    })) << "the slide window's picture stayed "
        << First.Width << " x " << First.Height << " from " << Testing::U8(Foto) << " to "
        << Testing::U8(M(1)->SlideFoto);

    // A click on a slide ends the show; the desktop's panels are back.
    const TRect Work = M(1)->WorkArea;
    Run({ "xdotool", "mousemove", std::to_string(Work.Right - 5), std::to_string(Work.Bottom - 5), "click", "1" });
    EXPECT_TRUE(Session->SettleUntil([&] { return !Engine->SlideShowRunning; }));
    EXPECT_TRUE(Session->SettleUntil([&] { return M(0)->SlideForm()->Form() == nullptr; }));
    EXPECT_EQ(M(0)->Preview()->HotPanels()->Count(), Panels);
    for (Integer I = 0; I < Panels; ++I) {
        TXCustomHitDesktopPanel* Panel = M(0)->Preview()->HotPanels()->Items(I);
        EXPECT_EQ(Panel->ParentWindow(), GetDesktopWindow());
        const std::string Info = Run({ "xwininfo", "-id", Id(Panel->Handle()) });
        EXPECT_TRUE(Has(Info, "Class: InputOnly")) << Info;
    }
}

// The settings dialog closed, by its Close and through the window manager:
// while the close draws the wallpaper (the program reads nothing of the
// server meanwhile), the place the dialog and its frame left shows the
// design window that lies under it, as that window was drawn: never white.
TEST_F(SettingsCloseOnXorg, ClosingTheDialogUncoversTheDesignWindowNeverWhite)
{
    for (const bool ByWindowManager : { false, true }) {
        SCOPED_TRACE(ByWindowManager ? "window manager" : "close");
        bool Looked = false;
        Player.Start({ [&] {
            HWND Dialog = Engine->SettingsDialog()->Form()->Handle();
            HWND Design0 = M(0)->DesignForm()->Form()->Handle();
            ASSERT_TRUE(Session->SettleUntil([&] { return Viewable(Dialog) && Viewable(Design0); }));
            ASSERT_TRUE(Session->SettleUntil([&] { return Below(Design0, Dialog); }));
            Session->Settle();
            const std::string Frame = FrameOf(Id(Dialog));
            const TRect Left = PlaceOf(Frame);
            ASSERT_GT(Left.Width(), 0);
            // The close draws the wallpaper even though nothing changed.
            Engine->WallpaperOwed = true;
            Watcher()->AtRender = [&, Design0, Frame, Left] {
                Looked = true;
                // The window manager takes the frame away as it hears of
                // the dialog's unmap.
                EXPECT_TRUE(WaitUntil([&] {
                    const TToolResult Info = RunTool({ "xwininfo", "-id", Frame });
                    return Info.ExitCode != 0 || Info.Output.find("Map State: IsUnMapped") != std::string::npos;
                })) << "the dialog's frame stayed on the screen";
                const TXwdPicture Screen = ParseXwd(Run({ "xwd", "-silent", "-root" }));
                TPixelBuffer Under;
                ASSERT_TRUE(GetWindowPicture(Design0, Under));
                const TRect Bounds = M(0)->Bounds;
                ASSERT_EQ(Under.Width(), Bounds.Width());
                Integer White = 0, Other = 0;
                for (Integer Y = std::max(Left.Top, Bounds.Top); Y < std::min(Left.Bottom, Bounds.Bottom); ++Y)
                    for (Integer X = std::max(Left.Left, Bounds.Left); X < std::min(Left.Right, Bounds.Right); ++X) {
                        const Cardinal Shown = Screen.At(X, Y);
                        White += Shown == 0xFFFFFFu;
                        Other += Shown != (Under.Pixel(X - Bounds.Left, Y - Bounds.Top) & 0xFFFFFF);
                    }
                EXPECT_EQ(White, 0) << "white pixels where the dialog was";
                EXPECT_EQ(Other, 0) << "pixels other than the design window's where the dialog was";
                if (ByWindowManager)
                    return;
                TOwnedPtr<TBitmap> Picture(MakeOwned<TBitmap>());
                Picture->SetPixelFormat(pf24bit);
                Picture->SetSize(Bounds.Width(), Bounds.Height());
                for (Integer Y = 0; Y < Bounds.Height(); ++Y) {
                    Byte* Row = Picture->ScanLine(Y);
                    for (Integer X = 0; X < Bounds.Width(); ++X) {
                        const Cardinal C = Screen.At(X + Bounds.Left, Y + Bounds.Top);
                        Row[X * 3] = Byte(C);
                        Row[X * 3 + 1] = Byte(C >> 8);
                        Row[X * 3 + 2] = Byte(C >> 16);
                    }
                }
                SaveLumenoPicture(Picture.get(), "settings-closed-uncovers-the-design-window.png");
            };
            if (ByWindowManager)
                Run({ "xdotool", "windowactivate", "--sync", Id(Dialog), "key", "alt+F4" });
            else
                Engine->SettingsDialog()->CloseDialog(1);
        } });
        Engine->ShowSettings(1);
        EXPECT_TRUE(Player.Done());
        EXPECT_TRUE(Looked) << "the close drew no wallpaper";
        EXPECT_FALSE(Engine->SettingsOpen);
    }
}
