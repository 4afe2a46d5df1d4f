/*
 * Lets the main thread run a procedure when a file descriptor becomes readable. WatchDescriptor
 * and UnwatchDescriptor edit a list used only on the main thread; AddWatchedDescriptors adds the
 * descriptors to a caller's poll set, and DispatchWatchedDescriptors polls them without waiting
 * and runs the procedures of those that report an event. AnyWatched lets dispatch return at once
 * when nothing is watched.
 */
#include "platform/win/WatchedDescriptors.h"
#include "platform/rtl/Verify.h"
#include <memory>
#include <utility>

namespace {

struct TWatch {
    TDescriptorWatchId Id = 0;
    int Fd = -1;
    std::function<void()> Readable;
    // While true the watch is left out of polls, so its procedure is not entered again before it
    // returns.
    bool Running = false;
    // Set on unwatch, so a watch still held by the Ready list is skipped.
    bool Removed = false;
};

// The main thread's alone, so no lock. Entries are shared so that a
// procedure running from a snapshot outlives its removal.
std::vector<std::shared_ptr<TWatch>>& Watches()
{
    static std::vector<std::shared_ptr<TWatch>> List;
    return List;
}

TDescriptorWatchId GNextId = 1;

void CheckMainThread()
{
    X_VERIFY(GetCurrentThreadId() == MainThreadID, "descriptors are watched by the main thread's loop");
}

}

TDescriptorWatchId WatchDescriptor(int Fd, std::function<void()> Readable)
{
    CheckMainThread();
    auto Watch = std::make_shared<TWatch>();
    // Ids start at 1 and only grow.
    Watch->Id = GNextId++;
    Watch->Fd = Fd;
    Watch->Readable = std::move(Readable);
    Watches().push_back(Watch);
    WinDetail::AnyWatched = true;
    return Watch->Id;
}

void UnwatchDescriptor(TDescriptorWatchId Id)
{
    CheckMainThread();
    auto& List = Watches();
    for (auto It = List.begin(); It != List.end(); ++It)
        if ((*It)->Id == Id) {
            (*It)->Removed = true;
            // An unknown id is ignored.
            List.erase(It);
            WinDetail::AnyWatched = !List.empty();
            return;
        }
}

namespace WinDetail {

bool AnyWatched = false;

void AddWatchedDescriptors(std::vector<pollfd>& Fds)
{
    for (const auto& Watch : Watches())
        if (!Watch->Running)
            Fds.push_back({ Watch->Fd, POLLIN, 0 });
}

void DispatchWatchedDescriptors()
{
    if (!AnyWatched)
        return;
    std::vector<std::shared_ptr<TWatch>> Ready;
    {
        std::vector<pollfd> Fds;
        std::vector<std::shared_ptr<TWatch>> Polled;
        for (const auto& Watch : Watches())
            if (!Watch->Running) {
                Fds.push_back({ Watch->Fd, POLLIN, 0 });
                Polled.push_back(Watch);
            }
        // A zero timeout checks without blocking; an error or no events returns at once.
        if (Fds.empty() || ::poll(Fds.data(), Fds.size(), 0) <= 0)
            return;
        for (size_t I = 0; I < Fds.size(); ++I)
            if (Fds[I].revents != 0)
                Ready.push_back(Polled[I]);
    }
    for (const auto& Watch : Ready) {
        // An earlier procedure may have removed this one.
        if (Watch->Removed || Watch->Running)
            continue;
        // Clears Running on return, even when the procedure throws.
        struct TRunning {
            TWatch& W;
            ~TRunning() { W.Running = false; }
        } Guard { *Watch };
        Watch->Running = true;
        Watch->Readable();
    }
}

}
