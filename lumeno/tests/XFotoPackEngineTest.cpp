/*
 * Tests the engine that loads picture packs and the pictures in them. The fixture writes three
 * packs: Sea, a dated pack of two pictures; List, a file list naming one real JPEG and five names
 * that are not readable regular files; and Empty, a pack with no pictures. It scans them into a
 * header catalogue and links that catalogue and the init packs to a new engine. The tests then
 * load packs part by part, load single pictures by address, enumerate thumbnails, free the
 * catalogue under the engine, and build page and month-colour defaults from the loaded pack.
 */
#include "lumeno/tests/LumenoTestSupport.h"
#include "framework/core/XCore.Errors.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/JpegImage.h"
#include "lumeno/packs/XFoto.Pack.DesignEngine.h"
#include "lumeno/packs/XFotoPackE.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Testing;
using namespace LumenoTesting;

namespace {

class FotoPackEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string P = (Temp / "data" / "Pictures").string();
        WritePack(P + "/Sea.wfp", Plan("Sea", { "Dawn", "Dusk" }).Dated(3));
        std::filesystem::create_directories(Temp / "files");
        Jpeg = (Temp / "files" / "real.jpg").string();
        TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
        B->SetSize(16, 8);
        B->FillRect(Rect(0, 0, 16, 8), TColor(0x3080C0));
        TOwnedPtr<TJPEGImage> J(New<TJPEGImage>());
        J->Assign(B.get());
        J->SaveToFile(S(Jpeg));
        // A FIFO named as a picture; the list test expects it to be refused like the other names
        // that are not regular files.
        ASSERT_EQ(::mkfifo((Temp / "files" / "fifo.jpg").c_str(), 0600), 0);
        // A symlink that points at itself, so resolving it ends in a link loop.
        std::filesystem::create_symlink(Temp / "files" / "loop.jpg", Temp / "files" / "loop.jpg");
        const std::string F = (Temp / "files").string();
        // List order matters: index 0 is the only regular file, and ListPackPictureFiles matches
        // each index to a name in its Names array.
        WritePack(P + "/List.wfl",
            Plan("List", { Jpeg, F + "/missing.jpg", "/dev/zero", F + "/fifo.jpg", F + "/loop.jpg", F })
                .WithType(fpList)
                .Dated(2));
        WritePack(P + "/Empty.wfp", Plan("Empty").Dated(1));
        // The scan should find exactly the three packs written above; the count check stops every
        // test early if it finds any other number.
        Headers.reset(New<TXFotoPackHeaders>(static_cast<TComponent*>(nullptr)));
        Headers->ScanAll(nullptr);
        ASSERT_EQ(Headers->Count(), 3);
        InitPacks.reset(New<TXWInitFotoPacks>(static_cast<TComponent*>(nullptr)));
        Engine.reset(New<TXCustomFotoPacksEngine>(static_cast<TComponent*>(nullptr)));
        Engine->SetHeaders(Headers.get());
        Engine->SetInitFotoPacks(InitPacks.get());
    }

    TTempFolder Temp { "lumeno-engine" };
    TScopedAppFolders Folders { Temp.File("program") + u"/", Temp.File("data") + u"/" };
    std::string Jpeg;
    TOwnedPtr<TXFotoPackHeaders> Headers;
    TOwnedPtr<TXWInitFotoPacks> InitPacks;
    TOwnedPtr<TXCustomFotoPacksEngine> Engine;
};

} // namespace

TEST_F(FotoPackEngine, LoadsOnlyWhatIsMissing)
{
    const String Sea = u"<data>Pictures/Sea.wfp";
    const struct {
        Integer Part;
        Integer Reads; // pack file reads so far
    } Steps[] = { { 3, 1 }, { 3, 1 }, { 4, 2 }, { 0, 3 }, { 3, 3 }, { 2, 4 } };
    // Loading the part that is already loaded reads nothing (the second step stays at 1 read), and
    // part 4 after part 3 reads again (2). After part 0, part 3 costs no read (still 3), but part
    // 2 does (4).
    for (const auto& S : Steps) {
        SCOPED_TRACE(S.Part);
        ASSERT_TRUE(Engine->LoadPack(Sea, S.Part)) << GetXErrorCode();
        EXPECT_EQ(Engine->FileReads, S.Reads);
        TXFilerParts Only;
        // LoadedParts is compared with a set holding one bit, so after each load only the part
        // just asked for is marked as loaded.
        Only.set(size_t(S.Part));
        EXPECT_EQ(Engine->LoadedPack()->LoadedParts, Only);
        EXPECT_EQ(Engine->LoadedPackIndex(), 0);
    }
    // The catalogue's FileName stays on the loaded header.
    EXPECT_EQ(Engine->LoadedPack()->Header()->FileName, Sea);
}

