// The production test console: test frequencies from the test record and its offsets, the
// frequency pair list, adjustments into the selected tune point, the DAC values editor and
// the saving of the tune settings, and its DDE pair command.
#include "prodtest_fixture.h"

#include "calibration/ui/formprogpwr.h"
#include "calibration/ui/formrxgain.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/textnum.h"
#include "link/swapports.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/parmwindows.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/serialcontrol.h"
#include "radio/calibration.h"
#include "prodtest/ui/formdacvals.h"
#include "prodtest/ui/formprodtest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>

using namespace TestConsole;
using Strings = std::vector<std::string>;

namespace {

class ProdTestTest : public ConsoleTest {
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        TestRadSpecs.RxOffset = 1; // -75 kHz
        TestRadSpecs.TxOffset = 4; // +150 kHz
        TestRadSpecs.RssiThreshold = 30;
    }

    const RadSpecsPoint& Point(int point) const
    {
        return *TunePoint(TestRadSpecs, unit.Tune.RadioType, unit.Tune.RadioRange, point);
    }

    formProdTest& prod = GlobalWindow<formProdTest>();
};

} // namespace

TEST_F(ProdTestTest, TestsTheMidPairOfTheTestRecordWithItsOffsets)
{
    ASSERT_TRUE(OpenInTestMode(prod));
    EXPECT_EQ(prod.comboFreqPair->currentText().toStdString(), "MID");
    EXPECT_EQ(prod.rxFreqOffset, -75000);
    EXPECT_EQ(prod.txFreqOffset, 150000);
    const ChannelRadioParms& r = prod.radioParms;
    EXPECT_EQ(r.RxFreq, Point(1).RxFreq - 75000);
    EXPECT_EQ(r.TxFreq, Point(1).TxFreq + 150000);
    // Every DAC setting comes from the Mid tune point; nothing is interpolated.
    EXPECT_EQ(r.FrontSet, 50);
    EXPECT_EQ(r.ModSet, 80);
    EXPECT_EQ(r.PwrSet, 110);
    EXPECT_EQ(r.RssiThresh, 30); // the test record's threshold
    EXPECT_EQ(prod.labelDevAdj->text().toStdString(), std::to_string(r.DevAdj));
    const std::size_t start = IndexOf("DEV00SET 019:000");
    EXPECT_EQ(HeadsFrom(start), (Strings{"DEV00SET 019:000", "DEV00SET 031:000", "ONTP", "TXOFF",
                                         "TJDECK00SET 00:", "TJDECK00SET 01:"}));
}

// Counts the ":Ok" frames the link hands on, after the console subscribed before it.
struct OkCounter final : CommSubscriber {
    int oks = 0;
    void RxQspData(std::int16_t index) override
    {
        const QspRxEntry* entry = FindQspRxEntry(index);
        oks += entry != nullptr && CommandRetryRule::IsOkReply(*entry) ? 1 : 0;
    }
};

TEST_F(ProdTestTest, UnitThatHearsOnlyTheFourthSendOfATestSettingIsBelievedAndPolled)
{
    // The program's time moves only when the test says so.
    Platform::TestClock clock(Platform::SecondsSinceMidnight());
    const Platform::ScopedClock useClock(clock);
    sim.SetHearOnlySend("DEV00SET 019:000", 4);
    DetachTimers(prod);
    prod.Show();
    ASSERT_TRUE(RunParameterRead());
    OkCounter counter;
    ComGen::PrimaryComm().RegisterForQspData(&counter, false);
    const auto sends = [this](const std::string& command) {
        return std::count(sim.Commands().begin(), sim.Commands().end(), command);
    };
    ASSERT_TRUE(Pump([&] { return sends("DEV00SET 019:000") == 1; }));
    for (int send = 2; send <= 4; ++send) {
        prod.timerResponse_Timer();
        ASSERT_TRUE(Pump([&] { return sends("DEV00SET 019:000") == send; })) << send;
    }

    // The fourth send's ":Ok" is taken: test mode goes on with the next setting. That ":Ok"
    // may have been the third send's, late, with the fourth's still to come: the next setting
    // waits for the line until a response interval has passed since the fourth send, and its
    // own ":Ok" then answers it. It goes out once.
    ASSERT_TRUE(Pump([&] { return counter.oks == 1; }));
    Pump([] { return false; }, 200);
    EXPECT_EQ(sends("DEV00SET 031:000"), 0);
    EXPECT_EQ(prod.testState, StateTestModeParms);
    clock.Advance(CommandRetryRule::StandardInterval / 1000.0);
    ASSERT_TRUE(Pump([&] {
        return IndexOf("TJDECK00SET 01:") != std::string::npos && prod.testState == StateIdle;
    }));
    EXPECT_EQ(sends("DEV00SET 031:000"), 1);
    EXPECT_TRUE(boxes.Boxes().empty());

    // Polling goes on.
    const std::size_t from = sim.Commands().size();
    prod.timerDiagnostics_Timer();
    ASSERT_TRUE(WaitIdle(prod));
    EXPECT_EQ(CommandsFrom(from), (Strings{"DIAG"}));
    EXPECT_EQ(prod.labelTemperature->text().toStdString(), "25 C");
    EXPECT_TRUE(boxes.Boxes().empty());
    ComGen::PrimaryComm().DeRegisterForAll(&counter);
}

TEST_F(ProdTestTest, PairListSkipsItsBlanksAndKeepsTheSettingsOfThePointLeft)
{
    ASSERT_TRUE(OpenInTestMode(prod));
    prod.radioParms.FrontSet = 99;
    prod.radioParms.PwrSet = 98;
    std::size_t from = sim.Commands().size();
    prod.comboFreqPair->setCurrentIndex(0); // the blank above "LOW": on to "HIGH"
    EXPECT_EQ(prod.comboFreqPair->currentText().toStdString(), "HIGH");
    EXPECT_EQ(prod.freqPair, 2);
    EXPECT_EQ(prod.radioParms.FrontAdj[1], 99);
    EXPECT_EQ(prod.radioParms.PwrAdj[1], 98);
    ASSERT_TRUE(WaitIdle(prod));
    EXPECT_EQ(HeadsFrom(from), (Strings{"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:"}));
    EXPECT_EQ(prod.radioParms.FrontSet, 60);
    EXPECT_EQ(prod.radioParms.RxFreq, Point(2).RxFreq - 75000);

    prod.comboFreqPair->setCurrentIndex(4); // the blank below "HIGH": on to "LOW"
    EXPECT_EQ(prod.comboFreqPair->currentText().toStdString(), "LOW");
    ASSERT_TRUE(WaitIdle(prod));

    // An offset that does not belong to the side in use is kept for the next apply.
    from = sim.Commands().size();
    prod.comboTxOffset->setCurrentIndex(0);
    EXPECT_EQ(prod.txFreqOffset, 0);
    EXPECT_EQ(prod.testState, StateIdle);
    EXPECT_EQ(sim.Commands().size(), from);
}

// The tune pair changes while the console waits for a reply, and F10 comes before that reply:
// the pair shown has its own settings in use at once, and the save writes every point as the
// unit held it (front end, modulation, power and, with the SA7026 synthesizer, the FC value).
TEST_F(ProdTestTest, PairChosenWhileAReplyIsOutHasItsOwnSettingsForF10)
{
    // The parameter format this program writes.
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    TestRadSpecs.Sa7026Synthesizer = true;
    unit.Tune.RxMod8 = {11, 12, 13};
    unit.Tune.RxMod5 = {14, 15, 16};
    unit.Tune.TxMod8 = {17, 18, 19};
    unit.Tune.TxMod5 = {20, 21, 22};
    LoadSim(unit);
    ASSERT_TRUE(OpenInTestMode(prod));
    ASSERT_TRUE(prod.optionSa7026Synth->isChecked());
    const std::int16_t midFc = prod.radioParms.RxFcSet;
    ASSERT_TRUE(midFc == 12 || midFc == 15) << midFc;

    // The carrier threshold's apply sends "TXOFF", which the unit leaves unanswered.
    const int ignored = sim.FramesIgnored();
    sim.SetSilentFrom("TXOFF");
    prod.scrollRssiThreshold->setValue(prod.scrollRssiThreshold->value() + 1);
    ASSERT_TRUE(Pump([&] { return prod.testState == StateApplyTxOff && sim.FramesIgnored() > ignored; }));
    prod.comboFreqPair->setCurrentIndex(3); // HIGH: its apply waits for that reply
    ASSERT_EQ(prod.freqPair, 2);
    EXPECT_TRUE(prod.pendingApplyFreqs);
    EXPECT_EQ(prod.labelFrontEndAdj->text().toStdString(), "60");
    EXPECT_EQ(prod.labelModAdj->text().toStdString(), "90");
    EXPECT_EQ(prod.labelPwrAdj->text().toStdString(), "120");
    EXPECT_EQ(prod.labelCnFcAdj->text().toStdString(), std::to_string(midFc + 1));
    EXPECT_EQ(prod.textRxFreq->Value(), Point(2).RxFreq - 75000);

    sim.SetSilent(false);
    ASSERT_TRUE(SaveTuneSettingsToItsEnd(prod));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    ExpectTuneHeld(unit.Tune);
}

TEST_F(ProdTestTest, AdjustmentsChangeOnlyTheSelectedTunePoint)
{
    ASSERT_TRUE(OpenInTestMode(prod));
    int key = KeyCodes::KeyPageUp;
    prod.Form_KeyDown(key, 0);
    EXPECT_EQ(prod.radioParms.PwrAdj, (std::array<std::int16_t, 3>{100, 111, 120}));
    ASSERT_TRUE(WaitIdle(prod));
    EXPECT_EQ(prod.radioParms.PwrSet, 111);

    // Mod flatness: the tune point's value, then the block and its word.
    prod.optionAdjSelect[2]->setChecked(true);
    const std::size_t from = sim.Commands().size();
    key = KeyCodes::KeyPageDown;
    prod.Form_KeyDown(key, KeyCodes::CtrlMask);
    EXPECT_EQ(prod.radioParms.ModAdj[1], 70);
    ASSERT_TRUE(WaitIdle(prod));
    EXPECT_EQ(HeadsFrom(from), (Strings{"DECK00SET 01:", "ADJUSTFLAT"}));

    // F3, and an F-key with a modifier, are not this console's.
    key = KeyCodes::KeyF1 + 2;
    prod.Form_KeyDown(key, 0);
    EXPECT_EQ(key, KeyCodes::KeyF1 + 2);
    key = KeyCodes::KeyF5;
    prod.Form_KeyDown(key, KeyCodes::AltMask);
    EXPECT_EQ(key, KeyCodes::KeyF5);
    EXPECT_FALSE(prod.transmitting);
}

