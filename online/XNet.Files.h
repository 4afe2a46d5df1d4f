// The description of one network request: its files (downloads into
// memory or onto disk), the servers and parameters of a CGI request, and
// the reader that loads a reply's payload into its target.
#pragma once
#include "framework/core/XCore.Collections.h"
#include "framework/core/XCore.Filers.h"
#include "online/XNetClasses.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"

class TXNetFileItem : public TXCollectionItem {
    X_CLASS(TXNetFileItem, TXCollectionItem)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;

    String URL;
    // The local target; empty for transfers into memory.
    String FileName;
    String Caption;
    bool IsPost = false;
    Int64 Size = -1; // -1 unknown
    bool AskFileName = false;
    bool Report = false;
    bool Done = false;

    // "name=value" lines sent as form fields.
    TStringList* PostParams() const { return FPostParams.get(); }
    // The reply of a transfer into memory.
    TMemoryStream* Content() const { return FContent.get(); }

private:
    TOwnedPtr<TStringList> FPostParams;
    TOwnedPtr<TMemoryStream> FContent;
};

class TXNetFileCollection : public TXCollection<TXNetFileItem> {
    X_CLASS(TXNetFileCollection, TXCollection<TXNetFileItem>)
public:
    using inherited::Create;

    // Case-sensitive; nil for an empty URL.
    TXNetFileItem* FindByURL(const String& URL) const;
    TXNetFileItem* AddURL(const String& URL, const String& FileName);
    // A new item unless one has the same URL, file name and POST text.
    TXNetFileItem* AddFile(const String& URL, const String& FileName, const String& PostText);
    bool AllSizesKnown() const;
    bool AnyAskFileName() const;
    bool AnyReport() const;
    // The size of the first item; 0 without one.
    Int64 CurrentSize() const;
};

// Request options.
enum TXNetOption : Byte {
    xnoMemory = 0, // replies into the items' memory streams
    xnoCgi = 1, // a CGI request over Servers
    xnoCheck = 2, // the time-stamp check first
    xnoDownloadList = 3, // then the files the list callback added
};
using TXNetOptions = Byte; // bit n: option n
constexpr TXNetOptions XNetOption(TXNetOption O)
{
    return TXNetOptions(1u << O);
}

class TXInternetDataFiler : public TComponent {
    X_CLASS(TXInternetDataFiler, TComponent)
public:
    void Create(TComponent* AOwner) override;
    ~TXInternetDataFiler() override;

    // Not owned: copied into Servers before the start, and back after a
    // refresh changed Servers.
    TXServers* ServerListTarget = nullptr;
    TXServers* Servers() const { return FServers.get(); }
    TStringList* RefreshParams() const { return FRefreshParams.get(); }
    TStringList* CheckParams() const { return FCheckParams.get(); }
    TStringList* Params() const { return FParams.get(); }
    String CgiPath;
    String ServerURL;
    TDateTime TimeStamp = 0;
    TXNetFileCollection* Files() const { return FFiles.get(); }
    // Loads a CGI payload into Target; both owned.
    TXFiler* Reader() const { return FReader.get(); }
    TObject* Target() const { return FTarget.get(); }
    void SetReader(TXFiler* Value) { FReader.reset(Value); }
    void SetTarget(TObject* Value) { FTarget.reset(Value); }
    Byte Mode = 0;
    TXNetOptions Options = 0;
    // A CGI request the user waits for asks first whether the internet can
    // be reached at all (CheckInternetConnection), on its own thread: its
    // dialog shows from the start, and Cancel breaks the check off.
    bool CheckConnection = false;
    bool HasOption(TXNetOption O) const { return (Options & XNetOption(O)) != 0; }

private:
    TOwnedPtr<TXServers> FServers;
    TOwnedPtr<TStringList> FRefreshParams, FCheckParams, FParams;
    TOwnedPtr<TXNetFileCollection> FFiles;
    TOwnedPtr<TXFiler> FReader;
    TOwnedPtr<TObject> FTarget;
};
