// The step rule's reply matching: a text reply counts only from the unit addressed (or the
// modem on the cable once its address is known), and a resend of a command whose first send
// went unanswered takes the late ":Ok" of that send off before the resend's own can complete.
#include "modem/ui/commandretryrule.h"

#include "modem/globalx.h"

#include <QTimer>

#include <gtest/gtest.h>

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

TEST(CommandRetryRuleReplies, LateOkOfAnEarlierSendDoesNotCompleteTheResend)
{
    QTimer timer;
    CommandRetryRule rule(timer);
    const QspRxEntry ok = Text(0, "001:Ok\r");

    // Sent, no answer, sent again: the first ":Ok" is the late one of the first send.
    rule.NoteSend(0, false);
    rule.replyText = "001:O";
    rule.NoteSend(0, true);
    EXPECT_TRUE(rule.replyText.empty()); // what was gathered for the send before is dropped
    EXPECT_FALSE(rule.TakesReply(ok));
    EXPECT_TRUE(rule.TakesReply(ok));

    // The first send was lost after all: its resend's ":Ok" was taken off, so the next
    // resend owes nothing and its answer completes the step.
    rule.NoteSend(0, false);
    rule.NoteSend(0, true);
    EXPECT_FALSE(rule.TakesReply(ok));
    rule.NoteSend(0, true);
    EXPECT_TRUE(rule.TakesReply(ok));

    // Two resends without an answer still owe one ":Ok" only.
    rule.NoteSend(0, false);
    rule.NoteSend(0, true);
    rule.NoteSend(0, true);
    EXPECT_FALSE(rule.TakesReply(ok));
    EXPECT_TRUE(rule.TakesReply(ok));

    // An answer before the resend: nothing is owed. Other text passes while an ":Ok" is owed.
    rule.NoteSend(0, false);
    EXPECT_TRUE(rule.TakesReply(Text(0, "001:Busy\r")));
    rule.NoteSend(0, true);
    EXPECT_TRUE(rule.TakesReply(ok));
    rule.NoteSend(0, false);
    rule.NoteSend(0, true);
    EXPECT_TRUE(rule.TakesReply(Text(0, "001:RSSI: -090 Dbm\r")));
    // A new command starts afresh.
    rule.NoteSend(0, false);
    EXPECT_TRUE(rule.TakesReply(ok));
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
