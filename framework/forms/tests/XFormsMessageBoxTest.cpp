// The message box: its layout, its answers, the windows it disables and
// gives back, and pictures of it to look at.
#include "framework/forms/tests/FormsTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "framework/core/XCore.ScreenMetrics.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/gdi/Bitmap.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/WinApi.h"
#include <functional>

using namespace FormsTests;

namespace {

// What a test sees of a box while it is shown.
struct TSeen {
    String Caption;
    TRect Client;
    TRect Label;
    TRect Icon;
    bool HasIcon = false;
    bool StayOnTop = false;
};

class MessageBoxes : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        Application->SetTitle(u"Probe application");
    }
    // Runs Box (which shows a message box) with Steps played inside it.
    Integer Run(const std::function<Integer()>& Box, std::vector<std::function<void(TXWinForm*)>> Steps)
    {
        std::vector<Testing::TModalScript::TStep> Script;
        for (auto& Step : Steps)
            Script.push_back([Step] { Step(FindBox()); });
        Player.Start(std::move(Script));
        const Integer Answer = Box();
        EXPECT_TRUE(Player.Done()) << "steps left";
        return Answer;
    }
    // Identifies a message box as the highest-indexed form that owns a component named
    // MessageLabel.
    static TXWinForm* FindBox()
    {
        for (Integer I = ::Screen->FormCount() - 1; I >= 0; --I)
            if (auto* F = DynamicCast<TXWinForm>(::Screen->Forms(I)); F && F->FindComponent(u"MessageLabel"))
                return F;
        return nullptr;
    }
    // Returns the first command frame among the box's owned components, or null.
    static TXCommandFrame* FrameOf(TXWinForm* Box)
    {
        for (Integer I = 0; I < Box->ComponentCount(); ++I)
            if (auto* F = DynamicCast<TXCommandFrame>(Box->Components(I)))
                return F;
        return nullptr;
    }
    static TCustomButton* ButtonOf(TXWinForm* Box, Integer Tag)
    {
        TXCommandFrame* Frame = FrameOf(Box);
        // The loop condition also tests Frame, so a box without a command frame gives null.
        for (Integer I = 0; Frame && I < Frame->ControlCount(); ++I)
            if (auto* B = DynamicCast<TCustomButton>(Frame->Controls(I)); B && B->Tag() == Tag)
                return B;
        return nullptr;
    }
    // Returns the first check box among the box's direct child controls, or null.
    static TCheckBox* CheckOf(TXWinForm* Box)
    {
        for (Integer I = 0; I < Box->ControlCount(); ++I)
            if (auto* C = DynamicCast<TCheckBox>(Box->Controls(I)))
                return C;
        return nullptr;
    }
    // Copies the caption, client rectangle, label and icon bounds, and stay-on-top state while the
    // box is shown, so the checks can run after Run returns.
    static TSeen See(TXWinForm* Box)
    {
        TSeen S;
        S.Caption = Box->Caption();
        S.Client = Box->ClientRect();
        S.Label = static_cast<TControl*>(Box->FindComponent(u"MessageLabel"))->BoundsRect();
        // When no IconImage component exists, the cast of the null result is null, HasIcon stays
        // false, and Icon keeps its default.
        if (auto* Icon = static_cast<TControl*>(Box->FindComponent(u"IconImage"))) {
            S.HasIcon = true;
            S.Icon = Icon->BoundsRect();
        }
        S.StayOnTop = Box->FormStyle() == fsStayOnTop;
        return S;
    }
    // Steps that answer with the button of Tag.
    static std::function<void(TXWinForm*)> Press(Integer Tag)
    {
        return [Tag](TXWinForm* Box) {
            TCustomButton* B = ButtonOf(Box, Tag);
            // ASSERT_NE leaves only this step, so the box is not answered by it.
            ASSERT_NE(B, nullptr) << Tag;
            B->Click();
        };
    }

    Testing::TModalScript Player;
};

}

