/*
 * Holds the current language: a word table keyed by id whose texts are decoded lazily on first
 * lookup, and the language's named streams. It also holds the header and project types that
 * language files are read into. LoadWords fills a table from "<hex id>=<coded text>" lines under a
 * load budget that is charged before any pair is added. The current language and a shared empty
 * stream exist only between InitLg and DoneLg. Registered language procedures run on registration,
 * and again when the current language is assigned or reloaded with NotifyOnLoad, unless suspended.
 */
#include "framework/core/XSpark.Lg.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XCore.ZLib.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Units.h"
#include "platform/rtl/Verify.h"
#include <algorithm>
#include <vector>

X_REGISTER_CLASS(TXW)
X_REGISTER_CLASS(TXBI)
X_REGISTER_CLASS(TXBCollection)
X_REGISTER_CLASS(TXLg)
X_REGISTER_CLASS(TXLgHeader)
X_REGISTER_CLASS(TXLgProject)
X_REGISTER_CLASS(TXLgHeaderList)

X_PUBLISHED(TXLgHeader)
{
    X_PROP(Name, GetName, SetName);
    X_PROP(LgID, LgID, SetLgID);
    X_PROP(AppID, AppID, SetAppID);
    X_PROP(AppVer, AppVer, SetAppVer);
    X_PROP(Revision, Revision, SetRevision);
    X_PROP(Author, Author, SetAuthor);
    X_PROP(Contact, Contact, SetContact);
    X_PROP(Comments, Comments, SetComments);
    X_PROP(Data, Data, SetData);
}

// The id that SortLanguages puts first; InitLg resets it to 9 each time the unit starts.
Cardinal DefaultLgID = 9;

namespace {

// The current language returned by Lg(); it is null before InitLg and after DoneLg, and
// GetCurrentLgID answers 0 then.
TXLg* GLg = nullptr;
// Shared answer of GetStream for a name no stream has.
TMemoryStream* GNoStream = nullptr;

// The language procedures. Removing one while they run leaves an empty
// slot, compacted when the outermost round ends, so no procedure is passed
// over or called after its removal.
struct TLanguageListeners {
    std::vector<TXAnyProcedure> Items;
    // Nesting depth of running notification rounds; while it is above zero, removals empty a slot
    // instead of erasing it.
    Integer Rounds = 0;
    // Set when a slot was emptied during a round, so Compact knows there is something to erase.
    bool Holes = false;
    // While set, a new registration is not called and notifications do nothing.
    bool Suspended = false;

    // Linear search by equality, answering -1 when absent; duplicates never enter, because
    // registration checks here first.
    Integer IndexOf(const TXAnyProcedure& Method) const
    {
        for (size_t I = 0; I < Items.size(); ++I)
            if (Items[I] == Method)
                return Integer(I);
        return -1;
    }
    void Compact()
    {
        // Erasing waits for the outermost round, since it would shift the indices a running loop
        // still walks.
        if (Rounds > 0 || !Holes)
            return;
        std::erase_if(Items, [](const TXAnyProcedure& P) { return P.IsEmpty(); });
        Holes = false;
    }
};

TLanguageListeners& Listeners()
{
    static TLanguageListeners Listeners;
    return Listeners;
}

void InitLg()
{
    DefaultLgID = 9;
    GNoStream = New<TMemoryStream>();
    GLg = New<TXLg>();
}

void DoneLg()
{
    FreeAndNil(GLg);
    FreeAndNil(GNoStream);
    // Drops every procedure together with the round count and the suspension flag.
    Listeners() = {};
}

// The lines of a word table as TStringList splits them (CR, LF or CR LF
// end a line), handed to Line one at a time.
template<class F>
void ForEachLine(StringView Text, F&& Line)
{
    size_t Start = 0;
    while (Start < Text.size()) {
        size_t End = Text.find_first_of(u"\r\n", Start);
        if (End == StringView::npos)
            End = Text.size();
        Line(Text.substr(Start, End - Start));
        // A CR directly followed by LF is skipped as one line end; a lone CR or LF counts alone.
        // "a\r\nb\n" gives "a" and "b" with no trailing empty line, while "a\n\nb" gives "a", ""
        // and "b".
        Start = End + (End + 1 < Text.size() && Text[End] == u'\r' && Text[End + 1] == u'\n' ? 2 : 1);
    }
}

// What one word pair holds in a table beyond its text, the list's growth
// by doubling included.
constexpr Int64 WordPairCost = 2 * Int64(sizeof(TXWordPairs::TPair));

// A byte-order mark names the encoding; without one the bytes are ANSI.
// An odd last byte of UTF-16 text is no character and is dropped.
String TableText(std::string_view Bytes)
{
    const auto Byte0 = [&](size_t I) { return static_cast<unsigned char>(Bytes[I]); };
    if (Bytes.starts_with("\xEF\xBB\xBF"))
        return UTF8ToString(Bytes.substr(3));
    if (Bytes.size() >= 2 && ((Byte0(0) == 0xFF && Byte0(1) == 0xFE) || (Byte0(0) == 0xFE && Byte0(1) == 0xFF))) {
        const bool Little = Byte0(0) == 0xFF;
        String Text;
        Text.reserve(Bytes.size() / 2);
        // Two bytes make one UTF-16 unit: the bytes FF FE 41 00 42 give "A", and the odd 42 is
        // dropped.
        for (size_t I = 2; I + 1 < Bytes.size(); I += 2)
            Text.push_back(char16_t(Little ? Byte0(I) | (Byte0(I + 1) << 8) : (Byte0(I) << 8) | Byte0(I + 1)));
        return Text;
    }
    return AnsiToString(Bytes);
}

// A hexadecimal id (leading zeros allowed); 0 when it does not parse or
// needs more than 32 bits, so such a line is skipped rather than wrapped.
Cardinal ParseId(StringView Name)
{
    if (Name.empty())
        return 0;
    UInt64 Value = 0;
    for (char16_t C : Name) {
        const Integer D = C >= u'0' && C <= u'9' ? C - u'0'
            : C >= u'a' && C <= u'f'             ? C - u'a' + 10
            : C >= u'A' && C <= u'F'             ? C - u'A' + 10
                                                 : -1;
        if (D < 0)
            return 0;
        Value = Value << 4 | UInt64(D);
        // Checked after each digit so the value never passes 32 bits: "100000000" gives 0. A
        // literal "0" also gives 0, so id 0 is skipped like a bad id.
        if (Value > 0xFFFFFFFFu)
            return 0;
    }
    return Cardinal(Value);
}

} // namespace

