/*
 * Drives a state machine in testState from two timers, received link messages and DSR changes.
 * Activate reads the local parameters or, once they are known, goes through SendTestModeParms to
 * Idle, where StartTest can send. SendNextBlock, RxQspData and CompleteBlock then carry a block
 * from AwaitAck through AwaitReport and AwaitReply to BetweenBlocks, while timerResponse gives up
 * on silent blocks and timerTestTx keeps the pace. A stop or close during a block is held in the
 * Stop states and the pending flags until FinishStep reaches Idle. The states are set before calls
 * that may come back into the engine, so the order of those lines matters.
 */
#include "linktests/linktestengine.h"

#include "diagnostics/diagdecoders.h"
#include "foundation/convert.h"
#include "foundation/modes.h"
#include "link/classcomm.h"
#include "link/rings.h"
#include "modem/globalx.h"
#include "modem/linkgates.h"
#include "modem/zoruvurtx.h"
#include "params/devicelists.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "link/linkhold.h"

#include <string_view>

namespace {

// The pattern of every block: the 86 characters, the grave accent and "@!#$%^&12345".
constexpr std::string_view BlockPattern =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890abcdefghijklmnopqrstuvwxyz!@#$%^&*()-=}{[].,><?/;:"
    "`@!#$%^&12345";
// SendNextBlock wraps patternOffset at PatternLength while BuildBlock takes its remainder by the
// pattern's own size, so the two must agree.
static_assert(BlockPattern.size() == LinkTestEngine::PatternLength);

constexpr std::string_view BlockCommand = "LISTX ";

classComm& Primary()
{
    return ComGen::PrimaryComm();
}

} // namespace

// Both timers repeat by default, so the handlers stop them explicitly and restart them where
// another wait is wanted.
LinkTestEngine::LinkTestEngine(LinkTestHost& host)
    : host_(host)
{
    timerResponse.setInterval(LoadResponseIntervalMs);
    timerTestTx.setInterval(DesignTestTxIntervalMs);
    QObject::connect(&timerResponse, &QTimer::timeout, &timerResponse,
                     ComGen::ActingFor(this, [this] { timerResponse_Timer(); }));
    QObject::connect(&timerTestTx, &QTimer::timeout, &timerTestTx,
                     ComGen::ActingFor(this, [this] { timerTestTx_Timer(); }));
}

LinkTestEngine::~LinkTestEngine() = default;

// Offset 2 gives "LISTX CDE...12345AB": the text from the offset to the end, then the part
// skipped. The block is thus 105 characters at any offset. A negative offset counts as 0, and 99
// wraps to 0.
std::string LinkTestEngine::BuildBlock(std::int32_t offset)
{
    const std::size_t k =
        offset < 0 ? 0 : static_cast<std::size_t>(offset) % BlockPattern.size();
    std::string block(BlockCommand);
    block.append(BlockPattern.substr(k));
    block.append(BlockPattern.substr(0, k));
    return block;
}

std::string LinkTestEngine::QualityText(double ratio)
{
    return Convert::FormatNumber(ratio, "0.000 %");
}

// Milliseconds since midnight, good for differences within one day. Single precision makes the
// steps coarser as the day goes on, about 8 ms in the late evening. A difference taken across
// midnight is negative, which CompleteBlock treats as a quick answer.
std::int32_t LinkTestEngine::NowMs()
{
    // The system timer in single precision, times 1000, to the nearest whole number.
    const float seconds = Convert::ToSingle(Platform::SecondsSinceMidnight());
    const float ms = Convert::ToSingle(static_cast<double>(seconds) * 1000.0);
    return Convert::CLng(static_cast<double>(ms)).value_or(0);
}

// ---- Life of the window ----------------------------------------------------------------

void LinkTestEngine::Load()
{
    // With parmsRead false, the first activation after a load reads the parameters before a test
    // can run.
    loaded_ = true;
    parmsRead = false;
    testState = LinkTestState::ReadingParms;
    startPending = false;
    closePending = false;
    timerResponse.stop();
    timerTestTx.stop();
    // Tests and DSR changes alter this interval, so a reload has to put it back.
    timerResponse.setInterval(LoadResponseIntervalMs);
    timerTestTx.setInterval(DesignTestTxIntervalMs);
    host_.EnableSetup(true);
    ClearCounters();
    Primary().RegisterForQspData(this, false);
    Primary().RegisterForDsrChange(this, false);
}

