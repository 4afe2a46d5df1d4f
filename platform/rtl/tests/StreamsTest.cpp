/*
 * Exercises the stream classes on real files in a temporary folder and on memory. It covers
 * positions past 32 bits, typed reads and writes, a buffered file that must match the disk step by
 * step, short transfers that raise, CopyFrom's count rules, memory growth and truncation, refused
 * opens with their errno, and share modes that lock between opens in one process and across a
 * fork. Files are opened through Open, whose owning pointer closes each stream, and drops its
 * locks, when it goes out of scope.
 */
#include "platform/rtl/Streams.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A fixture that gives each test a fresh folder. ReadAll and WriteAll use std file streams, so the
// bytes on disk are seen without the classes under test.
class StreamFiles : public ::testing::Test {
protected:
    String Path(const char* Name) const { return S((Dir / Name).string()); }
    std::string ReadAll(const String& Name) const
    {
        std::ifstream In(StringToUTF8(Name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }
    void WriteAll(const String& Name, const std::string& Data) const
    {
        std::ofstream(StringToUTF8(Name), std::ios::binary) << Data;
    }

    // Declared before Dir, so the folder exists when Dir binds to its path; members start in
    // declaration order.
    Testing::TTempFolder Folder { "streams" };
    const fs::path& Dir = Folder.Path();
};

// Wrapping the new stream at once means a later throw or failed assertion still closes it.
TOwnedPtr<TFileStream> Open(const String& Name, Word Mode)
{
    return TOwnedPtr<TFileStream>(New<TFileStream>(Name, Mode));
}

// The string shrinks to what Read returned, so a short read near the end shows as a shorter
// string, not trailing zeros.
std::string ReadText(TStream* Stream, Int64 Count)
{
    std::string Out(size_t(Count), '\0');
    Out.resize(size_t(Stream->Read(Out.data(), Count)));
    return Out;
}

}

TEST_F(StreamFiles, PositionsBeyondFourGiBOnASparseFile)
{
    // Far is 2^32 + 7, so an offset cut to 32 bits anywhere would put the write at 7 instead.
    const Int64 FiveGiB = Int64(5) << 30;
    const Int64 Far = (Int64(1) << 32) + 7;
    auto F = Open(Path("sparse.bin"), fmCreate);
    try {
        // File systems that refuse a 5 GiB size skip the test rather than fail it.
        F->SetSize(FiveGiB);
    } catch (const EOSError& E) {
        GTEST_SKIP() << "file system refuses a 5 GiB file: " << E.what();
    }
    EXPECT_EQ(F->Size(), FiveGiB);
    EXPECT_EQ(F->Seek(Far, soBeginning), Far);
    F->WriteBuffer("abc", 3);
    EXPECT_EQ(F->Position(), Far + 3);
    F->SetPosition(Far - 1);
    // Reading from one byte before the write gives the hole's zero, the three bytes, then the zero
    // after them.
    EXPECT_EQ(ReadText(F.get(), 5), std::string("\0abc\0", 5));
    EXPECT_EQ(F->Seek(-2, soEnd), FiveGiB - 2);
    // Two bytes before the end, a read of 10 returns only 2.
    EXPECT_EQ(ReadText(F.get(), 10).size(), 2u);
    // At the end, Read returns 0 without touching the null buffer.
    EXPECT_EQ(F->Read(nullptr, 10), 0);

    struct stat St { };
    ASSERT_EQ(stat((Dir / "sparse.bin").c_str(), &St), 0);
    EXPECT_EQ(St.st_size, FiveGiB);
}

TEST_F(StreamFiles, FileRoundTripWithTypedDataAndUnicodeName)
{
    struct TRecord {
        Integer A;
        Word B;
    };
    String Name = Path("Grüße.bin");
    {
        auto F = Open(Name, fmCreate);
        F->WriteBufferData(TRecord { -5, 7 });
        // WriteData returns the number of bytes written, 8 for an Int64.
        EXPECT_EQ(F->WriteData(Int64(1) << 40), 8);
    }
    // The name must be stored as UTF-8, as the u8 path lookup shows.
    ASSERT_TRUE(fs::exists(Dir / u8"Grüße.bin"));
    auto F = Open(Name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(F->FileName(), Name);
    // The record goes out as raw bytes, padding included, so its sizeof is what counts.
    EXPECT_EQ(F->Size(), Int64(sizeof(TRecord) + 8));
    TRecord R {};
    F->ReadBufferData(R);
    Int64 Big = 0;
    EXPECT_EQ(F->ReadData(Big), 8);
    EXPECT_EQ(R.A, -5);
    EXPECT_EQ(R.B, 7);
    EXPECT_EQ(Big, Int64(1) << 40);
}

// A buffered file answers every step as the file itself would: small
// reads inside and across its buffer, reads larger than it, seeks from each
// origin, the end, and bytes written through it or by another open.
TEST_F(StreamFiles, BufferedFileReadsWhatTheFileHolds)
{
    std::string Data(100000, '\0');
    // The slow I / 977 term keeps blocks that line up with the 256-byte cycle from matching, so a
    // read from the wrong place shows.
    for (size_t I = 0; I < Data.size(); ++I)
        Data[I] = char((I * 131 + I / 977) & 0xFF);
    const String Name = Path("buffered.bin");
    WriteAll(Name, Data);
    // With a 4096-byte buffer, the steps below read inside it, across its edge, and past it (9000
    // bytes).
    TOwnedPtr<TFileStream> F(New<TBufferedFileStream>(Name, Word(fmOpenReadWrite | fmShareDenyNone), 4096));
    EXPECT_EQ(F->Size(), Int64(Data.size()));
    struct TStep {
        Int64 Offset;
        TSeekOrigin Origin;
        Int64 Count;
    };
    const TStep Steps[] = { { 0, soBeginning, 8 }, { 16, soCurrent, 93 }, { 4000, soBeginning, 200 },
        { -150, soCurrent, 4 }, { 5000, soBeginning, 9000 }, { -10, soEnd, 100 }, { 99990, soBeginning, 10 },
        { 0, soEnd, 1 }, { 20000, soBeginning, 1 } };
    for (const TStep& Step : Steps) {
        const Int64 At = F->Seek(Step.Offset, Step.Origin);
        // For soCurrent the expected position is simply what Seek returned; the read then checks
        // the bytes there.
        const Int64 Expected = Step.Origin == soBeginning ? Step.Offset
            : Step.Origin == soEnd                        ? Int64(Data.size()) + Step.Offset
                                                          : At;
        ASSERT_EQ(At, Expected);
        EXPECT_EQ(F->Position(), At);
        const std::string Read = ReadText(F.get(), Step.Count);
        // At or past the end a read returns what is left, so the expected text starts at most at
        // the data's size. At 100000 the one byte asked for gives none.
        EXPECT_EQ(Read, Data.substr(size_t(std::min<Int64>(At, Int64(Data.size()))), size_t(Step.Count)))
            << "at " << At;
        EXPECT_EQ(F->Position(), At + Int64(Read.size()));
    }
    // A seek before the start answers -1 and keeps the position where the last step left it: 20000
    // plus the one byte read.
    EXPECT_EQ(F->Seek(-1, soBeginning), -1);
    EXPECT_EQ(F->Position(), 20001);
    // Written through the stream, at its position, and read back though the
    // spot was buffered; then written by another open.
    F->SetPosition(20002);
    // This writes inside the range the last read buffered, so reading back must show xyz and not
    // the stale buffer.
    F->WriteBuffer("xyz", 3);
    EXPECT_EQ(F->Position(), 20005);
    F->SetPosition(20000);
    EXPECT_EQ(ReadText(F.get(), 6), Data.substr(20000, 2) + "xyz" + Data.substr(20005, 1));
    // Shrinking below the position moves the position to the new end, so the next read gets
    // nothing.
    F->SetSize(30000);
    EXPECT_EQ(F->Size(), 30000);
    EXPECT_EQ(F->Position(), 30000);
    EXPECT_EQ(ReadText(F.get(), 10), "");
    // The written bytes reached the file itself, not just the buffer.
    EXPECT_EQ(ReadAll(Name).substr(20000, 6), Data.substr(20000, 2) + "xyz" + Data.substr(20005, 1));
}

TEST_F(StreamFiles, ShortTransfersRaise)
{
    String Name = Path("short.bin");
    WriteAll(Name, "12345");
    auto F = Open(Name, fmOpenRead | fmShareDenyNone);
    char Buf[8];
    F->SetPosition(2);
    try {
        // From position 2 only 3 bytes remain, so ReadBuffer asking for 4 raises where Read would
        // return 3.
        F->ReadBuffer(Buf, 4);
        FAIL() << "short read not raised";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Message(), u"Stream read error");
    }
    try {
        F->WriteBuffer("x", 1); // opened for reading only
        FAIL() << "refused write not raised";
    } catch (const EWriteError& E) {
        EXPECT_EQ(E.Message(), u"Stream write error");
    }
    auto M = MakeOwned<TMemoryStream>();
    M->WriteBuffer("ab", 2);
    M->SetPosition(0);
    // A memory stream raises the same way, while an exact read or a zero-length read does not.
    EXPECT_THROW(M->ReadBuffer(Buf, 3), EReadError);
    M->SetPosition(0);
    EXPECT_NO_THROW(M->ReadBuffer(Buf, 2));
    EXPECT_NO_THROW(M->ReadBuffer(Buf, 0));
}

TEST(Streams, CopyFrom)
{
    struct TCase {
        Int64 SourcePos;
        Int64 Count;
        Int64 Copied;
        Int64 FirstByte;
    };
    // Large enough that the copy runs over several blocks.
    const Int64 SourceSize = 200000; // more than one copy block
    // A count of zero or less copies the whole source from its start whatever its position. A
    // positive count copies from the position, so FirstByte is the source offset the copy must
    // match.
    const TCase Cases[] = {
        { 1000, 0, SourceSize, 0 }, // 0: the whole source from its beginning
        { 1000, -1, SourceSize, 0 },
        { 1000, 150000, 150000, 1000 }, // from the source's position
        { 0, 5, 5, 0 },
    };
    auto Source = MakeOwned<TMemoryStream>();
    for (Int64 I = 0; I < SourceSize; ++I)
        Source->WriteData(Byte(I % 251));
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Count);
        auto Dest = MakeOwned<TMemoryStream>();
        Source->SetPosition(C.SourcePos);
        EXPECT_EQ(Dest->CopyFrom(Source.get(), C.Count), C.Copied);
        ASSERT_EQ(Dest->Size(), C.Copied);
        EXPECT_EQ(std::memcmp(Dest->Memory(), static_cast<Byte*>(Source->Memory()) + C.FirstByte, size_t(C.Copied)), 0);
    }
    auto Dest = MakeOwned<TMemoryStream>();
    Source->SetPosition(SourceSize - 10);
    // Only 10 bytes remain, so asking for 11 raises instead of copying a short count.
    EXPECT_THROW(Dest->CopyFrom(Source.get(), 11), EReadError);
}

