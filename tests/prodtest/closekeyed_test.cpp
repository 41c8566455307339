// The test consoles closed with the transmitter they keyed (F5) while their unit is away (DSR
// low): the close waits, told in the caption, and sends nothing; when the same unit is back
// the console reads it and ends the test on it (the station reset switches its transmitter
// off), then closes. The program's quit waits the same way and follows. Closed again while it
// waits, the console asks, and on Yes closes at once, the question having said that the modem
// may still be transmitting. A unit that comes back as another one is not touched and is
// named with the one keyed. The unit keyed, put back later (after that other unit, or after the
// operator left it keyed), is read with no window open and switched off, and hears nothing
// else. The control row closes with the unit on the cable.
// The unit's return is taken from the link whatever window is in front: the console reads it at
// once (no response tick of its own is given) and resets it. A close pressed right after the
// pull, before the link has seen it, waits the same way once the loss is seen, and the console
// never enters test mode or keys the unit again. Enter on the close-now question keeps waiting.
#include "prodtest_fixture.h"

#include "foundation/ui/keys.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/keyedunitwatch.h"
#include "platform/serialcontrol.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodtest.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using namespace TestConsole;

namespace {

enum class Ending {
    Present,       // closed with the unit on the cable: the reset goes out at once
    SameUnitBack,  // closed while away; the same unit comes back, is reset, the console closes
    OtherUnitBack, // closed while away; unit B comes: left as it is, both named, closed; A back: off
    LeftKeyed,     // closed while away, closed again and Yes: closed, nothing sent; read again: off
    QuitWaits,     // the program's quit while away: refused; the unit back, reset, quit follows
    BackBehind,    // closed while away; another window in front; the same unit back: reset, closed
    ClosedBeforeLossFound, // closed right after the pull (the reset lost), then the loss seen: waits
    EnterKeepsWaiting,     // closed again while away, Enter (No): still waiting; back: reset
    // As LeftKeyed, a unit without a serial number: the read asks whether it is the unit left
    // keyed; Yes switches it off, No (the default) leaves it as it is.
    UnserialledLeftKeyedYes,
    UnserialledLeftKeyedNo,
};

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

    static TestConsoleWindow& Window() { return ConsoleWindow(GetParam().console); }

    // DSR is back (with `modem` on the cable): the console whose close waits reads the unit at
    // once, in front or not; none of its response ticks is given.
    void UnitBack(SimModem& modem)
    {
        if (&modem != &sim) {
            sim.SetListening(false);
            modem.SetListening(true);
        }
        sim.SetSilent(false);
        ASSERT_TRUE(SetDsr(true));
        ASSERT_TRUE(RunParameterRead());
    }

    // The unit keyed (`sim`) is put back after `modem` was on the cable: the unit on the cable is
    // read with no window open (the watch for units left keyed asks for it). True when the read
    // ended.
    bool KeyedUnitBackAndRead(SimModem& modem)
    {
        if (!SetDsr(false))
            return false;
        modem.SetListening(false);
        sim.SetListening(true);
        sim.SetSilent(false);
        if (!SetDsr(true))
            return false;
        return RunParameterRead();
    }

