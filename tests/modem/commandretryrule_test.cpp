// The step rule's reply matching: a text reply counts only from the unit addressed (or the
// modem on the cable once its address is known), the ":Ok" of any send of a command completes
// it, and a late ":Ok" that may still follow is never taken for the next command's.
#include "modem/ui/commandretryrule.h"

#include "link/classcomm.h"
#include "link/commsubscriber.h"
#include "modem/globalx.h"
#include "platform/clock.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

QspRxEntry Text(std::int64_t sender, const std::string& data)
{
    QspRxEntry entry;
    entry.id = sender;
    entry.func = QspFuncText;
    entry.data = data;
    return entry;
}

TEST(CommandRetryRuleReplies, SenderMustBeTheUnitAddressed)
{
    struct Case {
        UnitAddress addressed;
        UnitAddress localUnit;
        std::int64_t sender;
        bool taken;
    };
    const Case cases[] = {
        {0, NoUnitAddress, 7, true},   // the modem on the cable, its address not known yet
        {0, 1, 0, true},               // answering as unit 0
        {0, 1, 1, true},               // answering with its own address
        {0, 1, 3, false},              // another unit
        {5, NoUnitAddress, 5, true},   // the remote unit addressed
        {5, NoUnitAddress, 6, false},  // another remote unit
        {5, NoUnitAddress, 0, false},
        {5, 1, 1, true},               // relayed by the modem on the cable
        {NoUnitAddress, 1, 9, true},   // a plain line (Zova port): nothing to judge by
        {5, NoUnitAddress, -1, true},  // a lone control character carries no letters
    };
    for (const Case& c : cases) {
        QTimer timer;
        CommandRetryRule rule(timer);
        rule.localUnit = c.localUnit;
        rule.NoteSend(c.addressed, false);
        EXPECT_EQ(rule.TakesReply(Text(c.sender, "001:Ok\r")), c.taken)
            << c.addressed << " " << c.localUnit << " " << c.sender;
    }
    // Frames that are no text replies are not judged.
    QTimer timer;
    CommandRetryRule rule(timer);
    rule.NoteSend(5, false);
    QspRxEntry restart = Text(6, "");
    restart.func = QspFuncRestart;
    EXPECT_TRUE(rule.TakesReply(restart));
}

// A job gave the modem on the cable a new short ID after the window read it: the modem answers
// under that one, for a command to it (unit 0 or its address as read); a remote unit addressed
// is still told by its own address.
TEST(CommandRetryRuleReplies, TheModemOnTheCableAnswersUnderTheShortIdLastWrittenToIt)
{
    struct Case {
        UnitAddress addressed;
        std::int64_t sender;
        bool taken;
    };
    const Case cases[] = {
        {0, 3, true},  // the new short ID
        {1, 3, true},  // addressed by the short ID read
        {0, 4, false}, // another unit
        {5, 3, false}, // a remote unit addressed
    };
    CommandRetryRule::Link().NoteShortIdWritten(3);
    for (const Case& c : cases) {
        QTimer timer;
        CommandRetryRule rule(timer);
        rule.localUnit = 1;
        rule.NoteSend(c.addressed, false);
        EXPECT_EQ(rule.TakesReply(Text(c.sender, "003:Ok\r")), c.taken) << c.addressed << " " << c.sender;
    }
    ComGen::ReleaseCommObjects(); // the next test's link has renumbered nothing
}

