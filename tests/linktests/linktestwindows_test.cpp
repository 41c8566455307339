// The link and port test windows under the offscreen platform, in an MDI area, with both
// links on fake serial controls: load and settings, the controls the engines drive, the link
// test's remote list and report, and the port test's lines.
#include "linktests/ui/formlinktst.h"
#include "linktests/ui/formpackettst.h"
#include "linktests/ui/formpingtest.h"
#include "linktests/ui/formporttest.h"
#include "linktests/ui/formtstarray.h"
#include "linktests/ui/linktestwindows.h"
#include "linktests/ui/testwindowkit.h"

#include "fake_main_window.h"
#include "linktests_util.h"
#include "virtual_timers.h"

#include "diagnostics/stationfilter.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/textnum.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <functional>
#include <iterator>

namespace {

// Runs the real test windows in an MDI area and checks them through their controls, their engines
// and the bytes on the fake serial controls. A fake main window answers parameter reads during the
// call, so a window is ready for use when Show returns. Settings travel through an ini file in a
// temporary folder: a test writes it, restores the window from it, shows and operates the window,
// unloads it and saves it again. The time-out tests add virtual time that runs the links' ticks
// and the engines' timers together. The station filter, the engineering mode and the MDI area are
// global, so the fixture puts them back after each test.
class TestWindows : public LinksOnFakes {
protected:
    void SetUp() override
    {
        LinksOnFakes::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // folder that could not be created.
        ASSERT_TRUE(dir.isValid());
        area.resize(900, 700);
        area.show();
        ToolWindow::SetMdiArea(&area);
        TransferParms = ModemParmImage{};
        TransferParms.Identity.shortId = 5;
        // The read service answers at once.
        mainWindow.answerRead = [this](const FakeMainWindow::ParmRequest&, MainWindowSeam::ParmsReadDone done) {
            bool typeMismatch = false;
            // Reads parmsFound when the request arrives, not when SetUp runs, so a test can still
            // make the read fail by clearing it before Show.
            done(parmsFound, typeMismatch);
        };
        Diagnostics::ResetStationFilter(Diagnostics::StationFilter);
    }

    void TearDown() override
    {
        // The shared tool windows go first, while the MDI area is still registered and the links
        // still exist; the links are released last.
        ToolWindows::DestroyAll();
        ToolWindow::SetMdiArea(nullptr);
        Diagnostics::ResetStationFilter(Diagnostics::StationFilter);
        EngineerMode = false;
        LinksOnFakes::TearDown();
    }

    std::string Ini() const { return dir.filePath("prog.ini").toStdString(); }

