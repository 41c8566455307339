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
// sends anything. While the window's own save runs, the save's job follows the unit itself.
//
// What the window measured (its points, and a save it owes to OK) is bound to the unit it was
// measured on until it is saved into that unit or the operator discards it (Cancel, or a
// close that says it is lost). The read after a move decides: the same unit goes on with it;
// another serial number is said, naming both, and the measurement is set aside for its unit
// while the unit on the cable is calibrated from the window's opening values, nothing sent to
// it before the operator's OK (a hold that ends when that unit leaves the cable); a transmitter
// keyed for the measurement is left to the link with its unit, which has it switched off at the
// read that finds it again, whatever units came between; a unit the serial numbers cannot tell
// from the one measured is the operator's call, asked once, and No (the default) sets the
// measurement aside too. A measurement set aside comes back when a read finds its unit; where
// the serial numbers cannot tell, each one kept for a unit they cannot tell from the one read
// is offered in turn, named by the time its unit went away and its points in short (No, the
// default, offers the next; none taken keeps them all), unless the read itself asked whether
// that unit is the one keyed for it: that answer stands. A save that goes through while one
// is kept leaves the window open for it. A save is done only when its job completed in the
// unit; a job that ended any other way keeps the measurement and its save owed. The save writes the measured part (a
// table, points, a gain) into the set of the unit's latest read: the unit keeps every other
// value it holds.
//
// A window passes the numbers of its two deck-block steps; its other steps stay its own.
// CalRssiWindow adds the raw temperature and raw RSSI readings polled as a pair.
#pragma once

