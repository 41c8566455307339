// The frequency offsets a production test applies to the test record's frequencies: item 0
// is 0 Hz; for m = 1 to 8 item 2m - 1 is -75 kHz x m and item 2m is +75 kHz x m. The test
// record keeps an offset as its item index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestConsole {

struct FrequencyOffset {
    std::string text;  // "0 kHz", "-75 kHz", "+75 kHz" ... "+600 kHz"
    std::int32_t hz = 0;
};

inline constexpr int FrequencyOffsetCount = 17;

// The 17 offsets in list order.
const std::vector<FrequencyOffset>& FrequencyOffsets();
// The offset in Hz of item index; std::nullopt outside 0..16.
std::optional<std::int32_t> FrequencyOffsetAt(std::int32_t index);

} // namespace TestConsole