TEST_F(ProdTestTest, FunctionKeysOpenTheDacValuesEditorAndTheCalibrations)
{
    ASSERT_TRUE(OpenInTestMode(prod));
    int key = KeyCodes::KeyF1 + 1;
    prod.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(DacValues.Pwr, (std::array<std::int16_t, 3>{100, 110, 120}));
    EXPECT_EQ(DacValues.Front, (std::array<std::int16_t, 3>{40, 50, 60}));
    EXPECT_TRUE(GlobalWindow<formDacVals>().loaded);

    // F4 starts the receive-gain adjustment with this console's offsets and level.
    TestRadSpecs.RxGainVpp = 1.5F;
    key = KeyCodes::KeyF1 + 3;
    prod.Form_KeyDown(key, 0);
    const formRxGain& rxGain = GlobalWindow<formRxGain>();
    EXPECT_TRUE(rxGain.loaded);
    EXPECT_EQ(rxGain.rxFreqOffset, -75000);
    EXPECT_EQ(rxGain.txFreqOffset, 150000);
    EXPECT_FLOAT_EQ(rxGain.autoRxGainVpp, 1.5F);
}

TEST_F(ProdTestTest, F10SavesTheTuneSettingsThroughTheJobDialogUnlessItIsOpen)
{
    ASSERT_TRUE(OpenInTestMode(prod));
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    QObject::disconnect(job.timerAutoStart, &QTimer::timeout, nullptr, nullptr);
    QObject::disconnect(job.timerResponse, &QTimer::timeout, nullptr, nullptr);
    prod.radioParms.FrontSet = 77; // the setting in use goes into the Mid point
    int key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(job.loaded);
    EXPECT_EQ(job.parmMode, ParmJob::WriteTuneSettings);
    EXPECT_TRUE(job.autoStart);
    EXPECT_TRUE(job.autoReset);
    EXPECT_FALSE(job.check4ParmChanges);
    EXPECT_EQ(job.dstID, 0);
    EXPECT_EQ(prod.radioParms.FrontAdj[1], 77);
    EXPECT_EQ(TransferParms.Tune.FrontAdj[1], 77);
    EXPECT_EQ(TransferParms.Dev0.TxTimeout, 30); // the modem's own, not test mode's

    const ModemParmImage transfer = TransferParms;
    key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Must close " + job.Caption() + " before performing this operation.");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
    EXPECT_EQ(TransferParms, transfer);
}

// How the console comes to face a unit it has not read: F9 on the unit on the cable, or the
// cable coming back (DSR low, then high) on another one; either way that unit does not answer
// the read that follows.
enum class NewUnit { ReadAgain, CableBack };

class ProdTestUnreadUnit : public ProdTestTest, public ::testing::WithParamInterface<NewUnit> {
protected:
    // The transmitter time-out held by the unit on the cable.
    int TxTimeoutHeld()
    {
        const auto& dev0 = sim.DeviceList(0);
        const auto pair = std::find_if(dev0.begin(), dev0.end(), [](const auto& p) { return p.first == 31; });
        return pair == dev0.end() ? -1 : pair->second;
    }
};

TEST_P(ProdTestUnreadUnit, F10RefusesUntilTheUnitIsReadAndThenWritesThatUnitsOwnSet)
{
    ASSERT_TRUE(OpenInTestMode(prod));
    ModemParmImage other = UnitImage();
    other.Dev0.TxTimeout = 45;
    LoadSim(other);
    // The parameter format this program writes.
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    sim.SetSilent(true);
    if (GetParam() == NewUnit::ReadAgain) {
        int key = KeyCodes::KeyF9;
        prod.Form_KeyDown(key, 0);
    } else {
        bool dsr = false;
        prod.RxDsrChange(dsr);
        dsr = true;
        prod.RxDsrChange(dsr);
        // Back before the read: the set held is the unit's that was unplugged.
        int key = KeyCodes::KeyF10;
        prod.Form_KeyDown(key, 0);
        ASSERT_EQ(boxes.Boxes().size(), 1U);
        EXPECT_EQ(boxes.LastBox().text, "The Modem's Parameters have not been read!");
        EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
        boxes.Clear();
        // The console waits a few ticks for the unit to start, then reads it.
        for (int tick = 0; tick <= 5; ++tick)
            prod.timerResponse_Timer();
    }
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    service.timerAutoStart_Timer();
    for (int tick = 0; tick < 20 && service.loaded; ++tick)
        service.timerResponse_Timer();
    ASSERT_FALSE(service.loaded);
    ASSERT_EQ(boxes.Boxes().size(), 1U);

    // The set in the console is the unit tested before: F10 does not write it.
    sim.SetSilent(false);
    const ModemParmImage transfer = TransferParms;
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    int key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    ASSERT_EQ(boxes.Boxes().size(), 2U);
    EXPECT_EQ(boxes.LastBox().text, "The Modem's Parameters have not been read!");
    EXPECT_FALSE(job.loaded);
    EXPECT_EQ(TransferParms, transfer);

    // Once read, F10 programs the unit with its own set: its values stay.
    key = KeyCodes::KeyF9;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(WaitIdle(prod));
    key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(job.loaded);
    EXPECT_EQ(TransferParms.Dev0.TxTimeout, 45);
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
    EXPECT_EQ(boxes.Boxes().size(), 2U);
    EXPECT_EQ(sim.ResetsDone(), 1);
    EXPECT_EQ(TxTimeoutHeld(), 45);
}

INSTANTIATE_TEST_SUITE_P(NewUnits, ProdTestUnreadUnit,
                         ::testing::Values(NewUnit::ReadAgain, NewUnit::CableBack),
                         [](const ::testing::TestParamInfo<NewUnit>& info) {
                             return std::string(info.param == NewUnit::ReadAgain ? "ReadAgain" : "CableBack");
                         });

// Settings adjusted and not saved when DSR falls and rises: the console reads the unit again and
// its own values take their place. The operator is told so once, at that read, however he came
// to it: F10 pressed before the read (refused: "not been read"), or F2 and the DAC values editor,
// behind which nothing is read, closed by Cancel or by OK with a value entered. From then on
// F10 saves what the console shows: the unit's values, with the steps made after the read.
enum class StepsThenBlip { F10Straight, F2Cancel, F2Ok };

struct StepsBlipCase {
    StepsThenBlip path;
    bool stepsAfterRead; // Power and Front-End stepped after the read, then F10
};

std::ostream& operator<<(std::ostream& out, const StepsBlipCase& c)
{
    const char* path = c.path == StepsThenBlip::F10Straight ? "F10Straight"
                       : c.path == StepsThenBlip::F2Cancel  ? "F2Cancel"
                                                            : "F2Ok";
    return out << path << (c.stepsAfterRead ? "ThenSteps" : "");
}

class ProdTestStepsAcrossABlip : public ProdTestTest, public ::testing::WithParamInterface<StepsBlipCase> {};

TEST_P(ProdTestStepsAcrossABlip, TheReadSaysTheStepsWereReplacedAndF10SavesWhatIsShown)
{
    const StepsBlipCase c = GetParam();
    // The parameter format this program writes.
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    ASSERT_TRUE(OpenInTestMode(prod));
    int key = KeyCodes::KeyPageUp;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(WaitIdle(prod));
    ASSERT_EQ(prod.radioParms.PwrAdj[1], 111);
    ASSERT_TRUE(SetDsr(false));
    ASSERT_TRUE(SetDsr(true));
    boxes.Clear();
    const ModemParmImage transfer = TransferParms;
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();

    if (c.path == StepsThenBlip::F10Straight) {
        key = KeyCodes::KeyF10;
        prod.Form_KeyDown(key, 0);
        EXPECT_EQ(key, 0);
        ASSERT_EQ(boxes.Boxes().size(), 1U);
        EXPECT_EQ(boxes.LastBox().text, "The Modem's Parameters have not been read!");
        EXPECT_FALSE(job.loaded);
        EXPECT_EQ(TransferParms, transfer);
    } else {
        key = KeyCodes::KeyF1 + 1; // F2
        prod.Form_KeyDown(key, 0);
        formDacVals& editor = GlobalWindow<formDacVals>();
        ASSERT_TRUE(editor.loaded);
        ASSERT_TRUE(Pump([&] { return editor.IsActiveChild(); }));
        // Nothing is read behind the editor.
        for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks; ++tick)
            prod.timerResponse_Timer();
        EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().loaded);
        if (c.path == StepsThenBlip::F2Ok) {
            editor.textFrontAdj[1]->SetText("66");
            editor.buttonOK_Click();
        } else {
            editor.buttonCancel_Click();
        }
        ASSERT_FALSE(editor.loaded);
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
        prod.SetFocusToWindow();
        ASSERT_TRUE(Pump([&] { return prod.IsActiveChild(); }));
    }
    // The console in front waits a few ticks for the unit to start, then reads it: the read
    // says, once, that the steps were replaced.
    boxes.Clear();
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !GlobalWindow<formParmsGetCurrent>().loaded; ++tick)
        prod.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return prod.parmsTaken && prod.testState == StateIdle && !boxes.Boxes().empty(); }));
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, formProdTest::StepsNotSavedMessage);
    EXPECT_EQ(prod.radioParms.PwrAdj[1], 110);
    EXPECT_EQ(prod.radioParms.FrontAdj[1], 50);
    EXPECT_EQ(prod.labelPwrAdj->text().toStdString(), "110");

    RadioTuneParms expected = unit.Tune;
    if (c.stepsAfterRead) {
        // Power Adj 110 up to 112, Front-End Adj 50 up to 51: the console shows them.
        for (int step = 0; step < 2; ++step) {
            key = KeyCodes::KeyPageUp;
            prod.Form_KeyDown(key, 0);
            ASSERT_TRUE(WaitIdle(prod));
        }
        prod.optionAdjSelect[adjFrontEnd]->setChecked(true);
        key = KeyCodes::KeyPageUp;
        prod.Form_KeyDown(key, 0);
        ASSERT_TRUE(WaitIdle(prod));
        EXPECT_EQ(prod.labelPwrAdj->text().toStdString(), "112");
        EXPECT_EQ(prod.labelFrontEndAdj->text().toStdString(), "51");
        expected.PwrAdj[1] = 112;
        expected.FrontAdj[1] = 51;
    }
    // F10 saves what the console shows, and says nothing.
    boxes.Clear();
    ASSERT_TRUE(SaveTuneSettingsToItsEnd(prod));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    ExpectTuneHeld(expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, ProdTestStepsAcrossABlip,
                         ::testing::Values(StepsBlipCase{StepsThenBlip::F10Straight, false},
                                           StepsBlipCase{StepsThenBlip::F10Straight, true},
                                           StepsBlipCase{StepsThenBlip::F2Cancel, false},
                                           StepsBlipCase{StepsThenBlip::F2Ok, true}),
                         [](const ::testing::TestParamInfo<StepsBlipCase>& info) {
                             std::ostringstream name;
                             name << info.param;
                             return name.str();
                         });

