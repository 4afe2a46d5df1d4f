/*
 * Saves and loads collections of pictures with thumbnails through a test stream filer whose
 * DefineGroups adds an "Images" group. The group class comes from the static TImagesFiler::Kind,
 * which DefineGroups copies into TTestThnGroup: the thumbnail group as it is, that group failing
 * its second item, that group writing a bad resource index, or the plain image group. TUseKind
 * sets Kind for a scope and then puts back Thn. Filter is static too, so each test clears what it
 * sets. Loads are checked with ExpectSamePictures, which matches items by name, so a load that
 * drops items still passes if what it kept is whole.
 */
#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/gdi/JpegImage.h"
#include "framework/graphics/XMedia.Images.Filers.h"

using namespace GdiTest;
using Testing::Bytes;

namespace {

// Which group a filer uses for the "Images" collection; a test may make
// one item fail to be written or bind its picture at a bad index.
enum class TKind { Thn, Plain, FailSecond, BadIdx };

class TTestThnGroup : public TXRThnImageFilerGroup {
    X_CLASS(TTestThnGroup, TXRThnImageFilerGroup)
public:
    // This is static because the filer creates the group from its class; DefineGroups sets it just
    // before that.
    static inline TKind Kind = TKind::Thn;
    // Under FailSecond the counter rises on each item, and the second call returns false (1 != 2
    // passes, 2 != 2 fails). Other kinds never touch the counter.
    bool BeforeStoreItemData(TStream* Stream, Integer Flag) override
    {
        return Kind != TKind::FailSecond || ++FItems != 2;
    }
    void RegisterItemData(TObject* Item) override
    {
        // The base call runs first so that Entries holds the entry to overwrite.
        inherited::RegisterItemData(Item);
        // An index past 65535 that a 16-bit cut would turn into the
        // picture's own resource (3).
        if (Kind == TKind::BadIdx && Entries()->Count() > 0)
            Entries()->Items(0)->SetIdx(65536 + 3);
    }

private:
    int FItems = 0;
};

class TImagesFiler : public TXRStreamFiler {
    X_CLASS(TImagesFiler, TXRStreamFiler)
public:
    static inline TKind Kind = TKind::Thn;
    // These texts are added to the group's filter on each DefineGroups call. Being static, the
    // list outlives a test, so a test that fills it must clear it after use.
    static inline std::vector<String> Filter;
    void DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts) override
    {
        // Base groups come first. Then the kind is handed to the group class before AddNamedGroup
        // creates the group from it.
        inherited::DefineGroups(AData, AMode, AParts);
        TTestThnGroup::Kind = Kind;
        TXFilerGroup* G = Groups()->AddNamedGroup(this,
            Kind == TKind::Plain ? TXRImageFilerGroup::StaticClass() : TTestThnGroup::StaticClass(), AData, nullptr,
            u"Images");
        for (const String& F : Filter)
            G->Filter()->Add(F);
    }
};

X_REGISTER_CLASS(TTestThnGroup)
X_REGISTER_CLASS(TImagesFiler)

struct TUseKind {
    explicit TUseKind(TKind K) { TImagesFiler::Kind = K; }
    // Always goes back to Thn rather than to the value before, even when an ASSERT leaves the test
    // early.
    ~TUseKind() { TImagesFiler::Kind = TKind::Thn; }
};

// A 40x30 24-bit picture whose colour and black bar depend on Seed, so that items differ. The Byte
// casts wrap: Seed 5 gives red Byte(300) = 44 and blue 5, with the bar from column 25 to 35.
TOwnedPtr<TBitmap> Picture(Integer Seed)
{
    TOwnedPtr<TBitmap> Bmp(SolidBitmap(pf24bit, 40, 30, RGB(Byte(Seed * 60), 120, Byte(255 - Seed * 50))));
    Bmp->FillRect(Rect(Seed * 5, 5, Seed * 5 + 10, 20), clBlack);
    return Bmp;
}

// Builds Count items numbered from First, named "picture N". Each holds a PNG of Picture(N) as its
// image data and a JPEG of the same picture as its thumbnail.
TOwnedPtr<TXThnImageCollection> Thumbnails(Integer Count, Integer First = 0)
{
    TOwnedPtr<TXThnImageCollection> C(New<TXThnImageCollection>(static_cast<TPersistent*>(nullptr)));
    for (Integer I = First; I < First + Count; ++I) {
        TXThnImageItem* Item = C->Add();
        Item->SetName(u"picture " + S(std::to_string(I)));
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->Assign(Picture(I).get());
        Item->ImageData()->LoadFromObject(Png.get());
        TOwnedPtr<TJPEGImage> Jpeg(MakeOwned<TJPEGImage>());
        Jpeg->Assign(Picture(I).get());
        Item->Thn()->LoadFromObject(Jpeg.get());
    }
    return C;
}

Bytes StreamOfBytes(TStream* S)
{
    return Testing::StreamBytes(S);
}

