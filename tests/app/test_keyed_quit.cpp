// Leaving the program through the real main window, or closing a window, while the window
// keyed its unit and the unit is away (DSR low), or right after the pull before the link has
// seen it: the close waits for the unit, the window says so in its caption, and once the unit
// is back the window reads it at once, whatever window is in front, and switches its
// transmitter off (the Engineer Test with its station reset, User Test and the power
// calibration with "TXOFF"); a second close may leave at once, told that the modem may still
// be transmitting, and Enter there keeps the close waiting. The program's quit asks about such
// a unit in one box; staying there keeps every window open as it was, and the unit is switched
// off at its return by the link's watch, whatever window is in front.
#include "keyed_frame_fixture.h"
#include "partner_copy.h"

#include "calibration/ui/calibrationwindows.h"
#include "app/formdbmconv.h"
#include "calibration/ui/formprogpwr.h"
#include "diagnostics/levelmeter.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/quitboxgate.h"
#include "foundation/ui/windowservices.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/keyedunitwatch.h"
#include "prodtest/consolestate.h"
#include "platform/dde.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodtest.h"
#include "radio/radspecs.h"
#include "tuning/ui/formusertest.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Keyer = FrameKeyer;

class KeyedQuit : public KeyedFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        const ModemParmImage image = LoadLabUnit();
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
    }

    void TearDown() override { StopMainWindow(); }

    // The window opened through its menu, its unit read and keyed.
    CommandWindowFrame* OpenKeyedBy(Keyer keyer) { return OpenKeyedFrame(keyer); }

    static bool Idle(const CommandWindowFrame& w) { return FrameIdle(w); }

    // `from` goes off the cable and `to` comes on it.
    bool Move(SimModem& from, SimModem& to)
    {
        if (!SetSimDsr(false))
            return false;
        from.SetListening(false);
        to.SetListening(true);
        return SetSimDsr(true);
    }

    static bool ReadShown() { return GlobalWindow<formParmsGetCurrent>().loaded; }

    static bool Waiting(const CommandWindowFrame& w)
    {
        return w.windowTitle().toStdString().find(CommandWindowFrame::WaitCaption) != std::string::npos;
    }

    // The window keyed closes (its close box) while its unit is away: the close waits.
    bool PullAndClose(CommandWindowFrame& w)
    {
        sim.SetSilent(true); // pulled
        if (!SetSimDsr(false) || !Pump([&] { return w.stepState == w.Options().dsrLowState; }))
            return false;
        w.Unload(ToolWindow::UnloadMode::ControlMenu);
        return Pump([&] { return Waiting(w); });
    }

    std::size_t Asked() const { return boxes.CountBoxesContaining(formParmsGetCurrent::KeyedUnitQuestion); }

    // The window reads the unit back on the cable: by its own ticks, or by the read its
    // return or restart started (a read the watch starts is run too). True once the window
    // holds the set of the unit and is idle.
    bool ReadsUnitBack(CommandWindowFrame& w)
    {
        for (int step = 0; step < 4 * CommandWindowFrame::DsrReturnTicks; ++step) {
            // A test console puts the unit read in test mode only once the quit is over and the
            // program stays.
            const bool setUpPutOff = (QuitBoxGate::Open() || KeyedUnitsAtQuit::QuitUnderWay()) &&
                                     w.stepState == CommandWindowFrame::StateParmsRead;
            if ((Idle(w) || setUpPutOff) && w.parmsTaken)
                return true;
            if (ReadShown()) {
                if (!RunParameterRead())
                    return false;
            } else if (w.stepState == w.Options().dsrHighState) {
                w.timerResponse_Timer();
            }
            Pump([&] { return ReadShown() || (Idle(w) && w.parmsTaken); }, 100);
        }
        return false;
    }
};

// Engineer Test (Engineer menu) keyed by the operator's F5; the cable reseated: the console
// reads the unit again and puts it in test mode unkeyed; its activation keys nothing either.
// The operator's F5 keys it again.
TEST_F(KeyedQuit, AfterTheCableWasReseatedOnlyTheOperatorsKeyKeysTheUnit)
{
    formEngTest& eng = GlobalWindow<formEngTest>();
    ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
    PressKey(eng, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && eng.testState == TestConsole::StateIdle; }));
    const std::size_t keyed = sim.Commands().size();

    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemAbsent; }));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemBack; }));
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks + 1 && !GlobalWindow<formParmsGetCurrent>().loaded;
         ++tick)
        eng.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    const auto tunedSince = [&](std::size_t from) {
        for (std::size_t i = from; i < sim.Commands().size(); ++i)
            if (sim.Commands()[i].rfind("TJDECK00SET 01:", 0) == 0)
                return eng.testState == TestConsole::StateIdle;
        return false;
    };
    ASSERT_TRUE(Pump([&] { return tunedSince(keyed); }, 15000));
    const std::size_t read = sim.Commands().size();
    eng.Form_Activate();
    ASSERT_TRUE(Pump([&] { return tunedSince(read); }));
    Pump([] { return false; }, 200); // what was sent reaches the unit
    for (std::size_t i = keyed; i < sim.Commands().size(); ++i)
        EXPECT_NE(sim.Commands()[i].rfind("TXON", 0), 0u) << sim.Commands()[i];
    EXPECT_FALSE(sim.Keyed());

    PressKey(eng, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && eng.testState == TestConsole::StateIdle; }));
    // (The close that follows resets the unit.)
}

// Engineer Test (Engineer menu) as the controller of a partner copy's console ("DDE En:"
// ticked): F5 keys the partner, and neither F9's read nor a power step (Page Up) nor the
// console's activation keys the unit on this copy's cable; F6 unkeys the partner and leaves
// that unit unkeyed.
TEST_F(KeyedQuit, AsAPartnersControllerEngineerTestKeysNothingOnItsOwnCable)
{
    Platform::Dde::SetSocketFolder(Path("dde"));
    struct Restore {
        ~Restore()
        {
            Platform::Dde::SetApplicationName("DidararIV");
            Platform::Dde::SetSocketFolder("");
        }
    } restore;
    ASSERT_TRUE(Platform::Dde::SetApplicationName("CopyA"));
    // The partner copy's console under the program's own name.
    struct PartnerConsole final : Platform::Dde::TopicHandler {
        bool DdeExecute(const std::string&) override { return true; }
        bool DdePoke(const std::string&, const std::string&) override { return false; }
        std::optional<std::string> DdeItemValue(const std::string& item) override
        {
            return item == TestConsoleWindow::AnswerItem ? std::optional<std::string>("") : std::nullopt;
        }
    } partner;
    Platform::Dde::Source partnerSource(partner);
    ASSERT_TRUE(partnerSource.Open(formEngTest::DdeTopic, "DidararIV"));

    formEngTest& eng = GlobalWindow<formEngTest>();
    ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
    eng.checkDdeEnable->click();
    ASSERT_TRUE(eng.ControllerMode());
    // The link stands: the partner's item's present value (empty) has come.
    ASSERT_TRUE(Pump([&] { return eng.labelDdeDst->text().isEmpty(); }));
    const std::size_t from = sim.Commands().size();
    PressKey(eng, Qt::Key_F5);
    EXPECT_EQ(eng.labelDdeSrc->text().toStdString(), "TXON 1");
    // Shown keyed once the partner answers that it keyed its unit.
    partnerSource.ItemChanged(TestConsoleWindow::AnswerItem, "OK Tx");
    ASSERT_TRUE(Pump([&] { return eng.labelXcvrStatus->text() == QStringLiteral("Tx'ing"); }));

    const auto tunedSince = [&](std::size_t mark) {
        for (std::size_t i = mark; i < sim.Commands().size(); ++i)
            if (sim.Commands()[i].rfind("TJDECK00SET 01:", 0) == 0)
                return eng.testState == TestConsole::StateIdle;
        return false;
    };
    std::size_t mark = sim.Commands().size();
    PressKey(eng, Qt::Key_F9);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return tunedSince(mark); }, 15000));
    mark = sim.Commands().size();
    PressKey(eng, Qt::Key_PageUp);
    ASSERT_TRUE(Pump([&] { return tunedSince(mark); }));
    mark = sim.Commands().size();
    eng.Form_Activate();
    ASSERT_TRUE(Pump([&] { return tunedSince(mark); }));
    PressKey(eng, Qt::Key_F6);
    EXPECT_EQ(eng.labelDdeSrc->text().toStdString(), "TXOFF");
    EXPECT_EQ(eng.labelXcvrStatus->text().toStdString(), "Rx'ing");
    Pump([] { return false; }, 200); // what was sent reaches the unit
    for (std::size_t i = from; i < sim.Commands().size(); ++i)
        EXPECT_NE(sim.Commands()[i].rfind("TXON", 0), 0u) << sim.Commands()[i];
    EXPECT_FALSE(sim.Keyed());
    eng.checkDdeEnable->click();
}

// Engineer Test (Engineer menu) as the controller of another running copy whose console has a
// unit of its own: F5 keys that unit through the partner; the console's close box, and then
// (opened again from the menu, F5 again) the program's quit, each switch it off through the
// partner ("TXOFF") before the link closes. The unit on this copy's cable is never keyed.
TEST_F(KeyedQuit, AsAPartnersControllerItsCloseAndTheQuitSwitchThePartnersUnitOff)
{
    Platform::Dde::SetSocketFolder(Path("dde"));
    struct Restore {
        ~Restore() { Platform::Dde::SetSocketFolder(""); }
    } restore;
    PartnerCopyProcess copy;
    ASSERT_TRUE(copy.Start(ENGTEST_PARTNER_PROGRAM, *Platform::Dde::SocketFolder()));
    formEngTest& eng = GlobalWindow<formEngTest>();
    const std::size_t own = sim.Commands().size();

    const auto controlAndKey = [&] {
        ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
        std::size_t mark = copy.Mark();
        eng.checkDdeEnable->click();
        ASSERT_TRUE(eng.ControllerMode());
        ASSERT_TRUE(copy.Heard("LINK App=DidararIV Topic=EngTest Item=labelDdeSrc", mark));
        ASSERT_TRUE(Pump([&] { return eng.labelDdeDst->text() == QStringLiteral("ddeTx=0"); }));
        EXPECT_EQ(eng.labelXcvrStatus->text().toStdString(), "Rx'ing");
        mark = copy.Mark();
        PressKey(eng, Qt::Key_F5);
        ASSERT_TRUE(copy.Heard("KEYED 1", mark));
        ASSERT_TRUE(copy.Heard("> GETRawFWPOWER", mark));
        EXPECT_EQ(copy.CommandsFrom(mark), (std::vector<std::string>{"TXON 1", "GETRawFWPOWER"}));
        ASSERT_TRUE(Pump([&] { return eng.labelXcvrStatus->text() == QStringLiteral("Tx'ing"); }));
    };
    const auto switchedOff = [&](std::size_t mark) {
        ASSERT_TRUE(copy.Heard("KEYED 0", mark));
        ASSERT_TRUE(copy.Heard("LINK Link Closed!!!", mark));
        Pump([] { return false; }, 100); // anything more reaches the partner's unit
        EXPECT_EQ(copy.CommandsFrom(mark), std::vector<std::string>{"TXOFF"});
        EXPECT_FALSE(copy.Keyed());
    };

    ASSERT_NO_FATAL_FAILURE(controlAndKey());
    std::size_t mark = copy.Mark();
    eng.Unload(ToolWindow::UnloadMode::ControlMenu); // the close box
    ASSERT_TRUE(Pump([&] { return !eng.loaded; }, 15000));
    ASSERT_NO_FATAL_FAILURE(switchedOff(mark));

    ASSERT_NO_FATAL_FAILURE(controlAndKey());
    mark = copy.Mark();
    main->close(); // Alt+F4 on the main window
    ASSERT_TRUE(Pump([&] { return !main->isVisible(); }, 15000));
    ASSERT_NO_FATAL_FAILURE(switchedOff(mark));
    for (std::size_t i = own; i < sim.Commands().size(); ++i)
        EXPECT_NE(sim.Commands()[i].rfind("TXON", 0), 0u) << sim.Commands()[i];
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// Engineer Test keyed by the operator's F5, its unit pulled, and the program quit (Alt+F4):
// the quit's one box names the unit, and Enter (No) stays. The console stays open as it was,
// not closing, its keying shown ended; the unit back is read and switched off ("TXOFF") at
// once, before the console's own read; the console then reads it and puts it in test mode
// unkeyed, and only the operator's F5 keys it again. Its close is its own: the end of test.
TEST_F(KeyedQuit, StayingAtTheQuitKeepsTheConsoleOpenAndSwitchesTheUnitOffAtItsReturn)
{
    formEngTest& eng = GlobalWindow<formEngTest>();
    ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
    PressKey(eng, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && eng.testState == TestConsole::StateIdle; }));

    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemAbsent; }));
    const std::size_t seen = sim.Commands().size();
    main->close(); // Alt+F4 on the main window, Enter (No) on the question about the unit
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(eng.loaded);
    EXPECT_EQ(eng.windowTitle().toStdString().find(TestConsoleWindow::WaitCaption), std::string::npos);
    EXPECT_FALSE(eng.Closing());
    EXPECT_EQ(eng.labelXcvrStatus->text().toStdString(), "Rx'ing");
    EXPECT_EQ(sim.Commands().size(), seen);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().title, KeyedUnitsAtQuit::Title);
    EXPECT_NE(boxes.LastBox().text.find(KeyedUnitsAtQuit::Tail), std::string::npos);
    boxes.Clear();

    // Back: read at once (none of the console's ticks given) and switched off.
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    const std::vector<std::string> heard = CommandsFrom(seen);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), ""); // read first
    EXPECT_EQ(heard.back(), "TXOFF") << ::testing::PrintToString(heard);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1) << ::testing::PrintToString(heard);
    EXPECT_EQ(sim.ResetsDone(), 0);
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    EXPECT_TRUE(eng.loaded);

    // The console reads the unit itself and goes on with it, unkeyed.
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks + 1 && !GlobalWindow<formParmsGetCurrent>().loaded;
         ++tick)
        eng.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return eng.parmsTaken && eng.testState == TestConsole::StateIdle; }, 15000));
    Pump([] { return false; }, 200); // what was sent reaches the unit
    for (const std::string& command : CommandsFrom(seen))
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;

    // Usable: the operator's F5 keys it, and the console's close ends the test with its reset.
    PressKey(eng, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && eng.testState == TestConsole::StateIdle; }));
    eng.buttonClose->click();
    ASSERT_TRUE(Pump([&] { return !eng.loaded; }, 15000));
    EXPECT_EQ(sim.ResetsDone(), 1);
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(main->isVisible());
}

