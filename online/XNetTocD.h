// The network table-of-contents dialogs: one that asks the servers for a
// table and shows it (its download actions run through the network
// engine), and one that downloads the checked entries at once.
//
//     Dialog->SetNetEngine(Engine);
//     Dialog->RequestToc(FindServerList(), ClientService, u"");   // shown when the reply is in
#pragma once
#include "online/XINetTocPanels.h"
#include "online/XTocFrD.h"
#include "platform/vcl/StdCtrls.h"

class TXAppVersionService;

// The CGI path of the table-of-contents request.
String NetTocPath();

class TXNetTocFre : public TXTocFre {
    X_CLASS(TXNetTocFre, TXTocFre)
public:
    TXINetTocPanels* NetPanels() const { return DynamicCast<TXINetTocPanels>(Panels()); }

protected:
    TXITocPanelsBox* NewTocBox() override;
};

class TXCustomNetTocDialog : public TXCustomTocDialog {
    X_CLASS(TXCustomNetTocDialog, TXCustomTocDialog)
public:
    // A request still running reports to nobody.
    void BeforeDestruction() override;

    TXNetEngine* NetEngine() const { return FNetEngine; }
    void SetNetEngine(TXNetEngine* Value);
    // The panels take the engine.
    void LoadFormData() override;

    // Unless the dialog shows or a request of it still runs: the request "toc" over Servers (refreshed
    // there when it changes) with the program's ids from ClientService and
    // "idw" = Id when given, with the download dialog; TocLoaded when done.
    // The started request; nil when none started.
    TXNetWrapper* RequestToc(TXServers* Servers, TXAppVersionService* ClientService, const String& Id);
    // A table received: it replaces the dialog's (update items for other
    // versions left out) and the dialog runs modally.
    virtual void TocLoaded(TObject* Sender, TXNetWrapper* Wrapper);
    // Received's items become the dialog's table (update items for other
    // versions left out), moved rather than copied: a large table is held
    // once. Received is left empty.
    void TakeToc(TXTocCollection* Received);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TXNetEngine* FNetEngine = nullptr; // borrowed, watched
    TXNetWrapper* FRequest = nullptr; // the engine's, watched
};

class TXNetTocDialog : public TXCustomNetTocDialog {
    X_CLASS(TXNetTocDialog, TXCustomNetTocDialog)
public:
    void InitDialog() override;
    void LanguageChanged() override;
};

class TXMultipleNetTocFre : public TXNetTocFre {
    X_CLASS(TXMultipleNetTocFre, TXNetTocFre)
public:
    void Create(TComponent* AOwner) override;
    void LanguageChanged();

    TButton* MarkAllBtn = nullptr;
    TButton* UnMarkAllBtn = nullptr;
    TButton* ShowHiddenBtn = nullptr;
    TLabel* HiddenLabel = nullptr;

    // The "download" action of every shown entry checked or not.
    void MarkAll(bool Checked);
    // The hidden names forgotten, the panels filled again.
    TNotifyEvent OnShowHidden;
    // The hidden count in the label; every download unchecked on a load.
    void TocShown(TXTocCollection* Toc) override;
    void TocLoaded(TXTocCollection* Toc);

private:
    TXTocCollection* FToc = nullptr; // the dialog's
};

class TXMultipleNetTocDialog : public TXNetTocDialog {
    X_CLASS(TXMultipleNetTocDialog, TXNetTocDialog)
public:
    void InitDialog() override;
    void LoadFormData() override;
    // Closed with the download button (1): the checked downloads of the
    // entries not hidden start as one request "files".
    Integer ShowModalForm() override;
    // The file list of the checked downloads of the entries not hidden.
    void CollectDownloads(TXNetFileCollection* Files);
    // Starts them; nil when there is nothing to fetch.
    TXNetWrapper* StartDownloads();
};
