/*
 * Exercises skinned forms through TSkinnedFixture. Each test builds forms with NewForm and skins
 * them with the fixture's Data via Skinned. It then drives them with messages, posted input and
 * the fixture's Clock, and calls Pump so posted work runs before the checks. The checks cover the
 * client size across skinning and unskinning, non-client hit testing, system commands reaching an
 * owning dialog, keeping and restoring window geometry, anchor points, and the region an
 * alpha-style form is cut to over its companion window. Most tests loop over a table of cases,
 * with SCOPED_TRACE naming the case that fails.
 */
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/core/XEngine.Gears.h"
#include "framework/graphics/XExtCtrls.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/rtl/ComponentText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/Metrics.h"
#include "platform/win/WindowTree.h"
#include "platform/win/tests/ModalScript.h"
#include <functional>

using namespace FormsTests;

namespace {

// The fixture adds nothing of its own: Data, Holder, Clock, Presenter, NewForm, Skinned and Pump
// all come from TSkinnedFixture.
class SkinnedForms : public TSkinnedFixture { };

}

TEST_F(SkinnedForms, ApplyingAndRemovingTheSkinKeepsTheClientSize)
{
    struct TCase {
        const char* Name;
        bool CaptionFrame;
        bool AlphaStyle;
    };
    const TCase Cases[] = {
        { "plain", false, false },
        { "caption frame", true, false },
        { "alpha style", false, true },
        { "caption frame and alpha style", true, true },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Set on the shared skin data before the form is made and skinned, so this case's form
        // sees it.
        Data->SetAlphaStyle(C.AlphaStyle);
        TXForm* F = NewForm();
        if (C.CaptionFrame)
            F->Style()->SetCaptionFrameClass(TXCaptionFrame::StaticClass());
        F->ApplySkin();
        // A caption frame takes its height inside the client area, so the expected client height
        // grows by it; with no caption frame the term is 0.
        const Integer Caption = F->CaptionFrame() ? F->CaptionFrame()->Height() : 0;
        EXPECT_EQ(F->ClientHeight(), 200 + Caption);
        EXPECT_EQ(F->ClientWidth(), 300);
        Skinned(F);
        ASSERT_EQ(F->SkinData(), Data);
        EXPECT_EQ(F->BorderStyle(), bsNone);
        EXPECT_EQ(F->ClientWidth(), 300);
        EXPECT_EQ(F->ClientHeight(), 200 + Caption);
        // The skin's borders are 4 left, 5 right, 30 top and 6 bottom, so the plain case gives 300
        // + 9 = 309 by 200 + 36 = 236.
        EXPECT_EQ(F->Width(), 300 + 4 + 5);
        EXPECT_EQ(F->Height(), 200 + Caption + 30 + 6);
        // Only an alpha-style skin makes a companion window.
        EXPECT_EQ(F->Companion() != nullptr, C.AlphaStyle);
        // Dropping the skin data brings back the sizeable border and removes the companion, while
        // the client stays 300 x 200 plus any caption frame.
        F->Style()->SetSkinData(nullptr);
        EXPECT_EQ(F->BorderStyle(), bsSizeable);
        EXPECT_EQ(F->ClientWidth(), 300);
        EXPECT_EQ(F->ClientHeight(), 200 + Caption);
        EXPECT_EQ(F->Companion(), nullptr);
        // Runs what the removal posted before the next case changes Data again.
        Pump();
    }
}

