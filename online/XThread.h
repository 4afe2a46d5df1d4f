// The framework's thread: a thread whose error entry (if it added one) goes
// with it.
#pragma once
#include "platform/rtl/Threads.h"

class TXThread : public TThread {
    X_CLASS(TXThread, TThread)
public:
    ~TXThread() override;
};
