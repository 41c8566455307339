// The user test window against the simulated modem: selecting and keying a channel, the
// readings, programming the selected channel and ending the test with a station reset.
#include "tuning_fixture.h"

#include "diagnostics/levelmeter.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/textnum.h"
#include "platform/clock.h"
#include "tuning/ui/formusertest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

#include <algorithm>
#include <utility>

namespace {

class UserTest : public TuningWindowTest {
protected:
    // The window open, the unit's parameters taken and its selected channel put into use.
    formUserTest& OpenIdle()
    {
        formUserTest& w = GlobalWindow<formUserTest>();
        w.Show();
        EXPECT_TRUE(RunParameterRead());
        EXPECT_TRUE(Pump([&] {
            return w.stepState == StepIdle && !sim.Commands().empty() &&
                   sim.Commands().back() == "DEV00SET 221:005";
        }));
        return w;
    }

    // One diagnostics tick and its reply.
    void Poll(formUserTest& w)
    {
        const std::size_t sent = sim.Commands().size();
        w.timerDiagnostics_Timer();
        ASSERT_TRUE(WaitCommands(sent + 1));
        ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    }

    static std::string Text(const QLabel* label) { return label->text().toStdString(); }
};

TEST_F(UserTest, KeyingAChannelAndReadingItsLevels)
{
    formUserTest& w = OpenIdle();
    EXPECT_EQ(sim.Commands().back(), "DEV00SET 221:005");
    EXPECT_EQ(w.textTxFreq->Value(), unit.Freq[5].TxFreq);
    EXPECT_EQ(Text(w.labelXcvrStatus), "Rx'ing");
    const std::size_t start = sim.Commands().size();

    w.comboTransmitMode->setCurrentIndex(2); // "Random Data"
    int key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(Text(w.labelXcvrStatus), "Tx'ing");
    EXPECT_EQ(w.checkPeakAndRevPwr->text(), "Re&v Pwr");
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    EXPECT_EQ(CommandsFrom(start), (std::vector<std::string>{"TXON 4", "GETRawFWPOWER"}));

    // The polls alternate between the status record and the transmit level.
    Poll(w);
    EXPECT_EQ(sim.Commands().back(), "DIAG");
    EXPECT_EQ(Text(w.labelUnitId), "1");
    EXPECT_EQ(Text(w.labelTemperature), "25 C");
    EXPECT_EQ(Text(w.labelBatteryVoltage), "13.8 V");
    EXPECT_EQ(Text(w.labelPreambleTotal), "15");
    Poll(w);
    EXPECT_EQ(sim.Commands().back(), "GETFWPOWER");
    EXPECT_EQ(Text(w.labelCurrentLevel), "5.0 W");
    EXPECT_EQ(w.panelCurrentLevel->FloodPercent(), 79);
    w.checkPeakAndRevPwr->setChecked(true);
    EXPECT_EQ(Text(w.labelTitleLevel), "Rev Pwr");
    Poll(w);
    Poll(w);
    EXPECT_EQ(sim.Commands().back(), "GETRVPOWER");
    EXPECT_EQ(Text(w.labelCurrentLevel), "0.2 W");

    key = KeyCodes::KeyF6;
    w.Form_KeyDown(key, 0);
    EXPECT_EQ(Text(w.labelXcvrStatus), "Rx'ing");
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    EXPECT_EQ(sim.Commands().back(), "TXOFF");
    Poll(w);
    Poll(w);
    EXPECT_EQ(sim.Commands().back(), "GETPEAK"); // "&Vpp" is still checked
    EXPECT_EQ(Text(w.labelCurrentLevel), "1.5 V");
}

TEST_F(UserTest, KeyingBeforeTheParametersAreReadIsSentOnceTheWindowIsIdle)
{
    formUserTest& w = GlobalWindow<formUserTest>();
    w.Show();
    int key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(Text(w.labelXcvrStatus), "Tx'ing");
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && !w.txOnPending; }));
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && sim.Commands().back() == "GETRawFWPOWER"; }));
    const auto& sent = sim.Commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "TXON 1"), sent.end());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(UserTest, KeysPressedWhileBusyAreSentInTurn)
{
    formUserTest& w = OpenIdle();
    const std::size_t start = sim.Commands().size();
    w.timerDiagnostics_Timer(); // a poll outstanding
    int key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    key = KeyCodes::KeyF6;
    w.Form_KeyDown(key, 0);
    EXPECT_TRUE(w.txOnPending);
    EXPECT_TRUE(w.txOffPending);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && !w.txOffPending; }));
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    EXPECT_EQ(CommandsFrom(start),
              (std::vector<std::string>{"DIAG", "TXON 1", "GETRawFWPOWER", "TXOFF"}));
}

