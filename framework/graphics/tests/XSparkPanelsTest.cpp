/*
 * Tests the framework's group box, scroll box, scroll bar and panel controls, each placed on the
 * shared fixture's form. The GroupBoxes fixture makes group boxes and measures the height of a "0"
 * in a control's font, and the expected child layouts use that height as the caption band. Layout
 * tests read bounds and window styles directly. Drawing tests take a bitmap of the shown form,
 * read single pixels, and save a picture for a person to look at. Input tests post keyboard or
 * wheel events and pump messages before they check anything.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/core/XCore.ScreenMetrics.h"
#include "framework/graphics/XSpark.VCL.Panels.h"

using namespace ControlTests;

namespace {

class GroupBoxes : public TFormFixture {
protected:
    // R holds left, top, right and bottom, so AddGroup turns it into a size: { 10, 10, 210, 110 }
    // gives a 200 by 100 box. The button-face colour is what the pixel checks compare against.
    TXGroupBox* AddGroup(TRect R, const String& Caption, TXFrameStyle Style)
    {
        auto* G = New<TXGroupBox>(Form);
        G->SetParent(Form);
        G->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        G->SetColor(clBtnFace);
        G->SetCaption(Caption);
        G->SetFrameStyle(Style);
        return G;
    }
    // Measures with a fresh canvas that uses the control's font, giving the caption band height
    // that each frame style offsets its client area by.
    Integer ZeroHeight(TControl* C)
    {
        TOwnedPtr<TCanvas> Measure(MakeOwned<TCanvas>());
        Measure->SetFont(C->Font());
        return Measure->TextHeight(u"0");
    }
};

}

TEST_F(GroupBoxes, ChildrenAlignInsideTheFrameOfEachStyle)
{
    auto* G = AddGroup({ 10, 10, 210, 110 }, u"Caption", xfsGroupBox);
    // Checks that AddGroup read the rect as right and bottom rather than as width and height.
    EXPECT_EQ(G->Width(), 200);
    auto* Child = Add<TProbePanel>(G, { 0, 0, 5, 5 }, clWhite);
    // With alClient the child's bounds equal the group's client area, so the child shows the inset
    // of each frame style.
    Child->SetAlign(alClient);
    const Integer H = ZeroHeight(G);
    struct TCase {
        TXFrameStyle Style;
        bool Transparent;
        String Caption;
        TRect Expected;
    };
    // A group box insets 2 on every side and starts H + 2 down. A divider keeps the full 200 width
    // and starts H + 1 down. xfsNone uses the whole 200 by 100. Each style appears with and
    // without caption and transparency, so neither of those changes the rect.
    const TCase Cases[] = {
        { xfsGroupBox, false, u"Caption", { 2, H + 2, 198, 98 } },
        { xfsGroupBox, true, u"", { 2, H + 2, 198, 98 } }, // the band stays without a caption
        { xfsDivider, false, u"Caption", { 0, H + 1, 200, 100 } },
        { xfsDivider, true, u"", { 0, H + 1, 200, 100 } },
        { xfsNone, false, u"Caption", { 0, 0, 200, 100 } },
        { xfsNone, true, u"", { 0, 0, 200, 100 } },
    };
    // Each case sets style, transparency and caption, then checks that the child rect,
    // csParentBackground and the window's WS_EX_TRANSPARENT all follow the case.
    for (const TCase& C : Cases) {
        // The trace names the style when a case fails inside the loop.
        SCOPED_TRACE(int(C.Style));
        G->SetFrameStyle(C.Style);
        G->SetTransparent(C.Transparent);
        G->SetCaption(C.Caption);
        EXPECT_EQ(Child->BoundsRect(), C.Expected);
        EXPECT_EQ(G->ControlStyle().Contains(csParentBackground), C.Transparent);
        EXPECT_EQ((GetWindowLongPtr(G->Handle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0, C.Transparent);
    }
    // Too small for its frame: an empty area, never a negative one.
    G->SetFrameStyle(xfsGroupBox);
    // A 3 by 3 box is smaller than the 2 + 2 insets of a group box frame.
    G->SetBounds(10, 10, 3, 3);
    EXPECT_GE(Child->Width(), 0);
    EXPECT_GE(Child->Height(), 0);
}

TEST_F(GroupBoxes, FramesDividersAndCaptionsAsDrawn)
{
    Form->SetColor(clBtnFace);
    Form->SetBounds(100, 100, 440, 240);
    // Each box covers one drawing branch: a framed caption, no caption, a divider, no frame, and a
    // disabled box.
    auto* Framed = AddGroup({ 10, 10, 210, 110 }, u"Pictures", xfsGroupBox);
    auto* Gapless = AddGroup({ 220, 10, 420, 110 }, u"", xfsGroupBox);
    auto* Divided = AddGroup({ 10, 120, 210, 160 }, u"Options", xfsDivider);
    auto* Bare = AddGroup({ 220, 120, 420, 220 }, u"None", xfsNone);
    auto* Disabled = AddGroup({ 10, 170, 210, 220 }, u"Disabled", xfsGroupBox);
    Disabled->SetEnabled(false);
    Form->Show();
    Pump();
    SavePicture(Form->Handle(), "group-boxes.png");
    TOwnedPtr<TBitmap> P(MakeOwned<TBitmap>());
    ASSERT_TRUE(GetWindowBitmap(Form->Handle(), P.get()));
    const TColor Shadow = ColorToRGB(clBtnShadow);
    // The frame's top edge runs through the vertical middle of the caption line, half the font
    // height below the box's top.
    const Integer Top = Framed->Font()->Metrics().Height() / 2;
    // The shadow edge runs left of the caption, breaks under it, goes on.
    EXPECT_EQ(P->Pixel(10 + 4, 10 + Top), Shadow);
    EXPECT_NE(P->Pixel(10 + 12, 10 + Top), Shadow);
    EXPECT_EQ(P->Pixel(10 + 190, 10 + Top), Shadow);
    // Without a caption: no gap.
    EXPECT_EQ(P->Pixel(220 + 12, 10 + Gapless->Font()->Metrics().Height() / 2), Shadow);
    // The divider begins six pixels after the caption.
    TOwnedPtr<TCanvas> Measure(MakeOwned<TCanvas>());
    Measure->SetFont(Divided->Font());
    const TSize Caption = Measure->TextExtent(u"Options");
    // The divider row sits (cy - 2) / 2 below the box's top; for a caption 15 pixels high that is
    // 120 + 6 = 126.
    const Integer Line = 120 + (Caption.cy - 2) / 2;
    // The caption starts 8 pixels in. Three pixels past its end still lies in the gap, while
    // ScaledSizes[6] + 2 past it falls on the line.
    EXPECT_EQ(P->Pixel(10 + 8 + Caption.cx + 3, Line), ColorToRGB(clBtnFace));
    EXPECT_NE(P->Pixel(10 + 8 + Caption.cx + ScaledSizes[6] + 2, Line), ColorToRGB(clBtnFace));
    // xfsNone fills its area with the window colour.
    EXPECT_EQ(P->Pixel(220 + 100, 120 + 50), ColorToRGB(clWindow));
    (void)Bare;
}

TEST_F(GroupBoxes, TheCaptionsAcceleratorFocusesTheFirstChild)
{
    auto* G = AddGroup({ 10, 10, 210, 110 }, u"&Pictures", xfsGroupBox);
    auto* First = Add<TProbePanel>(G, { 10, 30, 50, 50 }, clWhite);
    Add<TProbePanel>(G, { 60, 30, 100, 50 }, clWhite);
    auto* Outside = Add<TProbePanel>(Form, { 220, 10, 260, 50 }, clWhite);
    Form->Show();
    Pump();
    struct TCase {
        const char* Name;
        String Caption;
        Char Key;
        bool Enabled;
        LRESULT Taken;
    };
    // The box takes the dialog character (result 1) only for its own accelerator letter, only when
    // the ampersand is not doubled, and only while the box is enabled.
    const TCase Cases[] = {
        { "its letter", u"&Pictures", u'p', true, 1 },
        { "another letter", u"&Pictures", u'i', true, 0 },
        { "an ampersand shown", u"&&Pictures", u'p', true, 0 },
        { "a disabled box", u"&Pictures", u'p', false, 0 },
    };
    for (const TCase& C : Cases) {
        // Focus moves outside the box before each case, so First->Focused() shows this case's
        // outcome alone.
        Outside->SetFocus();
        Pump();
        G->SetCaption(C.Caption);
        G->SetEnabled(C.Enabled);
        EXPECT_EQ(G->Perform(CM_DIALOGCHAR, C.Key), C.Taken) << C.Name;
        EXPECT_EQ(First->Focused(), C.Taken == 1) << C.Name;
        // Re-enabling the box lets the next case start from an enabled box.
        G->SetEnabled(true);
    }
    // From the keyboard: Alt and the letter.
    Outside->SetFocus();
    Pump();
    G->SetCaption(u"&Pictures");
    // Alt down, P down with the character p, P up, Alt up: this is the real keystroke order, so
    // the accelerator is reached through input rather than Perform.
    PostInput(TInputEvent::KeyEvent(VK_MENU, true));
    PostInput(TInputEvent::KeyEvent('P', true, U'p'));
    PostInput(TInputEvent::KeyEvent('P', false));
    PostInput(TInputEvent::KeyEvent(VK_MENU, false));
    Pump();
    EXPECT_TRUE(First->Focused());
}

TEST_F(GroupBoxes, AScrollBoxScrollsSmoothlyAndTellsOfItsAlignmentAndSize)
{
    auto* Box = New<TXScrollBox>(Form);
    Integer Aligned = 0, Sized = 0;
    // The counters record how many times each event fires.
    Box->OnAdjustClientRect = [&](TObject*) { ++Aligned; };
    Box->OnSizeMessage = [&](TObject*) { ++Sized; };
    Box->SetParent(Form);
    Box->SetBounds(10, 10, 200, 100);
    Form->Show();
    Pump();
    for (TControlScrollBar* Bar : { Box->HorzScrollBar(), Box->VertScrollBar() }) {
        EXPECT_TRUE(Bar->Smooth());
        EXPECT_TRUE(Bar->Tracking());
    }
    // A child 1000 pixels high is far taller than the 100-pixel box, which gives the vertical bar
    // a range.
    Add<TProbePanel>(Box, { 0, 0, 100, 1000 }, clWhite);
    Pump();
    // Smooth: an arrow moves a tenth of the page.
    EXPECT_EQ(Box->VertScrollBar()->Increment(), Box->ClientHeight() / 10);
    // Counting from here lets only the resize's events raise the counters.
    const Integer AlignedBefore = Aligned, SizedBefore = Sized;
    Box->SetBounds(10, 10, 220, 120);
    Pump();
    EXPECT_GT(Aligned, AlignedBefore);
    EXPECT_GT(Sized, SizedBefore);
}

TEST_F(GroupBoxes, AScrollBarsWheelMovesItByTheDeltaWithinItsRange)
{
    auto* Bar = New<TXScrollBar>(Form);
    Bar->SetParent(Form);
    Bar->SetBounds(10, 10, 200, 17);
    // Position 500 within 0..1000, with a page of 100.
    Bar->SetParams(500, 0, 1000);
    Bar->SetPageSize(100);
    std::vector<std::pair<TScrollCode, Integer>> Scrolls;
    // The handler logs the code and the proposed position. At 140 it substitutes 150, and the
    // final position shows the handler's value is the one kept.
    Bar->OnScroll = [&](TObject*, TScrollCode Code, Integer& Pos) {
        Scrolls.push_back({ Code, Pos });
        if (Pos == 140)
            Pos = 150; // the handler has the last word
    };
    Form->Show();
    Pump();
    struct TCase {
        Integer From, Delta, To;
    };
    // OnScroll is offered From - Delta: for example 500 - (-120) gives 620. That offer is then
    // clamped to 0..Max - PageSize + 1: 880 + 120 = 1000 becomes 901, and 60 - 120 becomes 0. In
    // the last case the handler turns 140 into 150.
    const TCase Cases[] = {
        { 500, -WHEEL_DELTA, 620 },
        { 500, WHEEL_DELTA, 380 },
        { 500, -3 * WHEEL_DELTA, 860 },
        { 880, -WHEEL_DELTA, 901 }, // the last page ends at Max
        { 60, WHEEL_DELTA, 0 },
        { 260, WHEEL_DELTA, 150 },
    };
    for (const TCase& C : Cases) {
        Bar->SetPosition(C.From);
        Scrolls.clear();
        // The point lies inside the bar's bounds of 10..210 by 10..27 on the form.
        const TPoint S = Screen({ 50, 15 });
        PostInput(TInputEvent::WheelEvent({ S.X, S.Y }, C.Delta));
        Pump();
        EXPECT_EQ(Bar->Position(), C.To) << C.From << " " << C.Delta;
        ASSERT_EQ(Scrolls.size(), 1u);
        EXPECT_EQ(Scrolls[0].first, scPosition);
        // The handler sees the offer before clamping; in the 880 case it receives 1000 while the
        // bar ends at 901.
        EXPECT_EQ(Scrolls[0].second, C.From - C.Delta);
    }
}

TEST_F(GroupBoxes, APanelsSpacingBevelIsAFrameLineAndItsBorderStyleASunkenEdge)
{
    Form->SetColor(clBtnFace);
    Form->SetBounds(100, 100, 300, 120);
    struct TCase {
        TBevelCut Outer;
        TColor Edge; // the outer ring of pixels
    };
    // The outer ring pixel shows each bevel: bvSpace draws a window-frame line, bvRaised a
    // highlight edge, bvLowered a shadow edge.
    const TCase Cases[] = {
        { bvSpace, clWindowFrame },
        { bvRaised, clBtnHighlight },
        { bvLowered, clBtnShadow },
    };
    std::vector<TXPanel*> Panels;
    // Panels sit 90 pixels apart, each 80 by 40, filled with a colour that neither edge colour
    // matches, so the interior check tells fill from edge.
    for (size_t I = 0; I < std::size(Cases); ++I) {
        auto* P = New<TXPanel>(Form);
        P->SetParent(Form);
        P->SetBounds(10 + Integer(I) * 90, 10, 80, 40);
        P->SetColor(TColor(0x00FFFF));
        P->SetCaption(u"");
        P->SetBevelOuter(Cases[I].Outer);
        Panels.push_back(P);
    }
    Form->Show();
    Pump();
    SavePicture(Form->Handle(), "panel-bevels.png");
    TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
    ASSERT_TRUE(GetWindowBitmap(Form->Handle(), Shot.get()));
    for (size_t I = 0; I < std::size(Cases); ++I) {
        SCOPED_TRACE(int(Cases[I].Outer));
        const Integer L = 10 + Integer(I) * 90;
        // The three pixels are the left edge, the top edge and the interior of the panel.
        EXPECT_EQ(Shot->Pixel(L, 30), ColorToRGB(Cases[I].Edge));
        EXPECT_EQ(Shot->Pixel(L + 40, 10), ColorToRGB(Cases[I].Edge));
        EXPECT_EQ(Shot->Pixel(L + 40, 30), TColor(0x00FFFF));
    }

    // BorderStyle is published, and bsSingle makes the window again with a
    // sunken edge that its children align inside.
    TXPanel* P = Panels[0];
    // The property is looked up through type information, which finds it only if it is published.
    const TPropInfo* Prop = GetPropInfo(P, u"BorderStyle");
    ASSERT_NE(Prop, nullptr);
    EXPECT_EQ(P->BorderStyle(), bsNone);
    SetOrdProp(P, Prop, bsSingle);
    EXPECT_EQ(P->BorderStyle(), bsSingle);
    EXPECT_NE(GetWindowLongPtr(P->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    // The client edge takes 2 pixels on each side, so the client is 80 - 4 wide.
    EXPECT_EQ(P->ClientWidth(), 80 - 4);
    P->SetBorderStyle(bsNone);
    EXPECT_EQ(GetWindowLongPtr(P->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    EXPECT_EQ(P->ClientWidth(), 80);
}