void LinkTestEngine::Unload()
{
    // Cleared first, because the timer handlers and link callbacks return early on it, even if one
    // still runs during the unload.
    loaded_ = false;
    timerResponse.stop();
    timerTestTx.stop();
    Primary().DeRegisterForAll(this);
    testParmList.clear();
}

bool LinkTestEngine::Activate()
{
    classComm& link = Primary();
    // Refused while another window holds the link: the window stays as it is, its counts
    // kept, until an activation after the hold.
    if (!ComGen::JobMayStart(*this, link))
        return false;
    link.OverrideQspSettings();
    // Another port may mean another modem, so parameters read over the old one no longer count.
    // lastCounts[2] holds the port number, while the first two elements belong to
    // UpdateRemoteCounts.
    if (link.portNumber != lastCounts[2]) {
        lastCounts[2] = link.portNumber;
        parmsRead = false;
    }
    if (link.GetWorkingTcpUseZovaPort()) {
        Platform::MsgBox(std::string(ZovaPortMessage) + "\r\n" + NoModemMessage);
        testState = LinkTestState::Idle;
        UnloadNow();
        return false;
    }
    if (!link.GetDSR()) {
        Platform::MsgBox(NoModemMessage);
        testState = LinkTestState::Idle;
        UnloadNow();
        return false;
    }
    // After a read, UpdateParms has the window activate again, and that second pass takes this
    // branch, which brings the engine to Idle.
    if (parmsRead) {
        SendTestModeParms();
        host_.EnableSetup(true);
    } else {
        ReadLocalParms();
    }
    // The calls above can run a pending close through FinishStep and unload the window, so the
    // flag is read again here.
    return loaded_;
}

void LinkTestEngine::UnloadNow()
{
    host_.UnloadWindow();
}

// ---- Parameters and the test-mode step --------------------------------------------------

void LinkTestEngine::ReadLocalParms()
{
    // The state is set before the request goes out, so that a service answering at once
    // finds the engine waiting for it.
    testState = LinkTestState::ReadingParms;
    // Set on the request, not on the answer, so that the activation started by UpdateParms does
    // not ask for the parameters a second time.
    parmsRead = true;
    host_.RequestLocalParms();
}

// Parameters are taken over only while the engine waits for them or for a restarting modem. If the
// window is not active, the state stays ParmsRead until its next activation. A failed read, or an
// answer in another state, goes straight to FinishStep.
void LinkTestEngine::UpdateParms(bool parmsWereFound, bool /*typeMismatch*/)
{
    if (parmsWereFound &&
        (testState == LinkTestState::ReadingParms || testState == LinkTestState::AwaitRestart)) {
        localParms = TransferParms;
        host_.ShowLocalParms(localParms);
        testState = LinkTestState::ParmsRead;
        if (loaded_ && host_.IsActive())
            host_.ActivateAgain();
        return;
    }
    FinishStep();
}

std::string LinkTestEngine::LinkJob() const
{
    switch (testState) {
    case LinkTestState::Idle:
    case LinkTestState::ReadingParms:
    case LinkTestState::ParmsRead:
    case LinkTestState::NoDsr:
    case LinkTestState::AwaitRestart:
        return {};
    default:
        return Caption;
    }
}

void LinkTestEngine::SendTestModeParms()
{
    timerResponse.stop();
    // Parameters 19 and 31 are kept as they are: the list comes back empty and nothing goes
    // to the modem.
    testParmLast = DidararIVParms::TestModeParms(testParmList, localParms, true);
    FinishStep();
}

// Brings the engine to Idle and then carries out what had to wait, the close before the start.
// Each flag is cleared before its call, since the call may set it again: when the close has begun
// a reset, StartTest finds a state other than Idle and keeps the start pending.
void LinkTestEngine::FinishStep()
{
    testState = LinkTestState::Idle;
    if (closePending) {
        closePending = false;
        CloseTest();
    }
    if (startPending) {
        startPending = false;
        StartTest();
    }
}

// ---- A test -----------------------------------------------------------------------------

