// The online diagnostics window at a steady feed: the real window, shown in an MDI area under
// the offscreen platform, monitoring the Primary link on the slave of a pseudo-terminal; a
// simulated station on a thread of its own writes one binary report (a QSP frame of function
// "g") at a time into the master, at the rate given (reports a second). The program's event
// loop runs as it does in the field for the measured seconds (ONLINE_BENCH_SECONDS, default 10)
// after one second of warm-up.
//
// Reported:
// - cpu_percent: the processor time of the process, less the station's thread, as a share of
//   one core over the measured time (user and system time, read with getrusage);
// - gui_thread_percent: the same for the user-interface thread alone;
// - sent, stored and shown: reports written, reports in the window's store, and rows of the
//   grid's view that show a stored report exactly (the view as its own refresh left it);
// - refreshes_per_s: the times the grid's view was brought up to date, a second;
// - wakeups_per_s: the times the user-interface thread went to sleep and was woken, a second.
// The run is an error when a report was not stored or a stored one is not shown.
#include "diagnostics/reportstore.h"
#include "diagnostics/ui/diagwindows.h"
#include "diagnostics/ui/formonline.h"
#include "diagnostics/ui/onlinegridmodel.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "link/classcomm.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "params/modemparmimage.h"
#include "platform/serialcontrol.h"

#include "fake_main_window.h"
#include "pty_pair.h"
#include "show_window.h"
#include "sim_modem.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

double CpuSeconds(int who)
{
    rusage usage{};
    if (getrusage(who, &usage) != 0)
        return 0.0;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The times the calling thread gave up the processor to wait (its wake-ups).
double ThreadWaits()
{
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return 0.0;
    return static_cast<double>(usage.ru_nvcsw);
}

double MeasuredSeconds()
{
    const char* text = std::getenv("ONLINE_BENCH_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 10.0;
}

// The 8-byte binary report of a unit: temperature 25, 13.8 V, remote RSSI -80, RSSI -85,
// 2.5 W, 10 good of 10. The units sent (100 to 149) put no control character of the frame
// into it.
std::string BinaryReport(int unit)
{
    return std::string{static_cast<char>(unit / 256), static_cast<char>(unit % 256), 25,
                       static_cast<char>(138), 80, 85, 25, static_cast<char>(0xAA)};
}

// Runs the program's event loop for the given time, as its own main loop would.
void RunEventLoop(std::chrono::duration<double> time)
{
    QEventLoop loop;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(time), &loop, &QEventLoop::quit);
    loop.exec();
}

// A station writing one report at a time into the master at a steady rate until stopped; it
// keeps its own processor time.
class Station {
public:
    Station(PtyPair& pty, double rate) : pty_(pty), period_(1.0 / rate) {}
    ~Station() { Stop(); }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    void Start()
    {
        thread_ = std::thread([this] { Run(); });
    }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::int64_t Sent() const { return sent_; }
    double CpuSeconds() const { return cpu_; }

private:
    void Run()
    {
        const auto start = SteadyClock::now();
        std::int64_t n = 0;
        while (!stop_) {
            const std::string frame = SimModem::Frame("G", 0, 'g', BinaryReport(100 + static_cast<int>(n % 50)), true);
            if (!pty_.WriteMaster(frame))
                break;
            ++n;
            sent_ = n;
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(period_ * n)));
        }
        cpu_ = ::CpuSeconds(RUSAGE_THREAD);
    }

    PtyPair& pty_;
    double period_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> sent_{0};
    std::atomic<double> cpu_{0.0};
    std::thread thread_;
};