TEST_F(SkinnedForms, SkinHitTestGrid)
{
    TXForm* F = NewForm();
    Skinned(F);
    // The top drag band starts at Fy + 1 and the caption band runs to row 29, so row 30, the first
    // below the 30-pixel top border, is client. A point Fx across at mid height is client as well.
    const Integer Fx = GetSystemMetrics(SM_CXFRAME), Fy = GetSystemMetrics(SM_CYFRAME);
    const Integer W = F->Width(), H = F->Height();
    struct TCase {
        TPoint P;
        LRESULT Code;
    };
    const TCase Cases[] = {
        { { 0, 0 }, HTTOPLEFT },
        { { W - 1, 0 }, HTTOPRIGHT },
        { { 0, H - 1 }, HTBOTTOMLEFT },
        { { W - 1, H - 1 }, HTBOTTOMRIGHT },
        { { 0, H / 2 }, HTLEFT },
        { { W - 1, H / 2 }, HTRIGHT },
        { { W / 2, 0 }, HTTOP },
        { { W / 2, H - 1 }, HTBOTTOM },
        { { W / 2, Fy + 1 }, HTCAPTION },
        { { W / 2, 29 }, HTCAPTION },
        { { W / 2, 30 }, HTCLIENT },
        { { Fx, H / 2 }, HTCLIENT },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.P.X << "," << C.P.Y);
        // WM_NCHITTEST takes screen coordinates packed into the low and high words of the lparam,
        // so each form-relative point is first moved by the form's place.
        const LPARAM Screen = MAKELPARAM(Word(F->Left() + C.P.X), Word(F->Top() + C.P.Y));
        EXPECT_EQ(F->Perform(WM_NCHITTEST, 0, Screen), C.Code);
    }
    // Not sizeable: all of it is client, so only a caption frame drags.
    F->Style()->SetBorderStyle(bsDialog);
    for (const TCase& C : Cases) {
        const LPARAM Screen = MAKELPARAM(Word(F->Left() + C.P.X), Word(F->Top() + C.P.Y));
        EXPECT_EQ(F->Perform(WM_NCHITTEST, 0, Screen), HTCLIENT);
    }
}

TEST_F(SkinnedForms, SystemCloseReachesTheOwningDialog)
{
    // Handled or not, the dialog hears 104 "2" 20 ms later; only an
    // unhandled close runs the class library's close.
    for (bool Handle : { false, true }) {
        SCOPED_TRACE(Handle);
        TXForm* F = NewForm();
        auto* Dialog = New<TProbeDialog>(Holder);
        F->SetOwningDialog(Dialog);
        F->Show();
        // The handler decides per case whether the close counts as handled.
        F->OnSysClose = [&](TObject*, bool& Handled) { Handled = Handle; };
        F->Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
        // An unhandled close runs the library's close and hides the form; a handled one leaves it
        // shown.
        EXPECT_EQ(F->Visible(), Handle);
        // Advancing 19 ms and then 1 more pins the posted command to exactly 20 ms: nothing has
        // arrived at 19.
        Clock.Advance(19);
        Pump();
        EXPECT_TRUE(Dialog->Commands.empty());
        Clock.Advance(1);
        Pump();
        EXPECT_EQ(Dialog->Commands, (std::vector<std::pair<Integer, String>> { { 104, u"2" } }));
    }
    // A dialog that goes is forgotten.
    TXForm* F = NewForm();
    auto* Dialog = New<TProbeDialog>(Holder);
    F->SetOwningDialog(Dialog);
    // Freeing the dialog clears the form's reference to it, so the close that follows has no
    // dialog to post to.
    Dialog->Free();
    EXPECT_EQ(F->OwningDialog(), nullptr);
    F->Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
}

TEST_F(SkinnedForms, SystemCommandHandlersMayFreeTheForm)
{
    for (WPARAM Cmd : { SC_CLOSE, SC_MINIMIZE, SC_MAXIMIZE }) {
        // The form has no owner, so the handler's Free is what releases it.
        auto* F = New<TXForm>(nullptr);
        auto* Dialog = New<TProbeDialog>(Holder);
        F->SetOwningDialog(Dialog);
        TXSysCommandEvent Free = [&](TObject*, bool&) { F->Free(); };
        F->OnSysClose = Free;
        F->OnSysMinimize = Free;
        F->OnSysMaximize = Free;
        // Makes the window so SendMessage has a handle to deliver to.
        F->HandleNeeded();
        SendMessage(F->Handle(), WM_SYSCOMMAND, Cmd, 0);
        // Goes past the 20 ms delay; a form freed by its handler must post nothing to its dialog.
        Clock.Advance(20);
        Pump();
        EXPECT_TRUE(Dialog->Commands.empty());
    }
}

