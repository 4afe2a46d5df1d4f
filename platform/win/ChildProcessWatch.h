// A long-lived child program whose standard output the main thread's
// message loop watches: every line it prints reaches OnLine, its end
// OnEnd, both from the loop. It starts with an argument vector, never
// through a shell, in a process group of its own; freeing the watch kills
// that group and reaps the child.
//
//     auto Watch = std::make_unique<TChildProcessWatch>();
//     Watch->OnLine = [this](const std::string&) { PostMessage(Handle(), WM_SETTINGCHANGE, 0, 0); };
//     if (Watch->Start({ "gsettings", "monitor", "org.mate.background", "show-desktop-icons" }) != 0)
//         Watch.reset();
//
// Main thread only. A handler may free the watch; nothing of it is touched
// afterwards.
#pragma once
#include "platform/win/WatchedDescriptors.h"
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class TChildProcessWatch {
public:
    // A line longer than this is cut to it (the rest up to its end is
    // dropped), so a child that never ends a line costs no more memory.
    static constexpr size_t MaxLine = 4096;
    // At most this much is read per turn of the loop, so a chatty child
    // cannot hold the loop.
    static constexpr size_t ReadPerTurn = 64 * 1024;

    TChildProcessWatch() = default;
    ~TChildProcessWatch();
    TChildProcessWatch(const TChildProcessWatch&) = delete;
    TChildProcessWatch& operator=(const TChildProcessWatch&) = delete;

    // Starts Args[0] from PATH with standard input from /dev/null: 0, else
    // the errno of the failure (EBUSY when it runs already).
    int Start(const std::vector<std::string>& Args);
    // Started and its output not ended yet.
    bool Running() const { return FFd >= 0; }
    pid_t Pid() const { return FChild; }

    // A line without its "\n" (and a "\r" before it). A last line without
    // one comes at the end of the output.
    std::function<void(const std::string& Line)> OnLine;
    // The output ended and the child was reaped: its exit code, -1 when a
    // signal ended it (it is killed when it keeps running without output).
    std::function<void(int ExitCode)> OnEnd;

private:
    int FFd = -1;
    pid_t FChild = -1;
    TDescriptorWatchId FWatchId = 0;
    std::string FLine;
    bool FCut = false;
    // Cleared by the destructor: a handler that freed the watch is seen.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

    void Readable();
    // Hands out the complete lines of Data; false when a handler freed us.
    bool TakeOutput(const char* Data, size_t Size);
    bool HandLine();
    // The last line, the child's end and OnEnd.
    void End();
    void StopWatching();
    // Ends the child's group unless it has ended; answers its exit code.
    int Reap(bool Kill);
};
