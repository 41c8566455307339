// The tuning wizard's operator side and results: the keys and step buttons, the start of a
// run with the default files, taking the parameters and the DAC values, moving from test to
// test, and programming the tuned parameter set.
#include "tuning/ui/formtune.h"

#include "diagnostics/levelconv.h"
#include "diagnostics/levelcurve.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/quitboxgate.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/mainwindowseam.h"
#include "foundation/ui/textnum.h"
#include "foundation/ui/windowservices.h"
#include "app/appstate.h"
#include "modem/globalx.h"
#include "modem/ui/modemwindowkit.h"
#include "modem/ui/unitwriter.h"
#include "modem/ui/shortidentry.h"
#include "paramui/parmjobs.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/parmwindows.h"
#include "params/factorydefaults.h"
#include "params/parmfile.h"
#include "params/testfile.h"
#include "radio/calibration.h"
#include "radio/imageradio.h"
#include "radio/radionames.h"
#include "tuning/dacvalues.h"
#include "tuning/tunecalc.h"
#include "platform/dialogs.h"
#include "link/classcomm.h"
#include "link/heldunit.h"
#include "link/linkhold.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

void SetText(QLabel* label, const std::string& text)
{
    ModemWindowKit::SetCaption(*label, text);
}

constexpr const char* StartQuestion =
    "Do you want to Over-Write Program Parameters with Default Parameters,\r\n"
    "based on the Radio Type, Range, Channel Spacing and ID Number?\r\n"
    "Select Yes if this Modem has NOT been tuned before.\r\n"
    "Select No if this Modem has been tuned before.";

bool AskYesNo(const char* question)
{
    return Platform::MsgBox(question, Platform::MsgButtons::YesNo) == Platform::MsgResult::Yes;
}

// Hands a parameter set to the parameter job dialog, which programs it and resets the unit,
// only into the unit `expected` allows. False when the job was refused (a hold of the link,
// or another window's job that writes to the unit): nothing was sent.
bool StartParmJob(ParmJobMode job, formTune* client, const ExpectedUnit& expected)
{
    return ParmWindows::StartParmJob(job, true, UserParms.Dev0.OriginAddress, client, client, expected);
}

} // namespace

// ---- Keys and buttons ----------------------------------------------------------------------

void formTune::Form_KeyDown(int& keyCode, int shift)
{
    std::int32_t increment = 0;
    if (keyCode == KeyCodes::KeyPageUp || keyCode == KeyCodes::KeyPageDown) {
        if (adjustKind >= AdjustNone || (shift != 0 && shift != KeyCodes::CtrlMask))
            return;
        if (StepsRefused()) {
            // A step counts only on the run's own unit: while the unit on the cable is not
            // known to be it, the step is not taken (the run's values stay as they are), and
            // a unit not read since a line event is read now.
            if (tuneState == TuneIdle && !otherUnitOnCable && UnitCheckOwed())
                CheckUnitOrRest();
            return;
        }
        // Another window's writing job has the unit: the step is refused with a word naming
        // that job, before it changes the value, so that the run shows what it has written.
        if (!UnitWriter::JobMayStart(this, nullptr, UnitWriter::Tell::Operator)) {
            keyCode = 0;
            return;
        }
        increment = shift == KeyCodes::CtrlMask ? 10 : 1;
        if (keyCode == KeyCodes::KeyPageDown)
            increment = -increment;
        keyCode = 0;
    } else if (keyCode == KeyCodes::KeyF7 && shift == 0) {
        if (EngineerMode)
            diagPolling = !diagPolling;
        return;
    } else {
        return;
    }

    TuneCalc::ApplyAdjust(tuneChannel, adjustKind, tunePoint, increment);
    switch (adjustKind) {
    case AdjustPower:
    case AdjustPowerCal:
    case AdjustFc:
        SendTuneDeck();
        break;
    case AdjustModBalance:
        SendDeck("ADJUSTFLAT", false);
        break;
    case AdjustDeviation:
        SendDeck("MODSET", false);
        break;
    case AdjustRxGain:
        SendDeck("GAINRXSET", false);
        break;
    case AdjustRssiCal:
        SendDeck("CSSET", true);
        break;
    case AdjustFrontEnd:
        SendDeck("ADJUSTFRONT", false);
        break;
    case AdjustFreqWarp:
        SendDeck("ADJTXFREQ", false);
        break;
    default:
        break;
    }
    ShowAdjustValue();
}

