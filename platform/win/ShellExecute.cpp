/*
 * Starts programs and hands everything else to xdg-open. ShellExecute checks the verb, strips
 * surrounding quotes and lets IsExecutableFile choose: a program runs from its absolute path with
 * Parameters split by CommandLineToArgv, anything else goes through OpenDocument. Both paths end
 * in Spawn, which calls SpawnProgram and then ReapLater. There each child is counted in the one
 * TReaper, and a detached thread waits for it, runs OnFailed on a failed end and lowers the count
 * that WaitForStartedPrograms waits on.
 */
#include "platform/win/ShellExecute.h"
#include "platform/win/RunProgram.h"
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <strings.h>
#include <unistd.h>

namespace {

// Children started and not reaped yet.
struct TReaper {
    std::mutex Lock;
    std::condition_variable Done;
    // Raised before the reaping thread exists and lowered only after waitpid returns, both under
    // Lock, so WaitForStartedPrograms never sees zero while a started child is unreaped.
    Integer Running = 0;
};

TReaper& Reaper()
{
    // Never destroyed: a reaping thread may outlive the statics.
    static auto* Instance = new TReaper;
    return *Instance;
}

void ReapLater(pid_t Child, std::function<void()> OnFailed = {})
{
    TReaper& R = Reaper();
    {
        std::lock_guard Guard(R.Lock);
        ++R.Running;
    }
    auto Reap = [Child, OnFailed = std::move(OnFailed)] {
        int Status = 0;
        const pid_t Reaped = [&] {
            pid_t P;
            // Retried only on EINTR; any other error returns -1, which the Reaped == Child test
            // below rejects, so OnFailed is skipped.
            while ((P = ::waitpid(Child, &Status, 0)) < 0 && errno == EINTR) { }
            return P;
        }();
        // A non-zero exit or a death by signal counts as failure: exit 3 gives WIFEXITED true and
        // WEXITSTATUS 3, so OnFailed runs; a kill gives WIFEXITED false, so it runs too.
        if (OnFailed && Reaped == Child && !(WIFEXITED(Status) && WEXITSTATUS(Status) == 0))
            OnFailed();
        TReaper& R = Reaper();
        std::lock_guard Guard(R.Lock);
        --R.Running;
        R.Done.notify_all();
    };
    try {
        std::thread(Reap).detach();
    } catch (const std::system_error&) {
        // No thread to spare: reap here rather than leave a zombie.
        Reap();
    }
}

// Args[0] names the program (a path, or a name in PATH with SearchPath).
HINSTANCE Spawn(bool SearchPath, const std::vector<std::string>& Args, const std::string& Directory,
    std::function<void()> OnFailed = {})
{
    TSpawnSetup Setup;
    Setup.SearchPath = SearchPath;
    Setup.Directory = Directory;
    pid_t Child = -1;
    const int Error = SpawnProgram(Args, Setup, Child);
    // SpawnProgram answers an errno value: EACCES maps to SE_ERR_ACCESSDENIED, any other failure
    // to SE_ERR_FNF.
    if (Error != 0)
        return Error == EACCES ? SE_ERR_ACCESSDENIED : SE_ERR_FNF;
    ReapLater(Child, std::move(OnFailed));
    return ShellExecuteStarted;
}

// A program: executable for us and a program in fact (an ELF image or a
// script). Files on FAT and NTFS mounts are all marked executable; a
// picture there is still opened, never run.
bool IsExecutableFile(const std::string& Path)
{
    struct stat St;
    // stat follows links, so a link to a program counts; access tests X_OK for this process's real
    // user.
    if (::stat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode) || ::access(Path.c_str(), X_OK) != 0)
        return false;
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0)
        return false;
    char Head[4] = {};
    const ssize_t N = ::read(Fd, Head, sizeof Head);
    ::close(Fd);
    // A script needs two bytes, an ELF image all four: a one-byte or empty file is no program,
    // whatever its mode.
    return (N >= 2 && Head[0] == '#' && Head[1] == '!') ||
        (N == 4 &&
            std::memcmp(Head,
                "\x7f"
                "ELF",
                4) == 0);
}

// "https:", "mailto:", "file:": a scheme of two or more characters.
bool HasUrlScheme(const std::string& Name)
{
    size_t I = 0;
    auto Alpha = [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); };
    if (Name.empty() || !Alpha(Name[0]))
        return false;
    while (I < Name.size() &&
        (Alpha(Name[I]) || (Name[I] >= '0' && Name[I] <= '9') || Name[I] == '+' || Name[I] == '-' || Name[I] == '.'))
        ++I;
    return I >= 2 && I < Name.size() && Name[I] == ':';
}

std::string Absolute(const std::string& Path)
{
    std::error_code Error;
    const std::filesystem::path Full = std::filesystem::absolute(Path, Error);
    // A relative path is joined to the current directory; a failure gives the empty string, which
    // the callers answer with SE_ERR_FNF.
    return Error ? std::string() : Full.string();
}

}

