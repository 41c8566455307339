// The tuning wizard: its settings, the rules of its inputs, a run of steps against the
// simulated modem, the calibration readings, the keys, the resend rule and the end of a run.
#include "tuning_fixture.h"

#include "foundation/ui/keys.h"
#include "foundation/ui/textnum.h"
#include "paramui/ui/parmwindows.h"
#include "params/deckblocks.h"
#include "params/devicelists.h"
#include "params/factorydefaults.h"
#include "params/merges.h"
#include "platform/serialcontrol.h"
#include "tuning/dacvalues.h"
#include "tuning/tunecalc.h"
#include "tuning/ui/formtune.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <map>
#include <optional>

namespace {

class Tune : public TuningWindowTest {
protected:
    void SetUp() override
    {
        TuningWindowTest::SetUp();
        // The wizard's "tune.ini" lies in the test's folder (absent: the defaults).
        w().programFolder = dir.path().toStdString();
        w().RestoreFormParameters(ini, formTune::SectionName);
    }

    static formTune& w() { return GlobalWindow<formTune>(); }

    void TickOnly(std::initializer_list<int> tests)
    {
        for (QCheckBox* box : w().checkTests)
            box->setChecked(false);
        for (int test : tests)
            w().checkTests[static_cast<std::size_t>(test)]->setChecked(true);
    }

    // Start in field mode: the parameters are read, the test-mode pairs sent, the section of
    // the first ticked test shown.
    void StartRun(std::initializer_list<int> ticked = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
    {
        w().Show();
        TickOnly(ticked);
        w().buttonStart_Click();
        ASSERT_EQ(w().tuneState, formTune::TuneReadingParms);
        ASSERT_EQ(w().currentStep, TuneStepReadParms);
        ASSERT_TRUE(RunParameterRead());
        ASSERT_TRUE(Pump([&] { return mainWindow.dacValuesShown == 1; }));
    }

    // The operator comes back to the wizard: the whole deck set-up for the step shown.
    void Reactivate()
    {
        const std::size_t from = sim.Commands().size();
        w().Form_Activate();
        ASSERT_TRUE(Pump([&] { return w().tuneState == formTune::TuneIdle && sim.Commands().size() > from; }));
    }

    bool WaitIdle() { return Pump([&] { return w().tuneState == formTune::TuneIdle; }); }

    // From the start of a run to the programming of the tuned set: the receiver gain test is
    // done and the results are saved.
    void LeaveReceiverTests(std::initializer_list<int> ticked)
    {
        // A parameter list of the unit's version, so that the job programs the unit.
        sim.SetReply("LIST", "001: V2.21 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                             "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        ASSERT_NO_FATAL_FAILURE(StartRun(ticked));
        Reactivate();
        w().buttonOK_Click(); // the receiver introduction: to Rx Gain
        ASSERT_EQ(w().currentStep, 24);
        ASSERT_TRUE(WaitIdle());
        boxes.Answer(Platform::MsgResult::Yes); // "Tuning Complete!  Do you want to Save ..."
        w().buttonOK_Click();
        ASSERT_TRUE(Pump([&] { return w().tuneState == formTune::TuneProgrammingTuned; }));
    }

    // Runs the parameter job the wizard started to its end against the simulated modem.
    bool RunTunedJob()
    {
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        if (!job.loaded)
            return false;
        job.timerAutoStart_Timer();
        return Pump([&] { return !job.loaded; }, 30000);
    }

    // The value of a pair of the modem's stored list (-1 when it holds none).
    int StoredValue(int device, int parm)
    {
        for (const auto& [number, value] : sim.DeviceList(device))
            if (number == parm)
                return value;
        return -1;
    }

    static std::string Text(const QLabel* label) { return label->text().toStdString(); }
};

TEST_F(Tune, SettingsKeepTicksAndOffsetsAndLeaveTuneIniAlone)
{
    ASSERT_TRUE(General::WriteIni(ini, formTune::SectionName, "Test_03", "0"));
    ASSERT_TRUE(General::WriteIni(ini, formTune::SectionName, "Rx Freq Offset Index", "2"));
    ASSERT_TRUE(General::WriteIni(ini, formTune::SectionName, "Tx Freq Offset Index", "40"));
    w().RestoreFormParameters(ini, formTune::SectionName);
    EXPECT_EQ(w().limits.tcxoTolerance, 200);
    w().Show();
    EXPECT_FALSE(w().checkTests[3]->isChecked());
    EXPECT_TRUE(w().checkTests[4]->isChecked());
    EXPECT_EQ(w().comboRxOffset->currentText(), "+75 kHz");
    EXPECT_EQ(w().rxOffset, 75000);
    EXPECT_EQ(w().comboTxOffset->currentIndex(), -1); // an index the list does not have
    EXPECT_EQ(w().txOffset, 0);

    w().checkTests[5]->setChecked(false);
    w().Unload(ToolWindow::UnloadMode::MdiForm);
    w().SaveFormParameters(ini, formTune::SectionName);
    EXPECT_EQ(General::ReadIni(ini, formTune::SectionName, "Test_05", ""), "0");
    EXPECT_EQ(General::ReadIni(ini, formTune::SectionName, "Test_06", ""), "1");
    EXPECT_EQ(General::ReadIni(ini, formTune::SectionName, "Tx Freq Offset Index", ""), "-1");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(w().TuneIniFile())));

