// The keys of a window under its own word that the unit did not answer a step (User Test's
// "Program Selected Channel", Engineer Test's and Production Test's entry into test mode). The
// word does not take the operator's keys, and the unit's replies go on arriving beneath it:
// here the unit's answers come just after the step's last time-out, so that beneath the word
// they carry the step to its end, and the operator then presses a key that starts a step of
// its own (F5, F6, F8, a Page Up step, Program Selected Channel, Production Test's F10 save,
// Close, the close box). Once the word has been answered that step goes on to its end: the
// unit hears the whole of it, is keyed as the window says, and a close ends with the window
// unloaded and the unit switched off.
//
// The windows, opened through the real main window's menus over the simulated modem on a
// pseudo-terminal, have their timers detached: the test gives their response ticks, all of
// them before the unit's answers are read, as when those answers come late.
#include "keyed_frame_fixture.h"

#include "prodtest/consolestate.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodtest.h"
#include "paramui/ui/formparmsrdwr.h"
#include "tuning/ui/formusertest.h"

#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Window { UserTest, EngineerTest, ProductionTest };
enum class Key { F5, F6, F8, F10, PageUp, Program, Close, CloseBox };

struct WordKeyCase {
    const char* name;
    Window window;
    bool keyedBefore; // the unit is keyed (F5) when the step starts
    Key key;
    std::vector<std::string> heard; // what the unit hears from the key on
    bool keyedAfter;                // the unit and the window: keyed at the end
    bool closes;                    // the window unloads
};

void PrintTo(const WordKeyCase& row, std::ostream* out) { *out << row.name; }

const char* const ProgramWord = "Unit not responding to Program Selected Channel!";
const char* const Reset = "XSTATIONRESET 00";
const std::vector<std::string> KeyingHeard = {"TXON 1", "GETRawFWPOWER"};
const std::vector<std::string> ApplyHeard = {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 1",
                                             "GETRawFWPOWER"};
const std::vector<std::string> ReadHeard = {"",
                                            "GETRev",
                                            "LIST",
                                            "CWID",
                                            "DECK00NOVPARD",
                                            "DEV00NOVPARD",
                                            "DEV01NOVPARD",
                                            "DEV02NOVPARD"};
// F10: the job reads the unit, saves the tune blocks and restarts it; the console reads it back
// and puts it in test mode unkeyed (the save ends the keying).
const std::vector<std::string> SaveHeard = [] {
    std::vector<std::string> heard = ReadHeard;
    for (const char* head : {"DECK00NOVSET 00:", "DECK00NOVSET 01:", "DECK00NOVSAVE", "NOVSAVE", Reset})
        heard.emplace_back(head);
    heard.insert(heard.end(), ReadHeard.begin(), ReadHeard.end());
    for (const char* head : {"DEV00SET 019:000", "DEV00SET 031:000", "ONTP", "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:"})
        heard.emplace_back(head);
    return heard;
}();

class WordKeys : public KeyedFrameFixture, public ::testing::WithParamInterface<WordKeyCase> {
protected:
    // A Zoruvur-MX 2.21 with sixteen channels: User Test programs its selected channel.
    void LoadSixteenChannelUnit()
    {
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 21, 221);
        image.Dev0.OriginAddress = 7;
        LoadSim(image);
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 16));
        sim.SetSplitReply("DECK00NOVPARD", 3);
        sim.SetShortId(7);
        sim.SetReply("", "007:LUMENWAVE v2.21 Zoruvur-MX BCD \"Lab unit 3\"");
    }

    static void PressOn(CommandWindowFrame& w, Key key)
    {
        switch (key) {
        case Key::F5:
            PressKey(w, Qt::Key_F5);
            return;
        case Key::F6:
            PressKey(w, Qt::Key_F6);
            return;
        case Key::F8:
            PressKey(w, Qt::Key_F8);
            return;
        case Key::F10:
            PressKey(w, Qt::Key_F10);
            return;
        case Key::PageUp:
            PressKey(w, Qt::Key_PageUp);
            return;
        case Key::Program:
            QTest::mouseClick(static_cast<formUserTest&>(w).buttonProgSelectedChan, Qt::LeftButton);
            return;
        case Key::Close:
            if (auto* user = dynamic_cast<formUserTest*>(&w))
                QTest::mouseClick(user->buttonClose, Qt::LeftButton);
            else
                QTest::mouseClick(static_cast<TestConsoleWindow&>(w).buttonClose, Qt::LeftButton);
            return;
        case Key::CloseBox:
            w.SubWindow()->close();
            return;
        }
    }

    // What the unit heard from `from` on, a tune block cut after its block's command word.
    std::vector<std::string> Heard(std::size_t from) const
    {
        std::vector<std::string> heads = HeadsFrom(from);
        for (std::string& head : heads)
            if (head.rfind("DECK00NOVSET ", 0) == 0)
                head = head.substr(0, head.find(':') + 1);
        return heads;
    }

    static bool Transmitting(const CommandWindowFrame& w)
    {
        if (const auto* user = dynamic_cast<const formUserTest*>(&w))
            return user->transmitting;
        return static_cast<const TestConsoleWindow&>(w).transmitting;
    }

    // The window's ticks, back to back with nothing read between them, until its word is open.
    static void TickUntil(CommandWindowFrame& w, const std::function<bool()>& done)
    {
        for (int tick = 0; tick < 12 && !done(); ++tick) {
            const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
            w.timerResponse_Timer();
        }
    }
};

} // namespace

