// The composed message box: its icon by number or by name, its size from
// the composition, the buttons and the caption, its answer, and pictures
// of the wizard's stop/continue and back/exit boxes.
#include "framework/forms/tests/FormsTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "framework/core/XCore.ScreenMetrics.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/graphics/XSpark.VCL.Composer.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "framework/graphics/XSpark.VCL.h"

using namespace FormsTests;

namespace {

// The fixture sets an application title and clears it afterwards. It also holds the modal script
// whose steps run while ShowComposedMessage is showing its box.
class ComposedMessages : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        // The box falls back to this title when the caption passed is empty, as the first case of
        // the layout test expects.
        Application->SetTitle(u"Probe application");
    }
    void TearDown() override
    {
        Application->SetTitle(u"");
        // The title is reset before the base teardown runs.
        TSkinnedFixture::TearDown();
    }
    // Searches the screen's forms from the highest index down. It returns the first skinned form
    // that owns a component named ContentPanel, or null when no such form is listed.
    static TXWinForm* FindBox()
    {
        for (Integer I = ::Screen->FormCount() - 1; I >= 0; --I)
            if (auto* F = DynamicCast<TXWinForm>(::Screen->Forms(I)); F && F->FindComponent(u"ContentPanel"))
                return F;
        return nullptr;
    }
    // Clicks the first button whose Tag matches. It searches the box's command frames in component
    // order and their buttons in control order. If no button carries the Tag, it adds a non-fatal
    // failure and returns without clicking.
    static void Press(TXWinForm* Box, Integer Tag)
    {
        for (Integer I = 0; I < Box->ComponentCount(); ++I)
            if (auto* Frame = DynamicCast<TXCommandFrame>(Box->Components(I)))
                for (Integer J = 0; J < Frame->ControlCount(); ++J)
                    if (auto* B = DynamicCast<TCustomButton>(Frame->Controls(J)); B && B->Tag() == Tag) {
                        B->Click();
                        return;
                    }
        ADD_FAILURE() << "no button " << Tag;
    }
    // Two lines of text: a title and a longer sentence.
    static TXComposeMessageProc Lines(const String& First, const String& Second)
    {
        // The strings are captured by value, so the proc keeps its own copies whenever the
        // composer calls it.
        return [First, Second](IXComposer* C) {
            IPtr<IXComposableControlFactory> A(New<TXComposableLabel>(First, SharedFonts(3)));
            IPtr<IXComposableControlFactory> B(New<TXComposableLabel>(Second));
            // The layout is the title, a line break, a small extra gap, the sentence, and a
            // closing line break. Each composer call returns the composer, so the calls chain.
            C->Add(A.Get())->NewLine()->NewLineSmall()->Add(B.Get())->NewLine();
        };
    }
    // The steps given to Start run while a box's modal loop is active.
    Testing::TModalScript Player;
};

}

