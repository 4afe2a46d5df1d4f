/*
 * Runs the network engine's requests against local HTTP servers that answer for named .invalid
 * hosts, and checks the end codes, the files left behind and what each server was sent. Each test
 * sets up a THostServer with one handler per host, then a TNetRig; Rig.Run, Rig.WaitEnd or
 * PumpUntil drive the main thread's loop until the done handler records a TEnd. Testing setters
 * lower the read timeout, byte caps and time budget, so hostile replies end quickly. Anything the
 * server threads touch is declared before the server, so it outlives them. The codes seen are 0
 * for success, -1 for a quiet end, 1 for a cancel into memory, 30 for a failed file download, 1000
 * when no server could serve and 1003 for a refusing server.
 */
#include "online/tests/NetTestSupport.h"
#include "framework/core/XCore.Errors.h"
#include "platform/rtl/Threads.h"
#include "online/XNetD.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Time.h"
#include "platform/win/tests/ModalScript.h"
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <utility>

using namespace NetTest;
namespace fs = std::filesystem;

namespace {

// A CGI request over Domains whose payload loads into a server list.
TXNetWrapper* CgiRequest(TNetRig& Rig, const std::vector<std::string>& Domains, TXNetOptions Extra = 0)
{
    // The filer gets its servers, the CGI path, the parameters, an XML reader and an empty server
    // list as its target, so a successful reply's domains are loaded into that list.
    TXNetWrapper* W =
        Rig.Engine->CreateRequest<TXSimpleTagCgiNetFilerThread>(XNetOption(xnoCgi) | Extra, u"", u"test", Rig.OnDone());
    TXInternetDataFiler* F = W->Filer();
    for (const auto& D : Domains)
        F->Servers()->AddServer(UTF8ToString(D));
    // Servers are added in the given order, and the fall-over test below shows them tried in that
    // order.
    F->CgiPath = u"/cgi-bin/q.cgi";
    // The writer's lines, unescaped: "=", "&", a blank value, blanks, UTF-8.
    GetHTTPParamsService()
        ->CreateListWriter(F->Params())
        ->Add(u"app", u"lumeno")
        ->Add(u"q", u"a=b&c")
        ->Add(u"blank", u"")
        ->Add(u"space", u"two words")
        ->Add(u"utf", u"\u00e9\u4e2d");
    F->SetReader(New<TXMLFiler>());
    F->SetTarget(New<TXServers>(static_cast<TPersistent*>(nullptr)));
    return W;
}

std::string Md5(const fs::path& File)
{
    // md5sum prints the 32 hex digits of the digest first, so the rest of the line (the file name)
    // is cut off.
    const auto R = Testing::RunTool({ "md5sum", File.string() });
    return R.Output.substr(0, 32);
}

// Every name in Folder.
std::vector<std::string> Listing(const fs::path& Folder)
{
    std::vector<std::string> Names;
    for (auto& E : fs::directory_iterator(Folder))
        Names.push_back(E.path().filename().string());
    // Sorted, so the comparison does not depend on the order the directory returns.
    std::sort(Names.begin(), Names.end());
    return Names;
}

} // namespace

TEST(NetCgi, FallsOverFromServerToServer)
{
    THostServer Hosts;
    TNetRig Rig;
    const std::string Payload = ServersXml({ "loaded.invalid" });
    // s1 refuses the connection and s2 answers status 3 (a server failure); the request moves past
    // both and succeeds only at s3.
    Hosts.Closed("s1.invalid");
    Hosts.On("s2.invalid", Send(CgiReply(3)));
    Hosts.On("s3.invalid", Send(CgiReply(1, Payload)));
    TXNetWrapper* W = CgiRequest(Rig, { "s1.invalid", "s2.invalid", "s3.invalid" });
    const TEnd End = Rig.Run(W);
    EXPECT_EQ(End.Code, 0);
    EXPECT_TRUE(End.Done);
    EXPECT_EQ(End.Loaded, "loaded.invalid\r\n");
    // s2 is asked exactly once: a failed status moves on to the next server instead of retrying
    // the same one.
    ASSERT_EQ(Hosts.To("s2.invalid").size(), 1u);
    const auto Posted = Hosts.To("s3.invalid").at(0);
    EXPECT_EQ(Posted.Method, "POST");
    EXPECT_EQ(Posted.Target, "/cgi-bin/q.cgi");
    // Both headers are fixed strings the engine sends with every CGI post.
    EXPECT_EQ(Posted.Headers.at("referer"), "XNet Client 1.0");
    EXPECT_EQ(Posted.Headers.at("user-agent"), "Mozilla/3.0 (compatible; Indy Library; XNet)");
    // The body reads back as the writer's lines with Python's parser.
    if (Testing::HaveTool("python3")) {
        auto Parsed = Testing::RunTool(
            { "python3", "-c",
                "import sys, urllib.parse\n"
                "for k, v in urllib.parse.parse_qs(sys.stdin.read(), keep_blank_values=True).items():\n"
                "    print(k + '=' + v[0])\n" },
            {}, Posted.Body);
        EXPECT_EQ(Parsed.Output, "app=lumeno\nq=a=b&c\nblank=\nspace=two words\nutf=\u00e9\u4e2d\n");
    }
}

