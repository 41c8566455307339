// The tuning wizard's command machine: the request procedures, the replies by tuneState, the
// resends and give-ups of the response timer, the polling of the step's reading, the
// automatic calibration readings, the DSR line and the station reset that ends a run.
#include "tuning/ui/formtune.h"

#include "diagnostics/diagdecoders.h"
#include "diagnostics/replyparsers.h"
#include "foundation/convert.h"
#include "foundation/ui/mainwindowseam.h"
#include "modem/globalx.h"
#include "modem/ui/modemwindowkit.h"
#include "modem/ui/unitwriter.h"
#include "modem/zoruvurtxblocks.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "params/devicelists.h"
#include "radio/fcsettings.h"
#include "tuning/tunecalc.h"

#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>

#include <utility>

namespace {

constexpr std::int16_t DsrHighTicks = 5;
constexpr std::int16_t EnqTicks = 4;

void SetText(QLabel* label, const std::string& text)
{
    ModemWindowKit::SetCaption(*label, text);
}

} // namespace

// ---- Request procedures --------------------------------------------------------------------

void formTune::BuildTuneChannel()
{
    if (tunePoint >= 0 && tunePoint <= 2) {
        const auto point = static_cast<std::size_t>(tunePoint);
        const RadSpecsPoint& ref = refChannels[point];
        tuneChannel.RxFreq =
            Convert::ToInt32(static_cast<std::int64_t>(ref.RxFreq) + rxOffset).value_or(tuneChannel.RxFreq);
        tuneChannel.FrontSet = tuneChannel.FrontAdj[point];
        tuneChannel.GainSet = tuneChannel.GainAdj;
        tuneChannel.TxFreq =
            Convert::ToInt32(static_cast<std::int64_t>(ref.TxFreq) + txOffset).value_or(tuneChannel.TxFreq);
        tuneChannel.ModSet = tuneChannel.ModAdj[point];
        tuneChannel.UserPwrSet = 255;
    }
    tuneChannel.Sa7026Synth = optionSa7026Synth->isChecked();
    switch (currentStep) {
    case 16:
    case 18:
        tuneChannel.TxFreq =
            TuneSteps::FractionalTestFreq(tuneChannel, tuneChannel.TxFreq, currentStep == 16 ? 8 : 5);
        break;
    case 22:
    case 23:
        tuneChannel.RxFreq =
            TuneSteps::FractionalTestFreq(tuneChannel, tuneChannel.RxFreq, currentStep == 22 ? 8 : 5);
        break;
    default:
        break;
    }
    if (tunePoint >= 0 && tunePoint <= 2)
        tuneChannel.PwrSet = tuneChannel.PwrAdj[static_cast<std::size_t>(tunePoint)];
    tuneChannel.PwrMeter = 0;
    tuneChannel.DevSet = tuneChannel.DevAdj;
    if (tunePoint >= 0 && tunePoint <= 2)
        DidararIVSynthesizer::UpdateFcAdjust(tuneChannel, nullptr, false, true, true, tunePoint);
}

bool formTune::SendPermitted(bool& pendingFlag)
{
    if (otherUnitOnCable)
        return false; // the unit on the cable is not the run's: nothing of the run for it
    if (UnitCheckOwed()) {
        // Nothing for a unit that may be another: it is read first, and the run then sets
        // up the deck for the step shown.
        if (tuneState == TuneIdle)
            CheckUnitOrRest();
        return false;
    }
    if (!parmsTaken)
        return false; // no deck settings without the modem's parameters
    if (tuneState != TuneIdle) {
        pendingFlag = true;
        return false;
    }
    if (!IsActiveChild())
        return false; // the request is dropped
    // Another window's writing job has the unit (its save would keep the deck, its reset throw
    // it away): the deck is set up once that job has ended, the caption naming it meanwhile.
    if (UnitWriter::JobHolder(this) != nullptr) {
        pendingFlag = true;
        if (!JobWaitsForUnit())
            UnitFreeOrWait([this] {
                if (loaded && tuneState == TuneIdle)
                    RunPendingRequests();
            });
        return false;
    }
    return true;
}

