// A whole firmware load as the programming window runs it: power-on, banner, statistics,
// every sector of a two-bank image, and the end statistics with the bank CRCs the bootloader
// checks, up to the run command. The window drives the Primary link on the slave side of a
// pseudo-terminal; on the master side the simulated bootloader hears and answers each byte
// no faster than a 115200-baud line carries it (10 bits a byte), so the result is what the
// link, the job's timers and its stop-and-wait loop make of the line.
//
// Reported: efficiency = payload bytes x 10 / baud / elapsed seconds, for the whole load
// (from power-on, including the job's own waits before its requests) and for the sector loop
// alone (first sector sent to the last acknowledged).
#include "app/appstate.h"
#include "firmware/ui/formprogflash.h"
#include "firmware/ui/progflashcommands.h"
#include "params/modemparmimage.h"
#include "platform/dialogs.h"

#include "fake_main_window.h"
#include "progflash_rig.h"
#include "pty_pair.h"
#include "sim_bootloader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = 115200;
constexpr auto kByteTime = std::chrono::nanoseconds(1'000'000'000LL * 10 / kBaud);

// The far end of the line: the simulated bootloader on the pseudo-terminal's master, taking
// each byte only when the line has carried it and sending each reply byte at the line rate.
class PacedBootloader {
public:
    explicit PacedBootloader(int masterFd) : fd_(masterFd), thread_([this] { Run(); }) {}
    ~PacedBootloader()
    {
        stop_ = true;
        thread_.join();
    }
    PacedBootloader(const PacedBootloader&) = delete;
    PacedBootloader& operator=(const PacedBootloader&) = delete;

    template <typename F>
    auto With(F&& f)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return f(core_);
    }

private:
    void Run()
    {
        Clock::time_point inSlot{};
        Clock::time_point outSlot{};
        char buffer[512];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            const Clock::time_point heard = Clock::now();
            for (ssize_t i = 0; i < n; ++i) {
                // The byte has arrived once the line has carried it after the one before.
                inSlot = std::max(inSlot, heard) + kByteTime;
                std::this_thread::sleep_until(inSlot);
                const std::string reply =
                    With([&](SimBootloaderCore& core) { return core.Receive(std::string_view(&buffer[i], 1)); });
                for (const char byte : reply) {
                    outSlot = std::max(outSlot, inSlot) + kByteTime;
                    std::this_thread::sleep_until(outSlot);
                    while (::write(fd_, &byte, 1) < 0 && !stop_ && (errno == EAGAIN || errno == EINTR))
                        std::this_thread::sleep_for(kByteTime);
                }
            }
        }
    }

    int fd_;
    std::mutex mutex_;
    SimBootloaderCore core_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Message boxes: the first one is kept (a failure's message); every question is declined, so
// a failed load ends instead of asking for another power cycle.
class DecliningDialogs final : public Platform::DialogService {
public:
    Platform::MsgResult MsgBox(const Platform::MsgBoxRequest& request) override
    {
        if (first.empty())
            first = request.text;
        const auto answers = Platform::ButtonsOf(request.buttons);
        return answers.size() > 1 ? answers.back() : answers.front();
    }
    std::optional<std::string> InputBox(const Platform::InputBoxRequest&) override { return std::nullopt; }
    std::optional<std::string> FileDialog(const Platform::FileDialogRequest&) override { return std::nullopt; }
    std::string first;
};

// A firmware file for a Zoruvur-MX filling both firmware banks: code length 29691 with the
// bootloader's default layout, 232 sectors a bank.
QByteArray TwoBankFirmware()
{
    std::mt19937 rng(7);
    QByteArray bytes(65536, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(rng());
    bytes[0xC04] = static_cast<char>(0xFB); // code length 29691
    bytes[0xC05] = static_cast<char>(0x73);
    bytes[0xC0E] = 2; // banks
    bytes[0x8000 + 0xC04] = bytes[0xC04]; // the second bank's header names the same length
    bytes[0x8000 + 0xC05] = bytes[0xC05];
    bytes.replace(0x2000, 10, "Zoruvur-MX");
    return bytes;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void BM_FirmwareLoadAtLineRate(benchmark::State& state)
{
    QTemporaryDir dir;
    PtyPair pty;
    const std::string ini = dir.filePath("bench.ini").toStdString();
    if (!dir.isValid() || !pty.Ok() || !pty.PublishAsPort(ini, 1)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    QFile file(dir.filePath("zoruvurm.bin"));
    if (!file.open(QIODevice::WriteOnly) || file.write(TwoBankFirmware()) != 65536) {
        state.SkipWithError("cannot write the firmware file");
        return;
    }
    file.close();

    // The parameter read and the parameter jobs wait there; the benchmark answers them itself.
    FakeMainWindow mainWindow;
    const ProgFlashRig rig(ini, 50); // the link's own 50 ms tick
    DecliningDialogs dialogs;
    Platform::DialogService* const previousDialogs = Platform::SetDialogService(&dialogs);
    AppState::CodeFileName = file.fileName().toStdString();
    AppState::DataFileName = dir.filePath("field.dat").toStdString();

    PacedBootloader boot(pty.MasterFd());
    formProgFlash& window = ProgFlashCommands::ProgFlashWindow();
    auto stateIs = [&](FlashJobState s) { return window.jobState() == s; };
    double payloadBytes = 0;
    double wholeSeconds = 0;
    double sectorSeconds = 0;

    for (auto _ : state) {
        UserParms = ModemParmImage{};
        TransferParms = ModemParmImage{};
        TransferParms.Identity.modelCode = 2;
        TransferParms.Dev0.ExtendedTxTurnOn = 5;
        ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
        window.buttonOK_Click();
        bool found = true;
        bool mismatch = false;
        window.UpdateParms(found, mismatch); // the modem's parameters were read
        bool completed = true;
        window.ProgrammingComplete(completed); // the factory-defaults job ran
        if (!stateIs(FlashJobState::WaitPowerOff) && !stateIs(FlashJobState::WaitPowerOn)) {
            state.SkipWithError("the job did not reach its power prompt");
            break;
        }
        bool dsr = false;
        window.RxDsrChange(dsr);
        boot.With([](SimBootloaderCore& core) {
            core.PowerOn();
            return 0;
        });
        const auto powerOn = Clock::now();
        dsr = true;
        window.RxDsrChange(dsr);

        Clock::time_point firstSector{};
        Clock::time_point lastAck{};
        const bool loaded = PumpUntil(
            [&] {
                if (firstSector == Clock::time_point{} && stateIs(FlashJobState::WritingSectors))
                    firstSector = Clock::now();
                if (firstSector != Clock::time_point{} && lastAck == Clock::time_point{} &&
                    !stateIs(FlashJobState::WritingSectors))
                    lastAck = Clock::now();
                return stateIs(FlashJobState::RunSent) || stateIs(FlashJobState::AwaitRestart) ||
                       !window.loaded;
            },
            std::chrono::seconds(600));
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - powerOn).count());

        const bool crcsValid =
            boot.With([](SimBootloaderCore& core) { return core.BankCrcValid(1) && core.BankCrcValid(2); });
        if (!loaded || !window.loaded || !crcsValid) {
            const std::string why = "the load did not complete with valid bank CRCs" +
                                    (dialogs.first.empty() ? std::string() : ": " + dialogs.first);
            state.SkipWithError(why.c_str());
            break;
        }
        // The image's own bytes: every sector once, however often it was sent.
        payloadBytes += static_cast<double>(window.Vars().sectorsWritten) * window.Vars().statistics.BytesPerSector;
        wholeSeconds += std::chrono::duration<double>(end - powerOn).count();
        sectorSeconds += std::chrono::duration<double>(lastAck - firstSector).count();
        window.Unload();
    }

    if (wholeSeconds > 0 && sectorSeconds > 0) {
        const double lineSeconds = payloadBytes * 10.0 / kBaud;
        state.counters["payload_bytes"] = payloadBytes / static_cast<double>(state.iterations());
        state.counters["efficiency"] = lineSeconds / wholeSeconds;
        state.counters["sector_efficiency"] = lineSeconds / sectorSeconds;
        state.counters["resends"] = mainWindow.counted;
    }
    Platform::SetDialogService(previousDialogs);
}
BENCHMARK(BM_FirmwareLoadAtLineRate)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
