// Two monitors side by side on Xorg with the dummy driver, openbox, and
// this process's windows on that server; with what the X tests ask the
// server about a window (xwininfo, the stacking of the root's children).
#pragma once
#include "platform/rtl/testing/Testing.h"
#include "platform/rtl/testing/XorgDummy.h"
#include "platform/vcl/tests/X11Session.h"
#include <cstdio>
#include <memory>
#include <string>

namespace LumenoTesting {

class TXorgDesk {
public:
    ~TXorgDesk()
    {
        if (FSession)
            FSession->Settle();
        FSession.reset();
        FWindowManager.reset();
        FServer.reset();
    }

    // Empty once the server, the session and the window manager are up;
    // else why the test cannot run here.
    std::string Start(Integer MonitorWidth, Integer MonitorHeight)
    {
        for (const char* Tool : { "xprop", "xwininfo", "xdotool", "xwd" })
            if (!Testing::HaveTool(Tool))
                return std::string(Tool) + " is missing";
        FServer = std::make_unique<Testing::TXorgDummy>();
        if (!FServer->Started())
            return FServer->Failure();
        if (!FServer->SetMonitors(Testing::TXorgDummy::SideBySide(MonitorWidth, MonitorHeight)))
            return "the monitors cannot be set";
        FSession = std::make_unique<ControlTests::TX11Session>(FServer->Display());
        if (!FSession->Ok())
            return "no session on the server";
        FWindowManager = Testing::StartWindowManager();
        if (!FWindowManager)
            return "openbox is missing";
        return {};
    }
    ControlTests::TX11Session& Session() { return *FSession; }

    std::string Id(HWND Wnd)
    {
        char Text[32];
        std::snprintf(Text, sizeof Text, "0x%lx", FSession->X().XWindowOf(Wnd));
        return Text;
    }
    std::string Info(HWND Wnd) { return Testing::RunTool({ "xwininfo", "-id", Id(Wnd) }).Output; }
    bool Viewable(HWND Wnd) { return Info(Wnd).find("Map State: IsViewable") != std::string::npos; }
    // Where the window lies on the screen.
    TRect Geometry(HWND Wnd)
    {
        const std::string Text = Info(Wnd);
        auto Field = [&](const std::string& Name) {
            const size_t At = Text.find(Name);
            return At == std::string::npos ? -1 : std::stoi(Text.substr(At + Name.size()));
        };
        const Integer X = Field("Absolute upper-left X:"), Y = Field("Absolute upper-left Y:");
        return Rect(X, Y, X + Field("Width:"), Y + Field("Height:"));
    }
    // The root's child that holds the window: the window manager's frame
    // around it, or the window itself.
    static std::string TopOf(std::string Window)
    {
        for (int Depth = 0; Depth < 8; ++Depth) {
            const std::string Text = Testing::RunTool({ "xwininfo", "-children", "-id", Window }).Output;
            const size_t At = Text.find("Parent window id: ");
            if (At == std::string::npos || Text.find("(the root window)", At) == Text.find('(', At))
                return Window;
            const size_t From = At + 18;
            Window = Text.substr(From, Text.find(' ', From) - From);
        }
        return Window;
    }
    // Lower lies under Upper among the root's children (xwininfo lists the
    // top first).
    bool Below(HWND Lower, HWND Upper)
    {
        const std::string Children = Testing::RunTool({ "xwininfo", "-root", "-children" }).Output;
        const size_t L = Children.find(TopOf(Id(Lower)) + " "), U = Children.find(TopOf(Id(Upper)) + " ");
        return L != std::string::npos && U != std::string::npos && L > U;
    }

private:
    std::unique_ptr<Testing::TXorgDummy> FServer;
    std::unique_ptr<ControlTests::TX11Session> FSession;
    std::unique_ptr<Testing::TBesideProgram> FWindowManager;
};

}
