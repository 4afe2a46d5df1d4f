// The editions list: loading the cache folder, the check boxes, the
// wanted editions and the merge of the user's settings.
#include "lumeno/tests/LumenoTestSupport.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include "lumeno/editions/XFoto.Editions.h"
#include "lumeno/editions/XFoto.Editions.Ini.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// An editions list and its settings, built against a temporary Editions/ folder.
class XFotoEditionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::LoadEnglishWords();
        Ini->Clear();
    }
    // Writes one table entry per name with only an "info" action and no check box.
    void Offer(const std::vector<std::string>& Names)
    {
        TOwnedPtr<TXTocCollection> Toc(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
        for (const auto& Name : Names) {
            TXTocItem* Item = Toc->Add();
            Item->SetName(UTF8ToString(Name));
            TXTocActionItem* Info = Item->Actions()->Add();
            Info->SetDisplayName(u"info");
        }
        ASSERT_TRUE(SaveTocFolder(Root.File("Editions/"), Toc.get()));
    }
    // Adds a settings entry whose own checked state and "check" action both take Checked.
    TXTocIniItem* Want(const std::string& Name, bool Checked)
    {
        TXTocIniItem* Item = Ini->Editions()->Add();
        Item->SetDisplayName(UTF8ToString(Name));
        Item->SetChecked(Checked);
        TXTocActionIniItem* Check = Item->Actions()->Add();
        Check->SetDisplayName(u"check");
        Check->SetChecked(Checked);
        return Item;
    }

    Testing::TTempFolder Root { "lumeno-editions-list" };
    TOwnedPtr<TXFotoEditionsIniObject> Ini { New<TXFotoEditionsIniObject>() };
    TOwnedPtr<TXFotoEditions> Editions { New<TXFotoEditions>(static_cast<TComponent*>(nullptr)) };
};

TEST_F(XFotoEditionsTest, WantedEditionsAreTheCheckedOnesStillOffered)
{
    struct Case {
        std::vector<std::string> Offered;
        std::vector<std::pair<std::string, bool>> Settings;
        std::string Wanted;
        std::vector<bool> CheckedAfter;
    };
    // Case one: "c" is not offered, so its check is cleared. Case two: names match whatever their
    // case, and each comes out once with the offered spelling; b, A and a give "a;B". Case four:
    // with nothing offered, every check is cleared.
    const Case Cases[] = {
        { { "a", "b" }, { { "a", true }, { "c", true }, { "b", true } }, "a;b", { true, false, true } },
        { { "B", "a" }, { { "b", true }, { "A", true }, { "a", true } }, "a;B", { true, true, true } },
        { { "a" }, { { "a", false } }, "", { false } },
        { {}, { { "a", true } }, "", { false } },
    };
    for (const Case& C : Cases) {
        // Removing the folder means each case sees only its own offered editions.
        fs::remove_all(Root / "Editions");
        Ini->Editions()->Clear();
        Offer(C.Offered);
        for (const auto& [Name, Checked] : C.Settings)
            Want(Name, Checked);
        Editions->Reload(Root.File("Editions/"));
        EXPECT_EQ(Testing::U8(Editions->WantedEditions(Ini.get())), C.Wanted);
        std::vector<bool> After;
        for (Integer I = 0; I < Ini->Editions()->Count(); ++I)
            After.push_back(Ini->Editions()->Items(I)->Actions()->GetChecked(u"check"));
        EXPECT_EQ(After, C.CheckedAfter) << C.Wanted;
    }
}

TEST_F(XFotoEditionsTest, TheFolderLoadsWhatReadsAndPrepareAddsTheCheckBox)
{
    // Reload of a folder that does not exist leaves the list empty.
    Editions->Reload(Root.File("Editions/")); // no folder: no editions
    EXPECT_EQ(Editions->Items()->Count(), 0);

    Offer({ "winter", "summer" });
    // An unreadable file is skipped, leaving the two good ones.
    Testing::WriteFileBytes(Root / "Editions" / "broken.toc", { 'x', 'y' });
    Editions->Reload(Root.File("Editions/"));
    ASSERT_EQ(Editions->Items()->Count(), 2);
    Editions->Reload(Root.File("Editions/"));
    ASSERT_EQ(Editions->Items()->Count(), 2); // a reload starts afresh
    EXPECT_TRUE(Editions->Items()->Items(0)->InheritsFrom(TXFotoEditionItem::StaticClass()));

    // Prepare puts a checked "check" action of control type 1 with a caption before "info".
    Editions->Prepare();
    TXTocActionCollection* Actions = Editions->Items()->Items(0)->Actions();
    ASSERT_EQ(Actions->Count(), 2);
    EXPECT_EQ(Testing::U8(Actions->Items(0)->DisplayName()), "check");
    EXPECT_EQ(Actions->Items(0)->ControlType(), 1);
    EXPECT_TRUE(Actions->Items(0)->Checked());
    EXPECT_FALSE(Actions->Items(0)->Caption()->GetText(0, false).empty());
    EXPECT_FALSE(Actions->Items(1)->Caption()->GetText(0, false).empty()); // "info" got the default text

    // The user's settings: checked states by name, nothing added.
    Want("SUMMER", false);
    Want("autumn", true);
    MergeEditionSettings(Editions->Items(), Ini->Editions());
    ASSERT_EQ(Editions->Items()->Count(), 2);
    auto* Summer = static_cast<TXTocItem*>(Editions->Items()->FindByName(u"summer"));
    ASSERT_NE(Summer, nullptr);
    EXPECT_FALSE(Summer->Checked());
    EXPECT_FALSE(Summer->Actions()->Find(u"check")->Checked());
    EXPECT_TRUE(
        static_cast<TXTocItem*>(Editions->Items()->FindByName(u"winter"))->Actions()->Find(u"check")->Checked());
}

}
