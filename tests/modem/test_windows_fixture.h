// What the modem window tests share: a main window with its MDI area, the Primary link on a
// pseudo-terminal with the simulated modem at the far end, and scripted message boxes.
#pragma once

#include "modem_window_fixture.h"

#include "app/mdimain.h"

#include <QMdiSubWindow>

#include <string>

class ModemWindowTest : public ModemWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrepareSettings("modemprog.ini"));
        EngineerMode = false;
        ProductionMode = false;
        ToolWindow::SetMdiArea(main.mdiArea());
        main.show();

        // A pseudo-terminal reads as a cable to a powered modem: DSR is asserted.
        ASSERT_NO_FATAL_FAILURE(OpenPrimaryLink());
    }

    // The main window owns its MDI area: the fixture's own area stays unused.
    void TearDown() override { CloseWindowsAndLink(); }

    // Runs events until done() holds (bytes in flight over the pseudo-terminal).
    static bool Until(const std::function<bool()>& done) { return PumpEventsUntil(done, 3000); }

    // The text of the status bar's test-number panel.
    std::string TestNumber() const { return main.PanelText(1).toStdString(); }

    MDIMain main;
};