// F10's job cancelled before it wrote anything saved none of the steps it carried: the read after
// a line event that replaces them says so, and the unit still holds its own values.
TEST_F(ProdTestTest, StepsOfACancelledSaveAreReportedAtTheReadAfterABlip)
{
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    ASSERT_TRUE(OpenInTestMode(prod));
    int key = KeyCodes::KeyPageUp;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(WaitIdle(prod));
    ASSERT_EQ(prod.radioParms.PwrAdj[1], 111);
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    QObject::disconnect(job.timerAutoStart, &QTimer::timeout, nullptr, nullptr);
    key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(job.loaded);
    job.buttonCancel_Click();
    ASSERT_TRUE(Pump([&] { return !job.loaded && prod.testState == StateIdle; }));
    boxes.Clear();

    ASSERT_TRUE(SetDsr(false));
    ASSERT_TRUE(SetDsr(true));
    ASSERT_TRUE(ReadAfterReturn(prod));
    ASSERT_TRUE(Pump([&] { return prod.parmsTaken && prod.testState == StateIdle && !boxes.Boxes().empty(); }));
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, formProdTest::StepsNotSavedMessage);
    ExpectTuneHeld(unit.Tune);
}

// How F10's job ends, Power stepped 110 to 111 on Mid: every write and save acknowledged and the
// restart after the reset not seen (its frame lost with the unit on the cable; the unit pulled
// after acknowledging the reset, or when the reset went out, and back before the job gave up),
// no reply to the tune write, or the deck's save sent and not acknowledged. Then the cable blips
// (unless the unit was pulled in the job) and the console reads the unit: the save the unit
// acknowledged counts, and the read says only what is known of the steps.
enum class SaveEnd { RestartFrameLost, PulledAfterResetAck, PulledAtReset, NoReplyToTune, DeckSaveUnanswered };

struct SaveEndCase {
    const char* name;
    SaveEnd end;
    const char* jobBox;     // the job's own word at its end
    const char* readWord;   // the console's word at the read after the blip; nullptr: none
    std::int16_t powerHeld; // Mid Power Adj the unit holds after it all
};

class ProdTestSaveEnds : public ProdTestTest, public ::testing::WithParamInterface<SaveEndCase> {};

