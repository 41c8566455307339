// The step states of the engineering and production test consoles and the fixed texts of
// their replies and messages.
//
// A console has one command outstanding at a time; testState says which reply it waits for.
// 0 is idle, 1 and 2 the parameter read, 3 to 13 the command steps, 14 to 17 the readings,
// 18 and 19 the waits on the modem's DSR line, 20 to 22 the end-of-test station reset.
#pragma once

#include <cstdint>

namespace TestConsole {

enum TestState : std::int32_t {
    StateIdle = 0,
    StateReadingParms = 1,   // the read-current-parameters service is at work
    StateParmsRead = 2,      // parameters taken; the next activation enters test mode
    StateTestModeParms = 3,  // ":Ok" of a "DEV00SET " pair
    StateOntp = 4,           // ":Ok" of "ONTP"
    StateApplyTxOff = 5,     // ":Ok" of "TXOFF" (frequency application)
    StateTjDeck00 = 6,       // ":Ok" of "TJDECK00SET 00:"
    StateTjDeck01 = 7,       // ":Ok" of "TJDECK00SET 01:"
    StateDeck00 = 8,         // ":Ok" of "DECK00SET 00:"
    StateDeck01 = 9,         // ":Ok" of "DECK00SET 01:"
    StateAdjustCommand = 10, // ":Ok" of the adjust command word
    StateTxOff = 11,         // ":Ok" of "TXOFF"
    StateTxOn = 12,          // ":Ok" of "TXON " and the mode
    StateRawFwPower = 13,    // the reply to "GETRawFWPOWER"
    StateReadPower = 14,     // "GETFWPOWER" or "GETRVPOWER"
    StateReadRssi = 15,      // "GETRSSI"
    StateReadPeak = 16,      // "GETPEAK"
    StateReadStatus = 17,    // "DIAG"
    StateModemAbsent = 18,   // DSR low: waiting for the modem to come back
    StateModemBack = 19,     // DSR high again: waiting for the modem's restart
    StateResetSent = 20,     // the answer to the station reset
    StateResetRestart = 21,  // the restart frame after the reset
    StateResetEnq = 22,      // the ENQ that ends the restart
};

// Resends of one command beyond the first.
inline constexpr std::int16_t MaxResends = 3;
// Response-timer ticks allowed for the restart frame after "XSTATIONRESET 00" and after
// "STATIONRESET", and for the ENQ after the restart frame.
inline constexpr std::int16_t ResetWaitTicksX = 4;
inline constexpr std::int16_t ResetWaitTicks = 10;
inline constexpr std::int16_t EnqWaitTicks = 4;
// Response-timer ticks counted after DSR returned before the parameters are read again.
inline constexpr std::int16_t DsrReturnTicks = 5;

inline constexpr const char* NotRespondingTestParms = "Unit Not Responding to Setting Test Parameters!";
inline constexpr const char* NotRespondingOntp = "Unit Not Responding to ONTP Command!";
inline constexpr const char* NotRespondingEndTest = "Unit Not Responding to End Test!";

} // namespace TestConsole
