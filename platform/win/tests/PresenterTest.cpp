/*
 * Exercises the headless presenter through the Win32-style calls that answer from it: finding a
 * monitor for a point, rectangle or window, reading monitor info, DPI and display devices, and
 * driving window state and the cursor shape. The Monitors fixture gives a THeadlessPresenter three
 * monitors, so every call in those tests sees the same layout. Handles returned by the monitor
 * calls are turned back into positions by Index, which lets the expectations name monitors by
 * their place in the list. The last test builds its own presenter, and the cursor calls are
 * checked through Screen.CursorShape.
 */
#include "platform/win/Cursors.h"
#include "platform/win/Monitors.h"
#include "platform/win/Presenter.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPlacement.h"
#include <gtest/gtest.h>

namespace {

// Two adapters: a 96-DPI primary monitor on the left; a 144-DPI monitor
// to its right and a third one below it share the second adapter.
class Monitors : public testing::Test {
protected:
    void SetUp() override
    {
        TMonitorDesc Left { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, 96, 96, true, u"Left panel", 0, u"Card A" };
        TMonitorDesc Right { { 1920, 0, 4480, 1440 }, { 1920, 0, 4480, 1440 }, 144, 144, false, u"Right panel", 1,
            u"Card B" };
        TMonitorDesc Below { { 1920, 1440, 3840, 2520 }, { 1920, 1440, 3840, 2520 }, 96, 96, false, u"Low panel", 1,
            u"Card B" };
        // The order given here is the order the tests count in: index 0 is Left, 1 is Right and 2
        // is Below.
        Screen.SetMonitors({ Left, Right, Below });
    }
    // Subtracts 1 from the handle's value, so handles 1 to 3 give positions 0 to 2 and nullptr
    // gives -1, which is what the "no monitor" cases expect.
    static Integer Index(HMONITOR M) { return Integer(reinterpret_cast<std::uintptr_t>(M)) - 1; }

    THeadlessPresenter Screen;
};

}

TEST_F(Monitors, PointsRectanglesAndWindowsFindTheirMonitor)
{
    struct {
        POINT Point;
        DWORD Flags;
        Integer Expected;
    } Points[] = {
        { { 10, 10 }, MONITOR_DEFAULTTONULL, 0 }, { { 1920, 0 }, MONITOR_DEFAULTTONULL, 1 },
        { { 2000, 2000 }, MONITOR_DEFAULTTONULL, 2 }, { { 100, 2000 }, MONITOR_DEFAULTTONULL, -1 },
        { { 100, 2000 }, MONITOR_DEFAULTTOPRIMARY, 0 }, { { 1800, 2400 }, MONITOR_DEFAULTTONEAREST, 2 },
        { { -50, 500 }, MONITOR_DEFAULTTONEAREST | 0x80, 0 }, // only the low 7 bits count
    };
    // (1920, 0) lands on Right because Left's right edge of 1920 is exclusive; (100, 2000) lies on
    // no monitor, so DEFAULTTONULL gives -1 and DEFAULTTOPRIMARY gives 0; (1800, 2400) is 120
    // pixels from Below's left edge but 1320 below Left, so nearest picks Below.
    for (const auto& P : Points)
        EXPECT_EQ(Index(MonitorFromPoint(P.Point, P.Flags)), P.Expected) << P.Point.x << "," << P.Point.y;

    // Most of the rectangle lies on the right monitor.
    EXPECT_EQ(Index(MonitorFromRect({ 1800, 100, 2400, 300 }, MONITOR_DEFAULTTONULL)), 1);

    HWND Wnd = CreateHiddenWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    EXPECT_EQ(MonitorFromWindow(Wnd, MONITOR_DEFAULTTONULL), nullptr); // never placed
    EXPECT_EQ(Index(MonitorFromWindow(Wnd, MONITOR_DEFAULTTOPRIMARY)), 0);
    // The window, 300 by 200 at (2000, 1500), lies wholly inside Below, which spans 1920 to 3840
    // across and 1440 to 2520 down.
    ASSERT_TRUE(MoveWindow(Wnd, 2000, 1500, 300, 200, false));
    EXPECT_EQ(Index(MonitorFromWindow(Wnd, MONITOR_DEFAULTTONULL)), 2);
    DestroyWindow(Wnd);
    // A destroyed handle is refused, so the move fails.
    EXPECT_FALSE(MoveWindow(Wnd, 0, 0, 1, 1, false));
}

