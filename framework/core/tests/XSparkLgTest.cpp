/*
 * Tests word tables and language objects. Coded turns UTF-8 text into the base-36 digit form that
 * table values use, Utf16 adds a byte-order mark and widens ASCII, and TableOf loads bytes into a
 * TXW. The word table tests cover how the encoding is found, how each kind of line is parsed, and
 * that lookups follow each change of the list. The listener tests check registration, suspension
 * and the order procedures run in. The language tests cover the id read from word 1, named
 * streams, Assign, headers, projects and the sorting of a header list.
 */
#include "framework/core/XCore.Strings.h"
#include "framework/core/XSpark.Lg.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/testing/Testing.h"
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {
// A value as word tables store it: the UTF-8 bytes in base-36 digits.
std::string Coded(const std::string& Utf8)
{
    // The digit string comes back as raw bytes, so it can be joined into table text as a
    // std::string.
    const TCodePageString D = xStr::EncodeDigits({ RawBytes(Utf8), CP_UTF8 }, 36);
    return std::string(D.Bytes.begin(), D.Bytes.end());
}

std::string Utf16(const std::string& Ascii, bool Little)
{
    std::string Out = Little ? "\xFF\xFE" : "\xFE\xFF";
    for (char C : Ascii)
        Out += Little ? std::string { C, '\0' } : std::string { '\0', C };
    return Out;
}

TOwnedPtr<TBytesStream> StreamOf(const std::string& Bytes)
{
    return TOwnedPtr<TBytesStream>(New<TBytesStream>(std::vector<Byte>(Bytes.begin(), Bytes.end())));
}

TOwnedPtr<TXW> TableOf(const std::string& Bytes)
{
    TOwnedPtr<TXW> Words(MakeOwned<TXW>());
    auto Stream = StreamOf(Bytes);
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value; the table is returned even if loading failed.
    EXPECT_TRUE(LoadWords(Words.get(), Stream.get()));
    return Words;
}
}

// A word table's byte-order mark names its encoding and is not part of the
// first id; without one the bytes are ANSI.
TEST(WordTables, TheByteOrderMarkNamesTheEncoding)
{
    const std::string Line = "1A=" + Coded("Grüße") + "\r\n";
    // Each row must yield the single entry 1A = Grüße. The odd-byte row shows a trailing half unit
    // is tolerated, and the stray-byte row shows a line whose id is not hexadecimal is skipped
    // without spoiling the next line.
    const std::string Rows[][2] = {
        { "UTF-8 mark", "\xEF\xBB\xBF" + Line },
        { "UTF-16 little-endian mark", Utf16(Line, true) },
        { "UTF-16 big-endian mark", Utf16(Line, false) },
        { "UTF-16 with an odd last byte", Utf16(Line, true) + "7" },
        { "ANSI", Line },
        // A 1252 byte in a line of no use does not disturb the others.
        { "ANSI with a stray byte", "\xE9\xFF=x\n" + Line },
    };
    for (const auto& [Name, Bytes] : Rows) {
        SCOPED_TRACE(Name);
        auto Words = TableOf(Bytes);
        EXPECT_EQ(Words->Count(), 1);
        EXPECT_EQ(Words->GetWord(0x1A), u"Grüße");
    }
}

