// Size constraints: a control never goes below its minimum however its
// bounds are set, and a form holds to what the constraints of its aligned
// controls need, whoever sizes it.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/WindowPlacement.h"
#include <gtest/gtest.h>

using namespace ControlTests;

namespace {

class Constraints : public TFormFixture {
protected:
    TPanel* Panel(TWinControl* Parent, TAlign Align, TRect R = { 0, 0, 40, 30 })
    {
        TPanel* P = Add<TPanel>(Parent, R, 0xC0C0C0);
        P->SetAlign(Align);
        return P;
    }
    // What the form has around its client area.
    TPoint Frame() { return { Form->Width() - Form->ClientWidth(), Form->Height() - Form->ClientHeight() }; }
    void Place(TRect R)
    {
        TInputEvent Placed = TInputEvent::WindowEvent(TInputEvent::Placed, Form->Handle());
        Placed.Bounds = { R.Left, R.Top, R.Right, R.Bottom };
        PostInput(Placed);
        Pump();
    }
};

}

TEST_F(Constraints, AControlNeverGoesBelowItsMinimum)
{
    struct TCase {
        const char* Name;
        Integer MinWidth, MinHeight;
        TPoint Asked, Got;
    };
    const TCase Cases[] = {
        { "none", 0, 0, { 5, 5 }, { 5, 5 } },
        { "width", 50, 0, { 20, 20 }, { 50, 20 } },
        { "height", 0, 40, { 20, 20 }, { 20, 40 } },
        { "larger than both", 50, 40, { 80, 90 }, { 80, 90 } },
        { "negative is none", -10, -10, { 5, 5 }, { 5, 5 } },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPanel* P = Panel(Form, alNone);
        P->Constraints()->SetMinWidth(C.MinWidth);
        P->Constraints()->SetMinHeight(C.MinHeight);
        P->SetBounds(10, 10, C.Asked.X, C.Asked.Y);
        EXPECT_EQ(P->BoundsRect(), Rect(10, 10, 10 + C.Got.X, 10 + C.Got.Y));
        P->Free();
    }
    // A minimum set later holds at once.
    TPanel* P = Panel(Form, alNone, { 0, 0, 10, 10 });
    P->Constraints()->SetMinWidth(30);
    EXPECT_EQ(P->Width(), 30);
    EXPECT_EQ(P->Height(), 10);
}

TEST_F(Constraints, AlignmentAnchorsAndScalingKeepTheMinimum)
{
    TPanel* Parent = Panel(Form, alNone, { 0, 0, 300, 200 });
    Parent->SetBevelOuter(bvNone);
    TPanel* Left = Panel(Parent, alLeft, { 0, 0, 40, 10 });
    Left->Constraints()->SetMinWidth(60);
    TPanel* Client = Panel(Parent, alClient);
    Client->Constraints()->SetMinWidth(150);
    TPanel* Anchored = Panel(Parent, alNone, { 10, 10, 200, 100 });
    Anchored->Constraints()->SetMinWidth(120);
    Anchored->Constraints()->SetMinHeight(80);
    Anchored->SetAnchors({ akLeft, akTop, akRight, akBottom });
    EXPECT_EQ(Left->Width(), 60);
    EXPECT_EQ(Client->BoundsRect(), Rect(60, 0, 300, 200));
    // The parent shrinks below what its children need: they keep theirs.
    Parent->SetBounds(0, 0, 100, 50);
    EXPECT_EQ(Left->BoundsRect(), Rect(0, 0, 60, 50));
    EXPECT_EQ(Client->BoundsRect(), Rect(60, 0, 210, 50));
    EXPECT_EQ(Anchored->Width(), 120);
    EXPECT_EQ(Anchored->Height(), 80);
    // Scaling scales the minimum with the bounds.
    Client->ScaleBy(3, 2);
    EXPECT_EQ(Client->Constraints()->MinWidth(), 225);
    Client->ScaleBy(2, 3);
    EXPECT_EQ(Client->Constraints()->MinWidth(), 150);
    EXPECT_EQ(Client->Constraints()->MinHeight(), 0);
}

