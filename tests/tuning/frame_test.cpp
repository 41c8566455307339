// The command window frame, through the user test window: the parameter read at the first
// activation, the resend rule, the timer guard, the DSR line and the position kept.
#include "tuning_fixture.h"

#include "tuning/ui/formusertest.h"

#include <QComboBox>
#include <QMdiSubWindow>

namespace {

using Frame = TuningWindowTest;

// Compares whole strings, so "DEV00NOVSET 221:005" does not count as "DEV00SET 221:005". The place
// in the list and repeats do not matter.
bool Contains(const std::vector<std::string>& commands, const std::string& command)
{
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

TEST_F(Frame, FirstActivationReadsTheParametersThenPutsTheSelectedChannelIntoUse)
{
    formUserTest& w = GlobalWindow<formUserTest>();
    w.Show();
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    // The service window may load only once events are handled, so the test pumps before it looks
    // at the request the service was given.
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    EXPECT_EQ(service.parmMode, 1);
    EXPECT_EQ(service.dstID, 0);
    EXPECT_EQ(w.stepState, StepReadParms);
    EXPECT_TRUE(w.parmsRequested);
    EXPECT_TRUE(sim.Commands().empty()); // the window itself sends nothing before the read

    ASSERT_TRUE(RunParameterRead());
    // The command carries the version number 221 checked below, and 005 while the combo box shows
    // 6: the channel in the command counts from zero.
    ASSERT_TRUE(Pump([&] { return Contains(sim.Commands(), "DEV00SET 221:005"); }));
    EXPECT_EQ(sim.Commands().front(), "");
    EXPECT_EQ(w.modemParms.Identity.versionNumber, 221);
    EXPECT_EQ(w.comboSelectedChan->currentText(), "6");
    EXPECT_TRUE(w.comboSelectedChan->isEnabled());
    // The command is recorded before the step has ended, so the return to idle needs a wait of its
    // own.
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    EXPECT_TRUE(w.IsActiveChild());
    EXPECT_TRUE(boxes.Boxes().empty());

    // Later activations do not read again while the port stays the same.
    const std::size_t sent = sim.Commands().size();
    // Called directly, as a second activation. The service window has closed after its read, so
    // finding it loaded again would mean a second read had begun.
    w.Form_Activate();
    EXPECT_FALSE(service.loaded);
    EXPECT_EQ(sim.Commands().size(), sent);
}

// A modem of the unit's set in TransferParms, taken as if the service had read it.
void TakeUnit(formUserTest& w, const ModemParmImage& unit)
{
    TransferParms = unit;
    // Needs a window already shown, since its first activation is what opens the service. That
    // service is closed here, so that its own read does not run beside the result handed over
    // below.
    PumpEventsUntil([] { return GlobalWindow<formParmsGetCurrent>().loaded; });
    GlobalWindow<formParmsGetCurrent>().Unload();
    bool found = true;
    bool mismatch = false;
    // UpdateParms is given a good result, found and without mismatch, in the same step in which
    // the first activation leaves the window waiting.
    w.stepState = StepReadParms;
    w.UpdateParms(found, mismatch);
}

TEST_F(Frame, ResendOnTimeOutAndGiveUpAfterTheFourthSend)
{
    formUserTest& w = GlobalWindow<formUserTest>();
    w.Show();
    TakeUnit(w, unit);
    w.SetFocusToWindow();
    // Waits for the idle step and for a first command, so that the traffic of the activation is
    // not counted among the sends measured from "first".
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && !sim.Commands().empty(); }));
    // Without an answer the step can end only through the time-outs that the test triggers itself.
    sim.SetSilent(true);
    const std::size_t first = sim.Commands().size();

    w.buttonProgSelectedChan_Click();
    ASSERT_TRUE(WaitCommands(first + 1));
    EXPECT_EQ(w.stepState, StepProgramChannel);
    // The handler is called directly instead of waiting for the timer. Tick 1 brings the total to
    // first + 2 with retryCount 1, tick 3 to first + 4 with retryCount 3, and the timer runs on
    // after each.
    for (int tick = 1; tick <= 3; ++tick) {
        w.timerResponse_Timer();
        ASSERT_TRUE(WaitCommands(first + 1 + static_cast<std::size_t>(tick))) << tick;
        EXPECT_EQ(w.retryCount, tick);
        EXPECT_EQ(w.stepState, StepProgramChannel);
        EXPECT_TRUE(w.timerResponse->isActive());
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    w.timerResponse_Timer(); // the fourth time-out

    EXPECT_EQ(CommandsFrom(first), std::vector<std::string>(4, "DEV00NOVSET 221:005"));
    // Three, as many as the resends: the first of the four sends is not counted.
    EXPECT_EQ(mainWindow.counted, 3);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Unit not responding to Program Selected Channel!");
    EXPECT_EQ(boxes.LastBox().title, "Error");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
    EXPECT_EQ(w.stepState, StepIdle);
    EXPECT_TRUE(w.loaded);
}

