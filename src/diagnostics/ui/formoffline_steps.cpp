// The offline diagnostics step machine: the local parameters, the status poll and the scan,
// the banner and device-0 reads of units not read yet, the transmitter and output commands,
// the meter poll, the request queue, the replies and time-outs of every step, and the
// station reset that ends the test.
#include "diagnostics/ui/formoffline.h"

#include "diagnostics/diagdecoders.h"
#include "diagnostics/levelconv.h"
#include "diagnostics/levelmeter.h"
#include "diagnostics/replyparsers.h"
#include "diagnostics/ui/diagwidgets.h"
#include "diagnostics/ui/zovaroute.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/mainwindowseam.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "link/heldunit.h"
#include "link/linkhold.h"
#include "link/socketdialog.h"
#include "modem/globalx.h"
#include "modem/zoruvurtx.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/keyedunitwatch.h"
#include "paramui/ui/parmwindows.h"
#include "params/devicelists.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

constexpr const char* DiagCommand = "DIAG";
constexpr const char* InvalidCommandReply = "Invalid command";
constexpr const char* NotAnOutputReply = "Not an output";
constexpr const char* SpaceOkReply = " Ok";
constexpr std::int16_t Ext1Output = 0x10;
constexpr std::int16_t Ext2Output = 0x20;
// The device-0 list is complete with its end pair and at least this upper index.
constexpr std::int16_t Dev0MinUpper = 36;

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool IsAck(const QspRxEntry& entry)
{
    return entry.func == QspAck;
}

bool EngineeringRepeat()
{
    return EngineerMode && DebugMode;
}

} // namespace

void formOffLine::Send(const std::string& command, UnitAddress unit)
{
    const LineTurn::Scope turn = rule.Sending();
    ZoruvurTx::SendCommand(command, unit, QspFuncText);
}

void formOffLine::StartCommand(const std::string& command, UnitAddress unit, std::int32_t newStep)
{
    // The step is set before the command leaves, so that a reply delivered behind a message
    // box already finds it; retryCount 0, reply text cleared, response timer on.
    rule.Send(command, unit, newStep, resending);
}

void formOffLine::StartTargetCommand(const std::string& command, std::int32_t zovaStep, std::int32_t directStep)
{
    if (OverZova())
        StartCommand(command, localAddress, zovaStep);
    else
        StartCommand(command, targetUnitId, directStep);
}

template <typename Op>
void formOffLine::Resend(Op op, bool counted)
{
    const std::int16_t old = rule.retryCount;
    rule.cmdStep = StepIdle;
    resending = true;
    op();
    resending = false;
    rule.retryCount = static_cast<std::int16_t>(old + 1);
    if (counted)
        CommandRetryRule::IncrementTestNumber(true);
}

void formOffLine::ShowScanProgress()
{
    if (unitsToPoll <= 0)
        return;
    const double percent =
        Convert::RoundHalfEven((unitsPolled + 1) * 100.0 / static_cast<double>(unitsToPoll));
    SetProgress(static_cast<int>(std::min(percent, 100.0)));
}

// ---------------------------------------------------------------------------------------
// Addressing
// ---------------------------------------------------------------------------------------

std::uint32_t formOffLine::UnitIpAddress(std::int32_t unitId) const
{
    return ZovaRoute::UnitIpAddress(unitId);
}

bool formOffLine::ConnectToUnit(std::int32_t unitId)
{
    classComm& link = Link();
    link.OverrideQspSettings();
    targetIp = UnitIpAddress(unitId);
    targetIpText = General::FormatIpAddress(targetIp, 4, false);
    link.OverrideTcpUseZovaPort(targetIpText, ZovaRoute::RemotePort, ZovaRoute::LocalPort, true,
                                ZovaRoute::Overriding);
    if (link.GetCommPortOpen())
        link.ConnectTcp(targetIpText, ZovaRoute::RemotePort, ZovaRoute::LocalPort, true, true);
    else
        Platform::MsgBox("Could NOT Connect to IP Address: " + targetIpText + "!",
                         Platform::MsgButtons::OK);
    return link.GetCommPortOpen();
}

// ---------------------------------------------------------------------------------------
// Local parameters
// ---------------------------------------------------------------------------------------

void formOffLine::ReadParameters()
{
    if (OverZova() && !ConnectToUnit(0))
        return;
    // A read still running for this window ends first (its call-back ends that step); the
    // new step is in place before the service window takes the focus from this one.
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (service.loaded)
        service.Unload();
    rule.StopTimer();
    rule.cmdStep = StepReadParms;
    rule.localUnit = NoUnitAddress; // the read names the modem on the cable again
    parmsRequested = true;
    readStartedAt = EventCountsOf(Link());
    // A close's read (the quit's) tells its own end; any other read of the window's own that
    // fails is read again.
    ParmWindows::ReadCurrentParameters(formParmsGetCurrent::ModeParms, this, this, &ownReads_, !closing);
}

void formOffLine::UpdateParms(bool& parmsWereFound, bool& typeMismatch)
{
    if (!loaded)
        return;
    // A failed read of the window's own is read again once this call back has returned: the
    // window stays in its read step meanwhile.
    if (ownReads_.Ended(parmsWereFound, typeMismatch, !closing && step() == StepReadParms))
        return;
    if (closing) {
        // The quit's read of the unit on the cable is over (its switch-off with it): the quit
        // goes on once this call back has returned.
        if (quitRead && step() == StepReadParms) {
            quitRead = false;
            rule.cmdStep = StepIdle;
            QTimer::singleShot(0, this, [this] { FinishQuitRead(); });
        }
        return;
    }
    if (!parmsWereFound || (step() != StepReadParms && step() != StepModemRestart)) {
        EndStep();
        return;
    }
    unitParms = TransferParms;
    ShowKeyingLeftState();
    // The read stops when its unit goes away: the unit read is the one there when it started.
    classComm& link = Link();
    const LinkEventCounts readStart =
        GlobalWindow<formParmsGetCurrent>().ReadStartCounts().value_or(EventCountsOf(link));
    heldUnit.Take(link, unitParms.Identity.serialNumber, readStart);
    unitReadAt = readStart;
    rule.localUnit = unitParms.Identity.shortId;
    controlEventsEnabled = false;
    const GlobalX::ShortIdEntryLimits limits = GlobalX::ShortIdLimits(unitParms.Identity);
    textLocalId->setNummax(limits.maximum);
    textLocalId->setMaxlength(limits.maxLength);
    textLocalId->SetValue(unitParms.Identity.shortId);
    remoteWaitLimit = static_cast<std::int16_t>(
        std::clamp(static_cast<int>(unitParms.Dev0.MaxTxRetries) + 1, 3, 6));
    controlEventsEnabled = true;
    rule.cmdStep = StepParmsRead;
    if (IsActiveChild())
        Form_Activate();
}