// The minimum a container's aligned controls need: edge controls keep
// their sizes, the client control its minimum; sides no constraint holds
// ask nothing.
TEST_F(Constraints, WhatAlignedControlsNeedOfTheirContainer)
{
    struct TCase {
        const char* Name;
        TPoint ClientMin; // of the client-aligned panel
        TPoint LeftMin; // of the left-aligned panel, 40 wide
        TPoint Need; // of the container (no frame of its own)
    };
    const TCase Cases[] = {
        { "nothing constrained", { 0, 0 }, { 0, 0 }, { 0, 0 } },
        // The 25-high top bar and the 40-wide left panel come on top.
        { "client width", { 100, 0 }, { 0, 0 }, { 140, 0 } },
        { "client height", { 0, 70 }, { 0, 0 }, { 0, 95 } },
        { "left wider", { 0, 0 }, { 90, 0 }, { 90, 0 } },
        { "left taller than the client", { 0, 30 }, { 0, 200 }, { 0, 225 } },
        { "both", { 100, 70 }, { 90, 0 }, { 190, 95 } },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPanel* Box = Panel(Form, alNone, { 0, 0, 300, 250 });
        Box->SetBevelOuter(bvNone);
        Panel(Box, alTop, { 0, 0, 10, 25 });
        TPanel* Left = Panel(Box, alLeft, { 0, 0, 40, 10 });
        Left->Constraints()->SetMinWidth(C.LeftMin.X);
        Left->Constraints()->SetMinHeight(C.LeftMin.Y);
        TPanel* Client = Panel(Box, alClient);
        Client->Constraints()->SetMinWidth(C.ClientMin.X);
        Client->Constraints()->SetMinHeight(C.ClientMin.Y);
        // A hidden one and one placed by hand need nothing.
        Panel(Box, alClient)->Constraints()->SetMinWidth(500);
        Box->Controls(Box->ControlCount() - 1)->Hide();
        Panel(Box, alNone)->Constraints()->SetMinHeight(500);
        EXPECT_EQ(ConstrainedMinimum(Box), C.Need);
        Box->Free();
    }
}

// The form is made large enough for its controls, and stays so when the
// program or the screen sizes it, framed or not; an unconstrained form
// takes any size.
TEST_F(Constraints, AFormHoldsToWhatItsControlsNeed)
{
    for (const TFormBorderStyle Border : { bsSizeable, bsNone }) {
        SCOPED_TRACE(Border);
        Form->SetBorderStyle(Border);
        Form->SetBounds(100, 100, 400, 300);
        Form->Show();
        Pump();
        Panel(Form, alTop, { 0, 0, 10, 20 });
        TPanel* Client = Panel(Form, alClient);
        Client->Constraints()->SetMinWidth(250);
        Client->Constraints()->SetMinHeight(150);
        const TPoint Min { 250 + Frame().X, 170 + Frame().Y };
        EXPECT_EQ(GetMinMaxInfo(Form->Handle()).ptMinTrackSize.x, Min.X);
        EXPECT_EQ(GetMinMaxInfo(Form->Handle()).ptMinTrackSize.y, Min.Y);
        // The screen's own sizing is told too.
        EXPECT_EQ(Presenter.MinSize(Form->Handle()).cx, Min.X);
        EXPECT_EQ(Presenter.MinSize(Form->Handle()).cy, Min.Y);
        Form->SetBounds(100, 100, 50, 50);
        EXPECT_EQ(Form->BoundsRect(), Rect(100, 100, 100 + Min.X, 100 + Min.Y));
        Form->SetBounds(100, 100, 400, 300);
        Place({ 20, 30, 80, 90 });
        EXPECT_EQ(Form->BoundsRect(), Rect(20, 30, 20 + Min.X, 30 + Min.Y));
        EXPECT_EQ(Presenter.Bounds(Form->Handle()), (RECT { 20, 30, 20 + Min.X, 30 + Min.Y }));
        EXPECT_EQ(Client->Width(), 250);
        // A client control aligned later grows the form it lies in.
        Client->SetAlign(alNone);
        Client->Constraints()->SetMinWidth(320);
        Client->SetAlign(alClient);
        EXPECT_EQ(Form->Width(), 320 + Frame().X);
        // Without constraints the form takes any size.
        while (Form->ControlCount() > 0)
            Form->Controls(0)->Free();
        EXPECT_EQ(Presenter.MinSize(Form->Handle()).cx, 0);
        EXPECT_EQ(Presenter.MinSize(Form->Handle()).cy, 0);
        Form->SetBounds(100, 100, 50, 40);
        EXPECT_EQ(Form->BoundsRect(), Rect(100, 100, 150, 140));
        Place({ 20, 30, 50, 45 });
        EXPECT_EQ(Form->BoundsRect(), Rect(20, 30, 50, 45));
        Form->Hide();
    }
}
