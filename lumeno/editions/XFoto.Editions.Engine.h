// The editions engine keeps the user's picture editions up to date. It
// asks the servers for the table of contents ("toc" from the tray menu,
// "auto_toc"), for the list of editions ("editions") and whether that list
// changed ("test_editions"); once a day, on a five-minute grid, it sends
// the wanted editions ("auto_editions"), receives the ids of the packs the
// user lacks and fetches them one after the other, each reply written as
// a ".wft" pack into the data folder's "Pictures/". When the list is done
// it broadcasts TXFotoPackRefreshHeadersAspect, on which the wallpaper
// engine scans its packs again. Everything runs on the main thread; the
// transfers run on the network engine's threads.
//
//     Engine->SetHeaders(Titles);  Engine->SetNetEngine(NetEngine);
//     Engine->SetIni(Settings->Editions());
//     Engine->SetPacksFolder(u"<data>Pictures\\");
//     Engine->SetEditionsFolder(u"<data>Editions\\");
//     Engine->Start();
#pragma once
#include "framework/core/XCore.Clock.h"
#include "framework/core/XSpark.Classes.h"
#include "lumeno/editions/XFoto.Editions.h"
#include "online/XNet.h"
#include <functional>
#include <map>
#include <memory>

class TXFotoPackHeaders;
class TXFotoEditionsDialog;
class TXMultipleNetTocDialog;
class TXFotoEditionsIniObject;

// The checks run on the minutes where (the clock's start minute + the
// minute read last) is a multiple of five.
bool EditionsGridOpen(Integer StartMinute, Integer LatestMinute);

class TXFotoEditionsEngine : public TXObservableComponent {
    X_CLASS(TXFotoEditionsEngine, TXObservableComponent)
public:
    void Create(TComponent* AOwner) override;
    // The clock gear stops; requests still running end without calling
    // back into the engine.
    void BeforeDestruction() override;
    ~TXFotoEditionsEngine() override;

    TXFotoPackHeaders* Headers() const { return FHeaders; }
    void SetHeaders(TXFotoPackHeaders* Value);
    TXNetEngine* NetEngine() const { return FNetEngine; }
    // Its OnDownloadComplete becomes PackDownloaded.
    void SetNetEngine(TXNetEngine* Value);
    TXFotoEditionsIniObject* Ini() const { return FIni; }
    // The settings of the engine and of its editions dialog.
    void SetIni(TXFotoEditionsIniObject* Value);
    // Macro texts, expanded when used.
    const String& EditionsFolder() const { return FEditionsFolder; }
    void SetEditionsFolder(const String& Value) { FEditionsFolder = Value; }
    const String& PacksFolder() const { return FPacksFolder; }
    void SetPacksFolder(const String& Value) { FPacksFolder = Value; }

    TXClockGear* Clock() const { return FClock; }
    TXFotoEditions* Editions() const { return FEditions.get(); }
    TXFotoEditionsDialog* EditionsDialog() const { return FEditionsDialog; }
    TXMultipleNetTocDialog* TocDialog() const { return FTocDialog; }
    // The ids still to fetch: sorted, each once.
    TStringList* PendingPacks() const { return FPending.get(); }
    Integer StartCountdown = 5;
    Integer FailureBudget = 5;

    // Starts the clock gear: the day and the minute notifications run at
    // once, so the first check may come right away.
    void Start();
    // "toc" (with Id as "idw" when given) or "auto_toc"; nothing while the
    // table-of-contents dialog shows or a request of that name runs. The
    // user's "toc" shows its dialog at once, its connection check inside.
    void RequestToc(bool Auto, const String& Id);
    // Loads the editions and shows them; the user's checks go into the
    // settings, which are saved. With none cached the servers are asked
    // first (RequestEditions), and their reply shows.
    virtual void ShowEditions();
    void RequestEditions();
    void TestEditions();