TEST_F(FotoPackEngine, LoadFoto)
{
    // A pack that is not in the catalogue fails, and the engine is left with no loaded pack and
    // index -1.
    EXPECT_FALSE(Engine->LoadFoto(u"<data>Pictures/Gone.wfp!Dawn", 3));
    EXPECT_EQ(Engine->LoadedPack(), nullptr);
    EXPECT_EQ(Engine->LoadedPackIndex(), -1);

    // The picture name is matched regardless of case, so "dusk" finds Dusk; part 3 gives the
    // picture data but no Info.
    ASSERT_TRUE(Engine->LoadFoto(u"<data>Pictures/Sea.wfp!dusk", 3));
    TXFotoItem* Current = Engine->LoadedPack()->CurrentFoto();
    EXPECT_EQ(TextOf(Current->ImageData()->DataStream()), FotoData("Dusk"));
    EXPECT_EQ(Current->Info(), nullptr);
    // The whole pack was not loaded: it is made again.
    ASSERT_TRUE(Engine->LoadFoto(u"<data>Pictures/Sea.wfp!Dawn", 0));
    Current = Engine->LoadedPack()->CurrentFoto();
    EXPECT_EQ(TextOf(Current->ImageData()->DataStream()), FotoData("Dawn"));
    ASSERT_NE(Current->Info(), nullptr);
    EXPECT_EQ(Current->Info()->License()->GetText(7, false), u"license-7");

    // A picture name the pack lacks: the pack stays, no new picture.
    EXPECT_TRUE(Engine->LoadFoto(u"<data>Pictures/Sea.wfp!Noon", 3));
    EXPECT_NE(Engine->LoadedPack(), nullptr);
    EXPECT_EQ(TextOf(Current->ImageData()->DataStream()), FotoData("Dawn"));
    // Sea holds only pictures 0 and 1, so index 2 fails with xecReadFailed.
    EXPECT_FALSE(Engine->LoadPackFoto(2, 3));
    EXPECT_EQ(GetXErrorCode(), xecReadFailed);
}

// Picture files of a list pack: only regular files within the cap are
// read; every other name ends at once with 44.
TEST_F(FotoPackEngine, ListPackPictureFiles)
{
    const String List = u"<data>Pictures/List.wfl";
    ASSERT_TRUE(Engine->LoadPack(List, 3));
    const char* Names[] = { "real", "missing", "/dev/zero", "fifo", "link loop", "folder" };
    for (Integer I = 0; I < 6; ++I) {
        SCOPED_TRACE(Names[I]);
        // Only index 0 succeeds. The missing file, /dev/zero, the FIFO, the link loop and the
        // folder each fail with xecReadFailed, and none of them uses Info.
        const bool Ok = Engine->LoadPackFoto(I, 3);
        EXPECT_EQ(Ok, I == 0);
        TXFotoItem* Current = Engine->LoadedPack()->CurrentFoto();
        EXPECT_FALSE(Current->UseInfo());
        if (Ok) {
            EXPECT_EQ(GetXErrorCode(), 0);
            EXPECT_EQ(Current->ImageData()->DataClass(), u"TJPEGImage");
            EXPECT_EQ(Current->ImageData()->Width(), 16);
        } else
            EXPECT_EQ(GetXErrorCode(), xecReadFailed);
    }
    // The real file's full path after '!' loads the same picture by address.
    EXPECT_TRUE(Engine->LoadFoto(List + u"!" + S(Jpeg), 0));
}

TEST_F(FotoPackEngine, EnumFotosListsEveryPicture)
{
    std::vector<std::pair<Integer, String>> Calls;
    // The callback runs once per pack with the index of that pack's first thumbnail: Sea at 0 (two
    // pictures), List at 2 (six names), Empty at 8 (none), for 8 thumbnails in all.
    Engine->EnumFotos(
        1,
        [&](void*, Integer Monitor, Integer First, TXFotoPackHeader* Header) {
            EXPECT_EQ(Monitor, 1);
            Calls.emplace_back(First, Header->TitleText);
        },
        nullptr);
    ASSERT_EQ(Calls.size(), 3u);
    EXPECT_EQ(Calls[0], std::make_pair(Integer(0), String(u"Sea")));
    EXPECT_EQ(Calls[1], std::make_pair(Integer(2), String(u"List")));
    EXPECT_EQ(Calls[2], std::make_pair(Integer(8), String(u"Empty")));
    ASSERT_EQ(Engine->Thumbnails()->Count(), 8);
    EXPECT_EQ(Engine->Thumbnails()->Items(1)->GetName(), u"<data>Pictures/Sea.wfp!Dusk");
    EXPECT_EQ(TextOf(Engine->Thumbnails()->Items(1)->Thn()->DataStream()), "thn:Dusk");
}

