#include "platform/rtl/SafeSave.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
Testing::Bytes BytesOf(const std::string& Text)
{
    return Testing::Bytes(Text.begin(), Text.end());
}

// The names in a folder, sorted.
std::vector<std::string> SortedNames(const std::filesystem::path& Folder)
{
    std::vector<std::string> Names;
    for (const auto& E : std::filesystem::directory_iterator(Folder))
        Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}
}

// A save replaces the file through a new inode; a reader holding the old
// file keeps the old bytes, and a failed save leaves the old file alone.
TEST(SafeSave, ReplacesWithoutTouchingTheOldFile)
{
    Testing::TTempFolder Dir;
    const String Name = Dir.File("data.bin");
    SaveBytesToFileSafely(Name, "old");
    ASSERT_EQ(::link(StringToUTF8(Name).c_str(), (Dir / "old-link").c_str()), 0);
    SaveBytesToFileSafely(Name, "new content");
    EXPECT_EQ(Testing::ReadFileBytes(Dir / "data.bin"), BytesOf("new content"));
    EXPECT_EQ(Testing::ReadFileBytes(Dir / "old-link"), BytesOf("old"));

    try {
        SaveBytesToFileSafely(Dir.File("missing-dir/x.bin"), "x");
        ADD_FAILURE() << "save into a missing folder succeeded";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.ErrorCode, ENOENT);
    }
}

// A file written in steps replaces its target only on Commit; freed before,
// it leaves the target and no temporary file behind.
TEST(SafeSave, ReplacementFileStreamTakesThePlaceOnlyWhenCommitted)
{
    Testing::TTempFolder Dir;
    const std::string Target = (Dir / "data.bin").string();
    String Name = UTF8ToString(Target);
    SaveBytesToFileSafely(Name, "old");
    ASSERT_EQ(::chmod(Target.c_str(), 0640), 0);
    const std::string Link = (Dir / "link.bin").string();
    ASSERT_EQ(::symlink(Target.c_str(), Link.c_str()), 0);
    auto Entries = [&] { return SortedNames(Dir.Path()); };
    auto Content = [](const std::string& Path) {
        const Testing::Bytes B = Testing::ReadFileBytes(Path);
        return std::string(B.begin(), B.end());
    };
    const std::vector<std::string> Before = { "data.bin", "link.bin" };

    {
        auto File = MakeOwned<TReplacementFileStream>(UTF8ToString(Link));
        File->WriteBuffer("new ", 4);
        File->WriteBuffer("content", 7);
        EXPECT_EQ(Content(Target), "old");
    }
    EXPECT_EQ(Content(Target), "old");
    EXPECT_EQ(Entries(), Before);

    auto File = MakeOwned<TReplacementFileStream>(UTF8ToString(Link));
    File->WriteBuffer("new content", 11);
    File->SetPosition(4);
    char Back[7] {};
    File->ReadBuffer(Back, 7);
    EXPECT_EQ(std::string(Back, 7), "content");
    File->Commit();
    EXPECT_TRUE(File->Committed());
    File.reset();
    EXPECT_EQ(Content(Target), "new content");
    EXPECT_EQ(Entries(), Before);
    EXPECT_TRUE(std::filesystem::is_symlink(Link));
    struct stat St { };
    ASSERT_EQ(::stat(Target.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0640u);

    // A memory stream's save goes the same way.
    auto M = MakeOwned<TMemoryStream>();
    M->WriteBuffer("memory", 6);
    M->SaveToFile(Name);
    EXPECT_EQ(Content(Target), "memory");
    EXPECT_THROW(M->SaveToFile(Dir.File("missing/x.bin")), EFCreateError);
    EXPECT_EQ(Entries(), Before);
}

// A save killed halfway (here by the file size limit's signal) leaves its
// temporary file; the next save into that folder removes the temporaries
// of processes that are gone (of any file), and nothing else.
TEST(SafeSave, TheNextSaveRemovesTemporariesOfDeadProcesses)
{
    Testing::TTempFolder Dir;
    const String Name = Dir.File("data.bin");
    SaveBytesToFileSafely(Name, "old");
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        const rlimit Limit { 100, 100 };
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        SaveBytesToFileSafely(Name, std::string(1000, 'x'));
        ::_exit(0);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGXFSZ);
    const std::string Left = "data.bin.~" + std::to_string(Child) + "-0";
    ASSERT_TRUE(std::filesystem::exists(Dir / Left));

    // What stays: a live process's, our own, other names and a link of the
    // dead process's form.
    const std::string Dead = std::to_string(Child);
    const std::vector<std::string> Kept = { "data.bin.~1-0", "data.bin.~" + std::to_string(::getpid()) + "-3",
        "data.bin.~" + Dead + "-x", "data.bin.~" + Dead, "data.bin~" + Dead + "-0", ".~" + Dead + "-0" };
    for (const std::string& K : Kept)
        Testing::WriteFileBytes(Dir / K, BytesOf("kept"));
    ASSERT_EQ(::symlink("data.bin", (Dir / ("data.bin.~" + Dead + "-1")).c_str()), 0);
    Testing::WriteFileBytes(Dir / ("data.bin.~" + Dead + "-7"), BytesOf("stale"));
    Testing::WriteFileBytes(Dir / ("other.bin.~" + Dead + "-0"), BytesOf("stale"));

    SaveBytesToFileSafely(Name, "new");
    EXPECT_EQ(Testing::ReadFileBytes(Dir / "data.bin"), BytesOf("new"));
    EXPECT_FALSE(std::filesystem::exists(Dir / Left));
    EXPECT_FALSE(std::filesystem::exists(Dir / ("data.bin.~" + Dead + "-7")));
    EXPECT_FALSE(std::filesystem::exists(Dir / ("other.bin.~" + Dead + "-0")));
    EXPECT_TRUE(std::filesystem::is_symlink(Dir / ("data.bin.~" + Dead + "-1")));
    for (const std::string& K : Kept)
        EXPECT_TRUE(std::filesystem::exists(Dir / K)) << K;
}