    EngineerMode = true;
    w().SaveFormParameters(ini, formTune::SectionName);
    EXPECT_EQ(General::ReadIni(w().TuneIniFile(), "Rx Front End", "Sig Gen Level (dBm)", ""), "-90");
}

TEST_F(Tune, LoadShowsTheStartPageAndTheDeckRulesGateTheTests)
{
    UserParms.Tune.RadioType = 1; // M620 with the SA7025 synthesizer
    UserParms.Tune.Sa7026Synth = false;
    w().Show();
    EXPECT_EQ(Text(w().labelTestTitle), "Connect Modem to Computer and Supply Power.");
    EXPECT_EQ(w().currentTest, TestNone);
    EXPECT_EQ(Text(w().labelTestIndex), "16");
    EXPECT_FALSE(w().labelTestIndex->isVisibleTo(&w()));
    EXPECT_FALSE(w().comboRadioType->isEnabled()); // outside production mode
    EXPECT_TRUE(w().textShortID->isReadOnly());
    for (int test : {6, 7, 10, 11}) {
        EXPECT_FALSE(w().checkTests[test]->isEnabled()) << test;
        EXPECT_TRUE(w().checkTests[test]->isChecked()) << test;
    }
    EXPECT_TRUE(w().checkTests[8]->isEnabled());
    w().optionSa7026Synth->setChecked(true);
    for (int test : {6, 7, 10, 11})
        EXPECT_TRUE(w().checkTests[test]->isEnabled()) << test;

    w().comboRadioType->setCurrentIndex(0); // M610
    for (int test = 6; test <= 11; ++test)
        EXPECT_FALSE(w().checkTests[test]->isEnabled()) << test;
    w().comboRadioRange->setCurrentIndex(0);
    EXPECT_FALSE(w().pictureRxHighLow->isHidden());
    w().comboRadioRange->setCurrentIndex(3);
    EXPECT_TRUE(w().pictureRxHighLow->isHidden());
}

TEST_F(Tune, ARunOfStepsAgainstTheModem)
{
    StartRun({TestTcxo, TestFreqWarp});
    EXPECT_EQ(CommandsFrom(sim.Commands().size() - 2),
              (std::vector<std::string>{"DEV00SET 019:000", "DEV00SET 031:000"}));
    EXPECT_EQ(w().currentStep, TuneStepTxSection);
    EXPECT_EQ(Text(w().labelTestTitle), "Transmitter Tuning.");
    EXPECT_TRUE(w().frameTxTuneTests->font().underline());
    EXPECT_EQ(w().modemParms.Dev0.TxTimeout, unit.Dev0.TxTimeout); // test mode lives in the modem only
    EXPECT_EQ(DacValues, DacValueCopy::FromChannel(w().tuneChannel));
    EXPECT_EQ(w().tuneState, formTune::TuneIdle);

    std::size_t from = sim.Commands().size();
    Reactivate();
    EXPECT_EQ(HeadsFrom(from), (std::vector<std::string>{"DEV00SET 019:000", "DEV00SET 031:000", "ONTP",
                                                         "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:"}));
    EXPECT_TRUE(w().buttonOK->isEnabled());

    w().buttonOK_Click(); // the section introduction: to the first ticked test
    EXPECT_EQ(w().currentStep, 3);
    EXPECT_EQ(w().currentTest, TestTcxo);
    EXPECT_TRUE(w().checkTests[0]->font().bold());
    from = sim.Commands().size();
    w().buttonOK_Click(); // set-up confirmed: the transmitter keyed without modulation
    EXPECT_EQ(w().currentStep, 4);
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() >= from + 5 && w().tuneState == formTune::TuneIdle; }));
    EXPECT_EQ(HeadsFrom(from), (std::vector<std::string>{"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:",
                                                         "TXON 5", "GETRawFWPOWER"}));
    EXPECT_NE(Text(w().labelTestDescription).find("Adjust TCXO Tx Frequency to"), std::string::npos);

    // The reading of the step, between commands.
    from = sim.Commands().size();
    w().timerDiagnostics_Timer();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(CommandsFrom(from), std::vector<std::string>{"DIAG"});
    EXPECT_EQ(Text(w().labelTemperature), "25 C");
    EXPECT_EQ(Text(w().labelBatteryVoltage), "13.8 V");

    // OK finishes the TCXO test; the frequency warp test starts with its set-up step.
    w().buttonOK_Click();
    EXPECT_TRUE(w().testDone[TestTcxo]);
    EXPECT_EQ(w().currentStep, 5);
    ASSERT_TRUE(WaitIdle());
    w().buttonOK_Click();
    ASSERT_TRUE(Pump([&] { return w().currentStep == 6 && w().tuneState == formTune::TuneIdle &&
                                  sim.Commands().back() == "GETRawFWPOWER"; }));

    // PgUp turns the frequency warp and sends the second deck block with its adjust word.
    const std::int16_t warp = w().tuneChannel.FreqWarpAdj;
    from = sim.Commands().size();
    int key = KeyCodes::KeyPageUp;
    w().Form_KeyDown(key, KeyCodes::CtrlMask);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(w().tuneChannel.FreqWarpAdj, TuneCalc::WrapSigned(warp, 10));
    EXPECT_EQ(Text(w().labelCurrentAdjValue), std::to_string(w().tuneChannel.FreqWarpAdj));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(HeadsFrom(from), (std::vector<std::string>{"DECK00SET 01:", "ADJTXFREQ"}));
    key = KeyCodes::KeyPageUp;
    w().Form_KeyDown(key, KeyCodes::ShiftMask); // Shift: the key passes on
    EXPECT_EQ(key, KeyCodes::KeyPageUp);
    EXPECT_EQ(w().tuneChannel.FreqWarpAdj, TuneCalc::WrapSigned(warp, 10));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The frequency warp step keyed at the operator's OK. An activation while that keying stands