    // The commands the unit keyed heard from `from` on: the read, then the switch-off, and
    // nothing that sets it up, keys or resets it.
    void ExpectReadThenSwitchedOff(std::size_t from)
    {
        const std::vector<std::string> heard = CommandsFrom(from);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), ""); // the banner: the unit was read first
        EXPECT_EQ(heard.back(), "TXOFF");
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1);
        for (const std::string& command : heard) {
            for (const char* head : {"TXON", "ONTP", "DEV00SET", "TJDECK", "DECK00SET", "XSTATIONRESET"})
                EXPECT_NE(command.rfind(head, 0), 0u) << command;
        }
        EXPECT_FALSE(sim.Keyed());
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
    const bool unserialled =
        row.ending == Ending::UnserialledLeftKeyedYes || row.ending == Ending::UnserialledLeftKeyedNo;
    if (unserialled)
        sim.SetSerialLetters("P");
    ASSERT_TRUE(OpenInTestMode(w));
    int key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && w.testState == StateIdle; }));
    ASSERT_TRUE(w.transmitterKeyed);
    const std::size_t seen = sim.Commands().size();
    if (row.ending == Ending::ClosedBeforeLossFound) {
        // Pulled: the unit hears nothing more, and the link has not seen DSR fall yet.
        sim.SetSilent(true);
        Platform::SetLinelessDsr(pty.SlavePath(), false);
        ASSERT_TRUE(ComGen::PrimaryComm().GetDSR());
        w.buttonClose->click();
        ASSERT_TRUE(Pump([] { return !ComGen::PrimaryComm().GetDSR(); }));
    } else if (row.ending != Ending::Present) {
        sim.SetSilent(true);
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([&] { return w.testState == StateModemAbsent; }));
    }

    if (row.ending == Ending::QuitWaits) {
        EXPECT_FALSE(ToolWindow::QueryUnloadAll(ToolWindow::UnloadMode::MdiForm));
    } else if (row.ending != Ending::ClosedBeforeLossFound) {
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
    if (row.ending != Ending::ClosedBeforeLossFound) {
        EXPECT_EQ(sim.Commands().size(), seen);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    // Away: the console's ticks and polls send nothing (the silent unit would record it).
    const std::size_t away = sim.Commands().size();
    w.timerResponse_Timer();
    w.timerDiagnostics_Timer();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(sim.Commands().size(), away);

    switch (row.ending) {
    case Ending::EnterKeepsWaiting:
        w.buttonClose->click(); // no answer queued: the box's default button, as Enter
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text, TestConsoleWindow::LeaveKeyedQuestion);
        EXPECT_EQ(boxes.LastBox().defaultButton, 2);
        EXPECT_TRUE(w.loaded);
        EXPECT_TRUE(Waiting());
        boxes.Clear();
        [[fallthrough]];
    case Ending::BackBehind:
    case Ending::ClosedBeforeLossFound:
        if (row.ending != Ending::EnterKeepsWaiting) {
            GlobalWindow<FrontWindow>().Show();
            ASSERT_TRUE(Pump([&] { return GlobalWindow<FrontWindow>().IsActiveChild(); }));
            ASSERT_FALSE(w.IsActiveChild());
        }
        [[fallthrough]];
    case Ending::SameUnitBack:
    case Ending::QuitWaits:
        ASSERT_NO_FATAL_FAILURE(UnitBack(sim));
        ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
        EXPECT_EQ(sim.ResetsDone(), 1);
        EXPECT_FALSE(sim.Keyed());
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
        // Nothing set the unit up or keyed it again after the close.
        for (std::size_t i = seen; i < sim.Commands().size(); ++i) {
            const std::string& command = sim.Commands()[i];
            for (const char* head : {"TXON", "ONTP", "DEV00SET", "TJDECK", "DECK00SET"})
                EXPECT_NE(command.rfind(head, 0), 0u) << command;
        }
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
        // B read again (no window): B is not the unit keyed and hears nothing but the read.
        const std::size_t heardByB = unitB.Commands().size();
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(SetDsr(true));
        ASSERT_TRUE(RunParameterRead());
        EXPECT_GT(unitB.Commands().size(), heardByB);
        for (std::size_t i = heardByB; i < unitB.Commands().size(); ++i)
            EXPECT_EQ(unitB.Commands()[i].find("TX"), std::string::npos) << unitB.Commands()[i];
        EXPECT_TRUE(sim.Keyed());
        // A put back later: the first read that finds it switches it off.
        ASSERT_TRUE(KeyedUnitBackAndRead(unitB));
        ExpectReadThenSwitchedOff(seen);
        EXPECT_TRUE(boxes.Boxes().size() == 1u) << boxes.LastBox().text;
        break;
    }
    case Ending::LeftKeyed:
    case Ending::UnserialledLeftKeyedYes:
    case Ending::UnserialledLeftKeyedNo:
        boxes.Answer(Platform::MsgResult::Yes);
        w.buttonClose->click();
        EXPECT_FALSE(w.loaded);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text, TestConsoleWindow::LeaveKeyedQuestion);
        EXPECT_EQ(sim.Commands().size(), seen);
        EXPECT_TRUE(sim.Keyed());
        boxes.Clear();
        if (!unserialled) {
            // The unit left keyed is switched off when it is back, with no window open.
            sim.SetSilent(false);
            ASSERT_TRUE(SetDsr(true));
            ASSERT_TRUE(RunParameterRead());
            ExpectReadThenSwitchedOff(seen);
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
            break;
        }
        // The serial numbers cannot tell: the read asks, and the answer decides.
        if (row.ending == Ending::UnserialledLeftKeyedYes)
            boxes.Answer(Platform::MsgResult::Yes); // else the default button, No
        sim.SetSilent(false);
        ASSERT_TRUE(SetDsr(true));
        ASSERT_TRUE(RunParameterRead());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text.rfind(formParmsGetCurrent::KeyedUnitQuestion, 0), 0u) << boxes.LastBox().text;
        EXPECT_EQ(boxes.LastBox().defaultButton, 2);
        if (row.ending == Ending::UnserialledLeftKeyedYes) {
            ExpectReadThenSwitchedOff(seen);
            EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
        } else {
            // No switches the unit on the cable off all the same; the unit keyed stays
            // remembered.
            ExpectReadThenSwitchedOff(seen);
            EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
            // The answer stands for this return: the watch's next tick asks nothing more.
            KeyedUnitWatch::Instance().timerWatch_Timer();
            EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().loaded);
            EXPECT_EQ(boxes.Boxes().size(), 1u);
        }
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
    {"ProductionBackBehindAnotherWindow", Console::Production, Ending::BackBehind},
    {"ProductionClosedBeforeLossFound", Console::Production, Ending::ClosedBeforeLossFound},
    {"ProductionEnterKeepsWaiting", Console::Production, Ending::EnterKeepsWaiting},
    {"EngineerPresent", Console::Engineer, Ending::Present},
    {"EngineerSameUnitBack", Console::Engineer, Ending::SameUnitBack},
    {"EngineerOtherUnitBack", Console::Engineer, Ending::OtherUnitBack},
    {"EngineerLeftKeyed", Console::Engineer, Ending::LeftKeyed},
    {"EngineerQuitWaits", Console::Engineer, Ending::QuitWaits},
    {"EngineerBackBehindAnotherWindow", Console::Engineer, Ending::BackBehind},
    {"EngineerClosedBeforeLossFound", Console::Engineer, Ending::ClosedBeforeLossFound},
    {"EngineerUnserialledLeftKeyedYes", Console::Engineer, Ending::UnserialledLeftKeyedYes},
    {"ProductionUnserialledLeftKeyedNo", Console::Production, Ending::UnserialledLeftKeyedNo},
};

