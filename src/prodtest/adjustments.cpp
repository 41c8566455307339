/*
 * Works out the new value of an adjustment and what must be sent after it. The kind decides the
 * signedness through IsSignedAdjust, and the callers pass that flag to the arithmetic.
 */
#include "prodtest/adjustments.h"

#include "foundation/convert.h"

namespace TestConsole {

std::optional<AdjustKind> AdjustKindOf(std::int32_t k)
{
    if (k < 0 || k >= AdjustKindCount)
        return std::nullopt;
    return static_cast<AdjustKind>(k);
}

bool IsSignedAdjust(AdjustKind kind)
{
    return kind == adjRssiCal || kind == adjFreqWarp;
}

std::optional<std::int16_t> StepAdjust(std::int16_t oldValue, std::int32_t step, bool isSigned)
{
    // Added in 32 bits so that the sum cannot overflow before it is wrapped.
    std::int32_t value = static_cast<std::int32_t>(oldValue) + step;
    // Stepping 5 by 255 gives 260, and 260 & 255 is 4: one down.
    if (!isSigned)
        return static_cast<std::int16_t>(value & 255);
    // Signed 0 stepped by 255 gives 255, which becomes -1.
    if (value < -128)
        value += 256;
    else if (value > 127)
        value -= 256;
    return Convert::ToInt16(value);
}

std::int16_t ClampAdjust(std::int16_t value, bool isSigned)
{
    if (isSigned)
        return Convert::Clamp<std::int16_t>(value, -128, 127);
    return Convert::Clamp<std::int16_t>(value, 0, 255);
}

std::int16_t DdeAdjustValue(std::int16_t value, bool isSigned)
{
    if (!isSigned)
        return static_cast<std::int16_t>(value & 255);
    std::int32_t result = value;
    // One correction only: 200 becomes -56, but 400 becomes 144 and stays above 127.
    if (result < -128)
        result += 256;
    else if (result > 127)
        result -= 256;
    return static_cast<std::int16_t>(result); // within -32512 .. 32511
}

AdjustFollowUp FollowUpOf(AdjustKind kind)
{
    switch (kind) {
    case adjModFlatness:
        return {true, false, "ADJUSTFLAT"};
    case adjTxDeviation:
        return {true, false, "MODSET"};
    case adjRxGain:
        return {true, false, "GAINRXSET"};
    case adjRssiCal:
        return {true, true, "CSSET"};
    case adjFrontEnd:
        return {true, false, "ADJUSTFRONT"};
    case adjFreqWarp:
        return {true, false, "ADJTXFREQ"};
    // These kinds send no deck block and have an empty command.
    case adjPower:
    case adjPowerCal:
    case adjCnFc:
        break;
    }
    return {};
}

} // namespace TestConsole
