// The editions dialog as the engine shows it: the offered editions with
// their check boxes, the user's choice kept in the settings (a changed
// choice is sent the same day), and the Update List request; pictures of
// it at 96 and 144 dpi.
#include "lumeno/tests/LumenoTestSupport.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include "framework/core/XSpark.Lg.English.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/XSpark.VCL.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "lumeno/editions/XFoto.Editions.Dialog.h"
#include "lumeno/editions/XFoto.Editions.Engine.h"
#include "lumeno/editions/XFoto.Editions.Ini.h"
#include "online/tests/NetTestSupport.h"
#include "platform/rtl/testing/LayoutCheck.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/rtl/testing/Testing.h"
#include <filesystem>

namespace {

// Text of each message the dialog would have shown, in order. SetUp clears it, so each test sees
// only its own messages.
std::vector<std::string> GMessages;

// Put in place of MessageBoxProc through BoxProc. It records the text in GMessages, shows nothing
// and answers with 1.
Integer RecordMessage(const String& Text, const String&, const TXMessageIcon&, Integer, TClass)
{
    GMessages.push_back(Testing::U8(Text));
    return 1;
}

class XFotoEditionsDialogX11 : public ControlTests::TX11Suite {
protected:
    // The session starts first. When it is skipped, SetUp returns before the engine is given
    // anything.
    void SetUp() override
    {
        StartSession({});
        if (IsSkipped())
            return;
        ::LoadEnglishWords();
        GMessages.clear();
        Ini->Clear();
        Engine->SetIni(Ini.get());
        Engine->SetNetEngine(Net.get());
        Engine->SetEditionsFolder(Root.File("Editions/"));
        Engine->SaveSettings = [this] { ++Saves; };
        Engine->ConnectionCheck = [] { return false; };
        // Writes three offered editions to Editions/, which the engine reads. Each has a name, a
        // caption and an RTF description with the caption in bold. Each also has an "info" web
        // action.
        TOwnedPtr<TXTocCollection> Offered(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
        const char* Editions[][3] = {
            { "winter", "Winter Landscapes", "Snow, frost and quiet lakes: twelve pictures for the cold months." },
            { "coast", "Coasts of the North", "Cliffs, lighthouses and long beaches, one for every month." },
            { "city", "Cities at Night", "Streets and bridges after dark, new each month." },
        };
        for (const auto& E : Editions) {
            TXTocItem* Item = Offered->Add();
            Item->SetName(UTF8ToString(E[0]));
            Item->Caption()->SetText(9, UTF8ToString(E[1]));
            Item->Rtf()->SetText(9, UTF8ToString(std::string("{\\rtf1 {\\b ") + E[1] + "}\\par " + E[2] + "}"));
            TXTocActionItem* Info = Item->Actions()->Add();
            Info->SetDisplayName(u"info");
            Info->SetHit(xhtWeb);
            Info->SetCommand(u"https://quorvale.example/editions");
        }
        // A failed save stops SetUp here, so a test never runs against a partial cache.
        ASSERT_TRUE(SaveTocFolder(Root.File("Editions/"), Offered.get()));
        // The user has "coast".
        TXTocIniItem* Coast = Ini->Editions()->Add();
        // The settings hold "coast" with a checked "check" action, so the dialog should open with
        // coast ticked.
        Coast->SetDisplayName(u"coast");
        TXTocActionIniItem* Check = Coast->Actions()->Add();
        Check->SetDisplayName(u"check");
        Check->SetChecked(true);
    }
    // The engine goes first. Then the screen is set back to 96 dpi and the fonts are rebuilt, so a
    // test that ended at 144 leaves nothing behind.
    void TearDown() override
    {
        Engine.reset();
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
    }
    // Grabs the window's bitmap, converts it to PNG and saves it under the test picture path with
    // Name.
    void SavePicture(HWND Wnd, const std::string& Name)
    {
        TOwnedPtr<TBitmap> Bmp(New<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Wnd, Bmp.get()));
        TOwnedPtr<TPngImage> Png(New<TPngImage>());
        Png->Assign(Bmp.get());
        Png->SaveToFile(UTF8ToString(Testing::TestPicturePath(Name).string()));
    }
    // The "check" action of the dialog's entry with that name, or null when no entry has that
    // name.
    TXTocActionItem* CheckOf(const char16_t* Name)
    {
        auto* Item = static_cast<TXTocItem*>(Engine->EditionsDialog()->Toc()->FindByName(Name));
        return Item ? Item->Actions()->Find(u"check") : nullptr;
    }
    // Names of the settings editions whose "check" action is checked, in settings order. Read
    // after the dialog closes to see what choice was kept.
    std::vector<std::string> Wanted() const
    {
        std::vector<std::string> Out;
        for (Integer I = 0; I < Ini->Editions()->Count(); ++I)
            if (Ini->Editions()->Items(I)->Actions()->GetChecked(u"check"))
                Out.push_back(Testing::U8(Ini->Editions()->Items(I)->DisplayName()));
        return Out;
    }