TEST(NetCgi, AllDownThenARefreshedList)
{
    // The registered default servers answer the refresh.
    const std::string RefreshPath = U8(NetRefreshPath());
    const struct {
        const char* Name;
        std::string Refresh; // what the default servers answer the refresh with
        Integer Code;
        std::string Target; // the outside list after the request
    } Cases[] = {
        { "the refreshed list answers", CgiReply(1, ServersXml({ "fresh.invalid" })), 0, "fresh.invalid\r\n" },
        { "the refresh fails", CgiReply(3), 1000, "down.invalid\r\n" },
        { "the refresh answers no list", CgiReply(1, "not xml"), 1000, "down.invalid\r\n" },
    };
    for (const auto& C : Cases) {
        THostServer Hosts;
        TNetRig Rig;
        Hosts.Closed("down.invalid");
        Hosts.On("fresh.invalid", Send(CgiReply(1, ServersXml({ "x.invalid" }))));
        // Each of the five default hosts answers a refresh with the row's reply and anything else
        // with status 3.
        for (const char* D : { "a", "b", "c", "d", "e" })
            Hosts.On(std::string(D) + ".content.lumeno.invalid", [&](const THttpRequest& R, THttpConnection& Conn) {
                Conn.Send(R.Target == RefreshPath ? C.Refresh : CgiReply(3));
            });
        TOwnedPtr<TXServers> Outside(New<TXServers>(static_cast<TPersistent*>(nullptr)));
        Outside->AddServer(u"down.invalid");
        TXNetWrapper* W = CgiRequest(Rig, {});
        // The request has no servers of its own; Outside's only host is closed. Outside changes
        // only when the refresh returns a list (first row), and fresh.invalid from that list then
        // answers with code 0; the other rows leave down.invalid and end with 1000.
        W->Filer()->ServerListTarget = Outside.get();
        const TEnd End = Rig.Run(W);
        EXPECT_EQ(End.Code, C.Code) << C.Name;
        EXPECT_EQ(U8(Outside->ToString()), C.Target) << C.Name;
        // A 1000 end always carries a status text for the user.
        if (C.Code == 1000)
            EXPECT_FALSE(End.Status.empty()) << C.Name << ": the failure has a text";
    }
}

