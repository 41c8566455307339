// What the modem window tests share: a main window with its MDI area, the Primary link on a
// pseudo-terminal with the simulated modem at the far end, and scripted message boxes.
#pragma once

#include "app/mdimain.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "link/classcomm.h"
#include "platform/serialcontrol.h"

#include "pty_pair.h"
#include "scripted_responder.h"
#include "sim_modem.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

class ModemWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok());
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath("modemprog.ini").toStdString();
        ASSERT_TRUE(pty.PublishAsPort(ini, 1));
        EngineerMode = false;
        ProductionMode = false;
        ToolWindow::SetMdiArea(main.mdiArea());
        main.show();

        polling.setInterval(50);
        polling.start();
        classComm& link = ComGen::PrimaryComm();
        link.InitCommCtrl(Platform::CreateRealSerialControl(ini), 0, 1, &polling);
        // QSP mode raises DTR as configured; a pseudo-terminal loops it back as DSR.
        link.dtrEnabled = true;
        link.ForceCommPortOpen(TxModeQsp, 9600, 8, 1, "n");
        ASSERT_TRUE(link.comPortOpen);
    }

    void TearDown() override
    {
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        ToolWindows::DestroyAll();
        ComGen::ReleaseCommObjects();
        ToolWindow::SetMdiArea(nullptr);
    }

    // Runs events until done() holds (bytes in flight over the pseudo-terminal).
    static bool Until(const std::function<bool()>& done) { return PumpEventsUntil(done, 3000); }

    // The text of the status bar's test-number panel.
    std::string TestNumber() const { return main.PanelText(1).toStdString(); }

    ScriptedResponder boxes; // first: outlives everything that may show a box
    QTemporaryDir dir;
    std::string ini;
    PtyPair pty;
    SimModem sim{pty};
    MDIMain main;
    QTimer polling;
};
