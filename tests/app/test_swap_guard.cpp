// Utilities > Swap Comm Ports through the real main window, with a simulated modem on the
// Primary link's pseudo-terminal (unit A) and another on the Secondary link's (unit B): what a
// window holds over its link decides whether the swap is made. A command on the line holds it,
// and so does a transmitter a window keyed until its unit is unkeyed (by the window itself, by
// a console that ends its test, or by the unit's own restart); a window that only waits for its unit to come back on the
// line, or for its next activation to resend a command, holds nothing.
#include "main_window_fixture.h"

#include "calibration/ui/formmicroscada.h"
#include "calibration/ui/formprogpwr.h"
#include "calibration/ui/formprogsn.h"
#include "diagnostics/ui/formoffline.h"
#include "diagnostics/ui/formonline.h"
#include "link/swapports.h"
#include "platform/profile.h"
#include "linktests/ui/formlinktst.h"
#include "modem/ui/formlistrequest.h"
#include "modem/ui/formverreqst.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodtest.h"
#include "tuning/ui/formusertest.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

class SwapGuard : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        ASSERT_TRUE(secondPty.Ok());
        ASSERT_TRUE(secondPty.PublishAsPort(ini, 2));
        ComGen::SecondaryComm().dtrEnabled = true;
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        image.Dev0.OriginAddress = 7;
        LoadSim(image);
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 16)); // 2.10 keeps sixteen channels
        sim.SetSplitReply("DECK00NOVPARD", 3);                // longer than one frame holds
        sim.SetShortId(7);
        sim.SetReply("", "007:LUMENWAVE v2.10.05 Zoruvur-MX BCD \"Unit A\"");
        secondSim.SetReply("", "009:LUMENWAVE v2.10.05 Zoruvur-MX BCD \"Unit B\"");
    }

    void TearDown() override
    {
        StopMainWindow();
        Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
    }

    static std::string Refusal() { return ComGen::SwapRefusal(ComGen::PrimaryComm(), ComGen::SecondaryComm()); }

    static bool SawHead(const SimModem& modem, const std::string& head)
    {
        const auto& commands = modem.Commands();
        return std::any_of(commands.begin(), commands.end(),
                           [&head](const std::string& c) { return c.rfind(head, 0) == 0; });
    }

    // The operator brings another window forward: the one under test goes to the background.
    void SendToBackground(ToolWindow& window)
    {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsDbmConv"));
        ASSERT_FALSE(window.IsActiveChild());
    }

    // The DSR line of unit A's cable, as the link polls it.
    bool SetDsr(bool on)
    {
        Platform::SetLinelessDsr(pty.SlavePath(), on);
        return Pump([on] { return ComGen::PrimaryComm().GetDSR() == on; });
    }

    static void RunEventTurns()
    {
        for (int turn = 0; turn < 5; ++turn)
            QApplication::processEvents();
    }

    // Nothing holds the links: the operator's swap is made, with no box.
    void SwapIsMade()
    {
        EXPECT_EQ(Refusal(), "");
        ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsSwapPorts"));
        for (const auto& box : boxes.Boxes())
            ADD_FAILURE() << box.title << ": " << box.text;
        EXPECT_EQ(ComGen::PrimaryComm().portNumber, 2);
    }

    PtyPair secondPty;
    SimModem secondSim{secondPty};
};

// How the operator reaches a window that keys unit A's transmitter, how it keys, and what
// unkeys the unit again.
enum class KeyedFrom { Menu, ProductionConsoleF8 };
enum class KeyedBy { F5, OkButton };
enum class UnkeyedBy { CloseButton, ConsoleEndsTest, UnitRestarts };

struct KeyingWindow {
    const char* name;
    const char* menuItem;
    CommandWindowFrame& (*window)();
    KeyedFrom from;
    KeyedBy keyedBy;
    UnkeyedBy unkeyedBy;
};

void PrintTo(const KeyingWindow& row, std::ostream* out) { *out << row.name; }

class SwapWhileKeyed : public SwapGuard, public ::testing::WithParamInterface<KeyingWindow> {
protected:
    static bool Settled(CommandWindowFrame& window)
    {
        return window.parmsTaken && window.stepState == CommandWindowFrame::StateIdle &&
               !window.rule.CommandOutstanding() && !GlobalWindow<formParmsGetCurrent>().loaded;
    }