void formTune::SendTestPair()
{
    if (testParmIndex < 0 || testParmIndex >= static_cast<std::int16_t>(testParmList.size()))
        return;
    const ParmPair& pair = testParmList[static_cast<std::size_t>(testParmIndex)];
    const LineTurn::Scope turn = rule.Sending();
    ZoruvurTx::SendCommandPair("DEV00SET ", pair.parmNumber, pair.parmValue, 0);
}

void formTune::SendTestParms()
{
    rule.StopTimer();
    // The test mode's settings (no scrambled flags, no Tx time-out) live in the modem only
    // while it is tuned: the set programmed at the end keeps the modem's own values.
    ModemParmImage testModeCopy = modemParms;
    testParmUpper = DidararIVParms::TestModeParms(testParmList, testModeCopy, false);
    testParmIndex = 0;
    tuneState = TuneTestParms;
    SendTestPair();
    retryCount = 0;
    rule.StartTimer();
}

void formTune::SendTuneDeck()
{
    BuildTuneChannel();
    if (!SendPermitted(pendingTuneDeck))
        return;
    SendAndAwait(TuneTxOff, [this] { SendText("TXOFF"); });
    ShowAdjustValue();
    pendingTuneDeck = false;
}

void formTune::SendDeck(const std::string& cmdAfter, bool firstBlock)
{
    const std::string followUp = cmdAfter; // may be deckFollowUpCmd itself
    BuildTuneChannel();
    if (SendPermitted(pendingDeck)) {
        if (firstBlock)
            SendAndAwait(TuneAdjustBlock0, [this] {
                ZoruvurTx::SendParameterBlock("DECK00SET 00:", tuneChannel, 0);
            });
        else
            SendAndAwait(TuneAdjustBlock1, [this] {
                ZoruvurTx::SendParameterBlockAt("DECK00SET 01:", tuneChannel, 0, true);
            });
        ShowAdjustValue();
        pendingDeck = false;
    }
    deckFollowUpCmd = followUp;
    deckFollowUpBlock = firstBlock;
}

void formTune::SendTxOn(std::int16_t mode)
{
    if (!stepKeyingStands) {
        pendingTxOn = false; // the keying asked for has ended meanwhile
        return;
    }
    if (tuneState != TuneIdle) {
        pendingTxOn = true;
        return;
    }
    SendAndAwait(TuneTxOn, [this, mode] { SendText("TXON " + std::to_string(mode)); });
    NoteKeyed();
    pendingTxOn = false;
}

void formTune::SendTxOff()
{
    if (tuneState != TuneIdle) {
        pendingTxOff = true;
        return;
    }
    SendAndAwait(TuneTxOffOnly, [this] { SendText("TXOFF"); });
    pendingTxOff = false;
}

void formTune::SendStationReset()
{
    if (tuneState != TuneIdle) {
        pendingReset = true;
        return;
    }
    if (!UnitFreeOrWait([this] { SendStationReset(); }))
        return;
    const std::string command = StationResetCommand();
    resetWaitLimit = command == "STATIONRESET" ? 10 : 4;
    SendAndAwait(TuneResetSent, [this, &command] { SendText(command); });
    pendingReset = false;
}

std::string formTune::UnitWriteJob() const
{
    if (!loaded)
        return {};
    switch (tuneState) {
    case TuneResetSent:
    case TuneResetRestart:
    case TuneResetEnq:
    case TuneTestParms:
    case TuneOntp:
    case TuneTxOff:
    case TuneDeckBlock0:
    case TuneDeckBlock1:
    case TuneAdjustBlock0:
    case TuneAdjustBlock1:
    case TuneAdjustWord:
        return PlainCaptionText();
    default:
        return {};
    }
}

void formTune::ReadCurrentParms()
{
    CommandWindowFrame::ReadCurrentParms();
    // Kept until the word or the step under way has ended: the run stays where it is.
    if (ReadOwed())
        return;
    // A read of the unit now: what was kept beside it is not owed any more.
    startOwed = false;
    checkReadOwed = false;
    defaultsOwed = false;
    tuneState = TuneReadingParms;
    currentStep = TuneStepReadParms;
    ShowTestStep();
    DisableStepButtons();
}

