#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/richedit/RichEditWindow.h"

using namespace ControlTests;

namespace {

class Memos : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Memo = Add<TMemo>(Form, Rect(10, 10, 250, 110), 0xFFFFFF);
        Memo->OnChange = [this](TObject*) { ++Changes; };
        Form->Show();
        Pump();
        // (20,20) lies inside the memo's rectangle, so the click focuses it, which the first test
        // asserts.
        Click(Point(20, 20));
    }
    // A carriage return is sent as VK_RETURN. Lowercase letters lose 32 to become their
    // virtual-key codes, which equal the uppercase character codes; other characters go as their
    // own code.
    void Type(StringView Text)
    {
        for (Char C : Text)
            if (C == u'\r')
                Key(VK_RETURN, U'\r');
            else
                Key(C >= u'a' && C <= u'z' ? C - 32 : C, C);
    }

    TMemo* Memo = nullptr;
    Integer Changes = 0;
};

}

TEST_F(Memos, TypingEditsTheTextWhileReadOnlyAndMaxLengthHoldIt)
{
    ASSERT_TRUE(Memo->Focused());
    Type(u"hi\rthere");
    EXPECT_EQ(Memo->Text(), u"hi\rthere");
    // Eight changes, one per typed character, the return included.
    EXPECT_EQ(Changes, 8);
    EXPECT_TRUE(Memo->Modified());
    EXPECT_EQ(Memo->CaretPos(), Point(5, 1));
    Key(VK_BACK);
    EXPECT_EQ(Memo->Text(), u"hi\rther");

    Memo->SetSelStart(1);
    Memo->SetSelLength(1);
    EXPECT_EQ(Memo->SelText(), u"i");
    Memo->SetReadOnly(true);
    Type(u"x");
    Key(VK_DELETE);
    EXPECT_EQ(Memo->Text(), u"hi\rther");
    Memo->SetReadOnly(false);

    Memo->SetMaxLength(8);
    Memo->SetSelStart(7);
    // The text is 7 characters after the backspace, so under a limit of 8 only the "a" of "abc"
    // fits.
    Type(u"abc");
    EXPECT_EQ(Memo->Text(), u"hi\rthera");
    EXPECT_TRUE(Memo->CanUndo());
    Memo->Undo();
    EXPECT_EQ(Memo->Text(), u"hi\rther");
    SavePicture(Form->Handle(), "memo-typed.png");
}

TEST_F(Memos, AChangeHandlerMayFreeTheMemo)
{
    Memo->OnChange = [this](TObject*) { FreeAndNil(Memo); };
    Type(u"x");
    EXPECT_EQ(Memo, nullptr);
}

TEST_F(Memos, TheTextScrollsToKeepTheCaretInViewAndTheBarAndWheelScrollIt)
{
    Memo->SetScrollBars(ssVertical);
    Pump();
    Click(Point(20, 20));
    for (int I = 0; I < 12; ++I)
        Type(u"line\r");
    Type(u"last");
    auto ScrollPos = [&] {
        POINT P;
        Memo->Perform(EM_GETSCROLLPOS, 0, LPARAM(&P));
        return Integer(P.y);
    };
    const TRichEditWindow::TScrollState S = RichEditWindowOf(Memo->Handle())->VertScroll();
    ASSERT_TRUE(S.Bar);
    // Total - Page is the highest scroll position, where the last line shows.
    EXPECT_EQ(ScrollPos(), S.Total - S.Page) << "the caret's line, the last, shows";
    SavePicture(Form->Handle(), "memo-scrolled.png");

    // A notch of the wheel, then the caret going up, then a press beside
    // the bar's thumb.
    const Integer Bottom = ScrollPos();
    PostInput(TInputEvent::WheelEvent({ Screen(Point(50, 50)).X, Screen(Point(50, 50)).Y }, WHEEL_DELTA));
    Pump();
    // One WHEEL_DELTA notch is expected to scroll up by 48.
    EXPECT_EQ(ScrollPos(), Bottom - 48);
    for (int I = 0; I < 12; ++I)
        Key(VK_UP);
    EXPECT_EQ(Memo->CaretPos().Y, 0);
    EXPECT_EQ(ScrollPos(), 0);
    // (245,100) is at the memo's right edge near its bottom, on the bar below the thumb, since the
    // text was scrolled to the top.
    Click(Point(245, 100));
    EXPECT_GT(ScrollPos(), 0) << "a press below the thumb pages down";
    EXPECT_EQ(Memo->CaretPos().Y, 0) << "the bar does not move the caret";
}