TEST_F(SkinnedForms, KeepFormOnMonitorPerEdge)
{
    // The expected places, worked through. In "right", 900 + 300 = 1200 runs past 1024, so Left
    // becomes 1024 - 300 = 724. In "bottom", Top becomes 740 - 200 = 540. "Oversized" is larger
    // than the work area and goes to (0, 0). "Far away" is clamped to (724, 0) without
    // overflowing.
    TXForm* F = NewForm();
    struct TCase {
        const char* Name;
        TRect Bounds;
        TPoint Expected;
    };
    // The work area is (0, 0)-(1024, 740).
    const TCase Cases[] = {
        { "inside", { 100, 100, 400, 300 }, { 100, 100 } },
        { "right", { 900, 100, 1200, 300 }, { 724, 100 } },
        { "left", { -50, 100, 250, 300 }, { 0, 100 } },
        { "bottom", { 100, 700, 400, 900 }, { 100, 540 } },
        { "top", { 100, -20, 400, 180 }, { 100, 0 } },
        { "oversized", { 300, 300, 1500, 1300 }, { 0, 0 } },
        { "far away", { 2000000000, -2000000000, 2000000300, -1999999800 }, { 724, 0 } },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        F->SetBoundsRect(C.Bounds);
        KeepFormOnMonitor(F, ::Screen->Monitors(0));
        EXPECT_EQ(F->Left(), C.Expected.X);
        EXPECT_EQ(F->Top(), C.Expected.Y);
        // Only the place changes, never the width.
        EXPECT_EQ(F->Width(), C.Bounds.Width());
    }
}

TEST_F(SkinnedForms, RestoreWindow)
{
    struct TCase {
        const char* Name;
        Integer Scaling, DesktopWidth, DesktopHeight;
        TWindowState State;
        Integer Width, Height, Left, Top;
        bool Applies;
        TRect Expected; // the form's client size and place afterwards
        TWindowState ExpectedState;
    };
    // The form starts at (100, 100) with a client of 300 x 200; the screen
    // is 1024 x 768 at 96 DPI, its work area 1024 x 740.
    const TCase Cases[] = {
        { "stored", 96, 1024, 768, wsNormal, 400, 250, 50, 60, true, { 50, 60, 450, 310 }, wsNormal },
        { "other DPI", 120, 1024, 768, wsNormal, 400, 250, 50, 60, false, { 362, 284, 662, 484 }, wsNormal },
        { "smaller desktop", 96, 1280, 1024, wsNormal, 400, 250, 50, 60, false, { 362, 284, 662, 484 }, wsNormal },
        { "other DPI, maximised", 120, 1024, 768, wsMaximized, 0, 0, 0, 0, false, { 362, 284, 662, 484 }, wsMaximized },
        { "zero sizes", 96, 1024, 768, wsNormal, 0, 0, 10, 20, true, { 10, 20, 310, 220 }, wsNormal },
        { "maximised", 96, 1024, 768, wsMaximized, 0, 0, 0, 0, true, { 0, 0, 300, 200 }, wsMaximized },
        { "huge", 96, 1024, 768, wsNormal, 100000, 100000, 2147483000, -2147483000, true, { 0, 0, 1024, 740 },
            wsNormal },
        { "negative", 96, 1024, 768, wsNormal, -5, -5, -100000, 100000, true, { 0, 540, 300, 740 }, wsNormal },
    };
    // Stored geometry applies only when its scaling and desktop size match the screen's 96 DPI and
    // 1024 x 768. Otherwise RestoreWindow returns false and the form is centred on the screen:
    // (1024 - 300) / 2 = 362 and (768 - 200) / 2 = 284. Sizes of 0 or below keep the 300 x 200
    // client, and places are clamped into the 740-high work area. "Negative" has its top of 100000
    // clamped to 740 - 200 = 540, and "huge" ends at (0, 0) with a 1024 x 740 client.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXForm* F = NewForm();
        TOwnedPtr<TXWindowScreenState> State(New<TXWindowScreenState>());
        State->SetScaling(C.Scaling);
        State->SetDesktopWidth(C.DesktopWidth);
        State->SetDesktopHeight(C.DesktopHeight);
        State->SetWindowState(C.State);
        State->SetWidth(C.Width);
        State->SetHeight(C.Height);
        State->SetLeft(C.Left);
        State->SetTop(C.Top);
        // True only when the stored values were used.
        EXPECT_EQ(State->RestoreWindow(F), C.Applies);
        EXPECT_EQ(F->WindowState(), C.ExpectedState);
        // For a maximised form only the state is checked, not its place or size.
        if (C.ExpectedState == wsMaximized)
            continue;
        EXPECT_EQ(F->Left(), C.Expected.Left);
        EXPECT_EQ(F->Top(), C.Expected.Top);
        EXPECT_EQ(F->ClientWidth(), C.Expected.Width());
        EXPECT_EQ(F->ClientHeight(), C.Expected.Height());
    }
    // Nothing without a form.
    TOwnedPtr<TXWindowScreenState> State(New<TXWindowScreenState>());
    // A button is not a form, so there is nothing to restore into.
    auto* Loose = New<TButton>(nullptr);
    EXPECT_FALSE(State->RestoreWindow(Loose));
    Loose->Free();
}