// Every kind of line in one table, and what a lookup answers for it.
TEST(WordTables, LinesAndLookups)
{
    const std::string Table = "1A=" + Coded("twenty-six") + "\r\n" // hexadecimal name
        + "XY=" + Coded("bad hex") + "\n" // skipped
        + "0=" + Coded("zero") + "\r" // id 0 is never stored
        + "no equals sign\n" // skipped
        + "1B=" + Coded("line#13#10break") + "\n" // bit 31 clear: a line break
        + "8000001B=" + Coded("kept#13#10as is") + "\n" // bit 31 set: four characters
        + "1FFFFFFFF=" + Coded("beyond 32 bits") + "\n" // skipped, not wrapped to FFFFFFFF
        + "000000001C=" + Coded("leading zeros") + "\n" + "1D=" + Coded("first") + "\n" + "1D=" + Coded("second") +
        "\n" // the first pair of an id wins
        + "1E=!!\n" // digits outside base 36 decode to a byte that is no UTF-8
        + "1F=" + Coded("\xC3(") + "\n" // invalid UTF-8
        + "20=" + Coded("odd") + "Z\n" // a lone last digit is no byte
        + "21=\n" // an empty value
        + " 22=" + Coded("blank before the id") + "\n";
    auto Words = TableOf(Table);
    // Lookups below show which of these lines answer.
    EXPECT_EQ(Words->Count(), 10);
    // "#13#10" becomes CR LF only when bit 31 of the id is clear: 0x1B gives line\r\nbreak, while
    // 0x8000001B keeps the text. 0xFFFFFFFF is empty because the nine-digit id was skipped, not
    // truncated. Bytes that are not valid UTF-8 decode to U+FFFD. 0x22 answers empty although its
    // line has a value, and 0x999 was never in the table.
    const std::pair<Cardinal, String> Lookups[] = {
        { 0x1A, u"twenty-six" },
        { 0x1B, u"line\r\nbreak" },
        { 0x8000001B, u"kept#13#10as is" },
        { 0xFFFFFFFF, u"" },
        { 0, u"" },
        { 0x1C, u"leading zeros" },
        { 0x1D, u"first" },
        { 0x1E, u"\uFFFD" },
        { 0x1F, u"\uFFFD(" },
        { 0x20, u"odd" },
        { 0x21, u"" },
        { 0x22, u"" },
        { 0x999, u"" },
    };
    // std::hex makes a failure print the id in hexadecimal, as the table writes it.
    for (const auto& [Id, Text] : Lookups)
        EXPECT_EQ(Words->GetWord(Id), Text) << std::hex << Id;
}

// Lookups are answered from an index of decoded texts: every change of
// the table must reach it.
TEST(WordTables, LookupsFollowEveryChangeOfTheTable)
{
    // Two entries share id 5 and a lookup answers the first in list order, so each reordering
    // changes the answer: the exchange puts "b" first, and Sort puts "a" ahead again.
    auto Words = TableOf("5=" + Coded("a") + "\n5=" + Coded("b") + "\n6=" + Coded("c") + "\n");
    EXPECT_EQ(Words->GetWord(5), u"a");
    Words->Exchange(0, 1);
    EXPECT_EQ(Words->GetWord(5), u"b");
    Words->Sort();
    EXPECT_EQ(Words->GetWord(5), u"a");
    Words->Add({ 7, Coded("d") });
    EXPECT_EQ(Words->GetWord(7), u"d");
    Words->Insert(0, { 5, Coded("e") });
    EXPECT_EQ(Words->GetWord(5), u"e");
    // Replacing item 0 (the "e" entry) with id 6 makes 5 answer "a" again and puts "f" ahead of
    // "c" for id 6.
    Words->SetItems(0, { 6, Coded("f") });
    EXPECT_EQ(Words->GetWord(5), u"a");
    EXPECT_EQ(Words->GetWord(6), u"f");
    // Removing that entry lets "c" answer for 6 again.
    Words->Delete(0);
    EXPECT_EQ(Words->GetWord(6), u"c");
    Words->Clear();
    EXPECT_EQ(Words->GetWord(6), u"");
}

namespace {

// Records the language procedures that ran, in order.
struct TListener {
    std::string Name;
    std::vector<std::string>* Log = nullptr;
    std::function<void()> Then;
    // Logs the name first, then runs Then, which tests use to raise or to change registrations
    // during a round.
    void Run()
    {
        Log->push_back(Name);
        if (Then)
            Then();
    }
    // Each call binds the same method to the same listener, so repeated Proc() calls count as one
    // procedure when registering and unregistering.
    TXAnyProcedure Proc() { return TXAnyProcedure::Method<&TListener::Run>(this); }
};

class LanguageListeners : public testing::Test {
protected:
    std::vector<std::string> Log;
    TListener A { "A", &Log, {} }, B { "B", &Log, {} }, C { "C", &Log, {} };

    // Restores global state the tests share: listeners unregistered, suspension ended without a
    // round, the current language cleared and NotifyOnLoad back on.
    void TearDown() override
    {
        for (TListener* L : { &A, &B, &C })
            UnregisterLanguageListener(L->Proc());
        ResumeLanguageListeners(false);
        Lg()->Clear();
        Lg()->NotifyOnLoad = true;
    }
    // Clears the log first, so the result holds only what one notification round ran.
    std::vector<std::string> Round()
    {
        Log.clear();
        NotifyLanguageListeners();
        return Log;
    }
};

using TLog = std::vector<std::string>;

} // namespace

