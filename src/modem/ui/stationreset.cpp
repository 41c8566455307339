/*
 * Drives a modem's reset through a window's own step machine: send, acknowledgement, restart
 * frame, ENQ. Start stores the unit and identity, enters resetSent and sends; OnReply then moves
 * the step forward as the expected frames arrive, while OnTimeout resends or counts periods until
 * it gives up. The progress lives in rule_ (cmdStep, retryCount, replyText and the timer), which
 * the window shares, so Start has to come first. While the link uses the Zova port, the sequence
 * ends in resetSent with Done.
 */
#include "modem/ui/stationreset.h"

#include "modem/globalx.h"
#include "modem/zoruvurtx.h"

StationResetSequence::StationResetSequence(CommandRetryRule& rule, Steps steps,
                                           ZovaOkSource zovaOkSource)
    : rule_(rule), steps_(steps), zovaOkSource_(zovaOkSource)
{
}

std::string StationResetSequence::ResetCommand(const ModemIdentity& identity, bool allowExtended)
{
    const bool zova = CommandRetryRule::Link().GetWorkingTcpUseZovaPort();
    if (allowExtended && GlobalX::SupportsXStationReset(identity, zova))
        return "XSTATIONRESET 00";
    return "STATIONRESET";
}

void StationResetSequence::SendReset()
{
    // Held to the end of the function, so that the command below is sent within the turn it opens.
    const LineTurn::Scope turn = rule_.Sending();
    ZoruvurTx::SendCommand(ResetCommand(identity_, allowExtended_), unit_, QspFuncText);
}

void StationResetSequence::Start(const ModemIdentity& identity, UnitAddress unit,
                                 bool allowExtended)
{
    identity_ = identity;
    unit_ = unit;
    allowExtended_ = allowExtended;
    // The wait follows from the command chosen for this modem: 10 for "STATIONRESET", 4 for
    // "XSTATIONRESET 00".
    restartWaitLimit = ResetCommand(identity_, allowExtended_) == "STATIONRESET"
                           ? PlainRestartWait
                           : ExtendedRestartWait;
    rule_.cmdStep = steps_.resetSent;
    rule_.retryCount = 0;
    rule_.replyText.clear();
    // Drawn once per reset and kept through resends, so TellTransmitterOff gets the order of the
    // first send.
    order_ = CommandRetryRule::NextSendOrder();
    SendReset();
    rule_.StartTimer();
}

bool StationResetSequence::Active() const
{
    const std::int32_t step = rule_.cmdStep;
    // Step 0 is excluded because the members of Steps default to 0: a step number left unset would
    // otherwise match a cmdStep of 0.
    return step != 0 &&
           (step == steps_.resetSent || step == steps_.waitingRestart || step == steps_.waitingEnq);
}

StationResetSequence::Outcome StationResetSequence::OnReply(const QspRxEntry& entry)
{
    const std::int32_t step = rule_.cmdStep;
    // Each step counts its own time-outs from 0 and gets a full response period, hence the timer
    // restart.
    auto enter = [this](std::int32_t next) {
        rule_.StopTimer();
        rule_.cmdStep = next;
        rule_.retryCount = 0;
        rule_.StartTimer();
    };
    if (step == steps_.resetSent) {
        if (CommandRetryRule::Link().GetWorkingTcpUseZovaPort()) {
            std::string source = entry.data;
            // An answer split into "25" and "0 OK" is found only in the gathered text, as neither
            // frame holds it whole.
            if (zovaOkSource_ == ZovaOkSource::GatheredText) {
                rule_.replyText += entry.data;
                source = rule_.replyText;
            }
            if (source.find(ReplyZovaOk) == std::string::npos)
                return Outcome::Waiting;
            rule_.StopTimer();
            CommandRetryRule::Link().TellTransmitterOff(nullptr, order_);
            return Outcome::Done;
        }
        if (entry.func == QspAck) {
            // The unit took the reset: no text reply follows, and the restart it waits for
            // now is no request of the line.
            rule_.AnsweredWithoutText();
            enter(steps_.waitingRestart);
            // The reset unkeys the unit whoever keyed it.
            CommandRetryRule::Link().TellTransmitterOff(nullptr, order_);
        }
        return Outcome::Waiting;
    }
    if (step == steps_.waitingRestart) {
        if (entry.func == QspFuncRestart)
            enter(steps_.waitingEnq);
        return Outcome::Waiting;
    }
    if (step == steps_.waitingEnq && entry.func == QspEnq) {
        rule_.StopTimer();
        return Outcome::Done;
    }
    return Outcome::Waiting;
}

StationResetSequence::Outcome StationResetSequence::OnTimeout()
{
    const std::int32_t step = rule_.cmdStep;
    if (step == steps_.resetSent) {
        // Over the Zova port one period without "250 OK" counts as done.
        if (CommandRetryRule::Link().GetWorkingTcpUseZovaPort())
            return Outcome::Done;
        if (!rule_.CanResend())
            return Outcome::NoAck;
        rule_.retryCount = static_cast<std::int16_t>(rule_.retryCount + 1);
        rule_.replyText.clear();
        SendReset();
        rule_.StartTimer();
        CommandRetryRule::IncrementTestNumber(true);
        return Outcome::Waiting;
    }
    if (step == steps_.waitingRestart) {
        if (rule_.retryCount >= restartWaitLimit)
            return Outcome::NoRestart;
        rule_.retryCount = static_cast<std::int16_t>(rule_.retryCount + 1);
        rule_.StartTimer();
        return Outcome::Waiting;
    }
    if (step == steps_.waitingEnq) {
        // With EnqWait 4, the first four time-outs raise retryCount from 0 to 4 and wait again;
        // the fifth returns NoEnq.
        if (rule_.retryCount >= EnqWait)
            return Outcome::NoEnq;
        rule_.retryCount = static_cast<std::int16_t>(rule_.retryCount + 1);
        rule_.StartTimer();
        return Outcome::Waiting;
    }
    return Outcome::Waiting;
}
