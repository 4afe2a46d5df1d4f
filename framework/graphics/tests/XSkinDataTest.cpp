/*
 * Tests skin colour data and skin images boxes. The colour tests cover per-state defaults, Assign
 * between colour data kinds, and a text round trip that stores only non-default values, using a
 * holder that publishes two colour data objects as read-only properties. The box tests register
 * boxes in the application skin's images list through the SkinBoxes fixture, then check lookup by
 * images name, image data that binds boxes by name or by state prefix, and clearing of every
 * reference when a box is freed. The fixture owns its boxes through a data module and checks in
 * TearDown that the list ends empty.
 */
#include "framework/core/XCore.ComponentText.h"
#include "framework/graphics/XSkin.h"
#include "framework/graphics/XSkinData.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

namespace {

// Boxes offered by the application skin for the time of a test, owned by a
// data module.
class SkinBoxes : public testing::Test {
protected:
    // The box is owned by Module and added to the application skin's images list, so a test never
    // frees it unless it wants to test freeing.
    TXSkinImagesBox* Offer(const char16_t* ImagesName)
    {
        auto* Box = New<TXSkinImagesBox>(Module.get());
        Box->SetImagesName(ImagesName);
        AppSkin()->ImagesList()->Add(Box);
        return Box;
    }
    void TearDown() override
    {
        // Freeing the module frees every box that is still alive. An empty list afterwards shows
        // that each freed box also left the list, including boxes a test freed earlier.
        Module.reset();
        EXPECT_EQ(AppSkin()->ImagesList()->Count(), 0);
    }

    TOwnedPtr<TComponent> Module { New<TComponent>(nullptr) };
};

// A persistent holding colour data, for the text form.
class TSkinColorHolder : public TXPersistent {
    X_CLASS(TSkinColorHolder, TXPersistent)
public:
    // Both colour objects are created here, so a new holder starts with default colours in each.
    void Init() override
    {
        inherited::Init();
        States.reset(New<TXColorData>());
        Form.reset(New<TXFormColorData>());
    }
    bool AssignFrom(TPersistent* Source) override
    {
        // Both members are copied only when the source is another holder. Any other source goes
        // straight to the inherited AssignFrom.
        if (auto* Other = DynamicCast<TSkinColorHolder>(Source)) {
            States->Assign(Other->States.get());
            Form->Assign(Other->Form.get());
        }
        return inherited::AssignFrom(Source);
    }
    TXColorData* GetStates() const { return States.get(); }
    TXFormColorData* GetForm() const { return Form.get(); }
    TOwnedPtr<TXColorData> States;
    TOwnedPtr<TXFormColorData> Form;
};
X_REGISTER_CLASS(TSkinColorHolder)
X_PUBLISHED(TSkinColorHolder)
{
    // The properties are read-only, yet loading from text restores their values, so the text form
    // fills the existing objects returned by the getters.
    X_PROP_READONLY(States, GetStates);
    X_PROP_READONLY(Form, GetForm);
}

}