#include "paramui/parmjobs.h"
#include "radio/radiotune.h"
#include "tuning/ui/commandwindowframe.h"

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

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

    // The parameter job this window asked for (ProgramParms) has ended: the window closes
    // when the job completed in the unit measured. A job that ended any other way (no reply,
    // its Cancel, a refusal, its question answered No, another serial number, the unit gone)
    // leaves the window with its measurement and the save it owes, its OK button enabled, to
    // save again, and the window says what the job wrote (nothing, part, or all but the
    // reset). When the unit may have changed meanwhile, it is read again before anything else
    // goes to it, and that read says whether the save owed is its own.
    void ProgrammingComplete(bool& programCompleted) override;
    // A close by the window's close box (or the program's quit) while a measurement is owed
    // to its unit (a save not gone through, or a measurement set aside) asks first, saying
    // that it is lost (No, the default, keeps the window).
    bool AgreesToClose(UnloadMode unloadMode) override;
    // Whatever would lose the measurement owed (a close, the quit, a key that starts the
    // window over) asks with its question, once: a Yes stands for that measurement, so the
    // quit that follows it (put off, or the unload after it) does not ask again; a measurement
    // owed anew is asked about again. True with nothing owed.
    bool AgreesToLoseMeasurement(const char* question);
    static constexpr const char* CloseQuestion = "Close and lose the measurement?";
    static constexpr const char* StartOverQuestion = "Start again and lose the measurement?";
    bool SubscriberLoaded() const override { return loaded; }
    void SubscriberTakeFocus() override { CommandWindowFrame::SubscriberTakeFocus(); }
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

    // The operator's OK is awaited before anything is sent to the unit on the cable (after a
    // read that set a measurement aside); the hold ends when that unit leaves the cable.
    bool StartHeld() const { return startHeld_; }
    // Added to what the window says when its read found another serial number and the
    // window let go of the unit it had keyed (CommandWindowFrame::LetGoOfKeyedUnit).
    static constexpr const char* KeyedUnitLetGoText =
        "\r\nThe Modem keyed before may still be transmitting: its Transmitter is switched off when it is read "
        "again.";
    // Measurements set aside for units other than the one on the cable.
    std::size_t MeasurementsAside() const { return aside_.size(); }
    // A save is owed to OK.
    bool SaveOwed() const { return saveOwed_; }
    // A measurement is owed to its unit: a save not gone through, or one set aside.
    bool MeasurementOwed() const { return saveOwed_ || !aside_.empty(); }

    // The label's caption while a save is owed: nothing of it was written, part of it was,
    // or all was written and saved but the unit was not reset.
    static constexpr const char* SaveOwedCaption = "Nothing was Programmed: press OK to Save again.";
    static constexpr const char* PartWrittenCaption =
        "Part was written into the Modem, not all saved: press OK to Save again.";
    static constexpr const char* NotResetCaption =
        "Written and saved in the Modem, but it was not reset: press OK to Save again.";
    // The label's caption after OK while the unit is read first.
    static constexpr const char* SaveAfterReadCaption = "Reading the Modem first: the Save follows.";
    // The label's caption after a save while a measurement of another unit is kept.
    static constexpr const char* SavedWithMeasurementAsideCaption =
        "Saved. A measurement of another Modem is kept for it (Cancel loses it).";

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
    // The set was taken: the measurement goes on with the unit read when it is the one
    // measured; otherwise it is set aside for its unit (another serial number is said, naming
    // both; where the serial numbers cannot tell, the operator is asked) and a measurement set
    // aside for the unit read is taken up again. Then the window takes its channel.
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
    // The points measured (for PointsBack), the readings then back to their opening values.
    virtual std::any PointsAside() = 0;
    // The points PointsAside gave, back in the window.
    virtual void PointsBack(const std::any& points) = 0;
    // What the window measured, in short (its points or the value found), to tell one
    // measurement set aside from another; asked before PointsAside.
    virtual std::string MeasurementSummary() const = 0;
    // Values as the summaries list them: "112, 130, 150" ("none" for no value).
    static std::string ValuesText(const std::int16_t* values, std::size_t count);
    // For both: the window's measured fields kept as one value, the readings then back to
    // their opening values; and that value back into the same fields.
    template <class... Fields>
    std::any KeepFieldsAside(const Fields&... fields)
    {
        std::any kept = std::tuple<Fields...>(fields...);
        DropAllReadings();
        return kept;
    }
    template <class... Fields>
    static void PutFieldsBack(const std::any& kept, Fields&... fields)
    {
        if (const auto* values = std::any_cast<std::tuple<Fields...>>(&kept))
            std::tie(fields...) = *values;
    }
    // The window's tuning from idle: the channel made ready and the first command awaited.
    virtual void StartTuneDeck() = 0;
    // The second deck block was acknowledged (timer stopped): idle by default.
    virtual void DeckTuned() { SetIdle(); }
    // The steps of the window's deck tuning, its writes to the unit's working memory: the
    // window's writing job while one of them is awaited (UnitWriteJob). The deck blocks by
    // default.
    virtual bool DeckWriteStep(std::int32_t state) const;
    // The window's writing job: its deck tuning while a block is out, from its first command to
    // the last acknowledgement. Its save is named by the parameter job dialog that runs it,
    // with this window's caption, from its first write to the unit's restart.
    std::string UnitWriteJob() const override;
    // An act of the operator's that would write to the unit (a step, a save, a measurement that
    // tunes the deck) may start now: false while another window's writing job has the unit,
    // the operator told which (nothing is sent, the values shown stay as they were).
    bool OperatorWriteMayStart();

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
    // The operator's OK starts the window again after a read held it (StartHeld): the deck is
    // tuned; the window's OK goes on with its own step. False when nothing was held.
    bool ReleaseHeldStart();

    // ---- Programming --------------------------------------------------------------------
    // What a save writes: the measured part put into a set of the unit's (it holds its own
    // copy of the measured values).
    using MeasuredPart = std::function<void(ModemParmImage&)>;
    // The window's save: the set to write is modemParms (the unit's latest read) with
    // measuredPart (if any) put in, built again each time the save starts (the window's own
    // modemParms stay as read); it goes to the parameter job dialog for job, after a
    // transmitter this window may have keyed was switched off. Started: the job started, and
    // the window waits for its end (ProgrammingComplete), sending nothing meanwhile; a window
    // whose own job is under way brings that job's dialog to the front. NotRead: the operator
    // is told the parameters were not read. RefusedByHold: another window holds the link for
    // its job alone; the hold's box was shown before anything was sent. ReadFirst: another
    // job wrote into the unit since its read; the unit is to be read before the save. In
    // each the save is kept for OK.
    enum class JobStart { Started, NotRead, RefusedByHold, ReadFirst };
    // onStart (if any) runs each time the job starts (what goes into the production test
    // record with the save; it holds its own copy of the values).
    [[nodiscard]] JobStart ProgramParms(ParmJobMode job, const MeasuredPart& measuredPart = {},
                                        bool allSettings = true, const std::function<void()>& onStart = {});
    // The window's save, then its close: the job, when program is set and it starts, closes
    // the window at its end (ProgrammingComplete). A save that did not start is owed (OK runs
    // it again) and the window stays; without program the window closes now. A job of no
    // measurement (measured false: a Clear) that was not read closes a window that holds no
    // measurement.
    void ProgramAndClose(bool program, ParmJobMode job, const MeasuredPart& measuredPart = {},
                         bool allSettings = true, const std::function<void()>& onStart = {}, bool measured = true);
    // A series that ended on its own (a reply, not the operator's key) and asks its save
    // questions asks them only while the unit is free: while another window's writing job has
    // it, the window says so at once (the word OperatorWriteMayStart gives, naming that job),
    // asks nothing, and keeps what it measured with its save owed to OK (RetryOwedSave), as a
    // save refused after its questions would. The save owed is the job with measuredPart (and
    // onStart), as ProgramParms takes them. True when it was owed so; false while the unit is
    // free (or a save of this window's own runs): the questions follow.
    bool OweSaveWhileUnitTaken(ParmJobMode job, const MeasuredPart& measuredPart, bool allSettings = true,
                               const std::function<void()>& onStart = {});
    // The save owed runs again: the unit on the cable is read first when it was not read
    // since a line event (its read says whether the save is its own), and the save follows
    // that read when it is. True when OK was taken for it (each window's OK calls it first).
    bool RetryOwedSave();
    // Clear: after a Yes to question, the table of kind is cleared and programmed (the
    // parameters must have been read) and the window closes (at the job's end); a job that
    // does not start leaves the window open with what it holds. Ignored while a save runs.
    void ClearTableAndProgram(const std::string& question, std::int16_t kind);
    // A save of this window's runs (its job has not ended): a key that would save asks nothing
    // and starts nothing, and the job's dialog comes to the front. True then.
    bool SaveRuns();
    // The question about the unit keyed (asked when the read cannot tell it from the unit on
    // the cable) is also the question about the measurement held: what each answer does to it.
    std::string KeyedUnitQuestionTail() const override;

