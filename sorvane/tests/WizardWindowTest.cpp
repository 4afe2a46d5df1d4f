// The wizard window: what the page gear's aspects show, what its buttons
// send, the mode choice, and its gallery.
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/rtl/testing/LayoutCheck.h"
#include "sorvane/wizard/XDR.Dlgs.KXR.h"
#include "sorvane/XDR.Module.KXR.h"
#include "sorvane/engine/XDR.Ini.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/win/Input.h"
#include "platform/win/WindowPlacement.h"
#include <functional>
#include <regex>

using namespace FormsTests;

namespace {

enum TProbePage { ppNone, ppOne };
using TProbeState = TXWizardPageState<TProbePage, TWinControl>;
using TProbeGear = TXWizardPageGear<TProbePage, TWinControl>;

// Refuses or grants a cancel as the test says.
class TCancelState : public TProbeState {
    X_CLASS_TEMPLATE(TCancelState, TProbeState, u"TWindowCancelState")
public:
    bool Cancels = false;
    bool CanCancel(TProbePage&) override { return Cancels; }
};

struct THeard : TObject {
    std::vector<std::string> Names;
    void Seen(IXNotification* N) { Names.push_back(StringToUTF8(N->GetAspect()->ClassName())); }
};

class WizardWindow : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        Settings.reset(New<TXKXRIni>(static_cast<TComponent*>(nullptr)));
        Settings->SetDefaults();
        Skin.reset(New<TInterfacedPersistent>());
        Engine.reset(CreateKXREngine(Settings.get(), IPtr<IInterface>(static_cast<IInterface*>(Skin.get()))));
        Window = New<TXKXRFrm>(nullptr);
        Window->SetEngine(Engine.get());
        Gear.reset(New<TProbeGear>(nullptr, u"Pages"));
        Gear->SetHost(IPtr<IXWizardHost<TWinControl>>(Window));
        Window->SubscribeWizardAspects(Gear.get());
        State = New<TCancelState>(nullptr, IPtr<IXControl<TWinControl>>());
        State->PageID = ppOne;
        Gear->AddPage(State);
        Window->GetObservable()->Subscribe(TXRequestActionAspect::StaticClass(),
            TXNotificationHandler::Of<&TProbeGear::RequestAction>(Gear.get()));
        Window->GetObservable()->SubscribeAll(TXNotificationHandler::Of<&THeard::Seen>(&Heard));
        Gear->First();
    }
    void TearDown() override
    {
        FreeAndNil(Window);
        Gear.reset();
        Engine.reset();
        ::Screen->SetPixelsPerInch(96);
        TSkinnedFixture::TearDown();
        InitSharedFonts(); // the metrics are back at 96 dpi here
    }
    TOwnedPtr<TXKXRIni> Settings;
    TOwnedPtr<TInterfacedPersistent> Skin;
    TOwnedPtr<TXKXREngine> Engine;
    TOwnedPtr<TProbeGear> Gear;
    TXKXRFrm* Window = nullptr;
    TCancelState* State = nullptr;
    THeard Heard;
};

}

TEST_F(WizardWindow, AtFirstOnlyHelpAndAboutShow)
{
    EXPECT_FALSE(Window->BackBtn()->Visible());
    EXPECT_FALSE(Window->NextBtn()->Visible());
    EXPECT_FALSE(Window->CancelBtn()->Visible());
    EXPECT_FALSE(Window->ModeComboBox()->Visible());
    EXPECT_TRUE(Window->HelpBtn()->Visible());
    EXPECT_TRUE(Window->AboutBtn()->Visible());
    EXPECT_EQ(Window->ClientWidth(), 624);
    EXPECT_EQ(Window->GetHostControl(), Window->MainPanel());
}