TEST(SkinColors, DefaultsAssignmentAndTheTextForm)
{
    TOwnedPtr<TXColorData> C(New<TXColorData>());
    // Every paint state from cstGroupDis to cstHotMix defaults to clBtnFace.
    for (Integer S = cstGroupDis; S <= cstHotMix; ++S)
        EXPECT_EQ(C->Colors(TXPaintState(S)), clBtnFace) << S;
    // Setting cstHot and cstHotMix changes only those two states, and cstOff stays at the default.
    C->SetColors(cstHot, 0x112233);
    C->SetColors(cstHotMix, 0x445566);
    EXPECT_EQ(C->Colors(cstHot), 0x112233);
    EXPECT_EQ(C->Colors(cstOff), clBtnFace);

    TOwnedPtr<TXFormColorData> F(New<TXFormColorData>());
    EXPECT_EQ(F->colOff(), clBtnFace);
    EXPECT_EQ(F->colOn(), clBtnFace);
    // The form colour data starts fully opaque at 255. Colors(true) reads colOn and Colors(false)
    // reads colOff.
    EXPECT_EQ(F->Alpha(), 255);
    F->SetcolOn(0x00FF00);
    F->SetAlpha(128);
    EXPECT_EQ(F->Colors(true), 0x00FF00);
    EXPECT_EQ(F->Colors(false), clBtnFace);

    TOwnedPtr<TXFormColorData> G(New<TXFormColorData>());
    G->Assign(F.get());
    EXPECT_EQ(G->colOn(), 0x00FF00);
    EXPECT_EQ(G->Alpha(), 128);
    // Active colours from a plain active colour data: the alpha stays.
    TOwnedPtr<TXActiveColorData> A(New<TXActiveColorData>());
    A->SetcolOff(0x0000FF);
    // A plain active colour data has no alpha, so Assign from it copies colOff but keeps the 128
    // from the earlier Assign.
    G->Assign(A.get());
    EXPECT_EQ(G->colOff(), 0x0000FF);
    EXPECT_EQ(G->Alpha(), 128);

    // Only what differs from the defaults is stored, and it reads back.
    TOwnedPtr<TSkinColorHolder> H(New<TSkinColorHolder>());
    H->States->Assign(C.get());
    H->Form->Assign(F.get());
    String Text;
    // The text holds colHotMix, which differs from the default, and no colDis entry, because
    // cstDis still has its default value.
    ASSERT_TRUE(SaveObjectToText(H.get(), Text, true, false, nullptr));
    EXPECT_NE(Text.find(u"colHotMix"), String::npos);
    EXPECT_EQ(Text.find(u"colDis"), String::npos) << StringToUTF8(Text);
    TOwnedPtr<TSkinColorHolder> Back(New<TSkinColorHolder>());
    // Back starts with defaults. After loading it has HotMix from the text, Dis still at the
    // default and the stored alpha of 128.
    ASSERT_TRUE(LoadObjectFromText(Back.get(), Text, nullptr, false));
    EXPECT_EQ(Back->States->Colors(cstHotMix), 0x445566);
    EXPECT_EQ(Back->States->Colors(cstDis), clBtnFace);
    EXPECT_EQ(Back->Form->Alpha(), 128);
}

TEST_F(SkinBoxes, ListsFindBoxesByTheirImagesName)
{
    // A is renamed as a component, yet "Glyphs" still finds it while "Other" finds nothing, so
    // lookup goes by images name only. The match is case-sensitive, and of two boxes with the same
    // images name the first one added wins.
    TXSkinImagesBox* A = Offer(u"Glyphs");
    A->SetName(u"Other");
    TXSkinImagesBox* B = Offer(u"Glyphs");
    EXPECT_EQ(AppSkin()->ImagesList()->FindByName(u"Glyphs"), A);
    EXPECT_EQ(AppSkin()->ImagesList()->FindByName(u"glyphs"), nullptr);
    EXPECT_EQ(AppSkin()->ImagesList()->FindByName(u"Other"), nullptr);
    // Once A is freed, B is found by the name and has moved to index 0 of the list.
    A->Free();
    EXPECT_EQ(AppSkin()->ImagesList()->FindByName(u"Glyphs"), B);
    EXPECT_EQ(AppSkin()->ImagesList()->GetItem(0), B);
}

TEST_F(SkinBoxes, ImageDataBindsItsBoxesByName)
{
    TXSkinImagesBox* Glyphs = Offer(u"Glyphs");
    TXSkinImagesBox* Layer = Offer(u"Layer");
    TOwnedPtr<TXLayerGlyphImageData> Data(New<TXLayerGlyphImageData>(nullptr));
    // A new layer glyph image data starts with imgRgn at -1 and every state's image index at 0.
    EXPECT_EQ(Data->imgRgn(), -1);
    EXPECT_EQ(Data->ImageIndex(cstHot), 0);
    Data->SetImagesName(u"Glyphs");
    Data->SetGlyphImagesName(u"Layer");
    EXPECT_EQ(Data->Images(), Glyphs);
    EXPECT_EQ(Data->GlyphImages(), Layer);
    // An empty name leaves the earlier binding in place, but an unknown name clears it while
    // keeping the name text.
    Data->SetImagesName(u"");
    EXPECT_EQ(Data->Images(), Glyphs); // an empty name binds nothing
    Data->SetImagesName(u"Missing");
    EXPECT_EQ(Data->Images(), nullptr);
    EXPECT_EQ(Data->ImagesName(), u"Missing");

    Data->SetImagesName(u"Glyphs");
    Data->SetImageIndex(cstPress, 3);
    Data->SetimgRgn(2);
    TOwnedPtr<TXLayerGlyphImageData> Copy(New<TXLayerGlyphImageData>(nullptr));
    // Assign copies both names, both bound boxes, the per-state indexes and imgRgn.
    Copy->Assign(Data.get());
    EXPECT_EQ(Copy->Images(), Glyphs);
    EXPECT_EQ(Copy->GlyphImages(), Layer);
    EXPECT_EQ(Copy->ImagesName(), u"Glyphs");
    EXPECT_EQ(Copy->GlyphImagesName(), u"Layer");
    EXPECT_EQ(Copy->ImageIndex(cstPress), 3);
    EXPECT_EQ(Copy->imgRgn(), 2);
}