void formTune::RunReadOwed()
{
    if (startOwed)
        StartRun();
    else if (std::exchange(defaultsOwed, false))
        ProgramDefaults();
    else if (std::exchange(checkReadOwed, false))
        CheckUnitOrRest(); // the unit may have gone meanwhile: then the run rests
    else
        ReadCurrentParms();
}

void formTune::RunPendingRequests()
{
    if (pendingReset) {
        pendingReset = false;
        SendStationReset();
    }
    if (pendingTuneDeck) {
        pendingTuneDeck = false;
        SendTuneDeck();
    }
    if (pendingDeck) {
        pendingDeck = false;
        SendDeck(deckFollowUpCmd, deckFollowUpBlock);
    }
    if (pendingTxOn) {
        pendingTxOn = false;
        SendTxOn(txOnMode);
    }
    if (pendingTxOff) {
        pendingTxOff = false;
        SendTxOff();
    }
}

void formTune::SendStateCommand(std::int32_t state)
{
    const LineTurn::Scope turn = rule.Sending();
    switch (state) {
    case TuneTestParms:
        SendTestPair();
        break;
    case TuneOntp:
        SendText("ONTP");
        break;
    case TuneTxOff:
    case TuneLeaveTx:
        SendText("TXOFF");
        break;
    case TuneDeckBlock0:
        ZoruvurTx::SendParameterBlock("TJDECK00SET 00:", tuneChannel, 0);
        break;
    case TuneDeckBlock1:
        ZoruvurTx::SendParameterBlockAt("TJDECK00SET 01:", tuneChannel, 0, true);
        break;
    case TuneAdjustWord:
        SendText(deckFollowUpCmd);
        break;
    case TuneResetSent:
        SendText(StationResetCommand());
        break;
    default:
        break;
    }
}

// ---- Replies -------------------------------------------------------------------------------