X_UNIT(XSpark_Lg, "XSpark.Lg", ({ "XCore.Classes" }), &InitLg, &DoneLg)

TXLg* Lg()
{
    return GLg;
}

Cardinal GetCurrentLgID()
{
    return GLg ? GLg->GetLgID() : 0;
}

String GetCurrentLgIDHex()
{
    // Padded to at least four digits and lowercased: id 9 gives "0009".
    return LowerCase(IntToHex(UInt64(GetCurrentLgID()), 4));
}

// ---- TXW ----

String TXW::DecodeWord(Cardinal Id, std::string_view Coded)
{
    const TCodePageString Bytes = xStr::DecodeDigits({ RawBytes(Coded), CP_1252 }, 36);
    String Text = UTF8ToString(Bytes.Bytes);
    // Only ids with the top bit clear have the literal sequence "#13#10" turned into CR LF; ids
    // with the top bit set keep it as written.
    if ((Id & 0x80000000u) == 0)
        Text = StringReplace(Text, u"#13#10", u"\r\n", { rfReplaceAll });
    return Text;
}

String TXW::GetWord(Cardinal Id) const
{
    // Id 0 is never looked up; an empty text is also the answer for any unknown id.
    if (Id == 0)
        return String();
    // GetWord is const yet builds the index and caches decoded texts, so both happen under this
    // lock.
    std::lock_guard Lock(FIndexLock);
    if (!FIndexed) {
        FIndex.reserve(size_t(Count()));
        for (Integer I = 0; I < Count(); ++I)
            FIndex.try_emplace(Items(I).Key, TEntry { I, false, {} });
        FIndexed = true;
    }
    const auto It = FIndex.find(Id);
    if (It == FIndex.end())
        return String();
    TEntry& Entry = It->second;
    // Each word is decoded once; later lookups return the cached text.
    if (!Entry.Decoded) {
        Entry.Text = DecodeWord(Id, Items(Entry.Index).Value);
        Entry.Decoded = true;
    }
    return Entry.Text;
}

void TXW::Notify(const TPair& Item, TCollectionNotification Action)
{
    {
        std::lock_guard Lock(FIndexLock);
        // An append keeps every known position: the index only learns an
        // id it did not have. Anything else may move pairs.
        const bool Appended = Action == cnAdded && Count() > 0 && &Item == &Items(Count() - 1);
        // An append to a table that was never indexed leaves it unindexed, and the first lookup
        // builds the whole index.
        if (Appended && FIndexed)
            FIndex.try_emplace(Item.Key, TEntry { Count() - 1, false, {} });
        else if (!Appended)
            DropIndex();
    }
    inherited::Notify(Item, Action);
}

void TXW::Reordered()
{
    std::lock_guard Lock(FIndexLock);
    DropIndex();
}

void TXW::DropIndex()
{
    if (!FIndexed)
        return;
    FIndex.clear();
    FIndexed = false;
}

