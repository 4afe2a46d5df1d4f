/*
 * Keeps the client names an installation reports and finds the client service among the
 * application's services. A client item defaults to DefaultClientID, and both joining functions
 * fall back to it when no name is left; MergeClients copies names into the service's list,
 * skipping DefaultClientID and names already present.
 */
#include "online/XClients.h"
#include "framework/core/XCore.ServiceManager.h"

X_REGISTER_CLASS(TXClientItem)
X_REGISTER_CLASS(TXClientCollection)
X_REGISTER_CLASS(TXAppClientService)

X_PUBLISHED(TXClientItem)
{
    X_PROP(Name, Name, SetName);
}

const char16_t* const DefaultClientID = u"xx";

void TXClientItem::SetDefaults()
{
    inherited::SetDefaults();
    SetDisplayName(DefaultClientID);
}

String TXClientCollection::GetFirstClientID() const
{
    // No items, or an empty first name, gives "xx".
    if (Count() == 0 || Items(0)->DisplayName().empty())
        return DefaultClientID;
    return Items(0)->DisplayName();
}

String TXClientCollection::GetClientIDs() const
{
    String IDs;
    for (Integer I = 0; I < Count(); ++I) {
        const String Name = Items(I)->DisplayName();
        if (Name.empty())
            continue;
        // The first item starts the text even when empty.
        if (I > 0)
            IDs += u";";
        IDs += Name;
    }
    return IDs.empty() ? String(DefaultClientID) : IDs;
}

void TXAppClientService::Init()
{
    inherited::Init();
    FClients.reset(New<TXClientCollection>(static_cast<TPersistent*>(nullptr)));
}

TXAppClientService::~TXAppClientService() = default;

void TXAppClientService::MergeClients(TXClientCollection* Clients)
{
    for (Integer I = 0; I < Clients->Count(); ++I) {
        const String Name = Clients->Items(I)->DisplayName();
        // The "xx" name and names already listed are skipped, so merging the same list twice adds
        // nothing.
        if (Name == DefaultClientID || FClients->IndexOfName(Name) >= 0)
            continue;
        FClients->Add()->SetDisplayName(Name);
    }
}

TXAppClientService* FindAppClientService()
{
    TXServiceManager* Services = AppServices();
    // The service is looked up under the version service's class; null when there is no service
    // manager or the registered service is not a client service.
    return Services ? DynamicCast<TXAppClientService>(Services->GetService(TXAppVersionService::StaticClass()))
                    : nullptr;
}