TEST_F(FotoPackEngine, FreedCatalogueIsLetGo)
{
    ASSERT_TRUE(Engine->LoadPack(u"<data>Pictures/Sea.wfp", 1));
    // Freeing the catalogue clears the engine's pointer to it and drops the loaded pack, so the
    // next load fails.
    Headers.reset();
    EXPECT_EQ(Engine->Headers(), nullptr);
    EXPECT_EQ(Engine->LoadedPack(), nullptr);
    EXPECT_FALSE(Engine->LoadPack(u"<data>Pictures/Sea.wfp", 1));
    // Init packs are let go the same way when freed.
    InitPacks.reset();
    EXPECT_EQ(Engine->InitFotoPacks(), nullptr);
}

TEST_F(FotoPackEngine, PageDefaults)
{
    TOwnedPtr<TXDDefaultList> List(New<TXDDefaultList>());
    // With no pack, no defaults are added.
    BuildPageDefaults(nullptr, List.get(), ipBestFit, 0);
    EXPECT_EQ(List->Count(), 0);
    ASSERT_TRUE(Engine->LoadFoto(u"<data>Pictures/Sea.wfp!Dusk", 3));
    TXFotoPack* Pack = Engine->LoadedPack();
    Pack->Header()->SetUseAdv(fpaDefault);
    Pack->CurrentFoto()->Display()->SetImageCopyright(true);
    BuildPageDefaults(Pack, List.get(), ipCenter, TColor(0x112233));
    // Five entries: DefaultFoto plus DefaultAd1 to DefaultAd4, all four hidden; no DefaultAd0
    // exists.
    ASSERT_EQ(List->Count(), 5);
    auto* Foto = DynamicCast<TXDDefaultImage>(List->FindByName(u"DefaultFoto"));
    ASSERT_TRUE(Foto);
    EXPECT_EQ(Foto->ImagePosition(), ipCenter);
    EXPECT_EQ(Foto->Copyright(), u"(c) Dusk");
    EXPECT_EQ(TextOf(Foto->Image()->DataStream()), FotoData("Dusk"));
    for (Integer I = 1; I <= 4; ++I) {
        auto* Ad = DynamicCast<TXDDefaultLiveImage>(List->FindByName(u"DefaultAd" + IntToStr(I)));
        ASSERT_TRUE(Ad) << I;
        EXPECT_FALSE(Ad->Visible());
    }
    EXPECT_EQ(List->FindByName(u"DefaultAd0"), nullptr);
}

TEST_F(FotoPackEngine, MonthColours)
{
    TOwnedPtr<TXCalendarColors> Own(New<TXCalendarColors>());
    // The monitor's own colours are 0x100 plus their index and the picture's are 0x200 plus
    // theirs, so a background of 0x100 means the own set was used and 0x200 means the picture's
    // set.
    for (Integer I = 0; I < cciCount; ++I)
        Own->SetColorByIndex(I, TColor(0x100 + I));
    const struct {
        const char16_t* Address;
        bool UsePictureColors;
        bool FullPictureColors;
        TColor Bg;
    } Cases[] = {
        { u"<data>Pictures/Sea.wfp!Dusk", false, true, TColor(0x100) },
        { u"<data>Pictures/Sea.wfp!Dusk", true, true, TColor(0x200) },
        // Colours missing in the picture: the pack's.
        { u"<data>Pictures/Sea.wfp!Dusk", true, false, TColor(0x123456) },
        // A file-list pack's colours whatever the monitor asks.
        { u"<data>Pictures/List.wfl!", false, false, TColor(0x123456) },
    };
    TOwnedPtr<TXDDefaultList> List(New<TXDDefaultList>());
    for (const auto& C : Cases) {
        SCOPED_TRACE(U8(C.Address));
        ASSERT_TRUE(Engine->LoadFoto(C.Address, 3));
        // When FullPictureColors is false the picture's colours stay unset, and the pack's
        // background 0x123456 is expected.
        if (C.FullPictureColors)
            for (Integer I = 0; I < cciCount; ++I)
                Engine->LoadedPack()->CurrentFoto()->Display()->Colors()->SetColorByIndex(I, TColor(0x200 + I));
        // In every case the border colour matches the background that was chosen.
        BuildMonthColorDefault(Engine->LoadedPack(), C.UsePictureColors, List.get(), Own.get());
        ASSERT_EQ(List->Count(), 1);
        auto* Month = DynamicCast<TXDDefaultMonthColor>(List->FindByName(u"DefaultMonth"));
        ASSERT_TRUE(Month);
        EXPECT_EQ(Month->CalendarColors()->BgColor(), C.Bg);
        EXPECT_EQ(Month->BorderColor(), C.Bg);
    }
}