// Files saved one after another into one folder cost each a bounded
// amount of work: the sweep for dead saves' temporaries reads the folder
// only now and then, not once a file (which made filling a folder
// quadratic). The kernel tells each read of the folder (inotify's access
// event of the folder itself).
TEST(SafeSave, ManyFilesIntoOneFolderReadItOnlyNowAndThen)
{
    Testing::TTempFolder Dir;
    const int Notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(Notify, 0);
    ASSERT_GE(::inotify_add_watch(Notify, Dir.Path().c_str(), IN_ACCESS | IN_ONLYDIR), 0);
    // Whether the last save read the folder; identical events in a row
    // merge, so the queue is emptied after each save.
    auto FolderRead = [&] {
        bool Read = false;
        alignas(inotify_event) char Buffer[4096];
        for (ssize_t N; (N = ::read(Notify, Buffer, sizeof Buffer)) > 0;)
            for (char* P = Buffer; P < Buffer + N;) {
                const auto* E = reinterpret_cast<const inotify_event*>(P);
                Read = Read || ((E->mask & IN_ACCESS) && E->len == 0);
                P += sizeof(inotify_event) + E->len;
            }
        return Read;
    };
    constexpr int Files = 1000;
    int Reads = 0;
    for (int I = 0; I < Files; ++I) {
        SaveBytesToFileSafely(Dir.File("file-" + std::to_string(I)), "x");
        Reads += FolderRead();
    }
    ::close(Notify);
    EXPECT_GT(Reads, 0) << "the folder was never swept";
    EXPECT_LT(Reads, Files / 20);
    EXPECT_EQ(SortedNames(Dir.Path()).size(), size_t(Files));
}

// CommitNew never replaces: a taken name answers false and keeps the file
// for the next name; a failure other than a taken name raises and leaves
// no temporary file.
TEST(SafeSave, CommitNewTakesOnlyAFreeName)
{
    Testing::TTempFolder Dir;
    SaveBytesToFileSafely(Dir.File("taken.bin"), "old");
    auto Names = [&] { return SortedNames(Dir.Path()); };
    auto File = MakeOwned<TReplacementFileStream>(Dir.File("taken.bin"));
    File->WriteBuffer("new", 3);
    EXPECT_FALSE(File->CommitNew(Dir.File("taken.bin")));
    EXPECT_FALSE(File->Committed());
    EXPECT_EQ(Testing::ReadFileBytes(Dir / "taken.bin"), BytesOf("old"));
    EXPECT_TRUE(File->CommitNew(Dir.File("free.bin")));
    EXPECT_TRUE(File->Committed());
    EXPECT_FALSE(File->CommitNew(Dir.File("other.bin"))) << "committed twice";
    EXPECT_EQ(Testing::ReadFileBytes(Dir / "free.bin"), BytesOf("new"));
    EXPECT_EQ(Names(), (std::vector<std::string> { "free.bin", "taken.bin" }));

    auto Lost = MakeOwned<TReplacementFileStream>(Dir.File("lost.bin"));
    try {
        Lost->CommitNew(Dir.File("missing-dir/lost.bin"));
        ADD_FAILURE() << "committed into a missing folder";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.ErrorCode, ENOENT);
    }
    EXPECT_EQ(Names(), (std::vector<std::string> { "free.bin", "taken.bin" }));
}