TEST(Streams, MemoryStreamGrowsAndTruncates)
{
    auto M = MakeOwned<TMemoryStream>();
    std::string Expected;
    for (int I = 0; I < 5000; ++I) {
        std::string Piece = std::to_string(I) + ",";
        M->WriteBuffer(Piece.data(), Int64(Piece.size()));
        Expected += Piece;
    }
    ASSERT_EQ(M->Size(), Int64(Expected.size()));
    // Capacity may run ahead of Size after growth.
    EXPECT_GE(M->Capacity(), M->Size());
    EXPECT_EQ(std::string(static_cast<char*>(M->Memory()), Expected.size()), Expected);

    M->SetSize(6);
    EXPECT_EQ(M->Position(), 6); // clamped to the new end
    EXPECT_EQ(M->Read(nullptr, 1), 0);
    M->SetSize(10); // regrown bytes are zeros, not the old text
    M->SetPosition(0);
    EXPECT_EQ(ReadText(M.get(), 20), std::string("0,1,2,\0\0\0\0", 10));

    M->Seek(4, soEnd); // a write past the end leaves zeros in the gap
    M->WriteBuffer("Z", 1);
    EXPECT_EQ(M->Size(), 15);
    M->SetPosition(9);
    EXPECT_EQ(ReadText(M.get(), 20), std::string("\0\0\0\0\0Z", 6));

    // A seek before the start answers -1 and keeps position 15, the end after the write.
    EXPECT_EQ(M->Seek(-1, soBeginning), -1);
    EXPECT_EQ(M->Position(), 15);
    EXPECT_THROW(M->SetSize(-1), EArgumentOutOfRangeException);
    M->Clear();
    EXPECT_EQ(M->Size(), 0);
    // Clear frees the block, not just the size: capacity and memory are back to zero and null.
    EXPECT_EQ(M->Capacity(), 0);
    EXPECT_EQ(M->Memory(), nullptr);
}

