#include "tuning/ui/commandwindowframe.h"

#include "foundation/ui/quitboxgate.h"
#include "foundation/ui/mainwindowseam.h"
#include "foundation/ui/windowservices.h"
#include "link/classcomm.h"
#include "modem/linkgates.h"
#include "modem/ui/unitwriter.h"
#include "modem/zoruvurtx.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/keyedunitwatch.h"
#include "platform/dialogs.h"
#include "link/linkhold.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

CommandWindowFrame::CommandWindowFrame(const char* objectName, FrameOptions options)
    : options_(options)
{
    setObjectName(objectName);
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
    if (options_.hasDiagnosticsTimer) {
        timerDiagnostics =
            ModemWindowKit::MakeTimer(*this, "timerDiagnostics", DiagnosticsDesignInterval);
        connect(timerDiagnostics, &QTimer::timeout, this, [this] { timerDiagnostics_Timer(); });
    }
}

CommandWindowFrame::~CommandWindowFrame() = default;

// ---- Load, activation, unload ------------------------------------------------------------

void CommandWindowFrame::Form_Load()
{
    parmsRequested = false;
    parmsTaken = false;
    transmitterKeyed = false;
    keyingStep_ = StateIdle;
    keyingOrder_ = 0;
    keyedUnit_.reset();
    keyedUnitLetGo_ = false;
    unitLetGo_.reset();
    keyedUnitWord_.Clear();
    watchAtUnload_ = false;
    keyedUnitAnswer_.reset();
    askingAboutKeyedUnit_ = false;
    offWhileAsking_.reset();
    offSentAt_.reset();
    offAckedAtRead_.reset();
    txOffBeforeClose = false;
    unitHeldThisLoad_ = false;
    unitEventSinceRead_ = false;
    closeWhenUnitBack = false;
    quitWhenUnitBack = false;
    closing_ = false;
    closeIsQuits_ = false;
    quitReadFailed_ = false;
    readFromBehind_ = false;
    readOwed_.reset();
    ownReads_.Reset();
    unitFound = ExpectedUnit::Verdict::Same;
    unitHeldBefore = 0;
    unitGivenBefore.reset();
    ClearPendingFlags();
    classComm& link = CommandRetryRule::Link();
    rule.Load(*this, false);
    if (options_.followsDsr)
        link.RegisterForDsrChange(this, false);
    stepState = StateReadingParms;
    rule.StopTimer();
    if (timerDiagnostics != nullptr) {
        timerDiagnostics->setInterval(DiagnosticsDesignInterval);
        timerDiagnostics->start();
    }
    OwnLoad();
}

void CommandWindowFrame::ActivationLinkChecks(bool clearOnPortChange)
{
    rule.Activate();
    if (timerDiagnostics != nullptr)
        timerDiagnostics->setInterval(DiagnosticsInterval);
    classComm& link = CommandRetryRule::Link();
    if (link.portNumber != lastPortNumber) {
        lastPortNumber = link.portNumber;
        if (clearOnPortChange)
            parmsRequested = false;
    }
}

void CommandWindowFrame::Form_Activate()
{
    if (!loaded)
        return;
    // Refused while another window holds the link: the window stays as it is, its values
    // and its step kept, until an activation after the hold.
    if (!ComGen::JobMayStart(*this))
        return;
    ActivationLinkChecks(true);
    const bool dsr = CommandRetryRule::Link().GetDSR();
    // A close under way goes on, whatever the activation finds: nothing is set up or keyed.
    if (closing_) {
        if (closeWhenUnitBack && dsr && stepState != StateReadingParms) {
            if (KeyedUnitAway())
                ReadReturnedUnitForClose();
            else
                EndKeyingOfReturnedUnit();
        }
        return;
    }
    if (!dsr) {
        Platform::MsgBox(CommandRetryRule::NoModemMessage, Platform::MsgButtons::OK);
        stepState = StateIdle;
        Unload();
        return;
    }
    if (!parmsRequested) {
        ReadCurrentParms();
        return;
    }
    // The window's own read is running: its call back carries on.
    if (stepState == StateReadingParms)
        return;
    if (options_.refusesZoruvurM && stepState == StateParmsRead &&
        modemParms.Identity.modelCode == ModelCode::ZoruvurM) {
        Platform::MsgBox(ZoruvurMRefused, Platform::MsgButtons::OK);
        stepState = StateIdle;
        Unload();
        return;
    }
    ActivateNextStep();
}

bool CommandWindowFrame::Form_QueryUnload(UnloadMode unloadMode)
{
    const bool mayBeKeyed = transmitterKeyed || txOffBeforeClose;
    // The operator agreed to quit leaving the unit keyed out of reach (KeyedUnitsAtQuit): the
    // link remembers it, and nothing waits for it.
    if (unloadMode == UnloadMode::MdiForm && KeyedUnitOutOfReach() &&
        KeyedUnitsAtQuit::Agreed(keyedUnit_.value_or(heldUnit.Expected()))) {
        if (!AgreesToClose(unloadMode))
            return false;
        LeaveUnitAtQuit();
        return true;
    }
    if (KeyedUnitAway()) {
        // The program's own unloads wait with the close under way, or start one.
        if (unloadMode == UnloadMode::Code)
            return !(closeWhenUnitBack || WaitForKeyedUnit(false));
        // What the close would lose is asked about before it waits: the unit's return then
        // switches it off and unloads the window on the answer given here.
        if (!closeWhenUnitBack && !AgreesToClose(unloadMode))
            return false;
        if (WaitForKeyedUnit(unloadMode == UnloadMode::MdiForm))
            return false;
        return AgreesToClose(unloadMode);
    }
    if (unloadMode == UnloadMode::Code)
        return true;
    if (mayBeKeyed && closing_) {
        // The close under way switches the unit off and unloads the window; a quit follows it.
        quitWhenUnitBack = quitWhenUnitBack || unloadMode == UnloadMode::MdiForm;
        return false;
    }
    if (!AgreesToClose(unloadMode))
        return false;
    if (!mayBeKeyed || !loaded)
        return true;
    // The unit on the cable may be transmitting: it is switched off, acknowledged, before the
    // window goes (a pull the link has not seen yet makes the close wait for the unit).
    closing_ = true;
    closeIsQuits_ = unloadMode == UnloadMode::MdiForm;
    quitWhenUnitBack = quitWhenUnitBack || unloadMode == UnloadMode::MdiForm;
    // The window unloads itself when the switch-off is over (a quit then follows; a quit is
    // not asked of the windows while another window's job holds the line: it waits for the
    // job's end, KeyedUnitsAtQuit::WaitForLineJob).
    SwitchOffThenClose(unloadMode);
    return false;
}

