// The frame of the command windows that drive the modem on the Primary link step by step
// with text commands (tuning wizard, user test, and the calibration and serial-number
// windows): the subscription to the link from load to unload, the checks made at every
// activation, the read of the modem's current parameters through the read-current-parameters
// service, the DSR line, the guards of the window timers, the resend rule and the return to
// idle that starts deferred requests.
//
// The command convention itself (one command outstanding, the response timer, the resend
// count, the "Unit not responding" box, the test-number counter) is the modem windows'
// CommandRetryRule: the frame owns one and keeps its step and resend count in it, so
// stepState and retryCount below are the rule's cmdStep and retryCount.
//
// A window derives from the frame, gives its variations (parameter mode, DSR states, timer
// guards, model check) in FrameOptions, and overrides the hooks: its initial values at load,
// its next step at activation, its set-up from the parameters read, its deferred requests in
// their order, its replies (RxQspData) and its time-outs. Handlers are named after their events
// and tests call them directly.
#pragma once

#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/heldunit.h"
#include "link/swapports.h"
#include "modem/ui/commandretryrule.h"
#include "modem/ui/modemwindowkit.h"
#include "paramui/parmservices.h"
#include "paramui/ui/keyedunitword.h"
#include "paramui/ui/ownreads.h"
#include "params/modemparmimage.h"
#include "platform/dialogs.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The per-window variations of the frame.
struct FrameOptions {
    // The read-current-parameters service's mode: 1 the parameter set, 2 with the deck table.
    std::int32_t parmMode = 1;
    // The window follows the DSR line, with these states for DSR low and DSR high.
    bool followsDsr = false;
    std::int32_t dsrLowState = 0;
    std::int32_t dsrHighState = 0;
    // The window has a diagnostics timer.
    bool hasDiagnosticsTimer = true;
    // The timers also wait while the socket connection dialog is open.
    bool timersCheckSocketDialog = false;
    // Activation in state 2 refuses a Zoruvur-M modem.
    bool refusesZoruvurM = false;
};

