// A window keyed its unit through the real main window's menus and the operator's key; another
// window was opened in front of it (Version Request, Port Statistics); the cable blips or is
// reseated. The keeper of keyed units, below the windows, reads the unit back at its return and
// switches it off, whichever window is in front: the keying window stays behind, the window in
// front stays in front, and until the unit has been read the keying window shows that its
// transmitter may still be on. Nothing keys the unit again before the operator's key.
//
// The keeper's ticks, the windows' response ticks and the reads are driven by their handlers;
// every window's own timers are detached.
#include "keyed_frame_fixture.h"

#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formprogpwr.h"
#include "diagnostics/levelmeter.h"
#include "diagnostics/ui/formoffline.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/windowservices.h"
#include "modem/ui/formverreqst.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitwatch.h"
#include "prodtest/consolestate.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodtest.h"
#include "modem/ui/formprogcommentid.h"
#include "terminal/ui/formcomstats.h"
#include "terminal/ui/formhextext.h"
#include "terminal/ui/terminalcontrols.h"
#include "terminal/ui/terminalwindows.h"
#include "tuning/ui/formusertest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <QPushButton>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Keyer { UserTest, OfflineDiagnostics, EngineerTest, ProductionTest, PowerCalibration };
enum class Front { VersionRequest, PortStatistics };
// Blip: DSR falls and rises at once. Reseat: the unit is off the cable (silent, DSR low) while
// the keeper and the keying window tick, then back.
enum class Event { Blip, Reseat };

struct BehindCase {
    std::string name;
    Keyer keyer;
    Front front;
    Event event;
};

void PrintTo(const BehindCase& row, std::ostream* out) { *out << row.name; }

class KeeperBehind : public KeyedFrameFixture {
protected:
    // The window opened through its menu (its timers detached), its unit read and keyed by the
    // operator's key; nullptr when it did not get there.
    ToolWindow* OpenKeyed(Keyer keyer)
    {
        if (keyer == Keyer::OfflineDiagnostics)
            return OpenKeyedOffline();
        switch (keyer) {
        case Keyer::UserTest:
            return OpenKeyedFrame(FrameKeyer::UserTest);
        case Keyer::EngineerTest:
            return OpenKeyedFrame(FrameKeyer::EngineerTest);
        case Keyer::ProductionTest:
            return OpenKeyedFrame(FrameKeyer::ProductionTest);
        case Keyer::PowerCalibration:
            return OpenKeyedFrame(FrameKeyer::PowerCalibration);
        case Keyer::OfflineDiagnostics:
            break;
        }
        return nullptr;
    }

    // The other window, opened in front through its menu, its own work over.
    ToolWindow* OpenFront(Front front)
    {
        return OpenInFront(front == Front::VersionRequest);
    }

    // The transmit state the keying window shows ("" for a window without one).
    static std::string XcvrStatus(Keyer keyer)
    {
        const QLabel* label = nullptr;
        switch (keyer) {
        case Keyer::UserTest:
            label = GlobalWindow<formUserTest>().labelXcvrStatus;
            break;
        case Keyer::OfflineDiagnostics:
            label = GlobalWindow<formOffLine>().labelXcvrStatus;
            break;
        case Keyer::EngineerTest:
            label = GlobalWindow<formEngTest>().labelXcvrStatus;
            break;
        case Keyer::ProductionTest:
            label = GlobalWindow<formProdTest>().labelXcvrStatus;
            break;
        case Keyer::PowerCalibration:
            break;
        }
        return label == nullptr ? std::string() : label->text().toStdString();
    }