    // The production console in test mode (its frequencies applied), then its F8.
    void OpenFromProductionConsole()
    {
        formProdTest& console = GlobalWindow<formProdTest>();
        ASSERT_TRUE(console.loaded);
        ASSERT_TRUE(Pump([&] { return SawHead(sim, "TJDECK00SET 01:") && Settled(console); }, 20000));
        ASSERT_TRUE(console.IsActiveChild());
        PressKey(console, Qt::Key_F8);
    }
};

TEST_P(SwapWhileKeyed, IsRefusedUntilTheUnitIsUnkeyed)
{
    const KeyingWindow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Trigger(row.menuItem));
    if (row.from == KeyedFrom::ProductionConsoleF8) {
        ASSERT_NO_FATAL_FAILURE(OpenFromProductionConsole());
    }
    CommandWindowFrame& window = row.window();
    ASSERT_TRUE(window.loaded);
    // The test runs the window's poll itself.
    QObject::disconnect(window.timerDiagnostics, &QTimer::timeout, nullptr, nullptr);
    ASSERT_TRUE(Pump([&window] { return Settled(window); }, 20000));
    ASSERT_TRUE(window.IsActiveChild());

    if (row.keyedBy == KeyedBy::F5)
        PressKey(window, Qt::Key_F5);
    else
        QTest::mouseClick(GlobalWindow<formProgPwr>().buttonOK, Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && Settled(window); }));
    ASSERT_TRUE(window.transmitterKeyed);

    // Between the window's polls nothing waits for a reply, but unit A is keyed.
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsSwapPorts"));
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    const auto& refusal = boxes.Boxes().front();
    EXPECT_EQ(refusal.title, ComGen::SwapRefusedTitle);
    EXPECT_EQ(refusal.icon, Platform::MsgIcon::Exclamation);
    EXPECT_NE(refusal.text.find(std::string("\"") + window.CaptionText() + "\""), std::string::npos)
        << refusal.text;
    EXPECT_EQ(ComGen::PrimaryComm().portNumber, 1);
    EXPECT_EQ(main->PanelText(2), "Com1 / Com2");

    // Unit A still talks to its window.
    const std::size_t heardByA = sim.Commands().size();
    window.timerDiagnostics_Timer();
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() > heardByA && Settled(window); }));
    EXPECT_TRUE(sim.Keyed());

    switch (row.unkeyedBy) {
    case UnkeyedBy::CloseButton:
        // Close unkeys unit A as the window does.
        QTest::mouseClick(window.findChild<QPushButton*>("buttonClose"), Qt::LeftButton);
        ASSERT_TRUE(Pump([&] { return !window.loaded; }, 15000));
        break;
    case UnkeyedBy::ConsoleEndsTest: {
        // The console's close box, from the background: the console stops the keying and
        // resets unit A; the window that keyed stays open with what it measured.
        formProdTest& console = GlobalWindow<formProdTest>();
        ASSERT_FALSE(console.IsActiveChild());
        console.SubWindow()->close();
        ASSERT_TRUE(Pump([&] { return !console.loaded; }, 15000));
        EXPECT_EQ(sim.ResetsDone(), 1);
        ASSERT_TRUE(window.loaded);
        EXPECT_FALSE(window.transmitterKeyed);
        ASSERT_TRUE(Pump([&window] { return Settled(window); }, 15000));
        break;
    }
    case UnkeyedBy::UnitRestarts:
        // Unit A restarts on its own: a restart frame no window asked for. The window that
        // keyed stays open and keys nothing any more.
        sim.SendRestart();
        ASSERT_TRUE(Pump([&window] { return !window.transmitterKeyed; }, 15000));
        ASSERT_TRUE(window.loaded);
        ASSERT_TRUE(Pump([&window] { return Settled(window); }, 15000));
        break;
    }
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(secondSim.Commands().empty());
    EXPECT_EQ(Refusal(), "");
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsSwapPorts"));
    EXPECT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(ComGen::PrimaryComm().portNumber, 2);
    EXPECT_EQ(main->PanelText(2), "Com2 / Com1");
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SwapWhileKeyed,
    ::testing::Values(
        KeyingWindow{"EngineerTest", "menuEngTest",
                     []() -> CommandWindowFrame& { return GlobalWindow<formEngTest>(); },
                     KeyedFrom::Menu, KeyedBy::F5, UnkeyedBy::CloseButton},
        KeyingWindow{"UserTest", "menuUtilsUserTest",
                     []() -> CommandWindowFrame& { return GlobalWindow<formUserTest>(); },
                     KeyedFrom::Menu, KeyedBy::F5, UnkeyedBy::CloseButton},
        KeyingWindow{"CalibratePowerTable", "menuTestSelect",
                     []() -> CommandWindowFrame& { return GlobalWindow<formProgPwr>(); },
                     KeyedFrom::ProductionConsoleF8, KeyedBy::OkButton, UnkeyedBy::ConsoleEndsTest},
        KeyingWindow{"CalibratePowerTableUnitRestarts", "menuTestSelect",
                     []() -> CommandWindowFrame& { return GlobalWindow<formProgPwr>(); },
                     KeyedFrom::ProductionConsoleF8, KeyedBy::OkButton, UnkeyedBy::UnitRestarts}),
    [](const ::testing::TestParamInfo<KeyingWindow>& info) { return std::string(info.param.name); });

