/*
 * Tests for shortcut text, actions found through focus and shortcuts, menu items bound to an
 * action, and TImage placement. They run on a shown form fixture with two white probe panels, A
 * and B, and an action list owned by the form. TPaintAction targets only probe panels. Idle drives
 * one idle pass so that actions update, and CtrlKey posts a Ctrl chord as real input.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/gdi/Picture.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"

using namespace ControlTests;

namespace {

// Works on probe panels only: paints them and takes their colour.
class TPaintAction : public TAction {
    X_CLASS_TEMPLATE(TPaintAction, TAction, u"TPaintAction")
public:
    // Because only probe panels are accepted, UpdateTarget and ExecuteTarget can cast statically;
    // the action counts as checked when the panel is 0xFF.
    bool HandlesTarget(TObject* Target) override { return DynamicCast<TProbePanel>(Target) != nullptr; }
    void UpdateTarget(TObject* Target) override { SetChecked(static_cast<TProbePanel*>(Target)->Color() == 0xFF); }
    void ExecuteTarget(TObject* Target) override { static_cast<TProbePanel*>(Target)->SetColor(0xFF); }
};

class Actions : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Form->Show();
        A = Add<TProbePanel>(Form, { 10, 10, 100, 60 }, 0xFFFFFF);
        B = Add<TProbePanel>(Form, { 120, 10, 200, 60 }, 0xFFFFFF);
        Keys = 0;
        // Keys counts only the 'B' key-downs that reach B, which shows whether a shortcut let its
        // key through.
        B->OnKeyDown = [this](TObject*, Word& Key, TShiftState) { Keys += Key == 'B'; };
        List = New<TActionList>(Form);
    }
    // One pass of the loop falling idle.
    static void Idle()
    {
        bool Idled = false;
        // Posting WM_NULL gives HandleMessage a message to return for right after the idle pass,
        // and the loop is capped at 100 passes.
        Application->OnIdle = [&](TObject*, bool&) {
            Idled = true;
            PostMessage(Application->Handle(), WM_NULL, 0, 0);
        };
        for (Integer I = 0; I < 100 && !Idled; ++I)
            Application->HandleMessage();
        // Cleared because the handler holds a reference to the local Idled.
        Application->OnIdle = nullptr;
        Pump();
    }
    static void CtrlKey(Word Key)
    {
        // Ctrl down, key down and up, then Ctrl up; Pump then processes them before the checks.
        PostInput(TInputEvent::KeyEvent(VK_CONTROL, true));
        PostInput(TInputEvent::KeyEvent(Key, true));
        PostInput(TInputEvent::KeyEvent(Key, false));
        PostInput(TInputEvent::KeyEvent(VK_CONTROL, false));
        Pump();
    }

    TProbePanel* A = nullptr;
    TProbePanel* B = nullptr;
    TActionList* List = nullptr;
    Integer Keys = 0;
};

}

TEST(ShortCuts, TextsNameModifiersAndKeys)
{
    // Each case checks the text and that splitting with ShortCutToKey and rebuilding with ShortCut
    // gives the value back. VK_F1 + 4 is F5, and 0xDE has no name but still survives the round
    // trip.
    const struct {
        TShortCut Value;
        const char16_t* Text;
    } Cases[] = {
        { ShortCut('B', { ssCtrl }), u"Ctrl+B" }, { ShortCut('N', { ssCtrl, ssAlt }), u"Ctrl+Alt+N" },
        { ShortCut('N', { ssAlt, ssShift, ssCtrl }), u"Ctrl+Shift+Alt+N" },
        { ShortCut('Z', { ssCtrl, ssShift }), u"Ctrl+Shift+Z" }, { ShortCut(VK_F1 + 4, {}), u"F5" },
        { ShortCut(VK_DELETE, { ssAlt }), u"Alt+Del" }, { 0, u"" },
        { ShortCut(0xDE, { ssCtrl }), u"" }, // no name for it
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(ShortCutToText(C.Value), String(C.Text)) << C.Value;
        // Split and made again, it is the same word.
        Word Key = 0;
        TShiftState Shift;
        ShortCutToKey(C.Value, Key, Shift);
        EXPECT_EQ(ShortCut(Key, Shift), C.Value);
    }
}

TEST_F(Actions, WithoutAHandlerTheFocusedControlIsTheTargetAndIdleUpdatesTheState)
{
    auto* Paint = New<TPaintAction>(Form);
    Paint->SetActionList(List);
    auto* Plain = New<TAction>(Form);
    Plain->SetActionList(List);
    Integer Updates = 0;
    Plain->OnUpdate = [&](TObject*) { ++Updates; };

    // No focus on a panel: no target, so disabled and nothing runs.
    Idle();
    // With no panel focused, Paint has no target, so it is disabled and Execute returns false.
    // Plain's OnUpdate ran once in the idle pass and, since it leaves Enabled alone, Plain stays
    // enabled.
    EXPECT_FALSE(Paint->Enabled());
    EXPECT_FALSE(Paint->Execute());
    EXPECT_EQ(Updates, 1);
    EXPECT_TRUE(Plain->Enabled()) << "an OnUpdate keeps the state its handler leaves";

    A->SetFocus();
    Pump();
    // The focus target must be A before the idle pass, or Paint would stay disabled.
    ASSERT_EQ(ActionFocusTarget(), A);
    Idle();
    EXPECT_TRUE(Paint->Enabled());
    EXPECT_FALSE(Paint->Checked());
    // Only the focused A is painted; Checked catches up on the next idle pass, when UpdateTarget
    // runs.
    EXPECT_TRUE(Paint->Execute());
    EXPECT_EQ(A->Color(), TColor(0xFF));
    EXPECT_EQ(B->Color(), TColor(0xFFFFFF));
    Idle();
    EXPECT_TRUE(Paint->Checked());
}

TEST_F(Actions, ShortCutsRunTheFormsEnabledActionsBeforeTheControl)
{
    auto* Bold = New<TAction>(Form);
    Bold->SetShortCut(ShortCut('B', { ssCtrl }));
    Bold->SetActionList(List);
    Integer Runs = 0;
    Bold->OnExecute = [&](TObject*) { ++Runs; };
    // A list of another form does not hear this form's keys; one owned by
    // no control hears every form's.
    TOwnedPtr<TForm> Other(MakeOwned<TForm>(nullptr));
    auto* OtherList = New<TActionList>(Other.get());
    auto* Italic = New<TAction>(Other.get());
    Italic->SetShortCut(ShortCut('I', { ssCtrl }));
    Italic->SetActionList(OtherList);
    Italic->OnExecute = [&](TObject*) { Runs += 10; };
    TOwnedPtr<TActionList> Loose(MakeOwned<TActionList>(nullptr));
    auto* Under = New<TAction>(Loose.get());
    Under->SetShortCut(ShortCut('U', { ssCtrl }));
    Under->SetActionList(Loose.get());
    Under->OnExecute = [&](TObject*) { Runs += 100; };

    B->SetFocus();
    CtrlKey('B');
    EXPECT_EQ(Runs, 1);
    EXPECT_EQ(Keys, 0) << "the key went no further";
    CtrlKey('I');
    EXPECT_EQ(Runs, 1);
    CtrlKey('U');
    EXPECT_EQ(Runs, 101);
    // A plain B types; a disabled action lets its key go on.
    Keys = 0;
    Key('B');
    // With Bold disabled by its update, Ctrl+B passes on to B, so Keys becomes 2.
    Bold->OnUpdate = [](TObject* Sender) { static_cast<TAction*>(Sender)->SetEnabled(false); };
    CtrlKey('B');
    EXPECT_EQ(Runs, 101);
    EXPECT_EQ(Keys, 2) << "B, then Ctrl+B";

    // A handler that frees the list, its action or the form.
    Bold->OnUpdate = nullptr;
    Bold->SetEnabled(true);
    // Freeing the list from inside its own action's handler detaches Bold. Then an action frees
    // itself, emptying Loose, and the last idle pass runs updates after both frees.
    Bold->OnExecute = [&](TObject*) { FreeAndNil(List); };
    CtrlKey('B');
    EXPECT_EQ(List, nullptr);
    EXPECT_EQ(Bold->ActionList(), nullptr);
    Under->OnExecute = [&](TObject* Sender) { static_cast<TAction*>(Sender)->Free(); };
    CtrlKey('U');
    EXPECT_EQ(Loose->ActionCount(), 0);
    Idle();
}

TEST_F(Actions, MenuItemsFollowTheirActionAndExecuteIt)
{
    auto* Paste = New<TAction>(Form);
    Paste->SetCaption(u"Paste");
    Paste->SetShortCut(ShortCut('V', { ssCtrl }));
    Integer Runs = 0;
    Paste->OnExecute = [&](TObject*) { ++Runs; };
    auto* Item = New<TMenuItem>(Form);
    Item->SetAction(Paste);
    // The item takes the action's caption and shortcut, follows later changes, and runs the action
    // only while it is enabled. Freeing the action clears Item->Action, and a click after that is
    // still made.
    EXPECT_EQ(Item->Caption(), u"Paste");
    EXPECT_EQ(Item->ShortCut(), Paste->ShortCut());
    Paste->SetCaption(u"Paste here");
    Paste->SetChecked(true);
    EXPECT_EQ(Item->Caption(), u"Paste here");
    EXPECT_TRUE(Item->Checked());
    Item->Click();
    EXPECT_EQ(Runs, 1);
    Paste->SetEnabled(false);
    Item->Click();
    EXPECT_EQ(Runs, 1);
    Paste->Free();
    EXPECT_EQ(Item->Action(), nullptr);
    Item->SetCaption(u"Gone");
    Item->Click();
}

TEST_F(Actions, AnImageTakesItsPicturesSizeAndShowsItPlacedOrStretched)
{
    auto* Image = New<TImage>(Form);
    Image->SetParent(Form);
    // The image is at (10, 80), 60 by 40; the bitmap is 20 by 10 and coloured 0x2040C0 before it
    // is assigned.
    Image->SetBounds(10, 80, 60, 40);
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetPixelFormat(pf24bit);
    Bmp->SetSize(20, 10);
    Bmp->Canvas()->Brush()->SetColor(0x2040C0);
    Bmp->Canvas()->FillRect({ 0, 0, 20, 10 });
    Image->SetPicture(Bmp.get());
    Bmp->Canvas()->Brush()->SetColor(0);
    Bmp->Canvas()->FillRect({ 0, 0, 20, 10 }); // the image holds a copy
    Pump();
    // Unplaced, the picture sits at the top left, covering (10..30, 80..90), so (40, 100) shows
    // the white form.
    EXPECT_EQ(PixelAt({ 12, 82 }), TColor(0x2040C0));
    EXPECT_EQ(PixelAt({ 40, 100 }), TColor(0xFFFFFF));
    Image->SetCenter(true);
    Pump();
    // Centred, the picture covers x 30..50 and y 95..105, that is (60 - 20) / 2 and (40 - 10) / 2
    // in from the image's corner.
    EXPECT_EQ(PixelAt({ 12, 82 }), TColor(0xFFFFFF));
    EXPECT_EQ(PixelAt({ 40, 100 }), TColor(0x2040C0));
    Image->SetStretch(true);
    Pump();
    // Stretched, the picture fills all 60 by 40, up to the far corner.
    EXPECT_EQ(PixelAt({ 68, 118 }), TColor(0x2040C0));
    Image->SetAutoSize(true);
    // AutoSize shrinks the image to the picture's 20 by 10 and keeps its top left.
    EXPECT_EQ(Image->BoundsRect(), (TRect { 10, 80, 30, 90 }));
}