void formOffLine::ApplyTestParms()
{
    rule.StopTimer();
    testParmLast = DidararIVParms::TestModeParms(parmList, unitParms, true);
    EndStep();
}

// ---------------------------------------------------------------------------------------
// Status poll and scan
// ---------------------------------------------------------------------------------------

void formOffLine::GetDiags(bool blankFirst)
{
    if (step() != StepIdle) {
        pendingGetDiags = true;
        return;
    }
    if (blankFirst)
        BlankStatus();
    savedListIndex = static_cast<std::int16_t>(RemoteIndex());
    unitsPolled = 0;
    rule.StopTimer();

    if (optionLocal->isChecked() || optionRemoteList->isChecked()) {
        const bool scan = !optionLocal->isChecked();
        currentUnit = 0;
        targetUnitId = 0;
        if (RemoteStatus* slot = Slot(0))
            slot->UnitId = LocalIdValue();
        scanAll = scan;
        unitsToPoll = scan ? static_cast<std::int16_t>(comboRemoteIDs->count() + 1) : 1;
        if (scan)
            ShowScanProgress();
        else
            SetProgress(0);
    } else {
        // A selected remote; with nothing selected there is nobody to poll.
        const int selected = RemoteIndex();
        if (selected < 0)
            return;
        currentUnit = static_cast<std::int16_t>(selected + 1);
        targetUnitId = SelectedRemoteId();
        if (RemoteStatus* slot = Slot(currentUnit))
            slot->UnitId = targetUnitId;
        scanAll = false;
        unitsToPoll = 1;
        SetProgress(0);
    }

    if (OverZova() && !ConnectToUnit(targetUnitId))
        return;
    const RemoteStatus* slot = Slot(currentUnit);
    if (slot == nullptr)
        return;
    if (!StartStatusPoll(*slot, pendingGetDiags))
        return;
    activity = ActivityPoll;
    if (!EngineeringRepeat())
        pendingGetDiags = false;
    SetBusy(true);
}

bool formOffLine::StartStatusPoll(const RemoteStatus& slot, bool& pendingFlag)
{
    if (!slot.ParmsRead) {
        RequestBanner();
        activity = ActivityUnitParms;
        pendingFlag = true;
        SetBusy(true);
        return false;
    }
    StartTargetCommand(DiagCommand, StepDiagReply, StepDiagAck);
    return true;
}

void formOffLine::ScanNextUnit(bool restart)
{
    if (stopRequested) {
        EndStep();
        return;
    }
    auto endScan = [this] {
        SetRemoteIndex(savedListIndex);
        activity = ActivityIdle;
        SetProgress(0);
        EndStep();
    };
    if (!restart) {
        unitsPolled = currentUnit + 1;
        ShowScanProgress();
        if (currentUnit < comboRemoteIDs->count()) {
            selectionShowEnabled = false;
            SetRemoteIndex(currentUnit);
            selectionShowEnabled = true;
            currentUnit = static_cast<std::int16_t>(currentUnit + 1);
            BlankStatus();
        } else {
            endScan();
            return;
        }
    }
    rule.StopTimer();
    RemoteStatus* slot = Slot(currentUnit);
    if (currentUnit != 0) {
        targetUnitId = SelectedRemoteId();
    } else {
        targetUnitId = 0;
    }
    if (slot != nullptr)
        slot->UnitId = currentUnit != 0 ? targetUnitId : LocalIdValue();

    if (OverZova() && !ConnectToUnit(targetUnitId)) {
        endScan();
        return;
    }
    if (slot == nullptr) {
        endScan();
        return;
    }
    if (!StartStatusPoll(*slot, pendingScan))
        return;
    activity = ActivityScan;
    pendingScan = false;
    SetBusy(true);
}

// ---------------------------------------------------------------------------------------
// Unit parameters
// ---------------------------------------------------------------------------------------

void formOffLine::RequestBanner()
{
    if (OverZova())
        StartCommand("CVR_BANNER", localAddress, StepBanner);
    else
        StartCommand("", targetUnitId, StepBanner);
}

void formOffLine::RequestDev0List()
{
    parmList.clear();
    StartCommand("DEV00NOVPARD", OverZova() ? localAddress : targetUnitId, StepDev0List);
}

// ---------------------------------------------------------------------------------------
// Transmitter and outputs
// ---------------------------------------------------------------------------------------

void formOffLine::TxOn()
{
    // After a line event there is no unit to key until the unit on the cable has been read: a
    // keying asked before that read (the unit away, or back and not read yet) is not kept for
    // it, and only F5 after the read keys it.
    if (!UnitOnCableRead()) {
        pendingTxOn = false;
        return;
    }
    const bool local = optionLocal->isChecked();
    if (local && !transmitting) {
        transmitting = true;
        Diagnostics::UpdateLevelMeter(*this, true);
    }
    if (step() != StepIdle) {
        pendingTxOn = true;
        return;
    }
    rule.StopTimer();

    int period = 0;
    bool featureG = false;
    if (local) {
        targetUnitId = 0;
        if (const RemoteStatus* slot = Slot(0)) {
            period = slot->TxTimeout;
            featureG = slot->FeatureG;
        }
    } else {
        const int selected = RemoteIndex();
        const RemoteStatus* slot = selected >= 0 ? Slot(selected + 1) : nullptr;
        if (slot == nullptr) {
            pendingTxOn = false;
            return;
        }
        targetUnitId = SelectedRemoteId();
        const std::string id = Convert::CStr(targetUnitId);
        if (!slot->ParmsRead) {
            Platform::MsgBox("You need to Get Diagnostics from Remote Modem " + id +
                             " first,\r\nto determine if the Tx Timeout is Disabled.");
            pendingTxOn = false;
            return;
        }
        period = slot->TxTimeout;
        featureG = slot->FeatureG;
        if (period == 0 && !featureG) {
            Platform::MsgBox("Remote Modem " + id + " has Tx Timeout Disabled!\r\n"
                             "The Remote Modem will not unkey the Transmitter!");
            pendingTxOn = false;
            return;
        }
        labelXcvrStatus->setText("Tx'ing");
    }

    // The keyed period: one tick, or two ticks of half the period from 61 s on.
    if (period < 61) {
        txDisplayExtraTicks = 0;
    } else {
        period = static_cast<int>(Convert::RoundHalfEven(period / 2.0));
        txDisplayExtraTicks = 1;
    }
    timerTxDisplay->stop();
    if (period == 0 && featureG)
        period = 30;
    if (period > 0) {
        timerTxDisplay->setInterval(period * 1000);
        timerTxDisplay->start();
    }

    if (OverZova() && !ConnectToUnit(targetUnitId))
        return;
    const std::string command =
        "TXON " + Convert::CStr(static_cast<std::int32_t>(
                      DiagWidgets::ItemData(*comboTransmitMode, comboTransmitMode->currentIndex())));
    StartTargetCommand(command, StepTxOnOk, StepTxOnAck);
    NoteKeyed();
    pendingTxOn = false;
}