enum class Leave {
    CloseBox,            // the window's close box while the unit is away
    Quit,                // the program's quit while the unit is away, Enter (No: stay) on its box
    CloseTwiceLeaves,    // closed again while it waits, Yes: it closes, the unit left keyed
    CloseTwiceEnter,     // closed again while it waits, Enter: the default (No) keeps it waiting
    CloseBeforeLossFound, // the close box pressed right after the pull, before the link found it
    QuitBeforeLossFound   // the program's quit right after the pull, before the link found it
};
enum class Front { Self, Terminal };

struct KeyedCase {
    const char* name;
    Keyer keyer;
    Leave leave;
    Front front;
};

void PrintTo(const KeyedCase& c, std::ostream* os) { *os << c.name; }

class KeyedAway : public KeyedQuit, public ::testing::WithParamInterface<KeyedCase> {
protected:
    CommandWindowFrame* OpenKeyed() { return OpenKeyedBy(GetParam().keyer); }

    void Close(CommandWindowFrame& w)
    {
        if (GetParam().leave == Leave::Quit || GetParam().leave == Leave::QuitBeforeLossFound)
            main->close(); // Alt+F4 on the main window
        else
            w.Unload(ToolWindow::UnloadMode::ControlMenu); // the window's close box
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

};

// The unit keyed goes away (the cable pulled: DSR low and nothing heard), the window is closed,
// and may be put behind a terminal the operator opens meanwhile. The close waits, says so and
// sends nothing (the quit stayed at: the window stays open, not waiting, and leaves the unit to
// the link); the same unit back, the window (the link's watch) reads it at once, in front or
// not, and switches its transmitter off: no response tick of the window is given (the read's own start, 0.1 s,
// is the only timer), so the unit is off well within 2 s of its return. Nothing keys it again.
TEST_P(KeyedAway, TheCloseWaitsForTheKeyedUnitAndSwitchesItOff)
{
    const KeyedCase& c = GetParam();
    CommandWindowFrame* opened = OpenKeyed();
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    const bool console = c.keyer == Keyer::EngineerTest;
    sim.SetSilent(true); // the cable is pulled: nothing reaches the unit
    const std::size_t seen = sim.Commands().size();
    boxes.Clear();
    const bool beforeLossFound = c.leave == Leave::CloseBeforeLossFound || c.leave == Leave::QuitBeforeLossFound;
    if (beforeLossFound) {
        // Pulled, and closed before the link's tick has seen DSR fall: the switch-off goes
        // out unheard, and the window awaits its acknowledgement instead of unloading.
        Platform::SetLinelessDsr(pty.SlavePath(), false);
        ASSERT_TRUE(ComGen::PrimaryComm().GetDSR());
        ASSERT_NO_FATAL_FAILURE(Close(w));
        EXPECT_TRUE(w.loaded);
        EXPECT_TRUE(main->isVisible());
        ASSERT_TRUE(Pump([&] { return !ComGen::PrimaryComm().GetDSR(); }));
        ASSERT_TRUE(Pump([&] { return Waiting(w); }));
    } else {
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
        ASSERT_NO_FATAL_FAILURE(Close(w));
        EXPECT_EQ(sim.Commands().size(), seen); // nothing sent to a unit away
        if (c.leave == Leave::Quit) {
            // The quit names the unit left keyed; Enter (No) stays: the window stays open as
            // it was, not closing, and leaves the unit to the link.
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.LastBox().title, KeyedUnitsAtQuit::Title);
            boxes.Clear();
        }
    }
    EXPECT_TRUE(w.loaded);
    EXPECT_TRUE(main->isVisible());
    const bool stayed = c.leave == Leave::Quit;
    EXPECT_EQ(Waiting(w), !stayed);
    if (stayed) {
        EXPECT_FALSE(w.transmitterKeyed);
        EXPECT_FALSE(w.Closing());
        ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    if (c.leave == Leave::CloseTwiceLeaves || c.leave == Leave::CloseTwiceEnter) {
        const bool leave = c.leave == Leave::CloseTwiceLeaves;
        if (leave)
            boxes.Answer(Platform::MsgResult::Yes); // else Enter: the box's default button
        ASSERT_NO_FATAL_FAILURE(Close(w));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text, CommandWindowFrame::LeaveKeyedQuestion);
        EXPECT_EQ(boxes.LastBox().defaultButton, 2); // No
        EXPECT_EQ(w.loaded, !leave);
        EXPECT_EQ(Waiting(w), !leave);
        EXPECT_EQ(sim.Commands().size(), seen);
        EXPECT_TRUE(sim.Keyed());
        if (leave)
            return;
        boxes.Clear();
    }
    if (c.front == Front::Terminal) {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsTextPrimary"));
        ASSERT_FALSE(w.IsActiveChild());
    }
    // Away for a while: the window's ticks (had they run) and its polls send nothing.
    w.timerResponse_Timer();
    w.timerDiagnostics_Timer();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const std::size_t away = sim.Commands().size();
    EXPECT_TRUE(w.loaded);

    // The unit is back (the same one): read first, then switched off; the window closes, or,
    // stayed at the quit, stays open (the link's watch read the unit, whatever window is in
    // front).
    sim.SetSilent(false);
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(RunParameterRead());
    if (stayed) {
        ASSERT_TRUE(Pump([&] { return !sim.Keyed() && ComGen::PrimaryComm().KeyedUnitsLeft().empty(); }, 15000));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(w.loaded);
    } else {
        ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
    }
    ASSERT_GT(sim.Commands().size(), away);
    EXPECT_EQ(sim.Commands()[away], ""); // the unit was read first
    EXPECT_TRUE(Pump([&] { return !sim.Keyed(); })); // the "TXOFF" (the console: the reset) reaches it
    if (stayed) {
        // The read's "TXOFF" (a window in front that reads the unit itself may send its own as
        // it sets it up, after it); no reset: the window's test goes on.
        const std::vector<std::string> heard = CommandsFrom(away);
        const auto off = std::find(heard.begin(), heard.end(), "TXOFF");
        ASSERT_NE(off, heard.end()) << ::testing::PrintToString(heard);
        for (auto command = heard.begin(); command != off; ++command) {
            for (const char* head : {"ONTP", "DEV00SET", "TJDECK", "DECK00SET"})
                EXPECT_NE(command->rfind(head, 0), 0u) << *command;
        }
        EXPECT_EQ(sim.ResetsDone(), 0);
    } else if (console) {
        EXPECT_EQ(sim.ResetsDone(), 1);
    }
    for (std::size_t i = seen; i < sim.Commands().size(); ++i) {
        EXPECT_EQ(sim.Commands()[i].rfind("TXON", 0), std::string::npos) << i;
        // (A window stayed at the quit may go on with the unit, its deck set up unkeyed.)
        if (!stayed) {
            EXPECT_EQ(sim.Commands()[i].rfind("TJDECK", 0), std::string::npos) << i;
        }
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    EXPECT_FALSE(Waiting(w));
    if (c.leave == Leave::QuitBeforeLossFound) {
        // The quit put off by the switch-off under way follows it.
        EXPECT_TRUE(Pump([&] { return !main->isVisible(); }));
    } else if (stayed) {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(w.loaded);
    } else {
        // A quit the operator stayed at does not follow.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(main->isVisible());
    }
}

const KeyedCase kKeyedCases[] = {
    {"UserTestCloseBox", Keyer::UserTest, Leave::CloseBox, Front::Self},
    {"UserTestCloseBoxTerminalInFront", Keyer::UserTest, Leave::CloseBox, Front::Terminal},
    {"UserTestQuit", Keyer::UserTest, Leave::Quit, Front::Self},
    {"UserTestQuitTerminalInFront", Keyer::UserTest, Leave::Quit, Front::Terminal},
    {"UserTestCloseTwiceLeaves", Keyer::UserTest, Leave::CloseTwiceLeaves, Front::Self},
    {"UserTestCloseTwiceEnterWaits", Keyer::UserTest, Leave::CloseTwiceEnter, Front::Terminal},
    {"UserTestClosedBeforeLossFound", Keyer::UserTest, Leave::CloseBeforeLossFound, Front::Terminal},
    {"UserTestQuitBeforeLossFound", Keyer::UserTest, Leave::QuitBeforeLossFound, Front::Terminal},
    {"PowerCalibrationCloseBox", Keyer::PowerCalibration, Leave::CloseBox, Front::Self},
    {"PowerCalibrationCloseBoxTerminalInFront", Keyer::PowerCalibration, Leave::CloseBox, Front::Terminal},
    {"PowerCalibrationQuit", Keyer::PowerCalibration, Leave::Quit, Front::Self},
    {"PowerCalibrationQuitTerminalInFront", Keyer::PowerCalibration, Leave::Quit, Front::Terminal},
    {"PowerCalibrationCloseTwiceEnterWaits", Keyer::PowerCalibration, Leave::CloseTwiceEnter, Front::Self},
    {"PowerCalibrationClosedBeforeLossFound", Keyer::PowerCalibration, Leave::CloseBeforeLossFound, Front::Self},
    {"PowerCalibrationClosedBeforeLossFoundTerminalInFront", Keyer::PowerCalibration, Leave::CloseBeforeLossFound,
     Front::Terminal},
    {"PowerCalibrationQuitBeforeLossFound", Keyer::PowerCalibration, Leave::QuitBeforeLossFound, Front::Self},
    {"EngineerTestCloseBox", Keyer::EngineerTest, Leave::CloseBox, Front::Self},
    {"EngineerTestCloseBoxTerminalInFront", Keyer::EngineerTest, Leave::CloseBox, Front::Terminal},
    {"EngineerTestQuitTerminalInFront", Keyer::EngineerTest, Leave::Quit, Front::Terminal},
    {"EngineerTestClosedBeforeLossFound", Keyer::EngineerTest, Leave::CloseBeforeLossFound, Front::Terminal},
    {"EngineerTestQuitBeforeLossFound", Keyer::EngineerTest, Leave::QuitBeforeLossFound, Front::Terminal},
};

INSTANTIATE_TEST_SUITE_P(Windows, KeyedAway, ::testing::ValuesIn(kKeyedCases),
                         [](const ::testing::TestParamInfo<KeyedCase>& info) { return std::string(info.param.name); });

// The window keyed closes while its unit A is away (it waits); unit B, with another serial
// number, comes on the cable first: B is read and left as it is, the operator told that A may
// still be transmitting, and the window closes. A put back later is switched off when it is
// seen again, whichever window keyed it and whether or not a window reads it: it hears a read
// and one "TXOFF", nothing that keys or sets it up, and the watch for it ends. What differs
// from row to row is what happens around A's return. The rows of KeyedAway, where the unit
// keyed comes back first, are the control, as are B's return and a close with the unit present.
enum class Around {
    NoWindow,    // nothing: no window is open, A is read for no window
    BBackAgain,  // B goes and comes back first: read, left as it is; then A
    WindowReads, // User Test is opened after A's return: its read serves
    JobHolds,    // a window's job holds the link when A returns: the read waits for its end
    BoxOpen,     // A returns while a box is open: the read waits until it is answered
    Unanswered,  // A returns silent: its reads fail, a bounded number of times; back again: off
    Cancelled,   // the operator cancels the read of A: not read again until its next return
};

struct LeftCase {
    const char* name;
    Keyer keyer;
    Around around;
};

void PrintTo(const LeftCase& c, std::ostream* os) { *os << c.name; }

// A window with a job under way over the Primary link for as long as `job` names one.
class JobWindow final : public CommSubscriber {
public:
    std::string LinkJob() const override { return job; }
    std::string job;
};

class KeyedLeft : public KeyedQuit, public ::testing::WithParamInterface<LeftCase> {
protected:
    CommandWindowFrame* OpenKeyed() { return OpenKeyedBy(GetParam().keyer); }
};

TEST_P(KeyedLeft, TheUnitKeyedIsSwitchedOffWhenItIsSeenAgainAfterAnotherUnitCameFirst)
{
    const LeftCase& c = GetParam();
    SimModem unitB(pty);
    LoadSecondLabUnit(unitB);
    KeyedUnitWatch& watch = KeyedUnitWatch::Instance();

    CommandWindowFrame* opened = OpenKeyed();
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    // The keeper of keyed units holds the keying from the operator's key.
    EXPECT_TRUE(watch.Watching());
    sim.SetSilent(true); // pulled
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    w.Unload(ToolWindow::UnloadMode::ControlMenu); // the window's close box
    ASSERT_TRUE(Pump([&] { return w.windowTitle().toStdString().find(CommandWindowFrame::WaitCaption) != std::string::npos; }));
    const std::size_t seen = sim.Commands().size();

    // B comes first: read, left as it is, the window closes.
    boxes.Clear();
    sim.SetSilent(false);
    sim.SetListening(false);
    unitB.SetListening(true);
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.LastBox().text.find("may still be transmitting!"), std::string::npos) << boxes.LastBox().text;
    EXPECT_TRUE(sim.Keyed());
    // B was read when it came: the watch reads it no more.
    EXPECT_TRUE(watch.Watching());
    watch.timerWatch_Timer();
    EXPECT_FALSE(ReadShown());
    boxes.Clear();