TEST_F(WizardWindow, ThePagesAspectsCaptionAndShowTheButtonsAndTheBand)
{
    State->ShowPrevious();
    State->SetNext(u"Recover", false);
    State->ShowCancel();
    State->SetControl(u"Mode", u"", true, true);
    EXPECT_TRUE(Window->BackBtn()->Visible());
    EXPECT_EQ(Window->BackBtn()->Caption(), u"< Back");
    EXPECT_TRUE(Window->NextBtn()->Visible());
    EXPECT_FALSE(Window->NextBtn()->Enabled());
    EXPECT_EQ(Window->NextBtn()->Caption(), u"Recover");
    EXPECT_EQ(Window->CancelBtn()->Caption(), u"Cancel");
    EXPECT_TRUE(Window->ModeComboBox()->Visible());
    State->HideNext();
    EXPECT_FALSE(Window->NextBtn()->Visible());

    // A new header while the progress shows starts the progress again.
    State->SetHeader(u"Scanning...", 1);
    EXPECT_TRUE(Window->TopPanel()->ShowProgress());
    Engine->ViewGear->Broadcast(NewNotification(New<TXProgressChangedAspect>(600)).Get());
    EXPECT_EQ(Window->TopPanel()->Progress(), 600);
    State->SetHeader(u"Restoring...", 1);
    EXPECT_EQ(Window->TopPanel()->Progress(), 0);
    EXPECT_EQ(Window->TopPanel()->PageCaption(), u"Restoring...");
    State->SetHeader(u"Done", 0);
    EXPECT_FALSE(Window->TopPanel()->ShowProgress());
}

TEST_F(WizardWindow, CancelIsAskedForBeforeItIsSent)
{
    for (bool Cancels : { false, true }) {
        State->Cancels = Cancels;
        Heard.Names.clear();
        Window->CancelBtn()->Click();
        const auto Sent = std::count(Heard.Names.begin(), Heard.Names.end(), "TXActionCancelAspect");
        EXPECT_EQ(Sent, Cancels ? 1 : 0) << Cancels;
    }
    Heard.Names.clear();
    Window->NextBtn()->Click();
    Window->BackBtn()->Click();
    EXPECT_EQ(Heard.Names, (std::vector<std::string> { "TXActionNextAspect", "TXActionPreviousAspect" }));
}

TEST_F(WizardWindow, AWindowFreedFirstIsLetGoOfByThePageGear)
{
    FreeAndNil(Window);
    EXPECT_EQ(Gear->Host(), nullptr);
    Gear->GoToPage(ppNone); // nothing to reach into
}

TEST_F(WizardWindow, TheModeChoiceSetsAdvancedMode)
{
    Window->ModeComboBox()->SetItemIndex(1);
    Window->ModeComboBoxChange(nullptr);
    EXPECT_TRUE(Engine->DataGear->Advanced);
    Window->ModeComboBox()->SetItemIndex(0);
    Window->ModeComboBoxChange(nullptr);
    EXPECT_FALSE(Engine->DataGear->Advanced);
}

TEST_F(WizardWindow, Gallery)
{
    FreeAndNil(Window);
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        auto* W = New<TXKXRFrm>(nullptr);
        W->SetEngine(Engine.get());
        TOwnedPtr<TBitmap> Tile(New<TBitmap>()), Top(New<TBitmap>());
        Tile->SetSize(12, 60);
        Tile->Canvas()->Brush()->SetColor(0x804010);
        Tile->Canvas()->FillRect(Rect(0, 0, 12, 60));
        Top->SetSize(160, 60);
        Top->Canvas()->Brush()->SetColor(0xC08030);
        Top->Canvas()->FillRect(Rect(0, 0, 160, 60));
        W->TopPanel()->SetBandPictures(Tile.get(), Top.get());
        W->SubscribeWizardAspects(Gear.get());
        State->SetHeader(u"Choose the card", 0);
        State->ShowPrevious();
        State->ShowNext();
        State->ShowCancel();
        W->Show();
        Pump();
        SavePicture(W->Handle(), "wizard-window-" + std::to_string(Dpi) + ".png");
        Testing::ExpectSoundLayout(W, "wizard-window-" + std::to_string(Dpi));
        W->Free();
        Pump();
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
    }
}

