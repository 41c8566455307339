// The tool windows as the operator reaches them: through the real main window's menu items,
// with the real read-current-parameters window and the simulated modem on a pseudo-terminal.
// Nothing here replaces the read service: the reads run by themselves, started by the windows'
// own activations and the service's auto-start timer.
#include "app/mdimain.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "linktests/ui/formlinktst.h"
#include "linktests/ui/formpackettst.h"
#include "linktests/ui/formpingtest.h"
#include "linktests/ui/formtstarray.h"
#include "linktests/ui/linktestwindows.h"
#include "linktests/pingtestengine.h"
#include "modem/ui/formprogcommentid.h"
#include "main_window_fixture.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "params/parmfile.h"
#include "platform/clock.h"
#include "platform/serialcontrol.h"
#include "virtual_timers.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// What a test's text waits for on the modem's cable: the carrier to drop (a busy channel, its
// carrier detect on) or CTS after RTS was raised (a cable without CTS).
enum class WaitsFor { Carrier, Cts };

// The line held so on the simulated modem's cable for as long as the object lives.
class LineFault {
public:
    LineFault(std::string device, WaitsFor what) : device_(std::move(device))
    {
        if (what == WaitsFor::Carrier)
            Platform::SetLinelessCarrier(device_, true);
        else
            Platform::SetLinelessCts(device_, false);
    }
    ~LineFault() { Clear(); }
    // The line as the device has it again: the carrier drops, CTS follows RTS.
    void Clear() const
    {
        Platform::SetLinelessCarrier(device_, std::nullopt);
        Platform::SetLinelessCts(device_, std::nullopt);
    }
    LineFault(const LineFault&) = delete;
    LineFault& operator=(const LineFault&) = delete;

private:
    std::string device_;
};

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

// ---- Write Production Parameters ------------------------------------------------------------

// Where the program's set comes from before Read Production and Write Production Parameters.
enum class ProductionSet {
    StartUp,   // no file: the program's start-up defaults
    SetupFile, // File > Open Zoruvur Data File, a setup file with a comment and a TX time-out
    DataFile,  // File > Open Data File, a whole set of its own
};

class ProductionWrite : public OperatorWindows, public ::testing::WithParamInterface<ProductionSet> {
protected:
    // Runs a job from its menu item and the dialog's OK button to the dialog's end.
    void RunMenuJob(const char* item)
    {
        SCOPED_TRACE(item);
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        ASSERT_NO_FATAL_FAILURE(Trigger(item));
        ASSERT_TRUE(dialog.loaded);
        QTest::mouseClick(dialog.buttonOK, Qt::LeftButton);
        ASSERT_TRUE(Pump([&] { return !dialog.loaded; }, 30000));
    }

    // The set the unit on the cable holds now, as Edit > Read Parameters reads it.
    ModemParmImage ReadBack()
    {
        RunMenuJob("menuEditReadParms");
        return UserParms;
    }
};

