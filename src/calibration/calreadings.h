// The measurement rules the calibration windows share: a calibration point is the mean of
// four raw readings, and the points of one series rise strictly; the test channel a
// calibration tunes the radio deck to; the power setting stepped by the Page keys.
#pragma once

#include "radio/radiotune.h"
#include "radio/radspecs.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Calibration {

// Readings that make one calibration point.
inline constexpr std::int16_t ReadingsPerPoint = 4;

// The mean of four raw readings: their 16-bit sum divided by 4, to the nearest whole number
// with halves to the even neighbour. std::nullopt when the sum leaves 16 bits.
std::optional<std::int16_t> MeanOfReadings(const std::array<std::int16_t, 4>& readings);

// A point of a rising series: from the second point on (pointIndex > 0) a mean that is not
// above the previous point becomes that point + 1; the first point is kept as measured.
std::int16_t RisingPoint(std::int16_t mean, std::int32_t pointIndex, std::int16_t previous);

// The four readings of the point being taken. Count 4 means no point is being taken:
// readings then only show. Start() begins a new point; Add() stores a reading while a point
// is being taken and returns true when it was the fourth.
class ReadingSeries {
public:
    void Start() { count_ = 0; }
    void Stop() { count_ = ReadingsPerPoint; }
    bool Collecting() const { return count_ < ReadingsPerPoint; }
    std::int16_t Count() const { return count_; }
    bool Add(std::int16_t reading);
    // The mean of the four readings (MeanOfReadings).
    std::optional<std::int16_t> Mean() const { return MeanOfReadings(readings_); }
    const std::array<std::int16_t, 4>& Readings() const { return readings_; }

private:
    std::int16_t count_ = ReadingsPerPoint;
    std::array<std::int16_t, 4> readings_{};
};

// Puts the frequencies of a tune point of specs' BandTable, for the channel's deck type and
// range, into the channel, each plus its offset (Hz). False, and the channel unchanged, when
// the deck type, range or point has no entry or a sum leaves 32 bits.
bool ApplyTestPoint(ChannelRadioParms& channel, const RadSpecs& specs, std::int16_t tunePoint,
                    std::int32_t rxFreqOffset, std::int32_t txFreqOffset);

// The power setting after a Page key: up one (or ten with Ctrl), down one (or ten), modulo
// 256.
std::int16_t StepPowerSetting(std::int16_t pwrSet, bool up, bool ctrl);

} // namespace Calibration