TEST_F(ComposedMessages, TheBoxFitsItsIconContentButtonsAndCaption)
{
    struct TCase {
        const char* Name;
        TXMessageIcon Icon;
        String Caption;
        bool Picture; // the icon shows a picture
    };
    // There are three cases. The first is a stock icon given by number. The second is an icon
    // given by a name that yields no picture: the image control is still made but holds no image.
    // The third has no icon and a 70-character caption.
    const TCase Cases[] = {
        { "warning", IDI_EXCLAMATION, u"", true },
        { "a picture the image box lacks", u"no such picture", u"Title", false },
        { "no icon", TXMessageIcon(), String(70, u'W'), false },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRect Content, Client, Icon;
        bool HasIcon = false, HasPicture = false;
        String Caption;
        // The step reads everything while the box is shown, then presses button 7 to answer it.
        // ASSERT_NE only leaves this lambda, not the test, so a missing box leaves the recorded
        // fields at their defaults.
        Player.Start({ [&] {
            TXWinForm* Box = FindBox();
            ASSERT_NE(Box, nullptr);
            Caption = Box->Caption();
            Client = Box->ClientRect();
            Content = static_cast<TControl*>(Box->FindComponent(u"ContentPanel"))->BoundsRect();
            if (auto* Image = DynamicCast<TXImage>(Box->FindComponent(u"IconImage"))) {
                HasIcon = true;
                Icon = Image->BoundsRect();
                HasPicture = Image->ImageObject() != nullptr;
            }
            Press(Box, 7);
        } });
        // The stop/continue frame is shown with default Tag 7, which matches the button the step
        // presses, so the answer must be 7.
        const Integer Answer =
            ShowComposedMessage(Lines(u"Stop the scan?", u"What was found so far stays in the list."), C.Caption,
                C.Icon, TXCmdStopContinue::StaticClass(), 7);
        EXPECT_EQ(Answer, 7);
        // An empty TXMessageIcon gives no icon control at all. Both the numbered icon and the
        // named icon give one.
        EXPECT_EQ(HasIcon, !C.Icon.Empty());
        EXPECT_EQ(HasPicture, C.Picture);
        EXPECT_EQ(Caption, C.Caption.empty() ? String(u"Probe application") : C.Caption);
        // Right of the icon, one margin in; the box one margin wider.
        EXPECT_EQ(Content.Left, HasIcon ? Icon.Right + 16 : 16);
        EXPECT_EQ(Content.Top, 16);
        EXPECT_GE(Client.Width(), Content.Right + 16);
        EXPECT_GT(Content.Height(), 20);
        // Only the 70-character caption is longer than 20 characters. In that case the caption,
        // not the content, must set the box's width.
        if (C.Caption.size() > 20)
            EXPECT_GT(Client.Width(), Content.Right + 100); // the caption wins
    }
}

// Closing the form itself, rather than clicking a button, makes ShowComposedMessage answer 2, even
// though the yes/no default passed is 6.
TEST_F(ComposedMessages, ClosingTheBoxAnswersTwo)
{
    Player.Start({ [&] { FindBox()->Close(); } });
    EXPECT_EQ(ShowComposedMessage(Lines(u"Leave?", u"Nothing is lost."), u"", IDI_QUESTION, TXCmdYesNo::StaticClass(),
                  6),
        2);
}

// Each kind of box is shown at 96 and then at 144 dpi, saved as a picture, and answered with its
// own default. The screen state is set back to 96 after each pass.
TEST_F(ComposedMessages, GalleryOfTheWizardsBoxes)
{
    struct TKind {
        const char* Name;
        Integer Icon;
        TClass Frame;
        Integer Default;
        const char16_t* Title;
        const char16_t* Text;
    };
    const TKind Kinds[] = {
        { "stop-continue", IDI_QUESTION, TXCmdStopContinue::StaticClass(), 7, u"Stop the scan?",
            u"The photos found so far stay in the list." },
        { "back-exit", IDI_EXCLAMATION, TXCmdBackExit::StaticClass(), 1, u"Leave without restoring?",
            u"The found photos have not been saved yet." },
    };
    for (Integer Dpi : { 96, 144 }) {
        // The DPI, screen metrics and shared fonts are all switched before any box of this pass is
        // made.
        SetScreenDPI(Dpi, Dpi);
        LoadScreenMetrics();
        InitSharedFonts();
        ::Screen->SetPixelsPerInch(Dpi);
        for (const TKind& K : Kinds) {
            Player.Start({ [&] {
                // Pending messages are handled before the picture is taken.
                Application->ProcessMessages();
                TXWinForm* Box = FindBox();
                ASSERT_NE(Box, nullptr);
                SavePicture(Box->Handle(),
                    std::string("composed-message-") + K.Name + "-" + std::to_string(Dpi) + ".png");
                // Setting the modal result answers the box without a click. The expected answer is
                // the kind's default, 7 or 1.
                Box->SetModalResult(K.Default);
            } });
            EXPECT_EQ(ShowComposedMessage(Lines(K.Title, K.Text), u"", K.Icon, K.Frame, K.Default), K.Default);
        }
        // The screen state is restored to 96 dpi at the end of each pass, so the test ends at 96
        // whichever DPI ran last.
        SetScreenDPI(96, 96);
        LoadScreenMetrics();
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
    }
}
