// "User Test": exercises the radio deck of the modem on the cable channel by channel. It reads
// the modem's parameters, puts one of its sixteen channels into use ("DEV00SET 221:nnn", on
// modems that keep sixteen), keys the transmitter in a test modulation ("TXON <mode>") or
// returns it to receive ("TXOFF"), shows live levels on a level meter with the modem's status
// ("DIAG"), and programs the chosen channel as the modem's selected channel ("DEV00NOVSET",
// "NOVSAVE" and a station reset). Its Close button and close box reset the station first.
//
// A command window on the frame of commandwindowframe.h. One global instance, a modeless
// child of the main window (utilities menu "&User Test").
#pragma once

#include "diagnostics/diagrecords.h"
#include "diagnostics/levelmeter.h"
#include "tuning/ui/commandwindowframe.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class Panel3D;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TextNum;

// The steps of the user test (its stepState).
enum UserTestStep : std::int32_t {
    StepIdle = 0,
    StepReadParms = 1,
    StepParmsRead = 2,
    StepSelectChannel = 3,
    StepTxOff = 4,
    StepTxOn = 5,
    StepRawFwPower = 6,
    StepReadPower = 7,
    StepReadRssi = 8,
    StepReadPeak = 9,
    StepReadDiag = 10,
    StepModemAbsent = 11,
    StepModemBack = 12,
    StepProgramChannel = 13,
    StepSaveChannel = 14,
    StepProgResetAck = 15,
    StepProgResetRestart = 16,
    StepProgResetEnq = 17,
    StepEndResetAck = 18,
    StepEndResetRestart = 19,
    StepEndResetEnq = 20,
};

class formUserTest final : public CommandWindowFrame {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "User Test Window";
    // Device 0 parameter of the selected channel.
    static constexpr std::int16_t SelectedChannelParm = 221;
    // Added to the box or question at the read of a unit after a line event that met the
    // unit this window keyed, when the unit read is not that one or may not be.
    static constexpr const char* OtherUnitReadTail =
        "\r\nThe Transmitter of the Modem on the cable is switched off. The Modem this window keyed may still be "
        "transmitting: its Transmitter is switched off when it is back.";
    // The same, said while the program's quit is under way: the program may end before that
    // Modem is back, and the quit says what it leaves.
    static constexpr const char* OtherUnitReadAtQuitTail =
        "\r\nThe Transmitter of the Modem on the cable is switched off. The Modem this window keyed may still be "
        "transmitting!";
    static constexpr const char* KeyedUnitReadTail =
        "\r\nThis window keyed the Transmitter of the Modem the Parameters were read from. The Transmitter of "
        "the Modem on the cable has been switched off, whatever the answer.\r\nYes: it is that Modem, and the "
        "test goes on with it unkeyed.\r\nNo: it is another Modem, which the test goes on with unkeyed; the "
        "Modem keyed may still be transmitting, and its Transmitter is switched off when it is back.";

    // The status line after F6 pressed while the unit on the cable has not been read since a
    // line event (the switch-off goes to that unit at once): what was done and, while the read
    // is still to tell whether the unit on the cable is the unit keyed, that the unit keyed is not
    // known to be off. Shown until the read or the next line event.
    static constexpr const char* TxOffSentStatus =
        "Tx Off sent to the Modem on the cable (not read since it was disconnected): no answer yet.";
    static constexpr const char* TxOffAckedStatus = "Tx Off sent to the Modem on the cable and acknowledged.";
    static constexpr const char* KeyedUnitNotKnownOffTail =
        " Whether it is the Modem this window keyed is known when it has been read: until then that Modem may "
        "still be transmitting.";
    static constexpr const char* TxOffNoModemStatus = "No Modem is on the cable: Tx Off was not sent.";
    static constexpr const char* KeyedUnitOffAtReadTail =
        " The Modem this window keyed is switched off when it is back and has been read.";
    static constexpr const char* TxOffAfterReadStatus =
        "The Modem on the cable is being read: Tx Off is sent to it when the read has ended.";
    static constexpr const char* TxOffRefusedStatus = "Tx Off was not sent: another window holds the link.";
    // F5 after a line event, before the window has read the unit on the cable again: nothing is
    // keyed, now or at that read, and the operator is told why.
    static constexpr const char* NoUnitToKeyMessage =
        "Nothing is keyed: no Modem is on the cable.\r\n"
        "Press F5 again once a Modem is back on the cable and has been read.";
    static constexpr const char* UnitBeingReadMessage =
        "Nothing is keyed: the Modem on the cable is being read.\r\n"
        "Press F5 again once it has been read.";