    // The clock gear's handlers and the requests' done callbacks.
    void MinuteTick(TObject* Sender);
    void DayTick(TObject* Sender);
    void AutoEditions();
    void DownloadNextPack();
    void PacksReceived(TObject* Sender, TXNetWrapper* Wrapper);
    void PackDownloaded(TObject* Sender, TXNetWrapper* Wrapper);
    void TocReceived(TObject* Sender, TXNetWrapper* Wrapper);
    void EditionsReceived(TObject* Sender, TXNetWrapper* Wrapper);

    // Whether the servers can be reached (the process-wide proxy settings),
    // asked before an automatic request; tests answer for it. The user's
    // requests ("toc", "editions") check inside their dialog instead.
    std::function<bool()> ConnectionCheck;
    // Saves the settings (the application wizard's settings by default).
    std::function<void()> SaveSettings;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Shows Toc (the received table, already filtered) in the table of
    // contents dialog, modally; Auto with the message of the automatic
    // check. The dialog's hidden list comes back in Hidden.
    virtual void RunTocDialog(TXTocCollection* Toc, bool Auto, TStringList* Hidden);
    // Whether the table-of-contents dialog shows now.
    virtual bool TocDialogVisible() const;
    // While the editions dialog shows its form is kept: its data is
    // collected before a request and loaded again when a new list arrives.
    virtual bool EditionsFormKept() const { return FEditionsShowing; }
    virtual void CollectEditionsDialog();
    // An empty list from the servers, told to the user.
    virtual void TellNoEditions();
    virtual void ReloadEditionsDialog();

private:
    bool Connected();
    // Marks Name as running from the click on; false when a
    // request of that name runs already (one its user cancelled gives way).
    bool Claim(const String& Name);
    // The claimed Name's request once started (nil: none started).
    void Running(const String& Name, TXNetWrapper* W);
    // Name's claim ends, when it is still W's.
    void Unclaim(const String& Name, TXNetWrapper* W = nullptr);
    void Save();
    void RefreshHeaders();
    using TParams = std::vector<std::pair<String, String>>;
    // A CGI request of the content servers: Head, the screen and language
    // group, "version" when asked for, then Tail; the refresh parameters
    // name RefreshKind. The reply is read by a ReaderClass filer into
    // Target (owned by the request).
    TXNetWrapper* Send(const String& Name, TXServers* Servers, const String& RefreshKind, const String& CgiPath,
        const TParams& Head, bool Version, const TParams& Tail, TClass ReaderClass, TObject* Target, Byte DialogFlags,
        void (TXFotoEditionsEngine::*Done)(TObject*, TXNetWrapper*));
    // "app", "release" and "ids" of the client service.
    static String AppId();
    static String Release();
    static String ClientIds();
    TParams TocHead(const String& Id) const;
    // Writes Toc as the new editions cache, swapped in whole for the old.
    bool ReplaceEditionsCache(TXTocCollection* Toc);
    bool SameAsLocalEditions(TStrings* Reply) const;
    // The cached editions, checked as the settings say, into the dialog.
    void LoadEditionsIntoDialog();
    // The editions dialog's requests ("editions").
    void DialogAction(IXNotification* Notification);

    TXFotoPackHeaders* FHeaders = nullptr;
    TXNetEngine* FNetEngine = nullptr;
    TXFotoEditionsIniObject* FIni = nullptr;
    String FEditionsFolder;
    String FPacksFolder;
    TXClockGear* FClock = nullptr;
    TOwnedPtr<TStringList> FPending;
    TOwnedPtr<TXFotoEditions> FEditions;
    TXFotoEditionsDialog* FEditionsDialog = nullptr; // owned as a component
    TXMultipleNetTocDialog* FTocDialog = nullptr; // owned as a component
    bool FEditionsShowing = false;
    // The user's requests under way, by name, from the click to the end
    // report: a second click while one runs starts nothing.
    std::map<String, TXNetWrapper*> FRunning; // watched
    // ShowEditions runs for a list the servers just sent: asking them
    // again for an empty one would never end.
    bool FShowingReply = false;
    TLifeMark FLife;
    // Requests still running when the engine goes find it gone here.
    std::shared_ptr<TXFotoEditionsEngine*> FSelf;
};
