// The ads component and its check: the reply and done handlers on a
// request of the engine fed by hand, then whole checks against the
// loopback server on the manual clock, and hostile replies.
#include "online/tests/AdvTestSupport.h"
#include "online/tests/NetTestSupport.h"
#include "platform/win/Time.h"
#include <algorithm>
#include <atomic>
#include <filesystem>

using namespace AdvTest;
using namespace NetTest;
namespace fs = std::filesystem;

namespace {

// LastCheck is compared with this using EXPECT_DOUBLE_EQ, which allows only a few ulps, so the
// check has to store a UTC time equal to the one GetSystemTime gives here.
TDateTime UtcNow()
{
    SYSTEMTIME Utc;
    GetSystemTime(&Utc);
    return SystemTimeToDateTime(Utc);
}

// Splits on every '/', keeping empty fields: "Float/A/3//p/a.map" gives Float, A, 3, "", p and
// a.map, and a trailing slash adds an empty last field.
std::vector<std::string> Fields(const std::string& Text)
{
    std::vector<std::string> Out(1);
    for (char C : Text)
        if (C == '/')
            Out.emplace_back();
        else
            Out.back() += C;
    return Out;
}

// The ads files of lumeno's identity while a test runs.
struct TAdsIdentity {
    TAdsIdentity() { SetVarAdvFilerIdentity(6001, 601); }
    ~TAdsIdentity() { ResetVarAdvFilerIdentity(); }
};

// An ads component whose check runs on a request made by hand: the reply
// is given as an object, the downloads as finished file items.
class TCheckRig {
public:
    // Members are built in declaration order, so the clock, identity, folder and network rig exist
    // before Adv and AdsFile use them. The request is made by hand on the rig's engine with Reply
    // as its filer's target, so a test fills Reply and calls HandleAdsReply as though the server
    // had answered.
    TCheckRig()
        : Adv(New<TXAdv>(static_cast<TComponent*>(nullptr)))
        , AdsFile(Folder.File("lumeno.adv"))
    {
        Adv->SetAdsFileName(AdsFile);
        Wrapper =
            Rig.Engine->CreateListRequest(New<TXSimpleTagCgiNetFilerThread>(true), 0, u"", u"ads", nullptr, nullptr);
        Wrapper->Filer()->ServerURL = u"http://www.s.invalid";
        Reply = New<TXMLAdvData>();
        Wrapper->Filer()->SetTarget(Reply);
    }
    TXAdItem* AddLocal(const String& Board, const String& Name, Cardinal Update)
    {
        // An existing board is reused, so a board is added only once.
        TXBillboardItem* B = Adv->AdvData()->Billboards()->FindBillboard(Board);
        if (!B)
            B = Adv->AdvData()->AddBillboard(Board, false);
        TXAdItem* Ad = FillMapAd(B->Ads()->Add(), Name, clBlue);
        Ad->SetUpdate(Update);
        return Ad;
    }
    // Every listed file arrives with the bytes of a map.
    void Deliver()
    {
        // Every listed file gets the same valid map bytes, with its position set back to 0 so
        // reading starts at the beginning. It also gets the done flag, which loading needs besides
        // the bytes.
        TOwnedPtr<TXAdItem> Sample(New<TXAdItem>(static_cast<TCollection*>(nullptr)));
        FillMapAd(Sample.get(), u"sample", clRed);
        const std::string Bytes = PartBytes(Sample->Part());
        TXNetFileCollection* Files = Wrapper->Filer()->Files();
        for (Integer I = 0; I < Files->Count(); ++I) {
            Files->Items(I)->Content()->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
            Files->Items(I)->Content()->SetPosition(0);
            Files->Items(I)->Done = true;
        }
    }
    void Finish(Integer Result)
    {
        // The cases use 0 for a check that succeeds, 1 for one that fails and -1 for a quiet end;
        // the done handler reads the code set here.
        Wrapper->ResultCode = Result;
        Adv->HandleAdsDownloaded(Wrapper);
    }
    std::vector<std::string> FileURLs() const
    {
        std::vector<std::string> Out;
        // Listed in the order the reply handler added them.
        for (Integer I = 0; I < Wrapper->Filer()->Files()->Count(); ++I)
            Out.push_back(U8(Wrapper->Filer()->Files()->Items(I)->URL));
        return Out;
    }

