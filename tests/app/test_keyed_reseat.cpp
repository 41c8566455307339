// A window keyed a unit without a serial number, opened through the real main window's menu; the
// cable is reseated on the same unit (DSR falls and rises) and the window reads it. The serial
// numbers cannot tell it from the unit keyed, so the window asks once whether it is. The keeper
// switches the unit off at its return, before the read; the read switches it off again before
// that question is answered ("TXOFF" while the box is open), whatever the answer. The answer
// decides only whether the unit keyed stays remembered below the windows.
// Nothing keys the unit again, and no window is left keying it.
#include "main_window_fixture.h"

#include "foundation/ui/keys.h"
#include "foundation/ui/windowservices.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "prodtest/consolestate.h"
#include "prodtest/ui/formengtest.h"
#include "tuning/ui/formusertest.h"

#include <QApplication>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class Keyer { UserTest, EngineerTest };
enum class Answer { Yes, No, Default };

struct ReseatCase {
    const char* name;
    Keyer keyer;
    Answer answer;
};

void PrintTo(const ReseatCase& row, std::ostream* out) { *out << row.name; }

class KeyedReseatBase : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        const ModemParmImage image = LoadLabUnit();
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
        sim.SetSerialLetters("P"); // no serial number
    }

    void TearDown() override
    {
        boxes.SetWhileOpen({});
        StopMainWindow();
    }

    // The window opened through its menu, its unit read and keyed by the operator's F5.
    CommandWindowFrame* OpenKeyedBy(Keyer keyer)
    {
        CommandWindowFrame* w = nullptr;
        if (keyer == Keyer::UserTest) {
            Trigger("menuUtilsUserTest");
            w = &GlobalWindow<formUserTest>();
        } else {
            Trigger("menuEngTest");
            w = &GlobalWindow<formEngTest>();
        }
        if (!w->loaded)
            return nullptr;
        DetachTimers(*w);
        if (!RunParameterRead() || !Pump([&] { return w->parmsTaken && Idle(*w); }))
            return nullptr;
        PressKey(*w, Qt::Key_F5);
        return Pump([&] { return sim.Keyed() && Idle(*w); }) ? w : nullptr;
    }

    static bool Idle(const CommandWindowFrame& w) { return w.stepState == CommandWindowFrame::StateIdle; }

    // The window, its unit back on the cable, waits its ticks and reads it; true once it is
    // idle with the unit's set.
    static bool ReadsUnitBack(CommandWindowFrame& w)
    {
        for (int step = 0; step < 4 * CommandWindowFrame::DsrReturnTicks; ++step) {
            if (Idle(w) && w.parmsTaken)
                return true;
            if (GlobalWindow<formParmsGetCurrent>().loaded) {
                if (!RunParameterRead())
                    return false;
            } else if (w.stepState == w.Options().dsrHighState) {
                w.timerResponse_Timer();
            }
            Pump([&] { return GlobalWindow<formParmsGetCurrent>().loaded || (Idle(w) && w.parmsTaken); }, 100);
        }
        return false;
    }

    // `from` goes off the cable and `to` comes on it.
    bool Move(SimModem& from, SimModem& to)
    {
        if (!SetSimDsr(false))
            return false;
        from.SetListening(false);
        to.SetListening(true);
        return SetSimDsr(true);
    }
};

class KeyedReseat : public KeyedReseatBase, public ::testing::WithParamInterface<ReseatCase> {
protected:
    CommandWindowFrame* OpenKeyed() { return OpenKeyedBy(GetParam().keyer); }

    static std::string QuestionTail()
    {
        return GetParam().keyer == Keyer::UserTest ? formUserTest::KeyedUnitReadTail
                                                   : CommandWindowFrame::SameKeyedUnitTail;
    }
};

