// The version request window over a pseudo-terminal with the simulated modem: the read of
// the identity, the resends and the setup-port baud search, and the final message.
#include "test_windows_fixture.h"

#include "modem/ui/formverreqst.h"

#include <QLabel>

namespace {

using VersionWindow = ModemWindowTest;

std::string LabelText(const QLabel& label)
{
    return label.text().toLatin1().toStdString();
}

TEST_F(VersionWindow, ReadsBannerAndBoardRevisionAndShowsThem)
{
    sim.SetSplitReplies(2); // every reply comes in two frames
    main.OpenVersionRequest(true);
    formVerReqst& window = GlobalWindow<formVerReqst>();
    ASSERT_TRUE(window.loaded);
    ASSERT_TRUE(window.IsActiveChild());
    EXPECT_TRUE(window.timerAutoStart->isActive());

    // Called directly instead of waiting for the timer. The call stops the timer and sends the
    // first request, so the read starts once.
    window.timerAutoStart_Timer();
    EXPECT_FALSE(window.timerAutoStart->isActive());
    EXPECT_EQ(window.rule.cmdStep, formVerReqst::StepBanner);
    ASSERT_TRUE(Until([&] { return window.rule.cmdStep == formVerReqst::StepIdle; }));

    // One command for each step of the read: the first brings the banner and the second the board
    // revision.
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", "GETRev"}));
    EXPECT_EQ(LabelText(*window.labelRead),
              "Zoruvur-MX  :  Version 2.10.05\n"
              "Serial Number = BCD - 564\n"
              "Short ID = 1\n"
              "Comment = \"Lab unit 3\"\n"
              "Board Rev = 3");
    EXPECT_FALSE(window.rule.TimerRunning());
    EXPECT_TRUE(boxes.Boxes().empty());

    // Opening it again only brings it forward: no new read.
    main.OpenVersionRequest(true);
    // An active auto-start timer here would mean that a second read was about to begin.
    EXPECT_FALSE(window.timerAutoStart->isActive());
    EXPECT_EQ(window.rule.cmdStep, formVerReqst::StepIdle);
}

// A reply that is not a number still completes the read: the revision is shown as -1 and no error
// box appears.
TEST_F(VersionWindow, BoardRevisionAnsweredWithTextShowsMinusOne)
{
    sim.SetReply("GETRev", "001:Rev 2");
    main.OpenVersionRequest(true);
    formVerReqst& window = GlobalWindow<formVerReqst>();
    window.timerAutoStart_Timer();
    ASSERT_TRUE(Until([&] { return window.rule.cmdStep == formVerReqst::StepIdle; }));

    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", "GETRev"}));
    const std::string shown = LabelText(*window.labelRead);
    // Takes the text after the last line break, which is the board revision line.
    EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), "Board Rev = -1");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(VersionWindow, IdentityTextFollowsTheRevisionFlag)
{
    ModemIdentity id;
    id.modelWord = "Zoruvur-MX";
    id.major = 2;
    id.minor = 4;
    // 4660 is 0x1234, and its digits appear as letters with A for 1, giving ABCD.
    id.serialNumber = 4660;
    id.shortId = 12;
    id.comment = "Tower 3";
    id.boardRev = 2;
    EXPECT_EQ(formVerReqst::VersionText(id),
              "Zoruvur-MX  :  Version 2.04\r\nSerial Number = ABCD - 4660\r\nShort ID = 12\r\n"
              "Comment = \"Tower 3\"\r\nBoard Rev = 2");
    // The flag decides whether the revision is printed: version 2.04 becomes 2.04.05, with the
    // version text b directly after it.
    id.revisionFound = true;
    id.revision = 5;
    id.versionText = "b";
    // The first 31 characters reach exactly to the end of the version, including the b.
    EXPECT_EQ(formVerReqst::VersionText(id).substr(0, 31), "Zoruvur-MX  :  Version 2.04.05b");
}

