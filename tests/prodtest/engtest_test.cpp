// The engineering test console against the simulated modem: the test-mode entry and the
// station reset that ends it, time-outs and resends (by calling the timer handler), the
// deferred requests, the hot keys and the Send button, the diagnostics poll, the reconnect
// after a restart or a DSR change, and the settings section.
#include "prodtest_fixture.h"

#include "diagnostics/ui/diagwindows.h"
#include "diagnostics/ui/formonline.h"
#include "platform/clock.h"

#include "foundation/ui/keys.h"
#include "foundation/ui/textnum.h"
#include "prodtest/ui/formengtest.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

using namespace TestConsole;
using Strings = std::vector<std::string>;

namespace {

class EngTestTest : public ConsoleTest {
protected:
    formEngTest& eng = GlobalWindow<formEngTest>();

    // A reply frame from unit 0, written behind the silent simulated modem.
    void Reply(const std::string& text, char function = 's')
    {
        ASSERT_TRUE(pty.WriteMaster(SimModem::Frame("P", 0, function, text, function != 'r')));
    }
    void Answer(const std::string& text, const std::function<bool()>& until)
    {
        Reply(text);
        ASSERT_TRUE(Pump(until));
    }
    bool InState(std::int32_t state)
    {
        return Pump([this, state] { return eng.testState == state; });
    }
    // A reply the console may drop: written, and waited for until the link has taken it in.
    void Deliver(const std::string& text)
    {
        const std::string frame = SimModem::Frame("P", 0, 's', text, true);
        const std::uint32_t received = ComGen::PrimaryComm().GetRxBytes();
        ASSERT_TRUE(pty.WriteMaster(frame));
        ASSERT_TRUE(Pump([&] { return ComGen::PrimaryComm().GetRxBytes() >= received + frame.size(); }));
    }
};

} // namespace

TEST_F(EngTestTest, EntersTestModeAppliesFrequenciesAndEndsWithStationReset)
{
    AppState::EngRxFreq = 451025000;
    AppState::EngTxFreq = 456025000;
    ASSERT_TRUE(OpenInTestMode(eng));
    const std::size_t start = IndexOf("DEV00SET 019:000");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(HeadsFrom(start), (Strings{"DEV00SET 019:000", "DEV00SET 031:000", "ONTP", "TXOFF",
                                         "TJDECK00SET 00:", "TJDECK00SET 01:"}));
    // Test mode's values went to the modem only; the fields' frequencies went to the deck.
    EXPECT_EQ(eng.modemParms.Dev0.TxTimeout, 30);
    EXPECT_TRUE(eng.modemParms.Dev0.SendScrambledFlags);
    EXPECT_EQ(eng.radioParms.RxFreq, 451025000);
    EXPECT_EQ(eng.radioParms.TxFreq, 456025000);
    EXPECT_EQ(eng.radioParms.UserPwrSet, 255);
    // The modem's threshold is shown within the scroll bar's limits.
    EXPECT_EQ(eng.labelRssiThreshold->text().toStdString(), "-105 dBm");
    const std::string block01 = sim.Commands()[start + 5];
    EXPECT_EQ(block01.substr(std::string("TJDECK00SET 01:").size() + 29 * 2, 2), "FF"); // full user power

    // The close box ends the test: the window stays until the reset is over.
    const std::size_t before = sim.Commands().size();
    EXPECT_FALSE(eng.Unload(ToolWindow::UnloadMode::ControlMenu));
    EXPECT_TRUE(eng.loaded);
    EXPECT_EQ(eng.resetWaitLimit, ResetWaitTicksX);
    ASSERT_TRUE(Pump([this] { return !eng.loaded; }));
    EXPECT_EQ(CommandsFrom(before), Strings{"XSTATIONRESET 00"});
    EXPECT_EQ(sim.ResetsDone(), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(eng.testState, StateIdle);
}

TEST_F(EngTestTest, TimeOutResendsTheSamePairThenGivesUpWithItsMessage)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    sim.SetSilent(true);
    const std::size_t from = sim.Commands().size();
    eng.Form_Activate(); // each activation enters test mode again
    ASSERT_TRUE(WaitCommands(from + 1));
    for (std::size_t resend = 1; resend <= 3; ++resend) {
        eng.timerResponse_Timer();
        ASSERT_TRUE(WaitCommands(from + 1 + resend));
    }
    EXPECT_EQ(CommandsFrom(from), Strings(4, "DEV00SET 019:000"));
    EXPECT_EQ(mainWindow.counted, 3); // each resend counts on the main window's test number
    EXPECT_EQ(eng.retryCount, 3);

    eng.timerResponse_Timer(); // the fourth time-out gives up
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, NotRespondingTestParms);
    EXPECT_EQ(boxes.LastBox().title, "Error");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
    EXPECT_EQ(eng.testState, StateIdle);
    EXPECT_EQ(sim.Commands().size(), from + 4);
}

