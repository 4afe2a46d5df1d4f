/*
 * Exercises TStringList through its public interface with gtest: sorted insertion under each
 * duplicates rule, bounds and sorted-list errors, name=value access, line-break and delimited text
 * round trips, change events under nested updates, ownership of attached objects, sorting and
 * copying, and stream and file input and output. StringsOf builds a list from literals, and Lines
 * flattens any TStrings back into a vector, so whole contents compare in one EXPECT_EQ. ErrorOf
 * turns an EStringListError into its message, so error texts are checked word for word. Each test
 * makes its own lists, so no state passes between tests.
 */
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>

namespace {

using TStringListPtr = TOwnedPtr<TStringList>;

// Adds the lines in the given order through Add, so on a list that is not yet sorted they keep
// that order. The caller owns the returned list.
TStringListPtr StringsOf(std::initializer_list<const char16_t*> Lines)
{
    TStringListPtr L(New<TStringList>());
    for (const char16_t* S : Lines)
        L->Add(S);
    return L;
}

// Reads through Count and Strings only, so it works on any TStrings and gives the list's current
// order.
std::vector<String> Lines(const TStrings* L)
{
    std::vector<String> Out;
    for (Integer I = 0; I < L->Count(); ++I)
        Out.push_back(L->Strings(I));
    return Out;
}

// Counts its own destruction, to see who frees owned objects.
class TTracked : public TObject {
public:
    explicit TTracked(int* Freed = nullptr)
        : FFreed(Freed)
    { }
    ~TTracked() override
    {
        if (FFreed)
            ++*FFreed;
    }

private:
    // Null means nothing is counted. Otherwise the destructor increments the pointed int, so that
    // int must outlive this object.
    int* FFreed;
};

// Returns the message of an EStringListError thrown by Fn, or the fixed text "(no error)" when Fn
// returns normally. Any other exception passes through to the test.
template<class F>
String ErrorOf(F&& Fn)
{
    try {
        Fn();
    } catch (const EStringListError& E) {
        return E.Message();
    }
    return u"(no error)";
}

}

TEST(StringList, SortedAddFollowsTheDuplicatesRule)
{
    struct TCase {
        TDuplicates Dup;
        bool CaseSensitive;
        std::vector<String> Expected;
    };
    // The inputs are cherry, apple, b, Cherry, Apple. Case-insensitive dupIgnore keeps the first
    // of each equal pair. dupAccept keeps both, and the later capitalised line lands before its
    // equal. Case-sensitive order puts capitals before lower case, and then no line is a
    // duplicate.
    const TCase Cases[] = {
        { dupIgnore, false, { u"apple", u"b", u"cherry" } },
        { dupAccept, false, { u"Apple", u"apple", u"b", u"Cherry", u"cherry" } },
        { dupIgnore, true, { u"Apple", u"Cherry", u"apple", u"b", u"cherry" } },
    };
    for (const auto& C : Cases) {
        TStringListPtr L(New<TStringList>());
        L->SetDuplicates(C.Dup);
        L->SetCaseSensitive(C.CaseSensitive);
        L->SetSorted(true);
        for (const char16_t* S : { u"cherry", u"apple", u"b", u"Cherry", u"Apple" })
            L->Add(S);
        // Streaming C.Dup and C.CaseSensitive into the failure message tells which case failed.
        EXPECT_EQ(Lines(L.get()), C.Expected) << C.Dup << C.CaseSensitive;
        Integer Index;
        // Case-insensitive lists must find "B" as "b". A case-sensitive list is excused because
        // "B" is absent there.
        EXPECT_TRUE(L->Find(u"B", Index) || C.CaseSensitive);
        EXPECT_EQ(L->IndexOf(u"zzz"), -1);
        // Every stored line must be found again by IndexOf, which checks that lookups agree with
        // the order Add produced.
        for (Integer I = 0; I < L->Count(); ++I)
            EXPECT_GE(L->IndexOf(L->Strings(I)), 0);
    }
    // Equal texts: the new one goes before, Find answers the first.
    TStringListPtr A = StringsOf({});
    A->SetDuplicates(dupAccept);
    A->SetSorted(true);
    A->AddObject(u"x", reinterpret_cast<TObject*>(1));
    // AddObject returns the index of the new line. That index is 0 because "X" equals "x" without
    // case and goes before it.
    EXPECT_EQ(A->AddObject(u"X", reinterpret_cast<TObject*>(2)), 0);
    Integer Index;
    ASSERT_TRUE(A->Find(u"x", Index));
    EXPECT_EQ(Index, 0);
    // On a miss, Find still sets Index to where the text would go. "w" sorts before both lines,
    // giving 0, and "y" sorts after both, giving 2.
    EXPECT_EQ(A->Find(u"w", Index), false);
    EXPECT_EQ(Index, 0);
    EXPECT_EQ(A->Find(u"y", Index), false);
    EXPECT_EQ(Index, 2);

    TStringListPtr E = StringsOf({});
    E->SetDuplicates(dupError);
    E->SetSorted(true);
    E->Add(u"one");
    // Under dupError a case-insensitive match raises, and the count check after it shows that the
    // failed Add left the list unchanged.
    EXPECT_EQ(ErrorOf([&] { E->Add(u"ONE"); }), u"String list does not allow duplicates");
    EXPECT_EQ(E->Count(), 1);
    // The duplicate rule is for sorted lists only.
    TStringListPtr U = StringsOf({ u"a", u"a" });
    U->SetDuplicates(dupError);
    U->Add(u"a");
    EXPECT_EQ(U->Count(), 3);
}

