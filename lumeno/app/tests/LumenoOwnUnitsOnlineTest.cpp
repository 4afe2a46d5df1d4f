// The wallpaper calendar's online commands with only the program's own
// units initialised, as the program starts them (the test main starts
// every unit, which hid units missing from the program's list): the
// first-run offer's "Next", the menu's "Check for New Pictures" and the
// minute work's "Check now" each reach the loopback content servers.
#include "framework/core/XCore.App.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/editions/XFoto.Editions.Dialog.h"
#include "lumeno/editions/XFoto.Editions.Engine.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.Editions.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "lumeno/app/Lumeno.Units.h"
#include "lumeno/tests/LumenoTestSupport.h"
#include "lumeno/tests/MessageBoxRecorder.h"
#include "online/XNetTocD.h"
#include "online/tests/NetTestSupport.h"
#include "platform/rtl/Units.h"
#include "platform/vcl/tests/PumpUntil.h"
#include "platform/win/tests/ModalScript.h"
#include <filesystem>
#include <gtest/gtest.h>

TEST(LumenoOwnUnits, EveryOnlineCommandReachesTheContentServers)
{
    // When units are already initialised, as under the test main, the test runs itself again in a
    // child process without units and passes only if that child exits with 0. The child then takes
    // the branch below.
    if (UnitsInitialized()) {
        const Testing::TToolResult Child = Testing::RunThisTestWithoutUnits();
        EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
        return;
    }
    // The inner block scopes every object the test makes, so all of them are destroyed before
    // FinalizeUnits runs.
    InitializeUnits(LumenoUnits());
    {
        ::LoadEnglishWords();
        Testing::TTempFolder Root("lumeno-own-units");
        std::filesystem::create_directories(Root / "data");
        LumenoTesting::TScopedAppFolders Folders(Root.File("program/"), Root.File("data/"));
        NetTest::THostServer Hosts;
        Testing::TModalScript Player;
        // The reply served by both the toc host and the editions host: one item, "coast", saved
        // with the tag filer and wrapped by CgiReply. A failed save is recorded by EXPECT_TRUE,
        // and the lambda still returns a reply.
        const std::string Toc = [] {
            TOwnedPtr<TXTocCollection> Items(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
            TXTocItem* Item = Items->Add();
            Item->SetName(u"coast");
            Item->SetTocData(u"<edition>1</edition>");
            TOwnedPtr<TMemoryStream> Out(New<TMemoryStream>());
            EXPECT_TRUE(FilerSaveToStream(Out.get(), TXTocItemTagFiler::StaticClass(), Items.get(), false, nullptr));
            return NetTest::CgiReply(1, LumenoTesting::TextOf(Out.get()));
        }();
        // The check host answers 200 with an empty body. Requests counts only the toc and editions
        // hosts, so hits on this host never settle a case.
        Hosts.On("a.check.lumeno.invalid", NetTest::Send(Testing::TLoopbackHttpServer::Reply(200, "")));
        Hosts.On("a.toc.lumeno.invalid", NetTest::Send(Toc));
        Hosts.On("a.editions.lumeno.invalid", NetTest::Send(Toc));

        TOwnedPtr<TTrayForm> Tray(New<TTrayForm>(nullptr));
        TOwnedPtr<TData> Data(New<TData>(nullptr));
        Tray->SetData(Data.get());
        TOwnedPtr<TEditionsModule> Editions(New<TEditionsModule>(nullptr));
        Editions->SetData(Data.get());
        Tray->SetEditions(Editions.get());
        Tray->WireEditions();
        Data->Ini()->FileName = u"<data>lumeno.ini";
        TXFotoEditionsEngine* Engine = Editions->EEngine();
        TXFotoEditionsIniObject* Settings = Data->Ini()->Editions();
        Integer Shown = 0;
        // Close makes an OnShow handler for a given dialog. The handler counts the showing in
        // Shown and has the modal script close that dialog with 2, so neither dialog waits for a
        // user.
        auto Close = [&](auto* Dialog) {
            return [&, Dialog](TObject*) {
                ++Shown;
                Player.Start({ [Dialog] { Dialog->CloseDialog(2); } });
            };
        };
        Engine->EditionsDialog()->OnShow = Close(Engine->EditionsDialog());
        Engine->TocDialog()->OnShow = Close(Engine->TocDialog());
        auto Requests = [&] {
            return Hosts.To("a.toc.lumeno.invalid").size() + Hosts.To("a.editions.lumeno.invalid").size();
        };
        // Settled pumps messages until three things hold at once: a request beyond Before reached
        // either host, a dialog showed, and the net engine holds no wrappers. It gives up at the
        // limit of 20000 and returns false.
        auto Settled = [&](size_t Before) {
            return ControlTests::PumpUntil(
                [&] { return Requests() > Before && Shown > 0 && Tray->NetEngine()->WrapperCount() == 0; }, 20000);
        };

        // A first run: the offer's "Next" asks for the editions.
        {
            SCOPED_TRACE("first run, Next");
            TOwnedPtr<TXAppWizard> Wizard(New<TXAppWizard>(static_cast<TComponent*>(nullptr)));
            Wizard->SetIni(Data->Ini());
            Wizard->LoadIni();
            // The settings file does not exist yet, so the wizard must see a first run. Otherwise
            // StartEditions would not be the first start's path.
            ASSERT_TRUE(Wizard->FirstRun());
            LumenoTesting::TMessageBoxRecorder Boxes(1);
            // Shown and Before are taken again in every case, so each Settled waits for that
            // case's own request and dialog and not for an earlier one.
            Shown = 0;
            const size_t Before = Requests();
            Tray->StartEditions();
            EXPECT_TRUE(Settled(Before));
            EXPECT_EQ(Boxes.Boxes.size(), 1u);
        }
        // The menu's "Check for New Pictures".
        {
            SCOPED_TRACE("Check for New Pictures");
            Shown = 0;
            const size_t Before = Requests();
            Tray->actCheckUpdates->Execute();
            EXPECT_TRUE(Settled(Before));
        }
        // The minute work's question, answered "Check now".
        {
            SCOPED_TRACE("Check now");
            LumenoTesting::TMessageBoxRecorder Boxes(1);
            Shown = 0;
            const size_t Before = Requests();
            // The last check is set 45 days back, and four minute ticks start from a countdown of
            // 3. The two asserts below then need exactly one message box, and it must be of the
            // check-now frame.
            Settings->SetLastUpdatesDate(DateOf(Date()) - 45);
            Tray->MinuteCountdown = 3;
            Tray->OnlineWork = true;
            for (Integer I = 0; I < 4; ++I)
                Tray->ClockMinute(nullptr);
            ASSERT_EQ(Boxes.Boxes.size(), 1u);
            EXPECT_EQ(Boxes.Boxes[0].Frame, TXCmdCheckNowNoThanks::StaticClass());
            EXPECT_TRUE(Settled(Before));
        }
        // Editions goes before Tray and Data, which it is wired to. ProcessMessages then runs
        // queued messages before the units are finalised.
        Editions.reset();
        Tray.reset();
        Data.reset();
        Application->ProcessMessages();
    }
    FinalizeUnits();
}