TEST_F(UserTest, AnotherChannelFromTheListThenProgrammedWithAReset)
{
    formUserTest& w = OpenIdle();
    const std::size_t start = sim.Commands().size();
    w.comboSelectedChan->setCurrentIndex(2);
    EXPECT_EQ(w.textRxFreq->Value(), unit.Freq[2].RxFreq);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));

    w.buttonProgSelectedChan_Click();
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    EXPECT_EQ(CommandsFrom(start), (std::vector<std::string>{"DEV00SET 221:002", "DEV00NOVSET 221:002",
                                                             "NOVSAVE", "XSTATIONRESET 00"}));
    EXPECT_EQ(sim.ResetsDone(), 1);
    // The restart frame of this reset only advanced the exchange: no new parameter read.
    EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().loaded);
    EXPECT_TRUE(w.loaded);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A slow unit answers every send of a command, late: the channel's "DEV00NOVSET" went out
// three times before its first ":Ok" came. The two that follow are the resends' own: the save
// waits for them, is sent, and only its own ":Ok" lets the reset go out.
TEST_F(UserTest, LateOksOfEveryResendOfTheChannelDoNotAnswerItsSave)
{
    // The program's time stands still: the late ":Ok"s stay awaited until they come.
    Platform::TestClock clock(Platform::SecondsSinceMidnight());
    const Platform::ScopedClock useClock(clock);
    formUserTest& w = OpenIdle();
    w.comboSelectedChan->setCurrentIndex(2);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    const std::size_t start = sim.Commands().size();
    sim.SetReplyDelay(400);
    w.buttonProgSelectedChan_Click();
    ASSERT_TRUE(WaitCommands(start + 1));
    w.timerResponse_Timer();
    ASSERT_TRUE(WaitCommands(start + 2));
    w.timerResponse_Timer();
    ASSERT_TRUE(WaitCommands(start + 3));

    // The save goes out once the resends' ":Ok"s came; the reset waits for the save's own.
    ASSERT_TRUE(Pump([&] { return sim.Commands().back() == "NOVSAVE"; }));
    Pump([] { return false; }, 200);
    EXPECT_EQ(sim.Commands().back(), "NOVSAVE");
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && sim.ResetsDone() == 1; }));
    EXPECT_EQ(CommandsFrom(start),
              (std::vector<std::string>{"DEV00NOVSET 221:002", "DEV00NOVSET 221:002", "DEV00NOVSET 221:002",
                                        "NOVSAVE", "XSTATIONRESET 00"}));
    const std::vector<std::pair<int, int>>& saved = sim.DeviceList(0);
    EXPECT_NE(std::find(saved.begin(), saved.end(), std::pair<int, int>{221, 2}), saved.end());
    EXPECT_TRUE(w.loaded);
    EXPECT_EQ(w.retryCount, 0);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(UserTest, CloseResetsTheStationThenUnloads)
{
    formUserTest& w = OpenIdle();
    w.Unload(ToolWindow::UnloadMode::ControlMenu); // the close box: the reset first
    EXPECT_TRUE(w.loaded);
    EXPECT_EQ(w.stepState, StepEndResetAck);
    ASSERT_TRUE(Pump([&] { return !w.loaded; }));
    EXPECT_EQ(sim.Commands().back(), "XSTATIONRESET 00");
    EXPECT_EQ(sim.ResetsDone(), 1);
}

TEST_F(UserTest, UnansweredEndResetReportsAndUnloads)
{
    formUserTest& w = OpenIdle();
    sim.SetResetAnswers(true, false); // no ENQ after the restart
    w.buttonClose_Click();
    ASSERT_TRUE(Pump([&] { return w.stepState == StepEndResetEnq; }));
    for (int tick = 1; tick <= 4; ++tick)
        w.timerResponse_Timer();
    EXPECT_TRUE(w.loaded);
    w.timerResponse_Timer(); // the fifth interval without the ENQ
    EXPECT_FALSE(w.loaded);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Unit Not Responding to End Test!");
}

