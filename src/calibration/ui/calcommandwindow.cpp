#include "calibration/ui/calcommandwindow.h"

#include "calibration/ui/calwindowkit.h"
#include "diagnostics/replyparsers.h"
#include "foundation/ui/quitboxgate.h"
#include "foundation/ui/windowservices.h"
#include "link/classcomm.h"
#include "link/linkhold.h"
#include "modem/ui/unitwriter.h"
#include "modem/zoruvurtx.h"
#include "modem/zoruvurtxblocks.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/parmwindows.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "radio/calibration.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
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
    saveAfterRead_ = false;
    unitEventInJob_ = false;
    dsrFellInJob_ = false;
    awayByDsr_ = false;
    unitAwaited_ = false;
    startHeld_ = false;
    aside_.clear();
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
    // refused or failed meanwhile: it is read now, before anything else goes to it.
    // Away since a DSR fall: its rise is awaited (the link's line may read as before while the
    // fall is being told).
    if (unitAwaited_ && stepState == StateUnitAway && awayByDsr_)
        return;
    if (unitAwaited_ &&
        (stepState == StateUnitBack || stepState == StateUnitAway || stepState == StateIdle)) {
        ReadCurrentParms();
        return;
    }
    if (stepState == StateParmsRead)
        stepState = StateIdle;
    // OK asked for the save owed before this read: the save goes on now that the read found
    // the unit measured (a read that set it aside leaves nothing owed).
    if (stepState == StateIdle && saveAfterRead_ && saveOwed_ && !startHeld_) {
        saveAfterRead_ = false;
        RetryOwedSave();
        return;
    }
    SendTuneDeck();
}

void CalCommandWindow::TakeParms()
{
    const classComm& link = CommandRetryRule::Link();
    const LinkEventCounts readStart =
        GlobalWindow<formParmsGetCurrent>().ReadStartCounts().value_or(EventCountsOf(link));
    const std::uint32_t serial = modemParms.Identity.serialNumber;
    const bool held = HoldsReadings() || saveOwed_;
    const bool goOn = ReadingsGoOnWithUnitRead(held, readStart);
    // The operator said the unit read is not the one measured: a transmitter keyed for that
    // measurement is on the unit measured, which the link switches off when a read finds it.
    if (!goOn && unitFound == ExpectedUnit::Verdict::MayBeOther)
        LetGoOfKeyedUnit(readStart);
    const bool setAside = !goOn && held;
    if (setAside)
        SetMeasurementAside();
    else if (!goOn)
        DropAllReadings();
    unitAwaited_ = false;
    // A window closing when its keyed unit is back takes nothing up: its close says the rest.
    // (The one just set aside is not this unit's: the read or the operator said so.)
    const bool saidKeyed = KeyedUnitAnswerAt(readStart).value_or(false);
    const bool takenUp = !closeWhenUnitBack && !HoldsReadings() && !saveOwed_ &&
                         TakeUpMeasurementAside(serial, readStart, setAside ? 1 : 0, !saidKeyed);
    if (unitFound == ExpectedUnit::Verdict::OtherSerial && !closeWhenUnitBack) {
        std::string text = General::OtherUnitText(modemParms.Identity, unitHeldBefore, true);
        if (setAside)
            text += "\r\nWhat was measured is kept for the Modem it was measured on and offered again when that "
                    "Modem is back (Cancel loses it).";
        text += takenUp ? "\r\nWhat was measured on this Modem before is taken up again: press OK to go on."
                        : "\r\nThis Modem is calibrated from the start: press OK to start.";
        // The box says what the word about the unit keyed would, unless that was said already.
        if (KeyedUnitLetGo() && UnitLetGo() && TakeKeyedUnitWord(*UnitLetGo()))
            text += KeyedUnitLetGoText;
        else if (transmitterKeyed)
            text += "\r\nThe Modem keyed before may still be transmitting!";
        Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::Critical,
                         CommandRetryRule::ErrorTitle);
    }
    // The measurement was set aside for another unit: nothing goes to the unit on the cable
    // before the operator starts again.
    if (setAside && !takenUp)
        startHeld_ = true;
    unitLeftAt_.reset();
    lastRead_.Take(link, heldUnit.Serial(), readStart);
    lastReadCounts_ = readStart;
    writesAtRead_ = GlobalWindow<formParmsGetCurrent>().ReadStartWrites().value_or(link.ParmWritesSent());
    TakeChannel();
    if (saveOwed_ && lastSave_)
        SetLabel(labelProg, lastSave_->caption);
    else
        saveAfterRead_ = false; // the save owed is not this unit's: nothing to save after the read
    // A read for a close holds the unit's identity only: nothing is measured or saved from it
    // (a window that stays reads its unit again first).
    if (closeWhenUnitBack)
        unitAwaited_ = true;
}

