// Leaving the program through the real main window while the Engineer Test, opened from its
// menu, has its unit keyed and the unit is away (DSR low): the quit waits for the unit, the
// console says so in its caption, and once the unit is back the console reads it, ends the
// test with the station reset (the transmitter goes off) and the program closes.
#include "main_window_fixture.h"

#include "foundation/ui/keys.h"
#include "platform/serialcontrol.h"
#include "prodtest/consolestate.h"
#include "prodtest/ui/formengtest.h"

#include <QApplication>
#include <QTest>

#include <string>

namespace {

class KeyedQuit : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        LoadSim(image);
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
    }

    void TearDown() override
    {
        StopMainWindow();
        Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
    }

    bool SetDsr(bool on)
    {
        Platform::SetLinelessDsr(pty.SlavePath(), on ? std::nullopt : std::optional<bool>(false));
        return Pump([on] { return ComGen::PrimaryComm().GetDSR() == on; });
    }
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

    ASSERT_TRUE(SetDsr(false));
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

    ASSERT_TRUE(SetDsr(true));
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

} // namespace