TEST(Streams, BytesAndStringStreams)
{
    TOwnedPtr<TStringStream> S(New<TStringStream>(String(u"Grüße")));
    // ü and ß take two UTF-8 bytes each, so five characters make seven bytes.
    EXPECT_EQ(S->Size(), 7); // UTF-8 bytes
    S->Seek(0, soEnd);
    S->WriteBuffer("!", 1);
    EXPECT_EQ(S->DataString(), u"Grüße!");
    ASSERT_GE(S->Bytes().size(), 8u);
    EXPECT_EQ(S->Bytes()[7], '!');
    // TStringStream is a memory stream, so the memory stream rules hold for it too.
    EXPECT_TRUE(S->Is<TMemoryStream>());

    TOwnedPtr<TBytesStream> B(New<TBytesStream>(std::vector<Byte> { 1, 2, 3 }));
    // SetSize drops the third byte, so a read of 4 returns 2.
    B->SetSize(2);
    Byte Buf[4] {};
    EXPECT_EQ(B->Read(Buf, 4), 2);
    EXPECT_EQ(Buf[1], 2);
}

TEST_F(StreamFiles, MemoryStreamFiles)
{
    String Name = Path("mem.bin");
    auto M = MakeOwned<TMemoryStream>();
    M->WriteBuffer("hello", 5);
    M->SetPosition(2);
    // SaveToFile writes the whole stream, not just the part from position 2.
    M->SaveToFile(Name);
    EXPECT_EQ(ReadAll(Name), "hello");

    WriteAll(Name, "replaced");
    // LoadFromFile replaces both the contents and the size.
    M->LoadFromFile(Name);
    EXPECT_EQ(M->Size(), 8);
    EXPECT_EQ(std::string(static_cast<char*>(M->Memory()), 8), "replaced");
}