void formTune::buttonOK_Click()
{
    if (otherUnitOnCable) {
        // The operator has put the unit tuned back (or wants the one there looked at again):
        // it is read, and the run goes on when it is the unit tuned. Not now: told why.
        if (tuneState != TuneIdle) {
            Platform::MsgBox(tuneState == TuneDsrLow
                                 ? "No Modem is connected: connect the Modem tuned, then press OK."
                                 : "The Modem on the cable is being read: wait until it has been read, then press OK.",
                             Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation);
            return;
        }
        otherUnitOnCable = false;
        CheckUnitOrRest();
        return;
    }
    if (saveMissed && tuneState == TuneIdle && parmsTaken) {
        // The save that did not write the run's set is offered again, into the unit on the
        // cable as the parameter job finds it.
        const bool cut = std::exchange(saveCut, false);
        saveMissed = false;
        if (AskYesNo(cut ? "The Modem was Disconnected while the Tuned Parameters were Saved.\r\n"
                           "Do you want to Save them again?"
                         : "The Tuned Parameters were not Saved into this Modem.\r\n"
                           "Do you want to Save them now?"))
            StartTunedSave();
        return;
    }
    // A step taken with OK: a transmit step it leads to is keyed at the operator's key.
    stepKeyingStands = true;
    const auto markDoneAndNext = [this] {
        if (currentTest >= 0 && currentTest < TuneTestCount)
            testDone[static_cast<std::size_t>(currentTest)] = true;
        NextTest(currentTest + 1);
    };
    const auto nextPointOrTest = [this, &markDoneAndNext] {
        if (tunePoint < 3)
            ShowTestStep();
        else
            markDoneAndNext();
        SendTuneDeck();
    };

    switch (currentStep) {
    case 0:
        buttonStart_Click();
        break;
    case 2:
        NextTest(0);
        break;
    case 3:
    case 5:
    case 9:
    case 11:
    case 13:
    case 15:
    case 17:
        ++currentStep;
        tuneChannel.TxSelect = true;
        SendTuneDeck();
        ShowTestStep();
        break;
    case 7:
        currentStep = 8;
        ShowTestStep();
        if (tunePoint >= 0 && tunePoint <= 2)
            tuneChannel.PwrAdj[static_cast<std::size_t>(tunePoint)] = 32;
        tuneChannel.TxSelect = true;
        SendTuneDeck();
        break;
    case 4:
    case 6:
    case 14:
    case 20:
    case 24:
        markDoneAndNext();
        SendTuneDeck();
        break;
    case 8:
    case 25:
        readingCount = 0;
        SetText(labelTestDescription, ".");
        break;
    case 10:
    case 16:
    case 18:
    case 21:
    case 22:
    case 23:
    case 29:
        ++tunePoint;
        nextPointOrTest();
        break;
    case 12:
        // The modulation balance walks Mid, Low, High.
        tunePoint = tunePoint == TunePointMid ? TunePointLow
                    : tunePoint == TunePointLow ? TunePointHigh
                                                : static_cast<std::int16_t>(3);
        nextPointOrTest();
        break;
    case 19:
        NextTest(TestAutoFrontEnd);
        SendTuneDeck();
        break;
    case 26:
        NextTest(TestRssiCalVerify);
        SendTuneDeck();
        break;
    case 27:
        calPoint = static_cast<std::int16_t>(calPoint + 2);
        if (calPoint <= 5)
            ShowTestStep();
        else
            markDoneAndNext();
        SendTuneDeck();
        break;
    case 28:
        currentStep = 29;
        ShowTestStep();
        SendTuneDeck();
        break;
    default:
        break; // step 1: nothing
    }
}

void formTune::buttonNext_Click()
{
    if (otherUnitOnCable)
        return; // nothing of the run for another unit
    // The next test's set-up writes to the unit (from the first section on): while another
    // window's writing job has it, the key is refused at once with a word naming that job, as
    // the step keys are, and the run stays at the test shown.
    if (currentStep > TuneStepReadParms && !UnitWriter::JobMayStart(this, nullptr, UnitWriter::Tell::Operator))
        return;
    stepKeyingStands = true;
    switch (currentStep) {
    case 0:
    case 1:
        break;
    case 2:
        currentTest = TestTcxo;
        NextTest(TestTcxo);
        break;
    case 19:
        currentTest = TestAutoFrontEnd;
        NextTest(TestAutoFrontEnd);
        break;
    case 26:
        currentTest = TestRssiCalVerify;
        NextTest(TestRssiCalVerify);
        break;
    default:
        if (currentStep >= 3 && currentStep < TuneStepCount) {
            NextTest(currentTest + 1);
            SendTuneDeck();
        }
        break;
    }
    buttonOK->setFocus(Qt::OtherFocusReason);
}

void formTune::buttonPrevious_Click()
{
    if (otherUnitOnCable)
        return; // nothing of the run for another unit
    // Refused as Next Test is while another window's writing job has the unit.
    if (currentStep > TuneStepReadParms && !UnitWriter::JobMayStart(this, nullptr, UnitWriter::Tell::Operator))
        return;
    stepKeyingStands = true;
    if (BackToSetUpStep()) {
        SendTuneDeck();
        return;
    }
    switch (currentStep) {
    case 2:
        PreviousTest(0);
        break;
    case 3:
    case 5:
    case 7:
    case 9:
    case 11:
    case 13:
    case 15:
    case 28:
        PreviousTest(currentTest);
        break;
    case 17:
        PreviousTest(TestTxFc5);
        break;
    case 19:
        PreviousTest(TestAutoFrontEnd);
        break;
    case 26:
        PreviousTest(TestRssiCalVerify);
        break;
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 27:
        if (calPoint != 0) {
            currentTest = TuneSteps::TestOfStep(currentStep);
            calPoint = 0;
            tunePoint = currentStep <= 23 ? TunePointLow : TunePointMid;
        } else {
            PreviousTest(currentTest);
        }
        break;
    default:
        break; // steps 0 and 1: only the common part
    }
    tuneChannel.TxSelect = false;
    ShowTestStep();
    SendTuneDeck();
}

