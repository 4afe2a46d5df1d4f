// The desktop controls' commands on Xorg with the dummy driver, two
// monitors and no window manager, the program's side in this process on a manual
// clock: pointer clicks on the controls of the root picture (their spots
// from the engine's panels) and on a calendar day, whose journal opens on
// that day, is written as the user types and marks the day when it closes.
#include "lumeno/tests/DeskEngineFixture.h"
#include "lumeno/tests/MessageBoxRecorder.h"
#include "calendar_model/XVActive.Calendar.h"
#include "calendar_model/XVData.h"
#include "calendar_windows/XVGears.h"
#include "calendar_windows/XVHolidayFrames.h"
#include "calendar_windows/XVEventFrames.h"
#include "calendar_windows/XVJournalD.h"
#include "framework/core/XCore.Streams.Containers.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/graphics/XExtCtrls.h"
#include "platform/rtl/testing/LayoutCheck.h"
#include "platform/rtl/testing/XorgDummy.h"
#include "platform/vcl/tests/X11Session.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "framework/core/XSpark.Lg.h"
#include "platform/win/WindowTree.h"
#include "platform/win/tests/ModalScript.h"
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

namespace {

class DeskCommandsOnXorg : public DeskEngine {
protected:
    void SetUp() override
    {
        DeskEngine::SetUp();
        for (const char* Tool : { "xwininfo", "xdotool" })
            if (!HaveTool(Tool))
                GTEST_SKIP() << Tool << " is missing";
        Server = std::make_unique<TXorgDummy>();
        if (!Server->Started())
            GTEST_SKIP() << Server->Failure();
        ASSERT_TRUE(Server->SetMonitors(TXorgDummy::SideBySide(1024, 768)));
        Session = std::make_unique<ControlTests::TX11Session>(Server->Display());
        ASSERT_TRUE(Session->Ok());
        // No window manager: the clicks go to the root's own input
        // windows, and the journal takes the focus it is given.
        ::LoadEnglishWords();
        WritePack(Pictures("Sea.wfp"), Plan("Sea", { "Dawn", "Noon", "Dusk" }));
        WritePack(Pictures("Hills.wfp"), Plan("Hills", { "Oak", "Elm" }));
        Calendars.reset(New<TXVCalendars>(static_cast<TComponent*>(nullptr)));
        Calendars->OpenStorage(Temp.File("data/Calendars") + u"/");
        CalendarEngine.reset(New<TXVActiveCalendarEngine>(static_cast<TComponent*>(nullptr)));
        CalendarEngine->SetCalendars(Calendars.get());
        Engine->SetCalendarEngine(CalendarEngine.get());
        Engine->JournalDialog()->DataGear()->SetpEngine(CalendarEngine.get());
        Start();
        Session->Settle();
        ASSERT_EQ(Engine->Monitors()->Count(), 2);
    }
    void TearDown() override
    {
        DeskEngine::TearDown();
        CalendarEngine.reset();
        Calendars.reset();
        // The other tests of the program draw without a word table.
        if (Lg())
            Lg()->Words()->Clear();
        if (Session)
            Session->Settle();
        Session.reset();
        Server.reset();
    }
    std::string Run(const std::vector<std::string>& Argv)
    {
        const TToolResult R = RunTool(Argv);
        EXPECT_EQ(R.ExitCode, 0) << Argv[0];
        return R.Output;
    }
    // Where the window lies on the screen.
    TRect Geometry(HWND Wnd)
    {
        char Id[32];
        std::snprintf(Id, sizeof Id, "0x%lx", Session->X().XWindowOf(Wnd));
        const std::string Info = Run({ "xwininfo", "-id", Id });
        auto Field = [&](const std::string& Name) {
            const size_t At = Info.find(Name);
            return At == std::string::npos ? -1 : std::stoi(Info.substr(At + Name.size()));
        };
        const Integer X = Field("Absolute upper-left X:"), Y = Field("Absolute upper-left Y:");
        return Rect(X, Y, X + Field("Width:"), Y + Field("Height:"));
    }
    // The monitor's panel of Command (and Args when given).
    TXCustomHitDesktopPanel* Panel(Integer Monitor, const String& Command, const String& Args = {})
    {
        auto* Panels = Engine->Monitors()->Items(Monitor)->Preview()->HotPanels();
        for (Integer I = 0; I < Panels->Count(); ++I) {
            TXCustomHitDesktopPanel* P = Panels->Items(I);
            if (P->HitItem()->Command() == Command && (Args.empty() || P->HitItem()->Args() == Args))
                return P;
        }
        return nullptr;
    }
    // A pointer click in the middle of the panel, as the user gives it.
    void Click(TXCustomHitDesktopPanel* P)
    {
        ASSERT_NE(P, nullptr);
        const TRect G = Geometry(P->Handle());
        // The pointer comes in first (the panel sees it enter), then the
        // click.
        Run({ "timeout", "10", "xdotool", "mousemove", "--sync", std::to_string((G.Left + G.Right) / 2),
            std::to_string((G.Top + G.Bottom) / 2) });
        Session->Settle();
        Run({ "xdotool", "click", "1" });
        Session->Settle();
    }
    // Runs the loop until Done, the clock moving on a millisecond at a
    // time: a posted command's 20 ms pass, the next minute's work does not
    // come (the clock starts 30 s before it).
    bool Until(const std::function<bool()>& Done)
    {
        return Session->SettleUntil([&] {
            Clock.Advance(1);
            return Done();
        });
    }
    TPixelBuffer RootPicture()
    {
        TPixelBuffer Root;
        Session->X().ReadDesktopPicture(Root);
        return Root;
    }