void LinkTestEngine::StartTest()
{
    if (!loaded_)
        return;
    // A start during a read, or while a stopped block still waits for its answers, is remembered,
    // and FinishStep repeats it from Idle.
    if (testState != LinkTestState::Idle) {
        startPending = true;
        return;
    }
    host_.EnableSetup(false);
    blocksToSend = host_.BlocksToSendField();
    // The response timeout is at least 6000 ms and the pace at least 250 ms. A delay of 0 gives
    // 6000 and 250, 1000 gives 6000 and 1000, and 10000 gives 10000 for both.
    responseTimeoutMs = blockDelayMs <= 6000 ? 6000 : blockDelayMs;
    blockIntervalMs = blockDelayMs <= 250 ? 250 : blockDelayMs;
    // When the box holds no unit number, the previous remoteId stays in use.
    if (const std::optional<UnitAddress> id = host_.RemoteIdField())
        remoteId = *id;
    patternOffset = 0;
    SendNextBlock();
    startPending = false;
}

// Sends one block and arms both timers. With the window inactive nothing is sent: the state
// becomes BetweenBlocks, and timerResponse tries again once the window is active.
void LinkTestEngine::SendNextBlock()
{
    if (!loaded_)
        return;
    // Done before blocksTxed goes up, so the block about to leave does not yet count as lost.
    ShowLinkQuality();
    if (!host_.IsActive()) {
        testState = LinkTestState::BetweenBlocks;
    } else {
        // blocksTxed runs on from ClearCounters, not from StartTest, so the limit covers earlier
        // runs too: after 5 blocks, a limit of 8 allows 3 more.
        if (AtLimit(blocksTxed) || (blocksToSend > 0 && blocksTxed >= blocksToSend)) {
            StopTest();
            return;
        }
        ++blocksTxed;
        host_.ShowCounters();
        const std::string block = BuildBlock(patternOffset);
        patternOffset = patternOffset + 1 >= static_cast<std::int32_t>(PatternLength)
                            ? 0
                            : patternOffset + 1;
        // Waiting for the acknowledgement before the block leaves: an answer that comes back
        // while the link is still sending finds the engine ready for it.
        testState = LinkTestState::AwaitAck;
        blockTimeMs = NowMs();
        replyText.clear();
        ZoruvurTx::SendCommand(block, remoteId, QspFuncText);
        // The turnaround counts from the end of the send, unless the answer has already
        // begun to arrive while the block was leaving.
        if (testState == LinkTestState::AwaitAck)
            blockTimeMs = NowMs();
    }
    blockAnswered = false;
    timerTestTx.stop();
    timerTestTx.setInterval(blockIntervalMs);
    timerTestTx.start();
    // This timeout covers the acknowledgement, the report and the first piece of the reply
    // together; neither the acknowledgement nor the report restarts it.
    timerResponse.stop();
    timerResponse.setInterval(responseTimeoutMs);
    timerResponse.start();
}

// Outside EngineerMode the remote's own totals are shown as reported. In EngineerMode the reports
// are counted here, and one is good when the remote has missed nothing more since the last. After
// 8 good of 10, a report of 9 of 11 still has 2 missing and is good, while 9 of 12 has 3 and is
// not.
void LinkTestEngine::UpdateRemoteCounts(const OnlineDiagRecord& report)
{
    if (!EngineerMode) {
        remoteTotal = report.Total;
        remoteGood = report.Good;
        return;
    }
    // Relies on being called before CountResponse, so that 0 marks the first report since the
    // counters were cleared.
    if (responsesRxed == 0) {
        remoteTotal = 1;
        remoteGood = report.Good == report.Total ? 1 : 0;
    } else {
        ++remoteTotal;
        if (report.Total - report.Good == lastCounts[1] - lastCounts[0] ||
            report.Good == report.Total)
            ++remoteGood;
    }
    lastCounts[0] = report.Good;
    lastCounts[1] = report.Total;
    if (AtLimit(remoteTotal) || AtLimit(remoteGood))
        StopTest();
}

void LinkTestEngine::CountResponse()
{
    ++responsesRxed;
    host_.ShowCounters();
    if (AtLimit(responsesRxed))
        StopTest();
}