TEST(NetCgi, RepliesThatEndARequest)
{
    const std::string Ok = CgiReply(1, ServersXml({ "ok.invalid" }));
    const struct {
        const char* Name;
        THttpHandler First;
        Integer Code;
        bool SecondAsked;
    } Cases[] = {
        { "quiet end", Send(CgiReply(2)), -1, false },
        { "unreadable reply", Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"), 0, true },
        { "truncated reply", Send("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n<cgi_status><code>1"), 0, true },
        { "a CGI redirect is not followed",
            Send(TLoopbackHttpServer::Reply(302, "", "Location: http://www.ok.invalid/cgi-bin/q.cgi\r\n")), 0, true },
        { "a megabyte of header", Send("HTTP/1.1 200 OK\r\nX-Big: " + std::string(1 << 20, 'h') + "\r\n\r\n"), 0,
            true },
        { "a payload that does not load", Send(CgiReply(1, "<garbage")), 0, true },
        { "gzip sent unasked is not inflated",
            Send(TLoopbackHttpServer::Reply(200, std::string("\x1f\x8b\x08\x00", 4), "Content-Encoding: gzip\r\n")), 0,
            true },
    };
    // Only a quiet end (status 2) stops before the second server. Every unreadable, truncated,
    // redirected, oversized, unloadable or unasked-gzip reply moves on, and the second server's
    // list then ends the request with 0.
    for (const auto& C : Cases) {
        THostServer Hosts;
        TNetRig Rig;
        Hosts.On("first.invalid", C.First);
        Hosts.On("second.invalid", Send(Ok));
        TXNetWrapper* W = CgiRequest(Rig, { "first.invalid", "second.invalid" });
        const TEnd End = Rig.Run(W);
        EXPECT_EQ(End.Code, C.Code) << C.Name;
        EXPECT_EQ(Hosts.To("second.invalid").size(), C.SecondAsked ? 1u : 0u) << C.Name;
        // A quiet end reports neither done nor any status text.
        if (C.Code == -1) {
            EXPECT_FALSE(End.Done) << C.Name;
            EXPECT_EQ(End.Status, "") << C.Name;
        }
    }
}

TEST(NetCgi, StallsAndEndlessRepliesEnd)
{
    // 400 as the read timeout lets the stall and drip rows end soon after they stop making
    // progress.
    SetNetReadTimeoutForTesting(400);
    const struct {
        const char* Name;
        THttpHandler Handler;
    } Cases[] = {
        { "stall",
            [](const THttpRequest&, THttpConnection& C) {
                C.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
                // Announces 10 bytes, sends none and holds the connection until the client closes
                // it.
                C.WaitForClose();
            } },
        { "drip",
            [](const THttpRequest&, THttpConnection& C) {
                // Drips until the client gives up: a limit that never
                // ends it leaves the test hanging, not passing.
                C.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n");
                // One byte every 50 ms keeps the connection busy, so only a limit on the whole
                // transfer, not the read timeout, can end it.
                while (C.Send("d"))
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            } },
        { "endless",
            [](const THttpRequest&, THttpConnection& C) {
                C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                const std::string Chunk(1 << 20, 'e');
                // No length and a close-delimited body: 1 MiB chunks until a send fails, so only a
                // size cap can end it.
                while (C.Send(Chunk)) { }
            } },
    };
    for (const auto& C : Cases) {
        THostServer Hosts;
        TNetRig Rig;
        Hosts.On("bad.invalid", C.Handler);
        // The defaults refuse the refresh: the request ends with 1000.
        TXNetWrapper* W = CgiRequest(Rig, { "bad.invalid" });
        EXPECT_EQ(Rig.Run(W).Code, 1000) << C.Name;
    }
}

// The request's budget runs on the program's clock: once a server's late
// answer has spent it, no other server is asked and no refresh starts, and
// the user hears that the servers cannot be reached.
TEST(NetCgi, NoPostStartsOnceTheBudgetIsSpent)
{
    const struct {
        const char* Name;
        // How far the server's handler moves the clock before answering. At 1000 it equals the
        // budget set below, and reaching the budget exactly already counts as spent.
        UInt64 Taken; // by the first server's answer
        Integer Code;
        size_t NextAsked;
    } Cases[] = {
        { "the clock stands", 0, 0, 1 },
        { "the budget spent", 1000, 1000, 0 },
    };
    // The budget is lowered for both rows and set back to 60000 after the loop.
    SetNetRequestBudgetForTesting(1000);
    for (const auto& C : Cases) {
        // Before the server, whose threads move it; at the system's tick,
        // so what the tests after this one arm meanwhile is not far ahead.
        TManualClock Clock(Now(), TimeSource().TickCount());
        THostServer Hosts;
        TNetRig Rig;
        Hosts.On("late.invalid", [&](const THttpRequest&, THttpConnection& Conn) {
            // The jump happens on the server's thread while the post is being handled, before the
            // 500 reply reaches the client.
            Clock.Advance(C.Taken);
            Conn.Send(TLoopbackHttpServer::Reply(500, "late"));
        });
        Hosts.On("next.invalid", Send(CgiReply(1, ServersXml({ "x.invalid" }))));
        TXNetWrapper* W = CgiRequest(Rig, { "late.invalid", "next.invalid" });
        EXPECT_EQ(Rig.Run(W).Code, C.Code) << C.Name;
        // With the clock standing, the 500 leads on to next.invalid and its list gives code 0;
        // once the budget is spent, neither next.invalid nor any default host gets a request.
        EXPECT_EQ(Hosts.To("next.invalid").size(), C.NextAsked) << C.Name;
        for (const char* D : { "a", "b", "c", "d", "e" })
            EXPECT_TRUE(Hosts.To(std::string(D) + ".content.lumeno.invalid").empty()) << C.Name << ": a refresh";
    }
    SetNetRequestBudgetForTesting(60000);
}

namespace {

// HEAD answers with Length; GET with Get.
THttpHandler HeadThen(const std::string& Length, THttpHandler Get)
{
    // Length and Get are copied into the handler, because it runs on server threads after this
    // function has returned.
    return [Length, Get](const THttpRequest& R, THttpConnection& C) {
        // An empty Length announces no size.
        if (R.Method == "HEAD")
            C.Send("HTTP/1.1 200 OK\r\n" + (Length.empty() ? "" : "Content-Length: " + Length + "\r\n") +
                "Connection: close\r\n\r\n");
        else
            Get(R, C);
    };
}

} // namespace

TEST(NetDownload, FilesEqualWhatCurlFetches)
{
    if (!Testing::HaveTool("curl") || !Testing::HaveTool("md5sum"))
        GTEST_SKIP() << "curl or md5sum is missing";
    Testing::TTempFolder Folder("net-dl");
    // 3 MiB of random bytes, so any byte changed, lost or reordered shows in the digest.
    const Testing::Bytes Noise = Testing::RandomBytes(3 << 20, 7);
    const std::string Body(Noise.begin(), Noise.end());
    // Plain serves the same body at an ordinary URL, for curl to fetch as the reference copy.
    TLoopbackHttpServer Plain(Send(TLoopbackHttpServer::Reply(200, Body)));
    THostServer Hosts;
    Hosts.On("files.invalid", Send(TLoopbackHttpServer::Reply(200, Body)));
    TNetRig Rig;
    // The old contents must be fully replaced; the listing afterwards also shows that no temporary
    // file is left beside the target.
    Testing::WriteFileBytes(Folder / "pack.wft", { 'o', 'l', 'd' });
    TXNetWrapper* W = Rig.Engine->Download(u"pack", u"", 0, 0, u"", Folder.File("pack.wft"),
        UTF8ToString(Hosts.URL("files.invalid", "/pack.wft")), Rig.OnDone());
    ASSERT_TRUE(W);
    const TEnd End = Rig.Run(W);
    EXPECT_EQ(End.Code, 0);
    ASSERT_EQ(Testing::RunTool({ "curl", "-s", "-o", (Folder / "curl.bin").string(), Plain.URL("/pack.wft") }).ExitCode,
        0);
    EXPECT_EQ(Md5(Folder / "pack.wft"), Md5(Folder / "curl.bin"));
    EXPECT_EQ(Listing(Folder.Path()), (std::vector<std::string> { "curl.bin", "pack.wft" }));

    // Into memory: the same bytes.
    TXNetWrapper* M = Rig.Engine->Download(u"mem", u"", 0, 0, u"", u"",
        UTF8ToString(Hosts.URL("files.invalid", "/pack.wft")), Rig.OnDone());
    const TEnd Memory = Rig.Run(M);
    EXPECT_EQ(Memory.Code, 0);
    EXPECT_TRUE(Memory.Content == Body);
}

TEST(NetDownload, HostileRepliesKeepTheOldFile)
{
    SetNetReadTimeoutForTesting(400);
    const std::string Gzip = [] {
        // A gzip bomb: ten megabytes of zeros, sent unasked.
        Testing::TTempFolder F("net-gz");
        Testing::WriteFileBytes(F / "z", Testing::Bytes(10 << 20, 0));
        // -9 compresses as far as gzip can; -k keeps the input and writes z.gz beside it.
        Testing::RunTool({ "gzip", "-9", "-k", (F / "z").string() });
        const auto B = Testing::ReadFileBytes(F / "z.gz");
        return std::string(B.begin(), B.end());
    }();
    const struct {
        const char* Name;
        THttpHandler Handler;
        Integer Code;
        std::string Result; // the target's bytes afterwards
    } Cases[] = {
        { "truncated body", Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"), 30, "old" },
        { "over-long body: the announced bytes", Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n0123456789"), 0,
            "0123" },
        { "gzip bomb taken raw", Send(TLoopbackHttpServer::Reply(200, Gzip, "Content-Encoding: gzip\r\n")), 0, Gzip },
        { "endless body beyond the announced size",
            HeadThen("1000",
                [](const THttpRequest&, THttpConnection& C) {
                    C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                    const std::string Chunk(1 << 16, 'e');
                    while (C.Send(Chunk)) { }
                }),
            30, "old" },
        { "endless body and no size announced",
            HeadThen("",
                [](const THttpRequest&, THttpConnection& C) {
                    C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                    const std::string Chunk(1 << 16, 'e');
                    while (C.Send(Chunk)) { }
                }),
            30, "old" },
        { "a drip above the stall rate that never ends",
            HeadThen("",
                [](const THttpRequest&, THttpConnection& C) {
                    C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                    while (C.Send(std::string(50, 'd')))
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }),
            30, "old" },
        { "a megabyte of header",
            HeadThen("10",
                Send("HTTP/1.1 200 OK\r\nX-Big: " + std::string(1 << 20, 'h') + "\r\nContent-Length: 2\r\n\r\nab")),
            30, "old" },
        { "slow drip",
            HeadThen("1000",
                [](const THttpRequest&, THttpConnection& C) {
                    // Drips until the client gives up (see above).
                    C.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n");
                    while (C.Send("d"))
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }),
            30, "old" },
        { "redirect loop", HeadThen("3", Send(TLoopbackHttpServer::Reply(302, "", "Location: /again\r\n"))), 30,
            "old" },
        { "redirect to file:",
            HeadThen("3", Send(TLoopbackHttpServer::Reply(302, "", "Location: file:///etc/passwd\r\n"))), 30, "old" },
        { "redirect to ftp:",
            HeadThen("3", Send(TLoopbackHttpServer::Reply(302, "", "Location: ftp://127.0.0.1/x\r\n"))), 30, "old" },
        { "HEAD answers 404: the server refused", Send(TLoopbackHttpServer::Reply(404, "no")), 1003, "old" },
    };
    // Each failing row keeps "old" with code 30; only the over-long body (its first 4 announced
    // bytes kept) and the raw gzip succeed, and a 404 to HEAD gives 1003.
    for (const auto& C : Cases) {
        Testing::TTempFolder Folder("net-hostile");
        THostServer Hosts;
        TNetRig Rig;
        Hosts.On("bad.invalid", C.Handler);
        // Small enough that a body with no size ends soon on either bound.
        SetNetMaxRequestBytesForTesting(Int64(64) << 10);
        SetNetTransferTimeFloorForTesting(500);
        Testing::WriteFileBytes(Folder / "target.wft", { 'o', 'l', 'd' });
        TXNetWrapper* W = Rig.Engine->Download(u"t", u"", 0, 0, u"", Folder.File("target.wft"),
            UTF8ToString(Hosts.URL("bad.invalid", "/x.wft")), Rig.OnDone());
        ASSERT_TRUE(W) << C.Name;
        const TEnd End = Rig.Run(W);
        EXPECT_EQ(End.Code, C.Code) << C.Name;
        const auto B = Testing::ReadFileBytes(Folder / "target.wft");
        EXPECT_TRUE(std::string(B.begin(), B.end()) == C.Result) << C.Name;
        // Even a failed download leaves only the target in the folder, with no partial or
        // temporary file.
        EXPECT_EQ(Listing(Folder.Path()), (std::vector<std::string> { "target.wft" }))
            << C.Name << ": no temporary left";
        // For a failed write the status text names the target file.
        if (C.Code == 30)
            EXPECT_NE(End.Status.find("target.wft"), std::string::npos) << C.Name << ": " << End.Status;
    }
}

TEST(NetDownload, MemoryTransfersAreCapped)
{
    THostServer Hosts;
    TNetRig Rig;
    Hosts.On("big.invalid", [](const THttpRequest& R, THttpConnection& C) {
        // HEAD announces no size, so the cap can only be enforced while the body is being read.
        if (R.Method == "HEAD") {
            C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            return;
        }
        C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        const std::string Chunk(1 << 20, 'e');
        while (C.Send(Chunk)) { }
    });
    TXNetWrapper* W =
        Rig.Engine->Download(u"m", u"", 0, 0, u"", u"", UTF8ToString(Hosts.URL("big.invalid", "/x")), Rig.OnDone());
    const TEnd End = Rig.Run(W);
    // A memory reply running past XNetMaxReplyBytes ends with 1000 and keeps no more than that.
    EXPECT_EQ(End.Code, 1000);
    EXPECT_LE(Int64(End.Content.size()), XNetMaxReplyBytes);
}

TEST(NetDownload, MemoryTransfersOfARequestAreCappedTogether)
{
    // Files of a megabyte each into memory, under a lowered cap of the
    // request: what the request keeps never passes it.
    constexpr Int64 MiB = Int64(1) << 20;
    const struct {
        const char* Name;
        Integer Files;
        Int64 Cap;
        Integer Code;
        size_t Fetched; // GET requests the server saw
    } Cases[] = {
        { "within the cap", 2, 2 * MiB, 0, 2 },
        { "the third file would pass it", 3, 5 * MiB / 2, 1000, 3 },
        { "the cap reached: the third is not asked for", 3, 2 * MiB, 1000, 2 },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        THostServer Hosts;
        TNetRig Rig;
        SetNetMaxRequestBytesForTesting(C.Cap);
        Hosts.On("m.invalid", [](const THttpRequest& R, THttpConnection& Conn) {
            const std::string Body(size_t(1) << 20, 'm');
            Conn.Send(R.Method == "HEAD"
                    ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(Body.size()) + "\r\n\r\n"
                    : TLoopbackHttpServer::Reply(200, Body));
        });
        // Kept starts at -1 and becomes the sum of the kept contents only when the done handler
        // runs; Whole counts the files kept whole, at exactly 1 MiB.
        Int64 Kept = -1, Whole = 0;
        TXNetWrapper* W = Rig.Engine->CreateRequest<TXSimpleNetFilerThread>(XNetOption(xnoMemory), u"", u"m",
            [&](TObject* Sender, TXNetWrapper* Done) {
                Kept = 0;
                TXNetFileCollection* Files = Done->Filer()->Files();
                for (Integer I = 0; I < Files->Count(); ++I) {
                    Kept += Files->Items(I)->Content()->Size();
                    Whole += Files->Items(I)->Content()->Size() == MiB;
                }
                Rig.OnDone()(Sender, Done);
            });
        for (Integer I = 0; I < C.Files; ++I)
            W->Filer()->Files()->AddFile(UTF8ToString(Hosts.URL("m.invalid", "/" + std::to_string(I))), u"", u"");
        EXPECT_EQ(Rig.Run(W).Code, C.Code);
        EXPECT_LE(Kept, C.Cap);
        // At a cap of 5/2 MiB with three files: min(3, 2) = 2 files whole, and the third is
        // fetched (3 GETs) but cut off. At a cap of 2 MiB the cap is already reached, so only 2
        // GETs happen.
        EXPECT_EQ(Whole, std::min<Int64>(C.Files, C.Cap / MiB));
        const auto Asked = Hosts.To("m.invalid");
        EXPECT_EQ(size_t(std::count_if(Asked.begin(), Asked.end(),
                      [](const THttpRequest& R) { return R.Method == "GET"; })),
            C.Fetched);
    }
}

TEST(NetDownload, CgiUrlsAreNeverAskedForTheirSize)
{
    THostServer Hosts;
    TNetRig Rig;
    Hosts.On("c.invalid", Send(TLoopbackHttpServer::Reply(200, "body")));
    // Post data and a .cgi path: the file is fetched with one POST carrying "k=1", and no size
    // request comes before it.
    TXNetWrapper* W = Rig.Engine->Download(u"m", u"", 0, 0, u"k=1", u"",
        UTF8ToString(Hosts.URL("c.invalid", "/get.cgi")), Rig.OnDone());
    EXPECT_EQ(Rig.Run(W).Code, 0);
    const auto Requests = Hosts.To("c.invalid");
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Method, "POST");
    EXPECT_EQ(Requests[0].Body, "k=1");
}

TEST(NetDownload, CancelKeepsTheOldFile)
{
    // The same cancel, once into a file and once into memory.
    for (const bool ToDisk : { true, false }) {
        Testing::TTempFolder Folder("net-cancel");
        std::atomic<int> Sent { 0 }; // before the server, whose threads use it
        THostServer Hosts;
        TNetRig Rig;
        Hosts.On("slow.invalid", HeadThen("60000000", [&](const THttpRequest&, THttpConnection& C) {
            C.Send("HTTP/1.1 200 OK\r\nContent-Length: 60000000\r\n\r\n");
            const std::string Chunk(4096, 's');
            while (C.Send(Chunk)) {
                ++Sent;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }));
        Testing::WriteFileBytes(Folder / "t.wft", { 'o', 'l', 'd' });
        const size_t Before = Rig.Ends.size();
        TXNetWrapper* W = Rig.Engine->Download(u"c", u"", 0, 0, u"", ToDisk ? Folder.File("t.wft") : String(),
            UTF8ToString(Hosts.URL("slow.invalid", "/t")), Rig.OnDone());
        ASSERT_TRUE(W);
        // Waits until more than three chunks have gone out, or the request has already ended, so
        // the cancel lands mid-transfer.
        Rig.PumpUntil([&] { return Sent.load() > 3 || Rig.Ends.size() > Before; });
        // xncCancel is the command the dialog's cancel sends.
        W->IntCommand(nullptr, 0, xhtCustom, u"", xncCancel, u"");
        const TEnd End = Rig.WaitEnd(Before);
        // A cancelled file download ends with 30, a cancelled memory download with 1; in both the
        // folder holds only the untouched old file.
        EXPECT_EQ(End.Code, ToDisk ? 30 : 1);
        EXPECT_EQ(Listing(Folder.Path()), (std::vector<std::string> { "t.wft" }));
        const auto B = Testing::ReadFileBytes(Folder / "t.wft");
        EXPECT_EQ(std::string(B.begin(), B.end()), "old");
    }
}

// A server that takes the request and never answers: a cancel from the
// dialog ends the request at once, as cancelled, not when the wait for
// the reply would give up.
TEST(NetEngine, ACancelEndsARequestThatNoReplyComesTo)
{
    std::atomic<int> Reached { 0 };
    THostServer Hosts;
    TNetRig Rig;
    // An hour of read timeout, so only the cancel can end the request within the test.
    SetNetReadTimeoutForTesting(3600000);
    Hosts.On("stall.invalid", [&](const THttpRequest&, THttpConnection& C) {
        ++Reached;
        // Queues an empty call onto the main thread, so its loop wakes and checks Reached again.
        TThread::Queue(nullptr, [] {});
        C.WaitForClose();
    });
    TXNetWrapper* W = CgiRequest(Rig, { "stall.invalid" });
    const size_t Before = Rig.Ends.size();
    W->StartRequest();
    Rig.PumpUntil([&] { return Reached.load() > 0; });
    W->IntCommand(nullptr, 0, xhtCustom, u"", xncCancel, u"");
    const TEnd End = Rig.WaitEnd(Before);
    EXPECT_EQ(End.Code, 1);
    // Exactly one connection: the cancel did not lead to another attempt.
    EXPECT_EQ(Reached.load(), 1);
}

TEST(NetEngine, CountsRunningRequestsAndFreesFinishedOnes)
{
    // The two run at once: the replies wait until both have started (on one
    // busy core the first could else end before the second starts, and two
    // requests one after the other rightly activate twice).
    std::atomic<bool> BothRunning { false };
    THostServer Hosts;
    TNetRig Rig;
    Hosts.On("a.invalid", [&](const THttpRequest&, THttpConnection& C) {
        // Each reply holds until both requests are running at once.
        Testing::WaitUntil([&] { return BothRunning.load(); });
        C.Send(TLoopbackHttpServer::Reply(200, "a"));
    });
    int Activated = 0, Deactivated = 0;
    Rig.Engine->OnActivate = [&](TObject*) { ++Activated; };
    Rig.Engine->OnDeactivate = [&](TObject*) { ++Deactivated; };
    Rig.Engine->Download(u"1", u"", 0, 0, u"", u"", UTF8ToString(Hosts.URL("a.invalid", "/1")), Rig.OnDone());
    Rig.Engine->Download(u"2", u"", 0, 0, u"", u"", UTF8ToString(Hosts.URL("a.invalid", "/2")), Rig.OnDone());
    // A running count of 2 proves the two requests overlap before any reply is let through.
    Rig.PumpUntil([&] { return Rig.Engine->RunningCount() == 2; });
    BothRunning = true;
    Rig.PumpUntil([&] { return Rig.Ends.size() == 2 && Rig.Engine->WrapperCount() == 0; });
    // Activate fires when the first request starts running and Deactivate when the last one ends,
    // not once per request.
    EXPECT_EQ(Activated, 1);
    EXPECT_EQ(Deactivated, 1);
    EXPECT_EQ(Rig.Engine->RunningCount(), 0);
}

TEST(NetEngine, FreedMidRequestCancelsAndJoins)
{
    std::atomic<bool> Started { false }; // before the server, whose threads use it
    THostServer Hosts;
    TNetRig Rig;
    Hosts.On("endless.invalid", [&](const THttpRequest&, THttpConnection& C) {
        C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        Started = true;
        const std::string Chunk(4096, 'e');
        while (C.Send(Chunk))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    Rig.Engine->Download(u"e", u"", 0, 0, u"", u"", UTF8ToString(Hosts.URL("endless.invalid", "/cgi")), Rig.OnDone());
    Rig.PumpUntil([&] { return Started.load(); });
    // Freeing the engine while the server is still streaming must cancel the transfer and wait for
    // its thread, and no done handler may run afterwards.
    Rig.Engine.reset();
    EXPECT_TRUE(Rig.Ends.empty()) << "a request of a freed engine reports nothing";
}

TEST(NetEngine, AHandlerMayFreeTheEngineInsideASynchronizedCall)
{
    THostServer Hosts;
    TNetRig Rig;
    Hosts.On("list.invalid", Send(CgiReply(1, ServersXml({ "x.invalid" }))));
    TXNetWrapper* W = CgiRequest(Rig, { "list.invalid" }, XNetOption(xnoDownloadList));
    bool Called = false;
    // The handler runs on the main thread inside a synchronized call, so freeing the engine there
    // must not touch the engine after the call returns.
    W->OnListLoaded = [&](TObject*, TXNetWrapper*) {
        Called = true;
        Rig.Engine.reset(); // as a program that exits from a dialog run here
    };
    W->StartRequest();
    Rig.PumpUntil([&] { return Called; });
    // The engine is gone, and no end was recorded for the request it owned.
    EXPECT_FALSE(Rig.Engine);
    EXPECT_TRUE(Rig.Ends.empty());
}

TEST(NetEngine, AnEndReportWaitingBehindAModalOneMayLoseItsRequest)
{
    // The first request's end report runs a modal loop, as the table of
    // contents does; the second request ends meanwhile, so its thread waits
    // in its own end report when a step of that loop frees something.
    const struct {
        const char* Name;
        // What the modal step frees while the second request's end report is waiting.
        std::function<void(TNetRig&, TXNetWrapper* First, TXNetWrapper* Second)> Free;
        // The ends recorded, in order, when the report has returned.
        std::vector<std::string> Ends;
    } Cases[] = {
        { "the waiting request", [](TNetRig&, TXNetWrapper*, TXNetWrapper* Second) { Second->Free(); }, { "first" } },
        { "the engine", [](TNetRig& Rig, TXNetWrapper*, TXNetWrapper*) { Rig.Engine.reset(); }, { "first" } },
        { "the request in its report", [](TNetRig&, TXNetWrapper* First, TXNetWrapper*) { First->Free(); },
            { "first", "second 0" } },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The second server's reply waits on this promise until the first request's modal step
        // releases it.
        std::promise<void> Release; // before the server, whose threads wait on it
        const std::shared_future<void> Released = Release.get_future().share();
        THostServer Hosts;
        struct TReleaseOnExit {
            std::promise<void>& P;
            bool Done = false;
            void operator()()
            {
                // The exchange makes set_value run once only. Unblock is declared after Hosts and
                // so destroyed before it, and its destructor releases a server thread still
                // waiting when a failed ASSERT leaves the loop early.
                if (!std::exchange(Done, true))
                    P.set_value();
            }
            ~TReleaseOnExit() { (*this)(); }
        } Unblock { Release };
        Hosts.On("first.invalid", Send(TLoopbackHttpServer::Reply(200, "first")));
        Hosts.On("second.invalid", [Released](const THttpRequest&, THttpConnection& Conn) {
            Released.wait();
            Conn.Send(TLoopbackHttpServer::Reply(200, "second"));
        });
        TNetRig Rig;
        int Active = 0;
        Rig.Engine->OnActivate = [&](TObject*) { ++Active; };
        Rig.Engine->OnDeactivate = [&](TObject*) { --Active; };
        std::vector<std::string> Ends;
        TOwnedPtr<TForm> Box(New<TForm>(nullptr));
        Testing::TModalScript Player;
        TXNetWrapper* First = nullptr;
        bool ReportDone = false;
        TXNetWrapper* Second =
            Rig.Engine->Download(u"second", u"", 0, 0, u"", u"", UTF8ToString(Hosts.URL("second.invalid", "/s")),
                [&](TObject*, TXNetWrapper* W) { Ends.push_back("second " + std::to_string(W->ResultCode)); });
        ASSERT_TRUE(Second);
        // The second request is started first, and its start report has run before the first
        // request begins.
        Rig.PumpUntil([&] { return Rig.Engine->RunningCount() == 1; }); // its start report has run
        First = Rig.Engine->Download(u"first", u"", 0, 0, u"", u"", UTF8ToString(Hosts.URL("first.invalid", "/f")),
            [&](TObject*, TXNetWrapper*) {
                Ends.push_back("first");
                // The step runs inside the modal loop. It releases the second reply, waits until
                // its end report is handed to the main thread, frees what the row names and then
                // closes the box.
                Player.Start({ [&] {
                    Unblock();
                    while (!SynchronizePending())
                        std::this_thread::yield(); // until the second end report is handed over
                    C.Free(Rig, First, Second);
                    Box->SetModalResult(mrCancel);
                } });
                Box->ShowModal();
                ReportDone = true; // the wrapper may be gone: nothing of it is touched
            });
        ASSERT_TRUE(First);
        Rig.PumpUntil([&] { return ReportDone && (!Rig.Engine || Rig.Engine->WrapperCount() == 0); });
        // Only when the first request is freed does the second request's waiting report still run,
        // with code 0; freeing the second request or the engine drops that report.
        EXPECT_EQ(Ends, C.Ends);
        if (Rig.Engine) {
            EXPECT_EQ(Rig.Engine->RunningCount(), 0);
            // Each Activate is matched by a Deactivate, so Active is back to 0.
            EXPECT_EQ(Active, 0) << "the engine told of its end as of its start";
        }
    }
}

TEST(NetEngine, AListWithoutFilesEndsQuietly)
{
    THostServer Hosts;
    TNetRig Rig;
    Hosts.On("list.invalid", Send(CgiReply(1, ServersXml({ "x.invalid" }))));
    TXNetWrapper* W = CgiRequest(Rig, { "list.invalid" }, XNetOption(xnoDownloadList));
    int Lists = 0;
    W->OnListLoaded = [&](TObject*, TXNetWrapper*) { ++Lists; };
    const TEnd End = Rig.Run(W);
    EXPECT_EQ(Lists, 1);
    // A list loaded with no files to fetch ends with -1 and no status text, after OnListLoaded has
    // run once.
    EXPECT_EQ(End.Code, -1);
    EXPECT_EQ(End.Status, "");
}

TEST(NetCgi, TheTimeStampCheckComesFirst)
{
    // The check's payload lists stamps; a request goes on only when one is
    // at or after the filer's stamp ("yyyy.mm.dd hh:nn").
    const struct {
        const char* Name;
        std::string Stamps;
        Integer Code;
        size_t Posts;
    } Cases[] = {
        { "a newer stamp", "2024.01.01 10:00\r\n2024.03.05 12:30\r\n", 0, 2 },
        { "the same stamp", "2024.03.05 12:30", 0, 2 },
        { "only older stamps: quiet end", "2023.12.31 23:59\n2024.03.05 12:29", -1, 1 },
        { "an empty list: quiet end", "", -1, 1 },
    };
    for (const auto& C : Cases) {
        THostServer Hosts;
        TNetRig Rig;
        // The check post is told apart by "check=1" in its body; any other post gets a server
        // list.
        Hosts.On("check.invalid", [&](const THttpRequest& R, THttpConnection& Conn) {
            Conn.Send(R.Body.find("check=1") != std::string::npos ? CgiReply(1, C.Stamps)
                                                                  : CgiReply(1, ServersXml({ "new.invalid" })));
        });
        TXNetWrapper* W = CgiRequest(Rig, { "check.invalid" }, XNetOption(xnoCheck));
        W->Filer()->CheckParams()->SetText(u"check=1");
        // The filer's stamp is 2024.03.05 12:30. A listed 12:30 passes and 12:29 does not, so "at
        // or after" is the rule; a pass makes two posts (check and request), a failure only the
        // check.
        W->Filer()->TimeStamp = EncodeDateTime(2024, 3, 5, 12, 30, 0, 0);
        const TEnd End = Rig.Run(W);
        EXPECT_EQ(End.Code, C.Code) << C.Name;
        EXPECT_EQ(Hosts.To("check.invalid").size(), C.Posts) << C.Name;
    }
    // Month, day, hour and minute are padded to two digits: 7:04 gives "07:04".
    EXPECT_EQ(U8(NetTimeStampText(EncodeDateTime(2024, 3, 5, 7, 4, 0, 0))), "2024.03.05 07:04");
}

TEST(NetEngine, TheConnectivityCheckTriesEveryHost)
{
    for (const bool LastAnswers : { true, false }) {
        THostServer Hosts;
        // The five earlier hosts refuse connections, so the result depends only on whether the
        // sixth answers, and it is reached in both rows.
        for (const char* H : { "a", "b", "c", "d", "e" })
            Hosts.Closed(std::string(H) + ".check.lumeno.invalid");
        if (LastAnswers)
            Hosts.On("f.check.lumeno.invalid", Send(TLoopbackHttpServer::Reply(200, "")));
        else
            Hosts.Closed("f.check.lumeno.invalid");
        EXPECT_EQ(CheckInternetConnection(GetProxySettings()), LastAnswers);
        EXPECT_EQ(Hosts.To("f.check.lumeno.invalid").size(), LastAnswers ? 1u : 0u);
    }
}

namespace {

// A dialog without a form that records what the thread shows.
class TRecordingDialog : public TXCustomNetDialog {
    X_CLASS_TEMPLATE(TRecordingDialog, TXCustomNetDialog, u"TNetRecordingDialog")
public:
    // Every status text shown, in order; the last one is the summary.
    std::vector<std::string> Status;
    std::vector<bool> Marquee;
    std::vector<std::string> Started;
    std::vector<std::string> Written;
    // Reports itself as visible, so the thread sends its texts here.
    bool IsVisible() override { return true; }
    void FileDone(const String& File) override { Written.push_back(U8(File)); }
    void SetStatusText(const String& Text) override { Status.push_back(U8(Text)); }
    void SetMarquee(bool On) override { Marquee.push_back(On); }
    void FileStarted(const String& File) override { Started.push_back(U8(File)); }
};

} // namespace

TEST(NetDownload, ProgressTextsWithAndWithoutAKnownSize)
{
    const std::string Body(3 << 20, 'k');
    const struct {
        const char* Name;
        THttpHandler Handler;
        const char* Text; // in the last progress before the summary
        bool Marquee;
    } Cases[] = {
        { "HEAD and GET announce the size", Send(TLoopbackHttpServer::Reply(200, Body)), " of 3.00 MB", false },
        { "no length before or during the transfer",
            [&](const THttpRequest& R, THttpConnection& C) {
                C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                if (R.Method == "GET")
                    for (int I = 0; I < 3; ++I) {
                        // A third of the body at a time with pauses, and no length in any reply,
                        // so the dialog cannot show a total.
                        C.Send(Body.substr(0, Body.size() / 3));
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
            },
            " received", true },
    };
    for (const auto& C : Cases) {
        Testing::TTempFolder Folder("net-progress");
        THostServer Hosts;
        TNetRig Rig;
        Hosts.On("p.invalid", C.Handler);
        TXNetWrapper* W = Rig.Engine->CreateRequest<TXSimpleNetFilerThread>(0, u"", u"p", Rig.OnDone());
        W->Filer()->Files()->AddFile(UTF8ToString(Hosts.URL("p.invalid", "/p.bin")), Folder.File("p.bin"), u"");
        // W is the dialog's owner component.
        auto* D = New<TRecordingDialog>(static_cast<TComponent*>(W));
        W->SetDialog(D);
        W->StartRequest();
        Rig.PumpUntil([&] { return !Rig.Ends.empty(); });
        EXPECT_EQ(Rig.Ends[0].Code, 0) << C.Name;
        ASSERT_GE(D->Status.size(), 2u) << C.Name;
        // The second to last text is the last progress line, because the last is the summary
        // containing " in ".
        const std::string& Last = D->Status[D->Status.size() - 2];
        EXPECT_NE(Last.find(C.Text), std::string::npos) << C.Name << ": " << Last;
        EXPECT_EQ(D->Marquee[D->Marquee.size() - 2], C.Marquee) << C.Name;
        EXPECT_NE(D->Status.back().find(" in "), std::string::npos) << C.Name << ": the summary";
        EXPECT_EQ(D->Started, std::vector<std::string> { U8(Folder.File("p.bin")) }) << C.Name;
    }
}

TEST(NetEngine, TheUserChoosesWhereAFileGoes)
{
    // A stand-in for the desktop's chooser: prints the answer it is given
    // and exits with the code it is given (1: cancelled).
    Testing::TTempFolder Folder("net-choose");
    const auto Stub = Folder / "chooser";
    // The script prints STUB_ANSWER as the chosen path and exits with STUB_CODE.
    std::ofstream(Stub) << "#!/bin/sh\nprintf '%s\\n' \"$STUB_ANSWER\"\nexit \"$STUB_CODE\"\n";
    fs::permissions(Stub, fs::perms::owner_all);
    TCommonChooser::ChooserProgram() = Stub.string();
    struct TRestore {
        // Sets the chooser program back to its default name when the test ends, however it ends.
        ~TRestore() { TCommonChooser::ChooserProgram() = "zenity"; }
    } Restore;
    // The desktop's chooser runs only with a display to show on.
    Testing::TScopedEnv Display("DISPLAY", ":stub");
    THostServer Hosts;
    Hosts.On("f.invalid", Send(TLoopbackHttpServer::Reply(200, "chosen")));
    TNetRig Rig;
    const String URL = UTF8ToString(Hosts.URL("f.invalid", "/f.bin"));
    {
        Testing::TScopedEnv A("STUB_ANSWER", ""), C("STUB_CODE", "1");
        // Code 1 means the choice was cancelled: Download makes no request and returns nullptr.
        EXPECT_EQ(Rig.Engine->Download(u"f", u"", xndAskFileName, 0, u"", Folder.File("f.bin"), URL, Rig.OnDone()),
            nullptr);
        TOwnedPtr<TXNetFileCollection> Files(New<TXNetFileCollection>(static_cast<TPersistent*>(nullptr)));
        // DownloadFiles behaves the same when its only file asks for a name and the choice is
        // cancelled.
        Files->AddFile(URL, Folder.File("f.bin"), u"")->AskFileName = true;
        EXPECT_EQ(Rig.Engine->DownloadFiles(u"f", u"", 0, 0, Files.get(), Rig.OnDone()), nullptr)
            << "the only file's choice was cancelled: no request";
        EXPECT_EQ(Rig.Engine->WrapperCount(), 0);
    }
    {
        Testing::TScopedEnv A("STUB_ANSWER", (Folder / "picked.bin").string()), C("STUB_CODE", "0");
        TXNetWrapper* W =
            Rig.Engine->Download(u"f", u"", xndAskFileName, 0, u"", Folder.File("f.bin"), URL, Rig.OnDone());
        ASSERT_TRUE(W);
        EXPECT_EQ(Rig.Run(W).Code, 0);
        const auto B = Testing::ReadFileBytes(Folder / "picked.bin");
        EXPECT_EQ(std::string(B.begin(), B.end()), "chosen");
        // The file goes to the chosen path, and the suggested name is never written.
        EXPECT_FALSE(fs::exists(Folder / "f.bin"));
    }
}

TEST(NetDownload, SeveralFilesSomeSkippedSomeReported)
{
    Testing::TTempFolder Folder("net-several");
    THostServer Hosts;
    TNetRig Rig;
    Hosts.On("m.invalid", [](const THttpRequest& R, THttpConnection& C) {
        // gone.bin is 404 to HEAD and GET alike, nolength.bin never gives a length, and any other
        // target gets a sized reply.
        if (R.Target == "/gone.bin") {
            C.Send(TLoopbackHttpServer::Reply(404, "gone"));
        } else if (R.Target == "/nolength.bin") {
            C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            if (R.Method == "GET")
                C.Send("no length");
        } else {
            C.Send(TLoopbackHttpServer::Reply(200, "sized " + R.Target));
        }
    });
    TXNetWrapper* W = Rig.Engine->CreateRequest<TXSimpleNetFilerThread>(0, u"", u"m", Rig.OnDone());
    TXNetFileCollection* Files = W->Filer()->Files();
    for (const char* Name : { "sized.bin", "gone.bin", "nolength.bin" }) {
        TXNetFileItem* Item =
            Files->AddFile(UTF8ToString(Hosts.URL("m.invalid", std::string("/") + Name)), Folder.File(Name), u"");
        // The two files without a usable size are marked to be reported; sized.bin is not.
        Item->Report = std::string(Name) != "sized.bin";
    }
    auto* D = New<TRecordingDialog>(static_cast<TComponent*>(W));
    W->SetDialog(D);
    W->StartRequest();
    Rig.PumpUntil([&] { return !Rig.Ends.empty(); });
    EXPECT_EQ(Rig.Ends[0].Code, 0);
    // gone.bin fails its size request and is never created, yet the request still ends with 0.
    EXPECT_EQ(Listing(Folder.Path()), (std::vector<std::string> { "nolength.bin", "sized.bin" }))
        << "the file whose size pass failed is skipped";
    // Only nolength.bin is reported written: gone.bin failed, and sized.bin was not marked.
    EXPECT_EQ(D->Written, std::vector<std::string> { U8(Folder.File("nolength.bin")) })
        << "several files, some of unknown size: the reported ones are told";
    const auto B = Testing::ReadFileBytes(Folder / "nolength.bin");
    EXPECT_EQ(std::string(B.begin(), B.end()), "no length");
}