    // The keeper's ticks until the unit has been read back and its switch-off answered: each
    // tick of the watch, and the read it started run to its end.
    bool KeeperSwitchesOff()
    {
        KeyedUnitWatch& watch = KeyedUnitWatch::Instance();
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int tick = 0; tick < 8; ++tick) {
            if (service.loaded) {
                if (!RunParameterRead())
                    return false;
            } else {
                watch.timerWatch_Timer();
            }
            QApplication::processEvents();
            if (!sim.Keyed() && !service.loaded)
                return true;
        }
        return false;
    }

    static std::size_t CountOf(const std::vector<std::string>& heard, const char* head)
    {
        return static_cast<std::size_t>(std::count_if(
            heard.begin(), heard.end(), [head](const std::string& c) { return c.rfind(head, 0) == 0; }));
    }
};

class KeeperBehindTable : public KeeperBehind, public ::testing::WithParamInterface<BehindCase> {};

TEST_P(KeeperBehindTable, TheUnitBackIsReadAndSwitchedOffWhileTheWindowInFrontStaysThere)
{
    const BehindCase& row = GetParam();
    ToolWindow* keying = OpenKeyed(row.keyer);
    ASSERT_NE(keying, nullptr);
    ToolWindow* front = OpenFront(row.front);
    ASSERT_NE(front, nullptr);
    ASSERT_TRUE(sim.Keyed());
    ASSERT_FALSE(keying->IsActiveChild());
    const std::size_t before = sim.Commands().size();
    const bool showsState = !XcvrStatus(row.keyer).empty();

    ASSERT_TRUE(SetSimDsr(false));
    if (row.event == Event::Reseat) {
        sim.SetSilent(true); // off the cable
        for (int tick = 0; tick < 3; ++tick) {
            KeyedUnitWatch::Instance().timerWatch_Timer();
            QApplication::processEvents();
        }
        EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().loaded);
        sim.SetSilent(false);
    }
    // Back on the cable: until it has been read, the keying window says what is known.
    ASSERT_TRUE(SetSimDsr(true));
    if (showsState) {
        EXPECT_EQ(XcvrStatus(row.keyer), Diagnostics::TxMayBeOnStatus);
    }

    ASSERT_TRUE(KeeperSwitchesOff());
    const std::vector<std::string> heard = CommandsFrom(before);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), ""); // read first
    EXPECT_EQ(CountOf(heard, "TXOFF"), 1u);
    EXPECT_EQ(CountOf(heard, "TXON"), 0u);
    // Nothing came forward: the window in front is still there, the keying window behind it.
    EXPECT_TRUE(Pump([&] { return front->IsActiveChild(); }));
    EXPECT_TRUE(keying->loaded);
    EXPECT_FALSE(keying->IsActiveChild());
    if (showsState) {
        EXPECT_NE(XcvrStatus(row.keyer), Diagnostics::TxMayBeOnStatus);
    }

    // More ticks read nothing more: the return has been told.
    const std::size_t told = sim.Commands().size();
    for (int tick = 0; tick < 3; ++tick) {
        KeyedUnitWatch::Instance().timerWatch_Timer();
        QApplication::processEvents();
    }
    EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().loaded);
    EXPECT_EQ(sim.Commands().size(), told);
    EXPECT_FALSE(sim.Keyed());
}

