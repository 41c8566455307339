// A unit given a new serial number by Program Serial Number while a calibration window holds
// its set, through the real main window's menus: the window's save still goes into that unit.
#include "main_window_fixture.h"

#include "calibration/ui/formprogpwr.h"
#include "calibration/ui/formprogsn.h"
#include "foundation/general.h"
#include "foundation/ui/textnum.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "prodtest/ui/formprodtest.h"
#include "radio/calibration.h"

#include <QPushButton>
#include <QTest>

namespace {

class RenumberedUnit : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        ProductionMode = true;
        image = DefaultImage();
        SimModemImage::SetLabUnitIdentity(image.Identity, 10, 2.10);
        SimModemImage::SetLabUnitTables(image);
        image.Dev0.OriginAddress = 1;
        LoadSim(image);
        // The parameter format this program writes.
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                             "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    }

    void TearDown() override { StopMainWindow(); }

    // Runs the read a window started to its end.
    static bool ReadsToItsEnd()
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        if (!Pump([&] { return service.loaded; }))
            return false;
        return Pump([&] { return !service.loaded; }, 15000);
    }

    ModemParmImage image;
};

TEST_F(RenumberedUnit, TheCalibrationSaveGoesIntoTheUnitUnderItsNewNumber)
{
    // The production console, and its power calibration (F8), read unit BCD - 564.
    ASSERT_NO_FATAL_FAILURE(Trigger("menuTestSelect"));
    formProdTest& console = GlobalWindow<formProdTest>();
    ASSERT_TRUE(console.loaded);
    ASSERT_TRUE(ReadsToItsEnd());
    ASSERT_TRUE(Pump([&] { return console.parmsTaken && console.testState == TestConsole::StateIdle; }, 15000));
    console.buttonClose->setFocus();
    QTest::keyClick(console.buttonClose, Qt::Key_F8);
    formProgPwr& power = GlobalWindow<formProgPwr>();
    ASSERT_TRUE(power.loaded);
    ASSERT_TRUE(ReadsToItsEnd());
    ASSERT_TRUE(Pump([&] { return power.parmsTaken && power.stepState == PwrStepIdle && !power.pendingTuneDeck; }));
    EXPECT_EQ(power.modemParms.Identity.serialNumber, General::LettersToUnitId("BCD"));

    // Program Serial Number gives the unit the number 1000.
    ASSERT_NO_FATAL_FAILURE(Trigger("menuTestProgSN"));
    formProgSN& programmer = GlobalWindow<formProgSN>();
    ASSERT_TRUE(programmer.loaded);
    ASSERT_TRUE(ReadsToItsEnd());
    ASSERT_TRUE(Pump([&] { return programmer.stepState == SnStepIdle && programmer.parmsTaken; }));
    programmer.textDecimalID->SetText("1000");
    programmer.buttonInitZoruvur->click();
    ASSERT_TRUE(Pump([&] { return sim.ResetsDone() == 1 && programmer.stepState == SnStepIdle; }, 15000));
    ASSERT_EQ(sim.InitSerialNumber(), 1000);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    // The window still holds the set it read under the old number.
    EXPECT_EQ(power.modemParms.Identity.serialNumber, General::LettersToUnitId("BCD"));

    // The operator goes back to the calibration and clears the power table: it is written.
    power.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return power.IsActiveChild(); }));
    ASSERT_TRUE(Pump([&] { return power.stepState == PwrStepIdle && !power.pendingTuneDeck; }, 15000));
    boxes.Answer(Platform::MsgResult::Yes);
    power.buttonClear->click();
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(job.loaded);
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    EXPECT_EQ(boxes.LastBox().text, "Do you want to Clear (use default) Power Curve Settings?");
    EXPECT_EQ(sim.ResetsDone(), 2);
    ModemParmImage cleared = image;
    Tables::ClearTable(cleared.Table, TableKindPower);
    PtyPair scratch;
    SimModem expected(scratch);
    SimModemImage::LoadDeckTable(expected, cleared);
    EXPECT_EQ(sim.DeckTable(), expected.DeckTable());
}

} // namespace