bool LoadWords(TXW* Table, TStream* Stream)
{
    String Text;
    // When the guarded read does not finish, including a refusal by the budget, Read is false and
    // nothing is added to the table.
    const bool Read = Table && Stream && XGuarded(xecReadFailed, false, [&] {
        const Int64 Left = std::max<Int64>(Stream->Size() - Stream->Position(), 0);
        // The budget is the smaller limit set by the bytes left and the language allowance; the
        // raw bytes are charged before they are allocated.
        TXLoadBudget Budget(LoadLimit(Left, xzLanguageAllowance));
        TXLoadBudget::Charge(Left);
        RawBytes Bytes(size_t(Left), '\0');
        Bytes.resize(size_t(Stream->Read(Bytes.data(), Left)));
        Text = TableText(Bytes);
        // The text and the pairs it may make count before any is added, so
        // a table refused for its size adds nothing: lines of a few bytes
        // make pairs ten times larger.
        const Int64 Lines = Int64(std::count(Text.begin(), Text.end(), u'=')) + 1;
        TXLoadBudget::Charge(Int64(Text.size() * sizeof(Char)) + Lines * WordPairCost + Int64(Bytes.size()));
    });
    if (!Read)
        return false;
    ForEachLine(Text, [&](StringView Line) {
        const size_t Eq = Line.find(u'=');
        if (Eq == StringView::npos)
            return;
        const Cardinal Id = ParseId(Line.substr(0, Eq));
        // The text after the first '=' is kept as coded UTF-8, later '=' characters included:
        // "0001=ab=c" stores id 1 with "ab=c".
        if (Id != 0)
            Table->Add({ Id, StringToUTF8(Line.substr(Eq + 1)) });
    });
    return true;
}

// ---- TXLg ----

void TXLg::Create()
{
    FWords = MakeOwned<TXW>();
    FStreams.reset(New<TXBCollection>(static_cast<TPersistent*>(this)));
    inherited::Create();
}

void TXLg::Clear()
{
    if (FWords)
        FWords->Clear();
    if (FStreams)
        FStreams->Clear();
}

bool TXLg::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXLg>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    if (Other != this) {
        FWords->Clear();
        for (const auto& Pair : *Other->FWords)
            FWords->Add(Pair);
        FStreams->Assign(Other->FStreams.get());
        NotifyOnLoad = Other->NotifyOnLoad;
    }
    // Assigning the current language to itself copies nothing, but its procedures are still
    // notified.
    if (this == GLg)
        NotifyLanguageListeners();
    return true;
}

bool TXLg::LoadWordsFromStream(TStream* Stream, bool Rewind)
{
    if (Rewind && Stream)
        Stream->SetPosition(0);
    const bool Loaded = LoadWords(FWords.get(), Stream);
    // Procedures run even when the load failed, provided NotifyOnLoad is set and this is the
    // current language.
    if (NotifyOnLoad && this == GLg)
        NotifyLanguageListeners();
    return Loaded;
}

Cardinal TXLg::GetLgID() const
{
    // Word 1 holds the language id in decimal, so "1033" gives 1033. More than ten characters, a
    // non-digit, or a value like "4294967296" that needs more than 32 bits gives 0.
    const String Text = GetWord(1);
    if (Text.empty() || Text.size() > 10)
        return 0;
    UInt64 Value = 0;
    for (char16_t C : Text) {
        if (C < u'0' || C > u'9')
            return 0;
        Value = Value * 10 + (C - u'0');
    }
    return Value > 0xFFFFFFFFu ? 0 : Cardinal(Value);
}

TMemoryStream* TXLg::GetStream(const String& Name) const
{
    const Integer I = FStreams->IndexOfName(Name);
    if (I >= 0)
        return FStreams->Items(I)->Data()->DataStream();
    // Whatever a caller wrote into the shared answer last time is gone.
    X_VERIFY(GNoStream, "GetStream needs the unit XSpark.Lg");
    // Every miss shares this one stream, so a caller must not keep it across calls.
    GNoStream->Clear();
    return GNoStream;
}

TXBI* TXLg::AddStream(const String& Kind, TStream* Stream, const String& Name)
{
    TXBI* Item = FStreams->Add();
    Item->SetDisplayName(Name);
    // When the data cannot be loaded, the new item is freed and null is returned.
    if (!Item->Data()->LoadFromStream(Kind, Stream)) {
        Item->Free();
        return nullptr;
    }
    return Item;
}

// ---- TXLgHeader ----

void TXLgHeader::Clear()
{
    inherited::Clear();
    SetName(String());
    // FileName and Stream are reset too, so a cleared header no longer counts as built in for
    // IndexOfBuiltIn.
    FLgID = FAppID = FAppVer = 0;
    FRevision.clear();
    FAuthor.clear();
    FContact.clear();
    FComments.clear();
    FData.clear();
    FileName.clear();
    Stream = nullptr;
}

