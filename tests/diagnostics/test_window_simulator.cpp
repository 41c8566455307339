// The modem simulator window on the Secondary link, wired to the Primary link through two
// pseudo-terminals: its online report stream reaches the online monitor, and in Offline mode
// it answers the offline window's status poll as the modem on the cable.
#include "pty_pair.h"
#include "scripted_responder.h"

#include "diagnostics/stationfilter.h"
#include "diagnostics/ui/diagwindows.h"
#include "diagnostics/ui/formdiagtst.h"
#include "diagnostics/ui/formoffline.h"
#include "diagnostics/ui/formonline.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "params/modemparmimage.h"
#include "platform/serialcontrol.h"

#include <QPushButton>
#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Fixture that joins the two links back to back: each pseudo-terminal's slave side is a port of
// one link, and a timer copies bytes between the two master sides, so what one link sends the
// other receives. Links, simulator and windows share the test's event loop, so a test has to pump
// events, as Until does, for a reply to arrive.
class SimulatorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(primaryPty.Ok() && secondaryPty.Ok());
        ini = dir.filePath("prog.ini").toStdString();
        // Both ports must be in the settings file before the serial controls are created from it
        // below.
        ASSERT_TRUE(primaryPty.PublishAsPort(ini, 1));
        ASSERT_TRUE(secondaryPty.PublishAsPort(ini, 2));
        General::SetLocaleSeparators(".", "-");
        // These globals outlive a test, so each test sets them afresh instead of inheriting what
        // an earlier one left.
        EngineerMode = true;
        DebugMode = false;
        Diagnostics::ResetStationFilter(Diagnostics::StationFilter);
        UserParms = ModemParmImage{};

        // One timer serves both links, so they are polled on the same 50 ms tick.
        polling.setInterval(50);
        polling.start();
        classComm& primary = ComGen::PrimaryComm();
        primary.InitCommCtrl(Platform::CreateRealSerialControl(ini), 0, 1, &polling);
        primary.dtrEnabled = true;
        primary.ForceCommPortOpen(TxModeQsp, 9600, 8, 1, "n");
        ASSERT_TRUE(primary.comPortOpen);
        // Only the Primary port is opened here; the Secondary link is just given its control and
        // port number 2.
        ComGen::SecondaryComm().InitCommCtrl(Platform::CreateRealSerialControl(ini), 1, 2, &polling);

        // The cable between the two ports.
        bridge.setInterval(2);
        QObject::connect(&bridge, &QTimer::timeout, [this] {
            if (const std::string bytes = primaryPty.ReadMaster(0); !bytes.empty())
                secondaryPty.WriteMaster(bytes);
            if (const std::string bytes = secondaryPty.ReadMaster(0); !bytes.empty())
                primaryPty.WriteMaster(bytes);
        });
        bridge.start();

        area = new QMdiArea;
        area->resize(1400, 1000);
        area->show();
        // Set before any window is shown, since the tests compare and move the active child within
        // this area.
        ToolWindow::SetMdiArea(area);
    }

    void TearDown() override
    {
        // Windows go first, while the area, the links and the bridge still exist. The area pointer
        // is cleared before the area is deleted, and the links are released while the polling
        // timer they were given is still alive. TearDown also runs when an assertion in SetUp
        // failed; the area is then null and deleting it does nothing.
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::MdiForm);
        ToolWindows::DestroyAll();
        ToolWindow::SetMdiArea(nullptr);
        delete area;
        bridge.stop();
        ComGen::ReleaseCommObjects();
        EngineerMode = false;
    }

    // Takes the place of a real parameter read: the auto-start timer is stopped so that no read
    // begins, the result is written straight into TransferParms, and unloading the service with
    // parmsWereFound set ends it as a successful read. The waiting window must already have opened
    // the service, or the loaded check fails.
    static void FinishParameterRead(std::int32_t shortId)
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        ASSERT_TRUE(service.loaded);
        service.timerAutoStart->stop();
        TransferParms = ModemParmImage{};
        TransferParms.Identity.shortId = shortId;
        TransferParms.Dev0.TxTimeout = 30;
        TransferParms.Dev0.ExternalIo = 0x30;
        service.parmsWereFound = true;
        service.Unload();
    }

    // The simulator on the Secondary link with its values: remote IDs 20..21, RSSI and remote
    // RSSI 85 (-85 dBm), 25 C, 13.8 V, line 1 at 0.5 V, line 2 at 12.0 V, 2.5 W.
    formDiagTst& OpenSimulator(QRadioButton* formDiagTst::*mode, int packets)
    {
        // The mode argument is a pointer to member, so each test names the radio button it wants
        // and shares all other settings.
        DiagWindows::ShowDiagTest();
        formDiagTst& window = GlobalWindow<formDiagTst>();
        EXPECT_TRUE(window.loaded);
        window.optionSecondaryComm->setChecked(true);
        (window.*mode)->setChecked(true);
        window.Form_Activate(); // the QSP settings follow the chosen link at activation
        window.comboPacketDelay->setCurrentIndex(0);
        window.textMasterID->SetText("1");
        window.textNumOfPackets->SetText(std::to_string(packets));
        // Start and end texts in the order of the window's fields. Equal ends pin a value, which
        // makes the displayed results exact. Voltages and power are in tenths: "138" is shown as
        // 13.8 and "25" in the ninth pair as 2.5.
        const std::array<std::pair<const char*, const char*>, 10> ranges = {{
            {"20", "21"}, {"85", "85"}, {"85", "85"}, {"25", "25"}, {"138", "138"},
            {"10", "10"}, {"5", "5"}, {"120", "120"}, {"25", "25"}, {"0", "0"}}};
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            window.startFields[i]->SetText(ranges[i].first);
            window.endFields[i]->SetText(ranges[i].second);
        }
        return window;
    }

    static bool Until(const std::function<bool()>& done, int maxMs = 5000)
    {
        return PumpEventsUntil(done, maxMs);
    }

    ScriptedResponder boxes;
    QTemporaryDir dir;
    std::string ini;
    PtyPair primaryPty;
    PtyPair secondaryPty;
    // Members are destroyed in reverse order, so the bridge timer is gone before the
    // pseudo-terminals its callback uses.
    QTimer polling;
    QTimer bridge;
    QMdiArea* area = nullptr;
};

