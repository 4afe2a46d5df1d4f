/*
 * Tests the TXQStream container format by building a golden container, checking its bytes at fixed
 * offsets and reading it back. The helpers edit raw bytes as little-endian values and reseal CRCs,
 * so each damage case breaks one thing while every other check still passes. The cases cover
 * damaged inputs, identity checks, appending, compaction, inflation budgets, large tables and
 * writes that fail part way on a capped stream or under a file size limit. The fixture clears the
 * error state before each test, so GetXErrorCode reports only what that test did.
 */
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.QStream.h"
#include "framework/core/XCore.Qi.CRC.h"
#include "framework/core/XCore.ZLib.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using TBytes = std::vector<Byte>;

// Reads a little-endian 32-bit value whose lowest byte is at At: bytes 01 00 00 00 give 1. At + 3
// must lie inside B, because operator[] does no range check.
Cardinal Get32(const TBytes& B, size_t At)
{
    return Cardinal(B[At]) | Cardinal(B[At + 1]) << 8 | Cardinal(B[At + 2]) << 16 | Cardinal(B[At + 3]) << 24;
}

// Writes V little-endian into At..At+3 as the counterpart of Get32. B must already be large
// enough, because this assigns bytes and never grows the vector.
void Put32(TBytes& B, size_t At, Cardinal V)
{
    for (int I = 0; I < 4; ++I)
        B[At + size_t(I)] = Byte(V >> (8 * I));
}

// V is cast to UInt64 before shifting, so a negative value is stored as its two's complement. For
// example, -5 becomes FB FF FF FF FF FF FF FF, which the "negative resource" case relies on.
void Put64(TBytes& B, size_t At, Int64 V)
{
    for (int I = 0; I < 8; ++I)
        B[At + size_t(I)] = Byte(UInt64(V) >> (8 * I));
}

// Copies N raw bytes starting at At into a std::string for comparing signatures and names byte for
// byte. No character decoding takes place.
std::string Text(const TBytes& B, size_t At, size_t N)
{
    return std::string(reinterpret_cast<const char*>(B.data() + At), N);
}

TBytes FileBytes(const String& Name)
{
    // Converts the container's String name to UTF-8 for the testing file helpers; WriteFileBytes
    // below does the same.
    return Testing::ReadFileBytes(StringToUTF8(Name));
}

void WriteFileBytes(const String& Name, const TBytes& B)
{
    Testing::WriteFileBytes(StringToUTF8(Name), B);
}

// A memory stream that stops taking bytes at Cap, as a full disk does.
class TCappedStream : public TMemoryStream {
public:
    // Absolute stream offset past which no byte is stored. It starts at 0, so nothing can be
    // written until a test raises it.
    Int64 Cap = 0;
    // Shortens each write to the room left before Cap and returns the shortened count, so the
    // caller sees a short write instead of an exception. For example, with Cap 100, Position 90
    // and Count 30, only 10 bytes are stored and 10 is returned.
    Int64 Write(const void* Buffer, Int64 Count) override
    {
        // The clamp to 0 covers a position already past Cap, where Cap - Position() would be
        // negative.
        Int64 Room = std::max<Int64>(Cap - Position(), 0);
        return TMemoryStream::Write(Buffer, std::min(Count, Room));
    }
};

// Files may not grow past Limit bytes while it lives: writes beyond fail
// with EFBIG, as on a full disk.
class TFileSizeLimit {
public:
    // Lowers only the soft RLIMIT_FSIZE and leaves the hard limit as it was. SIGXFSZ is ignored so
    // that a write beyond the limit fails with EFBIG; the signal's default action would end the
    // test process.
    explicit TFileSizeLimit(rlim_t Limit)
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        // Starts from the current limits so that rlim_max is carried over unchanged.
        rlimit New = FOld;
        New.rlim_cur = Limit;
        setrlimit(RLIMIT_FSIZE, &New);
    }
    // Puts back the saved limit first and the saved handler second, reversing the constructor.
    // This lets later tests write files of any size.
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    // Limits read in the constructor and restored by the destructor.
    rlimit FOld {};
    // Handler that was active before SIG_IGN, returned by std::signal.
    void (*FOldHandler)(int) = nullptr;
};

// Recomputes the CRC at At + 4 over the N body bytes behind it.
void Reseal(TBytes& B, size_t At, size_t N)
{
    // Record layout this relies on: the CRC sits at At + 4 and the body starts at At + 8. For
    // example, Reseal(B, HeaderLinkAt, 8) hashes bytes 224..231 and stores the result at 220,
    // starting from a CRC of 0.
    Cardinal CRC = 0;
    CRC32OfBuffer(CRC, B.data() + At + 8, Int64(N));
    Put32(B, At + 4, CRC);
}

TXRIdentity DataIdentity()
{
    // The identity is stored in the file header: 3000 is checked at byte 12, and the name length 4
    // and the name "Data" at bytes 32 and 33.
    TXRIdentity Id;
    SetFilerIdentity(Id, 3000, 0, 0, 0, 0, u"Data");
    return Id;
}

// Written through AddResourceText, which stores it as a zlib stream (the golden test checks for
// 0x78 at ResourcesAt).
const std::string Letter = "Dear reader, this text is stored compressed. Dear reader, again.";
// Written through AddResourceBuffer and stored as is, directly before the end record.
const std::string Raw = "RAW!!";

// The golden container of these tests, with its offsets:
//   0 file header, 107 link, 123 group "Data" (id 1, no data),
//   216 link, 232 header (group 1, kind 3, three entries: the letter
//   compressed, five raw bytes, one never written), then the end record.
constexpr size_t GroupAt = 123;
// Link record whose 64-bit target at +8 is the next position to read. The link at 107 points here.
constexpr size_t HeaderLinkAt = 216;
constexpr size_t HeaderAt = 232;
// The resource table follows the header's 36 bytes and holds 16 bytes per entry: 232 + 36 = 268.
// Entry 0's stored size is at TableAt + 8, and entry 1's CRC is at TableAt + 16.
constexpr size_t TableAt = HeaderAt + 36;
// The three 16-byte entries end at 268 + 48 = 316, where the letter's zlib bytes begin.
constexpr size_t ResourcesAt = TableAt + 3 * 16;

// Call order: open with create, add the group, begin the header naming that group, add resources,
// end the header. The stream stays open for the caller. An ASSERT failing here returns only from
// this helper, so the calling test keeps running.
void WriteGolden(TXQStream* C, TStream* S)
{
    C->SetIdentity(DataIdentity());
    ASSERT_TRUE(C->OpenStream(xroCreate | xroRead | xroWrite, S, false, nullptr, 0));
    ASSERT_TRUE(C->AddNamedGroup(u"Data", nullptr, false, nullptr));
    // The last argument declares three entries but only two are added. Entry 2 stays unwritten and
    // reads back as zero bytes.
    ASSERT_TRUE(C->BeginNamedHeader(u"Data", 3, false, nullptr, 3));
    ASSERT_TRUE(C->AddResourceText(-1, UTF8ToString(Letter), false, nullptr));
    ASSERT_TRUE(C->AddResourceBuffer(1, Raw.data(), nullptr, Integer(Raw.size())));
    ASSERT_TRUE(C->EndNamedHeader(false));
}

