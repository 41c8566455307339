// The offline link test's engine on a Primary link over a fake serial control: blocks, the
// reply sequence, counters and quality, pacing and lost blocks, stop, DSR, restart
// announcements and the station reset at close.
#include "linktests/linktestengine.h"

#include "linktests_util.h"

#include "foundation/modes.h"
#include "link/swapports.h"

#include <optional>
#include <vector>

namespace {

// Exercises the link test engine without a modem, a window or real time. The fixture loads the
// engine on the Primary link's fake serial control and lets a fake host answer the engine's calls
// on the spot. Replies reach the engine as ring entries handed to its receive callback, and
// time-outs happen when a test calls a timer handler itself, so every step is synchronous. What
// the engine sent is read back from the fake control, and reading it empties the buffer. The
// engine must be loaded and activated before a test can start, and most tests reach that point
// through one shared helper.
const std::string ListReply =
    "012: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 T1=03 X04 T2=05 PM=06 "
    "RM=07 DM=08 BF=0100/0200\r";
// An online report whose last byte says good 12 of total 15.
const std::string Report12of15 = std::string("\x00\x0C\x20\x7A\x50\x48\x05", 7) + "\xCF";

// Plays the window's part and records what the engine asks of it. Its answers come back inside the
// engine's own call: one Activate runs through RequestLocalParms, UpdateParms, ActivateAgain and a
// second Activate before it returns.
class FakeLinkHost : public LinkTestHost {
public:
    LinkTestEngine* engine = nullptr;
    bool active = true;
    // When false, a parameter read stays unanswered, so a test can stop in ReadingParms or deliver
    // the result itself through UpdateParms.
    bool answerParms = true;
    // Stays empty until the engine first calls EnableSetup, so a missing call can be told from a
    // call with false.
    std::optional<bool> setupIdle;
    int unloads = 0;
    int parmRequests = 0;
    int activations = 0;
    // Zero sets no limit: tests that leave it there run on to further blocks, while 3 ends a test
    // after the third answered block.
    std::int64_t blocksField = 0;
    // Must match the id that Answer delivers with, since the engine ignores a report from another
    // unit.
    std::optional<UnitAddress> remoteField = 12;
    std::vector<bool> increments;
    std::int32_t shownShortId = -1;

    bool IsActive() override { return active; }
    void EnableSetup(bool idle) override { setupIdle = idle; }
    void ShowCounters() override {}
    void UnloadWindow() override
    {
        // Counts before unloading, and really unloads the engine, which is why TearDown asks
        // Loaded() first.
        ++unloads;
        engine->Unload();
    }
    void RequestLocalParms() override
    {
        ++parmRequests;
        if (answerParms)
            engine->UpdateParms(true, false);
    }
    void ActivateAgain() override
    {
        ++activations;
        engine->Activate();
    }
    std::int64_t BlocksToSendField() override { return blocksField; }
    std::optional<UnitAddress> RemoteIdField() override { return remoteField; }
    void ShowLocalParms(const ModemParmImage& parms) override { shownShortId = parms.Identity.shortId; }
    void IncrementTestNumber(bool count) override { increments.push_back(count); }
};

// Each test gets a loaded engine that has not been activated yet, with DSR on and a local unit
// whose short id is 5.
class LinkTestEngineTest : public LinksOnFakes {
protected:
    void SetUp() override
    {
        LinksOnFakes::SetUp();
        // The base fixture switches loop-back on. Here the replies come from Deliver, so it is
        // switched off for the Primary control.
        primary->SetLoopBack(false);
        primary->SetDsr(true);
        TransferParms = ModemParmImage{};
        TransferParms.Identity.shortId = 5;
        // The host's callbacks dereference this pointer, so it has to be set before the engine can
        // call the host.
        host.engine = &engine;
        engine.Load();
    }

    void TearDown() override
    {
        // Some tests end with the engine already unloaded through the host, so a second Unload is
        // avoided.
        if (engine.Loaded())
            engine.Unload();
        // EngineerMode is global and would otherwise carry over into the tests that follow.
        EngineerMode = false;
        LinksOnFakes::TearDown();
    }

