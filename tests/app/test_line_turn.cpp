// Requests of several windows on the one line, through the real main window over the simulated
// modem on a pseudo-terminal: they go out one at a time, in the order asked, and each reply is
// taken by the request it answers, whichever window is in front.
#include "main_window_fixture.h"

#include "link/classcomm.h"
#include "link/commsubscriber.h"
#include "modem/lineturn.h"
#include "modem/ui/commandretryrule.h"
#include "modem/ui/formprogcommentid.h"
#include "modem/ui/formverreqst.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "platform/clock.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class LineTurnTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        image = LoadLabUnit();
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

    ModemParmImage image;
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

// ---- Lost frames and closed windows, on the program's clock ----------------------------------

// How many times each command was heard.
std::map<std::string, int> Counted(const std::vector<std::string>& commands)
{
    std::map<std::string, int> counts;
    for (const std::string& command : commands)
        ++counts[command];
    return counts;
}

// The commands heard more than once, with their counts.
std::map<std::string, int> Repeated(const std::vector<std::string>& commands)
{
    std::map<std::string, int> repeated;
    for (const auto& [command, count] : Counted(commands))
        if (count > 1)
            repeated[command] = count;
    return repeated;
}

// The line's turn on a test clock: the program's time moves only when the test says so, and a
// window's response timer reaches its handler only through the test.
class LineTurnTimed : public LineTurnTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LineTurnTest::SetUp());
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
        // The parameter format this program writes, so that a save programs the unit.
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                             "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        clock.emplace(Platform::SecondsSinceMidnight());
        useClock.emplace(*clock);
    }

    void TearDown() override
    {
        useClock.reset();
        LineTurnTest::TearDown();
    }

    // A window whose response ticks the test gives: its timer, and its handler.
    struct Ticked {
        QTimer* timer;
        std::function<void()> tick;
    };
    template <class Window>
    static Ticked TicksOf(Window& window)
    {
        DetachTimers(window);
        return {window.timerResponse, [&window] { window.timerResponse_Timer(); }};
    }

    // Runs until `done`: while the unit hears something the line is busy; once it has heard
    // nothing for a while, a full response interval passes on the program's clock and each
    // window whose response timer runs gets its tick. False when `done` did not come.
    bool RunUntil(const std::function<bool()>& done, const std::vector<Ticked>& windows)
    {
        for (int round = 0; round < 60; ++round) {
            const std::size_t heard = sim.Commands().size();
            if (Pump([&] { return done() || sim.Commands().size() != heard; }, 400))
                continue;
            if (done())
                return true;
            clock->Advance(CommandRetryRule::StandardInterval / 1000.0);
            for (const Ticked& window : windows)
                if (window.timer->isActive())
                    window.tick();
        }
        return done();
    }

    // Program Parameters started from its menu with three values that differ from the unit's
    // (the comment `comment`, the CWID, a value of device 0); its response ticks are the test's.
    formParmsRdWr* StartProgramParameters(const char* comment)
    {
        UserParms = image;
        UserParms.Dev0.TxTimeout = static_cast<std::int16_t>(UserParms.Dev0.TxTimeout + 1);
        UserParms.Identity.comment = comment;
        UserParms.Cwid = {40, "LOST"};
        Trigger("menuEditProgram");
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        if (!dialog.loaded)
            return nullptr;
        DetachServiceTimers();
        QTest::mouseClick(dialog.buttonOK, Qt::LeftButton);
        return &dialog;
    }

    static bool JobEnded(const formParmsRdWr& dialog)
    {
        return dialog.state() == formParmsRdWr::StateIdle && dialog.UnitWriteJob().empty();
    }

    // The unit holds what Program Parameters wrote.
    void ExpectProgrammed(const formParmsRdWr& dialog, const char* comment)
    {
        EXPECT_EQ(sim.Comment(), comment);
        EXPECT_NE(sim.ReplyTo("CWID").find("LOST"), std::string::npos) << sim.ReplyTo("CWID");
        // Device 0's transmit time-out, its parameter 31.
        const auto& dev0 = sim.DeviceList(0);
        const auto txTimeout = std::find_if(dev0.begin(), dev0.end(), [](const auto& pair) { return pair.first == 31; });
        ASSERT_NE(txTimeout, dev0.end());
        EXPECT_EQ(txTimeout->second, image.Dev0.TxTimeout + 1);
        EXPECT_TRUE(dialog.valuesSaved);
        EXPECT_EQ(sim.ResetsDone(), 1);
    }

    std::optional<Platform::TestClock> clock;
    std::optional<Platform::ScopedClock> useClock;
};