TEST_P(KeyedReseat, TheUnitReadIsSwitchedOffBeforeTheQuestionWhateverTheAnswer)
{
    const ReseatCase& row = GetParam();
    CommandWindowFrame* opened = OpenKeyed();
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    ASSERT_TRUE(w.transmitterKeyed);
    const std::size_t keyed = sim.Commands().size();
    boxes.Clear();

    // While the question is open the unit has heard the read's "TXOFF" (after the keeper's at
    // its return) and stopped transmitting.
    const auto switchOffsHeard = [&] {
        return std::count(sim.Commands().begin() + static_cast<std::ptrdiff_t>(keyed), sim.Commands().end(), "TXOFF");
    };
    bool offWhileAsked = false;
    std::size_t heardWhileAsked = 0;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.title != General::SameUnitTitle)
            return;
        offWhileAsked = Pump([&] { return switchOffsHeard() >= 2 && !sim.Keyed(); });
        heardWhileAsked = sim.Commands().size();
    });
    if (row.answer == Answer::Yes)
        boxes.Answer(Platform::MsgResult::Yes);
    else if (row.answer == Answer::No)
        boxes.Answer(Platform::MsgResult::No); // else Enter: the default, No

    // The cable reseated on the same unit.
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(ReadsUnitBack(w));
    Pump([] { return false; }, 300); // what was sent reaches the unit
    boxes.SetWhileOpen({});

    // One question, naming what each answer does, No the default.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().title, General::SameUnitTitle);
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    EXPECT_NE(boxes.LastBox().text.find(QuestionTail()), std::string::npos) << boxes.LastBox().text;
    EXPECT_EQ(boxes.PendingAnswers(), 0u);

    // Switched off at its return, then read, switched off again before the question was
    // answered, never keyed again.
    EXPECT_TRUE(offWhileAsked);
    const std::vector<std::string> heard = CommandsFrom(keyed);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0], "TXOFF");
    EXPECT_EQ(heard[1], "");
    ASSERT_GT(heardWhileAsked, keyed);
    EXPECT_EQ(sim.Commands()[heardWhileAsked - 1], "TXOFF");
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(sim.Keyed());

    // No window is left keying; No leaves the unit keyed to the link, settled for this return.
    EXPECT_FALSE(w.transmitterKeyed);
    const classComm& link = ComGen::PrimaryComm();
    if (row.answer == Answer::Yes) {
        EXPECT_TRUE(link.KeyedUnitsLeft().empty());
    } else {
        ASSERT_EQ(link.KeyedUnitsLeft().size(), 1u);
        EXPECT_TRUE(link.KeyedUnitsLeft().front().Known(EventCountsOf(link)));
    }

    // Activations and polls key nothing and ask nothing more about this return.
    const std::size_t read = sim.Commands().size();
    w.Form_Activate();
    w.timerDiagnostics_Timer();
    ASSERT_TRUE(Pump([&] { return Idle(w); }));
    Pump([] { return false; }, 200);
    for (std::size_t i = read; i < sim.Commands().size(); ++i)
        EXPECT_NE(sim.Commands()[i].rfind("TXON", 0), 0u) << sim.Commands()[i];
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
}

const ReseatCase kReseatCases[] = {
    {"UserTestNo", Keyer::UserTest, Answer::No},
    {"UserTestEnter", Keyer::UserTest, Answer::Default},
    {"UserTestYes", Keyer::UserTest, Answer::Yes},
    {"EngineerTestNo", Keyer::EngineerTest, Answer::No},
    {"EngineerTestYes", Keyer::EngineerTest, Answer::Yes},
};

INSTANTIATE_TEST_SUITE_P(Windows, KeyedReseat, ::testing::ValuesIn(kReseatCases),
                         [](const ::testing::TestParamInfo<ReseatCase>& info) { return std::string(info.param.name); });

// The same reseat and question, then the program's quit (Alt+F4 on the main window). Yes at the
// question: the unit keyed was switched off at its read, nothing is left keyed, and the program
// ends with no box. No, or Enter: the operator said the unit on the cable is another Modem, so
// the unit keyed may still be transmitting elsewhere: the quit's one box names it once, and says
// that the unit on the cable is another Modem or switched off; Yes there ends the program and
// sends nothing more to the unit on the cable.
class KeyedReseatThenQuit : public KeyedReseat {};