// The unit keeps its own tuning (radio section and channels), comment, CWID and device
// parameters, value by value, wherever the program's set holds only start-up values; whatever
// a file gave is written.
TEST_P(ProductionWrite, WritesWhatAFileGaveAndLeavesTheUnitItsOwnElsewhere)
{
    const ProductionSet source = GetParam();
    // A tuned unit: none of its adjusts and channel settings is a factory default.
    ModemParmImage unit = DefaultImage();
    SetLabUnitIdentity(unit.Identity, 21, 221); // a firmware with sixteen channels
    unit.Dev0.OriginAddress = 7;
    unit.Dev0.ExternalIo = 5;
    unit.Tune.RssiCalAdj = static_cast<std::int16_t>(unit.Tune.RssiCalAdj + 3);
    unit.Tune.FrontAdj = {101, 102, 103};
    unit.Tune.ModAdj = {111, 112, 113};
    unit.Tune.PwrAdj = {121, 122, 123};
    unit.Tune.RxMod8 = {31, 32, 33};
    unit.Tune.TxMod5 = {41, 42, 43};
    for (ChannelFreqEntry& c : unit.Freq) {
        c.GainAdj = c.GainSet = 140;
        c.DevAdj = c.DevSet = 80;
    }
    unit.Freq[1].RxFreq += 250000;
    unit.Freq[1].TxFreq += 500000;
    LoadSim(unit);
    sim.SetReply("DECK00NOVPARD", DeckReply(unit, 16));
    sim.SetSplitReply("DECK00NOVPARD", 3);
    sim.SetReply("", "007:LUMENWAVE v2.21 Zoruvur-MX BCD \"Field unit 7\"");
    sim.SetReply("LIST", "001: V2.21 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    const std::string deckBefore = sim.ReplyTo("DECK00NOVPARD");
    std::vector<std::pair<int, int>> listsBefore[3];
    for (int device = 0; device < 3; ++device)
        listsBefore[device] = sim.DeviceList(device);
    const std::string cwid = sim.ReplyTo("CWID");
    const std::string comment = sim.Comment();

    ASSERT_FALSE(main->dataFileOpened);
    // The data file's set: the unit's with a comment, a TX time-out and tuning of its own.
    ModemParmImage fileSet = unit;
    fileSet.Identity.comment = "From the file";
    fileSet.Cwid.interval = 30; // the unit's CWID
    fileSet.Cwid.idText = "LAB3";
    fileSet.Dev0.TxTimeout = 45;
    fileSet.Tune.FrontAdj = {201, 202, 203};
    fileSet.Freq[0].GainAdj = fileSet.Freq[0].GainSet = 170;
    const std::string file = Path(source == ProductionSet::DataFile ? "production.dat" : "production.cvr");
    switch (source) {
    case ProductionSet::StartUp:
        break;
    case ProductionSet::SetupFile:
        ASSERT_TRUE(General::WriteIni(file, "Default Section", "COMMENT", "From the file"));
        ASSERT_TRUE(General::WriteIni(file, "Default Section", "Dev 0 Max Tx On Time", "45"));
        ASSERT_TRUE(General::WriteIni(file, "Default Section", "Dev 0 Rx Tp Connector", "-1"));
        boxes.AnswerFile(file);
        ASSERT_NO_FATAL_FAILURE(Trigger("menuFileOpenZoruvur"));
        break;
    case ProductionSet::DataFile:
        ASSERT_TRUE(DidararIVSpecial::SaveParmFile(file, fileSet));
        boxes.AnswerFile(file);
        ASSERT_NO_FATAL_FAILURE(Trigger("menuFileOpen"));
        ASSERT_TRUE(main->dataFileOpened);
        break;
    }

    for (const char* item : {"menuTestReadParms", "menuTestWriteParms"})
        ASSERT_NO_FATAL_FAILURE(RunMenuJob(item));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    EXPECT_EQ(sim.ResetsDone(), 1); // the write ran to its end
    const bool fromFile = source != ProductionSet::StartUp;
    EXPECT_EQ(sim.Comment(), fromFile ? "From the file" : comment);
    EXPECT_EQ(sim.ReplyTo("CWID"), cwid);
    // The device lists: the file's TX time-out, everything else the unit's own.
    std::vector<std::pair<int, int>> expected[3] = {listsBefore[0], listsBefore[1], listsBefore[2]};
    if (fromFile)
        for (auto& [number, value] : expected[0])
            if (number == 31)
                value = 45;
    for (int device = 0; device < 3; ++device)
        EXPECT_EQ(sim.DeviceList(device), expected[device]) << "device " << device;

    // The radio deck: the unit's own radio section and sixteen channels, byte by byte, unless
    // a data file gave others.
    const auto deckWrites = std::count_if(sim.Commands().begin(), sim.Commands().end(), [](const std::string& c) {
        return c.rfind("DECK00NOVSET ", 0) == 0;
    });
    if (source != ProductionSet::DataFile) {
        EXPECT_EQ(deckWrites, 0);
        EXPECT_EQ(sim.ReplyTo("DECK00NOVPARD"), deckBefore);
        return;
    }
    EXPECT_EQ(deckWrites, 17);
    const ModemParmImage held = ReadBack();
    EXPECT_EQ(held.Tune.FrontAdj, fileSet.Tune.FrontAdj);
    EXPECT_EQ(held.Tune.ModAdj, unit.Tune.ModAdj);
    EXPECT_EQ(held.Freq[0].GainAdj, 170);
    EXPECT_EQ(held.Freq[0].DevAdj, unit.Freq[0].DevAdj);
    EXPECT_EQ(held.Freq[1].RxFreq, unit.Freq[1].RxFreq);
}

std::string ProductionSetName(const ::testing::TestParamInfo<ProductionSet>& info)
{
    static const char* const names[] = {"NoFile", "SetupFile", "DataFile"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Sources, ProductionWrite,
                         ::testing::Values(ProductionSet::StartUp, ProductionSet::SetupFile,
                                           ProductionSet::DataFile),
                         ProductionSetName);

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

// Packet Test from the menu on a channel that is busy (the modem's carrier detect is on, and
// the link waits for it before sending): each packet's wait times out, and each time-out is
// said in one box while that box is open, the test sending on beneath it. Test time drives the
// link's polling tick and the test's timers; the wall clock decides nothing.
TEST_F(OperatorWindows, PacketTestOnABusyChannelSaysEachCarrierTimeOutOnce)
{
    const LineFault carrier(pty.SlavePath(), WaitsFor::Carrier);
    classComm& link = ComGen::PrimaryComm();
    link.ignoreDCD = false;
    ASSERT_TRUE(Pump([&] { return link.GetDCD(); }));

    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsPacketTest"));
    formPacketTst& window = LinkTestWindows::PacketTest();
    ASSERT_TRUE(window.loaded);
    ASSERT_TRUE(Pump([&] { return window.IsActiveChild(); }));

    Platform::TestClock clock(Platform::SecondsSinceMidnight());
    const Platform::ScopedClock useClock(clock);
    VirtualTimers time(clock, [&link] { link.timerCtrl_Timer(); });
    time.Drive({&window.engine.timerTestTx, &window.engine.timerResponse,
                &window.engine.timerTestRx, &window.engine.timerLED});
    QTest::mouseClick(window.optionHost, Qt::LeftButton);
    window.scrollPacketDelay->setValue(4);
    QTest::mouseClick(window.buttonStart, Qt::LeftButton);
    ASSERT_TRUE(window.engine.controls.running);
    EXPECT_GT(link.DcdWaitTicks(), 0); // the packet waits for the carrier to drop

    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.openBeneath == 0)
            time.RunFor(5000);
    });
    time.RunFor(20000);
    boxes.SetWhileOpen(nullptr);

    ASSERT_GE(boxes.Boxes().size(), 2U);
    for (const auto& box : boxes.Boxes()) {
        EXPECT_EQ(box.text, "DCD Timeout.  Can Not Transmit Data while Receiving Data (DCD is active).");
        EXPECT_EQ(box.openBeneath, 0U);
    }
    EXPECT_TRUE(window.engine.controls.running);
}