    std::unique_ptr<TXorgDummy> Server;
    std::unique_ptr<ControlTests::TX11Session> Session;
    TOwnedPtr<TXVCalendars> Calendars;
    TOwnedPtr<TXVActiveCalendarEngine> CalendarEngine;
    TMessageBoxRecorder Unexpected;
};

} // namespace

TEST_F(DeskCommandsOnXorg, ClicksOnTheControls)
{
    // "next" on the second monitor moves only its picture.
    const String Before0 = FotoSettings(0)->ActiveImage(), Before1 = FotoSettings(1)->ActiveImage();
    Integer Renders = Engine->RenderCount;
    Click(Panel(1, u"next"));
    EXPECT_TRUE(Until([&] { return Engine->RenderCount > Renders; }));
    EXPECT_EQ(FotoSettings(1)->ActiveImage(), Headers->NextAddress(Before1));
    EXPECT_EQ(FotoSettings(0)->ActiveImage(), Before0);

    // "toggle_calendar" hides the first monitor's calendar; the root shows
    // the new wallpaper.
    const TPixelBuffer Root = RootPicture();
    Renders = Engine->RenderCount;
    Click(Panel(0, u"toggle_calendar"));
    EXPECT_TRUE(Until([&] { return Engine->RenderCount > Renders; }));
    EXPECT_FALSE(Ini->Desktop()->Monitors()->Items(0)->Design()->ShowCalendar()->Visible());
    EXPECT_TRUE(Ini->Desktop()->Monitors()->Items(1)->Design()->ShowCalendar()->Visible());
    EXPECT_TRUE(Until([&] { return RootPicture().Pixels() != Root.Pixels(); }));

    // "toggle_icons" is the tray form's: the engine renders nothing, and a
    // "next" clicked after it is the next thing the engine does.
    Renders = Engine->RenderCount;
    const String Now0 = FotoSettings(0)->ActiveImage();
    Click(Panel(0, u"toggle_icons"));
    // Apart from the first click by more than a double click's time.
    Session->Settle();
    Clock.Advance(1000);
    Session->Settle();
    Click(Panel(0, u"next"));
    EXPECT_TRUE(Until([&] { return Engine->RenderCount > Renders; }));
    EXPECT_EQ(Engine->RenderCount, Renders + 1);
    EXPECT_EQ(FotoSettings(0)->ActiveImage(), Headers->NextAddress(Now0));
}

