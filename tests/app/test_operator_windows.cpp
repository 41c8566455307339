// The tool windows as the operator reaches them: through the real main window's menu items,
// with the real read-current-parameters window and the simulated modem on a pseudo-terminal.
// Nothing here replaces the read service: the reads run by themselves, started by the windows'
// own activations and the service's auto-start timer.
#include "app/mdimain.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "linktests/ui/formlinktst.h"
#include "linktests/ui/formpingtest.h"
#include "linktests/pingtestengine.h"
#include "modem/ui/formprogcommentid.h"
#include "main_window_fixture.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class OperatorWindows : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        image.Dev0.OriginAddress = 7;
        LoadSim(image);
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 16)); // 2.10 keeps sixteen channels
        sim.SetSplitReply("DECK00NOVPARD", 3);                // longer than one frame holds
        sim.SetShortId(7);
        sim.SetReply("", "007:LUMENWAVE v2.10.05 Zoruvur-MX BCD \"Field unit 7\"");
    }
    void TearDown() override { StopMainWindow(); }

    // Every loaded tool window shows its frame and its controls.
    static void ExpectLoadedWindowsWhole(const char* item)
    {
        int loadedWindows = 0;
        for (ToolWindow* window : ToolWindow::AllWindows()) {
            if (!window->loaded || window->SubWindow() == nullptr)
                continue;
            ++loadedWindows;
            SCOPED_TRACE(window->objectName().toStdString());
            EXPECT_TRUE(window->SubWindow()->isVisible()) << item;
            EXPECT_TRUE(window->isVisible()) << item;
            int visibleControls = 0;
            for (QWidget* control : window->findChildren<QWidget*>())
                visibleControls += control->isVisible() ? 1 : 0;
            EXPECT_GT(visibleControls, 0) << item;
        }
        EXPECT_GT(loadedWindows, 0) << item;
    }

};

TEST_F(OperatorWindows, EveryToolWindowOpensWholeTheSecondTime)
{
    const char* items[] = {
        "menuEditSetup", "menuEditVersion", "menuEditListInfo", "menuEditZoruvurReset",
        "menuEditProgCommentID", "menuEditReadParms", "menuEditProgram",
        "menuUtilsPort", "menuUtilsPortStats", "menuUtilsLinkTst", "menuUtilsOffLineDiags",
        "menuUtilsOnLineDiags", "menuUtilsDiagFilter", "menuUtilsUserTest",
        "menuUtilsPacketTest", "menuUtilsArrayTest", "menuUtilsPingTest", "menuUtilsTextPrimary",
        "menuUtilsHexPrimary", "menuUtilsDbmConv", "menuEngTest", "menuEngTempComp",
        "menuEngReadMem", "menuEngGetCurrent", "menuEngDiagTest", "menuEngPortTest",
        "menuEngMicroScada",
    };
    for (const char* item : items) {
        SCOPED_TRACE(item);
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_NO_FATAL_FAILURE(Trigger(item));
            ExpectLoadedWindowsWhole(item);
            ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
            QApplication::processEvents();
        }
    }
}

TEST_F(OperatorWindows, CommentWindowFillsFromTheModemByItself)
{
    ASSERT_NO_FATAL_FAILURE(Trigger("menuEditProgCommentID"));
    formProgCommentID& window = GlobalWindow<formProgCommentID>();
    ASSERT_TRUE(window.loaded);
    // The read window comes up in front and reads; afterwards the comment window has the
    // focus back and shows what the modem holds.
    ASSERT_TRUE(Pump([&] { return window.textComment->text() == "Field unit 7"; }, 15000));
    EXPECT_EQ(window.textShortID->Text(), "7");
    EXPECT_FALSE(window.textSerNum->text().isEmpty());
    EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().loaded);
    EXPECT_TRUE(Pump([&] { return window.IsActiveChild(); }));
    const auto& commands = sim.Commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], "");
    EXPECT_NE(std::find(commands.begin(), commands.end(), "LIST"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "DEV00NOVPARD"), commands.end());
    EXPECT_TRUE(boxes.Boxes().empty());

    // F9 through the key path reads again.
    const std::size_t beforeF9 = sim.Commands().size();
    window.textComment->setFocus();
    QTest::keyClick(window.textComment, Qt::Key_F9);
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() > beforeF9 &&
                                  !GlobalWindow<formParmsGetCurrent>().loaded; }, 15000));
    EXPECT_EQ(sim.Commands()[beforeF9], "");
    EXPECT_EQ(window.textComment->text(), "Field unit 7");

    // Closed and opened again in the same run: whole, and it reads again.
    window.Unload();
    const std::size_t before = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(Trigger("menuEditProgCommentID"));
    ASSERT_TRUE(window.loaded);
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() > before &&
                                  !GlobalWindow<formParmsGetCurrent>().loaded; }, 15000));
    EXPECT_EQ(window.textShortID->Text(), "7");
}