// A window that reads its unit when it is opened and follows the DSR line.
struct WaitingWindow {
    const char* name;
    const char* menuItem;
    ToolWindow& (*window)();
};

void PrintTo(const WaitingWindow& row, std::ostream* out) { *out << row.name; }

class SwapAfterDsrReturn : public SwapGuard, public ::testing::WithParamInterface<WaitingWindow> {};

TEST_P(SwapAfterDsrReturn, IsMadeWhileTheWindowWaitsInTheBackground)
{
    const WaitingWindow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Trigger(row.menuItem));
    ToolWindow& window = row.window();
    ASSERT_TRUE(window.loaded);
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return !service.loaded && window.IsActiveChild(); }, 20000));
    ASSERT_NO_FATAL_FAILURE(SendToBackground(window));
    ASSERT_TRUE(Pump([] { return Refusal().empty(); }));

    // The cable goes and comes back while another window is in front.
    ASSERT_TRUE(SetDsr(false));
    ASSERT_TRUE(SetDsr(true));
    RunEventTurns();

    ASSERT_NO_FATAL_FAILURE(SwapIsMade());
    EXPECT_TRUE(window.loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SwapAfterDsrReturn,
    ::testing::Values(
        WaitingWindow{"UserTest", "menuUtilsUserTest", []() -> ToolWindow& { return GlobalWindow<formUserTest>(); }},
        WaitingWindow{"EngineerTest", "menuEngTest", []() -> ToolWindow& { return GlobalWindow<formEngTest>(); }},
        WaitingWindow{"OnlineDiagnostics", "menuUtilsOnLineDiags",
                      []() -> ToolWindow& { return GlobalWindow<formOnLine>(); }},
        WaitingWindow{"OfflineDiagnostics", "menuUtilsOffLineDiags",
                      []() -> ToolWindow& { return GlobalWindow<formOffLine>(); }},
        WaitingWindow{"LinkTest", "menuUtilsLinkTst", []() -> ToolWindow& { return GlobalWindow<formLinkTst>(); }},
        WaitingWindow{"MicroScada", "menuEngMicroScada",
                      []() -> ToolWindow& { return GlobalWindow<formMicroScada>(); }},
        WaitingWindow{"SerialNumber", "menuTestProgSN",
                      []() -> ToolWindow& { return GlobalWindow<formProgSN>(); }}),
    [](const ::testing::TestParamInfo<WaitingWindow>& info) { return std::string(info.param.name); });

// A window whose command goes unanswered while it is in the background: the command holds the
// swap for its interval; then its resend waits for the window to come forward, and nothing of
// it is on the line. The operator's request, with the window's timers driven by the test.
struct BackgroundWindow {
    const char* name;
    const char* menuItem;
    ToolWindow& (*window)();
    // The window's timers, disconnected so that the test fires them.
    std::vector<QTimer*> (*timers)();
    // The window is ready for the operator's request.
    bool (*ready)();
    // The request, with the window in front.
    void (*request)();
    // A tick of the window's response timer.
    void (*responseTick)();
};