// Close writes the end record, so the result is a complete container that the other tests use as
// their byte reference.
TBytes GoldenBytes()
{
    auto S = MakeOwned<TMemoryStream>();
    auto C = MakeOwned<TXQStream>();
    WriteGolden(C.get(), S.get());
    C->Close();
    return Testing::StreamBytes(S.get());
}

class Container : public testing::Test {
protected:
    // Each test gets its own temporary folder, so file names can repeat across tests.
    Testing::TTempFolder Folder { "container-test" };
    void SetUp() override { ClearXError(); }
    // Builds a path inside the test's temporary folder.
    String File(const std::string& Name) { return Folder.File(Name); }
};

TEST_F(Container, GoldenFileLayoutAndReadBack)
{
    String Name = File("golden.xq");
    {
        auto C = MakeOwned<TXQStream>();
        C->SetIdentity(DataIdentity());
        ASSERT_TRUE(C->OpenFile(xroCreate | xroRead | xroWrite, Name, false, nullptr, 0));
        // The file is open exclusively while it is written.
        auto Other = MakeOwned<TXQStream>();
        // While the first TXQStream holds the file open for writing, a second open fails with
        // xecReadFailed.
        EXPECT_FALSE(Other->OpenFile(xroRead | xroWrite, Name, false, nullptr, 0));
        EXPECT_EQ(GetXErrorCode(), xecReadFailed);
        C->Close();
        // Reopening in append mode and adding the same content must produce exactly the bytes that
        // writing to memory does (checked at 160).
        ASSERT_TRUE(C->OpenFileAppend(xroRead | xroWrite, Name, false, nullptr, 0));
        ASSERT_TRUE(C->AddNamedGroup(u"Data", nullptr, false, nullptr));
        ASSERT_TRUE(C->BeginNamedHeader(u"Data", 3, false, nullptr, 3));
        ASSERT_TRUE(C->AddResourceText(-1, UTF8ToString(Letter), false, nullptr));
        ASSERT_TRUE(C->AddResourceBuffer(1, Raw.data(), nullptr, Integer(Raw.size())));
        ASSERT_TRUE(C->EndNamedHeader(false));
    }
    TBytes B = FileBytes(Name);
    EXPECT_EQ(B, GoldenBytes());

    ASSERT_GT(B.size(), ResourcesAt + 16);
    EXPECT_EQ(Text(B, 0, 4), "XXFQ");
    // The value read at 8 is the file header's version field, which is 1 here. The "version"
    // damage case sets it to 2.
    EXPECT_EQ(Get32(B, 8), 1u);
    EXPECT_EQ(Get32(B, 12), 3000u);
    // Length byte of the name stored just after it at 33.
    EXPECT_EQ(B[32], 4);
    EXPECT_EQ(Text(B, 33, 4), "Data");
    EXPECT_EQ(Text(B, 107, 4), "XXNQ");
    // The low 32 bits of the 64-bit link target at 107 + 8 point at the second link, 216.
    EXPECT_EQ(Get32(B, 115), Cardinal(HeaderLinkAt));
    EXPECT_EQ(Text(B, GroupAt, 4), "XXGQ");
    // The group's id is at offset 12 inside its record; the first named group gets id 1.
    EXPECT_EQ(Get32(B, GroupAt + 12), 1u);
    EXPECT_EQ(Text(B, HeaderLinkAt, 4), "XXNQ");
    EXPECT_EQ(Text(B, HeaderAt, 4), "XXHQ");
    // Entry count of the header, matching the 3 given to BeginNamedHeader.
    EXPECT_EQ(B[HeaderAt + 26], 3);
    EXPECT_EQ(Text(B, B.size() - 16, 4), "XXEQ");
    Cardinal RawCRC = 0;
    CRC32OfBuffer(RawCRC, Raw.data(), Int64(Raw.size()));
    // Entry 1's CRC equals the CRC of the raw bytes as stored.
    EXPECT_EQ(Get32(B, TableAt + 16), RawCRC);
    // Resources are laid out in entry order, so the last one, the raw bytes, ends where the
    // 16-byte end record begins.
    EXPECT_EQ(Text(B, B.size() - 16 - Raw.size(), Raw.size()), Raw);
    EXPECT_EQ(B[ResourcesAt], 0x78); // the letter as a zlib stream

    auto C = MakeOwned<TXQStream>();
    // OnHeader decides whether the container's identity is accepted. It captures C by reference
    // and asks C itself to compare.
    C->OnHeader = [&](TObject*, bool& Accept) { Accept = C->CheckIdentity(3000, 0, 0, 0, 0, u"Data"); };
    ASSERT_TRUE(C->OpenFile(xroRead, Name, false, nullptr, 0));
    EXPECT_EQ(GetXErrorCode(), xecNone);
    EXPECT_TRUE(C->EndSeen());
    ASSERT_EQ(C->Groups()->Count(), 1);
    TXRGroupObject* G = C->Groups()->Items(0);
    EXPECT_EQ(G->Body.Name.ToString(), u"Data");
    ASSERT_EQ(G->Headers->Count(), 1);
    String Letters;
    ASSERT_TRUE(C->ReadResourceText(u"Data", 0, false, nullptr, Letters, 0));
    EXPECT_EQ(Letters, UTF8ToString(Letter));
    EXPECT_EQ(C->LastReadCount(), 3);

    // Reading into a stream that holds older, longer bytes gives exactly the resource.
    auto Dest = MakeOwned<TBytesStream>(TBytes(500, 0xEE));
    ASSERT_TRUE(C->ReadResource(u"Data", 0, false, nullptr, Dest.get(), 1));
    EXPECT_EQ(Testing::StreamBytes(Dest.get()), TBytes(Raw.begin(), Raw.end()));
    // Entry 2 was declared but never written; reading it succeeds and leaves Dest empty.
    ASSERT_TRUE(C->ReadResource(u"Data", 0, false, nullptr, Dest.get(), 2));
    EXPECT_EQ(Dest->Size(), 0);
    EXPECT_FALSE(C->ReadResource(u"Data", 1, false, nullptr, Dest.get(), 0));
    EXPECT_FALSE(C->ReadResource(u"Nope", 0, false, nullptr, Dest.get(), 0));
    // ReadNamedResourceOfKind succeeds with -1 and fails with 2 for the same group and entry.
    EXPECT_TRUE(C->ReadNamedResourceOfKind(u"Data", -1, false, nullptr, Dest.get(), 1, 0));
    EXPECT_FALSE(C->ReadNamedResourceOfKind(u"Data", 2, false, nullptr, Dest.get(), 1, 0));
    EXPECT_EQ(GetXErrorCode(), xecNone);
}