void OnlineWindowAtReportRate(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    QTemporaryDir dir;
    PtyPair pty;
    const std::string ini = dir.filePath("bench.ini").toStdString();
    if (!dir.isValid() || !pty.Ok() || !pty.PublishAsPort(ini, 1)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    EngineerMode = false;
    ProductionMode = false;
    DebugMode = false;
    FakeMainWindow mainWindow;
    QMdiArea area;
    area.resize(1200, 800);
    ToolWindow::SetMdiArea(&area);
    if (!ShowAndWaitExposed(area)) {
        state.SkipWithError("the window area was not shown");
        return;
    }
    QTimer polling; // the link's own 50 ms tick
    polling.setInterval(50);
    polling.start();
    classComm& link = ComGen::PrimaryComm();
    link.InitCommCtrl(Platform::CreateRealSerialControl(ini), 0, 1, &polling);
    link.dtrEnabled = true;
    link.ForceCommPortOpen(TxModeQsp, 9600, 8, 1, "n");

    const auto release = [&] {
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        ToolWindows::DestroyAll();
        ComGen::ReleaseCommObjects();
        ToolWindow::SetMdiArea(nullptr);
    };

    // Open the window from its menu's entry point and answer its read of the local modem.
    DiagWindows::ShowOnlineDiagnostics();
    formOnLine& window = GlobalWindow<formOnLine>();
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (!window.loaded || !service.loaded) {
        state.SkipWithError("the window did not open");
        release();
        return;
    }
    service.timerAutoStart->stop();
    TransferParms = ModemParmImage{};
    TransferParms.Identity.shortId = 3;
    service.parmsWereFound = true;
    service.Unload();
    if (!window.IsActiveChild())
        window.SetFocusToWindow();
    QCoreApplication::processEvents();
    if (window.monitorState != formOnLine::MonitorState::Monitoring) {
        state.SkipWithError("the window is not monitoring");
        release();
        return;
    }

    const double seconds = MeasuredSeconds();
    for (auto _ : state) {
        Station station(pty, rate);
        station.Start();
        RunEventLoop(std::chrono::seconds(1)); // warm-up
        const double processBefore = CpuSeconds(RUSAGE_SELF);
        const double threadBefore = CpuSeconds(RUSAGE_THREAD);
        const double waitsBefore = ThreadWaits();
        const int refreshesBefore = window.gridModel->Publishes();
        const auto start = SteadyClock::now();
        RunEventLoop(std::chrono::duration<double>(seconds));
        const double wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
        const double process = CpuSeconds(RUSAGE_SELF) - processBefore;
        const double thread = CpuSeconds(RUSAGE_THREAD) - threadBefore;
        const double waits = ThreadWaits() - waitsBefore;
        const int measuredRefreshes = window.gridModel->Publishes() - refreshesBefore;
        station.Stop();
        // The station's thread ran in both readings only during the measured time and the
        // warm-up; its whole time is taken off, which leaves the window's share at most
        // slightly under.
        const double windowCpu = std::max(process - station.CpuSeconds(), thread);
        state.SetIterationTime(wall);

        // Let the last reports arrive and the view's own refresh show them.
        const auto until = SteadyClock::now() + std::chrono::seconds(5);
        while (window.store.ringCount < std::min<std::int64_t>(station.Sent(), Diagnostics::kReportRingSize) &&
               SteadyClock::now() < until)
            RunEventLoop(std::chrono::milliseconds(20));
        RunEventLoop(std::chrono::milliseconds(2 * formOnLine::RefreshIntervalMs));

        const std::int64_t sent = station.Sent();
        const int stored = window.store.ringCount;
        const QAbstractItemModel& view = *window.gridRxData->model();
        int shown = 0;
        for (int row = 0; row < window.nextRow && row < stored; ++row) {
            const OnlineDiagRecord* record = window.store.Oldest(stored - window.nextRow + row);
            if (record == nullptr)
                break;
            const auto cells = Diagnostics::FormatReportCells(*record);
            bool same = true;
            for (int column = 0; column < Diagnostics::kGridColumns && same; ++column)
                same = view.data(view.index(row, column)).toString().toStdString() ==
                       cells[static_cast<std::size_t>(column)];
            shown += same ? 1 : 0;
        }
        state.counters["cpu_percent"] = 100.0 * windowCpu / wall;
        state.counters["gui_thread_percent"] = 100.0 * thread / wall;
        state.counters["sent"] = static_cast<double>(sent);
        state.counters["stored"] = stored;
        state.counters["shown"] = shown;
        state.counters["refreshes_per_s"] = measuredRefreshes / wall;
        state.counters["wakeups_per_s"] = waits / wall;
        const std::int64_t expected = std::min<std::int64_t>(sent, Diagnostics::kReportRingSize);
        if (stored != expected || shown != stored) {
            std::fprintf(stderr, "sent %lld, stored %d, shown %d, %.2f %% of a core\n",
                         static_cast<long long>(sent), stored, shown, 100.0 * windowCpu / wall);
            state.SkipWithError("a report was not stored or not shown");
        }
        window.buttonClear_Click();
    }
    release();
}
BENCHMARK(OnlineWindowAtReportRate)
    ->ArgName("reports_per_s")
    ->Arg(30)
    ->Arg(300)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
