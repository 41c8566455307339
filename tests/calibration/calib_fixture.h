// What the calibration window tests share: the Primary link on a pseudo-terminal with the
// simulated modem at the far end (holding a parameter set the read-current-parameters
// service reads), an MDI area hosting the windows, the main window's test-number counter and
// scripted message boxes.
#pragma once

#include "modem_window_fixture.h"

#include "fake_main_window.h"
#include "modem/globalx.h"
#include "paramui/ui/formparmsrdwr.h"
#include "radio/channelparms.h"

#include <string>
#include <vector>

class CalWindowTest : public ModemWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWindowsWithTestRadio());

        unit = UnitImage();
        UserParms = unit;
        UserParms.Dev0.OriginAddress = 7;
        TransferParms = ModemParmImage{};
        LoadSim(unit);
        DetachServiceTimers();
    }

    void TearDown() override
    {
        CloseWindowsAndLink();
    }

    // The set the simulated modem holds: a Zoruvur-MX 2.10.05 (its banner) with the factory
    // defaults of the program's radio and tables of its own.
    static ModemParmImage UnitImage()
    {
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 210.05);
        image.Identity.revision = 5;
        image.Identity.revisionFound = true;
        image.Dev0.OriginAddress = 1;
        image.Dev0.ExternalIo = 0x10;
        SetLabUnitTables(image);
        return image;
    }

    // Shows a command window and lets the read-current-parameters service read the modem;
    // the diagnostics timer is stopped, and the window's timers reach no handler, so that
    // tests tick them themselves (no resend depends on the wall clock).
    template <class Window>
    bool OpenAndRead(Window& window)
    {
        DetachTimers(window);
        window.Show();
        if (window.timerDiagnostics != nullptr)
            window.timerDiagnostics->stop();
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        // The first activation asks the service for the parameters.
        if (!Pump([&] { return service.loaded; }))
            return false;
        service.timerAutoStart_Timer();
        return Pump([&] { return !service.loaded && window.stepState != 1 && window.stepState != 2; }, 15000);
    }

    // The command texts without their hex blocks ("TJDECK00SET 00:" ...).
    static std::vector<std::string> Words(const std::vector<std::string>& commands)
    {
        std::vector<std::string> words;
        for (const std::string& c : commands)
            words.push_back(c.rfind("TJDECK00SET ", 0) == 0 ? c.substr(0, 15) : c);
        return words;
    }

    ModemParmImage unit;
    FakeMainWindow mainWindow;
};
