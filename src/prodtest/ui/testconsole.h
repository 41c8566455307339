// What the engineering and production test consoles share: the console's state record, the
// step sequencer (testState, reply dispatch, time-outs and resends, deferred requests and
// their replay), the command routines that turn the window's settings into modem commands,
// the diagnostics poll and its readings, the hot-key adjustments and the DDE command
// interpreter with its answers.
//
// A console puts the radio deck of the modem on the Primary link into test mode ("DEV00SET "
// pairs, "ONTP"), applies its test frequencies ("TXOFF", the two "TJDECK00SET" blocks), keys
// the transmitter ("TXON " and the mode, "GETRawFWPOWER"), trims DAC settings ("DECK00SET"
// block and the adjust word) and ends the test with a station reset, after which it unloads.
// One command is outstanding at a time; a request made meanwhile waits in a pending flag and
// runs when the step ends (RunPendingCommand).
//
// Built on the command window frame (tuning/ui/commandwindowframe.h): stepState and
// parmsRequested of the frame are testState and parmsRead here.
#pragma once

#include "diagnostics/diagrecords.h"
#include "diagnostics/levelmeter.h"
#include "platform/dde.h"
#include "prodtest/adjustments.h"
#include "prodtest/consolestate.h"
#include "prodtest/ddecommand.h"
#include "radio/listcontrol.h"
#include "radio/radiotune.h"
#include "tuning/ui/commandwindowframe.h"

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Panel3D;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTimer;
class TextNum;

class TestConsoleWindow : public CommandWindowFrame, protected Platform::Dde::TopicHandler {
    Q_OBJECT

public:
    ~TestConsoleWindow() override;

    // The console's own item that a DDE partner links to for the answers.
    static constexpr const char* AnswerItem = "labelDdeSrc";
    // How often timerPartnerOwed looks whether the console can carry out what it owes a
    // partner, or the test-mode entry put off while the quit's box was open (ms).
    static constexpr int PartnerOwedInterval = 200;
    // The most requests kept for a partner that sends faster than the console carries them
    // out; beyond it a request is refused at once with its refusal ("NO Freq", "NO RSSI", ...),
    // but for a switch-off, which is always kept.
    static constexpr std::size_t MaxKeptPartnerRequests = 64;
    // Shown in labelTest when a line event drops the operator's keys kept behind a partner's
    // requests (F5, the steps, F8): they were made for the unit before the event.
    static constexpr const char* KeysDroppedWord =
        "Not carried out, the Modem went off the line: ";
    static constexpr const char* KeysDroppedTail = ". Press again once the Modem is read.";
    // Reads of its unit a console starts on its own (behind other windows for a partner, or in
    // front at the unit's return) for one return of the unit (one line event): a read that
    // fails is tried again out of sight, with no box, until they are used up; then the console
    // says so in its status line (UnitNotReadWord when a partner controls it, its requests
    // refused until the unit is read; OwnUnitNotReadWord else). Bringing the console forward
    // or F9 reads it again; a read that succeeds clears the word.
    static constexpr int PartnerReadsPerReturn = OwnReadsPerReturn;
    static constexpr const char* UnitNotReadWord =
        "The Modem did not answer its read: the partner's requests are refused until it is read. "
        "Press F9 to read it again.";
    static constexpr const char* OwnUnitNotReadWord = "The Modem did not answer its read. Press F9 to read it again.";

    // A request waiting for its turn: the commands of a partner's line, its reading, or a key
    // of the operator's pressed while a partner's requests wait (so that both are carried out
    // in the order made).
    struct PartnerRequest {
        std::string line;                              // the command line it came in
        std::int32_t reading = TestConsole::StateIdle; // the reading's step; StateIdle: commands
        // The partner's switch-offs this one stands for (consecutive "TXOFF" lines kept are one
        // switch-off, answered "OK Rx" to each).
        std::size_t switchOffs = 1;
        // The line's keying was refused already ("NO Tx", its unit away): nothing of it runs.
        bool keyingRefused = false;
        // The operator's key (0: a partner's request) and its shift state.
        int operatorKey = 0;
        int operatorShift = 0;
    };

