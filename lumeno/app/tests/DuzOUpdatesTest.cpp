// The About box's update check (-210): the table of contents of the
// registered servers shown when it arrives; an update's download starts
// only an updater installed beside the program.
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XSpark.App.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include "framework/forms/tests/FormsTestSupport.h"
#include "lumeno/app/Lumeno.DuzO.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "lumeno/tests/LumenoTestSupport.h"
#include "online/XNetTocD.h"
#include "online/tests/NetTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/rtl/testing/Testing.h"

using namespace FormsTests;

namespace {

// The texts RecordMessage receives; they are cleared in SetUp and before each case, so a count
// belongs to one case.
std::vector<std::string> GMessages;

// Replaces the message box: it keeps the text and answers 1, as if the box's first button had been
// pressed.
Integer RecordMessage(const String& Text, const String&, const TXMessageIcon&, Integer, TClass)
{
    GMessages.push_back(Testing::U8(Text));
    return 1;
}

class DuzOUpdates : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        GMessages.clear();
        DuzO = New<TDuzO>(nullptr);
    }
    void TearDown() override
    {
        FreeAndNil(DuzO);
        TSkinnedFixture::TearDown();
    }
    TDuzO* DuzO = nullptr;
    NetTest::THostServer Hosts;
    Testing::TModalScript Player;

private:
    // RecordMessage sits in MessageBoxProc only while the fixture lives.
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, &RecordMessage };
};

// One table item named "winter", saved with the tag filer and wrapped as a CGI reply with code 1;
// the dialog should show exactly this one item.
std::string TocReply()
{
    TOwnedPtr<TXTocCollection> Toc(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    TXTocItem* Item = Toc->Add();
    Item->SetName(u"winter");
    Item->Rtf()->SetText(9, u"{\\rtf1 Winter pictures}");
    TOwnedPtr<TMemoryStream> Out(New<TMemoryStream>());
    EXPECT_TRUE(FilerSaveToStream(Out.get(), TXTocItemTagFiler::StaticClass(), Toc.get(), false, nullptr));
    return NetTest::CgiReply(1, LumenoTesting::TextOf(Out.get()));
}

}

TEST_F(DuzOUpdates, TheUpdateCheckShowsTheServersTable)
{
    Hosts.On("a.content.lumeno.invalid", NetTest::Send(TocReply()));
    bool Shown = false;
    // The script starts from OnShow, so it runs once the dialog is up; it closes the dialog with
    // answer 2.
    DuzO->TocDlg()->OnShow = [&](TObject*) {
        Player.Start({ [&] {
            ASSERT_NE(DuzO->TocDlg()->Form(), nullptr);
            Shown = true;
            EXPECT_EQ(DuzO->TocDlg()->Toc()->Count(), 1);
            DuzO->TocDlg()->CloseDialog(2);
        } });
    };
    // The same check-updates action notification the About box sends starts the request.
    GetAppEngine()->SendNotification(NewNotification(New<TXActionAspect>(xaCheckUpdates), nullptr).Get());
    NetTest::TNetRig Loop;
    // The reply arrives asynchronously, so messages are pumped until the dialog has shown.
    Loop.PumpUntil([&] { return Shown; });
    const auto Sent = Hosts.To("a.content.lumeno.invalid");
    ASSERT_FALSE(Sent.empty());
    EXPECT_NE(Sent[0].Body.find("app="), std::string::npos);
}

TEST_F(DuzOUpdates, OnlyAnInstalledUpdaterStarts)
{
    Testing::TTempFolder Program("lumeno-updater");
    // One empty temporary folder serves as both folders, so no updater exists beside the program.
    LumenoTesting::TScopedAppFolders Folders(Program.File("") + u"/", Program.File("") + u"/");
    struct Case {
        const char* Name;
        const char16_t* Request;
        Integer Code;
        std::string Reply;
        size_t Messages;
    };
    // Only the last case gets past every guard: a request other than "update", a nonzero result
    // code, or a reply of 0 each end without any message.
    const Case Cases[] = {
        { "not an update", u"files", 0, "<update>1</update>", 0 },
        { "failed", u"update", 1000, "<update>1</update>", 0 },
        { "no update", u"update", 0, "<update>0</update>", 0 },
        { "no updater installed", u"update", 0, "<update>1</update>", 1 },
    };
    for (const Case& C : Cases) {
        GMessages.clear();
        // A request is built by hand with its result code and one file holding the reply, then
        // passed straight to the completion handler without any network.
        TXNetWrapper* W = DuzO->UpdatesNetEngine()->CreateRequest<TXSimpleNetFilerThread>(0, u"", C.Request, nullptr);
        W->ResultCode = C.Code;
        TXNetFileItem* File = W->Filer()->Files()->AddURL(u"http://www.a.content.lumeno.invalid/cfg.0", u"");
        File->Content()->WriteBuffer(C.Reply.data(), Int64(C.Reply.size()));
        DuzO->UpdatesNetEngineDownloadComplete(nullptr, W);
        EXPECT_EQ(GMessages.size(), C.Messages) << C.Name;
        W->Free();
    }
    // Across the four cases exactly one message appears, the one from "no updater installed".
    ASSERT_EQ(GMessages.size(), 1u);
    EXPECT_EQ(GMessages[0].substr(0, 29), "Update failed - Error: CFG01!");
}