    if (c.around == Around::BBackAgain) {
        ASSERT_TRUE(Move(unitB, unitB));
        ASSERT_TRUE(RunParameterRead()); // no window asked for it
        const std::size_t heardByB = unitB.Commands().size();
        watch.timerWatch_Timer(); // one read per return
        EXPECT_FALSE(ReadShown());
        EXPECT_EQ(unitB.Commands().size(), heardByB);
        EXPECT_TRUE(sim.Keyed());
        EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    }
    for (const std::string& command : unitB.Commands())
        EXPECT_EQ(command.find("TX"), std::string::npos) << command;

    // A back.
    JobWindow job;
    switch (c.around) {
    case Around::NoWindow:
    case Around::BBackAgain:
        ASSERT_TRUE(Move(unitB, sim));
        break;
    case Around::WindowReads:
        ASSERT_TRUE(Move(unitB, sim));
        ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsUserTest"));
        ASSERT_TRUE(GlobalWindow<formUserTest>().loaded);
        DetachTimers(GlobalWindow<formUserTest>());
        break;
    case Around::JobHolds:
        job.job = "Port Test";
        ComGen::PrimaryComm().RegisterForDsrChange(&job, false);
        ASSERT_TRUE(Move(unitB, sim));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        watch.timerWatch_Timer();
        EXPECT_FALSE(ReadShown());
        EXPECT_EQ(sim.Commands().size(), seen);
        job.job.clear(); // the job ends: the next tick reads A
        watch.timerWatch_Timer();
        break;
    case Around::BoxOpen:
        boxes.SetWhileOpen([&](const ScriptedResponder::Box&) {
            ASSERT_TRUE(Move(unitB, sim));
            watch.timerWatch_Timer();
            EXPECT_FALSE(ReadShown());
        });
        Platform::MsgBox("Test box");
        boxes.SetWhileOpen({});
        EXPECT_FALSE(ReadShown());
        EXPECT_EQ(sim.Commands().size(), seen);
        watch.timerWatch_Timer(); // answered: the next tick reads A
        break;
    case Around::Unanswered: {
        sim.SetSilent(true);
        ASSERT_TRUE(Move(unitB, sim));
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int read = 0; read < KeyedUnitWatch::ReadsPerReturn; ++read) {
            watch.timerWatch_Timer(); // the first read was asked for by the return itself
            ASSERT_TRUE(Pump([&] { return service.loaded; }));
            service.timerAutoStart_Timer();
            for (int tick = 0; tick < 200 && service.loaded; ++tick) {
                service.timerResponse_Timer();
                QApplication::processEvents();
            }
            ASSERT_FALSE(service.loaded);
        }
        // Said once for the return, however often it was read, naming the unit keyed.
        EXPECT_EQ(boxes.CountBoxesContaining("Unit not responding"), 1u);
        EXPECT_EQ(boxes.CountBoxesContaining(formParmsGetCurrent::NotAnsweredHeading), 1u);
        watch.timerWatch_Timer(); // no more reads for this return
        EXPECT_FALSE(ReadShown());
        EXPECT_TRUE(sim.Keyed());
        boxes.Clear();
        sim.SetSilent(false);
        ASSERT_TRUE(Move(sim, sim)); // its next return
        break;
    }
    case Around::Cancelled: {
        ASSERT_TRUE(Move(unitB, sim));
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        ASSERT_TRUE(Pump([&] { return service.loaded; }));
        service.buttonCancel_Click();
        ASSERT_TRUE(Pump([&] { return !service.loaded; }));
        watch.timerWatch_Timer(); // the operator ended it: not again for this return
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_FALSE(ReadShown());
        EXPECT_TRUE(sim.Keyed());
        EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
        boxes.Clear();
        ASSERT_TRUE(Move(sim, sim)); // its next return
        break;
    }
    }
    ASSERT_TRUE(RunParameterRead());
    EXPECT_TRUE(Pump([&] { return !sim.Keyed(); }));
    const std::vector<std::string> heard = CommandsFrom(seen);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), ""); // read first
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1);
    for (const std::string& command : heard) {
        for (const char* head : {"TXON", "ONTP", "DEV00SET", "TJDECK", "DECK00SET", "XSTATIONRESET"})
            EXPECT_NE(command.rfind(head, 0), 0u) << command;
    }
    if (c.around == Around::BoxOpen) {
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text, "Test box");
    } else {
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    }
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());

    // The watch has ended: A goes and comes back, and hears nothing.
    ASSERT_TRUE(Pump([&] { return !watch.Watching(); }));
    if (c.around == Around::WindowReads)
        GlobalWindow<formUserTest>().Unload();
    ComGen::PrimaryComm().DeRegisterForAll(&job);
    const std::size_t after = sim.Commands().size();
    ASSERT_TRUE(Move(sim, sim));
    watch.timerWatch_Timer();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(ReadShown());
    EXPECT_EQ(sim.Commands().size(), after);
}

const LeftCase kLeftCases[] = {
    {"UserTestNoWindow", Keyer::UserTest, Around::NoWindow},
    {"EngineerTestNoWindow", Keyer::EngineerTest, Around::NoWindow},
    {"EngineerTestBBackAgainFirst", Keyer::EngineerTest, Around::BBackAgain},
    {"UserTestReadByAWindow", Keyer::UserTest, Around::WindowReads},
    {"EngineerTestJobHoldsTheLink", Keyer::EngineerTest, Around::JobHolds},
    {"UserTestBoxOpen", Keyer::UserTest, Around::BoxOpen},
    {"EngineerTestReadsUnanswered", Keyer::EngineerTest, Around::Unanswered},
    {"UserTestReadCancelled", Keyer::UserTest, Around::Cancelled},
};

INSTANTIATE_TEST_SUITE_P(Windows, KeyedLeft, ::testing::ValuesIn(kLeftCases),
                         [](const ::testing::TestParamInfo<LeftCase>& info) { return std::string(info.param.name); });

// The window keyed closes while its unit A is away (it waits); unit B comes on the cable first,
// and the serial numbers cannot tell B from A (one of them, or both, without one). The close
// asks whether B is the unit keyed (No the default), switches B off whatever the answer (a
// "TXOFF", the console's station reset), and closes. Unless the operator said B is A, A is
// remembered: B's return is settled by the answer (nothing reads or asks about B again), and A
// put back later is switched off when it has a serial number, else asked about once at its
// return and switched off whatever the answer (Yes ends the mark; No, or Enter on the default,
// keeps it, and a window's read of it at that return asks nothing more).
enum class Serials { AWithoutBWith, AWithBWithout, BothWithout };
enum class Answer { Default, Yes, No };

struct MetCase {
    const char* name;
    Keyer keyer;
    Serials serials;
    Answer atClose;
    Answer atReturn; // to the question at A's return, where A has no serial number
};

void PrintTo(const MetCase& c, std::ostream* os) { *os << c.name; }

class KeyedMet : public KeyedQuit, public ::testing::WithParamInterface<MetCase> {};

TEST_P(KeyedMet, TheUnitKeyedIsRememberedUnlessTheOperatorSaysTheUnitMetIsIt)
{
    const MetCase& c = GetParam();
    const bool aWithout = c.serials != Serials::AWithBWithout;
    if (aWithout)
        sim.SetSerialLetters("P");
    SimModem unitB(pty);
    LoadSecondLabUnit(unitB, c.serials == Serials::AWithoutBWith ? "BCE" : "P");
    KeyedUnitWatch& watch = KeyedUnitWatch::Instance();
    const auto answer = [this](Answer a) {
        if (a != Answer::Default)
            boxes.Answer(a == Answer::Yes ? Platform::MsgResult::Yes : Platform::MsgResult::No);
    };

    CommandWindowFrame* opened = OpenKeyedBy(c.keyer);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    ASSERT_TRUE(PullAndClose(w));
    const std::size_t seen = sim.Commands().size();

    // B comes first: read, switched off ("TXOFF" reaches it while the question is open),
    // asked about, and the window closes.
    boxes.Clear();
    answer(c.atClose);
    bool offBeforeAnswer = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box&) {
        offBeforeAnswer = Pump([&] {
            return std::count(unitB.Commands().begin(), unitB.Commands().end(), "TXOFF") == 1;
        });
        // The operator reads the question: the unit's acknowledgement arrives meanwhile.
        Pump([] { return false; }, 200);
    });
    sim.SetSilent(false);
    ASSERT_TRUE(Move(sim, unitB));
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
    boxes.SetWhileOpen({});
    EXPECT_TRUE(offBeforeAnswer);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.LastBox().text.find(CommandWindowFrame::KeyedUnitOnCableTail), std::string::npos)
        << boxes.LastBox().text;
    EXPECT_EQ(boxes.LastBox().defaultButton, 2); // No
    const bool remembered = c.atClose != Answer::Yes;
    const char* switchOff = c.keyer == Keyer::EngineerTest ? "XSTATIONRESET 00" : "TXOFF";
    ASSERT_TRUE(Pump([&] {
        return std::count(unitB.Commands().begin(), unitB.Commands().end(), switchOff) == 1;
    })) << "B is switched off";
    for (const std::string& command : unitB.Commands())
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_TRUE(sim.Keyed());
    EXPECT_EQ(sim.Commands().size(), seen);
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), remembered ? 1u : 0u);
    // B's return is settled: the watch reads it no more.
    const std::size_t heardByB = unitB.Commands().size();
    watch.timerWatch_Timer();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(ReadShown());
    EXPECT_EQ(unitB.Commands().size(), heardByB);
    boxes.Clear();

    // A back.
    const bool asked = remembered && aWithout;
    if (asked)
        answer(c.atReturn);
    ASSERT_TRUE(Move(unitB, sim));
    if (remembered) {
        ASSERT_TRUE(RunParameterRead()); // no window asked for it
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // Whatever the answer at A's return, the unit on the cable is switched off; the answer
    // decides only whether the mark stays.
    const bool switchedOff = remembered;
    const bool markKept = asked && c.atReturn != Answer::Yes;
    if (switchedOff) {
        EXPECT_TRUE(Pump([&] { return !sim.Keyed(); }));
    }
    const std::vector<std::string> heard = CommandsFrom(seen);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), switchedOff ? 1 : 0);
    for (const std::string& command : heard) {
        for (const char* head : {"TXON", "ONTP", "DEV00SET", "TJDECK", "DECK00SET", "XSTATIONRESET"})
            EXPECT_NE(command.rfind(head, 0), 0u) << command;
    }
    EXPECT_EQ(sim.Keyed(), !switchedOff);
    EXPECT_EQ(Asked(), asked ? 1u : 0u);
    EXPECT_EQ(boxes.Boxes().size(), asked ? 1u : 0u) << boxes.LastBox().text;
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), markKept ? 1u : 0u);
    if (!markKept)
        return;

    // The mark kept on the operator's No: a window that reads A at the same return asks
    // nothing, and sends no second switch-off.
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsUserTest"));
    formUserTest& user = GlobalWindow<formUserTest>();
    ASSERT_TRUE(user.loaded);
    DetachTimers(user);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return user.parmsTaken; }));
    EXPECT_EQ(Asked(), 1u);
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    user.Unload();
}

const MetCase kMetCases[] = {
    {"UserTestAWithoutSerialYesAtItsReturn", Keyer::UserTest, Serials::AWithoutBWith, Answer::No, Answer::Yes},
    {"UserTestBWithoutSerialAOffAtItsReturn", Keyer::UserTest, Serials::AWithBWithout, Answer::Default, Answer::Default},
    {"UserTestBothWithoutNoAtItsReturn", Keyer::UserTest, Serials::BothWithout, Answer::Default, Answer::No},
    {"UserTestOperatorSaysBIsA", Keyer::UserTest, Serials::AWithBWithout, Answer::Yes, Answer::Default},
    {"PowerCalibrationAWithoutSerialYesAtItsReturn", Keyer::PowerCalibration, Serials::AWithoutBWith, Answer::No,
     Answer::Yes},
    {"PowerCalibrationBWithoutSerialAOffAtItsReturn", Keyer::PowerCalibration, Serials::AWithBWithout, Answer::No,
     Answer::Default},
    {"PowerCalibrationBothWithoutOperatorSaysBIsA", Keyer::PowerCalibration, Serials::BothWithout, Answer::Yes,
     Answer::Default},
    {"EngineerTestAWithoutSerialNoAtItsReturn", Keyer::EngineerTest, Serials::AWithoutBWith, Answer::Default,
     Answer::Default},
    {"EngineerTestBWithoutSerialAOffAtItsReturn", Keyer::EngineerTest, Serials::AWithBWithout, Answer::No,
     Answer::Default},
    {"EngineerTestBothWithoutYesAtItsReturn", Keyer::EngineerTest, Serials::BothWithout, Answer::No, Answer::Yes},
};