TEST_F(Container, ReadResourceBufferKeepsToTheCallersBuffer)
{
    auto S = MakeOwned<TMemoryStream>();
    auto C = MakeOwned<TXQStream>();
    WriteGolden(C.get(), S.get());
    // Reads straight after WriteGolden without closing, using the header object the writer keeps
    // in memory.
    TXRHeaderObject* H = C->Groups()->Items(0)->Headers->Items(0);
    char Buf[200] {};
    // Starts at -1 so every case proves the call sets Length, including to 0 on failure.
    Int64 Length = -1;
    struct TCase {
        Word Index;
        Int64 Capacity;
        bool Ok;
        Int64 Length;
    };
    // Capacity must hold the whole entry: 5 raw bytes fit in 5 but not in 4. The letter needs its
    // full inflated size, so 10 is too small. Unwritten entry 2 succeeds with length 0 even at
    // capacity 0, and index 3 lies beyond the three declared entries.
    const TCase Cases[] = {
        { 1, 5, true, 5 },
        { 1, 4, false, 0 },
        { 0, 200, true, Int64(Letter.size()) },
        { 0, 10, false, 0 },
        { 2, 0, true, 0 },
        { 3, 200, false, 0 },
    };
    for (const TCase& T : Cases) {
        // Clears the error state so each case starts fresh.
        ClearXError();
        EXPECT_EQ(C->ReadResourceBuffer(H, T.Index, nullptr, Buf, T.Capacity, &Length), T.Ok) << T.Index;
        EXPECT_EQ(Length, T.Length) << T.Index;
    }
    // Buf must receive the inflated letter, not its zlib form.
    ASSERT_TRUE(C->ReadResourceBuffer(H, 0, nullptr, Buf, 200, &Length));
    EXPECT_EQ(std::string(Buf, size_t(Length)), Letter);
}

TEST_F(Container, WritingRules)
{
    auto S = MakeOwned<TMemoryStream>();
    auto C = MakeOwned<TXQStream>();
    C->SetIdentity(DataIdentity());
    ASSERT_TRUE(C->OpenStream(xroCreate | xroRead | xroWrite, S.get(), false, nullptr, 0));
    // A fresh create writes only the 107-byte file header; no end record exists until Close.
    EXPECT_EQ(S->Size(), 107);
    // A header before its group, two records with one id, a resource too many.
    ASSERT_TRUE(C->BeginHeader(5, 4, nullptr, 1));
    ASSERT_TRUE(C->AddResourceBuffer(0, "a", nullptr, 1));
    EXPECT_FALSE(C->AddResourceBuffer(0, "b", nullptr, 1));
    EXPECT_EQ(GetXErrorCode(), xecNone);
    ASSERT_TRUE(C->EndHeader());
    ASSERT_TRUE(C->AddGroup(5, u"First", nullptr, nullptr));
    // A second group record with id 5. On reading back, FindGroupById(5) returns "First" with the
    // earlier header attached.
    ASSERT_TRUE(C->AddGroup(5, u"Second", nullptr, nullptr));
    auto Data = MakeOwned<TStringStream>(u"group data");
    // A named group takes the next free id, 6 here after 5, and its data is stored with a CRC.
    ASSERT_TRUE(C->AddNamedGroup(u"WithData", Data.get(), false, nullptr));
    C->Close();

    ASSERT_TRUE(C->OpenStream(xroRead, S.get(), false, nullptr, 0));
    EXPECT_EQ(GetXErrorCode(), xecNone);
    TXRGroupObject* G = C->Groups()->FindGroupById(5);
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->Body.Name.ToString(), u"First");
    EXPECT_EQ(G->Headers->Count(), 1);
    TXRGroupObject* W = C->Groups()->FindGroupByName(u"WithData");
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->Body.Id, 6u);
    EXPECT_TRUE(W->Valid); // the data matched its CRC
    // The group data is checked against its CRC while it is read and then dropped, so Data stays
    // empty.
    EXPECT_EQ(W->Data->Size(), 0); // and was not kept
    EXPECT_EQ(C->Groups()->NextGroupId(), 7u);

    // Writing needs the write flag.
    EXPECT_FALSE(C->AddGroup(9, u"No", nullptr, nullptr));
    EXPECT_EQ(GetXErrorCode(), xecWriteFailed);
}

TEST_F(Container, EmptyContainerAndCutEndRecord)
{
    auto S = MakeOwned<TMemoryStream>();
    auto C = MakeOwned<TXQStream>();
    C->SetIdentity(DataIdentity());
    // xroCreateEmpty with Close leaves only the 107-byte header and no end record. Reading then
    // opens but reports xecContainerNoEnd.
    ASSERT_TRUE(C->OpenStream(xroCreateEmpty | xroRead | xroWrite, S.get(), false, nullptr, 0));
    C->Close();
    EXPECT_EQ(S->Size(), 107);
    ASSERT_TRUE(C->OpenStream(xroRead, S.get(), false, nullptr, 0));
    EXPECT_EQ(GetXErrorCode(), xecContainerNoEnd);
    EXPECT_EQ(C->Groups()->Count(), 0);

    TBytes B = GoldenBytes();
    // Drops the end record from the golden bytes. The open succeeds with xecContainerNoEnd, and
    // every record before it stays readable.
    B.resize(B.size() - 16);
    auto Cut = MakeOwned<TBytesStream>(B);
    ASSERT_TRUE(C->OpenStream(xroRead, Cut.get(), false, nullptr, 0));
    EXPECT_EQ(GetXErrorCode(), xecContainerNoEnd);
    String Letters;
    EXPECT_TRUE(C->ReadResourceText(u"Data", 0, false, nullptr, Letters, 0));
}

