#include "calibration/ui/calcommandwindow.h"

#include "calibration/ui/calwindowkit.h"
#include "diagnostics/replyparsers.h"
#include "foundation/ui/windowservices.h"
#include "link/linkhold.h"
#include "modem/zoruvurtx.h"
#include "modem/zoruvurtxblocks.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/parmwindows.h"
#include "platform/dialogs.h"
#include "radio/calibration.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

using CalWindowKit::MakeLabel;
using CalWindowKit::SetLabel;

namespace {

constexpr const char* ProgDesignCaption = "Getting Modem Settings...";
constexpr const char* FreqDesignCaption = "Please Wait";
constexpr const char* LevelDesignCaption = "......................";

} // namespace

CalCommandWindow::CalCommandWindow(const char* objectName, FrameOptions options,
                                   DeckSteps deckSteps)
    : CommandWindowFrame(objectName, options), deckSteps_(deckSteps)
{
}

CalCommandWindow::~CalCommandWindow() = default;

FrameOptions CalCommandWindow::CalFrameOptions(std::int32_t parmMode, bool timersCheckSocketDialog,
                                               bool refusesZoruvurM)
{
    FrameOptions options;
    options.parmMode = parmMode;
    options.hasDiagnosticsTimer = true;
    options.timersCheckSocketDialog = timersCheckSocketDialog;
    options.refusesZoruvurM = refusesZoruvurM;
    options.followsDsr = true;
    options.dsrLowState = StateUnitAway;
    options.dsrHighState = StateUnitBack;
    return options;
}

// ---- Controls ------------------------------------------------------------------------------

void CalCommandWindow::MakeStatusLabels()
{
    labelProg = MakeLabel(this, "labelProg", ProgDesignCaption);
    labelFreq = MakeLabel(this, "labelFreq", FreqDesignCaption);
    labelLevel = MakeLabel(this, "labelLevel", LevelDesignCaption);
}

void CalCommandWindow::ResetOpening(bool withLevel)
{
    SetLabel(labelProg, ProgDesignCaption);
    SetLabel(labelFreq, FreqDesignCaption);
    if (withLevel)
        SetLabel(labelLevel, LevelDesignCaption);
    buttonOK->setEnabled(true);
}

void CalCommandWindow::LayOutWindow(QLayout* middle, std::initializer_list<QPushButton*> buttons)
{
    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* button : buttons)
        buttonRow->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelProg);
    layout->addWidget(labelFreq);
    layout->addWidget(labelLevel);
    layout->addLayout(middle);
    layout->addLayout(buttonRow);
}

// ---- Tuning --------------------------------------------------------------------------------

void CalCommandWindow::ClearPendingFlags()
{
    pendingTuneDeck = false;
    jobPending_ = false;
    saveOwed_ = false;
    lastSave_.reset();
    unitEventInJob_ = false;
    heldForSave_ = false;
    unitAwaited_ = false;
}

void CalCommandWindow::RunPendingRequests()
{
    if (pendingTuneDeck) {
        pendingTuneDeck = false;
        SendTuneDeck();
    }
}

void CalCommandWindow::ActivateNextStep()
{
    if (jobPending_)
        return; // the job has the unit until it ends
    // The unit came back while the window was behind, its ticks were held, or its read was
    // refused or failed meanwhile: it is read now, before anything else goes to it. A save
    // owed with the set held waits for the operator's OK (its job checks the unit); the
    // return's ticks read the unit meanwhile.
    const bool awaitsOwedSave = heldForSave_ && saveOwed_;
    if (unitAwaited_ && !awaitsOwedSave &&
        (stepState == StateUnitBack || stepState == StateUnitAway || stepState == StateIdle)) {
        ReadCurrentParms();
        return;
    }
    if (stepState == StateParmsRead)
        stepState = StateIdle;
    SendTuneDeck();
}

void CalCommandWindow::TakeParms()
{
    const bool goOn = ReadingsGoOnWithUnitRead();
    unitAwaited_ = false;
    heldForSave_ = false;
    if (!goOn)
        DropAllReadings();
    TakeChannel();
}

