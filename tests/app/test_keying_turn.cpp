// A unit is keyed only by the operator's F5 in its turn: F5 pressed while the unit is off the
// cable, or back on it and not read yet, has no unit to key, and nothing of it is kept for the
// unit read afterwards. User Test and both consoles, opened through the real main window's menus,
// over the simulated modem: the unit read after the cable was reseated is tested unkeyed through
// its read, its activation and the ticks of the next 38 s; the operator's F5 then keys it once.
#include "main_window_fixture.h"

#include "foundation/modes.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodtest.h"
#include "tuning/ui/formusertest.h"

#include <QLabel>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

enum class Keyer { UserTest, EngineerTest, ProductionTest };

struct KeyingTurnCase {
    const char* name;
    Keyer keyer;
};

class KeyingTurn : public MainWindowFixture, public ::testing::WithParamInterface<KeyingTurnCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        ProductionMode = GetParam().keyer == Keyer::ProductionTest;
        const ModemParmImage image = LoadLabUnit();
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
    }

    void TearDown() override { StopMainWindow(); }

    // The window of the row opened through its menu item, its timers the test's.
    CommandWindowFrame* Open()
    {
        switch (GetParam().keyer) {
        case Keyer::UserTest:
            Trigger("menuUtilsUserTest");
            return Loaded(GlobalWindow<formUserTest>());
        case Keyer::EngineerTest:
            Trigger("menuEngTest");
            return Loaded(GlobalWindow<formEngTest>());
        case Keyer::ProductionTest:
            Trigger("menuTestSelect");
            return Loaded(GlobalWindow<formProdTest>());
        }
        return nullptr;
    }

    template <class Window>
    static CommandWindowFrame* Loaded(Window& w)
    {
        if (!w.loaded)
            return nullptr;
        DetachTimers(w);
        return &w;
    }

    // The window's own read run to its end: it holds the unit and is idle (a console in test
    // mode).
    bool ReadToIdle(CommandWindowFrame& w)
    {
        return RunParameterRead() &&
               Pump([&] { return w.parmsTaken && w.stepState == CommandWindowFrame::StateIdle; }, 20000);
    }

    static std::string Status(const CommandWindowFrame& w)
    {
        const auto* label = w.findChild<QLabel*>("labelXcvrStatus");
        return label != nullptr ? label->text().toStdString() : std::string();
    }

    std::size_t KeyingsFrom(std::size_t from) const
    {
        const std::vector<std::string> heard = CommandsFrom(from);
        return static_cast<std::size_t>(std::count_if(
            heard.begin(), heard.end(), [](const std::string& c) { return c.rfind("TXON", 0) == 0; }));
    }
};

TEST_P(KeyingTurn, F5WithTheUnitAwayKeysNothingReadAfterIt)
{
    CommandWindowFrame* opened = Open();
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    ASSERT_TRUE(ReadToIdle(w));
    const std::size_t from = sim.Commands().size();

    // The cable is pulled: F5 while the unit is away; the cable is back: F5 before its read.
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    PressKey(w, Qt::Key_F5);
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrHighState; }));
    PressKey(w, Qt::Key_F5);
    EXPECT_EQ(Status(w), "Rx'ing");

    // The unit is read once its return has been waited for, and taken up unkeyed; 38 s of the
    // window's ticks, with F9's read and the activation after it, key nothing.
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !GlobalWindow<formParmsGetCurrent>().loaded;
         ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(ReadToIdle(w));
    const auto tick = [&](int ms) {
        for (int elapsed = 0; elapsed < ms; elapsed += CommandWindowFrame::DiagnosticsInterval) {
            w.timerDiagnostics_Timer();
            Pump([&] { return w.stepState == CommandWindowFrame::StateIdle; }, 1000);
            w.timerResponse_Timer();
            Pump([&] { return w.stepState == CommandWindowFrame::StateIdle; }, 1000);
        }
    };
    tick(19000);
    PressKey(w, Qt::Key_F9); // read again: its activation takes the unit up again
    ASSERT_TRUE(ReadToIdle(w));
    tick(19000);
    EXPECT_EQ(KeyingsFrom(from), 0u);
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(w.transmitterKeyed);
    EXPECT_EQ(Status(w), "Rx'ing");

    // The operator's F5 keys it, once.
    PressKey(w, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && w.stepState == CommandWindowFrame::StateIdle; }));
    EXPECT_EQ(KeyingsFrom(from), 1u);
    EXPECT_EQ(Status(w), "Tx'ing");
    // User Test says why at each F5 that keyed nothing (no unit on the cable, then the unit being
    // read); nothing else is said.
    std::vector<std::string> expected;
    if (GetParam().keyer == Keyer::UserTest)
        expected = {formUserTest::NoUnitToKeyMessage, formUserTest::UnitBeingReadMessage};
    std::vector<std::string> said;
    for (const ScriptedResponder::Box& box : boxes.Boxes())
        said.push_back(box.text);
    EXPECT_EQ(said, expected);
}

INSTANTIATE_TEST_SUITE_P(Windows, KeyingTurn,
                         ::testing::Values(KeyingTurnCase{"UserTest", Keyer::UserTest},
                                           KeyingTurnCase{"EngineerTest", Keyer::EngineerTest},
                                           KeyingTurnCase{"ProductionTest", Keyer::ProductionTest}),
                         [](const ::testing::TestParamInfo<KeyingTurnCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