    // Load, first activation (reads the parameters, which arrive at once), test-mode step:
    // the window is idle.
    void BringToIdle()
    {
        ASSERT_TRUE(engine.Activate());
        ASSERT_EQ(engine.testState, LinkTestState::Idle);
        // Throws away whatever activation wrote, so later checks see only what the test itself
        // caused.
        primary->TakeWritten();
    }

    // The callback receives a slot number, not the entry, so the entry must be in the spare slot
    // first. The slot is reused on each call, which works because the engine handles it before
    // returning.
    void Deliver(const QspRxEntry& entry)
    {
        Spare() = entry;
        engine.RxQspData(SpareSlot);
    }

    // The whole answer to one block: ACK, the remote's report, its text reply.
    void Answer(const std::string& report = Report12of15)
    {
        // The order matters: the engine goes from AwaitAck to AwaitReport to AwaitReply and
        // ignores a piece that arrives out of turn. The ACK carries id -1 because it comes from
        // the local modem link and not from a remote unit.
        Deliver(Entry(-1, QspAck));
        Deliver(Entry(12, QspFuncOnlineReport, report));
        Deliver(Entry(12, QspFuncText, ListReply));
    }

    // The blocks the link wrote since the last look, without their framing.
    std::vector<std::string> SentBlocks()
    {
        // Taking the bytes empties the buffer, so a bare SentBlocks() call also serves to discard
        // earlier blocks. The 105 characters cut out below are the full length of one block.
        const std::string written = primary->TakeWritten();
        std::vector<std::string> blocks;
        for (std::size_t at = written.find("LISTX "); at != std::string::npos;
             at = written.find("LISTX ", at + 1))
            blocks.push_back(written.substr(at, 105));
        return blocks;
    }

    // Declared before the engine because the engine is constructed with a reference to it; members
    // are built in this order and destroyed in reverse.
    FakeLinkHost host;
    LinkTestEngine engine{host};
};

TEST(LinkTestBlock, PatternRotatesLeftOncePerBlockAndRepeatsAfter99)
{
    // A block is the 6 characters "LISTX " plus a 99-character pattern, 105 in all. Block 1 moves
    // the leading A to the end, giving "BCDEF" at the front and "12345A" at the back. After 99
    // rotations the pattern is back where it began.
    const std::string first = LinkTestEngine::BuildBlock(0);
    EXPECT_EQ(first.size(), 105u);
    EXPECT_EQ(first.substr(0, 11), "LISTX ABCDE");
    EXPECT_EQ(first.substr(first.size() - 13), "`@!#$%^&12345");
    const std::string second = LinkTestEngine::BuildBlock(1);
    EXPECT_EQ(second.substr(6, 5), "BCDEF");
    EXPECT_EQ(second.substr(second.size() - 6), "12345A");
    EXPECT_EQ(LinkTestEngine::BuildBlock(99), first);
    EXPECT_EQ(LinkTestEngine::QualityText(12.0 / 15.0), "80.000 %");
    EXPECT_EQ(LinkTestEngine::QualityText(0.0), "0.000 %");
}

TEST_F(LinkTestEngineTest, LoadReadsParametersThenTestModeStepLeavesItIdle)
{
    // Load alone enters ReadingParms with a 4 second time-out; the request to the host goes out
    // only on activation.
    EXPECT_EQ(engine.testState, LinkTestState::ReadingParms);
    EXPECT_EQ(engine.timerResponse.interval(), 4000);
    BringToIdle();
    EXPECT_EQ(host.parmRequests, 1);
    EXPECT_EQ(host.activations, 1);
    EXPECT_EQ(host.shownShortId, 5);
    // A value of -1 marks the test-mode step as done. It is still 0 when the parameter read
    // failed, and CloseTest then resets the local unit.
    EXPECT_EQ(engine.testParmLast, -1);
    EXPECT_TRUE(engine.testParmList.empty());
    EXPECT_TRUE(SentBlocks().empty());
    EXPECT_EQ(host.setupIdle, std::optional<bool>(true));
}

TEST_F(LinkTestEngineTest, WithoutDsrTheWindowRefusesToRun)
{
    primary->SetDsr(false);
    ComGen::PrimaryComm().timerCtrl_Timer(); // the link sees the line drop
    EXPECT_FALSE(engine.Activate());
    EXPECT_EQ(host.unloads, 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, LinkTestEngine::NoModemMessage);
}

TEST_F(LinkTestEngineTest, AnsweredBlocksAreCountedUntilTheLimit)
{
    BringToIdle();
    host.blocksField = 3;
    // A delay of 0 does not mean back to back: StartTest works with an interval of 250 ms and a
    // reply time-out of 6000 ms.
    engine.blockDelayMs = 0;
    engine.StartTest();
    EXPECT_EQ(host.setupIdle, std::optional<bool>(false));
    EXPECT_EQ(engine.blockIntervalMs, 250);
    EXPECT_EQ(engine.responseTimeoutMs, 6000);
    EXPECT_EQ(engine.timerResponse.interval(), 6000);
    for (int block = 0; block < 3; ++block) {
        ASSERT_EQ(engine.testState, LinkTestState::AwaitAck);
        clock.Advance(0.5); // each reply takes longer than the 250 ms interval: next block at once
        Answer();
    }
    EXPECT_EQ(engine.testState, LinkTestState::Idle);
    EXPECT_EQ(engine.blocksTxed, 3);
    EXPECT_EQ(engine.responsesRxed, 3);
    EXPECT_EQ(engine.blocksRxed, 3);
    // The remote's report of 12 good out of 15 gives 80 %. All three replies came back, which
    // gives 100 %, and the overall figure fits the product 0.8 x 1.0.
    EXPECT_EQ(engine.qualityToRemoteText, "80.000 %");
    EXPECT_EQ(engine.qualityFromRemoteText, "100.000 %");
    EXPECT_EQ(engine.overallQualityText, "80.000 %");
    const auto blocks = SentBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0], LinkTestEngine::BuildBlock(0));
    EXPECT_EQ(blocks[1], LinkTestEngine::BuildBlock(1));
    EXPECT_EQ(blocks[2], LinkTestEngine::BuildBlock(2));
    EXPECT_EQ(host.setupIdle, std::optional<bool>(true));
}

