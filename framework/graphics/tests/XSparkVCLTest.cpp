/*
 * Tests the XSpark VCL layer on a form fixture: the notifications graphic and windowed controls
 * send, hit testing and caption dragging, the IXControl interface, placing helpers,
 * create-parameter helpers, shared fonts and objects, colour shading and form options. TRecorder
 * subscribes to every aspect of an observable and stores, in step, the aspect class name and the
 * sender of each notification. Its Then hook runs inside a notification. TCaptionStrip is a
 * focusable windowed control whose HitTest marks the rows above 20 as caption, which the drag and
 * focus tests rely on. Tests that change the screen DPI or make system parameters fail rebuild the
 * shared fonts afterwards, so later tests see the normal set.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/graphics/XSpark.Forms.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/win/Metrics.h"

using namespace ControlTests;

namespace {

// Records the notifications of a control: the aspect's class name and
// the sender.
class TRecorder : public TObject {
    X_CLASS_TEMPLATE(TRecorder, TObject, u"TXSparkVCLRecorder")
public:
    std::vector<String> Seen;
    std::vector<TObject*> Senders;
    std::function<void()> Then;
    void Notified(IXNotification* N)
    {
        Seen.push_back(N->GetAspect()->ClassType()->Name);
        Senders.push_back(N->GetSender());
        if (Then)
            Then();
    }
    void Listen(IXObservable* Observable)
    {
        Observable->SubscribeAll(TXNotificationHandler::Of<&TRecorder::Notified>(this));
    }
};

// A windowed control whose top 20 rows are its caption.
class TCaptionStrip : public TXCustomControl {
    X_CLASS_TEMPLATE(TCaptionStrip, TXCustomControl, u"TCaptionStrip")
public:
    void Create(TComponent* AOwner) override
    {
        inherited::Create(AOwner);
        SetTabStop(true);
    }
    // Client rows 0 to 19 are caption: (50, 5) gives HTCAPTION and (50, 50) gives HTCLIENT.
    LRESULT HitTest(TPoint P) override { return P.Y < 20 ? HTCAPTION : HTCLIENT; }

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ClientRect());
    }
};

class XSparkControls : public TFormFixture {
protected:
    // A fresh recorder for each test, freed with the fixture.
    TOwnedPtr<TRecorder> Rec { New<TRecorder>() };
};

TEST_F(XSparkControls, AGraphicControlTellsMovedBeforeSizeChangedAndRaisesItsEvents)
{
    auto* G = New<TXGraphicControl>(Form);
    G->SetParent(Form);
    G->SetBounds(10, 10, 50, 50);
    // Listening starts after the first placement, so that placement is not recorded.
    Rec->Listen(G);
    std::vector<std::string> Events;
    G->OnMoved = [&](TObject*) { Events.push_back("moved"); };
    G->OnSized = [&](TObject*) { Events.push_back("sized"); };

    // Only Left changes, from 10 to 20, so only a move is reported.
    G->SetBounds(20, 10, 50, 50);
    EXPECT_EQ(Rec->Seen, (std::vector<String> { u"TXMovedAspect" }));
    // Only Width changes here, which gives a size change alone; the next call changes both and
    // reports the move before the size.
    G->SetBounds(20, 10, 60, 50);
    G->SetBounds(30, 40, 70, 80);
    G->SetBounds(30, 40, 70, 80); // no change, no news
    EXPECT_EQ(Rec->Seen,
        (std::vector<String> { u"TXMovedAspect", u"TXSizeChangedAspect", u"TXMovedAspect", u"TXSizeChangedAspect" }));
    EXPECT_EQ(Events, (std::vector<std::string> { "moved", "sized", "moved", "sized" }));
    // Every notification names the graphic control itself as sender.
    for (TObject* Sender : Rec->Senders)
        EXPECT_EQ(Sender, G);
}

TEST_F(XSparkControls, AMovedHandlerMayFreeTheGraphicControl)
{
    auto* G = New<TXGraphicControl>(Form);
    G->SetParent(Form);
    bool Sized = false;
    G->OnMoved = [&](TObject*) { G->Free(); };
    G->OnSized = [&](TObject*) { Sized = true; };
    // Both position and size change from the defaults, so both events are due; freeing the control
    // in OnMoved must stop OnSized and remove the control from the form.
    G->SetBounds(5, 5, 40, 40);
    EXPECT_FALSE(Sized);
    EXPECT_EQ(Form->ControlCount(), 0);
}

TEST_F(XSparkControls, AWindowedControlTellsNeitherMoveNorSizeButFocusLeaving)
{
    auto* A = New<TCaptionStrip>(Form);
    A->SetParent(Form);
    A->SetBounds(10, 10, 100, 80);
    auto* B = New<TCaptionStrip>(Form);
    B->SetParent(Form);
    B->SetBounds(150, 10, 100, 80);
    Form->Show();
    Pump();
    // Listening begins after the form is shown and pumped, so creation and the first layout are
    // not recorded.
    Rec->Listen(A);
    A->SetBounds(20, 20, 120, 90);
    // A windowed control reports neither a move nor a size change, unlike a graphic control.
    EXPECT_TRUE(Rec->Seen.empty());

    A->SetFocus();
    Pump();
    // Gaining focus sends nothing.
    EXPECT_TRUE(Rec->Seen.empty());
    // Moving focus to B makes A, the control that lost focus, send the focus change as its sender.
    B->SetFocus();
    Pump();
    EXPECT_EQ(Rec->Seen, (std::vector<String> { u"TXFocusChangedAspect" }));
    EXPECT_EQ(Rec->Senders, (std::vector<TObject*> { A }));
}

TEST_F(XSparkControls, HitTestAnswersNCHitTestAndACaptionPressMovesTheForm)
{
    auto* Strip = New<TCaptionStrip>(Form);
    Strip->SetParent(Form);
    Strip->SetBounds(10, 10, 200, 100);
    Form->Show();
    Pump();
    auto HitAt = [&](TPoint P) {
        const TPoint S = Strip->ClientToScreen(P);
        // The point is sent in screen coordinates, each cut to 16 bits and packed into the LPARAM
        // as WM_NCHITTEST expects.
        return SendMessage(Strip->Handle(), WM_NCHITTEST, 0, MAKELPARAM(Word(S.X), Word(S.Y)));
    };
    EXPECT_EQ(HitAt({ 50, 5 }), HTCAPTION);
    EXPECT_EQ(HitAt({ 50, 50 }), HTCLIENT);

    // Without DragsParentForm a caption press stays with the control.
    Press({ 60, 15 }, true);
    Press({ 60, 15 }, false);
    // An empty request list means the form was never asked to start a drag.
    EXPECT_TRUE(Presenter.MoveSizeRequests().empty());

    Strip->SetDragsParentForm(true);
    Clock.Advance(1000); // no double click
    Press({ 60, 15 }, true);
    Press({ 60, 15 }, false);
    // Exactly one request is expected: for the form's window, with the caption hit code and the
    // press point in screen coordinates.
    const auto Requests = Presenter.MoveSizeRequests();
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Wnd, Form->Handle());
    EXPECT_EQ(Requests[0].HitCode, HTCAPTION);
    const TPoint S = Screen({ 60, 15 });
    EXPECT_EQ(Requests[0].Point.x, S.X);
    EXPECT_EQ(Requests[0].Point.y, S.Y);

    // A client press is a client press.
    Clock.Advance(1000);
    // (60, 80) lies below row 20, so HitTest answers client and no new request appears.
    Press({ 60, 80 }, true);
    Press({ 60, 80 }, false);
    EXPECT_EQ(Presenter.MoveSizeRequests().size(), 1u);
}

TEST_F(XSparkControls, TheControlInterfacePlacesShowsAndScales)
{
    auto* C = New<TXCustomControl>(Form);
    // Supports yields an empty pointer if the control lacks the interface, which ASSERT_TRUE
    // checks before the pointer is used.
    IPtr<IXControl<TWinControl>> I = Supports<IXControl<TWinControl>>(C);
    ASSERT_TRUE(I);
    // The interface's observable is the control's skin.
    EXPECT_EQ(I->GetObservable(), C->ControlSkin());
    C->SetVisible(false);
    C->SetAlign(alTop);
    // Placing sets the parent and makes the control visible; alNone keeps the alignment already
    // set.
    I->PlaceInto(Form, alNone);
    EXPECT_EQ(C->Parent(), Form);
    EXPECT_EQ(C->Align(), alTop); // alNone keeps it
    EXPECT_TRUE(I->GetVisible());
    I->PlaceInto(Form, alClient);
    EXPECT_EQ(C->Align(), alClient);
    I->Hide();
    EXPECT_FALSE(C->Visible());

    auto* G = New<TXGraphicControl>(Form);
    G->SetBounds(10, 20, 30, 40);
    IPtr<IXControl<TWinControl>> GI = Supports<IXControl<TWinControl>>(G);
    ASSERT_TRUE(GI);
    // Bounds read Left, Top, Right, Bottom: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(GI->GetControlBounds(), (TRect { 10, 20, 40, 60 }));
    GI->SetControlBounds({ 1, 2, 11, 12 });
    EXPECT_EQ(G->BoundsRect(), (TRect { 1, 2, 11, 12 }));
    ::Screen->SetPixelsPerInch(144);
    // Scaling from 96 to 144 DPI turns 10 into 10 × 144 / 96 = 15 on both sides. The DPI is
    // restored before the checks so later tests are unaffected.
    GI->ScaleToScreen();
    ::Screen->SetPixelsPerInch(96);
    EXPECT_EQ(G->Width(), 15);
    EXPECT_EQ(G->Height(), 15);
}

TEST_F(XSparkControls, PlacingRoutines)
{
    auto* C = New<TXCustomControl>(Form);
    C->SetBounds(7, 7, 100, 40);
    // Horizontally (300 - 100) / 2 = 100. The area is only 20 high, less than 40, and the top
    // comes out 0 rather than negative.
    CenterControlInArea(C, 300, 20);
    EXPECT_EQ(C->BoundsRect(), (TRect { 100, 0, 200, 40 }));
    // 50 is narrower than 100, which gives left 0, and (41 - 40) / 2 rounds down to 0.
    CenterControlInArea(C, 50, 41);
    EXPECT_EQ(C->BoundsRect(), (TRect { 0, 0, 100, 40 }));
    SizeControlToScreen(C);
    // The control takes the full screen size, 1920 by 1080 here.
    EXPECT_EQ(C->BoundsRect(), (TRect { 0, 0, 1920, 1080 }));

    C->SetParent(Form);
    auto* G = New<TXGraphicControl>(C);
    G->SetParent(C);
    // FindParentForm walks parents up to the form and returns a form itself; a non-control or
    // nullptr gives nullptr.
    EXPECT_EQ(FindParentForm(G), Form);
    EXPECT_EQ(FindParentForm(C), Form);
    EXPECT_EQ(FindParentForm(Form), Form);
    EXPECT_EQ(FindParentForm(Application), nullptr);
    EXPECT_EQ(FindParentForm(nullptr), nullptr);
    TOwnedPtr<TComponent> Orphan(New<TComponent>(nullptr));
    // A component without an owner has no owner form.
    EXPECT_EQ(FindOwnerForm(Orphan.get()), nullptr);
    auto* Plain = New<TComponent>(C);
    EXPECT_EQ(FindOwnerForm(Plain), Form); // its owner C lives on the form

    // The two styles are set oppositely: a parent background means not opaque, and the reverse.
    SetParentBackground(C, true);
    EXPECT_TRUE(C->ControlStyle().Contains(csParentBackground));
    EXPECT_FALSE(C->ControlStyle().Contains(csOpaque));
    SetParentBackground(C, false);
    EXPECT_FALSE(C->ControlStyle().Contains(csParentBackground));
    EXPECT_TRUE(C->ControlStyle().Contains(csOpaque));
}

TEST_F(XSparkControls, SetChildrenBoolPropertySetsTheChildrenNotDeeper)
{
    auto* Group = New<TXCustomControl>(Form);
    Group->SetParent(Form);
    auto* Graphic = New<TXGraphicControl>(Form);
    Graphic->SetParent(Group);
    auto* Inner = New<TXCustomControl>(Form);
    Inner->SetParent(Group);
    auto* Deeper = New<TXGraphicControl>(Form);
    Deeper->SetParent(Inner);
    const struct {
        const char16_t* Name;
        bool Value;
        bool Group, Graphic, Inner, Deeper; // ParentFont afterwards
    } Cases[] = {
        { u"ParentFont", false, true, false, false, true },
        { u"ParentFont", true, true, true, true, true },
        { u"NoSuchProperty", false, true, true, true, true },
    };
    // Each case builds on the state the last one left. Group and Deeper are never changed, so they
    // stay true, and the unknown name changes nothing.
    for (const auto& C : Cases) {
        SetChildrenBoolProperty(Group, C.Name, C.Value);
        EXPECT_EQ(Group->ParentFont(), C.Group);
        EXPECT_EQ(Graphic->ParentFont(), C.Graphic);
        EXPECT_EQ(Inner->ParentFont(), C.Inner);
        EXPECT_EQ(Deeper->ParentFont(), C.Deeper);
    }
    // Graphic, a direct child, gains ShowHint; Deeper, a grandchild, does not.
    SetChildrenBoolProperty(Group, u"ShowHint", true);
    EXPECT_TRUE(Graphic->ShowHint());
    EXPECT_FALSE(Deeper->ShowHint());
    SetChildrenBoolProperty(nullptr, u"ParentFont", false); // nothing to set
}

TEST(XSparkParams, PopupAndTransparentParameters)
{
    TCreateParams P;
    P.Style = WS_CHILD | WS_VISIBLE;
    P.ExStyle = WS_EX_TRANSPARENT;
    P.WindowClass.style = CS_DBLCLKS;
    // Style and ExStyle are replaced outright, which drops WS_CHILD, WS_VISIBLE and
    // WS_EX_TRANSPARENT; the class style keeps CS_DBLCLKS and gains two bits.
    SetPopupWindowParams(P);
    EXPECT_EQ(P.Style, WS_POPUP | WS_CLIPSIBLINGS);
    EXPECT_EQ(P.ExStyle, WS_EX_TOOLWINDOW);
    EXPECT_EQ(P.WindowClass.style, CS_DBLCLKS | CS_SAVEBITS | CS_DROPSHADOW);
    // On adds WS_EX_TRANSPARENT to ExStyle and both redraw bits to the class style.
    SetTransparentParams(P, true);
    EXPECT_EQ(P.ExStyle, WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT);
    EXPECT_EQ(P.WindowClass.style & (CS_VREDRAW | CS_HREDRAW), CS_VREDRAW | CS_HREDRAW);
    SetTransparentParams(P, false);
    EXPECT_EQ(P.WindowClass.style & (CS_VREDRAW | CS_HREDRAW), 0u);
    EXPECT_EQ(P.ExStyle, WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT); // off clears only the class styles
}

struct TFontRow {
    String Name;
    Integer Size;
    TFontStyles Style;
    TColor Color;
};

// Copies each shared font's name, size, style and colour into plain rows, so the values survive a
// rebuild of the fonts.
std::vector<TFontRow> SharedFontRows()
{
    std::vector<TFontRow> Rows;
    for (Integer I = 0; I < SharedFontCount; ++I) {
        TFont* F = SharedFonts(I);
        Rows.push_back({ F->Name(), F->Size(), F->Style(), F->Color() });
    }
    return Rows;
}

TEST(SharedFonts, TenFontsFromTheMessageAndCaptionFontsWithTheirChanges)
{
    InitSharedFonts();
    const auto Rows = SharedFontRows();
    const TFontStyles Bold = StyleBit(fsBold), Under = StyleBit(fsUnderline);
    // The first font's colour is the reference for every font expected to share it.
    const TColor Text = Rows[0].Color;
    EXPECT_EQ(Rows[0].Name, u"DejaVu Sans");
    EXPECT_EQ(Rows[0].Size, 9);
    // Fonts 3 and 4 are bold, 7 is underlined, and 5 to 7 have their own colours. Only fonts 1, 2,
    // 4 and 5 have a size other than 9.
    const TFontRow Expected[] = { { u"DejaVu Sans", 9, 0, Text }, { u"DejaVu Sans", 8, 0, Text },
        { u"DejaVu Sans", 10, 0, Text }, { u"DejaVu Sans", 9, Bold, Text }, { u"DejaVu Sans", 10, Bold, Text },
        { u"DejaVu Sans", 12, 0, clHotLight }, { u"DejaVu Sans", 9, 0, 0xCC6600 },
        { u"DejaVu Sans", 9, Under, 0xFF9933 }, { u"DejaVu Sans", 9, 0, Text }, { u"DejaVu Sans", 9, 0, Text } };
    for (Integer I = 0; I < SharedFontCount; ++I) {
        EXPECT_EQ(Rows[I].Name, Expected[I].Name) << I;
        EXPECT_EQ(Rows[I].Size, Expected[I].Size) << I;
        EXPECT_EQ(Rows[I].Style, Expected[I].Style) << I;
        EXPECT_EQ(Rows[I].Color, Expected[I].Color) << I;
    }
}

TEST(SharedFonts, WithoutTheMetricsAllTenStartFromTheDefaultFont)
{
    // System metrics fail only for this build. The rows are copied, then the fonts are rebuilt
    // normally so later tests are unaffected.
    SetSystemParametersFailing(true);
    InitSharedFonts();
    SetSystemParametersFailing(false);
    const auto Rows = SharedFontRows();
    InitSharedFonts();
    TOwnedPtr<TFont> Default(New<TFont>());
    const Integer Size = Default->Size();
    // Sizes follow the default font, except fonts 2 and 4, which stay at 10: a default of 8 would
    // give 8, 7, 10, 8, 10, 11, 8, 8, 8, 8.
    const Integer Sizes[] = { Size, Size - 1, 10, Size, 10, Size + 3, Size, Size, Size, Size };
    for (Integer I = 0; I < SharedFontCount; ++I) {
        EXPECT_EQ(Rows[I].Name, Default->Name()) << I;
        EXPECT_EQ(Rows[I].Size, Sizes[I]) << I;
    }
    EXPECT_EQ(Rows[9].Color, Default->Color());
    EXPECT_EQ(Rows[3].Style, StyleBit(fsBold));
}

TEST(SharedFonts, TheTenPointFontsGrowWithTheScreensDpi)
{
    const struct {
        Integer Dpi, Height;
    } Cases[] = { { 96, -13 }, { 120, -17 }, { 144, -20 } };
    for (const auto& Case : Cases) {
        SetScreenDPI(Case.Dpi, Case.Dpi);
        InitSharedFonts();
        EXPECT_EQ(SharedFonts(2)->Height(), Case.Height) << Case.Dpi;
        EXPECT_EQ(SharedFonts(4)->Height(), Case.Height) << Case.Dpi;
        EXPECT_TRUE(SharedFonts(4)->Style() & StyleBit(fsBold));
    }
    // Restores 96 DPI and rebuilds the fonts so later tests see the normal set.
    SetScreenDPI(96, 96);
    InitSharedFonts();
}

TEST(SharedObjects, AWhiteBrushAndAnEmpty32BitBitmap)
{
    ASSERT_NE(SharedWhiteBrush(), nullptr);
    EXPECT_EQ(SharedWhiteBrush()->Color(), clWhite);
    ASSERT_NE(SharedWorkBitmap(), nullptr);
    EXPECT_EQ(SharedWorkBitmap()->PixelFormat(), pf32bit);
    EXPECT_EQ(SharedWorkBitmap()->Width(), 0);
}

TEST(ColorDividers, ShadowAndHighlightMoveTheLightness)
{
    EXPECT_EQ(GetShadowColor(clWhite), 0xCACACAu); // 240 - 50 of 240
    EXPECT_EQ(GetHighLightColor(clBlack), 0x141414u); // 19 of 240
    // The shadow of black and the highlight of white stay unchanged, because the lightness stops
    // at the ends of its range.
    EXPECT_EQ(GetShadowColor(clBlack), clBlack);
    EXPECT_EQ(GetHighLightColor(clWhite), clWhite);
}

TEST(FormOptions, DefaultsAndCopies)
{
    TOwnedPtr<TXFormOptions> A(New<TXFormOptions>()), B(New<TXFormOptions>());
    // The defaults are a dialog border, centred on the screen, with empty bounds and Final off.
    EXPECT_EQ(A->BorderStyle(), bsDialog);
    EXPECT_EQ(A->Position(), poScreenCenter);
    EXPECT_EQ(A->BoundsRect(), TRect {});
    EXPECT_EQ(A->Width(), 0);
    EXPECT_FALSE(A->Final());
    A->SetCaption(u"Options");
    A->SetBorderStyle(bsSizeable);
    A->SetBoundsRect({ 1, 2, 3, 4 });
    A->SetLeft(5);
    A->SetFinal(true);
    // Left is held apart from BoundsRect: setting it to 5 leaves the rectangle at {1, 2, 3, 4},
    // and Assign copies both.
    B->Assign(A.get());
    EXPECT_EQ(B->Caption(), u"Options");
    EXPECT_EQ(B->BorderStyle(), bsSizeable);
    EXPECT_EQ(B->BoundsRect(), (TRect { 1, 2, 3, 4 }));
    EXPECT_EQ(B->Left(), 5);
    EXPECT_TRUE(B->Final());
}

}