INSTANTIATE_TEST_SUITE_P(Returns, KeyedMet, ::testing::ValuesIn(kMetCases),
                         [](const ::testing::TestParamInfo<MetCase>& info) { return std::string(info.param.name); });

// The window keyed unit A, without a serial number, and closes while A is away (it waits). A
// comes back: the serial numbers cannot tell it from the unit keyed, so the close asks whether
// it is; "TXOFF" reaches A before the question, whatever the answer, and nothing after it
// keys A or sends it a second switch-off (the console ends its test with its station reset).
// Yes: the keying has ended, nothing is left to the link. No (and Enter, the default): the unit
// keyed is remembered by the link, this return of A settled by the answer.
struct AskedCase {
    const char* name;
    Keyer keyer;
    Answer answer;
};

void PrintTo(const AskedCase& c, std::ostream* os) { *os << c.name; }

class KeyedReturnAsked : public KeyedQuit, public ::testing::WithParamInterface<AskedCase> {};

TEST_P(KeyedReturnAsked, TheUnitOnTheCableIsSwitchedOffBeforeTheQuestion)
{
    const AskedCase& c = GetParam();
    sim.SetSerialLetters("P");
    CommandWindowFrame* opened = OpenKeyedBy(c.keyer);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    ASSERT_TRUE(PullAndClose(w));
    const std::size_t seen = sim.Commands().size();

    boxes.Clear();
    if (c.answer != Answer::Default)
        boxes.Answer(c.answer == Answer::Yes ? Platform::MsgResult::Yes : Platform::MsgResult::No);
    bool offBeforeAnswer = false;
    bool keyedWhileAsked = true;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box&) {
        offBeforeAnswer = Pump([&] { return !sim.Keyed(); });
        keyedWhileAsked = sim.Keyed();
        // The operator reads the question: the unit's acknowledgement arrives meanwhile.
        Pump([] { return false; }, 200);
    });
    sim.SetSilent(false);
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
    boxes.SetWhileOpen({});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().title, General::SameUnitTitle);
    EXPECT_NE(boxes.LastBox().text.find(CommandWindowFrame::KeyedUnitOnCableTail), std::string::npos)
        << boxes.LastBox().text;
    EXPECT_EQ(boxes.LastBox().defaultButton, 2); // No
    EXPECT_TRUE(offBeforeAnswer);
    EXPECT_FALSE(keyedWhileAsked);

    Pump([] { return false; }, 200); // anything more reaches the unit
    const std::vector<std::string> heard = CommandsFrom(seen);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), ""); // read first
    const auto off = std::find(heard.begin(), heard.end(), "TXOFF");
    ASSERT_NE(off, heard.end()) << ::testing::PrintToString(heard);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1) << ::testing::PrintToString(heard);
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_EQ(sim.ResetsDone(), c.keyer == Keyer::EngineerTest ? 1 : 0);
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), c.answer == Answer::Yes ? 0u : 1u);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
}

const AskedCase kAskedCases[] = {
    {"UserTestNo", Keyer::UserTest, Answer::No},
    {"UserTestYes", Keyer::UserTest, Answer::Yes},
    {"UserTestEnter", Keyer::UserTest, Answer::Default},
    {"PowerCalibrationNo", Keyer::PowerCalibration, Answer::No},
    {"PowerCalibrationYes", Keyer::PowerCalibration, Answer::Yes},
    {"EngineerTestNo", Keyer::EngineerTest, Answer::No},
    {"EngineerTestYes", Keyer::EngineerTest, Answer::Yes},
};

INSTANTIATE_TEST_SUITE_P(Windows, KeyedReturnAsked, ::testing::ValuesIn(kAskedCases),
                         [](const ::testing::TestParamInfo<AskedCase>& info) { return std::string(info.param.name); });

// A unit without a serial number left keyed (the power window closed while the unit was away,
// closed again, Yes): every later unit without one may be it. Such a unit is asked about once
// per return, whichever windows read it then: the watch's read with no window open, the
// Engineer Test's and the power window's reads after it ask nothing more (No, the default,
// stands). Its next return is asked about once again; the unit left keyed, back, is asked
// about and switched off on Yes.
TEST_F(KeyedQuit, ALaterUnitIsAskedAboutOncePerReturnWhicheverWindowsReadIt)
{
    sim.SetSerialLetters("P");
    SimModem unitB(pty);
    LoadSecondLabUnit(unitB, "P");
    CommandWindowFrame* opened = OpenKeyedBy(Keyer::PowerCalibration);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    ASSERT_TRUE(PullAndClose(w));
    boxes.Answer(Platform::MsgResult::Yes);
    w.Unload(ToolWindow::UnloadMode::ControlMenu); // closed again: Yes leaves it keyed
    ASSERT_FALSE(w.loaded);
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    const std::size_t seen = sim.Commands().size();
    boxes.Clear();

    // B's first return: the watch reads it and asks; the windows opened after it ask nothing.
    sim.SetSilent(false);
    ASSERT_TRUE(Move(sim, unitB));
    ASSERT_TRUE(RunParameterRead());
    EXPECT_EQ(Asked(), 1u);
    formEngTest& eng = GlobalWindow<formEngTest>();
    ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
    EXPECT_EQ(Asked(), 1u);
    formProgPwr& power = GlobalWindow<formProgPwr>();
    CalibrationWindows::OpenPowerCalibration(0, 0);
    ASSERT_TRUE(power.loaded);
    DetachTimers(power);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return power.parmsTaken; }));
    EXPECT_EQ(Asked(), 1u);
    for (const std::string& command : unitB.Commands())
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    power.Unload();
    eng.Unload(ToolWindow::UnloadMode::ControlMenu); // its test ends with the station reset
    ASSERT_TRUE(Pump([&] { return !eng.loaded; }, 15000));
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);

    // B's next return is another: asked about once more.
    ASSERT_TRUE(Move(unitB, unitB));
    ASSERT_TRUE(RunParameterRead());
    EXPECT_EQ(Asked(), 2u);
    KeyedUnitWatch::Instance().timerWatch_Timer();
    EXPECT_FALSE(ReadShown());
    EXPECT_EQ(sim.Commands().size(), seen);
    EXPECT_TRUE(sim.Keyed());

    // The unit left keyed is back: asked about, and Yes switches it off.
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_TRUE(Move(unitB, sim));
    ASSERT_TRUE(RunParameterRead());
    EXPECT_TRUE(Pump([&] { return !sim.Keyed(); }));
    EXPECT_EQ(Asked(), 3u);
    const std::vector<std::string> heard = CommandsFrom(seen);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1);
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    EXPECT_EQ(boxes.Boxes().size(), 3u) << boxes.LastBox().text;
}

// Engineer Test closed while its keyed unit is away, the operator leaving it keyed: the link's
// watch reads the unit at its return. The operator brings another window to the front before
// the read begins, and the unit, still starting, misses the first banners: the read's own rate
// search moves the line to 19200 baud, where the unit does not hear. The watch's read goes on
// behind the window in front, its search comes back to the unit's rate, and the unit is read and
// switched off, with exactly one "TXOFF"; the window in front stays there.
TEST_F(KeyedQuit, TheWatchSwitchesTheReturningUnitOffBehindAnotherWindowAcrossARateChange)
{
    classComm& link = ComGen::PrimaryComm();
    const std::int32_t configuredRate = link.qspBaudRate;
    CommandWindowFrame* opened = OpenKeyedBy(Keyer::EngineerTest);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    ASSERT_TRUE(PullAndClose(w));
    boxes.Answer(Platform::MsgResult::Yes);
    w.Unload(ToolWindow::UnloadMode::ControlMenu); // closed again: Yes leaves it keyed
    ASSERT_FALSE(w.loaded);
    ASSERT_EQ(link.KeyedUnitsLeft().size(), 1u);
    ASSERT_TRUE(sim.Keyed());
    boxes.Clear();
    const std::size_t seen = sim.Commands().size();

    // Back, not answering yet; the watch shows its read, and the operator opens the dBm
    // converter over it.
    KeyedUnitWatch& watch = KeyedUnitWatch::Instance();
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    Trigger("menuUtilsDbmConv");
    formDbmConv& front = GlobalWindow<formDbmConv>();
    ASSERT_TRUE(Pump([&] { return front.IsActiveChild(); }));
    service.timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() > seen; })); // the banner
    for (int tick = 0; tick < CommandRetryRule::MaxResends + 1 && link.qspBaudRate == configuredRate; ++tick)
        service.timerResponse_Timer();
    ASSERT_EQ(link.qspBaudRate, 19200);
    EXPECT_TRUE(front.IsActiveChild()); // the read went on behind it
    // Up now, at its own rate only.
    sim.SetAnswerOnlyAtBaud(configuredRate);
    sim.SetSilent(false);
    for (int tick = 0; tick < 200 && sim.Keyed(); ++tick) {
        if (service.loaded)
            service.timerResponse_Timer();
        else
            watch.timerWatch_Timer();
        QApplication::processEvents();
    }
    EXPECT_TRUE(Pump([&] { return !sim.Keyed() && link.KeyedUnitsLeft().empty() && !service.loaded; }));
    EXPECT_EQ(link.qspBaudRate, configuredRate);
    const std::vector<std::string> heard = CommandsFrom(seen);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1);
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_TRUE(link.KeyedUnitsLeft().empty());
    sim.SetAnswerOnlyAtBaud(0);
}

// Control: a keyed window closed with its unit on the cable switches it off at once and leaves
// no mark: the unit's going and coming back later is read by nobody.
TEST_F(KeyedQuit, WithNoUnitLeftKeyedALineEventReadsNothing)
{
    CommandWindowFrame* opened = OpenKeyedBy(Keyer::UserTest);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    w.Unload(ToolWindow::UnloadMode::ControlMenu);
    ASSERT_TRUE(Pump([&] { return !w.loaded && !sim.Keyed(); }));
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());

    const std::size_t seen = sim.Commands().size();
    KeyedUnitWatch& watch = KeyedUnitWatch::Instance();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));
    watch.timerWatch_Timer();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(watch.Watching());
    EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().loaded);
    EXPECT_EQ(sim.Commands().size(), seen);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// User Test keyed by the operator's F5 through the menus, its cable reseated: the unit that
// stayed keyed through the blip hears "TXOFF" as soon as it has been read, before anything else
// goes to it; a unit that restarted is switched off the same way. Either way the window shows
// the unit receiving from the pull on, nothing keys the unit again (the activation, the
// polls), and the operator's F5 keys it.
enum class Blip { StaysKeyed, Restarts };

class UserTestBlip : public KeyedQuit, public ::testing::WithParamInterface<Blip> {};

TEST_P(UserTestBlip, TheUnitReadAfterTheBlipIsSwitchedOffAndKeyedOnlyAtF5)
{
    CommandWindowFrame* opened = OpenKeyedBy(Keyer::UserTest);
    ASSERT_NE(opened, nullptr);
    formUserTest& w = GlobalWindow<formUserTest>();
    EXPECT_EQ(w.labelXcvrStatus->text().toStdString(), "Tx'ing");

    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemAbsent; }));
    // Until the unit has been read, the window says what it knows: its transmitter may be on.
    EXPECT_EQ(w.labelXcvrStatus->text().toStdString(), Diagnostics::TxMayBeOnStatus);
    EXPECT_FALSE(w.transmitting);
    ASSERT_TRUE(sim.Keyed()); // the unit itself heard nothing
    const std::size_t before = sim.Commands().size();
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemBack; }));
    if (GetParam() == Blip::Restarts) {
        sim.SendRestart(); // its restart frame starts the read
    } else {
        for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !ReadShown(); ++tick)
            w.timerResponse_Timer();
    }
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && w.parmsTaken && !sim.Keyed(); }));
    // "TXOFF" is the first command after the read's own ("GETRev" ends it), before any poll.
    const std::vector<std::string> since(sim.Commands().begin() + static_cast<std::ptrdiff_t>(before),
                                         sim.Commands().end());
    const auto off = std::find(since.begin(), since.end(), "TXOFF");
    ASSERT_NE(off, since.end());
    for (auto it = since.begin(); it != off; ++it) {
        EXPECT_NE(it->rfind("TX", 0), 0u) << *it;
        EXPECT_NE(*it, "DIAG");
    }
    EXPECT_EQ(w.labelXcvrStatus->text().toStdString(), "Rx'ing");
    EXPECT_EQ(w.labelTitleLevel->text().toStdString(), "RSSI");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;

    // Nothing but F5 keys it: the activation and the polls send no keying.
    const std::size_t read = sim.Commands().size();
    w.Form_Activate();
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    for (int poll = 0; poll < 2; ++poll) {
        w.timerDiagnostics_Timer();
        ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    }
    Pump([] { return false; }, 200); // what was sent reaches the unit
    for (std::size_t i = read; i < sim.Commands().size(); ++i)
        EXPECT_NE(sim.Commands()[i].rfind("TXON", 0), 0u) << sim.Commands()[i];
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(w.labelXcvrStatus->text().toStdString(), "Rx'ing");

    PressKey(w, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && w.stepState == StepIdle; }));
    EXPECT_EQ(w.labelXcvrStatus->text().toStdString(), "Tx'ing");
}

