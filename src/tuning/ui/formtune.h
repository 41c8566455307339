// "Tune Radio": the production tuning wizard. It takes the radio deck of the modem on the
// Primary link through up to thirty steps in sixteen selectable tests: it reads the modem's
// parameters, puts the deck into test mode ("DEV00SET " pairs, "ONTP"), keeps the deck set for
// the step shown ("TXOFF", "TJDECK00SET 00:" and "01:" blocks, "TXON <mode>"), turns the
// adjustment a step names with PgUp/PgDn ("DECK00SET" blocks and an adjust word), polls the
// step's reading, takes the automatic power and RSSI calibration readings, programs the tuned
// parameter set through the parameter job dialog and ends a run with a station reset.
//
// Built on the command window frame; tuneState is the frame's stepState. The texts of the
// steps come from tuning/tunesteps.h, the arithmetic from tuning/tunecalc.h, the levels and
// tolerances from "tune.ini" (tuning/tunelimits.h). One global instance, a modeless child of
// the main window ("&Production Test" menu, "Tune &Radio").
#pragma once

#include "diagnostics/diagrecords.h"
#include "paramui/parmservices.h"
#include "radio/radiotune.h"
#include "radio/radspecs.h"
#include "tuning/dacvalues.h"
#include "tuning/tunelimits.h"
#include "tuning/tunesteps.h"
#include "tuning/tunetypes.h"
#include "tuning/ui/commandwindowframe.h"

#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TextNum;

class formTune final : public CommandWindowFrame, public ProgCompleteSubscriber {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Tune Test Window";
    // Added to the box about another unit found in place of the unit tuned, when the run had
    // keyed that unit.
    static constexpr const char* KeyedTunedUnitAwayTail =
        "\r\nThe Modem keyed before was not switched off: it may still be transmitting!";
    // Added to the question whether the unit read again is the unit tuned when the run keyed
    // that unit's transmitter.
    static constexpr const char* KeyedTunedUnitTail =
        "\r\nThe Tuning keyed the Transmitter of the Modem tuned. The Transmitter of the Modem on the cable has "
        "been switched off, whatever the answer.\r\nYes: it is the Modem tuned, and the Tuning goes on with it "
        "(its Transmitter is keyed again only when you press OK at its step).\r\nNo: it is another Modem, which is "
        "sent nothing more; the Tuning is kept for the Modem tuned, which may still be transmitting: its "
        "Transmitter is switched off when it is back.";

    // tuneState values (see the run's step machine).
    enum TuneState : std::int32_t {
        TuneIdle = 0,
        TuneProgrammingDefaults = 1,
        TuneDefaultsProgrammed = 2,
        TuneReadingParms = 3,
        TuneParmsTaken = 4,
        TuneTestParms = 5,
        TuneOntp = 6,
        TuneTxOff = 7,
        TuneDeckBlock0 = 8,
        TuneDeckBlock1 = 9,
        TuneAdjustBlock0 = 10,
        TuneAdjustBlock1 = 11,
        TuneAdjustWord = 12,
        TuneTxOffOnly = 13,
        TuneTxOn = 14,
        TuneTxOnPower = 15,
        TuneReadFwdPower = 16,
        TuneReadRawFwdPower = 17,
        TuneReadRssi = 18,
        TuneReadRawRssi = 19,
        TuneReadDiag = 21,
        TuneCalRssi = 22,
        TuneCalPower = 23,
        TuneDsrLow = 24,
        TuneLeaveTx = 25,
        TuneProgrammingTuned = 26,
        TuneDsrHigh = 27,
        TuneResetSent = 28,
        TuneResetRestart = 29,
        TuneResetEnq = 30,
        // The unit on the cable is read again after the link's device changed: the run goes
        // on when it is the unit the run's set was read from.
        TuneCheckingUnit = 31,
    };

    formTune();
    ~formTune() override;

    // ---- Controls -------------------------------------------------------------------------
    QComboBox* comboRadioType = nullptr;
    QComboBox* comboRadioRange = nullptr;
    QComboBox* comboChanBandwidth = nullptr;
    TextNum* textShortID = nullptr;
    QComboBox* comboRxOffset = nullptr;
    QComboBox* comboTxOffset = nullptr;
    QWidget* pictureSa702xSynth = nullptr;
    QRadioButton* optionSa7025Synth = nullptr;
    QRadioButton* optionSa7026Synth = nullptr;
    QWidget* pictureRxHighLow = nullptr;
    QRadioButton* optionLoRxBand = nullptr;
    QRadioButton* optionHiRxBand = nullptr;
    QGroupBox* frameTxTuneTests = nullptr;
    QGroupBox* frameRxTuneTests = nullptr;
    QGroupBox* frameVerifyTuneTests = nullptr;
    std::array<QCheckBox*, TuneTestCount> checkTests{};
    QPushButton* buttonStart = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonNext = nullptr;
    QPushButton* buttonPrevious = nullptr;
    QPushButton* buttonClose = nullptr;
    QLabel* labelTestTitle = nullptr;
    QLabel* labelTestDirections = nullptr;
    QLabel* labelTestDescription = nullptr;
    QLabel* labelTestState = nullptr;
    QLabel* labelTestIndex = nullptr;
    QGroupBox* frameDiags = nullptr;
    QLabel* labelCurrentAdj = nullptr;
    QLabel* labelCurrentAdjValue = nullptr;
    QLabel* labelCurrentDiag = nullptr;
    QLabel* labelCurrentDiagValue = nullptr;
    std::array<QLabel*, 2> labelDiagnostics{};
    QLabel* labelTemperature = nullptr;
    QLabel* labelBatteryVoltage = nullptr;