TEST_F(SkinnedForms, StoreWindowRoundTrip)
{
    TXForm* F = NewForm();
    F->SetBounds(40, 50, 333, 222);
    TOwnedPtr<TXWindowScreenState> State(New<TXWindowScreenState>());
    // Records the screen's scaling and desktop size, and the form's client size (not its outer
    // size) along with its place.
    State->StoreWindow(F);
    EXPECT_EQ(State->Scaling(), 96);
    EXPECT_EQ(State->DesktopWidth(), 1024);
    EXPECT_EQ(State->Width(), F->ClientWidth());
    EXPECT_EQ(State->Left(), 40);
    TXForm* G = NewForm();
    // Scaling and desktop match here, so the stored geometry applies and G ends at F's bounds.
    EXPECT_TRUE(State->RestoreWindow(G));
    EXPECT_EQ(G->BoundsRect(), F->BoundsRect());
}

TEST_F(SkinnedForms, AnchorPoint)
{
    struct TCase {
        TPoint Anchor;
        TAnchors Anchors;
        TPoint Expected;
    };
    // The form is 100 wide and 200 high at (100, 100). A right anchor puts its right edge at the
    // point's X, so 300 - 100 = 200. A bottom anchor puts its bottom at the point's Y, so 250 -
    // 200 = 50. A coordinate with no right or bottom anchor keeps the set place.
    const TCase Cases[] = {
        { { 300, 50 }, { akRight }, { 200, 100 } },
        { { 300, 0 }, { akRight }, { 100, 100 } }, // unset: the form's own place
        { { 300, 250 }, { akRight, akBottom }, { 200, 50 } },
        { { 300, 250 }, { akLeft, akTop }, { 100, 100 } },
    };
    for (const TCase& C : Cases) {
        auto* F = New<TXWinForm>(nullptr);
        F->SetBounds(100, 100, 100, 200);
        F->SetPosition(poDesigned);
        F->SetAnchors(C.Anchors);
        F->SetAnchorPoint(C.Anchor);
        F->Show();
        EXPECT_EQ(F->Left(), C.Expected.X);
        EXPECT_EQ(F->Top(), C.Expected.Y);
        // Made with no owner, so it is freed here in each case.
        F->Free();
    }
}

TEST_F(SkinnedForms, AlphaStyleFormsAreCutToARegionOverTheirCompanion)
{
    Data->SetAlphaStyle(true);
    // The companion takes the alpha colour's alpha and colour, the form the skin colour's alpha.
    // colOff and colOn are equal, so the companion's colour is the same either way.
    Data->AlphaColor()->SetAlpha(100);
    Data->AlphaColor()->SetcolOff(0x00102030);
    Data->AlphaColor()->SetcolOn(0x00102030);
    Data->Color()->SetAlpha(230);
    TXForm* F = NewForm();
    auto* Child = Add<ControlTests::TProbePanel>(F, { 20, 20, 120, 80 }, clWhite);
    Child->SetParent(F);
    Skinned(F);
    F->Show();
    Pump();
    ASSERT_NE(F->Companion(), nullptr);
    EXPECT_EQ(F->AlphaBlendValue(), 230);
    EXPECT_EQ(F->Companion()->AlphaBlendValue(), 100);
    EXPECT_EQ(F->Companion()->Color(), TColor(0x00102030));
    EXPECT_TRUE(F->Companion()->Visible());
    EXPECT_EQ(F->Companion()->BoundsRect(), F->BoundsRect());
    // Moving the form moves its companion with it.
    F->SetBounds(150, 120, F->Width(), F->Height());
    EXPECT_EQ(F->Companion()->BoundsRect(), F->BoundsRect());
    // The region: the border strips and the child, moved by the borders.
    std::vector<RECT> Shape;
    // Fails when the window has no region; the skinned alpha-style form has one.
    ASSERT_TRUE(GetWindowShape(F->Handle(), Shape));
    HRGN Expected = CreateRectRgn(0, 0, 0, 0);
    HRGN Got = CreateRectRgn(0, 0, 0, 0);
    // Border strips 4, 30, 5 and 6 wide along the four edges, plus the child's client rect (20,
    // 20)-(120, 80). Moved by the left and top borders, that rect becomes (24, 50)-(124, 110) in
    // window coordinates.
    for (const TRect& R : std::initializer_list<TRect> { { 0, 0, 4, F->Height() }, { 0, 0, F->Width(), 30 },
             { F->Width() - 5, 0, F->Width(), F->Height() }, { 0, F->Height() - 6, F->Width(), F->Height() },
             { 24, 50, 124, 110 } }) {
        HRGN Part = CreateRectRgnIndirect(R);
        CombineRgn(Expected, Expected, Part, RGN_OR);
        DeleteObject(Part);
    }
    GetWindowRgn(F->Handle(), Got);
    EXPECT_TRUE(EqualRgn(Expected, Got));
    DeleteObject(Expected);
    DeleteObject(Got);
    // A point in a cut-out reaches the window below: the companion.
    EXPECT_EQ(WindowFromPoint({ F->Left() + 200, F->Top() + 150 }), F->Companion()->Handle());
    // Window point (30, 60) is client point (26, 30), which lies inside the child.
    EXPECT_EQ(WindowFromPoint({ F->Left() + 30, F->Top() + 60 }), Child->Handle());
    // Without the skin: no region, no companion, opaque.
    F->Style()->SetSkinData(nullptr);
    // Once unskinned, the window has no region left.
    EXPECT_FALSE(GetWindowShape(F->Handle(), Shape));
    EXPECT_EQ(F->Companion(), nullptr);
    EXPECT_EQ(F->AlphaBlendValue(), 255);
    Pump();
}

