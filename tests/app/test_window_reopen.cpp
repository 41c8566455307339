// A test or tool window closed while it works, then opened again from its menu in the same run:
// it opens as built, and its start key starts it again, its data reaching the simulated modem
// on the pseudo-terminal. Normal and engineering build, through the real main window.
#include "diagnostics/ui/formdiagtst.h"
#include "diagnostics/ui/formoffline.h"
#include "linktests/ui/formlinktst.h"
#include "linktests/ui/formpackettst.h"
#include "linktests/ui/formtstarray.h"
#include "linktests/ui/linktestwindows.h"
#include "main_window_fixture.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodtest.h"
#include "terminal/ui/formhextext.h"
#include "terminal/ui/terminalcontrols.h"
#include "terminal/ui/terminalwindows.h"
#include "tuning/ui/commandwindowframe.h"
#include "tuning/ui/formusertest.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct ReopenRow {
    const char* name;
    const char* item;  // the menu item that opens it
    bool engineerOnly; // its item is on the engineering menus only
    ToolWindow& (*window)();
    // Its start control's access key, pressed with Alt (Key_unknown: the control is clicked,
    // its access key being shared with another control of the window).
    Qt::Key startKey;
    // The modem holds its answers from this command on while the window works, so that the
    // close meets the work under way (nullptr: the work goes on by itself).
    const char* heldFrom;
    // Before each start: the settings an operator gives it (nullptr: as it opens).
    void (*prepare)(ToolWindow&);
    // Its work under way after the start key.
    bool (*working)(ToolWindow&);
    // Opened and ready for the operator (its own read of the unit done).
    bool (*ready)(ToolWindow&);
    // Its start control, greyed while it works and usable again when the window opens again.
    QWidget* (*startControl)(ToolWindow&);
};

void PrintTo(const ReopenRow& row, std::ostream* os)
{
    *os << row.name;
}

// The window a row opened, as its own class.
template <class Window>
Window& As(ToolWindow& w)
{
    return static_cast<Window&>(w);
}

bool Always(ToolWindow& /*window*/)
{
    return true;
}

const ReopenRow kRows[] = {
    {"ArrayTest", "menuUtilsArrayTest", false, [] () -> ToolWindow& { return LinkTestWindows::ArrayTest(); },
     Qt::Key_S, nullptr,
     [](ToolWindow& w) {
         As<formTstArray>(w).scrollPacketDelay->setValue(4); // an array a second: still sending at the close
     },
     [](ToolWindow& w) { return As<formTstArray>(w).engine.running; }, Always,
     [](ToolWindow& w) -> QWidget* { return As<formTstArray>(w).buttonStart; }},
    {"PacketTest", "menuUtilsPacketTest", false, [] () -> ToolWindow& { return LinkTestWindows::PacketTest(); },
     Qt::Key_S, nullptr,
     [](ToolWindow& w) {
         QTest::mouseClick(As<formPacketTst>(w).optionHost, Qt::LeftButton);
         As<formPacketTst>(w).scrollPacketDelay->setValue(4);
     },
     [](ToolWindow& w) { return As<formPacketTst>(w).engine.controls.running; }, Always,
     [](ToolWindow& w) -> QWidget* { return As<formPacketTst>(w).buttonStart; }},
    {"LinkTest", "menuUtilsLinkTst", false, [] () -> ToolWindow& { return LinkTestWindows::LinkTest(); },
     Qt::Key_S, nullptr, nullptr,
     [](ToolWindow& w) {
         const LinkTestState state = As<formLinkTst>(w).engine.testState;
         return state != LinkTestState::Idle && state != LinkTestState::ReadingParms &&
                state != LinkTestState::ParmsRead;
     },
     [](ToolWindow& w) {
         return As<formLinkTst>(w).engine.testState == LinkTestState::Idle && !GlobalWindow<formParmsGetCurrent>().loaded;
     },
     [](ToolWindow& w) -> QWidget* { return As<formLinkTst>(w).buttonStart; }},
    {"DiagTest", "menuEngDiagTest", true, [] () -> ToolWindow& { return GlobalWindow<formDiagTst>(); },
     Qt::Key_S, nullptr, nullptr,
     [](ToolWindow& w) { return As<formDiagTst>(w).sim.simMode != Diagnostics::SimStopped; }, Always,
     [](ToolWindow& w) -> QWidget* { return As<formDiagTst>(w).buttonStart; }},
    {"OfflineDiagnostics", "menuUtilsOffLineDiags", false, [] () -> ToolWindow& { return GlobalWindow<formOffLine>(); },
     Qt::Key_unknown, "DIAG", nullptr,
     [](ToolWindow& w) { return As<formOffLine>(w).activity != formOffLine::ActivityIdle; },
     [](ToolWindow& w) {
         return As<formOffLine>(w).activity == formOffLine::ActivityIdle && !GlobalWindow<formParmsGetCurrent>().loaded;
     },
     [](ToolWindow& w) -> QWidget* { return As<formOffLine>(w).buttonDiagsRead; }},
    {"PrimaryTextTerminal", "menuUtilsTextPrimary", false,
     [] () -> ToolWindow& { return TerminalWindows::Terminal(TerminalKind::PrimaryAscii); }, Qt::Key_S, nullptr,
     [](ToolWindow& w) { As<formHexText>(w).textTxData->setText("HELLO"); }, Always, Always,
     [](ToolWindow& w) -> QWidget* { return As<formHexText>(w).buttonSend; }},
};