// Each case shows an OK box with default 1, records what it sees, and presses 1. The case's check
// then runs on the record.
TEST_F(MessageBoxes, LayoutFollowsCaptionTextAndIcon)
{
    const String Long = u"A long text that goes on and on, well beyond the half of the screen where the box "
                        u"wraps it, so that it takes more than one line in the message font of the box.";
    struct TCase {
        const char* Name;
        String Text, Caption;
        TXMessageIcon Icon;
        std::function<void(const TSeen&)> Check;
    };
    const TCase Cases[] = {
        { "empty caption", u"Short.", u"", IDI_ASTERISK,
            [](const TSeen& S) { EXPECT_EQ(S.Caption, u"Probe application"); } },
        { "short text beside the icon", u"Short.", u"Title", IDI_EXCLAMATION,
            [](const TSeen& S) {
                ASSERT_TRUE(S.HasIcon);
                // The 32-pixel icon sits one 16-pixel margin in from the top and the left,
                // covering (16, 16) to (48, 48).
                EXPECT_EQ(S.Icon, Rect(16, 16, 48, 48));
                // Centred on the 32-pixel icon, right of it.
                EXPECT_EQ(S.Label.Top, 16 + (32 - S.Label.Height()) / 2);
                // 64 is the icon's right edge of 48 plus one 16-pixel margin.
                EXPECT_EQ(S.Label.Left, 64);
                EXPECT_TRUE(S.StayOnTop);
            } },
        { "long text wraps at half the screen", Long, u"Title", TXMessageIcon(),
            [](const TSeen& S) {
                EXPECT_FALSE(S.HasIcon);
                EXPECT_LE(S.Label.Width(), 512);
                EXPECT_GT(S.Label.Height(), 20);
                EXPECT_EQ(S.Label.Top, 16);
                // The client width is the label plus a 16-pixel margin on each side, which is 32.
                EXPECT_EQ(S.Client.Width(), S.Label.Width() + 32);
            } },
        { "wide caption widens the box", u"Hi", String(60, u'W'), TXMessageIcon(),
            [](const TSeen& S) { EXPECT_GT(S.Client.Width(), 400); } },
        // Room for the title in a window manager's bold title font beside
        // its icon and three buttons: "Quorvale Sorvane Recovery" was cut
        // over a short question.
        { "a title bar's title and buttons", u"Stop?", u"Quorvale Sorvane Recovery", TXMessageIcon(),
            [](const TSeen& S) {
                TOwnedPtr<TFont> Bold(MakeOwned<TFont>());
                Bold->Assign(SharedFonts(8));
                Bold->SetStyle(StyleBit(fsBold));
                TOwnedPtr<TBitmap> Measure(MakeOwned<TBitmap>());
                Measure->Canvas()->SetFont(Bold.get());
                // The title is measured in shared font 8 made bold, on a bitmap's canvas. The
                // client must be at least that wide plus 4 * 16 pixels.
                EXPECT_GE(S.Client.Width(), Measure->Canvas()->TextWidth(u"Quorvale Sorvane Recovery") + 4 * 16);
            } },
    };
    for (const TCase& C : Cases) {
        TSeen Seen;
        const Integer Answer = Run([&] { return XMessageBox(C.Text, C.Caption, C.Icon, 1, TXCmdOK::StaticClass()); },
            { [&](TXWinForm* Box) { Seen = See(Box); }, Press(1) });
        // The answer check carries the case name itself; the trace added next covers the check of
        // the record.
        EXPECT_EQ(Answer, 1) << C.Name;
        SCOPED_TRACE(C.Name);
        C.Check(Seen);
    }
}

