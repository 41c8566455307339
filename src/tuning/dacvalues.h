// The default DAC values of one radio deck: the hand-over record between the tuning wizard,
// the production test console and the DAC values editor. One process-wide instance, all 0 at
// start and never written to a file.
#pragma once

#include "radio/radiotune.h"

#include <array>
#include <cstdint>

struct DacValuesRecord {
    std::int16_t RssiCalAdj = 0;
    std::int16_t PwrCalAdj = 0;
    std::array<std::int16_t, 3> Front{}; // per tune point: 0 Low, 1 Mid, 2 High
    std::array<std::int16_t, 3> Mod{};
    std::array<std::int16_t, 3> Pwr{};
    std::array<std::int16_t, 3> RxFC8{};
    std::array<std::int16_t, 3> RxFC5{};
    std::array<std::int16_t, 3> TxFC8{};
    std::array<std::int16_t, 3> TxFC5{};
    std::int16_t GainAdj = 0;
    std::int16_t DevAdj = 0;
    std::int16_t FreqWarpAdj = 0;

    bool operator==(const DacValuesRecord&) const = default;
};

extern DacValuesRecord DacValues;

namespace DacValueCopy {

// The record from a channel's adjust values, member by member.
DacValuesRecord FromChannel(const ChannelRadioParms& channel);
// The channel's adjust values from the record (the reverse of FromChannel).
void ToChannel(ChannelRadioParms& channel, const DacValuesRecord& values);

} // namespace DacValueCopy
