// The hot key editor (a key and its shift state, shift-only refused) and
// the up-down buttons bound to an edit.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.Edit.h"

using namespace ControlTests;

namespace {

// Fixture with a focused hot key editor that refuses bare and shift-only keys, has no default
// modifiers, and counts OnChange calls.
class HotKeys : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Edit = Add<THotKey>(Form, Rect(10, 10, 131, 31), clWindow);
        Edit->SetInvalidKeys({ hcNone, hcShift });
        // With no default modifiers, a refused chord leaves the previous shortcut in place, as the
        // first test expects.
        Edit->SetModifiers({});
        Edit->OnChange = [this](TObject*) { ++Changes; };
        Form->Show();
        Pump();
        // Focus is given after the form is shown, so the posted key events reach the editor.
        Edit->SetFocus();
    }
    // Modifiers held down around one key, as the user types them.
    void Chord(const std::vector<UINT>& Held, UINT Vk)
    {
        // Presses the modifiers in order, then taps the key, then releases the modifiers in the
        // same order. One pump at the end handles them all.
        for (UINT M : Held)
            PostInput(TInputEvent::KeyEvent(M, true));
        PostInput(TInputEvent::KeyEvent(Vk, true));
        PostInput(TInputEvent::KeyEvent(Vk, false));
        for (UINT M : Held)
            PostInput(TInputEvent::KeyEvent(M, false));
        Pump();
    }

    THotKey* Edit = nullptr;
    Integer Changes = 0;
};

class UpDowns : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Edit = Add<TEdit>(Form, Rect(136, 20, 186, 41), clWindow);
        Edit->SetMaxLength(4);
        Buttons = New<TUpDown>(Form);
        Buttons->SetParent(Form);
        Buttons->SetMin(1);
        Buttons->SetMax(9999);
        // The position is set after the edit is associated, and the test expects the edit to show
        // "10".
        Buttons->SetAssociate(Edit);
        Buttons->SetPosition(10);
        Form->Show();
        Pump();
    }
    TEdit* Edit = nullptr;
    TUpDown* Buttons = nullptr;
};

}

TEST_F(HotKeys, AKeyWithModifiersIsTakenAndShiftOnlyOrBareKeysAreRefused)
{
    struct {
        const char* Name;
        std::vector<UINT> Held;
        UINT Key;
        TShortCut Expected; // 0: the editor keeps what it had
    } const Cases[] = {
        { "ctrl+alt+K", { VK_CONTROL, VK_MENU }, 'K', ShortCut('K', { ssCtrl, ssAlt }) },
        { "shift+ctrl+F4", { VK_SHIFT, VK_CONTROL }, VK_F4, ShortCut(VK_F4, { ssShift, ssCtrl }) },
        { "alt+1", { VK_MENU }, '1', ShortCut('1', { ssAlt }) },
        { "bare Q", {}, 'Q', 0 },
        { "shift+Q", { VK_SHIFT }, 'Q', 0 },
        { "ctrl alone", {}, VK_CONTROL, 0 },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Reset to ctrl+P each case, so a refused chord can be told apart from an accepted one.
        Edit->SetHotKey(ShortCut('P', { ssCtrl }));
        Changes = 0;
        Chord(C.Held, C.Key);
        // A zero Expected means ctrl+P must remain, and Changes must stay 0.
        const TShortCut Want = C.Expected ? C.Expected : ShortCut('P', { ssCtrl });
        EXPECT_EQ(Edit->HotKey(), Want);
        EXPECT_EQ(Changes, C.Expected ? 1 : 0);
    }
    // Backspace alone clears it; a set shortcut of a refused kind is none.
    Chord({}, VK_BACK);
    EXPECT_EQ(Edit->HotKey(), 0);
    EXPECT_EQ(Edit->DisplayText(), u"None");
    // Shift alone is refused even when set in code, leaving 0.
    Edit->SetHotKey(ShortCut('S', { ssShift }));
    EXPECT_EQ(Edit->HotKey(), 0);
    Edit->SetHotKey(ShortCut('S', { ssCtrl, ssShift }));
    EXPECT_EQ(Edit->DisplayText(), u"Ctrl+Shift+S");
}

TEST_F(HotKeys, ARefusedCombinationTakesTheDefaultModifiers)
{
    // With ctrl+alt as the defaults, a refused shift+D becomes ctrl+alt+D instead of being
    // dropped.
    Edit->SetModifiers({ hkCtrl, hkAlt });
    Chord({ VK_SHIFT }, 'D');
    EXPECT_EQ(Edit->HotKey(), ShortCut('D', { ssCtrl, ssAlt }));
}

TEST_F(UpDowns, TheButtonsStepInTheRangeAndShowTheNumberInTheEdit)
{
    // Beside the edit, as high as it.
    EXPECT_EQ(Buttons->Left(), Edit->Left() + Edit->Width());
    EXPECT_EQ(Buttons->Height(), Edit->Height());
    EXPECT_EQ(Edit->Text(), u"10");
    Integer Changes = 0;
    Buttons->OnChange = [&](TObject*) { ++Changes; };
    // Upper half up, lower half down.
    Click({ Buttons->Left() + 8, Buttons->Top() + 3 });
    EXPECT_EQ(Edit->Text(), u"11");
    Click({ Buttons->Left() + 8, Buttons->Top() + Buttons->Height() - 3 });
    Click({ Buttons->Left() + 8, Buttons->Top() + Buttons->Height() - 3 });
    EXPECT_EQ(Buttons->Position(), 9);
    // Three clicks give three changes: 10 to 11, back to 10, then 9.
    EXPECT_EQ(Changes, 3);
    struct {
        const char16_t* Typed;
        Integer Position;
    } const Typed[] = {
        { u"25", 25 },
        { u"0", 1 },
        { u"9999", 9999 },
        { u"", 9999 },
        { u"12a", 9999 },
        { u"-5", 1 },
    };
    // "0" and "-5" clamp to Min 1, while "" and "12a" keep the previous 9999.
    for (const auto& T : Typed) {
        Edit->SetText(T.Typed);
        EXPECT_EQ(Buttons->Position(), T.Position) << Testing::U8(T.Typed);
    }
    // Held at the ends unless Wrap.
    Buttons->SetPosition(9999);
    // At Max, Step stays at 9999 until Wrap is set, then it goes to Min 1.
    Buttons->Step(btNext);
    EXPECT_EQ(Buttons->Position(), 9999);
    Buttons->SetWrap(true);
    Buttons->Step(btNext);
    EXPECT_EQ(Buttons->Position(), 1);
    // Four characters at most are typed into the edit.
    Edit->SetText(u"");
    Edit->SetFocus();
    // Six characters typed, and MaxLength 4 keeps "1234".
    for (char C : std::string("123456"))
        Key(UINT(C), char32_t(C));
    EXPECT_EQ(Edit->Text(), u"1234");
    // The edit freed first: the buttons forget it.
    Edit->Free();
    EXPECT_EQ(Buttons->Associate(), nullptr);
    // Stepping after the edit is freed exercises the buttons with no associate.
    Buttons->Step(btPrev);
}
