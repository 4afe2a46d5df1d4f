/*
 * Runs the ads check of TXAdv and defines the reply types it reads. StartAdsCheck loads the local
 * ads data, clears its status bits and calls SendAdsRequest, which builds a list request whose
 * reply is read into a TXMLAdvData and whose callbacks go to HandleAdsReply and
 * HandleAdsDownloaded. HandleAdsReply marks local and offered ads, deletes withdrawn local ads and
 * queues part files. HandleAdsDownloaded takes the loaded ads in, saves the ads file and raises
 * OnDownloadComplete. FBusy, FChanged and FSkipped carry state across these steps, and FRequest is
 * kept in step with the running request through free notifications.
 */
#include "online/XAdv.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.XMLObjects.Filer.h"
#include "online/XAdv.Files.h"
#include "online/XNetD.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/Time.h"
#include <unordered_map>

X_REGISTER_CLASS(TXMLAdItem)
X_REGISTER_CLASS(TXMLAdCollection)
X_REGISTER_CLASS(TXMLAdvData)
X_REGISTER_CLASS(TXCustomAdv)
X_REGISTER_CLASS(TXAdv)

X_PUBLISHED(TXMLAdItem)
{
    X_PROP(Billboard, Billboard, SetBillboard);
}

X_PUBLISHED(TXMLAdvData)
{
    X_PROP_READONLY(Ping, Ping);
    X_PROP_READONLY(Ads, Ads);
}

X_PUBLISHED(TXCustomAdv)
{
    X_PROP(optSingleClient, optSingleClient, SetoptSingleClient);
}

// ---- reply ----

bool TXMLAdItem::AssignFrom(TPersistent* Source)
{
    // Only another reply ad carries a billboard name; the inherited assign below copies the ad's
    // other fields in every case.
    if (auto* Other = DynamicCast<TXMLAdItem>(Source))
        FBillboard = Other->FBillboard;
    return inherited::AssignFrom(Source);
}

void TXMLAdvData::Init()
{
    inherited::Init();
    FPing.reset(New<TXPing>());
    // The ads collection is created with this reply as its owner.
    FAds.reset(New<TXMLAdCollection>(static_cast<TPersistent*>(this)));
}

TXMLAdvData::~TXMLAdvData() = default;

bool TXMLAdvData::AssignFrom(TPersistent* Source)
{
    // From any other type the inherited assign decides; between two replies ping and ads are
    // copied and the inherited assign is not called.
    auto* Other = DynamicCast<TXMLAdvData>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    FPing->Assign(Other->FPing.get());
    FAds->Assign(Other->FAds.get());
    return true;
}

// ---- the components ----

void TXCustomAdv::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FAdvData.reset(New<TXAdvData>());
}

TXCustomAdv::~TXCustomAdv() = default;

void TXCustomAdv::Assign(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXCustomAdv>(Source)) {
        // Between two ads components only the ads data is copied; the inherited assign handles any
        // other source.
        FAdvData->Assign(Other->FAdvData.get());
        return;
    }
    inherited::Assign(Source);
}

void TXCustomAdv::Clear()
{
    FAdvData->Clear();
}

String TXCustomAdv::GetClientIDs() const
{
    TXClientCollection* Clients = FAdvData->Clients();
    // With one client only the first name counts. Otherwise, for names "a", "", "b" the result is
    // "a;b", and no non-empty name gives "xx".
    if (FSingleClient)
        return Clients->GetFirstClientID();
    String IDs;
    for (Integer I = 0; I < Clients->Count(); ++I) {
        const String Name = Clients->Items(I)->DisplayName();
        if (Name.empty())
            continue;
        if (!IDs.empty())
            IDs += u";";
        IDs += Name;
    }
    return IDs.empty() ? String(DefaultClientID) : IDs;
}

void TXAdv::BeforeDestruction()
{
    // Detaches the request before destruction so it no longer calls back or notifies this
    // component.
    SetRequest(nullptr);
    inherited::BeforeDestruction();
}

