/*
 * Tests the foto pack model and the reading of pack files. The first group works on objects in
 * memory: address text is split into pack and foto at the first '!', the header steps between
 * neighbouring foto indexes, Clear restores the header's defaults, the effective advertising mode
 * comes from the header text or the display's sponsor, and Assign on an item either copies its
 * objects or frees them. The file tests use a fixture whose SetUp writes a three-picture pack
 * "Sea.wfp" into a temp folder. Each test then reads that file through LoadFotoPackFile, giving
 * either a part number or a picture index. It checks which groups were filled and which kept their
 * defaults.
 */
#include "lumeno/tests/LumenoTestSupport.h"
#include "framework/core/XCore.Errors.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

// ---- addresses, positions and the header's own operations ----

TEST(FotoPackModel, AddressesSplitAtTheFirstMark)
{
    // Each case gives an address text and the pack and foto parts it should split into.
    const struct {
        const char16_t* Text;
        const char16_t* Pack;
        const char16_t* Foto;
    } Cases[] = {
        { u"<data>Pictures/Sea.wfp!Sunset", u"<data>Pictures/Sea.wfp", u"Sunset" },
        { u"Sea.wfp!Sun!set", u"Sea.wfp", u"Sun!set" },
        { u"Sea.wfp", u"Sea.wfp", u"" },
        { u"!Sunset", u"", u"Sunset" },
        { u"", u"", u"" },
    };
    // "Sea.wfp!Sun!set" splits only at the first mark, so the foto keeps "Sun!set". Text with no
    // mark is all pack and leaves the foto empty.
    for (const auto& C : Cases) {
        SCOPED_TRACE(U8(C.Text));
        const TXFotoName Name = TextToFotoName(C.Text);
        EXPECT_EQ(Name.Pack, C.Pack);
        EXPECT_EQ(Name.Foto, C.Foto);
        // Only the empty text counts as an empty name. "!Sunset", with an empty pack, does not.
        EXPECT_EQ(IsFotoNameEmpty(Name), String(C.Text).empty());
        // The round trip through FotoNameToText is asserted only for texts holding a '!'. The test
        // says nothing about its output for the mark-less and empty cases.
        if (String(C.Text).find(u'!') != String::npos)
            EXPECT_EQ(FotoNameToText(Name), C.Text);
    }
}

TEST(FotoPackModel, NeighbourIndexesStopAtTheEnds)
{
    // The header holds the three names a, b, c at indexes 0 to 2.
    TOwnedPtr<TXFotoPackHeader> H(New<TXFotoPackHeader>());
    H->FileName = u"<data>Pictures/Sea.wfp";
    for (const char16_t* Name : { u"a", u"b", u"c" })
        H->FotoNames()->Add(Name);
    const struct {
        Integer I, Prev, Next;
    } Cases[] = { { -1, -1, 0 }, { 0, -1, 1 }, { 1, 0, 2 }, { 2, 1, -1 }, { 3, -1, -1 }, { 7, -1, -1 } };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.I);
        EXPECT_EQ(H->PrevFotoIndex(C.I), C.Prev);
        EXPECT_EQ(H->NextFotoIndex(C.I), C.Next);
    }
    // FotoAddress joins FileName and the foto name with '!' and gives empty text for an index
    // outside the list.
    EXPECT_EQ(H->FotoAddress(1), u"<data>Pictures/Sea.wfp!b");
    EXPECT_EQ(H->FotoAddress(3), u"");
    EXPECT_EQ(H->FotoAddress(-1), u"");
}

TEST(FotoPackModel, ClearedHeaderHasTheDefaults)
{
    TOwnedPtr<TXFotoPackHeader> H(New<TXFotoPackHeader>());
    // Values that differ from the defaults are set first, so the checks below show that Clear
    // resets them.
    H->SetPublisher(u"x");
    H->SetFotoPackType(fpList);
    H->Title()->SetLgID(7);
    H->FileName = u"f";
    H->Clear();
    EXPECT_EQ(H->Publisher(), u"Pellamora");
    EXPECT_EQ(H->PublisherID(), u"pq");
    EXPECT_EQ(H->FotoPackType(), fpFoto);
    EXPECT_EQ(H->UseAdv(), fpaUnknown);
    EXPECT_EQ(H->FileName, u"");
    // All three colour texts go back to language id 9, including Title, whose id was set to 7
    // above.
    for (TXColorTexts* Texts : { H->GroupTitle(), H->Title(), H->Description() })
        EXPECT_EQ(Texts->LgID(), 9u);
}