void CommandWindowFrame::SwitchOffThenClose(UnloadMode /*unloadMode*/)
{
    SendAndAwait(StateClosingTxOff, [this] { SendText("TXOFF"); });
}

bool CommandWindowFrame::TakeClosingReply(std::int16_t rxQspIndex)
{
    if (stepState != StateClosingTxOff)
        return false;
    const QspRxEntry* entry = ReplyEntry(rxQspIndex);
    if (entry == nullptr || !IsTextReply(*entry) || !IsOkReply(*entry))
        return true;
    rule.StopTimer();
    NoteTransmitterOff();
    txOffBeforeClose = false;
    stepState = StateIdle;
    Unload();
    return true;
}

bool CommandWindowFrame::QuitNamesSilentUnit()
{
    if (!(closeIsQuits_ && quitWhenUnitBack && KeyedUnitsAtQuit::QuitUnderWay()))
        return false;
    // The unit is not read again and again for the quit, whose one box names it as maybe
    // still transmitting (KeyedUnitOutOfReach), and the operator's answer decides.
    QuitReadFailed();
    return true;
}

void CommandWindowFrame::ClosingTxOffUnanswered()
{
    // The program's quit switched the unit off and the unit on the cable did not answer.
    if (QuitNamesSilentUnit())
        return;
    // Nothing tells whether the unit heard the "TXOFF": it is read again, as after a line
    // event, and switched off once it answers.
    parmsTaken = false;
    unitEventSinceRead_ = true;
    closeWhenUnitBack = true;
    ShowWaitCaption(true);
    stepState = options_.followsDsr ? options_.dsrHighState : StateIdle;
    rule.StartUnitWait();
}

bool CommandWindowFrame::Form_Unload()
{
    ownReads_.Reset();
    UnitJobsEndWithWindow();
    FollowPutOffQuit();
    SendTxOffIfKeyed();
    WatchUnitsLetGo();
    CommandRetryRule::Link().EndKeyingHeld(this);
    CommandRetryRule::Link().DeRegisterForAll(this);
    return true;
}

void CommandWindowFrame::SwitchReturnedUnitOff()
{
    if (!transmitterKeyed && !txOffBeforeClose) {
        Unload();
        return;
    }
    // The keying ends when the unit acknowledges it (TakeClosingReply), not when it is sent.
    SendAndAwait(StateClosingTxOff, [this] { SendText("TXOFF"); });
}

void CommandWindowFrame::LinkKeyingSwitchedOff(std::uint64_t commandOrder)
{
    // A keying made after the keeper's switch-off went out is not ended by it.
    if (!loaded || !transmitterKeyed || keyingOrder_ > commandOrder)
        return;
    transmitterKeyed = false;
    keyedUnit_.reset();
    KeyingEndedByKeeper();
}

void CommandWindowFrame::LinkKeyedUnitNotOnCable(const ExpectedUnit& keyed, std::uint32_t foundSerial)
{
    if (loaded)
        keyedUnitWord_.Say(*this, keyed, foundSerial);
}

// ---- Parameters --------------------------------------------------------------------------

void CommandWindowFrame::ReadCurrentParms()
{
    const Platform::Origin origin = Platform::CurrentOrigin();
    if (stepWordsOpen_ > 0 || (origin == Platform::Origin::OperatorAct && StepUnderWay())) {
        readOwed_ = origin;
        return;
    }
    // A hold of the link that does not admit this window refuses the read before the
    // service's read under way is touched; the window stays as it was.
    if (!ComGen::ServiceJobMayStart(this))
        return;
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    // An open service is unloaded first; its call back may reach this window (SetIdle).
    if (service.loaded)
        service.Unload();
    service.parmMode = closeWhenUnitBack ? CloseReadMode() : options_.parmMode;
    service.dstID = 0;
    service.servedWindow = this;
    service.RegisterForParms(this);
    quitReadFailed_ = false;
    rule.localUnit = NoUnitAddress; // the modem may have changed; the read names it again
    stepState = StateReadingParms;
    parmsRequested = true;
    parmsTaken = false;
    readOwed_.reset(); // this read is the one kept
    readFromBehind_ = !IsActiveChild();
    // A read the program's own work asks for (the unit's return, a partner's request) runs out of
    // sight even with this window in front; the window takes the read's end in UpdateParms
    // itself. A close waiting for its unit reads it again at its own ticks, and tells its
    // failures as it always has.
    ownReads_.Show(service, !closeWhenUnitBack, SaysOwnReadsUsedUp());
}

void CommandWindowFrame::GiveUpStep(const std::string& message, const std::function<void()>& stepEnd)
{
    const QPointer<CommandWindowFrame> self(this);
    const std::int32_t givenUp = stepState;
    ++stepWordsOpen_;
    CommandRetryRule::ShowNotResponding(message);
    if (self.isNull())
        return;
    --stepWordsOpen_;
    // The word does not take the window's keys, and replies go on arriving beneath it: a late
    // reply may have carried the step on or ended it, and a key pressed then (a switch-off, a
    // close, a step) may have started a step of its own. The step given up has then had its
    // end, and this one's must not run over what is under way now (its reply would be lost,
    // a close forgotten, a switch-off left unacknowledged).
    const bool stillGivenUp = stepState == givenUp && !rule.TimerRunning();
    if (loaded && stillGivenUp) {
        if (stepEnd)
            stepEnd();
        else
            SetIdle();
    }
    StartReadOwed();
}

bool CommandWindowFrame::StepUnderWay() const
{
    // A close goes on through its own steps; what it reads is its own.
    return loaded && rule.CommandOutstanding() && stepState != StateIdle && stepState != StateReadingParms &&
           stepState != StateClosingTxOff && !closing_ && !closeWhenUnitBack;
}

void CommandWindowFrame::StartReadOwed()
{
    if (stepWordsOpen_ > 0 || !readOwed_)
        return;
    // From the event loop: the handler that ended the word or the step finishes with what it
    // found first (it may send the step's next request), and the read then starts as it was
    // asked, unless a step has its request out again: then it waits for that step's end.
    QTimer::singleShot(0, this, [this] {
        if (!loaded || !readOwed_ || stepWordsOpen_ > 0 || StepUnderWay())
            return;
        const Platform::OriginNote asked(*std::exchange(readOwed_, std::nullopt));
        RunReadOwed();
    });
}

