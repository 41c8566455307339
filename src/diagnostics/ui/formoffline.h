// "Offline Diagnostics": polls the modem on the cable (the local unit) or remote stations for
// their "DIAG" status, shows the local unit's live level meter, keys its transmitter with F5
// and F6, switches a unit's two external outputs and writes the collected statuses to a
// text log. One global instance (GlobalWindow<formOffLine>()), a modeless child of the main
// window; every command goes through the Primary link.
//
// Behind the window is a step machine with one outstanding command (its step), a response
// timer with resends, a queue of requests that arrive while a command is outstanding, the
// addressing of a unit over QSP frames or over a TCP connection to its Zova port, the read
// of the local modem's parameters through the read-current-parameters service, and the
// station reset that ends the test (formoffline_steps.cpp). The remote list and the status
// display are in formoffline_display.cpp.
#pragma once

#include "diagnostics/diagrecords.h"
#include "diagnostics/levelmeter.h"
#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/heldunit.h"
#include "link/swapports.h"
#include "modem/records.h"
#include "modem/ui/commandretryrule.h"
#include "modem/ui/modemwindowkit.h"
#include "modem/ui/stationreset.h"
#include "paramui/parmservices.h"
#include "paramui/ui/keyedunitword.h"
#include "paramui/ui/ownreads.h"
#include "params/modemparmimage.h"
#include "platform/busypointer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Panel3D;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class TextNum;

