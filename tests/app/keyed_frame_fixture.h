// The command windows that key their unit, opened and keyed as the operator does through the
// real main window's menus, over the simulated modem on a pseudo-terminal.
#pragma once

#include "main_window_fixture.h"

#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formprogpwr.h"
#include "diagnostics/ui/formoffline.h"
#include "foundation/modes.h"
#include "foundation/ui/windowservices.h"
#include "modem/ui/formverreqst.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodtest.h"
#include "terminal/ui/formcomstats.h"
#include "tuning/ui/formusertest.h"

#include <QPushButton>

#include <string>

enum class FrameKeyer { UserTest, PowerCalibration, EngineerTest, ProductionTest };

class KeyedFrameFixture : public MainWindowFixture {
protected:
    // Every box shown so far, a line each: "[title] text", for a failure's message.
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& box : boxes.Boxes())
            all += "[" + box.title + "] " + box.text + "\n";
        return all;
    }

    // The main window over the lab unit, whose deck answers its read; boxes left waiting are
    // let go before the main window stops.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        const ModemParmImage image = LoadLabUnit();
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
    }

    void TearDown() override
    {
        boxes.SetWhileOpen({});
        StopMainWindow();
    }

    // No step under way (Calibrate Power Table: no deck tune pending either).
    static bool FrameIdle(const CommandWindowFrame& w)
    {
        const auto* power = dynamic_cast<const formProgPwr*>(&w);
        return w.stepState == CommandWindowFrame::StateIdle && (power == nullptr || !power->pendingTuneDeck);
    }

    // The window opened through its menu (the production console in production mode), its
    // timers detached, its unit read, and keyed by the operator's key (Calibrate Power Table's
    // OK, else F5); nullptr when it did not get there.
    CommandWindowFrame* OpenKeyedFrame(FrameKeyer keyer)
    {
        CommandWindowFrame* w = nullptr;
        switch (keyer) {
        case FrameKeyer::UserTest:
            Trigger("menuUtilsUserTest");
            w = &GlobalWindow<formUserTest>();
            break;
        case FrameKeyer::PowerCalibration:
            CalibrationWindows::OpenPowerCalibration(0, 0);
            w = &GlobalWindow<formProgPwr>();
            break;
        case FrameKeyer::EngineerTest:
            Trigger("menuEngTest");
            w = &GlobalWindow<formEngTest>();
            break;
        case FrameKeyer::ProductionTest:
            ProductionMode = true;
            Trigger("menuTestSelect");
            w = &GlobalWindow<formProdTest>();
            break;
        }
        if (w == nullptr || !w->loaded)
            return nullptr;
        DetachTimers(*w);
        if (!RunParameterRead() || !Pump([&] { return w->parmsTaken && FrameIdle(*w); }))
            return nullptr;
        if (keyer == FrameKeyer::PowerCalibration)
            GlobalWindow<formProgPwr>().buttonOK->click();
        else
            PressKey(*w, Qt::Key_F5);
        return Pump([&] { return sim.Keyed() && FrameIdle(*w); }) ? w : nullptr;
    }

    // Offline Diagnostics opened through its menu, its timers detached, its unit read and keyed
    // by F5; nullptr when it did not get there.
    formOffLine* OpenKeyedOffline()
    {
        Trigger("menuUtilsOffLineDiags");
        formOffLine& w = GlobalWindow<formOffLine>();
        if (!w.loaded)
            return nullptr;
        DetachTimers(w);
        if (!RunParameterRead() || !Pump([&] { return w.step() == formOffLine::StepIdle && w.IsActiveChild(); }))
            return nullptr;
        PressKey(w, Qt::Key_F5);
        return Pump([&] { return sim.Keyed() && w.step() == formOffLine::StepIdle; }) ? &w : nullptr;
    }

    // Another window opened in front through its menu, its own work over: Version Request
    // (its read of the unit run to its end), else Port Statistics.
    ToolWindow* OpenInFront(bool versionRequest)
    {
        if (versionRequest) {
            Trigger("menuEditVersion");
            formVerReqst& w = GlobalWindow<formVerReqst>();
            return Pump([&] { return w.IsActiveChild() && w.rule.cmdStep == 0 && w.identity.serialNumber != 0; })
                       ? &w
                       : nullptr;
        }
        Trigger("menuUtilsPortStats");
        formComStats& w = GlobalWindow<formComStats>();
        return Pump([&] { return w.IsActiveChild(); }) ? &w : nullptr;
    }
};
