// The focus stays where a keyboard user can see and use it: a control that
// holds it and hides, is disabled or leaves passes it on in tab order; a
// page shown in place of the one that held it takes it on, however and
// whenever the page changes; the focus frame is drawn on the focused
// control alone.
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/win/WindowTree.h"
#include "platform/win/tests/ModalScript.h"
#include <functional>
#include <string>

using namespace ControlTests;

namespace {

// A wizard's form: a command bar (Back, then Next, the default) made
// first, so it leads the tab order, and above it two pages, each an edit
// and a check box: panels in a host panel, or the sheets of a page
// control.
class FocusPassing : public TFormFixture {
protected:
    void Build(bool Sheets)
    {
        FreeAndNil(Form);
        Form = New<TForm>(nullptr);
        Form->SetBounds(100, 100, 400, 300);
        auto* Bar = New<TPanel>(Form);
        Bar->SetAlign(alBottom);
        Bar->SetHeight(40);
        Bar->SetParent(Form);
        Back = AddButton(Bar, u"Back", 10, BackClicks);
        Next = AddButton(Bar, u"Next", 100, NextClicks);
        Next->SetDefault(true);
        if (Sheets) {
            Tabs = New<TPageControl>(Form);
            Tabs->SetAlign(alClient);
            Tabs->SetParent(Form);
        } else {
            Tabs = nullptr;
            Host = New<TPanel>(Form);
            Host->SetAlign(alClient);
            Host->SetParent(Form);
        }
        for (int I = 0; I < 2; ++I) {
            if (Sheets) {
                auto* Sheet = New<TTabSheet>(Form);
                Sheet->SetPageControl(Tabs);
                Pages[I] = Sheet;
            } else {
                Pages[I] = New<TPanel>(Form);
                Pages[I]->SetAlign(alClient);
                Pages[I]->SetVisible(I == 0);
                Pages[I]->SetParent(Host);
            }
            Edits[I] = New<TEdit>(Form);
            Edits[I]->SetBounds(10, 10, 150, 24);
            Edits[I]->SetParent(Pages[I]);
            Checks[I] = New<TCheckBox>(Form);
            Checks[I]->SetCaption(u"Check");
            Checks[I]->SetBounds(10, 50, 150, 20);
            Checks[I]->SetParent(Pages[I]);
        }
        BackClicks = NextClicks = 0;
        Form->Show();
        Pump();
    }
    TButton* AddButton(TWinControl* Parent, const String& Caption, Integer Left, int& Clicks)
    {
        auto* B = New<TButton>(Form);
        B->SetCaption(Caption);
        B->SetBounds(Left, 8, 75, 25);
        B->OnClick = [&Clicks](TObject*) { ++Clicks; };
        B->SetParent(Parent);
        return B;
    }
    TWinControl* FocusedControl() { return DynamicCast<TWinControl>(FindControl(GetFocus())); }

public: // for the cases' changes
    TButton* Back = nullptr;
    TButton* Next = nullptr;
    TPanel* Host = nullptr;
    TPageControl* Tabs = nullptr;
    TWinControl* Pages[2] {};
    TEdit* Edits[2] {};
    TCheckBox* Checks[2] {};
    int BackClicks = 0, NextClicks = 0;
};

}

