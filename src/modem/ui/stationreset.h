// The station reset that ends every job which programs a modem: the reset command, the
// modem's acknowledgement, its restart frame (function "r") and the lone ENQ it sends once
// it runs again. Over the modem's Zova port a text reply holding "250 OK" stands for all
// three, and one response period without it counts as done.
//
// A window runs the sequence inside its own step machine: it gives the three steps numbers
// of its own numbering, starts the sequence, and passes it the replies and time-outs that
// arrive while cmdStep is one of those steps. The sequence drives the window's
// CommandRetryRule (cmdStep, retryCount, the response timer); the window shows its own texts
// and messages and runs its own end action from the outcome.
#pragma once

#include "link/rings.h"
#include "modem/records.h"
#include "modem/ui/commandretryrule.h"

#include <cstdint>
#include <string>

class StationResetSequence {
public:
    // The window's numbers for the three steps.
    struct Steps {
        std::int32_t resetSent = 0;      // reset sent, waiting for the acknowledgement
        std::int32_t waitingRestart = 0; // acknowledged, waiting for the restart frame
        std::int32_t waitingEnq = 0;     // restart frame seen, waiting for the ENQ
    };
    // Where the "250 OK" of the Zova port is looked for: the frame just received, or the
    // reply text gathered since the reset was sent.
    enum class ZovaOkSource { EntryData, GatheredText };

    enum class Outcome {
        Waiting,       // nothing for the window to do
        Done,          // run the end action
        NoAck,         // no acknowledgement after four sends
        NoRestart,     // no restart frame in time
        NoEnq,         // no ENQ in time
    };

    // Response periods allowed for the restart frame.
    static constexpr std::int16_t ExtendedRestartWait = 4;  // after "XSTATIONRESET 00"
    static constexpr std::int16_t PlainRestartWait = 10;    // after "STATIONRESET"
    // Response periods allowed for the ENQ beyond the first.
    static constexpr std::int16_t EnqWait = 4;

    StationResetSequence(CommandRetryRule& rule, Steps steps,
                         ZovaOkSource zovaOkSource = ZovaOkSource::EntryData);

    // Periods allowed for the restart frame: set when the reset is first sent.
    std::int16_t restartWaitLimit = ExtendedRestartWait;

    // The reset command for the window's copy of the modem's identity: "XSTATIONRESET 00"
    // when the modem has it (never over the Zova port) and allowExtended holds, else
    // "STATIONRESET".
    static std::string ResetCommand(const ModemIdentity& identity, bool allowExtended);

    // Sends the reset to the unit, enters resetSent with retryCount 0 and starts the timer
    // (the caller has stopped it).
    void Start(const ModemIdentity& identity, UnitAddress unit, bool allowExtended = true);
    // Whether the window's cmdStep is one of the sequence's steps.
    bool Active() const;

    // A received entry while Active().
    Outcome OnReply(const QspRxEntry& entry);
    // The response timer fired while Active(), after the window's gate; the timer has been
    // stopped by the caller.
    Outcome OnTimeout();

    const Steps& StepNumbers() const { return steps_; }

private:
    void SendReset();

    CommandRetryRule& rule_;
    Steps steps_;
    ZovaOkSource zovaOkSource_;
    ModemIdentity identity_;
    UnitAddress unit_ = 0;
    bool allowExtended_ = true;
    std::uint64_t order_ = 0; // CommandRetryRule::NextSendOrder of the reset's first send
};
