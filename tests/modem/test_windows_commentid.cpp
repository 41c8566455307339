// The comment and short-ID window over a pseudo-terminal with the simulated modem: the
// programming jobs with their saves and the station reset, the queued job, refused short
// IDs, resends and the reset's time-outs.
#include "test_windows_fixture.h"

#include "fake_main_window.h"

#include "foundation/ui/keys.h"
#include "modem/globalx.h"
#include "modem/ui/formprogcommentid.h"
#include "params/modemparmimage.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Starts each test from a modem image of its own choosing. Open fills TransferParms, opens the
// window through the menu and pumps events until the replaced read service has delivered its
// result; programming commands sent after that travel over the pseudo-terminal to the simulated
// modem. The short ID and banner given to Open describe what the window believes, not what the
// simulator holds.
class CommentIdWindow : public ModemWindowTest {
protected:
    // Opens the window with a read service that finds the given modem.
    formProgCommentID& Open(const std::string& banner, std::int16_t shortId)
    {
        TransferParms = ModemParmImage{};
        GlobalX::ParseVersionReply(TransferParms.Identity, banner);
        // The window shows the short ID from Dev0, not the 001 at the start of the banner, so it
        // is set separately after the parse.
        TransferParms.Dev0.OriginAddress = shortId;
        formProgCommentID& window = GlobalWindow<formProgCommentID>();
        // The service answers on a later turn of the event loop, as the real one does.
        seam.answerRead = [this](const FakeMainWindow::ParmRequest& request, MainWindowSeam::ParmsReadDone done) {
            ++reads;
            // The requester is the timer's context object, so the callback is dropped if that
            // object is destroyed before the event loop turns.
            QTimer::singleShot(0, request.requester, [done] {
                bool parmsWereFound = true;
                bool typeMismatch = false;
                done(parmsWereFound, typeMismatch);
            });
        };
        main.menuEditProgCommentID_Click();
        // The count shows that a read was requested at all; the step alone could pass before the
        // read has begun.
        EXPECT_TRUE(Until([&] { return reads > 0 && window.rule.cmdStep != formProgCommentID::StepReading; }));
        return window;
    }

    static std::string Caption(const QLabel& label) { return label.text().toLatin1().toStdString(); }

    // Runs on through a whole test: a second Open adds to it rather than starting again from zero.
    int reads = 0;
    // The main window's read service replaced; everything else reaches the main window.
    FakeMainWindow seam{&main};
};

// The two versions lie on either side of a change in the reset: 2.03 is sent XSTATIONRESET 00 and
// given 5 response periods to restart, 2.02 is sent STATIONRESET and given 11.
const std::string kMx203 = "001:LUMENWAVE v2.03 Zoruvur-MX BCD \"Old\"\r";
const std::string kMx202 = "001:LUMENWAVE v2.02 Zoruvur-MX BCD \"Old\"\r";

TEST_F(CommentIdWindow, ShowsTheParametersReadOnOpening)
{
    formProgCommentID& window = Open(kMx203, 12);
    ASSERT_TRUE(window.loaded);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(window.rule.cmdStep, formProgCommentID::StepIdle);
    // BCD read as hexadecimal digits with A as 1 is 0x234, which is 564.
    EXPECT_EQ(window.textSerNum->text(), "564 - BCD");
    EXPECT_EQ(window.textComment->text(), "Old");
    EXPECT_EQ(window.textShortID->Text(), "12");
    EXPECT_EQ(Caption(*window.labelProgress),
              "Change Short ID and/or Comment\nPress Program Button When Ready");

    // F9 reads again; with a modifier it does nothing.
    int key = KeyCodes::KeyF9;
    window.Form_KeyDown(key, KeyCodes::ShiftMask);
    EXPECT_EQ(reads, 1);
    window.Form_KeyDown(key, 0);
    // The handler takes the key by reference and zeroes it once it has acted on it.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(Until([&] { return window.rule.cmdStep != formProgCommentID::StepReading; }));
}