void formOffLine::TxOff()
{
    const bool local = optionLocal->isChecked();
    if (local && transmitting) {
        transmitting = false;
        Diagnostics::UpdateLevelMeter(*this, false);
    }
    if (step() != StepIdle) {
        pendingTxOff = true;
        return;
    }
    rule.StopTimer();
    targetUnitId = local ? 0 : SelectedRemoteId();
    if (OverZova() && !ConnectToUnit(targetUnitId))
        return;
    StartTargetCommand("TXOFF", StepTxOffOk, StepTxOffAck);
    pendingTxOff = false;
}

void formOffLine::SetExtOutput1()
{
    SetExtOutput(pendingExt1, checkExt1OutputOn->isChecked() ? "EXT1S" : "EXT1C", StepExt1Reply, StepExt1Ack);
}

void formOffLine::SetExtOutput2()
{
    SetExtOutput(pendingExt2, checkExt2OutputOn->isChecked() ? "EXT2S" : "EXT2C", StepExt2Reply, StepExt2Ack);
}

void formOffLine::SetExtOutput(bool& pendingFlag, const char* command, std::int32_t zovaStep,
                               std::int32_t directStep)
{
    if (step() != StepIdle) {
        pendingFlag = true;
        return;
    }
    rule.StopTimer();
    if (optionLocal->isChecked()) {
        currentUnit = 0;
        targetUnitId = 0;
        if (RemoteStatus* slot = Slot(0))
            slot->UnitId = LocalIdValue();
    } else {
        currentUnit = static_cast<std::int16_t>(RemoteIndex() + 1);
        targetUnitId = SelectedRemoteId();
        if (RemoteStatus* slot = Slot(currentUnit))
            slot->UnitId = targetUnitId;
    }
    if (OverZova() && !ConnectToUnit(targetUnitId))
        return;
    const RemoteStatus* slot = Slot(currentUnit);
    if (slot == nullptr)
        return;
    if (!slot->ParmsRead) {
        RequestBanner();
        pendingFlag = true;
        SetBusy(true);
        return;
    }
    StartTargetCommand(command, zovaStep, directStep);
    pendingFlag = false;
    SetBusy(true);
}

// ---------------------------------------------------------------------------------------
// Meter poll and display timer
// ---------------------------------------------------------------------------------------

void formOffLine::timerDiagnostics_Timer()
{
    if (!loaded || !IsActiveChild() || SocketDialog::Loaded() || OverZova() || step() != StepIdle ||
        !checkDiagEn->isChecked())
        return;
    rule.StopTimer();
    const bool peakOrReverse = checkPeakAndRevPwr->isChecked();
    std::string command;
    if (transmitting) {
        command = peakOrReverse ? "GETRVPOWER" : "GETFWPOWER";
        rule.cmdStep = StepPowerMeter;
    } else {
        command = peakOrReverse ? "GETPEAK" : "GETRSSI";
        rule.cmdStep = peakOrReverse ? StepPeakMeter : StepRssiMeter;
    }
    rule.replyText.clear();
    Send(command, localAddress);
    rule.StartTimer();
}

void formOffLine::TakeMeterReply(const QspRxEntry& entry)
{
    rule.StopTimer();
    rule.replyText += entry.data;
    switch (step()) {
    case StepPowerMeter: {
        const float watts = Diagnostics::ParsePowerReply(rule.replyText);
        if (watts == -1.0f) {
            rule.StartTimer();
            return;
        }
        panelCurrentLevel->SetFloodPercent(Diagnostics::PercentOfSingle(watts));
        if (checkDbmPwr->isChecked()) {
            const std::int16_t tenths = Convert::CInt(static_cast<double>(watts) * 10.0).value_or(0);
            SetCurrentLevelCaption(
                Convert::FormatNumber(Diagnostics::WattsToDbm(tenths), "0.0 dBm"));
        } else {
            SetCurrentLevelCaption(Convert::FormatNumber(watts, "0.0 W"));
        }
        break;
    }
    case StepRssiMeter: {
        const std::int16_t dbm = Diagnostics::ParseRssiReply(rule.replyText);
        if (dbm == 0) {
            rule.StartTimer();
            return;
        }
        SetCurrentLevelCaption(Convert::FormatNumber(dbm, "0 dBm"));
        panelCurrentLevel->SetFloodPercent(Diagnostics::PercentOfInteger(dbm));
        break;
    }
    case StepPeakMeter: {
        const float volts = Diagnostics::ParsePeakReply(rule.replyText);
        if (volts == -1.0f) {
            rule.StartTimer();
            return;
        }
        SetCurrentLevelCaption(Convert::FormatNumber(volts, "0.0 V"));
        panelCurrentLevel->SetFloodPercent(Diagnostics::PercentOfSingleB(volts));
        break;
    }
    default:
        return;
    }
    EndStep();
}