std::vector<BehindCase> BehindCases()
{
    struct KeyerName {
        Keyer keyer;
        const char* name;
    };
    const KeyerName keyers[] = {{Keyer::UserTest, "UserTest"},
                                {Keyer::OfflineDiagnostics, "OfflineDiagnostics"},
                                {Keyer::EngineerTest, "EngineerTest"},
                                {Keyer::ProductionTest, "ProductionTest"},
                                {Keyer::PowerCalibration, "PowerCalibration"}};
    std::vector<BehindCase> rows;
    for (const KeyerName& k : keyers) {
        for (const Front front : {Front::VersionRequest, Front::PortStatistics}) {
            for (const Event event : {Event::Blip, Event::Reseat}) {
                rows.push_back(BehindCase{std::string(k.name) +
                                              (front == Front::VersionRequest ? "BehindVersion" : "BehindStats") +
                                              (event == Event::Blip ? "Blip" : "Reseat"),
                                          k.keyer, front, event});
            }
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Windows, KeeperBehindTable, ::testing::ValuesIn(BehindCases()),
                         [](const ::testing::TestParamInfo<BehindCase>& info) { return info.param.name; });

// After the keeper's switch-off the keying window, brought to the front, reads its unit again as
// it does at every activation after a line event, with no box; nothing keys the unit until the
// operator's F5, and one F5 keys it.
class KeeperBroughtBack : public KeeperBehind, public ::testing::WithParamInterface<Keyer> {};

TEST_P(KeeperBroughtBack, TheKeyingWindowBroughtBackReadsAgainAndOneF5Keys)
{
    const Keyer keyer = GetParam();
    ToolWindow* keying = OpenKeyed(keyer);
    ASSERT_NE(keying, nullptr);
    ASSERT_NE(OpenFront(Front::PortStatistics), nullptr);
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(KeeperSwitchesOff());
    const std::size_t off = sim.Commands().size();

    keying->SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return keying->IsActiveChild(); }));
    ASSERT_TRUE(RunParameterRead());
    if (keyer == Keyer::UserTest) {
        formUserTest& w = GlobalWindow<formUserTest>();
        EXPECT_FALSE(w.transmitterKeyed);
        ASSERT_TRUE(Pump([&] { return w.parmsTaken && FrameIdle(w); }));
    } else {
        formOffLine& w = GlobalWindow<formOffLine>();
        ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepIdle && !GlobalWindow<formParmsGetCurrent>().loaded; }));
    }
    Pump([] { return false; }, 200);
    const std::vector<std::string> heard = CommandsFrom(off);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "");
    EXPECT_EQ(CountOf(heard, "TXON"), 0u);
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;

    PressKey(*keying, Qt::Key_F5);
    EXPECT_TRUE(Pump([&] { return sim.Keyed(); }));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(Windows, KeeperBroughtBack, ::testing::Values(Keyer::UserTest, Keyer::OfflineDiagnostics),
                         [](const ::testing::TestParamInfo<Keyer>& info) {
                             return info.param == Keyer::UserTest ? std::string("UserTest")
                                                                  : std::string("OfflineDiagnostics");
                         });

// The keeper's switch-off is a command as any other: a unit that missed its first frame hears
// it resent (the read service's response tick), acknowledges it, and the keying ends then.
TEST_F(KeeperBehind, TheKeepersSwitchOffIsResentUntilTheUnitAcknowledgesIt)
{
    ToolWindow* keying = OpenKeyed(Keyer::EngineerTest);
    ASSERT_NE(keying, nullptr);
    formEngTest& w = GlobalWindow<formEngTest>();
    ASSERT_NE(OpenFront(Front::VersionRequest), nullptr);
    sim.SetHearOnlySend("TXOFF", 2); // the first "TXOFF" frame is lost
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));

    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    KeyedUnitWatch::Instance().timerWatch_Timer();
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    service.timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return service.state() == formParmsGetCurrent::SwitchOffStep; }, 15000));
    Pump([] { return false; }, 200); // the lost frame
    EXPECT_TRUE(sim.Keyed());
    EXPECT_TRUE(w.transmitterKeyed);
    service.timerResponse_Timer(); // resent
    ASSERT_TRUE(Pump([&] { return !sim.Keyed() && !service.loaded; }));
    EXPECT_FALSE(w.transmitterKeyed);
    EXPECT_EQ(XcvrStatus(Keyer::EngineerTest), "Rx'ing");
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
}