namespace {

constexpr const char* MeasurementQuestionTail =
    "\r\nYes: what was measured goes on with this Modem."
    "\r\nNo: what was measured is kept for the Modem it was measured on and offered again when that Modem is "
    "back (Cancel loses it); this Modem is calibrated from the start.";

} // namespace

std::string CalCommandWindow::KeyedUnitQuestionTail() const
{
    if (!HoldsReadings() && !saveOwed_)
        return CommandWindowFrame::KeyedUnitQuestionTail();
    return std::string(MeasurementQuestionTail) +
           "\r\nThis window keyed the Transmitter of the Modem measured. The Transmitter of the Modem on the cable "
           "has been switched off, whatever the answer; No leaves the Modem measured to be switched off when it is "
           "back (it may still be transmitting).";
}

bool CalCommandWindow::ReadingsGoOnWithUnitRead(bool held, LinkEventCounts readStart)
{
    if (unitFound == ExpectedUnit::Verdict::Same || closeWhenUnitBack)
        return true;
    if (unitFound == ExpectedUnit::Verdict::OtherSerial)
        return false;
    // The serial numbers cannot tell: with nothing measured there is nothing to ask; else
    // the operator says whether the measurement is this unit's. No (the default) keeps it for
    // the unit it was measured on. Asked already at this read whether this is the unit keyed
    // for the measurement: that answer stands.
    if (!held)
        return true;
    if (const std::optional<bool> said = KeyedUnitAnswerAt(readStart))
        return *said;
    const bool bothWithout = unitHeldBefore == 0 && modemParms.Identity.serialNumber == 0;
    std::string text = General::SameUnitQuestion(modemParms.Identity, unitHeldBefore, bothWithout, unitGivenBefore);
    text += MeasurementQuestionTail;
    return General::AskSameUnit(text);
}

void CalCommandWindow::SetMeasurementAside()
{
    auto aside = std::make_unique<MeasurementAside>();
    aside->unit.Take(CommandRetryRule::Link(), lastRead_.Serial(), lastReadCounts_);
    aside->unitLeftAt = unitLeftAt_.value_or(Platform::SecondsSinceMidnight());
    aside->summary = MeasurementSummary();
    aside->points = PointsAside();
    if (saveOwed_)
        aside->save = lastSave_;
    if (KeyedUnitLetGo())
        aside->keyedLetGo = UnitLetGo();
    saveOwed_ = false;
    lastSave_.reset();
    aside_.push_back(std::move(aside));
    ++owedCount_;
}

bool CalCommandWindow::TakeUpMeasurementAside(std::uint32_t serial, LinkEventCounts readStart, std::size_t latestSkipped,
                                              bool offer)
{
    if (aside_.size() <= latestSkipped)
        return false;
    const auto candidates = aside_.end() - static_cast<std::ptrdiff_t>(latestSkipped);
    auto found = candidates;
    // The unit the serial numbers name.
    for (auto it = aside_.begin(); it != candidates; ++it) {
        if ((*it)->unit.Expected().Check(serial, readStart) == ExpectedUnit::Verdict::Same) {
            found = it;
            break;
        }
    }
    if (found == candidates && offer)
        found = OfferMeasurementsAside(serial, readStart, candidates);
    if (found == candidates)
        return false;
    const std::unique_ptr<MeasurementAside> aside = std::move(*found);
    aside_.erase(found);
    PointsBack(aside->points);
    if (aside->save) {
        lastSave_ = aside->save;
        saveOwed_ = true;
        ++owedCount_;
    }
    return true;
}