    // ---- Window members (kept for the whole run) -------------------------------------------
    std::int16_t rxOffsetIndex = 0;
    std::int16_t txOffsetIndex = 0;
    std::int32_t rxOffset = 0; // Hz
    std::int32_t txOffset = 0; // Hz
    std::array<std::int16_t, TuneTestCount> testChecked{};
    bool diagPolling = true;
    TuneLimits limits;
    float deviationLevel = 0.0f;
    std::int16_t deviationTolerance = 0;
    float sigGenDevLevel = 0.0f;
    // Where "tune.ini" and the default tuning files are looked for (the program's folder).
    std::string programFolder;

    // ---- The run -------------------------------------------------------------------------
    std::int32_t& tuneState = stepState;
    std::int16_t resetWaitLimit = 0;
    std::int32_t currentStep = TuneStepStart;
    std::int32_t currentTest = TestNone;
    TuneTestFlags testDone{};
    std::int16_t txOnMode = TxModeOff;
    std::int16_t adjustKind = AdjustNone;
    std::int16_t diagCode = DiagNone;
    ParmList testParmList;
    std::int16_t testParmUpper = -1;
    std::int16_t testParmIndex = 0;
    ChannelRadioParms tuneChannel;
    std::array<RadSpecsPoint, 3> refChannels{};
    std::int16_t tunePoint = TunePointHigh;
    PowerCalPoints powerCalPoints;
    RssiCalPoints rssiCalPoints;
    std::int16_t calPoint = 0;
    std::int16_t readingCount = 4;
    std::array<std::int16_t, 4> readings{};
    RemoteStatus remoteStatus;
    std::string deckFollowUpCmd;
    bool deckFollowUpBlock = false;
    bool pendingReset = false;
    bool pendingTuneDeck = false;
    bool pendingDeck = false;
    bool pendingTxOn = false;
    bool pendingTxOff = false;
    bool closeAfterReset = false;
    // A line event (DSR fell, the link's device was lost or changed) came since the run's set
    // was read: the unit there is read again before anything more is sent to it or saved into
    // it, and no step is taken meanwhile.
    bool unitCheckOwed = false;
    // The link's counts of line events when the unit on the cable was last known to be the
    // run's (its read started, or the run's save went through into it).
    LinkEventCounts unitSeenCounts;
    // The run rests since DSR fell: DSR's rise is awaited (the line may still read high while
    // the fall is being told).
    bool awayByDsr = false;
    // The unit went away while the transmitter was being turned off for the save: the save
    // follows once the unit is back.
    bool saveOwed = false;
    // The save's parameter job stopped because the unit went away while it wrote: what the
    // unit holds is not known, and the save (of the set the run tuned, kept as it was) is
    // offered again once the same unit is back.
    bool saveCut = false;
    // Start was pressed while a step was under way: the run starts when that step has ended
    // (the run's values stay as the step needs them until then).
    bool startOwed = false;
    // The check read of the unit on the cable (TuneCheckingUnit) was asked while a step was
    // under way or under the word that ended one: it is kept, and runs as that check (not as
    // a plain read, which would start the run over) once the step has ended.
    bool checkReadOwed = false;
    // Production mode: the operator said Yes to programming the defaults while a step of the
    // wizard's own (its diagnostics poll, behind the question) had its request out: the
    // parameter job starts once that step has ended, never over it.
    bool defaultsOwed = false;
    // The save asked for did not write the run's set (the unit on the cable was another one,
    // or the operator said so, or the job ended unfinished): the set is kept, bound to the
    // unit tuned, and its save is offered again once that unit is found.
    bool saveMissed = false;
    // The unit on the cable is not the unit the run tuned (another serial number, or the
    // operator's No to "Same Modem?"): nothing is sent to it (its set is not taken from that
    // unit: parmsTaken stays false), the run keeps its set and waits
    // for its own unit (read again after the next line event, or at OK), until the operator
    // discards the run (Start or Close, each asking first).
    bool otherUnitOnCable = false;
    // The transmit step shown was keyed at the operator's key (a step taken with OK, Next
    // Test, Prev Test or Start) and nothing has ended that keying since: the unit went away,
    // changed or restarted, another window switched its transmitter off, or the run went to
    // its save. A tuning of the deck keys the unit in the step's mode only while it stands;
    // a transmit step whose keying has ended goes back to its set-up step (as Prev Test
    // does), where the operator's OK keys the unit again.
    bool stepKeyingStands = false;