// Packet Test and Array Test from their menus, started on a busy channel or on a cable
// without CTS so that what they send waits for the line. Test time drives the link's polling
// tick and the test's timers.
enum class LineTest { Packet, Array };

struct WaitingTextRow {
    const char* name;
    LineTest test;
    WaitsFor line;
};

void PrintTo(const WaitingTextRow& row, std::ostream* os)
{
    *os << row.name;
}

class WaitingText : public OperatorWindows, public ::testing::WithParamInterface<WaitingTextRow> {
protected:
    void TearDown() override
    {
        time.reset();
        useClock.reset();
        clock.reset();
        OperatorWindows::TearDown();
    }

    // From here on test time drives the link's polling tick and the given timers.
    void UseTestTime(std::initializer_list<QTimer*> timers)
    {
        clock.emplace(Platform::SecondsSinceMidnight());
        useClock.emplace(*clock);
        time.emplace(*clock, [] { ComGen::PrimaryComm().timerCtrl_Timer(); });
        time->Drive(timers);
    }

    // The test window opened from its menu, in front, its first packet or array sent.
    void StartTest()
    {
        const WaitingTextRow& row = GetParam();
        classComm& link = ComGen::PrimaryComm();
        if (row.line == WaitsFor::Carrier) {
            link.ignoreDCD = false;
            ASSERT_TRUE(Pump([&] { return link.GetDCD(); }));
        } else {
            link.txModeValue = 2; // RTS keyed: the text waits for CTS
            // The link has seen CTS low, so the text is keyed at once and waits for CTS (not
            // for CTS to fall first, which a link that last saw CTS high would do).
            ASSERT_TRUE(Pump([&] { return !link.GetCTS(); }));
        }
        if (row.test == LineTest::Packet) {
            ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsPacketTest"));
            formPacketTst& window = LinkTestWindows::PacketTest();
            ASSERT_TRUE(window.loaded);
            ASSERT_TRUE(Pump([&] { return window.IsActiveChild(); }));
            PacketTestEngine& engine = window.engine;
            UseTestTime({&engine.timerTestTx, &engine.timerResponse, &engine.timerTestRx, &engine.timerLED});
            QTest::mouseClick(window.optionHost, Qt::LeftButton);
            window.scrollPacketDelay->setValue(4); // a packet a second, the reply awaited 2 s
            QTest::mouseClick(window.buttonStart, Qt::LeftButton);
            test = &window;
            stop = window.buttonPause;
            close = window.buttonClose;
            running = [&engine] { return engine.controls.running; };
            shown = [&window] { return window.labelHostPacketsTxed->text(); };
            stopShown = [&window] { return window.buttonPause->isEnabled(); };
        } else {
            ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsArrayTest"));
            formTstArray& window = LinkTestWindows::ArrayTest();
            ASSERT_TRUE(window.loaded);
            ASSERT_TRUE(Pump([&] { return window.IsActiveChild(); }));
            ArrayTestEngine& engine = window.engine;
            UseTestTime({&engine.timerTx, &engine.timerActive});
            window.scrollPacketDelay->setValue(0);
            QTest::mouseClick(window.buttonStart, Qt::LeftButton);
            test = &window;
            stop = window.buttonStop;
            close = window.buttonClose;
            running = [&engine] { return engine.running; };
            shown = [&window] { return window.labelPacketsTxed->text(); };
            stopShown = [&window] { return window.buttonStop->isEnabled(); };
        }
        ASSERT_TRUE(running());
        EXPECT_EQ(shown(), "1");
        // Nothing has left: the text waits for the line.
        if (row.line == WaitsFor::Carrier)
            EXPECT_GT(link.DcdWaitTicks(), 0);
        else
            EXPECT_GT(link.CtsWaitTicks(), 0);
        EXPECT_FALSE(link.PendingTxText().empty());
    }

