/*
 * Tests the skin registry and how skins reach controls. Skins are found by name with the
 * application skin as the fallback, RegisterAs renames or replaces entries, skin data is looked up
 * by name and class, and skin components reapply when their name or bound data changes. Under a
 * fixture form the tests cover hot tracking, controls losing freed skin data, reskin broadcasts
 * whose handlers free or create objects mid-walk, lookup through the skin of a control's form,
 * non-client painting and hit testing, and painting a button in every state. The helper classes
 * count SkinChanged, ApplySkin and skin-changed messages, and each runs an optional Then callback
 * so a test can act in the middle of a broadcast.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/core/XCore.ScreenMetrics.h"
#include "framework/graphics/XSkin.h"
#include "framework/graphics/XSkinData.h"
#include "platform/win/Metrics.h"
#include "platform/win/WindowTree.h"
#include <functional>

using namespace ControlTests;

namespace {

// Skin data of a class of its own, for lookups by class.
class TFrameSkinData : public TXSkinData {
    X_CLASS_TEMPLATE(TFrameSkinData, TXSkinData, u"TXSkinTestFrameSkinData")
public:
    // Paints the whole window red; what lands is what NCPaint lets through.
    void PaintNonClient(TCustomForm* Form, TCanvas* Canvas) override
    {
        // The fill covers far more than the window, so the frame test's pixels show exactly which
        // parts NCPaint lets through: frame red, client untouched.
        Canvas->Brush()->SetColor(0x0000FF);
        Canvas->FillRect(Rect(0, 0, 1000, 1000));
    }
    Integer HitTestNonClient(TCustomForm* Form, TPoint Point) override
    {
        // Seen records the point as received, and the frame test checks it against the window's
        // top-left corner. Points with Y below 8 count as caption.
        Seen = Point;
        return Point.Y < 8 ? HTCAPTION : HTCLIENT;
    }
    TPoint Seen {};
};

// Counts what a skin change does to it; Then runs after each count.
template<class TBase>
class TCounting : public TBase {
    X_CLASS_TEMPLATE(TCounting, TBase, u"TXSkinTestCounting")
public:
    Integer SkinChanges = 0;
    std::function<void()> Then;
    void SkinChanged() override
    {
        ++SkinChanges;
        // Then is copied into Call before it runs, so the callable stays alive even if it frees
        // this object and Then with it.
        if (auto Call = Then)
            Call();
    }
};
using TSkinnedShape = TCounting<TXSkinGraphicControl>;
using TSkinnedPanel = TCounting<TXSkinCustomControl>;

class TCountingSkinComponent : public TXSkinComponent {
    X_CLASS_TEMPLATE(TCountingSkinComponent, TXSkinComponent, u"TXSkinTestComponent")
public:
    // Applies counts ApplySkin calls and DataChanges counts SkinDataChanged calls.
    Integer Applies = 0;
    Integer DataChanges = 0;
    std::function<void()> Then;
    void ApplySkin() override
    {
        ++Applies;
        if (auto Call = Then)
            Call();
    }
    void SkinDataChanged() override { ++DataChanges; }
};

// A form with a skin, as the skinned forms of the forms layer are; it
// counts the skin-changed messages it hears.
class TSkinnedForm : public TForm, public IXSkinnedForm {
    X_CLASS_TEMPLATE(TSkinnedForm, TForm, u"TXSkinTestForm")
    X_INTERFACES(TSkinnedForm, IXSkinnedForm)
    X_NOT_COUNTED
public:
    // GetFormSkin returns this pointer, and nullptr means the form has no skin, which the lookup
    // test relies on.
    XSkin::TXSkin* Skin = nullptr;
    Integer SkinMessages = 0;
    std::function<void()> Then;
    XSkin::TXSkin* GetFormSkin() override { return Skin; }
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == XM_SKINCHANGED) {
            ++SkinMessages;
            if (auto Call = Then) {
                // The watch tells whether Call freed this form. If it did, the method returns
                // before TForm::WndProc can run on the freed object.
                TLifeWatch Watch(LifeMark());
                Call();
                if (Watch.Freed())
                    return;
            }
        }
        TForm::WndProc(Message);
    }
};

// A form whose frame is 8 pixels wide on every side.
class TFramedForm : public TForm {
    X_CLASS_TEMPLATE(TFramedForm, TForm, u"TXSkinTestFramedForm")
public:
    void WndProc(TMessage& Message) override
    {
        // With a rectangle in LParam, each side is moved in by 8 and default processing is
        // skipped. A 120×90 window therefore gets a 104×74 client area.
        if (Message.Msg == WM_NCCALCSIZE && Message.LParam) {
            auto* R = reinterpret_cast<RECT*>(Message.LParam);
            *R = { R->left + 8, R->top + 8, R->right - 8, R->bottom - 8 };
            return;
        }
        TForm::WndProc(Message);
    }
};

bool Listed(XSkin::TXSkin* Skin)
{
    // This counts the occurrences of Skin, so a duplicate entry fails the check just as a missing
    // one does.
    Integer N = 0;
    for (Integer I = 0; I < SkinList()->Count(); ++I)
        N += SkinList()->Items(I) == Skin;
    return N == 1;
}

}

TEST(Skins, FoundByNameWithTheApplicationSkinAsDefault)
{
    XSkin::TXSkin* App = AppSkin();
    ASSERT_NE(App, nullptr);
    // FindSkin falls back to the application skin for an unknown name, while FindSkinExact returns
    // nullptr.
    EXPECT_EQ(App->SkinName(), u"xAppSkin");
    EXPECT_EQ(FindSkin(u"xAppSkin"), App);
    EXPECT_EQ(FindSkin(u"Nowhere"), App);
    EXPECT_EQ(FindSkinExact(u"Nowhere"), nullptr);

    TOwnedPtr<XSkin::TXSkin> Blue(New<XSkin::TXSkin>(nullptr));
    TOwnedPtr<XSkin::TXSkin> Other(New<XSkin::TXSkin>(nullptr));
    XSkin::TXSkin::RegisterAs(Blue.get(), u"Blue");
    EXPECT_EQ(FindSkinExact(u"Blue"), Blue.get());
    // Lookup by name is case-sensitive.
    EXPECT_EQ(FindSkinExact(u"blue"), nullptr);
    // A second skin of the name takes its place.
    XSkin::TXSkin::RegisterAs(Other.get(), u"Blue");
    EXPECT_EQ(FindSkin(u"Blue"), Other.get());
    EXPECT_EQ(SkinList()->IndexOf(Blue.get()), -1);
    // Registered again under a new name, a skin moves.
    XSkin::TXSkin::RegisterAs(Other.get(), u"Green");
    EXPECT_TRUE(Listed(Other.get()));
    EXPECT_EQ(FindSkinExact(u"Blue"), nullptr);
    EXPECT_EQ(FindSkinExact(u"Green"), Other.get());
    XSkin::TXSkin::RegisterAs(Other.get(), u"Green");
    EXPECT_TRUE(Listed(Other.get()));
    // Freed, it leaves the list.
    const Integer Count = SkinList()->Count();
    Other.reset();
    EXPECT_EQ(SkinList()->Count(), Count - 1);
    EXPECT_EQ(FindSkin(u"Green"), App);
}

TEST(Skins, SkinDataByNameAndClass)
{
    // Names are unique per owner: two data modules.
    TOwnedPtr<TComponent> Module(New<TComponent>(nullptr));
    TOwnedPtr<TComponent> OtherModule(New<TComponent>(nullptr));
    // Two skin data objects named "Form" need different owners, because names must be unique
    // within one owner.
    auto* Plain = New<TXSkinData>(Module.get());
    Plain->SetName(u"Form");
    auto* Frame = New<TFrameSkinData>(Module.get());
    Frame->SetName(u"Form2");
    auto* FrameToo = New<TFrameSkinData>(OtherModule.get());
    FrameToo->SetName(u"Form");
    EXPECT_EQ(Plain->PaintType(), ptSkin);

    TOwnedPtr<XSkin::TXSkin> Skin(New<XSkin::TXSkin>(nullptr));
    // AddSkinData returns the index of the entry. Adding Plain again returns its existing index 0
    // instead of adding a duplicate.
    EXPECT_EQ(Skin->AddSkinData(Plain), 0);
    EXPECT_EQ(Skin->AddSkinData(Frame), 1);
    EXPECT_EQ(Skin->AddSkinData(Plain), 0);
    EXPECT_EQ(Skin->AddSkinData(FrameToo), 2);
    // Lookup needs both the name (case-sensitive) and the class. Asking for TFrameSkinData skips
    // Plain and returns FrameToo.
    EXPECT_EQ(Skin->FindSkinData(u"Form", TXSkinData::StaticClass()), Plain);
    EXPECT_EQ(Skin->FindSkinData(u"Form", TFrameSkinData::StaticClass()), FrameToo);
    EXPECT_EQ(Skin->FindSkinData(u"form", TXSkinData::StaticClass()), nullptr);
    EXPECT_EQ(Skin->FindSkinData(u"Form2", TFrameSkinData::StaticClass()), Frame);
    // With Plain gone, a query for TXSkinData returns FrameToo, so the class test also accepts
    // derived classes.
    Plain->Free();
    EXPECT_EQ(Skin->FindSkinData(u"Form", TXSkinData::StaticClass()), FrameToo);
    // Freeing both owners frees all three data objects, and each one leaves the skin's list.
    Module.reset();
    OtherModule.reset();
    EXPECT_EQ(Skin->SkinDataList()->Count(), 0);
    EXPECT_EQ(Skin->State(), 0);
}

TEST(Skins, SkinComponentsApplyOnANewNameAndFollowTheirSkinData)
{
    TOwnedPtr<TCountingSkinComponent> C(New<TCountingSkinComponent>(nullptr));
    // Setting the same name twice applies only once, and changing it to an empty name applies
    // again.
    C->SetSkinDataName(u"Button");
    C->SetSkinDataName(u"Button");
    EXPECT_EQ(C->Applies, 1);
    C->SetSkinDataName(u"");
    EXPECT_EQ(C->Applies, 2);

    TXSkinData* Data = New<TXSkinData>(nullptr);
    // Binding calls SkinDataChanged. Freeing the bound data clears the reference and calls it a
    // second time.
    C->BindSkinData(Data);
    EXPECT_EQ(C->SkinData(), Data);
    EXPECT_EQ(C->DataChanges, 1);
    Data->Free();
    EXPECT_EQ(C->SkinData(), nullptr);
    EXPECT_EQ(C->DataChanges, 2);
    // Bound to another, the first one's fate no longer matters.
    TOwnedPtr<TXSkinData> First(New<TXSkinData>(nullptr));
    TOwnedPtr<TXSkinData> Second(New<TXSkinData>(nullptr));
    // Each bind counts once, taking the total to 4. Freeing First after the rebind changes neither
    // the binding nor the count.
    C->BindSkinData(First.get());
    C->BindSkinData(Second.get());
    First.reset();
    EXPECT_EQ(C->SkinData(), Second.get());
    EXPECT_EQ(C->DataChanges, 4);
}

TEST(Skins, RoundedRegionsScaleTheirCornersToTheScreen)
{
    TOwnedPtr<TXSkinData> Data(New<TXSkinData>(nullptr));
    TOwnedPtr<TProbeShape> Shape(New<TProbeShape>(nullptr));
    Shape->SetBounds(10, 20, 50, 30);
    // Without rounding, CreateRegion returns no region at all.
    EXPECT_EQ(Data->CreateRegion(Shape.get(), false), nullptr);

    struct {
        Integer Dpi;
        bool CornerIn;
    } const Cases[] = { { 96, true }, { 144, false } };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Dpi);
        // Metrics are reloaded after the DPI change so that CreateRegion sees the new value.
        SetScreenDPI(C.Dpi, C.Dpi);
        LoadScreenMetrics();
        HRGN Rgn = Data->CreateRegion(Shape.get(), true);
        ASSERT_NE(Rgn, nullptr);
        TRect Box;
        GetRgnBox(Rgn, &Box);
        // Bounds (10, 20) with size 50×30 give a box of 10..60 by 20..50, so (59, 49) is the last
        // pixel inside.
        EXPECT_EQ(Box, Rect(10, 20, 60, 50)); // the bounds, to the last pixel
        // At 96 DPI the four corner pixels are still inside the region. At 144 DPI the corners are
        // cut off. The pixels next to the top-left corner are inside in both cases.
        for (TPoint P : { TPoint { 10, 20 }, TPoint { 59, 20 }, TPoint { 10, 49 }, TPoint { 59, 49 } })
            EXPECT_EQ(PtInRegion(Rgn, P.X, P.Y), C.CornerIn) << P.X << "," << P.Y;
        EXPECT_TRUE(PtInRegion(Rgn, 11, 20));
        EXPECT_TRUE(PtInRegion(Rgn, 10, 21));
        DeleteObject(Rgn);
    }
    // The DPI is set back to 96 so that tests running afterwards see the default metrics.
    SetScreenDPI(96, 96);
    LoadScreenMetrics();
}

namespace {

class SkinControls : public TFormFixture {
protected:
    template<class T>
    T* AddTo(TWinControl* Parent, TRect R)
    {
        // Every control added this way gets the grey 0x808080, which the painting test later
        // expects not to see.
        return Add<T>(Parent, R, 0x808080);
    }
};

}

TEST_F(SkinControls, TheHotFlagFollowsTheMouse)
{
    auto* Shape = AddTo<TSkinnedShape>(Form, { 10, 10, 60, 60 });
    auto* Panel = AddTo<TSkinnedPanel>(Form, { 100, 10, 160, 60 });
    std::vector<std::string> Log;
    Shape->OnMouseEnter = [&](TObject*) { Log.push_back("shape enter"); };
    Shape->OnMouseLeave = [&](TObject*) { Log.push_back("shape leave"); };
    Panel->OnMouseEnter = [&](TObject*) { Log.push_back("panel enter"); };
    Panel->OnMouseLeave = [&](TObject*) { Log.push_back("panel leave"); };
    Form->Show();
    Pump();

    // The log shows that each control gets its leave before the next control's enter, in pointer
    // order.
    Move({ 20, 20 });
    EXPECT_TRUE(Shape->Hot());
    Move({ 120, 20 });
    EXPECT_FALSE(Shape->Hot());
    EXPECT_TRUE(Panel->Hot());
    Move({ 300, 200 });
    EXPECT_FALSE(Panel->Hot());
    EXPECT_EQ(Log, (std::vector<std::string> { "shape enter", "shape leave", "panel enter", "panel leave" }));
}

TEST_F(SkinControls, FreedSkinDataLeavesTheControlsAndTheirPaintingAlone)
{
    auto* Shape = AddTo<TSkinnedShape>(Form, { 10, 10, 60, 60 });
    auto* Panel = AddTo<TSkinnedPanel>(Form, { 100, 10, 160, 60 });
    TXSkinData* Data = New<TXSkinData>(nullptr);
    Shape->SetSkinData(Data);
    Panel->SetSkinData(Data);
    Form->Show();
    Pump();
    // Freeing the shared data clears the SkinData of both controls. The shape's repaint is checked
    // through the form's window and the panel's through its own handle.
    Data->Free();
    EXPECT_EQ(Shape->SkinData(), nullptr);
    EXPECT_EQ(Panel->SkinData(), nullptr);
    // Both asked to be painted again.
    RECT Update {};
    EXPECT_TRUE(GetUpdateRect(Form->Handle(), &Update, false));
    EXPECT_TRUE(GetUpdateRect(Panel->Handle(), &Update, false));
    Pump();
    // Outside the designer a skinned control paints nothing of its own.
    EXPECT_EQ(PixelAt({ 30, 30 }), TColor(0xFFFFFF));
}

TEST_F(SkinControls, ReskinningReachesEveryFormAndEachSkinnedControlOnce)
{
    auto* Shape = AddTo<TSkinnedShape>(Form, { 10, 10, 60, 60 });
    auto* Panel = AddTo<TSkinnedPanel>(Form, { 100, 10, 160, 60 });
    auto* Component = New<TCountingSkinComponent>(Form);
    TOwnedPtr<TSkinnedForm> Second(New<TSkinnedForm>(nullptr));
    auto* Other = New<TSkinnedShape>(Second.get());
    Other->SetParent(Second.get());
    TOwnedPtr<XSkin::TXSkin> Skin(New<XSkin::TXSkin>(nullptr));

    // Registering a skin reaches every skinned control on both forms and the component owned by
    // Form exactly once. The second form also gets one skin-changed message.
    XSkin::TXSkin::RegisterAs(Skin.get(), u"Red");
    EXPECT_EQ(Shape->SkinChanges, 1);
    EXPECT_EQ(Panel->SkinChanges, 1);
    EXPECT_EQ(Other->SkinChanges, 1);
    EXPECT_EQ(Component->Applies, 1);
    EXPECT_EQ(Second->SkinMessages, 1);

    // One form alone.
    BroadcastSkinChanged(Second.get());
    EXPECT_EQ(Other->SkinChanges, 2);
    EXPECT_EQ(Shape->SkinChanges, 1);
    EXPECT_EQ(Second->SkinMessages, 1);
}

TEST_F(SkinControls, ReskinningSurvivesHandlersThatFreeOrAddControlsAndForms)
{
    auto* First = AddTo<TSkinnedShape>(Form, { 10, 10, 60, 60 });
    auto* Victim = AddTo<TSkinnedShape>(Form, { 70, 10, 90, 60 });
    auto* Panel = AddTo<TSkinnedPanel>(Form, { 100, 10, 160, 60 });
    auto* Doomed = New<TCountingSkinComponent>(Form);
    auto* Killer = New<TCountingSkinComponent>(Form);
    // The component that frees the other comes first.
    Form->RemoveComponent(Doomed);
    Form->InsertComponent(Doomed);
    // FreeAndNil also sets the test's own pointer to nullptr, which the checks after
    // ReskinAllForms read.
    Killer->Then = [&] { FreeAndNil(Doomed); };
    First->Then = [&] { FreeAndNil(Victim); };
    std::vector<TForm*> Made;
    Panel->Then = [&] { Made.push_back(New<TForm>(nullptr)); };

    // A second form that frees itself on the message, a third freed by the
    // first of the new forms' neighbours.
    TSkinnedForm* SelfFreeing = New<TSkinnedForm>(nullptr);
    // This form frees itself inside its own WndProc, which exercises the TLifeWatch early return.
    SelfFreeing->Then = [&] { FreeAndNil(SelfFreeing); };
    TSkinnedForm* ByControl = New<TSkinnedForm>(nullptr);
    auto* Freer = New<TSkinnedShape>(ByControl);
    Freer->SetParent(ByControl);
    auto* Late = New<TSkinnedShape>(ByControl);
    Late->SetParent(ByControl);
    // Freer frees its own form, so Late, its sibling on that form, must not be reached afterwards.
    Freer->Then = [&] { FreeAndNil(ByControl); };

    ReskinAllForms();
    EXPECT_EQ(Victim, nullptr);
    EXPECT_EQ(Doomed, nullptr);
    EXPECT_EQ(SelfFreeing, nullptr);
    EXPECT_EQ(ByControl, nullptr);
    // Each surviving object was reached exactly once, even though objects were freed around it.
    EXPECT_EQ(Killer->Applies, 1);
    EXPECT_EQ(First->SkinChanges, 1);
    EXPECT_EQ(Panel->SkinChanges, 1);
    // Forms made meanwhile are not reached this time.
    EXPECT_EQ(Made.size(), 1u);
    // The forms made during reskinning have no owner, so the test frees them itself.
    for (TForm* F : Made)
        F->Free();
}

TEST_F(SkinControls, SkinDataIsFoundInTheSkinOfTheControlsForm)
{
    TOwnedPtr<XSkin::TXSkin> Skin(New<XSkin::TXSkin>(nullptr));
    TOwnedPtr<TFrameSkinData> Data(New<TFrameSkinData>(nullptr));
    Data->SetName(u"Button");
    Skin->AddSkinData(Data.get());

    // A form without a skin finds nothing.
    auto* OnPlain = AddTo<TSkinnedShape>(Form, { 0, 0, 10, 10 });
    EXPECT_EQ(FindFormSkinData(OnPlain, u"Button", TXSkinData::StaticClass()), nullptr);

    TOwnedPtr<TSkinnedForm> Skinned(New<TSkinnedForm>(nullptr));
    auto* Panel = New<TProbePanel>(Skinned.get());
    Panel->SetParent(Skinned.get());
    auto* Deep = New<TSkinnedShape>(Skinned.get());
    Deep->SetParent(Panel);
    auto* Group = New<TCountingSkinComponent>(Panel);
    // The lookup climbs Deep's parent chain through Panel to Skinned, and finds nothing while that
    // form's Skin is nullptr.
    EXPECT_EQ(FindFormSkinData(Deep, u"Button", TXSkinData::StaticClass()), nullptr); // no skin yet
    Skinned->Skin = Skin.get();
    EXPECT_EQ(FindFormSkinData(Deep, u"Button", TXSkinData::StaticClass()), Data.get());
    EXPECT_EQ(FindFormSkinData(Panel, u"Button", TFrameSkinData::StaticClass()), Data.get());
    EXPECT_EQ(FindFormSkinData(Deep, u"Label", TXSkinData::StaticClass()), nullptr);
    // FindGroupSkinData starts from the component's owner (Panel), so a component with no owner
    // finds nothing.
    EXPECT_EQ(FindGroupSkinData(Group, u"Button", TXSkinData::StaticClass()), Data.get());
    TOwnedPtr<TCountingSkinComponent> Lone(New<TCountingSkinComponent>(nullptr));
    EXPECT_EQ(FindGroupSkinData(Lone.get(), u"Button", TXSkinData::StaticClass()), nullptr);
}

TEST_F(SkinControls, TheFrameIsPaintedAndHitTestedOnTheWindow)
{
    TOwnedPtr<TFrameSkinData> Data(New<TFrameSkinData>(nullptr));
    TOwnedPtr<TFramedForm> Framed(New<TFramedForm>(nullptr));
    Framed->SetBounds(200, 150, 120, 90);
    Framed->SetColor(0xFFFFFF);
    Framed->Show();
    Pump();
    // 120 minus 8 on each side gives the 104-pixel client width.
    ASSERT_EQ(Framed->ClientWidth(), 104);

    TXSkinData::NCPaint(Data.get(), Framed.get());
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    ASSERT_TRUE(GetWindowBitmap(Framed->Handle(), Bmp.get()));
    // Frame pixels (0, 0), (7, 50) and (119, 89) are red, while (8, 8) and (111, 81), the client's
    // corners, keep the white form colour.
    EXPECT_EQ(Bmp->Pixel(0, 0), TColor(0x0000FF));
    EXPECT_EQ(Bmp->Pixel(7, 50), TColor(0x0000FF));
    EXPECT_EQ(Bmp->Pixel(119, 89), TColor(0x0000FF));
    EXPECT_EQ(Bmp->Pixel(8, 8), TColor(0xFFFFFF)); // the client area is left out
    EXPECT_EQ(Bmp->Pixel(111, 81), TColor(0xFFFFFF));
    SavePicture(Framed->Handle(), "skin-frame.png");
    // Nothing to paint with or on: nothing happens.
    TXSkinData::NCPaint(nullptr, Framed.get());
    TXSkinData::NCPaint(Data.get(), nullptr);

    RECT W {};
    GetWindowRect(Framed->Handle(), &W);
    // The point is given in screen coordinates, and NCHitTest passes it on relative to the window,
    // as (30, 5). Since 5 is below 8, the result is HTCAPTION.
    TMessage M { WM_NCHITTEST, 0, MAKELPARAM(Word(W.left + 30), Word(W.top + 5)), 0 };
    TXSkinData::NCHitTest(Data.get(), Framed.get(), M);
    EXPECT_EQ(M.Result, HTCAPTION);
    EXPECT_EQ(Data->Seen, (TPoint { 30, 5 }));
    // At a window-relative Y of 40 the skin data answers HTCLIENT.
    M.LParam = MAKELPARAM(Word(W.left + 30), Word(W.top + 40));
    TXSkinData::NCHitTest(Data.get(), Framed.get(), M);
    EXPECT_EQ(M.Result, HTCLIENT);
    // Points left of and above the screen's origin stay signed.
    Framed->SetBounds(-50, -40, 120, 90);
    GetWindowRect(Framed->Handle(), &W);
    M.LParam = MAKELPARAM(Word(W.left + 2), Word(W.top + 3));
    TXSkinData::NCHitTest(Data.get(), Framed.get(), M);
    EXPECT_EQ(Data->Seen, (TPoint { 2, 3 }));
}

namespace {

// Skin data that paints a glyph button: the picture of the state from its
// image data's box, its caption in the state's text colour.
class TButtonSkinData : public TXSkinData {
    X_CLASS_TEMPLATE(TButtonSkinData, TXSkinData, u"TXSkinTestButtonSkinData")
public:
    void Create(TComponent* AOwner) override
    {
        // Images is owned by this component, while TextColors is freed through its TOwnedPtr.
        inherited::Create(AOwner);
        Images = New<TXImageData>(this);
        TextColors.reset(New<TXColorData>());
    }
    void PaintGlyph(TControl* Control, TCanvas* Canvas, TXPaintState State, Integer GlyphIndex,
        const TRect& Rect) override
    {
        TXSkinImagesBox* Box = Images->Images();
        const Integer Index = Images->ImageIndex(State);
        // The method paints nothing when no box is bound or when the state's index is past the end
        // of the box's images.
        if (!Box || Index >= Box->Images()->Count())
            return;
        // The item's image data is converted to a graphic that lives only for this call, and it is
        // stretched over the whole Rect.
        TOwnedPtr<TGraphic> Picture(Box->Images()->Items(Index)->ImageData()->ToGraphic());
        Canvas->StretchDraw(Rect, Picture.get());
    }
    void PaintText(TControl* Control, TCanvas* Canvas, TXPaintState State, const String& Text,
        const TRect& Rect) override
    {
        // A clear brush lets the caption sit on the glyph without erasing it. The font colour
        // comes from the state's text colour.
        Canvas->Brush()->SetStyle(bsClear);
        Canvas->Font()->SetColor(TextColors->Colors(State));
        TRect R = Rect;
        Canvas->DrawText(Text, R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }

    TXImageData* Images = nullptr;
    TOwnedPtr<TXColorData> TextColors;
};

// A skinned button that paints through its skin data in a given state.
class TStateButton : public TXSkinGraphicControl {
    X_CLASS_TEMPLATE(TStateButton, TXSkinGraphicControl, u"TXSkinTestStateButton")
public:
    TXPaintState State = cstOff;

protected:
    void Paint() override
    {
        // Without skin data the button paints nothing. The caption rectangle starts at x 14, past
        // the check mark that StatePicture draws between x 4 and 13.
        if (TXSkinData* Data = SkinData()) {
            Data->PaintGlyph(this, Canvas(), State, 0, ClientRect());
            // The caption keeps clear of the check mark.
            Data->PaintText(this, Canvas(), State, Caption(), Rect(14, 0, Width(), Height()));
        }
    }
};

// A 24-bit picture of the state: its fill, a frame for the focused and
// pressed ones, a check mark for the checked ones, a dash for the mixed.
TOwnedPtr<TBitmap> StatePicture(TXPaintState State)
{
    // One fill per state, indexed by the state's value, in the same order as the 13 names used for
    // the captions below.
    const TColor Fills[] = { 0xC8C8C8, 0xD8D8D8, 0xB0F0FF, 0xF0E8E0, 0xC0F0C0, 0xE0E0F0, 0xA09080, 0xF0E8E0, 0xC8D8C8,
        0x90E0F0, 0xC0F0C0, 0xD0D0D8, 0xB0D8FF };
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetSize(40, 24);
    TCanvas* C = Bmp->Canvas();
    C->Brush()->SetColor(Fills[State]);
    // Focused states get their own pen colour and a width of 2, and Press gets the width of 2 as
    // well.
    C->Pen()->SetColor(State == cstFocus || State == cstFocusOn ? 0xD07020 : 0x606060);
    C->Pen()->SetWidth(State == cstFocus || State == cstFocusOn || State == cstPress ? 2 : 1);
    C->Rectangle(Rect(0, 0, 40, 24));
    C->Pen()->SetWidth(2);
    // Marks on the disabled checked and mixed pictures use a different pen colour from the other
    // marks.
    C->Pen()->SetColor(State == cstDisOn || State == cstDisMix ? 0x909090 : 0x208020);
    if (State == cstOn || State == cstHotOn || State == cstFocusOn || State == cstDisOn) {
        C->MoveTo(4, 12);
        C->LineTo(7, 16);
        C->LineTo(13, 6);
    } else if (State == cstMix || State == cstHotMix || State == cstDisMix) {
        C->MoveTo(4, 12);
        C->LineTo(13, 12);
    }
    return Bmp;
}

}

TEST_F(SkinControls, ASkinnedControlInEachPaintState)
{
    // One picture per state in a skin images box, named by state prefix.
    TXSkinImagesBox* Box = New<TXSkinImagesBox>(Form);
    Box->SetImagesName(u"Button");
    AppSkin()->ImagesList()->Add(Box);
    // Pictures are made only from cstDis to cstHotMix. cstGroupDis has no picture of its own.
    for (Integer S = cstDis; S <= cstHotMix; ++S) {
        TXImageItem* Item = Box->Images()->Add();
        Item->SetDisplayName(StateImagePrefix(TXPaintState(S)) + u"Button");
        TOwnedPtr<TBitmap> Picture = StatePicture(TXPaintState(S));
        ASSERT_TRUE(Item->ImageData()->LoadFromObject(Picture.get()));
    }
    auto* Data = New<TButtonSkinData>(Form);
    Data->Images->SetImagesName(u"Button");
    ASSERT_EQ(Data->Images->Images(), Box);
    TXStateImageIndexes Indexes;
    // The indexes are found from the item names, which are a state prefix plus "Button".
    // StateImageIndex then gives each state its picture, and the last check expects group-disabled
    // to use the disabled one.
    GetStateImageIndexes(Box->Images(), u"Button", Indexes);
    for (Integer S = cstDis; S <= cstHotMix; ++S)
        Data->Images->SetImageIndex(TXPaintState(S), StateImageIndex(Indexes, TXPaintState(S)));
    for (TXPaintState S : { cstDis, cstDisOn, cstDisMix })
        Data->TextColors->SetColors(S, 0x808080);
    for (TXPaintState S : { cstOff, cstOn, cstMix, cstHot, cstHotOn, cstHotMix, cstFocus, cstFocusOn })
        Data->TextColors->SetColors(S, 0x202020);
    Data->TextColors->SetColors(cstPress, 0xFFFFFF);

    const char16_t* Names[] = { u"GroupDis", u"Dis", u"Hot", u"Off", u"On", u"Mix", u"Press", u"Focus", u"DisOn",
        u"HotOn", u"FocusOn", u"DisMix", u"HotMix" };
    // The form holds four 96-pixel columns and four 40-pixel rows, plus an 8-pixel margin.
    Form->SetBounds(100, 100, 4 * 96 + 8, 4 * 40 + 8);
    std::vector<TStateButton*> Buttons;
    for (Integer S = cstGroupDis; S <= cstHotMix; ++S) {
        auto* B = New<TStateButton>(Form);
        B->State = TXPaintState(S);
        B->SetCaption(Names[S]);
        // Buttons fill the grid row by row. For example, S = 5 goes to column 1, row 1, at (104,
        // 48).
        B->SetBounds(8 + (S % 4) * 96, 8 + (S / 4) * 40, 88, 32);
        B->SetSkinData(Data);
        B->SetParent(Form);
        Buttons.push_back(B);
    }
    Form->Show();
    Pump();
    SavePicture(Form->Handle(), "skin-control-states.png");

    // Each state shows its own picture: the fills of the pictures differ.
    const TColor Off = PixelAt({ 8 + 3 * 96 + 44, 8 + 28 });
    // Off (S = 3) is at column 3, row 0. The point (44, 28) inside it falls in the stretched fill,
    // below the caption and away from the frame and marks, so it must match the source's fill at
    // (20, 20).
    EXPECT_EQ(Off, StatePicture(cstOff)->Pixel(20, 20));
    // Hot (S = 2) is at column 2. Its pixel at the same place must show a different fill from Off.
    EXPECT_NE(PixelAt({ 8 + 2 * 96 + 44, 8 + 28 }), Off); // Hot
    // The group-disabled state shows the disabled picture.
    EXPECT_EQ(PixelAt({ 8 + 44, 8 + 28 }), PixelAt({ 8 + 96 + 44, 8 + 28 }));
}
