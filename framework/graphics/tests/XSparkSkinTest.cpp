/*
 * Tests the skin object. It maps each message picture kind and each box name to an images box, and
 * answers the default box when nothing matches. Boxes come from NewBox without an owner. Freeing a
 * box removes it from a skin that refers to it, and registering a box on the global skin replaces
 * the listed boxes of its name.
 */
#include "framework/graphics/XSpark.Skin.h"
#include <gtest/gtest.h>

namespace {

TXImagesBox* NewBox(const String& Name)
{
    // Without an owner, the caller frees the box or wraps it.
    TXImagesBox* Box = New<TXImagesBox>(static_cast<TComponent*>(nullptr));
    Box->SetName(Name);
    return Box;
}

TEST(QVSkin, ReferencesFallBackToTheDefaultBoxWhenClearedOrFreed)
{
    TOwnedPtr<TXQVSkin> Skin(New<TXQVSkin>(static_cast<TComponent*>(nullptr)));
    ASSERT_NE(DefaultImagesBox(), nullptr);
    // A fresh skin answers the default box for every kind.
    for (TXSkinImagesKind K : { sikApp, sikError, sikInfo, sikQuestion, sikWarning })
        EXPECT_EQ(Skin->Images(K), DefaultImagesBox());

    TXImagesBox* Box = NewBox(u"Warn");
    Skin->SetWarningImages(Box);
    Skin->SetErrorImages(Box);
    EXPECT_EQ(Skin->WarningImages(), Box);
    Skin->SetErrorImages(nullptr);
    EXPECT_EQ(Skin->ErrorImages(), DefaultImagesBox());
    // Freeing the box, while it is still the warning picture box, resets the skin's reference to
    // the default.
    Box->Free();
    EXPECT_EQ(Skin->WarningImages(), DefaultImagesBox());
}

TEST(QVSkin, NamedBoxesAreFoundByExactNameAndLeaveTheListWhenFreed)
{
    TOwnedPtr<TXQVSkin> Skin(New<TXQVSkin>(static_cast<TComponent*>(nullptr)));
    TOwnedPtr<TXImagesBox> Glyphs(NewBox(u"Glyphs")), Other(NewBox(u"Glyphs"));
    TXImagesBox* Gone = NewBox(u"Gone");
    Skin->AddImagesBox(Glyphs.get());
    // Adding the same box twice keeps one entry, while a second box with the same name is a
    // separate entry, which makes 3.
    Skin->AddImagesBox(Glyphs.get());
    Skin->AddImagesBox(Other.get());
    Skin->AddImagesBox(Gone);
    EXPECT_EQ(Skin->ImagesBoxes()->Count(), 3);
    EXPECT_EQ(Skin->GetImagesBox(u"Glyphs"), Glyphs.get()); // the first match
    EXPECT_EQ(Skin->GetImagesBox(u"glyphs"), DefaultImagesBox()); // case counts
    EXPECT_EQ(Skin->GetImagesBox(u"Gone"), Gone);
    Gone->Free();
    EXPECT_EQ(Skin->ImagesBoxes()->Count(), 2);
    EXPECT_EQ(Skin->GetImagesBox(u"Gone"), DefaultImagesBox());
}

TEST(QVSkin, ARegisteredBoxTakesThePlaceOfTheBoxesOfItsName)
{
    TOwnedPtr<TXImagesBox> First(NewBox(u"RegisteredBox")), Second(NewBox(u"RegisteredBox"));
    QVSkin()->AddImagesBox(First.get());
    // Second has the same name as First, which was added directly, and takes First's place in the
    // list.
    RegisterSkinImagesBox(Second.get());
    EXPECT_EQ(SkinImagesBox(u"RegisteredBox"), Second.get());
    RegisterSkinImagesBox(Second.get()); // once
    // Registering Second again or registering null adds no entry, so exactly one box of that name
    // is listed.
    RegisterSkinImagesBox(nullptr);
    Integer Listed = 0;
    for (Integer I = 0; I < QVSkin()->ImagesBoxes()->Count(); ++I)
        Listed += QVSkin()->ImagesBoxes()->Items(I)->Name() == u"RegisteredBox";
    EXPECT_EQ(Listed, 1);
    // Resetting frees Second, and the name then falls back to the default box.
    Second.reset();
    EXPECT_EQ(SkinImagesBox(u"RegisteredBox"), DefaultImagesBox());
}

TEST(QVSkin, TheGlobalSkinAnswersTheDefaultBoxForAnUnknownName)
{
    ASSERT_NE(QVSkin(), nullptr);
    EXPECT_EQ(SkinImagesBox(u"No such box"), DefaultImagesBox());
    EXPECT_NE(SkinImagesBox(u"No such box"), nullptr);
    EXPECT_EQ(SkinImagesByName(u"No such box"), DefaultImagesBox()->Images());
}

}