TEST_F(EngTestTest, ChainedStepsInheritTheResendsAlreadyUsed)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    sim.SetSilent(true);
    const std::size_t from = sim.Commands().size();
    int f8 = KeyCodes::KeyF1 + 7;
    eng.Form_KeyDown(f8, 0);
    EXPECT_EQ(f8, 0);
    ASSERT_TRUE(WaitCommands(from + 1));
    eng.timerResponse_Timer();
    eng.timerResponse_Timer();
    ASSERT_TRUE(WaitCommands(from + 3));
    // "TXOFF" was answered after two resends: the block goes out with the resends used. The
    // ":Ok" that follows (the last resend's, when the first was an earlier send's, late) is
    // not the block's. The block gets one resend, then the step ends without a message.
    Answer("001:Ok", [this] { return eng.testState == StateTjDeck00; });
    EXPECT_EQ(eng.retryCount, 2);
    Deliver("001:Ok");
    EXPECT_EQ(eng.testState, StateTjDeck00);
    // The second resend's ":Ok" is awaited no longer than an interval after it: the block goes.
    ASSERT_TRUE(WaitCommands(from + 4));
    eng.timerResponse_Timer();
    ASSERT_TRUE(WaitCommands(from + 5));
    eng.timerResponse_Timer();
    EXPECT_EQ(HeadsFrom(from), (Strings{"TXOFF", "TXOFF", "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 00:"}));
    EXPECT_EQ(eng.testState, StateIdle);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(EngTestTest, LateOkOfACommandResentThroughItsFirstSendDoesNotAnswerTheNextOne)
{
    // The program's time stands still: a late ":Ok" stays awaited until it comes.
    Platform::TestClock clock(Platform::SecondsSinceMidnight());
    const Platform::ScopedClock useClock(clock);
    ASSERT_TRUE(OpenInTestMode(eng));
    sim.SetSilent(true);
    const std::size_t from = sim.Commands().size();
    eng.SendTxOff();
    ASSERT_TRUE(WaitCommands(from + 1));
    eng.timerResponse_Timer(); // "TXOFF" goes out again through its first send
    ASSERT_TRUE(WaitCommands(from + 2));
    Answer("001:Ok", [this] { return eng.testState == StateIdle; });

    // The ":Ok" that may still follow for the resend is not the keying command's: the keying
    // command waits for the line until it came.
    eng.SendTxOn();
    Pump([] { return false; }, 200);
    EXPECT_EQ(sim.Commands().size(), from + 2);
    Deliver("001:Ok");
    EXPECT_EQ(eng.testState, StateTxOn);
    ASSERT_TRUE(WaitCommands(from + 3));
    Answer("001:Ok", [this] { return eng.testState == StateRawFwPower; });
    ASSERT_TRUE(WaitCommands(from + 4)); // the reading's request on its way to the modem
    const Strings sent = CommandsFrom(from);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(Strings(sent.begin(), sent.begin() + 2), Strings(2, "TXOFF"));
    EXPECT_EQ(sent[2].rfind("TXON ", 0), 0u);
    EXPECT_EQ(sent[3], "GETRawFWPOWER");
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A slow unit answers every send of test mode's first pair, late, after two resends: the two
// ":Ok"s that follow the first are the resends' own. The second pair waits for them and is
// answered by its own ":Ok" before the entry goes on.
TEST_F(EngTestTest, LateOksOfEveryResendOfTheFirstPairDoNotAnswerTheSecond)
{
    // The program's time stands still: the late ":Ok"s stay awaited until they come.
    Platform::TestClock clock(Platform::SecondsSinceMidnight());
    const Platform::ScopedClock useClock(clock);
    ASSERT_TRUE(OpenInTestMode(eng));
    const std::size_t from = sim.Commands().size();
    sim.SetReplyDelay(400);
    eng.Form_Activate(); // each activation enters test mode again
    ASSERT_TRUE(WaitCommands(from + 1));
    eng.timerResponse_Timer();
    ASSERT_TRUE(WaitCommands(from + 2));
    eng.timerResponse_Timer();
    ASSERT_TRUE(WaitCommands(from + 3));

    ASSERT_TRUE(Pump([&] { return sim.Commands().back() == "DEV00SET 031:000"; }));
    Pump([] { return false; }, 200);
    EXPECT_EQ(sim.Commands().back(), "DEV00SET 031:000");
    ASSERT_TRUE(Pump([&] { return IndexOf("TJDECK00SET 01:", from) != std::string::npos && eng.testState == StateIdle; }));
    EXPECT_EQ(HeadsFrom(from), (Strings{"DEV00SET 019:000", "DEV00SET 019:000", "DEV00SET 019:000",
                                        "DEV00SET 031:000", "ONTP", "TXOFF", "TJDECK00SET 00:",
                                        "TJDECK00SET 01:"}));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(EngTestTest, TimeOutWhileKeyedSendsTxOnAgainNotTheReading)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    sim.SetSilent(true);
    const std::size_t from = sim.Commands().size();
    eng.SendTxOn();
    ASSERT_TRUE(WaitCommands(from + 1));
    Answer("001:Ok", [this] { return eng.testState == StateRawFwPower; });
    ASSERT_TRUE(WaitCommands(from + 2));
    eng.timerResponse_Timer();
    ASSERT_TRUE(WaitCommands(from + 3));
    EXPECT_EQ(CommandsFrom(from), (Strings{"TXON 1", "GETRawFWPOWER", "TXON 1"}));
    EXPECT_EQ(eng.testState, StateTxOn);
    EXPECT_EQ(eng.retryCount, 1);
}

TEST_F(EngTestTest, KeyedTransmitterIsSwitchedOffWhenTheMainWindowCloses)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    int key = KeyCodes::KeyF5;
    eng.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([this] { return eng.testState == StateIdle && sim.Commands().back() == "GETRawFWPOWER"; }));
    // No station reset on this way out: "TXOFF", and the console goes once the unit has
    // acknowledged it.
    eng.Unload(ToolWindow::UnloadMode::MdiForm);
    EXPECT_TRUE(eng.loaded);
    ASSERT_TRUE(Pump([this] { return !eng.loaded; }));
    EXPECT_EQ(sim.Commands().back(), "TXOFF");
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(sim.ResetsDone(), 0);
}