TEST_F(StreamFiles, RefusedOpensRaiseWithTheSystemError)
{
    fs::create_directory(Dir / "sub");
    struct TCase {
        const char* Name;
        Word Mode;
        int Error;
        bool Create;
    };
    // Only a failed fmCreate raises EFCreateError; the other failures are open errors. An access
    // mode of 3, or share bits outside the known ones, are refused with EINVAL.
    const TCase Cases[] = {
        { "missing.bin", fmOpenRead, ENOENT, false },
        { "sub", fmOpenRead | fmShareDenyNone, EISDIR, false },
        { "no/such/dir.bin", fmCreate, ENOENT, true },
        { "file.bin", 0x0003, EINVAL, false }, // no such access mode
        { "file.bin", fmOpenRead | 0x0050, EINVAL, false },
    };
    WriteAll(Path("file.bin"), "x");
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        try {
            Open(Path(C.Name), C.Mode);
            FAIL() << "opened";
        } catch (const EFileStreamError& E) {
            EXPECT_EQ(E.ErrorCode, C.Error);
            EXPECT_EQ(dynamic_cast<const EFCreateError*>(&E) != nullptr, C.Create);
        }
    }
    try {
        Open(Path("missing.bin"), fmOpenRead);
    } catch (const EFOpenError& E) {
        // The message quotes the full name and adds the system's text for the error.
        EXPECT_EQ(E.Message(), u"Cannot open file \"" + Path("missing.bin") + u"\". " + S(std::strerror(ENOENT)));
    }
    String WithNul = Path("nul");
    // A name with an embedded NUL must be refused, not cut at the NUL, which would create the file
    // nul.
    WithNul.push_back(u'\0');
    EXPECT_THROW(Open(WithNul, fmCreate), EFCreateError);
    EXPECT_FALSE(fs::exists(Dir / "nul"));
}

