/*
 * A destroyed thread that has a thread ID drops its framework error entry.
 */
#include "online/XThread.h"
#include "framework/core/XCore.Errors.h"

X_REGISTER_CLASS(TXThread)

TXThread::~TXThread()
{
    if (ThreadID() != TThreadID())
        RemoveXErrorThread(ThreadID());
}
