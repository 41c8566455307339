// The RSSI table calibration against the simulated modem.
#include "calib_fixture.h"

#include "calibration/tempcompgrid.h"
#include "calibration/ui/formprogrssi.h"
#include "diagnostics/levelconv.h"
#include "radio/calibration.h"
#include "radio/radionames.h"

#include <QLabel>
#include <QPushButton>

#include <cstdio>

namespace {

// Steps the RSSI calibration window by hand against a simulated modem: replies are set in advance,
// timer handlers are called directly, and the event loop is pumped until the window settles.
// Reading supplies one temperature and RSSI pair, and Point starts a level and feeds it four
// pairs. The tests follow those readings into the AD points of TestRadSpecs and on into the tables
// of TransferParms that are to be programmed. Box answers are queued before the last level,
// because its final reading brings up the questions.
class ProgRssi : public CalWindowTest {
protected:
    // One temperature and one RSSI reading, as a diagnostics tick asks for them.
    void Reading(formProgRssi& w, int temperature, int rssi)
    {
        char reply[40];
        // The raw value travels as two hex digits, so 85 goes out as 55, which the window shows as
        // 25 C.
        std::snprintf(reply, sizeof reply, "001:Raw_Temperature: %02X", temperature);
        sim.SetReply("GETRawTEMP", reply);
        std::snprintf(reply, sizeof reply, "001:Raw_RSSI: %02X", rssi);
        sim.SetReply("GETRawRSSI", reply);
        w.timerDiagnostics_Timer();
        ASSERT_EQ(w.stepState, RssiStepTemperature);
        // One tick asks for the temperature and then for the RSSI, so the pair is complete only at
        // idle. A closed window also ends the wait, as it would never become idle again.
        ASSERT_TRUE(Pump([&] { return w.stepState == RssiStepIdle || !w.loaded; }));
    }

    void Point(formProgRssi& w, std::array<int, 4> readings)
    {
        w.buttonOK_Click();
        for (const int r : readings)
            Reading(w, 85, r);
    }