TEST_P(ProdTestSaveEnds, TheReadAfterABlipSaysOnlyWhatTheUnitAcknowledged)
{
    const SaveEndCase c = GetParam();
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    ASSERT_TRUE(OpenInTestMode(prod));
    int key = KeyCodes::KeyPageUp;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(WaitIdle(prod));
    ASSERT_EQ(prod.radioParms.PwrAdj[1], 111);

    // The job's time-outs are the test's to call.
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    QObject::disconnect(job.timerResponse, &QTimer::timeout, nullptr, nullptr);
    switch (c.end) {
    case SaveEnd::RestartFrameLost:
    case SaveEnd::PulledAfterResetAck: sim.SetResetAnswers(false, false); break;
    case SaveEnd::PulledAtReset: sim.SetSilentFrom("XSTATIONRESET"); break;
    case SaveEnd::NoReplyToTune: sim.SetSilentFrom("DECK00NOVSET 00:"); break;
    case SaveEnd::DeckSaveUnanswered: sim.SetSilentFrom("DECK00NOVSAVE"); break;
    }
    const std::size_t from = sim.Commands().size();
    boxes.Clear();
    key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(job.loaded);

    // The job reaches the step where the unit stops answering: then its time-outs run out.
    const auto heard = [&](const char* head) {
        const auto commands = CommandsFrom(from);
        return std::any_of(commands.begin(), commands.end(),
                           [head](const std::string& command) { return command.rfind(head, 0) == 0; });
    };
    switch (c.end) {
    case SaveEnd::RestartFrameLost:
    case SaveEnd::PulledAfterResetAck:
        ASSERT_TRUE(Pump([&] { return job.state() == formParmsRdWr::StateWaitRestart; }, 15000));
        break;
    case SaveEnd::PulledAtReset:
        ASSERT_TRUE(Pump([&] { return heard("XSTATIONRESET") && job.state() == formParmsRdWr::StateResetSent; }, 15000));
        break;
    case SaveEnd::NoReplyToTune:
        ASSERT_TRUE(Pump([&] { return heard("DECK00NOVSET 00:") && job.state() == formParmsRdWr::StateTune; }, 15000));
        break;
    case SaveEnd::DeckSaveUnanswered:
        ASSERT_TRUE(Pump([&] { return heard("DECK00NOVSAVE") && job.state() == formParmsRdWr::StateDeckSave; }, 15000));
        break;
    }
    const bool pulledInJob = c.end == SaveEnd::PulledAfterResetAck || c.end == SaveEnd::PulledAtReset;
    // Pulled, and back before the job has given up waiting: its restart is not seen.
    if (pulledInJob) {
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(SetDsr(true));
    }
    for (int tick = 0; tick < 200 && job.loaded; ++tick)
        job.timerResponse_Timer();
    ASSERT_FALSE(job.loaded);
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, c.jobBox);
    // The unit has heard every send of the job before it answers again.
    ASSERT_TRUE(SentHeard());
    sim.SetSilent(false);

    // The cable blips under the unit (unless it was pulled in the job), and the console reads it.
    boxes.Clear();
    if (!pulledInJob) {
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(SetDsr(true));
    }
    ASSERT_TRUE(ReadAfterReturn(prod));
    ASSERT_TRUE(Pump([&] { return prod.parmsTaken && prod.testState == StateIdle; }));
    QCoreApplication::processEvents();
    if (c.readWord == nullptr) {
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    } else {
        ASSERT_EQ(boxes.Boxes().size(), 1U);
        EXPECT_EQ(boxes.LastBox().text, c.readWord);
    }
    RadioTuneParms expected = unit.Tune;
    expected.PwrAdj[1] = c.powerHeld;
    ExpectTuneHeld(expected);
    EXPECT_EQ(prod.radioParms.PwrAdj[1], c.powerHeld);
    EXPECT_EQ(prod.labelPwrAdj->text().toStdString(), std::to_string(c.powerHeld));

    // Nothing more is said at a later read after a line event.
    boxes.Clear();
    ASSERT_TRUE(SetDsr(false));
    ASSERT_TRUE(SetDsr(true));
    ASSERT_TRUE(ReadAfterReturn(prod));
    ASSERT_TRUE(Pump([&] { return prod.parmsTaken && prod.testState == StateIdle; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ProdTestSaveEnds,
    ::testing::Values(
        SaveEndCase{"RestartFrameLost", SaveEnd::RestartFrameLost, "Unit not responding to Program Complete!", nullptr, 111},
        SaveEndCase{"PulledAfterResetAck", SaveEnd::PulledAfterResetAck, "Unit not responding to Program Complete!", nullptr, 111},
        SaveEndCase{"PulledAtReset", SaveEnd::PulledAtReset, "Unit not responding to Zoruvur Reset!", nullptr, 111},
        SaveEndCase{"NoReplyToTune", SaveEnd::NoReplyToTune, "Unit not responding to Program Tune!",
                    formProdTest::StepsNotSavedMessage, 110},
        SaveEndCase{"DeckSaveUnanswered", SaveEnd::DeckSaveUnanswered, "Unit not responding to Deck Save!",
                    formProdTest::StepsSaveNotKnownMessage, 111}),
    [](const ::testing::TestParamInfo<SaveEndCase>& info) { return std::string(info.param.name); });

// A read the operator asks for (F9) replaces the steps without a word, as he asked; the read
// after a later line event has nothing of them to report.
TEST_F(ProdTestTest, F9ReplacesTheStepsWithoutAWord)
{
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    ASSERT_TRUE(OpenInTestMode(prod));
    int key = KeyCodes::KeyPageUp;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(WaitIdle(prod));
    ASSERT_EQ(prod.radioParms.PwrAdj[1], 111);
    key = KeyCodes::KeyF9;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return prod.parmsTaken && prod.testState == StateIdle; }));
    EXPECT_EQ(prod.radioParms.PwrAdj[1], 110);
    ASSERT_TRUE(SetDsr(false));
    ASSERT_TRUE(SetDsr(true));
    ASSERT_TRUE(ReadAfterReturn(prod));
    ASSERT_TRUE(Pump([&] { return prod.parmsTaken && prod.testState == StateIdle; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// The cable moves from the unit tested to another one, with no DSR change to tell it: the
// serial device goes away and another unit appears at the same path, or the Primary link
// changes to the port where the other unit is.
enum class CableMove { NewUnitOnPath, OtherPort };

// Units behind device paths of their own, so that the cable can move between them.
class ProdTestPluggedUnits : public ProdTestTest {
protected:
    // A unit behind a device path of its own, so that it can go away and another come there.
    struct PluggedUnit {
        std::string path;
        std::unique_ptr<PtyPair> device;
        std::unique_ptr<SimModem> modem;
    };

    void SetUp() override
    {
        ProdTestTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Plug(unitA, Path("com1-device"), unit));
        ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com1", unitA.path, ini));
        classComm& link = ComGen::PrimaryComm();
        link.CloseCommPort();
        ASSERT_TRUE(link.OpenCommPort(true));
        other = UnitImage();
        other.Dev0.TxTimeout = 45;
        other.Tune.PwrAdj = {101, 111, 121};
    }

    void TearDown() override
    {
        ProdTestTest::TearDown();
        Unplug(unitA);
        Unplug(unitB);
    }

    void Plug(PluggedUnit& u, const std::string& path, const ModemParmImage& image)
    {
        u.path = path;
        u.device = std::make_unique<PtyPair>();
        ASSERT_TRUE(u.device->Ok());
        std::remove(path.c_str());
        ASSERT_EQ(::symlink(u.device->SlavePath().c_str(), path.c_str()), 0);
        u.modem = std::make_unique<SimModem>(*u.device);
        SimModemImage::LoadDeviceLists(*u.modem, image);
        u.modem->SetReply("DECK00NOVPARD", DeckReply(image, 1));
        // The parameter format this program writes.
        u.modem->SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                                  "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    }

    // The path goes with the device: pseudo-terminal numbers are shared by every process, and
    // a path left leading to a closed one could lead to another process's terminal.
    static void Unplug(PluggedUnit& u)
    {
        if (!u.path.empty())
            std::remove(u.path.c_str());
        u.modem.reset();
        u.device.reset();
    }

    // Shows the console on the unit and lets it read the unit and enter test mode.
    bool OpenInTestModeOn(SimModem& modem)
    {
        DetachTimers(prod);
        prod.Show();
        if (!RunParameterRead())
            return false;
        return Pump([&] {
            const auto& commands = modem.Commands();
            return std::any_of(commands.begin(), commands.end(),
                               [](const std::string& c) { return Head(c) == "TJDECK00SET 01:"; }) &&
                   prod.testState == StateIdle;
        });
    }

    // F10, refused: the box says why and nothing is written.
    void ExpectF10Refused()
    {
        boxes.Clear();
        const ModemParmImage transfer = TransferParms;
        int key = KeyCodes::KeyF10;
        prod.Form_KeyDown(key, 0);
        ASSERT_EQ(boxes.Boxes().size(), 1U);
        EXPECT_EQ(boxes.LastBox().text, "The Modem's Parameters have not been read!");
        EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
        EXPECT_EQ(TransferParms, transfer);
        boxes.Clear();
    }

    static int TxTimeoutHeld(SimModem& modem)
    {
        const auto& dev0 = modem.DeviceList(0);
        const auto pair = std::find_if(dev0.begin(), dev0.end(), [](const auto& p) { return p.first == 31; });
        return pair == dev0.end() ? -1 : pair->second;
    }

    PluggedUnit unitA;
    PluggedUnit unitB;
    ModemParmImage other;
};

class ProdTestMovedCable : public ProdTestPluggedUnits, public ::testing::WithParamInterface<CableMove> {};

TEST_P(ProdTestMovedCable, F10RefusesUntilTheOtherUnitIsReadAndThenWritesItsOwnSet)
{
    ASSERT_TRUE(OpenInTestModeOn(*unitA.modem));
    classComm& link = ComGen::PrimaryComm();
    if (GetParam() == CableMove::NewUnitOnPath) {
        Unplug(unitA);
        ASSERT_TRUE(Pump([&] { return !link.GetCommPortOpen(); }));
        // The set held is the unplugged unit's.
        ASSERT_NO_FATAL_FAILURE(ExpectF10Refused());
        ASSERT_NO_FATAL_FAILURE(Plug(unitB, Path("com1-device"), other));
        // The console polls nothing while its unit is away; the link finds the device at the
        // path by itself.
        prod.timerDiagnostics_Timer();
    } else {
        ASSERT_NO_FATAL_FAILURE(Plug(unitB, Path("com2-device"), other));
        ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com2", unitB.path, ini));
        ComGen::SecondaryComm().InitCommCtrl(Platform::CreateRealSerialControl(ini), 1, 2, nullptr);
        ComGen::SwapCommPorts();
        ASSERT_EQ(link.portNumber, 2);
    }
    // The console reads the unit there at once, as soon as the link has it.
    ASSERT_TRUE(Pump([&] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
    ASSERT_TRUE(link.GetCommPortOpen());
    ASSERT_NO_FATAL_FAILURE(ExpectF10Refused());
    for (const std::string& command : unitB.modem->Commands())
        EXPECT_EQ(command.find("SET"), std::string::npos) << command;

    // The console reads the unit and tests it.
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(WaitIdle(prod));
    EXPECT_EQ(prod.modemParms.Dev0.TxTimeout, 45);
    EXPECT_EQ(prod.radioParms.PwrAdj, (std::array<std::int16_t, 3>{101, 111, 121}));

    // F10 now writes that unit's own set into it.
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    int key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(job.loaded);
    EXPECT_EQ(TransferParms.Dev0.TxTimeout, 45);
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(unitB.modem->ResetsDone(), 1);
    EXPECT_EQ(TxTimeoutHeld(*unitB.modem), 45);
}

INSTANTIATE_TEST_SUITE_P(CableMoves, ProdTestMovedCable,
                         ::testing::Values(CableMove::NewUnitOnPath, CableMove::OtherPort),
                         [](const ::testing::TestParamInfo<CableMove>& info) {
                             return std::string(info.param == CableMove::NewUnitOnPath ? "NewUnitOnPath"
                                                                                       : "OtherPort");
                         });

// Another unit answers on the same device between two polls of the console: no line event
// and no device change tells the console.
class ProdTestUnitOnTheSameDevice : public ProdTestPluggedUnits {};

TEST_F(ProdTestUnitOnTheSameDevice, F10WritesNothingIntoAnotherUnitThanTheOneItRead)
{
    ASSERT_TRUE(OpenInTestModeOn(*unitA.modem));
    SimModem& modem = *unitA.modem;
    modem.SetSerialLetters("BCE");
    SimModemImage::LoadDeviceLists(modem, other);
    const auto lists = SimModemImage::DeviceLists(other);
    const std::size_t moved = modem.Commands().size();
    boxes.Clear();

    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    int key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(job.loaded);
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));

    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text.rfind("The Modem on the cable (Serial Number BCE - ", 0), 0U)
        << boxes.LastBox().text;
    for (int device = 0; device <= 2; ++device)
        EXPECT_EQ(modem.DeviceList(device), lists.at(device)) << "device " << device;
    EXPECT_EQ(TxTimeoutHeld(modem), 45);
    EXPECT_EQ(modem.ResetsDone(), 0);
    for (std::size_t i = moved; i < modem.Commands().size(); ++i) {
        const std::string& command = modem.Commands()[i];
        EXPECT_EQ(command.find("NOVSET"), std::string::npos) << command;
        EXPECT_EQ(command.find("SAVE"), std::string::npos) << command;
    }
}

// After F10 was refused for another unit on the cable, the console forgets the set it held
// and reads the unit there before it sends it anything: no test settings, no keying.
TEST_F(ProdTestUnitOnTheSameDevice, AfterARefusedF10TheConsoleReadsTheUnitOnTheCableFirst)
{
    ASSERT_TRUE(OpenInTestModeOn(*unitA.modem));
    SimModem& modem = *unitA.modem;
    int key = KeyCodes::KeyF5;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return modem.Keyed() && prod.testState == StateIdle; }));
    modem.SetSerialLetters("BCE");
    SimModemImage::LoadDeviceLists(modem, other);
    modem.SetReply("DECK00NOVPARD", DeckReply(other, 1));
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(job.loaded);
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    const std::size_t refused = modem.Commands().size();

    // The set is gone, and the unit on the cable is read at once: it has just answered the
    // job, and no line event is to be waited for. What the operator asks meanwhile waits for
    // the read, or is refused with its reason.
    EXPECT_FALSE(prod.parmsTaken);
    prod.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return prod.IsActiveChild(); }));
    ASSERT_TRUE(Pump([] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
    EXPECT_EQ(prod.testState, StateReadingParms);
    const ChannelRadioParms before = prod.radioParms;
    for (int adjust : {KeyCodes::KeyPageUp, KeyCodes::KeyPageDown}) {
        key = adjust;
        prod.Form_KeyDown(key, 0);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(boxes.LastBox().text, "The Modem's Parameters have not been read!");
    }
    EXPECT_EQ(boxes.Boxes().size(), 3U);
    EXPECT_EQ(prod.radioParms, before);
    for (int step : {KeyCodes::KeyF5, KeyCodes::KeyF6}) {
        key = step;
        prod.Form_KeyDown(key, 0);
    }
    key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    EXPECT_EQ(boxes.LastBox().text, "The Modem's Parameters have not been read!");
    EXPECT_EQ(boxes.Boxes().size(), 4U);
    EXPECT_FALSE(job.loaded);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] {
        const auto& commands = modem.Commands();
        return std::any_of(commands.begin() + static_cast<std::ptrdiff_t>(refused), commands.end(),
                           [](const std::string& c) { return Head(c) == "TJDECK00SET 01:"; }) &&
               prod.testState == StateIdle;
    }));
    // The read came first: then test mode, the test settings of the unit read.
    std::vector<std::string> heads;
    for (std::size_t i = refused; i < modem.Commands().size(); ++i)
        heads.push_back(Head(modem.Commands()[i]));
    ASSERT_FALSE(heads.empty());
    EXPECT_EQ(heads.front(), "");
    const auto firstSetting = std::find_if(heads.begin(), heads.end(), [](const std::string& h) {
        for (const char* setting : {"DEV00SET ", "ONTP", "TXOFF", "TXON", "TJDECK00SET ", "DECK00SET "}) {
            if (h.rfind(setting, 0) == 0)
                return true;
        }
        return false;
    });
    ASSERT_NE(firstSetting, heads.end());
    EXPECT_EQ(firstSetting->rfind("DEV00SET ", 0), 0U) << *firstSetting;
    EXPECT_LT(std::find(heads.begin(), heads.end(), "DECK00NOVPARD"), firstSetting);
    EXPECT_EQ(prod.modemParms.Dev0.TxTimeout, 45);
    EXPECT_EQ(prod.radioParms.PwrAdj, (std::array<std::int16_t, 3>{101, 111, 121}));

    // F10 now writes the unit's own set into it.
    boxes.Clear();
    key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(job.loaded);
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(modem.ResetsDone(), 1);
    EXPECT_EQ(TxTimeoutHeld(modem), 45);
}