void TXAdv::SetRequest(TXNetWrapper* Value)
{
    // Setting the same request again would remove and re-add its free notification for nothing.
    if (FRequest == Value)
        return;
    if (FRequest) {
        // The request may outlive us: it calls nothing of ours any more.
        FRequest->OnListLoaded = nullptr;
        FRequest->OnDone = nullptr;
        // Dropping the free notification keeps the old request's destruction from reaching
        // Notification and clearing FRequest or FBusy.
        FRequest->RemoveFreeNotification(this);
    }
    FRequest = Value;
    // The free notification lets Notification clear FRequest when the request is destroyed first.
    if (FRequest)
        FRequest->FreeNotification(this);
}

void TXAdv::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FRequest) {
        FRequest = nullptr;
        // A request freed before its end (the engine went) ends the check.
        FBusy = false;
    }
}

namespace {

bool StartsWith(const String& Text, StringView Prefix)
{
    return Text.size() >= Prefix.size() && StringView(Text).substr(0, Prefix.size()) == Prefix;
}

// A part may be fetched: an absolute http address, or a path on the server
// that answered. A relative name that is no path ("ftp:...", "x.map") would
// glue onto the host name and is never fetched.
bool IsFetchablePartURL(const String& URL, const String& Base)
{
    // Only plain http addresses are taken; any other scheme or relative name is refused.
    if (!StartsWith(URL, u"http://"))
        return false;
    for (Char C : URL)
        if (C <= u' ' || C == 0x7F)
            return false;
    if (!Base.empty() && StartsWith(URL, Base)) {
        const String Rest = URL.substr(Base.size());
        return Rest.empty() || Rest[0] == u'/';
    }
    return true;
}

// The local ads by billboard, language and exact name, the first of a
// name winning as in IndexOfLgName: a reply of many ads costs no more than
// a pass over the billboards.
class TAdFinder {
public:
    TXAdItem* Find(TXBillboardItem* Board, const String& Name, Cardinal LgID)
    {
        // A board's index is built on the first lookup for that board and reused afterwards.
        auto& Index = BoardIndex(Board);
        auto It = Index.find(Key(Name, LgID));
        return It == Index.end() ? nullptr : It->second;
    }
    // New local ads must be registered here so a later offered ad of the same name and language
    // finds them instead of adding a copy.
    void Added(TXBillboardItem* Board, TXAdItem* Ad) { BoardIndex(Board).emplace(Key(Ad->Name(), Ad->LgID()), Ad); }

private:
    // LgID 1033 and name "Sun" give the key "1033\nSun"; the line break keeps a number from
    // running into the name.
    static String Key(const String& Name, Cardinal LgID) { return IntToStr(Int64(LgID)) + u'\n' + Name; }
    std::unordered_map<String, TXAdItem*>& BoardIndex(TXBillboardItem* Board)
    {
        // emplace keeps the first ad of a duplicate key, so later ads with the same name and
        // language are never found.
        auto [It, Made] = FIndex.try_emplace(Board);
        if (Made)
            for (Integer I = 0; I < Board->Ads()->Count(); ++I) {
                TXAdItem* Ad = Board->Ads()->Items(I);
                It->second.emplace(Key(Ad->Name(), Ad->LgID()), Ad);
            }
        return It->second;
    }
    std::unordered_map<TXBillboardItem*, std::unordered_map<String, TXAdItem*>> FIndex;
};

// The reply's ads when it is one a check may act on.
TXMLAdvData* UsableReply(TXNetWrapper* Wrapper)
{
    auto* Reply = DynamicCast<TXMLAdvData>(Wrapper->Filer()->Target());
    // Null when the filer's target is not a reply or it offers more than AdvMaxReplyAds ads.
    return Reply && Reply->Ads()->Count() <= AdvMaxReplyAds ? Reply : nullptr;
}

TDateTime UtcNowDateTime()
{
    SYSTEMTIME Utc;
    GetSystemTime(&Utc);
    // UTC time, stored in FLastCheck and sent as the next request's time stamp.
    return SystemTimeToDateTime(Utc);
}

} // namespace