void PrintTo(const BackgroundWindow& row, std::ostream* out) { *out << row.name; }

class SwapWhileARequestWaitsInTheBackground : public SwapGuard,
                                              public ::testing::WithParamInterface<BackgroundWindow> {};

TEST_P(SwapWhileARequestWaitsInTheBackground, IsMadeOnceItsResendWaitsForTheWindow)
{
    const BackgroundWindow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Trigger(row.menuItem));
    ToolWindow& window = row.window();
    ASSERT_TRUE(window.loaded);
    for (QTimer* timer : row.timers())
        QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
    ASSERT_TRUE(Pump(row.ready, 20000));
    ASSERT_TRUE(window.IsActiveChild());
    const std::string caption = "\"" + window.CaptionText() + "\"";

    // The unit hears the request and does not answer.
    sim.SetSilent(true);
    const std::size_t before = sim.Commands().size();
    row.request();
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() > before; }));
    EXPECT_NE(Refusal().find(caption), std::string::npos) << Refusal();

    // In the background the command is on the line until its interval is over.
    ASSERT_NO_FATAL_FAILURE(SendToBackground(window));
    EXPECT_NE(Refusal().find(caption), std::string::npos) << Refusal();

    // The interval is over: the resend waits for the window, also once the unit answers again.
    row.responseTick();
    sim.SetSilent(false);
    RunEventTurns();
    row.responseTick();
    const std::size_t heardByA = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(SwapIsMade());
    ASSERT_TRUE(window.loaded);

    // Brought forward, the window goes on with the unit its link now leads to.
    window.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return window.IsActiveChild(); }));
    row.responseTick();
    EXPECT_TRUE(Pump([&] { return !secondSim.Commands().empty(); }));
    EXPECT_EQ(sim.Commands().size(), heardByA);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SwapWhileARequestWaitsInTheBackground,
    ::testing::Values(
        BackgroundWindow{
            "VersionRequest", "menuEditVersion", []() -> ToolWindow& { return GlobalWindow<formVerReqst>(); },
            [] {
                formVerReqst& w = GlobalWindow<formVerReqst>();
                return std::vector<QTimer*>{w.timerResponse, w.timerAutoStart};
            },
            [] { return GlobalWindow<formVerReqst>().loaded; },
            // The read the menu item starts by itself.
            [] { GlobalWindow<formVerReqst>().timerAutoStart_Timer(); },
            [] { GlobalWindow<formVerReqst>().timerResponse_Timer(); }},
        BackgroundWindow{
            "ListInformation", "menuEditListInfo", []() -> ToolWindow& { return GlobalWindow<formListRequest>(); },
            [] { return std::vector<QTimer*>{GlobalWindow<formListRequest>().timerResponse}; },
            [] { return GlobalWindow<formListRequest>().loaded; },
            [] { QTest::mouseClick(GlobalWindow<formListRequest>().buttonOK, Qt::LeftButton); },
            [] { GlobalWindow<formListRequest>().timerResponse_Timer(); }},
        BackgroundWindow{
            "EngineerTest", "menuEngTest", []() -> ToolWindow& { return GlobalWindow<formEngTest>(); },
            [] {
                formEngTest& w = GlobalWindow<formEngTest>();
                return std::vector<QTimer*>{w.timerResponse, w.timerDiagnostics};
            },
            [] {
                formEngTest& w = GlobalWindow<formEngTest>();
                return w.parmsTaken && w.stepState == CommandWindowFrame::StateIdle &&
                       !w.rule.CommandOutstanding() && !GlobalWindow<formParmsGetCurrent>().loaded;
            },
            // F6: "TXOFF".
            [] {
                formEngTest& w = GlobalWindow<formEngTest>();
                PressKey(w, Qt::Key_F6);
            },
            [] { GlobalWindow<formEngTest>().timerResponse_Timer(); }}),
    [](const ::testing::TestParamInfo<BackgroundWindow>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Swap Comm Ports onto a Com2 where no device is, with Calibrate Power Table open from the
// production console and polling its unit. While a box is open its event loop runs the
// windows' polls (as a modal box lets their timers fire). The port that cannot be opened is
// said in one box; however long the windows poll while it stays away, no box comes on top of
// it or after it and nothing leaves for either unit. Once a device is at Com2, the link opens
// it by itself and the window goes on polling the unit there.
TEST_F(SwapGuard, OntoAnAbsentPortTheFailureIsSaidOnceAndThePollWaitsForThePort)
{
    ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com2", Path("absent-com2"), ini));
    ASSERT_NO_FATAL_FAILURE(Trigger("menuTestSelect"));
    formProdTest& console = GlobalWindow<formProdTest>();
    ASSERT_TRUE(console.loaded);
    const auto settled = [](CommandWindowFrame& w) {
        return w.parmsTaken && w.stepState == CommandWindowFrame::StateIdle &&
               !w.rule.CommandOutstanding() && !GlobalWindow<formParmsGetCurrent>().loaded;
    };
    ASSERT_TRUE(Pump([&] { return SawHead(sim, "TJDECK00SET 01:") && settled(console); }, 20000));
    PressKey(console, Qt::Key_F8);
    formProgPwr& window = GlobalWindow<formProgPwr>();
    ASSERT_TRUE(Pump([&] { return window.loaded && settled(window) && window.IsActiveChild(); }, 20000));
    // The test runs the window's poll itself, as the event loop of an open box would.
    QObject::disconnect(window.timerDiagnostics, &QTimer::timeout, nullptr, nullptr);
    const std::size_t heardByA = sim.Commands().size();
    window.timerDiagnostics_Timer();
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() > heardByA && settled(window); }));

    classComm& primary = ComGen::PrimaryComm();
    const auto pollRounds = [&](int rounds) {
        for (int round = 0; round < rounds && window.loaded; ++round) {
            window.timerDiagnostics_Timer();
            if (window.timerResponse->isActive())
                window.timerResponse_Timer();
            for (int tick = 0; tick < 20; ++tick)
                primary.timerCtrl_Timer();
            RunEventTurns();
        }
    };
    int depth = 0;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box&) {
        if (depth >= 3)
            return;
        ++depth;
        pollRounds(4);
        --depth;
    });
    const std::size_t heardByABeforeSwap = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsSwapPorts"));
    ASSERT_EQ(primary.portNumber, 2);
    pollRounds(10);
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    for (const auto& box : boxes.Boxes())
        EXPECT_EQ(box.openBeneath, 0U) << box.text;
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("Could Not Open Com Port 2\r\n", 0), 0U) << boxes.Boxes()[0].text;
    EXPECT_EQ(boxes.CountBoxesContaining("Not Open!!"), 0U);
    EXPECT_FALSE(primary.GetCommPortOpen());
    EXPECT_EQ(sim.Commands().size(), heardByABeforeSwap);
    EXPECT_TRUE(secondSim.Commands().empty());
    ASSERT_TRUE(window.loaded);
    boxes.SetWhileOpen({});

    // A device comes up at Com2: the link's own ticks find it, and the window reads the unit
    // there and polls it.
    ModemParmImage image = DefaultImage();
    SetLabUnitIdentity(image.Identity, 10, 2.10);
    image.Dev0.OriginAddress = 9;
    SimModemImage::Load(secondSim, image);
    secondSim.SetReply("DECK00NOVPARD", DeckReply(image, 16));
    secondSim.SetSplitReply("DECK00NOVPARD", 3);
    secondSim.SetShortId(9);
    secondSim.SetReply("", "009:LUMENWAVE v2.10.05 Zoruvur-MX BCD \"Unit B\"");
    ASSERT_TRUE(secondPty.PublishAsPort(ini, 2));
    for (int tick = 0; tick < 20; ++tick)
        primary.timerCtrl_Timer();
    ASSERT_TRUE(primary.GetCommPortOpen());
    ASSERT_TRUE(Pump([&] {
        if (window.stepState == CommandWindowFrame::StateIdle)
            window.timerDiagnostics_Timer();
        return SawHead(secondSim, "GETRawFWPOWER");
    }, 20000)) << ::testing::PrintToString(secondSim.Commands());
    EXPECT_EQ(sim.Commands().size(), heardByABeforeSwap);
    EXPECT_EQ(boxes.Boxes().size(), 1U);
}

} // namespace
