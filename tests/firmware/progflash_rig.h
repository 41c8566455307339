// Where the programming window runs in the tests and the firmware-load benchmark: an MDI
// area hosting it, the Primary link on the serial device named in a settings file (the slave
// of a pseudo-terminal), and the window's main-window and parameter services registered.
// Everything is undone when the rig goes: windows unloaded and destroyed, the link released,
// the services unregistered.
#pragma once

#include "firmware/ui/progflashservices.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "link/classcomm.h"
#include "platform/serialcontrol.h"

#include <QMdiArea>
#include <QTimer>

#include <string>

class ProgFlashRig {
public:
    ProgFlashRig(const std::string& iniFile, int pollingMs, ProgFlashServices::MainWindowLink& mainWindow,
                 ProgFlashServices::ParameterLink& parms)
    {
        EngineerMode = false;
        ProductionMode = false;
        DebugMode = false;
        ToolWindow::SetMdiArea(&area);
        area.resize(800, 600);
        area.show();
        polling.setInterval(pollingMs);
        polling.start();
        ComGen::PrimaryComm().InitCommCtrl(Platform::CreateRealSerialControl(iniFile), 0, 1, &polling);
        ProgFlashServices::RegisterMainWindow(&mainWindow);
        ProgFlashServices::RegisterParameterServices(&parms);
    }
    ~ProgFlashRig()
    {
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        ToolWindows::DestroyAll();
        ComGen::ReleaseCommObjects();
        ToolWindow::SetMdiArea(nullptr);
        ProgFlashServices::RegisterMainWindow(nullptr);
        ProgFlashServices::RegisterParameterServices(nullptr);
    }
    ProgFlashRig(const ProgFlashRig&) = delete;
    ProgFlashRig& operator=(const ProgFlashRig&) = delete;

    QMdiArea area;
    QTimer polling; // the link's polling tick
};