TEST_P(WordKeys, AStepStartedUnderTheWordGoesOnToItsEnd)
{
    const WordKeyCase& row = GetParam();
    const bool user = row.window == Window::UserTest;
    if (user)
        LoadSixteenChannelUnit();
    if (row.window == Window::ProductionTest) {
        // The parameter format this program writes: F10's save goes into the unit.
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                             "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    }
    const FrameKeyer keyer = user ? FrameKeyer::UserTest
                             : row.window == Window::EngineerTest ? FrameKeyer::EngineerTest
                                                                  : FrameKeyer::ProductionTest;
    CommandWindowFrame* opened = OpenKeyedFrame(keyer);
    ASSERT_NE(opened, nullptr) << AllBoxes();
    CommandWindowFrame& w = *opened;
    if (!row.keyedBefore) {
        PressKey(w, Qt::Key_F6);
        ASSERT_TRUE(Pump([&] { return !sim.Keyed() && w.stepState == CommandWindowFrame::StateIdle; }));
    }
    const char* word = user ? ProgramWord : TestConsole::NotRespondingTestParms;
    boxes.Clear();

    bool pressed = false;
    bool stepEndedBeneath = false;
    std::size_t fromKey = 0;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (pressed || box.text != word)
            return;
        pressed = true;
        // The unit's late answers carry the step to its end beneath the word.
        stepEndedBeneath = Pump([&] {
            return w.stepState == CommandWindowFrame::StateIdle && !w.rule.CommandOutstanding() && SentHeard();
        });
        fromKey = sim.Commands().size();
        PressOn(w, row.key);
        // The word is answered at once, the key's request still out.
    });
    const std::size_t fromStep = sim.Commands().size();
    if (user)
        QTest::mouseClick(static_cast<formUserTest&>(w).buttonProgSelectedChan, Qt::LeftButton);
    else
        w.Form_Activate(); // each activation enters test mode again
    TickUntil(w, [&] { return pressed; });
    boxes.SetWhileOpen({});
    ASSERT_TRUE(pressed) << AllBoxes();
    ASSERT_TRUE(stepEndedBeneath) << ::testing::PrintToString(HeadsFrom(fromStep));

    const auto over = [&] {
        return row.closes ? !w.loaded
                          : w.stepState == CommandWindowFrame::StateIdle && !w.rule.CommandOutstanding() &&
                                !GlobalWindow<formParmsRdWr>().loaded && Heard(fromKey).size() >= row.heard.size();
    };
    EXPECT_TRUE(Pump(over, 15000)) << ::testing::PrintToString(Heard(fromKey));
    EXPECT_EQ(Heard(fromKey), row.heard);
    EXPECT_EQ(sim.Keyed(), row.keyedAfter);
    EXPECT_EQ(w.loaded, !row.closes);
    if (w.loaded) {
        EXPECT_EQ(w.transmitterKeyed, row.keyedAfter);
        EXPECT_EQ(Transmitting(w), row.keyedAfter);
    }
    EXPECT_EQ(boxes.CountBoxesContaining(word), 1u) << AllBoxes();
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WordKeys,
    ::testing::Values(
        WordKeyCase{"UserTestF5", Window::UserTest, false, Key::F5, KeyingHeard, true, false},
        WordKeyCase{"UserTestF6", Window::UserTest, true, Key::F6, {"TXOFF"}, false, false},
        WordKeyCase{"UserTestProgram", Window::UserTest, false, Key::Program,
                    {"DEV00NOVSET 221:000", "NOVSAVE", Reset}, false, false},
        WordKeyCase{"UserTestClose", Window::UserTest, true, Key::Close, {Reset}, false, true},
        WordKeyCase{"UserTestCloseBox", Window::UserTest, true, Key::CloseBox, {Reset}, false, true},
        WordKeyCase{"EngineerTestF5", Window::EngineerTest, true, Key::F5, KeyingHeard, true, false},
        WordKeyCase{"EngineerTestF6", Window::EngineerTest, true, Key::F6, {"TXOFF"}, false, false},
        WordKeyCase{"EngineerTestF8", Window::EngineerTest, true, Key::F8, ApplyHeard, true, false},
        WordKeyCase{"EngineerTestPageUp", Window::EngineerTest, true, Key::PageUp, ApplyHeard, true, false},
        WordKeyCase{"EngineerTestClose", Window::EngineerTest, true, Key::Close, {Reset}, false, true},
        WordKeyCase{"EngineerTestCloseBox", Window::EngineerTest, true, Key::CloseBox, {Reset}, false, true},
        WordKeyCase{"ProductionTestF5", Window::ProductionTest, true, Key::F5, KeyingHeard, true, false},
        WordKeyCase{"ProductionTestF6", Window::ProductionTest, true, Key::F6, {"TXOFF"}, false, false},
        WordKeyCase{"ProductionTestPageUp", Window::ProductionTest, true, Key::PageUp, ApplyHeard, true, false},
        WordKeyCase{"ProductionTestF10", Window::ProductionTest, true, Key::F10, SaveHeard, false, false},
        WordKeyCase{"ProductionTestClose", Window::ProductionTest, true, Key::Close, {Reset}, false, true},
        WordKeyCase{"ProductionTestCloseBox", Window::ProductionTest, true, Key::CloseBox, {Reset}, false, true}),
    [](const ::testing::TestParamInfo<WordKeyCase>& info) { return std::string(info.param.name); });
