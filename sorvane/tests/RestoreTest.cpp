// Restore: names made unique without touching what the folder holds,
// hostile names kept inside it, failed writes leaving nothing behind,
// unreadable sectors written as zeros, and the device checks of the
// restore thread (another card, a closed source, a target on the card).
#include "sorvane/tests/WorkSupport.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/testing/Testing.h"
#include "sorvane/work/XDR.Work.R.Files.h"
#include "sorvane/work/XDR.Work.R.h"
#include "framework/core/XSpark.Lg.English.h"
#include "sorvane/wizard/XDR.Dlgs.Finish.h"
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace WorkTest;
namespace fs = std::filesystem;

// A source of numbered bytes and found files cut out of it.
class Restore : public ::testing::Test {
protected:
    TTempFolder Folder { "restore" };
    Bytes Source = RandomBytes(64 * 1024, 77);
    TOwnedPtr<TXFileDiskIO> IO { New<TXFileDiskIO>(nullptr) };
    TOwnedPtr<TXDRFileCollection> Files { New<TXDRFileCollection>(static_cast<TPersistent*>(nullptr)) };

    void SetUp() override
    {
        WriteFileBytes(Folder / "source.bin", Source);
        ASSERT_TRUE(IO->Open(Folder.File("source.bin"), xofRead));
    }
    // An item of the bytes Start..Start+Length-1 (and a second range when
    // given), checked or not.
    TXDRFileItem* Add(const String& Name, const String& Ext, Int64 Start, Int64 Length, bool Selected = true,
        Int64 Start2 = 0, Int64 Length2 = 0)
    {
        TXDRFileItem* Item = Files->Add();
        Item->Name = Name;
        Item->Extension = Ext;
        Item->Selected = Selected;
        Item->Blocks()->Add(Start, Length);
        Item->Blocks()->Add(Start2, Length2);
        return Item;
    }
    Bytes Slice(Int64 Start, Int64 Length) const
    {
        return Bytes(Source.begin() + Start, Source.begin() + Start + Length);
    }
    std::map<std::string, Bytes> Listing(const fs::path& Dir) const
    {
        std::map<std::string, Bytes> Out;
        for (const auto& E : fs::directory_iterator(Dir))
            if (fs::is_regular_file(E.symlink_status()))
                Out[E.path().filename().string()] = ReadFileBytes(E.path());
        return Out;
    }
};

} // namespace