    // ---- Controls ------------------------------------------------------------------------
    QGroupBox* frameSa702xSynth = nullptr;
    QRadioButton* optionSa7025Synth = nullptr;
    QRadioButton* optionSa7026Synth = nullptr;
    QComboBox* comboRadioType = nullptr;
    QComboBox* comboRadioRange = nullptr;
    TextNum* textRxFreq = nullptr;
    TextNum* textTxFreq = nullptr;
    QComboBox* comboTransmitMode = nullptr;
    QScrollBar* scrollRssiThreshold = nullptr;
    QLabel* labelRssiThreshold = nullptr;
    QGroupBox* frameAdjustments = nullptr;
    std::array<QRadioButton*, 8> optionAdjSelect{};
    QRadioButton* optionCnFcAdjSelect = nullptr;
    QLabel* labelPwrAdj = nullptr;
    QLabel* labelPwrCalAdj = nullptr;
    QLabel* labelModAdj = nullptr;
    QLabel* labelDevAdj = nullptr;
    QLabel* labelGainAdj = nullptr;
    QLabel* labelRssiCalAdj = nullptr;
    QLabel* labelFrontEndAdj = nullptr;
    QLabel* labelFreqWarpAdj = nullptr;
    QLabel* labelCnFcAdj = nullptr;
    TextNum* textDirectDac = nullptr;
    QPushButton* buttonDirectDac = nullptr;
    std::vector<QLabel*> labelHelp;
    QCheckBox* checkPeakAndRevPwr = nullptr;
    QCheckBox* checkDbmPwr = nullptr;
    QCheckBox* checkDiagEn = nullptr;
    QLabel* labelDdeDst = nullptr;
    QLabel* labelDdeSrc = nullptr;
    QLabel* labelTest = nullptr;
    QGroupBox* frameDiags = nullptr;
    QLabel* labelUnitId = nullptr;
    QLabel* labelRssiLevel = nullptr;
    QLabel* labelBatteryVoltage = nullptr;
    QLabel* labelTemperature = nullptr;
    QLabel* labelFwdPwr = nullptr;
    QLabel* labelRevPwr = nullptr;
    QLabel* labelAnalog1 = nullptr;
    QLabel* labelAnalog2 = nullptr;
    QLabel* labelPreambleGood = nullptr;
    QLabel* labelPreambleTotal = nullptr;
    QLabel* labelXcvrStatus = nullptr;
    Panel3D* panelCurrentLevel = nullptr;
    QLabel* labelTitleLevel = nullptr;
    QLabel* labelCurrentLevel = nullptr;
    QPushButton* buttonClose = nullptr;
    QTimer* timerPartnerOwed = nullptr;

    // ---- Console state record ------------------------------------------------------------
    std::int32_t& testState = stepState;
    bool& parmsRead = parmsRequested;
    std::int16_t resetWaitLimit = 0;
    bool levelPollNext = false;
    std::string deckCommandText;
    bool deckBlockFirst = false;
    // The operator keyed the transmitter of the unit on this console's cable (F5, or a
    // partner's "TXON" to a controlled console) and has not unkeyed it since.
    bool transmitting = false;
    // Controller mode: the partner console's transmitter is keyed, as the partner last told
    // (its answers and keying reports; this console's F6 shows it unkeyed at once). Kept apart
    // from transmitting: it is shown by the level meter and chooses the partner's readings,
    // and never keys the unit on this cable. Cleared when the link to the partner ends.
    bool partnerTransmitting = false;
    // Controller mode: this console may have keyed the partner (F5 passed on as "TXON", not
    // refused by the partner with "NO Tx") and the keying has not ended since (F6, the
    // partner's "OK Rx", its report that its keying ended). The partner is told "TXOFF" when
    // the console lets go of it. A keying the partner's own operator made is not this
    // console's to end.
    bool keyedPartner = false;
    // A controlled console whose partner asked for keying reports ("TXSTATE"): each change of
    // transmitting that no TXON or TXOFF of a partner made is told with "ddeTx=".
    bool ddeKeyingReports = false;
    bool pendingApplyFreqs = false;
    bool pendingDeckSettings = false;
    // The writes outstanding or kept (deck settings, frequencies) are a step's: they are the
    // console's writing job while they are out (UnitWriteJob).
    bool stepWrites = false;
    // The entry into test mode is under way (its pairs, "ONTP" and the test frequencies that
    // follow): its writes are the console's writing job while they are out, as a step's are,
    // and its frequencies go out whichever window is in front.
    bool entryWrites = false;
    // Resends of the end of test's station reset made before its acknowledgement came: a
    // reset whose restart does not follow is sent again within the same limit.
    std::int16_t resetResends = 0;
    bool pendingTxOn = false;
    bool pendingTxOff = false;
    bool pendingEndTest = false;
    // A partner's requests (the commands of a line, its reading) in the order asked, kept
    // while the console cannot carry out the first of them: a step or reading of the console
    // outstanding, the unit away or not yet in test mode (readings), another window's job on
    // the line, the console's own job writing or the quit's box open (a switch-off asked while
    // the line is held is kept too); and the operator's keys pressed meanwhile, behind them.
    // Carried out one at a time from the front, each when the console has finished the one
    // before, so that each reading is taken and answered in the state the commands asked before
    // it left. A controller console's polls are not kept. A keying kept is refused ("NO Tx")
    // when a line event comes, or when it was asked with the unit away.
    std::deque<PartnerRequest> partnerRequests;
    // The console was closed while its own parameter job wrote: the close follows the job.
    bool closeAfterOwnJob = false;
    std::int16_t parmIndex = 0;
    std::int16_t parmLast = -1;
    ParmList testModeParms;
    ChannelRadioParms radioParms;
    RemoteStatus remoteStatus;
    std::string ddeApp;
    std::string ddeTopic;
    std::string ddeItem;