// Follows the whole search with a silent modem. Each of the three rates gets one send and three
// resends, so 12 commands go out before the twelfth time-out gives up, closes the window and
// restores the first rate.
TEST_F(VersionWindow, ResendsCountOnThePanelThenSearchesRatesThenGivesUp)
{
    sim.SetSilent(true);
    main.OpenVersionRequest(false);
    formVerReqst& window = GlobalWindow<formVerReqst>();
    ASSERT_TRUE(window.loaded);
    window.buttonOK_Click();
    ASSERT_TRUE(Until([&] { return sim.Commands().size() == 1; }));

    // Three resends at 9600, each counted on the test-number panel.
    for (int i = 0; i < 3; ++i)
        window.timerResponse_Timer();
    ASSERT_TRUE(Until([&] { return sim.Commands().size() == 4; }));
    EXPECT_EQ(TestNumber(), "3");
    EXPECT_EQ(window.rule.retryCount, 3);
    EXPECT_EQ(sim.LastFrameBaud(), 9600);

    // The fourth time-out moves the search on: a send at 19200, not counted.
    window.timerResponse_Timer();
    ASSERT_TRUE(Until([&] { return sim.Commands().size() == 5; }));
    EXPECT_EQ(sim.LastFrameBaud(), 19200);
    // The count starts again at each rate, so the new one gets its full three resends. The panel
    // is not reset with it.
    EXPECT_EQ(window.rule.retryCount, 0);
    EXPECT_EQ(TestNumber(), "3");

    // Through 19200 and 38400, then back at the first rate: the message, and the window goes.
    for (int i = 0; i < 7; ++i)
        window.timerResponse_Timer();
    ASSERT_TRUE(Until([&] { return sim.Commands().size() == 12; }));
    EXPECT_EQ(sim.LastFrameBaud(), 38400);
    EXPECT_TRUE(boxes.Boxes().empty());
    window.timerResponse_Timer();
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Unit not responding with Version!");
    EXPECT_EQ(boxes.LastBox().title, "Error");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
    EXPECT_FALSE(window.loaded);
    // Three resends at each of three rates make 9; the first send at a rate is not counted.
    EXPECT_EQ(TestNumber(), "9");
    EXPECT_EQ(ComGen::PrimaryComm().qspBaudRate, 9600);
    // The terminal's own speed is read as well, since the stored rate alone would not show that
    // the port was set back.
    EXPECT_EQ(pty.SlaveBaudRate(), 9600);
}

TEST_F(VersionWindow, AnswerAtTheSecondRateIsKeptAndCloseRestoresTheSavedRate)
{
    sim.SetAnswerOnlyAtBaud(19200);
    main.OpenVersionRequest(false);
    formVerReqst& window = GlobalWindow<formVerReqst>();
    window.buttonOK_Click();
    // Three resends at 9600 go unanswered, and the fourth time-out switches to 19200, where the
    // modem replies.
    for (int i = 0; i < 4; ++i)
        window.timerResponse_Timer();
    ASSERT_TRUE(Until([&] { return window.rule.cmdStep == formVerReqst::StepIdle; }));
    // A successful search leaves the link at the rate that worked, so later reads in this window
    // start from it.
    EXPECT_EQ(ComGen::PrimaryComm().qspBaudRate, 19200);
    EXPECT_EQ(window.identity.modelWord, "Zoruvur-MX");

    // A second read that the operator abandons while it waits: Close gives the link back the
    // rate it had when the window loaded.
    sim.SetSilent(true);
    window.buttonOK_Click();
    EXPECT_EQ(window.rule.cmdStep, formVerReqst::StepBanner);
    window.buttonClose_Click();
    EXPECT_FALSE(window.loaded);
    EXPECT_EQ(ComGen::PrimaryComm().qspBaudRate, 9600);
}

TEST_F(VersionWindow, TimeOutWaitsWhileAnotherWindowIsInFront)
{
    sim.SetSilent(true);
    main.OpenVersionRequest(false);
    formVerReqst& window = GlobalWindow<formVerReqst>();
    window.buttonOK_Click();
    QWidget other;
    QMdiSubWindow* otherSub = main.mdiArea()->addSubWindow(&other);
    otherSub->show();
    main.mdiArea()->setActiveSubWindow(otherSub);
    ASSERT_FALSE(window.IsActiveChild());
    // With another window in front, a time-out neither resends nor counts, and the timer keeps
    // running so that the wait can go on later.
    window.timerResponse_Timer();
    EXPECT_EQ(window.rule.retryCount, 0);
    EXPECT_TRUE(window.rule.TimerRunning());
    // The widget lives on the stack while the subwindow is its parent; detaching it first keeps
    // the delete below from destroying it too.
    otherSub->setWidget(nullptr);
    delete otherSub;
}

TEST_F(VersionWindow, NoModemOnTheCableUnloadsBeforeSending)
{
    // The reference to the fake port lets the test confirm at the end that nothing was written to
    // it.
    const FakeSerialControl& port = OpenPrimaryLinkWithoutModem();
    ASSERT_TRUE(ComGen::PrimaryComm().comPortOpen);
    // The port is open but DSR is off, so the refusal comes from the missing modem and not from a
    // closed port.
    ASSERT_FALSE(ComGen::PrimaryComm().GetDSR());
    main.OpenVersionRequest(false);
    formVerReqst& window = GlobalWindow<formVerReqst>();
    window.buttonOK_Click();
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text,
              "Make sure Modem is Connected to Serial Cable and Power is Applied!");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::None);
    EXPECT_FALSE(window.loaded);
    EXPECT_TRUE(port.Written().empty());
}

} // namespace