// Turns blockTimeMs from the send time into the elapsed time. With an interval of 1000 ms, a reply
// after 1400 ms sends the next block at once; after 400 ms, blockAnswered leaves it to the
// timerTestTx tick.
void LinkTestEngine::CompleteBlock(bool sendNow)
{
    blockTimeMs = NowMs() - blockTimeMs;
    // A reply that arrives just after ClearCounters is not counted, so blocksRxed cannot run ahead
    // of blocksTxed.
    if (blocksTxed > 0) {
        blockAnswered = true;
        ++blocksRxed;
        host_.ShowCounters();
        ShowLinkQuality();
    }
    if (AtLimit(blocksRxed))
        StopTest();
    else if (blockTimeMs >= blockIntervalMs && sendNow)
        SendNextBlock();
}

double LinkTestEngine::QualityToRemote() const
{
    return remoteTotal == 0 ? 0.0
                            : static_cast<double>(remoteGood) / static_cast<double>(remoteTotal);
}

double LinkTestEngine::QualityFromRemote() const
{
    return blocksTxed == 0 ? 0.0
                           : static_cast<double>(blocksRxed) / static_cast<double>(blocksTxed);
}

// The overall figure is the product of both directions: 8 of 10 to the remote and 9 of 10 back
// show 80.000 %, 90.000 % and 72.000 %.
void LinkTestEngine::ShowLinkQuality()
{
    const double toRemote = QualityToRemote();
    const double fromRemote = QualityFromRemote();
    qualityToRemoteText = QualityText(toRemote);
    qualityFromRemoteText = QualityText(fromRemote);
    overallQualityText = QualityText(toRemote * fromRemote);
    host_.ShowCounters();
}

// Between blocks the test ends at once. A block under way moves to the matching Stop state, so its
// remaining answers are still taken in and are not mistaken for those of a later test.
void LinkTestEngine::StopTest()
{
    switch (testState) {
    case LinkTestState::BetweenBlocks:
        FinishStep();
        break;
    case LinkTestState::AwaitAck:
        testState = LinkTestState::StopAwaitAck;
        break;
    case LinkTestState::AwaitReport:
        testState = LinkTestState::StopAwaitReport;
        break;
    case LinkTestState::AwaitReply:
        testState = LinkTestState::StopAwaitReply;
        break;
    default:
        break;
    }
    host_.EnableSetup(true);
}

// With responsesRxed at 0, the next report in EngineerMode starts the remote figures afresh, so
// lastCounts can stay as it is.
void LinkTestEngine::ClearCounters()
{
    blocksTxed = 0;
    responsesRxed = 0;
    blocksRxed = 0;
    remoteTotal = 0;
    remoteGood = 0;
    qualityToRemoteText = "0.000 %";
    qualityFromRemoteText = "0.000 %";
    overallQualityText = "0.000 %";
    host_.ShowCounters();
}

// ---- Closing and the station reset -------------------------------------------------------

void LinkTestEngine::CloseTest()
{
    if (Primary().GetWorkingTcpUseZovaPort()) {
        timerResponse.stop();
        testState = LinkTestState::Idle;
        UnloadNow();
        return;
    }
    if (testParmLast < 0) {
        testState = LinkTestState::Idle;
        UnloadNow();
        return;
    }
    switch (testState) {
    case LinkTestState::Idle:
        // On a refusal the state stays Idle, and a later call can try again.
        if (!host_.UnitFreeForReset())
            return;
        timerResponse.stop();
        if (GlobalX::SupportsXStationReset(localParms.Identity)) {
            resetCommand_ = "XSTATIONRESET 00";
            restartWaitLimit = 4;
        } else {
            resetCommand_ = "STATIONRESET";
            restartWaitLimit = 10;
        }
        SendReset();
        testState = LinkTestState::ResetAwaitAck;
        retryCount = 0;
        timerResponse.start();
        closePending = false;
        break;
    case LinkTestState::ReadingParms:
    case LinkTestState::ParmsRead:
    case LinkTestState::NoDsr:
    case LinkTestState::AwaitRestart:
        testState = LinkTestState::Idle;
        UnloadNow();
        break;
    default:
        // The running test is not stopped here; FinishStep calls this method again once the engine
        // is back in Idle.
        closePending = true;
        break;
    }
}