// sets the deck up and keys it as it was. DSR falls and rises (the cable reseated): the run
// rests, reads the unit again and sets its deck up, but keys nothing; the warp test is back at
// its set-up step, with the warp tuned, and the operator's OK keys the unit again.
TEST_F(Tune, AfterTheCableWasReseatedOnlyTheOperatorsOkKeysTheStepAgain)
{
    StartRun({TestFreqWarp});
    Reactivate();
    w().buttonOK_Click(); // the section introduction: to the warp's set-up
    ASSERT_EQ(w().currentStep, 5);
    ASSERT_TRUE(WaitIdle());
    w().buttonOK_Click(); // set-up confirmed: keyed
    ASSERT_TRUE(Pump([&] { return w().currentStep == 6 && w().tuneState == formTune::TuneIdle && sim.Keyed(); }));
    int key = KeyCodes::KeyPageUp;
    w().Form_KeyDown(key, KeyCodes::CtrlMask);
    ASSERT_TRUE(WaitIdle());
    const std::int16_t warp = w().tuneChannel.FreqWarpAdj;
    std::size_t from = sim.Commands().size();
    Reactivate();
    ASSERT_TRUE(Pump([&] { return w().tuneState == formTune::TuneIdle && sim.Commands().back() == "GETRawFWPOWER"; }));
    EXPECT_EQ(w().currentStep, 6);
    EXPECT_TRUE(sim.Keyed());

    // The cable reseated: the unit is read again after its return and set up unkeyed.
    Platform::SetLinelessDsr(pty.SlavePath(), false);
    ASSERT_TRUE(Pump([&] { return w().tuneState == formTune::TuneDsrLow; }));
    Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
    ASSERT_TRUE(Pump([&] { return w().tuneState == formTune::TuneDsrHigh; }));
    from = sim.Commands().size();
    for (int tick = 0; tick <= 6 && !GlobalWindow<formParmsGetCurrent>().loaded; ++tick)
        w().timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] {
        const auto heads = HeadsFrom(from);
        return w().tuneState == formTune::TuneIdle && w().buttonOK->isEnabled() &&
               std::count(heads.begin(), heads.end(), "TJDECK00SET 01:") > 0;
    }));
    EXPECT_EQ(w().currentStep, 5);
    EXPECT_EQ(w().tuneChannel.FreqWarpAdj, warp);
    // An activation and the wizard's ticks key nothing either.
    Reactivate();
    for (int tick = 0; tick < 2; ++tick) {
        w().timerDiagnostics_Timer();
        ASSERT_TRUE(WaitIdle());
    }
    Pump([] { return false; }, 200); // what was sent reaches the unit
    for (const std::string& head : HeadsFrom(from))
        EXPECT_NE(head.rfind("TXON", 0), 0u) << head;
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(w().currentStep, 5);

    // The operator's OK keys the warp step again.
    w().buttonOK_Click();
    ASSERT_TRUE(Pump([&] { return w().currentStep == 6 && w().tuneState == formTune::TuneIdle && sim.Keyed(); }));
    EXPECT_EQ(w().tuneChannel.FreqWarpAdj, warp);
}

TEST_F(Tune, PowerCalibrationTakesFourReadingsPerPoint)
{
    StartRun({TestPowerCal});
    Reactivate();
    w().buttonOK_Click();
    ASSERT_EQ(w().currentStep, 7);
    w().buttonOK_Click();
    ASSERT_EQ(w().currentStep, 8);
    EXPECT_EQ(w().tuneChannel.PwrAdj[TunePointMid], 32);
    ASSERT_TRUE(Pump([&] { return w().tuneState == formTune::TuneIdle && sim.Commands().back() == "GETRawFWPOWER"; }));

    for (int point = 0; point < 2; ++point) {
        w().buttonOK_Click(); // starts the four readings of the point
        EXPECT_EQ(w().readingCount, 0);
        for (int reading = 1; reading <= 4; ++reading) {
            const std::size_t from = sim.Commands().size();
            w().timerDiagnostics_Timer();
            ASSERT_TRUE(WaitCommands(from + 1));
            EXPECT_EQ(sim.Commands()[from], "GETRawFWPOWER") << point << " " << reading;
            if (reading < 4) {
                ASSERT_TRUE(WaitIdle());
            }
        }
        ASSERT_TRUE(Pump([&] { return w().calPoint == point + 1 && w().tuneState == formTune::TuneIdle; }));
    }
    // Every reading is 0x80: the second point is made to rise above the first.
    EXPECT_EQ(w().powerCalPoints.AdPoint[0], 128);
    EXPECT_EQ(w().powerCalPoints.AdPoint[1], 129);
    EXPECT_EQ(w().tuneChannel.PwrAdj[TunePointMid], PowerCalDacSteps[2]);
    EXPECT_TRUE(w().tuneChannel.TxSelect);
    EXPECT_EQ(Text(w().labelCurrentDiagValue), "128");
}

TEST_F(Tune, TestParametersGiveUpAfterTheFourthSend)
{
    StartRun();
    sim.SetSilent(true);
    const std::size_t from = sim.Commands().size();
    w().Form_Activate();
    w().timerResponse->setInterval(24 * 3600 * 1000); // running, but the test ticks it
    ASSERT_TRUE(WaitCommands(from + 1));
    for (int tick = 1; tick <= 3; ++tick) {
        w().timerResponse_Timer();
        ASSERT_TRUE(WaitCommands(from + 1 + static_cast<std::size_t>(tick)));
    }
    w().timerResponse_Timer();
    EXPECT_EQ(CommandsFrom(from), std::vector<std::string>(4, "DEV00SET 019:000"));
    EXPECT_EQ(mainWindow.counted, 3);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Unit Not Responding to Setting Test Parameters!");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
    EXPECT_EQ(w().tuneState, formTune::TuneIdle);
}

