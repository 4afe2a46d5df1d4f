/*
 * Exercises single-line edits, a memo, track bars and page controls on a test form through
 * simulated keys, clicks and drawn pixels. Each fixture builds its controls in SetUp, shows the
 * form and pumps messages before a test runs. The Gallery tests build a host form per screen
 * density, 96 and 144 dpi, scale lengths through MulDiv, save a picture and set the density back
 * to 96. TLoggingTrackBar answers the bar's custom-draw notifications as its fields say and
 * records each stage, and PageControls logs OnChanging and OnChange with the page index at that
 * moment.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/richedit/RichEditMessages.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Metrics.h"
#include <algorithm>
#include <string>

using namespace ControlTests;

namespace {

class Edits : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Edit = Add<TEdit>(Form, Rect(10, 10, 150, 33), clWindow);
        Other = Add<TEdit>(Form, Rect(10, 50, 150, 73), clWindow);
        Form->Show();
        Pump();
    }
    void Type(StringView Text)
    {
        // Lower-case letters go as the virtual key of their capital plus the character; other
        // characters use their own code as the key.
        for (Char C : Text)
            Key(C >= u'a' && C <= u'z' ? C - 32 : C, C);
    }

    TEdit* Edit = nullptr;
    TEdit* Other = nullptr;
};

}

TEST_F(Edits, CharCaseAndNumbersOnlyShapeWhatIsTypedAndSet)
{
    struct {
        TEditCharCase Case;
        bool Numbers;
        const char16_t* Typed;
        const char16_t* Shown;
    } const Cases[] = {
        { ecNormal, false, u"aB1-", u"aB1-" },
        { ecUpperCase, false, u"aB1-", u"AB1-" },
        { ecLowerCase, false, u"aB1-", u"ab1-" },
        { ecNormal, true, u"a1b2 -3", u"123" },
        { ecUpperCase, true, u"x9", u"9" },
    };
    // Each case empties the text and types with focus, so case and number rules shape typed input;
    // numbers only drops letters, the space and '-', so a1b2 -3 leaves 123.
    for (const auto& C : Cases) {
        Edit->SetText(u"");
        Edit->SetCharCase(C.Case);
        Edit->SetNumbersOnly(C.Numbers);
        Edit->SetFocus();
        Type(C.Typed);
        EXPECT_EQ(Edit->Text(), String(C.Shown)) << Testing::U8(C.Typed);
    }
    // Set text follows the case, and so does the text there is on a switch.
    Edit->SetNumbersOnly(false);
    Edit->SetCharCase(ecUpperCase);
    // Text set through SetText is shaped by the case rule too, and switching the rule reshapes
    // text already there.
    Edit->SetText(u"Mixed");
    EXPECT_EQ(Edit->Text(), u"MIXED");
    Edit->SetCharCase(ecLowerCase);
    EXPECT_EQ(Edit->Text(), u"mixed");
}

TEST_F(Edits, TextSetBeforeTheWindowIsKeptUntilItComesAndAfterItGoes)
{
    // No parent, so no window: setting the text raised before.
    TOwnedPtr<TEdit> Loose(New<TEdit>(nullptr));
    Integer Changes = 0;
    Loose->OnChange = [&](TObject*) { ++Changes; };
    Loose->SetCharCase(ecUpperCase);
    Loose->SetText(u"8 GB");
    // With no window, the control keeps the text and an empty selection at 0 itself.
    EXPECT_FALSE(Loose->HandleAllocated());
    EXPECT_EQ(Loose->Text(), u"8 GB");
    EXPECT_EQ(Loose->SelStart(), 0);
    EXPECT_EQ(Loose->SelLength(), 0);
    EXPECT_EQ(Loose->SelText(), u"");
    // Its window takes the text (shaped as set text is); that is no change.
    Loose->SetParent(Form);
    // HandleNeeded creates the window, which takes the kept text without firing OnChange; the
    // later SetText fires it once and is upper-cased.
    Loose->HandleNeeded();
    EXPECT_EQ(Loose->Text(), u"8 GB");
    EXPECT_EQ(Changes, 0);
    Loose->SetText(u"16 gb");
    EXPECT_EQ(Loose->Text(), u"16 GB");
    EXPECT_EQ(Changes, 1);
    // Taken off its parent, its window goes and the text stays.
    Loose->SetParent(nullptr);
    EXPECT_FALSE(Loose->HandleAllocated());
    EXPECT_EQ(Loose->Text(), u"16 GB");
    Loose->SetParent(Form);
    Loose->HandleNeeded();
    EXPECT_EQ(Loose->Text(), u"16 GB");
}

TEST_F(Edits, AMaskedTextNeverReachesTheClipboard)
{
    Edit->SetPasswordChar(u'*');
    Edit->SetText(u"secret");
    Edit->SelectAll();
    // A marker goes on the clipboard first: if a copy or cut reached the clipboard, the marker
    // would be gone.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, "marker");
    CloseClipboard();
    // Copy and cut are tried both as messages and as Ctrl+X and Ctrl+C typed with focus; cut must
    // leave the text as it was.
    Edit->Perform(WM_COPY);
    Edit->Perform(WM_CUT);
    Edit->SetFocus();
    PostInput(TInputEvent::KeyEvent(VK_CONTROL, true));
    Key('X');
    Key('C');
    PostInput(TInputEvent::KeyEvent(VK_CONTROL, false));
    Pump();
    EXPECT_EQ(Edit->Text(), u"secret");
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT).value_or(""), "marker");
    // The picture shows stars, never the letters: the masked edit and a
    // plain one with the same text differ.
    Other->SetText(u"secret");
    Pump();
    // (20, 21) lies inside the masked edit at (10, 10)-(150, 33); 40 pixels lower is the same spot
    // in the plain edit at (10, 50)-(150, 73).
    const TPoint In { 20, 21 };
    EXPECT_NE(PixelAt(In), PixelAt({ In.X, In.Y + 40 }));
}

// A click in a masked edit lands where the stars show, measured by the
// mask's widths: the text's own glyphs (wide and narrow here) neither
// move the caret nor show through where it lands. Shift extends the
// selection the same way.
TEST_F(Edits, AClickInAMaskedEditLandsBetweenTheStarsShown)
{
    Edit->SetPasswordChar(u'*');
    Edit->SetText(u"WWWWWWiiiiii");
    Edit->SetFocus();
    // A one-pixel bitmap only lends a canvas in the edit's font, to measure how wide N stars are.
    TOwnedPtr<TBitmap> Measure(MakeOwned<TBitmap>());
    Measure->SetSize(1, 1);
    Measure->Canvas()->SetFont(Edit->Font());
    const TRect Text = RichEditWindowOf(Edit->Handle())->TextRect();
    // A point just past the N-th star, in the form's coordinates.
    auto PastStars = [&](Integer N) {
        // One pixel past the N stars, centred in the text area, turned from edit to form
        // coordinates; N = 12 is past the last star.
        const Integer X = Text.Left + Measure->Canvas()->TextWidth(String(size_t(N), u'*')) + 1;
        return Form->ScreenToClient(Edit->ClientToScreen({ X, Text.Top + Text.Height() / 2 }));
    };
    for (Integer N : { 0, 3, 9, 12 }) {
        Click(PastStars(N));
        EXPECT_EQ(Edit->SelStart(), N);
        EXPECT_EQ(Edit->SelLength(), 0) << N;
    }
    // Shift held over the second click extends from 4 to 9: start 4, length 5.
    Click(PastStars(4));
    PostInput(TInputEvent::KeyEvent(VK_SHIFT, true));
    Click(PastStars(9));
    PostInput(TInputEvent::KeyEvent(VK_SHIFT, false));
    Pump();
    EXPECT_EQ(Edit->SelStart(), 4);
    EXPECT_EQ(Edit->SelLength(), 5);
    SavePicture(Form->Handle(), "edit-masked-selection.png");
}

TEST_F(Edits, AutoSelectSelectsAllWhenTheFocusComesByKeyNotByClick)
{
    Edit->SetText(u"hello");
    Other->SetText(u"world");
    Other->SetFocus();
    Pump();
    // Focus given by SetFocus counts as coming by key, so AutoSelect selects all five letters.
    Edit->SetFocus();
    EXPECT_EQ(Edit->SelLength(), 5);
    // With AutoSelect off, the caret set at 1 stays and nothing is selected.
    Other->SetAutoSelect(false);
    Other->SetSelStart(1);
    Other->SetFocus();
    EXPECT_EQ(Other->SelLength(), 0);
    // A click places the caret: nothing selected.
    Edit->SetSelStart(0);
    Other->SetFocus();
    // (15, 20) is inside Edit; the click gives it focus but only places the caret.
    Click({ 15, 20 });
    EXPECT_TRUE(Edit->Focused());
    EXPECT_EQ(Edit->SelLength(), 0);
}

TEST_F(Edits, GalleryOfHintPasswordAndSelectionAt96And144Dpi)
{
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        TOwnedPtr<TForm> Host = GalleryHost(Dpi, 200, 120);
        TEdit* E[3];
        for (Integer I = 0; I < 3; ++I) {
            E[I] = New<TEdit>(Host.get());
            E[I]->SetParent(Host.get());
            E[I]->SetColor(clWindow);
            E[I]->SetBounds(Px(10), Px(10 + 35 * I), Px(170), Px(25));
        }
        E[0]->SetTextHint(u"Search pictures");
        E[1]->SetPasswordChar(u'*');
        E[1]->SetText(u"hunter2");
        E[2]->SetText(u"a selected word");
        Host->Show();
        E[2]->SetFocus();
        E[2]->SetSelStart(2);
        E[2]->SetSelLength(8);
        Pump();
        SavePicture(Host->Handle(), "edits-" + std::to_string(Dpi) + ".png");
        const TColor HintPixelRow = 0; // the hint is grey on white: not all white
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        GetWindowBitmap(Host->Handle(), Bmp.get());
        // The hint counts as drawn if any pixel in the edit's left part differs both from the
        // pixel at Px(170), Px(20), further right in the same edit, and from HintPixelRow.
        bool Grey = false;
        for (Integer X = Px(12); X < Px(100); ++X)
            for (Integer Y = Px(12); Y < Px(30); ++Y)
                Grey |= Bmp->Pixel(X, Y) != Bmp->Pixel(Px(170), Px(20)) && Bmp->Pixel(X, Y) != HintPixelRow;
        EXPECT_TRUE(Grey) << "the hint shows in the empty edit";
    }
    SetScreenDPI(96, 96);
}

namespace {

// The box around the dark pixels of Area (empty when there are none).
TRect InkIn(TBitmap* Bmp, const TRect& Area)
{
    // The box starts inverted, Left at the area's right and Right at its left, so the first dark
    // pixel sets it and with none it stays empty. A pixel counts as dark when its low byte, a
    // TColor's red, is below 0x80.
    TRect Ink { Area.Right, Area.Bottom, Area.Left, Area.Top };
    for (Integer Y = Area.Top; Y < Area.Bottom; ++Y)
        for (Integer X = Area.Left; X < Area.Right; ++X)
            if ((Bmp->Pixel(X, Y) & 0xFF) < 0x80)
                Ink = { std::min(Ink.Left, X), std::min(Ink.Top, Y), std::max(Ink.Right, X + 1),
                    std::max(Ink.Bottom, Y + 1) };
    return Ink;
}

}

// Text, caret and clicks keep to the inner margin alike: the text is drawn
// off the border, a click on a glyph puts the caret before that glyph, and
// a memo scrolled to its end shows its caret above the bottom margin.
TEST_F(Edits, TextCaretClicksAndScrollingKeepTheInnerMarginAt96And144Dpi)
{
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        TOwnedPtr<TForm> Host = GalleryHost(Dpi, 240, 140);
        auto* Field = New<TEdit>(Host.get());
        Field->SetParent(Host.get());
        Field->SetBounds(Px(10), Px(10), Px(200), Px(25));
        Field->SetAutoSelect(false);
        Field->SetText(u"WWWWWWWW");
        auto* Memo = New<TMemo>(Host.get());
        Memo->SetParent(Host.get());
        Memo->SetBounds(Px(10), Px(45), Px(200), Px(80));
        Memo->SetScrollBars(ssVertical);
        Memo->SetText(u"1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12");
        Host->Show();
        Memo->SetFocus();
        // The caret goes to the end and is scrolled into view, so the memo's last line sits at its
        // bottom.
        Memo->SetSelStart(Integer(Memo->Text().size()));
        Memo->Perform(EM_SCROLLCARET, 0, 0);
        Pump();
        // Client areas in the host's picture.
        auto ClientIn = [&](TWinControl* C) {
            // A control's client area in the host's picture: the offset of its client origin from
            // the host's, with its client size.
            const TPoint S = C->ClientToScreen({ 0, 0 }), H = Host->ClientToScreen({ 0, 0 });
            return Rect(S.X - H.X, S.Y - H.Y, S.X - H.X + C->ClientWidth(), S.Y - H.Y + C->ClientHeight());
        };
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Host->Handle(), Bmp.get()));
        SavePicture(Host->Handle(), "edit-margins-" + std::to_string(Dpi) + ".png");
        const TRect FieldArea = ClientIn(Field), MemoArea = ClientIn(Memo);
        const TRect Glyphs = InkIn(Bmp.get(), FieldArea);
        ASSERT_FALSE(Glyphs.IsEmpty());
        // The glyphs start at least Px(2), 3 pixels at 144 dpi, from the client edge.
        EXPECT_GE(Glyphs.Left - FieldArea.Left, Px(2)) << Dpi;
        const TRect Lines = InkIn(Bmp.get(),
            Rect(MemoArea.Left, MemoArea.Top, MemoArea.Right - GetSystemMetrics(SM_CXVSCROLL), MemoArea.Bottom));
        EXPECT_LE(Lines.Bottom, MemoArea.Bottom - Px(2)) << Dpi << ": the caret's line above the margin";
        // The caret at K: where the engine places it, drawn.
        Field->SetFocus();
        auto CaretAt = [&](Integer K) {
            // Setting SelStart and pumping redraws the caret at K; ink above the glyphs' top is
            // the caret alone.
            Field->SetSelStart(K);
            Pump();
            EXPECT_TRUE(GetWindowBitmap(Host->Handle(), Bmp.get()));
            // The caret is the only ink above the glyphs.
            return InkIn(Bmp.get(), Rect(FieldArea.Left, FieldArea.Top, FieldArea.Right, Glyphs.Top));
        };
        const TRect First = CaretAt(0);
        ASSERT_FALSE(First.IsEmpty()) << Dpi;
        EXPECT_GE(First.Left - FieldArea.Left, Px(2)) << Dpi;
        EXPECT_GE(First.Top - FieldArea.Top, Px(2)) << Dpi;
        // A click on either side of glyph K puts the caret at K.
        for (Integer K : { 0, 3, 6 }) {
            // From and To are the caret before glyph K and before K + 1, so each X clicks Px(2)
            // inside one side of the glyph; K runs to 6, so K + 1 stays within the eight letters.
            const Integer From = CaretAt(K).Left, To = CaretAt(K + 1).Left;
            for (const Integer X : { From + Px(2), To - Px(2) }) {
                const TPoint At = Host->ClientToScreen(Point(X, FieldArea.Top + FieldArea.Height() / 2));
                // Press and release are posted as raw input at screen points rather than through
                // Click.
                PostInput(TInputEvent::ButtonEvent({ At.X, At.Y }, mbiLeft, true));
                PostInput(TInputEvent::ButtonEvent({ At.X, At.Y }, mbiLeft, false));
                Pump();
                EXPECT_EQ(Field->SelStart(), K) << Dpi << " at x " << X - FieldArea.Left;
            }
        }
    }
    SetScreenDPI(96, 96);
}

namespace {

// A bar that logs the drawing stages it is told of and answers as told.
class TLoggingTrackBar : public TTrackBar {
    X_CLASS_TEMPLATE(TLoggingTrackBar, TTrackBar, u"TLoggingTrackBar")
    X_DECLARE_MESSAGES(TLoggingTrackBar)
public:
    std::vector<std::pair<DWORD, UINT_PTR>> Stages;
    LRESULT PreAnswer = CDRF_DODEFAULT;
    LRESULT ChannelAnswer = CDRF_DODEFAULT;

    // Records each custom-draw stage and item, then answers through Message.Result: PreAnswer for
    // the pre-paint, ChannelAnswer for the channel item, CDRF_DODEFAULT for the rest. Other
    // notifications return at once.
    void CNNotify(TMessage& Message)
    {
        auto* Draw = reinterpret_cast<NMCUSTOMDRAW*>(Message.LParam);
        if (Draw->hdr.code != NM_CUSTOMDRAW)
            return;
        Stages.emplace_back(Draw->dwDrawStage, Draw->dwItemSpec);
        Message.Result = Draw->dwDrawStage == CDDS_PREPAINT ? PreAnswer
            : Draw->dwItemSpec == TBCD_CHANNEL              ? ChannelAnswer
                                                            : CDRF_DODEFAULT;
    }
};

X_MESSAGES(TLoggingTrackBar)
{
    X_MESSAGE(CN_NOTIFY, CNNotify);
}

class TrackBars : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Bar = Add<TLoggingTrackBar>(Form, Rect(10, 10, 260, 55), clBtnFace);
        Bar->SetRange(0, 25);
        // The range 0 to 25 is what the key and drag tests step through; OnChange records the
        // position after each change.
        Bar->OnChange = [this](TObject*) { Changes.push_back(Bar->Position()); };
        Form->Show();
        Pump();
    }
    TPoint Thumb()
    {
        // ThumbRect is relative to the bar, so the bar's Left and Top give the centre in form
        // coordinates.
        const TRect R = Bar->ThumbRect();
        return { Bar->Left() + (R.Left + R.Right) / 2, Bar->Top() + (R.Top + R.Bottom) / 2 };
    }

    TLoggingTrackBar* Bar = nullptr;
    std::vector<Integer> Changes;
};

}

TEST_F(TrackBars, KeysStepTheThumbWithinTheRange)
{
    Bar->SetFocus();
    Bar->SetPageSize(5);
    struct {
        UINT Key;
        Integer Expected;
    } const Steps[] = {
        { VK_RIGHT, 1 },
        { VK_DOWN, 2 },
        { VK_LEFT, 1 },
        { VK_NEXT, 6 },
        { VK_END, 25 },
        { VK_RIGHT, 25 },
        { VK_PRIOR, 20 },
        { VK_UP, 19 },
        { VK_HOME, 0 },
        { VK_LEFT, 0 },
    };
    // With page size 5: Right and Down add 1, Left and Up take 1, PageDown adds 5, PageUp takes 5,
    // End and Home go to 25 and 0. Right at 25 and Left at 0 do not move and add nothing to
    // Changes: ten steps, eight changes.
    for (const auto& S : Steps) {
        Key(S.Key);
        EXPECT_EQ(Bar->Position(), S.Expected) << S.Key;
    }
    EXPECT_EQ(Changes, (std::vector<Integer> { 1, 2, 1, 6, 25, 20, 19, 0 })) << "a change only when it moved";
}

TEST_F(TrackBars, ADragFollowsThePointerAndAPressBesideItStepsAPage)
{
    Bar->SetPosition(10);
    const TPoint From = Thumb();
    Press(From, true);
    const Integer To2 = Bar->Left() + Bar->ValueToPixel(2);
    // From 10, dragging to the pixel of value 2 gives 2; past the bar's left end it stops at 0,
    // the minimum.
    Move({ To2, From.Y });
    EXPECT_EQ(Bar->Position(), 2);
    Move({ Bar->Left() - 40, From.Y });
    EXPECT_EQ(Bar->Position(), 0) << "past the end: the end";
    Press({ Bar->Left() - 40, From.Y }, false);
    // After the drag the position is 0; a press at value 20's pixel, beside the thumb, moves one
    // page toward it rather than to 20.
    Click({ Bar->Left() + Bar->ValueToPixel(20), From.Y });
    EXPECT_EQ(Bar->Position(), 2) << "one page (2) toward the press";
}

TEST_F(TrackBars, VerticalBarsRunTopToBottomAndTicksFollowTheStyle)
{
    Bar->SetOrientation(trVertical);
    // The bar was 250 by 45; turning it vertical swaps width and height.
    EXPECT_EQ(Bar->Width(), 45);
    EXPECT_EQ(Bar->Height(), 250);
    Bar->SetPosition(25);
    // At the maximum, 25, the thumb is in the lower half: values grow downward.
    EXPECT_GT(Bar->ThumbRect().Top, Bar->Height() / 2);
    EXPECT_EQ(Bar->PixelToValue(Bar->ValueToPixel(7)), 7);

    Bar->SetFrequency(5);
    // Frequency 5 over 0 to 25 gives every multiple of 5, both ends included.
    EXPECT_EQ(Bar->Ticks(), (std::vector<Integer> { 0, 5, 10, 15, 20, 25 }));
    Bar->SetTickStyle(tsManual);
    Bar->SetTick(12);
    Bar->SetTick(12);
    Bar->SetTick(40);
    // Manual ticks keep the ends 0 and 25; 12 set twice is kept once, and 40, outside the range,
    // is dropped.
    EXPECT_EQ(Bar->Ticks(), (std::vector<Integer> { 0, 12, 25 }));
    Bar->SetTickStyle(tsNone);
    EXPECT_TRUE(Bar->Ticks().empty());
    // A huge range gives no more ticks than the bar has pixels.
    Bar->SetTickStyle(tsAuto);
    Bar->SetFrequency(1);
    Bar->SetRange(-2000000000, 2000000000);
    // A span of four billion at frequency 1 is capped at the bar's height plus two.
    EXPECT_LE(Bar->Ticks().size(), size_t(Bar->Height()) + 2);
}

TEST_F(TrackBars, CustomDrawingIsAskedStageByStageAndASkippedItemIsNotDrawn)
{
    Bar->Stages.clear();
    Bar->Repaint();
    // With the default answer to the pre-paint, the bar sends no item stages.
    ASSERT_EQ(Bar->Stages.size(), 1u) << "without item notifications only the pre-paint";

    Bar->PreAnswer = CDRF_NOTIFYITEMDRAW;
    Bar->Stages.clear();
    Bar->Repaint();
    const std::vector<std::pair<DWORD, UINT_PTR>> Expected { { CDDS_PREPAINT, 0 }, { CDDS_ITEMPREPAINT, TBCD_TICS },
        { CDDS_ITEMPREPAINT, TBCD_CHANNEL }, { CDDS_ITEMPREPAINT, TBCD_THUMB } };
    // Asking for item notifications gives the item stages in order: tics, channel, thumb.
    EXPECT_EQ(Bar->Stages, Expected);

    const TRect Channel = Bar->ChannelRect();
    const TPoint InChannel { Bar->Left() + Channel.Left + 2, Bar->Top() + (Channel.Top + Channel.Bottom) / 2 };
    // Position 25 puts the thumb at the right end, away from the sampled point near the channel's
    // left.
    Bar->SetPosition(25);
    Pump();
    const TColor Drawn = PixelAt(InChannel);
    Bar->ChannelAnswer = CDRF_SKIPDEFAULT;
    Bar->Repaint();
    EXPECT_NE(PixelAt(InChannel), Drawn);
    // Skipping the channel's default drawing leaves the bar's own background, clBtnFace, at that
    // point.
    EXPECT_EQ(PixelAt(InChannel), ColorToRGB(clBtnFace)) << "the channel left to the custom drawing";
}

TEST_F(TrackBars, GalleryOfHorizontalVerticalAndTicksAt96And144Dpi)
{
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        TOwnedPtr<TForm> Host(MakeOwned<TForm>(nullptr));
        Host->SetColor(clBtnFace);
        Host->SetBounds(50, 50, Px(300), Px(180));
        struct {
            TTrackBarOrientation Orientation;
            TTickMark Marks;
            TRect Bounds;
        } const Bars[] = {
            { trHorizontal, tmBottomRight, Rect(10, 10, 210, 55) },
            { trHorizontal, tmBoth, Rect(10, 65, 210, 120) },
            { trVertical, tmTopLeft, Rect(230, 10, 275, 170) },
        };
        for (const auto& B : Bars) {
            auto* T = New<TTrackBar>(Host.get());
            T->SetParent(Host.get());
            T->SetOrientation(B.Orientation);
            // Bounds are given at 96 dpi and scaled with Px, as is the thumb length.
            T->SetBounds(Px(B.Bounds.Left), Px(B.Bounds.Top), Px(B.Bounds.Width()), Px(B.Bounds.Height()));
            T->SetThumbLength(Px(20));
            T->SetTickMarks(B.Marks);
            T->SetRange(0, 20);
            T->SetFrequency(2);
            T->SetPosition(7);
        }
        Host->Show();
        Pump();
        SavePicture(Host->Handle(), "trackbars-" + std::to_string(Dpi) + ".png");
    }
    SetScreenDPI(96, 96);
}

namespace {

class PageControls : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Pages = Add<TPageControl>(Form, Rect(10, 10, 300, 200), clBtnFace);
        for (const char16_t* Caption : { u"General", u"Images", u"Options" }) {
            auto* Sheet = New<TTabSheet>(Form);
            Sheet->SetCaption(Caption);
            Sheet->SetPageControl(Pages);
            Sheets.push_back(Sheet);
        }
        Pages->OnChanging = [this](TObject*, bool& Allow) {
            Log.push_back("changing " + std::to_string(Pages->ActivePageIndex()));
            // The change goes ahead only if nothing before refused and Refuse is false; OnChanging
            // logs the page still active, OnChange the new one.
            Allow = Allow && !Refuse;
        };
        Pages->OnChange = [this](TObject*) { Log.push_back("change " + std::to_string(Pages->ActivePageIndex())); };
        Form->Show();
        Pump();
    }
    TPoint TabCentre(Integer Index)
    {
        const TRect R = Pages->TabRect(Index);
        // TabRect is relative to the page control, so its Left and Top give form coordinates.
        return { Pages->Left() + (R.Left + R.Right) / 2, Pages->Top() + (R.Top + R.Bottom) / 2 };
    }

    TPageControl* Pages = nullptr;
    std::vector<TTabSheet*> Sheets;
    std::vector<std::string> Log;
    bool Refuse = false;
};

}

TEST_F(PageControls, TheUserChangesPagesAskedFirstAndSettingTellsNobody)
{
    EXPECT_EQ(Pages->ActivePage(), Sheets[0]) << "the first page shows";
    EXPECT_TRUE(Sheets[0]->Visible());
    EXPECT_FALSE(Sheets[1]->Visible());
    // The active sheet fills the control's display area.
    EXPECT_EQ(Sheets[0]->BoundsRect(), Pages->DisplayRect());

    // This click logs changing 0 and change 2; the refused click below logs only changing 2.
    Click(TabCentre(2));
    EXPECT_EQ(Pages->ActivePageIndex(), 2);
    Refuse = true;
    Click(TabCentre(1));
    EXPECT_EQ(Pages->ActivePageIndex(), 2) << "refused";
    Refuse = false;
    // Each Left asks, then changes: 2 to 1, then 1 to 0; the third, at the first tab, logs
    // nothing, and SetActivePageIndex below logs nothing either.
    Key(VK_LEFT);
    Key(VK_LEFT);
    Key(VK_LEFT);
    EXPECT_EQ(Pages->ActivePageIndex(), 0) << "the arrows stop at the first tab";
    Pages->SetActivePageIndex(1);
    EXPECT_EQ(Log,
        (std::vector<std::string> { "changing 0", "change 2", "changing 2", "changing 2", "change 1", "changing 1",
            "change 0" }));
}

TEST_F(PageControls, ASheetMovesBetweenControlsAndHiddenTabsAreSkipped)
{
    auto* Spare = Add<TPageControl>(Form, Rect(10, 210, 300, 290), clBtnFace);
    Pages->SetActivePage(Sheets[1]);
    // Moving the active sheet to Spare makes Pages activate the sheet after it, while Spare takes
    // it as its child and active page.
    Sheets[1]->SetPageControl(Spare);
    EXPECT_EQ(Pages->PageCount(), 2);
    EXPECT_EQ(Pages->ActivePage(), Sheets[2]) << "the next page takes over";
    EXPECT_EQ(Spare->ActivePage(), Sheets[1]);
    EXPECT_EQ(Sheets[1]->Parent(), Spare);
    EXPECT_EQ(Sheets[1]->BoundsRect(), Spare->DisplayRect());
    Pages->SetActivePage(Sheets[1]);
    EXPECT_EQ(Pages->ActivePage(), Sheets[2]) << "a page of another control is not taken";

    // Sheet 2 moves to the front; with sheet 0's tab hidden, looking forward from sheet 2 wraps
    // back to sheet 2, the only visible tab.
    Sheets[2]->SetPageIndex(0);
    EXPECT_EQ(Sheets[2]->PageIndex(), 0);
    Sheets[0]->SetTabVisible(false);
    EXPECT_EQ(Sheets[0]->TabIndex(), -1);
    EXPECT_EQ(Pages->FindNextPage(Sheets[2], true), Sheets[2]);
    Sheets[2]->SetTabVisible(false);
    // With no tab visible no page is active; showing sheet 0's tab again makes it active.
    EXPECT_EQ(Pages->ActivePage(), nullptr) << "no visible tab: no page";
    Sheets[0]->SetTabVisible(true);
    EXPECT_EQ(Pages->ActivePage(), Sheets[0]);

    // A sheet freed leaves its control; a control freed takes its sheets.
    Sheets[0]->Free();
    EXPECT_EQ(Pages->PageCount(), 1);
    EXPECT_EQ(Pages->ActivePage(), nullptr);
    Spare->Free();
    Pump();
}

TEST_F(PageControls, GalleryOfPagesAt96And144Dpi)
{
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        TOwnedPtr<TForm> Host = GalleryHost(Dpi, 300, 200);
        auto* P = New<TPageControl>(Host.get());
        P->SetParent(Host.get());
        P->SetBounds(Px(8), Px(8), Px(280), Px(180));
        for (const char16_t* Caption : { u"Design", u"Images", u"Options" }) {
            auto* Sheet = New<TTabSheet>(Host.get());
            Sheet->SetCaption(Caption);
            Sheet->SetPageControl(P);
            // Each sheet holds an edit showing its caption; the second sheet, Images, is the one
            // shown.
            auto* E = New<TEdit>(Host.get());
            E->SetParent(Sheet);
            E->SetBounds(Px(10), Px(10), Px(150), Px(25));
            E->SetText(Caption);
        }
        P->SetActivePageIndex(1);
        Host->Show();
        Pump();
        SavePicture(Host->Handle(), "pagecontrol-" + std::to_string(Dpi) + ".png");
    }
    SetScreenDPI(96, 96);
}