TEST_F(MessageBoxes, AnswersComeFromTheButtonsTagsAndCloseOnlyWithAResult)
{
    // A button whose Tag is 0 leaves the box open; a system close answers 2.
    bool StillOpen = false;
    EXPECT_EQ(Run([] { return XMessageBox(u"Zero", u"", IDI_QUESTION, 1, TXCmdOKCancel::StaticClass()); },
                  { [](TXWinForm* Box) { FrameOf(Box)->Perform(XM_CMDSETBUTTONTAG, 1, 0); }, Press(0),
                      [&](TXWinForm* Box) {
                          StillOpen = Box != nullptr;
                          // The close is posted, so the box's own loop handles it after this step
                          // returns.
                          PostMessage(Box->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
                      } }),
        2);
    EXPECT_TRUE(StillOpen);

    // The answer is the Tag of the button pressed, 6, not the default of 7.
    EXPECT_EQ(Run([] { return XMessageBox(u"Delete?", u"", IDI_HAND, 7, TXCmdDeleteCancel::StaticClass()); },
                  { Press(6) }),
        6);

    // With EnableTag, the button follows the check box; Checked comes back.
    bool Checked = false;
    std::vector<bool> Enabled;
    EXPECT_EQ(Run(
                  [&] {
                      // Default Tag 2 and EnableTag 1. The button with Tag 1 starts disabled and
                      // becomes enabled once the check box is checked, which gives {false, true}.
                      // Checked is written back through the reference.
                      return XMessageBoxCheck(u"Sure?", u"", u"", IDI_QUESTION, 2, 1, TXCmdOKCancel::StaticClass(),
                          Checked);
                  },
                  { [&](TXWinForm* Box) {
                       Enabled.push_back(ButtonOf(Box, 1)->Enabled());
                       EXPECT_EQ(CheckOf(Box)->Caption(), u"Do not show this message again");
                       CheckOf(Box)->SetChecked(true);
                       Enabled.push_back(ButtonOf(Box, 1)->Enabled());
                   },
                      Press(1) }),
        1);
    EXPECT_EQ(Enabled, (std::vector<bool> { false, true }));
    EXPECT_TRUE(Checked);
}

TEST_F(MessageBoxes, KeysPressTheDefaultAndTheCancelButton)
{
    // Each key is posted as a key-down followed by a key-up.
    auto Key = [](UINT Vk) {
        return [Vk](TXWinForm*) {
            PostInput(TInputEvent::KeyEvent(Vk, true));
            PostInput(TInputEvent::KeyEvent(Vk, false));
        };
    };
    // Enter answers with the default's Tag, 2 here and 1 in the next call. Escape answers 2 even
    // when the default is 1.
    EXPECT_EQ(Run([] { return XMessageBox(u"Enter", u"", IDI_QUESTION, 2, TXCmdOKCancel::StaticClass()); },
                  { Key(VK_RETURN) }),
        2);
    EXPECT_EQ(Run([] { return XMessageBox(u"Enter", u"", IDI_QUESTION, 1, TXCmdOKCancel::StaticClass()); },
                  { Key(VK_RETURN) }),
        1);
    EXPECT_EQ(Run([] { return XMessageBox(u"Escape", u"", IDI_QUESTION, 1, TXCmdOKCancel::StaticClass()); },
                  { Key(VK_ESCAPE) }),
        2);
    // The box opens with the focus on its default button (Space presses
    // it), or on its first button when no Tag matches; a lone OK answers
    // Esc as it answers a click.
    struct TCase {
        const char* Name;
        Integer DefaultTag;
        TClass Frame;
        UINT Vk;
        Integer Answer;
    };
    // With DefaultTag 0 matching no button, Space presses the first button of the yes/no set,
    // which answers 6. A lone OK or Close answers Esc with 1.
    const TCase Cases[] = {
        { "Space on the default", 7, TXCmdYesNo::StaticClass(), VK_SPACE, 7 },
        { "Space on the first button", 0, TXCmdYesNo::StaticClass(), VK_SPACE, 6 },
        { "Enter on a lone OK of no default", 0, TXCmdOK::StaticClass(), VK_RETURN, 1 },
        { "Esc on a lone OK", 0, TXCmdOK::StaticClass(), VK_ESCAPE, 1 },
        { "Esc on a lone Close", 1, TXCmdClose::StaticClass(), VK_ESCAPE, 1 },
    };
    for (const TCase& C : Cases) {
        String Focused;
        EXPECT_EQ(Run([&] { return XMessageBox(u"Keys", u"", IDI_QUESTION, C.DefaultTag, C.Frame); },
                      { [&](TXWinForm* Box) {
                          // The focused window is mapped to its control before the key is sent.
                          // When the focus is not on a button, Focused stays empty and the check
                          // after Run fails.
                          if (auto* B = DynamicCast<TCustomButton>(FindControl(GetFocus())))
                              Focused = B->Caption();
                          Key(C.Vk)(Box);
                      } }),
            C.Answer)
            << C.Name;
        EXPECT_FALSE(Focused.empty()) << C.Name << ": no button has the focus";
    }
}

TEST_F(MessageBoxes, OverAModalDialogOnlyWhatTheBoxDisabledComesBack)
{
    Form->Show();
    TForm* Dialog = New<TForm>(Form);
    Dialog->SetBounds(150, 150, 200, 100);
    std::vector<std::string> States;
    auto Record = [&](const char* When) {
        States.push_back(std::string(When) + ": main " + (IsWindowEnabled(Form->Handle()) ? "on" : "off") +
            ", dialog " + (IsWindowEnabled(Dialog->Handle()) ? "on" : "off"));
    };
    // The first step runs inside the dialog's modal loop and opens the box. The posted second step
    // therefore runs inside the box, records both windows as disabled, and answers 1. Afterwards
    // only the dialog comes back; the main form stays disabled until the dialog's own loop ends.
    Player.Start({ [&] {
                      Record("dialog");
                      // The next step runs inside the box.
                      Player.Post();
                      EXPECT_EQ(XMessageBox(u"Over the dialog", u"", IDI_ASTERISK, 1, TXCmdOK::StaticClass()), 1);
                      Record("after box");
                      // Ends the dialog's loop, so ShowModal returns.
                      Dialog->SetModalResult(mrOk);
                  },
        [&] {
            Record("box");
            FindBox()->SetModalResult(1);
        } });
    Dialog->ShowModal();
    Record("after dialog");
    // The dialog is owned by Form but is freed here, once its loop has ended.
    Dialog->Free();
    EXPECT_EQ(States,
        (std::vector<std::string> { "dialog: main off, dialog on", "box: main off, dialog off",
            "after box: main off, dialog on", "after dialog: main on, dialog on" }));
}

// Freeing the box from inside its loop makes XMessageBox answer 2, and no box is listed
// afterwards.
TEST_F(MessageBoxes, AHandlerThatFreesTheBoxEndsItWithTwo)
{
    EXPECT_EQ(Run([] { return XMessageBox(u"Freed", u"", IDI_HAND, 1, TXCmdOK::StaticClass()); },
                  { [](TXWinForm* Box) { Box->Free(); } }),
        2);
    EXPECT_EQ(FindBox(), nullptr);
}

TEST_F(MessageBoxes, GalleryOfTheFourBoxesAt96And144Dpi)
{
    struct TKind {
        const char* Name;
        Integer Icon;
        TClass Frame;
    };
    const TKind Kinds[] = {
        { "information", IDI_ASTERISK, TXCmdOK::StaticClass() },
        { "question", IDI_QUESTION, TXCmdOKCancel::StaticClass() },
        { "warning", IDI_EXCLAMATION, TXCmdOKCancel::StaticClass() },
        { "error", IDI_HAND, TXCmdClose::StaticClass() },
    };
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        LoadScreenMetrics();
        InitSharedFonts();
        ::Screen->SetPixelsPerInch(Dpi);
        for (const TKind& K : Kinds) {
            bool Checked = false;
            // EnableTag -1 is passed, and each box is answered with 1 by setting its modal result,
            // whatever its frame.
            Run(
                [&] {
                    return XMessageBoxCheck(u"The pictures could not be copied to the card.\nTry another folder.", u"",
                        u"", K.Icon, 1, -1, K.Frame, Checked);
                },
                { [&](TXWinForm* Box) {
                    Application->ProcessMessages();
                    SavePicture(Box->Handle(),
                        std::string("message-box-") + K.Name + "-" + std::to_string(Dpi) + ".png");
                    // The icon shows at its scaled size.
                    auto* Icon = static_cast<TControl*>(Box->FindComponent(u"IconImage"));
                    // Dpi / 3 gives 32 pixels at 96 dpi and 48 at 144.
                    EXPECT_EQ(Icon->Width(), Dpi / 3) << K.Name;
                    // The buttons lie whole inside their frame.
                    TXCommandFrame* F = FrameOf(Box);
                    // Only the first button is checked against the frame's height.
                    EXPECT_LE(F->Controls(0)->Top() + F->Controls(0)->Height(), F->Height()) << K.Name;
                    EXPECT_GE(F->Controls(0)->Top(), 0) << K.Name;
                    Box->SetModalResult(1);
                } });
        }
    }
    // The screen is set back to 96 dpi once, after both passes.
    SetScreenDPI(96, 96);
    LoadScreenMetrics();
    InitSharedFonts();
    ::Screen->SetPixelsPerInch(96);
}