private:
    // A line event: pending requests dropped, measuring and keying stopped, and the unit
    // awaited (unitAwaited_).
    void MeetUnitEvent();
    // After a read that followed a line event: whether the measurement held (held: points or
    // a save owed) goes on with the unit read (the same unit, or the operator says so).
    bool ReadingsGoOnWithUnitRead(bool held, LinkEventCounts readStart);
    // The measurement in the window set aside for the unit of the previous read.
    void SetMeasurementAside();
    // A measurement set aside for the unit read (serial, read from readStart) is taken up
    // again: the one the serial numbers name, else the operator is offered each one they
    // cannot tell (OfferMeasurementsAside) unless `offer` is false (the operator said at this
    // read that the unit is the one this window keyed: no other unit's measurement is this
    // unit's); the latestSkipped ones set aside last are not candidates. True when one was
    // taken up.
    bool TakeUpMeasurementAside(std::uint32_t serial, LinkEventCounts readStart, std::size_t latestSkipped,
                                bool offer);
    struct MeasurementAside;
    using AsideList = std::vector<std::unique_ptr<MeasurementAside>>;
    // The measurements among aside_ up to `end` that the serial numbers cannot tell from the
    // unit read are offered one by one, the latest first, each named by when its unit went
    // away and what was measured; the first Yes takes it. `end` when none was taken (No, the
    // default, to each one, or a line event while they were offered).
    AsideList::iterator OfferMeasurementsAside(std::uint32_t serial, LinkEventCounts readStart,
                                               AsideList::iterator end);
    // A line event came while the window's own job ran: the job followed it; the window
    // reads the unit again before it sends anything once the job has ended (after a DSR fall,
    // once DSR has risen again).
    void UnitEventAfterJob(bool dsrFell);

    // The unit went away (or may have changed) since the window's last read: nothing is sent
    // before it is read again, and the read says whether the points measured go on.
    bool unitAwaited_ = false;
    // A line event came while the window's own job ran; DSR fell last then.
    bool unitEventInJob_ = false;
    bool dsrFellInJob_ = false;
    // The window waits in StateUnitAway for DSR to rise again.
    bool awayByDsr_ = false;
    // Nothing is sent to the unit on the cable before the operator's OK (ReleaseHeldStart).
    bool startHeld_ = false;

    // The save to start, or to run again when owed: the job, and what it writes.
    struct OwedSave {
        ParmJobMode job;
        bool allSettings;
        MeasuredPart measuredPart;
        std::function<void()> onStart;
        // What the window says while the save is owed.
        const char* caption = SaveOwedCaption;
    };
    // Starts the job of save (the hold asked first).
    JobStart StartSave(const OwedSave& save);
    // The save is owed to OK: the window says so (caption) and OK is enabled.
    void OweSave(const char* caption = SaveOwedCaption);
    // The window idle again with its save owed: the requests it held back while its series'
    // end and questions ran go now.
    void RunRequestsHeldBySave();
    // A read of the unit for a close reads its identity only: the window closes after it.
    std::int32_t CloseReadMode() const override { return 1; }

    DeckSteps deckSteps_;
    // A job of this window's is under way.
    bool jobPending_ = false;
    std::optional<OwedSave> lastSave_;
    bool saveOwed_ = false;
    // OK asked for the save owed while the unit was to be read first: the save starts after
    // the read when that read finds the unit measured.
    bool saveAfterRead_ = false;
    // The link's count of parameter writes when the window's set was read, and when its own
    // save started (ParmWritesSent).
    std::uint32_t writesAtRead_ = 0;
    std::uint32_t writesAtSaveStart_ = 0;
    // Another job wrote parameters into the unit since the window's read.
    bool WrittenSinceRead() const;

    // The unit of the window's previous read, to which the measurement in the window is bound,
    // and the link's counts when that read started.
    HeldUnit lastRead_;
    LinkEventCounts lastReadCounts_;
    // A measurement set aside for the unit it was measured on: its points and the save owed,
    // when its unit went away (seconds since midnight) and its summary.
    struct MeasurementAside {
        HeldUnit unit;
        std::any points;
        std::optional<OwedSave> save;
        double unitLeftAt = 0.0;
        std::string summary;
        // The unit the window let go of keyed when this measurement was set aside (the same
        // unit): the read service's answer about it at a return stands for this one too.
        std::optional<ExpectedUnit> keyedLetGo;
    };
    AsideList aside_;
    // When the first line event since the window's last read came (the unit measured went
    // away then).
    std::optional<double> unitLeftAt_;
    // Counts each measurement owed anew (a save owed, one set aside or taken up again); the
    // count the operator agreed to lose, when he did.
    std::uint64_t owedCount_ = 0;
    std::optional<std::uint64_t> lossAgreed_;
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
