/*
 * Builds one form per screen density, 96 and then 144 dpi, holding five buttons, four check boxes,
 * four group boxes each with a check box inside, and twelve skin panels. It then drives two
 * buttons into the hot and pressed states and saves a picture of each form. Every position is
 * written in 96-dpi units and scaled by one helper, so both pictures share a layout.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "framework/core/XCore.ScreenMetrics.h"
#include "framework/graphics/XExtCtrls.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "platform/win/Metrics.h"

using namespace ControlTests;

// The framework's plain controls side by side at both screen densities:
// button states, check boxes, group boxes and the skin panel's bevel shapes.
TEST_F(TFormFixture, GalleryOfButtonStatesCheckBoxesGroupBoxesAndBevelShapesAt96And144Dpi)
{
    // The density is set before any control of the pass is made, and the screen goes back to 96
    // after the loop.
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scaled(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        // MulDiv rounds: at 144 dpi Px(78) is 117, and Px(25), which is 37.5, becomes 38.
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        TOwnedPtr<TForm> Host(MakeOwned<TForm>(nullptr));
        Host->SetColor(clBtnFace);
        Host->Font()->SetHeight(-Px(12));
        Host->SetBounds(50, 50, Px(520), Px(330));
        // Every control is created with Host as owner, so all of them go when Host is freed at the
        // end of the pass.
        auto Place = [&](TControl* C, Integer X, Integer Y, Integer W, Integer H) {
            C->SetParent(Host.get());
            C->SetBounds(Px(X), Px(Y), Px(W), Px(H));
        };
        // Buttons: plain, default, hot, pressed (and so focused), disabled.
        const char16_t* States[] = { u"Plain", u"Default", u"Hot", u"Pressed", u"Disabled" };
        std::vector<TXButton*> Buttons;
        for (Integer I = 0; I < 5; ++I) {
            auto* B = New<TXButton>(Host.get());
            Place(B, 10 + 84 * I, 10, 78, 25);
            B->SetCaption(States[I]);
            // Index 1 is the default button and index 4 the disabled one; 2 and 3 get their hot
            // and pressed looks only after the form is shown.
            B->SetDefault(I == 1);
            B->SetEnabled(I != 4);
            Buttons.push_back(B);
        }
        // Check boxes: off, on, grayed, disabled on.
        const char16_t* Checks[] = { u"Off", u"On", u"Grayed", u"Disabled" };
        for (Integer I = 0; I < 4; ++I) {
            auto* C = New<TXCheckBox>(Host.get());
            Place(C, 10 + 100 * I, 45, 95, 20);
            C->SetCaption(Checks[I]);
            C->SetAllowGrayed(true);
            // Index 0 is unchecked, 2 grayed, and 1 and 3 checked, so the disabled box shows a
            // check mark.
            C->SetState(I == 0 ? cbUnchecked : I == 2 ? cbGrayed : cbChecked);
            C->SetEnabled(I != 3);
        }
        // Group boxes: framed, framed without a caption, a divider, none.
        struct TGroup {
            const char16_t* Caption;
            TXFrameStyle Style;
        } const Groups[] = { { u"Pictures", xfsGroupBox }, { u"", xfsGroupBox }, { u"Options", xfsDivider },
            { u"None", xfsNone } };
        for (Integer I = 0; I < 4; ++I) {
            auto* G = New<TXGroupBox>(Host.get());
            Place(G, 10 + 126 * I, 75, 120, 70);
            G->SetColor(clBtnFace);
            G->SetCaption(Groups[I].Caption);
            G->SetFrameStyle(Groups[I].Style);
            auto* Inside = New<TXCheckBox>(Host.get());
            // It is owned by the form but parented to the group box, so it is placed and drawn
            // inside the frame.
            Inside->SetParent(G);
            Inside->SetBounds(Px(8), Px(30), Px(100), Px(20));
            Inside->SetCaption(u"Inside");
        }
        // Skin panels: each bevel shape, lowered and raised.
        const TBevelShape Shapes[] = { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
        const char16_t* Names[] = { u"Box", u"Frame", u"Top", u"Bottom", u"Left", u"Right" };
        for (Integer I = 0; I < 6; ++I)
            for (Integer Row = 0; Row < 2; ++Row) {
                auto* P = New<TXSkinPanel>(Host.get());
                Place(P, 10 + 84 * I, 155 + 85 * Row, 78, 78);
                P->SetColor(clBtnFace);
                P->SetBevelShape(Shapes[I]);
                P->SetBevelStyle(Row == 0 ? bvLowered : bvRaised);
                P->SetCaption(Names[I]);
            }
        Host->Show();
        Pump();
        // The first pump lets the form's windows appear before messages make button 2 hot and
        // button 3 pressed and focused.
        Buttons[2]->Perform(CM_MOUSEENTER);
        Buttons[3]->SetFocus();
        Buttons[3]->Perform(WM_KEYDOWN, VK_SPACE, 0);
        Pump();
        SavePicture(Host->Handle(), "controls-gallery-" + std::to_string(Dpi) + ".png");
        // The hover is ended before this pass's form goes.
        Buttons[2]->Perform(CM_MOUSELEAVE);
        Pump();
    }
    ::Screen->SetPixelsPerInch(96);
}