void CommandWindowFrame::KeepReadOnce()
{
    ownReads_.KeepOnce(this);
}

bool CommandWindowFrame::OwnReadEnded(bool parmsWereFound, bool typeMismatch)
{
    if (!ownReads_.Ended(parmsWereFound, typeMismatch, loaded && !closeWhenUnitBack && !closing_))
        return false;
    parmsRequested = false;
    return true;
}

bool CommandWindowFrame::OwnReadStillOwed() const
{
    return loaded && !parmsRequested && !closeWhenUnitBack && !closing_ && stepState != StateReadingParms;
}

void CommandWindowFrame::SubscriberTakeFocus()
{
    if (std::exchange(readFromBehind_, false))
        return;
    SetFocusToWindow();
}

void CommandWindowFrame::UpdateParms(bool& parmsWereFound, bool& typeMismatch)
{
    OwnReadEnded(parmsWereFound, typeMismatch);
    const bool waiting = stepState == StateReadingParms ||
                         (options_.followsDsr && stepState == options_.dsrHighState);
    if (parmsWereFound && waiting) {
        const std::int32_t step = stepState;
        modemParms = TransferParms;
        if (!NoteParmsTaken() || stepState != step) {
            // Closed, taken over (a close's switch-off) or the unit gone behind the question
            // about the unit keyed: nothing is set up from this read.
            if (loaded && stepState == step)
                DropReadGoneBehindQuestion();
            return;
        }
        rule.localUnit = modemParms.Identity.shortId;
        TakeParms();
        ShowKeyingState();
        stepState = StateParmsRead;
        // A close that waited for the keyed unit goes on once the unit is read, in front or
        // not.
        if (closeWhenUnitBack && loaded) {
            EndKeyingOfReturnedUnit();
            return;
        }
        if (IsActiveChild())
            Form_Activate();
        return;
    }
    if (closeWhenUnitBack && loaded && closeIsQuits_ && quitWhenUnitBack && CommandRetryRule::Link().GetDSR()) {
        // The program's quit read the unit on the cable and it did not answer: it is not read
        // again for the quit, which names it in its box.
        QuitReadFailed();
        return;
    }
    if (closeWhenUnitBack && loaded && options_.followsDsr) {
        // The unit was not read: the wait goes on, and the next response tick reads it again.
        stepState = options_.dsrHighState;
        rule.StartUnitWait();
        return;
    }
    SetIdle();
}

void CommandWindowFrame::SetIdle()
{
    const bool hadJob = !UnitWriteJob().empty();
    stepState = StateIdle;
    TellUnitJobEnded(hadJob);
    if (closeWhenUnitBack)
        return;
    RunPendingRequests();
    StartReadOwed();
}

// ---- DSR line and timers -----------------------------------------------------------------

void CommandWindowFrame::RxDsrChange(bool& dsrFlag)
{
    if (!options_.followsDsr)
        return;
    retryCount = 0;
    const bool hadJob = !UnitWriteJob().empty();
    // The line event ends the window's writing job.
    const auto told = qScopeGuard([this, hadJob] { TellUnitJobEnded(hadJob); });
    if (dsrFlag) {
        stepState = options_.dsrHighState;
        rule.StartUnitWait();
        if (closeWhenUnitBack) {
            // The close waits for this unit: it is read at once (after this callback), not
            // after the return's ticks, and whatever window is in front.
            QTimer::singleShot(0, this, [this] { ReadReturnedUnitForClose(); });
        }
    } else {
        stepState = options_.dsrLowState;
        rule.StopTimer();
        // The cable may come back on another unit: the set held is no longer known to be
        // the one on the cable until the read that follows the return.
        parmsTaken = false;
        unitEventSinceRead_ = true;
        MeetUnitEventWhileClosing();
        ShowKeyingState();
    }
}

void CommandWindowFrame::MeetUnitEventWhileClosing()
{
    if (!loaded || !closing_ || closeWhenUnitBack)
        return;
    if (transmitterKeyed || txOffBeforeClose) {
        // The close's own steps (a station reset, a TXOFF awaited) were cut: the close now
        // waits for the unit, as one asked while it is away.
        rule.StopTimer();
        closeWhenUnitBack = true;
        ShowWaitCaption(true);
        return;
    }
    // Nothing keyed: the close ends now (after this callback), as a close asked while the
    // unit is away would.
    QTimer::singleShot(0, this, [this] {
        if (loaded && closing_ && !closeWhenUnitBack) {
            stepState = StateIdle;
            Unload();
        }
    });
}

void CommandWindowFrame::ReadUnitBackOnDevice()
{
    // Anything that came meanwhile (DSR fell, a read began, the close waits) decides instead.
    if (!loaded || closeWhenUnitBack || stepState != options_.dsrHighState)
        return;
    // Another window's read under way is left to end: this window's ticks and its next
    // activation read the unit then.
    if (GlobalWindow<formParmsGetCurrent>().loaded || !CommandRetryRule::Link().GetDSR())
        return;
    rule.StopTimer();
    ReadCurrentParms();
}

void CommandWindowFrame::ReadReturnedUnitForClose()
{
    if (!loaded || !closeWhenUnitBack || stepState == StateReadingParms)
        return;
    if (!KeyedUnitAway()) {
        EndKeyingOfReturnedUnit();
        return;
    }
    if (!CommandRetryRule::Link().GetDSR())
        return; // still away: its return is told by the link
    ReadCurrentParms();
}

std::string CommandWindowFrame::LinkJob() const
{
    return rule.CommandOutstanding() || transmitterKeyed ? CaptionText() : std::string();
}

void CommandWindowFrame::LinkDeviceChanged(bool present)
{
    if (!loaded)
        return;
    parmsTaken = false;
    unitEventSinceRead_ = true;
    ShowKeyingState();
    if (present && options_.followsDsr) {
        bool dsr = true;
        RxDsrChange(dsr);
        // A device that is back holds a unit that has been running: it is read at once (after
        // this callback), in front or not, not after the ticks a unit powering up is given.
        if (loaded && !closeWhenUnitBack && stepState == options_.dsrHighState)
            QTimer::singleShot(0, this, [this] { ReadUnitBackOnDevice(); });
        return;
    }
    parmsRequested = false;
    if (!present && options_.followsDsr) {
        // The device went away: the window waits for the unit as for a returning DSR.
        bool dsr = false;
        CommandWindowFrame::RxDsrChange(dsr);
    }
}

