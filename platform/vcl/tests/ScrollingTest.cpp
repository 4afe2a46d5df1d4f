/*
 * Drives scroll boxes, standalone scroll bars and speed buttons with posted input on shown forms.
 * It checks the outcome through bar visibility, client sizes, child positions, paint counts and
 * pixel colours. The ScrollBoxes fixture builds a 200 by 150 box holding a 150 by 100 probe panel
 * that fits without bars; each test resizes or moves children, pumps messages, then reads the
 * result. The SpeedButtons fixture logs clicks in order, and StateGlyphs builds a strip with one
 * 16 by 16 picture per button state. The gallery test saves pictures at 96 and 144 DPI and
 * restores 96 DPI afterwards.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Metrics.h"

using namespace ControlTests;

namespace {

class ScrollBoxes : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Box = New<TScrollBox>(Form);
        Box->SetParent(Form);
        Box->SetBounds(10, 10, 200, 150);
        Box->SetColor(clWindow);
        // 150 by 100 fits inside the box's 200 by 150 less its edges, so the tests start with no
        // bars.
        Content = Add<TProbePanel>(Box, { 0, 0, 150, 100 }, 0x3060C0);
        Form->Show();
        Pump();
    }
    // The box's client area in the form's client coordinates.
    TRect BoxClient()
    {
        // ClientOrigin is in screen coordinates; it is turned into the form's client coordinates,
        // the space the tests' points use.
        const TPoint O = Form->ScreenToClient(Box->ClientOrigin());
        return { O.X, O.Y, O.X + Box->ClientWidth(), O.Y + Box->ClientHeight() };
    }
    LRESULT HitAt(TPoint P)
    {
        // WM_NCHITTEST takes screen coordinates, each packed into 16 bits of the LPARAM.
        const TPoint S = Screen(P);
        return SendMessage(Box->Handle(), WM_NCHITTEST, 0, MAKELPARAM(Word(S.X), Word(S.Y)));
    }
    void Wheel(TPoint P, Integer Delta)
    {
        const TPoint S = Screen(P);
        // Pumping after posting means the scroll has happened when Wheel returns.
        PostInput(TInputEvent::WheelEvent({ S.X, S.Y }, Delta));
        Pump();
    }

    TScrollBox* Box = nullptr;
    TProbePanel* Content = nullptr;
};

}

TEST_F(ScrollBoxes, BarsComeAndGoWithTheContentAndTakeTheirRoomFromTheFrame)
{
    const Integer Bar = GetSystemMetrics(SM_CXVSCROLL);
    // The frame on both sides together.
    const Integer Edge = 2 * GetSystemMetrics(SM_CXEDGE);
    struct TCase {
        const char* Name;
        TSize Content;
        bool Horz, Vert;
    };
    // The client width loses Bar when the vertical bar shows, and the height loses it when the
    // horizontal one shows. In the fifth case, content 200 - Edge - 5 wide fits without bars, but
    // at 400 tall it brings the vertical bar. The client is then 200 - Edge - Bar, and with a bar
    // wider than 5 pixels the horizontal bar comes too.
    const TCase Cases[] = {
        { "content that fits", { 150, 100 }, false, false },
        { "tall content", { 150, 400 }, false, true },
        { "wide content", { 600, 100 }, true, false },
        { "both ways", { 600, 400 }, true, true },
        // The vertical bar narrows the box, so the width no longer fits.
        { "a bar that brings the other", { 200 - Edge - 5, 400 }, true, true },
        { "fits again", { 150, 100 }, false, false },
    };
    for (const TCase& C : Cases) {
        Content->SetBounds(0, 0, C.Content.cx, C.Content.cy);
        Pump();
        EXPECT_EQ(Box->HorzScrollBar()->IsScrollBarVisible(), C.Horz) << C.Name;
        EXPECT_EQ(Box->VertScrollBar()->IsScrollBarVisible(), C.Vert) << C.Name;
        EXPECT_EQ(Box->ClientWidth(), 200 - Edge - (C.Vert ? Bar : 0)) << C.Name;
        EXPECT_EQ(Box->ClientHeight(), 150 - Edge - (C.Horz ? Bar : 0)) << C.Name;
        // The range follows the content height even when it fits, as with 100 in the first case.
        EXPECT_EQ(Box->VertScrollBar()->Range(), C.Content.cy) << C.Name;
    }
}

// A row that the box's resize handler keeps as wide as the client, as
// lists of full-width rows do: a bar that comes or goes with the same
// bounds resizes the client too, with and without a window.
TEST_F(TFormFixture, TheClientLeavesOutTheBarsBeforeAndAfterTheWindowAndTheirComingResizesTheContent)
{
    const Integer Bar = GetSystemMetrics(SM_CXVSCROLL);
    const Integer Edge = 2 * GetSystemMetrics(SM_CXEDGE);
    struct TCase {
        const char* Name;
        TBorderStyle Border;
        // The edge the window adds: none without a border, two system edges with bsSingle.
        Integer Edge;
    } const Cases[] = {
        { "no border", bsNone, 0 },
        { "a sunken edge", bsSingle, Edge },
    };
    for (const TCase& C : Cases) {
        auto* Box = New<TScrollBox>(Form);
        Box->SetBorderStyle(C.Border);
        Box->SetBounds(10, 10, 200, 150);
        auto* Row = New<TProbePanel>(Box);
        // Sized before it has a parent; 400 tall in a 150-tall box needs the vertical bar.
        Row->SetBounds(0, 0, 50, 400);
        // Captures this iteration's Box and Row by reference; both are freed at the end of the
        // iteration.
        Box->OnResize = [&](TObject*) { Row->SetWidth(Box->ClientWidth()); };
        Row->SetParent(Box);
        // Before a window exists the client leaves out only the bar, not the edge: 200 - Bar for
        // both borders.
        ASSERT_FALSE(Box->HandleAllocated()) << C.Name;
        EXPECT_TRUE(Box->VertScrollBar()->IsScrollBarVisible()) << C.Name;
        EXPECT_EQ(Box->ClientWidth(), 200 - Bar) << C.Name << ", without a window";
        EXPECT_EQ(Row->Width(), Box->ClientWidth()) << C.Name << ", without a window";
        Box->SetParent(Form);
        Form->Show();
        Pump();
        ASSERT_TRUE(Box->HandleAllocated()) << C.Name;
        // With the window the edge is subtracted as well, and OnResize has already narrowed the
        // row to match.
        EXPECT_EQ(Box->ClientWidth(), 200 - C.Edge - Bar) << C.Name;
        EXPECT_EQ(Row->Width(), Box->ClientWidth()) << C.Name << ", the row ends where the bar starts";
        // 100 fits the 150-tall box, so the bar goes and the row grows to the whole width inside
        // the edge.
        Row->SetHeight(100);
        Pump();
        EXPECT_FALSE(Box->VertScrollBar()->IsScrollBarVisible()) << C.Name;
        EXPECT_EQ(Row->Width(), 200 - C.Edge) << C.Name << ", the bar went";
        Row->SetHeight(400);
        Pump();
        EXPECT_EQ(Row->Width(), 200 - C.Edge - Bar) << C.Name << ", the bar came back";
        // Frees the box with its row before the next case builds new ones.
        FreeAndNil(Box);
    }
}

TEST_F(ScrollBoxes, TheFrameAnswersItsBarsToTheHitTestAndAPressScrolls)
{
    // Content of 600 by 400 brings both bars, so points just right of and just below the client
    // fall on them.
    Content->SetBounds(0, 0, 600, 400);
    Pump();
    const TRect C = BoxClient();
    struct TCase {
        const char* Name;
        TPoint At;
        LRESULT Hit;
    };
    // Each point lies 1 to 3 pixels outside the client: to the right is the vertical bar, below is
    // the horizontal bar, and to the left is the frame edge.
    const TCase Cases[] = {
        { "client", { C.Left + 5, C.Top + 5 }, HTCLIENT },
        { "vertical bar", { C.Right + 3, C.Top + 40 }, HTVSCROLL },
        { "horizontal bar", { C.Left + 40, C.Bottom + 3 }, HTHSCROLL },
        { "the edge", { C.Left - 1, C.Top + 5 }, HTBORDER },
    };
    for (const TCase& T : Cases)
        EXPECT_EQ(HitAt(T.At), T.Hit) << T.Name;
    // The down arrow moves by the increment, beside the thumb by a page.
    Click({ C.Right + 3, C.Bottom - 3 });
    EXPECT_EQ(Box->VertScrollBar()->Position(), Box->VertScrollBar()->Increment());
    EXPECT_EQ(Content->Top(), -Box->VertScrollBar()->Increment());
    // 20 pixels up lies between the thumb and the arrow, so the position grows by one client
    // height.
    Click({ C.Right + 3, C.Bottom - 20 });
    EXPECT_EQ(Box->VertScrollBar()->Position(), Box->VertScrollBar()->Increment() + C.Height());
    // A thumb drag to the far end scrolls to the end.
    Box->VertScrollBar()->SetPosition(0);
    Pump();
    // At position 0 the thumb starts just under the up arrow, whose height is taken as the
    // vertical bar's width.
    const TPoint Thumb { C.Right + 3, C.Top + GetSystemMetrics(SM_CXVSCROLL) + 3 };
    // With tracking, the position follows the drag before the button is released.
    Box->VertScrollBar()->SetTracking(true);
    Press(Thumb, true);
    Move({ Thumb.X, C.Bottom + 50 });
    // Dragging past the end gives the largest position, the content height less the client height.
    EXPECT_EQ(Box->VertScrollBar()->Position(), 400 - C.Height());
    Press({ Thumb.X, C.Bottom + 50 }, false);
    EXPECT_EQ(Content->Top(), C.Height() - 400);
}

TEST_F(ScrollBoxes, ScrollByMovesChildrenWithTheirPixelsAndPaintsOnlyTheStrip)
{
    auto* Shape = Add<TProbeShape>(Box, { 20, 120, 60, 150 }, 0x00A000);
    // The content moves right to x 60, so it no longer covers the shape at x 20 to 60.
    Content->SetBounds(60, 0, 500, 400);
    Pump();
    const Integer Paints = Content->Paints;
    Content->PaintedClips.clear();
    // Scrolling by 30 moves every child up 30: the content to -30 and the shape from 120 to 90.
    Box->VertScrollBar()->SetPosition(30);
    Pump();
    EXPECT_EQ(Content->Top(), -30);
    EXPECT_EQ(Shape->Top(), 90);
    // Only the uncovered strip at the bottom is painted again.
    ASSERT_EQ(Content->Paints, Paints + 1);
    // The other pixels are moved, not repainted, so the one paint's clip is the 30-pixel strip.
    EXPECT_EQ(Content->PaintedClips.back().Height(), 30);
    const TRect C = BoxClient();
    // 95 below the client top lies within the shape's new 90 to 120, painted before the scroll and
    // moved up with it.
    EXPECT_EQ(PixelAt({ C.Left + 25, C.Top + 95 }), 0x00A000u);
    // A range that shrinks brings the content back.
    Shape->Hide();
    // The content now fits, so the range shrinks; the position is expected back at 0 and the
    // content back from -30 to 0.
    Content->SetBounds(60, -30, 50, 100);
    Pump();
    EXPECT_EQ(Box->VertScrollBar()->Position(), 0);
    EXPECT_EQ(Content->Top(), 0);
}

TEST_F(ScrollBoxes, AlignedChildrenScrollWithTheContentAndStayWhereTheyAreWhenAlignedAgain)
{
    Content->Hide();
    std::vector<TProbePanel*> Rows;
    for (TColor C : { TColor(0xC04040), TColor(0x40C040), TColor(0x4040C0), TColor(0xC0C040) }) {
        // The top of 1000 does not hold: alTop stacks the four 100-tall rows from the top, giving
        // a range of 400.
        TProbePanel* Row = Add<TProbePanel>(Box, { 0, 1000, 50, 1100 }, C);
        Row->SetAlign(alTop);
        Rows.push_back(Row);
    }
    Pump();
    ASSERT_TRUE(Box->VertScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(Box->VertScrollBar()->Range(), 400);
    EXPECT_FALSE(Box->HorzScrollBar()->IsScrollBarVisible()) << "aligned rows take the client width";
    auto Tops = [&] {
        std::vector<Integer> T;
        for (TProbePanel* Row : Rows)
            T.push_back(Row->Top());
        return T;
    };
    // Each step runs on the state the last one left. Scrolled by 130, the rows sit at -130, -30,
    // 70 and 170, and realigning keeps them there. The first row growing to 120 pushes the others
    // 20 down, and going back to the top puts them at 0, 120, 220 and 320.
    struct TCase {
        const char* Name;
        std::function<void()> Step;
        std::vector<Integer> Tops;
    } const Cases[] = {
        { "scrolled by 130", [&] { Box->VertScrollBar()->SetPosition(130); }, { -130, -30, 70, 170 } },
        { "aligned again", [&] { Box->Realign(); }, { -130, -30, 70, 170 } },
        { "a row grows", [&] { Rows[0]->SetHeight(120); }, { -130, -10, 90, 190 } },
        { "the box widens", [&] { Box->SetWidth(260); }, { -130, -10, 90, 190 } },
        { "back to the top", [&] { Box->VertScrollBar()->SetPosition(0); }, { 0, 120, 220, 320 } },
    };
    for (const TCase& C : Cases) {
        C.Step();
        Pump();
        EXPECT_EQ(Tops(), C.Tops) << C.Name;
        EXPECT_EQ(Rows[0]->Width(), Box->ClientWidth()) << C.Name;
    }
    // What shows is the scrolled content.
    Box->VertScrollBar()->SetPosition(130);
    Pump();
    const TRect Client = BoxClient();
    // At position 130 the client top falls inside the second row, which spans -30 to 70.
    EXPECT_EQ(PixelAt({ Client.Left + 5, Client.Top + 5 }), 0x40C040u);
}

TEST_F(ScrollBoxes, AnAlignedChildTakesTheRoomABarLeavesOrGivesBack)
{
    const Integer Bar = GetSystemMetrics(SM_CXVSCROLL);
    const Integer Edge = 2 * GetSystemMetrics(SM_CXEDGE);
    Content->SetBounds(0, 0, 40, 50);
    // Aligned right, Fill spans the client height and sits against the client's right side, which
    // moves as the vertical bar comes and goes.
    TProbePanel* Fill = Add<TProbePanel>(Box, { 0, 0, 10, 10 }, 0x40C040);
    Fill->SetAlign(alRight);
    Pump();
    const struct {
        const char* Name;
        Integer ContentHeight;
        bool Vert;
    } Cases[] = {
        { "a tall child brings the bar", 400, true },
        { "it shrinks and the bar goes", 50, false },
        { "and grows again", 300, true },
    };
    for (const auto& C : Cases) {
        Content->SetHeight(C.ContentHeight);
        Pump();
        EXPECT_EQ(Box->VertScrollBar()->IsScrollBarVisible(), C.Vert) << C.Name;
        // 200 wide less the edge, and less the bar while it shows. No case brings a horizontal
        // bar, so Fill's height stays 150 - Edge.
        const Integer Client = 200 - Edge - (C.Vert ? Bar : 0);
        EXPECT_EQ(Box->ClientWidth(), Client) << C.Name;
        EXPECT_EQ(Fill->Left() + Fill->Width(), Client) << C.Name;
        EXPECT_EQ(Fill->Height(), 150 - Edge) << C.Name;
    }
}

// A box that shrinks or grows keeps its client-aligned child filling it:
// bars the old layout asked for on the way go again, and the child is
// aligned in the room they leave.
TEST_F(ScrollBoxes, AClientAlignedChildFillsTheBoxWhateverItsSize)
{
    // Hiding the content leaves Fill as the only visible child.
    Content->Hide();
    TProbePanel* Fill = Add<TProbePanel>(Box, { 0, 0, 50, 50 }, 0x40C040);
    Fill->SetAlign(alClient);
    // The box shrinks to 120 by 90, grows, becomes narrow and tall, then returns to its size. Each
    // time the child must cover exactly the client rectangle, with no bars.
    for (const TSize Size : { TSize { 120, 90 }, TSize { 300, 200 }, TSize { 60, 250 }, TSize { 200, 150 } }) {
        // Failures are labelled with the width that was tried.
        SCOPED_TRACE(Size.cx);
        Box->SetBounds(10, 10, Size.cx, Size.cy);
        Pump();
        EXPECT_FALSE(Box->HorzScrollBar()->IsScrollBarVisible());
        EXPECT_FALSE(Box->VertScrollBar()->IsScrollBarVisible());
        EXPECT_EQ(Fill->BoundsRect(), Rect(0, 0, Box->ClientWidth(), Box->ClientHeight()));
    }
}

TEST_F(ScrollBoxes, AChildScrolledWhollyOutOfSightIsNotPainted)
{
    Content->SetBounds(0, 0, 150, 100);
    // Below sits at 400 to 500, out of the 150-tall box until scrolled.
    TProbePanel* Below = Add<TProbePanel>(Box, { 0, 400, 150, 500 }, 0x40C040);
    Pump();
    struct TCase {
        const char* Name;
        Integer Position;
        bool ContentPaints, BelowPaints;
    } const Cases[] = {
        { "at the top", 0, true, false },
        { "both out of sight", 200, false, false },
        { "the lower one in view", 400, false, true },
    };
    for (const TCase& C : Cases) {
        Box->VertScrollBar()->SetPosition(C.Position);
        Pump();
        // Counted after the scroll's own paints, so only the Invalidate calls that follow are
        // measured.
        const Integer ContentPaints = Content->Paints, BelowPaints = Below->Paints;
        Content->Invalidate();
        Below->Invalidate();
        Pump();
        EXPECT_EQ(Content->Paints > ContentPaints, C.ContentPaints) << C.Name;
        EXPECT_EQ(Below->Paints > BelowPaints, C.BelowPaints) << C.Name;
    }
    // Invalidated while in view, scrolled out before the paint came.
    Below->Invalidate();
    // Below was in view at 400 when invalidated, but it is out of sight by the time messages run,
    // so its count stays.
    Box->VertScrollBar()->SetPosition(0);
    const Integer Before = Below->Paints;
    Pump();
    EXPECT_EQ(Below->Paints, Before);
    // Brought back, it paints what shows.
    Box->VertScrollBar()->SetPosition(400);
    Pump();
    EXPECT_GT(Below->Paints, Before);
    const TRect Client = BoxClient();
    // Below's Top is relative to the scrolled client and is 0 at position 400, so 5 pixels in
    // falls on it.
    EXPECT_EQ(PixelAt({ Client.Left + 5, Client.Top + Below->Top() + 5 }), 0x40C040u);
}

TEST_F(ScrollBoxes, TheWheelScrollsTheVerticalBarElseTheHorizontal)
{
    const TRect C = BoxClient();
    const TPoint In { C.Left + 20, C.Top + 20 };
    Wheel(In, -WHEEL_DELTA);
    // The content fits, so no bar takes the wheel.
    EXPECT_EQ(Box->VertScrollBar()->Position(), 0) << "nothing to scroll";
    Content->SetBounds(0, 0, 600, 100);
    Pump();
    // One notch moves three increments; with only the horizontal bar present, that bar takes the
    // wheel.
    const Integer Step = 3 * Box->HorzScrollBar()->Increment();
    Wheel(In, -WHEEL_DELTA);
    EXPECT_EQ(Box->HorzScrollBar()->Position(), Step);
    Content->SetBounds(Content->Left(), 0, 600, 1000);
    Pump();
    // With both bars the vertical one takes the wheel, so two notches down give two steps.
    Wheel(In, -2 * WHEEL_DELTA);
    EXPECT_EQ(Box->VertScrollBar()->Position(), 2 * Step);
    Wheel(In, 10 * WHEEL_DELTA);
    // Ten notches up would go far past the top, so the position stops at 0.
    EXPECT_EQ(Box->VertScrollBar()->Position(), 0) << "clamped at the top";
}

TEST(ScrollBars, ArrowsPagesAndTheScrollEventDecideThePosition)
{
    THeadlessPresenter Presenter;
    TManualClock Clock;
    TOwnedPtr<TForm> Form(MakeOwned<TForm>(nullptr));
    Form->SetBounds(0, 0, 300, 100);
    auto* Bar = New<TScrollBar>(Form.get());
    Bar->SetParent(Form.get());
    Bar->SetBounds(10, 10, 200, 17);
    // Position 10 in 0 to 100 with a page of 20; a click in the track moves by LargeChange, which
    // is 15.
    Bar->SetParams(10, 0, 100);
    Bar->SetPageSize(20);
    Bar->SetLargeChange(15);
    std::vector<TScrollCode> Codes;
    Integer Changes = 0;
    // The handler sees each code before the position is set and may change the target through Pos.
    Bar->OnScroll = [&](TObject*, TScrollCode Code, Integer& Pos) {
        Codes.push_back(Code);
        if (Pos == 50)
            Pos = 40; // the handler has the last word
    };
    Bar->OnChange = [&](TObject*) { ++Changes; };
    Form->Show();
    Application->ProcessMessages();
    // Clicks X pixels into the bar, at its middle height (10 + 8 of a 17-pixel bar).
    auto ClickAt = [&](Integer X) {
        const TPoint S = Form->ClientToScreen({ 10 + X, 18 });
        PostInput(TInputEvent::ButtonEvent({ S.X, S.Y }, mbiLeft, true));
        PostInput(TInputEvent::ButtonEvent({ S.X, S.Y }, mbiLeft, false));
        Application->ProcessMessages();
    };
    // 195 of 200 is the right arrow, so the position moves one line, from 10 to 11.
    ClickAt(195);
    EXPECT_EQ(Bar->Position(), 11);
    // 180 is in the track right of the thumb: 11 + 15 = 26.
    ClickAt(180);
    EXPECT_EQ(Bar->Position(), 26);
    Bar->SetPosition(35);
    // 35 + 15 = 50, which the handler turns into 40.
    ClickAt(180);
    EXPECT_EQ(Bar->Position(), 40);
    // 3 is the left arrow: 40 - 1 = 39.
    ClickAt(3);
    EXPECT_EQ(Bar->Position(), 39);
    Bar->SetPosition(1000);
    // Max 100 less the page of 20, plus 1, gives 81.
    EXPECT_EQ(Bar->Position(), 81) << "the last page ends at Max";
    EXPECT_EQ(Codes.front(), scLineDown);
    // Each click reports its code and then scEndScroll, so the second click's page code is third
    // in the list.
    EXPECT_EQ(Codes[2], scPageDown);
    EXPECT_EQ(Codes.back(), scEndScroll);
    // Four clicks and two SetPosition calls change the position six times.
    EXPECT_EQ(Changes, 6);
    // A minimum of 10 above a maximum of 5.
    EXPECT_THROW(Bar->SetParams(0, 10, 5), EInvalidOperation);
}

namespace {

class SpeedButtons : public TFormFixture {
protected:
    // Each button is 60 by 24 at y 10, so a click at (Left + 5, 15) lands on it; OnClick logs it.
    TSpeedButton* AddSpeed(Integer X, Integer Group, const String& Caption = u"")
    {
        auto* B = New<TSpeedButton>(Form);
        B->SetParent(Form);
        B->SetBounds(X, 10, 60, 24);
        B->SetGroupIndex(Group);
        B->SetCaption(Caption);
        B->OnClick = [this, B](TObject*) { Log.push_back(B); };
        return B;
    }
    std::vector<TSpeedButton*> Log;
};

// A 16 x 16 glyph per state, each its own colour on a magenta ground.
TOwnedPtr<TBitmap> StateGlyphs(Integer Count)
{
    // 16 pixels per state; Count must not exceed the four colours below.
    TOwnedPtr<TBitmap> Glyph(MakeOwned<TBitmap>());
    Glyph->SetPixelFormat(pf24bit);
    Glyph->SetSize(16 * Count, 16);
    TCanvas* C = Glyph->Canvas();
    C->Brush()->SetColor(0xFF00FF);
    C->FillRect({ 0, 0, 16 * Count, 16 });
    // The tests read the first as up, the second as disabled and the fourth as down.
    const TColor Colors[] = { 0xC00000, 0x808080, 0x0000C0, 0x00A000 };
    for (Integer I = 0; I < Count; ++I) {
        C->Brush()->SetColor(Colors[I]);
        // A 10 by 10 square, 3 pixels in from each side of its 16-pixel slot, leaving a magenta
        // margin.
        C->FillRect({ 16 * I + 3, 3, 16 * I + 13, 13 });
    }
    return Glyph;
}

}

TEST_F(SpeedButtons, AGroupKeepsOneButtonDownAndAllUpOnlyWhenAllowed)
{
    TSpeedButton* A = AddSpeed(10, 1);
    TSpeedButton* B = AddSpeed(80, 1);
    TSpeedButton* Plain = AddSpeed(150, 0);
    Form->Show();
    Pump();
    struct TCase {
        const char* Name;
        TSpeedButton* Target;
        bool AllowAllUp;
        bool ADown, BDown;
    };
    // The cases run in order on the same group. Clicking B while it is the one down leaves it down
    // unless all may be up. Every click logs only its target.
    const TCase Cases[] = {
        { "a click puts a grouped button down", A, false, true, false },
        { "the other goes down, the first up", B, false, false, true },
        { "the last down stays down", B, false, false, true },
        { "unless all may be up", B, true, false, false },
        { "a plain button never stays down", Plain, false, false, false },
    };
    for (const TCase& C : Cases) {
        A->SetAllowAllUp(C.AllowAllUp);
        Log.clear();
        Click({ C.Target->Left() + 5, 15 });
        EXPECT_EQ(A->Down(), C.ADown) << C.Name;
        EXPECT_EQ(B->Down(), C.BDown) << C.Name;
        EXPECT_EQ(B->AllowAllUp(), C.AllowAllUp) << C.Name << ": the group shares it";
        EXPECT_EQ(Log, std::vector<TSpeedButton*> { C.Target }) << C.Name;
        EXPECT_EQ(Plain->Down(), false) << C.Name;
    }
    // Pressed, then let go outside: no click, the button back up.
    Log.clear();
    // 155 lies within Plain, which spans x 150 to 210.
    Press({ 155, 15 }, true);
    EXPECT_EQ(Plain->State(), bsDown);
    Move({ 300, 200 });
    // Moving off the pressed button shows it up again before the release.
    EXPECT_EQ(Plain->State(), bsUp);
    Press({ 300, 200 }, false);
    EXPECT_TRUE(Log.empty());
}

TEST_F(SpeedButtons, AHandlerThatFreesItsButtonEndsClean)
{
    TSpeedButton* A = AddSpeed(10, 1);
    // The button frees itself inside its own click handler. The test passes only if the click
    // returns and the form has no controls left.
    A->OnClick = [](TObject* Sender) { static_cast<TSpeedButton*>(Sender)->Free(); };
    Form->Show();
    Pump();
    Click({ 15, 15 });
    EXPECT_EQ(Form->ControlCount(), 0);
}

TEST_F(SpeedButtons, TheGlyphShowsThePictureOfItsStateAndItsGroundSeeThrough)
{
    Form->SetColor(clBtnFace);
    TSpeedButton* B = AddSpeed(10, 1);
    TOwnedPtr<TBitmap> Glyph = StateGlyphs(4);
    B->SetGlyph(Glyph.get());
    B->SetNumGlyphs(4);
    Form->Show();
    Pump();
    // The centre of the 60 by 24 button placed at (10, 10).
    const TPoint Middle { 10 + 30, 10 + 12 };
    EXPECT_EQ(PixelAt(Middle), 0xC00000u) << "up";
    // 7 pixels left of the centre is outside the glyph's square but inside its 16-pixel slot, on
    // the magenta ground.
    EXPECT_EQ(PixelAt({ Middle.X - 7, Middle.Y }), ColorToRGB(clBtnFace)) << "magenta is see-through";
    B->SetDown(true);
    Pump();
    EXPECT_EQ(PixelAt({ Middle.X + 1, Middle.Y + 1 }), 0x00A000u) << "down in its group";
    // Allowing all up lets the only down button of group 1 come up.
    B->SetAllowAllUp(true);
    B->SetDown(false);
    B->SetEnabled(false);
    Pump();
    EXPECT_EQ(PixelAt(Middle), 0x808080u) << "its own disabled picture";
    B->SetNumGlyphs(1);
    Pump();
    // The disabled picture is greyed from the first picture, so its red (low byte) and green
    // channels match.
    const TColor Grey = PixelAt(Middle);
    EXPECT_EQ(Grey & 0xFF, (Grey >> 8) & 0xFF) << "the first picture greyed";
}

TEST_F(SpeedButtons, GalleryOfScrollBoxesScrollBarsSpeedButtonsIconViewsAndHintsAt96And144Dpi)
{
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        TOwnedPtr<TForm> Host = GalleryHost(Dpi, 420, 250);
        auto* Box = New<TScrollBox>(Host.get());
        Box->SetParent(Host.get());
        Box->SetBounds(Px(10), Px(10), Px(180), Px(140));
        Box->SetColor(clWindow);
        // Six 60 by 50 panels stepped 50 across and 40 down reach 320 by 260 in a 180 by 140 box,
        // so both bars show.
        for (Integer I = 0; I < 6; ++I) {
            auto* P = New<TProbePanel>(Host.get());
            P->SetParent(Box);
            P->SetColor(I % 2 ? 0x60A0E0 : 0xE0A060);
            P->SetBounds(Px(10 + 50 * I), Px(10 + 40 * I), Px(60), Px(50));
        }
        Box->VertScrollBar()->SetPosition(Px(40));
        auto* H = New<TScrollBar>(Host.get());
        H->SetParent(Host.get());
        H->SetBounds(Px(10), Px(160), Px(180), GetSystemMetrics(SM_CYHSCROLL));
        H->SetParams(30, 0, 100);
        H->SetPageSize(25);
        auto* V = New<TScrollBar>(Host.get());
        V->SetKind(sbVertical);
        V->SetParent(Host.get());
        V->SetBounds(Px(200), Px(10), GetSystemMetrics(SM_CXVSCROLL), Px(140));
        V->SetParams(80, 0, 100);
        V->SetPageSize(10);
        TOwnedPtr<TBitmap> Glyph = StateGlyphs(1);
        const char16_t* Captions[] = { u"Up", u"Down", u"Flat", u"Hot", u"Off" };
        for (Integer I = 0; I < 5; ++I) {
            auto* B = New<TSpeedButton>(Host.get());
            B->SetParent(Host.get());
            B->SetBounds(Px(230), Px(10 + 30 * I), Px(80), Px(26));
            B->SetGlyph(Glyph.get());
            B->SetCaption(Captions[I]);
            // The second button is down in group 1, the third to fifth are flat and the fifth is
            // disabled; CM_MOUSEENTER shows the fourth as under the mouse.
            B->SetGroupIndex(I == 1 ? 1 : 0);
            B->SetDown(I == 1);
            B->SetFlat(I >= 2);
            B->SetEnabled(I != 4);
            if (I == 3)
                B->Perform(CM_MOUSEENTER);
        }
        auto* Top = New<TSpeedButton>(Host.get());
        Top->SetParent(Host.get());
        Top->SetBounds(Px(320), Px(10), Px(80), Px(60));
        Top->SetGlyph(Glyph.get());
        Top->SetLayout(blGlyphTop);
        Top->SetCaption(u"Above");
        // The icon view of a list.
        auto* Icons = New<TImageList>(Host.get());
        Icons->SetSize(Px(32), Px(32));
        for (TColor C : { TColor(0xC08040), TColor(0x4080C0), TColor(0x40A040) }) {
            TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
            Bmp->SetSize(Px(32), Px(32));
            Bmp->Fill(C);
            Icons->Add(Bmp.get(), nullptr);
        }
        auto* List = New<TListView>(Host.get());
        List->SetParent(Host.get());
        List->SetBounds(Px(10), Px(180), Px(400), Px(64));
        List->SetLargeImages(Icons);
        List->SetViewStyle(vsIcon);
        // Icon spacing is scaled like the images, 64 by 60 at 96 DPI.
        List->Perform(LVM_SETICONSPACING, 0, MAKELPARAM(Word(Px(64)), Word(Px(60))));
        const char16_t* Names[] = { u"Spring", u"Summer", u"Autumn", u"Winter", u"A long caption that wraps" };
        for (Integer I = 0; I < 5; ++I) {
            TListItem* Item = List->Items()->Add();
            Item->SetCaption(Names[I]);
            Item->SetImageIndex(I % 3);
        }
        List->SetItemIndex(1);
        Host->SetBounds(50, 50, Px(420), Px(250));
        Host->Show();
        Pump();
        EXPECT_TRUE(Box->VertScrollBar()->IsScrollBarVisible());
        EXPECT_TRUE(Box->HorzScrollBar()->IsScrollBarVisible());
        SavePicture(Host->Handle(), "vcl-scrolling-speed-buttons-" + std::to_string(Dpi) + ".png");
        // A hint over the first speed button.
        auto* Hinted = DynamicCast<TSpeedButton>(FindDragTarget(Host->ClientToScreen({ Px(240), Px(20) }), false));
        ASSERT_NE(Hinted, nullptr);
        Hinted->SetHint(u"Shows the next picture");
        Hinted->SetShowHint(true);
        Application->ActivateHint(Host->ClientToScreen({ Px(240), Px(20) }));
        THintWindow* Hint = Application->HintWindow();
        ASSERT_NE(Hint, nullptr);
        // The hint window exists only after the first activation, so its font is set then and the
        // hint is shown again with it.
        Hint->Font()->SetHeight(-Px(12));
        Application->ActivateHint(Host->ClientToScreen({ Px(240), Px(20) }));
        Pump();
        SavePicture(Hint->Handle(), "vcl-hint-" + std::to_string(Dpi) + ".png");
        Application->CancelHint();
    }
    SetScreenDPI(96, 96);
}