TEST_F(Tune, CloseResetsTheUnitAndGivesUpOnASilentOne)
{
    StartRun();
    sim.SetSilent(true);
    const std::size_t from = sim.Commands().size();
    w().Unload(ToolWindow::UnloadMode::ControlMenu); // the close box
    EXPECT_TRUE(w().loaded);
    EXPECT_TRUE(w().closeAfterReset);
    ASSERT_TRUE(WaitCommands(from + 1));
    for (int tick = 1; tick <= 3; ++tick)
        w().timerResponse_Timer();
    ASSERT_TRUE(WaitCommands(from + 4));
    EXPECT_TRUE(w().loaded);
    w().timerResponse_Timer();
    EXPECT_EQ(CommandsFrom(from), std::vector<std::string>(4, "XSTATIONRESET 00"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Unit Not Responding to End Test!");
    EXPECT_FALSE(w().loaded);
    EXPECT_EQ(mainWindow.packetTestShown, 0);
}

TEST_F(Tune, LeavingTheReceiverTestsProgramsTheTunedSet)
{
    StartRun({TestRxGain, TestRssiCalVerify});
    EXPECT_EQ(w().currentStep, TuneStepRxSection);
    Reactivate();
    w().buttonOK_Click(); // the receiver introduction: to Rx Gain at the Mid point
    EXPECT_EQ(w().currentStep, 24);
    EXPECT_EQ(w().tunePoint, TunePointMid);
    ASSERT_TRUE(WaitIdle());

    int key = KeyCodes::KeyPageDown;
    const std::int16_t gain = w().tuneChannel.GainAdj;
    w().Form_KeyDown(key, 0);
    EXPECT_EQ(w().tuneChannel.GainAdj, TuneCalc::WrapUnsigned(gain, -1));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Head(sim.Commands()[sim.Commands().size() - 2]), "DECK00SET 01:");
    EXPECT_EQ(sim.Commands().back(), "GAINRXSET");

    boxes.Answer(Platform::MsgResult::Yes); // "Tuning Complete!  Do you want to Save ..."
    w().buttonOK_Click();
    EXPECT_TRUE(w().testDone[TestRxGain]);
    EXPECT_EQ(w().currentStep, TuneStepVerifySection);
    EXPECT_EQ(w().tuneState, formTune::TuneLeaveTx);
    ASSERT_TRUE(Pump([&] { return w().tuneState == formTune::TuneProgrammingTuned; }));
    EXPECT_EQ(sim.Commands().back(), "TXOFF");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Tuning Complete!  Do you want to Save the Parameters?");
    EXPECT_EQ(TransferParms.Freq[9].GainAdj, w().tuneChannel.GainAdj);
    EXPECT_EQ(TransferParms.Freq[9].GainSet, w().tuneChannel.GainAdj);
    EXPECT_EQ(TransferParms.Freq[9].UserPwrSet, 255);

    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(job.loaded);
    EXPECT_EQ(job.parmMode, 15);
    EXPECT_TRUE(job.autoStart);
    EXPECT_TRUE(job.autoReset);
    w().DisableStepButtons();
    job.Unload(); // the job ends without completing: the wizard goes on with the step shown
    EXPECT_TRUE(w().buttonOK->isEnabled());
    EXPECT_NE(w().tuneState, formTune::TuneProgrammingTuned);
}

TEST_F(Tune, TheTunedSetKeepsTheModemsOwnTxTimeout)
{
    unit.Dev0.TxTimeout = 30;
    unit.Dev0.SendScrambledFlags = true;
    LoadSim(unit);
    const int timeout = StoredValue(0, 31);
    ASSERT_GT(timeout, 0);

    ASSERT_NO_FATAL_FAILURE(LeaveReceiverTests({TestRxGain, TestRssiCalVerify}));
    // Test mode cleared both in the modem while it was tuned ...
    EXPECT_NE(std::find(sim.Commands().begin(), sim.Commands().end(), "DEV00SET 031:000"), sim.Commands().end());
    ASSERT_TRUE(RunTunedJob());
    EXPECT_TRUE(boxes.Boxes().size() == 1u) << boxes.LastBox().text; // only the save question
    // ... and the programmed set gives the modem its own values back.
    EXPECT_EQ(StoredValue(0, 31), timeout);
    EXPECT_TRUE(TransferParms.Dev0.SendScrambledFlags);
}

// The tuned set goes only into the unit tuned: another unit found on the cable when the
// job reads the banner gets nothing.
TEST_F(Tune, TheTunedSetIsNotWrittenIntoAnotherUnit)
{
    ASSERT_NO_FATAL_FAILURE(LeaveReceiverTests({TestRxGain, TestRssiCalVerify}));
    ModemParmImage other = unit;
    other.Dev0.TxTimeout = 45;
    sim.SetReply("", "001:LUMENWAVE v2.21 Zoruvur-MX BCE \"Lab unit 3\"");
    LoadDeviceLists(other);
    const auto lists = SimModemImage::DeviceLists(other);
    const std::size_t moved = sim.Commands().size();

    ASSERT_TRUE(RunTunedJob());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.LastBox().text.rfind("The Modem on the cable (Serial Number BCE - ", 0), 0u)
        << boxes.LastBox().text;
    for (int device = 0; device <= 2; ++device)
        EXPECT_EQ(sim.DeviceList(device), lists.at(device)) << "device " << device;
    EXPECT_EQ(StoredValue(0, 31), 45);
    for (const std::string& command : CommandsFrom(moved)) {
        EXPECT_EQ(command.find("NOVSET"), std::string::npos) << command;
        EXPECT_EQ(command.find("SAVE"), std::string::npos) << command;
        EXPECT_EQ(command.find("STATIONRESET"), std::string::npos) << command;
    }
}