    // Said at once at the read that finds another Modem on the cable (or one the serial numbers
    // cannot tell from the Modem read before, after a line event) while the list shows a channel
    // the operator chose and has not programmed: after the unit's naming, this tail, with the
    // channel chosen and the unit's own selected channel (1 to 16) put in.
    static std::string ChoiceNotKeptTail(int chosen, int unitsOwn);

    formUserTest();
    ~formUserTest() override;

    // Controls.
    QComboBox* comboSelectedChan = nullptr;
    QComboBox* comboTransmitMode = nullptr;
    TextNum* textRxFreq = nullptr;
    TextNum* textTxFreq = nullptr;
    QPushButton* buttonProgSelectedChan = nullptr;
    QPushButton* buttonClose = nullptr;
    QCheckBox* checkDbmPwr = nullptr;
    QCheckBox* checkPeakAndRevPwr = nullptr;
    QLabel* labelTitleLevel = nullptr;
    QLabel* labelCurrentLevel = nullptr;
    Panel3D* panelCurrentLevel = nullptr;
    QLabel* labelXcvrStatus = nullptr;
    QGroupBox* frameDiags = nullptr;
    QLabel* labelUnitId = nullptr;
    QLabel* labelRssiLevel = nullptr;
    QLabel* labelFwdPwr = nullptr;
    QLabel* labelRevPwr = nullptr;
    QLabel* labelTemperature = nullptr;
    QLabel* labelBatteryVoltage = nullptr;
    QLabel* labelAnalog1 = nullptr;
    QLabel* labelAnalog2 = nullptr;
    QLabel* labelPreambleGood = nullptr;
    QLabel* labelPreambleTotal = nullptr;
    std::array<QLabel*, 2> labelHelp{};
    // What F6 did while the unit on the cable was not read (hidden otherwise).
    QLabel* labelTxOffStatus = nullptr;

    // Members.
    std::int16_t resetWaitLimit = 0;
    bool readLevelNext = false;
    bool diagnosticsOn = false;
    bool transmitting = false;
    bool channelSelectEnabled = false;
    bool selectPending = false;
    bool programPending = false;
    bool txOnPending = false;
    bool txOffPending = false;
    bool endPending = false;
    RemoteStatus remoteStatus;

    // Window events.
    bool Form_QueryUnload(UnloadMode unloadMode) override;
    // The close box with a unit this test keyed on the cable ends the test (its station
    // reset), and the window closes once the reset is acknowledged; the program's quit sends
    // "TXOFF" and closes once it is acknowledged, and the quit follows.
    void SwitchOffThenClose(UnloadMode unloadMode) override;
    void Form_KeyDown(int& keyCode, int shift) override;

    // Controls' events.
    void comboSelectedChan_Click();
    void buttonProgSelectedChan_Click();
    void buttonClose_Click();
    void checkPeakAndRevPwr_Click();

    // Link callbacks.
    void RxQspData(std::int16_t rxQspIndex) override;
    // DSR falls, or the device went away, came back or is another port's: the test's keying
    // ends (the display shows receiving, a keying asked for is dropped), and when this window
    // may have keyed the unit, the unit read next is switched off before anything else goes
    // to it (SwitchOffUnitRead). Only F5 keys the unit read after the event.
    void RxDsrChange(bool& dsrFlag) override;
    void LinkDeviceChanged(bool present) override;
    // The transmitter this window keyed was switched off by another window, or the unit
    // restarted: the display shows receiving, and nothing keys the unit before F5.
    void LinkTransmitterOff(std::uint64_t commandOrder) override;
    // The operator stayed at the program's quit and the test let go of the unit it keyed (the
    // link switches it off at its return): the display shows receiving, a keying asked for is
    // dropped, and the read of the unit's return owes no switch-off of the test's own.
    void KeyingLeftAtQuit() override;
    // The keeper switched off the unit this window keyed, read behind it: nothing is owed to
    // the unit read next, and the display shows receiving.
    void KeyingEndedByKeeper() override;
    // A read taken while the window is behind, after a line event that met a keyed unit:
    // the unit read is switched off at once; the window's own activation step follows
    // when it comes to the front.
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;