TEST_P(KeyedReseatThenQuit, TheBoxNamesOnlyAUnitThatMayStillTransmit)
{
    const ReseatCase& row = GetParam();
    CommandWindowFrame* opened = OpenKeyed();
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    const std::string caption = w.PlainCaptionText();
    boxes.Clear();
    if (row.answer == Answer::Yes)
        boxes.Answer(Platform::MsgResult::Yes);
    else if (row.answer == Answer::No)
        boxes.Answer(Platform::MsgResult::No); // else Enter: the default, No
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(ReadsUnitBack(w));
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    ASSERT_EQ(boxes.LastBox().title, General::SameUnitTitle);
    EXPECT_TRUE(Pump([&] { return !w.transmitterKeyed; })); // (Yes: once the "TXOFF" is acknowledged)
    EXPECT_TRUE(w.KeyedUnitsOutOfReach().empty());

    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes); // quit, where a box asks
    main->close(); // Alt+F4 on the main window
    ASSERT_TRUE(Pump([&] { return !main->isVisible(); }, 15000)) << boxes.LastBox().text;
    Pump([] { return false; }, 200); // anything sent reaches the unit
    const std::size_t boxesShown = boxes.Boxes().size();
    if (row.answer == Answer::Yes) {
        EXPECT_EQ(boxesShown, 0u) << boxes.LastBox().text;
    } else {
        ASSERT_EQ(boxesShown, 1u);
        const KeyedUnitsAtQuit::UnitLeftBehind keyed{ExpectedUnit(0u), caption, true};
        EXPECT_EQ(boxes.LastBox().title, KeyedUnitsAtQuit::Title);
        EXPECT_EQ(boxes.LastBox().text, std::string(KeyedUnitsAtQuit::Heading) + "\r\n    " +
                                            KeyedUnitsAtQuit::UnitLine(keyed) + "\r\n" + KeyedUnitsAtQuit::Tail);
        EXPECT_NE(boxes.LastBox().text.find(KeyedUnitsAtQuit::SettledOnCableNote), std::string::npos);
    }
    // Keyed once, by the operator's F5.
    EXPECT_EQ(std::count_if(sim.Commands().begin(), sim.Commands().end(),
                            [](const std::string& command) { return command.rfind("TXON", 0) == 0; }),
              1);
    EXPECT_FALSE(sim.Keyed());
}

INSTANTIATE_TEST_SUITE_P(Windows, KeyedReseatThenQuit, ::testing::ValuesIn(kReseatCases),
                         [](const ::testing::TestParamInfo<ReseatCase>& info) { return std::string(info.param.name); });


// User Test keyed unit A (no serial number); the cable is reseated on A and the window asks
// whether the unit read is the unit keyed. While that question is open the cable goes to unit B
// (no serial number either): the answer, given after the line changed, settles nothing, and
// the window lets go of A, which the link remembers. B hears the keeper's "TXOFF" at its return;
// at B's read the operator is asked once about that return (the read's question about the unit
// left keyed) and B hears the read's "TXOFF"; the window asks nothing more about it, and nothing
// keys B.
class KeyedReseatSwap : public KeyedReseatBase {};

TEST_F(KeyedReseatSwap, UserTestAsksOnceAboutAReturnAfterASwapBehindItsQuestion)
{
    SimModem unitB(pty);
    LoadSecondLabUnit(unitB, "P");
    CommandWindowFrame* opened = OpenKeyedBy(Keyer::UserTest);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    boxes.Clear();

    // The question at A's read is open while the cable goes to B.
    bool swapped = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.title != General::SameUnitTitle || std::exchange(swapped, true))
            return;
        // (A hears the switch-off sent before the question first.)
        EXPECT_TRUE(Pump([&] { return !sim.Commands().empty() && sim.Commands().back() == "TXOFF"; }));
        EXPECT_TRUE(Move(sim, unitB));
    });
    boxes.Answer(Platform::MsgResult::No); // A's read: the window's question
    boxes.Answer(Platform::MsgResult::No); // B's read: B is not the unit left keyed
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    ASSERT_TRUE(SetSimDsr(true));
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks + 1 && !GlobalWindow<formParmsGetCurrent>().loaded;
         ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(swapped);
    boxes.SetWhileOpen({});
    ASSERT_TRUE(ReadsUnitBack(w));
    Pump([] { return false; }, 300); // what was sent reaches the unit

    // The window's question at A's read, then one question about B's return; B heard the
    // keeper's "TXOFF" at its return and the read's.
    ASSERT_EQ(boxes.Boxes().size(), 2u) << boxes.LastBox().text;
    EXPECT_NE(boxes.Boxes()[0].text.find(formUserTest::KeyedUnitReadTail), std::string::npos)
        << boxes.Boxes()[0].text;
    EXPECT_EQ(boxes.Boxes()[1].text.rfind(formParmsGetCurrent::KeyedUnitQuestion, 0), 0u) << boxes.Boxes()[1].text;
    // The read service's question names the unit it is about and the window that keyed it.
    EXPECT_NE(boxes.Boxes()[1].text.find("\r\nThe Modem asked about: Modem without a Serial Number, keyed by User Test"),
              std::string::npos)
        << boxes.Boxes()[1].text;
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
    EXPECT_EQ(std::count(unitB.Commands().begin(), unitB.Commands().end(), "TXOFF"), 2);
    for (const std::string& command : unitB.Commands())
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(unitB.Keyed());
    EXPECT_FALSE(sim.Keyed()); // A heard its "TXOFF" before the question
    EXPECT_FALSE(w.transmitterKeyed);
    const classComm& link = ComGen::PrimaryComm();
    ASSERT_EQ(link.KeyedUnitsLeft().size(), 1u);
    EXPECT_TRUE(link.KeyedUnitsLeft().front().Known(EventCountsOf(link)));

    // Its activation and polls ask nothing more and key nothing.
    w.Form_Activate();
    w.timerDiagnostics_Timer();
    ASSERT_TRUE(Pump([&] { return Idle(w); }));
    Pump([] { return false; }, 200);
    EXPECT_EQ(boxes.Boxes().size(), 2u) << boxes.LastBox().text;
    EXPECT_EQ(std::count(unitB.Commands().begin(), unitB.Commands().end(), "TXOFF"), 2);
    EXPECT_FALSE(unitB.Keyed());
}