TEST_F(Tune, ARunEndingWithAReceiverTestIsFreeOnceItsSetIsProgrammed)
{
    ASSERT_NO_FATAL_FAILURE(LeaveReceiverTests({TestRxGain}));
    EXPECT_EQ(w().currentStep, TuneStepStart); // no verification test follows
    ASSERT_TRUE(RunTunedJob());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(w().buttonOK->isEnabled());

    // The close box resets the unit and the wizard closes.
    const std::size_t from = sim.Commands().size();
    w().Unload(ToolWindow::UnloadMode::ControlMenu);
    ASSERT_TRUE(Pump([&] { return !w().loaded; }));
    EXPECT_EQ(CommandsFrom(from), std::vector<std::string>{"XSTATIONRESET 00"});
}

// A production run on a new modem resets the user's set to the factory defaults, whose tables
// are empty. Those are no unit's calibration: after a Read All took the unit's tables, neither
// the defaults job nor a Copy All of the reset set writes them over the unit's own.
TEST_F(Tune, NewModemDefaultsKeepTheUnitsCalibrationTables)
{
    // A parameter list of the unit's version, so that the jobs program the unit.
    sim.SetReply("LIST", "001: V2.21 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    SetLabUnitTables(unit);
    LoadSim(unit);
    const std::vector<int> calibration = sim.DeckTable();
    ASSERT_FALSE(calibration.empty());
    auto runJob = [&](ParmJobMode job) {
        TransferParms = UserParms;
        ASSERT_TRUE(ParmWindows::OpenParmsRdWr(job, false, true));
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        dialog.buttonOK_Click();
        ASSERT_TRUE(Pump([&] { return !dialog.loaded; }, 30000));
    };
    ASSERT_NO_FATAL_FAILURE(runJob(ParmJob::ReadAll));
    ASSERT_TRUE(UserParms.Table.TablesValid);
    ASSERT_FALSE(UserParms.Unread.Table);

    // No default production data file for the radio, nor the current data file: the set
    // stays the factory defaults.
    ASSERT_FALSE(QFile::exists(QString::fromStdString(AppState::DataFileName)));
    ProductionMode = true;
    w().Show();
    boxes.Answer(Platform::MsgResult::Yes); // a modem that has not been tuned before
    w().buttonStart_Click();
    ASSERT_EQ(w().tuneState, formTune::TuneProgrammingDefaults);
    EXPECT_FALSE(UserParms.Table.TablesValid);
    ASSERT_TRUE(RunTunedJob());
    ASSERT_NO_FATAL_FAILURE(runJob(ParmJob::CopyAll));
    // The copy did write the unit (its short ID, radio and device lists come from the set).
    EXPECT_NE(std::find_if(sim.Commands().begin(), sim.Commands().end(),
                           [](const std::string& c) { return c.find("NOVSAVE") != std::string::npos; }),
              sim.Commands().end());
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text; // the new-modem question only

    const std::vector<int>& after = sim.DeckTable();
    ASSERT_EQ(after.size(), calibration.size());
    for (std::size_t i = 0; i < calibration.size(); ++i)
        ASSERT_EQ(after[i], calibration[i]) << "deck table value " << i;
}

// The new-modem reset with no data file loaded: the factory defaults it makes are the source
// of the CWID and the device parameters the job writes, whatever the set held before (here
// the program's start-up set, none of whose values came from a read, file or edit); the
// unit keeps its calibration tables.
TEST_F(Tune, NewModemDefaultsWriteTheirCwidAndDeviceParameters)
{
    sim.SetReply("LIST", "001: V2.21 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    unit.Dev0.TxTimeout = 45;
    unit.Dev0.ActivityTimeout = 17;
    unit.Dev1.DataForwardTimer = 9;
    unit.Dev1.DteBaudRate = 11;
    SetLabUnitTables(unit);
    LoadSim(unit);
    const std::vector<int> calibration = sim.DeckTable();
    ASSERT_FALSE(QFile::exists(QString::fromStdString(AppState::DataFileName)));
    DidararIVSpecial::MarkStartUpValues(UserParms);

    ProductionMode = true;
    w().Show();
    boxes.Answer(Platform::MsgResult::Yes); // a modem that has not been tuned before
    w().buttonStart_Click();
    ASSERT_EQ(w().tuneState, formTune::TuneProgrammingDefaults);
    const ModemParmImage defaults = UserParms;
    ASSERT_TRUE(RunTunedJob());

    // What the unit should hold: its own set with the defaults merged in as the job merges
    // them, prepared for the write.
    ModemParmImage expected = unit;
    expected.Identity.boardRev = 3; // the unit's "GETRev" answer
    expected.Unread = {};
    DidararIVSpecial::MergeParmsFromFile(expected, defaults);
    DidararIVSpecial::MergeParmsFromFile3(expected, defaults);
    DidararIVSpecial::PrepareParmImageForWrite(expected);
    ASSERT_NE(expected.Dev0.TxTimeout, unit.Dev0.TxTimeout);
    ASSERT_NE(expected.Dev1.DteBaudRate, unit.Dev1.DteBaudRate);
    ParmList lists[3];
    DidararIVParms::EncodeDev0Parms(lists[0], expected);
    DidararIVParms::EncodeDev1Parms(lists[1], expected);
    DidararIVParms::EncodeDev2Parms(lists[2], expected);
    for (int device = 0; device < 3; ++device) {
        const std::map<int, int> held(sim.DeviceList(device).begin(), sim.DeviceList(device).end());
        for (const ParmPair& pair : lists[device]) {
            if (pair.parmNumber == 255 || held.count(pair.parmNumber) == 0)
                continue;
            EXPECT_EQ(held.at(pair.parmNumber), pair.parmValue)
                << "device " << device << " parameter " << pair.parmNumber;
        }
    }
    EXPECT_EQ(sim.ReplyTo("CWID"), "001:CWID is 0,\" \",");
    EXPECT_EQ(sim.DeckTable(), calibration);
}

TEST_F(Tune, ActivationDuringItsOwnReadKeepsTheRead)
{
    w().Show();
    TickOnly({TestTcxo});
    w().buttonStart_Click();
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    w().SetFocusToWindow(); // the operator clicks the wizard while the modem is read ...
    ASSERT_TRUE(w().IsActiveChild());
    EXPECT_EQ(w().tuneState, formTune::TuneReadingParms);

    service.SetFocusToWindow(); // ... and goes back to the read
    service.timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return !service.loaded; }, 15000));
    if (!w().IsActiveChild())
        w().SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return mainWindow.dacValuesShown == 1 && w().tuneState == formTune::TuneIdle; }));
    EXPECT_EQ(w().modemParms.Identity.versionNumber, 221);
    EXPECT_EQ(w().currentStep, TuneStepTxSection);
}

