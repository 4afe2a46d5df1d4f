// Descriptors the main thread's message loop waits on besides the screen's:
// when one is readable (or its other end is gone), its procedure runs from
// the next fetch of messages, outside every lock, as the screen's events do.
//
//     const TDescriptorWatchId Id = WatchDescriptor(Pipe, [this] { ReadPipe(); });
//     ...
//     UnwatchDescriptor(Id);          // also from inside the procedure
//
// Main thread only. A procedure that is running (it may pump messages) is
// not run again and not waited on until it returns.
#pragma once
#include "platform/rtl/Types.h"
#include <functional>
#include <poll.h>
#include <vector>

using TDescriptorWatchId = UInt64;

// Fd stays the caller's; it should be non-blocking, as Readable may find
// nothing to read.
TDescriptorWatchId WatchDescriptor(int Fd, std::function<void()> Readable);
// Nothing for an unknown id; a removed procedure is not run again.
void UnwatchDescriptor(TDescriptorWatchId Id);

namespace WinDetail {

// For the message loop (main thread): whether anything is watched, the
// watched descriptors not running now, and running the procedures of
// those that are readable.
// Read inline by every fetch.
extern bool AnyWatched;
inline bool HasWatchedDescriptors()
{
    return AnyWatched;
}
void AddWatchedDescriptors(std::vector<pollfd>& Fds);
void DispatchWatchedDescriptors();

}
