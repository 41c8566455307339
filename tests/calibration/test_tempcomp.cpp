// The RSSI temperature compensation against the simulated modem.
#include "calib_fixture.h"

#include "calibration/tempcompgrid.h"
#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formtempcomp.h"
#include "diagnostics/levelconv.h"
#include "radio/calibration.h"
#include "radio/radionames.h"

#include <QLabel>
#include <QPushButton>

#include <cstdio>

namespace {

// Steps the temperature compensation window through its grid of signal levels and chamber
// temperatures, with the simulated modem giving the raw RSSI. OpenIdle opens the window and waits
// until it has read the unit and tuned the deck; Point then records one grid cell and moves on to
// the next. Readings collect in the window's own rssiTempComp and reach TestRadSpecs and
// TransferParms only when the questions at the end are answered with Yes. The tests cover
// finishing, skipping, clearing and cancelling, and check which of these start a write job.
class TempComp : public CalWindowTest {
protected:
    formTempComp& OpenIdle()
    {
        CalibrationWindows::OpenTempComp();
        formTempComp& w = GlobalWindow<formTempComp>();
        EXPECT_TRUE(OpenAndRead(w));
        // The deck tune must be finished too, since the window can be idle while one is still
        // pending.
        EXPECT_TRUE(Pump([&] { return w.stepState == TempStepIdle && !w.pendingTuneDeck; }));
        return w;
    }

    void Point(formTempComp& w, int rssi)
    {
        char reply[40];
        std::snprintf(reply, sizeof reply, "001:Raw_RSSI: %02X", rssi);
        sim.SetReply("GETRawRSSI", reply);
        w.buttonOK_Click();
        // Four ticks make one point. All four get the same reply, so the stored value is the
        // reading itself unless the window raises it. The loop ends early if the window closes.
        for (int i = 0; i < 4 && w.loaded; ++i) {
            w.timerDiagnostics_Timer();
            ASSERT_TRUE(Pump([&] { return !w.loaded || w.stepState == TempStepIdle; }));
        }
    }
};

TEST_F(TempComp, DirectionsAndPointsFollowTheGrid)
{
    formTempComp& w = OpenIdle();
    const RssiTempComp& comp = TestRadSpecs.RssiTempComp;
    const RadSpecsPoint* mid = TunePoint(TestRadSpecs, unit.Tune.RadioType, unit.Tune.RadioRange, 1);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(w.labelProg->text().toStdString(), "Set Signal Generator to");
    // This label carries both the signal level and the frequency, which leaves the level label
    // free for the chamber temperature.
    EXPECT_EQ(w.labelFreq->text().toStdString(),
              Diagnostics::FormatRssiDbm(comp.LevelPoint[0]) + " " + RadioGeneral::FormatMHzUnit(mid->RxFreq));
    EXPECT_EQ(w.labelLevel->text().toStdString(), "Set Temperature Chamber to -30 C.");

    Point(w, 40);
    // The first index is the signal level and the second the temperature, so the points of one
    // temperature run down a column.
    EXPECT_EQ(w.rssiTempComp.Reading[0][0], 40);
    EXPECT_EQ(w.tstLevel, 1);
    EXPECT_EQ(w.labelRssiA2D->text().toStdString(), "40");
    EXPECT_EQ(w.labelTemp->text().toStdString(), "25 C"); // the simulated deck's raw 55 hex
    // 30 is below the 40 stored for level 0, so level 1 is stored as 41, which keeps the readings
    // rising with the level.
    Point(w, 30); // not above the level before: one count above it
    EXPECT_EQ(w.rssiTempComp.Reading[1][0], 41);
    // The window has moved on to level 2 and shows the value already held for that cell.
    EXPECT_EQ(w.labelSavedA2D->text().toStdString(), std::to_string(w.rssiTempComp.Reading[2][0]));

    // Skip to the last level of the first temperature, and on to the next temperature.
    for (int skip = 0; skip < 4; ++skip)
        w.buttonSkip_Click();
    EXPECT_EQ(w.tstLevel, 0);
    EXPECT_EQ(w.tstTemp, 1);
    EXPECT_EQ(w.labelLevel->text().toStdString(), "Set Temperature Chamber to -10 C.");

    // Cancel after points were taken asks first.
    boxes.Answer(Platform::MsgResult::No);
    w.buttonCancel_Click();
    EXPECT_TRUE(w.loaded);
    EXPECT_EQ(boxes.LastBox().text, "Do you want to Cancel and lose the Data Points taken?");
}

TEST_F(TempComp, SkipToEndBuildsStampsAndProgramsTheTable)
{
    formTempComp& w = OpenIdle();
    // Copied before any point is taken, so the expected record is built up separately from what
    // the window saves.
    RadSpecs expected = TestRadSpecs;
    Point(w, 40);
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    // Values the window would not pick itself, so the checks at the end show that programming from
    // here leaves both settings alone.
    dialog.autoReset = false; // left as its last user set it
    dialog.zovaShortID = 99;
    boxes.Answer(Platform::MsgResult::Yes); // build with the points taken
    boxes.Answer(Platform::MsgResult::Yes); // program
    w.buttonSkipToEnd_Click();
    EXPECT_TRUE(w.JobPending()); // the window closes at the end of its job
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, "Do you want to Program the RSSI Temperature Compensation Table?");