void CommandWindowFrame::RxSRecordData(std::int16_t rxSRecordIndex)
{
    (void)FindSRecordLine(rxSRecordIndex); // read and discarded
}

bool CommandWindowFrame::TimerGateOpen() const
{
    // A job that writes to the unit runs whichever window is in front, as in front.
    return CommandRetryRule::TimeoutGateOpen(*this, IsActiveChild() || !UnitWriteJob().empty(),
                                             options_.timersCheckSocketDialog);
}

void CommandWindowFrame::timerResponse_Timer()
{
    // A close waiting for its keyed unit, or for the acknowledgement of its "TXOFF", the
    // program's quit's close through every step of its own (a station reset and the unit's
    // restart after it), and a job that writes to the unit act whatever window is in front.
    if (!loaded || !rule.ResponseTickMayAct(*this,
                                            IsActiveChild() || closeWhenUnitBack || stepState == StateClosingTxOff ||
                                                (closing_ && closeIsQuits_) || !UnitWriteJob().empty(),
                                            options_.timersCheckSocketDialog))
        return;
    rule.StopTimer();
    if (stepState == StateClosingTxOff) {
        ResendOrGiveUp([this] { SendText("TXOFF"); }, [this] { ClosingTxOffUnanswered(); }, false);
        return;
    }
    if (options_.followsDsr && stepState == options_.dsrHighState) {
        if (closeWhenUnitBack) {
            ReadReturnedUnitForClose();
            return;
        }
        DsrReturnTick();
        return;
    }
    ResponseTimeout();
}

void CommandWindowFrame::DsrReturnTick()
{
    WaitTicks(DsrReturnTicks, [this] {
        if (IsActiveChild())
            ReadCurrentParms();
        else
            parmsRequested = false;
    });
}

void CommandWindowFrame::timerDiagnostics_Timer()
{
    // Nothing is polled while a close waits for the keyed unit or for its "TXOFF".
    if (!loaded || closeWhenUnitBack || stepState == StateClosingTxOff || !TimerGateOpen())
        return;
    DiagnosticsTick();
}

// ---- Sending and replies -----------------------------------------------------------------

const QspRxEntry* CommandWindowFrame::ReplyEntry(std::int16_t rxQspIndex)
{
    const QspRxEntry* entry = FindQspRxEntry(rxQspIndex);
    if (entry == nullptr || !rule.TakesReply(*entry))
        return nullptr;
    return entry;
}

void CommandWindowFrame::SendText(std::string_view command)
{
    SendInTurn([command] { ZoruvurTx::SendCommand(command, 0, QspFuncText); });
}

void CommandWindowFrame::SendInTurn(const std::function<void()>& send)
{
    const LineTurn::Scope turn = rule.Sending();
    send();
}

void CommandWindowFrame::SendAndAwait(std::int32_t state, const std::function<void()>& send)
{
    rule.StopTimer();
    stepState = state;
    // A window that resends by running its step's first send again sends the same command:
    // ResendOrGiveUp has noted that resend already.
    if (!resending_)
        rule.NoteSend(0, false);
    SendInTurn(send);
    retryCount = 0;
    rule.StartTimer();
}

bool CommandWindowFrame::ResendOrGiveUp(const std::function<void()>& resend,
                                        const std::function<void()>& giveUp, bool count)
{
    if (retryCount >= CommandRetryRule::MaxResends) {
        giveUp();
        return false;
    }
    const std::int16_t sent = retryCount;
    rule.NoteSend(0, true);
    resending_ = true;
    SendInTurn(resend);
    resending_ = false;
    // A keying resent after the unit confirmed its transmitter off keys it again.
    if (keyingStep_ != StateIdle && stepState == keyingStep_ && !transmitterKeyed) {
        transmitterKeyed = true;
        keyingOrder_ = rule.LastSendOrder();
        keyedUnit_ = heldUnit.Expected();
        CommandRetryRule::Link().HoldKeying(this, *keyedUnit_);
    }
    retryCount = static_cast<std::int16_t>(sent + 1);
    rule.StartTimer();
    if (count)
        CommandRetryRule::IncrementTestNumber(true);
    return true;
}

void CommandWindowFrame::WaitTicks(std::int16_t limit, const std::function<void()>& expired)
{
    if (retryCount < limit) {
        retryCount = static_cast<std::int16_t>(retryCount + 1);
        rule.StartTimer();
        return;
    }
    expired();
}

std::string CommandWindowFrame::StationResetCommand() const
{
    return GlobalX::SupportsXStationReset(modemParms.Identity) ? "XSTATIONRESET 00" : "STATIONRESET";
}

bool CommandWindowFrame::LinkOnZovaPort()
{
    return CommandRetryRule::Link().GetWorkingTcpUseZovaPort();
}