    // Declared before Adv, so the manual clock and identity are in place while the component is
    // built and stay until after it is freed.
    TManualClock Clock { EncodeDateTime(2024, 3, 5, 12, 0, 0, 0) };
    TAdsIdentity Identity;
    Testing::TTempFolder Folder { "adv-check" };
    TNetRig Rig;
    TOwnedPtr<TXAdv> Adv;
    String AdsFile;
    TXNetWrapper* Wrapper = nullptr;
    TXMLAdvData* Reply = nullptr;
};

} // namespace

TEST(AdvData, BillboardNamesAndClientIDs)
{
    TOwnedPtr<TXAdv> Adv(New<TXAdv>(static_cast<TComponent*>(nullptr)));
    TXAdvData* Data = Adv->AdvData();
    ASSERT_NE(Data->AddBillboard(u"Desktop1", false), nullptr);
    ASSERT_NE(Data->AddBillboard(u"Desktop11", false), nullptr);
    // Adding a taken name with true makes a new unique name, here Desktop112, since Desktop11 is
    // taken. With false, a taken name, even in another case as float against Float, gives nullptr
    // and adds nothing.
    TXBillboardItem* Third = Data->AddBillboard(u"Desktop1", true);
    ASSERT_NE(Third, nullptr);
    EXPECT_EQ(U8(Third->Name()), "Desktop112");
    ASSERT_NE(Data->AddBillboard(u"Float", false), nullptr);
    EXPECT_EQ(Data->AddBillboard(u"float", false), nullptr);
    EXPECT_EQ(Data->Billboards()->Count(), 4);

    // With many clients the non-empty names are joined by ';', and with a single client only the
    // first name is used; either way an empty result becomes "xx".
    const struct {
        std::vector<const char16_t*> Clients;
        const char* Many;
        const char* Single;
    } Cases[] = {
        { {}, "xx", "xx" },
        { { u"a", u"", u"b" }, "a;b", "a" },
        { { u"", u"a" }, "a", "xx" },
    };
    for (const auto& C : Cases) {
        Data->Clients()->Clear();
        for (const char16_t* Name : C.Clients)
            Data->Clients()->Add()->SetName(Name);
        Adv->SetoptSingleClient(false);
        EXPECT_EQ(U8(Adv->GetClientIDs()), C.Many);
        Adv->SetoptSingleClient(true);
        EXPECT_EQ(U8(Adv->GetClientIDs()), C.Single);
    }
}

TEST(AdvCheck, TheReplyAndDoneHandlers)
{
    // Each row: the local ads, the reply, the end of the request; then what
    // is local, which files were listed and whether LastCheck moved.
    const struct {
        const char* Name;
        Integer Result;
        std::vector<std::string> Local; // "board/name/update"
        std::vector<std::string> Offered; // "board/name/update/url"
        std::vector<std::string> Files;
        std::vector<std::string> After;
        bool Checked;
    } Cases[] = {
        { "the same update: nothing to fetch", 0, { "Float/A/3" }, { "Float/A/3//p/a.map" }, {}, { "Float/A/3/2+" },
            true },
        { "a newer update replaces the ad", 0, { "Float/A/3" }, { "Float/A/4//p/a.map" },
            { "http://www.s.invalid/p/a.map" }, { "Float/A/4/2+" }, true },
        { "a new billboard is made once its ad loaded", 0, {}, { "Fresh/N/1//p/n.map" },
            { "http://www.s.invalid/p/n.map" }, { "Fresh/N/1/2+" }, true },
        { "a withdrawn ad goes even when the check fails", 1, { "Float/A/3", "Float/B/1" }, { "Float/A/4//p/a.map" },
            { "http://www.s.invalid/p/a.map" }, { "Float/A/3/2+" }, false },
        { "a quiet end merges nothing", -1, { "Float/A/3" }, { "Float/A/3/", "Float/N/1//p/n.map" },
            { "http://www.s.invalid/p/n.map" }, { "Float/A/3/2+" }, true },
    };
    // Each row gets a fresh rig, so no ads, files or LastCheck carry over.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCheckRig R;
        for (const std::string& L : C.Local) {
            const auto P = Fields(L);
            R.AddLocal(UTF8ToString(P[0]), UTF8ToString(P[1]), Cardinal(std::stoul(P[2])));
        }
        for (const std::string& O : C.Offered) {
            // "board/name/update/" and the URL, which may hold "/" itself.
            const auto P = Fields(O);
            // For "Float/A/3//p/a.map" the URL starts at 5 + 1 + 1 + 3 = 10, giving "/p/a.map".
            // For "Float/A/3/" that start is the text's length, so the URL is empty, and std::min
            // keeps substr in range for a row with no URL.
            const size_t UrlAt = P[0].size() + P[1].size() + P[2].size() + 3;
            AddReplyAd(R.Reply, UTF8ToString(P[0]), UTF8ToString(P[1]), Cardinal(std::stoul(P[2])),
                UTF8ToString(O.substr(std::min(UrlAt, O.size()))));
        }
        R.Adv->HandleAdsReply(R.Wrapper);
        EXPECT_EQ(R.FileURLs(), C.Files);
        // The failing row gets no bytes, so its listed part never loads.
        if (C.Result != 1)
            R.Deliver();
        R.Finish(C.Result);
        // In the failing row, B, which the reply no longer offers, is removed while A keeps update
        // 3, since its new part never arrived. In the quiet end, nothing of the reply is merged,
        // yet LastCheck moves.
        EXPECT_EQ(AdList(R.Adv->AdvData()), C.After);
        EXPECT_EQ(R.Adv->LastCheck() != 0, C.Checked);
        if (C.Checked)
            EXPECT_DOUBLE_EQ(R.Adv->LastCheck(), UtcNow());
        // However the request ended, the component is no longer busy.
        EXPECT_FALSE(R.Adv->Busy());
    }
}

