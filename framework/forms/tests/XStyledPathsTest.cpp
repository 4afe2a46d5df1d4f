// The edit's and the track bar's paths under a style that styles controls:
// a stub style registered for these tests (the programs have none).
#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/forms/XSpark.VCL.Edits.h"
#include "framework/graphics/XSpark.VCL.Skins.h"
#include "platform/vcl/Themes.h"
#include "platform/win/WinApi.h"

using namespace ControlTests;

namespace {

// A style that styles controls: it fills what it is asked to draw with
// Ink and remembers it.
class TStubStyle : public TSystemStyleServices {
    X_CLASS_TEMPLATE(TStubStyle, TSystemStyleServices, u"TStyledPathsStub")
public:
    // Ink is the only colour DrawElement paints, so a pixel of this colour in a screenshot shows
    // that the stub style drew there.
    static constexpr TColor Ink = 0x00305070;
    // Enabled returns On, so a test can switch it off and see how controls behave when the style
    // is registered but disabled.
    bool On = true;
    // Drawn is mutable because DrawElement is const. Each call appends the element and its
    // rectangle, and a test clears the list before the paint it measures.
    mutable std::vector<std::pair<TThemedElement, TRect>> Drawn;
    String Name() const override { return u"Stub"; }
    bool Enabled() const override { return On; }
    bool IsSystemStyle() const override { return false; }
    // After filling R it always returns true, so the caller counts the element as drawn by the
    // style.
    bool DrawElement(TCanvas* Canvas, const TThemedElementDetails& Details, const TRect& R) const override
    {
        Drawn.push_back({ Details.Element, R });
        Canvas->Brush()->SetColor(Ink);
        Canvas->FillRect(R);
        return true;
    }
};

// The messages an edit offers its hooks; WM_APP taken, WM_APP + 1 frees
// the edit inside the hook.
std::vector<UINT> HookLog;
// The test reads this after Perform returns, because by then the edit itself is freed and its
// pointer must not be used.
TWinControl* FreedByHook = nullptr;

class TEditLogHook : public TStyleHook {
    X_CLASS_TEMPLATE(TEditLogHook, TStyleHook, u"TEditLogHook")
public:
    bool HandleMessage(TMessage& Message) override
    {
        // Every message offered is logged whatever the hook answers, so an empty log means the
        // edit never offered anything to the style engine.
        HookLog.push_back(Message.Msg);
        if (Message.Msg == WM_APP + 1) {
            // Control() is recorded before Free, since it must not be called on the freed control
            // afterwards.
            FreedByHook = Control();
            Control()->Free();
            // False is returned although the control is gone, so the message ending here has to
            // come from the edit noticing its own destruction, not from the hook's answer.
            return false;
        }
        // Only WM_APP counts as handled; every other message, typing included, goes on to the
        // edit.
        return Message.Msg == WM_APP;
    }
};

class StyledPaths : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        // The stub is registered before the skin naming it is added, so an edit whose skin name is
        // Stub can find the style.
        Style.reset(New<TStubStyle>());
        TStyleManager::RegisterStyle(Style.get());
        Skin.reset(New<TXStyleSkin>(static_cast<TComponent*>(nullptr)));
        Skin->SetStyleName(u"Stub");
        Skin->SetSkinName(u"Stub");
        QVSkinEngine()->Skins()->Add(Skin.get());
        // The hook is registered for the TXCustomEdit class, so each edit the tests create gets a
        // TEditLogHook.
        TStyleManager::Engine()->RegisterStyleHook(TXCustomEdit::StaticClass(), TEditLogHook::StaticClass());
        HookLog.clear();
        FreedByHook = nullptr;
        Form->Show();
        Pump();
    }
    void TearDown() override
    {
        // Teardown runs roughly in reverse of setup, and the style is unregistered before it is
        // freed.
        TStyleManager::Engine()->UnRegisterStyleHook(TXCustomEdit::StaticClass(), TEditLogHook::StaticClass());
        TFormFixture::TearDown();
        QVSkinEngine()->Skins()->Remove(Skin.get());
        Skin.reset();
        TStyleManager::UnRegisterStyle(Style.get());
        Style.reset();
    }

    TOwnedPtr<TStubStyle> Style;
    TOwnedPtr<TXStyleSkin> Skin;
};

}

TEST_F(StyledPaths, AnEditOnAStyleThatStylesItOffersItsMessagesToTheStyleEngineFirst)
{
    struct TCase {
        const char* Name;
        bool Stub, Override, StyleOn;
        bool Offered;
    } const Cases[] = {
        { "on the stub", true, false, true, true },
        { "on the system style", false, false, true, false },
        { "painting itself (csOverrideStylePaint)", true, true, true, false },
        { "on the stub switched off", true, false, false, false },
    };
    // Each case builds a fresh edit and frees it at the end, so only Style->On carries over; it is
    // restored once the loop ends.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Style->On = C.StyleOn;
        auto* Edit = Add<TXEdit>(Form, Rect(10, 10, 150, 33), clWindow);
        if (C.Stub)
            Edit->ControlSkin()->SetSkinName(u"Stub");
        if (C.Override) {
            TControlStyle Styles = Edit->ControlStyle();
            Styles.Include(csOverrideStylePaint);
            Edit->SetControlStyle(Styles);
        }
        Edit->HandleNeeded();
        // The log is cleared after the handle exists, so messages sent while creating the window
        // are not counted.
        HookLog.clear();
        // A message the hook takes goes no further.
        EXPECT_EQ(Edit->Perform(WM_APP, 0, 0), 0);
        EXPECT_EQ(!HookLog.empty(), C.Offered);
        // What the hook leaves reaches the edit as always: typing still
        // changes its text.
        Edit->SetFocus();
        Pump();
        Integer Changes = 0;
        // The handler is attached after focusing and pumping, so one key down and up pair gives
        // exactly one change and the text "a".
        Edit->OnChange = [&](TObject*) { ++Changes; };
        PostInput(TInputEvent::KeyEvent('A', true, U'a'));
        PostInput(TInputEvent::KeyEvent('A', false));
        Pump();
        EXPECT_EQ(Edit->Text(), u"a");
        EXPECT_EQ(Changes, 1);
        Edit->Free();
        // Pumping after Free lets pending messages for the destroyed window drain before the next
        // case.
        Pump();
    }
    Style->On = true;

    // A hook that frees the edit ends the message there.
    auto* Edit = Add<TXEdit>(Form, Rect(10, 10, 150, 33), clWindow);
    Edit->ControlSkin()->SetSkinName(u"Stub");
    Edit->HandleNeeded();
    // The edit must not be used after this call; only the recorded pointer is compared.
    Edit->Perform(WM_APP + 1, 0, 0);
    EXPECT_EQ(FreedByHook, Edit);
    Pump();
}