    // ---- Window and control events -------------------------------------------------------
    bool Form_QueryUnload(UnloadMode unloadMode) override;
    bool Form_Unload() override;
    // A close put off until the console's own parameter job has ended is under way too.
    bool CloseUnderWay() const override
    {
        return CommandWindowFrame::CloseUnderWay() || (closeAfterOwnJob && !quitWhenUnitBack);
    }
    // While a close waits for the keyed unit, an activation without DSR goes on waiting; an
    // activation without DSR that would close the console with its unit keyed puts the close
    // off the same way.
    void Form_Activate() override;
    // Held while OwnJobWrites: the timer runs on and its step is taken up after the job. A
    // step carried out for a partner times out whichever window is in front.
    void timerResponse_Timer() override;
    void buttonClose_Click();
    void buttonDirectDac_Click();
    void checkPeakAndRevPwr_Click();
    void optionSa7025Synth_Click();
    void optionSa7026Synth_Click();
    virtual void comboTransmitMode_Click();
    virtual void scrollRssiThreshold_Change();
    void scrollRssiThreshold_Scroll() { scrollRssiThreshold_Change(); }
    // Runs while partnerRequests holds requests, or a test-mode entry waits for the quit's box
    // to be answered (SetUpAfterQuitBox): carries them out once the console can.
    void timerPartnerOwed_Timer();

    // ---- The read service's call back ----------------------------------------------------
    // A console a partner controls reads its unit whichever window is in front: its read
    // goes on behind, and the unit read is put in test mode there as at an activation.
    bool SubscriberIsActiveChild() const override;
    // Behind other windows, a console a partner controls has its unit read out of sight.
    bool WorksBehind() const override;
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;
    // The console's status line says when its own reads are used up (UnitNotReadWord).
    bool SaysOwnReadsUsedUp() const override { return true; }
    void ReadOwnAgain() override;
    // labelTest shows that the console's reads of its unit were used up.
    bool GaveUpReading() const;

    // ---- Link callbacks ------------------------------------------------------------------
    void RxQspData(std::int16_t rxQspIndex) override;
    // The unit's transmitter that this console keyed is off (another window's "TXOFF" or
    // reset, or the unit's restart): the console stops transmitting and keys nothing again
    // before the operator asks.
    void LinkTransmitterOff(std::uint64_t commandOrder) override;
    // DSR falls, or the device went away, came back or is another port's: the console's
    // keying ends (transmitting and a keying deferred), so the unit read afterwards is put in
    // test mode unkeyed; only the operator's F5 (or a partner's "TXON") keys it.
    void RxDsrChange(bool& dsrFlag) override;
    void LinkDeviceChanged(bool present) override;

