// The erase job's endings by the operator's close, on a line whose driver holds what was
// written until the link has seen its queue empty or the event loop has turned: the bootloader
// (the simulated one, fed with what leaves the queue) hears the run command only if it leaves at
// the bootloader's settings, before the line is changed or closed. A modem that stays in its
// bootloader is reported.
#include "app/appstate.h"
#include "firmware/bootloader.h"
#include "firmware/ui/formprogflash.h"
#include "firmware/ui/progflashcommands.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "link/classcomm.h"

#include "fake_main_window.h"
#include "fake_serial.h"
#include "scripted_responder.h"
#include "sim_bootloader.h"

#include <QApplication>
#include <QMdiArea>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kNoRestart =
    "Modem did NOT Respond with Restart.\r\nMake sure Serial Cable is Connected to Correct Port.";
constexpr const char* kEraseComplete = "Erasing Parameters Complete.";

enum class CloseAt {
    BeforeEraseCommand, // the statistics are in: "EnVR" not sent yet
    AfterEraseCommand,  // "EnVR" sent; the bootloader's answer comes after the close
};

struct HeldQueueCase {
    const char* name;
    CloseAt at;
    bool deafToRun;                // the modem does not take its run command (stays in its bootloader)
    std::vector<std::string> shown; // the boxes, in order
};

void PrintTo(const HeldQueueCase& c, std::ostream* out)
{
    *out << c.name;
}

class EraseCloseOnHeldQueue : public ::testing::TestWithParam<HeldQueueCase> {
protected:
    void SetUp() override
    {
        EngineerMode = false;
        ProductionMode = false;
        DebugMode = false;
        ToolWindow::SetMdiArea(&area);
        area.resize(800, 600);
        area.show();
        auto fake = std::make_unique<FakeSerialControl>();
        port = fake.get();
        port->SetDsr(true); // the modem is on
        port->SetOnLeave([this](const std::string& bytes, const std::string& settings) { Line(bytes, settings); });
        ComGen::PrimaryComm().InitCommCtrl(std::move(fake), 0, 1, nullptr);
    }

    void TearDown() override
    {
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        ToolWindows::DestroyAll();
        ComGen::ReleaseCommObjects();
        ToolWindow::SetMdiArea(nullptr);
    }

    static formProgFlash& Window() { return ProgFlashCommands::ProgFlashWindow(); }
    static FlashJobState State() { return Window().jobState(); }

    // What left the queue reaches the bootloader when it left at the bootloader's settings;
    // its answer comes back on a later turn of the event loop.
    void Line(const std::string& bytes, const std::string& settings)
    {
        heard.push_back(bytes + " at " + settings);
        if (settings != "38400,n,8,1" || (deaf && bytes.find('R') != std::string::npos))
            return;
        const std::string reply = core.Receive(bytes);
        if (!reply.empty())
            replies.push_back(reply);
    }

    // The driver has carried what it held by the next turn of the event loop; the bootloader's
    // answers so far reach the link, and the link's ticks pass them on.
    void Deliver()
    {
        for (int round = 0; round < 3; ++round) {
            if (holding) {
                port->HoldOutput(false);
                port->HoldOutput(true);
            }
            QApplication::processEvents();
            for (const std::string& reply : std::exchange(replies, {}))
                if (port->IsOpen())
                    port->Receive(reply);
            ComGen::PrimaryComm().timerCtrl_Timer();
            ComGen::PrimaryComm().timerCtrl_Timer();
            ComGen::PrimaryComm().timerCtrl_Timer();
        }
    }

    ScriptedResponder boxes; // first: outlives everything that may show a box
    FakeMainWindow mainWindow;
    QMdiArea area;
    FakeSerialControl* port = nullptr;
    SimBootloaderCore core;
    std::vector<std::string> replies;
    std::vector<std::string> heard;
    bool deaf = false;
    bool holding = false; // the driver holds what is written until the next turn of the event loop
};

TEST_P(EraseCloseOnHeldQueue, RunCommandLeavesBeforeTheLineChangesAndAMissedRestartIsTold)
{
    const HeldQueueCase& c = GetParam();
    ProgFlashCommands::Run(ProgFlashCommand::EraseParameters);
    ASSERT_TRUE(Window().loaded);
    QObject::disconnect(Window().timerResponse, &QTimer::timeout, nullptr, nullptr);
    Window().buttonOK_Click();
    ASSERT_EQ(State(), FlashJobState::WaitPowerOff);
    bool off = false;
    Window().RxDsrChange(off);
    core.PowerOn();
    bool on = true;
    Window().RxDsrChange(on);
    ASSERT_EQ(State(), FlashJobState::BootRequest);
    Window().timerResponse_Timer(); // "BOOT-ME!"
    Deliver();
    ASSERT_EQ(State(), FlashJobState::StatsRequest);
    Window().timerResponse_Timer(); // "I"
    Deliver();
    ASSERT_EQ(State(), FlashJobState::ErasePending);

    if (c.at == CloseAt::AfterEraseCommand) {
        Window().timerResponse_Timer(); // "EnVR"; its answer is held back until after the close
        ASSERT_EQ(State(), FlashJobState::AwaitEraseReply);
        ASSERT_TRUE(core.ParametersErased());
    }
    // From here the driver holds what is written for three looks at its queue.
    deaf = c.deafToRun;
    holding = true;
    port->HoldOutput(true);
    port->SetDriverQueueCounts({1, 1, 1});
    Window().Unload(ToolWindow::UnloadMode::ControlMenu); // the operator's close
    for (int i = 0; i < 5 && Window().loaded; ++i)
        Deliver();
    if (c.deafToRun) {
        // No restart frame: the response timer's ticks run out.
        ASSERT_EQ(State(), FlashJobState::AwaitRestart);
        for (int tick = 0; tick <= formProgFlash::RestartTickLimit && Window().loaded; ++tick)
            Window().timerResponse_Timer();
    }

    EXPECT_FALSE(Window().loaded) << "state " << static_cast<int>(State());
    EXPECT_EQ(port->ChangesUnderOutput(), std::vector<std::string>{});
    EXPECT_EQ(port->LostOutput(), "");
    std::vector<std::string> shown;
    for (const auto& box : boxes.Boxes())
        shown.push_back(box.text);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(core.ParametersErased(), c.at == CloseAt::AfterEraseCommand);
    // The run command left at the bootloader's settings, once.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "R at 38400,n,8,1"), 1) << ::testing::PrintToString(heard);
    EXPECT_EQ(core.CurrentMode(), c.deafToRun ? SimBootloaderCore::Mode::Command
                                              : SimBootloaderCore::Mode::Application);
}

INSTANTIATE_TEST_SUITE_P(
    Closes, EraseCloseOnHeldQueue,
    ::testing::Values(
        HeldQueueCase{"BeforeTheEraseCommand", CloseAt::BeforeEraseCommand, false, {}},
        HeldQueueCase{"BeforeTheEraseCommandModemStaysInItsBootloader", CloseAt::BeforeEraseCommand, true,
                      {kNoRestart}},
        HeldQueueCase{"AfterTheEraseCommand", CloseAt::AfterEraseCommand, false, {kEraseComplete}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