TEST_F(Restore, NamesStayInTheFolderAndNothingThereIsTouched)
{
    const fs::path Target = Folder / "target";
    fs::create_directories(Target);
    const Bytes Old = RandomBytes(100, 1), Outside = RandomBytes(50, 2);
    WriteFileBytes(Target / "B.JPG", Old);
    WriteFileBytes(Target / "C.JPG", Old);
    fs::permissions(Target / "C.JPG", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    WriteFileBytes(Folder / "outside.jpg", Outside);
    fs::create_symlink(Folder / "outside.jpg", Target / "D.JPG");

    struct {
        String Name, Ext;
        Int64 Start, Length;
        bool Selected;
        std::string Expected; // the file it lands in; empty: none
    } Cases[] = {
        { u"A.JPG", u".JPG", 0, 1000, true, "A.JPG" }, { u"A.JPG", u".JPG", 1000, 2000, true, "A1.JPG" },
        { u"A.JPG", u".JPG", 3000, 10, true, "A2.JPG" },
        { u"B.JPG", u".JPG", 3010, 20, true, "B1.JPG" }, // an older file keeps its name
        { u"C.JPG", u".JPG", 3030, 30, true, "C1.JPG" }, // read-only
        { u"D.JPG", u".JPG", 3060, 40, true, "D1.JPG" }, // a link to a file outside
        { u"../E.JPG", u".JPG", 3100, 50, true, ".._E.JPG" }, { u"sub/F.JPG", u".JPG", 3150, 60, true, "sub_F.JPG" },
        { String(u"G\0.JPG", 6), u".JPG", 3210, 70, true, "G_.JPG" }, { u"", u".jpg", 3280, 80, true, "000010.jpg" },
        { u".", u"/.jpg", 3360, 90, true, "000011_.jpg" }, { u"..", u".mp4", 3450, 100, true, "000012.mp4" },
        { u"H.JPG", u".JPG", 3550, 110, false, "" }, // not checked
        { u".~sorvane-999999999-1.tmp", u".tmp", 3660, 10, true, "_~sorvane-999999999-1.tmp" }, // ours
    };
    for (const auto& C : Cases)
        Add(C.Name, C.Ext, C.Start, C.Length, C.Selected);
    TOwnedPtr<TXWorker> Worker(New<TXWorker>(IPtr<IInterface>()));
    ClearXError();
    // Without its trailing "/": the files still go inside the folder.
    RestoreFiles(UTF8ToString(Target.string()), Files.get(), IO->Stream(), Worker.get());
    EXPECT_EQ(GetXErrorCode(), 0);
    EXPECT_EQ(Worker->GetProgress()->GetPosition(), 1000);

    std::map<std::string, Bytes> Expected { { "B.JPG", Old }, { "C.JPG", Old } };
    for (const auto& C : Cases)
        if (!C.Expected.empty())
            Expected[C.Expected] = Slice(C.Start, C.Length);
    EXPECT_EQ(Listing(Target), Expected);
    EXPECT_EQ(ReadFileBytes(Folder / "outside.jpg"), Outside);
    EXPECT_TRUE(fs::is_symlink(Target / "D.JPG"));
    EXPECT_NE(fs::status(Target / "C1.JPG").permissions() & fs::perms::owner_write, fs::perms::none)
        << "the restored file took the read-only file's permissions";
    EXPECT_FALSE(fs::exists(Folder / "E.JPG"));
    EXPECT_EQ(Listing(Folder.Path()).count("A.JPG"), 0u) << "written beside the folder";
    for (const auto& E : fs::directory_iterator(Folder.Path()))
        EXPECT_EQ(E.path().filename().string().find(".~"), std::string::npos) << "a temporary file outside";
}

// The bar counts a file once it is on disk under its name (an unchecked
// one as it is passed): with more files than a batch it moves in steps
// and never runs ahead of the folder.
TEST_F(Restore, TheProgressFollowsTheFilesUnderTheirNames)
{
    const Integer Count = Integer(TXDRNewFiles::MinBatchFiles) * 5 / 2;
    Integer Unchecked = 0;
    for (Integer I = 0; I < Count; ++I) {
        Add(u"F" + IntToStr(I) + u".JPG", u".JPG", I % 1000 * 40, 40 + I % 7, I % 5 != 0);
        Unchecked += I % 5 == 0;
    }
    const fs::path Target = Folder / "steps";
    auto Named = [&] {
        Integer N = 0;
        std::error_code Ec;
        for (const auto& E : fs::directory_iterator(Target, Ec))
            N += !TXDRNewFiles::IsTemporaryName(E.path().filename().string());
        return N;
    };
    struct TSeen : TObject {
        std::function<void(Integer)> OnChange;
        void Changed(IXNotification* N) { OnChange(static_cast<TXProgressChangedAspect*>(N->GetAspect())->Position); }
    } Seen;
    std::vector<Integer> Positions;
    Seen.OnChange = [&](Integer Position) {
        Positions.push_back(Position);
        EXPECT_LE(Position, (Named() + Unchecked) * 1000 / Count + 1) << "ahead of the files on disk";
    };
    TOwnedPtr<TXWorker> Worker(New<TXWorker>(IPtr<IInterface>()));
    IPtr<IXProgress> Progress = Worker->GetProgress();
    Progress->Subscribe(TXProgressChangedAspect::StaticClass(), TXNotificationHandler::Of<&TSeen::Changed>(&Seen));
    TXDRRestoreCounts Counts;
    ClearXError();
    RestoreFiles(UTF8ToString(Target.string()), Files.get(), IO->Stream(), Worker.get(), &Counts);
    Progress->UnsubscribeMethod(TXNotificationHandler::Of<&TSeen::Changed>(&Seen));
    EXPECT_EQ(GetXErrorCode(), 0);
    EXPECT_EQ(Counts.Written, Count - Unchecked);
    EXPECT_EQ(Named(), Counts.Written);
    ASSERT_FALSE(Positions.empty());
    EXPECT_EQ(Positions.back(), 1000);
    EXPECT_TRUE(std::any_of(Positions.begin(), Positions.end(), [](Integer P) { return P > 0 && P < 1000; }));
}

TEST_F(Restore, AFailedWriteIsFortyFiveAndLeavesNoPartialFile)
{
    Add(u"SMALL.JPG", u".JPG", 0, 4000);
    Add(u"LARGE.JPG", u".JPG", 4000, 40000);
    Add(u"AFTER.JPG", u".JPG", 100, 5000);
    const fs::path Target = Folder / "limited";
    // A file size limit of 16 KiB in a child process: writes past it fail
    // with EFBIG (the signal ignored).
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit Limit { 16384, 16384 };
        setrlimit(RLIMIT_FSIZE, &Limit);
        ClearXError();
        RestoreFiles(UTF8ToString(Target.string()) + u"/", Files.get(), IO->Stream(), nullptr);
        _exit(GetXErrorCode());
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), xecWriteFailed);
    // The first failure is kept; later files are still written.
    EXPECT_EQ(Listing(Target),
        (std::map<std::string, Bytes> { { "SMALL.JPG", Slice(0, 4000) }, { "AFTER.JPG", Slice(100, 5000) } }));
}

namespace {

// A source that kills its process (SIGKILL, nothing runs after it) when a
// read reaches offset Fatal.
class TKillingStream : public TBytesStream {
public:
    Int64 Fatal = 0;
    Int64 Read(void* Buffer, Int64 Count) override
    {
        if (Position() + Count > Fatal)
            ::kill(::getpid(), SIGKILL);
        return TBytesStream::Read(Buffer, Count);
    }
};

} // namespace