TEST_F(UserTest, ActivationDuringItsOwnReadKeepsTheRead)
{
    formUserTest& w = GlobalWindow<formUserTest>();
    w.Show();
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    w.SetFocusToWindow(); // the operator clicks the window while the modem is read ...
    ASSERT_TRUE(w.IsActiveChild());
    EXPECT_EQ(w.stepState, StepReadParms);

    service.SetFocusToWindow(); // ... and goes back to the read
    service.timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return !service.loaded; }, 15000));
    if (!w.IsActiveChild())
        w.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && sim.Commands().back() == "DEV00SET 221:005"; }));
    EXPECT_EQ(w.modemParms.Identity.versionNumber, 221);
}

TEST_F(UserTest, ProgrammingWaitsForASuccessfulReadKeyingDoesNot)
{
    formUserTest& w = OpenIdle();
    // F9 reads again, and this read fails: the set held is no longer the modem's.
    int key = KeyCodes::KeyF9;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
    GlobalWindow<formParmsGetCurrent>().Unload();
    ASSERT_EQ(w.stepState, StepIdle);

    w.buttonProgSelectedChan_Click();
    EXPECT_EQ(w.stepState, StepIdle); // nothing went out
    EXPECT_EQ(boxes.CountBoxesContaining("The Modem's Parameters have not been read!"), 1u);
    // Keying uses none of the unit's parameters.
    key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(w.transmitting);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && sim.Commands().back() == "GETRawFWPOWER"; }));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(UserTest, KeyedTransmitterIsSwitchedOffWhenTheMainWindowCloses)
{
    formUserTest& w = OpenIdle();
    int key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && sim.Commands().back() == "GETRawFWPOWER"; }));
    // No station reset on this way out: "TXOFF", and the window goes once the unit has
    // acknowledged it.
    w.Unload(ToolWindow::UnloadMode::MdiForm);
    EXPECT_TRUE(w.loaded);
    ASSERT_TRUE(Pump([&] { return !w.loaded; }));
    EXPECT_EQ(sim.Commands().back(), "TXOFF");
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(sim.ResetsDone(), 0);
}

TEST_F(UserTest, CloseWhileReadingUnloadsWithoutReset)
{
    formUserTest& w = GlobalWindow<formUserTest>();
    w.Show();
    ASSERT_EQ(w.stepState, StepReadParms);
    w.buttonClose_Click();
    EXPECT_FALSE(w.loaded);
    EXPECT_EQ(sim.ResetsDone(), 0);
}

// Keyed, the cable pulled, Close: the close waits for the unit. Close again while DSR is
// still low: the operator is asked whether to close now (as the test consoles ask), and
// nothing goes to the line meanwhile, whatever the answer and however many ticks pass. No (the
// default) keeps the wait; Yes closes the window with its unit left to the link's watch.
class UserTestSecondClose : public UserTest, public ::testing::WithParamInterface<Platform::MsgResult> {};

TEST_P(UserTestSecondClose, AsksAndSendsNothingWhileTheUnitIsAway)
{
    formUserTest& w = OpenIdle();
    int key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && sim.Commands().back() == "GETRawFWPOWER"; }));
    ASSERT_TRUE(sim.Keyed());
    Platform::SetLinelessDsr(pty.SlavePath(), false);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemAbsent; }));
    const std::uint32_t sent = CommandRetryRule::Link().GetTxBytes();

    w.buttonClose_Click(); // the first: the close waits for the unit
    EXPECT_TRUE(w.loaded);
    EXPECT_TRUE(w.closeWhenUnitBack);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;

    boxes.Answer(GetParam());
    w.buttonClose_Click(); // the second: asked
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, CommandWindowFrame::LeaveKeyedQuestion);
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    const bool closes = GetParam() == Platform::MsgResult::Yes;
    EXPECT_EQ(w.loaded, !closes);
    for (int tick = 0; tick < 6 && w.loaded; ++tick)
        w.timerResponse_Timer();
    QCoreApplication::processEvents();
    EXPECT_EQ(CommandRetryRule::Link().GetTxBytes(), sent);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    EXPECT_EQ(sim.ResetsDone(), 0);
    if (closes)
        return;

    // The unit back: it is read, switched off, and the window closes.
    EXPECT_TRUE(w.closeWhenUnitBack);
    Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return !w.loaded && sim.Commands().back() == "TXOFF"; }));
    EXPECT_FALSE(sim.Keyed());
}