void TXAdv::HandleAdsReply(TXNetWrapper* Wrapper)
{
    TXMLAdvData* Reply = UsableReply(Wrapper);
    if (!Reply) {
        // FSkipped is set only when a reply exists but was too large, so the check does not count
        // as complete; any other missing reply leaves it false.
        FSkipped = DynamicCast<TXMLAdvData>(Wrapper->Filer()->Target()) != nullptr;
        return;
    }
    TXAdvData* Data = AdvData();
    TXMLAdCollection* Ads = Reply->Ads();
    TAdFinder Finder;
    for (Integer I = 0; I < Ads->Count(); ++I) {
        TXMLAdItem* Offered = Ads->Items(I);
        TXBillboardItem* Board = Data->Billboards()->FindBillboard(Offered->Billboard());
        // An offered ad whose billboard is not known locally is always treated as new.
        TXAdItem* Local = Board ? Finder.Find(Board, Offered->Name(), Offered->LgID()) : nullptr;
        if (!Local) {
            // A new ad is marked for download on the offered copy only.
            Offered->SetStatus(Offered->Status() | AdStatusDownload);
            continue;
        }
        // The Offered bit keeps the local ad from deletion below; StartAdsCheck cleared every
        // status bit before the request.
        Local->SetStatus(Local->Status() | AdStatusOffered);
        // A newer update time on the server marks both copies: the offered one for the part
        // download, the local one as being replaced.
        if (Local->Update() < Offered->Update()) {
            Local->SetStatus(Local->Status() | AdStatusDownload);
            Offered->SetStatus(Offered->Status() | AdStatusDownload);
        }
    }
    TXBillboardCollection* Boards = Data->Billboards();
    for (Integer B = 0; B < Boards->Count(); ++B) {
        TXAdCollection* Local = Boards->Items(B)->Ads();
        // Walking backwards keeps deletion from shifting indices not yet visited. Ads on
        // billboards the reply never names are deleted as well.
        for (Integer I = Local->Count() - 1; I >= 0; --I)
            if (!(Local->Items(I)->Status() & AdStatusOffered)) {
                Local->Delete(I);
                FChanged = true;
            }
    }
    const String Base = Wrapper->Filer()->ServerURL;
    TXNetFileCollection* Files = Wrapper->Filer()->Files();
    TOwnedPtr<TStringList> URLs(New<TStringList>());
    for (Integer I = 0; I < Ads->Count(); ++I) {
        TXMLAdItem* Offered = Ads->Items(I);
        if (!(Offered->Status() & AdStatusDownload))
            continue;
        // URLs are cleared per ad so the cap below counts only this ad's parts.
        URLs->Clear();
        Offered->CollectPartURLs(Base, URLs.get());
        // With 4090 files queued and 10 more parts, 4100 exceeds 4096 and the whole ad is dropped;
        // parts later refused as unfetchable still count here.
        if (Files->Count() + URLs->Count() > AdvMaxPartFiles) {
            // Past the cap the ad is left for a later check.
            Offered->SetStatus(Offered->Status() & ~AdStatusDownload);
            FSkipped = true;
            continue;
        }
        for (Integer U = 0; U < URLs->Count(); ++U)
            if (IsFetchablePartURL(URLs->Strings(U), Base))
                Files->AddFile(URLs->Strings(U), String(), String());
    }
}