INSTANTIATE_TEST_SUITE_P(Blips, UserTestBlip, ::testing::Values(Blip::StaysKeyed, Blip::Restarts),
                         [](const ::testing::TestParamInfo<Blip>& info) {
                             return std::string(info.param == Blip::StaysKeyed ? "StaysKeyed" : "Restarts");
                         });

// User Test keys unit A; the cable is pulled while A transmits and unit B is put on and read;
// then A comes back and is read. B is switched off at its read and told apart from A (by the
// serial numbers, or by the operator, who says it is not A); A hears nothing meanwhile and
// transmits on. When A is back it is switched off at its read (where the serial numbers cannot
// tell, the operator says it is A), and nothing the window held because of B is left: no box
// about B, no mark, nothing keyed.
class UserTestOtherUnitBetween : public KeyedQuit, public ::testing::WithParamInterface<bool> {
protected:
    // The window, its unit back on the cable, waits its ticks and reads it (a read the link's
    // watch for a unit left keyed starts first is run too); true once it is idle with the set.
    bool ReadsUnitBack(formUserTest& w)
    {
        for (int step = 0; step < 4 * CommandWindowFrame::DsrReturnTicks; ++step) {
            if (w.stepState == StepIdle && w.parmsTaken)
                return true;
            if (ReadShown()) {
                if (!RunParameterRead())
                    return false;
            } else if (w.stepState == StepModemBack) {
                w.timerResponse_Timer();
            }
            Pump([&] { return ReadShown() || (w.stepState == StepIdle && w.parmsTaken); }, 100);
        }
        return false;
    }
};

TEST_P(UserTestOtherUnitBetween, TheUnitKeyedIsSwitchedOffAtItsReadWhateverCameBetween)
{
    const bool serialled = GetParam();
    SimModem unitB(pty);
    LoadSecondLabUnit(unitB, serialled ? "BCE" : "P");
    if (!serialled)
        sim.SetSerialLetters("P");
    ASSERT_NE(OpenKeyedBy(Keyer::UserTest), nullptr);
    formUserTest& w = GlobalWindow<formUserTest>();
    const std::size_t heardByA = sim.Commands().size();

    // B on the cable: read, switched off, and told apart from A.
    if (!serialled)
        boxes.Answer(Platform::MsgResult::No); // not the unit keyed
    // The operator reads the question: the unit acknowledges the switch-off sent before it.
    boxes.SetWhileOpen([](const ScriptedResponder::Box&) { Pump([] { return false; }, 200); });
    ASSERT_TRUE(Move(sim, unitB));
    ASSERT_TRUE(ReadsUnitBack(w));
    boxes.SetWhileOpen({});
    Pump([] { return false; }, 200); // what was sent reaches the unit
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    if (serialled) {
        EXPECT_EQ(boxes.LastBox().text.rfind("The Modem on the cable (Serial Number BCE - 565) is not the Modem", 0), 0u)
            << boxes.LastBox().text;
        EXPECT_NE(boxes.LastBox().text.find(formUserTest::OtherUnitReadTail), std::string::npos);
    } else {
        EXPECT_EQ(boxes.LastBox().title, General::SameUnitTitle);
        EXPECT_NE(boxes.LastBox().text.find(formUserTest::KeyedUnitReadTail), std::string::npos);
    }
    // The keeper switches the unit on the cable off at its return; the read's own follows.
    ASSERT_FALSE(unitB.Commands().empty());
    EXPECT_EQ(unitB.Commands().front(), "TXOFF");
    EXPECT_EQ(std::count(unitB.Commands().begin(), unitB.Commands().end(), "TXOFF"), 2);
    for (const std::string& command : unitB.Commands())
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_EQ(sim.Commands().size(), heardByA);
    EXPECT_TRUE(sim.Keyed());
    EXPECT_EQ(w.labelXcvrStatus->text().toStdString(), "Rx'ing");
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);

    // A back: switched off at its return, then read by the window.
    boxes.Clear();
    if (!serialled)
        boxes.Answer(Platform::MsgResult::Yes); // this is the unit left keyed
    ASSERT_TRUE(Move(unitB, sim));
    ASSERT_TRUE(ReadsUnitBack(w));
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle && !sim.Keyed(); }));
    const std::vector<std::string> heard(sim.Commands().begin() + static_cast<std::ptrdiff_t>(heardByA),
                                         sim.Commands().end());
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "TXOFF"); // at its return, then its read's own
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 2);
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_EQ(boxes.Boxes().size(), serialled ? 0u : 1u) << boxes.LastBox().text;
    if (!serialled) {
        EXPECT_EQ(boxes.LastBox().text.rfind(formParmsGetCurrent::KeyedUnitQuestion, 0), 0u) << boxes.LastBox().text;
    }
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    EXPECT_FALSE(w.transmitterKeyed);

    // Nothing more goes to A before F5.
    const std::size_t read = sim.Commands().size();
    w.Form_Activate();
    w.timerDiagnostics_Timer();
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    Pump([] { return false; }, 200);
    for (std::size_t i = read; i < sim.Commands().size(); ++i)
        EXPECT_NE(sim.Commands()[i].rfind("TX", 0), 0u) << sim.Commands()[i];
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(boxes.Boxes().size(), serialled ? 0u : 1u) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(Serials, UserTestOtherUnitBetween, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Serialled" : "Unserialled");
                         });

// The window keyed unit A (opened through its menu; the power calibration as the production
// console opens it); A is pulled while it transmits, unit B is put on the cable, with or
// without the restart frame a unit sends as it powers up, and the window reads B (a box names
// both units where the window says so). B's restart is no news of A: the window lets go of A
// keyed at B's read, and the link remembers A. The window is closed with its close box while B
// is on the cable; A put back with no window open is read and switched off at that read, and
// hears nothing else. B never hears a keying.
struct OtherReadCase {
    const char* name;
    Keyer keyer;
    bool restartFrame;
};

void PrintTo(const OtherReadCase& c, std::ostream* os) { *os << c.name; }

class KeyedOtherRead : public KeyedQuit, public ::testing::WithParamInterface<OtherReadCase> {};

TEST_P(KeyedOtherRead, TheUnitKeyedIsSwitchedOffWhenItIsBackAfterTheWindowClosed)
{
    const OtherReadCase& c = GetParam();
    SimModem unitB(pty);
    LoadSecondLabUnit(unitB, "BCE");
    CommandWindowFrame* opened = OpenKeyedBy(c.keyer);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    const std::size_t heardByA = sim.Commands().size();

    // A pulled; B on the cable, its restart frame where the row says; B read.
    ASSERT_TRUE(Move(sim, unitB));
    if (c.restartFrame) {
        unitB.SendRestart();
        Pump([&] { return ReadShown(); }, 300);
        EXPECT_TRUE(w.transmitterKeyed); // not A's news
    }
    ASSERT_TRUE(ReadsUnitBack(w)) << boxes.LastBox().text;
    EXPECT_FALSE(w.transmitterKeyed);
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().front().unit.Serial(), 564u); // A
    EXPECT_EQ(sim.Commands().size(), heardByA);
    EXPECT_TRUE(sim.Keyed());

    // The close box, B on the cable.
    w.Unload(ToolWindow::UnloadMode::ControlMenu);
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
    Pump([] { return false; }, 200); // anything sent reaches the unit
    for (const std::string& command : unitB.Commands())
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(unitB.Keyed());
    EXPECT_TRUE(sim.Keyed());
    boxes.Clear();

    // A back, no window open: read for no window and switched off at that read.
    ExpectSwitchedOffAtItsReturn(unitB, heardByA, [&] { return Move(unitB, sim); });
}

const OtherReadCase kOtherReadCases[] = {
    {"EngineerTestRestartFrame", Keyer::EngineerTest, true},
    {"EngineerTestNoRestartFrame", Keyer::EngineerTest, false},
    {"UserTestRestartFrame", Keyer::UserTest, true},
    {"UserTestNoRestartFrame", Keyer::UserTest, false},
    {"PowerCalibrationRestartFrame", Keyer::PowerCalibration, true},
    {"PowerCalibrationNoRestartFrame", Keyer::PowerCalibration, false},
};

INSTANTIATE_TEST_SUITE_P(Windows, KeyedOtherRead, ::testing::ValuesIn(kOtherReadCases),
                         [](const ::testing::TestParamInfo<OtherReadCase>& info) {
                             return std::string(info.param.name);
                         });

// Engineer Test through its menu keys unit A (serial number 0) by the operator's F5; A is
// pulled while it transmits, unit B (serial number 0 too) is put on the cable and read. The
// console asks once whether B is the unit keyed; the operator's Enter (No) leaves A to the link.
// B is tested unkeyed and the console is closed with its Close button (B reset); A back with no
// window open is asked about (Yes) and switched off at its read. B never hears a keying.
TEST_F(KeyedQuit, AnUnserialledUnitReadIsNotTakenForTheUnitKeyedUnlessTheOperatorSaysSo)
{
    sim.SetSerialLetters("P");
    SimModem unitB(pty);
    LoadSecondLabUnit(unitB, "P");
    formEngTest& eng = GlobalWindow<formEngTest>();
    ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
    PressKey(eng, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && eng.testState == TestConsole::StateIdle; }));
    const std::size_t heardByA = sim.Commands().size();

    ASSERT_TRUE(Move(sim, unitB));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemBack; }));
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks + 1 && !ReadShown(); ++tick)
        eng.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    const auto testedUnkeyed = [&] {
        const auto& heard = unitB.Commands();
        return std::any_of(heard.begin(), heard.end(),
                           [](const std::string& c) { return c.rfind("TJDECK00SET 01:", 0) == 0; }) &&
               eng.testState == TestConsole::StateIdle;
    };
    ASSERT_TRUE(Pump(testedUnkeyed, 15000));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().title, General::SameUnitTitle);
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    EXPECT_EQ(boxes.LastBox().answer, Platform::MsgResult::No);
    EXPECT_FALSE(eng.transmitterKeyed);
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    EXPECT_TRUE(sim.Keyed());
    EXPECT_FALSE(unitB.Keyed());
    boxes.Clear();

    eng.buttonClose->click();
    ASSERT_TRUE(Pump([&] { return !eng.loaded; }, 15000));
    EXPECT_EQ(unitB.ResetsDone(), 1);
    for (const std::string& command : unitB.Commands())
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    EXPECT_EQ(sim.Commands().size(), heardByA);
    EXPECT_TRUE(sim.Keyed());

    ExpectSwitchedOffAtItsReturn(unitB, heardByA, [&] { return Move(unitB, sim); }, true);
}

// The program's quit while unit A (serial number 564), keyed by the window, is away from the
// cable: pulled, or pulled with unit B put on the cable and read by the window (which then let
// go of A to the link). The quit (File > Exit through the menu, or Alt+F4) asks once, in one
// box, naming A and the window that keyed it; A hears nothing at the quit. Yes ends the
// program. No (Enter: the default) keeps it running as it was: the window stays open with what
// it holds (the power calibration's point measured, the production console's step), not
// closing, its keying shown ended, and A is left to the link. A back is switched off at its
// read (the link's watch, or the window's own read finding the link's mark); the window reads
// it and goes on with it unkeyed, nothing keyed again until the operator's key, which keys it;
// B heard no keying.
enum class QuitAnswer { Stay, GoOn };