    void Press(QPushButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    std::optional<Platform::TestClock> clock;
    std::optional<Platform::ScopedClock> useClock;
    std::optional<VirtualTimers> time;
    ToolWindow* test = nullptr;
    QPushButton* stop = nullptr;
    QPushButton* close = nullptr;
    std::function<bool()> running;
    std::function<QString()> shown;
    std::function<bool()> stopShown;
};

// Closed while its text waits: the text goes with the window. No time-out is said after the
// close, and nothing of the text leaves, also once the line lets it.
TEST_P(WaitingText, GoesWithTheClosedWindow)
{
    LineFault fault(pty.SlavePath(), GetParam().line);
    ASSERT_NO_FATAL_FAILURE(StartTest());
    classComm& link = ComGen::PrimaryComm();
    const std::uint32_t sent = link.GetTxBytes();
    time->RunFor(500); // less than either wait
    Press(close);
    ASSERT_FALSE(test->loaded);
    EXPECT_EQ(link.DcdWaitTicks(), 0);
    EXPECT_EQ(link.CtsWaitTicks(), 0);
    EXPECT_EQ(link.PendingTxText(), "");

    time->RunFor(10000);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    fault.Clear();
    time->RunFor(2000);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(link.GetTxBytes(), sent);
}

// Stopped while its text waits (by the operator's stop key on a busy channel, by the CTS
// time-out on a cable without CTS): once stopped, and once the box is answered, the test stays
// stopped, its sent count stays as it is and nothing more leaves.
TEST_P(WaitingText, AStoppedTestStaysAsItStopped)
{
    const WaitingTextRow& row = GetParam();
    LineFault fault(pty.SlavePath(), row.line);
    ASSERT_NO_FATAL_FAILURE(StartTest());
    classComm& link = ComGen::PrimaryComm();
    std::vector<bool> runningAtTheBox;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box&) {
        runningAtTheBox.push_back(running());
        time->RunFor(3000); // the box open a while, the tick and the test's timers going on
    });
    if (row.line == WaitsFor::Carrier) {
        time->RunFor(500);
        Press(stop);
    } else {
        time->RunFor(1500); // the CTS time-out stops the test
        ASSERT_EQ(boxes.Boxes().size(), 1U);
        EXPECT_EQ(boxes.LastBox().text, "CTS Timeout.  Make sure RTS and CTS are connected.");
        EXPECT_EQ(runningAtTheBox, std::vector<bool>{false});
    }
    const QString count = shown();
    const std::uint32_t sent = link.GetTxBytes();
    EXPECT_EQ(count, "1");
    EXPECT_FALSE(stopShown());
    for (int second = 0; second < 10; ++second) {
        time->RunFor(1000);
        QApplication::processEvents();
        EXPECT_EQ(shown(), count) << second;
        EXPECT_FALSE(running()) << second;
        EXPECT_FALSE(stopShown()) << second;
    }
    EXPECT_EQ(link.GetTxBytes(), sent);
    for (const auto& box : boxes.Boxes())
        EXPECT_EQ(box.openBeneath, 0U) << box.text;
    boxes.SetWhileOpen(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    LinkTests, WaitingText,
    ::testing::Values(WaitingTextRow{"PacketOnABusyChannel", LineTest::Packet, WaitsFor::Carrier},
                      WaitingTextRow{"PacketWithoutCts", LineTest::Packet, WaitsFor::Cts},
                      WaitingTextRow{"ArrayOnABusyChannel", LineTest::Array, WaitsFor::Carrier},
                      WaitingTextRow{"ArrayWithoutCts", LineTest::Array, WaitsFor::Cts}),
    [](const ::testing::TestParamInfo<WaitingTextRow>& info) { return std::string(info.param.name); });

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
