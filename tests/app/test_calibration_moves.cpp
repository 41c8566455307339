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
#include "diagnostics/levelcurve.h"
#include "link/swapports.h"
#include "prodtest/consolestate.h"
#include "prodtest/ui/formprodtest.h"
#include "radio/calibration.h"
#include "unit_on_path.h"
#include "paramui/ui/formparmsrdwr.h"
#include "platform/profile.h"
#include "radio/radspecs.h"
#include "sim_modem_image.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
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

    // Unit B with tables of its own and these serial letters, on the same cable, not answering
    // yet; the compensation the window opens with is noted. Its set is returned.
    ModemParmImage LoadUnitB(SimModem& unitB, const char* serialLetters)
    {
        ModemParmImage other = image;
        other.Table.RssiTempTableID = 7205;
        for (std::size_t i = 0; i < other.Table.RssiTable.size(); ++i)
            other.Table.RssiTable[i] = static_cast<std::int16_t>(140 - (i % 90));
        unitB.SetListening(false);
        SimModemImage::Load(unitB, other);
        unitB.SetSerialLetters(serialLetters);
        unitB.SetReply("DECK00NOVPARD", DeckReply(other, 1));
        unitB.SetReply("LIST", sim.ReplyTo("LIST"));
        unitB.SetReply("GETRawTEMP", "001:Raw_Temperature: 55");
        opening = TestRadSpecs.RssiTempComp;
        return other;
    }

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

    // Engineer > RSSI Temp Comp, its read of the unit run: idle with the unit's set.
    void OpenFromMenu()
    {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuEngTempComp"));
        ASSERT_TRUE(W().loaded);
        DetachTimers(W());
        ASSERT_TRUE(RunParameterRead());
        ASSERT_TRUE(Pump([] { return Idle(); }, 15000));
    }

    // Engineer > RSSI Temp Comp: the unit read and two chamber points measured (0x30, 0x40).
    void OpenAndMeasureTwoPoints()
    {
        opening = TestRadSpecs.RssiTempComp;
        ASSERT_NO_FATAL_FAILURE(OpenFromMenu());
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

    // Two chamber points measured on the unit, the save cut by a pull during its table write;
    // the job ends with the unit away.
    void CutTheSave()
    {
        ASSERT_NO_FATAL_FAILURE(OpenAndMeasureTwoPoints());
        ASSERT_NO_FATAL_FAILURE(SaveUntilSilent("DECK00NOVTABLESET"));
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(Pump([] { return !GlobalWindow<formParmsRdWr>().loaded; }, 15000));
    }

    // As CutTheSave, then the same unit back and read: the save is owed to OK.
    void SaveOwedOnTheUnit()
    {
        ASSERT_NO_FATAL_FAILURE(CutTheSave());
        sim.SetSilent(false);
        ASSERT_TRUE(SetSimDsr(true));
        ASSERT_TRUE(ReadsTheUnitBack());
        ASSERT_TRUE(W().SaveOwed());
        EXPECT_EQ(sim.DeckTable(), TableOf(image));
        boxes.Clear();
    }

    ModemParmImage image;
};

// Skip to End saves the two points: its key pressed again while that save programs the unit,
// and Clear too, ask nothing and start nothing. The one save goes on to its end, and the unit
// holds the table built from the points measured.
TEST_F(CalibrationMoves, TheSaveKeysPressedWhileTheSaveProgramsAskNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndMeasureTwoPoints());
    ASSERT_NO_FATAL_FAILURE(SaveUntilSilent("DECK00NOVTABLESET"));
    formTempComp& w = W();
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(w.JobPending());
    ASSERT_TRUE(job.loaded);
    const std::size_t asked = boxes.Boxes().size();
    QTest::mouseClick(w.buttonSkipToEnd, Qt::LeftButton);
    QTest::mouseClick(w.buttonClear, Qt::LeftButton);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(boxes.Boxes().size(), asked) << "asked: " << boxes.LastBox().text;
    EXPECT_TRUE(w.JobPending());
    EXPECT_TRUE(job.loaded);

    // The unit answers the table write sent again: the save completes and the window closes.
    sim.SetSilent(false);
    job.timerResponse_Timer();
    ASSERT_TRUE(Pump([&] { return !job.loaded && !w.JobPending(); }, 30000));
    EXPECT_FALSE(w.loaded);
    EXPECT_EQ(sim.DeckTable(), TableWithPoints(image, 0x30, 0x40));
    EXPECT_EQ(boxes.CountBoxesContaining("Do you want to Build"), 1U);
    EXPECT_EQ(boxes.CountBoxesContaining("Do you want to Program the RSSI"), 1U);
    EXPECT_EQ(boxes.CountBoxesContaining("Do you want to Clear"), 0U);
}