bool CommandWindowFrame::NoteParmsTaken()
{
    // The read stops when its unit goes away: the unit read is the one there when it started.
    const LinkEventCounts readStart = GlobalWindow<formParmsGetCurrent>().ReadStartCounts().value_or(
        EventCountsOf(CommandRetryRule::Link()));
    parmsTaken = true;
    unitEventSinceRead_ = false;
    const classComm& link = CommandRetryRule::Link();
    parmsDeviceChanges = readStart.deviceChanges;
    const std::uint32_t serial = modemParms.Identity.serialNumber;
    expectedBefore_ = unitHeldThisLoad_ ? heldUnit.Expected() : ExpectedUnit();
    readCounts_ = readStart;
    unitHeldBefore = unitHeldThisLoad_ ? heldUnit.Serial() : 0;
    unitGivenBefore = unitHeldThisLoad_ ? heldUnit.Expected().GivenSerial() : std::nullopt;
    unitFound = unitHeldThisLoad_ ? heldUnit.Expected().Check(serial, readStart) : ExpectedUnit::Verdict::Same;
    heldUnit.Take(link, serial, readStart);
    unitHeldThisLoad_ = true;
    // The unit keyed is not the one read: it is left to the link, which has it switched off
    // at the read that finds it again, whatever units come between.
    keyedUnitLetGo_ = false;
    // The window's own read takes the return of its keying: the keeper owes it no read.
    CommandRetryRule::Link().NoteKeyingRead(this, readStart);
    if (closeWhenUnitBack || !transmitterKeyed || !keyedUnit_)
        return true;
    switch (keyedUnit_->Check(serial, readStart)) {
    case ExpectedUnit::Verdict::Same:
        // The unit keyed is back: another unit in its place later is told of again.
        keyedUnitWord_.Keyed(*keyedUnit_);
        // The unit that acknowledged a switch-off sent to this return before the read
        // (SwitchOffUnitOnCable) is the unit keyed: its keying ends with that switch-off.
        if (SwitchOffAcknowledgedAt(readStart))
            LinkTransmitterOff(*offAckedAtRead_);
        break;
    case ExpectedUnit::Verdict::OtherSerial:
        keyedUnitWord_.Say(*this, *keyedUnit_, serial);
        LetGoOfKeyedUnit();
        break;
    case ExpectedUnit::Verdict::MayBeOther:
        if (const std::optional<ExpectedUnit> left =
                GlobalWindow<formParmsGetCurrent>().UnitFoundLeftKeyed(readStart);
            left && !left->SameAs(*keyedUnit_)) {
            // The operator said at this read that the unit on the cable is another unit left
            // keyed (which the read switched off): it is not the unit this window keyed.
            NoteKeyedUnitAnswer(readStart, false);
            LetGoOfKeyedUnit(readStart);
            return true;
        }
        return AskAboutKeyedUnit(readStart);
    }
    return true;
}

bool CommandWindowFrame::AskAboutKeyedUnit(LinkEventCounts readStart)
{
    const ExpectedUnit keyed = *keyedUnit_;
    std::optional<bool> same = KeyedUnitAnswerAt(readStart);
    if (!same)
        same = GlobalWindow<formParmsGetCurrent>().KeyedUnitAnswer(keyed, readStart);
    if (!same) {
        same = AnswerAgreedAtQuit(keyed);
        // Switched off all the same: a switch-off changes nothing in a unit that is not keyed.
        if (same)
            SwitchOffUnitReadFirst(readStart);
    }
    if (!same) {
        // No is the default: a unit not known to be the one keyed never takes over its keying.
        const bool bothWithout = keyed.Serial() == 0 && modemParms.Identity.serialNumber == 0;
        // The unit asked about is named by when this window keyed it, so that it is told from
        // another unit asked about at the same read. In the program's quit the question says
        // what the quit does.
        const std::string question =
            KeyedUnitSameQuestion(keyed.Serial(), bothWithout, keyed.GivenSerial()) +
            (KeyedUnitsAtQuit::QuitUnderWay() ? std::string(SameKeyedUnitAtQuitTail) : KeyedUnitQuestionTail());
        askingAboutKeyedUnit_ = true;
        offWhileAsking_.reset();
        // Switched off before the question, whatever the answer: the unit does not transmit
        // while the question is open.
        SwitchOffUnitReadFirst(readStart);
        ++stepWordsOpen_;
        same = General::AskSameUnit(question);
        --stepWordsOpen_;
        askingAboutKeyedUnit_ = false;
        StartReadOwed();
    }
    NoteKeyedUnitAnswer(readStart, *same);
    const std::optional<std::uint64_t> offHeard = std::exchange(offWhileAsking_, std::nullopt);
    const bool sameReturn = EventCountsOf(CommandRetryRule::Link()) == readStart;
    if (!loaded) {
        // Closed behind the question: its unload switched the unit on the cable off, which
        // ends the keying only if that unit is the one keyed and still there.
        if (!*same || !sameReturn)
            RememberUnitKeyed(keyed, sameReturn ? std::optional<LinkEventCounts>(readStart) : std::nullopt);
        transmitterKeyed = false;
        return false;
    }
    if (!sameReturn) {
        // The line changed behind the question: the answer was about a unit that may be gone.
        // The unit keyed is the link's to switch off when a read finds it (that read asks).
        LetGoOfKeyedUnit();
        parmsTaken = false;
        unitEventSinceRead_ = true;
        return false;
    }
    if (!*same) {
        LetGoOfKeyedUnit(readStart);
        return true;
    }
    // The unit keyed, as read now: later reads check against this read of it, and a
    // switch-off it confirmed while the question was open ends its keying.
    keyedUnit_ = heldUnit.Expected();
    if (offHeard)
        LinkTransmitterOff(*offHeard);
    else if (offAckedAtRead_ && offSentAt_ == readStart)
        LinkTransmitterOff(*offAckedAtRead_); // acknowledged behind another question of the window
    return true;
}

std::optional<bool> CommandWindowFrame::AnswerAgreedAtQuit(const ExpectedUnit& keyed)
{
    if (KeyedUnitsAtQuit::QuitUnderWay() && KeyedUnitsAtQuit::Agreed(keyed))
        return false;
    return std::nullopt;
}

void CommandWindowFrame::SwitchOffUnitReadFirst(LinkEventCounts readStart)
{
    if (offSentAt_ == readStart || EventCountsOf(CommandRetryRule::Link()) != readStart)
        return;
    SendSwitchOffAside(readStart);
}

void CommandWindowFrame::SendSwitchOffAside(LinkEventCounts at)
{
    // A switch-off sent again to the same return keeps the acknowledgement of the one before.
    if (offSentAt_ != at)
        offAckedAtRead_.reset();
    offSentAt_ = at;
    rule.SendAside("TXOFF", 0, [this, at] {
        classComm& link = CommandRetryRule::Link();
        // An answer from a unit put on the cable since is not this one's.
        if (!loaded || offSentAt_ != at || EventCountsOf(link) != at)
            return;
        const std::uint64_t order = offSentOrder_;
        offAckedAtRead_ = order;
        link.TellTransmitterOff(this, order);
        LinkTransmitterOff(order);
    });
    offSentOrder_ = rule.CommandOrder();
}

CommandWindowFrame::SwitchOffOnCable CommandWindowFrame::SwitchOffUnitOnCable()
{
    classComm& link = CommandRetryRule::Link();
    if (!link.GetDSR())
        return SwitchOffOnCable::NoUnitOnCable;
    // A read of the unit under way, this window's or another's, would take the "TXOFF"'s answer
    // for one of its own: the switch-off follows the read.
    if (stepState == StateReadingParms || GlobalWindow<formParmsGetCurrent>().loaded)
        return SwitchOffOnCable::AfterRead;
    if (!ComGen::JobMayStart(*this))
        return SwitchOffOnCable::Refused;
    // The unit on the cable is not known since the event: its answer is taken whatever unit
    // address it gives (the window's read names the unit again).
    rule.localUnit = NoUnitAddress;
    SendSwitchOffAside(EventCountsOf(link));
    return SwitchOffOnCable::Sent;
}