    // Requests (each acts in StepIdle and is otherwise deferred or dropped).
    void SelectChannel();
    void ProgramSelectedChannel();
    void TransmitOn();
    // F5 before the unit on the cable has been read since a line event: a box says why
    // nothing is keyed, and no keying is kept for the read.
    void SayNothingKeyed();
    void TransmitOff();
    void EndTest();
    void ReadCurrentParms() override;

private:
    // Frame hooks.
    void ClearPendingFlags() override;
    void OwnLoad() override;
    std::string KeyedUnitQuestionTail() const override { return KeyedUnitReadTail; }
    void ActivateNextStep() override;
    void TakeParms() override;
    void RunPendingRequests() override;
    // The selected channel's program (its write, save, reset and the unit's restart), and the
    // reset that ends the test.
    std::string UnitWriteJob() const override;
    // The selected channel's write of the program under way (programIndex_).
    void SendProgramChannel();
    std::int16_t programIndex_ = 0;
    void ResponseTimeout() override;
    void DiagnosticsTick() override;

    void UpdateLevelMeter();
    void ShowChannelFreqs(int index);
    void SendResetCommand(std::int32_t ackState);
    void ShowPowerReading(float watts);
    void ShowRemoteStatus(const RemoteStatus& status);
    void CloseAfterReset();
    std::int16_t SelectedTransmitMode() const;
    // The test's keying has ended without the operator's F6: transmitting cleared (the
    // display shows receiving) and a keying asked for dropped.
    void ShowKeyingEnded();
    // A line event (DSR fell, the device changed): the keying ends, and a unit this window may
    // have keyed is noted for the read that follows.
    void KeyingEndedByLineEvent();
    // The transmit/receive state: while a unit this window may have keyed is owed its
    // switch-off at a read (offOwed_), or was left to the link at the quit and is not known to
    // be off (LeftUnitMayBeOn), its transmitter may still be on (TxMayBeOnStatus); otherwise
    // the meter as the keying stands.
    void ShowSwitchOffOwed();
    // The unit left to the link at the quit (leftAtQuit_) is still held there, the unit on the
    // cable has not been read since the last line event, and nothing settled it for that unit.
    bool LeftUnitMayBeOn() const;
    // The unit read after a line event that met a keyed unit: "TXOFF" goes to it, whatever
    // unit it is. When it is not the unit keyed (another serial number), or may not be and
    // the operator does not say it is (one question, No by default), the unit keyed is left
    // to the link, which switches it off when a read finds it again.
    void SwitchOffUnitRead();
    // After the switch-off of the unit read: idle, or, for a read taken while the window was
    // behind, back to the activation step it still owes.
    void EndSwitchOff();
    // F6 after a line event, before the window has read the unit on the cable: "TXOFF" goes to
    // the unit on the cable now (SwitchOffUnitOnCable), or, while a read of it is under way,
    // after that read; with no unit on the cable nothing is sent. The status line says which.
    void SwitchOffBeforeRead();
    // The status line's text for that F6 while the unit on the cable is still not read (empty:
    // the line is hidden), and the line shown so.
    std::string SwitchOffStatus() const;
    void ShowSwitchOffStatus();

    // The operator chose a channel in the list (comboSelectedChan_Click): it is his until
    // programmed. A read of the same unit (its restart after another window's job, a blip, a
    // reseat, F9, the window's activation) keeps it shown and puts it into use again; a read
    // of another unit drops it and says so (ChoiceNotKeptTail).
    void NoteChannelChosen(int index);
    // The channel program's reset ended: the unit holds programIndex_ saved.
    void NoteChannelProgrammed();
    // At a read: the index the list shows (the operator's choice kept over the unit's own
    // channel `unitsOwn`), and the word said when the choice is not kept.
    int ChannelShownAtRead(int unitsOwn);

    std::unique_ptr<Diagnostics::LevelMeterControls> meter_;
    // The channel the operator chose and has not programmed (see NoteChannelChosen), and the
    // unit's own selected channel as last read or programmed by this window.
    std::optional<int> chosenChannel_;
    std::optional<int> unitChannel_;
    // The unit read next is switched off first (see SwitchOffUnitRead), and the unit this
    // window keyed, as it stood at the line event.
    bool offOwed_ = false;
    std::optional<ExpectedUnit> keyedUnit_;
    // The operator stayed at the quit with the unit this window keyed away: the link holds it
    // (CommandWindowFrame::UnitLetGo), and until it is seen switched off or a unit is read on
    // the cable the window shows that its transmitter may still be on.
    bool leftAtQuit_ = false;
    // The link's counts when the read of the unit to switch off started.
    LinkEventCounts readAt_;
    // The switch-off of a read taken while the window was behind: its activation step follows.
    bool activateAfterOff_ = false;
    // What the last F6 before a read did (SwitchOffBeforeRead), and the link's counts then;
    // forgotten at the next line event.
    struct OffAsked {
        SwitchOffOnCable done = SwitchOffOnCable::NoUnitOnCable;
        LinkEventCounts at;
    };
    std::optional<OffAsked> offAsked_;
};