// The cable moves from the unit under test, its transmitter keyed, to another one: whatever
// the operator presses before the console has read that unit, nothing but a switch-off at its
// return (where unit A may be back) is sent to it; once read, it is put in test mode unkeyed
// (an F5 pressed before the read is not kept for it), and the operator's F5 after the read
// keys it.
TEST_P(ProdTestMovedCable, NothingGoesToTheOtherUnitBeforeTheConsoleHasReadIt)
{
    ASSERT_TRUE(OpenInTestModeOn(*unitA.modem));
    int key = KeyCodes::KeyF5;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return unitA.modem->Keyed() && prod.testState == StateIdle; }));
    classComm& link = ComGen::PrimaryComm();
    const auto operatorKeys = [&] {
        for (int step : {KeyCodes::KeyF5, KeyCodes::KeyPageUp, KeyCodes::KeyF5}) {
            int k = step;
            prod.Form_KeyDown(k, 0);
        }
        prod.timerResponse_Timer();
    };
    if (GetParam() == CableMove::NewUnitOnPath) {
        Unplug(unitA);
        ASSERT_TRUE(Pump([&] { return !link.GetCommPortOpen(); }));
        operatorKeys();
        ASSERT_NO_FATAL_FAILURE(Plug(unitB, Path("com1-device"), other));
        // The keys come before the console has heard of the unit now at the path.
        prod.timerDiagnostics_Timer();
        operatorKeys();
    } else {
        ASSERT_NO_FATAL_FAILURE(Plug(unitB, Path("com2-device"), other));
        ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com2", unitB.path, ini));
        ComGen::SecondaryComm().InitCommCtrl(Platform::CreateRealSerialControl(ini), 1, 2, nullptr);
        // The transmitter keyed holds the swap until the console unkeys its unit (F6).
        key = KeyCodes::KeyF6;
        prod.Form_KeyDown(key, 0);
        ASSERT_TRUE(Pump([&] { return !unitA.modem->Keyed() && prod.testState == StateIdle; }));
        ComGen::SwapCommPorts();
        ASSERT_EQ(link.portNumber, 2);
        operatorKeys();
    }
    // The console reads the unit there at once, as soon as the link has it; keys pressed
    // meanwhile wait for the read.
    ASSERT_TRUE(Pump([&] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
    operatorKeys();
    Pump([&] { return unitB.modem->Commands().size() > 1; }, 300);
    if (GetParam() == CableMove::NewUnitOnPath) {
        // The switch-off's answer ended no keying: only the read tells the unit apart.
        EXPECT_TRUE(prod.transmitterKeyed);
    }
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] {
        const auto& heard = unitB.modem->Commands();
        return std::find(heard.begin(), heard.end(), "ONTP") != heard.end() && prod.testState == StateIdle;
    }));
    Pump([] { return false; }, 200); // what was sent reaches the unit
    EXPECT_FALSE(unitB.modem->Keyed());
    EXPECT_FALSE(prod.transmitting);
    key = KeyCodes::KeyF5;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return unitB.modem->Keyed() && prod.testState == StateIdle; }));
    // Before the read's first request (the banner) the unit heard at most the console's
    // diagnostics poll, and, where the cable moved while unit A transmitted, first the
    // switch-off the keeper sends the unit at its return (safe for any unit).
    const auto& commands = unitB.modem->Commands();
    const auto banner = std::find(commands.begin(), commands.end(), "");
    ASSERT_NE(banner, commands.end());
    auto beforeRead = commands.begin();
    if (GetParam() == CableMove::NewUnitOnPath) {
        ASSERT_NE(beforeRead, banner);
        EXPECT_EQ(*beforeRead, "TXOFF") << ::testing::PrintToString(commands);
        ++beforeRead;
    }
    for (; beforeRead != banner; ++beforeRead)
        EXPECT_TRUE(*beforeRead == "DIAG" || beforeRead->rfind("GET", 0) == 0) << *beforeRead;
    const auto txOn = std::find_if(commands.begin(), commands.end(),
                                   [](const std::string& c) { return c.rfind("TXON", 0) == 0; });
    const auto onTp = std::find(commands.begin(), commands.end(), "ONTP");
    EXPECT_LT(onTp, txOn);
}

// ---- Units not given a serial number ----------------------------------------------------------

// Units whose banner gives serial number 0 ("P"): the serial numbers cannot tell them apart,
// the line events since the set was taken do. Who writes a unit's set back, what happens on
// the line, and when: before the write is asked for, or between the request and the job's
// first command.
enum class WriteBack { F10, PowerClear };
enum class LineEvent { None, DsrBlipSameUnit, DsrFallOtherUnit };
enum class Moment { BeforeRequest, BeforeJobStart };

struct UnserialledCase {
    const char* name;
    WriteBack writer;
    LineEvent event;
    Moment moment;
    // The box that refuses the write; nullptr: none.
    const char* refusal;
    // The job asks whether the unit on the cable is the one the set was read from, and the
    // operator answers.
    bool asks;
    Platform::MsgResult answer;
};