TEST_F(DeskCommandsOnXorg, ACalendarDayOpensItsJournal)
{
    // The 15th of the month the clock shows (March 2024).
    TXCustomHitDesktopPanel* Day = Panel(0, u"calendar_day", u"20240315");
    ASSERT_NE(Day, nullptr);
    Click(Day);
    const bool Shown = Until([&] { return Engine->JournalDialog()->IsVisible(); });
    ASSERT_TRUE(Shown);
    EXPECT_EQ(Engine->JournalDialog()->Date(), EncodeDate(2024, 3, 15));

    // Typing writes the day's journal file.
    const std::filesystem::path File(
        StringToUTF8(JournalFileName(Calendars->JournalsTab()->GetFolderPath(), EncodeDate(2024, 3, 15))));
    TXVSimpleJournalFre* Frame = DynamicCast<TXVSimpleJournalFre>(Engine->JournalDialog()->ContentFrame());
    ASSERT_NE(Frame, nullptr);
    Frame->EditorFrame()->Edit()->SetFocus();
    Session->Settle();
    Run({ "xdotool", "type", "--delay", "20", "dentist" });
    EXPECT_TRUE(Until([&] { return std::filesystem::exists(File); })) << File;

    // Closing renders the wallpaper: the day carries its journal now.
    const Integer Renders = Engine->RenderCount;
    const TPixelBuffer Root = RootPicture();
    Engine->JournalDialog()->CloseDialog(1);
    EXPECT_TRUE(Until([&] { return Engine->RenderCount > Renders; }));
    ASSERT_NE(CalendarEngine->Day(2024, 3, 15), nullptr);
    EXPECT_NE(CalendarEngine->Day(2024, 3, 15)->Journal, nullptr);
    EXPECT_TRUE(Until([&] { return RootPicture().Pixels() != Root.Pixels(); }));
}

// A new holiday made Yearly in the holidays window closed with its button
// shows on the root: the wallpaper is made again with the day marked.
TEST_F(DeskCommandsOnXorg, AYearlyHolidaySetWithOkShowsOnTheRoot)
{
    Engine->HolidayDialog()->DataGear()->SetpEngine(CalendarEngine.get());
    const TPixelBuffer Root = RootPicture();
    const Integer Renders = Engine->RenderCount;
    bool Made = false;
    TModalScript Player;
    Player.Start({ [&] {
        auto* Frame = DynamicCast<TXVHolidaysFre>(Engine->HolidayDialog()->ContentFrame());
        ASSERT_NE(Frame, nullptr);
        Frame->NewBtnClick(nullptr);
        TXComboBox* Repeat = Frame->HolidayFrame()->RepeatFrame()->RepeatBox();
        Repeat->SetItemIndex(3); // one time, weekly, monthly, yearly
        if (Repeat->OnChange)
            Repeat->OnChange(Repeat);
        Engine->HolidayDialog()->DataGear()->StoreCurrent();
        Made = true;
        Engine->HolidayDialog()->CloseDialog(1);
    } });
    Engine->Command(nullptr, 0, xhtCustom, u"calendar_holiday", u"calendar_holiday", u"20240301");
    EXPECT_TRUE(Made);
    EXPECT_EQ(Engine->RenderCount, Renders + 1);
    // The new holiday is on the clock's day, and comes back every year.
    TXVHolidayObject* Holiday = nullptr;
    for (TXCustomVDataObject* O : *Calendars->HolidaysTab()->Items())
        if (auto* H = DynamicCast<TXVHolidayObject>(O))
            Holiday = H;
    ASSERT_NE(Holiday, nullptr);
    ASSERT_EQ(Holiday->RRule()->Count(), 1);
    EXPECT_EQ(Holiday->RRule()->Items(0)->Frequency(), vfqYearly);
    ::Word Y = 0, Mo = 0, D = 0;
    DecodeDate(Holiday->DTStart()->DDate(), Y, Mo, D);
    ASSERT_TRUE(CalendarEngine->EnsureMonth(Y + 1, Mo));
    ASSERT_NE(CalendarEngine->Day(Y + 1, Mo, D), nullptr);
    bool Found = false;
    for (TXVActiveEventObject* E : *CalendarEngine->Day(Y + 1, Mo, D)->Events())
        Found = Found || E->Event == Holiday;
    EXPECT_TRUE(Found) << Y << "-" << Mo << "-" << D;
    EXPECT_TRUE(Until([&] { return RootPicture().Pixels() != Root.Pixels(); }));
}