// Engineer Test's F6 right after a blip, before the console has read the unit on the cable, goes
// to that unit at once, as User Test's does (after the keeper's own switch-off at the return);
// the console still shows that the unit it keyed may be on until its read.
TEST_F(KeeperBehind, EngineerTestsF6AfterABlipReachesTheUnitAtOnce)
{
    ToolWindow* keying = OpenKeyed(Keyer::EngineerTest);
    ASSERT_NE(keying, nullptr);
    formEngTest& w = GlobalWindow<formEngTest>();
    ASSERT_TRUE(w.IsActiveChild());
    ASSERT_TRUE(SetSimDsr(false));
    const std::size_t back = sim.Commands().size();
    ASSERT_TRUE(SetSimDsr(true));
    EXPECT_EQ(XcvrStatus(Keyer::EngineerTest), Diagnostics::TxMayBeOnStatus);

    PressKey(w, Qt::Key_F6);
    ASSERT_TRUE(Pump([&] { return CommandsFrom(back).size() >= 2u; }));
    Pump([] { return false; }, 100); // anything more reaches the unit
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(CommandsFrom(back), (std::vector<std::string>{"TXOFF", "TXOFF"}));
    EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().loaded);
}

// A close that waits for its keyed unit (no serial number) meets the unit back: the switch-off
// sent before "Same Modem?" is lost, and so is the next frame. Whatever the answer, the keying
// does not end when a switch-off is sent: the close resends it (its response ticks) until the
// unit acknowledges it, and the window closes then.
enum class SameAnswer { Yes, No };

class KeeperLostSwitchOff : public KeeperBehind, public ::testing::WithParamInterface<SameAnswer> {};

TEST_P(KeeperLostSwitchOff, TheCloseResendsItsSwitchOffUntilTheUnitAcknowledgesIt)
{
    sim.SetSerialLetters("P"); // no serial number
    ToolWindow* keying = OpenKeyed(Keyer::UserTest);
    ASSERT_NE(keying, nullptr);
    formUserTest& w = GlobalWindow<formUserTest>();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    w.Unload(ToolWindow::UnloadMode::ControlMenu); // the close waits for the unit
    ASSERT_TRUE(w.loaded);
    ASSERT_TRUE(w.closeWhenUnitBack);
    boxes.Clear();
    boxes.Answer(GetParam() == SameAnswer::Yes ? Platform::MsgResult::Yes : Platform::MsgResult::No);
    const std::size_t before = sim.Commands().size();
    sim.SetHearOnlySend("TXOFF", 3);

    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return boxes.Boxes().size() == 1u; }));
    EXPECT_EQ(boxes.LastBox().title, General::SameUnitTitle);
    Pump([] { return false; }, 200);
    // Two switch-offs sent and lost: the window still waits for the unit's answer.
    ASSERT_EQ(CountOf(CommandsFrom(before), "TXOFF"), 2u);
    EXPECT_TRUE(sim.Keyed());
    EXPECT_TRUE(w.loaded);
    EXPECT_EQ(w.stepState, CommandWindowFrame::StateClosingTxOff);

    w.timerResponse_Timer(); // resent, heard
    ASSERT_TRUE(Pump([&] { return !w.loaded; }));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(CountOf(CommandsFrom(before), "TXOFF"), 3u);
    EXPECT_EQ(CountOf(CommandsFrom(before), "TXON"), 0u);
    // No: the unit keyed may be another Modem, remembered by the link; Yes: nothing is left.
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), GetParam() == SameAnswer::Yes ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, KeeperLostSwitchOff, ::testing::Values(SameAnswer::Yes, SameAnswer::No),
                         [](const ::testing::TestParamInfo<SameAnswer>& info) {
                             return std::string(info.param == SameAnswer::Yes ? "Yes" : "No");
                         });


// The operator types in the window in front while the keeper reads a returning unit back and
// switches it off behind it: the read shows no window, the window in front keeps the focus and
// every key, and no key of his (Space, Return, Alt+C: his front window's own) ends the read.
enum class TypedInto { Terminal, Comment };