TEST(StringList, ErrorsLeaveTheListAlone)
{
    TStringListPtr L = StringsOf({ u"a", u"b" });
    // Valid indexes run from 0 to Count - 1. The message carries the offending index, and negative
    // indexes are rejected the same way.
    EXPECT_EQ(ErrorOf([&] { L->Strings(2); }), u"List index out of bounds (2)");
    EXPECT_EQ(ErrorOf([&] { L->Strings(-1); }), u"List index out of bounds (-1)");
    EXPECT_EQ(ErrorOf([&] { L->Delete(5); }), u"List index out of bounds (5)");
    // Insert's upper bound is Count rather than Count - 1, so 3 is out of range for two lines.
    EXPECT_EQ(ErrorOf([&] { L->Insert(3, u"x"); }), u"List index out of bounds (3)");
    EXPECT_EQ(ErrorOf([&] { L->Exchange(0, 2); }), u"List index out of bounds (2)");
    EXPECT_EQ(ErrorOf([&] { L->SetObjects(2, nullptr); }), u"List index out of bounds (2)");
    L->Insert(2, u"c"); // at the end is allowed
    // With three lines, a capacity of 2 would drop a line, so capacity can't go below Count.
    EXPECT_EQ(ErrorOf([&] { L->SetCapacity(2); }), u"List capacity out of bounds (2)");
    L->SetSorted(true);
    // Once the list is sorted, placing a line at a chosen index or overwriting one would break the
    // order, so both raise. The final check shows that none of the failures changed the contents.
    EXPECT_EQ(ErrorOf([&] { L->Insert(0, u"x"); }), u"Operation not allowed on sorted list");
    EXPECT_EQ(ErrorOf([&] { L->SetStrings(0, u"x"); }), u"Operation not allowed on sorted list");
    EXPECT_EQ(Lines(L.get()), (std::vector<String> { u"a", u"b", u"c" }));
}

