/*
 * Checks how a client collection turns its entries' names into a first ID and a semicolon-joined
 * ID list, and how the client service merges another collection into its own. The helper builds a
 * collection from a list of names, and each table row compares both texts, as UTF-8, with the
 * expected ones.
 */
#include "online/XClients.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

using Testing::U8;

namespace {

TOwnedPtr<TXClientCollection> Clients(const std::vector<String>& Names)
{
    // The collection is made without an owner, so the returned TOwnedPtr alone holds it.
    TOwnedPtr<TXClientCollection> C(New<TXClientCollection>(static_cast<TPersistent*>(nullptr)));
    for (const String& N : Names)
        C->Add()->SetName(N);
    return C;
}

} // namespace

TEST(XClients, ClientIdsOfAList)
{
    const struct {
        std::vector<String> Names;
        const char* First;
        const char* All;
    } Cases[] = {
        { {}, "xx", "xx" },
        { { u"a", u"", u"b" }, "a", "a;b" },
        { { u"", u"a" }, "xx", ";a" },
        { { u"" }, "xx", "xx" },
    };
    for (const auto& C : Cases) {
        auto List = Clients(C.Names);
        EXPECT_EQ(U8(List->GetFirstClientID()), C.First);
        EXPECT_EQ(U8(List->GetClientIDs()), C.All);
    }
    // A client added without SetName already reads "xx", the value an empty collection also
    // reports.
    TOwnedPtr<TXClientCollection> Fresh(New<TXClientCollection>(static_cast<TPersistent*>(nullptr)));
    EXPECT_EQ(U8(Fresh->Add()->Name()), "xx");
}

TEST(XClients, TheServiceMergesNewNamesOnly)
{
    TOwnedPtr<TXAppClientService> Service(New<TXAppClientService>());
    Service->Clients()->Add()->SetName(u"pq");
    // The incoming "xx" is left out and "Pq" is not added beside "pq", so names are compared
    // without regard to case when merging.
    Service->MergeClients(Clients({ u"xx", u"Pq" }).get());
    EXPECT_EQ(U8(Service->Clients()->GetClientIDs()), "pq");
    Service->MergeClients(Clients({ u"ab", u"XX", u"AB" }).get());
    EXPECT_EQ(U8(Service->Clients()->GetClientIDs()), "pq;ab;XX") << "only the exact \"xx\" is the default";
}
