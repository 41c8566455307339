// The modem simulator's responding half (window formDiagTst, "Online/Offline Diagnostics
// Test"): while a run is on and not paused, every QSP frame arriving on the simulator's link
// is read as a modem command and answered as the local unit (the Master ID) or as one of a
// range of remote units would answer it. It also keeps the simulated values and steps them
// through the operator's ranges, builds and sends the two online report forms, counts the
// packets against the limit, and runs the packet step of the Online modes.
//
// The window owns the controls, the link choice and the timers; it offers them through
// DiagSimHost.
#pragma once

#include "link/rings.h"
#include "params/modemparmimage.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Diagnostics {

// One stepped value of the simulator.
struct SimValueRange {
    std::int16_t startValue = 0;
    std::int16_t endValue = 0;
    std::int16_t value = 0;

    bool operator==(const SimValueRange&) const = default;
};

// Which reports a run sends: optionOnlineStr, optionOnlineQsp or optionOffline.
enum class SimReportOption { OnlineStr, OnlineQsp, Offline };

// Run states of the simulator (simMode).
inline constexpr std::int32_t SimStopped = 0;
inline constexpr std::int32_t SimOnline = 1;
inline constexpr std::int32_t SimOffline = 2;

// What the simulator window offers the responder: the selected link, its controls and its
// Stop action.
class DiagSimHost {
public:
    virtual ~DiagSimHost() = default;

    // ---- The selected link (PrimaryComm or SecondaryComm) --------------------------------
    virtual bool SecondaryLinkSelected() const = 0; // optionSecondaryComm
    virtual std::string MessQsp(std::string_view srcStr, std::int64_t srcID, std::int16_t srcFunc,
                                std::int16_t srcPort) = 0;
    virtual void SendString(std::string_view tmpStr, std::int32_t tmpTxMode) = 0;
    virtual void SendCharacter(std::int16_t dataChar, std::int32_t tmpTxMode) = 0;

    // ---- Controls -------------------------------------------------------------------------
    virtual int PauseValue() const = 0;              // checkPause: 0 clear, 1 ticked, 2 greyed
    virtual SimReportOption ReportOption() const = 0;
    virtual bool IsActiveChild() const = 0;          // the main window's active child
    virtual void SetExt1OutputOn(bool on) = 0;       // checkExt1OutputOn
    virtual void SetExt2OutputOn(bool on) = 0;       // checkExt2OutputOn
    virtual void ShowPacketsTxed(const std::string& text) = 0; // labelPacketsTxed
    virtual void SetActiveTimerEnabled(bool enabled) = 0;      // timerActive
    // Ends the run as the Stop button does (buttonStop_Click). The responder's simMode is 0
    // afterwards in any case.
    virtual void StopAction() = 0;
};

class DiagSimResponder {
public:
    explicit DiagSimResponder(DiagSimHost& host);

    // ---- State (kept for the life of the window object) -----------------------------------
    std::int32_t simMode = SimStopped;
    std::int16_t masterId = 0;
    SimValueRange remoteIdRange, rssiRange, remRssiRange, tempRange, battRange, peakRange,
        ext1Range, ext2Range, fwdPwrRange, revPwrRange;
    std::int16_t goodCount = 0;   // 0..15, stepped with the ranges
    std::int16_t totalCount = 0;  // always equal to goodCount
    double packetsTxed = 0.0;
    std::int32_t packetsToSend = 0; // 0 or less: no limit
    std::int16_t pendingSpaceReplies = 0;
    std::int16_t pendingDeckParts = 0;
    double deckReplyUnit = 0.0;
    ModemParmImage simParms;
    // Neither Start nor Clear resets these.
    bool lockToggle = false;
    std::int32_t heardSyncCounter = 0;
    double heardSyncPhase = 0.0;  // 0..1535
    double spectrumPhase = 0.0;   // 0..1535
    std::int16_t memByte = 0;     // 0..255

    // The ten ranges in stepping order.
    std::array<SimValueRange*, 10> Ranges();

    // ---- Operations -----------------------------------------------------------------------
    // The CommSubscriber callback for QSP frames on the simulator's link: answers the command
    // in ring entry rxQspIndex, or does nothing (index outside 0..64, paused, stopped, an
    // address that is no simulated unit, or a command it does not know).
    void RxQspData(std::int16_t rxQspIndex);
    // The same for an entry at hand.
    void Respond(const QspRxEntry& entry);

    // The unit that answers a frame from this address; -1 when none does.
    float SimulatedUnit(double address) const;
    // ACK, then the reply frame (always from masterId), then counts the packet.
    void SendSimReply(std::string_view text, std::int16_t function, std::int16_t port);
    // Counts one packet; stops the run when the limit (or 4294967295) is reached.
    void CountPacket();
    // Steps all ten ranges, then the good and total counters.
    void StepSimValues();
    // One packet step of the Online modes (the window passes address 0).
    void PacketTick(double unitAddress);
    // Ranges to their start values, counters and packet count to 0, simParms' short IDs to
    // masterId. Pending follow-ups and the long-lived values stay.
    void ResetSimState();
    // The two-part radio deck reply: the first part from the command, the second (secondPart)
    // once the first has left the link.
    void ReplyRadioDeck(double unitAddress, bool secondPart);
    // The link's transmit-complete call: the next report when reports run back to back
    // (packetDelayMs 0), then the owed " " frame after DIAG, then the owed deck part.
    void TxComplete(std::int16_t packetDelayMs);

    // ---- Online reports -------------------------------------------------------------------
    // One text report line (CR-terminated, transmit mode 1).
    void SendTextReport(double unitAddress);
    // One binary report in a function "g" frame for unitAddress, port 0 (transmit mode 8).
    void SendBinaryReport(double unitAddress);
    // The report texts of the current values.
    std::string BuildTextReport() const;
    std::string BuildBinaryReport() const;

    // ---- Reply texts (for the unit number given) ------------------------------------------
    std::string BannerReply(float unit) const;
    std::string ListReply(float unit) const;
    std::string CwidReply(float unit) const;
    std::string DeviceListReply(float unit, int device) const;
    std::string DiagReply(float unit) const;

private:
    // An ACK character on the link.
    void SendAck();
    // One range one step on.
    static void StepRange(SimValueRange& range);
    // Answers text from the answering unit; false when no command matched.
    bool AnswerExact(const std::string& text, float unit, double address);
    bool AnswerContains(const std::string& text, float unit, double address);
    void ReplyDiag(float unit);
    void ReplyStationReset();

    DiagSimHost& host_;
};

} // namespace Diagnostics
