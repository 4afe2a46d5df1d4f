// Anchored layout, bevels, progress bars and what the desktop shows of a
// form beyond its picture: opacity, icon and the monitor it is placed on.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/rtl/Streams.h"
#include "platform/win/WindowDecor.h"
#include <gtest/gtest.h>

using namespace ControlTests;

namespace {

// Each test starts with a 200 x 100 panel at the form's origin. Child adds shapes to it, so every
// anchor distance below is measured inside that panel.
class Anchors : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        // The tests resize the panel, not the form, so only the panel's own children are laid out
        // again.
        Parent = Add<TProbePanel>(Form, { 0, 0, 200, 100 }, 0xC0C0C0);
    }
    // The default rectangle is left, top, right, bottom: a 40 x 20 shape whose right and bottom
    // edges lie 10 pixels inside the 200 x 100 panel. Anchors are set after the shape is placed,
    // so the gaps they keep are taken from that place at the panel's size at the time of the call.
    TProbeShape* Child(TAnchors Which, TRect R = { 150, 70, 190, 90 })
    {
        TProbeShape* C = Add<TProbeShape>(Parent, R, 0x0000FF);
        C->SetAnchors(Which);
        return C;
    }
    TProbePanel* Parent = nullptr;
};

}

TEST_F(Anchors, ChildrenKeepTheirDistanceToTheAnchoredEdges)
{
    struct TCase {
        const char* Name;
        TAnchors Which;
        TRect After; // the parent grown from 200 x 100 to 300 x 160
    };
    // The panel grows by 100 across and 60 down. A right anchor moves the right edge from 190 to
    // 290, and a bottom anchor moves the bottom from 90 to 150. Anchoring both sides of an axis
    // stretches the shape instead of moving it. For "none" the centre (170, 80) becomes (255,
    // 128), and half the 40 x 20 size around it gives 235, 118, 275, 138.
    const TCase Cases[] = {
        { "left top", { akLeft, akTop }, { 150, 70, 190, 90 } },
        { "right bottom", { akRight, akBottom }, { 250, 130, 290, 150 } },
        { "left right", { akLeft, akRight, akTop }, { 150, 70, 290, 90 } },
        { "top bottom", { akLeft, akTop, akBottom }, { 150, 70, 190, 150 } },
        // Centre 170 of 200 stays at 85 %: 255 of 300; 80 of 100 at 128.
        { "none", {}, { 235, 118, 275, 138 } },
    };
    for (const TCase& C : Cases) {
        // The panel is reset before the shape exists, so each case's anchors are taken at 200 x
        // 100 whatever the previous case left.
        Parent->SetBounds(0, 0, 200, 100);
        TProbeShape* Shape = Child(C.Which);
        Parent->SetBounds(0, 0, 300, 160);
        EXPECT_EQ(Shape->BoundsRect(), C.After) << C.Name;
        // Back to the first size: back to the first place, no drift.
        Parent->SetBounds(0, 0, 200, 100);
        EXPECT_EQ(Shape->BoundsRect(), Rect(150, 70, 190, 90)) << C.Name;
        // Freed so that the shapes of earlier cases take no part in the next one.
        Shape->Free();
    }
}

TEST_F(Anchors, APlaceGivenByTheProgramIsWhereTheAnchorsMeasureFrom)
{
    // Anchored 10 from the right edge: at width 260 its left becomes 260 - 10 - 40 = 210.
    TProbeShape* Shape = Child({ akRight, akTop });
    Parent->SetWidth(260);
    EXPECT_EQ(Shape->Left(), 210);
    // Moving it in code makes the new gap the one kept. At width 260 a left of 20 leaves 200 to
    // the right edge, so at width 300 the left is 300 - 200 - 40 = 60.
    Shape->SetLeft(20);
    Parent->SetWidth(300);
    EXPECT_EQ(Shape->Left(), 60);

    // Shrinking below the control's own width leaves it no width, not less.
    TProbeShape* Stretched = Child({ akLeft, akRight }, { 10, 10, 190, 20 });
    // The stretched shape is made while the panel is 300 wide, so its right gap is 110. At width
    // 100 its right edge would fall at -10, left of its left edge at 10, so the width stops at
    // zero.
    Parent->SetWidth(100);
    EXPECT_EQ(Stretched->Width(), 0);

    // An aligned control follows its alignment, whatever its anchors say.
    TProbeShape* Bottom = Child({ akRight, akBottom }, { 0, 0, 10, 12 });
    // alBottom spans the panel's full width and keeps the 12-pixel height at the bottom: 200 - 12
    // = 188.
    Bottom->SetAlign(alBottom);
    Parent->SetBounds(0, 0, 300, 200);
    EXPECT_EQ(Bottom->BoundsRect(), Rect(0, 188, 300, 200));
}