TEST_F(Tune, AFailedReadSetsNothingUpAndProgramsNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartRun({TestTcxo}));
    // A second run on another unit whose read fails: the first unit's set is not used.
    w().buttonStart_Click();
    ASSERT_TRUE(Pump([] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
    GlobalWindow<formParmsGetCurrent>().Unload();
    EXPECT_EQ(w().tuneState, formTune::TuneIdle);
    w().Form_Activate();
    EXPECT_EQ(w().tuneState, formTune::TuneIdle); // no test mode, no deck
    w().FinishTuning();
    EXPECT_EQ(boxes.CountBoxesContaining("The Modem's Parameters have not been read!"), 1u);
    EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
    EXPECT_EQ(mainWindow.dacValuesShown, 1);
}

TEST_F(Tune, KeyedTransmitterIsSwitchedOffWhenTheMainWindowCloses)
{
    ASSERT_NO_FATAL_FAILURE(StartRun({TestTcxo}));
    Reactivate();
    w().buttonOK_Click(); // to the TCXO set-up step
    w().buttonOK_Click(); // confirmed: the transmitter is keyed
    ASSERT_TRUE(Pump([&] { return w().tuneState == formTune::TuneIdle && sim.Commands().back() == "GETRawFWPOWER"; }));
    // "TXOFF", and the wizard goes once the unit has acknowledged it.
    w().Unload(ToolWindow::UnloadMode::MdiForm);
    EXPECT_TRUE(w().loaded);
    ASSERT_TRUE(Pump([&] { return !w().loaded; }));
    EXPECT_EQ(sim.Commands().back(), "TXOFF");
    EXPECT_FALSE(sim.Keyed());
}

TEST_F(Tune, NextAndPreviousTestFollowTheTicks)
{
    w().Show();
    TickOnly({TestRxGain, TestRssiCalVerify});
    w().currentStep = TuneStepTxSection;
    w().buttonNext_Click(); // only a receiver test is ticked: its introduction first
    EXPECT_EQ(w().currentStep, TuneStepRxSection);
    EXPECT_EQ(w().currentTest, TestRxGain);
    w().buttonPrevious_Click(); // nothing ticked before it: the introduction stays
    EXPECT_EQ(w().currentStep, TuneStepRxSection);
    EXPECT_EQ(w().currentTest, TestAutoFrontEnd);
    w().currentTest = TestPowerOut;
    w().PreviousTest(0);
    EXPECT_EQ(w().currentStep, TuneStepTxSection);
    EXPECT_EQ(w().currentTest, TestTcxo);

    // A ticked but disabled box is passed over.
    w().checkTests[TestRxGain]->setEnabled(false);
    w().ShowFirstGroupStep();
    EXPECT_EQ(w().currentStep, TuneStepVerifySection);
}

TEST_F(Tune, EnterPressesOkAndEscCloses)
{
    w().Show();
    w().setFocus(Qt::OtherFocusReason); // no button has the focus
    QTest::keyClick(&w(), Qt::Key_Return); // OK, the default button, starts a run
    EXPECT_EQ(w().tuneState, formTune::TuneReadingParms);
    QTest::keyClick(&w(), Qt::Key_Escape); // Close; the reset waits for the parameter read
    EXPECT_TRUE(w().pendingReset);
    EXPECT_TRUE(w().closeAfterReset);
    int key = KeyCodes::KeyF7;
    w().Form_KeyDown(key, 0); // only with the engineering flag
    EXPECT_TRUE(w().diagPolling);
    EXPECT_EQ(key, KeyCodes::KeyF7);
}

TEST_F(Tune, DacValuesEnteredMarkTheirTestsDone)
{
    w().Show();
    w().tuneChannel.PwrAdj = {10, 20, 30};
    w().tuneChannel.GainAdj = 77;
    DacValuesEntries entries; // what the operator entered in the editor
    entries.FreqWarpAdj = -7;
    entries.Pwr[1] = 60;
    TuningWindows::TuneUpdateDacValues(entries);
    EXPECT_EQ(w().tuneChannel.FreqWarpAdj, -7);
    EXPECT_EQ(w().tuneChannel.PwrAdj, (std::array<std::int16_t, 3>{10, 60, 30}));
    EXPECT_EQ(w().tuneChannel.GainAdj, 77); // not entered: the wizard's own
    for (int test = 0; test < TuneTestCount; ++test)
        EXPECT_EQ(w().testDone[static_cast<std::size_t>(test)], test == TestFreqWarp || test == TestPowerOut) << test;
}

// The unit goes away while the transmitter is turned off for the save (DSR falls, or the
// serial device is lost): the wizard rests, and once the unit is back (after the wait that
// follows DSR, or the device's return) and read again and found the same, it turns the
// transmitter off again and asks for the save, which goes to the parameter job.
enum class Away { Dsr, Device };

class TuneAwayDuringSave : public Tune, public ::testing::WithParamInterface<Away> {};

TEST_P(TuneAwayDuringSave, TheSaveFollowsWhenTheUnitIsBack)
{
    const Away away = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartRun({TestRxGain, TestRssiCalVerify}));
    Reactivate();
    w().buttonOK_Click(); // the receiver introduction: to Rx Gain
    ASSERT_TRUE(WaitIdle());
    int key = KeyCodes::KeyPageDown;
    w().Form_KeyDown(key, 0);
    ASSERT_TRUE(WaitIdle());
    const std::int16_t tuned = w().tuneChannel.GainAdj;

    sim.SetSilent(true); // the "TXOFF" before the save goes unanswered
    const std::size_t before = sim.Commands().size();
    w().buttonOK_Click();
    ASSERT_EQ(w().tuneState, formTune::TuneLeaveTx);
    ASSERT_TRUE(WaitCommands(before + 1));
    ASSERT_EQ(sim.Commands().back(), "TXOFF");
    sim.SetSilent(false);
    boxes.Answer(Platform::MsgResult::Yes); // "Tuning Complete!  Do you want to Save ..."

    if (away == Away::Dsr) {
        bool dsr = false;
        w().RxDsrChange(dsr);
        EXPECT_EQ(w().tuneState, formTune::TuneDsrLow);
        // Resting: an activation sends nothing to a unit that is not there.
        const std::size_t resting = sim.Commands().size();
        w().Form_Activate();
        QApplication::processEvents();
        EXPECT_EQ(sim.Commands().size(), resting);
        EXPECT_EQ(w().tuneState, formTune::TuneDsrLow);
        dsr = true;
        w().RxDsrChange(dsr);
        EXPECT_EQ(w().LinkJob(), ""); // the wait for the unit is no job
        for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && w().tuneState == formTune::TuneDsrHigh;
             ++tick)
            w().timerResponse_Timer();
        // The unit there may be another one: it is read before anything more goes to it.
        ASSERT_EQ(w().tuneState, formTune::TuneCheckingUnit);
        ASSERT_TRUE(RunParameterRead());
    } else {
        w().LinkDeviceChanged(false);
        EXPECT_EQ(w().tuneState, formTune::TuneDsrLow);
        EXPECT_TRUE(w().parmsTaken); // kept until the unit there is read
        w().LinkDeviceChanged(true);
        ASSERT_EQ(w().tuneState, formTune::TuneCheckingUnit);
        ASSERT_TRUE(RunParameterRead());
    }

    ASSERT_TRUE(Pump([&] { return w().tuneState == formTune::TuneProgrammingTuned; }));
    EXPECT_EQ(sim.Commands().back(), "TXOFF");
    EXPECT_EQ(boxes.CountBoxesContaining("Tuning Complete!  Do you want to Save the Parameters?"), 1u);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    ASSERT_TRUE(GlobalWindow<formParmsRdWr>().loaded);
    EXPECT_EQ(GlobalWindow<formParmsRdWr>().expectedUnit.Serial(), w().modemParms.Identity.serialNumber);
    for (const ChannelFreqEntry& channel : TransferParms.Freq)
        EXPECT_EQ(channel.GainAdj, tuned);
}

