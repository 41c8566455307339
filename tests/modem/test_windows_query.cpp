// The list request and memory read windows over a pseudo-terminal with the simulated modem,
// and the main window's menu items and port swap as they reach the modem windows.
#include "test_windows_fixture.h"

#include "link/swapports.h"
#include "modem/ui/formlistrequest.h"
#include "modem/ui/formmemread.h"
#include "modem/ui/formverreqst.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

std::string LabelText(const QLabel& label)
{
    return label.text().toLatin1().toStdString();
}

using ListWindow = ModemWindowTest;

TEST_F(ListWindow, ReadsAndShowsTheCounters)
{
    // Puts a number on the panel first; otherwise the empty text checked below would prove
    // nothing.
    main.IncrementTestNumber(true);
    main.menuEditListInfo_Click();
    formListRequest& window = GlobalWindow<formListRequest>();
    ASSERT_TRUE(window.loaded);
    EXPECT_EQ(TestNumber(), ""); // loading clears the panel
    window.buttonOK_Click();
    // Checked before any events are pumped, so this is the text shown while the reply is still
    // awaited.
    EXPECT_EQ(LabelText(*window.labelRead), "\n\n\nReading Modem's List Info");
    ASSERT_TRUE(Until([&] { return window.rule.cmdStep == formListRequest::StepIdle; }));
    EXPECT_EQ(sim.Commands(), std::vector<std::string>{"LIST"});

    // The label holds bare line feeds, whereas ListInfoText ends its lines with a carriage return
    // and a line feed, as the next test shows.
    EXPECT_EQ(LabelText(*window.labelRead),
              "Short ID = 1  /  List Version = 2.10\n"
              "Running Time = 1553 Minutes\n"
              "Buffers Free = 256 / 512\n"
              "Error Status = 0  /  Station Mode = 2\n"
              "Packets Sent = 16  /  Packets Accepted = 2\n"
              "Max Retries = 1  /  Retries Sent = 3  /  NoAcks = 4\n"
              "Tx Turnon = 3  /  Tx Turnoff = 5  /  X = 4\n"
              "Parms Ver = 6  /  Radio Ver = 7  /  Diags Ver = 8\n");
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Formats a hand-made record without a window or a link, to reach the optional parts of the text.
// The free-buffer delta and the sub-band mask each have a found flag, and they are left out of the
// text until it is set.
TEST(ListInfoText, BufferDeltaAndSubBandMask)
{
    UnitListParameters r;
    r.shortId = 5;
    r.majorVersion = 1;
    // The minor version is padded to two digits, so 1 and 3 print as 1.03.
    r.minorVersion = 3;
    // The time is rounded and not cut off: 1234.6 prints as 1235.
    r.runningTime = 1234.6;
    r.buffersFree = 10;
    r.buffersTotal = 20;
    const std::string plain = formListRequest::ListInfoText(r);
    EXPECT_EQ(plain.substr(0, plain.find("\r\n")), "Short ID = 5  /  List Version = 1.03");
    EXPECT_NE(plain.find("Running Time = 1235 Minutes\r\n"), std::string::npos);
    EXPECT_NE(plain.find("Buffers Free = 10 / 20\r\n"), std::string::npos);
    EXPECT_EQ(plain.find("Sub-Band Mask"), std::string::npos);

    r.buffersFreeDeltaFound = true;
    r.buffersFreeDelta = 3;
    r.subBandMaskFound = true;
    // Printed as four hexadecimal digits, so the leading zero of 0A5F is kept.
    r.subBandMask = 0x0A5F;
    const std::string full = formListRequest::ListInfoText(r);
    EXPECT_NE(full.find("Buffers Free = 10 + 3 / 20\r\n"), std::string::npos);
    EXPECT_TRUE(full.ends_with("Sub-Band Mask = 0x0A5F\r\n"));
}

using MemoryWindow = ModemWindowTest;

TEST_F(MemoryWindow, ReadsTheByteAtTheAddressAndStepsWithTheKeys)
{
    sim.SetMemory(0x00FF, 0x3C);
    main.menuEngReadMem_Click();
    formMemRead& window = GlobalWindow<formMemRead>();
    ASSERT_TRUE(window.loaded);
    EXPECT_EQ(window.textAddress->Text(), "0000");

    window.textAddress->SetText("00FF");
    EXPECT_TRUE(sim.Commands().empty()); // typing does not read
    window.buttonRead_Click();
    // The step changes inside the click itself, before any answer can be handled, and this is what
    // lets the second click below be refused.
    EXPECT_EQ(window.rule.cmdStep, formMemRead::StepAck);
    window.buttonRead_Click(); // refused while a read is outstanding
    ASSERT_TRUE(Until([&] { return window.rule.cmdStep == formMemRead::StepIdle; }));
    // A single command proves that the second click was dropped and not queued.
    EXPECT_EQ(sim.Commands(), std::vector<std::string>{"MEM 00FF"});
    EXPECT_EQ(window.textValue->Text(), "3C");

    // Up steps the address by one and reads it at once; Ctrl+Page Down by 0x1000.
    window.textAddress->setFocus();
    // The step carries across the byte boundary: 0x00FF plus 1 is 0x0100.
    QTest::keyClick(window.textAddress, Qt::Key_Up);
    EXPECT_EQ(window.textAddress->Text(), "0100");
    ASSERT_TRUE(Until([&] { return sim.Commands().size() == 2 &&
                                   window.rule.cmdStep == formMemRead::StepIdle; }));
    EXPECT_EQ(sim.Commands().back(), "MEM 0100");
    EXPECT_EQ(window.textValue->Text(), "00");

    window.textAddress->SetText("1234");
    // Page Down lowers the address: 0x1234 less 0x1000 is 0x0234.
    QTest::keyClick(window.textAddress, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window.textAddress->Text(), "0234");
    ASSERT_TRUE(Until([&] { return sim.Commands().size() == 3; }));
    EXPECT_EQ(sim.Commands().back(), "MEM 0234");
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Memory reads have no resends, unlike the comment job and the version request: the first time-out
// reports the failure, leaves the window open and idle, and puts nothing on the resend panel.
TEST_F(MemoryWindow, OneTimeOutEndsTheReadWithoutResend)
{
    sim.SetSilent(true);
    main.menuEngReadMem_Click();
    formMemRead& window = GlobalWindow<formMemRead>();
    window.buttonRead_Click();
    ASSERT_TRUE(Until([&] { return sim.Commands().size() == 1; }));
    window.timerResponse_Timer();
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Unable to Complete Reading of Memory!");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::None);
    EXPECT_EQ(window.rule.cmdStep, formMemRead::StepIdle);
    EXPECT_TRUE(window.loaded);
    EXPECT_EQ(sim.Commands().size(), 1U);
    EXPECT_EQ(TestNumber(), "");
}

// Replies carry the address they belong to, and the window has to match it against the address it
// is waiting for. The test lets one read time out, starts the next, and then delivers both answers
// in order.
TEST_F(MemoryWindow, LateReplyToAnEarlierAddressIsNotShownForTheNextOne)
{
    main.menuEngReadMem_Click();
    formMemRead& window = GlobalWindow<formMemRead>();
    // Cut off from its slot, the real timer cannot add a time-out of its own; the direct
    // timerResponse_Timer call below is then the single one in the test.
    QObject::disconnect(window.timerResponse, &QTimer::timeout, nullptr, nullptr);
    window.textAddress->SetText("000F");
    window.buttonRead_Click();
    ASSERT_TRUE(Until([&] { return window.rule.cmdStep == formMemRead::StepIdle; }));
    EXPECT_EQ(window.textValue->Text(), "0F");

    // 0010 goes unanswered past its time-out; the Data field no longer shows 000F's value.
    sim.SetSilent(true);
    window.textAddress->setFocus();
    QTest::keyClick(window.textAddress, Qt::Key_Up);
    ASSERT_TRUE(Until([&] { return sim.Commands().size() == 2; }));
    EXPECT_EQ(window.textValue->Text(), "");
    // Ends the read of 0010 at the window, though its answer is still to come from the test.
    window.timerResponse_Timer();
    ASSERT_EQ(boxes.Boxes().size(), 1U);

    QTest::keyClick(window.textAddress, Qt::Key_Up);
    ASSERT_TRUE(Until([&] { return sim.Commands().size() == 3; }));
    EXPECT_EQ(sim.Commands().back(), "MEM 0011");
    // 0010's acknowledgement and value come late, then 0011's own.
    const char ack = '\x06';
    // While 0011 is awaited, this acknowledgement and the value A1 arrive first. Taking them as
    // the answer would show 0010's byte under address 0011.
    ASSERT_TRUE(pty.WriteMaster(ack + SimModem::Frame("P", 0, 's', "001:0010 A1", true)));
    ASSERT_TRUE(pty.WriteMaster(ack + SimModem::Frame("P", 0, 's', "001:0011 5B", true)));
    ASSERT_TRUE(Until([&] { return window.rule.cmdStep == formMemRead::StepIdle; }));
    // 5B came in the frame that names 0011, so A1 was passed over and the wait went on.
    EXPECT_EQ(window.textValue->Text(), "5B");
    // The one box is from the time-out of 0010; the late frames raise no further message.
    EXPECT_EQ(boxes.Boxes().size(), 1U);
}

// Keys pressed in the address field while a read is on its way (before the modem's answer
// has come in): Data only ever shows the byte of the address shown, and a step is read once
// the read in flight ends.
TEST_F(MemoryWindow, AStepDuringAReadReadsTheNewAddressWhenTheReadEnds)
{
    struct Case {
        const char* label;
        std::vector<Qt::Key> keys; // pressed at once after Read
        bool silentFirst;          // the first read goes unanswered and times out
        std::vector<std::string> reads;
        const char* address;
        const char* data;
    };
    // The address shown when the first read ends decides what follows. Up twice reads 0012 and
    // skips 0011, up and back needs no second read because 0010 is shown again, and a time-out
    // leads on to the stepped address just as an answer does.
    const Case cases[] = {
        {"up", {Qt::Key_Up}, false, {"MEM 0010", "MEM 0011"}, "0011", "5B"},
        {"up twice", {Qt::Key_Up, Qt::Key_Up}, false, {"MEM 0010", "MEM 0012"}, "0012", "C7"},
        {"up and back", {Qt::Key_Up, Qt::Key_Down}, false, {"MEM 0010"}, "0010", "A1"},
        {"up, then a time-out", {Qt::Key_Up}, true, {"MEM 0010", "MEM 0011"}, "0011", "5B"},
    };
    sim.SetMemory(0x0010, 0xA1);
    sim.SetMemory(0x0011, 0x5B);
    sim.SetMemory(0x0012, 0xC7);
    main.menuEngReadMem_Click();
    formMemRead& window = GlobalWindow<formMemRead>();
    QObject::disconnect(window.timerResponse, &QTimer::timeout, nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        window.Unload();
        main.menuEngReadMem_Click();
        ASSERT_TRUE(window.loaded);
        // The simulator's command list keeps growing from case to case, so each case compares just
        // the part added after this point.
        const std::size_t from = sim.Commands().size();
        sim.SetSilent(c.silentFirst);
        window.textAddress->SetText("0010");
        window.textAddress->setFocus();
        QTest::mouseClick(window.buttonRead, Qt::LeftButton);
        // The keys below test the rule only while the first read is outstanding, so the case stops
        // here if it has already ended.
        ASSERT_EQ(window.rule.cmdStep, formMemRead::StepAck);
        for (const Qt::Key key : c.keys)
            QTest::keyClick(window.textAddress, key);
        EXPECT_EQ(window.textAddress->Text(), c.address);
        if (c.silentFirst) {
            // The first command must reach the simulator while it is still silent; if answers were
            // switched on earlier, this read would be answered instead of timing out.
            ASSERT_TRUE(Until([&] { return sim.Commands().size() == from + 1; }));
            sim.SetSilent(false);
            // Ends the unanswered read, with its message, and sends the read of the stepped
            // address in the same call.
            window.timerResponse_Timer();
            EXPECT_EQ(boxes.Boxes().size(), 1U);
        }
        // A read sent when the first one ends is sent in the same handler that ends it, so an
        // idle window has sent every read it will.
        ASSERT_TRUE(Until([&] { return sim.Commands().size() == from + c.reads.size() &&
                                       window.rule.cmdStep == formMemRead::StepIdle; }));
        EXPECT_EQ(std::vector<std::string>(sim.Commands().begin() + static_cast<std::ptrdiff_t>(from),
                                           sim.Commands().end()),
                  c.reads);
        EXPECT_EQ(window.textValue->Text(), c.data);
        boxes.Clear();
    }
    // An address typed over the one read: Data no longer shows the other address's byte.
    window.textAddress->SetText("0012");
    EXPECT_EQ(window.textValue->Text(), "");
    // Typing clears the stale value but starts no read, unlike a step with the arrow keys.
    EXPECT_EQ(window.rule.cmdStep, formMemRead::StepIdle);
}

using MainWindowMenus = ModemWindowTest;

TEST_F(MainWindowMenus, ItemsOpenTheWindowsAndTheEngineerMenuFollowsTheMode)
{
    QMenu* eng = main.menuBar()->findChild<QMenu*>("menuEng");
    ASSERT_NE(eng, nullptr);
    QAction* readMem = main.menuBar()->findChild<QAction*>("menuEngReadMem");
    ASSERT_NE(readMem, nullptr);
    EXPECT_EQ(readMem->text(), "&Read Memory");
    auto* swap = main.menuBar()->findChild<QAction*>("menuUtilsSwapPorts");
    ASSERT_NE(swap, nullptr);
    EXPECT_EQ(swap->text(), "S&wap Comm Ports");

    // The fixture's SetUp clears EngineerMode, which keeps this menu hidden. Its items can still
    // be found by name.
    EXPECT_FALSE(eng->menuAction()->isVisible()); // field mode

    main.menuBar()->findChild<QAction*>("menuEditVersion")->trigger();
    formVerReqst& version = GlobalWindow<formVerReqst>();
    EXPECT_TRUE(version.loaded);
    EXPECT_TRUE(version.autoStart);
    main.menuBar()->findChild<QAction*>("menuEditListInfo")->trigger();
    EXPECT_TRUE(GlobalWindow<formListRequest>().IsActiveChild());
    // An open window is brought forward, not loaded again.
    version.rule.cmdStep = formVerReqst::StepBoardRev;
    main.OpenVersionRequest(true);
    EXPECT_TRUE(version.IsActiveChild());
    EXPECT_EQ(version.rule.cmdStep, formVerReqst::StepBoardRev);
    // Puts the marker back to idle so that the window does not look busy when the fixture closes
    // it.
    version.rule.cmdStep = formVerReqst::StepIdle;
}

TEST_F(MainWindowMenus, SwapExchangesThePortsAndReactivatesTheActiveModemWindow)
{
    // Gives the secondary link a port control of its own, so that the swap has two links to
    // exchange.
    ComGen::SecondaryComm().InitCommCtrl(Platform::CreateRealSerialControl(ini), 1, 2, nullptr);
    main.menuEditListInfo_Click();
    formListRequest& window = GlobalWindow<formListRequest>();
    ASSERT_TRUE(window.IsActiveChild());
    // Larger than 1500 on purpose: the link is serial, so activation must set 1500 and not take
    // this value.
    ComGen::PrimaryComm().ipResponseInterval = 2500;
    window.timerResponse->setInterval(1); // the swap's Form_Activate sets it back

    main.menuUtilsSwapPorts_Click();
    EXPECT_EQ(main.PanelText(2), "Com2 / Com1");
    EXPECT_EQ(ComGen::PrimaryComm().portNumber, 2);
    EXPECT_EQ(window.timerResponse->interval(), 1500);
    // A second swap undoes the first and puts the panel text back.
    main.menuUtilsSwapPorts_Click();
    EXPECT_EQ(main.PanelText(2), "Com1 / Com2");
}

} // namespace

namespace {

TEST(CommandRetryRule, ResponseIntervalTakesTheIpIntervalOnlyOverTcpAndAboveTheDesign)
{
    ScriptedResponder boxes;
    classComm link;
    link.ipResponseInterval = 3000;
    EXPECT_EQ(CommandRetryRule::ResponseInterval(link), 1500); // serial
    link.tcpUseIpPort = true;
    link.RestoreTcpUseIpPort(); // closed: only the working routing follows
    ASSERT_TRUE(link.GetWorkingTcpUseIpPort());
    // Over TCP the larger of the IP interval and 1500 is used: 1501 is taken as it is, while 900
    // is raised to 1500.
    for (const auto& [ip, expected] : {std::pair{1500, 1500}, {1501, 1501}, {900, 1500}}) {
        link.ipResponseInterval = static_cast<std::int16_t>(ip);
        EXPECT_EQ(CommandRetryRule::ResponseInterval(link), expected) << ip;
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