// Every picture that loaded decodes whole and equals what was written.
void ExpectSamePictures(TCollection* Got, TXThnImageCollection* Want, bool Thumbs)
{
    for (Integer I = 0; I < Got->Count(); ++I) {
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        auto* G = DynamicCast<TXImageItem>(Got->Items(I));
        ASSERT_NE(G, nullptr);
        // Items are found by name, not by position, so loaded items may be fewer or in another
        // order.
        auto* W = static_cast<TXThnImageItem*>(Want->FindByName(G->GetName()));
        ASSERT_NE(W, nullptr) << StringToUTF8(G->GetName());
        EXPECT_EQ(G->ImageData()->DataClass(), u"TPngImage");
        EXPECT_EQ(StreamOfBytes(G->ImageData()->DataStream()), StreamOfBytes(W->ImageData()->DataStream()));
        TOwnedPtr<TGraphic> Decoded(G->ImageData()->ToGraphic());
        EXPECT_EQ(Decoded->Width(), 40);
        if (auto* T = DynamicCast<TXThnImageItem>(G)) {
            if (Thumbs)
                EXPECT_EQ(StreamOfBytes(T->Thn()->DataStream()), StreamOfBytes(W->Thn()->DataStream()));
            else
                EXPECT_EQ(T->Thn()->DataStream()->Size(), 0);
        }
    }
}

} // namespace

TEST(ImageFilers, ThumbnailContainerWrittenReadByBothGroupsAndUpdated)
{
    Testing::TTempFolder Folder;
    const String File = Folder.File("pictures.dat");
    TOwnedPtr<TXThnImageCollection> Written(Thumbnails(3));
    ASSERT_TRUE(FilerSaveToFile(File, TImagesFiler::StaticClass(), Written.get(), false, nullptr));

    // The thumbnail group: pictures and thumbnails.
    TOwnedPtr<TXThnImageCollection> Back(New<TXThnImageCollection>(static_cast<TPersistent*>(nullptr)));
    ASSERT_TRUE(FilerLoadFromFile(File, TImagesFiler::StaticClass(), Back.get(), false, nullptr));
    ASSERT_EQ(Back->Count(), 3);
    ExpectSamePictures(static_cast<TCollection*>(Back.get()), Written.get(), true);
    // The thumbnail comes back with the JPEG class it was written with.
    EXPECT_EQ(Back->Items(0)->Thn()->DataClass(), u"TJPEGImage");

    // The plain image group: only the pictures.
    {
        // The same file is read through the plain group. The thumbnails are not read, so
        // ExpectSamePictures checks that they stay empty.
        TUseKind Plain(TKind::Plain);
        TOwnedPtr<TXThnImageCollection> Only(New<TXThnImageCollection>(static_cast<TPersistent*>(nullptr)));
        ASSERT_TRUE(FilerLoadFromFile(File, TImagesFiler::StaticClass(), Only.get(), false, nullptr));
        ASSERT_EQ(Only->Count(), 3);
        ExpectSamePictures(static_cast<TCollection*>(Only.get()), Written.get(), false);
    }

    // Filtered: image items carry no filter text, so a filter naming
    // another text leaves them all out (-1 each) and the load succeeds.
    TImagesFiler::Filter = { u"holidays" };
    TOwnedPtr<TXThnImageCollection> None(New<TXThnImageCollection>(static_cast<TPersistent*>(nullptr)));
    EXPECT_TRUE(FilerLoadFromFile(File, TImagesFiler::StaticClass(), None.get(), false, nullptr));
    EXPECT_EQ(None->Count(), 0);
    // Adding an empty text lets items without filter text through, so all three load.
    TImagesFiler::Filter = { u"holidays", u"" };
    ASSERT_TRUE(FilerLoadFromFile(File, TImagesFiler::StaticClass(), None.get(), false, nullptr));
    EXPECT_EQ(None->Count(), 3);
    TImagesFiler::Filter.clear();

    // An update appends a second set: a reader sees the items of both.
    TOwnedPtr<TXThnImageCollection> More(Thumbnails(2, 3));
    TOwnedPtr<TImagesFiler> F(New<TImagesFiler>());
    // No collection is passed to UpdateFile, so the groups are defined by hand first, with the two
    // new items 3 and 4.
    F->DefineGroups(More.get(), 0, {});
    ASSERT_TRUE(F->UpdateFile(File, nullptr, false));
    TOwnedPtr<TXThnImageCollection> All(New<TXThnImageCollection>(static_cast<TPersistent*>(nullptr)));
    ASSERT_TRUE(FilerLoadFromFile(File, TImagesFiler::StaticClass(), All.get(), false, nullptr));
    // Three old items come first, followed by the two appended ones, the last named "picture 4".
    ASSERT_EQ(All->Count(), 5);
    EXPECT_EQ(All->Items(4)->GetName(), u"picture 4");
    // Putting the first three into More lets the name lookup find all five.
    More->Merge(Written.get(), mmAppend);
    ExpectSamePictures(static_cast<TCollection*>(All.get()), More.get(), true);
}

