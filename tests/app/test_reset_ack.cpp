// A test console ends its test with a station reset: the unit acknowledges it (a lone ACK),
// restarts (a restart frame) and sends a lone ENQ. A lone ACK carries nothing that ties it to
// the command it acknowledges, and one of an earlier command may arrive late, after the reset
// went out. The console keyed its unit through the real main window's menu and F5, over the
// simulated modem on a pseudo-terminal; the operator's Close ends the test:
// - the unit never hears the reset and a stale ACK arrives: the console says the unit did not
//   answer, and its keying stands until then;
// - a slow unit answers the reset after a stale ACK: the unit is reset, the console closes
//   without a box and nothing is left keyed;
// - the reset is lost on its way and a stale ACK arrives: the restart does not come, the reset
//   goes out again, the unit is reset and switched off, and the console closes without a box.
//
// The console's response ticks are driven by its handler (through the test clock where the
// unit's answers are awaited); its own timers are detached.

#include "keyed_frame_fixture.h"

#include "modem/globalx.h"
#include "prodtest/consolestate.h"

#include <QPushButton>

#include <string>

namespace {

constexpr char kLoneAck[] = "\x06";

class ResetAck : public KeyedFrameFixture, public ::testing::WithParamInterface<FrameKeyer> {
protected:
    static std::string ResetCommandOf(const CommandWindowFrame& w)
    {
        return GlobalX::SupportsXStationReset(w.modemParms.Identity, false) ? "XSTATIONRESET" : "STATIONRESET";
    }

    bool HeardFrom(std::size_t from, const std::string& prefix) const
    {
        for (const std::string& command : CommandsFrom(from))
            if (command.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

TEST_P(ResetAck, AStaleAckDoesNotEndTheTestOfAUnitThatNeverHeardTheReset)
{
    CommandWindowFrame* opened = OpenKeyedFrame(GetParam());
    ASSERT_NE(opened, nullptr);
    auto& w = dynamic_cast<TestConsoleWindow&>(*opened);
    const std::string reset = ResetCommandOf(w);
    sim.SetSilentFrom(reset);
    const std::size_t heard = sim.Commands().size();
    boxes.Clear();

    w.buttonClose->click();
    ASSERT_TRUE(Pump([&] { return HeardFrom(heard, reset); }));
    ASSERT_TRUE(pty.WriteMaster(kLoneAck)); // an earlier command's, late
    Pump([] { return false; }, 100);
    // The console still holds its keying: nothing took the stale ACK for the reset's.
    EXPECT_TRUE(w.transmitterKeyed);
    EXPECT_EQ(w.testState, TestConsole::StateResetRestart);
    for (int tick = 0; tick < 40 && w.loaded; ++tick) {
        w.timerResponse_Timer();
        Pump([&] { return !w.loaded; }, 20);
    }
    EXPECT_FALSE(w.loaded);
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes.LastBox().text, TestConsole::NotRespondingEndTest);
    EXPECT_EQ(sim.ResetsDone(), 0);
    EXPECT_TRUE(sim.Keyed());
    sim.SetSilent(false);
}

TEST_P(ResetAck, ASlowUnitAnsweringTheResetAfterAStaleAckIsReset)
{
    CommandWindowFrame* opened = OpenKeyedFrame(GetParam());
    ASSERT_NE(opened, nullptr);
    auto& w = dynamic_cast<TestConsoleWindow&>(*opened);
    const std::string reset = ResetCommandOf(w);
    sim.SetReplyDelay(300);
    const std::size_t heard = sim.Commands().size();
    boxes.Clear();

    w.buttonClose->click();
    ASSERT_TRUE(Pump([&] { return HeardFrom(heard, reset); }));
    ASSERT_TRUE(pty.WriteMaster(kLoneAck)); // an earlier command's, late: before the reset's own
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000)) << AllBoxes();
    EXPECT_EQ(sim.ResetsDone(), 1);
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
}

TEST_P(ResetAck, AResetLostBehindAStaleAckIsSentAgainAndTheUnitEndsReset)
{
    CommandWindowFrame* opened = OpenKeyedFrame(GetParam());
    ASSERT_NE(opened, nullptr);
    auto& w = dynamic_cast<TestConsoleWindow&>(*opened);
    const std::string reset = ResetCommandOf(w);
    UseTestClock();
    ResendsOf(w);
    sim.SetReplyDelay(300);
    sim.SetLoseNextFrom(reset);
    const std::size_t heard = sim.Commands().size();
    boxes.Clear();

    w.buttonClose->click();
    ASSERT_TRUE(Pump([&] { return HeardFrom(heard, reset); }));
    ASSERT_TRUE(pty.WriteMaster(kLoneAck)); // an earlier command's, late
    ASSERT_TRUE(Pump([&] { return w.testState == TestConsole::StateResetRestart; }));
    EXPECT_TRUE(sim.Keyed());

    ASSERT_TRUE(RunResending([&] { return !w.loaded; })) << AllBoxes();
    std::size_t resetsSent = 0;
    for (const std::string& command : CommandsFrom(heard))
        resetsSent += command.rfind(reset, 0) == 0 ? 1 : 0;
    EXPECT_EQ(resetsSent, 2u);
    EXPECT_EQ(sim.ResetsDone(), 1);
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
}

INSTANTIATE_TEST_SUITE_P(Consoles, ResetAck, ::testing::Values(FrameKeyer::EngineerTest, FrameKeyer::ProductionTest),
                         [](const ::testing::TestParamInfo<FrameKeyer>& info) {
                             return std::string(info.param == FrameKeyer::EngineerTest ? "EngineerTest"
                                                                                      : "ProductionTest");
                         });

} // namespace