    Testing::TTempFolder Root { "lumeno-editions-dialog" };
    TOwnedPtr<TXFotoEditionsIniObject> Ini { New<TXFotoEditionsIniObject>() };
    TOwnedPtr<TXNetEngine> Net { New<TXNetEngine>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXFotoEditionsEngine> Engine { New<TXFotoEditionsEngine>(static_cast<TComponent*>(nullptr)) };
    // Start must come before ShowEditions. The script then runs while the modal dialog is up.
    Testing::TModalScript Player;
    // Incremented by the engine's SaveSettings hook set in SetUp.
    Integer Saves = 0;

private:
    // Holds RecordMessage in MessageBoxProc while the fixture exists.
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, &RecordMessage };
};

}

TEST_F(XFotoEditionsDialogX11, TheUsersChecksReachTheSettingsGallery)
{
    // The same check runs at both resolutions. Each pass sets the scoped dpi and the screen's
    // pixels per inch, then rebuilds the fonts.
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        bool Shown = false;
        Player.Start({ [&] {
            TXFotoEditionsDialog* Dialog = Engine->EditionsDialog();
            ASSERT_NE(Dialog->Form(), nullptr);
            Shown = true;
            // Settling around ProcessMessages lets layout finish before any panel is measured.
            Session->Settle();
            Application->ProcessMessages();
            Session->Settle();
            ASSERT_NE(Dialog->Panels(), nullptr);
            EXPECT_EQ(Dialog->Toc()->Count(), 3);
            ASSERT_NE(CheckOf(u"coast"), nullptr);
            EXPECT_TRUE(CheckOf(u"coast")->Checked()); // as the settings say
            EXPECT_FALSE(Dialog->Form()->ShowTaskBar());
            // Every panel lies inside its group, whose height fits them all.
            ASSERT_EQ(Dialog->Panels()->Groups()->Count(), 1);
            TXIPanelList* Group = Dialog->Panels()->Groups()->GetItem(0);
            ASSERT_EQ(Group->Count(), 3);
            ASSERT_NE(Group->MakeGroupPanel(), nullptr);
            for (Integer I = 0; I < Group->Count(); ++I) {
                TXIPanel* P = Group->MakePanel(I);
                EXPECT_TRUE(P->Visible());
                // Panels must not overlap. For example, panel 1's top must be at least panel 0's
                // top plus its height.
                EXPECT_GE(P->Top(), I == 0 ? 0 : Group->MakePanel(I - 1)->Top() + Group->MakePanel(I - 1)->Height());
                EXPECT_LE(P->Top() + P->Height(), Group->MakeGroupPanel()->Height()) << Dpi << " panel " << I;
            }
            // The box shows the whole group, or scrolls as far as its end.
            auto* Box = DynamicCast<TScrollingWinControl>(Dialog->Panels()->Host());
            ASSERT_NE(Box, nullptr);
            // The bottom of the group. Either the scroll range or, with no scroll bar, the client
            // height must reach it.
            const Integer End = Group->MakeGroupPanel()->Top() + Group->MakeGroupPanel()->Height();
            EXPECT_GE(Box->VertScrollBar()->IsScrollBarVisible() ? Box->VertScrollBar()->Range() : Box->ClientHeight(),
                End);
            SavePicture(Dialog->Form()->Handle(), "lumeno-editions-" + std::to_string(Dpi) + ".png");
            Testing::ExpectSoundLayout(Dialog->Form(), "the editions at " + std::to_string(Dpi) + " dpi");
            // At 96 the choice stays as the settings have it, since winter was already unchecked.
            // At 144 city is added, so the choice changes.
            CheckOf(u"city")->SetChecked(Dpi == 144);
            CheckOf(u"winter")->SetChecked(false);
            Dialog->CloseDialog(1);
        } });
        // Today's date is set before each showing, so the result shows whether the engine kept it
        // or cleared it.
        Ini->SetLastEditionsDate(Date());
        Engine->ShowEditions();
        EXPECT_TRUE(Shown) << Dpi;
        // The same choice keeps the date; a new one sends it the same day.
        if (Dpi == 96) {
            EXPECT_EQ(Wanted(), (std::vector<std::string> { "coast" }));
            // The choice is unchanged, so the date stays today.
            EXPECT_EQ(DateOf(Ini->LastEditionsDate()), DateOf(Date()));
        } else {
            EXPECT_EQ(Wanted(), (std::vector<std::string> { "city", "coast" }));
            // The choice changed, so the date is cleared to 0 and the check can run again the same
            // day.
            EXPECT_EQ(Ini->LastEditionsDate(), 0);
        }
    }
    // One save per showing.
    EXPECT_EQ(Saves, 2);
}

