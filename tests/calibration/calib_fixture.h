// What the calibration window tests share: the Primary link on a pseudo-terminal with the
// simulated modem at the far end (holding a parameter set the read-current-parameters
// service reads), an MDI area hosting the windows, the main window's test-number counter and
// scripted message boxes.
#pragma once

#include "pty_pair.h"
#include "scripted_responder.h"
#include "sim_modem.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/mainservices.h"
#include "foundation/ui/toolwindow.h"
#include "link/classcomm.h"
#include "modem/globalx.h"
#include "params/deckblocks.h"
#include "params/devicelists.h"
#include "params/factorydefaults.h"
#include "params/modemparmimage.h"
#include "params/radiostartup.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "platform/serialcontrol.h"
#include "radio/channelparms.h"
#include "radio/radspecs.h"

#include <QMdiArea>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class CalWindowTest : public ::testing::Test {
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
        ComGen::PrimaryComm().InitCommCtrl(Platform::CreateRealSerialControl(ini), 0, 1, &polling);
        // A modem with power on the cable: DSR follows DTR on a pseudo-terminal.
        ComGen::PrimaryComm().dtrEnabled = true;
        area = new QMdiArea;
        area->resize(1200, 900);
        area->show();
        ToolWindow::SetMdiArea(area);
        MainServices::Hooks hooks;
        hooks.incrementTestNumber = [this](bool counted) { counted ? ++testNumbers : ++testNumberClears; };
        MainServices::Register(hooks);

        unit = UnitImage();
        UserParms = unit;
        UserParms.Dev0.OriginAddress = 7;
        TransferParms = ModemParmImage{};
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
    }

    // The set the simulated modem holds: a Zoruvur-MX 2.10.05 (its banner) with the factory
    // defaults of the program's radio and tables of its own.
    static ModemParmImage UnitImage()
    {
        ModemParmImage image;
        image.Tune.RadioType = WorkingRadSpecs.RadioType;
        image.Tune.RadioRange = WorkingRadSpecs.RadioRange;
        DidararIVSpecial::DefaultParmImage(image, true);
        ModemIdentity& id = image.Identity;
        id.shortId = 1;
        id.modelWord = "Zoruvur-MX";
        id.modelCode = 2;
        id.major = 2;
        id.minor = 10;
        id.revision = 5;
        id.revisionFound = true;
        id.versionNumber = 210.05;
        id.comment = "Lab unit 3";
        image.Dev0.OriginAddress = 1;
        image.Dev0.ExternalIo = 0x10;
        image.Cwid = {30, "LAB3"};
        for (std::size_t i = 0; i < image.Table.RssiTable.size(); ++i) {
            image.Table.RssiTable[i] = static_cast<std::int16_t>(130 - i / 3);
            image.Table.PwrTable[i] = static_cast<std::int16_t>(i / 2);
        }
        image.Table.NumTablesPresent = 2;
        image.Table.RssiTableID = 9000;
        image.Table.PwrTableID = 9001;
        return image;
    }

    static std::vector<std::pair<int, int>> Pairs(const ParmList& list)
    {
        std::vector<std::pair<int, int>> pairs;
        for (const ParmPair& p : list)
            pairs.emplace_back(p.parmNumber, p.parmValue);
        return pairs;
    }

    // Gives the simulated modem the image as its device lists, radio deck and deck table.
    void LoadSim(const ModemParmImage& image)
    {
        ParmList list;
        DidararIVParms::EncodeDev0Parms(list, image);
        sim.SetDeviceList(0, Pairs(list));
        DidararIVParms::EncodeDev1Parms(list, image);
        sim.SetDeviceList(1, Pairs(list));
        DidararIVParms::EncodeDev2Parms(list, image);
        sim.SetDeviceList(2, Pairs(list));
        std::string deck = "001:Radio Deck 0\r\n";
        ChannelRadioParms r;
        DidararIVSynthesizer::GetChannelRadioParms(r, image.Tune, image.Freq, 0);
        General::ByteBuffer block(40, 0);
        DidararIVParms::BuildRadioInfoBytes(block, r);
        deck += "000:" + General::BytesToHex(block, 40) + "\r\n";
        block.assign(40, 0);
        DidararIVParms::BuildChannelSynthBytes(block, r, false);
        deck += "001:" + General::BytesToHex(block, 40) + "\r\n";
        sim.SetReply("DECK00NOVPARD", deck);
        General::ByteBuffer table(800, 0);
        DidararIVParms::EncodeRssiTempTable(table, image);
        sim.SetDeckTable(std::vector<int>(table.begin(), table.begin() + 779));
    }

    // Lets bytes in flight arrive (never used to wait for a time-out).
    static bool Pump(const std::function<bool()>& done, int maxMs = 5000)
    {
        return PumpEventsUntil(done, maxMs);
    }

    // Shows a command window and lets the read-current-parameters service read the modem;
    // the diagnostics timer is stopped so that tests tick it themselves.
    template <class Window>
    bool OpenAndRead(Window& window)
    {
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

    // Commands the modem received from index `from` on.
    std::vector<std::string> CommandsFrom(std::size_t from) const
    {
        const auto& all = sim.Commands();
        return from < all.size() ? std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end())
                                 : std::vector<std::string>{};
    }
    // The command texts without their hex blocks ("TJDECK00SET 00:" ...).
    static std::vector<std::string> Words(const std::vector<std::string>& commands)
    {
        std::vector<std::string> words;
        for (const std::string& c : commands)
            words.push_back(c.rfind("TJDECK00SET ", 0) == 0 ? c.substr(0, 15) : c);
        return words;
    }

    ScriptedResponder boxes; // first: outlives everything that may show a box
    QTemporaryDir dir;
    std::string ini;
    PtyPair pty;
    SimModem sim{pty};
    QTimer polling;
    QMdiArea* area = nullptr;
    ModemParmImage unit;
    int testNumbers = 0;
    int testNumberClears = 0;
};
