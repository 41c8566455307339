// Requests of several windows on the one line, through the real main window over the simulated
// modem on a pseudo-terminal: they go out one at a time, in the order asked, and each reply is
// taken by the request it answers, whichever window is in front.
#include "main_window_fixture.h"

#include "link/classcomm.h"
#include "link/commsubscriber.h"
#include "modem/lineturn.h"
#include "modem/ui/formprogcommentid.h"
#include "modem/ui/formverreqst.h"
#include "paramui/ui/formparmsgetcurrent.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

class LineTurnTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        LoadLabUnit();
    }

    void TearDown() override { StopMainWindow(); }

    // Program Comment / ID opened through its menu, its unit read, idle and in front.
    formProgCommentID* OpenCommentId()
    {
        Trigger("menuEditProgCommentID");
        formProgCommentID& window = GlobalWindow<formProgCommentID>();
        const bool ready = window.loaded && Pump([&] {
            return !GlobalWindow<formParmsGetCurrent>().loaded && window.rule.cmdStep == formProgCommentID::StepIdle &&
                   !window.textSerNum->text().isEmpty() && window.IsActiveChild();
        }, 15000);
        return ready ? &window : nullptr;
    }

    static std::string Shown(const QLabel& label) { return label.text().toStdString(); }

    // The unit stops listening (what is sent meanwhile waits in the line), Version Request asks
    // it (its banner out, not yet answered), and the operator brings Program Comment / ID
    // forward and programs `comment`. Version Request, or nullptr where a step did not come.
    formVerReqst* CommentBehindHeldBanner(formProgCommentID& job, const char* comment)
    {
        sim.SetListening(false);
        Trigger("menuEditVersion");
        formVerReqst& version = GlobalWindow<formVerReqst>();
        if (!version.loaded)
            return nullptr;
        DetachTimers(version);
        version.timerAutoStart_Timer();
        if (version.rule.cmdStep != formVerReqst::StepBanner)
            return nullptr;
        job.SetFocusToWindow();
        if (!Pump([&] { return job.IsActiveChild(); }))
            return nullptr;
        job.textComment->setText(comment);
        QTest::mouseClick(job.buttonProgCommentStr, Qt::LeftButton);
        return &version;
    }
};

// Version Request asks the unit (its banner request on the line, not yet answered), then the
// operator brings Program Comment / ID forward and programs a comment. The unit hears the
// comment only once the banner is answered; Version Request's board revision comes from the
// unit's answer to "GETRev", never from the comment's ":Ok"; the comment is saved by its own
// ":Ok"s.
TEST_F(LineTurnTest, EachReplyAnswersItsOwnRequest)
{
    formProgCommentID* opened = OpenCommentId();
    ASSERT_NE(opened, nullptr);
    formProgCommentID& job = *opened;
    DetachTimers(job);
    const std::size_t from = sim.Commands().size();

    formVerReqst* held = CommentBehindHeldBanner(job, "Turn test");
    ASSERT_NE(held, nullptr);
    formVerReqst& version = *held;
    ASSERT_EQ(job.rule.cmdStep, formProgCommentID::StepCommentSent);
    // The comment waits for the banner's answer, and its response timer with it.
    EXPECT_EQ(LineTurn::Primary().WaitingCount(), 1u);
    EXPECT_TRUE(job.rule.WaitingForTurn());

    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] {
        return version.rule.cmdStep == formVerReqst::StepIdle && job.rule.cmdStep == formProgCommentID::StepIdle;
    }, 15000)) << ::testing::PrintToString(CommandsFrom(from));

    const std::string shown = Shown(*version.labelRead);
    EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), "Board Rev = 3") << shown;
    EXPECT_EQ(sim.Comment(), "Turn test");
    const std::vector<std::string> heard = CommandsFrom(from);
    ASSERT_GE(heard.size(), 5u) << ::testing::PrintToString(heard);
    // Asked in this order, each after the answer to the one before: the banner, the comment,
    // then Version Request's next ahead of the comment's save.
    EXPECT_EQ((std::vector<std::string>(heard.begin(), heard.begin() + 5)),
              (std::vector<std::string>{"", "COMMENT:Turn test", "GETRev", "DEV00SAVE", "XSTATIONRESET 00"}));
    EXPECT_EQ(sim.ResetsDone(), 1);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    EXPECT_EQ(LineTurn::Primary().WaitingCount(), 0u);
}

