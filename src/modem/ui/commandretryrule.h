// The command convention every modem window follows: one command outstanding at a time,
// the step of the window's job it belongs to, a response timer, the same command sent again
// on a time-out (at most four sends in all), the setup-port baud hunt for a window's first
// command, the check that a modem is attached, and the message that ends a job whose unit
// does not answer.
//
// A window owns one CommandRetryRule next to its timer control `timerResponse` (whose
// timeout calls the window's timerResponse_Timer) and drives it from its own handlers:
// buttons and keys, RxQspData and its timers. The rule keeps no step numbering of its own;
// each window numbers its steps from 1 and 0 means idle. Every command goes to the Primary
// link with QSP function "s".
#pragma once

#include "link/classcomm.h"
#include "link/rings.h"
#include "modem/lineturn.h"
#include "modem/records.h"

#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class CommandRetryRule : private LineTurn::Requester {
public:
    // Sends of one command beyond the first.
    static constexpr std::int16_t MaxResends = 3;
    // The design interval of the response timer, in ms.
    static constexpr int StandardInterval = 1500;

    static constexpr const char* NoModemMessage =
        "Make sure Modem is Connected to Serial Cable and Power is Applied!";
    static constexpr const char* ErrorTitle = "Error";

    // timerResponse is the window's response timer; it must outlive the rule.
    explicit CommandRetryRule(QTimer& timerResponse);
    ~CommandRetryRule();
    CommandRetryRule(const CommandRetryRule&) = delete;
    CommandRetryRule& operator=(const CommandRetryRule&) = delete;

    // ---- State --------------------------------------------------------------------------
    std::int32_t cmdStep = 0;        // 0: idle, no command outstanding
    std::int16_t retryCount = 0;     // resends made of the current command
    std::string replyText;           // reply text gathered for the current command
    UnitAddress dstID = 0;           // unit the window addresses (-1: plain line, Zova port)
    std::int32_t savedQspBaudRate = 9600; // the link's QSP rate when the window loaded
    // The address of the modem on the cable once a window has read it (its short ID), else
    // NoUnitAddress; replies it sends or relays carry it (Replies below).
    UnitAddress localUnit = NoUnitAddress;

    // The link every modem command goes through.
    static classComm& Link();

    // ---- Load, activation, unload -------------------------------------------------------
    // Joins the Primary link's QSP list (opening the link when it is closed); with
    // takeSavedQspBaudRate the link's QSP rate is remembered for the Close button. The
    // window starts with no reply owed to it: what an earlier opening's commands may still
    // bring back answers nothing of this one's.
    void Load(CommSubscriber& window, bool takeSavedQspBaudRate);
    // Stops the timer and leaves every list of the Primary link.
    void Unload(CommSubscriber& window);
    // The response interval: 1500 ms, or the link's ipResponseInterval while the link goes
    // over TCP (IP or Zova port) and that is above designInterval.
    static int ResponseInterval(const classComm& link, int designInterval = StandardInterval);
    // Activation: sets the timer's interval and switches the link to its QSP settings.
    void Activate(int designInterval = StandardInterval);
    // The Close button: a job under way gives the link back the QSP rate it had at load.
    void RestoreQspBaudRate();

    // ---- Timer --------------------------------------------------------------------------
    void StopTimer();
    // Starting always runs the full interval anew. While the window's command waits for the
    // line's turn (LineTurn) the start is owed: the timer starts when the command goes out.
    void StartTimer();
    // The timer runs, or its start is owed to a command waiting for its turn.
    bool TimerRunning() const;

    // ---- The line's turn ----------------------------------------------------------------
    // Every command of the window leaves inside this scope, so that it waits for the line's
    // turn: Send, Resend, StepBaudSearch and SendAside open it themselves; a window that
    // calls the ZoruvurTx senders directly opens it around them.
    [[nodiscard]] LineTurn::Scope Sending() { return LineTurn::Scope(*this); }
    // The window's command waits for its turn (nothing of it has gone out yet).
    bool WaitingForTurn() const { return LineTurn::Primary().Waiting(*this); }
    // Whether a received text reply may be the window's: false when it answers another
    // requester's command (the turn's holder) or is owed to one. TakesReply asks it first;
    // windows that take their replies without TakesReply ask it alone.
    bool TurnTakes(const QspRxEntry& entry);
    // The command outstanding was answered by a frame other than a text reply (a reset's
    // acknowledgement): what the window waits for now (the unit's restart) is no request, so
    // the line is free for others until the window sends again.
    void AnsweredWithoutText();
    // Whether the frame the link delivers now was received after the window's last frame went
    // out (sent at once, or at its turn): a lone ACK received before it cannot acknowledge it.
    bool ReceivedSinceLastSend() const;
    // A command of the window is outstanding: the response timer runs from its send until
    // its reply, or its last time-out, has been handled. The ticks of a unit wait are none,
    // and so are those of an activation wait.
    bool CommandOutstanding() const { return TimerRunning() && !InUnitWait() && !InActivationWait(); }
    // A step of the window's job awaits its reply (cmdStep is not 0), a unit wait and an
    // activation wait not counted: for windows whose job runs from its first command to its
    // last reply.
    bool StepUnderWay() const { return cmdStep != 0 && !InUnitWait() && !InActivationWait(); }
    // Starts the timer to count ticks while the unit on the cable comes back (DSR high again)
    // before the window reads it anew: a wait for the line, with nothing of the window's on
    // its way over the link. It lasts while cmdStep stays the step it began in and nothing
    // is sent (NoteSend ends it).
    void StartUnitWait();
    bool InUnitWait() const { return unitWaitStep_.has_value() && *unitWaitStep_ == cmdStep; }
    // Whether a time-out may be handled now: the window is the main window's active child,
    // no link callback of it is under way (a box it shows while it handles a reply: the
    // replies that arrive meanwhile wait for it, so nothing has timed out) and, where the
    // window asks for it, the socket connection dialog is not open.
    static bool TimeoutGateOpen(const CommSubscriber& window, bool isActiveChild,
                                bool checkSocketDialog);
    // The same gate for a tick of the response timer. A tick held back because the window
    // is not the active child begins an activation wait: the command has had its full
    // interval and its resend waits until the operator brings the window forward, so nothing
    // of the window's is on its way over the link meanwhile (a port swap may be made; the
    // window then goes on with whatever unit its link leads to). The wait ends with the next
    // start, stop or send of the timer's command (a late reply that the window takes), and
    // when a tick is let through.
    bool ResponseTickMayAct(const CommSubscriber& window, bool isActiveChild, bool checkSocketDialog);
    bool InActivationWait() const { return activationWait_ && TimerRunning(); }

    // ---- Sending ------------------------------------------------------------------------
    // First send of a command: cmdStep := step, retryCount := 0, replyText := "", then the
    // command goes out and the timer starts. A window that resends by running its first
    // send again passes asResend (NoteSend).
    void Send(std::string_view command, UnitAddress unit, std::int32_t step, bool asResend = false);
    // Whether the current command may be sent once more.
    bool CanResend() const { return retryCount < MaxResends; }
    // One resend: retryCount + 1, replyText := "", the same command again, the timer
    // started, and the resend counted on the main window's test-number panel.
    void Resend(std::string_view command, UnitAddress unit);
    // After the last resend of a window's first command: the link tries its next setup-port
    // rate. True when it found one; the command has then gone out again (retryCount 0, not
    // counted on the panel). False when the search came back to its first rate or the link
    // does not run QSP on a serial port.
    bool StepBaudSearch(std::string_view command, UnitAddress unit);

    // The banner request of an identity read: "CVR_BANNER" as a plain line over the Zova
    // port, else an empty text frame for unit 0.
    static std::string BannerCommand();
    static UnitAddress BannerUnit();

    // ---- Replies matched to the command outstanding ------------------------------------
    // Every send of a step goes through NoteSend, directly or by Send, Resend and
    // StepBaudSearch. A first send (resend false) starts a new command; a resend empties
    // replyText. The unit answers the sends it heard in order, and an answer may come late:
    // a send that went unanswered may still be answered until the send after it has had its
    // full interval. Whichever send of a command an ":Ok" answers, it is the command's: the
    // first ":Ok" that comes completes the command, so a unit that heard any one of its sends
    // is believed. When sends before the last one went unanswered, that ":Ok" may be the
    // late one of the first of them and every later send's may still follow (a slow unit
    // answers every send it heard): one ":Ok" is then owed for each of those later sends, and
    // each is dropped from the next command (a later command never takes a late ":Ok" of an
    // earlier one); the next command waits for the line until they came or are no longer
    // awaited (LineTurn), so that its own ":Ok" is never one dropped.
    // The owed ":Ok"s are no longer awaited once a resend shows a full interval passed, a full
    // response interval has passed since the last resend (by the program's clock), or the unit
    // answered anything else (it answers in order); nor after the window loads again.
    void NoteSend(UnitAddress unit, bool resend);
    // Every send noted by any window's rule takes the next number of one program-wide order,
    // so that windows sharing a unit know which of their commands the unit heard first (it
    // answers in order). NextSendOrder hands out a number to a send made without NoteSend.
    static std::uint64_t NextSendOrder();
    // The number of the current command's first send, and of its last send (a resend).
    std::uint64_t CommandOrder() const { return commandOrder_; }
    std::uint64_t LastSendOrder() const { return lastSendOrder_; }
    // The job starts again from its first step while a step is under way. When nothing came
    // back since that step's last send, its reply is still to come: the next text reply is
    // taken as that late one and answers nothing of the new run. A resend of the new run ends
    // the wait for it (a reply not back within a full interval is not coming).
    void AbandonStep();
    // A command sent aside from the window's steps (the switch-off of a unit at its read): it
    // goes out as a new command, and the next text reply from the unit is its answer, which
    // answers nothing of the window's steps; when that answer is ":Ok", `acknowledged` runs.
    // A resend of a later step ends the wait for it, as for an abandoned step. A unit wait or
    // an activation wait under way goes on (the timer is not touched).
    void SendAside(std::string_view command, UnitAddress unit, std::function<void()> acknowledged);
    // Whether a received frame counts as a reply to the command outstanding: a text reply
    // must come from the unit addressed (FromUnit), and the ":Ok" still owed by an earlier
    // command (NoteSend) is dropped here. Frames that are no text replies always pass.
    bool TakesReply(const QspRxEntry& entry);
    // Whether a text reply's sender letters name the unit addressed, or the modem on the
    // cable (localUnit), which answers for itself and relays the answers of the units beyond
    // it. A command to unit 0 takes any sender while the modem's own address is unknown;
    // entries without letters (control characters, the plain lines of a simulated QSP link)
    // cannot be judged and pass. The modem on the cable answers under the short ID last
    // written to it as well (classComm::ShortIdWritten): a job may renumber it meanwhile.
    bool FromUnit(const QspRxEntry& entry, UnitAddress unit) const;

    // ---- Replies ------------------------------------------------------------------------
    // Text replies: functions "s" (115) and "t" (116).
    static bool IsTextReply(const QspRxEntry& entry);
    // A text reply holding ":Ok" (exact letter case, anywhere in the frame's data).
    static bool IsOkReply(const QspRxEntry& entry);
    // Gathers an accepted text frame: stops the timer, parses replyText & the frame's data
    // (ParseGathered) and keeps what is left. Returns true when the reply is complete (the
    // parser returned ""); otherwise the timer runs a full interval again.
    using ReplyParser = std::function<std::string(const std::string&)>;
    bool Gather(const QspRxEntry& entry, const ReplyParser& parser);
    // The parse of gathered text behind which a line the parser does not take (a late reply,
    // another command's) never hides a reply: the parse is tried from the start of each line,
    // the latest first, then on the whole text; the first complete one wins (""). Otherwise
    // the text is kept whole (not cut as the parser would), at most MaxGatheredText of it.
    static std::string ParseGathered(const std::string& text, const ReplyParser& parser);
    static constexpr std::size_t MaxGatheredText = 8192;

    // ---- Operator messages and the main window -----------------------------------------
    // Whether a modem is attached (DSR; always true on a socket link). Otherwise shows
    // NoModemMessage and sets cmdStep to 0; the window then unloads.
    bool ModemPresent();
    // "Unit not responding..." with the critical-stop icon and the title "Error".
    static void ShowNotResponding(const std::string& text);
    // The main window's test-number panel: cleared (false) or counted up (true).
    static void IncrementTestNumber(bool tmpFlag);