TEST_F(Anchors, ScalingMovesAnAnchoredChildOnceOnly)
{
    TProbeShape* Shape = Child({ akRight, akBottom });
    // ScaleBy(3, 2) multiplies by 3/2. The panel becomes 300 x 150, and the shape 150, 70, 190, 90
    // becomes 225, 105, 285, 135 by scaling alone. Had the anchors also moved it for the panel's
    // growth, it would land further right and down.
    Parent->ScaleBy(3, 2);
    EXPECT_EQ(Parent->BoundsRect(), Rect(0, 0, 300, 150));
    EXPECT_EQ(Shape->BoundsRect(), Rect(225, 105, 285, 135));
    // And its anchors measure from there.
    Parent->SetBounds(0, 0, 310, 150);
    // After scaling the right gap is 300 - 285 = 15, so at width 310 the right edge is 295 and the
    // left is 295 - 60 = 235.
    EXPECT_EQ(Shape->Left(), 235);
}

TEST_F(Anchors, AResizeHandlerMayFreeASibling)
{
    // First stretches with the panel: 40 wide plus the 50 the panel grows gives 90. Second would
    // move with the right edge, but First's OnResize frees it during the same resize.
    TProbeShape* First = Child({ akLeft, akRight });
    TProbeShape* Second = Child({ akRight });
    // FreeAndNil clears the captured Second, which is how the test sees that the free happened.
    // The layout must cope with a sibling that goes away from within the resize.
    First->OnResize = [&](TObject*) { FreeAndNil(Second); };
    Parent->SetWidth(250);
    EXPECT_EQ(Second, nullptr);
    EXPECT_EQ(First->Width(), 90);
}

namespace {

class Bevels : public TFormFixture { };

}

// The bevel covers x 20 to 119 and y 20 to 59. A lowered line is a shadow row over a highlight
// row, and a raised one is the reverse. The bottom line uses the last two rows, 58 and 59, and the
// left and right lines use the outer columns 20 and 119. A box has shadow on two sides and
// highlight on the others, a frame nests a shadow edge and a highlight edge, and a spacer draws
// nothing.
TEST_F(Bevels, LinesAndBoxesDrawShadowAndHighlightWhereTheShapeSays)
{
    // System colours are turned into RGB once, since the pixels read back are compared as plain
    // RGB values.
    const TColor Shadow = ColorToRGB(clBtnShadow), Light = ColorToRGB(clBtnHighlight);
    struct TCase {
        TBevelShape Shape;
        TBevelStyle Style;
        TPoint Where;
        TColor Want;
    };
    // The bevel lies at (20, 20) 100 x 40 on a white form.
    const TCase Cases[] = {
        { bsTopLine, TBevelStyle::bsLowered, { 60, 20 }, Shadow },
        { bsTopLine, TBevelStyle::bsLowered, { 60, 21 }, Light },
        { bsTopLine, TBevelStyle::bsLowered, { 60, 22 }, 0xFFFFFF },
        { bsTopLine, TBevelStyle::bsRaised, { 60, 20 }, Light },
        { bsBottomLine, TBevelStyle::bsLowered, { 60, 58 }, Shadow },
        { bsBottomLine, TBevelStyle::bsLowered, { 60, 59 }, Light },
        { bsLeftLine, TBevelStyle::bsLowered, { 20, 40 }, Shadow },
        { bsRightLine, TBevelStyle::bsRaised, { 119, 40 }, Shadow },
        { bsBox, TBevelStyle::bsLowered, { 20, 40 }, Shadow },
        { bsBox, TBevelStyle::bsLowered, { 119, 40 }, Light },
        { bsBox, TBevelStyle::bsRaised, { 60, 20 }, Light },
        { bsBox, TBevelStyle::bsRaised, { 60, 50 }, 0xFFFFFF },
        { bsFrame, TBevelStyle::bsLowered, { 20, 40 }, Shadow },
        { bsFrame, TBevelStyle::bsLowered, { 21, 40 }, Light },
        { bsSpacer, TBevelStyle::bsLowered, { 20, 20 }, 0xFFFFFF },
    };
    Form->Show();
    // One bevel serves all cases, and only its shape and style change. Pump lets it repaint before
    // the pixel is read.
    TBevel* Bevel = New<TBevel>(Form);
    Bevel->SetBounds(20, 20, 100, 40);
    Bevel->SetParent(Form);
    for (const TCase& C : Cases) {
        Bevel->SetShape(C.Shape);
        Bevel->SetStyle(C.Style);
        Pump();
        EXPECT_EQ(PixelAt(C.Where), C.Want)
            << int(C.Shape) << " " << int(C.Style) << " at " << C.Where.X << "," << C.Where.Y;
    }
}