TEST_F(Frame, TimersWaitWhileAnotherWindowIsActive)
{
    formUserTest& w = GlobalWindow<formUserTest>();
    w.Show();
    TakeUnit(w, unit);
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    const std::size_t sent = sim.Commands().size();
    auto* other = area->addSubWindow(new QWidget);
    other->show();
    area->setActiveSubWindow(other);
    ASSERT_FALSE(w.IsActiveChild());

    // Sets a step in progress by hand, so that the handlers have something to act on. Step, retry
    // count and command count must all stay as they were.
    w.stepState = StepTxOff;
    w.timerDiagnostics_Timer();
    w.timerResponse_Timer();
    EXPECT_EQ(w.stepState, StepTxOff);
    EXPECT_EQ(w.retryCount, 0);
    EXPECT_EQ(sim.Commands().size(), sent);
}

TEST_F(Frame, NoModemAtActivationClosesTheWindow)
{
    formUserTest& w = GlobalWindow<formUserTest>();
    // The port without a modem must be in place before Show, because the message is expected as
    // soon as Show returns.
    const FakeSerialControl& port = OpenPrimaryLinkWithoutModem();
    ASSERT_FALSE(ComGen::PrimaryComm().GetDSR());
    w.Show();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Make sure Modem is Connected to Serial Cable and Power is Applied!");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::None);
    EXPECT_FALSE(w.loaded);
    // The condition never comes true, so this only lets pending events run until the limit is
    // reached. A read started late would then be seen below.
    Pump([] { return false; }, 100);
    EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().loaded);
    EXPECT_TRUE(port.Written().empty());
}

TEST_F(Frame, DsrReturnReadsTheParametersAgainOnTheSixthTick)
{
    formUserTest& w = GlobalWindow<formUserTest>();
    w.Show();
    TakeUnit(w, unit);
    w.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));

    bool dsr = false;
    w.RxDsrChange(dsr);
    EXPECT_EQ(w.stepState, StepModemAbsent);
    EXPECT_FALSE(w.timerResponse->isActive());
    w.TransmitOn(); // the modem is away: nothing to key, and nothing kept for the unit read next
    EXPECT_FALSE(w.txOnPending);
    EXPECT_FALSE(w.transmitting);

    dsr = true;
    w.RxDsrChange(dsr);
    EXPECT_EQ(w.stepState, StepModemBack);
    // The return of DSR does not start the read at once: five ticks pass with the step unchanged,
    // and the sixth goes to StepReadParms.
    for (int tick = 1; tick <= 5; ++tick) {
        w.timerResponse_Timer();
        EXPECT_EQ(w.stepState, StepModemBack) << tick;
        EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().loaded) << tick;
    }
    w.timerResponse_Timer();
    EXPECT_EQ(w.stepState, StepReadParms);
    EXPECT_TRUE(Pump([] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
}

TEST_F(Frame, PositionIsWrittenOnlyForAWindowOpenedInTheRun)
{
    formUserTest& w = GlobalWindow<formUserTest>();
    w.RestoreFormParameters(ini, formUserTest::SectionName);
    w.SaveFormParameters(ini, formUserTest::SectionName);
    // The window was never shown, so the save must leave the key out and the lookup gives back its
    // fallback "none".
    EXPECT_EQ(General::ReadIni(ini, formUserTest::SectionName, "Left", "none"), "none");

    w.Show();
    w.MoveTwips(300, 450);
    // The save comes after the unload, so the position must outlast the window. It is written in
    // the twips given to MoveTwips.
    w.Unload(ToolWindow::UnloadMode::MdiForm);
    w.SaveFormParameters(ini, formUserTest::SectionName);
    EXPECT_EQ(General::ReadIni(ini, formUserTest::SectionName, "Left", "none"), "300");
    EXPECT_EQ(General::ReadIni(ini, formUserTest::SectionName, "Top", "none"), "450");
}

} // namespace