class ReopenedWindow : public MainWindowFixture,
                       public ::testing::WithParamInterface<std::tuple<ReopenRow, bool>> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(std::get<1>(GetParam())));
        LoadLabUnit();
    }
    void TearDown() override { StopMainWindow(); }

    // Opened from its menu, in front and ready for the operator.
    ToolWindow& Open()
    {
        const ReopenRow& row = std::get<0>(GetParam());
        ToolWindow& window = row.window();
        Trigger(row.item);
        EXPECT_TRUE(window.loaded);
        EXPECT_TRUE(Pump([&] { return window.IsActiveChild() && row.ready(window); }, 20000));
        if (row.prepare != nullptr)
            row.prepare(window);
        return window;
    }

    // The start key pressed as the operator presses it; its data reach the modem and its work
    // is under way.
    ::testing::AssertionResult StartAndReachTheModem(ToolWindow& window)
    {
        const ReopenRow& row = std::get<0>(GetParam());
        const std::size_t before = sim.BytesReceived();
        if (row.heldFrom != nullptr)
            sim.SetSilentFrom(row.heldFrom);
        if (row.startKey == Qt::Key_unknown)
            QTest::mouseClick(row.startControl(window), Qt::LeftButton);
        else if (!PressAccessKey(window, row.startKey))
            return ::testing::AssertionFailure() << "no button took the start key";
        if (Pump([&] { return sim.BytesReceived() > before && row.working(window); }, 10000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "bytes at the modem " << sim.BytesReceived() - before
                                             << ", working " << row.working(window);
    }
};

TEST_P(ReopenedWindow, StartsAgainAfterACloseWhileItWorks)
{
    const ReopenRow& row = std::get<0>(GetParam());
    ToolWindow& window = Open();
    ASSERT_TRUE(window.loaded);
    ASSERT_TRUE(StartAndReachTheModem(window));

    // Closed with its Close key while it works; some windows end their work first.
    ASSERT_TRUE(PressAccessKey(window, Qt::Key_C));
    ASSERT_TRUE(Pump([&] { return !window.loaded; }, 20000));
    sim.SetSilent(false);

    Open();
    ASSERT_TRUE(window.loaded);
    QWidget* start = row.startControl(window);
    EXPECT_TRUE(start->isEnabled());
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->objectName() == "buttonStop" || control->objectName() == "buttonPause") {
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        }
    }
    EXPECT_TRUE(StartAndReachTheModem(window));
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<ReopenRow, bool>>& info)
{
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Engineer" : "Normal");
}

// Every window in the engineering build; those on the normal menus in the normal build too.
std::vector<std::tuple<ReopenRow, bool>> Builds()
{
    std::vector<std::tuple<ReopenRow, bool>> cases;
    for (const ReopenRow& row : kRows) {
        if (!row.engineerOnly)
            cases.emplace_back(row, false);
        cases.emplace_back(row, true);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Windows, ReopenedWindow, ::testing::ValuesIn(Builds()), RowName);

// The keying windows: opened from the menu, their unit read and keyed by F5, closed while the
// unit transmits (it is switched off), opened again from the menu: F5 keys the unit again.
struct KeyedRow {
    const char* name;
    const char* item;
    CommandWindowFrame& (*window)();
};

void PrintTo(const KeyedRow& row, std::ostream* os)
{
    *os << row.name;
}

class ReopenedKeyer : public MainWindowFixture, public ::testing::WithParamInterface<KeyedRow> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        const ModemParmImage image = LoadLabUnit();
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
    }
    void TearDown() override { StopMainWindow(); }

    // Opened from its menu (its timers detached: the test gives their ticks), its unit read;
    // F5 pressed where it has the focus keys the unit.
    ::testing::AssertionResult OpenAndKey(CommandWindowFrame& w)
    {
        Trigger(GetParam().item);
        if (!w.loaded)
            return ::testing::AssertionFailure() << "not opened";
        DetachTimers(w);
        if (!RunParameterRead() || !Pump([&] { return w.parmsTaken && w.stepState == CommandWindowFrame::StateIdle; }))
            return ::testing::AssertionFailure() << "unit not read, step " << w.stepState;
        const std::size_t before = sim.Commands().size();
        PressKey(w, Qt::Key_F5);
        if (!Pump([&] { return sim.Keyed() && w.stepState == CommandWindowFrame::StateIdle; }))
            return ::testing::AssertionFailure() << "not keyed, step " << w.stepState;
        for (std::size_t i = before; i < sim.Commands().size(); ++i)
            if (sim.Commands()[i].rfind("TXON", 0) == 0)
                return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no TXON";
    }
};