TEST_F(CommentIdWindow, ProgramsTheShortIdThenSavesAndResets)
{
    formProgCommentID& window = Open(kMx203, 12);
    window.textShortID->SetText("7");
    window.buttonProgShortId_Click();
    EXPECT_EQ(Caption(*window.labelProgress), "Programming Short ID\n...Please Wait...");
    // Both conditions matter: the modem finishes its reset before the window has necessarily
    // handled the restart and gone back to idle.
    ASSERT_TRUE(Until([&] { return sim.ResetsDone() == 1 &&
                                   window.rule.cmdStep == formProgCommentID::StepIdle; }));
    // The ID is padded to three digits, so 7 goes out as 007. The order is set, save, then reset.
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"DEV00NOVSET 160:007", "DEV00NOVSAVE",
                                                        "XSTATIONRESET 00"}));
    EXPECT_EQ(sim.ShortId(), 7);
    EXPECT_EQ(window.windowParms.Dev0.OriginAddress, 7);
    EXPECT_EQ(Caption(*window.labelProgress),
              "Change Short ID and/or Comment\nPress Program Button When Ready");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(CommentIdWindow, CommentAskedForDuringTheShortIdJobRunsAfterItsReset)
{
    formProgCommentID& window = Open(kMx202, 12);
    window.textShortID->SetText("9");
    window.buttonProgShortId_Click();
    window.textComment->setText("Tower 3");
    window.buttonProgCommentStr_Click();
    // The second button is pressed while the short-ID job still runs, so the comment is held in
    // this flag instead of being sent into the middle of that job.
    EXPECT_TRUE(window.commentPending);
    // Each job ends with a reset of its own, so both are over after the second one.
    ASSERT_TRUE(Until([&] { return sim.ResetsDone() == 2 &&
                                   window.rule.cmdStep == formProgCommentID::StepIdle; }));
    // The short ID is saved with DEV00NOVSAVE and the comment with DEV00SAVE; the comment goes out
    // after the first job's reset, not between its commands.
    EXPECT_EQ(sim.Commands(),
              (std::vector<std::string>{"DEV00NOVSET 160:009", "DEV00NOVSAVE", "STATIONRESET",
                                        "COMMENT:Tower 3", "DEV00SAVE", "STATIONRESET"}));
    EXPECT_EQ(sim.Comment(), "Tower 3");
}

TEST_F(CommentIdWindow, ShortIdLimitsFollowTheModem)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Without wide short IDs at most 254; 0 is never a short ID.
    formProgCommentID& narrow = Open(kMx202, 12);
    EXPECT_EQ(narrow.textShortID->maxlength(), 3);
    for (const Case& c : {Case{"0", "An ID of 0 is an Invalid Short ID!"},
                          Case{"300", "An ID of 300 is too Large of a Short ID!"}}) {
        boxes.Clear();
        narrow.textShortID->SetText(c.text);
        narrow.buttonProgCommentStr_Click(); // an invalid short ID blocks the comment too
        ASSERT_EQ(boxes.Boxes().size(), 1U) << c.text;
        EXPECT_EQ(boxes.LastBox().text, c.message);
    }
    // The next Open asks for the same global window, so this one is unloaded first to have the
    // limits set again from the new banner.
    narrow.Unload();

    // With wide short IDs up to 1023, but 255 stays invalid; the whole ID goes into
    // parameter 160.
    formProgCommentID& wide = Open("001:LUMENWAVE v2.10 Zoruvur-MX BCD \"New\"\r", 12);
    EXPECT_EQ(wide.textShortID->maxlength(), 4);
    for (const Case& c : {Case{"255", "An ID of 255 is an Invalid Short ID!"},
                          Case{"1024", "An ID of 1024 is too Large of a Short ID!"}}) {
        boxes.Clear();
        wide.textShortID->SetText(c.text);
        wide.buttonProgShortId_Click();
        ASSERT_EQ(boxes.Boxes().size(), 1U) << c.text;
        EXPECT_EQ(boxes.LastBox().text, c.message);
    }
    // None of the four refused entries, two in each window, put a command on the line.
    EXPECT_TRUE(sim.Commands().empty());
    boxes.Clear();
    wide.textShortID->SetText("1000");
    wide.buttonProgShortId_Click();
    // Waiting for the first command is enough here, as the padding and the range are what is
    // tested; the rest of the job is not followed.
    ASSERT_TRUE(Until([&] { return !sim.Commands().empty(); }));
    EXPECT_EQ(sim.Commands().front(), "DEV00NOVSET 160:1000");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(CommentIdWindow, UnansweredCommandIsSentFourTimesThenReported)
{
    formProgCommentID& window = Open(kMx203, 12);
    // Silenced after Open, so that the window is loaded and idle before the modem stops answering.
    sim.SetSilent(true);
    window.textComment->setText("x");
    window.buttonProgCommentStr_Click();
    // Each direct call stands for one expired response period and resends the command, giving one
    // send and three resends.
    for (int i = 0; i < 3; ++i)
        window.timerResponse_Timer();
    ASSERT_TRUE(Until([&] { return sim.Commands().size() == 4; }));
    // The panel counts resends and not sends, so four commands show as 3.
    EXPECT_EQ(TestNumber(), "3");
    EXPECT_EQ(Caption(*window.labelProgress), "Programming Comment\n...Please Wait...");
    // The fourth time-out finds the resends used up: it reports the failure and returns to idle
    // without a fifth send.
    window.timerResponse_Timer();
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Unit not responding to Program Comment!");
    EXPECT_EQ(boxes.LastBox().title, "Error");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
    EXPECT_EQ(window.rule.cmdStep, formProgCommentID::StepIdle);
    EXPECT_EQ(sim.Commands(), std::vector<std::string>(4, "COMMENT:x"));
}

