// The test consoles closed with the transmitter they keyed (F5) while their unit is away (DSR
// low): the close waits, told in the caption, and sends nothing; when the same unit is back
// the console reads it and ends the test on it (the station reset switches its transmitter
// off), then closes. The program's quit waits the same way and follows. Closed again while it
// waits, the console asks, and on Yes closes at once, the question having said that the modem
// may still be transmitting. A unit that comes back as another one is not touched and is
// named with the one keyed. The control row closes with the unit on the cable.
#include "prodtest_fixture.h"

#include "foundation/ui/keys.h"
#include "platform/serialcontrol.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodtest.h"

#include <QCoreApplication>
#include <QPushButton>

#include <ostream>
#include <string>

using namespace TestConsole;

namespace {

enum class Console { Production, Engineer };
enum class Ending {
    Present,       // closed with the unit on the cable: the reset goes out at once
    SameUnitBack,  // closed while away; the same unit comes back, is reset, the console closes
    OtherUnitBack, // closed while away; unit B comes: left as it is, both named, closed
    LeftKeyed,     // closed while away, closed again and Yes: closed, nothing sent
    QuitWaits,     // the program's quit while away: refused; the unit back, reset, quit follows
};

struct CloseCase {
    const char* name;
    Console console;
    Ending ending;
};

void PrintTo(const CloseCase& row, std::ostream* out) { *out << row.name; }

class ConsoleClosedKeyed : public ConsoleTest, public ::testing::WithParamInterface<CloseCase> {
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        TestRadSpecs.RxOffset = 1;
        TestRadSpecs.TxOffset = 4;
        TestRadSpecs.RssiThreshold = 30;
        ModemParmImage other = unit;
        other.Dev0.TxTimeout = 45;
        unitB.SetListening(false);
        SimModemImage::LoadDeviceLists(unitB, other);
        unitB.SetReply("DECK00NOVPARD", DeckReply(other, 1));
        unitB.SetSerialLetters("BCE");
    }

    void TearDown() override
    {
        Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
        ConsoleTest::TearDown();
    }

    static TestConsoleWindow& Window()
    {
        if (GetParam().console == Console::Production)
            return GlobalWindow<formProdTest>();
        return GlobalWindow<formEngTest>();
    }

    bool SetDsr(bool on)
    {
        Platform::SetLinelessDsr(pty.SlavePath(), on ? std::nullopt : std::optional<bool>(false));
        return Pump([on] { return ComGen::PrimaryComm().GetDSR() == on; });
    }

    // DSR is back (with `modem` on the cable): the console waits its ticks and reads the unit.
    void UnitBack(SimModem& modem)
    {
        TestConsoleWindow& w = Window();
        if (&modem != &sim) {
            sim.SetListening(false);
            modem.SetListening(true);
        }
        ASSERT_TRUE(SetDsr(true));
        ASSERT_TRUE(Pump([&] { return w.testState == StateModemBack; }));
        for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && w.testState == StateModemBack; ++tick)
            w.timerResponse_Timer();
        ASSERT_TRUE(RunParameterRead());
    }

    bool Waiting() const
    {
        return Window().windowTitle().toStdString().find(TestConsoleWindow::WaitCaption) != std::string::npos;
    }

    SimModem unitB{pty};
};

TEST_P(ConsoleClosedKeyed, TheUnitKeyedIsSwitchedOffWhenItIsBackOrTheOperatorIsToldItMayNotBe)
{
    const CloseCase& row = GetParam();
    TestConsoleWindow& w = Window();
    const std::string caption = w.windowTitle().toStdString();
    ASSERT_TRUE(OpenInTestMode(w));
    int key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && w.testState == StateIdle; }));
    ASSERT_TRUE(w.transmitterKeyed);
    if (row.ending != Ending::Present) {
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([&] { return w.testState == StateModemAbsent; }));
    }
    const std::size_t seen = sim.Commands().size();

    if (row.ending == Ending::QuitWaits) {
        EXPECT_FALSE(ToolWindow::QueryUnloadAll(ToolWindow::UnloadMode::MdiForm));
    } else {
        w.buttonClose->click();
    }
    if (row.ending == Ending::Present) {
        ASSERT_TRUE(Pump([&] { return !w.loaded; }));
        EXPECT_EQ(sim.ResetsDone(), 1);
        EXPECT_FALSE(sim.Keyed());
        EXPECT_TRUE(boxes.Boxes().empty());
        return;
    }
    // The close waits for the unit, says so, and sends nothing meanwhile.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(w.loaded);
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(sim.Commands().size(), seen);
    EXPECT_TRUE(boxes.Boxes().empty());

    switch (row.ending) {
    case Ending::SameUnitBack:
    case Ending::QuitWaits:
        ASSERT_NO_FATAL_FAILURE(UnitBack(sim));
        ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
        EXPECT_EQ(sim.ResetsDone(), 1);
        EXPECT_FALSE(sim.Keyed());
        EXPECT_TRUE(boxes.Boxes().empty());
        if (row.ending == Ending::QuitWaits) {
            EXPECT_TRUE(Pump([&] { return mainWindow.mainWindowCloses == 1; }));
        } else {
            EXPECT_EQ(mainWindow.mainWindowCloses, 0);
        }
        break;
    case Ending::OtherUnitBack: {
        ASSERT_NO_FATAL_FAILURE(UnitBack(unitB));
        ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text,
                  "The Modem on the cable (Serial Number BCE - 565) is not the Modem the Parameters were read "
                  "from (Serial Number BCD - 564)!\r\nIt was left as it is: the Modem keyed before may still be "
                  "transmitting!");
        // B was read and nothing else; A, away, still transmits, as the operator was told.
        for (const std::string& command : unitB.Commands()) {
            EXPECT_EQ(command.find("SET"), std::string::npos) << command;
            EXPECT_EQ(command.find("TX"), std::string::npos) << command;
            EXPECT_EQ(command.find("RESET"), std::string::npos) << command;
        }
        EXPECT_EQ(unitB.ResetsDone(), 0);
        EXPECT_TRUE(sim.Keyed());
        EXPECT_EQ(sim.Commands().size(), seen);
        break;
    }
    case Ending::LeftKeyed:
        boxes.Answer(Platform::MsgResult::Yes);
        w.buttonClose->click();
        EXPECT_FALSE(w.loaded);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text, TestConsoleWindow::LeaveKeyedQuestion);
        ASSERT_TRUE(SetDsr(true));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(sim.Commands().size(), seen);
        EXPECT_TRUE(sim.Keyed());
        break;
    case Ending::Present:
        break;
    }
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(w.windowTitle().toStdString(), caption);
}

const CloseCase kCloseCases[] = {
    {"ProductionPresent", Console::Production, Ending::Present},
    {"ProductionSameUnitBack", Console::Production, Ending::SameUnitBack},
    {"ProductionOtherUnitBack", Console::Production, Ending::OtherUnitBack},
    {"ProductionLeftKeyed", Console::Production, Ending::LeftKeyed},
    {"ProductionQuitWaits", Console::Production, Ending::QuitWaits},
    {"EngineerPresent", Console::Engineer, Ending::Present},
    {"EngineerSameUnitBack", Console::Engineer, Ending::SameUnitBack},
    {"EngineerOtherUnitBack", Console::Engineer, Ending::OtherUnitBack},
    {"EngineerLeftKeyed", Console::Engineer, Ending::LeftKeyed},
    {"EngineerQuitWaits", Console::Engineer, Ending::QuitWaits},
};

INSTANTIATE_TEST_SUITE_P(Endings, ConsoleClosedKeyed, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

} // namespace