bool formTune::BackToSetUpStep()
{
    switch (currentStep) {
    case 4:
    case 6:
    case 8:
    case 10:
    case 12:
    case 14:
    case 16:
    case 18:
    case 29: {
        // Back to the set-up step of the same test.
        const bool low = currentStep == 10 || currentStep == 16 || currentStep == 18;
        --currentStep;
        currentTest = TuneSteps::TestOfStep(currentStep);
        calPoint = 0;
        tunePoint = low ? TunePointLow : TunePointMid;
        break;
    }
    default:
        return false;
    }
    tuneChannel.TxSelect = false;
    ShowTestStep();
    return true;
}

void formTune::buttonClose_Click()
{
    if (!DiscardHeldRun())
        return;
    CloseRun();
}

void formTune::CloseRun()
{
    if (otherUnitOnCable) {
        // The unit on the cable is not the one the run set up: it is sent nothing, not even
        // the reset that ends a run.
        otherUnitOnCable = false;
        parmsTaken = false;
        Unload();
        return;
    }
    SendStationReset();
    closeAfterReset = true;
}

bool formTune::Form_QueryUnload(UnloadMode unloadMode)
{
    // The program's quit while the unit this wizard keyed is away waits as its close does
    // (the station reset once the unit is back), and follows it.
    if (unloadMode == UnloadMode::MdiForm && KeyedUnitAway()) {
        const std::vector<ExpectedUnit> outOfReach = KeyedUnitsOutOfReach();
        if (!outOfReach.empty() && KeyedUnitsAtQuit::Agreed(outOfReach.front())) {
            // The operator agreed to quit leaving the unit keyed: the link remembers it.
            LeaveUnitAtQuit();
            closeAfterReset = false;
            return true;
        }
        quitWhenUnitBack = true;
        ShowWaitCaption(true);
        if (!closeAfterReset) {
            if (tuneState != TuneCheckingUnit && !ServiceRuns() && CommandRetryRule::Link().GetDSR()) {
                // On the cable and not read since the line event: it is read now, and the reset
                // that ends the run goes to it once it is found to be the unit keyed
                // (EndRunOfReturnedUnit).
                closeAfterReset = true;
                QTimer::singleShot(0, this, [this] {
                    if (loaded && closeAfterReset && !ServiceRuns() && tuneState != TuneResetSent)
                        CheckUnitOrRest();
                });
            } else {
                CloseRun();
            }
        }
        return !loaded;
    }
    if (unloadMode == UnloadMode::MdiForm && transmitterKeyed) {
        // The quit while the unit on the cable may be transmitting: the frame switches it off
        // and unloads once the unit has acknowledged the "TXOFF"; a unit that does not answer
        // is named by the quit's box.
        return CommandWindowFrame::Form_QueryUnload(unloadMode);
    }
    if (unloadMode != UnloadMode::ControlMenu)
        return true;
    buttonClose_Click();
    return false;
}

bool formTune::KeyedUnitAway()
{
    if (CommandWindowFrame::KeyedUnitAway())
        return true;
    return (transmitterKeyed || txOffBeforeClose) && (tuneState == TuneCheckingUnit || UnitCheckOwed());
}

bool formTune::KeyedUnitUntold() const
{
    return CommandWindowFrame::KeyedUnitUntold() || tuneState == TuneCheckingUnit;
}

void formTune::StayAtQuit()
{
    if (closeAfterReset) {
        quitWhenUnitBack = false;
        return;
    }
    CommandWindowFrame::StayAtQuit();
}

void formTune::KeyingLeftAtQuit()
{
    stepKeyingStands = false;
    pendingTxOn = false;
}

// ---- Start of a run ------------------------------------------------------------------------

void formTune::buttonStart_Click()
{
    // A run that waits for its unit or for its save is lost only in the operator's words.
    if (!DiscardHeldRun())
        return;
    if (OperatorReadWaits()) {
        // A step has its request out (or the word that ended one is open): the run it belongs
        // to keeps its values until the step has ended, and the new run starts then.
        startOwed = true;
        const Platform::OriginNote operatorsStart(Platform::Origin::OperatorAct);
        CommandWindowFrame::ReadCurrentParms(); // kept
        return;
    }
    StartRun();
}

void formTune::StartRun()
{
    startOwed = false;
    checkReadOwed = false;
    defaultsOwed = false;
    otherUnitOnCable = false;
    saveMissed = false;
    testDone.fill(false);
    // A new run works on the parameters it reads itself.
    parmsTaken = false;
    unitCheckOwed = false;
    saveOwed = false;
    saveCut = false;
    buttonOK->setFocus(Qt::OtherFocusReason);
    readingCount = 4;
    if (!ComGen::JobMayStart(*this))
        return;
    if (!CommandRetryRule::Link().GetDSR()) {
        Platform::MsgBox(CommandRetryRule::NoModemMessage, Platform::MsgButtons::OK);
        return;
    }
    if (!ProductionMode || !AskYesNo(StartQuestion)) {
        ReadCurrentParms();
        return;
    }
    if (!loaded)
        return;
    if (OperatorReadWaits()) {
        // The wizard's own poll got its request out behind the question (or the word that
        // ended a step is open): the parameter job waits for that step's end, as a read asked
        // meanwhile does, and starts then with the window's choices as they are then.
        defaultsOwed = true;
        const Platform::OriginNote operatorsYes(Platform::Origin::OperatorAct);
        CommandWindowFrame::ReadCurrentParms(); // kept
        DisableStepButtons();
        return;
    }
    ProgramDefaults();
}