bool CalCommandWindow::ReadingsGoOnWithUnitRead()
{
    // A window closing when its keyed unit is back keeps nothing: its close says the rest.
    if (unitFound == ExpectedUnit::Verdict::Same || closeWhenUnitBack)
        return true;
    if (unitFound == ExpectedUnit::Verdict::OtherSerial) {
        std::string text = General::OtherUnitText(modemParms.Identity, unitHeldBefore, true);
        text += "\r\nNothing measured before is kept: calibrate this Modem from the start.";
        if (transmitterKeyed)
            text += "\r\nThe Modem keyed before may still be transmitting!";
        Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::Critical,
                         CommandRetryRule::ErrorTitle);
        return false;
    }
    // The serial numbers cannot tell: with nothing measured there is nothing to ask; else
    // the operator says whether the points measured are this unit's (No, the default: they
    // are not kept).
    if (!HoldsReadings())
        return true;
    const bool bothWithout = unitHeldBefore == 0 && modemParms.Identity.serialNumber == 0;
    std::string text = General::SameUnitQuestion(modemParms.Identity, unitHeldBefore, bothWithout);
    text += "\r\nNo: nothing measured before is kept, and this Modem is calibrated from the start.";
    return Platform::MsgBox(text, Platform::MsgButtons::YesNo, Platform::MsgIcon::Question,
                            General::SameUnitTitle, 2) == Platform::MsgResult::Yes;
}

// ---- The unit on the line ------------------------------------------------------------------

void CalCommandWindow::Form_Activate()
{
    if (loaded && unitAwaited_ && !jobPending_ && !CommandRetryRule::Link().GetDSR())
        return;
    CommandWindowFrame::Form_Activate();
}

void CalCommandWindow::MeetUnitEvent()
{
    // The requests waiting for idle go; the save owed stays with the points measured.
    const bool owed = saveOwed_;
    const bool held = heldForSave_;
    std::optional<OwedSave> save = lastSave_;
    ClearPendingFlags();
    saveOwed_ = owed;
    heldForSave_ = held;
    lastSave_ = std::move(save);
    unitAwaited_ = true;
    StopMeasuring();
    // The status lines say the unit is to be read again; OK is enabled (a measurement is
    // started anew once it has been read).
    ResetOpening(false);
}

void CalCommandWindow::UnitEventAfterJob()
{
    MeetUnitEvent();
    bool dsr = CommandRetryRule::Link().GetDSR();
    CommandWindowFrame::RxDsrChange(dsr);
    if (!dsr)
        return;
    // Back already: the wait for the unit runs as after a DSR return.
    bool high = true;
    CommandWindowFrame::RxDsrChange(high);
}

void CalCommandWindow::RxDsrChange(bool& dsrFlag)
{
    // The window's own job follows the unit while it runs; the window follows after it.
    if (jobPending_) {
        unitEventInJob_ = unitEventInJob_ || !dsrFlag;
        return;
    }
    CommandWindowFrame::RxDsrChange(dsrFlag);
    if (!dsrFlag)
        MeetUnitEvent();
}

void CalCommandWindow::LinkDeviceChanged(bool present)
{
    if (!loaded)
        return;
    if (jobPending_) {
        unitEventInJob_ = true;
        return;
    }
    MeetUnitEvent();
    // The window's own read under way is answered, and the unit read again at the next
    // activation: its set may be the device's before the change.
    if (stepState == StateReadingParms) {
        parmsTaken = false;
        parmsRequested = false;
        return;
    }
    if (present) {
        CommandWindowFrame::LinkDeviceChanged(present);
        return;
    }
    bool dsr = false;
    CommandWindowFrame::RxDsrChange(dsr);
    parmsRequested = false;
}

void CalCommandWindow::SendTuneDeck()
{
    if (!parmsTaken)
        return; // no channel to send: the read failed or has not been made
    if (stepState == StateIdle) {
        if (!IsActiveChild())
            return;
        StartTuneDeck();
        pendingTuneDeck = false;
        return;
    }
    if (stepState == StateReadingParms || stepState == StateParmsRead)
        return;
    pendingTuneDeck = true;
}

void CalCommandWindow::SendDeckBlock(std::int32_t state)
{
    if (state == deckSteps_.block0)
        ZoruvurTx::SendParameterBlock("TJDECK00SET 00:", calChannel, 0);
    else
        ZoruvurTx::SendParameterBlockAt("TJDECK00SET 01:", calChannel, 0, true);
}

void CalCommandWindow::SendDeckBlocks()
{
    SendAndAwait(deckSteps_.block0, [this] { SendDeckBlock(deckSteps_.block0); });
}

bool CalCommandWindow::DeckBlockReply(const QspRxEntry& entry)
{
    if (stepState != deckSteps_.block0 && stepState != deckSteps_.block1)
        return false;
    if (!IsOkReply(entry))
        return true;
    rule.StopTimer();
    if (stepState == deckSteps_.block0) {
        SendDeckBlock(deckSteps_.block1);
        stepState = deckSteps_.block1;
        rule.StartTimer();
    } else {
        DeckTuned();
    }
    return true;
}

