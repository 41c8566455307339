// The RSSI temperature compensation chosen from the Engineer menu, its cable reseated between
// two chamber points (DSR falls and rises on the same unit): the window stops measuring, reads
// the unit again before it sends anything to it, keeps the point measured, and its save puts
// both points into the unit. Its save cut by a pull with another unit on the cable when DSR
// returns: the measurement stays bound to the unit measured, OK measures the other one and
// saves nothing into it, and once the unit measured is back OK saves its points into it.
// Each calibration window, in front or behind a terminal, when the serial device is lost and
// comes back at the same path with nothing else asking the line: the link finds the device
// back and the window reads the unit within 2 s (the link's 50 ms ticks counted), before it
// sends it anything.
#include "main_window_fixture.h"

#include "calibration/tempcompgrid.h"
#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formprogpwr.h"
#include "calibration/ui/formprogrssi.h"
#include "calibration/ui/formrxgain.h"
#include "calibration/ui/formtempcomp.h"
#include "diagnostics/levelconv.h"
#include "unit_on_path.h"
#include "paramui/ui/formparmsrdwr.h"
#include "platform/profile.h"
#include "radio/radspecs.h"
#include "sim_modem_image.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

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

    // The window waits its ticks for the unit back on the cable and reads it.
    static bool ReadsTheUnitBack()
    {
        formTempComp& w = W();
        if (!Pump([&] { return w.stepState == CalCommandWindow::StateUnitBack; }))
            return false;
        for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !GlobalWindow<formParmsGetCurrent>().loaded;
             ++tick)
            w.timerResponse_Timer();
        return RunParameterRead() && Pump([] { return Idle(); }, 15000);
    }

    // The table the unit holds, value by value: the image's own with the compensation built
    // from the two points measured.
    static std::vector<int> TableWithPoints(const ModemParmImage& own, int first, int second)
    {
        ModemParmImage expected = own;
        RadSpecs specs = TestRadSpecs;
        specs.RssiTempComp = opening;
        (void)Calibration::StoreTempCompPoint(specs.RssiTempComp, 0, 0, static_cast<std::int16_t>(first));
        (void)Calibration::StoreTempCompPoint(specs.RssiTempComp, 1, 0, static_cast<std::int16_t>(second));
        specs.RssiTempComp.TableID = Diagnostics::TodayAgeStamp();
        Tables::BuildTempCompPoints(expected.Table, specs);
        Tables::BuildRssiTempTable(expected.Table, specs);
        Calibration::CopyTempTableToTables(expected.Table, specs.RssiTempComp);
        expected.Table.RssiTempTableID = specs.RssiTempComp.TableID;
        return TableOf(expected);
    }

    static std::vector<int> TableOf(const ModemParmImage& image)
    {
        PtyPair scratch;
        SimModem loaded(scratch);
        SimModemImage::LoadDeckTable(loaded, image);
        return loaded.DeckTable();
    }

    static bool Wrote(const SimModem& modem)
    {
        for (const std::string& command : modem.Commands())
            if (command.find("NOVSET") != std::string::npos || command.find("NOVTABLESET") != std::string::npos)
                return true;
        return false;
    }

    static inline RssiTempComp opening;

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

    // Engineer > RSSI Temp Comp: the unit read and two chamber points measured (0x30, 0x40).
    void OpenAndMeasureTwoPoints()
    {
        opening = TestRadSpecs.RssiTempComp;
        ASSERT_NO_FATAL_FAILURE(Trigger("menuEngTempComp"));
        ASSERT_TRUE(W().loaded);
        DetachTimers(W());
        ASSERT_TRUE(RunParameterRead());
        ASSERT_TRUE(Pump([] { return Idle(); }, 15000));
        ASSERT_NO_FATAL_FAILURE(Point(0x30));
        ASSERT_NO_FATAL_FAILURE(Point(0x40));
    }

    // The points saved (Yes to both questions); the unit is silent from the first command that
    // begins with silentFrom, and has heard it.
    void SaveUntilSilent(const char* silentFrom)
    {
        sim.SetSilentFrom(silentFrom);
        boxes.Answer(Platform::MsgResult::Yes); // built with the points taken
        boxes.Answer(Platform::MsgResult::Yes); // programmed
        W().buttonSkipToEnd_Click();
        ASSERT_TRUE(Pump([&] { return !sim.Commands().empty() && sim.Commands().back().rfind(silentFrom, 0) == 0; },
                         30000));
    }

    ModemParmImage image;
};