void formTune::ProgramDefaults()
{
    // A new modem: program the defaults of the radio chosen in the window first.
    DisableStepButtons();
    const std::int32_t radioType = ComboData(comboRadioType);
    const std::int32_t radioRange = ComboData(comboRadioRange);
    const std::int32_t chanBW = ComboData(comboChanBandwidth);
    const bool sa7026 = optionSa7026Synth->isChecked();
    const bool hiBand = optionHiRxBand->isChecked();
    UserParms.Tune.RadioType = radioType;
    UserParms.Tune.RadioRange = radioRange;
    DidararIVSpecial::DefaultParmImage(UserParms, true);
    LoadDefaultTuneFiles(radioType, radioRange, chanBW);

    const std::int16_t shortId = Convert::CInt(textShortID->Value()).value_or(0);
    const std::int16_t maximum = GlobalX::SupportsWideShortId(UserParms.Identity) ? 1023 : 254;
    if (!GlobalX::ValidateShortId(shortId, maximum, true))
        return;
    UserParms.Identity.shortId = shortId;
    UserParms.Dev0.OriginAddress = shortId;
    UserParms.Tune.RadioType = radioType;
    UserParms.Tune.RadioRange = radioRange;
    UserParms.Tune.ChanBW = chanBW;
    UserParms.Tune.Sa7026Synth = sa7026;
    UserParms.Tune.HiBand = hiBand;
    UserParms.Tune.FrontAdj = TestRadSpecs.FrontEndDacAdj;
    UserParms.Tune.ModAdj = TestRadSpecs.ModDacAdj;
    UserParms.Tune.PwrAdj = TestRadSpecs.PowerDacAdj;
    UserParms.Tune.RxMod8 = TestRadSpecs.RxFc8Adj;
    UserParms.Tune.RxMod5 = TestRadSpecs.RxFc5Adj;
    UserParms.Tune.TxMod8 = TestRadSpecs.TxFc8Adj;
    UserParms.Tune.TxMod5 = TestRadSpecs.TxFc5Adj;
    UserParms.Tune.RssiCalAdj = TestRadSpecs.RssiCal;
    TransferParms = UserParms;
    tuneState = TuneProgrammingDefaults;
    if (!StartParmJob(ParmJob::WriteDefaults, this, 0)) { // a new unit, not read: any unit
        // Refused before anything was sent: the step is offered again.
        tuneState = TuneIdle;
        EnableStepButtons();
        SetIdle();
    }
}

std::int16_t formTune::HighBandDigit() const
{
    return ComboData(comboRadioType) == 0 && ComboData(comboRadioRange) == 0 &&
                   optionHiRxBand->isChecked()
               ? 1
               : 0;
}

void formTune::LoadDefaultTuneFiles(std::int32_t radioType, std::int32_t radioRange,
                                    std::int32_t chanBW)
{
    std::vector<std::string> candidates;
    std::int16_t hiBand = HighBandDigit();
    for (const std::string& folder :
         TuneCalc::DefaultFileFolders(AppState::TestFileName, programFolder, "TST"))
        candidates.push_back(
            DidararIVSpecial::TestDataFileName(folder, radioType, radioRange, chanBW, hiBand));
    const std::string testFile = TuneCalc::FirstExistingFile(candidates, AppState::TestFileName);
    if (DidararIVSpecial::LoadTransceiverFile(TestRadSpecs, testFile)) {
        AppState::TestFileName = testFile;
        MainWindowSeam::Current().DisplayFilenames();
    }

    hiBand = HighBandDigit();
    candidates.clear();
    for (const std::string& folder :
         TuneCalc::DefaultFileFolders(AppState::DataFileName, programFolder, "DAT"))
        candidates.push_back(
            DidararIVSpecial::TuneDataFileName(folder, radioType, radioRange, chanBW, hiBand));
    const std::string dataFile = TuneCalc::FirstExistingFile(candidates, AppState::DataFileName);
    if (DidararIVSpecial::LoadParmFile(UserParms, dataFile)) {
        AppState::DataFileName = dataFile;
        MainWindowSeam::Current().DisplayFilenames();
    }
}

// ---- Parameters and DAC values ---------------------------------------------------------------

void formTune::UpdateParms(bool& parmsWereFound, bool& typeMismatch)
{
    OwnReadEnded(parmsWereFound, typeMismatch);
    if (tuneState == TuneCheckingUnit) {
        UnitChecked(parmsWereFound);
        return;
    }
    if (!parmsWereFound || tuneState != TuneReadingParms) {
        SetIdle();
        return;
    }
    modemParms = TransferParms;
    if (!NoteParmsTaken()) {
        // Closed, or the unit gone, behind the question about the unit keyed: nothing is set
        // up from this read.
        if (loaded && tuneState == TuneReadingParms)
            SetIdle();
        return;
    }
    NoteUnitSeen();
    DidararIVSynthesizer::GetChannelRadioParms(tuneChannel, modemParms, 0);
    const DeviationPick pick = TuneSettings::PickDeviation(limits, modemParms.Tune.ChanBW);
    deviationLevel = pick.deviationLevel;
    deviationTolerance = pick.deviationTolerance;
    sigGenDevLevel = pick.sigGenDevLevel;

    const RadSpecs& source = ProductionMode ? TestRadSpecs : WorkingRadSpecs;
    powerCalPoints = source.PowerCalPoints;
    rssiCalPoints = source.RssiCalPoints;
    if (IsValidDeckType(tuneChannel.RadioType) && IsValidRange(tuneChannel.RadioRange)) {
        for (int point = 0; point < TunePointCount; ++point)
            if (const RadSpecsPoint* ref =
                    TunePoint(source, tuneChannel.RadioType, tuneChannel.RadioRange, point))
                refChannels[static_cast<std::size_t>(point)] = *ref;
    }
    // The DAC values editor shows, each time it comes to the front, what the wizard holds then.
    DacValueCopy::Fill(DacValueCopy::FromChannel(tuneChannel),
                       [wizard = QPointer<formTune>(this)]() -> std::optional<DacValuesRecord> {
                           if (wizard.isNull() || !wizard->loaded)
                               return std::nullopt;
                           return DacValueCopy::FromChannel(wizard->tuneChannel);
                       });

    TakeRadioSection(modemParms.Tune);
    GlobalX::SetupShortIdEntry(*textShortID, modemParms);
    textShortID->SetValue(modemParms.Identity.shortId);

    tuneState = TuneParmsTaken;
    if (IsActiveChild())
        Form_Activate();
}