    // ---- Settings --------------------------------------------------------------------------
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;
    std::string TuneIniFile() const;

    // ---- Window events -------------------------------------------------------------------
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_QueryUnload(UnloadMode unloadMode) override;
    // The operator stayed at the program's quit: a close of the wizard's under way (its reset
    // once the unit is back) goes on, with no quit after it; otherwise the wizard stays as it
    // is with its run (CommandWindowFrame::StayAtQuit).
    void StayAtQuit() override;
    // The wizard let go of the unit its step keyed at the quit's stay: the step's keying has
    // ended, and only the operator's step keys the unit again.
    void KeyingLeftAtQuit() override;
    bool Form_Unload() override;
    // The run's writing jobs: test mode and the deck settings of a step (the operator's or the
    // run's own), from their first command to the last acknowledgement, and the station reset
    // that ends the run, from its command to the unit's restart.
    std::string UnitWriteJob() const override;
    void Form_KeyDown(int& keyCode, int shift) override;

    // ---- Controls' events ----------------------------------------------------------------
    void comboRadioType_Click();
    void comboRadioRange_Click();
    void comboRxOffset_Click();
    void comboTxOffset_Click();
    void optionSa7025Synth_Click();
    void optionSa7026Synth_Click();
    void textShortID_DragDrop(QWidget* source);
    void buttonStart_Click();
    void buttonOK_Click();
    void buttonNext_Click();
    void buttonPrevious_Click();
    void buttonClose_Click();

    // ---- Link and service call-backs -----------------------------------------------------
    void RxQspData(std::int16_t rxQspIndex) override;
    void RxDsrChange(bool& dsrFlag) override;
    // The device behind the link went away (the run rests) or is there again, maybe on
    // another unit: the wizard keeps its set and reads the unit there before it goes on.
    void LinkDeviceChanged(bool present) override;
    // Another window switched off the transmitter this wizard keyed (or the unit restarted):
    // the step's keying has ended (stepKeyingStands).
    void LinkTransmitterOff(std::uint64_t commandOrder) override;
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;
    void ProgrammingComplete(bool& programCompleted) override;
    bool SubscriberLoaded() const override { return loaded; }
    void SubscriberTakeFocus() override { SetFocusToWindow(); }
    // The read or the save the wizard started goes on while the wizard is in front, too (a
    // read it starts by itself when its unit is back may come up behind it).
    // A close that waits for its unit reads it at its return whatever window is in front.
    bool SubscriberIsActiveChild() const override { return loaded && (IsActiveChild() || closeAfterReset); }
    // The DAC values editor hands over what the operator entered in it: those values go into
    // tuneChannel, and the tests they belong to are marked done, so that the save writes them;
    // every other value and test stays as the wizard holds it.
    void UpdateDacValues(const DacValuesEntries& entries);

    // ---- Procedures (private in spirit; tests call them like the handlers) ---------------
    void ShowTestStep();
    void ShowAdjustValue();
    void ShowRemoteStatus(const RemoteStatus& status);
    void ShowFirstGroupStep();
    void NextTest(std::int32_t from);
    void PreviousTest(std::int32_t from);
    std::int32_t StartTest(std::int32_t test);
    void FinishTuning();
    void SendTestParms();
    void SendTuneDeck();
    void SendDeck(const std::string& cmdAfter, bool firstBlock);
    void SendTxOn(std::int16_t mode);
    void SendTxOff();
    // The station reset that ends a run waits for another window's writing job on the unit to
    // end, and then goes out.
    void SendStationReset();
    void ReadCurrentParms() override;
    // Start pressed while a step had its request out or under the word that ended one: the
    // new run begins once that step has ended.
    void RunReadOwed() override;
    // What Start does once the operator has let a held run go: a new run from a read.
    void StartRun();
    // Production mode's Yes to the start question: the defaults of the radio chosen in the
    // window are programmed into the unit (TuneProgrammingDefaults).
    void ProgramDefaults();
    void EnableStepButtons();
    void DisableStepButtons();
    std::string SigGenFreqText(const ChannelRadioParms& channel, std::int32_t freq) const;
    // Whether a test's check box is ticked and enabled.
    bool TestEligible(std::int32_t test) const;

private:
    // Frame hooks.
    // The unit the run keyed is away also while the unit on the cable has not been told from
    // it since a line event: not read since (UnitCheckOwed), or being read (TuneCheckingUnit).
    bool KeyedUnitAway() override;
    // The check read of the unit on the cable after a line event (its deck table too) and the
    // question whether it is the unit tuned: the unit keyed is out of the quit's reach.
    bool KeyedUnitUntold() const override;
    void RunPendingRequests() override;
    void ResponseTimeout() override;
    void DiagnosticsTick() override;

