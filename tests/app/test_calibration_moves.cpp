// The RSSI temperature compensation chosen from the Engineer menu, its cable reseated between
// two chamber points (DSR falls and rises on the same unit): the window stops measuring, reads
// the unit again before it sends anything to it, keeps the point measured, and its save puts
// both points into the unit.
// Each calibration window, in front or behind a terminal, when the serial device is lost and
// comes back at the same path with nothing else asking the line: the link finds the device
// back and the window reads the unit within 2 s (the link's 50 ms ticks counted), before it
// sends it anything.
#include "main_window_fixture.h"

#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formprogpwr.h"
#include "calibration/ui/formprogrssi.h"
#include "calibration/ui/formrxgain.h"
#include "calibration/ui/formtempcomp.h"
#include "unit_on_path.h"
#include "paramui/ui/formparmsrdwr.h"
#include "platform/profile.h"
#include "radio/radspecs.h"
#include "sim_modem_image.h"

#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

class CalibrationMoves : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        image = LoadLabUnit();
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
        // The parameter format this program writes, so that a save programs the unit.
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                             "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        sim.SetReply("GETRawTEMP", "001:Raw_Temperature: 55");
    }

    void TearDown() override { StopMainWindow(); }

    static formTempComp& W() { return GlobalWindow<formTempComp>(); }

    static bool Idle()
    {
        const formTempComp& w = W();
        return w.stepState == CommandWindowFrame::StateIdle && !w.pendingTuneDeck && w.parmsTaken;
    }

    // OK starts the point; four readings of raw RSSI `value` measure it.
    void Point(int value)
    {
        char reply[32];
        std::snprintf(reply, sizeof reply, "001:Raw_RSSI: %02X", value);
        sim.SetReply("GETRawRSSI", reply);
        ASSERT_TRUE(W().buttonOK->isEnabled());
        W().buttonOK->click();
        for (int i = 0; i < 4; ++i) {
            W().timerDiagnostics_Timer();
            ASSERT_TRUE(Pump([] { return Idle(); }));
        }
    }

    ModemParmImage image;
};

TEST_F(CalibrationMoves, ACableReseatedBetweenChamberPointsKeepsThePointAndTheSaveHoldsBoth)
{
    ASSERT_NO_FATAL_FAILURE(Trigger("menuEngTempComp"));
    formTempComp& w = W();
    ASSERT_TRUE(w.loaded);
    DetachTimers(w);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([] { return Idle(); }, 15000));
    ASSERT_NO_FATAL_FAILURE(Point(0x30));
    EXPECT_EQ(w.rssiTempComp.Reading[0][0], 0x30);

    // The cable reseated: nothing goes to the unit while it is away, nor once it is back
    // before it has been read again.
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitAway; }));
    const std::size_t heard = sim.Commands().size();
    w.timerDiagnostics_Timer();
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitBack; }));
    EXPECT_EQ(sim.Commands().size(), heard);
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !GlobalWindow<formParmsGetCurrent>().loaded;
         ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([] { return Idle(); }, 15000));
    ASSERT_GT(sim.Commands().size(), heard);
    EXPECT_EQ(sim.Commands()[heard], ""); // the banner request: the read came first
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    EXPECT_EQ(w.rssiTempComp.Reading[0][0], 0x30);

    // The next point, then the save.
    ASSERT_NO_FATAL_FAILURE(Point(0x40));
    boxes.Answer(Platform::MsgResult::Yes); // built with the points taken
    boxes.Answer(Platform::MsgResult::Yes); // programmed
    w.buttonSkipToEnd_Click();
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(Pump([&] { return job.loaded || !w.loaded; }));
    ASSERT_TRUE(Pump([&] { return !job.loaded && !w.loaded; }, 30000));
    EXPECT_EQ(TestRadSpecs.RssiTempComp.Reading[0][0], 0x30);
    EXPECT_EQ(TestRadSpecs.RssiTempComp.Reading[1][0], 0x40);
    // What the save was given is in the unit, value by value.
    PtyPair scratch;
    SimModem written(scratch);
    SimModemImage::LoadDeckTable(written, TransferParms);
    EXPECT_EQ(sim.DeckTable(), written.DeckTable());
}

enum class CalWindow { Power, Rssi, RxGain, TempComp };
enum class Place { Front, Behind };