// However the page changes (hidden and another shown, taken out of its
// host and another put in, freed, a page control's sheet changed), and
// whenever (at once, while a modal box is up, while the form is disabled
// as it is while another program's chooser runs), the focus on the first
// page goes to the second page's first control; Tab then moves it on and
// Enter presses the default button.
TEST_F(FocusPassing, ThePageShownTakesTheFocusFromThePageThatWent)
{
    struct TChange {
        const char* Name;
        bool Sheets;
        std::function<void(FocusPassing&)> Change;
    };
    const TChange Changes[] = {
        { "hidden, then the other shown", false,
            [](FocusPassing& T) {
                T.Pages[0]->SetVisible(false);
                T.Pages[1]->SetVisible(true);
            } },
        { "taken out, then the other put in", false,
            [](FocusPassing& T) {
                T.Pages[0]->SetParent(nullptr);
                T.Pages[0]->SetVisible(false);
                T.Pages[1]->SetParent(T.Host);
                T.Pages[1]->SetVisible(true);
            } },
        { "freed, then the other shown", false,
            [](FocusPassing& T) {
                T.Pages[0]->Free();
                T.Pages[1]->SetVisible(true);
            } },
        { "the next sheet", true, [](FocusPassing& T) { T.Tabs->SetActivePageIndex(1); } },
    };
    enum TWhen { AtOnce, InAModalBox, WhileDisabled };
    const std::pair<TWhen, const char*> Whens[] = { { AtOnce, "at once" }, { InAModalBox, "in a modal box" },
        { WhileDisabled, "while the form is disabled" } };
    for (const TChange& C : Changes)
        for (const auto& [When, WhenName] : Whens) {
            SCOPED_TRACE(std::string(C.Name) + ", " + WhenName);
            Build(C.Sheets);
            Edits[0]->SetFocus();
            ASSERT_EQ(FocusedControl(), Edits[0]);
            if (When == AtOnce)
                C.Change(*this);
            else if (When == WhileDisabled) {
                EnableWindow(Form->Handle(), false);
                C.Change(*this);
                EnableWindow(Form->Handle(), true);
            } else {
                TOwnedPtr<TForm> Box(MakeOwned<TForm>(Form));
                Box->SetBounds(150, 150, 200, 100);
                Testing::TModalScript Player;
                Player.Start({ [&] {
                    C.Change(*this);
                    Box->SetModalResult(mrOk);
                } });
                EXPECT_EQ(Box->ShowModal(), mrOk);
            }
            Pump();
            EXPECT_EQ(FocusedControl(), Edits[1]);
            EXPECT_EQ(Form->ActiveControl(), Edits[1]);
            Key(VK_TAB);
            EXPECT_EQ(FocusedControl(), Checks[1]);
            Key(VK_RETURN);
            EXPECT_EQ(NextClicks, 1);
        }
}

// A focused control that hides, is disabled or is freed, or whose page
// does, passes the focus to the next control in tab order (round to the
// form's first), where the keys go on: Space presses it.
TEST_F(FocusPassing, AFocusedControlThatGoesPassesTheFocusOn)
{
    struct TCase {
        const char* Name;
        int Focused; // 0 the edit, 1 the check box of the first page
        std::function<void(FocusPassing&)> Go;
        int Takes; // 0 the check box, 1 Back
    };
    const TCase Cases[] = {
        { "hidden", 0, [](FocusPassing& T) { T.Edits[0]->SetVisible(false); }, 0 },
        { "disabled", 0, [](FocusPassing& T) { T.Edits[0]->SetEnabled(false); }, 0 },
        { "freed", 0, [](FocusPassing& T) { T.Edits[0]->Free(); }, 0 },
        { "the last one hidden", 1, [](FocusPassing& T) { T.Checks[0]->SetVisible(false); }, 1 },
        { "its page hidden", 0, [](FocusPassing& T) { T.Pages[0]->SetVisible(false); }, 1 },
        { "its page disabled", 0, [](FocusPassing& T) { T.Pages[0]->SetEnabled(false); }, 1 },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Build(false);
        TWinControl* Focused = C.Focused == 0 ? static_cast<TWinControl*>(Edits[0]) : Checks[0];
        Focused->SetFocus();
        C.Go(*this);
        Pump();
        TButtonControl* Expected = C.Takes == 0 ? static_cast<TButtonControl*>(Checks[0]) : Back;
        EXPECT_EQ(FocusedControl(), Expected);
        EXPECT_EQ(Form->ActiveControl(), Expected);
        Key(VK_SPACE);
        if (C.Takes == 0)
            EXPECT_TRUE(Checks[0]->Checked());
        else
            EXPECT_EQ(BackClicks, 1);
    }
}

namespace {

// The pixels of Control's place in its form's window.
std::vector<TColor> PixelsOf(TControl* Control)
{
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    GetWindowBitmap(GetParentForm(Control)->Handle(), Bmp.get());
    const TRect R = Control->BoundsRect();
    std::vector<TColor> Pixels;
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
        for (Integer X = R.Left; X < R.Right; ++X)
            Pixels.push_back(Bmp->Pixel(X, Y));
    return Pixels;
}

}