void formTune::RxQspData(std::int16_t rxQspIndex)
{
    // A reply that ends a writing job of the run's (a step's last acknowledgement, whatever
    // follows it) lets the windows waiting for the unit go on.
    const bool hadJob = !UnitWriteJob().empty();
    const auto told = qScopeGuard([this, hadJob] { TellUnitJobEnded(hadJob); });
    const QspRxEntry* found = ReplyEntry(rxQspIndex);
    if (found == nullptr || !loaded)
        return;
    // The quit's switch-off (the frame's StateClosingTxOff) takes its own acknowledgement.
    if (TakeClosingReply(rxQspIndex))
        return;
    const QspRxEntry entry = *found;
    const bool ok = IsOkReply(entry);
    const bool text = IsTextReply(entry);

    // Sends the next command of a sequence in the state given (retryCount kept).
    const auto next = [this](std::int32_t state) {
        rule.StopTimer();
        tuneState = state;
        SendStateCommand(state);
        rule.StartTimer();
    };

    switch (tuneState) {
    case TuneTestParms:
        if (!ok)
            break;
        rule.StopTimer();
        ++testParmIndex;
        if (testParmIndex <= testParmUpper) {
            SendTestPair();
        } else if (currentStep == TuneStepReadParms) {
            // Test mode is set for the run just read: the chain ends here, through the idle
            // step, so that a read asked meanwhile (kept for the chain) starts now.
            tuneState = TuneIdle;
            ShowFirstGroupStep();
            MainWindowSeam::Current().ShowDacValues();
            SetIdle();
            break;
        } else {
            tuneState = TuneOntp;
            SendText("ONTP");
        }
        retryCount = 0;
        rule.StartTimer();
        break;
    case TuneOntp:
        if (!ok)
            break;
        rule.StopTimer();
        tuneState = TuneIdle;
        tuneChannel.TxSelect = false;
        SendTuneDeck();
        // No deck set-up went out (the unit is read first, another job has it, the wizard is
        // behind): the chain ends here, through the idle step.
        if (tuneState == TuneIdle)
            SetIdle();
        break;
    case TuneTxOff:
        if (ok) {
            NoteTransmitterOff();
            next(TuneDeckBlock0);
        }
        break;
    case TuneDeckBlock0:
        if (ok)
            next(TuneDeckBlock1);
        break;
    case TuneDeckBlock1:
        if (!ok)
            break;
        rule.StopTimer();
        if (txOnMode != TxModeOff && stepKeyingStands) {
            tuneState = TuneIdle;
            SendTxOn(txOnMode);
        } else if (txOnMode != TxModeOff) {
            // The step's keying has ended (the unit went away or was switched off, an
            // activation or a read set the deck up again): nothing keys the unit but the
            // operator's OK at the test's set-up step, with the deck there unkeyed.
            const bool moved = BackToSetUpStep();
            SetIdle();
            EnableStepButtons();
            if (moved)
                SendTuneDeck();
        } else if (currentStep == TuneStepReadParms) {
            SetIdle();
            ShowFirstGroupStep();
            EnableStepButtons();
        } else {
            SetIdle();
            EnableStepButtons();
        }
        break;
    case TuneAdjustBlock0:
    case TuneAdjustBlock1:
        if (ok)
            SendAndAwait(TuneAdjustWord, [this] { SendText(deckFollowUpCmd); });
        break;
    case TuneAdjustWord:
    case TuneTxOffOnly:
        if (ok) {
            rule.StopTimer();
            if (tuneState == TuneTxOffOnly)
                NoteTransmitterOff();
            SetIdle();
        }
        break;
    case TuneTxOn:
        if (ok) {
            rule.StopTimer();
            tuneState = TuneTxOnPower;
            SendText("GETRawFWPOWER");
            rule.StartTimer();
        }
        break;
    case TuneTxOnPower:
        if (text) {
            rule.StopTimer();
            SetIdle();
        }
        break;
    case TuneReadFwdPower:
    case TuneReadRawFwdPower:
    case TuneReadRssi:
    case TuneReadRawRssi:
    case TuneReadDiag:
        if (text)
            ReadingReply(entry);
        break;
    case TuneCalRssi:
    case TuneCalPower:
        if (text)
            CalibrationReply(entry);
        break;
    case TuneLeaveTx:
        if (ok) {
            rule.StopTimer();
            NoteTransmitterOff();
            tuneState = TuneIdle;
            FinishTuning();
        }
        break;
    case TuneDsrHigh:
        if (entry.func == QspFuncRestart)
            ResumeRun();
        break;
    case TuneResetSent:
        if (LinkOnZovaPort()) {
            if (entry.data.find(ReplyZovaOk) != std::string::npos) {
                rule.StopTimer();
                NoteTransmitterOff(); // the reset ends any keying
                tuneState = TuneIdle;
                TellUnitJobEnded(true);
                Unload();
            }
        } else if (entry.func == QspAck) {
            NoteTransmitterOff();
            SendAndAwait(TuneResetRestart, [] {});
        }
        break;
    case TuneResetRestart:
        if (entry.func == QspFuncRestart)
            SendAndAwait(TuneResetEnq, [] {});
        break;
    case TuneResetEnq:
        if (entry.func == QspEnq) {
            rule.StopTimer();
            ResetExchangeEnded();
        }
        break;
    default:
        break;
    }
}

void formTune::ReadingReply(const QspRxEntry& entry)
{
    rule.StopTimer();
    replyText += entry.data;
    std::optional<std::string> shown;
    switch (tuneState) {
    case TuneReadFwdPower:
        if (const float watts = Diagnostics::ParsePowerReply(replyText); watts != -1.0f)
            shown = Convert::FormatNumber(watts, "0.0 W");
        break;
    case TuneReadRawFwdPower:
        if (const std::int16_t count = Diagnostics::ParseRawForwardPowerReply(replyText); count != -1)
            shown = std::to_string(count);
        break;
    case TuneReadRssi:
        if (const std::int16_t dbm = Diagnostics::ParseRssiReply(replyText); dbm != 0)
            shown = Convert::FormatNumber(dbm, "0 dBm");
        break;
    case TuneReadRawRssi:
        if (const std::int16_t count = Diagnostics::ParseRawRssiReply(replyText); count != -1)
            shown = std::to_string(count);
        break;
    case TuneReadDiag:
        if (Diagnostics::ParseRemoteStatusLine(remoteStatus, replyText)) {
            ShowRemoteStatus(remoteStatus);
            SetIdle();
            return;
        }
        break;
    default:
        break;
    }
    if (!shown) {
        rule.StartTimer();
        return;
    }
    SetText(labelCurrentDiagValue, *shown);
    SetIdle();
}