TEST_F(LinkTestEngineTest, OnlyTheRightSequenceCountsAndEachReplyPieceRestartsTheTimeout)
{
    BringToIdle();
    engine.blockDelayMs = 2000; // the next block waits for the pacing timer
    engine.StartTest();
    Deliver(Entry(12, QspFuncText, ListReply)); // a reply before the ACK
    EXPECT_EQ(engine.testState, LinkTestState::AwaitAck);
    // From here the engine waits for a report, but only one of 8 bytes from unit 12 moves it on;
    // the two deliveries that follow leave the state alone.
    Deliver(Entry(-1, QspAck));
    Deliver(Entry(13, QspFuncOnlineReport, Report12of15)); // another unit's report
    Deliver(Entry(12, QspFuncOnlineReport, "short"));      // not 8 bytes
    EXPECT_EQ(engine.testState, LinkTestState::AwaitReport);
    Deliver(Entry(12, QspFuncOnlineReport, Report12of15));
    EXPECT_EQ(engine.testState, LinkTestState::AwaitReply);

    // The 116-character reply arrives as pieces of 24, 40 and 52 characters under two function
    // codes. The block is complete only with the last piece, which holds the closing carriage
    // return.
    Deliver(Entry(12, QspFuncText, ListReply.substr(0, 24)));
    EXPECT_TRUE(engine.timerResponse.isActive());
    Deliver(Entry(12, QspFuncTextAlt, ListReply.substr(24, 40)));
    EXPECT_EQ(engine.testState, LinkTestState::AwaitReply);
    clock.Advance(1.0);
    Deliver(Entry(12, QspFuncText, ListReply.substr(64)));
    EXPECT_EQ(engine.testState, LinkTestState::BetweenBlocks);
    EXPECT_EQ(engine.blocksRxed, 1);
    // Measured from the send of the block to the last piece of its reply. 1000 ms is under the
    // 2000 ms delay, so the engine stays in BetweenBlocks until the pacing timer fires.
    EXPECT_EQ(engine.blockTimeMs, 1000);
    EXPECT_EQ(SentBlocks().size(), 1u); // 1 s < 2 s: no immediate send
    engine.timerTestTx_Timer();
    EXPECT_EQ(SentBlocks().size(), 1u);
    EXPECT_EQ(engine.testState, LinkTestState::AwaitAck);
}