INSTANTIATE_TEST_SUITE_P(Away, TuneAwayDuringSave, ::testing::Values(Away::Dsr, Away::Device),
                         [](const ::testing::TestParamInfo<Away>& info) {
                             return std::string(info.param == Away::Dsr ? "Dsr" : "Device");
                         });

// Units without a serial number cannot be told apart: after a device change the wizard asks
// once whether the unit read is the one tuned. Its default (No) and No keep the run for the
// unit tuned and send the unit there nothing; OK looks at the unit again. Yes goes on.
class TuneUnserialledBack : public Tune, public ::testing::WithParamInterface<std::optional<Platform::MsgResult>> {};

TEST_P(TuneUnserialledBack, TheOneQuestionIsAskedAndOnlyYesGoesOn)
{
    sim.SetReply("", "001:LUMENWAVE v2.21 Zoruvur-MX P \"Lab unit 3\"");
    ASSERT_NO_FATAL_FAILURE(StartRun({TestRxGain}));
    ASSERT_EQ(w().modemParms.Identity.serialNumber, 0u);
    const ModemParmImage tuned = w().modemParms;
    Reactivate();
    const std::int16_t tunedGain = w().tuneChannel.GainAdj;
    const std::int32_t step = w().currentStep;
    if (GetParam())
        boxes.Answer(*GetParam());
    // A line event the link counts (the cable reseated), then the device's word.
    classComm& link = CommandRetryRule::Link();
    Platform::SetLinelessDsr(pty.SlavePath(), false);
    ASSERT_TRUE(Pump([&] { return !link.GetDSR(); }));
    Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
    ASSERT_TRUE(Pump([&] { return link.GetDSR(); }));
    w().LinkDeviceChanged(false);
    w().LinkDeviceChanged(true);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return boxes.Boxes().size() == 1u; })) << boxes.LastBox().text;
    EXPECT_EQ(boxes.LastBox().text,
              "The Modem was disconnected since its Parameters were read, and Modems without a Serial Number cannot "
              "be told apart.\r\nModem on the cable: Serial Number P - 0\r\nParameters read from: Serial Number "
              "P - 0\r\nIs it the same Modem?");
    EXPECT_EQ(boxes.LastBox().title, "Same Modem?");
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    EXPECT_EQ(w().currentStep, step);
    EXPECT_EQ(w().tuneChannel.GainAdj, tunedGain);
    if (GetParam() == Platform::MsgResult::Yes) {
        EXPECT_TRUE(w().parmsTaken);
        EXPECT_FALSE(w().otherUnitOnCable);
        return;
    }
    // Kept for the unit tuned; nothing of the run reaches the unit there: no deck, no save.
    EXPECT_TRUE(w().otherUnitOnCable);
    EXPECT_FALSE(w().parmsTaken);
    EXPECT_EQ(w().tuneState, formTune::TuneIdle);
    EXPECT_EQ(w().modemParms.Tune.RadioType, tuned.Tune.RadioType);
    const std::size_t from = sim.Commands().size();
    w().Form_Activate();
    w().SendTuneDeck();
    w().FinishTuning();
    QApplication::processEvents();
    EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
    for (const std::string& command : CommandsFrom(from))
        EXPECT_EQ(command.find("SET"), std::string::npos) << command;
    // OK: the unit on the cable is looked at again (a read, which sends nothing to set it).
    w().buttonOK_Click();
    EXPECT_EQ(w().tuneState, formTune::TuneCheckingUnit);
}