TEST_F(LanguageListeners, RegisteredOnceRunAtOnceUnlessSuspended)
{
    // Registering runs the procedure once at once; a second registration of the same procedure
    // neither adds it again nor runs it.
    RegisterLanguageListener(A.Proc());
    RegisterLanguageListener(A.Proc());
    EXPECT_EQ(Log, TLog { "A" });
    // While suspended, registering B does not run it and a round runs nothing.
    SuspendLanguageListeners();
    RegisterLanguageListener(B.Proc());
    EXPECT_EQ(Round(), TLog {});
    // Resume with false runs nothing; resume with true runs one round over all registered
    // procedures in registration order.
    ResumeLanguageListeners(false);
    EXPECT_EQ(Log, TLog {});
    EXPECT_EQ(Round(), (TLog { "A", "B" }));
    SuspendLanguageListeners();
    Log.clear();
    ResumeLanguageListeners(true);
    EXPECT_EQ(Log, (TLog { "A", "B" }));
}

TEST_F(LanguageListeners, OneThatRaisesEndsTheRound)
{
    RegisterLanguageListener(A.Proc());
    B.Then = [] { throw EConvertError(u"broken caption"); };
    RegisterLanguageListener(C.Proc());
    // The immediate run raises out of the register call itself, yet B stays registered.
    EXPECT_THROW(RegisterLanguageListener(B.Proc()), EConvertError);
    // B sits after C; now B raises before C.
    UnregisterLanguageListener(C.Proc());
    // Re-registering C moves it behind B; its immediate run is wiped from the log by Round.
    RegisterLanguageListener(C.Proc());
    // The round stops at B and does not raise to the caller, so C never runs.
    EXPECT_EQ(Round(), (TLog { "A", "B" }));
}

TEST_F(LanguageListeners, ProceduresRemovingThemselvesOrOthers)
{
    RegisterLanguageListener(A.Proc());
    RegisterLanguageListener(B.Proc());
    RegisterLanguageListener(C.Proc());
    // A removes itself and C; B adds A again, which runs once, at once.
    A.Then = [&] {
        UnregisterLanguageListener(A.Proc());
        UnregisterLanguageListener(C.Proc());
    };
    B.Then = [&] {
        A.Then = nullptr;
        RegisterLanguageListener(A.Proc());
    };
    // First round: A removes itself and C, so C is skipped, and B registers A anew, which runs it
    // at once inside the round. The list is then B, A, which the second round shows.
    EXPECT_EQ(Round(), (TLog { "A", "B", "A" }));
    B.Then = nullptr;
    EXPECT_EQ(Round(), (TLog { "B", "A" }));
}

TEST_F(LanguageListeners, TheCurrentLanguageRunsThemWhenItChanges)
{
    RegisterLanguageListener(A.Proc());
    // Word 1 holds the language id as decimal text. 1031 is 0x407, shown padded to four
    // hexadecimal digits.
    auto Stream = StreamOf("1=" + Coded("1031") + "\n");
    Log.clear();
    EXPECT_TRUE(Lg()->LoadWordsFromStream(Stream.get(), true));
    EXPECT_EQ(Log, TLog { "A" });
    EXPECT_EQ(GetCurrentLgID(), 1031u);
    EXPECT_EQ(GetCurrentLgIDHex(), u"0407");

    // Not while NotifyOnLoad is off, and never for another language object.
    TOwnedPtr<TXLg> Other(New<TXLg>());
    Log.clear();
    EXPECT_TRUE(Other->LoadWordsFromStream(Stream.get(), true));
    Lg()->NotifyOnLoad = false;
    EXPECT_TRUE(Lg()->LoadWordsFromStream(Stream.get(), true));
    EXPECT_EQ(Log, TLog {});
    // Assigning to the current language always runs them.
    Other->NotifyOnLoad = true;
    // Assign into the current language runs the listeners whatever its own NotifyOnLoad, and takes
    // NotifyOnLoad from the source, true here.
    Lg()->Assign(Other.get());
    EXPECT_EQ(Log, TLog { "A" });
    EXPECT_TRUE(Lg()->NotifyOnLoad);
    Log.clear();
    Other->Assign(Lg());
    EXPECT_EQ(Log, TLog {});
}