TEST_F(EngTestTest, RequestsWhileAStepIsOutstandingWaitAndReplayEndTestFirst)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    sim.SetSilent(true);
    const std::size_t from = sim.Commands().size();
    eng.SendTxOn();
    ASSERT_TRUE(WaitCommands(from + 1));
    // The window shows the transmit side at once; the requests wait, each once.
    EXPECT_TRUE(eng.transmitting);
    EXPECT_EQ(eng.labelXcvrStatus->text().toStdString(), "Tx'ing");
    eng.SendTxOn();
    eng.SendTxOn();
    eng.ApplyTestFrequencies(false);
    eng.EndTest();
    EXPECT_TRUE(eng.pendingTxOn && eng.pendingApplyFreqs && eng.pendingEndTest);

    Answer("001:Ok", [this] { return eng.testState == StateRawFwPower; });
    Answer("001:Raw_Forward Power: 80", [this] { return eng.testState == StateResetSent; });
    ASSERT_TRUE(WaitCommands(from + 3));
    EXPECT_EQ(CommandsFrom(from), (Strings{"TXON 1", "GETRawFWPOWER", "XSTATIONRESET 00"}));
    EXPECT_FALSE(eng.pendingEndTest);
    EXPECT_TRUE(eng.pendingApplyFreqs); // deferred again behind the reset
    EXPECT_TRUE(eng.pendingTxOn);
}

TEST_F(EngTestTest, RequestsWhileReadingParametersAndEndWithoutTestMode)
{
    DetachTimers(eng);
    eng.Show();
    ASSERT_EQ(eng.testState, StateReadingParms);
    const std::size_t from = sim.Commands().size();
    eng.ApplyTestFrequencies(false); // dropped while the parameters are read
    EXPECT_FALSE(eng.pendingApplyFreqs);
    eng.SendTxOn(); // remembered
    EXPECT_TRUE(eng.pendingTxOn);
    eng.EndTest(); // test mode never entered: the console just goes
    EXPECT_FALSE(eng.loaded);
    PumpEventsUntil([] { return false; }, 100);
    for (const std::string& command : CommandsFrom(from))
        EXPECT_EQ(command.find("STATIONRESET"), std::string::npos) << command;
}