TEST(StringList, NameValueLines)
{
    // Lines split at the first separator only, so "Path=a=b" has the name Path and the value
    // "a=b". "plain" has no separator and so has an empty name.
    TStringListPtr L = StringsOf({ u"Width=640", u"plain", u"Empty=", u"Path=a=b" });
    EXPECT_EQ(L->Names(0), u"Width");
    EXPECT_EQ(L->Names(1), u"");
    EXPECT_EQ(L->ValueFromIndex(1), u""); // not "lain"
    EXPECT_EQ(L->ValueFromIndex(3), u"a=b");
    // Name lookup ignores case here, so "width" finds Width and "EMPTY" finds index 2.
    EXPECT_EQ(L->Values(u"width"), u"640");
    EXPECT_EQ(L->Values(u"Path"), u"a=b");
    EXPECT_EQ(L->Values(u"Missing"), u"");
    EXPECT_EQ(L->IndexOfName(u"EMPTY"), 2);
    // Trace: Width is rewritten in place and Height is appended. Setting Empty to "" deletes that
    // line, which leaves plain at index 1. SetValueFromIndex(1, "") then deletes plain as well,
    // giving the three lines checked below.
    L->SetValues(u"Width", u"800");
    L->SetValues(u"Height", u"600");
    L->SetValues(u"Empty", u"");
    L->SetValueFromIndex(1, u"");
    EXPECT_EQ(Lines(L.get()), (std::vector<String> { u"Width=800", u"Path=a=b", u"Height=600" }));
    // A non-empty value replaces everything after the first separator of the existing line.
    L->SetValueFromIndex(1, u"c");
    EXPECT_EQ(L->Strings(1), u"Path=c");
    // The new separator is used to build new lines too, giving "k:v".
    L->SetNameValueSeparator(u':');
    L->SetValues(u"k", u"v");
    EXPECT_EQ(L->Strings(3), u"k:v");

    // A sorted list takes a new name without leaving an empty line behind.
    TStringListPtr S = StringsOf({ u"b=2" });
    S->SetSorted(true);
    // The new pair lands in sorted position, before "b=2".
    S->SetValues(u"a", u"1");
    EXPECT_EQ(Lines(S.get()), (std::vector<String> { u"a=1", u"b=2" }));
}

TEST(StringList, TextWithLineBreaks)
{
    struct TCase {
        const char16_t* Text;
        std::vector<String> Lines;
    };
    // Each of CR LF, LF and CR ends a line. A break at the very end adds no empty line, and an
    // empty text gives no lines. In "a\r\r\nb" the lone CR ends "a" and the CR LF then ends an
    // empty line. In "a\n\r" the LF ends "a" and the CR ends one empty line.
    const TCase Cases[] = {
        { u"", {} },
        { u"a", { u"a" } },
        { u"a\r\nb\r\n", { u"a", u"b" } },
        { u"a\nb\rc", { u"a", u"b", u"c" } },
        { u"\r\n", { u"" } },
        { u"a\r\r\nb", { u"a", u"", u"b" } },
        { u"a\n\nb\n", { u"a", u"", u"b" } },
        { u"a\n\r", { u"a", u"" } },
    };
    for (const auto& C : Cases) {
        TStringListPtr L(New<TStringList>());
        L->SetText(C.Text);
        EXPECT_EQ(Lines(L.get()), C.Lines) << StringToUTF8(C.Text);
    }
    TStringListPtr L = StringsOf({ u"a", u"", u"b" });
    // Text puts the break after every line, the last included, using CR LF by default.
    EXPECT_EQ(L->Text(), u"a\r\n\r\nb\r\n");
    L->SetLineBreak(u"|");
    EXPECT_EQ(L->Text(), u"a||b|");
    // With a custom break set, SetText splits on that string only, so the CR LF stays inside the
    // second line.
    L->SetText(u"x|y\r\nz");
    EXPECT_EQ(Lines(L.get()), (std::vector<String> { u"x", u"y\r\nz" }));
    EXPECT_EQ(StringsOf({})->Text(), u"");
}