    // ---- Step routines -------------------------------------------------------------------
    // The engineering console recomputes the tune DACs when recomputeDacs is set; the
    // production console takes every setting from its tune point and ignores the flag.
    virtual void ApplyTestFrequencies(bool recomputeDacs) = 0;
    void SendDeckSettings(std::string adjustCommand, bool firstBlock);
    void SendTxOn();
    void SendTxOff();
    // transmitting set as `on`, with the level meter, the settings shown and the deck's
    // keying side following it.
    void ShowTransmitting(bool on);
    // The operator's keying has ended without his F6 (the unit went away, the console's own
    // save, a tuning given up): transmitting cleared with a keying deferred, so that no
    // tuning, activation or read keys the unit again before the operator does.
    void KeyingEnded();
    // The unit restarted after the end of test's reset: the keying has ended and the console
    // waits for the unit's first answer.
    void EndTestRestarted();
    void EndTest();
    // The console's writing jobs: the entry into test mode and a step's writes to the unit's
    // working memory (the operator's step, a partner's frequency, pair or adjustment), from the
    // first command to the last acknowledgement, and the station reset that ends the test, from
    // its command to the unit's restart.
    std::string UnitWriteJob() const override;
    // A step of the operator's (a key, the Send button) may write to the unit now: false while
    // another window's writing job has it, the operator told which (nothing is sent and the
    // value shown stays as it was).
    bool StepMayWrite();
    void SendTestModeParms();
    virtual void ShowRadioSettings();
    void ReadModemParms() { ReadCurrentParms(); }
    void RunPendingCommand() { SetIdle(); }
    void ShowDiagnostics(const RemoteStatus& status);

    // ---- Adjustments ---------------------------------------------------------------------
    TestConsole::AdjustKind SelectedAdjustKind() const;
    // A hot-key step (1, 10, 255 or 246) on the selected adjustment, its follow-up, and the
    // value labels refreshed.
    void AdjustByStep(std::int32_t step);
    // The operator's key that acts on the unit (a hot-key step, F5, F6, F8), pressed while a
    // partner's requests wait: kept behind them and carried out in its turn (F6 only behind a
    // keying kept before it; otherwise it goes at once). True when kept.
    bool KeepOperatorKey(int keyCode, int shift);

    // ---- DDE -----------------------------------------------------------------------------
    void labelDdeDst_Change();
    void Form_LinkExecute(const std::string& CmdStr, int& Cancel);
    void Form_LinkClose();
    void SetDdeSource(const std::string& text);
    void ConnectDdeLink();
    void DropDdeLink();
    // The destination's link: mode 0 none, 1 automatic; its topic string and item.
    int DdeDstLinkMode() const { return ddeDstLinkMode; }
    const std::string& DdeDstLinkTopic() const { return ddeDstLinkTopic; }
    const std::string& DdeDstLinkItem() const { return ddeDstLinkItem; }
    bool DdeLinked() const { return ddeDstLinkMode != 0; }
    // The topic this console serves while loaded ("" when none).
    const std::string& DdeServedTopic() const { return ddeSource.Topic(); }

protected:
    TestConsoleWindow(const char* objectName, TestConsole::ConsoleKind kind);

    // Where an adjustment comes from: the hot keys or the Send button / DDE.
    enum class AdjustInput { Keys, Direct };