TEST(Languages, LanguageIdsAndTheirHexadecimalForm)
{
    // Text that is not a decimal number within 32 bits gives 0: 4294967296 overflows, "10x" has a
    // trailing letter, and the empty text has no digits.
    const std::pair<std::string, Cardinal> Cases[] = {
        { "9", 9 },
        { "1031", 1031 },
        { "74565", 0x12345 },
        { "4294967295", 0xFFFFFFFF },
        { "4294967296", 0 },
        { "10x", 0 },
        { "", 0 },
    };
    TOwnedPtr<TXLg> Lang(New<TXLg>());
    for (const auto& [Text, Id] : Cases) {
        Lang->Clear();
        auto Stream = StreamOf("1=" + Coded(Text) + "\n");
        ASSERT_TRUE(Lang->LoadWordsFromStream(Stream.get(), false));
        EXPECT_EQ(Lang->GetLgID(), Id) << Text;
    }
    Lang->Clear();
    EXPECT_EQ(Lang->GetLgID(), 0u);
    Lg()->Clear();
    EXPECT_EQ(GetCurrentLgIDHex(), u"0000");
    auto Stream = StreamOf("1=" + Coded("74565") + "\n");
    // Off, so loading into the current language runs no listeners. The hexadecimal form grows past
    // four digits when needed: 74565 is 0x12345.
    Lg()->NotifyOnLoad = false;
    Lg()->LoadWordsFromStream(Stream.get(), false);
    EXPECT_EQ(GetCurrentLgIDHex(), u"12345");
    Lg()->Clear();
    Lg()->NotifyOnLoad = true;
}

TEST(Languages, NamedStreams)
{
    TOwnedPtr<TXLg> Lang(New<TXLg>());
    auto Help = StreamOf("{\\rtf1 help}");
    // The position is moved off 0 to show that AddStream copies the whole stream, not just what
    // follows the position.
    Help->SetPosition(5);
    TXBI* Item = Lang->AddStream(u".rtf", Help.get(), u"Help");
    ASSERT_TRUE(Item);
    EXPECT_EQ(Item->Data()->DataClass(), u".rtf");
    // Stream names match without regard to case.
    TMemoryStream* Found = Lang->GetStream(u"HELP");
    ASSERT_EQ(Found, Item->Data()->DataStream());
    EXPECT_EQ(Testing::StreamBytes(Found),
        (Testing::Bytes { '{', '\\', 'r', 't', 'f', '1', ' ', 'h', 'e', 'l', 'p', '}' }));

    // A stream that cannot be read adds nothing.
    EXPECT_EQ(Lang->AddStream(u".rtf", nullptr, u"Broken"), nullptr);
    EXPECT_EQ(Lang->Streams()->Count(), 1);

    // The shared answer for a missing name is empty every time.
    TMemoryStream* None = Lang->GetStream(u"Missing");
    ASSERT_TRUE(None);
    None->WriteBuffer("junk", 4);
    EXPECT_EQ(Lang->GetStream(u"Other")->Size(), 0);
    EXPECT_EQ(Lang->GetStream(u"Other")->Position(), 0);

    // Assigning copies words and streams; the copy is no shared stream.
    auto Words = StreamOf("1A=" + Coded("copied") + "\n");
    ASSERT_TRUE(Lang->LoadWordsFromStream(Words.get(), true));
    Lang->NotifyOnLoad = false;
    TOwnedPtr<TXLg> Copy(New<TXLg>());
    auto Old = StreamOf("1B=" + Coded("dropped") + "\n");
    Copy->LoadWordsFromStream(Old.get(), true);
    // Assign replaces Copy's words, so 1B is gone, takes NotifyOnLoad and copies the streams:
    // clearing Found leaves the copy's 12 bytes.
    Copy->Assign(Lang.get());
    EXPECT_EQ(Copy->GetWord(0x1A), u"copied");
    EXPECT_EQ(Copy->GetWord(0x1B), u"");
    EXPECT_FALSE(Copy->NotifyOnLoad);
    ASSERT_NE(Copy->GetStream(u"help"), Found);
    EXPECT_EQ(Copy->GetStream(u"help")->Size(), Found->Size());
    Found->Clear();
    EXPECT_EQ(Copy->GetStream(u"help")->Size(), 12);

    Copy->Clear();
    EXPECT_EQ(Copy->Words()->Count(), 0);
    EXPECT_EQ(Copy->Streams()->Count(), 0);
}