bool CommandWindowFrame::SwitchOffUnitBack()
{
    // Not after the window's own switch-off at this return, nor once it has read the unit.
    const LinkEventCounts now = EventCountsOf(CommandRetryRule::Link());
    if (!loaded || offSentAt_ == now || UnitOnCableIsLastRead() || stepState == StateReadingParms)
        return false;
    return KeyedUnitWatch::SwitchOffAtReturn(rule, offBackAt_);
}

void CommandWindowFrame::DropReadGoneBehindQuestion()
{
    parmsTaken = false;
    parmsRequested = false;
    unitEventSinceRead_ = true;
    if (!options_.followsDsr) {
        stepState = StateIdle;
        return;
    }
    if (CommandRetryRule::Link().GetDSR()) {
        stepState = options_.dsrHighState;
        rule.StartUnitWait();
    } else {
        stepState = options_.dsrLowState;
        rule.StopTimer();
    }
}

void CommandWindowFrame::NoteKeyedUnitAnswer(LinkEventCounts readStart, bool same)
{
    keyedUnitAnswer_ = KeyedUnitAnswer{readStart, same};
}

std::optional<bool> CommandWindowFrame::KeyedUnitAnswerAt(LinkEventCounts readStart) const
{
    if (!keyedUnitAnswer_ || keyedUnitAnswer_->readStart != readStart)
        return std::nullopt;
    return keyedUnitAnswer_->same;
}

bool CommandWindowFrame::ParmsStillTaken()
{
    if (parmsTaken && CommandRetryRule::Link().DeviceChangeCount() != parmsDeviceChanges)
        parmsTaken = false;
    return parmsTaken;
}

bool CommandWindowFrame::ParmsTakenOrRefuse()
{
    const bool taken = ParmsStillTaken();
    if (!taken)
        Platform::MsgBox(ParmsNotReadMessage);
    return taken;
}

void CommandWindowFrame::NoteKeyed()
{
    transmitterKeyed = true;
    keyingStep_ = stepState;
    keyingOrder_ = rule.LastSendOrder();
    keyedUnit_ = heldUnit.Expected();
    keyedTime_ = Platform::SecondsSinceMidnight();
    keyedUnitWord_.Keyed(*keyedUnit_);
    // The keeper holds the keying until the unit acknowledges its switch-off.
    CommandRetryRule::Link().HoldKeying(this, *keyedUnit_);
    KeyedUnitWatch::Instance().Watch();
}

std::string CommandWindowFrame::KeyedUnitSameQuestion(std::uint32_t keyedSerial, bool eventSince,
                                                      std::optional<std::uint32_t> givenSerial) const
{
    std::string question = General::SameUnitQuestion(modemParms.Identity, keyedSerial, eventSince, givenSerial);
    // The unit asked about, named before the question itself.
    const std::string named =
        "\r\nThe Modem asked about: the Modem whose Transmitter this window keyed at " + TimeOfDayText(keyedTime_) + ".";
    const std::size_t ask = question.rfind("\r\n");
    question.insert(ask == std::string::npos ? question.size() : ask, named);
    return question;
}

std::string CommandWindowFrame::TimeOfDayText(double seconds)
{
    const double bounded = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 86399.0) : 0.0;
    const int whole = static_cast<int>(bounded);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

void CommandWindowFrame::NoteTransmitterOff()
{
    transmitterKeyed = false;
    CommandRetryRule::Link().TellTransmitterOff(this, rule.CommandOrder());
}

bool CommandWindowFrame::UnitOnCableIsLastRead() const
{
    // The counts tell a line event this window has not heard yet (its own box or callback
    // had the link's word held).
    return !unitEventSinceRead_ && EventCountsOf(CommandRetryRule::Link()) == readCounts_;
}

void CommandWindowFrame::LinkTransmitterOff(std::uint64_t commandOrder)
{
    // Since a line event the unit that confirmed is not known to be the one keyed (another
    // unit put on the cable restarts as it powers up; another window may switch off a unit
    // it read meanwhile): the keying stands until this window's own read of the unit on the
    // cable, which lets go of the unit keyed when it finds another one (the link then has
    // that unit switched off when a read finds it again).
    if (!UnitOnCableIsLastRead())
        return;
    if (askingAboutKeyedUnit_) {
        // Whether it ends the keying is the operator's answer about the unit read.
        offWhileAsking_ = std::max(offWhileAsking_.value_or(0), commandOrder);
        return;
    }
    // While the keying step still awaits its reply, its resends count as keyings too; a
    // resend still to come keys the unit after this news and marks it again (ResendOrGiveUp).
    const std::uint64_t keyedAt =
        stepState == keyingStep_ ? std::max(keyingOrder_, rule.LastSendOrder()) : keyingOrder_;
    if (keyedAt > commandOrder)
        return;
    transmitterKeyed = false;
}

void CommandWindowFrame::SendTxOffIfKeyed()
{
    if (!transmitterKeyed && !txOffBeforeClose)
        return;
    transmitterKeyed = false;
    txOffBeforeClose = false;
    SendText("TXOFF");
}

// ---- A close while the keyed unit is away -------------------------------------------------

bool CommandWindowFrame::KeyedUnitAway()
{
    return (transmitterKeyed || txOffBeforeClose) &&
           (unitEventSinceRead_ || !CommandRetryRule::Link().GetDSR());
}

