/*
 * Builds the offset table once, on first use, and serves index lookups from that same table.
 */
#include "prodtest/offsets.h"

namespace TestConsole {

const std::vector<FrequencyOffset>& FrequencyOffsets()
{
    static const std::vector<FrequencyOffset> offsets = [] {
        std::vector<FrequencyOffset> list;
        list.push_back({"0 kHz", 0});
        // For m = 2, khz is 150 and items 3 and 4 get -150000 and 150000 Hz; 1 + 2 x 8 entries
        // match FrequencyOffsetCount.
        for (std::int32_t m = 1; m <= 8; ++m) {
            const std::int32_t khz = 75 * m;
            list.push_back({"-" + std::to_string(khz) + " kHz", -1000 * khz});
            list.push_back({"+" + std::to_string(khz) + " kHz", 1000 * khz});
        }
        return list;
    }();
    return offsets;
}

std::optional<std::int32_t> FrequencyOffsetAt(std::int32_t index)
{
    if (index < 0 || index >= FrequencyOffsetCount)
        return std::nullopt;
    return FrequencyOffsets()[static_cast<std::size_t>(index)].hz;
}

} // namespace TestConsole