void PrintTo(const UnserialledCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr const char* SameUnitQuestion =
    "The Modem was disconnected since its Parameters were read, and Modems without a Serial Number cannot "
    "be told apart.\r\nModem on the cable: Serial Number P - 0\r\nParameters read from: Serial Number P - 0\r\n"
    "Is it the same Modem?";
constexpr const char* NotRead = "The Modem's Parameters have not been read!";

// Units A and B behind one device path, without serial numbers unless a test gives them.
class ProdTestUnitsOnOnePath : public ProdTestPluggedUnits {
protected:
    void SetUp() override
    {
        ProdTestPluggedUnits::SetUp();
        WithTables(unit, 3);
        WithTables(other, 5);
        LoadUnit(*unitA.modem, unit);
        onCable = &unitA;
    }

    void TearDown() override
    {
        Platform::SetLinelessDsr(Path("com1-device"), std::nullopt);
        ProdTestPluggedUnits::TearDown();
    }

    // A power and an RSSI table of the unit's own.
    static void WithTables(ModemParmImage& image, int step)
    {
        image.Table.NumTablesPresent = 3;
        image.Table.PwrTableID = 7000 + step;
        image.Table.RssiTableID = 7100 + step;
        for (std::size_t i = 0; i < image.Table.PwrTable.size(); ++i) {
            image.Table.PwrTable[i] = static_cast<std::int16_t>((i * static_cast<std::size_t>(step)) % 250);
            image.Table.RssiTable[i] = static_cast<std::int16_t>(130 - (i % 100));
        }
    }

    // A unit holding the image, by default without a serial number.
    static void LoadUnit(SimModem& modem, const ModemParmImage& image, const char* serialLetters = "P")
    {
        SimModemImage::LoadDeviceLists(modem, image);
        SimModemImage::LoadDeckTable(modem, image);
        modem.SetReply("DECK00NOVPARD", DeckReply(image, 1));
        modem.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                               "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        modem.SetSerialLetters(serialLetters);
    }

    // The DSR line of the cable on Com1, as the link polls it (std::nullopt: asserted).
    void SetCom1Dsr(std::optional<bool> level)
    {
        Platform::SetLinelessDsr(Path("com1-device"), level);
        const bool on = level.value_or(true);
        ASSERT_TRUE(Pump([on] { return ComGen::PrimaryComm().GetDSR() == on; }));
    }

    // DSR falls and rises; with otherUnit the cable is on unit B when it rises. Unit B has
    // serial letters serialB.
    void Happen(LineEvent event, const char* serialB = "P")
    {
        if (event == LineEvent::None)
            return;
        ASSERT_NO_FATAL_FAILURE(SetCom1Dsr(false));
        if (event == LineEvent::DsrFallOtherUnit) {
            unitA.modem.reset();
            unitB.device = std::move(unitA.device);
            unitB.path = std::exchange(unitA.path, std::string());
            unitB.modem = std::make_unique<SimModem>(*unitB.device);
            LoadUnit(*unitB.modem, other, serialB);
            onCable = &unitB;
        }
        ASSERT_NO_FATAL_FAILURE(SetCom1Dsr(std::nullopt));
    }

    // Unit A's device goes away and unit B's comes at the same path.
    void ReplaceDevice(const char* serialB)
    {
        Unplug(unitA);
        ASSERT_TRUE(Pump([] { return !ComGen::PrimaryComm().GetCommPortOpen(); }));
        ASSERT_NO_FATAL_FAILURE(Plug(unitB, Path("com1-device"), other));
        LoadUnit(*unitB.modem, other, serialB);
        onCable = &unitB;
        // A line query (any window's) opens the device there afresh.
        EXPECT_TRUE(ComGen::PrimaryComm().GetDSR());
    }

    // The unit holds, value by value, the image it was plugged in with, and nothing was
    // written or saved into it from `from` on.
    static void ExpectHolds(SimModem& modem, const ModemParmImage& image, std::size_t from = 0)
    {
        const auto lists = SimModemImage::DeviceLists(image);
        for (int device = 0; device <= 2; ++device)
            EXPECT_EQ(modem.DeviceList(device), lists.at(device)) << "device " << device;
        EXPECT_EQ(TableOf(modem), TableOf(image));
        EXPECT_EQ(modem.ResetsDone(), 0);
        for (std::size_t i = from; i < modem.Commands().size(); ++i) {
            const std::string& command = modem.Commands()[i];
            EXPECT_EQ(command.find("NOVSET"), std::string::npos) << command;
            EXPECT_EQ(command.find("NOVTABLESET"), std::string::npos) << command;
            EXPECT_EQ(command.find("SAVE"), std::string::npos) << command;
        }
    }

    static std::vector<int> TableOf(SimModem& modem) { return modem.DeckTable(); }
    static std::vector<int> TableOf(const ModemParmImage& image)
    {
        PtyPair scratch;
        SimModem loaded(scratch);
        SimModemImage::LoadDeckTable(loaded, image);
        return loaded.DeckTable();
    }

    PluggedUnit* onCable = nullptr;
};

class ProdTestUnserialled : public ProdTestUnitsOnOnePath, public ::testing::WithParamInterface<UnserialledCase> {};

TEST_P(ProdTestUnserialled, TheSetGoesOnlyIntoTheUnitItWasReadFrom)
{
    const UnserialledCase c = GetParam();
    ASSERT_TRUE(OpenInTestModeOn(*unitA.modem));
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    QObject::disconnect(job.timerAutoStart, &QTimer::timeout, nullptr, nullptr);
    formProgPwr& cal = GlobalWindow<formProgPwr>();
    if (c.writer == WriteBack::F10) {
        // A power step on the Mid pair: F10 has a value of its own to write.
        int key = KeyCodes::KeyPageUp;
        prod.Form_KeyDown(key, 0);
        ASSERT_TRUE(WaitIdle(prod));
        ASSERT_EQ(prod.radioParms.PwrAdj[1], 111);
    } else {
        int key = KeyCodes::KeyF1 + 7; // F8
        prod.Form_KeyDown(key, 0);
        ASSERT_TRUE(cal.loaded);
        DetachTimers(cal);
        ASSERT_TRUE(RunParameterRead());
        ASSERT_TRUE(Pump([&] { return cal.parmsTaken && cal.stepState == PwrStepIdle && !cal.pendingTuneDeck; }));
    }
    const std::size_t readA = unitA.modem->Commands().size();
    boxes.Clear();

    if (c.moment == Moment::BeforeRequest) {
        ASSERT_NO_FATAL_FAILURE(Happen(c.event));
    }
    if (c.writer == WriteBack::F10) {
        prod.SetFocusToWindow();
        int key = KeyCodes::KeyF10;
        prod.Form_KeyDown(key, 0);
    } else {
        boxes.Answer(Platform::MsgResult::Yes);
        cal.buttonClear_Click();
    }
    if (c.asks)
        boxes.Answer(c.answer);
    if (c.moment == Moment::BeforeJobStart) {
        ASSERT_TRUE(job.loaded);
        ASSERT_NO_FATAL_FAILURE(Happen(c.event));
    }
    if (job.loaded) {
        job.timerAutoStart_Timer();
        ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
    }

    std::vector<std::string> texts;
    for (const auto& box : boxes.Boxes())
        texts.push_back(box.text);
    if (c.writer == WriteBack::PowerClear)
        texts.erase(texts.begin()); // the question
    SimModem& modem = *onCable->modem;
    if (c.refusal != nullptr) {
        EXPECT_EQ(texts, Strings{c.refusal});
    } else if (c.asks) {
        // One question, its default No.
        EXPECT_EQ(texts, Strings{SameUnitQuestion});
        EXPECT_EQ(boxes.LastBox().buttons, Platform::MsgButtons::YesNo);
        EXPECT_EQ(boxes.LastBox().defaultButton, 2);
        EXPECT_EQ(boxes.LastBox().title, "Same Modem?");
    } else {
        EXPECT_EQ(texts, Strings{});
    }
    if (c.refusal != nullptr || (c.asks && c.answer != Platform::MsgResult::Yes)) {
        const bool moved = c.event == LineEvent::DsrFallOtherUnit;
        ExpectHolds(modem, moved ? other : unit, moved ? 0 : readA);
        if (!c.asks)
            return;
        // No: nothing was written, and the window that asked keeps what it holds.
        EXPECT_TRUE(ParmWindows::ParmJobDeclined());
        if (c.writer == WriteBack::F10) {
            EXPECT_EQ(prod.radioParms.PwrAdj[1], 111);
        } else {
            EXPECT_TRUE(cal.loaded);
            EXPECT_EQ(cal.modemParms.Table.PwrTable, unit.Table.PwrTable);
            EXPECT_TRUE(cal.buttonOK->isEnabled());
            if (c.event == LineEvent::DsrBlipSameUnit) {
                // The operator checks the cable and saves again with OK: the unit, not read
                // since the blip, is read first and the operator asked once more; after Yes the
                // save follows the read, writes the cleared table into the unit, and the window
                // closes.
                boxes.Clear();
                boxes.Answer(Platform::MsgResult::Yes);
                cal.buttonOK_Click();
                ASSERT_TRUE(RunParameterRead());
                ASSERT_TRUE(Pump([&] { return job.loaded; }));
                EXPECT_TRUE(cal.parmsTaken);
                ASSERT_EQ(boxes.Boxes().size(), 1u);
                EXPECT_EQ(boxes.LastBox().text.rfind(SameUnitQuestion, 0), 0u) << boxes.LastBox().text;
                job.timerAutoStart_Timer();
                ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
                EXPECT_EQ(boxes.Boxes().size(), 1u);
                ModemParmImage cleared = unit;
                Tables::ClearTable(cleared.Table, TableKindPower);
                EXPECT_EQ(TableOf(modem), TableOf(cleared));
                EXPECT_EQ(modem.ResetsDone(), 1);
                EXPECT_FALSE(cal.loaded);
            }
        }
        return;
    }
    EXPECT_EQ(modem.ResetsDone(), 1);
    if (c.writer == WriteBack::PowerClear) {
        EXPECT_FALSE(cal.loaded); // the window closes at the end of its job
    }
    if (c.writer == WriteBack::F10) {
        const auto& commands = modem.Commands();
        EXPECT_NE(std::find_if(commands.begin(), commands.end(),
                               [](const std::string& command) { return command.rfind("DECK00NOVSET 00:", 0) == 0; }),
                  commands.end());
    } else {
        ModemParmImage cleared = unit;
        Tables::ClearTable(cleared.Table, TableKindPower);
        EXPECT_EQ(TableOf(modem), TableOf(cleared));
    }
}

using Platform::MsgResult;
const UnserialledCase kUnserialledCases[] = {
    // Controls: no event, the write goes through without a word.
    {"F10NoEvent", WriteBack::F10, LineEvent::None, Moment::BeforeJobStart, nullptr, false, MsgResult::OK},
    {"ClearNoEvent", WriteBack::PowerClear, LineEvent::None, Moment::BeforeRequest, nullptr, false, MsgResult::OK},
    // The console forgets its set when DSR falls: nothing to write.
    {"F10OtherUnitBeforeRequest", WriteBack::F10, LineEvent::DsrFallOtherUnit, Moment::BeforeRequest, NotRead,
     false, MsgResult::OK},
    // Another unit: the operator says No, and it gets nothing.
    {"F10OtherUnitBeforeJobStart", WriteBack::F10, LineEvent::DsrFallOtherUnit, Moment::BeforeJobStart, nullptr,
     true, MsgResult::No},
    // The calibration window follows DSR: after a fall it holds no set until it has read the
    // unit again, so a Clear asked before that read is refused as unread.
    {"ClearOtherUnitBeforeRequest", WriteBack::PowerClear, LineEvent::DsrFallOtherUnit, Moment::BeforeRequest,
     NotRead, false, MsgResult::OK},
    {"ClearBlipBeforeRequest", WriteBack::PowerClear, LineEvent::DsrBlipSameUnit, Moment::BeforeRequest, NotRead,
     false, MsgResult::OK},
    {"ClearOtherUnitBeforeJobStart", WriteBack::PowerClear, LineEvent::DsrFallOtherUnit, Moment::BeforeJobStart,
     nullptr, true, MsgResult::No},
    // The same unit after a blip (a cable reseated): Yes writes, No keeps the measurement.
    {"F10BlipBeforeJobStartYes", WriteBack::F10, LineEvent::DsrBlipSameUnit, Moment::BeforeJobStart, nullptr, true,
     MsgResult::Yes},
    {"F10BlipBeforeJobStartNo", WriteBack::F10, LineEvent::DsrBlipSameUnit, Moment::BeforeJobStart, nullptr, true,
     MsgResult::No},
    {"ClearBlipBeforeJobStartYes", WriteBack::PowerClear, LineEvent::DsrBlipSameUnit, Moment::BeforeJobStart,
     nullptr, true, MsgResult::Yes},
    {"ClearBlipBeforeJobStartNo", WriteBack::PowerClear, LineEvent::DsrBlipSameUnit, Moment::BeforeJobStart,
     nullptr, true, MsgResult::No},
};

INSTANTIATE_TEST_SUITE_P(MovesAndMoments, ProdTestUnserialled, ::testing::ValuesIn(kUnserialledCases),
                         [](const ::testing::TestParamInfo<UnserialledCase>& info) {
                             return std::string(info.param.name);
                         });

// A calibration window's read through the read service, held on one frame while the cable
// moves from unit A to unit B (DSR falls and rises on the same device, or the device is
// replaced): the read stops, keeps nothing and says so; the window reads the unit on the cable
// before anything goes to it, so its Clear writes only B's own set: nothing of A reaches B.
// With or without serial numbers.
enum class ReadMove { DsrMove, DeviceReplaced };

struct ReadMoveCase {
    const char* name;
    ReadMove move;
    bool serialled; // A is "BCD" and B "BCE"; else neither has a serial number
};

void PrintTo(const ReadMoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProdTestReadSpanningAMove : public ProdTestUnitsOnOnePath, public ::testing::WithParamInterface<ReadMoveCase> {};

TEST_P(ProdTestReadSpanningAMove, TheReadStopsAndKeepsNothing)
{
    const ReadMoveCase c = GetParam();
    if (c.serialled)
        unitA.modem->SetSerialLetters("BCD");
    ASSERT_TRUE(OpenInTestModeOn(*unitA.modem));
    // A's answer to the read's device 1 request is lost: the read waits on that frame.
    constexpr const char* Dev1Request = "DEV01NOVPARD";
    unitA.modem->SetHearOnlySend(Dev1Request, 2);
    int key = KeyCodes::KeyF1 + 7; // F8: the power calibration
    prod.Form_KeyDown(key, 0);
    formProgPwr& cal = GlobalWindow<formProgPwr>();
    ASSERT_TRUE(cal.loaded);
    DetachTimers(cal);
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    QObject::disconnect(service.timerResponse, &QTimer::timeout, nullptr, nullptr);
    const ModemParmImage transferBefore = TransferParms;
    boxes.Clear();
    service.timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] {
        const auto& heard = unitA.modem->Commands();
        return !heard.empty() && heard.back() == Dev1Request;
    }, 15000));

    const char* serialB = c.serialled ? "BCE" : "P";
    if (c.move == ReadMove::DsrMove) {
        ASSERT_NO_FATAL_FAILURE(Happen(LineEvent::DsrFallOtherUnit, serialB));
    } else {
        ASSERT_NO_FATAL_FAILURE(ReplaceDevice(serialB));
    }
    ASSERT_TRUE(Pump([&] { return !service.loaded; }));
    // The time-outs of the abandoned step come and go.
    for (int tick = 0; tick < 5; ++tick)
        service.timerResponse_Timer();
    std::string shown;
    for (const auto& box : boxes.Boxes())
        shown += "[" + box.text + "] ";
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text, "Unit disconnected: the Parameters were not Read!") << shown;
    EXPECT_EQ(boxes.Boxes()[0].icon, Platform::MsgIcon::Critical);
    EXPECT_EQ(boxes.CountBoxesContaining("Unit disconnected"), 1u) << shown;
    // Nothing of the read was handed on (B's own set may be, once the window read it again).
    if (!cal.parmsTaken) {
        EXPECT_EQ(TransferParms, transferBefore);
    }

    // The window holds nothing of A: it waits for the unit, and reads the one now on the
    // cable at its activation before anything goes to it. Its Clear then writes B's own set
    // with the power table cleared, value by value.
    ASSERT_TRUE(cal.loaded);
    if (!cal.parmsTaken) {
        cal.Form_Activate();
        ASSERT_TRUE(RunParameterRead());
    }
    ASSERT_TRUE(Pump([&] { return cal.parmsTaken && !GlobalWindow<formParmsGetCurrent>().loaded; }));
    EXPECT_EQ(cal.modemParms.Table.PwrTable, other.Table.PwrTable);
    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes);
    cal.buttonClear_Click();
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(job.loaded);
    job.timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return !job.loaded && !cal.loaded; }, 15000));
    SimModem& b = *unitB.modem;
    // Where A's settings differ from B's, B holds its own (the console's test mode on B
    // changes others).
    const auto listsA = SimModemImage::DeviceLists(unit);
    const auto listsB = SimModemImage::DeviceLists(other);
    for (int device = 0; device <= 2; ++device) {
        const std::map<int, int> a(listsA.at(device).begin(), listsA.at(device).end());
        const auto heldList = b.DeviceList(device);
        const std::map<int, int> held(heldList.begin(), heldList.end());
        for (const auto& [key, value] : listsB.at(device)) {
            if (!a.count(key) || a.at(key) == value)
                continue;
            ASSERT_TRUE(held.count(key) != 0) << "device " << device << " key " << key;
            EXPECT_EQ(held.at(key), value) << "device " << device << " key " << key;
        }
    }
    ModemParmImage cleared = other;
    Tables::ClearTable(cleared.Table, TableKindPower);
    EXPECT_EQ(TableOf(b), TableOf(cleared));
    for (const std::string& command : b.Commands())
        EXPECT_EQ(command.rfind("TXON", 0), std::string::npos) << command;
}

