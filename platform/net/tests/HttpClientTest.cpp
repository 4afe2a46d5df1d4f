/*
 * Runs THttpClient against in-process loopback HTTP servers whose handlers script each reply. Each
 * test then checks three things: what reached the destination stream, which exception ended the
 * request, and what the server recorded of the request. Outcome folds every ending into one
 * comparable string, so table-driven cases can list an expected ending beside each scripted reply.
 * Body turns a memory stream into a std::string for comparison. The tests cover body delivery with
 * work events, HEAD lengths, form posting, redirects, hostile or stalled replies under a byte cap
 * and read timeout, handler-driven cancellation, loopback-only connections and proxy selection.
 */
#include "platform/net/HttpClient.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/testing/HttpServer.h"
#include "platform/rtl/testing/Testing.h"
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using Testing::THttpConnection;
using Testing::THttpHandler;
using Testing::THttpRequest;
using Testing::TLoopbackHttpServer;

namespace {

// Copies the stream's bytes into a std::string so bodies compare with EXPECT_EQ; an empty stream
// gives an empty string, which is what several cases expect.
std::string Body(TMemoryStream& S)
{
    auto B = Testing::StreamBytes(&S);
    return std::string(B.begin(), B.end());
}

// What a request ended with: "ok", or the exception's class and code.
std::string Outcome(const std::function<void()>& Request)
{
    // The specific handlers come before the Exception handler, so each known class gets its own
    // label. For example, a refused connection reads "socket " plus ECONNREFUSED, and a 404 reads
    // "protocol 404".
    try {
        Request();
        return "ok";
    } catch (const EHttpSocketError& E) {
        return "socket " + std::to_string(E.ErrorCode);
    } catch (const EHttpProtocolError& E) {
        return "protocol " + std::to_string(E.ResponseCode);
    } catch (const EHttpLimitError&) {
        return "limit";
    } catch (const Exception& E) {
        return "other " + Testing::U8(E.Message());
    }
}

// Sends Reply, then (for a drip) the rest a byte at a time.
THttpHandler Send(std::string Reply)
{
    // Reply is captured by value, so the handler stays valid after Send returns, and every
    // connection to the server gets the same bytes.
    return [Reply](const THttpRequest&, THttpConnection& C) { C.Send(Reply); };
}

} // namespace

TEST(HttpClient, GetDeliversTheBodyWithWorkEvents)
{
    // Its length, 300000, is the Max that OnWorkBegin must report, hence "begin 300000" below.
    std::string Payload(300000, 'x');
    TLoopbackHttpServer Server(Send(TLoopbackHttpServer::Reply(200, Payload, "Content-Type: text/plain\r\n")));
    THttpClient Client;
    std::vector<std::string> Events;
    Int64 Last = 0;
    // Rising stays true only while each reported position is strictly above the previous one.
    // Because Last starts at 0, the first Pos must already be positive.
    bool Rising = true;
    Client.OnWorkBegin = [&](THttpWorkMode, Int64 Max) { Events.push_back("begin " + std::to_string(Max)); };
    Client.OnWork = [&](THttpWorkMode, Int64 Pos) {
        Rising = Rising && Pos > Last;
        Last = Pos;
    };
    Client.OnWorkEnd = [&](THttpWorkMode) { Events.push_back("end"); };
    TMemoryStream Dest;
    Client.Get(UTF8ToString(Server.URL("/a?b=1")), &Dest);
    EXPECT_EQ(Body(Dest), Payload);
    // OnWork calls are not recorded in Events, so this demands exactly one begin and one end
    // around the whole transfer.
    EXPECT_EQ(Events, (std::vector<std::string> { "begin 300000", "end" }));
    EXPECT_TRUE(Rising);
    EXPECT_EQ(Last, 300000);
    EXPECT_EQ(Client.ResponseCode(), 200);
    EXPECT_EQ(Testing::U8(Client.ContentType()), "text/plain");
    // The query string must reach the server unchanged as part of the request target.
    EXPECT_EQ(Server.Requests().at(0).Target, "/a?b=1");
    // Bodies are taken as sent: nothing asks for a compressed one.
    EXPECT_EQ(Server.Requests().at(0).Headers.count("accept-encoding"), 0u);
}