TEST(FotoPackModel, EffectiveAdvertisingMode)
{
    // Each case gives the header's UseAdv text, the display sponsor, and the mode EffectiveUseAdv
    // should give.
    const struct {
        const char16_t* UseAdv;
        TXFotoPackSponsor Sponsor;
        TXFotoPackUseAdv Expected;
    } Cases[] = {
        { u"fpaClient", fpsNone, fpaClient },
        { u"fpaClient", fpsForceFotoPack, fpaClient },
        { u"", fpsNone, fpaNone },
        { u"", fpsDefault, fpaDefault },
        { u"", fpsForceDefault, fpaForceDefault },
        { u"", fpsFotoPack, fpaFotoPack },
        { u"", fpsForceFotoPack, fpaForceFotoPack },
        { u"fpaNoSuchMode", fpsFotoPack, fpaFotoPack },
    };
    // One pack serves every case. Each case sets both the text and the sponsor, so no earlier case
    // leaks in. An explicit "fpaClient" wins even over fpsForceFotoPack. With empty or unknown
    // text such as "fpaNoSuchMode", the sponsor decides the mode.
    TOwnedPtr<TXFotoPack> Pack = NewPack();
    for (const auto& C : Cases) {
        SCOPED_TRACE(U8(C.UseAdv));
        Pack->Header()->SetUseAdvText(C.UseAdv);
        Pack->Display()->SetSponsor(C.Sponsor);
        EXPECT_EQ(Pack->EffectiveUseAdv(), C.Expected);
    }
    // fpaUnknown turns back into empty text.
    Pack->Header()->SetUseAdv(fpaUnknown);
    EXPECT_EQ(Pack->Header()->UseAdvText(), u"");
}

TEST(FotoPackModel, AssigningAPictureWithoutObjectsFreesThem)
{
    // MakePack builds two items from the plan, and each one carries its objects.
    TOwnedPtr<TXFotoPack> Pack = MakePack(Plan("Pack", { "a", "b" }));
    TXFotoItem* Target = Pack->Fotos()->Items(0);
    // Add appends an item that, as the checks after Assign show, carries no Info, Lumeno or
    // Display object.
    TXFotoItem* Bare = Pack->Fotos()->Add();
    ASSERT_NE(Target->Info(), nullptr);
    Target->Assign(Bare);
    EXPECT_EQ(Target->Info(), nullptr);
    EXPECT_EQ(Target->Lumeno(), nullptr);
    EXPECT_EQ(Target->Display(), nullptr);
    // Assign clears UseInfo along with freeing the three objects.
    EXPECT_FALSE(Target->UseInfo());
    // And back: the objects are copies, not shared.
    Target->Assign(Pack->Fotos()->Items(1));
    ASSERT_NE(Target->Info(), nullptr);
    // Different pointers show that Assign built Target its own Info rather than sharing the one in
    // Items(1).
    EXPECT_NE(Target->Info(), Pack->Fotos()->Items(1)->Info());
    EXPECT_EQ(Target->Info()->License()->GetText(7, false), u"license-7");
}

// ---- files ----

namespace {

// Each test gets a fresh fixture, so the temp folder and the written pack are new for every test.
class FotoPackFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // File holds the pack's path. The plan titles the pack "Sea" and names its pictures Dawn,
        // Noon and Dusk, at indexes 0 to 2.
        File = Temp.File("Sea.wfp");
        WritePack(Temp / "Sea.wfp", Plan("Sea", { "Dawn", "Noon", "Dusk" }));
    }

    // Reads File with the standard pack filer and checks the success result against Expect,
    // reporting the part and the error code on a mismatch. The pack comes back either way, so
    // callers can inspect what was read.
    TOwnedPtr<TXFotoPack> Load(Integer Part, bool Expect = true)
    {
        TOwnedPtr<TXFotoPack> Pack = NewPack();
        EXPECT_EQ(LoadFotoPackFile(File, TXFotoPackFiler::StaticClass(), Pack.get(), Part), Expect)
            << "part " << Part << " code " << GetXErrorCode();
        return Pack;
    }

    TTempFolder Temp { "lumeno-pack" };
    String File;
};

} // namespace