std::vector<String> CommandLineToArgv(StringView S)
{
    std::vector<String> Args;
    String Current;
    bool InArg = false, InQuote = false;
    size_t I = 0;
    while (I < S.size()) {
        const Char C = S[I];
        // Blanks end an argument only when one is open, so a run of blanks gives no empty
        // arguments.
        if (!InQuote && (C == u' ' || C == u'\t')) {
            if (InArg)
                Args.push_back(std::move(Current));
            Current.clear();
            InArg = false;
            ++I;
            continue;
        }
        // Any other character, a quote too, opens an argument, so a lone pair of quotes yields one
        // empty argument.
        InArg = true;
        if (C == u'\\') {
            size_t N = 0;
            while (I < S.size() && S[I] == u'\\') {
                ++N;
                ++I;
            }
            // Backslashes count only before a quote: three then a quote keep one backslash and a
            // literal quote; two then a quote keep one backslash and leave the quote to toggle
            // quoting below.
            if (I < S.size() && S[I] == u'"') {
                Current.append(N / 2, u'\\');
                if (N % 2) {
                    Current += u'"';
                    ++I;
                }
            } else {
                Current.append(N, u'\\');
            }
        } else if (C == u'"') {
            // Inside quotes a doubled quote is literal and quoting goes on: "a""b" gives a"b.
            if (InQuote && I + 1 < S.size() && S[I + 1] == u'"') {
                Current += u'"';
                I += 2;
            } else {
                InQuote = !InQuote;
                ++I;
            }
        } else {
            Current += C;
            ++I;
        }
    }
    if (InArg)
        Args.push_back(std::move(Current));
    return Args;
}

HINSTANCE ShellExecute(HWND Owner, StringView Verb, StringView File, StringView Parameters, StringView Directory,
    Integer ShowCmd)
{
    if (!Verb.empty() && Verb != u"open" && Verb != u"explore")
        return SE_ERR_NOASSOC;
    String Name(File);
    if (Name.size() >= 2 && Name.front() == u'"' && Name.back() == u'"')
        Name = Name.substr(1, Name.size() - 2);
    if (Name.empty())
        return SE_ERR_FNF;
    const std::string Target = StringToUTF8(Name);

    // A relative name is tested, and made absolute, against the current directory, not against
    // Directory.
    if (IsExecutableFile(Target)) {
        const std::string Program = Absolute(Target);
        if (Program.empty())
            return SE_ERR_FNF;
        std::vector<std::string> Args { Program };
        for (const String& A : CommandLineToArgv(Parameters))
            Args.push_back(StringToUTF8(A));
        return Spawn(false, Args, StringToUTF8(Directory));
    }
    return OpenDocument(Name, Directory);
}

HINSTANCE OpenDocument(StringView File, StringView Directory)
{
    return OpenDocument(File, Directory, {});
}

HINSTANCE OpenDocument(StringView File, StringView Directory, std::function<void()> OnFailed)
{
    const std::string Target = StringToUTF8(File);
    if (Target.empty())
        return SE_ERR_FNF;
    // A name that exists, or has no scheme, is a path: made absolute, it
    // starts with "/" and xdg-open cannot take it for an option.
    struct stat St;
    std::string Argument = Target;
    if (::lstat(Target.c_str(), &St) == 0 || !HasUrlScheme(Target))
        Argument = Absolute(Target);
    if (Argument.empty() || Argument[0] == '-')
        return SE_ERR_FNF;
    return Spawn(true, { "xdg-open", Argument }, StringToUTF8(Directory), std::move(OnFailed));
}

bool IsOpenableDocument(StringView File)
{
    const std::string Name = StringToUTF8(File);
    struct stat St { };
    // lstat keeps a symbolic link out, as S_ISREG is false for it; any owner, group or other
    // execute bit rejects the file.
    if (Name.empty() || ::lstat(Name.c_str(), &St) != 0 || !S_ISREG(St.st_mode) || (St.st_mode & 0111) != 0)
        return false;
    const std::string Ext = std::filesystem::path(Name).extension().string();
    // extension() is the part from the last dot, compared without case, so "App.DESKTOP" is
    // refused.
    if (Ext.size() == 8 && strncasecmp(Ext.c_str(), ".desktop", 8) == 0)
        return false;
    char Head[4] = {};
    // O_NOFOLLOW makes open fail on a link put in place after lstat.
    const int Fd = ::open(Name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0)
        return false;
    const ssize_t Got = ::read(Fd, Head, sizeof Head);
    ::close(Fd);
    // A failed or empty read leaves H empty, so an empty file counts as a document.
    const std::string_view H(Head, Got > 0 ? size_t(Got) : 0);
    return !(H.starts_with("\x7f"
                           "ELF") ||
        H.starts_with("#!"));
}

HINSTANCE OpenDocumentOrFolder(StringView File)
{
    if (IsOpenableDocument(File))
        return OpenDocument(File);
    const std::string Name = StringToUTF8(File);
    const std::string Folder = std::filesystem::path(Name).parent_path().string();
    // "notes" has no parent and opens "."; "/a/b" opens "/a"; OpenDocument then makes it absolute.
    return OpenDocument(UTF8ToString(Folder.empty() ? std::string(".") : Folder));
}

void WaitForStartedPrograms()
{
    TReaper& R = Reaper();
    std::unique_lock Guard(R.Lock);
    // The predicate guards against spurious wakes and returns at once when nothing is running.
    R.Done.wait(Guard, [&] { return R.Running == 0; });
}