// One focus frame in a window, on the focused control: a button, check
// box or radio button the focus leaves (by Tab, or by a click on another
// control) looks again as it did before it had it.
TEST_F(FocusPassing, TheFocusFrameLeavesWithTheFocus)
{
    struct TKind {
        const char* Name;
        std::function<TButtonControl*(TForm*)> Make;
    };
    const TKind Kinds[] = {
        { "button", [](TForm* F) { return static_cast<TButtonControl*>(New<TButton>(F)); } },
        { "check-box", [](TForm* F) { return static_cast<TButtonControl*>(New<TCheckBox>(F)); } },
        { "radio", [](TForm* F) { return static_cast<TButtonControl*>(New<TRadioButton>(F)); } },
    };
    for (const TKind& K : Kinds)
        for (const bool ByClick : { false, true }) {
            SCOPED_TRACE(std::string(K.Name) + (ByClick ? ", a click elsewhere" : ", Tab"));
            TOwnedPtr<TForm> Host(GalleryHost(96, 260, 60));
            TButtonControl* Pair[2];
            for (int I = 0; I < 2; ++I) {
                Pair[I] = K.Make(Host.get());
                Pair[I]->SetCaption(I == 0 ? u"First" : u"Second");
                Pair[I]->SetBounds(10 + I * 120, 15, 100, 25);
                Pair[I]->SetParent(Host.get());
            }
            Host->Show();
            Pair[1]->SetFocus();
            Pump();
            const std::vector<TColor> Unfocused = PixelsOf(Pair[0]);
            Pair[0]->SetFocus();
            Pump();
            EXPECT_NE(PixelsOf(Pair[0]), Unfocused) << "no focus frame shown";
            SavePicture(Host->Handle(), std::string("focus-frame-") + K.Name + "-focused.png");
            if (ByClick) {
                const TPoint At = Host->ClientToScreen({ 10 + 120 + 50, 15 + 12 });
                PostInput(TInputEvent::ButtonEvent({ At.X, At.Y }, mbiLeft, true));
                PostInput(TInputEvent::ButtonEvent({ At.X, At.Y }, mbiLeft, false));
            } else {
                PostInput(TInputEvent::KeyEvent(VK_TAB, true));
                PostInput(TInputEvent::KeyEvent(VK_TAB, false));
            }
            Pump();
            ASSERT_TRUE(Pair[1]->Focused());
            EXPECT_EQ(PixelsOf(Pair[0]), Unfocused) << "the focus frame stayed";
            SavePicture(Host->Handle(),
                std::string("focus-frame-") + K.Name + (ByClick ? "-clicked" : "-tabbed") + "-away.png");
        }
}

// A tabbed dialog's page keys change its page from any control in it, round
// the ends; the focus goes to the page shown, where Enter presses the
// default button.
TEST_F(FocusPassing, CtrlTabAndCtrlPageKeysChangeThePage)
{
    Build(true);
    Edits[0]->SetFocus();
    const struct {
        std::vector<UINT> Held;
        UINT Key;
        int Page;
    } Steps[] = {
        { { VK_CONTROL }, VK_TAB, 1 },
        { { VK_CONTROL }, VK_TAB, 0 },
        { { VK_CONTROL, VK_SHIFT }, VK_TAB, 1 },
        { { VK_CONTROL }, VK_NEXT, 0 },
        { { VK_CONTROL }, VK_PRIOR, 1 },
    };
    int Presses = 0;
    for (const auto& S : Steps) {
        SCOPED_TRACE(testing::Message() << S.Key << " with " << S.Held.size() << " held");
        for (UINT Vk : S.Held)
            PostInput(TInputEvent::KeyEvent(Vk, true));
        Key(S.Key);
        for (UINT Vk : S.Held)
            PostInput(TInputEvent::KeyEvent(Vk, false));
        Pump();
        EXPECT_EQ(Tabs->ActivePageIndex(), S.Page);
        EXPECT_EQ(FocusedControl(), Edits[S.Page]);
        Key(VK_RETURN);
        EXPECT_EQ(NextClicks, ++Presses);
    }
}