class CommandWindowFrame : public ToolWindow,
                           public CommSubscriber,
                           public ComGen::LinkCheckingWindow,
                           public ParmsSubscriber {
    Q_OBJECT

public:
    // States common to the frame windows; the windows number their own steps from 3.
    static constexpr std::int32_t StateIdle = 0;
    static constexpr std::int32_t StateReadingParms = 1;
    static constexpr std::int32_t StateParmsRead = 2;
    // The close's "TXOFF" awaits its acknowledgement (the windows' own steps are numbered
    // well below it).
    static constexpr std::int32_t StateClosingTxOff = 9000;

    // The diagnostics timer's design interval and the one every activation sets.
    static constexpr int DiagnosticsDesignInterval = 1000;
    static constexpr int DiagnosticsInterval = 1250;
    // Response-timer ticks counted after DSR returned before the parameters are read again.
    static constexpr std::int16_t DsrReturnTicks = 5;
    // Reads of its own a window makes for one return of its unit (OwnReadEnded).
    static constexpr int OwnReadsPerReturn = OwnReads::ReadsPerReturn;

    static constexpr const char* ZoruvurMRefused = "Zoruvur-M Modems Do Not Support this Test!";

    // The question asked when the operator closes again while the close waits for the unit
    // this window keyed.
    static constexpr const char* LeaveKeyedQuestion =
        "The Modem this window keyed is not on the cable: its Transmitter is switched off when it is "
        "back.\r\nClose now? The Modem may still be transmitting!";
    // Added to the question whether the unit on the cable is the unit this window keyed, asked
    // when the close meets a unit the serial numbers cannot tell from it.
    static constexpr const char* KeyedUnitOnCableTail =
        "\r\nThis window keyed the Transmitter of the Modem the Parameters were read from. The Transmitter of "
        "the Modem on the cable has been switched off, whatever the answer, and the window closes.\r\nNo also "
        "remembers the Modem keyed: its Transmitter is switched off when it is back (you are asked then if "
        "the Serial Numbers cannot tell).";
    // The same, asked while the program's quit is under way: the program may end before that
    // Modem is back, and the quit asks next about what it would leave.
    static constexpr const char* KeyedUnitOnCableAtQuitTail =
        "\r\nThis window keyed the Transmitter of the Modem the Parameters were read from. The Transmitter of "
        "the Modem on the cable has been switched off, whatever the answer, and the window closes.\r\nNo: the "
        "Modem keyed may still be transmitting, and the quit asks next whether to leave it so.";
    // The tail for the close's question, as for the program's state now.
    static const char* KeyedUnitOnCableTailNow();
    // Added to the question whether the unit read is the unit this window keyed, asked when a
    // read after a line event finds a unit the serial numbers cannot tell from it.
    static constexpr const char* SameKeyedUnitTail =
        "\r\nThis window keyed the Transmitter of the Modem the Parameters were read from. The Transmitter of "
        "the Modem on the cable has been switched off, whatever the answer.\r\nYes: it is that Modem, and this "
        "window goes on with it.\r\nNo: it is another Modem, which this window goes on with unkeyed; the Modem "
        "keyed may still be transmitting, and its Transmitter is switched off when it is back.";
    // The same, asked while the program's quit is under way: the program may end before that
    // Modem is back, and the quit asks next about what it would leave.
    static constexpr const char* SameKeyedUnitAtQuitTail =
        "\r\nThis window keyed the Transmitter of the Modem the Parameters were read from. The Transmitter of "
        "the Modem on the cable has been switched off, whatever the answer.\r\nYes: it is that Modem, whose "
        "Transmitter is off now.\r\nNo: it is another Modem; the Modem keyed may still be transmitting, and the "
        "quit asks next whether to leave it so.";
    // The caption's addition while the close waits.
    static constexpr const char* WaitCaption = " - Closing when the Modem is back (Tx may be on)";

    ~CommandWindowFrame() override;

    // Controls of the frame.
    QTimer* timerResponse =
        ModemWindowKit::MakeTimer(*this, "timerResponse", CommandRetryRule::StandardInterval);
    QTimer* timerDiagnostics = nullptr; // nullptr in a window without one

    // The command convention; stepState and retryCount live in it.
    CommandRetryRule rule{*timerResponse};
    std::int32_t& stepState = rule.cmdStep;
    std::int16_t& retryCount = rule.retryCount;
    // The reply text gathered for the present step; every send of a step empties it.
    std::string& replyText = rule.replyText;

    // True once a read of the current parameters was started for the present connection.
    bool parmsRequested = false;
    // True once the last read of the current parameters succeeded and modemParms holds the
    // modem's set: cleared at load, when a read starts, when DSR drops (the cable may come
    // back on another unit) and when the link's device is lost, reopened or changed. What
    // the window sends from modemParms, or programs into the modem, waits for it.
    bool parmsTaken = false;
    // The transmitter may be keyed by this window: a keying command went out (NoteKeyed) and
    // the unit keyed confirmed no "TXOFF" or reset since, of this window or of another one on
    // the link (LinkTransmitterOff: after a line event, only once this window has read the
    // unit on the cable), and no read found another unit in its place (the window then let go
    // of the unit keyed: LetGoOfKeyedUnit). The window sends "TXOFF" before it closes while
    // it is set.
    bool transmitterKeyed = false;
    // The unit's transmitter may have been keyed by another window before this one took its
    // deck over: "TXOFF" goes out before this window closes, although it keyed nothing itself.
    bool txOffBeforeClose = false;
    // The window was closed while the unit it keyed was away: the close waits for the unit
    // (told in the caption), read again, and ends the keying on it; with quitWhenUnitBack the
    // program's quit then follows. The wait takes the unit's return from the link whatever
    // window is in front: the unit is read as soon as it is back, and its transmitter is
    // switched off after the read. Nothing else goes to the unit meanwhile.
    bool closeWhenUnitBack = false;
    bool quitWhenUnitBack = false;
    // The window's own copy of the modem's parameter set.
    ModemParmImage modemParms;
    // The Primary link's port number at the last activation.
    std::int16_t lastPortNumber = 0;
    // The link's DeviceChangeCount when the set was taken.
    std::uint32_t parmsDeviceChanges = 0;
    // The unit the set was taken from (link/heldunit.h): a job that writes the set back is
    // given heldUnit.Expected().
    HeldUnit heldUnit;
    // What the last read taken found against the unit this opening held before it (Same
    // when it held none), and that unit's serial number: a window that goes on with the
    // unit after a line event tells another unit from its own by them.
    ExpectedUnit::Verdict unitFound = ExpectedUnit::Verdict::Same;
    std::uint32_t unitHeldBefore = 0;
    // The serial number this program gave that unit, when it had none (Program Serial Number).
    std::optional<std::uint32_t> unitGivenBefore;

    const FrameOptions& Options() const { return options_; }

    // ---- Window events ------------------------------------------------------------------
    void Form_Load() override;
    void Form_Activate() override;
    // A close (the program's quit too) while the unit this window keyed is away waits for the
    // unit (KeyedUnitAway, WaitForKeyedUnit); the operator's asks AgreesToClose before it
    // waits, so the unload at the unit's return loses nothing unasked. The operator's close or quit of a window that
    // may have keyed the unit on the cable switches it off first and unloads once the unit
    // has acknowledged it (SwitchOffThenClose): a line event before that turns the close into
    // the wait for the unit. Any other close goes on (AgreesToClose asked first).
    bool Form_QueryUnload(UnloadMode unloadMode) override;
    bool Form_Unload() override;
    virtual void timerResponse_Timer();
    virtual void timerDiagnostics_Timer();
    // A job of the window's own that waits for the unit starts once no other window's writing
    // job has it (UnitFreeOrWait).
    void UnitWriteJobOver() override;

    // ---- Link callbacks -----------------------------------------------------------------
    void RxDsrChange(bool& dsrFlag) override;
    // A command outstanding is the job, the resends and the waits the response timer counts
    // (a reset's restart) included, and so is a transmitter this window may have keyed: the
    // unit must hear the window's "TXOFF" or reset, not be left keyed behind another port.
    // The window's own read is the read service's job; the wait for a unit coming back on
    // the line and the wait for the next activation are none: the window then reads whatever
    // unit its link leads to, as it does at every activation after a port change.
    std::string LinkJob() const override;
    void RxSRecordData(std::int16_t rxSRecordIndex) override;
    // Another window's "TXOFF" or station reset was acknowledged (a test console ending its
    // test), or the unit restarted: the transmitter this window keyed before that command
    // went out (before the restart frame came) is off. A keying sent after it keeps the mark,
    // and so does a keying step still awaited (its resend may key the unit again). Only news
    // of the unit this window read last counts (UnitOnCableIsLastRead): after a line event,
    // news from a unit the window has not read yet ends nothing.
    void LinkTransmitterOff(std::uint64_t commandOrder) override;
    // The device behind the link went away, came back or is another port's: the set held is
    // forgotten as when DSR drops. A window that follows DSR waits, while the device is away,
    // as for a fallen DSR; when it is back (the link looks for it by itself) the window reads
    // the unit there at once, in front or not. Any other window reads at its next activation.
    void LinkDeviceChanged(bool present) override;

    // ---- The keeper of keyed units (classComm::KeyingsHeld) ------------------------------
    // Every keying this window makes is entered with the keeper at its command (NoteKeyed) and
    // held while transmitterKeyed stands. After a line event the keeper reads the unit back
    // behind whatever window is in front and switches it off; a window in front, or whose
    // close waits for the unit, reads it itself as before.
    bool HoldsKeying() const override { return loaded && transmitterKeyed; }
    bool ReadsReturnItself() const override { return loaded && (IsActiveChild() || closeWhenUnitBack || closing_); }
    // The keeper's switch-off at the unit's return, before the window's read: "TXOFF" aside
    // to the unit on the cable, once for the return, while nothing of this window's is
    // awaited and no read is under way. Its answer changes nothing: the window's read, its
    // question and its own switch-off follow as they would.
    bool SwitchOffUnitBack() override;
    std::string LinkJobBesidesKeying() const override
    {
        return rule.CommandOutstanding() ? CaptionText() : std::string();
    }
    // The keeper's read found this window's unit by its serial number and the unit
    // acknowledged its switch-off: the keying ends (KeyingEndedByKeeper tells the window).
    void LinkKeyingSwitchedOff(std::uint64_t commandOrder) override;
    // A read found another unit on the cable than the unit this window keyed: the window says
    // at once that the unit keyed may still be transmitting (KeyedUnitWord), once for that
    // keying.
    void LinkKeyedUnitNotOnCable(const ExpectedUnit& keyed, std::uint32_t foundSerial) override;

    // ---- The read-current-parameters service's call back -------------------------------
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;
    bool SubscriberLoaded() const override { return loaded; }
    // The window in front lets its own read go on behind it (the read service's window may
    // stay behind when the read starts from this window's activation); so does a window whose
    // close waits for its keyed unit, whatever window is in front.
    bool SubscriberIsActiveChild() const override { return loaded && (IsActiveChild() || closeWhenUnitBack); }
    // Back to the front after its read or job, unless the read was started while another
    // window was in front (a unit read at its return behind that window): the window in front
    // stays there.
    void SubscriberTakeFocus() override;

    // The return to idle: state 0, then the deferred requests in the window's order. While the
    // close waits for the keyed unit no deferred request runs: the unit's return is read and
    // the close ends the keying.
    void SetIdle();
    // A read was asked and is kept until the word or the step under way has ended (see
    // ReadCurrentParms).
    bool ReadOwed() const { return readOwed_.has_value(); }
    // The operator asked this window to close (its close, its test's end, or the program's
    // quit) since it was loaded: the close goes on through every step and every line event,
    // and nothing keys or sets up the unit again.
    bool Closing() const { return closing_; }
    // The window unloads by itself once its close is over, unless the program's quit follows
    // that close.
    bool CloseUnderWay() const override { return closing_ && !quitWhenUnitBack; }

    // ---- The program's quit (KeyedUnitsAtQuit) -------------------------------------------------
    // The unit this window keyed, while KeyedUnitOutOfReach.
    std::vector<ExpectedUnit> KeyedUnitsOutOfReach() override;
    // The operator stayed at the quit: no quit follows this window's close. A window not
    // closing stays open with all it holds, and lets go of the unit it keyed that is away (or
    // back and not read since a line event) to the link, whose watch and read service switch
    // it off at its return whatever window reads (RememberUnitKeyed); what the window shows
    // of its keying ends (KeyingLeftAtQuit). A close asked before the quit goes on.
    void StayAtQuit() override;
    bool HoldsPutOffQuit() const override { return loaded && quitWhenUnitBack; }
    // The window's read of the unit on the cable after a line event, while a transmitter it
    // keyed may be on, is under way (the read service reads for it).
    bool ReadsKeyedUnitBack() const override;
    std::string PlainCaptionText() const override;
    // The quit goes on leaving the unit keyed that is away (the operator agreed to it): the
    // link remembers the unit, and the window no longer waits for it.
    void LeaveUnitAtQuit();

    // The message of a request refused because the modem's parameters were not read.
    static constexpr const char* ParmsNotReadMessage = "The Modem's Parameters have not been read!";

protected:
    CommandWindowFrame(const char* objectName, FrameOptions options);

    // ---- Hooks of the window ------------------------------------------------------------
    // Clears every pending flag (load).
    virtual void ClearPendingFlags() {}
    // The window's own initial values at load, after the frame's part (table A).
    virtual void OwnLoad() {}
    // The window's next step at activation, chosen by stepState (after the checks).
    virtual void ActivateNextStep() {}
    // The window's set-up from modemParms after a read was taken.
    virtual void TakeParms() {}
    // The read mode of a read for a close that waits for the keyed unit (only its identity is
    // needed to switch it off): the window's own by default.
    virtual std::int32_t CloseReadMode() const { return options_.parmMode; }
    // The deferred requests, in the window's order: each one set is cleared and made.
    virtual void RunPendingRequests() {}
    // A response-timer tick that passed the guard, with the timer stopped, in any state but
    // the DSR-high wait.
    virtual void ResponseTimeout() {}
    // A diagnostics-timer tick that passed the guard.
    virtual void DiagnosticsTick() {}
    // The operator's close or quit (not the program's own unload) may go on: asked before
    // anything is sent for the close.
    virtual bool AgreesToClose(UnloadMode /*unloadMode*/) { return true; }
    // The operator closes (or quits) while a transmitter this window keyed may be on and its
    // unit is on the cable: the transmitter is switched off and the window unloads once the
    // unit has acknowledged it. The frame sends "TXOFF" and awaits it (StateClosingTxOff); a
    // window whose test ends with a station reset ends it here and closes after it.
    virtual void SwitchOffThenClose(UnloadMode unloadMode);

    // ---- Frame procedures ---------------------------------------------------------------
    // Asks the read-current-parameters service for the modem's parameters (state 1). A read
    // the program's own work asks for (a timer, a reply, a line event) runs out of sight and is
    // a read of the window's own: see OwnReadEnded.
    // A read the operator asks for (F9) while a step of the window has its request out on the
    // line is kept (ReadOwed) and starts once the step has ended: the read service would take
    // the line beneath the step, and the step's reply would be lost or taken by the read.
    virtual void ReadCurrentParms();
    // Tells the operator that the unit did not answer the step under way, then ends the step:
    // `stepEnd` (SetIdle when empty), if the window is still loaded. The word runs the event
    // loop and the operator may press the window's keys meanwhile: a read asked then (F9)
    // waits for the word and starts once the step has ended, so that the step's end (its job
    // over, its pending keys) is not taken for the read's. The question whether the unit read
    // is the unit keyed holds a read asked beneath it the same way, until the read it asks
    // about has been taken. When a reply beneath the word carried the step on or ended it (and
    // a key may have started another step since), `stepEnd` does not run: what is under way
    // then ends by its own steps. Called at a response time-out, with the timer stopped.
    void GiveUpStep(const std::string& message, const std::function<void()>& stepEnd = {});
    // Starts the read kept beneath a word or a step, from the event loop, once no word is
    // open and no step has its request out; until then it stays kept.
    void StartReadOwed();
    // Runs the read kept, once it may start (ReadCurrentParms by default).
    virtual void RunReadOwed() { ReadCurrentParms(); }
    // A step of the window has its request out on the line and waits for its reply (its
    // resends and its waits included); the read service must not take the line from it.
    bool StepUnderWay() const;
    // A read the operator asks for now is kept: a word of GiveUpStep is open, or a step is
    // under way.
    bool OperatorReadWaits() const { return stepWordsOpen_ > 0 || StepUnderWay(); }

    // ---- Reads of the window's own -------------------------------------------------------
    // A read of the window's own that fails (the unit does not answer, or the read ends for
    // another cause with the unit still on the cable) is read again out of sight, without a
    // box, until the reads of that return of the unit (one line event) are used up; the last
    // one's failure is told once: by the read's box, or by the window's own word where it says
    // so itself (SaysOwnReadsUsedUp). A read the operator asks for (a key, a menu, bringing
    // the window forward) shows its box when it fails, as always.
    // The read under way is one of the window's own.
    bool OwnReadUnderWay() const { return ownReads_.UnderWay(); }
    // The return of the unit on the cable now has reads of the window's own left.
    bool OwnReadsLeft() const { return ownReads_.ReadsLeft(); }
    // Called first by the window's UpdateParms: ends the window's own read, and when it failed
    // with reads left for its return, reads the unit again once the call backs are over (the
    // window idle meanwhile, parmsRequested cleared). True when it will.
    bool OwnReadEnded(bool parmsWereFound, bool typeMismatch);
    // The read just started is a check the window's own steps answer when it fails: the frame
    // does not read again for it, and its failure shows the read's box.
    void KeepReadOnce();
    // The window tells the operator itself when its reads are used up (a word in its status
    // line): none of its own reads then shows the read's box.
    virtual bool SaysOwnReadsUsedUp() const { return false; }
    // Reads the unit again after a failed read of the window's own.
    virtual void ReadOwnAgain() { ReadCurrentParms(); }
    // Activation steps 1 to 4: response interval, diagnostics interval, QSP settings, port
    // change (clearing parmsRequested when clearOnPortChange).
    void ActivationLinkChecks(bool clearOnPortChange);
    // Whether a timer tick may act now.
    bool TimerGateOpen() const;

    // A command to the modem on the cable: unit 0, QSP function "s".
    // It is the window's own request: it waits for the line's turn (LineTurn), as does every
    // other command the window sends (SendInTurn around the ZoruvurTx senders).
    void SendText(std::string_view command);
    // Runs `send` (ZoruvurTx senders) as the window's own request.
    void SendInTurn(const std::function<void()>& send);
    // First send: stepState := state, replyText emptied, the command goes out,
    // retryCount := 0, timer on.
    void SendAndAwait(std::int32_t state, const std::function<void()>& send);
    // The resend rule at a time-out: with retryCount below 3 replyText is emptied and the
    // command sent again by resend (which may set retryCount to 0 itself), retryCount := the old count + 1, the
    // timer runs again and the resend is counted on the test number when count is set;
    // otherwise giveUp runs. Returns whether it resent.
    bool ResendOrGiveUp(const std::function<void()>& resend, const std::function<void()>& giveUp,
                        bool count = true);
    // A wait of limit + 1 ticks: retryCount + 1 and the timer again while retryCount is below
    // limit, else expired runs.
    void WaitTicks(std::int16_t limit, const std::function<void()>& expired);

    // The ring entry at rxQspIndex when it counts as a reply to the step's command
    // (CommandRetryRule::TakesReply: from the unit addressed, not the late ":Ok" an earlier
    // command still owes); nullptr otherwise, as if nothing had arrived.
    const QspRxEntry* ReplyEntry(std::int16_t rxQspIndex);
    // The text replies "s" and "t", and those holding ":Ok".
    static bool IsTextReply(const QspRxEntry& entry) { return CommandRetryRule::IsTextReply(entry); }
    static bool IsOkReply(const QspRxEntry& entry) { return CommandRetryRule::IsOkReply(entry); }
    // The station reset command for this window's modem.
    std::string StationResetCommand() const;
    static bool LinkOnZovaPort();
    // The read's set is the modem's now: parmsTaken, with the link's device-change count of
    // that moment; heldUnit takes the unit with the link's counts as they stood when the read
    // started, unitFound says whether it is the one held before. Then the unit this window
    // keyed (except in a close that waits for it: its own steps decide): a unit read whose
    // serial number is not that of the unit keyed makes the window let go of the unit keyed
    // (LetGoOfKeyedUnit); one the serial numbers cannot tell from it is asked about
    // (AskAboutKeyedUnit). False when the read no longer stands after that question: the
    // window was closed, or the line changed, behind it.
    bool NoteParmsTaken();
    // The operator's answer, at the read of the return whose counts are `readStart`, whether
    // the unit read is the unit this window keyed (or the unit it measured or tuned, which
    // the window keyed): whichever question of the window asked it, the window asks nothing
    // more about that return.
    void NoteKeyedUnitAnswer(LinkEventCounts readStart, bool same);
    std::optional<bool> KeyedUnitAnswerAt(LinkEventCounts readStart) const;
    // The tail of the question AskAboutKeyedUnit asks: what each answer does in this window.
    virtual std::string KeyedUnitQuestionTail() const { return SameKeyedUnitTail; }
    // Whether the unit read is `keyed`, in the program's quit once the operator agreed in it to
    // leave that unit keyed: No, asked no more (what he agreed stands for the quit); nothing
    // otherwise, and the window asks.
    static std::optional<bool> AnswerAgreedAtQuit(const ExpectedUnit& keyed);
    // A read after a line event found a unit the serial numbers cannot tell from the unit this
    // window keyed (the read started at `readStart`): its transmitter is switched off now, before
    // the operator is asked about it, whatever he answers (a "TXOFF" to a unit that is not keyed
    // changes nothing); once for that return, and nothing when the line changed since. The
    // command goes aside from the window's steps (its ":Ok" answers none of them). Its
    // acknowledgement tells the link and the other windows (TellTransmitterOff), and ends this
    // window's keying once the unit read is known to be the unit keyed.
    void SwitchOffUnitReadFirst(LinkEventCounts readStart);
    // SwitchOffUnitReadFirst (or SwitchOffUnitOnCable) went to the unit of the return whose
    // read started at `readStart`.
    bool SwitchedOffAtRead(LinkEventCounts readStart) const { return offSentAt_ == readStart; }
    // ...and that unit acknowledged it.
    bool SwitchOffAcknowledgedAt(LinkEventCounts readStart) const
    {
        return offSentAt_ == readStart && offAckedAtRead_.has_value();
    }
    // What the operator's switch-off, asked after a line event before the window has read the
    // unit on the cable again, did (SwitchOffUnitOnCable).
    enum class SwitchOffOnCable {
        Sent,          // "TXOFF" went to the unit on the cable
        NoUnitOnCable, // DSR is low: nothing was sent
        AfterRead,     // a read of the unit is under way: the switch-off follows it
        Refused,       // another window holds the link (the operator was told)
    };
    // The operator asks for the transmitter off after a line event, before the window has read
    // the unit on the cable again: "TXOFF" goes to that unit at once, aside from the window's
    // steps and its wait for the unit (a switch-off of a unit that is not keyed changes nothing,
    // so it needs no read first), every time it is asked. As at SwitchOffUnitReadFirst, its
    // acknowledgement tells the link and the other windows, and it ends this window's keying only
    // once the window's read has found that the unit on the cable is the unit keyed
    // (NoteParmsTaken), since the unit on the cable may not be the unit keyed.
    SwitchOffOnCable SwitchOffUnitOnCable();
    // parmsTaken, cleared first when the link's device changed since the set was taken (a
    // window inside a callback of its own hears LinkDeviceChanged only after it returns).
    bool ParmsStillTaken();
    // True when the parameters were taken; otherwise the operator is told that they have not
    // been read. What it returns is decided before the box: a read that ends while the box is
    // open does not carry out what was refused (the operator asks again).
    bool ParmsTakenOrRefuse();
    // Sends "TXOFF" (nothing awaited) when the transmitter may be keyed by this window, or
    // the window is to unkey a deck it took over.
    void SendTxOffIfKeyed();

    // The program's quit closes this window and the unit on the cable did not answer the
    // close's switch-off or end of test: the unit is not read again for the quit, whose one
    // box names it as maybe still transmitting (QuitReadFailed), and nothing else is said here.
    // False, and nothing done, outside such a quit.
    bool QuitNamesSilentUnit();

    // ---- A close while the keyed unit is away -------------------------------------------
    // A close the operator asked for is under way (Closing). A window whose close runs
    // through steps of its own (a station reset) notes it there; a line event that comes
    // before those steps have ended then turns the close into the wait for the keyed unit
    // (or, nothing keyed, unloads the window), as a close asked while the unit is away.
    void NoteClosing() { closing_ = true; }
    // DSR fell or the device changed since the window's last read of the unit.
    bool UnitEventSinceRead() const { return unitEventSinceRead_; }
    // The unit on the cable is the one the window's last read found: no line event since
    // that read started, whether or not the window has heard of it yet.
    bool UnitOnCableIsLastRead() const;
    // A transmitter this window keyed is on a unit that is away: DSR is low, or a line event
    // came since the window's last read of the unit.
    virtual bool KeyedUnitAway();
    // The window has not told yet whether the unit on the cable is the unit it keyed: its read
    // of that unit after a line event is under way (a table read included), or its question
    // whether it is that unit is open.
    virtual bool KeyedUnitUntold() const;
    // What the program's quit can do about the unit this window keyed (KeyedUnitsAtQuit): a
    // transmitter it keyed is on a unit off the cable, or on one the window has not told from
    // the unit on the cable yet (KeyedUnitUntold). A unit on the cable that can be read now is
    // in reach, read or not since a line event: the quit reads it if it must and switches it
    // off (WaitForKeyedUnit).
    bool KeyedUnitOutOfReach();
    // A close (quit: the program's) asked while KeyedUnitAway: the first one waits for the
    // unit; asked again, the operator may close now, told that the modem may still be
    // transmitting. True while the close waits.
    bool WaitForKeyedUnit(bool quit);
    // The unit is back and read while the close waits: its transmitter is switched off
    // (SwitchReturnedUnitOff) when it is the unit keyed or may be; in the second case the
    // unit on the cable is sent "TXOFF" first (SwitchOffUnitReadFirst) and the operator is
    // then asked whether it is the unit keyed: unless he says so the unit keyed is remembered
    // (LeaveKeyedUnit) for its own return, the unit on the cable settled by his answer.
    // Another serial number is left as it is and the window closes, the operator told,
    // naming both, that the keyed one may still be transmitting (the link remembers it, and
    // the read that finds it switches it off).
    void EndKeyingOfReturnedUnit();
    // The window lets go of the unit it keyed before the unit was switched off: the link
    // remembers it (RememberUnitKeyed) when a transmitter may be keyed.
    void LeaveKeyedUnit(const ExpectedUnit& unit, std::optional<LinkEventCounts> settledAt = std::nullopt);
    // A read found on the cable a unit that is not the one this window keyed (another serial
    // number, or the operator said so: `settledAt` is then the counts of that return): the
    // window lets go of the unit it keyed, which the link remembers, and its transmitterKeyed
    // ends. Whichever read finds that unit again switches it off (formParmsGetCurrent), whatever
    // units came between and whichever window reads: the window's own reads while it is open,
    // and the watch for the unit's return once it has unloaded (WatchUnitsLetGo).
    // NoteParmsTaken does it by itself for another serial number; a window that asks the
    // operator calls it on his No.
    void LetGoOfKeyedUnit(std::optional<LinkEventCounts> settledAt = std::nullopt);
    // The last read taken let go of the unit this window had keyed (LetGoOfKeyedUnit).
    bool KeyedUnitLetGo() const { return keyedUnitLetGo_; }
    // The units this window let go of keyed are watched for (KeyedUnitWatch) once it unloads:
    // while it is open its own reads meet them. Called by every unload.
    void WatchUnitsLetGo();
    // The unit this window last let go of keyed, as the link remembers it.
    const std::optional<ExpectedUnit>& UnitLetGo() const { return unitLetGo_; }
    // The operator's answer, at the read of the return whose counts are `readStart`, to the
    // read service's question whether the unit on the cable is the unit this window let go of
    // keyed (formParmsGetCurrent::KeyedUnitAnswer): the window asks nothing more about it then.
    std::optional<bool> AnswerAboutUnitLetGo(LinkEventCounts readStart) const;
    // The link remembers the unit keyed (classComm::RememberKeyedUnit; `settledAt`: the counts
    // of a return whose unit the operator said is not that one), and the watch for its return
    // begins (KeyedUnitWatch).
    void RememberUnitKeyed(const ExpectedUnit& unit, std::optional<LinkEventCounts> settledAt) const;
    // The operator stayed at the quit and the window let go of the unit it keyed
    // (StayAtQuit): what it shows of the keying ends, and nothing it holds keys the unit again.
    virtual void KeyingLeftAtQuit() {}
    // The keeper switched off the unit this window keyed, read behind it after a line event
    // (LinkKeyingSwitchedOff): what the window shows of the keying ends.
    virtual void KeyingEndedByKeeper() { ShowKeyingState(); }
    // What the window shows of its keying after a line event, at the read that follows and
    // when the keying ends: while KeyedUnitUnread, that the transmitter may still be on.
    virtual void ShowKeyingState() {}
    // A transmitter this window keyed may still be on a unit it has not read since a line
    // event.
    bool KeyedUnitUnread() const { return loaded && transmitterKeyed && unitEventSinceRead_; }
    // The window closes once the unit has acknowledged its "TXOFF" (the close's switch-off,
    // resent as any command; unanswered, the close waits for the unit again); with nothing
    // keyed it closes at once. A window whose test ends otherwise (a station reset) ends it
    // here and closes after it.
    virtual void SwitchReturnedUnitOff();
    void ShowWaitCaption(bool waiting);
    // Asked before the first write of a job of the program's own (the reset that ends a test
    // or a run), which must not be dropped: true when no other window's writing job has the
    // unit. Otherwise the job waits for that job's end, the caption saying whose job it waits
    // for, and `retry` (the job asked again, whole) runs then (UnitWriteJobOver); false.
    bool UnitFreeOrWait(std::function<void()> retry);
    // A job waiting for the unit (UnitFreeOrWait) is dropped: the window ends without it.
    void DropJobWaitingForUnit();
    bool JobWaitsForUnit() const { return static_cast<bool>(jobAfterUnit_); }
    // The window's writing job (UnitWriteJob) is over, whichever way: the quit and the jobs
    // waiting for the unit hear of it. `hadJob`: whether one was under way before the change.
    void TellUnitJobEnded(bool hadJob) const;
    // At unload: a job waiting for the unit is dropped, and the window's writing job ends.
    void UnitJobsEndWithWindow();
    // At unload: the wait's caption goes, and a quit put off for the unit follows.
    void FollowPutOffQuit();
    // A keying command of the step now awaited has gone out: transmitterKeyed.
    void NoteKeyed();
    // Seconds since midnight as "hh:mm:ss".
    static std::string TimeOfDayText(double seconds);
    // The question whether the unit read (modemParms) is the unit this window keyed
    // (General::SameUnitQuestion), with a line before its last one that names the unit keyed by
    // when it was keyed, so that it is told from another unit asked about at the same read.
    std::string KeyedUnitSameQuestion(std::uint32_t keyedSerial, bool eventSince,
                                      std::optional<std::uint32_t> givenSerial) const;
    // The reply handlers' first call: while the close's "TXOFF" is awaited, takes its
    // acknowledgement (the transmitter is off and the window unloads) and answers true for
    // every reply then, which the window's own steps must not take.
    bool TakeClosingReply(std::int16_t rxQspIndex);
    // The unit acknowledged this window's "TXOFF" or station reset: its transmitter is off,
    // for this window and for every other window on the link that keyed it.
    void NoteTransmitterOff();
    // A box of the window's own says now that `keyed` may still be transmitting, at the read
    // that found another unit: true when the word about it was not said yet for this keying,
    // which is then not said again (KeyedUnitWord::Take).
    bool TakeKeyedUnitWord(const ExpectedUnit& keyed) { return keyedUnitWord_.Take(keyed); }
    // The same, where the box says it only when a read found the unit keyed replaced: true
    // when that word waits to be said (KeyedUnitWord::TakeWaiting).
    bool TakeWaitingKeyedUnitWord(const ExpectedUnit& keyed) { return keyedUnitWord_.TakeWaiting(keyed); }
    // A box of the window's own at this read says what the word waiting for the event loop
    // would, with its own text: that word (its unit and text), not said again for this keying.
    std::optional<KeyedUnitWord::WaitingWord> TakeWaitingKeyedUnitWord() { return keyedUnitWord_.TakeAnyWaiting(); }

private:
    // The job of the program's own that waits for the unit (UnitFreeOrWait).
    std::function<void()> jobAfterUnit_;
    void ShowJobWait(const std::string& job);
    void DsrReturnTick();
    // "TXOFF" aside to the unit on the cable of the return whose counts are `at`; see
    // SwitchOffUnitReadFirst.
    void SendSwitchOffAside(LinkEventCounts at);
    // A read after a line event found a unit the serial numbers cannot tell from the unit this
    // window keyed: the operator says whether it is that unit (once for this return; an answer
    // given to another question of the window or of the read service about the same return
    // stands). Yes: the keying goes on, and the switch-off of the unit on the cable ends it.
    // No (the default): the window lets go of the unit keyed, which the link remembers with
    // this return settled (LetGoOfKeyedUnit), so the unit read is never taken for it. When the
    // line changed or the window closed behind the question, the unit keyed is remembered
    // for its own return and nothing is taken from the read. Returns whether the read stands.
    bool AskAboutKeyedUnit(LinkEventCounts readStart);
    // The read's unit is gone behind the question: the window waits for the unit as after a
    // line event and reads it again.
    void DropReadGoneBehindQuestion();
    // The close's "TXOFF" was not acknowledged after its resends, with no line event: the
    // unit is treated as away, and the close waits for it (read until it answers). The
    // program's quit does not wait: it names the unit in its box (QuitReadFailed).
    void ClosingTxOffUnanswered();
    // A line event during a close under way (Closing): the close waits for the unit when a
    // transmitter may be keyed, else the window unloads (nothing to switch off).
    void MeetUnitEventWhileClosing();
    // While the close waits: the unit that is back and not read since the event is read now.
    void ReadReturnedUnitForClose();
    // The link's device is back (LinkDeviceChanged): the unit there is read now, whatever
    // window is in front, unless something else took the window over meanwhile.
    void ReadUnitBackOnDevice();

    FrameOptions options_;
    // The word about a unit keyed that a read found replaced by another one.
    KeyedUnitWord keyedUnitWord_;
    // A resend of ResendOrGiveUp is under way (its routine may be the step's first send).
    bool resending_ = false;
    // heldUnit was taken in this opening (it lives on between openings).
    bool unitHeldThisLoad_ = false;
    // The unit held before the last read taken (any unit when none was), and the link's counts
    // when that read started.
    ExpectedUnit expectedBefore_;
    LinkEventCounts readCounts_;
    // See Closing().
    bool closing_ = false;
    // The close under way was begun by the program's quit (WaitForKeyedUnit, or its switch-off
    // of the unit on the cable).
    bool closeIsQuits_ = false;
    // The quit's read of the unit keyed, or its switch-off, on the cable, failed (the unit did
    // not answer): the
    // unit is out of the quit's reach, and its one box names it (KeyedUnitOutOfReach).
    bool quitReadFailed_ = false;
    // The quit's read failed: the window no longer waits to close; the quit goes on to its box,
    // which names the unit keyed, and the operator's answer decides (leave it, or stay).
    void QuitReadFailed();
    // The window's last read was started while another window was in front.
    bool readFromBehind_ = false;
    // Words of GiveUpStep open, and the origin of a read asked beneath them or beneath a step
    // under way.
    int stepWordsOpen_ = 0;
    std::optional<Platform::Origin> readOwed_;
    // Looks again for the read owed after a failed read of the window's own while another
    // read runs.
    QTimer* timerOwnRead_ = ModemWindowKit::MakeTimer(*this, "timerOwnRead", OwnReads::OwedInterval);
    // The window still wants the read owed after a failed read of its own.
    bool OwnReadStillOwed() const;
    // The window's reads of its own (see OwnReadUnderWay).
    OwnReads ownReads_{*this, *timerOwnRead_, [this] { return OwnReadStillOwed(); },
                       [this] {
                           rule.StopTimer();
                           ReadOwnAgain();
                       }};
    // DSR fell or the device changed since the window's last read of the unit.
    bool unitEventSinceRead_ = false;
    // The caption without the wait's addition.
    QString plainCaption_;
    // The step that awaited the reply to the window's last keying command, and the send
    // order of that command.
    std::int32_t keyingStep_ = StateIdle;
    std::uint64_t keyingOrder_ = 0;
    // The unit the window's last keying command went to (the unit held then), and when that
    // command went out (seconds since midnight): the question about the unit names it so.
    std::optional<ExpectedUnit> keyedUnit_;
    double keyedTime_ = 0.0;
    // See KeyedUnitLetGo and UnitLetGo.
    bool keyedUnitLetGo_ = false;
    std::optional<ExpectedUnit> unitLetGo_;
    // A unit was let go of since load: the watch begins at unload.
    bool watchAtUnload_ = false;
    // See NoteKeyedUnitAnswer.
    struct KeyedUnitAnswer {
        LinkEventCounts readStart;
        bool same = false;
    };
    std::optional<KeyedUnitAnswer> keyedUnitAnswer_;
    // AskAboutKeyedUnit's question is open; an acknowledged switch-off heard meanwhile (its
    // command order) ends the keying only if the answer is that the unit read is the unit keyed.
    bool askingAboutKeyedUnit_ = false;
    std::optional<std::uint64_t> offWhileAsking_;
    // See SwitchOffUnitReadFirst: the return it went to, the order of its command and, once
    // the unit acknowledged it, that order again.
    std::optional<LinkEventCounts> offSentAt_;
    std::uint64_t offSentOrder_ = 0;
    std::optional<std::uint64_t> offAckedAtRead_;
    // The return SwitchOffUnitBack went to.
    std::optional<LinkEventCounts> offBackAt_;
};
