// A whole firmware load as the programming window runs it: power-on, banner, statistics,
// every sector of a two-bank image, and the end statistics with the bank CRCs the bootloader
// checks, up to the run command. The window drives the Primary link (with its own 50 ms tick)
// on the slave side of a pseudo-terminal; on the master side the simulated bootloader, on a
// thread of its own, takes each byte only when a 38400-baud line (10 bits a byte) has carried
// it, answers a frame after its last byte and sends its replies at the line rate, one byte a
// write (reply_write_bytes 1) or one write per reply (0). The modem's power switch reaches the
// job as DSR through the link's polling.
//
// Reported:
// - sector_efficiency: the line time of every frame as sent plus its acknowledgement, over
//   the time from the first frame sent to the last acknowledgement taken;
// - job_seconds and job_efficiency: power-on to the run command, and the line time of every
//   byte either way over it (the job's own waits before its requests count against it);
// - resends: the job's resends.
#include "app/appstate.h"
#include "firmware/bootloader.h"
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

#include <chrono>
#include <functional>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = BootloaderCommandSet::BaudRate;

double LineSeconds(double bytes)
{
    return bytes * 10.0 / kBaud;
}

// Message boxes: the first one of a pass is kept (a failure's message); every question is declined, so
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

// Runs the program's events until done() holds. The thread sleeps until its next event (a
// reply's bytes, a timer) as the program's own event loop does: a thread that spins would lose
// the scheduler's favour on a loaded machine and answer late.
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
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

    SimBootloader boot(pty, {}, SimBootloader::Runner::OwnThread);
    boot.SetLineRate(kBaud);
    boot.SetChunkSize(static_cast<std::size_t>(state.range(0)));
    formProgFlash& window = ProgFlashCommands::ProgFlashWindow();
    auto stateIs = [&](FlashJobState s) { return window.jobState() == s; };
    double sectorWireSeconds = 0;
    double sectorSeconds = 0;
    double jobWireSeconds = 0;
    double jobSeconds = 0;

    for (auto _ : state) {
        // A pass reports its own first box, not the question that closed the pass before.
        dialogs.first.clear();
        UserParms = ModemParmImage{};
        TransferParms = ModemParmImage{};
        TransferParms.Identity.modelCode = 2;
        TransferParms.Dev0.ExtendedTxTurnOn = 5;
        boot.With([](SimBootloaderCore& core) {
            core = SimBootloaderCore{};
            return 0;
        });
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
        boot.SetPower(false);
        if (!PumpUntil([&] { return stateIs(FlashJobState::WaitPowerOn); }, std::chrono::seconds(5))) {
            state.SkipWithError("the job did not see the modem switched off");
            break;
        }
        const std::size_t bytesBefore = boot.BytesHeard() + boot.BytesAnswered();
        boot.SetPower(true);
        const auto powerOn = Clock::now();

        Clock::time_point firstSector{};
        Clock::time_point lastAck{};
        const bool ran = PumpUntil(
            [&] {
                if (firstSector == Clock::time_point{} && stateIs(FlashJobState::WritingSectors))
                    firstSector = Clock::now();
                if (firstSector != Clock::time_point{} && lastAck == Clock::time_point{} &&
                    !stateIs(FlashJobState::WritingSectors))
                    lastAck = Clock::now();
                return boot.With([](SimBootloaderCore& core) { return core.RunCommands(); }) > 0 ||
                       !window.loaded;
            },
            std::chrono::seconds(600));
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - powerOn).count());

        const auto [crcsValid, sectors] = boot.With([](SimBootloaderCore& core) {
            return std::pair(core.BankCrcValid(1) && core.BankCrcValid(2), core.SectorsWritten());
        });
        if (!ran || !window.loaded || !crcsValid || lastAck == Clock::time_point{}) {
            const std::string why = "the load did not complete with valid bank CRCs" +
                                    (dialogs.first.empty() ? std::string() : ": " + dialogs.first);
            state.SkipWithError(why.c_str());
            break;
        }
        // Every frame as it went out, with its acknowledgement.
        double sectorBytes = 0;
        for (const int sector : sectors) {
            if (const auto frame = window.Vars().sectorTable.SectorFrame(sector))
                sectorBytes += static_cast<double>(frame->size() + SimBootloaderCore::kSectorAck.size());
        }
        sectorWireSeconds += LineSeconds(sectorBytes);
        sectorSeconds += std::chrono::duration<double>(lastAck - firstSector).count();
        jobWireSeconds +=
            LineSeconds(static_cast<double>(boot.BytesHeard() + boot.BytesAnswered() - bytesBefore));
        jobSeconds += std::chrono::duration<double>(end - powerOn).count();
        window.Unload();
    }

    if (sectorSeconds > 0 && jobSeconds > 0) {
        const auto iterations = static_cast<double>(state.iterations());
        state.counters["sector_efficiency"] = sectorWireSeconds / sectorSeconds;
        state.counters["sector_seconds"] = sectorSeconds / iterations;
        state.counters["job_seconds"] = jobSeconds / iterations;
        state.counters["job_efficiency"] = jobWireSeconds / jobSeconds;
        state.counters["resends"] = mainWindow.counted;
    }
    Platform::SetDialogService(previousDialogs);
}
BENCHMARK(BM_FirmwareLoadAtLineRate)
    ->ArgName("reply_write_bytes")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
