// Utilities > Swap Comm Ports through the real main window, with a simulated modem on the
// Primary link's pseudo-terminal (unit A) and another on the Secondary link's (unit B): what a
// window holds over its link decides whether the swap is made. A transmitter a window keyed
// holds it until the window has unkeyed its unit; a window that only waits for its unit to
// come back on the line, or for its next activation, holds nothing.
#include "main_window_fixture.h"

#include "calibration/ui/formmicroscada.h"
#include "calibration/ui/formprogsn.h"
#include "diagnostics/ui/formoffline.h"
#include "diagnostics/ui/formonline.h"
#include "link/swapports.h"
#include "linktests/ui/formlinktst.h"
#include "prodtest/ui/formengtest.h"
#include "tuning/ui/formusertest.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <ostream>
#include <string>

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

    PtyPair secondPty;
    SimModem secondSim{secondPty};
};

// A window that keys unit A's transmitter with F5, and ends with its Close button.
struct KeyingWindow {
    const char* name;
    const char* menuItem;
    CommandWindowFrame& (*window)();
    QPushButton* (*closeButton)();
};

void PrintTo(const KeyingWindow& row, std::ostream* out) { *out << row.name; }

class SwapWhileKeyed : public SwapGuard, public ::testing::WithParamInterface<KeyingWindow> {};

TEST_P(SwapWhileKeyed, IsRefusedUntilTheWindowHasUnkeyedItsUnit)
{
    const KeyingWindow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Trigger(row.menuItem));
    CommandWindowFrame& window = row.window();
    ASSERT_TRUE(window.loaded);
    const auto settled = [&window] {
        return window.parmsTaken && window.stepState == CommandWindowFrame::StateIdle &&
               !window.rule.CommandOutstanding() && !GlobalWindow<formParmsGetCurrent>().loaded;
    };
    ASSERT_TRUE(Pump(settled, 20000));
    ASSERT_TRUE(window.IsActiveChild());

    QWidget* focus = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    QTest::keyClick(focus, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && settled(); }));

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
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() > heardByA && settled(); }));
    EXPECT_TRUE(sim.Keyed());

    // Close unkeys unit A as the window does, then the swap is made.
    QTest::mouseClick(row.closeButton(), Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return !window.loaded; }, 15000));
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
                     [] { return GlobalWindow<formEngTest>().buttonClose; }},
        KeyingWindow{"UserTest", "menuUtilsUserTest",
                     []() -> CommandWindowFrame& { return GlobalWindow<formUserTest>(); },
                     [] { return GlobalWindow<formUserTest>().buttonClose; }}),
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
    for (int turn = 0; turn < 5; ++turn)
        QApplication::processEvents();

    EXPECT_EQ(Refusal(), "");
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsSwapPorts"));
    for (const auto& box : boxes.Boxes())
        ADD_FAILURE() << box.title << ": " << box.text; // none: the swap is made
    EXPECT_EQ(ComGen::PrimaryComm().portNumber, 2);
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

} // namespace
