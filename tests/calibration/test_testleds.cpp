// The LED test against the simulated modem.
#include "calib_fixture.h"

#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formtestleds.h"
#include "foundation/ui/panel3d.h"
#include "platform/clock.h"

#include <QPushButton>
#include <QRadioButton>

namespace {

class TestLeds : public CalWindowTest {
protected:
    formTestLEDs& Open()
    {
        CalibrationWindows::OpenTestLeds();
        formTestLEDs& w = GlobalWindow<formTestLEDs>();
        w.timerTestLed->stop();
        DetachTimers(w); // the tests tick its resends themselves
        EXPECT_TRUE(Pump([&] { return w.IsActiveChild(); }));
        return w;
    }
    // Waits until the LED command has been answered.
    bool Answered(formTestLEDs& w) { return Pump([&] { return w.ledState == ledIdle; }); }
};

TEST_F(TestLeds, EachColourMixSendsItsCode)
{
    formTestLEDs& w = Open();
    EXPECT_TRUE(sim.Commands().empty()); // nothing is sent when the window opens

    // CS/Syn red alone: the pairs without a selection count as yellow.
    w.optionLed[1][Calibration::LedRed]->setChecked(true);
    EXPECT_EQ(w.ledState, ledAwaitReply);
    ASSERT_TRUE(Answered(w));
    EXPECT_EQ(sim.Commands().back(), "LED 13");
    EXPECT_EQ(w.ribbonLed[1]->BackColor(), QColor(255, 0, 0));

    struct Case {
        QRadioButton* option;
        const char* command;
    };
    const Case cases[] = {{w.optionLedTestGrn, "LED AA"},
                          {w.optionLedTestRed, "LED 55"},
                          {w.optionLedTestYel, "LED 03"},
                          {w.optionLedTestOff, "LED FC"}};
    for (const Case& c : cases) {
        c.option->setChecked(true);
        ASSERT_TRUE(Answered(w));
        EXPECT_EQ(sim.Commands().back(), c.command);
    }
    EXPECT_EQ(sim.LedCode(), 0xFC);
    EXPECT_EQ(w.ribbonLed[3]->BackColor(), QColor(0, 0, 0));
    for (int pair = 0; pair < Calibration::LedPairs; ++pair)
        EXPECT_TRUE(w.optionLed[static_cast<std::size_t>(pair)][Calibration::LedOff]->isChecked());

    // An indicator click steps its LED: Off, Green, Red, Yellow, Off.
    const char* steps[] = {"LED BC", "LED 7C", "LED 3C", "LED FC"};
    for (const char* step : steps) {
        w.ribbonLed_Click(0);
        ASSERT_TRUE(Answered(w));
        EXPECT_EQ(sim.Commands().back(), step);
    }
    EXPECT_EQ(sim.Commands().size(), 9u);
}

TEST_F(TestLeds, ReopeningResetsTheIndicators)
{
    formTestLEDs& w = Open();
    w.optionLedTestRed->setChecked(true);
    ASSERT_TRUE(Answered(w));
    w.ribbonLed[2]->click(); // latches the ribbon and steps its LED
    ASSERT_TRUE(Answered(w));
    ASSERT_TRUE(w.ribbonLed[2]->Value());
    w.buttonClose->click();
    ASSERT_FALSE(w.loaded);

    Open();
    for (const Ribbon* ribbon : w.ribbonLed) {
        EXPECT_EQ(ribbon->BackColor(), Ribbon::DesignBackColor());
        EXPECT_FALSE(ribbon->Value());
    }
}

TEST_F(TestLeds, OutstandingCommandHoldsChangesAndItsResendCarriesThem)
{
    formTestLEDs& w = Open();
    sim.SetSilent(true);
    w.optionLedTestGrn->setChecked(true);
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() == 1; }));
    // While the reply is awaited a pair option only changes its indicator, a click nothing.
    w.optionLed[0][Calibration::LedRed]->setChecked(true);
    EXPECT_EQ(w.ribbonLed[0]->BackColor(), QColor(255, 0, 0));
    w.ribbonLed_Click(2);
    EXPECT_EQ(w.GetSelectedColour(2), Calibration::LedGreen);
    for (std::size_t resend = 1; resend <= 3; ++resend) {
        w.timerResponse_Timer();
        ASSERT_TRUE(Pump([&] { return sim.Commands().size() == 1 + resend; }));
        EXPECT_EQ(sim.Commands().back(), "LED 6A");
    }
    EXPECT_EQ(mainWindow.counted, 3);
    w.timerResponse_Timer();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Unit not responding to LED Command!");
    EXPECT_EQ(boxes.LastBox().title, "Error");
    EXPECT_EQ(w.ledState, ledIdle);
}

