/*
 * Holds the arithmetic behind calibration points. A series is started, takes readings until Add
 * reports the last one, and then yields their mean, which RisingPoint can lift above the point
 * before it. Tuning to a test point and stepping the power setting are separate helpers that keep
 * no state.
 */
#include "calibration/calreadings.h"

#include "foundation/convert.h"

#include <limits>

namespace Calibration {

std::optional<std::int16_t> MeanOfReadings(const std::array<std::int16_t, 4>& readings)
{
    std::int32_t sum = 0;
    for (const std::int16_t reading : readings)
        sum += reading;
    // The limit is on the sum, not the mean: four readings of 9000 add up to 36000 and give no
    // result, although 9000 itself would fit.
    if (sum < std::numeric_limits<std::int16_t>::min() || sum > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return Convert::CInt(static_cast<double>(sum) / 4.0);
}

std::int16_t RisingPoint(std::int16_t mean, std::int32_t pointIndex, std::int16_t previous)
{
    // With 100 before it, a mean of 98 becomes 101. After 32767 there is no higher value, so the
    // mean is kept.
    if (pointIndex > 0 && mean <= previous && previous < std::numeric_limits<std::int16_t>::max())
        return static_cast<std::int16_t>(previous + 1);
    return mean;
}

bool ReadingSeries::Add(std::int16_t reading)
{
    // This also keeps count_ a valid index, as it is 4 while no point is being taken.
    if (!Collecting())
        return false;
    readings_[static_cast<std::size_t>(count_)] = reading;
    ++count_;
    return count_ == ReadingsPerPoint;
}

bool ApplyTestPoint(ChannelRadioParms& channel, const RadSpecs& specs, std::int16_t tunePoint,
                    std::int32_t rxFreqOffset, std::int32_t txFreqOffset)
{
    const RadSpecsPoint* point = TunePoint(specs, channel.RadioType, channel.RadioRange, tunePoint);
    if (point == nullptr)
        return false;
    // The sums are made in 64 bits so that they cannot overflow before the range check.
    const std::int64_t rx = static_cast<std::int64_t>(point->RxFreq) + rxFreqOffset;
    const std::int64_t tx = static_cast<std::int64_t>(point->TxFreq) + txFreqOffset;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    if (rx < lo || rx > hi || tx < lo || tx > hi)
        return false;
    channel.RxFreq = static_cast<std::int32_t>(rx);
    channel.TxFreq = static_cast<std::int32_t>(tx);
    return true;
}

std::int16_t StepPowerSetting(std::int16_t pwrSet, bool up, bool ctrl)
{
    // Modulo 256, adding 246 or 255 is the same as taking away 10 or 1: 5 down ten gives 251, and
    // 250 up ten gives 4.
    const int step = up ? (ctrl ? 10 : 1) : (ctrl ? 246 : 255);
    return static_cast<std::int16_t>((static_cast<int>(pwrSet) + step) & 255);
}

} // namespace Calibration