struct TypingCase {
    std::string name;
    TypedInto into;
    std::string text;                 // typed in two halves around the read's start
    Qt::Key key = Qt::Key_unknown;    // pressed at the read instead of text
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

void PrintTo(const TypingCase& row, std::ostream* out) { *out << row.name; }

class KeeperTyping : public KeeperBehind, public ::testing::WithParamInterface<TypingCase> {
protected:
    // The window in front and its text field, opened through the menus, its own read over.
    std::pair<ToolWindow*, QLineEdit*> OpenTypingFront(TypedInto into)
    {
        if (into == TypedInto::Terminal) {
            Trigger("menuUtilsTextPrimary");
            formHexText& w = TerminalWindows::Terminal(TerminalKind::PrimaryAscii);
            if (!Pump([&] { return w.IsActiveChild(); }))
                return {nullptr, nullptr};
            return {&w, w.textTxData};
        }
        Trigger("menuEditProgCommentID");
        formProgCommentID& w = GlobalWindow<formProgCommentID>();
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        if (service.loaded && !RunParameterRead())
            return {nullptr, nullptr};
        if (!Pump([&] { return w.IsActiveChild() && !service.loaded; }, 15000))
            return {nullptr, nullptr};
        return {&w, w.textComment};
    }

    // The keeper's read is loaded and nowhere in sight.
    static bool ReadOutOfSight()
    {
        const formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        return service.loaded && service.LoadedBehind() &&
               (service.SubWindow() == nullptr || service.SubWindow()->isHidden()) && !service.IsActiveChild();
    }
};

TEST_P(KeeperTyping, TheFrontWindowKeepsEveryKeyAndTheUnitIsSwitchedOff)
{
    const TypingCase& row = GetParam();
    ASSERT_NE(OpenKeyed(Keyer::UserTest), nullptr);
    const auto [front, field] = OpenTypingFront(row.into);
    ASSERT_NE(front, nullptr);
    field->setFocus();
    field->clear();
    ASSERT_TRUE(sim.Keyed());
    const std::size_t before = sim.Commands().size();

    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    KeyedUnitWatch::Instance().timerWatch_Timer();
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    EXPECT_TRUE(ReadOutOfSight());
    EXPECT_TRUE(front->IsActiveChild());

    bool everInSight = false;
    const auto readEnded = [&] {
        everInSight = everInSight || (service.loaded && !ReadOutOfSight());
        return !service.loaded;
    };
    if (row.key == Qt::Key_unknown) {
        const std::size_t half = row.text.size() / 2;
        QTest::keyClicks(field, QString::fromLatin1(row.text.substr(0, half)));
        service.timerAutoStart_Timer();
        Pump([&] { readEnded(); return sim.Commands().size() > before; });
        QTest::keyClicks(field, QString::fromLatin1(row.text.substr(half)));
    } else {
        service.timerAutoStart_Timer();
        Pump([&] { readEnded(); return sim.Commands().size() > before; });
        QTest::keyClick(field, row.key, row.modifiers);
    }
    ASSERT_TRUE(Pump(readEnded, 15000));
    EXPECT_FALSE(everInSight);

    // Read first, then switched off; nothing keyed it again.
    const std::vector<std::string> heard = CommandsFrom(before);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "");
    EXPECT_EQ(CountOf(heard, "TXOFF"), 1u);
    EXPECT_EQ(CountOf(heard, "TXON"), 0u);
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(GlobalWindow<formUserTest>().transmitterKeyed);
    if (row.key == Qt::Key_unknown) {
        EXPECT_EQ(field->text().toStdString(), row.text);
        EXPECT_TRUE(front->IsActiveChild());
        EXPECT_EQ(front->focusWidget(), field);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeeperTyping,
    ::testing::Values(TypingCase{"TerminalText", TypedInto::Terminal, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                      TypingCase{"CommentText", TypedInto::Comment, "BENCH SEVEN UNIT ALPHA"},
                      TypingCase{"TerminalSpace", TypedInto::Terminal, "", Qt::Key_Space},
                      TypingCase{"TerminalReturn", TypedInto::Terminal, "", Qt::Key_Return},
                      TypingCase{"CommentSpace", TypedInto::Comment, "", Qt::Key_Space},
                      TypingCase{"CommentAltC", TypedInto::Comment, "", Qt::Key_C, Qt::AltModifier}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return info.param.name; });

} // namespace