CalCommandWindow::AsideList::iterator CalCommandWindow::OfferMeasurementsAside(std::uint32_t serial,
                                                                              LinkEventCounts readStart,
                                                                              AsideList::iterator end)
{
    std::vector<AsideList::iterator> offered;
    for (auto it = end; it != aside_.begin();) {
        --it;
        if ((*it)->unit.Expected().Check(serial, readStart) == ExpectedUnit::Verdict::MayBeOther)
            offered.push_back(it);
    }
    const LinkEventCounts atOffer = EventCountsOf(CommandRetryRule::Link());
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const MeasurementAside& aside = **offered[i];
        // Asked already at this read whether this unit is the one keyed for the measurement:
        // that answer stands.
        if (aside.keyedLetGo) {
            if (const auto said = GlobalWindow<formParmsGetCurrent>().KeyedUnitAnswer(*aside.keyedLetGo, readStart)) {
                if (*said)
                    return offered[i];
                continue;
            }
        }
        const ExpectedUnit expected = aside.unit.Expected();
        std::string text = General::SameUnitQuestion(modemParms.Identity, expected.Serial(),
                                                     expected.EventSince(readStart), expected.GivenSerial());
        text += "\r\nA measurement of that Modem was kept for it" +
                std::string(aside.save ? " (its save did not go through)" : "") + ".";
        if (offered.size() > 1)
            text += "\r\nKept measurement " + std::to_string(i + 1) + " of " + std::to_string(offered.size()) +
                    " that the Serial Numbers cannot tell from this Modem:";
        text += "\r\nMeasured until " + TimeOfDayText(aside.unitLeftAt) + " (when its Modem went away): " +
                aside.summary + ".";
        text += "\r\nYes: it is taken up again with this Modem.\r\nNo: it stays kept for that Modem";
        text += i + 1 < offered.size() ? "; the next one is offered." : ".";
        const bool yes = General::AskSameUnit(text);
        // A line event behind the box: the unit the answer was about may be gone; every
        // measurement stays kept, and the read that follows offers them again.
        if (EventCountsOf(CommandRetryRule::Link()) != atOffer)
            return end;
        if (yes)
            return offered[i];
    }
    return end;
}

std::string CalCommandWindow::ValuesText(const std::int16_t* values, std::size_t count)
{
    if (count == 0)
        return "none";
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(values[i]);
    return text;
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
    // The requests waiting for idle go; the save owed stays with the points measured, and so
    // do the measurements set aside, each bound to its unit. A start held for the unit that
    // leaves ends with it: the read of the unit that comes decides again (a unit keyed before
    // is switched off at its read, whatever unit came between).
    const bool owed = saveOwed_;
    std::optional<OwedSave> save = lastSave_;
    std::vector<std::unique_ptr<MeasurementAside>> aside = std::move(aside_);
    ClearPendingFlags();
    saveOwed_ = owed;
    lastSave_ = std::move(save);
    aside_ = std::move(aside);
    unitAwaited_ = true;
    if (!unitLeftAt_)
        unitLeftAt_ = Platform::SecondsSinceMidnight();
    StopMeasuring();
    // The status lines say the unit is to be read again; OK is enabled (a measurement is
    // started anew once it has been read).
    ResetOpening(false);
}

void CalCommandWindow::UnitEventAfterJob(bool dsrFell)
{
    MeetUnitEvent();
    bool low = false;
    CommandWindowFrame::RxDsrChange(low);
    awayByDsr_ = dsrFell;
    // After a fall the rise is awaited: the job may end while the fall is being told, when the
    // link's line still reads high.
    if (dsrFell || !CommandRetryRule::Link().GetDSR())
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
        dsrFellInJob_ = !dsrFlag;
        return;
    }
    CommandWindowFrame::RxDsrChange(dsrFlag);
    if (!dsrFlag)
        MeetUnitEvent();
    awayByDsr_ = !dsrFlag;
}

