#include "lumeno/tests/LumenoTestSupport.h"
#include "framework/core/XCore.Errors.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

using namespace Testing;
using namespace LumenoTesting;

namespace {

class FotoPackHeaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        Headers.reset(New<TXFotoPackHeaders>(static_cast<TComponent*>(nullptr)));
        Headers->SetTypes(AllTypes);
    }

    std::string Pictures() const { return (Temp / "data" / "Pictures").string(); }
    String Names() const
    {
        String Out;
        for (Integer I = 0; I < Headers->Count(); ++I)
            Out += Headers->Items(I)->TitleText + u";";
        return Out;
    }

    static constexpr TXFotoPackTypes AllTypes = 0x7FE;
    TTempFolder Temp { "lumeno-headers" };
    TScopedAppFolders Folders { Temp.File("program") + u"/", Temp.File("data") + u"/" };
    TOwnedPtr<TXFotoPackHeaders> Headers;
};

} // namespace

TEST_F(FotoPackHeaders, ScanSortsNewestFirstThenByTitle)
{
    const std::string P = Pictures();
    WritePack(P + "/b.wfp", Plan("beta", { "1" }).Dated(EncodeDate(2024, 5, 1)));
    WritePack(P + "/a.wfp", Plan("Alpha", { "1" }).Dated(EncodeDate(2024, 5, 1) + 0.75));
    WritePack(P + "/c.wfp", Plan("Gamma", { "1" }).Dated(EncodeDate(2024, 6, 1)));
    WritePack(P + "/Sub/d.wfl", Plan("Delta", { "/x.jpg" }).WithType(fpList));
    // Left out: a refused header, a type outside Types, no pack at all.
    WritePack(P + "/e.wfp", Plan("Refused", { "1" }).Refused());
    WritePack(P + "/f.wfp", Plan("None").WithType(fpNone));
    WriteFileBytes(P + "/g.wfp", Bytes(100, 'x'));
    WritePack(P + "/h.wft", Plan("Dated"));
    Headers->SetTypes(DefaultFotoPackTypes);
    Headers->ScanAll(nullptr);
    EXPECT_EQ(Names(), u"Gamma;Alpha;beta;Delta;");
    EXPECT_EQ(GetXErrorCode(), 0);
    const Integer Delta = 3;
    EXPECT_EQ(Headers->Items(Delta)->FileName, u"<data>Pictures/Sub/d.wfl");
    EXPECT_EQ(Headers->Items(Delta)->FoundFileName, S(P + "/Sub/d.wfl"));
    EXPECT_EQ(Headers->IndexOfFile(u"<data>Pictures/Sub/d.wfl"), Delta);
    EXPECT_EQ(Headers->IndexOfFoundFile(S(P + "/Sub/d.wfl")), Delta);
    EXPECT_EQ(Headers->IndexOfFile(u"<data>Pictures/Sub/D.wfl"), -1);
}

TEST_F(FotoPackHeaders, PortableModeListsEachPackOnce)
{
    TScopedAppFolders Portable(Temp.File("data") + u"/", Temp.File("data") + u"/");
    WritePack(Pictures() + "/Sea.wfp", Plan("Sea", { "1" }));
    Headers->ScanAll(nullptr);
    ASSERT_EQ(Headers->Count(), 1);
    EXPECT_EQ(Headers->Items(0)->FileName, u"<exe>Pictures/Sea.wfp");
}