struct QuitCase {
    const char* name;
    Keyer keyer;
    bool otherBetween;
    QuitAnswer answer;
    bool byMenu; // File > Exit, else Alt+F4
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class KeyedUnitLeftAtQuit : public KeyedQuit, public ::testing::WithParamInterface<QuitCase> {
protected:
    // The power calibration measures its first point and is keyed for the second; the
    // production console takes a power step (Page Up) it does not save.
    void Hold(Keyer keyer)
    {
        if (keyer == Keyer::PowerCalibration) {
            formProgPwr& power = GlobalWindow<formProgPwr>();
            sim.SetReply("GETRawFWPOWER", "001:Raw_Forward Power: 30");
            QTest::keyClick(power.buttonOK, Qt::Key_Space); // measured
            for (int i = 0; i < 4 && power.calPoint == 0; ++i) {
                power.timerDiagnostics_Timer();
                ASSERT_TRUE(Pump([&] { return Idle(power) || power.calPoint == 1; }));
            }
            ASSERT_TRUE(Pump([&] { return Idle(power) && power.calPoint == 1; }));
            measuredPoint = power.powerCalPoints.AdPoint[0];
            ASSERT_NE(measuredPoint, TestRadSpecs.PowerCalPoints.AdPoint[0]);
            QTest::keyClick(power.buttonOK, Qt::Key_Space); // keyed for the second point
            ASSERT_TRUE(Pump([&] { return Idle(power) && sim.Keyed(); }));
        } else if (keyer == Keyer::ProductionTest) {
            formProdTest& prod = GlobalWindow<formProdTest>();
            const auto stepped = prod.radioParms.PwrAdj[1];
            PressKey(prod, Qt::Key_PageUp);
            ASSERT_TRUE(Pump([&] { return Idle(prod) && prod.radioParms.PwrAdj[1] != stepped; }));
            steppedPower = prod.radioParms.PwrAdj[1];
        }
    }

    // What Hold left is still there while the unit is away.
    void ExpectHeld(Keyer keyer)
    {
        if (keyer == Keyer::PowerCalibration) {
            const formProgPwr& power = GlobalWindow<formProgPwr>();
            EXPECT_EQ(power.calPoint, 1);
            EXPECT_EQ(power.powerCalPoints.AdPoint[0], measuredPoint);
        } else if (keyer == Keyer::ProductionTest) {
            EXPECT_EQ(GlobalWindow<formProdTest>().radioParms.PwrAdj[1], steppedPower);
        }
    }

    // The window shows no keying of its own; User Test, with the unit it left to the link away
    // and not known to be off, shows that its transmitter may still be on.
    static void ExpectKeyingShownEnded(Keyer keyer, bool leftUnitAway = false)
    {
        switch (keyer) {
        case Keyer::UserTest:
            EXPECT_EQ(GlobalWindow<formUserTest>().labelXcvrStatus->text().toStdString(),
                      leftUnitAway ? Diagnostics::TxMayBeOnStatus : "Rx'ing");
            break;
        case Keyer::PowerCalibration:
            EXPECT_FALSE(GlobalWindow<formProgPwr>().txOn);
            break;
        case Keyer::EngineerTest:
            EXPECT_EQ(GlobalWindow<formEngTest>().labelXcvrStatus->text().toStdString(), "Rx'ing");
            break;
        case Keyer::ProductionTest:
            EXPECT_EQ(GlobalWindow<formProdTest>().labelXcvrStatus->text().toStdString(), "Rx'ing");
            break;
        }
    }

    // The operator's key that keys the unit: OK in the power calibration, F5 elsewhere.
    void KeyAgain(Keyer keyer, CommandWindowFrame& w)
    {
        if (keyer == Keyer::PowerCalibration)
            QTest::keyClick(GlobalWindow<formProgPwr>().buttonOK, Qt::Key_Space);
        else
            PressKey(w, Qt::Key_F5);
    }

    int measuredPoint = 0;
    int steppedPower = 0;

    void Quit()
    {
        if (GetParam().byMenu) {
            ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
        } else {
            main->close(); // Alt+F4 on the main window
        }
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
};

TEST_P(KeyedUnitLeftAtQuit, OneBoxNamesTheUnitAndStayingSwitchesItOffAtItsReturn)
{
    const QuitCase& c = GetParam();
    SimModem unitB(pty);
    LoadSecondLabUnit(unitB, "BCE");
    CommandWindowFrame* opened = OpenKeyedBy(c.keyer);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    const std::string caption = w.PlainCaptionText();
    std::size_t heardByA = sim.Commands().size();

    if (c.otherBetween) {
        ASSERT_TRUE(Move(sim, unitB));
        ASSERT_TRUE(ReadsUnitBack(w)) << boxes.LastBox().text;
        ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
        EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().front().keyedBy, caption);
    } else {
        // What the window holds when its unit goes: the power calibration a point measured
        // (and keyed for the next), the production console a step not saved.
        ASSERT_NO_FATAL_FAILURE(Hold(c.keyer));
        ASSERT_TRUE(sim.Keyed());
        heardByA = sim.Commands().size();
        sim.SetSilent(true); // pulled
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    }
    boxes.Clear();
    if (c.answer == QuitAnswer::GoOn)
        boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_NO_FATAL_FAILURE(Quit());

    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    const ScriptedResponder::Box box = boxes.LastBox();
    ModemIdentity a;
    a.serialNumber = 564;
    EXPECT_EQ(box.title, KeyedUnitsAtQuit::Title);
    // B, on the cable, was told apart from A at its read: the line says so.
    EXPECT_EQ(box.text, std::string(KeyedUnitsAtQuit::Heading) + "\r\n    Modem Serial Number " +
                            General::SerialNumberText(a) + ", keyed by " + caption +
                            (c.otherBetween ? KeyedUnitsAtQuit::SettledOnCableNote : "") + "\r\n" +
                            KeyedUnitsAtQuit::Tail);
    EXPECT_EQ(box.defaultButton, 2); // No
    EXPECT_EQ(sim.Commands().size(), heardByA); // nothing reaches A at the quit
    EXPECT_TRUE(sim.Keyed());

    if (c.answer == QuitAnswer::GoOn) {
        ASSERT_TRUE(Pump([&] { return !main->isVisible(); }, 15000));
        EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
        EXPECT_EQ(sim.Commands().size(), heardByA);
        EXPECT_TRUE(sim.Keyed());
        for (const std::string& command : unitB.Commands())
            EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
        return;
    }

    // Stayed: the program runs on as it was. The window stays open with what it holds, not
    // closing, its keying shown ended; A is left to the link (a later quit names it again).
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(w.loaded);
    EXPECT_FALSE(Waiting(w));
    EXPECT_FALSE(w.Closing());
    EXPECT_FALSE(w.transmitterKeyed);
    EXPECT_EQ(w.LinkJob(), "");
    ASSERT_NO_FATAL_FAILURE(ExpectKeyingShownEnded(c.keyer, !c.otherBetween));
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().front().keyedBy, caption);
    if (!c.otherBetween) {
        ASSERT_NO_FATAL_FAILURE(ExpectHeld(c.keyer));
    }
    boxes.Clear();

    // A back: read and switched off (by the link's watch, or the window's own read), and the
    // window reads it and goes on with it unkeyed.
    sim.SetSilent(false);
    if (c.otherBetween) {
        ASSERT_TRUE(Move(unitB, sim));
    } else {
        ASSERT_TRUE(SetSimDsr(true));
    }
    ASSERT_TRUE(ReadsUnitBack(w)) << boxes.LastBox().text;
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    Pump([] { return false; }, 200); // what was sent reaches the unit
    const std::vector<std::string> heard = CommandsFrom(heardByA);
    // Where the window reads A's return itself (after another unit was read between), the
    // keeper switches A off at its return, before that read; else the keeper's read comes at
    // once.
    const std::ptrdiff_t offFirst = c.otherBetween ? 1 : 0;
    ASSERT_GE(heard.size(), 2u) << ::testing::PrintToString(heard);
    if (c.otherBetween) {
        EXPECT_EQ(heard[0], "TXOFF");
    }
    EXPECT_EQ(heard[static_cast<std::size_t>(offFirst)], ""); // the read
    // The read's "TXOFF" comes before anything that sets the unit up (a window that goes on
    // with it may send its own "TXOFF" as it sets it up).
    const auto off = std::find(heard.begin() + offFirst, heard.end(), "TXOFF");
    ASSERT_NE(off, heard.end()) << ::testing::PrintToString(heard);
    for (auto command = heard.begin(); command != off; ++command) {
        for (const char* head : {"ONTP", "DEV00SET", "TJDECK", "DECK00SET"})
            EXPECT_NE(command->rfind(head, 0), 0u) << *command;
    }
    if (c.keyer == Keyer::UserTest) {
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1 + offFirst) << ::testing::PrintToString(heard);
    }
    EXPECT_EQ(sim.ResetsDone(), 0);
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    for (const std::string& command : unitB.Commands())
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(w.loaded);
    EXPECT_FALSE(sim.Keyed());
    ASSERT_NO_FATAL_FAILURE(ExpectKeyingShownEnded(c.keyer));
    // Nothing more is asked about the unit (a window that goes on with it after another unit
    // may say what it does); the production console says at its read that the step it held
    // was replaced by the unit's values (as at any return), once.
    EXPECT_EQ(boxes.CountBoxesContaining(KeyedUnitsAtQuit::Heading), 0u);
    EXPECT_EQ(boxes.CountBoxesContaining(formParmsGetCurrent::KeyedUnitQuestion), 0u);
    if (c.keyer == Keyer::ProductionTest && !c.otherBetween) {
        ASSERT_TRUE(Pump([&] { return boxes.CountBoxesContaining(formProdTest::StepsNotSavedMessage) == 1u; }));
        EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    } else if (!c.otherBetween) {
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    }
    if (c.keyer == Keyer::PowerCalibration && !c.otherBetween) {
        // The point measured before the pull is kept, and the next is to be keyed.
        const formProgPwr& power = GlobalWindow<formProgPwr>();
        EXPECT_EQ(power.calPoint, 1);
        EXPECT_EQ(power.powerCalPoints.AdPoint[0], measuredPoint);
    }

    // The window is usable: the operator's key keys the unit again.
    const std::size_t beforeKey = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(KeyAgain(c.keyer, w));
    ASSERT_TRUE(Pump([&] { return sim.Keyed(); }));
    const std::vector<std::string> keyedNow = CommandsFrom(beforeKey);
    EXPECT_EQ(std::count_if(keyedNow.begin(), keyedNow.end(),
                            [](const std::string& command) { return command.rfind("TXON", 0) == 0; }),
              1)
        << ::testing::PrintToString(keyedNow);
}

const QuitCase kQuitCases[] = {
    {"UserTestStay", Keyer::UserTest, false, QuitAnswer::Stay, true},
    {"UserTestGoOn", Keyer::UserTest, false, QuitAnswer::GoOn, false},
    {"UserTestOtherReadStay", Keyer::UserTest, true, QuitAnswer::Stay, false},
    {"UserTestOtherReadGoOn", Keyer::UserTest, true, QuitAnswer::GoOn, true},
    {"PowerCalibrationStay", Keyer::PowerCalibration, false, QuitAnswer::Stay, false},
    {"PowerCalibrationOtherReadGoOn", Keyer::PowerCalibration, true, QuitAnswer::GoOn, true},
    {"PowerCalibrationOtherReadStay", Keyer::PowerCalibration, true, QuitAnswer::Stay, true},
    {"EngineerTestStay", Keyer::EngineerTest, false, QuitAnswer::Stay, true},
    {"EngineerTestGoOn", Keyer::EngineerTest, false, QuitAnswer::GoOn, true},
    {"EngineerTestOtherReadStay", Keyer::EngineerTest, true, QuitAnswer::Stay, false},
    {"EngineerTestOtherReadGoOn", Keyer::EngineerTest, true, QuitAnswer::GoOn, false},
    {"ProductionTestStay", Keyer::ProductionTest, false, QuitAnswer::Stay, true},
    {"ProductionTestGoOn", Keyer::ProductionTest, false, QuitAnswer::GoOn, false},
    {"ProductionTestOtherReadStay", Keyer::ProductionTest, true, QuitAnswer::Stay, true},
};

INSTANTIATE_TEST_SUITE_P(Windows, KeyedUnitLeftAtQuit, ::testing::ValuesIn(kQuitCases),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

// The window keyed A (serial number 564); A pulled, B put on the cable and read (the window
// let go of A to the link), B pulled and A put back: the window's read of A starts, and the
// window is closed (its close box) within that read, before the read started or with its
// first command out. A is switched off all the same, by that read or by the link's watch for
// it, and nothing keys it again; B never heard a keying.
struct ClosedInReadCase {
    const char* name;
    Keyer keyer;
    bool readStarted;
    bool terminalBehind = false; // a terminal opened first comes to the front at the close
};

void PrintTo(const ClosedInReadCase& c, std::ostream* os) { *os << c.name; }

class ClosedInReadOfKeyed : public KeyedQuit, public ::testing::WithParamInterface<ClosedInReadCase> {};

TEST_P(ClosedInReadOfKeyed, TheUnitKeyedIsSwitchedOffAllTheSame)
{
    const ClosedInReadCase& c = GetParam();
    SimModem unitB(pty);
    LoadSecondLabUnit(unitB, "BCE");
    if (c.terminalBehind) {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsTextPrimary"));
    }
    CommandWindowFrame* opened = OpenKeyedBy(c.keyer);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    const std::size_t heardByA = sim.Commands().size();
    ASSERT_TRUE(Move(sim, unitB));
    ASSERT_TRUE(ReadsUnitBack(w)) << boxes.LastBox().text;
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    boxes.Clear();

    // A back: the window's read of it, and the close within it.
    ASSERT_TRUE(Move(unitB, sim));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (int step = 0; step < 4 * CommandWindowFrame::DsrReturnTicks && !ReadShown(); ++step) {
        w.timerResponse_Timer();
        Pump([] { return ReadShown(); }, 100);
    }
    ASSERT_TRUE(ReadShown());
    if (c.readStarted) {
        ASSERT_TRUE(Pump([&] { return sim.Commands().size() > heardByA; }));
    }
    w.Unload(ToolWindow::UnloadMode::ControlMenu); // the window's close box
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));

    // Whatever read is left or comes next is run: A is switched off.
    KeyedUnitWatch& watch = KeyedUnitWatch::Instance();
    for (int round = 0; round < 6 && sim.Keyed(); ++round) {
        if (ReadShown()) {
            service.timerAutoStart_Timer();
            Pump([&] { return !service.loaded; }, 3000);
        } else {
            watch.timerWatch_Timer();
            Pump([] { return ReadShown(); }, 300);
        }
    }
    EXPECT_TRUE(Pump([&] { return !sim.Keyed(); }))
        << "read open " << service.loaded << " for the watch " << service.forKeyedUnitWatch << " watching "
        << watch.Watching() << " heard " << ::testing::PrintToString(CommandsFrom(heardByA));
    const std::vector<std::string> heard = CommandsFrom(heardByA);
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    for (const std::string& command : unitB.Commands())
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_TRUE(Pump([] { return ComGen::PrimaryComm().KeyedUnitsLeft().empty(); }));
}