void TXAdv::HandleAdsDownloaded(TXNetWrapper* Wrapper)
{
    // Handlers and saves below may free this component; the watch tells afterwards whether members
    // may still be touched.
    TLifeWatch Watch(FLife);
    XGuarded(xecNone, false, [&] {
        SetVarAdvFilerBuiltIn(false);
        const Integer Result = Wrapper->ResultCode;
        // A result of -1 still counts as success but takes no ads in; a skipped ad makes the check
        // incomplete.
        bool Ok = (Result == 0 || Result == -1) && !FSkipped;
        TXMLAdvData* Reply = UsableReply(Wrapper);
        TAdFinder Finder;
        if (Result != -1 && Reply) {
            const String Base = Wrapper->Filer()->ServerURL;
            TXNetFileCollection* Files = Wrapper->Filer()->Files();
            TXMLAdCollection* Ads = Reply->Ads();
            for (Integer I = 0; I < Ads->Count(); ++I) {
                TXMLAdItem* Offered = Ads->Items(I);
                if (!(Offered->Status() & AdStatusDownload))
                    continue;
                // An ad whose parts did not all load is not taken in, and the check is not
                // complete.
                if (!Offered->LoadPartsFromDownloads(Base, Files)) {
                    Ok = false;
                    continue;
                }
                FChanged = true;
                TXBillboardItem* Board = AdvData()->Billboards()->FindBillboard(Offered->Billboard());
                if (!Board)
                    Board = AdvData()->AddBillboard(Offered->Billboard(), true);
                TXAdItem* Local = Finder.Find(Board, Offered->Name(), Offered->LgID());
                if (!Local) {
                    Local = Board->Ads()->Add();
                    Local->Assign(Offered);
                    Finder.Added(Board, Local);
                } else
                    Local->Assign(Offered);
            }
        }
        // FLastCheck advances only for a complete check, and after changes only once the ads file
        // was saved, so a failed save leaves the next check asking for the same ads.
        if (FChanged) {
            if (SaveAdvDataToFile(FAdsFileName, TXVarAdvFiler::StaticClass(), AdvData()) && Ok)
                FLastCheck = UtcNowDateTime();
        } else if (Ok)
            FLastCheck = UtcNowDateTime();
        // The guard's result is not used; OnDownloadComplete runs whatever happened above.
        return true;
    });
    if (OnDownloadComplete) {
        // The handler is copied first because calling it may free this component together with the
        // event member.
        const TNotifyEvent Call = OnDownloadComplete;
        Call(this);
        // After the component is freed none of its fields may be written.
        if (Watch.Freed())
            return;
    }
    // Clearing the flags and releasing the request lets the next StartAdsCheck run.
    FBusy = false;
    FSkipped = false;
    SetRequest(nullptr);
}

// ---- the check ----

String AdsRequestPath()
{
    // Coded as the program stores its paths: "/cgi-bin/ads.cgi".
    static const char* const Coded = "0057014301470151005501420151015600570141014401630056014301470151";
    // The path is decoded on each call from its coded bytes as UTF-8.
    return UTF8ToString(xStr::DecodeOctal(TCodePageString { Coded, CP_UTF8 }).Bytes);
}