TEST_F(TestLeds, LateOkOfAnEarlierCodeDoesNotAnswerTheNextOne)
{
    // The program's time stands still: a late ":Ok" stays awaited until it comes.
    Platform::TestClock clock(Platform::SecondsSinceMidnight());
    const Platform::ScopedClock useClock(clock);
    formTestLEDs& w = Open();
    sim.SetSilent(true);
    const std::string ok = SimModem::Frame(General::UnitIdToLetters(0), 0, 's', "001:Ok", true);
    // Writes one ":Ok" and lets the link take it in.
    const auto deliverOk = [&] {
        const std::uint32_t before = ComGen::PrimaryComm().GetRxBytes();
        return pty.WriteMaster(ok) &&
               Pump([&] { return ComGen::PrimaryComm().GetRxBytes() >= before + ok.size(); });
    };

    // A whole-panel choice goes out while the code before it still awaits its ":Ok".
    w.optionLedTestGrn->setChecked(true);
    w.optionLedTestRed->setChecked(true);
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() == 2; }));
    ASSERT_TRUE(deliverOk());
    EXPECT_EQ(w.ledState, ledAwaitReply);
    ASSERT_TRUE(deliverOk());
    EXPECT_EQ(w.ledState, ledIdle);

    // A resend after an unanswered send: the first ":Ok" answers the code, whichever send it
    // is for. The one that may follow it (the resend's, when the first was the first send's,
    // late) does not answer the next code: that code waits for the line until it came, and
    // its own ":Ok" answers it.
    w.optionLedTestYel->setChecked(true);
    w.timerResponse_Timer();
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() == 4; }));
    ASSERT_TRUE(deliverOk());
    EXPECT_EQ(w.ledState, ledIdle);
    w.optionLedTestGrn->setChecked(true);
    Pump([] { return false; }, 200);
    EXPECT_EQ(sim.Commands().size(), 4u);
    ASSERT_TRUE(deliverOk());
    EXPECT_EQ(w.ledState, ledAwaitReply);
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() == 5; }));
    ASSERT_TRUE(deliverOk());
    EXPECT_EQ(w.ledState, ledIdle);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A code whose first send went unanswered and whose resend was: the ":Ok" taken may be the
// first send's, late, with the resend's still owed. Closed and opened again, the window owes
// nothing: the first code of its new opening goes out once.
TEST_F(TestLeds, ReopenedAfterAnOwedOkSendsItsFirstCodeOnce)
{
    formTestLEDs& w = Open();
    sim.SetHearOnlySend("LED AA", 2);
    w.optionLedTestGrn->setChecked(true);
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() == 1; }));
    w.timerResponse_Timer();
    ASSERT_TRUE(Answered(w));
    w.buttonClose->click();
    ASSERT_FALSE(w.loaded);

    Open();
    w.optionLedTestRed->setChecked(true);
    ASSERT_TRUE(Answered(w));
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"LED AA", "LED AA", "LED 55"}));
    EXPECT_EQ(mainWindow.counted, 1); // the first opening's resend only
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TestLeds, WipeCycleStepsThroughTheColours)
{
    formTestLEDs& w = Open();
    w.buttonLedStart_Click();
    w.timerTestLed->setInterval(24 * 3600 * 1000); // running, but the test ticks it
    std::vector<std::string> sent;
    for (int tick = 0; tick < 9; ++tick) {
        w.timerTestLed_Timer();
        ASSERT_TRUE(Answered(w));
        sent.push_back(sim.Commands().back());
    }
    // Nothing selected: the green table for steps 1..7, then the wrap selects yellow.
    EXPECT_EQ(sent, (std::vector<std::string>{"LED BC", "LED AC", "LED A8", "LED AA", "LED EA", "LED FA",
                                              "LED FE", "LED FC", "LED 3C"}));
    EXPECT_TRUE(w.optionLedTestYel->isChecked());
    // A whole-panel option while the cycle runs only picks the colour of the next steps.
    w.optionLedTestRed->setChecked(true);
    EXPECT_EQ(sim.Commands().size(), 9u);
    w.timerTestLed_Timer();
    ASSERT_TRUE(Answered(w));
    EXPECT_EQ(sim.Commands().back(), "LED 5C");
    // Stopped, a whole-panel option sends at once.
    w.buttonLedStop_Click();
    w.optionLedTestGrn->setChecked(true);
    ASSERT_TRUE(Answered(w));
    EXPECT_EQ(sim.Commands().back(), "LED AA");
    // A tick while a command is outstanding does not step.
    sim.SetSilent(true);
    w.timerTestLed_Timer();
    const std::int16_t step = w.cycleStep;
    w.timerTestLed_Timer();
    EXPECT_EQ(w.cycleStep, step);
}

} // namespace