TEST_F(Restore, AProcessKilledMidFileLeavesNoCutFileUnderAFinalName)
{
    // Two files of 3 MiB: the second is cut in its second MiB.
    const Int64 Size = 3 << 20;
    const Bytes Big = RandomBytes(size_t(2 * Size), 5);
    TOwnedPtr<TKillingStream> Stream(New<TKillingStream>());
    Stream->WriteBuffer(Big.data(), Int64(Big.size()));
    Stream->Fatal = Size + (3 << 19);
    Add(u"FIRST.MOV", u".MOV", 0, Size);
    Add(u"SECOND.MOV", u".MOV", Size, Size);
    const fs::path Target = Folder / "killed";
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        RestoreFiles(UTF8ToString(Target.string()), Files.get(), Stream.get(), nullptr);
        _exit(0);
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFSIGNALED(Status));
    EXPECT_EQ(WTERMSIG(Status), SIGKILL);
    // The first file is whole under its name or still a temporary file of
    // its batch; the second never has its name.
    const auto Left = Listing(Target);
    EXPECT_EQ(Left.count("SECOND.MOV"), 0u) << "a cut file under its final name";
    if (Left.count("FIRST.MOV"))
        EXPECT_TRUE(Left.at("FIRST.MOV") == Bytes(Big.begin(), Big.begin() + Size));
    // Anything else is a temporary file of the child's; the next restore
    // into the folder removes it.
    size_t Temporaries = 0;
    for (const auto& [Name, Data] : Left) {
        long Owner = 0;
        if (Name != "FIRST.MOV")
            EXPECT_TRUE(TXDRNewFiles::IsTemporaryName(Name, &Owner) && Owner == Child) << Name;
        Temporaries += Name != "FIRST.MOV";
    }
    EXPECT_GE(Temporaries, 1u) << "the cut file's temporary was not there to clear";
    Files->Clear();
    ClearXError();
    RestoreFiles(UTF8ToString(Target.string()), Files.get(), Stream.get(), nullptr);
    EXPECT_EQ(GetXErrorCode(), 0);
    EXPECT_EQ(Listing(Target).size(), Left.size() - Temporaries);
}

TEST_F(Restore, AFolderThatCannotBeWrittenReportsItsOwnError)
{
    Add(u"ONE.JPG", u".JPG", 0, 100);
    const fs::path Locked = Folder / "locked";
    fs::create_directories(Locked);
    fs::permissions(Locked,
        fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
            fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(Folder.Path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    const fs::path File = Folder / "plain";
    WriteFileBytes(File, { 1 });
    const struct {
        const char* Name;
        fs::path Target;
        int Errno;
    } Cases[] = {
        { "a read-only folder", Locked, EACCES },
        { "a folder that cannot be made in it", Locked / "new", EACCES },
        { "a file where the folder should be", File / "new", ENOTDIR },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Root writes everywhere: the child runs as nobody.
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                _exit(100);
            ClearXError();
            RestoreFiles(UTF8ToString(C.Target.string()), Files.get(), IO->Stream(), nullptr);
            const TXErrorData E = GetXErrorData();
            _exit(E.Code == xecWriteFailed && E.SubCode == C.Errno ? 0 : 1 + (E.SubCode & 63));
        }
        int Status = 0;
        ASSERT_EQ(waitpid(Child, &Status, 0), Child);
        ASSERT_TRUE(WIFEXITED(Status));
        EXPECT_EQ(WEXITSTATUS(Status), 0) << "another error: errno " << WEXITSTATUS(Status) - 1;
    }
    EXPECT_TRUE(fs::is_empty(Locked));
}

// Names from a card that the folder cannot take as they are: each file is
// restored under a name the folder holds, no restore later takes one for
// a temporary of ours, and the Finish page says which were shortened.
TEST_F(Restore, EveryNameIsOneTheFolderHoldsAndNoneLooksLikeATemporary)
{
    LoadEnglishWords();
    auto Repeat = [](const std::string& Piece, int Times) {
        std::string Out;
        for (int I = 0; I < Times; ++I)
            Out += Piece;
        return Out;
    };
    const std::string Cjk = Repeat("\xE5\x86\x99", 200) + ".JPG"; // 600 bytes of name
    const std::string Accented = Repeat("\xC3\xA9", 250) + ".JPG"; // 500 bytes
    const std::string Full = std::string(251, 'A') + ".JPG"; // 255 bytes, already in the folder
    const fs::path Target = Folder / "names";
    fs::create_directories(Target);
    const Bytes Old = RandomBytes(30, 9);
    WriteFileBytes(Target / Full, Old);
    const struct {
        const char* What;
        std::string Name;
        std::string Expected;
        bool Shortened;
    } Cases[] = {
        { "a card name of the temporaries' form", ".~sorvane-99999-.tmp", ".~sorvane-99999-.tmp", false },
        { "the same name again, numbered", ".~sorvane-99999-.tmp", "_~sorvane-99999-1.tmp", false },
        { "200 CJK characters", Cjk, Repeat("\xE5\x86\x99", 83) + ".JPG", true },
        { "250 accented letters", Accented, Repeat("\xC3\xA9", 125) + ".JPG", true },
        { "255 bytes that collide", Full, std::string(250, 'A') + "1.JPG", true },
    };
    Int64 At = 0;
    for (const auto& C : Cases) {
        Add(UTF8ToString(C.Name), u".JPG", At, 100 + At / 10);
        At += 1000;
    }
    TXDRRestoreCounts Counts;
    ClearXError();
    RestoreFiles(UTF8ToString(Target.string()), Files.get(), IO->Stream(), nullptr, &Counts);
    EXPECT_EQ(GetXErrorCode(), 0) << Counts.Reason;
    EXPECT_EQ(Counts.Written, Integer(std::size(Cases)));
    EXPECT_EQ(Counts.Failed, 0);
    std::map<std::string, Bytes> Expected { { Full, Old } };
    Int64 Start = 0;
    Integer Shortened = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        EXPECT_LE(C.Expected.size(), 255u);
        EXPECT_FALSE(TXDRNewFiles::IsTemporaryName(C.Expected));
        Expected[C.Expected] = Slice(Start, 100 + Start / 10);
        Start += 1000;
        Shortened += C.Shortened;
    }
    const auto First = Listing(Target);
    EXPECT_EQ(First, Expected);
    EXPECT_EQ(Counts.Shortened, Shortened);

    // A second restore beside the first removes none of them.
    ClearXError();
    RestoreFiles(UTF8ToString(Target.string()), Files.get(), IO->Stream(), nullptr);
    EXPECT_EQ(GetXErrorCode(), 0);
    const auto Second = Listing(Target);
    for (const auto& [Name, Data] : First)
        EXPECT_TRUE(Second.count(Name) && Second.at(Name) == Data) << Name << " went with the second restore";
    EXPECT_EQ(Second.size(), 2 * std::size(Cases) + 1);

    // The Finish page's words.
    TXDRFinishFacts Facts;
    Facts.Folder = UTF8ToString(Target.string()) + u"/";
    Facts.Chosen = Integer(std::size(Cases));
    Facts.Counts = Counts;
    EXPECT_EQ(StringToUTF8(FinishReport(Facts)),
        "The names of " + std::to_string(Shortened) + " files were too long for the folder " + Target.string() +
            "/: they were written under shortened names.");
}