INSTANTIATE_TEST_SUITE_P(Answers, UserTestSecondClose,
                         ::testing::Values(Platform::MsgResult::No, Platform::MsgResult::Yes),
                         [](const auto& info) { return std::string(info.param == Platform::MsgResult::Yes ? "Yes" : "No"); });

// Another tool window the operator brings to the front meanwhile.
class FrontWindow final : public ToolWindow {
public:
    FrontWindow()
    {
        setObjectName("formFront");
        setWindowTitle("Front");
        resize(200, 100);
    }
};

// The cable pulled and put back while the window is behind another one: nothing is polled
// while the unit is away nor before it has been read again; brought forward, the window reads
// the unit first, then its polls go on.
TEST_F(UserTest, AUnitNotReadSinceTheCableCameBackIsReadBeforeItIsPolled)
{
    formUserTest& w = OpenIdle();
    Poll(w);
    Platform::SetLinelessDsr(pty.SlavePath(), false);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemAbsent; }));
    GlobalWindow<FrontWindow>().Show();
    ASSERT_TRUE(Pump([&] { return !w.IsActiveChild(); }));
    Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemBack; }));
    const std::size_t back = sim.Commands().size();
    w.timerDiagnostics_Timer();
    QCoreApplication::processEvents();
    EXPECT_EQ(sim.Commands().size(), back);

    // In front again: the unit is read before anything else goes to it.
    w.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return w.IsActiveChild(); }));
    w.timerDiagnostics_Timer(); // while the read is on its way: no poll
    ASSERT_TRUE(RunParameterRead());
    ASSERT_GT(sim.Commands().size(), back);
    EXPECT_EQ(sim.Commands()[back], ""); // the banner: the read came first
    for (const std::string& command : CommandsFrom(back))
        EXPECT_NE(command, "DIAG");
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && w.parmsTaken; }));
    ASSERT_NO_FATAL_FAILURE(Poll(w));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// Keyed, then the window goes behind another one and the device goes away and comes back: the
// link reads the unit at once behind the other window, and the unit hears "TXOFF" right after
// its read, not when the window comes to the front. The window shows receiving; brought to the
// front, it puts its channel into use and keys nothing.
TEST_F(UserTest, AKeyedUnitReadBehindAnotherWindowIsSwitchedOffAtItsRead)
{
    formUserTest& w = OpenIdle();
    int key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && sim.Keyed(); }));
    GlobalWindow<FrontWindow>().Show();
    ASSERT_TRUE(Pump([&] { return !w.IsActiveChild(); }));

    w.LinkDeviceChanged(false);
    // Until the unit has been read, the window says what it knows: its transmitter may be on.
    EXPECT_EQ(Text(w.labelXcvrStatus), Diagnostics::TxMayBeOnStatus);
    const std::size_t before = sim.Commands().size();
    w.LinkDeviceChanged(true);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return w.stepState == StepParmsRead && !sim.Keyed(); }));
    EXPECT_FALSE(w.IsActiveChild());
    EXPECT_EQ(sim.Commands().back(), "TXOFF");
    for (const std::string& command : CommandsFrom(before))
        EXPECT_NE(command.rfind("DEV00SET", 0), 0u) << command;
    EXPECT_FALSE(w.transmitterKeyed);

    const std::size_t off = sim.Commands().size();
    w.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && !sim.Commands().empty() &&
                                  sim.Commands().back() == "DEV00SET 221:005"; }));
    Pump([] { return false; }, 200); // what was sent reaches the unit
    for (const std::string& command : CommandsFrom(off))
        EXPECT_NE(command.rfind("TX", 0), 0u) << command;
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(Text(w.labelXcvrStatus), "Rx'ing");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// F5 pressed while a poll is outstanding waits for it; DSR falls and rises meanwhile (a cable
// reseated). The keying asked before the unit went away is not carried over: the unit read
// again, the window's activation and its ticks key nothing; the operator's F5 keys it.
TEST_F(UserTest, AKeyingAskedBeforeTheCableWasReseatedIsNotSentToTheUnitReadAfterIt)
{
    formUserTest& w = OpenIdle();
    DetachTimers(w);
    const std::size_t start = sim.Commands().size();
    sim.SetSilentFrom("DIAG");
    w.timerDiagnostics_Timer(); // a poll outstanding, unanswered
    int key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(w.txOnPending);
    Platform::SetLinelessDsr(pty.SlavePath(), false);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemAbsent; }));
    EXPECT_FALSE(w.txOnPending);
    sim.SetSilent(false);
    Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemBack; }));
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !GlobalWindow<formParmsGetCurrent>().loaded;
         ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && w.parmsTaken; }));
    w.Form_Activate();
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    ASSERT_NO_FATAL_FAILURE(Poll(w));
    Pump([] { return false; }, 200); // what was sent reaches the unit
    for (const std::string& command : CommandsFrom(start))
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(sim.Keyed());

    key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && sim.Keyed(); }));
}