TEST_F(CalibrationMoves, ASaveCutWithAnotherUnitBackStaysWithTheUnitMeasuredAndGoesIntoItWhenItIsBack)
{
    // Unit B (serial number 565) with tables of its own, on the same cable.
    SimModem unitB(pty);
    const ModemParmImage other = LoadUnitB(unitB, "BCE");

    // The save, cut by a pull during its table write.
    ASSERT_NO_FATAL_FAILURE(CutTheSave());
    formTempComp& w = W();
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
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

// Two units without serial numbers, A and B, from the Engineer menu: A's save cut, B on the
// cable (No: not the unit measured), B measured and its save cut too, A back (No again). A's
// measurement is offered on A, named by the time its unit went away and its readings; after
// A's save the window reads A again and offers B's, whose default keeps it; B back, B's own
// is offered and saved into B. Each unit holds, value by value, only what was measured on it.
TEST_F(CalibrationMoves, UnserialledUnitsAreEachOfferedTheirOwnMeasurementNamedByWhatTellsThemApart)
{
    sim.SetSerialLetters("P");
    SimModem unitB(pty);
    const ModemParmImage other = LoadUnitB(unitB, "P");
    const std::vector<int> tableOfB = TableOf(other);
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();

    ASSERT_NO_FATAL_FAILURE(Trigger("menuEngTempComp"));
    formTempComp& w = W();
    ASSERT_TRUE(w.loaded);
    DetachTimers(w);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([] { return Idle(); }, 15000));

    // Two points measured on `unit`, then its save cut by a pull during the table write.
    const auto measureAndCut = [&](SimModem& unit, int first) {
        const auto reply = [&](int value) {
            char text[32];
            std::snprintf(text, sizeof text, "001:Raw_RSSI: %02X", value);
            unit.SetReply("GETRawRSSI", text);
        };
        for (int value : {first, first + 0x10}) {
            reply(value);
            ASSERT_TRUE(w.buttonOK->isEnabled());
            QTest::keyClick(w.buttonOK, Qt::Key_Space);
            for (int i = 0; i < 4; ++i) {
                w.timerDiagnostics_Timer();
                ASSERT_TRUE(Pump([] { return Idle(); }));
            }
        }
        unit.SetSilentFrom("DECK00NOVTABLESET");
        boxes.Answer(Platform::MsgResult::Yes); // built with the points taken
        boxes.Answer(Platform::MsgResult::Yes); // programmed
        w.buttonSkipToEnd_Click();
        ASSERT_TRUE(Pump([&] { return !unit.Commands().empty() && unit.Commands().back().rfind("DECK00NOVTABLESET", 0) == 0; },
                         30000));
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
        unit.SetSilent(false);
        ASSERT_TRUE(w.SaveOwed());
    };
    // The cable goes from `from` to `to` and the window reads `to`.
    const auto moveTo = [&](SimModem& from, SimModem& to) {
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitAway; }));
        from.SetListening(false);
        to.SetListening(true);
        ASSERT_TRUE(SetSimDsr(true));
        ASSERT_TRUE(ReadsTheUnitBack());
    };
    const auto expectOffer = [&](std::size_t index, const std::string& readings) {
        ASSERT_GT(boxes.Boxes().size(), index);
        const std::string& text = boxes.Boxes()[index].text;
        EXPECT_NE(text.find("A measurement of that Modem was kept for it (its save did not go through).\r\nMeasured "
                            "until "),
                  std::string::npos) << text;
        EXPECT_NE(text.find(" (when its Modem went away): 2 Temperature Compensation Points, Readings at " +
                            std::to_string(opening.TempPoint[0]) + " C: " + readings + ".\r\nYes: it is taken up"),
                  std::string::npos) << text;
        EXPECT_EQ(boxes.Boxes()[index].defaultButton, 2);
    };

    ASSERT_NO_FATAL_FAILURE(measureAndCut(sim, 0x30));
    boxes.Clear();
    boxes.Answer(Platform::MsgResult::No); // "Same Modem?": B is not the unit measured
    ASSERT_NO_FATAL_FAILURE(moveTo(sim, unitB));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(w.MeasurementsAside(), 1u);
    ASSERT_NO_FATAL_FAILURE(measureAndCut(unitB, 0x50));

    // A back: not B's unit (No); A's measurement offered, taken up, and saved into A.
    boxes.Clear();
    boxes.Answer(Platform::MsgResult::No);
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_NO_FATAL_FAILURE(moveTo(unitB, sim));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    ASSERT_NO_FATAL_FAILURE(expectOffer(1, "48, 64"));
    EXPECT_TRUE(w.SaveOwed());
    EXPECT_EQ(w.MeasurementsAside(), 1u);
    boxes.Clear();
    QTest::keyClick(w.buttonOK, Qt::Key_Space);
    ASSERT_TRUE(Pump([&] { return job.loaded; }));
    ASSERT_TRUE(Pump([&] { return !job.loaded && !w.JobPending(); }, 30000));
    EXPECT_EQ(sim.DeckTable(), TableWithPoints(image, 0x30, 0x40));
    // The window reads A again: B's measurement is offered, and the default keeps it.
    ASSERT_TRUE(w.loaded);
    EXPECT_EQ(w.labelProg->text().toStdString(), CalCommandWindow::SavedWithMeasurementAsideCaption);
    boxes.Clear();
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !GlobalWindow<formParmsGetCurrent>().loaded;
         ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([] { return Idle(); }, 15000));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    ASSERT_NO_FATAL_FAILURE(expectOffer(0, "80, 96"));
    EXPECT_EQ(w.MeasurementsAside(), 1u);
    EXPECT_FALSE(w.SaveOwed());

    // B back: its own offered and saved into it; the window closes.
    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_NO_FATAL_FAILURE(moveTo(sim, unitB));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    ASSERT_NO_FATAL_FAILURE(expectOffer(0, "80, 96"));
    EXPECT_TRUE(w.SaveOwed());
    QTest::keyClick(w.buttonOK, Qt::Key_Space);
    ASSERT_TRUE(Pump([&] { return job.loaded || !w.loaded; }));
    ASSERT_TRUE(Pump([&] { return !job.loaded && !w.loaded; }, 30000));
    EXPECT_EQ(unitB.DeckTable(), TableWithPoints(other, 0x50, 0x60));
    EXPECT_EQ(sim.DeckTable(), TableWithPoints(image, 0x30, 0x40));
    EXPECT_NE(unitB.DeckTable(), tableOfB);
}

