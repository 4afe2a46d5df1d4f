// The download dialog on an X server of the tests' own, fed by a real
// download of 50 MB from the loopback server: progress, a close box
// (asked as a window manager asks) refused, a cancel, and pictures of it
// at 96 and 144 dpi.
#include "online/tests/NetTestSupport.h"
#include "framework/forms/XForms.MessageBox.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "framework/graphics/XSpark.VCL.h"
#include "online/XNetD.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/vcl/tests/X11TestClient.h"
#include "platform/rtl/testing/Testing.h"
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace NetTest;

namespace {

std::vector<std::string> GMessages;

Integer RecordMessage(const String& Text, const String&, const TXMessageIcon&, Integer, TClass)
{
    GMessages.push_back(U8(Text));
    return 1;
}

class NetDownloadDialogX11 : public ControlTests::TX11Suite {
protected:
    void SetUp() override { GMessages.clear(); }
    void SavePicture(HWND Wnd, const std::string& Name)
    {
        TOwnedPtr<TBitmap> Bmp(New<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Wnd, Bmp.get()));
        TOwnedPtr<TPngImage> Png(New<TPngImage>());
        Png->Assign(Bmp.get());
        Png->SaveToFile(UTF8ToString(Testing::TestPicturePath(Name).string()));
    }

private:
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, &RecordMessage };
};

// Holds the rest of a reply until the test is done with it.
class TGate {
public:
    ~TGate() { Open(); }
    void Open()
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        FOpen = true;
        FChanged.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> Lock(FMutex);
        FChanged.wait(Lock, [this] { return FOpen; });
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FOpen = false;
};

// 50 MB, sent in pieces with pauses so the dialog has time to show it. The
// last three quarters wait for the gate: on a busy machine the download
// would otherwise end before the test cancels it.
THttpHandler SlowFifty(std::atomic<Int64>& Sent, TGate& Rest)
{
    return [&Sent, &Rest](const THttpRequest& R, THttpConnection& C) {
        const Int64 Size = 50'000'000;
        C.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(Size) + "\r\nConnection: close\r\n\r\n");
        if (R.Method == "HEAD")
            return;
        const std::string Chunk(1 << 16, 'p');
        for (Int64 Done = 0; Done < Size && C.Send(Chunk); Done += Int64(Chunk.size())) {
            Sent += Int64(Chunk.size());
            if (Done + Int64(Chunk.size()) >= Size / 4)
                Rest.Wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    };
}

} // namespace

TEST_F(NetDownloadDialogX11, ProgressRefusedCloseBoxAndCancel)
{
    StartSession({});
    for (const Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        Testing::TTempFolder Folder("net-dialog");
        std::atomic<Int64> Sent { 0 }; // before the server, whose threads use it
        THostServer Hosts;
        TGate Rest; // opened before the server goes, so its thread can end
        Hosts.On("files.invalid", SlowFifty(Sent, Rest));
        TNetRig Rig;
        Testing::WriteFileBytes(Folder / "photos.wft", { 'o', 'l', 'd' });
        TXNetWrapper* W = Rig.Engine->Download(u"pack", u"", xndHasDialog | xndShowFileName, 0, u"",
            Folder.File("photos.wft"), UTF8ToString(Hosts.URL("files.invalid", "/photos.wft")), Rig.OnDone());
        ASSERT_TRUE(W);
        auto* D = DynamicCast<TXNetDownloadDialog>(W->Dialog());
        ASSERT_TRUE(D);
        TXNetDownloadDlg* F = D->DownloadForm();
        ASSERT_TRUE(F);
        EXPECT_TRUE(F->Visible());
        EXPECT_EQ(F->ClientWidth(), MulDiv(448, Dpi, 96));
        // Progress shows and moves: the file's name, a position, sizes and
        // the speed.
        ASSERT_TRUE(Session->PumpUntil([&] { return F->Progress->Position() > 0; }));
        const Integer First = F->Progress->Position();
        ASSERT_TRUE(Session->PumpUntil([&] { return F->Progress->Position() > First + 20 && Sent > 5'000'000; }));
        EXPECT_NE(U8(F->FileLabel->Caption()).find("photos.wft"), std::string::npos);
        EXPECT_NE(U8(F->StatusLabel->Caption()).find("of 47.68 MB"), std::string::npos)
            << U8(F->StatusLabel->Caption());
        EXPECT_NE(U8(F->SpeedLabel->Caption()).find("KB/s"), std::string::npos);
        EXPECT_TRUE(F->CancelButton->Enabled()) << "a running download may be cancelled";
        Session->Settle();
        SavePicture(F->Handle(), "net-download-dialog-" + std::to_string(Dpi) + ".png");

        // The close box is refused while the dialog may not be cancelled.
        D->SetCanCancel(false);
        const unsigned long Window = Session->X().XWindowOf(F->Handle());
        ASSERT_TRUE(SendDeleteWindow(Server->Display(), Window));
        Session->Settle();
        EXPECT_TRUE(F->Visible());
        EXPECT_TRUE(Rig.Ends.empty());

        // Once it may, the close box (at 96) or the cancel button (at 144)
        // ends the download: 30, the old file kept.
        D->SetCanCancel(true);
        EXPECT_TRUE(F->CancelButton->Enabled());
        if (Dpi == 96)
            ASSERT_TRUE(SendDeleteWindow(Server->Display(), Window));
        else
            F->CancelButton->Click();
        ASSERT_TRUE(Session->PumpUntil([&] { return !Rig.Ends.empty(); }));
        EXPECT_EQ(Rig.Ends[0].Code, 30);
        EXPECT_LT(Sent.load(), 50'000'000);
        const auto Old = Testing::ReadFileBytes(Folder / "photos.wft");
        EXPECT_EQ(std::string(Old.begin(), Old.end()), "old");
        // A cancel onto disk ends as a failed write of that file (and is told so).
        ASSERT_EQ(GMessages.size(), 1u);
        EXPECT_NE(GMessages[0].find("photos.wft"), std::string::npos);
        GMessages.clear();
        // The closed dialog lets the engine free the finished request.
        ASSERT_TRUE(Session->PumpUntil([&] { return Rig.Engine->WrapperCount() == 0; }));
    }
    ::Screen->SetPixelsPerInch(96);
    InitSharedFonts();
}