namespace {

// A restore's start in a child process, in a PID namespace of its own
// where the machine allows it (there no PID of ours is alive): the child
// ends with 0 once its TXDRNewFiles has cleared the folder.
void StartARestoreInAnotherProcess(const fs::path& Target, bool& OwnNamespace)
{
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        ::close(Pipe[0]);
        const char Own = ::unshare(CLONE_NEWPID) == 0 ? 1 : 0;
        ASSERT_EQ(::write(Pipe[1], &Own, 1), 1);
        // A new PID namespace takes the next child made.
        const pid_t Inner = fork();
        if (Inner == 0) {
            int Error = 0;
            {
                TXDRNewFiles Files(UTF8ToString(Target.string()) + u"/");
                Error = Files.OpenError();
            }
            _exit(Error);
        }
        int Status = 0;
        _exit(Inner > 0 && waitpid(Inner, &Status, 0) == Inner && WIFEXITED(Status) ? WEXITSTATUS(Status) : 99);
    }
    ::close(Pipe[1]);
    char Own = 0;
    ASSERT_EQ(::read(Pipe[0], &Own, 1), 1);
    ::close(Pipe[0]);
    OwnNamespace = Own != 0;
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}

}

// Two runs that write: this process, which another PID namespace cannot
// see, and a child that has ended while a process of its own still holds
// its lock (as a run on another machine writing to the same share). A
// restore starting in another process leaves their temporaries alone and
// clears one whose lock is free though its PID (1) is alive.
TEST_F(Restore, ARunsTemporariesStayWhileItsLockIsHeldWhateverItsPidSays)
{
    if (Testing::ThreadSanitizedBuild)
        GTEST_SKIP() << "the other runs are forked children whose restores start threads";
    const fs::path Target = Folder / "shared";
    fs::create_directories(Target);
    const String Dir = UTF8ToString(Target.string()) + u"/";
    WriteFileBytes(Target / ".~sorvane-1-7.tmp", { 1, 2, 3 });

    auto Here = std::make_unique<TXDRNewFiles>(Dir);
    std::string Ours;
    const int Fd = Here->Create(Ours);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(::write(Fd, "here", 4), 4);
    ::close(Fd);

    // The ended child's run: its temporary's name comes through a pipe, its
    // lock stays with a grandchild until Hold's write end closes; the
    // grandchild comes to us when the child ends, so its end can be waited
    // for.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct TReaper {
        ~TReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } Reaper;
    int Name[2], Hold[2];
    ASSERT_EQ(::pipe(Name), 0);
    ASSERT_EQ(::pipe(Hold), 0);
    const pid_t Writer = fork();
    ASSERT_GE(Writer, 0);
    if (Writer == 0) {
        ::close(Hold[1]);
        auto* Files = new TXDRNewFiles(Dir); // never freed: the process ends mid-run
        std::string Temp;
        const int F = Files->Create(Temp);
        if (F < 0)
            _exit(1);
        ::close(F);
        if (fork() == 0) {
            char C;
            while (::read(Hold[0], &C, 1) > 0) { }
            _exit(0);
        }
        Temp += '\n';
        _exit(::write(Name[1], Temp.data(), Temp.size()) == ssize_t(Temp.size()) ? 0 : 1);
    }
    ::close(Name[1]);
    ::close(Hold[0]);
    int Status = 0;
    ASSERT_EQ(waitpid(Writer, &Status, 0), Writer);
    ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    char Buffer[128] = {};
    ASSERT_GT(::read(Name[0], Buffer, sizeof Buffer - 1), 0);
    ::close(Name[0]);
    const std::string Theirs(Buffer, std::strchr(Buffer, '\n'));
    long Run = 0;
    ASSERT_TRUE(TXDRNewFiles::IsTemporaryName(Theirs, &Run));
    ASSERT_EQ(Run, long(Writer));
    ASSERT_NE(::kill(Writer, 0), 0) << "the writer's PID is still alive";

    bool OwnNamespace = false;
    StartARestoreInAnotherProcess(Target, OwnNamespace);
    if (!OwnNamespace)
        std::printf("no PID namespace here: the second restore ran beside the first\n");
    EXPECT_TRUE(fs::exists(Target / Ours)) << "a live run's temporary was removed";
    EXPECT_TRUE(fs::exists(Target / Theirs)) << "the temporary of a run whose lock is held was removed";
    EXPECT_FALSE(fs::exists(Target / ".~sorvane-1-7.tmp")) << "a temporary whose lock is free stayed";

    // Both runs end without giving their files names: what they left is
    // cleared by the next restore.
    Here.reset();
    ::close(Hold[1]);
    while (::wait(nullptr) > 0) { }
    StartARestoreInAnotherProcess(Target, OwnNamespace);
    for (const auto& E : fs::directory_iterator(Target))
        ADD_FAILURE() << E.path().filename() << " was left";
}

