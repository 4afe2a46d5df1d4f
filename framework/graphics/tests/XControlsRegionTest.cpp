/*
 * Tests BuildControlsRegion and AppendControlsBoxes, which turn a container's children into one
 * region. Each case puts children into a fresh host panel and builds the region with and without
 * Alpha and Offset. It compares the result with a region made from plain boxes or from rounded
 * bounds. The probe classes stand for frames, command frames and skinned controls, whose published
 * properties or interface the builder reads.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/core/XSpark.App.h"
#include "framework/graphics/XExtCtrls.h"
#include "framework/graphics/XSkin.h"
#include "framework/graphics/XSpark.VCL.Controls.h"
#include <functional>
#include <pixman.h>

using namespace ControlTests;

namespace {

// A frame that publishes whether it takes its whole bounds.
class TFullRgnFrame : public TFrame {
    X_CLASS(TFullRgnFrame, TFrame)
public:
    bool FullRgn() const { return FFull; }
    void SetFullRgn(bool Value) { FFull = Value; }

private:
    // Published through X_PROP below so the builder can read it by name; false until set.
    bool FFull = false;
};

// A command frame as the forms layer makes them.
class TCommandFrameProbe : public TFrame, public IXCommandFrameRegion {
    X_CLASS_TEMPLATE(TCommandFrameProbe, TFrame, u"TXRegionTestCommandFrame")
public:
    // Full decides the answer: true makes the builder take the frame's plain bounds, false its
    // children's shapes, as the two command frame cases expect.
    bool FullRegion() const override { return Full; }
    bool Full = false;
};

// Skin data that cuts a control to its top half.
class THalfSkinData : public TXSkinData {
    X_CLASS_TEMPLATE(THalfSkinData, TXSkinData, u"TXRegionTestHalfSkinData")
public:
    // Ignores Rounded and returns the upper half: for bounds 5,6,45,36 the height 30 gives a
    // bottom of 6 + 15 = 21.
    HRGN CreateRegion(TControl* Control, bool Rounded) override
    {
        const TRect R = Control->BoundsRect();
        return CreateRectRgn(R.Left, R.Top, R.Right, R.Top + R.Height() / 2);
    }
};

// A control that publishes skin data, or fails to read it.
class TSkinnedShape : public TProbeShape {
    X_CLASS(TSkinnedShape, TProbeShape)
public:
    TXSkinData* SkinData() const
    {
        // With Raise set, reading the published property throws, and the test expects the builder
        // then to use the rounded bounds.
        if (Raise)
            throw Exception(u"The skin data is gone");
        return Data;
    }
    void SetSkinData(TXSkinData* Value) { Data = Value; }
    TXSkinData* Data = nullptr;
    bool Raise = false;
};


X_REGISTER_CLASS(TFullRgnFrame)
X_PUBLISHED(TFullRgnFrame)
{
    X_PROP(FullRgn, FullRgn, SetFullRgn);
}
X_REGISTER_CLASS(TSkinnedShape)
X_PUBLISHED(TSkinnedShape)
{
    X_PROP(SkinData, SkinData, SetSkinData);
}

// Copies each rectangle's edges into a pixman box and makes one region of all of them, so
// overlapping rectangles become their union.
TRegion Boxes(std::initializer_list<TRect> Rects)
{
    std::vector<pixman_box32_t> B;
    for (const TRect& R : Rects)
        B.push_back({ R.Left, R.Top, R.Right, R.Bottom });
    return TRegion(B);
}

// The bounds with the corners the builder gives controls.
TRegion Rounded(TRect R)
{
    // Right and Bottom get one more pixel, and the corner size scales with the screen DPI, so the
    // expectation follows the current metrics.
    HRGN Rgn = CreateRoundRectRgn(R.Left, R.Top, R.Right + 1, R.Bottom + 1, ScaleToDPI(3), ScaleToDPI(3));
    TRegion Result = *RegionOf(Rgn);
    DeleteObject(Rgn);
    return Result;
}

TRegion Union(std::initializer_list<TRegion> Parts)
{
    TRegion Result;
    for (const TRegion& P : Parts)
        Result.Unite(P);
    return Result;
}

// R is taken by value, so the caller's region stays where it was.
TRegion Moved(TRegion R, Integer DX, Integer DY)
{
    R.Offset(DX, DY);
    return R;
}

class ControlsRegion : public TFormFixture {
protected:
    // Form owns each control made here, while Parent decides where it sits; R is in Parent's
    // coordinates.
    template<class T>
    T* Put(TWinControl* Parent, TRect R)
    {
        T* C = New<T>(Form);
        C->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        C->SetParent(Parent);
        return C;
    }
    TRegion Build(TWinControl* Container, bool Alpha, bool Offset)
    {
        // The HRGN is copied into a TRegion and deleted at once, so the tests only handle TRegion
        // values.
        HRGN Rgn = BuildControlsRegion(Container, Alpha, Offset);
        TRegion Result = *RegionOf(Rgn);
        DeleteObject(Rgn);
        return Result;
    }
};

}

TEST_F(ControlsRegion, EachKindOfChildAddsItsShape)
{
    TOwnedPtr<THalfSkinData> Half(New<THalfSkinData>(nullptr));
    TOwnedPtr<TXSkinData> Plain(New<TXSkinData>(nullptr));
    const TRect Box { 5, 6, 45, 36 };
    struct TCase {
        const char* Name;
        std::function<void(TXSkinPanel* Host)> Make;
        bool Alpha;
        TRegion Expected;
    };
    const TCase Cases[] = {
        { "nothing", [](TXSkinPanel*) {}, true, TRegion() },
        { "invisible and spacers",
            [&](TXSkinPanel* H) {
                Put<TProbeShape>(H, Box)->SetVisible(false);
                Put<TXSpacer>(H, Box);
                Put<TXSpacer>(H, { 50, 6, 90, 36 })->SetWrap(true);
            },
            true, TRegion() },
        { "plain control", [&](TXSkinPanel* H) { Put<TProbeShape>(H, Box); }, false, Rounded(Box) },
        { "windowed control", [&](TXSkinPanel* H) { Put<TProbePanel>(H, Box); }, true, Rounded(Box) },
        { "rgnRect", [&](TXSkinPanel* H) { Put<TXSkinPanel>(H, Box)->SetRgnType(rgnRect); }, true, Boxes({ Box }) },
        { "rgnAlphaRect with Alpha", [&](TXSkinPanel* H) { Put<TXSkinPanel>(H, Box)->SetRgnType(rgnAlphaRect); }, true,
            Rounded(Box) },
        { "rgnAlphaRect without", [&](TXSkinPanel* H) { Put<TXSkinPanel>(H, Box)->SetRgnType(rgnAlphaRect); }, false,
            Boxes({ Box }) },
        { "rgnControls nests",
            [&](TXSkinPanel* H) {
                // Panels without a region type add their children's shapes in host coordinates:
                // the child at 3,4 inside 100,50 gives 103,54, and the one at 1,2 inside 50,50
                // inside 100,50 gives 151,102. The invisible child adds nothing.
                auto* Inner = Put<TXSkinPanel>(H, { 100, 50, 200, 150 });
                Put<TXSkinPanel>(Inner, { 3, 4, 13, 14 })->SetRgnType(rgnRect);
                Put<TXSkinPanel>(Inner, { 20, 20, 40, 40 })->SetVisible(false);
                auto* Deeper = Put<TXSkinPanel>(Inner, { 50, 50, 90, 90 });
                Put<TXSkinPanel>(Deeper, { 1, 2, 11, 12 })->SetRgnType(rgnRect);
            },
            true, Boxes({ { 103, 54, 113, 64 }, { 151, 102, 161, 112 } }) },
        { "empty nested panel", [&](TXSkinPanel* H) { Put<TXSkinPanel>(H, Box); }, true, TRegion() },
        { "frame with FullRgn",
            [&](TXSkinPanel* H) {
                // With FullRgn set, the child is ignored and the frame gives its rounded bounds.
                auto* F = Put<TFullRgnFrame>(H, Box);
                F->SetFullRgn(true);
                Put<TXSkinPanel>(F, { 1, 1, 5, 5 })->SetRgnType(rgnRect);
            },
            false, Rounded(Box) },
        { "frame with FullRgn False",
            [&](TXSkinPanel* H) {
                // Without FullRgn, the child at 1,1,5,5 inside the frame at 5,6 lands at
                // 6,7,10,11.
                auto* F = Put<TFullRgnFrame>(H, Box);
                Put<TXSkinPanel>(F, { 1, 1, 5, 5 })->SetRgnType(rgnRect);
            },
            false, Boxes({ { 6, 7, 10, 11 } }) },
        { "frame without FullRgn",
            [&](TXSkinPanel* H) {
                auto* F = Put<TFrame>(H, Box);
                Put<TXSkinPanel>(F, { 1, 1, 5, 5 })->SetRgnType(rgnRect);
            },
            false, Boxes({ { 6, 7, 10, 11 } }) },
        { "full command frame",
            [&](TXSkinPanel* H) {
                // A command frame reporting a full region gives its plain box, not rounded bounds,
                // even with Alpha.
                auto* F = Put<TCommandFrameProbe>(H, Box);
                F->Full = true;
                Put<TXSkinPanel>(F, { 1, 1, 5, 5 })->SetRgnType(rgnRect);
            },
            true, Boxes({ Box }) },
        { "command frame by its children",
            [&](TXSkinPanel* H) {
                auto* F = Put<TCommandFrameProbe>(H, Box);
                Put<TXSkinPanel>(F, { 1, 1, 5, 5 })->SetRgnType(rgnRect);
            },
            true, Boxes({ { 6, 7, 10, 11 } }) },
        { "skin data's own region", [&](TXSkinPanel* H) { Put<TSkinnedShape>(H, Box)->Data = Half.get(); }, true,
            Boxes({ { 5, 6, 45, 21 } }) },
        { "skin data without a region", [&](TXSkinPanel* H) { Put<TSkinnedShape>(H, Box)->Data = Plain.get(); }, false,
            Rounded(Box) },
        { "no skin data", [&](TXSkinPanel* H) { Put<TSkinnedShape>(H, Box); }, false, Rounded(Box) },
        { "skin data that raises",
            [&](TXSkinPanel* H) {
                auto* S = Put<TSkinnedShape>(H, Box);
                S->Data = Half.get();
                S->Raise = true;
            },
            false, Rounded(Box) },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case gets a fresh host, freed at the end, so no children carry over to the next
        // case.
        auto* Host = Put<TXSkinPanel>(Form, { 10, 20, 310, 220 });
        C.Make(Host);
        EXPECT_TRUE(Build(Host, C.Alpha, false) == C.Expected);
        // With Offset the region moves by the host's own position, 10,20.
        EXPECT_TRUE(Build(Host, C.Alpha, true) == Moved(C.Expected, 10, 20));
        Host->Free();
    }
}

TEST_F(ControlsRegion, ChildrenJoinAndOverlap)
{
    auto* Host = Put<TXSkinPanel>(Form, { 0, 0, 300, 200 });
    Put<TXSkinPanel>(Host, { 0, 0, 100, 20 })->SetRgnType(rgnRect);
    Put<TXSkinPanel>(Host, { 50, 10, 150, 40 })->SetRgnType(rgnRect);
    Put<TProbeShape>(Host, { 200, 100, 260, 160 });
    // The two rgnRect panels overlap at 50..100 by 10..20; the expected region is their union plus
    // the rounded shape.
    EXPECT_TRUE(Build(Host, true, false) ==
        Union({ Boxes({ { 0, 0, 100, 20 }, { 50, 10, 150, 40 } }), Rounded({ 200, 100, 260, 160 }) }));
    // The boxes for a caller's own region: the same shape where it asks.
    auto* Nested = Put<TXSkinPanel>(Host, { 120, 120, 180, 180 });
    Put<TProbeShape>(Nested, { 5, 5, 25, 25 });
    // AppendControlsBoxes adds to the boxes already in Parts and shifts its own by 7,9. The nested
    // child at 5,5 inside 120,120 counts as 125,125.
    std::vector<pixman_box32_t> Parts { { 0, 0, 3, 3 } };
    AppendControlsBoxes(Host, true, TPoint { 7, 9 }, Parts);
    EXPECT_TRUE(TRegion(Parts) == Union({ Boxes({ { 0, 0, 3, 3 } }), Moved(Build(Host, true, false), 7, 9) }));
    EXPECT_TRUE(Build(Host, true, false) ==
        Union({ Boxes({ { 0, 0, 100, 20 }, { 50, 10, 150, 40 } }), Rounded({ 200, 100, 260, 160 }),
            Rounded({ 125, 125, 145, 145 }) }));
    // A null container still gives a handle to an empty region, which must be deleted.
    HRGN Empty = BuildControlsRegion(nullptr, true, true);
    EXPECT_TRUE(RegionOf(Empty)->IsEmpty());
    DeleteObject(Empty);
}