    // ---- Console hooks -------------------------------------------------------------------
    // The production console acts only while its controls hold a complete setting.
    virtual bool SettingsReady() const { return true; }
    // Fills radioParms from the controls before a deck settings block is sent.
    virtual void FillDeckSettings() = 0;
    // The FC side of a change between transmitting and receiving.
    virtual void UpdateFcForKeying() = 0;
    // The value labels of deviation and gain show the setting (engineering) or the adjust
    // value (production).
    virtual std::int16_t ShownDeviation() const = 0;
    virtual std::int16_t ShownGain() const = 0;
    // The member an adjustment reads its old value from and the one it stores into;
    // nullptr when there is none (a pair outside LOW, MID, HIGH).
    virtual std::int16_t* AdjustSource(TestConsole::AdjustKind kind, AdjustInput input) = 0;
    virtual std::int16_t* AdjustTarget(TestConsole::AdjustKind kind, AdjustInput input) = 0;
    // The DDE "Adjust" command's member (the production console's arrays at pairCode).
    virtual std::int16_t* DdeAdjustTarget(TestConsole::AdjustKind kind, std::int16_t pairCode) = 0;
    // An adjustment has been stored (by key, typed value or DDE), before its follow-up runs,
    // which may wait for the step outstanding.
    virtual void AdjustmentStored() {}
    // The DDE frequency and pair commands.
    virtual void DdeFrequency(std::int32_t /*freqHz*/) {}
    virtual void DdePair(std::int16_t /*pairCode*/) {}
    virtual std::int16_t CurrentPairCode() const { return 0; }
    // A partner controls the console (linked, not in controller mode): it acts whichever window
    // is in front, and follows its unit through a line event there (FollowUnitForPartner).
    bool PartnerControls() const;
    // The unit on the cable read again behind other windows for a console a partner controls
    // (after a line event, a restart, a job that found another unit), unless another read is
    // under way (it is tried again at the next tick); false when no read was started.
    bool ReadUnitForPartner();
    // The interpreter stops at once (the engineering console in controller mode).
    virtual bool IgnoresPartner() const { return false; }
    // The diagnostics poll while linked: true sends the request to the modem.
    virtual bool PollsModemWhileLinked() const { return true; }
    // Controller mode: the poll's requests go to the partner.
    virtual bool ControllerMode() const { return false; }
    // Answers after a complete power or RSSI reading.
    virtual void AnswerPowerReading(float watts, const std::string& frameText) = 0;
    virtual void AnswerRssiReading(std::int16_t dbm, const std::string& frameText) = 0;
    // The link was dropped or closed: the engineering console clears its DDE box.
    virtual void ClearDdeEnable() {}
    // Opens the console's DDE topic at load (the production console publishes none).
    virtual std::string DdeTopicName() const { return {}; }
    // The test ends (the station reset goes out, or the console unloads): the windows this
    // console opened stop keying the transmitter.
    virtual void StopOpenedWindows() {}
    // A parameter job this console started writes to the unit (F10's save): the console
    // sends nothing meanwhile, and a close waits for the job's end.
    virtual bool OwnJobWrites() const { return false; }
    // That job's window comes to the front (a close waits for it: the operator sees why).
    virtual void ShowOwnJob() {}
    // That job has ended: a close asked meanwhile is carried out now.
    void OwnJobEnded();

    // ---- Frame hooks ---------------------------------------------------------------------
    void ClearPendingFlags() override;
    void ActivateNextStep() override;
    void RunPendingRequests() override;
    void ResponseTimeout() override;
    void DiagnosticsTick() override;
    // The engineering console's extra deferred request, replayed after pendingApplyFreqs.
    virtual void RunPendingApplyFreqsDacs() {}
    // The engineering console's extra deferred request is kept.
    virtual bool PendingFrequencyWrites() const { return false; }

    // ---- Helpers for the consoles --------------------------------------------------------
    // A caption label of the settings grid for buddy.
    QLabel* SettingsCaption(const char* text, QWidget* buddy);
    // The direct adjust row of the settings grid: its caption, textDirectDac, buttonDirectDac.
    void AddDirectAdjustRow(QGridLayout* settings, int row, const char* caption);
    // Lays the window out around the console's settings grid: the synthesizer frame, the
    // adjustments and diagnostics frames, the level column (with extraLevelControls below
    // the shared check boxes), the Close button and the DDE line.
    void LayoutConsole(QGridLayout* settings, std::initializer_list<QWidget*> extraLevelControls);
    // The deferral rule of ApplyTestFrequencies and SendDeckSettings: true when the routine
    // may send now (idle, the unit on the cable read, and the active window or a partner's
    // request or a console a partner controls); idle without
    // that unit's set and in the parameter states the request is dropped; in any other
    // state it is deferred in pendingFlag (and meets the same rule when it runs).
    bool MaySendNow(bool& pendingFlag);
    // The console holds the set of the unit on the cable: it read that unit. Nothing that
    // sets up, tunes or keys a unit goes to one it has not read (a unit that came after a
    // cable move, a device change, or a refused save), nor does a station reset: an idle
    // console drops such a request; one deferred meanwhile meets the rule when it runs.
    bool UnitRead();
    // A step that sets up, tunes or keys the unit, under way while the console holds no set
    // of the unit on the cable, ends (its deferred requests run, each under the same rule);
    // true when it did.
    bool EndStepOfUnreadUnit();
    // The level meter's starting state for the transmit state it shows (ShownKeying).
    void UpdateLevelMeter();
    // The keying the level meter and the readings follow: the partner's in controller mode,
    // else the unit's on this cable.
    bool ShownKeying() const { return ControllerMode() ? partnerTransmitting : transmitting; }
    // The transmit mode chosen in comboTransmitMode (its item data).
    std::int16_t SelectedTransmitMode() const;
    // The frequencies of the two fields as whole Hz (std::nullopt when not convertible).
    std::optional<std::int32_t> FieldHz(const TextNum& field) const;
    // Opens the destination's automatic link to item of application|topic; false (with
    // ddeError set) when no partner answers or a name is no DDE name.
    bool SetDdeDstLink(const std::string& application, const std::string& topic,
                       const std::string& item);
    // Ends the destination's link: mode 0, topic string and item emptied. A controller that
    // keyed its partner tells it "TXOFF" over that link first: the keying ends when the
    // console lets go of the partner (the box cleared, the window's unload, the link closed).
    void CloseDdeDstLink();
    // Puts the design-time state back into the shared controls (signals blocked).
    void ResetSharedControls();
    // The load work shared by both consoles, after the frame's part.
    void LoadShared();
    // The follow-up of an adjustment.
    void RunFollowUp(TestConsole::AdjustKind kind);
    // The level meter's controls as the diagnostics module sees them.
    Diagnostics::LevelMeterControls& Meter();
    // The caption control of optionCnFcAdjSelect for the FC routines.
    CaptionControl& CnFcCaption();