TEST_F(FotoPackHeaders, NextAndPreviousSkipEmptyPacksAndWrap)
{
    const std::string P = Pictures();
    WritePack(P + "/A.wfp", Plan("A", { "a0", "a1", "a2" }).Dated(3));
    WritePack(P + "/B.wfp", Plan("B").Dated(2));
    WritePack(P + "/C.wfp", Plan("C", { "c0", "c1" }).Dated(1));
    Headers->ScanAll(nullptr);
    ASSERT_EQ(Names(), u"A;B;C;");
    const struct {
        TXFotoPosition From;
        bool Next;
        TXFotoPosition To;
    } Cases[] = {
        { { 0, 2 }, true, { 2, 0 } },
        { { 2, 1 }, true, { 0, 0 } },
        { { 0, 0 }, true, { 0, 1 } },
        { { 2, 0 }, false, { 0, 2 } },
        { { 0, 0 }, false, { 2, 1 } },
        { { 1, 0 }, true, { 2, 0 } },
        { { 1, 0 }, false, { 0, 2 } },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(
            std::to_string(C.From.PackIndex) + "," + std::to_string(C.From.FotoIndex) + (C.Next ? " next" : " prev"));
        TXFotoPosition P = C.From;
        EXPECT_TRUE(C.Next ? Headers->NextPosition(P) : Headers->PrevPosition(P));
        EXPECT_TRUE(SameFotoPosition(P, C.To)) << P.PackIndex << "," << P.FotoIndex;
    }
    EXPECT_EQ(Headers->NextAddress(u"<data>Pictures/A.wfp!a2"), u"<data>Pictures/C.wfp!c0");
    EXPECT_EQ(Headers->PrevAddress(u"<data>Pictures/A.wfp!A0"), u"<data>Pictures/C.wfp!c1");
    // An address of a pack no longer there is position (0, 0).
    TXFotoPosition Gone { 5, 5 };
    Headers->AddressToPosition(TextToFotoName(u"<data>Pictures/Gone.wfp!x"), Gone);
    EXPECT_TRUE(SameFotoPosition(Gone, { 0, 0 }));
    TXFotoName Name { u"x", u"y" };
    Headers->PositionToName({ 1, 0 }, Name);
    EXPECT_TRUE(IsFotoNameEmpty(Name));
    for (int I = 0; I < 50; ++I) {
        TXFotoPosition R;
        Headers->RandomPosition(R);
        ASSERT_TRUE(R.PackIndex >= 0 && R.PackIndex < 3);
        ASSERT_TRUE(R.FotoIndex >= 0 && R.FotoIndex < std::max(Headers->Items(R.PackIndex)->FotoNameCount(), 1));
    }
}

TEST_F(FotoPackHeaders, OnlyPackWithPictures)
{
    WritePack(Pictures() + "/A.wfp", Plan("A", { "a0", "a1" }));
    Headers->ScanAll(nullptr);
    TXFotoPosition P { 0, 1 };
    EXPECT_FALSE(Headers->NextPosition(P));
    EXPECT_EQ(P.FotoIndex, -1);
    EXPECT_TRUE(Headers->NextPosition(P));
    EXPECT_TRUE(SameFotoPosition(P, { 0, 0 }));
    EXPECT_TRUE(Headers->PrevPosition(P));
    EXPECT_TRUE(SameFotoPosition(P, { 0, 1 }));
    EXPECT_EQ(Headers->NextAddress(u"<data>Pictures/A.wfp!a1"), u"");
    Headers->Clear();
    EXPECT_EQ(Headers->NextAddress(u"<data>Pictures/A.wfp!a1"), u"");
    EXPECT_EQ(Headers->HeaderOfAddress(u"<data>Pictures/A.wfp!a1"), nullptr);
}

TEST_F(FotoPackHeaders, InstalledPackIds)
{
    const std::string P = Pictures();
    WritePack(P + "/Sea.wfp", Plan("1", { "1" }).WithType(fpFoto).Dated(5));
    WritePack(P + "/Id.wfp", Plan("2", { "1" }).WithType(fpLumeno).Dated(4).WithID("pack-7"));
    WritePack(P + "/D.wfp", Plan("3").WithType(fpDFoto).Dated(3));
    WritePack(P + "/F.wfl", Plan("4").WithType(fpList).Dated(2));
    Headers->ScanAll(nullptr);
    EXPECT_EQ(Headers->InstalledPackIds(), u"Pictures/Sea;pack-7;;");
}