TEST_F(NetDownloadDialogX11, DoneShowsOpenButtonsOrClosesItself)
{
    StartSession({});
    const struct {
        Byte Flags;
        bool Buttons;
    } Cases[] = {
        { xndHasDialog | xndShowFileName | xndCloseWhenDone, false },
        { xndHasDialog | xndShowFileName | xndOfferOpen, true },
    };
    for (const auto& C : Cases) {
        Testing::TTempFolder Folder("net-dialog-done");
        THostServer Hosts;
        Hosts.On("files.invalid", Send(TLoopbackHttpServer::Reply(200, "MZ not really")));
        TNetRig Rig;
        TXNetWrapper* W = Rig.Engine->Download(u"setup", u"", C.Flags, 0, u"", Folder.File("setup.exe"),
            UTF8ToString(Hosts.URL("files.invalid", "/setup.exe")), Rig.OnDone());
        ASSERT_TRUE(W);
        auto* D = DynamicCast<TXNetDownloadDialog>(W->Dialog());
        ASSERT_TRUE(Session->PumpUntil([&] { return !Rig.Ends.empty(); }));
        EXPECT_EQ(Rig.Ends[0].Code, 0);
        if (C.Buttons) {
            TXNetDownloadDlg* F = D->DownloadForm();
            EXPECT_TRUE(F->Visible());
            EXPECT_TRUE(F->OpenButton->Visible());
            EXPECT_TRUE(F->FolderButton->Visible());
            EXPECT_EQ(U8(F->OpenButton->Caption()), "Run");
            EXPECT_EQ(U8(F->CancelButton->Caption()), "Close");
            Session->Settle();
            SavePicture(F->Handle(), "net-download-dialog-done-96.png");
            // A request whose dialog still shows stays until it closes.
            Session->PumpUntil([] { return false; }, 100);
            EXPECT_EQ(Rig.Engine->WrapperCount(), 1);
            SendMessage(F->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        // The dialog closed (by itself or by its close box): the engine frees the request.
        ASSERT_TRUE(Session->PumpUntil([&] { return Rig.Engine->WrapperCount() == 0; }));
    }
}

TEST(NetDownloadDialog, OnlyDocumentsAreOpened)
{
    Testing::TTempFolder Folder("net-open");
    const struct {
        const char* Name;
        std::string Bytes;
        bool Executable;
        bool Document;
    } Cases[] = {
        { "notes.txt", "plain text", false, true },
        { "photo.jpg", "\xff\xd8\xff", false, true },
        { "tool",
            "\x7f"
            "ELF\x02\x01",
            false, false },
        { "script.sh", "#!/bin/sh\necho hi\n", false, false },
        { "run.txt", "text", true, false },
        { "app.desktop", "[Desktop Entry]\nExec=x\n", false, false },
    };
    for (const auto& C : Cases) {
        const auto Path = Folder / C.Name;
        Testing::WriteFileBytes(Path, Testing::Bytes(C.Bytes.begin(), C.Bytes.end()));
        if (C.Executable)
            std::filesystem::permissions(Path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
        EXPECT_EQ(IsOpenableDocument(Folder.File(C.Name)), C.Document) << C.Name;
    }
    EXPECT_FALSE(IsOpenableDocument(Folder.File("")));
    std::filesystem::create_symlink(Folder / "notes.txt", Folder / "link.txt");
    EXPECT_FALSE(IsOpenableDocument(Folder.File("link.txt"))) << "a link may point anywhere";
}