    formProgRssi& OpenIdle()
    {
        formProgRssi& w = GlobalWindow<formProgRssi>();
        EXPECT_TRUE(OpenAndRead(w));
        // Idle alone is not enough: a deck tune may still be pending, and the tests depend on
        // which command was sent last.
        EXPECT_TRUE(Pump([&] { return w.stepState == RssiStepIdle && !w.pendingTuneDeck; }));
        return w;
    }
};

TEST_F(ProgRssi, CalibratesSixLevelsAndProgramsBothTables)
{
    formProgRssi& w = GlobalWindow<formProgRssi>();
    // Set before the window opens so that its first directions include it: the frequency shown is
    // the middle receive frequency plus -75000.
    w.rxFreqOffset = -75000;
    ASSERT_TRUE(OpenAndRead(w));
    ASSERT_TRUE(Pump([&] { return w.stepState == RssiStepIdle && !w.pendingTuneDeck; }));
    const RadSpecsPoint* mid = TunePoint(TestRadSpecs, unit.Tune.RadioType, unit.Tune.RadioRange, 1);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(w.labelProg->text().toStdString(), "Set Signal Generator to");
    EXPECT_EQ(w.labelFreq->text().toStdString(), RadioGeneral::FormatMHzUnit(mid->RxFreq - 75000));
    EXPECT_EQ(w.labelLevel->text().toStdString(),
              Diagnostics::FormatRssiDbm(TestRadSpecs.RssiCalPoints.RssiPoint[0]));
    EXPECT_EQ(Words(CommandsFrom(sim.Commands().size() - 2)),
              (std::vector<std::string>{"TJDECK00SET 00:", "TJDECK00SET 01:"}));
    EXPECT_FALSE(w.calChannel.TxSelect);

    // Replies split over two frames are gathered before they are parsed.
    sim.SetSplitReplies(2);
    // Each row is averaged, and a result not above the level before is raised to one count above
    // it. 244 / 4 gives 61; the next row's 60.5 becomes 62; 88 after 90 becomes 91; 120.5 is
    // stored as 120.
    const std::array<int, 4> points[6] = {{60, 61, 61, 62}, {60, 60, 61, 61}, {90, 90, 90, 90},
                                          {88, 88, 88, 88}, {120, 121, 120, 121}, {200, 200, 200, 200}};
    // Stops before the sixth level, which has no next level to show and raises the save questions
    // instead.
    for (int p = 0; p < 5; ++p) {
        Point(w, points[p]);
        EXPECT_EQ(w.labelLevel->text().toStdString(),
                  Diagnostics::FormatRssiDbm(TestRadSpecs.RssiCalPoints.RssiPoint[static_cast<std::size_t>(p + 1)]));
    }
    EXPECT_EQ(w.labelTemp->text().toStdString(), "25 C");
    EXPECT_EQ(w.labelTempA2DHex->text().toStdString(), "0x55");
    // 0x79 is 121, the last single reading of the fifth level, not its stored average of 120.
    EXPECT_EQ(w.labelRssiA2DHex->text().toStdString(), "0x79");

    // Copied before the last level, because saving overwrites the AD points in TestRadSpecs while
    // the signal levels must stay as they were.
    const RssiCalPoints before = TestRadSpecs.RssiCalPoints;
    boxes.Answer(Platform::MsgResult::Yes);
    boxes.Answer(Platform::MsgResult::Yes);
    Point(w, points[5]);
    ASSERT_TRUE(w.JobPending()); // the window closes at the end of its job
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Do you want to Save RSSI Table?");
    EXPECT_EQ(boxes.Boxes()[1].text, "Do you want to Save RSSI Temperature Compensation Table?");

    const std::array<std::int16_t, 6> expected{61, 62, 90, 91, 120, 200};
    EXPECT_EQ(TestRadSpecs.RssiCalPoints.AdPoint, expected);
    EXPECT_EQ(TestRadSpecs.RssiCalPoints.RssiPoint, before.RssiPoint);
    // Starts from the unit's own tables, so the expected RSSI table comes from the same builder
    // and the newly saved points.
    CalibrationTables built = unit.Table;
    Tables::BuildRssiTable(built, TestRadSpecs.RssiCalPoints);
    EXPECT_EQ(TransferParms.Table.RssiTable, built.RssiTable);
    EXPECT_EQ(TransferParms.Table.RssiTableID, Diagnostics::TodayAgeStamp());
    EXPECT_EQ(TransferParms.Tune.RssiCalAdj, 0);
    CalibrationTables grid;
    Calibration::CopyTempTableToTables(grid, TestRadSpecs.RssiTempComp);
    EXPECT_EQ(TransferParms.Table.RssiTempTable, grid.RssiTempTable);
    EXPECT_EQ(TransferParms.Table.PwrTable, unit.Table.PwrTable);
    EXPECT_EQ(GlobalWindow<formParmsRdWr>().parmMode, ParmJob::WriteTuneTables);
}

TEST_F(ProgRssi, OnlyTheTemperatureGridWhenTheFirstAnswerIsNo)
{
    formProgRssi& w = OpenIdle();
    const RssiCalPoints before = TestRadSpecs.RssiCalPoints;
    // The index counts from 0, so one more set of four readings finishes the run and brings both
    // questions.
    w.calPoint = 5; // the last level
    boxes.Answer(Platform::MsgResult::No);
    boxes.Answer(Platform::MsgResult::Yes);
    Point(w, {150, 150, 150, 150});
    ASSERT_TRUE(w.JobPending());
    EXPECT_EQ(TestRadSpecs.RssiCalPoints, before);
    // With the first answer No, the RSSI table and its ID go out as the unit holds them, and only
    // the temperature grid is replaced.
    EXPECT_EQ(TransferParms.Table.RssiTable, unit.Table.RssiTable);
    EXPECT_EQ(TransferParms.Table.RssiTableID, unit.Table.RssiTableID);
    CalibrationTables grid;
    Calibration::CopyTempTableToTables(grid, TestRadSpecs.RssiTempComp);
    EXPECT_EQ(TransferParms.Table.RssiTempTable, grid.RssiTempTable);
    EXPECT_TRUE(GlobalWindow<formParmsRdWr>().loaded);
}

TEST_F(ProgRssi, LostRssiReplyStartsThePairAgainWithTheTemperature)
{
    formProgRssi& w = OpenIdle();
    sim.SetReply("GETRawRSSI", "001:nothing");
    w.timerDiagnostics_Timer();
    // Waits until the modem has seen the RSSI request, so that the count taken next is the index
    // of the first command after the time-out.
    ASSERT_TRUE(Pump([&] { return w.stepState == RssiStepRssi && sim.Commands().back() == "GETRawRSSI"; }));
    const std::size_t start = sim.Commands().size();
    w.timerResponse_Timer();
    EXPECT_EQ(w.stepState, RssiStepTemperature);
    EXPECT_EQ(w.retryCount, 1);
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() > start; }));
    EXPECT_EQ(sim.Commands()[start], "GETRawTEMP");
    EXPECT_EQ(mainWindow.counted, 0); // readings are not counted
}

} // namespace