TEST_F(StreamFiles, ShareModesBetweenOpens)
{
    struct TCase {
        Word First;
        Word Second;
        bool Allowed;
    };
    // A second open is refused when it wants an access the first denies, or denies an access the
    // first already holds. Exclusive and compat deny both, fmCreate with no share bits acts as
    // exclusive, and fmCreate counts as a writer. Two opens that both allow writing may stay side
    // by side.
    const TCase Cases[] = {
        { fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareDenyNone, true },
        { fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true },
        { fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false },
        { fmOpenReadWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false },
        { fmOpenReadWrite | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true },
        { fmOpenReadWrite | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyWrite, false }, // a second writer
        { fmOpenReadWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true },
        { fmOpenWrite | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, false },
        { fmOpenWrite | fmShareDenyNone, fmOpenWrite | fmShareDenyNone, true },
        { fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false },
        { fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareDenyRead, true },
        { fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false },
        { fmOpenRead | fmShareDenyRead, fmOpenWrite | fmShareDenyNone, true },
        { fmOpenReadWrite | fmShareDenyNone, fmOpenWrite | fmShareDenyRead, false },
        { fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false },
        { fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareExclusive, false },
        { fmOpenRead | fmShareCompat, fmOpenRead | fmShareDenyNone, false },
        { fmCreate | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true },
        { fmCreate, fmOpenRead | fmShareDenyNone, false },
        { fmOpenRead | fmShareDenyNone, fmCreate | fmShareDenyNone, true },
        { fmOpenRead | fmShareDenyWrite, fmCreate | fmShareDenyNone, false },
    };
    String Name = Path("shared.bin");
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << std::hex << C.First << " then " << C.Second);
        // Each round rewrites the file after the last round's streams are freed, so every case
        // starts unlocked with the same bytes.
        WriteAll(Name, "keep");
        auto First = Open(Name, C.First);
        const std::string Before = ReadAll(Name);
        if (C.Allowed) {
            EXPECT_NO_THROW(Open(Name, C.Second));
            continue;
        }
        try {
            Open(Name, C.Second);
            ADD_FAILURE() << "second open allowed";
        } catch (const EFileStreamError& E) {
            EXPECT_EQ(E.ErrorCode, EBUSY);
            // The left side is true only for an EFCreateError. C.Second equals fmCreate plus its
            // own share bits only when its access part is fmCreate, so only a refused create may
            // raise EFCreateError.
            EXPECT_EQ(dynamic_cast<const EFCreateError*>(&E) != nullptr, C.Second == (fmCreate | (C.Second & 0xF0)));
        }
        EXPECT_EQ(ReadAll(Name), Before); // a refused fmCreate truncated nothing
        First.reset();
        EXPECT_NO_THROW(Open(Name, C.Second)); // closing the first lifts its locks
    }
}

TEST_F(StreamFiles, ShareModesHoldAcrossProcesses)
{
    String Name = Path("other.bin");
    WriteAll(Name, "data");
    auto Writer = Open(Name, fmOpenReadWrite | fmShareDenyWrite);
    // The child makes its own open, so the parent's lock has to refuse it across processes.
    pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // Our own open in the child; the inherited one shares the parent's locks.
        int Code = 3;
        try {
            TOwnedPtr<TFileStream> Second(New<TFileStream>(Name, fmOpenWrite | fmShareDenyNone));
            Code = 0;
        } catch (const EFileStreamError& E) {
            // Exit codes: 0 opened, 1 refused with EBUSY, 2 some other error; 3 stays only if
            // neither branch ran.
            Code = E.ErrorCode == EBUSY ? 1 : 2;
        }
        _exit(Code);
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 1);
}

TEST_F(StreamFiles, OpeningAFifoWithoutWriterDoesNotHang)
{
    ASSERT_EQ(mkfifo((Dir / "fifo").c_str(), 0600), 0);
    // A plain open of a FIFO for reading waits for a writer; this one must return, and the read
    // then sees end of file.
    auto F = Open(Path("fifo"), fmOpenRead | fmShareDenyNone);
    char C;
    EXPECT_EQ(F->Read(&C, 1), 0);
}
