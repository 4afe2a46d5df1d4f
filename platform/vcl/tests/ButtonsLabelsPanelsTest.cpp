/*
 * Drives standard dialog controls with simulated keys and pointer input and checks what follows.
 * The DialogControls fixture builds and shows a form with a default OK button carrying mrOk, a
 * cancel button and a check box, each appending to Log when clicked; its tests compare Log and the
 * form's ModalResult after each input. The label tests check autosizing against the font's line
 * height, and opaque against transparent painting. The panel tests check how bevels and border
 * shrink an alClient child, read pixels from a gallery that is saved as a picture, and measure the
 * check box's box at several screen resolutions.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

using namespace ControlTests;

namespace {

class DialogControls : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        // OK spans x 20 to 95 and Cancel x 110 to 185, both at y 20 to 45. The check box lies at y
        // 60 to 77, so (30, 30) hits OK and (25, 68) hits the check box.
        Ok = AddButton(u"OK", 20);
        Ok->SetDefault(true);
        Ok->SetModalResult(mrOk);
        Cancel = AddButton(u"Cancel", 110);
        Cancel->SetCancel(true);
        Check = New<TCheckBox>(Form);
        Check->SetParent(Form);
        Check->SetBounds(20, 60, 120, 17);
        Check->SetCaption(u"Remember");
        Check->OnClick = [this](TObject*) { Log += u"check "; };
        // The form is shown and pumped in SetUp, so focus and input work from the first line of
        // each test.
        Form->Show();
        Pump();
    }
    TButton* AddButton(const String& Caption, Integer X)
    {
        auto* B = New<TButton>(Form);
        B->SetParent(Form);
        B->SetBounds(X, 20, 75, 25);
        B->SetCaption(Caption);
        // Caption is captured by value, so each button logs its own caption after AddButton
        // returns.
        B->OnClick = [this, Caption](TObject*) { Log += Caption + u" "; };
        return B;
    }

    TButton* Ok = nullptr;
    TButton* Cancel = nullptr;
    TCheckBox* Check = nullptr;
    String Log;
};

}

TEST_F(DialogControls, KeysGoThroughTheTabOrderTheDefaultAndTheCancelButton)
{
    struct TCase {
        const char* Name;
        TWinControl* Focus;
        UINT Vk;
        String Log;
        TModalResult Result;
    };
    // Only one case toggles the check box, so it ends checked. Cancel carries no modal result, so
    // its cases leave mrNone.
    const TCase Cases[] = {
        { "enter on the check box presses the default", Check, VK_RETURN, u"OK ", mrOk },
        { "escape presses cancel", Check, VK_ESCAPE, u"Cancel ", mrNone },
        { "enter on another button presses that one", Cancel, VK_RETURN, u"Cancel ", mrNone },
        { "space presses the focused button", Cancel, VK_SPACE, u"Cancel ", mrNone },
        { "space toggles the check box", Check, VK_SPACE, u"check ", mrNone },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Log.clear();
        // Reset in each case, since pressing OK leaves mrOk.
        Form->SetModalResult(mrNone);
        C.Focus->SetFocus();
        Pump();
        Key(C.Vk, C.Vk == VK_SPACE ? U' ' : 0);
        EXPECT_EQ(Log, C.Log);
        EXPECT_EQ(Form->ModalResult(), C.Result);
    }
    EXPECT_TRUE(Check->Checked());

    // Tab walks the creation order and wraps.
    Ok->SetFocus();
    Pump();
    Key(VK_TAB);
    EXPECT_TRUE(Cancel->Focused());
    Key(VK_TAB);
    EXPECT_TRUE(Check->Focused());
    Key(VK_TAB);
    EXPECT_TRUE(Ok->Focused());

    // A disabled default button takes no Enter.
    Ok->SetEnabled(false);
    // Focus moves to the check box, from where Enter reached OK in the first case.
    Check->SetFocus();
    Log.clear();
    Key(VK_RETURN);
    EXPECT_EQ(Log, u"");
}

TEST_F(DialogControls, AClickIsAPressAndAReleaseOnTheControl)
{
    // A full click inside OK both runs OnClick and sets OK's mrOk on the form.
    Click({ 30, 30 });
    EXPECT_EQ(Log, u"OK ");
    EXPECT_EQ(Form->ModalResult(), mrOk);
    // Dragged off before the release: no click.
    Log.clear();
    Press({ 30, 30 }, true);
    Move({ 300, 200 });
    Press({ 300, 200 }, false);
    EXPECT_EQ(Log, u"");

    // The check box runs through its states; grayed only when allowed.
    const TCheckBoxState Plain[] = { cbChecked, cbUnchecked, cbChecked };
    for (TCheckBoxState S : Plain) {
        Click({ 25, 68 });
        EXPECT_EQ(Check->State(), S);
    }
    Check->SetAllowGrayed(true);
    const TCheckBoxState Grayed[] = { cbUnchecked, cbGrayed, cbChecked, cbUnchecked };
    for (TCheckBoxState S : Grayed) {
        Click({ 25, 68 });
        EXPECT_EQ(Check->State(), S);
    }
    // Setting the state in code runs OnClick once, the same state not at all.
    Log.clear();
    // The box is unchecked at this point, so the first call changes it and logs once; the second
    // finds it already checked.
    Check->SetChecked(true);
    Check->SetChecked(true);
    EXPECT_EQ(Log, u"check ");
}

TEST_F(DialogControls, AButtonThatFreesItsFormOnClickEndsClean)
{
    TForm* Other = New<TForm>(nullptr);
    Other->SetBounds(50, 50, 200, 100);
    // The button belongs to Other, so freeing Other from OnClick frees the button during its own
    // click. Its modal result gives the click more to do after OnClick returns, and the test needs
    // Enter to return normally with the handler run.
    auto* B = New<TButton>(Other);
    B->SetParent(Other);
    B->SetBounds(10, 10, 75, 25);
    B->SetDefault(true);
    B->SetModalResult(mrOk);
    bool Freed = false;
    B->OnClick = [&](TObject*) {
        Other->Free();
        Freed = true;
    };
    Other->Show();
    Pump();
    B->SetFocus();
    Pump();
    Key(VK_RETURN);
    EXPECT_TRUE(Freed);
}

class Labels : public TFormFixture { };

TEST_F(Labels, AutoSizeFitsTheTextAndKeepsTheRightEdgeOfRightJustifiedLabels)
{
    auto* L = New<TLabel>(Form);
    L->SetParent(Form);
    L->SetBounds(200, 10, 100, 40);
    // One line of the label's font; the heights below are counted in these.
    const Integer LineHeight = L->Font()->Metrics().Height();
    struct TCase {
        const char* Name;
        TAlignment Alignment;
        bool AutoSize;
        String Text;
        Integer Right; // -1: left edge stays at 200
        bool OneLine;
    };
    const TCase Cases[] = {
        { "left, auto", taLeftJustify, true, u"Some text", -1, true },
        { "right, auto, keeps the right edge", taRightJustify, true, u"Short", 300, true },
        { "right, auto, longer text", taRightJustify, true, u"A longer piece of text", 300, true },
        { "empty caption is a line high", taLeftJustify, true, u"", -1, true },
        { "two lines", taLeftJustify, true, u"one\ntwo", -1, false },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // AutoSize is turned off first so that SetBounds can restore 200, 10, 100, 40 before each
        // case.
        L->SetAutoSize(false);
        L->SetBounds(200, 10, 100, 40);
        L->SetAlignment(C.Alignment);
        L->SetCaption(C.Text);
        L->SetAutoSize(C.AutoSize);
        // A right-justified autosized label keeps its right edge at 200 + 100 = 300 and grows or
        // shrinks leftward.
        if (C.Right < 0)
            EXPECT_EQ(L->Left(), 200);
        else
            EXPECT_EQ(L->Left() + L->Width(), C.Right);
        // An empty caption is still one line high, and "one\ntwo" is two.
        EXPECT_EQ(L->Height(), C.OneLine ? LineHeight : 2 * LineHeight);
        if (!C.Text.empty())
            EXPECT_GT(L->Width(), 0);
    }
    // Without AutoSize nothing moves.
    L->SetAutoSize(false);
    L->SetBounds(10, 10, 50, 50);
    L->SetCaption(u"A caption much wider than fifty pixels");
    // SetBounds takes width and height, so 50 x 50 at (10, 10) is the rectangle 10, 10, 60, 60,
    // kept whatever the caption.
    EXPECT_EQ(L->BoundsRect(), TRect({ 10, 10, 60, 60 }));
}

TEST_F(Labels, AnOpaqueLabelFillsItsColourATransparentOneLeavesTheParent)
{
    auto* L = New<TLabel>(Form);
    L->SetParent(Form);
    L->SetBounds(10, 10, 100, 20);
    L->SetAutoSize(false);
    L->SetColor(0x00FF00);
    Form->Show();
    Pump();
    // (95, 25) lies inside the 100 x 20 label at (10, 10), near its right end and clear of the
    // text. Opaque, it shows 0x00FF00; transparent, it shows the form's white behind it.
    EXPECT_EQ(PixelAt({ 95, 25 }), TColor(0x00FF00));
    L->SetTransparent(true);
    Pump();
    EXPECT_EQ(PixelAt({ 95, 25 }), TColor(0xFFFFFF));
}

class Panels : public TFormFixture { };

TEST_F(Panels, ChildrenAlignInsideTheBevelsAndTheBorder)
{
    auto* P = New<TPanel>(Form);
    P->SetParent(Form);
    P->SetBounds(10, 10, 200, 100);
    // The alClient child fills whatever the panel leaves inside its edges, so its rectangle shows
    // the inset.
    auto* Child = Add<TProbePanel>(P, { 0, 0, 10, 10 }, 0x0000FF);
    Child->SetAlign(alClient);
    struct TCase {
        TBevelCut Outer, Inner;
        Integer BevelWidth, BorderWidth, Inset;
    };
    // The inset is the bevel width for each bevel that is not bvNone, plus the border width.
    // Raised and lowered at 2 give 4, and lowered and space at 1 with a border of 3 give 1 + 1 + 3
    // = 5.
    const TCase Cases[] = {
        { bvNone, bvNone, 1, 0, 0 }, { bvRaised, bvNone, 1, 0, 1 }, { bvRaised, bvLowered, 2, 0, 4 },
        { bvLowered, bvSpace, 1, 3, 5 }, { bvNone, bvNone, 1, 7, 7 },
        { bvRaised, bvRaised, 60, 0, 120 }, // nothing left: an empty rectangle
    };
    for (const TCase& C : Cases) {
        P->SetBevelOuter(C.Outer);
        P->SetBevelInner(C.Inner);
        P->SetBevelWidth(C.BevelWidth);
        P->SetBorderWidth(C.BorderWidth);
        const Integer F = C.Inset;
        // std::max keeps right and bottom from falling below left and top. Two bevels of 60 give F
        // = 120, so the expected rectangle is 120, 120, 120, 120.
        EXPECT_EQ(Child->BoundsRect(), TRect({ F, F, std::max(F, 200 - F), std::max(F, 100 - F) })) << F;
    }
}

TEST_F(Panels, TheGalleryOfButtonsCheckBoxesLabelsAndBevels)
{
    Form->SetColor(clBtnFace);
    Form->SetBounds(100, 100, 420, 260);
    Integer X = 10;
    // Four panels 100 apart, at x 10, 110, 210 and 310; only the raised one gets a lowered inner
    // bevel.
    for (TBevelCut Outer : { bvNone, bvRaised, bvLowered, bvSpace }) {
        auto* P = New<TPanel>(Form);
        P->SetParent(Form);
        P->SetBounds(X, 10, 90, 50);
        P->SetBevelOuter(Outer);
        P->SetBevelInner(Outer == bvRaised ? bvLowered : bvNone);
        P->SetBevelWidth(2);
        P->SetCaption(u"Panel");
        X += 100;
    }
    auto* B1 = New<TButton>(Form);
    B1->SetParent(Form);
    B1->SetBounds(10, 80, 90, 27);
    B1->SetCaption(u"Default");
    B1->SetDefault(true);
    auto* B2 = New<TButton>(Form);
    B2->SetParent(Form);
    B2->SetBounds(110, 80, 90, 27);
    B2->SetCaption(u"Disabled");
    B2->SetEnabled(false);
    for (Integer I = 0; I < 3; ++I) {
        auto* C = New<TCheckBox>(Form);
        C->SetParent(Form);
        C->SetBounds(10 + 130 * I, 120, 120, 20);
        C->SetAllowGrayed(true);
        C->SetCaption(I == 0 ? u"Unchecked" : I == 1 ? u"Checked" : u"Grayed");
        // The cast relies on the state enum listing unchecked, checked and grayed in that order,
        // as the captions do.
        C->SetState(TCheckBoxState(I));
    }
    auto* L = New<TLabel>(Form);
    L->SetParent(Form);
    L->SetBounds(10, 150, 200, 40);
    L->SetCaption(u"A label that wraps onto a second line");
    L->SetWordWrap(true);
    L->SetAutoSize(false);
    auto* D = New<TLabel>(Form);
    D->SetParent(Form);
    D->SetBounds(220, 150, 180, 20);
    D->SetCaption(u"Disabled label");
    D->SetEnabled(false);
    Form->Show();
    Pump();
    SavePicture(Form->Handle(), "vcl-buttons-panels.png");
    // The default button's dark outer frame, the raised panel's highlight.
    EXPECT_EQ(PixelAt({ 10, 90 }), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(PixelAt({ 110, 30 }), ColorToRGB(clBtnHighlight));
}

TEST_F(Panels, CheckBoxesGrowWithTheScreensPixelsPerInch)
{
    Form->SetColor(clBtnFace);
    struct TCase {
        Integer Dpi;
        Integer Box, Height;
    } const Cases[] = { { 96, 13, 17 }, { 120, 16, 21 }, { 144, 20, 26 } };
    for (const TCase& C : Cases) {
        SetScreenDPI(C.Dpi, C.Dpi);
        auto* Check = New<TCheckBox>(Form);
        Check->SetParent(Form);
        Check->SetLeft(10);
        Check->SetCaption(u"Scaled");
        Check->SetAlignment(taRightJustify);
        Check->SetChecked(true);
        // Checked before showing: the height follows the resolution as soon as the control is
        // made.
        EXPECT_EQ(Check->Height(), C.Height) << C.Dpi;
        Form->Show();
        Pump();
        // The box's frame in the shadow colour, as wide as the screen asks.
        const Integer Mid = Check->Top() + Check->Height() / 2;
        Integer Left = -1, Right = -1;
        for (Integer X = 10; X < 10 + Check->Width(); ++X)
            if (PixelAt({ X, Mid }) == ColorToRGB(clBtnShadow)) {
                if (Left < 0)
                    Left = X;
                Right = X;
            }
        EXPECT_EQ(Right - Left + 1, C.Box) << C.Dpi;
        // The check mark grew with it: its lowest point near the box's middle.
        Integer Marked = 0;
        for (Integer Y = Check->Top(); Y < Check->Top() + Check->Height(); ++Y)
            for (Integer X = Left; X <= Right; ++X)
                Marked += PixelAt({ X, Y }) == ColorToRGB(clWindowText);
        // 14 marked pixels per 169, the area of the 13 x 13 box, scaled to the box's area: 14 *
        // 400 / 169 = 33 at 144 dpi.
        EXPECT_GE(Marked, 14 * C.Box * C.Box / 169) << C.Dpi;
        Check->Free();
    }
    // Set back to 96 so later tests run at the usual resolution.
    SetScreenDPI(96, 96);
}
