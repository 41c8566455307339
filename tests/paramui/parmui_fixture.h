// What the parameter window tests share: the Primary link on a pseudo-terminal with the
// simulated modem on the far end, an MDI area that hosts the windows, a recording stand-in
// for the main window's status bar, recording call-back subscribers, and the modem's own
// parameter set loaded into the simulated modem as its lists, radio deck and deck table.
#pragma once

#include "fake_main_window.h"
#include "modem_window_fixture.h"

#include "app/appstate.h"
#include "paramui/parmservices.h"
#include "radio/channelparms.h"

#include <utility>
#include <vector>

class RecordingParmsSubscriber final : public ParmsSubscriber {
public:
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override
    {
        calls.emplace_back(parmsWereFound, typeMismatch);
    }
    bool SubscriberLoaded() const override { return loaded; }
    bool loaded = true;
    std::vector<std::pair<bool, bool>> calls;
};

class RecordingProgSubscriber final : public ProgCompleteSubscriber {
public:
    void ProgrammingComplete(bool& programCompleted) override { calls.push_back(programCompleted); }
    std::vector<bool> calls;
};

class ParmWindowTest : public ModemWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWindowsWithTestRadio());

        UserParms = DefaultImage();
        TransferParms = UserParms;
        AppState::DataFileName = Path("setup.dat");
        AppState::TestFileName = Path("setup.tst");
        AppState::FreqWarpEnabled = false;
        unit = UnitImage();
        LoadSim(unit);
        DetachServiceTimers();
    }

    void TearDown() override
    {
        CloseWindowsAndLink();
    }

    // The set the simulated modem holds: its banner's identity ("Zoruvur-MX v2.10.05") and
    // device settings that differ from the factory defaults.
    static ModemParmImage UnitImage() { return SimModemImage::LabUnit(); }

    FakeMainWindow mainWindow;
    ModemParmImage unit;
};