namespace {

class ProgressBars : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Form->Show();
        // The bar is 202 x 20 at (10, 10) with a one-pixel edge. That leaves an inside 200 pixels
        // wide, from x 11 to 210, with its middle row at y = 20.
        Bar = Add<TProgressBar>(Form, { 10, 10, 212, 30 }, clBtnFace);
        Pump();
    }
    // Fill is recognised by the highlight colour alone.
    bool Filled(TPoint P) { return PixelAt(P) == ColorToRGB(clHighlight); }
    // Whether each pixel of the bar's inside along its middle is filled.
    std::vector<bool> Row()
    {
        // One capture of the whole form's window is read along y = 20, so element 0 is x = 11 and
        // element 199 is x = 210.
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        GetWindowBitmap(Form->Handle(), Bmp.get());
        std::vector<bool> R;
        for (Integer X = 11; X < 211; ++X)
            R.push_back(Bmp->Pixel(X, 20) == ColorToRGB(clHighlight));
        return R;
    }
    static Integer Count(const std::vector<bool>& R) { return Integer(std::count(R.begin(), R.end(), true)); }
    TProgressBar* Bar = nullptr;
};

}

TEST_F(ProgressBars, PositionStaysInTheRangeAndFillsItsShare)
{
    struct TCase {
        Integer Min, Max, Position, WantPosition;
    };
    // Positions outside the range are pulled to the nearer end, and with Min equal to Max only
    // that value is left. The minimum is written as -2147483647 - 1 because the literal 2147483648
    // does not fit an int.
    const TCase Cases[] = {
        { 0, 100, 50, 50 },
        { 0, 100, 150, 100 },
        { 0, 100, -5, 0 },
        { 10, 10, 30, 10 },
        { -2147483647 - 1, 2147483647, 0, 0 },
    };
    for (const TCase& C : Cases) {
        Bar->SetRange(C.Min, C.Max);
        Bar->SetPosition(C.Position);
        EXPECT_EQ(Bar->Position(), C.WantPosition) << C.Min << ".." << C.Max;
    }
    // Steps stop at the ends, even from the far end of the integers.
    Bar->SetRange(-2147483647 - 1, 2147483647);
    Bar->SetPosition(2147483647);
    // Adding the step to a position already at the largest int would overflow, and the position
    // must stay at the top of the range.
    Bar->StepBy(2147483647);
    EXPECT_EQ(Bar->Position(), 2147483647);

    Bar->SetRange(0, 200);
    Bar->SetPosition(100);
    Pump();
    // The inside is 200 pixels wide from x = 11: half of it is filled.
    EXPECT_TRUE(Filled({ 12, 20 }));
    EXPECT_TRUE(Filled({ 110, 20 }));
    // 100 of 0..200 fills inside pixels x 11 to 110, so x = 110 is the last filled one.
    EXPECT_FALSE(Filled({ 111, 20 }));
    // The corner at (10, 10) is the bar's edge, drawn in the shadow colour.
    EXPECT_EQ(PixelAt({ 10, 10 }), ColorToRGB(clBtnShadow));
    SavePicture(Form->Handle(), "progress-bar-half.png");

    // Upright, the bar fills from the bottom.
    Bar->SetBounds(10, 40, 20, 102);
    // SetBounds takes left, top, width and height, so the bar is 20 x 102 at (10, 40), with an
    // inside of 100 rows from y 41 to 140. Half of it, 50 rows from the bottom, is y 91 to 140, so
    // 91 is filled and 89 is not.
    Bar->SetOrientation(pbVertical);
    Pump();
    EXPECT_TRUE(Filled({ 20, 140 }));
    EXPECT_TRUE(Filled({ 20, 91 }));
    EXPECT_FALSE(Filled({ 20, 89 }));
}