TEST_F(Container, DamagedInputs)
{
    const TBytes Golden = GoldenBytes();
    // Entry 0's stored size, meaning the length of the zlib form, taken from the low half of its
    // 64-bit field. It is used to flip a byte in the middle of the compressed letter.
    const size_t LetterSize = size_t(Get32(Golden, TableAt + 8));
    struct TCase {
        const char* Name;
        std::function<void(TBytes&)> Damage;
        bool Opens;
        Integer Code;
        bool Readable; // the letter can still be read
    };
    // Opens states the expected result of OpenStream, Code the error left afterwards, and Readable
    // whether entry 0 of "Data" can still be read.
    const TCase Cases[] = {
        { "intact", [](TBytes&) {}, true, xecNone, true },
        { "file header CRC", [](TBytes& B) { B[40] ^= 1; }, false, xecContainerHeader, false },
        { "version",
            [](TBytes& B) {
                // The version is changed and the 75-byte header body resealed, so the CRC passes
                // and the refusal comes from the version value itself.
                B[8] = 2;
                Reseal(B, 0, 75);
            },
            false, xecContainerHeader, false },
        { "not a container", [](TBytes& B) { B[2] = 'Y'; }, false, xecContainerHeader, false },
        { "too short", [](TBytes& B) { B.resize(60); }, false, xecContainerHeader, false },
        { "bad slot", [](TBytes& B) { B[107] = 'Q'; }, false, xecCRCMismatch, false },
        { "link CRC", [](TBytes& B) { B[111] ^= 1; }, false, xecCRCMismatch, false },
        { "link past the end",
            [](TBytes& B) {
                // A link whose target is 2^40 bytes into a much shorter stream, resealed so that
                // only the range check fails. The scan stops with xecContainerScan.
                Put64(B, HeaderLinkAt + 8, Int64(1) << 40);
                Reseal(B, HeaderLinkAt, 8);
            },
            false, xecContainerScan, false },
        { "link to itself",
            [](TBytes& B) {
                Put64(B, HeaderLinkAt + 8, HeaderLinkAt);
                Reseal(B, HeaderLinkAt, 8);
            },
            true, xecContainerNoEnd, false },
        { "link backwards",
            [](TBytes& B) {
                Put64(B, HeaderLinkAt + 8, 107);
                Reseal(B, HeaderLinkAt, 8);
            },
            true, xecContainerNoEnd, false },
        { "cut in a record", [](TBytes& B) { B.resize(HeaderAt + 20); }, false, xecContainerScan, false },
        { "group body CRC", [](TBytes& B) { B[GroupAt + 20] ^= 1; }, true, xecCRCMismatch, false },
        { "oversized group data",
            [](TBytes& B) {
                // Writes 2^40 into the 64-bit field at GroupAt + 85, inside the resealed 85-byte
                // group body. Only the group suffers, so the letter's header still reads.
                Put64(B, GroupAt + 85, Int64(1) << 40);
                Reseal(B, GroupAt, 85);
            },
            true, xecReadFailed, true },
        { "oversized resource",
            [](TBytes& B) {
                // Sets entry 1's size to 2^50 and recomputes the table CRC stored at HeaderAt + 8.
                // That CRC lies inside the header body, so the final Reseal must come after it.
                Put64(B, TableAt + 16 + 8, Int64(1) << 50);
                Reseal(B, HeaderAt, 28);
                Cardinal CRC = 0;
                CRC32OfBuffer(CRC, B.data() + TableAt, 48);
                Put32(B, HeaderAt + 8, CRC);
                Reseal(B, HeaderAt, 28);
            },
            true, xecReadFailed, false },
        { "negative resource",
            [](TBytes& B) {
                // Sets the letter's stored size to -5, written as two's complement by Put64, and
                // reseals the table and header CRCs the same way.
                Put64(B, TableAt + 8, -5);
                Cardinal CRC = 0;
                CRC32OfBuffer(CRC, B.data() + TableAt, 48);
                Put32(B, HeaderAt + 8, CRC);
                Reseal(B, HeaderAt, 28);
            },
            true, xecReadFailed, false },
        { "huge resource count",
            [](TBytes& B) {
                // Sets the entry count to 65535. Such a table needs 65535 × 16 bytes, far beyond
                // the stream's end.
                B[HeaderAt + 26] = 0xFF;
                B[HeaderAt + 27] = 0xFF;
                Reseal(B, HeaderAt, 28);
            },
            true, xecReadFailed, false },
        { "table CRC", [](TBytes& B) { B[TableAt + 4] ^= 1; }, true, xecCRCMismatch, false },
        { "resource bytes", [&](TBytes& B) { B[ResourcesAt + LetterSize / 2] ^= 0x40; }, true, xecNone, false },
        { "header body CRC", [](TBytes& B) { B[HeaderAt + 16] ^= 1; }, true, xecCRCMismatch, false },
    };
    for (const TCase& T : Cases) {
        TBytes B = Golden;
        T.Damage(B);
        auto S = MakeOwned<TBytesStream>(B);
        auto C = MakeOwned<TXQStream>();
        // CheckIdentity with three values accepts the golden container's identity here.
        C->OnHeader = [&](TObject*, bool& Accept) { Accept = C->CheckIdentity(3000, 0, 0); };
        ClearXError();
        EXPECT_EQ(C->OpenStream(xroRead, S.get(), false, nullptr, 0), T.Opens) << T.Name;
        EXPECT_EQ(GetXErrorCode(), T.Code) << T.Name;
        // Only header refusals must leave the container closed.
        if (!T.Opens && T.Code == xecContainerHeader)
            EXPECT_FALSE(C->IsOpen()) << T.Name;
        // Scan failures must mark the container as damaged.
        if (T.Code == xecContainerScan)
            EXPECT_TRUE(C->Damaged()) << T.Name;
        String Letters;
        // The resource-bytes case opens without error, yet the corrupted letter cannot be read.
        EXPECT_EQ(C->ReadResourceText(u"Data", 0, false, nullptr, Letters, 0), T.Readable) << T.Name;
        if (T.Readable)
            EXPECT_EQ(Letters, UTF8ToString(Letter)) << T.Name;
    }
}

TEST_F(Container, WrongIdentityIsRefused)
{
    auto S = MakeOwned<TBytesStream>(GoldenBytes());
    struct TCase {
        Integer V1, V2;
        const char16_t* Name;
    };
    // Each case differs from the stored identity in exactly one value: the first number, the
    // second number, or the name.
    const TCase Cases[] = { { 100, 0, u"Data" }, { 3000, 6001, u"Data" }, { 3000, 0, u"Language" } };
    for (const TCase& T : Cases) {
        auto C = MakeOwned<TXQStream>();
        C->OnHeader = [&](TObject*, bool& Accept) { Accept = C->CheckIdentity(T.V1, T.V2, 0, 0, 0, T.Name); };
        EXPECT_FALSE(C->OpenStream(xroRead, S.get(), false, nullptr, 0));
        EXPECT_EQ(GetXErrorCode(), xecContainerHeader);
        EXPECT_FALSE(C->IsOpen());
        EXPECT_EQ(C->Groups()->Count(), 0);
    }
    auto C = MakeOwned<TXQStream>();
    C->OnHeader = [&](TObject*, bool& Accept) { Accept = C->CheckIdentity(1, 2, 3); };
    // With the raise flag set to true, the refusal is raised instead of returned. RaisedCode
    // reports the code as xecContainerHeader.
    EXPECT_EQ(Testing::RaisedCode([&] { C->OpenStream(xroRead, S.get(), true, nullptr, 0); }), xecContainerHeader);
}