bool LinkTestEngine::ResetsUnit() const
{
    return testState == LinkTestState::ResetAwaitAck || testState == LinkTestState::ResetAwaitRestart ||
           testState == LinkTestState::ResetAwaitEnq;
}

// Unit 0 is the local unit. The command text is kept in resetCommand_ so that timerResponse_Timer
// can repeat the same one.
void LinkTestEngine::SendReset()
{
    ZoruvurTx::SendCommand(resetCommand_, 0, QspFuncText);
}

// The caller has already stopped timerResponse, so no further retry runs while the message is
// open. The state still shows the reset as under way until the operator answers.
void LinkTestEngine::FailEndTest()
{
    Platform::MsgBox(NotRespondingMessage, Platform::MsgButtons::OK, Platform::MsgIcon::Critical,
                     "Error");
    testState = LinkTestState::Idle;
    UnloadNow();
}

// ---- Events -------------------------------------------------------------------------------

void LinkTestEngine::RxQspData(std::int16_t rxQspIndex)
{
    const QspRxEntry* found = FindQspRxEntry(rxQspIndex);
    if (found == nullptr || !loaded_)
        return;
    // A copy: what this call does may let the link write the ring again.
    const QspRxEntry entry = *found;

    // A restart that no reset asked for ends whatever was going on, and the parameters are read
    // anew, at once or at the next activation. In ResetAwaitRestart the same message is the
    // expected answer and is handled below.
    if (testState != LinkTestState::ResetAwaitRestart && entry.func == QspFuncRestart) {
        if (host_.IsActive())
            ReadLocalParms();
        else
            parmsRead = false;
        return;
    }

    const bool isText = entry.func == QspFuncText || entry.func == QspFuncTextAlt;
    auto reportFromRemote = [&](OnlineDiagRecord& report) {
        return entry.func == QspFuncOnlineReport && entry.id == remoteId &&
               Diagnostics::DecodeBinaryDiagnostics(report, entry.data);
    };
    // Gathers a piece of the text reply; true when the reply is complete.
    auto gatherReply = [&]() {
        // Stopped and restarted for each incomplete piece, so a long reply gets the full timeout
        // after every part. The text the parser returns is put in front of the next piece, and an
        // empty result means the reply is complete.
        timerResponse.stop();
        UnitListParameters ignored;
        replyText = GlobalX::ParseListParameters(ignored, replyText + entry.data);
        if (!replyText.empty())
            timerResponse.start();
        return replyText.empty();
    };

    switch (testState) {
    case LinkTestState::AwaitAck:
        if (entry.func == QspAck)
            testState = LinkTestState::AwaitReport;
        break;
    case LinkTestState::AwaitReport: {
        OnlineDiagRecord report;
        if (reportFromRemote(report)) {
            // The state moves on before the counting, because a counter at its limit calls
            // StopTest, which must find AwaitReply to wait for the rest of this block.
            testState = LinkTestState::AwaitReply;
            UpdateRemoteCounts(report);
            CountResponse();
        }
        break;
    }
    case LinkTestState::AwaitReply:
        // isText has to be tested first, since gatherReply changes replyText and the timer.
        if (isText && gatherReply()) {
            testState = LinkTestState::BetweenBlocks;
            CompleteBlock(true);
        }
        break;
    case LinkTestState::StopAwaitAck:
        if (entry.func == QspAck)
            testState = LinkTestState::StopAwaitReport;
        break;
    case LinkTestState::StopAwaitReport: {
        OnlineDiagRecord report;
        if (reportFromRemote(report)) {
            testState = LinkTestState::StopAwaitReply;
            CountResponse();
        }
        break;
    }
    case LinkTestState::StopAwaitReply:
        if (isText && gatherReply()) {
            // The last block still counts, but false keeps it from sending another.
            CompleteBlock(false);
            FinishStep();
        }
        break;
    case LinkTestState::ResetAwaitAck:
        if (Primary().GetWorkingTcpUseZovaPort()) {
            if (entry.data.find("250 OK") != std::string::npos) {
                timerResponse.stop();
                testState = LinkTestState::Idle;
                UnloadNow();
            }
        } else if (entry.func == QspAck) {
            timerResponse.stop();
            testState = LinkTestState::ResetAwaitRestart;
            retryCount = 0;
            timerResponse.start();
        }
        break;
    case LinkTestState::ResetAwaitRestart:
        if (entry.func == QspFuncRestart) {
            timerResponse.stop();
            testState = LinkTestState::ResetAwaitEnq;
            retryCount = 0;
            timerResponse.start();
        }
        break;
    case LinkTestState::ResetAwaitEnq:
        if (entry.func == QspEnq) {
            timerResponse.stop();
            testState = LinkTestState::Idle;
            UnloadNow();
        }
        break;
    default:
        break;
    }
}