    // The point taken, stamped today, sorted with deltas against the modem's RSSI table, and
    // binned into the grid that is programmed.
    expected.RssiTempComp.Reading[0][0] = 40;
    expected.RssiTempComp.TableID = Diagnostics::TodayAgeStamp();
    CalibrationTables tables = unit.Table;
    // The order matters: the first call prepares the points in the record, and the second bins
    // them into the grid.
    Tables::BuildTempCompPoints(tables, expected);
    Tables::BuildRssiTempTable(tables, expected);
    EXPECT_EQ(TestRadSpecs.RssiTempComp, expected.RssiTempComp);
    EXPECT_EQ(TransferParms.Table.RssiTempTable, tables.RssiTempTable);
    EXPECT_EQ(TransferParms.Table.RssiTempTableID, expected.RssiTempComp.TableID);
    // The RSSI table serves only as the reference for the deltas and goes out unchanged.
    EXPECT_EQ(TransferParms.Table.RssiTable, unit.Table.RssiTable);
    EXPECT_TRUE(dialog.loaded);
    EXPECT_EQ(dialog.parmMode, ParmJob::WriteTuneTables);
    EXPECT_FALSE(dialog.autoReset);
    EXPECT_EQ(dialog.zovaShortID, 99);
}

TEST_F(TempComp, SkippingToTheLastPointOffersOnlyTheTestRecord)
{
    formTempComp& w = OpenIdle();
    // Jumps to the last level of the last temperature without taking a point, so a single skip
    // runs off the end of the grid.
    w.tstLevel = 5;
    w.tstTemp = 5;
    const RssiTempComp before = TestRadSpecs.RssiTempComp;
    boxes.Answer(Platform::MsgResult::No);
    w.buttonSkip_Click();
    EXPECT_FALSE(w.loaded);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Do you want to Save RSSI Temp Comp Table to Production Parameters?");
    // After No the record stays as it was and no write job starts, so the window closes at once
    // instead of waiting for one.
    EXPECT_EQ(TestRadSpecs.RssiTempComp, before);
    EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
}

TEST_F(TempComp, ClearProgramsAnEmptyGridWithEveryJobSetting)
{
    formTempComp& w = OpenIdle();
    boxes.Answer(Platform::MsgResult::Yes);
    w.buttonClear_Click();
    EXPECT_TRUE(w.JobPending());
    EXPECT_EQ(TransferParms.Table.RssiTempTableID, 0);
    // An empty grid is 256 zero entries, and its table ID is 0 instead of today's stamp.
    EXPECT_EQ(TransferParms.Table.RssiTempTable, (std::array<std::int16_t, 256>{}));
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    // Unlike programming after Skip to End, which keeps the dialog's earlier settings, clearing
    // ends with automatic reset on and a short ID of 7.
    EXPECT_TRUE(dialog.autoReset);
    EXPECT_EQ(dialog.zovaShortID, 7);
    EXPECT_EQ(dialog.parmMode, ParmJob::WriteTuneTables);
}

TEST_F(TempComp, CancelBeforeAnyPointClosesWithoutAQuestion)
{
    formTempComp& w = OpenIdle();
    // OK only starts the collection; without a tick no reading is stored, so there is nothing to
    // lose and Cancel need not ask.
    w.buttonOK_Click(); // a collection under way is no point yet
    w.buttonCancel_Click();
    EXPECT_FALSE(w.loaded);
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