// User Test keyed unit A (no serial number); A was pulled and unit B (no serial number either)
// read, the operator saying it is not A (its question names the unit asked about by when the
// window keyed it): A is left to the link. F5 keys B; B is pulled and A comes back. The read
// asks whether A is the unit left keyed: Yes (A heard the keeper's switch-off at its return,
// and the read's). That settles the unit on the cable: it is not B,
// so the window asks nothing about B and leaves B to the link. B back is switched off at its
// read; nothing keys A or B again.
TEST_F(KeyedReseatSwap, TheUnitTheReadFoundLeftKeyedIsNotTakenForTheUnitTheWindowKeyedLater)
{
    SimModem unitB(pty);
    LoadSecondLabUnit(unitB, "P");
    CommandWindowFrame* opened = OpenKeyedBy(Keyer::UserTest);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    const classComm& link = ComGen::PrimaryComm();
    boxes.Clear();

    // B read: not A.
    boxes.Answer(Platform::MsgResult::No);
    ASSERT_TRUE(Move(sim, unitB));
    ASSERT_TRUE(ReadsUnitBack(w));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.LastBox().text.find("\r\nThe Modem asked about: the Modem whose Transmitter this window keyed at "),
              std::string::npos)
        << boxes.LastBox().text;
    ASSERT_EQ(link.KeyedUnitsLeft().size(), 1u); // A
    EXPECT_FALSE(w.transmitterKeyed);
    boxes.Clear();

    // F5 keys B; B pulled, A back: the read asks about A (Yes), and only that.
    PressKey(w, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return unitB.Keyed() && Idle(w); }));
    const std::size_t heardByB = unitB.Commands().size();
    const std::size_t heardByA = sim.Commands().size();
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_TRUE(Move(unitB, sim));
    ASSERT_TRUE(ReadsUnitBack(w));
    Pump([] { return false; }, 300); // what was sent reaches the unit
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    EXPECT_EQ(boxes.LastBox().text.rfind(formParmsGetCurrent::KeyedUnitQuestion, 0), 0u) << boxes.LastBox().text;
    EXPECT_FALSE(sim.Keyed());
    // The keeper's at A's return, and the read's.
    EXPECT_EQ(std::count(sim.Commands().begin() + static_cast<std::ptrdiff_t>(heardByA), sim.Commands().end(), "TXOFF"),
              2);
    EXPECT_TRUE(unitB.Keyed()); // away, still transmitting
    EXPECT_EQ(unitB.Commands().size(), heardByB);
    EXPECT_FALSE(w.transmitterKeyed);
    ASSERT_EQ(link.KeyedUnitsLeft().size(), 1u); // B; A's mark ended with its switch-off
    EXPECT_TRUE(link.KeyedUnitsLeft().front().Known(EventCountsOf(link)));
    boxes.Clear();

    // B back: asked about once, switched off at its read.
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_TRUE(Move(sim, unitB));
    ASSERT_TRUE(ReadsUnitBack(w));
    ASSERT_TRUE(Pump([&] { return !unitB.Keyed(); }));
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    EXPECT_EQ(boxes.LastBox().text.rfind(formParmsGetCurrent::KeyedUnitQuestion, 0), 0u) << boxes.LastBox().text;
    EXPECT_TRUE(link.KeyedUnitsLeft().empty());
    for (std::size_t i = heardByB; i < unitB.Commands().size(); ++i)
        EXPECT_NE(unitB.Commands()[i].rfind("TXON", 0), 0u) << unitB.Commands()[i];
    EXPECT_FALSE(sim.Keyed());
}

} // namespace