TEST_F(FotoPackHeaders, ListsThePackThumbnails)
{
    WritePack(Pictures() + "/Sea.wfp", Plan("Sea", { "Dawn", "Dusk" }));
    Headers->ScanAll(nullptr);
    TOwnedPtr<TXImageCollection> Images(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
    Headers->ListPackThumbnails(S(Pictures() + "/Sea.wfp"), Images.get());
    ASSERT_EQ(Images->Count(), 2);
    EXPECT_EQ(Images->Items(1)->GetName(), u"!Dusk");
    EXPECT_EQ(TextOf(Images->Items(1)->ImageData()->DataStream()), "thn:Dusk");
    Headers->ListPackThumbnails(u"/no/such.wfp", Images.get());
    EXPECT_EQ(Images->Count(), 2);
}

TEST_F(FotoPackHeaders, DatedPacksBecomePacksOnTheirDay)
{
    const std::string P = Pictures();
    const TDateTime Today = EncodeDate(2025, 3, 10);
    WritePack(P + "/Today.wft", Plan("today").Dated(Today + 0.9));
    WritePack(P + "/Tomorrow.wft", Plan("tomorrow").Dated(Today + 1));
    WriteFileBytes(P + "/Broken.wft", Bytes(10, 'x'));
    // An installed pack of the same name is replaced in one step.
    WritePack(P + "/Today.wfp", Plan("old"));
    struct stat Before { };
    ASSERT_EQ(::stat((P + "/Today.wft").c_str(), &Before), 0);
    TOwnedPtr<TStringList> Activated = MakeOwned<TStringList>();
    ActivateDatedPacks(S(P), Today, Activated.get());
    EXPECT_EQ(Activated->Text(), u"Today.wfp\r\n");
    struct stat After { };
    ASSERT_EQ(::stat((P + "/Today.wfp").c_str(), &After), 0);
    EXPECT_EQ(After.st_ino, Before.st_ino);
    EXPECT_FALSE(std::filesystem::exists(P + "/Today.wft"));
    EXPECT_TRUE(std::filesystem::exists(P + "/Tomorrow.wft"));
    EXPECT_TRUE(std::filesystem::exists(P + "/Broken.wft"));
    Activated->Clear();
    ActivateDatedPacks(S(P), Today + 1, Activated.get());
    EXPECT_EQ(Activated->Text(), u"Tomorrow.wfp\r\n");
}

// A Pictures folder of many packs, each with a title and date of its own,
// is catalogued in time that follows the number of files: 10,000 within
// 5 s, a generous wall bound (100,000 took 40 s when each record of a pack
// was read with a seek and a read of its own).
TEST_F(FotoPackHeaders, ManyPacksAreCataloguedInTimeThatFollowsTheirNumber)
{
    const std::string P = Pictures();
    std::filesystem::create_directories(P);
    const Integer Count = Testing::SanitizedBuild ? 2000 : 10000;
    // A hundred packs of their own, each copied by plain writes (saving
    // every one through the filer would sync every file).
    std::vector<Testing::Bytes> Kinds;
    {
        TOwnedPtr<TXFotoPack> Pack = MakePack(Plan("title", { "1" }));
        for (Integer I = 0; I < 100; ++I) {
            Pack->Header()->Title()->SetText(9, S("pack " + std::to_string(I)));
            Pack->Header()->SetPackDate(EncodeDate(2020, 1, 1) + (I * 37) % 100);
            ASSERT_TRUE(SaveFotoPackFile(Temp.File("kind.wfp"), Pack.get()));
            Kinds.push_back(ReadFileBytes(Temp / "kind.wfp"));
        }
    }
    for (Integer I = 0; I < Count; ++I)
        WriteFileBytes(P + "/" + std::to_string(I) + ".wfp", Kinds[size_t(I % 100)]);
    const auto Start = std::chrono::steady_clock::now();
    Headers->ScanAll(nullptr);
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::printf("%d packs catalogued in %.2f s\n", int(Count), Seconds);
    ASSERT_EQ(Headers->Count(), Count);
    if (!Testing::SanitizedBuild)
        EXPECT_LT(Seconds, 5.0);
    for (Integer I = 1; I < Count; ++I)
        ASSERT_LE(CompareFotoPackHeaders(Headers->Items(I - 1), Headers->Items(I)), 0) << I;
    EXPECT_GE(Headers->IndexOfFile(u"<data>Pictures/99.wfp"), 0);
}