TEST_F(SimulatorWindow, OnlineTextStreamReachesTheMonitorUntilThePacketLimit)
{
    DiagWindows::ShowOnlineDiagnostics();
    formOnLine& monitor = GlobalWindow<formOnLine>();
    FinishParameterRead(1);
    if (!monitor.IsActiveChild())
        monitor.SetFocusToWindow();
    ASSERT_EQ(monitor.monitorState, formOnLine::MonitorState::Monitoring);

    formDiagTst& simulator = OpenSimulator(&formDiagTst::optionOnlineStr, 4);
    ASSERT_TRUE(simulator.IsActiveChild());
    simulator.buttonStart_Click();
    EXPECT_FALSE(simulator.buttonStart->isEnabled());
    EXPECT_FALSE(simulator.optionPrimaryComm->isEnabled());

    // With no delay each report follows the one before as soon as it has left the link.
    ASSERT_TRUE(Until([&] { return monitor.store.ringCount == 4; }));
    // The fourth packet reaches the limit, so the simulator stops by itself and enables its start
    // button again.
    EXPECT_EQ(simulator.sim.simMode, Diagnostics::SimStopped);
    EXPECT_EQ(simulator.labelPacketsTxed->text(), "4");
    EXPECT_TRUE(simulator.buttonStart->isEnabled());
    std::vector<std::string> ids;
    for (int row = 0; row < monitor.nextRow; ++row)
        ids.push_back(monitor.CellText(row, 0));
    // The remote ID steps through the range 20 to 21 and wraps, so four reports give each ID
    // twice.
    EXPECT_EQ(ids, (std::vector<std::string>{"20", "21", "20", "21"}));
    EXPECT_EQ(monitor.CellText(0, 1), "+25");
    EXPECT_EQ(monitor.CellText(0, 3), "13.8");
    EXPECT_EQ(monitor.CellText(0, 5), "-45");
    EXPECT_EQ(monitor.CellText(0, 7), "2.5");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SimulatorWindow, OfflineModeAnswersTheStatusPollAsTheModemOnTheCable)
{
    formDiagTst& simulator = OpenSimulator(&formDiagTst::optionOffline, 0);
    // Started ahead of the offline window so that something on the cable is ready to answer its
    // poll.
    simulator.buttonStart_Click();
    ASSERT_EQ(simulator.sim.simMode, Diagnostics::SimOffline);

    DiagWindows::ShowOfflineDiagnostics();
    formOffLine& offline = GlobalWindow<formOffLine>();
    FinishParameterRead(1);
    offline.checkDiagEn->setChecked(false);
    if (!offline.IsActiveChild())
        offline.SetFocusToWindow();
    ASSERT_EQ(offline.step(), formOffLine::StepIdle);

    // The click must take the step off idle before it returns; otherwise the wait below would end
    // at once and the labels would be read too early.
    offline.buttonDiagsRead_Click();
    ASSERT_TRUE(Until([&] { return offline.step() == formOffLine::StepIdle; }));
    EXPECT_EQ(offline.labelUnitId->text(), "1");
    EXPECT_EQ(offline.labelRssiLevel->text(), "-85 dBm");
    EXPECT_EQ(offline.labelTemperature->text(), "25 C");
    EXPECT_EQ(offline.labelBatteryVoltage->text(), "13.8 V");
    EXPECT_EQ(offline.labelExt1->text(), "ON (Grounded)");
    EXPECT_EQ(offline.labelExt2->text(), "OFF (Open)");
    EXPECT_FALSE(offline.checkExt2OutputOn->isChecked());
    // The reply and its follow-up frame were counted as packets.
    ASSERT_TRUE(Until([&] { return simulator.sim.packetsTxed >= 2.0; }));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SimulatorWindow, SettingsOutliveTheWindowAndReachTheSettingsFile)
{
    formDiagTst& simulator = OpenSimulator(&formDiagTst::optionOffline, 7);
    simulator.comboPacketDelay->setCurrentIndex(8);
    simulator.Unload();
    // Unloading copies the controls into the simulator's settings, and the window object itself
    // survives, so its members can still be read.
    EXPECT_EQ(simulator.sim.packetsToSend, 7);
    EXPECT_EQ(simulator.sim.remoteIdRange.endValue, 21);
    EXPECT_TRUE(simulator.useSecondaryPort);

    // Opened again in the same run: the same values, the same link.
    simulator.Show();
    EXPECT_EQ(simulator.textNumOfPackets->Text(), "7");
    EXPECT_EQ(simulator.comboPacketDelay->currentText(), "1.000");
    EXPECT_TRUE(simulator.optionSecondaryComm->isChecked());
    EXPECT_TRUE(simulator.optionOffline->isChecked());

    simulator.Unload();
    simulator.SaveFormParameters(ini, formDiagTst::SectionName);
    // The file holds the list index, 8, not the text "1.000" that the list shows for it.
    EXPECT_EQ(General::ReadIni(ini, formDiagTst::SectionName, "Packet Delay", ""), "8");
    EXPECT_EQ(General::ReadIni(ini, formDiagTst::SectionName, "Secondary Port", ""), "True");
    EXPECT_EQ(General::ReadIni(ini, formDiagTst::SectionName, "End ID", ""), "21");
    // Overwritten first, so that the 21 checked below can only have come from the file.
    simulator.sim.remoteIdRange.endValue = 0;
    simulator.RestoreFormParameters(ini, formDiagTst::SectionName);
    EXPECT_EQ(simulator.sim.remoteIdRange.endValue, 21);
}

} // namespace