INSTANTIATE_TEST_SUITE_P(Answers, TuneUnserialledBack,
                         ::testing::Values(std::optional<Platform::MsgResult>{}, Platform::MsgResult::No,
                                           Platform::MsgResult::Yes),
                         [](const auto& info) {
                             return std::string(!info.param ? "Default"
                                                : *info.param == Platform::MsgResult::No ? "No"
                                                                                         : "Yes");
                         });

} // namespace

namespace {

// A power cycle of an unserialled unit behind the save's question: the save's job asks whether
// the unit is the one tuned, and No writes nothing. OK then reads the unit on the cable and
// asks once more: Yes offers the save again and writes the tuned gain into the unit; No again
// writes nothing, and the run still waits for its unit.
class TuneOkAfterNo : public Tune, public ::testing::WithParamInterface<Platform::MsgResult> {};

TEST_P(TuneOkAfterNo, OkReadsAsksAndSavesOnYes)
{
    sim.SetReply("", "001:LUMENWAVE v2.21 Zoruvur-MX P \"Lab unit 3\"");
    sim.SetReply("LIST", "001: V2.21 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    ASSERT_NO_FATAL_FAILURE(StartRun({TestRxGain, TestRssiCalVerify}));
    Reactivate();
    w().buttonOK_Click(); // the receiver introduction: to Rx Gain
    ASSERT_TRUE(WaitIdle());
    int key = KeyCodes::KeyPageDown;
    w().Form_KeyDown(key, 0);
    ASSERT_TRUE(WaitIdle());
    const std::int16_t tuned = w().tuneChannel.GainAdj;
    const std::string deckBefore = sim.ReplyTo("DECK00NOVPARD");

    classComm& link = CommandRetryRule::Link();
    bool cycled = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (cycled || box.text.rfind("Tuning Complete!", 0) != 0)
            return;
        cycled = true; // the unit's power cycle, behind the question
        Platform::SetLinelessDsr(pty.SlavePath(), false);
        Pump([&] { return !link.GetDSR(); });
        Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
        Pump([&] { return link.GetDSR(); });
        sim.SendRestart();
    });
    boxes.Answer(Platform::MsgResult::Yes); // "Tuning Complete!  Do you want to Save ..."
    boxes.Answer(Platform::MsgResult::No);  // the job's "Is it the same Modem?"
    w().buttonOK->click();
    ASSERT_TRUE(Pump([] { return GlobalWindow<formParmsRdWr>().loaded; }));
    ASSERT_TRUE(cycled);
    ASSERT_TRUE(RunTunedJob());
    boxes.SetWhileOpen({});
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.LastBox().title, "Same Modem?");
    EXPECT_TRUE(w().otherUnitOnCable);
    EXPECT_EQ(sim.ReplyTo("DECK00NOVPARD"), deckBefore);

    // OK: the unit on the cable is read and asked about once more.
    const bool yes = GetParam() == Platform::MsgResult::Yes;
    boxes.Clear();
    boxes.Answer(GetParam()); // "Is it the same Modem?"
    if (yes)
        boxes.Answer(Platform::MsgResult::Yes); // "... Do you want to Save them now?"
    const std::size_t from = sim.Commands().size();
    w().buttonOK->click();
    EXPECT_EQ(w().tuneState, formTune::TuneCheckingUnit);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return boxes.Boxes().size() == (yes ? 2u : 1u); })) << boxes.LastBox().text;
    EXPECT_EQ(boxes.Boxes()[0].title, "Same Modem?");
    if (!yes) {
        QApplication::processEvents();
        EXPECT_TRUE(w().otherUnitOnCable);
        EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
        EXPECT_EQ(sim.ReplyTo("DECK00NOVPARD"), deckBefore);
        for (const std::string& command : CommandsFrom(from))
            EXPECT_EQ(command.find("SET"), std::string::npos) << command;
        return;
    }
    EXPECT_EQ(boxes.LastBox().text, "The Tuned Parameters were not Saved into this Modem.\r\nDo you want to Save them now?");
    ASSERT_TRUE(RunTunedJob());
    EXPECT_EQ(boxes.Boxes().size(), 2u) << boxes.LastBox().text;
    ModemParmImage held = unit;
    std::int16_t lines = 0;
    ASSERT_EQ(DidararIVParms::ParseRadioDeckText(lines, held, sim.ReplyTo("DECK00NOVPARD"), 0, 40, true), "");
    for (const ChannelFreqEntry& channel : held.Freq)
        EXPECT_EQ(channel.GainAdj, tuned);
}

INSTANTIATE_TEST_SUITE_P(Answers, TuneOkAfterNo, ::testing::Values(Platform::MsgResult::Yes, Platform::MsgResult::No),
                         [](const auto& info) { return std::string(info.param == Platform::MsgResult::Yes ? "Yes" : "No"); });

} // namespace
