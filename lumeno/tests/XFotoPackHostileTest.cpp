#include "lumeno/tests/LumenoTestSupport.h"
#include "framework/core/XCore.Errors.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Testing;
using namespace LumenoTesting;

namespace {

// A pack under another identity name.
class TOtherIdentityFiler : public TXFotoPackFiler {
    X_CLASS(TOtherIdentityFiler, TXFotoPackFiler)
public:
    void Create() override
    {
        inherited::Create();
        SetFilerIdentity(Identity, 6000, 6000, 0, 0, 0, u"FotoPackX");
    }
};
X_REGISTER_CLASS(TOtherIdentityFiler)

// The same name, another version.
class TOtherVersionFiler : public TXFotoPackFiler {
    X_CLASS(TOtherVersionFiler, TXFotoPackFiler)
public:
    void Create() override
    {
        inherited::Create();
        SetFilerIdentity(Identity, 6001, 6000, 0, 0, 0, u"FotoPack");
    }
};
X_REGISTER_CLASS(TOtherVersionFiler)

// Every picture's first license text stored 1,000 times.
class TManyLicensesGroup : public TXFotoFilerGroup {
    X_CLASS(TManyLicensesGroup, TXFotoFilerGroup)
public:
    void RegisterItemData(TObject* Item) override
    {
        inherited::RegisterItemData(Item);
        TXStorableColorStringItem* First = static_cast<TXFotoItem*>(Item)->Info()->License()->Items(0);
        for (int I = 0; I < 1000; ++I)
            Entries()->AddEntry(u"License", {}, 9)->Target = First;
    }
};
X_REGISTER_CLASS(TManyLicensesGroup)

class TManyLicensesFiler : public TXFotoPackFiler {
    X_CLASS(TManyLicensesFiler, TXFotoPackFiler)
public:
    void DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts) override
    {
        inherited::DefineGroups(AData, AMode, AParts);
        Groups()->Delete(Groups()->Count() - 1);
        Groups()->AddGroup(this, TManyLicensesGroup::StaticClass(), static_cast<TXFotoPack*>(AData)->Fotos(), nullptr);
    }
};
X_REGISTER_CLASS(TManyLicensesFiler)

void SaveWith(const String& File, TClass Filer, TXFotoPack* Pack)
{
    ASSERT_TRUE(FilerSaveToFile(File, Filer, Pack, false, nullptr, {}, 0)) << GetXErrorCode();
}

} // namespace

