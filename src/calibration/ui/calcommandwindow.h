// The common part of the calibration windows that tune the deck to a test channel and then
// poll a reading (power, RSSI, receiver gain, temperature compensation): the three status
// lines, the OK button, the test channel sent as the two "TJDECK00SET" blocks, the deferred
// tune request, the reading requests that collect a text reply until it parses, the resend
// rules of those steps, and the hand-over of the modem's parameters to the parameter job
// dialog once they were read in this opening.
//
// The unit on the cable may change under a calibration window (DSR falls, the device is lost
// or changed): the window then stops measuring and keying (a point half measured is measured
// again), keeps the points it has measured, and waits for a unit to read again before it
// sends anything. The same unit goes on from there with what was measured on it; another
// serial number is said, naming both, and the unit is calibrated from the window's opening
// values; a unit the serial numbers cannot tell from the one measured is the operator's call,
// asked once. While the window's own save runs, the save's job follows the unit itself.
//
// A window passes the numbers of its two deck-block steps; its other steps stay its own.
// CalRssiWindow adds the raw temperature and raw RSSI readings polled as a pair.
#pragma once

#include "paramui/parmjobs.h"
#include "radio/radiotune.h"
#include "tuning/ui/commandwindowframe.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

class QLabel;
class QLayout;
class QPushButton;

class CalCommandWindow : public CommandWindowFrame, public ProgCompleteSubscriber {
    Q_OBJECT

public:
    // The unit is away (DSR low, device lost) and, back, awaited before it is read again.
    static constexpr std::int32_t StateUnitAway = 20;
    static constexpr std::int32_t StateUnitBack = 21;

    ~CalCommandWindow() override;

    // The parameter job this window asked for (ProgramParms) has ended: the window closes,
    // unless the job asked whether the unit on the cable is the one measured and the operator
    // said No, or the unit went away before the job's end: the window stays with its
    // measurement and its parameters as they were before the job, its OK button enabled, to
    // save again. When a line event came meanwhile, the unit is read again before anything
    // else goes to it; the save owed goes with the set it was measured with until then.
    void ProgrammingComplete(bool& programCompleted) override;
    bool SubscriberLoaded() const override { return loaded; }
    void SubscriberTakeFocus() override { SetFocusToWindow(); }
    // A job of this window's is under way: the window sends nothing and waits for its end.
    bool JobPending() const { return jobPending_; }

    // Controls every calibration window has.
    QLabel* labelProg = nullptr;
    QLabel* labelFreq = nullptr;
    QLabel* labelLevel = nullptr;
    QPushButton* buttonOK = nullptr;

    // Members.
    ChannelRadioParms calChannel;
    bool pendingTuneDeck = false;

    // Tunes the deck to calChannel now when idle (and the active window), later when busy;
    // never while the parameters are being read, nor before a read succeeded (calChannel is
    // built from the modem's parameters).
    void SendTuneDeck();

    // The test console that opened this window ends its test: it switches the transmitter off
    // and resets the unit. A window that keys the transmitter keys nothing more (no deferred
    // or repeated keying, no keying after a deck load) until the operator starts it again;
    // the window stays open with what it has measured.
    virtual void StopKeying() {}

    // ---- Window events and link callbacks -----------------------------------------------
    // While the unit is away the window waits for it: an activation neither reads nor closes
    // the window; with the unit back and not read since, an activation reads it at once.
    void Form_Activate() override;
    // DSR falls: measuring and keying stop; the points measured stay until the unit is read.
    void RxDsrChange(bool& dsrFlag) override;
    // The device went away, came back or is another port's: as a DSR fall, then the unit
    // there is awaited and read (a read under way is asked again at the next activation).
    void LinkDeviceChanged(bool present) override;

protected:
    struct DeckSteps {
        std::int32_t block0; // "TJDECK00SET 00:"
        std::int32_t block1; // "TJDECK00SET 01:"
    };

