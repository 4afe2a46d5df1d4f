#include "framework/core/XCore.App.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/tests/InstanceTestSupport.h"
#include "framework/forms/XSpark.VCL.TrayIcon.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Presenter.h"
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPlacement.h"
#include <gtest/gtest.h>

namespace {

// Tells when the marker message that follows a request has come.
struct TMarkerProbe {
    UINT Marker = 0;
    bool Seen = false;
    void Message(MSG& Msg, bool&) { Seen = Seen || Msg.message == Marker; }
};

}

// A second start of the program asks the running one to open: the tray
// icon stands in for the window the program does not show.
TEST(TrayIconOpenRequest, ASecondStartOpensThroughTheIconUnlessAWindowCanComeForward)
{
    THeadlessPresenter Presenter;
    TManualClock Clock;
    Testing::TTempFolder Runtime;
    Testing::TScopedEnv RuntimeVar("XDG_RUNTIME_DIR", Runtime.Path().string());
    const std::string Name = "Tray icon probe";
    ASSERT_TRUE(AcquireSingleInstance(UTF8ToString(Name)));
    TMarkerProbe Probe;
    Probe.Marker = RegisterWindowMessage(u"QVMTrayProbeDone");
    QVApp()->SetOnMessage(TMessageEvent::Of<&TMarkerProbe::Message>(&Probe));

    TOwnedPtr<TXTrayIcon> Tray(New<TXTrayIcon>(nullptr));
    Integer DblClicks = 0;
    Tray->OnDblClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Tray.get());
        ++DblClicks;
    };
    // A second process sends the open request with Param, then a marker.
    auto SecondStart = [&](const char* Param) {
        Probe.Seen = false;
        EXPECT_EQ(CoreTests::RunInstanceHelper({ "send", Name, "QVMActivateApplication", "1", Param }), 0);
        EXPECT_EQ(CoreTests::RunInstanceHelper({ "send", Name, "QVMTrayProbeDone", "0", "0" }), 0);
        while (!Probe.Seen)
            Application->HandleMessage();
    };

    SecondStart("0");
    EXPECT_EQ(DblClicks, 1);
    SecondStart("1");
    EXPECT_EQ(DblClicks, 1);

    // A dialog of the program is shown, another program has the screen.
    TOwnedPtr<TForm> Dialog(New<TForm>(nullptr));
    Dialog->SetBounds(100, 100, 300, 200);
    Dialog->Show();
    Application->ProcessMessages();
    Presenter.SetForeground(nullptr);
    SecondStart("0");
    EXPECT_EQ(DblClicks, 1);
    EXPECT_EQ(Presenter.Foreground(), Dialog->Handle());

    // Freed, the icon hears no more.
    Dialog.reset();
    Tray.reset();
    SecondStart("0");
    EXPECT_EQ(DblClicks, 1);
    QVApp()->SetOnMessage({});
}