void formOffLine::timerTxDisplay_Timer()
{
    if (closing)
        return;
    if (txDisplayExtraTicks > 0) {
        --txDisplayExtraTicks;
        return;
    }
    timerTxDisplay->stop();
    transmitting = false;
    labelXcvrStatus->setText("Rx'ing");
    Diagnostics::UpdateLevelMeter(*this, false);
    EndStep();
}

// ---------------------------------------------------------------------------------------
// Request queue and end of test
// ---------------------------------------------------------------------------------------

void formOffLine::EndStep()
{
    // The close under way owns the step until the window unloads.
    if (closing)
        return;
    rule.cmdStep = StepIdle;
    bool scanGoesOn = false;
    if (stopRequested) {
        stopRequested = false;
        SetRemoteIndex(savedListIndex);
        activity = ActivityIdle;
        SetProgress(0);
    } else if (activity == ActivityPoll || activity == ActivityScan) {
        if (scanAll) {
            scanGoesOn = true;
            ScanNextUnit(false);
        } else {
            activity = ActivityIdle;
        }
    }
    if (activity == ActivityIdle)
        SetBusy(false);

    // Queued requests, one per step, in this order; an operation finding a command under way
    // queues itself again. Nothing more is started once the window has closed.
    const auto runIfPending = [this](bool& pendingFlag, void (formOffLine::*routine)()) {
        if (pendingFlag && loaded) {
            pendingFlag = false;
            (this->*routine)();
        }
    };
    runIfPending(pendingEndTest, &formOffLine::EndTest);
    runIfPending(pendingExt1, &formOffLine::SetExtOutput1);
    runIfPending(pendingExt2, &formOffLine::SetExtOutput2);
    if (pendingGetDiags && loaded) {
        if (!EngineeringRepeat())
            pendingGetDiags = false;
        GetDiags(true);
    }
    if (pendingScan && !scanGoesOn && loaded) {
        pendingScan = false;
        ScanNextUnit(true);
    }
    runIfPending(pendingTxOn, &formOffLine::TxOn);
    runIfPending(pendingTxOff, &formOffLine::TxOff);
}

void formOffLine::EndTest()
{
    // A close under way ends the test by itself.
    if (closing)
        return;
    // Every way on from here closes the window.
    endingTest = true;
    // A unit this window keyed is switched off before the window goes.
    if (!keyings.empty()) {
        SwitchOffThenClose(false);
        return;
    }
    if (testParmLast < 0) {
        rule.cmdStep = StepIdle;
        Unload();
        return;
    }
    if (step() != StepIdle) {
        if (step() == StepReadParms || step() == StepParmsRead || step() == StepModemGone ||
            step() == StepModemRestart) {
            rule.cmdStep = StepIdle;
            Unload();
        } else {
            pendingEndTest = true;
        }
        return;
    }
    rule.StopTimer();
    resetSequence.Start(unitParms.Identity, localAddress);
    transmitting = false;
    Diagnostics::UpdateLevelMeter(*this, false);
    pendingEndTest = false;
}

void formOffLine::EndWithResetMessage()
{
    Platform::MsgBox("Unit Not Responding to End Test!", Platform::MsgButtons::OK,
                     Platform::MsgIcon::Critical, CommandRetryRule::ErrorTitle);
    rule.cmdStep = StepIdle;
    Unload();
}

// ---------------------------------------------------------------------------------------
// Link callbacks
// ---------------------------------------------------------------------------------------

void formOffLine::RxSRecordData(std::int16_t rxSRecordIndex)
{
    (void)FindSRecordLine(rxSRecordIndex); // read and ignored
}

void formOffLine::RxDsrChange(bool& dsrFlag)
{
    if (!dsrFlag)
        LeaveKeyingsAtLineEvent();
    if (closing)
        return; // the close ends with nothing more to switch off (LeaveKeyingsAtLineEvent)
    rule.retryCount = 0;
    if (dsrFlag) {
        rule.cmdStep = StepModemRestart;
        rule.StartUnitWait();
    } else {
        rule.cmdStep = StepModemGone;
        rule.StopTimer();
        ForgetUnits();
    }
}

void formOffLine::LinkDeviceChanged(bool present)
{
    if (!loaded)
        return;
    LeaveKeyingsAtLineEvent();
    ForgetUnits();
    parmsRequested = false;
    bool dsr = present;
    RxDsrChange(dsr);
}

void formOffLine::RxQspData(std::int16_t rxQspIndex)
{
    const QspRxEntry* found = FindQspRxEntry(rxQspIndex);
    if (found == nullptr || !loaded)
        return;
    const QspRxEntry entry = *found; // the ring entry may be overwritten while this runs
    if (!rule.TakesReply(entry)) // not another unit's reply, nor an earlier command's late ":Ok"
        return;
    // While the close switches the units off, only the answer to its "TXOFF" counts.
    if (closing) {
        if (step() == StepClosingTxOff)
            TakeClosingReply(entry);
        return;
    }
    TakeEntry(entry);
}