void formTune::CalibrationReply(const QspRxEntry& entry)
{
    const bool rssi = tuneState == TuneCalRssi;
    rule.StopTimer();
    if (readingCount < 4)
        labelTestDescription->setText(labelTestDescription->text() + ".");
    replyText += entry.data;
    const std::int16_t reading = rssi ? Diagnostics::ParseRawRssiReply(replyText)
                                      : Diagnostics::ParseRawForwardPowerReply(replyText);
    if (reading == -1) {
        rule.StartTimer();
        return;
    }
    SetText(labelCurrentDiagValue, std::to_string(reading));
    SetIdle();
    if (readingCount < 0 || readingCount >= 4)
        return;
    readings[static_cast<std::size_t>(readingCount)] = reading;
    ++readingCount;
    if (readingCount != 4)
        return;

    std::int16_t* points = rssi ? rssiCalPoints.AdPoint.data() : powerCalPoints.AdPoint.data();
    const std::int16_t pointCount = rssi ? 6 : 5;
    if (calPoint < 0 || calPoint >= pointCount)
        return;
    const std::optional<std::int16_t> previous =
        calPoint > 0 ? std::optional<std::int16_t>(points[calPoint - 1]) : std::nullopt;
    points[calPoint] = TuneCalc::CalibrationPointValue(readings, previous);
    ++calPoint;

    const bool seriesDone = calPoint >= pointCount;
    if (!seriesDone) {
        if (!rssi && tunePoint >= 0 && tunePoint <= 2 &&
            calPoint < static_cast<std::int16_t>(PowerCalDacSteps.size()))
            tuneChannel.PwrAdj[static_cast<std::size_t>(tunePoint)] =
                PowerCalDacSteps[static_cast<std::size_t>(calPoint)];
        ShowTestStep();
        if (!rssi)
            tuneChannel.TxSelect = true;
    } else {
        if (currentTest >= 0 && currentTest < TuneTestCount)
            testDone[static_cast<std::size_t>(currentTest)] = true;
        NextTest(currentTest + 1);
    }
    if (!rssi || seriesDone)
        SendTuneDeck();
}

void formTune::ResetExchangeEnded()
{
    const bool hadJob = !UnitWriteJob().empty();
    tuneState = TuneIdle;
    TellUnitJobEnded(hadJob);
    if (closeAfterReset)
        Unload();
    else
        MainWindowSeam::Current().ShowPacketTest();
}

// ---- Time-outs and polling -----------------------------------------------------------------

void formTune::ResponseTimeout()
{
    const bool hadJob = !UnitWriteJob().empty();
    const auto told = qScopeGuard([this, hadJob] { TellUnitJobEnded(hadJob); });
    const std::int32_t state = tuneState;
    const auto resendSame = [this, state] { SendStateCommand(state); };
    const auto setIdle = [this] { SetIdle(); };
    const auto giveUpWith = [this](const char* message) {
        return [this, message] { GiveUpStep(message); };
    };
    const auto endWithoutRestart = [this] {
        GiveUpStep("Unit Not Responding to End Test!", [this] { ResetExchangeEnded(); });
    };

    switch (state) {
    case TuneTestParms:
        ResendOrGiveUp(resendSame, giveUpWith("Unit Not Responding to Setting Test Parameters!"));
        break;
    case TuneOntp:
        ResendOrGiveUp(resendSame, giveUpWith("Unit Not Responding to ONTP Command!"));
        break;
    case TuneTxOff:
    case TuneDeckBlock0:
    case TuneDeckBlock1:
    case TuneAdjustWord:
        ResendOrGiveUp(resendSame, setIdle);
        break;
    case TuneAdjustBlock0:
    case TuneAdjustBlock1:
        ResendOrGiveUp(
            [this, state] {
                tuneState = TuneIdle;
                SendDeck(deckFollowUpCmd, state == TuneAdjustBlock0);
            },
            setIdle);
        break;
    case TuneTxOffOnly:
        ResendOrGiveUp(
            [this] {
                tuneState = TuneIdle;
                SendTxOff();
            },
            setIdle);
        break;
    case TuneTxOn:
    case TuneTxOnPower:
        ResendOrGiveUp(
            [this] {
                tuneState = TuneIdle;
                SendTxOn(txOnMode);
            },
            setIdle);
        break;
    case TuneReadFwdPower:
    case TuneReadRawFwdPower:
    case TuneReadRssi:
    case TuneReadRawRssi:
    case TuneReadDiag:
    case TuneCalRssi:
    case TuneCalPower:
        SetIdle(); // the reading is dropped; the next tick asks again
        break;
    case TuneLeaveTx:
        ResendOrGiveUp(resendSame, [this] {
            tuneState = TuneIdle;
            FinishTuning();
        });
        break;
    case TuneDsrHigh:
        WaitTicks(DsrHighTicks, [this] { ResumeRun(); });
        break;
    case TuneDsrLow:
        break; // the unit's return is told by the link
    case TuneResetSent:
        if (LinkOnZovaPort()) {
            SetIdle();
            Unload();
        } else {
            ResendOrGiveUp(resendSame, endWithoutRestart);
        }
        break;
    case TuneResetRestart:
        WaitTicks(resetWaitLimit, endWithoutRestart);
        break;
    case TuneResetEnq:
        WaitTicks(EnqTicks, endWithoutRestart);
        break;
    default:
        break; // nothing outstanding: the timer stays off
    }
}