// Each hostile pack ends with its code, at once: nothing waits for a
// writer, reads a device or follows links for ever.
TEST(HostilePacks, EachEndsWithItsCode)
{
    TTempFolder Temp("lumeno-hostile");
    const String Pack = Temp.File("pack.wfp");
    const struct {
        const char* Name;
        std::function<void()> Make;
        String File;
        Integer Code;
    } Cases[] = {
        { "wrong identity",
            [&] { SaveWith(Pack, TOtherIdentityFiler::StaticClass(), MakePack(Plan("x", { "a" })).get()); }, Pack,
            xecContainerHeader },
        { "wrong version",
            [&] { SaveWith(Pack, TOtherVersionFiler::StaticClass(), MakePack(Plan("x", { "a" })).get()); }, Pack,
            xecContainerHeader },
        { "type field set", [&] { WritePack(Temp / "pack.wfp", Plan("x", { "a" }).Refused()); }, Pack,
            xecObjectHeader },
        { "not a container", [&] { WriteFileBytes(Temp / "pack.wfp", RandomBytes(5000, 7)); }, Pack,
            xecContainerHeader },
        { "cut short",
            [&] {
                WritePack(Temp / "pack.wfp", Plan("x", { "a", "b" }));
                std::filesystem::resize_file(Temp / "pack.wfp", std::filesystem::file_size(Temp / "pack.wfp") / 2);
            },
            Pack, xecContainerScan },
        { "/dev/zero", [] {}, u"/dev/zero", xecReadFailed },
        { "a folder", [] {}, S(Temp.Path().string()), xecReadFailed },
        { "a FIFO", [&] { ASSERT_EQ(::mkfifo((Temp / "fifo.wfp").c_str(), 0600), 0); }, Temp.File("fifo.wfp"),
            xecReadFailed },
        { "a link loop",
            [&] {
                std::filesystem::create_symlink(Temp / "loop2.wfp", Temp / "loop1.wfp");
                std::filesystem::create_symlink(Temp / "loop1.wfp", Temp / "loop2.wfp");
            },
            Temp.File("loop1.wfp"), xecReadFailed },
        { "missing", [] {}, Temp.File("none.wfp"), xecFileNotFound },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Make();
        for (Integer Part : { 0, 1, 3 }) {
            TOwnedPtr<TXFotoPack> Loaded = NewPack();
            EXPECT_FALSE(LoadFotoPackFile(C.File, TXFotoPackFiler::StaticClass(), Loaded.get(), Part));
            EXPECT_EQ(GetXErrorCode(), C.Code) << "part " << Part;
        }
        // A picture is read only from a pack whose header was accepted
        // first; the picture's own read does not look at the header.
        TOwnedPtr<TXtmpFotoCollection> Fotos(New<TXtmpFotoCollection>(static_cast<TPersistent*>(nullptr)));
        if (C.Code != xecObjectHeader)
            EXPECT_FALSE(LoadFotoPackFile(C.File, TXFotoPackImageFiler::StaticClass(), Fotos.get(), 0));
        // The scan passes over such a file without a word.
        TOwnedPtr<TXFotoPackHeaders> Headers(New<TXFotoPackHeaders>(static_cast<TComponent*>(nullptr)));
        Headers->ScanFolder(S(Temp.Path().string()), nullptr);
        EXPECT_EQ(Headers->Count(), 0);
        EXPECT_EQ(GetXErrorCode(), 0);
        std::filesystem::remove(Temp / "pack.wfp");
    }
}

// Texts beyond the license items have no item to go to: they are left out.
TEST(HostilePacks, LicensesBeyondTheItemsAreSkipped)
{
    TTempFolder Temp("lumeno-hostile");
    TOwnedPtr<TXFotoPack> Written = MakePack(Plan("x", { "a" }));
    SaveWith(Temp.File("pack.wfp"), TManyLicensesFiler::StaticClass(), Written.get());
    TOwnedPtr<TXFotoPack> Pack = NewPack();
    ASSERT_TRUE(LoadFotoPackFile(Temp.File("pack.wfp"), TXFotoPackFiler::StaticClass(), Pack.get(), 0))
        << GetXErrorCode();
    TXLicenseTexts* License = Pack->Fotos()->Items(0)->Info()->License();
    ASSERT_EQ(License->Count(), 3);
    EXPECT_EQ(License->Items(0)->s(), u"license-9");
    EXPECT_EQ(License->Items(2)->s(), u"license-12");
}

// A million picture names read as they are stored: the cost follows the
// file's size.
TEST(HostilePacks, AMillionNames)
{
    TTempFolder Temp("lumeno-hostile");
    TOwnedPtr<TXFotoPack> Written = MakePack(Plan("x"));
    TStringList* Names = Written->Header()->FotoNames();
    Names->BeginUpdate();
    for (int I = 0; I < 1000000; ++I)
        Names->Add(S(std::to_string(I)));
    Names->EndUpdate();
    SaveWith(Temp.File("pack.wfp"), TXFotoPackFiler::StaticClass(), Written.get());
    TOwnedPtr<TXFotoPack> Pack = NewPack();
    const bool Ok = LoadFotoPackFile(Temp.File("pack.wfp"), TXFotoPackFiler::StaticClass(), Pack.get(), 1);
    if (Ok) {
        EXPECT_EQ(Pack->Header()->FotoNameCount(), 1000000);
        // No picture record behind the names.
        TOwnedPtr<TXtmpFotoCollection> Fotos(New<TXtmpFotoCollection>(static_cast<TPersistent*>(nullptr)));
        EXPECT_FALSE(LoadFotoPackFile(Temp.File("pack.wfp"), TXFotoPackImageFiler::StaticClass(), Fotos.get(), 999999));
        EXPECT_EQ(GetXErrorCode(), xecReadFailed);
    } else
        EXPECT_EQ(GetXErrorCode(), xecReadFailed);
}