TEST_F(SkinBoxes, GlyphImageDataTakesOneBoxPerStatePrefix)
{
    TXSkinImagesBox* Hot = Offer(u"Hot_Close");
    TXSkinImagesBox* Off = Offer(u"Off_Close");
    TXSkinImagesBox* HotMix = Offer(u"HotMix_Close");
    Offer(u"Press_Open");
    TOwnedPtr<TXGlyphImageData> Data(New<TXGlyphImageData>(nullptr));
    // Setting the name "Close" binds each state to the box named after the state's prefix plus
    // "_Close". States with no such box (Press, Dis) stay nullptr, and Press_Open belongs to
    // another name.
    Data->SetImagesName(u"Close");
    EXPECT_EQ(Data->Images(cstHot), Hot);
    EXPECT_EQ(Data->Images(cstOff), Off);
    EXPECT_EQ(Data->Images(cstHotMix), HotMix);
    EXPECT_EQ(Data->Images(cstPress), nullptr);
    EXPECT_EQ(Data->Images(cstDis), nullptr);
    // Another name rebinds every state.
    Data->SetImagesName(u"Open");
    EXPECT_EQ(Data->Images(cstHot), nullptr);
    EXPECT_NE(Data->Images(cstPress), nullptr);
}

TEST_F(SkinBoxes, AFreedBoxClearsEveryReferenceToIt)
{
    TXSkinImagesBox* Box = Offer(u"Hot_Close");
    TXSkinImagesBox* Kept = Offer(u"Off_Close");
    TOwnedPtr<TXGlyphImageData> Glyphs(New<TXGlyphImageData>(nullptr));
    Glyphs->SetImagesName(u"Close");
    Glyphs->SetImages(cstPress, Box); // the same box for two states
    TOwnedPtr<TXGlyphImageData> GlyphsCopy(New<TXGlyphImageData>(nullptr));
    // The copy holds the same box references as Glyphs, including Box in both the Hot and Press
    // slots.
    GlyphsCopy->Assign(Glyphs.get());
    TOwnedPtr<TXLayerGlyphImageData> Layered(New<TXLayerGlyphImageData>(nullptr));
    Layered->SetImages(Box);
    Layered->SetGlyphImages(Box);
    // Let go of in one slot, still held in the other.
    TOwnedPtr<TXImageData> Plain(New<TXImageData>(nullptr));
    // Box is set, then replaced by Kept, then set again, so Plain ends up referring to Box.
    Plain->SetImages(Box);
    Plain->SetImages(Kept);
    Plain->SetImages(Box);

    // Freeing Box clears it from every slot of all four image data objects and removes it from the
    // list, while Kept stays bound.
    Box->Free();
    for (TXGlyphImageData* G : { Glyphs.get(), GlyphsCopy.get() }) {
        EXPECT_EQ(G->Images(cstHot), nullptr);
        EXPECT_EQ(G->Images(cstPress), nullptr);
        EXPECT_EQ(G->Images(cstOff), Kept);
    }
    EXPECT_EQ(Layered->Images(), nullptr);
    EXPECT_EQ(Layered->GlyphImages(), nullptr);
    EXPECT_EQ(Plain->Images(), nullptr);
    EXPECT_EQ(AppSkin()->ImagesList()->IndexOf(Box), -1);
    // The image data may go first too.
    Glyphs.reset();
    Kept->Free();
    EXPECT_EQ(GlyphsCopy->Images(cstOff), nullptr);
}