void formTune::DiagnosticsTick()
{
    if (tuneState != TuneIdle || otherUnitOnCable)
        return; // nothing is asked of a unit that is not the run's
    // A device change heard only now (the wizard's own box or a service had the link's
    // word held): the unit is read before it is asked anything more.
    if (UnitCheckOwed()) {
        CheckUnitOrRest();
        return;
    }
    if (!diagPolling)
        return;
    std::string command;
    std::int32_t state = TuneReadDiag;
    if (currentStep == 8 && readingCount < 4) {
        command = "GETRawFWPOWER";
        state = TuneCalPower;
    } else if (currentStep == 25 && readingCount < 4) {
        command = "GETRawRSSI";
        state = TuneCalRssi;
    } else {
        switch (diagCode) {
        case DiagFwdPower:
            command = "GETFWPOWER";
            state = TuneReadFwdPower;
            break;
        case DiagRawFwdPower:
            command = "GETRawFWPOWER";
            state = TuneReadRawFwdPower;
            break;
        case DiagRssi:
            command = "GETRSSI";
            state = TuneReadRssi;
            break;
        case DiagRawRssi:
            command = "GETRawRSSI";
            state = TuneReadRawRssi;
            break;
        default:
            command = "DIAG";
            break;
        }
    }
    tuneState = state;
    SendText(command);
    rule.StopTimer();
    rule.StartTimer();
    replyText.clear();
}

// ---- The unit on the line ------------------------------------------------------------------

bool formTune::ServiceRuns() const
{
    return tuneState == TuneProgrammingDefaults || tuneState == TuneReadingParms ||
           tuneState == TuneProgrammingTuned || tuneState == TuneCheckingUnit;
}

// The run rests while DSR is low. When it returns (after the unit's restart, or the wait for
// it) the unit on the cable is read before anything more is sent to it: the cable may be on
// another unit now. The same unit goes on with the set the run holds. While a read or a
// parameter job of the wizard's runs, the line is that service's: it waits for the restart it
// asked for, or stops, and its call back carries the run on.
void formTune::RxDsrChange(bool& dsrFlag)
{
    if (!dsrFlag)
        stepKeyingStands = false;
    if (ServiceRuns())
        return;
    if (tuneState == TuneLeaveTx)
        saveOwed = true;
    if (!dsrFlag && (parmsTaken || otherUnitOnCable)) {
        // The cable may move: the unit there when DSR returns may be the run's or another;
        // it is read then.
        otherUnitOnCable = false;
        unitCheckOwed = true;
    }
    retryCount = 0;
    awayByDsr = !dsrFlag;
    if (dsrFlag) {
        tuneState = TuneDsrHigh;
        // A wait for the unit, not a command: nothing of the wizard's is on its way.
        rule.StartUnitWait();
        if (closeAfterReset)
            QTimer::singleShot(0, this, [this] { ReadUnitForClose(); });
    } else {
        tuneState = TuneDsrLow;
        rule.StopTimer();
    }
    DisableStepButtons();
}