// The window is never smaller than designed (624 x 448 inside the window
// manager's frame) at the screen's scale, whether the program or the screen
// sizes it, and the screen is told so.
TEST_F(WizardWindow, TheWindowKeepsItsMinimumSize)
{
    FreeAndNil(Window);
    const struct {
        const char* Who;
        std::function<void(TXKXRFrm*)> Shrink;
    } Cases[] = {
        { "the program", [](TXKXRFrm* W) { W->SetBounds(10, 10, 100, 100); } },
        { "the screen",
            [](TXKXRFrm* W) {
                TInputEvent Placed = TInputEvent::WindowEvent(TInputEvent::Placed, W->Handle());
                Placed.Bounds = { 10, 10, 60, 60 };
                PostInput(Placed);
                Pump();
            } },
    };
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        const TPoint Min { MulDiv(624, Dpi, 96), MulDiv(448, Dpi, 96) };
        for (const auto& Case : Cases) {
            SCOPED_TRACE(std::to_string(Dpi) + " " + Case.Who);
            TOwnedPtr<TXKXRFrm> W(New<TXKXRFrm>(nullptr));
            W->SetEngine(Engine.get());
            W->Show();
            Pump();
            EXPECT_EQ(W->ClientWidth(), MulDiv(624, Dpi, 96));
            EXPECT_EQ(Presenter.MinSize(W->Handle()).cx, Min.X);
            EXPECT_EQ(Presenter.MinSize(W->Handle()).cy, Min.Y);
            Case.Shrink(W.get());
            EXPECT_EQ(W->BoundsRect(), Rect(10, 10, 10 + Min.X, 10 + Min.Y));
            EXPECT_EQ(Presenter.Bounds(W->Handle()), (RECT { 10, 10, 10 + Min.X, 10 + Min.Y }));
        }
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
    }
}

// A page that asks for the designed size at the screen's resolution gets it
// as far as the work area holds it with the window manager's frame around
// it: where it stands when that fits (the 96-dpi look; placed by its frame's
// corner, as a window manager places a framed window, so it does not creep
// down by the frame), moved into the work area when not, smaller on a small
// screen (the least size yields).
TEST_F(WizardWindow, ANormalWindowFitsTheWorkAreaWithItsFrame)
{
    FreeAndNil(Window);
    const RECT Frame { 1, 40, 1, 8 };
    Presenter.SetFrameExtents(Frame);
    const struct {
        Integer Dpi;
        TRect Work;
        TRect Expected;
    } Cases[] = {
        { 96, { 0, 0, 1024, 768 }, { 43, 8, 43 + 640, 8 + 480 } },
        { 144, { 0, 0, 1024, 768 }, { 31, 0, 31 + 960, 720 } },
        { 144, { 0, 24, 800, 600 }, { 0, 24, 798, 24 + 528 } },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.Dpi) + " dpi, work area " + std::to_string(Case.Work.Width()) + "x" +
            std::to_string(Case.Work.Height()));
        Presenter.SetMonitors({ { { 0, 0, Case.Work.Right, Case.Work.Bottom },
            { Case.Work.Left, Case.Work.Top, Case.Work.Right, Case.Work.Bottom }, UINT(Case.Dpi), UINT(Case.Dpi),
            true } });
        TScopedDpi Scoped(Case.Dpi);
        ::Screen->SetPixelsPerInch(Case.Dpi);
        InitSharedFonts();
        TOwnedPtr<TXKXRFrm> W(New<TXKXRFrm>(nullptr));
        W->SetEngine(Engine.get());
        W->SubscribeWizardAspects(Gear.get());
        State->ShowPrevious();
        State->ShowNext();
        State->ShowCancel();
        W->Show();
        W->SetBounds(44, 48, W->Width(), W->Height());
        Pump();
        W->FitNormalSize(MulDiv(640, Case.Dpi, 96), MulDiv(480, Case.Dpi, 96));
        Pump();
        EXPECT_EQ(W->BoundsRect(), Case.Expected);
        // A window manager puts the frame's corner where the window is placed.
        const TRect R = W->BoundsRect();
        const TRect Outer { R.Left, R.Top, R.Right + Frame.left + Frame.right, R.Bottom + Frame.top + Frame.bottom };
        EXPECT_TRUE(Outer.Left >= Case.Work.Left && Outer.Top >= Case.Work.Top && Outer.Right <= Case.Work.Right &&
            Outer.Bottom <= Case.Work.Bottom);
        EXPECT_LE(W->Constraints()->MinHeight(), R.Height());
        const std::string Name = "wizard-window-fitted-" + std::to_string(Case.Dpi) + "-" +
            std::to_string(Case.Work.Width()) + "x" + std::to_string(Case.Work.Height());
        Testing::ExpectSoundLayout(W.get(), Name, true);
        // The welcome page's bar: the mode box in Back's stead.
        State->HidePrevious();
        State->SetControl(u"Mode", String(), true, true);
        Pump();
        SavePicture(W->Handle(), Name + ".png");
        Testing::ExpectSoundLayout(W.get(), Name + " with the mode box", true);
        EXPECT_EQ(W->ModeComboBox()->BoundsRect().Top, W->NextBtn()->BoundsRect().Top);
        EXPECT_EQ(W->ModeComboBox()->Height(), W->NextBtn()->Height()) << "the mode box beside the buttons";
        State->SetControl(u"Mode", String(), false, true);
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
    }
    Presenter.SetFrameExtents({});
}