TEST_F(Container, AppendJoinsGroupsByName)
{
    auto S = MakeOwned<TBytesStream>(GoldenBytes());
    auto C = MakeOwned<TXQStream>();
    ASSERT_TRUE(C->OpenStreamAppend(xroWrite, S.get(), false, nullptr, 0));
    EXPECT_TRUE(C->AppendMode());
    // Append starts at the old end record, 16 bytes before the end, and overwrites it.
    EXPECT_EQ(C->EndOffset(), S->Size() - 16);
    // Naming an existing group joins it instead of adding a new one, so only "Other" is new and it
    // takes id 2.
    ASSERT_TRUE(C->AddNamedGroup(u"Data", nullptr, false, nullptr));
    ASSERT_TRUE(C->AddNamedGroup(u"Other", nullptr, false, nullptr));
    auto Second = MakeOwned<TStringStream>(u"second");
    ASSERT_TRUE(C->AddSingleResourceHeader(u"Data", 3, false, nullptr, Second.get(), 1));
    C->Close();

    ASSERT_TRUE(C->OpenStream(xroRead, S.get(), false, nullptr, 0));
    EXPECT_EQ(GetXErrorCode(), xecNone);
    ASSERT_EQ(C->Groups()->Count(), 2);
    TXRGroupObject* Data = C->Groups()->FindGroupByName(u"Data");
    ASSERT_NE(Data, nullptr);
    EXPECT_EQ(Data->Headers->Count(), 2);
    EXPECT_EQ(C->Groups()->FindGroupByName(u"Other")->Body.Id, 2u);
    String Text;
    // Passing 1 instead of 0 as the second argument reads the text from the header added in this
    // append.
    ASSERT_TRUE(C->ReadResourceText(u"Data", 1, false, nullptr, Text, 0));
    EXPECT_EQ(Text, u"second");
}

TEST_F(Container, CompactionKeepsLiveRecords)
{
    auto S = MakeOwned<TMemoryStream>();
    auto C = MakeOwned<TXQStream>();
    WriteGolden(C.get(), S.get());
    ASSERT_TRUE(C->AddNamedGroup(u"Gone", nullptr, false, nullptr));
    auto Extra = MakeOwned<TStringStream>(u"extra");
    ASSERT_TRUE(C->AddSingleResourceHeader(u"Data", 3, false, nullptr, Extra.get(), -2));
    C->Close();
    // Mark the group "Gone" deleted (byte 68 of its record) and the first header of "Data".
    TBytes B = Testing::StreamBytes(S.get());
    // Byte 21 of the header is the deleted flag. The 28-byte body is resealed so that only the
    // flag changes.
    B[HeaderAt + 21] = 1;
    Reseal(B, HeaderAt, 28);
    // The link after the golden header points to the link in front of "Gone"; adding 16 skips that
    // link to reach the group record.
    size_t GoneAt = size_t(Get32(B, HeaderLinkAt + 8)) + 16;
    ASSERT_EQ(Text(B, GoneAt, 4), "XXGQ");
    B[GoneAt + 68] = 1;
    Reseal(B, GoneAt, 85);
    auto Source = MakeOwned<TBytesStream>(B);

    ASSERT_TRUE(C->OpenStream(xroRead, Source.get(), false, nullptr, 0));
    // Dest starts with 5000 bytes of 0xEE. Reopening it successfully shows that compaction leaves
    // no old bytes behind.
    auto Dest = MakeOwned<TBytesStream>(TBytes(5000, 0xEE));
    ASSERT_TRUE(C->CompactTo(Dest.get(), nullptr, false));
    C->Close();
    TBytes Out = Testing::StreamBytes(Dest.get());
    EXPECT_LT(Out.size(), B.size());
    // The file header's 107 bytes are copied unchanged.
    EXPECT_EQ(TBytes(Out.begin(), Out.begin() + 107), TBytes(B.begin(), B.begin() + 107));

    ASSERT_TRUE(C->OpenStream(xroRead, Dest.get(), false, nullptr, 0));
    EXPECT_EQ(GetXErrorCode(), xecNone);
    EXPECT_TRUE(C->EndSeen());
    // Only live records survive: "Data" with its one undeleted header, the "extra" text.
    EXPECT_EQ(C->Groups()->Count(), 1);
    EXPECT_EQ(C->Groups()->Items(0)->Headers->Count(), 1);
    String Text;
    ASSERT_TRUE(C->ReadResourceText(u"Data", 0, false, nullptr, Text, 0));
    EXPECT_EQ(Text, u"extra");
}

}