void formTune::LinkDeviceChanged(bool present)
{
    stepKeyingStands = false;
    if (!loaded || !(parmsTaken || unitCheckOwed || otherUnitOnCable))
        return; // no set held: the next Start reads whatever unit is there
    unitCheckOwed = true;
    otherUnitOnCable = false; // the unit there now may be the run's: it is read
    awayByDsr = false;
    if (ServiceRuns())
        return; // checked once the service's call back has come
    if (tuneState == TuneLeaveTx)
        saveOwed = true;
    retryCount = 0;
    rule.StopTimer();
    if (present) {
        CheckUnitOrRest();
    } else {
        RestUntilUnitBack();
    }
}

void formTune::LinkTransmitterOff(std::uint64_t commandOrder)
{
    const bool keyed = transmitterKeyed;
    CommandWindowFrame::LinkTransmitterOff(commandOrder);
    // A keying still awaiting its reply goes on (its resend keys the unit and marks it again).
    if (keyed && !transmitterKeyed && tuneState != TuneTxOn && tuneState != TuneTxOnPower)
        stepKeyingStands = false;
}

void formTune::RestUntilUnitBack()
{
    tuneState = TuneDsrLow;
    DisableStepButtons();
    // Nothing to time: the link looks for a lost device by itself and tells its return
    // (LinkDeviceChanged), DSR rising is told too, and an activation looks at the line.
    rule.StopTimer();
}

bool formTune::UnitCheckOwed()
{
    // The counts tell a line event the wizard has not heard yet (its own box or a service had
    // the link's word held).
    if (parmsTaken && EventCountsOf(CommandRetryRule::Link()) != unitSeenCounts)
        unitCheckOwed = true;
    return unitCheckOwed;
}

void formTune::NoteUnitSeen()
{
    unitSeenCounts = GlobalWindow<formParmsGetCurrent>().ReadStartCounts().value_or(
        EventCountsOf(CommandRetryRule::Link()));
}

bool formTune::StepsRefused()
{
    switch (tuneState) {
    case TuneDsrLow:
    case TuneDsrHigh:
    case TuneCheckingUnit:
        return true;
    default:
        return otherUnitOnCable || UnitCheckOwed();
    }
}

void formTune::CheckUnitOrRest()
{
    unitCheckOwed = true;
    rule.StopTimer();
    retryCount = 0;
    if ((IsActiveChild() || closeAfterReset) && CommandRetryRule::Link().GetDSR())
        ReadUnitAgain();
    else
        RestUntilUnitBack();
}

void formTune::ReadUnitForClose()
{
    // Anything that came meanwhile (DSR fell again, a read began) decides instead.
    if (!loaded || !closeAfterReset || ServiceRuns() || tuneState != TuneDsrHigh ||
        !CommandRetryRule::Link().GetDSR())
        return;
    rule.StopTimer();
    retryCount = 0;
    unitCheckOwed = true;
    ReadUnitAgain();
}

void formTune::ReadUnitAgain()
{
    CommandWindowFrame::ReadCurrentParms();
    if (ReadOwed()) {
        // Kept until the word or the step under way has ended (the run stays in its state
        // meanwhile): it runs then as this check (RunReadOwed).
        checkReadOwed = true;
        DisableStepButtons();
        return;
    }
    checkReadOwed = false;
    KeepReadOnce(); // UnitChecked answers its failure
    tuneState = TuneCheckingUnit;
    DisableStepButtons();
}

void formTune::ResumeRun()
{
    rule.StopTimer();
    if (UnitCheckOwed()) {
        CheckUnitOrRest();
        return;
    }
    if (saveOwed) {
        saveOwed = false;
        EnableStepButtons();
        LeaveTestsForResults();
        return;
    }
    SetIdle();
    EnableStepButtons();
}

void formTune::LeaveTestsForResults()
{
    stepKeyingStands = false;
    tuneState = TuneIdle;
    SendTxOff();
    tuneState = TuneLeaveTx;
}

void formTune::ClearDeckRequests()
{
    pendingTuneDeck = false;
    pendingDeck = false;
    pendingTxOn = false;
    pendingTxOff = false;
}
