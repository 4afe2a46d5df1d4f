// Expanding 1,000 holidays with mixed recurrence rules into 120 months (a
// decade of month views), beside what a user would pick instead:
// python-dateutil's rrule.between over the same decade for each of the
// same rules, its starts put in their months, timed inside Python by
// calendar_model/tests/recurrence_oracle.py. Our side makes the full
// day flags of every month; the ratio (ours / dateutil) is printed.
#include "calendar_model/tests/CalendarTestSupport.h"
#include "platform/rtl/testing/Testing.h"
#include "bench/BenchSupport.h"
#include <benchmark/benchmark.h>
#include <sstream>

namespace {

constexpr Word FirstYear = 2000;
constexpr Integer Months = 120;
constexpr Integer Holidays = 1000;

// One run of the oracle: the rules it drew, and the wall and CPU seconds
// dateutil's part took (timed inside Python, its start left out).
struct TOracleRun {
    bool Ok = false;
    XBench::TTimes Times;
    std::vector<CalendarTesting::TOracleCase> Cases;
};

TOracleRun RunOracle()
{
    const std::string Script = std::string(X_SOURCE_DIR) + "/calendar_model/tests/recurrence_oracle.py";
    const Testing::TToolResult Oracle = Testing::RunTool({ "python3", Script, "5", std::to_string(Holidays), "--bench",
        std::to_string(FirstYear), std::to_string(Months) });
    TOracleRun Run;
    std::stringstream Lines(Oracle.Output);
    std::string Head, Seconds, Occurrences, Cpu;
    long long Found = 0;
    std::getline(Lines, Head);
    std::stringstream(Head) >> Seconds >> Run.Times.Wall >> Occurrences >> Found >> Cpu >> Run.Times.Cpu;
    Run.Ok = Oracle.ExitCode == 0 && Seconds == "seconds" && Cpu == "cpu";
    for (std::string Line; std::getline(Lines, Line);) {
        CalendarTesting::TOracleCase Case;
        if (CalendarTesting::ParseOracleLine(Line, Case))
            Run.Cases.push_back(Case);
    }
    return Run;
}

void BM_ExpandDecade(benchmark::State& State)
{
    const TOracleRun First = RunOracle();
    if (!First.Ok) {
        State.SkipWithError("python3 with dateutil is needed");
        return;
    }
    TOwnedPtr<TXVActiveEventsEngine> Engine(New<TXVActiveEventsEngine>(static_cast<TComponent*>(nullptr)));
    std::vector<TOwnedPtr<TXVHolidayObject>> Events;
    for (const CalendarTesting::TOracleCase& Case : First.Cases) {
        Events.emplace_back(New<TXVHolidayObject>());
        CalendarTesting::FillEvent(Events.back().get(), Case.Spec);
    }
    std::vector<TDateTime> MonthStarts;
    for (Integer K = 0; K < Months; ++K)
        MonthStarts.push_back(EncodeDate(Word(FirstYear + K / 12), Word(K % 12 + 1), 1));
    XBench::TRatios Ratios;
    XBench::TRounds Turns;
    Integer Flagged = 0;
    double Dateutil = 0;
    for (auto _ : State) {
        // The same seed draws the same rules every run.
        const XBench::TTimes Ours = Turns.Run(
            Ratios, "ours / dateutil",
            [&] {
                TXVDayFlags Flags;
                for (const auto& E : Events)
                    for (TDateTime M : MonthStarts)
                        Flagged += Engine->ExpandEventMonth(Flags, E.get(), M);
            },
            [&] {
                const TOracleRun Run = RunOracle();
                Dateutil = Run.Times.Wall;
                return Run.Times;
            });
        State.SetIterationTime(Ours.Wall);
    }
    benchmark::DoNotOptimize(Flagged);
    std::printf("%zu holidays x %d months; dateutil %.3f s (last round)\n", Events.size(), Months, Dateutil);
    Ratios.Print();
}

BENCHMARK(BM_ExpandDecade)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