TEST(AdvCheck, HostileRepliesAreBounded)
{
    // 10^4 ads whose parts are relative paths, bare names, ftp addresses
    // and absolute ones: only http paths are fetched, at most the cap of
    // files is listed, the rest waits for a later check.
    TCheckRig R;
    const char16_t* Kinds[] = { u"/p/", u"ftp://x.invalid/", u"x-", u"http://www.other.invalid/" };
    // I % 4 cycles the kinds: 0 relative, 1 ftp, 2 bare name, 3 another http host. So 5000 ads
    // offer an http part, far more than the cap.
    for (Integer I = 0; I < 10000; ++I)
        AddReplyAd(R.Reply, u"Float", u"ad" + IntToStr(I), 1, String(Kinds[I % 4]) + IntToStr(I) + u".map");
    R.Adv->HandleAdsReply(R.Wrapper);
    const auto Files = R.FileURLs();
    // Exactly the cap is listed; relative paths are joined to the server URL and the other host's
    // addresses are kept.
    EXPECT_EQ(Files.size(), size_t(AdvMaxPartFiles));
    for (const std::string& F : Files)
        EXPECT_TRUE(F.rfind("http://www.s.invalid/p/", 0) == 0 || F.rfind("http://www.other.invalid/", 0) == 0) << F;
    // Nothing arrived: the ads whose parts were refused come without them,
    // the others stay out, and the next check stays due.
    R.Finish(0);
    // Nothing was delivered, so LastCheck stays 0.
    EXPECT_EQ(R.Adv->LastCheck(), 0);
    TXBillboardItem* Float = R.Adv->AdvData()->Billboards()->FindBillboard(u"Float");
    ASSERT_NE(Float, nullptr);
    // The 5000 ftp and bare-name ads come without a part, and the http ones whose files never
    // arrived stay out, so the count lies between 1000 and 5000. ad1 and ad2 show the first group,
    // ad0 the second.
    EXPECT_GT(Float->Ads()->Count(), 1000);
    EXPECT_LT(Float->Ads()->Count(), 5001);
    for (const char16_t* Name : { u"ad1", u"ad2" }) {
        const Integer At = Float->Ads()->IndexOfLgName(Name, 0);
        ASSERT_GE(At, 0);
        EXPECT_EQ(Float->Ads()->Items(At)->Part()->Format(), 0u);
    }
    EXPECT_LT(Float->Ads()->IndexOfLgName(u"ad0", 0), 0);
}