TEST_F(ProgressBars, TheMarqueeBlockWalksOnTheClockAndStopsWithTheStyle)
{
    // The block moves one pixel for each 50 ms of the fixture's clock.
    Bar->SetMarqueeInterval(50);
    Bar->SetStyle(pbstMarquee);
    Pump();
    const std::vector<bool> Start = Row();
    // A fifth of the 200-pixel inside, from its start.
    EXPECT_EQ(Count(Start), 40);
    EXPECT_TRUE(Start[0]);

    // At 49 ms the first step is not yet due. At 50 ms the offset is 1, so the block covers inside
    // pixels 1 to 40, leaving element 0 empty and element 40 filled.
    Clock.Advance(49);
    Pump();
    EXPECT_EQ(Bar->MarqueeOffset(), 0);
    Clock.Advance(1);
    Pump();
    EXPECT_EQ(Bar->MarqueeOffset(), 1);
    const std::vector<bool> Moved = Row();
    EXPECT_FALSE(Moved[0]);
    EXPECT_TRUE(Moved[40]);

    // At the far end the block comes back in at the start.
    for (int I = 0; I < 199; ++I) {
        // 199 more steps make 200 in all, which would put the block past the 200-pixel inside.
        // Instead the offset has wrapped below zero, with part of the block back at the start.
        Clock.Advance(50);
        Pump();
    }
    EXPECT_LT(Bar->MarqueeOffset(), 0);
    EXPECT_TRUE(Row()[0]);

    // Hidden, it waits; the normal style stops it and shows the position.
    const Integer Offset = Bar->MarqueeOffset();
    // While the bar is hidden the block does not move; 500 ms would otherwise be ten steps.
    Bar->Hide();
    Clock.Advance(500);
    Pump();
    EXPECT_EQ(Bar->MarqueeOffset(), Offset);
    Bar->Show();
    // The normal style resets the offset, and the bar shows its position, which this test never
    // set, so nothing along the row is filled.
    Bar->SetStyle(pbstNormal);
    Clock.Advance(500);
    Pump();
    EXPECT_EQ(Bar->MarqueeOffset(), 0);
    EXPECT_EQ(Count(Row()), 0);
}

namespace {

class FormLook : public TFormFixture { };

}

