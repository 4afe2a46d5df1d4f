/*
 * Tests editing a shown rich edit through posted input rather than direct calls: typed text, Shift
 * and Ctrl combinations, clipboard paste, the undo limit, protected text and link clicks. The
 * fixture clicks into the edit to focus it. Type turns characters into key presses, and Held
 * presses a key between a modifier going down and up. EffectsAt reads character effects straight
 * from the window's document, not through the control's attribute objects.
 */
#include "framework/forms/XForms.h"
#include "framework/forms/XSpark.VCL.RichEdit.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/win/Clipboard.h"
#include "platform/win/ShellExecute.h"
#include <cstdlib>

using namespace ControlTests;

namespace {

// A shown form with a focused, empty rich edit, edited through the input
// the router delivers: key presses (Ctrl held as its own key) and clicks.
class RichEditEditing : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Edit = Add<TXRichEdit>(Form, Rect(10, 10, 390, 210), 0xFFFFFF);
        Form->Show();
        Pump();
        Click(Point(20, 20));
        ASSERT_TRUE(Edit->Focused());
    }
    void Type(StringView Text)
    {
        // Lower-case letters become their upper-case virtual key by subtracting 32, so 'h' (104)
        // becomes 'H' (72). Space becomes VK_SPACE and CR becomes VK_RETURN. Any other character
        // is sent as its own key code, always with the character itself.
        for (Char C : Text)
            if (C == u'\r')
                Key(VK_RETURN, U'\r');
            else
                Key(C >= u'a' && C <= u'z' ? C - 32 : C == u' ' ? VK_SPACE : C, C);
    }
    void Held(UINT Modifier, UINT Vk, Integer Times = 1)
    {
        // The modifier goes down once and the key is pressed Times times inside it, so Shift with
        // Left 5 extends the selection five characters.
        PostInput(TInputEvent::KeyEvent(Modifier, true));
        for (Integer I = 0; I < Times; ++I)
            Key(Vk);
        PostInput(TInputEvent::KeyEvent(Modifier, false));
        Pump();
    }
    DWORD EffectsAt(Integer Pos) { return RichEditWindowOf(Edit->Handle())->Document().CharFormatAt(Pos).Effects; }

    TXRichEdit* Edit = nullptr;
};

}

TEST_F(RichEditEditing, TypingPasteAndStyleKeysEditTheText)
{
    Type(u"Hello world");
    EXPECT_EQ(Edit->Text(), u"Hello world");
    // From the end of "Hello world", five Shift+Left steps select "world" at positions 6..10.
    Held(VK_SHIFT, VK_LEFT, 5);
    EXPECT_EQ(Edit->SelText(), u"world");
    Held(VK_CONTROL, 'B');
    Held(VK_CONTROL, 'I');
    Held(VK_CONTROL, 'U');
    // Both ends of "world" carry all three effects, while position 0, outside the selection,
    // carries none.
    for (Integer Pos : { 6, 10 })
        EXPECT_EQ(EffectsAt(Pos) & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE),
            DWORD(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE))
            << Pos;
    EXPECT_EQ(EffectsAt(0) & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE), 0u);
    Held(VK_CONTROL, 'I');
    EXPECT_EQ(EffectsAt(6) & (CFE_BOLD | CFE_ITALIC), DWORD(CFE_BOLD)) << "Ctrl+I again takes italic off";

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The LF in the clipboard text becomes a CR paragraph mark in the edit, as the expected text
    // shows.
    SetClipboardData(CF_UNICODETEXT, "!\nnext");
    CloseClipboard();
    // End moves the caret past "world", so the paste appends instead of replacing the selection.
    Key(VK_END);
    Held(VK_CONTROL, 'V');
    EXPECT_EQ(Edit->Text(), u"Hello world!\rnext");
    SavePicture(Form->Handle(), "richedit-typed.png");
}

TEST_F(RichEditEditing, UndoGoesBackAsFarAsTheLimit)
{
    // Each typed character is one undo step. With a limit of 3, only "e", "d" and "c" can be
    // undone, and a fourth Ctrl+Z leaves "ab".
    Edit->SetUndoLimit(3);
    Type(u"abcde");
    for (const char* Left : { "abcd", "abc", "ab" }) {
        ASSERT_TRUE(Edit->CanUndo());
        Held(VK_CONTROL, 'Z');
        EXPECT_EQ(StringToUTF8(Edit->Text()), Left);
    }
    EXPECT_FALSE(Edit->CanUndo());
    Held(VK_CONTROL, 'Z');
    EXPECT_EQ(Edit->Text(), u"ab");
}

TEST_F(RichEditEditing, TypingInProtectedTextAsksAndLinksOpenThroughTheOpener)
{
    Testing::TTempFolder Bin, Work;
    // A recorder named xdg-open is placed first on PATH, so link opening runs it and its arguments
    // can be checked.
    Testing::TRecorder Opener(Bin / "xdg-open", Work / "record");
    Testing::TScopedEnv Path("PATH", Bin.Path().string() + ":" + std::getenv("PATH"));

    Edit->SetText(u"fixed free");
    Edit->SetSelStart(0);
    Edit->SetSelLength(5);
    CHARFORMAT2W Cf;
    Cf.dwMask = CFM_PROTECTED;
    Cf.dwEffects = CFE_PROTECTED;
    // Marks "fixed" (0..5) as protected through the raw format message, and the caret at 2 then
    // lies inside it.
    Edit->Perform(EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&Cf));
    Edit->SetSelStart(2);
    Type(u"x");
    EXPECT_EQ(Edit->Text(), u"fixed free") << "refused without a handler";
    Integer Asked = 0;
    // The handler refuses its first request and allows the second. So "y" is refused, "z" goes in
    // at position 2, and Asked ends at 2.
    Edit->OnProtectChange = [&](TObject*, Integer, Integer, bool& Allow) { Allow = ++Asked > 1; };
    Type(u"y");
    Type(u"z");
    EXPECT_EQ(Edit->Text(), u"fizxed free");
    EXPECT_EQ(Asked, 2);

    // Two links side by side: a press on one and a release on the other is
    // no click; a click on one opens it, as one argument.
    Edit->SetText(u"https://a.test/x?q='1' https://b.test/a$(id)b");
    Edit->OnURLClick = [](TObject*, const String& Url, TMouseButton) { OpenURL(Url, u"", false); };
    // A press on the first link and a release over the second make no click. A full click on the
    // second link must then run the opener once, with the whole URL as one argument.
    Press(Point(15, 15), true);
    Press(Point(180, 15), false);
    Click(Point(180, 15));
    // The test waits for started programs, so the recorder has written its runs before they are
    // read.
    WaitForStartedPrograms();
    EXPECT_EQ(Opener.Runs(), (std::vector<Testing::TRecorder::TArgs> { { "https://b.test/a$(id)b" } }));
}