TEST(StringList, DelimitedText)
{
    struct TCase {
        std::vector<String> Lines;
        const char16_t* Comma;
    };
    // Lines holding a blank, a quote or the delimiter are quoted, with inner quotes doubled. An
    // empty line is written as nothing, except when it is the only line, where two quotes keep it
    // apart from an empty list. Every string must parse back to the same lines.
    const TCase RoundTrips[] = {
        { { u"a", u"b c", u"d\"e", u"" }, u"a,\"b c\",\"d\"\"e\"," },
        { { u"" }, u"\"\"" },
        { { u"x,y", u"z" }, u"\"x,y\",z" },
        { {}, u"" },
    };
    for (const auto& C : RoundTrips) {
        TStringListPtr L(New<TStringList>());
        for (const String& S : C.Lines)
            L->Add(S);
        EXPECT_EQ(L->CommaText(), C.Comma);
        TStringListPtr Back(New<TStringList>());
        Back->SetCommaText(C.Comma);
        EXPECT_EQ(Lines(Back.get()), C.Lines) << StringToUTF8(C.Comma);
    }

    struct TParse {
        String Text;
        bool Strict;
        std::vector<String> Lines;
    };
    // Without strict mode, blanks split too and blanks around items are dropped. Text after a
    // closing quote starts a new item, and an unclosed quote takes the rest of the text. A text of
    // only control characters gives no lines. The explicit length 5 keeps the NUL inside the
    // String. Strict mode splits only at the delimiter and keeps blanks.
    const TParse Parses[] = {
        { u"a b,c", false, { u"a", u"b", u"c" } }, // blanks separate too
        { u"  a , b  ", false, { u"a", u"b" } },
        { u"a,", false, { u"a", u"" } },
        { u",a", false, { u"", u"a" } },
        { u"\"a\"b,c", false, { u"a", u"b", u"c" } },
        { u"\"unclosed, c", false, { u"unclosed, c" } },
        { u"a b, c", true, { u"a b", u" c" } },
        { String(u"a\0b,c", 5), false, { u"a" } }, // a NUL ends the text
        { u"\u0001\u0002", false, {} },
    };
    for (const auto& P : Parses) {
        TStringListPtr L(New<TStringList>());
        L->SetStrictDelimiter(P.Strict);
        L->SetDelimitedText(P.Text);
        EXPECT_EQ(Lines(L.get()), P.Lines) << StringToUTF8(P.Text);
    }

    TStringListPtr L = StringsOf({ u"a b", u"c" });
    L->SetDelimiter(u';');
    L->SetQuoteChar(u'\'');
    L->SetStrictDelimiter(true);
    // In strict mode "a b" needs no quotes for DelimitedText. CommaText still quotes it and uses a
    // comma and a double quote whatever the list's own settings are.
    EXPECT_EQ(L->DelimitedText(), u"a b;c");
    EXPECT_EQ(L->CommaText(), u"\"a b\",c");
    EXPECT_EQ(L->Delimiter(), u';'); // CommaText leaves the settings as they were
    // The single quote set above now protects the ';' inside 'x;y'.
    L->SetDelimitedText(u"'x;y';z");
    EXPECT_EQ(Lines(L.get()), (std::vector<String> { u"x;y", u"z" }));
}

TEST(StringList, ChangeEventsWaitForTheLastEndUpdate)
{
    TStringListPtr L(New<TStringList>());
    std::vector<std::string> Log;
    L->OnChanging = [&](TObject* Sender) {
        EXPECT_EQ(Sender, L.get());
        Log.push_back("changing");
    };
    L->OnChange = [&](TObject*) { Log.push_back("change"); };
    L->Add(u"a");
    // Outside an update, each change fires OnChanging before it and OnChange after it.
    EXPECT_EQ(Log, (std::vector<std::string> { "changing", "change" }));
    Log.clear();
    L->BeginUpdate();
    L->BeginUpdate();
    // Inside nested updates only the first change fires OnChanging, and OnChange waits. The inner
    // EndUpdate leaves the count at 1, so nothing fires yet.
    L->Add(u"b");
    L->SetText(u"x\ny");
    L->EndUpdate();
    EXPECT_TRUE(Log == (std::vector<std::string> { "changing" }));
    // The last EndUpdate fires one OnChange covering both changes.
    L->EndUpdate();
    EXPECT_EQ(Log, (std::vector<std::string> { "changing", "change" }));
    L->EndUpdate(); // unbalanced: ignored
    // The count stays at 0 rather than going negative.
    EXPECT_EQ(L->UpdateCount(), 0);
}

