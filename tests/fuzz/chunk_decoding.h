// Feeding a stream decoder its input chunk by chunk, as the link does.
#pragma once

#include "fuzz_support.h"

#include "link/rings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Fuzz {

// Calls decode(chunk) for each chunk in order (it returns the decoder's count-and-position
// result), checks that no call reports more entries than a ring holds, and calls take(position)
// for every entry reported, in order.
template <class Decode, class Take>
void DecodeChunks(const std::vector<std::string>& chunks, Decode&& decode, Take&& take)
{
    for (const std::string& chunk : chunks) {
        const std::uint16_t result = decode(chunk);
        FUZZ_CHECK(DecodedCount(result) <= kRxRingLinkEntries);
        for (int k = 0; k < DecodedCount(result); ++k)
            take(DecodedPosition(result, k));
    }
}

} // namespace Fuzz