TEST_F(LinkTestEngineTest, LostBlockIsFollowedByTheNextRotationAndTheLimitEndsTheTest)
{
    BringToIdle();
    host.blocksField = 2;
    engine.StartTest();
    Deliver(Entry(-1, QspAck));
    // A lost block still counts as sent. The engine does not repeat it but goes on at once with
    // the next rotation, so the second block equals BuildBlock(1).
    engine.timerResponse_Timer(); // no report within the reply time-out
    auto blocks = SentBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1], LinkTestEngine::BuildBlock(1));
    EXPECT_EQ(engine.blocksTxed, 2);
    EXPECT_EQ(engine.blocksRxed, 0);
    engine.timerResponse_Timer(); // the second one is lost too: the limit ends the test
    EXPECT_EQ(engine.testState, LinkTestState::Idle);
    EXPECT_TRUE(SentBlocks().empty());
    EXPECT_EQ(host.setupIdle, std::optional<bool>(true));
    // Start again with the counters at the limit: nothing goes out, the window stays idle.
    engine.StartTest();
    EXPECT_EQ(engine.testState, LinkTestState::Idle);
    EXPECT_TRUE(SentBlocks().empty());
}

TEST_F(LinkTestEngineTest, TimersWaitWhileTheWindowIsNotActive)
{
    BringToIdle();
    engine.StartTest();
    SentBlocks();
    host.active = false;
    // With the window inactive the handler keeps the timer running and changes nothing, so the
    // time-out is only put off. The same call after reactivation gives the block up and sends the
    // next one.
    engine.timerResponse_Timer();
    EXPECT_TRUE(engine.timerResponse.isActive());
    EXPECT_EQ(engine.testState, LinkTestState::AwaitAck);
    host.active = true;
    engine.timerResponse_Timer();
    host.active = false;
    EXPECT_EQ(SentBlocks().size(), 1u);
    // A block due while another window is active is parked.
    engine.timerResponse_Timer();
    // The state is set by hand to reach SendNextBlock with the window inactive. The block is not
    // lost: the pacing timer is left running to try again.
    engine.testState = LinkTestState::BetweenBlocks;
    engine.SendNextBlock();
    EXPECT_TRUE(SentBlocks().empty());
    EXPECT_EQ(engine.testState, LinkTestState::BetweenBlocks);
    EXPECT_TRUE(engine.timerTestTx.isActive());
}

TEST_F(LinkTestEngineTest, PauseDuringTheReportCountsItWithoutTheRemoteFiguresThenIdles)
{
    BringToIdle();
    engine.StartTest();
    Deliver(Entry(-1, QspAck));
    engine.StopTest();
    EXPECT_EQ(engine.testState, LinkTestState::StopAwaitReport);
    Deliver(Entry(12, QspFuncOnlineReport, Report12of15));
    EXPECT_EQ(engine.responsesRxed, 1);
    // The report counts as a response, but its 15 is not added to the remote total because the
    // stop came first. The text reply still completes the block before the engine goes idle.
    EXPECT_EQ(engine.remoteTotal, 0);
    Deliver(Entry(12, QspFuncText, ListReply));
    EXPECT_EQ(engine.testState, LinkTestState::Idle);
    EXPECT_EQ(engine.blocksRxed, 1);
    EXPECT_EQ(SentBlocks().size(), 1u);
}

// A test under way is a job on the Primary link: a port swap is refused, naming it, until
// the test has ended; a test that is set up but not started holds nothing.
TEST_F(LinkTestEngineTest, ATestUnderWayHoldsTheLinksAgainstASwapUntilItEnds)
{
    const auto refusal = [] { return ComGen::SwapRefusal(ComGen::PrimaryComm(), ComGen::SecondaryComm()); };
    BringToIdle();
    EXPECT_EQ(refusal(), "");
    engine.StartTest();
    EXPECT_NE(refusal().find("\"Offline Link Test\" is running on the Primary"), std::string::npos)
        << refusal();
    Deliver(Entry(-1, QspAck));
    engine.StopTest();
    // Stopping does not release the link at once. The block already sent still has its report and
    // reply to come, and the swap stays refused until both are in.
    EXPECT_NE(refusal(), "");
    Deliver(Entry(12, QspFuncOnlineReport, Report12of15));
    Deliver(Entry(12, QspFuncText, ListReply));
    ASSERT_EQ(engine.testState, LinkTestState::Idle);
    EXPECT_EQ(refusal(), "");
}