TEST_F(StyledPaths, TheTrackBarDrawsANarrowStyledChannelOverItsParentsBackground)
{
    // TrySetStyle makes the stub the active style, which the next line checks through
    // StyleServices.
    ASSERT_TRUE(TStyleManager::TrySetStyle(u"Stub"));
    EXPECT_EQ(StyleServices(), Style.get());
    // The panel's colour differs from clBtnFace, clWindow and Ink, so a sampled pixel tells the
    // parent's background apart from the bar, the groove and the style.
    auto* Back = Add<TProbePanel>(Form, Rect(0, 0, 400, 300), 0x00C0E0F0);
    struct TCase {
        const char* Name;
        TTrackBarOrientation Orientation;
        bool StyleOn, Focused;
    } const Cases[] = {
        { "horizontal", trHorizontal, true, false },
        { "vertical", trVertical, true, false },
        { "horizontal, focused", trHorizontal, true, true },
        { "style switched off", trHorizontal, false, false },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Style->On = C.StyleOn;
        const bool Vertical = C.Orientation == trVertical;
        auto* Bar = Add<TXTrackBar>(Back, Vertical ? Rect(20, 20, 65, 220) : Rect(20, 20, 260, 65), clBtnFace);
        Bar->SetOrientation(C.Orientation);
        Bar->SetRange(0, 10);
        Bar->SetPosition(3);
        if (C.Focused)
            Bar->SetFocus();
        // Clearing after setup means only the paint caused by Invalidate is counted.
        Style->Drawn.clear();
        Bar->Invalidate();
        Pump();
        const TRect Channel = Bar->ChannelRect();
        const TRect Thumb = Bar->ThumbRect();
        TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Form->Handle(), Shot.get()));
        // Points of the bar; the panel behind it fills the form.
        const auto At = [&](Integer X, Integer Y) { return Shot->Pixel(Bar->Left() + X, Bar->Top() + Y); };
        // The platform's thumb stays.
        EXPECT_EQ(At((Thumb.Left + Thumb.Right) / 2, (Thumb.Top + Thumb.Bottom) / 2), ColorToRGB(clBtnFace));
        if (!C.StyleOn) {
            EXPECT_TRUE(Style->Drawn.empty());
            // The platform's channel: a sunken white groove.
            const TPoint Mid { Vertical ? (Channel.Left + Channel.Right) / 2 : Channel.Left + 3,
                Vertical ? Channel.Top + 3 : (Channel.Top + Channel.Bottom) / 2 };
            EXPECT_EQ(At(Mid.X, Mid.Y), ColorToRGB(clWindow));
            Bar->Free();
            continue;
        }
        // Exactly one element is drawn, the track; the thumb stays the platform's.
        ASSERT_EQ(Style->Drawn.size(), 1u);
        const auto& [Element, Track] = Style->Drawn.front();
        EXPECT_EQ(Element, Vertical ? teTrackBarTrackVert : teTrackBarTrack);
        // Three pixels across, centred in the platform's channel, as long.
        if (Vertical) {
            EXPECT_EQ(Track.Width(), 3);
            EXPECT_EQ(Track.Top, Channel.Top);
            EXPECT_EQ(Track.Bottom, Channel.Bottom);
            // Doubled centres are compared to avoid halving: a channel from 20 to 28 sums to 48
            // and a track from 23 to 26 sums to 49, a difference of 1 that passes.
            EXPECT_LE(std::abs((Track.Left + Track.Right) - (Channel.Left + Channel.Right)), 1);
        } else {
            EXPECT_EQ(Track.Height(), 3);
            EXPECT_EQ(Track.Left, Channel.Left);
            EXPECT_EQ(Track.Right, Channel.Right);
            EXPECT_LE(std::abs((Track.Top + Track.Bottom) - (Channel.Top + Channel.Bottom)), 1);
        }
        // Beside the groove, inside the old channel: the parent's colour,
        // not the bar's, and no platform groove.
        const TPoint Beside = Vertical ? TPoint { Track.Left - 1, (Track.Top + Track.Bottom) / 2 + 40 }
                                       : TPoint { Channel.Left + 2, Track.Top - 1 };
        EXPECT_EQ(At(Beside.X, Beside.Y), TColor(0x00C0E0F0));
        const TPoint Groove =
            Vertical ? TPoint { Track.Left + 1, Channel.Bottom - 3 } : TPoint { Channel.Right - 3, Track.Top + 1 };
        EXPECT_EQ(At(Groove.X, Groove.Y), TStubStyle::Ink);
        Bar->Free();
    }
    // Restores the stub to on for whatever runs next.
    Style->On = true;
}