TEST(StringList, OwnedObjectsAreFreedOnce)
{
    int Freed = 0;
    {
        // The true argument makes the list own its objects, so removing lines frees them.
        TStringListPtr L(New<TStringList>(true));
        for (int I = 0; I < 4; ++I)
            L->AddObject(String(1, Char(u'a' + I)), new TTracked(&Freed));
        // Delete frees the object of the removed line at once.
        L->Delete(0);
        EXPECT_EQ(Freed, 1);
        // Exchange swaps lines together with their objects and frees none of them. The count after
        // Clear, 1 + 3 = 4, confirms this.
        L->Exchange(0, 2);
        EXPECT_EQ(L->IndexOfObject(L->Objects(1)), 1);
        L->Clear();
        EXPECT_EQ(Freed, 4);
        L->AddObject(u"z", new TTracked(&Freed));
    }
    // Destroying the list at the end of the scope frees the one object added after Clear: five
    // frees in all, each object freed once.
    EXPECT_EQ(Freed, 5);
    // Not owning: nothing freed.
    TTracked Kept;
    {
        TStringListPtr L(New<TStringList>());
        // Kept lives on the stack and outlives the list, so a non-owning list's Delete must leave
        // it alone.
        L->AddObject(u"k", &Kept);
        L->Delete(0);
    }
}

TEST(StringList, SortAssignAndEquals)
{
    TStringListPtr L = StringsOf({ u"b", u"C", u"a", u"B" });
    // The default sort ignores case and keeps equal texts in their old order, so "b" stays before
    // "B".
    L->Sort();
    EXPECT_EQ(Lines(L.get()), (std::vector<String> { u"a", u"b", u"B", u"C" })); // stable for equal texts
    // Comparing B to A reverses the order. CompareStr ranks by character with case, so lower case
    // comes before capitals in this descending order: b, a, C, B.
    L->CustomSort(
        [](TStringList* List, Integer A, Integer B) { return CompareStr(List->Strings(B), List->Strings(A)); });
    EXPECT_EQ(Lines(L.get()), (std::vector<String> { u"b", u"a", u"C", u"B" }));

    TStringListPtr Copy(New<TStringList>());
    Copy->SetDelimiter(u';');
    L->SetDelimiter(u'|');
    L->SetObjects(0, L.get());
    Copy->Add(u"old");
    // Assign replaces "old" entirely and also takes L's delimiter, as the next checks show.
    Copy->Assign(L.get());
    EXPECT_TRUE(Copy->Equals(L.get()));
    EXPECT_EQ(Copy->Objects(0), L.get());
    EXPECT_EQ(Copy->Delimiter(), u'|');
    Copy->SetStrings(0, u"B");
    EXPECT_FALSE(Copy->Equals(L.get())); // case counts
    // Adding a list to itself appends its four lines once, giving 8 rather than looping while the
    // list grows.
    Copy->AddStrings(Copy.get());
    EXPECT_EQ(Copy->Count(), 8);
    // The room growing left, given back, keeps the lines and their objects.
    const std::vector<String> Grown = Lines(Copy.get());
    // Shrinking capacity to exactly Count is allowed, and the lines and objects must survive the
    // change.
    Copy->SetCapacity(Copy->Count());
    EXPECT_EQ(Copy->Capacity(), 8);
    EXPECT_EQ(Lines(Copy.get()), Grown);
    EXPECT_EQ(Copy->Objects(0), L.get());
    EXPECT_THROW(Copy->Assign(nullptr), EConvertError);

    // Switching case sensitivity re-sorts a sorted list.
    TStringListPtr S = StringsOf({ u"b", u"A", u"a", u"B" });
    S->SetDuplicates(dupAccept);
    // The case-insensitive sort keeps equal pairs in insertion order. Turning on case sensitivity
    // afterwards re-sorts the list with capitals first.
    S->SetSorted(true);
    S->SetCaseSensitive(true);
    EXPECT_EQ(Lines(S.get()), (std::vector<String> { u"A", u"B", u"a", u"b" }));
    // Lookups then follow the new order, so "a" sits at index 2.
    EXPECT_EQ(S->IndexOf(u"a"), 2);

    // A comparer that contradicts itself must not break the list.
    TStringListPtr R(New<TStringList>());
    for (int I = 0; I < 100; ++I)
        R->Add(IntToStr(I));
    // Each comparer call advances Seed and ignores the lines. The value after the shift is at most
    // 65535, so modulo 3 minus 1 gives only -1, 0 or 1, an order with no consistency.
    unsigned Seed = 7;
    R->CustomSort(
        [&](TStringList*, Integer, Integer) { return Integer((Seed = Seed * 1103515245 + 12345) >> 16) % 3 - 1; });
    // SetSorted sorts again by text, after which the text of every number must be found.
    R->SetSorted(true);
    for (int I = 0; I < 100; ++I)
        EXPECT_GE(R->IndexOf(IntToStr(I)), 0);
}