TEST_F(CalibrationMoves, ASaveCutWithAnotherUnitBackStaysWithTheUnitMeasuredAndGoesIntoItWhenItIsBack)
{
    // Unit B (serial number 565) with tables of its own, on the same cable.
    ModemParmImage other = image;
    other.Table.RssiTempTableID = 7205;
    for (std::size_t i = 0; i < other.Table.RssiTable.size(); ++i)
        other.Table.RssiTable[i] = static_cast<std::int16_t>(140 - (i % 90));
    SimModem unitB(pty);
    unitB.SetListening(false);
    SimModemImage::Load(unitB, other);
    unitB.SetSerialLetters("BCE");
    unitB.SetReply("DECK00NOVPARD", DeckReply(other, 1));
    unitB.SetReply("LIST", sim.ReplyTo("LIST"));
    unitB.SetReply("GETRawTEMP", "001:Raw_Temperature: 55");

    ASSERT_NO_FATAL_FAILURE(OpenAndMeasureTwoPoints());
    formTempComp& w = W();

    // The save, cut by a pull during its table write.
    ASSERT_NO_FATAL_FAILURE(SaveUntilSilent("DECK00NOVTABLESET"));
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
    ASSERT_TRUE(w.loaded);
    EXPECT_TRUE(w.SaveOwed());
    const std::vector<int> ownTable = sim.DeckTable();

    // B on the cable when DSR returns: said, the measurement kept for A, nothing sent to B
    // before OK.
    sim.SetSilent(false);
    sim.SetListening(false);
    unitB.SetListening(true);
    boxes.Clear();
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(ReadsTheUnitBack());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text.rfind("The Modem on the cable (Serial Number BCE - 565) is not the Modem the "
                                         "Parameters were read from (Serial Number BCD - 564)!\r\nWhat was measured "
                                         "is kept for the Modem it was measured on",
                                         0),
              0u)
        << boxes.LastBox().text;
    EXPECT_FALSE(w.SaveOwed());
    EXPECT_EQ(w.MeasurementsAside(), 1u);
    const std::size_t heardByB = unitB.Commands().size();
    w.timerDiagnostics_Timer();
    Pump([] { return false; }, 100);
    EXPECT_EQ(unitB.Commands().size(), heardByB);

    // OK measures B: its deck is set up, no save goes to it.
    QTest::keyClick(w.buttonOK, Qt::Key_Space);
    ASSERT_TRUE(Pump([] { return Idle(); }));
    EXPECT_GT(unitB.Commands().size(), heardByB);
    EXPECT_FALSE(job.loaded);
    EXPECT_FALSE(Wrote(unitB));

    // A back: its save is offered again, and OK saves A's points into A.
    boxes.Clear();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitAway; }));
    unitB.SetListening(false);
    sim.SetListening(true);
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(ReadsTheUnitBack());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.LastBox().text.find("What was measured on this Modem before is taken up again"), std::string::npos)
        << boxes.LastBox().text;
    EXPECT_TRUE(w.SaveOwed());
    EXPECT_EQ(sim.DeckTable(), ownTable);
    boxes.Clear();
    QTest::keyClick(w.buttonOK, Qt::Key_Space);
    ASSERT_TRUE(Pump([&] { return job.loaded || !w.loaded; }));
    ASSERT_TRUE(Pump([&] { return !job.loaded && !w.loaded; }, 30000));
    EXPECT_EQ(sim.DeckTable(), TableWithPoints(image, 0x30, 0x40));
    EXPECT_EQ(unitB.DeckTable(), TableOf(other));
    EXPECT_FALSE(Wrote(unitB));
}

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

// The save of the chamber points: the unit stops answering at the job's first write. The
// window stays with the points and its save owed, and says nothing was programmed. The cable
// is reseated while the unit's TX time-out and power table change elsewhere; the window reads
// the unit again, and OK writes the compensation table into the unit as it is now: the new
// TX time-out and power table stay.
TEST_F(CalibrationMoves, ASaveTheUnitDidNotAnswerStaysOwedAndWritesOnlyThePointsIntoTheUnitAsItIsThen)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndMeasureTwoPoints());
    formTempComp& w = W();
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(SaveUntilSilent("DECK00NOVSET 00:"));
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    for (int tick = 0; tick < 4 && job.loaded; ++tick)
        job.timerResponse_Timer();
    ASSERT_TRUE(Pump([&] { return !job.loaded; }));
    EXPECT_EQ(boxes.CountBoxesContaining("Unit not responding to Program Tune!"), 1u);
    ASSERT_TRUE(w.loaded);
    EXPECT_TRUE(w.SaveOwed());
    EXPECT_TRUE(w.buttonOK->isEnabled());
    EXPECT_EQ(w.labelProg->text().toStdString(), CalCommandWindow::SaveOwedCaption);
    EXPECT_EQ(sim.DeckTable(), TableOf(image));

    // Reseated; meanwhile the unit got a new TX time-out and power table.
    sim.SetSilent(false);
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitAway; }));
    ModemParmImage changed = image;
    changed.Dev0.TxTimeout = 77;
    changed.Table.PwrTableID = 7300;
    for (std::size_t i = 0; i < changed.Table.PwrTable.size(); ++i)
        changed.Table.PwrTable[i] = static_cast<std::int16_t>((i * 5) % 240);
    SimModemImage::Load(sim, changed);
    boxes.Clear();
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(ReadsTheUnitBack());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    EXPECT_TRUE(w.SaveOwed());

    QTest::keyClick(w.buttonOK, Qt::Key_Space);
    ASSERT_TRUE(Pump([&] { return job.loaded || !w.loaded; }));
    ASSERT_TRUE(Pump([&] { return !job.loaded && !w.loaded; }, 30000));
    EXPECT_EQ(sim.DeckTable(), TableWithPoints(changed, 0x30, 0x40));
    EXPECT_EQ(sim.DeviceList(0), SimModemImage::DeviceLists(changed).at(0));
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
