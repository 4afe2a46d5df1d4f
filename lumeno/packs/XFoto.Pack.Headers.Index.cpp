#include "lumeno/packs/XFoto.Pack.Headers.Index.h"
#include <algorithm>
#include <functional>

namespace {

size_t HashOf(StringView Name)
{
    return std::hash<StringView>()(Name);
}

}

void TXFotoPackHeadersIndex::Make(const TXFotoPackHeaderList* List, TName Name)
{
    FKeys.clear();
    FKeys.reserve(size_t(List->Count()));
    for (Integer I = 0; I < List->Count(); ++I)
        FKeys.emplace_back(HashOf(List->GetItem(I)->*Name), I);
    std::sort(FKeys.begin(), FKeys.end());
}

Integer TXFotoPackHeadersIndex::Find(const TXFotoPackHeaderList* List, TName Name, const String& Value) const
{
    // The first of equal names answers, as a search from the start did:
    // positions of one hash lie in order.
    const size_t Sought = HashOf(Value);
    auto Key = std::lower_bound(FKeys.begin(), FKeys.end(), std::pair<size_t, Integer>(Sought, -1));
    for (; Key != FKeys.end() && Key->first == Sought; ++Key)
        if (Key->second < List->Count() && List->GetItem(Key->second)->*Name == Value)
            return Key->second;
    return -1;
}