// Update List reaches the engine; without a connection it says so.
TEST_F(XFotoEditionsDialogX11, UpdateListAsksTheServers)
{
    NetTest::THostServer Web;
    // All six check hosts refuse connections, so the connectivity check fails.
    for (const char* Host : { "a", "b", "c", "d", "e", "f" })
        Web.Closed(std::string(Host) + ".check.lumeno.invalid");
    bool Clicked = false;
    Player.Start({ [&] {
        auto* Frame = DynamicCast<TXFotoEditionsFre>(Engine->EditionsDialog()->TocFrame());
        ASSERT_NE(Frame, nullptr);
        EXPECT_EQ(Testing::U8(Frame->UpdateBtn->Caption()), "Update List");
        Frame->UpdateBtn->Click();
        Clicked = true;
        // The dialog is closed right after the click, so the answer arrives while ShowEditions has
        // already returned.
        Engine->EditionsDialog()->CloseDialog(2);
    } });
    Engine->ShowEditions();
    EXPECT_TRUE(Clicked);
    // Waits until no network wrapper is left, so all requests have ended before the messages are
    // read.
    ASSERT_TRUE(Session->PumpUntil([&] { return Net->WrapperCount() == 0; }));
    EXPECT_EQ(GMessages,
        std::vector<std::string> { "The server could not be reached. Please check the internet "
                                   "connection and try again." });
    // The editions server got no request: the failed check stopped before any list request.
    EXPECT_TRUE(Web.To("a.editions.lumeno.invalid").empty());
}

// With no edition cached the servers are asked; an empty list from them
// is said, never left as an empty window, on Update List and at the
// first showing alike.
TEST_F(XFotoEditionsDialogX11, AnEmptyListSaysThereIsNothingToSubscribeTo)
{
    const std::string Nothing = "There are no picture editions to subscribe to yet. Please try again later.";
    NetTest::THostServer Web;
    // Both editions hosts answer with an empty list. The check host answers 200, so the connection
    // counts as up.
    for (const char* Host : { "a.editions.lumeno.invalid", "b.editions.lumeno.invalid" })
        Web.On(Host, NetTest::Send(NetTest::CgiReply(1, "")));
    Web.On("a.check.lumeno.invalid", NetTest::Send(Testing::TLoopbackHttpServer::Reply(200, "")));
    // Quiet means that no request is in flight and at least one message was recorded.
    const auto Quiet = [&] { return Net->WrapperCount() == 0 && !GMessages.empty(); };

    // Update List in the shown dialog: the servers have none any more.
    Player.Start({ [&] {
        DynamicCast<TXFotoEditionsFre>(Engine->EditionsDialog()->TocFrame())->UpdateBtn->Click();
        ASSERT_TRUE(Session->PumpUntil(Quiet));
        EXPECT_EQ(GMessages, std::vector<std::string> { Nothing });
        // The empty reply also empties the shown table.
        EXPECT_EQ(Engine->EditionsDialog()->Toc()->Count(), 0);
        Engine->EditionsDialog()->CloseDialog(2);
    } });
    Engine->ShowEditions();
    // One list request, from the click.
    EXPECT_EQ(Web.To("a.editions.lumeno.invalid").size(), 1u);
    GMessages.clear();

    // Nothing cached: the servers are asked before anything shows.
    bool Shown = false;
    // The cache is now empty, so the second showing asks the servers first. The script notes
    // whether the form was visible.
    Player.Start({ [&] {
        Shown = Engine->EditionsDialog()->Form() != nullptr && Engine->EditionsDialog()->Form()->Visible();
        Engine->EditionsDialog()->CloseDialog(2);
    } });
    Engine->ShowEditions();
    ASSERT_TRUE(Session->PumpUntil(Quiet));
    // An empty reply gives the message instead of an empty window.
    EXPECT_FALSE(Shown);
    EXPECT_EQ(Web.To("a.editions.lumeno.invalid").size(), 2u);
    EXPECT_EQ(GMessages, std::vector<std::string> { Nothing });
}