// Program Parameters' comment is lost on its way once: the job resends it, and the unit's ":Ok"
// to the resend completes it. The job's next command is answered by its own ":Ok": the unit
// hears the comment twice and every other command once, and holds every value written.
TEST_F(LineTurnTimed, TheCommandAfterALostFrameIsAnsweredByItsOwnOk)
{
    const std::size_t from = sim.Commands().size();
    sim.SetHearOnlySend("COMMENT:Lost frame", 2);
    formParmsRdWr* started = StartProgramParameters("Lost frame");
    ASSERT_NE(started, nullptr);
    formParmsRdWr& dialog = *started;
    const Ticked job = TicksOf(dialog);
    ASSERT_TRUE(RunUntil([&] { return JobEnded(dialog); }, {job})) << ::testing::PrintToString(CommandsFrom(from));

    const std::vector<std::string> heard = CommandsFrom(from);
    EXPECT_EQ(Repeated(heard), (std::map<std::string, int>{{"COMMENT:Lost frame", 2}}))
        << ::testing::PrintToString(heard);
    EXPECT_EQ(Counted(heard)["DEV00SAVE"], 1) << ::testing::PrintToString(heard);
    ExpectProgrammed(dialog, "Lost frame");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// Version Request asks the unit and is closed before the answer comes: Program Comment / ID
// open behind it, or opened afterwards (it then reads the unit first). The answer to Version
// Request is dropped; everything sent after it goes out once, each answered by its own reply,
// and the comment programmed is saved.
class ClosedWithRequestOut : public LineTurnTimed, public ::testing::WithParamInterface<bool> {};

TEST_P(ClosedWithRequestOut, CostsTheNextWindowNothing)
{
    const bool openBehind = GetParam();
    formProgCommentID* opened = openBehind ? OpenCommentId() : nullptr;
    ASSERT_TRUE(opened != nullptr || !openBehind);
    const std::size_t from = sim.Commands().size();

    Trigger("menuEditVersion");
    formVerReqst& version = GlobalWindow<formVerReqst>();
    ASSERT_TRUE(version.loaded);
    DetachTimers(version);
    sim.SetListening(false);
    version.timerAutoStart_Timer();
    ASSERT_EQ(version.rule.cmdStep, formVerReqst::StepBanner);
    version.Unload();
    ASSERT_FALSE(version.loaded);
    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() > from && sim.Unread() == 0; }));
    Pump([] { return false; }, 300); // its answer comes back

    if (!openBehind)
        Trigger("menuEditProgCommentID");
    formProgCommentID& job = GlobalWindow<formProgCommentID>();
    formParmsGetCurrent& read = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(job.loaded);
    const std::vector<Ticked> ticks{TicksOf(job), TicksOf(read)};
    const auto idle = [&] {
        return !read.loaded && job.rule.cmdStep == formProgCommentID::StepIdle && !job.textSerNum->text().isEmpty() &&
               job.IsActiveChild();
    };
    ASSERT_TRUE(RunUntil(idle, ticks)) << ::testing::PrintToString(CommandsFrom(from));
    job.textComment->setText("After a close");
    QTest::mouseClick(job.buttonProgCommentStr, Qt::LeftButton);
    ASSERT_TRUE(RunUntil([&] { return idle() && sim.ResetsDone() == 1; }, ticks))
        << ::testing::PrintToString(CommandsFrom(from));

    const std::vector<std::string> heard = CommandsFrom(from);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "");
    EXPECT_EQ(Repeated(std::vector<std::string>(heard.begin() + 1, heard.end())), (std::map<std::string, int>{}))
        << ::testing::PrintToString(heard);
    EXPECT_EQ(Counted(heard)["COMMENT:After a close"], 1) << ::testing::PrintToString(heard);
    EXPECT_EQ(sim.Comment(), "After a close");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(LineTurn, ClosedWithRequestOut, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("NextOpenBehind") : std::string("NextOpenedAfter");
                         });

// Version Request asks the unit while Program Parameters waits for the answer to its comment,
// whose frame was lost: the job's resend of the comment is the one resend. Each request goes
// out once and in turn, Version Request shows the unit's board revision, and the unit holds
// every value the job wrote.
TEST_F(LineTurnTimed, ALostFrameInOneOfTwoJobsCostsOneResend)
{
    const std::size_t from = sim.Commands().size();
    sim.SetHearOnlySend("COMMENT:Two jobs", 2);
    formParmsRdWr* started = StartProgramParameters("Two jobs");
    ASSERT_NE(started, nullptr);
    formParmsRdWr& dialog = *started;
    const Ticked jobTicks = TicksOf(dialog);
    ASSERT_TRUE(Pump([&] { return Counted(CommandsFrom(from))["COMMENT:Two jobs"] == 1 && sim.Unread() == 0; }, 15000))
        << ::testing::PrintToString(CommandsFrom(from));

    const std::size_t atVersion = sim.Commands().size();
    Trigger("menuEditVersion");
    formVerReqst& version = GlobalWindow<formVerReqst>();
    ASSERT_TRUE(version.loaded);
    const Ticked versionTicks = TicksOf(version);
    version.timerAutoStart_Timer();
    ASSERT_TRUE(RunUntil([&] { return JobEnded(dialog) && version.rule.cmdStep == formVerReqst::StepIdle; },
                         {jobTicks, versionTicks}))
        << ::testing::PrintToString(CommandsFrom(from));

    // The comment's lost frame came before Version Request; from then on each went out once.
    const std::vector<std::string> heard = CommandsFrom(atVersion);
    EXPECT_EQ(Repeated(heard), (std::map<std::string, int>{})) << ::testing::PrintToString(CommandsFrom(from));
    EXPECT_EQ(Counted(heard)["COMMENT:Two jobs"], 1) << ::testing::PrintToString(heard);
    EXPECT_EQ(Counted(heard)["GETRev"], 1) << ::testing::PrintToString(heard);
    const std::string shown = Shown(*version.labelRead);
    EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), "Board Rev = 3") << shown;
    ExpectProgrammed(dialog, "Two jobs");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

} // namespace
