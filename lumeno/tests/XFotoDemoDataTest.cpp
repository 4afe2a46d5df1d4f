/*
 * Checks the build's demo pack and the control pictures against fixed counts and sizes, then draws
 * them into PNG sheets for viewing. Each pack load goes through LoadFotoPackFile with a filer
 * class and a part selector. The pack filer fills a TXFotoPack with its header or its thumbnails.
 * The image filer fills a temporary collection with the one picture chosen by index. The Gallery
 * test checks little beyond the loads and the count; its pictures are written through
 * SaveLumenoPicture.
 */
#include "lumeno/tests/LumenoTestSupport.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Graphic.h"
#include "platform/gdi/PngImage.h"
#include "lumeno/skins/XFoto.ControlImages.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

// The build's demo pack: twelve 3840 x 2160 landscapes with thumbnails,
// display colours and credits, readable part by part.
TEST(DemoData, TheBuildsDemoPack)
{
    const String File = S(X_DEMO_PACK);
    TOwnedPtr<TXFotoPack> Pack = NewPack();
    // fpPartHeader reads the header part only, so the type and names are checked without reading
    // any picture; the streamed text shows the error code when the load fails.
    ASSERT_TRUE(LoadFotoPackFile(File, TXFotoPackFiler::StaticClass(), Pack.get(), fpPartHeader)) << GetXErrorCode();
    EXPECT_EQ(Pack->Header()->FotoPackType(), fpFoto);
    EXPECT_EQ(Pack->Header()->FotoNameCount(), 12);
    EXPECT_EQ(Pack->Header()->FotoNames()->Strings(0), u"January");
    // Only the first and last of the twelve pictures are opened, each by its own load of the image
    // part.
    for (Integer I : { 0, 11 }) {
        SCOPED_TRACE(I);
        // A fresh collection with no owner for each index; the image filer puts the requested
        // picture at item 0, which the next lines read.
        TOwnedPtr<TXtmpFotoCollection> Fotos(New<TXtmpFotoCollection>(static_cast<TPersistent*>(nullptr)));
        ASSERT_TRUE(LoadFotoPackFile(File, TXFotoPackImageFiler::StaticClass(), Fotos.get(), I));
        TXFotoItem* Foto = Fotos->Items(0);
        EXPECT_EQ(Foto->ImageData()->DataClass(), u"TJPEGImage");
        EXPECT_EQ(Foto->ImageData()->Width(), 3840);
        EXPECT_EQ(Foto->ImageData()->Height(), 2160);
        EXPECT_EQ(Foto->Thn()->Width(), 256);
        EXPECT_FALSE(Foto->Display()->Colors()->IsEmpty());
        EXPECT_FALSE(Foto->Info()->ImageName()->IsEmpty());
        // The thumbnail is 256 wide, and as a graphic it must be 144 high: the 3840 x 2160 shape
        // scaled by 1/15 (3840/15 = 256, 2160/15 = 144).
        TOwnedPtr<TGraphic> Thumb(Foto->Thn()->ToGraphic());
        ASSERT_TRUE(Thumb);
        EXPECT_EQ(Thumb->Height(), 144);
    }
}

TEST(DemoData, EveryControlHasItsPicture)
{
    const std::vector<String> Names = ControlImageNames();
    // Fifteen names, matching the fifteen pictures the box must hold and the fifteen names looked
    // up below.
    ASSERT_EQ(Names.size(), 15u);
    TOwnedPtr<TXImagesBox> Box(New<TXImagesBox>(static_cast<TComponent*>(nullptr)));
    LoadControlImages(Box.get());
    ASSERT_EQ(Box->Images()->Count(), 15);
    for (const char16_t* Name :
        { u"menu", u"toggle_icons", u"toggle_calendar", u"toggle_notes", u"next", u"prev", u"featured", u"active_print",
            u"active_home", u"gps", u"copyright", u"kxr", u"music", u"photo", u"radio" }) {
        SCOPED_TRACE(U8(Name));
        // A name the box lacks gives a negative index, which the next assertion reports with the
        // name from the trace.
        const Integer I = Box->Images()->IndexOfName(Name);
        ASSERT_GE(I, 0);
        TXImageObject* Image = Box->Images()->Items(I)->ImageData();
        EXPECT_EQ(Image->DataClass(), u"TPngImage");
        EXPECT_EQ(Image->Width(), 48);
        EXPECT_TRUE(Image->IsTransparent());
    }
}