TEST_F(LinkTestEngineTest, EngineeringModeCountsTheRemoteFiguresItself)
{
    EngineerMode = true;
    BringToIdle();
    host.blocksField = 3;
    engine.StartTest();
    // The high four bits of the last byte are the good count and the low four the total: 0xCF is
    // 12 of 15. In this mode a report adds 1 to the total instead of its 15, so three reports give
    // 3, and just one of them counts as good.
    for (const char last : {'\xCF', '\xDF', '\xFF'}) { // 12, 13 and 15 of 15
        clock.Advance(0.5);
        Answer(std::string(7, 'A') + last);
    }
    EXPECT_EQ(engine.remoteTotal, 3);
    EXPECT_EQ(engine.remoteGood, 1);
}

TEST_F(LinkTestEngineTest, RestartAnnouncementStartsANewParameterReadOrWaitsForActivation)
{
    BringToIdle();
    engine.StartTest();
    Deliver(Entry(0, QspFuncRestart));
    EXPECT_EQ(host.parmRequests, 2);
    EXPECT_EQ(engine.testState, LinkTestState::Idle); // read, activated again, idle
    engine.StartTest();
    // An inactive window makes no request. Clearing parmsRead leaves the read to be done at the
    // next activation, so the request count stays at 2.
    host.active = false;
    Deliver(Entry(0, QspFuncRestart));
    EXPECT_FALSE(engine.parmsRead);
    EXPECT_EQ(host.parmRequests, 2);
}

TEST_F(LinkTestEngineTest, DsrDropAndReturnLeadToANewReadAfterSixTimeouts)
{
    BringToIdle();
    bool off = false;
    engine.RxDsrChange(off);
    EXPECT_EQ(engine.testState, LinkTestState::NoDsr);
    EXPECT_FALSE(engine.timerResponse.isActive());
    bool on = true;
    engine.RxDsrChange(on);
    EXPECT_EQ(engine.testState, LinkTestState::AwaitRestart);
    EXPECT_EQ(engine.timerResponse.interval(), 1500);
    // Left unanswered so that the new read can be seen in ReadingParms; an immediate answer would
    // carry the engine on to Idle.
    host.answerParms = false;
    // Five waits of 1500 ms pass without a request. The sixth, 9 seconds in all, starts the new
    // read.
    for (int i = 0; i < 5; ++i)
        engine.timerResponse_Timer();
    EXPECT_EQ(host.parmRequests, 1);
    engine.timerResponse_Timer();
    EXPECT_EQ(host.parmRequests, 2);
    EXPECT_EQ(engine.testState, LinkTestState::ReadingParms);
}

TEST_F(LinkTestEngineTest, AReplyAcrossMidnightDoesNotSendAtOnce)
{
    BringToIdle();
    clock.Set(86399.5);
    engine.StartTest();
    SentBlocks();
    // The clock counts seconds within a day, so the elapsed time comes out as 1.0 - 86399.5 =
    // -86398.5 s. A negative time is below the interval, and the engine waits for the pacing timer
    // instead of sending.
    clock.Set(1.0);
    Answer();
    EXPECT_LT(engine.blockTimeMs, 0);
    EXPECT_EQ(engine.testState, LinkTestState::BetweenBlocks);
    EXPECT_TRUE(SentBlocks().empty());
}

TEST_F(LinkTestEngineTest, TurnaroundCountsFromTheEndOfTheBlocksSend)
{
    BringToIdle();
    engine.blockDelayMs = 0;
    // The block takes 300 ms to leave; its answer is complete 100 ms after that.
    primary->SetOnWrite([this](const std::string& bytes) {
        if (bytes.find("LISTX ") != std::string::npos)
            clock.Advance(0.3);
    });
    engine.StartTest();
    ASSERT_EQ(SentBlocks().size(), 1u);
    clock.Advance(0.1);
    Answer();
    // The clock moved 400 ms in total, but the 300 ms spent inside the write are not counted.
    EXPECT_EQ(engine.blockTimeMs, 100);
    // Shorter than the 250 ms interval: the next block waits for the pacing timer.
    EXPECT_EQ(engine.testState, LinkTestState::BetweenBlocks);
    EXPECT_TRUE(SentBlocks().empty());
    // Removed so that nothing written after this point moves the clock.
    primary->SetOnWrite({});
}