TEST(AdvCheck, AReplyPastTheCapOfAdsIsNotActedOn)
{
    // Nothing is deleted, nothing fetched, the next check stays due.
    TCheckRig R;
    R.AddLocal(u"Float", u"Mine", 1);
    // The loop runs AdvMaxReplyAds + 1 times, one ad past the cap, and the whole reply is ignored:
    // no file is listed, the local ad is kept and LastCheck stays 0.
    for (Integer I = 0; I <= AdvMaxReplyAds; ++I)
        AddReplyAd(R.Reply, u"Float", u"ad" + IntToStr(I), 1);
    R.Adv->HandleAdsReply(R.Wrapper);
    EXPECT_TRUE(R.FileURLs().empty());
    R.Finish(0);
    EXPECT_EQ(AdList(R.Adv->AdvData()), std::vector<std::string>({ "Float/Mine/1/2+" }));
    EXPECT_EQ(R.Adv->LastCheck(), 0);
}

namespace {

// What the loopback server answers for the ads host.
struct TAdsServer {
    // The answer to the time-stamp check; ChecksThatEndEarly sets it empty for a reply with no
    // time-stamp line.
    std::string Stamps = "2099.01.01 00:00";
    std::string Reply;
    std::map<std::string, std::string> Parts; // path -> bytes
    std::string ShortPath; // announced longer than sent
    // Counts every POST, time-stamp check and list request alike.
    std::atomic<int> Posts { 0 };

    THttpHandler Handler()
    {
        return [this](const THttpRequest& R, THttpConnection& C) {
            // A POST whose body carries timestamp=timestamp is the time-stamp check and gets
            // Stamps; any other POST gets the list reply.
            if (R.Method == "POST") {
                ++Posts;
                C.Send(
                    R.Body.find("timestamp=timestamp") != std::string::npos ? CgiReply(1, Stamps) : CgiReply(1, Reply));
                return;
            }
            // The headers announce 5000 bytes, but a GET gets only 13 before the connection
            // closes, so the download falls short; other methods get the headers alone.
            if (R.Target == ShortPath) {
                C.Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n");
                if (R.Method == "GET")
                    C.Send("only a little");
                return;
            }
            // Any path not in Parts gets 404.
            auto It = Parts.find(R.Target);
            C.Send(It == Parts.end() ? TLoopbackHttpServer::Reply(404, "gone")
                                     : TLoopbackHttpServer::Reply(200, It->second));
        };
    }
};

class TCheckRun {
public:
    // The built-in flag is set only while the defaults are saved and cleared right after, so later
    // saves do not carry it. The service's client list reaches the request, not its default
    // client: the whole check expects ids=acme.
    TCheckRun()
        : Adv(New<TXAdv>(static_cast<TComponent*>(nullptr)))
        , AdvIni(New<TXAdvIni>())
        , Service(New<TXAppClientService>())
        , Defaults(New<TMemoryStream>())
    {
        // Built-in ads of the test's own: one billboard, flags bit 1 set.
        TOwnedPtr<TXAdvData> BuiltIn(New<TXAdvData>());
        FillMapAd(BuiltIn->AddBillboard(u"Desktop1", false)->Ads()->Add(), u"Welcome", clBlue);
        SetVarAdvFilerFlags(AdvFlagBuiltIn);
        EXPECT_TRUE(SaveAdvDataToStream(Defaults.get(), TXVarAdvFiler::StaticClass(), BuiltIn.get()));
        SetVarAdvFilerFlags(0);
        Service->ProgramId = u"lumeno";
        Service->DefaultClient = u"pq";
        Service->Clients()->Add()->SetName(u"acme");
        AdvIni->Servers()->AddServer(u"ads.invalid");
        Adv->AdvData()->Product = u"lumeno";
        // Counts completions; the tests expect exactly one per started check.
        Adv->OnDownloadComplete = [this](TObject*) { ++Completed; };
        Hosts.On("ads.invalid", Server.Handler());
    }
    // The local ads file: Float with Kept 3, Old 3 and Gone 1.
    void WriteLocalFile()
    {
        TOwnedPtr<TXAdvData> Local(New<TXAdvData>());
        TXBillboardItem* Float = Local->AddBillboard(u"Float", false);
        FillMapAd(Float->Ads()->Add(), u"Kept", clBlue)->SetUpdate(3);
        FillMapAd(Float->Ads()->Add(), u"Old", clBlue)->SetUpdate(3);
        FillMapAd(Float->Ads()->Add(), u"Gone", clBlue)->SetUpdate(1);
        ASSERT_TRUE(SaveAdvDataToFile(Folder.File("lumeno.adv"), TXVarAdvFiler::StaticClass(), Local.get()));
    }
    std::string MapBytes(TColor Colour)
    {
        TOwnedPtr<TXAdItem> Sample(New<TXAdItem>(static_cast<TCollection*>(nullptr)));
        FillMapAd(Sample.get(), u"s", Colour);
        return PartBytes(Sample->Part());
    }
    bool Start()
    {
        // Returns false while a check runs and when there is no engine, as the tests below show.
        return StartAdsCheck(Defaults.get(), Folder.File("lumeno.adv"), Rig.Engine.get(), 0, AdvIni.get(), Adv.get(),
            Service.get());
    }
    void Wait()
    {
        // Pumps the rig until the component is no longer busy.
        Rig.PumpUntil([&] { return !Adv->Busy(); });
    }

