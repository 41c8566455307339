// What the test console window tests share: the Primary link on a pseudo-terminal with the
// simulated modem on the far end, an MDI area hosting the windows, recorded main-window
// services and message boxes, the modem's parameter set loaded into the simulated modem (so
// that the read-current-parameters service reads it for real), and the DDE bridge's sockets in
// a private temporary folder.
#pragma once

#include "modem_window_fixture.h"

#include "app/appstate.h"
#include "fake_main_window.h"
#include "foundation/ui/keys.h"
#include "link/classcomm.h"
#include "modem/ui/unitwriter.h"
#include "params/deckblocks.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "platform/dde.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodtest.h"
#include "prodtest/ui/testconsole.h"
#include "tuning/dacvalues.h"
#include "tuning/ui/tuningwindows.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// The two test consoles, for tests run over both.
enum class Console { Engineer, Production };

// Another window's job that holds the Primary link for itself alone while it is alive.
class LineHolder final : public CommSubscriber {
public:
    LineHolder() { held_ = ComGen::PrimaryComm().RegisterForQspData(this, false); }
    ~LineHolder() override { ComGen::PrimaryComm().DeRegisterForAll(this); }
    LineHolder(const LineHolder&) = delete;
    LineHolder& operator=(const LineHolder&) = delete;

    std::string ExclusiveLinkJob() const override { return "Program Flash"; }
    bool Held() const { return held_; }

private:
    bool held_ = false;
};

class ConsoleTest : public ModemWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrepareSettings());
        Platform::Dde::SetSocketFolder(Path("dde"));
        // A writing job's end lets the windows that wait for the unit go on, as the main window does.
        mainWindow.unitWriteJobEnded = [] { UnitWriter::JobEnded(); };
        ResetModes(true);
        DacValueCopy::Fill({}, {});
        LoadTestRadio();

        ASSERT_NO_FATAL_FAILURE(OpenPrimaryLink());

        ShowMdiArea(1600, 1100);

        UserParms = DefaultImage();
        TransferParms = UserParms;
        unit = UnitImage();
        LoadSim(unit);
        DetachServiceTimers();
    }

    void TearDown() override
    {
        CloseWindowsAndLink();
        Platform::Dde::SetSocketFolder("");
        EngineerMode = false;
    }

    // The modem on the cable: the simulated modem's banner (a Zoruvur-MX 2.10.05, which takes
    // "XSTATIONRESET 00"), with a transmitter time-out and scrambled flags that test mode clears.
    static ModemParmImage UnitImage()
    {
        ModemParmImage image = DefaultImage();
        image.Dev0.OriginAddress = 1;
        image.Dev0.TxTimeout = 30;
        image.Dev0.SendScrambledFlags = true;
        image.Tune.RssiThresh = 25;
        image.Tune.PwrAdj = {100, 110, 120};
        image.Tune.FrontAdj = {40, 50, 60};
        image.Tune.ModAdj = {70, 80, 90};
        return image;
    }

    // Gives the simulated modem the image as its device lists and its radio deck (header,
    // radio section and the first channel).
    void LoadSim(const ModemParmImage& image)
    {
        LoadDeviceLists(image);
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
    }

    // Shows a console, lets it read the modem's parameters and enter test mode; true when it
    // is idle again with the test frequencies applied.
    bool OpenInTestMode(TestConsoleWindow& console)
    {
        DetachTimers(console);
        const std::size_t from = sim.Commands().size();
        console.Show();
        if (!RunParameterRead())
            return false;
        return Pump([&] {
            return IndexOf("TJDECK00SET 01:", from) != std::string::npos &&
                   console.testState == TestConsole::StateIdle;
        });
    }

    bool WaitIdle(TestConsoleWindow& console)
    {
        return Pump([&console] { return console.testState == TestConsole::StateIdle; });
    }

    // Where a command (its head) stands among the modem's commands from `from` on.
    std::size_t IndexOf(const std::string& head, std::size_t from = 0) const
    {
        const auto heads = HeadsFrom(from);
        const auto it = std::find(heads.begin(), heads.end(), head);
        return it == heads.end() ? std::string::npos : from + static_cast<std::size_t>(it - heads.begin());
    }

    static TestConsoleWindow& ConsoleWindow(Console console)
    {
        if (console == Console::Production)
            return GlobalWindow<formProdTest>();
        return GlobalWindow<formEngTest>();
    }

    // The cable's DSR as the pseudo-terminal reads it: off, or back to the device's own.
    bool SetDsr(bool on)
    {
        Platform::SetLinelessDsr(pty.SlavePath(), on ? std::nullopt : std::optional<bool>(false));
        return Pump([on] { return ComGen::PrimaryComm().GetDSR() == on; });
    }

    // The console waits for its unit after DSR came back, then reads it (its own ticks).
    static bool ReadAfterReturn(TestConsoleWindow& w)
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        if (!Pump([&] { return w.testState == TestConsole::StateModemBack; }))
            return false;
        for (int tick = 0; tick <= TestConsoleWindow::DsrReturnTicks + 1 && !service.loaded; ++tick)
            w.timerResponse_Timer();
        return RunParameterRead();
    }

    // Test mode entered on the unit on the cable from `from` on, and the console idle.
    bool InTestModeFrom(TestConsoleWindow& w, std::size_t from)
    {
        return Pump([&] {
            return IndexOf("TJDECK00SET 01:", from) != std::string::npos && w.testState == TestConsole::StateIdle;
        });
    }

    // The tune points and calibration adjusts the simulated modem holds now, as its radio deck
    // reply gives them.
    RadioTuneParms TuneHeld() const { return TuneHeldOver(unit); }

    // The 23 tune values the modem holds, each against the one expected.
    void ExpectTuneHeld(const RadioTuneParms& expected) const { ExpectTuneValues(TuneHeld(), expected); }

    // F10 on the production console, its job run to the end by its own timers; true when it
    // ended.
    static bool SaveTuneSettingsToItsEnd(formProdTest& prod)
    {
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        int key = KeyCodes::KeyF10;
        prod.Form_KeyDown(key, 0);
        return job.loaded && Pump([&] { return !job.loaded; }, 15000);
    }

    // The modem was keyed ("TXON") from its command `from` on.
    bool HeardKeying(std::size_t from) const
    {
        const auto heads = HeadsFrom(from);
        return std::any_of(heads.begin(), heads.end(), [](const std::string& h) { return h.rfind("TXON", 0) == 0; });
    }

    ModemParmImage unit;
    FakeMainWindow mainWindow;
};
