// Where the programming window runs in the tests and the firmware-load benchmark: an MDI
// area hosting it and the Primary link on the serial device named in a settings file (the
// slave of a pseudo-terminal). Everything is undone when the rig goes: windows unloaded and
// destroyed, the link released. The main window is the caller's (a FakeMainWindow that
// outlives the rig). As in the program, every event is the act of the window it is for and
// the link's hold is kept at the windows (LinkHoldGate), so the hold judges who acts.
#pragma once

#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "link/classcomm.h"
#include "link/ui/holdgate.h"
#include "platform/serialcontrol.h"

#include <QMdiArea>
#include <QTimer>

#include <string>

class ProgFlashRig {
public:
    ProgFlashRig(const std::string& iniFile, int pollingMs)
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
        LinkHoldGate::Install();
    }
    ~ProgFlashRig()
    {
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        ToolWindows::DestroyAll();
        ComGen::ReleaseCommObjects();
        ToolWindow::SetMdiArea(nullptr);
        LinkHoldGate::Remove();
    }
    ProgFlashRig(const ProgFlashRig&) = delete;
    ProgFlashRig& operator=(const ProgFlashRig&) = delete;

    QMdiArea area;
    QTimer polling; // the link's polling tick
};
