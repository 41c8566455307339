// The step rule's reply matching: a text reply counts only from the unit addressed (or the
// modem on the cable once its address is known), and a resend of a command whose first send
// went unanswered takes the late ":Ok" of that send off before the resend's own can complete.
#include "modem/ui/commandretryrule.h"

#include <QTimer>

#include <gtest/gtest.h>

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

} // namespace
