// What the parameter window tests share: the Primary link on a pseudo-terminal with the
// simulated modem on the far end, an MDI area that hosts the windows, a recording stand-in
// for the main window's status bar, recording call-back subscribers, and the modem's own
// parameter set loaded into the simulated modem as its lists, radio deck and deck table.
#pragma once

#include "pty_pair.h"
#include "scripted_responder.h"
#include "sim_modem.h"

#include "app/appstate.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "link/classcomm.h"
#include "paramui/parmservices.h"
#include "params/deckblocks.h"
#include "params/devicelists.h"
#include "params/factorydefaults.h"
#include "params/modemparmimage.h"
#include "params/radiostartup.h"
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

class RecordingMainWindow final : public MainWindowServices {
public:
    void IncrementTestNumber(bool tmpFlag) override { tmpFlag ? ++counted : ++cleared; }
    void DisplayFilenames() override { ++filenamesShown; }
    int counted = 0;
    int cleared = 0;
    int filenamesShown = 0;
};

class RecordingParmsSubscriber final : public ParmsSubscriber {
public:
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override
    {
        calls.emplace_back(parmsWereFound, typeMismatch);
    }
    bool SubscriberLoaded() const override { return loaded; }
    bool loaded = true;
    std::vector<std::pair<bool, bool>> calls;
};

class RecordingProgSubscriber final : public ProgCompleteSubscriber {
public:
    void ProgrammingComplete(bool& programCompleted) override { calls.push_back(programCompleted); }
    std::vector<bool> calls;
};

class ParmWindowTest : public ::testing::Test {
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
        ParmServices::RegisterMainWindow(&mainWindow);

        UserParms = DefaultImage();
        TransferParms = UserParms;
        AppState::DataFileName = dir.filePath("setup.dat").toStdString();
        AppState::TestFileName = dir.filePath("setup.tst").toStdString();
        AppState::FreqWarpEnabled = false;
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
        ParmServices::RegisterMainWindow(nullptr);
    }

    // The factory defaults for the radio the program works with.
    static ModemParmImage DefaultImage()
    {
        ModemParmImage image;
        image.Tune.RadioType = WorkingRadSpecs.RadioType;
        image.Tune.RadioRange = WorkingRadSpecs.RadioRange;
        DidararIVSpecial::DefaultParmImage(image, true);
        return image;
    }

    // The set the simulated modem holds: its banner's identity ("Zoruvur-MX v2.10.05") and
    // device settings that differ from the factory defaults.
    static ModemParmImage UnitImage()
    {
        ModemParmImage image = DefaultImage();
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
        image.Dev0.TxTimeout = 33;
        image.Dev0.MasterMode = false;
        image.Dev1.DataForwardTimer = 5;
        image.Dev1.DteBaudRate = 13;
        image.Dev2.DteBaudRate = 14;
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

    // The radio deck reply of an image: header, radio section and `lines` channel lines.
    static std::string DeckReply(const ModemParmImage& image, int lines)
    {
        std::string text = "001:Radio Deck 0\r\n";
        ChannelRadioParms r;
        DidararIVSynthesizer::GetChannelRadioParms(r, image.Tune, image.Freq, 0);
        General::ByteBuffer block(40, 0);
        DidararIVParms::BuildRadioInfoBytes(block, r);
        text += "000:" + General::BytesToHex(block, 40) + "\r\n";
        for (int k = 1; k <= lines; ++k) {
            DidararIVSynthesizer::GetChannelRadioParms(r, image.Tune, image.Freq,
                                                       static_cast<std::int16_t>(k - 1));
            block.assign(40, 0);
            DidararIVParms::BuildChannelSynthBytes(block, r, false);
            text += Convert::FormatNumber(k, "000") + ":" + General::BytesToHex(block, 40) + "\r\n";
        }
        return text;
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
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
        General::ByteBuffer table(800, 0);
        DidararIVParms::EncodeRssiTempTable(table, image);
        sim.SetDeckTable(std::vector<int>(table.begin(), table.begin() + 779));
    }

    // Lets bytes in flight arrive (never used to wait for a time-out).
    bool Pump(const std::function<bool()>& done, int maxMs = 5000)
    {
        return PumpEventsUntil(done, maxMs);
    }

    QTemporaryDir dir;
    std::string ini;
    PtyPair pty;
    SimModem sim{pty};
    QTimer polling;
    QMdiArea* area = nullptr;
    RecordingMainWindow mainWindow;
    ScriptedResponder boxes;
    ModemParmImage unit;
};
