// Posting notifications from a worker thread and draining them on the main
// thread through an engine, beside a plain mutex-and-condition-variable
// queue carrying a heap object per message. Each iteration runs both, one
// after the other (which goes first alternates); every iteration gives a
// ratio (engine / plain queue), and the median is printed at the end.
#include "platform/rtl/Units.h"
#include "platform/win/WinApi.h"
#include "framework/core/XCore.Engine.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <algorithm>
#include <vector>

namespace {

constexpr int Messages = 100000;

// Carries one integer per notification; Create(AValue) stores it and then runs the inherited
// Create, and the using line keeps the base Create callable, which the new overload would
// otherwise hide.
class TCountAspect : public TXCustomAspect {
    X_CLASS(TCountAspect, TXCustomAspect)
public:
    using inherited::Create;
    virtual void Create(Integer AValue)
    {
        Value = AValue;
        inherited::Create();
    }
    Integer Value = 0;
};

class TCounter : public TObject {
public:
    Int64 Count = 0;
    Int64 Sum = 0;
    // Subscribed only for TCountAspect, so the cast holds for every delivery; Count is reset by
    // each EngineRun, while Sum keeps adding across runs and only keeps the work from being
    // optimized away.
    void On(IXNotification* N)
    {
        ++Count;
        Sum += static_cast<TCountAspect*>(N->GetAspect())->Value;
    }
};

// One engine/plain ratio per iteration over all repetitions: with 8 iterations and 5 repetitions
// that is 40 ratios.
std::vector<double> Ratios;

double Seconds(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Messages posted by a worker and delivered by the engine on this thread.
double EngineRun(TXObservable* Obs, TCounter& Counter)
{
    const auto Start = std::chrono::steady_clock::now();
    // Reset before the worker starts, so the loop below waits for exactly this run's Messages
    // deliveries.
    Counter.Count = 0;
    std::thread Worker([&] {
        for (int I = 0; I < Messages; ++I)
            Obs->PostNotification(NewNotification(New<TCountAspect>(I)).Get());
    });
    MSG Msg;
    // Ends when every message has been counted, or early if GetMessage returns 0 or less.
    while (Counter.Count < Messages && GetMessage(&Msg, nullptr, 0, 0) > 0)
        DispatchMessage(&Msg);
    Worker.join();
    // Dispatches whatever is still queued after the worker ends, so nothing left over is counted
    // in the next run.
    while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&Msg);
    return Seconds(Start);
}

// The same through a mutex, a condition variable and a deque.
double PlainRun(Int64& Sum)
{
    struct TItem {
        Integer Value;
    };
    std::mutex Lock;
    std::condition_variable Ready;
    std::deque<std::unique_ptr<TItem>> Queue;
    const auto Start = std::chrono::steady_clock::now();
    std::thread Worker([&] {
        for (int I = 0; I < Messages; ++I) {
            // One heap object per message, as the engine side makes one aspect per message.
            auto Item = std::make_unique<TItem>(TItem { I });
            {
                std::lock_guard<std::mutex> Guard(Lock);
                Queue.push_back(std::move(Item));
            }
            // Notified after the lock is released, so the woken consumer need not wait for the
            // mutex.
            Ready.notify_one();
        }
    });
    int Got = 0;
    while (Got < Messages) {
        std::unique_ptr<TItem> Item;
        {
            std::unique_lock<std::mutex> Guard(Lock);
            // The predicate makes a notify sent before this wait, or a spurious wakeup, harmless:
            // the consumer only sleeps while the deque is empty.
            Ready.wait(Guard, [&] { return !Queue.empty(); });
            Item = std::move(Queue.front());
            Queue.pop_front();
        }
        Sum += Item->Value;
        ++Got;
    }
    Worker.join();
    return Seconds(Start);
}

void BM_EngineAgainstPlainQueue(benchmark::State& State)
{
    TOwnedPtr<XCore::Engine::TXEngine> Engine(New<XCore::Engine::TXEngine>());
    // The observable is given the engine, so PostNotification from the worker reaches TCounter::On
    // through the engine rather than directly.
    TOwnedPtr<TXObservable> Obs(New<TXObservable>(IPtr<IInterface>(static_cast<IXEngine*>(Engine.get()))));
    TCounter Counter;
    Obs->Subscribe(TCountAspect::StaticClass(), TXNotificationHandler::Of<&TCounter::On>(&Counter));
    Int64 Sum = 0;
    // Alternating means each order runs in half the iterations: 4 of the 8 in each repetition.
    bool EngineFirst = true;
    for (auto _ : State) {
        double E, P;
        if (EngineFirst) {
            E = EngineRun(Obs.get(), Counter);
            P = PlainRun(Sum);
        } else {
            P = PlainRun(Sum);
            E = EngineRun(Obs.get(), Counter);
        }
        EngineFirst = !EngineFirst;
        // Only the engine's time counts as the iteration's time; the plain queue's time shows in
        // the ratio and the counter.
        State.SetIterationTime(E);
        Ratios.push_back(E / P);
        State.counters["engine/plain"] = E / P;
        State.counters["plain ms"] = P * 1000;
    }
    benchmark::DoNotOptimize(Counter.Sum);
    benchmark::DoNotOptimize(Sum);
    // Messages per iteration times iterations: 8 × 100000 = 800000 items per repetition.
    State.SetItemsProcessed(State.iterations() * Messages);
}

}

X_REGISTER_CLASS(TCountAspect)

BENCHMARK(BM_EngineAgainstPlainQueue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8)->Repetitions(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    InitializeUnits();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!Ratios.empty()) {
        std::vector<double> V = Ratios;
        std::sort(V.begin(), V.end());
        // V[size / 2] is the upper middle for an even count: of 40 sorted ratios, the 21st.
        std::printf("engine / plain queue time per %d messages: median %.2f (from %.2f to %.2f over %zu iterations)\n",
            Messages, V[V.size() / 2], V.front(), V.back(), V.size());
    }
    FinalizeUnits();
    return 0;
}
