// A caption control dragging its form on a real X server: an Xvfb of the
// test's own, driven by xdotool and judged by xwininfo.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/vcl/tests/X11Session.h"
#include <cstdio>

namespace {

// A form that notes the caption press its control hands it.
class TNotingForm : public TForm {
    X_CLASS_TEMPLATE(TNotingForm, TForm, u"TXSparkNotingForm")
public:
    bool CaptionPressed = false;
    void WndProc(TMessage& Message) override
    {
        // Once a WM_NCLBUTTONDOWN arrives the flag stays set, and every message still goes on to
        // the form.
        CaptionPressed = CaptionPressed || Message.Msg == WM_NCLBUTTONDOWN;
        inherited::WndProc(Message);
    }
};

// The top 20 rows are a caption.
class TTitleBar : public TXCustomControl {
    X_CLASS_TEMPLATE(TTitleBar, TXCustomControl, u"TXSparkTitleBar")
public:
    // The bar is 30 high, so rows 0 to 19 are caption and its lower 10 rows are client.
    LRESULT HitTest(TPoint P) override { return P.Y < 20 ? HTCAPTION : HTCLIENT; }

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(0x804020);
        Canvas()->FillRect(ClientRect());
    }
};

TEST(XSparkX11, DraggingACaptionControlMovesItsForm)
{
    Testing::TXvfb Server(800, 600);
    // The test is skipped, not failed, when the display server or either tool is not available.
    if (!Server.Started() || !Testing::HaveTool("xdotool") || !Testing::HaveTool("xwininfo"))
        GTEST_SKIP() << "Xvfb, xdotool or xwininfo is missing";
    ControlTests::TX11Session Session(Server.Display());
    ASSERT_TRUE(Session.Ok());
    auto Settle = [&] { Session.Settle(); };
    auto PumpUntil = [&](const std::function<bool()>& Done) { return Session.PumpUntil(Done); };
    // Runs a command line, expects exit code 0 and returns the tool's output for inspection.
    auto Run = [](const std::vector<std::string>& Argv) {
        Testing::TToolResult R = Testing::RunTool(Argv);
        EXPECT_EQ(R.ExitCode, 0) << Argv[0];
        return R.Output;
    };

    auto* Form = New<TNotingForm>(nullptr);
    // With no border the window origin is the client origin, so screen point (120, 50) lands on
    // bar point (70, 10), inside the caption rows.
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(50, 40, 300, 200);
    auto* Bar = New<TTitleBar>(Form);
    Bar->SetBounds(0, 0, 300, 30);
    Bar->SetDragsParentForm(true);
    Bar->SetParent(Form);
    Form->Show();
    Settle();

    // --sync waits until the pointer has arrived before the button is pressed.
    Run({ "xdotool", "mousemove", "--sync", "120", "50", "mousedown", "1" });
    ASSERT_TRUE(PumpUntil([&] { return Form->CaptionPressed; }));
    Settle(); // the pointer grab is in place
    // The pointer moves by (50, 30), so the form should end at (50 + 50, 40 + 30) = (100, 70).
    Run({ "xdotool", "mousemove", "--sync", "170", "80" });
    Run({ "xdotool", "mouseup", "1" });
    EXPECT_TRUE(PumpUntil([&] { return Form->Left() == 100 && Form->Top() == 70; }));
    Settle();
    char Id[32];
    // xwininfo -id takes the form's X window id in hex, and its output checks the absolute
    // position from outside the process.
    std::snprintf(Id, sizeof Id, "0x%lx", Session.X().XWindowOf(Form->Handle()));
    const std::string Info = Run({ "xwininfo", "-id", Id });
    EXPECT_NE(Info.find("Absolute upper-left X:  100"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Absolute upper-left Y:  70"), std::string::npos) << Info;

    Form->Free();
}

}