TEST(CommandRetryRuleReplies, OkOfAnySendIsTakenAndALateOneNeverAnswersTheNextCommand)
{
    // Scripts of events: S a command's first send, R a resend of it (after its interval ran
    // out), o an ":Ok" that must be taken, x an ":Ok" that must be dropped, t another text,
    // + a full response interval passing on the program's clock, - a little less.
    struct Case {
        const char* script;
        const char* what;
    };
    const Case cases[] = {
        {"S o", "answers the first send"},
        {"S R o", "hears only the second send"},
        {"S R R o", "hears only the third send"},
        {"S R R R o", "hears only the fourth send"},
        {"S R R R o S R o", "the next command's resend is taken when nothing more came"},
        {"S R o S x o", "late answer of the first send: the second send's follows it"},
        {"S R R o S x + o", "late answer of the second send: the third send's follows it"},
        {"S R R o S x x o", "a slow unit answered all three sends: both later ones are dropped"},
        {"S R R R o S x x x o", "all four sends answered late: the three later ones are dropped"},
        {"S R R o S - x x o", "each owed one within the last resend's interval is dropped"},
        {"S R R o S x t o", "the unit answered something else: no more of the last are ahead"},
        {"S R o S x R o S o", "the dropped one was the next command's own: its resend is taken"},
        {"S R o S t o", "the unit answered something else first: nothing of the last is ahead"},
        {"S t R o S o", "answered before the resend: the resend's answer owes nothing"},
        {"S o S o S o", "answers at once: nothing is ever owed"},
        {"S R o + S o", "the resend's own not back within a full interval: not coming"},
        {"S R o S - x o", "within the resend's interval its own may still come"},
        {"S R + R o - S x x o", "the interval counts from the last resend"},
    };
    const QspRxEntry ok = Text(0, "001:Ok\r");
    const QspRxEntry other = Text(0, "001:RSSI: -090 Dbm\r");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + ": " + c.what);
        Platform::TestClock clock(43200.0);
        const Platform::ScopedClock useClock(clock);
        QTimer timer;
        timer.setInterval(CommandRetryRule::StandardInterval);
        CommandRetryRule rule(timer);
        for (const char* event = c.script; *event != '\0'; ++event) {
            switch (*event) {
            case 'S': rule.NoteSend(0, false); break;
            case 'R': rule.NoteSend(0, true); break;
            case '+': clock.Advance(1.5); break;
            case '-': clock.Advance(1.4); break;
            case 'o': EXPECT_TRUE(rule.TakesReply(ok)) << event - c.script; break;
            case 'x': EXPECT_FALSE(rule.TakesReply(ok)) << event - c.script; break;
            case 't': EXPECT_TRUE(rule.TakesReply(other)) << event - c.script; break;
            default: break;
            }
        }
    }

    // A resend drops what was gathered for the send before.
    QTimer timer;
    CommandRetryRule rule(timer);
    rule.NoteSend(0, false);
    rule.replyText = "001:O";
    rule.NoteSend(0, true);
    EXPECT_TRUE(rule.replyText.empty());
}

TEST(CommandRetryRuleReplies, RestartedJobOwesTheAbandonedStepsReplyOnly)
{
    QTimer timer;
    CommandRetryRule rule(timer);
    const QspRxEntry banner = Text(1, "001:LUMENWAVE v2.10 Zoruvur-MX\r");

    // Sent, nothing back, the job starts again: the next reply is the abandoned step's.
    rule.cmdStep = 3;
    rule.NoteSend(0, false);
    rule.replyText = "001:LUM";
    rule.AbandonStep();
    EXPECT_TRUE(rule.replyText.empty());
    rule.NoteSend(0, false);
    EXPECT_FALSE(rule.TakesReply(banner));
    EXPECT_TRUE(rule.TakesReply(banner));

    // The step had its answer, or no job was running: nothing is owed.
    rule.NoteSend(0, false);
    EXPECT_TRUE(rule.TakesReply(banner));
    rule.AbandonStep();
    rule.NoteSend(0, false);
    EXPECT_TRUE(rule.TakesReply(banner));
    rule.cmdStep = 0;
    rule.NoteSend(0, false);
    rule.AbandonStep();
    rule.NoteSend(0, false);
    EXPECT_TRUE(rule.TakesReply(banner));

    // The late reply never came within an interval: the new run's resend takes the next one.
    rule.cmdStep = 3;
    rule.NoteSend(0, false);
    rule.AbandonStep();
    rule.NoteSend(0, false);
    rule.NoteSend(0, true);
    EXPECT_TRUE(rule.TakesReply(banner));
}

// A parser as the reply parsers are: it looks at the first line with a ":" and takes it
// when it is "001:Rev <n>" with its CR; otherwise it keeps that line and the two after it.
std::string BoardRevLike(const std::string& text)
{
    const std::string line = GlobalX::GetReplyLines(text, ":", "", 2);
    if (line.rfind("001:Rev ", 0) == 0 && line.back() == '\r')
        return {};
    return line.empty() ? text : line;
}

TEST(CommandRetryRuleReplies, LineTheParserDoesNotTakeHidesNoReplyBehindIt)
{
    struct Case {
        std::vector<std::string> frames;
        bool complete;
    };
    const Case cases[] = {
        {{"001:Rev 3\r"}, true},
        {{"001:LUMENWAVE v2\r", "001:Rev 3\r"}, true},             // a late banner in front
        {{"001:A\r001:B\r001:C\r001:D\r", "001:Rev 3\r"}, true}, // more lines than are cut
        {{"001:A\r001:B\r001:C\r001:D", "\r", "001:Rev 3\r"}, true},
        {{"001:LUMENWAVE v2\r001:Re", "v 3\r"}, true},             // the reply split over frames
        {{"001:LUMENWAVE v2\r", "001:Rev"}, false},               // still arriving
    };
    for (const Case& c : cases) {
        std::string kept;
        bool complete = false;
        for (const std::string& frame : c.frames) {
            kept = CommandRetryRule::ParseGathered(kept + frame, BoardRevLike);
            complete = kept.empty();
        }
        EXPECT_EQ(complete, c.complete) << c.frames.front();
    }

    // What is kept never grows past the longest reply; it is cut at a line start.
    std::string flood;
    for (int line = 0; line < 2000; ++line)
        flood += "001:noise " + std::to_string(line) + "\r";
    const std::string kept = CommandRetryRule::ParseGathered(flood, BoardRevLike);
    EXPECT_LE(kept.size(), CommandRetryRule::MaxGatheredText);
    EXPECT_EQ(kept.rfind("001:noise ", 0), 0u);
}

} // namespace