bool CalCommandWindow::DeckBlockTimeout()
{
    const std::int32_t state = stepState;
    if (state != deckSteps_.block0 && state != deckSteps_.block1)
        return false;
    ResendOrGiveUp([this, state] { SendDeckBlock(state); }, [this] { SetIdle(); });
    return true;
}

// ---- Readings ------------------------------------------------------------------------------

void CalCommandWindow::RequestReading(const char* command, std::int32_t state, bool& pending)
{
    // A reading means something only on the deck set up from the unit's read: none goes to
    // a unit not read (before the first read, after a failed one, or after a line event).
    if (stepState == StateIdle && !ParmsStillTaken()) {
        pending = false;
        return;
    }
    if (stepState != StateIdle) {
        pending = true;
    } else if (IsActiveChild()) {
        rule.StopTimer();
        SendText(command);
        stepState = state;
        retryCount = 0;
        replyText.clear();
        pending = false;
    }
    CalWindowKit::EnsureRunning(*timerResponse);
}

void CalCommandWindow::ChainReading(const char* command, std::int32_t state)
{
    if (IsActiveChild()) {
        SendText(command);
        stepState = state;
        retryCount = 0;
        replyText.clear();
    }
    rule.StartTimer();
}

void CalCommandWindow::ReadingTimeout(const std::function<void()>& request)
{
    ResendOrGiveUp(
        [this, request] {
            stepState = StateIdle;
            request();
        },
        [this] {
            EnableOK();
            SetIdle();
        },
        false);
}

void CalCommandWindow::EnableOK()
{
    buttonOK->setEnabled(true);
    if (loaded)
        buttonOK->setFocus();
}

// ---- Programming ---------------------------------------------------------------------------

CalCommandWindow::JobStart CalCommandWindow::ProgramParms(ParmJobMode job, const std::function<void()>& prepare,
                                                          bool allSettings)
{
    if (jobPending_ && GlobalWindow<formParmsRdWr>().loaded) {
        GlobalWindow<formParmsRdWr>().SetFocusToWindow();
        return JobStart::Started;
    }
    // The hold is asked before the record changes or the transmitter is switched off.
    if (!ComGen::JobMayStart(*this))
        return JobStart::RefusedByHold;
    // After a cut or declined job the set held goes until the unit is read again: the job
    // checks the unit itself, once the unit is on the line.
    if (heldForSave_ && !CommandRetryRule::Link().GetDSR()) {
        Platform::MsgBox(CommandRetryRule::NoModemMessage, Platform::MsgButtons::OK);
        return JobStart::NotRead;
    }
    // The window's own read of the unit is under way: the set is the read's once it ends.
    if (heldForSave_ && stepState == StateReadingParms) {
        Platform::MsgBox(ParmsNotReadMessage);
        return JobStart::NotRead;
    }
    if (!heldForSave_ && !ParmsTakenOrRefuse())
        return JobStart::NotRead;
    beforeJob_ = modemParms;
    if (prepare)
        prepare();
    TransferParms = modemParms;
    // The transmitter goes off before the job takes the link.
    SendTxOffIfKeyed();
    rule.StopTimer();
    if (timerDiagnostics != nullptr)
        timerDiagnostics->stop();
    pendingTuneDeck = false;
    jobPending_ = true;
    saveOwed_ = false;
    lastSave_ = OwedSave{job, prepare, allSettings};
    // The record holds this unit's measured values: the job writes them only into it, and
    // where it cannot tell that unit from the one on the cable, the operator decides.
    if (!CalWindowKit::StartParmJob(job, allSettings, heldUnit.Expected(), this, this)) {
        // Refused after all (the hold began meanwhile): nothing was sent.
        jobPending_ = false;
        modemParms = beforeJob_;
        if (timerDiagnostics != nullptr)
            timerDiagnostics->start();
        return JobStart::RefusedByHold;
    }
    return JobStart::Started;
}

void CalCommandWindow::ProgramAndClose(bool program, ParmJobMode job, const std::function<void()>& prepare,
                                       bool allSettings)
{
    const JobStart start = program ? ProgramParms(job, prepare, allSettings) : JobStart::NotRead;
    // A window waiting to read its unit again keeps what it measured, and its read under way
    // goes on: the operator asks again once it has been read.
    if (program && start == JobStart::NotRead && unitAwaited_)
        return;
    stepState = StateIdle;
    if (start == JobStart::RefusedByHold) {
        // The window keeps what it measured; OK saves it once the hold has ended.
        lastSave_ = OwedSave{job, prepare, allSettings};
        saveOwed_ = true;
        CalWindowKit::SetLabel(labelProg, "Nothing was Programmed: press OK to Save again.");
        EnableOK();
        return;
    }
    if (start != JobStart::Started)
        Unload();
}

