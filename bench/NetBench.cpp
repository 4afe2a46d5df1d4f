// The network engine beside what a user would pick instead: a 1 GiB
// download from a loopback server onto disk through the engine (its size
// pass, its thread, the replacing file) beside "curl -o"; and 1,000 small
// CGI requests through the engine, each parsed and its payload loaded,
// beside a bare libcurl loop posting the same form. Prints the rates and
// the ratios.
#include "platform/rtl/Units.h"
#include "platform/rtl/testing/HttpServer.h"
#include "platform/rtl/testing/Testing.h"
#include "framework/core/XCore.XMLObjects.Filer.h"
#include "online/XNet.h"
#include "platform/win/WinApi.h"
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <chrono>
#include <cstdio>

namespace {

// 2 to the 30th = 1,073,741,824 bytes. Both the server's Content-Length and the downloads' size
// check use this.
constexpr Int64 BigSize = Int64(1) << 30;
constexpr int SmallRequests = 1000;

Testing::TLoopbackHttpServer* Server = nullptr;
Testing::TTempFolder* Work = nullptr;
// The CGI reply, built in main before the server starts.
std::string SmallReply;
// The fastest time in seconds of each benchmark. 0 means there is no time yet.
double BestOurs = 0, BestCurl = 0, BestCgi = 0, BestBare = 0;

void Serve(const Testing::THttpRequest& R, Testing::THttpConnection& C)
{
    // Every CGI request gets the same small reply. Any other target is treated as the large
    // download.
    if (R.Target == "/q.cgi") {
        C.Send(Testing::TLoopbackHttpServer::Reply(200, SmallReply));
        return;
    }
    // The headers announce the full size and say the connection closes. A HEAD request then gets
    // the headers alone.
    C.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(BigSize) + "\r\nConnection: close\r\n\r\n");
    if (R.Method == "HEAD")
        return;
    const std::string Chunk(1 << 20, 'b');
    // Sends 1 MiB chunks, 1,024 of them, and stops early as soon as a send fails.
    for (Int64 Sent = 0; Sent < BigSize && C.Send(Chunk); Sent += Int64(Chunk.size())) { }
}

template<class F>
void PumpUntil(F&& Done)
{
    MSG Msg;
    // Done is tested before each wait, since GetMessage blocks until a message arrives. The
    // engine's callback runs from a dispatched message and ends the loop.
    while (!Done()) {
        GetMessage(&Msg, nullptr, 0, 0);
        DispatchMessage(&Msg);
    }
}

double Keep(double& Best, double Seconds)
{
    // Keeps the smallest time seen, with 0 standing for none yet. The value returned is this run's
    // own time, unchanged, so the benchmark reports every iteration as it was.
    Best = Best == 0 ? Seconds : std::min(Best, Seconds);
    return Seconds;
}

void EngineDownload(benchmark::State& State)
{
    TOwnedPtr<TXNetEngine> Engine(New<TXNetEngine>(static_cast<TComponent*>(nullptr)));
    for (auto _ : State) {
        // -99 marks that the callback hasn't run. Any code the engine reports, 0 included, ends
        // the pump.
        Integer Code = -99;
        const auto Start = std::chrono::steady_clock::now();
        // The host is resolved through the connect-to mapping that main sets, so the download
        // comes from the loopback server.
        Engine->Download(u"big", u"", 0, 0, u"", Work->File("ours.bin"), u"http://www.big.bench.invalid/big.bin",
            [&](TObject*, TXNetWrapper* W) { Code = W->ResultCode; });
        PumpUntil([&] { return Code != -99; });
        State.SetIterationTime(
            Keep(BestOurs, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count()));
        // The run counts only with code 0 and a file of exactly BigSize bytes.
        if (Code != 0 || std::filesystem::file_size(*Work / "ours.bin") != uintmax_t(BigSize))
            State.SkipWithError("the engine's download failed");
    }
}

void CurlDownload(benchmark::State& State)
{
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        // The measured time includes starting the curl process, since that is part of what a user
        // runs.
        const auto R = Testing::RunTool({ "curl", "-s", "-o", (*Work / "curl.bin").string(), Server->URL("/big.bin") });
        State.SetIterationTime(
            Keep(BestCurl, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count()));
        if (R.ExitCode != 0)
            State.SkipWithError("curl failed");
    }
}

