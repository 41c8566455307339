// The real main window as the operator starts it, over the simulated modem on a pseudo-terminal:
// its menu items are the way into the tool windows.
#pragma once

#include "app/mdimain.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "modem_window_fixture.h"

#include <QAction>
#include <QApplication>

#include <memory>

class MainWindowFixture : public ModemWindowFixture {
protected:
    // The main window loaded, shown and activated with the test radio; `engineer` shows every
    // tool item of the Edit, Utilities and Engineer menus.
    void StartMainWindow(bool engineer)
    {
        ResetModes(engineer);
        ASSERT_NO_FATAL_FAILURE(PrepareSettings("modemprog.ini"));
        main = std::make_unique<MDIMain>(ini);
        main->showSplash = nullptr;
        main->MDIForm_Load("");
        main->resize(1280, 900);
        ComGen::PrimaryComm().dtrEnabled = true;
        main->show();
        main->MDIForm_Activate(); // the first activation forces the Primary link open
        LoadTestRadio();
    }

    void StopMainWindow()
    {
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        ToolWindows::DestroyAll();
        main.reset();
        ComGen::ReleaseCommObjects();
        ResetModes();
    }

    // The operator chooses the menu item; windows shown during another window's activation
    // come up on the next event turns.
    void Trigger(const char* item)
    {
        QAction* action = main->MenuItem(item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    std::unique_ptr<MDIMain> main;
};