private:
    // LineTurn::Requester
    bool AwaitsReply() const override;
    void Sent() override;
    void TurnGiven() override;
    double ResponseSeconds() const override;
    bool OwesReply() const override { return owedReply_; }
    bool OwesOk() const override;
    void ReplyNotComing() override;

    // No reply of an earlier command or step is awaited any more.
    void ForgetOwedReplies();
    // A full response interval has passed since the last resend.
    bool ResendIntervalPassed() const;

    QTimer& timer_;
    UnitAddress sentUnit_ = 0;
    bool owedReply_ = false;          // the next text reply is an abandoned step's
    std::function<void()> asideOk_;   // SendAside's: run when the reply owed is ":Ok"
    // The ":Ok"s still owed by sends of an earlier command: the next ones are their late ones.
    std::int16_t lateOksOwed_ = 0;
    // The sends of the current command before its last one that may still be answered.
    std::int16_t earlierSendsOpen_ = 0;
    bool answeredSinceSend_ = false;
    double lastResendTime_ = 0.0;     // seconds since midnight, by the program's clock
    double lastResendInterval_ = 0.0; // the response interval then, in seconds
    std::optional<std::int32_t> unitWaitStep_; // the step of the unit wait, if one began
    bool activationWait_ = false;     // a response tick waits for the window's activation
    bool timerOwed_ = false;          // StartTimer while the command waits for its turn
    bool answeredWithoutText_ = false; // AnsweredWithoutText since the window's last send
    // The link and the number of the last frame it had received when the window's last frame
    // went out (classComm::LinkNumber, QspFrameNumber).
    std::uint64_t sentOnLink_ = 0;
    std::uint64_t sentAfterFrame_ = 0;
    // When the command sent aside went out (seconds since midnight, by the program's clock):
    // the line is held for its answer for a response interval at most.
    double asideSentAt_ = 0.0;
    std::uint64_t commandOrder_ = 0;  // NextSendOrder of the current command's first send
    std::uint64_t lastSendOrder_ = 0; // NextSendOrder of its last send
};