void formTune::EndRunOfReturnedUnit(bool parmsWereFound)
{
    if (!parmsWereFound) {
        // Not answering yet: the wait goes on, and the next return or tick reads it again.
        tuneState = TuneDsrHigh;
        rule.StartUnitWait();
        return;
    }
    const ModemIdentity found = TransferParms.Identity;
    const std::uint32_t tuned = heldUnit.Serial();
    const ExpectedUnit keyed = heldUnit.Expected();
    const classComm& link = CommandRetryRule::Link();
    const LinkEventCounts readAt =
        GlobalWindow<formParmsGetCurrent>().ReadStartCounts().value_or(EventCountsOf(link));
    const ExpectedUnit::Verdict verdict = keyed.Check(found.serialNumber, EventCountsOf(link));
    unitCheckOwed = false;
    if (verdict == ExpectedUnit::Verdict::OtherSerial) {
        // This box says what the word about the unit keyed would.
        TakeKeyedUnitWord(keyed);
        const std::string text = General::OtherUnitText(found, tuned, true) +
                                 "\r\nIt was left as it is: the Modem keyed before may still be transmitting!";
        // Told once the read has ended (the service is still in its call back).
        QMetaObject::invokeMethod(
            this,
            [this, text, tuned] {
                Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::Critical,
                                 CommandRetryRule::ErrorTitle);
                if (!loaded || !closeAfterReset)
                    return;
                // The unit tuned is remembered by the link, and switched off when a read finds it.
                LeaveKeyedUnit(ExpectedUnit(tuned));
                transmitterKeyed = false;
                txOffBeforeClose = false;
                tuneState = TuneIdle;
                Unload();
            },
            Qt::QueuedConnection);
        tuneState = TuneIdle;
        return;
    }
    if (verdict == ExpectedUnit::Verdict::MayBeOther && (transmitterKeyed || txOffBeforeClose)) {
        // The serial numbers cannot tell: the reset below switches the unit on the cable off
        // whatever the answer; unless the operator says it is the unit keyed, that unit is
        // remembered for its own return (asked once the read has ended).
        const bool bothWithout = tuned == 0 && found.serialNumber == 0;
        const std::string question =
            General::SameUnitQuestion(found, tuned, bothWithout, keyed.GivenSerial()) + KeyedUnitOnCableTailNow();
        QMetaObject::invokeMethod(
            this,
            [this, question, keyed, readAt] {
                const bool isKeyed = General::AskSameUnit(question);
                // An answer given after the line changed was about a unit that may be gone.
                const bool sameReturn = EventCountsOf(CommandRetryRule::Link()) == readAt;
                if (!isKeyed || !sameReturn)
                    RememberUnitKeyed(keyed, sameReturn ? std::optional<LinkEventCounts>(readAt) : std::nullopt);
            },
            Qt::QueuedConnection);
    } else if (verdict == ExpectedUnit::Verdict::MayBeOther) {
        const std::string text = General::OtherUnitText(found, tuned, false) +
                                 "\r\nIts Transmitter is switched off: if it is another Modem, the Modem keyed "
                                 "before may still be transmitting!";
        QMetaObject::invokeMethod(
            this,
            [text] {
                Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::Critical,
                                 CommandRetryRule::ErrorTitle);
            },
            Qt::QueuedConnection);
    }
    tuneState = TuneIdle;
    pendingReset = false;
    SendStationReset();
}