const ClosedInReadCase kClosedInReadCases[] = {
    {"EngineerTestBeforeTheReadStarted", Keyer::EngineerTest, false},
    {"EngineerTestReadStarted", Keyer::EngineerTest, true},
    {"EngineerTestReadStartedTerminalBehind", Keyer::EngineerTest, true, true},
    {"ProductionTestReadStarted", Keyer::ProductionTest, true},
    {"UserTestReadStartedTerminalBehind", Keyer::UserTest, true, true},
    {"PowerCalibrationReadStarted", Keyer::PowerCalibration, true},
};

INSTANTIATE_TEST_SUITE_P(Windows, ClosedInReadOfKeyed, ::testing::ValuesIn(kClosedInReadCases),
                         [](const ::testing::TestParamInfo<ClosedInReadCase>& info) {
                             return std::string(info.param.name);
                         });

// A window keyed its unit; DSR blips on the cable, or the same unit is pulled and put back; the
// program is quit (File > Exit, or Alt+F4 on the main window) before the window has read the
// unit again. The keeper has switched the unit off at its return. The unit is on the cable, so
// the quit reaches it: its box names nothing, the quit reads the unit and switches it off
// ("TXOFF"; the consoles end their test with the station reset), and the program ends. Without a serial number the read asks whether the unit is the
// one keyed (the operator says it is).
enum class Return { Blip, Reseat };

struct OnCableCase {
    const char* name;
    Keyer keyer;
    Return how;
    bool serialled;
    bool byMenu; // File > Exit, else Alt+F4
};

void PrintTo(const OnCableCase& c, std::ostream* os) { *os << c.name; }

class KeyedOnCableAtQuit : public KeyedQuit, public ::testing::WithParamInterface<OnCableCase> {};

TEST_P(KeyedOnCableAtQuit, TheQuitReadsTheUnitSwitchesItOffAndEnds)
{
    const OnCableCase& c = GetParam();
    if (!c.serialled)
        sim.SetSerialLetters("P");
    CommandWindowFrame* opened = OpenKeyedBy(c.keyer);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    if (c.how == Return::Reseat) {
        sim.SetSilent(true); // pulled
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        sim.SetSilent(false); // put back
    }
    const std::size_t heard = sim.Commands().size();
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrHighState; }));
    // The keeper switches the unit off at its return; the window holds the keying until a read
    // tells the unit apart.
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    EXPECT_EQ(CommandsFrom(heard), std::vector<std::string>{"TXOFF"});
    EXPECT_TRUE(w.transmitterKeyed);
    EXPECT_TRUE(w.KeyedUnitsOutOfReach().empty());
    EXPECT_TRUE(KeyedUnitsAtQuit::UnitsLeftBehind().empty());
    const std::size_t atQuit = sim.Commands().size();

    boxes.Clear();
    if (!c.serialled)
        boxes.Answer(Platform::MsgResult::Yes); // "Same Modem?": it is
    if (c.byMenu) {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    } else {
        main->close();
    }
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return !main->isVisible(); }, 15000)) << ::testing::PrintToString(CommandsFrom(heard));
    EXPECT_FALSE(w.loaded);
    EXPECT_FALSE(sim.Keyed());

    const std::vector<std::string> commands = CommandsFrom(atQuit);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), ""); // read first
    const bool console = c.keyer == Keyer::EngineerTest || c.keyer == Keyer::ProductionTest;
    if (console) {
        EXPECT_EQ(sim.ResetsDone(), 1) << ::testing::PrintToString(commands);
    } else {
        EXPECT_EQ(commands.back(), "TXOFF") << ::testing::PrintToString(commands);
    }
    for (const std::string& command : commands)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    EXPECT_EQ(boxes.CountBoxesContaining(KeyedUnitsAtQuit::Heading), 0u);
    if (c.serialled) {
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    } else {
        ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
        EXPECT_EQ(boxes.LastBox().title, General::SameUnitTitle);
        // Asked in the quit: it promises nothing for a return the program may not see.
        EXPECT_NE(boxes.LastBox().text.find(CommandWindowFrame::KeyedUnitOnCableAtQuitTail), std::string::npos)
            << boxes.LastBox().text;
    }
}

const OnCableCase kOnCableCases[] = {
    {"UserTestBlip", Keyer::UserTest, Return::Blip, true, true},
    {"UserTestReseat", Keyer::UserTest, Return::Reseat, true, false},
    {"UserTestBlipNoSerial", Keyer::UserTest, Return::Blip, false, false},
    {"UserTestReseatNoSerial", Keyer::UserTest, Return::Reseat, false, true},
    {"PowerCalibrationBlip", Keyer::PowerCalibration, Return::Blip, true, false},
    {"PowerCalibrationReseatNoSerial", Keyer::PowerCalibration, Return::Reseat, false, true},
    {"EngineerTestBlip", Keyer::EngineerTest, Return::Blip, true, true},
    {"EngineerTestReseatNoSerial", Keyer::EngineerTest, Return::Reseat, false, false},
    {"ProductionTestReseat", Keyer::ProductionTest, Return::Reseat, true, false},
    {"ProductionTestBlipNoSerial", Keyer::ProductionTest, Return::Blip, false, true},
};

INSTANTIATE_TEST_SUITE_P(Windows, KeyedOnCableAtQuit, ::testing::ValuesIn(kOnCableCases),
                         [](const ::testing::TestParamInfo<OnCableCase>& info) { return std::string(info.param.name); });

// A window keyed A; A pulled and B put on the cable (B with another serial number, or A and B
// both without one); the program is quit while the window reads B (its read under way, a
// table read included where the window reads one). The quit waits for that read, which tells
// whether B is A: B is told apart (its serial number, or the operator's No to "Same Modem?",
// asked after B's switch-off), and only then does the quit ask its one box, naming A, which
// is out of its reach, with what is known of the unit on the cable. Nothing said meanwhile
// promises what an ending program will not do (User Test's word about the unit read says that
// A may still be transmitting, not that it is switched off when it is back). Yes ends the
// program: B is never keyed, and a console that set B up for its test ends that test with its
// reset. No keeps the program running.
struct ReadingOtherCase {
    const char* name;
    Keyer keyer;
    bool serialled;
    bool goOn;
};

void PrintTo(const ReadingOtherCase& c, std::ostream* os) { *os << c.name; }

class QuitWhileReadingAnother : public KeyedQuit, public ::testing::WithParamInterface<ReadingOtherCase> {};