void CalCommandWindow::LinkDeviceChanged(bool present)
{
    if (!loaded)
        return;
    if (jobPending_) {
        unitEventInJob_ = true;
        return;
    }
    awayByDsr_ = false;
    MeetUnitEvent();
    // The window's own read under way: the read service stops a read begun before the change
    // and keeps nothing (the unit is then read again at the next activation), and one begun
    // after it reads the device that is back. A device gone: read again once it is back.
    if (stepState == StateReadingParms) {
        parmsTaken = false;
        if (!present)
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
    if (!parmsTaken || startHeld_)
        return; // no channel to send (the read failed or has not been made), or OK awaited
    // The program's quit is under way: it switches the unit off and ends, and no new tuning goes
    // out meanwhile (a quit refused leaves the deck's set-up owed).
    if (KeyedUnitsAtQuit::QuitUnderWay()) {
        pendingTuneDeck = true;
        return;
    }
    if (stepState == StateIdle) {
        if (!IsActiveChild())
            return;
        // Another window's writing job has the unit (its reset would undo the deck): the deck
        // is set up once that job has ended.
        if (!UnitFreeOrWait([this] { SendTuneDeck(); })) {
            pendingTuneDeck = true;
            return;
        }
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
    const LineTurn::Scope turn = rule.Sending();
    if (state == deckSteps_.block0)
        ZoruvurTx::SendParameterBlock("TJDECK00SET 00:", calChannel, 0);
    else
        ZoruvurTx::SendParameterBlockAt("TJDECK00SET 01:", calChannel, 0, true);
}

void CalCommandWindow::SendDeckBlocks()
{
    SendAndAwait(deckSteps_.block0, [this] { SendDeckBlock(deckSteps_.block0); });
}

bool CalCommandWindow::DeckWriteStep(std::int32_t state) const
{
    return state == deckSteps_.block0 || state == deckSteps_.block1;
}

std::string CalCommandWindow::UnitWriteJob() const
{
    return loaded && DeckWriteStep(stepState) ? PlainCaptionText() : std::string();
}

bool CalCommandWindow::OperatorWriteMayStart()
{
    return UnitWriter::JobMayStart(this, nullptr, UnitWriter::Tell::Operator);
}

bool CalCommandWindow::DeckBlockReply(const QspRxEntry& entry)
{
    if (stepState != deckSteps_.block0 && stepState != deckSteps_.block1)
        return false;
    // The last block's acknowledgement ends the deck's writes, whatever follows it: the
    // windows waiting for the unit go on.
    const bool hadJob = !UnitWriteJob().empty();
    const auto told = qScopeGuard([this, hadJob] { TellUnitJobEnded(hadJob); });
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
    const bool hadJob = !UnitWriteJob().empty();
    const auto told = qScopeGuard([this, hadJob] { TellUnitJobEnded(hadJob); });
    ResendOrGiveUp([this, state] { SendDeckBlock(state); }, [this] { SetIdle(); });
    return true;
}

// ---- Readings ------------------------------------------------------------------------------

void CalCommandWindow::RequestReading(const char* command, std::int32_t state, bool& pending)
{
    // A reading means something only on the deck set up from the unit's read: none goes to
    // a unit not read (before the first read, after a failed one, or after a line event).
    if ((stepState == StateIdle && !ParmsStillTaken()) || startHeld_) {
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

bool CalCommandWindow::ReleaseHeldStart()
{
    if (!std::exchange(startHeld_, false))
        return false;
    SendTuneDeck();
    return true;
}

// ---- Programming ---------------------------------------------------------------------------

CalCommandWindow::JobStart CalCommandWindow::ProgramParms(ParmJobMode job, const MeasuredPart& measuredPart,
                                                          bool allSettings, const std::function<void()>& onStart)
{
    if (jobPending_ && GlobalWindow<formParmsRdWr>().loaded) {
        GlobalWindow<formParmsRdWr>().SetFocusToWindow();
        return JobStart::Started;
    }
    // The hold is asked before anything is sent; the save is kept for OK.
    lastSave_ = OwedSave{job, allSettings, measuredPart, onStart};
    if (!ComGen::JobMayStart(*this))
        return JobStart::RefusedByHold;
    // Another window's writing job has the unit: the save is refused at once with a word
    // naming it (the operator asked for the save, by his OK or his answer).
    if (!OperatorWriteMayStart())
        return JobStart::RefusedByHold;
    if (!ParmsTakenOrRefuse())
        return JobStart::NotRead;
    if (WrittenSinceRead())
        return JobStart::ReadFirst;
    return StartSave(*lastSave_);
}

bool CalCommandWindow::WrittenSinceRead() const
{
    return CommandRetryRule::Link().ParmWritesSent() != writesAtRead_;
}

CalCommandWindow::JobStart CalCommandWindow::StartSave(const OwedSave& save)
{
    if (!ComGen::JobMayStart(*this))
        return JobStart::RefusedByHold;
    // The unit's latest read with the measured part put in: what the unit got meanwhile from
    // elsewhere stays as it holds it.
    TransferParms = modemParms;
    if (save.measuredPart)
        save.measuredPart(TransferParms);
    // The transmitter goes off before the job takes the link.
    SendTxOffIfKeyed();
    rule.StopTimer();
    if (timerDiagnostics != nullptr)
        timerDiagnostics->stop();
    pendingTuneDeck = false;
    jobPending_ = true;
    dsrFellInJob_ = false;
    saveOwed_ = false;
    lastSave_ = save;
    writesAtSaveStart_ = CommandRetryRule::Link().ParmWritesSent();
    // The set holds this unit's measured values: the job writes them only into it, and
    // where it cannot tell that unit from the one on the cable, the operator decides.
    if (!CalWindowKit::StartParmJob(save.job, save.allSettings, heldUnit.Expected(), this, this,
                                    PlainCaptionText())) {
        // Refused after all (the hold began meanwhile): nothing was sent.
        jobPending_ = false;
        if (timerDiagnostics != nullptr)
            timerDiagnostics->start();
        return JobStart::RefusedByHold;
    }
    if (save.onStart)
        save.onStart();
    return JobStart::Started;
}

void CalCommandWindow::OweSave(const char* caption)
{
    saveOwed_ = lastSave_.has_value();
    ++owedCount_;
    if (lastSave_)
        lastSave_->caption = caption;
    CalWindowKit::SetLabel(labelProg, caption);
    EnableOK();
}

void CalCommandWindow::ProgramAndClose(bool program, ParmJobMode job, const MeasuredPart& measuredPart,
                                       bool allSettings, const std::function<void()>& onStart, bool measured)
{
    if (!program) {
        stepState = StateIdle;
        Unload();
        return;
    }
    const JobStart start = ProgramParms(job, measuredPart, allSettings, onStart);
    if (start == JobStart::Started)
        return;
    if (start == JobStart::ReadFirst) {
        // The save is owed, and follows the read of the unit as it is now.
        stepState = StateIdle;
        OweSave();
        RetryOwedSave();
        return;
    }
    // A job of no measurement, not read, on a window that holds none: nothing to keep.
    if (start == JobStart::NotRead && !measured && !HoldsReadings() && !saveOwed_ && aside_.empty() &&
        !unitAwaited_) {
        lastSave_.reset();
        stepState = StateIdle;
        Unload();
        return;
    }
    // The window keeps what it measured and owes its save to OK. A window waiting to read its
    // unit again lets its read go on: OK saves once the unit has been read.
    if (!unitAwaited_)
        stepState = StateIdle;
    OweSave();
    RunRequestsHeldBySave();
}

void CalCommandWindow::ProgrammingComplete(bool& programCompleted)
{
    if (!std::exchange(jobPending_, false) || !loaded)
        return;
    // What this window's own job wrote leaves the set read as the base of its save (the job
    // wrote that set); writes by others before it do not.
    if (writesAtRead_ == writesAtSaveStart_)
        writesAtRead_ = CommandRetryRule::Link().ParmWritesSent();
    const bool eventInJob = std::exchange(unitEventInJob_, false);
    if (programCompleted && !aside_.empty()) {
        // Saved; a measurement of another unit is still kept for it: the window stays (Cancel
        // loses it), at its opening values, and reads the unit on the cable before anything
        // else goes to it.
        DropAllReadings();
        lastSave_.reset();
        saveOwed_ = false;
        if (timerDiagnostics != nullptr)
            timerDiagnostics->start();
        UnitEventAfterJob(std::exchange(dsrFellInJob_, false));
        CalWindowKit::SetLabel(labelProg, SavedWithMeasurementAsideCaption);
        EnableOK();
        return;
    }
    if (programCompleted) {
        Unload();
        return;
    }
    // The job did not complete in the unit measured, whatever ended it (no reply, its Cancel,
    // a refusal, its question answered No, another serial number, the unit gone): the
    // measurement and its save stay owed.
    if (timerDiagnostics != nullptr)
        timerDiagnostics->start();
    // The unit may have changed meanwhile (or is another): nothing goes to it before it is
    // read, and its read says whether the save owed is its own.
    if (eventInJob || ParmWindows::ParmJobLostUnit() || ParmWindows::ParmJobFoundOtherUnit())
        UnitEventAfterJob(std::exchange(dsrFellInJob_, false));
    switch (ParmWindows::ParmJobWritten()) {
    case ParmWindows::JobWrites::Nothing: OweSave(SaveOwedCaption); break;
    case ParmWindows::JobWrites::Part: OweSave(PartWrittenCaption); break;
    case ParmWindows::JobWrites::Saved: OweSave(NotResetCaption); break;
    }
}

bool CalCommandWindow::OweSaveWhileUnitTaken(ParmJobMode job, const MeasuredPart& measuredPart, bool allSettings,
                                             const std::function<void()>& onStart)
{
    if (jobPending_ || UnitWriter::JobHolder(this) == nullptr)
        return false;
    // Refused before any question: the answers could not be carried out now.
    (void)OperatorWriteMayStart();
    lastSave_ = OwedSave{job, allSettings, measuredPart, onStart};
    // A window waiting to read its unit again lets its read go on: OK saves once it is read.
    if (!unitAwaited_)
        stepState = StateIdle;
    OweSave();
    RunRequestsHeldBySave();
    return true;
}

void CalCommandWindow::RunRequestsHeldBySave()
{
    // The end of a series runs in the step of its last reply, and its questions are open in
    // it: what was asked meanwhile (a deck tuning at an activation while a box was open) waited
    // for idle, and goes now that the window is idle with its save owed (or waits for the unit
    // another window's job has).
    if (stepState == StateIdle)
        RunPendingRequests();
}

bool CalCommandWindow::RetryOwedSave()
{
    if (!saveOwed_ || !lastSave_)
        return false;
    // A unit not read since a line event is read first: OK saves once it is known to be the
    // unit measured. So is a unit that another job wrote values into since its read: the
    // save puts the measured part into the values the unit holds now.
    if (unitAwaited_ || !ParmsStillTaken() || WrittenSinceRead()) {
        if (!CommandRetryRule::Link().GetDSR()) {
            Platform::MsgBox(CommandRetryRule::NoModemMessage, Platform::MsgButtons::OK);
            return true;
        }
        // The OK is taken up once the read (begun now, or under way, or awaited) is over.
        saveAfterRead_ = true;
        SetLabel(labelProg, SaveAfterReadCaption);
        if (stepState != StateReadingParms)
            ReadCurrentParms();
        return true;
    }
    if (StartSave(*lastSave_) != JobStart::Started)
        OweSave(lastSave_->caption);
    return true;
}

bool CalCommandWindow::SaveRuns()
{
    if (!jobPending_)
        return false;
    if (formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>(); dialog.loaded)
        dialog.SetFocusToWindow();
    return true;
}

void CalCommandWindow::ClearTableAndProgram(const std::string& question, std::int16_t kind)
{
    // A job the link's hold refuses asks nothing, nor does a save that runs, nor one refused
    // while another window's writing job has the unit.
    if (SaveRuns() || !ComGen::JobMayStart(*this) || !UnitWriter::JobMayStart(this) ||
        !CalWindowKit::AskYesNo(question))
        return;
    ProgramAndClose(
        true, ParmJob::WriteTuneTables, [kind](ModemParmImage& set) { Tables::ClearTable(set.Table, kind); }, true, {},
        false);
}

bool CalCommandWindow::AgreesToClose(UnloadMode /*unloadMode*/)
{
    return AgreesToLoseMeasurement(CloseQuestion);
}

bool CalCommandWindow::AgreesToLoseMeasurement(const char* question)
{
    if (!MeasurementOwed() || lossAgreed_ == owedCount_)
        return true;
    const std::uint64_t asked = owedCount_;
    const bool agreed = Platform::MsgBox(std::string("What was measured has not been saved into the Modem it was "
                                                     "measured on.\r\n") +
                                             question,
                                         Platform::MsgButtons::YesNo, Platform::MsgIcon::Exclamation, {}, 2) ==
                        Platform::MsgResult::Yes;
    if (agreed)
        lossAgreed_ = asked;
    return agreed;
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
