// The processor time a drain takes: a keyed transmission whose queue needs 100 looks to empty
// (about half a second on the line) ends on the system clock, with the link's waits sleeping
// between the looks while the windows repaint. Beside it, the same half second spent in the
// clock-reading wait that lets no events run (what the drain used before), for comparison.
// Each reports "cpu_share": processor time of the thread over wall time (1.0 = a whole core).
#include "fake_serial.h"

#include "foundation/general.h"
#include "link/classcomm.h"
#include "platform/clock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <memory>

namespace {

constexpr int kLooks = 100;

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs work once per iteration and reports its share of a core.
template <typename Work>
void MeasureCpuShare(benchmark::State& state, Work work)
{
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const double cpuStart = ThreadCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        work();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        cpu += ThreadCpuSeconds() - cpuStart;
    }
    state.counters["cpu_share"] = wall > 0.0 ? cpu / wall : 0.0;
}

void BM_KeyedDrainOnTheSystemClock(benchmark::State& state)
{
    classComm link;
    auto fake = std::make_unique<FakeSerialControl>();
    FakeSerialControl* port = fake.get();
    link.InitCommCtrl(std::move(fake), 0, 1, nullptr);
    link.baudRate = 9600;
    link.txModeValue = 2;
    if (!link.OpenCommPort(true)) {
        state.SkipWithError("the link did not open");
        return;
    }
    port->SetLoopBack(true);
    MeasureCpuShare(state, [&] {
        link.SendString("frame", 2);
        port->SetDriverQueueCounts(std::deque<int>(kLooks - 1, 100));
        port->RaiseEvent(Platform::comEvSend);
    });
    if (port->Rts())
        state.SkipWithError("RTS still up after the drain");
}
BENCHMARK(BM_KeyedDrainOnTheSystemClock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ClockReadingWaitOfTheSameLength(benchmark::State& state)
{
    MeasureCpuShare(state, [] {
        for (int look = 0; look < kLooks; ++look)
            General::Delay(0.005F, false);
    });
}
BENCHMARK(BM_ClockReadingWaitOfTheSameLength)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