// A job's request whose frame is lost, behind another window: a read of the front window asked
// meanwhile waits; the job's resend goes first (it holds the line), its ":Ok" is its own, and
// the read then gets the unit's answers.
TEST_F(LineTurnTest, AJobsResendKeepsTheLineAndItsOwnOk)
{
    formProgCommentID* opened = OpenCommentId();
    ASSERT_NE(opened, nullptr);
    formProgCommentID& job = *opened;
    DetachTimers(job);
    const std::size_t from = sim.Commands().size();
    sim.SetHearOnlySend("DEV00SAVE", 2);
    job.textComment->setText("Lost once");
    QTest::mouseClick(job.buttonProgCommentStr, Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return job.rule.cmdStep == formProgCommentID::StepCommentSave && sim.Commands().size() >= from + 2; }));

    Trigger("menuEditVersion");
    formVerReqst& version = GlobalWindow<formVerReqst>();
    ASSERT_TRUE(version.loaded);
    DetachTimers(version);
    version.timerAutoStart_Timer();
    ASSERT_FALSE(job.IsActiveChild());
    EXPECT_TRUE(version.rule.WaitingForTurn());

    // The job's time-out, behind Version Request: it resends its save.
    job.timerResponse_Timer();
    ASSERT_TRUE(Pump([&] {
        return version.rule.cmdStep == formVerReqst::StepIdle && job.rule.cmdStep == formProgCommentID::StepIdle;
    }, 15000)) << ::testing::PrintToString(CommandsFrom(from));

    const std::string shown = Shown(*version.labelRead);
    EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), "Board Rev = 3") << shown;
    EXPECT_EQ(sim.Comment(), "Lost once");
    const std::vector<std::string> heard = CommandsFrom(from);
    ASSERT_GE(heard.size(), 6u) << ::testing::PrintToString(heard);
    EXPECT_EQ((std::vector<std::string>(heard.begin(), heard.begin() + 6)),
              (std::vector<std::string>{"COMMENT:Lost once", "DEV00SAVE", "DEV00SAVE", "", "XSTATIONRESET 00", "GETRev"}));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// A job that holds the Primary line for itself alone (as the programming window does during a
// firmware load).
class HoldingJob final : public CommSubscriber {
public:
    std::string ExclusiveLinkJob() const override { return "Program Flash"; }
    std::string LinkJob() const override { return "Program Flash"; }
};

// Program Comment / ID's comment waits for its turn behind Version Request's unanswered banner;
// a job then takes the line for itself alone, and the operator closes Version Request. The
// comment's turn comes while the line is held: it is refused as the window's own work, without
// a box the operator never asked for, and the unit hears nothing of it.
TEST_F(LineTurnTest, AFrameWhoseTurnComesUnderAHoldIsRefusedWithoutABox)
{
    formProgCommentID* opened = OpenCommentId();
    ASSERT_NE(opened, nullptr);
    formProgCommentID& job = *opened;
    DetachTimers(job);
    const std::size_t from = sim.Commands().size();

    formVerReqst* held = CommentBehindHeldBanner(job, "Under a hold");
    ASSERT_NE(held, nullptr);
    formVerReqst& version = *held;
    ASSERT_TRUE(job.rule.WaitingForTurn());

    HoldingJob holder;
    ComGen::PrimaryComm().RegisterForDsrChange(&holder, false);
    boxes.Clear();
    version.Unload();
    ASSERT_FALSE(version.loaded);
    sim.SetListening(true);
    Pump([] { return false; }, 300); // the turn passes on, and anything sent reaches the unit
    EXPECT_FALSE(job.rule.WaitingForTurn());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    const std::vector<std::string> heard = CommandsFrom(from);
    EXPECT_EQ(heard, std::vector<std::string>{""}) << ::testing::PrintToString(heard);
    ComGen::PrimaryComm().DeRegisterForAll(&holder);
}

} // namespace
