// The LED code of the modem's "LED " command: one byte, a 2-bit field for each of the four
// two-colour LEDs (pairs 0..3 in bits 7-6, 5-4, 3-2, 1-0). Pairs 0..2 use Yellow 00, Red 01,
// Green 10, Off 11; pair 3 swaps Yellow and Off (Yellow 11, Off 00). The wipe tables light
// the LEDs one after another in one colour and put them out again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace Calibration {

enum LedColour : std::int16_t {
    LedYellow = 0,
    LedRed = 1,
    LedGreen = 2,
    LedOff = 3,
};

inline constexpr int LedPairs = 4;
inline constexpr int LedWipeSteps = 8;
// Every LED off.
inline constexpr std::int16_t LedAllOff = 252;

// The field value of a colour in a pair; 0 for a pair or colour outside the table.
std::int16_t LedPairCode(int pair, int colour);
// The mask of a pair's field (192, 48, 12, 3); 0 outside 0..3.
std::int16_t LedPairMask(int pair);
// The code of four colours: the sum of their field values.
std::int16_t LedCodeOf(const std::array<LedColour, LedPairs>& colours);
// The colour whose field value equals code And the pair's mask.
std::optional<LedColour> LedColourFromCode(int pair, std::int16_t code);

// The wipe tables of the three colours, steps 0..7.
const std::array<std::int16_t, LedWipeSteps>& YellowWipe();
const std::array<std::int16_t, LedWipeSteps>& RedWipe();
const std::array<std::int16_t, LedWipeSteps>& GreenWipe();

// The indicator colour (red, green, blue) of a colour; black for Off.
struct LedRgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};
LedRgb LedIndicatorRgb(LedColour colour);

} // namespace Calibration