// A file system that refuses the rename flag and hard links (a FUSE mount
// may): the files still take free names and replace nothing.
TEST_F(Restore, WithoutRenameFlagsAndLinksNothingIsReplaced)
{
    struct TStandIns {
        TStandIns()
        {
            TXDRNewFiles::NamingCalls.Rename = [](int From, const char* Old, int To, const char* New, unsigned Flags) {
                if (Flags != 0) {
                    errno = EINVAL;
                    return -1;
                }
                return ::renameat(From, Old, To, New);
            };
            TXDRNewFiles::NamingCalls.Link = [](int, const char*, int, const char*, int) {
                errno = EPERM;
                return -1;
            };
        }
        ~TStandIns() { TXDRNewFiles::NamingCalls = {}; }
    } StandIns;
    const fs::path Target = Folder / "fuse";
    fs::create_directories(Target);
    const Bytes Old = RandomBytes(40, 3);
    WriteFileBytes(Target / "A.JPG", Old);
    Add(u"A.JPG", u".JPG", 0, 500);
    Add(u"A.JPG", u".JPG", 500, 700);
    Add(u"B.JPG", u".JPG", 1200, 300);
    TXDRRestoreCounts Counts;
    ClearXError();
    RestoreFiles(UTF8ToString(Target.string()), Files.get(), IO->Stream(), nullptr, &Counts);
    EXPECT_EQ(GetXErrorCode(), 0);
    EXPECT_EQ(Counts.Written, 3);
    EXPECT_EQ(Listing(Target),
        (std::map<std::string, Bytes> { { "A.JPG", Old }, { "A1.JPG", Slice(0, 500) }, { "A2.JPG", Slice(500, 700) },
            { "B.JPG", Slice(1200, 300) } }));
}

// While a batch takes its names the restore waits for it: the bar still
// moves with each name given, not only once the batch is done.
TEST_F(Restore, TheBarMovesWhileABatchTakesItsNames)
{
    const Integer Count = Integer(TXDRNewFiles::MinBatchFiles);
    for (Integer I = 0; I < Count; ++I)
        Add(u"F" + IntToStr(I) + u".JPG", u".JPG", I * 50, 50);
    TOwnedPtr<TXWorker> Worker(New<TXWorker>(IPtr<IInterface>()));
    IPtr<IXProgress> Progress = Worker->GetProgress();
    static std::mutex Lock;
    static std::condition_variable Moved;
    static std::atomic<Integer> Named { 0 }, Shown { 0 };
    static std::atomic<bool> Followed { true };
    Named = 0;
    Shown = 0;
    Followed = true;
    struct TSeen : TObject {
        void Changed(IXNotification* N)
        {
            {
                std::lock_guard Guard(Lock);
                Shown = static_cast<TXProgressChangedAspect*>(N->GetAspect())->Position;
            }
            Moved.notify_all();
        }
    } Seen;
    Progress->Subscribe(TXProgressChangedAspect::StaticClass(), TXNotificationHandler::Of<&TSeen::Changed>(&Seen));
    // Half-way through the batch the names given so far must show before
    // the next is given.
    TXDRNewFiles::NamingCalls.Rename = [](int From, const char* Old, int To, const char* New, unsigned Flags) {
        const Integer Before = Named++;
        if (Before == Integer(TXDRNewFiles::MinBatchFiles) / 2) {
            const Integer Want = Before * 1000 / Integer(TXDRNewFiles::MinBatchFiles);
            std::unique_lock Guard(Lock);
            Followed = Moved.wait_for(Guard, std::chrono::milliseconds(Testing::EventWaitLimit),
                [&] { return Shown.load() >= Want; });
        }
        return ::renameat2(From, Old, To, New, Flags);
    };
    ClearXError();
    RestoreFiles(UTF8ToString((Folder / "bar").string()), Files.get(), IO->Stream(), Worker.get());
    TXDRNewFiles::NamingCalls = {};
    Progress->UnsubscribeMethod(TXNotificationHandler::Of<&TSeen::Changed>(&Seen));
    EXPECT_EQ(GetXErrorCode(), 0);
    EXPECT_EQ(Named.load(), Count);
    EXPECT_TRUE(Followed) << "the bar stood still while the batch took its names";
    EXPECT_EQ(Progress->GetPosition(), 1000);
}