TEST_F(LinkTestEngineTest, CloseAfterTheTestModeStepUnloadsWithoutAReset)
{
    BringToIdle();
    engine.CloseTest();
    EXPECT_EQ(host.unloads, 1);
    EXPECT_EQ(primary->TakeWritten().find("STATIONRESET"), std::string::npos);
}

// Before the test-mode step has run (the parameter read failed), Close resets the local unit.
class LinkTestResetTest : public LinkTestEngineTest {
protected:
    void SetUp() override
    {
        LinkTestEngineTest::SetUp();
        host.answerParms = false;
        ASSERT_TRUE(engine.Activate());
        // Reports a failed read by hand. The engine goes idle with the test-mode step still
        // outstanding, which is the case where closing needs a reset.
        engine.UpdateParms(false, false);
        ASSERT_EQ(engine.testState, LinkTestState::Idle);
        ASSERT_EQ(engine.testParmLast, 0);
        primary->TakeWritten();
        // Sends the reset, so each test of this class begins in ResetAwaitAck with the first
        // STATIONRESET already in the written bytes.
        engine.CloseTest();
    }
};

TEST_F(LinkTestResetTest, AckRestartAndEnqEndTheWindow)
{
    EXPECT_NE(primary->TakeWritten().find("STATIONRESET"), std::string::npos);
    EXPECT_EQ(engine.testState, LinkTestState::ResetAwaitAck);
    EXPECT_EQ(engine.restartWaitLimit, 10);
    Deliver(Entry(-1, QspAck));
    EXPECT_EQ(engine.testState, LinkTestState::ResetAwaitRestart);
    Deliver(Entry(0, QspFuncRestart));
    EXPECT_EQ(engine.testState, LinkTestState::ResetAwaitEnq);
    // The ACK and the restart announcement are not enough; the window is unloaded only when the
    // ENQ arrives.
    EXPECT_EQ(host.unloads, 0);
    Deliver(Entry(-1, QspEnq));
    EXPECT_EQ(host.unloads, 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(LinkTestEngineTest, CloseDuringATestResetsWhenTheBlockHasFinished)
{
    host.answerParms = false;
    ASSERT_TRUE(engine.Activate());
    engine.UpdateParms(false, false); // no test-mode step has run
    engine.StartTest();
    primary->TakeWritten();
    engine.CloseTest();
    // While a block is outstanding the close is only noted. The reset goes out once the stopped
    // test has received its whole answer.
    EXPECT_TRUE(engine.closePending);
    engine.StopTest();
    Answer();
    EXPECT_EQ(engine.testState, LinkTestState::ResetAwaitAck);
    EXPECT_NE(primary->TakeWritten().find("STATIONRESET"), std::string::npos);
}

TEST_F(LinkTestResetTest, UnansweredResetIsSentFourTimesThenReported)
{
    // Drops the reset sent by SetUp, so the loop below counts only repeats: 3 repeats plus that
    // first one make four. The fourth time-out sends nothing more and reports the failure.
    primary->TakeWritten();
    for (int i = 0; i < 3; ++i)
        engine.timerResponse_Timer();
    std::string written = primary->TakeWritten();
    int resends = 0;
    for (auto at = written.find("STATIONRESET"); at != std::string::npos;
         at = written.find("STATIONRESET", at + 1))
        ++resends;
    EXPECT_EQ(resends, 3);
    EXPECT_EQ(host.increments, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(host.unloads, 0);
    engine.timerResponse_Timer();
    EXPECT_EQ(host.unloads, 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Unit Not Responding to End Test!");
    EXPECT_EQ(boxes.LastBox().title, "Error");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
}

TEST_F(LinkTestResetTest, MissingRestartAnnouncementIsReportedAfterItsWaits)
{
    Deliver(Entry(-1, QspAck));
    // Ten time-outs use up restartWaitLimit without a message; the eleventh reports the failure
    // and unloads.
    for (int i = 0; i < 10; ++i)
        engine.timerResponse_Timer();
    EXPECT_EQ(host.unloads, 0);
    engine.timerResponse_Timer();
    EXPECT_EQ(host.unloads, 1);
    EXPECT_EQ(boxes.CountBoxesContaining("Unit Not Responding to End Test!"), 1u);
}

} // namespace