TEST_F(EngTestTest, HotKeysWrapTheSelectedSettingAndSendItsBlockAndWord)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    eng.optionAdjSelect[5]->setChecked(true); // RSSI Cal Adj
    eng.radioParms.RssiCalAdj = 127;
    std::size_t from = sim.Commands().size();
    int key = KeyCodes::KeyPageUp;
    eng.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(eng.radioParms.RssiCalAdj, -128);
    EXPECT_EQ(eng.labelRssiCalAdj->text().toStdString(), "-128");
    ASSERT_TRUE(WaitIdle(eng));
    EXPECT_EQ(HeadsFrom(from), (Strings{"DECK00SET 00:", "CSSET"}));

    // Another modifier leaves the key to the focused field.
    key = KeyCodes::KeyPageUp;
    eng.Form_KeyDown(key, KeyCodes::ShiftMask);
    EXPECT_EQ(key, KeyCodes::KeyPageUp);

    // Ctrl+PgDn on "Freq Warp Adj:" goes down ten within -128..127.
    eng.optionAdjSelect[7]->setChecked(true);
    eng.radioParms.FreqWarpAdj = -120;
    from = sim.Commands().size();
    key = KeyCodes::KeyPageDown;
    eng.Form_KeyDown(key, KeyCodes::CtrlMask);
    EXPECT_EQ(eng.radioParms.FreqWarpAdj, 126);
    ASSERT_TRUE(WaitIdle(eng));
    EXPECT_EQ(HeadsFrom(from), (Strings{"DECK00SET 01:", "ADJTXFREQ"}));

    // Send clamps instead: -5 on "Power Adj:" stores 0 and re-applies the channel.
    eng.optionAdjSelect[0]->setChecked(true);
    eng.textDirectDac->SetText("-5");
    from = sim.Commands().size();
    eng.buttonDirectDac_Click();
    EXPECT_EQ(eng.radioParms.PwrSet, 0);
    EXPECT_EQ(eng.textDirectDac->Text(), "0");
    ASSERT_TRUE(WaitIdle(eng));
    EXPECT_EQ(HeadsFrom(from), (Strings{"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:"}));
}

TEST_F(EngTestTest, DiagnosticsPollAlternatesStatusAndLevel)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    std::size_t from = sim.Commands().size();
    eng.timerDiagnostics_Timer();
    ASSERT_TRUE(WaitIdle(eng));
    eng.timerDiagnostics_Timer();
    ASSERT_TRUE(WaitIdle(eng));
    EXPECT_EQ(CommandsFrom(from), (Strings{"DIAG", "GETRSSI"}));
    EXPECT_EQ(eng.labelUnitId->text().toStdString(), "1");
    EXPECT_EQ(eng.labelBatteryVoltage->text().toStdString(), "13.8 V");
    EXPECT_EQ(eng.labelTemperature->text().toStdString(), "25 C");
    EXPECT_EQ(eng.labelCurrentLevel->text().toStdString(), "-90 dBm");

    // Keyed, with "&Vpp" ticked, the level is the reverse power; shown in dBm when asked.
    eng.SendTxOn();
    ASSERT_TRUE(WaitIdle(eng));
    eng.checkPeakAndRevPwr->setChecked(true);
    eng.checkDbmPwr->setChecked(true);
    sim.SetReply("GETRVPOWER", "001:Reverse Power: 02.5 Watts");
    from = sim.Commands().size();
    eng.timerDiagnostics_Timer();
    ASSERT_TRUE(WaitIdle(eng));
    eng.timerDiagnostics_Timer();
    ASSERT_TRUE(WaitIdle(eng));
    EXPECT_EQ(CommandsFrom(from), (Strings{"DIAG", "GETRVPOWER"}));
    EXPECT_EQ(eng.labelCurrentLevel->text().toStdString(), "34.0 dBm");
    EXPECT_EQ(eng.labelTitleLevel->text().toStdString(), "Rev Pwr");

    // With "Dia&g En:" cleared the poll sends nothing and keeps its turn.
    eng.checkDiagEn->setChecked(false);
    const bool next = eng.levelPollNext;
    from = sim.Commands().size();
    eng.timerDiagnostics_Timer();
    EXPECT_EQ(eng.levelPollNext, next);
    EXPECT_EQ(eng.testState, StateIdle);
}