// The ticks counted while the unit comes back on the line are no command: they end with the
// step they began in, or with the next send.
TEST(CommandRetryRuleJob, UnitWaitIsNoCommandUntilTheStepChangesOrACommandGoesOut)
{
    QTimer timer;
    CommandRetryRule rule(timer);
    rule.cmdStep = 12;
    rule.StartUnitWait();
    EXPECT_TRUE(rule.TimerRunning());
    EXPECT_FALSE(rule.CommandOutstanding());
    rule.StopTimer();
    rule.StartTimer(); // the next tick of the same wait
    EXPECT_FALSE(rule.CommandOutstanding());

    rule.cmdStep = 13; // a step of the window's own with the timer running
    EXPECT_TRUE(rule.CommandOutstanding());
    rule.cmdStep = 12;
    EXPECT_FALSE(rule.CommandOutstanding());
    rule.NoteSend(0, false); // a command in the wait's step
    EXPECT_TRUE(rule.CommandOutstanding());
    rule.StopTimer();
    EXPECT_FALSE(rule.CommandOutstanding());
}

// A time-out held back because the window is not the active child waits for the window to
// come forward: nothing of the window's is on the line until it goes on.
TEST(CommandRetryRuleJob, ResendWaitingForActivationIsNoCommandUntilTheWindowGoesOn)
{
    CommSubscriber window;
    struct Case {
        const char* label;
        std::function<void(CommandRetryRule&)> goOn;
    };
    const Case cases[] = {
        {"a late reply restarts the interval", [](CommandRetryRule& r) { r.StopTimer(); r.StartTimer(); }},
        {"the next command", [](CommandRetryRule& r) { r.NoteSend(0, false); }},
        {"a resend", [](CommandRetryRule& r) { r.NoteSend(0, true); }},
        {"the tick let through", [&window](CommandRetryRule& r) {
             EXPECT_TRUE(r.ResponseTickMayAct(window, true, false));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTimer timer;
        CommandRetryRule rule(timer);
        rule.cmdStep = 3;
        rule.NoteSend(0, false);
        rule.StartTimer();
        ASSERT_TRUE(rule.CommandOutstanding());

        EXPECT_FALSE(rule.ResponseTickMayAct(window, false, false));
        EXPECT_TRUE(rule.InActivationWait());
        EXPECT_FALSE(rule.CommandOutstanding());
        EXPECT_FALSE(rule.StepUnderWay());
        EXPECT_FALSE(rule.ResponseTickMayAct(window, false, true)); // a later tick, still behind
        EXPECT_FALSE(rule.CommandOutstanding());

        c.goOn(rule);
        if (!rule.TimerRunning())
            rule.StartTimer();
        EXPECT_FALSE(rule.InActivationWait());
        EXPECT_TRUE(rule.CommandOutstanding());
        EXPECT_TRUE(rule.StepUnderWay());
    }

    // A stopped timer ends the wait; the step stays the job's until the window ends it.
    QTimer timer;
    CommandRetryRule rule(timer);
    rule.cmdStep = 3;
    rule.NoteSend(0, false);
    rule.StartTimer();
    EXPECT_FALSE(rule.ResponseTickMayAct(window, false, false));
    rule.StopTimer();
    EXPECT_FALSE(rule.InActivationWait());
    EXPECT_TRUE(rule.StepUnderWay());
}

// Every send takes the next number of one order shared by all windows; a resend keeps its
// command's number and takes a number of its own as the last send.
TEST(CommandRetryRuleJob, SendsAreNumberedInOneOrderAcrossWindows)
{
    QTimer timerA;
    QTimer timerB;
    CommandRetryRule a(timerA);
    CommandRetryRule b(timerB);
    a.NoteSend(0, false);
    b.NoteSend(0, false);
    EXPECT_LT(a.CommandOrder(), b.CommandOrder());
    a.NoteSend(0, true);
    EXPECT_LT(a.CommandOrder(), b.CommandOrder());
    EXPECT_GT(a.LastSendOrder(), b.LastSendOrder());
    EXPECT_GT(CommandRetryRule::NextSendOrder(), a.LastSendOrder());
}