// The demo pack's thumbnails as a sheet, one landscape at a quarter of its
// size, and the control pictures on a light and a dark ground.
TEST(DemoData, Gallery)
{
    const String File = S(X_DEMO_PACK);
    TOwnedPtr<TXFotoPack> Pack = NewPack();
    // fpPartThumbnails fills the pack's Fotos with the twelve thumbnails, not the full pictures.
    ASSERT_TRUE(LoadFotoPackFile(File, TXFotoPackFiler::StaticClass(), Pack.get(), fpPartThumbnails));
    ASSERT_EQ(Pack->Fotos()->Count(), 12);
    TOwnedPtr<TBitmap> Sheet(MakeOwned<TBitmap>());
    // Four columns and three rows of 264 x 152 cells, each a 256 x 144 thumbnail plus an 8-pixel
    // gap, with 8 more for the right and bottom margin: 1064 x 464.
    Sheet->SetSize(4 * 264 + 8, 3 * 152 + 8);
    Sheet->FillRect(Rect(0, 0, Sheet->Width(), Sheet->Height()), TColor(0x202020));
    for (Integer I = 0; I < 12; ++I) {
        TOwnedPtr<TGraphic> Thumb(Pack->Fotos()->Items(I)->Thn()->ToGraphic());
        const Integer X = 8 + (I % 4) * 264, Y = 8 + (I / 4) * 152;
        Thumb->Draw(Sheet.get(), Rect(X, Y, X + 256, Y + 144));
    }
    SaveLumenoPicture(Sheet.get(), "gallery-demo-pack.png");

    for (Integer Index : { 0, 9 }) {
        TOwnedPtr<TXtmpFotoCollection> Fotos(New<TXtmpFotoCollection>(static_cast<TPersistent*>(nullptr)));
        ASSERT_TRUE(LoadFotoPackFile(File, TXFotoPackImageFiler::StaticClass(), Fotos.get(), Index));
        TOwnedPtr<TGraphic> Picture(Fotos->Items(0)->ImageData()->ToGraphic());
        TOwnedPtr<TBitmap> Quarter(MakeOwned<TBitmap>());
        // 960 x 540 is a quarter of 3840 x 2160 on each side; Draw scales the whole picture into
        // it.
        Quarter->SetSize(960, 540);
        Picture->Draw(Quarter.get(), Rect(0, 0, 960, 540));
        SaveLumenoPicture(Quarter.get(), "gallery-demo-picture-" + std::to_string(Index) + ".png");
    }

    TOwnedPtr<TXImagesBox> Box(New<TXImagesBox>(static_cast<TComponent*>(nullptr)));
    LoadControlImages(Box.get());
    TOwnedPtr<TBitmap> Row(MakeOwned<TBitmap>());
    // Fifteen 56-pixel cells plus an 8-pixel margin, two 56-pixel rows plus 8; the top 64 rows are
    // light and the rest dark, and each 48-pixel picture is drawn at y 8 and y 64, once on each
    // ground.
    Row->SetSize(15 * 56 + 8, 2 * 56 + 8);
    Row->FillRect(Rect(0, 0, Row->Width(), 64), TColor(0xD8E4EE));
    Row->FillRect(Rect(0, 64, Row->Width(), Row->Height()), TColor(0x3A2A20));
    for (Integer I = 0; I < 15; ++I) {
        TOwnedPtr<TGraphic> Control(Box->Images()->Items(I)->ImageData()->ToGraphic());
        for (Integer Y : { 8, 64 })
            Control->Draw(Row.get(), Rect(8 + I * 56, Y, 8 + I * 56 + 48, Y + 48));
    }
    SaveLumenoPicture(Row.get(), "gallery-controls.png");
}
