// The rig of the network engine tests: a loopback server that answers per
// host name (every ".invalid" host of a test is sent to it), an engine
// pumped by the test on the main thread, and the end reports it collected.
#pragma once
#include "framework/core/XCore.XMLObjects.Filer.h"
#include "framework/core/XSpark.Lg.English.h"
#include "online/XNet.h"
#include "platform/rtl/testing/HttpServer.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/WinApi.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <mutex>

namespace NetTest {

using Testing::THttpConnection;
using Testing::THttpHandler;
using Testing::THttpRequest;
using Testing::TLoopbackHttpServer;
using Testing::U8;

inline std::string CgiReply(int Code, const std::string& Payload = {}, int Format = 0)
{
    return TLoopbackHttpServer::Reply(200,
        "<cgi_status><code>" + std::to_string(Code) + "</code><format>" + std::to_string(Format) +
            "</format></cgi_status><cgi_data>" + Payload + "</cgi_data>");
}

inline THttpHandler Send(std::string Reply)
{
    return [Reply](const THttpRequest&, THttpConnection& C) { C.Send(Reply); };
}

// A server list in its stored XML form, as a refresh or a test target gets it.
inline std::string ServersXml(const std::vector<std::string>& Domains)
{
    TOwnedPtr<TXServers> List(New<TXServers>(static_cast<TPersistent*>(nullptr)));
    for (const auto& D : Domains)
        List->AddServer(UTF8ToString(D));
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    EXPECT_TRUE(FilerSaveToStream(Stream.get(), TXMLFiler::StaticClass(), List.get(), false, nullptr));
    const Testing::Bytes B = Testing::StreamBytes(Stream.get());
    return std::string(B.begin(), B.end());
}

// One server for every host of the test, answering by the Host header.
class THostServer {
public:
    // Our default hosts are always sent here too (unscripted they answer
    // 404), so no name is ever looked up.
    THostServer()
        : FServer([this](const THttpRequest& R, THttpConnection& C) { Serve(R, C); })
    {
        std::lock_guard Guard(FLock);
        Map();
    }
    ~THostServer() { SetHttpConnectToForTesting({}); }

    // Host answers with Handler ("www." + Domain); a host without one is
    // mapped to a closed port.
    void On(const std::string& Domain, THttpHandler Handler)
    {
        std::lock_guard Guard(FLock);
        FHandlers["www." + Domain] = std::move(Handler);
        Map();
    }
    void Closed(const std::string& Domain)
    {
        std::lock_guard Guard(FLock);
        FClosed.push_back("www." + Domain);
        Map();
    }
    // What reached Domain, in order.
    std::vector<THttpRequest> To(const std::string& Domain) const
    {
        std::vector<THttpRequest> Out;
        for (auto& R : FServer.Requests())
            if (R.Headers.count("host") && R.Headers.at("host") == "www." + Domain)
                Out.push_back(R);
        return Out;
    }
    std::string URL(const std::string& Domain, const std::string& Path) const { return "http://www." + Domain + Path; }

private:
    void Map()
    {
        std::vector<std::string> Entries;
        for (const char* D : { "a", "b", "c", "d", "e", "f" })
            for (const char* Kind : { ".content", ".check" }) {
                const std::string Host = std::string("www.") + D + Kind + ".lumeno.invalid";
                if (!FHandlers.count(Host) && std::find(FClosed.begin(), FClosed.end(), Host) == FClosed.end())
                    Entries.push_back(FServer.ConnectTo(Host));
            }
        for (auto& [Host, H] : FHandlers)
            Entries.push_back(FServer.ConnectTo(Host));
        for (auto& Host : FClosed)
            Entries.push_back(Host + ":80:127.0.0.1:" + std::to_string(DeadPort()));
        SetHttpConnectToForTesting(Entries);
    }
    static int DeadPort()
    {
        static const int Port = [] {
            TLoopbackHttpServer Gone([](const THttpRequest&, THttpConnection&) {});
            return Gone.Port();
        }();
        return Port;
    }
    void Serve(const THttpRequest& R, THttpConnection& C)
    {
        THttpHandler H;
        {
            std::lock_guard Guard(FLock);
            auto It = R.Headers.find("host");
            if (It != R.Headers.end() && FHandlers.count(It->second))
                H = FHandlers[It->second];
        }
        if (H)
            H(R, C);
        else
            C.Send(TLoopbackHttpServer::Reply(404, "no such host"));
    }

    std::mutex FLock;
    std::map<std::string, THttpHandler> FHandlers;
    std::vector<std::string> FClosed;
    TLoopbackHttpServer FServer;
};

// What a request's end report saw: the engine frees a finished request
// soon after, so tests read its results here, never through the wrapper.
struct TEnd {
    Integer Code = 0;
    bool Done = false;
    std::string Status;
    std::string Content; // the first file's bytes of a transfer into memory
    std::string Loaded; // the target's servers, one a line, when it is a server list
};

class TNetRig {
public:
    TNetRig()
        : Engine(New<TXNetEngine>(static_cast<TComponent*>(nullptr)))
    {
        ::LoadEnglishWords();
    }
    ~TNetRig()
    {
        SetNetReadTimeoutForTesting(30000);
        SetNetMaxRequestBytesForTesting(XNetMaxRequestBytes);
        SetNetTransferTimeFloorForTesting(10 * 60 * 1000);
    }

    TOwnedPtr<TXNetEngine> Engine;
    std::vector<TEnd> Ends;

    TXNetWrapperEvent OnDone()
    {
        return [this](TObject*, TXNetWrapper* W) {
            TEnd End { W->ResultCode, W->Thread()->Done(), U8(W->Thread()->StatusText()), {}, {} };
            TXNetFileCollection* Files = W->Filer()->Files();
            if (Files->Count() > 0) {
                const Testing::Bytes B = Testing::StreamBytes(Files->Items(0)->Content());
                End.Content.assign(B.begin(), B.end());
            }
            if (auto* Servers = DynamicCast<TXServers>(W->Filer()->Target()))
                End.Loaded = U8(Servers->ToString());
            Ends.push_back(End);
        };
    }
    // Runs the main loop until Done answers true.
    template<class F>
    void PumpUntil(F&& Done)
    {
        MSG Msg;
        while (!Done()) {
            GetMessage(&Msg, nullptr, 0, 0);
            DispatchMessage(&Msg);
        }
        while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&Msg);
        CheckSynchronize();
    }
    TEnd Run(TXNetWrapper* W)
    {
        const size_t Before = Ends.size();
        if (!W->Thread()->Started())
            W->StartRequest();
        PumpUntil([&] { return Ends.size() > Before; });
        return Ends.back();
    }
    TEnd WaitEnd(size_t Before)
    {
        PumpUntil([&] { return Ends.size() > Before; });
        return Ends.back();
    }
};

} // namespace NetTest
