// Start-up to the first shown main window, beside a bare QMainWindow with a QMdiArea shown the
// same way in the same run, on the offscreen platform.
//
// BM_ProcessStartToShownMainWindow starts the three child processes (startup_child_program,
// startup_child_bare and startup_child_chrome, built beside this benchmark) in turn, each time
// from the start of the process to its line saying the window is on the screen, and reports the
// medians and their ratios as counters: ratio = program / bare; chrome_ratio = the bare window
// with a menu bar, toolbar pictures and status panels but no code of the program, over the bare
// window (what Qt itself spends on listing the fonts and drawing text and pictures, which the
// bare window never does); program_over_chrome = program / that window. The two in-process
// benchmarks time only the main window's load (modes, settings file, window positions, radio
// data, data and test files, links) and first exposure against the bare window's construction
// and exposure.
//
// The settings file is the one a previous run left at exit (every window's section), as an
// installed program finds it. The first activation (splash, Primary link) comes after the
// window is on the screen and is not part of it. The machine's load moves the figures: run it
// several times and compare the ratios.
#include "app/mdimain.h"
#include "foundation/general.h"
#include "link/classcomm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include "show_window.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {


// A settings file as the program leaves it at exit.
std::string SettingsFileOfAPreviousRun(const QTemporaryDir& dir)
{
    const std::string ini = dir.filePath("modemprog.ini").toStdString();
    {
        MDIMain window(ini);
        window.MDIForm_Load("");
        window.MDIForm_Unload();
    }
    ComGen::ReleaseCommObjects();
    return ini;
}

struct ChildTimes {
    double wallMs = -1.0; // from starting the child to its line (negative on failure)
    double cpuMs = 0.0;   // processor time the child used (user and system), to its end
};

double ChildrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

ChildTimes ChildStartToShown(const QString& program, const QStringList& arguments)
{
    ChildTimes times;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double cpuBefore = ChildrenCpuMs();
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    if (!child.waitForStarted(30000))
        return times;
    QByteArray output;
    while (!output.contains('\n')) {
        if (!child.waitForReadyRead(30000))
            return times;
        output += child.readAllStandardOutput();
    }
    const double wallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (!child.waitForFinished(30000) || !output.startsWith("shown"))
        return times;
    times.wallMs = wallMs;
    times.cpuMs = ChildrenCpuMs() - cpuBefore;
    return times;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void BM_ProcessStartToShownMainWindow(benchmark::State& state)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    General::InitFoundation();
    const QString ini = QString::fromStdString(SettingsFileOfAPreviousRun(dir));
    const QString folder = QCoreApplication::applicationDirPath();
    const QString program = folder + "/startup_child_program";
    const QString bare = folder + "/startup_child_bare";
    const QString chrome = folder + "/startup_child_chrome";
    std::vector<double> programWall, bareWall, chromeWall, programCpu, bareCpu, chromeCpu;
    for (auto _ : state) {
        const ChildTimes programRun = ChildStartToShown(program, {ini});
        const ChildTimes bareRun = ChildStartToShown(bare, {});
        const ChildTimes chromeRun = ChildStartToShown(chrome, {});
        if (programRun.wallMs < 0.0 || bareRun.wallMs < 0.0 || chromeRun.wallMs < 0.0) {
            state.SkipWithError("a child did not show its window");
            break;
        }
        programWall.push_back(programRun.wallMs);
        bareWall.push_back(bareRun.wallMs);
        chromeWall.push_back(chromeRun.wallMs);
        programCpu.push_back(programRun.cpuMs);
        bareCpu.push_back(bareRun.cpuMs);
        chromeCpu.push_back(chromeRun.cpuMs);
        state.SetIterationTime(programRun.wallMs / 1000.0);
    }
    auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
    state.counters["program_ms"] = Median(programWall);
    state.counters["bare_ms"] = Median(bareWall);
    state.counters["chrome_ms"] = Median(chromeWall);
    state.counters["ratio"] = ratio(Median(programWall), Median(bareWall));
    state.counters["chrome_ratio"] = ratio(Median(chromeWall), Median(bareWall));
    state.counters["program_over_chrome"] = ratio(Median(programWall), Median(chromeWall));
    // Processor time holds still on a loaded machine, where waiting for a core fills the
    // wall-clock figures.
    state.counters["program_cpu_ms"] = Median(programCpu);
    state.counters["bare_cpu_ms"] = Median(bareCpu);
    state.counters["chrome_cpu_ms"] = Median(chromeCpu);
    state.counters["cpu_ratio"] = ratio(Median(programCpu), Median(bareCpu));
    state.counters["chrome_cpu_ratio"] = ratio(Median(chromeCpu), Median(bareCpu));
}
BENCHMARK(BM_ProcessStartToShownMainWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(21);

void BM_ProgramStartToShownMainWindow(benchmark::State& state)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    General::InitFoundation();
    const std::string ini = SettingsFileOfAPreviousRun(dir);
    for (auto _ : state) {
        auto window = std::make_unique<MDIMain>(ini);
        window->MDIForm_Load("");
        window->activatedOnce = true; // the splash and the Primary link come after
        if (!ShowAndWaitExposed(*window)) {
            state.SkipWithError("main window not exposed");
            break;
        }
        state.PauseTiming();
        window.reset();
        ComGen::ReleaseCommObjects();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProgramStartToShownMainWindow)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_BareMdiWindowToShown(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new QMdiArea(window.get()));
        window->resize(1024, 768);
        if (!ShowAndWaitExposed(*window)) {
            state.SkipWithError("bare window not exposed");
            break;
        }
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareMdiWindowToShown)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