TEST_F(CalibrationMoves, ACableReseatedBetweenChamberPointsKeepsThePointAndTheSaveHoldsBoth)
{
    ASSERT_NO_FATAL_FAILURE(OpenFromMenu());
    formTempComp& w = W();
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

// The program's quit (Alt+F4 on the main window) while the window owes its save: one
// question, saying the measurement is lost. Yes ends the program without asking again, also
// when the production console that keyed the unit puts the quit off until its switch-off is
// acknowledged; No
// keeps the program running with the window and its measurement, and OK then saves it into
// the unit.
struct QuitCase {
    const char* name;
    bool yes;
    bool console; // the production console open, the unit keyed by its F5
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class CalibrationQuit : public CalibrationMoves, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(CalibrationQuit, TheQuitAsksOnceAndItsAnswerStands)
{
    const QuitCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(SaveOwedOnTheUnit());
    formTempComp& w = W();
    formProdTest& console = GlobalWindow<formProdTest>();
    if (row.console) {
        ASSERT_TRUE(OpenConsoleAndRead("menuTestSelect", console));
        // F5 keys the unit: the console's quit switches it off first.
        PressKey(console, Qt::Key_F5);
        ASSERT_TRUE(Pump([&] { return sim.Keyed() && console.testState == TestConsole::StateIdle; }));
    }
    if (row.yes)
        boxes.Answer(Platform::MsgResult::Yes);
    const std::size_t heard = sim.Commands().size();
    main->close();
    ASSERT_TRUE(Pump([&] { return !boxes.Boxes().empty(); }));
    // After Yes the console switches its unit off and unloads once it is acknowledged; the quit
    // it put off then follows.
    if (row.console && row.yes) {
        ASSERT_TRUE(Pump([&] { return !console.loaded; }, 15000));
        const std::vector<std::string> after(sim.Commands().begin() + static_cast<std::ptrdiff_t>(heard),
                                             sim.Commands().end());
        EXPECT_NE(std::find(after.begin(), after.end(), "TXOFF"), after.end());
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(console.loaded, row.console && !row.yes);
    EXPECT_EQ(boxes.Boxes()[0].text, "What was measured has not been saved into the Modem it was measured on.\r\n"
                                     "Close and lose the measurement?");
    EXPECT_EQ(boxes.Boxes()[0].defaultButton, 2);
    if (row.yes) {
        ASSERT_TRUE(Pump([&] { return !main->isVisible(); }));
        EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
        EXPECT_EQ(sim.DeckTable(), TableOf(image));
        return;
    }
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(w.loaded);
    EXPECT_TRUE(w.SaveOwed());
    boxes.Clear();
    w.SetFocusToWindow();
    QTest::keyClick(w.buttonOK, Qt::Key_Space);
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(Pump([&] { return job.loaded || !w.loaded; }));
    ASSERT_TRUE(Pump([&] { return !job.loaded && !w.loaded; }, 30000));
    EXPECT_EQ(sim.DeckTable(), TableWithPoints(image, 0x30, 0x40));
    EXPECT_TRUE(main->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Answers, CalibrationQuit,
                         ::testing::Values(QuitCase{"No", false, false}, QuitCase{"Yes", true, false},
                                           QuitCase{"NoWithConsole", false, true},
                                           QuitCase{"YesWithConsole", true, true}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

// Utilities > Swap Comm Ports with the window in front, owing its save, and the same unit on
// the other port (its cable moved there): the unit there is read once, and the OK the operator
// presses during that read saves the points into it once it is read.
TEST_F(CalibrationMoves, ASwapReadsTheUnitOnceAndAnOkDuringTheReadSavesAfterIt)
{
    PtyPair secondPty;
    ASSERT_TRUE(secondPty.Ok());
    ASSERT_TRUE(secondPty.PublishAsPort(ini, 2));
    ComGen::SecondaryComm().dtrEnabled = true;
    SimModem moved(secondPty);
    SimModemImage::Load(moved, image);
    moved.SetReply("DECK00NOVPARD", DeckReply(image, 1));
    moved.SetReply("LIST", sim.ReplyTo("LIST"));
    moved.SetReply("GETRawTEMP", "001:Raw_Temperature: 55");
    ASSERT_NO_FATAL_FAILURE(SaveOwedOnTheUnit());
    formTempComp& w = W();
    ASSERT_TRUE(w.IsActiveChild());
    const std::size_t heardOnPort1 = sim.Commands().size();

    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsSwapPorts"));
    ASSERT_EQ(ComGen::PrimaryComm().portNumber, 2);
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    QTest::keyClick(w.buttonOK, Qt::Key_Space); // during the read
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    EXPECT_FALSE(job.loaded);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return job.loaded || service.loaded || !w.loaded; }, 15000));
    EXPECT_FALSE(service.loaded); // no second read
    ASSERT_TRUE(job.loaded);
    ASSERT_TRUE(Pump([&] { return !job.loaded && !w.loaded; }, 30000));
    const auto& heard = moved.Commands();
    // Before the first write the unit was read twice: once by the window, once by the save.
    const auto firstWrite = std::find_if(heard.begin(), heard.end(),
                                         [](const std::string& c) { return c.rfind("DECK00NOVSET", 0) == 0; });
    EXPECT_EQ(std::count(heard.begin(), firstWrite, std::string()), 2);
    EXPECT_EQ(moved.DeckTable(), TableWithPoints(image, 0x30, 0x40));
    EXPECT_EQ(sim.Commands().size(), heardOnPort1);
    // Only the save's own word at its end.
    for (const auto& box : boxes.Boxes())
        EXPECT_EQ(box.text.rfind("Programming of Parameters is Complete.", 0), 0u) << box.text;
}

// The production console's F7 (pressed on the console in front) while Calibrate RSSI Table owes
// its save: the key asks first; Enter (No) keeps the window with its measurement and brings it
// to the front, and OK then saves the measured table into the unit.
TEST_F(CalibrationMoves, TheConsolesKeyAsksBeforeItStartsACalibrationOwingItsSaveOver)
{
    formProdTest& console = GlobalWindow<formProdTest>();
    ASSERT_TRUE(OpenConsoleAndRead("menuTestSelect", console));
    PressKey(console, Qt::Key_F7);
    formProgRssi& w = GlobalWindow<formProgRssi>();
    ASSERT_TRUE(Pump([&] { return w.loaded; }));
    DetachTimers(w);
    ASSERT_TRUE(RunParameterRead());
    const auto idle = [&] { return w.stepState == CommandWindowFrame::StateIdle && !w.pendingTuneDeck && w.parmsTaken; };
    ASSERT_TRUE(Pump(idle, 15000));

    // Six points, the save cut by a pull during its table write, the unit back and read.
    sim.SetSilentFrom("DECK00NOVTABLESET");
    for (int p = 0; p < formProgRssi::RssiPoints; ++p) {
        char reply[32];
        std::snprintf(reply, sizeof reply, "001:Raw_RSSI: %02X", 0x30 + 16 * p);
        sim.SetReply("GETRawRSSI", reply);
        if (p == formProgRssi::RssiPoints - 1) {
            boxes.Answer(Platform::MsgResult::Yes); // the RSSI table
            boxes.Answer(Platform::MsgResult::No);  // not the temperature table
        }
        QTest::keyClick(w.buttonOK, Qt::Key_Space);
        for (int i = 0; i < 4 && w.loaded && !GlobalWindow<formParmsRdWr>().loaded; ++i) {
            w.timerDiagnostics_Timer();
            ASSERT_TRUE(Pump([&] { return idle() || GlobalWindow<formParmsRdWr>().loaded; }));
        }
    }
    const RssiCalPoints measured = w.rssiCalPoints;
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(Pump([&] { return !sim.Commands().empty() && sim.Commands().back().rfind("DECK00NOVTABLESET", 0) == 0; },
                     30000));
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
    sim.SetSilent(false);
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitBack; }));
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !GlobalWindow<formParmsGetCurrent>().loaded; ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump(idle, 15000));
    ASSERT_TRUE(w.SaveOwed());
    const std::vector<int> ownTable = sim.DeckTable();

    // The console in front: it waits its ticks for the unit back and reads it, then its F7.
    console.SetFocusToWindow();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_TRUE(console.IsActiveChild());
    for (int tick = 0; tick < 20 && !GlobalWindow<formParmsGetCurrent>().loaded; ++tick)
        console.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return console.parmsTaken && console.testState == TestConsole::StateIdle; }, 20000));
    boxes.Clear();
    PressKey(console, Qt::Key_F7);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "What was measured has not been saved into the Modem it was measured on.\r\n"
                                    "Start again and lose the measurement?");
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    ASSERT_TRUE(w.loaded);
    EXPECT_TRUE(w.IsActiveChild());
    EXPECT_TRUE(w.SaveOwed());
    EXPECT_EQ(w.rssiCalPoints.AdPoint, measured.AdPoint);
    EXPECT_EQ(sim.DeckTable(), ownTable);

    boxes.Clear();
    QTest::keyClick(w.buttonOK, Qt::Key_Space);
    ASSERT_TRUE(Pump([&] { return job.loaded || !w.loaded; }));
    ASSERT_TRUE(Pump([&] { return !job.loaded && !w.loaded; }, 30000));
    ModemParmImage expected = image;
    Tables::BuildRssiTable(expected.Table, measured);
    EXPECT_EQ(sim.DeckTable(), TableOf(expected));
    for (std::size_t p = 0; p < measured.AdPoint.size(); ++p)
        EXPECT_EQ(measured.AdPoint[p], 0x30 + 16 * static_cast<int>(p)) << p;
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