    void BuildControls();
    TuneStepInputs StepInputs() const;
    void BuildTuneChannel();
    bool SendPermitted(bool& pendingFlag);
    void SendStateCommand(std::int32_t state);
    void SendTestPair();
    void ResetExchangeEnded();
    // A parameter job or read of the wizard's runs: its call back carries the run on.
    bool ServiceRuns() const;
    // Whether the unit on the cable must be read again before the run goes on (a line event
    // came since the unit was last known to be the run's, or an earlier check is still owed).
    bool UnitCheckOwed();
    // The unit read is known to be the run's from the start of that read on.
    void NoteUnitSeen();
    // A step of the run may not be taken now: the unit on the cable is not the run's, or it
    // is away, being read, or not read since a line event.
    bool StepsRefused();
    // Reads the unit on the cable again when the wizard is in front and DSR is up; otherwise
    // rests until its next activation or the unit's return.
    void CheckUnitOrRest();
    // The run rests until its unit is back: steps are refused; the link tells the return of a
    // lost device (LinkDeviceChanged) as it tells DSR rising, and an activation looks too.
    void RestUntilUnitBack();
    void ReadUnitAgain();
    // The close waits for the unit (closeAfterReset) and the link says it is back (DSR rose,
    // or the device returned): the unit is read now, whatever window is in front, and the
    // reset that ends the run goes out once it is found to be the run's unit.
    void ReadUnitForClose();
    // The unit read for the close: reset when it is (or may be) the run's unit; another
    // serial number is sent nothing and the wizard closes, the operator told.
    void EndRunOfReturnedUnit(bool parmsWereFound);
    // The parameter job that saves the set the run tuned (modemParms) into the unit.
    void StartTunedSave();
    // The unit read again is the one tuned: the run goes on at its step, with its buttons.
    void GoOnWithSameUnit();
    // The unit tuned is found again after its save was cut or missed: the save is offered
    // again (No: the run goes on without it).
    void OfferSaveAgain();
    // The unit read again is the run's unit (same serial, or the operator said so): the held
    // unit is the one on the cable now, and the run goes on (or its save is offered).
    void TakeCheckedUnit(std::uint32_t foundSerial);
    // The serial numbers cannot tell the unit read again from the unit tuned: asked once. When
    // the run keyed the unit tuned, the unit on the cable is switched off before the question,
    // whatever the answer.
    void AskSameUnit(ModemIdentity found, LinkEventCounts atCheck);
    // The unit on the cable is not the run's: the run keeps its set and waits for its unit.
    // A transmitter the run keyed is on the run's unit: the link remembers that unit and the
    // read that finds it again switches it off (`settledAt`: the counts of the return the
    // operator said is not the run's unit).
    void AwaitOwnUnit(std::optional<LinkEventCounts> settledAt = std::nullopt);
    // A run whose set waits for its unit or for its save: Start and Close would lose it.
    bool RunHeldUnsaved() const;
    // Asks the operator before a held run is lost; true when there is none, or the operator
    // discards it (the default keeps it).
    bool DiscardHeldRun();
    // The close: the station reset that ends the run, then the unload.
    void CloseRun();
    // The unit read again: the run goes on with it when it is the same one, else the set is
    // forgotten and the operator told which unit was found.
    void UnitChecked(bool parmsWereFound);
    // The unit is back after DSR returned: the run goes on (or the check of the unit first).
    void ResumeRun();
    // The transmitter off, then the results are saved (state 25).
    void LeaveTestsForResults();
    // A transmit step back to its set-up step, the transmitter off (Prev Test's move); false
    // in any other step.
    bool BackToSetUpStep();
    void ClearDeckRequests();
    void ReadingReply(const QspRxEntry& entry);
    void CalibrationReply(const QspRxEntry& entry);
    void LoadDefaultTuneFiles(std::int32_t radioType, std::int32_t radioRange, std::int32_t chanBW);
    std::int16_t HighBandDigit() const;
    void TakeRadioSection(const RadioTuneParms& tune);
    void ApplyDeckTypeRule();
    void ApplySynthesizerRule();
    void ApplyRxBandRule();
    void ApplyDrawnEmphasis(const TuneStepView& view);
    std::int32_t ComboData(const QComboBox* combo) const;
    static void SelectByData(QComboBox* combo, std::int32_t value, bool lastWhenMissing);
};