    void WriteIni(const char* text) const
    {
        // Opening for writing only truncates the file, so a second call replaces the earlier
        // settings and does not add to them.
        QFile file(QString::fromStdString(Ini()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    static std::string ReadFile(const std::string& path)
    {
        // Binary mode keeps the carriage returns, which the size check on the saved report counts.
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    QTemporaryDir dir;
    QMdiArea area;
    // The outcome passed to the reader of the parameters; false leaves the link test without its
    // test-mode step.
    bool parmsFound = true;
    FakeMainWindow mainWindow;
};

// ---- Offline link test -------------------------------------------------------------------

class LinkTestWindow : public TestWindows {
protected:
    void SetUp() override
    {
        TestWindows::SetUp();
        // Has to follow the base SetUp, which creates this control and turns its loop-back on.
        primary->SetLoopBack(false);
        primary->SetDsr(true);
    }
    formLinkTst window;
};

TEST_F(LinkTestWindow, OpensWithItsDefaultsAndHoldsTheDelayToTheBar)
{
    // The stored 55 is beyond the end of the bar and is held to 40. One step is 250 ms, so 40
    // steps show as 10.00 S and reach the engine as 10000 ms. The held value, not the stored one,
    // is saved back.
    WriteIni("[Link Test Window]\r\nBlock Delay=55\r\n");
    window.RestoreFormParameters(Ini(), formLinkTst::SectionName);
    // The settings contain no file name, so the default beside the executable is used.
    EXPECT_EQ(window.linkTestFile, General::ExecutableFolder() + "/LinkTst.txt");
    window.Show();
    ASSERT_TRUE(window.loaded);
    EXPECT_EQ(window.savedLeft, 0);
    EXPECT_EQ(window.scrollBlockDelay->value(), 40);
    EXPECT_EQ(window.labelBlockDelay->text(), "10.00 S");
    EXPECT_EQ(window.engine.blockDelayMs, 10000);
    EXPECT_EQ(window.textNumOfBlocks->text(), "0");
    // The first activation read the local parameters and the test-mode step left it idle.
    // (The read service reads the modem on the cable; the request names only the mode.)
    ASSERT_EQ(mainWindow.parmRequests.size(), 1u);
    EXPECT_TRUE(mainWindow.parmRequests[0].read);
    EXPECT_EQ(mainWindow.parmRequests[0].mode, 1);
    EXPECT_EQ(window.engine.testState, LinkTestState::Idle);
    EXPECT_EQ(window.textLocalId->text(), "5");
    EXPECT_TRUE(window.buttonStart->isEnabled());
    EXPECT_FALSE(window.buttonPause->isEnabled());

    window.Unload();
    window.SaveFormParameters(Ini(), formLinkTst::SectionName);
    EXPECT_EQ(General::ReadIni(Ini(), "Link Test Window", "Block Delay", "?"), "40");
    EXPECT_EQ(General::ReadIni(Ini(), "Link Test Window", "Blocks", "?"), "0");
}

TEST_F(LinkTestWindow, RemoteListHoldsValidStationsOnceWithoutTheLocalUnit)
{
    auto& filter = Diagnostics::StationFilter;
    // Only 12 and 30 should remain: 5 is the local unit, the second 12 is a duplicate, and 0, 255
    // and 1024 are not accepted as stations.
    const std::int16_t ids[] = {12, 5, 0, 255, 1024, 12, 30};
    for (std::size_t i = 0; i < std::size(ids); ++i)
        filter.Entries[i].StationId = ids[i];
    filter.Count = static_cast<std::int16_t>(std::size(ids));
    window.Show();
    ASSERT_EQ(window.comboRemoteIDs->count(), 2);
    EXPECT_EQ(window.comboRemoteIDs->itemText(0), "12");
    EXPECT_EQ(window.comboRemoteIDs->itemText(1), "30");
    EXPECT_EQ(window.comboRemoteIDs->currentText(), "12");
    EXPECT_EQ(window.RemoteIdField(), std::optional<UnitAddress>(12));
    // The field can be edited freely, so text that is no number has to give an empty id and not a
    // unit number.
    window.comboRemoteIDs->setEditText("abc");
    EXPECT_EQ(window.RemoteIdField(), std::nullopt);
}

TEST_F(LinkTestWindow, ReportRowsLineUpUnderTheHeaderAndAppend)
{
    EXPECT_EQ(std::string(formLinkTst::ReportHeader).size(), 111u);
    Diagnostics::StationFilter.Entries[0].StationId = 12;
    Diagnostics::StationFilter.Count = 1;
    window.Show();
    // The row is built from the labels' texts, so setting them is enough and no test has to run.
    // The percent signs are dropped in the row.
    window.labelBlocksTxed->setText("100");
    window.labelResponsesRxed->setText("98");
    window.labelBlocksRxed->setText("97");
    window.labelLinkQualityToRemote->setText("93.333 %");
    window.labelLinkQualityFromRemote->setText("97.000 %");
    window.labelOverallLinkQuality->setText("90.533 %");
    const std::string row = window.ReportRow("13:45:10  05/17/2024");
    EXPECT_EQ(row, "      5        12          100          98           97     93.333       97.000"
                   "    90.533  13:45:10  05/17/2024");
    EXPECT_EQ(row.size(), 111u);

    const std::string path = dir.filePath("LinkTst.txt").toStdString();
    // Both saves choose the same file. On the second the file already exists, and the No given to
    // the question keeps its contents, so the new row is appended.
    boxes.AnswerFile(path);
    boxes.AnswerFile(path);
    boxes.Answer(Platform::MsgResult::No);
    window.buttonSave_Click();
    window.buttonSave_Click();
    const std::string text = ReadFile(path);
    // Header and two rows of 111 characters, each with a two-character line end: 3 x 113 = 339
    // bytes.
    EXPECT_EQ(text.size(), 3u * 113u);
    // rfind looks for the last occurrence, so a result of 0 proves both that the header comes
    // first and that the second save did not write it again.
    EXPECT_EQ(text.rfind(formLinkTst::ReportHeader), 0u);
    EXPECT_EQ(window.linkTestFile, path);
}

TEST_F(LinkTestWindow, CloseBoxEndsTheTestButClosingTheMainWindowDoesNot)
{
    // Must be set before Show, which performs the read.
    parmsFound = false; // no test-mode step: Close resets the local unit
    window.Show();
    ASSERT_EQ(window.engine.testState, LinkTestState::Idle);
    primary->TakeWritten();
    // The close box is refused for now: the window stays loaded while the engine waits for the
    // unit to acknowledge the reset.
    EXPECT_FALSE(window.Unload(ToolWindow::UnloadMode::ControlMenu));
    EXPECT_TRUE(window.loaded);
    EXPECT_EQ(window.engine.testState, LinkTestState::ResetAwaitAck);
    EXPECT_NE(primary->TakeWritten().find("STATIONRESET"), std::string::npos);
    // Closing along with the main window cannot wait for the unit, so it unloads at once and sends
    // nothing further.
    EXPECT_TRUE(window.Unload(ToolWindow::UnloadMode::MdiForm));
    EXPECT_FALSE(window.loaded);
    EXPECT_TRUE(primary->TakeWritten().empty());
}

TEST_F(LinkTestWindow, WithoutDsrTheWindowSaysSoAndCloses)
{
    primary->SetDsr(false);
    window.Show();
    EXPECT_FALSE(window.loaded);
    EXPECT_EQ(boxes.CountBoxesContaining("Make sure Modem is Connected"), 1u);
}

// ---- Packet test ---------------------------------------------------------------------------

TEST_F(TestWindows, PacketWindowShowsTheNormalModeAndKeepsItsSettings)
{
    WriteIni("[Packet Test Window]\r\nData Bytes=9\r\nMode=7\r\nPacket Delay=2\r\n");
    formPacketTst window;
    // A window that was never shown saves nothing, so its unset controls cannot overwrite stored
    // settings; the key is still missing afterwards.
    window.SaveFormParameters(Ini(), formPacketTst::SectionName);
    EXPECT_EQ(General::ReadIni(Ini(), "Packet Test Window", "Packets", "none"), "none");
    window.RestoreFormParameters(Ini(), formPacketTst::SectionName);
    window.Show();
    ASSERT_TRUE(window.loaded);
    EXPECT_EQ(window.comboNumDataBytes->count(), 7);
    // The stored index 9 lies outside the 7 entries, and the box shows 256. The stored mode 7
    // likewise ends on the two-port option.
    EXPECT_EQ(window.comboNumDataBytes->currentText(), "256");
    EXPECT_TRUE(window.optionHostRemote2Ports->isChecked());
    // Two steps of 250 ms.
    EXPECT_EQ(window.labelPacketDelay->text(), "0.50 S");
    EXPECT_FALSE(window.checkAsciiMode->isVisible());
    EXPECT_FALSE(window.frameTestType->isVisible());
    EXPECT_FALSE(window.labelCtsFailures->isVisible());
    EXPECT_FALSE(window.buttonResume->isEnabled());

    // The operator's choices reach the engine.
    window.comboNumDataBytes->setCurrentIndex(2);
    EXPECT_EQ(window.engine.bytesPerPacket, 16);
    window.optionHost->setChecked(true);
    window.buttonStart->click();
    EXPECT_FALSE(window.buttonStart->isEnabled());
    EXPECT_TRUE(window.buttonPause->isEnabled());
    EXPECT_FALSE(window.comboNumDataBytes->isEnabled());
    // The first packet leaves within the click, before any timer has fired.
    EXPECT_EQ(window.labelHostPacketsTxed->text(), "1");
    window.buttonPause->click();
    EXPECT_TRUE(window.buttonResume->isEnabled());
    window.Unload();
    window.SaveFormParameters(Ini(), formPacketTst::SectionName);
    // The box is saved as its index, 2 for the entry of 16 bytes, and not as the byte count.
    EXPECT_EQ(General::ReadIni(Ini(), "Packet Test Window", "Data Bytes", "?"), "2");
    EXPECT_EQ(General::ReadIni(Ini(), "Packet Test Window", "Mode", "?"), "3");
    EXPECT_EQ(General::ReadIni(Ini(), "Packet Test Window", "Time Factor", "none"), "none");
}

// ---- Ping test ------------------------------------------------------------------------------

TEST_F(TestWindows, PingWindowSizesFollowTheDataTypeAndOddSettingsAreHeldToRange)
{
    WriteIni("[Ping Test Window]\r\nData Type=2\r\nNumber of Packets=1024\r\nBlock Delay=99\r\n");
    formPingTest window;
    window.RestoreFormParameters(Ini(), formPingTest::SectionName);
    window.Show();
    ASSERT_TRUE(window.loaded);
    EXPECT_EQ(window.textRemoteAddr->text(), PingTestEngine::DefaultRemoteAddress);
    // The packet count is limited by the block size. At data type 2 a packet takes 52 bytes: 315 x
    // 52 = 16380, while one more would pass 16384. At type 0 a packet takes 16 bytes, and 1024 x
    // 16 = 16384 just fits.
    EXPECT_EQ(window.labelNumPackets->text(), "315");
    EXPECT_EQ(window.labelBlockSize->text(), "16380");
    // 99 is held to the bar's end at 80. A step here is 125 ms, half of that in the link and
    // packet windows, which makes 10.000 S.
    EXPECT_EQ(window.scrollBlockDelay->value(), 80);
    EXPECT_EQ(window.labelBlockDelay->text(), "10.000 S");
    window.comboArrayType->setCurrentIndex(0);
    EXPECT_EQ(window.labelNumPackets->text(), "1024");
    EXPECT_EQ(window.labelBlockSize->text(), "16384");
    EXPECT_EQ(window.labelPacketSize->text(), "16");
    window.textRemoteAddr->setText("10.0.0.7");
    window.Unload();
    window.SaveFormParameters(Ini(), formPingTest::SectionName);
    EXPECT_EQ(General::ReadIni(Ini(), "Ping Test Window", "Remote Address", "?"), "10.0.0.7");
    EXPECT_EQ(General::ReadIni(Ini(), "Ping Test Window", "Data Type", "?"), "0");

    // This replaces the whole file. The type 7 is beyond the list and is held to its last entry,
    // index 3.
    WriteIni("[Ping Test Window]\r\nData Type=7\r\n");
    formPingTest other;
    other.RestoreFormParameters(Ini(), formPingTest::SectionName);
    other.Show();
    EXPECT_EQ(other.comboArrayType->currentIndex(), 3);
    EXPECT_EQ(other.labelPacketSize->text(), "48");
}

// ---- Array test -----------------------------------------------------------------------------

TEST_F(TestWindows, ArrayWindowHoldsItsSettingsToTheBarsAndOpensOnTheStoredLink)
{
    WriteIni("[Test Array Window]\r\nPacket Delay=200\r\nSecondary Port=True\r\nData Type=2\r\n");
    formTstArray window;
    window.RestoreFormParameters(Ini(), formTstArray::SectionName);
    window.Show();
    ASSERT_TRUE(window.loaded);
    // No packet count is stored, so the bar stands at 1. The delay of 200 is held to 120 steps of
    // 250 ms, which is 30 seconds.
    EXPECT_EQ(window.scrollNumPackets->value(), 1);
    EXPECT_EQ(window.scrollPacketDelay->value(), 120);
    EXPECT_EQ(window.labelPacketDelay->text(), "30.00 S");
    EXPECT_TRUE(window.optionSecondaryCom->isChecked());
    EXPECT_FALSE(window.checkTestDribbleBit->isVisible());
    window.scrollPacketDelay->setValue(0);
    window.buttonStart->click();
    EXPECT_FALSE(window.buttonStart->isEnabled());
    // The stored port choice decides where the array goes: its 16 bytes are on the Secondary
    // control and none on the Primary. After the stop and the change of option the same holds the
    // other way round.
    EXPECT_EQ(secondary->TakeWritten().size(), 16u);
    EXPECT_TRUE(primary->TakeWritten().empty());
    window.optionPrimaryCom->setEnabled(true);
    window.buttonStop->click();
    window.optionPrimaryCom->setChecked(true);
    window.buttonStart->click();
    EXPECT_EQ(primary->TakeWritten().size(), 16u);
}

// ---- Time-out boxes under a running test --------------------------------------------------------

// The link test windows running against a Primary link whose carrier is detected (the modem
// receives) or whose CTS never comes after RTS is raised, for twenty seconds of test time
// (the links' polling tick and the engine's timers, VirtualTimers). Each box is held open
// five seconds of that time, with the ticks and the engine's timers going on under it.
enum class TestKind { Packet, Link, Array };
enum class LineFault { Carrier, NoCts };

struct TimeOutRow {
    const char* name;
    TestKind kind;
    LineFault fault;
    double packets;       // to send; 0 = until stopped
    const char* boxText;  // the time-out said, nullptr for none
    bool stopsAtTheBox;   // the engine's run has ended when the box shows
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TimeOutRow. Failure messages then show the row's name instead of its raw bytes.
void PrintTo(const TimeOutRow& row, std::ostream* os)
{
    *os << row.name;
}

class TimeOutBoxes : public TestWindows, public ::testing::WithParamInterface<TimeOutRow> {
protected:
    // Uses the clock of the base fixture, which is constructed before this member. The tick polls
    // both links, so line time-outs and engine timers advance on the same time.
    VirtualTimers time{clock, [] { Tick(); }};
};

TEST_P(TimeOutBoxes, EachTimeOutIsSaidOnceWhileItsBoxIsOpen)
{
    const TimeOutRow& row = GetParam();
    classComm& link = ComGen::PrimaryComm();
    // Only one fault is active per row: the carrier is ignored unless it is the fault under test,
    // and CTS, off in every row, matters only with RTS/CTS keying.
    link.ignoreDCD = row.fault != LineFault::Carrier;
    link.txModeValue = row.fault == LineFault::NoCts ? 2 : 1; // RTS/CTS keying, or none
    primary->SetLoopBack(false);
    primary->SetDsr(true);
    primary->SetCts(false);
    primary->SetCd(row.fault == LineFault::Carrier);

    formPacketTst packet;
    formLinkTst linkTest;
    formTstArray array;
    // Each kind of test has its own sign of a run in progress; this hides the difference from the
    // checks that follow the switch.
    std::function<bool()> running;
    switch (row.kind) {
    case TestKind::Packet:
        packet.Show();
        packet.optionHost->setChecked(true);
        packet.scrollPacketDelay->setValue(4); // a packet a second, the reply awaited 2 s
        packet.textNumOfPackets->SetValue(row.packets);
        packet.buttonStart->click();
        running = [&] { return packet.engine.controls.running; };
        // Only the timers listed here are driven by virtual time, so a timer that a test depends
        // on has to be in its list.
        time.Drive({&packet.engine.timerTestTx, &packet.engine.timerResponse,
               &packet.engine.timerTestRx, &packet.engine.timerLED});
        break;
    case TestKind::Link:
        linkTest.Show();
        ASSERT_EQ(linkTest.engine.testState, LinkTestState::Idle);
        linkTest.textNumOfBlocks->SetValue(row.packets);
        linkTest.buttonStart->click();
        running = [&] { return linkTest.engine.testState != LinkTestState::Idle; };
        time.Drive({&linkTest.engine.timerResponse, &linkTest.engine.timerTestTx});
        break;
    case TestKind::Array:
        array.Show();
        array.scrollPacketDelay->setValue(0);
        array.textNumOfPackets->SetValue(row.packets);
        array.buttonStart->click();
        running = [&] { return array.engine.running; };
        time.Drive({&array.engine.timerTx, &array.engine.timerActive});
        break;
    }
    ASSERT_TRUE(running());

    // One entry for each box that opened with none beneath it, in order, taken at the moment it
    // appeared.
    std::vector<bool> runningAtTheBox;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.openBeneath > 0)
            return; // a box inside the first: answered at once, and the test fails below
        // Sampled before time moves on, because the five seconds below could change whether the
        // engine is running.
        runningAtTheBox.push_back(running());
        time.RunFor(5000);
    });
    time.RunFor(20000);

    // A box opened on top of another has openBeneath above 0 and fails here. This is how a
    // time-out repeated under its own open box is caught.
    for (const auto& box : boxes.Boxes()) {
        EXPECT_EQ(box.openBeneath, 0U) << box.text;
        EXPECT_EQ(box.text, row.boxText ? row.boxText : "");
    }
    if (row.boxText == nullptr) {
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_NE(primary->Written(), ""); // what the test sends is not held back
    } else {
        ASSERT_FALSE(boxes.Boxes().empty());
        // Looks at the first box only: a carrier time-out leaves the run going, while a CTS
        // time-out has already ended it.
        EXPECT_EQ(runningAtTheBox.front(), !row.stopsAtTheBox);
        // With a single packet to send there is just one time-out to report, so a second box would
        // be a repeat.
        if (row.packets == 1) {
            EXPECT_EQ(boxes.Boxes().size(), 1U);
        }
    }
    // The handler refers to local variables of this test, while the responder belongs to the
    // fixture and outlives them.
    boxes.SetWhileOpen(nullptr);
}

constexpr const char* kCarrierTimeOut =
    "DCD Timeout.  Can Not Transmit Data while Receiving Data (DCD is active).";
constexpr const char* kCtsTimeOut = "CTS Timeout.  Make sure RTS and CTS are connected.";

// The carrier rows expect the run to continue past the box and the CTS rows expect it to have
// ended. The last argument turns each row's name into the test's name, so names must be unique and
// limited to letters and digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    RunningTests, TimeOutBoxes,
    ::testing::Values(
        TimeOutRow{"PacketCarrier", TestKind::Packet, LineFault::Carrier, 0, kCarrierTimeOut, false},
        TimeOutRow{"PacketNoCts", TestKind::Packet, LineFault::NoCts, 0, kCtsTimeOut, true},
        TimeOutRow{"PacketCarrierOnePacket", TestKind::Packet, LineFault::Carrier, 1, kCarrierTimeOut, false},
        // The link test talks to its modem in QSP, which neither keys RTS nor waits for the
        // carrier: its blocks leave and nothing times out.
        TimeOutRow{"LinkCarrier", TestKind::Link, LineFault::Carrier, 0, nullptr, false},
        TimeOutRow{"LinkNoCts", TestKind::Link, LineFault::NoCts, 0, nullptr, false},
        TimeOutRow{"ArrayCarrier", TestKind::Array, LineFault::Carrier, 0, kCarrierTimeOut, false},
        TimeOutRow{"ArrayNoCts", TestKind::Array, LineFault::NoCts, 0, kCtsTimeOut, true}),
    [](const ::testing::TestParamInfo<TimeOutRow>& info) { return std::string(info.param.name); });

// ---- Port test --------------------------------------------------------------------------------

TEST(PortTestModes, ConfiguredModesChooseTheirEntries)
{
    // Several configured modes can share one entry, as 6 and 8 do, and a mode outside the list,
    // such as 9, falls back to entry 0.
    EXPECT_EQ(formPortTest::ModeEntryFor(0), 0);
    EXPECT_EQ(formPortTest::ModeEntryFor(3), 1);
    EXPECT_EQ(formPortTest::ModeEntryFor(5), 2);
    EXPECT_EQ(formPortTest::ModeEntryFor(6), 3);
    EXPECT_EQ(formPortTest::ModeEntryFor(8), 3);
    EXPECT_EQ(formPortTest::ModeEntryFor(9), 0);
    EXPECT_EQ(formPortTest::PaletteColor(7), QColor(192, 192, 192));
}

TEST_F(TestWindows, PortTestAppliesItsBoxesAndModes)
{
    ComGen::PrimaryComm().txModeValue = 1;
    ComGen::PrimaryComm().dtrEnabled = true;
    // Opening the port applies dtrEnabled, so DTR is on before the window is shown. That makes the
    // later check meaningful: Show itself turns the line off to match its cleared box.
    ComGen::PrimaryComm().OpenCommPort(false);
    ASSERT_TRUE(primary->Dtr());
    formPortTest window;
    window.Show();
    ASSERT_TRUE(window.loaded);
    EXPECT_EQ(window.comboPrimaryTxMode->currentText(), "No HS");
    EXPECT_FALSE(window.checkPrimaryDTR->isChecked());
    EXPECT_FALSE(primary->Dtr());
    EXPECT_FALSE(primary->Rts());
    window.checkPrimaryDTR->setChecked(true);
    EXPECT_TRUE(primary->Dtr());
    window.Unload();

    ComGen::PrimaryComm().txModeValue = 5; // flow control turns RTS on
    // The port is closed and opened again so that the changed mode takes effect on the lines
    // before the window is shown a second time.
    ComGen::PrimaryComm().CloseCommPort();
    ComGen::PrimaryComm().OpenCommPort(false);
    window.Show();
    EXPECT_EQ(window.comboPrimaryTxMode->currentText(), "Flow Control HS");
    EXPECT_TRUE(window.checkPrimaryRTS->isChecked());
    EXPECT_TRUE(primary->Rts());
}

TEST_F(TestWindows, ContinuousTogglingDrivesTheLineAndTheBarUntilCleared)
{
    formPortTest window;
    window.Show();
    window.checkContinuousToggling->setChecked(true);
    window.buttonTogglePrimaryRTS->click();
    EXPECT_TRUE(window.checkPrimaryRTS->isChecked());
    EXPECT_TRUE(window.timerTogglePrimaryRTS->isActive());
    EXPECT_EQ(window.timerTogglePrimaryRTS->interval(), 250);
    const bool before = window.primaryRtsLevel;
    // Called directly in place of the 250 ms timer. Each call inverts the line, but the bar moves
    // only with the second one, from 0 to 1 percent.
    window.ToggleTimer_Timer(formPortTest::Line::PrimaryRts);
    EXPECT_EQ(primary->Rts(), !before);
    EXPECT_EQ(window.panelTest->FloodPercent(), 0);
    window.ToggleTimer_Timer(formPortTest::Line::PrimaryRts);
    EXPECT_EQ(window.panelTest->FloodPercent(), 1);
    window.buttonTogglePrimaryDTR->click();
    EXPECT_TRUE(window.timerTogglePrimaryDTR->isActive());

    // Clearing the box ends the toggling of both lines at once: the timers stop, the boxes are
    // cleared and RTS and DTR are left off, whatever level the last toggle had reached.
    window.checkContinuousToggling->setChecked(false);
    EXPECT_FALSE(window.timerTogglePrimaryRTS->isActive());
    EXPECT_FALSE(window.timerTogglePrimaryDTR->isActive());
    EXPECT_FALSE(window.checkPrimaryRTS->isChecked());
    EXPECT_FALSE(window.checkPrimaryDTR->isChecked());
    EXPECT_FALSE(primary->Rts());
    EXPECT_FALSE(primary->Dtr());
}

TEST_F(TestWindows, TestButtonDrawsUntilTheWindowCloses)
{
    formPortTest window;
    window.Show();
    window.buttonTest->click();
    EXPECT_TRUE(window.timerDraw.isActive());
    window.buttonTest->click(); // only the colour changes
    EXPECT_EQ(window.colorIndex, 2);
    // Draws without waiting for the timer, so that there is a picture to check.
    for (int i = 0; i < 20; ++i)
        window.DrawDot();
    EXPECT_FALSE(window.Drawing().isNull());
    window.Unload();
    EXPECT_FALSE(window.timerDraw.isActive());
    window.Show();
    // Unloading also ends the drawing state, so the reopened window starts without a drawing until
    // the button is clicked again.
    EXPECT_FALSE(window.drawingStarted);
}

// ---- Entry points -----------------------------------------------------------------------------

TEST_F(TestWindows, MenuCommandsOpenOneWindowEachAndSettingsGoToTheirSections)
{
    // The second command must find the window already open, so the area still holds a single
    // subwindow.
    LinkTestWindows::ShowPingTest();
    LinkTestWindows::ShowPingTest();
    EXPECT_TRUE(LinkTestWindows::PingTest().loaded);
    EXPECT_EQ(area.subWindowList().size(), 1);
    LinkTestWindows::PingTest().Unload();
    LinkTestWindows::SaveWindowSettings(Ini());
    EXPECT_NE(General::ReadIni(Ini(), "Ping Test Window", "Remote Address", "none"), "none");
    // The link test window was not opened here, so saving the settings leaves its section out of
    // the file.
    EXPECT_EQ(General::ReadIni(Ini(), "Link Test Window", "Left", "none"), "none");
}

} // namespace