TEST_F(FormLook, AlphaBlendMakesTheFormLayeredAtItsValue)
{
    // The value is set before blending is turned on, and it must still be the one used once
    // blending is on.
    Form->SetAlphaBlendValue(128);
    Form->SetAlphaBlend(true);
    Form->Show();
    Pump();
    // The presenter and the layered-window attributes report the same 128.
    EXPECT_EQ(Presenter.Opacity(Form->Handle()), 128);
    Byte Alpha = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(Form->Handle(), nullptr, &Alpha, nullptr));
    EXPECT_EQ(Alpha, 128);
    // A new value given while blending is on reaches the presenter at once, without Pump.
    Form->SetAlphaBlendValue(200);
    EXPECT_EQ(Presenter.Opacity(Form->Handle()), 200);

    // A colour key is not something this desktop can show.
    EXPECT_FALSE(SetLayeredWindowAttributes(Form->Handle(), 0xFF00FF, 0, LWA_COLORKEY));

    Form->SetAlphaBlend(false);
    // With blending off, the window is fully opaque, loses WS_EX_LAYERED and no longer accepts
    // layered attributes.
    EXPECT_EQ(Presenter.Opacity(Form->Handle()), 255);
    EXPECT_FALSE(GetWindowLongPtr(Form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_FALSE(SetLayeredWindowAttributes(Form->Handle(), 0, 10, LWA_ALPHA));

    // Set again on a window made anew.
    Form->SetAlphaBlend(true);
    // 200 is the last value given; it was kept while blending was off.
    Form->SetBorderStyle(bsDialog);
    Pump();
    EXPECT_EQ(Presenter.Opacity(Form->Handle()), 200);
}

TEST_F(FormLook, TheFormsIconReachesTheDesktopWithItsOpacity)
{
    // The test is skipped rather than failed where ImageMagick's convert is not installed.
    if (!Testing::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is missing";
    Testing::TTempFolder Folder("form-icon");
    // A red square with a clear corner, at 16 and 32 pixels.
    ASSERT_EQ(Testing::RunTool({ "convert", "-size", "32x32", "xc:red", "-alpha", "on", "-fill", "none", "-draw",
                                   "color 0,0 point", "-define", "icon:auto-resize=16,32", "x.ico" },
                  Folder.Path())
                  .ExitCode,
        0);
    const auto Data = Testing::ReadFileBytes(Folder / "x.ico");
    TOwnedPtr<TMemoryStream> Stream(MakeOwned<TMemoryStream>());
    Stream->WriteBuffer(Data.data(), Data.size());
    // WriteBuffer leaves the stream at its end, so the position goes back to 0 before the icon
    // reads it.
    Stream->SetPosition(0);
    TOwnedPtr<TIcon> Icon(MakeOwned<TIcon>());
    Icon->LoadFromStream(Stream.get());
    Form->SetIcon(Icon.get());
    Form->Show();
    Pump();
    // The 32-pixel image is the one the presenter holds. Pixels read as 0xAARRGGBB: (10, 10) is
    // opaque red, and the top byte of the cleared corner, its alpha, is 0.
    TPixelBuffer Shown = Presenter.Icon(Form->Handle());
    ASSERT_EQ(Shown.Width(), 32);
    EXPECT_EQ(Shown.Pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(Shown.Pixel(0, 0) >> 24, 0u);

    // Taken away again.
    Form->SetIcon(nullptr);
    // After SetIcon(nullptr) the presenter reports an empty icon, zero pixels wide.
    EXPECT_EQ(Presenter.Icon(Form->Handle()).Width(), 0);
}

TEST_F(FormLook, DefaultMonitorChoosesWhereAFormIsPlaced)
{
    // A is the monitor flagged true and the one dmPrimary picks. Centring uses each monitor's
    // second, shorter rectangle. B's is 1920 x 1160 from x 1280, so a 200 x 100 form centred there
    // starts at (1280 + 860, 530); A's 1280 x 1000 gives (540, 450).
    const TMonitorDesc A { { 0, 0, 1280, 1024 }, { 0, 0, 1280, 1000 }, 96, 96, true, u"A", 0, u"Card" };
    const TMonitorDesc B { { 1280, 0, 3200, 1200 }, { 1280, 0, 3200, 1160 }, 96, 96, false, u"B", 0, u"Card" };
    Presenter.SetMonitors({ A, B });
    // The main form and the active one lie on B.
    Form->SetBounds(1400, 100, 400, 300);
    Form->Show();
    Application->SetMainForm(Form);
    SetForegroundWindow(Form->Handle());
    Pump();

    struct TCase {
        TPosition Position;
        TDefaultMonitor Monitor;
        TRect Want; // a 200 x 100 form designed at (100, 50)
    };
    // poDesigned keeps the designed (100, 50) as an offset into the chosen monitor, which on B is
    // (1380, 50); dmPrimary and dmDesktop leave it at (100, 50). dmDesktop gives the same place as
    // dmPrimary for both positions.
    const TCase Cases[] = {
        { poScreenCenter, dmActiveForm, { 2140, 530, 2340, 630 } },
        { poScreenCenter, dmMainForm, { 2140, 530, 2340, 630 } },
        { poScreenCenter, dmPrimary, { 540, 450, 740, 550 } },
        { poScreenCenter, dmDesktop, { 540, 450, 740, 550 } },
        { poDesigned, dmActiveForm, { 1380, 50, 1580, 150 } },
        { poDesigned, dmPrimary, { 100, 50, 300, 150 } },
        { poDesigned, dmDesktop, { 100, 50, 300, 150 } },
    };
    for (const TCase& C : Cases) {
        TForm* Other = New<TForm>(nullptr);
        Other->SetBounds(100, 50, 200, 100);
        Other->SetPosition(C.Position);
        Other->SetDefaultMonitor(C.Monitor);
        Other->Show();
        EXPECT_EQ(Other->BoundsRect(), C.Want) << int(C.Position) << " " << int(C.Monitor);
        Other->Free();
        // Other is freed, and the foreground goes back to Form so that dmActiveForm measures from
        // B in the next case.
        SetForegroundWindow(Form->Handle());
        Pump();
    }
    // Cleared so the application keeps no main form pointing at the fixture's form after the test.
    Application->SetMainForm(nullptr);
}