    TManualClock Clock { EncodeDateTime(2024, 3, 5, 12, 0, 0, 0) };
    TAdsIdentity Identity;
    Testing::TTempFolder Folder { "adv-run" };
    // Declared before Hosts, whose handler captures this server, so the server is destroyed after
    // the hosts that call it. Adv comes after Rig and is therefore freed before the engine.
    TAdsServer Server;
    THostServer Hosts;
    TNetRig Rig;
    TOwnedPtr<TXAdv> Adv;
    TOwnedPtr<TXAdvIni> AdvIni;
    TOwnedPtr<TXAppClientService> Service;
    TOwnedPtr<TMemoryStream> Defaults;
    int Completed = 0;
};

} // namespace

TEST(AdvCheck, AWholeCheckAgainstTheServers)
{
    TCheckRun Run;
    Run.WriteLocalFile();
    TOwnedPtr<TXMLAdvData> Reply(New<TXMLAdvData>());
    AddReplyAd(Reply.get(), u"Float", u"Kept", 3, u"/p/kept.map");
    AddReplyAd(Reply.get(), u"Float", u"Old", 4, u"/p/old.map");
    TXMLAdItem* Arriving = AddReplyAd(Reply.get(), u"Fresh", u"New", 1, u"/p/new.map");
    // A second part the server no longer has: the size pass drops it.
    TXAdPart* Missing = Arriving->Parts()->Add();
    Missing->SetFormat(2);
    Missing->SetURL(u"/p/missing.map");
    Run.Server.Reply = ReplyXml(Reply.get());
    Run.Server.Parts["/p/old.map"] = Run.MapBytes(RGB(40, 160, 60));
    Run.Server.Parts["/p/new.map"] = Run.MapBytes(RGB(250, 200, 40));

    ASSERT_TRUE(Run.Start());
    EXPECT_TRUE(Run.Adv->Busy());
    // A check while one runs does nothing.
    EXPECT_FALSE(Run.Start());
    Run.Wait();
    EXPECT_EQ(Run.Completed, 1);
    EXPECT_EQ(Run.Server.Posts.load(), 2); // the time-stamp check, then the list
    // Gone, which the reply does not offer, is removed; Old takes update 4, and Fresh is made for
    // New.
    const std::vector<std::string> Expected { "Float/Kept/3/2+", "Float/Old/4/2+", "Fresh/New/1/2+" };
    EXPECT_EQ(AdList(Run.Adv->AdvData()), Expected);
    EXPECT_DOUBLE_EQ(Run.Adv->LastCheck(), UtcNow());
    // The request carried the clients of the service.
    const auto Posts = Run.Hosts.To("ads.invalid");
    ASSERT_FALSE(Posts.empty());
    ASSERT_GE(Posts.size(), 2u);
    EXPECT_EQ(Posts[1].Body.find("timestamp"), std::string::npos);
    EXPECT_EQ(Posts[1].Body.rfind("capabilities=1&app=lumeno&ids=acme&scr=", 0), 0u) << Posts[1].Body;
    EXPECT_EQ(Posts[0].Body, Posts[1].Body + "&timestamp=timestamp");

    // Saved, and read back the same.
    TOwnedPtr<TXAdvData> Again(New<TXAdvData>());
    // Reading the saved file gives the same list, so the merge was written to disk.
    ASSERT_TRUE(LoadAdvDataFromFile(Run.Folder.File("lumeno.adv"), TXVarAdvFiler::StaticClass(), Again.get(), nullptr));
    EXPECT_EQ(AdList(Again.get()), Expected);
    TXBillboardItem* Fresh = Again->Billboards()->FindBillboard(u"Fresh");
    ASSERT_NE(Fresh, nullptr);
    EXPECT_EQ(Fresh->Ads()->Items(0)->Parts()->Count(), 1);
    EXPECT_EQ(Fresh->Ads()->Items(0)->Parts()->Items(0)->Format(), 0u); // dropped: no content, no format
}