TEST(StringList, StreamsAndFiles)
{
    TStringListPtr L = StringsOf({ u"\u00E9t\u00E9", u"\u20AC" });
    TOwnedPtr<TBytesStream> Mem(New<TBytesStream>());
    L->SaveToStream(Mem.get());
    // The copy takes Size bytes from the start of Bytes, the part the save wrote.
    std::string Saved(Mem->Bytes().begin(), Mem->Bytes().begin() + Mem->Size());
    // Each line, the last included, ends with CR LF.
    EXPECT_EQ(Saved, "\xC3\xA9t\xC3\xA9\r\n\xE2\x82\xAC\r\n");

    struct TCase {
        std::string Bytes;
        Word CodePage;
        std::vector<String> Lines;
    };
    // In the first and fourth cases the three leading bytes are dropped, so those bytes alone give
    // no lines. A lone LF still splits lines, and each of the two bytes in the last case becomes
    // U+FFFD.
    const TCase Cases[] = {
        { "\xEF\xBB\xBF"
          "a\nb",
            CP_UTF8, { u"a", u"b" } },
        { "a\r\n\xC3\xA9", CP_UTF8, { u"a", u"\u00E9" } },
        { "\xE9\x80", CP_1252, { u"\u00E9\u20AC" } },
        { "\xEF\xBB\xBF", CP_UTF8, {} },
        { "\xFF\xFE", CP_UTF8, { u"\uFFFD\uFFFD" } },
    };
    for (const auto& C : Cases) {
        TOwnedPtr<TBytesStream> In(New<TBytesStream>(std::vector<Byte>(C.Bytes.begin(), C.Bytes.end())));
        TStringListPtr R(New<TStringList>());
        R->LoadFromStream(In.get(), C.CodePage);
        EXPECT_EQ(Lines(R.get()), C.Lines);
    }
    TOwnedPtr<TBytesStream> Ansi(New<TBytesStream>());
    // Code page 1252 writes one byte per character, with the same CR LF breaks.
    L->SaveToStream(Ansi.get(), CP_1252);
    EXPECT_EQ(std::string(Ansi->Bytes().begin(), Ansi->Bytes().begin() + Ansi->Size()), "\xE9t\xE9\r\n\x80\r\n");
    EXPECT_THROW(L->SaveToStream(Ansi.get(), 437), EConvertError);

    Testing::TTempFolder Dir;
    const String Name = Dir.File("list.txt");
    {
        // A file already at the target path lets the test check that SaveToFile replaces it.
        std::ofstream Old(Dir / "list.txt");
        Old << "old content";
    }
    L->SaveToFile(Name);
    TStringListPtr R(New<TStringList>());
    R->LoadFromFile(Name);
    EXPECT_TRUE(R->Equals(L.get()));
    // Saving into a folder that is not there fails and touches nothing.
    EXPECT_ANY_THROW(L->SaveToFile(Dir.File("missing/list.txt")));
    EXPECT_ANY_THROW(R->LoadFromFile(Dir.File("none.txt")));
    // Removing the one saved file leaves the folder empty only if the failed save and load created
    // nothing else.
    std::filesystem::remove(Dir / "list.txt");
    EXPECT_TRUE(std::filesystem::is_empty(Dir.Path())); // no temporary file left behind
}