// The texts and the thumbnail are made when first asked for: a copy holds
// what its source holds, made or never made.
TEST_F(FotoPackFile, AHeaderCopyHoldsWhatItsSourceHolds)
{
    // Only the header part is read, so the copy below starts from a header loaded from disk.
    TOwnedPtr<TXFotoPack> Read = Load(fpPartHeader);
    // The title's language id is changed after loading, to show that Assign copies the live value
    // and not the value on disk.
    Read->Header()->Title()->SetLgID(7);
    TOwnedPtr<TXFotoPackHeader> Copy(New<TXFotoPackHeader>());
    Copy->Assign(Read->Header());
    // The language 9 text "Sea" read from the file is still found after the copy.
    EXPECT_EQ(Copy->Title()->GetText(9, false), u"Sea");
    EXPECT_EQ(Copy->Title()->LgID(), 7u);
    EXPECT_EQ(TextOf(Copy->Thn()->DataStream()), "pack-thumbnail");
    TOwnedPtr<TXFotoPackHeader> Fresh(New<TXFotoPackHeader>());
    // Assigning a fresh header replaces rather than merges: the copy's texts empty out, their ids
    // return to 9, and the thumbnail stream ends up with size 0.
    Copy->Assign(Fresh.get());
    for (TXColorTexts* Texts : { Copy->GroupTitle(), Copy->Title(), Copy->Description() }) {
        EXPECT_EQ(Texts->Count(), 0);
        EXPECT_EQ(Texts->LgID(), 9u);
    }
    EXPECT_EQ(Copy->Thn()->DataStream()->Size(), 0);
}

TEST_F(FotoPackFile, EachPartReadsItsGroups)
{
    // The columns say which groups each part should fill, beyond the header that every part reads.
    const struct {
        Integer Part;
        bool Display, Info, Fotos, FotoData, FotoObjects;
    } Cases[] = {
        { fpPartAll, true, true, true, true, true },
        { fpPartHeader, false, false, false, false, false },
        { fpPartThumbnails, false, false, true, false, false },
        { fpPartDisplay, true, false, false, false, false },
        { fpPartInfo, true, true, false, false, false },
        { fpPartLumeno, true, true, false, false, false },
        { fpPartAllRaw, true, true, true, true, true },
    };
    // Per the table, fpPartThumbnails reads the foto list with thumbnails but no image data or
    // per-foto objects. fpPartInfo and fpPartLumeno read display and info but no fotos. fpPartAll
    // and fpPartAllRaw read everything.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Part);
        TOwnedPtr<TXFotoPack> Pack = Load(C.Part);
        TXFotoPackHeader* H = Pack->Header();
        EXPECT_EQ(H->Title()->GetText(9, false), u"Sea");
        EXPECT_EQ(H->FotoNameCount(), 3);
        EXPECT_EQ(TextOf(H->Thn()->DataStream()), "pack-thumbnail");
        // An unread display leaves colour 0 at clNone and the sponsor at fpsDefault.
        EXPECT_EQ(Pack->Display()->Colors()->ColorByIndex(0), C.Display ? TColor(0x123456) : clNone);
        EXPECT_EQ(Pack->Display()->Sponsor(), C.Display ? fpsFotoPack : fpsDefault);
        EXPECT_EQ(Pack->Info()->CodeData(), C.Info ? u"code" : u"");
        // ASSERT stops this case on a wrong count, before Items(1) could be reached on a shorter
        // list.
        ASSERT_EQ(Pack->Fotos()->Count(), C.Fotos ? 3 : 0);
        if (!C.Fotos)
            continue;
        TXFotoItem* Noon = Pack->Fotos()->Items(1);
        EXPECT_EQ(Noon->GetName(), u"Noon");
        EXPECT_EQ(TextOf(Noon->Thn()->DataStream()), "thn:Noon");
        EXPECT_EQ(TextOf(Noon->ImageData()->DataStream()), C.FotoData ? FotoData("Noon") : std::string());
        EXPECT_EQ(Noon->Display() != nullptr, C.FotoObjects);
        EXPECT_EQ(Noon->Info() != nullptr, C.FotoObjects);
        EXPECT_EQ(Noon->Lumeno() != nullptr, C.FotoObjects);
        if (C.FotoObjects) {
            // Each foto's colour 0 equals its index, so Noon at index 1 has TColor(1).
            EXPECT_EQ(Noon->Display()->Colors()->ColorByIndex(0), TColor(1));
            EXPECT_EQ(Noon->Display()->Copyright()->GetText(9, false), u"(c) Noon");
            EXPECT_EQ(Noon->Info()->Author()->GetText(9, false), u"Ann");
            EXPECT_TRUE(Noon->Lumeno()->AdvEmpty());
        }
    }
}

