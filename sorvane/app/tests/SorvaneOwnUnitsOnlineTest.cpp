// The recovery program's update check with only the program's own units
// initialised, as the program starts them (the test main starts every
// unit, which hid units missing from the program's list): About's "Check
// for Updates" reaches the loopback content server and shows its table.
#include "framework/core/XCore.App.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include "online/XNetTocD.h"
#include "online/tests/NetTestSupport.h"
#include "platform/rtl/Units.h"
#include "sorvane/Sorvane.Units.h"
#include "sorvane/app/Sorvane.DuzO.h"
#include "sorvane/app/Sorvane.Lg.h"
#include "platform/win/RegistryKeys.h"
#include "platform/win/Time.h"
#include "platform/win/tests/ModalScript.h"
#include <gtest/gtest.h>

TEST(SorvaneOwnUnits, CheckForUpdatesReachesTheContentServers)
{
    if (UnitsInitialized()) {
        const Testing::TToolResult Child = Testing::RunThisTestWithoutUnits();
        EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
        return;
    }
    InitializeUnits(SorvaneUnits());
    {
        Testing::TTempFolder Registry("sorvane-own-units");
        SetRegistryFolder(UTF8ToString(Registry.Path().string()));
        TOwnedPtr<TXTocCollection> Sent(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
        Sent->Add()->SetDisplayName(u"kxr-8");
        TOwnedPtr<TMemoryStream> Document(New<TMemoryStream>());
        ASSERT_TRUE(FilerSaveToStream(Document.get(), TXTocItemTagFiler::StaticClass(), Sent.get(), false, nullptr));
        const Testing::Bytes B = Testing::StreamBytes(Document.get());
        NetTest::THostServer Hosts;
        Hosts.On("a.content.sorvane.invalid", NetTest::Send(NetTest::CgiReply(1, std::string(B.begin(), B.end()))));
        TManualClock Clock;
        TlgData* Languages = New<TlgData>(static_cast<TComponent*>(nullptr));
        TDuzO* DuzO = New<TDuzO>(static_cast<TComponent*>(Languages));
        TXNetTocDialog* Toc = DuzO->TocDlg();
        Integer Shown = -1;
        Testing::TModalScript Player;
        Toc->OnShow = [&](TObject*) {
            Player.Start({ [&] {
                Shown = Toc->Toc()->Count();
                Toc->CloseDialog(2);
            } });
        };
        // As the About box's button sends it.
        GetAppEngine()->PostNotification(NewNotification(New<TXActionAspect>(xacUpdates)).Get());
        MSG Msg;
        while (Shown < 0 || !Player.Done()) {
            GetMessage(&Msg, nullptr, 0, 0);
            DispatchMessage(&Msg);
        }
        EXPECT_EQ(Shown, 1);
        EXPECT_EQ(Hosts.To("a.content.sorvane.invalid").size(), 1u);
        DuzO->Free();
        Languages->Free();
        Application->ProcessMessages();
        SetRegistryFolder(String());
    }
    FinalizeUnits();
}
