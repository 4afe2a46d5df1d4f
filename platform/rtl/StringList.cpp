/*
 * Implements the text lists: TStrings builds lookups, Name=Value access, line-broken text,
 * delimited text, and stream and file loading and saving on a few virtual element operations that
 * a descendant supplies. TStringList keeps its lines as text/object pairs in a vector. Bulk
 * operations run inside BeginUpdate/EndUpdate, and TStringList's Changing and Changed fire
 * OnChanging and OnChange only while the update count is zero. The result is one notification pair
 * around a bulk change instead of one per line. A sorted TStringList places and finds lines
 * through Find's binary search and refuses Put and Insert at a chosen index.
 */
#include "platform/rtl/StringList.h"
#include "platform/rtl/StableSort.h"
#include "platform/rtl/SafeSave.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"
#include <algorithm>
#include <iterator>
#include <numeric>

X_REGISTER_CLASS(TStrings)
X_REGISTER_CLASS(TStringList)

namespace {

// Holds a list's update state for a scope.
class TUpdateScope {
public:
    // BeginUpdate here and EndUpdate in the destructor keep the count balanced even when the scope
    // is left by an exception; copying is deleted so one scope cannot end an update twice.
    explicit TUpdateScope(TStrings* List)
        : FList(List)
    {
        FList->BeginUpdate();
    }
    ~TUpdateScope() { FList->EndUpdate(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TStrings* FList;
};


}

// ---- TStrings

void TStrings::Error(const char16_t* Msg, Integer Data) const
{
    // Format substitutes Data into Msg; the function never returns normally.
    throw EStringListError(Format(Msg, { Data }));
}

Integer TStrings::CompareStrings(const String& S1, const String& S2) const
{
    return AnsiCompareText(S1, S2);
}

Integer TStrings::Add(const String& S)
{
    // Appends by inserting at Count, so a descendant only has to supply Insert; the index answered
    // is where the line went.
    Integer Result = Count();
    Insert(Result, S);
    return Result;
}

Integer TStrings::AddObject(const String& S, TObject* AObject)
{
    // The object is stored at whatever index Add answered, which a descendant's Add may choose.
    Integer Result = Add(S);
    PutObject(Result, AObject);
    return Result;
}

void TStrings::AddStrings(TStrings* Strings)
{
    if (!Strings)
        return;
    TUpdateScope Update(this);
    // Counted up front: the source may be this list.
    Integer N = Strings->Count();
    for (Integer I = 0; I < N; ++I)
        AddObject(Strings->Get(I), Strings->GetObject(I));
}

void TStrings::InsertObject(Integer Index, const String& S, TObject* AObject)
{
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::Put(Integer Index, const String& S)
{
    // The object is read before Delete removes the line and goes back in with the new text at the
    // same index; the update scope makes the delete and reinsert one notified change.
    TObject* Obj = GetObject(Index);
    TUpdateScope Update(this);
    Delete(Index);
    InsertObject(Index, S, Obj);
}

void TStrings::Exchange(Integer Index1, Integer Index2)
{
    TUpdateScope Update(this);
    // Both texts and objects are read first, because the Put at Index1 would otherwise overwrite
    // what the second Put needs.
    String S1 = Get(Index1), S2 = Get(Index2);
    TObject* O1 = GetObject(Index1);
    TObject* O2 = GetObject(Index2);
    Put(Index1, S2);
    PutObject(Index1, O2);
    Put(Index2, S1);
    PutObject(Index2, O1);
}

Integer TStrings::IndexOf(const String& S) const
{
    // A linear scan using CompareStrings, so it matches without regard to case unless a descendant
    // compares otherwise; the first match wins.
    for (Integer I = 0, N = Count(); I < N; ++I)
        if (CompareStrings(Get(I), S) == 0)
            return I;
    return -1;
}

Integer TStrings::IndexOfName(const String& Name) const
{
    for (Integer I = 0, N = Count(); I < N; ++I) {
        String S = Get(I);
        // Only the first separator splits: for "a=b=c" the name is "a"; lines without a separator
        // never match.
        size_t P = S.find(FNameValueSeparator);
        if (P != String::npos && CompareStrings(S.substr(0, P), Name) == 0)
            return I;
    }
    return -1;
}

Integer TStrings::IndexOfObject(TObject* AObject) const
{
    for (Integer I = 0, N = Count(); I < N; ++I)
        if (GetObject(I) == AObject)
            return I;
    return -1;
}

bool TStrings::Equals(TStrings* Strings) const
{
    if (!Strings || Strings->Count() != Count())
        return false;
    // Texts are compared exactly with !=, unlike IndexOf, and the objects are not compared.
    for (Integer I = 0, N = Count(); I < N; ++I)
        if (Get(I) != Strings->Get(I))
            return false;
    return true;
}

void TStrings::Assign(TPersistent* Source)
{
    auto* Src = DynamicCast<TStrings>(Source);
    if (!Src) {
        inherited::Assign(Source);
        return;
    }
    // Assigning a list to itself must stop here, because Clear would empty the source before
    // AddStrings copied it.
    if (Src == this)
        return;
    TUpdateScope Update(this);
    Clear();
    // The options are copied before the lines, so a descendant's Add sees the source's settings.
    FDelimiter = Src->FDelimiter;
    FQuoteChar = Src->FQuoteChar;
    FNameValueSeparator = Src->FNameValueSeparator;
    FStrictDelimiter = Src->FStrictDelimiter;
    FLineBreak = Src->FLineBreak;
    AddStrings(Src);
}

void TStrings::BeginUpdate()
{
    // SetUpdateState runs while the count is still 0, so TStringList's Changing passes its
    // zero-count test and fires OnChanging once for the outermost BeginUpdate.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate()
{
    // The count reaches 0 before SetUpdateState(false), so Changed fires once; an EndUpdate
    // without a matching BeginUpdate is ignored.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        SetUpdateState(false);
}

String TStrings::Names(Integer Index) const
{
    String S = Get(Index);
    size_t P = S.find(FNameValueSeparator);
    return P == String::npos ? String() : S.substr(0, P);
}

String TStrings::ValueFromIndex(Integer Index) const
{
    // A negative index answers empty, so Values can pass IndexOfName's -1 straight through.
    if (Index < 0)
        return {};
    String S = Get(Index);
    size_t P = S.find(FNameValueSeparator);
    // Everything after the first separator: "a=b=c" gives "b=c".
    return P == String::npos ? String() : S.substr(P + 1);
}

void TStrings::SetValueFromIndex(Integer Index, const String& Value)
{
    // An empty value deletes the line; a negative index then does nothing.
    if (Value.empty()) {
        if (Index >= 0)
            Delete(Index);
        return;
    }
    if (Index < 0) {
        // With no line to change, a line with an empty name is appended, e.g. "=640".
        Add(String(1, FNameValueSeparator) + Value);
        return;
    }
    // The existing name is kept and only the value is replaced.
    Put(Index, Names(Index) + FNameValueSeparator + Value);
}

String TStrings::Values(const String& Name) const
{
    return ValueFromIndex(IndexOfName(Name));
}

void TStrings::SetValues(const String& Name, const String& Value)
{
    Integer I = IndexOfName(Name);
    if (Value.empty()) {
        if (I >= 0)
            Delete(I);
        return;
    }
    // A new line goes through Add, so a sorted list places it by its text.
    String Line = Name + FNameValueSeparator + Value;
    if (I < 0)
        Add(Line);
    else
        Put(I, Line);
}

String TStrings::Text() const
{
    String Out;
    // Each line, the last included, is followed by LineBreak: ["a","b"] with CR LF gives
    // "a\r\nb\r\n"; an empty list gives empty text.
    for (Integer I = 0, N = Count(); I < N; ++I) {
        Out += Get(I);
        Out += FLineBreak;
    }
    return Out;
}

void TStrings::SetText(const String& Value)
{
    TUpdateScope Update(this);
    Clear();
    size_t I = 0, N = Value.size();
    if (FLineBreak != u"\r\n" && !FLineBreak.empty()) {
        while (I < N) {
            size_t P = Value.find(FLineBreak, I);
            if (P == String::npos) {
                Add(Value.substr(I));
                break;
            }
            Add(Value.substr(I, P - I));
            I = P + FLineBreak.size();
        }
        return;
    }
    // Otherwise each CR, LF or CR LF ends a line: "a\r\n\nb" gives "a","","b"; an LF followed by
    // CR counts as two breaks.
    while (I < N) {
        size_t P = I;
        while (P < N && Value[P] != u'\r' && Value[P] != u'\n')
            ++P;
        Add(Value.substr(I, P - I));
        if (P < N && Value[P] == u'\r')
            ++P;
        if (P < N && Value[P] == u'\n')
            ++P;
        I = P;
    }
}

String TStrings::DelimitedText() const
{
    Integer N = Count();
    // A single empty line is written as two quote chars so it differs from an empty list, which
    // gives empty text.
    if (N == 1 && Get(0).empty())
        return String(2, FQuoteChar);
    String Out;
    for (Integer I = 0; I < N; ++I) {
        String S = Get(I);
        // A text is quoted when it holds the quote char, the delimiter or a NUL, or, unless
        // strict, any char up to a space: ["a b","c"] gives "\"a b\",c".
        bool Quote = std::any_of(S.begin(), S.end(),
            [&](Char C) { return C == FQuoteChar || C == FDelimiter || C == 0 || (!FStrictDelimiter && C <= u' '); });
        if (I > 0)
            Out.push_back(FDelimiter);
        Out += Quote ? AnsiQuotedStr(S, FQuoteChar) : S;
    }
    return Out;
}

void TStrings::SetDelimitedText(const String& Value)
{
    TUpdateScope Update(this);
    Clear();
    // A NUL ends the text, as it always has for these lists.
    size_t N = std::min(Value.size(), Value.find(Char(0)));
    size_t I = 0;
    auto SkipBlanks = [&]() {
        if (!FStrictDelimiter)
            while (I < N && Value[I] <= u' ')
                ++I;
    };
    SkipBlanks();
    while (I < N) {
        String S;
        // Inside quotes a doubled quote char stands for one, and the next single quote char ends
        // the item; text right after the closing quote, with no delimiter between, starts a new
        // item.
        if (Value[I] == FQuoteChar) {
            ++I;
            while (I < N) {
                if (Value[I] == FQuoteChar) {
                    if (I + 1 < N && Value[I + 1] == FQuoteChar) {
                        S.push_back(FQuoteChar);
                        I += 2;
                        continue;
                    }
                    ++I;
                    break;
                }
                S.push_back(Value[I++]);
            }
        } else {
            size_t Start = I;
            // An unquoted item ends at the delimiter or, when not strict, at any blank: "a, b c"
            // gives "a","b","c".
            while (I < N && Value[I] != FDelimiter && (FStrictDelimiter || Value[I] > u' '))
                ++I;
            S = Value.substr(Start, I - Start);
        }
        Add(S);
        SkipBlanks();
        if (I < N && Value[I] == FDelimiter) {
            ++I;
            // A delimiter that ends the text stands for one more, empty item: "a," gives "a","".
            if (I >= N)
                Add(String());
            SkipBlanks();
        }
    }
}

String TStrings::CommaText() const
{
    // The comma settings are put in place on a const list for the call and restored after, because
    // DelimitedText reads them from the fields.
    auto* Self = const_cast<TStrings*>(this);
    Char D = FDelimiter, Q = FQuoteChar;
    bool Strict = FStrictDelimiter;
    Self->FDelimiter = u',';
    Self->FQuoteChar = u'"';
    Self->FStrictDelimiter = false;
    String Out = DelimitedText();
    Self->FDelimiter = D;
    Self->FQuoteChar = Q;
    Self->FStrictDelimiter = Strict;
    return Out;
}

void TStrings::SetCommaText(const String& Value)
{
    Char D = FDelimiter, Q = FQuoteChar;
    bool Strict = FStrictDelimiter;
    FDelimiter = u',';
    FQuoteChar = u'"';
    FStrictDelimiter = false;
    // Add can raise, for instance dupError on a sorted list, so the caller's settings are restored
    // before the exception passes on.
    try {
        SetDelimitedText(Value);
    } catch (...) { // puts the settings back, then passes the exception on
        FDelimiter = D;
        FQuoteChar = Q;
        FStrictDelimiter = Strict;
        throw;
    }
    FDelimiter = D;
    FQuoteChar = Q;
    FStrictDelimiter = Strict;
}

void TStrings::LoadFromStream(TStream* Stream, Word CodePage)
{
    // Read to the end rather than trusting Size: some streams do not know it.
    std::string Bytes;
    char Buf[65536];
    for (;;) {
        // Reads in 64 KiB pieces until Read answers 0 or -1.
        Int64 Got = Stream->Read(Buf, sizeof Buf);
        if (Got <= 0)
            break;
        Bytes.append(Buf, size_t(Got));
    }
    std::string_view View = Bytes;
    // The byte-order mark is dropped only for UTF-8.
    if (CodePage == CP_UTF8 && View.substr(0, 3) == "\xEF\xBB\xBF")
        View.remove_prefix(3);
    SetText(FromCodePage(View, CodePage));
}

void TStrings::SaveToStream(TStream* Stream, Word CodePage) const
{
    TCodePageString Bytes = ToCodePage(Text(), CodePage);
    // WriteBuffer raises EWriteError unless every byte is written.
    Stream->WriteBuffer(Bytes.Bytes.data(), Int64(Bytes.Bytes.size()));
}

void TStrings::LoadFromFile(const String& FileName, Word CodePage)
{
    // fmShareDenyWrite keeps other writers out while the file is read.
    TOwnedPtr<TFileStream> F(New<TFileStream>(FileName, Word(fmOpenRead | fmShareDenyWrite)));
    LoadFromStream(F.get(), CodePage);
}

void TStrings::SaveToFile(const String& FileName, Word CodePage) const
{
    // The content is encoded into memory first, so an encoding failure leaves the file untouched
    // before SaveBytesToFileSafely replaces it.
    TOwnedPtr<TMemoryStream> Data(New<TMemoryStream>());
    SaveToStream(Data.get(), CodePage);
    SaveBytesToFileSafely(FileName,
        std::string_view(reinterpret_cast<const char*>(Data->Memory()), size_t(Data->Size())));
}

// ---- TStringList

TStringList::~TStringList()
{
    // The handlers are dropped first so no event handler runs on a list being destroyed; owned
    // objects are freed directly, and each pointer is nulled before its Free.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (FOwnsObjects)
        for (TStringItem& Item : FList)
            if (TObject* O = std::exchange(Item.FObject, nullptr))
                O->Free();
}

void TStringList::CheckIndex(Integer Index) const
{
    // Raises ListIndexError with the offending index; valid indexes run from 0 to Count-1.
    if (Index < 0 || Index >= Count())
        Error(RtlText::ListIndexError, Index);
}

void TStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::SetUpdateState(bool Updating)
{
    // BeginUpdate calls this at count 0 and EndUpdate after reaching 0, so the zero-count tests in
    // Changing and Changed pass only at the outermost bounds.
    if (Updating)
        Changing();
    else
        Changed();
}

Integer TStringList::CompareStrings(const String& S1, const String& S2) const
{
    return FCaseSensitive ? CompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

String TStringList::Get(Integer Index) const
{
    CheckIndex(Index);
    return FList[size_t(Index)].FString;
}

TObject* TStringList::GetObject(Integer Index) const
{
    CheckIndex(Index);
    return FList[size_t(Index)].FObject;
}

void TStringList::Put(Integer Index, const String& S)
{
    // A sorted list refuses Put, because the new text could break the order.
    if (FSorted)
        Error(RtlText::SortedListError, 0);
    CheckIndex(Index);
    Changing();
    FList[size_t(Index)].FString = S;
    Changed();
}

void TStringList::PutObject(Integer Index, TObject* AObject)
{
    CheckIndex(Index);
    Changing();
    FList[size_t(Index)].FObject = AObject;
    Changed();
}

Integer TStringList::Add(const String& S)
{
    return AddObject(S, nullptr);
}

Integer TStringList::AddObject(const String& S, TObject* AObject)
{
    Integer Result = Count();
    // On a sorted list Find gives the place; dupIgnore answers the existing line's index without
    // adding, dropping AObject. With dupAccept, "b" added to ["a","b","c"] goes in at index 1,
    // before the equal line.
    if (FSorted && Find(S, Result)) {
        if (FDuplicates == dupIgnore)
            return Result;
        if (FDuplicates == dupError)
            Error(RtlText::DuplicateString, 0);
    }
    InsertItem(Result, S, AObject);
    return Result;
}

void TStringList::Insert(Integer Index, const String& S)
{
    InsertObject(Index, S, nullptr);
}

void TStringList::InsertObject(Integer Index, const String& S, TObject* AObject)
{
    if (FSorted)
        Error(RtlText::SortedListError, 0);
    if (Index < 0 || Index > Count())
        Error(RtlText::ListIndexError, Index);
    InsertItem(Index, S, AObject);
}

void TStringList::InsertItem(Integer Index, const String& S, TObject* AObject)
{
    // No index or sort checks here: callers validate first.
    Changing();
    FList.insert(FList.begin() + Index, TStringItem { S, AObject });
    Changed();
}

void TStringList::Delete(Integer Index)
{
    CheckIndex(Index);
    Changing();
    TObject* Obj = FList[size_t(Index)].FObject;
    // The line is erased before its owned object is freed, so the list no longer holds the object
    // when it is freed.
    FList.erase(FList.begin() + Index);
    if (FOwnsObjects && Obj)
        Obj->Free();
    Changed();
}

void TStringList::SetCapacity(Integer Value)
{
    if (Value < Count())
        Error(RtlText::ListCapacityError, Value);
    // A vector's reserve cannot shrink, so a new vector reserved for Value takes the moved lines
    // and is swapped in.
    if (size_t(Value) == FList.capacity())
        return;
    std::vector<TStringItem> Sized;
    Sized.reserve(size_t(Value));
    std::move(FList.begin(), FList.end(), std::back_inserter(Sized));
    FList.swap(Sized);
}

void TStringList::Clear()
{
    if (FList.empty())
        return;
    Changing();
    std::vector<TStringItem> Old;
    // The lines are swapped out before owned objects are freed, so the list is already empty then;
    // an empty list raises no events.
    Old.swap(FList);
    if (FOwnsObjects)
        for (TStringItem& Item : Old)
            if (Item.FObject)
                Item.FObject->Free();
    Changed();
}

void TStringList::Exchange(Integer Index1, Integer Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    // Allowed even on a sorted list: texts and objects move together, with one notification.
    std::swap(FList[size_t(Index1)], FList[size_t(Index2)]);
    Changed();
}

bool TStringList::Find(const String& S, Integer& Index) const
{
    bool Found = false;
    Integer L = 0, H = Count() - 1;
    while (L <= H) {
        Integer I = L + (H - L) / 2;
        Integer C = CompareStrings(FList[size_t(I)].FString, S);
        if (C < 0) {
            L = I + 1;
        } else {
            H = I - 1;
            if (C == 0) {
                Found = true;
                // Without dupAccept the search stops at the equal line it hits. With dupAccept it
                // goes on left to the first equal: in ["a","b","b","c"], a search for "b" ends
                // with L at 1.
                if (FDuplicates != dupAccept)
                    L = I;
            }
        }
    }
    // When nothing matches, L is the insertion point: "bb" in ["a","b","c"] gives 2.
    Index = L;
    return Found;
}

Integer TStringList::IndexOf(const String& S) const
{
    if (!FSorted)
        return inherited::IndexOf(S);
    Integer I;
    return Find(S, I) ? I : -1;
}

void TStringList::Sort()
{
    CustomSort([](TStringList* List, Integer A, Integer B) {
        return List->CompareStrings(List->FList[size_t(A)].FString, List->FList[size_t(B)].FString);
    });
}

void TStringList::CustomSort(TStringListSortCompare Compare)
{
    // Sorting a sorted list does nothing, so SetSorted and SetCaseSensitive call Sort while
    // FSorted is false.
    if (FSorted || FList.size() < 2)
        return;
    Changing();
    // The comparison sees the list as it was: the order is worked out on
    // positions and applied once at the end.
    std::vector<Integer> Order =
        MergeSortPositions(Integer(FList.size()), [&](Integer A, Integer B) { return Compare(this, A, B) < 0; });
    std::vector<TStringItem> Sorted;
    Sorted.reserve(FList.size());
    for (Integer I : Order)
        Sorted.push_back(std::move(FList[size_t(I)]));
    FList.swap(Sorted);
    Changed();
}

void TStringList::SetSorted(bool Value)
{
    if (Value == FSorted)
        return;
    // Sort runs before the flag is set, since Sort is a no-op on a list already marked sorted.
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value)
{
    if (Value == FCaseSensitive)
        return;
    FCaseSensitive = Value;
    // A sorted list is re-sorted under the new comparison, with the flag cleared around Sort so
    // that it runs.
    if (FSorted) {
        FSorted = false;
        Sort();
        FSorted = true;
    }
}