    const TestConsole::ConsoleKind kind_;

private:
    // The reading steps 14 to 17 and their display.
    void TakeReading(const QspRxEntry& entry);
    void ShowPowerReading(float watts);
    // Station reset of the end of test.
    std::string ResetCommand() const;
    // A transmitter this console keyed is on a unit it has not read since (the unit is away,
    // or back and not read yet).
    bool KeyedUnitAway() override;
    // The unit keyed is back and read while the close waits: the end of test resets it, and
    // the console closes after it.
    void SwitchReturnedUnitOff() override;
    // The operator stayed at the program's quit and the console let go of the unit it keyed
    // (the link switches it off at its return): its keying has ended, as at a line event.
    void KeyingLeftAtQuit() override { KeyingEnded(); }
    // The transmit state shown: "Tx may be on" while a unit this console keyed has not been
    // read since a line event (the keeper switches it off at its read); else as the keying
    // stands.
    void ShowKeyingState() override;
    // The program's quit with a unit this console keyed on the cable: "TXOFF", awaited, as
    // every window does; while the console's own job writes, the test ends after the job.
    void SwitchOffThenClose(UnloadMode unloadMode) override;
    void EndTestGiveUp();
    void SendTestModePair();

    // DDE platform callbacks.
    bool DdeExecute(const std::string& command) override;
    bool DdePoke(const std::string& item, const std::string& data) override;
    std::optional<std::string> DdeItemValue(const std::string& item) override;
    void DdeConversationClosed() override;
    void SetDdeDstCaption(const std::string& text);
    void DdeAdjust(std::int16_t k, std::int16_t value, std::int16_t pairCode);
    // A controller console's poll (its reading's step): sent now when the console is idle and
    // nothing of the partner's is kept, in place of a poll outstanding, else dropped: it asks
    // again at its next poll.
    void DdeControllerPoll(std::int32_t state);
    // Sends a reading request and waits for its reply in `state`.
    void SendReading(std::int32_t state);
    // Keeps a request behind those kept before; beyond MaxKeptPartnerRequests a partner's
    // request is refused at once, but for its switch-off.
    void KeepPartnerRequest(PartnerRequest request);
    // Answers the refusals of what a partner's request asks, in the order of its answers (its
    // keying reports asked are carried out, as they send nothing). A switch-off is not refused:
    // the caller keeps it.
    void RefusePartnerRequest(const PartnerRequest& request);
    // Every keying kept for the partner is refused now ("NO Tx"), the rest of its line kept:
    // its unit went away (a line event) or is away while it waits.
    void RefuseKeptKeyings();
    // Carries out the kept requests from the front, as long as the console can.
    void RunPartnerRequests();
    // The console cannot carry out a partner's request now and will not later without the
    // operator: its unit was read and is not in test mode (the read failed), or it waits for
    // nothing that would put it there.
    bool PartnerRequestCannotRun(const PartnerRequest& request);
    // At a line event: the operator's keys kept behind a partner's requests that act on the
    // unit (F5, the steps, F8) are dropped, with the console's word in labelTest; a kept F6
    // stays. DropsOperatorKey: such a key (not F6).
    void DropKeptOperatorKeys();
    static bool DropsOperatorKey(int keyCode);
    // The console's word for the operator's keys dropped.
    void SayKeysDropped(const std::vector<int>& keyCodes);
    // The entry into test mode a console a partner controls makes behind other windows, once
    // its unit is read (FollowUnitForPartner), and what it owes at each look of
    // timerPartnerOwed.
    void FollowUnitForPartner();
    bool FollowingUnitOwed() const;
    bool PartnerRequestMayRun(const PartnerRequest& request);
    // The commands of a partner's line (all but its names and its reading), answered.
    void CarryOutPartnerCommands(const PartnerRequest& request);
    // The partner's step outstanding ended without completing (a line event, a reading's
    // time-out): a reading is answered as refused.
    void PartnerStepLost(std::int32_t state);
    // The step outstanding is one a partner's request started (its frequencies, deck settings,
    // keying or reading).
    bool PartnerStepOutstanding() const;
    // The partner's link is gone: nobody to answer. Of the requests kept only the switch-offs
    // are still carried out.
    void DropPartnerRequestsOfLink();
    // A partner's "TXOFF": F6 carried out and answered "OK Rx", once for each switch-off it
    // stands for.
    void DdeTxOff(std::size_t switchOffs = 1);
    // The console cannot send for its partner now: another window's job holds its line, its
    // own parameter job writes, or the quit's box is open.
    bool PartnerMustWait() const;
    // The step outstanding is resent or given up by the response timer with another window in
    // front: a partner's step, or any step of a console a partner controls.
    bool StepTimesOutBehind() const;
    // The test-mode entry put off while the quit's box is open: carried out when the box has
    // been answered and the program stays; meanwhile the unit keyed, back and read, is sent its
    // switch-off. Called by timerPartnerOwed.
    void SetUpAfterQuitBox();
    // A partner's command line that arrives while another window's job holds the line: nothing
    // of it is carried out now but its "TXOFF", which is kept (answered with the keying as it
    // stands, "ddeTx="); a keying asked is answered as refused.
    void TakePartnerLineWhileHeld(const std::string& line);
    // Controller mode: what the partner tells (its keying, its readings) is shown here.
    void TakePartnerAnswer(const std::string& text);
    void ShowPartnerKeying(bool on);
    // The partner's keying ended without this console, or the link to it did.
    void ForgetPartnerKeying();