void formTune::UnitChecked(bool parmsWereFound)
{
    if (closeAfterReset) {
        EndRunOfReturnedUnit(parmsWereFound);
        return;
    }
    if (!parmsWereFound) {
        // The unit did not answer: the set is kept and the check stays owed; the next step
        // the operator takes reads the unit again.
        ClearDeckRequests();
        SetIdle();
        EnableStepButtons();
        return;
    }
    const ModemIdentity found = TransferParms.Identity;
    const classComm& link = CommandRetryRule::Link();
    const LinkEventCounts now = EventCountsOf(link);
    unitCheckOwed = false;
    switch (heldUnit.Expected().Check(found.serialNumber, now)) {
    case ExpectedUnit::Verdict::Same:
        // The same unit: the run goes on with the set it holds (the read does not replace
        // what the run has tuned so far).
        NoteParmsTaken();
        NoteUnitSeen();
        if (saveCut || saveMissed) {
            // Offered once the read has ended (the service is still in its call back); the
            // run waits as it did for the read.
            QMetaObject::invokeMethod(this, [this] { OfferSaveAgain(); }, Qt::QueuedConnection);
            return;
        }
        GoOnWithSameUnit();
        return;
    case ExpectedUnit::Verdict::MayBeOther:
        // Asked once the read has ended; the run waits for the answer as it did for the read.
        QMetaObject::invokeMethod(this, [this, found, now] { AskSameUnit(found, now); }, Qt::QueuedConnection);
        return;
    case ExpectedUnit::Verdict::OtherSerial:
        break;
    }
    // Another unit: the run's set is not this unit's. It is kept for the unit tuned.
    const std::uint32_t tuned = heldUnit.Serial();
    AwaitOwnUnit();
    std::string text = General::OtherUnitText(found, tuned, true) +
                       "\r\nIts Tuning is kept for that Modem: connect it again and press OK, or press "
                       "Start to discard it and tune this Modem.";
    // The box says what the word about the unit keyed would.
    if (TakeWaitingKeyedUnitWord(heldUnit.Expected()))
        text += KeyedTunedUnitAwayTail;
    Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::Critical, CommandRetryRule::ErrorTitle);
}

void formTune::AskSameUnit(ModemIdentity found, LinkEventCounts atCheck)
{
    if (!loaded || tuneState != TuneCheckingUnit)
        return;
    const std::uint32_t tuned = heldUnit.Serial();
    const bool eventSince = heldUnit.Expected().EventSince(atCheck);
    // No (the default) keeps the run for the unit tuned and sends nothing to this one. The
    // operator who was asked at this read whether the unit is the one the run keyed (the
    // unit tuned) is not asked again.
    std::optional<bool> said = AnswerAboutUnitLetGo(atCheck);
    if (!said) {
        std::string question = General::SameUnitQuestion(found, tuned, eventSince, heldUnit.Expected().GivenSerial());
        if (transmitterKeyed || txOffBeforeClose) {
            // The unit on the cable may be the one the run keyed: it is switched off before
            // the question, whatever the answer.
            SwitchOffUnitReadFirst(atCheck);
            question += KeyedTunedUnitTail;
        }
        said = General::AskSameUnit(question);
    }
    const bool same = *said;
    // The answer is the one about the unit the run keyed too: its read asks nothing more.
    NoteKeyedUnitAnswer(atCheck, same);
    if (!loaded || tuneState != TuneCheckingUnit)
        return;
    if (EventCountsOf(CommandRetryRule::Link()) != atCheck) {
        // The line changed behind the question: the answer was about a unit that may be gone.
        unitCheckOwed = true;
        CheckUnitOrRest();
        return;
    }
    if (!same) {
        AwaitOwnUnit(atCheck);
        return;
    }
    TakeCheckedUnit(found.serialNumber);
}

void formTune::TakeCheckedUnit(std::uint32_t foundSerial)
{
    NoteParmsTaken();
    NoteUnitSeen();
    // The operator's word that this is the unit tuned holds for the unit as it is on the
    // cable now: a save that follows writes into it without asking again.
    if (heldUnit.Serial() != foundSerial)
        heldUnit.Take(CommandRetryRule::Link(), foundSerial);
    if (saveCut || saveMissed) {
        OfferSaveAgain();
        return;
    }
    GoOnWithSameUnit();
}

void formTune::AwaitOwnUnit(std::optional<LinkEventCounts> settledAt)
{
    otherUnitOnCable = true;
    stepKeyingStands = false;
    unitCheckOwed = false;
    // Whatever was keyed is on the unit that went away: switched off when a read finds it.
    LetGoOfKeyedUnit(settledAt);
    ClearDeckRequests();
    pendingReset = false;
    SetIdle();
    // OK looks at the unit on the cable again; nothing else of the run is sent to it.
    DisableStepButtons();
    buttonOK->setEnabled(true);
    ModemIdentity held;
    held.serialNumber = heldUnit.Serial();
    SetText(labelTestDirections, "Waiting for the Modem tuned (Serial Number " + General::SerialNumberText(held) +
                                     "): connect it and press OK, or press Start to discard its Tuning.");
}

bool formTune::RunHeldUnsaved() const
{
    return otherUnitOnCable || saveMissed || saveCut || saveOwed;
}

bool formTune::DiscardHeldRun()
{
    if (!RunHeldUnsaved())
        return true;
    ModemIdentity held;
    held.serialNumber = heldUnit.Serial();
    return Platform::MsgBox("The Tuning of the Modem with Serial Number " + General::SerialNumberText(held) +
                                " has not been Saved into it.\r\nDo you want to discard it? It is lost then.",
                            Platform::MsgButtons::YesNo, Platform::MsgIcon::Exclamation, "Discard Tuning?",
                            2) == Platform::MsgResult::Yes;
}

void formTune::GoOnWithSameUnit()
{
    otherUnitOnCable = false;
    // The step buttons come back as they were when the unit went away: a step of the run is
    // taken with them.
    ShowTestStep();
    EnableStepButtons();
    if (saveOwed) {
        saveOwed = false;
        LeaveTestsForResults();
    } else if (currentStep == TuneStepStart) {
        SetIdle();
    } else {
        tuneState = TuneParmsTaken;
        if (IsActiveChild())
            Form_Activate();
    }
}

