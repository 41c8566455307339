// The RSSI temperature compensation chosen from the Engineer menu, its cable reseated between
// two chamber points (DSR falls and rises on the same unit): the window stops measuring, reads
// the unit again before it sends anything to it, keeps the point measured, and its save puts
// both points into the unit.
#include "main_window_fixture.h"

#include "calibration/ui/formtempcomp.h"
#include "paramui/ui/formparmsrdwr.h"
#include "radio/radspecs.h"
#include "sim_modem_image.h"

#include <QPushButton>

#include <cstdio>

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

} // namespace