TEST_F(Restore, UnreadableSectorsAreWrittenAsZerosAtFullLength)
{
    RawBytes Image(Source.begin(), Source.end());
    auto* Device = New<TFakeDevice>(Image);
    Device->FailSector(5, EIO);
    TOwnedPtr<TXBufDiskStream> Stream(New<TXBufDiskStream>(Device, u"/dev/fakebad", 4096, xofRead));
    Add(u"BAD.JPG", u".JPG", 1000, 6000, true, 9000, 100);
    ClearXError();
    RestoreFiles(Folder.File("out"), Files.get(), Stream.get(), nullptr);
    EXPECT_EQ(GetXErrorCode(), xecReadFailed) << "a read error, which the restore reports as success";
    EXPECT_EQ(Stream->RaiseReadErrors, 1) << "the stream's own setting comes back";
    Bytes Expected = Slice(1000, 6000);
    std::fill(Expected.begin() + (5 * 512 - 1000), Expected.begin() + (6 * 512 - 1000), Byte(0));
    const Bytes Second = Slice(9000, 100);
    Expected.insert(Expected.end(), Second.begin(), Second.end());
    EXPECT_EQ(ReadFileBytes(Folder / "out" / "BAD.JPG"), Expected);
}

// ---- through the gear ----

namespace {

// A small FAT16 card with two pictures, registered as a device.
class RestoreDevice : public ::testing::Test {
protected:
    TTempFolder Folder { "restore-device" };
    std::unique_ptr<TFatImage> Image;
    Bytes One, Two;
    TOwnedPtr<TFakeDevice> Device;
    std::unique_ptr<TFakeDeviceRegistration> Registered;
    TWorkRig Rig;
    String Name = u"/dev/fakecard";

    void SetUp() override
    {
        Image = std::make_unique<TFatImage>(Folder / "card.img", 16, 4096, 1);
        One = MakeJpeg(Folder, 11);
        Two = MakeJpeg(Folder, 12, "400x300");
        Image->PutFile("ONE.JPG", One);
        Image->PutFile("TWO.JPG", Two);
        Device.reset(New<TFakeDevice>(Raw(Image->Path())));
        Registered = std::make_unique<TFakeDeviceRegistration>(Name, Device.get());
    }
    static RawBytes Raw(const fs::path& Path)
    {
        const Bytes B = ReadFileBytes(Path);
        return RawBytes(B.begin(), B.end());
    }
    void Scan()
    {
        const TEnd End = Rig.Run(New<TXDRDiskDeepScanWorkCommand>(Rig.Gear.get(), Name, 0));
        ASSERT_EQ(End.Error.Code, 0);
        ASSERT_EQ(Rig.Files->Count(), 2);
    }
    TEnd RestoreFromDevice(const fs::path& Target)
    {
        return Rig.Run(New<TXDRDiskRestoreFilesWorkCommand>(Rig.Gear.get(), Name, 0, UTF8ToString(Target.string())));
    }
};

}

TEST_F(RestoreDevice, ADeviceOpenedAgainMustBeTheScannedCard)
{
    Scan();
    // The same card again: restored.
    EXPECT_EQ(RestoreFromDevice(Folder / "same").Error.Code, 0);
    EXPECT_EQ(ReadFileBytes(Folder / "same" / "TWO.JPG"), Two);

    // Another card under the same name (its volume serial differs): 11,
    // nothing written.
    TFatImage Other = Image->CopyTo(Folder / "other.img");
    Other.WriteBytes(39, { 0x12, 0x34, 0x56, 0x78 });
    TOwnedPtr<TFakeDevice> Swapped(New<TFakeDevice>(Raw(Folder / "other.img")));
    Registered->Replace(Swapped.get());
    const TEnd Refused = RestoreFromDevice(Folder / "other");
    EXPECT_EQ(Refused.Name, u"Restore");
    EXPECT_EQ(Refused.Error.Code, xecDeviceGone);
    EXPECT_FALSE(fs::exists(Folder / "other"));
    Registered->Replace(Device.get());

    // A restore from the scan's source after that source was closed.
    Scan();
    Rig.Gear->Data()->Clear();
    const TEnd Closed = Rig.Run(New<TXDRDiskImageRestoreFilesWorkCommand>(Rig.Gear.get(), Folder.File("closed")));
    EXPECT_EQ(Closed.Error.Code, xecDeviceGone);
    EXPECT_FALSE(fs::exists(Folder / "closed"));
}

TEST_F(RestoreDevice, ATargetOnTheSourceDeviceIsRefused)
{
    // A device node for the temporary folder's own device stands for the
    // card: the fake card is read under that node's name.
    struct stat Here { };
    ASSERT_EQ(stat(Folder.Path().c_str(), &Here), 0);
    const fs::path Node = Folder / "node";
    if (mknod(Node.c_str(), S_IFBLK | 0600, Here.st_dev) != 0)
        GTEST_SKIP() << "no right to make device nodes";
    Name = UTF8ToString(Node.string());
    TFakeDeviceRegistration AsNode(Name, Device.get());
    Scan();
    const TEnd End = RestoreFromDevice(Folder / "onthecard");
    EXPECT_EQ(End.Error.Code, xecWriteFailed);
    EXPECT_FALSE(fs::exists(Folder / "onthecard"));
}

