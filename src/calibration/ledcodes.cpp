/*
 * Converts between the colours of four LED pairs and one combined code. Each pair has two bits of
 * its own, so the codes of different pairs can simply be added, and a mask picks one pair out
 * again. The wipe tables are worked out at compile time from the same pair codes that the lookups
 * use.
 */
#include "calibration/ledcodes.h"

namespace Calibration {

namespace {

// [pair][colour]: Yellow, Red, Green, Off.
constexpr std::array<std::array<std::int16_t, 4>, LedPairs> PairCodes{{
    {0, 64, 128, 192},
    {0, 16, 32, 48},
    {0, 4, 8, 12},
    {3, 1, 2, 0},
}};
// Each mask covers the two bits its row of PairCodes uses, from the top two for pair 0 down to the
// lowest two for pair 3.
constexpr std::array<std::int16_t, LedPairs> PairMasks{192, 48, 12, 3};

// Step s lights pairs 0 .. s-1 (steps 1..4) or pairs s-4 .. 3 (steps 5..7) in the colour.
constexpr std::array<std::int16_t, LedWipeSteps> BuildWipe(int colour)
{
    std::array<std::int16_t, LedWipeSteps> table{};
    for (int step = 0; step < LedWipeSteps; ++step) {
        int code = 0;
        for (int pair = 0; pair < LedPairs; ++pair) {
            const bool lit = step <= 4 ? pair < step : pair >= step - 4;
            // An unlit pair must add its Off code, which is not 0 for pairs 0 to 2. Red at step 2
            // gives 64 + 16 + 12 + 0 = 92.
            code += PairCodes[static_cast<std::size_t>(pair)][static_cast<std::size_t>(lit ? colour : LedOff)];
        }
        table[static_cast<std::size_t>(step)] = static_cast<std::int16_t>(code);
    }
    return table;
}

constexpr auto Yellow = BuildWipe(LedYellow);
constexpr auto Red = BuildWipe(LedRed);
constexpr auto Green = BuildWipe(LedGreen);

} // namespace

std::int16_t LedPairCode(int pair, int colour)
{
    // The 0 returned here is also a real code (Yellow for pairs 0 to 2, Off for pair 3), so a
    // caller cannot recognise bad input by it.
    if (pair < 0 || pair >= LedPairs || colour < 0 || colour > LedOff)
        return 0;
    return PairCodes[static_cast<std::size_t>(pair)][static_cast<std::size_t>(colour)];
}

std::int16_t LedPairMask(int pair)
{
    if (pair < 0 || pair >= LedPairs)
        return 0;
    return PairMasks[static_cast<std::size_t>(pair)];
}

std::int16_t LedCodeOf(const std::array<LedColour, LedPairs>& colours)
{
    int code = 0;
    for (int pair = 0; pair < LedPairs; ++pair)
        code += LedPairCode(pair, colours[static_cast<std::size_t>(pair)]);
    return static_cast<std::int16_t>(code);
}

std::optional<LedColour> LedColourFromCode(int pair, std::int16_t code)
{
    // Code 92 for pair 1 leaves 16, which the loop finds as Red.
    const std::int16_t field = static_cast<std::int16_t>(code & LedPairMask(pair));
    for (int colour = LedYellow; colour <= LedOff; ++colour) {
        // For a pair out of range both the mask and the code are 0 and would match, so the range
        // test is what leaves the result empty.
        if (LedPairCode(pair, colour) == field && pair >= 0 && pair < LedPairs)
            return static_cast<LedColour>(colour);
    }
    return std::nullopt;
}

const std::array<std::int16_t, LedWipeSteps>& YellowWipe() { return Yellow; }
const std::array<std::int16_t, LedWipeSteps>& RedWipe() { return Red; }
const std::array<std::int16_t, LedWipeSteps>& GreenWipe() { return Green; }

LedRgb LedIndicatorRgb(LedColour colour)
{
    switch (colour) {
    case LedYellow:
        return {255, 255, 0};
    case LedRed:
        return {255, 0, 0};
    case LedGreen:
        return {0, 255, 0};
    // Off shares the black below with values outside the enumeration.
    case LedOff:
        break;
    }
    return {0, 0, 0};
}

} // namespace Calibration
