// What the test console window tests share: the Primary link on a pseudo-terminal with the
// simulated modem on the far end, an MDI area hosting the windows, recorded main-window
// services and message boxes, the modem's parameter set loaded into the simulated modem (so
// that the read-current-parameters service reads it for real), and the DDE bridge's sockets in
// a private temporary folder.
#pragma once

#include "pty_pair.h"
#include "scripted_responder.h"
#include "sim_modem.h"

#include "app/appstate.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/mainservices.h"
#include "foundation/ui/toolwindow.h"
#include "link/classcomm.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "params/deckblocks.h"
#include "params/devicelists.h"
#include "params/factorydefaults.h"
#include "params/modemparmimage.h"
#include "params/radiostartup.h"
#include "platform/dde.h"
#include "platform/serialcontrol.h"
#include "prodtest/ui/testconsole.h"
#include "radio/imageradio.h"
#include "radio/radspecs.h"
#include "tuning/dacvalues.h"
#include "tuning/ui/tuningwindows.h"

#include <QMdiArea>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.Ok());
        ini = dir.filePath("prog.ini").toStdString();
        ASSERT_TRUE(pty.PublishAsPort(ini, 1));
        Platform::Dde::SetSocketFolder(dir.filePath("dde").toStdString());
        General::SetLocaleSeparators(".", "-");
        EngineerMode = true;
        ProductionMode = false;
        DacValues = {};
        DidararIVSpecial::InitRadioData(dir.filePath("radspecs.cfg").toStdString());
        DidararIVSpecial::CopyRadSpecs(TestRadSpecs);

        polling.setInterval(50);
        polling.start();
        classComm& link = ComGen::PrimaryComm();
        link.InitCommCtrl(Platform::CreateRealSerialControl(ini), 0, 1, &polling);
        // DTR raised: a pseudo-terminal loops it back as DSR (a modem is attached).
        link.dtrEnabled = true;
        link.ForceCommPortOpen(TxModeQsp, 9600, 8, 1, "n");
        ASSERT_TRUE(link.comPortOpen);

        area = new QMdiArea;
        area->resize(1600, 1100);
        area->show();
        ToolWindow::SetMdiArea(area);
        MainServices::Hooks hooks;
        hooks.incrementTestNumber = [this](bool up) { up ? ++counted : ++cleared; };
        MainServices::Register(hooks);

        UserParms = DefaultImage();
        TransferParms = UserParms;
        unit = UnitImage();
        LoadSim(unit);
    }

    void TearDown() override
    {
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        ToolWindows::DestroyAll();
        ToolWindow::SetMdiArea(nullptr);
        delete area;
        ComGen::ReleaseCommObjects();
        MainServices::Register({});
        TuningWindows::SetPeerHooks({});
        Platform::Dde::SetSocketFolder("");
        EngineerMode = false;
    }

    // The tests call the timer handlers themselves: the console's timers run but reach no
    // handler, so no time-out ever depends on the wall clock.
    static void DetachTimers(CommandWindowFrame& window)
    {
        QObject::disconnect(window.timerResponse, &QTimer::timeout, nullptr, nullptr);
        if (window.timerDiagnostics != nullptr)
            QObject::disconnect(window.timerDiagnostics, &QTimer::timeout, nullptr, nullptr);
    }

    static ModemParmImage DefaultImage()
    {
        ModemParmImage image;
        image.Tune.RadioType = WorkingRadSpecs.RadioType;
        image.Tune.RadioRange = WorkingRadSpecs.RadioRange;
        DidararIVSpecial::DefaultParmImage(image, true);
        return image;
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

    static std::vector<std::pair<int, int>> Pairs(const ParmList& list)
    {
        std::vector<std::pair<int, int>> pairs;
        for (const ParmPair& p : list)
            pairs.emplace_back(p.parmNumber, p.parmValue);
        return pairs;
    }

    // The radio deck reply: header, radio section and the first channel.
    static std::string DeckReply(const ModemParmImage& image)
    {
        std::string text = "001:Radio Deck 0\r\n";
        ChannelRadioParms r;
        DidararIVSynthesizer::GetChannelRadioParms(r, image, 0);
        General::ByteBuffer block(40, 0);
        DidararIVParms::BuildRadioInfoBytes(block, r);
        text += "000:" + General::BytesToHex(block, 40) + "\r\n";
        block.assign(40, 0);
        DidararIVParms::BuildChannelSynthBytes(block, r, false);
        text += "001:" + General::BytesToHex(block, 40) + "\r\n";
        return text;
    }

    void LoadSim(const ModemParmImage& image)
    {
        ParmList list;
        DidararIVParms::EncodeDev0Parms(list, image);
        sim.SetDeviceList(0, Pairs(list));
        DidararIVParms::EncodeDev1Parms(list, image);
        sim.SetDeviceList(1, Pairs(list));
        DidararIVParms::EncodeDev2Parms(list, image);
        sim.SetDeviceList(2, Pairs(list));
        sim.SetReply("DECK00NOVPARD", DeckReply(image));
    }

    // Runs the read-current-parameters service that a console started, to its end.
    bool RunParameterRead()
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        if (!Pump([&service] { return service.loaded; }))
            return false;
        service.timerAutoStart_Timer();
        return Pump([&service] { return !service.loaded; }, 15000);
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

    // Lets bytes in flight arrive (never used to wait for a time-out).
    static bool Pump(const std::function<bool()>& done, int maxMs = 5000)
    {
        return PumpEventsUntil(done, maxMs);
    }
    bool WaitCommands(std::size_t n) { return Pump([this, n] { return sim.Commands().size() >= n; }); }
    std::vector<std::string> CommandsFrom(std::size_t from) const
    {
        const auto& all = sim.Commands();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    // A command with its hex block cut after the block's command word.
    static std::string Head(const std::string& command)
    {
        if (command.rfind("TJDECK00SET ", 0) == 0 || command.rfind("DECK00SET ", 0) == 0)
            return command.substr(0, command.find(':') + 1);
        return command;
    }
    std::vector<std::string> HeadsFrom(std::size_t from) const
    {
        std::vector<std::string> heads;
        for (const std::string& c : CommandsFrom(from))
            heads.push_back(Head(c));
        return heads;
    }
    // Where a command (its head) stands among the modem's commands from `from` on.
    std::size_t IndexOf(const std::string& head, std::size_t from = 0) const
    {
        const auto heads = HeadsFrom(from);
        const auto it = std::find(heads.begin(), heads.end(), head);
        return it == heads.end() ? std::string::npos : from + static_cast<std::size_t>(it - heads.begin());
    }

    ScriptedResponder boxes; // first: outlives everything that may show a box
    QTemporaryDir dir;
    std::string ini;
    PtyPair pty;
    SimModem sim{pty};
    QTimer polling;
    QMdiArea* area = nullptr;
    ModemParmImage unit;
    int counted = 0;
    int cleared = 0;
};