// Keyed, the cable blips; the window's ticks start its read of the unit, and F6 comes before
// that read has sent anything: nothing goes between the read's commands (their answers would be
// taken for each other). The status line says the switch-off follows the read, and the read's
// end switches the unit off, once.
TEST_F(UserTest, F6DuringTheReadAfterABlipSwitchesOffWhenTheReadHasEnded)
{
    formUserTest& w = OpenIdle();
    int key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && sim.Keyed(); }));
    Platform::SetLinelessDsr(pty.SlavePath(), false);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemAbsent; }));
    Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemBack; }));
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !GlobalWindow<formParmsGetCurrent>().loaded;
         ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(GlobalWindow<formParmsGetCurrent>().loaded);
    const std::size_t blip = sim.Commands().size();
    const std::uint32_t sent = CommandRetryRule::Link().GetTxBytes();

    key = KeyCodes::KeyF6;
    w.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(CommandRetryRule::Link().GetTxBytes(), sent);
    EXPECT_EQ(Text(w.labelTxOffStatus), formUserTest::TxOffAfterReadStatus);
    EXPECT_TRUE(w.labelTxOffStatus->isVisible());

    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return !sim.Keyed() && w.stepState == StepIdle; }));
    Pump([] { return false; }, 200); // what was sent reaches the unit
    const std::vector<std::string> heard = CommandsFrom(blip);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), ""); // the read first
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1);
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(w.transmitterKeyed);
    EXPECT_FALSE(w.labelTxOffStatus->isVisible());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// F6 after a blip whose "TXOFF" the unit never hears (nor the keeper's at the return): the
// status line says it was sent with no answer yet, and the keying stands. The read of the unit
// does not take that switch-off for done: the unit hears "TXOFF" again after its read, which
// ends the keying.
TEST_F(UserTest, AnUnansweredF6AfterABlipIsSentAgainAfterTheRead)
{
    formUserTest& w = OpenIdle();
    int key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && sim.Keyed(); }));
    Platform::SetLinelessDsr(pty.SlavePath(), false);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemAbsent; }));
    const std::size_t blip = sim.Commands().size();
    sim.SetHearOnlySend("TXOFF", 3); // the first two "TXOFF" from now are lost
    Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemBack; }));
    ASSERT_TRUE(WaitCommands(blip + 1));
    EXPECT_EQ(sim.Commands().back(), "TXOFF"); // the keeper's, at the return

    key = KeyCodes::KeyF6;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(WaitCommands(blip + 2));
    EXPECT_EQ(sim.Commands().back(), "TXOFF");
    EXPECT_TRUE(sim.Keyed());
    EXPECT_EQ(Text(w.labelTxOffStatus), formUserTest::TxOffSentStatus);
    EXPECT_TRUE(w.transmitterKeyed);
    EXPECT_EQ(w.stepState, StepModemBack);

    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !GlobalWindow<formParmsGetCurrent>().loaded;
         ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return !sim.Keyed() && w.stepState == StepIdle; }));
    Pump([] { return false; }, 200); // what was sent reaches the unit
    const std::vector<std::string> heard = CommandsFrom(blip);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[2], ""); // the read after the lost switch-offs
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 3);
    EXPECT_FALSE(w.transmitterKeyed);
    EXPECT_FALSE(w.labelTxOffStatus->isVisible());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

} // namespace