bool CommandWindowFrame::WaitForKeyedUnit(bool quit)
{
    closeIsQuits_ = closing_ ? closeIsQuits_ : quit;
    closing_ = true;
    if (!closeWhenUnitBack) {
        closeWhenUnitBack = true;
        quitWhenUnitBack = quitWhenUnitBack || quit;
        ShowWaitCaption(true);
        // A unit already back (and not read since the event) is read at once.
        QTimer::singleShot(0, this, [this] { ReadReturnedUnitForClose(); });
        return true;
    }
    if (quit) {
        // The quit asks its one question about the units left keyed (KeyedUnitsAtQuit) when it
        // is asked again: until then it waits with the close.
        quitWhenUnitBack = true;
        return true;
    }
    // No is the default: Enter keeps the close waiting for the unit.
    const bool leave = Platform::MsgBox(LeaveKeyedQuestion, Platform::MsgButtons::YesNo,
                                        Platform::MsgIcon::Exclamation, {}, 2) == Platform::MsgResult::Yes;
    if (!closeWhenUnitBack) {
        // The unit came back behind the box: the keying is ending on it (or has ended).
        quitWhenUnitBack = loaded && (quitWhenUnitBack || quit);
        return loaded;
    }
    if (!leave) {
        quitWhenUnitBack = quitWhenUnitBack || quit;
        return true;
    }
    // The operator closes now: nothing goes to a unit this window has not read, so the
    // transmitter is left as it is (the question said so). The link remembers the unit: the
    // read that finds it again switches it off.
    LeaveKeyedUnit(heldUnit.Expected());
    closeWhenUnitBack = false;
    quitWhenUnitBack = false;
    transmitterKeyed = false;
    txOffBeforeClose = false;
    ShowWaitCaption(false);
    return false;
}

void CommandWindowFrame::EndKeyingOfReturnedUnit()
{
    closeWhenUnitBack = false;
    ShowWaitCaption(false);
    stepState = StateIdle;
    if (unitFound == ExpectedUnit::Verdict::OtherSerial) {
        // This box says what the word about the unit keyed would.
        TakeKeyedUnitWord(expectedBefore_);
        std::string text = General::OtherUnitText(modemParms.Identity, unitHeldBefore, true);
        text += "\r\nIt was left as it is: the Modem keyed before may still be transmitting!";
        Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::Critical, CommandRetryRule::ErrorTitle);
        if (!loaded)
            return;
        // The unit keyed is remembered by the link, and switched off when a read finds it.
        LeaveKeyedUnit(expectedBefore_);
        transmitterKeyed = false;
        txOffBeforeClose = false;
        Unload();
        return;
    }
    if (unitFound == ExpectedUnit::Verdict::MayBeOther) {
        // The serial numbers cannot tell: the unit on the cable is switched off whatever the
        // answer (if it is the unit keyed, that ends the keying), and unless the operator says
        // it is the unit keyed, that unit is remembered for its own return.
        const ExpectedUnit keyed = expectedBefore_;
        const LinkEventCounts readAt = readCounts_;
        const bool bothWithout = unitHeldBefore == 0 && modemParms.Identity.serialNumber == 0;
        // Switched off before the question, whatever the answer: the unit does not transmit
        // while the question is open. Its acknowledgement, heard meanwhile, is kept until the
        // answer says whether the unit is the one keyed.
        askingAboutKeyedUnit_ = true;
        offWhileAsking_.reset();
        SwitchOffUnitReadFirst(readAt);
        // A unit the operator agreed in the quit to leave keyed is not asked about again.
        const std::optional<bool> agreed = AnswerAgreedAtQuit(keyedUnit_.value_or(keyed));
        const bool isKeyed =
            agreed ? *agreed
                   : General::AskSameUnit(
                         General::SameUnitQuestion(modemParms.Identity, unitHeldBefore, bothWithout, unitGivenBefore) +
                         KeyedUnitOnCableTailNow());
        askingAboutKeyedUnit_ = false;
        offWhileAsking_.reset();
        const bool sameReturn = EventCountsOf(CommandRetryRule::Link()) == readAt;
        if (!loaded) {
            // Closed behind the question (its unload switched the unit on the cable off).
            if (!isKeyed || !sameReturn)
                RememberUnitKeyed(keyed, sameReturn ? std::optional<LinkEventCounts>(readAt) : std::nullopt);
            return;
        }
        if (!sameReturn) {
            // The line changed behind the question: the answer was about a unit that may be
            // gone, and nothing goes to the unit there now, which this window has not read.
            // The unit keyed is remembered; the read that finds it switches it off.
            LeaveKeyedUnit(keyed);
            transmitterKeyed = false;
            txOffBeforeClose = false;
            Unload();
            return;
        }
        if (!isKeyed)
            LeaveKeyedUnit(keyed, readAt);
        if (SwitchOffAcknowledgedAt(readAt)) {
            // The unit on the cable acknowledged its switch-off before the question, and the unit
            // keyed is that unit or is remembered by the link: nothing more is sent. A switch-off
            // not acknowledged ends nothing: the close sends it again (SwitchReturnedUnitOff).
            transmitterKeyed = false;
            txOffBeforeClose = false;
        }
    }
    SwitchReturnedUnitOff();
}

void CommandWindowFrame::LeaveKeyedUnit(const ExpectedUnit& unit, std::optional<LinkEventCounts> settledAt)
{
    if (!transmitterKeyed && !txOffBeforeClose)
        return;
    RememberUnitKeyed(unit, settledAt);
}

void CommandWindowFrame::LetGoOfKeyedUnit(std::optional<LinkEventCounts> settledAt)
{
    if (!transmitterKeyed)
        return;
    unitLetGo_ = keyedUnit_.value_or(expectedBefore_);
    // While the window is open its own reads (after each line event) meet the unit: the
    // watch for the unit's return with no window to read it begins when the window unloads.
    CommandRetryRule::Link().RememberKeyedUnit(*unitLetGo_, settledAt, PlainCaptionText(), this);
    watchAtUnload_ = true;
    transmitterKeyed = false;
    keyedUnitLetGo_ = true;
}

void CommandWindowFrame::WatchUnitsLetGo()
{
    if (std::exchange(watchAtUnload_, false))
        KeyedUnitWatch::Instance().Watch();
}

std::optional<bool> CommandWindowFrame::AnswerAboutUnitLetGo(LinkEventCounts readStart) const
{
    if (!unitLetGo_)
        return std::nullopt;
    return GlobalWindow<formParmsGetCurrent>().KeyedUnitAnswer(*unitLetGo_, readStart);
}

void CommandWindowFrame::RememberUnitKeyed(const ExpectedUnit& unit, std::optional<LinkEventCounts> settledAt) const
{
    CommandRetryRule::Link().RememberKeyedUnit(unit, settledAt, PlainCaptionText());
    // Switched off when it is seen again, whether or not a window reads it then.
    KeyedUnitWatch::Instance().Watch();
}