// Calibrate Power Table opened from the production console (Test > Select, F8): five points
// measured, each keyed at the operator's OK; the save, answered Yes, meets a unit that does not
// answer its first write. The window stays with "... press OK to Save again.". Activated again
// (the console in front, then the window), its timers' ticks, the cable reseated and the unit
// read again: no "TXON" reaches the unit from the fifth point's "TXOFF" on, and its transmitter
// stays off. The operator's OK then saves the points into it.
TEST_F(CalibrationMoves, APowerSaveTheUnitDidNotAnswerKeysNothingUntilItIsSaved)
{
    formProdTest& console = GlobalWindow<formProdTest>();
    ASSERT_TRUE(OpenConsoleAndRead("menuTestSelect", console));
    PressKey(console, Qt::Key_F8);
    formProgPwr& w = GlobalWindow<formProgPwr>();
    ASSERT_TRUE(Pump([&] { return w.loaded; }));
    DetachTimers(w);
    ASSERT_TRUE(RunParameterRead());
    const auto idle = [&] { return w.stepState == PwrStepIdle && !w.pendingTuneDeck && w.parmsTaken; };
    ASSERT_TRUE(Pump(idle, 15000));

    sim.SetSilentFrom("DECK00NOVSET 00:");
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    for (int p = 0; p < formProgPwr::PowerPoints; ++p) {
        char reply[48];
        std::snprintf(reply, sizeof reply, "001:Raw_Forward Power: %02X", 0x30 + 16 * p);
        sim.SetReply("GETRawFWPOWER", reply);
        QTest::keyClick(w.buttonOK, Qt::Key_Space); // keyed for the point
        ASSERT_TRUE(Pump([&] { return idle() && sim.Keyed(); }));
        if (p == formProgPwr::PowerPoints - 1)
            boxes.Answer(Platform::MsgResult::Yes); // "Do you want to Save Power Table?"
        QTest::keyClick(w.buttonOK, Qt::Key_Space); // measured
        for (int i = 0; i < 4 && !job.loaded; ++i) {
            w.timerDiagnostics_Timer();
            ASSERT_TRUE(Pump([&] { return idle() || w.stepState == PwrStepFinalTxOff || job.loaded; }));
        }
    }
    const PowerCalPoints measured = w.powerCalPoints;
    std::size_t fifth = 0;
    for (std::size_t i = 0; i < sim.Commands().size(); ++i)
        if (sim.Commands()[i].rfind("TXON", 0) == 0)
            fifth = i + 1;
    ASSERT_TRUE(Pump([&] { return !sim.Commands().empty() && sim.Commands().back().rfind("DECK00NOVSET 00:", 0) == 0; },
                     30000));
    for (int tick = 0; tick < 4 && job.loaded; ++tick)
        job.timerResponse_Timer();
    ASSERT_TRUE(Pump([&] { return !job.loaded && !w.JobPending(); }));
    ASSERT_TRUE(w.loaded);
    ASSERT_TRUE(w.SaveOwed());
    EXPECT_EQ(w.labelProg->text().toStdString(), CalCommandWindow::SaveOwedCaption);
    sim.SetSilent(false);
    const auto unkeyed = [&] {
        for (std::size_t i = fifth; i < sim.Commands().size(); ++i)
            EXPECT_NE(sim.Commands()[i].rfind("TXON", 0), 0u) << sim.Commands()[i];
        EXPECT_FALSE(sim.Keyed());
    };

    // The console in front, then the window again: its deck is tuned, unkeyed.
    console.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return console.IsActiveChild() && console.testState == TestConsole::StateIdle; }));
    std::size_t from = sim.Commands().size();
    w.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] {
        for (std::size_t i = from; i < sim.Commands().size(); ++i)
            if (sim.Commands()[i].rfind("TJDECK00SET 01:", 0) == 0)
                return w.IsActiveChild() && idle();
        return false;
    }));
    // Its ticks.
    for (int tick = 0; tick < 3; ++tick) {
        w.timerDiagnostics_Timer();
        w.timerResponse_Timer();
        ASSERT_TRUE(Pump(idle));
    }
    Pump([] { return false; }, 200); // what was sent reaches the unit
    unkeyed();

    // The cable reseated: the unit read again, its deck tuned.
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitAway; }));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitBack; }));
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !GlobalWindow<formParmsGetCurrent>().loaded;
         ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump(idle, 15000));
    ASSERT_TRUE(w.SaveOwed());
    Pump([] { return false; }, 200);
    unkeyed();

    // OK saves the points into the unit; nothing keyed it on the way.
    boxes.Clear();
    QTest::keyClick(w.buttonOK, Qt::Key_Space);
    ASSERT_TRUE(Pump([&] { return job.loaded || !w.loaded; }));
    ASSERT_TRUE(Pump([&] { return !job.loaded && !w.loaded; }, 30000));
    ModemParmImage expected = image;
    Diagnostics::BuildLevelCurve(expected.Table, measured);
    EXPECT_EQ(sim.DeckTable(), TableOf(expected));
    for (std::size_t p = 0; p < measured.AdPoint.size(); ++p)
        EXPECT_EQ(measured.AdPoint[p], 0x30 + 16 * static_cast<int>(p)) << p;
    unkeyed();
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