    CalCommandWindow(const char* objectName, FrameOptions options, DeckSteps deckSteps);

    // The frame options of a calibration window: always with a diagnostics timer.
    static FrameOptions CalFrameOptions(std::int32_t parmMode, bool timersCheckSocketDialog,
                                        bool refusesZoruvurM);

    // ---- Controls -----------------------------------------------------------------------
    // labelProg, labelFreq and labelLevel with their design captions.
    void MakeStatusLabels();
    // The window's layout: the three status lines, the window's own part, a row of buttons.
    void LayOutWindow(QLayout* middle, std::initializer_list<QPushButton*> buttons);

    // ---- Hooks --------------------------------------------------------------------------
    // The deferred tune request cleared; a window with more clears its own after it.
    void ClearPendingFlags() override;
    // The deferred tune request made first; a window with more makes its own after it.
    void RunPendingRequests() override;
    // The window's own initial values of every opening: the status lines (labelLevel too
    // when withLevel), OK enabled.
    void ResetOpening(bool withLevel = true);
    // The frame's activation step: after the read, idle again; then the deck is tuned.
    void ActivateNextStep() override;
    // The set was taken: the points measured go on with the unit read when it is the one
    // measured; another serial number is said (naming both) and the points go back to their
    // opening values; where the serial numbers cannot tell, the operator is asked. Then the
    // window takes its channel.
    void TakeParms() final;
    // The window's set-up from modemParms after a read was taken.
    virtual void TakeChannel() = 0;
    // The unit may have changed: keying and measuring stop (OK enabled again); a point half
    // measured is dropped, the points measured stay.
    virtual void StopMeasuring() = 0;
    // Points were measured since the window opened.
    virtual bool HoldsReadings() const = 0;
    // The readings back to the values of the window's opening (another unit).
    virtual void DropAllReadings() = 0;
    // The window's tuning from idle: the channel made ready and the first command awaited.
    virtual void StartTuneDeck() = 0;
    // The second deck block was acknowledged (timer stopped): idle by default.
    virtual void DeckTuned() { SetIdle(); }

    // ---- Deck blocks --------------------------------------------------------------------
    // Sends the deck block of the given step (block0, or block1 for any other).
    void SendDeckBlock(std::int32_t state);
    // Starts the deck blocks (the first one awaited).
    void SendDeckBlocks();
    // A reply in a deck-block step: an OK moves on to the next block, or to DeckTuned after
    // the second. False in any other step.
    bool DeckBlockReply(const QspRxEntry& entry);
    // The resend rule in a deck-block step (given up: idle). False in any other step.
    bool DeckBlockTimeout();

    // ---- Readings -----------------------------------------------------------------------
    // A reading request: deferred (pending set) when busy, else sent when the window is the
    // active one; the response timer runs in any case.
    void RequestReading(const char* command, std::int32_t state, bool& pending);
    // Sends the next reading of a chain when the window is the active one, then runs the
    // response timer.
    void ChainReading(const char* command, std::int32_t state);
    // Adds a reply to replyText (timer stopped) and parses it: the value, or nothing (timer
    // running again) while the parse still gives incomplete.
    template <typename T, typename Parse>
    std::optional<T> CollectReply(const QspRxEntry& entry, Parse parse, T incomplete)
    {
        rule.StopTimer();
        replyText += entry.data;
        const T value = parse(replyText);
        if (value == incomplete) {
            rule.StartTimer();
            return std::nullopt;
        }
        return value;
    }
    // The resend rule of a reading (not counted): the request made again from idle; given up,
    // OK is enabled and the window is idle.
    void ReadingTimeout(const std::function<void()>& request);
    // OK enabled again (with the focus when loaded).
    void EnableOK();