// The region cut again repaints only what the new shape shows and the old
// one hid: never the border strips it kept nor a child it left alone.
TEST_F(SkinnedForms, ANewRegionRepaintsOnlyWhatItUncovers)
{
    Data->SetAlphaStyle(true);
    TXForm* F = NewForm();
    auto* Kept = Add<ControlTests::TProbePanel>(F, { 20, 20, 120, 80 }, clWhite);
    auto* Toggled = Add<ControlTests::TProbePanel>(F, { 200, 20, 300, 80 }, clWhite);
    Skinned(F);
    F->Show();
    Pump();
    const struct {
        const char* Name;
        bool Shown;
        RECT Uncovered; // client coordinates
    } Steps[] = { { "a child hidden", false, {} }, { "shown again", true, { 200, 20, 300, 80 } },
        { "the same again", true, {} } };
    for (const auto& S : Steps) {
        Toggled->SetVisible(S.Shown);
        Pump();
        // The kept child's paints are counted from here, so only repaints caused by the new region
        // show up.
        const Integer KeptPaints = Kept->Paints;
        // Cuts the region again from the children as they are now.
        F->UpdateWindowRegion();
        RECT Invalid {};
        // GetUpdateRect returns nonzero only for a non-empty invalid area. Hiding a child uncovers
        // nothing, showing it again uncovers its own client rect, and the same shape again
        // uncovers nothing.
        EXPECT_EQ(GetUpdateRect(F->Handle(), &Invalid, false), S.Uncovered != RECT {}) << S.Name;
        EXPECT_EQ(Invalid, S.Uncovered) << S.Name;
        Pump();
        // The kept child lies inside both shapes and is not repainted.
        EXPECT_EQ(Kept->Paints, KeptPaints) << S.Name;
    }
    // What the companion showed through the cut-out is the form's again.
    EXPECT_EQ(WindowFromPoint({ F->Left() + 4 + 250, F->Top() + 30 + 50 }), Toggled->Handle());
}