TEST(Languages, HeadersProjectsAndTheirList)
{
    TOwnedPtr<TXLgProject> Project(New<TXLgProject>());
    Project->SetName(u"Deutsch");
    Project->SetLgID(1031);
    Project->SetAppID(6001);
    Project->SetAppVer(600);
    Project->SetRevision(u"3");
    Project->SetAuthor(u"Ann");
    Project->SetContact(u"ann@example.org");
    Project->SetComments(u"none");
    Project->SetData(u"d");
    Project->FileName = u"/lang/de.lng";
    Project->Words()->WriteBuffer("1=1", 3);
    auto Help = StreamOf("help");
    Project->Streams()->Add()->Data()->LoadFromStream(u".rtf", Help.get());

    TOwnedPtr<TXLgProject> Copy(New<TXLgProject>());
    Copy->Assign(Project.get());
    // Every field set above must survive Assign on both objects; the concatenation checks five
    // string fields in one compare.
    for (TXLgHeader* H : { static_cast<TXLgHeader*>(Project.get()), static_cast<TXLgHeader*>(Copy.get()) }) {
        EXPECT_EQ(H->Name(), u"Deutsch");
        EXPECT_EQ(H->LgID(), 1031u);
        EXPECT_EQ(H->AppID(), 6001u);
        EXPECT_EQ(H->AppVer(), 600u);
        EXPECT_EQ(H->Revision() + H->Author() + H->Contact() + H->Comments() + H->Data(), u"3Annann@example.orgnoned");
        EXPECT_EQ(H->FileName, u"/lang/de.lng");
    }
    EXPECT_EQ(Testing::StreamBytes(Copy->Words()), (Testing::Bytes { '1', '=', '1' }));
    ASSERT_EQ(Copy->Streams()->Count(), 1);
    EXPECT_EQ(Copy->Streams()->Items(0)->Data()->Size(), 4);
    Copy->Clear();
    EXPECT_EQ(Copy->Name() + Copy->Author() + Copy->FileName, u"");
    EXPECT_EQ(Copy->LgID() + Copy->AppID() + Copy->AppVer(), 0u);
    EXPECT_EQ(Copy->Words()->Size(), 0);
    EXPECT_EQ(Copy->Streams()->Count(), 0);

    TOwnedPtr<TXLgHeaderList> List(New<TXLgHeaderList>());
    // Sorting an empty list must not fail.
    List->SortLanguages();
    const std::pair<const char16_t*, Cardinal> Languages[] = { { u"français", 1036 }, { u"Deutsch", 1031 },
        { u"English", 9 }, { u"deutsch", 2055 }, { u"Čeština", 1029 } };
    for (const auto& [Name, Id] : Languages) {
        TXLgHeader* H = List->AddNew();
        H->SetName(Name);
        H->SetLgID(Id);
    }
    TOwnedPtr<TMemoryStream> BuiltIn(New<TMemoryStream>());
    List->Items(3)->Stream = BuiltIn.get();
    // Until sorted, indexes follow insertion order: 1031 is at 1 and the built-in stream is on
    // item 3.
    EXPECT_EQ(List->IndexOfLgID(1031), 1);
    EXPECT_EQ(List->IndexOfLgID(7), -1);
    EXPECT_EQ(List->IndexOfBuiltIn(), 3);
    List->SortLanguages();
    std::vector<String> Order;
    for (Integer I = 0; I < List->Count(); ++I)
        Order.push_back(List->Items(I)->Name());
    // English first, then by name without regard to case (equal names keep
    // their order).
    EXPECT_EQ(Order, (std::vector<String> { u"English", u"Deutsch", u"deutsch", u"français", u"Čeština" }));
    // The built-in item ("deutsch") has moved from 3 to 2 by the sort.
    EXPECT_EQ(List->IndexOfBuiltIn(), 2);
}
