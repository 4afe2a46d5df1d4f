/*
 * Exercises edit and frame helpers on a shown form through simulated keys, mouse presses and
 * clicks. The fixture owns one TListener whose handlers either add to counters the test owns,
 * matched by sending edit, or log action IDs in arrival order. The first test checks how integers
 * are read from and written to an edit, how the track bar's sub-range limits its position, and
 * which actions the frames' buttons post. The second test links edits by observation and checks
 * that each key is broadcast once, without echoes looping back, even after an edit is freed.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/forms/XActFrm.h"
#include "framework/forms/XSpark.VCL.Edits.h"
#include "framework/graphics/XControls.h"
#include <limits>

using namespace ControlTests;

namespace {

// Counts the text notifications each edit sends, and logs actions.
class TListener : public TObject {
    X_CLASS_TEMPLATE(TListener, TObject, u"TEditsListener")
public:
    // Each pair ties a sending edit to an Integer owned by the test, so those Integers must
    // outlive every notification counted.
    std::vector<std::pair<TObject*, Integer*>> Counters;
    std::vector<Integer> Actions;
    void Told(IXNotification* N)
    {
        for (auto& [Edit, Count] : Counters)
            if (N->GetSender() == Edit)
                ++*Count;
    }
    // The sequence of these IDs is compared as a whole, so the order of the clicks matters.
    void Acted(IXNotification* N) { Actions.push_back(static_cast<TXActionAspect*>(N->GetAspect())->ActionID); }
};

class EditsAndFrames : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Form->Show();
        Pump();
    }
    TXEdit* AddEdit(Integer Y) { return Add<TXEdit>(Form, Rect(10, Y, 150, Y + 23), clWindow); }
    void CountBroadcasts(TXEdit* Edit, Integer& Count) { Listener->Counters.push_back({ Edit, &Count }); }
    void Type(const char16_t* Text)
    {
        // Lowercase letters go as their uppercase virtual-key code, found by subtracting 32, with
        // the letter itself as the character: 'c' (99) goes as key 67 and character 'c'.
        for (const char16_t* P = Text; *P; ++P)
            Key(*P >= u'a' && *P <= u'z' ? *P - 32 : *P, *P);
    }
    TOwnedPtr<TListener> Listener { MakeOwned<TListener>() };
};

}

TEST_F(EditsAndFrames, EdgeCasesOfTheEditRoutinesTrackBarAndFrames)
{
    auto* Edit = AddEdit(10);
    Integer Changes = 0;
    Edit->OnChange = [&](TObject*) { ++Changes; };
    // ReadEditInt clamps ("300" gives 255, "-3" gives 0) and returns Default for empty text,
    // non-numbers and values beyond an integer; the Shown column checks that it writes its answer
    // back into the edit.
    struct {
        const char16_t* Text;
        Integer Default, Min, Max, Answer;
        const char16_t* Shown;
    } const Reads[] = {
        { u"abc", 5, 1, 10, 5, u"5" },
        { u"12", 5, 1, 10, 10, u"10" },
        { u"99999999999", 7, 0, 100, 7, u"7" }, // beyond an integer: Default
        { u"-3", 5, 0, 255, 0, u"0" },
        { u"300", 0, 0, 255, 255, u"255" },
        { u"", 4, 0, 9, 4, u"4" },
        { u"42", 0, 0, 100, 42, u"42" },
    };
    for (const auto& R : Reads) {
        Edit->SetText(R.Text);
        EXPECT_EQ(ReadEditInt(Edit, R.Default, R.Min, R.Max), R.Answer) << Testing::U8(R.Text);
        EXPECT_EQ(Edit->Text(), String(R.Shown));
    }
    // SetEditScaled shows Value times Factor rounded half to even, so 0.5 times 100 gives 50. It
    // rewrites the text, and so fires OnChange, only when the shown text differs, and leaves the
    // text alone for NaN.
    struct {
        const char16_t* Before;
        float Value, Factor;
        const char16_t* After;
        bool Rewritten;
    } const Writes[] = {
        { u"0", 2.5f, 1, u"2", true }, // halves to even
        { u"0", 3.5f, 1, u"4", true },
        { u"2", 2.0f, 1, u"2", false }, // showing it already
        { u"33", 33.3f, 1, u"33", false }, // showing its rounded value: the caret stays
        { u"x", 0.5f, 100, u"50", true },
        { u"7", std::numeric_limits<float>::quiet_NaN(), 1, u"7", false },
    };
    for (const auto& W : Writes) {
        Edit->SetText(W.Before);
        Changes = 0;
        SetEditScaled(Edit, 0, W.Value, W.Factor);
        EXPECT_EQ(Edit->Text(), String(W.After)) << W.Value;
        EXPECT_EQ(Changes > 0, W.Rewritten) << W.Value;
    }

    // The track bar's sub-range.
    auto* Bar = Add<TXTrackBar>(Form, Rect(10, 60, 260, 105), clBtnFace);
    // The sub-range is clamped to the range: a MaxPosition of 30 becomes 25 and a MinPosition of
    // -4 becomes 0.
    Bar->SetRange(0, 25);
    Bar->SetMinPosition(5);
    Bar->SetMaxPosition(30);
    EXPECT_EQ(Bar->MaxPosition(), 25);
    Bar->SetMinPosition(-4);
    EXPECT_EQ(Bar->MinPosition(), 0);
    Bar->SetMinPosition(5);
    Bar->SetPosition(10);
    Pump();
    const TRect Thumb = Bar->ThumbRect();
    const TPoint From { Bar->Left() + (Thumb.Left + Thumb.Right) / 2, Bar->Top() + (Thumb.Top + Thumb.Bottom) / 2 };
    // While the button is held, the drag may go below MinPosition; only the release pulls the
    // position back up to 5.
    Press(From, true);
    Move({ Bar->Left() + Bar->ValueToPixel(2), From.Y });
    EXPECT_EQ(Bar->Position(), 2);
    Press({ Bar->Left() + Bar->ValueToPixel(2), From.Y }, false);
    EXPECT_EQ(Bar->Position(), 5) << "released below MinPosition";
    Bar->SetMaxPosition(20);
    Bar->SetFocus();
    // End goes to the range's end, 25, beyond MaxPosition; the clamp to 20 comes only when focus
    // leaves.
    Key(VK_END);
    EXPECT_EQ(Bar->Position(), 25);
    Edit->SetFocus();
    EXPECT_EQ(Bar->Position(), 20) << "the focus gone above MaxPosition";

    // The frames' buttons post their actions.
    auto* Restore = New<TXActRestoreDefaultsOKCancelFrm>(Form);
    Restore->PlaceInto(Form, alBottom);
    Restore->LanguageChanged();
    auto* Delete = New<TXActDeleteCancelFrm>(Form);
    Delete->PlaceInto(Form, alBottom);
    Delete->LanguageChanged();
    // Only Restore is subscribed, so Delete's buttons are checked by tag and never clicked.
    Restore->Subscribe(TXActionAspect::StaticClass(), TXNotificationHandler::Of<&TListener::Acted>(Listener.get()));
    Pump();
    const auto Left = Restore->Buttons(Restore->LeftPanel());
    const auto Right = Restore->Buttons(Restore->RightPanel());
    ASSERT_EQ(Left.size(), 1u);
    ASSERT_EQ(Right.size(), 2u);
    EXPECT_EQ(Left[0]->Width(), 160);
    EXPECT_TRUE(Right[1]->Cancel());
    Right[0]->Click();
    Left[0]->Click();
    Right[1]->Click();
    Pump();
    // The IDs follow the click order: the right panel's first button, the left button, then the
    // right panel's cancel button.
    EXPECT_EQ(Listener->Actions, (std::vector<Integer> { 1, -35, 2 }));
    const auto Pair = Delete->Buttons(Delete->RightPanel());
    ASSERT_EQ(Pair.size(), 2u);
    EXPECT_EQ(Pair[0]->Tag(), 6);
    EXPECT_EQ(Pair[1]->Tag(), 7);
    EXPECT_TRUE(Pair[1]->Cancel());
    EXPECT_EQ(Restore->Height(), 29);
}

TEST_F(EditsAndFrames, EditsFollowEachOtherWithoutLoopingOneBroadcastPerKey)
{
    auto* A = AddEdit(10);
    auto* B = AddEdit(40);
    auto* C = AddEdit(70);
    Integer FromA = 0, FromB = 0, FromC = 0;
    CountBroadcasts(A, FromA);
    CountBroadcasts(B, FromB);
    CountBroadcasts(C, FromC);
    const auto Counter = TXNotificationHandler::Of<&TListener::Told>(Listener.get());

    // Nobody listening: nothing told.
    A->SetFocus();
    Type(u"ab");
    // Before any observer or subscription exists, typing broadcasts nothing counted.
    EXPECT_EQ(FromA, 0);

    // Two edits observing each other.
    A->Observe(B, TXStringChangedAspect::StaticClass());
    B->Observe(A, TXStringChangedAspect::StaticClass());
    A->Subscribe(TXStringChangedAspect::StaticClass(), Counter);
    B->Subscribe(TXStringChangedAspect::StaticClass(), Counter);
    A->SetFocus();
    A->SetSelStart(2);
    Type(u"cd");
    EXPECT_EQ(A->Text(), u"abcd");
    EXPECT_EQ(B->Text(), u"abcd");
    EXPECT_EQ(FromA, 2) << "one broadcast per key";
    EXPECT_EQ(FromB, 2) << "the follower's echo stops at the typist";
    B->SetFocus();
    B->SetSelStart(4);
    Type(u"e");
    EXPECT_EQ(A->Text(), u"abcde");

    // A chain of three: C follows B, which follows A.
    C->Observe(B, TXStringChangedAspect::StaticClass());
    C->Subscribe(TXStringChangedAspect::StaticClass(), Counter);
    FromA = FromB = FromC = 0;
    A->SetFocus();
    A->SetSelStart(5);
    Type(u"f");
    EXPECT_EQ(C->Text(), u"abcdef");
    EXPECT_EQ(B->Text(), u"abcdef");
    // Along the chain, each edit broadcasts once for the single key.
    EXPECT_EQ(std::vector<Integer>({ FromA, FromB, FromC }), std::vector<Integer>({ 1, 1, 1 }));

    // An edit gone ends its subscriptions: the others go on.
    B->Free();
    A->SetFocus();
    A->SetSelStart(6);
    Type(u"g");
    // C observed only B, so once B is freed C keeps "abcdef" while A goes on to "abcdefg".
    EXPECT_EQ(A->Text(), u"abcdefg");
    EXPECT_EQ(C->Text(), u"abcdef");

    // As a dialog's data field.
    String Data = u"from the dialog";
    // The edit also serves as a dialog's data field: ReadData copies the string into its text, and
    // WriteData copies its text out.
    static_cast<IXDataReader<String*>*>(C)->ReadData(&Data);
    EXPECT_EQ(C->Text(), u"from the dialog");
    String Back;
    static_cast<IXDataWriter<String*>*>(C)->WriteData(&Back);
    EXPECT_EQ(Back, u"from the dialog");
}