    std::unique_ptr<Diagnostics::LevelMeterControls> meter_;
    std::unique_ptr<CaptionControl> cnFcCaption_;

protected:
    // DDE: this console's topic and its destination link.
    Platform::Dde::Source ddeSource{*this};
    Platform::Dde::Link ddeDstLink;
    int ddeDstLinkMode = 0;
    std::string ddeDstLinkTopic;
    std::string ddeDstLinkItem;
    std::string ddeError;       // what made the last link attempt fail
    std::string lastDdeAnswer;  // the last text published in labelDdeSrc
    // The next value of the destination's item is its present value, sent when the link was
    // accepted: an answer from before this link, told nothing of the partner now.
    bool ddeDstPresentValueDue = false;
    // The interpreter carries out a partner's TXON or TXOFF: the change of keying it makes is
    // answered with "OK Tx" (or "NO Tx") or "OK Rx", not reported.
    bool ddeKeyingCommand = false;
    // RunPartnerRequests is carrying out a request (a call from within it returns at once).
    bool runningPartnerRequest = false;
    // The step outstanding was started for a partner's request.
    bool partnerStep = false;
    // The unit read was to be put in test mode while the quit's box was open; the unit keyed
    // has been sent its switch-off meanwhile.
    bool setUpAfterQuitBox = false;
    bool quitBoxSwitchOffSent = false;
    // An activation came while a step of a console a partner controls was outstanding: test
    // mode is entered again when that step has ended, so that the step (and a partner's
    // reading) completes and is answered.
    bool testModeAfterStep = false;
    // The read under way was started behind other windows for a partner (ReadUnitForPartner):
    // no activation follows it, and the console enters test mode itself when it ends.
    bool readForPartner = false;
};