class formOffLine final : public ToolWindow,
                          public CommSubscriber,
                          public ComGen::LinkCheckingWindow,
                          public ParmsSubscriber,
                          public Diagnostics::LevelMeterControls {
    Q_OBJECT

public:
    // Steps (OfflineStep); 3 is not used.
    static constexpr std::int32_t StepIdle = 0;
    static constexpr std::int32_t StepReadParms = 1;
    static constexpr std::int32_t StepParmsRead = 2;
    static constexpr std::int32_t StepBanner = 4;
    static constexpr std::int32_t StepDev0List = 5;
    static constexpr std::int32_t StepTxOffAck = 6;
    static constexpr std::int32_t StepTxOffOk = 7;
    static constexpr std::int32_t StepTxOnAck = 8;
    static constexpr std::int32_t StepTxOnOk = 9;
    static constexpr std::int32_t StepTxOnPower = 10;
    static constexpr std::int32_t StepPowerMeter = 11;
    static constexpr std::int32_t StepRssiMeter = 12;
    static constexpr std::int32_t StepPeakMeter = 13;
    static constexpr std::int32_t StepDiagAck = 14;
    static constexpr std::int32_t StepDiagReply = 15;
    static constexpr std::int32_t StepExt1Ack = 16;
    static constexpr std::int32_t StepExt1Reply = 17;
    static constexpr std::int32_t StepExt2Ack = 18;
    static constexpr std::int32_t StepExt2Reply = 19;
    static constexpr std::int32_t StepModemGone = 20;
    static constexpr std::int32_t StepModemRestart = 21;
    static constexpr std::int32_t StepResetAck = 22;
    static constexpr std::int32_t StepResetRestart = 23;
    static constexpr std::int32_t StepResetEnd = 24;
    // The close's "TXOFF" to a unit the window keyed awaits its answer.
    static constexpr std::int32_t StepClosingTxOff = 25;

    // What a poll is doing (OfflineActivity).
    static constexpr std::int16_t ActivityIdle = 0;
    static constexpr std::int16_t ActivityPoll = 1;
    static constexpr std::int16_t ActivityScan = 2;
    static constexpr std::int16_t ActivityUnitParms = 3;

    static constexpr int DesignResponseInterval = 2000; // ms
    static constexpr int DiagnosticsInterval = 1250;    // ms, the meter poll
    static constexpr const char* SectionName = "Offline Diagnostics Window";
    static constexpr const char* Caption = "Offline Diagnostics";
    static constexpr const char* DefaultLogName = "OffDiags.txt";
    static constexpr const char* SaveTitle = "Save Offline Diagnostics File As";
    // F6 while the unit this window keyed is away from the cable.
    static constexpr const char* KeyedUnitAwayMessage =
        "The Modem this window keyed is not on the cable: its Transmitter cannot be switched off now.\r\n"
        "It is switched off when it is back and read.";
    // F5 before the unit on the cable has been read since the link's last line event (or since
    // the window opened): nothing is keyed. With no unit on the cable only the first is said;
    // otherwise the unit is read at once, and F5 after that read keys it.
    static constexpr const char* NoUnitToKeyMessage =
        "Nothing is keyed: no Modem is on the cable.\r\n"
        "Press F5 again once a Modem is back on the cable and has been read.";
    static constexpr const char* UnitNotReadMessage =
        "Nothing is keyed: the Modem on the cable has not been read.\r\n"
        "It is read now; press F5 again once it has been read.";
    // The program's quit met the unit this window keyed on the cable and could not switch it
    // off (the unit did not answer its read or its "TXOFF"): the serial numbers go between.
    static constexpr const char* QuitNotSwitchedOffMessage =
        "Offline Diagnostics could not switch off the Transmitter of the Modem it keyed (Serial Number: ";
    // Another window switched off (or reset) the unit on the cable that this window keyed:
    // its keying has ended. The serial number goes between.
    static constexpr const char* KeyingEndedElsewhereWord =
        "Another window switched off the Transmitter of the Modem Offline Diagnostics keyed (Serial Number: ";
    static constexpr const char* KeyingEndedElsewhereTail = "Press F5 to key it again.";
    static constexpr const char* QuitNotSwitchedOffTail = "The Modem did not answer: it may still be transmitting!";
    static constexpr const char* LogHeader =
        "   ID  RSSI  BattV  TempC  FwdW  RevW   Good  Total";

    formOffLine();
    ~formOffLine() override;

    // ---- Controls ---------------------------------------------------------------------
    QGroupBox* frameRadioModemSource = nullptr;
    QRadioButton* optionLocal = nullptr;
    TextNum* textLocalId = nullptr;
    QRadioButton* optionRemote = nullptr;
    QComboBox* comboRemoteIDs = nullptr;
    QGroupBox* frameRemoteSelection = nullptr;
    QRadioButton* optionRemoteSelected = nullptr;
    QRadioButton* optionRemoteList = nullptr;
    QPushButton* buttonDiagsRead = nullptr;
    QPushButton* buttonDiagsStop = nullptr;
    QPushButton* buttonSave = nullptr;
    QPushButton* buttonClose = nullptr;
    QGroupBox* frameDiags = nullptr;
    QLabel* labelUnitId = nullptr;
    QLabel* labelRssiLevel = nullptr;
    QLabel* labelBatteryVoltage = nullptr;
    QLabel* labelTemperature = nullptr;
    QLabel* labelFwdPwr = nullptr;
    QLabel* labelRevPwr = nullptr;
    QLabel* labelPreambleGood = nullptr;
    QLabel* labelPreambleTotal = nullptr;
    QLabel* labelXcvrStatus = nullptr;
    QLabel* labelExt1 = nullptr;
    QLabel* labelExt2 = nullptr;
    QLabel* labelTxTimeout = nullptr;
    QCheckBox* checkExt1OutputOn = nullptr;
    QCheckBox* checkExt2OutputOn = nullptr;
    QCheckBox* checkDbmPwr = nullptr;
    QCheckBox* checkPeakAndRevPwr = nullptr;
    QCheckBox* checkDiagEn = nullptr;
    QLabel* labelTxMode = nullptr;
    QComboBox* comboTransmitMode = nullptr;
    QLabel* labelHelpF5 = nullptr;
    QLabel* labelHelpF6 = nullptr;
    QLabel* labelTitleLevel = nullptr;
    QLabel* labelCurrentLevel = nullptr;
    Panel3D* panelCurrentLevel = nullptr;
    Panel3D* panelProgress = nullptr;
    QTimer* timerResponse = ModemWindowKit::MakeTimer(*this, "timerResponse", DesignResponseInterval);
    QTimer* timerDiagnostics = ModemWindowKit::MakeTimer(*this, "timerDiagnostics", DiagnosticsInterval);
    QTimer* timerTxDisplay = ModemWindowKit::MakeTimer(*this, "timerTxDisplay", 30000);
    // Looks again for a read owed (a failed read of the window's own) while another read runs.
    QTimer* timerOwnRead = ModemWindowKit::MakeTimer(*this, "timerOwnRead", OwnReads::OwedInterval);

    // ---- Step machine -----------------------------------------------------------------
    // rule.cmdStep is the step, rule.retryCount the time-outs or resends of the step,
    // rule.replyText the reply gathered in it.
    CommandRetryRule rule{*timerResponse};
    StationResetSequence resetSequence{rule, {StepResetAck, StepResetRestart, StepResetEnd}};
    std::int32_t step() const { return rule.cmdStep; }

    std::int16_t remoteWaitLimit = 3;
    std::int16_t activity = ActivityIdle;
    bool scanAll = false;
    bool stopRequested = false;
    bool pendingEndTest = false;
    bool pendingExt1 = false;
    bool pendingExt2 = false;
    bool pendingGetDiags = false;
    bool pendingScan = false;
    bool pendingTxOn = false;
    bool pendingTxOff = false;
    bool transmitting = false;
    bool parmsRequested = false;
    bool selectionShowEnabled = false;
    bool controlEventsEnabled = false;
    std::int16_t savedListIndex = -1;
    std::int16_t unitsToPoll = 1;
    std::int32_t unitsPolled = 0;
    std::vector<RemoteStatus> unitStatus;
    std::int16_t currentUnit = 0;
    std::int32_t targetUnitId = 0;
    UnitAddress localAddress = 0;
    // A command goes out again by its first send (Resend): the step rule counts it as a resend.
    bool resending = false;
    std::uint32_t targetIp = 0;
    std::string targetIpText;
    ModemIdentity unitIdentity;
    ModemParmImage unitParms;
    ParmList parmList;
    // Upper bound of the test-parameter list last applied; -1 while none is on record, so that
    // closing a window that applied none does not reset the modem.
    std::int16_t testParmLast = -1;
    std::int16_t txDisplayExtraTicks = 0;
    std::int16_t lastListLocalId = 0;
    std::int16_t lastPortNumber = 0;
    std::string logFileName;
    std::string baseCaption = Caption;

    // ---- Keyings ------------------------------------------------------------------------
    // A unit this window sent "TXON " to, and that has not confirmed its transmitter off
    // since: an acknowledged "TXOFF" of this window to it, or, for the modem on the cable,
    // another window's acknowledged "TXOFF" or station reset or the unit's restart
    // (LinkTransmitterOff). The end of the keyed period shown does not end it: the window
    // cannot tell that the unit's own transmit time-out still stands. The window's close,
    // whichever way it closes, sends "TXOFF" to each unit still keyed before it goes.
    struct Keying {
        std::int32_t unitId = 0;    // 0: the modem on the cable; else a remote's short ID
        bool overZova = false;      // reached over its Zova port (unitId names its station)
        ExpectedUnit unit;          // the modem on the cable, as the window read it
        LinkEventCounts keyedAt;    // the link's counts when the keying went out
        std::uint64_t order = 0;    // the send order of the keying command's last send
    };
    std::vector<Keying> keyings;
    // The operator asked the window to close while it had keyed a unit: the close switches
    // each unit off in turn (StepClosingTxOff) and unloads the window; nothing else is sent
    // meanwhile. quitAfterClose: the program's quit follows the unload.
    bool closing = false;
    bool quitAfterClose = false;
    // The unit of the keying whose "TXOFF" the close awaits.
    std::optional<Keying> closingKeying;
    // The close is the program's quit after a line event: the window reads the unit on the
    // cable (the read switches off a unit this window left keyed: OwnMarkAwaitsUnitOnCable), then
    // unloads and the quit follows.
    bool quitRead = false;
    // The operator closed the window (Close, the close box, the end of the test): the window
    // unloads by itself once its switch-off or reset is over.
    bool endingTest = false;
    // The unit the local parameters were last read from (serial number and the link's counts
    // when the read started), and those counts.
    HeldUnit heldUnit;
    std::optional<LinkEventCounts> unitReadAt;
    // The link's counts when the window last started a read of the local parameters: an
    // activation reads a unit not read since a line event once, not again after a failed read.
    std::optional<LinkEventCounts> readStartedAt;

    // ---- Settings -----------------------------------------------------------------------
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    // ---- Window events ------------------------------------------------------------------
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Deactivate() override;
    bool Form_QueryUnload(UnloadMode unloadMode) override;
    bool Form_Unload() override;
    void Form_KeyDown(int& keyCode, int shift) override;

    // ---- Controls' events ---------------------------------------------------------------
    void buttonDiagsRead_Click();
    void buttonDiagsStop_Click();
    void buttonClose_Click();
    void buttonSave_Click();
    void checkDbmPwr_Click();
    void checkPeakAndRevPwr_Click();
    void checkExt1OutputOn_Click();
    void checkExt2OutputOn_Click();
    void comboRemoteIDs_Click();
    void optionLocal_Click();
    void optionRemote_Click();
    void timerResponse_Timer();
    void timerDiagnostics_Timer();
    void timerTxDisplay_Timer();

    // ---- Link and parameter-service callbacks -------------------------------------------
    void RxQspData(std::int16_t rxQspIndex) override;
    // A command outstanding is the job, and so is the local transmitter while the window
    // keeps it keyed: the window asks one thing at a time and re-checks its link when it is
    // activated.
    std::string LinkJob() const override
    {
        return rule.CommandOutstanding() || transmitting || !keyings.empty() ? CaptionText() : std::string();
    }
    void RxSRecordData(std::int16_t rxSRecordIndex) override;
    void RxDsrChange(bool& dsrFlag) override;
    // The unit on the cable may be another one: what the window holds of the units is
    // forgotten as on a DSR drop, and the unit there is waited for as for a returning DSR.
    void LinkDeviceChanged(bool present) override;
    // The modem on the link confirmed its transmitter off to another window, or restarted:
    // a keying of it made before that ends, but only while the unit is known to be the one
    // keyed (no line event since the keying); news from a unit not read since a line event
    // ends nothing (the unit keyed was left to the link's marks at that event).
    // The end of a keying of this window's by another window's switch-off or reset is said
    // in this window (KeyingEndedElsewhereWord), as a word of its own.
    void LinkTransmitterOff(std::uint64_t commandOrder) override;
    // The keeper of keyed units (classComm::KeyingsHeld) holds a keying of the modem on the
    // cable from its TXON until its switch-off is confirmed; at a line event the window leaves
    // it to the link's marks, which the keeper's watch reads back at once, whatever window is
    // in front. The keyed transmitter is no job that keeps that read back.
    bool HoldsKeying() const override;
    // In front, or closing, the window reads the return of a unit it left to the link itself.
    bool ReadsReturnItself() const override { return loaded && (IsActiveChild() || closing); }
    // The keeper's switch-off at the unit's return, before the window's read: "TXOFF" aside to
    // the unit on the cable, once for the return, while nothing of this window's is awaited and
    // no read is under way. Its answer changes nothing: the window's read follows as it would.
    bool SwitchOffUnitBack() override;
    // A read found another unit on the cable than a unit this window keyed: the window says at
    // once that the unit keyed may still be transmitting (KeyedUnitWord), once for that keying.
    void LinkKeyedUnitNotOnCable(const ExpectedUnit& keyed, std::uint32_t foundSerial) override;
    std::string LinkJobBesidesKeying() const override
    {
        return rule.CommandOutstanding() ? CaptionText() : std::string();
    }
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;
    bool SubscriberLoaded() const override { return loaded; }
    // The window closes by itself (its switch-off or reset first): a menu choice meanwhile
    // brings it to the front and opens it again once that close is over; not when the
    // program's quit follows the close.
    bool CloseUnderWay() const override { return loaded && (closing || endingTest) && !quitAfterClose; }
    // The units this window keyed that are away from the cable (KeyingAway), for the quit's
    // question (KeyedUnitsAtQuit).
    std::vector<ExpectedUnit> KeyedUnitsOutOfReach() override;
    // The operator stayed at the quit: they are left to the link (the window's reads while
    // it is open, and the watch once it has closed, switch each off at its return); the window
    // stays open with what it holds, its keyed period shown ended.
    void StayAtQuit() override;
    // The quit reads the unit on the cable first when it may be a unit this window left to
    // the link (ReadThenQuit): those marks. None while the window's own read of that unit is
    // under way: it has not told yet whether the unit is one of them.
    std::vector<ExpectedUnit> MarksReadAtQuit() const override;
    bool HoldsPutOffQuit() const override { return loaded && closing && quitAfterClose; }
    void SubscriberTakeFocus() override { SetFocusToWindow(); }

    // ---- Step machine operations (formoffline_steps.cpp) --------------------------------
    void ReadParameters();
    void ApplyTestParms();
    void GetDiags(bool blankFirst);
    void ScanNextUnit(bool restart);
    void RequestBanner();
    void RequestDev0List();
    void EndTest();
    void EndStep();
    std::uint32_t UnitIpAddress(std::int32_t unitId) const;
    bool ConnectToUnit(std::int32_t unitId);
    void TxOn();
    void TxOff();
    void SetExtOutput1();
    void SetExtOutput2();
    // The close of a window that keyed a unit: "TXOFF" to each unit still keyed, its answer
    // awaited (resent as every command is), then the window unloads (the program's quit
    // follows with quit). A unit away from the cable (DSR low, or a line event since it was
    // keyed), and one that never answers, is left to the link, whose read that finds it
    // switches it off.
    void SwitchOffThenClose(bool quit);

    // ---- Unit list and status display (formoffline_display.cpp) -------------------------
    void BuildRemoteList();
    void ShowStatus(std::int16_t slot);
    void BlankStatus();
    // Forgets what was read of the units (their parameters, statuses and line states) and
    // the requests waiting to be sent to them: the unit on the cable may be another one.
    void ForgetUnits();
    // The readings shown (every unit's status and the meter's level) are from before a line
    // event: they are cleared, so that nothing read from a unit that may be gone is shown as
    // current, until new readings come. What was read of the units' parameters is kept.
    void ShowReadingsOld();
    void ShowSelectedStatus();

    // ---- Log --------------------------------------------------------------------------
    // One row of the log for a unit's status (51 characters for values that fit).
    static std::string LogRow(const RemoteStatus& status);

    // ---- Level meter (the six controls Diagnostics::UpdateLevelMeter drives) -----------
    int PeakAndRevPwrValue() const override;
    int DbmPwrValue() const override;
    void SetXcvrStatusCaption(const std::string& caption) override;
    void SetPeakAndRevPwrCaption(const std::string& caption) override;
    void SetTitleLevelCaption(const std::string& caption) override;
    void SetCurrentLevelCaption(const std::string& caption) override;
    void SetFloodPercent(std::int16_t percent) override;

private:
    static classComm& Link();
    bool OverZova() const;
    // The status slot, nullptr outside unitStatus.
    RemoteStatus* Slot(int index);
    // The local ID field as a 16-bit number.
    std::int16_t LocalIdValue() const;
    // The remote list's selection and the short ID its entry carries.
    int RemoteIndex() const;
    std::int16_t SelectedRemoteId() const;
    void SetRemoteIndex(int index);
    void SetProgress(int percent);
    void ShowScanProgress();
    // Sends a command to a unit with the QSP text function.
    void Send(const std::string& command, UnitAddress unit);
    void StartCommand(const std::string& command, UnitAddress unit, std::int32_t newStep);
    // A command to targetUnitId: over Zova through the local modem awaiting zovaStep,
    // otherwise straight to the unit awaiting directStep.
    void StartTargetCommand(const std::string& command, std::int32_t zovaStep, std::int32_t directStep);
    // The status poll of the unit of slot; a unit whose parameters are not read yet is first
    // asked for its banner, with pendingFlag set to poll it afterwards (false then).
    bool StartStatusPoll(const RemoteStatus& slot, bool& pendingFlag);
    // The external output command of SetExtOutput1 and SetExtOutput2 to the chosen unit.
    void SetExtOutput(bool& pendingFlag, const char* command, std::int32_t zovaStep, std::int32_t directStep);
    // The resend rule: op is called again with the step idle and retryCount becomes its
    // old value + 1; counted resends count up the main window's test number.
    template <typename Op>
    void Resend(Op op, bool counted);
    void StepTimeout();
    void TakeEntry(const QspRxEntry& entry);
    void TakeMeterReply(const QspRxEntry& entry);
    void EndWithResetMessage();
    void ShowTargetCaption();
    void SetBusy(bool busy);
    void ApplyDesignState();
    void WriteLog();
    // Keyings (see Keying).
    static bool IsTxOnStep(std::int32_t step);
    // The keying command to targetUnitId has just gone out (its first send or a resend).
    void NoteKeyed();
    // The window's own "TXOFF" to targetUnitId was answered: that unit's keyings end.
    void NoteTransmitterOff();
    // The unit of a keying may not be the unit the link leads to now.
    bool KeyingAway(const Keying& keying) const;
    // A keying the window gives up: the modem on the cable is remembered by the link, and
    // watched for once the window has unloaded; a remote is left to its own transmit
    // time-out (the window keys no remote without one).
    void LeaveKeying(const Keying& keying);
    // A line event: every keying is left to the link; the window shows receive.
    void LeaveKeyingsAtLineEvent();
    // After a line event, while a unit this window keyed and left to the link is not known to
    // be off (its mark stands and nothing read the unit on the cable since): the transmit
    // state shows that its transmitter may still be on; else the meter as the keying stands.
    void ShowKeyingLeftState();
    // The close's next "TXOFF", or the unload when no unit is left keyed.
    void SwitchOffNextOrClose();
    void SendClosingTxOff();
    void TakeClosingReply(const QspRxEntry& entry);
    void FinishClose();
    void ShowKeyingEnded();
    // The window has read the unit on the cable since the link's last line event, and the unit
    // is there: only then does F5 key it (a keying asked before is not kept for a later unit).
    bool UnitOnCableRead() const;
    // The units this window left to the link keyed since load (LeaveKeying), as it left them.
    // A mark of one of them that the unit on the cable may still owe its switch-off: the unit
    // is on the cable (DSR high), nothing settled it for the mark since the last line event,
    // and no read has found it another unit (or a read found it and its switch-off went
    // unanswered).
    bool OwnMarkAwaitsUnitOnCable() const;
    // The link's mark is of a unit this window left keyed since load.
    bool IsOwnMark(const ExpectedUnit& marked) const;
    // F5 while the unit on the cable has not been read since a line event (away, back and not
    // read yet, or its read failed or was cancelled): the operator is told why nothing is keyed,
    // and the unit there is read now. Nothing is kept for that read: F5 after it keys.
    void TxOnBeforeRead();
    // Reads the unit on the cable now, for F5 or F6 before its read: a step outstanding is given
    // up, the ticks a returning unit is given are not waited out, and the window's read already
    // under way is left to run. Nothing when another window's job holds the link (its box says so).
    void ReadUnitOnCableNow();
    // F6 while the unit on the cable has not been read since a line event: the unit is read now
    // (the read switches off a unit this window left keyed), or the operator is told why
    // nothing can be switched off.
    void TxOffBeforeRead();
    // The read service is reading the unit for this window now.
    bool OwnReadUnderWay() const;
    // The program's quit after a line event: the unit on the cable is read (and switched off by
    // the read when it is the unit this window keyed) before the window goes.
    void ReadThenQuit();
    // A close or the quit drops every request waiting and the poll under way.
    void DropRequestsForClose();
    void FinishQuitRead();
    // The quit goes on while these units this window keyed may still transmit: the operator is
    // told which (their serial numbers, 0 for none).
    static void TellNotSwitchedOff(const std::vector<std::uint32_t>& serials);
    std::vector<ExpectedUnit> unitsLeft_;
    // The word about a unit keyed that a read found replaced by another one.
    KeyedUnitWord keyedUnitWord_;
    // A unit the window let go of keyed since load: the watch for its return begins at unload.
    bool watchAtUnload_ = false;
    // The return SwitchOffUnitBack went to.
    std::optional<LinkEventCounts> offBackAt_;

    std::optional<Platform::ScopedBusyPointer> busyPointer_; // over this window while it holds one

    // The window's reads of its own: a read of the unit the program's own work asks for (its
    // return, a reply) runs out of sight, and when it fails is read again (OwnReads). A read owed
    // is made while the window still waits in its read step for it.
    OwnReads ownReads_{*this, *timerOwnRead,
                       [this] { return loaded && !closing && parmsRequested && step() == StepReadParms; },
                       [this] { ReadParameters(); }};
};