INSTANTIATE_TEST_SUITE_P(Endings, ConsoleClosedKeyed, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The consoles keyed by the operator's F5; then the keying ends without his F6: the cable
// reseated on the same unit (DSR falls and rises), or the production console's own save (F10)
// that ends without completing (its job's Cancel). The unit read again, the console's
// activations and its ticks put it in test mode with its transmitter off: no "TXON" reaches
// it until the operator's F5, which keys it again.
enum class KeyingEnd { CableReseated, SaveCancelled };

struct KeyingEndCase {
    const char* name;
    Console console;
    KeyingEnd end;
};

void PrintTo(const KeyingEndCase& row, std::ostream* out) { *out << row.name; }

class ConsoleKeyingEnded : public ConsoleTest, public ::testing::WithParamInterface<KeyingEndCase> {
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        TestRadSpecs.RxOffset = 1;
        TestRadSpecs.TxOffset = 4;
        TestRadSpecs.RssiThreshold = 30;
    }

    void TearDown() override
    {
        Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
        ConsoleTest::TearDown();
    }

    static TestConsoleWindow& Window() { return ConsoleWindow(GetParam().console); }

    // The console activated again: it enters test mode and applies its frequencies.
    bool Activated(std::size_t from)
    {
        TestConsoleWindow& w = Window();
        w.SetFocusToWindow();
        if (!Pump([&] { return w.IsActiveChild(); }))
            return false;
        const std::size_t mark = sim.Commands().size();
        w.Form_Activate();
        return Pump([&] {
            return IndexOf("TJDECK00SET 01:", std::max(mark, from)) != std::string::npos &&
                   w.testState == StateIdle;
        });
    }

};

TEST_P(ConsoleKeyingEnded, OnlyTheOperatorsKeyKeysTheUnitAgain)
{
    const KeyingEndCase& row = GetParam();
    TestConsoleWindow& w = Window();
    ASSERT_TRUE(OpenInTestMode(w));
    int key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && w.testState == StateIdle; }));
    const std::size_t from = sim.Commands().size();

    switch (row.end) {
    case KeyingEnd::CableReseated: {
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([&] { return w.testState == StateModemAbsent; }));
        EXPECT_FALSE(w.transmitting);
        ASSERT_TRUE(SetDsr(true));
        ASSERT_TRUE(Pump([&] { return w.testState == StateModemBack; }));
        // Its ticks wait for the unit, then read it; the read puts it in test mode.
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int tick = 0; tick <= 6 && !service.loaded; ++tick)
            w.timerResponse_Timer();
        ASSERT_TRUE(RunParameterRead());
        ASSERT_TRUE(Pump([&] { return IndexOf("TJDECK00SET 01:", from) != std::string::npos &&
                                      w.testState == StateIdle; }));
        break;
    }
    case KeyingEnd::SaveCancelled: {
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        QObject::disconnect(job.timerAutoStart, &QTimer::timeout, nullptr, nullptr);
        key = KeyCodes::KeyF10;
        w.Form_KeyDown(key, 0);
        ASSERT_TRUE(job.loaded);
        auto* cancel = job.findChild<QPushButton*>("buttonCancel");
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        ASSERT_TRUE(Pump([&] { return !job.loaded; }));
        EXPECT_FALSE(w.transmitting);
        ASSERT_TRUE(Activated(from));
        break;
    }
    }
    // Another activation, and the console's ticks.
    ASSERT_TRUE(Activated(from));
    for (int tick = 0; tick < 3; ++tick) {
        w.timerDiagnostics_Timer();
        ASSERT_TRUE(WaitIdle(w));
    }
    Pump([] { return false; }, 200); // what was sent reaches the unit
    EXPECT_FALSE(HeardKeying(from));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(w.transmitting);

    // The operator's F5 keys it again.
    key = KeyCodes::KeyF5;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && w.testState == StateIdle; }));
    EXPECT_TRUE(HeardKeying(from));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ConsoleKeyingEnded,
    ::testing::Values(KeyingEndCase{"EngineerCableReseated", Console::Engineer, KeyingEnd::CableReseated},
                      KeyingEndCase{"ProductionCableReseated", Console::Production, KeyingEnd::CableReseated},
                      KeyingEndCase{"ProductionSaveCancelled", Console::Production, KeyingEnd::SaveCancelled}),
    [](const ::testing::TestParamInfo<KeyingEndCase>& info) { return std::string(info.param.name); });

} // namespace