void formTune::OfferSaveAgain()
{
    if (!loaded || tuneState != TuneCheckingUnit)
        return;
    const bool cut = std::exchange(saveCut, false);
    const bool missed = std::exchange(saveMissed, false);
    if (!cut && !missed) {
        GoOnWithSameUnit();
        return;
    }
    saveOwed = false;
    otherUnitOnCable = false;
    if (AskYesNo(cut ? "The Modem was Disconnected while the Tuned Parameters were Saved.\r\n"
                       "Do you want to Save them again?"
                     : "The Tuned Parameters were not Saved into this Modem.\r\n"
                       "Do you want to Save them now?")) {
        ShowTestStep();
        EnableStepButtons();
        StartTunedSave();
        return;
    }
    GoOnWithSameUnit();
}

void formTune::UpdateDacValues(const DacValuesEntries& entries)
{
    DacValueCopy::ToChannel(tuneChannel, entries);
    const auto any = [](const std::array<std::optional<std::int16_t>, 3>& points) {
        return std::any_of(points.begin(), points.end(), [](const auto& entry) { return entry.has_value(); });
    };
    // A test whose values the operator entered is done; a value he left alone is not taken as
    // a result (it may be the unit's, or a step of a test under way).
    const std::pair<int, bool> entered[] = {
        {TestFrontEnd, any(entries.Front)},         {TestModBalance, any(entries.Mod)},
        {TestPowerOut, any(entries.Pwr)},           {TestTxFc8, any(entries.TxFC8)},
        {TestTxFc5, any(entries.TxFC5)},            {TestRxFc8, any(entries.RxFC8)},
        {TestRxFc5, any(entries.RxFC5)},            {TestRxGain, entries.GainAdj.has_value()},
        {TestDeviation, entries.DevAdj.has_value()}, {TestFreqWarp, entries.FreqWarpAdj.has_value()},
    };
    for (const auto& [test, done] : entered) {
        if (done)
            testDone[static_cast<std::size_t>(test)] = true;
    }
}

// ---- Moving between tests ------------------------------------------------------------------

std::int32_t formTune::StartTest(std::int32_t test)
{
    const TuneSteps::TestStart start = TuneSteps::StartOfTest(test);
    currentStep = start.firstStep;
    tunePoint = start.tunePoint;
    calPoint = 0;
    readingCount = 4;
    tuneChannel.TxSelect = false;
    return test >= 0 && test < TuneTestCount ? test : TestNone;
}

void formTune::ShowFirstGroupStep()
{
    std::int32_t first = TestNone;
    for (std::int32_t test = 0; test < TuneTestCount; ++test) {
        if (TestEligible(test)) {
            first = test;
            break;
        }
    }
    if (first == TestNone) {
        currentStep = TuneStepStart;
        SetIdle();
    } else {
        currentStep = TuneSteps::SectionStepOfTest(first);
    }
    ShowTestStep();
}

void formTune::NextTest(std::int32_t from)
{
    const std::int32_t prev = currentTest;
    std::int32_t index = from > TestPowerCalVerify ? from : TestNone;
    for (std::int32_t test = std::max<std::int32_t>(from, 0); test < TuneTestCount; ++test) {
        if (TestEligible(test)) {
            index = test;
            break;
        }
    }
    currentTest = StartTest(index);
    if (prev < TestAutoFrontEnd && currentTest >= TestAutoFrontEnd && currentTest <= TestRssiCal) {
        currentStep = TuneStepRxSection;
    } else if (prev < TestRssiCalVerify &&
               (currentTest == TestRssiCalVerify || currentTest == TestPowerCalVerify)) {
        currentStep = TuneStepVerifySection;
    } else if (currentTest >= TestNone) {
        currentStep = TuneStepStart;
        currentTest = TestNone;
    }
    ShowTestStep();

    if (currentTest >= TestRssiCalVerify && prev < TestRssiCalVerify) {
        // Leaving the transmitter and receiver tests: transmitter off, then the results.
        LeaveTestsForResults();
    } else if (ProductionMode && currentTest == TestNone && currentStep == TuneStepStart &&
               prev < TestNone) {
        tuneState = TuneIdle;
        SendStationReset();
        closeAfterReset = false;
    }
}

void formTune::PreviousTest(std::int32_t from)
{
    const std::int32_t prev = currentTest;
    bool found = false;
    std::int32_t index = 0;
    if (from != 0) {
        index = from;
        for (std::int32_t test = std::min<std::int32_t>(from - 1, TuneTestCount - 1); test >= 0; --test) {
            if (TestEligible(test)) {
                index = test;
                found = true;
                break;
            }
        }
    }
    currentTest = StartTest(index);
    if (prev >= TestRssiCalVerify && (currentTest < TestRssiCalVerify || !found))
        currentStep = TuneStepVerifySection;
    else if (prev >= TestAutoFrontEnd && (currentTest < TestAutoFrontEnd || !found))
        currentStep = TuneStepRxSection;
    else if (!found)
        currentStep = TuneStepTxSection;
    ShowTestStep();
}

// ---- Results -------------------------------------------------------------------------------