// The holidays window's buttons and the journal's month calendar are drawn
// when their windows first show, not only once the pointer passes over
// them.
TEST_F(DeskCommandsOnXorg, CalendarWindowsShowTheirButtonsAtOnce)
{
    Engine->HolidayDialog()->DataGear()->SetpEngine(CalendarEngine.get());
    // The dark pixels of Control's part of its window, once painted.
    auto Ink = [&](TControl* Control, const std::string& Name) {
        HWND Wnd =
            Control->Parent() ? GetAncestor(DynamicCast<TWinControl>(Control->Parent())->Handle(), GA_ROOT) : nullptr;
        if (!Wnd)
            return Integer(-1);
        char Id[32];
        std::snprintf(Id, sizeof Id, "0x%lx", Session->X().XWindowOf(Wnd));
        Integer Dark = 0;
        Session->SettleUntil([&] {
            const TToolResult R = RunTool({ "xwd", "-silent", "-id", Id });
            const TXwdPicture P = R.ExitCode == 0 ? ParseXwd(R.Output) : TXwdPicture {};
            const TPoint Corner = Control->ClientToScreen(Point(0, 0));
            RECT Outer;
            GetWindowRect(Wnd, &Outer);
            const Integer X0 = Corner.X - Outer.left, Y0 = Corner.Y - Outer.top;
            Dark = 0;
            for (Integer Y = Y0; Y < Y0 + Control->Height() && Y < P.Height; ++Y)
                for (Integer X = X0; X < X0 + Control->Width() && X < P.Width; ++X)
                    Dark += X >= 0 && Y >= 0 && (P.At(X, Y) & 0xFF) < 0x60;
            if (P.Width > 0) {
                TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
                B->SetPixelFormat(pf24bit);
                B->SetSize(P.Width, P.Height);
                for (Integer Y = 0; Y < P.Height; ++Y)
                    for (Integer X = 0; X < P.Width; ++X) {
                        Byte* Px = B->ScanLine(Y) + X * 3;
                        Px[0] = Byte(P.At(X, Y));
                        Px[1] = Byte(P.At(X, Y) >> 8);
                        Px[2] = Byte(P.At(X, Y) >> 16);
                    }
                SaveLumenoPicture(B.get(), Name);
            }
            return Dark > 20;
        });
        return Dark;
    };
    TModalScript Player;
    Player.Start({ [&] {
        auto* Frame = DynamicCast<TXVHolidaysFre>(Engine->HolidayDialog()->ContentFrame());
        ASSERT_NE(Frame, nullptr);
        EXPECT_GT(Ink(Frame->NewBtn(), "gallery-holidays-window.png"), 20) << "New";
        EXPECT_GT(Ink(Frame->DeleteBtn(), "gallery-holidays-window.png"), 20) << "Delete";
        Testing::ExpectSoundLayout(Engine->HolidayDialog()->Form(), "the holidays window");
        Engine->HolidayDialog()->CloseDialog(2);
    } });
    Engine->Command(nullptr, 0, xhtCustom, u"calendar_holiday", u"calendar_holiday", u"20240301");
    EXPECT_TRUE(Player.Done());

    Engine->Command(nullptr, 0, xhtCustom, u"calendar_day", u"calendar_day", u"20240315");
    ASSERT_TRUE(Until([&] { return Engine->JournalDialog()->IsVisible(); }));
    auto* Journal = DynamicCast<TXVSimpleJournalFre>(Engine->JournalDialog()->ContentFrame());
    ASSERT_NE(Journal, nullptr);
    EXPECT_GT(Ink(Journal->MonthCalendar(), "gallery-journal-window.png"), 20) << "month calendar";
    Testing::ExpectSoundLayout(Engine->JournalDialog()->Form(), "the journal window");
    Engine->JournalDialog()->CloseDialog(1);
}