TEST(AdvCheck, ChecksThatEndEarly)
{
    const struct {
        const char* Name;
        std::string Stamps;
        bool CutShort;
        bool Checked;
    } Cases[] = {
        { "a part cut short keeps the next check due", "2099.01.01 00:00", true, false },
        { "no time-stamp line: a quiet end", "", false, true },
    };
    // A part cut short leaves LastCheck at 0. A reply with no time-stamp line ends quietly, moving
    // LastCheck but merging nothing. In both cases Old keeps update 3.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCheckRun Run;
        Run.WriteLocalFile();
        TOwnedPtr<TXMLAdvData> Reply(New<TXMLAdvData>());
        AddReplyAd(Reply.get(), u"Float", u"Kept", 3);
        AddReplyAd(Reply.get(), u"Float", u"Old", 4, u"/p/old.map");
        Run.Server.Reply = ReplyXml(Reply.get());
        Run.Server.Stamps = C.Stamps;
        // With ShortPath set, the GET for Old's part falls short.
        if (C.CutShort)
            Run.Server.ShortPath = "/p/old.map";
        else
            Run.Server.Parts["/p/old.map"] = Run.MapBytes(RGB(40, 160, 60));
        ASSERT_TRUE(Run.Start());
        Run.Wait();
        EXPECT_EQ(Run.Completed, 1);
        EXPECT_EQ(Run.Adv->LastCheck() != 0, C.Checked);
        // The old update stays where the new one did not arrive.
        TXBillboardItem* Float = Run.Adv->AdvData()->Billboards()->FindBillboard(u"Float");
        ASSERT_NE(Float, nullptr);
        const Integer Old = Float->Ads()->IndexOfLgName(u"Old", 0);
        ASSERT_GE(Old, 0);
        EXPECT_EQ(Float->Ads()->Items(Old)->Update(), 3u);
    }
}

TEST(AdvCheck, NoRequestLoadsTheAdsAndClearsTheBusyFlag)
{
    // Without an engine nothing can be sent: the ads load the normal way
    // (here the built-in ones) and the next check may run.
    TCheckRun Run;
    // With a null engine no request can be made: the built-in defaults load, Busy clears and
    // OnDownloadComplete is not called.
    EXPECT_FALSE(StartAdsCheck(Run.Defaults.get(), Run.Folder.File("lumeno.adv"), nullptr, 0, Run.AdvIni.get(),
        Run.Adv.get(), Run.Service.get()));
    EXPECT_FALSE(Run.Adv->Busy());
    EXPECT_GT(Run.Adv->AdvData()->Billboards()->Count(), 0);
    EXPECT_EQ(Run.Completed, 0);
}

TEST(AdvCheck, TheComponentMayGoWhileItsCheckRuns)
{
    // Freed from its own done handler, and freed while the request runs.
    for (const bool FromHandler : { true, false }) {
        TCheckRun Run;
        Run.WriteLocalFile();
        TOwnedPtr<TXMLAdvData> Reply(New<TXMLAdvData>());
        AddReplyAd(Reply.get(), u"Float", u"Kept", 3);
        Run.Server.Reply = ReplyXml(Reply.get());
        bool Done = false;
        // Replaces the counting handler TCheckRun set; resetting Adv here frees the component from
        // inside its own callback.
        Run.Adv->OnDownloadComplete = [&](TObject*) {
            Done = true;
            if (FromHandler)
                Run.Adv.reset();
        };
        ASSERT_TRUE(Run.Start());
        if (!FromHandler) {
            // After freeing, the rig is pumped until the engine holds no request, and the handler
            // must not have run.
            Run.Adv.reset();
            Run.Rig.PumpUntil([&] { return Run.Rig.Engine->WrapperCount() == 0; });
            EXPECT_FALSE(Done);
        } else {
            Run.Rig.PumpUntil([&] { return Done; });
            // The handler ran and freed the component.
            EXPECT_FALSE(Run.Adv);
        }
    }
}