void EngineCgi(benchmark::State& State)
{
    TOwnedPtr<TXNetEngine> Engine(New<TXNetEngine>(static_cast<TComponent*>(nullptr)));
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        for (int I = 0; I < SmallRequests; ++I) {
            Integer Code = -99;
            TXNetWrapper* W = Engine->CreateRequest<TXSimpleTagCgiNetFilerThread>(XNetOption(xnoCgi), u"", u"q",
                [&](TObject*, TXNetWrapper* Done) { Code = Done->ResultCode; });
            W->Filer()->Servers()->AddServer(u"big.bench.invalid");
            W->Filer()->CgiPath = u"/q.cgi";
            // One name=value per line: the same two fields as the form the bare loop posts.
            W->Filer()->Params()->SetText(u"app=lumeno\r\nq=" + IntToStr(Integer(I)));
            W->Filer()->SetReader(New<TXMLFiler>());
            // The reply's cgi_data holds a TXServers list saved in XML in main, so the request's
            // parse is loaded into a TXServers.
            W->Filer()->SetTarget(New<TXServers>(static_cast<TPersistent*>(nullptr)));
            W->StartRequest();
            PumpUntil([&] { return Code != -99; });
            if (Code != 0)
                State.SkipWithError("a CGI request failed");
        }
        State.SetIterationTime(
            Keep(BestCgi, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count()));
    }
}

// A libcurl write callback. Returning the full byte count tells libcurl that everything was taken,
// so the transfer goes on.
size_t Collect(char* Data, size_t Size, size_t Count, void* Into)
{
    static_cast<std::string*>(Into)->append(Data, Size * Count);
    return Size * Count;
}

void BareCurl(benchmark::State& State)
{
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        for (int I = 0; I < SmallRequests; ++I) {
            // A new easy handle for each request, cleaned up after it.
            CURL* Curl = curl_easy_init();
            std::string Reply;
            const std::string Body = "app=lumeno&q=" + std::to_string(I);
            const std::string URL = Server->URL("/q.cgi");
            curl_easy_setopt(Curl, CURLOPT_URL, URL.c_str());
            curl_easy_setopt(Curl, CURLOPT_POSTFIELDS, Body.c_str());
            curl_easy_setopt(Curl, CURLOPT_WRITEFUNCTION, &Collect);
            curl_easy_setopt(Curl, CURLOPT_WRITEDATA, &Reply);
            // Comparing the reply's size with SmallReply checks that the whole body came through.
            if (curl_easy_perform(Curl) != CURLE_OK || Reply.size() != SmallReply.size())
                State.SkipWithError("a bare request failed");
            curl_easy_cleanup(Curl);
        }
        State.SetIterationTime(
            Keep(BestBare, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count()));
    }
}

// Two iterations each. The summary uses the faster of the two.
BENCHMARK(CurlDownload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(EngineDownload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BareCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(EngineCgi)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}

int main(int argc, char** argv)
{
    InitializeUnits();
    Work = new Testing::TTempFolder("net-bench");
    {
        // Builds SmallReply's payload by saving a one-server TXServers list in XML, which is the
        // same type the CGI requests parse into.
        TOwnedPtr<TXServers> List(New<TXServers>(static_cast<TPersistent*>(nullptr)));
        List->AddServer(u"a.bench.invalid");
        TOwnedPtr<TMemoryStream> Xml(New<TMemoryStream>());
        FilerSaveToStream(Xml.get(), TXMLFiler::StaticClass(), List.get(), false, nullptr);
        const auto B = Testing::StreamBytes(Xml.get());
        SmallReply = "<cgi_status><code>1</code><format>0</format></cgi_status><cgi_data>" +
            std::string(B.begin(), B.end()) + "</cgi_data>";
    }
    Server = new Testing::TLoopbackHttpServer(&Serve);
    SetHttpConnectToForTesting({ Server->ConnectTo("www.big.bench.invalid") });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Bytes per second over a million gives MB/s. For example, 1 GiB in 2 s is about 536.9 MB/s.
    auto Rate = [](double S) { return S > 0 ? double(BigSize) / S / 1e6 : 0; };
    std::printf("%-32s %9.1f MB/s\n", "curl -o (1 GiB)", Rate(BestCurl));
    // Rate is the inverse of time, so curl's time over ours is our rate over curl's. Curl at 1.0 s
    // and ours at 1.25 s gives 0.80.
    std::printf("%-32s %9.1f MB/s  ours / curl %.2f\n", "engine download (1 GiB)", Rate(BestOurs),
        BestOurs > 0 ? BestCurl / BestOurs : 0);
    // 1,000 requests in 0.5 s is 2,000 requests/s.
    std::printf("%-32s %9.1f requests/s\n", "bare libcurl loop", BestBare > 0 ? SmallRequests / BestBare : 0);
    std::printf("%-32s %9.1f requests/s  ours / bare %.2f\n", "engine CGI requests, parsed",
        BestCgi > 0 ? SmallRequests / BestCgi : 0, BestCgi > 0 ? BestBare / BestCgi : 0);
    benchmark::Shutdown();
    // The mapping is cleared before the server it points to is deleted.
    SetHttpConnectToForTesting({});
    delete Server;
    delete Work;
    FinalizeUnits();
    return 0;
}