const ReadMoveCase kReadMoveCases[] = {
    {"DsrMoveNoSerial", ReadMove::DsrMove, false},
    {"DsrMoveSerialled", ReadMove::DsrMove, true},
    {"DeviceReplacedNoSerial", ReadMove::DeviceReplaced, false},
    {"DeviceReplacedSerialled", ReadMove::DeviceReplaced, true},
};

INSTANTIATE_TEST_SUITE_P(Moves, ProdTestReadSpanningAMove, ::testing::ValuesIn(kReadMoveCases),
                         [](const ::testing::TestParamInfo<ReadMoveCase>& info) {
                             return std::string(info.param.name);
                         });

// What the power calibration opened by F8 is doing when the operator closes the console.
enum class CalibrationAt { Keyed, KeyingUnanswered, PowerStepUnderWay, Measuring };

class ProdTestClosedDuringCalibration : public ProdTestTest,
                                        public ::testing::WithParamInterface<CalibrationAt> {};

TEST_P(ProdTestClosedDuringCalibration, NoKeyingAfterTheResetUntilTheOperatorStartsAgain)
{
    ASSERT_TRUE(OpenInTestMode(prod));
    LoadDeckTable(unit);
    int key = KeyCodes::KeyF1 + 7; // F8
    prod.Form_KeyDown(key, 0);
    ASSERT_EQ(key, 0);
    formProgPwr& cal = GlobalWindow<formProgPwr>();
    ASSERT_TRUE(cal.loaded);
    DetachTimers(cal);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return cal.parmsTaken && cal.stepState == PwrStepIdle && !cal.pendingTuneDeck; }));
    if (GetParam() == CalibrationAt::KeyingUnanswered) {
        // "TXON 5" goes out and its answer never comes.
        sim.SetSilent(true);
        cal.buttonOK_Click();
        ASSERT_TRUE(Pump([&] { return !sim.Commands().empty() && sim.Commands().back() == "TXON 5"; }));
        sim.SetSilent(false);
        ASSERT_EQ(cal.stepState, PwrStepTxOn);
    } else {
        cal.buttonOK_Click();
        ASSERT_TRUE(Pump([&] { return cal.stepState == PwrStepIdle; }));
        ASSERT_EQ(sim.Commands().back(), "TXON 5");
    }

    switch (GetParam()) {
    case CalibrationAt::Keyed:
    case CalibrationAt::KeyingUnanswered:
        break;
    case CalibrationAt::PowerStepUnderWay:
        // The deck load that keys again when it ends is still under way.
        key = KeyCodes::KeyPageUp;
        cal.Form_KeyDown(key, 0);
        ASSERT_EQ(cal.stepState, PwrStepDeckTxOff);
        break;
    case CalibrationAt::Measuring:
        cal.buttonOK_Click();
        ASSERT_FALSE(cal.buttonOK->isEnabled());
        break;
    }

    // The console's close box ends the test: the transmitter goes off with the station reset.
    // The operator goes to the console first, which enters test mode again (its answers end
    // the calibration's step too); unless the calibration's keying is still unanswered, when
    // the console is closed from where it stands.
    if (GetParam() != CalibrationAt::KeyingUnanswered) {
        prod.SetFocusToWindow();
        ASSERT_TRUE(Pump([&] { return prod.IsActiveChild(); }));
    }
    EXPECT_FALSE(prod.Unload(ToolWindow::UnloadMode::ControlMenu));
    ASSERT_TRUE(Pump([&] { return !prod.loaded; }));
    const std::size_t reset = IndexOf("XSTATIONRESET 00");
    ASSERT_NE(reset, std::string::npos);
    EXPECT_EQ(sim.ResetsDone(), 1);

    // The calibration stays open and, ticking on, keys nothing; what it keyed before the
    // reset is keyed no more.
    ASSERT_TRUE(cal.loaded);
    EXPECT_FALSE(cal.transmitterKeyed);
    ASSERT_TRUE(Pump([&] { return cal.IsActiveChild(); }));
    for (int tick = 0; tick < 6; ++tick) {
        cal.timerResponse_Timer();
        cal.timerDiagnostics_Timer();
        Pump([&] { return cal.stepState == PwrStepIdle && !cal.pendingTuneDeck; }, 1000);
    }
    const auto after = CommandsFrom(reset);
    EXPECT_EQ(std::count(after.begin(), after.end(), "TXON 5"), 0);
    EXPECT_FALSE(cal.txOn);
    EXPECT_TRUE(cal.buttonOK->isEnabled());
    EXPECT_EQ(cal.labelLevel->text().toStdString(), "Hit OK to Start Tx'ing");

    // The operator starts it again.
    ASSERT_TRUE(Pump([&] { return cal.stepState == PwrStepIdle && !cal.pendingTuneDeck; }));
    cal.buttonOK_Click();
    ASSERT_TRUE(Pump([&] { return cal.stepState == PwrStepIdle; }));
    EXPECT_EQ(sim.Commands().back(), "TXON 5");
    EXPECT_TRUE(cal.txOn);
    EXPECT_TRUE(cal.transmitterKeyed);
}

INSTANTIATE_TEST_SUITE_P(CalibrationSteps, ProdTestClosedDuringCalibration,
                         ::testing::Values(CalibrationAt::Keyed, CalibrationAt::KeyingUnanswered,
                                           CalibrationAt::PowerStepUnderWay, CalibrationAt::Measuring),
                         [](const ::testing::TestParamInfo<CalibrationAt>& info) {
                             switch (info.param) {
                             case CalibrationAt::Keyed:
                                 return std::string("Keyed");
                             case CalibrationAt::KeyingUnanswered:
                                 return std::string("KeyingUnanswered");
                             case CalibrationAt::PowerStepUnderWay:
                                 return std::string("PowerStepUnderWay");
                             case CalibrationAt::Measuring:
                                 break;
                             }
                             return std::string("Measuring");
                         });