TEST_F(CommentIdWindow, RestartFrameThatNeverComesEndsTheResetWithItsMessage)
{
    struct Case {
        const std::string& banner;
        int periods; // response periods waited for the restart frame
    };
    for (const Case& c : {Case{kMx203, 5}, Case{kMx202, 11}}) {
        formProgCommentID& window = Open(c.banner, 12);
        sim.SetResetAnswers(false, false);
        boxes.Clear();
        window.textShortID->SetText("8");
        window.buttonProgShortId_Click();
        ASSERT_TRUE(Until([&] { return window.rule.cmdStep ==
                                       formProgCommentID::StepWaitingRestart; }));
        // Starting at 1 makes this one call short of the limit, 4 for version 2.03 and 10 for
        // 2.02. No message may appear until the call after the loop.
        for (int i = 1; i < c.periods; ++i)
            window.timerResponse_Timer();
        EXPECT_TRUE(boxes.Boxes().empty());
        window.timerResponse_Timer();
        ASSERT_EQ(boxes.Boxes().size(), 1U);
        EXPECT_EQ(boxes.LastBox().text, "Unit not responding to Program Complete!");
        EXPECT_EQ(window.rule.cmdStep, formProgCommentID::StepIdle);
        window.Unload();
    }
}

TEST_F(CommentIdWindow, DsrDropAbandonsTheJobAndItsReturnReadsAgainLater)
{
    formProgCommentID& window = Open(kMx203, 12);
    sim.SetSilent(true);
    window.buttonProgShortId_Click();
    bool dsr = false;
    window.RxDsrChange(dsr);
    EXPECT_EQ(window.rule.cmdStep, formProgCommentID::StepModemAbsent);
    // With the modem gone there is no answer to time, so the response timer must not go on
    // resending.
    EXPECT_FALSE(window.rule.TimerRunning());
    dsr = true;
    window.RxDsrChange(dsr);
    EXPECT_EQ(window.rule.cmdStep, formProgCommentID::StepModemBack);
    // After DSR returns the window lets response periods pass before it reads again: five calls
    // leave the count at 1 and the sixth starts the second read.
    for (int i = 0; i < 5; ++i)
        window.timerResponse_Timer();
    EXPECT_EQ(reads, 1);
    window.timerResponse_Timer();
    EXPECT_EQ(reads, 2);
    // Losing the modem in the middle of a job is handled without a message box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