TEST_F(FotoPackFile, LicenseTextsComeInEntryOrder)
{
    TOwnedPtr<TXFotoPack> Pack = Load(fpPartAll);
    TXLicenseTexts* License = Pack->Fotos()->Items(2)->Info()->License();
    // Foto 2 (Dusk) carries three license texts.
    ASSERT_EQ(License->Count(), 3);
    // The order 9, 7, 12 is not ascending, so reading that sorted the entries by id would fail
    // here.
    const Cardinal Lgs[] = { 9, 7, 12 };
    for (Integer I = 0; I < 3; ++I) {
        EXPECT_EQ(License->Items(I)->LgID(), Lgs[I]);
        EXPECT_EQ(License->Items(I)->s(), S("license-" + std::to_string(Lgs[I])));
    }
}

TEST_F(FotoPackFile, SinglePictures)
{
    // Each case gives the filer class, the picture index, whether the read should succeed, and
    // whether the item should carry an Info object.
    const struct {
        TClass Filer;
        Integer Index;
        bool Ok;
        bool Info;
    } Cases[] = {
        { TXFotoPackImageFiler::StaticClass(), 0, true, true },
        { TXFotoPackImageFiler::StaticClass(), 2, true, true },
        { TXFotoPackDisplayImageFiler::StaticClass(), 1, true, false },
        { TXFotoPackImageFiler::StaticClass(), 3, false, false },
        { TXFotoPackDisplayImageFiler::StaticClass(), 1000, false, false },
        { TXFotoPackImageFiler::StaticClass(), -1, false, false },
    };
    const char* Names[] = { "Dawn", "Noon", "Dusk" };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Index);
        // The collection has no owner. In this overload, LoadFotoPackFile's last argument is a
        // picture index.
        TOwnedPtr<TXtmpFotoCollection> Fotos(New<TXtmpFotoCollection>(static_cast<TPersistent*>(nullptr)));
        EXPECT_EQ(LoadFotoPackFile(File, C.Filer, Fotos.get(), C.Index), C.Ok);
        // Indexes 3 and 1000 lie past the three records, and -1 lies before them.
        if (!C.Ok) {
            // A picture past the records is a failed read, not an empty one.
            EXPECT_EQ(GetXErrorCode(), xecReadFailed);
            EXPECT_EQ(Fotos->Count(), 0);
            continue;
        }
        ASSERT_EQ(Fotos->Count(), 1);
        TXFotoItem* Foto = Fotos->Items(0);
        EXPECT_EQ(TextOf(Foto->ImageData()->DataStream()), FotoData(Names[C.Index]));
        EXPECT_EQ(TextOf(Foto->Thn()->DataStream()), std::string("thn:") + Names[C.Index]);
        ASSERT_NE(Foto->Display(), nullptr);
        // Colour 0 equals the picture's index, as in the pack file.
        EXPECT_EQ(Foto->Display()->Colors()->ColorByIndex(0), TColor(C.Index));
        // UseInfo stays true even with the display filer, which leaves Info null.
        EXPECT_TRUE(Foto->UseInfo());
        EXPECT_EQ(Foto->Info() != nullptr, C.Info);
    }
}

namespace {

// A pack class's extra groups, as another program writes them.
class TExtraGroupsFiler : public TXFotoPackFiler {
    X_CLASS(TExtraGroupsFiler, TXFotoPackFiler)
public:
    // The inherited groups are defined first, so the standard groups are still written. "Config"
    // then adds a stream group over the pack's Info, and "Transitions" adds a thumbnail group over
    // its fotos.
    void DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts) override
    {
        inherited::DefineGroups(AData, AMode, AParts);
        auto* Pack = DynamicCast<TXFotoPack>(AData);
        Groups()->AddNamedGroup(this, TXRStreamFilerGroup::StaticClass(), nullptr, Pack->Info(), u"Config");
        Groups()->AddNamedGroup(this, TXRThnImageFilerGroup::StaticClass(), Pack->Fotos(), nullptr, u"Transitions");
    }
};
X_REGISTER_CLASS(TExtraGroupsFiler)

} // namespace

TEST_F(FotoPackFile, GroupsOfOtherPackClassesAreLeftUnread)
{
    TOwnedPtr<TXFotoPack> Written = MakePack(Plan("Other", { "x", "y" }));
    // The extra-groups filer overwrites the fixture's Sea.wfp with the pack "Other" of two
    // pictures.
    ASSERT_TRUE(FilerSaveToFile(File, TExtraGroupsFiler::StaticClass(), Written.get(), false, nullptr, {}, 0));
    // The standard filer's read still succeeds (Load expects true) and fills the groups it knows,
    // passing over Config and Transitions.
    TOwnedPtr<TXFotoPack> Pack = Load(fpPartAll);
    EXPECT_EQ(Pack->Header()->Title()->GetText(9, false), u"Other");
    EXPECT_EQ(Pack->Fotos()->Count(), 2);
}