TEST_P(QuitWhileReadingAnother, TheQuitWaitsForTheReadThenItsBoxNamesTheUnitKeyed)
{
    const ReadingOtherCase& c = GetParam();
    if (!c.serialled)
        sim.SetSerialLetters("P");
    SimModem unitB(pty);
    LoadSecondLabUnit(unitB, c.serialled ? "BCE" : "P");
    CommandWindowFrame* opened = OpenKeyedBy(c.keyer);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    const std::string caption = w.PlainCaptionText();
    const std::size_t heardByA = sim.Commands().size();

    ASSERT_TRUE(Move(sim, unitB));
    for (int step = 0; step < 4 * CommandWindowFrame::DsrReturnTicks && !ReadShown(); ++step) {
        w.timerResponse_Timer();
        Pump([] { return ReadShown(); }, 100);
    }
    ASSERT_TRUE(ReadShown());
    GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
    // Within the read: with a table, once B's parameters are read and its table is being read.
    const bool table = c.keyer == Keyer::PowerCalibration;
    ASSERT_TRUE(Pump([&] {
        const auto& heard = unitB.Commands();
        return table ? std::any_of(heard.begin(), heard.end(),
                                   [](const std::string& command) { return command.rfind("DECK00NOVTABLEGET", 0) == 0; })
                     : !heard.empty();
    }));
    ASSERT_TRUE(ReadShown());
    EXPECT_EQ(w.KeyedUnitsOutOfReach().size(), 1u);

    boxes.Clear();
    if (!c.serialled)
        boxes.Answer(Platform::MsgResult::No); // "Same Modem?": B is another Modem
    else
        boxes.Answer(Platform::MsgResult::OK); // its word about the unit keyed, found replaced
    boxes.Answer(c.goOn ? Platform::MsgResult::Yes : Platform::MsgResult::No);
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    // The read goes on to its end, and the quit's box follows it.
    Pump([&] { return boxes.CountBoxesContaining(KeyedUnitsAtQuit::Heading) != 0; }, 15000);
    EXPECT_FALSE(ReadShown());
    ASSERT_EQ(boxes.CountBoxesContaining(KeyedUnitsAtQuit::Heading), 1u);
    const auto quitBox = std::find_if(boxes.Boxes().begin(), boxes.Boxes().end(), [](const ScriptedResponder::Box& box) {
        return box.title == KeyedUnitsAtQuit::Title;
    });
    ASSERT_NE(quitBox, boxes.Boxes().end());
    const std::size_t quitBoxAt = static_cast<std::size_t>(quitBox - boxes.Boxes().begin());
    // B was told apart at its read: the line says so.
    const KeyedUnitsAtQuit::UnitLeftBehind a{ExpectedUnit(c.serialled ? 564u : 0u), caption, !c.serialled};
    EXPECT_EQ(quitBox->text, std::string(KeyedUnitsAtQuit::Heading) + "\r\n    " + KeyedUnitsAtQuit::UnitLine(a) +
                                 "\r\n" + KeyedUnitsAtQuit::Tail);
    EXPECT_EQ(quitBox->defaultButton, 2);
    if (!c.serialled) {
        // Asked at the read, before the quit's box, B switched off first.
        ASSERT_GE(quitBoxAt, 1u);
        EXPECT_EQ(boxes.Boxes()[quitBoxAt - 1].title, General::SameUnitTitle);
        EXPECT_NE(std::find(unitB.Commands().begin(), unitB.Commands().end(), "TXOFF"), unitB.Commands().end());
    }
    if (c.keyer == Keyer::UserTest && c.serialled) {
        // User Test's word about the unit read, before the quit's box.
        EXPECT_EQ(boxes.CountBoxesContaining(formUserTest::OtherUnitReadAtQuitTail), 1u);
        EXPECT_EQ(boxes.CountBoxesContaining(formUserTest::OtherUnitReadTail), 0u);
    }
    // (A question about the unit read says what each answer does while the program runs; the
    // quit's box then asks about the unit keyed.)
    for (std::size_t i = 0; i < boxes.Boxes().size(); ++i) {
        if (i != quitBoxAt && boxes.Boxes()[i].buttons == Platform::MsgButtons::OK) {
            EXPECT_EQ(boxes.Boxes()[i].text.find("when it is back"), std::string::npos) << boxes.Boxes()[i].text;
        }
    }
    EXPECT_EQ(sim.Commands().size(), heardByA);

    const auto expectBUnkeyed = [&] {
        const std::vector<std::string>& heard = unitB.Commands();
        for (const std::string& command : heard)
            EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
        EXPECT_FALSE(unitB.Keyed());
        return heard;
    };
    if (c.goOn) {
        for (int round = 0; round < 150 && main->isVisible(); ++round) {
            if (w.loaded)
                w.timerResponse_Timer();
            Pump([&] { return !main->isVisible(); }, 100);
        }
        ASSERT_FALSE(main->isVisible());
        Pump([] { return false; }, 200); // anything sent reaches the units
        EXPECT_EQ(boxes.Boxes().size(), quitBoxAt + 1) << boxes.LastBox().text;
        const std::vector<std::string> heard = expectBUnkeyed();
        // A console that set B up for its test ended it with its reset.
        const auto testMode = std::find(heard.begin(), heard.end(), "ONTP");
        if (testMode != heard.end()) {
            EXPECT_TRUE(std::any_of(testMode, heard.end(), [](const std::string& command) {
                return command.rfind("STATIONRESET", 0) == 0 || command.rfind("XSTATIONRESET", 0) == 0;
            })) << ::testing::PrintToString(heard);
        }
        EXPECT_EQ(sim.Commands().size(), heardByA);
        EXPECT_TRUE(sim.Keyed());
        return;
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
    expectBUnkeyed();
    EXPECT_EQ(sim.Commands().size(), heardByA);
}

const ReadingOtherCase kReadingOtherCases[] = {
    {"UserTestGoOn", Keyer::UserTest, true, true},
    {"UserTestNoSerialStay", Keyer::UserTest, false, false},
    {"PowerCalibrationInTheTableGoOn", Keyer::PowerCalibration, true, true},
    {"PowerCalibrationInTheTableNoSerialGoOn", Keyer::PowerCalibration, false, true},
    {"EngineerTestNoSerialGoOn", Keyer::EngineerTest, false, true},
    {"ProductionTestStay", Keyer::ProductionTest, true, false},
};

INSTANTIATE_TEST_SUITE_P(Windows, QuitWhileReadingAnother, ::testing::ValuesIn(kReadingOtherCases),
                         [](const ::testing::TestParamInfo<ReadingOtherCase>& info) {
                             return std::string(info.param.name);
                         });

// A window that holds the Primary link for itself alone while `job` names its job (as the
// programming window does during a firmware load).
class HoldingWindow final : public CommSubscriber {
public:
    std::string ExclusiveLinkJob() const override { return job; }
    std::string LinkJob() const override { return job; }
    std::string job;
};

// Engineer Test keyed its unit, on the cable; another window holds the link for a firmware
// load; the program is quit: no window is asked while the load holds the line (nothing reaches
// the unit, the console stays as it was), and the operator is told once that the program ends
// when the load has ended. A second quit meanwhile tells nothing more. When the load ends the
// console switches its unit off and the quit follows.
TEST_F(KeyedQuit, AQuitWaitingForAHoldOfTheLinkSaysWhy)
{
    CommandWindowFrame* opened = OpenKeyedBy(Keyer::EngineerTest);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    HoldingWindow holder;
    holder.job = "Program Flash";
    ComGen::PrimaryComm().RegisterForDsrChange(&holder, false);
    boxes.Clear();
    const std::size_t heard = sim.Commands().size();
    const std::string notice = std::string("Program Flash") + KeyedUnitsAtQuit::WaitsForLineJobTail;

    for (int quit = 0; quit < 2; ++quit) {
        main->close(); // Alt+F4 on the main window
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(w.loaded);
        EXPECT_FALSE(Waiting(w));
        EXPECT_TRUE(sim.Keyed());
        EXPECT_EQ(sim.Commands().size(), heard);
        ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
        EXPECT_EQ(boxes.LastBox().text, notice);
    }

    // The load ends: the quit asks the console, which switches the unit off, and the quit
    // follows.
    holder.job.clear();
    ComGen::PrimaryComm().DeRegisterForAll(&holder);
    KeyedUnitsAtQuit::LineJobEnded();
    EXPECT_TRUE(Pump([&] { return !sim.Keyed(); }));
    ASSERT_TRUE(Pump([&] { return !main->isVisible(); }, 15000));
    EXPECT_FALSE(w.loaded);
    EXPECT_GT(sim.Commands().size(), heard);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
}

// The data changed, a window keyed its unit (on the cable), and the program is quit through
// File > Exit: "Save Data before closing?" is asked once, answered No; the window switches its
// unit off and unloads, and the quit it put off follows without asking again.
class SaveAskedOnce : public KeyedQuit, public ::testing::WithParamInterface<Keyer> {};

TEST_P(SaveAskedOnce, TheQuitPutOffByTheSwitchOffAsksOnce)
{
    CommandWindowFrame* opened = OpenKeyedBy(GetParam());
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    main->dataChanged = true;
    boxes.Clear();
    boxes.Answer(Platform::MsgResult::No); // "Save Data before closing?"
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
    EXPECT_TRUE(Pump([&] { return !main->isVisible(); }));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(boxes.CountBoxesContaining("Save Data before closing?"), 1u);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(Windows, SaveAskedOnce, ::testing::Values(Keyer::UserTest, Keyer::EngineerTest),
                         [](const ::testing::TestParamInfo<Keyer>& info) {
                             return std::string(info.param == Keyer::UserTest ? "UserTest" : "EngineerTest");
                         });

// One box at a time at the quit. The window keyed unit A (without a serial number, or with one
// in the serialled rows); A pulled; the program quit through File > Exit: the quit's box names
// A. While it is open, A is put back and the window reads it: A is switched off at that read
// while the box is still open ("TXOFF" before its question, the console's end of test where no
// question is asked), and nothing shows over the box: the question whether A is the unit keyed
// waits for the box's answer. Yes ends the program without it. No keeps the program running,
// and the question is asked then, once (answered Yes: A is the unit keyed and was switched off,
// so the window holds nothing keyed, no unit is left marked as keyed, and the next quit ends the
// program without a box).
struct OneBoxCase {
    const char* name;
    Keyer keyer;
    bool serialled;
    QuitAnswer answer;
};

void PrintTo(const OneBoxCase& c, std::ostream* os) { *os << c.name; }

class OneBoxAtTheQuit : public KeyedQuit, public ::testing::WithParamInterface<OneBoxCase> {};

TEST_P(OneBoxAtTheQuit, AUnitPutBackWhileTheQuitsBoxIsOpenIsSwitchedOffAndItsQuestionWaits)
{
    const OneBoxCase& c = GetParam();
    if (!c.serialled)
        sim.SetSerialLetters("P");
    CommandWindowFrame* opened = OpenKeyedBy(c.keyer);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    sim.SetSilent(true); // pulled
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    const std::size_t heardByA = sim.Commands().size();
    boxes.Clear();
    const bool goOn = c.answer == QuitAnswer::GoOn;
    boxes.Answer(goOn ? Platform::MsgResult::Yes : Platform::MsgResult::No); // the quit's box
    if (!c.serialled && !goOn)
        boxes.Answer(Platform::MsgResult::Yes); // "Same Modem?" after it: A is the unit keyed

    // While the question waits, before the quit's box is answered.
    bool offWhileWaiting = false;
    std::size_t boxesWhileWaiting = 0;
    boxes.SetBeforeAnsweringForLater([&] {
        offWhileWaiting = Pump([&] { return !sim.Keyed(); });
        boxesWhileWaiting = boxes.Boxes().size();
    });
    bool putBack = false;
    bool offWhileOpen = false;
    std::size_t heardBeforeAnswer = 0;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (putBack || box.title != KeyedUnitsAtQuit::Title)
            return;
        putBack = true;
        sim.SetSilent(false);
        EXPECT_TRUE(SetSimDsr(true));
        EXPECT_TRUE(ReadsUnitBack(w));
        if (c.serialled)
            offWhileOpen = Pump([&] { return !sim.Keyed(); });
        heardBeforeAnswer = sim.Commands().size();
    });
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    boxes.SetWhileOpen({});
    boxes.SetBeforeAnsweringForLater({});
    ASSERT_TRUE(putBack);

    ASSERT_GE(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes().front().title, KeyedUnitsAtQuit::Title);
    const std::size_t questions = boxes.CountBoxesContaining("Is it the same Modem?");
    if (c.serialled) {
        EXPECT_TRUE(offWhileOpen);
        EXPECT_EQ(questions, 0u);
    } else {
        EXPECT_TRUE(offWhileWaiting) << "TXOFF reaches A while the quit's box is open";
        EXPECT_EQ(boxesWhileWaiting, 1u) << boxes.LastBox().text;
        EXPECT_FALSE(boxes.Boxes().front().closed);
    }
    const std::vector<std::string> heard = CommandsFrom(heardByA);
    // The keeper switches A off at its return; the window's read follows.
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0], "TXOFF");
    EXPECT_EQ(heard[1], "");
    const bool console = c.keyer == Keyer::EngineerTest;
    if (!c.serialled || !console) {
        EXPECT_NE(std::find(heard.begin(), heard.end(), "TXOFF"), heard.end()) << ::testing::PrintToString(heard);
    }
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;

    if (goOn) {
        ASSERT_TRUE(Pump([&] { return !main->isVisible(); }, 15000));
        EXPECT_EQ(questions, 0u);
        EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
        EXPECT_FALSE(sim.Keyed());
        // Once the operator has agreed to end the program the unit hears switch-offs only:
        // nothing sets it up for a test again.
        for (const std::string& command : CommandsFrom(heardBeforeAnswer)) {
            for (const char* head : {"DEV00SET", "ONTP", "TXON", "DECK00SET", "TJDECK"})
                EXPECT_NE(command.rfind(head, 0), 0u) << command;
        }
        return;
    }

    // Stayed: the question comes after the box, once, over nothing.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(w.loaded);
    if (!c.serialled) {
        ASSERT_EQ(boxes.Boxes().size(), 2u) << boxes.LastBox().text;
        const ScriptedResponder::Box& question = boxes.Boxes().back();
        EXPECT_EQ(question.title, General::SameUnitTitle);
        EXPECT_EQ(question.openBeneath, 0u);
        EXPECT_EQ(question.answer, Platform::MsgResult::Yes);
    } else {
        EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    }
    EXPECT_FALSE(sim.Keyed());
    // (The unit's acknowledgement of its "TXOFF" may come after the answer.)
    EXPECT_TRUE(Pump([&] { return !w.transmitterKeyed; }));
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    EXPECT_FALSE(Waiting(w));

    // Nothing is left keyed: the next quit asks nothing about units and ends the program. (A
    // console that stayed sets its unit up for its test again after the read: that entry is its
    // writing job, which a quit waits for with a word; the next quit comes after it.)
    ASSERT_TRUE(Pump([&] { return static_cast<const ToolWindow&>(w).UnitWriteJob().empty(); }, 15000));
    const std::size_t shown = boxes.Boxes().size();
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    ASSERT_TRUE(Pump([&] { return !main->isVisible(); }, 15000));
    EXPECT_EQ(boxes.Boxes().size(), shown) << boxes.LastBox().text;
    for (const std::string& command : CommandsFrom(heardByA))
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
}

const OneBoxCase kOneBoxCases[] = {
    {"UserTestGoOn", Keyer::UserTest, false, QuitAnswer::GoOn},
    {"UserTestStay", Keyer::UserTest, false, QuitAnswer::Stay},
    {"UserTestSerialledStay", Keyer::UserTest, true, QuitAnswer::Stay},
    {"EngineerTestGoOn", Keyer::EngineerTest, false, QuitAnswer::GoOn},
    {"EngineerTestStay", Keyer::EngineerTest, false, QuitAnswer::Stay},
    {"EngineerTestSerialledGoOn", Keyer::EngineerTest, true, QuitAnswer::GoOn},
};

INSTANTIATE_TEST_SUITE_P(Windows, OneBoxAtTheQuit, ::testing::ValuesIn(kOneBoxCases),
                         [](const ::testing::TestParamInfo<OneBoxCase>& info) { return std::string(info.param.name); });

// The production console holds a tune step it has not saved; DSR blips on the cable, and the
// program is quit before the console has read its unit again. The quit reads the unit and ends
// its test, and the console's read says that the step was not saved, in the words for a
// program that is ending. That box is left open while events go on: nothing is torn down
// beneath it, no other box shows over it, and the program ends only once it has been answered.
// Without a serial number on the unit, "Same Modem?" comes first and the word waits for it.
struct WordAtQuitCase {
    const char* name;
    bool serialled;
    bool byMenu; // File > Exit, else Alt+F4
};

void PrintTo(const WordAtQuitCase& c, std::ostream* os) { *os << c.name; }

class WordAtQuit : public KeyedQuit, public ::testing::WithParamInterface<WordAtQuitCase> {};

TEST_P(WordAtQuit, TheProgramEndsOnlyAfterTheWordAboutTheUnsavedStepIsAnswered)
{
    const WordAtQuitCase& c = GetParam();
    if (!c.serialled)
        sim.SetSerialLetters("P");
    CommandWindowFrame* opened = OpenKeyedBy(Keyer::ProductionTest);
    ASSERT_NE(opened, nullptr);
    formProdTest& prod = GlobalWindow<formProdTest>();
    const auto before = prod.radioParms.PwrAdj[1];
    PressKey(prod, Qt::Key_PageUp); // a step, not saved
    ASSERT_TRUE(Pump([&] { return Idle(prod) && prod.radioParms.PwrAdj[1] != before; }));
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return prod.stepState == prod.Options().dsrLowState; }));
    const std::size_t heard = sim.Commands().size();
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return prod.stepState == prod.Options().dsrHighState; }));

    boxes.Clear();
    if (!c.serialled)
        boxes.Answer(Platform::MsgResult::Yes); // "Same Modem?": it is
    int wordsOpen = 0;
    bool endedBeneathTheWord = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.text.find("tune settings") == std::string::npos)
            return;
        ++wordsOpen;
        // Left open a while: the quit goes on behind the box, and waits for it.
        Pump([] { return false; }, 1500);
        endedBeneathTheWord = !main->isVisible() || !prod.loaded;
    });
    if (c.byMenu) {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    } else {
        main->close();
    }
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return !main->isVisible(); }, 15000)) << ::testing::PrintToString(CommandsFrom(heard));
    boxes.SetWhileOpen(nullptr);

    EXPECT_EQ(wordsOpen, 1);
    EXPECT_FALSE(endedBeneathTheWord);
    EXPECT_EQ(boxes.CountBoxesContaining(formProdTest::StepsNotSavedAtQuitMessage), 1u);
    EXPECT_EQ(boxes.CountBoxesContaining(formProdTest::StepsNotSavedMessage), 0u);
    for (const ScriptedResponder::Box& box : boxes.Boxes())
        EXPECT_EQ(box.openBeneath, 0u) << box.text;
    EXPECT_EQ(boxes.CountBoxesContaining(KeyedUnitsAtQuit::Heading), 0u);
    EXPECT_EQ(boxes.Boxes().size(), c.serialled ? 1u : 2u) << boxes.LastBox().text;
    // In the unit: switched off at its return by the keeper, read, its test ended by the
    // reset, never keyed again.
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    const std::vector<std::string> commands = CommandsFrom(heard);
    ASSERT_GE(commands.size(), 2u) << ::testing::PrintToString(commands);
    EXPECT_EQ(commands[0], "TXOFF");
    EXPECT_EQ(commands[1], ""); // then the read
    EXPECT_EQ(sim.ResetsDone(), 1) << ::testing::PrintToString(commands);
    for (const std::string& command : commands)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(prod.loaded);
}

const WordAtQuitCase kWordAtQuitCases[] = {
    {"SerialledAltF4", true, false},
    {"SerialledFileExit", true, true},
    {"NoSerialFileExit", false, true},
};

INSTANTIATE_TEST_SUITE_P(ProductionTest, WordAtQuit, ::testing::ValuesIn(kWordAtQuitCases),
                         [](const ::testing::TestParamInfo<WordAtQuitCase>& info) { return std::string(info.param.name); });

} // namespace