TEST_F(RestoreDevice, AGearFreedDuringARestoreWaitsForItsThread)
{
    Scan();
    TReadGate Gate(Device.get());
    Gate.Arm();
    Rig.Post(New<TXDRDiskRestoreFilesWorkCommand>(Rig.Gear.get(), Name, 0, Folder.File("freed")));
    Rig.PumpUntil([&] { return Gate.Held() || Rig.Ends.size() > 1; });
    ASSERT_TRUE(Gate.Held());
    Gate.Release();
    Rig.Gear.reset();
    EXPECT_EQ(Rig.Ends.size(), 1u) << "only the scan's end";
}

// ---- killed at random moments, on a file system of the test's own ----

namespace {

constexpr const char* CrashTargetVariable = "X_RESTORE_CRASH_TARGET";
constexpr const char* CrashCardVariable = "X_RESTORE_CRASH_CARD";

// An ext4 file system in an image file, loop-mounted at At; root only
// (Mounted() is false otherwise). Unmount, then Check runs e2fsck on it.
class TLoopFileSystem {
public:
    TLoopFileSystem(const fs::path& Image, const fs::path& At, Int64 Bytes)
        : FImage(Image)
        , FAt(At)
    {
        fs::create_directories(At);
        if (::geteuid() != 0 || !HaveTool("mkfs.ext4") || !HaveTool("mount") || !HaveTool("losetup"))
            return;
        fs::resize_file((WriteFileBytes(Image, {}), Image), uintmax_t(Bytes));
        FMounted = RunTool({ "mkfs.ext4", "-q", "-F", Image.string() }).ExitCode == 0 &&
            RunTool({ "mount", "-o", "loop", Image.string(), At.string() }).ExitCode == 0;
    }
    ~TLoopFileSystem() { Unmount(); }
    bool Mounted() const { return FMounted; }
    void Unmount()
    {
        if (FMounted)
            RunTool({ "umount", FAt.string() });
        FMounted = false;
    }
    // e2fsck's verdict on the unmounted file system: 0 when it is clean.
    int Check() const { return RunTool({ "e2fsck", "-f", "-n", FImage.string() }).ExitCode; }

private:
    fs::path FImage, FAt;
    bool FMounted = false;
};

// The original a restored name stands for: "P0042X.JPG", "P0042X3.JPG" ->
// 42; -1 for any other name.
int OriginalOf(const std::string& Name)
{
    if (Name.size() < 10 || Name[0] != 'P' || Name[5] != 'X' || Name.substr(Name.size() - 4) != ".JPG")
        return -1;
    for (size_t I = 1; I < Name.size() - 4; ++I)
        if (I != 5 && !std::isdigit(static_cast<unsigned char>(Name[I])))
            return -1;
    return std::stoi(Name.substr(1, 4));
}

// The restore child: scans the card image, says so, restores into the
// folder and reports as the Finish page would show: code, written,
// failed, and the files under final names before and after.
void RunRestoreChild(const char* Target, const char* Card)
{
    auto Named = [&] {
        Integer N = 0;
        std::error_code Ec;
        for (const auto& E : fs::directory_iterator(Target, Ec))
            N += !TXDRNewFiles::IsTemporaryName(E.path().filename().string());
        return N;
    };
    TWorkRig Rig;
    const TEnd Scan = Rig.Run(New<TXDRDiskImageDeepScanWorkCommand>(Rig.Gear.get(), UTF8ToString(Card)));
    ASSERT_EQ(Scan.Error.Code, 0);
    const Integer Before = Named();
    std::printf("scanned %d\n", int(Rig.Files->Count()));
    std::fflush(stdout);
    const TEnd End = Rig.Run(New<TXDRDiskImageRestoreFilesWorkCommand>(Rig.Gear.get(), UTF8ToString(Target)));
    const TXDRRestoreCounts Counts = Rig.Gear->Data()->RestoreCounts;
    std::printf("restored %d %d %d %d %d\n", int(End.Error.Code), int(Counts.Written), int(Counts.Failed), int(Before),
        int(Named()));
    std::fflush(stdout);
}

}