bool SendAdsRequest(TXNetEngine* NetEngine, TXAdv* Adv, TXServers* Servers, Byte DialogFlags,
    TXAppClientService* ClientService)
{
    if (!NetEngine || !Adv)
        return false;
    TXNetWrapper* W = nullptr;
    // Any exception inside the guard makes Made false, and the half-built request is freed below.
    const bool Made = XGuarded(xecNone, false, [&] {
        TXNetOptions Options = XNetOption(xnoMemory) | XNetOption(xnoCheck) | XNetOption(xnoDownloadList);
        // Only with a server list does the request go through the CGI option.
        if (Servers)
            Options |= XNetOption(xnoCgi);
        // Adv is captured raw; SetRequest clears the request's OnListLoaded and OnDone when it is
        // detached, so the handlers are not called after that.
        W = NetEngine->CreateListRequest(
            New<TXSimpleTagCgiNetFilerThread>(true), Options, String(), u"ads",
            [Adv](TObject*, TXNetWrapper* Wrapper) { Adv->HandleAdsDownloaded(Wrapper); },
            [Adv](TObject*, TXNetWrapper* Wrapper) { Adv->HandleAdsReply(Wrapper); });
        if (DialogFlags & xndHasDialog)
            W->SetDialog(New<TXNetDownloadDialog>(static_cast<TComponent*>(W)));
        TXInternetDataFiler* F = W->Filer();
        F->SetReader(New<TXMLFiler>());
        F->SetTarget(New<TXMLAdvData>());
        // The server receives the time of the last complete check.
        F->TimeStamp = Adv->LastCheck();
        F->ServerListTarget = Servers;
        F->CgiPath = AdsRequestPath();
        // Without a client service fixed program and client names are sent.
        const String App = ClientService ? ClientService->ProgramId : String(u"lumeno");
        const String Client = ClientService ? ClientService->DefaultClient : String(u"pq");
        GetHTTPParamsService()->CreateListWriter(F->RefreshParams())->AddApp(App, Client, u"adv");
        GetHTTPParamsService()
            ->CreateListWriter(F->Params())
            ->Add(u"capabilities", IntToStr(Integer(AdCapabilityLevel)))
            ->Add(u"app", Adv->AdvData()->Product)
            ->Add(u"ids", Adv->GetClientIDs())
            ->AddScreen()
            ->AddLanguage();
        // The check parameters are the request parameters plus the time stamp entry.
        F->CheckParams()->Assign(F->Params());
        GetHTTPParamsService()->AttachListWriter(F->CheckParams())->Add(u"timestamp", u"timestamp");
        // Attached last, so a failure in any earlier step leaves Adv without a request.
        Adv->SetRequest(W);
        return true;
    });
    if (!Made) {
        if (W)
            W->Free();
        return false;
    }
    TLifeWatch Watch(Adv->FLife);
    // The request may end at once and its handlers may free Adv; then nothing more is touched.
    W->StartRequest();
    if (Watch.Freed())
        return true;
    TXCustomNetDialog* D = W->Dialog();
    // The dialog is shown only while the request still runs.
    if (D && !W->Finished())
        W->CallOut([&] { D->Show(DialogFlags); });
    return true;
}

bool StartAdsCheck(TStream* DefaultStream, const String& AdsFileName, TXNetEngine* NetEngine, Byte DialogFlags,
    TXAdvIni* AdvIni, TXAdv* Adv, TXAppClientService* ClientService)
{
    // A running check, or no component, refuses a second start without touching any state.
    if (!Adv || Adv->FBusy)
        return false;
    Adv->FChanged = false;
    Adv->FSkipped = false;
    // FBusy is set before any loading so a re-entrant call during the steps below is refused.
    Adv->FBusy = true;
    Adv->FAdsFileName = AdsFileName;
    TLifeWatch Watch(Adv->FLife);
    bool Sent = false;
    XGuarded(xecNone, false, [&] {
        if (AdvIni)
            AdvIni->AssignBillboards(Adv->AdvData());
        SetVarAdvFilerBuiltIn(false);
        // The ads file is tried first; the built-in stream is read only when that fails, rewound
        // and with the built-in flag set.
        bool Loaded = LoadAdvDataFromFile(AdsFileName, TXVarAdvFiler::StaticClass(), Adv->AdvData(), nullptr);
        if (!Loaded && DefaultStream) {
            SetVarAdvFilerBuiltIn(true);
            DefaultStream->SetPosition(0);
            Loaded = LoadAdvDataFromStream(DefaultStream, TXVarAdvFiler::StaticClass(), Adv->AdvData());
        }
        if (!Loaded)
            return false;
        if (ClientService)
            Adv->AdvData()->MergeClients(ClientService->Clients());
        // Clearing the status bits is needed before HandleAdsReply, which deletes every local ad
        // not marked Offered.
        Adv->AdvData()->ResetAdStatusBits();
        Sent = SendAdsRequest(NetEngine, Adv, AdvIni ? AdvIni->Servers() : nullptr, DialogFlags, ClientService);
        return Sent;
    });
    // A freed component must not be touched; a sent request clears FBusy itself in
    // HandleAdsDownloaded.
    if (Watch.Freed() || Sent)
        return Sent;
    // Nothing was sent: the normal load, and the next check may run.
    LoadAdvFile(DefaultStream, AdsFileName, Adv->AdvData(), nullptr, AdvIni);
    Adv->FBusy = false;
    Adv->SetRequest(nullptr);
    return false;
}