void CalCommandWindow::ProgrammingComplete(bool& programCompleted)
{
    if (!std::exchange(jobPending_, false) || !loaded)
        return;
    const bool eventInJob = std::exchange(unitEventInJob_, false);
    // The save did not go through into the unit measured, and that unit may be back for it:
    // the operator said No to the job's question, or the unit went away before the job's end.
    // (Another serial number found by the job closes the window, as any other ending does.)
    const bool notWritten = ParmWindows::ParmJobDeclined() || (!programCompleted && ParmWindows::ParmJobLostUnit());
    if (!notWritten) {
        Unload();
        return;
    }
    // What the window measured stays, and so do its parameters, for the save owed.
    modemParms = beforeJob_;
    saveOwed_ = lastSave_.has_value();
    if (timerDiagnostics != nullptr)
        timerDiagnostics->start();
    if (eventInJob || ParmWindows::ParmJobLostUnit()) {
        // The unit may have changed meanwhile: nothing goes to it before it is read, and the
        // save owed keeps the set it was measured with.
        UnitEventAfterJob();
        heldForSave_ = true;
    }
    CalWindowKit::SetLabel(labelProg, "Nothing was Programmed: press OK to Save again.");
    EnableOK();
}

bool CalCommandWindow::RetryOwedSave()
{
    if (!std::exchange(saveOwed_, false) || !lastSave_)
        return false;
    const OwedSave save = *lastSave_;
    ProgramAndClose(true, save.job, save.prepare, save.allSettings);
    // Refused while the unit is awaited (away, or back and not read): still owed.
    if (loaded && !jobPending_ && unitAwaited_)
        saveOwed_ = true;
    return true;
}

void CalCommandWindow::ClearTableAndProgram(const std::string& question, std::int16_t kind)
{
    // A job the link's hold refuses asks nothing.
    if (!ComGen::JobMayStart(*this) || !CalWindowKit::AskYesNo(question))
        return;
    ProgramAndClose(true, ParmJob::WriteTuneTables, [this, kind] { Tables::ClearTable(modemParms.Table, kind); });
}

// ---- Raw temperature and RSSI --------------------------------------------------------------

CalRssiWindow::CalRssiWindow(const char* objectName, FrameOptions options, DeckSteps deckSteps,
                             ReadingSteps readingSteps)
    : CalCommandWindow(objectName, options, deckSteps), readingSteps_(readingSteps)
{
}

CalRssiWindow::~CalRssiWindow() = default;

void CalRssiWindow::ClearPendingFlags()
{
    CalCommandWindow::ClearPendingFlags();
    pendingRawTemperature = false;
}

void CalRssiWindow::RunPendingRequests()
{
    CalCommandWindow::RunPendingRequests();
    if (pendingRawTemperature) {
        pendingRawTemperature = false;
        RequestRawTemperature();
    }
}

void CalRssiWindow::DiagnosticsTick()
{
    RequestRawTemperature();
}

void CalRssiWindow::RequestRawTemperature()
{
    RequestReading("GETRawTEMP", readingSteps_.temperature, pendingRawTemperature);
}

void CalRssiWindow::RxQspData(std::int16_t rxQspIndex)
{
    const QspRxEntry* entry = ReplyEntry(rxQspIndex);
    if (entry == nullptr || !IsTextReply(*entry) || DeckBlockReply(*entry))
        return;
    if (stepState == readingSteps_.temperature) {
        if (const auto value = CollectReply<std::int16_t>(
                *entry, Diagnostics::ParseRawTemperatureReply, -1000)) {
            ShowTemperature(*value);
            ChainReading("GETRawRSSI", readingSteps_.rssi);
        }
    } else if (stepState == readingSteps_.rssi) {
        if (const auto value =
                CollectReply<std::int16_t>(*entry, Diagnostics::ParseRawRssiReply, -1))
            TakeRssi(*value);
    }
}

void CalRssiWindow::ResponseTimeout()
{
    if (DeckBlockTimeout())
        return;
    if (stepState == readingSteps_.temperature || stepState == readingSteps_.rssi)
        ReadingTimeout([this] { RequestRawTemperature(); });
}