TEST_F(Monitors, InfoDpiAndDevices)
{
    const std::vector<HMONITOR> All = EnumDisplayMonitors();
    ASSERT_EQ(All.size(), 3u);
    MONITORINFOEX Info;
    ASSERT_TRUE(GetMonitorInfo(All[0], &Info));
    EXPECT_EQ(Info.dwFlags, MONITORINFOF_PRIMARY);
    EXPECT_EQ(Info.rcWork.bottom, 1040);
    ASSERT_TRUE(GetMonitorInfo(All[2], &Info));
    EXPECT_EQ(Info.szDevice, u"\\\\.\\DISPLAY2");
    // A handle of 4 would be a fourth monitor, which this layout lacks.
    EXPECT_FALSE(GetMonitorInfo(reinterpret_cast<HMONITOR>(4), &Info));

    UINT X = 0, Y = 0;
    ASSERT_EQ(GetDpiForMonitor(All[1], MDT_EFFECTIVE_DPI, &X, &Y), S_OK);
    EXPECT_EQ(Y, 144u);
    EXPECT_NE(GetDpiForMonitor(nullptr, MDT_EFFECTIVE_DPI, &X, &Y), S_OK);

    DISPLAY_DEVICE Device;
    // An empty name lists adapters, where 1 is the second one, Card B; passing that adapter's name
    // then lists its monitors, where 0 is Right and 1 is Below, so index 2 is past both lists.
    ASSERT_TRUE(EnumDisplayDevices(u"", 1, &Device, 0));
    EXPECT_EQ(Device.DeviceString, u"Card B");
    EXPECT_EQ(Device.StateFlags, DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
    const String Adapter = Device.DeviceName;
    ASSERT_TRUE(EnumDisplayDevices(Adapter, 1, &Device, 0));
    EXPECT_EQ(Device.DeviceString, u"Low panel");
    EXPECT_FALSE(EnumDisplayDevices(Adapter, 2, &Device, 0));
    EXPECT_FALSE(EnumDisplayDevices(u"", 2, &Device, 0));
    ASSERT_TRUE(EnumDisplayDevices(u"", 0, &Device, 0));
    // Adapter 0 drives the primary monitor, so it also carries the primary flag.
    EXPECT_EQ(Device.StateFlags, DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE);
}

TEST(Presenting, WindowStatesAndCursorsGoThroughThePresenter)
{
    THeadlessPresenter Screen;
    HWND Wnd = CreateHiddenWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    // ShowWindow returns whether the window was visible before the call, so a hidden window gives
    // false.
    EXPECT_FALSE(ShowWindow(Wnd, SW_SHOWNORMAL));
    EXPECT_TRUE(IsWindowVisible(Wnd));
    ShowWindow(Wnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(Wnd));
    ShowWindow(Wnd, SW_RESTORE);
    EXPECT_FALSE(IsIconic(Wnd));
    EXPECT_TRUE(SetForegroundWindow(Wnd));
    EXPECT_EQ(GetForegroundWindow(), Wnd);
    DestroyWindow(Wnd);
    // Destroying the foreground window leaves no foreground window, and the dead handle no longer
    // reports as minimised.
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_FALSE(IsIconic(Wnd));

    // Stock cursor ids and font cursors both end up as X font cursor shapes; setting no cursor
    // falls back to the left pointer, while an unknown id and XC_num_glyphs, one past the last
    // glyph, give no cursor at all.
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    EXPECT_EQ(Screen.CursorShape(), XC_watch);
    SetCursor(CreateFontCursor(XC_hand2));
    EXPECT_EQ(Screen.CursorShape(), XC_hand2);
    SetCursor(nullptr);
    EXPECT_EQ(Screen.CursorShape(), XC_left_ptr);
    EXPECT_EQ(LoadCursor(nullptr, 12345), nullptr);
    EXPECT_EQ(CreateFontCursor(XC_num_glyphs), nullptr);
}