// Online Diagnostics monitoring the same link while the console polls: the replies to the
// console's "DIAG" and level requests are the console's, never reports of a unit, while a
// unit's own report still lands in the grid.
TEST_F(EngTestTest, OnlineDiagnosticsTakesNoReplyOfTheConsolesPoll)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    DiagWindows::ShowOnlineDiagnostics();
    formOnLine& online = GlobalWindow<formOnLine>();
    ASSERT_TRUE(online.loaded);
    ASSERT_TRUE(RunParameterRead());
    if (!online.IsActiveChild())
        online.SetFocusToWindow();
    ASSERT_EQ(online.monitorState, formOnLine::MonitorState::Monitoring);

    const std::size_t beforeActivation = sim.Commands().size();
    eng.SetFocusToWindow(); // the console enters test mode again and polls
    ASSERT_TRUE(Pump([this] { return eng.IsActiveChild(); }));
    // The test mode's deck settings (the radio section, then the channel) reach the modem
    // before the poll is counted.
    ASSERT_TRUE(Pump([&] {
        const Strings sent = CommandsFrom(beforeActivation);
        return std::any_of(sent.begin(), sent.end(),
                           [](const std::string& c) { return c.rfind("TJDECK00SET 01:", 0) == 0; });
    }));
    ASSERT_TRUE(WaitIdle(eng));
    const std::size_t from = sim.Commands().size();
    for (int tick = 0; tick < 4; ++tick) {
        eng.timerDiagnostics_Timer();
        ASSERT_TRUE(WaitIdle(eng));
    }
    EXPECT_EQ(CommandsFrom(from), (Strings{"DIAG", "GETRSSI", "DIAG", "GETRSSI"}));
    EXPECT_EQ(eng.labelUnitId->text().toStdString(), "1");

    ASSERT_TRUE(pty.WriteMaster("0012,+025,13.8,-080,-085,02.5,0,010,010\r\n"));
    ASSERT_TRUE(Pump([&online] { return online.store.ringCount > 0; }));
    EXPECT_EQ(online.store.ringCount, 1);
    EXPECT_EQ(online.CellText(0, 0), "12");
    EXPECT_EQ(online.monitorState, formOnLine::MonitorState::Monitoring);
}

TEST_F(EngTestTest, RestartFrameAndDsrChangesLeadBackToAParameterRead)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    // The modem restarted while the console is active: its parameters are read again.
    Reply("", 'r');
    ASSERT_TRUE(InState(StateReadingParms));
    EXPECT_TRUE(GlobalWindow<formParmsGetCurrent>().loaded);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(WaitIdle(eng));

    // The modem goes: the outstanding step is abandoned; ending the test now just unloads.
    bool low = false;
    eng.RxDsrChange(low);
    EXPECT_EQ(eng.testState, StateModemAbsent);
    bool high = true;
    eng.RxDsrChange(high);
    EXPECT_EQ(eng.testState, StateModemBack);
    for (int tick = 0; tick < DsrReturnTicks; ++tick)
        eng.timerResponse_Timer();
    EXPECT_EQ(eng.testState, StateModemBack);
    eng.timerResponse_Timer(); // the sixth tick asks for the parameters
    EXPECT_EQ(eng.testState, StateReadingParms);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(WaitIdle(eng));
    eng.RxDsrChange(low);
    const std::size_t from = sim.Commands().size();
    eng.buttonClose_Click();
    EXPECT_FALSE(eng.loaded);
    EXPECT_EQ(sim.Commands().size(), from);
}

TEST_F(EngTestTest, SettingsKeepPositionAndFrequenciesOnlyOnceOpened)
{
    ASSERT_TRUE(General::WriteIni(ini, formEngTest::SectionName, "Left", std::string_view("abc")));
    ASSERT_TRUE(General::WriteIni(ini, formEngTest::SectionName, "Top", std::string_view("300")));
    ASSERT_TRUE(General::WriteIni(ini, formEngTest::SectionName, "Rx Freq", std::string_view("452000000")));
    ASSERT_TRUE(General::WriteIni(ini, formEngTest::SectionName, "Tx Freq", std::string_view("x")));
    AppState::EngRxFreq = 450000000;
    AppState::EngTxFreq = 450000000;
    eng.savedLeft = 120;
    eng.RestoreFormParameters(ini, formEngTest::SectionName);
    EXPECT_EQ(eng.savedLeft, 120); // not a number: kept
    EXPECT_EQ(eng.savedTop, 300);
    EXPECT_EQ(AppState::EngRxFreq, 452000000);
    EXPECT_EQ(AppState::EngTxFreq, 450000000);

    const std::string other = dir.filePath("other.ini").toStdString();
    eng.SaveFormParameters(other, formEngTest::SectionName); // never opened: nothing written
    EXPECT_EQ(General::ReadIni(other, formEngTest::SectionName, "Rx Freq", "none"), "none");

    DetachTimers(eng);
    eng.Show();
    eng.textTxFreq->SetValue(455500000);
    eng.Unload(); // leaves without a reset while the parameters are read
    eng.SaveFormParameters(other, formEngTest::SectionName);
    EXPECT_EQ(General::ReadIni(other, formEngTest::SectionName, "Rx Freq", "none"), "452000000");
    EXPECT_EQ(General::ReadIni(other, formEngTest::SectionName, "Tx Freq", "none"), "455500000");
}