void formTune::FinishTuning()
{
    if (otherUnitOnCable) {
        // The unit on the cable is not the one tuned: the save follows once that unit is found.
        saveOwed = true;
        return;
    }
    // Never a set that was not read from this modem in this run: after a device change the
    // unit is read again first, and the save follows when it is the same one.
    if (UnitCheckOwed()) {
        saveOwed = true;
        CheckUnitOrRest();
        return;
    }
    if (!ParmsTakenOrRefuse())
        return;
    if (!AskYesNo("Tuning Complete!  Do you want to Save the Parameters?"))
        return;
    TuneCalc::WriteTunedValues(modemParms, tuneChannel, testDone);
    if (testDone[TestRssiCal])
        modemParms.Tune.RssiCalAdj = 0;
    if (testDone[TestPowerCal])
        modemParms.Tune.PwrCalAdj = 200;

    if (testDone[TestRssiCal] ||
        (EngineerMode && AskYesNo("Do you want to Save the Default RSSI Cal Tables?"))) {
        Tables::BuildRssiTable(modemParms.Table, rssiCalPoints);
        modemParms.Tune.RssiCalAdj = 0;
        if (ProductionMode) {
            const auto& comp = TestRadSpecs.RssiTempComp.RssiTempTable;
            for (int rssiBin = 0; rssiBin < 16; ++rssiBin)
                for (int tempBin = 0; tempBin < 16; ++tempBin)
                    modemParms.Table.RssiTempTable[static_cast<std::size_t>(RssiTempCell(rssiBin, tempBin))] =
                        comp[static_cast<std::size_t>(rssiBin)][static_cast<std::size_t>(tempBin)];
        }
    }
    if (testDone[TestPowerCal] ||
        (EngineerMode && AskYesNo("Do you want to Save the Default Power Cal Table?"))) {
        Diagnostics::BuildLevelCurve(modemParms.Table, powerCalPoints);
        modemParms.Tune.PwrCalAdj = 200;
    }
    StartTunedSave();
}

void formTune::StartTunedSave()
{
    TransferParms = modemParms;
    tuneState = TuneProgrammingTuned;
    // The unit was read after every line event before the save; a unit without a serial
    // number that goes away during the save's job cannot be told from another: the job asks
    // the operator then.
    if (!StartParmJob(ParmJob::WriteTuneTables, this, heldUnit.Expected())) {
        // Refused before anything was sent: the run keeps its set, and OK offers the save
        // again, as after a job that ended unfinished.
        saveMissed = true;
        EnableStepButtons();
        SetIdle();
    }
}

void formTune::ProgrammingComplete(bool& programCompleted)
{
    if (!programCompleted && tuneState == TuneProgrammingTuned && ParmWindows::ParmJobLostUnit()) {
        // The save was cut by the unit going away: the run keeps its tuned set and rests until
        // its unit is back; the unit is read then, and the save offered again when it is the
        // same one.
        saveCut = true;
        unitCheckOwed = true;
        RestUntilUnitBack();
        return;
    }
    if (!programCompleted && tuneState == TuneProgrammingTuned) {
        // Nothing of the run was written: its set stays, bound to the unit tuned.
        saveMissed = true;
        if (ParmWindows::ParmJobDeclined() || ParmWindows::ParmJobFoundOtherUnit()) {
            // The unit on the cable is another one (or the operator said it may be): the run
            // waits for its own unit, and its save is offered again when that unit is found.
            AwaitOwnUnit();
            return;
        }
        // The job ended unfinished on the unit tuned (Cancel, no answer): OK offers the save
        // again.
        EnableStepButtons();
        SetIdle();
        return;
    }
    if (programCompleted && tuneState == TuneProgrammingDefaults) {
        tuneState = TuneDefaultsProgrammed;
        return;
    }
    if (programCompleted && tuneState == TuneProgrammingTuned) {
        tuneState = TuneIdle; // the job is over
        // The job wrote the run's set into the unit and saw it restart: that unit is the run's.
        unitSeenCounts = EventCountsOf(CommandRetryRule::Link());
        if (currentStep == TuneStepStart) {
            // The run ended with the receiver tests: no step to set up, the wizard is free.
            SetIdle();
            EnableStepButtons();
        } else if (IsActiveChild()) {
            Form_Activate();
        }
        return;
    }
    EnableStepButtons();
    SetIdle();
}

void formTune::ShowAdjustValue()
{
    if (const std::optional<std::int16_t> value = TuneCalc::AdjustValue(tuneChannel, adjustKind))
        SetText(labelCurrentAdjValue, std::to_string(*value));
}

void formTune::ShowRemoteStatus(const RemoteStatus& status)
{
    std::optional<std::string> field;
    switch (diagCode) {
    case 0: field = Diagnostics::FormatWatts(status.FwdPower); break;
    case 1: field = Diagnostics::FormatWatts(status.RevPower); break;
    case 2: field = Convert::FormatNumber(status.Rssi, "0 dBm"); break;
    case 3: field = Convert::FormatNumber(status.RemoteRssi, "0 dBm"); break;
    case 4: field = Convert::FormatNumber(status.Temperature, "0 C"); break;
    case 5: field = Diagnostics::FormatVoltsB(status.SupplyVolts); break;
    case 6: field = Diagnostics::FormatVolts(status.PeakVolts); break;
    case 7: field = Diagnostics::FormatVolts(status.Ext1Volts); break;
    case 8: field = Diagnostics::FormatVolts(status.Ext2Volts); break;
    default: break;
    }
    if (field)
        SetText(labelCurrentDiagValue, *field);
    SetText(labelTemperature, Convert::FormatNumber(status.Temperature, "0 C"));
    SetText(labelBatteryVoltage, Diagnostics::FormatVoltsB(status.SupplyVolts));
}
