/*
 * Tests the rich edit actions: which edit each action targets, what Update sets Enabled to, and
 * what Execute does to the focused edit. An action with no control set handles whichever rich edit
 * is focused. An action bound with SetControl handles only that control, and only while it has
 * focus. Make creates actions with the form as owner argument. PutText controls the clipboard, and
 * the paste and cut expectations depend on what it leaves there.
 */
#include "framework/forms/XForms.h"
#include "framework/forms/XSpark.VCL.RichEdit.Actions.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/win/Clipboard.h"

using namespace ControlTests;

namespace {

// Empties the clipboard and puts Unicode text on it only when Text is non-empty. An empty argument
// therefore leaves no text available, which is what makes both paste actions disabled in the first
// three states of the enabled-state test.
void PutText(const std::string& Text)
{
    // The test stops at once if the clipboard cannot be opened, so later expectations never read
    // an unchanged clipboard.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (!Text.empty())
        SetClipboardData(CF_UNICODETEXT, Text);
    CloseClipboard();
}

// Two rich edits on a shown form, the first focused, "one two" in it.
class RichEditActions : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        First = Add<TXRichEdit>(Form, Rect(10, 10, 190, 110), 0xFFFFFF);
        Second = Add<TXRichEdit>(Form, Rect(200, 10, 390, 110), 0xFFFFFF);
        // Showing and pumping come before SetFocus, so the focus request reaches a live, shown
        // window. Modified is cleared after the text is set, so every test starts unmodified.
        Form->Show();
        Pump();
        First->SetFocus();
        First->SetText(u"one two");
        First->SetModified(false);
    }
    template<class T>
    T* Make()
    {
        return New<T>(Form);
    }
    TXRichEdit* First = nullptr;
    TXRichEdit* Second = nullptr;
};

TEST_F(RichEditActions, TheyWorkOnTheFocusedRichEditOrTheirOwnControlWhileFocused)
{
    auto* Any = Make<TactXREBold>();
    auto* Own = Make<TactXREBold>();
    // Own is bound to Second while First keeps the focus, so neither action may handle Second yet.
    Own->SetControl(Second);
    EXPECT_TRUE(Any->HandlesTarget(First));
    EXPECT_FALSE(Any->HandlesTarget(Second)) << "not focused";
    EXPECT_FALSE(Own->HandlesTarget(First)) << "another control";
    EXPECT_FALSE(Own->HandlesTarget(Second)) << "not focused";
    EXPECT_FALSE(Any->HandlesTarget(Form));
    Second->SetFocus();
    EXPECT_TRUE(Own->HandlesTarget(Second));

    // Its control freed, the action works on any focused rich edit again.
    Second->Free();
    Second = nullptr;
    EXPECT_EQ(Own->Control(), nullptr);
    First->SetFocus();
    EXPECT_TRUE(Own->HandlesTarget(First));
}

TEST_F(RichEditActions, EnabledStatesFollowTheEdit)
{
    PutText("");
    // Each row gives one action's expected Enabled value in three edit states. Column pulls out
    // one state's values in row order, so they compare directly with what States collects.
    struct TCase {
        const char* Name;
        TXRichEditAction* Action;
        bool Plain, Selected, ReadOnly, ClipboardText;
    };
    const TCase Cases[] = {
        { "select all", Make<TactXRESelectAll>(), true, true, true, true },
        { "bold", Make<TactXREBold>(), true, true, false, true },
        { "align", Make<TactXREAlignCenter>(), true, true, false, true },
        { "bullets", Make<TactXREBullets>(), true, true, false, true },
        { "copy", Make<TactXRECopy>(), false, true, true, true },
        { "cut", Make<TactXRECut>(), false, true, false, true },
        { "paste", Make<TactXREPaste>(), false, false, false, true },
        { "paste special", Make<TactXREPasteSpecial>(), false, false, false, true },
    };
    auto States = [&](auto Prepare) {
        Prepare();
        std::vector<bool> Got;
        for (const TCase& C : Cases) {
            // Update is called before Enabled is read, because the enabled state is expected to be
            // computed there.
            C.Action->Update();
            Got.push_back(C.Action->Enabled());
        }
        return Got;
    };
    auto Column = [&](bool TCase::*Field) {
        std::vector<bool> Want;
        for (const TCase& C : Cases)
            Want.push_back(C.*Field);
        return Want;
    };
    EXPECT_EQ(States([&] { First->SetSelLength(0); }), Column(&TCase::Plain));
    // The comma operator runs both setters in one lambda, selecting "one" as start 0, length 3.
    EXPECT_EQ(States([&] { First->SetSelStart(0), First->SetSelLength(3); }), Column(&TCase::Selected));
    // Read-only keeps the three-character selection from the step before. Select all and copy stay
    // on, while cut, paste and the formatting actions go off.
    EXPECT_EQ(States([&] { First->SetReadOnly(true); }), Column(&TCase::ReadOnly));
    First->SetReadOnly(false);
    First->SetSelLength(0);
    // With text on the clipboard and nothing selected, copy and cut stay off, and both paste
    // actions come on.
    PutText("pasted");
    EXPECT_EQ(States([] {}), (std::vector<bool> { true, true, true, true, false, false, true, true }))
        << "text on the clipboard";
}

TEST_F(RichEditActions, StylesAlignmentBulletsUndoAndClipboardActOnTheFocusedEdit)
{
    First->SetSelStart(0);
    First->SetSelLength(3);
    auto* Bold = Make<TactXREBold>();
    // Bold toggles: the first Execute sets it on the selected "one" and the second clears it.
    ASSERT_TRUE(Bold->Execute());
    EXPECT_TRUE(First->SelAttributes()->Style() & StyleBit(fsBold));
    ASSERT_TRUE(Bold->Execute());
    EXPECT_FALSE(First->SelAttributes()->Style() & StyleBit(fsBold)) << "toggled back";

    Make<TactXREAlignRight>()->Execute();
    EXPECT_EQ(First->Paragraph()->Alignment(), taRightJustify);
    auto* Bullets = Make<TactXREBullets>();
    Bullets->Execute();
    EXPECT_NE(First->Paragraph()->Numbering(), 0);
    Bullets->Execute();
    EXPECT_EQ(First->Paragraph()->Numbering(), 0);

    // The selection still covers "one" at 0..3, so cut leaves " two" and puts "one" on the
    // clipboard.
    Make<TactXRECut>()->Execute();
    EXPECT_EQ(First->Text(), u" two");
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), "one");
    // Position 4 is the end of " two", so the paste appends rather than replacing anything.
    First->SetSelStart(4);
    Make<TactXREPaste>()->Execute();
    EXPECT_EQ(First->Text(), u" twoone");
    auto* Undo = Make<TactXREUndo>();
    // One undo removes the whole paste, giving back the text as it was after the cut.
    Undo->Execute();
    EXPECT_EQ(First->Text(), u" two");
    Make<TactXRESelectAll>()->Execute();
    // Select all covers the four characters of " two".
    EXPECT_EQ(First->SelLength(), 4);
    // Its own control not focused: it runs nowhere.
    auto* Other = Make<TactXRESelectAll>();
    Other->SetControl(Second);
    First->SetSelLength(0);
    // Execute reports false, and First's collapsed selection shows nothing was selected.
    EXPECT_FALSE(Other->Execute());
    EXPECT_EQ(First->SelLength(), 0);
}

}