// Each step of a drag of the border cuts the region again: a child moved,
// resized, hidden, shown or reshaped (its own children moved) between two
// steps is where it is now in the new region.
TEST_F(SkinnedForms, ADraggedRegionFollowsEveryChangeOfTheChildren)
{
    Data->SetAlphaStyle(true);
    TXForm* F = NewForm();
    auto* Moved = Add<ControlTests::TProbePanel>(F, { 20, 20, 120, 80 }, clWhite);
    auto* Toggled = Add<ControlTests::TProbePanel>(F, { 200, 20, 260, 80 }, clWhite);
    // This local Holder hides the fixture's Holder for the rest of the test.
    auto* Holder = Add<TXSkinPanel>(F, { 20, 100, 200, 180 }, clWhite);
    // With rgnControls the panel adds its controls' rects to the region, not its own, which is why
    // the expected parts hold Inner but not Holder.
    Holder->SetRgnType(rgnControls);
    auto* Inner = Add<ControlTests::TProbePanel>(Holder, { 10, 10, 50, 40 }, clWhite);
    // Moved by every step of the drag.
    auto* Anchored = Add<ControlTests::TProbePanel>(F, { 280, 20, 300, 60 }, clWhite);
    // Anchored to the right, it moves 3 pixels on every step as the form widens.
    Anchored->SetAnchors(TAnchors { akTop, akRight });
    Skinned(F);
    F->Show();
    Pump();
    const struct {
        const char* Name;
        std::function<void()> Change;
    } Steps[] = {
        { "the border alone", [] {} },
        // The anchored child alone moves again: the others' region serves.
        { "the border alone again", [] {} },
        { "a child moved", [&] { Moved->SetLeft(Moved->Left() + 10); } },
        { "a child resized", [&] { Moved->SetWidth(Moved->Width() - 30); } },
        { "a child hidden", [&] { Toggled->SetVisible(false); } },
        { "the border alone, the child hidden", [] {} },
        { "shown again", [&] { Toggled->SetVisible(true); } },
        { "a child reshaped", [&] { Inner->SetBounds(60, 30, 80, 20); } },
        { "the border alone, the child reshaped", [] {} },
        { "the border alone, the child reshaped, again", [] {} },
        { "a child moved after the anchored one alone", [&] { Moved->SetTop(Moved->Top() + 5); } },
    };
    for (const auto& S : Steps) {
        S.Change();
        // Each step widens the form by 3 and deepens it by 2, like one step of a border drag.
        F->SetBounds(F->Left(), F->Top(), F->Width() + 3, F->Height() + 2);
        // The border strips, and each child shown moved by the borders.
        const Integer W = F->Width(), H = F->Height();
        // Border strips: 4 left, 30 top, 5 right and 6 bottom.
        std::vector<TRect> Parts { { 0, 0, 4, H }, { 0, 0, W, 30 }, { W - 5, 0, W, H }, { 0, H - 6, W, H } };
        for (TControl* C :
            { static_cast<TControl*>(Moved), static_cast<TControl*>(Toggled), static_cast<TControl*>(Anchored) })
            if (C->Visible())
                Parts.push_back(
                    { C->Left() + 4, C->Top() + 30, C->Left() + C->Width() + 4, C->Top() + C->Height() + 30 });
        // Inner is nested, so its window coordinates add Holder's offset; at the start that is 20
        // + 10 + 4 = 34 across and 100 + 10 + 30 = 140 down.
        const Integer X = Holder->Left() + Inner->Left() + 4, Y = Holder->Top() + Inner->Top() + 30;
        Parts.push_back({ X, Y, X + Inner->Width(), Y + Inner->Height() });
        HRGN Expected = CreateRectRgn(0, 0, 0, 0);
        for (const TRect& R : Parts) {
            HRGN Part = CreateRectRgnIndirect(R);
            CombineRgn(Expected, Expected, Part, RGN_OR);
            DeleteObject(Part);
        }
        HRGN Got = CreateRectRgn(0, 0, 0, 0);
        GetWindowRgn(F->Handle(), Got);
        EXPECT_TRUE(EqualRgn(Expected, Got)) << S.Name;
        DeleteObject(Expected);
        DeleteObject(Got);
        Pump();
    }
}