void formOffLine::TakeEntry(const QspRxEntry& entry)
{
    if (entry.func == QspFuncRestart && step() != StepResetRestart) {
        if (IsActiveChild())
            ReadParameters();
        else
            parmsRequested = false;
        return;
    }
    if (resetSequence.Active()) {
        if (resetSequence.OnReply(entry) == StationResetSequence::Outcome::Done) {
            rule.cmdStep = StepIdle;
            Unload();
        }
        return;
    }

    const bool text = CommandRetryRule::IsTextReply(entry);
    RemoteStatus* slot = Slot(currentUnit);
    switch (step()) {
    case StepBanner:
        if (text && rule.Gather(entry, [this](const std::string& gathered) {
                return GlobalX::ParseVersionReply(unitIdentity, gathered);
            })) {
            if (slot != nullptr)
                slot->FeatureG = GlobalX::SupportsFeatureG(unitIdentity);
            RequestDev0List();
        }
        break;
    case StepDev0List:
        if (text && rule.Gather(entry, [this](const std::string& gathered) {
                return GlobalX::ParseDeviceList(parmList, gathered, 0, Dev0MinUpper);
            })) {
            DidararIVParms::DecodeDev0Parms(unitParms, parmList);
            if (slot != nullptr) {
                slot->ParmsRead = true;
                slot->IoFlags = unitParms.Dev0.ExternalIo;
                slot->TxTimeout = unitParms.Dev0.TxTimeout;
            }
            EndStep();
        }
        break;
    case StepTxOffAck:
    case StepTxOnAck:
        if (IsAck(entry)) {
            rule.StopTimer();
            if (optionLocal->isChecked()) {
                rule.cmdStep = step() == StepTxOffAck ? StepTxOffOk : StepTxOnOk;
                rule.StartTimer();
            } else {
                if (step() == StepTxOffAck)
                    NoteTransmitterOff();
                EndStep();
            }
        }
        break;
    case StepTxOffOk:
        if (text && Contains(entry.data, ReplyOk)) {
            rule.StopTimer();
            NoteTransmitterOff();
            EndStep();
        }
        break;
    case StepTxOnOk:
        if (text && Contains(entry.data, ReplyOk)) {
            rule.StopTimer();
            rule.cmdStep = StepTxOnPower;
            Send("GETRawFWPOWER", localAddress);
            rule.StartTimer();
        }
        break;
    case StepTxOnPower:
        if (text) {
            rule.StopTimer();
            EndStep();
        }
        break;
    case StepPowerMeter:
    case StepRssiMeter:
    case StepPeakMeter:
        if (text)
            TakeMeterReply(entry);
        break;
    case StepDiagAck:
        if (IsAck(entry)) {
            rule.StopTimer();
            rule.cmdStep = StepDiagReply;
            rule.StartTimer();
        }
        break;
    case StepDiagReply:
        if (!text)
            break;
        rule.StopTimer();
        rule.replyText += entry.data;
        if (slot != nullptr && Diagnostics::ParseRemoteStatusLine(*slot, rule.replyText)) {
            ShowStatus(currentUnit);
            EndStep();
        } else if (Contains(rule.replyText, InvalidCommandReply)) {
            const std::int16_t retries = rule.retryCount;
            StartTargetCommand(DiagCommand, StepDiagReply, StepDiagAck);
            rule.retryCount = retries;
        } else {
            rule.StartTimer();
        }
        break;
    case StepExt1Ack:
    case StepExt2Ack:
        if (IsAck(entry)) {
            rule.StopTimer();
            rule.cmdStep = step() == StepExt1Ack ? StepExt1Reply : StepExt2Reply;
            rule.StartTimer();
        }
        break;
    case StepExt1Reply:
    case StepExt2Reply: {
        if (!text)
            break;
        const bool notOutput = Contains(entry.data, NotAnOutputReply);
        if (!notOutput && !Contains(entry.data, ReplyOk) && !Contains(entry.data, SpaceOkReply))
            break; // any other text is ignored
        rule.StopTimer();
        const bool first = step() == StepExt1Reply;
        if (notOutput && slot != nullptr)
            slot->IoFlags = static_cast<std::int16_t>(slot->IoFlags & ~(first ? Ext1Output : Ext2Output));
        rule.cmdStep = StepIdle;
        if (first && slot != nullptr && (slot->IoFlags & Ext2Output) != 0)
            SetExtOutput2();
        else
            GetDiags(false);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Response time-outs
// ---------------------------------------------------------------------------------------

void formOffLine::timerResponse_Timer()
{
    // The close's "TXOFF" is resent whatever window is in front.
    if (!loaded || !rule.ResponseTickMayAct(*this, IsActiveChild() || step() == StepClosingTxOff, true))
        return;
    rule.StopTimer();
    StepTimeout();
}

void formOffLine::StepTimeout()
{
    const bool remote = currentUnit != 0;
    switch (step()) {
    case StepBanner:
    case StepDev0List:
        if (rule.CanResend()) {
            if (step() == StepBanner)
                Resend([this] { RequestBanner(); }, true);
            else
                Resend([this] { RequestDev0List(); }, true);
            return;
        }
        CommandRetryRule::ShowNotResponding("Unit not responding with Device 0!");
        if (remote) {
            // The request that wanted this unit's parameters is dropped, so the message does not
            // come back step after step; a scan goes on with the next unit.
            SetBusy(false);
            pendingGetDiags = false;
            pendingExt1 = false;
            pendingExt2 = false;
            if (pendingScan) {
                pendingScan = false;
                activity = ActivityScan;
            } else if (activity == ActivityUnitParms) {
                activity = ActivityIdle;
            }
            EndStep();
        } else {
            rule.cmdStep = StepIdle;
            Unload();
        }
        return;
    case StepTxOffAck:
    case StepTxOffOk:
        if (rule.CanResend())
            Resend([this] { TxOff(); }, true);
        else
            EndStep();
        return;
    case StepTxOnAck:
    case StepTxOnOk:
    case StepTxOnPower:
        if (rule.CanResend())
            Resend([this] { TxOn(); }, true);
        else
            EndStep();
        return;
    case StepPowerMeter:
    case StepRssiMeter:
    case StepPeakMeter:
        EndStep();
        return;
    case StepDiagAck:
        if (rule.CanResend() && !stopRequested) {
            Resend(
                [this] {
                    if (activity == ActivityPoll)
                        GetDiags(false);
                    else if (activity == ActivityScan)
                        ScanNextUnit(true);
                },
                true);
        } else {
            EndStep();
        }
        return;
    case StepDiagReply:
        if (remote) {
            if (rule.retryCount < remoteWaitLimit && !stopRequested) {
                ++rule.retryCount;
                rule.StartTimer();
            } else if (scanAll) {
                ScanNextUnit(false);
            } else {
                EndStep();
            }
        } else if (rule.CanResend() && !stopRequested) {
            Resend([this] { GetDiags(false); }, false);
        } else {
            EndStep();
        }
        return;
    case StepExt1Ack:
    case StepExt2Ack:
        if (rule.CanResend()) {
            if (step() == StepExt1Ack)
                Resend([this] { SetExtOutput1(); }, true);
            else
                Resend([this] { SetExtOutput2(); }, true);
        } else {
            EndStep();
        }
        return;
    case StepExt1Reply:
    case StepExt2Reply:
        if (remote) {
            if (rule.retryCount < remoteWaitLimit) {
                ++rule.retryCount;
                rule.StartTimer();
            } else {
                EndStep();
            }
        } else if (rule.CanResend()) {
            if (step() == StepExt1Reply)
                Resend([this] { SetExtOutput1(); }, false);
            else
                Resend([this] { SetExtOutput2(); }, false);
        } else {
            EndStep();
        }
        return;
    case StepModemRestart:
        if (rule.retryCount < 5) {
            ++rule.retryCount;
            rule.StartTimer();
        } else if (IsActiveChild()) {
            ReadParameters();
        } else {
            parmsRequested = false;
        }
        return;
    case StepClosingTxOff:
        if (rule.CanResend()) {
            Resend([this] { SendClosingTxOff(); }, false);
        } else {
            // Nothing tells whether the unit heard it: the link remembers the unit, and the
            // read that finds it switches it off. A quit that follows says so first.
            if (closingKeying) {
                const Keying keying = *closingKeying;
                LeaveKeying(keying);
                if (quitAfterClose && keying.unitId == 0 && !keying.overZova) {
                    closingKeying.reset();
                    KeyedUnitsAtQuit::NoteTold(keying.unit);
                    TellNotSwitchedOff({keying.unit.Serial()});
                    if (!loaded || !closing)
                        return;
                }
            }
            SwitchOffNextOrClose();
        }
        return;
    case StepResetAck:
    case StepResetRestart:
    case StepResetEnd:
        switch (resetSequence.OnTimeout()) {
        case StationResetSequence::Outcome::Waiting:
            return;
        case StationResetSequence::Outcome::Done:
            // Over the Zova port one period without "250 OK" ends the test all the same.
            EndStep();
            rule.cmdStep = StepIdle;
            Unload();
            return;
        default:
            EndWithResetMessage();
            return;
        }
    default:
        return; // idle, parameter read, modem gone: nothing
    }
}

// ---------------------------------------------------------------------------------------
// Keyings and the close that ends them
// ---------------------------------------------------------------------------------------

bool formOffLine::IsTxOnStep(std::int32_t step)
{
    return step == StepTxOnAck || step == StepTxOnOk || step == StepTxOnPower;
}

void formOffLine::NoteKeyed()
{
    classComm& link = Link();
    const LinkEventCounts now = EventCountsOf(link);
    Keying keying;
    keying.unitId = targetUnitId;
    keying.overZova = OverZova();
    // The modem on the cable as read; any unit when it has not been read since a line event.
    keying.unit = unitReadAt == now ? heldUnit.Expected() : ExpectedUnit();
    keying.keyedAt = now;
    keying.order = rule.LastSendOrder();
    const auto same = std::find_if(keyings.begin(), keyings.end(), [&keying](const Keying& k) {
        return k.unitId == keying.unitId && k.overZova == keying.overZova;
    });
    if (same != keyings.end())
        *same = keying;
    else
        keyings.push_back(keying);
    // The modem on the cable's keying is held by the keeper until its switch-off is confirmed.
    if (keying.unitId == 0 && !keying.overZova) {
        keyedUnitWord_.Keyed(keying.unit);
        link.HoldKeying(this, keying.unit);
        KeyedUnitWatch::Instance().Watch();
    }
}

void formOffLine::LinkKeyedUnitNotOnCable(const ExpectedUnit& keyed, std::uint32_t foundSerial)
{
    if (loaded)
        keyedUnitWord_.Say(*this, keyed, foundSerial);
}

bool formOffLine::HoldsKeying() const
{
    return loaded && std::any_of(keyings.begin(), keyings.end(),
                                 [](const Keying& k) { return k.unitId == 0 && !k.overZova; });
}

void formOffLine::NoteTransmitterOff()
{
    const bool zova = OverZova();
    const std::uint64_t order = rule.CommandOrder();
    std::erase_if(keyings, [this, zova, order](const Keying& k) {
        return k.unitId == targetUnitId && k.overZova == zova && k.order <= order;
    });
    // The modem on the cable confirmed: every other window that keyed it hears it.
    if (targetUnitId == 0 && !zova)
        Link().TellTransmitterOff(this, order);
}

void formOffLine::LinkTransmitterOff(std::uint64_t commandOrder)
{
    if (!loaded)
        return;
    const LinkEventCounts now = EventCountsOf(Link());
    // A keying step of the modem on the cable still awaited keys it again with its resend.
    const bool keyingAwaited = IsTxOnStep(step()) && targetUnitId == 0;
    std::optional<ExpectedUnit> ended;
    std::erase_if(keyings, [&](const Keying& k) {
        const bool ends = k.unitId == 0 && k.keyedAt == now && k.order <= commandOrder && !keyingAwaited;
        if (ends)
            ended = k.unit;
        return ends;
    });
    if (ended) {
        ShowKeyingEnded();
        // Said in this window, which keyed the unit: the operator may not be looking at the
        // window whose switch-off ended it. A word of the window's own, from the event loop
        // (this runs inside the reply of another window).
        if (!closing && !KeyedUnitsAtQuit::QuitUnderWay()) {
            const std::uint32_t serial = ended->Serial();
            const std::string text = std::string(KeyingEndedElsewhereWord) +
                                     (serial != 0 ? std::to_string(serial) : std::string("none")) + ").\r\n" +
                                     KeyingEndedElsewhereTail;
            QTimer::singleShot(0, this, [this, text] {
                if (!loaded || closing)
                    return;
                const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
                SayWord(text, Platform::MsgIcon::Information);
            });
        }
    }
    // A switch-off the keeper's read confirmed may have ended the mark this window left.
    ShowKeyingLeftState();
}

void formOffLine::ShowKeyingLeftState()
{
    classComm& link = Link();
    const LinkEventCounts now = EventCountsOf(link);
    const bool readSinceEvent = GlobalWindow<formParmsGetCurrent>().LastUnitReadAt() == now;
    const bool mayBeOn = !readSinceEvent && !transmitting &&
                         std::any_of(link.KeyedUnitsLeft().begin(), link.KeyedUnitsLeft().end(),
                                     [&](const classComm::KeyedUnitLeft& left) {
                                         return IsOwnMark(left.unit) && !left.Known(now);
                                     });
    if (mayBeOn)
        SetXcvrStatusCaption(Diagnostics::TxMayBeOnStatus);
    else if (labelXcvrStatus->text() == QLatin1String(Diagnostics::TxMayBeOnStatus))
        Diagnostics::UpdateLevelMeter(*this, transmitting);
}

void formOffLine::ShowKeyingEnded()
{
    // An F5 waiting for its turn keys the unit again: the display stays as it set it.
    if (pendingTxOn)
        return;
    // No keying left: the keyed period shown is over too.
    if (keyings.empty()) {
        timerTxDisplay->stop();
        txDisplayExtraTicks = 0;
    }
    if (!transmitting)
        return;
    transmitting = false;
    Diagnostics::UpdateLevelMeter(*this, false);
}

bool formOffLine::KeyingAway(const Keying& keying) const
{
    classComm& link = Link();
    return keying.keyedAt != EventCountsOf(link) || !link.GetDSR();
}

void formOffLine::LeaveKeying(const Keying& keying)
{
    if (keying.unitId != 0 || keying.overZova)
        return;
    Link().RememberKeyedUnit(keying.unit, std::nullopt, PlainCaptionText(), this);
    unitsLeft_.push_back(keying.unit);
    watchAtUnload_ = true;
    // Watched for at once: the unit is read back and switched off at its return whatever
    // window is in front, not only at this window's own read.
    KeyedUnitWatch::Instance().Watch();
}

std::vector<ExpectedUnit> formOffLine::KeyedUnitsOutOfReach()
{
    std::vector<ExpectedUnit> units;
    if (!loaded)
        return units;
    for (const Keying& keying : keyings)
        if (keying.unitId == 0 && !keying.overZova && KeyingAway(keying))
            units.push_back(keying.unit);
    return units;
}

std::vector<ExpectedUnit> formOffLine::MarksReadAtQuit() const
{
    std::vector<ExpectedUnit> units;
    // While the window's read of the unit on the cable is under way, nothing has told yet
    // whether it is one of them: the quit's question names them.
    if (!loaded || OverZova() || OwnReadUnderWay() || !OwnMarkAwaitsUnitOnCable())
        return units;
    const LinkEventCounts now = EventCountsOf(Link());
    for (const classComm::KeyedUnitLeft& left : Link().KeyedUnitsLeft())
        if (IsOwnMark(left.unit) && left.settledAt != now)
            units.push_back(left.unit);
    return units;
}

void formOffLine::StayAtQuit()
{
    // The window stays open as it is; a unit it keyed that is away is left to the link, which
    // switches it off at its return, and the keyed period shown for it ends.
    const std::size_t before = keyings.size();
    std::erase_if(keyings, [this](const Keying& keying) {
        if (keying.unitId != 0 || keying.overZova || !KeyingAway(keying))
            return false;
        LeaveKeying(keying);
        return true;
    });
    if (keyings.size() != before)
        ShowKeyingEnded();
    // What is shown of the units left: their transmitters may still be on.
    ShowKeyingLeftState();
}

bool formOffLine::UnitOnCableRead() const
{
    classComm& link = Link();
    return unitReadAt && *unitReadAt == EventCountsOf(link) && link.GetDSR();
}

bool formOffLine::OwnMarkAwaitsUnitOnCable() const
{
    classComm& link = Link();
    if (unitsLeft_.empty() || !link.GetDSR())
        return false;
    const LinkEventCounts now = EventCountsOf(link);
    const bool readSinceEvent = GlobalWindow<formParmsGetCurrent>().LastUnitReadAt() == now;
    return std::any_of(link.KeyedUnitsLeft().begin(), link.KeyedUnitsLeft().end(),
                       [&](const classComm::KeyedUnitLeft& left) {
                           return IsOwnMark(left.unit) && left.settledAt != now && (left.foundAt == now || !readSinceEvent);
                       });
}

bool formOffLine::IsOwnMark(const ExpectedUnit& marked) const
{
    return std::any_of(unitsLeft_.begin(), unitsLeft_.end(),
                       [&marked](const ExpectedUnit& unit) { return unit.SameAs(marked); });
}

bool formOffLine::SwitchOffUnitBack()
{
    if (!loaded || OwnReadUnderWay())
        return false;
    return KeyedUnitWatch::SwitchOffAtReturn(rule, offBackAt_);
}

bool formOffLine::OwnReadUnderWay() const
{
    const formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    return step() == StepReadParms && parmsRequested && service.loaded && service.IsRegistered(this);
}

void formOffLine::TxOffBeforeRead()
{
    if (optionLocal->isChecked() && transmitting) {
        transmitting = false;
        Diagnostics::UpdateLevelMeter(*this, false);
    }
    const bool ownMarkLeft = std::any_of(Link().KeyedUnitsLeft().begin(), Link().KeyedUnitsLeft().end(),
                                         [this](const classComm::KeyedUnitLeft& left) { return IsOwnMark(left.unit); });
    if (!Link().GetDSR()) {
        // Nothing can reach the unit keyed; any other request waits for the unit's read as
        // before.
        if (ownMarkLeft)
            Platform::MsgBox(KeyedUnitAwayMessage, Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation);
        else
            pendingTxOff = true;
        return;
    }
    if (!OwnMarkAwaitsUnitOnCable()) {
        // Nothing this window keyed waits for the unit there: "TXOFF" follows its read.
        pendingTxOff = true;
        return;
    }
    // The unit on the cable may be the unit this window keyed: it is read now, and the read
    // switches it off when it is that unit (it asks when the serial numbers cannot tell).
    pendingTxOff = false;
    ReadUnitOnCableNow();
}

void formOffLine::TxOnBeforeRead()
{
    // An F5 before the read keys nothing at that read: only F5 after it keys.
    pendingTxOn = false;
    if (!Link().GetDSR()) {
        Platform::MsgBox(NoUnitToKeyMessage, Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation);
        return;
    }
    Platform::MsgBox(UnitNotReadMessage, Platform::MsgButtons::OK, Platform::MsgIcon::Information);
    // Behind the box the window may have closed, the unit gone or been read.
    if (!loaded || closing || !Link().GetDSR() || UnitOnCableRead())
        return;
    ReadUnitOnCableNow();
}

void formOffLine::ReadUnitOnCableNow()
{
    if (OwnReadUnderWay())
        return; // the window's read under way reads it
    // Refused while another window's job holds the link: the window's step stays as it is.
    if (!ComGen::JobMayStart(*this))
        return;
    // Not after the ticks a returning unit is given: the operator asked for it.
    if (rule.CommandOutstanding())
        rule.AbandonStep();
    rule.StopTimer();
    ReadParameters();
}

void formOffLine::DropRequestsForClose()
{
    // Nothing else goes to the units: the requests waiting and a poll under way end here.
    pendingEndTest = pendingExt1 = pendingExt2 = pendingGetDiags = false;
    pendingScan = pendingTxOn = pendingTxOff = false;
    stopRequested = false;
    activity = ActivityIdle;
    SetBusy(false);
    timerTxDisplay->stop();
}

void formOffLine::ReadThenQuit()
{
    closing = true;
    quitAfterClose = true;
    quitRead = true;
    DropRequestsForClose();
    if (OwnReadUnderWay())
        return; // the window's read under way reads the unit
    if (rule.CommandOutstanding())
        rule.AbandonStep();
    rule.StopTimer();
    // From the event loop: the quit that asked is still running.
    QTimer::singleShot(0, this, [this] {
        if (!loaded || !closing || !quitRead)
            return;
        ReadParameters();
        if (loaded && !GlobalWindow<formParmsGetCurrent>().loaded && quitRead) {
            // The read could not start (the link is held): the quit goes on, and says so.
            quitRead = false;
            rule.cmdStep = StepIdle;
            FinishQuitRead();
        }
    });
}

void formOffLine::FinishQuitRead()
{
    if (!loaded || !closing)
        return;
    // A unit this window keyed that the read may not have switched off: the unit on the cable
    // did not answer the read or its "TXOFF". The quit ends all the same, and says so, unless
    // the operator has already agreed to leave the unit keyed (the quit's question named it).
    if (OwnMarkAwaitsUnitOnCable()) {
        std::vector<std::uint32_t> serials;
        const LinkEventCounts now = EventCountsOf(Link());
        for (const classComm::KeyedUnitLeft& left : Link().KeyedUnitsLeft()) {
            if (IsOwnMark(left.unit) && left.settledAt != now && !KeyedUnitsAtQuit::Agreed(left.unit)) {
                serials.push_back(left.unit.Serial());
                // Told here: the quit that follows does not ask about it again.
                KeyedUnitsAtQuit::NoteTold(left.unit);
            }
        }
        if (!serials.empty())
            TellNotSwitchedOff(serials);
        if (!loaded || !closing)
            return;
    }
    FinishClose();
}

void formOffLine::TellNotSwitchedOff(const std::vector<std::uint32_t>& serials)
{
    std::string named;
    for (const std::uint32_t serial : serials) {
        if (!named.empty())
            named += ", ";
        named += serial != 0 ? Convert::CStr(static_cast<std::int64_t>(serial)) : std::string("none");
    }
    Platform::MsgBox(std::string(QuitNotSwitchedOffMessage) + named + ").\r\n" + QuitNotSwitchedOffTail,
                     Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation);
}

void formOffLine::LeaveKeyingsAtLineEvent()
{
    if (!loaded)
        return;
    const bool keyed = !keyings.empty();
    for (const Keying& keying : keyings)
        LeaveKeying(keying);
    keyings.clear();
    if (keyed || transmitting) {
        // The unit that was keyed is gone from the window: what the cable brings back is read
        // first, and the keyed period shown ends here.
        timerTxDisplay->stop();
        txDisplayExtraTicks = 0;
        transmitting = false;
        Diagnostics::UpdateLevelMeter(*this, false);
    }
    ShowKeyingLeftState();
    if (closing && closingKeying) {
        // The close's "TXOFF" went to a unit that may be gone: the link remembers it, and the
        // close ends once this callback has returned.
        LeaveKeying(*closingKeying);
        closingKeying.reset();
        rule.StopTimer();
        QTimer::singleShot(0, this, [this] {
            if (loaded && closing && !closingKeying)
                SwitchOffNextOrClose();
        });
    }
}

void formOffLine::SwitchOffThenClose(bool quit)
{
    closing = true;
    quitAfterClose = quitAfterClose || quit;
    DropRequestsForClose();
    // A read of the local parameters for this window ends first.
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (step() == StepReadParms && parmsRequested && service.loaded)
        service.Unload();
    if (rule.CommandOutstanding())
        rule.AbandonStep();
    rule.StopTimer();
    rule.cmdStep = StepIdle;
    SwitchOffNextOrClose();
}

void formOffLine::SwitchOffNextOrClose()
{
    closingKeying.reset();
    while (!keyings.empty()) {
        const Keying keying = keyings.front();
        keyings.erase(keyings.begin());
        if (KeyingAway(keying)) {
            LeaveKeying(keying);
            continue;
        }
        if (keying.overZova && !ConnectToUnit(keying.unitId))
            continue;
        closingKeying = keying;
        SendClosingTxOff();
        return;
    }
    FinishClose();
}

void formOffLine::SendClosingTxOff()
{
    if (!closingKeying)
        return;
    targetUnitId = closingKeying->unitId;
    StartCommand("TXOFF", closingKeying->overZova ? NoUnitAddress : closingKeying->unitId, StepClosingTxOff);
}

void formOffLine::TakeClosingReply(const QspRxEntry& entry)
{
    if (!closingKeying)
        return;
    const Keying& keying = *closingKeying;
    // A remote over QSP ends its "TXOFF" with the acknowledgement alone; the modem on the cable
    // and a unit over its Zova port answer ":Ok".
    const bool remote = keying.unitId != 0 && !keying.overZova;
    const bool confirmed = remote ? IsAck(entry)
                                  : CommandRetryRule::IsTextReply(entry) && CommandRetryRule::IsOkReply(entry);
    if (!confirmed)
        return;
    rule.StopTimer();
    if (keying.unitId == 0 && !keying.overZova)
        Link().TellTransmitterOff(this, rule.CommandOrder());
    SwitchOffNextOrClose();
}

void formOffLine::FinishClose()
{
    closingKeying.reset();
    rule.StopTimer();
    rule.cmdStep = StepIdle;
    const bool quit = quitAfterClose;
    if (!quit)
        closing = false;
    // A close by the window's own buttons ends the test as it always does (with the reset
    // when test parameters are on record); the program's quit closes without one.
    if (!quit && testParmLast >= 0) {
        EndTest();
        return;
    }
    Unload();
    if (quit)
        MainWindowSeam::Current().CloseMainWindow();
}
