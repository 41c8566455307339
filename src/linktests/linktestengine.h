// The offline link test: text blocks sent to one remote station through the modem on the
// Primary link, each answered by an acknowledgement, the remote's online report and its text
// reply. The engine keeps the states, the counters and quality figures, paces the blocks,
// counts a block without a complete reply in time as lost, reads the local parameters
// before a test, follows the modem's DSR line and restart announcements, and ends the
// window with a station reset where one is due.
//
// The window (formLinkTst) owns the engine, registers it on the Primary link and answers
// the host calls below; everything runs on the one GUI thread.
#pragma once

#include "diagnostics/diagrecords.h"
#include "link/commsubscriber.h"
#include "modem/records.h"
#include "params/modemparmimage.h"

#include <QTimer>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The state of the link test (testState).
enum class LinkTestState : std::int32_t {
    Idle = 0,
    ReadingParms = 1,
    ParmsRead = 2,
    BetweenBlocks = 4,
    AwaitAck = 5,
    AwaitReport = 6,
    AwaitReply = 7,
    StopAwaitAck = 8,
    StopAwaitReport = 9,
    StopAwaitReply = 10,
    NoDsr = 11,
    AwaitRestart = 12,
    ResetAwaitAck = 13,
    ResetAwaitRestart = 14,
    ResetAwaitEnq = 15,
};

// What the engine asks of its window.
class LinkTestHost {
public:
    virtual ~LinkTestHost() = default;
    // The window is the main window's active child.
    virtual bool IsActive() = 0;
    // Setup controls enabled (idle) or the Pause button (running).
    virtual void EnableSetup(bool idle) = 0;
    // The counters and quality figures changed: refresh their labels.
    virtual void ShowCounters() = 0;
    // The window unloads (the engine's Unload runs from it).
    virtual void UnloadWindow() = 0;
    // Starts the read of the local unit's parameters (unit 0, read mode); UpdateParms follows.
    virtual void RequestLocalParms() = 0;
    // Runs the window's activation again.
    virtual void ActivateAgain() = 0;
    // The block limit in "# of Blocks to Send" (0 = none).
    virtual std::int64_t BlocksToSendField() = 0;
    // The Remote ID box's text as a unit number; std::nullopt when it is none.
    virtual std::optional<UnitAddress> RemoteIdField() = 0;
    // The local parameters arrived: the local-ID field takes its limits and the short ID.
    virtual void ShowLocalParms(const ModemParmImage& parms) = 0;
    // The main window's resend counter (True counts up, False empties it).
    virtual void IncrementTestNumber(bool count) = 0;
    // Asked before the station reset that ends the test: true when no other window's job that
    // writes to the unit has it. Otherwise the close waits for that job's end, the window
    // saying whose job it waits for, and CloseTest is asked again then.
    virtual bool UnitFreeForReset() { return true; }
};

class LinkTestEngine : public CommSubscriber {
public:
    // Characters of the block pattern; a block is "LISTX " and the rotated pattern.
    static constexpr std::size_t PatternLength = 99;
    static constexpr std::int64_t CounterLimit = 2147483647;
    static constexpr int LoadResponseIntervalMs = 4000;
    static constexpr int DsrResponseIntervalMs = 1500;
    static constexpr int DesignTestTxIntervalMs = 6000;
    static constexpr const char* NotRespondingMessage = "Unit Not Responding to End Test!";
    static constexpr const char* ZovaPortMessage =
        "Make sure the Port Selection is set to Com Port in the Utilities->Port Settings Screen!";
    static constexpr const char* NoModemMessage =
        "Make sure Modem is Connected to Serial Cable and Power is Applied!";

    // The window's caption, and the name of the test as a job on the link.
    static constexpr const char* Caption = "Offline Link Test";

    explicit LinkTestEngine(LinkTestHost& host);
    ~LinkTestEngine() override;

    // The block with the pattern rotated left by offset (0 .. 98).
    static std::string BuildBlock(std::int32_t offset);
    // A ratio as the quality labels show it: "80.000 %".
    static std::string QualityText(double ratio);

    // ---- Life of the window --------------------------------------------------------------
    // Load: state ReadingParms, flags and counters cleared, timers off at their design
    // intervals, subscribed to QSP data and DSR changes of the Primary link.
    void Load();
    // Unload: timers off, every subscription on the Primary link left, the test-mode list
    // erased.
    void Unload();
    // The window's activation up to (not including) its remote list. False when the window
    // refused to run and is unloading.
    bool Activate();

    // ---- The engine's procedures --------------------------------------------------------
    void ReadLocalParms();
    void UpdateParms(bool parmsWereFound, bool typeMismatch);
    void SendTestModeParms();
    void FinishStep();
    void StartTest();
    void SendNextBlock();
    void UpdateRemoteCounts(const OnlineDiagRecord& report);
    void CountResponse();
    void CompleteBlock(bool sendNow);
    void ShowLinkQuality();
    void StopTest();
    void CloseTest();
    // The station reset that ends the test is under way, from its command to the restart.
    bool ResetsUnit() const;
    // Clear: the counters and figures to 0 (the state is not touched).
    void ClearCounters();

    // ---- Events --------------------------------------------------------------------------
    void RxQspData(std::int16_t rxQspIndex) override;
    void RxDsrChange(bool& dsrFlag) override;
    // A test under way is the job, from its first block to the reset after its end; reading
    // the local unit's parameters is the read service's, and waiting for a modem (DSR low,
    // or the ticks after it came back) is none.
    std::string LinkJob() const override;
    void timerResponse_Timer();
    void timerTestTx_Timer();

    // ---- State (read by the window and tests) ---------------------------------------------
    // Between Load and Unload.
    bool Loaded() const { return loaded_; }
    std::int64_t blocksTxed = 0;
    std::int64_t responsesRxed = 0;
    std::int64_t blocksRxed = 0;
    std::int64_t remoteGood = 0;
    std::int64_t remoteTotal = 0;
    LinkTestState testState = LinkTestState::ReadingParms;
    std::int16_t retryCount = 0;
    std::int16_t restartWaitLimit = 4;
    bool parmsRead = false;
    std::int64_t blocksToSend = 0;
    bool startPending = false;
    bool closePending = false;
    bool blockAnswered = false;
    std::int32_t blockDelayMs = 0;
    std::int32_t responseTimeoutMs = 6000;
    std::int32_t blockIntervalMs = 250;
    UnitAddress remoteId = 0;
    std::int32_t blockTimeMs = 0;
    std::string replyText;
    std::int16_t testParmLast = 0;
    ParmList testParmList;
    ModemParmImage localParms;
    std::int32_t patternOffset = 0;
    // Previous report's good and total figures, and the Primary port number seen at the last
    // activation.
    std::array<std::int32_t, 3> lastCounts{};

    // The quality figures and their label texts.
    double QualityToRemote() const;
    double QualityFromRemote() const;
    std::string qualityToRemoteText = "0.000 %";
    std::string qualityFromRemoteText = "0.000 %";
    std::string overallQualityText = "0.000 %";

    QTimer timerResponse;
    QTimer timerTestTx;

private:
    static std::int32_t NowMs();
    static bool AtLimit(std::int64_t counter) { return counter >= CounterLimit; }
    void SendReset();
    void FailEndTest();
    void UnloadNow();

    LinkTestHost& host_;
    std::string resetCommand_;
    bool loaded_ = false;
};
