// A recursive ListFiles over 100,000 files in 1,100 folders, next to
// `find <root> -type f` listing the same tree into a pipe that is read to
// the end (what a user would run instead). The tree is in the page cache
// after the first pass. Prints the times and the ratio of the two.
#include "framework/core/XCore.IO.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Units.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawnp so that find runs with this process's environment.
extern char** environ;

namespace {

constexpr int TopFolders = 10;
constexpr int SubFolders = 10;
constexpr int FilesPerFolder = 1000;
// 10 × 10 × 1,000 = 100,000 files. Both benchmarks compare their count against this.
constexpr int FileCount = TopFolders * SubFolders * FilesPerFolder;
// The temporary tree's top folder. MakeTree sets it before any benchmark runs, and main removes it
// at the end.
std::string Root;
// Each benchmark's real time in seconds, keyed by its reported name and filled in by
// TRatioReporter.
std::map<std::string, double> Seconds;

void MakeTree()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array
    // rather than a string literal.
    char Template[] = "/tmp/quorvale-listfiles-bench-XXXXXX";
    if (!::mkdtemp(Template)) {
        std::perror("bench tree");
        std::exit(1);
    }
    Root = Template;
    for (int T = 0; T < TopFolders; ++T) {
        const std::string Top = Root + "/top" + std::to_string(T);
        ::mkdir(Top.c_str(), 0755);
        for (int S = 0; S < SubFolders; ++S) {
            const std::string Sub = Top + "/sub" + std::to_string(S);
            ::mkdir(Sub.c_str(), 0755);
            for (int F = 0; F < FilesPerFolder; ++F) {
                // The names are upper-case .JPG while ListFiles is asked for *.jpg, so the count
                // check passes only if that mask matches regardless of case.
                const std::string File = Sub + "/IMG_" + std::to_string(F) + ".JPG";
                // Each file is created empty and nothing is written, so both sides measure walking
                // folders, not reading data.
                const int Fd = ::open(File.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (Fd < 0) {
                    std::perror("bench file");
                    std::exit(1);
                }
                ::close(Fd);
            }
        }
    }
}

// find's output lines, read from a pipe to the end.
int RunFind()
{
    int Out[2];
    // O_CLOEXEC keeps both pipe ends out of find. The dup2 below gives find its own copy of the
    // write end as stdout, and that copy does not carry the flag.
    if (::pipe2(Out, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
    char* Argv[] = { const_cast<char*>("find"), Root.data(), const_cast<char*>("-type"), const_cast<char*>("f"),
        nullptr };
    pid_t Child = -1;
    const int Error = ::posix_spawnp(&Child, "find", &Actions, nullptr, Argv, environ);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Out[1]);
    int Lines = 0;
    char Block[65536];
    // Reads only if the spawn worked. Counting newlines gives one per path that find printed.
    for (ssize_t N; Error == 0 && (N = ::read(Out[0], Block, sizeof Block)) > 0;)
        for (ssize_t I = 0; I < N; ++I)
            Lines += Block[I] == '\n';
    ::close(Out[0]);
    int Status = 0;
    if (Error == 0)
        ::waitpid(Child, &Status, 0);
    // A failed pipe or spawn returns -1, which never equals FileCount, so the benchmark reports an
    // error.
    return Error == 0 ? Lines : -1;
}

void BM_ListFiles(benchmark::State& State)
{
    TOwnedPtr<TStringList> List(New<TStringList>());
    const String Folder = UTF8ToString(Root);
    for (auto _ : State) {
        ListFiles(Folder, u"*.jpg", List.get(), true);
        // Checked after every pass, so any pass that leaves other than FileCount entries marks the
        // run as failed.
        if (List->Count() != FileCount)
            State.SkipWithError("ListFiles missed files");
    }
    State.SetItemsProcessed(State.iterations() * FileCount);
}

void BM_FindTypeF(benchmark::State& State)
{
    for (auto _ : State)
        if (RunFind() != FileCount)
            State.SkipWithError("find is missing or missed files");
    State.SetItemsProcessed(State.iterations() * FileCount);
}

BENCHMARK(BM_ListFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindTypeF)->Unit(benchmark::kMillisecond)->UseRealTime();

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        // GetAdjustedRealTime is in the benchmark's unit, milliseconds here, so dividing by 1000
        // gives seconds: 250 ms becomes 0.25. Runs with errors are left out, so main then prints
        // no ratio.
        for (const Run& R : Runs)
            if (!R.error_occurred)
                Seconds[R.benchmark_name()] = R.GetAdjustedRealTime() / 1000.0;
    }
};

}

int main(int argc, char** argv)
{
    InitializeUnits();
    MakeTree();
    benchmark::Initialize(&argc, argv);
    TRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    // UseRealTime adds /real_time to each benchmark's name, so these are the keys the reporter
    // stored.
    const auto Ours = Seconds.find("BM_ListFiles/real_time");
    const auto Find = Seconds.find("BM_FindTypeF/real_time");
    if (Ours != Seconds.end() && Find != Seconds.end())
        std::printf("%d files: ListFiles %.1f ms, find -type f %.1f ms, ratio ListFiles / find %.2f\n", FileCount,
            Ours->second * 1000, Find->second * 1000, Ours->second / Find->second);
    benchmark::Shutdown();
    // The error_code overload keeps a failed cleanup from throwing at exit.
    std::error_code Ignored;
    std::filesystem::remove_all(Root, Ignored);
    FinalizeUnits();
    return 0;
}
