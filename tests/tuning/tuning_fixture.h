// What the tuning window tests share: the Primary link on a pseudo-terminal with the simulated
// modem on the far end, an MDI area hosting the windows, recorded main-window services and
// message boxes, and a modem parameter set loaded into the simulated modem so that the
// read-current-parameters service reads it for real.
#pragma once

#include "modem_window_fixture.h"

#include "app/appstate.h"
#include "fake_main_window.h"
#include "paramui/ui/formparmsrdwr.h"
#include "tuning/ui/formtune.h"
#include "tuning/ui/formusertest.h"
#include "tuning/ui/tuningwindows.h"

#include <string>

class TuningWindowTest : public ModemWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrepareSettings());
        ResetModes();
        LoadTestRadio();

        ASSERT_NO_FATAL_FAILURE(OpenPrimaryLink());

        ShowMdiArea(1400, 1000);

        UserParms = DefaultImage();
        TransferParms = UserParms;
        AppState::DataFileName = Path("setup.dat");
        AppState::TestFileName = Path("setup.tst");
        unit = UnitImage();
        LoadSim(unit);
        // The tests call the timer handlers themselves: the windows' timers run but reach no
        // handler, so no time-out ever depends on the wall clock.
        DetachTimers(GlobalWindow<formUserTest>());
        DetachTimers(GlobalWindow<formTune>());
        DetachServiceTimers();
    }

    void TearDown() override
    {
        CloseWindowsAndLink();
    }

    // The modem on the cable: a Zoruvur-MX 2.21 (sixteen channels) with channel 6 selected.
    static ModemParmImage UnitImage()
    {
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 21, 221);
        image.Dev0.OriginAddress = 1;
        image.Dev0.SelectedChannelIndex = 5;
        return image;
    }

    void LoadSim(const ModemParmImage& image)
    {
        sim.SetReply("", "001:LUMENWAVE v2.21 Zoruvur-MX BCD \"Lab unit 3\"");
        LoadDeviceLists(image);
        sim.SetReply("DECK00NOVPARD", DeckReply(image, ChannelCount));
        // Sixteen channel lines are longer than one frame holds.
        sim.SetSplitReply("DECK00NOVPARD", 3);
        LoadDeckTable(image);
    }

    ModemParmImage unit;
    FakeMainWindow mainWindow;
};