// A DSR change overrides any state, so a test or reset under way is dropped. When DSR returns, a
// restart message leads to the parameter read at once; without one, timerResponse_Timer starts it.
// While DSR is low no timeout runs.
void LinkTestEngine::RxDsrChange(bool& dsrFlag)
{
    if (!loaded_)
        return;
    retryCount = 0;
    if (dsrFlag) {
        testState = LinkTestState::AwaitRestart;
        timerResponse.stop();
        timerResponse.setInterval(DsrResponseIntervalMs);
        timerResponse.start();
    } else {
        testState = LinkTestState::NoDsr;
        timerResponse.stop();
    }
}

void LinkTestEngine::timerResponse_Timer()
{
    if (!loaded_) {
        timerResponse.stop();
        return;
    }
    if (!host_.IsActive())
        return; // the timer runs on and tries again at its next tick
    timerResponse.stop();
    switch (testState) {
    case LinkTestState::BetweenBlocks:
        SendNextBlock();
        break;
    case LinkTestState::AwaitAck:
    case LinkTestState::AwaitReport:
    case LinkTestState::AwaitReply:
        // The block is lost; the next one goes out with the next rotation.
        testState = LinkTestState::BetweenBlocks;
        SendNextBlock();
        break;
    case LinkTestState::StopAwaitAck:
    case LinkTestState::StopAwaitReport:
    case LinkTestState::StopAwaitReply:
        ShowLinkQuality();
        FinishStep();
        break;
    case LinkTestState::AwaitRestart:
        // The first five ticks only count, and the sixth starts the read: about 9 seconds after
        // DSR came back, at 1500 ms a tick.
        if (retryCount >= 5) {
            if (host_.IsActive())
                ReadLocalParms();
            else
                parmsRead = false;
        } else {
            timerResponse.setInterval(DsrResponseIntervalMs);
            ++retryCount;
            timerResponse.start();
        }
        break;
    case LinkTestState::ResetAwaitAck:
        if (Primary().GetWorkingTcpUseZovaPort()) {
            FinishStep();
            UnloadNow();
        } else if (retryCount < 3) {
            ++retryCount;
            SendReset();
            timerResponse.start();
            host_.IncrementTestNumber(true);
        } else {
            FailEndTest();
        }
        break;
    case LinkTestState::ResetAwaitRestart:
        // With a limit of 4 the fifth tick fails, with 10 the eleventh. Ticks while the window is
        // inactive do not count.
        if (retryCount < restartWaitLimit) {
            ++retryCount;
            timerResponse.start();
        } else {
            FailEndTest();
        }
        break;
    case LinkTestState::ResetAwaitEnq:
        if (retryCount < 4) {
            ++retryCount;
            timerResponse.start();
        } else {
            FailEndTest();
        }
        break;
    default:
        break;
    }
}

// Sends the next block at the pace of blockIntervalMs, but only after the last one was answered.
// Otherwise it waits another interval and leaves the lost block to timerResponse. In Idle or a
// Stop state a leftover tick just stops the timer.
void LinkTestEngine::timerTestTx_Timer()
{
    if (!loaded_) {
        timerTestTx.stop();
        return;
    }
    if (!host_.IsActive())
        return;
    timerTestTx.stop();
    switch (testState) {
    case LinkTestState::BetweenBlocks:
    case LinkTestState::AwaitAck:
    case LinkTestState::AwaitReport:
    case LinkTestState::AwaitReply:
        if (blockAnswered)
            SendNextBlock();
        else
            timerTestTx.start();
        break;
    default:
        break;
    }
}