// A form over its companion, made active again in each way a user meets:
// shown, at a modal box's end, by a click after another window was active,
// by the window manager's focus-in, hidden and shown again, minimized and
// restored, made again, moved to a second monitor. Each time the form's
// own pixels (a child at its centre) find the form, not the companion
// beneath it, which would swallow the presses.
TEST_F(SkinnedForms, AFormStaysAboveItsCompanionOnEveryActivation)
{
    Data->SetAlphaStyle(true);
    TXForm* F = NewForm();
    Add<ControlTests::TProbePanel>(F, { 100, 60, 200, 140 }, clWhite);
    Skinned(F);
    TXForm* Other = NewForm();
    Other->SetBounds(600, 100, 200, 150);
    // The screen point at the form's centre. With the skinned outer size of 309 x 236 it is client
    // point (150, 88), inside the child at (100, 60)-(200, 140).
    auto Centre = [&] { return POINT { F->Left() + F->Width() / 2, F->Top() + F->Height() / 2 }; };
    // Posts a window manager minimize for the form (Down true) or a restore (Down false), then
    // runs it.
    auto Minimized = [&](bool Down) {
        TInputEvent Ev = TInputEvent::WindowEvent(TInputEvent::Minimized, F->Handle());
        Ev.Down = Down;
        PostInput(Ev);
        Pump();
    };
    auto OtherActive = [&] {
        Other->Show();
        SetActiveWindow(Other->Handle());
        Pump();
        // The steps that use this rely on the form having lost the activation first.
        ASSERT_EQ(GetActiveWindow(), Other->Handle());
    };
    const struct {
        const char* Name;
        std::function<void()> Step;
        // Cleared for a step that brings the form to the front without activating it, which skips
        // the active-window check.
        bool Activates = true;
    } Steps[] = {
        { "shown", [&] { F->Show(); } },
        { "after a modal box",
            [&] {
                TXForm* Box = NewForm();
                Box->SetBounds(150, 150, 200, 100);
                Testing::TModalScript Player;
                // The script ends the modal box with mrOk so ShowModal returns.
                Player.Start({ [&] { Box->SetModalResult(mrOk); } });
                Box->ShowModal();
                EXPECT_TRUE(Player.Done());
            } },
        { "clicked after another window was active",
            [&] {
                OtherActive();
                PostInput(TInputEvent::ButtonEvent(Centre(), mbiLeft, true));
                PostInput(TInputEvent::ButtonEvent(Centre(), mbiLeft, false));
            } },
        { "the window manager's focus-in after another window was active",
            [&] {
                OtherActive();
                PostInput(TInputEvent::WindowEvent(TInputEvent::Activate, F->Handle()));
            } },
        { "hidden and shown",
            [&] {
                F->Hide();
                Pump();
                F->Show();
            } },
        { "brought to the front without activation",
            [&] {
                OtherActive();
                SetWindowPos(F->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            },
            false },
        { "minimized by the window manager and restored",
            [&] {
                Minimized(true);
                ASSERT_TRUE(IsIconic(F->Handle()));
                // No backdrop stands alone where the form was.
                EXPECT_FALSE(F->Companion()->Visible());
                // The window at the form's centre, once the form is minimized, is not the
                // companion.
                EXPECT_NE(GetAncestor(WindowFromPoint(Centre()), GA_ROOT), F->Companion()->Handle());
                Minimized(false);
            } },
        { "made again to stay on top and back",
            [&] {
                F->SetFormStyle(fsStayOnTop);
                Pump();
                F->SetFormStyle(fsNormal);
            } },
        { "moved to a second monitor once another window was active",
            [&] {
                // Adds a second monitor to the right of the first, starting at x 1024; the form is
                // then moved 100 pixels into it.
                Presenter.SetMonitors({ { { 0, 0, 1024, 768 }, { 0, 0, 1024, 740 }, 96, 96, true },
                    { { 1024, 0, 2048, 768 }, { 1024, 0, 2048, 740 }, 96, 96, false } });
                OtherActive();
                F->SetBounds(1124, 100, F->Width(), F->Height());
                SetForegroundWindow(F->Handle());
            } },
    };
    for (const auto& S : Steps) {
        SCOPED_TRACE(S.Name);
        S.Step();
        Pump();
        ASSERT_NE(F->Companion(), nullptr);
        EXPECT_TRUE(F->Companion()->Visible());
        if (S.Activates)
            EXPECT_EQ(GetActiveWindow(), F->Handle());
        // WindowFromPoint finds the child, so its root window is what gets compared.
        EXPECT_EQ(GetAncestor(WindowFromPoint(Centre()), GA_ROOT), F->Handle());
        EXPECT_EQ(F->Companion()->BoundsRect(), F->BoundsRect());
        // The companion lies right beneath: off the form's region its
        // pixels are the backdrop.
        EXPECT_EQ(GetWindow(F->Handle(), GW_HWNDNEXT), F->Companion()->Handle());
    }
}

TEST_F(SkinnedForms, HostileStoredGeometryStaysInsideTheDesktopWithoutALargeAllocation)
{
    // Reruns this test in a child process with the variable set, so the memory budget measures
    // that process alone; the parent only checks the exit code and shows the child's output.
    if (!std::getenv("X_TEST_HOSTILE_GEOMETRY")) {
        const Testing::TToolResult Child = Testing::RunThisTestWith({ "X_TEST_HOSTILE_GEOMETRY=1" });
        EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
        return;
    }
    // The first form shown pays for fonts and the like.
    TXForm* F = NewForm();
    F->Show();
    Pump();
    // 64 << 20 bytes is 64 MiB, the most the peak may grow from here.
    const Testing::TMemoryBudget Budget(64 << 20);
    const TRect Work = ::Screen->Monitors(0)->WorkareaRect();
    struct TCase {
        Integer Width, Height, Left, Top;
    };
    // Sizes far above the desktop and up to the largest Integer, places near the Integer limits,
    // and negative sizes.
    const TCase Cases[] = { { 100000, 100000, 2147483000, -2147483000 }, { 2147483647, 2147483647, 0, 0 },
        { -2147483647, -5, -100000, 100000 } };
    for (const TCase& C : Cases) {
        TOwnedPtr<TXWindowScreenState> State(New<TXWindowScreenState>());
        State->SetScaling(96);
        State->SetDesktopWidth(1024);
        State->SetDesktopHeight(768);
        State->SetWidth(C.Width);
        State->SetHeight(C.Height);
        State->SetLeft(C.Left);
        State->SetTop(C.Top);
        State->RestoreWindow(F);
        // Paints at the restored geometry, so any allocation made for that paint counts against
        // the budget.
        F->Invalidate();
        Pump();
        // The whole outer rect must stay inside the work area, not just its corner.
        EXPECT_GE(F->Left(), Work.Left);
        EXPECT_GE(F->Top(), Work.Top);
        EXPECT_LE(F->Left() + F->Width(), Work.Right);
        EXPECT_LE(F->Top() + F->Height(), Work.Bottom);
    }
    EXPECT_LT(Budget.PeakGrowth(), size_t(64) << 20);
}

namespace {

// A skin component that counts its applications.
class TCountedSkinComponent : public TXSkinComponent {
    X_CLASS_TEMPLATE(TCountedSkinComponent, TXSkinComponent, u"TXFormsTestCountedSkinComponent")
public:
    Integer Applied = 0;
    // Counts the call and applies nothing.
    void ApplySkin() override { ++Applied; }
};

// A panel that counts the skin-changed messages it hears.
class TSkinListener : public TPanel {
    X_CLASS_TEMPLATE(TSkinListener, TPanel, u"TXFormsTestSkinListener")
public:
    Integer Heard = 0;
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == XM_SKINCHANGED)
            ++Heard;
        // Counted, then handled as any panel would handle it.
        TPanel::WndProc(Message);
    }
};

}

