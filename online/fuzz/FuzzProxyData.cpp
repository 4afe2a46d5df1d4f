// The stored proxy data: any text reads as a user name and password or as
// none, and what is read writes back to the same pair.
#include "platform/rtl/testing/FuzzTarget.h"
#include "online/XNet.Proxy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const String Text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
    TOwnedPtr<TXProxySettings> A(New<TXProxySettings>());
    A->SetProxyData(Text);
    TOwnedPtr<TXProxySettings> B(New<TXProxySettings>());
    B->SetProxyData(A->GetProxyData());
    // A name read back never holds "|": that is where the password begins.
    if (A->UserName.find(u'|') != String::npos)
        __builtin_trap();
    if (B->UserName != A->UserName || B->Password != A->Password)
        __builtin_trap();
    return 0;
}

void FuzzSeeds(TFuzzSeeds& Seeds)
{
    TOwnedPtr<TXProxySettings> S(New<TXProxySettings>());
    S->UserName = u"anna";
    S->Password = u"se|cret";
    Seeds.Add("coded", StringToUTF8(S->GetProxyData()));
    Seeds.Add("odd", "ABC");
    Seeds.Add("high", "ZZ");
}