namespace {

TBytes Noise(size_t N, unsigned Seed)
{
    TBytes B(N);
    for (Byte& X : B) {
        Seed = Seed * 1103515245u + 12345u;
        X = Byte(Seed >> 16);
    }
    return B;
}

// A container of Count groups whose data are Size zero bytes each; the
// deflated data is made once and copied into every record.
TBytes GroupBombs(int Count, size_t Size)
{
    // Builds one real group whose Size zero bytes are stored deflated. Its record and data are
    // then cloned.
    auto S = MakeOwned<TMemoryStream>();
    auto C = MakeOwned<TXQStream>();
    C->OpenStream(xroCreate | xroRead | xroWrite, S.get(), false, nullptr, 0);
    auto Zeros = MakeOwned<TBytesStream>(TBytes(Size));
    C->AddGroup(1, u"Bomb", nullptr, Zeros.get());
    C->Close();
    TBytes One = Testing::StreamBytes(S.get());
    // The file header: the first 107 bytes.
    const TBytes Header(One.begin(), One.begin() + 107);
    // Skips the 16-byte link in front of the group and drops the 16-byte end record.
    const TBytes Record(One.begin() + 107 + 16, One.end() - 16); // group record and data
    TBytes B = Header;
    for (int I = 0; I < Count; ++I) {
        size_t At = B.size();
        B.resize(At + 16);
        Put32(B, At, XRSignature(xrSignatureBase, 'N', 'Q'));
        // Each link targets the position right after its record, which is where the next link
        // starts.
        Put64(B, At + 8, Int64(At + 16 + Record.size()));
        Reseal(B, At, 8);
        B.insert(B.end(), Record.begin(), Record.end());
        // Gives each copy its own id, 1..Count, at record offset 12. The record body is then
        // resealed over its 85 bytes.
        Put32(B, At + 16 + 12, Cardinal(I + 1));
        Reseal(B, At + 16, 85);
    }
    size_t End = B.size();
    B.resize(End + 16);
    // Only the end record's signature is written; its other 12 bytes are left as resize filled
    // them.
    Put32(B, End, XRSignature(xrSignatureBase, 'E', 'Q'));
    return B;
}

TEST_F(Container, AppendGoesWhereReadersArrive)
{
    const TBytes Golden = GoldenBytes();
    struct TCase {
        const char* Name;
        std::function<void(TBytes&)> Damage;
        Int64 End; // where the next link goes
        bool Letter; // the golden header stays readable
    };
    // End is where the reader stops and the next link goes: just before the end record when one
    // exists, otherwise the start of the first bad link (216). Appending there overwrites the
    // damaged tail, so the golden header is lost in those cases.
    const TCase Cases[] = {
        { "intact", [](TBytes&) {}, Int64(Golden.size()) - 16, true },
        { "bytes behind the end record",
            [](TBytes& B) {
                // Bytes after a valid end record are ignored; append still starts at the end
                // record.
                B.insert(B.end(), { 'j', 'u', 'n', 'k' });
            },
            Int64(Golden.size()) - 16, true },
        { "end record cut off", [](TBytes& B) { B.resize(B.size() - 16); }, Int64(Golden.size()) - 16, true },
        { "cut in a record", [](TBytes& B) { B.resize(HeaderAt + 20); }, Int64(HeaderLinkAt), false },
        { "link past the end",
            [](TBytes& B) {
                Put64(B, HeaderLinkAt + 8, Int64(1) << 40);
                Reseal(B, HeaderLinkAt, 8);
            },
            Int64(HeaderLinkAt), false },
        { "bad slot", [](TBytes& B) { B[HeaderLinkAt] = 'Q'; }, Int64(HeaderLinkAt), false },
    };
    for (const TCase& T : Cases) {
        TBytes B = Golden;
        T.Damage(B);
        auto S = MakeOwned<TBytesStream>(B);
        auto C = MakeOwned<TXQStream>();
        // Append opens without error even when the tail is damaged.
        ASSERT_TRUE(C->OpenStreamAppend(xroWrite, S.get(), false, nullptr, 0)) << T.Name;
        EXPECT_EQ(C->EndOffset(), T.End) << T.Name;
        ASSERT_TRUE(C->AddNamedGroup(u"Late", nullptr, false, nullptr)) << T.Name;
        C->Close();

        ASSERT_TRUE(C->OpenStream(xroRead, S.get(), false, nullptr, 0)) << T.Name;
        EXPECT_EQ(GetXErrorCode(), xecNone) << T.Name;
        EXPECT_NE(C->Groups()->FindGroupByName(u"Late"), nullptr) << T.Name;
        String Letters;
        EXPECT_EQ(C->ReadResourceText(u"Data", 0, false, nullptr, Letters, 0), T.Letter) << T.Name;
    }
}

TEST_F(Container, LinkPastTheEndNeverBecomesTheWritePosition)
{
    // File header, a link to 1 TiB, a whole group record: 216 bytes.
    TBytes B = GoldenBytes();
    // Keeps the 107-byte file header, the 16-byte link and the 93-byte group record: 216 bytes,
    // ending where the golden header's link began.
    B.resize(HeaderLinkAt);
    Put64(B, 107 + 8, Int64(1) << 40);
    // The first link's body starts at 107 + 8. Resealing it leaves only its 1 TiB target wrong.
    Reseal(B, 107, 8);
    String Name = File("far.xq");
    WriteFileBytes(Name, B);

    auto C = MakeOwned<TXQStream>();
    // A read-write file open fails with xecContainerScan and the file is closed again.
    EXPECT_FALSE(C->OpenFile(xroRead | xroWrite, Name, false, nullptr, 0));
    EXPECT_EQ(GetXErrorCode(), xecContainerScan);
    EXPECT_FALSE(C->IsOpen());
    ASSERT_TRUE(C->OpenFileAppend(xroWrite, Name, false, nullptr, 0));
    // Append stops at the bad link (107) and never seeks to its 1 TiB target.
    EXPECT_EQ(C->EndOffset(), 107);
    ASSERT_TRUE(C->AddNamedGroup(u"Fresh", nullptr, false, nullptr));
    ASSERT_TRUE(C->Close());
    // The file ends at 107 + 16 link + 93 record + 16 end record = 232 bytes, proving nothing was
    // written at the bad target.
    EXPECT_EQ(fs::file_size(StringToUTF8(Name)), 107u + 16 + 93 + 16);
    ASSERT_TRUE(C->OpenFile(xroRead, Name, false, nullptr, 0));
    EXPECT_EQ(GetXErrorCode(), xecNone);
    EXPECT_NE(C->Groups()->FindGroupByName(u"Fresh"), nullptr);
    C->Close();

    // A stream stays open after the failed scan; its writes stay inside it too.
    auto S = MakeOwned<TBytesStream>(B);
    // An open stream, unlike a file, stays open after the failed scan and writes from the same 107
    // offset.
    EXPECT_FALSE(C->OpenStream(xroRead | xroWrite, S.get(), false, nullptr, 0));
    EXPECT_EQ(GetXErrorCode(), xecContainerScan);
    ASSERT_TRUE(C->IsOpen());
    EXPECT_EQ(C->EndOffset(), 107);
    EXPECT_TRUE(C->AddNamedGroup(u"Fresh", nullptr, false, nullptr));
    EXPECT_EQ(S->Size(), 107 + 16 + 93 + 16);
}

TEST_F(Container, GroupDataIsCheckedAsItInflatesAndNeverKept)
{
    // A data CRC that does not match: the group stays listed, invalid, and
    // compaction drops it.
    auto S = MakeOwned<TMemoryStream>();
    auto C = MakeOwned<TXQStream>();
    ASSERT_TRUE(C->OpenStream(xroCreate | xroRead | xroWrite, S.get(), false, nullptr, 0));
    auto Data = MakeOwned<TStringStream>(u"group data");
    ASSERT_TRUE(C->AddNamedGroup(u"Odd", Data.get(), false, nullptr));
    ASSERT_TRUE(C->AddNamedGroup(u"Plain", nullptr, false, nullptr));
    C->Close();
    TBytes B = Testing::StreamBytes(S.get());
    // Flips the first byte of the group body, then reseals the record. Only the check of the group
    // data against that changed field fails.
    B[GroupAt + 8] ^= 1;
    Reseal(B, GroupAt, 85);
    auto Damaged = MakeOwned<TBytesStream>(B);
    ASSERT_TRUE(C->OpenStream(xroRead, Damaged.get(), false, nullptr, 0));
    EXPECT_EQ(GetXErrorCode(), xecCRCMismatch);
    TXRGroupObject* Odd = C->Groups()->FindGroupByName(u"Odd");
    ASSERT_NE(Odd, nullptr);
    EXPECT_FALSE(Odd->Valid);
    EXPECT_EQ(Odd->Data->Size(), 0);
    // Compaction copies only valid records, so "Odd" is dropped and only "Plain" remains.
    auto Compact = MakeOwned<TBytesStream>();
    ASSERT_TRUE(C->CompactTo(Compact.get(), nullptr, false));
    ASSERT_TRUE(C->OpenStream(xroRead, Compact.get(), false, nullptr, 0));
    EXPECT_EQ(C->Groups()->Count(), 1);
    EXPECT_EQ(C->Groups()->FindGroupByName(u"Odd"), nullptr);

    // Many small bodies that inflate far: the whole scan has one budget
    // (256 MiB), and what passes it is flagged invalid, not held in memory.
    constexpr int Groups = 270;
    auto Bombs = MakeOwned<TBytesStream>(GroupBombs(Groups, size_t(1) << 20));
    // 270 groups each inflating to 1 MiB give 270 MiB from under 2 MiB of stream, which exceeds a
    // 256 MiB budget.
    EXPECT_LT(Bombs->Size(), 2 << 20);
    ASSERT_TRUE(C->OpenStream(xroRead, Bombs.get(), false, nullptr, 0));
    EXPECT_EQ(GetXErrorCode(), xecReadFailed);
    ASSERT_EQ(C->Groups()->Count(), Groups);
    int Checked = 0;
    for (Integer I = 0; I < Groups; ++I) {
        TXRGroupObject* G = C->Groups()->Items(I);
        EXPECT_EQ(G->Data->Size(), 0);
        Checked += G->Valid ? 1 : 0;
        // Valid groups must form a prefix: once the budget runs out, no later group is checked.
        if (I > 0 && G->Valid)
            EXPECT_TRUE(C->Groups()->Items(I - 1)->Valid) << I;
    }
    // At most 256 groups of 1 MiB fit in 256 MiB. The lower bound of 250 leaves slack in where the
    // budget is counted.
    EXPECT_GE(Checked, 250);
    EXPECT_LE(Checked, 256);
}

TEST_F(Container, LargeTablesAndManyGroupsReadBack)
{
    // One header with the most entries a table holds, and many groups
    // (each met by id before its record): reading is linear in the file.
    auto S = MakeOwned<TMemoryStream>();
    auto C = MakeOwned<TXQStream>();
    ASSERT_TRUE(C->OpenStream(xroCreate | xroRead | xroWrite, S.get(), false, nullptr, 0));
    ASSERT_TRUE(C->AddNamedGroup(u"Wide", nullptr, false, nullptr));
    // 0xFFFF entries is the largest count the 16-bit field at HeaderAt + 26 holds.
    ASSERT_TRUE(C->BeginNamedHeader(u"Wide", 3, false, nullptr, 0xFFFF));
    for (Word I = 0; I < 0xFFFF; ++I) {
        Byte One = Byte(I);
        // Every third entry is empty and the rest hold the low byte of I. For example, entry 65532
        // (65532 % 3 == 0) is empty and entry 65533 holds 0xFD.
        ASSERT_TRUE(C->AddResourceBuffer(1, &One, nullptr, I % 3 == 0 ? 0 : 1));
    }
    ASSERT_TRUE(C->EndNamedHeader(false));
    constexpr Integer Groups = 60000;
    // Ids 2..60000 plus "Wide" as id 1 give 60000 groups. Each header comes before its group's
    // record, so the reader meets the id first.
    for (Integer I = 2; I <= Groups; ++I) {
        ASSERT_TRUE(C->BeginHeader(I, 4, nullptr, 0));
        ASSERT_TRUE(C->EndHeader());
        ASSERT_TRUE(C->AddGroup(I, u"G", nullptr, nullptr));
    }
    C->Close();

    ASSERT_TRUE(C->OpenStream(xroRead, S.get(), false, nullptr, 0));
    EXPECT_EQ(GetXErrorCode(), xecNone);
    ASSERT_EQ(C->Groups()->Count(), Groups);
    EXPECT_EQ(C->Groups()->FindGroupById(Groups)->Headers->Count(), 1);
    EXPECT_TRUE(C->Groups()->FindGroupById(Groups)->HasRecord());
    TXRHeaderObject* Wide = C->Groups()->Items(0)->Headers->Items(0);
    ASSERT_TRUE(Wide->Valid);
    auto Dest = MakeOwned<TBytesStream>();
    // Reads the last three entries, 65532..65534, to reach the far end of the table.
    for (Word I = 0xFFFF - 3; I < 0xFFFF; ++I) {
        ASSERT_TRUE(C->ReadResourceStream(Wide, I, nullptr, Dest.get())) << I;
        EXPECT_EQ(Testing::StreamBytes(Dest.get()), I % 3 == 0 ? TBytes() : TBytes { Byte(I) }) << I;
    }
}

TEST_F(Container, FailedWritesAreUndone)
{
    const TBytes Golden = GoldenBytes();
    const TBytes Big = Noise(4096, 7);
    const TBytes Ten = Noise(10, 9);
    struct TCase {
        const char* Name;
        Int64 Room; // bytes the stream may grow by
        std::function<bool(TXQStream*)> Write;
    };
    // Room is how many bytes past the golden size the stream may grow. 4096 noise bytes need far
    // more than 100. Header and resource records fit in 52 + 10, but the header's end record does
    // not.
    const TCase Cases[] = {
        { "group data", 100,
            [&](TXQStream* C) {
                auto Data = MakeOwned<TBytesStream>(Big);
                return C->AddNamedGroup(u"Big", Data.get(), false, nullptr);
            } },
        { "header record", 20, [&](TXQStream* C) { return C->BeginNamedHeader(u"Data", 3, false, nullptr, 1); } },
        { "resource", 100,
            [&](TXQStream* C) {
                auto Data = MakeOwned<TBytesStream>(Big);
                return C->AddSingleResourceHeader(u"Data", 3, false, nullptr, Data.get(), -2);
            } },
        { "end record of a header", 52 + 10,
            [&](TXQStream* C) {
                return C->BeginNamedHeader(u"Data", 3, false, nullptr, 1) &&
                    C->AddResourceBuffer(1, Ten.data(), nullptr, Integer(Ten.size())) && C->EndNamedHeader(false);
            } },
    };
    for (const TCase& T : Cases) {
        auto S = MakeOwned<TCappedStream>();
        // Cap is first set to the golden size so the setup write succeeds, then raised by Room for
        // the write under test.
        S->Cap = Int64(Golden.size());
        S->WriteBuffer(Golden.data(), Int64(Golden.size()));
        S->Cap = S->Size() + T.Room;
        auto C = MakeOwned<TXQStream>();
        ASSERT_TRUE(C->OpenStream(xroRead | xroWrite, S.get(), false, nullptr, 0)) << T.Name;
        EXPECT_FALSE(T.Write(C.get())) << T.Name;
        EXPECT_EQ(GetXErrorCode(), xecWriteFailed) << T.Name;
        // After the failed write, the stream must hold exactly the golden bytes: the tail is cut
        // back and the end record rewritten.
        EXPECT_EQ(Testing::StreamBytes(S.get()), Golden) << T.Name;
        EXPECT_EQ(C->EndOffset(), Int64(Golden.size()) - 16) << T.Name;
        // Fails because the failed write left no header open.
        EXPECT_FALSE(C->AddResourceBuffer(1, Ten.data(), nullptr, 1)) << T.Name; // no header left open

        // The container goes on from where it was.
        S->Cap = Int64(1) << 20;
        ASSERT_TRUE(C->AddNamedGroup(u"After", nullptr, false, nullptr)) << T.Name;
        C->Close();
        ASSERT_TRUE(C->OpenStream(xroRead, S.get(), false, nullptr, 0)) << T.Name;
        EXPECT_EQ(GetXErrorCode(), xecNone) << T.Name;
        // Two groups: "Data" and "After". The failed write added nothing to "Data".
        EXPECT_EQ(C->Groups()->Count(), 2) << T.Name;
        EXPECT_NE(C->Groups()->FindGroupByName(u"After"), nullptr) << T.Name;
        EXPECT_EQ(C->Groups()->FindGroupByName(u"Data")->Headers->Count(), 1) << T.Name;
    }

    // A new header that cannot be written leaves an empty stream empty.
    auto S = MakeOwned<TCappedStream>();
    // The cap of 50 is below the 107-byte file header, so the create fails and nothing stays in
    // the stream.
    S->Cap = 50;
    auto C = MakeOwned<TXQStream>();
    EXPECT_FALSE(C->OpenStream(xroCreateEmpty | xroRead | xroWrite, S.get(), false, nullptr, 0));
    EXPECT_EQ(S->Size(), 0);
}

TEST_F(Container, FilesKeepTheirContentWhenAWriteFails)
{
    const TBytes Golden = GoldenBytes();
    const TBytes Old = { 'o', 'l', 'd' };
    const TBytes Big = Noise(8192, 3);
    // True when the folder holds exactly one entry with the given name, meaning no temporary file
    // was left behind.
    auto Only = [&](const char* Name) {
        std::vector<std::string> Names;
        for (const auto& E : fs::directory_iterator(Folder.Path()))
            Names.push_back(E.path().filename().string());
        return Names == std::vector<std::string> { Name };
    };
    // Grows the file past the limit: false, whatever the kind of open.
    auto AddBig = [&](TXQStream* C, const String& Name) {
        // The file may grow by only 200 bytes, so adding 8192 bytes of noise must fail.
        rlim_t Limit = rlim_t(fs::file_size(StringToUTF8(Name)) + 200);
        bool Ok;
        {
            // The limit lives only for this scope and is lifted before the result is returned.
            TFileSizeLimit L(Limit);
            auto Data = MakeOwned<TBytesStream>(Big);
            Ok = C->AddNamedGroup(u"Big", Data.get(), false, nullptr);
        }
        return Ok;
    };

    // In place: cut back to the old length, old end record written again.
    String Name = File("in-place.xq");
    WriteFileBytes(Name, Golden);
    auto C = MakeOwned<TXQStream>();
    ASSERT_TRUE(C->OpenFile(xroRead | xroWrite, Name, false, nullptr, 0));
    EXPECT_FALSE(AddBig(C.get(), Name));
    EXPECT_EQ(GetXErrorCode(), xecWriteFailed);
    EXPECT_TRUE(C->Close());
    // An in-place failure rolls the file back to its golden bytes.
    EXPECT_EQ(FileBytes(Name), Golden);
    fs::remove(StringToUTF8(Name));

    // A new container over a file: the old file stays until Close.
    Name = File("new.xq");
    WriteFileBytes(Name, Old);
    C->SetIdentity(DataIdentity());
    ASSERT_TRUE(C->OpenFile(xroCreate | xroRead | xroWrite, Name, false, nullptr, 0));
    ASSERT_TRUE(C->AddNamedGroup(u"Data", nullptr, false, nullptr));
    // A new container is written elsewhere until Close, so the old file keeps its bytes.
    EXPECT_EQ(FileBytes(Name), Old);
    auto Other = MakeOwned<TXQStream>();
    // While the new container is being written, other opens of the name fail, whether creating or
    // only reading.
    EXPECT_FALSE(Other->OpenFile(xroCreate | xroRead | xroWrite, Name, false, nullptr, 0));
    EXPECT_EQ(GetXErrorCode(), xecReadFailed);
    EXPECT_FALSE(Other->OpenFile(xroRead, Name, false, nullptr, 0));
    // Abandoned: freed without Close.
    C.reset();
    EXPECT_EQ(FileBytes(Name), Old);
    EXPECT_TRUE(Only("new.xq"));

    // Failed: Close answers false and puts nothing in place.
    C = MakeOwned<TXQStream>();
    ASSERT_TRUE(C->OpenFile(xroCreate | xroRead | xroWrite, Name, false, nullptr, 0));
    ASSERT_TRUE(C->AddNamedGroup(u"Data", nullptr, false, nullptr));
    // The new container's bytes go to "new.xq.~<pid>-0" in the same folder. That file exists, so
    // its size sets the limit.
    EXPECT_FALSE(AddBig(C.get(), File("new.xq.~" + std::to_string(getpid()) + "-0")));
    // Close reports the earlier failed write and leaves the old file untouched.
    EXPECT_FALSE(C->Close());
    EXPECT_EQ(GetXErrorCode(), xecWriteFailed);
    EXPECT_EQ(FileBytes(Name), Old);
    EXPECT_TRUE(Only("new.xq"));

    // Closed: the new container takes the file's place.
    C->SetIdentity(DataIdentity());
    ASSERT_TRUE(C->OpenFile(xroCreate | xroRead | xroWrite, Name, false, nullptr, 0));
    ASSERT_TRUE(C->AddNamedGroup(u"Data", nullptr, false, nullptr));
    ASSERT_TRUE(C->BeginNamedHeader(u"Data", 3, false, nullptr, 3));
    ASSERT_TRUE(C->AddResourceText(-1, UTF8ToString(Letter), false, nullptr));
    ASSERT_TRUE(C->AddResourceBuffer(1, Raw.data(), nullptr, Integer(Raw.size())));
    ASSERT_TRUE(C->EndNamedHeader(false));
    ASSERT_TRUE(C->Close());
    // A successful Close replaces the old file with exactly the golden bytes and leaves no other
    // file.
    EXPECT_EQ(FileBytes(Name), Golden);
    EXPECT_TRUE(Only("new.xq"));
}

}
