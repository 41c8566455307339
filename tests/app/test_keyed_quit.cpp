// Leaving the program through the real main window, or closing a window, while the window
// keyed its unit and the unit is away (DSR low): the close waits for the unit, the window says
// so in its caption, and once the unit is back the window reads it and switches its
// transmitter off (the Engineer Test with its station reset, User Test and the power
// calibration with "TXOFF"); a second close may leave at once, told that the modem may still
// be transmitting.
#include "main_window_fixture.h"

#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formprogpwr.h"
#include "foundation/ui/keys.h"
#include "prodtest/consolestate.h"
#include "prodtest/ui/formengtest.h"
#include "tuning/ui/formusertest.h"

#include <QPushButton>

#include <QApplication>
#include <QTest>

#include <ostream>
#include <string>

namespace {

class KeyedQuit : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        const ModemParmImage image = LoadLabUnit();
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
    }

    void TearDown() override { StopMainWindow(); }
};

TEST_F(KeyedQuit, TheQuitWaitsForTheKeyedUnitAndFollowsItsReset)
{
    ASSERT_NO_FATAL_FAILURE(Trigger("menuEngTest"));
    formEngTest& eng = GlobalWindow<formEngTest>();
    ASSERT_TRUE(eng.loaded);
    DetachTimers(eng);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.parmsTaken; }));
    QTest::keyClick(eng.focusWidget() != nullptr ? eng.focusWidget() : &eng, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && eng.testState == TestConsole::StateIdle; }));

    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemAbsent; }));
    const std::size_t seen = sim.Commands().size();
    main->close(); // Alt+F4 on the main window
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(eng.loaded);
    EXPECT_NE(eng.windowTitle().toStdString().find(TestConsoleWindow::WaitCaption), std::string::npos);
    EXPECT_EQ(sim.Commands().size(), seen);
    EXPECT_TRUE(boxes.Boxes().empty());

    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemBack; }));
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && eng.testState == TestConsole::StateModemBack;
         ++tick)
        eng.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return !eng.loaded; }, 15000));
    EXPECT_EQ(sim.ResetsDone(), 1);
    EXPECT_FALSE(sim.Keyed());
    ASSERT_TRUE(Pump([&] { return !main->isVisible(); }));
    EXPECT_TRUE(boxes.Boxes().empty());
}

enum class Keyer { UserTest, PowerCalibration };
enum class Leave { CloseBox, Quit, CloseTwiceLeaves };

struct KeyedCase {
    const char* name;
    Keyer keyer;
    Leave leave;
};

void PrintTo(const KeyedCase& c, std::ostream* os) { *os << c.name; }

class KeyedAway : public KeyedQuit, public ::testing::WithParamInterface<KeyedCase> {
protected:
    // The window opened, its unit read and keyed.
    CommandWindowFrame* OpenKeyed()
    {
        CommandWindowFrame* w = nullptr;
        if (GetParam().keyer == Keyer::UserTest) {
            Trigger("menuUtilsUserTest");
            w = &GlobalWindow<formUserTest>();
        } else {
            CalibrationWindows::OpenPowerCalibration(0, 0);
            w = &GlobalWindow<formProgPwr>();
        }
        if (!w->loaded)
            return nullptr;
        DetachTimers(*w);
        if (!RunParameterRead() || !Pump([&] { return w->parmsTaken && Idle(*w); }))
            return nullptr;
        if (GetParam().keyer == Keyer::UserTest) {
            int key = KeyCodes::KeyF5;
            w->Form_KeyDown(key, 0);
        } else {
            GlobalWindow<formProgPwr>().buttonOK->click();
        }
        return Pump([&] { return sim.Keyed() && Idle(*w); }) ? w : nullptr;
    }

    static bool Idle(const CommandWindowFrame& w)
    {
        const auto* power = dynamic_cast<const formProgPwr*>(&w);
        return w.stepState == CommandWindowFrame::StateIdle && (power == nullptr || !power->pendingTuneDeck);
    }

    void Close(CommandWindowFrame& w)
    {
        if (GetParam().leave == Leave::Quit)
            main->close(); // Alt+F4 on the main window
        else
            w.Unload(ToolWindow::UnloadMode::ControlMenu); // the window's close box
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
};

TEST_P(KeyedAway, TheCloseWaitsForTheKeyedUnitAndSwitchesItOff)
{
    const KeyedCase& c = GetParam();
    CommandWindowFrame* opened = OpenKeyed();
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    const std::size_t seen = sim.Commands().size();
    boxes.Clear();

    ASSERT_NO_FATAL_FAILURE(Close(w));
    EXPECT_TRUE(w.loaded);
    EXPECT_TRUE(main->isVisible());
    EXPECT_NE(w.windowTitle().toStdString().find(CommandWindowFrame::WaitCaption), std::string::npos);
    EXPECT_EQ(sim.Commands().size(), seen);
    EXPECT_TRUE(boxes.Boxes().empty());
    if (c.leave == Leave::CloseTwiceLeaves) {
        // Closed again: the operator leaves now, told; nothing goes to the line.
        boxes.Answer(Platform::MsgResult::Yes);
        ASSERT_NO_FATAL_FAILURE(Close(w));
        EXPECT_FALSE(w.loaded);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text, CommandWindowFrame::LeaveKeyedQuestion);
        EXPECT_EQ(sim.Commands().size(), seen);
        EXPECT_TRUE(sim.Keyed());
        return;
    }

    // The unit is back: read again, its transmitter switched off, and the window closes.
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrHighState; }));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !service.loaded; ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
    ASSERT_GT(sim.Commands().size(), seen);
    EXPECT_EQ(sim.Commands()[seen], ""); // the unit was read first
    EXPECT_TRUE(Pump([&] { return !sim.Keyed(); })); // the "TXOFF" of the unload reaches it
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    if (c.leave == Leave::Quit) {
        EXPECT_TRUE(Pump([&] { return !main->isVisible(); }));
    }
}

const KeyedCase kKeyedCases[] = {
    {"UserTestCloseBox", Keyer::UserTest, Leave::CloseBox},
    {"UserTestQuit", Keyer::UserTest, Leave::Quit},
    {"UserTestCloseTwiceLeaves", Keyer::UserTest, Leave::CloseTwiceLeaves},
    {"PowerCalibrationCloseBox", Keyer::PowerCalibration, Leave::CloseBox},
    {"PowerCalibrationQuit", Keyer::PowerCalibration, Leave::Quit},
};

INSTANTIATE_TEST_SUITE_P(Windows, KeyedAway, ::testing::ValuesIn(kKeyedCases),
                         [](const ::testing::TestParamInfo<KeyedCase>& info) { return std::string(info.param.name); });

} // namespace