TEST_F(ProdTestTest, DdePairCommandSelectsThePairOrLeavesIt)
{
    ASSERT_TRUE(OpenInTestMode(prod));
    EXPECT_TRUE(prod.DdeServedTopic().empty()); // the production console publishes no topic
    prod.labelDdeDst->setText("Pair=2 Adjust0=300");
    prod.labelDdeDst_Change();
    EXPECT_EQ(prod.comboFreqPair->currentText().toStdString(), "HIGH");
    EXPECT_EQ(prod.radioParms.PwrAdj[2], 44); // the low eight bits, at the new pair
    ASSERT_TRUE(WaitIdle(prod));
    EXPECT_EQ(prod.radioParms.PwrSet, 44);

    prod.labelDdeDst->setText("Pair=7 Adjust0=55");
    prod.labelDdeDst_Change();
    EXPECT_EQ(prod.comboFreqPair->currentText().toStdString(), "HIGH");
    EXPECT_EQ(prod.radioParms.PwrAdj, (std::array<std::int16_t, 3>{100, 110, 44}));
    ASSERT_TRUE(WaitIdle(prod));
}

namespace {

// Another tool window the operator brings to the front of the console.
class ProdFrontWindow final : public ToolWindow {
public:
    ProdFrontWindow()
    {
        setObjectName("formProdFront");
        setWindowTitle("Front");
        resize(200, 100);
    }
};

} // namespace

// A partner's "Pair=" with another window in front is carried out as with the console in front;
// the operator's F6 pressed just after a partner's "TXON" that waits behind a step is carried
// out after it: the unit ends unkeyed.
TEST_F(ProdTestTest, PartnerRequestsAndTheOperatorsKeysGoInTheOrderMadeWhicheverWindowIsInFront)
{
    ASSERT_TRUE(OpenInTestMode(prod));
    const auto line = [this](const char* text) {
        prod.labelDdeDst->setText(text);
        prod.labelDdeDst_Change();
    };
    GlobalWindow<ProdFrontWindow>().Show();
    ASSERT_TRUE(Pump([] { return GlobalWindow<ProdFrontWindow>().IsActiveChild(); }));
    std::size_t from = sim.Commands().size();
    line("Pair=2");
    ASSERT_TRUE(Pump([&] { return IndexOf("TJDECK00SET 01:", from) != std::string::npos; }));
    ASSERT_TRUE(WaitIdle(prod));
    EXPECT_EQ(prod.comboFreqPair->currentText().toStdString(), "HIGH");
    EXPECT_EQ(HeadsFrom(from), (std::vector<std::string>{"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:"}));
    EXPECT_TRUE(GlobalWindow<ProdFrontWindow>().IsActiveChild());

    prod.SetFocusToWindow(); // its activation enters test mode again
    ASSERT_TRUE(Pump([&] { return prod.IsActiveChild(); }));
    ASSERT_TRUE(Pump([&] {
        return prod.testState == StateIdle && IndexOf("TJDECK00SET 01:", from + 3) != std::string::npos;
    }));
    from = sim.Commands().size();
    sim.SetListening(false);
    line("Pair=0");
    ASSERT_TRUE(Pump([&] { return prod.testState != StateIdle; }));
    line("TXON 1");
    ASSERT_EQ(prod.partnerRequests.size(), 1U);
    QTest::keyClick(prod.focusWidget() != nullptr ? prod.focusWidget() : &prod, Qt::Key_F6);
    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return prod.partnerRequests.empty() && prod.testState == StateIdle; }));
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the unit
    EXPECT_EQ(HeadsFrom(from), (std::vector<std::string>{"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 1",
                                                         "GETRawFWPOWER", "TXOFF"}));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(prod.transmitting);
    EXPECT_EQ(prod.labelXcvrStatus->text().toStdString(), "Rx'ing");
    EXPECT_EQ(prod.comboFreqPair->currentText().toStdString(), "LOW");
}

TEST_F(ProdTestTest, OutsideEngineeringModeTheWindowEndsBelowItsCloseButton)
{
    EngineerMode = false;
    prod.Show();
    ASSERT_TRUE(prod.loaded);
    for (const QLabel* label : {prod.labelDdeDst, prod.labelDdeSrc, prod.labelTest})
        EXPECT_FALSE(label->isVisibleTo(&prod));
    const int closeBottom = prod.buttonClose->mapTo(&prod, QPoint(0, prod.buttonClose->height())).y();
    EXPECT_EQ(prod.height(), closeBottom + ToolWindow::TwipsToPixels(420));
}

// Who the operator closes while F10's job writes the tune settings, and how.
enum class CloseDuringF10 { ConsoleButton, ConsoleCloseBox, JobCancel, JobCloseBox };

class ProdTestClosedDuringF10 : public ProdTestTest, public ::testing::WithParamInterface<CloseDuringF10> {
protected:
    // The console's own commands: none may go out while the job writes.
    static bool ConsoleCommand(const std::string& head)
    {
        return head == "DEV00SET" || head == "ONTP" || head == "TXOFF" || head == "TXON" ||
               head == "TJDECK00SET 00:" || head == "TJDECK00SET 01:" || head == "DIAG";
    }
};

TEST_P(ProdTestClosedDuringF10, WriteCompletesWithItsSaveAndResetThenTheCloseFollows)
{
    // The parameter format this program writes.
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    ASSERT_TRUE(OpenInTestMode(prod));
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    prod.radioParms.FrontSet = 77;
    const std::size_t from = sim.Commands().size();
    int key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    ASSERT_TRUE(job.loaded);
    ASSERT_TRUE(Pump([&] {
        return job.state() >= formParmsRdWr::StateComment && job.state() <= formParmsRdWr::StateNovSave;
    }, 15000));
    const std::size_t writeFrom = sim.Commands().size();

    switch (GetParam()) {
    case CloseDuringF10::ConsoleButton:
        prod.buttonClose->click();
        break;
    case CloseDuringF10::ConsoleCloseBox:
        prod.SubWindow()->close();
        break;
    case CloseDuringF10::JobCancel:
        job.buttonCancel->click();
        break;
    case CloseDuringF10::JobCloseBox:
        job.SubWindow()->close();
        break;
    }
    // A close of the console waits for the job, and brings it to the front meanwhile.
    if (GetParam() == CloseDuringF10::ConsoleButton || GetParam() == CloseDuringF10::ConsoleCloseBox) {
        EXPECT_TRUE(Pump([&] { return job.IsActiveChild(); }));
        EXPECT_TRUE(prod.loaded);
    }
    // Whatever the console is asked meanwhile (its poll, its activation) sends nothing.
    prod.timerDiagnostics_Timer();
    prod.timerResponse_Timer();
    prod.Form_Activate();

    // The job writes, saves and resets the unit to its end; nothing of the console's goes in
    // between.
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
    EXPECT_TRUE(job.programCompleted);
    EXPECT_EQ(sim.ResetsDone(), 1);
    for (const std::string& head : HeadsFrom(writeFrom))
        EXPECT_FALSE(ConsoleCommand(head)) << head;
    const auto heads = HeadsFrom(from);
    EXPECT_NE(std::find(heads.begin(), heads.end(), "XSTATIONRESET 00"), heads.end());
    EXPECT_TRUE(boxes.Boxes().empty());

    const bool consoleClosed = GetParam() == CloseDuringF10::ConsoleButton ||
                               GetParam() == CloseDuringF10::ConsoleCloseBox;
    if (consoleClosed) {
        // Then the close is carried out: the job's reset has ended test mode, so the console
        // goes without another.
        ASSERT_TRUE(Pump([&] { return !prod.loaded; }, 15000));
        EXPECT_EQ(sim.ResetsDone(), 1);
    } else {
        EXPECT_TRUE(prod.loaded);
    }
}

INSTANTIATE_TEST_SUITE_P(Closes, ProdTestClosedDuringF10,
                         ::testing::Values(CloseDuringF10::ConsoleButton, CloseDuringF10::ConsoleCloseBox,
                                           CloseDuringF10::JobCancel, CloseDuringF10::JobCloseBox),
                         [](const ::testing::TestParamInfo<CloseDuringF10>& info) {
                             switch (info.param) {
                             case CloseDuringF10::ConsoleButton:
                                 return std::string("ConsoleButton");
                             case CloseDuringF10::ConsoleCloseBox:
                                 return std::string("ConsoleCloseBox");
                             case CloseDuringF10::JobCancel:
                                 return std::string("JobCancel");
                             case CloseDuringF10::JobCloseBox:
                                 break;
                             }
                             return std::string("JobCloseBox");
                         });

// The refusal of an F10 on a unit not read: a read that ends while its box is open does not
// turn the OK into the write it refused; the next F10 runs.
TEST_F(ProdTestTest, F10RefusedStaysRefusedWhenTheReadEndsBehindItsBox)
{
    ASSERT_TRUE(OpenInTestMode(prod));
    int key = KeyCodes::KeyF9;
    prod.Form_KeyDown(key, 0);
    const ModemParmImage transfer = TransferParms;
    const std::size_t from = sim.Commands().size();
    bool readBehindBox = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.text == "The Modem's Parameters have not been read!")
            readBehindBox = RunParameterRead();
    });
    key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    boxes.SetWhileOpen({});
    ASSERT_TRUE(readBehindBox);
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    EXPECT_FALSE(job.loaded);
    EXPECT_EQ(TransferParms, transfer);
    for (const std::string& command : CommandsFrom(from))
        EXPECT_EQ(command.find("NOVSET"), std::string::npos) << command;

    // The operator presses F10 again: now it runs.
    ASSERT_TRUE(WaitIdle(prod));
    key = KeyCodes::KeyF10;
    prod.Form_KeyDown(key, 0);
    EXPECT_TRUE(job.loaded);
    EXPECT_EQ(boxes.Boxes().size(), 1U);
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
}