TEST_P(ReopenedKeyer, KeysAgainAtF5AfterAKeyedClose)
{
    CommandWindowFrame& w = GetParam().window();
    ASSERT_TRUE(OpenAndKey(w));
    ASSERT_NE(w.SubWindow(), nullptr);
    w.SubWindow()->close(); // its close box while the unit transmits
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
    EXPECT_FALSE(sim.Keyed());

    EXPECT_TRUE(OpenAndKey(w));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ReopenedKeyer,
    ::testing::Values(KeyedRow{"UserTest", "menuUtilsUserTest",
                               []() -> CommandWindowFrame& { return GlobalWindow<formUserTest>(); }},
                      KeyedRow{"EngineerTest", "menuEngTest",
                               []() -> CommandWindowFrame& { return GlobalWindow<formEngTest>(); }}),
    [](const ::testing::TestParamInfo<KeyedRow>& info) { return std::string(info.param.name); });

// A test console or User Test closed with its Close key ends its test first: the unit is reset
// and the window stays until the unit's restart. Its menu item chosen meanwhile brings it to the
// front, and once the close is over the window opens again, as the operator asked, and reads the
// unit: the first press is enough, however soon after the close.
struct ClosingRow {
    const char* name;
    const char* item;
    bool engineer;
    CommandWindowFrame& (*window)();
};

void PrintTo(const ClosingRow& row, std::ostream* os)
{
    *os << row.name;
}

class ReopenedWhileClosing : public MainWindowFixture, public ::testing::WithParamInterface<ClosingRow> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(GetParam().engineer));
        const ModemParmImage image = LoadLabUnit();
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
    }
    void TearDown() override
    {
        sim.SetResetAnswers(true, true);
        StopMainWindow();
    }

    // Opened from its menu (its timers detached: the test gives their ticks), its unit read.
    ::testing::AssertionResult OpenAndRead(CommandWindowFrame& w)
    {
        Trigger(GetParam().item);
        if (!w.loaded)
            return ::testing::AssertionFailure() << "not opened";
        DetachTimers(w);
        if (!RunParameterRead() || !Pump([&] { return w.parmsTaken && w.stepState == 0; }))
            return ::testing::AssertionFailure() << "unit not read, step " << w.stepState;
        return ::testing::AssertionSuccess();
    }
};

TEST_P(ReopenedWhileClosing, ItsMenuItemChosenWhileItClosesOpensItAgain)
{
    CommandWindowFrame& w = GetParam().window();
    ASSERT_TRUE(OpenAndRead(w));
    const std::uint64_t firstLoad = w.LoadSerial();

    // Close: the unit is reset, and its restart is what the close waits for.
    sim.SetResetAnswers(false, false);
    const std::size_t beforeClose = sim.Commands().size();
    ASSERT_TRUE(PressAccessKey(w, Qt::Key_C));
    ASSERT_TRUE(Pump([&] {
        const auto sent = CommandsFrom(beforeClose);
        return std::any_of(sent.begin(), sent.end(),
                           [](const std::string& c) { return c.find("STATIONRESET") != std::string::npos; });
    })) << "no reset at the close";
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    ASSERT_TRUE(w.loaded);
    ASSERT_TRUE(w.Closing());

    // The operator chooses the window again while the close is under way.
    Trigger(GetParam().item);
    EXPECT_TRUE(w.loaded);
    EXPECT_EQ(w.LoadSerial(), firstLoad);

    // The unit restarts: the close ends, and the window opens again and reads the unit.
    const std::size_t beforeRestart = sim.Commands().size();
    sim.SetResetAnswers(true, true);
    sim.SendRestart();
    ASSERT_TRUE(Pump([&] { return w.LoadSerial() > firstLoad; })) << "the window did not open again";
    EXPECT_TRUE(w.loaded);
    EXPECT_FALSE(w.Closing());
    DetachTimers(w);
    ASSERT_TRUE(RunParameterRead());
    EXPECT_TRUE(Pump([&] { return w.parmsTaken && w.stepState == 0; })) << "step " << w.stepState;
    EXPECT_GT(sim.Commands().size(), beforeRestart) << "the unit was not read again";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ReopenedWhileClosing,
    ::testing::Values(
        ClosingRow{"UserTestNormal", "menuUtilsUserTest", false,
                   []() -> CommandWindowFrame& { return GlobalWindow<formUserTest>(); }},
        ClosingRow{"UserTestEngineer", "menuUtilsUserTest", true,
                   []() -> CommandWindowFrame& { return GlobalWindow<formUserTest>(); }},
        ClosingRow{"EngineerTest", "menuEngTest", true,
                   []() -> CommandWindowFrame& { return GlobalWindow<formEngTest>(); }},
        ClosingRow{"ProductionTest", "menuTestSelect", true,
                   []() -> CommandWindowFrame& { return GlobalWindow<formProdTest>(); }}),
    [](const ::testing::TestParamInfo<ClosingRow>& info) { return std::string(info.param.name); });

} // namespace
