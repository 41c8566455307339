// The consoles' adjustment selector and its arithmetic: which DAC setting or adjust value a
// hot key, the Send button or a DDE "Adjust" command changes, how a step wraps, how a typed
// value is clamped, and what is sent after the change.
#pragma once

#include <cstdint>
#include <optional>

namespace TestConsole {

enum AdjustKind : std::int16_t {
    adjPower = 0,
    adjPowerCal = 1,
    adjModFlatness = 2,
    adjTxDeviation = 3,
    adjRxGain = 4,
    adjRssiCal = 5,
    adjFrontEnd = 6,
    adjFreqWarp = 7,
    adjCnFc = 8,
};
inline constexpr int AdjustKindCount = 9;

// The kind numbered k (0..8); std::nullopt for any other number.
std::optional<AdjustKind> AdjustKindOf(std::int32_t k);

// RSSI calibration and frequency warp hold -128..127; the others 0..255.
bool IsSignedAdjust(AdjustKind kind);

// A step of the hot keys (1, 10, 255 or 246; 255 and 246 step down by 1 and 10): unsigned
// values wrap within 0..255, signed ones move once by 256 back into -128..127.
// std::nullopt when the result leaves 16 bits (a value stored from outside far off its range).
std::optional<std::int16_t> StepAdjust(std::int16_t oldValue, std::int32_t step, bool isSigned);

// A typed value limited, without wrapping, to 0..255 or -128..127.
std::int16_t ClampAdjust(std::int16_t value, bool isSigned);

// A value of the DDE "Adjust" command: unsigned kinds keep the low eight bits; signed kinds
// have 256 added below -128 or taken off above 127, once, with no further limit.
std::int16_t DdeAdjustValue(std::int16_t value, bool isSigned);

// What follows a change: either the channel is applied again, or a deck settings block is
// sent ("DECK00SET 00:" when firstBlock, else "DECK00SET 01:") followed by the command word.
struct AdjustFollowUp {
    bool deckBlock = false;
    bool firstBlock = false;
    const char* command = "";
};
AdjustFollowUp FollowUpOf(AdjustKind kind);

} // namespace TestConsole
