#include "platform/win/Atoms.h"
#include "platform/rtl/StrUtils.h"
#include <map>
#include <mutex>

namespace {

struct TAtomEntry {
    String Name; // as first added
    String Key; // folded
    Integer Count = 0;
};

// Every live atom by id and by folded name; any thread.
struct TAtomTable {
    std::mutex Lock;
    std::map<ATOM, TAtomEntry> ById;
    std::map<String, ATOM> ByKey;

    // The lowest id not in use; 0 when all are. At most one pass over the
    // live atoms, whose count the id range bounds.
    ATOM FreeId() const
    {
        Cardinal Next = MinGlobalAtom;
        for (const auto& Entry : ById) {
            if (Entry.first != Next)
                break;
            ++Next;
        }
        return Next > 0xFFFF ? 0 : ATOM(Next);
    }
};

TAtomTable& Atoms()
{
    static TAtomTable Table;
    return Table;
}

}

ATOM GlobalAddAtomW(StringView Name)
{
    if (Name.empty() || Name.size() > MaxAtomNameLength)
        return 0;
    String Key = AnsiUpperCase(Name);
    TAtomTable& T = Atoms();
    std::lock_guard Guard(T.Lock);
    if (auto It = T.ByKey.find(Key); It != T.ByKey.end()) {
        ++T.ById[It->second].Count;
        return It->second;
    }
    const ATOM Id = T.FreeId();
    if (!Id)
        return 0;
    T.ById[Id] = TAtomEntry { String(Name), Key, 1 };
    T.ByKey.emplace(std::move(Key), Id);
    return Id;
}

ATOM GlobalDeleteAtom(ATOM Atom)
{
    TAtomTable& T = Atoms();
    std::lock_guard Guard(T.Lock);
    auto It = T.ById.find(Atom);
    if (It == T.ById.end())
        return Atom;
    if (--It->second.Count <= 0) {
        T.ByKey.erase(It->second.Key);
        T.ById.erase(It);
    }
    return 0;
}

ATOM GlobalFindAtomW(StringView Name)
{
    TAtomTable& T = Atoms();
    std::lock_guard Guard(T.Lock);
    auto It = T.ByKey.find(AnsiUpperCase(Name));
    return It == T.ByKey.end() ? 0 : It->second;
}

String GlobalGetAtomNameW(ATOM Atom)
{
    TAtomTable& T = Atoms();
    std::lock_guard Guard(T.Lock);
    auto It = T.ById.find(Atom);
    return It == T.ById.end() ? String() : It->second.Name;
}
