// The rich edit's clipboard against other programs on an X server: xclip
// reads our copy and puts LibreOffice's rich text there for us to paste.
#include "framework/forms/XSpark.VCL.RichEdit.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/win/Clipboard.h"
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

using namespace ControlTests;
using namespace std::chrono_literals;

namespace {

class RichEditX11 : public testing::Test {
protected:
    // One Xvfb server serves every test of the suite and goes with its last one.
    static void SetUpTestSuite() { Server = new Testing::TXvfb(640, 480); }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override
    {
        // gtest still runs TearDown after this skip, and TearDown only frees and resets Form and
        // Session, which are still empty then.
        if (!Server->Started() || !Testing::HaveTool("xclip"))
            GTEST_SKIP() << "Xvfb or xclip is missing";
        // Each test opens its own session on the suite's display.
        Session = std::make_unique<TX11Session>(Server->Display());
        ASSERT_TRUE(Session->Ok());
        Form = New<TForm>(nullptr);
        Form->SetBounds(50, 50, 300, 200);
        Edit = New<TXRichEdit>(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 280, 180);
        Edit->HandleNeeded();
    }
    void TearDown() override
    {
        FreeAndNil(Form);
        Session.reset();
    }
    // Runs a tool while the message loop serves the display (the tool
    // reads our clipboard).
    std::string RunServed(const std::vector<std::string>& Argv)
    {
        // The tool asks this process for the clipboard, and only the message loop on this thread
        // can answer. The tool therefore runs on its own thread while PumpUntil serves the display
        // until Done is set; waiting for the tool on this thread would leave both sides waiting.
        std::atomic<bool> Done { false };
        Testing::TToolResult R;
        std::thread T([&] {
            R = Testing::RunTool(Argv);
            Done = true;
        });
        Session->PumpUntil([&] { return Done.load(); });
        T.join();
        EXPECT_EQ(R.ExitCode, 0) << Argv.back();
        return R.Output;
    }
    // True once xclip owns the clipboard and answers there (it reads its
    // file first).
    bool Owns(Testing::TChildProcess& Xclip)
    {
        if (!Xclip.Started())
            return false;
        // Polls the clipboard's TARGETS for up to 10 seconds until text/rtf is listed. It answers
        // false when xclip never started or the time ran out.
        const auto Until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < Until)
            if (Testing::RunTool({ "xclip", "-selection", "clipboard", "-o", "-t", "TARGETS" })
                    .Output.find("text/rtf") != std::string::npos)
                return true;
        return false;
    }
    const TRichDocument& Doc() { return RichEditWindowOf(Edit->Handle())->Document(); }

    static inline Testing::TXvfb* Server = nullptr;
    std::unique_ptr<TX11Session> Session;
    TForm* Form = nullptr;
    TXRichEdit* Edit = nullptr;
};

}

TEST_F(RichEditX11, OurCopyReadsBackAsRichTextAndText)
{
    Edit->SetRichText(u"{\\rtf1\\ansi {\\b Bold} plain \\u937?\\par next}");
    Edit->SelectAll();
    // The copy makes this program the clipboard owner, and the reads below are answered through
    // RunServed's message loop.
    Edit->Perform(WM_COPY, 0, 0);
    const std::string Rtf = RunServed({ "xclip", "-selection", "clipboard", "-o", "-t", "text/rtf" });
    EXPECT_TRUE(Rtf.starts_with("{\\rtf1")) << Rtf;
    EXPECT_NE(Rtf.find("\\b"), std::string::npos) << Rtf;
    EXPECT_EQ(RunServed({ "xclip", "-selection", "clipboard", "-o" }), "Bold plain \xCE\xA9\nnext");
}

TEST_F(RichEditX11, LibreOfficesRichTextPastesBoldAndASilentOwnerGivesNothing)
{
    if (!Testing::HaveTool("soffice"))
        GTEST_SKIP() << "LibreOffice is missing";
    Testing::TTempFolder Folder;
    const std::string Html = "<html><body><p><b>Bold</b> plain</p></body></html>";
    Testing::WriteFileBytes(Folder / "doc.html", Testing::Bytes(Html.begin(), Html.end()));
    // The HTML is turned into RTF by another program, so the pasted rich text is foreign to the
    // edit.
    ASSERT_TRUE(Testing::ConvertWithLibreOffice(Folder, "rtf", Folder.Path(), { "doc.html" }, "HTML (StarWriter)"));
    {
        // -quiet keeps xclip in the foreground as a child process, serving the clipboard until it
        // is killed.
        Testing::TChildProcess Xclip({ Testing::FindTool("xclip"), "-quiet", "-selection", "clipboard", "-t",
            "text/rtf", (Folder / "doc.rtf").string() });
        ASSERT_TRUE(Owns(Xclip));
        EXPECT_TRUE(Edit->CanPaste());
        Edit->PasteFromClipboard();
        EXPECT_EQ(Edit->Text().substr(0, 10), u"Bold plain");
        EXPECT_TRUE(Doc().CharFormatAt(0).Effects & CFE_BOLD);
        // Character 6 lies inside "plain", which is not bold.
        EXPECT_FALSE(Doc().CharFormatAt(6).Effects & CFE_BOLD);
        Xclip.Kill(SIGTERM);
        Xclip.Wait();
    }

    // An owner that never answers: the paste gives up in time, and nothing
    // comes in.
    Session->X().SetClipboardLimits(1 << 20, 500ms);
    // The paste's wait is cut to 500 ms.
    Testing::TChildProcess Silent({ Testing::FindTool("xclip"), "-quiet", "-selection", "clipboard", "-t", "text/rtf",
        (Folder / "doc.rtf").string() });
    ASSERT_TRUE(Owns(Silent));
    // The stopped xclip still owns the clipboard but never answers, so the paste must give up on
    // its own.
    Silent.Kill(SIGSTOP);
    Edit->Clear();
    Edit->PasteFromClipboard();
    EXPECT_EQ(Edit->Text(), u"");
    // A stopped process does not act on SIGTERM, so SIGKILL ends it before Wait.
    Silent.Kill(SIGKILL);
    Silent.Wait();
}