const char* CommandWindowFrame::KeyedUnitOnCableTailNow()
{
    return KeyedUnitsAtQuit::QuitUnderWay() ? KeyedUnitOnCableAtQuitTail : KeyedUnitOnCableTail;
}

void CommandWindowFrame::FollowPutOffQuit()
{
    closeWhenUnitBack = false;
    ShowWaitCaption(false);
    if (std::exchange(quitWhenUnitBack, false)) {
        // The program's quit put off for the unit follows once this unload has finished.
        QTimer::singleShot(0, this, [] { MainWindowSeam::Current().CloseMainWindow(); });
    }
}

void CommandWindowFrame::LeaveUnitAtQuit()
{
    if (!KeyedUnitOutOfReach())
        return;
    if (std::exchange(quitReadFailed_, false)) {
        // The quit's own close, held while its box was asked, ends with the quit.
        closing_ = false;
        closeIsQuits_ = false;
    }
    LeaveKeyedUnit(keyedUnit_.value_or(heldUnit.Expected()));
    closeWhenUnitBack = false;
    quitWhenUnitBack = false;
    transmitterKeyed = false;
    txOffBeforeClose = false;
    ShowWaitCaption(false);
}

bool CommandWindowFrame::KeyedUnitUntold() const
{
    if (askingAboutKeyedUnit_)
        return true;
    const formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    return unitEventSinceRead_ && stepState == StateReadingParms && service.loaded && service.IsRegistered(this);
}

bool CommandWindowFrame::KeyedUnitOutOfReach()
{
    if (!loaded || !(transmitterKeyed || txOffBeforeClose))
        return false;
    if (quitReadFailed_ && KeyedUnitsAtQuit::QuitUnderWay())
        return true;
    return KeyedUnitUntold() || (KeyedUnitAway() && !CommandRetryRule::Link().GetDSR());
}

bool CommandWindowFrame::ReadsKeyedUnitBack() const
{
    if (!loaded || !(transmitterKeyed || txOffBeforeClose) || !unitEventSinceRead_)
        return false;
    const formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    return service.loaded && service.IsRegistered(this);
}

void CommandWindowFrame::QuitReadFailed()
{
    // The quit's close stays under way, reading and setting up nothing, until the quit's box
    // is answered: Yes leaves the unit (LeaveUnitAtQuit), No gives the window back as it was
    // (StayAtQuit).
    closeWhenUnitBack = false;
    quitWhenUnitBack = false;
    quitReadFailed_ = true;
    ShowWaitCaption(false);
    rule.StopTimer();
    stepState = StateIdle;
    // From the event loop: the read service that told this window is still unloading.
    QTimer::singleShot(0, this, [] { MainWindowSeam::Current().CloseMainWindow(); });
}

std::vector<ExpectedUnit> CommandWindowFrame::KeyedUnitsOutOfReach()
{
    if (!KeyedUnitOutOfReach())
        return {};
    return {keyedUnit_.value_or(heldUnit.Expected())};
}

void CommandWindowFrame::StayAtQuit()
{
    // No quit follows a close put off for it. A close the operator asked for before the quit
    // goes on: it waits for the unit keyed and switches it off.
    quitWhenUnitBack = false;
    if (std::exchange(quitReadFailed_, false) && closeIsQuits_) {
        // The close was the quit's own, and its read of the unit failed: the window is open
        // as it was, and reads the unit on the cable again as after a line event.
        closing_ = false;
        closeIsQuits_ = false;
        parmsRequested = false;
        if (options_.followsDsr) {
            stepState = options_.dsrHighState;
            rule.StartUnitWait();
        }
    }
    if (!loaded || closing_ || !KeyedUnitAway())
        return;
    // The window stays open with everything it holds. The unit it keyed is left to the link,
    // whose watch and read service switch it off when it is seen again, whatever window is in
    // front and whichever window reads it; nothing keys it again but the operator's key.
    const ExpectedUnit keyed = keyedUnit_.value_or(heldUnit.Expected());
    if (transmitterKeyed)
        unitLetGo_ = keyed;
    RememberUnitKeyed(keyed, std::nullopt);
    transmitterKeyed = false;
    txOffBeforeClose = false;
    KeyingLeftAtQuit();
}

std::string CommandWindowFrame::PlainCaptionText() const
{
    return (plainCaption_.isEmpty() ? windowTitle() : plainCaption_).toLatin1().toStdString();
}

bool CommandWindowFrame::UnitFreeOrWait(std::function<void()> retry)
{
    const ToolWindow* holder = UnitWriter::JobHolder(this);
    if (holder == nullptr)
        return true;
    jobAfterUnit_ = std::move(retry);
    ShowJobWait(holder->UnitWriteJob());
    return false;
}

void CommandWindowFrame::DropJobWaitingForUnit()
{
    if (!std::exchange(jobAfterUnit_, {}))
        return;
    ShowWaitCaption(false);
}

void CommandWindowFrame::UnitWriteJobOver()
{
    if (!jobAfterUnit_ || !loaded)
        return;
    if (const ToolWindow* holder = UnitWriter::JobHolder(this); holder != nullptr) {
        ShowJobWait(holder->UnitWriteJob()); // another job took the unit meanwhile
        return;
    }
    const std::function<void()> job = std::exchange(jobAfterUnit_, {});
    ShowWaitCaption(false);
    job();
}

void CommandWindowFrame::UnitJobsEndWithWindow()
{
    DropJobWaitingForUnit();
    // Whatever writing job the window had ends with it (its last step may have ended it just
    // before): told once the unload is over.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { MainWindowSeam::Current().UnitWriteJobEnded(); });
}

void CommandWindowFrame::TellUnitJobEnded(bool hadJob) const
{
    if (hadJob && UnitWriteJob().empty())
        MainWindowSeam::Current().UnitWriteJobEnded();
}

void CommandWindowFrame::ShowJobWait(const std::string& job)
{
    if (plainCaption_.isEmpty())
        plainCaption_ = windowTitle();
    setWindowTitle(plainCaption_ + QString::fromLatin1(UnitWriter::WaitText(job)));
}

void CommandWindowFrame::ShowWaitCaption(bool waiting)
{
    if (waiting) {
        if (plainCaption_.isEmpty())
            plainCaption_ = windowTitle();
        setWindowTitle(plainCaption_ + QString::fromLatin1(WaitCaption));
    } else if (!plainCaption_.isEmpty()) {
        setWindowTitle(plainCaption_);
        plainCaption_.clear();
    }
}