TEST(RestoreCrash, AKilledRestoreLeavesOnlyWholeFilesAndTheNextStartClearsItsTemporaries)
{
    if (const char* Target = std::getenv(CrashTargetVariable))
        return RunRestoreChild(Target, std::getenv(CrashCardVariable));
    if (SanitizedBuild)
        GTEST_SKIP() << "many processes writing thousands of files: the optimised pass is enough";
    TTempFolder Folder("restore-crash");
    TLoopFileSystem Disk(Folder / "disk.img", Folder / "mnt", Int64(256) << 20);
    if (!Disk.Mounted())
        GTEST_SKIP() << "no loop-mounted file system here (needs root, losetup and mkfs.ext4)";

    // A card of small files, more than three batches; bytes below 0x80,
    // so no photo signature finds anything but the listed files.
    constexpr int Pictures = int(TXDRNewFiles::MinBatchFiles) * 7 / 2;
    std::mt19937 Random(20261213);
    std::vector<Bytes> Originals;
    fs::create_directories(Folder / "DCIM");
    for (int I = 0; I < Pictures; ++I) {
        Bytes Data = RandomBytes(1000 + Random() % 12000, unsigned(I + 1));
        for (Byte& B : Data)
            B &= 0x7F;
        char Name[16];
        std::snprintf(Name, sizeof Name, "P%04dX.JPG", I);
        WriteFileBytes(Folder / "DCIM" / Name, Data);
        Originals.push_back(std::move(Data));
    }
    TFatImage Card(Folder / "card.img", 16, 48 * 1024, 4);
    Card.CopyTree({ Folder / "DCIM" });

    struct TLook {
        Integer Named = 0, Temporaries = 0;
        std::set<long> Owners;
    };
    // Every file under a final name is byte-exact; what else is there is
    // a temporary file of ours.
    auto Look = [&](const fs::path& Dir) {
        TLook L;
        for (const auto& E : fs::directory_iterator(Dir)) {
            const std::string Name = E.path().filename().string();
            long Owner = 0;
            if (TXDRNewFiles::IsTemporaryName(Name, &Owner)) {
                ++L.Temporaries;
                L.Owners.insert(Owner);
                continue;
            }
            ++L.Named;
            const int Index = OriginalOf(Name);
            EXPECT_TRUE(Index >= 0 && Index < Pictures && ReadFileBytes(E.path()) == Originals[size_t(Index)])
                << Name << " is not whole";
        }
        return L;
    };
    auto Start = [&](const fs::path& Dir) {
        const std::string Self = fs::read_symlink("/proc/self/exe").string();
        return std::make_unique<TChildProcess>(
            std::vector<std::string> { "env", "-u", "GTEST_TOTAL_SHARDS", "-u", "GTEST_SHARD_INDEX",
                std::string(ChildRunVariable) + "=1", std::string(CrashTargetVariable) + "=" + Dir.string(),
                std::string(CrashCardVariable) + "=" + Card.Path().string(), Self,
                "--gtest_filter=RestoreCrash.AKilledRestoreLeavesOnlyWholeFilesAndTheNextStartClearsItsTemporaries" });
    };
    // The child's line that starts with Word; empty when it ended first.
    auto LineOf = [](TChildProcess& Child, const std::string& Word) {
        for (std::string Line; !(Line = Child.ReadLine()).empty();)
            if (Line.rfind(Word + " ", 0) == 0)
                return Line;
        return std::string();
    };
    // A restore that runs to its end: its count is the files it added to
    // the folder, all whole, and no temporary file is left.
    // Answers how long it took from the scan's end.
    auto RunToTheEnd = [&](const fs::path& Dir) {
        auto Child = Start(Dir);
        EXPECT_FALSE(LineOf(*Child, "scanned").empty()) << "the child did not scan";
        const auto Scanned = std::chrono::steady_clock::now();
        const std::string Line = LineOf(*Child, "restored");
        const auto Took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Scanned);
        EXPECT_EQ(Child->Wait(), 0);
        int Code = -1, Written = -1, Failed = -1, Before = -1, After = -1;
        EXPECT_EQ(std::sscanf(Line.c_str(), "restored %d %d %d %d %d", &Code, &Written, &Failed, &Before, &After), 5)
            << "the child ended without its report";
        EXPECT_EQ(Code, 0);
        EXPECT_EQ(Written, Pictures);
        EXPECT_EQ(Failed, 0);
        EXPECT_EQ(After, Before + Written) << "the Finish page's count is not what the folder holds";
        const TLook L = Look(Dir);
        EXPECT_EQ(L.Named, After);
        EXPECT_EQ(L.Temporaries, 0) << "temporary files left after the next start";
        return Took;
    };

    // One run uncut tells how long a restore takes; the moments of the
    // kills spread over that time and a little beyond its end.
    const auto Took = RunToTheEnd(Folder / "mnt" / "whole");
    std::uniform_int_distribution<long> Moment(0, long(Took.count()) * 11 / 10);
    for (int Round = 0; Round < 6; ++Round) {
        const long At = Moment(Random);
        SCOPED_TRACE(testing::Message() << "killed " << At << " us after the scan");
        const fs::path Dir = Folder / "mnt" / ("run" + std::to_string(Round));
        auto Child = Start(Dir);
        ASSERT_FALSE(LineOf(*Child, "scanned").empty()) << "the child did not scan";
        std::this_thread::sleep_for(std::chrono::microseconds(At));
        Child->Kill(SIGKILL);
        Child->Wait();
        const int Pid = Child->Pid();
        Child.reset();
        std::error_code Ec;
        if (fs::exists(Dir, Ec)) {
            const TLook L = Look(Dir);
            std::printf("killed after %ld us: %d whole files, %d temporary files\n", At, int(L.Named),
                int(L.Temporaries));
            for (long Owner : L.Owners)
                EXPECT_EQ(Owner, Pid) << "a temporary file of another process";
        }
        RunToTheEnd(Dir);
    }
    Disk.Unmount();
    EXPECT_EQ(Disk.Check(), 0) << "e2fsck finds the file system damaged";
}