    // ---- Programming --------------------------------------------------------------------
    // When the parameters were taken: prepare (if any) changes modemParms, which go to the
    // parameter job dialog for job, after a transmitter this window may have keyed was
    // switched off. Started: the job started, and the window waits for its end
    // (ProgrammingComplete), sending nothing meanwhile; a window whose own job is under way
    // brings that job's dialog to the front. NotRead: the operator is told they were not read
    // and nothing changes. RefusedByHold: another window holds the link for its job alone; the
    // hold's box was shown before anything changed or was sent, and the window stays as it was
    // (its measurement kept).
    enum class JobStart { Started, NotRead, RefusedByHold };
    [[nodiscard]] JobStart ProgramParms(ParmJobMode job, const std::function<void()>& prepare = {},
                                        bool allSettings = true);
    // The window's save, then its close: the job, when program is set and it starts, closes
    // the window at its end (ProgrammingComplete). A save the hold refuses is owed (OK runs it
    // again once the hold has ended) and the window stays; otherwise the window closes now.
    void ProgramAndClose(bool program, ParmJobMode job, const std::function<void()>& prepare = {},
                         bool allSettings = true);
    // The save the operator declined at the job's question (the unit on the cable was not
    // the one measured), or that the hold of the link refused, is owed: OK runs it again, with
    // the same values, and the window closes at its end as before. True when OK was taken for
    // it (each window's OK calls it first).
    bool RetryOwedSave();
    // Clear: after a Yes to question, the table of kind is cleared and programmed (the
    // parameters must have been read) and the window closes (at the job's end); a job the
    // hold refuses leaves the window open as it was.
    void ClearTableAndProgram(const std::string& question, std::int16_t kind);

private:
    // A line event: pending requests dropped, measuring and keying stopped, and the unit
    // awaited (unitAwaited_).
    void MeetUnitEvent();
    // After a read that followed a line event: whether the points measured go on with the
    // unit read (the same unit, or the operator says so).
    bool ReadingsGoOnWithUnitRead();
    // A line event came while the window's own job ran: the job followed it; the window
    // reads the unit again before it sends anything once the job has ended.
    void UnitEventAfterJob();

    // The unit went away (or may have changed) since the window's last read: nothing is sent
    // before it is read again, and the read says whether the points measured go on.
    bool unitAwaited_ = false;
    // A line event came while the window's own job ran.
    bool unitEventInJob_ = false;
    // After a declined or cut save the set it was measured with stays held for the next save
    // (the one owed, or a Clear) until the unit is read again: that job checks the unit.
    bool heldForSave_ = false;

    DeckSteps deckSteps_;
    // A job of this window's is under way, and the parameters as they were before it.
    bool jobPending_ = false;
    ModemParmImage beforeJob_;
    // The save to run again after a No at the job's question.
    struct OwedSave {
        ParmJobMode job;
        std::function<void()> prepare;
        bool allSettings;
    };
    std::optional<OwedSave> lastSave_;
    bool saveOwed_ = false;
};

// A calibration window that polls the raw temperature ("GETRawTEMP") on every diagnostics
// tick, followed by the raw RSSI ("GETRawRSSI"); the window shows the temperature and takes
// the RSSI reading.
class CalRssiWindow : public CalCommandWindow {
    Q_OBJECT

public:
    ~CalRssiWindow() override;

    bool pendingRawTemperature = false;

    // Events.
    void RxQspData(std::int16_t rxQspIndex) override;

    // Requests.
    void RequestRawTemperature();

protected:
    struct ReadingSteps {
        std::int32_t temperature; // "GETRawTEMP"
        std::int32_t rssi;        // "GETRawRSSI"
    };

    CalRssiWindow(const char* objectName, FrameOptions options, DeckSteps deckSteps,
                  ReadingSteps readingSteps);

    void ClearPendingFlags() override;
    void RunPendingRequests() override;
    void ResponseTimeout() override;
    void DiagnosticsTick() override;

    // A raw temperature was read (before the RSSI is asked for).
    virtual void ShowTemperature(std::int16_t value) = 0;
    // A raw RSSI was read.
    virtual void TakeRssi(std::int16_t value) = 0;

private:
    ReadingSteps readingSteps_;
};