TEST(HttpClient, HeadGivesTheLengthOrMinusOne)
{
    // One reply announces Content-Length 12345; the other announces none and ends by closing the
    // connection, which must read back as -1.
    struct {
        std::string Reply;
        Int64 Length;
    } Cases[] = {
        { "HTTP/1.1 200 OK\r\nContent-Length: 12345\r\nConnection: close\r\n\r\n", 12345 },
        { "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", -1 },
    };
    for (const auto& C : Cases) {
        TLoopbackHttpServer Server(Send(C.Reply));
        THttpClient Client;
        Client.Head(UTF8ToString(Server.URL()));
        // Streaming C.Reply into the failure message identifies which case failed.
        EXPECT_EQ(Client.ContentLength(), C.Length) << C.Reply;
        EXPECT_EQ(Server.Requests().at(0).Method, "HEAD");
    }
}

TEST(HttpClient, PostedFieldsReadBackWithPythonsParser)
{
    // A machine without python3 skips this test rather than failing it.
    if (!Testing::HaveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TLoopbackHttpServer Server(Send(TLoopbackHttpServer::Reply(200, "done")));
    TStringList Fields;
    // The values hold '=' and '&', an empty value, a space and a tab, and non-ASCII characters, so
    // the encoder must escape every one of them for the parser to recover each name=value pair
    // exactly.
    Fields.Add(u"app=kxr");
    Fields.Add(u"q=a=b&c");
    Fields.Add(u"blank=");
    Fields.Add(u"space=two words\ttab");
    Fields.Add(u"utf=\u00e9\u4e2d\u0416");
    THttpClient Client;
    Client.Referer = u"XNet Client 1.0";
    Client.UserAgent = u"Agent/1";
    TMemoryStream Reply;
    Client.Post(UTF8ToString(Server.URL("/cgi")), &Fields, &Reply);
    EXPECT_EQ(Body(Reply), "done");
    auto Request = Server.Requests().at(0);
    EXPECT_EQ(Request.Method, "POST");
    EXPECT_EQ(Request.Headers["referer"], "XNet Client 1.0");
    EXPECT_EQ(Request.Headers["user-agent"], "Agent/1");
    EXPECT_EQ(Request.Headers["content-type"], "application/x-www-form-urlencoded");
    // The request body goes to python3 on stdin. keep_blank_values keeps "blank=", which parse_qsl
    // would otherwise drop, and one printed line per pair makes the expected string list the
    // fields in order.
    auto Parsed = Testing::RunTool({ "python3", "-c",
                                       "import sys, urllib.parse\n"
                                       "for k, v in urllib.parse.parse_qsl(sys.stdin.read(), keep_blank_values=True):\n"
                                       "    print(k + '=' + v)\n" },
        {}, Request.Body);
    EXPECT_EQ(Parsed.Output, "app=kxr\nq=a=b&c\nblank=\nspace=two words\ttab\nutf=\u00e9\u4e2d\u0416\n");
}

TEST(HttpClient, RedirectsAreOfferedAndBounded)
{
    // /loop redirects to itself; /moved to /final; /ftp and /file to schemes
    // nobody opens.
    TLoopbackHttpServer* Self = nullptr;
    // The redirect handler sends 302 with a Location header for four paths and a plain 200 "final"
    // for everything else.
    TLoopbackHttpServer Server([&](const THttpRequest& R, THttpConnection& C) {
        auto To = [&](const std::string& Where) {
            C.Send(TLoopbackHttpServer::Reply(302, "moved", "Location: " + Where + "\r\n"));
        };
        if (R.Target == "/loop")
            To(Self->URL("/loop"));
        else if (R.Target == "/moved")
            To("/final");
        else if (R.Target == "/ftp")
            To("ftp://127.0.0.1/x");
        else if (R.Target == "/file")
            To("file:///etc/passwd");
        else
            C.Send(TLoopbackHttpServer::Reply(200, "final"));
    });
    // Self is set after construction because the handler needs the server's own URL. The handler
    // reads it only when a /loop request arrives, which can only happen after this line.
    Self = &Server;
    // Without Follow a 302 ends as a protocol error. With Refuse, OnRedirect throws and its
    // message surfaces unchanged as "other refused". /loop must end as "limit", and ftp or file
    // targets end as a socket error with EPROTONOSUPPORT.
    struct {
        const char* Path;
        bool Follow;
        bool Refuse; // a handler that raises
        std::string Outcome;
        std::string Body;
    } Cases[] = {
        { "/moved", false, false, "protocol 302", "" },
        { "/moved", true, false, "ok", "final" },
        { "/moved", true, true, "other refused", "" },
        { "/loop", true, false, "limit", "" },
        { "/ftp", true, false, "socket " + std::to_string(EPROTONOSUPPORT), "" },
        { "/file", true, false, "socket " + std::to_string(EPROTONOSUPPORT), "" },
    };
    for (const auto& C : Cases) {
        THttpClient Client;
        Client.HandleRedirects = C.Follow;
        std::vector<std::string> Offered;
        if (C.Refuse)
            Client.OnRedirect = [](const String&, bool&) { throw Exception(u"refused"); };
        else
            Client.OnRedirect = [&](const String& To, bool&) { Offered.push_back(Testing::U8(To)); };
        TMemoryStream Dest;
        EXPECT_EQ(Outcome([&] { Client.Get(UTF8ToString(Server.URL(C.Path)), &Dest); }), C.Outcome) << C.Path;
        // A redirect's own body never reaches the caller.
        EXPECT_EQ(Body(Dest), C.Body) << C.Path;
        if (std::string(C.Path) == "/loop" && C.Follow)
            EXPECT_EQ(Offered.size(), 10u);
        if (std::string(C.Path) == "/moved" && C.Follow && !C.Refuse)
            EXPECT_EQ(Offered, (std::vector<std::string> { Server.URL("/final") }));
    }
}

TEST(HttpClient, HostileRepliesEndWithAnErrorAndBoundedBodies)
{
    // The length is given explicitly because the literal holds NUL bytes, which would otherwise
    // end the std::string at the first zero.
    const std::string
        Gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x01\x00\x00\xff\xff\x00\x00\x00\x00\x00\x00\x00\x00", 23);
    // MaxDelivered is an upper bound on the bytes that may reach Dest before the request ends.
    struct {
        const char* Name;
        THttpHandler Handler;
        std::string Outcome;
        size_t MaxDelivered;
    } Cases[] = {
        { "not found", Send(TLoopbackHttpServer::Reply(404, "missing")), "protocol 404", 0 },
        { "negative length", Send("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc"), "socket 0", 0 },
        { "truncated", Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"), "socket 0", 10 },
        { "announced beyond the cap", Send(TLoopbackHttpServer::Reply(200, std::string(2 << 20, 'a'))), "limit", 0 },
        { "endless",
            [](const THttpRequest&, THttpConnection& C) {
                // After the header this handler keeps sending 64 KiB chunks until a send fails,
                // that is, until the client closes; only the byte cap can stop it.
                C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                std::string Chunk(65536, 'e');
                while (C.Send(Chunk)) { }
            },
            "limit", 1 << 20 },
        { "gzip sent unasked", Send(TLoopbackHttpServer::Reply(200, Gzip, "Content-Encoding: gzip\r\n")), "ok",
            Gzip.size() },
        { "a megabyte of header", Send("HTTP/1.1 200 OK\r\nX-Big: " + std::string(1 << 20, 'h') + "\r\n\r\n"),
            "socket 0", 0 },
        { "stall",
            [](const THttpRequest&, THttpConnection& C) {
                C.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
                // Ten bytes are announced but none are sent; the connection stays open until the
                // client closes it, so only the read timeout ends the request.
                C.WaitForClose();
            },
            "socket " + std::to_string(ETIMEDOUT), 0 },
        { "drip",
            [](const THttpRequest&, THttpConnection& C) {
                // 1200 single bytes at 50 ms each would take 60 seconds, far longer than the 400
                // ms read timeout. At most 999 of the 1000 announced bytes may arrive.
                C.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
                // Until the client gives up: the whole body would take
                // most of a minute, so however slow the machine, only the
                // limit ends the transfer.
                for (int I = 0; I < 1200 && C.Send("d"); ++I)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            },
            "socket " + std::to_string(ETIMEDOUT), 999 },
    };
    for (auto& C : Cases) {
        TLoopbackHttpServer Server(C.Handler);
        THttpClient Client;
        // The cap is 1048576 bytes. The "announced beyond the cap" case declares 2 << 20 = 2097152
        // bytes and so must be refused before delivering any byte.
        Client.MaxContentBytes = 1 << 20;
        // A slow peer stands in for a dead one: the limit is short where
        // the case is about it, and the default elsewhere, so that a busy
        // machine cannot turn a slow reply into a timeout.
        const bool TimesOut = C.Outcome == "socket " + std::to_string(ETIMEDOUT);
        // Only the cases expecting ETIMEDOUT get the 400 ms limit.
        if (TimesOut)
            Client.ReadTimeout = 400;
        TMemoryStream Dest;
        EXPECT_EQ(Outcome([&] { Client.Get(UTF8ToString(Server.URL()), &Dest); }), C.Outcome) << C.Name;
        EXPECT_LE(static_cast<size_t>(Dest.Size()), C.MaxDelivered) << C.Name;
        // A gzip-encoded body must arrive exactly as sent, because the client asked for no
        // encoding and decodes none.
        if (std::string(C.Name) == "gzip sent unasked")
            EXPECT_EQ(Body(Dest), Gzip);
    }
}

TEST(HttpClient, HandlersStopATransfer)
{
    // This server streams an endless body, so each block below ends only through what its OnWork
    // handler does.
    TLoopbackHttpServer Server([](const THttpRequest&, THttpConnection& C) {
        C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        std::string Chunk(65536, 'e');
        while (C.Send(Chunk)) { }
    });
    {
        // What a handler raises reaches the caller as it was.
        THttpClient Client;
        Client.OnWork = [](THttpWorkMode, Int64 Pos) {
            if (Pos > 100000)
                throw EAbort(u"cancelled");
        };
        // EAbort is not turned into a socket error; it arrives as the Exception it was, with its
        // message.
        EXPECT_EQ(Outcome([&] { Client.Get(UTF8ToString(Server.URL()), nullptr); }), "other cancelled");
    }
    {
        THttpClient Client;
        Client.OnWork = [&](THttpWorkMode, Int64 Pos) {
            // Calling Disconnect from inside OnWork ends the Get with ECONNABORTED and leaves the
            // client not connected.
            if (Pos > 100000)
                Client.Disconnect();
        };
        EXPECT_EQ(Outcome([&] { Client.Get(UTF8ToString(Server.URL()), nullptr); }),
            "socket " + std::to_string(ECONNABORTED));
        EXPECT_FALSE(Client.Connected());
    }
}

TEST(HttpClient, ConnectionsReachOnlyTheLoopback)
{
    TLoopbackHttpServer Server(Send(TLoopbackHttpServer::Reply(200, "here")));
    int Closed;
    {
        TLoopbackHttpServer Gone(Send(""));
        // Gone is destroyed at the end of this block, so its port has no listener, and connecting
        // there must be refused.
        Closed = Gone.Port();
    }
    THttpClient Client;
    // Two seconds bounds the wait in the failing cases below.
    Client.ReadTimeout = 2000;
    TMemoryStream Dest;
    EXPECT_EQ(Outcome([&] { Client.Get(UTF8ToString("http://127.0.0.1:" + std::to_string(Closed) + "/"), &Dest); }),
        "socket " + std::to_string(ECONNREFUSED));
    // The test programs' guard refuses any other address before a packet
    // leaves.
    EXPECT_NE(Outcome([&] { Client.Get(u"http://192.0.2.1/", &Dest); }), "ok");
    // Names of ours go to the loopback server through the test seam.
    SetHttpConnectToForTesting({ Server.ConnectTo("www.servers.invalid") });
    // The name is routed to Server by the connect-to mapping set just above.
    EXPECT_EQ(Outcome([&] { Client.Get(u"http://www.servers.invalid/cgi", &Dest); }), "ok");
    // The mapping is cleared before any assertion, so later tests connect normally even if one of
    // these checks fails.
    SetHttpConnectToForTesting({});
    EXPECT_EQ(Body(Dest), "here");
    // The Host header carries the requested name, not the loopback address actually connected to.
    EXPECT_EQ(Server.Requests().at(0).Headers["host"], "www.servers.invalid");
}

TEST(HttpClient, ProxyOnlyFromTheSettings)
{
    TLoopbackHttpServer Origin(Send(TLoopbackHttpServer::Reply(200, "direct")));
    TLoopbackHttpServer Proxy(Send(TLoopbackHttpServer::Reply(200, "proxied")));
    // The environment names a proxy; a client without settings ignores it.
    Testing::TScopedEnv Env("http_proxy", Proxy.URL());
    // Both spellings of the variable name the proxy, so whichever one the client might read is
    // set.
    Testing::TScopedEnv Env2("HTTP_PROXY", Proxy.URL());
    THttpClient Client;
    TMemoryStream Direct;
    Client.Get(UTF8ToString(Origin.URL("/x")), &Direct);
    EXPECT_EQ(Body(Direct), "direct");
    EXPECT_TRUE(Proxy.Requests().empty());

    // With explicit settings, the same Get must go through Proxy using the given credentials.
    Client.Proxy.Enabled = true;
    Client.Proxy.Server = u"127.0.0.1";
    Client.Proxy.Port = Proxy.Port();
    Client.Proxy.UserName = u"user";
    Client.Proxy.Password = u"p|w";
    TMemoryStream Through;
    Client.Get(UTF8ToString(Origin.URL("/x")), &Through);
    EXPECT_EQ(Body(Through), "proxied");
    auto Request = Proxy.Requests().at(0);
    // Through a proxy the request target is the absolute URL of the origin, not just its path.
    EXPECT_EQ(Request.Target, Origin.URL("/x"));
    EXPECT_EQ(Request.Headers["proxy-authorization"], "Basic dXNlcjpwfHc="); // user:p|w
}