// Write Production Parameters right after Read Production Parameters, with no data file
// loaded: the program's start-up defaults are no values the operator chose, and the unit keeps
// its own comment, CWID and device parameters, value by value.
TEST_F(OperatorWindows, ProductionWriteWithoutADataFileKeepsTheUnitsOwnValues)
{
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    ASSERT_FALSE(main->dataFileOpened);
    std::vector<std::pair<int, int>> before[3];
    for (int device = 0; device < 3; ++device)
        before[device] = sim.DeviceList(device);
    const std::string cwid = sim.ReplyTo("CWID");
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    for (const char* item : {"menuTestReadParms", "menuTestWriteParms"}) {
        SCOPED_TRACE(item);
        ASSERT_NO_FATAL_FAILURE(Trigger(item));
        ASSERT_TRUE(dialog.loaded);
        QTest::mouseClick(dialog.buttonOK, Qt::LeftButton);
        ASSERT_TRUE(Pump([&] { return !dialog.loaded; }, 30000));
    }
    EXPECT_EQ(sim.ResetsDone(), 1); // the write ran to its end
    for (const std::string& command : sim.Commands()) {
        EXPECT_NE(command.rfind("COMMENT:", 0), 0u) << command;
        EXPECT_NE(command.rfind("CWID ", 0), 0u) << command;
        EXPECT_NE(command.rfind("DEV0", 0) == 0 && command.find("NOVSET ") == 5, true) << command;
    }
    EXPECT_EQ(sim.ReplyTo("CWID"), cwid);
    for (int device = 0; device < 3; ++device)
        EXPECT_EQ(sim.DeviceList(device), before[device]) << "device " << device;
}

TEST_F(OperatorWindows, LinkTestShowsTheModemsOwnLocalId)
{
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsLinkTst"));
    formLinkTst& window = GlobalWindow<formLinkTst>();
    ASSERT_TRUE(window.loaded);
    ASSERT_TRUE(Pump([&] { return window.engine.testState != LinkTestState::ReadingParms &&
                                  !GlobalWindow<formParmsGetCurrent>().loaded; }, 15000));
    EXPECT_EQ(window.textLocalId->Text(), "7");
    EXPECT_EQ(window.engine.localParms.Identity.shortId, 7);
    EXPECT_TRUE(Pump([&] { return window.IsActiveChild(); }));
    EXPECT_NE(std::find(sim.Commands().begin(), sim.Commands().end(), "LIST"), sim.Commands().end());
}

TEST_F(OperatorWindows, ASecondReadRequestTellsTheFirstRequesterThenServesTheSecond)
{
    // The comment window's read is under way (the modem does not answer yet) ...
    sim.SetSilent(true);
    ASSERT_NO_FATAL_FAILURE(Trigger("menuEditProgCommentID"));
    formProgCommentID& comment = GlobalWindow<formProgCommentID>();
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return service.loaded && service.state() != 0; }, 5000));
    ASSERT_EQ(comment.rule.cmdStep, formProgCommentID::StepReading);

    // ... when the link test asks for its own: the comment window is told its read ended
    // without parameters, and the link test gets the modem's set.
    sim.SetSilent(false);
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsLinkTst"));
    formLinkTst& linkTest = GlobalWindow<formLinkTst>();
    EXPECT_EQ(comment.rule.cmdStep, formProgCommentID::StepIdle);
    const bool done = Pump([&] { return linkTest.engine.testState != LinkTestState::ReadingParms &&
                                        !service.loaded; }, 15000);
    if (!done) {
        QMdiSubWindow* current = main->mdiArea()->currentSubWindow();
        std::string trace = "current=" + (current ? current->objectName().toStdString() : std::string("none")) +
                            " state=" + std::to_string(service.state()) + " loaded=" + std::to_string(service.loaded) +
                            " hidden=" + std::to_string(service.SubWindow() ? service.SubWindow()->isHidden() : -1) + " cmds:";
        for (const auto& c : sim.Commands()) trace += "[" + c + "]";
        for (const auto& b : boxes.Boxes()) trace += " BOX " + b.text;
        FAIL() << trace;
    }
    EXPECT_EQ(linkTest.engine.localParms.Identity.shortId, 7);
    // The focus goes back to the window that asked last.
    EXPECT_TRUE(Pump([&] { return linkTest.IsActiveChild(); }));
}

TEST_F(OperatorWindows, PingActivationKeepsAnOutstandingBlocksTimeOut)
{
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsPingTest"));
    formPingTest& ping = GlobalWindow<formPingTest>();
    ASSERT_TRUE(ping.loaded);
    // A block is outstanding: its reply time-out runs with the test's own interval.
    ping.engine.timerResponse.stop();
    ping.engine.timerResponse.setInterval(9000);
    ping.engine.timerResponse.start();
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsDbmConv"));
    ping.SetFocusToWindow();
    QApplication::processEvents();
    ASSERT_TRUE(ping.IsActiveChild());
    EXPECT_TRUE(ping.engine.timerResponse.isActive());
    EXPECT_EQ(ping.engine.timerResponse.interval(), 9000);

    // With the timer stopped, activation sets the interval as before.
    ping.engine.timerResponse.stop();
    GlobalWindow<formPingTest>().Form_Activate();
    EXPECT_EQ(ping.engine.timerResponse.interval(), 4000);
}

} // namespace