TEST(ImageFilers, FailedSavesAndUpdatesKeepTheOldFile)
{
    Testing::TTempFolder Folder;
    const String File = Folder.File("pictures.dat");
    TOwnedPtr<TXThnImageCollection> Written(Thumbnails(2));
    ASSERT_TRUE(FilerSaveToFile(File, TImagesFiler::StaticClass(), Written.get(), false, nullptr));
    // A snapshot of the good file; every failed write below must leave exactly these bytes.
    const Bytes Before = Testing::ReadFileBytes(Folder / "pictures.dat");

    // From here on, the second item of each save refuses to be written.
    TUseKind Fail(TKind::FailSecond);
    TOwnedPtr<TXThnImageCollection> Other(Thumbnails(3, 5));
    EXPECT_FALSE(FilerSaveToFile(File, TImagesFiler::StaticClass(), Other.get(), false, nullptr));
    EXPECT_EQ(GetXErrorCode(), xecWriteFailed);
    EXPECT_EQ(Testing::ReadFileBytes(Folder / "pictures.dat"), Before);

    // Both update routes are tried. The second item's refusal must make each fail without touching
    // the file.
    for (bool Append : { false, true }) {
        TOwnedPtr<TImagesFiler> F(New<TImagesFiler>());
        F->DefineGroups(Other.get(), 0, {});
        EXPECT_FALSE(Append ? F->UpdateFileAlt(File, nullptr, false) : F->UpdateFile(File, nullptr, false));
        EXPECT_EQ(Testing::ReadFileBytes(Folder / "pictures.dat"), Before) << "append " << Append;
    }
    // Back to the normal group, so the untouched file loads its two items.
    TUseKind Ok(TKind::Thn);
    TOwnedPtr<TXThnImageCollection> Back(New<TXThnImageCollection>(static_cast<TPersistent*>(nullptr)));
    ASSERT_TRUE(FilerLoadFromFile(File, TImagesFiler::StaticClass(), Back.get(), false, nullptr));
    EXPECT_EQ(Back->Count(), 2);
}

TEST(ImageFilers, DamagedContainersLoadNoDamagedPicture)
{
    TOwnedPtr<TXThnImageCollection> Written(Thumbnails(3));
    TOwnedPtr<TMemoryStream> Good(MakeOwned<TMemoryStream>());
    ASSERT_TRUE(FilerSaveToStream(Good.get(), TImagesFiler::StaticClass(), Written.get(), false, nullptr));
    const Bytes Clean = StreamOfBytes(Good.get());

    // Loads from a copy of the bytes, so each case starts from its own buffer.
    auto Load = [](const Bytes& B, TXThnImageCollection* Into) {
        TOwnedPtr<TBytesStream> S(New<TBytesStream>(std::vector<Byte>(B)));
        return FilerLoadFromStream(S.get(), TImagesFiler::StaticClass(), Into, false, nullptr);
    };

    // A changed byte in the middle of the second picture's bytes: its CRC
    // fails, the item goes, the others load whole.
    {
        Bytes B = Clean;
        // Resources are stored deflated, so the middle of the container
        // falls inside the second item's bytes.
        B[B.size() / 2] ^= 0x55;
        TOwnedPtr<TXThnImageCollection> Back(New<TXThnImageCollection>(static_cast<TPersistent*>(nullptr)));
        Load(B, Back.get());
        EXPECT_LT(Back->Count(), 3);
        ExpectSamePictures(static_cast<TCollection*>(Back.get()), Written.get(), true);
    }
    // Cut short anywhere: whatever loads is whole.
    for (size_t Cut : { Clean.size() - 1, Clean.size() * 3 / 4, Clean.size() / 2, Clean.size() / 4, size_t(200) }) {
        TOwnedPtr<TXThnImageCollection> Back(New<TXThnImageCollection>(static_cast<TPersistent*>(nullptr)));
        Load(Bytes(Clean.begin(), Clean.begin() + long(Cut)), Back.get());
        EXPECT_LT(Back->Count(), 3) << Cut;
        ExpectSamePictures(static_cast<TCollection*>(Back.get()), Written.get(), true);
    }
    // An index entry past the header's resources fails its item; it is
    // never cut to 16 bits (which would read the picture's own resource).
    {
        TUseKind Bad(TKind::BadIdx);
        TOwnedPtr<TMemoryStream> S(MakeOwned<TMemoryStream>());
        ASSERT_TRUE(FilerSaveToStream(S.get(), TImagesFiler::StaticClass(), Written.get(), false, nullptr));
        TOwnedPtr<TXThnImageCollection> Back(New<TXThnImageCollection>(static_cast<TPersistent*>(nullptr)));
        S->SetPosition(0);
        // The load as a whole reports success, yet it records xecReadFailed and keeps no item.
        EXPECT_TRUE(FilerLoadFromStream(S.get(), TImagesFiler::StaticClass(), Back.get(), false, nullptr));
        EXPECT_EQ(GetXErrorCode(), xecReadFailed);
        EXPECT_EQ(Back->Count(), 0);
    }
}