bool TXLgHeader::AssignFrom(TPersistent* Source)
{
    // Name is not among the fields copied here. A source that is not a header copies nothing here
    // and is left to the inherited AssignFrom.
    if (auto* Other = DynamicCast<TXLgHeader>(Source)) {
        FLgID = Other->FLgID;
        FAppID = Other->FAppID;
        FAppVer = Other->FAppVer;
        FRevision = Other->FRevision;
        FAuthor = Other->FAuthor;
        FContact = Other->FContact;
        FComments = Other->FComments;
        FData = Other->FData;
        FileName = Other->FileName;
        // Both headers then refer to the same Stream object.
        Stream = Other->Stream;
    }
    return inherited::AssignFrom(Source);
}

// ---- TXLgProject ----

void TXLgProject::Create()
{
    FWords = MakeOwned<TMemoryStream>();
    FStreams.reset(New<TXBCollection>(static_cast<TPersistent*>(this)));
    inherited::Create();
}

void TXLgProject::Clear()
{
    inherited::Clear();
    if (FWords)
        FWords->Clear();
    if (FStreams)
        FStreams->Clear();
}

bool TXLgProject::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXLgProject>(Source); Other && Other != this) {
        FWords->Clear();
        // A count of 0 copies the whole source stream; the position is then rewound so the words
        // are read from the start.
        FWords->CopyFrom(Other->FWords.get(), 0);
        FWords->SetPosition(0);
        FStreams->Assign(Other->FStreams.get());
    }
    return inherited::AssignFrom(Source);
}

// ---- TXLgHeaderList ----

Integer TXLgHeaderList::IndexOfLgID(Cardinal Id) const
{
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I) && Items(I)->LgID() == Id)
            return I;
    return -1;
}

Integer TXLgHeaderList::IndexOfBuiltIn() const
{
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I) && Items(I)->Stream)
            return I;
    return -1;
}

void TXLgHeaderList::SortLanguages()
{
    if (Count() < 2)
        return;
    // Headers with the default id come first and the rest follow by name, ignoring case. With
    // DefaultLgID 9, a header of id 9 sorts before "Arabic".
    Sort(TComparer<TObject*>::Construct([](TObject* const& L, TObject* const& R) -> Integer {
        const auto* A = static_cast<TXLgHeader*>(L);
        const auto* B = static_cast<TXLgHeader*>(R);
        const bool DefaultA = A->LgID() == DefaultLgID, DefaultB = B->LgID() == DefaultLgID;
        if (DefaultA != DefaultB)
            return DefaultA ? -1 : 1;
        return CompareText(A->Name(), B->Name());
    }));
}

// ---- language procedures ----

void RegisterLanguageListener(const TXAnyProcedure& Method)
{
    TLanguageListeners& L = Listeners();
    // An empty procedure or one already registered is ignored. A new one is called at once unless
    // suspended, so it has run before any notification.
    if (Method.IsEmpty() || L.IndexOf(Method) >= 0)
        return;
    L.Items.push_back(Method);
    if (!L.Suspended)
        Method.Invoke();
}

void UnregisterLanguageListener(const TXAnyProcedure& Method)
{
    TLanguageListeners& L = Listeners();
    const Integer I = Method.IsEmpty() ? -1 : L.IndexOf(Method);
    if (I < 0)
        return;
    // During a round the slot is emptied rather than erased, keeping the indices the running loop
    // walks; it is then skipped and never called again.
    if (L.Rounds > 0) {
        L.Items[size_t(I)] = TXAnyProcedure {};
        L.Holes = true;
    } else {
        L.Items.erase(L.Items.begin() + I);
    }
}

void NotifyLanguageListeners()
{
    TLanguageListeners& L = Listeners();
    if (L.Suspended)
        return;
    // Procedures registered during the round ran when they were added.
    const size_t End = L.Items.size();
    ++L.Rounds;
    for (size_t I = 0; I < End; ++I) {
        const TXAnyProcedure Method = L.Items[I];
        if (Method.IsEmpty())
            continue;
        // A procedure that fails ends the round, and the procedures after it are not called this
        // time.
        if (!XGuarded(xecNone, false, [&] { Method.Invoke(); }))
            break;
    }
    --L.Rounds;
    // After the outermost round, the slots emptied by removals during it are erased.
    L.Compact();
}

void SuspendLanguageListeners()
{
    // Suspension is a flag, not a count, so one resume undoes any number of suspends.
    Listeners().Suspended = true;
}

void ResumeLanguageListeners(bool CallNow)
{
    Listeners().Suspended = false;
    // Without CallNow, changes made while suspended go unannounced until the next notification.
    if (CallNow)
        NotifyLanguageListeners();
}

bool LanguageListenersSuspended()
{
    return Listeners().Suspended;
}
