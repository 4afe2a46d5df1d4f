// The client names an installation knows and reports (the partners that
// distribute the program or sponsor picture packs), and the client service
// kept in the application's service registry. "xx" is the default client:
// a new item is called so, an empty list reports it, the service never
// takes it into its list.
#pragma once
#include "framework/core/XCore.Collections.h"
#include "framework/core/XSpark.App.h"

extern const char16_t* const DefaultClientID; // "xx"

class TXClientItem : public TXCollectionItem {
    X_CLASS(TXClientItem, TXCollectionItem)
public:
    // A new item is called "xx".
    void SetDefaults() override;
    String Name() { return DisplayName(); }
    void SetName(const String& Value) { SetDisplayName(Value); }
};

// Items are found by name without regard to case.
class TXClientCollection : public TXCollection<TXClientItem> {
    X_CLASS(TXClientCollection, TXCollection<TXClientItem>)
public:
    using inherited::Create;

    // The first item's name; "xx" when there is none or it is empty.
    String GetFirstClientID() const;
    // The names in order joined by ";", empty ones left out after the
    // first; "xx" when that gives nothing.
    String GetClientIDs() const;
};

class TXAppClientService : public TXAppVersionService {
    X_CLASS(TXAppClientService, TXAppVersionService)
public:
    void Init() override;
    ~TXAppClientService() override;

    String DefaultClient;
    TXClientCollection* Clients() const { return FClients.get(); }
    // Adds every name of Clients that is not "xx" and not yet listed
    // (without regard to case).
    void MergeClients(TXClientCollection* Clients);

private:
    TOwnedPtr<TXClientCollection> FClients;
};

// The program's client service among the application's services; null
// when none is registered.
TXAppClientService* FindAppClientService();