// The files of one set take their names together on Commit, each through
// a temporary name: before it the old files stand, after it no temporary
// is left, permissions and links are kept, a full set takes no more, and
// a file whose rename fails keeps its old content and holds up no other.
TEST(SafeSave, AFileSetReplacesItsFilesOnCommitOnly)
{
    Testing::TTempFolder Dir;
    std::filesystem::create_directory(Dir / "sub");
    SaveBytesToFileSafely(Dir.File("a.bin"), "old a");
    ::chmod((Dir / "a.bin").c_str(), 0600);
    SaveBytesToFileSafely(Dir.File("sub/real.bin"), "old real");
    ASSERT_EQ(::symlink("sub/real.bin", (Dir / "link.bin").c_str()), 0);
    {
        TReplacementFileSet Files(3);
        EXPECT_TRUE(Files.Add(Dir.File("a.bin"), "new a"));
        EXPECT_TRUE(Files.Add(Dir.File("link.bin"), "new real"));
        EXPECT_THROW(Files.Add(Dir.File("missing/x.bin"), "x"), EFCreateError);
        EXPECT_TRUE(Files.Add(Dir.File("sub/b.bin"), "new b"));
        EXPECT_FALSE(Files.Add(Dir.File("c.bin"), "over the cap"));
        EXPECT_EQ(Files.Count(), 3u);
        EXPECT_EQ(Testing::ReadFileBytes(Dir / "a.bin"), BytesOf("old a"));
        EXPECT_EQ(Files.Commit(), 0);
        for (size_t I = 0; I < 3; ++I)
            EXPECT_TRUE(Files.Placed(I)) << I;
    }
    EXPECT_EQ(Testing::ReadFileBytes(Dir / "a.bin"), BytesOf("new a"));
    EXPECT_EQ(Testing::ReadFileBytes(Dir / "sub/real.bin"), BytesOf("new real"));
    EXPECT_EQ(Testing::ReadFileBytes(Dir / "sub/b.bin"), BytesOf("new b"));
    EXPECT_TRUE(std::filesystem::is_symlink(Dir / "link.bin"));
    struct stat St { };
    ASSERT_EQ(::stat((Dir / "a.bin").c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0600u);
    EXPECT_EQ(SortedNames(Dir.Path()), (std::vector<std::string> { "a.bin", "link.bin", "sub" }));
    EXPECT_EQ(SortedNames(Dir / "sub"), (std::vector<std::string> { "b.bin", "real.bin" }));

    // Freed without Commit: nothing changes, nothing is left.
    {
        TReplacementFileSet Files(10);
        Files.Add(Dir.File("a.bin"), "dropped");
    }
    EXPECT_EQ(Testing::ReadFileBytes(Dir / "a.bin"), BytesOf("new a"));
    EXPECT_EQ(SortedNames(Dir.Path()).size(), 3u);

    // A name held by a folder cannot be replaced by a file: that file
    // fails, the error is told, and no temporary stays.
    std::filesystem::create_directory(Dir / "taken");
    TReplacementFileSet Files(10);
    Files.Add(Dir.File("taken"), "x");
    Files.Add(Dir.File("a.bin"), "after");
    EXPECT_EQ(Files.Commit(), EISDIR);
    EXPECT_FALSE(Files.Placed(0));
    EXPECT_TRUE(Files.Placed(1));
    EXPECT_EQ(Testing::ReadFileBytes(Dir / "a.bin"), BytesOf("after"));
    EXPECT_EQ(SortedNames(Dir.Path()), (std::vector<std::string> { "a.bin", "link.bin", "sub", "taken" }));
}