struct DeviceBackCase {
    const char* name;
    CalWindow window;
    Place place;
};

void PrintTo(const DeviceBackCase& c, std::ostream* os) { *os << c.name; }

class CalibrationDeviceBack : public MainWindowFixture, public ::testing::WithParamInterface<DeviceBackCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        ASSERT_NO_FATAL_FAILURE(PlugUnitA());
        ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com1", Path("com1-unit"), ini));
        classComm& link = ComGen::PrimaryComm();
        link.CloseCommPort();
        ASSERT_TRUE(link.OpenCommPort(true));
    }

    void TearDown() override
    {
        StopMainWindow();
        unitA.Unplug();
    }

    // The lab unit with its deck and its raw temperature.
    void PlugUnitA()
    {
        ASSERT_TRUE(unitA.Plug(Path("com1-unit")));
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        SimModemImage::Load(unitA.Modem(), image);
        unitA.Modem().SetReply("DECK00NOVPARD", DeckReply(image, 1));
        unitA.Modem().SetReply("GETRawTEMP", "001:Raw_Temperature: 55");
    }

    CalCommandWindow& Open()
    {
        switch (GetParam().window) {
        case CalWindow::Power:
            return CalibrationWindows::OpenPowerCalibration(0, 0);
        case CalWindow::Rssi:
            return CalibrationWindows::OpenRssiCalibration(0, 0);
        case CalWindow::RxGain:
            return CalibrationWindows::OpenRxGainAdjust(0, 0, 1.0f);
        case CalWindow::TempComp:
            break;
        }
        Trigger("menuEngTempComp");
        return GlobalWindow<formTempComp>();
    }

    static bool Idle(const CalCommandWindow& w)
    {
        return w.stepState == CommandWindowFrame::StateIdle && !w.pendingTuneDeck && w.parmsTaken;
    }

    UnitOnPath unitA;
};

TEST_P(CalibrationDeviceBack, TheWindowReadsTheUnitWithinTwoSecondsOfTheDevicesReturn)
{
    CalCommandWindow& w = Open();
    ASSERT_TRUE(w.loaded);
    DetachTimers(w);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return Idle(w); }, 15000));
    if (GetParam().place == Place::Behind) {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsTextPrimary"));
        ASSERT_FALSE(w.IsActiveChild());
    }
    boxes.Clear();

    // The adapter is pulled: the window waits for the unit.
    classComm& link = ComGen::PrimaryComm();
    unitA.Unplug();
    ASSERT_TRUE(Pump([&] { return !link.GetCommPortOpen(); }));
    ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitAway; }));
    // From here the test gives the link's ticks itself, 50 ms each.
    auto* polling = main->findChild<QTimer*>("timerPrimaryPolling");
    ASSERT_NE(polling, nullptr);
    polling->stop();

    // Back at the same path; nothing sends and nothing asks the line.
    ASSERT_NO_FATAL_FAILURE(PlugUnitA());
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    int ticks = 0;
    while (!service.loaded && ticks < 40) {
        link.timerCtrl_Timer();
        ++ticks;
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    EXPECT_LE(ticks, 20) << "the read started " << ticks * 50 << " ms after the return";
    ASSERT_TRUE(service.loaded);
    polling->start();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return w.parmsTaken; }, 15000));
    ASSERT_FALSE(unitA.Modem().Commands().empty());
    EXPECT_EQ(unitA.Modem().Commands().front(), ""); // the banner request: the read came first
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

const DeviceBackCase kDeviceBackCases[] = {
    {"PowerInFront", CalWindow::Power, Place::Front},
    {"PowerBehind", CalWindow::Power, Place::Behind},
    {"RssiInFront", CalWindow::Rssi, Place::Front},
    {"RssiBehind", CalWindow::Rssi, Place::Behind},
    {"RxGainInFront", CalWindow::RxGain, Place::Front},
    {"RxGainBehind", CalWindow::RxGain, Place::Behind},
    {"TempCompInFront", CalWindow::TempComp, Place::Front},
    {"TempCompBehind", CalWindow::TempComp, Place::Behind},
};

INSTANTIATE_TEST_SUITE_P(Windows, CalibrationDeviceBack, ::testing::ValuesIn(kDeviceBackCases),
                         [](const ::testing::TestParamInfo<DeviceBackCase>& info) { return std::string(info.param.name); });

} // namespace