namespace {

// The size of X window Id as xwininfo reads it from the server.
TPoint ServerSize(const std::string& Id)
{
    const std::string Info = Testing::RunTool({ "xwininfo", "-id", Id }).Output;
    std::smatch W, H;
    if (!std::regex_search(Info, W, std::regex("Width: (\\d+)")) ||
        !std::regex_search(Info, H, std::regex("Height: (\\d+)")))
        return { -1, -1 };
    return { std::stoi(W[1]), std::stoi(H[1]) };
}

// Where X window Id stands on the screen as xwininfo reads it.
TPoint ServerPlace(const std::string& Id)
{
    const std::string Info = Testing::RunTool({ "xwininfo", "-id", Id }).Output;
    std::smatch X, Y;
    if (!std::regex_search(Info, X, std::regex("Absolute upper-left X: +(-?\\d+)")) ||
        !std::regex_search(Info, Y, std::regex("Absolute upper-left Y: +(-?\\d+)")))
        return { -1, -1 };
    return { std::stoi(X[1]), std::stoi(Y[1]) };
}

}

// Under openbox on a real X server: the window manager's resize to less
// than the designed 624 x 448 is undone, and the window comes back from
// maximised at least as large.
TEST_F(WizardWindow, TheWindowKeepsItsMinimumSizeUnderAWindowManager)
{
    if (!Testing::HaveTool("xdotool") || !Testing::HaveTool("xwininfo"))
        GTEST_SKIP() << "xdotool or xwininfo is missing";
    FreeAndNil(Window);
    Testing::TXvfb Server(1024, 768);
    if (!Server.Started())
        GTEST_SKIP() << "Xvfb is missing";
    ControlTests::TX11Session Session(Server.Display());
    ASSERT_TRUE(Session.Ok());
    std::unique_ptr<Testing::TBesideProgram> Openbox = Testing::StartWindowManager();
    if (!Openbox)
        GTEST_SKIP() << "openbox is missing";
    TOwnedPtr<TXKXRFrm> W(New<TXKXRFrm>(nullptr));
    W->SetEngine(Engine.get());
    W->Show();
    const std::string Id = std::to_string(Session.X().XWindowOf(W->Handle()));
    const TPoint Least { 624, 448 };
    auto Size = [&] { return ServerSize(Id); };
    ASSERT_TRUE(Session.SettleUntil([&] { return Size() == Least; })) << Size().X << "x" << Size().Y;

    // Larger, then smaller than allowed: the window stops at its least size.
    Testing::RunTool({ "xdotool", "windowsize", Id, "700", "500" });
    ASSERT_TRUE(Session.SettleUntil([&] { return W->ClientWidth() == 700 && W->ClientHeight() == 500; }));
    Testing::RunTool({ "xdotool", "windowsize", Id, "300", "200" });
    ASSERT_TRUE(Session.SettleUntil([&] { return W->ClientWidth() != 700; }));
    EXPECT_TRUE(Session.SettleUntil([&] { return Size() == Least; })) << Size().X << "x" << Size().Y;
    EXPECT_EQ(W->ClientWidth(), Least.X);
    EXPECT_EQ(W->ClientHeight(), Least.Y);

    // Maximised as the Images page does it, then back to normal as the
    // other pages do: where the user had put it.
    const TPoint Centred = ServerPlace(Id);
    Testing::RunTool({ "xdotool", "windowmove", Id, "200", "150" });
    ASSERT_TRUE(Session.SettleUntil([&] { return ServerPlace(Id) != Centred; }));
    Session.Settle();
    const TPoint Placed = ServerPlace(Id);
    W->Maximise();
    ASSERT_TRUE(Session.SettleUntil([&] { return Size().X > 1000; })) << Size().X << "x" << Size().Y;
    EXPECT_GT(W->ClientHeight(), Least.Y);
    EXPECT_TRUE(IsZoomed(W->Handle()));
    W->ShowNormal(640, 480);
    ASSERT_TRUE(Session.SettleUntil([&] { return Size().X < 1000; })) << Size().X << "x" << Size().Y;
    // Within openbox's one-pixel border: a window placed by its frame's
    // corner lands a border's width off under it.
    const Integer Border = GetWindowFrameExtents(W->Handle()).left;
    auto Kept = [&] {
        const TPoint Now = ServerPlace(Id);
        return std::abs(Now.X - Placed.X) <= Border && std::abs(Now.Y - Placed.Y) <= Border;
    };
    EXPECT_TRUE(Session.SettleUntil(Kept))
        << ServerPlace(Id).X << "," << ServerPlace(Id).Y << " after " << Placed.X << "," << Placed.Y;
    EXPECT_GE(Size().X, Least.X);
    EXPECT_GE(Size().Y, Least.Y);
    EXPECT_GE(W->ClientWidth(), Least.X);
    EXPECT_GE(W->ClientHeight(), Least.Y);

    // Asked for more than the screen holds: the window and the frame the
    // window manager tells of fill the screen's height, no more.
    RECT Frame {};
    ASSERT_TRUE(Session.SettleUntil([&] { return (Frame = GetWindowFrameExtents(W->Handle())).top > 0; }));
    W->FitNormalSize(640, 2000);
    const Integer Fits = 768 - Frame.top - Frame.bottom;
    EXPECT_TRUE(Session.SettleUntil([&] { return Size().Y == Fits; })) << Size().Y << " of " << Fits;
    const std::string Info = Testing::RunTool({ "xwininfo", "-id", Id }).Output;
    std::smatch Top;
    ASSERT_TRUE(std::regex_search(Info, Top, std::regex("Absolute upper-left Y: +(-?\\d+)"))) << Info;
    EXPECT_GE(std::stoi(Top[1]), Integer(Frame.top));
    EXPECT_LE(std::stoi(Top[1]) + Size().Y + Frame.bottom, 768);
    W.reset();
    Session.Settle();
}

// A window built in code carries the program's icon to the screen.
TEST_F(WizardWindow, TheWindowCarriesTheApplicationIcon)
{
    Window->Show();
    Pump();
    EXPECT_GT(Presenter.Icon(Window->Handle()).Width(), 0);
}
