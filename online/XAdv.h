// The ads component: it owns the ads data and runs the ads check: ask the
// content servers for the current ads (the reply, TXMLAdvData, lists each
// ad with its billboard), download the parts of new or updated ones, save
// the result to the ads file.
//
//     TXAdv* Adv = New<TXAdv>(DataModule);
//     Adv->OnDownloadComplete = [](TObject*) { ... load the ads again ... };
//     StartAdsCheck(BuiltIn, u"<data>lumeno.adv", NetEngine, 0, AdvIni, Adv, ClientService);
//
// Handlers may free the component (or the engine): nothing freed is
// touched afterwards.
#pragma once
#include "online/XAdv.Data.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/rtl/StringList.h"

// A reply ad: an ad with the name of its billboard.
class TXMLAdItem : public TXAdItem {
    X_CLASS(TXMLAdItem, TXAdItem)
public:
    bool AssignFrom(TPersistent* Source) override;
    const String& Billboard() const { return FBillboard; }
    void SetBillboard(const String& Value) { FBillboard = Value; }

private:
    String FBillboard;
};

class TXMLAdCollection : public TXCollection<TXMLAdItem> {
    X_CLASS(TXMLAdCollection, TXCollection<TXMLAdItem>)
public:
    using inherited::Create;
};

// The payload of the ads reply.
class TXMLAdvData : public TXPersistent {
    X_CLASS(TXMLAdvData, TXPersistent)
public:
    void Init() override;
    ~TXMLAdvData() override;
    bool AssignFrom(TPersistent* Source) override;
    TXPing* Ping() const { return FPing.get(); }
    TXMLAdCollection* Ads() const { return FAds.get(); }

private:
    TOwnedPtr<TXPing> FPing;
    TOwnedPtr<TXMLAdCollection> FAds;
};

class TXCustomAdv : public TComponent {
    X_CLASS(TXCustomAdv, TComponent)
public:
    void Create(TComponent* AOwner) override;
    ~TXCustomAdv() override;
    void Assign(TPersistent* Source) override;
    // Clears the ads data.
    virtual void Clear();

    bool optSingleClient() const { return FSingleClient; }
    void SetoptSingleClient(bool Value) { FSingleClient = Value; }
    TXAdvData* AdvData() const { return FAdvData.get(); }
    // Single client: the first name or "xx"; else the non-empty names
    // joined by ";" or "xx".
    String GetClientIDs() const;

private:
    bool FSingleClient = false;
    TOwnedPtr<TXAdvData> FAdvData;
};

class TXAdv : public TXCustomAdv {
    X_CLASS(TXAdv, TXCustomAdv)
public:
    // A running check's request no longer calls back.
    void BeforeDestruction() override;

    TNotifyEvent OnDownloadComplete;

    bool Busy() const { return FBusy; }
    bool Changed() const { return FChanged; }
    TDateTime LastCheck() const { return FLastCheck; }
    void SetLastCheck(TDateTime Value) { FLastCheck = Value; }
    // The ads file a check saves to; StartAdsCheck sets it.
    const String& AdsFileName() const { return FAdsFileName; }
    void SetAdsFileName(const String& Value) { FAdsFileName = Value; }
    // The random source of the ads' rotation is the model's; this is the
    // request of a running check, nil when none runs.
    TXNetWrapper* Request() const { return FRequest; }

    // The reply's list has loaded: mark offered and wanted ads, delete the
    // withdrawn ones, list the parts to download.
    void HandleAdsReply(TXNetWrapper* Wrapper);
    // The request has ended: take in the loaded ads, save, raise
    // OnDownloadComplete, clear the busy flag.
    void HandleAdsDownloaded(TXNetWrapper* Wrapper);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend bool StartAdsCheck(TStream*, const String&, TXNetEngine*, Byte, TXAdvIni*, TXAdv*, TXAppClientService*);
    friend bool SendAdsRequest(TXNetEngine*, TXAdv*, TXServers*, Byte, TXAppClientService*);
    void SetRequest(TXNetWrapper* Value);

    bool FBusy = false;
    bool FChanged = false;
    // Ads past the part cap were left for a later check.
    bool FSkipped = false;
    TDateTime FLastCheck = 0;
    String FAdsFileName;
    TXNetWrapper* FRequest = nullptr;
    TLifeMark FLife;
};

// The most ads a reply may offer: a larger one is not acted on and the
// next check stays due.
inline constexpr Integer AdvMaxReplyAds = 20000;
// The most part files one ads reply may ask to download.
inline constexpr Integer AdvMaxPartFiles = 4096;

// The CGI path of the ads request.
String AdsRequestPath();

// Starts an ads check unless one runs: the show state goes into AdvIni, the
// ads file (else the built-in stream) is read raw, the request is sent.
// When nothing could be sent the ads are loaded the normal way and the
// busy flag is cleared. True when a request started.
bool StartAdsCheck(TStream* DefaultStream, const String& AdsFileName, TXNetEngine* NetEngine, Byte DialogFlags,
    TXAdvIni* AdvIni, TXAdv* Adv, TXAppClientService* ClientService);
// Builds and starts the ads request; false (nothing started) on any
// failure.
bool SendAdsRequest(TXNetEngine* NetEngine, TXAdv* Adv, TXServers* Servers, Byte DialogFlags,
    TXAppClientService* ClientService);