TEST_F(SkinnedForms, AControlPlacedOnASkinnedFormTakesTheSkin)
{
    TXForm* F = NewForm();
    Skinned(F);
    // A frame: its own skin components apply again and its controls hear
    // of it; the frame itself is not told twice.
    auto* Frame = New<TFrame>(nullptr);
    // Owned by the frame, so it is among the frame's own skin components.
    auto* Own = New<TCountedSkinComponent>(Frame);
    auto* Inner = New<TSkinListener>(Frame);
    Inner->SetParent(Frame);
    // Owned by F, but with no parent until its case.
    auto* Plain = New<TSkinListener>(F);
    struct TCase {
        const char* Name;
        TControl* Control;
        Integer Applied, InnerHeard, PlainHeard;
    };
    const TCase Cases[] = {
        { "frame", Frame, 1, 1, 0 },
        { "plain control", Plain, 1, 1, 1 },
    };
    // The cases run in order and the counts accumulate: placing the plain control leaves the
    // frame's counts at 1 and gives the plain control its single message.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Parenting onto the skinned form is what passes the skin on.
        C.Control->SetParent(F);
        EXPECT_EQ(Own->Applied, C.Applied);
        EXPECT_EQ(Inner->Heard, C.InnerHeard);
        EXPECT_EQ(Plain->Heard, C.PlainHeard);
    }
    // Taking a control away tells nobody.
    Plain->SetParent(nullptr);
    Frame->SetParent(nullptr);
    EXPECT_EQ(Own->Applied, 1);
    EXPECT_EQ(Inner->Heard, 1);
    EXPECT_EQ(Plain->Heard, 1);
    // The frame has no owner, so it is freed here; Plain is owned by F.
    Frame->Free();
}

TEST_F(SkinnedForms, ALoadedFormKeepsTheSharedFont)
{
    auto* W = New<TXWinForm>(nullptr);
    // As a resource that stored a font of its own would leave it.
    W->Font()->SetName(u"Serif");
    W->Font()->SetSize(23);
    // The text names the class but stores no font; after loading, the font is the shared one, not
    // the Serif 23 set before.
    ReadComponentFromText(u"object Loaded: TXWinForm\r\nend\r\n", W);
    EXPECT_EQ(Testing::U8(W->Font()->Name()), Testing::U8(SharedFonts(0)->Name()));
    EXPECT_EQ(W->Font()->Size(), SharedFonts(0)->Size());
    W->Free();
}
