// What the tuning window tests share: the Primary link on a pseudo-terminal with the simulated
// modem on the far end, an MDI area hosting the windows, recorded main-window services and
// message boxes, and a modem parameter set loaded into the simulated modem so that the
// read-current-parameters service reads it for real.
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
#include "paramui/ui/formparmsrdwr.h"
#include "params/deckblocks.h"
#include "params/devicelists.h"
#include "params/factorydefaults.h"
#include "params/modemparmimage.h"
#include "params/radiostartup.h"
#include "platform/serialcontrol.h"
#include "radio/imageradio.h"
#include "radio/radspecs.h"
#include "tuning/ui/formtune.h"
#include "tuning/ui/formusertest.h"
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

class TuningWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.Ok());
        ini = dir.filePath("prog.ini").toStdString();
        ASSERT_TRUE(pty.PublishAsPort(ini, 1));
        General::SetLocaleSeparators(".", "-");
        EngineerMode = false;
        ProductionMode = false;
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
        area->resize(1400, 1000);
        area->show();
        ToolWindow::SetMdiArea(area);
        MainServices::Hooks hooks;
        hooks.incrementTestNumber = [this](bool up) { up ? ++counted : ++cleared; };
        hooks.displayFilenames = [this] { ++filenamesShown; };
        MainServices::Register(hooks);
        TuningWindows::SetPeerHooks({[this] { ++dacWindowShown; }, [this] { ++packetTestShown; }});

        UserParms = DefaultImage();
        TransferParms = UserParms;
        AppState::DataFileName = dir.filePath("setup.dat").toStdString();
        AppState::TestFileName = dir.filePath("setup.tst").toStdString();
        unit = UnitImage();
        LoadSim(unit);
        // The tests call the timer handlers themselves: the windows' timers run but reach no
        // handler, so no time-out ever depends on the wall clock.
        DetachTimers(GlobalWindow<formUserTest>());
        DetachTimers(GlobalWindow<formTune>());
    }

    static void DetachTimers(CommandWindowFrame& window)
    {
        QObject::disconnect(window.timerResponse, &QTimer::timeout, nullptr, nullptr);
        if (window.timerDiagnostics != nullptr)
            QObject::disconnect(window.timerDiagnostics, &QTimer::timeout, nullptr, nullptr);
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
    }

    static ModemParmImage DefaultImage()
    {
        ModemParmImage image;
        image.Tune.RadioType = WorkingRadSpecs.RadioType;
        image.Tune.RadioRange = WorkingRadSpecs.RadioRange;
        DidararIVSpecial::DefaultParmImage(image, true);
        return image;
    }

    // The modem on the cable: a Zoruvur-MX 2.21 (sixteen channels) with channel 6 selected.
    static ModemParmImage UnitImage()
    {
        ModemParmImage image = DefaultImage();
        ModemIdentity& id = image.Identity;
        id.shortId = 1;
        id.modelWord = "Zoruvur-MX";
        id.modelCode = 2;
        id.major = 2;
        id.minor = 21;
        id.versionNumber = 221;
        id.comment = "Lab unit 3";
        image.Dev0.OriginAddress = 1;
        image.Dev0.SelectedChannelIndex = 5;
        return image;
    }

    static std::vector<std::pair<int, int>> Pairs(const ParmList& list)
    {
        std::vector<std::pair<int, int>> pairs;
        for (const ParmPair& p : list)
            pairs.emplace_back(p.parmNumber, p.parmValue);
        return pairs;
    }

    // The radio deck reply of an image: header, radio section and sixteen channel lines.
    static std::string DeckReply(const ModemParmImage& image)
    {
        std::string text = "001:Radio Deck 0\r\n";
        ChannelRadioParms r;
        DidararIVSynthesizer::GetChannelRadioParms(r, image, 0);
        General::ByteBuffer block(40, 0);
        DidararIVParms::BuildRadioInfoBytes(block, r);
        text += "000:" + General::BytesToHex(block, 40) + "\r\n";
        for (int k = 1; k <= ChannelCount; ++k) {
            DidararIVSynthesizer::GetChannelRadioParms(r, image, static_cast<std::int16_t>(k - 1));
            block.assign(40, 0);
            DidararIVParms::BuildChannelSynthBytes(block, r, false);
            text += Convert::FormatNumber(k, "000") + ":" + General::BytesToHex(block, 40) + "\r\n";
        }
        return text;
    }

    void LoadSim(const ModemParmImage& image)
    {
        sim.SetReply("", "001:LUMENWAVE v2.21 Zoruvur-MX BCD \"Lab unit 3\"");
        ParmList list;
        DidararIVParms::EncodeDev0Parms(list, image);
        sim.SetDeviceList(0, Pairs(list));
        DidararIVParms::EncodeDev1Parms(list, image);
        sim.SetDeviceList(1, Pairs(list));
        DidararIVParms::EncodeDev2Parms(list, image);
        sim.SetDeviceList(2, Pairs(list));
        sim.SetReply("DECK00NOVPARD", DeckReply(image));
        // Sixteen channel lines are longer than one frame holds.
        sim.SetSplitReply("DECK00NOVPARD", 3);
        General::ByteBuffer table(800, 0);
        DidararIVParms::EncodeRssiTempTable(table, image);
        sim.SetDeckTable(std::vector<int>(table.begin(), table.begin() + 779));
    }

    // Runs the read-current-parameters service that a window started, to its end.
    bool RunParameterRead()
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        if (!Pump([&service] { return service.loaded; }))
            return false;
        service.timerAutoStart_Timer();
        return Pump([&service] { return !service.loaded; }, 15000);
    }

    // Lets bytes in flight arrive (never used to wait for a time-out).
    static bool Pump(const std::function<bool()>& done, int maxMs = 5000)
    {
        return PumpEventsUntil(done, maxMs);
    }
    // Waits until the modem has seen n commands in all.
    bool WaitCommands(std::size_t n) { return Pump([this, n] { return sim.Commands().size() >= n; }); }
    // The commands the modem saw from index `from` on.
    std::vector<std::string> CommandsFrom(std::size_t from) const
    {
        const auto& all = sim.Commands();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    // Commands with their hex blocks cut after the block's command word.
    static std::string Head(const std::string& command)
    {
        const std::size_t colon = command.find(':');
        if (command.rfind("TJDECK00SET ", 0) == 0 || command.rfind("DECK00SET ", 0) == 0)
            return command.substr(0, colon + 1);
        return command;
    }
    std::vector<std::string> HeadsFrom(std::size_t from) const
    {
        std::vector<std::string> heads;
        for (const std::string& c : CommandsFrom(from))
            heads.push_back(Head(c));
        return heads;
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
    int filenamesShown = 0;
    int dacWindowShown = 0;
    int packetTestShown = 0;
};
